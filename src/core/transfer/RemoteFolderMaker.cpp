#include "transfer/RemoteFolderMaker.h"

bool CRemoteFolderMaker::Make(CFtpConnectionEx& ftp, const std::string& strFolder) {
    std::string strPath = strFolder;
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    if (strPath.empty() || strPath == "/")
        return false;
    // Each level from the top; a level that exists answers MKD with an error, which is fine.
    bool bMade = false;
    for (std::size_t n = strPath.find('/', 1);; n = strPath.find('/', n + 1)) {
        std::string strLevel = n == std::string::npos ? strPath : strPath.substr(0, n);
        bMade = m_made.insert(strLevel).second && ftp.CreateDirectory(strLevel);
        if (n == std::string::npos)
            break;
    }
    return bMade;
}

bool CRemoteFolderMaker::MakeAndEnter(CFtpConnectionEx& ftp, const std::string& strFolder) {
    if (strFolder == m_strCurrent && !m_strCurrent.empty())
        return true;
    Make(ftp, strFolder);
    if (!ftp.SetCurrentDirectory(strFolder)) {
        m_strCurrent.clear();
        return false;
    }
    m_strCurrent = strFolder;
    return true;
}

bool CRemoteFolderMaker::EnterOrMake(CFtpConnectionEx& ftp, const std::string& strFolder, bool& bMade) {
    bMade = false;
    if (ftp.SetCurrentDirectory(strFolder)) {
        m_strCurrent = strFolder;
        return true;
    }
    if (!ftp.IsConnected())
        return false;
    bMade = Make(ftp, strFolder);
    if (!ftp.SetCurrentDirectory(strFolder)) {
        m_strCurrent.clear();
        return false;
    }
    m_strCurrent = strFolder;
    return true;
}

void CRemoteFolderMaker::Forget() {
    m_made.clear();
    m_strCurrent.clear();
}
