#include "transfer/DownloadUploadThread.h"

#include "ftp/ReplyParse.h"
#include "ftp/SafeName.h"
#include "transfer/TransferTexts.h"

#include <cctype>

namespace T = TransferTexts;

CDownloadUploadThread::CDownloadUploadThread() = default;

CDownloadUploadThread::~CDownloadUploadThread() {
    Stop();
}

const SText& CDownloadUploadThread::CompletionText() const {
    return T::RelayComplete;
}
const SText& CDownloadUploadThread::CancelText() const {
    return T::UploadCancelled;
}
const SText& CDownloadUploadThread::FailedFilesText() const {
    return T::RelayFailedFiles;
}

void CDownloadUploadThread::DisconnectAll() {
    m_source.Disconnect();
    m_target.Disconnect();
}

void CDownloadUploadThread::DoTransfer() {
    // The target first: a target that refuses the login ends the job before the source is bothered.
    if (!ConnectLoop(m_target, m_strTargetHost, m_strTargetUser, m_strTargetPassword, m_nTargetPort,
                     m_bTargetPassive, m_eTargetSecurity, m_eTargetCharset) ||
        !ConnectLoop(m_source, m_strSourceHost, m_strSourceUser, m_strSourcePassword, m_nSourcePort,
                     m_bSourcePassive, m_eSourceSecurity, m_eSourceCharset))
        return;
    ChangeFolder(m_source, m_strSourceFolder);
    ChangeFolder(m_target, m_strTargetFolder);

    FirstLine(Tx(T::SearchingSubfolders));
    CFileStatusArray files;
    for (const CFileStatus& entry : m_entries) {
        if (!IsSafeEntryName(entry.m_szFullName)) {
            ReportFailure(entry.m_szFullName, FormatTextArgs(T::UnsafeName, {entry.m_szFullName}));
            continue;
        }
        if (entry.m_attribute & FILE_ATTRIBUTE_FOLDER) {
            CollectFolder(m_source, entry.m_szFullName, files);
        } else {
            files.push_back(entry);
            m_nTotalBytes += entry.m_size;
        }
        if (IsCancelled())
            return;
    }
    m_entries.clear();

    for (CFileStatus& file : files) {
        if (IsCancelled())
            break;
        std::size_t i = CommonPrefixLengthNoCase(file.m_szFullName, m_strSourceFolder);
        if (!IsSafeRelativePath(file.m_szFullName.substr(i))) {
            ReportFailure(file.m_szFullName, FormatTextArgs(T::UnsafeName, {file.m_szFullName}));
            FileDone(file.m_size);
            continue;
        }
        std::string strTarget = CollapseSlashes(m_strTargetFolder + "/" + file.m_szFullName.substr(i));
        if (file.m_attribute & FILE_ATTRIBUTE_FOLDER) {
            ReconnectIfLost();
            m_targetFolders.Make(m_target, strTarget);
            file.m_szFullName = strTarget;
            if (m_pObserver)
                m_pObserver->OnNewEntry(file);
            continue;
        }
        bool bCopied = RelayFile(file, strTarget);
        FileDone(file.m_size);
        if (bCopied) {
            file.m_szFullName = strTarget;
            if (m_pObserver)
                m_pObserver->OnNewEntry(file);
        }
    }
    FirstLine(FormatTextArgs(T::Disconnecting, {m_strSourceHost}));
}

void CDownloadUploadThread::ReconnectIfLost() {
    if (IsCancelled())
        return;
    if (!m_target.IsConnected()) {
        Trace(ETraceKind::Info, FormatTextArgs(T::Reconnecting, {m_strTargetHost}));
        m_targetFolders.Forget();
        if (!ConnectLoop(m_target, m_strTargetHost, m_strTargetUser, m_strTargetPassword, m_nTargetPort,
                         m_bTargetPassive, m_eTargetSecurity, m_eTargetCharset))
            throw CJobFailure{Tx(T::UploadCancelled)};
    }
    if (!m_source.IsConnected()) {
        Trace(ETraceKind::Info, FormatTextArgs(T::Reconnecting, {m_strSourceHost}));
        m_strSourceCurrent.clear();
        if (!ConnectLoop(m_source, m_strSourceHost, m_strSourceUser, m_strSourcePassword, m_nSourcePort,
                         m_bSourcePassive, m_eSourceSecurity, m_eSourceCharset))
            throw CJobFailure{Tx(T::UploadCancelled)};
    }
}

bool CDownloadUploadThread::RelayFile(const CFileStatus& file, const std::string& strTarget) {
    const std::string& strSource = file.m_szFullName;
    for (int nAttempt = 1; nAttempt <= kFileAttempts; ++nAttempt) {
        ReconnectIfLost();
        auto [strSourceFolder, strSourceName] = SplitAfterLastSlash(strSource);
        std::string strFolder = strSourceFolder.empty() ? m_strSourceFolder : strSourceFolder;
        if (strFolder != m_strSourceCurrent) {
            ChangeFolder(m_source, strFolder);
            m_strSourceCurrent = strFolder;
        }
        auto [strTargetFolder, strTargetName] = SplitAfterLastSlash(strTarget);
        if (!strTargetFolder.empty() && !m_targetFolders.MakeAndEnter(m_target, strTargetFolder))
            throw CJobFailure{FatalReason(m_target)};
        FirstLine(FormatTextArgs(T::CopyingFile, {strSource}));
        SecondLine(FormatTextArgs(T::FromTo, {m_strSourceHost, strTargetName}));
        ClearFailure();
        if (!m_target.Relay(&m_source, strSourceName, strTargetName, true, 0, ProgressFn())) {
            if (!IsCancelled()) {
                // Whichever side refused names the reason: a missing source file, or a target that
                // cannot store it.
                bool bSourceRefused = ReplyCode(m_source.GetLastReply()) >= 400 || !m_source.IsConnected();
                ReportFailure(strSource, bSourceRefused ? FatalReason(m_source) : LastFailure(m_target));
            }
            return false;
        }
        if (m_bVerify) {
            const EAfterCheck eCheck =
                TakeCheck(CheckRelayCopy(m_source, strSourceName, m_target, strTargetName), strSource,
                          nAttempt == kFileAttempts);
            if (eCheck == EAfterCheck::Again && !IsCancelled())
                continue;
            if (eCheck != EAfterCheck::Keep)
                return false;
        }
        if (m_bKeepTimes && !IsCancelled())
            TraceTimeNote(KeepRelayTime(m_source, file, strSourceName, m_target, strTargetName));
        return true;
    }
    return false;
}
