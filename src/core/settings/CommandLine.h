#pragma once

#include <string>
#include <vector>

// The switches /L<folder> and /R<folder> (also -L, -R; letters in either case) choose the folders of
// the left and right pane at start. Everything else on the command line changes nothing.
class CBivaneCommandLineInfo {
public:
    std::string m_strLeftArg;
    std::string m_strRightArg;

    // One parameter. For a switch (bFlag), pszParam is the text after the switch character.
    void ParseParam(const char* pszParam, bool bFlag, bool bLast);

    // All parameters after the program name. A parameter that begins with "-" is a switch. Since a
    // POSIX path begins with "/", one that begins with "/" is a switch only when its second
    // character is L, l, R or r and the third is "/", "~" or nothing: "/R/tmp" is a switch,
    // "/root/x" is a plain parameter.
    void ParseCommandLine(const std::vector<std::string>& args);
};

// The folder a switch names, as the panes use it: a leading "~" is the home folder and a relative
// path is taken from the current folder. An empty text stays empty (no override).
std::string ResolveFolderArgument(const std::string& strArg, const std::string& strHomeFolder,
                                  const std::string& strCurrentFolder);
