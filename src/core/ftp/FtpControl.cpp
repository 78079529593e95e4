#include "ftp/FtpControl.h"

#include "ftp/FtpTexts.h"
#include "model/SystemError.h"
#include "util/StringUtil.h"

#include <sys/socket.h>

#include <cerrno>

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

void CFtpControl::CloseControl() {
    m_report.ControlClosed();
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
