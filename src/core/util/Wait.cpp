#include "util/Wait.h"

#include <condition_variable>
#include <mutex>

bool WaitForStop(std::stop_token token, std::chrono::milliseconds timeout) {
    // Nothing but the stop request is waited for, so the cv and its mutex can be this call's own; the
    // stop-aware wait registers a callback that notifies the cv, and the predicate lets spurious
    // wake-ups go back to sleep until the deadline.
    std::mutex mtx;
    std::condition_variable_any cv;
    std::unique_lock lock(mtx);
    cv.wait_for(lock, token, timeout, [] { return false; });
    return token.stop_requested();
}
