#include "ftp/FtpControl.h"

#include "ftp/FtpTexts.h"
#include "ftp/FtpTls.h"
#include "ftp/TrustedCertificates.h"
#include "model/SystemError.h"
#include "util/StringUtil.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// What the trace shows of a command: never the password.
std::string TracedCommand(const std::string& strCommand) {
    if (strCommand.size() >= 5 &&
        (strCommand.compare(0, 5, "PASS ") == 0 || strCommand.compare(0, 5, "pass ") == 0))
        return "PASS ****";
    return strCommand;
}

} // namespace

CFtpControl::CFtpControl(IFtpControlReport& report, const SRemoteTimeouts& timeouts, CCancelEvent& cancel)
    : m_report(report), m_timeouts(timeouts), m_cancel(cancel) {
    m_control.SetCancelEvent(&m_cancel);
}

CFtpControl::~CFtpControl() = default;

void CFtpControl::CloseControl() {
    if (m_pTls)
        m_pTls->SetSessionSource(nullptr);
    m_control.Close();
    m_received.Clear();
    m_quirks = {}; // a new login learns its server afresh (the hash starts at the server's default)
}

void CFtpControl::OnClose() {
    m_strEndingReply =
        ReplyCode(m_strReply) >= 400 && ReplyCode(m_strReply) < 600 ? m_strReply : std::string();
    NotifyEventSink(FTPEVT_REPLY, Tx(FtpTexts::ConnectionClosed));
    CloseControl();
    m_report.LoginEnded();
    SetLoginState(EFtpLoginState::Disconnected);
}

void CFtpControl::HandleSocketFailure(ESocketStatus eStatus, CTcpSocket& socket, bool bControl) {
    switch (eStatus) {
    case ESocketStatus::Cancelled:
        Fail(ERemoteCode::Cancelled, Tx(FtpTexts::Cancelled));
        // A cancelled exchange leaves a reply pending that nobody will read: the login is over.
        if (m_control.IsOpen())
            OnClose();
        break;
    case ESocketStatus::Closed:
        if (bControl)
            OnClose();
        break;
    case ESocketStatus::Failed:
        if (bControl) {
            Note(ErrorText(socket.LastError()));
            OnClose();
        }
        break;
    case ESocketStatus::TimedOut:
        // A reply that comes late would be read as the answer to the next command, and a command
        // sent in part would run into the next one: the login cannot be trusted any more.
        if (bControl)
            OnClose();
        break;
    case ESocketStatus::Ok:
        break;
    }
}

bool CFtpControl::SendCommand(const std::string& strCommand) {
    // A CR or LF inside would end the command early and start another one the caller never meant.
    if (strCommand.find_first_of("\r\n") != std::string::npos || strCommand.find('\0') != std::string::npos) {
        Fail(ERemoteCode::Invalid, FormatText(FtpTexts::BadCharacterInCommand, TracedCommand(strCommand)));
        return false;
    }
    if (!m_control.IsOpen()) {
        Fail(ERemoteCode::Lost, Tx(FtpTexts::CannotSend));
        return false;
    }
    std::string strLine;
    if (m_coding.IsUtf8()) {
        strLine = strCommand;
    } else if (std::optional<std::string> bytes = m_coding.ToServer(strCommand)) {
        strLine = std::move(*bytes);
    } else {
        Fail(ERemoteCode::Invalid, FormatText(FtpTexts::NameNotInCharset, TracedCommand(strCommand)));
        return false;
    }
    strLine += "\r\n";
    ESocketStatus eStatus =
        m_control.SendAll(strLine.data(), strLine.size(), DeadlineAfter(m_timeouts.dataIdle));
    if (eStatus != ESocketStatus::Ok) {
        if (eStatus != ESocketStatus::Cancelled)
            Fail(ERemoteCode::Lost, Tx(FtpTexts::CannotSend));
        HandleSocketFailure(eStatus, m_control, true);
        return false;
    }
    NotifyEventSink(FTPEVT_COMMAND, TracedCommand(strCommand));
    return true;
}

bool CFtpControl::ReadLine(std::string& strLine) {
    return ReadLineWithin(strLine, m_timeouts.replyLine);
}

bool CFtpControl::ReadLineWithin(std::string& strLine, std::chrono::milliseconds limit) {
    strLine.clear();
    m_bReplyTimedOut = false;
    // The deadline is set once: a line that trickles in byte by byte must still be complete in time.
    Deadline deadline = DeadlineAfter(limit);
    for (;;) {
        if (m_received.Take(strLine)) {
            // Only names tell which set a server speaks: a greeting in another one must not decide.
            m_strLineBytes = strLine;
            strLine = m_coding.TextFromServer(strLine);
            NotifyEventSink(FTPEVT_REPLY, strLine);
            return true;
        }
        if (m_received.LineTooLong()) {
            Fail(ERemoteCode::Invalid, Tx(FtpTexts::ReplyTooLong));
            OnClose();
            return false;
        }
        if (!m_control.IsOpen())
            return false;
        char szBuffer[4096];
        std::size_t nReceived = 0;
        ESocketStatus eStatus = m_control.Receive(szBuffer, sizeof szBuffer, nReceived, deadline);
        if (eStatus != ESocketStatus::Ok) {
            if (eStatus == ESocketStatus::TimedOut) {
                m_bReplyTimedOut = true;
                Note(Tx(FtpTexts::ReplyTimedOut));
            }
            HandleSocketFailure(eStatus, m_control, true);
            return false;
        }
        m_received.Append({szBuffer, nReceived});
    }
}

int CFtpControl::ReadReply() {
    return ReadReplyWithin(m_timeouts.replyLine);
}

int CFtpControl::ReadReplyWithin(std::chrono::milliseconds limit) {
    m_strReply.clear();
    m_strReplyBytes.clear();
    CReplyText reply;
    CReplyText replyBytes;
    std::string strLine;
    while (ReadLineWithin(strLine, limit)) {
        const bool bEnd = reply.Add(strLine);
        replyBytes.Add(m_strLineBytes);
        if (reply.TooLong()) {
            // Endless lines, each short enough: the login cannot go on, and nothing of it is a reply.
            Fail(ERemoteCode::Invalid, Tx(FtpTexts::ReplyTooLongTotal));
            OnClose();
            return 0;
        }
        if (bEnd)
            break;
    }
    m_strReply = reply.Text();
    m_strReplyBytes = replyBytes.Text();
    return ReplyCode(m_strReply);
}

bool CFtpControl::Command(const std::string& strCommand, int& nCode) {
    return CommandWithin(strCommand, nCode, m_timeouts.replyLine);
}

bool CFtpControl::SlowCommand(const std::string& strCommand, int& nCode) {
    return CommandWithin(strCommand, nCode, m_timeouts.slowReply);
}

bool CFtpControl::CommandWithin(const std::string& strCommand, int& nCode, std::chrono::milliseconds limit) {
    nCode = 0;
    // An older reply must not pass for the answer to a command that could not be sent.
    m_strReply.clear();
    if (!SendCommand(strCommand))
        return false;
    nCode = ReadReplyWithin(limit);
    return true;
}

void CFtpControl::SetSecurity(EFtpSecurity eSecurity, SFtpTlsOptions options) {
    m_eSecurity = eSecurity;
    m_tlsOptions = std::move(options);
    m_pTls.reset(); // the CA file may have changed
}

bool CFtpControl::SecureControl(const std::string& strHost, int nPort) {
    // The "234" before a failed handshake or a rejected certificate is no reason to show: the
    // client's error is.
    m_strReply.clear();
    if (!m_pTls) {
        auto pTls = std::make_unique<CFtpTlsContext>();
        std::string strError;
        if (!pTls->Init(m_tlsOptions.strCaFile, strError)) {
            Fail(ERemoteCode::Tls, FormatText(FtpTexts::TlsSetupFailed, strError));
            CloseControl();
            return false;
        }
        m_pTls = std::move(pTls);
    }
    m_pTls->BeginHandshake();
    ESocketStatus eStatus =
        m_control.StartTls(m_pTls->Get(), strHost, nullptr, DeadlineAfter(m_timeouts.connect));
    if (eStatus != ESocketStatus::Ok) {
        if (eStatus == ESocketStatus::Cancelled)
            Fail(ERemoteCode::Cancelled, Tx(FtpTexts::Cancelled));
        else
            Fail(ERemoteCode::Tls,
                 FormatText(FtpTexts::TlsHandshakeFailed,
                            eStatus == ESocketStatus::TimedOut ? Tx(FtpTexts::ReplyTimedOut)
                            : m_control.LastError() == EPROTO  ? m_control.TlsErrorText()
                                                               : ErrorText(m_control.LastError())));
        CloseControl();
        return false;
    }
    NotifyEventSink(FTPEVT_INFO, m_control.TlsDescription());
    m_strTlsHost = strHost;
    if (!AcceptCertificate(strHost, nPort)) {
        CloseControl();
        return false;
    }
    m_pTls->SetSessionSource(m_control.Tls());
    return true;
}

namespace {

// "10", or "1.5" for a limit that is not whole seconds.
std::string SecondsText(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 == 0)
        return std::to_string(limit.count() / 1000);
    char szText[32];
    std::snprintf(szText, sizeof szText, "%.1f", static_cast<double>(limit.count()) / 1000.0);
    return szText;
}

} // namespace

bool CFtpControl::ReadGreeting(const std::string& strHost) {
    const auto fail = [this](ERemoteCode eCode, const std::string& strReason) {
        Fail(eCode, FormatText(FtpTexts::LoginErrorBecause, strReason));
        CloseControl();
        return false;
    };
    // In plain FTP the wait comes first, so that a silent server is still connected when it is over: a
    // server that speaks TLS at once (an implicit-TLS port reached with ftp:// or ftpes://) says
    // nothing until the client's hello, and one is sent to tell it from a server that hangs.
    if (!m_control.IsTls() && !m_received.HasPending()) {
        const ESocketStatus eStatus = m_control.Wait(POLLIN, DeadlineAfter(m_timeouts.replyLine));
        if (eStatus == ESocketStatus::TimedOut) {
            const bool bTls = AnswersTls(m_control, strHost, DeadlineAfter(m_timeouts.replyLine));
            return bTls ? fail(ERemoteCode::Tls, Tx(FtpTexts::ServerSpeaksTls))
                        : fail(ERemoteCode::TimedOut,
                               FormatText(FtpTexts::NoGreeting, SecondsText(m_timeouts.replyLine)));
        }
        if (eStatus != ESocketStatus::Ok) {
            HandleSocketFailure(eStatus, m_control, true);
            CloseControl();
            return false;
        }
    }
    const int nCode = ReadReply();
    if (nCode == 0 && m_strReply.empty()) {
        if (IsCancelled()) {
            CloseControl();
            return false;
        }
        return m_bReplyTimedOut ? fail(ERemoteCode::TimedOut,
                                       FormatText(FtpTexts::NoGreeting, SecondsText(m_timeouts.replyLine)))
                                : fail(ERemoteCode::Lost, Tx(FtpTexts::ClosedBeforeGreeting));
    }
    // A greeting that refuses (421: too many connections) is the reason, and so is one that is no FTP
    // reply at all; nothing more is sent.
    if (nCode >= 400 || nCode < 100) {
        Fail(nCode >= 400 ? ERemoteCode::Refused : ERemoteCode::Invalid, Tx(FtpTexts::LoginError));
        CloseControl();
        return false;
    }
    return true;
}

void CFtpControl::ReportLoginFailure(const char* pszStep) {
    if (!m_strReply.empty())
        Fail(ERemoteCode::Refused, Tx(FtpTexts::LoginError));
    else if (m_bReplyTimedOut)
        Fail(ERemoteCode::TimedOut, FormatText(FtpTexts::LoginErrorBecause, Tx(FtpTexts::ReplyTimedOut)));
    else
        Fail(ERemoteCode::Lost,
             FormatText(FtpTexts::LoginErrorBecause, FormatText(FtpTexts::ClosedAfter, pszStep)));
}

bool CFtpControl::AcceptCertificate(const std::string& strHost, int nPort) {
    std::unique_ptr<X509, decltype(&X509_free)> pCertificate(SSL_get1_peer_certificate(m_control.Tls()),
                                                             &X509_free);
    if (!pCertificate) {
        Fail(ERemoteCode::Tls, FormatText(FtpTexts::CertificateRejected, Tx(FtpTexts::CertificateMissing)));
        return false;
    }
    SCertificateCheck check;
    check.strHost = strHost;
    check.nPort = nPort;
    check.certificate = CertificateInfoOf(pCertificate.get());
    check.problems = m_pTls->Problems(m_control.Tls(), pCertificate.get(), strHost);
    m_certificate = check.certificate;
    if (check.problems.empty())
        return true;
    std::optional<std::string> trusted;
    if (m_tlsOptions.pTrusted != nullptr)
        trusted = m_tlsOptions.pTrusted->Find(strHost, nPort);
    // Trust given to a fingerprint holds while the certificate is valid: one that has expired since
    // (or is not valid yet) is asked about again, each time.
    const bool bOutOfDate = std::find(check.problems.begin(), check.problems.end(),
                                      ECertificateProblem::NotValidNow) != check.problems.end();
    if (trusted && *trusted == check.certificate.strSha256 && !bOutOfDate) {
        Note(FormatText(FtpTexts::CertificateTrustedBefore, CertificateProblemsText(check.problems)));
        return true;
    }
    if (trusted && *trusted != check.certificate.strSha256) {
        check.problems.push_back(ECertificateProblem::Changed);
        check.strTrustedSha256 = *trusted;
    }
    ECertificateDecision eDecision = ECertificateDecision::Reject;
    if (m_tlsOptions.pJudge != nullptr) {
        try {
            eDecision = m_tlsOptions.pJudge->Judge(check);
        } catch (...) {
            eDecision = ECertificateDecision::Reject;
        }
    }
    if (eDecision == ECertificateDecision::TrustAlways) {
        if (m_tlsOptions.pTrusted == nullptr ||
            !m_tlsOptions.pTrusted->Trust(strHost, nPort, check.certificate.strSha256))
            Fail(ERemoteCode::Tls, Tx(FtpTexts::CertificateCannotStore)); // the login goes on
        return true;
    }
    if (eDecision == ECertificateDecision::TrustOnce)
        return true;
    Fail(ERemoteCode::Tls,
         FormatText(FtpTexts::CertificateRejected, CertificateProblemsText(check.problems)));
    return false;
}

bool CFtpControl::Login(const std::string& strHost, const std::optional<std::string>& user,
                        const std::optional<std::string>& password, int nPort, bool bPassive) {
    Logout();
    SetLoginState(EFtpLoginState::Connecting);
    const bool bOk = DoLogin(strHost, user, password, nPort, bPassive);
    if (m_eLoginState == EFtpLoginState::Connecting)
        SetLoginState(EFtpLoginState::Disconnected); // the login failed before the server took it
    return bOk;
}

bool CFtpControl::DoLogin(const std::string& strHost, const std::optional<std::string>& user,
                          const std::optional<std::string>& password, int nPort, bool bPassive) {
    m_strReply.clear();
    m_strEndingReply.clear();

    if (!user && password) {
        Fail(ERemoteCode::Invalid, Tx(FtpTexts::AccountError));
        return false;
    }
    if (!OpenControl(strHost, nPort))
        return false;
    m_bPassive = bPassive;
    m_certificate = {};

    if (m_eSecurity == EFtpSecurity::Implicit && !SecureControl(strHost, nPort))
        return false;
    if (!ReadGreeting(strHost) || !StartExplicitTls(strHost, nPort) || !SendUserAndPass(user, password) ||
        !ProtectData())
        return false;

    SetLoginState(EFtpLoginState::LoggedIn);
    DetectSystemType(true);
    if (IsConnected())
        AskFeatures();
    // Unless the server went away while it was asked.
    return IsConnected();
}

bool CFtpControl::OpenControl(const std::string& strHost, int nPort) {
    CloseControl();
    ESocketStatus eStatus = m_control.Connect(strHost, nPort, DeadlineAfter(m_timeouts.connect));
    if (eStatus == ESocketStatus::Ok)
        return true;
    if (eStatus == ESocketStatus::Cancelled) {
        Fail(ERemoteCode::Cancelled, Tx(FtpTexts::Cancelled));
    } else {
        Fail(ERemoteCode::Lost, Tx(FtpTexts::CannotConnect));
        Note(eStatus == ESocketStatus::TimedOut ? Tx(FtpTexts::ReplyTimedOut)
                                                : ErrorText(m_control.LastError()));
    }
    CloseControl();
    return false;
}

bool CFtpControl::StartExplicitTls(const std::string& strHost, int nPort) {
    if (m_eSecurity != EFtpSecurity::ExplicitIfOffered && m_eSecurity != EFtpSecurity::ExplicitRequired)
        return true;
    int nCode = 0;
    if (!Command("AUTH TLS", nCode)) {
        CloseControl();
        return false;
    }
    if (nCode == 234)
        return SecureControl(strHost, nPort);
    if (m_eSecurity == EFtpSecurity::ExplicitIfOffered) {
        Note(Tx(FtpTexts::TlsNotOfferedPlain));
        return true;
    }
    // No password may go out in clear when TLS was asked for.
    Fail(ERemoteCode::Refused, Tx(FtpTexts::TlsNotOffered));
    CloseControl();
    return false;
}

bool CFtpControl::SendUserAndPass(const std::optional<std::string>& user,
                                  const std::optional<std::string>& password) {
    int nCode = 0;
    const char* pszStep = "USER";
    if (Command("USER " + (user ? *user : std::string("anonymous")), nCode) && nCode == 331) {
        pszStep = "PASS";
        SlowCommand("PASS " + (password ? *password : std::string(kAnonymousPassword)), nCode);
    }
    if (nCode == 230)
        return true;
    if (!IsCancelled())
        ReportLoginFailure(pszStep);
    CloseControl();
    return false;
}

bool CFtpControl::ProtectData() {
    if (!m_control.IsTls())
        return true;
    int nCode = 0;
    // RFC 4217: PBSZ 0 must come before PROT; PROT P puts every data connection under TLS.
    if (!Command("PBSZ 0", nCode) || nCode != 200 || !Command("PROT P", nCode) || nCode != 200) {
        if (!IsCancelled())
            Fail(ERemoteCode::Refused, Tx(FtpTexts::TlsProtectionRefused));
        CloseControl();
        return false;
    }
    m_quirks.bDataTls = true;
    return true;
}

void CFtpControl::SetCharset(ECharset eCharset, std::shared_ptr<CNameFinding> pFinding) {
    m_coding = CNameCoding(eCharset, ECharset::Big5, std::move(pFinding));
}

bool CFtpControl::DetectSystemType(bool bUnixListing) {
    if (!CheckConnected(FtpTexts::NotConnected))
        return false;
    m_strSystem.clear();
    int nCode = 0;
    if (!Command("SYST", nCode) || nCode != 215) {
        m_strSystem = "UNIX";
        return true;
    }
    // The second blank-separated word: the one after the code.
    std::size_t nStart = m_strReply.find(' ');
    if (nStart != std::string::npos)
        nStart = m_strReply.find_first_not_of(' ', nStart);
    if (nStart != std::string::npos)
        m_strSystem = m_strReply.substr(nStart, m_strReply.find_first_of(" \n", nStart) - nStart);
    if (m_strSystem == "Windows_NT") {
        // SITE DIRSTYLE toggles; the reply says which style is on now.
        if (Command("SITE DIRSTYLE", nCode) && nCode == 200) {
            bool bToggleAgain = bUnixListing ? m_strReply.find("is on") != std::string::npos
                                             : m_strReply.find("is off") != std::string::npos;
            if (bToggleAgain)
                Command("SITE DIRSTYLE", nCode);
        }
    }
    return true;
}

void CFtpControl::AskFeatures() {
    m_features = CFtpFeatures();
    int nCode = 0;
    // A server without FEAT (RFC 2389) refuses it; it then offers nothing beyond RFC 959.
    if (!Command("FEAT", nCode) || nCode != 211)
        return;
    m_features = CFtpFeatures(m_strReply);
    // Some servers speak UTF-8 only when asked (RFC 2640 3.2); a set the user chose stands.
    const ECharset eCharset = m_coding.Charset();
    if (m_features.Has("UTF8") && (eCharset == ECharset::Auto || eCharset == ECharset::Utf8))
        Command("OPTS UTF8 ON", nCode);
    // A server that offers unix.mode without sending it (pyftpdlib) is asked for it together with the
    // facts it sends already (RFC 3659 7.9): the permissions tell a read-only entry.
    std::string strFacts;
    bool bAskMode = false;
    for (const CFtpFeatures::SMlstFact& fact : m_features.MlstFacts()) {
        if (fact.bSent)
            strFacts.append(fact.strName).append(";");
        else if (EqualsNoCaseAscii(fact.strName, "unix.mode"))
            bAskMode = true;
    }
    if (bAskMode)
        Command("OPTS MLST " + strFacts + "unix.mode;", nCode);
}

bool CFtpControl::CheckConnected(const SText& notConnectedText) {
    if (IsConnected())
        return true;
    Fail(ERemoteCode::NotConnected, Tx(notConnectedText));
    return false;
}

void CFtpControl::Logout() {
    if (!IsConnected())
        return;
    int nCode = 0;
    Command("QUIT", nCode);
    CloseControl();
    m_report.LoginEnded();
    SetLoginState(EFtpLoginState::Disconnected);
}

bool CFtpControl::EndedWhileIdle() {
    if (!IsConnected() || !m_control.IsOpen())
        return !IsConnected();
    // What came with the last reply's bytes is read first: a server that ends the login at once
    // sends its "421" right behind them.
    const bool bBuffered = m_received.HasPending();
    char ch = 0;
    const ssize_t nPeeked = bBuffered ? 1 : recv(m_control.Fd(), &ch, 1, MSG_PEEK | MSG_DONTWAIT);
    if (nPeeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return false; // nothing came: the login is as it was
    if (nPeeked > 0 && !bBuffered && m_control.IsTls())
        return false; // a TLS record need not be a reply (a late session ticket is none)
    if (nPeeked > 0 && ReadReply() != 421)
        return !IsConnected();
    // The close itself, or "421 Service not available, closing control connection" (RFC 959).
    if (IsConnected())
        OnClose();
    return true;
}
