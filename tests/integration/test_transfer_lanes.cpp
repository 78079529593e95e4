// What a job tells of its files and what it leaves for another try: the file counts of the progress,
// the login notice, the retry of the failed files (to the same places, files below selected folders
// included), and jobs that copy several files at once over logins of their own. Against pyftpdlib,
// whose log counts the logins, and the scripted server, whose transcripts pin what a retry sends.

#include "TransferJobHarness.h"

#include "FakeFtpServer.h"
#include "PyftpdServer.h"
#include "TempFolder.h"

#include "transfer/DownloadThread.h"
#include "transfer/DownloadUploadThread.h"
#include "transfer/TransferTexts.h"
#include "transfer/UploadThread.h"
#include "util/Format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;
using namespace transfer_test;
namespace T = TransferTexts;

namespace {

enum class EKind { Download, Upload, Relay };

const char* NameOf(EKind eKind) {
    switch (eKind) {
    case EKind::Download:
        return "download";
    case EKind::Upload:
        return "upload";
    case EKind::Relay:
        return "relay";
    }
    return "";
}

struct SLaneCase {
    EKind eKind;
    int nParallel;
};

std::string CaseName(const ::testing::TestParamInfo<SLaneCase>& info) {
    return std::string(NameOf(info.param.eKind)) + "_" + std::to_string(info.param.nParallel);
}

// Files at the top, one and two levels down, an empty file and an empty folder; several blocks of the
// engine in two of them.
const std::map<std::string, std::string>& SourceFiles() {
    static const std::map<std::string, std::string> files = {
        {"a.txt", "alpha\n"},
        {"empty.dat", ""},
        {"sub/b.txt", "bravo"},
        {"sub/c.bin", RandomBytes(700 * 1024 + 3, 5)},
        {"sub/deeper/d.bin", RandomBytes(1200 * 1024 + 1, 6)},
        {"sub/deeper/e.txt", "echo"},
        {"f.txt", "foxtrot"},
    };
    return files;
}

std::size_t LoginsIn(const std::string& strLog, const std::string& strUser) {
    const std::string strLine = "USER '" + strUser + "' logged in";
    std::size_t nCount = 0;
    for (std::size_t n = strLog.find(strLine); n != std::string::npos; n = strLog.find(strLine, n + 1))
        ++nCount;
    return nCount;
}

// The file counts of the progress: 0 of 0 until the job has collected, then a fixed total and a
// done count that never goes back and ends at the total; OnLoggedIn once, before the total is known.
void ExpectFileCounts(const CScriptedObserver& observer, std::uint64_t nFiles) {
    EXPECT_EQ(observer.m_nLoggedIn, 1);
    ASSERT_FALSE(observer.m_progress.empty());
    std::uint64_t nLastDone = 0;
    bool bTotalKnown = false;
    for (std::size_t i = 0; i < observer.m_progress.size(); ++i) {
        const SProgress& progress = observer.m_progress[i];
        if (i < observer.m_nProgressBeforeLogin) {
            EXPECT_EQ(progress.nTotalFiles, 0u) << "report " << i << " came before the login";
        }
        if (progress.nTotalFiles == 0) {
            EXPECT_FALSE(bTotalKnown) << "report " << i << " lost the total";
            EXPECT_EQ(progress.nDoneFiles, 0u) << "report " << i;
            continue;
        }
        bTotalKnown = true;
        EXPECT_EQ(progress.nTotalFiles, nFiles) << "report " << i;
        EXPECT_GE(progress.nDoneFiles, nLastDone) << "report " << i << " went backwards";
        EXPECT_LE(progress.nDoneFiles, progress.nTotalFiles) << "report " << i;
        nLastDone = progress.nDoneFiles;
    }
    EXPECT_EQ(observer.m_progress.back().nTotalFiles, nFiles);
    EXPECT_EQ(observer.m_progress.back().nDoneFiles, nFiles);
}

// One pyftpdlib with the source tree at /src/tree; a download goes to <local>/dl, an upload from
// <local>/up/tree to /dst, a relay from /src to /dst on the same server.
class TransferLanes : public ::testing::TestWithParam<SLaneCase> {
protected:
    void SetUp() override {
        SetTextLanguage(ELanguage::English);
        for (const auto& [strPath, strContent] : SourceFiles()) {
            m_server.MakeFile("src/tree/" + strPath, strContent);
            WriteLocal(m_local.Path() / "up/tree" / strPath, strContent);
        }
        m_server.MakeFolder("src/tree/empty folder");
        fs::create_directories(m_local.Path() / "up/tree/empty folder");
        m_server.MakeFolder("dst");
        fs::create_directories(m_local.Path() / "dl");
        ASSERT_TRUE(m_server.Start()) << m_server.Error();
    }

    std::unique_ptr<CTransferThread> MakeJob() {
        const SLaneCase& c = GetParam();
        STransferJob record;
        if (c.eKind == EKind::Download) {
            record = STransferJob::Of(EJobKind::Download);
            record.RemoteFolder() = "/src";
            record.LocalFolder() = (m_local.Path() / "dl").string();
            record.entries = {FolderEntry("tree")};
            record.bConfirmReplace = false;
        } else if (c.eKind == EKind::Upload) {
            record = STransferJob::Of(EJobKind::Upload);
            record.RemoteFolder() = "/dst";
            record.entries = {LocalEntry(m_local.Path() / "up/tree")};
        } else {
            record = STransferJob::Of(EJobKind::Relay);
            record.source.login.strHost = record.target.login.strHost = m_server.Host();
            record.source.login.user = record.target.login.user = m_server.User();
            record.source.login.password = record.target.login.password = m_server.Password();
            record.source.login.nPort = record.target.login.nPort = m_server.Port();
            record.source.login.bPassive = record.target.login.bPassive = true;
            record.source.strFolder = "/src";
            record.target.strFolder = "/dst";
            record.entries = {FolderEntry("tree")};
        }
        AimAt(record, m_server, true);
        record.nParallel = c.nParallel;
        return MakeTransferThread(std::move(record));
    }

    // Where the copy of the tree lands.
    fs::path CopyOfTree() const {
        return GetParam().eKind == EKind::Download ? m_local.Path() / "dl/tree" : m_server.PathOf("dst/tree");
    }

    // The logins one run of the job makes: one per lane, two of them for a relay.
    std::size_t LoginsPerRun(int nLanes) const {
        return static_cast<std::size_t>(nLanes) * (GetParam().eKind == EKind::Relay ? 2 : 1);
    }

    CPyftpdServer m_server;
    CTempFolder m_local{"bivane-transfer-lanes"};
};

TEST_P(TransferLanes, CopiesTheTreeOverItsLoginsAndCountsItsFiles) {
    std::unique_ptr<CTransferThread> pJob = MakeJob();
    CScriptedObserver observer;
    ASSERT_TRUE(RunJob(*pJob, observer));

    EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
    EXPECT_THAT(observer.m_failed, IsEmpty());
    ExpectProgressWellFormed(observer, true);
    ExpectFileCounts(observer, SourceFiles().size());
    ExpectSameTree(m_server.PathOf("src/tree"), CopyOfTree());
    EXPECT_EQ(LoginsIn(m_server.Log(), m_server.User()), LoginsPerRun(GetParam().nParallel))
        << m_server.Log();
    EXPECT_EQ(pJob->MakeRetry(), nullptr) << "nothing failed";
}

// Two files of the tree cannot be written where they go (a folder is in the way: on the local disk
// for a download, on the server otherwise). The retry holds exactly those two, as paths below the
// job's folder, with the job's record; once the way is clear it copies them to their places and
// nothing else.
TEST_P(TransferLanes, RetryCopiesExactlyTheFailedFiles) {
    const SLaneCase& c = GetParam();
    const std::vector<std::string> arrBlocked = {"a.txt", "sub/deeper/e.txt"};
    for (const std::string& strPath : arrBlocked)
        fs::create_directories(CopyOfTree() / strPath);

    std::unique_ptr<CTransferThread> pJob = MakeJob();
    CScriptedObserver observer;
    ASSERT_TRUE(RunJob(*pJob, observer));
    EXPECT_FALSE(observer.m_bSuccess);
    EXPECT_EQ(pJob->FailedCount(), 2) << observer.m_strResult;
    ExpectFileCounts(observer, SourceFiles().size());

    std::unique_ptr<CTransferThread> pRetry = pJob->MakeRetry();
    ASSERT_NE(pRetry, nullptr);
    std::vector<std::string> arrExpected;
    for (const std::string& strPath : arrBlocked)
        arrExpected.push_back(c.eKind == EKind::Upload ? (m_local.Path() / "up/tree" / strPath).string()
                                                       : "tree/" + strPath);
    std::vector<std::string> arrEntries;
    for (const CFileStatus& entry : pRetry->Record().entries) {
        arrEntries.push_back(entry.m_szFullName);
        EXPECT_FALSE(entry.m_attribute & FILE_ATTRIBUTE_FOLDER) << entry.m_szFullName;
        EXPECT_EQ(entry.m_size,
                  SourceFiles().at(entry.m_szFullName.substr(entry.m_szFullName.find("tree/") + 5)).size())
            << entry.m_szFullName;
    }
    EXPECT_THAT(arrEntries, UnorderedElementsAreArray(arrExpected));
    EXPECT_EQ(pRetry->m_pObserver, nullptr);
    EXPECT_EQ(pRetry->Record().Remote().strHost, pJob->Record().Remote().strHost);
    EXPECT_EQ(pRetry->Record().Remote().nPort, pJob->Record().Remote().nPort);
    EXPECT_EQ(pRetry->Record().Remote().password, pJob->Record().Remote().password);
    EXPECT_EQ(pRetry->Record().nParallel, c.nParallel);
    EXPECT_EQ(pRetry->Record().RemoteFolder(), pJob->Record().RemoteFolder());

    for (const std::string& strPath : arrBlocked)
        fs::remove_all(CopyOfTree() / strPath);
    const std::size_t nLoginsBefore = LoginsIn(m_server.Log(), m_server.User());
    CScriptedObserver retried;
    ASSERT_TRUE(RunJob(*pRetry, retried));
    EXPECT_TRUE(retried.m_bSuccess) << retried.m_strResult;
    ExpectFileCounts(retried, arrBlocked.size());
    ExpectSameTree(m_server.PathOf("src/tree"), CopyOfTree());
    // Two files take two lanes at the most.
    EXPECT_EQ(LoginsIn(m_server.Log(), m_server.User()) - nLoginsBefore,
              LoginsPerRun(std::min(c.nParallel, 2)));
    EXPECT_EQ(pRetry->MakeRetry(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(, TransferLanes,
                         ::testing::Values(SLaneCase{EKind::Download, 1}, SLaneCase{EKind::Download, 3},
                                           SLaneCase{EKind::Upload, 1}, SLaneCase{EKind::Upload, 3},
                                           SLaneCase{EKind::Relay, 1}, SLaneCase{EKind::Relay, 3}),
                         CaseName);

// Cancelling a job of three lanes while they copy ends every one of them at once and leaves no
// partial file behind.
TEST(TransferLanesCancel, EndsEveryLane) {
    SetTextLanguage(ELanguage::English);
    CPyftpdServer server;
    for (int i = 0; i < 6; ++i)
        server.MakeSparseFile("big/" + std::to_string(i) + ".bin", 400ULL << 20);
    ASSERT_TRUE(server.Start()) << server.Error();
    CTempFolder local("bivane-lanes-cancel");
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    AimAt(jobRecord, server, true);
    jobRecord.RemoteFolder() = "/";
    jobRecord.LocalFolder() = local.Path().string();
    jobRecord.entries = {FolderEntry("big")};
    jobRecord.nParallel = 3;
    CScriptedObserver observer;
    CDownloadThread job(std::move(jobRecord));
    job.m_pObserver = &observer;
    ASSERT_TRUE(job.Start());
    // Every lane has begun a file of its own, and some bytes have come.
    ASSERT_TRUE(observer.WaitUntil(
        [&] {
            std::set<std::string> files;
            for (const SLine& line : observer.m_lines)
                if (line.eLine == ELine::First && line.strText.starts_with("Copying '"))
                    files.insert(line.strText);
            return files.size() == 3 && !observer.m_progress.empty() &&
                   observer.m_progress.back().nDoneBytes > (8u << 20);
        },
        60s));
    job.Cancel();
    ASSERT_TRUE(observer.WaitDone(10s));
    job.Wait();
    EXPECT_EQ(observer.m_strResult, Tx(T::DownloadCancelled));
    // No lane went on to take its file to the end (each is 400 MiB; a few MiB had come when the job
    // was cancelled): the server tells of every RETR whether it completed. None left a partial file.
    EXPECT_THAT(server.Log(), Not(HasSubstr("completed=1"))) << server.Log();
    ExpectSameTree({{"big/", ""}}, TreeOf(local.Path()));
}

namespace {

// Answers the replace question Yes, but only after the server has ended the idle logins.
class CSlowAnswerObserver : public CScriptedObserver {
public:
    EReplaceAnswer AskReplace(const SReplaceQuestion& question) override {
        std::this_thread::sleep_for(3s);
        return CScriptedObserver::AskReplace(question);
    }
};

} // namespace

// While a question waits, the server ends the logins that are idle (421 after a second here): a
// lane that lost its login logs in again and copies the file it had; none is dropped.
TEST(TransferLanesLogins, LaneThatLostItsLoginCopiesItsFileOnANewOne) {
    SetTextLanguage(ELanguage::English);
    CPyftpdServer server;
    server.SetIdleTimeout(1);
    std::map<std::string, std::string> files;
    for (int i = 0; i < 4; ++i)
        files["f" + std::to_string(i) + ".bin"] = RandomBytes(200000 + static_cast<std::size_t>(i), 90 + i);
    for (const auto& [strName, strContent] : files)
        server.MakeFile(strName, strContent);
    ASSERT_TRUE(server.Start()) << server.Error();
    for (int nParallel : {1, 2}) {
        SCOPED_TRACE(std::to_string(nParallel) + " lanes");
        CTempFolder local("bivane-lanes-idle");
        WriteLocal(local.Path() / "f1.bin", std::string(300000, 'o')); // larger: the replace question
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        AimAt(jobRecord, server, true);
        jobRecord.RemoteFolder() = "/";
        jobRecord.LocalFolder() = local.Path().string();
        for (const auto& [strName, strContent] : files)
            jobRecord.entries.push_back(FileEntry(strName, strContent.size()));
        jobRecord.nParallel = nParallel;
        CSlowAnswerObserver observer;
        observer.m_replaceAnswers = {EReplaceAnswer::Yes};
        CDownloadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer));

        EXPECT_EQ(observer.m_strResult, Tx(T::DownloadComplete)) << server.Log();
        EXPECT_THAT(observer.m_failed, IsEmpty());
        EXPECT_EQ(observer.m_replaceQuestions.size(), 1u);
        ExpectSameTree(files, TreeOf(local.Path()));
        EXPECT_THAT(observer.Trace(ETraceKind::Info),
                    testing::Contains(HasSubstr(FormatTextArgs(T::Reconnecting, {server.Host()}))));
        EXPECT_THAT(server.Log(), HasSubstr("Control connection timed out"));
    }
}

// A server that takes one login from an address at a time: the job's further lanes are refused at
// their login, say so in the trace, and the first lane copies everything.
TEST(TransferLanesLogins, RefusedLoginsLeaveTheWorkToTheFirst) {
    SetTextLanguage(ELanguage::English);
    CPyftpdServer server;
    server.SetMaxConnectionsPerAddress(1);
    for (const auto& [strPath, strContent] : SourceFiles())
        server.MakeFile("src/tree/" + strPath, strContent);
    ASSERT_TRUE(server.Start()) << server.Error();
    // The fixture's own look at the greeting must be gone before the job's first login.
    auto count = [&](const char* pszText) {
        const std::string strLog = server.Log();
        std::size_t nCount = 0;
        for (std::size_t n = strLog.find(pszText); n != std::string::npos; n = strLog.find(pszText, n + 1))
            ++nCount;
        return nCount;
    };
    for (int i = 0; i < 200 && count("FTP session closed") < count("FTP session opened"); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(count("FTP session closed"), count("FTP session opened")) << server.Log();

    CTempFolder local("bivane-lanes-refused");
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    AimAt(jobRecord, server, true);
    jobRecord.RemoteFolder() = "/src";
    jobRecord.LocalFolder() = local.Path().string();
    jobRecord.entries = {FolderEntry("tree")};
    jobRecord.nParallel = 3;
    CScriptedObserver observer;
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer));

    EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
    ExpectSameTree(server.PathOf("src/tree"), local.Path() / "tree");
    ExpectFileCounts(observer, SourceFiles().size());
    EXPECT_EQ(LoginsIn(server.Log(), server.User()), 1u);
    std::size_t nRefused = 0;
    std::string strErrors;
    for (const std::string& strLine : observer.Trace(ETraceKind::Error)) {
        strErrors += strLine + "\n";
        // Each refusal is named by its lane, which the lines of several logins carry.
        if ((strLine.starts_with("[lane 2] ") || strLine.starts_with("[lane 3] ")) &&
            strLine.find("] Another login to " + server.Host() + " failed (") != std::string::npos)
            ++nRefused;
    }
    EXPECT_EQ(nRefused, 2u) << strErrors;
}

// ---- against the scripted server --------------------------------------------------------------------

class TransferRetryScript : public ::testing::Test {
protected:
    void SetUp() override { SetTextLanguage(ELanguage::English); }

    void Prepare(STransferJob& record, CFakeFtpServer& server) {
        AimAt(record, server);
        record.timeouts = {1000ms, 3000ms, 1000ms};
        record.bVerify = false;
        record.bKeepTimes = false;
    }

    CTempFolder m_local{"bivane-transfer-retry"};
};

// The server refuses one of two files; the retry asks for that one alone, in its folder.
TEST_F(TransferRetryScript, DownloadRetriesTheRefusedFileInItsFolder) {
    CFakeFtpServer first;
    FakeLogin(first)
        .Expect("CWD /pub")
        .Reply("250 ok")
        .Expect("CWD /pub")
        .Reply("250 ok")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("RETR a.txt")
        .SendData("aaa")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("RETR b.txt")
        .Reply("550 b.txt: busy")
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(first.Start());
    fs::create_directories(m_local.Path() / "dl");
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    Prepare(jobRecord, first);
    jobRecord.RemoteFolder() = "/pub";
    jobRecord.LocalFolder() = (m_local.Path() / "dl").string();
    jobRecord.entries = {FileEntry("a.txt", 3), FileEntry("b.txt", 4)};
    CScriptedObserver observer;
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer, 30s));
    first.Stop();
    EXPECT_THAT(first.Errors(), IsEmpty());
    EXPECT_EQ(observer.m_strResult, FormatTextArgs(T::DownloadFailedFiles, {"1"}));
    EXPECT_EQ(observer.m_progress.back().nDoneFiles, 2u);

    std::unique_ptr<CTransferThread> pRetry = job.MakeRetry();
    ASSERT_NE(pRetry, nullptr);
    ASSERT_EQ(pRetry->Record().entries.size(), 1u);
    EXPECT_EQ(pRetry->Record().entries[0].m_szFullName, "b.txt");
    EXPECT_EQ(pRetry->Record().entries[0].m_size, 4u);

    CFakeFtpServer second;
    FakeLogin(second)
        .Expect("CWD /pub")
        .Reply("250 ok")
        .Expect("CWD /pub")
        .Reply("250 ok")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("RETR b.txt")
        .SendData("bbbb")
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(second.Start());
    // The retry goes to the second server: a job of its record with that port.
    STransferJob retryRecord = pRetry->Record();
    retryRecord.Remote().nPort = second.Port();
    pRetry = MakeTransferThread(std::move(retryRecord));
    CScriptedObserver retried;
    ASSERT_TRUE(RunJob(*pRetry, retried, 30s));
    second.Stop();
    EXPECT_THAT(second.Errors(), IsEmpty());
    EXPECT_TRUE(retried.m_bSuccess) << retried.m_strResult;
    ExpectSameTree({{"a.txt", "aaa"}, {"b.txt", "bbbb"}}, TreeOf(m_local.Path() / "dl"));
}

// An entry that is a path below the remote folder: the job enters its folder and writes it to the
// same path below the target, making the local folders on the way.
TEST_F(TransferRetryScript, DownloadTakesAPathBelowTheFolder) {
    CFakeFtpServer server;
    FakeLogin(server)
        .Expect("CWD /pub")
        .Reply("250 ok")
        .Expect("CWD /pub/tree/sub/")
        .Reply("250 ok")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("RETR x.bin")
        .SendData("xx")
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(server.Start());
    fs::create_directories(m_local.Path() / "dl");
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    Prepare(jobRecord, server);
    jobRecord.RemoteFolder() = "/pub";
    jobRecord.LocalFolder() = (m_local.Path() / "dl").string();
    jobRecord.entries = {FileEntry("tree/sub/x.bin", 2)};
    CScriptedObserver observer;
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer, 30s));
    server.Stop();
    EXPECT_THAT(server.Errors(), IsEmpty());
    EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
    ExpectSameTree({{"tree/", ""}, {"tree/sub/", ""}, {"tree/sub/x.bin", "xx"}},
                   TreeOf(m_local.Path() / "dl"));
}

// Paths that would lead out of the target are refused before anything is asked of the server, and
// are failed files the retry holds again.
TEST_F(TransferRetryScript, PathsThatLeaveTheTargetAreRefused) {
    for (const char* pszPath : {"../x.txt", "tree/../../x.txt", "tree/..", "tree/sub/", "a\\..\\b/c"}) {
        SCOPED_TRACE(pszPath);
        CFakeFtpServer server;
        FakeLogin(server).Expect("CWD /pub").Reply("250 ok").Expect("QUIT").Reply("221 bye");
        ASSERT_TRUE(server.Start());
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        Prepare(jobRecord, server);
        jobRecord.RemoteFolder() = "/pub";
        jobRecord.LocalFolder() = (m_local.Path() / "dl").string();
        jobRecord.entries = {FileEntry(pszPath, 1)};
        CScriptedObserver observer;
        CDownloadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));
        server.Stop();
        EXPECT_THAT(server.Errors(), IsEmpty());
        EXPECT_THAT(observer.m_failed,
                    ElementsAre(std::pair{std::string(pszPath), FormatTextArgs(T::UnsafeName, {pszPath})}));
        EXPECT_EQ(observer.m_progress.back().nDoneFiles, 1u);
        EXPECT_EQ(observer.m_progress.back().nTotalFiles, 1u);
        std::unique_ptr<CTransferThread> pRetry = job.MakeRetry();
        ASSERT_NE(pRetry, nullptr);
        ASSERT_EQ(pRetry->Record().entries.size(), 1u);
        EXPECT_EQ(pRetry->Record().entries[0].m_szFullName, pszPath);
        EXPECT_FALSE(fs::exists(m_local.Path() / "x.txt"));
    }
}

// The server refuses to store a file in a subfolder; the retry, with the upload's local folder,
// makes the remote folders on the way again and stores that file alone.
TEST_F(TransferRetryScript, UploadRetriesTheRefusedFileInItsSubfolder) {
    const fs::path tree = m_local.Path() / "tree";
    WriteLocal(tree / "sub/b.txt", "bee");
    CFakeFtpServer first;
    FakeLogin(first)
        .Expect("CWD /up")
        .Reply("250 ok")
        .Expect("MKD /up/tree")
        .Reply("257 made")
        .Expect("MKD /up/tree/sub")
        .Reply("257 made")
        .Expect("CWD /up/tree/sub/")
        .Reply("250 ok")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("STOR b.txt")
        .Reply("553 b.txt: name refused")
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(first.Start());
    STransferJob jobRecord = STransferJob::Of(EJobKind::Upload);
    Prepare(jobRecord, first);
    jobRecord.RemoteFolder() = "/up";
    jobRecord.entries = {LocalEntry(tree)};
    CScriptedObserver observer;
    CUploadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer, 30s));
    first.Stop();
    EXPECT_THAT(first.Errors(), IsEmpty());
    EXPECT_EQ(observer.m_strResult, FormatTextArgs(T::UploadFailedFiles, {"1"}));

    std::unique_ptr<CTransferThread> pRetry = job.MakeRetry();
    ASSERT_NE(pRetry, nullptr);
    EXPECT_EQ(pRetry->Record().LocalFolder(), m_local.Path().string());
    ASSERT_EQ(pRetry->Record().entries.size(), 1u);
    EXPECT_EQ(pRetry->Record().entries[0].m_szFullName, (tree / "sub/b.txt").string());

    CFakeFtpServer second;
    FakeLogin(second)
        .Expect("CWD /up")
        .Reply("250 ok")
        .Expect("MKD /up/tree")
        .Reply("550 exists")
        .Expect("MKD /up/tree/sub")
        .Reply("550 exists")
        .Expect("CWD /up/tree/sub/")
        .Reply("250 ok");
    EmptyTargetListing(second)
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("STOR b.txt")
        .ReceiveData()
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(second.Start());
    // The retry goes to the second server: a job of its record with that port.
    STransferJob retryRecord = pRetry->Record();
    retryRecord.Remote().nPort = second.Port();
    pRetry = MakeTransferThread(std::move(retryRecord));
    CScriptedObserver retried;
    ASSERT_TRUE(RunJob(*pRetry, retried, 30s));
    second.Stop();
    EXPECT_THAT(second.Errors(), IsEmpty());
    EXPECT_TRUE(retried.m_bSuccess) << retried.m_strResult;
    EXPECT_THAT(second.Uploads(), ElementsAre("bee"));
}

// An upload whose local folder is given takes only entries below it.
TEST_F(TransferRetryScript, UploadRefusesEntriesOutsideItsLocalFolder) {
    WriteLocal(m_local.Path() / "in/ok.txt", "ok");
    WriteLocal(m_local.Path() / "out.txt", "out");
    CFakeFtpServer server;
    FakeLogin(server).Expect("CWD /up").Reply("250 ok");
    EmptyTargetListing(server)
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("STOR ok.txt")
        .ReceiveData()
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(server.Start());
    STransferJob jobRecord = STransferJob::Of(EJobKind::Upload);
    Prepare(jobRecord, server);
    jobRecord.RemoteFolder() = "/up";
    jobRecord.LocalFolder() = (m_local.Path() / "in").string();
    const std::string strOutside = (m_local.Path() / "out.txt").string();
    const std::string strClimbing = (m_local.Path() / "in/../out.txt").string();
    jobRecord.entries = {LocalEntry(m_local.Path() / "in/ok.txt"), LocalEntry(strOutside),
                         LocalEntry(strClimbing)};
    CScriptedObserver observer;
    CUploadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer, 30s));
    server.Stop();
    EXPECT_THAT(server.Errors(), IsEmpty());
    EXPECT_THAT(server.Uploads(), ElementsAre("ok"));
    EXPECT_THAT(observer.m_failed,
                ElementsAre(std::pair{strOutside, FormatTextArgs(T::UnsafeName, {strOutside})},
                            std::pair{strClimbing, FormatTextArgs(T::UnsafeName, {strClimbing})}));
}

// Listing lines of the scripted server.
std::string ListedFile(std::size_t nSize, const std::string& strName) {
    return "-rw-r--r-- 1 u g " + std::to_string(nSize) + " Jan 1 2000 " + strName + "\r\n";
}
std::string ListedFolder(const std::string& strName) {
    return "drwxr-xr-x 2 u g 4096 Jan 1 2000 " + strName + "\r\n";
}

// A subfolder the server will not let the job into is a failed folder, the rest of the tree is
// copied; the retry collects that folder again, by its path below the remote folder, into its place.
TEST_F(TransferRetryScript, RefusedFolderIsFailedAndCollectedAgainByTheRetry) {
    CFakeFtpServer first;
    FakeLogin(first)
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
        .SendData(ListedFile(2, "ok.txt") + ListedFolder("locked"))
        .Expect("PWD")
        .Reply("257 \"/sel\" is the current directory")
        .Expect("CWD locked")
        .Reply("550 locked: permission denied")
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("CWD /sel/")
        .Reply("250 ok")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("RETR ok.txt")
        .SendData("ok")
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(first.Start());
    fs::create_directories(m_local.Path() / "dl");
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    Prepare(jobRecord, first);
    jobRecord.RemoteFolder() = "/";
    jobRecord.LocalFolder() = (m_local.Path() / "dl").string();
    jobRecord.entries = {FolderEntry("sel")};
    CScriptedObserver observer;
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer, 30s));
    first.Stop();
    EXPECT_THAT(first.Errors(), IsEmpty());
    EXPECT_THAT(observer.m_failed, ElementsAre(std::pair{std::string("/sel/locked"),
                                                         std::string("550 locked: permission denied")}));
    EXPECT_EQ(observer.m_progress.back().nTotalFiles, 1u) << "a folder is no file";

    std::unique_ptr<CTransferThread> pRetry = job.MakeRetry();
    ASSERT_NE(pRetry, nullptr);
    ASSERT_EQ(pRetry->Record().entries.size(), 1u);
    EXPECT_EQ(pRetry->Record().entries[0].m_szFullName, "sel/locked");
    EXPECT_TRUE(pRetry->Record().entries[0].m_attribute & FILE_ATTRIBUTE_FOLDER);

    CFakeFtpServer second;
    FakeLogin(second)
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("PWD")
        .Reply("257 \"/\" is the current directory")
        .Expect("CWD sel/locked")
        .Reply("250 ok")
        .Expect("PWD")
        .Reply("257 \"/sel/locked\" is the current directory")
        .Expect("TYPE A")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("LIST")
        .SendData(ListedFile(3, "x.txt"))
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("CWD /sel/locked/")
        .Reply("250 ok")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("RETR x.txt")
        .SendData("xxx")
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(second.Start());
    // The retry goes to the second server: a job of its record with that port.
    STransferJob retryRecord = pRetry->Record();
    retryRecord.Remote().nPort = second.Port();
    pRetry = MakeTransferThread(std::move(retryRecord));
    CScriptedObserver retried;
    ASSERT_TRUE(RunJob(*pRetry, retried, 30s));
    second.Stop();
    EXPECT_THAT(second.Errors(), IsEmpty());
    EXPECT_TRUE(retried.m_bSuccess) << retried.m_strResult;
    ExpectSameTree({{"sel/", ""}, {"sel/ok.txt", "ok"}, {"sel/locked/", ""}, {"sel/locked/x.txt", "xxx"}},
                   TreeOf(m_local.Path() / "dl"));
}

// A job that never got to collect (its login was refused) has nothing to try again.
TEST_F(TransferRetryScript, JobThatNeverCollectedHasNoRetry) {
    CFakeFtpServer server;
    server.Reply("220 fake ready")
        .Expect("USER bob")
        .Reply("331 password please")
        .Expect("PASS secret")
        .Reply("530 Login incorrect.");
    ASSERT_TRUE(server.Start());
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    Prepare(jobRecord, server);
    jobRecord.RemoteFolder() = "/pub";
    jobRecord.LocalFolder() = m_local.Path().string();
    jobRecord.entries = {FileEntry("a.txt", 3)};
    CScriptedObserver observer;
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer, 30s));
    EXPECT_FALSE(observer.m_bSuccess);
    EXPECT_EQ(observer.m_nLoggedIn, 0);
    EXPECT_EQ(job.MakeRetry(), nullptr);
}

} // namespace
