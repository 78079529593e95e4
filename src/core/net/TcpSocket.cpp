#include "net/TcpSocket.h"

#include "net/CancelEvent.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace {

int OpenSocket(int nFamily) {
    return socket(nFamily, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
}

int RemainingMs(Deadline deadline) {
    auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (remaining <= 0)
        return 0;
    return remaining > INT_MAX ? INT_MAX : static_cast<int>(remaining);
}

// The queue of OpenSSL's errors of this thread as one line, emptied.
std::string TakeOpenSslErrors() {
    std::string strText;
    while (unsigned long nError = ERR_get_error()) {
        char szBuffer[256] = {};
        ERR_error_string_n(nError, szBuffer, sizeof szBuffer);
        if (!strText.empty())
            strText += "; ";
        strText += szBuffer;
    }
    return strText;
}

} // namespace

struct CTcpSocket::STls {
    SSL* pSsl = nullptr;
    // After a fatal error OpenSSL must not be asked for a close_notify.
    bool bFatal = false;
    ~STls() { SSL_free(pSsl); }
};

void CTcpSocket::STlsDeleter::operator()(STls* pTls) const {
    delete pTls;
}

std::string SSocketAddress::Host() const {
    char szHost[INET6_ADDRSTRLEN] = {};
    if (Family() == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&m_storage)->sin_addr, szHost,
                  sizeof szHost);
    else if (Family() == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&m_storage)->sin6_addr, szHost,
                  sizeof szHost);
    return szHost;
}

int SSocketAddress::Port() const {
    if (Family() == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&m_storage)->sin_port);
    if (Family() == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&m_storage)->sin6_port);
    return -1;
}

void SSocketAddress::SetPort(int nPort) {
    if (Family() == AF_INET)
        reinterpret_cast<sockaddr_in*>(&m_storage)->sin_port = htons(static_cast<std::uint16_t>(nPort));
    else if (Family() == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&m_storage)->sin6_port = htons(static_cast<std::uint16_t>(nPort));
}

bool SSocketAddress::SameHost(const SSocketAddress& other) const {
    return Family() == other.Family() && Host() == other.Host();
}

bool SSocketAddress::IsLoopback() const {
    if (Family() == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(&m_storage)->sin_addr.s_addr) >> 24) == 127;
    if (Family() == AF_INET6) {
        const in6_addr& address = reinterpret_cast<const sockaddr_in6*>(&m_storage)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&address))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&address) && address.s6_addr[12] == 127;
    }
    return false;
}

std::optional<SSocketAddress> SSocketAddress::FromNumeric(const std::string& strHost, int nPort) {
    SSocketAddress address;
    auto* p4 = reinterpret_cast<sockaddr_in*>(&address.m_storage);
    auto* p6 = reinterpret_cast<sockaddr_in6*>(&address.m_storage);
    if (inet_pton(AF_INET, strHost.c_str(), &p4->sin_addr) == 1) {
        p4->sin_family = AF_INET;
        address.m_nLength = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, strHost.c_str(), &p6->sin6_addr) == 1) {
        p6->sin6_family = AF_INET6;
        address.m_nLength = sizeof(sockaddr_in6);
    } else {
        return std::nullopt;
    }
    address.SetPort(nPort);
    return address;
}

CTcpSocket::~CTcpSocket() {
    Close();
}

CTcpSocket::CTcpSocket(CTcpSocket&& other) noexcept
    : m_pTls(std::move(other.m_pTls)), m_nFd(std::exchange(other.m_nFd, -1)), m_nError(other.m_nError),
      m_pCancel(other.m_pCancel) {}

CTcpSocket& CTcpSocket::operator=(CTcpSocket&& other) noexcept {
    if (this != &other) {
        Close();
        m_pTls = std::move(other.m_pTls);
        m_nFd = std::exchange(other.m_nFd, -1);
        m_nError = other.m_nError;
        m_pCancel = other.m_pCancel;
    }
    return *this;
}

ESocketStatus CTcpSocket::Fail(int nError) {
    m_nError = nError;
    return ESocketStatus::Failed;
}

ESocketStatus CTcpSocket::Wait(short nEvents, Deadline deadline) {
    // Bytes OpenSSL has already taken from the socket would never wake poll().
    if (m_pTls && (nEvents & POLLIN) != 0 && SSL_pending(m_pTls->pSsl) > 0)
        return m_pCancel != nullptr && m_pCancel->IsSet() ? ESocketStatus::Cancelled : ESocketStatus::Ok;
    return PollFd(nEvents, deadline);
}

ESocketStatus CTcpSocket::PollFd(short nEvents, Deadline deadline) {
    for (;;) {
        if (m_pCancel != nullptr && m_pCancel->IsSet())
            return ESocketStatus::Cancelled;
        pollfd fds[2] = {{m_nFd, nEvents, 0}, {m_pCancel ? m_pCancel->Fd() : -1, POLLIN, 0}};
        int nResult = poll(fds, 2, RemainingMs(deadline));
        if (nResult < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        if (fds[1].revents != 0)
            return ESocketStatus::Cancelled;
        if (fds[0].revents != 0)
            return ESocketStatus::Ok; // errors and hang-ups show up in the call that follows
        if (SteadyClock::now() >= deadline)
            return ESocketStatus::TimedOut;
    }
}

ESocketStatus CTcpSocket::Connect(const SSocketAddress& address, Deadline deadline) {
    Close();
    m_nFd = OpenSocket(address.Family());
    if (m_nFd < 0)
        return Fail(errno);
    if (connect(m_nFd, reinterpret_cast<const sockaddr*>(&address.m_storage), address.m_nLength) == 0)
        return ESocketStatus::Ok;
    if (errno != EINPROGRESS) {
        int nError = errno;
        Close();
        return Fail(nError);
    }
    ESocketStatus eStatus = Wait(POLLOUT, deadline);
    if (eStatus != ESocketStatus::Ok) {
        Close();
        return eStatus;
    }
    int nError = 0;
    socklen_t nLength = sizeof nError;
    if (getsockopt(m_nFd, SOL_SOCKET, SO_ERROR, &nError, &nLength) != 0)
        nError = errno;
    if (nError != 0) {
        Close();
        return Fail(nError);
    }
    int nOne = 1;
    setsockopt(m_nFd, IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof nOne);
    return ESocketStatus::Ok;
}

ESocketStatus CTcpSocket::Connect(const std::string& strHost, int nPort, Deadline deadline) {
    if (auto numeric = SSocketAddress::FromNumeric(strHost, nPort))
        return Connect(*numeric, deadline);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* pList = nullptr;
    std::string strPort = std::to_string(nPort);
    // The name lookup itself cannot be interrupted; the resolver's own time limits bound it.
    int nResult = getaddrinfo(strHost.c_str(), strPort.c_str(), &hints, &pList);
    if (nResult != 0)
        return Fail(nResult == EAI_SYSTEM ? errno : EHOSTUNREACH);
    ESocketStatus eStatus = Fail(EHOSTUNREACH);
    for (addrinfo* p = pList; p != nullptr; p = p->ai_next) {
        SSocketAddress address;
        std::memcpy(&address.m_storage, p->ai_addr, p->ai_addrlen);
        address.m_nLength = p->ai_addrlen;
        eStatus = Connect(address, deadline);
        if (eStatus == ESocketStatus::Ok || eStatus == ESocketStatus::Cancelled ||
            eStatus == ESocketStatus::TimedOut)
            break;
    }
    freeaddrinfo(pList);
    return eStatus;
}

bool CTcpSocket::Bind(const SSocketAddress& local) {
    Close();
    m_nFd = OpenSocket(local.Family());
    if (m_nFd < 0) {
        Fail(errno);
        return false;
    }
    SSocketAddress any = local;
    any.SetPort(0);
    if (bind(m_nFd, reinterpret_cast<const sockaddr*>(&any.m_storage), any.m_nLength) != 0) {
        int nError = errno;
        Close();
        Fail(nError);
        return false;
    }
    return true;
}

bool CTcpSocket::Listen(int nBacklog) {
    if (listen(m_nFd, nBacklog) != 0) {
        Fail(errno);
        return false;
    }
    return true;
}

ESocketStatus CTcpSocket::Accept(CTcpSocket& accepted, Deadline deadline) {
    for (;;) {
        int nFd = accept4(m_nFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (nFd >= 0) {
            accepted.Close();
            accepted.m_nFd = nFd;
            accepted.m_pCancel = m_pCancel;
            return ESocketStatus::Ok;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Fail(errno);
        ESocketStatus eStatus = Wait(POLLIN, deadline);
        if (eStatus != ESocketStatus::Ok)
            return eStatus;
    }
}

ESocketStatus CTcpSocket::SendAll(const void* pData, std::size_t nSize, Deadline deadline) {
    const char* p = static_cast<const char*>(pData);
    if (m_pTls) {
        while (nSize > 0) {
            std::size_t nWritten = 0;
            errno = 0; // SSL_ERROR_SYSCALL without a system error is the peer's end
            int nResult = SSL_write_ex(m_pTls->pSsl, p, nSize, &nWritten);
            if (nResult == 1) {
                p += nWritten;
                nSize -= nWritten;
                continue;
            }
            ESocketStatus eStatus = TlsStep(nResult, deadline);
            if (eStatus == ESocketStatus::Closed)
                return Fail(EPIPE);
            if (eStatus != ESocketStatus::Ok)
                return eStatus;
        }
        return ESocketStatus::Ok;
    }
    while (nSize > 0) {
        ssize_t nSent = send(m_nFd, p, nSize, MSG_NOSIGNAL);
        if (nSent > 0) {
            p += nSent;
            nSize -= static_cast<std::size_t>(nSent);
            continue;
        }
        if (nSent < 0 && errno == EINTR)
            continue;
        if (nSent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return Fail(errno);
        ESocketStatus eStatus = Wait(POLLOUT, deadline);
        if (eStatus != ESocketStatus::Ok)
            return eStatus;
    }
    return ESocketStatus::Ok;
}

ESocketStatus CTcpSocket::Receive(void* pBuffer, std::size_t nCapacity, std::size_t& nReceived,
                                  Deadline deadline) {
    nReceived = 0;
    if (m_pTls) {
        for (;;) {
            if (m_pCancel != nullptr && m_pCancel->IsSet())
                return ESocketStatus::Cancelled;
            errno = 0;
            int nResult = SSL_read_ex(m_pTls->pSsl, pBuffer, nCapacity, &nReceived);
            if (nResult == 1)
                return ESocketStatus::Ok;
            ESocketStatus eStatus = TlsStep(nResult, deadline);
            if (eStatus != ESocketStatus::Ok)
                return eStatus;
        }
    }
    for (;;) {
        ssize_t nGot = recv(m_nFd, pBuffer, nCapacity, 0);
        if (nGot > 0) {
            nReceived = static_cast<std::size_t>(nGot);
            return ESocketStatus::Ok;
        }
        if (nGot == 0)
            return ESocketStatus::Closed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Fail(errno);
        ESocketStatus eStatus = Wait(POLLIN, deadline);
        if (eStatus != ESocketStatus::Ok)
            return eStatus;
    }
}

ESocketStatus CTcpSocket::TlsStep(int nResult, Deadline deadline) {
    int nError = errno;
    switch (SSL_get_error(m_pTls->pSsl, nResult)) {
    case SSL_ERROR_WANT_READ:
        return PollFd(POLLIN, deadline);
    case SSL_ERROR_WANT_WRITE:
        return PollFd(POLLOUT, deadline);
    case SSL_ERROR_ZERO_RETURN:
        return ESocketStatus::Closed;
    case SSL_ERROR_SYSCALL:
        ERR_clear_error();
        if (nError == EINTR)
            return ESocketStatus::Ok;
        m_pTls->bFatal = true;
        // No error code: the peer ended the TCP connection.
        return nError == 0 ? ESocketStatus::Closed : Fail(nError);
    default:
        m_pTls->bFatal = true;
        m_strTlsError = TakeOpenSslErrors();
        return Fail(EPROTO);
    }
}

ESocketStatus CTcpSocket::StartTls(ssl_ctx_st* pContext, const std::string& strHost, ssl_session_st* pReuse,
                                   Deadline deadline) {
    m_pTls.reset();
    m_strTlsError.clear();
    ERR_clear_error();
    std::unique_ptr<STls, STlsDeleter> pTls(new STls);
    pTls->pSsl = SSL_new(pContext);
    if (pTls->pSsl == nullptr || SSL_set_fd(pTls->pSsl, m_nFd) != 1) {
        m_strTlsError = TakeOpenSslErrors();
        return Fail(EPROTO);
    }
    X509_VERIFY_PARAM* pParam = SSL_get0_param(pTls->pSsl);
    if (SSocketAddress::FromNumeric(strHost, 0).has_value()) {
        X509_VERIFY_PARAM_set1_ip_asc(pParam, strHost.c_str());
    } else {
        // Server Name Indication carries names only, never addresses (RFC 6066).
        SSL_set_tlsext_host_name(pTls->pSsl, strHost.c_str());
        X509_VERIFY_PARAM_set1_host(pParam, strHost.c_str(), strHost.size());
    }
    if (pReuse != nullptr)
        SSL_set_session(pTls->pSsl, pReuse);
    m_pTls = std::move(pTls);
    for (;;) {
        errno = 0;
        int nResult = SSL_connect(m_pTls->pSsl);
        if (nResult == 1)
            return ESocketStatus::Ok;
        ESocketStatus eStatus = TlsStep(nResult, deadline);
        if (eStatus == ESocketStatus::Closed) {
            m_strTlsError = "the server closed the connection during the handshake";
            eStatus = Fail(EPROTO);
        }
        if (eStatus != ESocketStatus::Ok) {
            m_pTls.reset();
            return eStatus;
        }
    }
}

ssl_st* CTcpSocket::Tls() const {
    return m_pTls ? m_pTls->pSsl : nullptr;
}

std::string CTcpSocket::TlsDescription() const {
    if (!m_pTls)
        return {};
    std::string strVersion = SSL_get_version(m_pTls->pSsl); // "TLSv1.3"
    if (strVersion.starts_with("TLSv"))
        strVersion = "TLS " + strVersion.substr(4);
    return strVersion + ", " + SSL_get_cipher_name(m_pTls->pSsl);
}

ESocketStatus CTcpSocket::ShutdownTls(Deadline deadline) {
    if (!m_pTls || m_pTls->bFatal || m_nFd < 0)
        return ESocketStatus::Ok;
    for (;;) {
        errno = 0;
        int nResult = SSL_shutdown(m_pTls->pSsl);
        if (nResult == 1)
            return ESocketStatus::Ok; // both close_notify alerts went
        if (nResult == 0)
            break; // ours is sent
        ESocketStatus eStatus = TlsStep(nResult, deadline);
        if (eStatus != ESocketStatus::Ok)
            return eStatus;
    }
    // Closing now with the peer's alert unread would reset the connection, and a reset can make the
    // peer's system drop our last bytes before the server has read them.
    shutdown(m_nFd, SHUT_WR);
    char szBuffer[4096];
    for (;;) {
        std::size_t nReceived = 0;
        errno = 0;
        int nResult = SSL_read_ex(m_pTls->pSsl, szBuffer, sizeof szBuffer, &nReceived);
        // A peer that goes on sending is not waited for beyond the deadline either.
        if (nResult == 1 && SteadyClock::now() >= deadline)
            return ESocketStatus::TimedOut;
        if (nResult == 1)
            continue;
        ESocketStatus eStatus = TlsStep(nResult, deadline);
        if (eStatus == ESocketStatus::Closed)
            return ESocketStatus::Ok;
        if (eStatus != ESocketStatus::Ok)
            return eStatus;
    }
}

void CTcpSocket::ShutdownSend() {
    if (m_nFd >= 0)
        shutdown(m_nFd, SHUT_WR);
}

void CTcpSocket::Close() {
    m_pTls.reset();
    if (m_nFd >= 0) {
        close(m_nFd);
        m_nFd = -1;
    }
}

std::optional<SSocketAddress> CTcpSocket::LocalAddress() const {
    SSocketAddress address;
    address.m_nLength = sizeof address.m_storage;
    if (m_nFd < 0 ||
        getsockname(m_nFd, reinterpret_cast<sockaddr*>(&address.m_storage), &address.m_nLength) != 0)
        return std::nullopt;
    return address;
}

std::optional<SSocketAddress> CTcpSocket::PeerAddress() const {
    SSocketAddress address;
    address.m_nLength = sizeof address.m_storage;
    if (m_nFd < 0 ||
        getpeername(m_nFd, reinterpret_cast<sockaddr*>(&address.m_storage), &address.m_nLength) != 0)
        return std::nullopt;
    return address;
}
