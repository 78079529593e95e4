#pragma once

#include "ftp/FtpControl.h"
#include "ftp/FtpDataChannel.h"
#include "ftp/FtpSecurity.h"
#include "ftp/ListingParser.h"
#include "ftp/ReplyParse.h"
#include "model/FileStatus.h"
#include "net/CancelEvent.h"
#include "net/TcpSocket.h"
#include "remote/RemoteSession.h"
#include "util/NameCoding.h"
#include "util/Texts.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

// One FTP login: the control connection (CFtpControl: commands, replies, the login, what the server
// offers), and the data connections its listings and transfers need (CFtpDataChannel); the operations
// are built on the two, and the running operation's result is kept here.
// Every operation is synchronous and returns its result (SRemoteResult: what decided it, the server's
// last reply in it, the client's own error); the event sink sees the trace of it. A connection is
// used by one thread; Cancel() may be called from any thread and ends the running operation at once.
// Panes, jobs and the command-line tool use it as an IRemoteSession; the steps below that (raw
// commands and replies) are for its own tests.
class CFtpConnectionEx final : public IRemoteSession, private IFtpControlReport {
public:
    // The line and connect limits are constructor arguments so that tests can shorten them.
    explicit CFtpConnectionEx(SRemoteTimeouts timeouts = {});
    ~CFtpConnectionEx();
    CFtpConnectionEx(const CFtpConnectionEx&) = delete;
    CFtpConnectionEx& operator=(const CFtpConnectionEx&) = delete;

    void SetEventSink(CRemoteEventSink* pSink) override { m_pSink = pSink; }
    CRemoteEventSink* EventSink() const override { return m_pSink; }
    // Between operations: the limits of the operations that follow.
    void SetTimeouts(const SRemoteTimeouts& timeouts) override { m_timeouts = timeouts; }
    // Operations run from now on end when `token` asks to stop (a worker passes its own token).
    void SetStopToken(std::stop_token token) override;
    // Ends the running operation and every later one, from any thread. The connection is then closed.
    void Cancel() override;
    bool IsCancelled() const override;

    // Commands and replies, one at a time.
    bool SendCommand(const std::string& strCommand) { return m_ctl.SendCommand(strCommand); }
    bool ReadLine(std::string& strLine) { return m_ctl.ReadLine(strLine); }
    int ReadReply() { return m_ctl.ReadReply(); }
    // Sends a command and reads its reply, whatever it says: the result fails only when no reply
    // came (its code is then the reply's, of any kind).
    SRemoteResult Quote(const std::string& strCommand) override;

    // Before Connect: how the logins that follow protect themselves, and what their certificates are
    // checked against. Plain by default.
    void SetSecurity(EFtpSecurity eSecurity, SFtpTlsOptions options = {}) {
        m_ctl.SetSecurity(eSecurity, std::move(options));
    }
    EFtpSecurity Security() const { return m_ctl.Security(); }
    // Whether the control connection of this login runs over TLS now (ExplicitIfOffered may go on in
    // plain FTP).
    bool IsTls() const { return m_ctl.IsTls(); }
    // The certificate the server presented at login; empty without TLS.
    const SCertificateInfo& ServerCertificate() const { return m_ctl.ServerCertificate(); }

    // Before Connect: the character set the server's names are in (see CNameCoding). Names are held
    // in UTF-8 here; commands, replies and listings are converted on the way. Auto by default. What
    // Auto finds out is kept in pFinding, which the other logins of the same site share (a new one
    // when none is given).
    void SetCharset(ECharset eCharset, std::shared_ptr<CNameFinding> pFinding = {}) {
        m_ctl.SetCharset(eCharset, std::move(pFinding));
    }
    ECharset Charset() const { return m_ctl.Coding().Charset(); }
    const std::shared_ptr<CNameFinding>& NameFinding() const override { return m_ctl.Coding().Finding(); }

    // Login and logout. No user means anonymous; no password the built-in anonymous address.
    SRemoteResult Connect(const std::string& strHost, const std::optional<std::string>& user,
                          const std::optional<std::string>& password, int nPort, bool bPassive);
    // The security and the character set of the login, then the login.
    SRemoteResult Connect(const SRemoteLogin& login) override;
    SRemoteResult Disconnect() override;
    bool IsConnected() const override { return m_ctl.IsConnected(); }
    EFtpLoginState LoginState() const { return m_ctl.LoginState(); }
    // Between operations: whether the server ended the login while it was idle (closed it, or said
    // "421" before closing it). What it said is read, so that the trace shows it, and the login is
    // then closed here too. Waits for nothing; a login over TLS is only found closed by its close.
    bool EndedWhileIdle() override { return m_ctl.EndedWhileIdle(); }
    // Once the server has ended the login: the refusal it sent with the end ("421"), empty when it
    // said none.
    const std::string& EndingReply() const override { return m_ctl.EndingReply(); }
    // NOOP.
    SRemoteResult KeepAlive() override;
    bool IsPassive() const { return m_ctl.IsPassive(); }

    // Simple commands.
    SRemoteResult GetCurrentDirectory(std::string& strPath) override;
    SRemoteResult SetCurrentDirectory(const std::string& strPath) override;
    SRemoteResult CreateDirectory(const std::string& strName) override;
    SRemoteResult Rename(const std::string& strFrom, const std::string& strTo) override;
    // RNFR and RNTO as two commands of their own, so that a refused RNFR (no renames on this server)
    // tells apart from a refused RNTO (no rename over an existing file). Only a permanent refusal
    // (5xx) on a login that stays says so; RNTO succeeds with any 2xx.
    SRemoteResult RenameOnto(const std::string& strFrom, const std::string& strTo) override;
    SRemoteResult Remove(const std::string& strName) override;
    SRemoteResult RemoveDirectory(const std::string& strName, bool bRecursive = false) override;
    SRemoteResult SetTransferType(char chType);

    // Server type, asked at login.
    const std::string& SystemType() const override { return m_ctl.SystemType(); }
    // What the server's FEAT reply listed at login; nothing when it has no FEAT.
    const CFtpFeatures& Features() const { return m_ctl.Features(); }

    // Listings: true when the listing held at least one entry, the data connection completed and the
    // server's final reply was positive; an empty folder that listed so fails with ERemoteCode::Empty
    // (Listed() tells both). Without an argument the folder is listed by MLSD when the
    // server lists MLST in its features (exact times in UTC, no guessing at columns), else, or once
    // the server refused MLSD, by LIST.
    // An empty argument lists the current folder by LIST whatever the features (only LIST marks links
    // on some servers).
    SRemoteResult List(const std::optional<std::string>& arg = std::nullopt,
                       EEmptyFolder eEmpty = EEmptyFolder::Fails) override;
    // Whether the last List() was an MLSD.
    bool LastListWasMlsd() const override { return m_bLastListMlsd; }
    // Whether MLST gives the "unique" fact (RFC 3659 7.5.2).
    bool OffersUniqueFact() const override;
    const CFileStatusArray& Entries() const override { return m_arrEntries; }
    // Removes a folder of the current folder with everything in it. A link in the tree is removed as
    // a link (DELE), never entered: what it points to stays. Every folder is tried with DELE first,
    // since listings do not all mark links; one that DELE refuses is entered, emptied and removed.
    SRemoteResult RemoveDirectoryTree(const std::string& strName) override;

    // Transfers. Each succeeds only when its data connection completed and the server's final reply was
    // positive. A restart offset other than 0 resumes: REST, then appending to the local file
    // (Retrieve) or sending from that offset (Store). A Retrieve whose REST the server refuses fails
    // before the local file is touched (bRestartRefused in its result); a Store sends the whole file.
    // A Store, Append or Relay whose result has bStoreBegan had the server's go-ahead for its data:
    // only then may the server's file have been written.
    SRemoteResult Retrieve(const std::string& strRemoteName, const std::string& strLocalPath,
                           bool bFailIfExists, bool bBinary, std::uint64_t nRestartAt = 0,
                           const RemoteProgressFn& fnProgress = {}) override;
    SRemoteResult Store(const std::string& strLocalPath, const std::optional<std::string>& remoteName,
                        bool bBinary, std::uint64_t nRestartAt = 0,
                        const RemoteProgressFn& fnProgress = {}) override;
    // APPE (RFC 959): sends the local file from nFrom on, binary, and the server appends it to its
    // file. An upload that completes one the server has in part needs no REST for it.
    SRemoteResult Append(const std::string& strLocalPath, const std::string& strRemoteName,
                         std::uint64_t nFrom, const RemoteProgressFn& fnProgress = {}) override;
    // The same with an open descriptor that cannot seek (standard output or input): the bytes are
    // written as they come, or read to the end, from the start of the file and without a restart.
    // strWhat names the descriptor in messages ("standard output").
    SRemoteResult RetrieveToStream(const std::string& strRemoteName, int nFd, const std::string& strWhat,
                                   bool bBinary, const RemoteProgressFn& fnProgress = {}) override;
    SRemoteResult StoreFromStream(int nFd, const std::string& strWhat, const std::string& strRemoteName,
                                  bool bBinary, const RemoteProgressFn& fnProgress = {}) override;
    // RETR for a copy to another site: REST first when nFrom is not 0; a source that refuses it sends
    // nothing to append.
    std::unique_ptr<IRemoteReader> OpenRead(const std::string& strName, bool bBinary, std::uint64_t nFrom,
                                            SRemoteResult& result) override;
    // STOR, or APPE with bAppend, of the bytes of the source, which is opened right before it.
    SRemoteResult WriteFrom(const RemoteReaderFn& fnOpenSource, const std::string& strName, bool bBinary,
                            bool bAppend, std::uint64_t nStartCount, const RemoteProgressFn& fnProgress,
                            SRemoteResult& sourceResult) override;
    // Facts of one file on the server (a name in the current folder), for the checks and the file
    // times after a transfer. Each command is sent only when the FEAT reply listed it; a server that
    // lists none of them is never asked. False when it is not listed, refused or not understood.
    //
    // The best checksum the server computes: HASH (RFC draft-bryan-ftpext-hash) with SHA-256, SHA-1 or
    // MD5 in that preference, else XSHA256, XSHA1, XMD5, XCRC. The algorithms both servers of a relay
    // offer are found with OffersChecksum().
    std::optional<EChecksum> OfferedChecksum() const override;
    bool OffersChecksum(EChecksum eAlgorithm) const override;
    // The server's checksum of the whole file, lower-case hexadecimal.
    SRemoteResult GetChecksum(const std::string& strName, EChecksum eAlgorithm, std::string& strHex) override;
    // MLST (RFC 3659 7): the facts of one path, or of the current folder for an empty one, read as
    // ParseMlstLine reads them. False when the server does not list MLST, refuses or is not understood.
    SRemoteResult GetFacts(const std::string& strPath, CFileStatus& entry) override;
    bool OffersSize() const override { return m_ctl.Features().Has("SIZE"); }
    // SIZE in binary type (RFC 3659 4), which counts the bytes as stored.
    SRemoteResult GetSize(const std::string& strName, std::uint64_t& nSize) override;
    bool OffersModificationTime() const override { return m_ctl.Features().Has("MDTM"); }
    // MDTM: seconds since 1970 UTC.
    SRemoteResult GetModificationTime(const std::string& strName, std::int64_t& nTime) override;
    // The command SetModificationTime() sends: "MFMT" or "SITE UTIME"; empty when the server offers
    // neither.
    std::string TimeSettingCommand() const override;
    SRemoteResult SetModificationTime(const std::string& strName, std::int64_t nTime) override;

    // The built-in password of anonymous logins when none is given.
    static constexpr const char* kAnonymousPassword = CFtpControl::kAnonymousPassword;

private:
    class CFtpReader;
    // Each operation runs as Operation(fn): its result gathers the errors raised and the reply read
    // while fn runs; an operation inside another one adds to the outer one's.
    template <class TFn>
    SRemoteResult Operation(TFn&& fn) {
        BeginOperation();
        const bool bOk = fn();
        return EndOperation(bOk);
    }
    void BeginOperation();
    SRemoteResult EndOperation(bool bOk);
    // What the control connection tells (IFtpControlReport): errors and notes go into m_result.
    void NotifyEventSink(int nCode, const std::string& strText) override;
    void Fail(ERemoteCode eCode, const std::string& strText) override;
    void Note(const std::string& strText) override;
    void LoginEnded() override { CloseDataConnection(); }
    // The operations themselves; the public ones return their results.
    bool DoGetCurrentDirectory(std::string& strPath);
    bool DoSetCurrentDirectory(const std::string& strPath);
    bool DoCreateDirectory(const std::string& strName);
    bool DoRename(const std::string& strFrom, const std::string& strTo);
    bool DoRemove(const std::string& strName);
    bool DoRemoveDirectory(const std::string& strName, bool bRecursive = false);
    bool DoSetTransferType(char chType);
    bool DoList(const std::optional<std::string>& arg = std::nullopt,
                EEmptyFolder eEmpty = EEmptyFolder::Fails);
    bool DoRemoveDirectoryTree(const std::string& strName);
    bool DoRetrieve(const std::string& strRemoteName, const std::string& strLocalPath, bool bFailIfExists,
                    bool bBinary, std::uint64_t nRestartAt, const RemoteProgressFn& fnProgress);
    bool DoStore(const std::string& strLocalPath, const std::optional<std::string>& remoteName, bool bBinary,
                 std::uint64_t nRestartAt, const RemoteProgressFn& fnProgress);
    bool DoAppend(const std::string& strLocalPath, const std::string& strRemoteName, std::uint64_t nFrom,
                  const RemoteProgressFn& fnProgress);
    bool DoRetrieveToStream(const std::string& strRemoteName, int nFd, const std::string& strWhat,
                            bool bBinary, const RemoteProgressFn& fnProgress);
    bool DoStoreFromStream(int nFd, const std::string& strWhat, const std::string& strRemoteName,
                           bool bBinary, const RemoteProgressFn& fnProgress);
    bool DoWriteFrom(const RemoteReaderFn& fnOpenSource, const std::string& strName, bool bBinary,
                     bool bAppend, std::uint64_t nStartCount, const RemoteProgressFn& fnProgress,
                     SRemoteResult& sourceResult);
    bool DoGetChecksum(const std::string& strName, EChecksum eAlgorithm, std::string& strHex);
    bool DoGetFacts(const std::string& strPath, CFileStatus& entry);
    bool DoGetSize(const std::string& strName, std::uint64_t& nSize);
    bool DoGetModificationTime(const std::string& strName, std::int64_t& nTime);
    bool DoSetModificationTime(const std::string& strName, std::int64_t nTime);

    // A local file that could not be opened, read or written: one error naming it and the reason.
    void ReportLocalFileError(const SText& text, const std::string& strPath, int nError);
    bool CheckConnected(const SText& notConnectedText) { return m_ctl.CheckConnected(notConnectedText); }
    // The data connection of one command: opened (passive or active as the login chose), accepted
    // when active, closed.
    bool OpenDataConnection();
    bool OpenPassive();
    bool OpenActive();
    bool AcceptDataConnection();
    void CloseDataConnection();
    // The entries of a listing from the data connection, in m_arrEntries; false when it held none.
    bool ReadListing(EListingFormat eFormat = EListingFormat::List);
    // One command over a fresh data connection (RFC 959 3.2): the type, the data connection, what
    // must come right before the command (REST), the command and its 1xx, the server's connection
    // accepted and secured, the bytes, the close and the final reply. Once the server has begun, a data
    // connection that fails is given up (AbandonTransfer) so that the next reply stays in step.
    struct SDataCommand {
        char chType = 'A';
        std::string strCommand;
        std::function<bool()> fnBeforeCommand; // false ends the run there (the step tells why)
        std::function<void()> fnBegan;         // after the 1xx, before the data connection is accepted
        std::function<bool()> fnBytes;         // false when the bytes did not all come or go
    };
    struct SDataRun {
        int nCode = 0;           // the reply to the command; 0 when none came
        bool bDataBegan = false; // the data connection stood and the bytes began
        bool bBytes = false;     // fnBytes succeeded
        bool bFinal = false;     // the final reply was positive
        bool Ok() const { return bBytes && bFinal; }
    };
    SDataRun RunDataCommand(const SDataCommand& command);
    // RETR of strName, from nRestartAt on (REST before it, then fnBeforeCommand ends the run when the
    // server refused the restart).
    SDataCommand RetrieveCommand(const std::string& strName, bool bBinary, std::uint64_t nRestartAt);
    // The two halves of it, for a read whose bytes another session takes (CFtpReader): the first up to
    // the bytes (true when they may begin; fnBytes is not called), the second from the close on.
    bool BeginDataCommand(const SDataCommand& command, SDataRun& run);
    void FinishDataCommand(SDataRun& run, bool bBytes);
    // Reads the final reply after a transfer; true when it is positive (2xx).
    bool ReadFinalReply();
    // Gives up a transfer the server has begun: closes the data connection and reads its final reply.
    void AbandonTransfer();
    // strParent: the current folder, as PWD names it, where the walk comes back to.
    bool RemoveDirectoryTree(const std::string& strName, const std::string& strParent, int nDepth);
    // bSplice: nFd may take splice() (a file; a terminal may not).
    bool ReceiveToFile(int nFd, const std::string& strLocalPath, std::uint64_t nCount, bool bSplice,
                       const RemoteProgressFn& fnProgress);
    // The part of STOR and APPE after the file is open at its start: the type, the data connection,
    // the command, the bytes and the final reply.
    // With nRestartAt REST comes right before the command, and the file is read from there when the
    // server takes it (nStart then counts from it).
    bool SendStored(int nFd, const std::string& strLocalPath, char chType, const std::string& strCommand,
                    std::uint64_t nStart, const RemoteProgressFn& fnProgress, std::uint64_t nRestartAt = 0);
    // REST with the offset; false when it failed or the server refused it (bRestartRefused).
    bool Restart(std::uint64_t nOffset);
    bool SendFromFile(int nFd, const std::string& strLocalPath, std::uint64_t nCount,
                      const RemoteProgressFn& fnProgress);
    // TLS on the data connection once the server has begun the transfer, resuming the control
    // connection's session; nothing in plain FTP.
    bool SecureDataConnection();
    // Closes the data socket, after close_notify when it runs over TLS.
    void CloseDataSocket();
    std::chrono::milliseconds DataTlsShutdownLimit() const;
    // A data connection that failed, stalled or was cancelled, told to the sink.
    void ReportDataFailure(ESocketStatus eStatus, CTcpSocket& socket);

    CRemoteEventSink* m_pSink = nullptr;
    SRemoteTimeouts m_timeouts;
    // Set from any thread by Cancel() or the stop token; every wait of the connection watches it.
    CCancelEvent m_cancel;
    CFtpControl m_ctl{*this, m_timeouts, m_cancel}; // the control connection and its replies
    SRemoteResult m_result;                         // of the running operation
    int m_nOperations = 0;                          // operations running, one inside another
    CFtpDataChannel m_data;                         // the data connection of the running listing or transfer
    CFileStatusArray m_arrEntries;
    bool m_bListingComplete = false; // the last listing's data connection ended normally
    bool m_bLastListMlsd = false;
};
