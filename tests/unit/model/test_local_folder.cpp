#include "model/LocalFileStatus.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

} // namespace
