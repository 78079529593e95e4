#include "transfer/MovedSources.h"

#include "model/RemotePath.h"

#include <algorithm>

namespace {

std::string WithoutTrailingSlashes(std::string strPath) {
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    return strPath;
}

bool IsBelow(const std::string& strPath, const std::string& strFolder) {
    if (strFolder == "/")
        return strPath.size() > 1 && strPath.front() == '/';
    return strPath.size() > strFolder.size() + 1 && strPath.starts_with(strFolder) &&
           strPath[strFolder.size()] == '/';
}

} // namespace

std::string ParentPathOf(const std::string& strPath) {
    const auto [strParent, strName] = SplitRemotePath(strPath);
    // The root has no name in a folder above it.
    return strName.empty() ? std::string() : strParent;
}

void CMovedSources::Collected(const CFileStatusArray& items) {
    std::lock_guard lock(m_mutex);
    for (const CFileStatus& item : items)
        if ((item.m_attribute & FILE_ATTRIBUTE_FOLDER) && item.m_bLink)
            m_arrLinkFolders.push_back(WithoutTrailingSlashes(item.m_szFullName));
}

bool CMovedSources::RemovesItself(const std::string& strPath) const {
    std::lock_guard lock(m_mutex);
    const std::string strClean = WithoutTrailingSlashes(strPath);
    return std::none_of(m_arrLinkFolders.begin(), m_arrLinkFolders.end(),
                        [&](const std::string& strLink) { return IsBelow(strClean, strLink); });
}

void CMovedSources::Gone(const std::string& strPath) {
    std::lock_guard lock(m_mutex);
    m_gone.insert(WithoutTrailingSlashes(strPath));
}

int CMovedSources::RemoveFolders(const CFileStatusArray& items, const CFileStatusArray& failed,
                                 const std::function<bool(const CFileStatus& folder)>& fnRemove) {
    // Every folder above something that stays stays too.
    std::set<std::string> kept;
    const auto keep = [&](const std::string& strPath) {
        for (std::string strUp = ParentPathOf(strPath); !strUp.empty(); strUp = ParentPathOf(strUp))
            if (!kept.insert(strUp).second)
                break;
    };
    std::set<std::string> gone;
    {
        std::lock_guard lock(m_mutex);
        gone = m_gone;
    }
    for (const CFileStatus& item : failed) {
        kept.insert(WithoutTrailingSlashes(item.m_szFullName));
        keep(item.m_szFullName);
    }
    for (const CFileStatus& item : items)
        if (!(item.m_attribute & FILE_ATTRIBUTE_FOLDER) &&
            !gone.contains(WithoutTrailingSlashes(item.m_szFullName)))
            keep(item.m_szFullName);
    // A folder comes before everything below it in the collected list: backwards is deepest first.
    int nRemoved = 0;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!(it->m_attribute & FILE_ATTRIBUTE_FOLDER))
            continue;
        const std::string strFolder = WithoutTrailingSlashes(it->m_szFullName);
        if (kept.contains(strFolder))
            continue;
        if (!RemovesItself(strFolder)) {
            Gone(strFolder); // goes with its link
            continue;
        }
        if (fnRemove(*it)) {
            ++nRemoved;
            Gone(strFolder);
        } else {
            kept.insert(strFolder);
            keep(strFolder);
        }
    }
    return nRemoved;
}
