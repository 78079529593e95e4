#include "local/PrivateFolder.h"

#include "model/SafeName.h"
#include "util/LocalPath.h"

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// mkdtemp makes the folder with mode 0700 whatever the umask says.
bool MakeUniqueFolder(const std::string& strTemplateStart, std::string& strPath, int& nError) {
    std::vector<char> arrName(strTemplateStart.begin(), strTemplateStart.end());
    for (char c : std::string("XXXXXX"))
        arrName.push_back(c);
    arrName.push_back('\0');
    if (mkdtemp(arrName.data()) == nullptr) {
        nError = errno;
        return false;
    }
    strPath = arrName.data();
    return true;
}

} // namespace

CPrivateFolder::CPrivateFolder(std::string strPrefix) : m_strPrefix(std::move(strPrefix)) {}

CPrivateFolder::~CPrivateFolder() {
    RemoveAll();
}

bool CPrivateFolder::Create(int& nError) {
    if (!m_strPath.empty() && PathExistsAs(m_strPath, true))
        return true;
    std::string strTemp = "/tmp";
    if (const char* pszTemp = std::getenv("TMPDIR"); pszTemp != nullptr && *pszTemp == '/')
        strTemp = pszTemp;
    while (strTemp.size() > 1 && strTemp.back() == '/')
        strTemp.pop_back();
    return MakeUniqueFolder(strTemp + "/" + m_strPrefix, m_strPath, nError);
}

bool CPrivateFolder::MakeSubfolder(std::string& strSubfolder, int& nError) {
    if (!Create(nError))
        return false;
    return MakeUniqueFolder(m_strPath + "/", strSubfolder, nError);
}

bool CPrivateFolder::PathFor(const std::string& strFolder, const std::string& strName, std::string& strPath) {
    if (!IsSafeEntryName(strName))
        return false;
    strPath = strFolder + "/" + strName;
    return true;
}

void CPrivateFolder::RemoveAll() {
    if (m_strPath.empty())
        return;
    DeleteFolderTree(m_strPath);
    m_strPath.clear();
}
