#include "panes/LocalOperationRunner.h"

#include "dialogs/ProgressDlg.h"
#include "dialogs/ReplaceDlg.h"
#include "util/Utf8.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

namespace {

// The failures listed in the message itself; the rest are in its details.
constexpr int kFailuresShown = 10;

} // namespace

int CLocalOperationRunner::s_nProgressDelayMs = 400;

// Runs on the operation's worker: hands everything to the window thread. The runner outlives the
// worker (its destructor waits for it), and a queued call to a runner that was deleted is dropped.
class CLocalOperationRunner::CObserver : public ILocalOperationObserver {
public:
    explicit CObserver(CLocalOperationRunner* pRunner) : m_pRunner(pRunner) {}

    void OnCaption(const std::string& strText) override {
        Post([pRunner = m_pRunner, str = Utf8(strText)] { pRunner->OnCaption(str); });
    }
    void OnFirstLine(const std::string& strText) override {
        Post([pRunner = m_pRunner, str = Utf8(strText)] { pRunner->OnFirstLine(str); });
    }
    void OnSecondLine(const std::string& strText) override {
        Post([pRunner = m_pRunner, str = Utf8(strText)] { pRunner->OnSecondLine(str); });
    }
    void OnProgress(const SLocalProgress& progress) override {
        Post([pRunner = m_pRunner, nPercent = progress.nPercent] { pRunner->OnProgress(nPercent); });
    }
    ELocalReplaceAnswer AskReplace(const SLocalReplaceQuestion& question) override {
        CLocalOperationRunner* pRunner = m_pRunner;
        {
            std::lock_guard lock(pRunner->m_answerMutex);
            pRunner->m_answer.reset();
        }
        Post([pRunner, question] { pRunner->OnQuestion(question); });
        std::unique_lock lock(pRunner->m_answerMutex);
        pRunner->m_cvAnswer.wait(lock, [pRunner] { return pRunner->m_answer.has_value(); });
        return *pRunner->m_answer;
    }
    void OnItemFailed(const std::string& strPath, const std::string& strReason) override {
        Post([pRunner = m_pRunner, strP = Utf8(strPath), strR = Utf8(strReason)] {
            pRunner->OnItemFailed(strP, strR);
        });
    }
    void OnDone(const std::string& strResult, bool bSuccess) override {
        Post([pRunner = m_pRunner, str = Utf8(strResult), bSuccess] { pRunner->OnDone(str, bSuccess); });
    }

private:
    template <typename Fn>
    void Post(Fn fn) {
        QMetaObject::invokeMethod(m_pRunner, std::move(fn), Qt::QueuedConnection);
    }

    CLocalOperationRunner* m_pRunner;
};

CLocalOperationRunner::CLocalOperationRunner(CLocalOperations& operations, QWidget* pOwner)
    : m_operations(operations), m_pOwner(pOwner), m_pObserver(std::make_unique<CObserver>(this)) {
    m_operations.m_arrRunning.push_back(this);
}

CLocalOperationRunner::~CLocalOperationRunner() {
    m_operation.Cancel();
    Answer(ELocalReplaceAnswer::Cancel);
    m_operation.Stop();
    auto& arrRunning = m_operations.m_arrRunning;
    arrRunning.erase(std::remove(arrRunning.begin(), arrRunning.end(), this), arrRunning.end());
}

CLocalOperations::~CLocalOperations() {
    CancelAll();
}

CLocalOperationRunner* CLocalOperations::Start(ELocalOperation eOperation,
                                               std::vector<std::string> arrSources, std::string strTarget,
                                               bool bConfirmReplace, QWidget* pOwner) {
    auto* pRunner = new CLocalOperationRunner(*this, pOwner);
    CLocalFileOperation& operation = pRunner->m_operation;
    operation.m_eOperation = eOperation;
    operation.m_arrSources = std::move(arrSources);
    operation.m_strTarget = std::move(strTarget);
    operation.m_bConfirmReplace = bConfirmReplace;
    operation.m_pObserver = pRunner->m_pObserver.get();
    if (!operation.Start()) {
        delete pRunner;
        QMessageBox::warning(pOwner, QCoreApplication::translate("CMainFrame", "Volmar Bivane"),
                             QCoreApplication::translate("CLocalOperationRunner", "無法開始檔案作業。"));
        return nullptr;
    }
    pRunner->m_pProgressTimer = new QTimer(pRunner);
    pRunner->m_pProgressTimer->setSingleShot(true);
    QObject::connect(pRunner->m_pProgressTimer, &QTimer::timeout, pRunner,
                     &CLocalOperationRunner::ShowProgressDialog);
    pRunner->m_pProgressTimer->start(CLocalOperationRunner::s_nProgressDelayMs);
    return pRunner;
}

void CLocalOperations::CancelAll() {
    // Copied: deleting a runner takes it out of the list.
    const std::vector<CLocalOperationRunner*> arrRunning = m_arrRunning;
    for (CLocalOperationRunner* pRunner : arrRunning)
        delete pRunner;
}

void CLocalOperationRunner::ShowProgressDialog() {
    if (m_bDone || m_pProgress)
        return;
    m_pProgress = std::make_unique<CProgressDlg>(EProgressAnimation::Upload,
                                                 ProgressDialogsShown(m_operations.SettingsStore()));
    m_pProgress->SetCaption(m_strCaption);
    m_pProgress->SetLine1(m_strLine1);
    m_pProgress->SetLine2(m_strLine2);
    m_pProgress->SetProgress(m_nPercent);
    connect(m_pProgress.get(), &CProgressDlg::CancelRequested, this, [this] { m_operation.Cancel(); });
    m_pProgress->show();
}

void CLocalOperationRunner::OnCaption(const QString& strText) {
    m_strCaption = strText;
    if (m_pProgress)
        m_pProgress->SetCaption(strText);
}

void CLocalOperationRunner::OnFirstLine(const QString& strText) {
    m_strLine1 = strText;
    if (m_pProgress)
        m_pProgress->SetLine1(strText);
}

void CLocalOperationRunner::OnSecondLine(const QString& strText) {
    m_strLine2 = strText;
    if (m_pProgress)
        m_pProgress->SetLine2(strText);
}

void CLocalOperationRunner::OnProgress(int nPercent) {
    m_nPercent = nPercent;
    if (m_pProgress)
        m_pProgress->SetProgress(nPercent);
}

void CLocalOperationRunner::OnQuestion(const SLocalReplaceQuestion& question) {
    CReplaceDlg dlg(m_pOwner);
    dlg.m_strFileName = Utf8(question.strName);
    dlg.m_nFilesLeft = static_cast<int>(std::min<std::uint64_t>(question.nItemsLeft, 1000000));
    dlg.m_strExistingFile = Utf8(question.strExisting);
    dlg.m_strNewFile = Utf8(question.strNew);
    switch (dlg.exec()) {
    case REPLACE_YES:
        Answer(ELocalReplaceAnswer::Replace);
        break;
    case REPLACE_YES_ALL:
        Answer(ELocalReplaceAnswer::ReplaceAll);
        break;
    case REPLACE_NO:
        Answer(ELocalReplaceAnswer::Skip);
        break;
    default:
        Answer(ELocalReplaceAnswer::Cancel);
        break;
    }
}

void CLocalOperationRunner::Answer(ELocalReplaceAnswer eAnswer) {
    {
        std::lock_guard lock(m_answerMutex);
        m_answer = eAnswer;
    }
    m_cvAnswer.notify_all();
}

void CLocalOperationRunner::OnItemFailed(const QString& strPath, const QString& strReason) {
    m_arrFailures.push_back(
        QCoreApplication::translate("CLocalOperationRunner", "%1：%2").arg(strPath, strReason));
}

void CLocalOperationRunner::OnDone(const QString& strResult, bool bSuccess) {
    m_bDone = true;
    m_pProgressTimer->stop();
    m_pProgress.reset();
    // A cancel the user asked for needs no message; every other shortfall gets one.
    if (!bSuccess && (!m_arrFailures.empty() || !m_operation.IsCancelled())) {
        QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("CMainFrame", "Volmar Bivane"),
                        strResult, QMessageBox::Ok, m_pOwner);
        box.setObjectName(QStringLiteral("localOperationFailures"));
        if (!m_arrFailures.empty()) {
            QStringList arrShown = m_arrFailures.mid(0, kFailuresShown);
            if (m_arrFailures.size() > kFailuresShown)
                arrShown.push_back(
                    QCoreApplication::translate("CLocalOperationRunner", "……以及其他 %1 個項目")
                        .arg(m_arrFailures.size() - kFailuresShown));
            box.setInformativeText(arrShown.join(QLatin1Char('\n')));
            if (m_arrFailures.size() > kFailuresShown)
                box.setDetailedText(m_arrFailures.join(QLatin1Char('\n')));
        }
        box.exec();
    }
    emit Finished(bSuccess, strResult);
    deleteLater();
}
