#pragma once

#include "transfer/StoreTargets.h"
#include "transfer/TransferThread.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

// What uploads and copies between servers share: their files go into folders on a server that may
// hold them already (see CStoreTargets), and once the bytes are there each copy is checked, put in
// its place and given its source's time the same way, whatever the bytes came from.
class CStoreThread : public CTransferThread {
protected:
    explicit CStoreThread(STransferJob record) : CTransferThread(std::move(record)) {}

    // How the store of one file ended. Failed: the failure is reported; Unfinished: a cancel ended
    // it; Stop: a question was answered so.
    enum class EStored { Stored, Skipped, Failed, Unfinished, Stop };
    // What one kind of job does where the others differ, for StoreFile().
    struct SStoreSteps {
        // Logs in again where the login was lost, and enters the folders the file comes from and goes
        // to; throws when the target folder cannot be entered.
        std::function<void()> fnEnter;
        // Sends the bytes to strWritten in the target's current folder, all of them, or with bAppend
        // those from nResumeAt on, appended. The target's result; strFailure the reason to report.
        std::function<SRemoteResult(const std::string& strWritten, bool bAppend, std::uint64_t nResumeAt,
                                    std::string& strFailure)>
            fnSend;
        // After a failed fnSend: whether it failed because a login of the job is gone, and once the
        // file is to go again, the logout of those that are.
        std::function<bool()> fnLoginLost;
        std::function<void()> fnDropLostLogins;
        // The check of the copy written as strWritten.
        std::function<SCheck(const std::string& strWritten)> fnCheck;
        // The source's time given to the copy in its place, named strName.
        std::function<STimeNote(const std::string& strName)> fnKeepTime;
    };
    // Stores `file` at strTarget (a full path on `target`): asks what is there and what to do about
    // it (bCanResume: whether a shorter file there may be completed), sends the bytes, checks the
    // copy and puts it in place. strFromHost is the server the progress line names; strFailure the
    // reason of a Failed one.
    EStored StoreFile(IRemoteSession& target, const CFileStatus& file, const std::string& strTarget,
                      const std::string& strFromHost, bool bCanResume, int nFilesLeft,
                      const SStoreSteps& steps, std::string& strFailure);
    // After StoreFile() on a lane: the counts, the failure noted, and for a stored file the removal of
    // a moved source (fnRemoveSource) and the new entry at strTarget. False when the job is to stop.
    bool StoreDone(EStored eStored, CFileStatus file, int nLane, const std::string& strFailure,
                   const std::string& strTarget,
                   const std::function<void(const CFileStatus&)>& fnRemoveSource);
    // Once the job has collected what it stores: how many files go into each folder.
    void CountFilesIn(const CFileStatusArray& files);

    CStoreTargets m_targets{[this](ETraceKind eKind, const std::string& strText) { Trace(eKind, strText); }};

private:
    // The files of each source folder, and so of the target folder they go to; read by the lanes.
    std::map<std::string, std::size_t> m_filesIn;
};
