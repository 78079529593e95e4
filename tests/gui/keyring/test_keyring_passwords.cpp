#include "sites/KeyringPasswords.h"

#include <QUuid>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

// These run inside tests/gui/keyring/with_keyring.sh, which starts a private session bus and, for the
// first case, an unlocked keyring daemon on it; BIVANE_KEYRING says which ("secret-service" or "none").
std::string KeyringKind() {
    const char* pszKind = std::getenv("BIVANE_KEYRING");
    return pszKind ? pszKind : "";
}

// A service name of the test's own, so that a real user's entries are never touched.
QString TestService() {
    return QStringLiteral("Volmar Bivane test ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TEST(KeyringPasswords, StoresReadsReplacesAndRemovesPerSite) {
    if (KeyringKind() != "secret-service")
        GTEST_SKIP() << "runs under with_keyring.sh with a Secret Service";
    CKeyringPasswords passwords(TestService());
    ASSERT_TRUE(passwords.IsAvailable());

    EXPECT_FALSE(passwords.Read(QStringLiteral("home")).has_value()) << "nothing stored yet";
    ASSERT_TRUE(passwords.Write(QStringLiteral("home"), QStringLiteral("s3cret 密碼")));
    ASSERT_TRUE(passwords.Write(QStringLiteral("work"), QStringLiteral("other")));
    EXPECT_EQ(passwords.Read(QStringLiteral("home")).value_or(QString()), QStringLiteral("s3cret 密碼"));
    EXPECT_EQ(passwords.Read(QStringLiteral("work")).value_or(QString()), QStringLiteral("other"));

    ASSERT_TRUE(passwords.Write(QStringLiteral("home"), QStringLiteral("new")));
    EXPECT_EQ(passwords.Read(QStringLiteral("home")).value_or(QString()), QStringLiteral("new"));

    EXPECT_TRUE(passwords.Remove(QStringLiteral("home")));
    EXPECT_FALSE(passwords.Read(QStringLiteral("home")).has_value());
    EXPECT_TRUE(passwords.Remove(QStringLiteral("never stored"))) << "nothing to remove is not a failure";
    EXPECT_EQ(passwords.Read(QStringLiteral("work")).value_or(QString()), QStringLiteral("other"));

    // Another service sees none of it.
    CKeyringPasswords other(TestService());
    EXPECT_FALSE(other.Read(QStringLiteral("work")).has_value());
    EXPECT_TRUE(passwords.Remove(QStringLiteral("work")));
}

TEST(KeyringPasswords, WithoutASecretServiceNothingIsStored) {
    if (KeyringKind() != "none")
        GTEST_SKIP() << "runs under with_keyring.sh on a bus without a Secret Service";
    CKeyringPasswords passwords(TestService());
    EXPECT_FALSE(passwords.IsAvailable());
    EXPECT_FALSE(passwords.Write(QStringLiteral("home"), QStringLiteral("x")));
    EXPECT_FALSE(passwords.Read(QStringLiteral("home")).has_value());
}

} // namespace
