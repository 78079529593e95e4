// The control side of an FTP login on its own, against the scripted server: what it tells the
// connection it serves (errors, notes, and the end of the login, at which the connection closes its
// data connection), and the login state it leaves.

#include "FakeFtpServer.h"

#include "ftp/FtpControl.h"
#include "ftp/FtpTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

namespace {

// What the control told, in order: "fail: <text>", "note: <text>" and "ended"; the reply lines of
// the trace apart.
class CRecordingReport final : public IFtpControlReport {
public:
    std::vector<std::string> m_told;
    std::vector<std::string> m_replies;

    void NotifyEventSink(int nCode, const std::string& strText) override {
        if (nCode == FTPEVT_REPLY)
            m_replies.push_back(strText);
    }
    void Fail(ERemoteCode eCode, const std::string& strText) override {
        (void)eCode;
        m_told.push_back("fail: " + strText);
    }
    void Note(const std::string& strText) override { m_told.push_back("note: " + strText); }
    void LoginEnded() override { m_told.push_back("ended"); }
};

// A scripted server and a control connection of its own, with short limits.
struct SControlRun {
    CFakeFtpServer server;
    CRecordingReport report;
    SRemoteTimeouts timeouts{1000ms, 3000ms, 1000ms, 1000ms};
    CCancelEvent cancel;
    CFtpControl control{report, timeouts, cancel};

    // The greeting and the user "u" let in without a password; the caller scripts what follows.
    CFakeFtpServer& Login() {
        return server.Reply("220 hi")
            .Expect("USER u")
            .Reply("230 ok")
            .Expect("SYST")
            .Reply("215 UNIX")
            .Expect("FEAT")
            .Reply("211 End");
    }
    bool Connect() {
        return server.Start() &&
               control.Login("127.0.0.1", std::string("u"), std::nullopt, server.Port(), true);
    }
};

class FtpControl : public ::testing::Test {
protected:
    void SetUp() override { SetTextLanguage(ELanguage::English); }
};

} // namespace

// Every way a login ends is told once, after the error or note that says why: the connection
// closes its data connection then. A login that ends is Disconnected.
TEST_F(FtpControl, EveryEndOfTheLoginIsToldAfterItsReason) {
    struct SCase {
        const char* pszName;
        std::function<void(CFakeFtpServer&)> fnScript; // after the login
        std::function<void(CFtpControl&)> fnRun;
        std::vector<std::string> told;
    };
    const auto noop = [](CFtpControl& control) {
        ASSERT_TRUE(control.SendCommand("NOOP"));
        EXPECT_EQ(control.ReadReply(), 0);
    };
    const SCase cases[] = {
        {"the server closes", [](CFakeFtpServer& server) { server.Expect("NOOP").Close(); }, noop, {"ended"}},
        {"a line without an end",
         [](CFakeFtpServer& server) { server.Expect("NOOP").SendEndless("y"); },
         noop,
         {"fail: " + std::string(Tx(FtpTexts::ReplyTooLong)), "ended"}},
        {"a reply that comes too late",
         [](CFakeFtpServer& server) { server.Expect("NOOP").Delay(3000ms); },
         noop,
         {"note: " + std::string(Tx(FtpTexts::ReplyTimedOut)), "ended"}},
        {"a logout",
         [](CFakeFtpServer& server) { server.Expect("QUIT").Reply("221 bye"); },
         [](CFtpControl& control) { control.Logout(); },
         {"ended"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        SControlRun run;
        c.fnScript(run.Login());
        ASSERT_TRUE(run.Connect());
        EXPECT_EQ(run.control.LoginState(), EFtpLoginState::LoggedIn);
        EXPECT_THAT(run.report.m_told, IsEmpty()) << "a login ends nothing";
        c.fnRun(run.control);
        EXPECT_THAT(run.report.m_told, ElementsAreArray(c.told));
        EXPECT_EQ(run.control.LoginState(), EFtpLoginState::Disconnected);
        EXPECT_FALSE(run.control.IsOpen());
    }
}

// A "421" the server sends on its own while the login is idle ends the login and is kept as the
// reason; the trace shows it and the close.
TEST_F(FtpControl, AnIdleLoginEndedByTheServerKeepsItsReply) {
    SControlRun run;
    run.Login().Reply("421 Idle for too long").Close();
    ASSERT_TRUE(run.Connect());
    bool bEnded = false;
    for (int i = 0; i < 200 && !bEnded; ++i) {
        bEnded = run.control.EndedWhileIdle();
        if (!bEnded)
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(bEnded);
    EXPECT_EQ(run.control.EndingReply(), "421 Idle for too long");
    EXPECT_THAT(run.report.m_told, ElementsAreArray({"ended"}));
    EXPECT_THAT(run.report.m_replies, Contains("421 Idle for too long"));
    EXPECT_THAT(run.report.m_replies, Contains(Tx(FtpTexts::ConnectionClosed)));
    EXPECT_EQ(run.control.LoginState(), EFtpLoginState::Disconnected);
}

// A login the server refuses is told as the login error and leaves nothing open; there was no data
// connection to end.
TEST_F(FtpControl, ARefusedLoginIsToldAndLeavesNothingOpen) {
    SControlRun run;
    run.server.Reply("220 hi").Expect("USER u").Reply("530 not you");
    ASSERT_TRUE(run.server.Start());
    EXPECT_FALSE(run.control.Login("127.0.0.1", std::string("u"), std::nullopt, run.server.Port(), true));
    EXPECT_THAT(run.report.m_told, ElementsAreArray({"fail: " + std::string(Tx(FtpTexts::LoginError))}));
    EXPECT_EQ(run.control.Reply(), "530 not you");
    EXPECT_EQ(run.control.LoginState(), EFtpLoginState::Disconnected);
    EXPECT_FALSE(run.control.IsOpen());
}
