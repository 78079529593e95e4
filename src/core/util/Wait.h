#pragma once

#include <chrono>
#include <stop_token>

// The pause of a worker between attempts (connection retries and the like). It blocks the thread
// until stop is requested on token, so that Stop ends a job at once instead of after the delay.
// True when stop was requested (at once if it already was), false when the timeout passed first.
bool WaitForStop(std::stop_token token, std::chrono::milliseconds timeout);
