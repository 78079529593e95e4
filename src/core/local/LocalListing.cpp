#include "local/LocalListing.h"

#include "model/FolderReader.h"
#include "util/LocalPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The status of an entry as the user sees it: a link's target, or the link when its target is gone.
bool StatEntry(int dfd, const char* pszName, struct stat& st) {
    return fstatat(dfd, pszName, &st, 0) == 0 || fstatat(dfd, pszName, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void FillItem(CFileItem& item, std::string strName, const struct stat& st) {
    item.m_strName = std::move(strName);
    item.m_bFolder = S_ISDIR(st.st_mode);
    item.m_nSize = item.m_bFolder ? 0 : static_cast<std::uint64_t>(st.st_size);
    item.m_nModified = static_cast<std::int64_t>(st.st_mtim.tv_sec);
}

// Read-only is the one attribute that costs a system call per file; it matters only when one of the
// two switches it decides is off.
bool NeedsAccessCheck(const SFileFilter& filter) {
    return !filter.m_bShowReadOnly || !filter.m_bShowNormal;
}

} // namespace

bool ListLocalFolder(const std::string& strFolder, const SFileFilter& filter,
                     std::vector<std::unique_ptr<CFileItem>>& arrItems, int& nError) {
    arrItems.clear();
    nError = 0;
    const bool bRoot = strFolder == "/";
    CFolderReader folder = CFolderReader::Open(strFolder);
    const int dfd = folder.Fd();
    if (!bRoot) {
        auto pParent = std::make_unique<CFileItem>();
        struct stat st {};
        if (dfd >= 0 && StatEntry(dfd, "..", st))
            FillItem(*pParent, "..", st);
        pParent->m_strName = "..";
        pParent->m_bFolder = true;
        arrItems.push_back(std::move(pParent));
    }
    if (!folder.IsOpen()) {
        nError = folder.Error();
        return false;
    }
    const bool bAccess = NeedsAccessCheck(filter);
    while (const char* pszName = folder.Next()) {
        struct stat st {};
        if (!StatEntry(dfd, pszName, st))
            continue; // gone between the read and the status: the monitor reports it
        const bool bFolder = S_ISDIR(st.st_mode);
        const std::uint32_t nAttributes =
            GetLocalAttributes(pszName, !bAccess || faccessat(dfd, pszName, W_OK, AT_EACCESS) == 0);
        if (!filter.PassesLocal(pszName, bFolder, nAttributes, st.st_mtim.tv_sec,
                                bFolder ? 0 : static_cast<std::uint64_t>(st.st_size)))
            continue;
        auto pItem = std::make_unique<CFileItem>();
        FillItem(*pItem, pszName, st);
        arrItems.push_back(std::move(pItem));
    }
    nError = folder.Error();
    return nError == 0;
}

bool ReadLocalItem(const std::string& strPath, CFileItem& item) {
    struct stat st {};
    if (stat(strPath.c_str(), &st) != 0 && lstat(strPath.c_str(), &st) != 0)
        return false;
    FillItem(item, GetFileNamePart(strPath), st);
    return true;
}
