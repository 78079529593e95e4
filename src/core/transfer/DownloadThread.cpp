#include "transfer/DownloadThread.h"

#include "model/RemotePath.h"
#include "model/SafeName.h"
#include "model/SystemError.h"
#include "transfer/StoreTargets.h"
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

// A local error names the file the user knows, not the hidden one it was written to.
std::string NamingTheTarget(std::string strText, const std::string& strWritten, const std::string& strLocal) {
    if (strWritten == strLocal)
        return strText;
    for (std::size_t n = strText.find(strWritten); n != std::string::npos;
         n = strText.find(strWritten, n + strLocal.size()))
        strText.replace(n, strWritten.size(), strLocal);
    return strText;
}

} // namespace

CDownloadThread::CDownloadThread(STransferJob record)
    : CTransferThread(WithKind(std::move(record), EJobKind::Download)) {}

CDownloadThread::~CDownloadThread() {
    Stop();
}

void CDownloadThread::DisconnectAll() {
    for (const std::unique_ptr<SLane>& pLane : m_lanes)
        pLane->pConnection->Disconnect();
}

std::unique_ptr<CDownloadThread::SLane> CDownloadThread::MakeLane() const {
    auto pLane = std::make_unique<SLane>();
    pLane->pConnection = MakeSession(m_record.Remote().eProtocol);
    return pLane;
}

std::string CDownloadThread::StripBaseFolder(const std::string& strRemotePath) const {
    return strRemotePath.substr(CommonPrefixLengthNoCase(strRemotePath, m_record.RemoteFolder()));
}

std::string CDownloadThread::LocalPathOf(const std::string& strRemotePath, bool bTargetIsFolder) const {
    std::string strLocal = bTargetIsFolder ? m_record.LocalFolder() + "/" + StripBaseFolder(strRemotePath)
                                           : m_record.LocalFolder();
    return CollapseSlashes(strLocal);
}

bool CDownloadThread::LogIn() {
    m_lanes.push_back(MakeLane());
    return ConnectLoop(*m_lanes.front()->pConnection, Login());
}

void CDownloadThread::EnterFolders() {
    SLane& first = *m_lanes.front();
    ChangeFolder(*first.pConnection, m_record.RemoteFolder());
    first.strCurrentFolder = m_record.RemoteFolder();
}

bool CDownloadThread::Collect(CFileStatusArray& files) {
    SLane& first = *m_lanes.front();
    bool bSelectedFolder = false;
    for (const CFileStatus& entry : m_record.entries) {
        // A selected name goes into a local path as it is: it must not lead out of the target; nor
        // may any part of a path below the remote folder.
        const bool bPath = entry.m_szFullName.find('/') != std::string::npos;
        if (!IsSafeSelectedPath(entry.m_szFullName)) {
            FileFailed(entry, entry.m_szFullName, FormatTextArgs(T::UnsafeName, {entry.m_szFullName}));
            continue;
        }
        if (entry.m_attribute & FILE_ATTRIBUTE_FOLDER) {
            bSelectedFolder = true;
            CollectFolder(*first.pConnection, entry.m_szFullName, files);
        } else if (bPath) {
            bSelectedFolder = true;
            m_bMakeParents = true;
            CFileStatus file = entry;
            file.m_szFullName = JoinRemotePath(m_record.RemoteFolder(), entry.m_szFullName);
            files.push_back(std::move(file));
            m_nTotalBytes += entry.m_size;
        } else {
            files.push_back(entry);
            m_nTotalBytes += entry.m_size;
        }
        if (IsCancelled())
            return false;
    }
    first.strCurrentFolder.clear(); // collecting moved the connection about
    // A selected folder always lands below the target, even when it holds a single file.
    m_bTargetIsFolder = PathExistsAs(m_record.LocalFolder(), true) || files.size() > 1 || bSelectedFolder;
    return true;
}

void CDownloadThread::AddLane() {
    m_lanes.push_back(MakeLane());
}

bool CDownloadThread::LogInLane(int nLane) {
    return LogInLaneTo(*m_lanes[static_cast<std::size_t>(nLane)]->pConnection, nLane);
}

void CDownloadThread::LogOutLane(int nLane) {
    m_lanes[static_cast<std::size_t>(nLane)]->pConnection->Disconnect();
}

bool CDownloadThread::RemoveMovedFolder(const CFileStatus& folder) {
    ReconnectIfLost(0);
    return RemoveRemoteSource(*m_lanes.front()->pConnection, folder, folder.m_szFullName);
}

bool CDownloadThread::CopyItem(int nLane, const CFileStatus& file, int nFilesLeft) {
    // The part below the remote folder comes from the server's own folder names; none of it may
    // lead out of the target.
    if (m_bTargetIsFolder && !IsSafeRelativePath(StripBaseFolder(file.m_szFullName))) {
        FileFailed(file, file.m_szFullName, FormatTextArgs(T::UnsafeName, {file.m_szFullName}));
        FileDone(file, nLane, false);
        return true;
    }
    std::string strLocal = LocalPathOf(file.m_szFullName, m_bTargetIsFolder);
    if (file.m_attribute & FILE_ATTRIBUTE_FOLDER) {
        // Folders come before their files; an empty one is made as well.
        if (!PathExistsAs(strLocal, true) && !CreateDirectoryPath(strLocal) &&
            !PathExistsAs(strLocal, true)) {
            FileFailed(file, file.m_szFullName, FormatTextArgs(T::CannotCreateFolder, {strLocal}));
        }
        return true;
    }
    if (m_bMakeParents) {
        const std::string strParent = SplitAfterLastSlash(strLocal).first;
        if (!strParent.empty() && !PathExistsAs(strParent, true))
            CreateDirectoryPath(strParent);
    }
    EDecision eDecision = EDecision::Download;
    {
        // One question at a time, and "yes to all" seen by every lane.
        std::lock_guard lock(JobMutex());
        if (!m_bReplaceAll)
            eDecision = Decide(file, strLocal, nFilesLeft);
    }
    if (eDecision == EDecision::Stop) {
        // Stopping in a question is the user's cancel: the job says so, and the other lanes stop too.
        Cancel();
        return false;
    }
    if (eDecision == EDecision::Skip) {
        FileSkipped(file, nLane);
        return true;
    }
    std::string strFailure;
    const EFetched eFetched = DownloadFile(nLane, file, strLocal, eDecision, strFailure);
    const bool bPlaced = eFetched == EFetched::Placed;
    const bool bFailed = eFetched == EFetched::Failed;
    if (bFailed)
        NoteFailed(file, strFailure);
    FileDone(file, nLane, !bFailed);
    if (m_record.bMove && bPlaced && !bFailed && !IsCancelled()) {
        const std::string strSource = file.m_szFullName.find('/') == std::string::npos
                                          ? JoinRemotePath(m_record.RemoteFolder(), file.m_szFullName)
                                          : file.m_szFullName;
        RemoveRemoteSource(*m_lanes[static_cast<std::size_t>(nLane)]->pConnection, file, strSource);
    }
    return true;
}

SPartialSource CDownloadThread::SourceOf(const CFileStatus& file) const {
    const std::string strPath = file.m_szFullName.find('/') == std::string::npos
                                    ? JoinRemotePath(m_record.RemoteFolder(), file.m_szFullName)
                                    : file.m_szFullName;
    return {m_record.Remote().user.value_or("") + "@" + m_record.Remote().strHost + ":" +
                std::to_string(m_record.Remote().nPort) + strPath,
            file.m_size, file.m_mtime};
}

CDownloadThread::EDecision CDownloadThread::Decide(const CFileStatus& file, const std::string& strLocal,
                                                   int nFilesLeft) {
    std::string strName = GetFileNamePart(strLocal);
    // An interrupted download of this same server file, unchanged since: its partial copy may go on.
    // The target it was to replace was agreed on when it began.
    if (std::optional<std::uint64_t> nPartial = ResumablePartialSize(strLocal, SourceOf(file))) {
        if (!m_pObserver)
            return EDecision::Stop;
        SResumeQuestion question{strName,   FormatTextArgs(T::ResumePartialQuestion, {strName}),
                                 *nPartial, file.m_size,
                                 strLocal,  true};
        switch (m_pObserver->AskResume(question)) {
        case EResumeAnswer::Yes:
            return EDecision::ResumePartial;
        case EResumeAnswer::No:
            break; // and the target as below
        case EResumeAnswer::Skip:
            return EDecision::Skip;
        case EResumeAnswer::Cancel:
            return EDecision::Stop;
        }
    }
    struct stat info {};
    if (stat(strLocal.c_str(), &info) != 0)
        return EDecision::Download;
    CFileStatus existing;
    existing.m_size = static_cast<std::uint64_t>(info.st_size);
    existing.m_mtime = info.st_mtime;
    switch (DecideAboutExisting(m_pObserver, m_record.bConfirmReplace, S_ISREG(info.st_mode) != 0, existing,
                                file, strLocal, nFilesLeft, m_bReplaceAll)) {
    case EExistingWay::Replace:
        return EDecision::Download;
    case EExistingWay::Resume:
        return EDecision::Resume;
    case EExistingWay::Skip:
        return EDecision::Skip;
    case EExistingWay::Stop:
        break;
    }
    return EDecision::Stop;
}

void CDownloadThread::ReconnectIfLost(int nLane) {
    SLane& lane = *m_lanes[static_cast<std::size_t>(nLane)];
    // A login idle while a question waited may have been ended by the server meanwhile.
    IRemoteSession& connection = *lane.pConnection;
    if ((connection.IsConnected() && !connection.EndedWhileIdle()) || IsCancelled())
        return;
    Trace(ETraceKind::Info, FormatTextArgs(T::Reconnecting, {m_record.Remote().strHost}));
    lane.strCurrentFolder.clear();
    if (!ConnectLoop(connection, Login(), nLane))
        throw CJobFailure{Tx(m_record.bMove ? T::MoveCancelled : T::DownloadCancelled)};
}

CDownloadThread::EFetched CDownloadThread::DownloadFile(int nLane, const CFileStatus& file,
                                                        const std::string& strLocal, EDecision eDecision,
                                                        std::string& strFailure) {
    SLane& lane = *m_lanes[static_cast<std::size_t>(nLane)];
    IRemoteSession& connection = *lane.pConnection;
    const std::string strPartial = PartialPathOf(strLocal);
    const SPartialSource source = SourceOf(file);
    // Appending to the shorter local file itself, or continuing the partial copy.
    bool bInPlace = eDecision == EDecision::Resume;
    bool bContinue = eDecision == EDecision::ResumePartial;
    bool bTriedAgain = false; // after a lost login, once
    for (int nAttempt = 1; nAttempt <= kFileAttempts;) {
        ReconnectIfLost(nLane);
        // The login was lost in the middle of the file: the file goes again on a new one, from where
        // it stopped where the server resumes.
        auto tryAgain = [&](const SRemoteResult& failed) {
            if (bTriedAgain || IsCancelled() || !LoginLost(connection, failed))
                return false;
            bTriedAgain = true;
            connection.Disconnect();
            Trace(ETraceKind::Info, FormatTextArgs(T::TryingFileAgain, {file.m_szFullName}));
            return true;
        };
        auto [strFolder, strName] = SplitAfterLastSlash(file.m_szFullName);
        const std::string& strRemoteFolder = strFolder.empty() ? m_record.RemoteFolder() : strFolder;
        if (strRemoteFolder != lane.strCurrentFolder) {
            if (const SRemoteResult entered = connection.SetCurrentDirectory(strRemoteFolder); !entered) {
                if (tryAgain(entered))
                    continue;
                throw CJobFailure{entered.ReplyOrText()};
            }
            lane.strCurrentFolder = strRemoteFolder;
        }
        FirstLine(FormatTextArgs(FileLineText(), {strName}));
        SecondLine(FormatTextArgs(T::FromTo, {m_record.Remote().strHost, strLocal}));

        // Unless resumed in place, written beside the target and put in its place only when complete
        // and found the same as the server's: a failed, cancelled or bad download leaves what was
        // there before. A partial that did not finish stays for a resume, with the record of its source.
        std::string strWritten = bInPlace ? strLocal : strPartial;
        std::uint64_t nRestartAt = 0;
        if (bInPlace || bContinue) {
            // The bytes already there stay; the rest is appended after them.
            struct stat info {};
            nRestartAt = stat(strWritten.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
        }
        if (!bInPlace && nRestartAt == 0 && !WritePartialRecord(strLocal, source))
            Trace(ETraceKind::Error, FormatTextArgs(T::PartialNotRecorded, {PartialRecordPathOf(strLocal)}));
        SRemoteResult got =
            connection.Retrieve(strName, strWritten, false, true, nRestartAt, ProgressFn(nLane));
        if (!got && got.bRestartRefused && connection.IsConnected() && !IsCancelled()) {
            // Without REST the whole file comes again; the bytes already there are not touched.
            Trace(ETraceKind::Info, Tx(T::RestartRefused));
            bInPlace = bContinue = false;
            strWritten = strPartial;
            WritePartialRecord(strLocal, source);
            got = connection.Retrieve(strName, strWritten, false, true, 0, ProgressFn(nLane));
        }
        if (!got) {
            if (IsCancelled()) {
                if (!bInPlace)
                    RemovePartial(strLocal);
                return EFetched::Unfinished;
            }
            if (!bInPlace)
                KeepPartialIfAny(strLocal); // also should a new login fail
            if (tryAgain(got)) {
                bContinue = !bInPlace;
                continue;
            }
            // A partial that could not be written (a full disk) would only hold the space the next
            // files need.
            if (!bInPlace && got.nLocalError != 0)
                RemovePartial(strLocal);
            strFailure = NamingTheTarget(got.Text(), strWritten, strLocal);
            ReportFailure(file.m_szFullName, strFailure);
            return EFetched::Failed;
        }
        if (Verifies()) {
            // The whole file is compared, also when only its end came now.
            SCheck check = CheckCopy(connection, strName, strWritten);
            check.strText = NamingTheTarget(check.strText, strWritten, strLocal);
            const EAfterCheck eCheck =
                TakeCheck(check, file.m_szFullName, nAttempt == kFileAttempts, strFailure);
            if (IsCancelled() || eCheck != EAfterCheck::Keep) {
                // Bytes found different are no start for a resume.
                if (!bInPlace)
                    RemovePartial(strLocal);
                if (eCheck == EAfterCheck::Again && !IsCancelled()) {
                    // A copy found different goes again from the start, resumed or not.
                    bInPlace = bContinue = false;
                    ++nAttempt;
                    continue;
                }
                return eCheck == EAfterCheck::Failed ? EFetched::Failed : EFetched::Unfinished;
            }
        }
        if (m_record.bKeepTimes)
            TraceTimeNote(KeepDownloadTime(connection, file, strName, strWritten));
        if (!bInPlace) {
            if (std::rename(strWritten.c_str(), strLocal.c_str()) != 0) {
                strFailure = strLocal + ": " + ErrorText(errno);
                ReportFailure(file.m_szFullName, strFailure);
                unlink(strWritten.c_str());
                unlink(PartialRecordPathOf(strLocal).c_str());
                return EFetched::Failed;
            }
            unlink(PartialRecordPathOf(strLocal).c_str());
        }
        return EFetched::Placed;
    }
    return EFetched::Unfinished;
}
