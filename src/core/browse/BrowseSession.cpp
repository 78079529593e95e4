#include "browse/BrowseSession.h"

#include "browse/BrowseSessionTexts.h"
#include "model/RemotePath.h"
#include "model/SafeName.h"
#include "model/SystemError.h"
#include "remote/RemoteAddress.h"
#include "remote/RemoteTexts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>
#include <utility>

namespace B = BrowseSessionTexts;

namespace {

// The window side posts every report to its own thread; more than this would only flood its queue.
constexpr std::chrono::milliseconds kProgressInterval{50};

// A fault of the observer must not end the worker (an exception never crosses a thread).
template <typename Fn>
void Report(Fn&& fn) {
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
    }
}

// The folder a changed-to path names when the server does not tell its current folder: "\" is read
// as "/".
std::string NormalizedPath(std::string strPath) {
    for (char& ch : strPath)
        if (ch == '\\')
            ch = '/';
    return NormalizedRemotePath(std::move(strPath));
}

// A name a Delete may send: no part of it is "." or "..", and it is not the root itself.
bool IsDeletableName(const std::string& strName) {
    return IsSafeRelativePath(strName) && strName.find_first_not_of('/') != std::string::npos;
}

// What the pane is told of a failed step: the server's refusal when it gave one, else the client's
// error, else what the server said, else that the connection is gone or silent.
std::string ShownReason(const SRemoteResult& step) {
    if (step.HasNegativeReply())
        return step.strReply;
    return step.strText.empty() ? step.Text() : step.strText;
}

} // namespace

// Forwards the connection's trace to the observer (without its connected and disconnected events).
// Used on the worker thread only.
class CBrowseSession::CSink : public CRemoteEventSink {
public:
    explicit CSink(IBrowseSessionObserver& observer) : m_observer(observer) {}

    void OnCommandSent(const std::string& s) override { m_observer.OnCommandSent(s); }
    void OnReplyLine(const std::string& s) override { m_observer.OnReplyLine(s); }
    void OnListLine(const std::string& s) override { m_observer.OnListLine(s); }
    void OnError(const std::string& s) override { m_observer.OnError(s); }
    void OnInfo(const std::string& s) override { m_observer.OnInfo(s); }

private:
    IBrowseSessionObserver& m_observer;
};

CBrowseSession::CBrowseSession(IBrowseSessionObserver& observer, SRemoteTimeouts timeouts)
    : m_observer(observer), m_timeouts(timeouts), m_pSink(std::make_unique<CSink>(observer)),
      m_slowReply(timeouts.slowReply) {}

CBrowseSession::~CBrowseSession() {
    Stop();
}

bool CBrowseSession::Start() {
    std::lock_guard lock(m_mutex);
    if (m_bStopping || m_thread.joinable())
        return false;
    try {
        m_thread = std::jthread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

std::uint64_t CBrowseSession::Queue(SRequest request) {
    std::uint64_t nId = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_bStopping)
            return 0;
        nId = m_nNextId++;
        request.nId = nId;
        // Only a Browse at the end of the queue is replaced: a request queued after it may name an
        // entry of its folder and must run there.
        if (request.eKind == EBrowseRequest::Browse && !m_queue.empty() &&
            m_queue.back().eKind == EBrowseRequest::Browse && !m_queue.back().bSuperseded)
            m_queue.back().bSuperseded = true;
        m_queue.push_back(std::move(request));
    }
    m_cvQueue.notify_one();
    return nId;
}

std::uint64_t CBrowseSession::Connect(SRemoteLogin login, const std::string& strInitialFolder) {
    if (login.user && login.user->empty())
        login.user.reset();
    if (!login.user)
        login.password.reset();
    if (!login.pNameFinding)
        login.pNameFinding = std::make_shared<CNameFinding>();
    SRequest request;
    request.eKind = EBrowseRequest::Connect;
    request.login = std::move(login);
    request.strInitialFolder = strInitialFolder;
    return Queue(std::move(request));
}

std::uint64_t CBrowseSession::Browse(const std::string& strPath) {
    SRequest request;
    request.eKind = EBrowseRequest::Browse;
    request.strRemotePath = strPath;
    return Queue(std::move(request));
}

std::uint64_t CBrowseSession::MakeFolder(const std::string& strName) {
    SRequest request;
    request.eKind = EBrowseRequest::MakeFolder;
    request.strRemotePath = strName;
    return Queue(std::move(request));
}

std::uint64_t CBrowseSession::Rename(const std::string& strFrom, const std::string& strTo) {
    SRequest request;
    request.eKind = EBrowseRequest::Rename;
    request.strRemotePath = strFrom;
    request.strNewPath = strTo;
    return Queue(std::move(request));
}

std::uint64_t CBrowseSession::Move(const CFileStatusArray& entries, const std::string& strTarget) {
    SRequest request;
    request.eKind = EBrowseRequest::Move;
    request.strRemotePath = strTarget;
    request.arrEntries = entries;
    return Queue(std::move(request));
}

std::uint64_t CBrowseSession::Delete(const CFileStatusArray& entries) {
    SRequest request;
    request.eKind = EBrowseRequest::Delete;
    request.arrEntries = entries;
    return Queue(std::move(request));
}

std::uint64_t CBrowseSession::Fetch(const std::string& strRemotePath, const std::string& strLocalPath,
                                    std::uint64_t nSize) {
    SRequest request;
    request.eKind = EBrowseRequest::Fetch;
    request.strRemotePath = strRemotePath;
    request.strLocalPath = strLocalPath;
    request.nSize = nSize;
    return Queue(std::move(request));
}

std::uint64_t CBrowseSession::Store(const std::string& strLocalPath, const std::string& strRemotePath) {
    SRequest request;
    request.eKind = EBrowseRequest::Store;
    request.strLocalPath = strLocalPath;
    request.strRemotePath = strRemotePath;
    return Queue(std::move(request));
}

std::uint64_t CBrowseSession::Disconnect() {
    SRequest request;
    request.eKind = EBrowseRequest::Disconnect;
    return Queue(std::move(request));
}

void CBrowseSession::Cancel() {
    std::lock_guard lock(m_mutex);
    // The stop callback the connection registered sets its cancel event here, on this thread.
    if (m_runningStop.stop_possible())
        m_runningStop.request_stop();
}

void CBrowseSession::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
        m_queue.clear();
        if (m_runningStop.stop_possible())
            m_runningStop.request_stop();
    }
    m_cvQueue.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CBrowseSession::SetKeepAlive(std::chrono::milliseconds interval) {
    {
        std::lock_guard lock(m_mutex);
        m_keepAlive = interval;
    }
    m_cvQueue.notify_all();
}

void CBrowseSession::SetSlowReplyLimit(std::chrono::milliseconds limit) {
    std::lock_guard lock(m_mutex);
    m_slowReply = limit;
}

void CBrowseSession::NoteIfEnded() {
    // A cancelled login is closed by the client itself and is taken up again by the next request;
    // any other end of it while logged in is the server's doing.
    if (m_eState == EState::Connected && m_pSession && !m_pSession->IsConnected() &&
        !m_pSession->IsCancelled()) {
        m_eState = EState::Ended;
        const std::string strReason =
            m_pSession->EndingReply().empty() ? Tx(RemoteTexts::ConnectionClosed) : m_pSession->EndingReply();
        Report([&] { m_observer.OnInfo(FormatText(B::LoginEnded, strReason)); });
    }
}

void CBrowseSession::KeepIdleLoginAlive(std::stop_token token) {
    m_pSession->SetStopToken(token);
    (void)m_pSession->KeepAlive();
    {
        std::lock_guard lock(m_mutex);
        m_runningStop = std::stop_source(std::nostopstate);
    }
    NoteIfEnded();
}

void CBrowseSession::Run() {
    for (;;) {
        SRequest request;
        std::stop_token token;
        {
            std::unique_lock lock(m_mutex);
            const auto ready = [this] { return m_bStopping || !m_queue.empty(); };
            // Only this thread changes the state, so it may be read here.
            const bool bLoggedIn = m_eState == EState::Connected && m_pSession && m_pSession->IsConnected();
            if (bLoggedIn && m_keepAlive.count() > 0) {
                if (!m_cvQueue.wait_for(lock, m_keepAlive, ready)) {
                    m_runningStop = std::stop_source();
                    const std::stop_token keepAliveToken = m_runningStop.get_token();
                    lock.unlock();
                    KeepIdleLoginAlive(keepAliveToken);
                    continue;
                }
            } else {
                m_cvQueue.wait(lock, ready);
            }
            if (m_bStopping)
                break;
            request = std::move(m_queue.front());
            m_queue.pop_front();
            m_timeouts.slowReply = m_slowReply;
            if (!request.bSuperseded) {
                m_runningStop = std::stop_source();
                token = m_runningStop.get_token();
            }
        }
        SBrowseResult result;
        result.nId = request.nId;
        result.eKind = request.eKind;
        if (request.bSuperseded) {
            result.eOutcome = EBrowseOutcome::Superseded;
            result.strText = Tx(B::Superseded);
            Report([&] { m_observer.OnRequestDone(result); });
            continue;
        }

        m_requestToken = token;
        if (m_pSession) {
            m_pSession->SetStopToken(token);
            m_pSession->SetTimeouts(m_timeouts);
        }
        Report([&] { m_observer.OnRequestStarted(request.nId, request.eKind); });
        Serve(request, result);
        {
            std::lock_guard lock(m_mutex);
            m_runningStop = std::stop_source(std::nostopstate);
        }
        bool bCancelled = token.stop_requested();
        if (bCancelled && !result.Succeeded()) {
            result.eOutcome = EBrowseOutcome::Cancelled;
            result.strText = Tx(RemoteTexts::Cancelled);
        }
        NoteIfEnded();
        Report([&] { m_observer.OnRequestDone(result); });
    }
    // No QUIT: Stop must not wait for a server that does not answer.
    m_pSession.reset();
}

void CBrowseSession::Serve(SRequest& request, SBrowseResult& result) {
    result.eOutcome = EBrowseOutcome::Failed;
    switch (request.eKind) {
    case EBrowseRequest::Connect:
        DoConnect(request, result);
        return;
    case EBrowseRequest::Disconnect:
        if (m_pSession && m_pSession->IsConnected() && !m_pSession->IsCancelled())
            m_pSession->Disconnect();
        m_pSession.reset();
        m_eState = EState::Disconnected;
        m_strFolder.clear();
        result.eOutcome = EBrowseOutcome::Succeeded;
        return;
    default:
        break;
    }
    if (!EnsureLogin(result))
        return;
    SRemoteResult step;
    switch (request.eKind) {
    case EBrowseRequest::Browse: {
        std::string strPath = request.strRemotePath;
        if (ResolveLoginFolder(strPath, result) && ChangeAndList(strPath, result, step))
            result.eOutcome = EBrowseOutcome::Succeeded;
        return;
    }
    case EBrowseRequest::MakeFolder:
        step = m_pSession->CreateDirectory(request.strRemotePath);
        break;
    case EBrowseRequest::Rename:
        step = m_pSession->Rename(request.strRemotePath, request.strNewPath);
        break;
    case EBrowseRequest::Delete:
        DoDelete(request, result);
        return;
    case EBrowseRequest::Move:
        DoMove(request, result);
        return;
    case EBrowseRequest::Fetch:
        DoFetch(request, result);
        return;
    case EBrowseRequest::Store:
        DoStore(request, result);
        return;
    default:
        return;
    }
    if (step)
        result.eOutcome = EBrowseOutcome::Succeeded;
    else
        result.strText = ShownReason(step);
}

void CBrowseSession::NewSession() {
    m_pSession = MakeRemoteSession(m_login.eProtocol, m_timeouts);
    m_pSession->SetEventSink(m_pSink.get());
    m_pSession->SetStopToken(m_requestToken);
}

SRemoteResult CBrowseSession::Login(IRemoteSession& session) {
    return session.Connect(m_login);
}

bool CBrowseSession::EnsureLogin(SBrowseResult& result) {
    if (m_eState == EState::Lost) {
        result.strText = Tx(B::ConnectionLost);
        return false;
    }
    if (m_eState == EState::Disconnected || !m_pSession) {
        result.strText = Tx(RemoteTexts::NotConnected);
        return false;
    }
    if (m_eState == EState::Connected && m_pSession->EndedWhileIdle())
        NoteIfEnded();
    if (m_eState == EState::Connected && !m_pSession->IsCancelled())
        return true;
    if (m_requestToken.stop_requested())
        return false;
    if (m_eState == EState::Ended)
        Report([&] {
            m_observer.OnInfo(FormatTextArgs(B::LoggingInAgainToFolder, {m_login.strHost, m_strFolder}));
        });
    else
        Report([&] { m_observer.OnInfo(FormatText(B::LoggingInAgain, m_login.strHost)); });
    NewSession();
    SRemoteResult step = Login(*m_pSession);
    if (step && !m_strFolder.empty())
        step = m_pSession->SetCurrentDirectory(m_strFolder);
    if (step) {
        m_eState = EState::Connected;
        return true;
    }
    if (m_requestToken.stop_requested())
        return false; // cancelled again: the next request tries once more
    // Relative names of later requests would land in another folder than the pane shows: the user
    // has to connect again.
    result.strText = ShownReason(step);
    m_eState = EState::Lost;
    m_pSession.reset();
    Report([&] { m_observer.OnConnectionLost(result.strText); });
    return false;
}

void CBrowseSession::DoConnect(const SRequest& request, SBrowseResult& result) {
    if (m_pSession && m_pSession->IsConnected() && !m_pSession->IsCancelled())
        m_pSession->Disconnect();
    m_eState = EState::Disconnected;
    m_strFolder.clear();
    m_strLoginFolder.clear();
    m_linkIsFolder.clear();
    m_login = request.login;

    NewSession();
    Report([&] { m_observer.OnInfo(FormatText(B::ConnectingTo, m_login.strHost)); });
    SRemoteResult step = Login(*m_pSession);
    if (!step) {
        result.strText = ShownReason(step);
        m_pSession.reset();
        return;
    }
    m_eState = EState::Connected;
    result.strSystemType = m_pSession->SystemType();

    std::string strRefusal;
    std::string strInitial = request.strInitialFolder;
    if (IsLoginFolderPath(strInitial)) {
        // Right after the login the server's current folder is the login folder.
        if (m_pSession->GetCurrentDirectory(m_strLoginFolder))
            strInitial = PathBelowLoginFolder(strInitial, m_strLoginFolder);
    }
    if (!strInitial.empty()) {
        if (ChangeAndList(strInitial, result, step)) {
            result.eOutcome = EBrowseOutcome::Succeeded;
            return;
        }
        strRefusal = result.strText;
        result.strText.clear();
    }
    if (m_pSession->IsConnected()) {
        std::string strCurrent;
        // No change of folder succeeded: this is still the login folder.
        step = m_pSession->GetCurrentDirectory(strCurrent);
        if (step)
            m_strLoginFolder = strCurrent;
        ChangeAndList(strCurrent, result, step);
        result.strText.clear();
    }
    if (!strRefusal.empty())
        result.strWarning = strRefusal;
    if (m_pSession->IsConnected())
        result.eOutcome = EBrowseOutcome::Succeeded;
    else
        result.strText = ShownReason(step);
}

bool CBrowseSession::ResolveLoginFolder(std::string& strPath, SBrowseResult& result) {
    if (!IsLoginFolderPath(strPath))
        return true;
    if (m_strLoginFolder.empty()) {
        // The session left the login folder before it learned its name: a login of its own asks,
        // and the session's login stays where it is.
        const std::unique_ptr<IRemoteSession> pProbe = MakeRemoteSession(m_login.eProtocol, m_timeouts);
        IRemoteSession& probe = *pProbe;
        probe.SetEventSink(m_pSink.get());
        probe.SetStopToken(m_requestToken);
        std::string strLogin;
        SRemoteResult step = Login(probe);
        if (step)
            step = probe.GetCurrentDirectory(strLogin);
        const bool bKnown = step && !strLogin.empty();
        if (probe.IsConnected() && !probe.IsCancelled())
            probe.Disconnect();
        if (!bKnown) {
            result.strText = !step.strText.empty()    ? step.strText
                             : !step.strReply.empty() ? step.strReply
                                                      : Tx(RemoteTexts::ConnectionClosed);
            return false;
        }
        m_strLoginFolder = strLogin;
    }
    strPath = PathBelowLoginFolder(strPath, m_strLoginFolder);
    return true;
}

bool CBrowseSession::ChangeAndList(const std::string& strPath, SBrowseResult& result, SRemoteResult& step) {
    step = m_pSession->SetCurrentDirectory(strPath);
    if (!step) {
        result.strText = ShownReason(step);
        return false;
    }
    std::string strReached;
    step = m_pSession->GetCurrentDirectory(strReached);
    if (!step || strReached.empty()) {
        std::string strBase =
            strPath.empty() || strPath[0] == '/' || strPath[0] == '\\' ? std::string() : m_strFolder + "/";
        strReached = NormalizedPath(strBase + strPath);
    }
    result.strFolder = strReached;
    m_strFolder = strReached;

    step = m_pSession->List();
    result.bListed = step.Listed();
    if (!result.bListed)
        result.strWarning = ShownReason(step);
    result.arrEntries.clear();
    for (const CFileStatus& entry : m_pSession->Entries()) {
        const std::string& strName = entry.m_szFullName;
        if (strName == "." || strName == "..")
            continue;
        // Not a name of this folder: used as one it would reach another.
        if (strName.empty() || strName.find('/') != std::string::npos ||
            strName.find('\0') != std::string::npos) {
            Report([&] { m_observer.OnInfo(FormatText(RemoteTexts::UnsafeRemoteName, strName)); });
            continue;
        }
        result.arrEntries.push_back(entry);
    }
    MarkFolderLinks(result, step);
    return true;
}

void CBrowseSession::MarkFolderLinks(SBrowseResult& result, SRemoteResult& step) {
    for (CFileStatus& entry : result.arrEntries) {
        if (!entry.m_bLink || (entry.m_attribute & FILE_ATTRIBUTE_FOLDER))
            continue;
        const std::string strPath = NormalizedPath(result.strFolder + "/" + entry.m_szFullName);
        auto known = m_linkIsFolder.find(strPath);
        if (known == m_linkIsFolder.end()) {
            // Only the server can tell what a link leads to: one it lets the session change into is
            // a folder (a link to a file, or to nothing, is refused).
            step = m_pSession->SetCurrentDirectory(strPath);
            const bool bFolder = static_cast<bool>(step);
            if (bFolder && !(step = m_pSession->SetCurrentDirectory(result.strFolder))) {
                // Relative names of later requests must not land in the link's folder: the next
                // request logs in again, to the folder shown.
                if (m_pSession->IsConnected())
                    m_pSession->Disconnect();
                return;
            }
            if (!m_pSession->IsConnected())
                return;
            known = m_linkIsFolder.emplace(strPath, bFolder).first;
        }
        if (known->second)
            entry.m_attribute |= FILE_ATTRIBUTE_FOLDER;
    }
}

void CBrowseSession::FailItem(SBrowseResult& result, const std::string& strName,
                              const std::string& strReason) {
    Report([&] { m_observer.OnError(strReason); });
    result.arrFailures.push_back({strName, strReason});
}

void CBrowseSession::DoDelete(const SRequest& request, SBrowseResult& result) {
    for (const CFileStatus& entry : request.arrEntries) {
        const std::string& strName = entry.m_szFullName;
        if (m_requestToken.stop_requested())
            return;
        if (!IsDeletableName(strName)) {
            FailItem(result, strName, FormatText(B::RefusedName, strName));
            continue;
        }
        if (!m_pSession->IsConnected()) {
            result.arrFailures.push_back({strName, Tx(RemoteTexts::ConnectionClosed)});
            continue;
        }
        const SRemoteResult step = (entry.m_attribute & FILE_ATTRIBUTE_FOLDER)
                                       ? m_pSession->RemoveDirectory(strName, true)
                                       : m_pSession->Remove(strName);
        if (step)
            result.arrDone.push_back(strName);
        else
            result.arrFailures.push_back({strName, ShownReason(step)});
    }
    if (result.arrFailures.empty()) {
        result.eOutcome = EBrowseOutcome::Succeeded;
    } else {
        result.strText = FormatTextArgs(B::ItemsNotDeleted, {std::to_string(result.arrFailures.size())});
    }
}

bool CBrowseSession::NamesIn(const std::string& strFolder, std::set<std::string>& names,
                             SRemoteResult& step) {
    step = m_pSession->SetCurrentDirectory(strFolder);
    if (!step)
        return false;
    step = m_pSession->List();
    const bool bListed = step.Listed();
    for (const CFileStatus& entry : m_pSession->Entries())
        names.insert(entry.m_szFullName);
    if (!(step = m_pSession->SetCurrentDirectory(m_strFolder))) {
        // Relative names of later requests must not land elsewhere: the next one logs in again, to
        // the folder shown.
        if (m_pSession->IsConnected())
            m_pSession->Disconnect();
        return false;
    }
    return bListed;
}

void CBrowseSession::DoMove(const SRequest& request, SBrowseResult& result) {
    std::string strTarget = request.strRemotePath;
    bool bInto = !strTarget.empty() && strTarget.back() == '/';
    while (strTarget.size() > 1 && strTarget.back() == '/')
        strTarget.pop_back();
    const auto failAll = [&](const std::string& strReason) {
        for (const CFileStatus& entry : request.arrEntries)
            result.arrFailures.push_back({entry.m_szFullName, strReason});
        result.strText = strReason;
    };
    // The server tells a folder by letting the session in; what it holds is what must not be
    // replaced.
    std::set<std::string> taken;
    SRemoteResult step;
    if (NamesIn(strTarget, taken, step)) {
        bInto = true;
    } else if (!m_pSession->IsConnected()) {
        return failAll(ShownReason(step));
    } else if (bInto || request.arrEntries.size() > 1) {
        step = m_pSession->CreateDirectory(strTarget);
        if (!step)
            return failAll(ShownReason(step));
        bInto = true;
    } else {
        // A new path for the one entry: its folder must be readable, and the name free there.
        const std::string strParent = SplitRemotePath(strTarget).first;
        const std::string strFolder = strParent.empty() ? m_strFolder : strParent;
        if (!NamesIn(strFolder, taken, step))
            return failAll(m_pSession->IsConnected() ? FormatText(B::TargetNotListed, strFolder)
                                                     : ShownReason(step));
    }
    result.strFolder = strTarget;
    for (const CFileStatus& entry : request.arrEntries) {
        const std::string& strName = entry.m_szFullName;
        if (m_requestToken.stop_requested())
            return;
        if (!IsDeletableName(strName)) {
            FailItem(result, strName, FormatText(B::RefusedName, strName));
            continue;
        }
        const std::string strNewName = SplitAfterLastSlash(bInto ? strName : strTarget).second;
        const std::string strTo = bInto ? (strTarget == "/" ? "/" : strTarget + "/") + strName : strTarget;
        if (taken.contains(strNewName)) {
            FailItem(result, strName, FormatText(B::ExistsAtTarget, strTo));
            continue;
        }
        if (const SRemoteResult renamed = m_pSession->Rename(strName, strTo)) {
            result.arrDone.push_back(strName);
            taken.insert(strNewName);
        } else {
            result.arrFailures.push_back({strName, ShownReason(renamed)});
        }
    }
    if (result.arrFailures.empty())
        result.eOutcome = EBrowseOutcome::Succeeded;
    else
        result.strText = FormatTextArgs(B::ItemsNotMoved, {std::to_string(result.arrFailures.size())});
}

RemoteProgressFn CBrowseSession::ProgressFn(std::uint64_t nId, std::uint64_t nTotal, std::uint64_t& nBytes) {
    auto last = std::chrono::steady_clock::now();
    return [this, nId, nTotal, &nBytes, last](std::uint64_t nDone) mutable {
        nBytes = nDone;
        auto now = std::chrono::steady_clock::now();
        if (now - last < kProgressInterval)
            return;
        last = now;
        Report([&] { m_observer.OnProgress(nId, nDone, nTotal); });
    };
}

void CBrowseSession::DoFetch(const SRequest& request, SBrowseResult& result) {
    const std::string& strLocal = request.strLocalPath;
    // Written beside the target and renamed over it only when complete: a failed fetch must not
    // destroy a copy the user may still be editing.
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(strLocal).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    std::string strTemp = strLocal + ".XXXXXX";
    int nFd = mkstemp(strTemp.data());
    if (nFd < 0) {
        result.strText = FormatText(RemoteTexts::CannotOpenFile, strLocal) + ": " + ErrorText(errno);
        Report([&] { m_observer.OnError(result.strText); });
        return;
    }
    close(nFd);

    Report([&] { m_observer.OnProgress(request.nId, 0, request.nSize); });
    const SRemoteResult step = m_pSession->Retrieve(request.strRemotePath, strTemp, false, true, 0,
                                                    ProgressFn(request.nId, request.nSize, result.nBytes));
    bool bOk = static_cast<bool>(step);
    if (bOk && std::rename(strTemp.c_str(), strLocal.c_str()) != 0) {
        result.strText = FormatText(RemoteTexts::CannotWriteFile, strLocal) + ": " + ErrorText(errno);
        Report([&] { m_observer.OnError(result.strText); });
        bOk = false;
    }
    if (!bOk) {
        unlink(strTemp.c_str());
        if (result.strText.empty())
            result.strText = ShownReason(step);
        return;
    }
    Report([&] { m_observer.OnProgress(request.nId, result.nBytes, request.nSize); });
    result.eOutcome = EBrowseOutcome::Succeeded;
}

void CBrowseSession::DoStore(const SRequest& request, SBrowseResult& result) {
    struct stat info {};
    std::uint64_t nTotal =
        stat(request.strLocalPath.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    Report([&] { m_observer.OnProgress(request.nId, 0, nTotal); });
    const SRemoteResult step = m_pSession->Store(request.strLocalPath, request.strRemotePath, true, 0,
                                                 ProgressFn(request.nId, nTotal, result.nBytes));
    if (!step) {
        result.strText = ShownReason(step);
        return;
    }
    Report([&] { m_observer.OnProgress(request.nId, result.nBytes, nTotal); });
    result.eOutcome = EBrowseOutcome::Succeeded;
}
