#include "model/FolderReader.h"
#include "model/LocalFileStatus.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Each test works in a folder of its own under /tmp, removed afterwards.
class CLocalFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char szTemplate[] = "/tmp/bivane-model-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr) << "mkdtemp: " << std::strerror(errno);
        m_strRoot = szTemplate;
    }
    void TearDown() override {
        std::error_code ec;
        if (!m_strRoot.empty())
            std::filesystem::remove_all(m_strRoot, ec);
    }

    std::string PathOf(const std::string& strName) const { return m_strRoot + "/" + strName; }
    void MakeFile(const std::string& strName, std::size_t nSize, std::int64_t nModified) const {
        std::ofstream(PathOf(strName), std::ios::binary) << std::string(nSize, 'x');
        const timespec times[2] = {{nModified - 100, 0}, {nModified, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, PathOf(strName).c_str(), times, 0), 0) << std::strerror(errno);
    }

    std::string m_strRoot;
};

TEST_F(CLocalFolderTest, AFileAFolderAndALinkBecomeTheRecordAJobTakes) {
    MakeFile("data.bin", 1234, 2'000'000'000);
    ASSERT_EQ(mkdir(PathOf("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("data.bin", PathOf("link").c_str()), 0);
    struct SCase {
        const char* pszName;
        std::uint64_t nSize;
        std::uint8_t nAttribute;
    };
    const SCase arrCases[] = {
        {"data.bin", 1234, 0},
        // A folder's own size (a block of names) is nothing a job sends.
        {"sub", 0, FILE_ATTRIBUTE_FOLDER},
        // A link is what it points to, as the pane shows it.
        {"link", 1234, 0},
    };
    for (const SCase& c : arrCases) {
        CFileStatus status;
        ASSERT_TRUE(ReadFileStatus(PathOf(c.pszName), status)) << c.pszName;
        EXPECT_EQ(status.m_szFullName, PathOf(c.pszName)) << c.pszName;
        EXPECT_EQ(status.m_size, c.nSize) << c.pszName;
        EXPECT_EQ(status.m_attribute, c.nAttribute) << c.pszName;
        EXPECT_FALSE(status.m_bLink) << c.pszName;
    }
    CFileStatus file;
    ASSERT_TRUE(ReadFileStatus(PathOf("data.bin"), file));
    EXPECT_EQ(file.m_mtime, 2'000'000'000);
    EXPECT_EQ(file.m_atime, 2'000'000'000 - 100);
}

TEST_F(CLocalFolderTest, APathThatCannotBeReadKeepsOnlyItsName) {
    CFileStatus status;
    status.m_size = 99;
    status.m_attribute = FILE_ATTRIBUTE_FOLDER;
    errno = 0;
    EXPECT_FALSE(ReadFileStatus(PathOf("missing"), status));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(status.m_szFullName, PathOf("missing"));
    EXPECT_EQ(status.m_size, 0u);
    EXPECT_EQ(status.m_attribute, 0);
}

// Every name once, "." and ".." never, each with what it is.
TEST_F(CLocalFolderTest, TheReaderGivesEveryNameButTheFolderAndItsParent) {
    MakeFile("file", 3, 1'000'000'000);
    MakeFile(".hidden", 0, 1'000'000'000);
    MakeFile("...", 1, 1'000'000'000);
    ASSERT_EQ(mkdir(PathOf("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", PathOf("to-sub").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", PathOf("dangling").c_str()), 0);

    struct SSeen {
        bool bFolder = false;
        bool bOwnStatus = false;
        bool bTargetStatus = false;
        bool bTargetIsFolder = false;
    };
    std::map<std::string, SSeen> seen;
    CFolderReader folder = CFolderReader::Open(m_strRoot);
    ASSERT_TRUE(folder.IsOpen()) << std::strerror(folder.Error());
    int nRead = 0;
    while (const char* pszName = folder.Next()) {
        ASSERT_LT(++nRead, 100);
        SSeen& one = seen[pszName];
        one.bFolder = folder.IsFolder();
        struct stat st {};
        one.bOwnStatus = folder.Status(st, false);
        one.bTargetStatus = folder.Status(st, true);
        one.bTargetIsFolder = one.bTargetStatus && S_ISDIR(st.st_mode);
    }
    EXPECT_EQ(folder.Error(), 0);
    EXPECT_EQ(nRead, 6);
    struct SCase {
        const char* pszName;
        SSeen expected;
    };
    const SCase arrCases[] = {
        {"file", {false, true, true, false}},
        {".hidden", {false, true, true, false}},
        {"...", {false, true, true, false}},
        {"sub", {true, true, true, true}},
        // A link to a folder is no folder of this one: a walk does not go down it.
        {"to-sub", {false, true, true, true}},
        {"dangling", {false, true, false, false}},
    };
    for (const SCase& c : arrCases) {
        ASSERT_EQ(seen.count(c.pszName), 1u) << c.pszName;
        const SSeen& one = seen[c.pszName];
        EXPECT_EQ(one.bFolder, c.expected.bFolder) << c.pszName;
        EXPECT_EQ(one.bOwnStatus, c.expected.bOwnStatus) << c.pszName;
        EXPECT_EQ(one.bTargetStatus, c.expected.bTargetStatus) << c.pszName;
        EXPECT_EQ(one.bTargetIsFolder, c.expected.bTargetIsFolder) << c.pszName;
    }
    // At the end it stays at the end.
    EXPECT_EQ(folder.Next(), nullptr);
}

TEST_F(CLocalFolderTest, AFolderThatCannotBeOpenedSaysWhyAndGivesNoNames) {
    MakeFile("file", 1, 1'000'000'000);
    ASSERT_EQ(mkdir(PathOf("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", PathOf("to-sub").c_str()), 0);
    struct SCase {
        const char* pszWhat;
        CFolderReader folder;
        int nError;
    };
    // Linux refuses a link that is not to be followed with ENOTDIR: O_DIRECTORY is looked at first.
    SCase arrCases[] = {
        {"missing", CFolderReader::Open(PathOf("missing")), ENOENT},
        {"a file", CFolderReader::Open(PathOf("file")), ENOTDIR},
        {"a link, not followed", CFolderReader::Open(PathOf("to-sub"), false), ENOTDIR},
        {"a link, not followed, by its folder",
         CFolderReader::OpenAt(AT_FDCWD, PathOf("to-sub").c_str(), false), ENOTDIR},
        {"never opened", CFolderReader(), 0},
    };
    for (SCase& c : arrCases) {
        EXPECT_FALSE(c.folder.IsOpen()) << c.pszWhat;
        EXPECT_EQ(c.folder.Error(), c.nError) << c.pszWhat;
        EXPECT_EQ(c.folder.Fd(), -1) << c.pszWhat;
        EXPECT_EQ(c.folder.Next(), nullptr) << c.pszWhat;
    }
    // Followed, the link opens the folder; relative to an open folder its names open too.
    CFolderReader root = CFolderReader::Open(m_strRoot);
    ASSERT_TRUE(root.IsOpen());
    EXPECT_TRUE(CFolderReader::Open(PathOf("to-sub")).IsOpen());
    EXPECT_TRUE(CFolderReader::OpenAt(root.Fd(), "sub", false).IsOpen());
    EXPECT_EQ(CFolderReader::OpenAt(root.Fd(), "to-sub", false).Error(), ENOTDIR);
}

// A reader moved (into a list of the folders a walk is inside) goes on where it was.
TEST_F(CLocalFolderTest, AMovedReaderGoesOnWhereItWas) {
    for (const char* pszName : {"a", "b", "c"})
        MakeFile(pszName, 1, 1'000'000'000);
    CFolderReader first = CFolderReader::Open(m_strRoot);
    ASSERT_NE(first.Next(), nullptr);
    CFolderReader moved = std::move(first);
    EXPECT_FALSE(first.IsOpen());
    int nRest = 0;
    while (moved.Next() != nullptr && nRest < 10)
        ++nRest;
    EXPECT_EQ(nRest, 2);
}

} // namespace
