#include "local/FindFiles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// What a search handed over, put together.
struct SCollected {
    std::vector<SFoundEntry> arrEntries;
    std::vector<std::size_t> arrBatchSizes;
    SFindSummary summary;
};

class CFindFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strTemplate = (fs::temp_directory_path() / "bivane-find-XXXXXX").string();
        ASSERT_NE(mkdtemp(strTemplate.data()), nullptr);
        m_strRoot = strTemplate;
    }

    void TearDown() override {
        for (const std::string& strMount : m_arrMounts) {
            if (umount2(strMount.c_str(), MNT_DETACH) != 0)
                return; // a tree still mounted inside itself is left rather than emptied through the mount
        }
        OpenUp(m_strRoot);
        std::error_code error;
        fs::remove_all(m_strRoot, error);
    }

    // Gives every folder of the tree back to its owner, from the top down, so that it can be removed.
    static void OpenUp(const fs::path& folder) {
        std::error_code error;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            if (entry.is_directory(error) && !entry.is_symlink(error))
                OpenUp(entry.path());
        }
    }

    std::string Path(const std::string& strRelative) const { return m_strRoot + "/" + strRelative; }

    void MakeFolder(const std::string& strRelative) const {
        ASSERT_TRUE(fs::create_directories(Path(strRelative))) << strRelative;
    }

    void WriteFile(const std::string& strRelative, const std::string& strData = {}) const {
        std::ofstream out(Path(strRelative), std::ios::binary);
        out << strData;
        ASSERT_TRUE(out.good()) << strRelative;
    }

    void Link(const std::string& strTarget, const std::string& strRelative) const {
        ASSERT_EQ(symlink(strTarget.c_str(), Path(strRelative).c_str()), 0) << strRelative;
    }

    SFindRequest Request(const std::string& strPatterns, bool bSubfolders = true) const {
        SFindRequest request;
        request.m_strFolder = m_strRoot;
        request.m_strPatterns = strPatterns;
        request.m_bSubfolders = bSubfolders;
        return request;
    }

    static SCollected Search(const SFindRequest& request, std::stop_token token = {}) {
        SCollected collected;
        collected.summary =
            CFindFiles::Search(request, std::move(token), [&](std::vector<SFoundEntry> arrBatch) {
                collected.arrBatchSizes.push_back(arrBatch.size());
                for (SFoundEntry& entry : arrBatch)
                    collected.arrEntries.push_back(std::move(entry));
            });
        return collected;
    }

    // The paths found, relative to the root, folders with a "/" at the end, sorted: the walk goes in
    // the file system's order, which a test must not assume.
    std::vector<std::string> Names(const SCollected& collected) const {
        std::vector<std::string> arrNames;
        for (const SFoundEntry& entry : collected.arrEntries) {
            EXPECT_EQ(entry.m_strPath.compare(0, m_strRoot.size() + 1, m_strRoot + "/"), 0)
                << entry.m_strPath;
            arrNames.push_back(entry.m_strPath.substr(m_strRoot.size() + 1) + (entry.m_bFolder ? "/" : ""));
        }
        std::sort(arrNames.begin(), arrNames.end());
        return arrNames;
    }

    std::vector<std::string> Find(const std::string& strPatterns, bool bSubfolders = true) const {
        const SCollected collected = Search(Request(strPatterns, bSubfolders));
        EXPECT_FALSE(collected.summary.m_bCancelled);
        EXPECT_EQ(collected.summary.m_nUnreadable, 0u);
        EXPECT_EQ(collected.summary.m_nFound, collected.arrEntries.size());
        return Names(collected);
    }

    // As root, permissions stop nothing; the search then runs on a thread whose file-system uid is
    // nobody's, which also drops the capabilities that pass over permissions. False (with the reason)
    // when that cannot be arranged.
    static bool SearchUnprivileged(const SFindRequest& request, const std::string& strMustNotOpen,
                                   SCollected& collected, std::string& strWhy) {
        if (geteuid() != 0) {
            collected = Search(request);
            return true;
        }
        bool bRan = false;
        std::thread worker([&] {
            setfsuid(kNobody);
            if (setfsuid(static_cast<uid_t>(-1)) != kNobody) {
                strWhy = "setfsuid did not take";
                return;
            }
            const int fd = open(strMustNotOpen.c_str(), O_RDONLY | O_DIRECTORY);
            if (fd >= 0) {
                close(fd);
                strWhy = "permissions do not stop this process even as nobody";
                return;
            }
            collected = Search(request);
            bRan = true;
        });
        worker.join();
        return bRan;
    }

    std::string m_strRoot;
    std::vector<std::string> m_arrMounts;
};

using Names_t = std::vector<std::string>;

TEST_F(CFindFilesTest, PatternListsChooseTheNamesAsTheFiltersDo) {
    WriteFile("a.txt");
    WriteFile("B.TXT");
    WriteFile("notes.md");
    MakeFolder("sub/deep");
    WriteFile("sub/c.txt");
    WriteFile("sub/1.5.0.txt");
    WriteFile("sub/deep/d.Txt");
    WriteFile("sub/deep/e.log");
    MakeFolder("folder.txt");
    struct SCase {
        const char* pszName;
        std::string strPatterns;
        Names_t arrExpected;
    };
    const Names_t arrAll = {"B.TXT",         "a.txt",     "folder.txt/", "notes.md",       "sub/",
                            "sub/1.5.0.txt", "sub/c.txt", "sub/deep/",   "sub/deep/d.Txt", "sub/deep/e.log"};
    const SCase arrCases[] = {
        {"star finds everything", "*", arrAll},
        {"an empty list finds everything", "", arrAll},
        {"an empty item finds everything", "*.zz;", arrAll},
        {"letter case does not matter, dots before the extension neither, folders are found too",
         "*.txt",
         {"B.TXT", "a.txt", "folder.txt/", "sub/1.5.0.txt", "sub/c.txt", "sub/deep/d.Txt"}},
        {"a star between dots", "1.*.txt", {"sub/1.5.0.txt"}},
        {"several items, trimmed", " *.log ; notes.* ", {"notes.md", "sub/deep/e.log"}},
        {"question mark", "?.txt", {"B.TXT", "a.txt", "sub/c.txt", "sub/deep/d.Txt"}},
        {"a folder name", "DEEP", {"sub/deep/"}},
        {"nothing matches", "*.zz", {}},
    };
    for (const SCase& c : arrCases)
        EXPECT_EQ(Find(c.strPatterns), c.arrExpected) << c.pszName;
}

TEST_F(CFindFilesTest, EntriesCarryPathSizeTimeAndFolderFlag) {
    MakeFolder("sub");
    WriteFile("sub/five.bin", "12345");
    const timespec times[2] = {{1700000000, 0}, {4102444800, 0}}; // modified 1 January 2100: past 2038
    ASSERT_EQ(utimensat(AT_FDCWD, Path("sub/five.bin").c_str(), times, 0), 0);
    SFindRequest request = Request("*");
    request.m_strFolder = m_strRoot + "//"; // trailing slashes are not doubled in the paths
    const SCollected collected = Search(request);
    ASSERT_EQ(collected.arrEntries.size(), 2u);
    const auto itFile = std::find_if(collected.arrEntries.begin(), collected.arrEntries.end(),
                                     [](const SFoundEntry& entry) { return !entry.m_bFolder; });
    ASSERT_NE(itFile, collected.arrEntries.end());
    EXPECT_EQ(itFile->m_strPath, Path("sub/five.bin"));
    EXPECT_EQ(itFile->m_nSize, 5u);
    EXPECT_EQ(itFile->m_nModified, 4102444800);
    const auto itFolder = std::find_if(collected.arrEntries.begin(), collected.arrEntries.end(),
                                       [](const SFoundEntry& entry) { return entry.m_bFolder; });
    ASSERT_NE(itFolder, collected.arrEntries.end());
    EXPECT_EQ(itFolder->m_strPath, Path("sub"));
    EXPECT_EQ(itFolder->m_nSize, 0u);
    EXPECT_EQ(collected.summary.m_nFolders, 2u);
}

TEST_F(CFindFilesTest, WithoutSubfoldersOnlyTheTopIsSearched) {
    WriteFile("top.txt");
    MakeFolder("one/two/three/four/five");
    WriteFile("one/a.txt");
    WriteFile("one/two/three/four/five/deep.txt");
    EXPECT_EQ(Find("*.txt", false), Names_t({"top.txt"}));
    EXPECT_EQ(Find("*", false), Names_t({"one/", "top.txt"}));
    EXPECT_EQ(Find("*.txt", true), Names_t({"one/a.txt", "one/two/three/four/five/deep.txt", "top.txt"}));
}

TEST_F(CFindFilesTest, LinksAreFoundButNeverFollowed) {
    MakeFolder("sub");
    WriteFile("sub/in.txt", "abc");
    std::string strOutside = m_strRoot + "-outside";
    ASSERT_TRUE(fs::create_directory(strOutside));
    std::ofstream(strOutside + "/out.txt") << "outside";
    Link("..", "sub/up");              // a loop back to the root
    Link(".", "sub/self");             // a loop onto itself
    Link(strOutside, "elsewhere");     // a folder outside the tree
    Link("sub/in.txt", "in-link.txt"); // a file, found as its target
    Link("nowhere", "dangling.txt");   // found as the link itself
    const SCollected collected = Search(Request("*"));
    fs::remove_all(strOutside);
    EXPECT_FALSE(collected.summary.m_bCancelled);
    EXPECT_EQ(collected.summary.m_nUnreadable, 0u);
    EXPECT_EQ(Names(collected), Names_t({"dangling.txt", "elsewhere/", "in-link.txt", "sub/", "sub/in.txt",
                                         "sub/self/", "sub/up/"}));
    EXPECT_EQ(collected.summary.m_nFolders, 2u);
    const auto itLink =
        std::find_if(collected.arrEntries.begin(), collected.arrEntries.end(),
                     [&](const SFoundEntry& entry) { return entry.m_strPath == Path("in-link.txt"); });
    ASSERT_NE(itLink, collected.arrEntries.end());
    EXPECT_EQ(itLink->m_nSize, 3u);
}

TEST_F(CFindFilesTest, AFolderMountedInsideItselfIsNotEnteredAgain) {
    MakeFolder("sub/mnt");
    WriteFile("sub/x.txt");
    if (mount(Path("sub").c_str(), Path("sub/mnt").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
    m_arrMounts.push_back(Path("sub/mnt"));
    EXPECT_EQ(Find("*"), Names_t({"sub/", "sub/mnt/", "sub/x.txt"}));
}

TEST_F(CFindFilesTest, TheWalkStopsAtItsDepthLimit) {
    std::string strRelative = "d";
    MakeFolder(strRelative);
    for (int i = 1; i < 260; ++i) {
        strRelative += "/d";
        ASSERT_EQ(mkdir(Path(strRelative).c_str(), 0700), 0) << i;
    }
    const SCollected collected = Search(Request("*"));
    // Levels 1 to 257 are found; the walk reads 257 folders (the start and 256 below it) and refuses
    // to open the 257th level.
    EXPECT_EQ(collected.summary.m_nFound, 257u);
    EXPECT_EQ(collected.summary.m_nFolders, 257u);
    EXPECT_EQ(collected.summary.m_nUnreadable, 1u);
    EXPECT_EQ(collected.summary.m_nFirstError, ELOOP);
}

TEST_F(CFindFilesTest, AnUnreadableFolderIsCountedAndTheRestSearched) {
    MakeFolder("locked/inner");
    WriteFile("locked/hidden.txt");
    MakeFolder("open");
    WriteFile("open/seen.txt");
    WriteFile("top.txt");
    ASSERT_EQ(chmod(m_strRoot.c_str(), 0755), 0);
    ASSERT_EQ(chmod(Path("locked").c_str(), 0), 0);
    SCollected collected;
    std::string strWhy;
    if (!SearchUnprivileged(Request("*"), Path("locked"), collected, strWhy))
        GTEST_SKIP() << "cannot run without the right to pass over permissions: " << strWhy;
    EXPECT_EQ(Names(collected), Names_t({"locked/", "open/", "open/seen.txt", "top.txt"}));
    EXPECT_EQ(collected.summary.m_nUnreadable, 1u);
    EXPECT_EQ(collected.summary.m_strFirstUnreadable, Path("locked"));
    EXPECT_EQ(collected.summary.m_nFirstError, EACCES);
    EXPECT_EQ(collected.summary.m_nFolders, 2u);
    EXPECT_FALSE(collected.summary.m_bCancelled);
}

TEST_F(CFindFilesTest, AStartFolderThatCannotBeReadIsReported) {
    SFindRequest request = Request("*");
    request.m_strFolder = Path("missing");
    const SCollected collected = Search(request);
    EXPECT_TRUE(collected.arrEntries.empty());
    EXPECT_EQ(collected.summary.m_nFolders, 0u);
    EXPECT_EQ(collected.summary.m_nUnreadable, 1u);
    EXPECT_EQ(collected.summary.m_strFirstUnreadable, Path("missing"));
    EXPECT_EQ(collected.summary.m_nFirstError, ENOENT);
}

TEST_F(CFindFilesTest, FindsComeInBatchesOfTheChosenSize) {
    for (int i = 0; i < 10; ++i)
        WriteFile("f" + std::to_string(i));
    SFindRequest request = Request("*");
    request.m_nBatchSize = 3;
    request.m_batchInterval = std::chrono::hours(1);
    const SCollected collected = Search(request);
    EXPECT_EQ(collected.arrBatchSizes, std::vector<std::size_t>({3, 3, 3, 1}));
    EXPECT_EQ(collected.summary.m_nFound, 10u);
}

TEST_F(CFindFilesTest, AStoppedTokenFindsNothing) {
    WriteFile("a.txt");
    std::stop_source source;
    source.request_stop();
    const SCollected collected = Search(Request("*"), source.get_token());
    EXPECT_TRUE(collected.arrEntries.empty());
    EXPECT_TRUE(collected.arrBatchSizes.empty());
    EXPECT_TRUE(collected.summary.m_bCancelled);
}

TEST_F(CFindFilesTest, CancelEndsTheWorkerBeforeTheNextEntry) {
    for (int i = 0; i < 20; ++i) {
        MakeFolder("f" + std::to_string(i));
        for (int j = 0; j < 20; ++j)
            WriteFile("f" + std::to_string(i) + "/x" + std::to_string(j));
    }
    std::mutex mutex; // guards the three below, written by the worker
    std::condition_variable cond;
    std::size_t nFound = 0;
    bool bDoneAfterBatches = false;
    int nDone = 0;
    SFindSummary summary;
    std::promise<void> firstBatch;
    std::promise<void> cancelled;
    std::shared_future<void> cancelledFuture = cancelled.get_future().share();
    CFindFiles find;
    SFindRequest request = Request("*");
    request.m_nBatchSize = 1;
    ASSERT_TRUE(find.Start(
        request,
        [&](std::vector<SFoundEntry> arrBatch) {
            std::lock_guard lock(mutex);
            if (nFound == 0)
                firstBatch.set_value();
            nFound += arrBatch.size();
            // Holds the worker until the owner has asked it to stop, so that the test knows where it is.
            cancelledFuture.wait();
        },
        [&](const SFindSummary& end) {
            std::lock_guard lock(mutex);
            summary = end;
            bDoneAfterBatches = nFound > 0;
            ++nDone;
            cond.notify_all();
        }));
    ASSERT_EQ(firstBatch.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    find.Cancel();
    cancelled.set_value();
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cond.wait_for(lock, std::chrono::seconds(10), [&] { return nDone > 0; }));
    }
    find.Wait();
    EXPECT_EQ(nDone, 1);
    EXPECT_TRUE(bDoneAfterBatches);
    EXPECT_TRUE(summary.m_bCancelled);
    EXPECT_EQ(nFound, 1u);
    EXPECT_EQ(summary.m_nFound, 1u);
}

TEST_F(CFindFilesTest, StopWaitsAndASecondSearchRunsAfterTheFirst) {
    WriteFile("a.txt");
    WriteFile("b.log");
    CFindFiles find;
    std::vector<std::string> arrFirst;
    std::vector<std::string> arrSecond;
    SFindSummary firstEnd;
    ASSERT_TRUE(find.Start(
        Request("*.txt"),
        [&](std::vector<SFoundEntry> arrBatch) {
            for (const SFoundEntry& entry : arrBatch)
                arrFirst.push_back(entry.m_strPath);
        },
        [&](const SFindSummary& end) { firstEnd = end; }));
    find.Wait();
    EXPECT_EQ(arrFirst, std::vector<std::string>({Path("a.txt")}));
    EXPECT_EQ(firstEnd.m_nFound, 1u);
    ASSERT_TRUE(find.Start(
        Request("*.log"),
        [&](std::vector<SFoundEntry> arrBatch) {
            for (const SFoundEntry& entry : arrBatch)
                arrSecond.push_back(entry.m_strPath);
        },
        [](const SFindSummary&) {}));
    find.Stop();
    // Stopped before or after it found the one file: never more, and never the first search's.
    EXPECT_LE(arrSecond.size(), 1u);
    for (const std::string& strPath : arrSecond)
        EXPECT_EQ(strPath, Path("b.log"));
}

} // namespace
