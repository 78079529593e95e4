#include "ftp/TrustedCertificates.h"

#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

namespace {

// The key of a server in the "TrustedCertificates" section: an IPv6 address in brackets, so that its
// colons cannot be taken for the port's.
TEST(TrustedCertificates, KeyOfAServer) {
    struct SCase {
        const char* pszName;
        const char* pszHost;
        int nPort;
        const char* pszKey;
    };
    const SCase arrCases[] = {
        {"name", "ftp.example.org", 21, "ftp.example.org:21"},
        {"IPv4", "127.0.0.1", 990, "127.0.0.1:990"},
        {"IPv6", "::1", 21, "[::1]:21"},
        {"IPv6 ending in a port-like group", "fe80::21", 990, "[fe80::21]:990"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(CTrustedCertificates::KeyOf(c.pszHost, c.nPort), c.pszKey);
    }
}

TEST(TrustedCertificates, TrustReplacesAndForgetsPerServer) {
    CMemorySettingsStore store;
    CTrustedCertificates trusted(store);
    EXPECT_FALSE(trusted.Find("h", 21));
    EXPECT_TRUE(trusted.Trust("h", 21, "AA:BB"));
    EXPECT_TRUE(trusted.Trust("h", 990, "CC:DD"));
    EXPECT_EQ(store.ReadString("TrustedCertificates", "h:21"), "AA:BB");
    EXPECT_TRUE(trusted.Trust("h", 21, "EE:FF"));
    EXPECT_EQ(trusted.Find("h", 21), "EE:FF");
    EXPECT_EQ(trusted.Find("h", 990), "CC:DD") << "another port of the same host is another server";
    trusted.Forget("h", 21);
    EXPECT_FALSE(trusted.Find("h", 21));
    EXPECT_EQ(trusted.Find("h", 990), "CC:DD");
    // An empty value (a hand-edited store) trusts nothing.
    store.WriteString("TrustedCertificates", "e:21", "");
    EXPECT_FALSE(trusted.Find("e", 21));
}

} // namespace
