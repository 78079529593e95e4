#include "ToolSession.h"

#include "FtpTool.h"
#include "ToolTls.h"
#include "model/SafeName.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

namespace {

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

} // namespace

void UsageError(const std::string& strMessage) {
    std::fprintf(stderr, "volmar-ftp: %s\nTry 'volmar-ftp --help'.\n", strMessage.c_str());
    std::exit(FTPTOOL_USAGE);
}

SRemoteAddress ParseUrlArgument(const std::string& strArg) {
    SRemoteAddress url;
    std::string strError;
    if (!ParseRemoteAddress(strArg, url, &strError))
        UsageError("not an FTP address: " + strArg + (strError.empty() ? "" : " (" + strError + ")"));
    return url;
}

bool CheckName(const std::string& strName, const std::string& strWhat) {
    if (IsSafeEntryName(strName))
        return true;
    std::fprintf(stderr, "volmar-ftp: %s has no usable file name: '%s'\n", strWhat.c_str(), strName.c_str());
    return false;
}

SRemoteTimeouts TimeoutsOf(const SOptions& options) {
    SRemoteTimeouts timeouts;
    if (options.timeout)
        timeouts.replyLine = timeouts.connect = timeouts.dataIdle = *options.timeout;
    // The replies that wait for the server's work (see SRemoteTimeouts) get at least their own minute.
    timeouts.slowReply = std::max(timeouts.slowReply, timeouts.replyLine);
    return timeouts;
}

SAccount ResolveAccount(const SOptions& options, const SRemoteAddress& url) {
    if (!url.bHasUser || url.strUser == "anonymous" || url.strUser == "ftp")
        return {url.bHasUser ? url.strUser : std::string("anonymous"),
                url.bHasPassword ? url.strPassword : options.strEmail};
    if (url.bHasPassword)
        return {url.strUser, url.strPassword};
    if (const char* pszEnv = std::getenv("VOLMAR_FTP_PASSWORD"); pszEnv != nullptr)
        return {url.strUser, pszEnv};
    if (isatty(STDIN_FILENO) == 1) {
        // Asked once per account: a command may log in more than once.
        static std::map<std::string, std::string> typed;
        const std::string strAccount = url.strUser + "@" + url.strHost;
        auto known = typed.find(strAccount);
        if (known == typed.end())
            known = typed.emplace(strAccount, ReadPasswordFromTerminal("Password for " + strAccount + ": "))
                        .first;
        return {url.strUser, known->second};
    }
    return {url.strUser, std::string()};
}

bool ResolveLoginFolder(const SOptions& options, SRemoteAddress& url) {
    if (!IsLoginFolderPath(url.strPath))
        return true;
    CSession session(options, url, ResolveAccount(options, url));
    if (!session.Open())
        return false;
    url = session.Url();
    session.Close();
    return true;
}

void PrintTraceLine(const char* pszPrefix, const std::string& strText) {
    std::fprintf(stderr, "%s%s\n", pszPrefix, strText.c_str());
}

CSession::CSession(const SOptions& options, const SRemoteAddress& url, const SAccount& account)
    : m_options(options), m_url(url), m_pConnection(MakeRemoteSession(m_url.eProtocol, TimeoutsOf(options))) {
    m_pConnection->SetEventSink(this);
    m_login.eProtocol = m_url.eProtocol;
    m_login.strHost = m_url.strHost;
    m_login.nPort = m_url.nPort;
    m_login.user = account.strUser;
    m_login.password = account.strPassword;
    m_login.bPassive = options.bPassive;
    m_login.eSecurity = SecurityOf(options, m_url);
    m_login.tls = ToolTlsOptions(options);
    m_login.eCharset = options.eCharset;
    // Shared by the attempts of Open(): what Auto found out at one holds at the next.
    m_login.pNameFinding = std::make_shared<CNameFinding>();
}

void CSession::OnCommandSent(const std::string& strText) {
    if (m_options.bTrace)
        PrintTraceLine("<< ", strText);
}

void CSession::OnReplyLine(const std::string& strText) {
    if (m_options.bTrace)
        PrintTraceLine(">> ", strText);
}

void CSession::OnError(const std::string& strText) {
    if (m_options.bTrace)
        PrintTraceLine("!! ", strText);
}

void CSession::OnInfo(const std::string& strText) {
    if (m_options.bTrace)
        PrintTraceLine("", strText);
}

bool CSession::Open() {
    int nAttempts = m_options.nRetries < 1 ? 1 : m_options.nRetries;
    for (int k = 1;; ++k) {
        const SRemoteResult login = m_pConnection->Connect(m_login);
        if (login)
            return PathFromTheRoot();
        if (k >= nAttempts)
            return Fail(login);
        std::fprintf(stderr, "volmar-ftp: cannot log in to %s (attempt %d of %d); retrying in %d seconds\n",
                     m_url.strHost.c_str(), k, nAttempts, m_options.nRetryDelay);
        std::this_thread::sleep_for(std::chrono::seconds(m_options.nRetryDelay));
    }
}

bool CSession::PathFromTheRoot() {
    if (!IsLoginFolderPath(m_url.strPath))
        return true;
    // Right after the login the server's current folder is the login folder.
    std::string strLogin;
    const SRemoteResult asked = m_pConnection->GetCurrentDirectory(strLogin);
    if (!asked || strLogin.empty())
        return Fail(asked);
    m_url.strPath = PathBelowLoginFolder(m_url.strPath, strLogin);
    return true;
}

bool CSession::Fail(const SRemoteResult& failed) {
    std::string strReason = failed.strReply;
    if (!failed.strText.empty()) {
        strReason = failed.strText;
        // An error that tells its reason already (a login error with what happened) needs it once.
        if (!failed.strNote.empty() && strReason.find(failed.strNote) == std::string::npos)
            strReason += ": " + failed.strNote;
        else if (!m_pConnection->IsConnected() && !failed.strReply.empty())
            strReason += " (" + failed.strReply + ")"; // the server's refusal of the login
    }
    return PrintReason(strReason);
}

bool CSession::Refused(const SRemoteResult& failed) {
    return PrintReason(failed.strReply);
}

bool CSession::PrintReason(std::string strReason) {
    if (strReason.empty())
        strReason = "the operation failed";
    std::fprintf(stderr, "volmar-ftp: %s\n", strReason.c_str());
    return false;
}

SRemoteResult CSession::ChangeTo(const std::string& strFolder) {
    return strFolder.empty() ? SRemoteResult{} : m_pConnection->SetCurrentDirectory(strFolder);
}

std::optional<CFileStatus> CSession::FindEntry(const std::string& strFolder, const std::string& strName) {
    if (!ChangeTo(strFolder.empty() ? std::string("/") : strFolder) || !m_pConnection->List())
        return std::nullopt;
    for (const CFileStatus& entry : m_pConnection->Entries())
        if (entry.m_szFullName == strName)
            return entry;
    return std::nullopt;
}
