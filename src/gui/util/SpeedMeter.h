#pragma once

#include <chrono>
#include <cstdint>

// The speed of a transfer from its bytes done, measured at each refresh and smoothed, so that a pause
// between two files does not make the time left jump. Window thread only, like whoever shows it.
struct SSpeedMeter {
    double dSpeed = 0; // bytes per second; 0 until measured
    std::uint64_t nBytes = 0;
    std::chrono::steady_clock::time_point time{};

    void Start(std::chrono::steady_clock::time_point now, std::uint64_t nDone = 0) {
        *this = {};
        nBytes = nDone;
        time = now;
    }
    bool IsStarted() const { return time != std::chrono::steady_clock::time_point{}; }
    // Readings closer together than a fifth of a second are left for the next one: the bytes done come
    // in steps, and a short interval would make the figure jump.
    void Measure(std::uint64_t nNow, std::chrono::steady_clock::time_point now) {
        const double dSeconds = std::chrono::duration<double>(now - time).count();
        if (dSeconds < 0.2)
            return;
        const double dNow = nNow >= nBytes ? static_cast<double>(nNow - nBytes) / dSeconds : 0;
        dSpeed = dSpeed <= 0 ? dNow : 0.7 * dSpeed + 0.3 * dNow;
        nBytes = nNow;
        time = now;
    }
};
