// The scripted fake server, driven by a raw client: what tests of the engine rely on it to do.

#include "FakeFtpServer.h"

#include <chrono>
#include <ostream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RawFtpClient.h"

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using CSocket = CRawFtpClient::CSocket;

// Bytes that tell a shifted, truncated or repeated block from the right one.
std::string Pattern(std::size_t nSize) {
    std::string strData(nSize, '\0');
    for (std::size_t i = 0; i < nSize; ++i)
        strData[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return strData;
}

TEST(FakeFtpServer, PlaysALoginAndAPassiveListAndRecordsTheTranscript) {
    const std::string strListing =
        "-rw-r--r-- 1 u g 5 Jan 1 2000 a\r\ndrwxr-xr-x 2 u g 0 Feb 2 12:00 sub\r\n";
    CFakeFtpServer server;
    server.Reply("220-Welcome\r\n220 ready")
        .Expect("USER bob")
        .Reply("331 pw")
        .ExpectPrefix("PASS ")
        .Reply("230 ok")
        .Expect("SYST")
        .Reply("215 UNIX Type: L8")
        .Expect("TYPE A")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("LIST")
        .SendData(strListing)
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(server.Start());

    CRawFtpClient client;
    const auto greeting = client.Connect(server.Port());
    EXPECT_EQ(greeting.nCode, 220);
    EXPECT_EQ(greeting.strText, "220-Welcome\n220 ready");
    EXPECT_EQ(client.Command("USER bob").nCode, 331);
    EXPECT_EQ(client.Command("PASS s3cret").nCode, 230);
    EXPECT_EQ(client.Command("SYST").strText, "215 UNIX Type: L8");
    EXPECT_EQ(client.Command("TYPE A").nCode, 200);
    CSocket data;
    std::string strPasvHost;
    EXPECT_EQ(client.Pasv(data, &strPasvHost).nCode, 227);
    EXPECT_EQ(strPasvHost, "127.0.0.1");
    ASSERT_TRUE(data.IsOpen());
    EXPECT_EQ(client.Command("LIST").nCode, 150);
    bool bFailed = true;
    EXPECT_EQ(data.ReadAll(&bFailed), strListing);
    EXPECT_FALSE(bFailed) << "the listing must end with an orderly close";
    EXPECT_EQ(client.ReadReply().nCode, 226);
    EXPECT_EQ(client.Command("QUIT").nCode, 221);
    client.Close();
    server.Stop();

    EXPECT_THAT(server.Commands(),
                ElementsAre("USER bob", "PASS s3cret", "SYST", "TYPE A", "PASV", "LIST", "QUIT"));
    EXPECT_THAT(server.Errors(), IsEmpty());
    EXPECT_EQ(server.ConnectionCount(), 1);
}

TEST(FakeFtpServer, AnswersCommandsOffTheScriptWith502AndRecordsThem) {
    CFakeFtpServer server;
    server.Reply("220 hi").Expect("USER bob").Reply("331 pw");
    ASSERT_TRUE(server.Start());

    CRawFtpClient client;
    ASSERT_EQ(client.Connect(server.Port()).nCode, 220);
    // Before the expected command: refused, and the step still waits for its command.
    EXPECT_EQ(client.Command("NOOP").nCode, 502);
    EXPECT_EQ(client.Command("USER bob").nCode, 331);
    // After the end of the script.
    EXPECT_EQ(client.Command("SYST").strText, "502 Command not implemented");
    client.Close();
    server.Stop();

    EXPECT_THAT(server.Commands(), ElementsAre("NOOP", "USER bob", "SYST"));
    const auto arrErrors = server.Errors();
    ASSERT_THAT(arrErrors, SizeIs(2));
    EXPECT_THAT(arrErrors[0], HasSubstr("'NOOP'"));
    EXPECT_THAT(arrErrors[1], HasSubstr("'SYST'"));
}

TEST(FakeFtpServer, SendsAReplyByteByByteAsGiven) {
    // A bare LF and a missing line end at the end: the bytes go out unchanged.
    const std::string strBytes = "220-first\n220 last\r\n421 partial";
    CFakeFtpServer server;
    server.SendSlowly(strBytes, 10ms).Close();
    ASSERT_TRUE(server.Start());

    const CSocket control = CSocket::Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(control.IsOpen());
    std::string strReceived;
    int nReads = 0;
    char arrBuffer[256];
    for (ssize_t n = 0; (n = ::recv(control.Fd(), arrBuffer, sizeof(arrBuffer), 0)) > 0; ++nReads)
        strReceived.append(arrBuffer, static_cast<std::size_t>(n));
    server.Stop();

    EXPECT_EQ(strReceived, strBytes);
    // All of it in one read would mean it was sent at once.
    EXPECT_GT(nReads, 1);
    EXPECT_THAT(server.Errors(), IsEmpty());
}

// The ways to a data connection, each with a download in chunks and an upload; on IPv6 only the
// extended commands can name an address.
struct SDataMode {
    const char* pszName;
    const char* pszCommand; // what the client sends, as the script expects it
    bool bActive;
    const char* pszHost;
};

void PrintTo(const SDataMode& mode, std::ostream* pStream) {
    *pStream << mode.pszName;
}

class FakeFtpServerDataMode : public ::testing::TestWithParam<SDataMode> {};

TEST_P(FakeFtpServerDataMode, DownloadsAndReceivesAnUpload) {
    const SDataMode& mode = GetParam();
    const std::string strDownload = Pattern(300'000);
    const std::string strUpload = Pattern(70'001).substr(1);
    CFakeFtpServer server(mode.pszHost);
    server.Reply("220 hi");
    for (const char* pszTransfer : {"RETR big", "STOR up"}) {
        server.ExpectPrefix(mode.pszCommand);
        if (mode.bActive)
            server.Active();
        else
            server.Passive();
        server.Expect(pszTransfer);
        if (pszTransfer[0] == 'R')
            server.SendData(strDownload, {.nChunkSize = 65536, .chunkDelay = 1ms});
        else
            server.ReceiveData({.strFinalReply = "226 stored"});
    }
    ASSERT_TRUE(server.Start());

    CRawFtpClient client;
    ASSERT_EQ(client.Connect(server.Port(), mode.pszHost).nCode, 220);
    std::string strDownloaded;
    for (const char* pszTransfer : {"RETR big", "STOR up"}) {
        CSocket data;
        const std::string strMode = mode.pszCommand;
        if (mode.bActive) {
            CSocket listener;
            ASSERT_EQ(client.Port(listener, strMode.starts_with("EPRT")).nCode, 200) << pszTransfer;
            ASSERT_EQ(client.Command(pszTransfer).nCode, 150) << pszTransfer;
            data = listener.Accept();
        } else {
            const auto reply = strMode == "EPSV" ? client.Epsv(data) : client.Pasv(data);
            ASSERT_EQ(reply.nCode, strMode == "EPSV" ? 229 : 227) << pszTransfer;
            ASSERT_EQ(client.Command(pszTransfer).nCode, 150) << pszTransfer;
        }
        ASSERT_TRUE(data.IsOpen()) << pszTransfer;
        if (pszTransfer[0] == 'R') {
            strDownloaded = data.ReadAll();
        } else {
            ASSERT_TRUE(data.SendAll(strUpload));
            data.Close();
        }
        EXPECT_EQ(client.ReadReply().nCode, 226) << pszTransfer;
    }
    client.Close();
    server.Stop();

    EXPECT_EQ(strDownloaded.size(), strDownload.size());
    EXPECT_TRUE(strDownloaded == strDownload);
    EXPECT_THAT(server.Uploads(), ElementsAre(strUpload));
    const auto arrCommands = server.Commands();
    ASSERT_THAT(arrCommands, SizeIs(4));
    EXPECT_THAT(arrCommands[0], ::testing::StartsWith(mode.pszCommand));
    EXPECT_EQ(arrCommands[1], "RETR big");
    EXPECT_EQ(arrCommands[3], "STOR up");
    EXPECT_THAT(server.Errors(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(, FakeFtpServerDataMode,
                         ::testing::Values(SDataMode{"Pasv", "PASV", false, "127.0.0.1"},
                                           SDataMode{"Epsv", "EPSV", false, "127.0.0.1"},
                                           SDataMode{"Port", "PORT ", true, "127.0.0.1"},
                                           SDataMode{"Eprt", "EPRT ", true, "127.0.0.1"},
                                           SDataMode{"EpsvIpv6", "EPSV", false, "::1"},
                                           SDataMode{"EprtIpv6", "EPRT ", true, "::1"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

TEST(FakeFtpServer, PasvReplyMayNameAnotherHostWhileTheListenerIsLocal) {
    CFakeFtpServer server;
    server.Reply("220 hi")
        .Expect("PASV")
        .Passive("227 Entering Passive Mode (10,9,8,7,{p1},{p2}).")
        .Expect("LIST")
        .SendData("line\r\n");
    ASSERT_TRUE(server.Start());

    CRawFtpClient client;
    ASSERT_EQ(client.Connect(server.Port()).nCode, 220);
    CSocket data;
    std::string strHost;
    EXPECT_EQ(client.Pasv(data, &strHost).nCode, 227);
    EXPECT_EQ(strHost, "10.9.8.7");
    ASSERT_TRUE(data.IsOpen()) << "the port of the reply must be the listener's";
    EXPECT_EQ(client.Command("LIST").nCode, 150);
    EXPECT_EQ(data.ReadAll(), "line\r\n");
    EXPECT_EQ(client.ReadReply().nCode, 226);
}

TEST(FakeFtpServer, CutsTheDataConnectionAfterTheGivenBytes) {
    struct SCase {
        const char* pszName;
        bool bReset;
    };
    for (const SCase& c : {SCase{"orderly close", false}, SCase{"reset", true}}) {
        SCOPED_TRACE(c.pszName);
        CFakeFtpServer server;
        server.Reply("220 hi").Expect("PASV").Passive().Expect("RETR f").SendData(
            Pattern(100'000),
            {.strFinalReply = "451 Transfer aborted", .nCutAfter = 1000, .bReset = c.bReset});
        ASSERT_TRUE(server.Start());

        CRawFtpClient client;
        ASSERT_EQ(client.Connect(server.Port()).nCode, 220);
        CSocket data;
        ASSERT_EQ(client.Pasv(data).nCode, 227);
        ASSERT_EQ(client.Command("RETR f").nCode, 150);
        bool bFailed = false;
        const std::string strData = data.ReadAll(&bFailed);
        EXPECT_EQ(client.ReadReply().strText, "451 Transfer aborted");
        EXPECT_EQ(bFailed, c.bReset);
        if (c.bReset)
            EXPECT_LE(strData.size(), 1000u); // a reset may discard what was still in flight
        else
            EXPECT_TRUE(strData == Pattern(1000));
    }
}

TEST(FakeFtpServer, EndlessLineEndsWhenTheClientLeavesAndTheNextConnectionIsServed) {
    CFakeFtpServer server;
    server.Reply("220 first")
        .SendEndless()
        .NextConnection()
        .Reply("220 second")
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(server.Start());

    {
        CRawFtpClient first;
        ASSERT_EQ(first.Connect(server.Port()).strText, "220 first");
        std::string strSeen;
        char arrBuffer[16384];
        while (strSeen.size() < 256 * 1024) {
            const ssize_t n = ::recv(first.Control().Fd(), arrBuffer, sizeof(arrBuffer), 0);
            ASSERT_GT(n, 0);
            strSeen.append(arrBuffer, static_cast<std::size_t>(n));
        }
        EXPECT_EQ(strSeen.find_first_not_of('x'), std::string::npos);
    }
    CRawFtpClient second;
    EXPECT_EQ(second.Connect(server.Port()).strText, "220 second");
    EXPECT_EQ(second.Command("QUIT").nCode, 221);
    second.Close();
    server.Stop();

    EXPECT_EQ(server.ConnectionCount(), 2);
    EXPECT_THAT(server.Commands(), ElementsAre("QUIT"));
    EXPECT_THAT(server.Errors(), IsEmpty());
}

} // namespace
