#pragma once

#include <string>
#include <string_view>
#include <utility>

// Paths on a server: "/"-separated, as FTP names them. A server takes "a//b" as "a/b" only sometimes,
// and a PWD reply never has "//" or a trailing "/", so paths are built and compared in the one form
// these functions give.

// Every "//" becomes "/", until none is left. Local paths are collapsed with it too.
std::string CollapseSlashes(std::string strPath);

// strName below strFolder, with one "/" between them and every "//" collapsed.
std::string JoinRemotePath(std::string_view strFolder, std::string_view strName);

// strName as the path it names from strFolder: itself when it begins with "/", else below strFolder;
// every "//" collapsed.
std::string ResolveRemotePath(std::string_view strFolder, std::string_view strName);

// A folder's path as PWD would name it: no "//", no "/" at the end but that of the root, and "/" for
// nothing.
std::string NormalizedRemotePath(std::string strPath);

// The folder and the name of a path, trailing "/" left out: "/a/b" gives "/a" and "b", "/a" gives "/"
// and "a", a bare name gives "" and itself.
std::pair<std::string, std::string> SplitRemotePath(const std::string& strPath);

// Splits a path after its last "/": the folder part keeps its "/". Without "/" the folder part is empty.
// The pieces put together give the path back, so the folder part serves as a key for the folder.
std::pair<std::string, std::string> SplitAfterLastSlash(const std::string& strPath);
