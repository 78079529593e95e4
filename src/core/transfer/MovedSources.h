#pragma once

#include "model/FileStatus.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The sources of a move that are gone, and which folders may follow them. A job that moves removes
// each file's source once its copy is in place and checked, and at the end every folder whose whole
// content went, deepest first; a folder that still holds anything (a file that failed, was skipped or
// was never reached, something the job could not collect) stays, and so do the folders above it.
//
// A folder reached through a link is removed as the link, as a delete removes a link: what lies
// below it belongs to the link's target, outside what was selected, and none of it is removed one by
// one (RemovesItself() says so). Paths are the items' names as the job collected them; the lanes of a
// job report from their threads.
class CMovedSources {
public:
    // Once the job has collected what it copies: the folders reached through links.
    void Collected(const CFileStatusArray& items);
    // Whether the source of strPath is removed on its own: false below a folder reached through a
    // link, whose removal is the link's.
    bool RemovesItself(const std::string& strPath) const;
    // The source of strPath is gone (removed, or left to its link).
    void Gone(const std::string& strPath);

    // The folders among `items` whose content is all gone, each handed to fnRemove deepest first;
    // `failed` are the items the job noted as failed (kept whatever they are). A folder fnRemove
    // keeps (false) keeps those above it. Returns how many folders were removed.
    int RemoveFolders(const CFileStatusArray& items, const CFileStatusArray& failed,
                      const std::function<bool(const CFileStatus& folder)>& fnRemove);

private:
    // Guards both sets.
    mutable std::mutex m_mutex;
    std::set<std::string> m_gone;
    std::vector<std::string> m_arrLinkFolders;
};

// The folder part of a path without its last "/": "/a/b" gives "/a", "/a" gives "/", "a" nothing.
std::string ParentPathOf(const std::string& strPath);
