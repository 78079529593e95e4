#include "transfer/RemoteFolderMaker.h"

#include <string_view>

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

bool CRemoteFolderMaker::MakeAndEnter(CFtpConnectionEx& ftp, const std::string& strFolder) {
    if (!m_strCurrent.empty() && SameFolder(strFolder, m_strCurrent))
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
        // It is there: the folders made below it start one level down.
        std::string strLevel = strFolder;
        while (strLevel.size() > 1 && strLevel.back() == '/')
            strLevel.pop_back();
        m_made.insert(strLevel);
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
