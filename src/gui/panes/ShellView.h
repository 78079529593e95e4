#pragma once

#include "local/FolderWatch.h"
#include "local/LocalFileOperation.h"
#include "local/MonitorThread.h"
#include "panes/FileView.h"
#include "panes/LocalOperationRunner.h"

#include <QStringList>

#include <string>
#include <vector>

class CCopyMoveDlg;
class QAction;
class QMimeData;
class QSocketNotifier;

// The pane that shows a folder of the local disk. It lists the folder through the pane's filter, keeps
// the list current with a folder monitor, and carries out the file commands itself: open and edit
// with the desktop's programs, properties, new folder, rename in place, copy, move and delete on a
// worker thread (CLocalOperationRunner), and the clipboard. A copy or move to an FTP location is handed
// to the FTP pane through UploadRequested.
//
// m_strPath is the current folder without a trailing "/"; the root is "/".
class CShellView : public CFileView {
    Q_OBJECT
public:
    // Its copies, moves and deletes run in `operations`, which outlives the pane.
    explicit CShellView(CLocalOperations& operations, QWidget* pParent = nullptr);
    ~CShellView() override;

    // The folder with one trailing "/".
    QString GetLocation() const override;
    // Lists the folder; a path that is not an existing folder lists the program's own folder instead.
    // Always true.
    bool Browse(const QString& strPath) override;
    void Refresh() override;
    QString GetItemPath(const QString& strName) const override;
    void FileOperation(int nOp, const QString& strTarget, bool bConfirm) override;
    void OpenSelectedItem() override;
    void BeginRename() override;
    bool OnBeginLabelEdit(int nRow) override;
    void OnEndLabelEdit(int nRow, const QString& strText) override;

    // F4: the first selected file with the user's editor.
    void OnEditFile() override;
    // Alt+Enter: the properties of the first selected row.
    void OnProperties() override;
    // F7.
    void OnNewFolder() override;
    // Delete and F8: the selection, for good, after the question when ConfirmDelete is on.
    void OnDelete() { FileOperation(FILEOP_DELETE, QStringLiteral("1"), true); }
    void OnEditCopy() override;
    void OnEditCut() override;
    void OnEditPaste() override;
    // Whether the clipboard holds local files to paste.
    bool OnUpdateEditPaste() const override;
    bool CanCopyToClipboard() const override { return OnUpdateItemCommand(); }
    // Copies (or, with bMove, moves) the given local paths into this pane's folder, with the
    // confirmation settings of the pane. Paste and drops come here.
    void DropPaths(const QStringList& arrPaths, bool bMove);

    // A drag of the selection as a file list (move, or copy with Ctrl, as the target decides).
    void OnBeginDrag() override;
    // Local files are moved or copied here; rows dragged out of an FTP pane are downloaded here.
    bool OnDrop(const QMimeData* pData, Qt::DropAction eAction, const QObject* pSource) override;

    // Whether the folder monitor is running (it is whenever a folder is listed, unless the folder
    // cannot be watched).
    bool IsMonitoring() const { return m_monitor.IsRunning(); }
    // The settle time of the monitor; tests shorten it.
    CMonitorThread& Monitor() { return m_monitor; }

signals:
    // The location text changed (a new folder was listed): for the title bar and the address bar.
    void LocationChanged(const QString& strLocation);
    // A copy (or, with bMove, a move) to an "ftp://" target: the other pane, when it is an FTP pane,
    // uploads these local paths into its current folder.
    void UploadRequested(const QStringList& arrPaths, bool bMove);

protected:
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    void StartMonitor();
    void StopMonitor();
    void OnWatchActivated();
    // One report of the monitor, on the window thread. nGeneration tells reports about an earlier
    // listing, which are dropped.
    void OnFolderChange(int nChange, const QString& strPath, unsigned nGeneration);
    // The row of the entry strPath refreshed from disk (or, with bAdd, appended when it has none).
    void UpdateItem(const std::string& strPath, bool bAdd);

    // The full paths of the selected rows but "..", and the text that describes them ("name", or
    // "%d 個檔案、 %d 個資料夾"). False when there is nothing to work on.
    bool GetSelectedSources(std::vector<std::string>& arrSources, QString& strSourceText) const;
    // A target typed by the user, made a full path: relative ones are in this pane's folder.
    std::string MakeFullPath(const QString& strTarget) const;
    void RunOperation(ELocalOperation eOperation, std::vector<std::string> arrSources,
                      const std::string& strTarget, bool bConfirmReplace);
    // The copy or move dialog with the selection's text; false when cancelled, else the target edited.
    bool AskTarget(CCopyMoveDlg& dlg, const QString& strSourceText, QString& strTarget);
    QMimeData* MakeClipboardData(bool bCut) const;
    void CreateActions();

    CLocalOperations& m_operations;
    CMonitorThread m_monitor;
    CFolderWatch m_watch;
    QSocketNotifier* m_pWatchNotifier = nullptr;
    unsigned m_nMonitorGeneration = 0;

    QAction* m_pOpenAction = nullptr;
    QAction* m_pEditAction = nullptr;
    QAction* m_pRenameAction = nullptr;
    QAction* m_pCopyAction = nullptr;
    QAction* m_pCutAction = nullptr;
    QAction* m_pPasteAction = nullptr;
    QAction* m_pDeleteAction = nullptr;
    QAction* m_pNewFolderAction = nullptr;
    QAction* m_pPropertiesAction = nullptr;
    // A folder made here with F7, selected when the monitor reports it.
    QString m_strSelectWhenAdded;
};
