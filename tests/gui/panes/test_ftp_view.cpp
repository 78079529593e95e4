#include "FtpViewFixture.h"
#include "TempFolder.h"
#include "VsftpdServer.h"
#include "transfers/TransferJobs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QListView>
#include <QSignalSpy>
#include <QThread>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace ftpview_test;

using FtpView = FtpViewFixture;

TEST_F(FtpView, ConnectListsTheInitialFolderWithTheParentFirstAndTellsItsLocation) {
    QSignalSpy locations(&m_view, &CFtpView::LocationChanged);
    ConnectAndWait(QStringLiteral("/pub"));
    EXPECT_TRUE(m_view.IsConnected());
    EXPECT_FALSE(LooksDisconnected());
    EXPECT_EQ(Names(), (Names_t{"..", "incoming", "sub", "a.txt", "b.log"}));
    EXPECT_EQ(SelectedName(), "..");
    EXPECT_EQ(m_view.SelectedRows().size(), 1u);
    const CFileItem* pLog = m_view.Model()->ItemAt(m_view.Model()->FindItem(QStringLiteral("b.log")));
    ASSERT_NE(pLog, nullptr);
    EXPECT_EQ(pLog->m_nSize, 3000u);
    EXPECT_FALSE(pLog->m_bFolder);
    EXPECT_TRUE(m_view.Model()->ItemAt(m_view.Model()->FindItem(QStringLiteral("sub")))->m_bFolder);

    EXPECT_EQ(m_view.m_strPath, QStringLiteral("/pub"));
    EXPECT_EQ(m_view.GetLocation(), Location("/pub"));
    EXPECT_EQ(m_view.TitleText(),
              QStringLiteral("FTP://%1:%2/pub").arg(Q(m_server.Host())).arg(m_server.Port()));
    EXPECT_EQ(m_view.GetItemPath(QStringLiteral("a.txt")), QStringLiteral("/pub/a.txt"));
    ASSERT_EQ(locations.count(), 1);
    EXPECT_EQ(locations.front().front().toString(), Location("/pub"));
    ASSERT_FALSE(m_view.TraceLines().isEmpty());
    EXPECT_EQ(m_view.TraceLines().front(), QStringLiteral("連線到： %1...").arg(Q(m_server.Host())));
}

TEST_F(FtpView, BrowseCleansThePathAndTheRootHasNoParentRow) {
    ConnectAndWait(QString()); // the server's current folder: its root
    EXPECT_EQ(m_view.m_strPath, QStringLiteral("/"));
    EXPECT_EQ(Names(), (Names_t{"pub", "top.txt"}));
    EXPECT_EQ(m_view.GetItemPath(QStringLiteral("pub")), QStringLiteral("/pub"));
    m_view.OnUpOneLevel(); // nothing to go up to
    EXPECT_FALSE(m_view.IsBusy());

    BrowseAndWait(QStringLiteral("\\pub\\\\sub//"));
    EXPECT_EQ(m_view.m_strPath, QStringLiteral("/pub/sub"));
    EXPECT_EQ(m_view.GetLocation(), Location("/pub/sub"));
    EXPECT_EQ(Names(), (Names_t{"..", "inner.txt"}));

    BrowseAndWait(QString());
    EXPECT_EQ(m_view.GetLocation(), Location("/"));
    EXPECT_EQ(Names(), (Names_t{"pub", "top.txt"}));

    // A folder the server refuses leaves the rows and the path as they were.
    BrowseAndWait(QStringLiteral("/pub"));
    BrowseAndWait(QStringLiteral("/missing"));
    EXPECT_EQ(m_view.m_strPath, QStringLiteral("/pub"));
    EXPECT_EQ(Names(), (Names_t{"..", "incoming", "sub", "a.txt", "b.log"}));
    EXPECT_TRUE(m_view.IsConnected());
}

TEST_F(FtpView, TheFilterDecidesWhichEntriesAreListed) {
    ConnectAndWait(QStringLiteral("/pub"));
    struct SCase {
        const char* pszName;
        std::function<void(SFileFilter&)> fnSet;
        Names_t arrNames;
    };
    const SCase arrCases[] = {
        {"include", [](SFileFilter& f) { f.m_strInclude = "*.txt"; }, {"..", "incoming", "sub", "a.txt"}},
        {"exclude", [](SFileFilter& f) { f.m_strExclude = "a*"; }, {"..", "incoming", "sub", "b.log"}},
        {"no folders", [](SFileFilter& f) { f.m_bShowFolders = false; }, {"..", "a.txt", "b.log"}},
        {"defaults", [](SFileFilter&) {}, {"..", "incoming", "sub", "a.txt", "b.log"}},
    };
    for (const SCase& testCase : arrCases) {
        m_view.m_filter = SFileFilter();
        testCase.fnSet(m_view.m_filter);
        m_view.Refresh();
        WaitIdle();
        EXPECT_EQ(Names(), testCase.arrNames) << testCase.pszName;
    }
}

TEST_F(FtpView, OpeningFoldersAndGoingUpSelectsTheFolderLeft) {
    ConnectAndWait(QStringLiteral("/pub"));
    Select("sub");
    m_view.OpenSelectedItem();
    WaitIdle();
    EXPECT_EQ(m_view.m_strPath, QStringLiteral("/pub/sub"));
    EXPECT_EQ(Names(), (Names_t{"..", "inner.txt"}));

    m_view.OnUpOneLevel();
    WaitIdle();
    EXPECT_EQ(m_view.m_strPath, QStringLiteral("/pub"));
    EXPECT_EQ(SelectedName(), "sub");
    EXPECT_EQ(m_view.SelectedRows().size(), 1u);

    // Up from /pub reaches the root, with pub selected.
    m_view.OnUpOneLevel();
    WaitIdle();
    EXPECT_EQ(m_view.m_strPath, QStringLiteral("/"));
    EXPECT_EQ(SelectedName(), "pub");
    EXPECT_EQ(m_view.SelectedRows().size(), 1u);
}

TEST_F(FtpView, AFailedLoginIsDisconnectedWithTheServersReplyAndNoRows) {
    QSignalSpy connected(&m_view, &CFtpView::Connected);
    QSignalSpy disconnected(&m_view, &CFtpView::Disconnected);
    ASSERT_TRUE(Connect(QStringLiteral("/pub"), "wrong-" + m_server.Password()));
    ASSERT_TRUE(WaitUntil([&] { return disconnected.count() == 1 && !m_view.IsBusy(); }));
    EXPECT_EQ(connected.count(), 0);
    EXPECT_TRUE(disconnected.front().front().toString().startsWith(QLatin1String("530")))
        << disconnected.front().front().toString().toStdString();
    EXPECT_FALSE(m_view.IsConnected());
    EXPECT_EQ(m_view.Model()->rowCount(), 0);
    EXPECT_TRUE(LooksDisconnected());
    EXPECT_EQ(m_view.m_strPath, QStringLiteral("/"));
    EXPECT_FALSE(m_view.Browse(QStringLiteral("/pub")));
    EXPECT_FALSE(m_view.IsBusy());
}

TEST_F(FtpView, ANewConnectDropsTheResultsOfTheEarlierOne) {
    ConnectAndWait(QStringLiteral("/pub"));
    QSignalSpy connected(&m_view, &CFtpView::Connected);
    QSignalSpy disconnected(&m_view, &CFtpView::Disconnected);
    QSignalSpy locations(&m_view, &CFtpView::LocationChanged);
    // A listing queued on the old login, then a login that fails: the listing must not show up.
    ASSERT_TRUE(m_view.Browse(QStringLiteral("/pub/sub")));
    ASSERT_TRUE(Connect(QStringLiteral("/pub"), "wrong-" + m_server.Password()));
    EXPECT_EQ(m_view.Model()->rowCount(), 0); // the old rows go at once
    ASSERT_TRUE(WaitUntil([&] { return disconnected.count() == 1 && !m_view.IsBusy(); }));
    EXPECT_EQ(connected.count(), 0);
    EXPECT_EQ(locations.count(), 0);
    EXPECT_EQ(m_view.Model()->rowCount(), 0);
    EXPECT_EQ(m_view.m_strPath, QStringLiteral("/"));

    // And a good login after the failed one works.
    ConnectAndWait(QStringLiteral("/pub/sub"));
    EXPECT_EQ(Names(), (Names_t{"..", "inner.txt"}));

    // A listing whose result comes after a newer folder change was queued is not shown. The window
    // thread takes no events while it waits for the server to have entered the first folder, so that
    // the first result is still on its way when the second change is queued.
    locations.clear();
    ASSERT_TRUE(m_view.Browse(QStringLiteral("/pub/incoming")));
    QDeadlineTimer deadline(10000);
    while (m_server.Log().find("/pub/incoming 250") == std::string::npos && !deadline.hasExpired())
        QThread::msleep(5);
    ASSERT_FALSE(deadline.hasExpired()) << m_server.Log();
    ASSERT_TRUE(m_view.Browse(QStringLiteral("/pub")));
    WaitIdle();
    ASSERT_EQ(locations.count(), 1);
    EXPECT_EQ(locations.front().front().toString(), Location("/pub"));
    EXPECT_EQ(Names(), (Names_t{"..", "incoming", "sub", "a.txt", "b.log"}));
}

TEST_F(FtpView, TheTraceIsBoundedColouredAndNeverShowsThePassword) {
    std::vector<std::pair<QString, int>> arrEmitted;
    QObject::connect(&m_view, &CFtpView::TraceLine,
                     [&](const QString& strText, int nKind) { arrEmitted.emplace_back(strText, nKind); });
    ConnectAndWait(QStringLiteral("/pub"));
    // Every folder change adds a few lines: enough of them go past the limit.
    for (int i = 0; i < 40 && arrEmitted.size() <= 300; ++i)
        BrowseAndWait(i % 2 ? QStringLiteral("/pub") : QStringLiteral("/pub/sub"));
    ASSERT_GT(arrEmitted.size(), 300u);
    EXPECT_EQ(m_view.TraceLines().size(), CFtpView::kMaxTraceLines);
    // The oldest went: the list is the last 256 lines emitted.
    for (int i = 0; i < CFtpView::kMaxTraceLines; ++i)
        ASSERT_EQ(m_view.TraceLines()[i], arrEmitted[arrEmitted.size() - CFtpView::kMaxTraceLines + i].first);

    bool bPass = false;
    const QString strPassword = Q(m_server.Password());
    for (const auto& [strText, nKind] : arrEmitted) {
        EXPECT_FALSE(strText.contains(strPassword)) << strText.toStdString();
        if (strText == QLatin1String("<< PASS ****"))
            bPass = true;
        int nExpected = TRACELINE_INFO;
        if (strText.startsWith(QLatin1String("<< ")))
            nExpected = TRACELINE_COMMAND;
        else if (strText.startsWith(QLatin1String(">> ")))
            nExpected = TRACELINE_REPLY;
        else if (strText.startsWith(QLatin1String("!! ")))
            nExpected = TRACELINE_ERROR;
        EXPECT_EQ(nKind, nExpected) << strText.toStdString();
    }
    EXPECT_TRUE(bPass);
    EXPECT_EQ(arrEmitted.front().second, TRACELINE_INFO); // the connecting line
    EXPECT_EQ(CFtpView::TraceLineColor(TRACELINE_COMMAND), QColor(0, 0, 255));
    EXPECT_EQ(CFtpView::TraceLineColor(TRACELINE_REPLY), QColor(0, 130, 0));
    EXPECT_EQ(CFtpView::TraceLineColor(TRACELINE_ERROR), QColor(255, 0, 0));
    EXPECT_EQ(CFtpView::TraceLineColor(TRACELINE_INFO), QColor(0, 0, 0));
}

TEST_F(FtpView, ThePaneIsBusyWhileARequestRunsAndNotAfter) {
    QSignalSpy busy(&m_view, &CFtpView::BusyChanged);
    EXPECT_FALSE(m_view.IsBusy());
    ASSERT_TRUE(Connect(QStringLiteral("/pub"), m_server.Password()));
    // At once, before the worker has done anything the window thread could see.
    EXPECT_TRUE(m_view.IsBusy());
    for (QAbstractItemView* pList : {static_cast<QAbstractItemView*>(m_view.DetailsView()),
                                     static_cast<QAbstractItemView*>(m_view.IconView())}) {
        EXPECT_TRUE(pList->viewport()->testAttribute(Qt::WA_SetCursor));
        EXPECT_EQ(pList->viewport()->cursor().shape(), Qt::BusyCursor);
    }
    ASSERT_EQ(busy.count(), 1);
    EXPECT_TRUE(busy.front()[0].toBool());
    EXPECT_FALSE(busy.front()[1].toString().isEmpty());
    EXPECT_EQ(m_view.Model()->rowCount(), 0);

    // Two more queued behind it: busy stays on until the last one is done.
    ASSERT_TRUE(m_view.Browse(QStringLiteral("/pub/sub")));
    ASSERT_TRUE(m_view.Browse(QStringLiteral("/pub")));
    ASSERT_TRUE(WaitUntil([&] { return !m_view.IsBusy(); }));
    for (QAbstractItemView* pList : {static_cast<QAbstractItemView*>(m_view.DetailsView()),
                                     static_cast<QAbstractItemView*>(m_view.IconView())}) {
        EXPECT_FALSE(pList->viewport()->testAttribute(Qt::WA_SetCursor));
        EXPECT_NE(pList->viewport()->cursor().shape(), Qt::BusyCursor);
    }
    EXPECT_TRUE(m_view.BusyText().isEmpty());
    int nOff = 0;
    for (const QList<QVariant>& args : busy)
        nOff += args[0].toBool() ? 0 : 1;
    EXPECT_EQ(nOff, 1);
    EXPECT_FALSE(busy.back()[0].toBool());
    EXPECT_EQ(m_view.m_strPath, QStringLiteral("/pub")); // the last one queued is what shows
}

TEST_F(FtpView, AServerThatGoesAwayDisconnectsOnTheNextRequest) {
    ConnectAndWait(QStringLiteral("/pub"));
    QSignalSpy disconnected(&m_view, &CFtpView::Disconnected);
    m_server.Stop();
    m_view.Refresh();
    ASSERT_TRUE(WaitUntil([&] { return disconnected.count() >= 1 && !m_view.IsBusy(); }));
    EXPECT_EQ(disconnected.count(), 1);
    EXPECT_FALSE(disconnected.front().front().toString().isEmpty());
    EXPECT_FALSE(m_view.IsConnected());
    EXPECT_TRUE(LooksDisconnected());
    EXPECT_EQ(m_view.m_strPath, QStringLiteral("/"));
    // The rows stay, greyed, and no more folder changes are taken.
    EXPECT_EQ(Names(), (Names_t{"..", "incoming", "sub", "a.txt", "b.log"}));
    EXPECT_FALSE(m_view.Browse(QStringLiteral("/pub")));
}

TEST_F(FtpView, DisconnectFromServerLogsOutPolitely) {
    ConnectAndWait(QStringLiteral("/pub"));
    QSignalSpy disconnected(&m_view, &CFtpView::Disconnected);
    m_view.DisconnectFromServer();
    ASSERT_TRUE(WaitUntil([&] { return disconnected.count() == 1 && !m_view.IsBusy(); }));
    EXPECT_FALSE(m_view.IsConnected());
    EXPECT_TRUE(m_view.TraceLines().contains(QStringLiteral("<< QUIT")));
}

// The automatic character set on a server whose names are Big5 bytes (vsftpd sends them as they lie
// on the disk): the pane's login finds the set, and the download it starts sends the name in it.
TEST(FtpViewCharset, AJobSendsTheNamesInTheSetThePanesLoginFound) {
    CVsftpdServer server;
    server.MakeFile("\xa4\xa4\xa4\xe5.txt", "a Big5 name"); // 中文.txt
    BIVANE_START_VSFTPD_OR_SKIP(server);
    CTransferJobs jobs;
    CFtpView view(jobs);
    QSignalSpy connected(&view, &CFtpView::Connected);
    ASSERT_TRUE(view.ConnectToServer(Q(server.Host()), Q(server.User()), Q(server.Password()), server.Port(),
                                     true, QStringLiteral("/")));
    ASSERT_TRUE(WaitUntil([&] { return connected.count() == 1 && !view.IsBusy(); })) << "not connected";
    ASSERT_GE(view.Model()->FindItem(Q("中文.txt")), 0) << "listed in UTF-8";

    CTempFolder local("bivane-ftp-view-charset");
    CFileStatus entry;
    entry.m_szFullName = "中文.txt";
    entry.m_size = 11;
    ASSERT_TRUE(view.StartDownload({entry}, Q(local.Path().string())));
    ASSERT_TRUE(WaitUntil([&] { return jobs.Count() == 0; }, 30000));
    std::ifstream in(local.Path() / "中文.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a Big5 name");
}

} // namespace
