#pragma once

#include "local/FileFilter.h"
#include "local/FileItem.h"

#include <memory>
#include <string>
#include <vector>

// The rows of a local folder as a pane lists it. strFolder is a full path without a trailing "/"
// ("/" for the root). Every folder but the root gets a ".." row first; "." is never listed; the other
// entries pass SFileFilter::PassesLocal and come in the order the file system gives them.
//
// A symbolic link is listed as what it points to (a link to a folder can be entered, and its size is
// the target's), or as the link itself when the target is gone.
//
// Returns false with nError set when the folder cannot be read; the rows then hold ".." alone (when
// the folder is not the root), so that the user can go back up.
bool ListLocalFolder(const std::string& strFolder, const SFileFilter& filter,
                     std::vector<std::unique_ptr<CFileItem>>& arrItems, int& nError);

// One row from the entry strPath as it is on disk now: name, size, last-write time, folder flag (a
// link as its target, as above). False when nothing of that name can be found.
bool ReadLocalItem(const std::string& strPath, CFileItem& item);
