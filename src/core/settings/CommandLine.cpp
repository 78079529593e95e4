#include "settings/CommandLine.h"

#include <cstddef>

namespace {
bool IsPaneLetter(char c) {
    return c == 'L' || c == 'l' || c == 'R' || c == 'r';
}
} // namespace

void CBivaneCommandLineInfo::ParseParam(const char* pszParam, bool bFlag, bool /*bLast*/) {
    if (!bFlag || pszParam == nullptr)
        return;
    switch (pszParam[0]) {
    case 'L':
    case 'l':
        m_strLeftArg = pszParam + 1;
        break;
    case 'R':
    case 'r':
        m_strRightArg = pszParam + 1;
        break;
    default:
        break;
    }
}

void CBivaneCommandLineInfo::ParseCommandLine(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool bLast = i + 1 == args.size();
        bool bFlag = false;
        if (!arg.empty() && arg[0] == '-')
            bFlag = true;
        else if (arg.size() >= 2 && arg[0] == '/' && IsPaneLetter(arg[1]))
            bFlag = arg.size() == 2 || arg[2] == '/' || arg[2] == '~';
        ParseParam(bFlag ? arg.c_str() + 1 : arg.c_str(), bFlag, bLast);
    }
}

std::string ResolveFolderArgument(const std::string& strArg, const std::string& strHomeFolder,
                                  const std::string& strCurrentFolder) {
    if (strArg.empty())
        return strArg;
    if (strArg[0] == '~' && (strArg.size() == 1 || strArg[1] == '/'))
        return strHomeFolder + strArg.substr(1);
    if (strArg[0] == '/')
        return strArg;
    if (strCurrentFolder.empty() || strCurrentFolder.back() == '/')
        return strCurrentFolder + strArg;
    return strCurrentFolder + "/" + strArg;
}
