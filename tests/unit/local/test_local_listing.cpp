#include "local/FolderWatch.h"
#include "local/LocalListing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class CListingFolder {
public:
    CListingFolder() {
        std::string strTemplate = (fs::temp_directory_path() / "bivane-listing-XXXXXX").string();
        m_path = mkdtemp(strTemplate.data());
    }
    ~CListingFolder() {
        std::error_code error;
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(m_path, error);
    }
    const fs::path& Path() const { return m_path; }
    void Write(const std::string& strName, const std::string& strData) const {
        std::ofstream(m_path / strName, std::ios::binary) << strData;
    }

private:
    fs::path m_path;
};

struct SRow {
    std::string strName;
    bool bFolder;
    std::uint64_t nSize;
    bool operator==(const SRow&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SRow& row) {
    return os << row.strName << (row.bFolder ? "/" : "") << ":" << row.nSize;
}

std::vector<SRow> Rows(const std::vector<std::unique_ptr<CFileItem>>& arrItems) {
    std::vector<SRow> arrRows;
    for (const auto& pItem : arrItems)
        arrRows.push_back({pItem->m_strName, pItem->m_bFolder, pItem->m_nSize});
    // ".." is always first; the rest come in the file system's order, which a test must not assume.
    std::sort(arrRows.begin() + (arrRows.empty() || arrRows[0].strName != ".." ? 0 : 1), arrRows.end(),
              [](const SRow& a, const SRow& b) { return a.strName < b.strName; });
    return arrRows;
}

class LocalListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder.Write("a.txt", "hello");
        m_folder.Write("b.log", "");
        m_folder.Write(".hidden", "xx");
        fs::create_directory(m_folder.Path() / "sub");
        fs::create_symlink("sub", m_folder.Path() / "link-to-sub");
        fs::create_symlink("a.txt", m_folder.Path() / "link-to-a");
        fs::create_symlink("nowhere", m_folder.Path() / "dangling");
    }

    std::vector<SRow> List(const SFileFilter& filter) {
        std::vector<std::unique_ptr<CFileItem>> arrItems;
        int nError = -1;
        EXPECT_TRUE(ListLocalFolder(m_folder.Path().string(), filter, arrItems, nError));
        EXPECT_EQ(nError, 0);
        return Rows(arrItems);
    }

    CListingFolder m_folder;
};

TEST_F(LocalListingTest, ListsEveryEntryWithLinksAsTheirTargetsAndParentFirst) {
    const std::vector<SRow> arrExpected = {
        {"..", true, 0},        {".hidden", false, 2},   {"a.txt", false, 5},      {"b.log", false, 0},
        {"dangling", false, 7}, {"link-to-a", false, 5}, {"link-to-sub", true, 0}, {"sub", true, 0},
    };
    EXPECT_EQ(List(SFileFilter()), arrExpected);
}

TEST_F(LocalListingTest, FilterRulesApplyToFilesAndTheFolderSwitchToFolders) {
    struct SCase {
        const char* pszName;
        SFileFilter filter;
        std::vector<std::string> arrNames;
    };
    SFileFilter noFolders;
    noFolders.m_bShowFolders = false;
    SFileFilter onlyTxt;
    onlyTxt.m_strInclude = "*.txt";
    SFileFilter noHidden;
    noHidden.m_bShowHidden = false;
    SFileFilter bigOnes;
    bigOnes.m_nSizeAbove = 1; // 1 KB and more: nothing here
    const SCase arrCases[] = {
        {"no folders keeps ..", noFolders, {"..", ".hidden", "a.txt", "b.log", "dangling", "link-to-a"}},
        {"include applies to files only", onlyTxt, {"..", "a.txt", "link-to-sub", "sub"}},
        {"hidden is a leading dot",
         noHidden,
         {"..", "a.txt", "b.log", "dangling", "link-to-a", "link-to-sub", "sub"}},
        {"size range", bigOnes, {"..", "link-to-sub", "sub"}},
    };
    for (const SCase& testCase : arrCases) {
        std::vector<std::string> arrNames;
        for (const SRow& row : List(testCase.filter))
            arrNames.push_back(row.strName);
        EXPECT_EQ(arrNames, testCase.arrNames) << testCase.pszName;
    }
}

TEST_F(LocalListingTest, ReadOnlyFilesAreFilteredWhenTheSwitchIsOff) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write every file";
    fs::permissions(m_folder.Path() / "a.txt", fs::perms::owner_read, fs::perm_options::replace);
    SFileFilter noReadOnly;
    noReadOnly.m_bShowReadOnly = false;
    noReadOnly.m_bShowFolders = false;
    std::vector<std::string> arrNames;
    for (const SRow& row : List(noReadOnly))
        arrNames.push_back(row.strName);
    // link-to-a is the same file as a.txt, so it is read-only too.
    EXPECT_EQ(arrNames, (std::vector<std::string>{"..", ".hidden", "b.log", "dangling"}));
}

TEST(LocalListing, RootHasNoParentRow) {
    std::vector<std::unique_ptr<CFileItem>> arrItems;
    int nError = 0;
    ASSERT_TRUE(ListLocalFolder("/", SFileFilter(), arrItems, nError));
    ASSERT_FALSE(arrItems.empty());
    for (const auto& pItem : arrItems)
        EXPECT_NE(pItem->m_strName, "..");
}

TEST(LocalListing, AFolderThatCannotBeReadStillOffersTheWayUp) {
    CListingFolder folder;
    const std::string strMissing = (folder.Path() / "missing").string();
    std::vector<std::unique_ptr<CFileItem>> arrItems;
    int nError = 0;
    EXPECT_FALSE(ListLocalFolder(strMissing, SFileFilter(), arrItems, nError));
    EXPECT_EQ(nError, ENOENT);
    EXPECT_EQ(Rows(arrItems), (std::vector<SRow>{{"..", true, 0}}));
}

TEST(LocalListing, ReadLocalItemTakesTheEntryAsItIsNow) {
    CListingFolder folder;
    folder.Write("f.bin", std::string(3000, 'x'));
    CFileItem item;
    ASSERT_TRUE(ReadLocalItem((folder.Path() / "f.bin").string(), item));
    EXPECT_EQ(SRow({item.m_strName, item.m_bFolder, item.m_nSize}), (SRow{"f.bin", false, 3000}));
    EXPECT_GT(item.m_nModified, 0);
    EXPECT_FALSE(ReadLocalItem((folder.Path() / "gone").string(), item));
}

bool WaitReadable(int fd) {
    pollfd pfd{fd, POLLIN, 0};
    return poll(&pfd, 1, 5000) == 1;
}

TEST(FolderWatch, WakesForEntriesMadeRemovedRenamedAndFilesClosedAfterWriting) {
    CListingFolder folder;
    folder.Write("existing", "1");
    CFolderWatch watch;
    ASSERT_TRUE(watch.Open(folder.Path().string()));
    EXPECT_FALSE(watch.Drain()) << "nothing happened yet";

    struct SCase {
        const char* pszName;
        std::function<void()> fnChange;
    };
    const fs::path path = folder.Path();
    const SCase arrCases[] = {
        {"create", [&] { folder.Write("new", "x"); }},
        {"rewrite in place", [&] { std::ofstream(path / "existing", std::ios::app) << "more"; }},
        {"rename", [&] { fs::rename(path / "new", path / "renamed"); }},
        {"chmod",
         [&] { fs::permissions(path / "renamed", fs::perms::owner_read, fs::perm_options::replace); }},
        {"delete", [&] { fs::remove(path / "renamed"); }},
        {"make folder", [&] { fs::create_directory(path / "d"); }},
    };
    for (const SCase& testCase : arrCases) {
        testCase.fnChange();
        EXPECT_TRUE(WaitReadable(watch.Fd())) << testCase.pszName;
        EXPECT_TRUE(watch.Drain()) << testCase.pszName;
        EXPECT_FALSE(watch.Drain()) << testCase.pszName << ": drained";
    }
    // A change inside a subfolder is not this folder's change.
    folder.Write("d/inner", "x");
    pollfd pfd{watch.Fd(), POLLIN, 0};
    EXPECT_EQ(poll(&pfd, 1, 100), 0);
    EXPECT_FALSE(watch.IsFolderGone());
}

TEST(FolderWatch, NoticesTheFolderItselfGoingAway) {
    CListingFolder folder;
    const fs::path sub = folder.Path() / "sub";
    fs::create_directory(sub);
    CFolderWatch watch;
    ASSERT_TRUE(watch.Open(sub.string()));
    fs::remove(sub);
    ASSERT_TRUE(WaitReadable(watch.Fd()));
    EXPECT_TRUE(watch.Drain());
    EXPECT_TRUE(watch.IsFolderGone());
}

TEST(FolderWatch, RefusesWhatIsNotAFolder) {
    CListingFolder folder;
    folder.Write("file", "x");
    CFolderWatch watch;
    EXPECT_FALSE(watch.Open((folder.Path() / "file").string()));
    EXPECT_FALSE(watch.Open((folder.Path() / "missing").string()));
    EXPECT_FALSE(watch.IsOpen());
}

} // namespace
