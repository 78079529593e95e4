#include "local/FindFiles.h"

#include "local/FileFilter.h"
#include "model/FolderReader.h"

#include <cerrno>
#include <exception>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deeper than this the walk does not go: only a tree made to be endless gets there, and each level
// holds a descriptor open.
constexpr std::size_t kMaxDepth = 256;

// A folder the walk is inside: open, read up to where the walk went down from it.
struct SLevel {
    CFolderReader folder;
    std::string strPrefix; // its path with one "/" at the end
    dev_t device = 0;
    ino_t inode = 0;
};

std::string StripTrailingSlashes(std::string strPath) {
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    return strPath;
}

class CWalk {
public:
    CWalk(const SFindRequest& request, std::stop_token token, const CFindFiles::FoundFn& fnFound)
        : m_request(request), m_token(std::move(token)), m_fnFound(fnFound),
          m_lastHandOver(std::chrono::steady_clock::now()) {}

    SFindSummary Run() {
        const std::string strFolder = StripTrailingSlashes(m_request.m_strFolder);
        // The start folder may itself be a link: the user named it.
        CFolderReader start = CFolderReader::Open(strFolder);
        if (!start.IsOpen())
            Unreadable(strFolder, start.Error());
        else
            Push(std::move(start), strFolder == "/" ? strFolder : strFolder + "/", strFolder);
        while (!m_arrLevels.empty()) {
            if (m_token.stop_requested()) {
                m_summary.m_bCancelled = true;
                break;
            }
            SLevel& level = m_arrLevels.back();
            const char* pszName = level.folder.Next();
            if (pszName == nullptr) {
                if (level.folder.Error() != 0)
                    Unreadable(StripTrailingSlashes(level.strPrefix), level.folder.Error());
                m_arrLevels.pop_back();
                continue;
            }
            Visit(pszName);
            HandOver(false);
        }
        m_arrLevels.clear();
        HandOver(true);
        return m_summary;
    }

private:
    void Visit(const char* pszName) {
        // Copied: entering a subfolder below adds a level and moves this one.
        const CFolderReader& folder = m_arrLevels.back().folder;
        const int dfd = folder.Fd();
        const std::string strPath = m_arrLevels.back().strPrefix + pszName;
        // Only a folder itself is entered, never a link to one.
        const bool bEnter = m_request.m_bSubfolders && folder.IsFolder();
        if (MatchPatternList(pszName, m_request.m_strPatterns, false)) {
            struct stat st {};
            // A link as its target, or as itself when the target is gone. An entry gone between the
            // read and the status is not found.
            if (folder.Status(st, true) || folder.Status(st, false)) {
                const bool bFolder = S_ISDIR(st.st_mode);
                m_arrBatch.push_back({strPath, bFolder ? 0 : static_cast<std::uint64_t>(st.st_size),
                                      static_cast<std::int64_t>(st.st_mtim.tv_sec), bFolder});
                ++m_summary.m_nFound;
            }
        }
        if (bEnter)
            Enter(dfd, pszName, strPath);
    }

    void Enter(int dfd, const char* pszName, const std::string& strPath) {
        if (m_arrLevels.size() > kMaxDepth) {
            Unreadable(strPath, ELOOP);
            return;
        }
        // Not following a link: a folder replaced by one since it was listed is not followed either.
        CFolderReader folder = CFolderReader::OpenAt(dfd, pszName, false);
        if (!folder.IsOpen()) {
            const int nError = folder.Error();
            // Gone, or no longer a folder, since it was listed: there is nothing left to search.
            if (nError != ENOENT && nError != ENOTDIR && nError != ELOOP)
                Unreadable(strPath, nError);
            return;
        }
        Push(std::move(folder), strPath + "/", strPath);
    }

    void Push(CFolderReader folder, std::string strPrefix, const std::string& strPath) {
        struct stat st {};
        if (fstat(folder.Fd(), &st) != 0) {
            Unreadable(strPath, errno);
            return;
        }
        for (const SLevel& level : m_arrLevels) {
            // A folder mounted inside itself: the walk is searching it already.
            if (level.device == st.st_dev && level.inode == st.st_ino)
                return;
        }
        m_arrLevels.push_back({std::move(folder), std::move(strPrefix), st.st_dev, st.st_ino});
        ++m_summary.m_nFolders;
    }

    void Unreadable(const std::string& strPath, int nError) {
        if (m_summary.m_nUnreadable++ == 0) {
            m_summary.m_strFirstUnreadable = strPath;
            m_summary.m_nFirstError = nError;
        }
    }

    void HandOver(bool bLast) {
        if (m_arrBatch.empty())
            return;
        const auto now = std::chrono::steady_clock::now();
        if (!bLast && m_arrBatch.size() < m_request.m_nBatchSize &&
            now - m_lastHandOver < m_request.m_batchInterval)
            return;
        m_lastHandOver = now;
        std::vector<SFoundEntry> arrBatch;
        arrBatch.swap(m_arrBatch);
        m_fnFound(std::move(arrBatch));
    }

    const SFindRequest& m_request;
    std::stop_token m_token;
    const CFindFiles::FoundFn& m_fnFound;
    std::vector<SLevel> m_arrLevels;
    std::vector<SFoundEntry> m_arrBatch;
    std::chrono::steady_clock::time_point m_lastHandOver;
    SFindSummary m_summary;
};

} // namespace

CFindFiles::~CFindFiles() {
    Stop();
}

bool CFindFiles::Start(SFindRequest request, FoundFn fnFound, DoneFn fnDone) {
    Stop();
    try {
        m_thread = std::jthread([request = std::move(request), fnFound = std::move(fnFound),
                                 fnDone = std::move(fnDone)](std::stop_token token) {
            SFindSummary summary;
            try {
                summary = Search(request, std::move(token), fnFound);
            } catch (const std::exception&) {
                // Out of memory, or a callback that threw: the search ends there, as if cancelled.
                summary.m_bCancelled = true;
            }
            fnDone(summary);
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CFindFiles::Cancel() {
    m_thread.request_stop();
}

void CFindFiles::Wait() {
    if (m_thread.joinable())
        m_thread.join();
}

void CFindFiles::Stop() {
    Cancel();
    Wait();
}

SFindSummary CFindFiles::Search(const SFindRequest& request, std::stop_token token, const FoundFn& fnFound) {
    return CWalk(request, std::move(token), fnFound).Run();
}
