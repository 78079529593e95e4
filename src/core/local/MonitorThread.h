#pragma once

#include "local/FolderSnapshot.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

// The folder monitor of a local pane: a worker thread that keeps a snapshot of one folder and, each
// time it is woken, compares the folder with it and reports every changed entry (CFolderSnapshot::Scan).
// It does not watch the folder itself: the window side's file system watcher calls Wake() when the
// folder changes, so this class needs nothing but the standard library and POSIX.
//
// The worker blocks on a condition variable between scans; it never polls.
class CMonitorThread {
public:
    // Called on the worker thread, once per changed entry, with the entry's full path. It must not
    // block for long and must not call Stop(); the window side posts the report to its own thread.
    // An exception it throws loses that report only.
    using ReportFn = std::function<void(EFolderChange eChange, const std::string& strPath)>;
    // Called on the worker after every scan: the first one (the snapshot, which reports nothing) with
    // bSnapshot true; bCompleted is false for a scan that Stop() cut short. For tests and measurements.
    using ScanHookFn = std::function<void(bool bSnapshot, bool bCompleted)>;

    static constexpr std::chrono::milliseconds kDefaultSettleTime{50};

    CMonitorThread();
    ~CMonitorThread();
    CMonitorThread(const CMonitorThread&) = delete;
    CMonitorThread& operator=(const CMonitorThread&) = delete;

    // How long the worker waits after a wake, collecting further wakes, before it scans; 0 scans at once.
    // A folder being written to sends a burst of events per file, and each scan reads the status of
    // every entry, so without it a large folder would be rescanned once per event. This only delays the
    // comparison: the reports still come from comparing the folder with the snapshot, and a scan always
    // follows the last wake, so the pane ends with the same rows. (An entry that comes and goes within
    // the delay is never seen, as with any scan that starts a moment later.) May be called at any time;
    // the next wait uses it.
    void SetSettleTime(std::chrono::milliseconds settleTime);
    // Before Start() only.
    void SetScanHook(ScanHookFn fnHook) { m_fnScanHook = std::move(fnHook); }

    // Starts the worker on strFolder: it first takes the snapshot without reporting anything, then waits
    // for wakes. False when the monitor is running already or no thread could be made (the pane then
    // simply gets no updates).
    bool Start(const std::string& strFolder, ReportFn fnReport);
    // Blocks until the worker has taken its snapshot (or has ended). A pane lists the folder after
    // this, so that every change is either in its listing or reported against the snapshot; a listing
    // made before the snapshot would miss a change that falls between the two.
    void WaitForSnapshot();
    // Asks for another scan; from any thread, cheap, never blocks on a scan. Wakes that come while a
    // scan is pending or waiting to settle are one wake; a wake during a scan leads to one more scan
    // after it, so a change is never missed.
    void Wake();
    // Ends the worker and waits for it. Prompt even in a long scan, which is cut between two entries.
    // Not from the report callback. Start() may be called again afterwards.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

private:
    void Run(std::stop_token token);
    // Blocks until a wake (then lets the settle time pass) or a stop request; false on stop.
    bool WaitForWake(std::stop_token& token);
    void SnapshotDone();

    std::string m_strFolder;
    ReportFn m_fnReport;
    ScanHookFn m_fnScanHook;

    // m_mutex guards m_bWakePending, m_bSnapshotTaken and m_settleTime; everything else belongs to the worker
    // while it runs.
    std::mutex m_mutex;
    std::condition_variable_any m_cvWake;
    std::condition_variable m_cvSnapshot;
    bool m_bWakePending = false;
    bool m_bSnapshotTaken = false; // also set when the worker ends
    std::chrono::milliseconds m_settleTime = kDefaultSettleTime;

    // Last, so that it is joined before the members the worker uses go away.
    std::jthread m_thread;
};
