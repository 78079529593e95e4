#pragma once

#include <string_view>

// Whether a name that came from a server may become part of a path: not empty, not "." or "..", and
// without "/", "\" or NUL, so that it can never leave the folder it is put in.
bool IsSafeEntryName(std::string_view strName);

// Whether every part of a "/"-separated path is a safe name (empty parts, from doubled or leading
// slashes, are allowed): such a path, put below a folder, stays below it.
bool IsSafeRelativePath(std::string_view strPath);

// Whether an entry selected in a remote folder may be copied into a folder: a bare name that is
// safe, or a path below the remote folder (as a retry has them) whose every part is safe and whose
// last part is a name.
bool IsSafeSelectedPath(std::string_view strPath);
