#include "local/FolderWatch.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

CFolderWatch::~CFolderWatch() {
    Close();
}

bool CFolderWatch::Open(const std::string& strFolder) {
    Close();
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return false;
    constexpr std::uint32_t nMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                    IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (inotify_add_watch(fd, strFolder.c_str(), nMask) < 0) {
        const int nError = errno;
        close(fd);
        errno = nError;
        return false;
    }
    m_fd = fd;
    m_bFolderGone = false;
    return true;
}

void CFolderWatch::Close() {
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

bool CFolderWatch::Drain() {
    if (m_fd < 0)
        return false;
    bool bAny = false;
    alignas(inotify_event) char arrBuffer[16 * 1024];
    for (;;) {
        const ssize_t nRead = read(m_fd, arrBuffer, sizeof arrBuffer);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0)
            return bAny; // EAGAIN: the queue is empty
        bAny = true;
        for (std::size_t iPos = 0; iPos + sizeof(inotify_event) <= static_cast<std::size_t>(nRead);) {
            inotify_event event;
            std::memcpy(&event, arrBuffer + iPos, sizeof event);
            if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0)
                m_bFolderGone = true;
            iPos += sizeof(inotify_event) + event.len;
        }
    }
}
