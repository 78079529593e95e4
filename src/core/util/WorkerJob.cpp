#include "util/WorkerJob.h"

#include <system_error>

CWorkerJob::~CWorkerJob() {
    Stop();
}

bool CWorkerJob::Start() {
    try {
        m_thread = std::jthread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CWorkerJob::Cancel() {
    m_stop.request_stop();
}

void CWorkerJob::Wait() {
    if (m_thread.joinable())
        m_thread.join();
}

void CWorkerJob::Stop() {
    Cancel();
    Wait();
}

void CWorkerJob::Run() {
    m_result = Work();
    Finished();
}
