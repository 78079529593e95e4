#include "ftp/FtpConnectionEx.h"

#include "ftp/FtpTexts.h"
#include "ftp/FtpTls.h"
#include "ftp/ReplyParse.h"
#include "ftp/TrustedCertificates.h"
#include "model/SystemError.h"
#include "util/StringUtil.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <exception>

CFtpConnectionEx::CFtpConnectionEx(SRemoteTimeouts timeouts) : m_timeouts(timeouts) {}

CFtpConnectionEx::~CFtpConnectionEx() {
    // No QUIT here: the owner decides whether to log out; a destroyed connection just closes.
    CloseDataConnection();
    m_ctl.CloseControl();
}

void CFtpConnectionEx::SetStopToken(std::stop_token token) {
    m_cancel.Watch(std::move(token));
}

void CFtpConnectionEx::Cancel() {
    m_cancel.Set();
}

bool CFtpConnectionEx::IsCancelled() const {
    return m_cancel.IsSet();
}

void CFtpConnectionEx::SetSecurity(EFtpSecurity eSecurity, SFtpTlsOptions options) {
    m_eSecurity = eSecurity;
    m_tlsOptions = std::move(options);
    m_pTls.reset(); // the CA file may have changed
}

void CFtpConnectionEx::NotifyEventSink(int nCode, const std::string& strText) {
    if (m_pSink == nullptr)
        return;
    try {
        switch (nCode) {
        case FTPEVT_COMMAND:
            m_pSink->OnCommandSent(strText);
            break;
        case FTPEVT_REPLY:
            m_pSink->OnReplyLine(strText);
            break;
        case FTPEVT_LISTLINE:
            m_pSink->OnListLine(strText);
            break;
        case FTPEVT_ERROR:
            m_pSink->OnError(strText);
            break;
        case FTPEVT_INFO:
            m_pSink->OnInfo(strText);
            break;
        default:
            break;
        }
    } catch (...) {
        // A faulty receiver must not end the operation; it is told once through its error slot.
        try {
            m_pSink->OnError(Tx(FtpTexts::SinkFault));
        } catch (...) {
        }
    }
}

void CFtpConnectionEx::Fail(ERemoteCode eCode, const std::string& strText) {
    m_result.eCode = eCode;
    m_result.strText = strText;
    NotifyEventSink(FTPEVT_ERROR, strText);
}

void CFtpConnectionEx::Note(const std::string& strText) {
    m_result.strNote = strText;
    NotifyEventSink(FTPEVT_INFO, strText);
}

void CFtpConnectionEx::BeginOperation() {
    if (m_nOperations++ > 0)
        return;
    m_result = {};
    m_ctl.SetReply({});
}

SRemoteResult CFtpConnectionEx::EndOperation(bool bOk) {
    --m_nOperations;
    SRemoteResult result = m_result;
    result.strReply = m_ctl.Reply();
    result.nReply = ReplyCode(m_ctl.Reply());
    result.bConnected = IsConnected();
    if (bOk)
        result.eCode = ERemoteCode::Ok;
    else if (result.eCode == ERemoteCode::Ok)
        // No step of the client said why: the state it left tells.
        result.eCode = IsCancelled()               ? ERemoteCode::Cancelled
                       : !IsConnected()            ? ERemoteCode::Lost
                       : result.HasNegativeReply() ? ERemoteCode::Refused
                       : !m_ctl.Reply().empty()    ? ERemoteCode::Invalid
                                                   : ERemoteCode::TimedOut;
    return result;
}

void CFtpConnectionEx::ReportLocalFileError(const SText& text, const std::string& strPath, int nError) {
    m_result.nLocalError = nError;
    Fail(ERemoteCode::LocalFile, FormatText(text, strPath) + ": " + ErrorText(nError));
}

bool CFtpConnectionEx::SecureControl(const std::string& strHost, int nPort) {
    // The "234" before a failed handshake or a rejected certificate is no reason to show: the
    // client's error is.
    m_ctl.SetReply({});
    if (!m_pTls) {
        auto pTls = std::make_unique<CFtpTlsContext>();
        std::string strError;
        if (!pTls->Init(m_tlsOptions.strCaFile, strError)) {
            Fail(ERemoteCode::Tls, FormatText(FtpTexts::TlsSetupFailed, strError));
            m_ctl.CloseControl();
            return false;
        }
        m_pTls = std::move(pTls);
    }
    m_pTls->BeginHandshake();
    ESocketStatus eStatus =
        m_ctl.Socket().StartTls(m_pTls->Get(), strHost, nullptr, DeadlineAfter(m_timeouts.connect));
    if (eStatus != ESocketStatus::Ok) {
        if (eStatus == ESocketStatus::Cancelled)
            Fail(ERemoteCode::Cancelled, Tx(FtpTexts::Cancelled));
        else
            Fail(ERemoteCode::Tls,
                 FormatText(FtpTexts::TlsHandshakeFailed,
                            eStatus == ESocketStatus::TimedOut     ? Tx(FtpTexts::ReplyTimedOut)
                            : m_ctl.Socket().LastError() == EPROTO ? m_ctl.Socket().TlsErrorText()
                                                                   : ErrorText(m_ctl.Socket().LastError())));
        m_ctl.CloseControl();
        return false;
    }
    NotifyEventSink(FTPEVT_INFO, m_ctl.Socket().TlsDescription());
    m_strTlsHost = strHost;
    if (!AcceptCertificate(strHost, nPort)) {
        m_ctl.CloseControl();
        return false;
    }
    m_pTls->SetSessionSource(m_ctl.Socket().Tls());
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

bool CFtpConnectionEx::ReadGreeting(const std::string& strHost) {
    const auto fail = [this](ERemoteCode eCode, const std::string& strReason) {
        Fail(eCode, FormatText(FtpTexts::LoginErrorBecause, strReason));
        m_ctl.CloseControl();
        return false;
    };
    // In plain FTP the wait comes first, so that a silent server is still connected when it is over: a
    // server that speaks TLS at once (an implicit-TLS port reached with ftp:// or ftpes://) says
    // nothing until the client's hello, and one is sent to tell it from a server that hangs.
    if (!m_ctl.IsTls() && !m_ctl.HasPendingReply()) {
        const ESocketStatus eStatus = m_ctl.Socket().Wait(POLLIN, DeadlineAfter(m_timeouts.replyLine));
        if (eStatus == ESocketStatus::TimedOut) {
            const bool bTls = AnswersTls(m_ctl.Socket(), strHost, DeadlineAfter(m_timeouts.replyLine));
            return bTls ? fail(ERemoteCode::Tls, Tx(FtpTexts::ServerSpeaksTls))
                        : fail(ERemoteCode::TimedOut,
                               FormatText(FtpTexts::NoGreeting, SecondsText(m_timeouts.replyLine)));
        }
        if (eStatus != ESocketStatus::Ok) {
            m_ctl.HandleSocketFailure(eStatus, m_ctl.Socket(), true);
            m_ctl.CloseControl();
            return false;
        }
    }
    const int nCode = m_ctl.ReadReply();
    if (nCode == 0 && m_ctl.Reply().empty()) {
        if (IsCancelled()) {
            m_ctl.CloseControl();
            return false;
        }
        return m_ctl.ReplyTimedOut()
                   ? fail(ERemoteCode::TimedOut,
                          FormatText(FtpTexts::NoGreeting, SecondsText(m_timeouts.replyLine)))
                   : fail(ERemoteCode::Lost, Tx(FtpTexts::ClosedBeforeGreeting));
    }
    // A greeting that refuses (421: too many connections) is the reason, and so is one that is no FTP
    // reply at all; nothing more is sent.
    if (nCode >= 400 || nCode < 100) {
        Fail(nCode >= 400 ? ERemoteCode::Refused : ERemoteCode::Invalid, Tx(FtpTexts::LoginError));
        m_ctl.CloseControl();
        return false;
    }
    return true;
}

void CFtpConnectionEx::ReportLoginFailure(const char* pszStep) {
    if (!m_ctl.Reply().empty())
        Fail(ERemoteCode::Refused, Tx(FtpTexts::LoginError));
    else if (m_ctl.ReplyTimedOut())
        Fail(ERemoteCode::TimedOut, FormatText(FtpTexts::LoginErrorBecause, Tx(FtpTexts::ReplyTimedOut)));
    else
        Fail(ERemoteCode::Lost,
             FormatText(FtpTexts::LoginErrorBecause, FormatText(FtpTexts::ClosedAfter, pszStep)));
}

bool CFtpConnectionEx::AcceptCertificate(const std::string& strHost, int nPort) {
    std::unique_ptr<X509, decltype(&X509_free)> pCertificate(SSL_get1_peer_certificate(m_ctl.Socket().Tls()),
                                                             &X509_free);
    if (!pCertificate) {
        Fail(ERemoteCode::Tls, FormatText(FtpTexts::CertificateRejected, Tx(FtpTexts::CertificateMissing)));
        return false;
    }
    SCertificateCheck check;
    check.strHost = strHost;
    check.nPort = nPort;
    check.certificate = CertificateInfoOf(pCertificate.get());
    check.problems = m_pTls->Problems(m_ctl.Socket().Tls(), pCertificate.get(), strHost);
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

bool CFtpConnectionEx::DoConnect(const std::string& strHost, const std::optional<std::string>& user,
                                 const std::optional<std::string>& password, int nPort, bool bPassive) {
    if (IsConnected())
        DoDisconnect();
    m_ctl.SetLoginState(EFtpLoginState::Connecting);
    const bool bOk = DoLogin(strHost, user, password, nPort, bPassive);
    if (m_ctl.LoginState() == EFtpLoginState::Connecting)
        m_ctl.SetLoginState(EFtpLoginState::Disconnected); // the login failed before the server took it
    return bOk;
}

bool CFtpConnectionEx::DoLogin(const std::string& strHost, const std::optional<std::string>& user,
                               const std::optional<std::string>& password, int nPort, bool bPassive) {
    m_ctl.SetReply({});
    m_ctl.ClearEndingReply();
    m_nNextEntry = 0;

    if (!user && password) {
        Fail(ERemoteCode::Invalid, Tx(FtpTexts::AccountError));
        return false;
    }

    m_ctl.CloseControl();
    ESocketStatus eStatus = m_ctl.Socket().Connect(strHost, nPort, DeadlineAfter(m_timeouts.connect));
    if (eStatus != ESocketStatus::Ok) {
        if (eStatus == ESocketStatus::Cancelled) {
            Fail(ERemoteCode::Cancelled, Tx(FtpTexts::Cancelled));
        } else {
            Fail(ERemoteCode::Lost, Tx(FtpTexts::CannotConnect));
            Note(eStatus == ESocketStatus::TimedOut ? Tx(FtpTexts::ReplyTimedOut)
                                                    : ErrorText(m_ctl.Socket().LastError()));
        }
        m_ctl.CloseControl();
        return false;
    }
    m_bPassive = bPassive;
    m_certificate = {};

    if (m_eSecurity == EFtpSecurity::Implicit && !SecureControl(strHost, nPort))
        return false;
    if (!ReadGreeting(strHost))
        return false;
    int nCode = 0;
    if (m_eSecurity == EFtpSecurity::ExplicitIfOffered || m_eSecurity == EFtpSecurity::ExplicitRequired) {
        if (!m_ctl.Command("AUTH TLS", nCode)) {
            m_ctl.CloseControl();
            return false;
        }
        if (nCode == 234) {
            if (!SecureControl(strHost, nPort))
                return false;
        } else if (m_eSecurity == EFtpSecurity::ExplicitIfOffered) {
            Note(Tx(FtpTexts::TlsNotOfferedPlain));
        } else {
            // No password may go out in clear when TLS was asked for.
            Fail(ERemoteCode::Refused, Tx(FtpTexts::TlsNotOffered));
            m_ctl.CloseControl();
            return false;
        }
    }
    const char* pszStep = "USER";
    if (m_ctl.Command("USER " + (user ? *user : std::string("anonymous")), nCode) && nCode == 331) {
        pszStep = "PASS";
        m_ctl.SlowCommand("PASS " + (password ? *password : std::string(kAnonymousPassword)), nCode);
    }
    if (nCode != 230) {
        if (!IsCancelled())
            ReportLoginFailure(pszStep);
        m_ctl.CloseControl();
        return false;
    }
    if (m_ctl.IsTls()) {
        // RFC 4217: PBSZ 0 must come before PROT; PROT P puts every data connection under TLS.
        if (!m_ctl.Command("PBSZ 0", nCode) || nCode != 200 || !m_ctl.Command("PROT P", nCode) ||
            nCode != 200) {
            if (!IsCancelled())
                Fail(ERemoteCode::Refused, Tx(FtpTexts::TlsProtectionRefused));
            m_ctl.CloseControl();
            return false;
        }
        m_ctl.Quirks().bDataTls = true;
    }

    m_ctl.SetLoginState(EFtpLoginState::LoggedIn);
    m_ctl.DetectSystemType(true);
    if (IsConnected())
        m_ctl.AskFeatures();
    // Unless the server went away while it was asked.
    return IsConnected();
}

void CFtpConnectionEx::ControlClosed() {
    if (m_pTls)
        m_pTls->SetSessionSource(nullptr);
}

bool CFtpConnectionEx::DoDisconnect() {
    m_ctl.Logout();
    return true;
}

bool CFtpConnectionEx::DoGetCurrentDirectory(std::string& strPath) {
    if (!CheckConnected(FtpTexts::NotConnected))
        return false;
    int nCode = 0;
    if (!m_ctl.Command("PWD", nCode) || nCode != 257)
        return false;
    // The path is a name of the server's, which may decide its character set; the rest of the reply
    // may not.
    std::string strPathBytes;
    if (!ExtractQuotedPath(m_ctl.ReplyBytes(), strPathBytes))
        return false;
    strPath = m_ctl.Coding().FromServer(strPathBytes);
    return true;
}

bool CFtpConnectionEx::DoSetCurrentDirectory(const std::string& strPath) {
    if (!CheckConnected(FtpTexts::NotConnected))
        return false;
    int nCode = 0;
    return m_ctl.Command("CWD " + (strPath.empty() ? std::string("/") : strPath), nCode) && nCode == 250;
}

bool CFtpConnectionEx::DoCreateDirectory(const std::string& strName) {
    if (!CheckConnected(FtpTexts::NotConnectedEnglish))
        return false;
    int nCode = 0;
    return m_ctl.Command("MKD " + strName, nCode) && (nCode == 257 || nCode == 250);
}

bool CFtpConnectionEx::DoRename(const std::string& strFrom, const std::string& strTo) {
    if (!CheckConnected(FtpTexts::NotConnected))
        return false;
    int nCode = 0;
    if (!m_ctl.Command("RNFR " + strFrom, nCode) || nCode != 350)
        return false;
    return m_ctl.Command("RNTO " + strTo, nCode) && nCode == 250;
}

bool CFtpConnectionEx::DoRemove(const std::string& strName) {
    if (!CheckConnected(FtpTexts::NotConnectedEnglish))
        return false;
    int nCode = 0;
    return m_ctl.Command("DELE " + strName, nCode) && nCode == 250;
}

bool CFtpConnectionEx::DoRemoveDirectory(const std::string& strName, bool bRecursive) {
    if (!CheckConnected(FtpTexts::NotConnected))
        return false;
    if (bRecursive)
        return DoRemoveDirectoryTree(strName);
    int nCode = 0;
    return m_ctl.Command("RMD " + strName, nCode) && nCode == 250;
}

bool CFtpConnectionEx::DoSetTransferType(char chType) {
    if (!CheckConnected(FtpTexts::NotConnected))
        return false;
    chType = static_cast<char>(std::toupper(static_cast<unsigned char>(chType)));
    if (chType != 'A' && chType != 'E' && chType != 'I') {
        Fail(ERemoteCode::Invalid, Tx(FtpTexts::InvalidTransferType));
        return false;
    }
    int nCode = 0;
    const bool bSet = m_ctl.Command(std::string("TYPE ") + chType, nCode) && nCode == 200;
    m_ctl.Quirks().chType = bSet ? chType : 0;
    return bSet;
}

bool CFtpConnectionEx::GetNextEntry(CFileStatus& entry) {
    if (m_nNextEntry >= m_arrEntries.size())
        return false;
    std::uint8_t nPadding = entry._m_padding;
    entry = m_arrEntries[m_nNextEntry++];
    entry._m_padding = nPadding;
    return m_nNextEntry < m_arrEntries.size();
}

// The operations, each with its result.

SRemoteResult CFtpConnectionEx::Quote(const std::string& strCommand) {
    return Operation([&] {
        int nCode = 0;
        return m_ctl.CommandWithin(strCommand, nCode, m_timeouts.replyLine) && !m_ctl.Reply().empty();
    });
}

SRemoteResult CFtpConnectionEx::Connect(const std::string& strHost, const std::optional<std::string>& user,
                                        const std::optional<std::string>& password, int nPort,
                                        bool bPassive) {
    return Operation([&] { return DoConnect(strHost, user, password, nPort, bPassive); });
}

SRemoteResult CFtpConnectionEx::Connect(const SRemoteLogin& login) {
    SetSecurity(login.eSecurity, login.tls);
    SetCharset(login.eCharset, login.pNameFinding);
    return Connect(login.strHost, login.user, login.password, login.nPort, login.bPassive);
}

SRemoteResult CFtpConnectionEx::Disconnect() {
    return Operation([&] { return DoDisconnect(); });
}

SRemoteResult CFtpConnectionEx::KeepAlive() {
    return Quote("NOOP");
}

SRemoteResult CFtpConnectionEx::GetCurrentDirectory(std::string& strPath) {
    return Operation([&] { return DoGetCurrentDirectory(strPath); });
}

SRemoteResult CFtpConnectionEx::SetCurrentDirectory(const std::string& strPath) {
    return Operation([&] { return DoSetCurrentDirectory(strPath); });
}

SRemoteResult CFtpConnectionEx::CreateDirectory(const std::string& strName) {
    return Operation([&] { return DoCreateDirectory(strName); });
}

SRemoteResult CFtpConnectionEx::Rename(const std::string& strFrom, const std::string& strTo) {
    return Operation([&] { return DoRename(strFrom, strTo); });
}

SRemoteResult CFtpConnectionEx::Remove(const std::string& strName) {
    return Operation([&] { return DoRemove(strName); });
}

SRemoteResult CFtpConnectionEx::RemoveDirectory(const std::string& strName, bool bRecursive) {
    return Operation([&] { return DoRemoveDirectory(strName, bRecursive); });
}

SRemoteResult CFtpConnectionEx::SetTransferType(char chType) {
    return Operation([&] { return DoSetTransferType(chType); });
}

SRemoteResult CFtpConnectionEx::List(const std::optional<std::string>& arg, EEmptyFolder eEmpty) {
    return Operation([&] { return DoList(arg, eEmpty); });
}

SRemoteResult CFtpConnectionEx::RemoveDirectoryTree(const std::string& strName) {
    return Operation([&] { return DoRemoveDirectoryTree(strName); });
}

SRemoteResult CFtpConnectionEx::Retrieve(const std::string& strRemoteName, const std::string& strLocalPath,
                                         bool bFailIfExists, bool bBinary, std::uint64_t nRestartAt,
                                         const RemoteProgressFn& fnProgress) {
    return Operation([&] {
        return DoRetrieve(strRemoteName, strLocalPath, bFailIfExists, bBinary, nRestartAt, fnProgress);
    });
}

SRemoteResult CFtpConnectionEx::Store(const std::string& strLocalPath,
                                      const std::optional<std::string>& remoteName, bool bBinary,
                                      std::uint64_t nRestartAt, const RemoteProgressFn& fnProgress) {
    return Operation([&] { return DoStore(strLocalPath, remoteName, bBinary, nRestartAt, fnProgress); });
}

SRemoteResult CFtpConnectionEx::Append(const std::string& strLocalPath, const std::string& strRemoteName,
                                       std::uint64_t nFrom, const RemoteProgressFn& fnProgress) {
    return Operation([&] { return DoAppend(strLocalPath, strRemoteName, nFrom, fnProgress); });
}

SRemoteResult CFtpConnectionEx::RetrieveToStream(const std::string& strRemoteName, int nFd,
                                                 const std::string& strWhat, bool bBinary,
                                                 const RemoteProgressFn& fnProgress) {
    return Operation([&] { return DoRetrieveToStream(strRemoteName, nFd, strWhat, bBinary, fnProgress); });
}

SRemoteResult CFtpConnectionEx::StoreFromStream(int nFd, const std::string& strWhat,
                                                const std::string& strRemoteName, bool bBinary,
                                                const RemoteProgressFn& fnProgress) {
    return Operation([&] { return DoStoreFromStream(nFd, strWhat, strRemoteName, bBinary, fnProgress); });
}

SRemoteResult CFtpConnectionEx::WriteFrom(const RemoteReaderFn& fnOpenSource, const std::string& strName,
                                          bool bBinary, bool bAppend, std::uint64_t nStartCount,
                                          const RemoteProgressFn& fnProgress, SRemoteResult& sourceResult) {
    return Operation([&] {
        return DoWriteFrom(fnOpenSource, strName, bBinary, bAppend, nStartCount, fnProgress, sourceResult);
    });
}

SRemoteResult CFtpConnectionEx::GetChecksum(const std::string& strName, EChecksum eAlgorithm,
                                            std::string& strHex) {
    return Operation([&] { return DoGetChecksum(strName, eAlgorithm, strHex); });
}

SRemoteResult CFtpConnectionEx::GetFacts(const std::string& strPath, CFileStatus& entry) {
    return Operation([&] { return DoGetFacts(strPath, entry); });
}

SRemoteResult CFtpConnectionEx::GetSize(const std::string& strName, std::uint64_t& nSize) {
    return Operation([&] { return DoGetSize(strName, nSize); });
}

SRemoteResult CFtpConnectionEx::GetModificationTime(const std::string& strName, std::int64_t& nTime) {
    return Operation([&] { return DoGetModificationTime(strName, nTime); });
}

SRemoteResult CFtpConnectionEx::SetModificationTime(const std::string& strName, std::int64_t nTime) {
    return Operation([&] { return DoSetModificationTime(strName, nTime); });
}

SRemoteResult CFtpConnectionEx::RenameOnto(const std::string& strFrom, const std::string& strTo) {
    // Each half as a command of its own, whatever the reply: the refusal of either is looked at here.
    const auto refused = [this](SRemoteResult& step, ERenameRefusal eRefusal) {
        if (step.nReply / 100 == 5 && IsConnected())
            step.eRenameRefused = eRefusal;
        if (step)
            step.eCode = step.HasNegativeReply() ? ERemoteCode::Refused : ERemoteCode::Invalid;
        return step;
    };
    SRemoteResult step = Quote("RNFR " + strFrom);
    if (step.nReply != 350)
        return refused(step, ERenameRefusal::NoRenames);
    step = Quote("RNTO " + strTo);
    if (step.nReply / 100 == 2)
        return step;
    return refused(step, ERenameRefusal::NotOverExisting);
}
