#pragma once

#include "ftp/FtpConnectionEx.h"

#include <set>
#include <string>

// Makes every missing level of a remote folder path, one at a time (a server need not make several
// levels at once), and changes into it. It remembers what it made and where the connection is, so
// that a tree of many files does not send the same MKD and CWD for every file.
class CRemoteFolderMaker {
public:
    // False when the folder cannot be entered; the connection's last reply says why.
    bool MakeAndEnter(CFtpConnectionEx& ftp, const std::string& strFolder);
    // Makes the folder and its parents without entering it.
    void Make(CFtpConnectionEx& ftp, const std::string& strFolder);
    // After a new login nothing is known any more.
    void Forget();
    // Another login that knows the folders made: where it is is not known.
    void ForgetPlace() { m_strCurrent.clear(); }

private:
    std::set<std::string> m_made;
    std::string m_strCurrent;
};
