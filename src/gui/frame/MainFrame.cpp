#include "frame/MainFrame.h"

#include "app/BivaneApp.h"
#include "app/TransferJobs.h"
#include "panes/FtpView.h"
#include "panes/ShellView.h"
#include "sites/SiteManagerDlg.h"
#include "sites/SitePasswordPrompt.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace {

const char* const kLocationNames[2] = {"leftLocation", "rightLocation"};
const char* const kPaneNames[2] = {"leftPane", "rightPane"};
const char* const kTraceNames[2] = {"leftTrace", "rightTrace"};

} // namespace

CMainFrame::CMainFrame(QWidget* pParent) : QMainWindow(pParent) {
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(tr("Volmar Bivane"));

    auto* pSplitter = new QSplitter(Qt::Horizontal, this);
    pSplitter->setObjectName(QStringLiteral("panes"));
    pSplitter->setChildrenCollapsible(false);
    pSplitter->addWidget(MakeSide(0));
    pSplitter->addWidget(MakeSide(1));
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
    AddCommand(QKeySequence(Qt::CTRL | Qt::Key_F1), [this] { SelectSiteForPane(true); });
    AddCommand(QKeySequence(Qt::CTRL | Qt::Key_F2), [this] { SelectSiteForPane(false); });

    // A transfer whose pane was closed still ends with its result, here.
    connect(&CTransferJobs::Instance(), &CTransferJobs::OrphanDone, this,
            [this](const QString& strResult) { statusBar()->showMessage(strResult); });
    for (int iSide = 0; iSide < 2; ++iSide)
        InstallPane(iSide, new CShellView);
    m_pActive = LeftPane();
    ApplySettings();
    m_bStartedUp = true;
    LeftPane()->DetailsView()->setFocus();
}

QWidget* CMainFrame::MakeSide(int iSide) {
    // Until the panes have their title bars, a line above each shows its folder.
    auto* pSide = new QWidget;
    SSide& side = m_sides[iSide];
    side.pLayout = new QVBoxLayout(pSide);
    side.pLayout->setContentsMargins(0, 0, 0, 0);
    side.pLayout->setSpacing(2);
    side.pLocation = new QLabel(pSide);
    side.pLocation->setObjectName(QLatin1String(kLocationNames[iSide]));
    side.pLocation->setTextFormat(Qt::PlainText);
    side.pLocation->setContentsMargins(4, 2, 4, 2);
    side.pLayout->addWidget(side.pLocation);
    return pSide;
}

void CMainFrame::InstallPane(int iSide, CFileView* pPane) {
    SSide& side = m_sides[iSide];
    CFileView* pOld = side.pPane;
    if (pOld != nullptr) {
        // Later: the old pane may be the one whose command led here.
        side.pLayout->removeWidget(pOld);
        pOld->hide();
        pOld->deleteLater();
    }
    delete side.pTrace;
    side.pTrace = nullptr;

    side.pPane = pPane;
    pPane->setObjectName(QLatin1String(kPaneNames[iSide]));
    side.pLayout->insertWidget(1, pPane, 1);
    connect(pPane, &CFileView::FocusGained, this, &CMainFrame::SetActivePane);
    CFileView* pOther = m_sides[1 - iSide].pPane;
    pPane->SetOtherPane(pOther);
    if (pOther != nullptr)
        pOther->SetOtherPane(pPane);
    if (m_pActive == pOld)
        m_pActive = pPane;

    if (auto* pShell = qobject_cast<CShellView*>(pPane)) {
        connect(pShell, &CShellView::LocationChanged, side.pLocation, &QLabel::setText);
        // A copy to an FTP location goes to the FTP pane on the other side, whichever it is then.
        connect(pShell, &CShellView::UploadRequested, this, [pShell](const QStringList& arrPaths) {
            if (auto* pFtp = qobject_cast<CFtpView*>(pShell->OtherPane()))
                pFtp->StartUpload(arrPaths);
        });
    } else if (auto* pFtp = qobject_cast<CFtpView*>(pPane)) {
        connect(pFtp, &CFtpView::LocationChanged, side.pLocation, &QLabel::setText);
        side.pLocation->setText(pFtp->GetLocation());
        side.pTrace = new QListWidget;
        side.pTrace->setObjectName(QLatin1String(kTraceNames[iSide]));
        side.pTrace->setMaximumHeight(120);
        side.pTrace->setUniformItemSizes(true);
        side.pLayout->addWidget(side.pTrace);
        QListWidget* pTrace = side.pTrace;
        connect(pFtp, &CFtpView::TraceLine, pTrace, [pTrace](const QString& strText, int nKind) {
            if (pTrace->count() >= CFtpView::kMaxTraceLines)
                delete pTrace->takeItem(0);
            auto* pItem = new QListWidgetItem(strText, pTrace);
            pItem->setForeground(CFtpView::TraceLineColor(nKind));
            pTrace->setCurrentItem(pItem);
        });
        connect(pFtp, &CFtpView::BusyChanged, this, [this](bool bBusy, const QString& strText) {
            if (bBusy)
                statusBar()->showMessage(strText);
            else
                statusBar()->clearMessage();
        });
        connect(pFtp, &CFtpView::Disconnected, this,
                [this](const QString& strReason) { statusBar()->showMessage(strReason); });
    }
    ApplyPaneSettings(iSide);
}

QString CMainFrame::IdlePrompt() const {
    return m_pIdlePrompt->text();
}

CFileView* CMainFrame::OtherPane(const CFileView* pPane) const {
    return pPane == LeftPane() ? RightPane() : LeftPane();
}

void CMainFrame::SetActivePane(CFileView* pPane) {
    if (pPane == m_pActive)
        return;
    m_pActive->OnActivateView(false);
    m_pActive = pPane;
    m_pActive->OnActivateView(true);
}

CFtpView* CMainFrame::ConnectPane(bool bLeft, const QString& strHost, const QString& strUser,
                                  const QString& strPassword, int nPort, bool bPassive,
                                  const QString& strFolder) {
    const int iSide = bLeft ? 0 : 1;
    auto* pFtp = qobject_cast<CFtpView*>(m_sides[iSide].pPane);
    if (pFtp == nullptr) {
        // The local folder of the side, for when it is local again; at start-up the side has shown
        // none, and its setting names the site.
        if (m_bStartedUp)
            StoreSettings();
        pFtp = new CFtpView;
        InstallPane(iSide, pFtp);
    }
    pFtp->ConnectToServer(strHost, strUser, strPassword, nPort, bPassive, strFolder);
    return pFtp;
}

bool CMainFrame::SelectSiteForPane(bool bLeft) {
    CBivaneApp* pApp = GetApp();
    if (pApp == nullptr)
        return false;
    CSiteManagerDlg dlg(pApp->SettingsStore(), pApp->SitePasswords(),
                        QString::fromStdString(pApp->m_strEmail), this);
    dlg.m_strCaption = bLeft ? tr("選取左側 FTP 站台") : tr("選取右側 FTP 站台");
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const CFtpSite& site = dlg.Site();
    const std::optional<QString> strPassword = PasswordForLogin(this, site, pApp->SessionPasswords());
    if (!strPassword)
        return false;
    ConnectPane(bLeft, QString::fromStdString(site.m_strHost), QString::fromStdString(site.m_strUser),
                *strPassword, site.m_nPort, site.m_bPassive, QString::fromStdString(site.m_strFolder));
    return true;
}

void CMainFrame::ApplyPaneSettings(int iSide) {
    const CBivaneApp* pApp = GetApp();
    CFileView* pPane = m_sides[iSide].pPane;
    if (pApp == nullptr)
        return;
    pPane->m_bConfirmCopy = pApp->m_bConfirmCopy;
    pPane->m_bConfirmMove = pApp->m_bConfirmMove;
    pPane->m_bConfirmDelete = pApp->m_bConfirmDelete;
    pPane->m_bSelectFolders = pApp->m_bSelectFolders;
    pPane->SetShowSelAlways(pApp->m_bShowSelAlways);
    const int nStyle = iSide == 0 ? pApp->m_nLeftViewStyle : pApp->m_nRightViewStyle;
    pPane->SetViewStyle(FILEVIEW_ID_SMALLICON + static_cast<unsigned>(nStyle));
    pPane->m_nSortColumn = iSide == 0 ? pApp->m_nLeftSort : pApp->m_nRightSort;
}

void CMainFrame::OpenStoredLocation(int iSide, const QString& strLocation) {
    if (CBivaneApp* pApp = GetApp(); pApp != nullptr && !strLocation.isEmpty()) {
        const QString strEmail = QString::fromStdString(pApp->m_strEmail);
        if (const std::optional<CFtpSite> site = CSiteManagerDlg::FindSiteByName(
                pApp->SettingsStore(), pApp->SitePasswords(), strLocation, strEmail)) {
            if (const std::optional<QString> strPassword =
                    PasswordForLogin(this, *site, pApp->SessionPasswords())) {
                ConnectPane(iSide == 0, QString::fromStdString(site->m_strHost),
                            QString::fromStdString(site->m_strUser), *strPassword, site->m_nPort,
                            site->m_bPassive, QString::fromStdString(site->m_strFolder));
                return;
            }
        }
    }
    m_sides[iSide].pPane->Browse(strLocation);
}

void CMainFrame::ApplySettings() {
    const CBivaneApp* pApp = GetApp();
    if (pApp == nullptr) {
        LeftPane()->Browse(QString());
        RightPane()->Browse(QString());
        return;
    }
    // The direction is shared: the right pane's stored value, applied last, is the one in force.
    CFileView::SetSortAscending(pApp->m_bLeftSortAscending);
    CFileView::SetSortAscending(pApp->m_bRightSortAscending);
    OpenStoredLocation(0, QString::fromStdString(pApp->m_strLeftFolder));
    OpenStoredLocation(1, QString::fromStdString(pApp->m_strRightFolder));
}

void CMainFrame::StoreSettings() const {
    CBivaneApp* pApp = GetApp();
    if (pApp == nullptr)
        return;
    pApp->m_nLeftViewStyle = LeftPane()->GetViewStyle();
    pApp->m_nRightViewStyle = RightPane()->GetViewStyle();
    pApp->m_nLeftSort = LeftPane()->m_nSortColumn;
    pApp->m_nRightSort = RightPane()->m_nSortColumn;
    pApp->m_bLeftSortAscending = CFileView::IsSortAscending();
    pApp->m_bRightSortAscending = CFileView::IsSortAscending();
    // The folder of an FTP pane is never kept: the side's setting holds its last local folder.
    if (qobject_cast<CShellView*>(LeftPane()) != nullptr)
        pApp->m_strLeftFolder = LeftPane()->m_strPath.toStdString();
    if (qobject_cast<CShellView*>(RightPane()) != nullptr)
        pApp->m_strRightFolder = RightPane()->m_strPath.toStdString();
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
