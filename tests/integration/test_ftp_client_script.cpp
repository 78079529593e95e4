// The FTP client against the scripted server: exact command transcripts and the protocol's edge cases.

#include "FakeFtpServer.h"
#include "TempFolder.h"

#include "ftp/FtpConnectionEx.h"
#include "ftp/FtpTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Everything the connection reports, kept in order.
class CRecordingSink : public CRemoteEventSink {
public:
    std::vector<std::string> m_commands, m_replies, m_listLines, m_errors, m_infos;

    void OnCommandSent(const std::string& s) override { m_commands.push_back(s); }
    void OnReplyLine(const std::string& s) override { m_replies.push_back(s); }
    void OnListLine(const std::string& s) override { m_listLines.push_back(s); }
    void OnError(const std::string& s) override { m_errors.push_back(s); }
    void OnInfo(const std::string& s) override { m_infos.push_back(s); }
};

// The FEAT reply of a server that lists nothing beyond RFC 959.
constexpr const char* kNoFeatures = "211 End";

// Short limits: the tests that wait for a time-out must not take ten seconds each.
SRemoteTimeouts ShortTimeouts() {
    return {1000ms, 3000ms, 1000ms, 1000ms};
}

// A scripted server with a client of its own, for the tests that play one script per table row.
struct SScriptedRun {
    CFakeFtpServer server;
    CRecordingSink sink;
    CFtpConnectionEx ftp{ShortTimeouts()};

    SScriptedRun() { ftp.SetEventSink(&sink); }
    // The greeting, and the user "u" let in without a password; FEAT last unless bFeat is false (the
    // caller scripts what comes between).
    CFakeFtpServer& Login(const char* pszSyst = "215 UNIX", bool bFeat = true) {
        server.Reply("220 hi").Expect("USER u").Reply("230 ok").Expect("SYST").Reply(pszSyst);
        return bFeat ? server.Expect("FEAT").Reply(kNoFeatures) : server;
    }
    bool Connect(bool bPassive = true) {
        return server.Start() &&
               ftp.Connect("127.0.0.1", std::string("u"), std::nullopt, server.Port(), bPassive);
    }
};

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& strData) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << strData;
}

class FtpClientScript : public ::testing::Test {
protected:
    void SetUp() override {
        SetTextLanguage(ELanguage::Chinese);
        m_ftp.SetEventSink(&m_sink);
    }

    // The login every test begins with.
    CFakeFtpServer& Login() {
        return m_server.Reply("220 fake ready")
            .Expect("USER bob")
            .Reply("331 password please")
            .ExpectPrefix("PASS ")
            .Reply("230 logged in")
            .Expect("SYST")
            .Reply("215 UNIX Type: L8")
            .Expect("FEAT")
            .Reply(kNoFeatures);
    }

    bool Connect(bool bPassive = true) {
        EXPECT_TRUE(m_server.Start());
        return static_cast<bool>(
            m_ftp.Connect("127.0.0.1", std::string("bob"), std::string("secret"), m_server.Port(), bPassive));
    }

    // The commands after the login's USER, PASS, SYST and FEAT.
    std::vector<std::string> CommandsAfterLogin() {
        m_server.Stop();
        std::vector<std::string> commands = m_server.Commands();
        return commands.size() >= 4 ? std::vector<std::string>(commands.begin() + 4, commands.end())
                                    : commands;
    }

    CFakeFtpServer m_server;
    CRecordingSink m_sink;
    CFtpConnectionEx m_ftp{ShortTimeouts()};
    CTempFolder m_local{"bivane-ftp-script"};
};

} // namespace

TEST_F(FtpClientScript, LoginSendsUserPassSystAndMasksThePassword) {
    Login();
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(m_ftp.IsConnected());
    EXPECT_EQ(m_ftp.SystemType(), "UNIX");
    EXPECT_THAT(m_sink.m_commands, ElementsAre("USER bob", "PASS ****", "SYST", "FEAT"));
    m_server.Stop();
    EXPECT_THAT(m_server.Commands(), ElementsAre("USER bob", "PASS secret", "SYST", "FEAT"));
}

// The login state each command went out in: Connecting until the server took the login, LoggedIn
// from then on, Disconnected once it has ended.
TEST_F(FtpClientScript, LoginStateFollowsTheLogin) {
    struct CStateSink : CRemoteEventSink {
        const CFtpConnectionEx* pFtp = nullptr;
        std::vector<std::pair<std::string, EFtpLoginState>> sent;
        void OnCommandSent(const std::string& strText) override {
            sent.emplace_back(strText, pFtp->LoginState());
        }
    } sink;
    sink.pFtp = &m_ftp;
    m_ftp.SetEventSink(&sink);
    EXPECT_EQ(m_ftp.LoginState(), EFtpLoginState::Disconnected);
    Login().Expect("QUIT").Reply("221 bye");
    ASSERT_TRUE(Connect());
    EXPECT_EQ(m_ftp.LoginState(), EFtpLoginState::LoggedIn);
    EXPECT_TRUE(m_ftp.Disconnect());
    EXPECT_EQ(m_ftp.LoginState(), EFtpLoginState::Disconnected);
    using S = EFtpLoginState;
    EXPECT_THAT(sink.sent, ElementsAre(std::pair{std::string("USER bob"), S::Connecting},
                                       std::pair{std::string("PASS ****"), S::Connecting},
                                       std::pair{std::string("SYST"), S::LoggedIn},
                                       std::pair{std::string("FEAT"), S::LoggedIn},
                                       std::pair{std::string("QUIT"), S::LoggedIn}));
}

TEST_F(FtpClientScript, UserAcceptedWithoutPassword) {
    m_server.Reply("220 hi")
        .Expect("USER bob")
        .Reply("230 no password needed")
        .Expect("SYST")
        .Reply("500 what")
        .Expect("FEAT")
        .Reply("500 what");
    ASSERT_TRUE(Connect());
    EXPECT_EQ(m_ftp.SystemType(), "UNIX") << "a refused SYST means UNIX";
    m_server.Stop();
    EXPECT_THAT(m_server.Commands(), ElementsAre("USER bob", "SYST", "FEAT"));
}

// A login that fails says why: the server's reply when there is one (kept as the last reply), else
// what happened, in the login error itself.
TEST_F(FtpClientScript, LoginFailures) {
    struct SCase {
        const char* pszName;
        std::function<void(CFakeFtpServer&)> script;
        // The commands the server got; for a silent server only that none is USER (it gets a TLS
        // hello, which it cannot read as commands).
        std::vector<std::string> commands;
        std::string strReply; // the result's reply
        std::string strError; // the result's text, and the last error of the trace
        ERemoteCode eCode;
    };
    const SCase cases[] = {
        {"password refused",
         [](CFakeFtpServer& s) {
             s.Reply("220 hi").Expect("USER bob").Reply("331 pw").ExpectPrefix("PASS ").Reply("530 no");
         },
         {"USER bob", "PASS pw"},
         "530 no",
         "登入錯誤",
         ERemoteCode::Refused},
        // The greeting is the refusal (too many connections); nothing is sent after it.
        {"421 greeting then a close",
         [](CFakeFtpServer& s) { s.Reply("421 Too many connections").Close(); },
         {},
         "421 Too many connections",
         "登入錯誤",
         ERemoteCode::Refused},
        {"closed after USER",
         [](CFakeFtpServer& s) { s.Reply("220 hi").Expect("USER bob").Close(); },
         {"USER bob"},
         "",
         "登入錯誤：伺服器在 USER 之後關閉了連線",
         ERemoteCode::Lost},
        {"closed after PASS",
         [](CFakeFtpServer& s) {
             s.Reply("220 hi").Expect("USER bob").Reply("331 pw").ExpectPrefix("PASS ").Close();
         },
         {"USER bob", "PASS pw"},
         "",
         "登入錯誤：伺服器在 PASS 之後關閉了連線",
         ERemoteCode::Lost},
        {"no answer to USER",
         [](CFakeFtpServer& s) { s.Reply("220 hi").Expect("USER bob").Delay(3000ms); },
         {"USER bob"},
         "",
         "登入錯誤：等待伺服器回應逾時",
         ERemoteCode::TimedOut},
        // No greeting within the line limit: the login ends there, USER is never sent.
        {"silent server: no greeting, no USER",
         [](CFakeFtpServer& s) { s.Delay(3000ms); },
         {"(no USER)"},
         "",
         "登入錯誤：1 秒內沒有收到伺服器的歡迎訊息",
         ERemoteCode::TimedOut},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CFakeFtpServer server;
        CRecordingSink sink;
        CFtpConnectionEx ftp(ShortTimeouts());
        ftp.SetEventSink(&sink);
        c.script(server);
        ASSERT_TRUE(server.Start());
        const SRemoteResult login =
            ftp.Connect("127.0.0.1", std::string("bob"), std::string("pw"), server.Port(), true);
        EXPECT_FALSE(login);
        EXPECT_EQ(login.eCode, c.eCode);
        EXPECT_FALSE(ftp.IsConnected());
        EXPECT_EQ(ftp.LoginState(), EFtpLoginState::Disconnected);
        ASSERT_FALSE(sink.m_errors.empty());
        EXPECT_EQ(sink.m_errors.back(), c.strError);
        EXPECT_EQ(login.strText, c.strError);
        EXPECT_EQ(login.strReply, c.strReply);
        server.Stop();
        const std::vector<std::string> commands = server.Commands();
        if (c.commands == std::vector<std::string>{"(no USER)"})
            EXPECT_TRUE(std::none_of(commands.begin(), commands.end(),
                                     [](const std::string& s) { return s.starts_with("USER"); }));
        else
            EXPECT_EQ(commands, c.commands);
    }
}

TEST_F(FtpClientScript, PasswordWithoutUserFailsBeforeConnecting) {
    m_server.Reply("220 hi");
    ASSERT_TRUE(m_server.Start());
    const SRemoteResult login =
        m_ftp.Connect("127.0.0.1", std::nullopt, std::string("pw"), m_server.Port(), true);
    EXPECT_EQ(login.eCode, ERemoteCode::Invalid);
    EXPECT_EQ(login.strText, "帳號錯誤");
    EXPECT_THAT(m_sink.m_errors, ElementsAre("帳號錯誤"));
    m_server.Stop();
    EXPECT_EQ(m_server.ConnectionCount(), 0);
}

TEST_F(FtpClientScript, NothingListensThere) {
    CFakeFtpServer unused;
    ASSERT_TRUE(unused.Start());
    int nPort = unused.Port();
    unused.Stop(); // the port is closed now
    const SRemoteResult login =
        m_ftp.Connect("127.0.0.1", std::string("bob"), std::string("pw"), nPort, true);
    EXPECT_EQ(login.eCode, ERemoteCode::Lost);
    EXPECT_EQ(login.strText, "無法連線");
    EXPECT_EQ(login.strNote, std::strerror(ECONNREFUSED)) << "why, for the trace and volmar-ftp";
    EXPECT_THAT(m_sink.m_errors, ElementsAre("無法連線"));
}

TEST_F(FtpClientScript, RepliesAreReadByTheMultiLineRules) {
    struct SCase {
        const char* pszName;
        std::string strSent;
        int nCode;
        std::string strText;
    };
    const SCase cases[] = {
        {"three lines", "220-Welcome\r\n220-second line\r\n220 ready", 220,
         "220-Welcome\n220-second line\n220 ready"},
        {"another code inside is a continuation", "220-a\r\n230 x\r\n220 end", 220, "220-a\n230 x\n220 end"},
        {"exactly three characters", "200", 200, "200"},
        {"lines end in LF alone", "211-one\n211 two", 211, "211-one\n211 two"},
        {"continuation without a code", "214-Help\r\n  USER PASS\r\n214 done", 214,
         "214-Help\n  USER PASS\n214 done"},
        {"a short line is joined without a separator", "ab\r\n250 ok", 0, "ab250 ok"},
    };
    Login();
    for (const SCase& c : cases)
        m_server.Expect("NOOP").Send(c.strSent + "\r\n");
    ASSERT_TRUE(Connect());
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const SRemoteResult answer = m_ftp.Quote("NOOP");
        EXPECT_TRUE(answer) << "a reply came";
        EXPECT_EQ(answer.nReply, c.nCode);
        EXPECT_EQ(answer.strReply, c.strText);
    }
}

TEST_F(FtpClientScript, ReplyTimesOutAndKeepsWhatCame) {
    Login().Expect("NOOP").Send("250-first line\r\n").Delay(3000ms);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(m_ftp.SendCommand("NOOP"));
    auto start = std::chrono::steady_clock::now();
    double dCpuBefore = ThreadCpuSeconds();
    EXPECT_EQ(m_ftp.ReadReply(), 250) << "the code of what was read so far";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2900ms)
        << "the line deadline, not the server, ended it";
    // About a second of waiting: a loop that polled without sleeping would burn most of it.
    EXPECT_LT(ThreadCpuSeconds() - dCpuBefore, 0.3) << "the wait must block, not spin";
}

TEST_F(FtpClientScript, SimpleCommandsSendWhatTheyShould) {
    Login()
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("CWD /a b")
        .Reply("250 ok")
        .Expect("TYPE I")
        .Reply("200 binary")
        .Expect("MKD new")
        .Reply("257 \"/new\" created")
        .Expect("RNFR old")
        .Reply("350 go on")
        .Expect("RNTO new 100%")
        .Reply("250 renamed")
        .Expect("RNFR missing")
        .Reply("550 no such file")
        .Expect("DELE f")
        .Reply("250 deleted")
        .Expect("RMD d")
        .Reply("250 removed")
        .Expect("PWD")
        .Reply("257 \"/home/my \"\"quoted\"\" dir\" is current")
        .Expect("PWD")
        .Reply("257 no quotes here");
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(m_ftp.SetCurrentDirectory(""));
    EXPECT_TRUE(m_ftp.SetCurrentDirectory("/a b"));
    EXPECT_TRUE(m_ftp.SetTransferType('i'));
    EXPECT_FALSE(m_ftp.SetTransferType('X'));
    EXPECT_TRUE(m_ftp.CreateDirectory("new"));
    EXPECT_TRUE(m_ftp.Rename("old", "new 100%"));
    EXPECT_FALSE(m_ftp.Rename("missing", "x")) << "RNTO only after 350";
    EXPECT_TRUE(m_ftp.Remove("f"));
    EXPECT_TRUE(m_ftp.RemoveDirectory("d"));
    std::string strPath;
    EXPECT_TRUE(m_ftp.GetCurrentDirectory(strPath));
    EXPECT_EQ(strPath, "/home/my \"quoted\" dir");
    EXPECT_FALSE(m_ftp.GetCurrentDirectory(strPath));
    EXPECT_THAT(m_sink.m_errors, ElementsAre("無效傳輸類型")) << "refusals raise no event";
    EXPECT_THAT(m_sink.m_commands, Contains("RNTO new 100%")) << "a % is sent and traced as it is";
    EXPECT_THAT(CommandsAfterLogin(),
                ElementsAre("CWD /", "CWD /a b", "TYPE I", "MKD new", "RNFR old", "RNTO new 100%",
                            "RNFR missing", "DELE f", "RMD d", "PWD", "PWD"));
}

TEST_F(FtpClientScript, NotConnectedTextsAndNothingSent) {
    struct SCase {
        const char* pszName;
        std::function<SRemoteResult(CFtpConnectionEx&)> call;
        const char* pszError;
    };
    std::string strPath;
    const SCase cases[] = {
        {"CWD", [](CFtpConnectionEx& f) { return f.SetCurrentDirectory("/"); }, "尚未連線"},
        {"MKD", [](CFtpConnectionEx& f) { return f.CreateDirectory("x"); }, "Not connected"},
        {"DELE", [](CFtpConnectionEx& f) { return f.Remove("x"); }, "Not connected"},
        {"RMD", [](CFtpConnectionEx& f) { return f.RemoveDirectory("x"); }, "尚未連線"},
        {"PWD", [&](CFtpConnectionEx& f) { return f.GetCurrentDirectory(strPath); }, "尚未連線"},
        {"TYPE", [](CFtpConnectionEx& f) { return f.SetTransferType('I'); }, "尚未連線"},
        {"LIST", [](CFtpConnectionEx& f) { return f.List(); }, "尚未連線"},
        {"RETR", [](CFtpConnectionEx& f) { return f.Retrieve("a", "/tmp/never-written", false, true); },
         "尚未連線"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CRecordingSink sink;
        CFtpConnectionEx ftp;
        ftp.SetEventSink(&sink);
        const SRemoteResult result = c.call(ftp);
        EXPECT_FALSE(result);
        EXPECT_EQ(result.eCode, ERemoteCode::NotConnected);
        EXPECT_EQ(result.strText, c.pszError);
        EXPECT_THAT(sink.m_errors, ElementsAre(c.pszError));
        EXPECT_THAT(sink.m_commands, IsEmpty());
    }
}

TEST_F(FtpClientScript, CommandWithALineBreakIsRefused) {
    Login();
    ASSERT_TRUE(Connect());
    EXPECT_FALSE(m_ftp.Remove("a\r\nDELE b"));
    EXPECT_EQ(m_sink.m_errors.size(), 1u);
    EXPECT_THAT(CommandsAfterLogin(), IsEmpty());
}

TEST_F(FtpClientScript, ServerClosingIsNoticedAndReported) {
    Login().Expect("NOOP").Close();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(m_ftp.SendCommand("NOOP"));
    EXPECT_EQ(m_ftp.ReadReply(), 0);
    EXPECT_FALSE(m_ftp.IsConnected());
    EXPECT_EQ(m_ftp.LoginState(), EFtpLoginState::Disconnected);
    EXPECT_THAT(m_sink.m_replies, Contains("與伺服器間之連線關閉"));
    EXPECT_THAT(m_sink.m_errors, IsEmpty()) << "the close is a notice, not an error";
}

TEST_F(FtpClientScript, EndlessReplyIsAnErrorNotAMemoryBlowUp) {
    struct SCase {
        const char* pszName;
        std::string strFiller;
        SText error;
    };
    const SCase cases[] = {
        {"one line without an end", "y", FtpTexts::ReplyTooLong},
        {"a multi-line reply that never ends", "211-feature\r\n", FtpTexts::ReplyTooLongTotal},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        SScriptedRun run;
        run.Login().Expect("NOOP").SendEndless(c.strFiller);
        ASSERT_TRUE(run.Connect());
        ASSERT_TRUE(run.ftp.SendCommand("NOOP"));
        EXPECT_EQ(run.ftp.ReadReply(), 0);
        EXPECT_THAT(run.sink.m_errors, Contains(Tx(c.error)));
        EXPECT_FALSE(run.ftp.IsConnected());
    }
}

TEST_F(FtpClientScript, CancelFromAnotherThreadEndsAWaitAtOnce) {
    m_server.Reply("220 hi").Expect("USER bob").Delay(15000ms);
    ASSERT_TRUE(m_server.Start());
    CFtpConnectionEx slow({60000ms, 60000ms, 60000ms});
    slow.SetEventSink(&m_sink);
    std::jthread canceller([&] {
        std::this_thread::sleep_for(300ms);
        slow.Cancel();
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(slow.Connect("127.0.0.1", std::string("bob"), std::string("pw"), m_server.Port(), true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_TRUE(slow.IsCancelled());
    EXPECT_THAT(m_sink.m_errors, Contains("已取消"));
}

TEST_F(FtpClientScript, WindowsServerIsAskedForUnixListings) {
    struct SCase {
        const char* pszName;
        const char* pszFirstReply;
        int nDirstyles;
    };
    const SCase cases[] = {
        {"MS-DOS style was on: one toggle turns it off", "200 MSDOS-like directory output is off", 1},
        {"the toggle turned MS-DOS style on: toggle back", "200 MSDOS-like directory output is on", 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        SScriptedRun run;
        run.Login("215 Windows_NT", false).Expect("SITE DIRSTYLE").Reply(c.pszFirstReply);
        if (c.nDirstyles == 2)
            run.server.Expect("SITE DIRSTYLE").Reply("200 MSDOS-like directory output is off");
        run.server.Expect("FEAT").Reply(kNoFeatures);
        ASSERT_TRUE(run.Connect());
        EXPECT_EQ(run.ftp.SystemType(), "Windows_NT");
        run.server.Stop();
        std::vector<std::string> expected = {"USER u", "SYST"};
        expected.insert(expected.end(), c.nDirstyles, "SITE DIRSTYLE");
        expected.push_back("FEAT");
        EXPECT_THAT(run.server.Commands(), ElementsAreArray(expected));
    }
}

TEST_F(FtpClientScript, PasvAddressIsNotTrusted) {
    Login()
        .Expect("TYPE A")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive("227 Entering Passive Mode (10,9,8,7,{p1},{p2})")
        .Expect("LIST")
        .SendData("-rw-r--r-- 1 u g 5 Jan 1 2000 a\r\n");
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(m_ftp.List()) << "the data connection went to the control connection's peer";
    ASSERT_EQ(m_ftp.Entries().size(), 1u);
    EXPECT_THAT(m_sink.m_infos, Contains(HasSubstr("10.9.8.7")));
    EXPECT_THAT(m_server.Errors(), IsEmpty());
}

TEST_F(FtpClientScript, BadPasvReplies) {
    struct SCase {
        const char* pszName;
        const char* pszReply;
        bool bInvalidEvent;
    };
    const SCase cases[] = {
        {"five numbers", "227 Entering Passive Mode (127,0,0,1,19)", true},
        {"a number over 255", "227 Entering Passive Mode (127,0,0,1,300,1)", true},
        {"refused", "425 no passive today", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        SScriptedRun run;
        run.Login().Expect("TYPE A").Reply("200 ok").Expect("PASV").Reply(c.pszReply);
        ASSERT_TRUE(run.Connect());
        EXPECT_FALSE(run.ftp.List());
        EXPECT_EQ(
            std::count(run.sink.m_errors.begin(), run.sink.m_errors.end(), std::string("無效 PASV 回應")),
            c.bInvalidEvent ? 1 : 0);
        run.server.Stop();
        EXPECT_EQ(run.server.Commands().back(), "PASV") << "nothing is sent after a bad PASV";
    }
}

TEST_F(FtpClientScript, ActiveModeSendsPortAndAcceptsTheServer) {
    Login()
        .Expect("TYPE A")
        .Reply("200 ok")
        .ExpectPrefix("PORT 127,0,0,1,")
        .Active()
        .Expect("LIST")
        .SendData("drwxr-xr-x 2 u g 4096 Jan 5 2004 docs\r\n-rw-r--r-- 1 u g 7 Jan 5 2004 last line");
    ASSERT_TRUE(Connect(false));
    EXPECT_TRUE(m_ftp.List());
    ASSERT_EQ(m_ftp.Entries().size(), 2u) << "the last line without a line end is kept";
    EXPECT_EQ(m_ftp.Entries()[0].m_szFullName, "docs");
    EXPECT_EQ(m_ftp.Entries()[1].m_szFullName, "last line");
    EXPECT_THAT(m_sink.m_listLines.size(), 2u);
    EXPECT_THAT(m_server.Errors(), IsEmpty());
}

TEST_F(FtpClientScript, ActiveModeWithoutTheServerTimesOut) {
    Login().Expect("TYPE A").Reply("200 ok").ExpectPrefix("PORT ").Active().Expect("LIST").SendData(
        "x", {.strFinalReply = "", .bNoConnection = true});
    ASSERT_TRUE(Connect(false));
    EXPECT_FALSE(m_ftp.List());
    EXPECT_THAT(m_sink.m_errors, Contains("無法建立資料連線"));
}

TEST_F(FtpClientScript, ListFailures) {
    struct SCase {
        const char* pszName;
        std::function<void(CFakeFtpServer&)> listStep;
        std::vector<std::string> errors;
        bool bCompleted;
        ERemoteCode eCode;
    };
    const SCase cases[] = {
        {"550 raises no event",
         [](CFakeFtpServer& s) { s.Reply("550 no such folder"); },
         {},
         false,
         ERemoteCode::Refused},
        {"an empty folder is not found",
         [](CFakeFtpServer& s) { s.SendData(""); },
         {"找不到檔案"},
         true,
         ERemoteCode::Empty},
        {"only a total line",
         [](CFakeFtpServer& s) { s.SendData("total 0\r\n"); },
         {"找不到檔案"},
         true,
         ERemoteCode::Empty},
        {"refused after the data",
         [](CFakeFtpServer& s) {
             s.SendData("-rw-r--r-- 1 u g 5 Jan 1 2000 a\r\n", {.strFinalReply = "451 aborted"});
         },
         {},
         false,
         ERemoteCode::Refused},
        {"cut short",
         [](CFakeFtpServer& s) {
             s.SendData("-rw-r--r-- 1 u g 5 Jan 1 2000 a\r\n-rw-r--r-- 1 u g 5 Jan 1 2000 b\r\n",
                        {.nCutAfter = 20, .bReset = true});
         },
         {"發生錯誤"},
         false,
         ERemoteCode::Lost},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        SScriptedRun run;
        c.listStep(run.Login().Expect("TYPE A").Reply("200 ok").Expect("PASV").Passive().Expect("LIST"));
        ASSERT_TRUE(run.Connect());
        const SRemoteResult listed = run.ftp.List();
        EXPECT_FALSE(listed);
        EXPECT_EQ(listed.eCode, c.eCode);
        EXPECT_EQ(listed.Listed(), c.bCompleted);
        EXPECT_EQ(listed.strText, c.errors.empty() ? std::string() : c.errors.back());
        EXPECT_THAT(run.sink.m_errors, ElementsAreArray(c.errors));
    }
}

// Each folder is tried with DELE first (a link goes that way and is never entered); one that DELE
// refuses is entered, checked by PWD, emptied, left and removed.
TEST_F(FtpClientScript, RemoveDirectoryTreeWalksInTheRightOrder) {
    Login()
        .Expect("PWD")
        .Reply("257 \"/top\"")
        .Expect("DELE gone")
        .Reply("550 Is a directory")
        .Expect("CWD gone")
        .Reply("250 ok")
        .Expect("PWD")
        .Reply("257 \"/top/gone\"")
        .Expect("TYPE A")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("LIST")
        .SendData("-rw-r--r-- 1 u g 5 Jan 1 2000 file.txt\r\n"
                  "drwxr-xr-x 2 u g 4096 Jan 1 2000 sub\r\n"
                  "drwxr-xr-x 2 u g 4096 Jan 1 2000 link\r\n"
                  "drwxr-xr-x 2 u g 4096 Jan 1 2000 .\r\n"
                  "drwxr-xr-x 2 u g 4096 Jan 1 2000 ..\r\n")
        .Expect("DELE file.txt")
        .Reply("250 deleted")
        .Expect("DELE sub")
        .Reply("550 Is a directory")
        .Expect("CWD sub")
        .Reply("250 ok")
        .Expect("PWD")
        .Reply("257 \"/top/gone/sub\"")
        .Expect("TYPE A")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("LIST")
        .SendData("")
        .Expect("CWD /top/gone")
        .Reply("250 ok")
        .Expect("RMD sub")
        .Reply("250 removed")
        .Expect("DELE link")
        .Reply("250 deleted")
        .Expect("CWD /top")
        .Reply("250 ok")
        .Expect("RMD gone")
        .Reply("250 removed");
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(m_ftp.RemoveDirectory("gone", true));
    EXPECT_THAT(m_sink.m_errors, ElementsAre("找不到檔案")) << "the empty subfolder's listing";
    EXPECT_THAT(m_server.Errors(), IsEmpty());
}

TEST_F(FtpClientScript, RemoveDirectoryTreeRefusesANameThatLeavesTheFolderAndGoesBack) {
    Login()
        .Expect("PWD")
        .Reply("257 \"/top\"")
        .Expect("DELE gone")
        .Reply("550 Is a directory")
        .Expect("CWD gone")
        .Reply("250 ok")
        .Expect("PWD")
        .Reply("257 \"/top/gone\"")
        .Expect("TYPE A")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("LIST")
        .SendData("-rw-r--r-- 1 u g 5 Jan 1 2000 ../../etc/passwd\r\n")
        .Expect("CWD /top")
        .Reply("250 ok");
    ASSERT_TRUE(Connect());
    EXPECT_FALSE(m_ftp.RemoveDirectory("gone", true));
    EXPECT_THAT(CommandsAfterLogin(),
                ElementsAre("PWD", "DELE gone", "CWD gone", "PWD", "TYPE A", "PASV", "LIST", "CWD /top"));
}

// A link the server would not DELE (no right to) and whose PWD names another folder than the path
// taken (the server resolved the link) is not emptied: the walk goes back with the reason.
TEST_F(FtpClientScript, RemoveDirectoryTreeLeavesAFolderReachedThroughALink) {
    Login()
        .Expect("PWD")
        .Reply("257 \"/top\"")
        .Expect("DELE gone")
        .Reply("550 Permission denied")
        .Expect("CWD gone")
        .Reply("250 ok")
        .Expect("PWD")
        .Reply("257 \"/elsewhere\"")
        .Expect("CWD /top")
        .Reply("250 ok");
    ASSERT_TRUE(Connect());
    EXPECT_FALSE(m_ftp.RemoveDirectory("gone", true));
    EXPECT_THAT(CommandsAfterLogin(), ElementsAre("PWD", "DELE gone", "CWD gone", "PWD", "CWD /top"));
    EXPECT_THAT(m_sink.m_errors, ElementsAre(FormatText(FtpTexts::LinkNotEmptied, "gone")));
}

TEST_F(FtpClientScript, RetrieveWritesTheFileAndCreatesItsFolders) {
    const std::string strData = "first part|second part";
    Login()
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("RETR a.bin")
        .SendData(strData, {.nChunkSize = 5});
    ASSERT_TRUE(Connect());
    fs::path target = m_local.Path() / "new" / "deeper" / "a.bin";
    std::vector<std::uint64_t> progress;
    EXPECT_TRUE(m_ftp.Retrieve("a.bin", target.string(), false, true, 0,
                               [&](std::uint64_t n) { progress.push_back(n); }));
    EXPECT_EQ(ReadFile(target), strData);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), strData.size());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(FtpClientScript, RetrieveOntoAnExistingFile) {
    fs::path target = m_local.Path() / "old.txt";
    WriteFile(target, "a much longer old content that must go");
    Login().Expect("TYPE I").Reply("200 ok").Expect("PASV").Passive().Expect("RETR old.txt").SendData("new");
    ASSERT_TRUE(Connect());
    const SRemoteResult got = m_ftp.Retrieve("old.txt", target.string(), true, true);
    EXPECT_EQ(got.eCode, ERemoteCode::LocalFile);
    EXPECT_EQ(got.strText, "檔案已存在");
    EXPECT_THAT(m_sink.m_errors, ElementsAre("檔案已存在"));
    EXPECT_EQ(ReadFile(target), "a much longer old content that must go");
    EXPECT_TRUE(m_ftp.Retrieve("old.txt", target.string(), false, true));
    EXPECT_EQ(ReadFile(target), "new") << "truncated, not overwritten in place";
    EXPECT_THAT(CommandsAfterLogin(), ElementsAre("TYPE I", "PASV", "RETR old.txt"));
}

TEST_F(FtpClientScript, RetrieveResumesAfterTheLocalBytes) {
    fs::path target = m_local.Path() / "part.bin";
    WriteFile(target, "0123456789");
    Login()
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("REST 10")
        .Reply("350 restarting at 10")
        .Expect("RETR part.bin")
        .SendData("ABCDEF");
    ASSERT_TRUE(Connect());
    std::uint64_t nLast = 0;
    EXPECT_TRUE(
        m_ftp.Retrieve("part.bin", target.string(), false, true, 10, [&](std::uint64_t n) { nLast = n; }));
    EXPECT_EQ(ReadFile(target), "0123456789ABCDEF");
    EXPECT_EQ(nLast, 16u);
}

TEST_F(FtpClientScript, RetrieveFailures) {
    struct SCase {
        const char* pszName;
        CFakeFtpServer::SData data;
        ERemoteCode eCode;
        const char* pszText; // of the result's Text()
    };
    const SCase cases[] = {
        {"451 after the data",
         {.strFinalReply = "451 local error in processing"},
         ERemoteCode::Refused,
         "451 local error in processing"},
        {"the connection is reset halfway",
         {.nCutAfter = 4, .bReset = true},
         ERemoteCode::Lost,
         "資料連線中斷"},
        {"the data stalls past the idle limit",
         {.nChunkSize = 2, .chunkDelay = 2500ms},
         ERemoteCode::TimedOut,
         "資料連線逾時"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        SScriptedRun run;
        run.Login().Expect("TYPE I").Reply("200 ok").Expect("PASV").Passive().Expect("RETR f").SendData(
            "abcdefgh", c.data);
        ASSERT_TRUE(run.Connect());
        const SRemoteResult got = run.ftp.Retrieve("f", (m_local.Path() / "f").string(), false, true);
        EXPECT_FALSE(got);
        EXPECT_EQ(got.eCode, c.eCode);
        EXPECT_EQ(got.Text(), c.pszText);
        if (c.eCode != ERemoteCode::Refused) {
            EXPECT_THAT(run.sink.m_errors, Contains(c.pszText)) << "the trace shows the error";
        }
    }
}

TEST_F(FtpClientScript, StoreRestartRefusedSendsEverything) {
    fs::path source = m_local.Path() / "up.bin";
    std::string strData(3000, 'z');
    strData[0] = 'A';
    WriteFile(source, strData);
    Login()
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("REST 1000")
        .Reply("502 REST not implemented")
        .Expect("STOR up.bin")
        .ReceiveData();
    ASSERT_TRUE(Connect());
    std::vector<std::uint64_t> progress;
    EXPECT_TRUE(m_ftp.Store(source.string(), std::nullopt, true, 1000,
                            [&](std::uint64_t n) { progress.push_back(n); }));
    m_server.Stop();
    EXPECT_THAT(m_server.Uploads(), ElementsAre(strData));
    ASSERT_FALSE(progress.empty());
    EXPECT_LE(progress.front(), strData.size());
    EXPECT_EQ(progress.back(), strData.size()) << "counted from 0";
}

TEST_F(FtpClientScript, StoreResumedSendsTheTail) {
    fs::path source = m_local.Path() / "up.bin";
    std::string strData(3000, 'q');
    strData[1000] = 'T';
    WriteFile(source, strData);
    Login()
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("REST 1000")
        .Reply("350 ok")
        .Expect("STOR remote.bin")
        .ReceiveData({.strFirstReply = "125 already open"});
    ASSERT_TRUE(Connect());
    std::vector<std::uint64_t> progress;
    EXPECT_TRUE(m_ftp.Store(source.string(), std::string("remote.bin"), true, 1000,
                            [&](std::uint64_t n) { progress.push_back(n); }));
    m_server.Stop();
    EXPECT_THAT(m_server.Uploads(), ElementsAre(strData.substr(1000)));
    ASSERT_FALSE(progress.empty());
    EXPECT_GT(progress.front(), 1000u);
    EXPECT_EQ(progress.back(), 3000u);
}

TEST_F(FtpClientScript, StoreOfAMissingFileSendsNothing) {
    Login();
    ASSERT_TRUE(Connect());
    std::string strMissing = (m_local.Path() / "missing").string();
    const SRemoteResult stored = m_ftp.Store(strMissing, std::nullopt, true);
    EXPECT_EQ(stored.eCode, ERemoteCode::LocalFile);
    EXPECT_EQ(stored.nLocalError, ENOENT);
    EXPECT_FALSE(stored.bStoreBegan);
    EXPECT_EQ(stored.strText, "無法開啟檔案 " + strMissing + ": " + std::strerror(ENOENT));
    EXPECT_THAT(m_sink.m_errors, ElementsAre("無法開啟檔案 " + strMissing + ": " + std::strerror(ENOENT)));
    EXPECT_THAT(CommandsAfterLogin(), IsEmpty());
}

// Over IPv6, PASV and PORT cannot name the addresses: EPSV and EPRT take their place.
TEST(FtpClientScriptIpv6, UsesEpsvAndEprt) {
    struct SCase {
        const char* pszName;
        bool bPassive;
    };
    for (const SCase& c : {SCase{"passive", true}, SCase{"active", false}}) {
        SCOPED_TRACE(c.pszName);
        CFakeFtpServer server("::1");
        server.Reply("220 hi")
            .Expect("USER u")
            .Reply("230 ok")
            .Expect("SYST")
            .Reply("215 UNIX")
            .Expect("FEAT")
            .Reply(kNoFeatures)
            .Expect("TYPE I")
            .Reply("200 ok");
        if (c.bPassive)
            server.Expect("EPSV").Passive();
        else
            server.ExpectPrefix("EPRT |2|::1|").Active();
        server.Expect("RETR f").SendData("over six");
        if (!server.Start())
            GTEST_SKIP() << "no IPv6 loopback here";
        CFtpConnectionEx ftp(ShortTimeouts());
        ASSERT_TRUE(ftp.Connect("::1", std::string("u"), std::nullopt, server.Port(), c.bPassive));
        CTempFolder local("bivane-ftp-ipv6");
        EXPECT_TRUE(ftp.Retrieve("f", (local.Path() / "f").string(), false, true));
        EXPECT_EQ(ReadFile(local.Path() / "f"), "over six");
        EXPECT_THAT(server.Errors(), IsEmpty());
    }
}

TEST_F(FtpClientScript, GarbageInsteadOfFtpFailsCleanly) {
    static constexpr char kJunk[] = "HTTP/1.1 400 Bad Request\r\n\x00\xff\xfe binary junk\r\n";
    m_server.Send(std::string(kJunk, sizeof kJunk - 1)).Close();
    ASSERT_TRUE(m_server.Start());
    EXPECT_FALSE(m_ftp.Connect("127.0.0.1", std::string("bob"), std::string("pw"), m_server.Port(), true));
    EXPECT_FALSE(m_ftp.IsConnected());
    EXPECT_THAT(m_sink.m_errors, Contains("登入錯誤"));
}

namespace {

// The bytes the process has allocated, in the heap and in blocks of their own (large ones).
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A size of /proc/self/status ("VmRSS:", "VmHWM:"), in bytes.

std::size_t ProcStatusBytes(const char* pszField) {
    std::ifstream status("/proc/self/status");
    std::string strLine;
    while (std::getline(status, strLine))
        if (strLine.rfind(pszField, 0) == 0)
            return std::stoul(strLine.substr(std::strlen(pszField))) * 1024;
    return 0;
}

// Whether HeapInUse and ProcStatusBytes measure the program: a sanitizer's allocator replaces glibc's,
// so that mallinfo2 reports nothing, and the resident size holds the sanitizer's shadow memory.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kHeapMeasurable = false;
#else
constexpr bool kHeapMeasurable = true;
#endif

} // namespace

// A listing of a million entries is read whole, and what the connection keeps of it stays within a
// bound per entry: the entry itself (104 bytes, a name of up to 15 bytes held inside it) and at most
// as much again for the slack of a growing array. The peak while reading stays near that too: the
// listing is parsed as it comes, never held as text (which would add its 48 bytes a line).
TEST(FtpClientListingSize, AMillionEntriesStayWithinTheirBound) {
    constexpr std::size_t kEntries = 1'000'000;
    constexpr std::size_t kKeptPerEntry = 256;
    constexpr std::size_t kPeakPerEntry = 320;
    std::string strListing;
    strListing.reserve(kEntries * 48);
    for (std::size_t i = 0; i < kEntries; ++i)
        strListing += "-rw-r--r-- 1 u g " + std::to_string(i) + " Jan 1 2000 f" + std::to_string(i) + "\r\n";
    SScriptedRun run;
    run.ftp.SetEventSink(nullptr); // a sink that kept every line would measure itself
    run.Login().Expect("TYPE A").Reply("200 ok").Expect("PASV").Passive().Expect("LIST").SendData(
        std::move(strListing), {.nChunkSize = 64 * 1024});
    ASSERT_TRUE(run.Connect());

    malloc_trim(0);
    const std::size_t nHeapBefore = HeapInUse();
    const std::size_t nResidentBefore = ProcStatusBytes("VmRSS:");
    ASSERT_TRUE(run.ftp.List());
    const std::size_t nKept = HeapInUse() - nHeapBefore;
    const std::size_t nPeak = ProcStatusBytes("VmHWM:") - nResidentBefore;

    ASSERT_EQ(run.ftp.Entries().size(), kEntries);
    EXPECT_EQ(run.ftp.Entries().back().m_szFullName, "f" + std::to_string(kEntries - 1));
    EXPECT_EQ(run.ftp.Entries().back().m_size, kEntries - 1);
    if (!kHeapMeasurable) {
        std::printf("a million-entry listing: the sizes are not measured in a sanitizer's build\n");
        return;
    }
    EXPECT_LT(nKept, kEntries * kKeptPerEntry) << nKept / kEntries << " bytes kept per entry";
    EXPECT_LT(nPeak, kEntries * kPeakPerEntry) << nPeak / kEntries << " bytes per entry at the peak";
    std::printf("a million-entry listing: %zu bytes kept and %zu at the peak per entry\n", nKept / kEntries,
                nPeak / kEntries);
}

// FEAT at login: UTF8 listed asks for it with OPTS UTF8 ON; EPSV listed is tried before PASV on IPv4
// too, and a refusal of it falls back to PASV, for that transfer and every later one.
TEST(FtpClientScriptFeatures, Utf8AndEpsvWhenTheServerListsThem) {
    SScriptedRun run;
    run.Login("215 UNIX", false)
        .Expect("FEAT")
        .Reply("211-Features:\r\n EPSV\r\n UTF8\r\n211 End")
        .Expect("OPTS UTF8 ON")
        .Reply("200 OK")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("EPSV")
        .Passive()
        .Expect("RETR a")
        .SendData("first")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("EPSV")
        .Reply("500 EPSV not understood")
        .Expect("PASV")
        .Passive()
        .Expect("RETR b")
        .SendData("second")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("RETR c")
        .SendData("third");
    ASSERT_TRUE(run.Connect());
    EXPECT_TRUE(run.ftp.Features().Has("UTF8"));
    CTempFolder local("bivane-ftp-features");
    for (const char* pszName : {"a", "b", "c"})
        EXPECT_TRUE(run.ftp.Retrieve(pszName, (local.Path() / pszName).string(), false, true)) << pszName;
    EXPECT_EQ(ReadFile(local.Path() / "a"), "first");
    EXPECT_EQ(ReadFile(local.Path() / "b"), "second");
    EXPECT_EQ(ReadFile(local.Path() / "c"), "third");
    run.server.Stop();
    EXPECT_THAT(run.server.Errors(), IsEmpty());
}

// A server that lists MLST among its features is listed by MLSD: exact times in UTC, without the
// folder's own entry. One that refuses MLSD after all is listed by LIST, then and from then on.
TEST(FtpClientScriptFeatures, MlsdWhereListedAndListOnceRefused) {
    SScriptedRun run;
    const auto listStep = [&](const char* pszCommand) -> CFakeFtpServer& {
        return run.server.Expect("TYPE A").Reply("200 ok").Expect("PASV").Passive().Expect(pszCommand);
    };
    run.Login("215 UNIX", false)
        .Expect("FEAT")
        .Reply("211-Features:\r\n MLST type*;size*;modify*;\r\n211 End");
    listStep("MLSD").SendData("type=cdir;modify=20240101000000; /pub\r\n"
                              "type=file;size=5;modify=20240105103000.250; a b.txt\r\n"
                              "type=dir;modify=20231231235959; sub\r\n");
    listStep("MLSD").Reply("500 MLSD not understood");
    listStep("LIST").SendData("-rw-r--r-- 1 u g 7 Jan 1 2000 b\r\n");
    listStep("LIST").SendData("-rw-r--r-- 1 u g 9 Jan 1 2000 c\r\n");
    ASSERT_TRUE(run.Connect());

    ASSERT_TRUE(run.ftp.List());
    ASSERT_EQ(run.ftp.Entries().size(), 2u);
    const CFileStatus& file = run.ftp.Entries()[0];
    EXPECT_EQ(file.m_szFullName, "a b.txt");
    EXPECT_EQ(file.m_size, 5u);
    EXPECT_EQ(file.m_mtime, 1704450600) << "2024-01-05 10:30:00 UTC";
    EXPECT_TRUE(file.m_bExactTime);
    EXPECT_EQ(run.ftp.Entries()[1].m_szFullName, "sub");
    EXPECT_TRUE(run.ftp.Entries()[1].m_attribute & FILE_ATTRIBUTE_FOLDER);

    for (const char* pszName : {"b", "c"}) {
        ASSERT_TRUE(run.ftp.List()) << pszName;
        ASSERT_EQ(run.ftp.Entries().size(), 1u);
        EXPECT_EQ(run.ftp.Entries()[0].m_szFullName, pszName);
        EXPECT_FALSE(run.ftp.Entries()[0].m_bExactTime) << "a listing for people tells no exact time";
    }
    run.server.Stop();
    EXPECT_THAT(run.server.Errors(), IsEmpty());
}

// A Big5 server: its names arrive in Big5 and are held in UTF-8, and go back to it in Big5, also
// those whose second byte is a backslash (許功蓋). Chosen, or found by the automatic setting once a
// name is not UTF-8. A set the user chose is kept even when the server offers UTF-8.
TEST(FtpClientScriptCharsets, Big5NamesBothWays) {
    const std::string strFolder = "\xa5\xd8\xbf\xfd";                    // 目錄
    const std::string strName = "\xa4\xa4\xa4\xe5 \xb8\xea\xae\xc6.txt"; // 中文 資料.txt
    const std::string strBackslashes = "\xb3\\\xa5\\\xbb\\";             // 許功蓋
    for (ECharset eCharset : {ECharset::Big5, ECharset::Auto}) {
        SCOPED_TRACE(IconvName(eCharset));
        SScriptedRun run;
        run.ftp.SetCharset(eCharset);
        run.Login("215 UNIX", false)
            .Expect("FEAT")
            .Reply(eCharset == ECharset::Big5 ? "211-Features:\r\n UTF8\r\n211 End" : kNoFeatures)
            .Expect("PWD")
            .Reply("257 \"/" + strFolder + "\" is the current folder")
            .Expect("TYPE A")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("LIST")
            .SendData("-rw-r--r-- 1 u g 5 Jan 1 2000 " + strName + "\r\n-rw-r--r-- 1 u g 3 Jan 1 2000 " +
                      strBackslashes + "\r\n")
            .Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("RETR " + strBackslashes)
            .SendData("abc")
            .Expect("MKD " + strFolder)
            .Reply("257 made");
        ASSERT_TRUE(run.Connect());
        std::string strCurrent;
        ASSERT_TRUE(run.ftp.GetCurrentDirectory(strCurrent));
        EXPECT_EQ(strCurrent, "/目錄");
        ASSERT_TRUE(run.ftp.List());
        ASSERT_EQ(run.ftp.Entries().size(), 2u);
        EXPECT_EQ(run.ftp.Entries()[0].m_szFullName, "中文 資料.txt");
        EXPECT_EQ(run.ftp.Entries()[1].m_szFullName, "許功蓋");
        EXPECT_THAT(run.sink.m_listLines, Contains(HasSubstr("中文 資料.txt")))
            << "the trace reads as the pane";
        CTempFolder local("bivane-ftp-big5");
        EXPECT_TRUE(run.ftp.Retrieve("許功蓋", (local.Path() / "x").string(), false, true));
        EXPECT_EQ(ReadFile(local.Path() / "x"), "abc");
        EXPECT_TRUE(run.ftp.CreateDirectory("目錄"));
        run.server.Stop();
        EXPECT_THAT(run.server.Errors(), IsEmpty());
    }
}

// Only names decide the automatic setting: a greeting and replies in Big5 (or in any set) leave the
// UTF-8 names of the listing as they are, and they go back in UTF-8; a path PWD names in Big5 then
// decides for the names that follow, on this login and on another one of the same site.
TEST(FtpClientScriptCharsets, OnlyNamesDecideAndTheFindingIsShared) {
    const std::string strBig5Welcome = "\xc5\x77\xaa\xef"; // 歡迎
    const std::string strUtf8Name = "中文.txt";
    SScriptedRun run;
    run.server.Reply("220-" + strBig5Welcome + "\r\n220 " + strBig5Welcome)
        .Expect("USER u")
        .Reply("230 caf\xe9")
        .Expect("SYST")
        .Reply("215 UNIX")
        .Expect("FEAT")
        .Reply(kNoFeatures)
        .Expect("TYPE A")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("LIST")
        .SendData("-rw-r--r-- 1 \xa4\xa4 g 5 Jan 1 2000 " + strUtf8Name + "\r\n",
                  {.strFinalReply = "226 " + strBig5Welcome})
        .Expect("DELE " + strUtf8Name)
        .Reply("250 gone")
        .Expect("PWD")
        .Reply("257 \"/\xa5\xd8\xbf\xfd\" is the current folder")
        .Expect("DELE \xa4\xa4\xa4\xe5.txt")
        .Reply("250 gone")
        .Expect("QUIT")
        .Reply("221 bye")
        .NextConnection();
    run.server.Reply("220 hi")
        .Expect("USER u")
        .Reply("230 ok")
        .Expect("SYST")
        .Reply("215 UNIX")
        .Expect("FEAT")
        .Reply(kNoFeatures)
        .Expect("DELE \xa4\xa4\xa4\xe5.txt")
        .Reply("250 gone");
    ASSERT_TRUE(run.Connect());
    ASSERT_TRUE(run.ftp.List());
    ASSERT_EQ(run.ftp.Entries().size(), 1u);
    EXPECT_EQ(run.ftp.Entries()[0].m_szFullName, strUtf8Name) << "the greeting did not decide";
    EXPECT_THAT(run.sink.m_replies, Contains(HasSubstr("歡迎"))) << "the trace shows the greeting as it can";
    EXPECT_TRUE(run.ftp.Remove(strUtf8Name));
    std::string strCurrent;
    ASSERT_TRUE(run.ftp.GetCurrentDirectory(strCurrent));
    EXPECT_EQ(strCurrent, "/目錄");
    EXPECT_TRUE(run.ftp.Remove(strUtf8Name)) << "a Big5 path: the names go in Big5 now";
    run.ftp.Disconnect();

    CFtpConnectionEx other{ShortTimeouts()};
    other.SetCharset(ECharset::Auto, run.ftp.NameFinding());
    ASSERT_TRUE(other.Connect("127.0.0.1", std::string("u"), std::nullopt, run.server.Port(), true));
    EXPECT_TRUE(other.Remove(strUtf8Name)) << "another login of the site knows it too";
    run.server.Stop();
    EXPECT_THAT(run.server.Errors(), IsEmpty());
}

// A name with a character the server's set has no form for is refused with a clear error, and
// nothing half-converted reaches the server.
TEST(FtpClientScriptCharsets, NameTheSetCannotHoldIsRefusedBeforeSending) {
    SetTextLanguage(ELanguage::English);
    SScriptedRun run;
    run.ftp.SetCharset(ECharset::Latin1);
    run.Login().Expect("MKD caf\xe9").Reply("257 made");
    ASSERT_TRUE(run.Connect());
    EXPECT_FALSE(run.ftp.CreateDirectory("中文"));
    EXPECT_THAT(run.sink.m_errors, Contains(HasSubstr("character set lacks")));
    EXPECT_TRUE(run.ftp.CreateDirectory("café")) << "what Latin-1 holds goes out in Latin-1";
    run.server.Stop();
    EXPECT_THAT(run.server.Errors(), IsEmpty());
    EXPECT_THAT(run.server.Commands(), ::testing::Not(Contains(HasSubstr("MKD \xe4"))));
}

// SIZE counts the bytes of binary type: after a listing (ASCII) the type is set first, and not again
// while it stays binary; a new login knows no type.
TEST(FtpClientScriptFeatures, SizeIsAskedInBinaryTypeSetOnlyWhenNeeded) {
    SScriptedRun run;
    run.Login("215 UNIX", false)
        .Expect("FEAT")
        .Reply("211-Features:\r\n SIZE\r\n211 End")
        .Expect("TYPE A")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("LIST")
        .SendData("-rw-r--r-- 1 u g 5 Jan 1 2000 a\r\n")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("SIZE a")
        .Reply("213 5")
        .Expect("SIZE b")
        .Reply("213 7");
    ASSERT_TRUE(run.Connect());
    ASSERT_TRUE(run.ftp.List());
    std::uint64_t nSize = 0;
    ASSERT_TRUE(run.ftp.GetSize("a", nSize));
    EXPECT_EQ(nSize, 5u);
    ASSERT_TRUE(run.ftp.GetSize("b", nSize));
    EXPECT_EQ(nSize, 7u);
    run.server.Stop();
    EXPECT_THAT(run.server.Errors(), IsEmpty());
}
