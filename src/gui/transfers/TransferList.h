#pragma once

#include "transfers/TransferJobs.h"
#include "util/SpeedMeter.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class QTimer;

// What the transfer list shows of one job: while the job is in the job list its state and progress
// are read from it, and what it ended with stays after it has gone, until the finished rows are
// cleared.
struct STransferRow {
    QPointer<CTransferJob> pJob; // null once the job has ended
    EJobKind eKind = EJobKind::Download;
    bool bMove = false;
    QString strSource;
    QString strTarget;
    // The target folder as the address bar takes it: a local path or an ftp:// address.
    QString strTargetLocation;
    EJobState eState = EJobState::Waiting;
    QString strResult;
    SProgress progress;
    SSpeedMeter speed;         // measured while it runs
    std::deque<QString> trace; // the job's trace lines, the latest kTraceLines
    // Once ended with failed files: a job for just those, not started; taken by the retry.
    std::unique_ptr<CTransferThread> pRetry;
};

// Every job of the application, in the order they were started (the waiting ones in the order they
// will run), refreshed a few times a second.
class CTransferListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum EColumn { Direction, Source, Target, State, Files, Bytes, Speed, TimeLeft, ColumnCount };
    static constexpr std::chrono::milliseconds kRefreshInterval{250};
    static constexpr std::size_t kTraceLines = 5000;

    explicit CTransferListModel(CTransferJobs& jobs, QObject* pParent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation orientation,
                        int nRole = Qt::DisplayRole) const override;

    const STransferRow& Row(int nRow) const { return m_rows[static_cast<std::size_t>(nRow)]; }
    int RowOf(const CTransferJob* pJob) const;
    static bool IsFinished(EJobState eState);

    // Removes the rows of the jobs that have ended.
    void ClearFinished();
    // Starts the job for the failed files of an ended row, once; the new job gets a row of its own
    // (and, should files fail again, a retry of its own). Null when there is nothing to retry or it
    // could not start.
    CTransferJob* Retry(int nRow);

    // The state, progress and speed of the running jobs, at once (the timer does it otherwise).
    void Refresh();

    static QString StateText(EJobState eState);
    // The widest texts a column shows (one of them is the widest in any font), in the interface
    // language: what its width is made for, so that the columns neither cut their figures nor jump as
    // a job goes on. Empty for the address columns, which share what is left.
    static QStringList WidestTexts(int nColumn);

private:
    void OnJobAdded(CTransferJob* pJob);
    void OnJobTrace(CTransferJob* pJob, ETraceKind eKind, const QString& strText);
    void OnJobEnded(CTransferJob* pJob, const QString& strResult, EJobState eState);
    void OnJobsReordered();
    void ChangedRow(int nRow);

    CTransferJobs& m_jobs;
    std::vector<STransferRow> m_rows;
    QTimer* m_pRefresh;
};

// The panel under the panes: the list and what can be done with its jobs.
class CTransferListPanel : public QWidget {
    Q_OBJECT
public:
    explicit CTransferListPanel(CTransferJobs& jobs, QWidget* pParent = nullptr);

    CTransferListModel* Model() const { return m_pModel; }
    QTableView* View() const { return m_pView; }
    // The row of the current job, -1 without one.
    int CurrentRow() const;
    // Tall enough for kShownRows rows.
    QSize sizeHint() const override;
    static constexpr int kShownRows = 8;

signals:
    // "Open target folder": the location for the active side, as the address bar takes it.
    void OpenLocationRequested(const QString& strLocation);

protected:
    void changeEvent(QEvent* pEvent) override;

private:
    void FitColumns();
    void ShowStarted(CTransferJob* pJob);
    void UpdateButtons();
    void CancelCurrent();
    void RetryCurrent();
    void OpenTarget();
    void ShowTrace();
    void Move(int nDelta);
    void StartCurrentNow();
    void CancelAll();

    CTransferJobs& m_jobs;
    CTransferListModel* m_pModel;
    QTableView* m_pView;
    QPushButton* m_pCancel;
    QPushButton* m_pRetry;
    QPushButton* m_pOpenTarget;
    QPushButton* m_pTrace;
    QPushButton* m_pUp;
    QPushButton* m_pDown;
    QPushButton* m_pStartNow;
    QPushButton* m_pClearFinished;
    QPushButton* m_pCancelAll;
};
