#include "frame/MainFrame.h"

#include "app/BivaneApp.h"
#include "app/TransferJobs.h"
#include "panes/ShellView.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

CMainFrame::CMainFrame(QWidget* pParent) : QMainWindow(pParent) {
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(tr("Volmar Bivane"));

    auto* pSplitter = new QSplitter(Qt::Horizontal, this);
    pSplitter->setObjectName(QStringLiteral("panes"));
    pSplitter->setChildrenCollapsible(false);
    m_pLeft = new CShellView;
    m_pLeft->setObjectName(QStringLiteral("leftPane"));
    m_pRight = new CShellView;
    m_pRight->setObjectName(QStringLiteral("rightPane"));
    pSplitter->addWidget(MakeSide(m_pLeft, "leftLocation"));
    pSplitter->addWidget(MakeSide(m_pRight, "rightLocation"));
    pSplitter->setStretchFactor(0, 1);
    pSplitter->setStretchFactor(1, 1);
    setCentralWidget(pSplitter);

    m_pIdlePrompt = new QLabel(tr("完成"), this);
    m_pIdlePrompt->setObjectName(QStringLiteral("idlePrompt"));
    statusBar()->addWidget(m_pIdlePrompt, 1);

    const auto AddCommand = [this](const QKeySequence& key, std::function<void()> fnCommand) {
        auto* pAction = new QAction(this);
        pAction->setShortcut(key);
        connect(pAction, &QAction::triggered, this, std::move(fnCommand));
        addAction(pAction);
    };
    AddCommand(QKeySequence(Qt::Key_F3), [this] { m_pActive->OnViewFile(); });
    AddCommand(QKeySequence(Qt::Key_F5), [this] { OnCopy(); });
    AddCommand(QKeySequence(Qt::Key_F6), [this] { OnMove(); });
    AddCommand(QKeySequence(Qt::Key_F8), [this] { OnDelete(); });
    AddCommand(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { OnRefresh(); });

    for (CShellView* pPane : {m_pLeft, m_pRight})
        connect(pPane, &CFileView::FocusGained, this, &CMainFrame::SetActivePane);
    // A transfer whose pane was closed still ends with its result, here.
    connect(&CTransferJobs::Instance(), &CTransferJobs::OrphanDone, this,
            [this](const QString& strResult) { statusBar()->showMessage(strResult); });
    m_pActive = m_pLeft;
    ApplySettings();
    m_pLeft->DetailsView()->setFocus();
}

QWidget* CMainFrame::MakeSide(CShellView* pPane, const char* pszLocationName) {
    // Until the panes have their title bars, a line above each shows its folder.
    auto* pSide = new QWidget;
    auto* pLayout = new QVBoxLayout(pSide);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(2);
    auto* pLocation = new QLabel(pSide);
    pLocation->setObjectName(QLatin1String(pszLocationName));
    pLocation->setTextFormat(Qt::PlainText);
    pLocation->setContentsMargins(4, 2, 4, 2);
    connect(pPane, &CShellView::LocationChanged, pLocation, &QLabel::setText);
    pLayout->addWidget(pLocation);
    pLayout->addWidget(pPane, 1);
    return pSide;
}

QString CMainFrame::IdlePrompt() const {
    return m_pIdlePrompt->text();
}

CFileView* CMainFrame::OtherPane(const CFileView* pPane) const {
    return pPane == m_pLeft ? static_cast<CFileView*>(m_pRight) : static_cast<CFileView*>(m_pLeft);
}

void CMainFrame::SetActivePane(CFileView* pPane) {
    if (pPane == m_pActive)
        return;
    m_pActive->OnActivateView(false);
    m_pActive = pPane;
    m_pActive->OnActivateView(true);
}

void CMainFrame::ApplySettings() {
    const CBivaneApp* pApp = GetApp();
    if (pApp == nullptr) {
        m_pLeft->Browse(QString());
        m_pRight->Browse(QString());
        return;
    }
    for (CShellView* pPane : {m_pLeft, m_pRight}) {
        pPane->m_bConfirmCopy = pApp->m_bConfirmCopy;
        pPane->m_bConfirmMove = pApp->m_bConfirmMove;
        pPane->m_bConfirmDelete = pApp->m_bConfirmDelete;
        pPane->m_bSelectFolders = pApp->m_bSelectFolders;
        pPane->SetShowSelAlways(pApp->m_bShowSelAlways);
    }
    m_pLeft->SetViewStyle(FILEVIEW_ID_SMALLICON + static_cast<unsigned>(pApp->m_nLeftViewStyle));
    m_pRight->SetViewStyle(FILEVIEW_ID_SMALLICON + static_cast<unsigned>(pApp->m_nRightViewStyle));
    // The direction is shared: the right pane's stored value, applied last, is the one in force.
    CFileView::SetSortAscending(pApp->m_bLeftSortAscending);
    m_pLeft->m_nSortColumn = pApp->m_nLeftSort;
    CFileView::SetSortAscending(pApp->m_bRightSortAscending);
    m_pRight->m_nSortColumn = pApp->m_nRightSort;
    m_pLeft->Browse(QString::fromStdString(pApp->m_strLeftFolder));
    m_pRight->Browse(QString::fromStdString(pApp->m_strRightFolder));
}

void CMainFrame::StoreSettings() const {
    CBivaneApp* pApp = GetApp();
    if (pApp == nullptr)
        return;
    pApp->m_nLeftViewStyle = m_pLeft->GetViewStyle();
    pApp->m_nRightViewStyle = m_pRight->GetViewStyle();
    pApp->m_nLeftSort = m_pLeft->m_nSortColumn;
    pApp->m_nRightSort = m_pRight->m_nSortColumn;
    pApp->m_bLeftSortAscending = CFileView::IsSortAscending();
    pApp->m_bRightSortAscending = CFileView::IsSortAscending();
    pApp->m_strLeftFolder = m_pLeft->m_strPath.toStdString();
    pApp->m_strRightFolder = m_pRight->m_strPath.toStdString();
}

void CMainFrame::closeEvent(QCloseEvent* pEvent) {
    StoreSettings();
    QMainWindow::closeEvent(pEvent);
}

void CMainFrame::OnCopy() {
    m_pActive->FileOperation(FILEOP_COPY, OtherPane(m_pActive)->GetLocation(), true);
}

void CMainFrame::OnMove() {
    m_pActive->FileOperation(FILEOP_MOVE, OtherPane(m_pActive)->GetLocation(), true);
}

void CMainFrame::OnDelete() {
    m_pActive->FileOperation(FILEOP_DELETE, QStringLiteral("1"), true);
}

void CMainFrame::OnRefresh() {
    m_pActive->Refresh();
}
