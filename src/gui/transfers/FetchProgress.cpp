#include "transfers/FetchProgress.h"

#include "dialogs/ProgressDlg.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

CFetchProgress::CFetchProgress(QWidget* pOwner, std::function<void()> fnCancel)
    : QObject(pOwner), m_pOwner(pOwner), m_fnCancel(std::move(fnCancel)), m_pDelay(new QTimer(this)) {
    m_pDelay->setSingleShot(true);
    m_pDelay->setInterval(kDelayMs);
    connect(m_pDelay, &QTimer::timeout, this, &CFetchProgress::Show);
}

CFetchProgress::~CFetchProgress() = default;

void CFetchProgress::Add(std::uint64_t nId, const QString& strName, const QString& strHost) {
    m_mapFetches[nId] = {strName, strHost};
    if (!m_pDelay->isActive() && !m_pWindow)
        m_pDelay->start();
}

void CFetchProgress::Forget(std::uint64_t nId) {
    m_mapFetches.erase(nId);
}

void CFetchProgress::Show() {
    if (m_mapFetches.empty() || m_pWindow)
        return;
    const auto& [nId, fetch] = *m_mapFetches.begin();
    m_nShown = nId;
    m_pWindow = std::make_unique<CProgressDlg>(EProgressAnimation::Download, true, m_pOwner.data());
    m_pWindow->setObjectName(QStringLiteral("fetchProgress"));
    m_pWindow->SetCaption(fetch.strName);
    m_pWindow->SetLine1(fetch.strName);
    // The FTP pane's text, kept in its translation context.
    m_pWindow->SetLine2(QCoreApplication::translate("CFtpView", "正在讀取 %1...").arg(fetch.strHost));
    connect(m_pWindow.get(), &CProgressDlg::CancelRequested, this, [this] { m_fnCancel(); });
    m_pWindow->show();
}

void CFetchProgress::OnProgress(std::uint64_t nId, std::uint64_t nDone, std::uint64_t nTotal) {
    if (!m_pWindow || nId != m_nShown || nTotal == 0)
        return;
    m_pWindow->SetProgress(static_cast<int>(std::min<std::uint64_t>(nDone * 100 / nTotal, 100)));
    m_pWindow->SetBytes(nDone, nTotal);
}

void CFetchProgress::Ended(std::uint64_t nId) {
    if (nId == m_nShown || m_mapFetches.empty()) {
        m_pWindow.reset();
        m_nShown = 0;
        if (!m_mapFetches.empty())
            m_pDelay->start();
    }
    if (m_mapFetches.empty())
        m_pDelay->stop();
}
