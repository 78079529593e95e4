#include "frame/MainFrame.h"

#include "dialogs/AboutDlg.h"
#include "dialogs/FindFilesDlg.h"
#include "dialogs/OptionsSheet.h"
#include "dialogs/ProgressDlg.h"
#include "dialogs/SiteManagerDlg.h"
#include "dialogs/SitePasswordPrompt.h"
#include "frame/AddressComboBox.h"
#include "frame/CustomizableToolBar.h"
#include "frame/OptionsCommand.h"
#include "frame/PaneFrames.h"
#include "frame/SelectDriveDlg.h"
#include "frame/TitleBar.h"
#include "frame/ToolbarIcons.h"
#include "frame/TraceBar.h"
#include "panes/FtpView.h"
#include "panes/ShellView.h"
#include "remote/RemoteAddress.h"
#include "settings/BivaneSettings.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"
#include "transfers/TransferJobs.h"
#include "transfers/TransferList.h"
#include "util/LocalPath.h"
#include "util/ProgramInfo.h"
#include "util/ShellHelpers.h"
#include "util/Utf8.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {

const char* const kFrameNames[2] = {"leftFrame", "rightFrame"};
const char* const kPaneNames[2] = {"leftPane", "rightPane"};
const char* const kSidePrefixes[2] = {"left", "right"};

// The object name of a side's command: "leftRefreshCommand", "rightRefreshCommand".
QByteArray SideCommandName(int iSide, const char* pszName) {
    return QByteArray(kSidePrefixes[iSide]) + pszName;
}

// A field the user types into: while it has the focus, every key is its own, none a command.
bool IsTextField(const QObject* pObject) {
    if (const auto* pLine = qobject_cast<const QLineEdit*>(pObject))
        return !pLine->isReadOnly();
    if (const auto* pText = qobject_cast<const QTextEdit*>(pObject))
        return !pText->isReadOnly();
    if (const auto* pPlain = qobject_cast<const QPlainTextEdit*>(pObject))
        return !pPlain->isReadOnly();
    // An editable combo box (the address bar) keeps the focus for its edit field.
    if (const auto* pCombo = qobject_cast<const QComboBox*>(pObject))
        return pCombo->isEditable();
    return qobject_cast<const QAbstractSpinBox*>(pObject) != nullptr;
}

// A label's text with its mnemonic drawn underlined, for a label that must not own the mnemonic's
// key: that key is a command of the window, and a second owner would make Qt drop it as ambiguous.
QString UnderlinedMnemonic(const QString& strText) {
    QString strHtml;
    for (qsizetype i = 0; i < strText.size(); ++i) {
        if (strText[i] == QLatin1Char('&') && i + 1 < strText.size()) {
            ++i;
            if (strText[i] != QLatin1Char('&')) {
                strHtml +=
                    QStringLiteral("<u>") + QString(strText[i]).toHtmlEscaped() + QStringLiteral("</u>");
                continue;
            }
        }
        strHtml += QString(strText[i]).toHtmlEscaped();
    }
    return strHtml;
}

} // namespace

CMainFrame::CMainFrame(SFrameContext context, QWidget* pParent)
    : QMainWindow(pParent), m_context(std::move(context)) {
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(tr("Volmar Bivane"));

    m_pSplitter = new QSplitter(Qt::Horizontal, this);
    m_pSplitter->setObjectName(QStringLiteral("panes"));
    m_pSplitter->setChildrenCollapsible(false);
    for (int iSide = 0; iSide < 2; ++iSide)
        InstallPane(iSide, new CShellFrame(m_context.localOperations));
    m_pSplitter->setStretchFactor(0, 1);
    m_pSplitter->setStretchFactor(1, 1);
    setCentralWidget(m_pSplitter);

    CreateAddressBar();

    m_pIdlePrompt = new QLabel(tr("完成"), this);
    m_pIdlePrompt->setObjectName(QStringLiteral("idlePrompt"));
    statusBar()->addWidget(m_pIdlePrompt, 1);

    // A transfer whose pane was closed still ends with its result, here.
    connect(&m_context.jobs, &CTransferJobs::OrphanDone, this,
            [this](const QString& strResult) { statusBar()->showMessage(strResult); });
    m_pActive = LeftPane();
    CreateTransferDock();
    CreateMenus();
    CreateToolBar();
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, static_cast<QToolBar*>(m_pAddressBar));
    // Tab acts wherever the focus is in this window, and text fields keep their keys.
    qApp->installEventFilter(this);

    ApplyStoredSettings();
    m_bStartedUp = true;
    // The left side starts as the active one, drawn so.
    RightPane()->OnActivateView(false);
    LeftPane()->OnActivateView(true);
    UpdateLocation();
    UpdateCommands();
    LeftPane()->DetailsView()->setFocus();
}

CMainFrame::~CMainFrame() {
    qApp->removeEventFilter(this);
}

// "Prompt\nTip": the prompt goes to the status bar, the short text to the tool tip (and the button's
// label). The status bar shows the status tip as it is, so it must not hold the tip as well.
void CMainFrame::SetPromptAndTip(QAction* pAction, const QString& strPromptAndTip) {
    if (strPromptAndTip.isEmpty())
        return;
    pAction->setStatusTip(strPromptAndTip.section(QLatin1Char('\n'), 0, 0));
    pAction->setToolTip(strPromptAndTip.section(QLatin1Char('\n'), -1));
}

QAction* CMainFrame::AddCommand(QMenu* pMenu, const char* pszName, const QString& strText,
                                const QKeySequence& key, std::function<void()> fnCommand,
                                const QString& strPromptAndTip) {
    auto* pAction = new QAction(strText, this);
    pAction->setObjectName(QLatin1String(pszName));
    if (!key.isEmpty())
        pAction->setShortcut(key);
    SetPromptAndTip(pAction, strPromptAndTip);
    connect(pAction, &QAction::triggered, this, std::move(fnCommand));
    // In the window, so that the key works wherever the focus is (the address bar aside).
    addAction(pAction);
    if (pMenu != nullptr)
        pMenu->addAction(pAction);
    m_mapCommands[pAction->objectName()] = pAction;
    return pAction;
}

QAction* CMainFrame::Command(const QString& strName) const {
    const auto it = m_mapCommands.find(strName);
    return it == m_mapCommands.end() ? nullptr : it->second;
}

void CMainFrame::AddSideMenu(int iSide, QMenu* pMenu) {
    const QString strPrefix = QLatin1String(kSidePrefixes[iSide]);
    const auto Name = [iSide](const char* pszName) { return SideCommandName(iSide, pszName); };
    const auto Pane = [this, iSide] { return m_sides[iSide].pPane; };
    struct SStyleItem {
        const char* pszName;
        QString strText;
        QString strPrompt;
        unsigned nID;
    };
    const SStyleItem arrStyles[] = {
        {"LargeIconsCommand", tr("大圖示(&G)"), tr("以大圖示顯示\n大圖示"), FILEVIEW_ID_LARGEICON},
        {"SmallIconsCommand", tr("小圖示(&M)"), tr("以小圖示顯示\n小圖示"), FILEVIEW_ID_SMALLICON},
        {"ListCommand", tr("清單(&L)"), tr("顯示檔案清單\n清單"), FILEVIEW_ID_LIST},
        {"DetailsCommand", tr("詳細資料(&D)"), tr("顯示檔案詳細資料\n詳細資料"), FILEVIEW_ID_DETAILS},
    };
    // The styles, and below the sort columns, are one of four at a time: drawn as radio items.
    auto* pStyleGroup = new QActionGroup(pMenu);
    for (const SStyleItem& style : arrStyles) {
        const unsigned nID = style.nID;
        QAction* pAction = AddCommand(
            pMenu, Name(style.pszName).constData(), style.strText, {},
            [Pane, nID] { Pane()->SetViewStyle(nID); }, style.strPrompt);
        pAction->setCheckable(true);
        pStyleGroup->addAction(pAction);
        connect(pMenu, &QMenu::aboutToShow, pAction, [Pane, pAction, nID] {
            pAction->setChecked(Pane()->GetViewStyle() == static_cast<int>(nID - FILEVIEW_ID_SMALLICON));
        });
    }
    pMenu->addSeparator();
    QMenu* pSort = pMenu->addMenu(tr("排列圖示依(&I)"));
    pSort->setObjectName(strPrefix + QStringLiteral("SortMenu"));
    const QString arrSorts[] = {tr("名稱(&N)"), tr("大小(&S)"), tr("類型(&T)"), tr("日期(&D)")};
    auto* pSortGroup = new QActionGroup(pSort);
    for (int nColumn = 0; nColumn < 4; ++nColumn) {
        QAction* pAction = AddCommand(
            pSort, Name(("Sort" + std::to_string(nColumn) + "Command").c_str()).constData(),
            arrSorts[nColumn], {}, [Pane, nColumn] { Pane()->Sort(nColumn); },
            nColumn == 0 ? tr("依名稱排序") : QString());
        pAction->setCheckable(true);
        pSortGroup->addAction(pAction);
        connect(pSort, &QMenu::aboutToShow, pAction,
                [Pane, pAction, nColumn] { pAction->setChecked(Pane()->SortColumn() == nColumn); });
    }
    pMenu->addSeparator();
    AddCommand(
        pMenu, Name("RefreshCommand").constData(), tr("重新整理(&R)\tCtrl+R"), {},
        [Pane] { Pane()->Refresh(); }, tr("重新整理\n重新整理"));
    AddCommand(pMenu, Name("FilterCommand").constData(), tr("過濾(&L)..."), {},
               [Pane] { Pane()->OnEditFilter(); });
    AddCommand(pMenu, Name("DriveCommand").constData(),
               iSide == 0 ? tr("磁碟機(&V)...\tAlt+F1") : tr("磁碟機(&V)...\tAlt+F2"),
               QKeySequence(iSide == 0 ? (Qt::ALT | Qt::Key_F1) : (Qt::ALT | Qt::Key_F2)),
               [this, iSide] { OnSelectDrive(iSide); });
    pMenu->addSeparator();
    AddSideFtpMenu(iSide, pMenu);
}

void CMainFrame::AddSideFtpMenu(int iSide, QMenu* pMenu) {
    const QString strPrefix = QLatin1String(kSidePrefixes[iSide]);
    const auto Name = [iSide](const char* pszName) { return SideCommandName(iSide, pszName); };
    QMenu* pFtp = pMenu->addMenu(tr("FTP站台(&F)"));
    pFtp->setObjectName(strPrefix + QStringLiteral("FtpMenu"));
    const bool bLeft = iSide == 0;
    AddCommand(pFtp, Name("ConnectCommand").constData(),
               bLeft ? tr("連線(&C)...\tCtrl+F1") : tr("連線(&C)...\tCtrl+F2"),
               QKeySequence(bLeft ? (Qt::CTRL | Qt::Key_F1) : (Qt::CTRL | Qt::Key_F2)),
               [this, bLeft] { SelectSiteForPane(bLeft); });
    QAction* pDisconnect = AddCommand(pFtp, Name("DisconnectCommand").constData(), tr("中斷連線(&O)"), {},
                                      [this, iSide] { OnSideDisconnect(iSide); });
    QAction* pTrace = AddCommand(
        pFtp, Name("TraceCommand").constData(), tr("即時訊息視窗(&W)"), {},
        [this, iSide] {
            if (auto* pFrame = qobject_cast<CFtpFrame*>(m_sides[iSide].pFrame)) {
                pFrame->ToggleTraceBar();
                (iSide == 0 ? m_context.settings.m_bLeftTraceVisible
                            : m_context.settings.m_bRightTraceVisible) = pFrame->IsTraceBarVisible();
            }
        },
        tr("顯示或隱藏FTP即時訊息視窗\n即時訊息視窗"));
    pTrace->setCheckable(true);
    connect(pFtp, &QMenu::aboutToShow, this, [this, iSide, pDisconnect, pTrace] {
        auto* pFtpView = qobject_cast<CFtpView*>(m_sides[iSide].pPane);
        pDisconnect->setEnabled(pFtpView != nullptr && pFtpView->IsConnected());
        pTrace->setEnabled(pFtpView != nullptr);
        pTrace->setChecked(IsTraceBarVisible(iSide));
    });
}

void CMainFrame::CreateAddressBar() {
    auto* pAddressBar = new QToolBar(tr("網址(&D)："), this);
    pAddressBar->setObjectName(QStringLiteral("addressBar"));
    pAddressBar->setMovable(false);
    // Alt+D is the focus-address command's; the label only shows it.
    auto* pLabel = new QLabel(UnderlinedMnemonic(tr("網址(&D)：")), pAddressBar);
    pLabel->setTextFormat(Qt::RichText);
    pLabel->setContentsMargins(4, 0, 4, 0);
    m_pAddressCombo = new CAddressComboBox(pAddressBar);
    m_pAddressCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pAddressCombo->FillDrives();
    m_pAddress = m_pAddressCombo->lineEdit();
    pAddressBar->addWidget(pLabel);
    pAddressBar->addWidget(m_pAddressCombo);
    m_pAddressBar = pAddressBar;
    connect(m_pAddressCombo, &CAddressComboBox::AddressEntered, this, &CMainFrame::OnAddressEnter);
    connect(m_pAddressCombo, &CAddressComboBox::PathChosen, this, [this](const QString& strPath) {
        m_pAddress->setText(strPath);
        OnAddressEnter();
    });
    m_pAddress->installEventFilter(this);
}

void CMainFrame::CreateTransferDock() {
    m_pTransferDock = new QDockWidget(tr("傳輸清單"), this);
    m_pTransferDock->setObjectName(QStringLiteral("transferDock"));
    m_pTransferDock->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    m_pTransferList = new CTransferListPanel(m_context.jobs, m_pTransferDock);
    m_pTransferDock->setWidget(m_pTransferList);
    addDockWidget(Qt::BottomDockWidgetArea, m_pTransferDock);
    m_pTransferDock->hide();
    connect(m_pTransferList, &CTransferListPanel::OpenLocationRequested, this, &CMainFrame::OpenTargetFolder);
    // Without progress dialogs the list is where a new job shows.
    connect(&m_context.jobs, &CTransferJobs::JobAdded, this, [this] {
        if (!ProgressDialogsShown(&m_context.store))
            m_pTransferDock->show();
    });
}

void CMainFrame::ApplyStoredSettings() {
    const CBivaneSettings& settings = m_context.settings;
    ISettingsStore& store = m_context.store;
    m_pToolBar->LoadState(store, QStringLiteral("Toolbar1"));
    if (const std::optional<std::vector<std::uint8_t>> state = store.ReadBinary("General", "BarState"))
        restoreState(
            QByteArray(reinterpret_cast<const char*>(state->data()), static_cast<qsizetype>(state->size())));
    m_pAddressBar->setVisible(ReadSettingFlag(store, SettingKeys::ShowDriveBar));
    // After the bars' state: the list's own settings hold for it.
    m_pTransferDock->setVisible(settings.m_bTransferListVisible);
    m_nStartDockHeight = settings.m_nTransferListHeight > 0 ? settings.m_nTransferListHeight
                                                            : m_pTransferDock->sizeHint().height();
    resizeDocks({m_pTransferDock}, {m_nStartDockHeight}, Qt::Vertical);
    m_context.jobs.SetMaxParallel(settings.m_nMaxParallelJobs);
    // The direction is shared: the right side's stored value, applied last, is the one in force.
    CFileView::SetSortAscending(settings.m_bLeftSortAscending);
    CFileView::SetSortAscending(settings.m_bRightSortAscending);
    OpenStoredLocation(0, Utf8(settings.m_strLeftFolder));
    OpenStoredLocation(1, Utf8(settings.m_strRightFolder));
}

void CMainFrame::CreateMenus() {
    QMenuBar* pBar = menuBar();
    const auto Spacer = [pBar] {
        QAction* pSpacer = pBar->addAction(QStringLiteral("   |   "));
        pSpacer->setEnabled(false);
    };
    QMenu* pLeft = pBar->addMenu(tr("左視窗(&L)"));
    pLeft->setObjectName(QStringLiteral("leftMenu"));
    AddSideMenu(0, pLeft);
    Spacer();
    CreateFileMenu(pBar);
    CreateCommandsMenu(pBar);
    CreateViewMenu(pBar);
    CreateHelpMenu(pBar);
    Spacer();
    QMenu* pRight = pBar->addMenu(tr("右視窗(&R)"));
    pRight->setObjectName(QStringLiteral("rightMenu"));
    AddSideMenu(1, pRight);
    AddKeysWithoutMenu();
}

void CMainFrame::CreateFileMenu(QMenuBar* pBar) {
    QMenu* pFile = pBar->addMenu(tr("檔案(&F)"));
    pFile->setObjectName(QStringLiteral("fileMenu"));
    AddCommand(pFile, "viewCommand", tr("檢視(&V)\tF3"), QKeySequence(Qt::Key_F3),
               [this] { m_pActive->OnViewFile(); });
    AddCommand(pFile, "editCommand", tr("編輯(&E)\tF4"), QKeySequence(Qt::Key_F4),
               [this] { m_pActive->OnEditFile(); });
    pFile->addSeparator();
    AddCommand(
        pFile, "copyCommand", tr("複製\tF5"), QKeySequence(Qt::Key_F5), [this] { OnCopy(); },
        tr("複製到\n複製到"));
    AddCommand(
        pFile, "moveCommand", tr("重新命名/搬移\tF6"), QKeySequence(Qt::Key_F6), [this] { OnMove(); },
        tr("搬移到\n搬移到"));
    AddCommand(pFile, "newFolderCommand", tr("新增資料夾\tF7"), QKeySequence(Qt::Key_F7),
               [this] { m_pActive->OnNewFolder(); });
    QAction* pDelete = AddCommand(
        pFile, "deleteCommand", tr("永久刪除\tF8"), QKeySequence(Qt::Key_F8), [this] { OnDelete(); },
        tr("永久刪除選取的項目\n永久刪除"));
    pDelete->setShortcuts(
        {QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_Delete), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    pFile->addSeparator();
    AddCommand(
        pFile, "propertiesCommand", tr("內容(&P)\tAlt+Enter"), QKeySequence(Qt::ALT | Qt::Key_Return),
        [this] { m_pActive->OnProperties(); }, tr("顯示選取項目的屬性內容\n內容"));
    pFile->addSeparator();
    AddCommand(
        pFile, "exitCommand", tr("結束程式(&X)\tF10"), QKeySequence(Qt::Key_F10), [this] { close(); },
        tr("結束應用程式\n結束程式"));
}

void CMainFrame::CreateCommandsMenu(QMenuBar* pBar) {
    QMenu* pCommands = pBar->addMenu(tr("指令(&C)"));
    pCommands->setObjectName(QStringLiteral("commandsMenu"));
    AddCommand(pCommands, "groupSelectCommand", tr("群組選取\tNumpad +"),
               QKeySequence(Qt::KeypadModifier | Qt::Key_Plus), [this] { m_pActive->OnGroupSelect(); });
    AddCommand(pCommands, "groupUnselectCommand", tr("取消群組選取\tNumpad -"),
               QKeySequence(Qt::KeypadModifier | Qt::Key_Minus), [this] { m_pActive->OnGroupUnselect(); });
    AddCommand(pCommands, "invertSelectionCommand", tr("反向選取\tNumpad *"),
               QKeySequence(Qt::KeypadModifier | Qt::Key_Asterisk),
               [this] { m_pActive->OnInvertSelection(); });
    pCommands->addSeparator();
    AddCommand(
        pCommands, "findFilesCommand", tr("搜尋檔案(&F)...\tCtrl+F"), QKeySequence(Qt::CTRL | Qt::Key_F),
        [this] { OnFindFiles(); }, tr("搜尋檔案\n搜尋"));
    AddCommand(pCommands, "swapCommand", tr("左右視窗對調(&W)\tCtrl+U"), QKeySequence(Qt::CTRL | Qt::Key_U),
               [this] { OnSwapPanes(); });
    AddCommand(pCommands, "compareCommand", tr("比較資料夾(&C)"), {}, [this] { OnCompareFolders(); });
    pCommands->addSeparator();
    AddCommand(pCommands, "settingsCommand", tr("設定(&S)..."), {}, [this] {
        RunOptionsSheet(this, m_context.settings, m_context.store, m_context.jobs, {LeftPane(), RightPane()});
    });
}

void CMainFrame::CreateViewMenu(QMenuBar* pBar) {
    QMenu* pView = pBar->addMenu(tr("檢視(&V)"));
    pView->setObjectName(QStringLiteral("viewMenu"));
    QAction* pAddress = AddCommand(
        pView, "addressBarCommand", tr("磁碟機 / 網址(&D)"), {},
        [this] { m_pAddressBar->setVisible(!m_pAddressBar->isVisible()); },
        tr("顯示或隱藏磁碟位置\n磁碟位置"));
    pAddress->setCheckable(true);
    QAction* pToolBar = AddCommand(
        pView, "toolBarCommand", tr("工具列(&T)"), {},
        [this] { m_pToolBar->setVisible(!m_pToolBar->isVisible()); }, tr("顯示或隱藏工具列\n工具列"));
    pToolBar->setCheckable(true);
    QAction* pTitle = AddCommand(
        pView, "titleBarCommand", tr("標題列(&L)"), {},
        [this] {
            const bool bShow = m_context.settings.m_bShowTitleBar = !m_context.settings.m_bShowTitleBar;
            for (SSide& side : m_sides)
                side.pFrame->ShowTitleBar(bShow);
        },
        tr("顯示或隱藏標題列\n標題列"));
    pTitle->setCheckable(true);
    QAction* pStatus = AddCommand(
        pView, "statusBarCommand", tr("狀態列(&S)"), {},
        [this] { statusBar()->setVisible(!statusBar()->isVisible()); }, tr("顯示或隱藏狀態列\n狀態列"));
    pStatus->setCheckable(true);
    QAction* pTransfers = AddCommand(
        pView, "transferListCommand", tr("傳輸清單(&R)"), QKeySequence(Qt::CTRL | Qt::Key_J),
        [this] { m_pTransferDock->setVisible(!m_pTransferDock->isVisible()); },
        tr("顯示或隱藏所有傳輸工作的清單\n傳輸清單"));
    pTransfers->setCheckable(true);
    pTransfers->setIcon(ToolbarIcon(EToolbarIcon::Transfers));
    connect(m_pTransferDock, &QDockWidget::visibilityChanged, pTransfers,
            [this, pTransfers] { pTransfers->setChecked(m_pTransferDock->isVisible()); });
    connect(pView, &QMenu::aboutToShow, this, [this, pAddress, pStatus, pTitle, pToolBar] {
        pToolBar->setChecked(m_pToolBar->isVisible());
        pAddress->setChecked(m_pAddressBar->isVisible());
        pTitle->setChecked(m_sides[0].pFrame->IsTitleBarVisible());
        pStatus->setChecked(statusBar()->isVisible());
    });
}

void CMainFrame::CreateHelpMenu(QMenuBar* pBar) {
    QMenu* pHelp = pBar->addMenu(tr("說明(&H)"));
    pHelp->setObjectName(QStringLiteral("helpMenu"));
    AddCommand(pHelp, "manualCommand", tr("操作手冊(&H)"), QKeySequence(Qt::Key_F1), [this] {
        // The manual in the interface language; a failure to open it is not reported.
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(ManualFile(m_context.eLanguage, Utf8(GetModuleFolder()))));
    });
    AddCommand(
        pHelp, "aboutCommand", tr("關於(&A)..."), {},
        [this] {
            CAboutDlg dlg(this);
            dlg.exec();
        },
        tr("顯示應用程式相關資訊、版本、與版權宣告\n關於"));
}

void CMainFrame::AddKeysWithoutMenu() {
    AddCommand(
        nullptr, "refreshCommand", tr("重新整理"), QKeySequence(Qt::CTRL | Qt::Key_R),
        [this] { OnRefresh(); }, tr("重新整理\n重新整理"));
    QAction* pCopyClip = AddCommand(nullptr, "clipboardCopyCommand", QString(), {}, [this] {
        if (m_pActive->CanCopyToClipboard())
            m_pActive->OnEditCopy();
    });
    pCopyClip->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    AddCommand(nullptr, "clipboardCutCommand", QString(), QKeySequence(Qt::CTRL | Qt::Key_X), [this] {
        if (m_pActive->CanCopyToClipboard())
            m_pActive->OnEditCut();
    });
    QAction* pPaste = AddCommand(nullptr, "clipboardPasteCommand", QString(), {}, [this] {
        if (m_pActive->OnUpdateEditPaste())
            m_pActive->OnEditPaste();
    });
    pPaste->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    AddCommand(nullptr, "selectAllCommand", QString(), QKeySequence(Qt::CTRL | Qt::Key_A),
               [this] { OnSelectAll(); });
    AddCommand(nullptr, "focusAddressCommand", QString(), QKeySequence(Qt::ALT | Qt::Key_D), [this] {
        if (m_pAddressBar->isVisible()) {
            m_pAddress->setFocus();
            m_pAddress->selectAll();
        }
    });
}

void CMainFrame::CreateToolBar() {
    m_pToolBar = new CCustomizableToolBar(this);
    m_pToolBar->setObjectName(QStringLiteral("toolBar"));
    QAction* pUp = AddCommand(
        nullptr, "upCommand", tr("上一層"), {}, [this] { m_pActive->OnUpOneLevel(); },
        tr("往上一層\n上一層"));
    QAction* pDelete = AddCommand(
        nullptr, "toolbarDeleteCommand", tr("刪除"), {}, [this] { OnDelete(); }, tr("刪除選取的項目\n刪除"));
    QAction* pView = AddCommand(
        nullptr, "changeViewCommand", tr("檢視"), {}, [this] { m_pActive->OnChangeView(); },
        tr("變更項目檢視的方式\n檢視"));
    QAction* pCopy = Command(QStringLiteral("copyCommand"));
    QAction* pMove = Command(QStringLiteral("moveCommand"));
    QAction* pProperties = Command(QStringLiteral("propertiesCommand"));
    QAction* pRefresh = Command(QStringLiteral("refreshCommand"));
    QAction* pSwap = Command(QStringLiteral("swapCommand"));
    QAction* pCompare = Command(QStringLiteral("compareCommand"));
    QAction* pFind = Command(QStringLiteral("findFilesCommand"));
    QAction* pTransfers = Command(QStringLiteral("transferListCommand"));
    pFind->setIcon(ToolbarIcon(EToolbarIcon::FindFiles));
    pUp->setIcon(ToolbarIcon(EToolbarIcon::UpOneLevel));
    pCopy->setIcon(ToolbarIcon(EToolbarIcon::CopyTo));
    pMove->setIcon(ToolbarIcon(EToolbarIcon::MoveTo));
    pDelete->setIcon(ToolbarIcon(EToolbarIcon::Delete));
    pProperties->setIcon(ToolbarIcon(EToolbarIcon::Properties));
    pView->setIcon(ToolbarIcon(EToolbarIcon::ChangeView));
    pRefresh->setIcon(ToolbarIcon(EToolbarIcon::Refresh));
    pSwap->setIcon(ToolbarIcon(EToolbarIcon::SwapPanes));
    pCompare->setIcon(ToolbarIcon(EToolbarIcon::CompareFolders));
    SetPromptAndTip(pSwap, tr("左右視窗對調\n對調"));
    SetPromptAndTip(pCompare, tr("比較兩側的資料夾\n比較"));
    // The view button opens the four styles of the active pane.
    auto* pStyles = new QMenu(this);
    pStyles->setObjectName(QStringLiteral("viewStyleMenu"));
    AddViewStyleItems(pStyles, [this] { return m_pActive; });
    m_pToolBar->SetDefaultActions({pUp, nullptr, pCopy, pMove, pDelete, nullptr, pProperties, pView, nullptr,
                                   pRefresh, nullptr, pSwap, pCompare, pFind, pTransfers});
    m_pToolBar->SetDropDownMenu(pView, pStyles);
}

void CMainFrame::OnSelectDrive(int iSide) {
    CSelectDriveDlg dlg(this);
    dlg.m_strTitle = iSide == 0 ? tr("選取左側視窗磁碟機位置") : tr("選取右側視窗磁碟機位置");
    CFileView* pPane = m_sides[iSide].pPane;
    if (qobject_cast<CFtpView*>(pPane) != nullptr)
        dlg.m_strDrive =
            Utf8(iSide == 0 ? m_context.settings.m_strLeftFolder : m_context.settings.m_strRightFolder);
    else
        dlg.m_strDrive = pPane->GetLocation();
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (qobject_cast<CFtpView*>(pPane) != nullptr) {
        // The FTP pane goes without a separate logout.
        MakeSideLocal(iSide);
    }
    m_sides[iSide].pPane->Browse(dlg.m_strDrive);
    SetActivePane(m_sides[iSide].pPane);
    m_sides[iSide].pPane->ActiveView()->setFocus();
}

bool CMainFrame::IsTraceBarVisible(int iSide) const {
    auto* pFrame = qobject_cast<CFtpFrame*>(m_sides[iSide].pFrame);
    return pFrame != nullptr && pFrame->IsTraceBarVisible();
}

void CMainFrame::InstallPane(int iSide, CPaneFrame* pFrame) {
    SSide& side = m_sides[iSide];
    CPaneFrame* pOldFrame = side.pFrame;
    CFileView* pOld = side.pPane;
    if (pOldFrame != nullptr) {
        // Later, and without its reports: the old pane may be the one whose report led here.
        pOld->disconnect(this);
        m_pSplitter->replaceWidget(m_pSplitter->indexOf(pOldFrame), pFrame);
        pOldFrame->hide();
        pOldFrame->deleteLater();
    } else {
        m_pSplitter->insertWidget(iSide, pFrame);
    }
    CFileView* pPane = pFrame->View();
    side.pFrame = pFrame;
    side.pPane = pPane;
    side.bLoggingIn = false;
    side.bLoggingOut = false;
    pFrame->setObjectName(QLatin1String(kFrameNames[iSide]));
    pPane->setObjectName(QLatin1String(kPaneNames[iSide]));
    connect(pPane, &CFileView::FocusGained, this, &CMainFrame::SetActivePane);
    // The item commands follow the active pane's selection; a new listing resets it without a signal
    // of the selection model.
    const auto Update = [this, pPane] {
        if (pPane == m_pActive)
            UpdateCommands();
    };
    connect(pPane->SelectionModel(), &QItemSelectionModel::selectionChanged, this, Update);
    connect(pPane->Model(), &QAbstractItemModel::modelReset, this, Update);
    connect(pPane->Model(), &QAbstractItemModel::rowsRemoved, this, Update);
    connect(pPane->Model(), &QAbstractItemModel::layoutChanged, this, Update);
    CFileView* pOther = m_sides[1 - iSide].pPane;
    pPane->SetOtherPane(pOther);
    if (pOther != nullptr)
        pOther->SetOtherPane(pPane);
    if (m_pActive == pOld)
        m_pActive = pPane;
    pFrame->ShowTitleBar(m_context.settings.m_bShowTitleBar);

    if (auto* pShell = qobject_cast<CShellView*>(pPane)) {
        connect(pShell, &CShellView::LocationChanged, this, [this, pShell] {
            if (pShell == m_pActive)
                UpdateLocation();
        });
        // A copy or move to an FTP location goes to the FTP pane on the other side, whichever it is then.
        connect(pShell, &CShellView::UploadRequested, this,
                [pShell](const QStringList& arrPaths, bool bMove) {
                    if (auto* pFtp = qobject_cast<CFtpView*>(pShell->OtherPane()))
                        pFtp->StartUpload(arrPaths, bMove);
                });
    } else if (auto* pFtp = qobject_cast<CFtpView*>(pPane)) {
        connect(pFtp, &CFtpView::LocationChanged, this, [this, pFtp] {
            if (pFtp == m_pActive)
                UpdateLocation();
        });
        connect(pFtp, &CFtpView::BusyChanged, this, [this](bool bBusy, const QString& strText) {
            if (bBusy)
                statusBar()->showMessage(strText);
            else
                statusBar()->clearMessage();
        });
        connect(pFtp, &CFtpView::Connected, this, [this, pFtp] { m_sides[SideOf(pFtp)].bLoggingIn = false; });
        connect(pFtp, &CFtpView::Disconnected, this,
                [this, pFtp](const QString& strReason) { OnPaneDisconnected(pFtp, strReason); });
    }
    SyncPaneSettings(iSide, false);
}

int CMainFrame::SideOf(const CFileView* pPane) const {
    return pPane == m_sides[1].pPane ? 1 : 0;
}

void CMainFrame::MakeSideLocal(int iSide) {
    SyncPaneSettings(iSide, true);
    ReplacePane(iSide, false);
    SyncPaneSettings(iSide, false);
}

void CMainFrame::ReplacePane(int iSide, bool bFtp) {
    CFileView* pOld = m_sides[iSide].pPane;
    if ((qobject_cast<CFtpView*>(pOld) != nullptr) == bFtp)
        return;
    m_bReplacingPane = true;
    const bool bWasActive = pOld == m_pActive;
    const SFtpPaneContext context{&m_context.settings, m_context.pTrusted};
    InstallPane(iSide, bFtp ? static_cast<CPaneFrame*>(new CFtpFrame(m_context.jobs, nullptr, {}, context))
                            : static_cast<CPaneFrame*>(new CShellFrame(m_context.localOperations)));
    CFileView* pNew = m_sides[iSide].pPane;
    m_bReplacingPane = false;
    // The active side stays the one it was; the other side's look is set again too, since the focus
    // may have passed through it while the old pane went.
    CFileView* pOther = m_sides[1 - iSide].pPane;
    m_pActive = bWasActive ? pNew : pOther;
    pOther->OnActivateView(!bWasActive);
    pNew->OnActivateView(bWasActive);
    if (bWasActive) {
        pNew->ActiveView()->setFocus();
        UpdateLocation();
        UpdateCommands();
    }
}

void CMainFrame::SyncPaneSettings(int iSide, bool bSave) {
    CBivaneSettings& settings = m_context.settings;
    CFileView* pPane = m_sides[iSide].pPane;
    if (pPane == nullptr)
        return;
    const bool bLeft = iSide == 0;
    int& nViewStyle = bLeft ? settings.m_nLeftViewStyle : settings.m_nRightViewStyle;
    int& nSort = bLeft ? settings.m_nLeftSort : settings.m_nRightSort;
    bool& bAscending = bLeft ? settings.m_bLeftSortAscending : settings.m_bRightSortAscending;
    bool& bTraceVisible = bLeft ? settings.m_bLeftTraceVisible : settings.m_bRightTraceVisible;
    std::string& strFolder = bLeft ? settings.m_strLeftFolder : settings.m_strRightFolder;
    auto* pFtpFrame = qobject_cast<CFtpFrame*>(m_sides[iSide].pFrame);
    if (bSave) {
        nSort = pPane->SortColumn();
        nViewStyle = pPane->GetViewStyle();
        bAscending = CFileView::IsSortAscending();
        // The folder of an FTP pane is never kept: the setting holds the side's last local folder.
        if (pFtpFrame != nullptr) {
            bTraceVisible = pFtpFrame->IsTraceBarVisible();
            m_sides[iSide].nTraceHeight = pFtpFrame->TraceBar()->Height();
        } else
            strFolder = pPane->m_strPath.toStdString();
        return;
    }
    pPane->ApplySettings(settings);
    pPane->SetViewStyle(FILEVIEW_ID_SMALLICON + static_cast<unsigned>(nViewStyle));
    pPane->SetSortColumn(nSort);
    m_sides[iSide].pFrame->ShowTitleBar(settings.m_bShowTitleBar);
    if (pFtpFrame != nullptr) {
        pFtpFrame->ShowTraceBar(bTraceVisible);
        // A side that logs in again gets a new frame; its trace keeps the height the user gave it.
        if (m_sides[iSide].nTraceHeight > 0)
            pFtpFrame->TraceBar()->SetHeight(m_sides[iSide].nTraceHeight);
    }
}

CFtpView* CMainFrame::ConnectPane(bool bLeft, const QString& strHost, const QString& strUser,
                                  const QString& strPassword, int nPort, bool bPassive,
                                  const QString& strFolder, EFtpSecurity eSecurity, ECharset eCharset) {
    const int iSide = bLeft ? 0 : 1;
    // At start-up the side has shown no folder of its own, and its setting names the site.
    if (m_bStartedUp)
        SyncPaneSettings(iSide, true);
    m_bPaneWasFtp = qobject_cast<CFtpView*>(m_sides[iSide].pPane) != nullptr;
    ReplacePane(iSide, true);
    auto* pFtp = qobject_cast<CFtpView*>(m_sides[iSide].pPane);
    m_sides[iSide].bLoggingIn = true;
    m_sides[iSide].bLoggingOut = false;
    if (!pFtp->ConnectToServer(strHost, strUser, strPassword, nPort, bPassive, strFolder, eSecurity,
                               eCharset))
        OnPaneDisconnected(pFtp, QString());
    return pFtp;
}

void CMainFrame::OnPaneDisconnected(CFtpView* pFtp, const QString& strReason) {
    const int iSide = SideOf(pFtp);
    if (m_sides[iSide].pPane != pFtp)
        return;
    const bool bLoginFailed = m_sides[iSide].bLoggingIn;
    // Neither a failed login nor the user's own logout: the server or the network ended it.
    const bool bLost = !bLoginFailed && !m_sides[iSide].bLoggingOut;
    m_sides[iSide].bLoggingIn = false;
    m_sides[iSide].bLoggingOut = false;
    if (!strReason.isEmpty())
        statusBar()->showMessage(strReason);
    const bool bClose = m_context.settings.m_bCloseOnDisconnect;
    OnSideDisconnect(iSide);
    if ((bLoginFailed || bLost) && bClose) {
        QMessageBox box(QMessageBox::Critical, tr("FTP 連線"),
                        bLost ? tr("與 FTP 伺服器的連線已中斷") : tr("無法連線至 FTP 伺服器"),
                        QMessageBox::Ok, this);
        box.setObjectName(bLost ? QStringLiteral("connectionLost") : QStringLiteral("connectFailed"));
        if (!strReason.isEmpty())
            box.setInformativeText(strReason);
        box.exec();
    }
}

void CMainFrame::OnSideDisconnect(int iSide) {
    auto* pFtp = qobject_cast<CFtpView*>(m_sides[iSide].pPane);
    if (pFtp == nullptr)
        return;
    if (pFtp->IsConnected()) {
        // A polite logout first; its end comes back here through the pane's report.
        m_sides[iSide].bLoggingOut = true;
        pFtp->DisconnectFromServer();
        return;
    }
    const CBivaneSettings& settings = m_context.settings;
    if (settings.m_bCloseOnDisconnect && !m_bPaneWasFtp) {
        MakeSideLocal(iSide);
        m_sides[iSide].pPane->Browse(Utf8(iSide == 0 ? settings.m_strLeftFolder : settings.m_strRightFolder));
    }
}

bool CMainFrame::SelectSiteForPane(bool bLeft, const QString* pstrSiteName) {
    const QString strEmail = Utf8(m_context.settings.m_strEmail);
    std::optional<CFtpSite> site;
    if (pstrSiteName != nullptr) {
        site = CSiteManagerDlg::FindSiteByName(m_context.store, m_context.sitePasswords(), *pstrSiteName,
                                               strEmail);
    } else {
        CSiteManagerDlg dlg(m_context.store, m_context.sitePasswords(), strEmail, this);
        dlg.m_strCaption = bLeft ? tr("選取左側 FTP 站台") : tr("選取右側 FTP 站台");
        if (dlg.exec() == QDialog::Accepted)
            site = dlg.Site();
    }
    if (!site)
        return false;
    const std::optional<QString> strPassword = PasswordForLogin(this, *site, m_context.sessionPasswords);
    if (!strPassword)
        return false;
    ConnectPane(bLeft, Utf8(site->m_strHost), Utf8(site->m_strUser), *strPassword, site->m_nPort,
                site->m_bPassive, Utf8(site->m_strFolder), site->m_eSecurity, site->m_eCharset);
    return true;
}

void CMainFrame::OpenStoredLocation(int iSide, const QString& strLocation) {
    // An address connects as the address bar does, and its login is not stored (scripts/demo starts
    // so, to keep its password out of the user's keyring).
    if (IsRemoteAddress(strLocation.toStdString()) && ConnectToAddress(iSide, strLocation))
        return;
    if (!strLocation.isEmpty() && SelectSiteForPane(iSide == 0, &strLocation))
        return;
    m_sides[iSide].pPane->Browse(strLocation);
}

bool CMainFrame::ConnectToAddress(int iSide, const QString& strText) {
    SRemoteAddress url;
    if (!ParseRemoteAddress(strText.trimmed().toStdString(), url))
        return false;
    const CBivaneSettings& settings = m_context.settings;
    QString strUser = Utf8(url.strUser);
    QString strPassword = Utf8(url.strPassword);
    const std::optional<CFtpSite> site = CSiteManagerDlg::FindSiteByHost(
        m_context.store, m_context.sitePasswords(), Utf8(url.strHost), Utf8(settings.m_strEmail));
    // A plain "ftp://" address of a site that wants TLS gets it: typing the address must not undo it.
    EFtpSecurity eSecurity = url.eSecurity;
    if (site && eSecurity == EFtpSecurity::Plain)
        eSecurity = site->m_eSecurity;
    // The server the side is logged in to already only shows the folder, before any password is
    // looked for: the login is open, and the address bar shows it without its password.
    auto* pFtp = qobject_cast<CFtpView*>(m_sides[iSide].pPane);
    if (pFtp != nullptr &&
        pFtp->IsLoggedInTo(eSecurity, Utf8(url.strHost), url.nPort, url.bHasUser ? &strUser : nullptr)) {
        pFtp->Browse(Utf8(url.strPath));
        return true;
    }
    if (strUser.isEmpty() && strPassword.isEmpty()) {
        // A stored site of that host gives its login; else the anonymous one.
        if (site) {
            strUser = Utf8(site->m_strUser);
            if (std::optional<QString> strKnown = PasswordForLogin(this, *site, m_context.sessionPasswords))
                strPassword = *strKnown;
            else
                return true;
        } else {
            strUser = QStringLiteral("anonymous");
            strPassword = Utf8(settings.m_strEmail);
        }
    }
    // A new login shows the login folder; an address below it ("~/dir") goes on from there.
    ConnectPane(iSide == 0, Utf8(url.strHost), strUser, strPassword, url.nPort, settings.m_bPassiveMode,
                IsLoginFolderPath(url.strPath) ? Utf8(url.strPath) : QString(), eSecurity,
                site ? site->m_eCharset : ECharset::Auto);
    return true;
}

void CMainFrame::OnAddressEnter() {
    const QString strText = m_pAddress->text();
    OpenLocation(strText);
    // A typed FTP address is done with: the side's own location replaces it, so that a password typed
    // in it does not stay on the screen.
    if (IsRemoteAddress(strText.trimmed().toStdString())) {
        m_pAddress->setModified(false);
        UpdateLocation();
    }
}

void CMainFrame::OpenTargetFolder(const QString& strLocation) {
    SRemoteAddress url;
    const bool bFtp = ParseRemoteAddress(strLocation.trimmed().toStdString(), url);
    const int iActive = SideOf(m_pActive);
    for (int iSide : {iActive, 1 - iActive}) {
        auto* pFtp = qobject_cast<CFtpView*>(m_sides[iSide].pPane);
        const QString strUser = Utf8(url.strUser);
        const bool bFits =
            bFtp ? pFtp != nullptr && pFtp->IsLoggedInTo(url.eSecurity, Utf8(url.strHost), url.nPort,
                                                         url.bHasUser ? &strUser : nullptr)
                 : pFtp == nullptr;
        if (bFits) {
            SetActivePane(m_sides[iSide].pPane);
            break;
        }
    }
    OpenLocation(strLocation);
}

void CMainFrame::OpenLocation(const QString& strLocation) {
    const QString strText = strLocation.trimmed();
    if (strText.isEmpty())
        return;
    const int iSide = SideOf(m_pActive);
    if (IsRemoteAddress(strText.toStdString())) {
        if (!ConnectToAddress(iSide, strText))
            QDesktopServices::openUrl(QUrl(strText));
        return;
    }
    // A file address or a path: a folder is shown in the side, made local first.
    QString strPath = strText;
    if (strText.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        strPath = QUrl(strText).toLocalFile();
    else
        strPath = ExpandHomeFolder(strPath);
    if (QDir::isAbsolutePath(strPath) && QFileInfo(strPath).isDir()) {
        if (auto* pFtp = qobject_cast<CFtpView*>(m_sides[iSide].pPane)) {
            m_sides[iSide].bLoggingOut = true;
            pFtp->DisconnectFromServer();
            MakeSideLocal(iSide);
        }
        m_sides[iSide].pPane->Browse(strPath);
        return;
    }
    if (SelectSiteForPane(iSide == 0, &strText))
        return;
    // Anything else goes to the desktop; a failure is not reported.
    QDesktopServices::openUrl(QUrl::fromUserInput(strText, QDir::currentPath()));
}

void CMainFrame::UpdateLocation() {
    // Not while the user is typing there.
    if (m_bReplacingPane || m_pActive == nullptr || m_pAddressCombo == nullptr ||
        (m_pAddress->hasFocus() && m_pAddress->isModified()))
        return;
    m_pAddressCombo->SetLocation(m_pActive->GetLocation());
}

QString CMainFrame::IdlePrompt() const {
    return m_pIdlePrompt->text();
}

CFileView* CMainFrame::OtherPane(const CFileView* pPane) const {
    return pPane == LeftPane() ? RightPane() : LeftPane();
}

void CMainFrame::SetActivePane(CFileView* pPane) {
    // The focus moves on its own while a pane is replaced: ReplacePane decides which side is active.
    if (pPane == m_pActive || m_bReplacingPane)
        return;
    m_pActive->OnActivateView(false);
    m_pActive = pPane;
    m_pActive->OnActivateView(true);
    UpdateLocation();
    UpdateCommands();
}

void CMainFrame::OnSwitchPane() {
    CFileView* pOther = OtherPane(m_pActive);
    SetActivePane(pOther);
    pOther->ActiveView()->setFocus();
}

void CMainFrame::UpdateCommands() {
    // Nothing selected, or ".." first: the item commands have nothing to act on (F3 would go up).
    const bool bItems = m_pActive != nullptr && m_pActive->OnUpdateItemCommand();
    for (const char* pszName : {"viewCommand", "editCommand", "copyCommand", "moveCommand", "deleteCommand",
                                "toolbarDeleteCommand", "propertiesCommand"}) {
        if (QAction* pAction = Command(QLatin1String(pszName)))
            pAction->setEnabled(bItems);
    }
}

void CMainFrame::OnSelectAll() {
    CFileView* pPane = m_pActive;
    QItemSelection selection;
    for (int nRow = 0; nRow < pPane->Model()->rowCount(); ++nRow) {
        const CFileItem* pItem = pPane->Model()->ItemAt(nRow);
        if (!pItem->m_bFolder || pPane->m_bSelectFolders)
            selection.select(pPane->Model()->index(nRow, 0),
                             pPane->Model()->index(nRow, FILEVIEW_COLUMN_COUNT - 1));
    }
    pPane->SelectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    pPane->DeselectParentEntry();
}

void CMainFrame::OnCompareFolders() {
    const auto Mark = [](CFileView& a, const CFileView& b) {
        QItemSelection selection;
        int nFocus = -1;
        for (int nRow = 0; nRow < a.Model()->rowCount(); ++nRow) {
            const CFileItem* pItem = a.Model()->ItemAt(nRow);
            const CFileItem* pOther = nullptr;
            for (int nOther = 0; nOther < b.Model()->rowCount() && pOther == nullptr; ++nOther) {
                const CFileItem* pCandidate = b.Model()->ItemAt(nOther);
                if (QString::fromStdString(pCandidate->m_strName)
                        .compare(QString::fromStdString(pItem->m_strName), Qt::CaseInsensitive) == 0)
                    pOther = pCandidate;
            }
            const bool bIdentical = pOther != nullptr && pOther->m_bFolder == pItem->m_bFolder &&
                                    pOther->m_nModified == pItem->m_nModified &&
                                    pOther->m_nSize == pItem->m_nSize &&
                                    pOther->m_strName == pItem->m_strName;
            if (bIdentical || (pItem->m_bFolder && !a.m_bSelectFolders))
                continue;
            selection.select(a.Model()->index(nRow, 0), a.Model()->index(nRow, FILEVIEW_COLUMN_COUNT - 1));
            nFocus = nRow;
        }
        a.SelectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        if (nFocus >= 0)
            a.SelectionModel()->setCurrentIndex(a.Model()->index(nFocus, 0), QItemSelectionModel::NoUpdate);
        a.DeselectParentEntry();
    };
    Mark(*LeftPane(), *RightPane());
    Mark(*RightPane(), *LeftPane());
}

void CMainFrame::OnSwapPanes() {
    std::swap(m_sides[0], m_sides[1]);
    // The cells change places; the panes, their logins and traces go with them.
    m_pSplitter->insertWidget(0, m_sides[0].pFrame);
    for (int iSide = 0; iSide < 2; ++iSide) {
        m_sides[iSide].pFrame->setObjectName(QLatin1String(kFrameNames[iSide]));
        m_sides[iSide].pPane->setObjectName(QLatin1String(kPaneNames[iSide]));
    }
}

void CMainFrame::OnFindFiles() {
    // Below the active pane's folder; an FTP pane's side offers its last local folder.
    QString strFolder = m_pActive->GetLocation();
    if (qobject_cast<CFtpView*>(m_pActive) != nullptr)
        strFolder = Utf8(SideOf(m_pActive) == 0 ? m_context.settings.m_strLeftFolder
                                                : m_context.settings.m_strRightFolder);
    if (m_pFindFiles == nullptr) {
        m_pFindFiles = new CFindFilesDlg(this);
        m_pFindFiles->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_pFindFiles, &CFindFilesDlg::ShowFolder, this, &CMainFrame::ShowFoundFolder);
    }
    m_pFindFiles->SetFolder(strFolder);
    m_pFindFiles->show();
    m_pFindFiles->raise();
    m_pFindFiles->activateWindow();
}

void CMainFrame::ShowFoundFolder(const QString& strShown, const QString& strSelect) {
    // A found item's folder is shown in a local side: the active one, else the other.
    int iSide = SideOf(m_pActive);
    const auto IsLocal = [this](int i) { return qobject_cast<CShellView*>(m_sides[i].pPane) != nullptr; };
    if (!IsLocal(iSide) && IsLocal(1 - iSide))
        iSide = 1 - iSide;
    if (!IsLocal(iSide)) {
        // Both sides are logged in, and showing a local folder ends one of the logins: which one, if
        // any, is the user's to say.
        const std::optional<int> chosen = AskSideForFolder(strShown);
        if (!chosen)
            return;
        iSide = *chosen;
        MakeSideLocal(iSide);
    }
    m_sides[iSide].pPane->Browse(strShown);
    // The found item, where the user looks for it (a local listing is made at once).
    if (const int nRow = m_sides[iSide].pPane->Model()->FindItem(strSelect);
        !strSelect.isEmpty() && nRow >= 0)
        m_sides[iSide].pPane->SelectOnly(nRow);
    SetActivePane(m_sides[iSide].pPane);
    activateWindow();
    m_sides[iSide].pPane->ActiveView()->setFocus();
}

std::optional<int> CMainFrame::AskSideForFolder(const QString& strFolder) {
    QMessageBox box(QMessageBox::Question, tr("開啟所在資料夾"),
                    tr("兩邊都已登入 FTP 伺服器。要在哪一邊顯示 %1？").arg(strFolder), QMessageBox::Cancel,
                    m_pFindFiles != nullptr && m_pFindFiles->isVisible() ? static_cast<QWidget*>(m_pFindFiles)
                                                                         : this);
    box.setObjectName(QStringLiteral("chooseSide"));
    box.setInformativeText(tr("顯示資料夾的那一邊會結束它的登入。\n左邊：%1\n右邊：%2")
                               .arg(m_sides[0].pPane->GetLocation(), m_sides[1].pPane->GetLocation()));
    QPushButton* pLeft = box.addButton(tr("左邊(&L)"), QMessageBox::AcceptRole);
    pLeft->setObjectName(QStringLiteral("left"));
    QPushButton* pRight = box.addButton(tr("右邊(&R)"), QMessageBox::AcceptRole);
    pRight->setObjectName(QStringLiteral("right"));
    // Enter by habit must not end a login.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == pLeft)
        return 0;
    if (box.clickedButton() == pRight)
        return 1;
    return std::nullopt;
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

bool CMainFrame::eventFilter(QObject* pWatched, QEvent* pEvent) {
    const bool bKey = pEvent->type() == QEvent::KeyPress || pEvent->type() == QEvent::ShortcutOverride;
    if (!bKey || !pWatched->isWidgetType() || static_cast<QWidget*>(pWatched)->window() != this)
        return QMainWindow::eventFilter(pWatched, pEvent);
    // While a name, an address or any other text is typed, no key is a command: Ctrl+A, Tab,
    // Delete and the F-keys all go to the field.
    if (IsTextField(QApplication::focusWidget())) {
        if (pEvent->type() == QEvent::ShortcutOverride && pWatched == QApplication::focusWidget()) {
            pEvent->accept();
            return true;
        }
        return QMainWindow::eventFilter(pWatched, pEvent);
    }
    auto* pKey = static_cast<QKeyEvent*>(pEvent);
    if (pEvent->type() == QEvent::KeyPress && pKey->key() == Qt::Key_Tab &&
        pKey->modifiers() == Qt::NoModifier) {
        OnSwitchPane();
        return true;
    }
    return QMainWindow::eventFilter(pWatched, pEvent);
}

void CMainFrame::showEvent(QShowEvent* pEvent) {
    QMainWindow::showEvent(pEvent);
    // Before the window is shown the layout has a small default size and clamps the list to it; once
    // the window has its real size (the next turn of the event loop) the list gets its height again.
    if (m_nStartDockHeight > 0)
        QTimer::singleShot(0, this, [this, nHeight = std::exchange(m_nStartDockHeight, 0)] {
            resizeDocks({m_pTransferDock}, {nHeight}, Qt::Vertical);
        });
}

void CMainFrame::resizeEvent(QResizeEvent* pEvent) {
    QMainWindow::resizeEvent(pEvent);
    // The two sides are made equal on every resize of the window.
    const int nWidth = m_pSplitter->width() - m_pSplitter->handleWidth();
    m_pSplitter->setSizes({nWidth / 2, nWidth - nWidth / 2});
}

bool CMainFrame::ConfirmClose() {
    const int nJobs = m_context.jobs.Count();
    if (nJobs == 0 && !m_context.settings.m_bConfirmExit)
        return true;
    QMessageBox box(QMessageBox::Question, tr("Volmar Bivane"), tr("您確定要結束程式嗎？"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("exitQuestion"));
    if (nJobs > 0)
        box.setInformativeText(tr("仍有 %1 個傳輸工作進行中").arg(nJobs));
    return box.exec() == QMessageBox::Yes;
}

void CMainFrame::closeEvent(QCloseEvent* pEvent) {
    ISettingsStore& store = m_context.store;
    m_pToolBar->SaveState(store, QStringLiteral("Toolbar1"));
    const QByteArray state = saveState();
    store.WriteBinary("General", "BarState", std::vector<std::uint8_t>(state.begin(), state.end()));
    store.WriteInt(SettingKeys::ShowDriveBar.pszSection, SettingKeys::ShowDriveBar.pszKey,
                   m_pAddressBar->isVisible() ? 1 : 0);
    m_context.settings.m_bTransferListVisible = m_pTransferDock->isVisible();
    if (m_pTransferDock->isVisible())
        m_context.settings.m_nTransferListHeight = m_pTransferDock->height();
    if (!ConfirmClose()) {
        pEvent->ignore();
        return;
    }
    SyncPaneSettings(0, true);
    SyncPaneSettings(1, true);
    QMainWindow::closeEvent(pEvent);
}
