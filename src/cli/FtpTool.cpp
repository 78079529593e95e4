#include "FtpTool.h"

#include "ftp/FtpConnectionEx.h"
#include "ftp/FtpUrl.h"
#include "ftp/SafeName.h"
#include "settings/BivaneSettings.h"
#include "util/LocalPath.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

struct SOptions {
    bool bPassive = true;
    bool bTrace = false;
    std::optional<std::chrono::milliseconds> timeout;
    std::string strEmail;
};

[[noreturn]] void UsageError(const std::string& strMessage) {
    std::fprintf(stderr, "volmar-ftp: %s\nTry 'volmar-ftp --help'.\n", strMessage.c_str());
    std::exit(FTPTOOL_USAGE);
}

// Every trace event on stderr, with the trace window's prefixes.
class CStderrTrace : public CFtpEventSink {
public:
    explicit CStderrTrace(bool bTrace) : m_bTrace(bTrace) {}
    void OnCommandSent(const std::string& strText) override { Line("<< ", strText); }
    void OnReplyLine(const std::string& strText) override { Line(">> ", strText); }
    void OnError(const std::string& strText) override {
        // Errors are shown without --trace too: they are the reason of a failure.
        m_strLastError = strText;
        if (m_bTrace)
            Line("!! ", strText);
    }
    void OnInfo(const std::string& strText) override {
        m_strLastInfo = strText;
        Line("", strText);
    }

    std::string m_strLastError;
    std::string m_strLastInfo;

private:
    void Line(const char* pszPrefix, const std::string& strText) const {
        if (m_bTrace)
            std::fprintf(stderr, "%s%s\n", pszPrefix, strText.c_str());
    }
    bool m_bTrace;
};

// A progress line on a terminal, redrawn a few times a second.
class CProgressLine {
public:
    CProgressLine() : m_bShow(isatty(STDERR_FILENO) == 1), m_start(std::chrono::steady_clock::now()) {}
    ~CProgressLine() {
        if (m_bDrawn)
            std::fputs("\r\033[K", stderr);
    }
    FtpProgressFn Callback() {
        if (!m_bShow)
            return {};
        return [this](std::uint64_t nBytes) { Update(nBytes); };
    }

private:
    void Update(std::uint64_t nBytes) {
        auto now = std::chrono::steady_clock::now();
        if (m_bDrawn && now - m_lastDraw < std::chrono::milliseconds(200))
            return;
        m_lastDraw = now;
        m_bDrawn = true;
        double dSeconds = std::chrono::duration<double>(now - m_start).count();
        double dMiB = static_cast<double>(nBytes) / (1024.0 * 1024.0);
        std::fprintf(stderr, "\r\033[K%10.1f MiB  %8.1f MiB/s", dMiB, dSeconds > 0 ? dMiB / dSeconds : 0.0);
        std::fflush(stderr);
    }

    bool m_bShow;
    bool m_bDrawn = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
};

std::string ReadPasswordFromTerminal(const std::string& strPrompt) {
    FILE* pTty = std::fopen("/dev/tty", "r+");
    if (pTty == nullptr)
        return {};
    std::fputs(strPrompt.c_str(), pTty);
    std::fflush(pTty);
    termios saved{};
    bool bRestore = tcgetattr(fileno(pTty), &saved) == 0;
    if (bRestore) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(fileno(pTty), TCSAFLUSH, &quiet);
    }
    char szLine[1024] = {};
    std::string strPassword;
    if (std::fgets(szLine, sizeof szLine, pTty) != nullptr) {
        strPassword = szLine;
        while (!strPassword.empty() && (strPassword.back() == '\n' || strPassword.back() == '\r'))
            strPassword.pop_back();
    }
    if (bRestore)
        tcsetattr(fileno(pTty), TCSAFLUSH, &saved);
    std::fputs("\n", pTty);
    std::fclose(pTty);
    return strPassword;
}

SFtpUrl ParseUrlArgument(const std::string& strArg) {
    SFtpUrl url;
    std::string strError;
    if (!ParseFtpUrl(strArg, url, &strError))
        UsageError("not an FTP address: " + strArg + (strError.empty() ? "" : " (" + strError + ")"));
    return url;
}

// The folder part and the name part of a remote path: "/a/b/c" gives "/a/b" and "c".
std::pair<std::string, std::string> SplitRemotePath(const std::string& strPath) {
    std::string strTrimmed = strPath;
    while (strTrimmed.size() > 1 && strTrimmed.back() == '/')
        strTrimmed.pop_back();
    std::size_t nSlash = strTrimmed.rfind('/');
    if (nSlash == std::string::npos)
        return {"", strTrimmed};
    return {nSlash == 0 ? "/" : strTrimmed.substr(0, nSlash), strTrimmed.substr(nSlash + 1)};
}

std::string FormatTime(std::int64_t nTime) {
    std::time_t t = static_cast<std::time_t>(nTime);
    std::tm tmLocal{};
    char szText[32] = "0000-00-00 00:00:00";
    if (localtime_r(&t, &tmLocal) != nullptr)
        std::strftime(szText, sizeof szText, "%Y-%m-%d %H:%M:%S", &tmLocal);
    return szText;
}

// One login with the options and the address of the command line.
class CSession {
public:
    CSession(const SOptions& options, const SFtpUrl& url)
        : m_options(options), m_url(url), m_trace(options.bTrace), m_connection(MakeTimeouts(options)) {
        m_connection.SetEventSink(&m_trace);
    }

    bool Open() {
        std::optional<std::string> user;
        std::optional<std::string> password;
        if (m_url.bHasUser && m_url.strUser != "anonymous" && m_url.strUser != "ftp") {
            user = m_url.strUser;
            if (m_url.bHasPassword)
                password = m_url.strPassword;
            else if (const char* pszEnv = std::getenv("VOLMAR_FTP_PASSWORD"); pszEnv != nullptr)
                password = pszEnv;
            else if (isatty(STDIN_FILENO) == 1)
                password =
                    ReadPasswordFromTerminal("Password for " + m_url.strUser + "@" + m_url.strHost + ": ");
            else
                password = std::string();
        } else {
            user = m_url.bHasUser ? m_url.strUser : std::string("anonymous");
            password = m_url.bHasPassword ? m_url.strPassword : m_options.strEmail;
        }
        if (m_connection.Connect(m_url.strHost, user, password, m_url.nPort, m_options.bPassive))
            return true;
        return Fail();
    }

    // Reports why the last operation failed and gives false.
    bool Fail() {
        std::string strReason = m_connection.GetLastReply();
        if (!m_trace.m_strLastError.empty()) {
            strReason = m_trace.m_strLastError;
            if (!m_trace.m_strLastInfo.empty())
                strReason += ": " + m_trace.m_strLastInfo;
            else if (!m_connection.IsConnected() && !m_connection.GetLastReply().empty())
                strReason += " (" + m_connection.GetLastReply() + ")"; // the server's refusal of the login
        }
        if (strReason.empty())
            strReason = "the operation failed";
        std::fprintf(stderr, "volmar-ftp: %s\n", strReason.c_str());
        return false;
    }

    // Fails with the server's reply, not with an older error of the client.
    bool Refused() {
        m_trace.m_strLastError.clear();
        m_trace.m_strLastInfo.clear();
        return Fail();
    }

    void ClearErrors() {
        m_trace.m_strLastError.clear();
        m_trace.m_strLastInfo.clear();
    }

    bool ChangeTo(const std::string& strFolder) {
        ClearErrors();
        return strFolder.empty() || m_connection.SetCurrentDirectory(strFolder);
    }

    CFtpConnectionEx& Connection() { return m_connection; }
    const SFtpUrl& Url() const { return m_url; }

    void Close() { m_connection.Disconnect(); }

private:
    static SFtpTimeouts MakeTimeouts(const SOptions& options) {
        SFtpTimeouts timeouts;
        if (options.timeout)
            timeouts.replyLine = timeouts.connect = timeouts.dataIdle = *options.timeout;
        return timeouts;
    }

    const SOptions& m_options;
    SFtpUrl m_url;
    CStderrTrace m_trace;
    CFtpConnectionEx m_connection;
};

bool CheckName(const std::string& strName, const std::string& strWhat) {
    if (IsSafeEntryName(strName))
        return true;
    std::fprintf(stderr, "volmar-ftp: %s has no usable file name: '%s'\n", strWhat.c_str(), strName.c_str());
    return false;
}

int List(CSession& session) {
    CFtpConnectionEx& ftp = session.Connection();
    const std::string& strPath = session.Url().strPath;
    bool bListed = session.ChangeTo(strPath) ? ftp.List() : ftp.List(strPath);
    if (!bListed && !ftp.LastListCompleted())
        return session.Fail(), FTPTOOL_FAILED;
    for (const CFileStatus& entry : ftp.Entries())
        std::printf("%c\t%llu\t%s\t%s\n", (entry.m_attribute & FILE_ATTRIBUTE_FOLDER) ? 'd' : '-',
                    static_cast<unsigned long long>(entry.m_size), FormatTime(entry.m_mtime).c_str(),
                    entry.m_szFullName.c_str());
    return FTPTOOL_OK;
}

int Get(CSession& session, const std::string& strLocalArg) {
    auto [strFolder, strName] = SplitRemotePath(session.Url().strPath);
    if (!CheckName(strName, session.Url().strPath))
        return FTPTOOL_FAILED;
    std::string strLocal = strLocalArg.empty() ? strName : strLocalArg;
    if (PathExistsAs(strLocal, true))
        strLocal += (strLocal.back() == '/' ? "" : "/") + strName;

    // Downloaded beside the target and renamed over it only when complete, so that a failed transfer
    // never damages a file that was there before.
    std::string strPartial = strLocal + ".volmar-part";
    if (!session.ChangeTo(strFolder))
        return session.Refused(), FTPTOOL_FAILED;
    CProgressLine progress;
    bool bOk = session.Connection().Retrieve(strName, strPartial, false, true, 0, progress.Callback());
    if (!bOk) {
        unlink(strPartial.c_str());
        return session.Fail(), FTPTOOL_FAILED;
    }
    if (std::rename(strPartial.c_str(), strLocal.c_str()) != 0) {
        std::perror(("volmar-ftp: " + strLocal).c_str());
        unlink(strPartial.c_str());
        return FTPTOOL_FAILED;
    }
    return FTPTOOL_OK;
}

int Put(CSession& session, const std::string& strLocal) {
    std::string strLocalName = GetFileNamePart(strLocal);
    if (!PathExistsAs(strLocal, false)) {
        std::fprintf(stderr, "volmar-ftp: %s is not a file\n", strLocal.c_str());
        return FTPTOOL_FAILED;
    }
    const std::string& strPath = session.Url().strPath;
    std::string strRemoteName = strLocalName;
    // The address is the target folder when the server can change into it, else the target file.
    if (strPath.back() == '/' || session.ChangeTo(strPath)) {
        if (!session.ChangeTo(strPath))
            return session.Refused(), FTPTOOL_FAILED;
    } else {
        auto [strFolder, strName] = SplitRemotePath(strPath);
        if (!session.ChangeTo(strFolder))
            return session.Refused(), FTPTOOL_FAILED;
        strRemoteName = strName;
    }
    CProgressLine progress;
    session.ClearErrors();
    if (!session.Connection().Store(strLocal, strRemoteName, true, 0, progress.Callback()))
        return session.Fail(), FTPTOOL_FAILED;
    return FTPTOOL_OK;
}

int Copy(const SOptions& options, const SFtpUrl& source, const SFtpUrl& target) {
    CSession from(options, source);
    CSession to(options, target);
    if (!to.Open() || !from.Open())
        return FTPTOOL_FAILED;
    auto [strSourceFolder, strSourceName] = SplitRemotePath(source.strPath);
    if (!CheckName(strSourceName, source.strPath))
        return FTPTOOL_FAILED;
    std::string strTargetName = strSourceName;
    if (target.strPath.back() == '/' || to.ChangeTo(target.strPath)) {
        if (!to.ChangeTo(target.strPath))
            return to.Refused(), FTPTOOL_FAILED;
    } else {
        auto [strFolder, strName] = SplitRemotePath(target.strPath);
        if (!to.ChangeTo(strFolder))
            return to.Refused(), FTPTOOL_FAILED;
        strTargetName = strName;
    }
    if (!from.ChangeTo(strSourceFolder))
        return from.Refused(), FTPTOOL_FAILED;
    CProgressLine progress;
    bool bOk =
        to.Connection().Relay(&from.Connection(), strSourceName, strTargetName, true, 0, progress.Callback());
    if (!bOk) {
        // The side that noticed the failure raised the error; the other holds the server's reply.
        if (!from.Connection().IsConnected() || !from.Connection().GetLastReply().starts_with("2"))
            from.Fail();
        else
            to.Fail();
    }
    from.Close();
    to.Close();
    return bOk ? FTPTOOL_OK : FTPTOOL_FAILED;
}

// Commands that act on one remote item in its folder.
int ItemCommand(CSession& session, const std::string& strCommand, bool bRecursive,
                const std::string& strNewName) {
    CFtpConnectionEx& ftp = session.Connection();
    auto [strFolder, strName] = SplitRemotePath(session.Url().strPath);
    if (strCommand == "pwd") {
        std::string strCurrent;
        if (!session.ChangeTo(session.Url().strPath) || !ftp.GetCurrentDirectory(strCurrent))
            return session.Refused(), FTPTOOL_FAILED;
        std::printf("%s\n", strCurrent.c_str());
        return FTPTOOL_OK;
    }
    if (!CheckName(strName, session.Url().strPath))
        return FTPTOOL_FAILED;
    if (!session.ChangeTo(strFolder))
        return session.Refused(), FTPTOOL_FAILED;
    bool bOk = false;
    if (strCommand == "rm")
        bOk = ftp.Remove(strName);
    else if (strCommand == "rmdir")
        bOk = ftp.RemoveDirectory(strName, bRecursive);
    else if (strCommand == "mkdir")
        bOk = ftp.CreateDirectory(strName);
    else if (strCommand == "mv")
        bOk = ftp.Rename(strName, strNewName);
    return bOk ? FTPTOOL_OK : (session.Fail(), FTPTOOL_FAILED);
}

} // namespace

std::string FtpToolUsage() {
    return R"(Usage: volmar-ftp [OPTIONS] COMMAND ...

Commands:
  ls URL                 list a folder: one line per entry, TYPE<TAB>SIZE<TAB>MTIME<TAB>NAME
                         (TYPE d or -, SIZE in bytes, MTIME "YYYY-MM-DD HH:MM:SS" as the server
                         listed it)
  get URL [LOCAL]        download one file; LOCAL is a file or an existing folder (default: the
                         current folder)
  put LOCAL URL          upload one file into the folder URL, or to the file URL
  copy URL URL           copy one file from one server to another through this program
  rm URL                 delete a file
  rmdir [-r] URL         remove a folder; -r removes everything in it first
  mkdir URL              make a folder
  mv URL NEWNAME         rename; NEWNAME is taken in the item's folder
  pwd URL                print the server's name for the folder URL

URL is ftp://[user[:password]@]host[:port]/path; the path is taken from the server's root.
Without a user the login is anonymous, with the address of --email, $EMAIL or a built-in one as
the password. With a user and no password in the URL, the password comes from
$VOLMAR_FTP_PASSWORD, or is asked for on the terminal.

Options:
  --passive              passive data connections (the default)
  --active               active data connections (the server connects to us)
  --trace                every command, reply and error on stderr ("<< ", ">> ", "!! ")
  --timeout S            seconds to wait for a reply line, a connection or data (default: 10 for
                         reply lines, 30 for connections and stalled data)
  --email ADDRESS        the password of anonymous logins
  --help                 this text

Exit status: 0 success, 1 the operation failed (the reason on stderr), 2 usage error.
)";
}

int RunFtpTool(const std::vector<std::string>& args) {
    SOptions options;
    if (const char* pszEmail = std::getenv("EMAIL"); pszEmail != nullptr && *pszEmail != '\0')
        options.strEmail = pszEmail;
    else
        options.strEmail = kBuiltInEmail;

    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(FtpToolUsage().c_str(), stdout);
            return FTPTOOL_OK;
        } else if (arg == "--passive") {
            options.bPassive = true;
        } else if (arg == "--active") {
            options.bPassive = false;
        } else if (arg == "--trace") {
            options.bTrace = true;
        } else if (arg == "--timeout" || arg == "--email") {
            if (i + 1 >= args.size())
                UsageError(arg + " needs a value");
            const std::string& value = args[++i];
            if (arg == "--email") {
                options.strEmail = value;
                continue;
            }
            char* pszEnd = nullptr;
            double dSeconds = std::strtod(value.c_str(), &pszEnd);
            if (pszEnd == value.c_str() || *pszEnd != '\0' || !(dSeconds > 0) || dSeconds > 86400)
                UsageError("--timeout takes a number of seconds: " + value);
            options.timeout = std::chrono::milliseconds(static_cast<long long>(dSeconds * 1000));
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-r") {
            UsageError("unknown option " + arg);
        } else {
            words.push_back(arg);
        }
    }
    if (words.empty())
        UsageError("no command given");

    std::string strCommand = words[0];
    words.erase(words.begin());
    bool bRecursive = false;
    if (strCommand == "rmdir" && !words.empty() && words[0] == "-r") {
        bRecursive = true;
        words.erase(words.begin());
    }
    auto needs = [&](std::size_t nMin, std::size_t nMax) {
        if (words.size() < nMin || words.size() > nMax)
            UsageError("wrong number of arguments for " + strCommand);
    };

    if (strCommand == "copy") {
        needs(2, 2);
        return Copy(options, ParseUrlArgument(words[0]), ParseUrlArgument(words[1]));
    }

    std::string strUrl;
    std::string strExtra;
    if (strCommand == "ls" || strCommand == "rm" || strCommand == "rmdir" || strCommand == "mkdir" ||
        strCommand == "pwd") {
        needs(1, 1);
        strUrl = words[0];
    } else if (strCommand == "get") {
        needs(1, 2);
        strUrl = words[0];
        strExtra = words.size() > 1 ? words[1] : std::string();
    } else if (strCommand == "put") {
        needs(2, 2);
        strExtra = words[0];
        strUrl = words[1];
    } else if (strCommand == "mv") {
        needs(2, 2);
        strUrl = words[0];
        strExtra = words[1];
    } else {
        UsageError("unknown command " + strCommand);
    }

    CSession session(options, ParseUrlArgument(strUrl));
    if (!session.Open())
        return FTPTOOL_FAILED;
    int nStatus = FTPTOOL_FAILED;
    if (strCommand == "ls")
        nStatus = List(session);
    else if (strCommand == "get")
        nStatus = Get(session, strExtra);
    else if (strCommand == "put")
        nStatus = Put(session, strExtra);
    else
        nStatus = ItemCommand(session, strCommand, bRecursive, strExtra);
    session.Close();
    return nStatus;
}
