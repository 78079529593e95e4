#pragma once

#include "ftp/FtpSecurity.h"

#include <chrono>
#include <deque>
#include <string>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;
struct ssl_session_st;
struct x509_st;

// The TLS side of one FTP login: its OpenSSL context, the certificate checks of its handshakes, and
// the session of its control connection that every data connection resumes. FTPS servers insist on
// that resumption (vsftpd's require_ssl_reuse), so that nobody else can take over a data connection.
// With TLS 1.3 the server sends its sessions after the handshake, while replies or data are read;
// OpenSSL hands them over through the new-session callback. Used by the connection's thread only.
class CFtpTlsContext {
public:
    CFtpTlsContext() = default;
    ~CFtpTlsContext();
    CFtpTlsContext(const CFtpTlsContext&) = delete;
    CFtpTlsContext& operator=(const CFtpTlsContext&) = delete;

    // Trusts the system's authorities and those of strCaFile (when not empty). False, with strError,
    // when the file cannot be used.
    bool Init(const std::string& strCaFile, std::string& strError);
    ssl_ctx_st* Get() const { return m_pContext; }

    // Before each handshake: the verification problems found from now on belong to it.
    void BeginHandshake() { m_arrVerifyErrors.clear(); }
    // The control connection, whose session data connections resume; null when it has closed (the
    // sessions kept go then).
    void SetSessionSource(ssl_st* pSsl);
    // A session for the next data connection, with a reference the caller frees (SSL_SESSION_free):
    // a ticket not offered before when there is one, else a copy of the control connection's last
    // TLS 1.3 ticket, else the control connection's session (TLS 1.2: resumed by its id); null when
    // there is none.
    ssl_session_st* TakeSession();

    // What is wrong with the certificate of the handshake just made with strHost; empty when it
    // verifies against the trusted authorities, names the host and is valid now.
    std::vector<ECertificateProblem> Problems(ssl_st* pSsl, x509_st* pCertificate,
                                              const std::string& strHost) const;

private:
    static constexpr std::size_t kMaxSessions = 8;
    static int OnNewSession(ssl_st* pSsl, ssl_session_st* pSession);
    void ForgetSessions();
    static int OnVerify(int nPreverifyOk, struct x509_store_ctx_st* pStore);

    ssl_ctx_st* m_pContext = nullptr;
    ssl_st* m_pSessionSource = nullptr;
    std::deque<ssl_session_st*> m_sessions;     // oldest first, each with a reference of ours
    ssl_session_st* m_pControlTicket = nullptr; // a copy, never offered itself (TLS 1.3 only)
    std::vector<int> m_arrVerifyErrors;
};

class CTcpSocket;

// Whether the peer on `socket` (which has sent nothing) answers a TLS hello with a handshake: a server
// that speaks TLS at once. The socket runs TLS afterwards, or has failed; either way it is for closing.
bool AnswersTls(CTcpSocket& socket, const std::string& strHost,
                std::chrono::steady_clock::time_point deadline);

SCertificateInfo CertificateInfoOf(x509_st* pCertificate);
// "AB:CD:..." of the DER form; empty for null.
std::string CertificateSha256(x509_st* pCertificate);
