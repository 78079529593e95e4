#include "transfers/TransferJobs.h"

#include "../util/EventWait.h"
#include "../util/ModalSequence.h"
#include "PyftpdServer.h"
#include "TempFolder.h"
#include "dialogs/ProgressDlg.h"
#include "dialogs/ReplaceDlg.h"
#include "settings/BivaneSettings.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"
#include "transfer/DownloadThread.h"
#include "transfer/TransferTexts.h"
#include "transfer/UploadThread.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressBar>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* kLongLocal = "a local file longer than the server's";

CFileStatus FileEntry(std::string strName, std::uint64_t nSize) {
    CFileStatus entry;
    entry.m_szFullName = std::move(strName);
    entry.m_size = nSize;
    return entry;
}

// A pane as far as its jobs go: records the notices it gets and on which thread.
class CRecordingClient : public QObject, public ITransferJobClient {
public:
    int m_nDone = 0;
    QString m_strResult;
    bool m_bSuccess = false;
    bool m_bOnWindowThread = true;
    int m_nTraceLines = 0;

    void OnJobDone(CTransferJob& job, const QString& strResult, bool bSuccess) override {
        (void)job;
        ++m_nDone;
        m_strResult = strResult;
        m_bSuccess = bSuccess;
        m_bOnWindowThread = m_bOnWindowThread && QThread::currentThread() == qApp->thread();
    }
    void OnJobTrace(CTransferJob& job, ETraceKind eKind, const QString& strText) override {
        (void)job;
        (void)eKind;
        (void)strText;
        ++m_nTraceLines;
        m_bOnWindowThread = m_bOnWindowThread && QThread::currentThread() == qApp->thread();
    }
};

class TransferJobWindow : public ::testing::Test {
protected:
    void SetUp() override {
        m_server.MakeFile("pub/replaced.txt", "the server's replaced.txt");
        m_server.MakeFile("pub/kept.txt", "the server's kept.txt");
        m_strBig = std::string(3 * 1024 * 1024, 'b');
        m_server.MakeFile("pub/resumed.bin", m_strBig);
        ASSERT_TRUE(m_server.Start()) << m_server.Error();
    }
    void TearDown() override {
        m_jobs.CancelAll(std::chrono::seconds(5));
        m_jobs.SetSettings(nullptr, nullptr);
    }

    std::unique_ptr<CDownloadThread> MakeDownload(CFileStatusArray entries) {
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        jobRecord.Remote().strHost = m_server.Host();
        jobRecord.Remote().nPort = m_server.Port();
        jobRecord.Remote().user = m_server.User();
        jobRecord.Remote().password = m_server.Password();
        jobRecord.Remote().bPassive = true;
        jobRecord.RemoteFolder() = "/pub";
        jobRecord.LocalFolder() = m_local.Path().string();
        jobRecord.entries = std::move(entries);
        auto pJob = std::make_unique<CDownloadThread>(std::move(jobRecord));
        return pJob;
    }

    CPyftpdServer m_server;
    CTempFolder m_local{"bivane-gui-jobs"};
    std::string m_strBig;
    // Last: its jobs end before the server and the folder they use go.
    CTransferJobs m_jobs;
};

TEST_F(TransferJobWindow, ADownloadAsksOnTheWindowThreadAndTellsItsOwner) {
    // Longer local files are asked about as replacements, a shorter one as a resume.
    std::ofstream(m_local.Path() / "replaced.txt") << kLongLocal;
    std::ofstream(m_local.Path() / "kept.txt") << kLongLocal;
    std::ofstream(m_local.Path() / "resumed.bin") << m_strBig.substr(0, 1000);

    CRecordingClient owner;
    QStringList arrResumeTexts;
    // The questions in the job's order; each names its file.
    CModalSequence answers({
        [](QWidget* pDialog) { ClickButton(pDialog, "yes"); },
        [](QWidget* pDialog) { ClickButton(pDialog, "no"); },
        [&](QWidget* pDialog) {
            auto* pBox = qobject_cast<QMessageBox*>(pDialog);
            ASSERT_NE(pBox, nullptr) << "the resume question is a message box";
            arrResumeTexts.push_back(pBox->text());
            pBox->button(QMessageBox::Yes)->click();
        },
    });
    CTransferJob* pJob = m_jobs.Start(MakeDownload({FileEntry("replaced.txt", 25), FileEntry("kept.txt", 21),
                                                    FileEntry("resumed.bin", m_strBig.size())}),
                                      &owner);
    ASSERT_NE(pJob, nullptr);
    EXPECT_EQ(m_jobs.Count(), 1);
    ASSERT_NE(pJob->ProgressDialog(), nullptr);
    EXPECT_TRUE(pJob->ProgressDialog()->isVisible());

    ASSERT_TRUE(WaitUntil([&] { return owner.m_nDone == 1; })) << "no done notice";
    EXPECT_EQ(answers.Handled(), 3u);
    EXPECT_TRUE(owner.m_bSuccess) << owner.m_strResult.toStdString();
    // "No" declined kept.txt: a skip, not a file copied.
    EXPECT_EQ(owner.m_strResult.toStdString(), FormatTextArgs(TransferTexts::DownloadSkippedFiles, {"1"}));
    EXPECT_TRUE(owner.m_bOnWindowThread);
    EXPECT_GT(owner.m_nTraceLines, 0);
    EXPECT_EQ(m_jobs.Count(), 0);
    EXPECT_EQ(ReadAll(m_local.Path() / "replaced.txt"), "the server's replaced.txt");
    EXPECT_EQ(ReadAll(m_local.Path() / "kept.txt"), kLongLocal);
    EXPECT_TRUE(ReadAll(m_local.Path() / "resumed.bin") == m_strBig)
        << "resumed.bin differs from the server's";
    ASSERT_EQ(arrResumeTexts.size(), 1);
    EXPECT_TRUE(arrResumeTexts[0].contains(QLatin1String("resumed.bin"))) << arrResumeTexts[0].toStdString();
}

// The same questions and answers for an upload, about the server's files: a longer one is a
// replacement, a shorter one a resume, which appends the rest.
TEST_F(TransferJobWindow, AnUploadAsksOnTheWindowThreadToo) {
    std::ofstream(m_local.Path() / "replaced.txt") << "short";
    std::ofstream(m_local.Path() / "kept.txt") << "short";
    const std::string strLonger = m_strBig + std::string(1000, 'e');
    std::ofstream(m_local.Path() / "resumed.bin") << strLonger;

    CRecordingClient owner;
    QStringList arrResumeTexts;
    CModalSequence answers({
        [](QWidget* pDialog) { ClickButton(pDialog, "yes"); },
        [](QWidget* pDialog) { ClickButton(pDialog, "no"); },
        [&](QWidget* pDialog) {
            auto* pBox = qobject_cast<QMessageBox*>(pDialog);
            ASSERT_NE(pBox, nullptr) << "the resume question is a message box";
            arrResumeTexts.push_back(pBox->text());
            pBox->button(QMessageBox::Yes)->click();
        },
    });
    STransferJob uploadRecord = STransferJob::Of(EJobKind::Upload);
    uploadRecord.Remote().strHost = m_server.Host();
    uploadRecord.Remote().nPort = m_server.Port();
    uploadRecord.Remote().user = m_server.User();
    uploadRecord.Remote().password = m_server.Password();
    uploadRecord.Remote().bPassive = true;
    uploadRecord.RemoteFolder() = "/pub";
    for (const char* pszName : {"replaced.txt", "kept.txt", "resumed.bin"}) {
        CFileStatus entry;
        entry.m_szFullName = (m_local.Path() / pszName).string();
        entry.m_size = fs::file_size(m_local.Path() / pszName);
        uploadRecord.entries.push_back(entry);
    }
    auto pUpload = std::make_unique<CUploadThread>(std::move(uploadRecord));
    CTransferJob* pJob = m_jobs.Start(std::move(pUpload), &owner);
    ASSERT_NE(pJob, nullptr);

    ASSERT_TRUE(WaitUntil([&] { return owner.m_nDone == 1; })) << "no done notice";
    EXPECT_EQ(answers.Handled(), 3u);
    EXPECT_TRUE(owner.m_bSuccess) << owner.m_strResult.toStdString();
    // "No" declined kept.txt: a skip, not a file copied.
    EXPECT_EQ(owner.m_strResult.toStdString(), FormatTextArgs(TransferTexts::UploadSkippedFiles, {"1"}));
    EXPECT_TRUE(owner.m_bOnWindowThread);
    EXPECT_EQ(ReadAll(m_server.PathOf("pub/replaced.txt")), "short");
    EXPECT_EQ(ReadAll(m_server.PathOf("pub/kept.txt")), "the server's kept.txt");
    EXPECT_TRUE(ReadAll(m_server.PathOf("pub/resumed.bin")) == strLonger) << "resumed.bin was not completed";
    ASSERT_EQ(arrResumeTexts.size(), 1);
    EXPECT_TRUE(arrResumeTexts[0].contains(QLatin1String("resumed.bin"))) << arrResumeTexts[0].toStdString();
}

TEST_F(TransferJobWindow, TheDialogTakesTheWorkersReportsAtMostTwentyTimesASecond) {
    // Big enough to take a while over loopback, so that the worker reports progress many times.
    const std::uint64_t nSize = 400ull * 1024 * 1024;
    m_server.MakeSparseFile("pub/large.bin", nSize);
    CRecordingClient owner;
    CTransferJob* pJob = m_jobs.Start(MakeDownload({FileEntry("large.bin", nSize)}), &owner);
    ASSERT_NE(pJob, nullptr);
    auto* pBar = pJob->ProgressDialog()->findChild<QProgressBar*>(QStringLiteral("progress"));
    ASSERT_NE(pBar, nullptr);
    int nChanges = 0;
    QObject::connect(pBar, &QProgressBar::valueChanged, [&] { ++nChanges; });
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(WaitUntil([&] { return owner.m_nDone == 1; }, 60000));
    const qint64 nElapsedMs = timer.elapsed();
    EXPECT_TRUE(owner.m_bSuccess) << owner.m_strResult.toStdString();
    EXPECT_EQ(fs::file_size(m_local.Path() / "large.bin"), nSize);
    // One change per update at most, and updates come every 50 ms; a little slack for the first one.
    EXPECT_LE(nChanges, nElapsedMs / CTransferJob::kUpdateInterval.count() + 2)
        << nChanges << " changes in " << nElapsedMs << " ms";
}

TEST_F(TransferJobWindow, CancelFromTheDialogEndsTheJobAndLeavesNoPartialFile) {
    const std::uint64_t nSize = 2ull * 1024 * 1024 * 1024;
    m_server.MakeSparseFile("pub/huge.bin", nSize);
    CRecordingClient owner;
    CTransferJob* pJob = m_jobs.Start(MakeDownload({FileEntry("huge.bin", nSize)}), &owner);
    ASSERT_NE(pJob, nullptr);
    CProgressDlg* pDialog = pJob->ProgressDialog();
    // Cancel once the bytes flow, as a user would.
    ASSERT_TRUE(WaitUntil([&] { return pDialog->ProgressValue() > 0 || owner.m_nDone > 0; }));
    ASSERT_EQ(owner.m_nDone, 0) << "the job ended before it could be cancelled";
    ClickButton(pDialog, "cancel");
    EXPECT_TRUE(pDialog->isVisible() || owner.m_nDone == 1) << "the dialog stays until the job has ended";
    ASSERT_TRUE(WaitUntil([&] { return owner.m_nDone == 1; }));
    EXPECT_FALSE(owner.m_bSuccess);
    EXPECT_EQ(owner.m_strResult.toStdString(), Tx(TransferTexts::DownloadCancelled));
    EXPECT_FALSE(fs::exists(m_local.Path() / "huge.bin"));
}

// Cancel in the replace question ends the job as cancelled, in its result and in the job list.
TEST_F(TransferJobWindow, CancelInTheReplaceQuestionEndsTheJobCancelled) {
    std::ofstream(m_local.Path() / "replaced.txt") << kLongLocal;
    CRecordingClient owner;
    std::vector<EJobState> arrStates;
    const QMetaObject::Connection ended = QObject::connect(
        &m_jobs, &CTransferJobs::JobEnded,
        [&](CTransferJob*, const QString&, EJobState eState) { arrStates.push_back(eState); });
    CModalSequence answers({[](QWidget* pDialog) { ClickButton(pDialog, "cancel"); }});
    CTransferJob* pJob =
        m_jobs.Start(MakeDownload({FileEntry("replaced.txt", 25), FileEntry("kept.txt", 21)}), &owner);
    ASSERT_NE(pJob, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return owner.m_nDone == 1; })) << "no done notice";
    QObject::disconnect(ended);
    EXPECT_EQ(answers.Handled(), 1u);
    EXPECT_FALSE(owner.m_bSuccess);
    EXPECT_EQ(owner.m_strResult.toStdString(), Tx(TransferTexts::DownloadCancelled));
    EXPECT_EQ(arrStates, std::vector<EJobState>{EJobState::Cancelled});
    EXPECT_EQ(ReadAll(m_local.Path() / "replaced.txt"), kLongLocal);
    EXPECT_FALSE(fs::exists(m_local.Path() / "kept.txt"));
}

TEST_F(TransferJobWindow, AJobOutlivesItsOwnerAndItsNoticeGoesToTheApplication) {
    auto pOwner = std::make_unique<CRecordingClient>();
    QStringList arrOrphans;
    const QMetaObject::Connection connection =
        QObject::connect(&m_jobs, &CTransferJobs::OrphanDone, [&](const QString& strResult, bool bSuccess) {
            arrOrphans.push_back(strResult + (bSuccess ? " ok" : " failed"));
        });
    // The replace question holds the job until the owner is gone.
    std::ofstream(m_local.Path() / "kept.txt") << kLongLocal;
    CTransferJob* pJob = m_jobs.Start(MakeDownload({FileEntry("kept.txt", 21)}), pOwner.get());
    ASSERT_NE(pJob, nullptr);
    CModalSequence answers({[&](QWidget* pDialog) {
        pOwner.reset();
        ClickButton(pDialog, "yes");
    }});
    ASSERT_TRUE(WaitUntil([&] { return !arrOrphans.isEmpty(); }));
    QObject::disconnect(connection);
    EXPECT_EQ(arrOrphans, QStringList{QString::fromStdString(Tx(TransferTexts::DownloadComplete)) + " ok"});
    EXPECT_EQ(ReadAll(m_local.Path() / "kept.txt"), "the server's kept.txt");
}

TEST_F(TransferJobWindow, CancelAllEndsEveryJobWithinItsBound) {
    const std::uint64_t nSize = 2ull * 1024 * 1024 * 1024;
    m_server.MakeSparseFile("pub/huge.bin", nSize);
    std::ofstream(m_local.Path() / "kept.txt") << kLongLocal;
    CRecordingClient owner;
    // One job moving bytes, one waiting on its question.
    ASSERT_NE(m_jobs.Start(MakeDownload({FileEntry("huge.bin", nSize)}), &owner), nullptr);
    CTransferJob* pAsking = m_jobs.Start(MakeDownload({FileEntry("kept.txt", 21)}), &owner);
    ASSERT_NE(pAsking, nullptr);
    // At exit the event loop has ended: the question is never shown, the jobs must end anyway. So
    // nothing here runs the event loop until CancelAll has returned.
    for (int i = 0; i < 500 && !pAsking->IsAsking(); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(pAsking->IsAsking());
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(m_jobs.CancelAll(std::chrono::seconds(5)));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(m_jobs.Count(), 0);
    // What the ended jobs had posted goes nowhere.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(owner.m_nDone, 0);
    EXPECT_EQ(ReadAll(m_local.Path() / "kept.txt"), kLongLocal);
    EXPECT_FALSE(fs::exists(m_local.Path() / "huge.bin"));
}

} // namespace

// The job list starts each job with the settings it was handed: verifying, keeping file times, and
// the progress window shown or not. Without any, a job keeps its thread's defaults and shows it.
TEST_F(TransferJobWindow, EachJobStartsWithTheSettingsTheListWasHanded) {
    struct SCase {
        const char* pszName;
        bool bHanded;
        bool bVerify;
        bool bKeepTimes;
        bool bHideProgress;
    };
    const SCase arrCases[] = {
        {"none handed", false, true, true, false},
        {"all off, window hidden", true, false, false, true},
        {"verify only, window shown", true, true, false, false},
        {"file times only, window hidden", true, false, true, true},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        CBivaneSettings settings;
        settings.m_bVerifyTransfers = c.bVerify;
        settings.m_bKeepFileTimes = c.bKeepTimes;
        CMemorySettingsStore store;
        WriteSetting(store, SettingKeys::HideProgressDlg, c.bHideProgress ? 1 : 0);
        m_jobs.SetSettings(c.bHanded ? &settings : nullptr, c.bHanded ? &store : nullptr);
        std::filesystem::remove(m_local.Path() / "kept.txt");

        CRecordingClient owner;
        CTransferJob* pJob = m_jobs.Start(MakeDownload({FileEntry("kept.txt", 21)}), &owner);
        ASSERT_NE(pJob, nullptr);
        EXPECT_EQ(pJob->Thread().Record().bVerify, c.bVerify);
        EXPECT_EQ(pJob->Thread().Record().bKeepTimes, c.bKeepTimes);
        ASSERT_NE(pJob->ProgressDialog(), nullptr);
        EXPECT_EQ(pJob->ProgressDialog()->isVisible(), !c.bHideProgress);
        ASSERT_TRUE(WaitUntil([&] { return owner.m_nDone == 1; })) << "no done notice";
        EXPECT_TRUE(owner.m_bSuccess) << owner.m_strResult.toStdString();
        m_jobs.SetSettings(nullptr, nullptr);
    }
}
