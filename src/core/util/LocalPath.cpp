#include "util/LocalPath.h"

#include "model/FolderReader.h"

#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Removes the folder pszName of the folder dfdParent (AT_FDCWD for a path of the caller's). Every
// step below the top goes through the descriptor of the folder opened with O_NOFOLLOW, never through
// a path, so a folder swapped for a link while we work cannot lead the walk out of the tree.
bool DeleteTreeAt(int dfdParent, const char* pszName) {
    // An unreadable folder lists nothing; removing it below then fails, which is the answer.
    if (CFolderReader folder = CFolderReader::OpenAt(dfdParent, pszName, false); folder.IsOpen()) {
        std::vector<std::string> arrFolders;
        bool bFailed = false;
        while (const char* pszEntry = folder.Next()) {
            if (folder.IsFolder()) {
                arrFolders.emplace_back(pszEntry);
            } else if (unlinkat(folder.Fd(), pszEntry, 0) != 0) {
                bFailed = true;
                break;
            }
        }
        for (std::size_t i = 0; !bFailed && i < arrFolders.size(); ++i)
            bFailed = !DeleteTreeAt(folder.Fd(), arrFolders[i].c_str());
        if (bFailed)
            return false;
    }
    return unlinkat(dfdParent, pszName, AT_REMOVEDIR) == 0;
}

} // namespace

bool CreateDirectoryPath(const std::string& strPath) {
    for (std::size_t i = strPath.find('/', 1); i != std::string::npos; i = strPath.find('/', i + 1))
        mkdir(strPath.substr(0, i).c_str(), 0777);
    return mkdir(strPath.c_str(), 0777) == 0;
}

bool DeleteFolderTree(const std::string& strPath) {
    std::string strFolder = strPath;
    while (!strFolder.empty() && strFolder.back() == '/')
        strFolder.pop_back();
    // "/" strips to nothing; the root is never a tree to delete.
    if (strFolder.empty())
        return false;
    return DeleteTreeAt(AT_FDCWD, strFolder.c_str());
}

bool PathExistsAs(const std::string& strPath, bool bFolder) {
    struct stat st {};
    if (stat(strPath.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) == bFolder;
}

std::string GetFileNamePart(std::string_view strPath) {
    const std::size_t iSlash = strPath.rfind('/');
    return std::string(iSlash == std::string_view::npos ? strPath : strPath.substr(iSlash + 1));
}

std::string GetModuleFolder() {
    // readlink does not say how long the target is; a full buffer may mean it was cut short.
    for (std::size_t nSize = 256; nSize <= 65536; nSize *= 2) {
        std::vector<char> arrBuffer(nSize);
        const ssize_t nLength = readlink("/proc/self/exe", arrBuffer.data(), arrBuffer.size());
        if (nLength < 0)
            return {};
        if (static_cast<std::size_t>(nLength) < arrBuffer.size()) {
            const std::string strExe(arrBuffer.data(), static_cast<std::size_t>(nLength));
            const std::size_t iSlash = strExe.rfind('/');
            return iSlash == std::string::npos ? std::string() : strExe.substr(0, iSlash + 1);
        }
    }
    return {};
}
