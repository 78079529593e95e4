#pragma once

#include "local/LocalFileOperation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CLocalOperationRunner;
class CProgressDlg;
class ISettingsStore;
class QTimer;
class QWidget;

// The local copies, moves, renames and deletes under way, whatever pane started them. The application
// makes one for the run and hands it to the local panes; at exit it cancels them all, so that nothing
// is left half-written. Window thread only.
class CLocalOperations {
public:
    CLocalOperations() = default;
    CLocalOperations(const CLocalOperations&) = delete;
    CLocalOperations& operator=(const CLocalOperations&) = delete;
    // Cancels what still runs.
    ~CLocalOperations();

    // Starts the operation; nullptr (after a message) when no worker could be made. pOwner is the
    // parent of the messages while it exists.
    CLocalOperationRunner* Start(ELocalOperation eOperation, std::vector<std::string> arrSources,
                                 std::string strTarget, bool bConfirmReplace, QWidget* pOwner);
    // Cancels every running operation and waits for each to end (a file being copied is removed).
    void CancelAll();
    int RunningCount() const { return static_cast<int>(m_arrRunning.size()); }

    // The store whose "HideProgressDlg" setting the progress dialogs follow; the application hands
    // its own in for its run. Without one (tests) they show.
    void SetSettingsStore(ISettingsStore* pStore) { m_pStore = pStore; }
    ISettingsStore* SettingsStore() const { return m_pStore; }

private:
    friend class CLocalOperationRunner;
    ISettingsStore* m_pStore = nullptr;
    // In the order they were started.
    std::vector<CLocalOperationRunner*> m_arrRunning;
};

// Runs one local copy, move, rename or delete for a pane, in place of the desktop's own file
// operation: the work is done by CLocalFileOperation on its worker thread, and this object brings
// what the worker reports to the window thread: a progress dialog when the work takes longer than a
// moment, the replace question while the worker waits, and at the end a message naming every item that
// failed. The pane learns the results from its folder monitor, as it does for any other program's
// changes.
//
// The runner does not belong to the pane: closing the pane or browsing elsewhere lets the work finish.
// It deletes itself when the operation has ended and its messages are shown. CLocalOperations starts
// it and keeps it in its list meanwhile.
class CLocalOperationRunner : public QObject {
    Q_OBJECT
public:
    // How long the work may take before the progress dialog shows; tests shorten it.
    static int s_nProgressDelayMs;

    ~CLocalOperationRunner() override;

signals:
    // Once, after the failure message (if any) was closed.
    void Finished(bool bSuccess, const QString& strResult);

private:
    class CObserver;

    friend class CLocalOperations;
    CLocalOperationRunner(CLocalOperations& operations, QWidget* pOwner);

    void ShowProgressDialog();
    void OnCaption(const QString& strText);
    void OnFirstLine(const QString& strText);
    void OnSecondLine(const QString& strText);
    void OnProgress(int nPercent);
    void OnQuestion(const SLocalReplaceQuestion& question);
    void OnItemFailed(const QString& strPath, const QString& strReason);
    void OnDone(const QString& strResult, bool bSuccess);
    // Gives the waiting worker its answer.
    void Answer(ELocalReplaceAnswer eAnswer);

    CLocalOperations& m_operations;
    QPointer<QWidget> m_pOwner;
    std::unique_ptr<CObserver> m_pObserver;
    CLocalFileOperation m_operation;
    std::unique_ptr<CProgressDlg> m_pProgress;
    QTimer* m_pProgressTimer = nullptr;
    QString m_strCaption;
    QString m_strLine1;
    QString m_strLine2;
    int m_nPercent = 0;
    QStringList m_arrFailures;
    bool m_bDone = false;

    // m_answerMutex guards m_answer: the worker waits on m_cvAnswer for the window thread's answer.
    std::mutex m_answerMutex;
    std::condition_variable m_cvAnswer;
    std::optional<ELocalReplaceAnswer> m_answer;
};
