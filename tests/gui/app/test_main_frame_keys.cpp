#include "../util/EventWait.h"
#include "../util/ModalSequence.h"
#include "../util/UrlCatcher.h"
#include "PyftpdServer.h"
#include "TempFolder.h"
#include "app/BivaneApp.h"
#include "dialogs/FindFilesDlg.h"
#include "dialogs/PropertiesDlg.h"
#include "frame/CustomizableToolBar.h"
#include "frame/MainFrame.h"
#include "panes/FtpView.h"
#include "panes/ShellView.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Names_t = std::vector<std::string>;

QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Every message Qt logs while a test runs, for the ones that tell of a shortcut that lost its key.
QStringList g_arrMessages;
QtMessageHandler g_pfnPreviousHandler = nullptr;

void RecordMessage(QtMsgType eType, const QMessageLogContext& context, const QString& strMessage) {
    g_arrMessages.push_back(strMessage);
    if (g_pfnPreviousHandler != nullptr)
        g_pfnPreviousHandler(eType, context, strMessage);
}

// The window over two local folders of the test: the left one holds a folder and two files below
// a parent (so it lists "..", "dir", "a.txt", "b.txt"), the right one a file.
class MainFrameKeys : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_left.Path() / "dir");
        std::ofstream(m_left.Path() / "dir" / "inner.txt") << "inner";
        std::ofstream(m_left.Path() / "a.txt") << "alpha";
        std::ofstream(m_left.Path() / "b.txt") << "beta";
        std::ofstream(m_right.Path() / "other.txt") << "other";
        g_arrMessages.clear();
        g_pfnPreviousHandler = qInstallMessageHandler(RecordMessage);
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "OnOpenUrl");
        m_bHadVisual = qEnvironmentVariableIsSet("VISUAL");
        m_visual = qgetenv("VISUAL");
        qunsetenv("VISUAL");
    }
    void TearDown() override {
        Stop();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        qInstallMessageHandler(g_pfnPreviousHandler);
        if (m_bHadVisual)
            qputenv("VISUAL", m_visual);
    }
    void Start(const std::vector<std::pair<const char*, QVariant>>& arrPresets = {}) {
        {
            QSettings ini(IniPath(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Settings/ConfirmExit"), 0);
            ini.setValue(QStringLiteral("Settings/Language"), QStringLiteral("zh_TW"));
            for (const auto& [pszKey, value] : arrPresets)
                ini.setValue(QStringLiteral("Settings/") + pszKey, value);
        }
        m_pApp = std::make_unique<CBivaneApp>(std::make_unique<QSettings>(IniPath(), QSettings::IniFormat));
        ASSERT_TRUE(m_pApp->InitInstance(
            {QStringLiteral("/L") + Q(m_left.Path()), QStringLiteral("/R") + Q(m_right.Path())}));
        m_pFrame = m_pApp->MainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pFrame));
        m_pFrame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_pFrame));
        FocusList(m_pFrame->LeftPane());
    }
    void Stop() {
        if (!m_pApp)
            return;
        m_pApp->m_bConfirmExit = false;
        m_pFrame->close();
        m_pApp->ExitInstance(0);
        m_pApp.reset();
        m_pFrame = nullptr;
    }
    QString IniPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }

    // The list of the pane gets the keyboard focus by a click on its empty part, as a user gives it.
    void FocusList(CFileView* pPane) {
        // A closed dialog may leave no window active (there is no window manager).
        if (!m_pFrame->isActiveWindow()) {
            m_pFrame->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(m_pFrame));
        }
        auto* pView = qobject_cast<QAbstractItemView*>(pPane->ActiveView());
        pView->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(WaitUntil([&] { return pView->hasFocus() && m_pFrame->ActivePane() == pPane; }));
    }
    // A key to wherever the keyboard focus is.
    static void Press(Qt::Key eKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* pFocus = QApplication::focusWidget();
        ASSERT_NE(pFocus, nullptr);
        QTest::keyClick(pFocus, eKey, modifiers);
    }
    static QAbstractItemView* ViewOf(CFileView* pPane) {
        return qobject_cast<QAbstractItemView*>(pPane->ActiveView());
    }
    // A click on a row's name; with Ctrl it toggles the row.
    static void ClickRow(CFileView* pPane, const char* pszName, Qt::KeyboardModifiers modifiers = {}) {
        const int nRow = pPane->Model()->FindItem(QString::fromUtf8(pszName));
        ASSERT_GE(nRow, 0) << pszName;
        QAbstractItemView* pView = ViewOf(pPane);
        const QRect rect = pView->visualRect(pPane->Model()->index(nRow, FILEVIEW_COLUMN_NAME));
        QTest::mouseClick(pView->viewport(), Qt::LeftButton, modifiers, rect.center());
    }
    static Names_t Selected(const CFileView* pPane) {
        Names_t arrNames;
        for (int nRow : pPane->SelectedRows())
            arrNames.push_back(pPane->Model()->ItemAt(nRow)->m_strName);
        std::sort(arrNames.begin(), arrNames.end());
        return arrNames;
    }
    // Whether a window of that class is shown; it is closed, and the main window made active again.
    template <typename Window>
    bool TakeWindow() {
        bool bShown = false;
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            if (qobject_cast<Window*>(pWidget) != nullptr && pWidget->isVisible()) {
                bShown = true;
                pWidget->close();
            }
        }
        if (bShown) {
            m_pFrame->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(m_pFrame));
        }
        return bShown;
    }
    bool AmbiguityLogged() const {
        for (const QString& strMessage : g_arrMessages) {
            if (strMessage.contains(QLatin1String("mbiguous")))
                return true;
        }
        return false;
    }

    QTemporaryDir m_dir;
    CTempFolder m_left{"keys-left-"};
    CTempFolder m_right{"keys-right-"};
    CUrlCatcher m_catcher;
    bool m_bHadVisual = false;
    QByteArray m_visual;
    std::unique_ptr<CBivaneApp> m_pApp;
    CMainFrame* m_pFrame = nullptr;
};

// While a text field of the window has the focus, every key is the field's: none of them selects
// rows, switches the pane, deletes, copies or opens anything.
TEST_F(MainFrameKeys, TextFieldsTakeEveryKey) {
    Start();
    CFileView* pLeft = m_pFrame->LeftPane();
    const struct {
        const char* pszField;
        std::function<QLineEdit*()> fnOpen;
    } arrFields[] = {
        {"rename editor",
         [&]() -> QLineEdit* {
             ClickRow(pLeft, "a.txt");
             Press(Qt::Key_F2);
             return qobject_cast<QLineEdit*>(QApplication::focusWidget());
         }},
        {"address bar",
         [&]() -> QLineEdit* {
             ClickRow(pLeft, "a.txt");
             QTest::mouseClick(m_pFrame->AddressEdit(), Qt::LeftButton);
             return m_pFrame->AddressEdit()->hasFocus() ? m_pFrame->AddressEdit() : nullptr;
         }},
    };
    // Tab last: the name editor takes it to confirm the name and go on to the next row's.
    const struct {
        Qt::Key eKey;
        Qt::KeyboardModifiers modifiers;
    } arrKeys[] = {
        {Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, Qt::NoModifier},  {Qt::Key_F3, Qt::NoModifier},
        {Qt::Key_F5, Qt::NoModifier},     {Qt::Key_F6, Qt::NoModifier},      {Qt::Key_F7, Qt::NoModifier},
        {Qt::Key_F8, Qt::NoModifier},     {Qt::Key_Return, Qt::AltModifier}, {Qt::Key_U, Qt::ControlModifier},
        {Qt::Key_Tab, Qt::NoModifier},
    };
    for (const auto& field : arrFields) {
        SCOPED_TRACE(field.pszField);
        FocusList(pLeft);
        QLineEdit* pEdit = field.fnOpen();
        ASSERT_NE(pEdit, nullptr);
        pEdit->setText(QStringLiteral("typed"));
        // Any dialog a command would open is counted and cancelled.
        CModalSequence dialogs(std::vector<CModalSequence::Handler>(
            std::size(arrKeys), [](QWidget* pDialog) { qobject_cast<QDialog*>(pDialog)->reject(); }));
        for (const auto& key : arrKeys) {
            SCOPED_TRACE(QKeySequence(key.eKey | key.modifiers).toString().toStdString());
            if (key.eKey == Qt::Key_Tab) {
                // The name typed is the row's own, so that confirming it renames nothing.
                pEdit->setText(QStringLiteral("a.txt"));
                Press(key.eKey, key.modifiers);
                EXPECT_EQ(m_pFrame->ActivePane(), pLeft);
                EXPECT_EQ(m_pFrame->LeftPane(), pLeft);
                break;
            }
            ASSERT_TRUE(pEdit->hasFocus());
            pEdit->setText(QStringLiteral("typed"));
            if (key.eKey == Qt::Key_Delete)
                Press(Qt::Key_Home);
            Press(key.eKey, key.modifiers);
            if (key.eKey == Qt::Key_A) {
                EXPECT_EQ(pEdit->selectedText(), QStringLiteral("typed"));
            }
            if (key.eKey == Qt::Key_Delete) {
                EXPECT_EQ(pEdit->text(), QStringLiteral("yped"));
            }
            EXPECT_EQ(Selected(pLeft), Names_t{"a.txt"});
            EXPECT_EQ(m_pFrame->LeftPane(), pLeft);
            EXPECT_EQ(m_pFrame->ActivePane(), pLeft);
        }
        QTest::qWait(100);
        EXPECT_EQ(dialogs.Handled(), 0U);
        EXPECT_TRUE(m_catcher.m_arrUrls.isEmpty());
        EXPECT_TRUE(std::filesystem::exists(m_left.Path() / "a.txt"));
        if (pLeft->m_bEditingLabel)
            Press(Qt::Key_Escape);
    }
    EXPECT_FALSE(pLeft->m_bEditingLabel);
    EXPECT_EQ(pLeft->GetLocation(), Q(m_left.Path()) + "/");
}

// Ctrl+A in a list selects its files, its folders too only with SelectFolders, and never "..", in
// every view style.
TEST_F(MainFrameKeys, CtrlASelectsFilesAndFoldersOnlyWithTheSetting) {
    const struct {
        int nSelectFolders;
        Names_t arrSelected;
    } arrCases[] = {
        {0, {"a.txt", "b.txt"}},
        {1, {"a.txt", "b.txt", "dir"}},
    };
    for (const auto& test : arrCases) {
        SCOPED_TRACE(test.nSelectFolders);
        Start({{"SelectFolders", test.nSelectFolders}});
        CFileView* pLeft = m_pFrame->LeftPane();
        for (const unsigned nStyle : {FILEVIEW_ID_DETAILS, FILEVIEW_ID_LARGEICON, FILEVIEW_ID_LIST}) {
            SCOPED_TRACE(nStyle);
            pLeft->SetViewStyle(nStyle);
            FocusList(pLeft);
            ClickRow(pLeft, "..");
            Press(Qt::Key_A, Qt::ControlModifier);
            EXPECT_EQ(Selected(pLeft), test.arrSelected);
        }
        Stop();
    }
}

// The item commands, their menu items and their toolbar buttons are enabled only while the first
// selected row of the active pane is a file or a folder.
TEST_F(MainFrameKeys, ItemCommandsNeedAnItemAsTheFirstSelectedRow) {
    Start();
    CFileView* pLeft = m_pFrame->LeftPane();
    const char* const arrCommands[] = {"viewCommand",      "editCommand",   "copyCommand",
                                       "moveCommand",      "deleteCommand", "toolbarDeleteCommand",
                                       "propertiesCommand"};
    const auto ExpectEnabled = [&](bool bEnabled) {
        for (const char* pszCommand : arrCommands) {
            QAction* pAction = m_pFrame->Command(QLatin1String(pszCommand));
            ASSERT_NE(pAction, nullptr) << pszCommand;
            EXPECT_EQ(pAction->isEnabled(), bEnabled) << pszCommand;
            if (QWidget* pButton = m_pFrame->ToolBar()->widgetForAction(pAction)) {
                EXPECT_EQ(pButton->isEnabled(), bEnabled) << pszCommand << " button";
            }
        }
    };
    const struct {
        const char* pszSelection;
        std::function<void()> fnSelect;
        bool bEnabled;
    } arrCases[] = {
        {"a file", [&] { ClickRow(pLeft, "a.txt"); }, true},
        {"nothing", [&] { Press(Qt::Key_Space, Qt::ControlModifier); }, false},
        {"\"..\" alone", [&] { Press(Qt::Key_Home); }, false},
        {"a folder", [&] { ClickRow(pLeft, "dir"); }, true},
        {"\"..\" and a file", [&] { ClickRow(pLeft, "..", Qt::ControlModifier); }, false},
        {"\"..\" by a click", [&] { ClickRow(pLeft, ".."); }, false},
    };
    // The icon styles select the name column alone, the details style whole rows.
    for (const unsigned nStyle : {FILEVIEW_ID_SMALLICON, FILEVIEW_ID_DETAILS}) {
        SCOPED_TRACE(nStyle);
        pLeft->SetViewStyle(nStyle);
        FocusList(pLeft);
        for (const auto& test : arrCases) {
            SCOPED_TRACE(test.pszSelection);
            test.fnSelect();
            ExpectEnabled(test.bEnabled);
        }
    }
    // F3 on ".." stays in the folder; F5 and F8 ask nothing.
    CModalSequence dialogs({[](QWidget* pDialog) { qobject_cast<QDialog*>(pDialog)->reject(); },
                            [](QWidget* pDialog) { qobject_cast<QDialog*>(pDialog)->reject(); }});
    for (const Qt::Key eKey : {Qt::Key_F3, Qt::Key_F5, Qt::Key_F8})
        Press(eKey);
    QTest::qWait(100);
    EXPECT_EQ(pLeft->GetLocation(), Q(m_left.Path()) + "/");
    EXPECT_EQ(dialogs.Handled(), 0U);
    // The commands follow the pane that becomes active, and a listing that ends with a file selected.
    ClickRow(pLeft, "b.txt");
    ExpectEnabled(true);
    Press(Qt::Key_Tab);
    ASSERT_EQ(m_pFrame->ActivePane(), m_pFrame->RightPane());
    ExpectEnabled(false);
    std::filesystem::remove_all(m_left.Path() / "dir");
    std::filesystem::rename(m_right.Path(), m_left.Path() / "dir");
    m_pFrame->RightPane()->Browse(Q(m_left.Path() / "dir"));
    ClickRow(m_pFrame->RightPane(), "other.txt");
    ExpectEnabled(true);
    m_pFrame->RightPane()->Refresh();
    ExpectEnabled(false);
}

// The same in an FTP pane: F3 on ".." does not go up.
TEST_F(MainFrameKeys, ItemCommandsOfAnFtpPaneNeedAnItemToo) {
    CPyftpdServer server;
    server.MakeFile("pub/remote.txt", "remote");
    ASSERT_TRUE(server.Start()) << server.Error();
    Start();
    CFtpView* pFtp = m_pFrame->ConnectPane(
        false, QString::fromStdString(server.Host()), QString::fromStdString(server.User()),
        QString::fromStdString(server.Password()), server.Port(), true, QStringLiteral("/pub"));
    ASSERT_TRUE(WaitUntil([&] { return pFtp->IsConnected() && !pFtp->IsBusy(); }));
    FocusList(pFtp);
    QAction* pView = m_pFrame->Command(QStringLiteral("viewCommand"));
    QAction* pDelete = m_pFrame->Command(QStringLiteral("deleteCommand"));
    ClickRow(pFtp, "remote.txt");
    EXPECT_TRUE(pView->isEnabled());
    EXPECT_TRUE(pDelete->isEnabled());
    Press(Qt::Key_Home);
    EXPECT_FALSE(pView->isEnabled());
    EXPECT_FALSE(pDelete->isEnabled());
    Press(Qt::Key_F3);
    QTest::qWait(200);
    EXPECT_FALSE(pFtp->IsBusy());
    EXPECT_EQ(pFtp->m_strPath.toStdString(), "/pub");
}

// Rows that come into an empty listing (here by an upload) are unselected; when the pane then gets
// the focus, the row it focuses is also selected, as after a listing, and F5 acts on it.
TEST_F(MainFrameKeys, TheFocusedRowAfterAnEmptyListingIsSelected) {
    CPyftpdServer server;
    ASSERT_TRUE(server.Start()) << server.Error();
    Start({{"ConfirmCopy", 0}});
    CFtpView* pFtp = m_pFrame->ConnectPane(
        false, QString::fromStdString(server.Host()), QString::fromStdString(server.User()),
        QString::fromStdString(server.Password()), server.Port(), true, QStringLiteral("/"));
    ASSERT_TRUE(WaitUntil([&] { return pFtp->IsConnected() && !pFtp->IsBusy(); }));
    ASSERT_EQ(pFtp->Model()->rowCount(), 0);
    FocusList(m_pFrame->LeftPane());
    ClickRow(m_pFrame->LeftPane(), "a.txt");
    {
        CModalSequence answers({[&](QWidget* pDialog) { ClickButton(pDialog, "ok"); }});
        Press(Qt::Key_F5);
    }
    ASSERT_TRUE(WaitUntil([&] { return pFtp->Model()->rowCount() == 1; }, 20000));
    FocusList(m_pFrame->LeftPane());
    Press(Qt::Key_Tab);
    ASSERT_EQ(m_pFrame->ActivePane(), pFtp);
    EXPECT_EQ(pFtp->SelectionModel()->currentIndex().row(), 0);
    EXPECT_EQ(Selected(pFtp), Names_t{"a.txt"});
    QString strSource;
    CModalSequence dialog({[&](QWidget* pDialog) {
        if (auto* pEdit = pDialog->findChild<QLineEdit*>(QStringLiteral("source")))
            strSource = pEdit->text();
        qobject_cast<QDialog*>(pDialog)->reject();
    }});
    Press(Qt::Key_F5);
    EXPECT_TRUE(WaitUntil([&] { return dialog.Handled() == 1; }, 3000)) << "F5 did nothing";
    EXPECT_EQ(strSource, QStringLiteral("a.txt"));
}

// Each command key acts on every press, the second of two in a row too, and no key has two owners.
TEST_F(MainFrameKeys, EachCommandKeyActsOnEveryPress) {
    for (const char* pszLanguage : {"zh_TW", "en"}) {
        SCOPED_TRACE(pszLanguage);
        Start({{"Language", QString::fromLatin1(pszLanguage)}, {"ConfirmExit", 1}});
        m_catcher.m_arrUrls.clear();
        CFileView* pLeft = m_pFrame->LeftPane();
        QSignalSpy listings(pLeft->Model(), &QAbstractItemModel::modelReset);
        const auto Reject = [](QWidget* pDialog) {
            if (auto* pBox = qobject_cast<QMessageBox*>(pDialog))
                pBox->button(QMessageBox::No) != nullptr ? pBox->button(QMessageBox::No)->click()
                                                         : pBox->reject();
            else
                qobject_cast<QDialog*>(pDialog)->reject();
        };
        struct SCase {
            const char* pszName;
            Qt::Key eKey;
            Qt::KeyboardModifiers modifiers;
            // Before each press: the state the key starts from. After it: whether the key acted, for
            // keys that open no dialog (a null one: the key opens a dialog each time).
            std::function<void()> fnBefore;
            std::function<bool(int nPress)> fnActed;
        };
        const auto InList = [&] { FocusList(m_pFrame->ActivePane()); };
        const auto OnFile = [&] {
            FocusList(m_pFrame->ActivePane());
            ClickRow(m_pFrame->ActivePane(), "a.txt");
        };
        const SCase arrCases[] = {
            {"Alt+D", Qt::Key_D, Qt::AltModifier, InList,
             [&](int) { return m_pFrame->AddressEdit()->hasFocus(); }},
            {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, OnFile,
             [&](int) {
                 return Selected(pLeft) == Names_t{"a.txt", "b.txt"};
             }},
            {"Numpad *", Qt::Key_Asterisk, Qt::KeypadModifier, nullptr,
             [&](int nPress) {
                 return Selected(pLeft) == (nPress == 0 ? Names_t{} : Names_t{"a.txt", "b.txt"});
             }},
            {"Tab", Qt::Key_Tab, Qt::NoModifier, nullptr,
             [&](int nPress) {
                 return m_pFrame->ActivePane() == (nPress == 0 ? m_pFrame->RightPane() : pLeft);
             }},
            {"Ctrl+R", Qt::Key_R, Qt::ControlModifier, InList,
             [&](int nPress) { return listings.count() == nPress + 1; }},
            {"Ctrl+U", Qt::Key_U, Qt::ControlModifier, InList,
             [&](int nPress) { return (m_pFrame->LeftPane() == pLeft) == (nPress == 1); }},
            {"Ctrl+J", Qt::Key_J, Qt::ControlModifier, InList,
             [&](int nPress) { return m_pFrame->TransferDock()->isVisible() == (nPress == 0); }},
            {"F3", Qt::Key_F3, Qt::NoModifier, OnFile,
             [&](int nPress) { return m_catcher.m_arrUrls.size() == nPress + 1; }},
            {"F4", Qt::Key_F4, Qt::NoModifier, OnFile,
             [&](int nPress) { return m_catcher.m_arrUrls.size() == nPress + 3; }},
            {"F1", Qt::Key_F1, Qt::NoModifier, InList,
             [&](int nPress) { return m_catcher.m_arrUrls.size() == nPress + 5; }},
            {"Ctrl+C", Qt::Key_C, Qt::ControlModifier,
             [&] {
                 OnFile();
                 QApplication::clipboard()->clear();
             },
             [&](int) { return QApplication::clipboard()->mimeData()->hasUrls(); }},
            {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, InList,
             [&](int) { return TakeWindow<CFindFilesDlg>(); }},
            {"Alt+Enter", Qt::Key_Return, Qt::AltModifier, OnFile,
             [&](int) { return TakeWindow<CPropertiesDlg>(); }},
            {"F5", Qt::Key_F5, Qt::NoModifier, OnFile, nullptr},
            {"F6", Qt::Key_F6, Qt::NoModifier, OnFile, nullptr},
            {"F7", Qt::Key_F7, Qt::NoModifier, InList, nullptr},
            {"F8", Qt::Key_F8, Qt::NoModifier, OnFile, nullptr},
            {"Delete", Qt::Key_Delete, Qt::NoModifier, OnFile, nullptr},
            {"Numpad +", Qt::Key_Plus, Qt::KeypadModifier, InList, nullptr},
            {"Numpad -", Qt::Key_Minus, Qt::KeypadModifier, InList, nullptr},
            {"Alt+F1", Qt::Key_F1, Qt::AltModifier, InList, nullptr},
            {"Alt+F2", Qt::Key_F2, Qt::AltModifier, InList, nullptr},
            {"Ctrl+F1", Qt::Key_F1, Qt::ControlModifier, InList, nullptr},
            {"Ctrl+F2", Qt::Key_F2, Qt::ControlModifier, InList, nullptr},
            {"F10", Qt::Key_F10, Qt::NoModifier, InList, nullptr},
        };
        FocusList(pLeft);
        ClickRow(pLeft, "a.txt");
        for (const SCase& test : arrCases) {
            SCOPED_TRACE(test.pszName);
            for (int nPress = 0; nPress < 2; ++nPress) {
                SCOPED_TRACE(nPress);
                if (test.fnBefore)
                    test.fnBefore();
                if (test.fnActed) {
                    Press(test.eKey, test.modifiers);
                    EXPECT_TRUE(WaitUntil([&] { return test.fnActed(nPress); }, 2000));
                    continue;
                }
                QString strDialog;
                CModalSequence dialog({[&](QWidget* pDialog) {
                    strDialog = pDialog->metaObject()->className();
                    Reject(pDialog);
                }});
                Press(test.eKey, test.modifiers);
                EXPECT_TRUE(WaitUntil([&] { return dialog.Handled() == 1; }, 3000));
            }
        }
        EXPECT_FALSE(AmbiguityLogged()) << g_arrMessages.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(m_pFrame->isVisible());
        Stop();
    }
}

// The sort direction is shared by both sides and kept when a side gets a new pane: a connect, a
// disconnect and the drive command.
// The view styles and the sort columns are one of four at a time: each set is an exclusive group,
// which the menus draw as radio items, and the one checked is the pane's own — in the side's menu,
// in its sort menu and in the toolbar's view menu alike.
TEST_F(MainFrameKeys, ViewStylesAndSortColumnsAreRadioItems) {
    Start();
    // The menus list large icons, small icons, list, details: the list is the third.
    m_pFrame->LeftPane()->SetViewStyle(FILEVIEW_ID_LIST);
    const auto ExpectRadio = [](const QList<QAction*>& arrActions, int nChecked, const char* pszWhat) {
        SCOPED_TRACE(pszWhat);
        ASSERT_EQ(arrActions.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QAction* pAction = arrActions[i];
            ASSERT_NE(pAction->actionGroup(), nullptr) << i;
            EXPECT_EQ(pAction->actionGroup()->exclusionPolicy(), QActionGroup::ExclusionPolicy::Exclusive);
            EXPECT_EQ(pAction->actionGroup(), arrActions[0]->actionGroup()) << i;
            EXPECT_EQ(pAction->isChecked(), i == nChecked) << i;
        }
    };
    const auto Commands = [&](std::initializer_list<const char*> arrNames) {
        QList<QAction*> arrActions;
        for (const char* pszName : arrNames)
            arrActions.push_back(m_pFrame->Command(QLatin1String(pszName)));
        return arrActions;
    };
    const QList<QAction*> arrStyles =
        Commands({"leftLargeIconsCommand", "leftSmallIconsCommand", "leftListCommand", "leftDetailsCommand"});
    const QList<QAction*> arrSorts =
        Commands({"leftSort0Command", "leftSort1Command", "leftSort2Command", "leftSort3Command"});
    ASSERT_NE(arrStyles[0], nullptr);
    ASSERT_NE(arrSorts[0], nullptr);
    for (QAction* pAction : arrStyles + arrSorts)
        for (QObject* pObject : pAction->associatedObjects())
            if (auto* pMenu = qobject_cast<QMenu*>(pObject))
                emit pMenu->aboutToShow();
    ExpectRadio(arrStyles, 2, "side menu");
    ExpectRadio(arrSorts, m_pFrame->LeftPane()->SortColumn(), "sort menu");

    ASSERT_EQ(m_pFrame->ActivePane(), m_pFrame->LeftPane()) << "the toolbar's menu is the active side's";
    auto* pToolbarMenu = m_pFrame->findChild<QMenu*>(QStringLiteral("viewStyleMenu"));
    ASSERT_NE(pToolbarMenu, nullptr);
    emit pToolbarMenu->aboutToShow();
    ExpectRadio(pToolbarMenu->actions(), 2, "toolbar menu");
}

TEST_F(MainFrameKeys, ReplacingAPaneKeepsTheSortDirection) {
    CPyftpdServer server;
    server.MakeFile("pub/a.txt", "a");
    server.MakeFile("pub/b.txt", "b");
    ASSERT_TRUE(server.Start()) << server.Error();
    Start();
    // A click on the sorted column's heading of the right side reverses the direction.
    QHeaderView* pHeader = m_pFrame->RightPane()->DetailsView()->header();
    QTest::mouseClick(
        pHeader->viewport(), Qt::LeftButton, {},
        QPoint(pHeader->sectionViewportPosition(FILEVIEW_COLUMN_NAME) + 10, pHeader->height() / 2));
    ASSERT_FALSE(CFileView::IsSortAscending());
    const auto ExpectDescending = [&](const char* pszStep) {
        SCOPED_TRACE(pszStep);
        EXPECT_FALSE(CFileView::IsSortAscending());
        EXPECT_EQ(m_pFrame->RightPane()->DetailsView()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    };
    ExpectDescending("click");
    const auto RightFtp = [&] { return qobject_cast<CFtpView*>(m_pFrame->RightPane()); };
    m_pFrame->ConnectPane(false, QString::fromStdString(server.Host()), QString::fromStdString(server.User()),
                          QString::fromStdString(server.Password()), server.Port(), true,
                          QStringLiteral("/pub"));
    ASSERT_TRUE(WaitUntil(
        [&] { return RightFtp() != nullptr && RightFtp()->IsConnected() && !RightFtp()->IsBusy(); }));
    ExpectDescending("connect");
    ASSERT_EQ(RightFtp()->Model()->rowCount(), 3);
    EXPECT_EQ(RightFtp()->Model()->ItemAt(1)->m_strName, "b.txt");
    m_pFrame->Command(QStringLiteral("rightDisconnectCommand"))->trigger();
    ASSERT_TRUE(WaitUntil([&] { return qobject_cast<CShellView*>(m_pFrame->RightPane()) != nullptr; }));
    ExpectDescending("disconnect");
    m_pFrame->ConnectPane(false, QString::fromStdString(server.Host()), QString::fromStdString(server.User()),
                          QString::fromStdString(server.Password()), server.Port(), true,
                          QStringLiteral("/pub"));
    ASSERT_TRUE(WaitUntil(
        [&] { return RightFtp() != nullptr && RightFtp()->IsConnected() && !RightFtp()->IsBusy(); }));
    {
        CModalSequence drive({[](QWidget* pDialog) { qobject_cast<QDialog*>(pDialog)->accept(); }});
        FocusList(m_pFrame->RightPane());
        Press(Qt::Key_F2, Qt::AltModifier);
        ASSERT_TRUE(WaitUntil([&] { return drive.Handled() == 1; }));
    }
    ASSERT_NE(qobject_cast<CShellView*>(m_pFrame->RightPane()), nullptr);
    ExpectDescending("drive");
    CFileView::SetSortAscending(true);
}

} // namespace
