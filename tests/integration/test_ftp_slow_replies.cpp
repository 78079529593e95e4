// Replies that come only when the server has done its work: the final reply after the data, the
// checksum of a whole file and the answer to PASS. They are held to SRemoteTimeouts::slowReply, not to
// the line limit of every other reply. The scripted server delays them past the line limit and within
// the longer one (the work is done and reported), and past the longer one (it still ends).

#include "FakeFtpServer.h"
#include "TempFolder.h"
#include "TestFiles.h"

#include "ftp/FtpConnectionEx.h"
#include "ftp/FtpTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;
using namespace std::chrono_literals;

namespace {

class CSlowSink : public CRemoteEventSink {
public:
    std::vector<std::string> m_errors, m_infos;
    void OnError(const std::string& s) override { m_errors.push_back(s); }
    void OnInfo(const std::string& s) override { m_infos.push_back(s); }
};

// Short limits, so that the cases stay quick: a reply line within 300 ms, a slow reply within 1.5 s.
constexpr std::chrono::milliseconds kLine{300};
constexpr std::chrono::milliseconds kSlow{1500};
// Past the line limit, well within the slow one.
constexpr std::chrono::milliseconds kLate{800};

constexpr const char* kSha256 = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";

struct SSlowCase {
    const char* pszName;
    // The script after the greeting; `delay` goes before the slow reply.
    std::function<void(CFakeFtpServer&, std::chrono::milliseconds delay)> script;
    // The operation after the login; true when it succeeded. Null: the login is the operation.
    std::function<bool(CFtpConnectionEx&, const CTempFolder&)> operation;
    bool bSucceedsInTime; // the result when the reply comes within the slow limit
};

[[maybe_unused]] void PrintTo(const SSlowCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

CFakeFtpServer& Login(CFakeFtpServer& server, const char* pszFeatures = "211 End") {
    return server.Reply("220 hi")
        .Expect("USER bob")
        .Reply("331 password please")
        .ExpectPrefix("PASS ")
        .Reply("230 logged in")
        .Expect("SYST")
        .Reply("215 UNIX Type: L8")
        .Expect("FEAT")
        .Reply(pszFeatures);
}

const SSlowCase kSlowCases[] = {
    {"final_reply_of_a_download",
     [](CFakeFtpServer& server, std::chrono::milliseconds delay) {
         Login(server)
             .Expect("TYPE I")
             .Reply("200 ok")
             .Expect("PASV")
             .Passive()
             .Expect("RETR a.bin")
             .SendData("some bytes", {.strFinalReply = ""})
             .Delay(delay)
             .Reply("226 Transfer complete.");
     },
     [](CFtpConnectionEx& ftp, const CTempFolder& local) {
         return ftp.Retrieve("a.bin", (local.Path() / "a.bin").string(), false, true) &&
                ReadLocal(local.Path() / "a.bin") == "some bytes";
     },
     true},
    {"final_reply_of_an_upload",
     [](CFakeFtpServer& server, std::chrono::milliseconds delay) {
         Login(server)
             .Expect("TYPE I")
             .Reply("200 ok")
             .Expect("PASV")
             .Passive()
             .Expect("STOR up.bin")
             .ReceiveData({.strFinalReply = ""})
             .Delay(delay)
             .Reply("226 Transfer complete.");
     },
     [](CFtpConnectionEx& ftp, const CTempFolder& local) {
         WriteLocal(local.Path() / "up.bin", "upload");
         return static_cast<bool>(ftp.Store((local.Path() / "up.bin").string(), std::nullopt, true));
     },
     true},
    {"hash_of_a_large_file",
     [](CFakeFtpServer& server, std::chrono::milliseconds delay) {
         Login(server, "211-Features:\r\n HASH SHA-256*\r\n211 End")
             .Expect("HASH big.iso")
             .Delay(delay)
             .Reply(std::string("213 SHA-256 0-4 ") + kSha256 + " big.iso");
     },
     [](CFtpConnectionEx& ftp, const CTempFolder&) {
         std::string strHex;
         return ftp.GetChecksum("big.iso", EChecksum::Sha256, strHex) && strHex == kSha256;
     },
     true},
    {"xsha256_of_a_large_file",
     [](CFakeFtpServer& server, std::chrono::milliseconds delay) {
         Login(server, "211-Features:\r\n XSHA256\r\n211 End")
             .Expect("XSHA256 big.iso")
             .Delay(delay)
             .Reply(std::string("213 ") + kSha256);
     },
     [](CFtpConnectionEx& ftp, const CTempFolder&) {
         std::string strHex;
         return ftp.GetChecksum("big.iso", EChecksum::Sha256, strHex) && strHex == kSha256;
     },
     true},
    {"password_accepted_late",
     [](CFakeFtpServer& server, std::chrono::milliseconds delay) {
         server.Reply("220 hi")
             .Expect("USER bob")
             .Reply("331 password please")
             .ExpectPrefix("PASS ")
             .Delay(delay)
             .Reply("230 logged in")
             .Expect("SYST")
             .Reply("215 UNIX Type: L8")
             .Expect("FEAT")
             .Reply("211 End");
     },
     nullptr, true},
    // A refusal delayed as pure-ftpd delays it: a login error, not a server that did not answer.
    {"password_refused_late",
     [](CFakeFtpServer& server, std::chrono::milliseconds delay) {
         server.Reply("220 hi")
             .Expect("USER bob")
             .Reply("331 password please")
             .ExpectPrefix("PASS ")
             .Delay(delay)
             .Reply("530 Login authentication failed");
     },
     nullptr, false},
};

class FtpSlowReplies : public ::testing::TestWithParam<SSlowCase> {
protected:
    void SetUp() override { SetTextLanguage(ELanguage::English); }

    // Plays the case with the slow reply `delay` late; the operation's result.
    bool Play(std::chrono::milliseconds delay) {
        GetParam().script(m_server, delay);
        EXPECT_TRUE(m_server.Start());
        m_ftp.SetEventSink(&m_sink);
        const bool bLogin = static_cast<bool>(
            m_ftp.Connect("127.0.0.1", std::string("bob"), std::string("pw"), m_server.Port(), true));
        if (!GetParam().operation)
            return bLogin;
        return bLogin && GetParam().operation(m_ftp, m_local);
    }

    CFakeFtpServer m_server;
    CSlowSink m_sink;
    CFtpConnectionEx m_ftp{SRemoteTimeouts{kLine, 3000ms, 3000ms, kSlow}};
    CTempFolder m_local{"bivane-slow-replies"};
};

} // namespace

TEST_P(FtpSlowReplies, ALateReplyWithinTheSlowLimitCounts) {
    EXPECT_EQ(Play(kLate), GetParam().bSucceedsInTime) << ::testing::PrintToString(m_sink.m_errors);
    EXPECT_THAT(m_sink.m_infos, Not(Contains(std::string(Tx(FtpTexts::ReplyTimedOut)))));
    m_server.Stop();
    EXPECT_THAT(m_server.Errors(), IsEmpty());
}

TEST_P(FtpSlowReplies, AReplyPastTheSlowLimitStillEnds) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Play(kSlow + 1500ms));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_THAT(m_sink.m_infos, Contains(std::string(Tx(FtpTexts::ReplyTimedOut))));
    // Ended by the slow limit, with generous slack, not by the script's end.
    EXPECT_LT(elapsed, kSlow + 1200ms);
}

INSTANTIATE_TEST_SUITE_P(Fake, FtpSlowReplies, ::testing::ValuesIn(kSlowCases),
                         [](const ::testing::TestParamInfo<SSlowCase>& param) {
                             return param.param.pszName;
                         });
