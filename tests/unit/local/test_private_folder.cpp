#include "local/PrivateFolder.h"

#include "util/LocalPath.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// TMPDIR pointed at a folder of the test's own, put back afterwards.
class PrivateFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char szTemplate[] = "/tmp/private-folder-test-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_strTemp = szTemplate;
        if (const char* pszOld = std::getenv("TMPDIR"))
            m_strOldTemp = pszOld;
        setenv("TMPDIR", m_strTemp.c_str(), 1);
    }
    void TearDown() override {
        if (m_strOldTemp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_strOldTemp.c_str(), 1);
        DeleteFolderTree(m_strTemp);
    }
    static mode_t ModeOf(const std::string& strPath) {
        struct stat st {};
        EXPECT_EQ(lstat(strPath.c_str(), &st), 0) << strPath;
        return st.st_mode & 07777;
    }

    std::string m_strTemp;
    std::string m_strOldTemp;
};

TEST_F(PrivateFolder, IsMadeOnceForTheUserAloneWithSeparateSubfolders) {
    const mode_t oldMask = umask(0);
    CPrivateFolder folder("bivane-test-");
    int nError = 0;
    ASSERT_TRUE(folder.Create(nError)) << nError;
    umask(oldMask);
    const std::string strPath = folder.Path();
    EXPECT_EQ(strPath.rfind(m_strTemp + "/bivane-test-", 0), 0u) << strPath;
    EXPECT_EQ(ModeOf(strPath), 0700u);
    ASSERT_TRUE(folder.Create(nError));
    EXPECT_EQ(folder.Path(), strPath) << "a second Create makes no second folder";

    std::string strA;
    std::string strB;
    ASSERT_TRUE(folder.MakeSubfolder(strA, nError));
    ASSERT_TRUE(folder.MakeSubfolder(strB, nError));
    EXPECT_NE(strA, strB);
    EXPECT_EQ(strA.rfind(strPath + "/", 0), 0u);
    EXPECT_EQ(ModeOf(strA), 0700u);
}

TEST_F(PrivateFolder, RefusesNamesThatWouldLeaveIt) {
    struct SCase {
        const char* pszName;
        bool bAccepted;
    };
    const SCase arrCases[] = {
        {"report.txt", true}, {"..hidden", true},     {"名單 2026.xlsx", true}, {"", false},
        {".", false},         {"..", false},          {"../x", false},          {"a/b", false},
        {"a\\b", false},      {"/etc/passwd", false},
    };
    for (const SCase& test : arrCases) {
        std::string strPath = "unchanged";
        EXPECT_EQ(CPrivateFolder::PathFor("/p", test.pszName, strPath), test.bAccepted) << test.pszName;
        EXPECT_EQ(strPath, test.bAccepted ? std::string("/p/") + test.pszName : "unchanged") << test.pszName;
    }
    std::string strPath;
    EXPECT_FALSE(CPrivateFolder::PathFor("/p", std::string("a\0b", 3), strPath));
}

TEST_F(PrivateFolder, RemovesEverythingInsideButNothingALinkPointsTo) {
    const std::string strOutside = m_strTemp + "/outside.txt";
    std::ofstream(strOutside) << "keep me";
    std::string strPath;
    {
        CPrivateFolder folder("bivane-test-");
        int nError = 0;
        std::string strSub;
        ASSERT_TRUE(folder.MakeSubfolder(strSub, nError));
        std::ofstream(strSub + "/copy.txt") << "copy";
        ASSERT_EQ(symlink(strOutside.c_str(), (strSub + "/link").c_str()), 0);
        ASSERT_EQ(symlink(m_strTemp.c_str(), (folder.Path() + "/folderLink").c_str()), 0);
        strPath = folder.Path();
        folder.RemoveAll();
        EXPECT_FALSE(PathExistsAs(strPath, true));
        EXPECT_TRUE(folder.Path().empty());
        // Made anew on the next use, and removed by the destructor.
        ASSERT_TRUE(folder.Create(nError));
        strPath = folder.Path();
        EXPECT_TRUE(PathExistsAs(strPath, true));
    }
    EXPECT_FALSE(PathExistsAs(strPath, true));
    EXPECT_TRUE(PathExistsAs(strOutside, false));
    EXPECT_TRUE(PathExistsAs(m_strTemp, true));
}

TEST_F(PrivateFolder, ReportsAFolderThatCannotBeMade) {
    setenv("TMPDIR", (m_strTemp + "/missing/deeper").c_str(), 1);
    CPrivateFolder folder("bivane-test-");
    int nError = 0;
    EXPECT_FALSE(folder.Create(nError));
    EXPECT_EQ(nError, ENOENT);
    EXPECT_TRUE(folder.Path().empty());
}

} // namespace
