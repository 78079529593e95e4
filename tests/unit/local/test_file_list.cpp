#include "local/FileItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

CFileItem MakeFile(const char* pszName, std::uint64_t nSize = 0, const char* pszType = "",
                   std::int64_t nModified = 0) {
    CFileItem item;
    item.m_strName = pszName;
    item.m_nSize = nSize;
    item.m_strType = pszType;
    item.m_nModified = nModified;
    return item;
}

CFileItem MakeFolder(const char* pszName, const char* pszType = "", std::int64_t nModified = 0) {
    CFileItem item = MakeFile(pszName, 0, pszType, nModified);
    item.m_bFolder = true;
    return item;
}

int Sign(int n) {
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

const int kAllColumns[] = {FILEVIEW_COLUMN_NAME, FILEVIEW_COLUMN_SIZE, FILEVIEW_COLUMN_TYPE,
                           FILEVIEW_COLUMN_MODIFIED};

struct SNameCase {
    const char* pszCase;
    const char* pszA;
    const char* pszB;
    int nExpected; // sign
};

TEST(CompareNamesNoCase, FoldsAsciiToLowerAndComparesBytes) {
    const SNameCase arrCases[] = {
        {"same letters in another case", "ReadMe.TXT", "readme.txt", 0},
        {"letters before later letters", "alpha", "beta", -1},
        {"upper case does not sort before lower case", "Zeta", "alpha", 1},
        {"underscore before letters, as lower-case folding puts it", "_notes", "apple", -1},
        {"underscore before upper-case letters too", "_notes", "APPLE", -1},
        {"digits before letters", "9lives", "aardvark", -1},
        {"a prefix comes first", "file", "file.txt", -1},
        {"empty before anything", "", "a", -1},
        {"UTF-8 bytes after ASCII letters (unsigned bytes)", "\xC3\xA9t\xC3\xA9", "zebra", 1},
        {"UTF-8 upper and lower are different bytes, not folded", "\xC3\x89", "\xC3\xA9", -1},
    };
    for (const SNameCase& c : arrCases) {
        EXPECT_EQ(Sign(CompareNamesNoCase(c.pszA, c.pszB)), c.nExpected) << c.pszCase;
        EXPECT_EQ(Sign(CompareNamesNoCase(c.pszB, c.pszA)), -c.nExpected) << c.pszCase << " (swapped)";
    }
}

TEST(CompareItems, ParentEntryFirstUnderEveryKeyAndDirection) {
    // The ".." row carries keys that would put it last in ascending order, and an empty type and the
    // oldest date that would put it last in descending order: only its name may decide.
    CFileItem parent = MakeFolder("..", "zzz", 0);
    parent.m_nSize = 10 * kGiB;
    const CFileItem arrOthers[] = {MakeFile("0", 0, "", -100), MakeFile("~", 20 * kGiB, "~", 4000000000),
                                   MakeFolder("0", "", -100), MakeFolder("~", "~", 4000000000)};
    for (int nColumn : kAllColumns) {
        for (bool bAscending : {true, false}) {
            for (const CFileItem& other : arrOthers) {
                EXPECT_LT(CompareItems(parent, other, nColumn, bAscending), 0)
                    << "column " << nColumn << (bAscending ? " ascending " : " descending ")
                    << other.m_strName << (other.m_bFolder ? " folder" : " file");
                EXPECT_GT(CompareItems(other, parent, nColumn, bAscending), 0)
                    << "column " << nColumn << (bAscending ? " ascending " : " descending ")
                    << other.m_strName << (other.m_bFolder ? " folder" : " file") << " (swapped)";
            }
            EXPECT_EQ(CompareItems(parent, parent, nColumn, bAscending), 0) << "two parent rows are equal";
        }
    }
}

TEST(CompareItems, FoldersBeforeFilesAscendingAndAfterDescending) {
    // Under each key the file would come first, ascending, if the key decided.
    const CFileItem folder = MakeFolder("zzz", "zzz", 4000000000);
    CFileItem file = MakeFile("aaa", 0, "aaa", 0);
    CFileItem bigFolder = folder;
    bigFolder.m_nSize = 100; // a folder's size never decides either
    for (int nColumn : kAllColumns) {
        for (const CFileItem& f : {folder, bigFolder}) {
            EXPECT_LT(CompareItems(f, file, nColumn, true), 0) << "ascending, column " << nColumn;
            EXPECT_GT(CompareItems(file, f, nColumn, true), 0) << "ascending swapped, column " << nColumn;
            EXPECT_GT(CompareItems(f, file, nColumn, false), 0) << "descending, column " << nColumn;
            EXPECT_LT(CompareItems(file, f, nColumn, false), 0) << "descending swapped, column " << nColumn;
        }
    }
}

struct SKeyCase {
    const char* pszCase;
    CFileItem a;
    CFileItem b;
    int nColumn;
    int nAscending; // sign when ascending; descending must give the opposite
};

TEST(CompareItems, KeyOfEachColumnWithEqualKeysEqual) {
    const SKeyCase arrCases[] = {
        {"name without case", MakeFile("Apple"), MakeFile("banana"), FILEVIEW_COLUMN_NAME, -1},
        {"name, lower-case folding", MakeFile("_x"), MakeFile("X"), FILEVIEW_COLUMN_NAME, -1},
        {"names differing in case only are equal", MakeFile("README", 1), MakeFile("readme", 2),
         FILEVIEW_COLUMN_NAME, 0},
        {"two folders by name", MakeFolder("src"), MakeFolder("Docs"), FILEVIEW_COLUMN_NAME, 1},
        {"size, smaller first", MakeFile("z", 10), MakeFile("a", 11), FILEVIEW_COLUMN_SIZE, -1},
        {"size beyond 32 bits", MakeFile("a", 4 * kGiB + 1), MakeFile("b", 2), FILEVIEW_COLUMN_SIZE, 1},
        {"sizes 4 GiB apart", MakeFile("a", 4 * kGiB), MakeFile("b", 0), FILEVIEW_COLUMN_SIZE, 1},
        {"equal sizes are equal whatever the names", MakeFile("a", 7), MakeFile("b", 7), FILEVIEW_COLUMN_SIZE,
         0},
        {"type without case", MakeFile("z", 0, "jpeg image"), MakeFile("a", 0, "PNG image"),
         FILEVIEW_COLUMN_TYPE, -1},
        {"type not yet looked up sorts as empty", MakeFile("z", 0, ""), MakeFile("a", 0, "Text"),
         FILEVIEW_COLUMN_TYPE, -1},
        {"types differing in case only are equal", MakeFile("a", 0, "Text"), MakeFile("b", 0, "TEXT"),
         FILEVIEW_COLUMN_TYPE, 0},
        {"date, older first", MakeFile("a", 0, "", 200), MakeFile("b", 0, "", 100), FILEVIEW_COLUMN_MODIFIED,
         1},
        {"date after 2038", MakeFile("a", 0, "", 2147483648), MakeFile("b", 0, "", 2147483647),
         FILEVIEW_COLUMN_MODIFIED, 1},
        {"date before 1970", MakeFile("a", 0, "", -1), MakeFile("b", 0, "", 0), FILEVIEW_COLUMN_MODIFIED, -1},
        {"equal dates are equal", MakeFile("a", 1, "x", 50), MakeFile("b", 2, "y", 50),
         FILEVIEW_COLUMN_MODIFIED, 0},
        {"two folders by date", MakeFolder("a", "", 9), MakeFolder("b", "", 3), FILEVIEW_COLUMN_MODIFIED, 1},
        {"a column without a key", MakeFile("a", 1, "a", 1), MakeFile("b", 2, "b", 2), FILEVIEW_COLUMN_COUNT,
         0},
    };
    for (const SKeyCase& c : arrCases) {
        EXPECT_EQ(Sign(CompareItems(c.a, c.b, c.nColumn, true)), c.nAscending) << c.pszCase << ", ascending";
        EXPECT_EQ(Sign(CompareItems(c.b, c.a, c.nColumn, true)), -c.nAscending) << c.pszCase << ", swapped";
        EXPECT_EQ(Sign(CompareItems(c.a, c.b, c.nColumn, false)), -c.nAscending)
            << c.pszCase << ", descending";
    }
}

// A folder listing as the panes get it: ".." amid the others, ties in every column.
std::vector<CFileItem> MakeListing() {
    return {
        MakeFile("b.txt", 300, "Text", 200),
        MakeFolder("..", "", 0),
        MakeFolder("Docs", "Folder", 500),
        MakeFile("a.jpg", 100, "JPEG", 300),
        MakeFile("C.txt", 100, "text", 100),
        MakeFolder("archive", "Folder", 50),
        MakeFile("d.bin", 5 * kGiB, "Binary", 3000000000),
    };
}

template <class TPointer>
std::vector<std::string> NamesOf(const std::vector<TPointer>& arrItems) {
    std::vector<std::string> arrNames;
    for (const TPointer& pItem : arrItems)
        arrNames.push_back(pItem->m_strName);
    return arrNames;
}

struct SSortCase {
    int nColumn;
    bool bAscending;
    std::vector<std::string> arrExpected;
};

TEST(SortItems, EachColumnInBothDirections) {
    const SSortCase arrCases[] = {
        {FILEVIEW_COLUMN_NAME, true, {"..", "archive", "Docs", "a.jpg", "b.txt", "C.txt", "d.bin"}},
        {FILEVIEW_COLUMN_NAME, false, {"..", "d.bin", "C.txt", "b.txt", "a.jpg", "Docs", "archive"}},
        // Ties (the folders' sizes, a.jpg and C.txt) keep the listing's order in both directions.
        {FILEVIEW_COLUMN_SIZE, true, {"..", "Docs", "archive", "a.jpg", "C.txt", "b.txt", "d.bin"}},
        {FILEVIEW_COLUMN_SIZE, false, {"..", "d.bin", "b.txt", "a.jpg", "C.txt", "Docs", "archive"}},
        // "Text" and "text" tie.
        {FILEVIEW_COLUMN_TYPE, true, {"..", "Docs", "archive", "d.bin", "a.jpg", "b.txt", "C.txt"}},
        {FILEVIEW_COLUMN_TYPE, false, {"..", "b.txt", "C.txt", "a.jpg", "d.bin", "Docs", "archive"}},
        {FILEVIEW_COLUMN_MODIFIED, true, {"..", "archive", "Docs", "C.txt", "b.txt", "a.jpg", "d.bin"}},
        {FILEVIEW_COLUMN_MODIFIED, false, {"..", "d.bin", "a.jpg", "b.txt", "C.txt", "Docs", "archive"}},
    };
    for (const SSortCase& c : arrCases) {
        const std::string strCase =
            "column " + std::to_string(c.nColumn) + (c.bAscending ? " ascending" : " descending");

        std::vector<CFileItem> arrRows = MakeListing();
        std::vector<CFileItem*> arrPointers;
        for (CFileItem& row : arrRows)
            arrPointers.push_back(&row);
        SortItems(arrPointers, c.nColumn, c.bAscending);
        EXPECT_EQ(NamesOf(arrPointers), c.arrExpected) << strCase << ", pointers";

        std::vector<std::unique_ptr<CFileItem>> arrOwned;
        for (CFileItem& row : MakeListing())
            arrOwned.push_back(std::make_unique<CFileItem>(row));
        SortItems(arrOwned, c.nColumn, c.bAscending);
        EXPECT_EQ(NamesOf(arrOwned), c.arrExpected) << strCase << ", owned rows";
    }
}

TEST(SortItems, TiesKeepThePreviousOrderInLargeLists) {
    // Large enough that an unstable sort (introsort) does not leave the ties in order by chance.
    constexpr int kRows = 5000;
    std::vector<std::unique_ptr<CFileItem>> arrRows;
    for (int i = 0; i < kRows; ++i) {
        // Names in a scrambled order, three sizes, three dates.
        const int nKey = (i * 7919) % kRows;
        arrRows.push_back(std::make_unique<CFileItem>(MakeFile(("f" + std::to_string(100000 + nKey)).c_str(),
                                                               static_cast<std::uint64_t>(i % 3), "",
                                                               static_cast<std::int64_t>(i % 3))));
    }
    for (int nColumn : {FILEVIEW_COLUMN_SIZE, FILEVIEW_COLUMN_MODIFIED}) {
        for (bool bAscending : {true, false}) {
            // A click on the name column, then on the other one: the rows of one size (or date) stay
            // in name order.
            SortItems(arrRows, FILEVIEW_COLUMN_NAME, true);
            SortItems(arrRows, nColumn, bAscending);
            for (std::size_t i = 1; i < arrRows.size(); ++i) {
                const CFileItem& prev = *arrRows[i - 1];
                const CFileItem& cur = *arrRows[i];
                const int nKey = CompareItems(prev, cur, nColumn, bAscending);
                ASSERT_LE(nKey, 0) << "row " << i << " out of order, column " << nColumn;
                if (nKey == 0) {
                    ASSERT_LT(CompareNamesNoCase(prev.m_strName, cur.m_strName), 0)
                        << "tie at row " << i << " lost the name order, column " << nColumn
                        << (bAscending ? " ascending" : " descending");
                }
            }
        }
    }
}

TEST(SortItems, SameOrderAsAStableSortByCompareItems) {
    // Texts that share long prefixes, differ in case or only in length, hold "_" and UTF-8 bytes, or
    // are empty; sizes and dates that repeat, pass 4 GiB or fall before 1970; a few ".." rows.
    static constexpr const char* kParts[] = {
        "",         "a", "A", "_", "b",    "Quarterly report ", "QUARTERLY REPORT ",
        "\xC3\xA9", "z", "0", "~", ".txt", "12345678"};
    constexpr int kPartCount = sizeof kParts / sizeof kParts[0];
    std::vector<std::unique_ptr<CFileItem>> arrRows;
    std::uint32_t nSeed = 2024;
    auto Next = [&nSeed]() {
        nSeed = nSeed * 1103515245u + 12345u;
        return nSeed >> 8;
    };
    for (int i = 0; i < 3000; ++i) {
        auto pItem = std::make_unique<CFileItem>();
        for (int nPart = static_cast<int>(Next() % 4); nPart > 0; --nPart)
            pItem->m_strName += kParts[Next() % kPartCount];
        if (Next() % 100 == 0)
            pItem->m_strName = "..";
        pItem->m_bFolder = pItem->m_strName == ".." || Next() % 5 == 0;
        for (int nPart = static_cast<int>(Next() % 3); nPart > 0; --nPart)
            pItem->m_strType += kParts[Next() % kPartCount];
        pItem->m_nSize = Next() % 2 == 0 ? Next() % 8 : static_cast<std::uint64_t>(Next()) << 12;
        pItem->m_nModified = static_cast<std::int64_t>(Next() % 16) * 1000000000 - 5000000000;
        arrRows.push_back(std::move(pItem));
    }
    std::vector<CFileItem*> arrListed;
    for (const auto& pItem : arrRows)
        arrListed.push_back(pItem.get());

    for (int nColumn : {FILEVIEW_COLUMN_NAME, FILEVIEW_COLUMN_SIZE, FILEVIEW_COLUMN_TYPE,
                        FILEVIEW_COLUMN_MODIFIED, FILEVIEW_COLUMN_COUNT}) {
        for (bool bAscending : {true, false}) {
            std::vector<CFileItem*> arrExpected = arrListed;
            std::stable_sort(arrExpected.begin(), arrExpected.end(),
                             [&](const CFileItem* a, const CFileItem* b) {
                                 return CompareItems(*a, *b, nColumn, bAscending) < 0;
                             });
            std::vector<CFileItem*> arrSorted = arrListed;
            SortItems(arrSorted, nColumn, bAscending);
            EXPECT_TRUE(arrSorted == arrExpected)
                << "column " << nColumn << (bAscending ? " ascending" : " descending");
        }
    }
}

} // namespace
