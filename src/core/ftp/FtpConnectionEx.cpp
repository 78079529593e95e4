#include "ftp/FtpConnectionEx.h"

#include "ftp/FtpTexts.h"
#include "ftp/ReplyParse.h"
#include "model/SystemError.h"

#include <cctype>
#include <exception>

CFtpConnectionEx::CFtpConnectionEx(SRemoteTimeouts timeouts) : m_timeouts(timeouts) {}

CFtpConnectionEx::~CFtpConnectionEx() {
    // No QUIT here: the owner decides whether to log out; a destroyed connection just closes.
    CloseDataConnection();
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
    return Operation([&] { return m_ctl.Login(strHost, user, password, nPort, bPassive); });
}

SRemoteResult CFtpConnectionEx::Connect(const SRemoteLogin& login) {
    SetSecurity(login.eSecurity, login.tls);
    SetCharset(login.eCharset, login.pNameFinding);
    return Connect(login.strHost, login.user, login.password, login.nPort, login.bPassive);
}

SRemoteResult CFtpConnectionEx::Disconnect() {
    return Operation([&] {
        m_ctl.Logout();
        return true;
    });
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
