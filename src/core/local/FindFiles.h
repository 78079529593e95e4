#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

// One entry a search found. A symbolic link is reported as what it points to (size, time and folder
// flag of the target), or as the link itself when the target is gone, as the panes list it.
struct SFoundEntry {
    std::string m_strPath;        // the start folder, "/", and the names below it
    std::uint64_t m_nSize = 0;    // bytes; 0 for folders
    std::int64_t m_nModified = 0; // last modification, seconds since 1970 UTC
    bool m_bFolder = false;
};

struct SFindRequest {
    std::string m_strFolder;   // where to search; trailing "/" are ignored
    std::string m_strPatterns; // names to find, a pattern list as MatchPatternList reads it
    bool m_bSubfolders = true; // off: the start folder's own entries only
    // A batch is handed over when it holds this many entries, or when it holds any and this much time
    // has passed since the last one was: a few hand-overs a second whatever the rate of finds.
    std::size_t m_nBatchSize = 1000;
    std::chrono::milliseconds m_batchInterval{100};
};

struct SFindSummary {
    std::uint64_t m_nFound = 0;
    std::uint64_t m_nFolders = 0; // folders read, the start folder included
    // Folders that could not be opened or read to their end (the start folder too, and one too deep to
    // enter, with ELOOP), and the first of them with its errno; the rest are only counted, so that the
    // summary stays small.
    std::uint64_t m_nUnreadable = 0;
    std::string m_strFirstUnreadable;
    int m_nFirstError = 0;
    bool m_bCancelled = false;
};

// A search below a folder for entries whose names match a pattern list (MatchPatternList, so
// case-insensitive as the filters are). Folders whose names match are found too.
//
// The walk goes depth first and keeps only the folders it is inside (one open folder per level), never
// the tree: memory does not grow with the size of the tree. A symbolic link is never followed into
// (a link to a folder is found by its name, not searched), and a folder that is one of the folders
// the walk is inside already (a bind mount of a folder inside itself) or lies more than 256 levels
// down is not entered, so no tree makes it loop.
class CFindFiles {
public:
    // Called on the worker thread with each batch, in the order found; never with an empty batch.
    using FoundFn = std::function<void(std::vector<SFoundEntry> arrBatch)>;
    // Called on the worker thread once, after the last batch, also when the search was cancelled.
    using DoneFn = std::function<void(const SFindSummary& summary)>;

    CFindFiles() = default;
    ~CFindFiles();
    CFindFiles(const CFindFiles&) = delete;
    CFindFiles& operator=(const CFindFiles&) = delete;

    // Starts a search on a worker thread of its own; a search still running is stopped first (and
    // waited for). False when no thread could be made.
    bool Start(SFindRequest request, FoundFn fnFound, DoneFn fnDone);
    // Asks the search to end, from any thread, without waiting: it ends before the next entry and
    // reports its end with m_bCancelled set.
    void Cancel();
    // Waits for the worker to end. Not from one of the callbacks.
    void Wait();
    void Stop();

    // The search itself, on the calling thread; the worker runs it, and tests can too.
    static SFindSummary Search(const SFindRequest& request, std::stop_token token, const FoundFn& fnFound);

private:
    std::jthread m_thread;
};
