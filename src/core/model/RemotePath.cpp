#include "model/RemotePath.h"

std::string CollapseSlashes(std::string strPath) {
    for (std::size_t n = strPath.find("//"); n != std::string::npos; n = strPath.find("//", n))
        strPath.erase(n, 1);
    return strPath;
}

std::string JoinRemotePath(std::string_view strFolder, std::string_view strName) {
    std::string strPath;
    strPath.reserve(strFolder.size() + 1 + strName.size());
    strPath.append(strFolder).append(1, '/').append(strName);
    return CollapseSlashes(std::move(strPath));
}

std::string ResolveRemotePath(std::string_view strFolder, std::string_view strName) {
    return strName.starts_with('/') ? CollapseSlashes(std::string(strName))
                                    : JoinRemotePath(strFolder, strName);
}

std::string NormalizedRemotePath(std::string strPath) {
    strPath = CollapseSlashes(std::move(strPath));
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    return strPath.empty() ? std::string("/") : strPath;
}

std::pair<std::string, std::string> SplitRemotePath(const std::string& strPath) {
    std::string strTrimmed = strPath;
    while (strTrimmed.size() > 1 && strTrimmed.back() == '/')
        strTrimmed.pop_back();
    const std::size_t nSlash = strTrimmed.rfind('/');
    if (nSlash == std::string::npos)
        return {"", strTrimmed};
    return {nSlash == 0 ? "/" : strTrimmed.substr(0, nSlash), strTrimmed.substr(nSlash + 1)};
}

std::pair<std::string, std::string> SplitAfterLastSlash(const std::string& strPath) {
    const std::size_t nSlash = strPath.rfind('/');
    if (nSlash == std::string::npos)
        return {std::string(), strPath};
    return {strPath.substr(0, nSlash + 1), strPath.substr(nSlash + 1)};
}
