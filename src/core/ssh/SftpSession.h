#pragma once

#include "net/CancelEvent.h"
#include "net/TcpSocket.h"
#include "remote/RemoteSession.h"
#include "ssh/KnownHosts.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct _LIBSSH2_SESSION;
struct _LIBSSH2_SFTP;
struct _LIBSSH2_SFTP_HANDLE;
struct _LIBSSH2_SFTP_ATTRIBUTES;

// A host key the known_hosts file does not vouch for, as the judge is shown it.
struct SHostKeyQuestion {
    std::string strHost;
    int nPort = 22;
    std::string strKeyType;     // "ssh-ed25519"
    std::string strFingerprint; // "SHA256:..." as OpenSSH prints it
    std::filesystem::path knownHostsFile;
    SHostKeyCheck check; // Unknown; its line names a key of another type the file has for the host
};

enum class EHostKeyDecision { Reject, TrustOnce, TrustAlways };

// Decides about a host key never seen. Called on the session's thread; may block (a question on a
// terminal, or one the window thread asks while the worker waits). A changed or revoked key is refused
// without asking.
class IHostKeyJudge {
public:
    virtual ~IHostKeyJudge() = default;
    virtual EHostKeyDecision Judge(const SHostKeyQuestion& question) = 0;
};

// What an SSH login uses besides the address, the user and the password.
struct SSshOptions {
    // OpenSSH's known_hosts; empty for ~/.ssh/known_hosts.
    std::filesystem::path knownHostsFile;
    // A key trusted always is written with its name hashed (OpenSSH's HashKnownHosts).
    bool bHashKnownHosts = false;
    // Null rejects every key the file does not vouch for.
    IHostKeyJudge* pJudge = nullptr;
    // The user's SSH agent (SSH_AUTH_SOCK) is tried first.
    bool bUseAgent = true;
    // Private key files without a passphrase, in turn; empty for those of ~/.ssh/id_ed25519, id_ecdsa
    // and id_rsa that exist.
    std::vector<std::filesystem::path> arrKeyFiles;
};

// An SFTP session (version 3, as OpenSSH serves it) on libssh2 in non-blocking mode: every wait is a
// poll on the socket through CTcpSocket, bounded by the operation's deadline and woken by Cancel().
// SFTP has no current folder: the session keeps one, starting at the login folder (realpath of ".").
// Reads and writes hand libssh2 large buffers, so that it keeps many requests in flight.
//
// Not offered yet, each failing with ERemoteCode::Invalid and a text saying so: checksums and raw
// commands (Quote).
class CSftpSession final : public IRemoteSession {
public:
    explicit CSftpSession(SRemoteTimeouts timeouts = {});
    ~CSftpSession() override;
    CSftpSession(const CSftpSession&) = delete;
    CSftpSession& operator=(const CSftpSession&) = delete;

    // Before Connect().
    void SetSshOptions(SSshOptions options) { m_options = std::move(options); }

    void SetEventSink(CRemoteEventSink* pSink) override { m_pSink = pSink; }
    CRemoteEventSink* EventSink() const override { return m_pSink; }
    void SetTimeouts(const SRemoteTimeouts& timeouts) override { m_timeouts = timeouts; }
    void SetStopToken(std::stop_token token) override { m_cancel.Watch(std::move(token)); }
    void Cancel() override { m_cancel.Set(); }
    bool IsCancelled() const override { return m_cancel.IsSet(); }

    SRemoteResult Connect(const SRemoteLogin& login) override;
    SRemoteResult Disconnect() override;
    bool IsConnected() const override { return m_pSftp != nullptr; }
    bool EndedWhileIdle() override;
    const std::string& EndingReply() const override { return m_strEndingReply; }
    SRemoteResult KeepAlive() override;
    // The server's SSH banner ("SSH-2.0-OpenSSH_9.2p1 Debian-2").
    const std::string& SystemType() const override { return m_strBanner; }
    const std::shared_ptr<CNameFinding>& NameFinding() const override { return m_pNameFinding; }

    SRemoteResult GetCurrentDirectory(std::string& strPath) override;
    SRemoteResult SetCurrentDirectory(const std::string& strPath) override;
    SRemoteResult CreateDirectory(const std::string& strName) override;
    SRemoteResult RemoveDirectory(const std::string& strName, bool bRecursive = false) override;
    SRemoteResult RemoveDirectoryTree(const std::string& strName) override;
    SRemoteResult Rename(const std::string& strFrom, const std::string& strTo) override;
    // SFTP version 3's rename, which OpenSSH refuses over a file that is there: such a refusal asks
    // for the file to be removed first.
    SRemoteResult RenameOnto(const std::string& strFrom, const std::string& strTo) override;
    SRemoteResult Remove(const std::string& strName) override;

    SRemoteResult List(const std::optional<std::string>& arg = std::nullopt,
                       EEmptyFolder eEmpty = EEmptyFolder::Fails) override;
    const CFileStatusArray& Entries() const override { return m_arrEntries; }
    // SFTP's attributes are exact UTC times and tell links themselves.
    bool LastListWasMlsd() const override { return true; }
    bool OffersUniqueFact() const override { return false; }
    SRemoteResult GetFacts(const std::string& strPath, CFileStatus& entry) override;

    SRemoteResult Retrieve(const std::string& strRemoteName, const std::string& strLocalPath,
                           bool bFailIfExists, bool bBinary, std::uint64_t nRestartAt = 0,
                           const RemoteProgressFn& fnProgress = {}) override;
    SRemoteResult Store(const std::string& strLocalPath, const std::optional<std::string>& remoteName,
                        bool bBinary, std::uint64_t nRestartAt = 0,
                        const RemoteProgressFn& fnProgress = {}) override;
    SRemoteResult Append(const std::string& strLocalPath, const std::string& strRemoteName,
                         std::uint64_t nFrom, const RemoteProgressFn& fnProgress = {}) override;
    SRemoteResult RetrieveToStream(const std::string& strRemoteName, int nFd, const std::string& strWhat,
                                   bool bBinary, const RemoteProgressFn& fnProgress = {}) override;
    SRemoteResult StoreFromStream(int nFd, const std::string& strWhat, const std::string& strRemoteName,
                                  bool bBinary, const RemoteProgressFn& fnProgress = {}) override;
    std::unique_ptr<IRemoteReader> OpenRead(const std::string& strName, bool bBinary, std::uint64_t nFrom,
                                            SRemoteResult& result) override;
    SRemoteResult WriteFrom(const RemoteReaderFn& fnOpenSource, const std::string& strName, bool bBinary,
                            bool bAppend, std::uint64_t nStartCount, const RemoteProgressFn& fnProgress,
                            SRemoteResult& sourceResult) override;

    std::optional<EChecksum> OfferedChecksum() const override { return std::nullopt; }
    bool OffersChecksum(EChecksum) const override { return false; }
    SRemoteResult GetChecksum(const std::string& strName, EChecksum eAlgorithm, std::string& strHex) override;
    bool OffersSize() const override { return true; }
    SRemoteResult GetSize(const std::string& strName, std::uint64_t& nSize) override;
    bool OffersModificationTime() const override { return true; }
    SRemoteResult GetModificationTime(const std::string& strName, std::int64_t& nTime) override;
    std::string TimeSettingCommand() const override { return "SETSTAT"; }
    SRemoteResult SetModificationTime(const std::string& strName, std::int64_t nTime) override;
    SRemoteResult Quote(const std::string& strCommand) override;

    // The absolute path a name stands for: the current folder's for a relative one, "." and ".."
    // taken out.
    std::string ResolvePath(const std::string& strName) const;

private:
    class CReader;

    void Trace(int nKind, const std::string& strText);
    void Request(const std::string& strText) { Trace(0, strText); }
    void Reply(const std::string& strText) { Trace(1, strText); }
    void Note(const std::string& strText) { Trace(4, strText); }

    // Waits until the socket can go on in the direction libssh2 blocked in; false (m_eWait says why)
    // at the deadline, on cancel, or when the socket failed.
    bool WaitSocket(Deadline deadline);
    // Calls fnCall until it no longer says EAGAIN, waiting on the socket in between; EAGAIN again when
    // the wait failed (m_eWait says why).
    template <class F>
    long Call(F&& fnCall, Deadline deadline);
    template <class F>
    _LIBSSH2_SFTP_HANDLE* CallForHandle(F&& fnCall, Deadline deadline);
    // OPEN or OPENDIR (nType) of strPath, traced as strRequest and its status: the handle, or null
    // with the reason in `failed`.
    _LIBSSH2_SFTP_HANDLE* OpenHandle(const std::string& strPath, unsigned long nFlags, long nMode, int nType,
                                     const std::string& strRequest, SRemoteResult& failed);
    Deadline RequestDeadline() const { return DeadlineAfter(m_timeouts.slowReply); }

    // The result of a failed request: the SFTP status the server gave (Refused), or why the session
    // ended (Lost, TimedOut, Cancelled; the session is then closed).
    SRemoteResult RequestFailure(const std::string& strWhat);
    SRemoteResult NotConnected() const;
    SRemoteResult NotOffered(const char* pszWhat);
    SRemoteResult Ok();
    void Close();

    bool CheckHostKey(const SRemoteLogin& login, SRemoteResult& result);
    bool Authenticate(const SRemoteLogin& login, SRemoteResult& result);
    bool TryAgent(const std::string& strUser);
    bool TryKeyFile(const std::string& strUser, const std::filesystem::path& keyFile);
    bool TryPassword(const std::string& strUser, const std::string& strPassword);
    bool TryKeyboardInteractive(const std::string& strUser, const std::string& strPassword);

    SRemoteResult Stat(const std::string& strPath, bool bFollow, _LIBSSH2_SFTP_ATTRIBUTES& attributes);
    SRemoteResult ReadLink(const std::string& strPath, std::string& strTarget);
    SRemoteResult ReadFolder(const std::string& strPath, CFileStatusArray& arrEntries);
    SRemoteResult CloseHandle(_LIBSSH2_SFTP_HANDLE* pHandle, const SRemoteResult& before);
    SRemoteResult Download(const std::string& strRemoteName, int nFd, const std::string& strWhat,
                           std::uint64_t nFrom, const RemoteProgressFn& fnProgress);
    SRemoteResult Upload(int nFd, const std::string& strWhat, const std::string& strRemoteName,
                         std::uint64_t nFrom, bool bTruncate, bool bAppend,
                         const RemoteProgressFn& fnProgress);

    SRemoteTimeouts m_timeouts;
    SSshOptions m_options;
    CRemoteEventSink* m_pSink = nullptr;
    CCancelEvent m_cancel;
    CTcpSocket m_socket;
    ESocketStatus m_eWait = ESocketStatus::Ok;
    _LIBSSH2_SESSION* m_pSession = nullptr;
    _LIBSSH2_SFTP* m_pSftp = nullptr;
    std::string m_strBanner;
    std::string m_strEndingReply;
    std::string m_strCurrent;            // the current folder, absolute
    std::string m_strPasswordForPrompts; // during keyboard-interactive only
    CFileStatusArray m_arrEntries;
    // Handles not closed yet: those a failed session abandons are freed by Close().
    std::vector<_LIBSSH2_SFTP_HANDLE*> m_arrOpenHandles;
    std::shared_ptr<CNameFinding> m_pNameFinding = std::make_shared<CNameFinding>();

    friend struct SSftpCallbacks;
    friend class CReader;
};
