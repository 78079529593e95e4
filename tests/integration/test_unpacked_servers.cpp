// The engine against proftpd and pure-ftpd (unpacked from their Debian packages by scripts/setup): a
// plain login, listing, download and upload on each, proftpd with implicit TLS, and pure-ftpd's late
// refusal of a wrong password, which must read as the refusal it is.

#include "TempFolder.h"
#include "TestCertificates.h"
#include "TestFiles.h"
#include "UnpackedFtpServers.h"

#include "ftp/FtpConnectionEx.h"
#include "ftp/FtpTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

namespace {

class CTextSink : public CRemoteEventSink {
public:
    std::vector<std::string> m_errors, m_infos;
    std::string m_strTrace;
    void OnCommandSent(const std::string& s) override { m_strTrace += "<< " + s + "\n"; }
    void OnReplyLine(const std::string& s) override { m_strTrace += ">> " + s + "\n"; }
    void OnError(const std::string& s) override {
        m_errors.push_back(s);
        m_strTrace += "!! " + s + "\n";
    }
    void OnInfo(const std::string& s) override {
        m_infos.push_back(s);
        m_strTrace += "-- " + s + "\n";
    }
};

std::unique_ptr<CUnpackedFtpServer> MakeServer(const std::string& strName) {
    if (strName == "proftpd")
        return std::make_unique<CProftpdServer>();
    return std::make_unique<CPureFtpdServer>();
}

class UnpackedServers : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(UnpackedServers, LoginListDownloadUpload) {
    auto pServer = MakeServer(GetParam());
    pServer->MakeFile("docs/a.txt", "hello");
    BIVANE_START_UNPACKED_OR_SKIP(*pServer);
    CTextSink sink;
    CFtpConnectionEx ftp;
    ftp.SetEventSink(&sink);
    ASSERT_TRUE(ftp.Connect(pServer->Host(), pServer->User(), pServer->Password(), pServer->Port(), true))
        << sink.m_strTrace << pServer->Logs();
    ASSERT_TRUE(ftp.SetCurrentDirectory("/docs")) << sink.m_strTrace;
    ASSERT_TRUE(ftp.List()) << sink.m_strTrace;
    std::vector<std::string> arrNames;
    for (const CFileStatus& entry : ftp.Entries())
        arrNames.push_back(entry.m_szFullName);
    EXPECT_THAT(arrNames, Contains("a.txt"));
    const CTempFolder local("unpacked");
    ASSERT_TRUE(ftp.Retrieve("a.txt", (local.Path() / "a.txt").string(), false, true)) << sink.m_strTrace;
    EXPECT_EQ(ReadLocal(local.Path() / "a.txt"), "hello");
    const std::string strData = RandomBytes(300 * 1024, 3);
    WriteLocal(local.Path() / "up.bin", strData);
    ASSERT_TRUE(ftp.Store((local.Path() / "up.bin").string(), "up.bin", true)) << sink.m_strTrace;
    EXPECT_TRUE(pServer->ReadFile("docs/up.bin") == strData);
    EXPECT_TRUE(ftp.Disconnect());
}

INSTANTIATE_TEST_SUITE_P(Servers, UnpackedServers, ::testing::Values("proftpd", "pure_ftpd"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return param.param; });

// proftpd with implicit TLS (TLS from the first byte): the fixture waits for its greeting after a
// handshake, and the engine logs in and lists with Implicit.
TEST(UnpackedServersTls, ProftpdWithImplicitTls) {
    CTestCertificates certificates;
    ASSERT_TRUE(certificates.Make()) << certificates.Error();
    CProftpdServer server;
    server.MakeFile("a.txt", "hello");
    server.EnableTls({.certFile = certificates.Server().certFile,
                      .keyFile = certificates.Server().keyFile,
                      .bImplicit = true,
                      .bForce = true});
    BIVANE_START_UNPACKED_OR_SKIP(server);
    CTextSink sink;
    CFtpConnectionEx ftp;
    ftp.SetEventSink(&sink);
    ftp.SetSecurity(EFtpSecurity::Implicit, {.strCaFile = certificates.CaFile().string()});
    ASSERT_TRUE(ftp.Connect(server.Host(), server.User(), server.Password(), server.Port(), true))
        << sink.m_strTrace << server.Logs();
    EXPECT_TRUE(ftp.IsTls());
    const CTempFolder local("unpacked-tls");
    ASSERT_TRUE(ftp.Retrieve("a.txt", (local.Path() / "a.txt").string(), false, true)) << sink.m_strTrace;
    EXPECT_EQ(ReadLocal(local.Path() / "a.txt"), "hello");
    EXPECT_TRUE(ftp.Disconnect());
}

// pure-ftpd answers a wrong password only after several seconds. With a line limit shorter than that
// delay (2 s here, below its least delay; 10 s by default, which the delay comes near) the refusal is still
// read: the user is told the login was refused, with the server's words, not that the server did not answer.
TEST(PureFtpdLogin, ALateRefusalOfThePasswordIsARefusal) {
    SetTextLanguage(ELanguage::English);
    CPureFtpdServer server;
    BIVANE_START_UNPACKED_OR_SKIP(server);
    CTextSink sink;
    CFtpConnectionEx ftp(SRemoteTimeouts{.replyLine = 2000ms});
    ftp.SetEventSink(&sink);
    const auto start = std::chrono::steady_clock::now();
    const SRemoteResult login =
        ftp.Connect(server.Host(), server.User(), std::string("wrong"), server.Port(), true);
    EXPECT_EQ(login.eCode, ERemoteCode::Refused);
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("pure-ftpd answered the wrong password after %.1f s\n", dSeconds);
    EXPECT_THAT(sink.m_infos, Not(Contains(std::string(Tx(FtpTexts::ReplyTimedOut))))) << sink.m_strTrace;
    EXPECT_EQ(login.nReply, 530) << sink.m_strTrace;
}
