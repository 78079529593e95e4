#include "util/Wait.h"
#include "util/WorkerJob.h"

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using CClock = std::chrono::steady_clock;

// Generous: tells "the cancel reached the worker" from "the worker waited out its 30 seconds".
constexpr auto kLongWait = 30s;
constexpr auto kPrompt = 10s;

// A job that either ends at once with a given result or waits for the cancel; Finished() notes
// what it saw and on which thread.
class CProbeJob : public CWorkerJob {
public:
    explicit CProbeJob(SJobResult result, bool bWaitForCancel = false)
        : m_result(std::move(result)), m_bWaitForCancel(bWaitForCancel) {}
    ~CProbeJob() override { Stop(); }

    std::thread::id m_workThread;
    std::thread::id m_finishedThread;
    std::string m_strSeenText;
    bool m_bSeenSucceeded = false;
    bool m_bCancelSeen = false;
    int m_nFinished = 0;

protected:
    SJobResult Work() override {
        m_workThread = std::this_thread::get_id();
        if (m_bWaitForCancel)
            m_bCancelSeen = WaitForStop(StopToken(), kLongWait);
        return m_result;
    }
    void Finished() override {
        m_finishedThread = std::this_thread::get_id();
        m_strSeenText = GetResultText();
        m_bSeenSucceeded = Succeeded();
        ++m_nFinished;
    }

private:
    SJobResult m_result;
    bool m_bWaitForCancel;
};

TEST(WorkerJob, TheResultIsKeptBeforeFinishedRunsOnTheWorker) {
    struct SCase {
        const char* pszName;
        SJobResult result;
    } const kCases[] = {
        {"succeeded", {"done", true}},
        {"failed", {"the target cannot be used", false}},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.pszName);
        CProbeJob job(c.result);
        ASSERT_TRUE(job.Start());
        job.Wait();
        EXPECT_EQ(job.m_nFinished, 1);
        EXPECT_EQ(job.m_strSeenText, c.result.strText);
        EXPECT_EQ(job.m_bSeenSucceeded, c.result.bSucceeded);
        EXPECT_EQ(job.GetResultText(), c.result.strText);
        EXPECT_EQ(job.Succeeded(), c.result.bSucceeded);
        EXPECT_NE(job.m_workThread, std::this_thread::get_id());
        EXPECT_EQ(job.m_finishedThread, job.m_workThread);
        EXPECT_FALSE(job.IsCancelled());
    }
}

TEST(WorkerJob, StopReachesAWaitOfTheRunningJob) {
    CProbeJob job({"cancelled", false}, true);
    ASSERT_TRUE(job.Start());
    const auto tStart = CClock::now();
    job.Stop();
    EXPECT_LT(CClock::now() - tStart, kPrompt);
    EXPECT_TRUE(job.IsCancelled());
    EXPECT_TRUE(job.m_bCancelSeen);
    EXPECT_EQ(job.m_nFinished, 1);
    EXPECT_EQ(job.GetResultText(), "cancelled");
    EXPECT_FALSE(job.Succeeded());
}

TEST(WorkerJob, WaitAndStopWithoutAStartDoNothing) {
    CProbeJob job({"never", true});
    job.Wait();
    job.Stop();
    job.Stop();
    EXPECT_TRUE(job.IsCancelled());
    EXPECT_EQ(job.m_nFinished, 0);
    EXPECT_TRUE(job.GetResultText().empty());
    EXPECT_FALSE(job.Succeeded());
}

} // namespace
