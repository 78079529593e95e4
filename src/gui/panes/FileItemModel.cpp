#include "panes/FileItemModel.h"

#include "util/FileTypeNames.h"
#include "util/ShellHelpers.h"
#include "util/Utf8.h"

#include <QCoreApplication>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QMimeType>

#include <unordered_map>

namespace {

bool IsValidColumn(int nColumn) {
    return nColumn >= 0 && nColumn < FILEVIEW_COLUMN_COUNT;
}

Qt::Alignment ColumnAlignment(int nColumn) {
    return (nColumn == FILEVIEW_COLUMN_SIZE ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

} // namespace

CFileItemModel::CFileItemModel(QObject* pParent)
    : QAbstractTableModel(pParent),
      m_fnTypeName([](const QString& strName) { return CFileTypeNames::Shared().Lookup(strName); }),
      m_pOwnProvider(std::make_unique<QFileIconProvider>()), m_pProvider(m_pOwnProvider.get()) {}

CFileItemModel::~CFileItemModel() = default;

int CFileItemModel::ColumnWidth(int nColumn) {
    switch (nColumn) {
    case FILEVIEW_COLUMN_NAME:
        return 180;
    case FILEVIEW_COLUMN_SIZE:
        return 100;
    case FILEVIEW_COLUMN_TYPE:
        return 80;
    case FILEVIEW_COLUMN_MODIFIED:
        return 120;
    default:
        return 0;
    }
}

int CFileItemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_arrItems.size());
}

int CFileItemModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FILEVIEW_COLUMN_COUNT;
}

QVariant CFileItemModel::data(const QModelIndex& index, int nRole) const {
    CFileItem* pItem = index.isValid() ? ItemAt(index.row()) : nullptr;
    if (pItem == nullptr)
        return {};
    switch (nRole) {
    case Qt::EditRole:
        return index.column() == FILEVIEW_COLUMN_NAME ? QVariant(Utf8(pItem->m_strName)) : QVariant();
    case Qt::DisplayRole:
        switch (index.column()) {
        case FILEVIEW_COLUMN_NAME:
            return Utf8(pItem->m_strName);
        case FILEVIEW_COLUMN_SIZE:
            return SizeText(*pItem);
        case FILEVIEW_COLUMN_TYPE:
            return TypeText(*pItem);
        case FILEVIEW_COLUMN_MODIFIED:
            return DateText(*pItem);
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (index.column() == FILEVIEW_COLUMN_NAME)
            return IconOf(*pItem);
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ColumnAlignment(index.column()));
    default:
        return {};
    }
}

QVariant CFileItemModel::headerData(int nSection, Qt::Orientation eOrientation, int nRole) const {
    if (eOrientation != Qt::Horizontal || !IsValidColumn(nSection))
        return QAbstractTableModel::headerData(nSection, eOrientation, nRole);
    if (nRole == Qt::TextAlignmentRole)
        return QVariant::fromValue(ColumnAlignment(nSection));
    if (nRole != Qt::DisplayRole)
        return {};
    switch (nSection) {
    case FILEVIEW_COLUMN_NAME:
        return QCoreApplication::translate("CFileView", "名稱");
    case FILEVIEW_COLUMN_SIZE:
        return QCoreApplication::translate("CFileView", "大小");
    case FILEVIEW_COLUMN_TYPE:
        return QCoreApplication::translate("CFileView", "類型");
    default:
        return QCoreApplication::translate("CFileView", "修改日期");
    }
}

Qt::ItemFlags CFileItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every row may be dragged; the pane decides what a drag of the selection carries.
    Qt::ItemFlags flags =
        Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
    if (m_bNamesEditable && index.column() == FILEVIEW_COLUMN_NAME) {
        const CFileItem* pItem = ItemAt(index.row());
        if (pItem != nullptr && !IsParentEntry(*pItem))
            flags |= Qt::ItemIsEditable;
    }
    return flags;
}

void CFileItemModel::sort(int nColumn, Qt::SortOrder eOrder) {
    Sort(nColumn, eOrder == Qt::AscendingOrder);
}

void CFileItemModel::SetItems(std::vector<std::unique_ptr<CFileItem>> arrItems) {
    beginResetModel();
    m_arrItems = std::move(arrItems);
    endResetModel();
}

int CFileItemModel::AddItem(std::unique_ptr<CFileItem> pItem) {
    const int nRow = rowCount();
    beginInsertRows(QModelIndex(), nRow, nRow);
    m_arrItems.push_back(std::move(pItem));
    endInsertRows();
    return nRow;
}

bool CFileItemModel::RemoveItem(const QString& strName) {
    const int nRow = FindItem(strName);
    if (nRow < 0)
        return false;
    beginRemoveRows(QModelIndex(), nRow, nRow);
    m_arrItems.erase(m_arrItems.begin() + nRow);
    endRemoveRows();
    return true;
}

int CFileItemModel::FindItem(const QString& strName) const {
    const std::string strWanted = strName.toStdString();
    for (std::size_t i = 0; i < m_arrItems.size(); ++i) {
        if (m_arrItems[i]->m_strName == strWanted)
            return static_cast<int>(i);
    }
    return -1;
}

CFileItem* CFileItemModel::ItemAt(int nRow) const {
    if (nRow < 0 || static_cast<std::size_t>(nRow) >= m_arrItems.size())
        return nullptr;
    return m_arrItems[static_cast<std::size_t>(nRow)].get();
}

void CFileItemModel::RefreshItem(int nRow) {
    if (ItemAt(nRow) != nullptr)
        emit dataChanged(index(nRow, 0), index(nRow, FILEVIEW_COLUMN_COUNT - 1));
}

void CFileItemModel::Sort(int nColumn, bool bAscending) {
    if (nColumn == FILEVIEW_COLUMN_TYPE)
        FillMissingTypes();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes (selection, current row) are few; map only their records, in one pass over
    // the sorted rows, rather than building a map of every row.
    const QModelIndexList arrOld = persistentIndexList();
    std::vector<const CFileItem*> arrOldItems;
    arrOldItems.reserve(static_cast<std::size_t>(arrOld.size()));
    std::unordered_map<const CFileItem*, int> mapNewRow;
    for (const QModelIndex& index : arrOld) {
        arrOldItems.push_back(ItemAt(index.row()));
        mapNewRow.emplace(arrOldItems.back(), -1);
    }
    SortItems(m_arrItems, nColumn, bAscending);
    if (!mapNewRow.empty()) {
        for (std::size_t i = 0; i < m_arrItems.size(); ++i) {
            const auto it = mapNewRow.find(m_arrItems[i].get());
            if (it != mapNewRow.end())
                it->second = static_cast<int>(i);
        }
    }
    QModelIndexList arrNew;
    arrNew.reserve(arrOld.size());
    for (qsizetype i = 0; i < arrOld.size(); ++i)
        arrNew.append(index(mapNewRow.at(arrOldItems[static_cast<std::size_t>(i)]), arrOld[i].column()));
    changePersistentIndexList(arrOld, arrNew);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CFileItemModel::SetLocale(const QLocale& locale) {
    m_texts.SetLocale(locale);
    if (!m_arrItems.empty())
        emit dataChanged(index(0, FILEVIEW_COLUMN_MODIFIED), index(rowCount() - 1, FILEVIEW_COLUMN_MODIFIED));
}

void CFileItemModel::SetTypeNameLookup(TypeNameLookup fnLookup) {
    m_fnTypeName = std::move(fnLookup);
}

void CFileItemModel::SetIconProvider(QAbstractFileIconProvider* pProvider) {
    m_pProvider = pProvider;
    m_arrIcons.clear();
    m_mapIconByType.clear();
    m_nFolderIcon = -1;
    for (const auto& pItem : m_arrItems)
        pItem->m_nIcon = -1;
}

QString CFileItemModel::SizeText(const CFileItem& item) const {
    return m_texts.SizeText(item);
}

QString CFileItemModel::TypeText(CFileItem& item) const {
    if (item.m_strType.empty()) {
        const QString strType = item.m_bFolder ? QCoreApplication::translate("CFileView", "資料夾")
                                               : m_fnTypeName(Utf8(item.m_strName));
        item.m_strType = strType.toStdString();
    }
    return Utf8(item.m_strType);
}

QString CFileItemModel::DateText(const CFileItem& item) const {
    return m_texts.DateText(item);
}

QIcon CFileItemModel::IconOf(CFileItem& item) const {
    if (m_pProvider == nullptr)
        return {};
    if (item.m_nIcon < 0) {
        if (item.m_bFolder) {
            if (m_nFolderIcon < 0) {
                m_nFolderIcon = static_cast<int>(m_arrIcons.size());
                m_arrIcons.push_back(m_pProvider->icon(QAbstractFileIconProvider::Folder));
            }
            item.m_nIcon = m_nFolderIcon;
        } else {
            // By name, as the type column is: the icon of a file's type, or the plain file icon.
            static const QMimeDatabase db;
            const QMimeType type = db.mimeTypeForFile(Utf8(item.m_strName), QMimeDatabase::MatchExtension);
            const auto it = m_mapIconByType.constFind(type.name());
            if (it != m_mapIconByType.cend()) {
                item.m_nIcon = it.value();
            } else {
                QIcon icon = QIcon::fromTheme(type.iconName());
                if (icon.isNull())
                    icon = QIcon::fromTheme(type.genericIconName());
                if (icon.isNull())
                    icon = m_pProvider->icon(QAbstractFileIconProvider::File);
                item.m_nIcon = static_cast<int>(m_arrIcons.size());
                m_arrIcons.push_back(icon);
                m_mapIconByType.insert(type.name(), item.m_nIcon);
            }
        }
    }
    return m_arrIcons[static_cast<std::size_t>(item.m_nIcon)];
}

void CFileItemModel::FillMissingTypes() {
    for (const auto& pItem : m_arrItems)
        TypeText(*pItem);
}
