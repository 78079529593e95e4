#pragma once

#include <string_view>

// Whether a name that came from a server may become part of a path: not empty, not "." or "..", and
// without "/", "\" or NUL, so that it can never leave the folder it is put in.
bool IsSafeEntryName(std::string_view strName);
