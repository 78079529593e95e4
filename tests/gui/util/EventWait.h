#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

// Runs the event loop until fnDone says yes or the time is up; false when it is. The bound is what keeps
// a broken test from hanging, not a measurement.
inline bool WaitUntil(const std::function<bool()>& fnDone, int nTimeoutMs = 10000) {
    QDeadlineTimer deadline(nTimeoutMs);
    while (!fnDone()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// A whole file's bytes; empty when it cannot be read.
inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}
