#pragma once

#include <string>

// Tells when anything in one folder may have changed: an entry made, deleted, renamed, its attributes
// changed, or a file closed after writing. It only says "look again"; which entries changed is the
// snapshot comparison's business (CMonitorThread), which it wakes.
//
// A plain inotify watch of the folder. The window side waits on Fd() with its event loop and calls
// Drain() when it becomes readable. File writes are taken at close rather than at each write, so a
// file being written costs one look at its start and one at its end, not one per block.
class CFolderWatch {
public:
    CFolderWatch() = default;
    ~CFolderWatch();
    CFolderWatch(const CFolderWatch&) = delete;
    CFolderWatch& operator=(const CFolderWatch&) = delete;

    // Watches strFolder, ending any previous watch. False (errno set) when the folder cannot be
    // watched; the pane then has no live updates.
    bool Open(const std::string& strFolder);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Non-blocking; readable when events are waiting.
    int Fd() const { return m_fd; }

    // Reads every waiting event without blocking. True when there was any (the folder is worth
    // another look); also true when the kernel's queue overflowed, since events were then lost.
    bool Drain();
    // Whether the watched folder itself was deleted or moved away since Open().
    bool IsFolderGone() const { return m_bFolderGone; }

private:
    int m_fd = -1;
    bool m_bFolderGone = false;
};
