#include "transfer/TransferThread.h"

#include "ftp/FtpTexts.h"
#include "model/RemotePath.h"
#include "model/SafeName.h"
#include "transfer/TransferTexts.h"
#include "util/Wait.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <exception>
#include <optional>
#include <system_error>

namespace T = TransferTexts;

namespace {
// Folders nested deeper than this are not followed: a server that shows a folder inside itself
// would otherwise lead the job on for ever.
constexpr int kMaxFolderDepth = 64;
} // namespace

// Hands the job's connections' events to the observer's trace.
class CTransferThread::CTraceSink : public CRemoteEventSink {
public:
    CTraceSink(CTransferThread& job, int nLane) : m_job(job), m_nLane(nLane) {}
    void OnCommandSent(const std::string& s) override { m_job.Trace(ETraceKind::Command, s, m_nLane); }
    void OnReplyLine(const std::string& s) override { m_job.Trace(ETraceKind::Reply, s, m_nLane); }
    void OnError(const std::string& s) override { m_job.Trace(ETraceKind::Error, s, m_nLane); }
    void OnInfo(const std::string& s) override { m_job.Trace(ETraceKind::Info, s, m_nLane); }

private:
    CTransferThread& m_job;
    const int m_nLane;
};

namespace {

// The lane whose thread this is while it runs (RunLanes), for the notes a lane makes itself.
thread_local int t_nTraceLane = -1;

} // namespace

std::size_t CommonPrefixLengthNoCase(std::string_view strPath, std::string_view strBase) {
    std::size_t i = 0;
    while (i < strPath.size() && i < strBase.size() &&
           std::tolower(static_cast<unsigned char>(strPath[i])) ==
               std::tolower(static_cast<unsigned char>(strBase[i])))
        ++i;
    return i;
}

std::string RetryPathBelow(const std::string& strPath, const std::string& strBase) {
    if (strPath.find('/') == std::string::npos)
        return strPath;
    std::string strBelow = strPath.substr(CommonPrefixLengthNoCase(strPath, strBase));
    while (strBelow.size() > 1 && strBelow.front() == '/')
        strBelow.erase(0, 1);
    return strBelow;
}

CTransferThread::CTransferThread(STransferJob record) : m_record(std::move(record)) {}

CTransferThread::~CTransferThread() {
    // A derived job must have stopped its worker in its own destructor; this is the last guard.
    Stop();
}

void CTransferThread::ApplyNice() {
    if (m_record.nNice != 0) {
        const id_t nThread = static_cast<id_t>(gettid());
        errno = 0;
        const int nNow = getpriority(PRIO_PROCESS, nThread);
        if (errno == 0)
            setpriority(PRIO_PROCESS, nThread, nNow + m_record.nNice);
    }
}

namespace {

// The texts of a job's result, by what it did.
struct SResultTexts {
    const SText& complete;
    const SText& cancelled;
    const SText& failedFiles;
    // "%d files skipped": a job that copied all but the files declined in a question.
    const SText& skippedFiles;
};

SResultTexts ResultTexts(EJobKind eKind, bool bMove) {
    if (bMove)
        return {T::MoveComplete, T::MoveCancelled, T::MoveFailedFiles, T::MoveSkippedFiles};
    switch (eKind) {
    case EJobKind::Download:
        return {T::DownloadComplete, T::DownloadCancelled, T::DownloadFailedFiles, T::DownloadSkippedFiles};
    case EJobKind::Upload:
        return {T::UploadComplete, T::UploadCancelled, T::UploadFailedFiles, T::UploadSkippedFiles};
    case EJobKind::Relay:
        break;
    }
    return {T::RelayComplete, T::UploadCancelled, T::RelayFailedFiles, T::RelaySkippedFiles};
}

} // namespace

SJobResult CTransferThread::Work() {
    ApplyNice();
    const SResultTexts texts = ResultTexts(m_record.eKind, m_record.bMove);
    const SText& completion = texts.complete;
    const SText& cancelled = texts.cancelled;
    if (IsCancelled())
        return {Tx(cancelled), false};
    SJobResult result;
    bool bFailed = false;
    try {
        DoTransfer();
    } catch (const CJobFailure& failure) {
        result.strText = failure.strText;
        bFailed = true;
    } catch (const std::exception& e) {
        // A local file system fault below the job's own checks.
        result.strText = FormatTextArgs(T::FileError, {"0", e.what()});
        bFailed = true;
    } catch (...) {
        bFailed = true;
    }
    if (bFailed && result.strText.empty())
        result.strText = Tx(FtpTexts::ErrorOccurred);
    if (result.strText.empty()) {
        if (IsCancelled()) {
            result.strText = Tx(cancelled);
        } else if (m_nFailed > 0) {
            result.strText = FormatTextArgs(texts.failedFiles, {std::to_string(m_nFailed)});
        } else if (m_nSkipped > 0) {
            // What the user declined is not a failure, nor a file copied.
            result = {FormatTextArgs(texts.skippedFiles, {std::to_string(m_nSkipped)}), true};
        } else {
            result = {Tx(completion), true};
        }
    }
    DisconnectAll();
    return result;
}

void CTransferThread::Finished() {
    if (m_pObserver)
        m_pObserver->OnDone(GetResultText(), Succeeded());
}

void CTransferThread::SetupConnection(IRemoteSession& session, int nLane) {
    {
        std::lock_guard lock(m_mutex);
        std::unique_ptr<CTraceSink>& pSink = m_arrSinks[static_cast<std::size_t>(nLane)];
        if (!pSink)
            pSink = std::make_unique<CTraceSink>(*this, nLane);
        session.SetEventSink(pSink.get());
    }
    session.SetStopToken(StopToken());
    session.SetTimeouts(m_record.timeouts);
}

std::unique_ptr<IRemoteSession> CTransferThread::MakeSession(ERemoteProtocol eProtocol) const {
    return MakeRemoteSession(eProtocol, m_record.timeouts);
}

SRemoteLogin CTransferThread::AsSent(const SRemoteLogin& login) {
    SRemoteLogin sent = login;
    if (sent.user && sent.user->empty())
        sent.user.reset();
    if (!sent.user && sent.password && sent.password->empty())
        sent.password.reset();
    if (!sent.user && sent.password)
        sent.user = std::string("anonymous");
    return sent;
}

void CTransferThread::LoggedIn() {
    std::lock_guard lock(m_mutex);
    if (m_bLoggedIn)
        return;
    m_bLoggedIn = true;
    if (m_pObserver)
        m_pObserver->OnLoggedIn();
}

bool CTransferThread::ConnectLoop(IRemoteSession& session, const SRemoteLogin& login, int nLane) {
    const std::string& strHost = login.strHost;
    SetupConnection(session, nLane);
    Caption(Tx(m_record.bMove ? T::Moving : T::Copying));
    ShowProgress(0, nLane);
    SecondLine(std::string());
    int nAttempts = m_record.nRetries < 1 ? 1 : m_record.nRetries;
    for (int k = 1; k <= nAttempts; ++k) {
        FirstLine(FormatTextArgs(T::ConnectingTo, {strHost, std::to_string(k), std::to_string(nAttempts)}));
        const SRemoteResult connected = session.Connect(login);
        if (connected)
            return true;
        if (IsCancelled())
            return false;
        if (k == nAttempts)
            throw CJobFailure{connected.ReplyOrText()};
        FirstLine(
            FormatTextArgs(T::CannotConnectTo, {strHost, std::to_string(k), std::to_string(nAttempts)}));
        SecondLine(FormatTextArgs(T::RetryingIn, {std::to_string(m_record.nRetryDelay)}));
        if (WaitForStop(StopToken(), std::chrono::seconds(m_record.nRetryDelay)))
            return false;
        SecondLine(std::string());
    }
    return false;
}

void CTransferThread::ChangeFolder(IRemoteSession& session, const std::string& strFolder) {
    if (const SRemoteResult entered = session.SetCurrentDirectory(strFolder); !entered)
        throw CJobFailure{entered.ReplyOrText()};
}

bool CTransferThread::CollectFolder(IRemoteSession& session, const std::string& strFolder,
                                    CFileStatusArray& files) {
    CFileStatus folder;
    folder.m_attribute = FILE_ATTRIBUTE_FOLDER;
    folder.m_szFullName = strFolder;
    std::vector<SWalkedFolder> walked;
    return CollectFolder(session, folder, std::string(), files, 0, walked);
}

namespace {

// Whether a link's target, read as a path from the folder that holds the link, is that folder or one
// above it: the link would lead the walk into itself. Only a relative target can be read so; an
// absolute one may be a path of the server's own disk, not of its FTP tree.
bool LinkLeadsAbove(const CFileStatus& link, const std::string& strFolder) {
    const std::string& strTarget = link.m_strLinkTarget;
    if (!link.m_bLink || strTarget.empty() || strTarget[0] == '/')
        return false;
    std::vector<std::string> arrParts;
    auto add = [&](const std::string& strPath) {
        std::size_t nStart = 0;
        while (nStart <= strPath.size()) {
            const std::size_t nEnd = std::min(strPath.find('/', nStart), strPath.size());
            const std::string strPart = strPath.substr(nStart, nEnd - nStart);
            if (strPart == "..") {
                if (!arrParts.empty())
                    arrParts.pop_back();
            } else if (!strPart.empty() && strPart != ".") {
                arrParts.push_back(strPart);
            }
            nStart = nEnd + 1;
        }
    };
    add(strFolder);
    const std::size_t nFolderParts = arrParts.size();
    std::vector<std::string> arrFolder = arrParts;
    add(strTarget);
    // The target is the folder or above it when its parts are a beginning of the folder's.
    return arrParts.size() <= nFolderParts && std::equal(arrParts.begin(), arrParts.end(), arrFolder.begin());
}

} // namespace

bool CTransferThread::CollectFolder(IRemoteSession& session, const CFileStatus& folder,
                                    const std::string& strParent, CFileStatusArray& files, int nDepth,
                                    std::vector<SWalkedFolder>& walked) {
    const std::string& strFolder = folder.m_szFullName;
    std::string strCwd;
    if (!session.GetCurrentDirectory(strCwd))
        return false;
    const std::string strPath = JoinRemotePath(strParent.empty() ? strCwd : strParent, strFolder);
    const SRemoteResult entered = session.SetCurrentDirectory(strFolder);
    if (!entered) {
        if (IsCancelled() || !session.IsConnected())
            return false;
        if (folder.m_bLink && !(folder.m_attribute & FILE_ATTRIBUTE_FOLDER)) {
            // A link the server does not change into leads to a file (or nowhere): it is copied as
            // a file, of the size of what it points to (the listing showed the link's own).
            CFileStatus file = folder;
            std::uint64_t nSize = 0;
            if (session.GetSize(strFolder, nSize))
                file.m_size = nSize;
            file.m_szFullName = strPath;
            m_nTotalBytes += file.m_size;
            files.push_back(std::move(file));
            return true;
        }
        // A folder the server does not let the job into failed as a whole; the others go on.
        CFileStatus failed;
        failed.m_attribute = FILE_ATTRIBUTE_FOLDER;
        failed.m_szFullName = strPath;
        FileFailed(failed, failed.m_szFullName, entered.ReplyOrText());
        return true;
    }
    std::string strBack = strCwd.empty() ? std::string("/") : strCwd;
    // A folder the walk is in already, reached again (a link to a folder above, a server that ignores
    // the change of folder or shows a folder inside itself), would be listed again and again. It is
    // known by the server's PWD (vsftpd names the folder a link leads to) or by MLST's unique fact
    // (pyftpdlib's PWD names the link's path), or a link's target names it.
    std::string strHere;
    const bool bHere = static_cast<bool>(session.GetCurrentDirectory(strHere));
    const bool bUnique = session.OffersUniqueFact();
    auto uniqueOf = [&](const std::string& strOf) {
        CFileStatus facts;
        return bUnique && session.GetFacts(strOf, facts) ? facts.m_strUnique : std::string();
    };
    std::string strUnique = folder.m_bLink ? std::string() : folder.m_strUnique;
    if (strUnique.empty() && bHere && (nDepth == 0 || folder.m_bLink))
        strUnique = uniqueOf(std::string());
    if (nDepth == 0 && bHere && strHere.starts_with('/')) {
        // The folders above the selected one count as walked: a link inside that leads to one of
        // them leads back into the walk.
        for (std::size_t nSlash = 0; nSlash != std::string::npos && nSlash + 1 < strHere.size();
             nSlash = strHere.find('/', nSlash + 1)) {
            const std::string strAbove = nSlash == 0 ? std::string("/") : strHere.substr(0, nSlash);
            walked.push_back({strAbove, uniqueOf(strAbove)});
        }
    }
    const bool bWalked = std::any_of(walked.begin(), walked.end(), [&](const SWalkedFolder& above) {
        return above.strHere == strHere || (!strUnique.empty() && above.strUnique == strUnique);
    });
    if (nDepth > kMaxFolderDepth || !bHere || bWalked || LinkLeadsAbove(folder, strCwd)) {
        Trace(ETraceKind::Error, FormatTextArgs(folder.m_bLink ? T::LinkLoop : T::FolderLoop, {strPath}));
        session.SetCurrentDirectory(strBack);
        return true;
    }
    files.push_back(folder);
    files.back().m_attribute = FILE_ATTRIBUTE_FOLDER;
    files.back().m_szFullName = strPath;
    files.back().m_size = 0;

    if (const SRemoteResult listed = session.List(); !listed) {
        session.SetCurrentDirectory(strBack);
        return listed.Listed() || session.IsConnected();
    }
    CFileStatusArray entries = session.Entries();
    CFileStatusArray subfolders;
    for (CFileStatus& entry : entries) {
        if (entry.m_szFullName == "." || entry.m_szFullName == "..")
            continue;
        if (!IsSafeEntryName(entry.m_szFullName)) {
            const std::string strReason = FormatTextArgs(T::UnsafeName, {entry.m_szFullName});
            ReportFailure(strPath + "/" + entry.m_szFullName, strReason);
            entry.m_szFullName = strPath + "/" + entry.m_szFullName;
            NoteFailed(entry, strReason);
            continue;
        }
        // A link may lead to a folder: trying to change into it tells.
        if ((entry.m_attribute & FILE_ATTRIBUTE_FOLDER) || entry.m_bLink) {
            subfolders.push_back(std::move(entry));
            continue;
        }
        entry.m_szFullName = JoinRemotePath(strPath, entry.m_szFullName);
        m_nTotalBytes += entry.m_size;
        files.push_back(std::move(entry));
    }
    // Below a link the paths go on from the link's own path: a server's PWD may name its target.
    const std::string strChildParent = folder.m_bLink || !strParent.empty() ? strPath : std::string();
    walked.push_back({strHere, strUnique});
    bool bGoesOn = true;
    for (const CFileStatus& sub : subfolders) {
        if (IsCancelled() || !CollectFolder(session, sub, strChildParent, files, nDepth + 1, walked)) {
            bGoesOn = false;
            break;
        }
    }
    walked.pop_back();
    session.SetCurrentDirectory(strBack);
    return bGoesOn;
}

void CTransferThread::Caption(const std::string& strText) {
    std::lock_guard lock(m_mutex);
    if (m_pObserver)
        m_pObserver->OnCaption(strText);
}

void CTransferThread::FirstLine(const std::string& strText) {
    std::lock_guard lock(m_mutex);
    if (m_pObserver)
        m_pObserver->OnFirstLine(strText);
}

void CTransferThread::SecondLine(const std::string& strText) {
    std::lock_guard lock(m_mutex);
    if (m_pObserver)
        m_pObserver->OnSecondLine(strText);
}

void CTransferThread::Trace(ETraceKind eKind, const std::string& strText, int nLane) {
    if (nLane < 0)
        nLane = t_nTraceLane;
    std::lock_guard lock(m_mutex);
    if (!m_pObserver)
        return;
    // The lines of several logins at once interleave: each says whose it is.
    if (m_record.nParallel > 1 && nLane >= 0)
        m_pObserver->OnTrace(eKind, FormatTextArgs(T::LaneTrace, {std::to_string(nLane + 1), strText}));
    else
        m_pObserver->OnTrace(eKind, strText);
}

void CTransferThread::ShowProgress(std::uint64_t nCurrentFile, int nLane) {
    std::lock_guard lock(m_mutex);
    m_arrInFlight[static_cast<std::size_t>(nLane)] = nCurrentFile;
    std::uint64_t nDone = m_nDoneBytes;
    for (std::uint64_t nBytes : m_arrInFlight)
        nDone += nBytes;
    int nPercent =
        m_nTotalBytes == 0
            ? 0
            : static_cast<int>(static_cast<double>(nDone) * 100.0 / static_cast<double>(m_nTotalBytes));
    // A file larger than listed must not push the bar past its end, nor a retried one pull it back.
    if (nPercent > 100)
        nPercent = 100;
    if (nPercent < m_nLastPercent)
        nPercent = m_nLastPercent;
    m_nLastPercent = nPercent;
    if (m_pObserver)
        m_pObserver->OnProgress({nPercent, nDone, m_nTotalBytes, m_nDoneFiles, m_nTotalFiles});
}

RemoteProgressFn CTransferThread::ProgressFn(int nLane) {
    return [this, nLane](std::uint64_t nBytes) { ShowProgress(nBytes, nLane); };
}

void CTransferThread::FileDone(const CFileStatus& item, int nLane, bool bCopied) {
    std::lock_guard lock(m_mutex);
    m_nDoneBytes += bCopied && !IsCancelled() ? item.m_size : m_arrInFlight[static_cast<std::size_t>(nLane)];
    if (!(item.m_attribute & FILE_ATTRIBUTE_FOLDER))
        ++m_nDoneFiles;
    ShowProgress(0, nLane);
}

void CTransferThread::FileSkipped(const CFileStatus& item, int nLane) {
    std::lock_guard lock(m_mutex);
    m_nTotalBytes -= std::min(m_nTotalBytes, item.m_size);
    ++m_nDoneFiles;
    ++m_nSkipped;
    ShowProgress(0, nLane);
}

void CTransferThread::FileFailed(const CFileStatus& item, const std::string& strName,
                                 const std::string& strReason) {
    ReportFailure(strName, strReason);
    NoteFailed(item, strReason);
}

std::vector<SFailedItem> CTransferThread::FailedItems() const {
    std::lock_guard lock(m_mutex);
    return m_failed;
}

bool CTransferThread::AnyFailed() const {
    std::lock_guard lock(m_mutex);
    return !m_failed.empty();
}

void CTransferThread::ReportFailure(const std::string& strName, const std::string& strReason) {
    std::lock_guard lock(m_mutex);
    ++m_nFailed;
    Trace(ETraceKind::Error, FormatTextArgs(T::FileFailed, {strName, strReason}));
    if (m_pObserver)
        m_pObserver->OnFileFailed(strName, strReason);
}

void CTransferThread::NoteFailed(const CFileStatus& item, const std::string& strReason) {
    std::lock_guard lock(m_mutex);
    m_failed.push_back({item, strReason});
    if (!m_bCollected && !(item.m_attribute & FILE_ATTRIBUTE_FOLDER))
        ++m_nFailedBeforeCollected;
}

void CTransferThread::Collected(const CFileStatusArray& items) {
    std::lock_guard lock(m_mutex);
    m_nTotalFiles = m_nFailedBeforeCollected;
    for (const CFileStatus& item : items)
        if (!(item.m_attribute & FILE_ATTRIBUTE_FOLDER))
            ++m_nTotalFiles;
    m_nDoneFiles = m_nFailedBeforeCollected;
    m_bCollected = true;
    ShowProgress(0, 0);
}

std::optional<STransferJob> CTransferThread::RetryRecord() const {
    if (!WasCollected() || !AnyFailed())
        return std::nullopt;
    STransferJob retry = m_record;
    ShapeRetry(retry);
    return retry;
}

std::unique_ptr<CTransferThread> CTransferThread::MakeRetry() const {
    std::optional<STransferJob> retry = RetryRecord();
    return retry ? MakeTransferThread(std::move(*retry)) : nullptr;
}

void CTransferThread::ShapeRetry(STransferJob& retry) const {
    retry.entries = RetryEntries(
        [this](const std::string& strPath) { return RetryPathBelow(strPath, m_record.source.strFolder); });
}

CFileStatusArray
CTransferThread::RetryEntries(const std::function<std::string(const std::string&)>& fnBelowBase) const {
    CFileStatusArray entries;
    std::vector<std::string> arrFiles;
    for (const SFailedItem& failed : m_failed) {
        const CFileStatus& item = failed.item;
        CFileStatus entry = item;
        entry.m_szFullName = fnBelowBase(item.m_szFullName);
        if (!(entry.m_attribute & FILE_ATTRIBUTE_FOLDER))
            arrFiles.push_back(entry.m_szFullName);
        entries.push_back(std::move(entry));
    }
    std::erase_if(entries, [&](const CFileStatus& entry) {
        if (!(entry.m_attribute & FILE_ATTRIBUTE_FOLDER))
            return false;
        std::string strFolder = entry.m_szFullName;
        while (!strFolder.empty() && strFolder.back() == '/')
            strFolder.pop_back();
        const std::string strPrefix = strFolder + "/";
        return std::any_of(arrFiles.begin(), arrFiles.end(),
                           [&](const std::string& strFile) { return strFile.starts_with(strPrefix); });
    });
    return entries;
}

const SText& CTransferThread::FileLineText() const {
    return m_record.bMove ? T::MovingFile : T::CopyingFile;
}

bool CTransferThread::RemoveRemoteSource(IRemoteSession& session, const CFileStatus& item,
                                         const std::string& strPath) {
    bool bRemoved = false;
    const bool bGone = RemoveMovedSource(item, strPath, [&]() -> std::optional<std::string> {
        // A link to a folder is removed as a link, as a delete does: what it points to stays.
        const bool bFolder = item.m_attribute & FILE_ATTRIBUTE_FOLDER;
        const SRemoteResult gone =
            bFolder && !item.m_bLink ? session.RemoveDirectory(strPath) : session.Remove(strPath);
        if (!gone)
            return gone.Text();
        bRemoved = true;
        return std::nullopt;
    });
    if (!bRemoved)
        return bGone;
    CFileStatus removed = item;
    removed.m_szFullName = strPath;
    std::lock_guard lock(m_mutex);
    if (m_pObserver)
        m_pObserver->OnSourceRemoved(removed);
    return true;
}

bool CTransferThread::RemoveMovedSource(const CFileStatus& item, const std::string& strPath,
                                        const std::function<std::optional<std::string>()>& fnRemove) {
    if (!m_moved.RemovesItself(strPath)) {
        m_moved.Gone(strPath); // it goes with the link it was reached through
        return true;
    }
    if (const std::optional<std::string> reason = fnRemove()) {
        const bool bFolder = item.m_attribute & FILE_ATTRIBUTE_FOLDER;
        ReportFailure(strPath, FormatTextArgs(bFolder ? T::FolderKept : T::SourceNotRemoved, {*reason}));
        return false;
    }
    m_moved.Gone(strPath);
    return true;
}

void CTransferThread::RemoveMovedFolders(const CFileStatusArray& items,
                                         const std::function<bool(const CFileStatus& folder)>& fnRemove) {
    if (!m_record.bMove || IsCancelled())
        return; // a cancelled move leaves the folders it did not finish
    CFileStatusArray failed;
    {
        std::lock_guard lock(m_mutex);
        for (const SFailedItem& item : m_failed)
            failed.push_back(item.item);
    }
    m_moved.RemoveFolders(items, failed, fnRemove);
}

void CTransferThread::NewEntry(const CFileStatus& entry) {
    std::lock_guard lock(m_mutex);
    if (m_pObserver)
        m_pObserver->OnNewEntry(entry);
}

int CTransferThread::LanesFor(const CFileStatusArray& items) const {
    std::size_t nFiles = 0;
    for (const CFileStatus& item : items)
        if (!(item.m_attribute & FILE_ATTRIBUTE_FOLDER))
            ++nFiles;
    const int nWanted = m_record.nParallel < 1              ? 1
                        : m_record.nParallel > kMaxParallel ? kMaxParallel
                                                            : m_record.nParallel;
    return nFiles < static_cast<std::size_t>(nWanted) ? std::max(1, static_cast<int>(nFiles)) : nWanted;
}

void CTransferThread::DoTransfer() {
    if (!LogIn())
        return;
    LoggedIn();
    EnterFolders();
    FirstLine(Tx(T::SearchingSubfolders));
    CFileStatusArray items;
    if (!Collect(items))
        return;
    Collected(items);
    if (m_record.bMove)
        m_moved.Collected(items);
    CopyItems(items);
    RemoveMovedFolders(items, [this](const CFileStatus& folder) { return RemoveMovedFolder(folder); });
    FirstLine(FormatTextArgs(T::Disconnecting, {HostShown()}));
}

void CTransferThread::CopyItems(const CFileStatusArray& items) {
    const int nLanes = LanesFor(items);
    const auto copy = [&](int nLane, std::size_t i) {
        return CopyItem(nLane, items[i], static_cast<int>(items.size() - i));
    };
    if (nLanes <= 1) {
        for (std::size_t i = 0; i < items.size() && !IsCancelled(); ++i)
            if (!copy(0, i))
                break;
        return;
    }
    // Every folder first, on the first login; then the files over all the lanes, each knowing the
    // folders made.
    std::vector<std::size_t> arrFiles;
    for (std::size_t i = 0; i < items.size() && !IsCancelled(); ++i) {
        if (items[i].m_attribute & FILE_ATTRIBUTE_FOLDER)
            (void)copy(0, i);
        else
            arrFiles.push_back(i);
    }
    SetLaneItems(std::move(arrFiles));
    for (int nLane = 1; nLane < nLanes; ++nLane)
        AddLane();
    RunLanes(nLanes, [&](int nLane) { RunLane(nLane, items); });
}

void CTransferThread::RunLane(int nLane, const CFileStatusArray& items) {
    if (nLane > 0 && !LogInLane(nLane))
        return;
    std::size_t nIndex = 0;
    while (NextItem(nIndex)) {
        if (!CopyItem(nLane, items[nIndex], static_cast<int>(items.size() - nIndex))) {
            StopLanes();
            break;
        }
    }
    if (nLane > 0)
        LogOutLane(nLane);
}

void CTransferThread::SetLaneItems(std::vector<std::size_t> arrIndexes) {
    std::lock_guard lock(m_mutex);
    m_arrLaneItems = std::move(arrIndexes);
    m_nNextLaneItem = 0;
}

bool CTransferThread::NextItem(std::size_t& nIndex) {
    std::lock_guard lock(m_mutex);
    if (LanesStopped() || m_nNextLaneItem >= m_arrLaneItems.size())
        return false;
    nIndex = m_arrLaneItems[m_nNextLaneItem++];
    return true;
}

void CTransferThread::ReportLaneLoginFailed(const std::string& strHost, const std::string& strReason) {
    Trace(ETraceKind::Error, FormatTextArgs(T::LaneLoginFailed, {strHost, strReason}));
}

bool CTransferThread::LogInLaneTo(IRemoteSession& session, int nLane) {
    if (LanesStopped())
        return false;
    try {
        return ConnectLoop(session, Login(), nLane);
    } catch (const CJobFailure& failure) {
        ReportLaneLoginFailed(m_record.Remote().strHost, failure.strText);
        return false;
    }
}

void CTransferThread::RunLanes(int nLanes, const std::function<void(int nLane)>& fnLane) {
    std::mutex failureMutex;
    std::optional<CJobFailure> failure;
    auto run = [&](int nLane) {
        t_nTraceLane = nLane;
        struct SLaneEnd {
            ~SLaneEnd() { t_nTraceLane = -1; }
        } laneEnd;
        try {
            fnLane(nLane);
            return;
        } catch (const CJobFailure& error) {
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = error;
        } catch (const std::exception& e) {
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = CJobFailure{FormatTextArgs(T::FileError, {"0", e.what()})};
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = CJobFailure{Tx(FtpTexts::ErrorOccurred)};
        }
        StopLanes();
    };
    std::vector<std::thread> arrThreads;
    for (int nLane = 1; nLane < nLanes; ++nLane) {
        try {
            arrThreads.emplace_back([this, &run, nLane] {
                ApplyNice();
                run(nLane);
            });
        } catch (const std::system_error&) {
            break; // fewer threads: the lanes that run take the files
        }
    }
    run(0);
    for (std::thread& thread : arrThreads)
        thread.join();
    if (failure)
        throw *failure;
}

CTransferThread::EAfterCheck CTransferThread::TakeCheck(const SCheck& check, const std::string& strName,
                                                        bool bLastAttempt, std::string& strFailure) {
    if (check.eResult != ECheck::Differs) {
        Trace(ETraceKind::Info, check.strText);
        return EAfterCheck::Keep;
    }
    if (!bLastAttempt) {
        Trace(ETraceKind::Error, FormatTextArgs(T::TransferringAgain, {check.strText}));
        return EAfterCheck::Again;
    }
    strFailure = check.strText;
    ReportFailure(strName, check.strText);
    return EAfterCheck::Failed;
}

bool CTransferThread::LoginLost(IRemoteSession& session, const SRemoteResult& failed) {
    return !session.IsConnected() || failed.nReply == 421 || session.EndedWhileIdle();
}
