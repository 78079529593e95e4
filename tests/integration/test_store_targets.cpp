// Uploads and copies between servers onto files the server has already: the replace and resume
// questions a download asks of local files, and a copy that takes the old file's place only once it
// is complete and checked. The scripted server pins each command; pyftpdlib and vsftpd show what real
// servers allow (both rename over an existing file).

#include "TransferJobHarness.h"

#include "FakeFtpServer.h"
#include "PyftpdServer.h"
#include "TempFolder.h"
#include "VsftpdServer.h"

#include "transfer/DownloadUploadThread.h"
#include "transfer/StoreTargets.h"
#include "transfer/TransferTexts.h"
#include "transfer/UploadThread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using namespace transfer_test;
namespace T = TransferTexts;

namespace {

std::string Listed(std::size_t nSize, const std::string& strName) {
    return "-rw-r--r-- 1 u g " + std::to_string(nSize) + " Jan 1 2000 " + strName + "\r\n";
}

const std::string kHidden = CStoreTargets::HiddenNameOf("f.bin");

// The names in a folder, sorted; hidden ones too.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class StoreTargets : public ::testing::Test {
protected:
    void SetUp() override { SetTextLanguage(ELanguage::English); }

    // An upload of m_local/f.bin into / of the scripted server, without questions.
    void PrepareUpload(STransferJob& record, const CFakeFtpServer& server) {
        AimAt(record, server);
        record.timeouts = ShortTimeouts();
        record.RemoteFolder() = "/";
        record.bConfirmReplace = false;
        record.entries = {LocalEntry(m_local.Path() / "f.bin")};
    }

    CTempFolder m_local{"bivane-store-targets"};
};

} // namespace

// Each way an upload can end once it knows what is there (from the folder's listing, or by SIZE where
// the server offers it): the copy of a file that is there goes under a hidden name and is renamed
// over it only when complete and checked; a new file goes to its own name, and what a failure leaves
// of it is removed while the login lasts.
TEST_F(StoreTargets, UploadReplacesAFileOnlyWithACompleteCheckedCopy) {
    const std::string strData = "the new bytes";
    struct SCase {
        const char* pszName;
        bool bExisting;          // the listing shows f.bin (a longer one: no resume is offered)
        std::string strFeatures; // FEAT lines
        // After the listing: the store and what follows, QUIT included where the login lasts.
        std::function<void(CFakeFtpServer&)> steps;
        std::vector<std::string> arrCommands; // the commands of those steps
        bool bSucceeds;
        std::string strTrace; // a line the trace must hold; empty: none
    };
    const auto store = [](CFakeFtpServer& server, const std::string& strName, SFakeFtpData data = {}) {
        server.Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("STOR " + strName)
            .ReceiveData(data);
    };
    const std::vector<std::string> storeHidden = {"TYPE I", "PASV", "STOR " + kHidden};
    const std::vector<std::string> storeOwn = {"TYPE I", "PASV", "STOR f.bin"};
    const SCase cases[] = {
        {"complete: renamed over the old file", true, "",
         [&](CFakeFtpServer& server) {
             store(server, kHidden);
             server.Expect("RNFR " + kHidden).Reply("350 ok").Expect("RNTO f.bin").Reply("250 ok");
             server.Expect("QUIT").Reply("221 bye");
         },
         Joined({storeHidden, {"RNFR " + kHidden, "RNTO f.bin", "QUIT"}}), true, ""},
        {"the login dropped mid-upload: the old file stays, and so does the hidden copy", true, "",
         [&](CFakeFtpServer& server) {
             store(server, kHidden, {.strFinalReply = "", .nCutAfter = 5});
             server.Close();
         },
         storeHidden, false, FormatTextArgs(T::HiddenCopyLeftOnServer, {kHidden, "f.bin"})},
        {"refused after the data: the hidden copy goes", true, "",
         [&](CFakeFtpServer& server) {
             store(server, kHidden, {.strFinalReply = "451 local error"});
             server.Expect("DELE " + kHidden).Reply("250 ok").Expect("QUIT").Reply("221 bye");
         },
         Joined({storeHidden, {"DELE " + kHidden, "QUIT"}}), false, ""},
        {"the check fails twice: the hidden copy goes", true, " SIZE\r\n",
         [&](CFakeFtpServer& server) {
             store(server, kHidden);
             server.Expect("SIZE " + kHidden).Reply("213 1");
             store(server, kHidden);
             server.Expect("SIZE " + kHidden).Reply("213 1");
             server.Expect("DELE " + kHidden).Reply("250 ok").Expect("QUIT").Reply("221 bye");
         },
         Joined(
             {storeHidden, {"SIZE " + kHidden}, storeHidden, {"SIZE " + kHidden, "DELE " + kHidden, "QUIT"}}),
         false, ""},
        {"no rename over an existing file: the old one is deleted just before it", true, "",
         [&](CFakeFtpServer& server) {
             store(server, kHidden);
             server.Expect("RNFR " + kHidden).Reply("350 ok").Expect("RNTO f.bin").Reply("553 exists");
             server.Expect("DELE f.bin").Reply("250 ok");
             server.Expect("RNFR " + kHidden).Reply("350 ok").Expect("RNTO f.bin").Reply("250 ok");
             server.Expect("QUIT").Reply("221 bye");
         },
         Joined({storeHidden,
                 {"RNFR " + kHidden, "RNTO f.bin", "DELE f.bin", "RNFR " + kHidden, "RNTO f.bin", "QUIT"}}),
         true, FormatTextArgs(T::DeletedBeforeRename, {"f.bin"})},
        {"no rename at all: the file is written under its own name", true, "",
         [&](CFakeFtpServer& server) {
             store(server, kHidden);
             server.Expect("RNFR " + kHidden).Reply("502 not implemented");
             server.Expect("DELE " + kHidden).Reply("250 ok");
             store(server, "f.bin");
             server.Expect("QUIT").Reply("221 bye");
         },
         Joined({storeHidden, {"RNFR " + kHidden, "DELE " + kHidden}, storeOwn, {"QUIT"}}), true,
         FormatTextArgs(T::NoRenameWritesInPlace, {"f.bin"})},
        {"a new file goes to its own name", false, "",
         [&](CFakeFtpServer& server) {
             store(server, "f.bin");
             server.Expect("QUIT").Reply("221 bye");
         },
         Joined({storeOwn, {"QUIT"}}), true, ""},
        {"a new file SIZE finds missing goes to its own name", false, " SIZE\r\n",
         [&](CFakeFtpServer& server) {
             store(server, "f.bin");
             server.Expect("SIZE f.bin").Reply("213 13").Expect("QUIT").Reply("221 bye");
         },
         Joined({storeOwn, {"SIZE f.bin", "QUIT"}}), true, FormatTextArgs(T::VerifiedSize, {"13"})},
        {"a new file refused after the data: its partial goes", false, "",
         [&](CFakeFtpServer& server) {
             store(server, "f.bin", {.strFinalReply = "451 local error"});
             server.Expect("DELE f.bin").Reply("250 ok").Expect("QUIT").Reply("221 bye");
         },
         Joined({storeOwn, {"DELE f.bin", "QUIT"}}), false, ""},
        {"a new file refused outright: nothing was written, nothing is deleted", false, "",
         [&](CFakeFtpServer& server) {
             server.Expect("TYPE I").Reply("200 ok").Expect("PASV").Passive().Expect("STOR f.bin");
             server.Reply("553 not allowed").Expect("QUIT").Reply("221 bye");
         },
         Joined({storeOwn, {"QUIT"}}), false, ""},
        {"a new file whose login dropped: its partial stays for a resume", false, "",
         [&](CFakeFtpServer& server) {
             store(server, "f.bin", {.strFinalReply = "", .nCutAfter = 5});
             server.Close();
         },
         storeOwn, false, FormatTextArgs(T::PartialLeftOnServer, {"f.bin"})},
    };
    WriteLocal(m_local.Path() / "f.bin", strData);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CFakeFtpServer server;
        // What is there: by SIZE where the server offers it (one file goes to the folder), else by the
        // folder's listing.
        const bool bSize = c.strFeatures.find("SIZE") != std::string::npos;
        (c.strFeatures.empty() ? FakeLogin(server) : LoginListing(server, c.strFeatures))
            .Expect("CWD /")
            .Reply("250 ok");
        if (bSize)
            server.Expect("TYPE I")
                .Reply("200 ok")
                .Expect("SIZE f.bin")
                .Reply(c.bExisting ? "213 30000" : "550 no");
        else
            server.Expect("TYPE A").Reply("200 ok").Expect("PASV").Passive().Expect("LIST").SendData(
                c.bExisting ? Listed(30000, "f.bin") : Listed(3, "other.bin"));
        c.steps(server);
        ASSERT_TRUE(server.Start());
        STransferJob jobRecord = STransferJob::Of(EJobKind::Upload);
        PrepareUpload(jobRecord, server);
        CScriptedObserver observer;
        CUploadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));
        server.Stop();

        EXPECT_EQ(observer.m_bSuccess, c.bSucceeds) << observer.m_strResult;
        const std::vector<std::string> login = {"USER bob", "PASS secret", "SYST", "FEAT", "CWD /"};
        const std::vector<std::string> lookup =
            bSize ? std::vector<std::string>{"TYPE I", "SIZE f.bin"} : kTargetListingCommands;
        EXPECT_THAT(server.Commands(), ElementsAreArray(Joined({login, lookup, c.arrCommands})));
        if (!c.strTrace.empty()) {
            const std::vector<std::string> info = observer.Trace(ETraceKind::Info);
            const std::vector<std::string> errors = observer.Trace(ETraceKind::Error);
            EXPECT_TRUE(std::find(info.begin(), info.end(), c.strTrace) != info.end() ||
                        std::find(errors.begin(), errors.end(), c.strTrace) != errors.end())
                << c.strTrace;
        }
        for (const std::string& strUpload : server.Uploads())
            EXPECT_TRUE(strUpload.empty() || strData.starts_with(strUpload)) << strUpload;
        EXPECT_THAT(server.Errors(), IsEmpty());
    }
}

// A target folder with nothing in it is what an upload expects: its empty listing is no error of the
// job, and the trace shows none.
TEST_F(StoreTargets, AnEmptyTargetFolderIsNoError) {
    WriteLocal(m_local.Path() / "f.bin", "the bytes");
    CFakeFtpServer server;
    EmptyTargetListing(FakeLogin(server).Expect("CWD /").Reply("250 ok"))
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("STOR f.bin")
        .ReceiveData()
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(server.Start());
    STransferJob jobRecord = STransferJob::Of(EJobKind::Upload);
    PrepareUpload(jobRecord, server);
    CScriptedObserver observer;
    CUploadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer, 30s));
    server.Stop();

    EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
    EXPECT_THAT(observer.Trace(ETraceKind::Error), IsEmpty());
    EXPECT_THAT(server.Errors(), IsEmpty());
}

// Cancelled while its bytes move: the old file is never written nor deleted, and the job says it was
// cancelled.
TEST_F(StoreTargets, CancelledUploadLeavesTheOldFile) {
    // More than the loopback buffers hold, so that the data waits on a server that never reads it.
    WriteLocal(m_local.Path() / "f.bin", RandomBytes(32 * 1024 * 1024, 7));
    CFakeFtpServer server;
    FakeLogin(server)
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("TYPE A")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("LIST")
        .SendData(Listed(64 * 1024 * 1024, "f.bin")) // longer: no resume is offered
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("STOR " + kHidden)
        .ReceiveData({.strFinalReply = "", .bNoConnection = true});
    ASSERT_TRUE(server.Start());
    STransferJob jobRecord = STransferJob::Of(EJobKind::Upload);
    PrepareUpload(jobRecord, server);
    jobRecord.timeouts.dataIdle = 20s; // the cancel, not a stall, ends it
    CScriptedObserver observer;
    CUploadThread job(std::move(jobRecord));
    job.m_pObserver = &observer;
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(observer.WaitUntil(
        [&] {
            return std::any_of(observer.m_progress.begin(), observer.m_progress.end(),
                               [](const SProgress& progress) { return progress.nDoneBytes > 0; });
        },
        20s))
        << "the bytes never moved";
    job.Cancel();
    ASSERT_TRUE(observer.WaitDone(10s));
    job.Wait();
    server.Stop();

    EXPECT_FALSE(observer.m_bSuccess);
    EXPECT_EQ(observer.m_strResult, Tx(T::UploadCancelled));
    EXPECT_THAT(server.Commands(), Not(Contains("STOR f.bin")));
    EXPECT_THAT(server.Commands(), Not(Contains("DELE f.bin")));
    EXPECT_THAT(server.Commands(), Not(Contains(HasSubstr("RNFR"))));
    EXPECT_THAT(observer.Trace(ETraceKind::Info),
                Contains(FormatTextArgs(T::HiddenCopyLeftOnServer, {kHidden, "f.bin"})));
}

// A copy between servers onto a file the target has: under the hidden name, and when the target
// refuses the data, that copy goes and the old file stays.
TEST_F(StoreTargets, RelayOntoAFileGoesUnderAHiddenNameFirst) {
    CPyftpdServer source;
    source.MakeFile("f.bin", "the source's bytes");
    ASSERT_TRUE(source.Start()) << source.Error();
    for (const bool bRefused : {false, true}) {
        SCOPED_TRACE(bRefused ? "refused after the data" : "complete");
        CFakeFtpServer target;
        FakeLogin(target)
            .Expect("CWD /")
            .Reply("250 ok")
            .Expect("TYPE A")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("LIST")
            .SendData(Listed(30000, "f.bin"))
            .Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("STOR " + kHidden)
            .ReceiveData({.strFinalReply = bRefused ? "452 no room" : "226 ok"});
        if (bRefused)
            target.Expect("DELE " + kHidden).Reply("250 ok");
        else
            target.Expect("RNFR " + kHidden).Reply("350 ok").Expect("RNTO f.bin").Reply("250 ok");
        target.Expect("QUIT").Reply("221 bye");
        ASSERT_TRUE(target.Start());
        STransferJob jobRecord = STransferJob::Of(EJobKind::Relay);
        jobRecord.timeouts = ShortTimeouts();
        jobRecord.source.login.strHost = source.Host();
        jobRecord.source.login.nPort = source.Port();
        jobRecord.source.login.user = source.User();
        jobRecord.source.login.password = source.Password();
        jobRecord.source.login.bPassive = true;
        jobRecord.source.strFolder = "/";
        jobRecord.target.login.strHost = target.Host();
        jobRecord.target.login.nPort = target.Port();
        jobRecord.target.login.user = "bob";
        jobRecord.target.login.password = "secret";
        jobRecord.target.login.bPassive = true;
        jobRecord.target.strFolder = "/";
        jobRecord.bConfirmReplace = false;
        jobRecord.bVerify = false;
        jobRecord.bKeepTimes = false;
        jobRecord.entries = {FileEntry("f.bin", 18)};
        CScriptedObserver observer;
        CDownloadUploadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));
        target.Stop();
        EXPECT_EQ(observer.m_bSuccess, !bRefused) << observer.m_strResult;
        EXPECT_THAT(target.Errors(), IsEmpty());
        EXPECT_THAT(target.Uploads(), ElementsAre("the source's bytes"));
    }
}

// ---- The questions ---------------------------------------------------------------------------------

// The answers, as a download takes them: yes, yes to all, no (the file is left), cancel (nothing more
// is done, and the job says it was cancelled); the shorter file is a resume question, and yes
// appends the rest to it.
TEST_F(StoreTargets, UploadAsksAboutFilesTheServerHas) {
    struct SCase {
        const char* pszName;
        std::vector<EReplaceAnswer> replaceAnswers;
        std::vector<EResumeAnswer> resumeAnswers;
        std::size_t nReplaceQuestions;
        std::string strA, strB; // afterwards
        bool bCResumed;         // c.bin is whole, by APPE
        bool bCReplaced;        // c.bin is whole, stored again
        bool bCancelled;
    };
    const std::string strC = RandomBytes(300000, 5);
    const std::string strOldA = "the server's a.txt, longer";
    const std::string strOldB = "the server's b.txt, longer";
    const SCase cases[] = {
        {"yes, no, resume",
         {EReplaceAnswer::Yes, EReplaceAnswer::No},
         {EResumeAnswer::Yes},
         2,
         "new a",
         strOldB,
         true,
         false,
         false},
        {"yes to all replaces the rest unasked",
         {EReplaceAnswer::YesToAll},
         {},
         1,
         "new a",
         "new b",
         false,
         true,
         false},
        {"no, no, overwrite",
         {EReplaceAnswer::No, EReplaceAnswer::No},
         {EResumeAnswer::No},
         2,
         strOldA,
         strOldB,
         false,
         true,
         false},
        {"cancel", {EReplaceAnswer::Cancel}, {}, 1, strOldA, strOldB, false, false, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CPyftpdServer server;
        server.MakeFile("pub/a.txt", strOldA);
        server.MakeFile("pub/b.txt", strOldB);
        server.MakeFile("pub/c.bin", strC.substr(0, 1000));
        ASSERT_TRUE(server.Start()) << server.Error();
        CTempFolder local("bivane-store-questions");
        WriteLocal(local.Path() / "a.txt", "new a");
        WriteLocal(local.Path() / "b.txt", "new b");
        WriteLocal(local.Path() / "c.bin", strC);
        STransferJob jobRecord = STransferJob::Of(EJobKind::Upload);
        AimAt(jobRecord, server, true);
        jobRecord.timeouts = ShortTimeouts();
        jobRecord.RemoteFolder() = "/pub";
        jobRecord.entries = {LocalEntry(local.Path() / "a.txt"), LocalEntry(local.Path() / "b.txt"),
                             LocalEntry(local.Path() / "c.bin")};
        CScriptedObserver observer;
        observer.m_replaceAnswers.assign(c.replaceAnswers.begin(), c.replaceAnswers.end());
        observer.m_resumeAnswers.assign(c.resumeAnswers.begin(), c.resumeAnswers.end());
        CUploadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));

        EXPECT_THAT(observer.m_unexpected, IsEmpty());
        ASSERT_EQ(observer.m_replaceQuestions.size(), c.nReplaceQuestions);
        const SReplaceQuestion& first = observer.m_replaceQuestions[0];
        EXPECT_EQ(first.strFileName, "a.txt");
        EXPECT_EQ(first.strLocalPath, "/pub/a.txt") << "the file that is there: the server's";
        EXPECT_EQ(first.nFilesLeft, 3);
        EXPECT_THAT(first.strExisting, HasSubstr("(" + std::to_string(strOldA.size()) + " bytes)"));
        EXPECT_THAT(first.strNew, HasSubstr("(5 bytes)"));
        EXPECT_EQ(server.ReadFile("pub/a.txt"), c.strA);
        EXPECT_EQ(server.ReadFile("pub/b.txt"), c.strB);
        const bool bCWhole = server.ReadFile("pub/c.bin") == strC;
        EXPECT_EQ(bCWhole, c.bCResumed || c.bCReplaced);
        const std::vector<std::string> commands = observer.Trace(ETraceKind::Command);
        EXPECT_EQ(std::find(commands.begin(), commands.end(), "APPE c.bin") != commands.end(), c.bCResumed);
        if (!c.resumeAnswers.empty()) {
            ASSERT_EQ(observer.m_resumeQuestions.size(), 1U);
            EXPECT_EQ(observer.m_resumeQuestions[0].nLocalSize, 1000U)
                << "the size of the file that is there";
            EXPECT_EQ(observer.m_resumeQuestions[0].nRemoteSize, strC.size()) << "the size it would have";
        }
        // A file declined ("no") counts as skipped.
        const auto nDeclined =
            std::count(c.replaceAnswers.begin(), c.replaceAnswers.end(), EReplaceAnswer::No);
        EXPECT_EQ(observer.m_strResult,
                  c.bCancelled    ? Tx(T::UploadCancelled)
                  : nDeclined > 0 ? FormatTextArgs(T::UploadSkippedFiles, {std::to_string(nDeclined)})
                                  : Tx(T::UploadComplete));
        EXPECT_THAT(NamesIn(server.PathOf("pub")), ElementsAre("a.txt", "b.txt", "c.bin"))
            << "no hidden copy";
    }
}

// A copy between servers asks the same of what the target has: "no" leaves a file, and a resume
// has the source send from the target's size on (REST) and the target append it (APPE).
TEST_F(StoreTargets, RelayAsksAboutFilesTheTargetHas) {
    const std::string strC = RandomBytes(400000, 6);
    CPyftpdServer source;
    CPyftpdServer target;
    source.MakeFile("a.txt", "new a");
    source.MakeFile("c.bin", strC);
    target.MakeFile("a.txt", "the target's a.txt, longer");
    target.MakeFile("c.bin", strC.substr(0, 123456));
    ASSERT_TRUE(source.Start()) << source.Error();
    ASSERT_TRUE(target.Start()) << target.Error();
    STransferJob jobRecord = STransferJob::Of(EJobKind::Relay);
    jobRecord.timeouts = ShortTimeouts();
    jobRecord.source.login.strHost = source.Host();
    jobRecord.source.login.nPort = source.Port();
    jobRecord.source.login.user = source.User();
    jobRecord.source.login.password = source.Password();
    jobRecord.source.login.bPassive = true;
    jobRecord.source.strFolder = "/";
    jobRecord.target.login.strHost = target.Host();
    jobRecord.target.login.nPort = target.Port();
    jobRecord.target.login.user = target.User();
    jobRecord.target.login.password = target.Password();
    jobRecord.target.login.bPassive = true;
    jobRecord.target.strFolder = "/";
    jobRecord.entries = {FileEntry("a.txt", 5), FileEntry("c.bin", strC.size())};
    CScriptedObserver observer;
    observer.m_replaceAnswers = {EReplaceAnswer::No};
    observer.m_resumeAnswers = {EResumeAnswer::Yes};
    CDownloadUploadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer, 30s));

    EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
    EXPECT_THAT(observer.m_unexpected, IsEmpty());
    ASSERT_EQ(observer.m_replaceQuestions.size(), 1U);
    EXPECT_EQ(observer.m_replaceQuestions[0].strLocalPath, "/a.txt");
    ASSERT_EQ(observer.m_resumeQuestions.size(), 1U);
    EXPECT_EQ(observer.m_resumeQuestions[0].nLocalSize, 123456U);
    EXPECT_EQ(target.ReadFile("a.txt"), "the target's a.txt, longer");
    EXPECT_TRUE(target.ReadFile("c.bin") == strC) << "the resumed copy is whole";
    const std::vector<std::string> commands = observer.Trace(ETraceKind::Command);
    EXPECT_THAT(commands, Contains("REST 123456"));
    EXPECT_THAT(commands, Contains("APPE c.bin"));
}

// ---- Real servers ------------------------------------------------------------------------------------

namespace {

enum class EServer { Pyftpd, Vsftpd };

std::string ServerName(const ::testing::TestParamInfo<EServer>& info) {
    return info.param == EServer::Pyftpd ? "pyftpd" : "vsftpd";
}

class RealStoreTargets : public ::testing::TestWithParam<EServer> {
protected:
    void SetUp() override {
        SetTextLanguage(ELanguage::English);
        if (GetParam() == EServer::Pyftpd)
            m_pServer = std::make_unique<CPyftpdServer>();
        else
            m_pServer = std::make_unique<CVsftpdServer>();
    }

    std::unique_ptr<CRealFtpServer> m_pServer;
    CTempFolder m_local{"bivane-real-store-targets"};
};

} // namespace

// Both servers rename over an existing file: an upload and a copy from pyftpdlib replace one by RNFR
// and RNTO alone, nothing is deleted first, and no hidden copy is left beside it.
TEST_P(RealStoreTargets, ReplaceByRenamingOverTheOldFile) {
    const std::string strNew = RandomBytes(700 * 1024 + 3, 41);
    m_pServer->MakeFile("in/up.bin", "the old up.bin, shorter: a resume would be asked");
    m_pServer->MakeFile("in/copied.bin", std::string(800 * 1024, 'o'));
    WriteLocal(m_local.Path() / "up.bin", strNew);
    if (GetParam() == EServer::Vsftpd)
        BIVANE_START_VSFTPD_OR_SKIP(*static_cast<CVsftpdServer*>(m_pServer.get()));
    else
        ASSERT_TRUE(m_pServer->Start()) << m_pServer->Error();
    CPyftpdServer source;
    source.MakeFile("copied.bin", strNew);
    ASSERT_TRUE(source.Start()) << source.Error();

    STransferJob uploadRecord = STransferJob::Of(EJobKind::Upload);
    AimAt(uploadRecord, *m_pServer, true);
    uploadRecord.RemoteFolder() = "/in";
    uploadRecord.entries = {LocalEntry(m_local.Path() / "up.bin")};
    CScriptedObserver uploaded;
    uploaded.m_resumeAnswers = {EResumeAnswer::No};
    CUploadThread upload(std::move(uploadRecord));
    ASSERT_TRUE(RunJob(upload, uploaded));

    STransferJob relayRecord = STransferJob::Of(EJobKind::Relay);
    relayRecord.source.login.strHost = source.Host();
    relayRecord.source.login.nPort = source.Port();
    relayRecord.source.login.user = source.User();
    relayRecord.source.login.password = source.Password();
    relayRecord.source.login.bPassive = true;
    relayRecord.source.strFolder = "/";
    relayRecord.target.login.strHost = m_pServer->Host();
    relayRecord.target.login.nPort = m_pServer->Port();
    relayRecord.target.login.user = m_pServer->User();
    relayRecord.target.login.password = m_pServer->Password();
    relayRecord.target.login.bPassive = true;
    relayRecord.target.strFolder = "/in";
    relayRecord.entries = {FileEntry("copied.bin", strNew.size())};
    CScriptedObserver copied;
    copied.m_replaceAnswers = {EReplaceAnswer::Yes};
    CDownloadUploadThread relay(std::move(relayRecord));
    ASSERT_TRUE(RunJob(relay, copied));

    for (const auto& [pObserver, strName] :
         {std::pair{&uploaded, std::string("up.bin")}, std::pair{&copied, std::string("copied.bin")}}) {
        SCOPED_TRACE(strName);
        EXPECT_TRUE(pObserver->m_bSuccess) << pObserver->m_strResult;
        EXPECT_THAT(pObserver->m_unexpected, IsEmpty());
        EXPECT_TRUE(m_pServer->ReadFile("in/" + strName) == strNew) << "the new bytes are in its place";
        const std::vector<std::string> commands = pObserver->Trace(ETraceKind::Command);
        const std::string strHidden = CStoreTargets::HiddenNameOf(strName);
        EXPECT_THAT(commands, Contains("STOR " + strHidden));
        EXPECT_THAT(commands, Contains("RNFR " + strHidden));
        EXPECT_THAT(commands, Contains("RNTO " + strName));
        EXPECT_THAT(commands, Not(Contains("DELE " + strName))) << "the server renamed over it";
    }
    EXPECT_THAT(NamesIn(m_pServer->PathOf("in")), ElementsAre("copied.bin", "up.bin"));
}

// More files than are asked about one by one go into a folder: it is listed once (MLSD on pyftpdlib,
// LIST on vsftpd), and the file among them that is there is asked about.
TEST_P(RealStoreTargets, ManyFilesIntoAFolderListItOnce) {
    m_pServer->MakeFile("in/f3.txt", "the server's f3.txt, longer than the new one");
    CFileStatusArray entries;
    for (int i = 0; i < 6; ++i) {
        const fs::path path = m_local.Path() / ("f" + std::to_string(i) + ".txt");
        WriteLocal(path, "new " + std::to_string(i));
        entries.push_back(LocalEntry(path));
    }
    if (GetParam() == EServer::Vsftpd)
        BIVANE_START_VSFTPD_OR_SKIP(*static_cast<CVsftpdServer*>(m_pServer.get()));
    else
        ASSERT_TRUE(m_pServer->Start()) << m_pServer->Error();
    STransferJob uploadRecord = STransferJob::Of(EJobKind::Upload);
    AimAt(uploadRecord, *m_pServer, true);
    uploadRecord.RemoteFolder() = "/in";
    uploadRecord.entries = entries;
    CScriptedObserver observer;
    observer.m_replaceAnswers = {EReplaceAnswer::No};
    CUploadThread upload(std::move(uploadRecord));
    ASSERT_TRUE(RunJob(upload, observer));

    EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
    ASSERT_EQ(observer.m_replaceQuestions.size(), 1U);
    EXPECT_EQ(observer.m_replaceQuestions[0].strLocalPath, "/in/f3.txt");
    EXPECT_EQ(m_pServer->ReadFile("in/f3.txt"), "the server's f3.txt, longer than the new one");
    EXPECT_EQ(m_pServer->ReadFile("in/f5.txt"), "new 5");
    const std::vector<std::string> commands = observer.Trace(ETraceKind::Command);
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const std::string& strCommand) {
                                return strCommand.starts_with("LIST") || strCommand.starts_with("MLSD");
                            }),
              1);
    const auto store = std::find(commands.begin(), commands.end(), "STOR f0.txt");
    EXPECT_TRUE(std::find(commands.begin(), store, "SIZE f0.txt") == store) << "no file is asked about alone";
}

INSTANTIATE_TEST_SUITE_P(, RealStoreTargets, ::testing::Values(EServer::Pyftpd, EServer::Vsftpd), ServerName);
