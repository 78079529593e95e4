#pragma once

#include <string>
#include <string_view>

// Helpers for folders on the local disk. Paths use "/"; these never see FTP paths.

// Creates every folder of strPath from the top down: each prefix before a "/" (after the first
// character, so that "/" alone is never tried) is created and failures there are ignored, as most
// prefixes already exist. The result is that of creating strPath itself, so it is false when the
// folder was already there.
bool CreateDirectoryPath(const std::string& strPath);

// Deletes strPath and everything below it. Files of a folder go first, then its subfolders in the
// order they were listed; the first file or subfolder that cannot be deleted ends the walk with false
// and leaves the rest as it is. True when strPath itself was removed.
//
// Symbolic links are never followed: a link inside the tree, to a file or a folder, is removed as a
// link, and a strPath that is itself a link is refused (false, nothing touched). So nothing outside
// the tree is ever deleted, even when the tree is changed while it is being deleted.
bool DeleteFolderTree(const std::string& strPath);

// True when strPath exists and is a folder (bFolder true) or something else (bFolder false). Links
// count as what they point to, as the user sees them in a pane.
bool PathExistsAs(const std::string& strPath, bool bFolder);

// The text after the last "/"; the whole path when there is none.
std::string GetFileNamePart(std::string_view strPath);

// The folder of the running executable, ending in "/"; empty when the kernel does not tell.
std::string GetModuleFolder();
