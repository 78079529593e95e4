#include "../util/EventWait.h"
#include "../util/ModalSequence.h"
#include "PyftpdServer.h"
#include "TempFolder.h"
#include "app/BivaneApp.h"
#include "app/QtSettingsStore.h"
#include "dialogs/FindFilesDlg.h"
#include "dialogs/FindResultsModel.h"
#include "frame/AddressComboBox.h"
#include "frame/MainFrame.h"
#include "frame/PaneFrames.h"
#include "frame/TitleBar.h"
#include "frame/TraceBar.h"
#include "panes/FtpView.h"
#include "panes/ShellView.h"
#include "sites/SiteList.h"
#include "sites/SitePasswords.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

QString Q(const std::string& str) {
    return QString::fromStdString(str);
}

// The window over two local folders, its sites' passwords in memory with no keyring (so a stored
// site's password is asked for), and a real server whose "/pub" holds "one.txt".
class PaneLogins : public ::testing::Test {
protected:
    void SetUp() override {
        m_server.MakeFile("pub/one.txt", "one");
        ASSERT_TRUE(m_server.Start()) << m_server.Error();
        QSettings ini(IniPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Settings/ConfirmExit"), 0);
        ini.setValue(QStringLiteral("Settings/Language"), QStringLiteral("zh_TW"));
    }
    void Start() {
        m_pApp = std::make_unique<CBivaneApp>(std::make_unique<QSettings>(IniPath(), QSettings::IniFormat),
                                              std::make_unique<CMemorySitePasswords>(false));
        ASSERT_TRUE(m_pApp->InitInstance({QStringLiteral("/L") + Q(m_left.Path().string()),
                                          QStringLiteral("/R") + Q(m_right.Path().string())}));
        m_pFrame = m_pApp->MainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pFrame));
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
    QString IniPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    void StoreSite(const CPyftpdServer& server) {
        QSettings ini(IniPath(), QSettings::IniFormat);
        CQtSettingsStore store(ini);
        CFtpSite site;
        site.m_strName = "Work";
        site.m_strHost = server.Host();
        site.m_nPort = server.Port();
        site.m_strUser = server.User();
        site.m_bPassive = true;
        ASSERT_EQ(SaveSites(store, {site}), ESiteSaveResult::Saved);
    }
    static QString Address(const CPyftpdServer& server, const QString& strPath, bool bPassword = true) {
        return QStringLiteral("ftp://%1%2@%3:%4%5")
            .arg(Q(server.User()), bPassword ? QLatin1Char(':') + Q(server.Password()) : QString(),
                 Q(server.Host()))
            .arg(server.Port())
            .arg(strPath);
    }
    void FocusPane(CFileView* pPane) {
        pPane->ActiveView()->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return m_pFrame->ActivePane() == pPane; }));
    }
    // Types the address into the address bar as the user does: Alt+D's field, the text, Enter.
    void TypeAddress(const QString& strText) {
        QLineEdit* pEdit = m_pFrame->AddressEdit();
        pEdit->setFocus();
        pEdit->selectAll();
        QTest::keyClicks(pEdit, strText);
        QTest::keyClick(pEdit, Qt::Key_Return);
    }
    CFtpView* RightFtp() const { return qobject_cast<CFtpView*>(m_pFrame->RightPane()); }
    bool WaitIdle(CFtpView* pFtp) const {
        return WaitUntil([&] { return RightFtp() == pFtp && pFtp->IsConnected() && !pFtp->IsBusy(); }, 20000);
    }
    CTitleBar* Title(int iSide) const {
        auto* pFrame = m_pFrame->findChild<CPaneFrame*>(iSide == 0 ? QStringLiteral("leftFrame")
                                                                   : QStringLiteral("rightFrame"));
        return pFrame != nullptr ? pFrame->TitleBar() : nullptr;
    }

    // A dialog no test expects (a failed login's message box) is closed in the end, so that the test
    // fails instead of waiting on it.
    CModalSequence m_strayDialogs{{}, 40000};
    CPyftpdServer m_server;
    QTemporaryDir m_dir;
    CTempFolder m_left{"logins-left-"};
    CTempFolder m_right{"logins-right-"};
    std::unique_ptr<CBivaneApp> m_pApp;
    CMainFrame* m_pFrame = nullptr;
};

// The same server is the same scheme, host, port and user: another port of the same host (a second
// server on 127.0.0.1) is another login; the address and the title name the port, never the password.
TEST_F(PaneLogins, AnotherPortOfTheSameHostLogsInAnew) {
    CPyftpdServer other;
    other.MakeFile("two.txt", "two");
    ASSERT_TRUE(other.Start()) << other.Error();
    Start();
    FocusPane(m_pFrame->RightPane());
    TypeAddress(Address(m_server, QStringLiteral("/")));
    CFtpView* pFtp = RightFtp();
    ASSERT_NE(pFtp, nullptr);
    ASSERT_TRUE(WaitIdle(pFtp));
    const QString strServer = QStringLiteral("%1:%2").arg(Q(m_server.Host())).arg(m_server.Port());
    EXPECT_EQ(m_pFrame->AddressEdit()->text(),
              QStringLiteral("ftp://%1@%2/").arg(Q(m_server.User()), strServer));
    EXPECT_EQ(Title(1)->Text(), QStringLiteral("FTP://%1/").arg(strServer));
    EXPECT_FALSE(m_pFrame->AddressEdit()->text().contains(Q(m_server.Password())));

    FocusPane(pFtp);
    TypeAddress(Address(other, QStringLiteral("/")));
    ASSERT_TRUE(WaitUntil([&] { return pFtp->Model()->FindItem(QStringLiteral("two.txt")) >= 0; }, 20000))
        << "the old login only changed folder";
    ASSERT_TRUE(WaitIdle(pFtp));
    EXPECT_EQ(Title(1)->Text(), QStringLiteral("FTP://%1:%2/").arg(Q(other.Host())).arg(other.Port()));

    // Another user of that server is another login too: anonymous is refused by it.
    CModalSequence failed(
        {[](QWidget* pBox) { qobject_cast<QMessageBox*>(pBox)->button(QMessageBox::Ok)->click(); }});
    FocusPane(pFtp);
    TypeAddress(QStringLiteral("ftp://anonymous:x@%1:%2/").arg(Q(other.Host())).arg(other.Port()));
    ASSERT_TRUE(WaitUntil([&] { return failed.Handled() == 1; }, 20000))
        << "the old login only changed folder";
}

// The address of the open login (as the address bar shows it, without a password, or without a user)
// only changes the folder, without asking for the stored site's password again.
TEST_F(PaneLogins, TheOpenLoginsAddressDoesNotAskForThePasswordAgain) {
    StoreSite(m_server);
    Start();
    FocusPane(m_pFrame->RightPane());
    QString strAsked;
    CModalSequence password({[&](QWidget* pDialog) {
        strAsked = pDialog->metaObject()->className();
        QLineEdit* pEdit = pDialog->findChild<QLineEdit*>();
        ASSERT_NE(pEdit, nullptr);
        QTest::keyClicks(pEdit, Q(m_server.Password()));
        QTest::keyClick(pEdit, Qt::Key_Return);
    }});
    TypeAddress(QStringLiteral("Work"));
    CFtpView* pFtp = RightFtp();
    ASSERT_NE(pFtp, nullptr);
    ASSERT_TRUE(WaitIdle(pFtp));
    EXPECT_EQ(strAsked, QStringLiteral("CSitePasswordDlg"));

    int nAsked = 0;
    CModalSequence again({[&](QWidget* pDialog) {
        ++nAsked;
        qobject_cast<QDialog*>(pDialog)->reject();
    }});
    const QString strServer = QStringLiteral("%1:%2").arg(Q(m_server.Host())).arg(m_server.Port());
    struct SCase {
        QString strAddress;
        const char* pszFolder;
    };
    for (const SCase& test :
         {SCase{QStringLiteral("ftp://%1/pub").arg(strServer), "/pub"},
          SCase{QStringLiteral("ftp://%1@%2/").arg(Q(m_server.User()), strServer), "/"}}) {
        SCOPED_TRACE(test.strAddress.toStdString());
        FocusPane(pFtp);
        TypeAddress(test.strAddress);
        ASSERT_TRUE(
            WaitUntil([&] { return pFtp->m_strPath == QLatin1String(test.pszFolder) && !pFtp->IsBusy(); }));
        EXPECT_EQ(RightFtp(), pFtp);
        EXPECT_EQ(nAsked, 0);
    }
}

// Enter in the address field opens the address once: the edit does not hand the key on to its combo
// box, which would give it back to the edit for a second time.
TEST_F(PaneLogins, OneEnterOpensTheAddressOnce) {
    Start();
    int nEntered = 0;
    QObject::connect(m_pFrame->AddressBar(), &CAddressComboBox::AddressEntered, [&] { ++nEntered; });
    FocusPane(m_pFrame->RightPane());
    TypeAddress(Q(m_left.Path().string()));
    EXPECT_EQ(nEntered, 1);
    EXPECT_EQ(m_pFrame->RightPane()->GetLocation(), Q(m_left.Path().string()) + "/");
}

// A login the server ends is said in a message box with the reason, as a failed login is; the side
// turns local, and only the active side's title is drawn active.
TEST_F(PaneLogins, ALostLoginIsReportedAndOneTitleStaysActive) {
    for (const bool bFtpActive : {true, false}) {
        SCOPED_TRACE(bFtpActive ? "the FTP side active" : "the local side active");
        CPyftpdServer server;
        ASSERT_TRUE(server.Start()) << server.Error();
        Start();
        FocusPane(m_pFrame->RightPane());
        TypeAddress(Address(server, QStringLiteral("/")));
        CFtpView* pFtp = RightFtp();
        ASSERT_NE(pFtp, nullptr);
        ASSERT_TRUE(WaitIdle(pFtp));
        if (!bFtpActive)
            FocusPane(m_pFrame->LeftPane());
        server.Stop();
        QString strText, strReason;
        CModalSequence lost({[&](QWidget* pBox) {
            strText = qobject_cast<QMessageBox*>(pBox)->text();
            strReason = qobject_cast<QMessageBox*>(pBox)->informativeText();
            qobject_cast<QMessageBox*>(pBox)->button(QMessageBox::Ok)->click();
        }});
        // The next request finds the connection gone.
        if (bFtpActive)
            QTest::keyClick(pFtp->ActiveView(), Qt::Key_R, Qt::ControlModifier);
        else
            pFtp->Refresh();
        ASSERT_TRUE(WaitUntil([&] { return lost.Handled() == 1; }, 20000));
        EXPECT_EQ(strText, QStringLiteral("與 FTP 伺服器的連線已中斷"));
        EXPECT_FALSE(strReason.isEmpty());
        ASSERT_TRUE(WaitUntil([&] { return qobject_cast<CShellView*>(m_pFrame->RightPane()) != nullptr; }));
        const int iActive = bFtpActive ? 1 : 0;
        EXPECT_EQ(m_pFrame->ActivePane(), iActive == 1 ? m_pFrame->RightPane() : m_pFrame->LeftPane());
        EXPECT_TRUE(Title(iActive)->IsActive());
        EXPECT_FALSE(Title(1 - iActive)->IsActive());
        TearDown();
        m_pApp.reset();
    }
}

// The trace keeps the height the user dragged it to when the side logs out and in again, as it does
// across another login of a side that stays FTP.
TEST_F(PaneLogins, AReconnectKeepsTheTracesHeight) {
    QSettings(IniPath(), QSettings::IniFormat).setValue(QStringLiteral("Settings/RightTraceVisible"), 1);
    Start();
    FocusPane(m_pFrame->RightPane());
    TypeAddress(Address(m_server, QStringLiteral("/")));
    ASSERT_TRUE(WaitIdle(RightFtp()));
    auto* pFrame = m_pFrame->findChild<CFtpFrame*>(QStringLiteral("rightFrame"));
    ASSERT_NE(pFrame, nullptr);
    CTraceBar* pTrace = pFrame->TraceBar();
    ASSERT_TRUE(pTrace->isVisible());
    const int nDefault = pTrace->Height();
    // The handle dragged up and released 59 rows above the bar.
    QTest::mousePress(pTrace, Qt::LeftButton, Qt::NoModifier, QPoint(40, 1));
    QMouseEvent move(QEvent::MouseMove, QPointF(40, -59), pTrace->mapToGlobal(QPointF(40, -59)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pTrace, &move);
    QTest::mouseRelease(pTrace, Qt::LeftButton, Qt::NoModifier, QPoint(40, -59));
    const int nDragged = pTrace->Height();
    ASSERT_EQ(nDragged, nDefault + 59);
    ASSERT_TRUE(WaitUntil([&] { return pTrace->height() == nDragged; }));

    m_pFrame->findChild<QAction*>(QStringLiteral("rightDisconnectCommand"))->trigger();
    ASSERT_TRUE(WaitUntil([&] { return qobject_cast<CShellView*>(m_pFrame->RightPane()) != nullptr; }));
    FocusPane(m_pFrame->RightPane());
    TypeAddress(Address(m_server, QStringLiteral("/pub")));
    ASSERT_TRUE(WaitIdle(RightFtp()));
    pFrame = m_pFrame->findChild<CFtpFrame*>(QStringLiteral("rightFrame"));
    ASSERT_NE(pFrame, nullptr);
    EXPECT_EQ(pFrame->TraceBar()->Height(), nDragged);
    EXPECT_TRUE(WaitUntil([&] { return pFrame->TraceBar()->height() == nDragged; }))
        << pFrame->TraceBar()->height();
}

// "Open containing folder" of a found file shows its folder in the local side with the file selected
// and scrolled to, and the other side's FTP login stays.
TEST_F(PaneLogins, FindFilesShowsTheFoundFileSelectedAndKeepsTheOtherLogin) {
    const std::filesystem::path deep = m_right.Path() / "deep";
    std::filesystem::create_directory(deep);
    for (int i = 0; i < 80; ++i)
        std::ofstream(deep / ("f" + std::to_string(100 + i) + ".txt")) << i;
    Start();
    FocusPane(m_pFrame->RightPane());
    TypeAddress(Address(m_server, QStringLiteral("/")));
    CFtpView* pFtp = RightFtp();
    ASSERT_NE(pFtp, nullptr);
    ASSERT_TRUE(WaitIdle(pFtp));

    FocusPane(m_pFrame->LeftPane());
    m_pFrame->LeftPane()->Browse(Q(m_right.Path().string()));
    QTest::keyClick(m_pFrame->LeftPane()->ActiveView(), Qt::Key_F, Qt::ControlModifier);
    auto* pFind = m_pFrame->findChild<CFindFilesDlg*>();
    ASSERT_NE(pFind, nullptr);
    auto* pNames = pFind->findChild<QLineEdit*>(QStringLiteral("names"));
    ASSERT_NE(pNames, nullptr);
    pNames->selectAll();
    QTest::keyClicks(pNames, QStringLiteral("f170.txt"));
    QTest::mouseClick(pFind->findChild<QPushButton*>(QStringLiteral("start")), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !pFind->IsSearching() && pFind->Results()->rowCount() == 1; }));
    auto* pResults = pFind->findChild<QTreeView*>(QStringLiteral("results"));
    ASSERT_NE(pResults, nullptr);
    QTest::mouseClick(pResults->viewport(), Qt::LeftButton, Qt::NoModifier,
                      pResults->visualRect(pFind->Results()->index(0, 0)).center());
    pFind->findChild<QAction*>(QStringLiteral("showFolderAction"))->trigger();

    CFileView* pLeft = m_pFrame->LeftPane();
    EXPECT_EQ(pLeft->GetLocation(), Q(deep.string()) + "/");
    const CFileItem* pSelected = pLeft->Model()->ItemAt(pLeft->FirstSelectedRow());
    ASSERT_NE(pSelected, nullptr);
    EXPECT_EQ(pSelected->m_strName, "f170.txt");
    auto* pList = qobject_cast<QAbstractItemView*>(pLeft->ActiveView());
    ASSERT_NE(pList, nullptr);
    EXPECT_TRUE(pList->viewport()->rect().contains(
        pList->visualRect(pLeft->Model()->index(pLeft->FirstSelectedRow(), 0))));
    EXPECT_EQ(RightFtp(), pFtp);
    EXPECT_TRUE(pFtp->IsConnected());
    pFind->close();
}

// With both sides logged in, a found item's folder can be shown only where a login ends: the user is
// asked which side, and declining ends none.
TEST_F(PaneLogins, FindFilesAsksWhichLoginEndsWhenBothSidesAreFtp) {
    const std::filesystem::path deep = m_right.Path() / "deep";
    std::filesystem::create_directory(deep);
    std::ofstream(deep / "found.txt") << "found";
    CPyftpdServer other;
    ASSERT_TRUE(other.Start()) << other.Error();
    Start();
    FocusPane(m_pFrame->LeftPane());
    TypeAddress(Address(other, QStringLiteral("/")));
    ASSERT_TRUE(WaitUntil(
        [&] {
            auto* pFtp = qobject_cast<CFtpView*>(m_pFrame->LeftPane());
            return pFtp != nullptr && pFtp->IsConnected() && !pFtp->IsBusy();
        },
        20000));
    auto* pLeftFtp = qobject_cast<CFtpView*>(m_pFrame->LeftPane());
    FocusPane(m_pFrame->RightPane());
    TypeAddress(Address(m_server, QStringLiteral("/pub")));
    CFtpView* pRightFtp = RightFtp();
    ASSERT_NE(pRightFtp, nullptr);
    ASSERT_TRUE(WaitIdle(pRightFtp));

    QTest::keyClick(pRightFtp->ActiveView(), Qt::Key_F, Qt::ControlModifier);
    auto* pFind = m_pFrame->findChild<CFindFilesDlg*>();
    ASSERT_NE(pFind, nullptr);
    auto* pFolder = pFind->findChild<QLineEdit*>(QStringLiteral("folder"));
    auto* pNames = pFind->findChild<QLineEdit*>(QStringLiteral("names"));
    ASSERT_NE(pFolder, nullptr);
    ASSERT_NE(pNames, nullptr);
    pFolder->selectAll();
    QTest::keyClicks(pFolder, Q(m_right.Path().string()));
    pNames->selectAll();
    QTest::keyClicks(pNames, QStringLiteral("found.txt"));
    QTest::mouseClick(pFind->findChild<QPushButton*>(QStringLiteral("start")), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !pFind->IsSearching() && pFind->Results()->rowCount() == 1; }));
    auto* pResults = pFind->findChild<QTreeView*>(QStringLiteral("results"));
    ASSERT_NE(pResults, nullptr);
    QTest::mouseClick(pResults->viewport(), Qt::LeftButton, Qt::NoModifier,
                      pResults->visualRect(pFind->Results()->index(0, 0)).center());

    const struct {
        const char* pszCase;
        const char* pszButton; // the question's button pressed
        bool bRightLocal;      // the right side shows the folder afterwards
    } arrCases[] = {
        {"declined", "cancel", false},
        {"the right side chosen", "right", true},
    };
    for (const auto& test : arrCases) {
        SCOPED_TRACE(test.pszCase);
        QString strText, strDetails;
        CModalSequence question({[&](QWidget* pBox) {
            auto* pMessage = qobject_cast<QMessageBox*>(pBox);
            ASSERT_NE(pMessage, nullptr);
            strText = pMessage->text();
            strDetails = pMessage->informativeText();
            // Enter alone ends no login.
            EXPECT_EQ(pMessage->defaultButton(), pMessage->button(QMessageBox::Cancel));
            if (QString::fromLatin1(test.pszButton) == QLatin1String("cancel"))
                pMessage->button(QMessageBox::Cancel)->click();
            else
                ClickButton(pBox, test.pszButton);
        }});
        pFind->findChild<QAction*>(QStringLiteral("showFolderAction"))->trigger();
        ASSERT_TRUE(WaitUntil([&] { return question.Handled() == 1; })) << "nobody was asked";
        EXPECT_TRUE(strText.contains(Q(deep.string()))) << strText.toStdString();
        EXPECT_TRUE(strDetails.contains(pLeftFtp->GetLocation())) << strDetails.toStdString();
        EXPECT_TRUE(strDetails.contains(pRightFtp->GetLocation())) << strDetails.toStdString();
        // The left login stays in either case; the right one only when the question was declined.
        EXPECT_EQ(m_pFrame->LeftPane(), pLeftFtp);
        EXPECT_TRUE(pLeftFtp->IsConnected());
        if (!test.bRightLocal) {
            EXPECT_EQ(RightFtp(), pRightFtp);
            EXPECT_TRUE(pRightFtp->IsConnected());
            continue;
        }
        CFileView* pRight = m_pFrame->RightPane();
        ASSERT_NE(qobject_cast<CShellView*>(pRight), nullptr);
        EXPECT_EQ(pRight->GetLocation(), Q(deep.string()) + "/");
        const CFileItem* pSelected = pRight->Model()->ItemAt(pRight->FirstSelectedRow());
        ASSERT_NE(pSelected, nullptr);
        EXPECT_EQ(pSelected->m_strName, "found.txt");
        EXPECT_EQ(m_pFrame->ActivePane(), pRight);
    }
    pFind->close();
}

} // namespace
