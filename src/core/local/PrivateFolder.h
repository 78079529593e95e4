#pragma once

#include <string>

// A folder of this user alone (mode 0700) for one run of the program, below the temporary folder
// ($TMPDIR, else /tmp): the copies of remote files that are opened, edited or dragged to other
// programs go there. It is made on first use and removed with everything in it by RemoveAll() or
// the destructor. Window thread only.
class CPrivateFolder {
public:
    // The folder's name begins with strPrefix, followed by six random characters.
    explicit CPrivateFolder(std::string strPrefix);
    ~CPrivateFolder();
    CPrivateFolder(const CPrivateFolder&) = delete;
    CPrivateFolder& operator=(const CPrivateFolder&) = delete;

    // Makes the folder unless it exists. False with errno in nError when it cannot be made.
    bool Create(int& nError);
    // Empty until Create() succeeded.
    const std::string& Path() const { return m_strPath; }

    // Makes a new folder of its own inside (mode 0700), so that copies of equal names from different
    // places never meet. False with errno in nError.
    bool MakeSubfolder(std::string& strSubfolder, int& nError);
    // The path of strName in strFolder (a folder made by MakeSubfolder, or Path()). A name from a
    // server that could leave the folder (empty, ".", "..", or holding "/", "\" or NUL) is refused:
    // false, nothing made.
    static bool PathFor(const std::string& strFolder, const std::string& strName, std::string& strPath);

    // Deletes the folder and everything in it; links inside are removed, never followed.
    void RemoveAll();

private:
    std::string m_strPrefix;
    std::string m_strPath;
};
