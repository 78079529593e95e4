#pragma once

#include "remote/RemoteSession.h"

#include <set>
#include <string>

// Makes every missing level of a remote folder path, one at a time (a server need not make several
// levels at once), and changes into it. It remembers what it made and where the connection is, so
// that a tree of many files does not send the same MKD and CWD for every file.
class CRemoteFolderMaker {
public:
    // Fails with the change of folder's result when the folder cannot be entered.
    SRemoteResult MakeAndEnter(IRemoteSession& session, const std::string& strFolder);
    // Makes the folder and its parents without entering it. True when the folder itself was made now
    // (it was not there, so nothing is in it).
    bool Make(IRemoteSession& session, const std::string& strFolder);
    // Changes into the folder, and only when that is refused makes its missing levels first (a job's
    // target folder is there nearly always: one CWD). bMade tells whether the folder was made now.
    // Fails with the change of folder's result when it cannot be entered.
    SRemoteResult EnterOrMake(IRemoteSession& session, const std::string& strFolder, bool& bMade);
    // After a new login nothing is known any more.
    void Forget();
    // Another login that knows the folders made: where it is is not known.
    void ForgetPlace() { m_strCurrent.clear(); }

private:
    std::set<std::string> m_made;
    std::string m_strCurrent;
};
