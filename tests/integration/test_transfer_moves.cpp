// Moves between the local disk and a server and between two servers, against pyftpdlib: every
// file arrives whole and only then does its source go, a folder only once all of it went; what
// failed, was skipped or was left by a cancel keeps its source, and the folders above it stay.

#include "TransferJobHarness.h"

#include "PyftpdServer.h"
#include "TempFolder.h"

#include "transfer/DownloadThread.h"
#include "transfer/DownloadUploadThread.h"
#include "transfer/TransferTexts.h"
#include "transfer/UploadThread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
using namespace transfer_test;
namespace T = TransferTexts;

namespace {

// Records the sources a move reports removed, besides everything the scripted observer keeps.
class CMoveObserver : public CScriptedObserver {
public:
    void OnSourceRemoved(const CFileStatus& entry) override {
        std::lock_guard lock(m_removedMutex);
        m_arrRemoved.push_back(entry.m_szFullName);
        ++m_nRemoved;
    }
    std::vector<std::string> Removed() const {
        std::lock_guard lock(m_removedMutex);
        return m_arrRemoved;
    }
    std::atomic<int> m_nRemoved{0};

private:
    mutable std::mutex m_removedMutex;
    std::vector<std::string> m_arrRemoved;
};

// The tree every case moves: nested folders, an empty one, and files on several levels.
const std::map<std::string, std::string> kTree = {
    {"tree/", ""},
    {"tree/a.txt", "alpha"},
    {"tree/empty/", ""},
    {"tree/sub/", ""},
    {"tree/sub/b.txt", "beta"},
    {"tree/sub/deeper/", ""},
    {"tree/sub/deeper/c.bin", RandomBytes(300 * 1024 + 5, 7)},
    {"top.txt", "top level file"},
};

void MakeTreeAt(const fs::path& root, const std::map<std::string, std::string>& tree) {
    for (const auto& [strPath, strContent] : tree) {
        if (strPath.ends_with('/'))
            fs::create_directories(root / strPath);
        else
            WriteLocal(root / strPath, strContent);
    }
}

// The tree without the items named, and without what lies below a named folder.
std::map<std::string, std::string> Without(std::map<std::string, std::string> tree,
                                           const std::vector<std::string>& arrGone) {
    std::erase_if(tree, [&](const auto& item) {
        return std::any_of(arrGone.begin(), arrGone.end(), [&](const std::string& strGone) {
            return item.first == strGone || (strGone.ends_with('/') && item.first.starts_with(strGone));
        });
    });
    return tree;
}

std::map<std::string, std::string> Only(const std::map<std::string, std::string>& tree,
                                        const std::vector<std::string>& arrKept) {
    std::map<std::string, std::string> only;
    for (const std::string& strKept : arrKept)
        only[strKept] = tree.at(strKept);
    return only;
}

class TransferMoves : public ::testing::Test {
protected:
    void SetUp() override { SetTextLanguage(ELanguage::English); }
    void TearDown() override { SetTextLanguage(ELanguage::Chinese); }

    CPyftpdServer m_server;
    CTempFolder m_local{"bivane-transfer-moves"};
    CMoveObserver m_observer;
};

void ExpectMoved(const CMoveObserver& observer) {
    EXPECT_EQ(observer.m_strResult, Tx(T::MoveComplete));
    EXPECT_TRUE(observer.m_bSuccess);
    EXPECT_THAT(observer.m_failed, IsEmpty());
    EXPECT_THAT(observer.m_unexpected, IsEmpty());
    EXPECT_THAT(observer.m_lines, Contains(SLine{ELine::Caption, Tx(T::Moving)}));
    std::string strMoving = FormatTextArgs(T::MovingFile, {"top.txt"});
    strMoving = strMoving.substr(0, strMoving.find('\''));
    EXPECT_THAT(observer.FirstLines(), Contains(::testing::StartsWith(strMoving)));
    EXPECT_THAT(observer.FirstLines(), Contains(::testing::EndsWith("top.txt'")));
}

} // namespace

// Up: the tree arrives on the server and leaves the local disk. A folder in it that is a link to one
// outside goes as the link: what it points to stays, as a delete leaves it.
TEST_F(TransferMoves, UploadMovesTheTreeAndRemovesItsLocalSources) {
    const fs::path src = m_local.Path() / "src";
    MakeTreeAt(src, kTree);
    WriteLocal(m_local.Path() / "outside" / "kept.txt", "not part of the move");
    fs::create_directory_symlink(m_local.Path() / "outside", src / "tree" / "link");
    ASSERT_TRUE(m_server.Start()) << m_server.Error();

    STransferJob jobRecord = STransferJob::Of(EJobKind::Upload);
    AimAt(jobRecord, m_server, true);
    jobRecord.RemoteFolder() = "/in";
    jobRecord.bMove = true;
    jobRecord.bVerify = false; // a move checks each copy all the same
    jobRecord.entries = {LocalEntry(src / "tree"), LocalEntry(src / "top.txt")};
    CUploadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer));

    ExpectMoved(m_observer);
    std::map<std::string, std::string> expected = kTree;
    expected["tree/link/"] = "";
    expected["tree/link/kept.txt"] = "not part of the move";
    ExpectSameTree(expected, TreeOf(m_server.PathOf("in")));
    EXPECT_THAT(TreeOf(src), IsEmpty()) << "every source went";
    EXPECT_EQ(ReadLocal(m_local.Path() / "outside" / "kept.txt"), "not part of the move");
    EXPECT_FALSE(fs::exists(fs::symlink_status(src / "tree" / "link")));
    EXPECT_FALSE(m_observer.Trace(ETraceKind::Reply).empty());
    EXPECT_THAT(m_observer.Trace(ETraceKind::Info), Contains(::testing::HasSubstr("verified")))
        << "each copy was checked before its source went";
}

// Down: the tree arrives locally and leaves the server, each source with DELE or RMD, reported
// with its full path.
TEST_F(TransferMoves, DownloadMovesTheTreeAndRemovesItsRemoteSources) {
    MakeTreeAt(m_server.PathOf("pub"), kTree);
    ASSERT_TRUE(m_server.Start()) << m_server.Error();
    fs::create_directories(m_local.Path() / "dl");

    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    AimAt(jobRecord, m_server, true);
    jobRecord.RemoteFolder() = "/pub";
    jobRecord.LocalFolder() = (m_local.Path() / "dl").string();
    jobRecord.bMove = true;
    jobRecord.entries = {FolderEntry("tree"), FileEntry("top.txt", 14)};
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer));

    ExpectMoved(m_observer);
    ExpectSameTree(kTree, TreeOf(m_local.Path() / "dl"));
    EXPECT_THAT(TreeOf(m_server.PathOf("pub")), IsEmpty());
    EXPECT_THAT(m_observer.Removed(),
                UnorderedElementsAreArray({"/pub/top.txt", "/pub/tree/a.txt", "/pub/tree/sub/b.txt",
                                           "/pub/tree/sub/deeper/c.bin", "/pub/tree/sub/deeper",
                                           "/pub/tree/sub", "/pub/tree/empty", "/pub/tree"}));
    const std::vector<std::string> arrCommands = m_observer.Trace(ETraceKind::Command);
    EXPECT_THAT(arrCommands, Contains("DELE /pub/top.txt"));
    EXPECT_THAT(arrCommands, Contains("RMD /pub/tree"));
}

// Several logins at once take the files of one list: each source goes once, after its own copy, and
// the folders only after all of them.
TEST_F(TransferMoves, LanesMoveEveryFileOnceAndTheFoldersLast) {
    MakeTreeAt(m_server.PathOf("pub"), kTree);
    MakeTreeAt(m_local.Path() / "src", kTree);
    ASSERT_TRUE(m_server.Start()) << m_server.Error();

    STransferJob downRecord = STransferJob::Of(EJobKind::Download);
    AimAt(downRecord, m_server, true);
    downRecord.RemoteFolder() = "/pub";
    downRecord.LocalFolder() = (m_local.Path() / "dl").string();
    downRecord.bMove = true;
    downRecord.nParallel = 3;
    downRecord.entries = {FolderEntry("tree"), FileEntry("top.txt", 14)};
    CDownloadThread down(std::move(downRecord));
    ASSERT_TRUE(RunJob(down, m_observer));
    EXPECT_EQ(m_observer.m_strResult, Tx(T::MoveComplete));
    ExpectSameTree(kTree, TreeOf(m_local.Path() / "dl"));
    EXPECT_THAT(TreeOf(m_server.PathOf("pub")), IsEmpty());
    EXPECT_EQ(m_observer.Removed().size(), 8U) << "four files and four folders, each once";

    STransferJob upRecord = STransferJob::Of(EJobKind::Upload);
    CMoveObserver upObserver;
    AimAt(upRecord, m_server, true);
    upRecord.RemoteFolder() = "/up";
    upRecord.bMove = true;
    upRecord.nParallel = 3;
    upRecord.entries = {LocalEntry(m_local.Path() / "src" / "tree"),
                        LocalEntry(m_local.Path() / "src" / "top.txt")};
    CUploadThread up(std::move(upRecord));
    ASSERT_TRUE(RunJob(up, upObserver));
    EXPECT_EQ(upObserver.m_strResult, Tx(T::MoveComplete));
    ExpectSameTree(kTree, TreeOf(m_server.PathOf("up")));
    EXPECT_THAT(TreeOf(m_local.Path() / "src"), IsEmpty());
}

// From one server to another: the tree arrives on the target and leaves the source.
TEST_F(TransferMoves, RelayMovesTheTreeBetweenTwoServers) {
    CPyftpdServer target;
    MakeTreeAt(m_server.PathOf("src"), kTree);
    target.MakeFolder("dst");
    ASSERT_TRUE(m_server.Start()) << m_server.Error();
    ASSERT_TRUE(target.Start()) << target.Error();

    STransferJob jobRecord = STransferJob::Of(EJobKind::Relay);
    jobRecord.source.login.strHost = m_server.Host();
    jobRecord.source.login.user = m_server.User();
    jobRecord.source.login.password = m_server.Password();
    jobRecord.source.login.nPort = m_server.Port();
    jobRecord.source.login.bPassive = true;
    jobRecord.source.strFolder = "/src";
    jobRecord.target.login.strHost = target.Host();
    jobRecord.target.login.user = target.User();
    jobRecord.target.login.password = target.Password();
    jobRecord.target.login.nPort = target.Port();
    jobRecord.target.login.bPassive = true;
    jobRecord.target.strFolder = "/dst";
    jobRecord.bMove = true;
    jobRecord.entries = {FolderEntry("tree"), FileEntry("top.txt", 14)};
    CDownloadUploadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer));

    EXPECT_EQ(m_observer.m_strResult, Tx(T::MoveComplete));
    EXPECT_THAT(m_observer.m_failed, IsEmpty());
    ExpectSameTree(kTree, TreeOf(target.PathOf("dst")));
    EXPECT_THAT(TreeOf(m_server.PathOf("src")), IsEmpty());
}

// A move onto the very file it comes from would copy the file onto itself and then remove it.
TEST_F(TransferMoves, RelayOntoItsOwnSourceMovesNothing) {
    m_server.MakeFile("same/a.txt", "the only copy");
    ASSERT_TRUE(m_server.Start()) << m_server.Error();

    STransferJob jobRecord = STransferJob::Of(EJobKind::Relay);
    jobRecord.source.login.strHost = jobRecord.target.login.strHost = m_server.Host();
    jobRecord.source.login.user = jobRecord.target.login.user = m_server.User();
    jobRecord.source.login.password = jobRecord.target.login.password = m_server.Password();
    jobRecord.source.login.nPort = jobRecord.target.login.nPort = m_server.Port();
    jobRecord.source.login.bPassive = jobRecord.target.login.bPassive = true;
    jobRecord.source.strFolder = jobRecord.target.strFolder = "/same";
    jobRecord.bMove = true;
    jobRecord.entries = {FileEntry("a.txt", 13)};
    CDownloadUploadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer));

    EXPECT_EQ(m_observer.m_strResult, FormatTextArgs(T::MoveFailedFiles, {"1"}));
    EXPECT_EQ(m_server.ReadFile("same/a.txt"), "the only copy");
}

namespace {

// What goes wrong in the middle of a move, and which sources must stay because of it.
enum class EDirection { Up, Down, Across };

struct SFaultCase {
    const char* pszName;
    EDirection eDirection;
    // What is in the way on the target (paths of kTree), or the replace question's answer.
    std::vector<std::string> arrInTheWay;
    std::optional<EReplaceAnswer> replaceAnswer;
    // The items of kTree whose sources stay; the others go.
    std::vector<std::string> arrKept;
    const SText* pResult;
};

std::string FaultCaseName(const ::testing::TestParamInfo<SFaultCase>& info) {
    return info.param.pszName;
}

[[maybe_unused]] void PrintTo(const SFaultCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class TransferMoveFaults : public ::testing::TestWithParam<SFaultCase> {
protected:
    void SetUp() override { SetTextLanguage(ELanguage::English); }
    void TearDown() override { SetTextLanguage(ELanguage::Chinese); }
};

} // namespace

TEST_P(TransferMoveFaults, KeepTheSourcesOfTheFilesNotMoved) {
    const SFaultCase& c = GetParam();
    CPyftpdServer source;
    CPyftpdServer target;
    CTempFolder local("bivane-move-faults");
    CMoveObserver observer;
    const bool bLocalSource = c.eDirection == EDirection::Up;
    const bool bLocalTarget = c.eDirection == EDirection::Down;
    const fs::path sourceRoot = bLocalSource ? local.Path() / "src" : source.PathOf("src");
    const fs::path targetRoot = bLocalTarget                     ? local.Path() / "dst"
                                : c.eDirection == EDirection::Up ? source.PathOf("dst")
                                                                 : target.PathOf("dst");
    MakeTreeAt(sourceRoot, kTree);
    fs::create_directories(targetRoot);
    for (const std::string& strPath : c.arrInTheWay) {
        if (c.replaceAnswer) {
            WriteLocal(targetRoot / strPath, "an older copy, longer than the one that comes");
        } else {
            fs::create_directories(targetRoot / strPath); // a folder where the file goes
        }
    }
    ASSERT_TRUE(source.Start()) << source.Error();
    if (c.eDirection == EDirection::Across) {
        ASSERT_TRUE(target.Start()) << target.Error();
    }
    if (c.replaceAnswer)
        observer.m_replaceAnswers = {*c.replaceAnswer};

    STransferJob record;
    if (c.eDirection == EDirection::Up) {
        record = STransferJob::Of(EJobKind::Upload);
        AimAt(record, source, true);
        record.RemoteFolder() = "/dst";
        record.entries = {LocalEntry(sourceRoot / "tree"), LocalEntry(sourceRoot / "top.txt")};
    } else if (c.eDirection == EDirection::Down) {
        record = STransferJob::Of(EJobKind::Download);
        AimAt(record, source, true);
        record.RemoteFolder() = "/src";
        record.LocalFolder() = targetRoot.string();
        record.entries = {FolderEntry("tree"), FileEntry("top.txt", 14)};
    } else {
        record = STransferJob::Of(EJobKind::Relay);
        record.source.login.strHost = source.Host();
        record.source.login.user = source.User();
        record.source.login.password = source.Password();
        record.source.login.nPort = source.Port();
        record.source.login.bPassive = true;
        record.source.strFolder = "/src";
        record.target.login.strHost = target.Host();
        record.target.login.user = target.User();
        record.target.login.password = target.Password();
        record.target.login.nPort = target.Port();
        record.target.login.bPassive = true;
        record.target.strFolder = "/dst";
        record.entries = {FolderEntry("tree"), FileEntry("top.txt", 14)};
    }
    record.bMove = true;
    // A folder in the way of a download is replaced without a question, and fails.
    record.bConfirmReplace = c.replaceAnswer.has_value();
    const std::unique_ptr<CTransferThread> pJob = MakeTransferThread(std::move(record));
    ASSERT_TRUE(RunJob(*pJob, observer));

    EXPECT_EQ(observer.m_strResult,
              c.pResult == &T::MoveComplete ? Tx(*c.pResult) : FormatTextArgs(*c.pResult, {"1"}));
    EXPECT_THAT(observer.m_unexpected, IsEmpty());
    // The sources kept are whole; the others are gone, and so is every folder that emptied.
    ExpectSameTree(Only(kTree, c.arrKept), TreeOf(sourceRoot));
    // What was moved arrived whole.
    const std::map<std::string, std::string> arrived = TreeOf(targetRoot);
    for (const auto& [strPath, strContent] : Without(kTree, c.arrKept)) {
        SCOPED_TRACE(strPath);
        ASSERT_TRUE(arrived.contains(strPath));
        EXPECT_TRUE(arrived.at(strPath) == strContent);
    }
}

INSTANTIATE_TEST_SUITE_P(Transfer, TransferMoveFaults,
                         ::testing::Values(SFaultCase{"up_folder_in_the_way",
                                                      EDirection::Up,
                                                      {"tree/sub/b.txt"},
                                                      std::nullopt,
                                                      {"tree/", "tree/sub/", "tree/sub/b.txt"},
                                                      &T::MoveFailedFiles},
                                           SFaultCase{"down_folder_in_the_way",
                                                      EDirection::Down,
                                                      {"tree/sub/b.txt"},
                                                      std::nullopt,
                                                      {"tree/", "tree/sub/", "tree/sub/b.txt"},
                                                      &T::MoveFailedFiles},
                                           SFaultCase{"across_folder_in_the_way",
                                                      EDirection::Across,
                                                      {"tree/sub/b.txt"},
                                                      std::nullopt,
                                                      {"tree/", "tree/sub/", "tree/sub/b.txt"},
                                                      &T::MoveFailedFiles},
                                           SFaultCase{"down_replace_declined",
                                                      EDirection::Down,
                                                      {"tree/a.txt"},
                                                      EReplaceAnswer::No,
                                                      {"tree/", "tree/a.txt"},
                                                      &T::MoveSkippedFiles},
                                           SFaultCase{"up_replace_declined",
                                                      EDirection::Up,
                                                      {"top.txt"},
                                                      EReplaceAnswer::No,
                                                      {"top.txt"},
                                                      &T::MoveSkippedFiles}),
                         FaultCaseName);

// A cancel in the middle: the file whose copy was in place has gone, the one cut off and those after
// it stay where they were, and so does their folder.
TEST_F(TransferMoves, CancelledMoveKeepsTheSourcesNotMovedYet) {
    std::map<std::string, std::string> files;
    for (int i = 1; i <= 3; ++i)
        files["/pub/dir/" + std::to_string(i) + ".bin"] = RandomBytes(250 * 1024, static_cast<unsigned>(i));
    for (const auto& [strPath, strContent] : files)
        m_server.MakeFile(strPath.substr(1), strContent);
    // pyftpdlib sends the first rate's worth of a file at once and pauses about two seconds at the
    // second: each file takes that long, and the cancel comes in the middle of the second one.
    m_server.SetDownloadRate(100 * 1024);
    ASSERT_TRUE(m_server.Start()) << m_server.Error();

    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    AimAt(jobRecord, m_server, true);
    jobRecord.RemoteFolder() = "/pub";
    jobRecord.LocalFolder() = (m_local.Path() / "dl").string();
    jobRecord.bMove = true;
    jobRecord.entries = {FolderEntry("dir")};
    CDownloadThread job(std::move(jobRecord));
    job.m_pObserver = &m_observer;
    ASSERT_TRUE(job.Start());
    for (int i = 0; i < 1000 && m_observer.m_nRemoved.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    job.Cancel();
    ASSERT_TRUE(m_observer.WaitDone(30s));
    job.Wait();

    EXPECT_EQ(m_observer.m_strResult, Tx(T::MoveCancelled));
    const std::vector<std::string> arrRemoved = m_observer.Removed();
    ASSERT_EQ(arrRemoved.size(), 1U) << "one file was moved before the cancel, and no folder";
    for (const auto& [strPath, strContent] : files) {
        SCOPED_TRACE(strPath);
        const fs::path local = m_local.Path() / "dl" / strPath.substr(5);
        if (strPath == arrRemoved.front()) {
            EXPECT_FALSE(fs::exists(m_server.PathOf(strPath.substr(1))));
            EXPECT_TRUE(ReadLocal(local) == strContent);
        } else {
            EXPECT_TRUE(m_server.ReadFile(strPath.substr(1)) == strContent);
            EXPECT_FALSE(fs::exists(local));
        }
    }
}

// A retry of a move's failed files moves them too.
TEST_F(TransferMoves, RetryOfAMoveMoves) {
    MakeTreeAt(m_server.PathOf("pub"), kTree);
    fs::create_directories(m_local.Path() / "dl" / "top.txt"); // in the way of the first try
    ASSERT_TRUE(m_server.Start()) << m_server.Error();

    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    AimAt(jobRecord, m_server, true);
    jobRecord.RemoteFolder() = "/pub";
    jobRecord.LocalFolder() = (m_local.Path() / "dl").string();
    jobRecord.bMove = true;
    jobRecord.bConfirmReplace = false;
    jobRecord.entries = {FolderEntry("tree"), FileEntry("top.txt", 14)};
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, m_observer));
    EXPECT_EQ(m_observer.m_strResult, FormatTextArgs(T::MoveFailedFiles, {"1"}));
    EXPECT_TRUE(fs::exists(m_server.PathOf("pub/top.txt")));

    fs::remove(m_local.Path() / "dl" / "top.txt");
    std::unique_ptr<CTransferThread> pRetry = job.MakeRetry();
    ASSERT_NE(pRetry, nullptr);
    CMoveObserver retried;
    ASSERT_TRUE(RunJob(*pRetry, retried));
    EXPECT_EQ(retried.m_strResult, Tx(T::MoveComplete));
    EXPECT_FALSE(fs::exists(m_server.PathOf("pub/top.txt")));
    EXPECT_EQ(ReadLocal(m_local.Path() / "dl" / "top.txt"), "top level file");
}
