#pragma once

#include <string>
#include <vector>

// Exit statuses of volmar-ftp.
enum EFtpToolStatus {
    FTPTOOL_OK = 0,
    FTPTOOL_FAILED = 1, // the operation failed; the reason went to stderr
    FTPTOOL_USAGE = 2,
};

// Runs one volmar-ftp command line (the arguments after the program name).
int RunFtpTool(const std::vector<std::string>& args);

// The text of --help.
std::string FtpToolUsage();
