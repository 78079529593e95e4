#include "ftp/TrustedCertificates.h"

#include "settings/SettingsStore.h"

std::string CTrustedCertificates::KeyOf(const std::string& strHost, int nPort) {
    std::string strHostPart = strHost.find(':') != std::string::npos ? "[" + strHost + "]" : strHost;
    return strHostPart + ":" + std::to_string(nPort);
}

std::optional<std::string> CTrustedCertificates::Find(const std::string& strHost, int nPort) {
    const std::lock_guard guard(m_mutex);
    auto value = m_store.ReadString(kSection, KeyOf(strHost, nPort));
    if (value && value->empty())
        return std::nullopt;
    return value;
}

bool CTrustedCertificates::Trust(const std::string& strHost, int nPort, const std::string& strSha256) {
    const std::lock_guard guard(m_mutex);
    m_store.WriteString(kSection, KeyOf(strHost, nPort), strSha256);
    return m_store.Flush();
}

void CTrustedCertificates::Forget(const std::string& strHost, int nPort) {
    const std::lock_guard guard(m_mutex);
    m_store.Remove(kSection, KeyOf(strHost, nPort));
    m_store.Flush();
}
