#include "transfer/StoreThread.h"

#include "model/RemotePath.h"
#include "transfer/TransferTexts.h"

namespace T = TransferTexts;

void CStoreThread::CountFilesIn(const CFileStatusArray& files) {
    for (const CFileStatus& file : files)
        if (!(file.m_attribute & FILE_ATTRIBUTE_FOLDER))
            ++m_filesIn[SplitAfterLastSlash(file.m_szFullName).first];
}

CStoreThread::EStored CStoreThread::StoreFile(IRemoteSession& target, const CFileStatus& file,
                                              const std::string& strTarget, const std::string& strFromHost,
                                              bool bCanResume, int nFilesLeft, const SStoreSteps& steps,
                                              std::string& strFailure) {
    const std::string& strSource = file.m_szFullName;
    auto [strFolder, strName] = SplitAfterLastSlash(strTarget);
    steps.fnEnter();

    // What is there decides how the file goes: a new one under its own name, one over a file (or
    // over what could not be listed) under a hidden name first, a resumed one appended to it.
    CFileStatus existing;
    const auto few = m_filesIn.find(SplitAfterLastSlash(strSource).first);
    const bool bFew = few == m_filesIn.end() || few->second <= CStoreTargets::kAskAtMost;
    const CStoreTargets::EFound eFound = m_targets.Find(target, strFolder, strName, existing, bFew);
    const bool bReplacing = eFound == CStoreTargets::EFound::File || eFound == CStoreTargets::EFound::Unknown;
    std::uint64_t nResumeAt = 0;
    if (eFound == CStoreTargets::EFound::File) {
        std::lock_guard lock(JobMutex());
        switch (m_targets.Decide(m_pObserver, m_record.bConfirmReplace, bCanResume, existing, file, strTarget,
                                 nFilesLeft)) {
        case CStoreTargets::EWay::Replace:
            break;
        case CStoreTargets::EWay::Resume:
            nResumeAt = existing.m_size;
            break;
        case CStoreTargets::EWay::Skip:
            return EStored::Skipped;
        case CStoreTargets::EWay::Stop:
            Cancel();
            return EStored::Stop;
        }
    }
    bool bTriedAgain = false; // after a lost login, once
    for (int nAttempt = 1; nAttempt <= kFileAttempts; ++nAttempt) {
        steps.fnEnter();
        FirstLine(FormatTextArgs(FileLineText(), {strSource}));
        SecondLine(FormatTextArgs(T::FromTo, {strFromHost, strName}));
        // A copy found different goes again whole, resumed or not.
        const bool bAppend = nResumeAt > 0 && nAttempt == 1;
        const std::string strWritten = bAppend ? strName : m_targets.NameToWrite(strName, bReplacing);
        // What stays when the copy fails: the old bytes with those appended, or a file written in place
        // because the server renames nothing; it is all there is of the file now.
        const bool bKeep = bReplacing && strWritten == strName;
        std::string strSendFailure;
        const SRemoteResult sent = steps.fnSend(strWritten, bAppend, nResumeAt, strSendFailure);
        if (!sent) {
            // Lost with a login: once more on a new one, whole (an append is not repeated: what
            // reached the server of it is not known).
            if (!bAppend && !IsCancelled() && !bTriedAgain && steps.fnLoginLost()) {
                bTriedAgain = true;
                steps.fnDropLostLogins();
                m_targets.Discard(target, sent, strWritten, strName, bKeep);
                Trace(ETraceKind::Info, FormatTextArgs(T::TryingFileAgain, {strSource}));
                --nAttempt; // not one of the check's attempts
                continue;
            }
            const bool bCancelled = IsCancelled();
            if (!bCancelled) {
                strFailure = strSendFailure;
                ReportFailure(strSource, strFailure);
            }
            m_targets.Discard(target, sent, strWritten, strName, bKeep);
            return bCancelled ? EStored::Unfinished : EStored::Failed;
        }
        if (Verifies() && !IsCancelled()) {
            const EAfterCheck eCheck =
                TakeCheck(steps.fnCheck(strWritten), strSource, nAttempt == kFileAttempts, strFailure);
            if (eCheck == EAfterCheck::Again && !IsCancelled())
                continue;
            if (eCheck != EAfterCheck::Keep) {
                m_targets.Discard(target, sent, strWritten, strName, bKeep);
                return eCheck == EAfterCheck::Failed ? EStored::Failed : EStored::Unfinished;
            }
        }
        if (IsCancelled()) {
            m_targets.Discard(target, sent, strWritten, strName, bKeep);
            return EStored::Unfinished;
        }
        SRemoteResult placing;
        switch (m_targets.Place(target, strWritten, strName, placing)) {
        case CStoreTargets::EPlaced::Done:
            break;
        case CStoreTargets::EPlaced::WriteAgain:
            --nAttempt; // the same attempt, under the file's own name
            continue;
        case CStoreTargets::EPlaced::Failed:
            strFailure = FormatTextArgs(T::CannotPlaceCopy, {strName, placing.Text(), strWritten});
            ReportFailure(strSource, strFailure);
            return EStored::Failed;
        }
        if (m_record.bKeepTimes)
            TraceTimeNote(steps.fnKeepTime(strName));
        return EStored::Stored;
    }
    return EStored::Unfinished;
}

bool CStoreThread::StoreDone(EStored eStored, CFileStatus file, int nLane, const std::string& strFailure,
                             const std::string& strTarget,
                             const std::function<void(const CFileStatus&)>& fnRemoveSource) {
    if (eStored == EStored::Stop)
        return false;
    if (eStored == EStored::Skipped) {
        FileSkipped(file, nLane);
        return true;
    }
    const bool bFailed = eStored == EStored::Failed;
    if (bFailed)
        NoteFailed(file, strFailure);
    FileDone(file, nLane, !bFailed);
    if (eStored == EStored::Stored) {
        if (m_record.bMove && !IsCancelled())
            fnRemoveSource(file);
        file.m_szFullName = strTarget;
        NewEntry(file);
    }
    return true;
}
