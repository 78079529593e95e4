#pragma once

#include <stop_token>
#include <string>
#include <thread>

// What a job ended with: the text shown for it, and whether it did what it was asked.
struct SJobResult {
    std::string strText;
    bool bSucceeded = false;
};

// The shell of a job that runs on a worker thread of its own: the thread, the cancel request that
// every wait of the job watches, and the result. Start() runs Work() on the worker; its result is
// kept, then Finished() (still on the worker) tells whoever waits for the end. The result is
// written once, on the worker, before Finished(): read it there, or once Wait() has returned.
//
// A derived job stops the worker (Stop()) in its own destructor, before its members go; the shell's
// destructor is only the last guard.
class CWorkerJob {
public:
    virtual ~CWorkerJob();
    CWorkerJob(const CWorkerJob&) = delete;
    CWorkerJob& operator=(const CWorkerJob&) = delete;

    // Starts the worker. False when no thread could be made.
    bool Start();
    // Asks the job to stop, from any thread.
    void Cancel();
    bool IsCancelled() const { return m_stop.stop_requested(); }
    // Waits for the worker to end.
    void Wait();
    // Cancels and waits.
    void Stop();

    // Valid once the job has ended.
    const std::string& GetResultText() const { return m_result.strText; }
    bool Succeeded() const { return m_result.bSucceeded; }

protected:
    CWorkerJob() = default;

    // The job, on the worker thread.
    virtual SJobResult Work() = 0;
    // On the worker, once the result is kept.
    virtual void Finished() = 0;

    std::stop_token StopToken() const { return m_stop.get_token(); }

private:
    void Run();

    std::stop_source m_stop;
    std::jthread m_thread;
    SJobResult m_result;
};
