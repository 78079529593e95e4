#include "util/Wait.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using CClock = std::chrono::steady_clock;

// The bounds below are generous on purpose: they tell "returned at once" from "waited out a
// 30-second timeout", nothing finer, so a slow machine cannot fail them.
constexpr auto kLongTimeout = 30s;
constexpr auto kPrompt = 10s;

TEST(WaitForStop, ReturnsTrueAtOnceWhenStopWasAlreadyRequested) {
    std::stop_source source;
    source.request_stop();
    const auto tStart = CClock::now();
    EXPECT_TRUE(WaitForStop(source.get_token(), kLongTimeout));
    EXPECT_LT(CClock::now() - tStart, kPrompt);
}

TEST(WaitForStop, ReturnsFalseWhenTheTimeoutPasses) {
    std::stop_source source;
    struct SCase {
        const char* pszName;
        std::stop_token token;
    };
    const SCase arrCases[] = {
        {"stop possible but never requested", source.get_token()},
        {"token without a stop state", std::stop_token()},
    };
    constexpr auto timeout = 200ms;
    for (const SCase& c : arrCases) {
        const auto tStart = CClock::now();
        EXPECT_FALSE(WaitForStop(c.token, timeout)) << c.pszName;
        const auto elapsed = CClock::now() - tStart;
        EXPECT_GE(elapsed, timeout * 9 / 10) << c.pszName;
        EXPECT_LT(elapsed, kPrompt) << c.pszName;
    }
}

TEST(WaitForStop, WakesWhenStopIsRequestedFromAnotherThread) {
    std::atomic<bool> bStarted{false};
    std::atomic<bool> bResult{false};
    std::atomic<bool> bReturned{false};
    CClock::duration elapsed{};
    {
        std::jthread worker([&](std::stop_token token) {
            bStarted = true;
            const auto tStart = CClock::now();
            bResult = WaitForStop(token, kLongTimeout);
            elapsed = CClock::now() - tStart;
            bReturned = true;
        });
        // Give the worker time to be inside the wait, so the wake-up rather than the early check is
        // what is tested; the loop is bounded in case the thread never runs.
        for (int i = 0; i < 1000 && !bStarted; ++i)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(bReturned) << "returned before stop was requested";
        worker.request_stop();
    } // joins
    EXPECT_TRUE(bReturned);
    EXPECT_TRUE(bResult);
    EXPECT_LT(elapsed, kPrompt);
}

} // namespace
