#include "ToolTransfers.h"

#include "FtpTool.h"
#include "ToolTls.h"
#include "model/LocalFileStatus.h"
#include "model/RemotePath.h"
#include "model/SystemError.h"
#include "transfer/DownloadThread.h"
#include "transfer/DownloadUploadThread.h"
#include "transfer/StoreTargets.h"
#include "transfer/TransferTexts.h"
#include "transfer/UploadThread.h"
#include "util/Format.h"
#include "util/LocalPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <tuple>

namespace {

// A job's reports on the terminal: a progress bar while it runs (only when stderr is a terminal), the
// questions about existing files as the options say, every failed file, the result at the end.
class CToolObserver : public ITransferObserver {
public:
    explicit CToolObserver(const SOptions& options)
        : m_options(options), m_bTerminal(isatty(STDERR_FILENO) == 1),
          m_start(std::chrono::steady_clock::now()) {}

    void OnProgress(const SProgress& progress) override {
        if (!m_bTerminal)
            return;
        auto now = std::chrono::steady_clock::now();
        if (m_bDrawn && now - m_lastDraw < std::chrono::milliseconds(200) && progress.nPercent < 100)
            return;
        m_lastDraw = now;
        m_bDrawn = true;
        double dSeconds = std::chrono::duration<double>(now - m_start).count();
        double dMiB = static_cast<double>(progress.nDoneBytes) / (1024.0 * 1024.0);
        int nFilled = progress.nPercent / 5;
        std::string strBar(static_cast<std::size_t>(nFilled), '#');
        strBar.resize(20, ' ');
        std::fprintf(stderr, "\r\033[K[%s] %3d%%  %.1f / %.1f MiB  %.1f MiB/s", strBar.c_str(),
                     progress.nPercent, dMiB, static_cast<double>(progress.nTotalBytes) / (1024.0 * 1024.0),
                     dSeconds > 0 ? dMiB / dSeconds : 0.0);
        std::fflush(stderr);
    }

    EReplaceAnswer AskReplace(const SReplaceQuestion& question) override {
        switch (m_options.eExisting) {
        case EExisting::Overwrite:
            return EReplaceAnswer::YesToAll;
        case EExisting::NoClobber:
            Note("exists; left as it is: " + question.strLocalPath);
            return EReplaceAnswer::No;
        case EExisting::Ask:
            break;
        }
        char chAnswer =
            Ask("Replace " + question.strLocalPath + "?\n  existing: " + OneLine(question.strExisting) +
                    "\n  new:      " + OneLine(question.strNew) + "\n[y]es, [n]o, [a]ll, [c]ancel? ",
                "ynac");
        switch (chAnswer) {
        case 'y':
            return EReplaceAnswer::Yes;
        case 'a':
            return EReplaceAnswer::YesToAll;
        case 'n':
            return EReplaceAnswer::No;
        case 'c':
            return EReplaceAnswer::Cancel;
        default:
            Refuse(question.strLocalPath);
            return EReplaceAnswer::No;
        }
    }

    EResumeAnswer AskResume(const SResumeQuestion& question) override {
        if (m_options.bResume)
            return EResumeAnswer::Yes;
        struct stat info {};
        // An interrupted download goes on only when asked to; with nothing of the user's at the
        // target it starts over without a question.
        if (question.bPartial && lstat(question.strLocalPath.c_str(), &info) != 0)
            return EResumeAnswer::No;
        if (m_options.eExisting == EExisting::Overwrite)
            return EResumeAnswer::No;
        if (m_options.eExisting == EExisting::NoClobber) {
            Note("exists; left as it is: " + question.strLocalPath);
            return EResumeAnswer::Skip;
        }
        const std::string strWhat =
            question.bPartial ? "The download of " + question.strLocalPath + " was interrupted.\n"
                              : question.strLocalPath + " is there, shorter than the file copied to it.\n";
        char chAnswer = Ask(strWhat + "[r]esume, [o]verwrite, [s]kip, [c]ancel? ", "rosc");
        switch (chAnswer) {
        case 'r':
            return EResumeAnswer::Yes;
        case 'o':
            return EResumeAnswer::No;
        case 's':
            return EResumeAnswer::Skip;
        case 'c':
            return EResumeAnswer::Cancel;
        default:
            Refuse(question.strLocalPath);
            return EResumeAnswer::Skip;
        }
    }

    void OnFileFailed(const std::string& strName, const std::string& strReason) override {
        Note("failed: " + strName + ": " + strReason);
    }

    void OnTrace(ETraceKind eKind, const std::string& strText) override {
        if (!m_options.bTrace)
            return;
        ClearBar();
        static const char* const kPrefixes[] = {"", "<< ", ">> ", "!! "};
        PrintTraceLine(kPrefixes[static_cast<int>(eKind)], strText);
    }

    void OnDone(const std::string& strResult, bool bSuccess) override {
        ClearBar();
        m_strResult = strResult;
        m_bSuccess = bSuccess;
    }

    // Whether the job did all it was asked: no failure and no existing file refused.
    bool Succeeded() const { return m_bSuccess && m_nRefused == 0; }
    int Refused() const { return m_nRefused; }
    const std::string& Result() const { return m_strResult; }

private:
    void ClearBar() {
        if (m_bDrawn)
            std::fputs("\r\033[K", stderr);
        m_bDrawn = false;
    }

    void Note(const std::string& strText) {
        ClearBar();
        std::fprintf(stderr, "volmar-ftp: %s\n", strText.c_str());
    }

    void Refuse(const std::string& strPath) {
        ++m_nRefused;
        Note(strPath + " exists; not replaced (--overwrite, --no-clobber or --resume decide without asking)");
    }

    static std::string OneLine(std::string str) {
        for (std::size_t n = str.find("\r\n"); n != std::string::npos; n = str.find("\r\n"))
            str.replace(n, 2, ", ");
        return str;
    }

    // Asks on the terminal; 0 when there is none to ask on.
    char Ask(const std::string& strQuestion, const char* pszChoices) {
        if (isatty(STDIN_FILENO) != 1)
            return 0;
        ClearBar();
        for (int nTries = 0; nTries < 5; ++nTries) {
            std::fputs(strQuestion.c_str(), stderr);
            std::fflush(stderr);
            char szLine[64] = {};
            if (std::fgets(szLine, sizeof szLine, stdin) == nullptr)
                return 0;
            for (const char* p = pszChoices; *p != '\0'; ++p)
                if (szLine[0] == *p || szLine[0] == *p - 'a' + 'A')
                    return *p;
        }
        return 0;
    }

    const SOptions& m_options;
    bool m_bTerminal;
    bool m_bDrawn = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
    int m_nRefused = 0;
    std::string m_strResult;
    bool m_bSuccess = false;
};

void FillServer(STransferJob& job, const SOptions& options) {
    job.SetTls(ToolTlsOptions(options));
    job.source.login.eCharset = options.eCharset;
    job.target.login.eCharset = options.eCharset;
    job.nRetries = options.nRetries;
    job.nRetryDelay = options.nRetryDelay;
    job.timeouts = TimeoutsOf(options);
    job.bVerify = options.bVerify;
    job.bKeepTimes = options.bKeepTimes;
    job.nParallel = options.nParallel;
}

// The login to a server of a job, as the tool resolved it.
void FillLogin(SRemoteLogin& login, const SOptions& options, const SRemoteAddress& url,
               const SAccount& user) {
    login.strHost = url.strHost;
    login.user = user.strUser;
    login.password = user.strPassword;
    login.nPort = url.nPort;
    login.bPassive = options.bPassive;
    login.eSecurity = SecurityOf(options, url);
}

// A copy through standard output or input (`get URL -`, `put - URL`), done once: its bytes cannot be
// read again, so it is neither written beside its target nor sent again; --verify compares the bytes
// that passed with SIZE, and a difference fails it.
bool StreamChecked(const SOptions& options, const std::string& strWhat, IRemoteSession& remote,
                   const std::string& strName, std::uint64_t nBytes) {
    if (!options.bVerify)
        return true;
    const SCheck result = CheckStreamCopy(remote, strName, nBytes);
    if (result.eResult == ECheck::Differs) {
        std::fprintf(stderr, "volmar-ftp: %s\n",
                     FormatTextArgs(TransferTexts::FileFailed, {strWhat, result.strText}).c_str());
        return false;
    }
    if (options.bTrace)
        PrintTraceLine("", result.strText);
    return true;
}

// `get URL -`: the file's bytes go to standard output as they come, and nothing else does.
int RunGetToStandardOutput(const SOptions& options, const SRemoteAddress& url, const std::string& strFolder,
                           const std::string& strName) {
    CSession session(options, url, ResolveAccount(options, url));
    if (!session.Open())
        return FTPTOOL_FAILED;
    if (const SRemoteResult entered = session.ChangeTo(strFolder.empty() ? std::string("/") : strFolder);
        !entered)
        return session.Refused(entered), FTPTOOL_FAILED;
    IRemoteSession& remote = session.Connection();
    std::uint64_t nBytes = 0;
    if (const SRemoteResult got = remote.RetrieveToStream(strName, STDOUT_FILENO, "standard output", true,
                                                          [&](std::uint64_t nCount) { nBytes = nCount; });
        !got) {
        session.Fail(got);
        session.Close();
        return FTPTOOL_FAILED;
    }
    const bool bOk = StreamChecked(options, url.strPath, remote, strName, nBytes);
    session.Close();
    return bOk ? FTPTOOL_OK : FTPTOOL_FAILED;
}

// failedFiles: the job's text for files that failed.
int RunJob(CTransferThread& job, CToolObserver& observer, const SText& failedFiles) {
    if (!job.Start()) {
        std::fputs("volmar-ftp: cannot start the transfer\n", stderr);
        return FTPTOOL_FAILED;
    }
    job.Wait();
    // Files left alone because nobody could be asked are not done either: the last line says so.
    if (job.Succeeded() && observer.Refused() > 0)
        std::fprintf(stderr, "%s\n",
                     FormatTextArgs(failedFiles, {std::to_string(observer.Refused())}).c_str());
    else
        std::fprintf(stderr, "%s\n", observer.Result().c_str());
    return observer.Succeeded() ? FTPTOOL_OK : FTPTOOL_FAILED;
}

// What a remote path names, as its folder lists it: a file (with its size) or a folder. Unlisted
// names are taken as files, and the server's answer to the transfer decides.
bool ProbeEntry(CSession& session, const std::string& strFolder, const std::string& strName,
                CFileStatus& entry) {
    if (!session.Open())
        return false;
    entry = CFileStatus{};
    entry.m_szFullName = strName;
    if (std::optional<CFileStatus> listed = session.FindEntry(strFolder, strName))
        entry = *listed;
    // A link is a folder when the server changes into it.
    if (entry.m_bLink && !(entry.m_attribute & FILE_ATTRIBUTE_FOLDER) &&
        session.ChangeTo(JoinRemotePath(strFolder, strName)))
        entry.m_attribute |= FILE_ATTRIBUTE_FOLDER;
    session.Close();
    return true;
}

bool RefuseFolderWithoutRecursion(const SOptions& options, const CFileStatus& entry,
                                  const std::string& strWhat) {
    if (options.bRecursive || !(entry.m_attribute & FILE_ATTRIBUTE_FOLDER))
        return false;
    std::fprintf(stderr, "volmar-ftp: %s is a folder (use -r to copy it with everything in it)\n",
                 strWhat.c_str());
    return true;
}

// Whether a remote address names a folder that exists: it ends in "/" or the server can change into it.
bool IsRemoteFolder(CSession& session) {
    const std::string& strPath = session.Url().strPath;
    return strPath.back() == '/' || session.ChangeTo(strPath);
}

std::string CurrentFolder() {
    char szPath[4096] = {};
    return getcwd(szPath, sizeof szPath) != nullptr ? std::string(szPath) : std::string(".");
}

// `put - URL`: standard input, read to its end, becomes the file URL names.
int RunPutFromStandardInput(const SOptions& options, const SRemoteAddress& url) {
    CSession session(options, url, ResolveAccount(options, url));
    if (!session.Open())
        return FTPTOOL_FAILED;
    if (IsRemoteFolder(session)) {
        std::fprintf(stderr, "volmar-ftp: %s is a folder; standard input goes to a file address\n",
                     url.strPath.c_str());
        session.Close();
        return FTPTOOL_FAILED;
    }
    auto [strFolder, strName] = SplitRemotePath(url.strPath);
    if (!CheckName(strName, url.strPath))
        return FTPTOOL_FAILED;
    if (const SRemoteResult entered = session.ChangeTo(strFolder); !entered)
        return session.Refused(entered), FTPTOOL_FAILED;
    IRemoteSession& remote = session.Connection();
    // A file the server has is replaced only whole, as by any upload: the stream goes to the hidden
    // name beside it and is renamed over it once complete and checked. Standard input is the data, so
    // there is no terminal to ask on: only --overwrite replaces.
    CStoreTargets targets([&options](ETraceKind eKind, const std::string& strText) {
        if (options.bTrace)
            PrintTraceLine(eKind == ETraceKind::Error ? "!! " : "", strText);
    });
    CFileStatus existing;
    const CStoreTargets::EFound eFound = targets.Find(remote, strFolder, strName, existing, true);
    if (eFound == CStoreTargets::EFound::Folder) {
        std::fprintf(stderr, "volmar-ftp: %s is a folder on the server\n", url.strPath.c_str());
        session.Close();
        return FTPTOOL_FAILED;
    }
    if (eFound == CStoreTargets::EFound::File && options.eExisting != EExisting::Overwrite) {
        const bool bLeave = options.eExisting == EExisting::NoClobber;
        std::fprintf(stderr,
                     bLeave ? "volmar-ftp: exists; left as it is: %s\n"
                            : "volmar-ftp: %s exists; standard input replaces it only with --overwrite\n",
                     url.strPath.c_str());
        session.Close();
        return bLeave ? FTPTOOL_OK : FTPTOOL_FAILED;
    }
    const std::string strWritten = targets.NameToWrite(strName, eFound != CStoreTargets::EFound::Nothing);
    std::uint64_t nBytes = 0;
    const SRemoteResult stored = remote.StoreFromStream(STDIN_FILENO, "standard input", strWritten, true,
                                                        [&](std::uint64_t nCount) { nBytes = nCount; });
    bool bOk = static_cast<bool>(stored);
    if (!bOk)
        session.Fail(stored);
    else
        bOk = StreamChecked(options, url.strPath, remote, strWritten, nBytes);
    if (bOk) {
        SRemoteResult placing;
        const CStoreTargets::EPlaced ePlaced = targets.Place(remote, strWritten, strName, placing);
        if (ePlaced != CStoreTargets::EPlaced::Done) {
            // Standard input cannot be read a second time for a server that renames nothing.
            std::fprintf(stderr, "volmar-ftp: %s: %s\n", url.strPath.c_str(),
                         ePlaced == CStoreTargets::EPlaced::WriteAgain
                             ? "the server renames nothing, and standard input cannot be sent again"
                             : placing.strReply.c_str());
            bOk = false;
        }
    }
    if (!bOk && remote.IsConnected())
        targets.Discard(remote, stored, strWritten, strName, false);
    session.Close();
    return bOk ? FTPTOOL_OK : FTPTOOL_FAILED;
}

} // namespace

int RunGet(const SOptions& options, const SRemoteAddress& address, const std::string& strLocal) {
    SRemoteAddress url = address;
    if (!ResolveLoginFolder(options, url))
        return FTPTOOL_FAILED;
    auto [strFolder, strName] = SplitRemotePath(url.strPath);
    if (!CheckName(strName, url.strPath))
        return FTPTOOL_FAILED;
    if (strLocal == kStandardStream)
        return RunGetToStandardOutput(options, url, strFolder, strName);
    SAccount login = ResolveAccount(options, url);
    CSession probe(options, url, login);
    CFileStatus entry;
    if (!ProbeEntry(probe, strFolder, strName, entry))
        return FTPTOOL_FAILED;
    if (RefuseFolderWithoutRecursion(options, entry, url.strPath))
        return FTPTOOL_FAILED;

    // A trailing "/" names a folder: made first (with its parents), so that the file lands in it.
    if (strLocal.size() > 1 && strLocal.back() == '/' && !PathExistsAs(strLocal, true)) {
        const int nError = CreateDirectoryPath(strLocal) || PathExistsAs(strLocal, true) ? 0 : errno;
        if (nError != 0) {
            std::fprintf(stderr, "volmar-ftp: cannot make the folder %s: %s\n", strLocal.c_str(),
                         ErrorText(nError).c_str());
            return FTPTOOL_FAILED;
        }
    }

    CToolObserver observer(options);
    STransferJob record = STransferJob::Of(EJobKind::Download);
    FillLogin(record.source.login, options, url, login);
    record.source.strFolder = strFolder.empty() ? std::string("/") : strFolder;
    record.target.strFolder = strLocal.empty() ? std::string(".") : strLocal;
    record.entries = {entry};
    record.bConfirmReplace = true;
    FillServer(record, options);
    // The names the probe found go back to the server in the set it found them in.
    record.source.login.pNameFinding = probe.Connection().NameFinding();
    CDownloadThread job(std::move(record));
    job.m_pObserver = &observer;
    return RunJob(job, observer, TransferTexts::DownloadFailedFiles);
}

int RunPut(const SOptions& options, const std::string& strLocal, const SRemoteAddress& address) {
    SRemoteAddress url = address;
    if (!ResolveLoginFolder(options, url))
        return FTPTOOL_FAILED;
    if (strLocal == kStandardStream)
        return RunPutFromStandardInput(options, url);
    struct stat info {};
    if (stat(strLocal.c_str(), &info) != 0 || (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))) {
        std::fprintf(stderr, "volmar-ftp: %s is not a file or folder\n", strLocal.c_str());
        return FTPTOOL_FAILED;
    }
    // Absolute, so that the part of each path below the selection's folder is what goes to the server.
    std::string strPath = strLocal[0] == '/' ? strLocal : CollapseSlashes(CurrentFolder() + "/" + strLocal);
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    const CFileStatus entry = FileStatusOf(std::move(strPath), info);
    if (RefuseFolderWithoutRecursion(options, entry, strLocal))
        return FTPTOOL_FAILED;

    SAccount login = ResolveAccount(options, url);
    CSession session(options, url, login);
    if (!session.Open())
        return FTPTOOL_FAILED;
    const bool bFolderUrl = IsRemoteFolder(session);
    session.Close();

    CToolObserver observer(options);
    STransferJob record = STransferJob::Of(EJobKind::Upload);
    FillLogin(record.target.login, options, url, login);
    record.target.strFolder = url.strPath;
    if (!bFolderUrl) {
        // A file address: the one file is stored under that name.
        if (entry.m_attribute & FILE_ATTRIBUTE_FOLDER) {
            std::fprintf(stderr, "volmar-ftp: %s is not a folder on the server\n", url.strPath.c_str());
            return FTPTOOL_FAILED;
        }
        auto [strFolder, strName] = SplitRemotePath(url.strPath);
        if (!CheckName(strName, url.strPath))
            return FTPTOOL_FAILED;
        record.target.strFolder = strFolder.empty() ? std::string("/") : strFolder;
        record.strTargetName = strName;
    }
    record.entries = {entry};
    FillServer(record, options);
    record.target.login.pNameFinding = session.Connection().NameFinding();
    CUploadThread job(std::move(record));
    job.m_pObserver = &observer;
    return RunJob(job, observer, TransferTexts::UploadFailedFiles);
}

int RunCopy(const SOptions& options, const SRemoteAddress& sourceAddress,
            const SRemoteAddress& targetAddress) {
    SRemoteAddress source = sourceAddress;
    SRemoteAddress target = targetAddress;
    if (!ResolveLoginFolder(options, source) || !ResolveLoginFolder(options, target))
        return FTPTOOL_FAILED;
    auto [strSourceFolder, strSourceName] = SplitRemotePath(source.strPath);
    if (!CheckName(strSourceName, source.strPath))
        return FTPTOOL_FAILED;
    SAccount sourceLogin = ResolveAccount(options, source);
    SAccount targetLogin = ResolveAccount(options, target);
    CSession from(options, source, sourceLogin);
    CFileStatus entry;
    if (!ProbeEntry(from, strSourceFolder, strSourceName, entry))
        return FTPTOOL_FAILED;
    if (RefuseFolderWithoutRecursion(options, entry, source.strPath))
        return FTPTOOL_FAILED;

    CSession to(options, target, targetLogin);
    if (!to.Open())
        return FTPTOOL_FAILED;
    const bool bFolderUrl = IsRemoteFolder(to);
    to.Close();
    std::string strTargetFolder = target.strPath;
    std::string strTargetName;
    if (!bFolderUrl) {
        if (entry.m_attribute & FILE_ATTRIBUTE_FOLDER) {
            std::fprintf(stderr, "volmar-ftp: %s is not a folder on the server\n", target.strPath.c_str());
            return FTPTOOL_FAILED;
        }
        // A file address: the one file is copied under that name.
        std::tie(strTargetFolder, strTargetName) = SplitRemotePath(target.strPath);
        if (!CheckName(strTargetName, target.strPath))
            return FTPTOOL_FAILED;
        if (strTargetFolder.empty())
            strTargetFolder = "/";
    }

    CToolObserver observer(options);
    STransferJob record = STransferJob::Of(EJobKind::Relay);
    FillLogin(record.source.login, options, source, sourceLogin);
    record.source.strFolder = strSourceFolder.empty() ? std::string("/") : strSourceFolder;
    FillLogin(record.target.login, options, target, targetLogin);
    record.target.strFolder = strTargetFolder;
    record.strTargetName = strTargetName;
    record.entries = {entry};
    FillServer(record, options);
    record.source.login.pNameFinding = from.Connection().NameFinding();
    record.target.login.pNameFinding = to.Connection().NameFinding();
    CDownloadUploadThread job(std::move(record));
    job.m_pObserver = &observer;
    return RunJob(job, observer, TransferTexts::RelayFailedFiles);
}

bool MayRenameOnto(const SOptions& options, CSession& session, const std::string& strFolder,
                   const std::string& strName, const std::string& strNewName, int& nStatus) {
    nStatus = FTPTOOL_OK;
    if (options.eExisting == EExisting::Overwrite)
        return true;
    const std::string strTarget = ResolveRemotePath(strFolder, strNewName);
    auto [strTargetFolder, strTargetName] = SplitRemotePath(strTarget);
    const std::optional<CFileStatus> existing = session.FindEntry(strTargetFolder, strTargetName);
    if (const SRemoteResult entered = session.ChangeTo(strFolder); !entered) {
        nStatus = FTPTOOL_FAILED;
        return session.Refused(entered), false;
    }
    if (!existing || (existing->m_attribute & FILE_ATTRIBUTE_FOLDER))
        return true; // a free name, or a folder, which a server moves into or refuses
    CFileStatus moved;
    if (std::optional<CFileStatus> listed = session.FindEntry(strFolder, strName))
        moved = *listed;
    session.ChangeTo(strFolder);
    CToolObserver observer(options);
    SReplaceQuestion question{strTargetName, 1, DescribeForQuestion(existing->m_size, existing->m_mtime),
                              DescribeForQuestion(moved.m_size, moved.m_mtime), strTarget};
    const EReplaceAnswer eAnswer = observer.AskReplace(question);
    if (eAnswer == EReplaceAnswer::Yes || eAnswer == EReplaceAnswer::YesToAll)
        return true;
    nStatus = eAnswer == EReplaceAnswer::No && observer.Refused() == 0 ? FTPTOOL_OK : FTPTOOL_FAILED;
    return false;
}
