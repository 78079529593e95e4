#pragma once

#include "model/FileStatus.h"
#include "remote/RemoteEventSink.h"
#include "remote/RemoteSession.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

// What a request of a browsing session asks for.
enum class EBrowseRequest { Connect, Browse, MakeFolder, Rename, Delete, Fetch, Store, Disconnect, Move };

// How a request ended.
enum class EBrowseOutcome {
    Succeeded,
    Failed,
    Cancelled,  // Cancel() or Stop() ended it while it ran
    Superseded, // a Browse that a newer Browse replaced while it waited; it never ran
};

// One entry of a Delete that could not be deleted, and why.
struct SBrowseItemFailure {
    std::string strName;
    std::string strReason;
};

// The end of one request. Which fields are filled depends on the kind:
// - every kind: nId, eKind, eOutcome; strText holds the reason when it did not succeed (the server's
//   refusal, else the client's error, else that the connection is gone), empty on success.
// - Connect and Browse: strFolder is the folder reached (as the server names it), arrEntries every
//   entry of its listing without "." and ".."; bListed tells whether the listing completed (a failed
//   listing still enters the folder: the pane then shows it empty), strWarning why it did not. Connect also
//   has strSystemType, and strWarning tells why its initial folder was refused (the server's current
//   folder was shown instead).
// - Delete: arrDone the names deleted, arrFailures those that were not (the others were still tried).
// - Move: the same for the names moved; strFolder is the folder they went into (the target's own
//   path for a rename).
// - Fetch and Store: nBytes the bytes moved.
struct SBrowseResult {
    std::uint64_t nId = 0;
    EBrowseRequest eKind = EBrowseRequest::Browse;
    EBrowseOutcome eOutcome = EBrowseOutcome::Failed;
    std::string strText;
    std::string strFolder;
    CFileStatusArray arrEntries;
    bool bListed = false;
    std::string strWarning;
    std::string strSystemType;
    std::vector<std::string> arrDone;
    std::vector<SBrowseItemFailure> arrFailures;
    std::uint64_t nBytes = 0;

    bool Succeeded() const { return eOutcome == EBrowseOutcome::Succeeded; }
};

// What a browsing session reports. Every call comes on the session's worker thread, never after
// Stop() has returned; a window-side observer hands them to its own thread. The trace slots of
// CRemoteEventSink (commands, replies, listing lines, errors, infos) carry the connection's trace; the
// results of Connect and Disconnect and OnConnectionLost tell the state of the login.
class IBrowseSessionObserver : public CRemoteEventSink {
public:
    // A request leaves the queue and runs. A superseded Browse is never started.
    virtual void OnRequestStarted(std::uint64_t nId, EBrowseRequest eKind) {
        (void)nId;
        (void)eKind;
    }
    // Exactly once for every request that was accepted, in the order they were queued.
    virtual void OnRequestDone(const SBrowseResult& result) { (void)result; }
    // Fetch and Store: bytes moved so far, and the total (the size the caller gave for a Fetch, the
    // local file's size for a Store). At most about 20 times a second, and always the last count.
    virtual void OnProgress(std::uint64_t nId, std::uint64_t nDone, std::uint64_t nTotal) {
        (void)nId;
        (void)nDone;
        (void)nTotal;
    }
    // The server closed the login's connection, or it failed, while a request ran (before that
    // request's OnRequestDone). Every later request fails at once until a Connect succeeds.
    virtual void OnConnectionLost(const std::string& strReason) { (void)strReason; }
};

// The browsing connection of one remote pane: one IRemoteSession on a worker thread of its own. The
// window thread queues requests and never waits for the network; the worker serves them strictly in
// order and reports to the observer.
//
// - Each request method returns the request's id (1, 2, 3, ...), or 0 once Stop() was called.
// - A Browse queued while the last request in the queue is a Browse still waiting replaces it: that
//   one is reported Superseded and the newer path is listed. A Browse with other requests queued
//   after it is never replaced, since they may name entries of its folder; a running one neither.
// - Cancel() ends the running request at once. The login it interrupted cannot go on (it would be
//   out of step with the server), so the next request logs in again with the same account and goes
//   back to the folder last reached before it runs.
// - Names are relative to the current folder unless they begin with "/"; they go to the server as
//   they are. The path of a Browse, and the initial folder of a Connect, may also be "~" or "~/..."
//   (as in an address): the login folder, or a path below it. A Delete refuses ".", "..", "/" and any path
//   with such a part, and a folder's tree is removed without following "." or "..".
// - Fetch writes beside its local path and renames over it only when the download succeeded, so a
//   failed or cancelled fetch leaves an older copy whole.
// - Stop() (also the destructor) cancels the running request, drops the queued ones without a report,
//   closes the connection without QUIT (a hung server must not hold it up) and joins the worker.
//   Queue a Disconnect before it for a polite logout.
class CBrowseSession {
public:
    explicit CBrowseSession(IBrowseSessionObserver& observer, SRemoteTimeouts timeouts = {});
    ~CBrowseSession();
    CBrowseSession(const CBrowseSession&) = delete;
    CBrowseSession& operator=(const CBrowseSession&) = delete;

    // Starts the worker; requests queued before it wait. False when no thread could be made.
    bool Start();

    // Logs in with `login` (its protocol decides the kind of session); a login without a user, or
    // with an empty one, is anonymous. An empty initial folder lists the server's current folder. The
    // login holds for the logins again after a cancel; the judge of its TLS options is asked on the
    // session's worker thread. What Auto finds out about the names goes to login.pNameFinding, for the
    // jobs of the same site (a new one of the session's own when none is given).
    std::uint64_t Connect(SRemoteLogin login, const std::string& strInitialFolder);
    std::uint64_t Browse(const std::string& strPath);
    std::uint64_t MakeFolder(const std::string& strName);
    std::uint64_t Rename(const std::string& strFrom, const std::string& strTo);
    // Moves entries of the current folder by renames on the server: into strTarget when it ends in
    // "/" or names a folder there (made when it is missing and ends in "/" or several entries go), else
    // the one entry gets strTarget as its new path. Relative targets are taken in the current folder.
    // A name the destination has already is refused, never replaced.
    std::uint64_t Move(const CFileStatusArray& entries, const std::string& strTarget);
    // Files (m_attribute without FILE_ATTRIBUTE_FOLDER) one by one, folders with their whole tree.
    std::uint64_t Delete(const CFileStatusArray& entries);
    // Downloads one file (binary) to strLocalPath; nSize is the total its progress is counted against.
    std::uint64_t Fetch(const std::string& strRemotePath, const std::string& strLocalPath,
                        std::uint64_t nSize);
    // Uploads one local file (binary) to strRemotePath, replacing what is there.
    std::uint64_t Store(const std::string& strLocalPath, const std::string& strRemotePath);
    std::uint64_t Disconnect();

    // A login idle for this long is kept alive (IRemoteSession::KeepAlive), so that the server and
    // the routers on the way do not drop it; 0 keeps none alive. A keep-alive that finds the login
    // gone reports it as lost. From any thread.
    void SetKeepAlive(std::chrono::milliseconds interval);
    static constexpr std::chrono::milliseconds kDefaultKeepAlive{60000};
    // The limit of the replies that wait for the server's work (SRemoteTimeouts::slowReply), from the
    // next request on. From any thread.
    void SetSlowReplyLimit(std::chrono::milliseconds limit);

    // Ends the running request, from any thread; queued requests stay queued. Nothing when idle.
    void Cancel();
    // Cancels everything and waits for the worker. Not from an observer call.
    void Stop();

private:
    struct SRequest {
        std::uint64_t nId = 0;
        EBrowseRequest eKind = EBrowseRequest::Browse;
        bool bSuperseded = false;
        // Connect
        SRemoteLogin login;
        std::string strInitialFolder;
        // The path on the server the request is about: the folder to browse, the folder to make,
        // the name to rename, the target of a move, the file to fetch or to store.
        std::string strRemotePath;
        std::string strNewPath;   // Rename: the new name
        std::string strLocalPath; // Fetch, Store: the file here
        std::uint64_t nSize = 0;
        CFileStatusArray arrEntries;
    };
    enum class EState {
        Disconnected, // never connected, or Disconnect or a failed Connect
        Connected,
        Ended, // the server ended the login: the next request logs in again
        Lost,  // logging in again failed: requests fail until Connect
    };
    class CSink;

    std::uint64_t Queue(SRequest request);
    void Run();
    void Serve(SRequest& request, SBrowseResult& result);
    // Before a request that needs the login: logs in again after a cancel. False (result filled)
    // when there is no login to use.
    bool EnsureLogin(SBrowseResult& result);
    void DoConnect(const SRequest& request, SBrowseResult& result);
    // A path below the login folder ("~" or "~/...", as an address has it) made a path from the
    // server's root; false (result filled) when the login folder cannot be learned.
    bool ResolveLoginFolder(std::string& strPath, SBrowseResult& result);
    // Changes folder and lists it; false when the folder was refused. `step`: the result of the last
    // step it took.
    bool ChangeAndList(const std::string& strPath, SBrowseResult& result, SRemoteResult& step);
    // Links of a listing that lead to folders get FILE_ATTRIBUTE_FOLDER: changing into each tells (and what
    // it told is remembered for the login's server).
    void MarkFolderLinks(SBrowseResult& result, SRemoteResult& step);
    // One item of a delete or move that is not done: the pane is told why, and the result keeps it.
    void FailItem(SBrowseResult& result, const std::string& strName, const std::string& strReason);
    void DoDelete(const SRequest& request, SBrowseResult& result);
    void DoMove(const SRequest& request, SBrowseResult& result);
    // The names a folder holds (listed there, then back in the folder shown); false when it cannot be
    // entered or listed. `step`: the result of the last step it took.
    bool NamesIn(const std::string& strFolder, std::set<std::string>& names, SRemoteResult& step);
    void DoFetch(const SRequest& request, SBrowseResult& result);
    void DoStore(const SRequest& request, SBrowseResult& result);
    // Logs `session` in with the login of the last Connect.
    SRemoteResult Login(IRemoteSession& session);
    // A new session of the login's protocol, not logged in yet, in m_pSession.
    void NewSession();
    RemoteProgressFn ProgressFn(std::uint64_t nId, std::uint64_t nTotal, std::uint64_t& nBytes);

    IBrowseSessionObserver& m_observer;
    SRemoteTimeouts m_timeouts; // worker thread only; its slowReply taken from m_slowReply
    std::unique_ptr<CSink> m_pSink;

    // Worker thread only.
    std::unique_ptr<IRemoteSession> m_pSession;
    EState m_eState = EState::Disconnected;
    SRemoteLogin m_login;         // of the last Connect, for the logins again after a cancel
    std::string m_strFolder;      // the folder last reached, for the login after a cancel
    std::string m_strLoginFolder; // as the server named it right after the login; empty until known
    std::map<std::string, bool> m_linkIsFolder; // a link's path: whether it leads to a folder
    std::stop_token m_requestToken;

    // Notes a login the server ended (during a request, a keep-alive, or while idle); the next
    // request logs in again.
    void NoteIfEnded();
    // Keeps an idle login alive.
    void KeepIdleLoginAlive(std::stop_token token);

    // m_mutex guards the queue, the id counter, the running request's stop source, the stopping flag
    // and the keep-alive interval.
    std::mutex m_mutex;
    std::condition_variable m_cvQueue;
    std::deque<SRequest> m_queue;
    std::uint64_t m_nNextId = 1;
    std::stop_source m_runningStop{std::nostopstate};
    bool m_bStopping = false;
    std::chrono::milliseconds m_keepAlive = kDefaultKeepAlive;
    std::chrono::milliseconds m_slowReply;

    std::jthread m_thread;
};
