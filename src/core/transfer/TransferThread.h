#pragma once

#include "remote/RemoteSession.h"
#include "transfer/MovedSources.h"
#include "transfer/TransferCheck.h"
#include "transfer/TransferJob.h"
#include "transfer/TransferObserver.h"
#include "util/Texts.h"
#include "util/WorkerJob.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// What ends a job body early: the text becomes the job's result.
struct CJobFailure {
    std::string strText;
};

// A file or folder a job did not copy, with the reason it was reported with.
struct SFailedItem {
    CFileStatus item;
    std::string strReason;
};

// The runner of a transfer job, on the worker shell (CWorkerJob: the thread, the cancel request, the
// result): the job record, the sequence of a job (DoTransfer) whose steps each kind of job gives,
// the connection loop with its attempts, the collection of remote folders, progress accounting, the
// failed files and the result's text.
// The owner makes it of a record, calls Start(), and learns the end through the observer's OnDone;
// Stop() cancels and waits.
//
// With nParallel above 1 the files go over that many logins of their own at once, each on a thread
// of the job, taking the next file of the one list the job collected; the folders are made first, on
// the first login. Reports to the observer come one at a time from whichever thread has them.
class CTransferThread : public CWorkerJob {
public:
    ~CTransferThread() override;
    CTransferThread(const CTransferThread&) = delete;
    CTransferThread& operator=(const CTransferThread&) = delete;

    // What the job is to do: given when it is made, the same while it runs.
    const STransferJob& Record() const { return m_record; }
    ITransferObserver* m_pObserver = nullptr;
    static constexpr int kMaxParallel = 16;

    // Start(), Cancel(), IsCancelled(), Wait(), Stop(), GetResultText() and Succeeded() come from the
    // shell. Cancel() is the user's cancel: the running transfer ends at once, and the unfinished
    // copy of the running file is removed, where a failure keeps it for a resume.

    // Valid once the job has ended.
    int FailedCount() const { return m_nFailed; }
    // The items that failed, each with its reason (a selected item by its name as selected, a
    // collected one by its full path).
    std::vector<SFailedItem> FailedItems() const;
    // Once the job has ended: the same record with the files that failed as its entries, so that a
    // job of it copies them to where this job would have. Files below selected folders become paths below the
    // job's folder. A folder that failed as a whole (the server would not let the job into it; a local folder
    // that could not be read or made) goes in as a folder, and is then collected again, unless a failed file
    // lies below it. Names refused as unsafe go in too, and fail again. None when nothing failed, or when the
    // job ended before it had collected what it copies.
    std::optional<STransferJob> RetryRecord() const;
    // A job of RetryRecord(), not started and without an observer; nullptr when there is none.
    std::unique_ptr<CTransferThread> MakeRetry() const;

protected:
    explicit CTransferThread(STransferJob record);

    const STransferJob m_record;
    // The record as a job of that kind runs it.
    static STransferJob WithKind(STransferJob record, EJobKind eKind) {
        record.eKind = eKind;
        return record;
    }

    // The entries of the retry's record (a copy of this job's) from the failed items, and what else
    // of the record goes with them: by default the paths below the source folder (a selected item
    // failed under its own name, a collected one with its full path).
    virtual void ShapeRetry(STransferJob& retry) const;

    // The steps of a job, which the runner (DoTransfer) takes in order; a step that cannot go on
    // throws CJobFailure.
    // Logs in on the first lane; false when the job was cancelled meanwhile.
    virtual bool LogIn() = 0;
    // Enters (or makes) the job's folders on the first lane's logins.
    virtual void EnterFolders() = 0;
    // Collects from the record's entries what the job copies, folders before what is in them; false
    // when the job was cancelled meanwhile.
    virtual bool Collect(CFileStatusArray& items) = 0;
    // Copies one collected item on a lane (nItemsLeft: the items still to go, this one included);
    // false when the job is to stop (a question was answered so).
    virtual bool CopyItem(int nLane, const CFileStatus& item, int nItemsLeft) = 0;
    // A lane beyond the first: made before any of them runs, logged in on its own thread (false: it
    // takes no part, the others go on) and logged out there once it is through.
    virtual void AddLane() = 0;
    virtual bool LogInLane(int nLane) = 0;
    virtual void LogOutLane(int nLane) = 0;
    // A move: removes the source of a folder whose whole content went; false when it stays.
    virtual bool RemoveMovedFolder(const CFileStatus& folder) = 0;
    // The server the last progress line names as the job logs out.
    virtual const std::string& HostShown() const = 0;
    // Logs out of every connection of the job, in order.
    virtual void DisconnectAll() = 0;

    // Whether each copy is checked: always for a move.
    bool Verifies() const { return m_record.bVerify || m_record.bMove; }
    // The progress line of a file.
    const SText& FileLineText() const;
    // A move: removes the source of a remote file or folder (a link to a folder as the link) at its
    // full path on `session`, and tells the observer; false (reported as a failure) when the server
    // refused.
    bool RemoveRemoteSource(IRemoteSession& session, const CFileStatus& item, const std::string& strPath);
    // What every side's removal of a moved source shares: a source below a folder reached through a
    // link goes with the link; else fnRemove removes it and gives the reason when it could not (the
    // failure is then reported, the source kept).
    bool RemoveMovedSource(const CFileStatus& item, const std::string& strPath,
                           const std::function<std::optional<std::string>()>& fnRemove);
    // A move: the folders of `items` whose content all went, removed deepest first by fnRemove.
    void RemoveMovedFolders(const CFileStatusArray& items,
                            const std::function<bool(const CFileStatus& folder)>& fnRemove);
    // The sources of a move that went.
    CMovedSources m_moved;

    // A session of the protocol, not logged in, with the job's time limits.
    std::unique_ptr<IRemoteSession> MakeSession(ERemoteProtocol eProtocol) const;
    // A login of the record as it is sent: an empty user is anonymous (the "anonymous" user when a
    // password is given, else the protocol's own anonymous login).
    static SRemoteLogin AsSent(const SRemoteLogin& login);
    // The login to the record's server (a download's or an upload's).
    SRemoteLogin Login() const { return AsSent(m_record.Remote()); }
    // The attempts of one login. False when the job was cancelled meanwhile; throws the last attempt's
    // reason (the server's reply when there is one) when it failed.
    bool ConnectLoop(IRemoteSession& session, const SRemoteLogin& login, int nLane = 0);
    // Tells the observer, the first time, that the job is logged in.
    void LoggedIn();
    // Changes folder, or throws the server's reply.
    void ChangeFolder(IRemoteSession& session, const std::string& strFolder);
    // Adds every file and folder below a remote folder (a name or a path below the current folder)
    // to `files`, with full remote paths; the folder itself comes first. A folder the server refuses
    // to enter is a failed folder (for the retry), and the others are collected on. A link that
    // leads to a folder is collected as that folder, below the link's own path; one to a file as that
    // file; one to a folder the walk is in already is not followed (named in the trace). False when
    // the connection was lost or the job cancelled meanwhile.
    bool CollectFolder(IRemoteSession& session, const std::string& strFolder, CFileStatusArray& files);

    // The connections of one lane (the first, or one more of a job with several logins) share the
    // lane's trace sink.
    void SetupConnection(IRemoteSession& session, int nLane = 0);
    void Caption(const std::string& strText);
    void FirstLine(const std::string& strText);
    void SecondLine(const std::string& strText);
    // With more than one lane the line names its login: nLane (0 the first), or when that is -1 the
    // lane whose thread calls.
    void Trace(ETraceKind eKind, const std::string& strText, int nLane = -1);
    // Progress of the file a lane copies now; the bytes before it are m_nDoneBytes.
    RemoteProgressFn ProgressFn(int nLane = 0);
    // A listed item the job is through with: a file (not a folder) counts among the done files. Bytes
    // done are bytes moved: a copied file adds its listed size (which the total holds); one that failed
    // (bCopied false) or was cut by a cancel adds what came of it, the lane's last progress.
    void FileDone(const CFileStatus& item, int nLane = 0, bool bCopied = true);
    // A file declined in a question: done, counted as skipped, and out of the total bytes (none of it
    // moves).
    void FileSkipped(const CFileStatus& item, int nLane = 0);
    // A file that could not be copied: counted, and named in the trace with the reason.
    void ReportFailure(const std::string& strName, const std::string& strReason);
    // An item that failed, for MakeRetry(): its full path (a selected item: its name as selected) and
    // its record, with the reason it was reported with. Before Collected() a failed file also counts
    // among the files, as done.
    void NoteFailed(const CFileStatus& item, const std::string& strReason);
    // ReportFailure(strName, strReason) and NoteFailed(item, strReason).
    void FileFailed(const CFileStatus& item, const std::string& strName, const std::string& strReason);
    // Once the list of what the job copies is complete: the file counts of the progress start.
    void Collected(const CFileStatusArray& items);
    bool WasCollected() const { return m_bCollected; }
    bool AnyFailed() const;
    // The retry's entries from the failed items, each path as fnBelowBase makes it of the item's; a
    // failed folder only when no failed file lies below it.
    CFileStatusArray RetryEntries(const std::function<std::string(const std::string&)>& fnBelowBase) const;
    // An observer call from a lane: one at a time.
    void NewEntry(const CFileStatus& entry);
    std::recursive_mutex& JobMutex() const { return m_mutex; }
    // Whether a transfer on `session` (whose result is `failed`) failed because the login is gone: the
    // connection was lost, or the server said 421 (it closes the login, RFC 959), also just before our
    // command (read here). Such a file is tried once more on a new login.
    static bool LoginLost(IRemoteSession& session, const SRemoteResult& failed);

    // A file goes at most this often: once, and once more when the check finds the copy different.
    static constexpr int kFileAttempts = 2;
    enum class EAfterCheck { Keep, Again, Failed };
    // Tells the check of a copy in the trace. A copy that differs goes Again, or on the last attempt
    // is a failed file named with the difference (which strFailure then holds).
    EAfterCheck TakeCheck(const SCheck& check, const std::string& strName, bool bLastAttempt,
                          std::string& strFailure);
    void TraceTimeNote(const STimeNote& note) { Trace(note.eKind, note.strText); }

    // The number of lanes for a list: nParallel within its bounds, no more than the files in it.
    int LanesFor(const CFileStatusArray& items) const;
    // Hands the collected items to the copying. With one lane, each item in order to CopyItem() (false
    // ends the copying). With more, every folder first on the first lane, then the files over the
    // lanes (AddLane() makes each lane beyond the first), each taking its next file by NextItem().
    void CopyItems(const CFileStatusArray& items);
    // Runs fnLane(0) here and fnLane(1) ... fnLane(nLanes - 1) each on a thread of its own, and waits
    // for all. A lane that ends the job (CJobFailure, or another error) stops the others before their
    // next item; its failure is then thrown here. A lane beyond the first logs in by itself and ends
    // its logins itself.
    void RunLanes(int nLanes, const std::function<void(int nLane)>& fnLane);
    // Whether the lanes should take no further item: cancelled, or a lane ended the job.
    bool LanesStopped() const { return IsCancelled() || m_bLanesStop.load(); }
    void StopLanes() { m_bLanesStop = true; }
    // The next index of the shared list a lane copies, or false when there is none left.
    bool NextItem(std::size_t& nIndex);
    void SetLaneItems(std::vector<std::size_t> arrIndexes);
    // A lane beyond the first whose login failed: named in the trace; that lane ends, the others go on.
    void ReportLaneLoginFailed(const std::string& strHost, const std::string& strReason);
    // A lane beyond the first logs in to the record's server on a connection of its own. False when
    // the lane is not to go on: the lanes were stopped, or its login failed (reported as above).
    bool LogInLaneTo(IRemoteSession& session, int nLane);

    std::uint64_t m_nTotalBytes = 0;
    std::uint64_t m_nDoneBytes = 0;

private:
    class CTraceSink;
    SJobResult Work() override;
    void Finished() override;
    // The job: log in, enter the folders, collect, copy, remove what a move leaves, log out.
    void DoTransfer();
    // One lane's share of the items: its files one after the other (its login around them).
    void RunLane(int nLane, const CFileStatusArray& items);
    void ApplyNice();
    void ShowProgress(std::uint64_t nCurrentFile = 0, int nLane = 0);
    // A folder the walk is in: the server's name for it (PWD) and its unique fact, where known.
    struct SWalkedFolder {
        std::string strHere;
        std::string strUnique;
    };
    // strParent: the path of the folder that holds `folder` when the walk came there through a link,
    // else empty (the current folder, as PWD names it); `walked`: the folders above.
    bool CollectFolder(IRemoteSession& session, const CFileStatus& folder, const std::string& strParent,
                       CFileStatusArray& files, int nDepth, std::vector<SWalkedFolder>& walked);

    // Guards what the lanes share: the progress, the failures, the observer's calls.
    mutable std::recursive_mutex m_mutex;
    std::array<std::unique_ptr<CTraceSink>, kMaxParallel> m_arrSinks;
    std::array<std::uint64_t, kMaxParallel> m_arrInFlight{}; // of each lane's current file
    std::uint64_t m_nDoneFiles = 0;
    std::uint64_t m_nTotalFiles = 0;
    std::uint64_t m_nFailedBeforeCollected = 0;
    bool m_bCollected = false;
    bool m_bLoggedIn = false;
    std::vector<SFailedItem> m_failed;
    std::atomic<bool> m_bLanesStop{false};
    std::vector<std::size_t> m_arrLaneItems;
    std::size_t m_nNextLaneItem = 0;
    int m_nLastPercent = 0;
    int m_nFailed = 0;
    int m_nSkipped = 0;
};

// A job of the record's kind, not started.
std::unique_ptr<CTransferThread> MakeTransferThread(STransferJob record);

// A collected path as a retry's entry: the part below strBase, without its leading "/"; a selected
// item's bare name stays as it is.
std::string RetryPathBelow(const std::string& strPath, const std::string& strBase);

// How many leading characters two paths share, letters compared without regard to case: the part of
// a collected path below the folder the selection came from starts there.
std::size_t CommonPrefixLengthNoCase(std::string_view strPath, std::string_view strBase);
