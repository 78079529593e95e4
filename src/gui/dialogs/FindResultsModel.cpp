#include "dialogs/FindResultsModel.h"

#include "util/Utf8.h"

#include <QCoreApplication>
#include <QFileIconProvider>

#include <algorithm>

namespace {

const SFindResultRow& RowOf(const CFileItem* pItem) {
    // Every record of the order is one of the model's rows.
    return *static_cast<const SFindResultRow*>(pItem);
}

// The sort keys of the pane's columns that the results share.
int PaneColumn(int nColumn) {
    switch (nColumn) {
    case FINDRESULT_COLUMN_SIZE:
        return FILEVIEW_COLUMN_SIZE;
    case FINDRESULT_COLUMN_MODIFIED:
        return FILEVIEW_COLUMN_MODIFIED;
    default:
        return FILEVIEW_COLUMN_NAME;
    }
}

Qt::Alignment ColumnAlignment(int nColumn) {
    return (nColumn == FINDRESULT_COLUMN_SIZE ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

} // namespace

CFindResultsModel::CFindResultsModel(QObject* pParent) : QAbstractTableModel(pParent) {
    const QFileIconProvider provider;
    m_folderIcon = provider.icon(QAbstractFileIconProvider::Folder);
    m_fileIcon = provider.icon(QAbstractFileIconProvider::File);
}

CFindResultsModel::~CFindResultsModel() = default;

int CFindResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_arrOrder.size());
}

int CFindResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FINDRESULT_COLUMN_COUNT;
}

QVariant CFindResultsModel::data(const QModelIndex& index, int nRole) const {
    const SFindResultRow* pRow = index.isValid() ? RowAt(index.row()) : nullptr;
    if (pRow == nullptr)
        return {};
    switch (nRole) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case FINDRESULT_COLUMN_NAME:
            return Utf8(pRow->m_strName);
        case FINDRESULT_COLUMN_FOLDER:
            return Utf8(m_arrFolders[pRow->m_nFolder]);
        case FINDRESULT_COLUMN_SIZE:
            return m_texts.SizeText(*pRow);
        case FINDRESULT_COLUMN_MODIFIED:
            return m_texts.DateText(*pRow);
        default:
            return {};
        }
    case Qt::ToolTipRole:
        // Long folders are cut short in their column.
        if (index.column() == FINDRESULT_COLUMN_NAME || index.column() == FINDRESULT_COLUMN_FOLDER)
            return PathAt(index.row());
        return {};
    case Qt::DecorationRole:
        if (index.column() == FINDRESULT_COLUMN_NAME)
            return pRow->m_bFolder ? m_folderIcon : m_fileIcon;
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ColumnAlignment(index.column()));
    default:
        return {};
    }
}

QVariant CFindResultsModel::headerData(int nSection, Qt::Orientation eOrientation, int nRole) const {
    if (eOrientation != Qt::Horizontal || nSection < 0 || nSection >= FINDRESULT_COLUMN_COUNT)
        return QAbstractTableModel::headerData(nSection, eOrientation, nRole);
    if (nRole == Qt::TextAlignmentRole)
        return QVariant::fromValue(ColumnAlignment(nSection));
    if (nRole != Qt::DisplayRole)
        return {};
    // The panes' own headings, with their translations.
    switch (nSection) {
    case FINDRESULT_COLUMN_NAME:
        return QCoreApplication::translate("CFileView", "名稱");
    case FINDRESULT_COLUMN_FOLDER:
        return QCoreApplication::translate("CFileView", "資料夾");
    case FINDRESULT_COLUMN_SIZE:
        return QCoreApplication::translate("CFileView", "大小");
    default:
        return QCoreApplication::translate("CFileView", "修改日期");
    }
}

std::uint32_t CFindResultsModel::FolderIndex(std::string_view strFolder) {
    const auto it = m_mapFolders.find(strFolder);
    if (it != m_mapFolders.end())
        return it->second;
    const auto nIndex = static_cast<std::uint32_t>(m_arrFolders.size());
    m_arrFolders.emplace_back(strFolder);
    m_mapFolders.emplace(m_arrFolders.back(), nIndex);
    return nIndex;
}

void CFindResultsModel::RankFolders() {
    if (m_arrFolderRank.size() == m_arrFolders.size())
        return;
    // Ranks from one order of all the texts: the folders ranked before keep their order among
    // themselves, so rows already sorted by the old ranks are sorted by the new ones too.
    std::vector<std::uint32_t> arrByText(m_arrFolders.size());
    for (std::uint32_t i = 0; i < arrByText.size(); ++i)
        arrByText[i] = i;
    std::sort(arrByText.begin(), arrByText.end(), [this](std::uint32_t nA, std::uint32_t nB) {
        return CompareNamesNoCase(m_arrFolders[nA], m_arrFolders[nB]) < 0;
    });
    m_arrFolderRank.resize(m_arrFolders.size());
    for (std::uint32_t nRank = 0; nRank < arrByText.size(); ++nRank)
        m_arrFolderRank[arrByText[nRank]] = nRank;
}

std::uint32_t CFindResultsModel::FolderRank(const CFileItem* pItem) const {
    return m_arrFolderRank[RowOf(pItem).m_nFolder];
}

bool CFindResultsModel::Less(const CFileItem* pA, const CFileItem* pB) const {
    if (m_nSortColumn < 0)
        return RowOf(pA).m_nSequence < RowOf(pB).m_nSequence;
    if (m_nSortColumn == FINDRESULT_COLUMN_FOLDER) {
        // Folder by folder, and by name inside each, as the pane would list it.
        const std::uint32_t nRankA = FolderRank(pA);
        const std::uint32_t nRankB = FolderRank(pB);
        if (nRankA != nRankB)
            return m_bAscending ? nRankA < nRankB : nRankA > nRankB;
    }
    return CompareItems(*pA, *pB, PaneColumn(m_nSortColumn), m_bAscending) < 0;
}

void CFindResultsModel::SortRows(std::vector<CFileItem*>& arrRows) {
    if (m_nSortColumn < 0) {
        std::sort(arrRows.begin(), arrRows.end(), [](const CFileItem* pA, const CFileItem* pB) {
            return RowOf(pA).m_nSequence < RowOf(pB).m_nSequence;
        });
        return;
    }
    SortItems(arrRows, PaneColumn(m_nSortColumn), m_bAscending);
    if (m_nSortColumn != FINDRESULT_COLUMN_FOLDER)
        return;
    // By name, then stably by folder: the same order as Less, by whole numbers.
    RankFolders();
    std::stable_sort(arrRows.begin(), arrRows.end(), [this](const CFileItem* pA, const CFileItem* pB) {
        return m_bAscending ? FolderRank(pA) < FolderRank(pB) : FolderRank(pA) > FolderRank(pB);
    });
}

template <class Fn>
void CFindResultsModel::Reorder(Fn fnReorder) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList arrOld = persistentIndexList();
    std::vector<std::uint32_t> arrOldSequence;
    arrOldSequence.reserve(static_cast<std::size_t>(arrOld.size()));
    for (const QModelIndex& index : arrOld)
        arrOldSequence.push_back(RowAt(index.row())->m_nSequence);
    fnReorder();
    if (!arrOld.isEmpty()) {
        std::vector<int> arrNewRow(m_arrRows.size());
        for (std::size_t i = 0; i < m_arrOrder.size(); ++i)
            arrNewRow[RowOf(m_arrOrder[i]).m_nSequence] = static_cast<int>(i);
        QModelIndexList arrNew;
        arrNew.reserve(arrOld.size());
        for (qsizetype i = 0; i < arrOld.size(); ++i)
            arrNew.append(index(arrNewRow[arrOldSequence[static_cast<std::size_t>(i)]], arrOld[i].column()));
        changePersistentIndexList(arrOld, arrNew);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CFindResultsModel::sort(int nColumn, Qt::SortOrder eOrder) {
    if (nColumn < -1 || nColumn >= FINDRESULT_COLUMN_COUNT)
        return;
    m_nSortColumn = nColumn;
    m_bAscending = eOrder == Qt::AscendingOrder;
    Reorder([this] { SortRows(m_arrOrder); });
}

void CFindResultsModel::Append(std::vector<SFoundEntry> arrEntries) {
    if (arrEntries.empty())
        return;
    const int nFirst = rowCount();
    beginInsertRows({}, nFirst, nFirst + static_cast<int>(arrEntries.size()) - 1);
    for (SFoundEntry& entry : arrEntries) {
        SFindResultRow& row = m_arrRows.emplace_back();
        const std::string_view strPath = entry.m_strPath;
        const std::size_t iSlash = strPath.rfind('/');
        row.m_strName = strPath.substr(iSlash == std::string_view::npos ? 0 : iSlash + 1);
        row.m_nFolder = FolderIndex(iSlash == std::string_view::npos ? std::string_view()
                                    : iSlash == 0                    ? std::string_view("/")
                                                                     : strPath.substr(0, iSlash));
        row.m_nSize = entry.m_nSize;
        row.m_nModified = entry.m_nModified;
        row.m_bFolder = entry.m_bFolder;
        row.m_nSequence = static_cast<std::uint32_t>(m_arrRows.size() - 1);
        m_arrOrder.push_back(&row);
    }
    endInsertRows();
    if (m_nSortColumn < 0)
        return;
    // The new rows are sorted among themselves and merged in: one pass over the list, not a new sort.
    Reorder([this, nFirst] {
        const auto itFirstNew = m_arrOrder.begin() + nFirst;
        std::vector<CFileItem*> arrNew(itFirstNew, m_arrOrder.end());
        SortRows(arrNew);
        std::copy(arrNew.begin(), arrNew.end(), itFirstNew);
        std::inplace_merge(m_arrOrder.begin(), itFirstNew, m_arrOrder.end(),
                           [this](const CFileItem* pA, const CFileItem* pB) { return Less(pA, pB); });
    });
}

void CFindResultsModel::Clear() {
    beginResetModel();
    m_arrOrder.clear();
    m_arrRows.clear();
    m_mapFolders.clear();
    m_arrFolders.clear();
    m_arrFolderRank.clear();
    endResetModel();
}

const SFindResultRow* CFindResultsModel::RowAt(int nRow) const {
    if (nRow < 0 || static_cast<std::size_t>(nRow) >= m_arrOrder.size())
        return nullptr;
    return &RowOf(m_arrOrder[static_cast<std::size_t>(nRow)]);
}

QString CFindResultsModel::PathAt(int nRow) const {
    const SFindResultRow* pRow = RowAt(nRow);
    if (pRow == nullptr)
        return {};
    const std::string& strFolder = m_arrFolders[pRow->m_nFolder];
    if (strFolder.empty())
        return Utf8(pRow->m_strName);
    return Utf8(strFolder == "/" ? "/" + pRow->m_strName : strFolder + "/" + pRow->m_strName);
}

QString CFindResultsModel::FolderAt(int nRow) const {
    const SFindResultRow* pRow = RowAt(nRow);
    return pRow != nullptr ? Utf8(m_arrFolders[pRow->m_nFolder]) : QString();
}
