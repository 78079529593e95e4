#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

class CCancelEvent;
struct ssl_st;
struct ssl_ctx_st;
struct ssl_session_st;

using SteadyClock = std::chrono::steady_clock;
using Deadline = SteadyClock::time_point;

inline Deadline DeadlineAfter(std::chrono::milliseconds timeout) {
    return SteadyClock::now() + timeout;
}

enum class ESocketStatus {
    Ok,
    Closed,    // the peer closed its end (a receive of 0 bytes)
    TimedOut,  // the deadline passed first
    Cancelled, // the cancel event was set
    Failed,    // a system error; LastError() tells which
};

// An IPv4 or IPv6 socket address.
struct SSocketAddress {
    sockaddr_storage m_storage{};
    socklen_t m_nLength = 0;

    int Family() const { return m_storage.ss_family; }
    // Numeric host text: "127.0.0.1", "::1".
    std::string Host() const;
    int Port() const;
    void SetPort(int nPort);
    bool SameHost(const SSocketAddress& other) const;
    // 127.0.0.0/8, ::1, or an IPv4 loopback address mapped into IPv6.
    bool IsLoopback() const;

    static std::optional<SSocketAddress> FromNumeric(const std::string& strHost, int nPort);
};

// A non-blocking TCP socket whose every wait blocks in poll() until the socket is ready, the deadline
// passes, or the cancel event is set. Used by one thread at a time; the cancel event may be set from
// any thread. After StartTls() every send, receive and wait goes through TLS.
class CTcpSocket {
public:
    CTcpSocket() = default;
    ~CTcpSocket();
    CTcpSocket(CTcpSocket&& other) noexcept;
    CTcpSocket& operator=(CTcpSocket&& other) noexcept;
    CTcpSocket(const CTcpSocket&) = delete;
    CTcpSocket& operator=(const CTcpSocket&) = delete;

    void SetCancelEvent(const CCancelEvent* pCancel) { m_pCancel = pCancel; }

    // Resolves the host (a name or a numeric address) and tries each of its addresses in turn.
    ESocketStatus Connect(const std::string& strHost, int nPort, Deadline deadline);
    ESocketStatus Connect(const SSocketAddress& address, Deadline deadline);

    // Binds a new socket to `local` with a free port (the port of `local` is not used), then listens.
    bool Bind(const SSocketAddress& local);
    bool Listen(int nBacklog);
    // Waits for one connection on a listening socket.
    ESocketStatus Accept(CTcpSocket& accepted, Deadline deadline);

    // Sends all of it, or fails.
    ESocketStatus SendAll(const void* pData, std::size_t nSize, Deadline deadline);
    // Receives what is there, at most nCapacity bytes, waiting until something comes. Closed when the
    // peer has closed its end.
    ESocketStatus Receive(void* pBuffer, std::size_t nCapacity, std::size_t& nReceived, Deadline deadline);

    // Waits until the socket can be read (events POLLIN) or written (POLLOUT).
    ESocketStatus Wait(short nEvents, Deadline deadline);

    // Makes the connection a TLS client of `pContext`: the server's name (or address) for SNI and for
    // the certificate's check, and a session to resume (may be null). The certificate's verdict is left
    // for the caller (SSL_get_verify_result and the peer certificate of Tls()).
    ESocketStatus StartTls(ssl_ctx_st* pContext, const std::string& strHost, ssl_session_st* pReuse,
                           Deadline deadline);
    bool IsTls() const { return m_pTls != nullptr; }
    ssl_st* Tls() const;
    // "TLS 1.3, TLS_AES_256_GCM_SHA384"; empty without TLS.
    std::string TlsDescription() const;
    // What OpenSSL said about the last TLS failure (LastError() is then EPROTO).
    const std::string& TlsErrorText() const { return m_strTlsError; }
    // Sends close_notify and ends the sending side, then waits for the peer's close_notify or its end
    // until the deadline, so that the peer reads every byte before the socket closes. Nothing without TLS.
    ESocketStatus ShutdownTls(Deadline deadline);

    void ShutdownSend();
    void Close();
    bool IsOpen() const { return m_nFd >= 0; }
    int Fd() const { return m_nFd; }
    // errno of the last failure.
    int LastError() const { return m_nError; }

    std::optional<SSocketAddress> LocalAddress() const;
    std::optional<SSocketAddress> PeerAddress() const;

private:
    struct STls;
    struct STlsDeleter {
        void operator()(STls* pTls) const;
    };
    ESocketStatus Fail(int nError);
    // A failed TLS call: Closed, Failed with the system's error or with OpenSSL's text, or the status
    // of the wait that SSL_ERROR_WANT_READ / _WRITE asks for (Ok: call again).
    ESocketStatus TlsStep(int nResult, Deadline deadline);
    ESocketStatus PollFd(short nEvents, Deadline deadline);

    std::unique_ptr<STls, STlsDeleter> m_pTls; // on the heap: OpenSSL keeps no pointer into the moved socket
    std::string m_strTlsError;
    int m_nFd = -1;
    int m_nError = 0;
    const CCancelEvent* m_pCancel = nullptr;
};
