#pragma once

#include "ftp/FtpConnectionEx.h"
#include "transfer/TransferCheck.h"
#include "transfer/TransferObserver.h"
#include "util/Texts.h"

#include <cstdint>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

// What ends a job body early: the text becomes the job's result.
struct CJobFailure {
    std::string strText;
};

// What the three transfer jobs share: the job record, the worker thread with its cancel request, the
// connection loop with its attempts, the collection of remote folders, progress accounting and the
// result. The owner fills the record, calls Start(), and learns the end through the observer's OnDone;
// Stop() cancels and waits. The record must not be touched while the job runs.
class CTransferThread {
public:
    virtual ~CTransferThread();
    CTransferThread(const CTransferThread&) = delete;
    CTransferThread& operator=(const CTransferThread&) = delete;

    // The job record.
    std::string m_strHost;
    std::string m_strUser;
    std::string m_strPassword;
    int m_nPort = 21;
    bool m_bPassive = false;
    EFtpSecurity m_eSecurity = EFtpSecurity::Plain;
    ECharset m_eCharset = ECharset::Auto; // of the server's names
    std::string m_strRemoteFolder;
    std::string m_strLocalFolder;
    CFileStatusArray m_entries;
    bool m_bConfirmReplace = true;
    int m_nRetries = 1;
    int m_nRetryDelay = 10; // seconds
    ITransferObserver* m_pObserver = nullptr;
    SFtpTimeouts m_timeouts;
    // What the job's TLS logins trust: the CA file, the stored fingerprints, and the judge, which is
    // asked on the worker thread (and may block it until the user answers). Shared by both logins of
    // a relay.
    SFtpTlsOptions m_tls;
    // Added to the worker thread's nice value (its own on Linux): a window's workers run below it.
    int m_nNice = 0;
    // After each file: its copy is compared with the source by what the server can tell (a checksum,
    // else the size); a copy that differs is transferred once more, and fails the second time.
    bool m_bVerify = true;
    // After each file: the copy gets the source's modification time where the servers tell and take
    // it.
    bool m_bKeepTimes = true;

    // Starts the worker. False when no thread could be made.
    bool Start();
    // Asks the job to stop, from any thread; the running transfer ends at once.
    void Cancel();
    bool IsCancelled() const { return m_stop.stop_requested(); }
    // Waits for the worker to end.
    void Wait();
    // Cancels and waits.
    void Stop();

    // Valid once the job has ended.
    const std::string& GetResultText() const { return m_strResult; }
    bool Succeeded() const { return m_bSucceeded; }
    int FailedCount() const { return m_nFailed; }

protected:
    CTransferThread();

    virtual void DoTransfer() = 0;
    virtual const SText& CompletionText() const = 0;
    virtual const SText& CancelText() const = 0;
    virtual const SText& FailedFilesText() const = 0;
    // Logs out of every connection of the job, in order.
    virtual void DisconnectAll() = 0;

    // The attempts of one login. False when the job was cancelled meanwhile; throws the server's last
    // reply when the last attempt failed.
    bool ConnectLoop(CFtpConnectionEx& ftp, const std::string& strHost, const std::string& strUser,
                     const std::string& strPassword, int nPort, bool bPassive, EFtpSecurity eSecurity,
                     ECharset eCharset);
    // Changes folder, or throws the server's reply.
    void ChangeFolder(CFtpConnectionEx& ftp, const std::string& strFolder);
    // Adds every file and folder below a remote folder (a name in the current folder) to `files`, with
    // full remote paths; the folder itself comes first. False when a folder could not be entered.
    bool CollectFolder(CFtpConnectionEx& ftp, const std::string& strFolder, CFileStatusArray& files);

    void SetupConnection(CFtpConnectionEx& ftp);
    void Caption(const std::string& strText);
    void FirstLine(const std::string& strText);
    void SecondLine(const std::string& strText);
    void Trace(ETraceKind eKind, const std::string& strText);
    // Progress of the current file; the bytes before it are m_nDoneBytes.
    FtpProgressFn ProgressFn();
    void FileDone(std::uint64_t nSize);
    // A file that could not be copied: counted, and named in the trace with the reason.
    void ReportFailure(const std::string& strName, const std::string& strReason);
    // The reason of the last failure on `ftp`: the error it raised since ClearFailure(), else the
    // server's last reply, else that no reply came or the connection is gone.
    std::string LastFailure(CFtpConnectionEx& ftp) const;
    void ClearFailure();
    // Why a step the job cannot go on without failed: the server's reply when there is one, else the
    // client's error, else that the connection is gone.
    std::string FatalReason(CFtpConnectionEx& ftp) const;
    std::stop_token StopToken() const { return m_stop.get_token(); }

    // A file goes at most this often: once, and once more when the check finds the copy different.
    static constexpr int kFileAttempts = 2;
    enum class EAfterCheck { Keep, Again, Failed };
    // Tells the check of a copy in the trace. A copy that differs goes Again, or on the last attempt
    // is a failed file named with the difference.
    EAfterCheck TakeCheck(const SCheck& check, const std::string& strName, bool bLastAttempt);
    void TraceTimeNote(const STimeNote& note) { Trace(note.eKind, note.strText); }

    std::uint64_t m_nTotalBytes = 0;
    std::uint64_t m_nDoneBytes = 0;

private:
    class CTraceSink;
    void Run();
    void ShowProgress(std::uint64_t nCurrentFile);
    bool CollectFolder(CFtpConnectionEx& ftp, const std::string& strFolder, CFileStatusArray& files,
                       int nDepth, std::set<std::string>& visited);

    std::stop_source m_stop;
    std::jthread m_thread;
    std::unique_ptr<CTraceSink> m_pSink;
    int m_nLastPercent = 0;
    int m_nFailed = 0;
    std::string m_strResult;
    bool m_bSucceeded = false;
};

// How many leading characters two paths share, letters compared without regard to case: the part of
// a collected path below the folder the selection came from starts there.
std::size_t CommonPrefixLengthNoCase(std::string_view strPath, std::string_view strBase);

// "//" in a path becomes "/", until none is left.
std::string CollapseSlashes(std::string strPath);
// Splits a path after its last "/": the folder part keeps its "/". Without "/" the folder part is empty.
std::pair<std::string, std::string> SplitAfterLastSlash(const std::string& strPath);
