#include "transfer/DownloadThread.h"

#include "ftp/SafeName.h"
#include "transfer/TransferTexts.h"
#include "util/Format.h"
#include "util/LocalPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace T = TransferTexts;

namespace {

std::string FormatLongTime(std::int64_t nTime) {
    std::time_t t = static_cast<std::time_t>(nTime);
    std::tm local{};
    char szText[128] = "";
    if (localtime_r(&t, &local) != nullptr)
        std::strftime(szText, sizeof szText, "%c", &local);
    return szText;
}

std::string Describe(std::uint64_t nSize, std::int64_t nTime) {
    return FormatTextArgs(T::FileDescription,
                          {FormatSizeKB(nSize), FormatNumber(nSize), FormatLongTime(nTime)});
}

// Where a file that replaces another is written until it is complete: beside it, hidden.
std::string PartialPathOf(const std::string& strLocal) {
    auto [strFolder, strName] = SplitAfterLastSlash(strLocal);
    return strFolder + "." + strName + ".volmar-part";
}

} // namespace

CDownloadThread::~CDownloadThread() {
    Stop();
}

const SText& CDownloadThread::CompletionText() const {
    return T::DownloadComplete;
}
const SText& CDownloadThread::CancelText() const {
    return T::DownloadCancelled;
}
const SText& CDownloadThread::FailedFilesText() const {
    return T::DownloadFailedFiles;
}

void CDownloadThread::DisconnectAll() {
    m_connection.Disconnect();
}

std::string CDownloadThread::StripBaseFolder(const std::string& strRemotePath) const {
    return strRemotePath.substr(CommonPrefixLengthNoCase(strRemotePath, m_strRemoteFolder));
}

std::string CDownloadThread::LocalPathOf(const std::string& strRemotePath, bool bTargetIsFolder) const {
    std::string strLocal =
        bTargetIsFolder ? m_strLocalFolder + "/" + StripBaseFolder(strRemotePath) : m_strLocalFolder;
    return CollapseSlashes(strLocal);
}

void CDownloadThread::DoTransfer() {
    if (!ConnectLoop(m_connection, m_strHost, m_strUser, m_strPassword, m_nPort, m_bPassive, m_eSecurity,
                     m_eCharset))
        return;
    ChangeFolder(m_connection, m_strRemoteFolder);
    m_strCurrentFolder = m_strRemoteFolder;

    FirstLine(Tx(T::SearchingSubfolders));
    CFileStatusArray files;
    bool bSelectedFolder = false;
    for (const CFileStatus& entry : m_entries) {
        // A selected name goes into a local path as it is: it must not lead out of the target.
        if (!IsSafeEntryName(entry.m_szFullName)) {
            ReportFailure(entry.m_szFullName, FormatTextArgs(T::UnsafeName, {entry.m_szFullName}));
            continue;
        }
        if (entry.m_attribute & FILE_ATTRIBUTE_FOLDER) {
            bSelectedFolder = true;
            CollectFolder(m_connection, entry.m_szFullName, files);
        } else {
            files.push_back(entry);
            m_nTotalBytes += entry.m_size;
        }
        if (IsCancelled())
            return;
    }
    m_entries.clear();
    m_strCurrentFolder.clear(); // collecting moved the connection about

    // A selected folder always lands below the target, even when it holds a single file.
    bool bTargetIsFolder = PathExistsAs(m_strLocalFolder, true) || files.size() > 1 || bSelectedFolder;
    for (std::size_t i = 0; i < files.size() && !IsCancelled(); ++i) {
        const CFileStatus& file = files[i];
        // The part below the remote folder comes from the server's own folder names; none of it may
        // lead out of the target.
        if (bTargetIsFolder && !IsSafeRelativePath(StripBaseFolder(file.m_szFullName))) {
            ReportFailure(file.m_szFullName, FormatTextArgs(T::UnsafeName, {file.m_szFullName}));
            FileDone(file.m_size);
            continue;
        }
        std::string strLocal = LocalPathOf(file.m_szFullName, bTargetIsFolder);
        if (file.m_attribute & FILE_ATTRIBUTE_FOLDER) {
            // Folders come before their files; an empty one is made as well.
            if (!PathExistsAs(strLocal, true) && !CreateDirectoryPath(strLocal) &&
                !PathExistsAs(strLocal, true))
                ReportFailure(file.m_szFullName, FormatTextArgs(T::CannotCreateFolder, {strLocal}));
            continue;
        }
        struct stat info {};
        EDecision eDecision = EDecision::Download;
        if (!m_bReplaceAll && lstat(strLocal.c_str(), &info) == 0)
            eDecision = Decide(file, strLocal, static_cast<int>(files.size() - i));
        if (eDecision == EDecision::Stop)
            break;
        if (eDecision != EDecision::Skip)
            DownloadFile(file, strLocal, eDecision == EDecision::Resume);
        FileDone(file.m_size);
    }
    FirstLine(FormatTextArgs(T::Disconnecting, {m_strHost}));
}

CDownloadThread::EDecision CDownloadThread::Decide(const CFileStatus& file, const std::string& strLocal,
                                                   int nFilesLeft) {
    struct stat info {};
    if (stat(strLocal.c_str(), &info) != 0)
        return EDecision::Download;
    std::uint64_t nLocalSize = static_cast<std::uint64_t>(info.st_size);
    std::string strName = GetFileNamePart(strLocal);
    if (S_ISREG(info.st_mode) && nLocalSize < file.m_size) {
        if (!m_pObserver)
            return EDecision::Stop;
        SResumeQuestion question{strName, FormatTextArgs(T::ResumeQuestion, {strName}), nLocalSize,
                                 file.m_size, strLocal};
        switch (m_pObserver->AskResume(question)) {
        case EResumeAnswer::Yes:
            return EDecision::Resume;
        case EResumeAnswer::No:
            return EDecision::Download;
        case EResumeAnswer::Skip:
            return EDecision::Skip;
        case EResumeAnswer::Cancel:
            return EDecision::Stop;
        }
    }
    if (!m_bConfirmReplace)
        return EDecision::Download;
    if (!m_pObserver)
        return EDecision::Stop;
    SReplaceQuestion question{strName, nFilesLeft, Describe(nLocalSize, info.st_mtime),
                              Describe(file.m_size, file.m_mtime), strLocal};
    switch (m_pObserver->AskReplace(question)) {
    case EReplaceAnswer::Yes:
        return EDecision::Download;
    case EReplaceAnswer::YesToAll:
        m_bReplaceAll = true;
        return EDecision::Download;
    case EReplaceAnswer::No:
        return EDecision::Skip;
    case EReplaceAnswer::Cancel:
        break;
    }
    return EDecision::Stop;
}

void CDownloadThread::ReconnectIfLost() {
    if (m_connection.IsConnected() || IsCancelled())
        return;
    Trace(ETraceKind::Info, FormatTextArgs(T::Reconnecting, {m_strHost}));
    m_strCurrentFolder.clear();
    if (!ConnectLoop(m_connection, m_strHost, m_strUser, m_strPassword, m_nPort, m_bPassive, m_eSecurity,
                     m_eCharset))
        throw CJobFailure{Tx(T::DownloadCancelled)};
}

void CDownloadThread::EnterFolder(const std::string& strFolder) {
    if (strFolder == m_strCurrentFolder)
        return;
    ChangeFolder(m_connection, strFolder);
    m_strCurrentFolder = strFolder;
}

void CDownloadThread::DownloadFile(const CFileStatus& file, const std::string& strLocal, bool bResume) {
    for (int nAttempt = 1; nAttempt <= kFileAttempts; ++nAttempt) {
        ReconnectIfLost();
        auto [strFolder, strName] = SplitAfterLastSlash(file.m_szFullName);
        EnterFolder(strFolder.empty() ? m_strRemoteFolder : strFolder);
        FirstLine(FormatTextArgs(T::CopyingFile, {strName}));
        SecondLine(FormatTextArgs(T::FromTo, {m_strHost, strLocal}));
        ClearFailure();

        // A copy found different goes again from the start, resumed or not.
        const bool bAppend = bResume && nAttempt == 1;
        // Unless resumed, written beside the target and put in its place only when complete and found
        // the same as the server's: a failed, cancelled or bad download leaves what was there before.
        const std::string strWritten = bAppend ? strLocal : PartialPathOf(strLocal);
        std::uint64_t nRestartAt = 0;
        if (bAppend) {
            // The bytes already there stay; the rest is appended after them.
            struct stat info {};
            nRestartAt = stat(strLocal.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
        }
        auto discard = [&] {
            if (!bAppend)
                unlink(strWritten.c_str());
        };
        if (!m_connection.Retrieve(strName, strWritten, false, true, nRestartAt, ProgressFn())) {
            discard();
            if (!IsCancelled())
                ReportFailure(file.m_szFullName, LastFailure(m_connection));
            return;
        }
        if (m_bVerify) {
            // The whole file is compared, also when only its end came now.
            const EAfterCheck eCheck = TakeCheck(CheckCopy(m_connection, strName, strWritten),
                                                 file.m_szFullName, nAttempt == kFileAttempts);
            if (IsCancelled() || eCheck != EAfterCheck::Keep) {
                discard();
                if (eCheck == EAfterCheck::Again && !IsCancelled())
                    continue;
                return;
            }
        }
        if (m_bKeepTimes)
            TraceTimeNote(KeepDownloadTime(m_connection, file, strName, strWritten));
        if (!bAppend && std::rename(strWritten.c_str(), strLocal.c_str()) != 0) {
            ReportFailure(file.m_szFullName, strLocal + ": " + ErrorText(errno));
            unlink(strWritten.c_str());
        }
        return;
    }
}
