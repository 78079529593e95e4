// The real servers the engine is tested against, started by their fixtures and driven by a raw client:
// they come up on their own ports, take the fixture's login and serve its files in both data modes.

#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PyftpdServer.h"
#include "RawFtpClient.h"
#include "VsftpdServer.h"

namespace {

using ::testing::HasSubstr;
using CSocket = CRawFtpClient::CSocket;

template <class TServer>
class RealFtpServer : public ::testing::Test {};

struct SServerNames {
    template <class TServer>
    static std::string GetName(int) {
        return std::is_same_v<TServer, CPyftpdServer> ? "Pyftpd" : "Vsftpd";
    }
};

using ServerTypes = ::testing::Types<CPyftpdServer, CVsftpdServer>;
TYPED_TEST_SUITE(RealFtpServer, ServerTypes, SServerNames);

// pyftpdlib must run on every machine that builds the project; vsftpd only where the tests run as root.
#define START_OR_SKIP(server)                                                                                \
    do {                                                                                                     \
        if constexpr (std::is_same_v<TypeParam, CVsftpdServer>) {                                            \
            BIVANE_START_VSFTPD_OR_SKIP(server);                                                             \
        } else {                                                                                             \
            ASSERT_TRUE((server).Start()) << (server).Error();                                               \
        }                                                                                                    \
    } while (false)

// USER and PASS; true when logged in.
bool LogIn(CRawFtpClient& client, const std::string& strUser, const std::string& strPassword) {
    auto reply = client.Command("USER " + strUser);
    if (reply.nCode == 331)
        reply = client.Command("PASS " + strPassword);
    return reply.nCode == 230;
}

// A transfer command over a fresh passive (or active) data connection: what the server sent, or
// "<no transfer: ...>" with the reply that refused it.
std::string Download(CRawFtpClient& client, const std::string& strCommand, bool bActive = false) {
    CSocket data;
    CSocket listener;
    const auto setup = bActive ? client.Port(listener) : client.Pasv(data);
    if (setup.nCode != (bActive ? 200 : 227))
        return "<no transfer: " + setup.strText + ">";
    const auto reply = client.Command(strCommand);
    if (reply.nCode != 150 && reply.nCode != 125)
        return "<no transfer: " + reply.strText + ">";
    if (bActive)
        data = listener.Accept();
    const std::string strData = data.ReadAll();
    const auto final = client.ReadReply();
    return final.nCode == 226 ? strData : "<no transfer: " + final.strText + ">";
}

TYPED_TEST(RealFtpServer, GreetsTakesTheLoginAndListsInBothModes) {
    TypeParam server;
    server.MakeFile("docs/readme.txt", "hello");
    // A sparse file past 4 GiB: its size must come through whole.
    server.MakeSparseFile("docs/big.bin", (5ULL << 30) + 3);
    START_OR_SKIP(server);
    EXPECT_GE(server.FirstPassivePort(), 20000);

    CRawFtpClient client;
    const auto greeting = client.Connect(server.Port());
    EXPECT_EQ(greeting.nCode, 220);
    EXPECT_EQ(greeting.strText, server.Greeting());
    ASSERT_TRUE(LogIn(client, server.User(), server.Password()));
    EXPECT_THAT(client.Command("PWD").strText, HasSubstr("\"/\""));
    EXPECT_EQ(client.Command("TYPE I").nCode, 200);
    EXPECT_EQ(client.Command("SIZE docs/big.bin").strText, "213 5368709123");
    EXPECT_EQ(client.Command("CWD docs").nCode, 250);
    for (const bool bActive : {false, true}) {
        SCOPED_TRACE(bActive ? "active" : "passive");
        const std::string strListing = Download(client, "LIST", bActive);
        EXPECT_THAT(strListing, HasSubstr("readme.txt"));
        EXPECT_THAT(strListing, HasSubstr("5368709123"));
        EXPECT_THAT(strListing, HasSubstr("\r\n"));
    }
    EXPECT_EQ(client.Command("QUIT").nCode, 221);
}

TYPED_TEST(RealFtpServer, StoresAnUploadThatTheFixtureReadsBack) {
    TypeParam server;
    server.MakeFile("old.txt", "old");
    START_OR_SKIP(server);

    CRawFtpClient client;
    ASSERT_EQ(client.Connect(server.Port()).nCode, 220);
    ASSERT_TRUE(LogIn(client, server.User(), server.Password()));
    EXPECT_EQ(client.Command("TYPE I").nCode, 200);
    std::string strUpload(100'000, '\0');
    for (std::size_t i = 0; i < strUpload.size(); ++i)
        strUpload[i] = static_cast<char>(i % 253);
    CSocket data;
    ASSERT_EQ(client.Pasv(data).nCode, 227);
    // pyftpdlib says 125 when the data connection is already open, vsftpd always 150.
    const int nStorCode = client.Command("STOR new.bin").nCode;
    ASSERT_TRUE(nStorCode == 150 || nStorCode == 125) << nStorCode;
    ASSERT_TRUE(data.SendAll(strUpload));
    data.Close();
    EXPECT_EQ(client.ReadReply().nCode, 226);
    EXPECT_TRUE(server.ReadFile("new.bin") == strUpload);
    // The login may replace what the fixture made, and the download gives the fixture's bytes.
    EXPECT_EQ(Download(client, "RETR old.txt"), "old");
    EXPECT_EQ(client.Command("DELE old.txt").nCode, 250);
    EXPECT_FALSE(std::filesystem::exists(server.PathOf("old.txt")));
}

TYPED_TEST(RealFtpServer, RefusesAWrongPassword) {
    TypeParam server;
    START_OR_SKIP(server);

    CRawFtpClient client;
    ASSERT_EQ(client.Connect(server.Port()).nCode, 220);
    EXPECT_EQ(client.Command("USER " + server.User()).nCode, 331);
    EXPECT_EQ(client.Command("PASS not-" + server.Password()).nCode, 530);
}

TYPED_TEST(RealFtpServer, AnonymousReadOnlyListsAndDownloadsButMayNotUpload) {
    TypeParam server(EAnonymous::ReadOnly);
    server.MakeFile("pub/notes.txt", "notes");
    START_OR_SKIP(server);

    CRawFtpClient client;
    ASSERT_EQ(client.Connect(server.Port()).nCode, 220);
    ASSERT_TRUE(LogIn(client, "anonymous", "guest@example.com"));
    EXPECT_THAT(Download(client, "LIST pub"), HasSubstr("notes.txt"));
    EXPECT_EQ(Download(client, "RETR pub/notes.txt"), "notes");
    CSocket data;
    ASSERT_EQ(client.Pasv(data).nCode, 227);
    const auto refusal = client.Command("STOR pub/evil.txt");
    EXPECT_EQ(refusal.nCode / 100, 5) << refusal.strText;
    EXPECT_FALSE(std::filesystem::exists(server.PathOf("pub/evil.txt")));
}

TYPED_TEST(RealFtpServer, StopEndsTheSessionOfAClientStillConnected) {
    TypeParam server;
    START_OR_SKIP(server);

    CRawFtpClient client;
    ASSERT_EQ(client.Connect(server.Port()).nCode, 220);
    ASSERT_TRUE(LogIn(client, server.User(), server.Password()));
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    // An orderly end of the stream, not the client's receive time-out: the session is gone too.
    char chByte = 0;
    EXPECT_EQ(::recv(client.Control().Fd(), &chByte, 1, 0), 0);
}

TEST(RealFtpServerFiles, SparseFileTakesItsSizeWithoutItsSpaceAndPathsStayUnderTheRoot) {
    CPyftpdServer server;
    const auto path = server.MakeSparseFile("a/b/huge.bin", 6ULL << 30);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(static_cast<uint64_t>(status.st_size), 6ULL << 30);
    EXPECT_LT(static_cast<uint64_t>(status.st_blocks) * 512, 1ULL << 20);
    EXPECT_EQ(path, server.Root() / "a/b/huge.bin");
    for (const char* pszBad : {"../outside.txt", "a/../../outside.txt", "/etc/passwd", ""}) {
        SCOPED_TRACE(pszBad);
        EXPECT_THROW(server.MakeFile(pszBad, "x"), std::runtime_error);
    }
}

} // namespace
