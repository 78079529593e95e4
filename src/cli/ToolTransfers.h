#pragma once

#include "ToolSession.h"

#include <string>
#include <string_view>

// The local name of `get URL -` and `put - URL`: standard output or input instead of a file.
inline constexpr std::string_view kStandardStream = "-";

// get, put and copy: files and, with -r, folder trees, through the transfer jobs. Each returns the
// exit status.
int RunGet(const SOptions& options, const SRemoteAddress& url, const std::string& strLocal);
int RunPut(const SOptions& options, const std::string& strLocal, const SRemoteAddress& url);
int RunCopy(const SOptions& options, const SRemoteAddress& source, const SRemoteAddress& target);

// mv onto a name in use: whether the rename may go on, as --overwrite, --no-clobber or the question on
// a terminal say (a server renames over a file without asking). When not, nStatus is the exit
// status: 0 when --no-clobber left the file, 1 when it was refused or cancelled. The session is in
// strFolder again afterwards.
bool MayRenameOnto(const SOptions& options, CSession& session, const std::string& strFolder,
                   const std::string& strName, const std::string& strNewName, int& nStatus);
