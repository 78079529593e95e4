#pragma once

#include <mutex>
#include <optional>
#include <string>

class ISettingsStore;

// The server certificates the user chose to trust although they did not verify: the SHA-256
// fingerprint per server, in the section "TrustedCertificates" under "host:port" ("[::1]:990" for an
// IPv6 address). Shared by the connections of every thread; the store is touched under m_mutex only.
class CTrustedCertificates {
public:
    static constexpr const char* kSection = "TrustedCertificates";

    explicit CTrustedCertificates(ISettingsStore& store) : m_store(store) {}

    std::optional<std::string> Find(const std::string& strHost, int nPort);
    // Keeps the fingerprint (replacing an older one) and makes it durable.
    bool Trust(const std::string& strHost, int nPort, const std::string& strSha256);
    void Forget(const std::string& strHost, int nPort);

    static std::string KeyOf(const std::string& strHost, int nPort);

private:
    ISettingsStore& m_store;
    std::mutex m_mutex;
};
