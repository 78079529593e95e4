#pragma once

#include "local/FileItem.h"
#include "local/FindFiles.h"
#include "util/FileItemTexts.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The columns of the find results, in the order they are shown.
inline constexpr int FINDRESULT_COLUMN_NAME = 0;
inline constexpr int FINDRESULT_COLUMN_FOLDER = 1;
inline constexpr int FINDRESULT_COLUMN_SIZE = 2;
inline constexpr int FINDRESULT_COLUMN_MODIFIED = 3;
inline constexpr int FINDRESULT_COLUMN_COUNT = 4;

// One found entry: a pane's row (name, size, time, folder flag, so that it sorts and reads as the panes'
// rows do) and the folder it lies in.
struct SFindResultRow : CFileItem {
    std::uint32_t m_nFolder = 0;   // in the model's folder table: the rows of one folder share its text
    std::uint32_t m_nSequence = 0; // the order it was found in
};

// The results of a find, for a list view: rows are only ever added (a batch at a time) until the list
// is cleared. Without a sort column they stay in the order found; with one, each new batch is merged
// into its place, so the list stays sorted while a search goes on. Selections and the current row
// follow their records.
class CFindResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CFindResultsModel(QObject* pParent = nullptr);
    ~CFindResultsModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation eOrientation,
                        int nRole = Qt::DisplayRole) const override;
    // A column of FINDRESULT_COLUMN_*; -1 goes back to the order found.
    void sort(int nColumn, Qt::SortOrder eOrder = Qt::AscendingOrder) override;

    void Append(std::vector<SFoundEntry> arrEntries);
    void Clear();

    // The record of a row, or nullptr outside 0..rowCount()-1.
    const SFindResultRow* RowAt(int nRow) const;
    // The full path of a row; empty outside the rows.
    QString PathAt(int nRow) const;
    QString FolderAt(int nRow) const;

    // The texts of the size and date columns, as the panes show them.
    const CFileItemTexts& Texts() const { return m_texts; }

private:
    std::uint32_t FolderIndex(std::string_view strFolder);
    // The order of the folders' texts (CompareNamesNoCase), brought up to date when folders were added.
    void RankFolders();
    std::uint32_t FolderRank(const CFileItem* pItem) const;
    bool Less(const CFileItem* pA, const CFileItem* pB) const;
    // Sorts rows by the sort column, by gathered keys where the panes' SortItems can do it: a list of
    // 100,000 rows, or a batch of that many, sorts in tens of milliseconds.
    void SortRows(std::vector<CFileItem*>& arrRows);
    // Reorders m_arrOrder by fnReorder inside one layout change, moving the persistent indexes along.
    template <class Fn>
    void Reorder(Fn fnReorder);

    std::deque<SFindResultRow> m_arrRows; // in the order found; a deque, so that records never move
    std::vector<CFileItem*> m_arrOrder;   // the rows as shown
    // The folders of the rows, each once; a deque, so that the views the index holds stay valid.
    std::deque<std::string> m_arrFolders;
    std::unordered_map<std::string_view, std::uint32_t> m_mapFolders;
    std::vector<std::uint32_t> m_arrFolderRank; // by folder index; covers the folders ranked so far
    int m_nSortColumn = -1;
    bool m_bAscending = true;
    CFileItemTexts m_texts;
    QIcon m_folderIcon;
    QIcon m_fileIcon;
};
