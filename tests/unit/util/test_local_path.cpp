#include "util/LocalPath.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Each test works in a folder of its own under /tmp, removed afterwards whatever the test left.
class CLocalPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        char szTemplate[] = "/tmp/bivane-util-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr) << "mkdtemp: " << std::strerror(errno);
        m_strRoot = szTemplate;
    }

    void TearDown() override {
        if (m_strRoot.empty())
            return;
        // A test that stopped early may have left a read-only folder behind.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(m_strRoot, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory() && !it->is_symlink())
                chmod(it->path().c_str(), 0755);
        }
        std::filesystem::remove_all(m_strRoot, ec);
    }

    std::string Path(const std::string& strRelative) const { return m_strRoot + "/" + strRelative; }

    static void WriteFile(const std::string& strPath, const std::string& strContent) {
        std::ofstream file(strPath, std::ios::binary);
        file << strContent;
        ASSERT_TRUE(file.good()) << strPath;
    }

    static std::string ReadFile(const std::string& strPath) {
        std::ifstream file(strPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    static bool Exists(const std::string& strPath) {
        struct stat st {};
        return lstat(strPath.c_str(), &st) == 0;
    }

    static bool IsFolder(const std::string& strPath) {
        struct stat st {};
        return lstat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    void MakeFolder(const std::string& strRelative) const {
        ASSERT_EQ(mkdir(Path(strRelative).c_str(), 0755), 0) << strRelative << ": " << std::strerror(errno);
    }

    void MakeLink(const std::string& strTarget, const std::string& strRelative) const {
        ASSERT_EQ(symlink(strTarget.c_str(), Path(strRelative).c_str()), 0)
            << strRelative << ": " << std::strerror(errno);
    }

    // A folder outside every tree a test deletes, which must come through untouched.
    void MakeOutsideFolder() const {
        MakeFolder("outside");
        MakeFolder("outside/sub");
        WriteFile(Path("outside/keep.txt"), "keep");
        WriteFile(Path("outside/sub/keep2.txt"), "keep2");
    }

    void ExpectOutsideFolderWhole() const {
        EXPECT_EQ(ReadFile(Path("outside/keep.txt")), "keep");
        EXPECT_EQ(ReadFile(Path("outside/sub/keep2.txt")), "keep2");
    }

    std::string m_strRoot;
};

TEST_F(CLocalPathTest, CreateDirectoryPathCreatesEveryLevel) {
    const std::string strDeep = Path("a/b/c");
    EXPECT_TRUE(CreateDirectoryPath(strDeep));
    EXPECT_TRUE(IsFolder(Path("a")));
    EXPECT_TRUE(IsFolder(Path("a/b")));
    EXPECT_TRUE(IsFolder(strDeep));
}

TEST_F(CLocalPathTest, CreateDirectoryPathOfAnExistingFolderIsFalseAndHarmless) {
    MakeFolder("a");
    MakeFolder("a/b");
    WriteFile(Path("a/b/f.txt"), "data");
    EXPECT_FALSE(CreateDirectoryPath(Path("a/b")));
    EXPECT_TRUE(IsFolder(Path("a/b")));
    EXPECT_EQ(ReadFile(Path("a/b/f.txt")), "data");
}

TEST_F(CLocalPathTest, CreateDirectoryPathBelowAFileFails) {
    WriteFile(Path("file"), "data");
    EXPECT_FALSE(CreateDirectoryPath(Path("file/x/y")));
    EXPECT_EQ(ReadFile(Path("file")), "data");
}

TEST_F(CLocalPathTest, DeleteFolderTreeRemovesNestedFoldersAndFiles) {
    struct SCase {
        const char* pszName;
        const char* pszSuffix;
    };
    const SCase arrCases[] = {
        {"plain path", ""},
        {"trailing slash", "/"},
        {"several trailing slashes", "///"},
    };
    WriteFile(Path("sibling.txt"), "beside the tree");
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        MakeFolder("tree");
        MakeFolder("tree/a");
        MakeFolder("tree/a/b");
        MakeFolder("tree/empty");
        MakeFolder("tree/.hidden folder");
        WriteFile(Path("tree/top.txt"), "1");
        WriteFile(Path("tree/.hidden"), "2");
        WriteFile(Path("tree/a/mid file.txt"), "3");
        WriteFile(Path("tree/a/b/deep.bin"), std::string(10000, 'x'));
        WriteFile(Path("tree/.hidden folder/x"), "4");
        EXPECT_TRUE(DeleteFolderTree(Path("tree") + c.pszSuffix));
        EXPECT_FALSE(Exists(Path("tree")));
        if (Exists(Path("tree")))
            break;
    }
    EXPECT_EQ(ReadFile(Path("sibling.txt")), "beside the tree");
}

TEST_F(CLocalPathTest, DeleteFolderTreeStopsAtAFileItCannotDelete) {
    // Permissions do not hold back root (or CAP_DAC_OVERRIDE), so try them before relying on them.
    MakeFolder("probe");
    WriteFile(Path("probe/f"), "");
    ASSERT_EQ(chmod(Path("probe").c_str(), 0555), 0);
    const bool bPermissionsHold = unlink(Path("probe/f").c_str()) != 0;
    chmod(Path("probe").c_str(), 0755);
    if (!bPermissionsHold)
        GTEST_SKIP() << "this user may delete from read-only folders (root?), so nothing is undeletable";

    MakeFolder("tree");
    MakeFolder("tree/locked");
    WriteFile(Path("tree/top.txt"), "top");
    WriteFile(Path("tree/locked/stuck.txt"), "stuck");
    ASSERT_EQ(chmod(Path("tree/locked").c_str(), 0555), 0);

    EXPECT_FALSE(DeleteFolderTree(Path("tree")));
    // A folder's own files go before its subfolders are entered.
    EXPECT_FALSE(Exists(Path("tree/top.txt")));
    EXPECT_EQ(ReadFile(Path("tree/locked/stuck.txt")), "stuck");
    EXPECT_TRUE(IsFolder(Path("tree")));
}

TEST_F(CLocalPathTest, DeleteFolderTreeRemovesLinksWithoutFollowingThem) {
    MakeOutsideFolder();
    MakeFolder("tree");
    MakeFolder("tree/sub");
    MakeLink(Path("outside"), "tree/folder link");
    MakeLink(Path("outside/keep.txt"), "tree/file link");
    MakeLink("../../outside/sub", "tree/sub/relative folder link");
    MakeLink(Path("nowhere"), "tree/dangling link");

    EXPECT_TRUE(DeleteFolderTree(Path("tree")));
    EXPECT_FALSE(Exists(Path("tree")));
    ExpectOutsideFolderWhole();
}

TEST_F(CLocalPathTest, DeleteFolderTreeRefusesWhatIsNotAFolder) {
    MakeOutsideFolder();
    WriteFile(Path("file.txt"), "file");
    MakeLink(Path("outside"), "link to folder");
    MakeLink(Path("outside/"), "link to folder with slash");
    struct SCase {
        const char* pszName;
        const char* pszRelative;
    };
    const SCase arrCases[] = {
        {"missing path", "missing"},
        {"a file", "file.txt"},
        {"a link to a folder", "link to folder"},
        {"a link to a folder, given with a trailing slash", "link to folder with slash/"},
    };
    for (const SCase& c : arrCases)
        EXPECT_FALSE(DeleteFolderTree(Path(c.pszRelative))) << c.pszName;
    EXPECT_EQ(ReadFile(Path("file.txt")), "file");
    EXPECT_TRUE(Exists(Path("link to folder")));
    ExpectOutsideFolderWhole();
}

TEST_F(CLocalPathTest, PathExistsAsTellsFoldersFromFiles) {
    MakeFolder("folder");
    WriteFile(Path("file"), "x");
    MakeLink(Path("folder"), "folder link");
    MakeLink(Path("file"), "file link");
    MakeLink(Path("nowhere"), "dangling link");
    struct SCase {
        const char* pszName;
        std::string strPath;
        bool bAsFolder;
        bool bAsFile;
    };
    const SCase arrCases[] = {
        {"folder", Path("folder"), true, false},
        {"folder with trailing slash", Path("folder/"), true, false},
        {"file", Path("file"), false, true},
        {"missing", Path("missing"), false, false},
        {"link to a folder is a folder", Path("folder link"), true, false},
        {"link to a file is a file", Path("file link"), false, true},
        {"dangling link is nothing", Path("dangling link"), false, false},
        {"empty path", "", false, false},
    };
    for (const SCase& c : arrCases) {
        EXPECT_EQ(PathExistsAs(c.strPath, true), c.bAsFolder) << c.pszName << " as folder";
        EXPECT_EQ(PathExistsAs(c.strPath, false), c.bAsFile) << c.pszName << " as file";
    }
}

TEST(GetFileNamePart, TakesTheTextAfterTheLastSlash) {
    struct SCase {
        const char* pszName;
        const char* pszPath;
        const char* pszExpected;
    };
    const SCase arrCases[] = {
        {"absolute path", "/home/u/notes.txt", "notes.txt"},
        {"relative path", "a/b", "b"},
        {"no slash", "notes.txt", "notes.txt"},
        {"dot in a folder only", "/a.b/c", "c"},
        {"trailing slash", "/home/u/", ""},
        {"root", "/", ""},
        {"empty", "", ""},
    };
    for (const SCase& c : arrCases)
        EXPECT_EQ(GetFileNamePart(c.pszPath), c.pszExpected) << c.pszName;
}

TEST(GetModuleFolder, IsTheFolderOfThisTestProgram) {
    // argv[0], as the runner started us, is an independent account of where the program lives.
    std::error_code ec;
    const std::filesystem::path pathExe = std::filesystem::canonical(program_invocation_name, ec);
    ASSERT_FALSE(ec) << program_invocation_name << ": " << ec.message();
    const std::string strFolder = GetModuleFolder();
    EXPECT_EQ(strFolder, pathExe.parent_path().string() + "/");
    EXPECT_TRUE(PathExistsAs(strFolder + pathExe.filename().string(), false));
}

} // namespace
