#include "local/MonitorThread.h"

#include <system_error>

CMonitorThread::CMonitorThread() = default;

CMonitorThread::~CMonitorThread() {
    Stop();
}

void CMonitorThread::SetSettleTime(std::chrono::milliseconds settleTime) {
    std::lock_guard lock(m_mutex);
    m_settleTime = settleTime;
}

bool CMonitorThread::Start(const std::string& strFolder, ReportFn fnReport) {
    if (m_thread.joinable())
        return false;
    m_strFolder = strFolder;
    m_fnReport = std::move(fnReport);
    {
        std::lock_guard lock(m_mutex);
        // A wake before this start is about a listing the snapshot is taken after.
        m_bWakePending = false;
        m_bSnapshotTaken = false;
    }
    try {
        m_thread = std::jthread([this](std::stop_token token) { Run(std::move(token)); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CMonitorThread::Wake() {
    {
        std::lock_guard lock(m_mutex);
        if (m_bWakePending)
            return;
        m_bWakePending = true;
    }
    m_cvWake.notify_one();
}

void CMonitorThread::WaitForSnapshot() {
    if (!m_thread.joinable())
        return;
    std::unique_lock lock(m_mutex);
    m_cvSnapshot.wait(lock, [this] { return m_bSnapshotTaken; });
}

void CMonitorThread::SnapshotDone() {
    {
        std::lock_guard lock(m_mutex);
        m_bSnapshotTaken = true;
    }
    m_cvSnapshot.notify_all();
}

void CMonitorThread::Stop() {
    if (!m_thread.joinable())
        return;
    m_thread.request_stop();
    m_thread.join();
}

bool CMonitorThread::WaitForWake(std::stop_token& token) {
    std::unique_lock lock(m_mutex);
    if (!m_cvWake.wait(lock, token, [this] { return m_bWakePending; }))
        return false;
    if (m_settleTime.count() > 0) {
        // The deadline is fixed at the first wake: a folder written to without pause is still scanned
        // once per settle time and scan, not never. Wakes meanwhile find the flag set and do nothing.
        m_cvWake.wait_for(lock, token, m_settleTime, [] { return false; });
        if (token.stop_requested())
            return false;
    }
    // Cleared before the scan starts, so that a wake during the scan asks for the next one.
    m_bWakePending = false;
    return true;
}

void CMonitorThread::Run(std::stop_token token) {
    const auto fnStop = [&token] { return token.stop_requested(); };
    const auto fnReport = [this](EFolderChange eChange, const std::string& strPath) {
        if (!m_fnReport)
            return;
        try {
            m_fnReport(eChange, strPath);
        } catch (...) {
            // The pane's handler swallows its own faults too; one bad report must not end the monitor.
        }
    };
    const auto ScanDone = [this](bool bSnapshot, bool bCompleted) {
        if (m_fnScanHook)
            m_fnScanHook(bSnapshot, bCompleted);
    };
    try {
        CFolderSnapshot snapshot(m_strFolder);
        const bool bCompleted = snapshot.Scan(true, fnStop, fnReport);
        SnapshotDone();
        ScanDone(true, bCompleted);
        while (WaitForWake(token))
            ScanDone(false, snapshot.Scan(false, fnStop, fnReport));
    } catch (...) {
        // Only memory can run out here (the file system's faults are statuses). The monitor ends
        // quietly, as one that cannot watch its folder does: the pane gets no more updates.
    }
    SnapshotDone();
}
