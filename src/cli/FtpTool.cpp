#include "FtpTool.h"

#include "ToolSession.h"
#include "ToolTransfers.h"
#include "model/RemotePath.h"
#include "settings/BivaneSettings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

namespace {

std::string FormatTime(std::int64_t nTime) {
    std::time_t t = static_cast<std::time_t>(nTime);
    std::tm tmLocal{};
    char szText[32] = "0000-00-00 00:00:00";
    if (localtime_r(&t, &tmLocal) != nullptr)
        std::strftime(szText, sizeof szText, "%Y-%m-%d %H:%M:%S", &tmLocal);
    return szText;
}

// One line of ls: TYPE, SIZE, MTIME, NAME, and for a link " -> " and its target after the name.
void PrintEntry(const CFileStatus& entry, const std::string& strName) {
    const char chType = entry.m_bLink ? 'l' : (entry.m_attribute & FILE_ATTRIBUTE_FOLDER) ? 'd' : '-';
    std::string strShown = strName;
    if (entry.m_bLink && !entry.m_strLinkTarget.empty())
        strShown += " -> " + entry.m_strLinkTarget;
    std::printf("%c\t%llu\t%s\t%s\n", chType, static_cast<unsigned long long>(entry.m_size),
                FormatTime(entry.m_mtime).c_str(), strShown.c_str());
}

// The links of the current folder's listing, with their targets, and the size of what each points to
// where the server tells it. A machine listing does not always mark links (pyftpdlib's shows a link
// as what it points to, its size too) nor name their targets (pure-ftpd's "OS.unix=slink:"): a LIST
// then adds what it shows. A listing that marks a link shows the link's own size: SIZE, which follows
// the link, tells the size of the file behind it.
void MarkLinks(IRemoteSession& remote, CFileStatusArray& entries) {
    std::vector<bool> arrMarked;
    for (const CFileStatus& entry : entries)
        arrMarked.push_back(entry.m_bLink);
    const bool bNoneMarked = std::find(arrMarked.begin(), arrMarked.end(), true) == arrMarked.end();
    const bool bTargetMissing = std::any_of(entries.begin(), entries.end(), [](const CFileStatus& entry) {
        return entry.m_bLink && entry.m_strLinkTarget.empty();
    });
    if (remote.LastListWasMlsd() && !entries.empty() && (bNoneMarked || bTargetMissing) &&
        remote.List(std::string())) {
        for (const CFileStatus& listed : remote.Entries()) {
            if (!listed.m_bLink)
                continue;
            for (CFileStatus& entry : entries)
                if (entry.m_szFullName == listed.m_szFullName) {
                    entry.m_bLink = true;
                    if (entry.m_strLinkTarget.empty())
                        entry.m_strLinkTarget = listed.m_strLinkTarget;
                }
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint64_t nSize = 0;
        if (arrMarked[i] && remote.GetSize(entries[i].m_szFullName, nSize))
            entries[i].m_size = nSize;
    }
}

// What a path names that the server would not change into: a file, when MLST or SIZE says so, as its
// folder's listing shows it where the server lists it.
std::optional<CFileStatus> FileAt(IRemoteSession& remote, const std::string& strPath) {
    CFileStatus entry;
    if (remote.GetFacts(strPath, entry))
        return (entry.m_attribute & FILE_ATTRIBUTE_FOLDER) ? std::nullopt : std::optional(entry);
    std::uint64_t nSize = 0;
    if (!remote.IsConnected() || !remote.GetSize(strPath, nSize))
        return std::nullopt;
    if (remote.List(strPath) && remote.Entries().size() == 1)
        entry = remote.Entries().front();
    entry.m_size = nSize;
    return entry;
}

int List(CSession& session) {
    IRemoteSession& remote = session.Connection();
    const std::string& strPath = session.Url().strPath;
    const SRemoteResult entered = session.ChangeTo(strPath);
    if (entered) {
        if (const SRemoteResult listed = remote.List(); !listed.Listed())
            return session.Fail(listed), FTPTOOL_FAILED;
        CFileStatusArray entries = remote.Entries();
        MarkLinks(remote, entries);
        for (const CFileStatus& entry : entries)
            PrintEntry(entry, entry.m_szFullName);
        return FTPTOOL_OK;
    }
    if (!remote.IsConnected())
        return session.Fail(entered), FTPTOOL_FAILED;
    // The refusal of CWD is the answer: vsftpd and pure-ftpd list a missing or unreadable path as an
    // empty folder (150, then 226), so a LIST of it cannot tell.
    const std::string& strRefusal = entered.strReply;
    const std::optional<CFileStatus> file = FileAt(remote, strPath);
    if (!file) {
        std::fprintf(stderr, "volmar-ftp: %s\n", strRefusal.c_str());
        return FTPTOOL_FAILED;
    }
    // Some servers name a listed file by the path it was asked with; the name is what is printed.
    PrintEntry(*file, SplitRemotePath(strPath).second);
    return FTPTOOL_OK;
}

// Commands that act on one remote item in its folder.
int ItemCommand(CSession& session, const std::string& strCommand, const SOptions& options,
                const std::string& strNewName) {
    IRemoteSession& remote = session.Connection();
    auto [strFolder, strName] = SplitRemotePath(session.Url().strPath);
    if (strCommand == "pwd") {
        std::string strCurrent;
        SRemoteResult asked = session.ChangeTo(session.Url().strPath);
        if (asked)
            asked = remote.GetCurrentDirectory(strCurrent);
        if (!asked)
            return session.Refused(asked), FTPTOOL_FAILED;
        std::printf("%s\n", strCurrent.c_str());
        return FTPTOOL_OK;
    }
    if (!CheckName(strName, session.Url().strPath))
        return FTPTOOL_FAILED;
    if (const SRemoteResult entered = session.ChangeTo(strFolder); !entered)
        return session.Refused(entered), FTPTOOL_FAILED;
    SRemoteResult done = SRemoteResult::Failure(ERemoteCode::Invalid, std::string());
    if (strCommand == "rm")
        done = remote.Remove(strName);
    else if (strCommand == "rmdir")
        done = remote.RemoveDirectory(strName, options.bRecursive);
    else if (strCommand == "mkdir")
        done = remote.CreateDirectory(strName);
    else if (strCommand == "mv") {
        int nStatus = FTPTOOL_OK;
        if (!MayRenameOnto(options, session, strFolder, strName, strNewName, nStatus))
            return nStatus;
        done = remote.Rename(strName, strNewName);
    }
    return done ? FTPTOOL_OK : (session.Fail(done), FTPTOOL_FAILED);
}

} // namespace

std::string FtpToolUsage() {
    return R"(Usage: volmar-ftp [OPTIONS] COMMAND ...

Commands:
  ls URL                 list a folder: one line per entry, TYPE<TAB>SIZE<TAB>MTIME<TAB>NAME
                         (TYPE d, - or l for a link, SIZE in bytes, MTIME "YYYY-MM-DD HH:MM:SS"
                         as the server listed it); a link's NAME is followed by " -> " and its
                         target, and its SIZE is that of the file it points to where the server
                         tells it (else the link's own). A file's URL prints that file's line; a
                         URL the server will not change into and that is no file is an error
  get [-r] URL [LOCAL]   download a file, or with -r a folder and everything in it; LOCAL is a
                         file or an existing folder (default: the current folder), or ending
                         in "/" a folder that is made when it is missing. LOCAL "-" writes the
                         file to stdout, streamed as it comes (see below). A link to a folder is
                         copied as that folder, once; one that leads back to a folder above it
                         is not followed (the trace says so)
  put [-r] LOCAL URL     upload a file (or with -r a folder) into the folder URL (made when it
                         is missing and URL ends in "/"), or a file to the file URL. LOCAL "-"
                         reads stdin to its end into the file URL
  copy [-r] URL URL      copy a file (or with -r a folder) from one server to another through
                         this program
  rm URL                 delete a file
  rmdir [-r] URL         remove a folder; -r removes everything in it first (a link in it is
                         removed as a link: what it points to stays)
  mkdir URL              make a folder
  mv URL NEWNAME         rename; NEWNAME is taken in the item's folder (a file of that name is
                         a question, as with get)
  pwd URL                print the server's name for the folder URL

URL is ftp://[user[:password]@]host[:port]/path; the path is taken from the server's root, but
ftp://host/~/path is below the login folder (the folder the server starts the login in; "%7E" is a
folder named "~").
ftps://... speaks TLS from the first byte (implicit TLS, port 990 unless given); ftpes://... asks
for TLS with AUTH TLS and does not log in without it (explicit TLS, port 21 unless given).
Without a user the login is anonymous, with the address of --email, $EMAIL or a built-in one as
the password. With a user and no password in the URL, the password comes from
$VOLMAR_FTP_PASSWORD, or is asked for on the terminal.

Options:
  --passive              passive data connections (the default)
  --active               active data connections (the server connects to us)
  --trace                every command, reply and error on stderr ("<< ", ">> ", "!! "); with
                         --parallel, each line of the job names its login ("<< [lane 2] ...")
  --timeout S            seconds to wait for a reply line, a connection or data (default: 10 for
                         reply lines, 30 for connections and stalled data); the replies that
                         wait for the server's work (the one after the data, a checksum, the
                         answer to the password) get the larger of 60 and S
  --retries N            attempts to log in before giving up (default 1)
  --retry-delay S        seconds between two attempts (default 10)
  --resume               get, put, copy: a file at the target shorter than its source is
                         completed (put by APPE; copy by REST on the source and APPE); an
                         interrupted get continues where it stopped while the server's file is
                         unchanged (same size and time)
  --overwrite            get, put, copy, mv: files at the target are replaced without asking
  --no-clobber           get, put, copy, mv: files at the target are left as they are
                         (without these, a file at the target is a question on a terminal and
                         is not replaced otherwise: the command fails)
  --verify               get, put, copy: compare each copy with its source after its transfer,
                         by the best checksum the server offers (HASH with SHA-256, SHA-1 or
                         MD5, else XSHA256, XSHA1, XMD5, XCRC), else by the size (SIZE); a copy
                         that differs is transferred once more, and fails the second time
  --no-times             get, put, copy: leave each copy the time it was written at (by default
                         a download gets the server's time, from a machine listing or MDTM, and
                         an upload or copy sends its source's time by MFMT or SITE UTIME, where
                         the server offers them)
  --parallel N           get -r, put -r, copy -r: N files at once (1 to 16, default 1), each
                         over a login of its own (N logins to each server); the folders are
                         made first. A login the server refuses leaves the work to the others
  --email ADDRESS        the password of anonymous logins
  --tls=MODE             TLS for every address, whatever its scheme: explicit (AUTH TLS when the
                         server offers it, else plain FTP), require (AUTH TLS or no login),
                         implicit (TLS from the first byte, on the address's port), off
  --ca-file FILE         trust the certificate authorities in FILE (PEM) besides the system's
  --insecure             accept any server certificate (a warning on stderr each time)
  --charset=SET          the character set of the servers' names: auto (the default: UTF-8, or
                         Big5 once a name is not UTF-8), utf-8, big5, gbk, shift_jis, latin-1;
                         names are shown and typed in the terminal's UTF-8

A server certificate that does not verify (unknown issuer, another host name, expired, or not the
one trusted before) is shown on a terminal with its subject, issuer, validity and SHA-256
fingerprint, and the question whether to trust it once, always, or reject it; without a terminal
it is rejected. "Always" keeps the fingerprint in $XDG_CONFIG_HOME/volmar-ftp/trusted-certificates
(~/.config/volmar-ftp/ without XDG_CONFIG_HOME), one "host:port<TAB>SHA-256" line per server.
  --help                 this text

A download is written beside its target and replaces it only when it is complete. An upload or
copy over a file on the server goes to a hidden name beside it (".NAME.volmar-part") and is renamed
over it only when it is complete and checked; a server that renames onto no existing file has the
old one deleted just before the rename, one that renames nothing has the file written in place
(--trace says so). A target folder that is missing is made level by level. Every failed file is
named on stderr, and the result of a transfer is its last line.
"-" for standard output or input: stdout carries the file's bytes and nothing else (trace and
messages go to stderr). A stream is neither written beside a target and renamed nor read again: a
download to stdout that fails leaves there what came before it (the exit status says so), and
--verify compares only the number of bytes with SIZE. No -r, and for get no --resume. put - URL
replaces a file the server has only with --overwrite (there is no terminal to ask on), and then
through the hidden name as any upload.
Exit status: 0 success, 1 the operation failed or some files failed (the reasons on stderr),
2 usage error.
)";
}

namespace {

// One message for every way a value can be wrong, so that it names the one range the option takes.
int NumberArgument(const std::string& strOption, const std::string& strValue, int nMin, int nMax) {
    char* pszEnd = nullptr;
    long nValue = std::strtol(strValue.c_str(), &pszEnd, 10);
    if (pszEnd == strValue.c_str() || *pszEnd != '\0' || nValue < nMin || nValue > nMax)
        UsageError(strOption + " takes a whole number from " + std::to_string(nMin) + " to " +
                   std::to_string(nMax) + ": " + strValue);
    return static_cast<int>(nValue);
}

} // namespace

int RunFtpTool(const std::vector<std::string>& args) {
    SOptions options;
    if (const char* pszEmail = std::getenv("EMAIL"); pszEmail != nullptr && *pszEmail != '\0')
        options.strEmail = pszEmail;
    else
        options.strEmail = kBuiltInEmail;

    std::vector<std::string> words;
    bool bOverwrite = false;
    bool bNoClobber = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                UsageError(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(FtpToolUsage().c_str(), stdout);
            return FTPTOOL_OK;
        } else if (arg == "--passive") {
            options.bPassive = true;
        } else if (arg == "--active") {
            options.bPassive = false;
        } else if (arg == "--trace") {
            options.bTrace = true;
        } else if (arg == "--resume") {
            options.bResume = true;
        } else if (arg == "--verify") {
            options.bVerify = true;
        } else if (arg == "--no-times") {
            options.bKeepTimes = false;
        } else if (arg == "--overwrite") {
            bOverwrite = true;
        } else if (arg == "--no-clobber") {
            bNoClobber = true;
        } else if (arg == "-r" || arg == "--recursive") {
            options.bRecursive = true;
        } else if (arg.starts_with("--tls=") || arg == "--tls") {
            const std::string strMode = arg == "--tls" ? value() : arg.substr(6);
            if (strMode == "explicit")
                options.tls = EFtpSecurity::ExplicitIfOffered;
            else if (strMode == "require")
                options.tls = EFtpSecurity::ExplicitRequired;
            else if (strMode == "implicit")
                options.tls = EFtpSecurity::Implicit;
            else if (strMode == "off")
                options.tls = EFtpSecurity::Plain;
            else
                UsageError("--tls takes explicit, require, implicit or off: " + strMode);
        } else if (arg.starts_with("--charset=") || arg == "--charset") {
            const std::string strName = arg == "--charset" ? value() : arg.substr(10);
            const std::optional<ECharset> eCharset = CharsetNamed(strName);
            if (!eCharset)
                UsageError("--charset takes auto, utf-8, big5, gbk, shift_jis or latin-1: " + strName);
            options.eCharset = *eCharset;
        } else if (arg == "--insecure") {
            options.bInsecure = true;
        } else if (arg == "--ca-file") {
            options.strCaFile = value();
        } else if (arg == "--email") {
            options.strEmail = value();
        } else if (arg == "--retries") {
            options.nRetries = NumberArgument(arg, value(), 1, 1000);
        } else if (arg == "--parallel") {
            options.nParallel = NumberArgument(arg, value(), 1, 16);
        } else if (arg == "--retry-delay") {
            options.nRetryDelay = NumberArgument(arg, value(), 0, 3600);
        } else if (arg == "--timeout") {
            const std::string& strValue = value();
            char* pszEnd = nullptr;
            double dSeconds = std::strtod(strValue.c_str(), &pszEnd);
            if (pszEnd == strValue.c_str() || *pszEnd != '\0' || !(dSeconds > 0) || dSeconds > 86400)
                UsageError("--timeout takes a number of seconds: " + strValue);
            options.timeout = std::chrono::milliseconds(static_cast<long long>(dSeconds * 1000));
        } else if (arg.size() > 1 && arg[0] == '-') {
            UsageError("unknown option " + arg);
        } else {
            words.push_back(arg);
        }
    }
    if (bOverwrite && bNoClobber)
        UsageError("--overwrite and --no-clobber exclude each other");
    options.eExisting = bOverwrite   ? EExisting::Overwrite
                        : bNoClobber ? EExisting::NoClobber
                                     : EExisting::Ask;
    if (words.empty())
        UsageError("no command given");

    std::string strCommand = words[0];
    words.erase(words.begin());
    auto needs = [&](std::size_t nMin, std::size_t nMax) {
        if (words.size() < nMin || words.size() > nMax)
            UsageError("wrong number of arguments for " + strCommand);
    };
    bool bTakesRecursive =
        strCommand == "get" || strCommand == "put" || strCommand == "copy" || strCommand == "rmdir";
    if (options.bRecursive && !bTakesRecursive)
        UsageError("-r does not go with " + strCommand);
    if (options.nParallel > 1 && (!bTakesRecursive || strCommand == "rmdir"))
        UsageError("--parallel does not go with " + strCommand);
    const bool bCopies = strCommand == "get" || strCommand == "put" || strCommand == "copy";
    if (options.bResume && !bCopies)
        UsageError("--resume does not go with " + strCommand);
    if (options.eExisting != EExisting::Ask && !bCopies && strCommand != "mv")
        UsageError(std::string(bOverwrite ? "--overwrite" : "--no-clobber") + " does not go with " +
                   strCommand);

    if (strCommand == "get") {
        needs(1, 2);
        if (words.size() > 1 && words[1] == kStandardStream && (options.bRecursive || options.bResume))
            UsageError("get to standard output (-) takes one file, without -r or --resume");
        return RunGet(options, ParseUrlArgument(words[0]), words.size() > 1 ? words[1] : std::string());
    }
    if (strCommand == "put") {
        needs(2, 2);
        if (words[0] == kStandardStream && options.bRecursive)
            UsageError("put from standard input (-) takes one file, without -r");
        return RunPut(options, words[0], ParseUrlArgument(words[1]));
    }
    if (strCommand == "copy") {
        needs(2, 2);
        return RunCopy(options, ParseUrlArgument(words[0]), ParseUrlArgument(words[1]));
    }

    std::string strExtra;
    if (strCommand == "ls" || strCommand == "rm" || strCommand == "rmdir" || strCommand == "mkdir" ||
        strCommand == "pwd") {
        needs(1, 1);
    } else if (strCommand == "mv") {
        needs(2, 2);
        strExtra = words[1];
    } else {
        UsageError("unknown command " + strCommand);
    }

    SRemoteAddress url = ParseUrlArgument(words[0]);
    CSession session(options, url, ResolveAccount(options, url));
    if (!session.Open())
        return FTPTOOL_FAILED;
    int nStatus = strCommand == "ls" ? List(session) : ItemCommand(session, strCommand, options, strExtra);
    session.Close();
    return nStatus;
}
