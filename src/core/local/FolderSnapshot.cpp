#include "local/FolderSnapshot.h"

#include "model/FolderReader.h"
#include "util/LocalPath.h"
#include "util/StringUtil.h"

#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The placeholder file the drag of FTP entries to other programs leaves in a folder for a moment; the
// pane must not show it as a new entry.
constexpr std::string_view kDragPlaceholder = "deleteme.!!!";

bool IsWritableByUser(int dfd, const char* pszName, const struct stat& st) {
    // access() says yes to root for every file of a writable file system, which would make nothing
    // read-only; for root the write bits decide, as they do for what ls shows. The access test still
    // runs, so that a read-only mount is read-only for root too.
    static const bool s_bRoot = geteuid() == 0;
    if (s_bRoot && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    return faccessat(dfd, pszName, W_OK, AT_EACCESS) == 0;
}

// The status of the entry pszName of the folder dfd (AT_FDCWD with a full path works as well). Relative
// to the open folder, so that a scan of a large folder does not resolve the folder's path twice per
// entry.
bool ReadStatusAt(int dfd, const char* pszName, std::string_view strName, SFolderEntryStatus& status) {
    struct stat st {};
    if (fstatat(dfd, pszName, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    status.m_ctime = st.st_ctim.tv_sec;
    status.m_mtime = st.st_mtim.tv_sec;
    status.m_atime = st.st_atim.tv_sec;
    status.m_size = static_cast<std::uint64_t>(st.st_size);
    std::uint8_t nAttribute = 0;
    if (S_ISDIR(st.st_mode))
        nAttribute |= SFolderEntryStatus::kFolder;
    if (!strName.empty() && strName.front() == '.')
        nAttribute |= SFolderEntryStatus::kHidden;
    // A link's own permissions are always rwx and cannot be changed; asking about it would ask about
    // its target, which is not this entry.
    if (!S_ISLNK(st.st_mode) && !IsWritableByUser(dfd, pszName, st))
        nAttribute |= SFolderEntryStatus::kReadOnly;
    status.m_attribute = nAttribute;
    return true;
}

} // namespace

CFolderSnapshot::CFolderSnapshot(std::string strFolder) : m_strFolder(std::move(strFolder)) {
    if (m_strFolder.empty())
        return;
    while (!m_strFolder.empty() && m_strFolder.back() == '/')
        m_strFolder.pop_back();
    m_strFolder += '/';
}

bool CFolderSnapshot::ReadEntryStatus(const std::string& strPath, SFolderEntryStatus& status) {
    return ReadStatusAt(AT_FDCWD, strPath.c_str(), GetFileNamePart(strPath), status);
}

std::optional<EFolderChange> CFolderSnapshot::FirstDifference(const SFolderEntryStatus& old,
                                                              const SFolderEntryStatus& now) {
    if (old.m_size != now.m_size)
        return FCHG_SIZE;
    if (old.m_attribute != now.m_attribute)
        return FCHG_ATTRIBUTES;
    if (old.m_ctime != now.m_ctime)
        return FCHG_CREATED;
    if (old.m_mtime != now.m_mtime)
        return FCHG_MODIFIED;
    if (old.m_atime != now.m_atime)
        return FCHG_ACCESSED;
    return std::nullopt;
}

bool CFolderSnapshot::Scan(bool bSnapshot, const StopFn& fnStop, const ReportFn& fnReport) {
    const auto Post = [&](EFolderChange eChange, const std::string& strPath) {
        if (bSnapshot || !fnReport)
            return;
        if (eChange == FCHG_ADDED && EqualsNoCaseAscii(GetFileNamePart(strPath), kDragPlaceholder))
            return;
        fnReport(eChange, strPath);
    };
    const auto Stopped = [&fnStop] { return fnStop && fnStop(); };
    // Entries are read relative to the folder; when it cannot be opened (deleted), every entry is
    // read by its full path, which then finds each gone.
    CFolderReader folder = m_strFolder.empty() ? CFolderReader() : CFolderReader::Open(m_strFolder);
    const int dfd = folder.Fd();
    const std::size_t nFolderLength = m_strFolder.size();
    const auto ReadEntry = [&](const std::string& strPath, SFolderEntryStatus& status) {
        if (dfd < 0)
            return ReadEntryStatus(strPath, status);
        const char* pszName = strPath.c_str() + nFolderLength;
        return ReadStatusAt(dfd, pszName, std::string_view(pszName, strPath.size() - nFolderLength), status);
    };

    // The snapshot is brought up to date before each report, so a report handler that throws loses
    // that one report and never makes the next scan repeat it.
    for (auto it = m_mapFiles.begin(); it != m_mapFiles.end();) {
        if (Stopped())
            return false;
        SFolderEntryStatus now;
        if (!ReadEntry(it->first, now)) {
            const std::string strPath = it->first;
            it = m_mapFiles.erase(it);
            Post(FCHG_REMOVED, strPath);
            continue;
        }
        if (const std::optional<EFolderChange> eChange = FirstDifference(it->second, now)) {
            it->second = now;
            Post(*eChange, it->first);
        }
        ++it;
    }

    if (!folder.IsOpen())
        return true;
    std::string strPath = m_strFolder;
    for (;;) {
        if (Stopped())
            return false;
        const char* pszName = folder.Next();
        if (pszName == nullptr)
            break;
        strPath.resize(m_strFolder.size());
        strPath += pszName;
        const auto [it, bNew] = m_mapFiles.try_emplace(strPath);
        if (!bNew)
            continue;
        // An entry gone again since it was listed keeps an empty record and is reported all the same;
        // the next scan reports its removal.
        ReadEntry(it->first, it->second);
        Post(FCHG_ADDED, it->first);
    }
    return true;
}
