#include "local/FindFiles.h"

#include "local/FileFilter.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deeper than this the walk does not go: only a tree made to be endless gets there, and each level
// holds a descriptor open.
constexpr std::size_t kMaxDepth = 256;

struct SCloseDir {
    void operator()(DIR* pDir) const { closedir(pDir); }
};

// A folder the walk is inside: open, read up to where the walk went down from it.
struct SLevel {
    std::unique_ptr<DIR, SCloseDir> pDir;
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
        const int fd = open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            Unreadable(strFolder, errno);
        else
            Push(fd, strFolder == "/" ? strFolder : strFolder + "/", strFolder);
        while (!m_arrLevels.empty()) {
            if (m_token.stop_requested()) {
                m_summary.m_bCancelled = true;
                break;
            }
            SLevel& level = m_arrLevels.back();
            errno = 0;
            const dirent* pEntry = readdir(level.pDir.get());
            if (pEntry == nullptr) {
                if (errno != 0)
                    Unreadable(StripTrailingSlashes(level.strPrefix), errno);
                m_arrLevels.pop_back();
                continue;
            }
            if (std::strcmp(pEntry->d_name, ".") != 0 && std::strcmp(pEntry->d_name, "..") != 0)
                Visit(pEntry->d_name, pEntry->d_type);
            HandOver(false);
        }
        m_arrLevels.clear();
        HandOver(true);
        return m_summary;
    }

private:
    void Visit(const char* pszName, unsigned char nType) {
        // Copied: entering a subfolder below adds a level and moves this one.
        const int dfd = dirfd(m_arrLevels.back().pDir.get());
        const std::string strPath = m_arrLevels.back().strPrefix + pszName;
        bool bEnter = false;
        if (m_request.m_bSubfolders) {
            // Only a folder itself is entered, never a link to one; a file system that gives no type
            // in the listing is asked, without following a link.
            if (nType == DT_UNKNOWN) {
                struct stat st {};
                bEnter = fstatat(dfd, pszName, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            } else {
                bEnter = nType == DT_DIR;
            }
        }
        if (MatchPatternList(pszName, m_request.m_strPatterns, false)) {
            struct stat st {};
            // A link as its target, or as itself when the target is gone. An entry gone between the
            // read and the status is not found.
            if (fstatat(dfd, pszName, &st, 0) == 0 || fstatat(dfd, pszName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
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
        // O_NOFOLLOW: a folder replaced by a link since it was listed is not followed either.
        const int fd = openat(dfd, pszName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int nError = errno;
            // Gone, or no longer a folder, since it was listed: there is nothing left to search.
            if (nError != ENOENT && nError != ENOTDIR && nError != ELOOP)
                Unreadable(strPath, nError);
            return;
        }
        Push(fd, strPath + "/", strPath);
    }

    // Takes fd over.
    void Push(int fd, std::string strPrefix, const std::string& strPath) {
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            Unreadable(strPath, errno);
            close(fd);
            return;
        }
        for (const SLevel& level : m_arrLevels) {
            // A folder mounted inside itself: the walk is searching it already.
            if (level.device == st.st_dev && level.inode == st.st_ino) {
                close(fd);
                return;
            }
        }
        DIR* pDir = fdopendir(fd);
        if (pDir == nullptr) {
            Unreadable(strPath, errno);
            close(fd);
            return;
        }
        m_arrLevels.push_back(
            {std::unique_ptr<DIR, SCloseDir>(pDir), std::move(strPrefix), st.st_dev, st.st_ino});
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
