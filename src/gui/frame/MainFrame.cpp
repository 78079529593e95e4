#include "frame/MainFrame.h"

#include "app/BivaneApp.h"

#include <QFrame>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// Until the panes exist, each side shows the folder it will open.
QWidget* MakeSidePlaceholder(const char* pszName, const std::string& strFolder, QWidget* pParent) {
    auto* pFrame = new QFrame(pParent);
    pFrame->setFrameShape(QFrame::StyledPanel);
    pFrame->setBackgroundRole(QPalette::Base);
    pFrame->setAutoFillBackground(true);
    auto* pLayout = new QVBoxLayout(pFrame);
    auto* pLocation = new QLabel(QString::fromStdString(strFolder), pFrame);
    pLocation->setObjectName(QLatin1String(pszName));
    pLocation->setAlignment(Qt::AlignCenter);
    pLocation->setForegroundRole(QPalette::PlaceholderText);
    pLayout->addWidget(pLocation);
    return pFrame;
}
} // namespace

CMainFrame::CMainFrame(QWidget* pParent) : QMainWindow(pParent) {
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(tr("Volmar Bivane"));

    auto* pSplitter = new QSplitter(Qt::Horizontal, this);
    pSplitter->setObjectName(QStringLiteral("panes"));
    pSplitter->setChildrenCollapsible(false);
    const CBivaneApp* pApp = GetApp();
    pSplitter->addWidget(
        MakeSidePlaceholder("leftLocation", pApp ? pApp->m_strLeftFolder : std::string(), pSplitter));
    pSplitter->addWidget(
        MakeSidePlaceholder("rightLocation", pApp ? pApp->m_strRightFolder : std::string(), pSplitter));
    pSplitter->setStretchFactor(0, 1);
    pSplitter->setStretchFactor(1, 1);
    setCentralWidget(pSplitter);

    m_pIdlePrompt = new QLabel(tr("完成"), this);
    m_pIdlePrompt->setObjectName(QStringLiteral("idlePrompt"));
    statusBar()->addWidget(m_pIdlePrompt, 1);
}

QString CMainFrame::IdlePrompt() const {
    return m_pIdlePrompt->text();
}
