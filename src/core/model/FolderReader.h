#pragma once

#include <string>

#include <dirent.h>
#include <sys/stat.h>

// The names of one local folder, one at a time, "." and ".." left out. The folder is opened once and
// every question about an entry goes through its descriptor, so that a long folder does not resolve
// its path again per entry and a folder swapped for something else meanwhile cannot lead the reader
// elsewhere. Every walker of local folders (listings, searches, counts, copies, deletes, the folder
// monitor, uploads) reads through this one.
class CFolderReader {
public:
    CFolderReader() = default; // not open
    ~CFolderReader();
    CFolderReader(CFolderReader&& other) noexcept;
    CFolderReader& operator=(CFolderReader&& other) noexcept;
    CFolderReader(const CFolderReader&) = delete;
    CFolderReader& operator=(const CFolderReader&) = delete;

    // Opens strFolder. Without bFollowLink a strFolder that is a link is not opened (Linux says
    // ENOTDIR).
    static CFolderReader Open(const std::string& strFolder, bool bFollowLink = true);
    // Opens the entry pszName of the folder dfdParent (AT_FDCWD: of the current folder).
    static CFolderReader OpenAt(int dfdParent, const char* pszName, bool bFollowLink);

    bool IsOpen() const { return m_pDir != nullptr; }
    // The errno of the failed open, or of the failed read that ended the names; 0 at a plain end.
    int Error() const { return m_nError; }
    // The folder's descriptor, for the caller's own calls relative to it; -1 when not open. It is the
    // reader's and closes with it.
    int Fd() const;

    // The next entry's name, valid until the next call; nullptr at the end (Error tells a failed
    // read from the end).
    const char* Next();

    // About the entry Next gave last:
    // whether it is a folder itself, not a link to one (from the listing where the file system
    // tells, else from its status);
    bool IsFolder() const;
    // its status, of the link itself or (bFollowLink) of what it points to. False when it is gone
    // since it was listed, errno saying why.
    bool Status(struct stat& st, bool bFollowLink) const;

private:
    static CFolderReader Adopt(int fd);

    DIR* m_pDir = nullptr;
    int m_nError = 0;
    const char* m_pszName = nullptr;
    unsigned char m_nType = 0;
};
