#pragma once

#include "local/FileItem.h"
#include "util/FileItemTexts.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QLocale>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAbstractFileIconProvider;

// The rows of a pane, local or remote, as the list view shows them: the four columns, their
// headings and alignments, and the texts and icons of each row. The model owns the row records.
//
// Type texts and icons cost a MIME look-up each, so they are made only when a view first asks for
// them (views ask only for the rows they paint) and then kept in the row record: listing 100,000 files
// costs one record per row and no look-ups until the rows are scrolled into sight.
class CFileItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The type text of a file row from its name. The default is the MIME database's, by name
    // (CFileTypeNames); tests pass their own.
    using TypeNameLookup = std::function<QString(const QString& strName)>;

    explicit CFileItemModel(QObject* pParent = nullptr);
    ~CFileItemModel() override;

    // The width in pixels a view gives the column when it is created.
    static int ColumnWidth(int nColumn);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation eOrientation,
                        int nRole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A header click: the same as Sort.
    void sort(int nColumn, Qt::SortOrder eOrder = Qt::AscendingOrder) override;

    // Replaces every row (a new listing); views are reset.
    void SetItems(std::vector<std::unique_ptr<CFileItem>> arrItems);
    // Appends a row at the end, where a file that appears while the folder is shown belongs until the
    // next sort. Returns its row.
    int AddItem(std::unique_ptr<CFileItem> pItem);
    // Removes the first row of that name; false when there is none.
    bool RemoveItem(const QString& strName);
    // The row of that name (names compared exactly), or -1.
    int FindItem(const QString& strName) const;
    // The record of a row, or nullptr outside 0..rowCount()-1.
    CFileItem* ItemAt(int nRow) const;
    // Tells the views that a row's size or time changed (a file rewritten while shown).
    void RefreshItem(int nRow);
    // Whether a view may start editing a name in place ("..", never). The model itself never takes the
    // edited text: the pane renames the entry and the listing shows the result when it comes.
    void SetNamesEditable(bool bEditable) { m_bNamesEditable = bEditable; }

    // Orders the rows by CompareItems. Selections and the current row follow their records. Rows
    // whose type was never shown get it first when sorting by type, so that the order does not
    // depend on which rows happened to be scrolled past.
    void Sort(int nColumn, bool bAscending);

    // The locale of the date column; the system's unless set.
    void SetLocale(const QLocale& locale);
    void SetTypeNameLookup(TypeNameLookup fnLookup);
    // Not owned; it must outlive the model. Icons already handed out are forgotten.
    void SetIconProvider(QAbstractFileIconProvider* pProvider);

    // The texts of the columns, as data() shows them.
    QString SizeText(const CFileItem& item) const;
    QString TypeText(CFileItem& item) const;
    QString DateText(const CFileItem& item) const;

private:
    QIcon IconOf(CFileItem& item) const;
    void FillMissingTypes();

    std::vector<std::unique_ptr<CFileItem>> m_arrItems;
    bool m_bNamesEditable = false;
    CFileItemTexts m_texts;
    TypeNameLookup m_fnTypeName;
    std::unique_ptr<QAbstractFileIconProvider> m_pOwnProvider;
    QAbstractFileIconProvider* m_pProvider = nullptr;
    // The icons handed out so far; a row's m_nIcon indexes this. Files of one MIME type share one.
    mutable std::vector<QIcon> m_arrIcons;
    mutable QHash<QString, int> m_mapIconByType; // MIME type name -> index in m_arrIcons
    mutable int m_nFolderIcon = -1;
};
