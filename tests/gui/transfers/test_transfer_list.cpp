// The transfer list and the limit on the jobs that run at once, offscreen, against pyftpdlib: the limit
// counted on the server, waiting jobs started in order, moved and started at once, cancel and retry
// acting on the right job, and a job whose owner went away still reported in the list.
#include "transfers/TransferJobs.h"
#include "transfers/TransferList.h"

#include "../util/EventWait.h"
#include "PyftpdServer.h"
#include "TempFolder.h"
#include "TestFiles.h"
#include "transfer/DownloadThread.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTranslator>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr std::size_t kFileSize = 4 * 1024 * 1024;

CFileStatus FileEntry(std::string strName, std::uint64_t nSize) {
    CFileStatus entry;
    entry.m_szFullName = std::move(strName);
    entry.m_size = nSize;
    return entry;
}

// The most FTP sessions the server had open at once, read from its log of sessions opened and closed.
int MostSessionsAtOnce(const std::string& strLog) {
    std::istringstream lines(strLog);
    std::string strLine;
    int nOpen = 0;
    int nMost = 0;
    while (std::getline(lines, strLine)) {
        if (strLine.find("FTP session opened") != std::string::npos)
            nMost = std::max(nMost, ++nOpen);
        else if (strLine.find("FTP session closed") != std::string::npos)
            --nOpen;
    }
    return nMost;
}

int SessionsOpened(const std::string& strLog) {
    std::istringstream lines(strLog);
    std::string strLine;
    int nOpened = 0;
    while (std::getline(lines, strLine))
        nOpened += strLine.find("FTP session opened") != std::string::npos ? 1 : 0;
    return nOpened;
}

class TransferList : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 6; ++i)
            m_server.MakeFile("pub/f" + std::to_string(i) + ".bin",
                              RandomBytes(kFileSize, static_cast<unsigned>(i)));
        ASSERT_TRUE(m_server.Start()) << m_server.Error();
        // The fixture's own look whether the server is up.
        m_nSessionsBefore = SessionsOpened(m_server.Log());
    }
    void TearDown() override {
        m_jobs.CancelAll(std::chrono::seconds(5));
        m_jobs.SetMaxParallel(0);
    }

    // A download of the named files of /pub into a folder of its own.
    std::unique_ptr<CDownloadThread> MakeDownload(const std::vector<std::string>& arrNames) {
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        jobRecord.Remote().strHost = m_server.Host();
        jobRecord.Remote().nPort = m_server.Port();
        jobRecord.Remote().user = m_server.User();
        jobRecord.Remote().password = m_server.Password();
        jobRecord.Remote().bPassive = true;
        jobRecord.RemoteFolder() = "/pub";
        const fs::path target = m_local.Path() / ("job" + std::to_string(m_nJobs++));
        fs::create_directories(target);
        jobRecord.LocalFolder() = target.string();
        for (const std::string& strName : arrNames)
            jobRecord.entries.push_back(FileEntry(strName, kFileSize));
        auto pJob = std::make_unique<CDownloadThread>(std::move(jobRecord));
        return pJob;
    }

    auto AllEnded() {
        return [this] { return m_jobs.Count() == 0; };
    }

    CPyftpdServer m_server;
    CTempFolder m_local{"bivane-transfer-list"};
    int m_nJobs = 0;
    int m_nSessionsBefore = 0;
    // Last: its jobs end before the server and the folders they use go.
    CTransferJobs m_jobs;
};

} // namespace

// Five jobs with a limit of two: never more than two logins on the server, the jobs started in the
// order they were given, each row ending done with every file and byte counted.
TEST_F(TransferList, TheLimitHoldsAndWaitingJobsStartInOrder) {
    CTransferListModel model(m_jobs);
    CTransferJobs& jobs = m_jobs;
    jobs.SetMaxParallel(2);
    std::vector<CTransferJob*> arrStarted;
    int nMostRunning = 0;
    QObject::connect(&jobs, &CTransferJobs::JobStarted, &model, [&](CTransferJob* pJob) {
        arrStarted.push_back(pJob);
        nMostRunning = std::max(nMostRunning, jobs.RunningCount());
    });
    std::vector<CTransferJob*> arrGiven;
    for (int i = 0; i < 5; ++i)
        arrGiven.push_back(jobs.Start(MakeDownload({"f" + std::to_string(i) + ".bin"}), nullptr));
    EXPECT_EQ(jobs.RunningCount(), 2);
    EXPECT_EQ(model.Row(2).eState, EJobState::Waiting);
    EXPECT_EQ(model.data(model.index(2, CTransferListModel::State)).toString(),
              CTransferListModel::StateText(EJobState::Waiting));
    ASSERT_TRUE(WaitUntil(AllEnded(), 60000));

    EXPECT_THAT(arrStarted, ElementsAreArray(arrGiven));
    EXPECT_LE(nMostRunning, 2);
    EXPECT_LE(MostSessionsAtOnce(m_server.Log()), 2) << m_server.Log();
    EXPECT_EQ(SessionsOpened(m_server.Log()) - m_nSessionsBefore, 5);
    ASSERT_EQ(model.rowCount(), 5);
    for (int nRow = 0; nRow < 5; ++nRow) {
        SCOPED_TRACE(nRow);
        const STransferRow& row = model.Row(nRow);
        EXPECT_EQ(row.eState, EJobState::Done) << row.strResult.toStdString();
        EXPECT_EQ(row.progress.nDoneFiles, 1u);
        EXPECT_EQ(row.progress.nTotalFiles, 1u);
        EXPECT_EQ(row.progress.nDoneBytes, kFileSize);
        EXPECT_TRUE(ReadLocal(m_local.Path() / ("job" + std::to_string(nRow)) /
                              ("f" + std::to_string(nRow) + ".bin")) ==
                    m_server.ReadFile("pub/f" + std::to_string(nRow) + ".bin"));
    }
    model.ClearFinished();
    EXPECT_EQ(model.rowCount(), 0);
}

// With one job at a time: a waiting job moved up runs before those it passed, one started at once runs
// beside the running one, and a waiting one cancelled never logs in and ends cancelled.
TEST_F(TransferList, WaitingJobsAreReorderedStartedNowOrCancelled) {
    CTransferListPanel panel(m_jobs);
    CTransferListModel& model = *panel.Model();
    CTransferJobs& jobs = m_jobs;
    jobs.SetMaxParallel(1);
    std::vector<CTransferJob*> arrStarted;
    QObject::connect(&jobs, &CTransferJobs::JobStarted, &model,
                     [&](CTransferJob* pJob) { arrStarted.push_back(pJob); });
    std::vector<CTransferJob*> arrJobs;
    for (int i = 0; i < 5; ++i)
        arrJobs.push_back(jobs.Start(MakeDownload({"f" + std::to_string(i) + ".bin"}), nullptr));
    CTransferJob* pA = arrJobs[0];
    CTransferJob* pB = arrJobs[1];
    CTransferJob* pC = arrJobs[2];
    CTransferJob* pD = arrJobs[3];
    CTransferJob* pE = arrJobs[4];

    // D up twice, through the panel's button: before B and C.
    panel.View()->selectRow(model.RowOf(pD));
    auto* pUp = panel.findChild<QPushButton*>(QStringLiteral("moveUp"));
    ASSERT_NE(pUp, nullptr);
    ASSERT_TRUE(pUp->isEnabled());
    pUp->click();
    pUp->click();
    EXPECT_EQ(model.RowOf(pD), 1) << "the row moved with its job";
    EXPECT_EQ(panel.CurrentRow(), 1) << "and stays the current one";
    // E started now, whatever the limit; C cancelled while it waits.
    jobs.StartNow(pE);
    EXPECT_EQ(jobs.RunningCount(), 2);
    const int nRowC = model.RowOf(pC);
    panel.View()->selectRow(nRowC);
    panel.findChild<QPushButton*>(QStringLiteral("cancelJob"))->click();
    EXPECT_EQ(model.Row(nRowC).eState, EJobState::Cancelled) << "at once: it had not started";
    ASSERT_TRUE(WaitUntil(AllEnded(), 60000));

    EXPECT_THAT(arrStarted, ElementsAre(pA, pE, pD, pB));
    EXPECT_EQ(SessionsOpened(m_server.Log()) - m_nSessionsBefore, 4) << "the cancelled job never logged in";
    std::vector<EJobState> arrStates;
    for (int nRow = 0; nRow < model.rowCount(); ++nRow)
        arrStates.push_back(model.Row(nRow).eState);
    EXPECT_THAT(arrStates, ElementsAre(EJobState::Done, EJobState::Done, EJobState::Done,
                                       EJobState::Cancelled, EJobState::Done));
    EXPECT_FALSE(fs::exists(m_local.Path() / "job2" / "f2.bin"));
}

// A job with a failed file, retried from the list once the file is there: the new job copies that one
// file only, into the same folder, and gets a row of its own. The running job cancelled from the list
// is the one that ends cancelled.
TEST_F(TransferList, RetryCopiesTheFailedFilesAndCancelStopsTheChosenJob) {
    CTransferListPanel panel(m_jobs);
    CTransferListModel& model = *panel.Model();
    CTransferJobs& jobs = m_jobs;
    CTransferJob* pJob = jobs.Start(MakeDownload({"f0.bin", "late.bin", "f1.bin"}), nullptr);
    ASSERT_NE(pJob, nullptr);
    ASSERT_TRUE(WaitUntil(AllEnded(), 60000));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.Row(0).eState, EJobState::Failed);
    EXPECT_EQ(model.Row(0).progress.nDoneFiles, 3u) << "a failed file is dealt with too";
    const fs::path target = m_local.Path() / "job0";
    EXPECT_TRUE(fs::exists(target / "f1.bin"));

    const std::string strLate = RandomBytes(1000, 77);
    m_server.MakeFile("pub/late.bin", strLate);
    fs::remove(target / "f0.bin");
    panel.View()->selectRow(0);
    auto* pRetry = panel.findChild<QPushButton*>(QStringLiteral("retryJob"));
    ASSERT_TRUE(pRetry->isEnabled());
    pRetry->click();
    EXPECT_FALSE(pRetry->isEnabled()) << "a row is retried once; the new row has its own retry";
    ASSERT_TRUE(WaitUntil(AllEnded(), 60000));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.Row(1).eState, EJobState::Done) << model.Row(1).strResult.toStdString();
    EXPECT_EQ(model.Row(1).progress.nTotalFiles, 1u);
    EXPECT_TRUE(ReadLocal(target / "late.bin") == strLate);
    EXPECT_FALSE(fs::exists(target / "f0.bin")) << "only the failed file went again";

    // Two running jobs; the second one is cancelled from the list.
    CTransferJob* pFirst = jobs.Start(MakeDownload({"f2.bin", "f3.bin"}), nullptr);
    CTransferJob* pSecond = jobs.Start(MakeDownload({"f4.bin", "f5.bin"}), nullptr);
    const int nSecondRow = model.RowOf(pSecond);
    const int nFirstRow = model.RowOf(pFirst);
    panel.View()->selectRow(nSecondRow);
    panel.findChild<QPushButton*>(QStringLiteral("cancelJob"))->click();
    ASSERT_TRUE(WaitUntil(AllEnded(), 60000));
    EXPECT_EQ(model.Row(nSecondRow).eState, EJobState::Cancelled);
    EXPECT_EQ(model.Row(nFirstRow).eState, EJobState::Done);
}

// The owner of a job (its pane) goes away while the job runs: the job still ends, and the list shows
// how.
TEST_F(TransferList, AJobWhoseOwnerWentAwayStillFinishesInTheList) {
    CTransferListModel model(m_jobs);
    auto pOwner = std::make_unique<QObject>();
    CTransferJob* pJob = m_jobs.Start(MakeDownload({"f0.bin", "f1.bin"}), pOwner.get());
    ASSERT_NE(pJob, nullptr);
    pOwner.reset();
    ASSERT_TRUE(WaitUntil(AllEnded(), 60000));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.Row(0).eState, EJobState::Done);
    EXPECT_EQ(model.Row(0).progress.nDoneFiles, 2u);
    EXPECT_FALSE(model.Row(0).trace.empty()) << "its trace lines are kept";
    EXPECT_TRUE(ReadLocal(m_local.Path() / "job0" / "f1.bin") == m_server.ReadFile("pub/f1.bin"));
}

// A list opened while a job runs shows the job as it was given, not what the worker has collected
// of it by then. The job is held in its replace question, with the window's event loop not running,
// so that it is certainly past that point and still in the list.
TEST_F(TransferList, AListOpenedWhileAJobRunsShowsTheJobAsGiven) {
    std::unique_ptr<CDownloadThread> pDownload = MakeDownload({"f3.bin"});
    const fs::path target = pDownload->Record().LocalFolder();
    WriteLocal(target / "f3.bin", "an older copy");
    CTransferJob* pJob = m_jobs.Start(std::move(pDownload), nullptr);
    ASSERT_NE(pJob, nullptr);
    // Bounded: 20 s in steps of 10 ms. No events are processed, so the question is never shown.
    for (int nStep = 0; nStep < 2000 && !pJob->IsAsking(); ++nStep)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(pJob->IsAsking()) << "the job did not reach its replace question";

    CTransferListModel model(m_jobs);
    ASSERT_EQ(model.rowCount(), 1);
    const STransferRow& row = model.Row(0);
    EXPECT_EQ(row.strSource.toStdString(),
              "ftp://" + m_server.Host() + ":" + std::to_string(m_server.Port()) + "/pub/f3.bin");
    EXPECT_EQ(row.strTarget.toStdString(), target.string());
    EXPECT_EQ(row.strTargetLocation.toStdString(), target.string());
}

// Each job that starts becomes the current row and is scrolled into view, in a list as tall as a first
// start makes it: eight rows and more.
TEST_F(TransferList, TheNewestRunningJobIsCurrentAndInView) {
    CTransferListPanel panel(m_jobs);
    CTransferListModel& model = *panel.Model();
    panel.resize(900, panel.sizeHint().height());
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QTableView* pView = panel.View();
    const int nRowHeight = pView->verticalHeader()->defaultSectionSize();
    EXPECT_GE(pView->viewport()->height(), CTransferListPanel::kShownRows * nRowHeight);

    CTransferJobs& jobs = m_jobs;
    jobs.SetMaxParallel(1);
    int nStarted = 0;
    std::vector<std::string> arrFaults;
    QObject::connect(&jobs, &CTransferJobs::JobStarted, &panel, [&](CTransferJob* pJob) {
        ++nStarted;
        const int nRow = model.RowOf(pJob);
        if (panel.CurrentRow() != nRow)
            arrFaults.push_back("job " + std::to_string(nRow) + ": the current row is " +
                                std::to_string(panel.CurrentRow()));
        const QRect rect = pView->visualRect(model.index(nRow, 0));
        if (!pView->viewport()->rect().contains(rect))
            arrFaults.push_back("job " + std::to_string(nRow) + " is out of view");
    });
    constexpr int kJobs = 14;
    for (int i = 0; i < kJobs; ++i)
        ASSERT_NE(jobs.Start(MakeDownload({"f" + std::to_string(i % 6) + ".bin"}), nullptr), nullptr);
    ASSERT_TRUE(WaitUntil(AllEnded(), 120000));
    EXPECT_EQ(nStarted, kJobs);
    EXPECT_THAT(arrFaults, ::testing::IsEmpty());
    EXPECT_GT(pView->verticalScrollBar()->value(), 0) << "the last rows were scrolled to";
}

// The figure columns are as wide as the widest figures they show, in both languages, before any job
// shows them (so that they neither cut them nor jump); the addresses share what is left.
TEST(TransferListColumns, FitTheirWidestFiguresInBothLanguages) {
    struct SCase {
        int nColumn;
        std::vector<const char*> arrChinese;
        std::vector<const char*> arrEnglish;
    };
    using M = CTransferListModel;
    const SCase arrCases[] = {
        {M::Direction,
         {"方向", "下載", "上傳", "伺服器間複製"},
         {"Direction", "Download", "Upload", "Server to server"}},
        {M::State,
         {"狀態", "等待中", "連線中", "傳輸中", "完成", "失敗", "已取消"},
         {"State", "Waiting", "Connecting", "Running", "Done", "Failed", "Cancelled"}},
        {M::Files, {"檔案", "99999 / 99999"}, {"Files", "99999 / 99999"}},
        {M::Bytes,
         {"大小", "10,485,760 KB / 10,485,760 KB (100%)"},
         {"Size", "10,485,760 KB / 10,485,760 KB (100%)"}},
        {M::Speed, {"速度", "102,400 KB/秒"}, {"Speed", "102,400 KB/s"}},
        {M::TimeLeft, {"剩餘時間", "99:59:59"}, {"Time left", "99:59:59"}},
    };
    for (const bool bEnglish : {false, true}) {
        SCOPED_TRACE(bEnglish ? "English" : "Chinese");
        QTranslator translator;
        if (bEnglish) {
            ASSERT_TRUE(translator.load(QStringLiteral(":/i18n/volmar-bivane_en.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        CTransferJobs jobs;
        CTransferListPanel panel(jobs);
        panel.resize(1200, panel.sizeHint().height());
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        QTableView* pView = panel.View();
        QHeaderView* pHeader = pView->horizontalHeader();
        const QFontMetrics fm(pView->font());
        int nFigures = 0;
        for (const SCase& c : arrCases) {
            const int nWidth = pHeader->sectionSize(c.nColumn);
            nFigures += nWidth;
            for (const char* pszText : bEnglish ? c.arrEnglish : c.arrChinese) {
                SCOPED_TRACE(pszText);
                const QString strText = QString::fromUtf8(pszText);
                if (strText == panel.Model()->headerData(c.nColumn, Qt::Horizontal).toString())
                    continue; // checked below with the header's font
                EXPECT_GT(nWidth, fm.horizontalAdvance(strText)) << "column " << c.nColumn;
            }
            const QString strHeader = QString::fromUtf8(bEnglish ? c.arrEnglish[0] : c.arrChinese[0]);
            EXPECT_EQ(panel.Model()->headerData(c.nColumn, Qt::Horizontal).toString(), strHeader);
            EXPECT_GT(nWidth, QFontMetrics(pHeader->font()).horizontalAdvance(strHeader));
        }
        const int nSource = pHeader->sectionSize(M::Source);
        const int nTarget = pHeader->sectionSize(M::Target);
        EXPECT_GT(nSource, 100);
        EXPECT_GT(nTarget, 100);
        EXPECT_EQ(nFigures + nSource + nTarget, pView->viewport()->width());
        if (bEnglish)
            QCoreApplication::removeTranslator(&translator);
    }
}
