#include "transfer/TransferThread.h"

#include "ftp/FtpTexts.h"
#include "ftp/SafeName.h"
#include "transfer/TransferTexts.h"
#include "util/Wait.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <exception>
#include <system_error>

namespace T = TransferTexts;

namespace {
// Folders nested deeper than this are not followed: a server that shows a folder inside itself
// would otherwise lead the job on for ever.
constexpr int kMaxFolderDepth = 64;
} // namespace

// Hands the job's connections' events to the observer's trace, and keeps the last error for the
// report of a failed file.
class CTransferThread::CTraceSink : public CFtpEventSink {
public:
    explicit CTraceSink(CTransferThread& job) : m_job(job) {}
    void OnCommandSent(const std::string& s) override { m_job.Trace(ETraceKind::Command, s); }
    void OnReplyLine(const std::string& s) override { m_job.Trace(ETraceKind::Reply, s); }
    void OnError(const std::string& s) override {
        m_strLastError = s;
        m_job.Trace(ETraceKind::Error, s);
    }
    void OnInfo(const std::string& s) override { m_job.Trace(ETraceKind::Info, s); }

    std::string m_strLastError;

private:
    CTransferThread& m_job;
};

std::size_t CommonPrefixLengthNoCase(std::string_view strPath, std::string_view strBase) {
    std::size_t i = 0;
    while (i < strPath.size() && i < strBase.size() &&
           std::tolower(static_cast<unsigned char>(strPath[i])) ==
               std::tolower(static_cast<unsigned char>(strBase[i])))
        ++i;
    return i;
}

std::string CollapseSlashes(std::string strPath) {
    for (std::size_t n = strPath.find("//"); n != std::string::npos; n = strPath.find("//", n))
        strPath.erase(n, 1);
    return strPath;
}

std::pair<std::string, std::string> SplitAfterLastSlash(const std::string& strPath) {
    std::size_t nSlash = strPath.rfind('/');
    if (nSlash == std::string::npos)
        return {std::string(), strPath};
    return {strPath.substr(0, nSlash + 1), strPath.substr(nSlash + 1)};
}

CTransferThread::CTransferThread() = default;

CTransferThread::~CTransferThread() {
    // A derived job must have stopped its worker in its own destructor; this is the last guard.
    Stop();
}

bool CTransferThread::Start() {
    try {
        m_thread = std::jthread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CTransferThread::Cancel() {
    m_stop.request_stop();
}

void CTransferThread::Wait() {
    if (m_thread.joinable())
        m_thread.join();
}

void CTransferThread::Stop() {
    Cancel();
    Wait();
}

void CTransferThread::Run() {
    if (m_nNice != 0) {
        const id_t nThread = static_cast<id_t>(gettid());
        errno = 0;
        const int nNow = getpriority(PRIO_PROCESS, nThread);
        if (errno == 0)
            setpriority(PRIO_PROCESS, nThread, nNow + m_nNice);
    }
    if (IsCancelled()) {
        m_strResult = Tx(CancelText());
        if (m_pObserver)
            m_pObserver->OnDone(m_strResult, false);
        return;
    }
    bool bFailed = false;
    try {
        DoTransfer();
    } catch (const CJobFailure& failure) {
        m_strResult = failure.strText;
        bFailed = true;
    } catch (const std::exception& e) {
        // A local file system fault below the job's own checks.
        m_strResult = FormatTextArgs(T::FileError, {"0", e.what()});
        bFailed = true;
    } catch (...) {
        bFailed = true;
    }
    if (bFailed && m_strResult.empty())
        m_strResult = Tx(FtpTexts::ErrorOccurred);
    if (m_strResult.empty()) {
        if (IsCancelled()) {
            m_strResult = Tx(CancelText());
        } else if (m_nFailed > 0) {
            m_strResult = FormatTextArgs(FailedFilesText(), {std::to_string(m_nFailed)});
        } else {
            m_strResult = Tx(CompletionText());
            m_bSucceeded = true;
        }
    }
    DisconnectAll();
    if (m_pObserver)
        m_pObserver->OnDone(m_strResult, m_bSucceeded);
}

void CTransferThread::SetupConnection(CFtpConnectionEx& ftp) {
    if (!m_pSink)
        m_pSink = std::make_unique<CTraceSink>(*this);
    ftp.SetEventSink(m_pSink.get());
    ftp.SetStopToken(StopToken());
    ftp.SetTimeouts(m_timeouts);
}

bool CTransferThread::ConnectLoop(CFtpConnectionEx& ftp, const std::string& strHost,
                                  const std::string& strUser, const std::string& strPassword, int nPort,
                                  bool bPassive, EFtpSecurity eSecurity, ECharset eCharset) {
    SetupConnection(ftp);
    ftp.SetSecurity(eSecurity, m_tls);
    ftp.SetCharset(eCharset);
    Caption(Tx(T::Copying));
    ShowProgress(0);
    SecondLine(std::string());
    int nAttempts = m_nRetries < 1 ? 1 : m_nRetries;
    for (int k = 1; k <= nAttempts; ++k) {
        FirstLine(FormatTextArgs(T::ConnectingTo, {strHost, std::to_string(k), std::to_string(nAttempts)}));
        std::optional<std::string> user;
        if (!strUser.empty())
            user = strUser;
        std::optional<std::string> password;
        if (user || !strPassword.empty())
            password = strPassword;
        if (!user && password)
            user = std::string("anonymous");
        ClearFailure();
        if (ftp.Connect(strHost, user, password, nPort, bPassive))
            return true;
        if (IsCancelled())
            return false;
        if (k == nAttempts)
            throw CJobFailure{FatalReason(ftp)};
        FirstLine(
            FormatTextArgs(T::CannotConnectTo, {strHost, std::to_string(k), std::to_string(nAttempts)}));
        SecondLine(FormatTextArgs(T::RetryingIn, {std::to_string(m_nRetryDelay)}));
        if (WaitForStop(StopToken(), std::chrono::seconds(m_nRetryDelay)))
            return false;
        SecondLine(std::string());
    }
    return false;
}

void CTransferThread::ChangeFolder(CFtpConnectionEx& ftp, const std::string& strFolder) {
    ClearFailure();
    if (!ftp.SetCurrentDirectory(strFolder))
        throw CJobFailure{FatalReason(ftp)};
}

bool CTransferThread::CollectFolder(CFtpConnectionEx& ftp, const std::string& strFolder,
                                    CFileStatusArray& files) {
    std::set<std::string> visited;
    return CollectFolder(ftp, strFolder, files, 0, visited);
}

bool CTransferThread::CollectFolder(CFtpConnectionEx& ftp, const std::string& strFolder,
                                    CFileStatusArray& files, int nDepth, std::set<std::string>& visited) {
    std::string strCwd;
    if (!ftp.GetCurrentDirectory(strCwd) || !ftp.SetCurrentDirectory(strFolder))
        return false;
    std::string strBack = strCwd.empty() ? std::string("/") : strCwd;
    std::string strPath = CollapseSlashes(strCwd + "/" + strFolder);
    // A server that ignores the change of folder, or shows a folder inside itself, would list the
    // same folder again and again.
    std::string strHere;
    if (nDepth > kMaxFolderDepth || !ftp.GetCurrentDirectory(strHere) || !visited.insert(strHere).second) {
        Trace(ETraceKind::Error, FormatTextArgs(T::FolderLoop, {strPath}));
        ftp.SetCurrentDirectory(strBack);
        return true;
    }
    CFileStatus folder;
    folder.m_attribute = FILE_ATTRIBUTE_FOLDER;
    folder.m_szFullName = strPath;
    files.push_back(folder);

    if (!ftp.List()) {
        ftp.SetCurrentDirectory(strBack);
        return ftp.LastListCompleted() || ftp.IsConnected();
    }
    CFileStatusArray entries = ftp.Entries();
    std::vector<std::string> arrSubfolders;
    for (CFileStatus& entry : entries) {
        if (entry.m_szFullName == "." || entry.m_szFullName == "..")
            continue;
        if (!IsSafeEntryName(entry.m_szFullName)) {
            ReportFailure(strPath + "/" + entry.m_szFullName,
                          FormatTextArgs(T::UnsafeName, {entry.m_szFullName}));
            continue;
        }
        if (entry.m_attribute & FILE_ATTRIBUTE_FOLDER) {
            arrSubfolders.push_back(entry.m_szFullName);
            continue;
        }
        entry.m_szFullName = CollapseSlashes(strPath + "/" + entry.m_szFullName);
        m_nTotalBytes += entry.m_size;
        files.push_back(std::move(entry));
    }
    for (const std::string& strSub : arrSubfolders) {
        if (IsCancelled() || !CollectFolder(ftp, strSub, files, nDepth + 1, visited)) {
            ftp.SetCurrentDirectory(strBack);
            return false;
        }
    }
    ftp.SetCurrentDirectory(strBack);
    return true;
}

void CTransferThread::Caption(const std::string& strText) {
    if (m_pObserver)
        m_pObserver->OnCaption(strText);
}

void CTransferThread::FirstLine(const std::string& strText) {
    if (m_pObserver)
        m_pObserver->OnFirstLine(strText);
}

void CTransferThread::SecondLine(const std::string& strText) {
    if (m_pObserver)
        m_pObserver->OnSecondLine(strText);
}

void CTransferThread::Trace(ETraceKind eKind, const std::string& strText) {
    if (m_pObserver)
        m_pObserver->OnTrace(eKind, strText);
}

void CTransferThread::ShowProgress(std::uint64_t nCurrentFile) {
    std::uint64_t nDone = m_nDoneBytes + nCurrentFile;
    int nPercent =
        m_nTotalBytes == 0
            ? 0
            : static_cast<int>(static_cast<double>(nDone) * 100.0 / static_cast<double>(m_nTotalBytes));
    // A file larger than listed must not push the bar past its end, nor a retried one pull it back.
    if (nPercent > 100)
        nPercent = 100;
    if (nPercent < m_nLastPercent)
        nPercent = m_nLastPercent;
    m_nLastPercent = nPercent;
    if (m_pObserver)
        m_pObserver->OnProgress({nPercent, nDone, m_nTotalBytes});
}

FtpProgressFn CTransferThread::ProgressFn() {
    return [this](std::uint64_t nBytes) { ShowProgress(nBytes); };
}

void CTransferThread::FileDone(std::uint64_t nSize) {
    m_nDoneBytes += nSize;
    ShowProgress(0);
}

void CTransferThread::ReportFailure(const std::string& strName, const std::string& strReason) {
    ++m_nFailed;
    Trace(ETraceKind::Error, FormatTextArgs(T::FileFailed, {strName, strReason}));
    if (m_pObserver)
        m_pObserver->OnFileFailed(strName, strReason);
}

std::string CTransferThread::LastFailure(CFtpConnectionEx& ftp) const {
    if (m_pSink && !m_pSink->m_strLastError.empty())
        return m_pSink->m_strLastError;
    if (!ftp.GetLastReply().empty())
        return ftp.GetLastReply();
    // No reply came at all: the reason is the silence or the lost connection, never an empty text.
    return Tx(ftp.IsConnected() ? FtpTexts::ReplyTimedOut : FtpTexts::ConnectionClosed);
}

std::string CTransferThread::FatalReason(CFtpConnectionEx& ftp) const {
    if (!ftp.GetLastReply().empty())
        return ftp.GetLastReply();
    if (m_pSink && !m_pSink->m_strLastError.empty())
        return m_pSink->m_strLastError;
    return Tx(ftp.IsConnected() ? FtpTexts::ReplyTimedOut : FtpTexts::ConnectionClosed);
}

CTransferThread::EAfterCheck CTransferThread::TakeCheck(const SCheck& check, const std::string& strName,
                                                        bool bLastAttempt) {
    if (check.eResult != ECheck::Differs) {
        Trace(ETraceKind::Info, check.strText);
        return EAfterCheck::Keep;
    }
    if (!bLastAttempt) {
        Trace(ETraceKind::Error, FormatTextArgs(T::TransferringAgain, {check.strText}));
        return EAfterCheck::Again;
    }
    ReportFailure(strName, check.strText);
    return EAfterCheck::Failed;
}

void CTransferThread::ClearFailure() {
    if (m_pSink)
        m_pSink->m_strLastError.clear();
}
