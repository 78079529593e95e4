#pragma once

#include "ftp/FtpSecurity.h"
#include "ftp/ReplyParse.h"
#include "net/CancelEvent.h"
#include "net/TcpSocket.h"
#include "remote/RemoteEventSink.h"
#include "remote/RemoteResult.h"
#include "remote/RemoteSession.h"
#include "util/NameCoding.h"
#include "util/Texts.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class CFtpTlsContext;

// Where a login stands: Connecting from the connection's start until the server took the login
// (USER, PASS and with TLS PBSZ and PROT), LoggedIn from then until it ends.
enum class EFtpLoginState { Disconnected, Connecting, LoggedIn };

// What one login learned about its server beyond its FEAT reply: refusals of commands it lists, and
// what the server accepted. Kept for the login; a new login starts knowing none of it.
struct SServerQuirks {
    bool bEpsvRefused = false; // EPSV listed but refused once: PASV from then on
    bool bMlsdRefused = false; // MLST listed but MLSD refused once: LIST from then on
    // The algorithm OPTS HASH chose on this login; empty while it is the server's starred default.
    std::string strHashChosen;
    char chType = 0;       // the transfer type the server last accepted on this login; 0 before any
    bool bDataTls = false; // PROT P was accepted: every data connection is TLS
};

// What the control connection tells the connection it serves: the lines of the trace, the errors and
// notes that go into the running operation's result (which the connection holds), and the ends it
// must follow.
class IFtpControlReport {
public:
    // One line of the trace (EFtpEvent).
    virtual void NotifyEventSink(int nCode, const std::string& strText) = 0;
    // An error of the client: the operation's code and text, and an error line of the trace.
    virtual void Fail(ERemoteCode eCode, const std::string& strText) = 0;
    // A note of the trace (an info line), kept with the operation's result as what was told last.
    virtual void Note(const std::string& strText) = 0;
    // The login ended (the server closed it, it failed, or it logged out): the data connection ends too.
    virtual void LoginEnded() = 0;

protected:
    ~IFtpControlReport() = default;
};

// The control connection of one login (RFC 959): commands sent and their replies read within their
// limits, the names in them converted on the way (CNameCoding), the login itself (the greeting, USER
// and PASS, TLS with AUTH TLS or at once, the certificate's check, PBSZ and PROT), what the server
// offers (FEAT, SYST) and what the login found out about it, and the state of the login, which ends
// when the server closes it or the connection can no longer be trusted. What goes wrong is told to
// the report; the waits watch the connection's cancel event.
class CFtpControl {
public:
    // The built-in password of anonymous logins when none is given.
    static constexpr const char* kAnonymousPassword = "bivane@example.com";

    // The limits and the cancel event are the connection's, read at each wait.
    CFtpControl(IFtpControlReport& report, const SRemoteTimeouts& timeouts, CCancelEvent& cancel);
    ~CFtpControl();
    CFtpControl(const CFtpControl&) = delete;
    CFtpControl& operator=(const CFtpControl&) = delete;

    // Commands and replies, one at a time.
    bool SendCommand(const std::string& strCommand);
    bool ReadLine(std::string& strLine);
    bool ReadLineWithin(std::string& strLine, std::chrono::milliseconds limit);
    int ReadReply();
    int ReadReplyWithin(std::chrono::milliseconds limit);
    bool Command(const std::string& strCommand, int& nCode);
    // A command whose reply may take up to the slow reply limit (see SRemoteTimeouts).
    bool SlowCommand(const std::string& strCommand, int& nCode);
    bool CommandWithin(const std::string& strCommand, int& nCode, std::chrono::milliseconds limit);
    // The last reply, all its lines, in UTF-8; and the same as the server sent it, before any
    // conversion (the path of a PWD reply is read from that).
    const std::string& Reply() const { return m_strReply; }
    const std::string& ReplyBytes() const { return m_strReplyBytes; }
    // An operation that begins forgets the reply before it; one that must keep a reason puts it back.
    void SetReply(std::string strReply) { m_strReply = std::move(strReply); }

    // The character set of the server's names (see CNameCoding); Auto by default.
    void SetCharset(ECharset eCharset, std::shared_ptr<CNameFinding> pFinding = {});
    CNameCoding& Coding() { return m_coding; }
    const CNameCoding& Coding() const { return m_coding; }

    bool IsOpen() const { return m_control.IsOpen(); }
    bool IsTls() const { return m_control.IsTls(); }
    std::optional<SSocketAddress> PeerAddress() const { return m_control.PeerAddress(); }
    std::optional<SSocketAddress> LocalAddress() const { return m_control.LocalAddress(); }
    // After a failed wait of the control connection or (bControl false) a data connection: cancelled
    // or lost connections end the login.
    void HandleSocketFailure(ESocketStatus eStatus, CTcpSocket& socket, bool bControl);

    EFtpLoginState LoginState() const { return m_eLoginState; }
    bool IsConnected() const { return m_eLoginState == EFtpLoginState::LoggedIn; }
    // Before Login: how the logins that follow protect themselves, and what their certificates are
    // checked against. Plain by default.
    void SetSecurity(EFtpSecurity eSecurity, SFtpTlsOptions options = {});
    EFtpSecurity Security() const { return m_eSecurity; }
    // The certificate the server presented at login; empty without TLS.
    const SCertificateInfo& ServerCertificate() const { return m_certificate; }
    // The TLS of the login, for its data connections: null before the first TLS login; the name its
    // certificate was checked against.
    CFtpTlsContext* TlsContext() { return m_pTls.get(); }
    const std::string& TlsHost() const { return m_strTlsHost; }

    // A new login (the one before it logged out first): the connection, the greeting, TLS as
    // SetSecurity() asked, USER and PASS, then SYST and FEAT. No user means anonymous; no password
    // the built-in anonymous address.
    bool Login(const std::string& strHost, const std::optional<std::string>& user,
               const std::optional<std::string>& password, int nPort, bool bPassive);
    // Whether the data connections of this login are passive.
    bool IsPassive() const { return m_bPassive; }
    // QUIT when logged in, and the login is over whatever the server answers.
    void Logout();
    // Between operations: whether the server ended the login while it was idle (closed it, or said
    // "421" before closing it). What it said is read, so that the trace shows it, and the login is
    // then closed here too. Waits for nothing; a login over TLS is only found closed by its close.
    bool EndedWhileIdle();
    // Once the server has ended the login: the refusal it sent with the end ("421"), empty when it
    // said none.
    const std::string& EndingReply() const { return m_strEndingReply; }
    // A logged-in state, else the error notConnectedText.
    bool CheckConnected(const SText& notConnectedText);

    // Server type, asked at login.
    const std::string& SystemType() const { return m_strSystem; }
    // What the server's FEAT reply listed at login; nothing when it has no FEAT.
    const CFtpFeatures& Features() const { return m_features; }
    // What this login found out about the server; forgotten when the control connection closes.
    SServerQuirks& Quirks() { return m_quirks; }
    const SServerQuirks& Quirks() const { return m_quirks; }

private:
    void NotifyEventSink(int nCode, const std::string& strText) { m_report.NotifyEventSink(nCode, strText); }
    void Fail(ERemoteCode eCode, const std::string& strText) { m_report.Fail(eCode, strText); }
    void Note(const std::string& strText) { m_report.Note(strText); }
    bool IsCancelled() const { return m_cancel.IsSet(); }
    // The one place the login state changes. The trace does not show the change: the lines around
    // it (the greeting, "230", the close) tell it already.
    void SetLoginState(EFtpLoginState eState) { m_eLoginState = eState; }
    bool DoLogin(const std::string& strHost, const std::optional<std::string>& user,
                 const std::optional<std::string>& password, int nPort, bool bPassive);
    // The steps of a login, in their order; each false, the login error told and the control
    // connection closed, when the login cannot go on. The TCP connection:
    bool OpenControl(const std::string& strHost, int nPort);
    // The greeting, after the connection (and its TLS handshake when implicit): none, or one that
    // refuses the login, ends it.
    bool ReadGreeting(const std::string& strHost);
    // AUTH TLS and the handshake when explicit TLS was asked for; plain FTP goes on when the server
    // does not offer it and TLS was asked for only if offered.
    bool StartExplicitTls(const std::string& strHost, int nPort);
    bool SendUserAndPass(const std::optional<std::string>& user, const std::optional<std::string>& password);
    // PBSZ and PROT P on a login over TLS.
    bool ProtectData();
    // The login error after a failed USER or PASS (pszStep): plain when the server's reply tells
    // why, else with what happened.
    void ReportLoginFailure(const char* pszStep);
    // TLS on the control connection (after AUTH TLS, or at once for Implicit), with the certificate's
    // check; the control connection is closed when it fails.
    bool SecureControl(const std::string& strHost, int nPort);
    bool AcceptCertificate(const std::string& strHost, int nPort);
    bool DetectSystemType(bool bUnixListing);
    // FEAT at login, and OPTS UTF8 ON when the server lists UTF8.
    void AskFeatures();
    // The server closed the control connection, or it can no longer be used.
    void OnClose();
    void CloseControl();

    IFtpControlReport& m_report;
    const SRemoteTimeouts& m_timeouts;
    CCancelEvent& m_cancel;
    CNameCoding m_coding{ECharset::Auto};
    std::string m_strReply;
    std::string m_strReplyBytes;   // m_strReply as the server sent it, before any conversion
    std::string m_strLineBytes;    // the last line ReadLine() read, as the server sent it
    bool m_bReplyTimedOut = false; // the last reply line did not come in time
    EFtpLoginState m_eLoginState = EFtpLoginState::Disconnected;
    std::string m_strEndingReply; // see EndingReply()
    std::string m_strSystem;
    CFtpFeatures m_features;
    SServerQuirks m_quirks;
    bool m_bPassive = false;

    EFtpSecurity m_eSecurity = EFtpSecurity::Plain;
    SFtpTlsOptions m_tlsOptions;
    std::unique_ptr<CFtpTlsContext> m_pTls; // made at the first TLS login
    std::string m_strTlsHost;               // the name the certificate was checked against
    SCertificateInfo m_certificate;         // of the control connection; data connections must match
    CTcpSocket m_control;                   // after m_pTls: its TLS ends before the context does
    CReplyLines m_received;                 // received on the control connection, not yet read as lines
};
