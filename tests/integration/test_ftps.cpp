// FTP over TLS against real vsftpd servers (explicit and implicit, with vsftpd's required session
// reuse on every data connection) and against the scripted server for the refusal of AUTH TLS; the
// checks of server certificates and the fingerprints the user trusts.

#include "FakeFtpServer.h"
#include "TempFolder.h"
#include "TestCertificates.h"
#include "TestFiles.h"
#include "VsftpdServer.h"

#include "ftp/FtpConnectionEx.h"
#include "ftp/FtpSecurity.h"
#include "ftp/FtpTexts.h"
#include "ftp/TrustedCertificates.h"
#include "settings/SettingsStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

// Everything a connection reports, in order, with the kind of each line in front.
class CTraceSink : public CRemoteEventSink {
public:
    std::vector<std::string> m_lines;
    std::vector<std::string> m_commands;
    std::vector<std::string> m_infos;
    std::vector<std::string> m_errors;
    void OnCommandSent(const std::string& s) override {
        m_commands.push_back(s);
        m_lines.push_back("<< " + s);
    }
    void OnReplyLine(const std::string& s) override { m_lines.push_back(">> " + s); }
    void OnError(const std::string& s) override {
        m_errors.push_back(s);
        m_lines.push_back("!! " + s);
    }
    void OnInfo(const std::string& s) override {
        m_infos.push_back(s);
        m_lines.push_back("-- " + s);
    }
    std::string Text() const {
        std::string strText;
        for (const std::string& strLine : m_lines)
            strText += strLine + "\n";
        return strText;
    }
    bool SentCommandStartingWith(const std::string& strPrefix) const {
        return std::any_of(m_commands.begin(), m_commands.end(),
                           [&](const std::string& s) { return s.starts_with(strPrefix); });
    }
};

// Answers with a fixed decision and keeps every question it was asked.
class CRecordingJudge : public ICertificateJudge {
public:
    explicit CRecordingJudge(ECertificateDecision eDecision) : m_eDecision(eDecision) {}
    ECertificateDecision Judge(const SCertificateCheck& check) override {
        m_checks.push_back(check);
        return m_eDecision;
    }
    ECertificateDecision m_eDecision;
    std::vector<SCertificateCheck> m_checks;
};

// The certificates are made once for every test of this file.
const CTestCertificates& Certificates() {
    static CTestCertificates* s_pCertificates = [] {
        auto* pCertificates = new CTestCertificates;
        pCertificates->Make();
        return pCertificates;
    }();
    return *s_pCertificates;
}

class FtpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Certificates().CaFile().empty()) << Certificates().Error();
        m_ftp.SetEventSink(&m_sink);
    }

    // Starts vsftpd with TLS as `tls` says (the test authority's server certificate unless named).
    void StartServer(SVsftpdTls tls) {
        if (tls.certFile.empty()) {
            tls.certFile = Certificates().Server().certFile;
            tls.keyFile = Certificates().Server().keyFile;
        }
        m_server.EnableTls(tls);
        BIVANE_START_VSFTPD_OR_SKIP(m_server);
    }

    SFtpTlsOptions Options(ICertificateJudge* pJudge = nullptr, bool bWithCa = true) {
        SFtpTlsOptions options;
        if (bWithCa)
            options.strCaFile = Certificates().CaFile().string();
        options.pTrusted = &m_trusted;
        options.pJudge = pJudge;
        return options;
    }

    bool Connect(CFtpConnectionEx& ftp, bool bPassive = true) {
        return static_cast<bool>(
            ftp.Connect(m_server.Host(), m_server.User(), m_server.Password(), m_server.Port(), bPassive));
    }

    CVsftpdServer m_server;
    CMemorySettingsStore m_store;
    CTrustedCertificates m_trusted{m_store};
    CTraceSink m_sink;
    CFtpConnectionEx m_ftp;
};

struct STransferCase {
    const char* pszName;
    EFtpSecurity eSecurity;
    bool bImplicit; // the server's implicit_ssl
    bool bForce;    // the server refuses logins and data in clear
    bool bPassive;
    bool bIPv6 = false;      // the server on ::1
    bool bTls12Only = false; // the server speaks TLS 1.2 at most
};

[[maybe_unused]] void PrintTo(const STransferCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class FtpsTransfers : public FtpsTest, public ::testing::WithParamInterface<STransferCase> {};

// Login, listing, download and upload, each byte for byte, with every data connection under TLS and
// resuming the control connection's session (vsftpd's require_ssl_reuse=YES refuses the transfer
// otherwise).
TEST_P(FtpsTransfers, LoginListDownloadUpload) {
    const STransferCase& c = GetParam();
    const std::string strData = RandomBytes(3 * 1024 * 1024 + 17, 7);
    m_server.MakeFile("pub/big.bin", strData);
    m_server.MakeFile("pub/small.txt", "hello over TLS\n");
    if (c.bIPv6 && !m_server.UseIPv6Loopback())
        GTEST_SKIP() << m_server.Error();
    StartServer({.certFile = {},
                 .keyFile = {},
                 .bImplicit = c.bImplicit,
                 .bForce = c.bForce,
                 .bTls12Only = c.bTls12Only});
    m_ftp.SetSecurity(c.eSecurity, Options());
    ASSERT_TRUE(Connect(m_ftp, c.bPassive)) << m_sink.Text() << m_server.Log();
    EXPECT_TRUE(m_ftp.IsTls());
    EXPECT_THAT(m_sink.m_errors, IsEmpty()) << m_sink.Text();
    // The trace names the protocol and the cipher right after the handshake.
    const std::string strVersion = c.bTls12Only ? "TLS 1.2, " : "TLS 1.3, ";
    EXPECT_TRUE(std::any_of(m_sink.m_infos.begin(), m_sink.m_infos.end(), [&](const std::string& s) {
        return s.starts_with(strVersion) && s.size() > 10;
    })) << m_sink.Text();
    EXPECT_EQ(m_sink.SentCommandStartingWith("AUTH TLS"), c.eSecurity != EFtpSecurity::Implicit);
    EXPECT_TRUE(m_sink.SentCommandStartingWith("PROT P")) << m_sink.Text();
    EXPECT_THAT(m_ftp.ServerCertificate().strSubject, HasSubstr("server"));

    ASSERT_TRUE(m_ftp.SetCurrentDirectory("/pub")) << m_sink.Text();
    ASSERT_TRUE(m_ftp.List()) << m_sink.Text();
    std::vector<std::string> arrNames;
    for (const CFileStatus& entry : m_ftp.Entries())
        arrNames.push_back(entry.m_szFullName);
    std::sort(arrNames.begin(), arrNames.end());
    EXPECT_THAT(arrNames, ElementsAre("big.bin", "small.txt"));

    CTempFolder local("ftps");
    ASSERT_TRUE(m_ftp.Retrieve("big.bin", (local.Path() / "big.bin").string(), false, true)) << m_sink.Text();
    EXPECT_TRUE(ReadLocal(local.Path() / "big.bin") == strData) << "the download differs";
    ASSERT_TRUE(m_ftp.Retrieve("small.txt", (local.Path() / "small.txt").string(), false, true));
    EXPECT_EQ(ReadLocal(local.Path() / "small.txt"), "hello over TLS\n");

    const std::string strUpload = RandomBytes(2 * 1024 * 1024 + 5, 11);
    {
        std::ofstream out(local.Path() / "up.bin", std::ios::binary);
        out << strUpload;
    }
    ASSERT_TRUE(m_ftp.Store((local.Path() / "up.bin").string(), "up.bin", true)) << m_sink.Text();
    EXPECT_TRUE(m_server.ReadFile("pub/up.bin") == strUpload) << "the upload differs";
    // An empty upload: only the close_notify ends it.
    { std::ofstream out(local.Path() / "empty.bin", std::ios::binary); }
    ASSERT_TRUE(m_ftp.Store((local.Path() / "empty.bin").string(), "empty.bin", true)) << m_sink.Text();
    EXPECT_EQ(m_server.ReadFile("pub/empty.bin"), "");
    EXPECT_THAT(m_sink.m_errors, IsEmpty()) << m_sink.Text();
    EXPECT_TRUE(m_ftp.Disconnect());
}

const STransferCase kTransferCases[] = {
    {"explicit_passive", EFtpSecurity::ExplicitIfOffered, false, false, true},
    {"explicit_active", EFtpSecurity::ExplicitIfOffered, false, false, false},
    {"explicit_required_forced_passive", EFtpSecurity::ExplicitRequired, false, true, true},
    {"explicit_required_forced_active", EFtpSecurity::ExplicitRequired, false, true, false},
    {"implicit_passive", EFtpSecurity::Implicit, true, true, true},
    {"implicit_active", EFtpSecurity::Implicit, true, false, false},
    // On ::1 the data connections go by EPSV and EPRT, and the certificate is checked for the IPv6
    // address.
    {"ipv6_explicit_passive", EFtpSecurity::ExplicitRequired, false, true, true, true},
    {"ipv6_explicit_active", EFtpSecurity::ExplicitIfOffered, false, false, false, true},
    {"ipv6_implicit_passive", EFtpSecurity::Implicit, true, true, true, true},
    // A TLS 1.2 session is resumed by its id, by every data connection.
    {"tls12_explicit_passive", EFtpSecurity::ExplicitRequired, false, true, true, false, true},
    {"tls12_implicit_active", EFtpSecurity::Implicit, true, true, false, false, true},
};

INSTANTIATE_TEST_SUITE_P(Vsftpd, FtpsTransfers, ::testing::ValuesIn(kTransferCases),
                         [](const ::testing::TestParamInfo<STransferCase>& param) {
                             return param.param.pszName;
                         });

// Certificates that do not verify: the judge is asked with the problems found, and a rejection ends
// the login before the user name goes out.
struct SCertificateCase {
    const char* pszName;
    const STestCertificate& (CTestCertificates::*certificate)() const;
    bool bWithCa;
    std::vector<ECertificateProblem> expected;
};

[[maybe_unused]] void PrintTo(const SCertificateCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class FtpsCertificates : public FtpsTest, public ::testing::WithParamInterface<SCertificateCase> {};

TEST_P(FtpsCertificates, JudgeIsAskedAndRejectionEndsTheLoginBeforeUser) {
    const SCertificateCase& c = GetParam();
    const STestCertificate& certificate = (Certificates().*c.certificate)();
    StartServer({.certFile = certificate.certFile, .keyFile = certificate.keyFile});
    CRecordingJudge judge(ECertificateDecision::Reject);
    m_ftp.SetSecurity(EFtpSecurity::ExplicitRequired, Options(&judge, c.bWithCa));
    EXPECT_FALSE(Connect(m_ftp)) << m_sink.Text();
    ASSERT_EQ(judge.m_checks.size(), 1u) << m_sink.Text();
    const SCertificateCheck& check = judge.m_checks[0];
    EXPECT_EQ(check.problems, c.expected);
    EXPECT_EQ(check.strHost, m_server.Host());
    EXPECT_EQ(check.nPort, m_server.Port());
    EXPECT_THAT(check.certificate.strSha256, ::testing::MatchesRegex("([0-9A-F]{2}:){31}[0-9A-F]{2}"));
    EXPECT_LT(check.certificate.nNotBefore, check.certificate.nNotAfter);
    EXPECT_TRUE(check.strTrustedSha256.empty());
    EXPECT_FALSE(m_sink.SentCommandStartingWith("USER")) << m_sink.Text();
    EXPECT_FALSE(m_sink.SentCommandStartingWith("PASS")) << m_sink.Text();
    EXPECT_THAT(m_sink.m_errors,
                Contains(FormatText(FtpTexts::CertificateRejected, CertificateProblemsText(c.expected))))
        << m_sink.Text();
    EXPECT_FALSE(m_trusted.Find(m_server.Host(), m_server.Port()));
}

const SCertificateCase kCertificateCases[] = {
    {"wrong_host", &CTestCertificates::WrongHost, true, {ECertificateProblem::HostMismatch}},
    {"self_signed", &CTestCertificates::SelfSigned, true, {ECertificateProblem::Untrusted}},
    {"unknown_authority", &CTestCertificates::Server, false, {ECertificateProblem::Untrusted}},
    {"expired", &CTestCertificates::Expired, true, {ECertificateProblem::NotValidNow}},
};

INSTANTIATE_TEST_SUITE_P(Vsftpd, FtpsCertificates, ::testing::ValuesIn(kCertificateCases),
                         [](const ::testing::TestParamInfo<SCertificateCase>& param) {
                             return param.param.pszName;
                         });

TEST_F(FtpsTest, WithoutJudgeAnUntrustedCertificateIsRefused) {
    StartServer(
        {.certFile = Certificates().SelfSigned().certFile, .keyFile = Certificates().SelfSigned().keyFile});
    m_ftp.SetSecurity(EFtpSecurity::ExplicitIfOffered, Options(nullptr));
    EXPECT_FALSE(Connect(m_ftp));
    EXPECT_FALSE(m_sink.SentCommandStartingWith("USER")) << m_sink.Text();
}

// Trusted always: stored, accepted silently from then on; once the server shows another certificate
// the judge is asked again, told what was trusted before.
TEST_F(FtpsTest, TrustAlwaysIsStoredAndAChangedCertificateIsAskedAbout) {
    const STestCertificate& first = Certificates().SelfSigned();
    StartServer({.certFile = first.certFile, .keyFile = first.keyFile});
    CRecordingJudge trustAlways(ECertificateDecision::TrustAlways);
    m_ftp.SetSecurity(EFtpSecurity::ExplicitRequired, Options(&trustAlways));
    ASSERT_TRUE(Connect(m_ftp)) << m_sink.Text();
    ASSERT_EQ(trustAlways.m_checks.size(), 1u);
    const std::string strFingerprint = trustAlways.m_checks[0].certificate.strSha256;
    EXPECT_EQ(m_store.ReadString("TrustedCertificates", "127.0.0.1:" + std::to_string(m_server.Port())),
              strFingerprint);
    // The data connections present the same certificate: no further question.
    EXPECT_TRUE(m_ftp.List().Listed()) << m_sink.Text();
    EXPECT_EQ(trustAlways.m_checks.size(), 1u);
    m_ftp.Disconnect();

    CRecordingJudge never(ECertificateDecision::Reject);
    CTraceSink sink2;
    CFtpConnectionEx again;
    again.SetEventSink(&sink2);
    again.SetSecurity(EFtpSecurity::ExplicitRequired, Options(&never));
    ASSERT_TRUE(Connect(again)) << sink2.Text();
    EXPECT_THAT(never.m_checks, IsEmpty());
    again.Disconnect();

    m_server.Stop();
    const STestCertificate& second = Certificates().SelfSignedOther();
    StartServer({.certFile = second.certFile, .keyFile = second.keyFile});
    CTraceSink sink3;
    CFtpConnectionEx changed;
    changed.SetEventSink(&sink3);
    changed.SetSecurity(EFtpSecurity::ExplicitRequired, Options(&never));
    // The restarted server listens on another port, whose fingerprint is not stored: carry it over.
    m_trusted.Trust(m_server.Host(), m_server.Port(), strFingerprint);
    EXPECT_FALSE(Connect(changed)) << sink3.Text();
    ASSERT_EQ(never.m_checks.size(), 1u);
    EXPECT_EQ(never.m_checks[0].problems,
              (std::vector{ECertificateProblem::Untrusted, ECertificateProblem::Changed}));
    EXPECT_EQ(never.m_checks[0].strTrustedSha256, strFingerprint);
    EXPECT_NE(never.m_checks[0].certificate.strSha256, strFingerprint);
    EXPECT_FALSE(sink3.SentCommandStartingWith("USER")) << sink3.Text();
    // Rejected: what was trusted stays.
    EXPECT_EQ(m_trusted.Find(m_server.Host(), m_server.Port()), strFingerprint);
}

// An implicit-TLS port reached in plain FTP or with AUTH TLS (ftp://, ftpes://): the server waits for
// the client's hello and sends no greeting. The login ends after the greeting's limit and says to use
// ftps://, instead of that the server did not answer; nothing of the login is sent.
TEST_F(FtpsTest, AnImplicitTlsPortReachedWithoutImplicitTlsSaysToUseFtps) {
    StartServer({.certFile = {}, .keyFile = {}, .bImplicit = true});
    for (const EFtpSecurity eSecurity : {EFtpSecurity::Plain, EFtpSecurity::ExplicitRequired}) {
        CTraceSink sink;
        CFtpConnectionEx ftp(SRemoteTimeouts{.replyLine = std::chrono::milliseconds(1000)});
        ftp.SetEventSink(&sink);
        ftp.SetSecurity(eSecurity, Options());
        EXPECT_FALSE(Connect(ftp));
        ASSERT_FALSE(sink.m_errors.empty());
        EXPECT_EQ(sink.m_errors.back(),
                  FormatText(FtpTexts::LoginErrorBecause, Tx(FtpTexts::ServerSpeaksTls)))
            << sink.Text();
        EXPECT_FALSE(sink.SentCommandStartingWith("USER")) << sink.Text();
        EXPECT_FALSE(sink.SentCommandStartingWith("AUTH")) << sink.Text();
    }
}

// A certificate trusted always that has since expired is asked about again, every time, the judge told
// it is out of date; the fingerprint stays stored (it is the same certificate).
TEST_F(FtpsTest, AnExpiredCertificateTrustedAlwaysIsAskedAboutAgain) {
    const STestCertificate& expired = Certificates().Expired();
    StartServer({.certFile = expired.certFile, .keyFile = expired.keyFile});
    CRecordingJudge trustAlways(ECertificateDecision::TrustAlways);
    m_ftp.SetSecurity(EFtpSecurity::ExplicitRequired, Options(&trustAlways));
    ASSERT_TRUE(Connect(m_ftp)) << m_sink.Text();
    ASSERT_EQ(trustAlways.m_checks.size(), 1u);
    const std::string strFingerprint = trustAlways.m_checks[0].certificate.strSha256;
    ASSERT_EQ(m_trusted.Find(m_server.Host(), m_server.Port()), strFingerprint);
    m_ftp.Disconnect();

    struct SLater {
        ECertificateDecision eDecision;
        bool bLogsIn;
    };
    for (const SLater later :
         {SLater{ECertificateDecision::Reject, false}, SLater{ECertificateDecision::TrustOnce, true},
          SLater{ECertificateDecision::TrustAlways, true}}) {
        CRecordingJudge judge(later.eDecision);
        CTraceSink sink;
        CFtpConnectionEx again;
        again.SetEventSink(&sink);
        again.SetSecurity(EFtpSecurity::ExplicitRequired, Options(&judge));
        EXPECT_EQ(Connect(again), later.bLogsIn) << sink.Text();
        ASSERT_EQ(judge.m_checks.size(), 1u) << sink.Text();
        EXPECT_EQ(judge.m_checks[0].problems, std::vector{ECertificateProblem::NotValidNow});
        EXPECT_EQ(judge.m_checks[0].certificate.strSha256, strFingerprint);
        EXPECT_EQ(sink.SentCommandStartingWith("USER"), later.bLogsIn) << sink.Text();
        EXPECT_EQ(m_trusted.Find(m_server.Host(), m_server.Port()), strFingerprint);
        again.Disconnect();
    }
}

TEST_F(FtpsTest, TrustOnceAcceptsThisLoginOnly) {
    m_server.MakeFile("a.txt", "abc");
    const STestCertificate& certificate = Certificates().SelfSigned();
    StartServer({.certFile = certificate.certFile, .keyFile = certificate.keyFile, .bForce = true});
    CRecordingJudge once(ECertificateDecision::TrustOnce);
    m_ftp.SetSecurity(EFtpSecurity::ExplicitRequired, Options(&once));
    ASSERT_TRUE(Connect(m_ftp)) << m_sink.Text();
    CTempFolder local("ftps");
    ASSERT_TRUE(m_ftp.Retrieve("a.txt", (local.Path() / "a.txt").string(), false, true)) << m_sink.Text();
    EXPECT_EQ(ReadLocal(local.Path() / "a.txt"), "abc");
    EXPECT_EQ(once.m_checks.size(), 1u) << "the data connection asked again";
    EXPECT_FALSE(m_trusted.Find(m_server.Host(), m_server.Port()));
    m_ftp.Disconnect();
    ASSERT_TRUE(Connect(m_ftp)) << m_sink.Text();
    EXPECT_EQ(once.m_checks.size(), 2u) << "a new login asks again";
}

// The password never goes out in clear when TLS is required; a server that refuses AUTH TLS gets no
// USER and no PASS. When TLS is only wanted, the login goes on in clear and the trace says so.
TEST(FtpsScript, RefusedAuthTls) {
    struct SCase {
        const char* pszName;
        EFtpSecurity eSecurity;
        bool bLoggedIn;
    };
    const SCase arrCases[] = {
        {"required", EFtpSecurity::ExplicitRequired, false},
        {"if_offered", EFtpSecurity::ExplicitIfOffered, true},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        CFakeFtpServer server;
        server.Reply("220 fake").Expect("AUTH TLS").Reply("500 AUTH not understood");
        if (c.bLoggedIn)
            server.Expect("USER bob")
                .Reply("331 pw")
                .ExpectPrefix("PASS ")
                .Reply("230 ok")
                .Expect("SYST")
                .Reply("215 UNIX Type: L8")
                .Expect("FEAT")
                .Reply("211 End")
                .Expect("QUIT")
                .Reply("221 bye");
        ASSERT_TRUE(server.Start());
        CTraceSink sink;
        CFtpConnectionEx ftp;
        ftp.SetEventSink(&sink);
        ftp.SetSecurity(c.eSecurity);
        EXPECT_EQ(static_cast<bool>(ftp.Connect(server.Host(), std::string("bob"), std::string("secret"),
                                                server.Port(), true)),
                  c.bLoggedIn)
            << sink.Text();
        EXPECT_FALSE(ftp.IsTls());
        ftp.Disconnect();
        server.Stop();
        std::vector<std::string> arrCommands = server.Commands();
        if (c.bLoggedIn) {
            EXPECT_THAT(arrCommands,
                        ElementsAre("AUTH TLS", "USER bob", "PASS secret", "SYST", "FEAT", "QUIT"));
            EXPECT_THAT(sink.m_infos, Contains(Tx(FtpTexts::TlsNotOfferedPlain))) << sink.Text();
        } else {
            EXPECT_THAT(arrCommands, ElementsAre("AUTH TLS"));
            EXPECT_THAT(sink.m_errors, Contains(Tx(FtpTexts::TlsNotOffered))) << sink.Text();
        }
        EXPECT_THAT(server.Errors(), IsEmpty());
    }
}

// A server that says yes to AUTH TLS and then never speaks TLS: the handshake ends at the connect limit,
// or at once when the connection is cancelled, like every other wait.
TEST(FtpsScript, StalledHandshakeEndsByTheLimitOrByCancel) {
    struct SCase {
        const char* pszName;
        bool bCancel;
    };
    // Far below the stall and the long limit, far above the short one and the cancel's delay.
    constexpr auto kBound = std::chrono::seconds(8);
    for (const SCase& c : {SCase{"time_limit", false}, SCase{"cancel", true}}) {
        SCOPED_TRACE(c.pszName);
        CFakeFtpServer server;
        server.Reply("220 fake").Expect("AUTH TLS").Reply("234 go ahead").Delay(std::chrono::seconds(15));
        ASSERT_TRUE(server.Start());
        SRemoteTimeouts timeouts;
        timeouts.connect = c.bCancel ? std::chrono::milliseconds(60000) : std::chrono::milliseconds(500);
        CTraceSink sink;
        CFtpConnectionEx ftp(timeouts);
        ftp.SetEventSink(&sink);
        ftp.SetSecurity(EFtpSecurity::ExplicitRequired);
        std::jthread canceller;
        if (c.bCancel)
            canceller = std::jthread([&ftp] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                ftp.Cancel();
            });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(
            ftp.Connect(server.Host(), std::string("bob"), std::string("secret"), server.Port(), true));
        EXPECT_LT(std::chrono::steady_clock::now() - start, kBound);
        const std::string strExpected =
            c.bCancel ? Tx(FtpTexts::Cancelled)
                      : FormatText(FtpTexts::TlsHandshakeFailed, Tx(FtpTexts::ReplyTimedOut));
        EXPECT_THAT(sink.m_errors, Contains(strExpected)) << sink.Text();
        EXPECT_FALSE(sink.SentCommandStartingWith("USER"));
        server.Stop();
        // What follows AUTH TLS is the client's hello, which the scripted server takes for lines.
        const std::vector<std::string> arrCommands = server.Commands();
        ASSERT_FALSE(arrCommands.empty());
        EXPECT_EQ(arrCommands[0], "AUTH TLS");
        EXPECT_THAT(arrCommands, Not(Contains(::testing::StartsWith("USER"))));
        EXPECT_THAT(arrCommands, Not(Contains(::testing::StartsWith("PASS"))));
    }
}

// Plain stays what it always was: no AUTH on the wire.
TEST(FtpsScript, PlainSendsNoAuth) {
    CFakeFtpServer server;
    server.Reply("220 fake")
        .Expect("USER bob")
        .Reply("230 ok")
        .Expect("SYST")
        .Reply("215 UNIX Type: L8")
        .Expect("FEAT")
        .Reply("211 End")
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(server.Start());
    CFtpConnectionEx ftp;
    ftp.SetSecurity(EFtpSecurity::Plain);
    ASSERT_TRUE(ftp.Connect(server.Host(), std::string("bob"), std::nullopt, server.Port(), true));
    ftp.Disconnect();
    server.Stop();
    EXPECT_THAT(server.Commands(), ElementsAre("USER bob", "SYST", "FEAT", "QUIT"));
}

} // namespace
