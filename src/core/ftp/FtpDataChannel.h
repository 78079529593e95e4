#pragma once

#include "net/CancelEvent.h"
#include "net/TcpSocket.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CFtpTlsContext;

// The data connection of one login (RFC 959 3.2): a passive one to the port the server named, or an
// active one the server makes to our listener; TLS on it (RFC 4217), and its close. The login's
// control connection negotiates it (PASV, EPSV, PORT, EPRT) and tells what failed; this class holds
// the socket and reports how each step ended.
class CFtpDataChannel {
public:
    // A fresh socket for the next data connection, whose waits watch pCancel; an older one is closed.
    void Open(CCancelEvent* pCancel, std::chrono::milliseconds tlsShutdownLimit);
    bool IsOpen() const { return m_pSocket != nullptr; }
    // Only while IsOpen().
    CTcpSocket& Socket() { return *m_pSocket; }

    // Passive: connects to the server's port; strHost and the port are what its reply named.
    ESocketStatus Connect(const SSocketAddress& target, const std::string& strHost, Deadline deadline);
    // Active: a listener on a free port of `local`. False with bBound false when the address could not
    // be bound, with it true when the socket could not listen.
    bool Listen(const SSocketAddress& local, std::optional<SSocketAddress>& listening, bool& bBound);
    // Active: the server's connection to the listener, which closes then. Only the server may
    // connect: a connection from another host is closed and told to fnForeign, and the wait goes on.
    ESocketStatus Accept(const std::optional<SSocketAddress>& server, Deadline deadline,
                         const std::function<void(const std::string& strHost)>& fnForeign);
    // TLS on the connection, resuming the control connection's session, checked against strHost.
    ESocketStatus StartTls(CFtpTlsContext& tls, const std::string& strHost, Deadline deadline);
    // The SHA-256 of the certificate the server presented on it; empty without TLS.
    std::string PeerCertificateSha256() const;

    // Closes the socket, after close_notify within tlsShutdownLimit when it runs over TLS; Close()
    // then forgets it, Shutdown() keeps it (closed) until the next Open() or Close().
    void Shutdown(std::chrono::milliseconds tlsShutdownLimit);
    void Close(std::chrono::milliseconds tlsShutdownLimit);

private:
    std::unique_ptr<CTcpSocket> m_pSocket;
    std::string m_strHost; // where a passive connection went; empty for an active one
    int m_nPort = -1;
};
