// The transfer jobs when things go wrong: refused logins and their retries, cancels, files that fail
// on the way, names from a server that would leave the target folder, folders that list themselves.
// Mostly against the scripted server, whose transcripts pin the commands a job sends.

#include "TransferJobHarness.h"

#include "FakeFtpServer.h"
#include "PyftpdServer.h"
#include "TempFolder.h"

#include "ftp/FtpTexts.h"
#include "transfer/DownloadThread.h"
#include "transfer/DownloadUploadThread.h"
#include "transfer/PartialDownload.h"
#include "transfer/TransferTexts.h"
#include "transfer/UploadThread.h"

#include <sys/mount.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using namespace transfer_test;
namespace T = TransferTexts;

namespace {

std::chrono::milliseconds Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

constexpr const char* kDirLine = "drwxr-xr-x 2 u g 4096 Jan 1 2000 ";

std::string FileLine(std::size_t nSize, const std::string& strName) {
    return "-rw-r--r-- 1 u g " + std::to_string(nSize) + " Jan 1 2000 " + strName + "\r\n";
}

std::string DirLine(const std::string& strName) {
    return kDirLine + strName + "\r\n";
}

class TransferFaults : public ::testing::Test {
protected:
    void SetUp() override { SetTextLanguage(ELanguage::Chinese); }

    // A download job from / of the scripted server into the local target.
    void Prepare(STransferJob& record, const fs::path& target, CFileStatusArray entries) {
        AimAt(record, m_server);
        record.timeouts = ShortTimeouts();
        record.RemoteFolder() = "/";
        record.LocalFolder() = target.string();
        record.entries = std::move(entries);
    }

    CFakeFtpServer m_server;
    CTempFolder m_local{"bivane-transfer-faults"};
    CScriptedObserver m_observer;
};

// The steps of one refused login.
void RefuseLogin(CFakeFtpServer& server) {
    server.Reply("220 fake ready")
        .Expect("USER bob")
        .Reply("331 password please")
        .Expect("PASS secret")
        .Reply("530 Login incorrect.");
}

} // namespace

// Every attempt shows its number; between two attempts the job says so and waits the delay; after
// the last one the job ends with the server's reply.
// A login that fails without a refusal to show ends the job with what happened; a greeting that
// refuses ends it with the server's words.
TEST_F(TransferFaults, AFailedLoginEndsTheJobWithItsReason) {
    struct SCase {
        const char* pszName;
        std::function<void(CFakeFtpServer&)> script;
        std::string strExpected;
    };
    const SCase cases[] = {
        {"refusing greeting", [](CFakeFtpServer& s) { s.Reply("421 Too many connections").Close(); },
         "421 Too many connections"},
        {"closed after USER", [](CFakeFtpServer& s) { s.Reply("220 hi").Expect("USER anonymous").Close(); },
         FormatText(FtpTexts::LoginErrorBecause, FormatText(FtpTexts::ClosedAfter, "USER"))},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CFakeFtpServer server;
        c.script(server);
        ASSERT_TRUE(server.Start());
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        AimAt(jobRecord, server);
        jobRecord.Remote().user.reset();
        jobRecord.Remote().password.reset();
        jobRecord.timeouts = ShortTimeouts();
        jobRecord.RemoteFolder() = "/";
        jobRecord.LocalFolder() = m_local.Path().string();
        jobRecord.entries = {FileEntry("a.txt", 1)};
        CScriptedObserver observer;
        CDownloadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));
        EXPECT_EQ(observer.m_strResult, c.strExpected);
        EXPECT_FALSE(observer.m_bSuccess);
    }
}

TEST_F(TransferFaults, RefusedLoginIsTriedAgainAndEndsWithTheServersReply) {
    for (int nAttempts : {1, 3}) {
        SCOPED_TRACE(std::to_string(nAttempts) + " attempts");
        CFakeFtpServer server;
        for (int k = 1; k <= nAttempts; ++k) {
            if (k > 1)
                server.NextConnection();
            RefuseLogin(server);
        }
        ASSERT_TRUE(server.Start());
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        AimAt(jobRecord, server);
        jobRecord.timeouts = ShortTimeouts();
        jobRecord.RemoteFolder() = "/";
        jobRecord.LocalFolder() = m_local.Path().string();
        jobRecord.entries = {FileEntry("a.txt", 1)};
        jobRecord.nRetries = nAttempts;
        jobRecord.nRetryDelay = 1;
        CScriptedObserver observer;
        auto start = std::chrono::steady_clock::now();
        CDownloadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));

        const std::string strHost = server.Host();
        const std::string strN = std::to_string(nAttempts);
        std::vector<SLine> expected = {{ELine::Caption, Tx(T::Copying)}, {ELine::Second, ""}};
        for (int k = 1; k <= nAttempts; ++k) {
            const std::string strK = std::to_string(k);
            expected.push_back({ELine::First, FormatTextArgs(T::ConnectingTo, {strHost, strK, strN})});
            if (k == nAttempts)
                break;
            expected.push_back({ELine::First, FormatTextArgs(T::CannotConnectTo, {strHost, strK, strN})});
            expected.push_back({ELine::Second, FormatTextArgs(T::RetryingIn, {"1"})});
            expected.push_back({ELine::Second, ""});
        }
        EXPECT_THAT(observer.m_lines, ElementsAreArray(expected));
        EXPECT_EQ(observer.m_strResult, "530 Login incorrect.");
        EXPECT_FALSE(observer.m_bSuccess);
        EXPECT_GE(Since(start), std::chrono::milliseconds(900 * (nAttempts - 1)))
            << "the delay between attempts";
        server.Stop();
        EXPECT_EQ(server.ConnectionCount(), nAttempts);
        EXPECT_THAT(server.Errors(), IsEmpty());
    }
}

TEST_F(TransferFaults, CancelDuringTheRetryWaitEndsTheJobAtOnce) {
    RefuseLogin(m_server);
    ASSERT_TRUE(m_server.Start());
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    Prepare(jobRecord, m_local.Path(), {FileEntry("a.txt", 1)});
    jobRecord.nRetries = 3;
    jobRecord.nRetryDelay = 30;
    CDownloadThread job(std::move(jobRecord));
    job.m_pObserver = &m_observer;
    ASSERT_TRUE(job.Start());
    const std::string strWaiting = FormatTextArgs(T::RetryingIn, {"30"});
    ASSERT_TRUE(m_observer.WaitUntil(
        [&] { return !m_observer.m_lines.empty() && m_observer.m_lines.back().strText == strWaiting; }, 10s));
    auto start = std::chrono::steady_clock::now();
    job.Cancel();
    ASSERT_TRUE(m_observer.WaitDone(5s)) << "the wait of 30 s was not interrupted";
    EXPECT_LT(Since(start), 5s);
    job.Wait();
    EXPECT_EQ(m_observer.m_strResult, Tx(T::DownloadCancelled));
    EXPECT_FALSE(m_observer.m_bSuccess);
    m_server.Stop();
    EXPECT_EQ(m_server.ConnectionCount(), 1) << "no second attempt";
}

// A job cancelled before it starts ends with its class's cancel text and never connects.
TEST_F(TransferFaults, JobCancelledBeforeStartNeverConnects) {
    struct SCase {
        const char* pszName;
        std::function<std::unique_ptr<CTransferThread>(const CFakeFtpServer&)> make;
        const SText& cancelText;
    };
    const fs::path local = m_local.Path();
    const SCase cases[] = {
        {"download",
         [&](const CFakeFtpServer& server) {
             STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
             AimAt(jobRecord, server);
             jobRecord.RemoteFolder() = "/";
             jobRecord.LocalFolder() = local.string();
             jobRecord.entries = {FileEntry("a.txt", 1)};
             auto pJob = std::make_unique<CDownloadThread>(std::move(jobRecord));
             return std::unique_ptr<CTransferThread>(std::move(pJob));
         },
         T::DownloadCancelled},
        {"upload",
         [&](const CFakeFtpServer& server) {
             WriteLocal(local / "up.txt", "up");
             STransferJob jobRecord = STransferJob::Of(EJobKind::Upload);
             AimAt(jobRecord, server);
             jobRecord.RemoteFolder() = "/";
             jobRecord.entries = {LocalEntry(local / "up.txt")};
             auto pJob = std::make_unique<CUploadThread>(std::move(jobRecord));
             return std::unique_ptr<CTransferThread>(std::move(pJob));
         },
         T::UploadCancelled},
        {"server to server",
         [&](const CFakeFtpServer& server) {
             STransferJob jobRecord = STransferJob::Of(EJobKind::Relay);
             jobRecord.source.login.strHost = jobRecord.target.login.strHost = server.Host();
             jobRecord.source.login.nPort = jobRecord.target.login.nPort = server.Port();
             jobRecord.source.login.user = jobRecord.target.login.user = "bob";
             jobRecord.source.strFolder = jobRecord.target.strFolder = "/";
             jobRecord.entries = {FileEntry("a.txt", 1)};
             auto pJob = std::make_unique<CDownloadUploadThread>(std::move(jobRecord));
             return std::unique_ptr<CTransferThread>(std::move(pJob));
         },
         T::UploadCancelled},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CFakeFtpServer server;
        server.Reply("220 fake ready");
        ASSERT_TRUE(server.Start());
        std::unique_ptr<CTransferThread> pJob = c.make(server);
        CScriptedObserver observer;
        pJob->Cancel();
        ASSERT_TRUE(RunJob(*pJob, observer, 10s));
        EXPECT_EQ(observer.m_nDone, 1);
        EXPECT_EQ(observer.m_strResult, Tx(c.cancelText));
        EXPECT_FALSE(observer.m_bSuccess);
        EXPECT_THAT(observer.Trace(ETraceKind::Command), IsEmpty());
        server.Stop();
        EXPECT_EQ(server.ConnectionCount(), 0);
    }
}

// A cancel while the bytes come ends the job at once; a file that was being replaced is as it was,
// and no partial copy is left (D7).
TEST_F(TransferFaults, CancelDuringADownloadLeavesTheLocalFilesAsTheyWere) {
    const std::string strRemote = RandomBytes(200 * 1024, 51);
    const std::string strOld = RandomBytes(300 * 1024, 52);
    for (bool bExisting : {true, false}) {
        SCOPED_TRACE(bExisting ? "replacing an existing file" : "a new file");
        CFakeFtpServer server;
        // 200 blocks, 50 ms apart: ten seconds unless the job is cancelled.
        FakeLogin(server)
            .Expect("CWD /")
            .Reply("250 ok")
            .Expect("CWD /")
            .Reply("250 ok")
            .Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("RETR big.bin")
            .SendData(strRemote, {.nChunkSize = 1024, .chunkDelay = 50ms});
        ASSERT_TRUE(server.Start());
        CTempFolder local("bivane-transfer-cancel");
        if (bExisting)
            WriteLocal(local.Path() / "big.bin", strOld);
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        AimAt(jobRecord, server);
        jobRecord.timeouts = ShortTimeouts();
        jobRecord.RemoteFolder() = "/";
        jobRecord.LocalFolder() = local.Path().string();
        jobRecord.entries = {FileEntry("big.bin", strRemote.size())};
        jobRecord.bConfirmReplace = false;
        CScriptedObserver observer;
        CDownloadThread job(std::move(jobRecord));
        job.m_pObserver = &observer;
        ASSERT_TRUE(job.Start());
        ASSERT_TRUE(observer.WaitUntil(
            [&] { return !observer.m_progress.empty() && observer.m_progress.back().nDoneBytes > 0; }, 10s));
        auto start = std::chrono::steady_clock::now();
        job.Cancel();
        ASSERT_TRUE(observer.WaitDone(5s));
        EXPECT_LT(Since(start), 5s);
        job.Wait();
        EXPECT_EQ(observer.m_strResult, Tx(T::DownloadCancelled));
        EXPECT_FALSE(observer.m_bSuccess);
        // Done are the bytes that came, not the file's size.
        ASSERT_FALSE(observer.m_progress.empty());
        EXPECT_LT(observer.m_progress.back().nDoneBytes, strRemote.size());
        EXPECT_LT(observer.m_progress.back().nPercent, 100);
        std::map<std::string, std::string> expected;
        if (bExisting)
            expected["big.bin"] = strOld;
        ExpectSameTree(expected, TreeOf(local.Path()));
    }
}

// A file that fails after its data (a 451, a data connection reset halfway or stalled) is counted,
// named in the trace with the reason, and the job goes on with the next file (D2, D9). The local file it
// would have replaced is whole (D7); what came of it stays beside it for a resume, with the record of
// its source. Bytes done are the bytes that came.
TEST_F(TransferFaults, FailedFileIsCountedAndTheJobGoesOn) {
    const std::string strBad = RandomBytes(4000, 61);
    const std::string strGood = RandomBytes(3000, 62);
    const std::string strOld(5000, 'o');
    struct SCase {
        const char* pszName;
        CFakeFtpServer::SData data;
        const char* pszReason; // the reason the trace gives, where it is known
    };
    const SCase cases[] = {
        {"451 after the data",
         {.strFinalReply = "451 Local error in processing."},
         "451 Local error in processing."},
        {"the data connection is reset halfway",
         {.strFinalReply = "426 Connection closed; transfer aborted.", .nCutAfter = 1500, .bReset = true},
         nullptr},
        {"the data stalls past the idle limit",
         {.strFinalReply = "426 Connection closed; transfer aborted.",
          .nChunkSize = 1000,
          .chunkDelay = 3000ms},
         FtpTexts::DataTimedOut.pszChinese},
    };
    for (const SCase& c : cases) {
        for (bool bExisting : {true, false}) {
            SCOPED_TRACE(std::string(c.pszName) + (bExisting ? ", replacing a file" : ", a new file"));
            CFakeFtpServer server;
            FakeLogin(server)
                .Expect("CWD /")
                .Reply("250 ok")
                .Expect("CWD /")
                .Reply("250 ok")
                .Expect("TYPE I")
                .Reply("200 ok")
                .Expect("PASV")
                .Passive()
                .Expect("RETR bad.bin")
                .SendData(strBad, c.data)
                .Expect("TYPE I")
                .Reply("200 ok")
                .Expect("PASV")
                .Passive()
                .Expect("RETR good.bin")
                .SendData(strGood)
                .Expect("QUIT")
                .Reply("221 bye");
            ASSERT_TRUE(server.Start());
            CTempFolder local("bivane-transfer-failed");
            if (bExisting)
                WriteLocal(local.Path() / "bad.bin", strOld);
            STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
            AimAt(jobRecord, server);
            jobRecord.timeouts = ShortTimeouts();
            jobRecord.RemoteFolder() = "/";
            jobRecord.LocalFolder() = local.Path().string();
            jobRecord.entries = {FileEntry("bad.bin", strBad.size()), FileEntry("good.bin", strGood.size())};
            jobRecord.bConfirmReplace = false;
            CScriptedObserver observer;
            CDownloadThread job(std::move(jobRecord));
            ASSERT_TRUE(RunJob(job, observer, 30s));

            EXPECT_EQ(observer.m_strResult, FormatTextArgs(T::DownloadFailedFiles, {"1"}));
            EXPECT_FALSE(observer.m_bSuccess);
            EXPECT_FALSE(job.Succeeded());
            EXPECT_EQ(job.FailedCount(), 1);
            ASSERT_EQ(observer.m_failed.size(), 1u);
            EXPECT_EQ(observer.m_failed[0].first, "bad.bin");
            // The failed file carries the reason it was reported with.
            const std::vector<SFailedItem> failed = job.FailedItems();
            ASSERT_EQ(failed.size(), 1u);
            EXPECT_EQ(failed[0].item.m_szFullName, "bad.bin");
            EXPECT_EQ(failed[0].strReason, observer.m_failed[0].second);
            if (c.pszReason) {
                EXPECT_EQ(observer.m_failed[0].second, c.pszReason);
                EXPECT_THAT(observer.Trace(ETraceKind::Error),
                            Contains(AllOf(HasSubstr("bad.bin"), HasSubstr(c.pszReason))));
            } else {
                EXPECT_FALSE(observer.m_failed[0].second.empty());
                EXPECT_THAT(observer.Trace(ETraceKind::Error), Contains(HasSubstr("bad.bin")));
            }
            std::map<std::string, std::string> tree = TreeOf(local.Path());
            const std::string strPartial = tree[".bad.bin.volmar-part"];
            EXPECT_TRUE(strBad.starts_with(strPartial)) << strPartial.size() << " bytes kept";
            EXPECT_FALSE(strPartial.empty());
            std::optional<SPartialSource> record = ReadPartialRecord((local.Path() / "bad.bin").string());
            ASSERT_TRUE(record.has_value());
            EXPECT_EQ(*record, (SPartialSource{"bob@127.0.0.1:" + std::to_string(server.Port()) + "/bad.bin",
                                               strBad.size(), FileEntry("", 0).m_mtime}));
            std::map<std::string, std::string> expected = {{"good.bin", strGood},
                                                           {".bad.bin.volmar-part", strPartial},
                                                           {".bad.bin.volmar-part-source", ""}};
            tree[".bad.bin.volmar-part-source"].clear();
            if (bExisting)
                expected["bad.bin"] = strOld;
            ExpectSameTree(expected, tree);
            ExpectProgressWellFormed(observer, strPartial.size() == strBad.size());
            ASSERT_FALSE(observer.m_progress.empty());
            EXPECT_EQ(observer.m_progress.back().nDoneBytes, strGood.size() + strPartial.size());
            server.Stop();
            EXPECT_THAT(server.Errors(), IsEmpty());
        }
    }
}

// The server drops the login in the middle of a file, or never serves the data connection nor
// replies (a reply that came late would be taken for the next command's): the job logs in again and
// tries that file once more, from where it stopped, before it goes on with the next one.
TEST_F(TransferFaults, LostOrSilentControlConnectionTriesTheFileAgainOnANewLogin) {
    const std::string strBad = RandomBytes(4000, 71);
    const std::string strGood = RandomBytes(3000, 72);
    struct SCase {
        const char* pszName;
        CFakeFtpServer::SData data;
        std::size_t nCame; // of bad.bin before the loss
        bool b421;         // the server ends the login with 421 at TYPE I instead
    };
    const SCase cases[] = {
        {"the connections are closed halfway", {.strFinalReply = "", .nCutAfter = 1000}, 1000, false},
        {"the data connection is never served", {.strFinalReply = "", .bNoConnection = true}, 0, false},
        {"421 at TYPE I, then a close", {}, 0, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CFakeFtpServer server;
        FakeLogin(server).Expect("CWD /").Reply("250 ok").Expect("CWD /").Reply("250 ok").Expect("TYPE I");
        if (c.b421)
            server.Reply("421 Timeout.");
        else
            server.Reply("200 ok").Expect("PASV").Passive().Expect("RETR bad.bin").SendData(strBad, c.data);
        server.Close().NextConnection();
        FakeLogin(server)
            .Expect("CWD /")
            .Reply("250 ok")
            .Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive();
        if (c.nCame > 0)
            server.Expect("REST " + std::to_string(c.nCame)).Reply("350 Restarting.");
        server.Expect("RETR bad.bin")
            .SendData(strBad.substr(c.nCame))
            .Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("RETR good.bin")
            .SendData(strGood)
            .Expect("QUIT")
            .Reply("221 bye");
        ASSERT_TRUE(server.Start());
        CTempFolder local("bivane-transfer-lost");
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        AimAt(jobRecord, server);
        jobRecord.timeouts = ShortTimeouts();
        jobRecord.bVerify = false;
        jobRecord.bKeepTimes = false;
        jobRecord.RemoteFolder() = "/";
        jobRecord.LocalFolder() = local.Path().string();
        jobRecord.entries = {FileEntry("bad.bin", strBad.size()), FileEntry("good.bin", strGood.size())};
        CScriptedObserver observer;
        CDownloadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));

        EXPECT_EQ(observer.m_strResult, Tx(T::DownloadComplete));
        EXPECT_TRUE(observer.m_bSuccess);
        EXPECT_THAT(observer.m_failed, IsEmpty());
        ExpectSameTree({{"bad.bin", strBad}, {"good.bin", strGood}}, TreeOf(local.Path()));
        EXPECT_THAT(observer.Trace(ETraceKind::Info),
                    Contains(FormatTextArgs(T::TryingFileAgain, {"bad.bin"})));
        EXPECT_THAT(observer.Trace(ETraceKind::Info),
                    Contains(FormatTextArgs(T::Reconnecting, {server.Host()})));
        ExpectProgressWellFormed(observer, true);
        server.Stop();
        EXPECT_EQ(server.ConnectionCount(), 2);
        EXPECT_THAT(server.Errors(), IsEmpty());
    }
}

// A resumed download that fails leaves the old bytes followed by correct new ones (D8).
TEST_F(TransferFaults, FailedResumeKeepsTheOldBytes) {
    const std::string strRemote = RandomBytes(10000, 81);
    FakeLogin(m_server)
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        // Right before RETR (RFC 3659): servers refuse REST in ASCII mode and forget it at PASV.
        .Expect("REST 3000")
        .Reply("350 Restarting at 3000.")
        .Expect("RETR part.bin")
        .SendData(strRemote.substr(3000),
                  {.strFinalReply = "426 Connection closed; transfer aborted.", .nCutAfter = 2500})
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(m_server.Start());
    WriteLocal(m_local.Path() / "part.bin", strRemote.substr(0, 3000));
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    Prepare(jobRecord, m_local.Path(), {FileEntry("part.bin", strRemote.size())});
    m_observer.m_resumeAnswers = {EResumeAnswer::Yes};
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer, 30s));

    EXPECT_EQ(m_observer.m_strResult, FormatTextArgs(T::DownloadFailedFiles, {"1"}));
    EXPECT_TRUE(ReadLocal(m_local.Path() / "part.bin") == strRemote.substr(0, 5500));
    m_server.Stop();
    EXPECT_THAT(m_server.Errors(), IsEmpty());
}

// A resume the server refuses (REST not understood, or refused) never touches the shorter local
// file: the whole file goes to the hidden partial copy and replaces the local file only when complete.
TEST_F(TransferFaults, RefusedRestartLeavesTheLocalFileAlone) {
    const std::string strRemote = RandomBytes(10000, 82);
    const std::string strOld = strRemote.substr(0, 3000);
    struct SCase {
        const char* pszName;
        const char* pszRestReply;
        CFakeFtpServer::SData data;
        bool bComplete;
    };
    const SCase cases[] = {
        {"not understood, the data cut",
         "502 Command not implemented.",
         {.strFinalReply = "426 Connection closed; transfer aborted.", .nCutAfter = 2500},
         false},
        {"refused in ASCII mode, the data cut",
         "550 REST not allowed in ASCII mode.",
         {.strFinalReply = "426 Connection closed; transfer aborted.", .nCutAfter = 2500},
         false},
        {"refused, the whole file comes", "502 Command not implemented.", {}, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CFakeFtpServer server;
        FakeLogin(server)
            .Expect("CWD /")
            .Reply("250 ok")
            .Expect("CWD /")
            .Reply("250 ok")
            .Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("REST 3000")
            .Reply(c.pszRestReply)
            .Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("RETR part.bin")
            .SendData(strRemote, c.data)
            .Expect("QUIT")
            .Reply("221 bye");
        ASSERT_TRUE(server.Start());
        CTempFolder local("bivane-transfer-rest");
        WriteLocal(local.Path() / "part.bin", strOld);
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        AimAt(jobRecord, server);
        jobRecord.timeouts = ShortTimeouts();
        jobRecord.bVerify = false;
        jobRecord.bKeepTimes = false;
        jobRecord.RemoteFolder() = "/";
        jobRecord.LocalFolder() = local.Path().string();
        jobRecord.entries = {FileEntry("part.bin", strRemote.size())};
        CScriptedObserver observer;
        observer.m_resumeAnswers = {EResumeAnswer::Yes};
        CDownloadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));

        EXPECT_THAT(observer.Trace(ETraceKind::Info), Contains(Tx(T::RestartRefused)));
        std::map<std::string, std::string> tree = TreeOf(local.Path());
        if (c.bComplete) {
            EXPECT_EQ(observer.m_strResult, Tx(T::DownloadComplete));
            ExpectSameTree({{"part.bin", strRemote}}, tree);
        } else {
            EXPECT_EQ(observer.m_strResult, FormatTextArgs(T::DownloadFailedFiles, {"1"}));
            EXPECT_TRUE(tree["part.bin"] == strOld) << "the local file was touched";
            EXPECT_TRUE(tree[".part.bin.volmar-part"] == strRemote.substr(0, 2500));
            EXPECT_EQ(tree.count(".part.bin.volmar-part-source"), 1u);
        }
        server.Stop();
        EXPECT_THAT(server.Errors(), IsEmpty());
    }
}

// A download cut by a stall leaves its partial copy; the next download of the same, unchanged server
// file asks to resume it and, answered Yes, fetches only the rest (REST with the partial's size). A
// file changed since (another size or time) is downloaded whole, without a question.
TEST_F(TransferFaults, InterruptedDownloadIsResumedOnlyWhileTheServerFileIsUnchanged) {
    const std::string strRemote = RandomBytes(10000, 83);
    const std::string strChanged = RandomBytes(10000, 84);
    struct SCase {
        const char* pszName;
        std::int64_t nTimeLater; // of the listed file in the second job, from the first's
        std::uint64_t nSizeLater;
        bool bResumed;
    };
    const SCase cases[] = {
        {"unchanged: only the rest moves", 0, strRemote.size(), true},
        {"another time: whole", 60, strRemote.size(), false},
        {"another size: whole", 0, strRemote.size() + 1, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTempFolder local("bivane-transfer-interrupted");
        {
            CFakeFtpServer server;
            FakeLogin(server)
                .Expect("CWD /")
                .Reply("250 ok")
                .Expect("CWD /")
                .Reply("250 ok")
                .Expect("TYPE I")
                .Reply("200 ok")
                .Expect("PASV")
                .Passive()
                .Expect("RETR f.bin")
                .SendData(
                    strRemote.substr(0, 4000) + std::string(6000, 'x'),
                    {.strFinalReply = "426 Transfer aborted.", .nChunkSize = 4000, .chunkDelay = 3000ms})
                .Expect("QUIT")
                .Reply("221 bye");
            ASSERT_TRUE(server.Start());
            STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
            AimAt(jobRecord, server);
            jobRecord.timeouts = ShortTimeouts();
            jobRecord.RemoteFolder() = "/";
            jobRecord.LocalFolder() = local.Path().string();
            jobRecord.entries = {FileEntry("f.bin", strRemote.size())};
            CScriptedObserver observer;
            CDownloadThread job(std::move(jobRecord));
            ASSERT_TRUE(RunJob(job, observer, 30s));
            EXPECT_EQ(observer.m_strResult, FormatTextArgs(T::DownloadFailedFiles, {"1"}));
            EXPECT_TRUE(ReadLocal(local.Path() / ".f.bin.volmar-part") == strRemote.substr(0, 4000));
            server.Stop();
        }
        CFakeFtpServer server;
        FakeLogin(server).Expect("CWD /").Reply("250 ok").Expect("CWD /").Reply("250 ok");
        server.Expect("TYPE I").Reply("200 ok").Expect("PASV").Passive();
        const std::string& strNow = c.bResumed ? strRemote : strChanged;
        if (c.bResumed)
            server.Expect("REST 4000").Reply("350 Restarting at 4000.");
        server.Expect("RETR f.bin").SendData(c.bResumed ? strNow.substr(4000) : strNow);
        server.Expect("QUIT").Reply("221 bye");
        ASSERT_TRUE(server.Start());
        // The record names the file by its server's address: the second scripted server stands for
        // the first one on another port.
        std::optional<SPartialSource> record = ReadPartialRecord((local.Path() / "f.bin").string());
        ASSERT_TRUE(record.has_value());
        record->strSource = "bob@127.0.0.1:" + std::to_string(server.Port()) + "/f.bin";
        ASSERT_TRUE(WritePartialRecord((local.Path() / "f.bin").string(), *record));

        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        AimAt(jobRecord, server);
        jobRecord.timeouts = ShortTimeouts();
        jobRecord.bVerify = false;
        jobRecord.bKeepTimes = false;
        jobRecord.RemoteFolder() = "/";
        jobRecord.LocalFolder() = local.Path().string();
        CFileStatus entry = FileEntry("f.bin", c.nSizeLater);
        entry.m_mtime += c.nTimeLater;
        jobRecord.entries = {entry};
        CScriptedObserver observer;
        observer.m_resumeAnswers = {EResumeAnswer::Yes};
        CDownloadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));

        EXPECT_EQ(observer.m_strResult, Tx(T::DownloadComplete));
        ASSERT_EQ(observer.m_resumeQuestions.size(), c.bResumed ? 1u : 0u);
        if (c.bResumed) {
            const SResumeQuestion& question = observer.m_resumeQuestions[0];
            EXPECT_TRUE(question.bPartial);
            EXPECT_EQ(question.nLocalSize, 4000u);
            EXPECT_EQ(question.strText, FormatTextArgs(T::ResumePartialQuestion, {"f.bin"}));
        }
        ExpectSameTree({{"f.bin", strNow}}, TreeOf(local.Path()));
        server.Stop();
        EXPECT_THAT(server.Errors(), IsEmpty());
    }
}

// D6: names in the listing of a selected folder that would lead out of it are refused, each with an
// error naming it; the other files still come, and nothing is written outside the target.
TEST_F(TransferFaults, UnsafeNamesInAListingAreRefused) {
    const char* const arrUnsafe[] = {"../escape", "a/b", "..\\evil.txt", "../up"};
    FakeLogin(m_server)
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("PWD")
        .Reply("257 \"/\" is the current directory")
        .Expect("CWD sel")
        .Reply("250 ok")
        .Expect("PWD")
        .Reply("257 \"/sel\" is the current directory")
        .Expect("TYPE A")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("LIST")
        .SendData(DirLine(".") + DirLine("..") + FileLine(6, "../escape") + FileLine(3, "a/b") +
                  FileLine(4, "..\\evil.txt") + DirLine("../up") + FileLine(4, "ok.txt"))
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("CWD /sel/")
        .Reply("250 ok")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("RETR ok.txt")
        .SendData("fine")
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(m_server.Start());
    fs::create_directories(m_local.Path() / "outer" / "dl");
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    Prepare(jobRecord, m_local.Path() / "outer" / "dl", {FolderEntry("sel")});
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer, 30s));

    ExpectSameTree(
        {{"outer/", ""}, {"outer/dl/", ""}, {"outer/dl/sel/", ""}, {"outer/dl/sel/ok.txt", "fine"}},
        TreeOf(m_local.Path()));
    std::vector<std::string> errors = m_observer.Trace(ETraceKind::Error);
    for (const char* pszName : arrUnsafe)
        EXPECT_THAT(errors, Contains(HasSubstr(FormatTextArgs(T::UnsafeName, {pszName})))) << pszName;
    EXPECT_EQ(m_observer.m_strResult, FormatTextArgs(T::DownloadFailedFiles, {"4"}));
    EXPECT_FALSE(m_observer.m_bSuccess);
    m_server.Stop();
    EXPECT_THAT(m_server.Errors(), IsEmpty()) << "no CWD or RETR of an unsafe name";
}

TEST_F(TransferFaults, UnsafeSelectedNameIsRefused) {
    FakeLogin(m_server)
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("RETR fine.txt")
        .SendData("fine")
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(m_server.Start());
    fs::create_directories(m_local.Path() / "dl");
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    Prepare(jobRecord, m_local.Path() / "dl", {FileEntry("../outside.txt", 3), FileEntry("fine.txt", 4)});
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer, 30s));

    ExpectSameTree({{"dl/", ""}, {"dl/fine.txt", "fine"}}, TreeOf(m_local.Path()));
    EXPECT_THAT(m_observer.Trace(ETraceKind::Error),
                Contains(HasSubstr(FormatTextArgs(T::UnsafeName, {"../outside.txt"}))));
    EXPECT_EQ(m_observer.m_strResult, FormatTextArgs(T::DownloadFailedFiles, {"1"}));
    m_server.Stop();
    EXPECT_THAT(m_server.Errors(), IsEmpty());
}

// A listing that names the folder itself ("." and "..") and a server that ignores CWD and lists the
// same folder wherever the job goes: the job walks each folder once and ends.
TEST_F(TransferFaults, FolderThatListsItself) {
    struct SCase {
        const char* pszName;
        std::function<void(CFakeFtpServer&)> script;
        std::map<std::string, std::string> expected;
        bool bLoopReported;
    };
    const SCase cases[] = {
        {"the listing names . and ..",
         [](CFakeFtpServer& s) {
             FakeLogin(s)
                 .Expect("CWD /")
                 .Reply("250 ok")
                 .Expect("PWD")
                 .Reply("257 \"/\"")
                 .Expect("CWD sel")
                 .Reply("250 ok")
                 .Expect("PWD")
                 .Reply("257 \"/sel\"")
                 .Expect("TYPE A")
                 .Reply("200 ok")
                 .Expect("PASV")
                 .Passive()
                 .Expect("LIST")
                 .SendData(DirLine(".") + DirLine("..") + FileLine(4, "f.txt"))
                 .Expect("CWD /")
                 .Reply("250 ok")
                 .Expect("CWD /sel/")
                 .Reply("250 ok")
                 .Expect("TYPE I")
                 .Reply("200 ok")
                 .Expect("PASV")
                 .Passive()
                 .Expect("RETR f.txt")
                 .SendData("file")
                 .Expect("QUIT")
                 .Reply("221 bye");
         },
         {{"sel/", ""}, {"sel/f.txt", "file"}},
         false},
        {"the server ignores CWD and lists the same folder everywhere",
         [](CFakeFtpServer& s) {
             FakeLogin(s)
                 .Expect("CWD /")
                 .Reply("250 ok")
                 .Expect("PWD")
                 .Reply("257 \"/\"")
                 .Expect("CWD sel")
                 .Reply("250 ok")
                 .Expect("PWD")
                 .Reply("257 \"/\"")
                 .Expect("TYPE A")
                 .Reply("200 ok")
                 .Expect("PASV")
                 .Passive()
                 .Expect("LIST")
                 .SendData(DirLine("sel") + FileLine(4, "f.txt"))
                 .Expect("PWD")
                 .Reply("257 \"/\"")
                 .Expect("CWD sel")
                 .Reply("250 ok")
                 .Expect("PWD")
                 .Reply("257 \"/\"")
                 .Expect("CWD /")
                 .Reply("250 ok")
                 .Expect("CWD /")
                 .Reply("250 ok")
                 .Expect("CWD /sel/")
                 .Reply("250 ok")
                 .Expect("TYPE I")
                 .Reply("200 ok")
                 .Expect("PASV")
                 .Passive()
                 .Expect("RETR f.txt")
                 .SendData("file")
                 .Expect("QUIT")
                 .Reply("221 bye");
         },
         {{"sel/", ""}, {"sel/f.txt", "file"}},
         true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CFakeFtpServer server;
        c.script(server);
        ASSERT_TRUE(server.Start());
        CTempFolder local("bivane-transfer-loop");
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        AimAt(jobRecord, server);
        jobRecord.timeouts = ShortTimeouts();
        jobRecord.RemoteFolder() = "/";
        jobRecord.LocalFolder() = local.Path().string();
        jobRecord.entries = {FolderEntry("sel")};
        CScriptedObserver observer;
        CDownloadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));
        ExpectSameTree(c.expected, TreeOf(local.Path()));
        if (c.bLoopReported) {
            EXPECT_THAT(observer.Trace(ETraceKind::Error), Contains(FormatTextArgs(T::FolderLoop, {"/sel"})));
        }
        server.Stop();
        EXPECT_THAT(server.Errors(), IsEmpty());
    }
}

// A server that names a folder reached through a link by the link's path (PWD) and offers no MLST:
// a link whose target is the folder above it is not followed, and the trace says so; the rest is
// copied.
TEST_F(TransferFaults, LinkToAFolderAboveIsNotFollowed) {
    FakeLogin(m_server)
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("PWD")
        .Reply("257 \"/\"")
        .Expect("CWD sel")
        .Reply("250 ok")
        .Expect("PWD")
        .Reply("257 \"/sel\"")
        .Expect("TYPE A")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("LIST")
        .SendData("lrwxrwxrwx 1 u g 2 Jan 1 2000 up -> ..\r\n" + FileLine(4, "f.txt"))
        .Expect("PWD")
        .Reply("257 \"/sel\"")
        .Expect("CWD up")
        .Reply("250 ok")
        .Expect("PWD")
        .Reply("257 \"/sel/up\"")
        .Expect("CWD /sel")
        .Reply("250 ok")
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("CWD /sel/")
        .Reply("250 ok")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("RETR f.txt")
        .SendData("file")
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(m_server.Start());
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    Prepare(jobRecord, m_local.Path(), {FolderEntry("sel")});
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer, 30s));
    ExpectSameTree({{"sel/", ""}, {"sel/f.txt", "file"}}, TreeOf(m_local.Path()));
    EXPECT_TRUE(m_observer.m_bSuccess) << m_observer.m_strResult;
    EXPECT_THAT(m_observer.Trace(ETraceKind::Error), Contains(FormatTextArgs(T::LinkLoop, {"/sel/up"})));
    m_server.Stop();
    EXPECT_THAT(m_server.Errors(), IsEmpty());
}

// A server whose every folder holds a folder "loop" again, with the path growing each time: the
// descent stops by itself, long before the 150 levels the script offers.
TEST_F(TransferFaults, EndlessDescentIsBounded) {
    constexpr int kLevels = 150;
    FakeLogin(m_server).Expect("CWD /").Reply("250 ok");
    std::string strCwd = "/";
    for (int d = 0; d < kLevels; ++d) {
        std::string strHere = strCwd == "/" ? "/loop" : strCwd + "/loop";
        m_server.Expect("PWD")
            .Reply("257 \"" + strCwd + "\"")
            .Expect("CWD loop")
            .Reply("250 ok")
            .Expect("PWD")
            .Reply("257 \"" + strHere + "\"")
            .Expect("TYPE A")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("LIST")
            .SendData(DirLine("loop"));
        strCwd = strHere;
    }
    ASSERT_TRUE(m_server.Start());
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    Prepare(jobRecord, m_local.Path(), {FolderEntry("loop")});
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer, 60s));
    m_server.Stop();
    std::vector<std::string> commands = m_server.Commands();
    EXPECT_LT(std::count(commands.begin(), commands.end(), std::string("LIST")), kLevels - 10);
    EXPECT_THAT(m_observer.Trace(ETraceKind::Error),
                Contains(HasSubstr(FormatTextArgs(T::FolderLoop, {""}))));
}

// The job's own time limits reach its connections: a server that stops answering ends the job within
// the short limits, not the default ones.
TEST_F(TransferFaults, SilentServerEndsTheJobWithinItsTimeLimits) {
    FakeLogin(m_server).Expect("CWD /").Delay(19000ms);
    ASSERT_TRUE(m_server.Start());
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    Prepare(jobRecord, m_local.Path(), {FileEntry("a.txt", 1)});
    auto start = std::chrono::steady_clock::now();
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer, 30s));
    EXPECT_LT(Since(start), 6s) << "the reply limit of m_timeouts is 1 s";
    EXPECT_FALSE(m_observer.m_bSuccess);
}

// A change of folder that gets no reply at all (the server closes the connection) fails the job; it
// never passes for complete.
TEST_F(TransferFaults, ChangeOfFolderWithoutAReplyFailsTheJob) {
    FakeLogin(m_server).Expect("CWD /").Close();
    ASSERT_TRUE(m_server.Start());
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    Prepare(jobRecord, m_local.Path(), {FileEntry("a.txt", 1)});
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer, 30s));
    EXPECT_FALSE(m_observer.m_bSuccess);
    EXPECT_NE(m_observer.m_strResult, Tx(T::DownloadComplete));
    EXPECT_FALSE(m_observer.m_strResult.empty());
    EXPECT_THAT(TreeOf(m_local.Path()), IsEmpty());
}

// An upload the server refuses is counted; the job goes on with the next file, and only stored files
// are reported as new entries (D9).
TEST_F(TransferFaults, RefusedUploadIsCountedAndTheJobGoesOn) {
    WriteLocal(m_local.Path() / "a.txt", "refused");
    WriteLocal(m_local.Path() / "b.txt", "stored");
    FakeLogin(m_server).Expect("CWD /").Reply("250 ok");
    EmptyTargetListing(m_server)
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("STOR a.txt")
        .Reply("553 Could not create file.")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("STOR b.txt")
        .ReceiveData()
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(m_server.Start());
    STransferJob jobRecord = STransferJob::Of(EJobKind::Upload);
    AimAt(jobRecord, m_server);
    jobRecord.timeouts = ShortTimeouts();
    jobRecord.RemoteFolder() = "/";
    jobRecord.entries = {LocalEntry(m_local.Path() / "a.txt"), LocalEntry(m_local.Path() / "b.txt")};
    CUploadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer, 30s));

    EXPECT_EQ(m_observer.m_strResult, FormatTextArgs(T::UploadFailedFiles, {"1"}));
    EXPECT_FALSE(m_observer.m_bSuccess);
    EXPECT_THAT(m_observer.NewEntryNames(), ElementsAre("/b.txt"));
    EXPECT_THAT(m_observer.Trace(ETraceKind::Error), Contains(AllOf(HasSubstr("a.txt"), HasSubstr("553"))));
    // Bytes done are bytes moved: the refused file's do not count.
    ExpectProgressWellFormed(m_observer, false);
    ASSERT_FALSE(m_observer.m_progress.empty());
    EXPECT_EQ(m_observer.m_progress.back().nDoneBytes, std::string("stored").size());
    EXPECT_EQ(m_observer.m_progress.back().nDoneFiles, 2u);
    m_server.Stop();
    EXPECT_THAT(m_server.Uploads(), ElementsAre("stored"));
    EXPECT_THAT(m_server.Errors(), IsEmpty());
}

// An upload whose login is lost during its data (the server closes both connections), or ended with
// 421 at TYPE I: the job logs in again and stores that file once more, then goes on.
TEST_F(TransferFaults, UploadWhoseLoginIsLostStoresTheFileAgainOnANewLogin) {
    const std::string strA = RandomBytes(300000, 95);
    WriteLocal(m_local.Path() / "a.bin", strA);
    WriteLocal(m_local.Path() / "b.txt", "stored");
    for (const bool b421 : {false, true}) {
        SCOPED_TRACE(b421 ? "421 at TYPE I" : "closed during the data");
        CFakeFtpServer server;
        FakeLogin(server).Expect("CWD /").Reply("250 ok");
        EmptyTargetListing(server).Expect("TYPE I");
        if (b421)
            server.Reply("421 Timeout.");
        else
            server.Reply("200 ok")
                .Expect("PASV")
                .Passive()
                .Expect("STOR a.bin")
                .ReceiveData({.strFinalReply = "", .nCutAfter = 1000});
        server.Close().NextConnection();
        FakeLogin(server)
            .Expect("CWD /")
            .Reply("250 ok")
            .Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("STOR a.bin")
            .ReceiveData()
            .Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("STOR b.txt")
            .ReceiveData()
            .Expect("QUIT")
            .Reply("221 bye");
        ASSERT_TRUE(server.Start());
        STransferJob jobRecord = STransferJob::Of(EJobKind::Upload);
        AimAt(jobRecord, server);
        jobRecord.timeouts = ShortTimeouts();
        jobRecord.bVerify = false;
        jobRecord.bKeepTimes = false;
        jobRecord.RemoteFolder() = "/";
        jobRecord.entries = {LocalEntry(m_local.Path() / "a.bin"), LocalEntry(m_local.Path() / "b.txt")};
        CScriptedObserver observer;
        CUploadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));

        EXPECT_EQ(observer.m_strResult, Tx(T::UploadComplete));
        EXPECT_THAT(observer.m_failed, IsEmpty());
        EXPECT_THAT(observer.Trace(ETraceKind::Info),
                    Contains(FormatTextArgs(T::TryingFileAgain, {(m_local.Path() / "a.bin").string()})));
        server.Stop();
        std::vector<std::string> uploads = server.Uploads();
        ASSERT_FALSE(uploads.empty());
        EXPECT_TRUE(uploads[uploads.size() - 2] == strA) << "a.bin stored whole on the new login";
        EXPECT_EQ(uploads.back(), "stored");
        EXPECT_THAT(server.Errors(), IsEmpty());
    }
}

// A server-to-server copy of a file the source does not have: that file fails with the source's
// reply, the next one is still copied whole.
TEST_F(TransferFaults, RelayOfAMissingSourceFileFailsAloneWithTheSourcesReply) {
    const std::string strData = RandomBytes(500 * 1024, 91);
    CPyftpdServer source;
    CPyftpdServer target;
    source.MakeFile("ok.bin", strData);
    ASSERT_TRUE(source.Start()) << source.Error();
    ASSERT_TRUE(target.Start()) << target.Error();
    STransferJob jobRecord = STransferJob::Of(EJobKind::Relay);
    jobRecord.timeouts = ShortTimeouts();
    jobRecord.source.login.strHost = source.Host();
    jobRecord.source.login.user = source.User();
    jobRecord.source.login.password = source.Password();
    jobRecord.source.login.nPort = source.Port();
    jobRecord.source.login.bPassive = true;
    jobRecord.source.strFolder = "/";
    jobRecord.target.login.strHost = target.Host();
    jobRecord.target.login.user = target.User();
    jobRecord.target.login.password = target.Password();
    jobRecord.target.login.nPort = target.Port();
    jobRecord.target.login.bPassive = true;
    jobRecord.target.strFolder = "/";
    jobRecord.entries = {FileEntry("missing.bin", 10), FileEntry("ok.bin", strData.size())};
    CDownloadUploadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer, 60s));

    EXPECT_EQ(m_observer.m_strResult, FormatTextArgs(T::RelayFailedFiles, {"1"}));
    EXPECT_FALSE(m_observer.m_bSuccess);
    ASSERT_TRUE(fs::exists(target.PathOf("ok.bin"))) << "the file after the failed one";
    EXPECT_TRUE(target.ReadFile("ok.bin") == strData);
    EXPECT_THAT(m_observer.NewEntryNames(), ElementsAre("/ok.bin"));
    EXPECT_THAT(m_observer.Trace(ETraceKind::Error),
                Contains(AllOf(HasSubstr("missing.bin"), HasSubstr("550"))));
}

// A relay whose target login is lost during the data: the job logs in to the target again and copies
// that file once more.
TEST_F(TransferFaults, RelayWhoseTargetLoginIsLostCopiesTheFileAgain) {
    const std::string strData = RandomBytes(300000, 96);
    CPyftpdServer source;
    source.MakeFile("x.bin", strData);
    ASSERT_TRUE(source.Start()) << source.Error();
    FakeLogin(m_server).Expect("CWD /").Reply("250 ok");
    EmptyTargetListing(m_server)
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("STOR x.bin")
        .ReceiveData({.strFinalReply = "", .nCutAfter = 1000})
        .Close()
        .NextConnection();
    FakeLogin(m_server)
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("STOR x.bin")
        .ReceiveData()
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(m_server.Start());
    STransferJob jobRecord = STransferJob::Of(EJobKind::Relay);
    jobRecord.timeouts = ShortTimeouts();
    jobRecord.bVerify = false;
    jobRecord.bKeepTimes = false;
    jobRecord.source.login.strHost = source.Host();
    jobRecord.source.login.user = source.User();
    jobRecord.source.login.password = source.Password();
    jobRecord.source.login.nPort = source.Port();
    jobRecord.source.login.bPassive = true;
    jobRecord.source.strFolder = "/";
    jobRecord.target.login.strHost = m_server.Host();
    jobRecord.target.login.user = "bob";
    jobRecord.target.login.password = "secret";
    jobRecord.target.login.nPort = m_server.Port();
    jobRecord.target.login.bPassive = true;
    jobRecord.target.strFolder = "/";
    jobRecord.entries = {FileEntry("x.bin", strData.size())};
    CDownloadUploadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer, 60s));

    EXPECT_EQ(m_observer.m_strResult, Tx(T::RelayComplete));
    EXPECT_THAT(m_observer.m_failed, IsEmpty());
    EXPECT_THAT(m_observer.Trace(ETraceKind::Info), Contains(FormatTextArgs(T::TryingFileAgain, {"x.bin"})));
    m_server.Stop();
    std::vector<std::string> uploads = m_server.Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_TRUE(uploads[1] == strData) << "stored whole on the new login";
    EXPECT_THAT(m_server.Errors(), IsEmpty());
}

// The target is logged in to first: when it refuses, the source is never contacted.
TEST_F(TransferFaults, RelayTargetRefusingTheLoginEndsBeforeTheSource) {
    CFakeFtpServer source;
    source.Reply("220 source ready");
    RefuseLogin(m_server);
    ASSERT_TRUE(source.Start());
    ASSERT_TRUE(m_server.Start());
    STransferJob jobRecord = STransferJob::Of(EJobKind::Relay);
    jobRecord.timeouts = ShortTimeouts();
    jobRecord.source.login.strHost = source.Host();
    jobRecord.source.login.nPort = source.Port();
    jobRecord.source.login.user = "bob";
    jobRecord.source.login.password = "secret";
    jobRecord.source.strFolder = "/";
    jobRecord.target.login.strHost = m_server.Host();
    jobRecord.target.login.nPort = m_server.Port();
    jobRecord.target.login.user = "bob";
    jobRecord.target.login.password = "secret";
    jobRecord.target.strFolder = "/";
    jobRecord.entries = {FileEntry("a.txt", 1)};
    CDownloadUploadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer, 30s));

    EXPECT_EQ(m_observer.m_strResult, "530 Login incorrect.");
    EXPECT_FALSE(m_observer.m_bSuccess);
    source.Stop();
    EXPECT_EQ(source.ConnectionCount(), 0);
}

// The folder names a server reports (its PWD reply) build the paths below the target too: a reply
// that climbs out with ".." must not take the files with it.
TEST_F(TransferFaults, FolderNameFromTheServerCannotLeadOutOfTheTarget) {
    FakeLogin(m_server)
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("PWD")
        .Reply("257 \"/../..\" is the current directory")
        .Expect("CWD sel")
        .Reply("250 ok")
        .Expect("PWD")
        .Reply("257 \"/sel\" is the current directory")
        .Expect("TYPE A")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("LIST")
        .SendData(FileLine(4, "f.txt"))
        .Expect("CWD /../..")
        .Reply("250 ok")
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(m_server.Start());
    fs::create_directories(m_local.Path() / "outer" / "dl");
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    Prepare(jobRecord, m_local.Path() / "outer" / "dl", {FolderEntry("sel")});
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer, 30s));

    ExpectSameTree({{"outer/", ""}, {"outer/dl/", ""}}, TreeOf(m_local.Path()));
    EXPECT_FALSE(m_observer.m_bSuccess);
    EXPECT_THAT(m_observer.Trace(ETraceKind::Error), Contains(HasSubstr("f.txt")));
    m_server.Stop();
    EXPECT_THAT(m_server.Errors(), IsEmpty()) << "no RETR of the file that would have landed outside";
}

namespace {

// What the scripted server does instead of answering one command.
enum class EStepFault { Close, Silence, EndlessLine, Garbage };

const char* FaultName(EStepFault eFault) {
    switch (eFault) {
    case EStepFault::Close:
        return "closes the connection";
    case EStepFault::Silence:
        return "stops answering";
    case EStepFault::EndlessLine:
        return "sends a line without end";
    case EStepFault::Garbage:
        return "answers garbage";
    }
    return "";
}

// One command of a job's conversation and the server's answer to it; an empty command is the greeting.
struct SConversationStep {
    std::string strCommand;
    std::function<void(CFakeFtpServer&)> answer;
};

// Whether a line of the trace, of any kind, shows the text.
bool TraceSays(const CScriptedObserver& observer, const std::string& strText) {
    for (ETraceKind eKind : {ETraceKind::Info, ETraceKind::Reply, ETraceKind::Error})
        for (const std::string& strLine : observer.Trace(eKind))
            if (strLine.find(strText) != std::string::npos)
                return true;
    return false;
}

std::function<void(CFakeFtpServer&)> Answer(std::string strReply) {
    return [strReply](CFakeFtpServer& server) { server.Reply(strReply); };
}

// The whole conversation of a one-file download or upload, in the order the job holds it.
std::vector<SConversationStep> Conversation(bool bDownload, const std::string& strData) {
    std::vector<SConversationStep> steps = {
        {"", Answer("220 fake ready")},
        {"USER bob", Answer("331 password please")},
        {"PASS secret", Answer("230 logged in")},
        {"SYST", Answer("215 UNIX Type: L8")},
        {"FEAT", Answer("211 End")},
        {"CWD /", Answer("250 ok")},
    };
    const auto passive = [](CFakeFtpServer& server) { server.Passive(); };
    if (bDownload) {
        steps.push_back({"CWD /", Answer("250 ok")});
    } else {
        // The target folder's listing shows the file the upload replaces: a longer one, so that no
        // resume is offered.
        steps.push_back({"TYPE A", Answer("200 ok")});
        steps.push_back({"PASV", passive});
        steps.push_back({"LIST", [](CFakeFtpServer& server) { server.SendData(FileLine(30000, "f.bin")); }});
    }
    steps.push_back({"TYPE I", Answer("200 ok")});
    steps.push_back({"PASV", passive});
    if (bDownload) {
        steps.push_back({"RETR f.bin", [strData](CFakeFtpServer& server) { server.SendData(strData); }});
    } else {
        steps.push_back({"STOR .f.bin.volmar-part", [](CFakeFtpServer& server) { server.ReceiveData(); }});
        steps.push_back({"RNFR .f.bin.volmar-part", Answer("350 ready")});
        steps.push_back({"RNTO f.bin", Answer("250 renamed")});
    }
    steps.push_back({"QUIT", Answer("221 bye")});
    return steps;
}

} // namespace

// Whatever the server does wrong, at whichever step of the job: the job ends within its time limits
// with a failure it names, and the file it was to replace keeps its bytes: the local one of a
// download, and the server's of an upload, which is never written or deleted under its own name (the
// copy goes under a hidden name and is renamed over it). Only a fault after the file is complete (at
// QUIT) leaves the job successful, with the new file.
TEST_F(TransferFaults, ServerFaultAtAnyStepEndsTheJobAndLosesNothing) {
    const std::string strRemote = RandomBytes(20000, 101);
    // Longer than the remote file, so that no resume is offered.
    const std::string strOld = RandomBytes(30000, 102);
    for (bool bDownload : {true, false}) {
        const std::vector<SConversationStep> steps = Conversation(bDownload, strRemote);
        for (std::size_t nFaultAt = 0; nFaultAt < steps.size(); ++nFaultAt) {
            for (EStepFault eFault :
                 {EStepFault::Close, EStepFault::Silence, EStepFault::EndlessLine, EStepFault::Garbage}) {
                const std::string strStep =
                    steps[nFaultAt].strCommand.empty() ? "the greeting" : steps[nFaultAt].strCommand;
                SCOPED_TRACE(std::string(bDownload ? "download" : "upload") + ": the server " +
                             FaultName(eFault) + " at " + strStep);
                CFakeFtpServer server;
                for (std::size_t i = 0; i < nFaultAt; ++i) {
                    if (!steps[i].strCommand.empty())
                        server.Expect(steps[i].strCommand);
                    steps[i].answer(server);
                }
                if (!steps[nFaultAt].strCommand.empty())
                    server.Expect(steps[nFaultAt].strCommand);
                switch (eFault) {
                case EStepFault::Close:
                    server.Close();
                    break;
                case EStepFault::Silence:
                    server.Delay(4000ms);
                    break;
                case EStepFault::EndlessLine:
                    server.SendEndless("x");
                    break;
                case EStepFault::Garbage:
                    server.Send(std::string("\x01\xfe\xff not a reply\r\n", 17)).Close();
                    break;
                }
                ASSERT_TRUE(server.Start());
                CTempFolder local("bivane-transfer-step-fault");
                const fs::path file = local.Path() / "f.bin";
                WriteLocal(file, bDownload ? strOld : strRemote);
                STransferJob record = STransferJob::Of(bDownload ? EJobKind::Download : EJobKind::Upload);
                if (bDownload) {
                    record.LocalFolder() = local.Path().string();
                    record.entries = {FileEntry("f.bin", strRemote.size())};
                } else {
                    record.entries = {LocalEntry(file)};
                }
                record.bConfirmReplace = false;
                AimAt(record, server);
                // Shorter still than ShortTimeouts(): a third of the cases wait for the reply limit.
                record.timeouts = {300ms, 3000ms, 300ms, 300ms};
                record.RemoteFolder() = "/";
                record.nRetries = 1;
                const std::unique_ptr<CTransferThread> pJob = MakeTransferThread(std::move(record));
                CScriptedObserver observer;
                const auto start = std::chrono::steady_clock::now();
                ASSERT_TRUE(RunJob(*pJob, observer, 20s));
                EXPECT_LT(Since(start), 8s) << "the job's limits are 0.3 s for a reply, 3 s to connect";

                const bool bComplete = steps[nFaultAt].strCommand == "QUIT";
                EXPECT_EQ(observer.m_bSuccess, bComplete) << observer.m_strResult;
                EXPECT_EQ(pJob->Succeeded(), bComplete);
                EXPECT_FALSE(observer.m_strResult.empty());
                if (!bComplete) {
                    const std::string strDone = Tx(bDownload ? T::DownloadComplete : T::UploadComplete);
                    EXPECT_NE(observer.m_strResult, strDone);
                    // A job that failed as a whole says why in its result; one whose file failed
                    // names the file and its reason. The trace says it too.
                    if (observer.m_failed.empty()) {
                        EXPECT_TRUE(TraceSays(observer, observer.m_strResult)) << observer.m_strResult;
                    } else {
                        ASSERT_EQ(observer.m_failed.size(), 1u);
                        const auto& [strName, strReason] = observer.m_failed[0];
                        EXPECT_THAT(strName, EndsWith("f.bin"));
                        EXPECT_FALSE(strReason.empty());
                        EXPECT_TRUE(TraceSays(observer, strReason)) << strReason;
                    }
                }
                std::map<std::string, std::string> expected = {
                    {"f.bin", bDownload && !bComplete ? strOld : strRemote}};
                ExpectSameTree(expected, TreeOf(local.Path()));
                server.Stop();
                if (!bDownload && bComplete) {
                    EXPECT_THAT(server.Uploads(), ElementsAre(strRemote));
                }
                if (!bDownload) {
                    EXPECT_THAT(server.Commands(), Not(Contains("STOR f.bin")));
                    EXPECT_THAT(server.Commands(), Not(Contains("DELE f.bin")));
                }
            }
        }
    }
}

// A server that refuses the connection itself (nothing listens on its port): every attempt fails at
// once, and the job ends with the reason.
TEST_F(TransferFaults, RefusedConnectionEndsTheJobWithTheReason) {
    CFakeFtpServer unused;
    ASSERT_TRUE(unused.Start());
    const int nPort = unused.Port();
    unused.Stop(); // nothing listens there now
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    AimAt(jobRecord, unused);
    jobRecord.Remote().nPort = nPort;
    jobRecord.timeouts = ShortTimeouts();
    jobRecord.RemoteFolder() = "/";
    jobRecord.LocalFolder() = m_local.Path().string();
    jobRecord.entries = {FileEntry("a.txt", 1)};
    jobRecord.nRetries = 2;
    jobRecord.nRetryDelay = 1;
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer, 20s));

    EXPECT_EQ(m_observer.m_strResult, Tx(FtpTexts::CannotConnect));
    EXPECT_FALSE(m_observer.m_bSuccess);
    EXPECT_THAT(m_observer.FirstLines(),
                Contains(FormatTextArgs(T::CannotConnectTo, {unused.Host(), "1", "2"})));
    EXPECT_THAT(TreeOf(m_local.Path()), IsEmpty());
}

// A download onto a disk that fills up: the file that does not fit fails with the reason, the file it
// was to replace keeps its bytes, no partial copy is left, and the next file still comes. Needs a
// small tmpfs of its own, so it is skipped where mounting is not allowed.
TEST_F(TransferFaults, FullDiskFailsTheFileAndKeepsTheOldOne) {
    const fs::path disk = m_local.Path() / "small-disk";
    fs::create_directory(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    struct SUnmount {
        fs::path path;
        ~SUnmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};
    const std::string strBig = RandomBytes(3u << 20, 111);
    const std::string strOld = RandomBytes(512 * 1024, 112);
    const std::string strSmall = RandomBytes(1000, 113);
    FakeLogin(m_server)
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("RETR big.bin")
        .SendData(strBig, {.strFinalReply = "426 Connection closed; transfer aborted."})
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("RETR small.bin")
        .SendData(strSmall)
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(m_server.Start());
    WriteLocal(disk / "big.bin", strOld);
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    Prepare(jobRecord, disk, {FileEntry("big.bin", strBig.size()), FileEntry("small.bin", strSmall.size())});
    jobRecord.bConfirmReplace = false;
    m_observer.m_resumeAnswers = {EResumeAnswer::No}; // the old file is smaller: replace it whole
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer, 30s));

    EXPECT_EQ(m_observer.m_strResult, FormatTextArgs(T::DownloadFailedFiles, {"1"}));
    ASSERT_EQ(m_observer.m_failed.size(), 1u);
    EXPECT_EQ(m_observer.m_failed[0].first, "big.bin");
    EXPECT_THAT(m_observer.m_failed[0].second, HasSubstr(std::strerror(ENOSPC)))
        << "the reason a user can act on";
    ExpectSameTree({{"big.bin", strOld}, {"small.bin", strSmall}}, TreeOf(disk));
}
