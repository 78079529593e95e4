#include "local/LocalFileOperation.h"
#include "local/LocalOperationTexts.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace T = LocalOperationTexts;
using namespace std::chrono_literals;

constexpr auto kDoneTimeout = 60s;
constexpr uid_t kNobody = 65534;

// Answers the replace question from a queue and records everything the operation reports.
class CScriptedObserver : public ILocalOperationObserver {
public:
    std::deque<ELocalReplaceAnswer> m_answers;
    std::vector<SLocalReplaceQuestion> m_questions;
    std::vector<std::pair<std::string, std::string>> m_failures;
    std::vector<SLocalProgress> m_progress;
    std::vector<std::string> m_firstLines;
    std::function<void(const SLocalProgress&)> m_onProgress;
    bool m_bUnexpectedQuestion = false;
    std::string m_strResult;
    bool m_bSuccess = false;
    int m_nDone = 0;

    void OnFirstLine(const std::string& strText) override {
        std::lock_guard lock(m_mutex);
        m_firstLines.push_back(strText);
    }
    void OnProgress(const SLocalProgress& progress) override {
        {
            std::lock_guard lock(m_mutex);
            m_progress.push_back(progress);
        }
        if (m_onProgress)
            m_onProgress(progress);
    }
    ELocalReplaceAnswer AskReplace(const SLocalReplaceQuestion& question) override {
        std::lock_guard lock(m_mutex);
        m_questions.push_back(question);
        if (m_answers.empty()) {
            m_bUnexpectedQuestion = true;
            return ELocalReplaceAnswer::Cancel;
        }
        const ELocalReplaceAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    void OnItemFailed(const std::string& strPath, const std::string& strReason) override {
        std::lock_guard lock(m_mutex);
        m_failures.emplace_back(strPath, strReason);
    }
    void OnDone(const std::string& strResult, bool bSuccess) override {
        std::lock_guard lock(m_mutex);
        m_strResult = strResult;
        m_bSuccess = bSuccess;
        ++m_nDone;
        m_done.notify_all();
    }
    bool WaitDone() {
        std::unique_lock lock(m_mutex);
        return m_done.wait_for(lock, kDoneTimeout, [this] { return m_nDone > 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
};

std::string Reason(const SText& text, int nError) {
    return FormatText(text, std::strerror(nError));
}

class CLocalFileOperationTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_eLanguage = GetTextLanguage();
        SetTextLanguage(ELanguage::English);
        m_strRoot = MakeTempFolder("/tmp");
        ASSERT_FALSE(m_strRoot.empty());
        // The unprivileged worker of the permission tests must get through it.
        chmod(m_strRoot.c_str(), 0755);
    }

    void TearDown() override {
        if (!m_strMount.empty())
            umount2(m_strMount.c_str(), MNT_DETACH);
        for (const std::string& strFolder : {m_strRoot, m_strOtherRoot})
            RemoveTree(strFolder);
        SetTextLanguage(m_eLanguage);
    }

    static std::string MakeTempFolder(const std::string& strParent) {
        std::string strTemplate = strParent + "/bivane-localop-XXXXXX";
        if (mkdtemp(strTemplate.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp in " << strParent << ": " << std::strerror(errno);
            return {};
        }
        return strTemplate;
    }

    static void RemoveTree(const std::string& strFolder) {
        if (strFolder.empty())
            return;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(strFolder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory() && !it->is_symlink())
                chmod(it->path().c_str(), 0755);
        }
        std::filesystem::remove_all(strFolder, ec);
    }

    std::string Path(const std::string& strRelative) const { return m_strRoot + "/" + strRelative; }

    static void WriteFile(const std::string& strPath, const std::string& strContent) {
        std::ofstream file(strPath, std::ios::binary);
        file << strContent;
        file.close();
        ASSERT_TRUE(file.good()) << strPath;
    }

    static std::string ReadFile(const std::string& strPath) {
        std::ifstream file(strPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    static std::string RandomBytes(std::size_t nSize, unsigned nSeed) {
        std::mt19937 random(nSeed);
        std::string strData(nSize, '\0');
        for (char& c : strData)
            c = static_cast<char>(random() & 0xFF);
        return strData;
    }

    static bool Exists(const std::string& strPath) {
        struct stat st {};
        return lstat(strPath.c_str(), &st) == 0;
    }

    static struct stat Lstat(const std::string& strPath) {
        struct stat st {};
        EXPECT_EQ(lstat(strPath.c_str(), &st), 0) << strPath << ": " << std::strerror(errno);
        return st;
    }

    static void MakeFolder(const std::string& strPath, mode_t mode = 0755) {
        ASSERT_EQ(mkdir(strPath.c_str(), 0700), 0) << strPath << ": " << std::strerror(errno);
        ASSERT_EQ(chmod(strPath.c_str(), mode), 0);
    }

    static void SetTime(const std::string& strPath, time_t nSeconds) {
        const timespec times[2] = {{nSeconds, 0}, {nSeconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, strPath.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << strPath;
    }

    // Every name below a folder, relative to it, sorted: what a copy must reproduce, no more.
    static std::vector<std::string> Names(const std::string& strFolder) {
        std::vector<std::string> arrNames;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(strFolder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            arrNames.push_back(std::filesystem::relative(it->path(), strFolder).string());
        std::sort(arrNames.begin(), arrNames.end());
        return arrNames;
    }

    // Runs the operation to its end; false when it did not end in time.
    static bool Run(CLocalFileOperation& op, CScriptedObserver& observer) {
        op.m_pObserver = &observer;
        if (!op.Start())
            return false;
        const bool bDone = observer.WaitDone();
        if (!bDone)
            op.Cancel();
        op.Wait();
        return bDone;
    }

    // As root, permissions stop nothing; the worker is then started from a thread whose file-system
    // uid is nobody's, which also drops the capabilities that pass over permissions. The worker
    // inherits that thread's credentials. False (with the reason) when that cannot be arranged.
    static bool StartUnprivileged(CLocalFileOperation& op, CScriptedObserver& observer,
                                  const std::string& strMustNotOpen, std::string& strWhy) {
        op.m_pObserver = &observer;
        if (geteuid() != 0)
            return op.Start() || (strWhy = "no thread", false);
        bool bStarted = false;
        std::thread starter([&] {
            setfsuid(kNobody);
            if (setfsuid(static_cast<uid_t>(-1)) != kNobody) {
                strWhy = "setfsuid did not take";
                return;
            }
            const int fd = open(strMustNotOpen.c_str(), O_RDONLY);
            if (fd >= 0) {
                close(fd);
                strWhy = "permissions do not stop this process even as nobody";
                return;
            }
            bStarted = op.Start();
        });
        starter.join();
        return bStarted;
    }

    static bool FinishStarted(CLocalFileOperation& op, CScriptedObserver& observer) {
        const bool bDone = observer.WaitDone();
        if (!bDone)
            op.Cancel();
        op.Wait();
        return bDone;
    }

    // Hidden partial copies a failed or cancelled operation must not leave.
    static std::vector<std::string> Leftovers(const std::string& strFolder) {
        std::vector<std::string> arrHidden;
        for (const std::string& strName : Names(strFolder)) {
            if (std::filesystem::path(strName).filename().string().front() == '.')
                arrHidden.push_back(strName);
        }
        return arrHidden;
    }

    ELanguage m_eLanguage = ELanguage::Chinese;
    std::string m_strRoot;
    std::string m_strOtherRoot;
    std::string m_strMount;
};

TEST_F(CLocalFileOperationTest, CopyKeepsTreesByteForByteWithModesTimesAndLinks) {
    const std::string strSource = Path("src");
    MakeFolder(strSource);
    MakeFolder(strSource + "/empty");
    MakeFolder(strSource + "/nested");
    MakeFolder(strSource + "/nested/deeper");
    WriteFile(strSource + "/big.bin", RandomBytes((3u << 20) + 17, 1));
    WriteFile(strSource + "/zero.bin", "");
    WriteFile(strSource + "/nested/deeper/script.sh", "#!/bin/sh\n");
    ASSERT_EQ(chmod((strSource + "/nested/deeper/script.sh").c_str(), 0751), 0);
    ASSERT_EQ(symlink("../big.bin", (strSource + "/nested/link-to-file").c_str()), 0);
    ASSERT_EQ(symlink("..", (strSource + "/nested/loop").c_str()), 0); // followed, it never ends
    ASSERT_EQ(symlink("/nonexistent/target", (strSource + "/dangling").c_str()), 0);
    WriteFile(Path("single.txt"), "single file");
    SetTime(Path("single.txt"), 1000000000);
    SetTime(strSource + "/big.bin", 1200000000);
    SetTime(strSource + "/nested/deeper", 1300000000);
    SetTime(strSource + "/empty", 1400000000);
    ASSERT_EQ(chmod((strSource + "/nested").c_str(), 0555), 0); // the copy must still fill it

    CLocalFileOperation op;
    op.m_eOperation = ELocalOperation::Copy;
    op.m_arrSources = {strSource, Path("single.txt")};
    op.m_strTarget = Path("out/made/on/the/way"); // made without asking
    CScriptedObserver observer;
    ASSERT_TRUE(Run(op, observer));

    EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
    EXPECT_EQ(observer.m_strResult, Tx(T::CopyComplete));
    EXPECT_TRUE(observer.m_failures.empty());
    EXPECT_TRUE(observer.m_questions.empty());
    ASSERT_FALSE(observer.m_firstLines.empty());
    EXPECT_EQ(observer.m_firstLines.front(), "Copying 'src'");
    const std::string strCopy = op.m_strTarget + "/src";
    EXPECT_EQ(Names(strCopy), Names(strSource));
    for (const char* pszFile : {"big.bin", "zero.bin", "nested/deeper/script.sh"})
        EXPECT_EQ(ReadFile(strCopy + "/" + pszFile), ReadFile(strSource + "/" + pszFile)) << pszFile;
    EXPECT_EQ(ReadFile(op.m_strTarget + "/single.txt"), "single file");
    for (const char* pszItem :
         {"", "/empty", "/nested", "/nested/deeper", "/big.bin", "/nested/deeper/script.sh"}) {
        const struct stat stFrom = Lstat(strSource + pszItem);
        const struct stat stTo = Lstat(strCopy + pszItem);
        EXPECT_EQ(stTo.st_mode, stFrom.st_mode) << pszItem;
        EXPECT_EQ(stTo.st_mtim.tv_sec, stFrom.st_mtim.tv_sec) << pszItem;
    }
    EXPECT_EQ(Lstat(op.m_strTarget + "/single.txt").st_mtim.tv_sec, 1000000000);
    for (const char* pszLink : {"/nested/link-to-file", "/nested/loop", "/dangling"}) {
        ASSERT_TRUE(S_ISLNK(Lstat(strCopy + pszLink).st_mode)) << pszLink;
        EXPECT_EQ(std::filesystem::read_symlink(strCopy + pszLink),
                  std::filesystem::read_symlink(strSource + pszLink))
            << pszLink;
    }

    ASSERT_FALSE(observer.m_progress.empty());
    for (std::size_t i = 1; i < observer.m_progress.size(); ++i)
        EXPECT_GE(observer.m_progress[i].nPercent, observer.m_progress[i - 1].nPercent);
    const SLocalProgress& last = observer.m_progress.back();
    EXPECT_EQ(last.nPercent, 100);
    EXPECT_EQ(last.nDoneBytes, (3u << 20) + 17 + 10 + 11);
    EXPECT_EQ(last.nDoneBytes, last.nTotalBytes);
    EXPECT_EQ(last.nDoneItems, last.nTotalItems);
    EXPECT_EQ(last.nTotalItems, Names(strSource).size() + 2);
}

struct SReplaceCase {
    const char* pszName;
    bool bConfirm;
    std::vector<ELocalReplaceAnswer> answers;
    std::size_t nQuestions;
    std::vector<bool> arrReplaced; // per file a, b, c
    bool bCancelled;
};

class CLocalFileOperationReplaceTest : public CLocalFileOperationTest,
                                       public ::testing::WithParamInterface<SReplaceCase> {};

TEST_P(CLocalFileOperationReplaceTest, AnswersDecideWhatIsReplaced) {
    const SReplaceCase& c = GetParam();
    MakeFolder(Path("src"));
    MakeFolder(Path("dst"));
    const std::vector<std::string> arrNames = {"a.txt", "b.txt", "c.txt"};
    CLocalFileOperation op;
    for (const std::string& strName : arrNames) {
        WriteFile(Path("src/" + strName), "new content of " + strName);
        WriteFile(Path("dst/" + strName), "old " + strName);
        op.m_arrSources.push_back(Path("src/" + strName));
    }
    op.m_eOperation = ELocalOperation::Copy;
    op.m_strTarget = Path("dst");
    op.m_bConfirmReplace = c.bConfirm;
    CScriptedObserver observer;
    observer.m_answers.assign(c.answers.begin(), c.answers.end());
    ASSERT_TRUE(Run(op, observer));

    EXPECT_FALSE(observer.m_bUnexpectedQuestion);
    ASSERT_EQ(observer.m_questions.size(), c.nQuestions);
    for (std::size_t i = 0; i < observer.m_questions.size(); ++i) {
        const SLocalReplaceQuestion& q = observer.m_questions[i];
        EXPECT_EQ(q.strName, arrNames[i]);
        EXPECT_EQ(q.strExistingPath, Path("dst/" + arrNames[i]));
        EXPECT_EQ(q.strSourcePath, Path("src/" + arrNames[i]));
        EXPECT_EQ(q.nExistingSize, 4 + arrNames[i].size());
        EXPECT_EQ(q.nNewSize, 15 + arrNames[i].size());
        EXPECT_EQ(q.nItemsLeft, arrNames.size() - i);
    }
    for (std::size_t i = 0; i < arrNames.size(); ++i) {
        EXPECT_EQ(ReadFile(Path("dst/" + arrNames[i])),
                  c.arrReplaced[i] ? "new content of " + arrNames[i] : "old " + arrNames[i])
            << arrNames[i];
        EXPECT_TRUE(Exists(Path("src/" + arrNames[i])));
    }
    EXPECT_TRUE(Leftovers(Path("dst")).empty());
    EXPECT_TRUE(observer.m_failures.empty());
    EXPECT_EQ(observer.m_bSuccess, !c.bCancelled);
    EXPECT_EQ(observer.m_strResult, Tx(c.bCancelled ? T::CopyCancelled : T::CopyComplete));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CLocalFileOperationReplaceTest,
    ::testing::Values(
        SReplaceCase{
            "ReplaceEach",
            true,
            {ELocalReplaceAnswer::Replace, ELocalReplaceAnswer::Replace, ELocalReplaceAnswer::Replace},
            3,
            {true, true, true},
            false},
        SReplaceCase{
            "ReplaceAllAsksOnce", true, {ELocalReplaceAnswer::ReplaceAll}, 1, {true, true, true}, false},
        SReplaceCase{"SkipLeavesTheOldOne",
                     true,
                     {ELocalReplaceAnswer::Skip, ELocalReplaceAnswer::Replace, ELocalReplaceAnswer::Skip},
                     3,
                     {false, true, false},
                     false},
        SReplaceCase{"CancelStopsEverything",
                     true,
                     {ELocalReplaceAnswer::Replace, ELocalReplaceAnswer::Cancel},
                     2,
                     {true, false, false},
                     true},
        SReplaceCase{"ConfirmationOffReplacesWithoutAsking", false, {}, 0, {true, true, true}, false}),
    [](const ::testing::TestParamInfo<SReplaceCase>& paramInfo) {
        return std::string(paramInfo.param.pszName);
    });

TEST_F(CLocalFileOperationTest, CopyIntoAnExistingFolderMergesAndAsksForItsFiles) {
    MakeFolder(Path("src"));
    MakeFolder(Path("src/d"));
    WriteFile(Path("src/d/x.txt"), "new x");
    WriteFile(Path("src/d/y.txt"), "new y");
    MakeFolder(Path("dst"));
    MakeFolder(Path("dst/d"));
    WriteFile(Path("dst/d/x.txt"), "old x");
    WriteFile(Path("dst/d/keep.txt"), "keep");
    CLocalFileOperation op;
    op.m_eOperation = ELocalOperation::Copy;
    op.m_arrSources = {Path("src/d")};
    op.m_strTarget = Path("dst");
    CScriptedObserver observer;
    observer.m_answers = {ELocalReplaceAnswer::Replace};
    ASSERT_TRUE(Run(op, observer));

    ASSERT_EQ(observer.m_questions.size(), 1u);
    EXPECT_EQ(observer.m_questions[0].strName, "x.txt");
    EXPECT_EQ(ReadFile(Path("dst/d/x.txt")), "new x");
    EXPECT_EQ(ReadFile(Path("dst/d/y.txt")), "new y");
    EXPECT_EQ(ReadFile(Path("dst/d/keep.txt")), "keep");
    EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
}

TEST_F(CLocalFileOperationTest, MoveWithinAFileSystemRenamesAndMergesFolders) {
    MakeFolder(Path("src"));
    MakeFolder(Path("src/tree"));
    MakeFolder(Path("src/tree/empty"));
    WriteFile(Path("src/tree/file.txt"), "tree file");
    WriteFile(Path("src/loose.txt"), "loose");
    MakeFolder(Path("src/merge"));
    WriteFile(Path("src/merge/clash.txt"), "new clash");
    WriteFile(Path("src/merge/fresh.txt"), "fresh");
    MakeFolder(Path("dst"));
    MakeFolder(Path("dst/merge"));
    WriteFile(Path("dst/merge/clash.txt"), "old clash");
    const ino_t nTreeInode = Lstat(Path("src/tree")).st_ino;
    const ino_t nLooseInode = Lstat(Path("src/loose.txt")).st_ino;

    CLocalFileOperation op;
    op.m_eOperation = ELocalOperation::Move;
    op.m_arrSources = {Path("src/tree"), Path("src/loose.txt"), Path("src/merge")};
    op.m_strTarget = Path("dst");
    CScriptedObserver observer;
    observer.m_answers = {ELocalReplaceAnswer::Skip};
    ASSERT_TRUE(Run(op, observer));

    EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
    EXPECT_EQ(observer.m_strResult, Tx(T::MoveComplete));
    // Renamed, not copied: the same inodes.
    EXPECT_EQ(Lstat(Path("dst/tree")).st_ino, nTreeInode);
    EXPECT_EQ(Lstat(Path("dst/loose.txt")).st_ino, nLooseInode);
    EXPECT_EQ(ReadFile(Path("dst/tree/file.txt")), "tree file");
    EXPECT_TRUE(Exists(Path("dst/tree/empty")));
    EXPECT_FALSE(Exists(Path("src/tree")));
    EXPECT_FALSE(Exists(Path("src/loose.txt")));
    // The skipped file stays where it was, and so does its folder.
    ASSERT_EQ(observer.m_questions.size(), 1u);
    EXPECT_EQ(ReadFile(Path("dst/merge/clash.txt")), "old clash");
    EXPECT_EQ(ReadFile(Path("src/merge/clash.txt")), "new clash");
    EXPECT_EQ(ReadFile(Path("dst/merge/fresh.txt")), "fresh");
    EXPECT_FALSE(Exists(Path("src/merge/fresh.txt")));
    EXPECT_EQ(op.SkippedCount(), 1);
}

TEST_F(CLocalFileOperationTest, MoveAcrossFileSystemsCopiesThenRemovesOnlyWhatWasCopied) {
    struct stat stShm {};
    if (stat("/dev/shm", &stShm) != 0 || stShm.st_dev == Lstat(m_strRoot).st_dev)
        GTEST_SKIP() << "/dev/shm is missing or on the same file system as /tmp";
    m_strOtherRoot = MakeTempFolder("/dev/shm");
    ASSERT_FALSE(m_strOtherRoot.empty());
    const std::string strSource = m_strOtherRoot + "/tree";
    MakeFolder(strSource);
    MakeFolder(strSource + "/empty");
    MakeFolder(strSource + "/sub");
    const std::string strData = RandomBytes((1u << 20) + 3, 2);
    WriteFile(strSource + "/sub/data.bin", strData);
    WriteFile(strSource + "/sub/clash.txt", "new clash");
    ASSERT_EQ(symlink("data.bin", (strSource + "/sub/link").c_str()), 0);
    SetTime(strSource + "/sub/data.bin", 1100000000);
    ASSERT_EQ(chmod((strSource + "/sub/data.bin").c_str(), 0640), 0);
    MakeFolder(Path("dst"));
    MakeFolder(Path("dst/tree"));
    MakeFolder(Path("dst/tree/sub"));
    WriteFile(Path("dst/tree/sub/clash.txt"), "old clash");

    CLocalFileOperation op;
    op.m_eOperation = ELocalOperation::Move;
    op.m_arrSources = {strSource};
    op.m_strTarget = Path("dst");
    CScriptedObserver observer;
    observer.m_answers = {ELocalReplaceAnswer::Skip};
    ASSERT_TRUE(Run(op, observer));

    EXPECT_TRUE(observer.m_failures.empty());
    EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
    EXPECT_EQ(ReadFile(Path("dst/tree/sub/data.bin")), strData);
    EXPECT_EQ(Lstat(Path("dst/tree/sub/data.bin")).st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(Lstat(Path("dst/tree/sub/data.bin")).st_mode & 07777, 0640u);
    EXPECT_EQ(std::filesystem::read_symlink(Path("dst/tree/sub/link")), "data.bin");
    EXPECT_TRUE(Exists(Path("dst/tree/empty")));
    EXPECT_EQ(ReadFile(Path("dst/tree/sub/clash.txt")), "old clash");
    // Only the skipped file is left at the source, in its folders.
    EXPECT_EQ(Names(strSource), (std::vector<std::string>{"sub", "sub/clash.txt"}));
    EXPECT_EQ(ReadFile(strSource + "/sub/clash.txt"), "new clash");
}

struct SClashCase {
    const char* pszName;
    ELocalOperation eOperation;
    bool bSourceIsFolder; // the target is then a file, else a folder
};

class CLocalFileOperationClashTest : public CLocalFileOperationTest,
                                     public ::testing::WithParamInterface<SClashCase> {};

TEST_P(CLocalFileOperationClashTest, FileAndFolderOfOneNameDoNotReplaceEachOther) {
    const SClashCase& c = GetParam();
    MakeFolder(Path("src"));
    MakeFolder(Path("dst"));
    if (c.bSourceIsFolder) {
        MakeFolder(Path("src/item"));
        WriteFile(Path("src/item/inside.txt"), "inside");
        WriteFile(Path("dst/item"), "a file");
    } else {
        WriteFile(Path("src/item"), "a file");
        MakeFolder(Path("dst/item"));
        WriteFile(Path("dst/item/inside.txt"), "inside");
    }
    WriteFile(Path("src/other.txt"), "other");
    const std::vector<std::string> arrTargetBefore = Names(Path("dst"));
    CLocalFileOperation op;
    op.m_eOperation = c.eOperation;
    op.m_arrSources = {Path("src/item"), Path("src/other.txt")};
    op.m_strTarget = Path("dst");
    CScriptedObserver observer;
    ASSERT_TRUE(Run(op, observer));

    EXPECT_TRUE(observer.m_questions.empty());
    ASSERT_EQ(observer.m_failures.size(), 1u);
    EXPECT_EQ(observer.m_failures[0].first, Path("src/item"));
    EXPECT_EQ(observer.m_failures[0].second, Tx(c.bSourceIsFolder ? T::FileInTheWay : T::FolderInTheWay));
    EXPECT_EQ(ReadFile(Path(c.bSourceIsFolder ? "src/item/inside.txt" : "src/item")),
              c.bSourceIsFolder ? "inside" : "a file");
    EXPECT_EQ(ReadFile(Path(c.bSourceIsFolder ? "dst/item" : "dst/item/inside.txt")),
              c.bSourceIsFolder ? "a file" : "inside");
    EXPECT_EQ(ReadFile(Path("dst/other.txt")), "other");
    EXPECT_FALSE(observer.m_bSuccess);
}

INSTANTIATE_TEST_SUITE_P(Clashes, CLocalFileOperationClashTest,
                         ::testing::Values(SClashCase{"CopyFileOntoFolder", ELocalOperation::Copy, false},
                                           SClashCase{"CopyFolderOntoFile", ELocalOperation::Copy, true},
                                           SClashCase{"MoveFileOntoFolder", ELocalOperation::Move, false},
                                           SClashCase{"MoveFolderOntoFile", ELocalOperation::Move, true}),
                         [](const ::testing::TestParamInfo<SClashCase>& paramInfo) {
                             return std::string(paramInfo.param.pszName);
                         });

TEST_F(CLocalFileOperationTest, DeleteRemovesTreesForGoodWithoutFollowingLinks) {
    MakeFolder(Path("outside"));
    WriteFile(Path("outside/keep.txt"), "keep");
    MakeFolder(Path("tree"));
    MakeFolder(Path("tree/a"));
    MakeFolder(Path("tree/a/b"));
    MakeFolder(Path("tree/empty"));
    WriteFile(Path("tree/a/b/file.txt"), "x");
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("tree/a/folder-link").c_str()), 0);
    ASSERT_EQ(symlink(Path("outside/keep.txt").c_str(), Path("tree/file-link").c_str()), 0);
    WriteFile(Path("single.txt"), "single");
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("top-link").c_str()), 0);

    CLocalFileOperation op;
    op.m_eOperation = ELocalOperation::Delete;
    op.m_arrSources = {Path("tree"), Path("single.txt"), Path("top-link/")};
    CScriptedObserver observer;
    ASSERT_TRUE(Run(op, observer));

    EXPECT_TRUE(observer.m_failures.empty());
    EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
    EXPECT_EQ(observer.m_strResult, Tx(T::DeleteComplete));
    EXPECT_FALSE(Exists(Path("tree")));
    EXPECT_FALSE(Exists(Path("single.txt")));
    EXPECT_FALSE(Exists(Path("top-link")));
    EXPECT_EQ(Names(Path("outside")), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(ReadFile(Path("outside/keep.txt")), "keep");
    EXPECT_TRUE(observer.m_questions.empty());
}

TEST_F(CLocalFileOperationTest, DeleteNamesWhatItCouldNotRemoveAndGoesOn) {
    MakeFolder(Path("locked"));
    WriteFile(Path("locked/stuck.txt"), "stuck");
    ASSERT_EQ(chmod(Path("locked").c_str(), 0555), 0);
    WriteFile(Path("free.txt"), "free");
    ASSERT_EQ(chmod(Path("free.txt").c_str(), 0666), 0);
    ASSERT_EQ(chmod(m_strRoot.c_str(), 0777), 0);

    CLocalFileOperation op;
    op.m_eOperation = ELocalOperation::Delete;
    op.m_arrSources = {Path("locked"), Path("free.txt")};
    CScriptedObserver observer;
    std::string strWhy;
    WriteFile(Path("probe"), "");
    ASSERT_EQ(chmod(Path("probe").c_str(), 0), 0);
    if (!StartUnprivileged(op, observer, Path("probe"), strWhy))
        GTEST_SKIP() << "cannot run without the right to pass over permissions: " << strWhy;
    ASSERT_TRUE(FinishStarted(op, observer));

    ASSERT_EQ(observer.m_failures.size(), 1u);
    EXPECT_EQ(observer.m_failures[0].first, Path("locked/stuck.txt"));
    EXPECT_EQ(observer.m_failures[0].second, Reason(T::CannotDelete, EACCES));
    EXPECT_EQ(ReadFile(Path("locked/stuck.txt")), "stuck");
    EXPECT_FALSE(Exists(Path("free.txt")));
    EXPECT_FALSE(observer.m_bSuccess);
    EXPECT_EQ(observer.m_strResult, FormatTextArgs(T::DeleteFailedItems, {"1"}));
}

struct SRenameRefusal {
    const char* pszName;
    std::string strNewName;
};

class CLocalFileOperationRenameRefusalTest : public CLocalFileOperationTest,
                                             public ::testing::WithParamInterface<SRenameRefusal> {};

TEST_P(CLocalFileOperationRenameRefusalTest, NameThatLeavesTheFolderIsRefused) {
    const std::string& strNewName = GetParam().strNewName;
    MakeFolder(Path("folder"));
    MakeFolder(Path("folder/sub"));
    WriteFile(Path("folder/item.txt"), "item");
    const std::vector<std::string> arrBefore = Names(m_strRoot);
    CLocalFileOperation op;
    op.m_eOperation = ELocalOperation::Rename;
    op.m_arrSources = {Path("folder/item.txt")};
    op.m_strTarget = strNewName;
    CScriptedObserver observer;
    ASSERT_TRUE(Run(op, observer));

    EXPECT_FALSE(observer.m_bSuccess);
    ASSERT_EQ(observer.m_failures.size(), 1u);
    EXPECT_EQ(observer.m_failures[0].second, FormatText(T::BadName, strNewName));
    EXPECT_EQ(observer.m_strResult, observer.m_failures[0].second);
    EXPECT_EQ(Names(m_strRoot), arrBefore);
}

INSTANTIATE_TEST_SUITE_P(Names, CLocalFileOperationRenameRefusalTest,
                         ::testing::Values(SRenameRefusal{"Empty", ""}, SRenameRefusal{"Dot", "."},
                                           SRenameRefusal{"DotDot", ".."},
                                           SRenameRefusal{"Slash", "sub/x.txt"},
                                           SRenameRefusal{"UpAndAway", "../x.txt"},
                                           SRenameRefusal{"Nul", std::string("x\0y", 3)}),
                         [](const ::testing::TestParamInfo<SRenameRefusal>& paramInfo) {
                             return std::string(paramInfo.param.pszName);
                         });

struct SRenameCase {
    const char* pszName;
    bool bTargetExists;
    std::vector<ELocalReplaceAnswer> answers;
    bool bRenamed;
    bool bSuccess;
};

class CLocalFileOperationRenameTest : public CLocalFileOperationTest,
                                      public ::testing::WithParamInterface<SRenameCase> {};

TEST_P(CLocalFileOperationRenameTest, RenamesInItsFolderAndAsksBeforeReplacing) {
    const SRenameCase& c = GetParam();
    WriteFile(Path("old.txt"), "old name");
    if (c.bTargetExists)
        WriteFile(Path("new.txt"), "in the way");
    CLocalFileOperation op;
    op.m_eOperation = ELocalOperation::Rename;
    op.m_arrSources = {Path("old.txt")};
    op.m_strTarget = "new.txt";
    CScriptedObserver observer;
    observer.m_answers.assign(c.answers.begin(), c.answers.end());
    ASSERT_TRUE(Run(op, observer));

    EXPECT_FALSE(observer.m_bUnexpectedQuestion);
    EXPECT_EQ(observer.m_questions.size(), c.answers.size());
    EXPECT_EQ(Exists(Path("old.txt")), !c.bRenamed);
    EXPECT_EQ(ReadFile(Path("new.txt")), c.bRenamed ? "old name" : "in the way");
    EXPECT_EQ(observer.m_bSuccess, c.bSuccess) << observer.m_strResult;
    EXPECT_TRUE(observer.m_failures.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CLocalFileOperationRenameTest,
    ::testing::Values(SRenameCase{"FreeName", false, {}, true, true},
                      SRenameCase{"Replace", true, {ELocalReplaceAnswer::Replace}, true, true},
                      SRenameCase{"Skip", true, {ELocalReplaceAnswer::Skip}, false, true},
                      SRenameCase{"Cancel", true, {ELocalReplaceAnswer::Cancel}, false, false}),
    [](const ::testing::TestParamInfo<SRenameCase>& paramInfo) {
        return std::string(paramInfo.param.pszName);
    });

TEST_F(CLocalFileOperationTest, RenameOfAFolderOntoAFullFolderSaysWhy) {
    MakeFolder(Path("a"));
    MakeFolder(Path("b"));
    WriteFile(Path("b/content.txt"), "content");
    CLocalFileOperation op;
    op.m_eOperation = ELocalOperation::Rename;
    op.m_arrSources = {Path("a")};
    op.m_strTarget = "b";
    CScriptedObserver observer;
    observer.m_answers = {ELocalReplaceAnswer::Replace};
    ASSERT_TRUE(Run(op, observer));

    ASSERT_EQ(observer.m_failures.size(), 1u);
    EXPECT_EQ(observer.m_failures[0].second, Reason(T::CannotReplace, ENOTEMPTY));
    EXPECT_TRUE(Exists(Path("a")));
    EXPECT_EQ(ReadFile(Path("b/content.txt")), "content");
    EXPECT_FALSE(observer.m_bSuccess);
}

enum class EPermissionFault { UnreadableFile, UnreadableFolder, ReadOnlyTarget };

struct SPermissionCase {
    const char* pszName;
    ELocalOperation eOperation;
    EPermissionFault eFault;
    bool bSourceElsewhere; // the sources on another file system than the target
};

class CLocalFileOperationPermissionTest : public CLocalFileOperationTest,
                                          public ::testing::WithParamInterface<SPermissionCase> {};

TEST_P(CLocalFileOperationPermissionTest, EachItemThatFailsIsNamedAndNothingIsLost) {
    const SPermissionCase& c = GetParam();
    std::string strSource = Path("src");
    if (c.bSourceElsewhere) {
        struct stat stShm {};
        if (stat("/dev/shm", &stShm) != 0 || stShm.st_dev == Lstat(m_strRoot).st_dev)
            GTEST_SKIP() << "/dev/shm is missing or on the same file system as /tmp";
        m_strOtherRoot = MakeTempFolder("/dev/shm");
        ASSERT_FALSE(m_strOtherRoot.empty());
        ASSERT_EQ(chmod(m_strOtherRoot.c_str(), 0755), 0);
        strSource = m_strOtherRoot + "/src";
    }
    const bool bReadFault = c.eFault != EPermissionFault::ReadOnlyTarget;
    MakeFolder(strSource, 0777);
    WriteFile(strSource + "/1-good.txt", "good one");
    WriteFile(strSource + "/3-good.txt", "good three");
    const std::string strSecret = strSource + "/2-secret";
    if (c.eFault == EPermissionFault::UnreadableFolder) {
        MakeFolder(strSecret);
        WriteFile(strSecret + "/inside.txt", "inside");
    } else {
        WriteFile(strSecret, "secret");
    }
    for (const char* pszName : {"/1-good.txt", "/3-good.txt"})
        ASSERT_EQ(chmod((strSource + pszName).c_str(), 0666), 0);
    ASSERT_EQ(chmod(strSecret.c_str(), bReadFault ? 0 : 0666), 0);
    // A move within one file system never reads the file; the target is where it must fail then.
    MakeFolder(Path("dst"), bReadFault ? 0777 : 0555);
    const off_t nSecretSize = Lstat(strSecret).st_size;

    CLocalFileOperation op;
    op.m_eOperation = c.eOperation;
    op.m_arrSources = {strSource + "/1-good.txt", strSecret, strSource + "/3-good.txt"};
    op.m_strTarget = Path("dst");
    CScriptedObserver observer;
    std::string strWhy;
    WriteFile(Path("probe"), "");
    ASSERT_EQ(chmod(Path("probe").c_str(), 0), 0);
    if (!StartUnprivileged(op, observer, Path("probe"), strWhy))
        GTEST_SKIP() << "cannot run without the right to pass over permissions: " << strWhy;
    ASSERT_TRUE(FinishStarted(op, observer));

    EXPECT_FALSE(observer.m_bSuccess);
    EXPECT_TRUE(Leftovers(Path("dst")).empty());
    // Not read back: without root the test cannot read it either.
    EXPECT_EQ(Lstat(strSecret).st_size, nSecretSize);
    if (bReadFault) {
        ASSERT_EQ(observer.m_failures.size(), 1u);
        EXPECT_EQ(observer.m_failures[0].first, strSecret);
        EXPECT_EQ(observer.m_failures[0].second,
                  Reason(c.eFault == EPermissionFault::UnreadableFolder ? T::CannotReadFolder : T::CannotRead,
                         EACCES));
        EXPECT_EQ(Names(Path("dst")), (std::vector<std::string>{"1-good.txt", "3-good.txt"}));
        EXPECT_EQ(ReadFile(Path("dst/1-good.txt")), "good one");
        EXPECT_EQ(ReadFile(Path("dst/3-good.txt")), "good three");
        EXPECT_EQ(Exists(strSource + "/1-good.txt"), c.eOperation == ELocalOperation::Copy);
        const std::string strResult = c.eOperation == ELocalOperation::Copy ? "Copy finished, 1 items failed"
                                                                            : "Move finished, 1 items failed";
        EXPECT_EQ(observer.m_strResult, strResult);
    } else {
        ASSERT_EQ(observer.m_failures.size(), 3u);
        for (const auto& [strPath, strReason] : observer.m_failures)
            EXPECT_NE(strReason.find(std::strerror(EACCES)), std::string::npos)
                << strPath << ": " << strReason;
        EXPECT_TRUE(Names(Path("dst")).empty());
        EXPECT_EQ(ReadFile(strSource + "/1-good.txt"), "good one");
        EXPECT_EQ(ReadFile(strSource + "/3-good.txt"), "good three");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CLocalFileOperationPermissionTest,
    ::testing::Values(SPermissionCase{"CopyUnreadableFile", ELocalOperation::Copy,
                                      EPermissionFault::UnreadableFile, false},
                      SPermissionCase{"CopyUnreadableFolder", ELocalOperation::Copy,
                                      EPermissionFault::UnreadableFolder, false},
                      SPermissionCase{"MoveUnreadableFileAcrossFileSystems", ELocalOperation::Move,
                                      EPermissionFault::UnreadableFile, true},
                      SPermissionCase{"CopyIntoReadOnlyFolder", ELocalOperation::Copy,
                                      EPermissionFault::ReadOnlyTarget, false},
                      SPermissionCase{"MoveIntoReadOnlyFolder", ELocalOperation::Move,
                                      EPermissionFault::ReadOnlyTarget, false},
                      SPermissionCase{"MoveIntoReadOnlyFolderAcrossFileSystems", ELocalOperation::Move,
                                      EPermissionFault::ReadOnlyTarget, true}),
    [](const ::testing::TestParamInfo<SPermissionCase>& paramInfo) {
        return std::string(paramInfo.param.pszName);
    });

struct SIntoItselfCase {
    const char* pszName;
    ELocalOperation eOperation;
    const char* pszTarget; // below the root
};

class CLocalFileOperationIntoItselfTest : public CLocalFileOperationTest,
                                          public ::testing::WithParamInterface<SIntoItselfCase> {};

TEST_P(CLocalFileOperationIntoItselfTest, FolderIntoItselfIsRefusedBeforeAnythingIsWritten) {
    const SIntoItselfCase& c = GetParam();
    MakeFolder(Path("folder"));
    MakeFolder(Path("folder/sub"));
    WriteFile(Path("folder/sub/file.txt"), "file");
    ASSERT_EQ(symlink("folder/sub", Path("alias").c_str()), 0);
    const std::vector<std::string> arrBefore = Names(Path("folder"));
    CLocalFileOperation op;
    op.m_eOperation = c.eOperation;
    op.m_arrSources = {Path("folder")};
    op.m_strTarget = Path(c.pszTarget);
    CScriptedObserver observer;
    ASSERT_TRUE(Run(op, observer));

    ASSERT_EQ(observer.m_failures.size(), 1u);
    EXPECT_EQ(observer.m_failures[0].second,
              Tx(c.eOperation == ELocalOperation::Copy ? T::IntoItself : T::MoveIntoItself));
    EXPECT_EQ(Names(Path("folder")), arrBefore);
    EXPECT_FALSE(observer.m_bSuccess);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, CLocalFileOperationIntoItselfTest,
    ::testing::Values(SIntoItselfCase{"CopyIntoItself", ELocalOperation::Copy, "folder"},
                      SIntoItselfCase{"CopyIntoSubfolder", ELocalOperation::Copy, "folder/sub"},
                      SIntoItselfCase{"CopyIntoFolderStillToMake", ELocalOperation::Copy,
                                      "folder/sub/new/deeper"},
                      SIntoItselfCase{"CopyThroughALink", ELocalOperation::Copy, "alias"},
                      SIntoItselfCase{"MoveIntoSubfolder", ELocalOperation::Move, "folder/sub"}),
    [](const ::testing::TestParamInfo<SIntoItselfCase>& paramInfo) {
        return std::string(paramInfo.param.pszName);
    });

TEST_F(CLocalFileOperationTest, CopyOntoItselfIsRefused) {
    WriteFile(Path("file.txt"), "file");
    MakeFolder(Path("folder"));
    CLocalFileOperation op;
    op.m_eOperation = ELocalOperation::Copy;
    op.m_arrSources = {Path("file.txt"), Path("folder")};
    op.m_strTarget = m_strRoot;
    CScriptedObserver observer;
    ASSERT_TRUE(Run(op, observer));

    ASSERT_EQ(observer.m_failures.size(), 2u);
    for (const auto& failure : observer.m_failures)
        EXPECT_EQ(failure.second, Tx(T::SameItem)) << failure.first;
    EXPECT_EQ(ReadFile(Path("file.txt")), "file");
    EXPECT_TRUE(observer.m_questions.empty());
}

struct SCancelCase {
    const char* pszName;
    bool bTargetExists;
};

class CLocalFileOperationCancelTest : public CLocalFileOperationTest,
                                      public ::testing::WithParamInterface<SCancelCase> {};

TEST_P(CLocalFileOperationCancelTest, CancelDuringALargeFileLeavesNoPartialFile) {
    const std::size_t nSize = 64u << 20; // eight blocks of the copy at least
    WriteFile(Path("large.bin"), RandomBytes(nSize, 3));
    MakeFolder(Path("dst"));
    if (GetParam().bTargetExists)
        WriteFile(Path("dst/large.bin"), "the old file");
    CLocalFileOperation op;
    op.m_eOperation = ELocalOperation::Copy;
    op.m_arrSources = {Path("large.bin")};
    op.m_strTarget = Path("dst");
    CScriptedObserver observer;
    observer.m_answers = {ELocalReplaceAnswer::Replace};
    // The worker waits, in the middle of the file, until the test's thread has cancelled.
    std::promise<void> midway;
    std::promise<void> cancelled;
    std::shared_future<void> cancelledFuture = cancelled.get_future().share();
    bool bSignalled = false;
    observer.m_onProgress = [&](const SLocalProgress& progress) {
        if (!bSignalled && progress.nDoneBytes > 0 && progress.nDoneBytes < nSize) {
            bSignalled = true;
            midway.set_value();
            cancelledFuture.wait_for(kDoneTimeout);
        }
    };
    op.m_pObserver = &observer;
    ASSERT_TRUE(op.Start());
    ASSERT_EQ(midway.get_future().wait_for(kDoneTimeout), std::future_status::ready);
    op.Cancel();
    cancelled.set_value();
    ASSERT_TRUE(FinishStarted(op, observer));

    EXPECT_FALSE(observer.m_bSuccess);
    EXPECT_EQ(observer.m_strResult, Tx(T::CopyCancelled));
    EXPECT_TRUE(observer.m_failures.empty());
    EXPECT_EQ(Names(Path("dst")),
              GetParam().bTargetExists ? std::vector<std::string>{"large.bin"} : std::vector<std::string>{});
    if (GetParam().bTargetExists) {
        EXPECT_EQ(ReadFile(Path("dst/large.bin")), "the old file");
    }
    EXPECT_EQ(Lstat(Path("large.bin")).st_size, static_cast<off_t>(nSize));
}

INSTANTIATE_TEST_SUITE_P(Targets, CLocalFileOperationCancelTest,
                         ::testing::Values(SCancelCase{"NewFile", false}, SCancelCase{"ReplacedFile", true}),
                         [](const ::testing::TestParamInfo<SCancelCase>& paramInfo) {
                             return std::string(paramInfo.param.pszName);
                         });

class CLocalFileOperationFullDiskTest : public CLocalFileOperationTest,
                                        public ::testing::WithParamInterface<ELocalOperation> {};

TEST_P(CLocalFileOperationFullDiskTest, FullDiskFailsTheItemKeepsTheSourceAndGoesOn) {
    MakeFolder(Path("small-disk"));
    if (mount("tmpfs", Path("small-disk").c_str(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    m_strMount = Path("small-disk");
    MakeFolder(Path("src"));
    const std::string strBig = RandomBytes(3u << 20, 4);
    WriteFile(Path("src/1-big.bin"), strBig);
    WriteFile(Path("src/2-small.txt"), "small");
    WriteFile(Path("small-disk/old.bin"), "old");

    CLocalFileOperation op;
    op.m_eOperation = GetParam();
    op.m_arrSources = {Path("src/1-big.bin"), Path("src/2-small.txt")};
    op.m_strTarget = m_strMount;
    CScriptedObserver observer;
    ASSERT_TRUE(Run(op, observer));

    ASSERT_EQ(observer.m_failures.size(), 1u);
    EXPECT_EQ(observer.m_failures[0].first, m_strMount + "/1-big.bin");
    EXPECT_EQ(observer.m_failures[0].second, Reason(T::CannotWrite, ENOSPC));
    EXPECT_FALSE(observer.m_bSuccess);
    EXPECT_EQ(Names(m_strMount), (std::vector<std::string>{"2-small.txt", "old.bin"}));
    EXPECT_EQ(ReadFile(m_strMount + "/2-small.txt"), "small");
    EXPECT_EQ(ReadFile(Path("src/1-big.bin")), strBig);
    EXPECT_EQ(Exists(Path("src/2-small.txt")), GetParam() == ELocalOperation::Copy);
}

INSTANTIATE_TEST_SUITE_P(Operations, CLocalFileOperationFullDiskTest,
                         ::testing::Values(ELocalOperation::Copy, ELocalOperation::Move),
                         [](const ::testing::TestParamInfo<ELocalOperation>& paramInfo) {
                             return std::string(paramInfo.param == ELocalOperation::Copy ? "Copy" : "Move");
                         });

TEST(LocalFileOperationName, ValidNames) {
    struct SCase {
        std::string strName;
        bool bValid;
    };
    const SCase cases[] = {{"a.txt", true}, {".hidden", true},
                           {"...", true},   {"back\\slash", true},
                           {"", false},     {".", false},
                           {"..", false},   {"a/b", false},
                           {"/", false},    {std::string("a\0b", 3), false}};
    for (const SCase& c : cases)
        EXPECT_EQ(IsValidLocalName(c.strName), c.bValid) << '"' << c.strName << '"';
}

} // namespace
