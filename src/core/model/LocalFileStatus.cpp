#include "model/LocalFileStatus.h"

#include <cerrno>

CFileStatus FileStatusOf(std::string strPath, const struct stat& st) {
    CFileStatus status;
    status.m_szFullName = std::move(strPath);
    status.m_ctime = st.st_ctim.tv_sec;
    status.m_mtime = st.st_mtim.tv_sec;
    status.m_atime = st.st_atim.tv_sec;
    const bool bFolder = S_ISDIR(st.st_mode);
    status.m_size = bFolder ? 0 : static_cast<std::uint64_t>(st.st_size);
    status.m_attribute = bFolder ? FILE_ATTRIBUTE_FOLDER : 0;
    return status;
}

bool ReadFileStatus(const std::string& strPath, CFileStatus& status) {
    struct stat st {};
    if (stat(strPath.c_str(), &st) != 0) {
        const int nError = errno;
        status = CFileStatus{};
        status.m_szFullName = strPath;
        errno = nError;
        return false;
    }
    status = FileStatusOf(strPath, st);
    return true;
}
