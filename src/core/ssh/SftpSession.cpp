#include "ssh/SftpSession.h"

#include "model/RemotePath.h"
#include "remote/RemoteTexts.h"
#include "ssh/SshTexts.h"
#include "util/Texts.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libssh2.h>
#include <libssh2_sftp.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// The buffer of one read or write call: libssh2 1.10 keeps this much (reads: up to four times it, at
// most 8 MiB) in flight as 30,000-byte requests, enough for a long fat link (docs/PERFORMANCE.md).
constexpr std::size_t kTransferBuffer = 2 * 1024 * 1024;
constexpr std::size_t kNameBuffer = 4096;
constexpr std::chrono::milliseconds kDisconnectWait{2000};
constexpr int kRefusedReply = 550;

enum ETraceKind { kCommand = 0, kReply = 1, kError = 3, kInfo = 4 };

void InitLibrary() {
    static std::once_flag s_once;
    std::call_once(s_once, [] { libssh2_init(0); });
}

// SFTP version 3's status codes (draft-ietf-secsh-filexfer-02), as the trace shows them.
std::string StatusName(unsigned long nStatus) {
    static constexpr const char* arrNames[] = {
        "OK",          "EOF",           "NO_SUCH_FILE",    "PERMISSION_DENIED", "FAILURE",
        "BAD_MESSAGE", "NO_CONNECTION", "CONNECTION_LOST", "OP_UNSUPPORTED",
    };
    if (nStatus < std::size(arrNames))
        return arrNames[nStatus];
    return "STATUS " + std::to_string(nStatus);
}

std::string ErrnoText(int nError) {
    return std::strerror(nError);
}

void FillStatus(const LIBSSH2_SFTP_ATTRIBUTES& attributes, CFileStatus& entry) {
    if (attributes.flags & LIBSSH2_SFTP_ATTR_SIZE)
        entry.m_size = attributes.filesize;
    if (attributes.flags & LIBSSH2_SFTP_ATTR_ACMODTIME) {
        entry.m_mtime = static_cast<std::int64_t>(attributes.mtime);
        entry.m_atime = static_cast<std::int64_t>(attributes.atime);
        entry.m_ctime = entry.m_mtime;
        entry.m_bExactTime = true;
    }
    if (attributes.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) {
        if (LIBSSH2_SFTP_S_ISDIR(attributes.permissions))
            entry.m_attribute |= FILE_ATTRIBUTE_FOLDER;
        if (LIBSSH2_SFTP_S_ISLNK(attributes.permissions))
            entry.m_bLink = true;
        if ((attributes.permissions & LIBSSH2_SFTP_S_IWUSR) == 0)
            entry.m_attribute |= FILE_ATTRIBUTE_READONLY;
        entry.m_nMode = static_cast<std::uint32_t>(attributes.permissions & 07777);
    }
}

// OpenSSH's long name is a line of "ls -l": "-rw-r--r--    1 alice    staff   1234 Jan  5 10:30 name".
// The owner and the group are its third and fourth fields; other servers send other forms, or none,
// and then nothing is taken from it.
void TakeOwnerFromLongName(std::string_view longName, CFileStatus& entry) {
    std::string_view arrFields[4];
    std::size_t nField = 0;
    while (nField < 4) {
        const auto nStart = longName.find_first_not_of(' ');
        if (nStart == std::string_view::npos)
            return;
        longName.remove_prefix(nStart);
        const auto nEnd = longName.find(' ');
        if (nEnd == std::string_view::npos)
            return; // the name, or a line of fewer fields
        arrFields[nField++] = longName.substr(0, nEnd);
        longName.remove_prefix(nEnd);
    }
    // A mode string of ten characters and a link count tell the form.
    if (arrFields[0].size() != 10 || arrFields[1].find_first_not_of("0123456789") != std::string_view::npos)
        return;
    entry.m_strOwner = arrFields[2];
    entry.m_strGroup = arrFields[3];
}

bool WriteAll(int nFd, const char* pData, std::size_t nSize) {
    while (nSize > 0) {
        const ssize_t nWritten = ::write(nFd, pData, nSize);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            return false;
        pData += nWritten;
        nSize -= static_cast<std::size_t>(nWritten);
    }
    return true;
}

struct SFd {
    int nFd = -1;
    ~SFd() {
        if (nFd >= 0)
            ::close(nFd);
    }
};

} // namespace

// libssh2's callbacks reach the session through the abstract pointer given at libssh2_session_init_ex.
struct SSftpCallbacks {
    static CSftpSession* Of(void** ppAbstract) { return static_cast<CSftpSession*>(*ppAbstract); }

    static LIBSSH2_DISCONNECT_FUNC(OnDisconnect) {
        (void)session, (void)reason, (void)language, (void)language_len;
        Of(abstract)->m_strEndingReply.assign(message ? message : "",
                                              message ? static_cast<std::size_t>(message_len) : 0);
    }

    static LIBSSH2_USERAUTH_KBDINT_RESPONSE_FUNC(OnPrompts) {
        (void)name, (void)name_len, (void)instruction, (void)instruction_len;
        CSftpSession* pSession = Of(abstract);
        for (int i = 0; i < num_prompts; ++i) {
            // Every prompt is answered with the password: servers ask for it under many names.
            (void)prompts[i];
            responses[i].text = ::strdup(pSession->m_strPasswordForPrompts.c_str());
            responses[i].length =
                responses[i].text ? static_cast<unsigned int>(pSession->m_strPasswordForPrompts.size()) : 0;
        }
    }
};

CSftpSession::CSftpSession(SRemoteTimeouts timeouts) : m_timeouts(timeouts) {
    m_socket.SetCancelEvent(&m_cancel);
}

CSftpSession::~CSftpSession() {
    Close();
}

void CSftpSession::Trace(int nKind, const std::string& strText) {
    if (m_pSink == nullptr)
        return;
    switch (nKind) {
    case kCommand:
        m_pSink->OnCommandSent(strText);
        break;
    case kReply:
        m_pSink->OnReplyLine(strText);
        break;
    case kError:
        m_pSink->OnError(strText);
        break;
    default:
        m_pSink->OnInfo(strText);
        break;
    }
}

void CSftpSession::Close() {
    if (m_pSession) {
        // libssh2 frees its session only once it has said goodbye on every channel, which in
        // non-blocking mode it may postpone (EAGAIN) forever. With the socket shut first every send and
        // receive fails at once, so that in blocking mode nothing waits and everything is freed.
        if (m_socket.IsOpen())
            ::shutdown(m_socket.Fd(), SHUT_RDWR);
        libssh2_session_set_blocking(m_pSession, 1);
        // libssh2_sftp_shutdown leaves the handles still open allocated; closing one whose CLOSE
        // cannot be sent frees it.
        for (LIBSSH2_SFTP_HANDLE* pHandle : m_arrOpenHandles)
            libssh2_sftp_close_handle(pHandle);
        if (m_pSftp)
            libssh2_sftp_shutdown(m_pSftp);
        libssh2_session_free(m_pSession);
    }
    m_arrOpenHandles.clear();
    m_pSftp = nullptr;
    m_pSession = nullptr;
    m_socket.Close();
}

bool CSftpSession::WaitSocket(Deadline deadline) {
    const int nDirections = libssh2_session_block_directions(m_pSession);
    short nEvents = 0;
    if (nDirections & LIBSSH2_SESSION_BLOCK_INBOUND)
        nEvents |= POLLIN;
    if (nDirections & LIBSSH2_SESSION_BLOCK_OUTBOUND)
        nEvents |= POLLOUT;
    if (nEvents == 0)
        nEvents = POLLIN;
    m_eWait = m_socket.Wait(nEvents, deadline);
    return m_eWait == ESocketStatus::Ok;
}

template <class F>
long CSftpSession::Call(F&& fnCall, Deadline deadline) {
    m_eWait = ESocketStatus::Ok;
    for (;;) {
        if (IsCancelled()) {
            m_eWait = ESocketStatus::Cancelled;
            return LIBSSH2_ERROR_EAGAIN;
        }
        const long nResult = static_cast<long>(fnCall());
        if (nResult != LIBSSH2_ERROR_EAGAIN)
            return nResult;
        if (!WaitSocket(deadline))
            return LIBSSH2_ERROR_EAGAIN;
    }
}

template <class F>
LIBSSH2_SFTP_HANDLE* CSftpSession::CallForHandle(F&& fnCall, Deadline deadline) {
    m_eWait = ESocketStatus::Ok;
    for (;;) {
        if (IsCancelled()) {
            m_eWait = ESocketStatus::Cancelled;
            return nullptr;
        }
        LIBSSH2_SFTP_HANDLE* pHandle = fnCall();
        if (pHandle)
            m_arrOpenHandles.push_back(pHandle);
        if (pHandle || libssh2_session_last_errno(m_pSession) != LIBSSH2_ERROR_EAGAIN)
            return pHandle;
        if (!WaitSocket(deadline))
            return nullptr;
    }
}

SRemoteResult CSftpSession::Ok() {
    Reply(StatusName(0));
    return {};
}

SRemoteResult CSftpSession::NotConnected() const {
    SRemoteResult result = SRemoteResult::Failure(ERemoteCode::NotConnected, Tx(RemoteTexts::NotConnected));
    result.bConnected = false;
    return result;
}

SRemoteResult CSftpSession::NotOffered(const char* pszWhat) {
    SRemoteResult result =
        SRemoteResult::Failure(ERemoteCode::Invalid, FormatText(SshTexts::NotOffered, pszWhat));
    Trace(kError, result.strText);
    return result;
}

SRemoteResult CSftpSession::RequestFailure(const std::string& strWhat) {
    SRemoteResult result;
    if (IsCancelled() || m_eWait == ESocketStatus::Cancelled) {
        result = SRemoteResult::Failure(ERemoteCode::Cancelled, Tx(RemoteTexts::Cancelled));
    } else if (m_eWait == ESocketStatus::TimedOut) {
        result = SRemoteResult::Failure(ERemoteCode::TimedOut, Tx(RemoteTexts::ReplyTimedOut));
    } else if (m_eWait != ESocketStatus::Ok) {
        result = SRemoteResult::Failure(ERemoteCode::Lost, Tx(RemoteTexts::ConnectionClosed));
    } else if (m_pSession && libssh2_session_last_errno(m_pSession) == LIBSSH2_ERROR_SFTP_PROTOCOL &&
               m_pSftp) {
        // The server answered with a status: the session goes on.
        const unsigned long nStatus = libssh2_sftp_last_error(m_pSftp);
        result.eCode = ERemoteCode::Refused;
        result.nReply = kRefusedReply;
        result.strReply = StatusName(nStatus) + ": " + strWhat;
        Reply(result.strReply);
        return result;
    } else {
        char* pszText = nullptr;
        if (m_pSession)
            libssh2_session_last_error(m_pSession, &pszText, nullptr, 0);
        result = SRemoteResult::Failure(ERemoteCode::Lost, Tx(RemoteTexts::ConnectionClosed));
        result.strNote = pszText ? pszText : "";
    }
    // The session is in the middle of a request it cannot finish: it ends here.
    Trace(kError, result.strText + (result.strNote.empty() ? "" : " (" + result.strNote + ")"));
    Close();
    result.bConnected = false;
    return result;
}

std::string CSftpSession::ResolvePath(const std::string& strName) const {
    // The server resolves "." and ".." only in paths it is sent; the current folder kept here must be
    // free of them, so that what the panes show is the folder they are in.
    const std::string strFull = ResolveRemotePath(m_strCurrent, strName);
    std::vector<std::string_view> arrParts;
    std::string_view rest = strFull;
    while (!rest.empty()) {
        const auto nSlash = rest.find('/');
        const std::string_view part = rest.substr(0, nSlash);
        rest.remove_prefix(nSlash == std::string_view::npos ? rest.size() : nSlash + 1);
        if (part == "..") {
            if (!arrParts.empty())
                arrParts.pop_back();
        } else if (!part.empty() && part != ".") {
            arrParts.push_back(part);
        }
    }
    std::string strPath;
    for (const auto part : arrParts)
        strPath.append("/").append(part);
    return NormalizedRemotePath(strPath);
}

// ---- login ----

SRemoteResult CSftpSession::Connect(const SRemoteLogin& login) {
    Close();
    m_strEndingReply.clear();
    if (IsCancelled())
        return SRemoteResult::Failure(ERemoteCode::Cancelled, Tx(RemoteTexts::Cancelled));
    if (!login.user || login.user->empty())
        return SRemoteResult::Failure(ERemoteCode::Invalid, Tx(SshTexts::NeedsUser));
    InitLibrary();
    const Deadline connectDeadline = DeadlineAfter(m_timeouts.connect);
    Note(FormatTextArgs(SshTexts::ConnectingTo, {login.strHost, std::to_string(login.nPort)}));
    const ESocketStatus eConnect = m_socket.Connect(login.strHost, login.nPort, connectDeadline);
    if (eConnect != ESocketStatus::Ok) {
        m_eWait = eConnect;
        SRemoteResult result = RequestFailure("connect");
        result.strNote = ErrnoText(m_socket.LastError());
        return result;
    }
    // Small requests (window adjustments, read requests) must not wait for Nagle's algorithm.
    const int nOne = 1;
    ::setsockopt(m_socket.Fd(), IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof(nOne));

    m_pSession = libssh2_session_init_ex(nullptr, nullptr, nullptr, this);
    if (!m_pSession)
        return SRemoteResult::Failure(ERemoteCode::Lost, "libssh2_session_init");
    libssh2_session_set_blocking(m_pSession, 0);
    libssh2_session_callback_set(m_pSession, LIBSSH2_CALLBACK_DISCONNECT,
                                 reinterpret_cast<void*>(&SSftpCallbacks::OnDisconnect));
    Request("SSH handshake");
    if (Call([&] { return libssh2_session_handshake(m_pSession, m_socket.Fd()); }, connectDeadline) != 0)
        return RequestFailure("handshake");
    const char* pszBanner = libssh2_session_banner_get(m_pSession);
    m_strBanner = pszBanner ? pszBanner : "";
    Reply(m_strBanner);
    const char* pszCipher = libssh2_session_methods(m_pSession, LIBSSH2_METHOD_CRYPT_CS);
    const char* pszKex = libssh2_session_methods(m_pSession, LIBSSH2_METHOD_KEX);
    Note(std::string(pszKex ? pszKex : "?") + ", " + (pszCipher ? pszCipher : "?"));

    SRemoteResult result;
    if (!CheckHostKey(login, result) || !Authenticate(login, result))
        return result;

    Request("SFTP init");
    _LIBSSH2_SFTP* pSftp = nullptr;
    m_eWait = ESocketStatus::Ok;
    const Deadline deadline = RequestDeadline();
    for (;;) {
        pSftp = libssh2_sftp_init(m_pSession);
        if (pSftp || libssh2_session_last_errno(m_pSession) != LIBSSH2_ERROR_EAGAIN || !WaitSocket(deadline))
            break;
    }
    if (!pSftp)
        return RequestFailure("SFTP subsystem");
    m_pSftp = pSftp;
    Reply(StatusName(0));

    std::vector<char> arrPath(kNameBuffer);
    Request("REALPATH .");
    const long nLength =
        Call([&] { return libssh2_sftp_realpath(m_pSftp, ".", arrPath.data(), arrPath.size()); },
             RequestDeadline());
    if (nLength < 0)
        return RequestFailure(".");
    m_strCurrent.assign(arrPath.data(), static_cast<std::size_t>(nLength));
    Reply(m_strCurrent);
    return {};
}

bool CSftpSession::CheckHostKey(const SRemoteLogin& login, SRemoteResult& result) {
    std::size_t nLength = 0;
    int nType = 0;
    const char* pKey = libssh2_session_hostkey(m_pSession, &nLength, &nType);
    const std::string keyBlob = pKey ? std::string(pKey, nLength) : std::string();
    const std::string strType = HostKeyTypeName(keyBlob);
    const std::string strFingerprint = HostKeyFingerprint(keyBlob);
    std::filesystem::path file = m_options.knownHostsFile;
    if (file.empty()) {
        const char* pszHome = std::getenv("HOME");
        file = std::filesystem::path(pszHome ? pszHome : "/") / ".ssh" / "known_hosts";
    }
    Note(FormatTextArgs(SshTexts::HostKeyIs, {strType, strFingerprint}));
    const auto Refuse = [&](std::string strText) {
        result = SRemoteResult::Failure(ERemoteCode::Tls, std::move(strText));
        Trace(kError, result.strText);
        Close();
        result.bConnected = false;
        return false;
    };
    if (strType.empty())
        return Refuse(Tx(SshTexts::NoHostKey));
    CKnownHosts knownHosts;
    std::string strError;
    if (!knownHosts.Load(file, strError))
        return Refuse(strError);
    const SHostKeyCheck check = knownHosts.Check(login.strHost, login.nPort, strType, keyBlob);
    const std::string strWhere = file.string() + ":" + std::to_string(check.nLine);
    switch (check.eStatus) {
    case EHostKeyStatus::Known:
        Note(FormatText(SshTexts::HostKeyKnown, strWhere));
        return true;
    case EHostKeyStatus::Changed:
        return Refuse(
            FormatTextArgs(SshTexts::HostKeyChanged, {login.strHost, strType, strFingerprint, strWhere}));
    case EHostKeyStatus::Revoked:
        return Refuse(FormatTextArgs(SshTexts::HostKeyRevoked, {strType, strFingerprint, strWhere}));
    case EHostKeyStatus::Unknown:
        break;
    }
    const SHostKeyQuestion question{login.strHost, login.nPort, strType, strFingerprint, file, check};
    const EHostKeyDecision eDecision =
        m_options.pJudge ? m_options.pJudge->Judge(question) : EHostKeyDecision::Reject;
    if (eDecision == EHostKeyDecision::Reject)
        return Refuse(FormatTextArgs(SshTexts::HostKeyUnknown, {login.strHost, strType, strFingerprint}));
    if (eDecision == EHostKeyDecision::TrustAlways) {
        if (!AppendKnownHost(
                file, KnownHostsLine(login.strHost, login.nPort, strType, keyBlob, m_options.bHashKnownHosts),
                strError))
            Trace(kError, strError); // trusted for this login all the same: the user said so
        else
            Note(FormatText(SshTexts::HostKeyAdded, file.string()));
    } else {
        Note(Tx(SshTexts::HostKeyTrustedOnce));
    }
    return true;
}

bool CSftpSession::Authenticate(const SRemoteLogin& login, SRemoteResult& result) {
    const std::string& strUser = *login.user;
    Request("USERAUTH none " + strUser);
    m_eWait = ESocketStatus::Ok;
    const Deadline deadline = RequestDeadline();
    char* pszMethods = nullptr;
    for (;;) {
        pszMethods =
            libssh2_userauth_list(m_pSession, strUser.c_str(), static_cast<unsigned>(strUser.size()));
        if (pszMethods || libssh2_session_last_errno(m_pSession) != LIBSSH2_ERROR_EAGAIN ||
            !WaitSocket(deadline))
            break;
    }
    if (!pszMethods) {
        if (libssh2_userauth_authenticated(m_pSession)) {
            Reply("accepted");
            Note(FormatText(SshTexts::LoggedInBy, "none"));
            return true;
        }
        result = RequestFailure("USERAUTH");
        return false;
    }
    const std::string strMethods = pszMethods;
    Reply(strMethods);
    Note(FormatText(SshTexts::MethodsOffered, strMethods));
    const auto Offered = [&](const std::string& strMethod) {
        return ("," + strMethods + ",").find("," + strMethod + ",") != std::string::npos;
    };
    // The methods in the order they are tried, each named as the trace tells it worked.
    struct SAttempt {
        std::string strHow;
        std::function<bool()> fnTry;
    };
    std::vector<SAttempt> arrAttempts;
    if (Offered("publickey")) {
        arrAttempts.push_back({"publickey (agent)", [&] {
                                   return m_options.bUseAgent && std::getenv("SSH_AUTH_SOCK") &&
                                          TryAgent(strUser);
                               }});
        std::vector<std::filesystem::path> arrKeys = m_options.arrKeyFiles;
        if (arrKeys.empty()) {
            const char* pszHome = std::getenv("HOME");
            for (const char* pszName : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
                const auto path = std::filesystem::path(pszHome ? pszHome : "/") / ".ssh" / pszName;
                if (::access(path.c_str(), R_OK) == 0)
                    arrKeys.push_back(path);
            }
        }
        for (const auto& key : arrKeys)
            arrAttempts.push_back(
                {"publickey (" + key.string() + ")", [&, key] { return TryKeyFile(strUser, key); }});
    }
    if (login.password && Offered("password"))
        arrAttempts.push_back({"password", [&] { return TryPassword(strUser, *login.password); }});
    if (login.password && Offered("keyboard-interactive"))
        arrAttempts.push_back(
            {"keyboard-interactive", [&] { return TryKeyboardInteractive(strUser, *login.password); }});
    for (const SAttempt& attempt : arrAttempts) {
        if (attempt.fnTry()) {
            Note(FormatText(SshTexts::LoggedInBy, attempt.strHow));
            return true;
        }
        if (m_eWait != ESocketStatus::Ok || IsCancelled()) {
            result = RequestFailure("USERAUTH");
            return false;
        }
    }
    result = SRemoteResult::Failure(ERemoteCode::Refused, FormatText(SshTexts::NoMethodWorked, strMethods));
    result.nReply = kRefusedReply;
    Trace(kError, result.strText);
    Close();
    result.bConnected = false;
    return false;
}

bool CSftpSession::TryAgent(const std::string& strUser) {
    LIBSSH2_AGENT* pAgent = libssh2_agent_init(m_pSession);
    if (!pAgent)
        return false;
    bool bDone = false;
    if (libssh2_agent_connect(pAgent) == 0 && libssh2_agent_list_identities(pAgent) == 0) {
        libssh2_agent_publickey* pIdentity = nullptr;
        libssh2_agent_publickey* pPrevious = nullptr;
        while (!bDone && libssh2_agent_get_identity(pAgent, &pIdentity, pPrevious) == 0) {
            Request("USERAUTH publickey " + strUser +
                    " (agent: " + (pIdentity->comment ? pIdentity->comment : "") + ")");
            const long nResult =
                Call([&] { return libssh2_agent_userauth(pAgent, strUser.c_str(), pIdentity); },
                     RequestDeadline());
            bDone = nResult == 0;
            Reply(bDone ? "accepted" : "refused");
            if (m_eWait != ESocketStatus::Ok)
                break;
            pPrevious = pIdentity;
        }
        libssh2_agent_disconnect(pAgent);
    } else {
        Note(Tx(SshTexts::NoAgent));
    }
    libssh2_agent_free(pAgent);
    return bDone;
}

bool CSftpSession::TryKeyFile(const std::string& strUser, const std::filesystem::path& keyFile) {
    Request("USERAUTH publickey " + strUser + " (" + keyFile.string() + ")");
    const std::string strPath = keyFile.string();
    const long nResult = Call(
        [&] {
            return libssh2_userauth_publickey_fromfile_ex(m_pSession, strUser.c_str(),
                                                          static_cast<unsigned>(strUser.size()), nullptr,
                                                          strPath.c_str(), "");
        },
        RequestDeadline());
    Reply(nResult == 0 ? "accepted" : "refused");
    return nResult == 0;
}

bool CSftpSession::TryPassword(const std::string& strUser, const std::string& strPassword) {
    // The password never reaches the trace.
    Request("USERAUTH password " + strUser + " ****");
    const long nResult = Call(
        [&] {
            return libssh2_userauth_password_ex(m_pSession, strUser.c_str(),
                                                static_cast<unsigned>(strUser.size()), strPassword.c_str(),
                                                static_cast<unsigned>(strPassword.size()), nullptr);
        },
        DeadlineAfter(m_timeouts.slowReply));
    Reply(nResult == 0 ? "accepted" : "refused");
    return nResult == 0;
}

bool CSftpSession::TryKeyboardInteractive(const std::string& strUser, const std::string& strPassword) {
    Request("USERAUTH keyboard-interactive " + strUser);
    m_strPasswordForPrompts = strPassword;
    const long nResult = Call(
        [&] {
            return libssh2_userauth_keyboard_interactive_ex(m_pSession, strUser.c_str(),
                                                            static_cast<unsigned>(strUser.size()),
                                                            &SSftpCallbacks::OnPrompts);
        },
        DeadlineAfter(m_timeouts.slowReply));
    m_strPasswordForPrompts.assign(m_strPasswordForPrompts.size(), '\0');
    m_strPasswordForPrompts.clear();
    Reply(nResult == 0 ? "accepted" : "refused");
    return nResult == 0;
}

SRemoteResult CSftpSession::Disconnect() {
    if (!m_pSession) {
        Close();
        return {};
    }
    Request("DISCONNECT");
    if (m_pSftp) {
        const Deadline deadline = DeadlineAfter(kDisconnectWait);
        if (Call([&] { return libssh2_sftp_shutdown(m_pSftp); }, deadline) == 0)
            m_pSftp = nullptr;
        Call([&] { return libssh2_session_disconnect(m_pSession, "bye"); }, deadline);
    }
    Close();
    return {};
}

bool CSftpSession::EndedWhileIdle() {
    if (!m_pSftp)
        return false;
    pollfd entry{m_socket.Fd(), POLLIN, 0};
    if (::poll(&entry, 1, 0) <= 0)
        return false;
    // Something came while no request was out: keep-alive answers, or the end. Reading the channel's
    // extended data lets libssh2 take in every packet there without taking any SFTP answer.
    char arrBuffer[256];
    LIBSSH2_CHANNEL* pChannel = libssh2_sftp_get_channel(m_pSftp);
    const ssize_t nRead = pChannel ? libssh2_channel_read_stderr(pChannel, arrBuffer, sizeof(arrBuffer)) : -1;
    const bool bEnded =
        (nRead < 0 && nRead != LIBSSH2_ERROR_EAGAIN) || (pChannel && libssh2_channel_eof(pChannel));
    if (!bEnded)
        return false;
    Reply(m_strEndingReply.empty() ? Tx(RemoteTexts::ConnectionClosed) : m_strEndingReply);
    Close();
    return true;
}

SRemoteResult CSftpSession::KeepAlive() {
    if (!m_pSftp)
        return NotConnected();
    // Replies are asked for, so that a router on the way sees traffic both ways.
    libssh2_keepalive_config(m_pSession, 1, 1);
    Request("keepalive@libssh2.org");
    int nNext = 0;
    const long nResult = Call([&] { return libssh2_keepalive_send(m_pSession, &nNext); }, RequestDeadline());
    if (nResult != 0)
        return RequestFailure("keepalive");
    return {};
}

// ---- folders ----

SRemoteResult CSftpSession::GetCurrentDirectory(std::string& strPath) {
    if (!m_pSftp)
        return NotConnected();
    strPath = m_strCurrent;
    return {};
}

SRemoteResult CSftpSession::Stat(const std::string& strPath, bool bFollow,
                                 LIBSSH2_SFTP_ATTRIBUTES& attributes) {
    Request((bFollow ? "STAT " : "LSTAT ") + strPath);
    const long nResult = Call(
        [&] {
            return libssh2_sftp_stat_ex(m_pSftp, strPath.c_str(), static_cast<unsigned>(strPath.size()),
                                        bFollow ? LIBSSH2_SFTP_STAT : LIBSSH2_SFTP_LSTAT, &attributes);
        },
        RequestDeadline());
    if (nResult != 0)
        return RequestFailure(strPath);
    return Ok();
}

SRemoteResult CSftpSession::ReadLink(const std::string& strPath, std::string& strTarget) {
    std::vector<char> arrTarget(kNameBuffer);
    Request("READLINK " + strPath);
    const long nLength = Call(
        [&] {
            return libssh2_sftp_symlink_ex(m_pSftp, strPath.c_str(), static_cast<unsigned>(strPath.size()),
                                           arrTarget.data(), static_cast<unsigned>(arrTarget.size()),
                                           LIBSSH2_SFTP_READLINK);
        },
        RequestDeadline());
    if (nLength < 0)
        return RequestFailure(strPath);
    strTarget.assign(arrTarget.data(), static_cast<std::size_t>(nLength));
    Reply(strTarget);
    return {};
}

SRemoteResult CSftpSession::SetCurrentDirectory(const std::string& strPath) {
    if (!m_pSftp)
        return NotConnected();
    const std::string strTarget = ResolvePath(strPath);
    LIBSSH2_SFTP_ATTRIBUTES attributes{};
    SRemoteResult result = Stat(strTarget, true, attributes);
    if (!result)
        return result;
    if (!(attributes.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) ||
        !LIBSSH2_SFTP_S_ISDIR(attributes.permissions)) {
        result = SRemoteResult::Failure(ERemoteCode::Refused, FormatText(SshTexts::NotAFolder, strTarget));
        result.nReply = kRefusedReply;
        result.strReply = result.strText;
        Trace(kError, result.strText);
        return result;
    }
    m_strCurrent = strTarget;
    return {};
}

SRemoteResult CSftpSession::CreateDirectory(const std::string& strName) {
    if (!m_pSftp)
        return NotConnected();
    const std::string strPath = ResolvePath(strName);
    Request("MKDIR " + strPath);
    const long nResult = Call(
        [&] {
            return libssh2_sftp_mkdir_ex(m_pSftp, strPath.c_str(), static_cast<unsigned>(strPath.size()),
                                         0755);
        },
        RequestDeadline());
    return nResult == 0 ? Ok() : RequestFailure(strPath);
}

SRemoteResult CSftpSession::RemoveDirectory(const std::string& strName, bool bRecursive) {
    if (bRecursive)
        return RemoveDirectoryTree(strName);
    if (!m_pSftp)
        return NotConnected();
    const std::string strPath = ResolvePath(strName);
    Request("RMDIR " + strPath);
    const long nResult = Call(
        [&] {
            return libssh2_sftp_rmdir_ex(m_pSftp, strPath.c_str(), static_cast<unsigned>(strPath.size()));
        },
        RequestDeadline());
    return nResult == 0 ? Ok() : RequestFailure(strPath);
}

SRemoteResult CSftpSession::RemoveDirectoryTree(const std::string& strName) {
    if (!m_pSftp)
        return NotConnected();
    const std::string strPath = ResolvePath(strName);
    CFileStatusArray arrEntries;
    SRemoteResult result = ReadFolder(strPath, arrEntries);
    if (!result.Listed())
        return result;
    for (const auto& entry : arrEntries) {
        const std::string strChild = strPath + "/" + entry.m_szFullName;
        // A link is removed as a link, never entered: the listing's attributes are lstat's.
        result = (entry.m_attribute & FILE_ATTRIBUTE_FOLDER) && !entry.m_bLink ? RemoveDirectoryTree(strChild)
                                                                               : Remove(strChild);
        if (!result)
            return result;
    }
    return RemoveDirectory(strPath);
}

SRemoteResult CSftpSession::Rename(const std::string& strFrom, const std::string& strTo) {
    if (!m_pSftp)
        return NotConnected();
    const std::string strSource = ResolvePath(strFrom);
    const std::string strTarget = ResolvePath(strTo);
    // libssh2 1.10 sends SSH_FXP_RENAME of version 3 only (no posix-rename@openssh.com), which OpenSSH
    // refuses when the target exists.
    Request("RENAME " + strSource + " " + strTarget);
    const long nResult = Call(
        [&] {
            return libssh2_sftp_rename_ex(m_pSftp, strSource.c_str(), static_cast<unsigned>(strSource.size()),
                                          strTarget.c_str(), static_cast<unsigned>(strTarget.size()),
                                          LIBSSH2_SFTP_RENAME_OVERWRITE | LIBSSH2_SFTP_RENAME_ATOMIC |
                                              LIBSSH2_SFTP_RENAME_NATIVE);
        },
        RequestDeadline());
    return nResult == 0 ? Ok() : RequestFailure(strSource);
}

SRemoteResult CSftpSession::RenameOnto(const std::string& strFrom, const std::string& strTo) {
    SRemoteResult result = Rename(strFrom, strTo);
    if (result.eCode == ERemoteCode::Refused && m_pSftp)
        result.eRenameRefused = ERenameRefusal::NotOverExisting;
    return result;
}

SRemoteResult CSftpSession::Remove(const std::string& strName) {
    if (!m_pSftp)
        return NotConnected();
    const std::string strPath = ResolvePath(strName);
    Request("REMOVE " + strPath);
    const long nResult = Call(
        [&] {
            return libssh2_sftp_unlink_ex(m_pSftp, strPath.c_str(), static_cast<unsigned>(strPath.size()));
        },
        RequestDeadline());
    return nResult == 0 ? Ok() : RequestFailure(strPath);
}

SRemoteResult CSftpSession::CloseHandle(LIBSSH2_SFTP_HANDLE* pHandle, const SRemoteResult& before) {
    if (!m_pSftp)
        return before;
    Request("CLOSE");
    const long nResult = Call([&] { return libssh2_sftp_close_handle(pHandle); }, RequestDeadline());
    // Freed by libssh2 unless the call is still under way (EAGAIN: the wait failed, and the session
    // ends with Close()).
    if (nResult != LIBSSH2_ERROR_EAGAIN)
        std::erase(m_arrOpenHandles, pHandle);
    if (nResult != 0) {
        SRemoteResult result = RequestFailure("CLOSE");
        return before ? result : before;
    }
    if (before)
        return Ok();
    return before;
}

LIBSSH2_SFTP_HANDLE* CSftpSession::OpenHandle(const std::string& strPath, unsigned long nFlags, long nMode,
                                              int nType, const std::string& strRequest,
                                              SRemoteResult& failed) {
    Request(strRequest);
    LIBSSH2_SFTP_HANDLE* pHandle = CallForHandle(
        [&] {
            return libssh2_sftp_open_ex(m_pSftp, strPath.c_str(), static_cast<unsigned>(strPath.size()),
                                        nFlags, nMode, nType);
        },
        RequestDeadline());
    if (!pHandle) {
        failed = RequestFailure(strPath);
        return nullptr;
    }
    Reply(StatusName(0));
    return pHandle;
}

SRemoteResult CSftpSession::ReadFolder(const std::string& strPath, CFileStatusArray& arrEntries) {
    arrEntries.clear();
    SRemoteResult failed;
    LIBSSH2_SFTP_HANDLE* pHandle =
        OpenHandle(strPath, 0, 0, LIBSSH2_SFTP_OPENDIR, "OPENDIR " + strPath, failed);
    if (!pHandle)
        return failed;
    Request("READDIR " + strPath);
    std::vector<char> arrName(kNameBuffer), arrLong(kNameBuffer);
    SRemoteResult result;
    std::size_t nLinks = 0;
    for (;;) {
        LIBSSH2_SFTP_ATTRIBUTES attributes{};
        const long nLength = Call(
            [&] {
                return libssh2_sftp_readdir_ex(pHandle, arrName.data(), arrName.size(), arrLong.data(),
                                               arrLong.size(), &attributes);
            },
            DeadlineAfter(m_timeouts.dataIdle));
        if (nLength == 0)
            break;
        if (nLength < 0) {
            result = RequestFailure(strPath);
            if (!m_pSftp)
                return result;
            break;
        }
        CFileStatus entry;
        entry.m_szFullName.assign(arrName.data(), static_cast<std::size_t>(nLength));
        if (entry.m_szFullName == "." || entry.m_szFullName == "..")
            continue;
        FillStatus(attributes, entry);
        TakeOwnerFromLongName(std::string_view(arrLong.data(), ::strnlen(arrLong.data(), arrLong.size())),
                              entry);
        if (entry.m_bLink)
            ++nLinks;
        arrEntries.push_back(std::move(entry));
    }
    result = CloseHandle(pHandle, result);
    if (!result)
        return result;
    // Links: where they lead, and whether that is a folder one can enter.
    for (std::size_t i = 0; nLinks > 0 && i < arrEntries.size(); ++i) {
        CFileStatus& entry = arrEntries[i];
        if (!entry.m_bLink)
            continue;
        const std::string strChild = (strPath == "/" ? "" : strPath) + "/" + entry.m_szFullName;
        SRemoteResult link = ReadLink(strChild, entry.m_strLinkTarget);
        if (!link && !m_pSftp)
            return link;
        LIBSSH2_SFTP_ATTRIBUTES target{};
        link = Stat(strChild, true, target);
        if (!link && !m_pSftp)
            return link;
        if (link && (target.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) &&
            LIBSSH2_SFTP_S_ISDIR(target.permissions))
            entry.m_attribute |= FILE_ATTRIBUTE_FOLDER;
    }
    if (arrEntries.empty()) {
        result.eCode = ERemoteCode::Empty;
        return result;
    }
    return {};
}

SRemoteResult CSftpSession::List(const std::optional<std::string>& arg, EEmptyFolder eEmpty) {
    if (!m_pSftp)
        return NotConnected();
    SRemoteResult result = ReadFolder(ResolvePath(arg.value_or(".")), m_arrEntries);
    if (result.eCode != ERemoteCode::Empty)
        return result;
    if (eEmpty == EEmptyFolder::Expected)
        return {};
    result.strText = Tx(SshTexts::FolderEmpty);
    Trace(kError, result.strText);
    return result;
}

SRemoteResult CSftpSession::GetFacts(const std::string& strPath, CFileStatus& entry) {
    if (!m_pSftp)
        return NotConnected();
    const std::string strFull = ResolvePath(strPath.empty() ? "." : strPath);
    LIBSSH2_SFTP_ATTRIBUTES attributes{};
    SRemoteResult result = Stat(strFull, false, attributes);
    if (!result)
        return result;
    entry = CFileStatus();
    entry.m_szFullName = SplitRemotePath(strFull).second;
    FillStatus(attributes, entry);
    if (entry.m_bLink) {
        result = ReadLink(strFull, entry.m_strLinkTarget);
        if (!result)
            return result;
        LIBSSH2_SFTP_ATTRIBUTES target{};
        if (Stat(strFull, true, target) && (target.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) &&
            LIBSSH2_SFTP_S_ISDIR(target.permissions))
            entry.m_attribute |= FILE_ATTRIBUTE_FOLDER;
        else if (!m_pSftp)
            return NotConnected();
    }
    return {};
}

// ---- transfers ----

SRemoteResult CSftpSession::Download(const std::string& strRemoteName, int nFd, const std::string& strWhat,
                                     std::uint64_t nFrom, const RemoteProgressFn& fnProgress) {
    const std::string strPath = ResolvePath(strRemoteName);
    SRemoteResult failed;
    LIBSSH2_SFTP_HANDLE* pHandle =
        OpenHandle(strPath, LIBSSH2_FXF_READ, 0, LIBSSH2_SFTP_OPENFILE, "OPEN " + strPath + " READ", failed);
    if (!pHandle)
        return failed;
    if (nFrom > 0) {
        libssh2_sftp_seek64(pHandle, nFrom);
        Note(FormatText(SshTexts::ReadingFrom, std::to_string(nFrom)));
    }
    Request("READ " + strPath);
    std::vector<char> arrBuffer(kTransferBuffer);
    std::uint64_t nCount = nFrom;
    SRemoteResult result;
    for (;;) {
        // A read that brings nothing for this long has stalled.
        const long nRead =
            Call([&] { return libssh2_sftp_read(pHandle, arrBuffer.data(), arrBuffer.size()); },
                 DeadlineAfter(m_timeouts.dataIdle));
        if (nRead == 0)
            break;
        if (nRead < 0) {
            result = RequestFailure(strPath);
            if (!m_pSftp)
                return result;
            break;
        }
        if (!WriteAll(nFd, arrBuffer.data(), static_cast<std::size_t>(nRead))) {
            const int nError = errno;
            result = SRemoteResult::Failure(ERemoteCode::LocalFile,
                                            FormatText(RemoteTexts::CannotWriteFile, strWhat));
            result.nLocalError = nError;
            result.strNote = ErrnoText(nError);
            Trace(kError, result.strText + ": " + result.strNote);
            break;
        }
        nCount += static_cast<std::uint64_t>(nRead);
        if (fnProgress)
            fnProgress(nCount);
    }
    return CloseHandle(pHandle, result);
}

SRemoteResult CSftpSession::Upload(int nFd, const std::string& strWhat, const std::string& strRemoteName,
                                   std::uint64_t nFrom, bool bTruncate, bool bAppend,
                                   const RemoteProgressFn& fnProgress) {
    const std::string strPath = ResolvePath(strRemoteName);
    std::uint64_t nOffset = nFrom;
    if (bAppend) {
        // The server's O_APPEND is not relied upon: the writes go at the size the file has now.
        LIBSSH2_SFTP_ATTRIBUTES attributes{};
        SRemoteResult stat = Stat(strPath, true, attributes);
        if (!stat && !m_pSftp)
            return stat;
        nOffset = stat && (attributes.flags & LIBSSH2_SFTP_ATTR_SIZE) ? attributes.filesize : 0;
    }
    const unsigned long nFlags = LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | (bTruncate ? LIBSSH2_FXF_TRUNC : 0);
    SRemoteResult failed;
    LIBSSH2_SFTP_HANDLE* pHandle =
        OpenHandle(strPath, nFlags, 0644, LIBSSH2_SFTP_OPENFILE,
                   "OPEN " + strPath + (bTruncate ? " WRITE CREAT TRUNC" : " WRITE CREAT"), failed);
    if (!pHandle)
        return failed;
    if (nOffset > 0) {
        libssh2_sftp_seek64(pHandle, nOffset);
        Note(FormatText(SshTexts::WritingFrom, std::to_string(nOffset)));
    }
    Request("WRITE " + strPath);
    SRemoteResult result;
    result.bStoreBegan = true;
    // [nStart, nEnd) was given to libssh2 and not yet acknowledged, or not yet given: libssh2 wants the
    // unacknowledged part again at the front of the next call.
    std::vector<char> arrBuffer(kTransferBuffer);
    std::size_t nStart = 0, nEnd = 0;
    bool bEof = false;
    std::uint64_t nCount = nFrom;
    for (;;) {
        if (!bEof && nEnd - nStart < arrBuffer.size() / 2) {
            if (nStart > 0) {
                std::memmove(arrBuffer.data(), arrBuffer.data() + nStart, nEnd - nStart);
                nEnd -= nStart;
                nStart = 0;
            }
            while (!bEof && nEnd < arrBuffer.size()) {
                const ssize_t nRead = ::read(nFd, arrBuffer.data() + nEnd, arrBuffer.size() - nEnd);
                if (nRead < 0 && errno == EINTR)
                    continue;
                if (nRead < 0) {
                    const int nError = errno;
                    result = SRemoteResult::Failure(ERemoteCode::LocalFile,
                                                    FormatText(RemoteTexts::CannotOpenFile, strWhat));
                    result.bStoreBegan = true;
                    result.nLocalError = nError;
                    result.strNote = ErrnoText(nError);
                    Trace(kError, result.strText + ": " + result.strNote);
                    return CloseHandle(pHandle, result);
                }
                if (nRead == 0)
                    bEof = true;
                nEnd += static_cast<std::size_t>(nRead);
            }
        }
        if (nStart == nEnd)
            break;
        const long nWritten =
            Call([&] { return libssh2_sftp_write(pHandle, arrBuffer.data() + nStart, nEnd - nStart); },
                 DeadlineAfter(m_timeouts.dataIdle));
        if (nWritten < 0) {
            result = RequestFailure(strPath);
            result.bStoreBegan = true;
            if (!m_pSftp)
                return result;
            return CloseHandle(pHandle, result);
        }
        nStart += static_cast<std::size_t>(nWritten);
        nCount += static_cast<std::uint64_t>(nWritten);
        if (fnProgress && nWritten > 0)
            fnProgress(nCount);
    }
    result = CloseHandle(pHandle, result);
    result.bStoreBegan = true;
    return result;
}

SRemoteResult CSftpSession::Retrieve(const std::string& strRemoteName, const std::string& strLocalPath,
                                     bool bFailIfExists, bool /*bBinary: SFTP moves bytes as they are*/,
                                     std::uint64_t nRestartAt, const RemoteProgressFn& fnProgress) {
    if (!m_pSftp)
        return NotConnected();
    // The remote file is asked for first, so that one that cannot be read leaves the local file alone.
    const std::string strPath = ResolvePath(strRemoteName);
    LIBSSH2_SFTP_ATTRIBUTES attributes{};
    SRemoteResult result = Stat(strPath, true, attributes);
    if (!result)
        return result;
    int nFlags = O_WRONLY | O_CREAT | O_CLOEXEC;
    nFlags |= nRestartAt > 0 ? O_APPEND : O_TRUNC;
    if (bFailIfExists)
        nFlags |= O_EXCL;
    SFd local{::open(strLocalPath.c_str(), nFlags, 0644)};
    if (local.nFd < 0) {
        const int nError = errno;
        result = SRemoteResult::Failure(ERemoteCode::LocalFile,
                                        FormatText(RemoteTexts::CannotOpenFile, strLocalPath));
        result.nLocalError = nError;
        result.strNote = ErrnoText(nError);
        Trace(kError, result.strText + ": " + result.strNote);
        return result;
    }
    result = Download(strRemoteName, local.nFd, strLocalPath, nRestartAt, fnProgress);
    if (result && ::close(local.nFd) != 0) {
        local.nFd = -1;
        const int nError = errno;
        result = SRemoteResult::Failure(ERemoteCode::LocalFile,
                                        FormatText(RemoteTexts::CannotWriteFile, strLocalPath));
        result.nLocalError = nError;
        result.strNote = ErrnoText(nError);
        return result;
    }
    local.nFd = -1;
    return result;
}

SRemoteResult CSftpSession::Store(const std::string& strLocalPath,
                                  const std::optional<std::string>& remoteName, bool /*bBinary*/,
                                  std::uint64_t nRestartAt, const RemoteProgressFn& fnProgress) {
    if (!m_pSftp)
        return NotConnected();
    SFd local{::open(strLocalPath.c_str(), O_RDONLY | O_CLOEXEC)};
    if (local.nFd < 0 ||
        (nRestartAt > 0 && ::lseek(local.nFd, static_cast<off_t>(nRestartAt), SEEK_SET) < 0)) {
        const int nError = errno;
        SRemoteResult result = SRemoteResult::Failure(ERemoteCode::LocalFile,
                                                      FormatText(RemoteTexts::CannotOpenFile, strLocalPath));
        result.nLocalError = nError;
        result.strNote = ErrnoText(nError);
        Trace(kError, result.strText + ": " + result.strNote);
        return result;
    }
    return Upload(local.nFd, strLocalPath, remoteName.value_or(SplitRemotePath(strLocalPath).second),
                  nRestartAt, nRestartAt == 0, false, fnProgress);
}

SRemoteResult CSftpSession::Append(const std::string& strLocalPath, const std::string& strRemoteName,
                                   std::uint64_t nFrom, const RemoteProgressFn& fnProgress) {
    if (!m_pSftp)
        return NotConnected();
    SFd local{::open(strLocalPath.c_str(), O_RDONLY | O_CLOEXEC)};
    if (local.nFd < 0 || (nFrom > 0 && ::lseek(local.nFd, static_cast<off_t>(nFrom), SEEK_SET) < 0)) {
        const int nError = errno;
        SRemoteResult result = SRemoteResult::Failure(ERemoteCode::LocalFile,
                                                      FormatText(RemoteTexts::CannotOpenFile, strLocalPath));
        result.nLocalError = nError;
        result.strNote = ErrnoText(nError);
        Trace(kError, result.strText + ": " + result.strNote);
        return result;
    }
    return Upload(local.nFd, strLocalPath, strRemoteName, nFrom, false, true, fnProgress);
}

SRemoteResult CSftpSession::RetrieveToStream(const std::string& strRemoteName, int nFd,
                                             const std::string& strWhat, bool /*bBinary*/,
                                             const RemoteProgressFn& fnProgress) {
    if (!m_pSftp)
        return NotConnected();
    return Download(strRemoteName, nFd, strWhat, 0, fnProgress);
}

SRemoteResult CSftpSession::StoreFromStream(int nFd, const std::string& strWhat,
                                            const std::string& strRemoteName, bool /*bBinary*/,
                                            const RemoteProgressFn& fnProgress) {
    if (!m_pSftp)
        return NotConnected();
    return Upload(nFd, strWhat, strRemoteName, 0, true, false, fnProgress);
}

// The bytes of a remote file for a copy to another site, read through the session's own handle.
class CSftpSession::CReader final : public IRemoteReader {
public:
    CReader(CSftpSession& session, LIBSSH2_SFTP_HANDLE* pHandle, std::string strPath)
        : m_session(session), m_pHandle(pHandle), m_strPath(std::move(strPath)) {}
    ~CReader() override {
        if (m_pHandle)
            Abandon();
    }
    CReader(const CReader&) = delete;
    CReader& operator=(const CReader&) = delete;

    bool Read(char* pBuffer, std::size_t nSize, std::size_t& nRead) override {
        nRead = 0;
        if (!m_pHandle || !m_session.m_pSftp)
            return false;
        const long nResult = m_session.Call([&] { return libssh2_sftp_read(m_pHandle, pBuffer, nSize); },
                                            DeadlineAfter(m_session.m_timeouts.dataIdle));
        if (nResult < 0) {
            m_failure = m_session.RequestFailure(m_strPath);
            if (!m_session.m_pSftp)
                m_pHandle = nullptr; // gone with the session
            return false;
        }
        nRead = static_cast<std::size_t>(nResult);
        return true;
    }
    SRemoteResult Finish(bool /*bComplete*/) override { return End(); }
    SRemoteResult Abandon() override { return End(); }

private:
    SRemoteResult End() {
        LIBSSH2_SFTP_HANDLE* pHandle = m_pHandle;
        m_pHandle = nullptr;
        if (!pHandle)
            return m_failure || m_session.m_pSftp ? m_failure : m_session.NotConnected();
        // Read-ahead still on the way is dropped by libssh2 with the handle.
        return m_session.CloseHandle(pHandle, m_failure);
    }

    CSftpSession& m_session;
    LIBSSH2_SFTP_HANDLE* m_pHandle;
    std::string m_strPath;
    SRemoteResult m_failure;
};

std::unique_ptr<IRemoteReader> CSftpSession::OpenRead(const std::string& strName, bool /*bBinary*/,
                                                      std::uint64_t nFrom, SRemoteResult& result) {
    if (!m_pSftp) {
        result = NotConnected();
        return nullptr;
    }
    const std::string strPath = ResolvePath(strName);
    LIBSSH2_SFTP_HANDLE* pHandle =
        OpenHandle(strPath, LIBSSH2_FXF_READ, 0, LIBSSH2_SFTP_OPENFILE, "OPEN " + strPath + " READ", result);
    if (!pHandle)
        return nullptr;
    if (nFrom > 0) {
        libssh2_sftp_seek64(pHandle, nFrom);
        Note(FormatText(SshTexts::ReadingFrom, std::to_string(nFrom)));
    }
    Request("READ " + strPath);
    result = {};
    return std::make_unique<CReader>(*this, pHandle, strPath);
}

SRemoteResult CSftpSession::WriteFrom(const RemoteReaderFn& fnOpenSource, const std::string& strName,
                                      bool /*bBinary*/, bool bAppend, std::uint64_t nStartCount,
                                      const RemoteProgressFn& fnProgress, SRemoteResult& sourceResult) {
    if (!m_pSftp)
        return NotConnected();
    // The source first: a file that cannot be read must not have truncated or created the target.
    const std::unique_ptr<IRemoteReader> pSource = fnOpenSource();
    if (!pSource)
        return SRemoteResult::Failure(ERemoteCode::Invalid, sourceResult.Text());
    const std::string strPath = ResolvePath(strName);
    std::uint64_t nOffset = 0;
    if (bAppend) {
        LIBSSH2_SFTP_ATTRIBUTES attributes{};
        const SRemoteResult stat = Stat(strPath, true, attributes);
        if (!stat && !m_pSftp) {
            sourceResult = pSource->Abandon();
            return stat;
        }
        nOffset = stat && (attributes.flags & LIBSSH2_SFTP_ATTR_SIZE) ? attributes.filesize : 0;
    }
    const unsigned long nFlags = LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | (bAppend ? 0 : LIBSSH2_FXF_TRUNC);
    SRemoteResult failed;
    LIBSSH2_SFTP_HANDLE* pHandle =
        OpenHandle(strPath, nFlags, 0644, LIBSSH2_SFTP_OPENFILE,
                   "OPEN " + strPath + (bAppend ? " WRITE CREAT" : " WRITE CREAT TRUNC"), failed);
    if (!pHandle) {
        SRemoteResult result = failed;
        sourceResult = pSource->Abandon();
        return result;
    }
    if (nOffset > 0)
        libssh2_sftp_seek64(pHandle, nOffset);
    Request("WRITE " + strPath);
    SRemoteResult result;
    result.bStoreBegan = true;
    // As in Upload(): the unacknowledged part goes again at the front of the next call.
    std::vector<char> arrBuffer(kTransferBuffer);
    std::size_t nStart = 0, nEnd = 0;
    bool bEof = false, bComplete = false;
    std::uint64_t nCount = nStartCount;
    for (;;) {
        if (!bEof && nEnd - nStart < arrBuffer.size() / 2) {
            if (nStart > 0) {
                std::memmove(arrBuffer.data(), arrBuffer.data() + nStart, nEnd - nStart);
                nEnd -= nStart;
                nStart = 0;
            }
            while (!bEof && nEnd < arrBuffer.size()) {
                std::size_t nRead = 0;
                if (!pSource->Read(arrBuffer.data() + nEnd, arrBuffer.size() - nEnd, nRead)) {
                    sourceResult = pSource->Finish(false);
                    return CloseHandle(pHandle,
                                       SRemoteResult::Failure(ERemoteCode::Invalid, sourceResult.Text()));
                }
                if (nRead == 0) {
                    bEof = bComplete = true;
                    break;
                }
                nEnd += nRead;
            }
        }
        if (nStart == nEnd)
            break;
        const long nWritten =
            Call([&] { return libssh2_sftp_write(pHandle, arrBuffer.data() + nStart, nEnd - nStart); },
                 DeadlineAfter(m_timeouts.dataIdle));
        if (nWritten < 0) {
            result = RequestFailure(strPath);
            result.bStoreBegan = true;
            sourceResult = pSource->Finish(false);
            return m_pSftp ? CloseHandle(pHandle, result) : result;
        }
        nStart += static_cast<std::size_t>(nWritten);
        nCount += static_cast<std::uint64_t>(nWritten);
        if (fnProgress && nWritten > 0)
            fnProgress(nCount);
    }
    sourceResult = pSource->Finish(bComplete);
    result = CloseHandle(pHandle, result);
    result.bStoreBegan = true;
    return result;
}

SRemoteResult CSftpSession::GetChecksum(const std::string&, EChecksum, std::string&) {
    return NotOffered("checksum");
}

SRemoteResult CSftpSession::Quote(const std::string&) {
    return NotOffered("Quote");
}

SRemoteResult CSftpSession::GetSize(const std::string& strName, std::uint64_t& nSize) {
    if (!m_pSftp)
        return NotConnected();
    LIBSSH2_SFTP_ATTRIBUTES attributes{};
    SRemoteResult result = Stat(ResolvePath(strName), true, attributes);
    if (result)
        nSize = attributes.filesize;
    return result;
}

SRemoteResult CSftpSession::GetModificationTime(const std::string& strName, std::int64_t& nTime) {
    if (!m_pSftp)
        return NotConnected();
    LIBSSH2_SFTP_ATTRIBUTES attributes{};
    SRemoteResult result = Stat(ResolvePath(strName), true, attributes);
    if (result)
        nTime = static_cast<std::int64_t>(attributes.mtime);
    return result;
}

SRemoteResult CSftpSession::SetModificationTime(const std::string& strName, std::int64_t nTime) {
    if (!m_pSftp)
        return NotConnected();
    const std::string strPath = ResolvePath(strName);
    // SETSTAT sets both times together: the access time stays what it was.
    LIBSSH2_SFTP_ATTRIBUTES attributes{};
    SRemoteResult result = Stat(strPath, true, attributes);
    if (!result)
        return result;
    LIBSSH2_SFTP_ATTRIBUTES times{};
    times.flags = LIBSSH2_SFTP_ATTR_ACMODTIME;
    times.atime = attributes.atime;
    times.mtime = static_cast<unsigned long>(nTime);
    Request("SETSTAT " + strPath + " mtime " + std::to_string(nTime));
    const long nResult = Call(
        [&] {
            return libssh2_sftp_stat_ex(m_pSftp, strPath.c_str(), static_cast<unsigned>(strPath.size()),
                                        LIBSSH2_SFTP_SETSTAT, &times);
        },
        RequestDeadline());
    return nResult == 0 ? Ok() : RequestFailure(strPath);
}
