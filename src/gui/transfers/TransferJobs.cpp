#include "transfers/TransferJobs.h"

#include "transfers/CertificateAsker.h"
#include "util/Utf8.h"

#include "dialogs/ProgressDlg.h"
#include "dialogs/ReplaceDlg.h"
#include "remote/RemoteAddress.h"
#include "settings/BivaneSettings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <functional>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

QString ServerAddress(EFtpSecurity eSecurity, const std::string& strHost, int nPort,
                      const std::string& strFolder) {
    std::string strAddress(RemoteScheme(ERemoteProtocol::Ftp, eSecurity));
    // A numeric IPv6 address is written in brackets, so that its colons are not read as the port's.
    strAddress += strHost.find(':') != std::string::npos ? "[" + strHost + "]" : strHost;
    if (nPort != DefaultRemotePort(ERemoteProtocol::Ftp, eSecurity))
        strAddress += ":" + std::to_string(nPort);
    strAddress += strFolder.empty() || strFolder.front() != '/' ? "/" + strFolder : strFolder;
    return Utf8(strAddress);
}

// The selection after its folder: the one name, or how many there are.
QString WithSelection(const QString& strFolder, const CFileStatusArray& entries) {
    if (entries.size() != 1)
        return QCoreApplication::translate("CTransferListModel", "%1（%2 個項目）")
            .arg(strFolder)
            .arg(entries.size());
    std::string strName = entries.front().m_szFullName;
    if (const std::size_t nSlash = strName.rfind('/'); nSlash != std::string::npos)
        strName = strName.substr(nSlash + 1);
    return strFolder + (strFolder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
           Utf8(strName);
}

// Where the job's files come from and go to, read off its record.
STransferDescription Describe(const STransferJob& record) {
    const auto addressOf = [](const SJobSide& side) {
        return ServerAddress(side.login.eSecurity, side.login.strHost, side.login.nPort, side.strFolder);
    };
    STransferDescription description;
    description.bMove = record.bMove;
    switch (record.eKind) {
    case EJobKind::Download:
        description.strSource = WithSelection(addressOf(record.source), record.entries);
        description.strTarget = description.strTargetLocation = Utf8(record.target.strFolder);
        break;
    case EJobKind::Upload: {
        std::string strFolder =
            record.entries.empty() ? record.source.strFolder : record.entries.front().m_szFullName;
        if (const std::size_t nSlash = strFolder.rfind('/');
            nSlash != std::string::npos && !record.entries.empty())
            strFolder = strFolder.substr(0, nSlash == 0 ? 1 : nSlash);
        description.strSource = WithSelection(Utf8(strFolder), record.entries);
        description.strTarget = description.strTargetLocation = addressOf(record.target);
        break;
    }
    case EJobKind::Relay:
        description.strSource = WithSelection(addressOf(record.source), record.entries);
        description.strTarget = description.strTargetLocation = addressOf(record.target);
        break;
    }
    return description;
}

// A report of the worker, run by the job on the window thread. The thread sanitizer cannot see into
// Qt's queue of posted events, so the hand-over is told to it: the report is released once it is
// made, before it is posted, and acquired before it runs (nothing is done in other builds).
class CReportEvent : public QEvent {
public:
    explicit CReportEvent(std::function<void()> fnReport) : QEvent(Type()), m_fnReport(std::move(fnReport)) {
#if defined(__SANITIZE_THREAD__)
        __tsan_release(this);
#endif
    }
    void Run() {
#if defined(__SANITIZE_THREAD__)
        __tsan_acquire(this);
#endif
        m_fnReport();
    }
    static QEvent::Type Type() {
        static const auto s_eType = static_cast<QEvent::Type>(QEvent::registerEventType());
        return s_eType;
    }

private:
    std::function<void()> m_fnReport;
};

} // namespace

// On the worker: everything the job reports is kept for the window thread or posted to it. Lines and
// progress only overwrite the pending values (the dialog's timer takes them), so a fast transfer costs
// a lock per report, not an event. The job outlives the worker (its destructor joins it), and a report
// posted to a job that was deleted is dropped.
class CTransferJob::CObserver : public ITransferObserver {
public:
    explicit CObserver(CTransferJob* pJob) : m_pJob(pJob) {}

    void OnCaption(const std::string& strText) override { Keep(&SPending::strCaption, strText); }
    void OnFirstLine(const std::string& strText) override { Keep(&SPending::strLine1, strText); }
    void OnSecondLine(const std::string& strText) override { Keep(&SPending::strLine2, strText); }
    void OnProgress(const SProgress& progress) override {
        std::lock_guard lock(m_pJob->m_mutex);
        m_pJob->m_pending.nPercent = progress.nPercent;
        m_pJob->m_progress = progress;
    }
    void OnLoggedIn() override {
        std::lock_guard lock(m_pJob->m_mutex);
        m_pJob->m_bLoggedIn = true;
    }
    EReplaceAnswer AskReplace(const SReplaceQuestion& question) override {
        if (!Ask([pJob = m_pJob, question] { pJob->OnReplaceQuestion(question); }))
            return EReplaceAnswer::Cancel;
        switch (m_pJob->WaitForAnswer()) {
        case REPLACE_YES:
            return EReplaceAnswer::Yes;
        case REPLACE_YES_ALL:
            return EReplaceAnswer::YesToAll;
        case REPLACE_NO:
            return EReplaceAnswer::No;
        default:
            m_pJob->AnsweredCancel();
            return EReplaceAnswer::Cancel;
        }
    }
    EResumeAnswer AskResume(const SResumeQuestion& question) override {
        if (!Ask([pJob = m_pJob, question] { pJob->OnResumeQuestion(question); }))
            return EResumeAnswer::Cancel;
        switch (m_pJob->WaitForAnswer()) {
        case QMessageBox::Yes:
            return EResumeAnswer::Yes;
        case QMessageBox::No:
            return EResumeAnswer::No;
        default:
            m_pJob->AnsweredCancel();
            return EResumeAnswer::Cancel;
        }
    }
    void OnNewEntry(const CFileStatus& entry) override {
        Post([pJob = m_pJob, entry] { pJob->OnNewEntry(entry); });
    }
    void OnSourceRemoved(const CFileStatus& entry) override {
        Post([pJob = m_pJob, entry] { pJob->OnSourceRemoved(entry); });
    }
    void OnFileFailed(const std::string& strName, const std::string& strReason) override {
        Post([pJob = m_pJob, strN = Utf8(strName), strR = Utf8(strReason)] {
            pJob->OnFileFailed(strN, strR);
        });
    }
    void OnTrace(ETraceKind eKind, const std::string& strText) override {
        Post([pJob = m_pJob, eKind, str = Utf8(strText)] { pJob->OnTrace(eKind, str); });
    }
    void OnDone(const std::string& strResult, bool bSuccess) override {
        {
            std::lock_guard lock(m_pJob->m_mutex);
            m_pJob->m_bWorkerDone = true;
        }
        m_pJob->m_cv.notify_all();
        Post([pJob = m_pJob, str = Utf8(strResult), bSuccess] { pJob->OnDone(str, bSuccess); });
    }

private:
    void Keep(std::optional<std::string> SPending::*pField, const std::string& strText) {
        std::lock_guard lock(m_pJob->m_mutex);
        m_pJob->m_pending.*pField = strText;
    }
    template <typename Fn>
    void Post(Fn fn) {
        QCoreApplication::postEvent(m_pJob, new CReportEvent(std::move(fn)));
    }
    // Posts a question unless the job is being cancelled; the answer slot is cleared first.
    template <typename Fn>
    bool Ask(Fn fn) {
        {
            std::lock_guard lock(m_pJob->m_mutex);
            if (m_pJob->m_bCancelled)
                return false;
            m_pJob->m_nAnswer.reset();
            m_pJob->m_bAsking = true;
        }
        Post(std::move(fn));
        return true;
    }

    CTransferJob* m_pJob;
};

CTransferJob::CTransferJob(CTransferJobs& jobs, std::unique_ptr<CTransferThread> pThread, QObject* pOwner)
    : m_pJobs(&jobs), m_eKind(pThread->Record().eKind), m_description(Describe(pThread->Record())),
      m_pOwner(pOwner), m_pObserver(std::make_unique<CObserver>(this)), m_pThread(std::move(pThread)) {
    m_pThread->m_pObserver = m_pObserver.get();
}

CTransferJob::~CTransferJob() {
    Cancel();
    m_pThread->Stop();
}

bool CTransferJob::Start(bool bShowDialog, bool bModal) {
    m_pProgress = std::make_unique<CProgressDlg>(m_eKind == EJobKind::Download ? EProgressAnimation::Download
                                                                               : EProgressAnimation::Upload,
                                                 bShowDialog || bModal);
    if (bModal)
        m_pProgress->setWindowModality(Qt::ApplicationModal);
    connect(m_pProgress.get(), &CProgressDlg::CancelRequested, this, &CTransferJob::Cancel);
    m_pUpdateTimer = new QTimer(this);
    m_pUpdateTimer->setInterval(kUpdateInterval);
    connect(m_pUpdateTimer, &QTimer::timeout, this, &CTransferJob::Update);
    if (!m_pThread->Start())
        return false;
    m_bStarted = true;
    m_pUpdateTimer->start();
    m_pProgress->show();
    return true;
}

void CTransferJob::Cancel() {
    {
        std::lock_guard lock(m_mutex);
        m_bCancelled = true;
    }
    m_cv.notify_all();
    if (m_pCertificateAsker)
        m_pCertificateAsker->Cancel();
    m_pThread->Cancel();
}

bool CTransferJob::event(QEvent* pEvent) {
    if (pEvent->type() != CReportEvent::Type())
        return QObject::event(pEvent);
    static_cast<CReportEvent*>(pEvent)->Run();
    return true;
}

void CTransferJob::AnsweredCancel() {
    std::lock_guard lock(m_mutex);
    m_bCancelled = true;
}

void CTransferJob::Update() {
    SPending pending;
    SProgress progress;
    {
        std::lock_guard lock(m_mutex);
        std::swap(pending, m_pending);
        progress = m_progress;
    }
    if (!m_pProgress)
        return;
    if (pending.strCaption)
        m_pProgress->SetCaption(Utf8(*pending.strCaption));
    if (pending.strLine1)
        m_pProgress->SetLine1(Utf8(*pending.strLine1));
    if (pending.strLine2)
        m_pProgress->SetLine2(Utf8(*pending.strLine2));
    if (pending.nPercent)
        m_pProgress->SetProgress(*pending.nPercent);
    m_pProgress->SetBytes(progress.nDoneBytes, progress.nTotalBytes);
}

int CTransferJob::WaitForAnswer() {
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_nAnswer.has_value() || m_bCancelled; });
    m_bAsking = false;
    return m_nAnswer.value_or(-1);
}

EJobState CTransferJob::State() const {
    if (!m_bStarted)
        return EJobState::Waiting;
    std::lock_guard lock(m_mutex);
    return m_bLoggedIn ? EJobState::Running : EJobState::Connecting;
}

SProgress CTransferJob::Progress() const {
    std::lock_guard lock(m_mutex);
    return m_progress;
}

bool CTransferJob::IsAsking() const {
    std::lock_guard lock(m_mutex);
    return m_bAsking;
}

void CTransferJob::Answer(int nAnswer) {
    {
        std::lock_guard lock(m_mutex);
        m_nAnswer = nAnswer;
    }
    m_cv.notify_all();
}

bool CTransferJob::WaitDone(std::chrono::milliseconds bound) {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, bound, [this] { return m_bWorkerDone; });
}

namespace {

// How far below the window's priority the transfer workers run.
constexpr int kWorkerNice = 5;

QWidget* QuestionOwner(QObject* pOwner) {
    if (auto* pWidget = qobject_cast<QWidget*>(pOwner))
        return pWidget;
    return QApplication::activeWindow();
}

} // namespace

void CTransferJob::OnReplaceQuestion(const SReplaceQuestion& question) {
    // The lines of the file being asked about first, so that the dialog behind the question shows it.
    Update();
    CReplaceDlg dlg(QuestionOwner(m_pOwner));
    dlg.m_strFileName = Utf8(question.strFileName);
    dlg.m_nFilesLeft = question.nFilesLeft;
    dlg.m_strExistingFile = Utf8(question.strExisting);
    dlg.m_strNewFile = Utf8(question.strNew);
    // The job may be cancelled and taken away while the question is open.
    const QPointer<CTransferJob> pSelf(this);
    const int nAnswer = dlg.exec();
    if (!pSelf)
        return;
    Answer(nAnswer);
    RaiseProgress();
}

void CTransferJob::OnResumeQuestion(const SResumeQuestion& question) {
    Update();
    QMessageBox box(QMessageBox::Question, QString(), Utf8(question.strText),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QuestionOwner(m_pOwner));
    box.setObjectName(QStringLiteral("resumeQuestion"));
    const QPointer<CTransferJob> pSelf(this);
    const int nAnswer = box.exec();
    if (!pSelf)
        return;
    Answer(nAnswer);
    RaiseProgress();
}

void CTransferJob::RaiseProgress() {
    // The question is its owner's (the main window's), and a window manager raises a dialog's owner
    // with the dialog: once it is answered the main window stays in front, over the progress window
    // the user was watching, and has the focus. A minimized or hidden progress window stays so.
    if (!m_pProgress || !m_pProgress->isVisible() || m_pProgress->isMinimized())
        return;
    m_pProgress->raise();
    m_pProgress->activateWindow();
}

void CTransferJob::OnTrace(ETraceKind eKind, const QString& strText) {
    if (m_pJobs)
        emit m_pJobs->JobTrace(this, eKind, strText);
    if (auto* pClient = dynamic_cast<ITransferJobClient*>(m_pOwner.data()))
        pClient->OnJobTrace(*this, eKind, strText);
}

void CTransferJob::OnFileFailed(const QString& strName, const QString& strReason) {
    if (auto* pClient = dynamic_cast<ITransferJobClient*>(m_pOwner.data()))
        pClient->OnJobFileFailed(*this, strName, strReason);
}

void CTransferJob::OnNewEntry(const CFileStatus& entry) {
    // The server the entry went to: an upload's own, a server-to-server copy's target.
    const SRemoteLogin& target = m_pThread->Record().target.login;
    if (m_pJobs)
        emit m_pJobs->NewEntry(Utf8(target.strHost), target.nPort, entry);
}

void CTransferJob::OnSourceRemoved(const CFileStatus& entry) {
    // The server the entry came from: a download's own, a server-to-server move's source.
    const SRemoteLogin& source = m_pThread->Record().source.login;
    if (m_pJobs)
        emit m_pJobs->SourceRemoved(Utf8(source.strHost), source.nPort, entry);
}

void CTransferJob::OnDone(const QString& strResult, bool bSuccess) {
    m_pThread->Wait();
    m_bDone = true;
    m_pUpdateTimer->stop();
    m_pProgress.reset();
    if (m_pJobs)
        m_pJobs->Finish(this, strResult, bSuccess);
}

CTransferJobs::~CTransferJobs() {
    for (const auto& pJob : m_arrJobs)
        pJob->Cancel();
}

void CTransferJobs::SetSettings(const CBivaneSettings* pSettings, ISettingsStore* pStore) {
    m_pSettings = pSettings;
    m_pStore = pStore;
}

CTransferJob* CTransferJobs::Start(std::unique_ptr<CTransferThread> pThread, QObject* pOwner, bool bModal) {
    return Start(pThread->Record(), pOwner, bModal);
}

CTransferJob* CTransferJobs::Start(STransferJob record, QObject* pOwner, bool bModal) {
    // A worker that waits for a core costs its transfer little; a window that waits is felt at once.
    record.nNice = kWorkerNice;
    if (m_pSettings != nullptr) {
        record.bVerify = m_pSettings->m_bVerifyTransfers;
        record.bKeepTimes = m_pSettings->m_bKeepFileTimes;
    }
    auto pCertificateAsker = std::make_unique<CCertificateAsker>(QuestionOwner(pOwner));
    record.source.login.tls.pJudge = pCertificateAsker.get();
    record.target.login.tls.pJudge = pCertificateAsker.get();
    std::unique_ptr<CTransferJob> pJob(
        new CTransferJob(*this, MakeTransferThread(std::move(record)), pOwner));
    pJob->m_bModal = bModal;
    pJob->m_pCertificateAsker = std::move(pCertificateAsker);
    // A job the user waits for (bModal) does not wait for its turn.
    const bool bNow = bModal || m_nMaxParallel <= 0 || RunningCount() < m_nMaxParallel;
    if (bNow && !Launch(pJob.get()))
        return nullptr;
    CTransferJob* pAdded = pJob.get();
    m_arrJobs.push_back(std::move(pJob));
    emit JobAdded(pAdded);
    if (bNow)
        emit JobStarted(pAdded);
    return pAdded;
}

bool CTransferJobs::Launch(CTransferJob* pJob) {
    if (pJob->Start(ProgressDialogsShown(m_pStore), pJob->m_bModal))
        return true;
    QMessageBox::warning(QuestionOwner(pJob->Owner()),
                         QCoreApplication::translate("CMainFrame", "Volmar Bivane"),
                         QCoreApplication::translate("CTransferJobs", "無法開始傳輸工作。"));
    return false;
}

int CTransferJobs::RunningCount() const {
    return static_cast<int>(
        std::count_if(m_arrJobs.begin(), m_arrJobs.end(),
                      [](const std::unique_ptr<CTransferJob>& p) { return p->IsStarted(); }));
}

void CTransferJobs::StartWaiting() {
    // Bounded by the list: each turn starts a waiting job or takes it out of the list.
    for (std::size_t nTurn = 0, nJobs = m_arrJobs.size(); nTurn < nJobs; ++nTurn) {
        if (m_nMaxParallel > 0 && RunningCount() >= m_nMaxParallel)
            return;
        const auto it = std::find_if(m_arrJobs.begin(), m_arrJobs.end(),
                                     [](const std::unique_ptr<CTransferJob>& p) { return !p->IsStarted(); });
        if (it == m_arrJobs.end())
            return;
        StartWaitingJob(it->get());
    }
}

void CTransferJobs::StartWaitingJob(CTransferJob* pJob) {
    if (Launch(pJob))
        emit JobStarted(pJob);
    else
        Finish(pJob, QCoreApplication::translate("CTransferJobs", "無法開始傳輸工作。"), false);
}

std::vector<std::unique_ptr<CTransferJob>>::iterator CTransferJobs::Find(const CTransferJob* pJob) {
    return std::find_if(m_arrJobs.begin(), m_arrJobs.end(),
                        [pJob](const std::unique_ptr<CTransferJob>& p) { return p.get() == pJob; });
}

void CTransferJobs::SetMaxParallel(int nJobs) {
    m_nMaxParallel = std::max(0, nJobs);
    StartWaiting();
}

void CTransferJobs::MoveWaiting(CTransferJob* pJob, int nDelta) {
    const auto waiting = [](const std::unique_ptr<CTransferJob>& p) { return !p->IsStarted(); };
    const auto it = Find(pJob);
    if (it == m_arrJobs.end() || pJob->IsStarted() || nDelta == 0)
        return;
    if (nDelta < 0) {
        const auto before = std::find_if(std::make_reverse_iterator(it), m_arrJobs.rend(), waiting);
        if (before == m_arrJobs.rend())
            return;
        std::iter_swap(it, before);
    } else {
        const auto after = std::find_if(std::next(it), m_arrJobs.end(), waiting);
        if (after == m_arrJobs.end())
            return;
        std::iter_swap(it, after);
    }
    emit JobsReordered();
}

void CTransferJobs::StartNow(CTransferJob* pJob) {
    if (Find(pJob) != m_arrJobs.end() && !pJob->IsStarted())
        StartWaitingJob(pJob);
}

void CTransferJobs::Cancel(CTransferJob* pJob) {
    if (Find(pJob) == m_arrJobs.end())
        return;
    pJob->Cancel();
    // A job that never ran has no worker to say it ended.
    if (!pJob->IsStarted())
        Finish(pJob, QCoreApplication::translate("CTransferJobs", "已取消，未曾開始"), false);
}

void CTransferJobs::Finish(CTransferJob* pJob, const QString& strResult, bool bSuccess) {
    const auto it = Find(pJob);
    if (it == m_arrJobs.end())
        return;
    // Out of the list before the notice: a notice that shows a message runs an event loop, and the
    // list must not offer the ended job meanwhile.
    pJob->m_bDone = true;
    EJobState eState = EJobState::Failed;
    if (bSuccess) {
        eState = EJobState::Done;
    } else {
        std::lock_guard lock(pJob->m_mutex);
        if (pJob->m_bCancelled)
            eState = EJobState::Cancelled;
    }
    emit JobEnded(pJob, strResult, eState);
    std::unique_ptr<CTransferJob> pEnded = std::move(*it);
    m_arrJobs.erase(it);
    emit JobRemoved(pJob);
    if (auto* pClient = dynamic_cast<ITransferJobClient*>(pJob->Owner()))
        pClient->OnJobDone(*pJob, strResult, bSuccess);
    else
        emit OrphanDone(strResult, bSuccess);
    pEnded.release()->deleteLater();
    StartWaiting();
}

bool CTransferJobs::CancelAll(std::chrono::milliseconds bound) {
    for (const auto& pJob : m_arrJobs)
        pJob->Cancel();
    const auto deadline = std::chrono::steady_clock::now() + bound;
    bool bAllEnded = true;
    for (auto& pJob : m_arrJobs) {
        if (!pJob->IsStarted())
            continue; // nothing runs that could be waited for
        const auto left =
            std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       deadline - std::chrono::steady_clock::now()));
        if (!pJob->WaitDone(left)) {
            bAllEnded = false;
            // Its worker still runs and uses the job: it is let go rather than destroyed under it.
            (void)pJob.release();
        }
    }
    m_arrJobs.clear();
    return bAllEnded;
}
