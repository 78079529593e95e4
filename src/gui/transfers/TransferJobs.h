#pragma once

#include "transfer/TransferThread.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class CBivaneSettings;
class CCertificateAsker;
class ISettingsStore;
class CProgressDlg;
class CTransferJob;
class CTransferJobs;
class QTimer;
class QWidget;

// Where a job is on its way, as the transfer list shows it.
enum class EJobState { Waiting, Connecting, Running, Done, Failed, Cancelled };

// What a pane that starts jobs learns of them, on the window thread. The pane is the job's owner only
// for these notices: the job itself belongs to the application's job list and goes on when the pane is
// closed, and its done notice then goes to the list's OrphanDone instead.
class ITransferJobClient {
public:
    virtual ~ITransferJobClient() = default;
    virtual void OnJobDone(CTransferJob& job, const QString& strResult, bool bSuccess) = 0;
    virtual void OnJobTrace(CTransferJob& job, ETraceKind eKind, const QString& strText) {
        (void)job;
        (void)eKind;
        (void)strText;
    }
    virtual void OnJobFileFailed(CTransferJob& job, const QString& strName, const QString& strReason) {
        (void)job;
        (void)strName;
        (void)strReason;
    }
};

// Where a job's files come from and go to, as the transfer list shows them.
struct STransferDescription {
    QString strSource;
    QString strTarget;
    // The target folder as the address bar takes it: a local path or an ftp:// address.
    QString strTargetLocation;
    // The sources go once their copies are in place.
    bool bMove = false;
};

// One running job seen from the window thread: the worker (a download, upload or server-to-server
// thread), its progress dialog, and the observer that brings the worker's reports here. Progress and
// the dialog's lines are taken over at most 20 times a second however fast the worker reports them;
// questions are asked here while the worker waits for the answer.
class CTransferJob : public QObject {
    Q_OBJECT
public:
    ~CTransferJob() override;

    EJobKind Kind() const { return m_eKind; }
    CTransferThread& Thread() const { return *m_pThread; }
    // The owner's notices go here while it exists.
    QObject* Owner() const { return m_pOwner; }
    CProgressDlg* ProgressDialog() const { return m_pProgress.get(); }
    // Read off the job record when the job was made.
    const STransferDescription& Description() const { return m_description; }
    bool IsDone() const { return m_bDone; }
    // Whether its worker was started; a job waiting for its turn has none yet.
    bool IsStarted() const { return m_bStarted; }
    // Waiting, Connecting or Running while it is in the list.
    EJobState State() const;
    // The latest progress the worker reported.
    SProgress Progress() const;
    // Whether the worker waits for the answer to a question.
    bool IsAsking() const;

    // Asks the worker to stop (a question it waits on is answered Cancel); the dialog stays until the
    // job has ended.
    void Cancel();

    // How often the dialog takes over what the worker reported.
    static constexpr std::chrono::milliseconds kUpdateInterval{50};

protected:
    // Runs the reports the worker posted.
    bool event(QEvent* pEvent) override;

private:
    friend class CTransferJobs;
    class CObserver;
    struct SPending {
        std::optional<std::string> strCaption;
        std::optional<std::string> strLine1;
        std::optional<std::string> strLine2;
        std::optional<int> nPercent;
    };

    CTransferJob(CTransferJobs& jobs, std::unique_ptr<CTransferThread> pThread, QObject* pOwner);
    bool Start(bool bShowDialog, bool bModal);
    // The worker's latest lines and progress into the dialog.
    void Update();
    void OnReplaceQuestion(const SReplaceQuestion& question);
    void OnResumeQuestion(const SResumeQuestion& question);
    // After a question: the progress window in front again and active.
    void RaiseProgress();
    void OnTrace(ETraceKind eKind, const QString& strText);
    void OnFileFailed(const QString& strName, const QString& strReason);
    void OnNewEntry(const CFileStatus& entry);
    void OnSourceRemoved(const CFileStatus& entry);
    void OnDone(const QString& strResult, bool bSuccess);
    // The worker's wait for an answer ends with this one.
    void Answer(int nAnswer);
    // Cancel was the answer to a question (on the worker's thread): the job ends cancelled.
    void AnsweredCancel();
    // Blocks the worker until the window thread has answered; -1 when the job was cancelled meanwhile.
    int WaitForAnswer();
    // Bounded wait for the end of the worker; true when it ended.
    bool WaitDone(std::chrono::milliseconds bound);

    // The list it is in; a job let go at exit (CancelAll) may outlive it.
    QPointer<CTransferJobs> m_pJobs;
    EJobKind m_eKind;
    STransferDescription m_description;
    QPointer<QObject> m_pOwner;
    std::unique_ptr<CObserver> m_pObserver;
    std::unique_ptr<CProgressDlg> m_pProgress;
    // Asks about the certificates of the job's connections; cancelled with the job.
    std::unique_ptr<CCertificateAsker> m_pCertificateAsker;
    QTimer* m_pUpdateTimer = nullptr;
    bool m_bModal = false;
    bool m_bStarted = false;
    bool m_bDone = false;

    // m_mutex guards everything below it; the worker writes, the window thread reads and answers.
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    SPending m_pending;
    std::optional<int> m_nAnswer;
    SProgress m_progress;
    bool m_bLoggedIn = false;
    bool m_bAsking = false;
    bool m_bCancelled = false;
    bool m_bWorkerDone = false;

    // Last: the worker is stopped and joined before the members it uses go away.
    std::unique_ptr<CTransferThread> m_pThread;
};

// The application's jobs, whatever pane started them: it starts each, keeps it while it runs,
// delivers its done notice (to its owner when that still exists, else as OrphanDone), and at exit
// cancels all of them and waits a bounded time. With a limit on the jobs that run at once, a job
// started beyond it waits, and the waiting ones start in their order as others end; the order can be
// changed, and a waiting job started at once. One list, on the window thread: the application makes
// it and hands it to the window, the FTP panes and the transfer list panel.
class CTransferJobs : public QObject {
    Q_OBJECT
public:
    CTransferJobs() = default;
    // Jobs still in the list are cancelled and waited for (their destructors join the workers).
    ~CTransferJobs() override;

    // The caller has filled the job record (kind, host, login, folders, entries); the window's part
    // (the worker's priority, the checks and times of the settings, the certificate question) is
    // added here, before the job is made of it. The job's observer is set here. pOwner, when given, must be a QObject that is an
    // ITransferJobClient. nullptr (after a message) when no worker could be made. bModal shows the
    // progress dialog, whatever the settings say, as a modal window: for a job the user has to wait
    // for.
    CTransferJob* Start(STransferJob record, QObject* pOwner, bool bModal = false);
    // A job of the thread's record (its worker is not used), started as above.
    CTransferJob* Start(std::unique_ptr<CTransferThread> pThread, QObject* pOwner, bool bModal = false);

    int Count() const { return static_cast<int>(m_arrJobs.size()); }
    // Running and waiting, in their order.
    const std::vector<std::unique_ptr<CTransferJob>>& Jobs() const { return m_arrJobs; }
    int RunningCount() const;

    // How many jobs run at once; 0 for no limit. Raising it starts waiting jobs.
    void SetMaxParallel(int nJobs);
    int MaxParallel() const { return m_nMaxParallel; }
    // The user's settings each job starts with: whether it verifies and keeps file times, and
    // whether its progress window shows (the "HideProgressDlg" flag of pStore). The application
    // hands its own in for its run and takes them back before they go; without them a job keeps its
    // thread's defaults and shows its window (tests).
    void SetSettings(const CBivaneSettings* pSettings, ISettingsStore* pStore);
    // A waiting job one place earlier (nDelta -1) or later (+1) among the waiting ones.
    void MoveWaiting(CTransferJob* pJob, int nDelta);
    // A waiting job started now, whatever the limit.
    void StartNow(CTransferJob* pJob);
    // Cancels a job: a running one stops, a waiting one ends at once without having run.
    void Cancel(CTransferJob* pJob);

    // Cancels every job and waits for them, all together at most `bound`. True when all have ended;
    // jobs still running after it are let go and end with the process (their downloads write beside
    // their targets, so no file is left half-replaced).
    bool CancelAll(std::chrono::milliseconds bound);

signals:
    // A job whose owner is gone has ended.
    void OrphanDone(const QString& strResult, bool bSuccess);
    // A job stored an entry on a server (uploads, server-to-server copies): for the FTP pane that shows
    // that server's folder now. The entry's name is its full remote path.
    void NewEntry(const QString& strHost, int nPort, const CFileStatus& entry);
    // A move removed a source on a server (downloads, server-to-server moves): for the FTP pane that
    // shows it. The entry's name is its full remote path.
    void SourceRemoved(const QString& strHost, int nPort, const CFileStatus& entry);
    void JobAdded(CTransferJob* pJob);
    void JobStarted(CTransferJob* pJob);
    // The order of the waiting jobs changed.
    void JobsReordered();
    // A job's trace line (its connections' commands, replies and errors, and its own notes).
    void JobTrace(CTransferJob* pJob, ETraceKind eKind, const QString& strText);
    // A job has ended, just before it leaves the list (it can still be asked what it did).
    void JobEnded(CTransferJob* pJob, const QString& strResult, EJobState eState);
    void JobRemoved(CTransferJob* pJob);

private:
    friend class CTransferJob;
    void Finish(CTransferJob* pJob, const QString& strResult, bool bSuccess);
    // Starts a job's worker; false (after a message) when none could be made.
    bool Launch(CTransferJob* pJob);
    // Waiting jobs in order, while the limit allows.
    void StartWaiting();
    // Starts one waiting job; one that cannot start ends, failed, and leaves the list.
    void StartWaitingJob(CTransferJob* pJob);
    // The job's place in the list, or the end when it is not in it (any more).
    std::vector<std::unique_ptr<CTransferJob>>::iterator Find(const CTransferJob* pJob);

    int m_nMaxParallel = 0;
    const CBivaneSettings* m_pSettings = nullptr;
    ISettingsStore* m_pStore = nullptr;

    std::vector<std::unique_ptr<CTransferJob>> m_arrJobs;
};
