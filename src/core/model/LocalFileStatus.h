#pragma once

#include "model/FileStatus.h"

#include <string>

#include <sys/stat.h>

// A local file as a job's record: the path, the three times, the folder flag, and the size of a file
// (a folder's own size is no content to send, so it is 0). The status is that of stat, so a link is
// what it points to, as the pane shows it.
CFileStatus FileStatusOf(std::string strPath, const struct stat& st);

// The record of strPath, read by stat. When that fails, status holds only the path (a job then
// reports the path failed) and errno says why.
bool ReadFileStatus(const std::string& strPath, CFileStatus& status);
