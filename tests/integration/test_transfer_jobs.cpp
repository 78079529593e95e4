// The transfer jobs against real servers, pyftpdlib and vsftpd: folder trees down, up and from one
// server to another, compared byte for byte with their sources; the target rules of downloads; the
// replace and resume questions answered through a scripted observer; two jobs at once.

#include "TransferJobHarness.h"

#include "PyftpdServer.h"
#include "TempFolder.h"
#include "VsftpdServer.h"

#include "transfer/DownloadThread.h"
#include "transfer/DownloadUploadThread.h"
#include "transfer/TransferTexts.h"
#include "transfer/UploadThread.h"
#include "util/Format.h"

#include <sys/resource.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAreArray;
using namespace transfer_test;
namespace T = TransferTexts;

namespace {

enum class EServer { Pyftpd, Vsftpd };

std::unique_ptr<CRealFtpServer> MakeServer(EServer eServer) {
    if (eServer == EServer::Pyftpd)
        return std::make_unique<CPyftpdServer>();
    return std::make_unique<CVsftpdServer>();
}

const char* NameOf(EServer eServer) {
    return eServer == EServer::Pyftpd ? "pyftpd" : "vsftpd";
}

// A tree with nested and empty folders, names with blanks and non-ASCII names, an empty file and
// files larger than one block of the engine. Paths are relative, "/" between the parts.
struct STreeItem {
    std::string strPath;
    std::string strContent;
    bool bFolder = false;
};

std::vector<STreeItem> SampleTree(unsigned nSeed) {
    std::vector<STreeItem> tree;
    tree.push_back({"a.txt", "hello\n"});
    tree.push_back({"name with  two blanks.txt", "blanks inside"});
    tree.push_back({"empty.dat", ""});
    tree.push_back({"中文 資料夾/檔案 一.bin", RandomBytes(1536 * 1024 + 7, nSeed)});
    tree.push_back({"sub/b.txt", "b"});
    tree.push_back({"sub/deeper/c.bin", RandomBytes(2 * 1024 * 1024 + 3, nSeed + 1)});
    tree.push_back({"empty folder", "", true});
    tree.push_back({"sub/deeper/empty too", "", true});
    return tree;
}

void MakeTree(CRealFtpServer& server, const std::string& strUnder, const std::vector<STreeItem>& tree) {
    for (const STreeItem& item : tree) {
        if (item.bFolder)
            server.MakeFolder(strUnder + "/" + item.strPath);
        else
            server.MakeFile(strUnder + "/" + item.strPath, item.strContent);
    }
}

void MakeTree(const fs::path& root, const std::vector<STreeItem>& tree) {
    for (const STreeItem& item : tree) {
        if (item.bFolder)
            fs::create_directories(root / item.strPath);
        else
            WriteLocal(root / item.strPath, item.strContent);
    }
}

// The full remote paths of the files of a tree below a remote folder.
std::vector<std::string> RemoteFilePaths(const std::string& strFolder, const std::vector<STreeItem>& tree) {
    std::vector<std::string> paths;
    for (const STreeItem& item : tree)
        if (!item.bFolder)
            paths.push_back(strFolder + "/" + item.strPath);
    return paths;
}

std::vector<std::string> NewFileNames(const CScriptedObserver& observer) {
    std::vector<std::string> names;
    for (const CFileStatus& entry : observer.m_newEntries)
        if (!(entry.m_attribute & FILE_ATTRIBUTE_FOLDER))
            names.push_back(entry.m_szFullName);
    return names;
}

// What every job that did all it was asked reports.
void ExpectCompleted(const CScriptedObserver& observer, const SText& completion) {
    EXPECT_EQ(observer.m_nDone, 1);
    EXPECT_EQ(observer.m_strResult, Tx(completion));
    EXPECT_TRUE(observer.m_bSuccess);
    EXPECT_THAT(observer.m_failed, IsEmpty());
    EXPECT_THAT(observer.m_unexpected, IsEmpty());
    ExpectProgressWellFormed(observer, true);
}

struct SServerCase {
    EServer eServer;
    bool bPassive;
};

std::string CaseName(const ::testing::TestParamInfo<SServerCase>& info) {
    return std::string(NameOf(info.param.eServer)) + (info.param.bPassive ? "_passive" : "_active");
}

[[maybe_unused]] void PrintTo(const SServerCase& c, std::ostream* pOut) {
    *pOut << NameOf(c.eServer) << (c.bPassive ? " passive" : " active");
}

class TransferTrees : public ::testing::TestWithParam<SServerCase> {
protected:
    void SetUp() override {
        SetTextLanguage(ELanguage::Chinese);
        m_pServer = MakeServer(GetParam().eServer);
    }

    void StartServer() {
        if (GetParam().eServer == EServer::Vsftpd) {
            CRealFtpServer& server = *m_pServer;
            BIVANE_START_VSFTPD_OR_SKIP(server);
        } else {
            ASSERT_TRUE(m_pServer->Start()) << m_pServer->Error();
        }
    }

    std::unique_ptr<CRealFtpServer> m_pServer;
    CTempFolder m_local{"bivane-transfer-trees"};
    CScriptedObserver m_observer;
};

} // namespace

// A selected folder and a selected file from /pub: every file arrives whole, the empty folders too.
TEST_P(TransferTrees, DownloadKeepsTheTreeByteForByte) {
    const std::vector<STreeItem> tree = SampleTree(1);
    MakeTree(*m_pServer, "pub/tree", tree);
    m_pServer->MakeFile("pub/top.txt", "top level file");
    StartServer();
    if (IsSkipped() || HasFatalFailure())
        return;
    fs::create_directories(m_local.Path() / "dl");

    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    AimAt(jobRecord, *m_pServer, GetParam().bPassive);
    jobRecord.RemoteFolder() = "/pub";
    jobRecord.LocalFolder() = (m_local.Path() / "dl").string();
    jobRecord.entries = {FolderEntry("tree"), FileEntry("top.txt", 14)};
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer));

    ExpectCompleted(m_observer, T::DownloadComplete);
    ExpectSameTree(m_pServer->PathOf("pub"), m_local.Path() / "dl");
    EXPECT_THAT(m_observer.m_replaceQuestions, IsEmpty());
    EXPECT_THAT(m_observer.m_lines,
                Contains(SLine{ELine::First, FormatTextArgs(T::Disconnecting, {m_pServer->Host()})}));
}

// The same from the local disk to /in, onto a remote file, which is the replace question's (answered
// yes) and then replaced; each stored file is reported with its full remote path.
TEST_P(TransferTrees, UploadKeepsTheTreeByteForByte) {
    const std::vector<STreeItem> tree = SampleTree(2);
    MakeTree(m_local.Path() / "src" / "tree", tree);
    WriteLocal(m_local.Path() / "src" / "top.txt", "top level file");
    m_pServer->MakeFile("in/tree/a.txt", "an older remote a.txt, longer than the new one");
    StartServer();
    if (IsSkipped() || HasFatalFailure())
        return;

    STransferJob jobRecord = STransferJob::Of(EJobKind::Upload);
    AimAt(jobRecord, *m_pServer, GetParam().bPassive);
    jobRecord.RemoteFolder() = "/in";
    jobRecord.entries = {LocalEntry(m_local.Path() / "src" / "tree"),
                         LocalEntry(m_local.Path() / "src" / "top.txt")};
    m_observer.m_replaceAnswers = {EReplaceAnswer::Yes};
    CUploadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer));

    ExpectCompleted(m_observer, T::UploadComplete);
    ExpectSameTree(m_local.Path() / "src", m_pServer->PathOf("in"));
    std::vector<std::string> expected = RemoteFilePaths("/in/tree", tree);
    expected.push_back("/in/top.txt");
    EXPECT_THAT(NewFileNames(m_observer), UnorderedElementsAreArray(expected));
    for (const CFileStatus& entry : m_observer.m_newEntries) {
        if (entry.m_attribute & FILE_ATTRIBUTE_FOLDER)
            continue;
        SCOPED_TRACE(entry.m_szFullName);
        EXPECT_EQ(entry.m_size, fs::file_size(m_pServer->PathOf(entry.m_szFullName.substr(1))))
            << "the other members are the source file's";
    }
    ASSERT_EQ(m_observer.m_replaceQuestions.size(), 1U);
    EXPECT_EQ(m_observer.m_replaceQuestions[0].strFileName, "a.txt");
    EXPECT_EQ(m_observer.m_replaceQuestions[0].strLocalPath, "/in/tree/a.txt") << "the server's file";
    EXPECT_THAT(m_observer.m_replaceQuestions[0].strExisting, HasSubstr("46"));
    EXPECT_THAT(m_observer.m_replaceQuestions[0].strNew, HasSubstr("6"));
}

INSTANTIATE_TEST_SUITE_P(Transfer, TransferTrees,
                         ::testing::Values(SServerCase{EServer::Pyftpd, true},
                                           SServerCase{EServer::Pyftpd, false},
                                           SServerCase{EServer::Vsftpd, true},
                                           SServerCase{EServer::Vsftpd, false}),
                         CaseName);

namespace {

struct SRelayCase {
    const char* pszName;
    EServer eSource;
    EServer eTarget; // ignored when bSameServer
    bool bSameServer;
    bool bPassive;
};

std::string RelayCaseName(const ::testing::TestParamInfo<SRelayCase>& info) {
    return info.param.pszName;
}

[[maybe_unused]] void PrintTo(const SRelayCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class TransferRelay : public ::testing::TestWithParam<SRelayCase> {
protected:
    void SetUp() override { SetTextLanguage(ELanguage::Chinese); }
};

void StartOrSkip(CRealFtpServer& server, EServer eServer, bool& bSkip) {
    bSkip = false;
    if (eServer == EServer::Vsftpd) {
        if (!server.Start()) {
            ASSERT_FALSE(CVsftpdServer::IsRequired()) << server.Error();
            bSkip = true;
        }
        return;
    }
    ASSERT_TRUE(server.Start()) << server.Error();
}

} // namespace

// /src/tree and /src/top.txt on the source to /dst on the target; the bytes pass through this
// process. Source and target may be one server: the job still logs in twice.
TEST_P(TransferRelay, CopiesATreeBetweenTwoServers) {
    const SRelayCase& c = GetParam();
    const std::vector<STreeItem> tree = SampleTree(3);
    std::unique_ptr<CRealFtpServer> pSource = MakeServer(c.eSource);
    std::unique_ptr<CRealFtpServer> pOwnTarget = c.bSameServer ? nullptr : MakeServer(c.eTarget);
    CRealFtpServer& target = c.bSameServer ? *pSource : *pOwnTarget;
    MakeTree(*pSource, "src/tree", tree);
    pSource->MakeFile("src/top.txt", "top level file");
    target.MakeFolder("dst");
    bool bSkip = false;
    StartOrSkip(*pSource, c.eSource, bSkip);
    if (HasFatalFailure())
        return;
    if (!bSkip && pOwnTarget)
        StartOrSkip(*pOwnTarget, c.eTarget, bSkip);
    if (HasFatalFailure())
        return;
    if (bSkip)
        GTEST_SKIP() << "vsftpd cannot run here";

    STransferJob jobRecord = STransferJob::Of(EJobKind::Relay);
    jobRecord.source.login.strHost = pSource->Host();
    jobRecord.source.login.user = pSource->User();
    jobRecord.source.login.password = pSource->Password();
    jobRecord.source.login.nPort = pSource->Port();
    jobRecord.source.login.bPassive = c.bPassive;
    jobRecord.source.strFolder = "/src";
    jobRecord.target.login.strHost = target.Host();
    jobRecord.target.login.user = target.User();
    jobRecord.target.login.password = target.Password();
    jobRecord.target.login.nPort = target.Port();
    jobRecord.target.login.bPassive = c.bPassive;
    jobRecord.target.strFolder = "/dst";
    jobRecord.entries = {FolderEntry("tree"), FileEntry("top.txt", 14)};
    CScriptedObserver observer;
    CDownloadUploadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer));

    ExpectCompleted(observer, T::RelayComplete);
    ExpectSameTree(pSource->PathOf("src"), target.PathOf("dst"));
    std::vector<std::string> expected = RemoteFilePaths("/dst/tree", tree);
    expected.push_back("/dst/top.txt");
    EXPECT_THAT(NewFileNames(observer), UnorderedElementsAreArray(expected));
    EXPECT_THAT(observer.FirstLines(), Contains(FormatTextArgs(T::Disconnecting, {pSource->Host()})));
}

INSTANTIATE_TEST_SUITE_P(
    Transfer, TransferRelay,
    ::testing::Values(SRelayCase{"pyftpd_to_vsftpd_passive", EServer::Pyftpd, EServer::Vsftpd, false, true},
                      SRelayCase{"vsftpd_to_pyftpd_active", EServer::Vsftpd, EServer::Pyftpd, false, false},
                      SRelayCase{"one_pyftpd_to_itself_passive", EServer::Pyftpd, EServer::Pyftpd, true,
                                 true}),
    RelayCaseName);

namespace {

// A pyftpdlib server for the tests of one kind of job, with a local folder of the test's own.
class TransferDownload : public ::testing::Test {
protected:
    void SetUp() override { SetTextLanguage(ELanguage::Chinese); }

    void Start() { ASSERT_TRUE(m_server.Start()) << m_server.Error(); }

    // A download job from / of m_server into the local target.
    void Prepare(STransferJob& record, const fs::path& target, CFileStatusArray entries) {
        AimAt(record, m_server, true);
        record.RemoteFolder() = "/";
        record.LocalFolder() = target.string();
        record.entries = std::move(entries);
    }

    CPyftpdServer m_server;
    CTempFolder m_local{"bivane-transfer-download"};
};

std::vector<std::string> CopyingLines(const CScriptedObserver& observer) {
    std::vector<std::string> lines;
    std::string strPrefix = FormatTextArgs(T::CopyingFile, {""});
    strPrefix = strPrefix.substr(0, strPrefix.find('\''));
    for (const std::string& strLine : observer.FirstLines())
        if (strLine.starts_with(strPrefix))
            lines.push_back(strLine);
    return lines;
}

} // namespace

TEST_F(TransferDownload, TargetRules) {
    const std::string strA = "the file a.txt";
    const std::string strB = "the file b.txt, longer";
    const std::string strOnly = "the only file of its folder";
    const std::string strY = RandomBytes(300000, 7);
    const std::string strZ = "z";
    m_server.MakeFile("a.txt", strA);
    m_server.MakeFile("b.txt", strB);
    m_server.MakeFile("one/only.txt", strOnly);
    m_server.MakeFile("docs/x/y.bin", strY);
    m_server.MakeFile("docs/z.txt", strZ);
    m_server.MakeFolder("docs/empty");
    Start();
    if (HasFatalFailure())
        return;

    struct SCase {
        const char* pszName;
        std::vector<std::string> existingFolders; // made locally before the job
        std::string strTarget;                    // relative to the case's folder
        CFileStatusArray entries;
        std::map<std::string, std::string> expected; // the case's folder afterwards
    };
    const SCase cases[] = {
        {"one file into an existing folder",
         {"dl"},
         "dl",
         {FileEntry("a.txt", strA.size())},
         {{"dl/", ""}, {"dl/a.txt", strA}}},
        {"one file to a new file name",
         {"dl"},
         "dl/new.txt",
         {FileEntry("a.txt", strA.size())},
         {{"dl/", ""}, {"dl/new.txt", strA}}},
        {"two files to a target that does not exist",
         {},
         "fresh/deeper",
         {FileEntry("a.txt", strA.size()), FileEntry("b.txt", strB.size())},
         {{"fresh/", ""}, {"fresh/deeper/", ""}, {"fresh/deeper/a.txt", strA}, {"fresh/deeper/b.txt", strB}}},
        {"a selected folder with a single file lands below the target",
         {},
         "fresh",
         {FolderEntry("one")},
         {{"fresh/", ""}, {"fresh/one/", ""}, {"fresh/one/only.txt", strOnly}}},
        {"a selection of the folder docs and the file a.txt",
         {"dl"},
         "dl",
         {FolderEntry("docs"), FileEntry("a.txt", strA.size())},
         {{"dl/", ""},
          {"dl/a.txt", strA},
          {"dl/docs/", ""},
          {"dl/docs/empty/", ""},
          {"dl/docs/x/", ""},
          {"dl/docs/x/y.bin", strY},
          {"dl/docs/z.txt", strZ}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTempFolder local("bivane-transfer-target");
        for (const std::string& strFolder : c.existingFolders)
            fs::create_directories(local.Path() / strFolder);
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        Prepare(jobRecord, local.Path() / c.strTarget, c.entries);
        CScriptedObserver observer;
        CDownloadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer));
        ExpectCompleted(observer, T::DownloadComplete);
        ExpectSameTree(c.expected, TreeOf(local.Path()));
    }
}

// The files below a selected folder come before the selected files after it.
TEST_F(TransferDownload, SelectedFolderIsDownloadedBeforeTheFileAfterIt) {
    m_server.MakeFile("a.txt", "a");
    m_server.MakeFile("docs/x/y.txt", "y");
    m_server.MakeFile("docs/z.txt", "z");
    Start();
    if (HasFatalFailure())
        return;
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    Prepare(jobRecord, m_local.Path(), {FolderEntry("docs"), FileEntry("a.txt", 1)});
    CScriptedObserver observer;
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer));
    ExpectCompleted(observer, T::DownloadComplete);
    std::vector<std::string> copying = CopyingLines(observer);
    ASSERT_EQ(copying.size(), 3u);
    EXPECT_EQ(copying.back(), FormatTextArgs(T::CopyingFile, {"a.txt"}));
}

// An existing local file shorter than the remote one: the resume question, never the replace one.
TEST_F(TransferDownload, ResumeQuestionAnswers) {
    const std::string strRemote = RandomBytes(2 * 1024 * 1024 + 11, 21);
    const std::string strLater = "the file after it";
    const std::size_t nHave = 700001;
    m_server.MakeFile("big.bin", strRemote);
    m_server.MakeFile("later.txt", strLater);
    Start();
    if (HasFatalFailure())
        return;

    struct SCase {
        const char* pszName;
        EResumeAnswer eAnswer;
        std::string strLocalBefore;
        std::string strBigAfter;
        bool bLaterDownloaded;
        bool bRest; // REST with the local size was sent
        const SText& result;
    };
    const SCase cases[] = {
        {"Yes appends to the bytes already there", EResumeAnswer::Yes, strRemote.substr(0, nHave), strRemote,
         true, true, T::DownloadComplete},
        {"No overwrites from the first byte", EResumeAnswer::No, std::string(nHave, 'x'), strRemote, true,
         false, T::DownloadComplete},
        {"Cancel stops the job: nothing is touched", EResumeAnswer::Cancel, std::string(nHave, 'x'),
         std::string(nHave, 'x'), false, false, T::DownloadCancelled},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTempFolder local("bivane-transfer-resume");
        WriteLocal(local.Path() / "big.bin", c.strLocalBefore);
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        Prepare(jobRecord, local.Path(),
                {FileEntry("big.bin", strRemote.size()), FileEntry("later.txt", strLater.size())});
        CScriptedObserver observer;
        observer.m_resumeAnswers = {c.eAnswer};
        CDownloadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer));

        ASSERT_EQ(observer.m_resumeQuestions.size(), 1u);
        const SResumeQuestion& question = observer.m_resumeQuestions[0];
        EXPECT_EQ(question.strFileName, "big.bin");
        EXPECT_EQ(question.strText, FormatTextArgs(T::ResumeQuestion, {"big.bin"}));
        EXPECT_EQ(question.nLocalSize, nHave);
        EXPECT_EQ(question.nRemoteSize, strRemote.size());
        EXPECT_THAT(observer.m_replaceQuestions, IsEmpty());
        EXPECT_THAT(observer.m_unexpected, IsEmpty());

        std::map<std::string, std::string> expected = {{"big.bin", c.strBigAfter}};
        if (c.bLaterDownloaded)
            expected["later.txt"] = strLater;
        ExpectSameTree(expected, TreeOf(local.Path()));
        std::vector<std::string> commands = observer.Trace(ETraceKind::Command);
        if (c.bRest) {
            // Accepted: REST right before RETR, after TYPE I and the passive command.
            const auto rest = std::find(observer.m_trace.begin(), observer.m_trace.end(),
                                        std::pair(ETraceKind::Command, "REST " + std::to_string(nHave)));
            ASSERT_NE(rest, observer.m_trace.end());
            ASSERT_GE(std::distance(rest, observer.m_trace.end()), 3);
            EXPECT_THAT(rest[1].second, StartsWith("350"));
            EXPECT_EQ(rest[2], std::pair(ETraceKind::Command, std::string("RETR big.bin")));
            EXPECT_THAT(observer.Trace(ETraceKind::Info), Not(Contains(Tx(T::RestartRefused))));
        } else {
            EXPECT_THAT(commands, Not(Contains(HasSubstr("REST"))));
        }
        // A stop chosen in a question is a cancel, and says so.
        EXPECT_EQ(observer.m_strResult, Tx(c.result));
        EXPECT_EQ(observer.m_bSuccess, c.bLaterDownloaded);
        ExpectProgressWellFormed(observer, c.bLaterDownloaded);
    }
}

// Three existing files: a.txt larger, b.txt as large as the remote one, c.txt shorter (a resume).
TEST_F(TransferDownload, ReplaceQuestionAnswers) {
    const std::string strA = RandomBytes(1000, 31);
    const std::string strB = RandomBytes(2000, 32);
    const std::string strC = RandomBytes(3000, 33);
    const std::string strOldA(3000, 'a');
    const std::string strOldB(2000, 'b');
    const std::string strOldC = strC.substr(0, 1000);
    m_server.MakeFile("a.txt", strA);
    m_server.MakeFile("b.txt", strB);
    m_server.MakeFile("c.txt", strC);
    Start();
    if (HasFatalFailure())
        return;

    struct SCase {
        const char* pszName;
        bool bConfirm;
        std::vector<EReplaceAnswer> replaceAnswers;
        std::vector<EResumeAnswer> resumeAnswers;
        std::vector<std::pair<std::string, int>> questions; // file name, files left
        std::size_t nResumeQuestions;
        std::map<std::string, std::string> expected;
        bool bAllHandled; // the bar reaches its end
        std::string strResult;
        std::uint64_t nMovedBytes; // the bytes done at the end, and the total then
    };
    const std::uint64_t nAll = strA.size() + strB.size() + strC.size();
    const SCase cases[] = {
        {"Yes replaces, No skips: its bytes leave the total, the result counts it skipped",
         true,
         {EReplaceAnswer::Yes, EReplaceAnswer::No},
         {EResumeAnswer::No},
         {{"a.txt", 3}, {"b.txt", 2}},
         1,
         {{"a.txt", strA}, {"b.txt", strOldB}, {"c.txt", strC}},
         true,
         FormatTextArgs(T::DownloadSkippedFiles, {"1"}),
         strA.size() + strC.size()},
        {"Yes to all for the first of three: no more questions, not even the resume one",
         true,
         {EReplaceAnswer::YesToAll},
         {},
         {{"a.txt", 3}},
         0,
         {{"a.txt", strA}, {"b.txt", strB}, {"c.txt", strC}},
         true,
         Tx(T::DownloadComplete),
         nAll},
        {"Cancel stops: the job says cancelled, nothing counts as done",
         true,
         {EReplaceAnswer::Cancel},
         {},
         {{"a.txt", 3}},
         0,
         {{"a.txt", strOldA}, {"b.txt", strOldB}, {"c.txt", strOldC}},
         false,
         Tx(T::DownloadCancelled),
         0},
        {"confirmation off: no replace question, the resume question still comes",
         false,
         {},
         {EResumeAnswer::Yes},
         {},
         1,
         {{"a.txt", strA}, {"b.txt", strB}, {"c.txt", strC}},
         true,
         Tx(T::DownloadComplete),
         nAll},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTempFolder local("bivane-transfer-replace");
        WriteLocal(local.Path() / "a.txt", strOldA);
        WriteLocal(local.Path() / "b.txt", strOldB);
        WriteLocal(local.Path() / "c.txt", strOldC);
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        Prepare(jobRecord, local.Path(),
                {FileEntry("a.txt", strA.size()), FileEntry("b.txt", strB.size()),
                 FileEntry("c.txt", strC.size())});
        jobRecord.bConfirmReplace = c.bConfirm;
        CScriptedObserver observer;
        observer.m_replaceAnswers.assign(c.replaceAnswers.begin(), c.replaceAnswers.end());
        observer.m_resumeAnswers.assign(c.resumeAnswers.begin(), c.resumeAnswers.end());
        CDownloadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer));

        std::vector<std::pair<std::string, int>> asked;
        for (const SReplaceQuestion& q : observer.m_replaceQuestions)
            asked.emplace_back(q.strFileName, q.nFilesLeft);
        EXPECT_EQ(asked, c.questions);
        EXPECT_EQ(observer.m_resumeQuestions.size(), c.nResumeQuestions);
        EXPECT_THAT(observer.m_unexpected, IsEmpty());
        ExpectSameTree(c.expected, TreeOf(local.Path()));
        EXPECT_EQ(observer.m_strResult, c.strResult);
        EXPECT_EQ(observer.m_bSuccess, c.bAllHandled);
        ExpectProgressWellFormed(observer, c.bAllHandled);
        ASSERT_FALSE(observer.m_progress.empty());
        EXPECT_EQ(observer.m_progress.back().nDoneBytes, c.nMovedBytes);
        if (c.bAllHandled) {
            EXPECT_EQ(observer.m_progress.back().nTotalBytes, c.nMovedBytes);
        }
        if (!observer.m_replaceQuestions.empty()) {
            // The existing file first, then the one that would replace it.
            const SReplaceQuestion& q = observer.m_replaceQuestions[0];
            EXPECT_THAT(q.strExisting, StartsWith(FormatSizeKB(strOldA.size()) + " (" +
                                                  FormatNumber(strOldA.size()) + " 位元組)\r\n"));
            EXPECT_THAT(q.strNew, StartsWith(FormatSizeKB(strA.size()) + " (" + FormatNumber(strA.size()) +
                                             " 位元組)\r\n"));
        }
    }
}

// The listing's size is what the bar is based on: a file that has grown since must not push the bar
// past its end, nor pull it back for the file after it.
TEST_F(TransferDownload, FileLargerThanListedKeepsTheBarWithinItsEnd) {
    const std::string strGrown = RandomBytes(3 * 1024 * 1024, 35);
    const std::string strNext = RandomBytes(100000, 36);
    m_server.MakeFile("grown.bin", strGrown);
    m_server.MakeFile("next.bin", strNext);
    Start();
    if (HasFatalFailure())
        return;
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    Prepare(jobRecord, m_local.Path(), {FileEntry("grown.bin", 1000), FileEntry("next.bin", strNext.size())});
    CScriptedObserver observer;
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer));
    ExpectCompleted(observer, T::DownloadComplete);
    ExpectSameTree({{"grown.bin", strGrown}, {"next.bin", strNext}}, TreeOf(m_local.Path()));
}

// Two downloads of different trees from one server at the same time, each on its own connection.
TEST_F(TransferDownload, TwoJobsAtOnce) {
    MakeTree(m_server, "one", SampleTree(41));
    MakeTree(m_server, "two", SampleTree(43));
    Start();
    if (HasFatalFailure())
        return;
    STransferJob firstRecord = STransferJob::Of(EJobKind::Download);
    STransferJob secondRecord = STransferJob::Of(EJobKind::Download);
    Prepare(firstRecord, m_local.Path() / "first", {FolderEntry("one")});
    Prepare(secondRecord, m_local.Path() / "second", {FolderEntry("two")});
    CDownloadThread first(std::move(firstRecord));
    CDownloadThread second(std::move(secondRecord));
    CScriptedObserver firstObserver;
    CScriptedObserver secondObserver;
    first.m_pObserver = &firstObserver;
    second.m_pObserver = &secondObserver;
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(firstObserver.WaitDone(60s));
    ASSERT_TRUE(secondObserver.WaitDone(60s));
    first.Wait();
    second.Wait();

    ExpectCompleted(firstObserver, T::DownloadComplete);
    ExpectCompleted(secondObserver, T::DownloadComplete);
    ExpectSameTree(m_server.PathOf("one"), m_local.Path() / "first" / "one");
    ExpectSameTree(m_server.PathOf("two"), m_local.Path() / "second" / "two");
}

namespace {

// Records the nice value of the thread its done notice comes on: the worker's.
class CNiceObserver : public CScriptedObserver {
public:
    int m_nWorkerNice = -100;

    void OnDone(const std::string& strResult, bool bSuccess) override {
        errno = 0;
        const int nNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        m_nWorkerNice = errno == 0 ? nNice : -100;
        CScriptedObserver::OnDone(strResult, bSuccess);
    }
};

} // namespace

// A job's worker runs as much below the thread that started it as its record says, and no lower by
// default; the starting thread keeps its own priority.
TEST(TransferThreadPriority, WorkerRunsAtTheNiceValueOfItsRecord) {
    errno = 0;
    const int nOwn = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    ASSERT_EQ(errno, 0);
    if (nOwn > 15)
        GTEST_SKIP() << "this thread already runs at nice " << nOwn;
    for (int nNice : {0, 3}) {
        SCOPED_TRACE("m_nNice " + std::to_string(nNice));
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        jobRecord.nNice = nNice;
        CDownloadThread job(std::move(jobRecord));
        job.Cancel(); // the worker starts, reports and ends without connecting
        CNiceObserver observer;
        ASSERT_TRUE(RunJob(job, observer, 10s));
        EXPECT_EQ(observer.m_nWorkerNice, nOwn + nNice);
        EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), nOwn);
    }
}
