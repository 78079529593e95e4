// known_hosts: host patterns (lists, negation, wildcards, ports, hashed names as ssh-keygen -H writes
// them), markers, malformed lines, and appending without disturbing the user's lines.
#include "ssh/KnownHosts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Keys made by ssh-keygen; the fingerprints are what `ssh-keygen -lf KEY.pub -E sha256` printed.
constexpr const char* kEd25519 = "AAAAC3NzaC1lZDI1NTE5AAAAIPYM2gAzdJ0+sVA8W+EFiqbtYgyKpDNcy3Yf69wWsBZk";
constexpr const char* kEcdsa =
    "AAAAE2VjZHNhLXNoYTItbmlzdHAyNTYAAAAIbmlzdHAyNTYAAABBBLJahOf6Uz4hAqcsTZHjjZ4hLgDc8I/"
    "6OQjvnCLbcuumgC+sxdOBF3xB5BaxU1Gtijf60Kq9+9WddyLsuh0OdYw=";
constexpr const char* kRsa =
    "AAAAB3NzaC1yc2EAAAADAQABAAAAgQC5Na1mnD3rrB7BXE0BHgsOkYZIUPgXj1Jq/s6By19fQ6D1EvEjquZTovz+"
    "Rxldbg5GjrEMN5a8bLzjIhK2D/iYTUR9NkxuW62hArtpfQRE0VFHAxPX1Cyu8PKi6fx4lq0f+fYMVJgjsOCjU5OqwUvb63IO/p/"
    "IHM9EgioN2rFgZw==";

std::string Blob(const char* pszBase64) {
    const auto blob = Base64Decode(pszBase64);
    EXPECT_TRUE(blob.has_value()) << pszBase64;
    return blob.value_or("");
}

// The same ed25519 key with its last byte changed: a key of the same type that is not the one trusted.
std::string OtherEd25519() {
    std::string blob = Blob(kEd25519);
    blob.back() = static_cast<char>(blob.back() ^ 0x5a);
    return blob;
}

// `ssh-keygen -H` applied to
//     server.example.org ssh-ed25519 ...
//     [server.example.org]:2222 ecdsa-sha2-nistp256 ...
//     10.0.0.7,gateway.example.org ssh-rsa ...
// (it writes one hashed line per name of a list).
const std::string kHashedFile =
    std::string("|1|wJHwvY9o6FNrZ+WHmFnjVwGvQPg=|KRQMl/3LWv8VKlBGbAHnUvsp3rU= ssh-ed25519 ") + kEd25519 +
    "\n" + "|1|1fdmYptEdLVf+yV7qSH3LBwhgtY=|eDYv35zvUHhLukDYCknx4Ynr4ec= ecdsa-sha2-nistp256 " + kEcdsa +
    "\n" + "|1|HogedvXZ1mVQcZxpnrIsWmfh2DI=|OOuzGnGgQtYtLS3oE9aLNH9pzoM= ssh-rsa " + kRsa + "\n" +
    "|1|zitW2kOnFKNoAt5VoiNA9t2GDPI=|yTM63nkgu/OOfRzfwrXaleESVjU= ssh-rsa " + kRsa + "\n";

struct SCheckCase {
    const char* pszName;
    const char* pszHost;
    int nPort;
    const char* pszType;
    std::string keyBlob;
    EHostKeyStatus eStatus;
    std::size_t nLine;
    const char* pszLineType;
};

void ExpectChecks(const CKnownHosts& knownHosts, const std::vector<SCheckCase>& arrCases) {
    for (const auto& row : arrCases) {
        SCOPED_TRACE(row.pszName);
        const SHostKeyCheck check = knownHosts.Check(row.pszHost, row.nPort, row.pszType, row.keyBlob);
        EXPECT_EQ(check.eStatus, row.eStatus);
        EXPECT_EQ(check.nLine, row.nLine);
        EXPECT_EQ(check.strLineKeyType, row.pszLineType);
    }
}

TEST(KnownHosts, HashedNamesAsSshKeygenWritesThem) {
    const CKnownHosts knownHosts(kHashedFile);
    EXPECT_EQ(knownHosts.EntryCount(), 4u);
    EXPECT_TRUE(knownHosts.SkippedLines().empty());
    ExpectChecks(
        knownHosts,
        {
            {"plain name, port 22", "server.example.org", 22, "ssh-ed25519", Blob(kEd25519),
             EHostKeyStatus::Known, 1, "ssh-ed25519"},
            {"name in another case", "Server.EXAMPLE.org", 22, "ssh-ed25519", Blob(kEd25519),
             EHostKeyStatus::Known, 1, "ssh-ed25519"},
            {"[host]:port", "server.example.org", 2222, "ecdsa-sha2-nistp256", Blob(kEcdsa),
             EHostKeyStatus::Known, 2, "ecdsa-sha2-nistp256"},
            {"first of a list", "10.0.0.7", 22, "ssh-rsa", Blob(kRsa), EHostKeyStatus::Known, 3, "ssh-rsa"},
            {"second of a list", "gateway.example.org", 22, "ssh-rsa", Blob(kRsa), EHostKeyStatus::Known, 4,
             "ssh-rsa"},
            {"another key of the same type", "server.example.org", 22, "ssh-ed25519", OtherEd25519(),
             EHostKeyStatus::Changed, 1, "ssh-ed25519"},
            {"a key of another type: unknown, the known one named", "server.example.org", 22,
             "ecdsa-sha2-nistp256", Blob(kEcdsa), EHostKeyStatus::Unknown, 1, "ssh-ed25519"},
            {"the port's entry is not port 22's", "server.example.org", 2200, "ecdsa-sha2-nistp256",
             Blob(kEcdsa), EHostKeyStatus::Unknown, 0, ""},
            {"port 22 is not [host]:22", "server.example.org", 2222, "ssh-ed25519", Blob(kEd25519),
             EHostKeyStatus::Unknown, 2, "ecdsa-sha2-nistp256"},
            {"a host never seen", "other.example.org", 22, "ssh-ed25519", Blob(kEd25519),
             EHostKeyStatus::Unknown, 0, ""},
        });
}

TEST(KnownHosts, HostPatterns) {
    struct SCase {
        const char* pszPatterns;
        const char* pszName;
        bool bMatch;
    };
    const SCase arrCases[] = {
        {"a.example.com,b.example.com", "b.example.com", true},
        {"a.example.com,b.example.com", "c.example.com", false},
        {"*.example.com", "host.example.com", true},
        {"*.example.com", "example.com", false},
        {"*.example.com,!bad.example.com", "good.example.com", true},
        {"*.example.com,!bad.example.com", "bad.example.com", false},
        {"!bad.example.com,*.example.com", "bad.example.com", false},
        {"!bad.example.com", "other.example.com", false}, // a negation alone names nothing
        {"host?.lan", "host1.lan", true},
        {"host?.lan", "host12.lan", false},
        {"host?.lan", "host.lan", false},
        {"HOST.Example.COM", "host.example.com", true},
        {"host.*", "host", false}, // unlike the name filters, "*" after a dot wants a dot
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"*", "anything", true},
        {"[host]:2222", "[host]:2222", true},
        {"[host]:2222", "host", false},
        {"host", "[host]:2222", false},
        {"[host]:*", "[host]:2222", true},
        {"", "host", false},
        {",,", "host", false},
        {"!", "host", false},
        {"|1|not-base64|x", "host", false},
    };
    for (const auto& row : arrCases)
        EXPECT_EQ(MatchHostPatterns(row.pszPatterns, row.pszName), row.bMatch)
            << row.pszPatterns << " against " << row.pszName;
}

TEST(KnownHosts, MarkersNegationWildcardsAndMalformedLines) {
    const std::string strText = std::string("# the user's comment\n") +                          // 1
                                "\n" +                                                           // 2
                                "server.example.org ssh-ed25519 " + kEd25519 + " me@box\n" +     // 3
                                "@revoked * ssh-rsa " + kRsa + "\n" +                            // 4
                                "@cert-authority *.example.org ssh-ed25519 " + kEd25519 + "\n" + // 5
                                "[alt.example.org]:2222 ecdsa-sha2-nistp256 " + kEcdsa + "\n" +  // 6
                                "alt.example.org\tssh-ed25519   " + kEd25519 + "\r\n" +          // 7
                                "only-a-name\n" +                                                // 8
                                "bad.example.org ssh-ed25519 not*base64\n" +                     // 9
                                "mismatch.example.org ssh-rsa " + kEd25519 + "\n" +              // 10
                                "@bogus host ssh-ed25519 " + kEd25519 + "\n" +                   // 11
                                "old.example.org 1024 35 1234567\n" +                            // 12
                                "*.lan,!secret.lan ssh-ed25519 " + kEd25519 + "\n" +             // 13
                                "|1|c2FsdA==|aGFzaA== ssh-ed25519 " + kEd25519 + "\n";           // 14
    const CKnownHosts knownHosts(strText);
    EXPECT_EQ(knownHosts.SkippedLines(), (std::vector<std::size_t>{8, 9, 10, 11, 12, 14}));
    EXPECT_EQ(knownHosts.EntryCount(), 6u);
    ExpectChecks(knownHosts, {
                                 {"a plain line with a comment", "server.example.org", 22, "ssh-ed25519",
                                  Blob(kEd25519), EHostKeyStatus::Known, 3, "ssh-ed25519"},
                                 {"a revoked key, any host", "server.example.org", 22, "ssh-rsa", Blob(kRsa),
                                  EHostKeyStatus::Revoked, 4, "ssh-rsa"},
                                 {"a certificate authority is no host key", "foo.example.org", 22,
                                  "ssh-ed25519", Blob(kEd25519), EHostKeyStatus::Unknown, 0, ""},
                                 {"tabs, blanks and CRLF", "alt.example.org", 22, "ssh-ed25519",
                                  Blob(kEd25519), EHostKeyStatus::Known, 7, "ssh-ed25519"},
                                 {"[host]:port", "alt.example.org", 2222, "ecdsa-sha2-nistp256", Blob(kEcdsa),
                                  EHostKeyStatus::Known, 6, "ecdsa-sha2-nistp256"},
                                 {"wildcard", "box.lan", 22, "ssh-ed25519", Blob(kEd25519),
                                  EHostKeyStatus::Known, 13, "ssh-ed25519"},
                                 {"wildcard, negated", "secret.lan", 22, "ssh-ed25519", Blob(kEd25519),
                                  EHostKeyStatus::Unknown, 0, ""},
                                 {"changed", "box.lan", 22, "ssh-ed25519", OtherEd25519(),
                                  EHostKeyStatus::Changed, 13, "ssh-ed25519"},
                                 {"a skipped line names nothing", "mismatch.example.org", 22, "ssh-ed25519",
                                  Blob(kEd25519), EHostKeyStatus::Unknown, 0, ""},
                             });
}

TEST(KnownHosts, ALineForTheKeyWinsOverAnOlderKeyOfItsType) {
    const std::string strText = std::string("host.lan ssh-ed25519 ") + kEd25519 + "\n" +
                                "host.lan ssh-ed25519 " + Base64Encode(OtherEd25519()) + "\n";
    const CKnownHosts knownHosts(strText);
    ExpectChecks(knownHosts, {
                                 {"the first key", "host.lan", 22, "ssh-ed25519", Blob(kEd25519),
                                  EHostKeyStatus::Known, 1, "ssh-ed25519"},
                                 {"the second key", "host.lan", 22, "ssh-ed25519", OtherEd25519(),
                                  EHostKeyStatus::Known, 2, "ssh-ed25519"},
                             });
}

TEST(KnownHosts, FingerprintsAndTypesAsOpenSshPrintsThem) {
    struct SCase {
        const char* pszKey;
        const char* pszType;
        const char* pszFingerprint;
    };
    const SCase arrCases[] = {
        {kEd25519, "ssh-ed25519", "SHA256:uK7N7Zh69OEBcePzTqE6R2N2ZL7REsIZIGNNClZNym8"},
        {kEcdsa, "ecdsa-sha2-nistp256", "SHA256:xCkCROttAmUhriqF3iEKmIzlbNZrQqs6fIAasBugA3A"},
        {kRsa, "ssh-rsa", "SHA256:fV9YKiODEDtywwPc7g9b3HMlthpgbM/hpcO4AkWxsqc"},
    };
    for (const auto& row : arrCases) {
        EXPECT_EQ(HostKeyTypeName(Blob(row.pszKey)), row.pszType);
        EXPECT_EQ(HostKeyFingerprint(Blob(row.pszKey)), row.pszFingerprint);
    }
    EXPECT_EQ(HostKeyTypeName(""), "");
    EXPECT_EQ(HostKeyTypeName(std::string("\0\0\0\x20ssh", 7)), ""); // the length runs past the end
}

TEST(KnownHosts, Base64) {
    struct SCase {
        const char* pszText;
        std::optional<std::string> decoded;
    };
    const SCase arrCases[] = {
        {"", std::string()},          {"QQ==", std::string("A")}, {"QUI=", std::string("AB")},
        {"QUJD", std::string("ABC")}, {"QQ", std::string("A")},   {"QR==", std::nullopt},
        {"Q", std::nullopt},          {"Q===", std::nullopt},     {"QQ=", std::nullopt},
        {"QUJ*", std::nullopt},       {"QQ==QQ==", std::nullopt},
    };
    for (const auto& row : arrCases)
        EXPECT_EQ(Base64Decode(row.pszText), row.decoded) << row.pszText;
    for (const std::string& strData :
         std::vector<std::string>{"", "A", "AB", "ABC", "ABCD", std::string("\0\xff\x10", 3)})
        EXPECT_EQ(Base64Decode(Base64Encode(strData)), strData);
    EXPECT_EQ(Base64Encode("A", false), "QQ");
}

class KnownHostsFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strTemplate =
            (std::filesystem::temp_directory_path() / "bivane-known-hosts.XXXXXX").string();
        ASSERT_NE(::mkdtemp(strTemplate.data()), nullptr);
        m_folder = strTemplate;
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    std::filesystem::path m_folder;
};

TEST_F(KnownHostsFile, AppendKeepsTheUsersLinesByteForByte) {
    const auto path = m_folder / "known_hosts";
    // A comment with bytes of no charset, a CRLF line, and a last line without its line end.
    const std::string strBefore = std::string("# caf\xe9\r\nold.lan ssh-ed25519 ") + kEd25519 +
                                  "  note\t\r\n" + "last.lan ssh-rsa " + kRsa;
    std::ofstream(path, std::ios::binary) << strBefore;
    std::string strError;
    const std::string strLine =
        KnownHostsLine("New.Example.org", 2222, "ecdsa-sha2-nistp256", Blob(kEcdsa), false);
    EXPECT_EQ(strLine, std::string("[new.example.org]:2222 ecdsa-sha2-nistp256 ") + kEcdsa + "\n");
    ASSERT_TRUE(AppendKnownHost(path, strLine, strError)) << strError;
    EXPECT_EQ(Read(path), strBefore + "\n" + strLine);

    CKnownHosts knownHosts;
    ASSERT_TRUE(knownHosts.Load(path, strError)) << strError;
    EXPECT_EQ(knownHosts.Check("new.example.org", 2222, "ecdsa-sha2-nistp256", Blob(kEcdsa)).eStatus,
              EHostKeyStatus::Known);
    EXPECT_EQ(knownHosts.Check("last.lan", 22, "ssh-rsa", Blob(kRsa)).eStatus, EHostKeyStatus::Known);
    EXPECT_EQ(knownHosts.Check("old.lan", 22, "ssh-ed25519", Blob(kEd25519)).eStatus, EHostKeyStatus::Known);

    // A second line goes right after the first: no blank line in between.
    const std::string strSecond = KnownHostsLine("other.lan", 22, "ssh-ed25519", Blob(kEd25519), false);
    ASSERT_TRUE(AppendKnownHost(path, strSecond, strError)) << strError;
    EXPECT_EQ(Read(path), strBefore + "\n" + strLine + strSecond);
}

TEST_F(KnownHostsFile, AHashedEntryNamesTheHostWithoutShowingIt) {
    const auto path = m_folder / "known_hosts";
    std::string strError;
    const std::string strLine =
        KnownHostsLine("secret.example.org", 2222, "ssh-ed25519", Blob(kEd25519), true);
    EXPECT_TRUE(strLine.starts_with("|1|")) << strLine;
    EXPECT_EQ(strLine.find("secret"), std::string::npos) << strLine;
    // A fresh salt each time.
    EXPECT_NE(strLine, KnownHostsLine("secret.example.org", 2222, "ssh-ed25519", Blob(kEd25519), true));
    ASSERT_TRUE(AppendKnownHost(path, strLine, strError)) << strError;
    CKnownHosts knownHosts;
    ASSERT_TRUE(knownHosts.Load(path, strError)) << strError;
    EXPECT_EQ(knownHosts.Check("secret.example.org", 2222, "ssh-ed25519", Blob(kEd25519)).eStatus,
              EHostKeyStatus::Known);
    EXPECT_EQ(knownHosts.Check("secret.example.org", 22, "ssh-ed25519", Blob(kEd25519)).eStatus,
              EHostKeyStatus::Unknown);
}

TEST_F(KnownHostsFile, AMissingFileAndFolderAreMadePrivate) {
    const auto path = m_folder / "ssh" / "known_hosts";
    std::string strError;
    CKnownHosts knownHosts;
    ASSERT_TRUE(knownHosts.Load(path, strError)) << strError;
    EXPECT_EQ(knownHosts.EntryCount(), 0u);
    ASSERT_TRUE(
        AppendKnownHost(path, KnownHostsLine("h", 22, "ssh-ed25519", Blob(kEd25519), false), strError))
        << strError;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(KnownHostsFile, AFileThatCannotBeWrittenOrReadSaysWhy) {
    // A folder where the file should be: neither read nor appended to.
    const auto path = m_folder / "known_hosts";
    std::filesystem::create_directory(path);
    std::string strError;
    EXPECT_FALSE(AppendKnownHost(path, "h ssh-ed25519 AAAA\n", strError));
    EXPECT_NE(strError.find(path.string()), std::string::npos) << strError;
    CKnownHosts knownHosts;
    strError.clear();
    EXPECT_FALSE(knownHosts.Load(path, strError));
    EXPECT_NE(strError.find(path.string()), std::string::npos) << strError;
}

} // namespace
