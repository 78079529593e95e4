#include "model/FolderReader.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool IsDotOrDotDot(const char* pszName) {
    return pszName[0] == '.' && (pszName[1] == '\0' || (pszName[1] == '.' && pszName[2] == '\0'));
}

int OpenFlags(bool bFollowLink) {
    return O_RDONLY | O_DIRECTORY | O_CLOEXEC | (bFollowLink ? 0 : O_NOFOLLOW);
}

} // namespace

CFolderReader::~CFolderReader() {
    if (m_pDir != nullptr)
        closedir(m_pDir);
}

CFolderReader::CFolderReader(CFolderReader&& other) noexcept
    : m_pDir(std::exchange(other.m_pDir, nullptr)), m_nError(other.m_nError),
      m_pszName(std::exchange(other.m_pszName, nullptr)), m_nType(other.m_nType) {}

CFolderReader& CFolderReader::operator=(CFolderReader&& other) noexcept {
    if (this != &other) {
        if (m_pDir != nullptr)
            closedir(m_pDir);
        m_pDir = std::exchange(other.m_pDir, nullptr);
        m_nError = other.m_nError;
        m_pszName = std::exchange(other.m_pszName, nullptr);
        m_nType = other.m_nType;
    }
    return *this;
}

CFolderReader CFolderReader::Adopt(int fd) {
    CFolderReader reader;
    if (fd < 0) {
        reader.m_nError = errno;
        return reader;
    }
    // fdopendir takes the descriptor over only when it succeeds.
    reader.m_pDir = fdopendir(fd);
    if (reader.m_pDir == nullptr) {
        reader.m_nError = errno;
        close(fd);
    }
    return reader;
}

CFolderReader CFolderReader::Open(const std::string& strFolder, bool bFollowLink) {
    return Adopt(open(strFolder.c_str(), OpenFlags(bFollowLink)));
}

CFolderReader CFolderReader::OpenAt(int dfdParent, const char* pszName, bool bFollowLink) {
    return Adopt(openat(dfdParent, pszName, OpenFlags(bFollowLink)));
}

int CFolderReader::Fd() const {
    return m_pDir != nullptr ? dirfd(m_pDir) : -1;
}

const char* CFolderReader::Next() {
    m_pszName = nullptr;
    if (m_pDir == nullptr)
        return nullptr;
    for (;;) {
        // readdir tells the end from a failure only by errno.
        errno = 0;
        const dirent* pEntry = readdir(m_pDir);
        if (pEntry == nullptr) {
            m_nError = errno;
            return nullptr;
        }
        if (IsDotOrDotDot(pEntry->d_name))
            continue;
        m_pszName = pEntry->d_name;
        m_nType = pEntry->d_type;
        return m_pszName;
    }
}

bool CFolderReader::IsFolder() const {
    if (m_nType != DT_UNKNOWN)
        return m_nType == DT_DIR;
    struct stat st {};
    return Status(st, false) && S_ISDIR(st.st_mode);
}

bool CFolderReader::Status(struct stat& st, bool bFollowLink) const {
    if (m_pszName == nullptr) {
        errno = ENOENT;
        return false;
    }
    return fstatat(dirfd(m_pDir), m_pszName, &st, bFollowLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}
