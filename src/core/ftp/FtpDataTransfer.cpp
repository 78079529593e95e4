// The data connections of CFtpConnectionEx: listings, downloads, uploads, relays between servers and
// the recursive remove built on listings.

#include "ftp/FtpConnectionEx.h"

#include "ftp/FtpTexts.h"
#include "ftp/ListingParser.h"
#include "ftp/ReplyParse.h"
#include "model/RemotePath.h"
#include "model/SafeName.h"
#include "model/SystemError.h"
#include "util/LocalPath.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>

namespace {

// Large blocks keep system calls few; the progress callback runs once per block.
constexpr std::size_t kBlockSize = 1024 * 1024;

// Uploads to a server on this machine are copied in blocks this size (see SendFromFile).
constexpr std::size_t kLoopbackBlockSize = 64 * 1024;

// The close_notify of a data connection waits no longer than this for the server's.
constexpr std::chrono::milliseconds kTlsShutdownLimit{3000};

// Recursive removes stop here: a server that shows a folder inside itself would go on for ever.
constexpr int kMaxFolderDepth = 64;

bool IsPositivePreliminary(int nCode) {
    return nCode == 125 || nCode == 150;
}

bool WriteAll(int nFd, const char* pData, std::size_t nSize) {
    while (nSize > 0) {
        ssize_t nWritten = write(nFd, pData, nSize);
        if (nWritten < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        pData += nWritten;
        nSize -= static_cast<std::size_t>(nWritten);
    }
    return true;
}

// Closes a local file when the transfer leaves early.
class CFileHandle {
public:
    explicit CFileHandle(int nFd) : m_nFd(nFd) {}
    ~CFileHandle() {
        if (m_nFd >= 0)
            close(m_nFd);
    }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    int Fd() const { return m_nFd; }
    // Closes now; false when the system reports that written data could not be stored.
    bool Close() {
        int nFd = m_nFd;
        m_nFd = -1;
        return nFd < 0 || close(nFd) == 0;
    }

private:
    int m_nFd;
};

// The kernel pipe splice needs between a socket and a file.
class CPipe {
public:
    CPipe() {
        if (pipe2(m_fds, O_CLOEXEC) != 0) {
            m_fds[0] = m_fds[1] = -1;
            return;
        }
        // As large as a block, so that one splice from the socket fills it and one empties it.
        fcntl(m_fds[1], F_SETPIPE_SZ, static_cast<int>(kBlockSize));
    }
    ~CPipe() {
        for (int nFd : m_fds)
            if (nFd >= 0)
                close(nFd);
    }
    CPipe(const CPipe&) = delete;
    CPipe& operator=(const CPipe&) = delete;
    bool IsOpen() const { return m_fds[0] >= 0; }
    int ReadFd() const { return m_fds[0]; }
    int WriteFd() const { return m_fds[1]; }

private:
    int m_fds[2];
};

} // namespace

std::chrono::milliseconds CFtpConnectionEx::DataTlsShutdownLimit() const {
    return std::min(kTlsShutdownLimit, m_timeouts.dataIdle);
}

void CFtpConnectionEx::CloseDataSocket() {
    m_data.Shutdown(DataTlsShutdownLimit());
}

bool CFtpConnectionEx::SecureDataConnection() {
    if (!m_ctl.Quirks().bDataTls)
        return true;
    if (!m_data.IsOpen() || !m_ctl.TlsContext()) {
        Fail(ERemoteCode::Lost, Tx(FtpTexts::CannotOpenDataConnection));
        return false;
    }
    ESocketStatus eStatus =
        m_data.StartTls(*m_ctl.TlsContext(), m_ctl.TlsHost(), DeadlineAfter(m_timeouts.connect));
    if (eStatus != ESocketStatus::Ok) {
        CTcpSocket& socket = m_data.Socket();
        if (eStatus == ESocketStatus::Cancelled) {
            m_ctl.HandleSocketFailure(eStatus, socket, false);
        } else {
            std::string strReason = eStatus == ESocketStatus::TimedOut ? Tx(FtpTexts::DataTimedOut)
                                    : socket.LastError() == EPROTO     ? socket.TlsErrorText()
                                                                       : ErrorText(socket.LastError());
            Fail(ERemoteCode::Tls, FormatText(FtpTexts::TlsDataHandshakeFailed, strReason));
        }
        return false;
    }
    // The same server must answer: a certificate other than the one judged at login is refused.
    if (m_data.PeerCertificateSha256() != m_ctl.ServerCertificate().strSha256) {
        Fail(ERemoteCode::Tls, Tx(FtpTexts::DataCertificateDiffers));
        return false;
    }
    return true;
}

void CFtpConnectionEx::CloseDataConnection() {
    m_data.Close(DataTlsShutdownLimit());
}

bool CFtpConnectionEx::OpenDataConnection() {
    m_data.Open(&m_cancel, DataTlsShutdownLimit());
    return m_ctl.IsPassive() ? OpenPassive() : OpenActive();
}

bool CFtpConnectionEx::OpenPassive() {
    std::optional<SSocketAddress> peer = m_ctl.PeerAddress();
    if (!peer) {
        Fail(ERemoteCode::Lost, Tx(FtpTexts::CannotOpenDataConnection));
        return false;
    }
    int nCode = 0;
    int nPort = -1;
    std::string strHost;
    bool bEpsv = false;
    if (peer->Family() == AF_INET6) {
        // PASV can only name IPv4 addresses.
        if (!m_ctl.Command("EPSV", nCode) || nCode != 229)
            return false;
        if (!ParseEpsvReply(m_ctl.Reply(), nPort)) {
            Fail(ERemoteCode::Invalid, Tx(FtpTexts::InvalidPasv));
            return false;
        }
        strHost = peer->Host();
        bEpsv = true;
    } else if (m_ctl.Features().Has("EPSV") && !m_ctl.Quirks().bEpsvRefused) {
        // EPSV names no address that could be wrong behind NAT; PASV when the server will not.
        if (m_ctl.Command("EPSV", nCode) && nCode == 229 && ParseEpsvReply(m_ctl.Reply(), nPort)) {
            strHost = peer->Host();
            bEpsv = true;
        } else if (!m_ctl.IsOpen()) {
            return false;
        } else {
            m_ctl.Quirks().bEpsvRefused = true;
        }
    }
    if (!bEpsv) {
        if (!m_ctl.Command("PASV", nCode) || nCode != 227)
            return false;
        if (!ParsePasvReply(m_ctl.Reply(), strHost, nPort)) {
            Fail(ERemoteCode::Invalid, Tx(FtpTexts::InvalidPasv));
            return false;
        }
        // The address in the reply is not trusted: a server behind NAT names its private address, and a
        // hostile one could aim our data connection at a third host.
        if (strHost != peer->Host())
            Note(FormatText(FtpTexts::PasvAddressIgnored, strHost));
    }
    SSocketAddress target = *peer;
    target.SetPort(nPort);
    ESocketStatus eStatus = m_data.Connect(target, strHost, DeadlineAfter(m_timeouts.connect));
    if (eStatus == ESocketStatus::Ok)
        return true;
    if (eStatus == ESocketStatus::Cancelled) {
        m_ctl.HandleSocketFailure(eStatus, m_data.Socket(), false);
    } else {
        Fail(eStatus == ESocketStatus::TimedOut ? ERemoteCode::TimedOut : ERemoteCode::Lost,
             Tx(FtpTexts::CannotOpenDataConnection));
        Note(eStatus == ESocketStatus::TimedOut ? Tx(FtpTexts::DataTimedOut)
                                                : ErrorText(m_data.Socket().LastError()));
    }
    return false;
}

bool CFtpConnectionEx::OpenActive() {
    std::optional<SSocketAddress> local = m_ctl.LocalAddress();
    std::optional<SSocketAddress> listening;
    bool bBound = false;
    if (!local || !m_data.Listen(*local, listening, bBound)) {
        Fail(ERemoteCode::Lost,
             Tx(local && bBound ? FtpTexts::CannotListen : FtpTexts::CannotOpenDataConnection));
        return false;
    }
    std::string strCommand = local->Family() == AF_INET6
                                 ? "EPRT " + FormatEprtArgument(2, listening->Host(), listening->Port())
                                 : "PORT " + FormatPortArgument(listening->Host(), listening->Port());
    int nCode = 0;
    return m_ctl.Command(strCommand, nCode) && nCode == 200;
}

bool CFtpConnectionEx::AcceptDataConnection() {
    if (!m_data.IsOpen()) {
        Fail(ERemoteCode::Lost, Tx(FtpTexts::CannotOpenDataConnection));
        return false;
    }
    ESocketStatus eStatus = m_data.Accept(
        m_ctl.PeerAddress(), DeadlineAfter(m_timeouts.replyLine),
        [this](const std::string& strHost) { Note(FormatText(FtpTexts::ForeignDataConnection, strHost)); });
    if (eStatus == ESocketStatus::Ok)
        return true;
    if (eStatus == ESocketStatus::Cancelled)
        m_ctl.HandleSocketFailure(eStatus, m_data.Socket(), false);
    else
        Fail(eStatus == ESocketStatus::TimedOut ? ERemoteCode::TimedOut : ERemoteCode::Lost,
             Tx(FtpTexts::CannotOpenDataConnection));
    return false;
}

void CFtpConnectionEx::AbandonTransfer() {
    // The server answered the transfer command and will send its final reply once the data
    // connection is gone; reading it keeps the next command's reply in step.
    CloseDataConnection();
    if (m_ctl.IsOpen())
        m_ctl.ReadReply();
}

bool CFtpConnectionEx::ReadFinalReply() {
    int nCode = m_ctl.ReadReplyWithin(m_timeouts.slowReply);
    return nCode >= 200 && nCode < 300;
}

CFtpConnectionEx::SDataRun CFtpConnectionEx::RunDataCommand(const SDataCommand& command) {
    SDataRun run;
    if (BeginDataCommand(command, run))
        FinishDataCommand(run, command.fnBytes());
    return run;
}

bool CFtpConnectionEx::BeginDataCommand(const SDataCommand& command, SDataRun& run) {
    run = {};
    if (!DoSetTransferType(command.chType) || !OpenDataConnection())
        return false;
    if (command.fnBeforeCommand && !command.fnBeforeCommand())
        return false;
    // 125 (the data connection was already open) starts a transfer as well as 150 does.
    if (!m_ctl.Command(command.strCommand, run.nCode) || !IsPositivePreliminary(run.nCode))
        return false;
    if (command.fnBegan)
        command.fnBegan();
    if ((!m_ctl.IsPassive() && !AcceptDataConnection()) || !SecureDataConnection()) {
        AbandonTransfer();
        return false;
    }
    run.bDataBegan = true;
    return true;
}

void CFtpConnectionEx::FinishDataCommand(SDataRun& run, bool bBytes) {
    run.bBytes = bBytes;
    CloseDataConnection();
    run.bFinal = ReadFinalReply();
}

bool CFtpConnectionEx::DoList(const std::optional<std::string>& arg, EEmptyFolder eEmpty) {
    if (!CheckConnected(FtpTexts::NotConnected))
        return false;
    m_arrEntries.clear();
    const bool bMlsd = !arg && m_ctl.Features().Has("MLST") && !m_ctl.Quirks().bMlsdRefused;
    bool bEntries = false;
    SDataCommand command;
    command.chType = 'A';
    command.strCommand = bMlsd                  ? std::string("MLSD")
                         : arg && !arg->empty() ? "LIST " + *arg
                                                : std::string("LIST");
    command.fnBeforeCommand = [&] {
        m_bLastListMlsd = bMlsd;
        return true;
    };
    command.fnBytes = [&] {
        bEntries = ReadListing(bMlsd ? EListingFormat::Mlsd : EListingFormat::List);
        const bool bEmptyExpected = eEmpty == EEmptyFolder::Expected;
        if (!bEntries && m_bListingComplete && !bEmptyExpected)
            Fail(ERemoteCode::Empty, Tx(FtpTexts::FileNotFound));
        // A listing cut short must not pass for the whole folder.
        return (bEntries || bEmptyExpected) && m_bListingComplete;
    };
    const SDataRun run = RunDataCommand(command);
    if (bMlsd && (run.nCode == 500 || run.nCode == 502 || run.nCode == 504)) {
        // Listed but not understood after all: LIST, now and for the rest of the login.
        m_ctl.Quirks().bMlsdRefused = true;
        CloseDataConnection();
        return DoList(arg, eEmpty);
    }
    if (run.bDataBegan && !run.bFinal && m_result.eCode == ERemoteCode::Empty)
        m_result.eCode = ERemoteCode::Ok; // the final reply decides: refused, or none came
    // Nor one refused after the data.
    return run.Ok();
}

bool CFtpConnectionEx::ReadListing(EListingFormat eFormat) {
    m_bListingComplete = false;
    m_arrEntries.clear();
    if (!m_data.IsOpen())
        return false;
    // Lines are parsed in the server's bytes: the multi-byte sets it may speak never use a blank or
    // "/" inside a character, so the fields split the same way; names become UTF-8 afterwards.
    CListingParser parser(
        static_cast<std::int64_t>(std::time(nullptr)),
        [this](std::string_view line) {
            NotifyEventSink(FTPEVT_LISTLINE, m_ctl.Coding().TextFromServer(line));
        },
        eFormat);
    std::unique_ptr<char[]> pBuffer(new char[kBlockSize]);
    for (;;) {
        std::size_t nReceived = 0;
        ESocketStatus eStatus =
            m_data.Socket().Receive(pBuffer.get(), kBlockSize, nReceived, DeadlineAfter(m_timeouts.dataIdle));
        if (eStatus == ESocketStatus::Ok) {
            parser.Feed(std::string_view(pBuffer.get(), nReceived));
            continue;
        }
        if (eStatus == ESocketStatus::Closed) {
            m_bListingComplete = true;
        } else if (eStatus == ESocketStatus::TimedOut) {
            Fail(ERemoteCode::TimedOut, Tx(FtpTexts::DataTimedOut));
        } else if (eStatus == ESocketStatus::Failed) {
            Fail(ERemoteCode::Lost, Tx(FtpTexts::ErrorOccurred));
            Note(ErrorText(m_data.Socket().LastError()));
        } else {
            m_ctl.HandleSocketFailure(eStatus, m_data.Socket(), false);
        }
        break;
    }
    parser.Finish();
    m_arrEntries = parser.TakeEntries();
    // Every name is seen before any is read, so that the names of one folder are all read in one set.
    for (const CFileStatus& entry : m_arrEntries) {
        m_ctl.Coding().SeeName(entry.m_szFullName);
        m_ctl.Coding().SeeName(entry.m_strLinkTarget);
    }
    for (CFileStatus& entry : m_arrEntries) {
        entry.m_szFullName = m_ctl.Coding().TextFromServer(entry.m_szFullName);
        if (!entry.m_strLinkTarget.empty())
            entry.m_strLinkTarget = m_ctl.Coding().TextFromServer(entry.m_strLinkTarget);
    }
    CloseDataSocket();
    return !m_arrEntries.empty();
}

bool CFtpConnectionEx::DoRemoveDirectoryTree(const std::string& strName) {
    std::string strStart;
    if (!DoGetCurrentDirectory(strStart))
        return false;
    return RemoveDirectoryTree(strName, strStart, 0);
}

bool CFtpConnectionEx::RemoveDirectoryTree(const std::string& strName, const std::string& strParent,
                                           int nDepth) {
    if (nDepth > kMaxFolderDepth) {
        Fail(ERemoteCode::Invalid, FormatText(FtpTexts::FolderTooDeep, strName));
        return false;
    }
    // A link is removed as a link and never entered: emptying it would delete what it points to,
    // outside the tree. Listings do not all tell links from folders (pyftpdlib's MLSD lists a link
    // to a folder as type=dir), but DELE does: it removes a link and nothing behind it, and servers
    // refuse it for a folder (they unlink(2): pyftpdlib, vsftpd, pure-ftpd, proftpd).
    if (DoRemove(strName))
        return true;
    if (!IsConnected() || !DoSetCurrentDirectory(strName))
        return false;
    // Whatever fails inside, the connection goes back where it was, so that the caller's next
    // relative name does not hit a file in the folder it tried to remove; the reason stays the
    // reply that failed, not the one to the way back.
    auto fail = [&] {
        const std::string strReason = m_ctl.Reply();
        DoSetCurrentDirectory(strParent);
        m_ctl.SetReply(strReason);
        return false;
    };
    // A link DELE could not remove (a server may refuse it for want of rights) is not emptied
    // either: a server that resolves links in its PWD reply (vsftpd) names the folder it points to.
    const std::string strExpected = NormalizedRemotePath(ResolveRemotePath(strParent, strName));
    std::string strHere;
    if (!DoGetCurrentDirectory(strHere))
        strHere = strExpected;
    if (strHere.starts_with('/') && strParent.starts_with('/') &&
        NormalizedRemotePath(strHere) != strExpected) {
        Fail(ERemoteCode::Invalid, FormatText(FtpTexts::LinkNotEmptied, strName));
        return fail();
    }
    if (DoList()) {
        CFileStatusArray entries = std::move(m_arrEntries);
        m_arrEntries.clear();
        std::vector<std::string> arrFolders;
        for (const CFileStatus& entry : entries) {
            if (entry.m_szFullName == "." || entry.m_szFullName == "..")
                continue;
            if (!IsSafeEntryName(entry.m_szFullName)) {
                Fail(ERemoteCode::Invalid, FormatText(FtpTexts::UnsafeRemoteName, entry.m_szFullName));
                return fail();
            }
            if (entry.m_attribute & FILE_ATTRIBUTE_FOLDER)
                arrFolders.push_back(entry.m_szFullName);
            else if (!DoRemove(entry.m_szFullName))
                return fail();
        }
        for (const std::string& strFolder : arrFolders)
            if (!RemoveDirectoryTree(strFolder, strHere, nDepth + 1))
                return fail();
    }
    if (!IsConnected() || !DoSetCurrentDirectory(strParent))
        return false;
    return DoRemoveDirectory(strName);
}

bool CFtpConnectionEx::Restart(std::uint64_t nOffset) {
    m_result.bRestartRefused = false;
    int nCode = 0;
    if (!m_ctl.Command("REST " + std::to_string(nOffset), nCode))
        return false;
    if (nCode == 350)
        return true;
    m_result.bRestartRefused = true;
    return false;
}

CFtpConnectionEx::SDataCommand CFtpConnectionEx::RetrieveCommand(const std::string& strName, bool bBinary,
                                                                 std::uint64_t nRestartAt) {
    SDataCommand command;
    command.chType = bBinary ? 'I' : 'A';
    command.strCommand = "RETR " + strName;
    command.fnBeforeCommand = [this, nRestartAt] {
        // REST right before RETR (RFC 3659, 5.3): servers refuse it in ASCII mode and forget it at
        // TYPE or PASV.
        if (nRestartAt > 0 && !Restart(nRestartAt)) {
            CloseDataConnection();
            return false;
        }
        return true;
    };
    return command;
}

bool CFtpConnectionEx::DoRetrieve(const std::string& strRemoteName, const std::string& strLocalPath,
                                  bool bFailIfExists, bool bBinary, std::uint64_t nRestartAt,
                                  const RemoteProgressFn& fnProgress) {
    if (!CheckConnected(FtpTexts::NotConnected))
        return false;
    struct stat info {};
    if (bFailIfExists && lstat(strLocalPath.c_str(), &info) == 0) {
        Fail(ERemoteCode::LocalFile, Tx(FtpTexts::FileExists));
        return false;
    }
    if (std::size_t nSlash = strLocalPath.rfind('/'); nSlash != std::string::npos && nSlash > 0)
        CreateDirectoryPath(strLocalPath.substr(0, nSlash));

    CFileHandle file(
        open(strLocalPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (nRestartAt > 0 ? 0 : O_TRUNC), 0666));
    // Another transfer writing the same file would interleave its bytes with ours.
    if (file.Fd() < 0 || flock(file.Fd(), LOCK_EX | LOCK_NB) != 0) {
        ReportLocalFileError(FtpTexts::CannotOpenFile, strLocalPath, errno);
        return false;
    }
    if (nRestartAt > 0) {
        // Resume only from bytes that are really there; a gap would be filled with zeros.
        if (fstat(file.Fd(), &info) == 0 && static_cast<std::uint64_t>(info.st_size) < nRestartAt)
            nRestartAt = static_cast<std::uint64_t>(info.st_size);
    }
    SDataCommand command = RetrieveCommand(strRemoteName, bBinary, nRestartAt);
    command.fnBeforeCommand = [&, fnRestart = command.fnBeforeCommand] {
        if (!fnRestart())
            return false;
        // The bytes after the restart offset are written again; before it, nothing is touched.
        if (ftruncate(file.Fd(), static_cast<off_t>(nRestartAt)) != 0 ||
            lseek(file.Fd(), static_cast<off_t>(nRestartAt), SEEK_SET) < 0) {
            ReportLocalFileError(FtpTexts::CannotWriteFile, strLocalPath, errno);
            CloseDataConnection();
            return false;
        }
        return true;
    };
    command.fnBytes = [&] { return ReceiveToFile(file.Fd(), strLocalPath, nRestartAt, true, fnProgress); };
    bool bComplete = RunDataCommand(command).Ok();
    if (!file.Close() && bComplete) {
        ReportLocalFileError(FtpTexts::CannotWriteFile, strLocalPath, errno);
        bComplete = false;
    }
    return bComplete;
}

bool CFtpConnectionEx::DoRetrieveToStream(const std::string& strRemoteName, int nFd,
                                          const std::string& strWhat, bool bBinary,
                                          const RemoteProgressFn& fnProgress) {
    if (!CheckConnected(FtpTexts::NotConnected))
        return false;
    SDataCommand command = RetrieveCommand(strRemoteName, bBinary, 0);
    command.fnBytes = [&] { return ReceiveToFile(nFd, strWhat, 0, false, fnProgress); };
    return RunDataCommand(command).Ok();
}

bool CFtpConnectionEx::ReceiveToFile(int nFd, const std::string& strLocalPath, std::uint64_t nCount,
                                     bool bSplice, const RemoteProgressFn& fnProgress) {
    auto writeFailed = [&](int nError) {
        ReportLocalFileError(FtpTexts::CannotWriteFile, strLocalPath, nError);
        return false;
    };
    auto received = [&](std::size_t nBytes) {
        nCount += nBytes;
        if (fnProgress)
            fnProgress(nCount);
    };

    // splice moves the bytes from the socket to the file through a pipe inside the kernel, without
    // copying them through this process. Where the file system cannot take it, the copy loop below does.
    // Over TLS the bytes must pass through OpenSSL: no splice.
    CPipe pipe;
    while (bSplice && !m_data.Socket().IsTls() && pipe.IsOpen()) {
        ssize_t nIn = splice(m_data.Socket().Fd(), nullptr, pipe.WriteFd(), nullptr, kBlockSize,
                             SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (nIn == 0)
            return true;
        if (nIn < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                ESocketStatus eStatus = m_data.Socket().Wait(POLLIN, DeadlineAfter(m_timeouts.dataIdle));
                if (eStatus != ESocketStatus::Ok) {
                    ReportDataFailure(eStatus, m_data.Socket());
                    return false;
                }
                continue;
            }
            if (errno == EINVAL && nCount == 0)
                break; // not spliceable: copy instead
            int nError = errno;
            Fail(ERemoteCode::Lost, Tx(FtpTexts::DataConnectionLost));
            Note(ErrorText(nError));
            return false;
        }
        for (ssize_t nLeft = nIn; nLeft > 0;) {
            ssize_t nOut =
                splice(pipe.ReadFd(), nullptr, nFd, nullptr, static_cast<std::size_t>(nLeft), SPLICE_F_MOVE);
            if (nOut < 0 && errno == EINTR)
                continue;
            if (nOut <= 0)
                return writeFailed(nOut < 0 ? errno : EIO);
            nLeft -= nOut;
        }
        received(static_cast<std::size_t>(nIn));
    }

    std::unique_ptr<char[]> pBuffer(new char[kBlockSize]);
    for (;;) {
        std::size_t nReceived = 0;
        ESocketStatus eStatus =
            m_data.Socket().Receive(pBuffer.get(), kBlockSize, nReceived, DeadlineAfter(m_timeouts.dataIdle));
        if (eStatus == ESocketStatus::Closed)
            return true;
        if (eStatus != ESocketStatus::Ok) {
            ReportDataFailure(eStatus, m_data.Socket());
            return false;
        }
        if (!WriteAll(nFd, pBuffer.get(), nReceived))
            return writeFailed(errno);
        received(nReceived);
    }
}

void CFtpConnectionEx::ReportDataFailure(ESocketStatus eStatus, CTcpSocket& socket) {
    if (eStatus == ESocketStatus::TimedOut) {
        Fail(ERemoteCode::TimedOut, Tx(FtpTexts::DataTimedOut));
    } else if (eStatus == ESocketStatus::Failed) {
        Fail(ERemoteCode::Lost, Tx(FtpTexts::DataConnectionLost));
        Note(ErrorText(socket.LastError()));
    } else if (eStatus == ESocketStatus::Closed) {
        Fail(ERemoteCode::Lost, Tx(FtpTexts::DataConnectionLost));
    } else {
        m_ctl.HandleSocketFailure(eStatus, socket, false);
    }
}

bool CFtpConnectionEx::DoStore(const std::string& strLocalPath, const std::optional<std::string>& remoteName,
                               bool bBinary, std::uint64_t nRestartAt, const RemoteProgressFn& fnProgress) {
    if (!CheckConnected(FtpTexts::NotConnected))
        return false;
    CFileHandle file(open(strLocalPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Fd() < 0) {
        ReportLocalFileError(FtpTexts::CannotOpenFile, strLocalPath, errno);
        return false;
    }
    return SendStored(file.Fd(), strLocalPath, bBinary ? 'I' : 'A',
                      "STOR " + (remoteName ? *remoteName : GetFileNamePart(strLocalPath)), 0, fnProgress,
                      nRestartAt);
}

bool CFtpConnectionEx::DoAppend(const std::string& strLocalPath, const std::string& strRemoteName,
                                std::uint64_t nFrom, const RemoteProgressFn& fnProgress) {
    if (!CheckConnected(FtpTexts::NotConnected))
        return false;
    CFileHandle file(open(strLocalPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Fd() < 0) {
        ReportLocalFileError(FtpTexts::CannotOpenFile, strLocalPath, errno);
        return false;
    }
    if (lseek(file.Fd(), static_cast<off_t>(nFrom), SEEK_SET) < 0) {
        ReportLocalFileError(FtpTexts::CannotReadFile, strLocalPath, errno);
        return false;
    }
    return SendStored(file.Fd(), strLocalPath, 'I', "APPE " + strRemoteName, nFrom, fnProgress);
}

bool CFtpConnectionEx::DoStoreFromStream(int nFd, const std::string& strWhat,
                                         const std::string& strRemoteName, bool bBinary,
                                         const RemoteProgressFn& fnProgress) {
    if (!CheckConnected(FtpTexts::NotConnected))
        return false;
    return SendStored(nFd, strWhat, bBinary ? 'I' : 'A', "STOR " + strRemoteName, 0, fnProgress);
}

bool CFtpConnectionEx::SendStored(int nFd, const std::string& strLocalPath, char chType,
                                  const std::string& strCommand, std::uint64_t nStart,
                                  const RemoteProgressFn& fnProgress, std::uint64_t nRestartAt) {
    SDataCommand command;
    command.chType = chType;
    command.strCommand = strCommand;
    command.fnBeforeCommand = [&] {
        if (nRestartAt == 0)
            return true;
        // REST right before STOR (RFC 3659, 5.3); refused, the whole file is sent.
        if (Restart(nRestartAt))
            nStart = nRestartAt;
        else if (!m_result.bRestartRefused)
            return false;
        if (lseek(nFd, static_cast<off_t>(nStart), SEEK_SET) < 0) {
            ReportLocalFileError(FtpTexts::CannotReadFile, strLocalPath, errno);
            CloseDataConnection();
            return false;
        }
        return true;
    };
    command.fnBegan = [this] { m_result.bStoreBegan = true; };
    command.fnBytes = [&] { return SendFromFile(nFd, strLocalPath, nStart, fnProgress); };
    return RunDataCommand(command).Ok();
}

bool CFtpConnectionEx::SendFromFile(int nFd, const std::string& strLocalPath, std::uint64_t nCount,
                                    const RemoteProgressFn& fnProgress) {
    // sendfile moves the bytes from the page cache to the socket without copying them through us.
    // A server on this same machine, though, receives faster from buffers we have just written: with
    // sendfile it copies out of the file's own pages, cold in every cache, and on loopback the
    // server's receiving is what limits an upload (measured with vsftpd: 64 KiB copies took about 30 %
    // less time than sendfile).
    std::optional<SSocketAddress> peer = m_ctl.PeerAddress();
    bool bSendfile = !(peer && peer->IsLoopback()) && !m_data.Socket().IsTls();
    const std::size_t nCopyBlock = bSendfile ? kBlockSize : kLoopbackBlockSize;
    std::unique_ptr<char[]> pBuffer;
    for (;;) {
        ssize_t nMoved = -1;
        if (bSendfile) {
            nMoved = sendfile(m_data.Socket().Fd(), nFd, nullptr, kBlockSize);
            if (nMoved < 0 && (errno == EINVAL || errno == ENOSYS)) {
                bSendfile = false;
                continue;
            }
            if (nMoved < 0 && errno != EAGAIN && errno != EINTR) {
                // One call reads the file and writes the socket; the error code tells which side failed.
                int nError = errno;
                bool bConnection = nError == EPIPE || nError == ECONNRESET || nError == ENOTCONN ||
                                   nError == ETIMEDOUT || nError == EHOSTUNREACH || nError == ENETUNREACH;
                if (bConnection) {
                    Fail(ERemoteCode::Lost, Tx(FtpTexts::DataConnectionLost));
                    Note(ErrorText(nError));
                } else {
                    ReportLocalFileError(FtpTexts::CannotReadFile, strLocalPath, nError);
                }
                return false;
            }
            if (nMoved < 0 && errno == EINTR)
                continue;
            if (nMoved < 0) {
                ESocketStatus eStatus = m_data.Socket().Wait(POLLOUT, DeadlineAfter(m_timeouts.dataIdle));
                if (eStatus != ESocketStatus::Ok) {
                    ReportDataFailure(eStatus, m_data.Socket());
                    return false;
                }
                continue;
            }
        } else {
            if (!pBuffer)
                pBuffer.reset(new char[nCopyBlock]);
            nMoved = read(nFd, pBuffer.get(), nCopyBlock);
            if (nMoved < 0 && errno == EINTR)
                continue;
            if (nMoved < 0) {
                ReportLocalFileError(FtpTexts::CannotReadFile, strLocalPath, errno);
                return false;
            }
            ESocketStatus eStatus = m_data.Socket().SendAll(pBuffer.get(), static_cast<std::size_t>(nMoved),
                                                            DeadlineAfter(m_timeouts.dataIdle));
            if (eStatus != ESocketStatus::Ok) {
                ReportDataFailure(eStatus, m_data.Socket());
                return false;
            }
        }
        if (nMoved == 0) {
            if (fnProgress)
                fnProgress(nCount);
            return true;
        }
        nCount += static_cast<std::uint64_t>(nMoved);
        if (fnProgress)
            fnProgress(nCount);
    }
}

// The RETR of a copy to another site, from its go-ahead on: the other session pulls the bytes, then
// ends it. The operation begun in OpenRead() ends with it.
class CFtpConnectionEx::CFtpReader final : public IRemoteReader {
public:
    CFtpReader(CFtpConnectionEx& ftp, const SDataRun& run) : m_ftp(ftp), m_run(run) {}
    ~CFtpReader() override {
        if (!m_bEnded)
            (void)Abandon();
    }
    CFtpReader(const CFtpReader&) = delete;
    CFtpReader& operator=(const CFtpReader&) = delete;

    bool Read(char* pBuffer, std::size_t nSize, std::size_t& nRead) override {
        nRead = 0;
        CTcpSocket& socket = m_ftp.m_data.Socket();
        const ESocketStatus eStatus =
            socket.Receive(pBuffer, nSize, nRead, DeadlineAfter(m_ftp.m_timeouts.dataIdle));
        if (eStatus == ESocketStatus::Closed) {
            nRead = 0;
            return true;
        }
        if (eStatus != ESocketStatus::Ok) {
            m_ftp.ReportDataFailure(eStatus, socket);
            return false;
        }
        return true;
    }
    SRemoteResult Finish(bool bComplete) override {
        m_bEnded = true;
        m_ftp.FinishDataCommand(m_run, bComplete);
        return m_ftp.EndOperation(m_run.Ok());
    }
    SRemoteResult Abandon() override {
        m_bEnded = true;
        m_ftp.AbandonTransfer();
        return m_ftp.EndOperation(false);
    }

private:
    CFtpConnectionEx& m_ftp;
    SDataRun m_run;
    bool m_bEnded = false;
};

std::unique_ptr<IRemoteReader> CFtpConnectionEx::OpenRead(const std::string& strName, bool bBinary,
                                                          std::uint64_t nFrom, SRemoteResult& result) {
    BeginOperation();
    // A source that refuses the restart sends nothing to append.
    const SDataCommand command = RetrieveCommand(strName, bBinary, nFrom);
    SDataRun run;
    if (!BeginDataCommand(command, run)) {
        result = EndOperation(false);
        return nullptr;
    }
    return std::make_unique<CFtpReader>(*this, run);
}

bool CFtpConnectionEx::DoWriteFrom(const RemoteReaderFn& fnOpenSource, const std::string& strName,
                                   bool bBinary, bool bAppend, std::uint64_t nStartCount,
                                   const RemoteProgressFn& fnProgress, SRemoteResult& sourceResult) {
    if (!CheckConnected(FtpTexts::NotConnected))
        return false;
    // The source first: a file that cannot be read must not have truncated or created the target.
    const std::unique_ptr<IRemoteReader> pSource = fnOpenSource();
    if (!pSource)
        return false;

    SDataCommand target;
    target.chType = bBinary ? 'I' : 'A';
    target.strCommand = (bAppend ? "APPE " : "STOR ") + strName;
    target.fnBegan = [this] { m_result.bStoreBegan = true; };
    // The source's part ends before the target's: its final reply comes first.
    target.fnBytes = [&] {
        bool bComplete = false;
        std::uint64_t nCount = nStartCount;
        std::unique_ptr<char[]> pBuffer(new char[kBlockSize]);
        for (;;) {
            std::size_t nReceived = 0;
            if (!pSource->Read(pBuffer.get(), kBlockSize, nReceived))
                break;
            if (nReceived == 0) {
                bComplete = true;
                break;
            }
            const ESocketStatus eStatus =
                m_data.Socket().SendAll(pBuffer.get(), nReceived, DeadlineAfter(m_timeouts.dataIdle));
            if (eStatus != ESocketStatus::Ok) {
                ReportDataFailure(eStatus, m_data.Socket());
                break;
            }
            nCount += nReceived;
            if (fnProgress)
                fnProgress(nCount);
        }
        sourceResult = pSource->Finish(bComplete);
        return bComplete;
    };
    const SDataRun targetRun = RunDataCommand(target);
    if (!targetRun.bDataBegan) {
        sourceResult = pSource->Abandon();
        return false;
    }
    return targetRun.Ok() && static_cast<bool>(sourceResult);
}
