#pragma once

#include <atomic>
#include <optional>
#include <stop_token>

// A file descriptor that becomes readable once the operation is cancelled, so that every blocking
// wait of a connection (poll on its sockets) wakes at once when another thread asks it to stop.
// Cancelling is one-way: once set, the event stays set.
class CCancelEvent {
public:
    CCancelEvent();
    // Set by `token`'s stop request as well.
    explicit CCancelEvent(std::stop_token token);
    ~CCancelEvent();
    CCancelEvent(const CCancelEvent&) = delete;
    CCancelEvent& operator=(const CCancelEvent&) = delete;

    // Set by `token`'s stop request from now on (at once when it was already requested). Called by
    // the owner between operations.
    void Watch(std::stop_token token);

    void Set();
    bool IsSet() const;
    // For poll(): readable when set. -1 when the event could not be made (then only IsSet works).
    int Fd() const { return m_nFd; }

private:
    struct SOnStop {
        CCancelEvent* pEvent;
        void operator()() const { pEvent->Set(); }
    };

    int m_nFd = -1;
    std::atomic<bool> m_bSet{false};
    std::optional<std::stop_callback<SOnStop>> m_onStop;
};
