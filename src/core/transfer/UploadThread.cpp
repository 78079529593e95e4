#include "transfer/UploadThread.h"

#include "ftp/SafeName.h"
#include "transfer/TransferTexts.h"
#include "util/LocalPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <memory>

namespace T = TransferTexts;

namespace {

CFileStatus RecordOf(const std::string& strPath, const struct stat& info) {
    CFileStatus record;
    record.m_ctime = info.st_ctime;
    record.m_mtime = info.st_mtime;
    record.m_atime = info.st_atime;
    record.m_size = S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size);
    record.m_attribute = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_FOLDER : 0;
    record.m_szFullName = strPath;
    return record;
}

// The folder a selected item lies in: trailing "/" removed, cut before the last "/".
std::string ParentOf(std::string strPath) {
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    std::size_t nSlash = strPath.rfind('/');
    return nSlash == std::string::npos ? strPath : strPath.substr(0, nSlash);
}

} // namespace

CUploadThread::CUploadThread() {
    m_lanes.push_back(std::make_unique<SLane>());
}

CUploadThread::~CUploadThread() {
    Stop();
}

const SText& CUploadThread::CompletionText() const {
    return T::UploadComplete;
}
const SText& CUploadThread::CancelText() const {
    return T::UploadCancelled;
}
const SText& CUploadThread::FailedFilesText() const {
    return T::UploadFailedFiles;
}

void CUploadThread::DisconnectAll() {
    for (const std::unique_ptr<SLane>& pLane : m_lanes)
        pLane->connection.Disconnect();
}

std::unique_ptr<CTransferThread> CUploadThread::MakeRetry() const {
    if (!WasCollected() || FailedItems().empty())
        return nullptr;
    auto pJob = std::make_unique<CUploadThread>();
    CopyRecordTo(*pJob);
    pJob->m_strLocalFolder = m_strBase;
    // Full local paths, as selected items are; the folder they are taken below goes with them.
    pJob->m_entries = RetryEntries([](const std::string& strPath) { return strPath; });
    return pJob;
}

bool CUploadThread::CollectLocalFolder(const std::string& strFolder, CFileStatusArray& files) {
    std::set<std::pair<dev_t, ino_t>> visited;
    return CollectLocalFolder(strFolder, files, visited);
}

bool CUploadThread::CollectLocalFolder(const std::string& strFolder, CFileStatusArray& files,
                                       std::set<std::pair<dev_t, ino_t>>& visited) {
    struct stat folderInfo {};
    if (stat(strFolder.c_str(), &folderInfo) != 0) {
        ReportFailure(strFolder, ErrorText(errno));
        CFileStatus folder;
        folder.m_szFullName = strFolder;
        folder.m_attribute = FILE_ATTRIBUTE_FOLDER;
        NoteFailed(folder);
        return true;
    }
    if (!visited.insert({folderInfo.st_dev, folderInfo.st_ino}).second)
        return true; // reached again through a link
    files.push_back(RecordOf(strFolder, folderInfo));

    std::unique_ptr<DIR, int (*)(DIR*)> pDir(opendir(strFolder.c_str()), closedir);
    if (!pDir) {
        ReportFailure(strFolder, ErrorText(errno));
        NoteFailed(files.back());
        return true;
    }
    std::vector<std::string> arrSubfolders;
    while (dirent* pEntry = readdir(pDir.get())) {
        std::string strName = pEntry->d_name;
        if (strName == "." || strName == "..")
            continue;
        std::string strPath = strFolder + (strFolder.back() == '/' ? "" : "/") + strName;
        struct stat info {};
        if (stat(strPath.c_str(), &info) != 0) {
            ReportFailure(strPath, ErrorText(errno)); // a dangling link, or one gone meanwhile
            CFileStatus failed;
            failed.m_szFullName = strPath;
            NoteFailed(failed);
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            arrSubfolders.push_back(strPath);
        } else if (S_ISREG(info.st_mode)) {
            m_nTotalBytes += static_cast<std::uint64_t>(info.st_size);
            files.push_back(RecordOf(strPath, info));
        }
        // Devices, pipes and sockets have no content to send.
    }
    pDir.reset();
    for (const std::string& strSub : arrSubfolders)
        if (IsCancelled() || !CollectLocalFolder(strSub, files, visited))
            return false;
    return true;
}

void CUploadThread::DoTransfer() {
    SLane& first = *m_lanes.front();
    if (!ConnectLoop(first.connection, m_strHost, m_strUser, m_strPassword, m_nPort, m_bPassive, m_eSecurity,
                     m_eCharset))
        return;
    LoggedIn();
    ChangeFolder(first.connection, m_strRemoteFolder);

    FirstLine(Tx(T::SearchingSubfolders));
    CFileStatusArray files;
    m_strBase = m_strLocalFolder;
    while (m_strBase.size() > 1 && m_strBase.back() == '/')
        m_strBase.pop_back();
    for (const CFileStatus& entry : m_entries) {
        if (!m_strLocalFolder.empty()) {
            // The part below the given folder becomes the remote path: the entry must lie below it,
            // and no part of the rest may lead out of the remote folder.
            const std::size_t nBase = CommonPrefixLengthNoCase(entry.m_szFullName, m_strBase);
            if (nBase != m_strBase.size() || !IsSafeRelativePath(entry.m_szFullName.substr(nBase))) {
                ReportFailure(entry.m_szFullName, FormatTextArgs(T::UnsafeName, {entry.m_szFullName}));
                NoteFailed(entry);
                continue;
            }
        }
        if (entry.m_attribute & FILE_ATTRIBUTE_FOLDER) {
            CollectLocalFolder(entry.m_szFullName, files);
        } else {
            files.push_back(entry);
            m_nTotalBytes += entry.m_size;
        }
        if (m_strLocalFolder.empty())
            m_strBase = ParentOf(entry.m_szFullName);
        if (IsCancelled())
            return;
    }
    m_entries.clear();
    Collected(files);

    CopyItems(
        files,
        [&](std::size_t i) {
            HandleItem(0, files[i]);
            return true;
        },
        [&] {
            m_lanes.push_back(std::make_unique<SLane>());
            m_lanes.back()->folders = first.folders;
            m_lanes.back()->folders.ForgetPlace();
        },
        [&](int nLane) { RunLane(nLane, files); });
    FirstLine(FormatTextArgs(T::Disconnecting, {m_strHost}));
}

void CUploadThread::RunLane(int nLane, const CFileStatusArray& files) {
    SLane& lane = *m_lanes[static_cast<std::size_t>(nLane)];
    if (nLane > 0 && !LogInLane(lane.connection, nLane))
        return;
    std::size_t nIndex = 0;
    while (NextItem(nIndex))
        HandleItem(nLane, files[nIndex]);
    if (nLane > 0)
        lane.connection.Disconnect();
}

void CUploadThread::HandleItem(int nLane, CFileStatus file) {
    SLane& lane = *m_lanes[static_cast<std::size_t>(nLane)];
    std::size_t i = CommonPrefixLengthNoCase(file.m_szFullName, m_strBase);
    std::string strRemote = CollapseSlashes(m_strRemoteFolder + "/" + file.m_szFullName.substr(i));
    if (file.m_attribute & FILE_ATTRIBUTE_FOLDER) {
        ReconnectIfLost(nLane);
        lane.folders.Make(lane.connection, strRemote);
        file.m_szFullName = strRemote;
        NewEntry(file);
        return;
    }
    const int nBefore = FailuresOnThisThread();
    bool bStored = UploadFile(nLane, file.m_szFullName, strRemote);
    if (FailuresOnThisThread() != nBefore)
        NoteFailed(file);
    FileDone(file, nLane);
    if (bStored) {
        file.m_szFullName = strRemote;
        NewEntry(file);
    }
}

void CUploadThread::ReconnectIfLost(int nLane) {
    SLane& lane = *m_lanes[static_cast<std::size_t>(nLane)];
    if (lane.connection.IsConnected() || IsCancelled())
        return;
    Trace(ETraceKind::Info, FormatTextArgs(T::Reconnecting, {m_strHost}));
    lane.folders.Forget();
    if (!ConnectLoop(lane.connection, m_strHost, m_strUser, m_strPassword, m_nPort, m_bPassive, m_eSecurity,
                     m_eCharset, nLane))
        throw CJobFailure{Tx(T::UploadCancelled)};
}

bool CUploadThread::UploadFile(int nLane, const std::string& strLocal, const std::string& strRemote) {
    SLane& lane = *m_lanes[static_cast<std::size_t>(nLane)];
    CFtpConnectionEx& connection = lane.connection;
    for (int nAttempt = 1; nAttempt <= kFileAttempts; ++nAttempt) {
        ReconnectIfLost(nLane);
        auto [strFolder, strName] = SplitAfterLastSlash(strRemote);
        if (!strFolder.empty() && !lane.folders.MakeAndEnter(connection, strFolder))
            throw CJobFailure{FatalReason(connection)};
        FirstLine(FormatTextArgs(T::CopyingFile, {strLocal}));
        SecondLine(FormatTextArgs(T::FromTo, {m_strHost, strName}));
        ClearFailure(connection);
        if (!connection.Store(strLocal, strName, true, 0, ProgressFn(nLane))) {
            if (!IsCancelled())
                ReportFailure(strLocal, LastFailure(connection));
            return false;
        }
        if (m_bVerify) {
            const EAfterCheck eCheck =
                TakeCheck(CheckCopy(connection, strName, strLocal), strLocal, nAttempt == kFileAttempts);
            if (eCheck == EAfterCheck::Again && !IsCancelled())
                continue;
            if (eCheck != EAfterCheck::Keep)
                return false;
        }
        if (m_bKeepTimes && !IsCancelled())
            TraceTimeNote(KeepUploadTime(connection, strName, strLocal));
        return true;
    }
    return false;
}
