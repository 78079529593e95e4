#pragma once

#include "ToolSession.h"

#include <string>

// get, put and copy: files and, with -r, folder trees, through the transfer jobs. Each returns the
// exit status.
int RunGet(const SOptions& options, const SFtpUrl& url, const std::string& strLocal);
int RunPut(const SOptions& options, const std::string& strLocal, const SFtpUrl& url);
int RunCopy(const SOptions& options, const SFtpUrl& source, const SFtpUrl& target);
