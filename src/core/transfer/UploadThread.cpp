#include "transfer/UploadThread.h"

#include "model/FolderReader.h"
#include "model/LocalFileStatus.h"
#include "model/RemotePath.h"
#include "model/SafeName.h"
#include "model/SystemError.h"
#include "transfer/TransferTexts.h"
#include "util/LocalPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <memory>

namespace T = TransferTexts;

namespace {

// The folder a selected item lies in: trailing "/" removed, cut before the last "/".
std::string ParentOf(std::string strPath) {
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    std::size_t nSlash = strPath.rfind('/');
    return nSlash == std::string::npos ? strPath : strPath.substr(0, nSlash);
}

} // namespace

CUploadThread::CUploadThread(STransferJob record)
    : CStoreThread(WithKind(std::move(record), EJobKind::Upload)) {}

CUploadThread::~CUploadThread() {
    Stop();
}

void CUploadThread::DisconnectAll() {
    for (const std::unique_ptr<SLane>& pLane : m_lanes)
        pLane->pConnection->Disconnect();
}

std::unique_ptr<CUploadThread::SLane> CUploadThread::MakeLane() const {
    auto pLane = std::make_unique<SLane>();
    pLane->pConnection = MakeSession(m_record.Remote().eProtocol);
    return pLane;
}

void CUploadThread::ShapeRetry(STransferJob& retry) const {
    retry.LocalFolder() = m_strBase;
    retry.entries = RetryEntries([](const std::string& strPath) { return strPath; });
}

bool CUploadThread::CollectLocalFolder(const std::string& strFolder, CFileStatusArray& files) {
    std::set<std::pair<dev_t, ino_t>> visited;
    return CollectLocalFolder(strFolder, files, visited);
}

bool CUploadThread::CollectLocalFolder(const std::string& strFolder, CFileStatusArray& files,
                                       std::set<std::pair<dev_t, ino_t>>& visited) {
    struct stat folderInfo {};
    if (stat(strFolder.c_str(), &folderInfo) != 0) {
        const std::string strReason = ErrorText(errno);
        CFileStatus folder;
        folder.m_szFullName = strFolder;
        folder.m_attribute = FILE_ATTRIBUTE_FOLDER;
        FileFailed(folder, strFolder, strReason);
        return true;
    }
    if (!visited.insert({folderInfo.st_dev, folderInfo.st_ino}).second)
        return true; // reached again through a link
    files.push_back(FileStatusOf(strFolder, folderInfo));
    // A move removes a folder reached through a link as the link, and nothing below it one by one.
    struct stat linkInfo {};
    files.back().m_bLink = lstat(strFolder.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode);

    CFolderReader folder = CFolderReader::Open(strFolder);
    if (!folder.IsOpen()) {
        FileFailed(files.back(), strFolder, ErrorText(folder.Error()));
        return true;
    }
    std::vector<std::string> arrSubfolders;
    while (const char* pszName = folder.Next()) {
        std::string strPath = strFolder + (strFolder.back() == '/' ? "" : "/") + pszName;
        struct stat info {};
        if (!folder.Status(info, true)) {
            const std::string strReason = ErrorText(errno); // a dangling link, or one gone meanwhile
            CFileStatus failed;
            failed.m_szFullName = strPath;
            FileFailed(failed, strPath, strReason);
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            arrSubfolders.push_back(strPath);
        } else if (S_ISREG(info.st_mode)) {
            m_nTotalBytes += static_cast<std::uint64_t>(info.st_size);
            files.push_back(FileStatusOf(strPath, info));
        }
        // Devices, pipes and sockets have no content to send.
    }
    folder = CFolderReader();
    for (const std::string& strSub : arrSubfolders)
        if (IsCancelled() || !CollectLocalFolder(strSub, files, visited))
            return false;
    return true;
}

bool CUploadThread::LogIn() {
    m_lanes.push_back(MakeLane());
    return ConnectLoop(*m_lanes.front()->pConnection, Login());
}

void CUploadThread::EnterFolders() {
    SLane& first = *m_lanes.front();
    bool bMade = false;
    if (const SRemoteResult entered =
            first.folders.EnterOrMake(*first.pConnection, m_record.RemoteFolder(), bMade);
        !entered)
        throw CJobFailure{entered.ReplyOrText()};
    if (bMade)
        m_targets.MadeFolder(m_record.RemoteFolder());
}

bool CUploadThread::Collect(CFileStatusArray& files) {
    m_strBase = m_record.LocalFolder();
    while (m_strBase.size() > 1 && m_strBase.back() == '/')
        m_strBase.pop_back();
    for (const CFileStatus& entry : m_record.entries) {
        if (!m_record.LocalFolder().empty()) {
            // The part below the given folder becomes the remote path: the entry must lie below it,
            // and no part of the rest may lead out of the remote folder.
            const std::size_t nBase = CommonPrefixLengthNoCase(entry.m_szFullName, m_strBase);
            if (nBase != m_strBase.size() || !IsSafeRelativePath(entry.m_szFullName.substr(nBase))) {
                FileFailed(entry, entry.m_szFullName, FormatTextArgs(T::UnsafeName, {entry.m_szFullName}));
                continue;
            }
        }
        if (entry.m_attribute & FILE_ATTRIBUTE_FOLDER) {
            CollectLocalFolder(entry.m_szFullName, files);
        } else {
            files.push_back(entry);
            m_nTotalBytes += entry.m_size;
        }
        if (m_record.LocalFolder().empty())
            m_strBase = ParentOf(entry.m_szFullName);
        if (IsCancelled())
            return false;
    }
    CountFilesIn(files);
    return true;
}

void CUploadThread::AddLane() {
    m_lanes.push_back(MakeLane());
    m_lanes.back()->folders = m_lanes.front()->folders;
    m_lanes.back()->folders.ForgetPlace();
}

bool CUploadThread::LogInLane(int nLane) {
    return LogInLaneTo(*m_lanes[static_cast<std::size_t>(nLane)]->pConnection, nLane);
}

void CUploadThread::LogOutLane(int nLane) {
    m_lanes[static_cast<std::size_t>(nLane)]->pConnection->Disconnect();
}

bool CUploadThread::CopyItem(int nLane, const CFileStatus& item, int nFilesLeft) {
    CFileStatus file = item;
    SLane& lane = *m_lanes[static_cast<std::size_t>(nLane)];
    std::size_t i = CommonPrefixLengthNoCase(file.m_szFullName, m_strBase);
    std::string strRemote = JoinRemotePath(m_record.RemoteFolder(), file.m_szFullName.substr(i));
    if (file.m_attribute & FILE_ATTRIBUTE_FOLDER) {
        ReconnectIfLost(nLane);
        if (lane.folders.Make(*lane.pConnection, strRemote))
            m_targets.MadeFolder(strRemote);
        file.m_szFullName = strRemote;
        NewEntry(file);
        return true;
    }
    if (!m_record.strTargetName.empty())
        strRemote = JoinRemotePath(m_record.RemoteFolder(), m_record.strTargetName);
    std::string strFailure;
    const EStored eStored = UploadFile(nLane, file, strRemote, nFilesLeft, strFailure);
    return StoreDone(eStored, file, nLane, strFailure, strRemote,
                     [this](const CFileStatus& source) { RemoveLocalSource(source); });
}

bool CUploadThread::RemoveLocalSource(const CFileStatus& item) {
    const std::string& strPath = item.m_szFullName;
    return RemoveMovedSource(item, strPath, [&]() -> std::optional<std::string> {
        const bool bFolder = (item.m_attribute & FILE_ATTRIBUTE_FOLDER) && !item.m_bLink;
        // As a delete removes it: a link as the link, a folder only when empty; gone already is gone.
        if (unlinkat(AT_FDCWD, strPath.c_str(), bFolder ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
            return ErrorText(errno);
        return std::nullopt;
    });
}

void CUploadThread::ReconnectIfLost(int nLane) {
    SLane& lane = *m_lanes[static_cast<std::size_t>(nLane)];
    // A login idle while a question waited may have been ended by the server meanwhile.
    IRemoteSession& connection = *lane.pConnection;
    if ((connection.IsConnected() && !connection.EndedWhileIdle()) || IsCancelled())
        return;
    Trace(ETraceKind::Info, FormatTextArgs(T::Reconnecting, {m_record.Remote().strHost}));
    lane.folders.Forget();
    if (!ConnectLoop(connection, Login(), nLane))
        throw CJobFailure{Tx(m_record.bMove ? T::MoveCancelled : T::UploadCancelled)};
}

CUploadThread::EStored CUploadThread::UploadFile(int nLane, const CFileStatus& file,
                                                 const std::string& strRemote, int nFilesLeft,
                                                 std::string& strFailure) {
    SLane& lane = *m_lanes[static_cast<std::size_t>(nLane)];
    IRemoteSession& connection = *lane.pConnection;
    const std::string& strLocal = file.m_szFullName;
    const std::string strFolder = SplitAfterLastSlash(strRemote).first;
    SRemoteResult sent;
    SStoreSteps steps;
    steps.fnEnter = [&] {
        ReconnectIfLost(nLane);
        if (strFolder.empty())
            return;
        if (const SRemoteResult entered = lane.folders.MakeAndEnter(connection, strFolder); !entered)
            throw CJobFailure{entered.ReplyOrText()};
    };
    steps.fnSend = [&](const std::string& strWritten, bool bAppend, std::uint64_t nResumeAt,
                       std::string& strSendFailure) {
        sent = bAppend ? connection.Append(strLocal, strWritten, nResumeAt, ProgressFn(nLane))
                       : connection.Store(strLocal, strWritten, true, 0, ProgressFn(nLane));
        strSendFailure = sent.Text();
        return sent;
    };
    steps.fnLoginLost = [&] { return LoginLost(connection, sent); };
    steps.fnDropLostLogins = [&] { connection.Disconnect(); };
    steps.fnCheck = [&](const std::string& strWritten) {
        return CheckCopy(connection, strWritten, strLocal);
    };
    steps.fnKeepTime = [&](const std::string& strName) {
        return KeepUploadTime(connection, strName, strLocal);
    };
    return StoreFile(connection, file, strRemote, m_record.Remote().strHost, m_record.bOfferResume,
                     nFilesLeft, steps, strFailure);
}
