#include "transfer/RemoteFolderMaker.h"

#include <string_view>

bool CRemoteFolderMaker::Make(IRemoteSession& session, const std::string& strFolder) {
    std::string strPath = strFolder;
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    if (strPath.empty() || strPath == "/")
        return false;
    // Each level from the top; a level that exists answers MKD with an error, which is fine.
    bool bMade = false;
    for (std::size_t n = strPath.find('/', 1);; n = strPath.find('/', n + 1)) {
        std::string strLevel = n == std::string::npos ? strPath : strPath.substr(0, n);
        bMade = m_made.insert(strLevel).second && static_cast<bool>(session.CreateDirectory(strLevel));
        if (n == std::string::npos)
            break;
    }
    return bMade;
}

namespace {

// "/up/" and "/up" are one folder.
bool SameFolder(std::string_view strA, std::string_view strB) {
    while (strA.size() > 1 && strA.back() == '/')
        strA.remove_suffix(1);
    while (strB.size() > 1 && strB.back() == '/')
        strB.remove_suffix(1);
    return strA == strB;
}

} // namespace

SRemoteResult CRemoteFolderMaker::MakeAndEnter(IRemoteSession& session, const std::string& strFolder) {
    if (!m_strCurrent.empty() && SameFolder(strFolder, m_strCurrent))
        return {};
    Make(session, strFolder);
    SRemoteResult entered = session.SetCurrentDirectory(strFolder);
    if (!entered) {
        m_strCurrent.clear();
        return entered;
    }
    m_strCurrent = strFolder;
    return entered;
}

SRemoteResult CRemoteFolderMaker::EnterOrMake(IRemoteSession& session, const std::string& strFolder,
                                              bool& bMade) {
    bMade = false;
    SRemoteResult entered = session.SetCurrentDirectory(strFolder);
    if (entered) {
        // It is there: the folders made below it start one level down.
        std::string strLevel = strFolder;
        while (strLevel.size() > 1 && strLevel.back() == '/')
            strLevel.pop_back();
        m_made.insert(strLevel);
        m_strCurrent = strFolder;
        return entered;
    }
    if (!session.IsConnected())
        return entered;
    bMade = Make(session, strFolder);
    entered = session.SetCurrentDirectory(strFolder);
    if (!entered) {
        m_strCurrent.clear();
        return entered;
    }
    m_strCurrent = strFolder;
    return entered;
}

void CRemoteFolderMaker::Forget() {
    m_made.clear();
    m_strCurrent.clear();
}
