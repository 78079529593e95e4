#pragma once

#include "local/FileFilter.h"
#include "panes/FileItemModel.h"
#include "util/ViewHelpers.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class CBivaneSettings;
class QAction;
class QItemSelectionModel;
class QKeySequence;
class QListView;
class QMenu;
class QMimeData;
class QStackedWidget;
class QTreeView;

// The operation codes of CFileView::FileOperation.
inline constexpr int FILEOP_MOVE = 1;
inline constexpr int FILEOP_COPY = 2;
inline constexpr int FILEOP_DELETE = 3;

// The command ids of the four view styles; SetViewStyle takes them, GetViewStyle gives the style as
// 0..3 (small icons, large icons, list, details), the value the settings store.
inline constexpr unsigned FILEVIEW_ID_SMALLICON = 59408;
inline constexpr unsigned FILEVIEW_ID_LARGEICON = 59409;
inline constexpr unsigned FILEVIEW_ID_LIST = 59410;
inline constexpr unsigned FILEVIEW_ID_DETAILS = 59411;
inline constexpr unsigned FILEVIEW_ID_ARRANGE = 59412;
inline constexpr unsigned FILEVIEW_ID_BYNAME = 59413;

class CFileView;

// Puts the four view styles (large icons, small icons, list, details) into pMenu, acting on the pane
// fnPane gives when chosen and showing its style checked when the menu opens.
void AddViewStyleItems(QMenu* pMenu, std::function<CFileView*()> fnPane);

// What the local and the FTP pane share: the rows and their order, the view styles, the selection
// commands, the keys and the per-pane option flags. What differs between a local folder and a remote
// one is reached through the virtual operations, which the pane classes override.
//
// The details style is a tree view, the other three a list view; both show the same model through one
// selection model, so switching styles keeps the selection and the current row.
class CFileView : public QWidget {
    Q_OBJECT
public:
    explicit CFileView(QWidget* pParent = nullptr);
    ~CFileView() override;

    // Sorts the rows by column 0..3 in the shared direction, moves the header arrow to the column and
    // remembers it as this pane's sort column. The direction is left as it is.
    void Sort(int nColumn);
    int SortColumn() const { return m_nSortColumn; }
    // The column the next listing sorts by, as a side's settings keep it: the rows shown and the
    // header's arrow stay as they are until then.
    void SetSortColumn(int nColumn) { m_nSortColumn = nColumn; }
    // A row added or changed while the folder is shown (a transfer, a rename, a new folder) goes to
    // its sorted place; the row of that name then, or -1.
    int PlaceInOrder(const QString& strName);
    // A click on a column heading: a new column sorts ascending, the sorted one reverses the
    // direction, which is shared by every pane.
    void OnColumnClick(int nColumn);
    static bool IsSortAscending() { return s_bSortAscending; }
    static void SetSortAscending(bool bAscending) { s_bSortAscending = bAscending; }

    // nID is one of FILEVIEW_ID_*. FILEVIEW_ID_ARRANGE lines the icons up on the grid; FILEVIEW_ID_BYNAME
    // and unknown ids do nothing.
    void SetViewStyle(unsigned nID);
    int GetViewStyle() const { return m_nViewStyle; }
    // The next style in the cycle large icons, small icons, list, details, large icons.
    void OnChangeView();

    // Group select: every row whose name matches the pattern list is selected (folders only with
    // m_bSelectFolders); group unselect: every matching row, folders too, is deselected. Other rows
    // keep their state, and ".." never stays selected. The On... handlers ask for the pattern first.
    void SelectMatching(const QString& strPatterns);
    void UnselectMatching(const QString& strPatterns);
    void OnGroupSelect();
    void OnGroupUnselect();
    void OnInvertSelection();
    void DeselectParentEntry();
    // Selects ".." and opens it; nothing when there is no ".." row (a root).
    void OnUpOneLevel();
    // F3.
    void OnViewFile() { OpenSelectedItem(); }
    bool IsRowSelected(int nRow) const;
    // The selected rows in list order; the first of them is "the first selected row" of the item
    // commands. FirstSelectedRow is -1 when nothing is selected.
    std::vector<int> SelectedRows() const;
    int FirstSelectedRow() const;
    // Whether the item commands (view, edit, copy, move, delete, properties, clipboard) apply: a row is
    // selected and the first selected row is not "..".
    bool OnUpdateItemCommand() const;
    // Selects and focuses one row alone and scrolls it into sight.
    void SelectOnly(int nRow);

    // On: the selection stays drawn as selected while the pane does not have the focus.
    void SetShowSelAlways(bool bShow);
    // The settings a pane follows: the selection shown without the focus, the questions before a
    // copy, move or delete, and whether group selection takes folders.
    void ApplySettings(const CBivaneSettings& settings);
    // Starts editing the name of a row in place, as a click on a selected row's name does.
    void EditLabel(int nRow);

    virtual QString GetLocation() const { return {}; }
    virtual bool Browse(const QString& strPath) {
        (void)strPath;
        return false;
    }
    virtual void Refresh() {}
    virtual QString GetItemPath(const QString& strName) const {
        (void)strName;
        return {};
    }
    // nOp is FILEOP_*.
    virtual void FileOperation(int nOp, const QString& strTarget, bool bConfirm) {
        (void)nOp;
        (void)strTarget;
        (void)bConfirm;
    }
    virtual void OpenSelectedItem() {}
    virtual void BeginRename() {}
    // The item commands the window's menus and keys send to the active pane; the defaults do nothing.
    // F4, F7, Alt+Enter.
    virtual void OnEditFile() {}
    virtual void OnNewFolder() {}
    virtual void OnProperties() {}
    // The clipboard: copy and cut apply only where CanCopyToClipboard says so, paste where
    // OnUpdateEditPaste does.
    virtual bool CanCopyToClipboard() const { return false; }
    virtual void OnEditCopy() {}
    virtual void OnEditCut() {}
    virtual void OnEditPaste() {}
    virtual bool OnUpdateEditPaste() const { return false; }
    // The filter sheet of this pane; the folder is listed again after OK.
    void OnEditFilter();
    virtual void ToggleTraceBar() {}
    // Whether the trace-bar command is enabled; a pane without a trace bar disables it.
    virtual bool OnUpdateTraceBar() const { return false; }
    virtual bool IsTraceBarVisible() const { return false; }

    // In-place editing of a name. OnBeginLabelEdit decides whether the edit of that row may start
    // (the default refuses); OnEndLabelEdit gets the text typed, only when it was confirmed. While a
    // name is edited m_bEditingLabel is set and every key goes to the editor, so that the window's
    // shortcuts (F5, Delete, the Numpad selection keys) do not act on what is being typed.
    virtual bool OnBeginLabelEdit(int nRow) {
        (void)nRow;
        return false;
    }
    virtual void OnEndLabelEdit(int nRow, const QString& strText) {
        (void)nRow;
        (void)strText;
    }
    // Called when the pane becomes or stops being the active pane of the window; the default only
    // passes the news on as ActivationChanged.
    virtual void OnActivateView(bool bActivate) { emit ActivationChanged(bActivate); }

    // The pane on the other side of the window, which copies and moves go to; the window sets it.
    void SetOtherPane(CFileView* pPane) { m_pOtherPane = pPane; }
    CFileView* OtherPane() const { return m_pOtherPane; }

    // Drag and drop. A drag of selected rows calls OnBeginDrag, which runs the drag of the selection
    // (the default does nothing). Over the rows, OnDragOver tells
    // what a drop of pData would do (Qt::IgnoreAction refuses it); the default is the rule of both
    // panes: files, local or remote, are moved, or copied while Ctrl is held, and nothing comes from
    // the pane's own drag. OnDrop carries the drop out; true when it was taken.
    virtual void OnBeginDrag() {}
    virtual Qt::DropAction OnDragOver(const QMimeData* pData, Qt::KeyboardModifiers modifiers,
                                      const QObject* pSource) const;
    virtual bool OnDrop(const QMimeData* pData, Qt::DropAction eAction, const QObject* pSource) {
        (void)pData;
        (void)eAction;
        (void)pSource;
        return false;
    }

signals:
    // The list of this pane got the keyboard focus: the window makes this pane the active one.
    void FocusGained(CFileView* pView);
    void ActivationChanged(bool bActive);

public:
    CFileItemModel* Model() const { return m_pModel; }
    QItemSelectionModel* SelectionModel() const { return m_pSelection; }
    QTreeView* DetailsView() const { return m_pTree; }
    QListView* IconView() const { return m_pList; }
    // The view of the current style.
    QWidget* ActiveView() const;
    // Where the icon styles draw a row (nothing in the details style).
    SIconItemLayout IconItemLayout(int nRow) const;

    bool m_bConfirmCopy = true;
    bool m_bConfirmMove = true;
    bool m_bConfirmDelete = true;
    bool m_bSelectFolders = false;
    bool m_bEditingLabel = false;
    QString m_strRenameFrom; // full path of the row being renamed in place
    QString m_strPath = QStringLiteral("/");
    SFileFilter m_filter;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    // An action of this pane, for its menus; with a shortcut, the key works while the pane has the
    // focus (the other pane has the same keys for its own rows).
    QAction* NewAction(const char* pszName, const QString& strText, const QKeySequence& shortcut);
    // Runs a drag of pData (taken over; nothing when null) out of this pane, copy and move allowed.
    void RunDrag(QMimeData* pData, Qt::DropAction eDefault);

private:
    // Asks for a pattern list; false when cancelled.
    bool AskPattern(QString& strPatterns);
    bool IsConsidered(const CFileItem& item, bool bFolders) const;
    void SetSortHeader(int nColumn);
    // The type column as wide as its texts where there is room, and the name as wide as the others
    // leave it.
    void FitColumns();
    void FitNameColumn();
    // The icon styles' cell for the current style and font.
    void UpdateIconGrid();
    // The drag and drop events of the rows' viewports; true when the event was taken.
    bool HandleDragEvent(QEvent* pEvent);
    friend class CFileNameDelegate;

    // Shared by every pane, so that both panes always sort in the same direction.
    static bool s_bSortAscending;
    int m_nSortColumn = 0;

    CFileItemModel* m_pModel;
    QItemSelectionModel* m_pSelection;
    QStackedWidget* m_pStack;
    QTreeView* m_pTree;
    QListView* m_pList;
    int m_nViewStyle = 3;
    QPointer<CFileView> m_pOtherPane;
};
