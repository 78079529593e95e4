#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

class CCancelEvent;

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
// any thread.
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

    void ShutdownSend();
    void Close();
    bool IsOpen() const { return m_nFd >= 0; }
    int Fd() const { return m_nFd; }
    // errno of the last failure.
    int LastError() const { return m_nError; }

    std::optional<SSocketAddress> LocalAddress() const;
    std::optional<SSocketAddress> PeerAddress() const;

private:
    ESocketStatus Fail(int nError);

    int m_nFd = -1;
    int m_nError = 0;
    const CCancelEvent* m_pCancel = nullptr;
};

// The system's text for an errno value.
std::string ErrorText(int nError);
