#include "../util/EventWait.h"
#include "../util/ModalSequence.h"
#include "PyftpdServer.h"
#include "TempFolder.h"
#include "app/BivaneApp.h"
#include "dialogs/FindFilesDlg.h"
#include "frame/AddressComboBox.h"
#include "frame/CustomizableToolBar.h"
#include "frame/MainFrame.h"
#include "frame/PaneFrames.h"
#include "panes/FtpView.h"
#include "panes/ShellView.h"
#include "transfers/TransferJobs.h"
#include "transfers/TransferList.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string ReadLocal(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The program's window over two local folders of the test, with its own settings file.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(m_left.Path() / "same.txt") << "same";
        std::ofstream(m_right.Path() / "same.txt") << "same";
        std::ofstream(m_left.Path() / "only-left.txt") << "left";
        std::filesystem::create_directory(m_left.Path() / "folder");
        std::filesystem::create_directory(m_right.Path() / "folder");
        // Equal names and sizes, different times.
        std::ofstream(m_left.Path() / "older.txt") << "x";
        std::ofstream(m_right.Path() / "older.txt") << "x";
        std::filesystem::last_write_time(m_left.Path() / "older.txt",
                                         std::filesystem::last_write_time(m_right.Path() / "older.txt") -
                                             std::chrono::hours(48));
        std::filesystem::last_write_time(m_right.Path() / "same.txt",
                                         std::filesystem::last_write_time(m_left.Path() / "same.txt"));
        QSettings ini(IniPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Settings/ConfirmCopy"), 0);
        ini.setValue(QStringLiteral("Settings/ConfirmExit"), 0);
        // The texts the tests compare are the Chinese ones, whatever the machine's locale.
        ini.setValue(QStringLiteral("Settings/Language"), QStringLiteral("zh_TW"));
    }
    void Start(const std::vector<std::pair<const char*, QVariant>>& arrPresets = {}) {
        {
            QSettings ini(IniPath(), QSettings::IniFormat);
            for (const auto& [pszKey, value] : arrPresets)
                ini.setValue(QStringLiteral("Settings/") + pszKey, value);
        }
        m_pApp = std::make_unique<CBivaneApp>(std::make_unique<QSettings>(IniPath(), QSettings::IniFormat));
        ASSERT_TRUE(m_pApp->InitInstance(
            {QStringLiteral("/L") + Q(m_left.Path()), QStringLiteral("/R") + Q(m_right.Path())}));
        m_pFrame = m_pApp->MainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pFrame));
        // Keys go to the focus widget of the active window.
        m_pFrame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_pFrame));
    }
    void TearDown() override {
        if (m_pApp) {
            m_pApp->m_bConfirmExit = false;
            m_pFrame->close();
            m_pApp->ExitInstance(0);
        }
    }
    static QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }
    QString IniPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    static std::vector<std::string> Selected(const CFileView* pPane) {
        std::vector<std::string> arrNames;
        for (int nRow : pPane->SelectedRows())
            arrNames.push_back(pPane->Model()->ItemAt(nRow)->m_strName);
        std::sort(arrNames.begin(), arrNames.end());
        return arrNames;
    }
    static void Select(CFileView* pPane, const char* pszName) {
        pPane->SelectOnly(pPane->Model()->FindItem(QString::fromUtf8(pszName)));
    }
    // Sends a key to where the keyboard focus is: the address bar's edit field when it has it, else
    // the list of the active pane.
    void Key(int nKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* pTarget = m_bInAddress ? static_cast<QWidget*>(m_pFrame->AddressBar())
                                        : m_pFrame->ActivePane()->ActiveView();
        // Shortcuts act only in the active window; a closed dialog may leave none active here.
        if (!m_pFrame->isActiveWindow()) {
            m_pFrame->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(m_pFrame));
        }
        pTarget->setFocus();
        QTest::keyClick(pTarget, static_cast<Qt::Key>(nKey), modifiers);
    }
    bool m_bInAddress = false;
    void FocusPane(CFileView* pPane) {
        m_bInAddress = false;
        pPane->ActiveView()->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return m_pFrame->ActivePane() == pPane; }));
    }

    QTemporaryDir m_dir;
    CTempFolder m_left{"main-frame-left-"};
    CTempFolder m_right{"main-frame-right-"};
    std::unique_ptr<CBivaneApp> m_pApp;
    CMainFrame* m_pFrame = nullptr;
};

TEST_F(MainFrameTest, KeysReachTheirCommandsButNotWhileTheAddressIsTyped) {
    Start();
    CFileView* pLeft = m_pFrame->LeftPane();
    FocusPane(pLeft);
    // F5 copies to the other side, after the copy dialog.
    Select(pLeft, "only-left.txt");
    {
        QString strTarget;
        CModalSequence answers({[&](QWidget* pDialog) {
            strTarget = pDialog->findChild<QLineEdit*>(QStringLiteral("target"))->text();
            ClickButton(pDialog, "ok");
        }});
        Key(Qt::Key_F5);
        EXPECT_EQ(strTarget, Q(m_right.Path()) + "/");
    }
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(m_right.Path() / "only-left.txt"); }));
    // Tab makes the other side active; in the address bar it is the field's.
    Key(Qt::Key_Tab);
    EXPECT_EQ(m_pFrame->ActivePane(), m_pFrame->RightPane());
    Key(Qt::Key_Tab);
    EXPECT_EQ(m_pFrame->ActivePane(), pLeft);
    m_bInAddress = true;
    // Typed into the address bar, F5 and Delete are the edit field's.
    m_pFrame->AddressEdit()->setText(QStringLiteral("abc"));
    Select(pLeft, "same.txt");
    Key(Qt::Key_F5);
    Key(Qt::Key_Home);
    Key(Qt::Key_Delete);
    EXPECT_EQ(m_pFrame->AddressEdit()->text(), QStringLiteral("bc"));
    QDeadlineTimer settle(300);
    WaitUntil([&] { return settle.hasExpired(); });
    EXPECT_EQ(ReadLocal(m_right.Path() / "same.txt"), "same");
    EXPECT_TRUE(std::filesystem::exists(m_left.Path() / "same.txt"));
    // Ctrl+A there selects the typed text, not the rows; in the list, the pane's files (folders only
    // with SelectFolders).
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(m_pFrame->AddressEdit()->hasSelectedText());
    EXPECT_EQ(Selected(pLeft), (std::vector<std::string>{"same.txt"}));
    m_bInAddress = false;
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selected(pLeft), (std::vector<std::string>{"older.txt", "only-left.txt", "same.txt"}));
}

TEST_F(MainFrameTest, EveryCommandHasItsKeys) {
    Start();
    struct SCase {
        const char* pszCommand;
        std::vector<QKeySequence> arrKeys;
    };
    const SCase arrCases[] = {
        {"viewCommand", {QKeySequence(Qt::Key_F3)}},
        {"editCommand", {QKeySequence(Qt::Key_F4)}},
        {"copyCommand", {QKeySequence(Qt::Key_F5)}},
        {"moveCommand", {QKeySequence(Qt::Key_F6)}},
        {"newFolderCommand", {QKeySequence(Qt::Key_F7)}},
        {"deleteCommand",
         {QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_Delete), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
        {"groupSelectCommand", {QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)}},
        {"groupUnselectCommand", {QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)}},
        {"invertSelectionCommand", {QKeySequence(Qt::KeypadModifier | Qt::Key_Asterisk)}},
        {"propertiesCommand", {QKeySequence(Qt::ALT | Qt::Key_Return)}},
        {"exitCommand", {QKeySequence(Qt::Key_F10)}},
        {"findFilesCommand", {QKeySequence(Qt::CTRL | Qt::Key_F)}},
        {"swapCommand", {QKeySequence(Qt::CTRL | Qt::Key_U)}},
        {"manualCommand", {QKeySequence(Qt::Key_F1)}},
        {"refreshCommand", {QKeySequence(Qt::CTRL | Qt::Key_R)}},
        {"leftConnectCommand", {QKeySequence(Qt::CTRL | Qt::Key_F1)}},
        {"rightConnectCommand", {QKeySequence(Qt::CTRL | Qt::Key_F2)}},
        {"leftDriveCommand", {QKeySequence(Qt::ALT | Qt::Key_F1)}},
        {"rightDriveCommand", {QKeySequence(Qt::ALT | Qt::Key_F2)}},
        {"clipboardCopyCommand",
         {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
        {"clipboardCutCommand", {QKeySequence(Qt::CTRL | Qt::Key_X)}},
        {"clipboardPasteCommand",
         {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
        {"focusAddressCommand", {QKeySequence(Qt::ALT | Qt::Key_D)}},
        {"selectAllCommand", {QKeySequence(Qt::CTRL | Qt::Key_A)}},
        {"compareCommand", {}},
        {"settingsCommand", {}},
        {"leftDisconnectCommand", {}},
        {"rightTraceCommand", {}},
    };
    for (const SCase& test : arrCases) {
        QAction* pAction = m_pFrame->Command(QLatin1String(test.pszCommand));
        ASSERT_NE(pAction, nullptr) << test.pszCommand;
        EXPECT_EQ(pAction->shortcuts(), QList<QKeySequence>(test.arrKeys.begin(), test.arrKeys.end()))
            << test.pszCommand;
    }
    // Keys that are one pane's own never act from the window: F4 in a pane with nothing selected does
    // nothing, Alt+D goes to the address bar.
    FocusPane(m_pFrame->LeftPane());
    Key(Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(m_pFrame->AddressEdit()->hasFocus());
}

// The status bar shows a command's prompt alone, never with its button label glued on ("...panes
// Swap"), and the toolbar's buttons keep their short labels.
TEST_F(MainFrameTest, StatusPromptsCarryNoButtonLabel) {
    Start();
    for (QAction* pAction : m_pFrame->findChildren<QAction*>()) {
        SCOPED_TRACE(pAction->objectName().toStdString());
        EXPECT_FALSE(pAction->statusTip().contains(QLatin1Char('\n'))) << pAction->statusTip().toStdString();
    }
    struct SCase {
        const char* pszCommand;
        const char* pszPrompt;
        const char* pszLabel;
    };
    for (const SCase& c : {SCase{"swapCommand", "左右視窗對調", "對調"},
                           SCase{"compareCommand", "比較兩側的資料夾", "比較"}}) {
        SCOPED_TRACE(c.pszCommand);
        QAction* pAction = m_pFrame->Command(QLatin1String(c.pszCommand));
        ASSERT_NE(pAction, nullptr);
        pAction->showStatusText(m_pFrame);
        EXPECT_EQ(m_pFrame->statusBar()->currentMessage().toStdString(), c.pszPrompt);
        EXPECT_EQ(ActionLabel(pAction).toStdString(), c.pszLabel);
    }
}

TEST_F(MainFrameTest, CompareSelectsWhatDiffersAndSwapExchangesTheSides) {
    Start();
    m_pFrame->OnCompareFolders();
    EXPECT_EQ(Selected(m_pFrame->LeftPane()), (std::vector<std::string>{"older.txt", "only-left.txt"}));
    EXPECT_EQ(Selected(m_pFrame->RightPane()), (std::vector<std::string>{"older.txt"}));
    m_pApp->m_bSelectFolders = true;
    m_pFrame->LeftPane()->m_bSelectFolders = true;
    std::filesystem::remove(m_right.Path() / "folder");
    m_pFrame->RightPane()->Refresh();
    m_pFrame->OnCompareFolders();
    EXPECT_EQ(Selected(m_pFrame->LeftPane()),
              (std::vector<std::string>{"folder", "older.txt", "only-left.txt"}));

    CFileView* pLeft = m_pFrame->LeftPane();
    m_pFrame->Command(QStringLiteral("swapCommand"))->trigger();
    EXPECT_EQ(m_pFrame->RightPane(), pLeft);
    EXPECT_EQ(m_pFrame->LeftPane()->GetLocation(), Q(m_right.Path()) + "/");
    m_pFrame->close();
    EXPECT_EQ(m_pApp->m_strLeftFolder, m_right.Path().string());
    EXPECT_EQ(m_pApp->m_strRightFolder, m_left.Path().string());
}

TEST_F(MainFrameTest, FindFilesSearchesBelowTheActiveFolderAndShowsAFoundFolder) {
    Start();
    FocusPane(m_pFrame->LeftPane());
    Key(Qt::Key_F, Qt::ControlModifier);
    auto* pFind = m_pFrame->findChild<CFindFilesDlg*>();
    ASSERT_NE(pFind, nullptr);
    EXPECT_TRUE(pFind->isVisible());
    EXPECT_EQ(pFind->findChild<QLineEdit*>(QStringLiteral("folder"))->text(), Q(m_left.Path()) + "/");
    // A found item's folder goes to the active local side.
    emit pFind->ShowFolder(Q(m_right.Path() / "folder"));
    EXPECT_EQ(m_pFrame->LeftPane()->GetLocation(), Q(m_right.Path() / "folder") + "/");
    pFind->close();
}

TEST_F(MainFrameTest, TheDriveCommandListsTheVolumeThatHoldsTheSidesFolder) {
    Start();
    QString strTitle;
    CModalSequence answers({[&](QWidget* pDialog) {
        strTitle = pDialog->windowTitle();
        pDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }});
    m_pFrame->Command(QStringLiteral("rightDriveCommand"))->trigger();
    EXPECT_EQ(strTitle, QStringLiteral("選取右側視窗磁碟機位置"));
    // The volume's top folder is listed, and the folder of the test lies below it.
    const QString strShown = m_pFrame->RightPane()->GetLocation();
    EXPECT_TRUE((Q(m_right.Path()) + "/").startsWith(strShown)) << strShown.toStdString();
    EXPECT_NE(strShown, Q(m_right.Path()) + "/");
}

TEST_F(MainFrameTest, TheExitQuestionAsksAndNoKeepsTheWindowOpen) {
    Start({{"ConfirmExit", 1}});
    QString strQuestion;
    {
        CModalSequence answers({[&](QWidget* pBox) {
            strQuestion = qobject_cast<QMessageBox*>(pBox)->text();
            qobject_cast<QMessageBox*>(pBox)->button(QMessageBox::No)->click();
        }});
        EXPECT_FALSE(m_pFrame->close());
    }
    EXPECT_EQ(strQuestion, QStringLiteral("您確定要結束程式嗎？"));
    EXPECT_TRUE(m_pFrame->isVisible());
}

// Pane switching against a real server.
class MainFramePanes : public MainFrameTest {
protected:
    void SetUp() override {
        MainFrameTest::SetUp();
        m_server.MakeFile("pub/remote.txt", "remote");
        ASSERT_TRUE(m_server.Start()) << m_server.Error();
    }
    QString Address(const std::string& strPassword) const {
        return QStringLiteral("ftp://%1:%2@%3:%4/pub")
            .arg(Q(m_server.User()), Q(strPassword), Q(m_server.Host()))
            .arg(m_server.Port());
    }
    void TypeAddress(const QString& strText) {
        m_pFrame->AddressEdit()->setText(strText);
        m_bInAddress = true;
        Key(Qt::Key_Return);
        m_bInAddress = false;
    }
    CFtpView* RightFtp() const { return qobject_cast<CFtpView*>(m_pFrame->RightPane()); }

    CPyftpdServer m_server;
};

TEST_F(MainFramePanes, AnAddressConnectsTheSideAndADisconnectTurnsItBack) {
    Start();
    FocusPane(m_pFrame->RightPane());
    TypeAddress(Address(m_server.Password()));
    ASSERT_NE(RightFtp(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return RightFtp()->IsConnected() && !RightFtp()->IsBusy(); }));
    // The address gives the login; the server's login folder is shown, not the address's path.
    EXPECT_EQ(RightFtp()->GetHostName(), Q(m_server.Host()));
    EXPECT_EQ(m_pFrame->AddressEdit()->text(), RightFtp()->GetLocation());
    // An address of the same server browses in the same pane.
    CFtpView* pFtp = RightFtp();
    FocusPane(pFtp);
    TypeAddress(QStringLiteral("ftp://%1:%2/pub").arg(Q(m_server.Host())).arg(m_server.Port()));
    ASSERT_TRUE(WaitUntil([&] { return !pFtp->IsBusy(); }));
    EXPECT_EQ(RightFtp(), pFtp);
    EXPECT_EQ(pFtp->m_strPath, QStringLiteral("/pub"));

    // F5 from the FTP side downloads into the local side.
    Select(pFtp, "remote.txt");
    CModalSequence answers({[&](QWidget* pDialog) { ClickButton(pDialog, "ok"); }});
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitUntil([this] { return m_pApp->TransferJobs().Count() == 0; }, 20000));
    EXPECT_EQ(ReadLocal(m_left.Path() / "remote.txt"), "remote");

    // The transfer list has the download. Its target folder opens in the local side, although the FTP
    // side is the active one, and the login stays; the view command shows and hides the list.
    CTransferListPanel* pList = m_pFrame->TransferList();
    ASSERT_EQ(pList->Model()->rowCount(), 1);
    EXPECT_EQ(pList->Model()->Row(0).eState, EJobState::Done);
    m_pFrame->activateWindow(); // the progress window had it
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pFrame));
    FocusPane(pFtp);
    m_pFrame->LeftPane()->Browse(Q(m_right.Path()));
    ASSERT_EQ(m_pFrame->ActivePane(), pFtp);
    pList->View()->selectRow(0);
    pList->findChild<QPushButton*>(QStringLiteral("openTarget"))->click();
    EXPECT_EQ(m_pFrame->LeftPane()->GetLocation(), Q(m_left.Path()) + "/");
    EXPECT_EQ(RightFtp(), pFtp);
    EXPECT_TRUE(pFtp->IsConnected());
    QAction* pToggle = m_pFrame->Command(QStringLiteral("transferListCommand"));
    const bool bShown = m_pFrame->TransferDock()->isVisible();
    pToggle->trigger();
    EXPECT_NE(m_pFrame->TransferDock()->isVisible(), bShown);
    pToggle->trigger();
    EXPECT_EQ(m_pFrame->TransferDock()->isVisible(), bShown);

    // Disconnect: a polite logout, then the side is local again in its former folder.
    m_pFrame->Command(QStringLiteral("rightDisconnectCommand"))->trigger();
    ASSERT_TRUE(WaitUntil([&] { return qobject_cast<CShellView*>(m_pFrame->RightPane()) != nullptr; }));
    EXPECT_EQ(m_pFrame->RightPane()->GetLocation(), Q(m_right.Path()) + "/");
    // A folder typed into the address bar is shown in the active side.
    FocusPane(m_pFrame->RightPane());
    TypeAddress(Q(m_left.Path()));
    EXPECT_EQ(m_pFrame->RightPane()->GetLocation(), Q(m_left.Path()) + "/");
}

// "~" in an address is the login folder (pyftpdlib's is its root): a new login opens below it, and
// the same server's pane goes there again.
TEST_F(MainFramePanes, ATildeAddressIsBelowTheLoginFolder) {
    m_server.MakeFolder("pub/deeper");
    Start();
    FocusPane(m_pFrame->RightPane());
    TypeAddress(QStringLiteral("ftp://%1:%2@%3:%4/~/pub/deeper")
                    .arg(Q(m_server.User()), Q(m_server.Password()), Q(m_server.Host()))
                    .arg(m_server.Port()));
    ASSERT_NE(RightFtp(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return RightFtp()->IsConnected() && !RightFtp()->IsBusy(); }));
    EXPECT_EQ(RightFtp()->m_strPath, QStringLiteral("/pub/deeper"));
    CFtpView* pFtp = RightFtp();
    FocusPane(pFtp);
    TypeAddress(QStringLiteral("ftp://%1:%2/~/pub").arg(Q(m_server.Host())).arg(m_server.Port()));
    ASSERT_TRUE(WaitUntil([&] { return !pFtp->IsBusy(); }));
    EXPECT_EQ(RightFtp(), pFtp);
    EXPECT_EQ(pFtp->m_strPath, QStringLiteral("/pub"));
}

TEST_F(MainFramePanes, AFailedLoginFollowsCloseOnDisconnect) {
    struct SCase {
        int nCloseOnDisconnect;
        bool bMessage;
        bool bLocalAfter;
    };
    for (const SCase test : {SCase{1, true, true}, SCase{0, false, false}}) {
        SCOPED_TRACE(test.nCloseOnDisconnect);
        Start({{"CloseOnDisconnect", test.nCloseOnDisconnect}});
        QString strMessage;
        CModalSequence answers({[&](QWidget* pBox) {
            strMessage = qobject_cast<QMessageBox*>(pBox)->text();
            qobject_cast<QMessageBox*>(pBox)->button(QMessageBox::Ok)->click();
        }});
        FocusPane(m_pFrame->RightPane());
        TypeAddress(Address("wrong password"));
        if (test.bMessage) {
            ASSERT_TRUE(WaitUntil([&] { return answers.Handled() == 1; }));
            EXPECT_EQ(strMessage, QStringLiteral("無法連線至 FTP 伺服器"));
        } else {
            ASSERT_TRUE(WaitUntil([&] { return RightFtp() != nullptr && !RightFtp()->IsBusy(); }));
            EXPECT_FALSE(RightFtp()->IsConnected());
        }
        EXPECT_EQ(qobject_cast<CShellView*>(m_pFrame->RightPane()) != nullptr, test.bLocalAfter);
        TearDown();
        m_pApp.reset();
    }
}

TEST_F(MainFramePanes, ASideThatWasFtpStaysFtpWhenItsNextLoginEnds) {
    Start();
    FocusPane(m_pFrame->RightPane());
    TypeAddress(Address(m_server.Password()));
    ASSERT_TRUE(WaitUntil(
        [&] { return RightFtp() != nullptr && RightFtp()->IsConnected() && !RightFtp()->IsBusy(); }));
    // Connected again while already an FTP pane: the end of that login keeps the pane.
    CFtpView* pFtp = RightFtp();
    m_pFrame->ConnectPane(false, Q(m_server.Host()), Q(m_server.User()), Q(m_server.Password()),
                          m_server.Port(), true, QStringLiteral("/pub"));
    ASSERT_TRUE(WaitUntil([&] { return pFtp->IsConnected() && !pFtp->IsBusy(); }));
    EXPECT_EQ(RightFtp(), pFtp);
    m_pFrame->OnSideDisconnect(1);
    ASSERT_TRUE(WaitUntil([&] { return !pFtp->IsConnected() && !pFtp->IsBusy(); }));
    QDeadlineTimer settle(300);
    WaitUntil([&] { return settle.hasExpired(); });
    EXPECT_EQ(RightFtp(), pFtp) << "the grey FTP pane stays";
}

} // namespace
