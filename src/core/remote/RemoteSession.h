#pragma once

#include "ftp/FtpSecurity.h"
#include "model/FileStatus.h"
#include "remote/Checksum.h"
#include "remote/RemoteAddress.h"
#include "remote/RemoteEventSink.h"
#include "remote/RemoteResult.h"
#include "util/NameCoding.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

// Progress of a transfer: the running byte count, after every block.
using RemoteProgressFn = std::function<void(std::uint64_t nBytes)>;

// Time limits of one session, fixed when it is made.
struct SRemoteTimeouts {
    // One reply line must be complete within this time of its start; also the wait for the server's
    // active-mode data connection.
    std::chrono::milliseconds replyLine{10000};
    // Making the control connection or a passive data connection.
    std::chrono::milliseconds connect{30000};
    // A data connection that moves no byte for this long has stalled; also the limit of one send.
    std::chrono::milliseconds dataIdle{30000};
    // Replies that come only when the server has done its work, in place of replyLine: the final reply
    // after the data (the server may write the file out first), the checksum of a whole file (HASH,
    // XSHA256, ...) and the answer to PASS (servers delay a refusal, pure-ftpd by several seconds).
    std::chrono::milliseconds slowReply{60000};
};

// Everything one login to a remote site needs besides the time limits. No user means anonymous; no
// password the built-in anonymous address (FTP).
struct SRemoteLogin {
    ERemoteProtocol eProtocol = ERemoteProtocol::Ftp;
    std::string strHost;
    int nPort = 21;
    std::optional<std::string> user;
    std::optional<std::string> password;
    // FTP: passive data connections, and how the login protects itself (with what its TLS trusts;
    // the judge is asked on the session's thread).
    bool bPassive = false;
    EFtpSecurity eSecurity = EFtpSecurity::Plain;
    SFtpTlsOptions tls;
    // The character set of the server's names (see CNameCoding); what Auto finds out goes to
    // pNameFinding, which the other logins of the same site share (a new one when none is given).
    ECharset eCharset = ECharset::Auto;
    std::shared_ptr<CNameFinding> pNameFinding;
};

// The bytes of a remote file as they come, opened by IRemoteSession::OpenRead for a copy that writes
// them to another site. It ends with Finish() or Abandon(), each giving the source's result (its last
// reply, and in bConnected whether its login is still there); destroyed before either, it is
// abandoned, so that the session stays in step.
class IRemoteReader {
public:
    virtual ~IRemoteReader() = default;
    // Up to nSize bytes into pBuffer: true with nRead > 0, true with nRead 0 at the end of the file,
    // false when the read failed (Finish() tells why).
    virtual bool Read(char* pBuffer, std::size_t nSize, std::size_t& nRead) = 0;
    // Once the bytes are through: bComplete when Read() came to the end of the file.
    virtual SRemoteResult Finish(bool bComplete) = 0;
    // Gives the read up before its bytes were taken: the other side could not begin.
    virtual SRemoteResult Abandon() = 0;
};

// Opens the source of a copy for IRemoteSession::WriteFrom; null when the source would not send.
using RemoteReaderFn = std::function<std::unique_ptr<IRemoteReader>()>;

// One login to a remote site, as panes, jobs and the command-line tool use it: the protocol is below
// it (MakeRemoteSession). Every operation is synchronous and returns its result; the event sink sees
// the trace of it. A session is used by one thread; Cancel() may be called from any thread and ends
// the running operation at once.
//
// Names are relative to the current folder unless they begin with "/"; they go to the server as they
// are.
class IRemoteSession {
public:
    virtual ~IRemoteSession() = default;

    virtual void SetEventSink(CRemoteEventSink* pSink) = 0;
    virtual CRemoteEventSink* EventSink() const = 0;
    // Between operations: the limits of the operations that follow.
    virtual void SetTimeouts(const SRemoteTimeouts& timeouts) = 0;
    // Operations run from now on end when `token` asks to stop (a worker passes its own token).
    virtual void SetStopToken(std::stop_token token) = 0;
    // Ends the running operation and every later one, from any thread. The login is then closed.
    virtual void Cancel() = 0;
    virtual bool IsCancelled() const = 0;

    // Login and logout.
    virtual SRemoteResult Connect(const SRemoteLogin& login) = 0;
    virtual SRemoteResult Disconnect() = 0;
    virtual bool IsConnected() const = 0;
    // Between operations: whether the server ended the login while it was idle. What it said is read,
    // so that the trace shows it, and the login is then closed here too. Waits for nothing.
    virtual bool EndedWhileIdle() = 0;
    // Once the server has ended the login: the refusal it sent with the end, empty when it said none.
    virtual const std::string& EndingReply() const = 0;
    // Tells the server and the routers on the way that the idle login is still in use.
    virtual SRemoteResult KeepAlive() = 0;
    // The kind of system the server says it is, asked at login; empty when it told none.
    virtual const std::string& SystemType() const = 0;
    virtual const std::shared_ptr<CNameFinding>& NameFinding() const = 0;

    // Folders.
    virtual SRemoteResult GetCurrentDirectory(std::string& strPath) = 0;
    virtual SRemoteResult SetCurrentDirectory(const std::string& strPath) = 0;
    virtual SRemoteResult CreateDirectory(const std::string& strName) = 0;
    virtual SRemoteResult RemoveDirectory(const std::string& strName, bool bRecursive = false) = 0;
    // Removes a folder with everything in it; a link in the tree is removed as a link, never entered.
    virtual SRemoteResult RemoveDirectoryTree(const std::string& strName) = 0;
    virtual SRemoteResult Rename(const std::string& strFrom, const std::string& strTo) = 0;
    // A rename onto a name that may be taken, for a copy written under another name that is to take
    // its file's place. A permanent refusal says in eRenameRefused whether the server renames nothing
    // (the copy must be written under its own name) or nothing over a file that is there (the file
    // must be removed first); any other failure (a lost login, no reply) is of this rename alone.
    virtual SRemoteResult RenameOnto(const std::string& strFrom, const std::string& strTo) = 0;
    virtual SRemoteResult Remove(const std::string& strName) = 0;

    // Lists a folder (the current one without an argument). Succeeds when the listing held at least
    // one entry and completed; an empty folder that listed so fails with ERemoteCode::Empty
    // (Listed() tells both), and the trace says the folder holds nothing, unless the caller expects
    // empty folders (EEmptyFolder::Expected): then it succeeds quietly. The entries are then in
    // Entries().
    enum class EEmptyFolder { Fails, Expected };
    virtual SRemoteResult List(const std::optional<std::string>& arg = std::nullopt,
                               EEmptyFolder eEmpty = EEmptyFolder::Fails) = 0;
    virtual const CFileStatusArray& Entries() const = 0;
    // Whether the last listing gave exact times in UTC and marked links itself (FTP: an MLSD).
    virtual bool LastListWasMlsd() const = 0;
    // Whether the facts of a folder name it uniquely, so that one reached again through a link is
    // known (FTP: MLST's "unique" fact).
    virtual bool OffersUniqueFact() const = 0;
    // The facts of one path, or of the current folder for an empty one.
    virtual SRemoteResult GetFacts(const std::string& strPath, CFileStatus& entry) = 0;

    // Transfers. Each succeeds only when all the bytes moved and the server took them. A restart
    // offset other than 0 resumes: the local file is appended to (Retrieve) or sent from that offset
    // (Store). A Retrieve whose restart the server refuses fails before the local file is touched
    // (bRestartRefused in its result); a Store sends the whole file. A Store, Append or WriteFrom
    // whose result has bStoreBegan had the server's go-ahead: only then may its file have been
    // written.
    virtual SRemoteResult Retrieve(const std::string& strRemoteName, const std::string& strLocalPath,
                                   bool bFailIfExists, bool bBinary, std::uint64_t nRestartAt = 0,
                                   const RemoteProgressFn& fnProgress = {}) = 0;
    virtual SRemoteResult Store(const std::string& strLocalPath, const std::optional<std::string>& remoteName,
                                bool bBinary, std::uint64_t nRestartAt = 0,
                                const RemoteProgressFn& fnProgress = {}) = 0;
    // Sends the local file from nFrom on, binary, and the server appends it to its file.
    virtual SRemoteResult Append(const std::string& strLocalPath, const std::string& strRemoteName,
                                 std::uint64_t nFrom, const RemoteProgressFn& fnProgress = {}) = 0;
    // The same with an open descriptor that cannot seek (standard output or input): the bytes are
    // written as they come, or read to the end, from the start of the file and without a restart.
    // strWhat names the descriptor in messages ("standard output").
    virtual SRemoteResult RetrieveToStream(const std::string& strRemoteName, int nFd,
                                           const std::string& strWhat, bool bBinary,
                                           const RemoteProgressFn& fnProgress = {}) = 0;
    virtual SRemoteResult StoreFromStream(int nFd, const std::string& strWhat,
                                          const std::string& strRemoteName, bool bBinary,
                                          const RemoteProgressFn& fnProgress = {}) = 0;
    // Opens a file for a copy to another site: its bytes from nFrom on. Null, with the reason in
    // `result`, when the server would not send it.
    virtual std::unique_ptr<IRemoteReader> OpenRead(const std::string& strName, bool bBinary,
                                                    std::uint64_t nFrom, SRemoteResult& result) = 0;
    // Writes the bytes of a source to strName here (appended to what is there with bAppend). The
    // source is opened by fnOpenSource once this side is ready to ask (so that a file that cannot be
    // read has not truncated or created the target), and ended here either way, its result in
    // sourceResult. The progress counts from nStartCount.
    virtual SRemoteResult WriteFrom(const RemoteReaderFn& fnOpenSource, const std::string& strName,
                                    bool bBinary, bool bAppend, std::uint64_t nStartCount,
                                    const RemoteProgressFn& fnProgress, SRemoteResult& sourceResult) = 0;

    // Facts of one file, for the checks and the file times after a transfer; each only where the
    // server offers it.
    // The best checksum the server computes; the algorithms both sites of a copy offer are found
    // with OffersChecksum().
    virtual std::optional<EChecksum> OfferedChecksum() const = 0;
    virtual bool OffersChecksum(EChecksum eAlgorithm) const = 0;
    // The server's checksum of the whole file, lower-case hexadecimal.
    virtual SRemoteResult GetChecksum(const std::string& strName, EChecksum eAlgorithm,
                                      std::string& strHex) = 0;
    virtual bool OffersSize() const = 0;
    // The size as stored, in bytes.
    virtual SRemoteResult GetSize(const std::string& strName, std::uint64_t& nSize) = 0;
    virtual bool OffersModificationTime() const = 0;
    // Seconds since 1970 UTC.
    virtual SRemoteResult GetModificationTime(const std::string& strName, std::int64_t& nTime) = 0;
    // The request SetModificationTime() makes, as the trace names it (FTP: "MFMT" or "SITE UTIME");
    // empty when the server offers none.
    virtual std::string TimeSettingCommand() const = 0;
    virtual SRemoteResult SetModificationTime(const std::string& strName, std::int64_t nTime) = 0;

    // A raw command of the protocol as typed by the user (FTP: a command line), and its reply; the
    // result fails only when no reply came. A protocol without raw commands refuses it.
    virtual SRemoteResult Quote(const std::string& strCommand) = 0;
};

// A session of the protocol, not logged in.
std::unique_ptr<IRemoteSession> MakeRemoteSession(ERemoteProtocol eProtocol, SRemoteTimeouts timeouts = {});

// Copies strSourceName from `source` to strTargetName on `target`, the bytes passing through this
// process. The progress counts from nStartCount. With bAppend the source sends from nStartCount on
// and the target appends it to its file: a resume. The source is asked first, so a file that cannot
// be read has not truncated or created the target.
SRemoteRelayResult RelayFile(IRemoteSession& source, const std::string& strSourceName, IRemoteSession& target,
                             const std::string& strTargetName, bool bBinary, std::uint64_t nStartCount = 0,
                             const RemoteProgressFn& fnProgress = {}, bool bAppend = false);
