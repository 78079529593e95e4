#include "sites/KeyringPasswords.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace {

// What a finished job left behind; shared with the job's handler, which may run after the wait gave up.
struct SJobResult {
    bool bFinished = false;
    QKeychain::Error eError = QKeychain::NoError;
    QString strText;
};

// Starts the job (which deletes itself when done) and waits for it, bounded.
std::shared_ptr<SJobResult> RunJob(QKeychain::Job* pJob) {
    auto pResult = std::make_shared<SJobResult>();
    QEventLoop loop;
    pJob->setAutoDelete(true);
    QObject::connect(pJob, &QKeychain::Job::finished, &loop, [pResult, &loop](QKeychain::Job* pDone) {
        pResult->bFinished = true;
        pResult->eError = pDone->error();
        if (auto* pRead = qobject_cast<QKeychain::ReadPasswordJob*>(pDone))
            pResult->strText = pRead->textData();
        loop.quit();
    });
    QTimer::singleShot(CKeyringPasswords::kTimeoutMs, &loop, &QEventLoop::quit);
    pJob->start();
    if (!pResult->bFinished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return pResult;
}

const QString kProbeKey = QStringLiteral("(probe)");

} // namespace

CKeyringPasswords::CKeyringPasswords(QString strService) : m_strService(std::move(strService)) {}

bool CKeyringPasswords::IsAvailable() {
    if (!m_bAvailable) {
        auto* pWrite = new QKeychain::WritePasswordJob(m_strService);
        pWrite->setKey(kProbeKey);
        pWrite->setTextData(QStringLiteral("probe"));
        const auto pResult = RunJob(pWrite);
        m_bAvailable = pResult->bFinished && pResult->eError == QKeychain::NoError;
        if (*m_bAvailable) {
            auto* pDelete = new QKeychain::DeletePasswordJob(m_strService);
            pDelete->setKey(kProbeKey);
            RunJob(pDelete);
        }
    }
    return *m_bAvailable;
}

std::optional<QString> CKeyringPasswords::Read(const QString& strSite) {
    if (!IsAvailable())
        return std::nullopt;
    auto* pRead = new QKeychain::ReadPasswordJob(m_strService);
    pRead->setKey(strSite);
    const auto pResult = RunJob(pRead);
    if (!pResult->bFinished || pResult->eError != QKeychain::NoError)
        return std::nullopt;
    return pResult->strText;
}

bool CKeyringPasswords::Write(const QString& strSite, const QString& strPassword) {
    if (!IsAvailable())
        return false;
    auto* pWrite = new QKeychain::WritePasswordJob(m_strService);
    pWrite->setKey(strSite);
    pWrite->setTextData(strPassword);
    const auto pResult = RunJob(pWrite);
    return pResult->bFinished && pResult->eError == QKeychain::NoError;
}

bool CKeyringPasswords::Remove(const QString& strSite) {
    if (!IsAvailable())
        return false;
    auto* pDelete = new QKeychain::DeletePasswordJob(m_strService);
    pDelete->setKey(strSite);
    const auto pResult = RunJob(pDelete);
    // A site that never had an entry has nothing to remove: that is success too.
    return pResult->bFinished &&
           (pResult->eError == QKeychain::NoError || pResult->eError == QKeychain::EntryNotFound);
}
