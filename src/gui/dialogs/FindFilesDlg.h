#pragma once

#include "local/FindFiles.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QString>
#include <QTimer>

#include <vector>

class CFindResultsModel;
class QAction;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QTreeView;

// The program's own find-files window: names (a pattern list, as the filters take it) searched for
// below a folder, with or without its subfolders, on a worker thread (CFindFiles). The results are
// listed as they come, at most a few list updates a second however fast they are found, and can be
// opened with the desktop's program or shown in a pane.
//
// Modeless: the main window shows it with the active pane's folder (SetFolder) and connects ShowFolder.
// Closing it stops the search; a search still running when it is destroyed is waited for.
class CFindFilesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFindFilesDlg(QWidget* pParent = nullptr);
    ~CFindFilesDlg() override;

    // The folder the next search starts in.
    void SetFolder(const QString& strFolder);
    QString Folder() const;
    // True from the start of a search until its end has been received, a stopped one included.
    bool IsSearching() const { return m_eState != EState::Idle; }
    CFindResultsModel* Results() const { return m_pModel; }

    // Added to the folder chooser's options; tests pass DontUseNativeDialog so that they can drive it.
    QFileDialog::Options m_browseOptions;

    // The least time between two updates of the list while results come in.
    static constexpr int kUpdateIntervalMs = 250;

public slots:
    void StartSearch();
    void StopSearch();
    void done(int nResult) override;

signals:
    // "Open containing folder", and the opening of a found folder: the main window shows strFolder in
    // the active pane, with the row strSelect (the found item) selected and scrolled to when given.
    void ShowFolder(const QString& strFolder, const QString& strSelect = QString());

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    enum class EState { Idle, Searching, Stopping };

    void OnBrowse();
    void OnFound(std::vector<SFoundEntry> arrBatch);
    void OnDone(const SFindSummary& summary);
    void OnContextMenu(const QPoint& pos);
    void OpenRow(int nRow);
    void OpenCurrent();
    void ShowCurrentFolder();
    // Moves what has come in since the last update into the list.
    void UpdateList();
    void UpdateControls();
    void UpdateStatus();
    int CurrentRow() const;

    CFindFiles m_find;
    EState m_eState = EState::Idle;
    std::vector<SFoundEntry> m_arrPending; // found, not in the list yet
    SFindSummary m_summary;                // of the last search that ended
    bool m_bEnded = false;                 // a search has ended since the list was cleared
    QTimer m_updateTimer;
    QElapsedTimer m_sinceUpdate;

    CFindResultsModel* m_pModel;
    QLineEdit* m_pNames;
    QLineEdit* m_pFolder;
    QCheckBox* m_pSubfolders;
    QDialogButtonBox* m_pButtons;
    QPushButton* m_pStart;
    QPushButton* m_pStop;
    QTreeView* m_pResults;
    QLabel* m_pStatus;
    QProgressBar* m_pBusy;
    QMenu* m_pMenu;
    QAction* m_pOpenAction;
    QAction* m_pShowFolderAction;
};
