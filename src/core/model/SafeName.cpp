#include "model/SafeName.h"

bool IsSafeEntryName(std::string_view strName) {
    if (strName.empty() || strName == "." || strName == "..")
        return false;
    return strName.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool IsSafeRelativePath(std::string_view strPath) {
    while (!strPath.empty()) {
        std::size_t nSlash = strPath.find('/');
        std::string_view strPart = strPath.substr(0, nSlash);
        if (!strPart.empty() && !IsSafeEntryName(strPart))
            return false;
        if (nSlash == std::string_view::npos)
            break;
        strPath.remove_prefix(nSlash + 1);
    }
    return true;
}

bool IsSafeSelectedPath(std::string_view strPath) {
    if (strPath.find('/') == std::string_view::npos)
        return IsSafeEntryName(strPath);
    return IsSafeRelativePath(strPath) && IsSafeEntryName(strPath.substr(strPath.rfind('/') + 1));
}
