#include "ftp/FtpDataChannel.h"

#include "ftp/FtpTls.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

void CFtpDataChannel::Open(CCancelEvent* pCancel, std::chrono::milliseconds tlsShutdownLimit) {
    Close(tlsShutdownLimit);
    m_pSocket = std::make_unique<CTcpSocket>();
    m_pSocket->SetCancelEvent(pCancel);
}

ESocketStatus CFtpDataChannel::Connect(const SSocketAddress& target, const std::string& strHost,
                                       Deadline deadline) {
    m_strHost = strHost;
    m_nPort = target.Port();
    return m_pSocket->Connect(target, deadline);
}

bool CFtpDataChannel::Listen(const SSocketAddress& local, std::optional<SSocketAddress>& listening,
                             bool& bBound) {
    bBound = m_pSocket->Bind(local);
    if (!bBound)
        return false;
    return m_pSocket->Listen(5) && (listening = m_pSocket->LocalAddress());
}

ESocketStatus CFtpDataChannel::Accept(const std::optional<SSocketAddress>& server, Deadline deadline,
                                      const std::function<void(const std::string& strHost)>& fnForeign) {
    for (;;) {
        CTcpSocket accepted;
        ESocketStatus eStatus = m_pSocket->Accept(accepted, deadline);
        if (eStatus != ESocketStatus::Ok)
            return eStatus;
        // Anyone else who finds the port would receive our file.
        std::optional<SSocketAddress> from = accepted.PeerAddress();
        if (server && from && !from->SameHost(*server)) {
            fnForeign(from->Host());
            continue;
        }
        *m_pSocket = std::move(accepted); // the listener closes here
        return ESocketStatus::Ok;
    }
}

ESocketStatus CFtpDataChannel::StartTls(CFtpTlsContext& tls, const std::string& strHost, Deadline deadline) {
    tls.BeginHandshake();
    SSL_SESSION* pSession = tls.TakeSession();
    ESocketStatus eStatus = m_pSocket->StartTls(tls.Get(), strHost, pSession, deadline);
    SSL_SESSION_free(pSession);
    return eStatus;
}

std::string CFtpDataChannel::PeerCertificateSha256() const {
    if (!m_pSocket || !m_pSocket->IsTls())
        return {};
    std::unique_ptr<X509, decltype(&X509_free)> pCertificate(SSL_get1_peer_certificate(m_pSocket->Tls()),
                                                             &X509_free);
    return CertificateSha256(pCertificate.get());
}

void CFtpDataChannel::Shutdown(std::chrono::milliseconds tlsShutdownLimit) {
    if (!m_pSocket)
        return;
    // vsftpd takes an upload without the client's close_notify for a truncated one (426).
    if (m_pSocket->IsTls())
        m_pSocket->ShutdownTls(DeadlineAfter(tlsShutdownLimit));
    else
        m_pSocket->ShutdownSend();
    m_pSocket->Close();
}

void CFtpDataChannel::Close(std::chrono::milliseconds tlsShutdownLimit) {
    if (m_pSocket) {
        Shutdown(tlsShutdownLimit);
        m_pSocket.reset();
    }
    m_strHost.clear();
    m_nPort = -1;
}
