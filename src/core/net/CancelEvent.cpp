#include "net/CancelEvent.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

CCancelEvent::CCancelEvent() : m_nFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CCancelEvent::CCancelEvent(std::stop_token token) : CCancelEvent() {
    Watch(std::move(token));
}

void CCancelEvent::Watch(std::stop_token token) {
    m_onStop.reset();
    // The callback may run at once, on this thread, when stop was already requested.
    m_onStop.emplace(std::move(token), SOnStop{this});
}

CCancelEvent::~CCancelEvent() {
    m_onStop.reset(); // no callback may run into a closed descriptor
    if (m_nFd >= 0)
        close(m_nFd);
}

void CCancelEvent::Set() {
    if (m_bSet.exchange(true) || m_nFd < 0)
        return;
    std::uint64_t nOne = 1;
    // Written once and never read back: the descriptor stays readable for every later poll.
    while (write(m_nFd, &nOne, sizeof nOne) < 0 && errno == EINTR) {
    }
}

bool CCancelEvent::IsSet() const {
    return m_bSet.load();
}
