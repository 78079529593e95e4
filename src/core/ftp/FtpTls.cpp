#include "ftp/FtpTls.h"

#include "ftp/FtpTexts.h"
#include "net/TcpSocket.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

std::string NameText(const X509_NAME* pName) {
    BIO* pBio = BIO_new(BIO_s_mem());
    if (pBio == nullptr)
        return {};
    // One line; UTF-8 names stay as they are instead of becoming \XX escapes.
    X509_NAME_print_ex(pBio, pName, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    char* pData = nullptr;
    long nSize = BIO_get_mem_data(pBio, &pData);
    std::string strText(pData, nSize > 0 ? static_cast<std::size_t>(nSize) : 0);
    BIO_free(pBio);
    return strText;
}

std::int64_t TimeOf(const ASN1_TIME* pTime) {
    std::tm tmValue{};
    if (pTime == nullptr || ASN1_TIME_to_tm(pTime, &tmValue) != 1)
        return 0;
    return static_cast<std::int64_t>(timegm(&tmValue));
}

void AddProblem(std::vector<ECertificateProblem>& problems, ECertificateProblem eProblem) {
    if (std::find(problems.begin(), problems.end(), eProblem) == problems.end())
        problems.push_back(eProblem);
}

} // namespace

const char* CertificateProblemText(ECertificateProblem eProblem) {
    switch (eProblem) {
    case ECertificateProblem::Untrusted:
        return Tx(FtpTexts::CertificateUntrusted);
    case ECertificateProblem::HostMismatch:
        return Tx(FtpTexts::CertificateHostMismatch);
    case ECertificateProblem::NotValidNow:
        return Tx(FtpTexts::CertificateNotValidNow);
    case ECertificateProblem::Changed:
        return Tx(FtpTexts::CertificateChanged);
    }
    return "";
}

std::string CertificateProblemsText(const std::vector<ECertificateProblem>& problems) {
    std::string strText;
    for (ECertificateProblem eProblem : problems) {
        if (!strText.empty())
            strText += ", ";
        strText += CertificateProblemText(eProblem);
    }
    return strText;
}

CFtpTlsContext::~CFtpTlsContext() {
    ForgetSessions();
    SSL_CTX_free(m_pContext);
}

bool CFtpTlsContext::Init(const std::string& strCaFile, std::string& strError) {
    ERR_clear_error();
    m_pContext = SSL_CTX_new(TLS_client_method());
    if (m_pContext == nullptr) {
        strError = "SSL_CTX_new";
        return false;
    }
    SSL_CTX_set_min_proto_version(m_pContext, TLS1_2_VERSION);
    // A data connection ends with the TCP close on some servers; its completeness is told by the
    // server's final reply, not by the close_notify.
    SSL_CTX_set_options(m_pContext, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_app_data(m_pContext, this);
    SSL_CTX_set_session_cache_mode(m_pContext, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(m_pContext, &CFtpTlsContext::OnNewSession);
    // The handshake always completes: the verdict on the certificate is ours to make after it, with the
    // trusted fingerprints and the judge, and before the login sends a password.
    SSL_CTX_set_verify(m_pContext, SSL_VERIFY_NONE, &CFtpTlsContext::OnVerify);
    SSL_CTX_set_default_verify_paths(m_pContext);
    if (!strCaFile.empty() && SSL_CTX_load_verify_locations(m_pContext, strCaFile.c_str(), nullptr) != 1) {
        char szBuffer[256] = {};
        ERR_error_string_n(ERR_get_error(), szBuffer, sizeof szBuffer);
        ERR_clear_error();
        strError = strCaFile + ": " + szBuffer;
        return false;
    }
    return true;
}

int CFtpTlsContext::OnVerify(int nPreverifyOk, X509_STORE_CTX* pStore) {
    if (nPreverifyOk == 0) {
        auto* pSsl =
            static_cast<SSL*>(X509_STORE_CTX_get_ex_data(pStore, SSL_get_ex_data_X509_STORE_CTX_idx()));
        auto* pThis =
            pSsl ? static_cast<CFtpTlsContext*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(pSsl))) : nullptr;
        if (pThis != nullptr)
            pThis->m_arrVerifyErrors.push_back(X509_STORE_CTX_get_error(pStore));
    }
    return 1; // go on: every problem is found, not just the first
}

int CFtpTlsContext::OnNewSession(SSL* pSsl, SSL_SESSION* pSession) {
    auto* pThis = static_cast<CFtpTlsContext*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(pSsl)));
    if (pThis == nullptr || pThis->m_pSessionSource == nullptr)
        return 0;
    // Data connections bring sessions too: with TLS 1.3 a server that keeps its sessions takes each
    // one once only (vsftpd does), so every data connection needs one not used before.
    pThis->m_sessions.push_back(pSession);
    // The last ticket of the control connection, unused, for when those run out (see TakeSession).
    if (pSsl == pThis->m_pSessionSource && SSL_SESSION_get_protocol_version(pSession) >= TLS1_3_VERSION) {
        SSL_SESSION_free(pThis->m_pControlTicket);
        pThis->m_pControlTicket = SSL_SESSION_dup(pSession);
    }
    while (pThis->m_sessions.size() > kMaxSessions) {
        SSL_SESSION_free(pThis->m_sessions.front());
        pThis->m_sessions.pop_front();
    }
    return 1; // the session is ours now
}

void CFtpTlsContext::SetSessionSource(SSL* pSsl) {
    m_pSessionSource = pSsl;
    if (pSsl == nullptr)
        ForgetSessions();
}

void CFtpTlsContext::ForgetSessions() {
    for (SSL_SESSION* pSession : m_sessions)
        SSL_SESSION_free(pSession);
    m_sessions.clear();
    SSL_SESSION_free(m_pControlTicket);
    m_pControlTicket = nullptr;
}

SSL_SESSION* CFtpTlsContext::TakeSession() {
    while (!m_sessions.empty()) {
        SSL_SESSION* pSession = m_sessions.front();
        if (!SSL_SESSION_is_resumable(pSession)) {
            SSL_SESSION_free(pSession);
            m_sessions.pop_front();
            continue;
        }
        // A TLS 1.2 session is resumed by its id as often as needed; a TLS 1.3 ticket once.
        if (SSL_SESSION_get_protocol_version(pSession) >= TLS1_3_VERSION)
            m_sessions.pop_front();
        else
            SSL_SESSION_up_ref(pSession);
        return pSession;
    }
    // No fresh ticket left. A server that sends none on data connections and ties them to the control
    // connection (proftpd: only a ticket issued there, and it accepts one again) needs a control
    // connection's ticket once more. OpenSSL marks a TLS 1.3 session it has resumed as spent, and one
    // that is spent is not offered at all (a full handshake, refused as "did not reuse"), so each data
    // connection gets a copy of the unused one kept.
    if (m_pControlTicket != nullptr)
        return SSL_SESSION_dup(m_pControlTicket);
    return m_pSessionSource != nullptr ? SSL_get1_session(m_pSessionSource) : nullptr;
}

std::vector<ECertificateProblem> CFtpTlsContext::Problems(SSL* pSsl, X509* pCertificate,
                                                          const std::string& strHost) const {
    std::vector<ECertificateProblem> problems;
    for (int nError : m_arrVerifyErrors) {
        switch (nError) {
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            AddProblem(problems, ECertificateProblem::HostMismatch);
            break;
        case X509_V_ERR_CERT_NOT_YET_VALID:
        case X509_V_ERR_CERT_HAS_EXPIRED:
            AddProblem(problems, ECertificateProblem::NotValidNow);
            break;
        default:
            AddProblem(problems, ECertificateProblem::Untrusted);
            break;
        }
    }
    if (SSL_get_verify_result(pSsl) != X509_V_OK && problems.empty())
        AddProblem(problems, ECertificateProblem::Untrusted);
    // Checked here too: the chain's verification may stop before the name once the issuer is unknown.
    bool bNumeric = SSocketAddress::FromNumeric(strHost, 0).has_value();
    int nMatch = bNumeric ? X509_check_ip_asc(pCertificate, strHost.c_str(), 0)
                          : X509_check_host(pCertificate, strHost.c_str(), strHost.size(), 0, nullptr);
    if (nMatch != 1)
        AddProblem(problems, ECertificateProblem::HostMismatch);
    if (X509_cmp_current_time(X509_get0_notBefore(pCertificate)) >= 0 ||
        X509_cmp_current_time(X509_get0_notAfter(pCertificate)) <= 0)
        AddProblem(problems, ECertificateProblem::NotValidNow);
    return problems;
}

bool AnswersTls(CTcpSocket& socket, const std::string& strHost,
                std::chrono::steady_clock::time_point deadline) {
    // A context of its own: nothing of this handshake is kept or trusted, it only tells the protocol.
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> pContext(SSL_CTX_new(TLS_client_method()),
                                                               &SSL_CTX_free);
    if (!pContext)
        return false;
    SSL_CTX_set_verify(pContext.get(), SSL_VERIFY_NONE, nullptr);
    const bool bTls = socket.StartTls(pContext.get(), strHost, nullptr, deadline) == ESocketStatus::Ok;
    ERR_clear_error();
    return bTls;
}

std::string CertificateSha256(X509* pCertificate) {
    if (pCertificate == nullptr)
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int nSize = 0;
    if (X509_digest(pCertificate, EVP_sha256(), digest, &nSize) != 1)
        return {};
    static const char kHex[] = "0123456789ABCDEF";
    std::string strText;
    for (unsigned int i = 0; i < nSize; ++i) {
        if (i > 0)
            strText += ':';
        strText += kHex[digest[i] >> 4];
        strText += kHex[digest[i] & 0xF];
    }
    return strText;
}

SCertificateInfo CertificateInfoOf(X509* pCertificate) {
    SCertificateInfo info;
    if (pCertificate == nullptr)
        return info;
    info.strSubject = NameText(X509_get_subject_name(pCertificate));
    info.strIssuer = NameText(X509_get_issuer_name(pCertificate));
    info.nNotBefore = TimeOf(X509_get0_notBefore(pCertificate));
    info.nNotAfter = TimeOf(X509_get0_notAfter(pCertificate));
    info.strSha256 = CertificateSha256(pCertificate);
    return info;
}
