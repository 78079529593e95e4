#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The columns of both panes, in the order they are shown; the column index is also the sort key.
inline constexpr int FILEVIEW_COLUMN_NAME = 0;
inline constexpr int FILEVIEW_COLUMN_SIZE = 1;
inline constexpr int FILEVIEW_COLUMN_TYPE = 2;
inline constexpr int FILEVIEW_COLUMN_MODIFIED = 3;
inline constexpr int FILEVIEW_COLUMN_COUNT = 4;

// One row of a pane, local or remote. The parent-folder row is a folder named "..".
struct CFileItem {
    std::string m_strName;
    std::uint64_t m_nSize = 0; // bytes
    // The type text is looked up by the window side only when the row is first shown and then kept
    // here; until then it is empty, and a sort by type takes it as empty.
    std::string m_strType;
    std::int64_t m_nModified = 0; // last modification, seconds since 1970 UTC
    bool m_bFolder = false;       // true for ".." too
    int m_nIcon = -1;             // the window side's icon index; -1 until first looked up
};

inline bool IsParentEntry(const CFileItem& item) {
    return item.m_strName == "..";
}

// Byte-wise comparison with ASCII letters folded to lower case, so "_a" comes before "b" and a
// multi-byte UTF-8 name is never folded byte by byte. Locale-free on purpose: both panes and every
// run must order the same names alike. Negative, zero or positive, like strcmp.
int CompareNamesNoCase(std::string_view strA, std::string_view strB);

// The order of two rows under the sort key nColumn (FILEVIEW_COLUMN_*): negative when a comes first,
// positive when b does, zero when they are equal.
//   1. ".." comes first in both directions and under every key (two ".." rows are equal).
//   2. A folder and a file: ascending puts the folder first, descending the file.
//   3. Otherwise the key: the name or the type text without case, the size smaller first, the
//      modification time older first; descending reverses it. Equal keys are equal: no other field
//      breaks the tie. A column outside 0..3 has no key, so only rules 1 and 2 order the rows.
int CompareItems(const CFileItem& a, const CFileItem& b, int nColumn, bool bAscending);

// Sorts the rows of a pane by CompareItems. The sort is stable: rows with equal keys keep the order
// they had, which is the listing's order after a fresh listing and the previous order after a column
// click. The window side keeps the rows where they were allocated and sorts only the pointers. The
// order is exactly that of CompareItems; the keys are gathered into one array first, so that 100,000
// rows sort in a few tens of milliseconds even when they lie scattered in memory.
void SortItems(std::vector<CFileItem*>& arrItems, int nColumn, bool bAscending);
void SortItems(std::vector<std::unique_ptr<CFileItem>>& arrItems, int nColumn, bool bAscending);
