#include "transfer/UploadThread.h"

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
    m_connection.Disconnect();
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
        return true;
    }
    if (!visited.insert({folderInfo.st_dev, folderInfo.st_ino}).second)
        return true; // reached again through a link
    files.push_back(RecordOf(strFolder, folderInfo));

    std::unique_ptr<DIR, int (*)(DIR*)> pDir(opendir(strFolder.c_str()), closedir);
    if (!pDir) {
        ReportFailure(strFolder, ErrorText(errno));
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
    if (!ConnectLoop(m_connection, m_strHost, m_strUser, m_strPassword, m_nPort, m_bPassive, m_eSecurity,
                     m_eCharset))
        return;
    ChangeFolder(m_connection, m_strRemoteFolder);

    FirstLine(Tx(T::SearchingSubfolders));
    CFileStatusArray files;
    std::string strBase;
    for (const CFileStatus& entry : m_entries) {
        if (entry.m_attribute & FILE_ATTRIBUTE_FOLDER) {
            CollectLocalFolder(entry.m_szFullName, files);
        } else {
            files.push_back(entry);
            m_nTotalBytes += entry.m_size;
        }
        strBase = ParentOf(entry.m_szFullName);
        if (IsCancelled())
            return;
    }
    m_entries.clear();

    for (CFileStatus& file : files) {
        if (IsCancelled())
            break;
        std::size_t i = CommonPrefixLengthNoCase(file.m_szFullName, strBase);
        std::string strRemote = CollapseSlashes(m_strRemoteFolder + "/" + file.m_szFullName.substr(i));
        if (file.m_attribute & FILE_ATTRIBUTE_FOLDER) {
            ReconnectIfLost();
            m_folders.Make(m_connection, strRemote);
            file.m_szFullName = strRemote;
            if (m_pObserver)
                m_pObserver->OnNewEntry(file);
            continue;
        }
        bool bStored = UploadFile(file.m_szFullName, strRemote);
        FileDone(file.m_size);
        if (bStored) {
            file.m_szFullName = strRemote;
            if (m_pObserver)
                m_pObserver->OnNewEntry(file);
        }
    }
    FirstLine(FormatTextArgs(T::Disconnecting, {m_strHost}));
}

void CUploadThread::ReconnectIfLost() {
    if (m_connection.IsConnected() || IsCancelled())
        return;
    Trace(ETraceKind::Info, FormatTextArgs(T::Reconnecting, {m_strHost}));
    m_folders.Forget();
    if (!ConnectLoop(m_connection, m_strHost, m_strUser, m_strPassword, m_nPort, m_bPassive, m_eSecurity,
                     m_eCharset))
        throw CJobFailure{Tx(T::UploadCancelled)};
}

bool CUploadThread::UploadFile(const std::string& strLocal, const std::string& strRemote) {
    for (int nAttempt = 1; nAttempt <= kFileAttempts; ++nAttempt) {
        ReconnectIfLost();
        auto [strFolder, strName] = SplitAfterLastSlash(strRemote);
        if (!strFolder.empty() && !m_folders.MakeAndEnter(m_connection, strFolder))
            throw CJobFailure{FatalReason(m_connection)};
        FirstLine(FormatTextArgs(T::CopyingFile, {strLocal}));
        SecondLine(FormatTextArgs(T::FromTo, {m_strHost, strName}));
        ClearFailure();
        if (!m_connection.Store(strLocal, strName, true, 0, ProgressFn())) {
            if (!IsCancelled())
                ReportFailure(strLocal, LastFailure(m_connection));
            return false;
        }
        if (m_bVerify) {
            const EAfterCheck eCheck =
                TakeCheck(CheckCopy(m_connection, strName, strLocal), strLocal, nAttempt == kFileAttempts);
            if (eCheck == EAfterCheck::Again && !IsCancelled())
                continue;
            if (eCheck != EAfterCheck::Keep)
                return false;
        }
        if (m_bKeepTimes && !IsCancelled())
            TraceTimeNote(KeepUploadTime(m_connection, strName, strLocal));
        return true;
    }
    return false;
}
