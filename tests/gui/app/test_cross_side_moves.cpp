// F6 across the sides of the window, with a real server: a move between a local and an FTP pane
// copies each item and removes its source once the copy is checked; in an FTP pane a target that is
// not local is a path on that server, "/" or not.

#include "../util/EventWait.h"
#include "../util/ModalSequence.h"
#include "PyftpdServer.h"
#include "TempFolder.h"
#include "app/BivaneApp.h"
#include "frame/MainFrame.h"
#include "panes/FtpView.h"
#include "panes/ShellView.h"
#include "transfers/TransferJobs.h"
#include "transfers/TransferList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

QString Q(const std::string& str) {
    return QString::fromStdString(str);
}

// The window over two local folders of the test; one side is then logged in to a pyftpdlib server.
class CrossSideMoves : public ::testing::Test {
protected:
    void TearDown() override {
        if (!m_pApp)
            return;
        m_pApp->m_bConfirmExit = false;
        m_pFrame->close();
        m_pApp->ExitInstance(0);
        m_pApp.reset();
    }
    void Start() {
        {
            QSettings ini(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Settings/ConfirmExit"), 0);
            ini.setValue(QStringLiteral("Settings/Language"), QStringLiteral("zh_TW"));
        }
        m_pApp = std::make_unique<CBivaneApp>(std::make_unique<QSettings>(
            m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
        ASSERT_TRUE(m_pApp->InitInstance(
            {QStringLiteral("/L") + Q(m_left.Path()), QStringLiteral("/R") + Q(m_right.Path())}));
        m_pFrame = m_pApp->MainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pFrame));
        m_pFrame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_pFrame));
    }
    CFtpView* Connect(bool bLeft, const char* pszFolder) {
        CFtpView* pFtp =
            m_pFrame->ConnectPane(bLeft, Q(m_server.Host()), Q(m_server.User()), Q(m_server.Password()),
                                  m_server.Port(), true, QString::fromLatin1(pszFolder));
        EXPECT_TRUE(WaitUntil([&] { return pFtp->IsConnected() && !pFtp->IsBusy(); }));
        return pFtp;
    }
    // The pane's list gets the keyboard focus by a click, as a user gives it.
    void FocusList(CFileView* pPane) {
        if (!m_pFrame->isActiveWindow()) {
            m_pFrame->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(m_pFrame));
        }
        auto* pView = qobject_cast<QAbstractItemView*>(pPane->ActiveView());
        pView->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(WaitUntil([&] { return pView->hasFocus() && m_pFrame->ActivePane() == pPane; }));
    }
    // A click on a row's name; with Ctrl it adds the row.
    static void ClickRow(CFileView* pPane, const char* pszName, Qt::KeyboardModifiers modifiers = {}) {
        const int nRow = pPane->Model()->FindItem(QString::fromUtf8(pszName));
        ASSERT_GE(nRow, 0) << pszName;
        auto* pView = qobject_cast<QAbstractItemView*>(pPane->ActiveView());
        const QRect rect = pView->visualRect(pPane->Model()->index(nRow, FILEVIEW_COLUMN_NAME));
        QTest::mouseClick(pView->viewport(), Qt::LeftButton, modifiers, rect.center());
    }
    // F6 on the focused list; the move dialog's target is typed over (when given) and taken with OK.
    void PressF6(const QString* pstrTarget = nullptr) {
        QString strShown;
        CModalSequence dialog({[&](QWidget* pDialog) {
            auto* pEdit = pDialog->findChild<QLineEdit*>(QStringLiteral("target"));
            ASSERT_NE(pEdit, nullptr);
            strShown = pEdit->text();
            if (pstrTarget != nullptr) {
                pEdit->setFocus();
                QTest::keyClick(pEdit, Qt::Key_End);
                QTest::keyClick(pEdit, Qt::Key_Home, Qt::ShiftModifier);
                QTest::keyClicks(pEdit, *pstrTarget);
                EXPECT_EQ(pEdit->text(), *pstrTarget);
            }
            ClickButton(pDialog, "ok");
        }});
        QWidget* pFocus = QApplication::focusWidget();
        ASSERT_NE(pFocus, nullptr);
        QTest::keyClick(pFocus, Qt::Key_F6);
        ASSERT_TRUE(WaitUntil([&] { return dialog.Handled() == 1; }, 5000)) << "F6 showed no move dialog";
    }
    bool JobsDone() {
        return WaitUntil([this] { return m_pApp->TransferJobs().Count() == 0; }, 30000);
    }

    QTemporaryDir m_dir;
    CTempFolder m_left{"moves-left-"};
    CTempFolder m_right{"moves-right-"};
    CPyftpdServer m_server;
    std::unique_ptr<CBivaneApp> m_pApp;
    CMainFrame* m_pFrame = nullptr;
};

} // namespace

// Local to FTP: the files and the folder arrive on the server and leave the local folder; nothing is
// moved into a local folder named after the address. The transfer list and the result say "move".
TEST_F(CrossSideMoves, F6FromALocalPaneMovesUpToTheFtpPane) {
    std::ofstream(m_left.Path() / "a.txt") << "alpha";
    fs::create_directories(m_left.Path() / "dir");
    std::ofstream(m_left.Path() / "dir" / "inner.txt") << "inner";
    std::ofstream(m_left.Path() / "stays.txt") << "not selected";
    m_server.MakeFolder("pub");
    ASSERT_TRUE(m_server.Start()) << m_server.Error();
    Start();
    CFtpView* pFtp = Connect(false, "/pub");
    CShellView* pLocal = qobject_cast<CShellView*>(m_pFrame->LeftPane());
    ASSERT_NE(pLocal, nullptr);
    CTransferListModel list(m_pApp->TransferJobs());
    FocusList(pLocal);
    ClickRow(pLocal, "a.txt");
    ClickRow(pLocal, "dir", Qt::ControlModifier);

    PressF6();
    ASSERT_TRUE(WaitUntil([&] { return list.rowCount() == 1; }));
    EXPECT_EQ(list.data(list.index(0, CTransferListModel::Direction)).toString(),
              CTransferListModel::tr("搬移（上傳）"));
    ASSERT_TRUE(JobsDone());

    EXPECT_EQ(m_server.ReadFile("pub/a.txt"), "alpha");
    EXPECT_EQ(m_server.ReadFile("pub/dir/inner.txt"), "inner");
    EXPECT_FALSE(fs::exists(m_left.Path() / "a.txt"));
    EXPECT_FALSE(fs::exists(m_left.Path() / "dir"));
    EXPECT_TRUE(fs::exists(m_left.Path() / "stays.txt"));
    for (const fs::path& folder : {m_left.Path(), fs::current_path(), m_right.Path()})
        EXPECT_FALSE(fs::exists(folder / "ftp:")) << folder;
    EXPECT_TRUE(WaitUntil([&] {
        return pLocal->Model()->FindItem(QStringLiteral("a.txt")) < 0 &&
               pLocal->Model()->FindItem(QStringLiteral("dir")) < 0;
    })) << "the local rows go with their files";
    EXPECT_TRUE(WaitUntil([&] { return pFtp->Model()->FindItem(QStringLiteral("a.txt")) >= 0; }));
    EXPECT_EQ(pFtp->TraceLines().back(), QStringLiteral("搬移完成"));
}

// In an FTP pane the target decides: a path on the server, "/" at its start or not, moves there on
// the server; "~/..." or the other (local) pane's folder moves down to the local disk.
TEST_F(CrossSideMoves, F6InAnFtpPaneMovesOnTheServerUnlessTheTargetIsLocal) {
    for (const char* pszName : {"one.txt", "two.txt", "three.txt", "four.txt"})
        m_server.MakeFile(std::string("pub/") + pszName, std::string("content of ") + pszName);
    m_server.MakeFolder("pub/sub");
    m_server.MakeFolder("abs");
    ASSERT_TRUE(m_server.Start()) << m_server.Error();
    QTemporaryDir home;
    fs::create_directories(fs::path(home.path().toStdString()) / "x");
    Start();
    CFtpView* pFtp = Connect(true, "/pub");
    ASSERT_NE(qobject_cast<CShellView*>(m_pFrame->RightPane()), nullptr);
    FocusList(pFtp);

    struct SCase {
        const char* pszName;
        const char* pszTarget;   // typed over the other pane's folder; nullptr keeps that
        const char* pszOnServer; // where the file is on the server afterwards, or nullptr
        fs::path local;          // where it is on the local disk afterwards, or empty
    };
    const fs::path homeX = fs::path(home.path().toStdString()) / "x";
    const SCase arrCases[] = {
        {"one.txt", "sub/", "pub/sub/one.txt", {}},
        {"two.txt", "/abs/path/", "abs/path/two.txt", {}},
        {"three.txt", "~/x", nullptr, homeX / "three.txt"},
        {"four.txt", nullptr, nullptr, m_right.Path() / "four.txt"},
    };
    // "~" is the home folder: one of the test's own.
    struct SHome {
        QByteArray saved = qgetenv("HOME");
        ~SHome() { qputenv("HOME", saved); }
    } restoreHome;
    qputenv("HOME", home.path().toLocal8Bit());
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        ASSERT_TRUE(WaitUntil([&] { return pFtp->Model()->FindItem(QString::fromLatin1(c.pszName)) >= 0; }));
        FocusList(pFtp);
        ClickRow(pFtp, c.pszName);
        const QString strTarget = QString::fromLatin1(c.pszTarget == nullptr ? "" : c.pszTarget);
        PressF6(c.pszTarget == nullptr ? nullptr : &strTarget);
        const std::string strContent = std::string("content of ") + c.pszName;
        ASSERT_TRUE(
            WaitUntil([&] { return !fs::exists(m_server.PathOf(std::string("pub/") + c.pszName)); }, 30000));
        ASSERT_TRUE(JobsDone());
        if (c.pszOnServer != nullptr) {
            EXPECT_EQ(m_server.ReadFile(c.pszOnServer), strContent);
        }
        if (!c.local.empty()) {
            EXPECT_EQ(ReadAll(c.local), strContent);
        } else {
            EXPECT_FALSE(fs::exists(homeX / c.pszName)) << "nothing came down";
        }
        EXPECT_TRUE(WaitUntil([&] { return pFtp->Model()->FindItem(QString::fromLatin1(c.pszName)) < 0; }))
            << "its row left the pane";
    }
    EXPECT_FALSE(fs::exists(homeX / "sub")) << "no download into the home folder";
}
