#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CTrustedCertificates;

// How a connection protects itself. Plain sends everything in clear; the explicit modes ask for TLS
// with AUTH TLS after the greeting (RFC 4217); Implicit speaks TLS from the first byte (port 990).
enum class EFtpSecurity { Plain, ExplicitIfOffered, ExplicitRequired, Implicit };

struct SCertificateInfo {
    std::string strSubject, strIssuer;          // one-line forms
    std::int64_t nNotBefore = 0, nNotAfter = 0; // UTC seconds
    std::string strSha256;                      // "AB:CD:..." upper-case hex of the DER
};

enum class ECertificateProblem { Untrusted, HostMismatch, NotValidNow, Changed };

struct SCertificateCheck {
    std::string strHost;
    int nPort = 0;
    SCertificateInfo certificate;
    std::vector<ECertificateProblem> problems; // never empty when a judge is asked
    std::string strTrustedSha256;              // the fingerprint trusted before, with Changed
};

enum class ECertificateDecision { Reject, TrustOnce, TrustAlways };

// Decides about a server certificate that did not verify. Called on the connection's thread; may block
// (a question on a terminal, or one the window thread asks while the worker waits).
class ICertificateJudge {
public:
    virtual ~ICertificateJudge() = default;
    virtual ECertificateDecision Judge(const SCertificateCheck& check) = 0;
};

// What a TLS connection trusts besides the system's certificate authorities.
struct SFtpTlsOptions {
    std::string strCaFile;                    // a PEM file of further authorities; empty for none
    CTrustedCertificates* pTrusted = nullptr; // fingerprints the user trusted; null keeps none
    ICertificateJudge* pJudge = nullptr;      // null rejects every certificate that does not verify
};

// The problem in the interface language, for messages: "issued for another host name".
const char* CertificateProblemText(ECertificateProblem eProblem);
// Every problem of the list, joined by ", ".
std::string CertificateProblemsText(const std::vector<ECertificateProblem>& problems);
