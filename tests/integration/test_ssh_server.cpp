// The SSH fixture itself, checked with OpenSSH's own sftp client: the host keys it announces are the
// ones sshd presents, its client key logs in, the login folder and the files are where it says, and
// the chroot and IPv6 variants serve the same.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "ChildProcess.h"
#include "SshServer.h"
#include "TempFolder.h"
#include "ssh/KnownHosts.h"

namespace {

constexpr const char* kSftp = "/usr/bin/sftp";

// Runs the sftp client in batch mode against `server` with strBatch, trusting only the host keys the
// fixture names; returns its exit code with its output.
int RunSftp(const CSshServer& server, const CTempFolder& client, const std::string& strBatch,
            std::string& strOutput) {
    const auto knownHosts = client.Path() / "known_hosts";
    std::ofstream(knownHosts) << server.KnownHostsText();
    const auto batch = client.Path() / "batch";
    std::ofstream(batch) << strBatch;
    return CChildProcess::Run({kSftp,
                               "-F",
                               "/dev/null",
                               "-b",
                               batch.string(),
                               "-P",
                               std::to_string(server.Port()),
                               "-i",
                               server.ClientKeyPath().string(),
                               "-o",
                               "BatchMode=yes",
                               "-o",
                               "IdentitiesOnly=yes",
                               "-o",
                               "StrictHostKeyChecking=yes",
                               "-o",
                               "UserKnownHostsFile=" + knownHosts.string(),
                               "-o",
                               "GlobalKnownHostsFile=/dev/null",
                               server.User() + "@" + (server.Host() == "::1" ? "[::1]" : server.Host())},
                              "", strOutput);
}

struct SVariant {
    const char* pszName;
    bool bIPv6;
    bool bChroot;
};

class SshServerTest : public ::testing::TestWithParam<SVariant> {};

TEST_P(SshServerTest, OpenSshClientLogsInWithTheKeyAndSeesTheFiles) {
    if (::access(kSftp, X_OK) != 0)
        GTEST_SKIP() << kSftp << " is missing (Debian package openssh-client)";
    CSshServer server;
    if (GetParam().bIPv6 && !server.UseIPv6Loopback())
        GTEST_SKIP() << server.Error();
    if (GetParam().bChroot && !server.UseChroot()) {
        if (CSshServer::IsRequired())
            FAIL() << server.Error();
        GTEST_SKIP() << server.Error();
    }
    server.MakeFile("docs/a.txt", "hello over ssh\n");
    BIVANE_START_SSHD_OR_SKIP(server);
    EXPECT_TRUE(server.Banner().starts_with("SSH-2.0-OpenSSH")) << server.Banner();

    CTempFolder client("bivane-sftp-client");
    const auto localCopy = client.Path() / "a.txt";
    std::string strOutput;
    const int nCode = RunSftp(server, client,
                              "pwd\nls -l docs\nget docs/a.txt " + localCopy.string() + "\nput " +
                                  localCopy.string() + " up.txt\n",
                              strOutput);
    ASSERT_EQ(nCode, 0) << strOutput << "\n" << server.Log();
    EXPECT_NE(strOutput.find("Remote working directory: " + server.LoginFolder()), std::string::npos)
        << strOutput;
    EXPECT_NE(strOutput.find("a.txt"), std::string::npos) << strOutput;
    std::ifstream copy(localCopy);
    std::string strLine;
    std::getline(copy, strLine);
    EXPECT_EQ(strLine, "hello over ssh");
    // The upload landed in the root the fixture reads, written as the login user.
    EXPECT_EQ(server.ReadFile("up.txt"), "hello over ssh\n");
}

INSTANTIATE_TEST_SUITE_P(Variants, SshServerTest,
                         ::testing::Values(SVariant{"Loopback4", false, false},
                                           SVariant{"Loopback6", true, false},
                                           SVariant{"Chroot", false, true}),
                         [](const ::testing::TestParamInfo<SVariant>& variant) {
                             return std::string(variant.param.pszName);
                         });

TEST(SshServer, AHostKeyNotListedIsRefusedByTheClient) {
    if (::access(kSftp, X_OK) != 0)
        GTEST_SKIP() << kSftp << " is missing (Debian package openssh-client)";
    CSshServer server;
    BIVANE_START_SSHD_OR_SKIP(server);
    CSshServer other;
    BIVANE_START_SSHD_OR_SKIP(other);
    // The known_hosts text of another server: its keys are not this one's, so the client must refuse.
    CTempFolder client("bivane-sftp-client");
    const auto knownHosts = client.Path() / "known_hosts";
    std::string strText = other.KnownHostsText();
    const std::string strFrom = "]:" + std::to_string(other.Port()) + " ";
    for (auto nAt = strText.find(strFrom); nAt != std::string::npos; nAt = strText.find(strFrom, nAt + 1))
        strText.replace(nAt, strFrom.size(), "]:" + std::to_string(server.Port()) + " ");
    ASSERT_NE(strText, other.KnownHostsText());
    std::ofstream(knownHosts) << strText;
    std::string strOutput;
    const int nCode = CChildProcess::Run({kSftp,
                                          "-F",
                                          "/dev/null",
                                          "-b",
                                          "/dev/null",
                                          "-P",
                                          std::to_string(server.Port()),
                                          "-i",
                                          server.ClientKeyPath().string(),
                                          "-o",
                                          "BatchMode=yes",
                                          "-o",
                                          "IdentitiesOnly=yes",
                                          "-o",
                                          "StrictHostKeyChecking=yes",
                                          "-o",
                                          "UserKnownHostsFile=" + knownHosts.string(),
                                          "-o",
                                          "GlobalKnownHostsFile=/dev/null",
                                          server.User() + "@" + server.Host()},
                                         "", strOutput);
    EXPECT_NE(nCode, 0) << strOutput;
    EXPECT_NE(strOutput.find("REMOTE HOST IDENTIFICATION HAS CHANGED"), std::string::npos) << strOutput;
}

// The other way round from the unit tests' lines of ssh-keygen -H: OpenSSH finds the entries we write,
// plain and hashed, under the name it gives a host and port.
TEST(SshServer, OpenSshFindsTheKnownHostsEntriesWeWrite) {
    constexpr const char* kKeygen = "/usr/bin/ssh-keygen";
    if (::access(kKeygen, X_OK) != 0)
        GTEST_SKIP() << kKeygen << " is missing (Debian package openssh-client)";
    CTempFolder folder("bivane-known-hosts");
    const auto file = folder.Path() / "known_hosts";
    std::string strOutput;
    ASSERT_EQ(
        CChildProcess::Run({kKeygen, "-q", "-t", "ed25519", "-N", "", "-f", (folder.Path() / "key").string()},
                           "", strOutput),
        0)
        << strOutput;
    std::ifstream publicKey(folder.Path() / "key.pub");
    std::string strType, strBase64;
    publicKey >> strType >> strBase64;
    const std::string blob = Base64Decode(strBase64).value_or("");
    ASSERT_FALSE(blob.empty());
    struct SCase {
        const char* pszHost;
        int nPort;
        bool bHash;
        const char* pszLookup;
    };
    const SCase arrCases[] = {
        {"Plain.Example.org", 22, false, "plain.example.org"},
        {"hashed.example.org", 22, true, "hashed.example.org"},
        {"127.0.0.1", 2222, false, "[127.0.0.1]:2222"},
        {"::1", 2200, true, "[::1]:2200"},
    };
    std::string strError;
    for (const auto& row : arrCases)
        ASSERT_TRUE(
            AppendKnownHost(file, KnownHostsLine(row.pszHost, row.nPort, strType, blob, row.bHash), strError))
            << strError;
    for (std::size_t i = 0; i < std::size(arrCases); ++i) {
        const int nCode =
            CChildProcess::Run({kKeygen, "-F", arrCases[i].pszLookup, "-f", file.string()}, "", strOutput);
        EXPECT_EQ(nCode, 0) << arrCases[i].pszLookup << ": " << strOutput;
        EXPECT_NE(strOutput.find("found: line " + std::to_string(i + 1)), std::string::npos)
            << arrCases[i].pszLookup << ": " << strOutput;
    }
    EXPECT_NE(CChildProcess::Run({kKeygen, "-F", "[127.0.0.1]:22", "-f", file.string()}, "", strOutput), 0)
        << strOutput;
}

} // namespace
