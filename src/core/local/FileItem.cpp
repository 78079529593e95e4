#include "local/FileItem.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

namespace {

// Lower case, as the C library's case-insensitive comparison folds: "_" (0x5F) then sorts before
// the letters instead of after them.
unsigned char FoldLower(unsigned char ch) {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<unsigned char>(ch - 'A' + 'a') : ch;
}

int CompareKeys(std::uint64_t a, std::uint64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareKeys(std::int64_t a, std::int64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareByKey(const CFileItem& a, const CFileItem& b, int nColumn) {
    switch (nColumn) {
    case FILEVIEW_COLUMN_NAME:
        return CompareNamesNoCase(a.m_strName, b.m_strName);
    case FILEVIEW_COLUMN_SIZE:
        return CompareKeys(a.m_nSize, b.m_nSize);
    case FILEVIEW_COLUMN_TYPE:
        return CompareNamesNoCase(a.m_strType, b.m_strType);
    case FILEVIEW_COLUMN_MODIFIED:
        return CompareKeys(a.m_nModified, b.m_nModified);
    default:
        return 0;
    }
}

// What SortItems orders by, gathered once per row so that the sort itself reads one contiguous array
// instead of following a pointer to a row and another to its name for each of the n log n
// comparisons: a 100,000-row folder re-sorted after a sort by name meets its rows in an order
// unrelated to where they lie in memory, and there those reads cost more than the comparisons.
struct SSortKey {
    // The key as an unsigned number that orders like the column: the size; the date with its sign
    // bit flipped; for the name and the type, their first eight bytes folded, big-endian, so that
    // most comparisons end here.
    std::uint64_t nKey;
    // The whole folded text for the name and type columns (null and 0 for the others); consulted
    // only when the first eight bytes are equal.
    const unsigned char* pText;
    std::uint32_t nLength;
    // 0 for "..", then the group that comes first in this direction (folders ascending, files
    // descending), then the other.
    std::uint8_t nGroup;
    std::uint32_t iRow; // position before the sort
};

bool IsTextColumn(int nColumn) {
    return nColumn == FILEVIEW_COLUMN_NAME || nColumn == FILEVIEW_COLUMN_TYPE;
}

const std::string& TextOf(const CFileItem& item, int nColumn) {
    return nColumn == FILEVIEW_COLUMN_NAME ? item.m_strName : item.m_strType;
}

std::uint64_t NumberOf(const CFileItem& item, int nColumn) {
    if (nColumn == FILEVIEW_COLUMN_SIZE)
        return item.m_nSize;
    if (nColumn == FILEVIEW_COLUMN_MODIFIED)
        return static_cast<std::uint64_t>(item.m_nModified) ^ (std::uint64_t{1} << 63);
    return 0;
}

// Same order as CompareNamesNoCase on the texts the keys were made from: eight bytes padded with 0
// order as the texts do, since no byte is below 0, and the tail and length decide the rest.
int CompareSortKeys(const SSortKey& a, const SSortKey& b) {
    if (a.nKey != b.nKey)
        return a.nKey < b.nKey ? -1 : 1;
    const std::uint32_t nCommon = std::min(a.nLength, b.nLength);
    for (std::uint32_t i = 8; i < nCommon; ++i) {
        if (a.pText[i] != b.pText[i])
            return a.pText[i] < b.pText[i] ? -1 : 1;
    }
    return a.nLength < b.nLength ? -1 : (a.nLength > b.nLength ? 1 : 0);
}

template <class TPointer>
void SortPointers(std::vector<TPointer>& arrItems, int nColumn, bool bAscending) {
    const bool bText = IsTextColumn(nColumn);
    std::string strFolded; // every row's folded text, one after another; never reallocated once filled
    if (bText) {
        std::size_t nTotal = 0;
        for (const TPointer& pItem : arrItems)
            nTotal += TextOf(*pItem, nColumn).size();
        strFolded.reserve(nTotal);
        for (const TPointer& pItem : arrItems) {
            for (char ch : TextOf(*pItem, nColumn))
                strFolded.push_back(static_cast<char>(FoldLower(static_cast<unsigned char>(ch))));
        }
    }
    const auto* pFolded = reinterpret_cast<const unsigned char*>(strFolded.data());

    std::vector<SSortKey> arrKeys(arrItems.size());
    std::size_t iText = 0;
    for (std::size_t i = 0; i < arrItems.size(); ++i) {
        const CFileItem& item = *arrItems[i];
        SSortKey& key = arrKeys[i];
        key.iRow = static_cast<std::uint32_t>(i);
        key.nGroup = IsParentEntry(item) ? 0 : (item.m_bFolder == bAscending ? 1 : 2);
        key.pText = nullptr;
        key.nLength = 0;
        if (bText) {
            const std::size_t nLength = TextOf(item, nColumn).size();
            key.pText = pFolded + iText;
            key.nLength = static_cast<std::uint32_t>(nLength);
            std::uint64_t nPrefix = 0;
            for (std::size_t j = 0; j < 8; ++j)
                nPrefix = (nPrefix << 8) | (j < nLength ? key.pText[j] : 0);
            key.nKey = nPrefix;
            iText += nLength;
        } else {
            key.nKey = NumberOf(item, nColumn);
        }
    }

    // The order of CompareItems, which is a strict weak order (two ".." rows are equal) as
    // stable_sort requires; rows it finds equal keep their order.
    std::stable_sort(arrKeys.begin(), arrKeys.end(), [bAscending](const SSortKey& a, const SSortKey& b) {
        if (a.nGroup != b.nGroup)
            return a.nGroup < b.nGroup;
        if (a.nGroup == 0)
            return false;
        const int nResult = CompareSortKeys(a, b);
        return bAscending ? nResult < 0 : nResult > 0;
    });

    std::vector<TPointer> arrSorted;
    arrSorted.reserve(arrItems.size());
    for (const SSortKey& key : arrKeys)
        arrSorted.push_back(std::move(arrItems[key.iRow]));
    arrItems.swap(arrSorted);
}

} // namespace

int CompareNamesNoCase(std::string_view strA, std::string_view strB) {
    const std::size_t nCommon = std::min(strA.size(), strB.size());
    for (std::size_t i = 0; i < nCommon; ++i) {
        const unsigned char chA = FoldLower(static_cast<unsigned char>(strA[i]));
        const unsigned char chB = FoldLower(static_cast<unsigned char>(strB[i]));
        if (chA != chB)
            return chA < chB ? -1 : 1;
    }
    return CompareKeys(static_cast<std::uint64_t>(strA.size()), static_cast<std::uint64_t>(strB.size()));
}

int CompareItems(const CFileItem& a, const CFileItem& b, int nColumn, bool bAscending) {
    const bool bParentA = IsParentEntry(a);
    const bool bParentB = IsParentEntry(b);
    if (bParentA || bParentB)
        return bParentA == bParentB ? 0 : (bParentA ? -1 : 1);
    if (a.m_bFolder != b.m_bFolder) {
        const int nFolderFirst = a.m_bFolder ? -1 : 1;
        return bAscending ? nFolderFirst : -nFolderFirst;
    }
    const int nResult = CompareByKey(a, b, nColumn);
    return bAscending ? nResult : -nResult;
}

void SortItems(std::vector<CFileItem*>& arrItems, int nColumn, bool bAscending) {
    SortPointers(arrItems, nColumn, bAscending);
}

void SortItems(std::vector<std::unique_ptr<CFileItem>>& arrItems, int nColumn, bool bAscending) {
    SortPointers(arrItems, nColumn, bAscending);
}
