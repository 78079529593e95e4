// CSftpSession against OpenSSH's sshd (internal-sftp) started by the test: host keys checked against
// known_hosts, logins by key and by password, listings with files, folders and links, transfers of
// 10 MiB checked by SHA-256 with resumes, changes of the tree, and a cancel from another thread.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <openssl/evp.h>

#include "ChildProcess.h"
#include "SshServer.h"
#include "TempFolder.h"
#include "TestFiles.h"
#include "ssh/SftpSession.h"
#include "util/Texts.h"

namespace {

constexpr std::size_t kTenMiB = 10 * 1024 * 1024;

std::string Sha256(const std::string& strData) {
    unsigned char arrDigest[EVP_MAX_MD_SIZE];
    unsigned int nSize = 0;
    EVP_Digest(strData.data(), strData.size(), arrDigest, &nSize, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string strHex;
    for (unsigned i = 0; i < nSize; ++i) {
        strHex += kHex[arrDigest[i] >> 4];
        strHex += kHex[arrDigest[i] & 15];
    }
    return strHex;
}

// The processes below nPid (sshd's sessions), read from /proc.
std::vector<pid_t> Descendants(pid_t nPid) {
    std::vector<std::pair<pid_t, pid_t>> arrParents; // (pid, parent)
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string strName = entry.path().filename().string();
        if (strName.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string strLine;
        std::getline(stat, strLine);
        // "pid (name) state ppid ...": the name may hold spaces, so read after the last ')'.
        const auto nClose = strLine.rfind(')');
        if (nClose == std::string::npos)
            continue;
        std::istringstream rest(strLine.substr(nClose + 1));
        char chState = 0;
        pid_t nParent = 0;
        rest >> chState >> nParent;
        arrParents.emplace_back(static_cast<pid_t>(std::stoi(strName)), nParent);
    }
    std::vector<pid_t> arrFound{nPid};
    for (std::size_t i = 0; i < arrFound.size(); ++i)
        for (const auto& [nChild, nParent] : arrParents)
            if (nParent == arrFound[i])
                arrFound.push_back(nChild);
    arrFound.erase(arrFound.begin());
    return arrFound;
}

class CTraceSink : public CRemoteEventSink {
public:
    void OnCommandSent(const std::string& strText) override { m_strTrace += "> " + strText + "\n"; }
    void OnReplyLine(const std::string& strText) override { m_strTrace += "< " + strText + "\n"; }
    void OnError(const std::string& strText) override { m_strTrace += "! " + strText + "\n"; }
    void OnInfo(const std::string& strText) override { m_strTrace += "* " + strText + "\n"; }
    bool Has(const std::string& strText) const { return m_strTrace.find(strText) != std::string::npos; }
    std::string m_strTrace;
};

class CCountingJudge : public IHostKeyJudge {
public:
    explicit CCountingJudge(EHostKeyDecision eDecision) : m_eDecision(eDecision) {}
    EHostKeyDecision Judge(const SHostKeyQuestion& question) override {
        ++m_nAsked;
        m_last = question;
        return m_eDecision;
    }
    EHostKeyDecision m_eDecision;
    int m_nAsked = 0;
    SHostKeyQuestion m_last;
};

class SftpSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTextLanguage(ELanguage::English);
        m_knownHosts = m_client.Path() / "known_hosts";
        m_session.SetEventSink(&m_trace);
    }
    // Starts the server and trusts its keys; false (the test skipped) when sshd cannot run.
    bool StartServer() {
        if (!m_server.Start())
            return false;
        std::ofstream(m_knownHosts) << m_server.KnownHostsText();
        return true;
    }
    SSshOptions KeyOptions() const {
        SSshOptions options;
        options.knownHostsFile = m_knownHosts;
        options.bUseAgent = false;
        options.arrKeyFiles = {m_server.ClientKeyPath()};
        return options;
    }
    SRemoteLogin Login(std::optional<std::string> password = std::nullopt) const {
        SRemoteLogin login;
        login.strHost = m_server.Host();
        login.nPort = m_server.Port();
        login.user = m_server.User();
        login.password = std::move(password);
        return login;
    }
    SRemoteResult ConnectWithKey() {
        m_session.SetSshOptions(KeyOptions());
        return m_session.Connect(Login());
    }

    CSshServer m_server;
    CTempFolder m_client{"bivane-sftp-client"};
    std::filesystem::path m_knownHosts;
    CTraceSink m_trace;
    CSftpSession m_session;
};

#define START_OR_SKIP()                                                                                      \
    do {                                                                                                     \
        if (!StartServer()) {                                                                                \
            if (CSshServer::IsRequired())                                                                    \
                FAIL() << "sshd is required but did not start: " << m_server.Error();                        \
            GTEST_SKIP() << "sshd cannot run here: " << m_server.Error();                                    \
        }                                                                                                    \
    } while (false)

TEST_F(SftpSessionTest, LogsInWithAKeyAndListsAFileAFolderAndALink) {
    m_server.MakeFile("docs/a.txt", "hello");
    ::chmod(m_server.PathOf("docs/a.txt").c_str(), 0640);
    m_server.MakeFolder("docs/sub");
    m_server.MakeLink("docs/to-sub", "sub");
    m_server.MakeLink("docs/to-a", "a.txt");
    START_OR_SKIP();
    const SRemoteResult result = ConnectWithKey();
    ASSERT_TRUE(result) << result.Text() << "\n" << m_trace.m_strTrace << m_server.Log();
    EXPECT_TRUE(m_session.IsConnected());
    EXPECT_TRUE(m_session.SystemType().starts_with("SSH-2.0-OpenSSH")) << m_session.SystemType();
    EXPECT_TRUE(m_trace.Has("publickey")) << m_trace.m_strTrace;
    EXPECT_TRUE(m_trace.Has("Logged in by publickey (" + m_server.ClientKeyPath().string() + ")"))
        << m_trace.m_strTrace;
    std::string strFolder;
    ASSERT_TRUE(m_session.GetCurrentDirectory(strFolder));
    EXPECT_EQ(strFolder, m_server.LoginFolder());

    ASSERT_TRUE(m_session.List("docs")) << m_trace.m_strTrace;
    EXPECT_TRUE(m_trace.Has("> OPENDIR " + m_server.LoginFolder() + "/docs")) << m_trace.m_strTrace;
    std::map<std::string, CFileStatus> entries;
    for (const auto& entry : m_session.Entries())
        entries[entry.m_szFullName] = entry;
    ASSERT_EQ(entries.size(), 4u);
    struct stat info {};
    ASSERT_EQ(::stat(m_server.PathOf("docs/a.txt").c_str(), &info), 0);
    const CFileStatus& file = entries["a.txt"];
    EXPECT_EQ(file.m_size, 5u);
    EXPECT_EQ(file.m_mtime, info.st_mtime);
    EXPECT_TRUE(file.m_bExactTime);
    EXPECT_FALSE(file.m_attribute & FILE_ATTRIBUTE_FOLDER);
    EXPECT_FALSE(file.m_bLink);
    EXPECT_EQ(file.m_nMode, info.st_mode & 07777);
    // OpenSSH's long name gives the owner's and the group's names.
    EXPECT_EQ(file.m_strOwner, CSshServer::kUserName);
    EXPECT_FALSE(file.m_strGroup.empty());
    EXPECT_TRUE(entries["sub"].m_attribute & FILE_ATTRIBUTE_FOLDER);
    EXPECT_FALSE(entries["sub"].m_bLink);
    EXPECT_TRUE(entries["to-sub"].m_bLink);
    EXPECT_EQ(entries["to-sub"].m_strLinkTarget, "sub");
    EXPECT_TRUE(entries["to-sub"].m_attribute & FILE_ATTRIBUTE_FOLDER); // a link one can enter
    EXPECT_TRUE(entries["to-a"].m_bLink);
    EXPECT_FALSE(entries["to-a"].m_attribute & FILE_ATTRIBUTE_FOLDER);

    // The link to a folder is entered; the current folder is kept here, as SFTP has none.
    ASSERT_TRUE(m_session.SetCurrentDirectory("docs/to-sub"));
    ASSERT_TRUE(m_session.GetCurrentDirectory(strFolder));
    EXPECT_EQ(strFolder, m_server.LoginFolder() + "/docs/to-sub");
    EXPECT_EQ(m_session.List().eCode, ERemoteCode::Empty);
    EXPECT_TRUE(m_trace.Has("! The folder holds no entry")) << m_trace.m_strTrace;
    EXPECT_TRUE(m_session.List(std::nullopt, IRemoteSession::EEmptyFolder::Expected));
    EXPECT_TRUE(m_session.Entries().empty());
    ASSERT_TRUE(m_session.SetCurrentDirectory(".."));
    CFileStatus facts;
    ASSERT_TRUE(m_session.GetFacts("to-a", facts));
    EXPECT_TRUE(facts.m_bLink);
    EXPECT_EQ(facts.m_strLinkTarget, "a.txt");
    EXPECT_EQ(m_session.SetCurrentDirectory("a.txt").eCode, ERemoteCode::Refused);
    const SRemoteResult missing = m_session.SetCurrentDirectory("missing");
    EXPECT_EQ(missing.eCode, ERemoteCode::Refused);
    EXPECT_NE(missing.strReply.find("NO_SUCH_FILE"), std::string::npos) << missing.strReply;
    EXPECT_TRUE(m_session.IsConnected());
    EXPECT_TRUE(m_session.KeepAlive());
    EXPECT_FALSE(m_session.EndedWhileIdle());
    EXPECT_TRUE(m_session.Disconnect());
    EXPECT_FALSE(m_session.IsConnected());
}

TEST_F(SftpSessionTest, PasswordLoginNeverShowsThePassword) {
    START_OR_SKIP();
    SSshOptions options = KeyOptions();
    options.arrKeyFiles = {m_client.Path() / "no-such-key"};
    m_session.SetSshOptions(options);
    const SRemoteResult wrong = m_session.Connect(Login("not-the-password"));
    EXPECT_EQ(wrong.eCode, ERemoteCode::Refused) << wrong.Text();
    EXPECT_FALSE(m_session.IsConnected());
    const SRemoteResult result = m_session.Connect(Login(m_server.Password()));
    ASSERT_TRUE(result) << result.Text() << "\n" << m_trace.m_strTrace;
    EXPECT_TRUE(m_trace.Has("Logged in by password")) << m_trace.m_strTrace;
    EXPECT_FALSE(m_trace.Has(m_server.Password())) << m_trace.m_strTrace;
    EXPECT_FALSE(m_trace.Has("not-the-password")) << m_trace.m_strTrace;
}

TEST_F(SftpSessionTest, LogsInThroughAnSshAgent) {
    constexpr const char* kAgent = "/usr/bin/ssh-agent";
    constexpr const char* kAdd = "/usr/bin/ssh-add";
    if (::access(kAgent, X_OK) != 0 || ::access(kAdd, X_OK) != 0)
        GTEST_SKIP() << "ssh-agent or ssh-add is missing (Debian package openssh-client)";
    START_OR_SKIP();
    // An agent of the test's own, in the foreground, stopped by its process id.
    const auto socketPath = m_client.Path() / "agent.sock";
    CChildProcess agent;
    std::string strError;
    ASSERT_TRUE(agent.Start({kAgent, "-D", "-a", socketPath.string()},
                            (m_client.Path() / "agent.log").string(), strError))
        << strError;
    for (int i = 0; i < 500 && !std::filesystem::exists(socketPath); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(socketPath));
    std::string strOutput;
    ASSERT_EQ(CChildProcess::Run({"/usr/bin/env", "SSH_AUTH_SOCK=" + socketPath.string(), kAdd,
                                  m_server.ClientKeyPath().string()},
                                 "", strOutput),
              0)
        << strOutput;
    ASSERT_EQ(::setenv("SSH_AUTH_SOCK", socketPath.c_str(), 1), 0);
    SSshOptions options = KeyOptions();
    options.bUseAgent = true;
    options.arrKeyFiles = {m_client.Path() / "no-such-key"};
    m_session.SetSshOptions(options);
    const SRemoteResult result = m_session.Connect(Login());
    ::unsetenv("SSH_AUTH_SOCK");
    ASSERT_TRUE(result) << result.Text() << "\n" << m_trace.m_strTrace;
    EXPECT_TRUE(m_trace.Has("Logged in by publickey (agent)")) << m_trace.m_strTrace;
    EXPECT_TRUE(m_session.List().Listed());
}

TEST_F(SftpSessionTest, NoMethodThatWorksIsALoginFailure) {
    m_server.AllowPassword(false);
    START_OR_SKIP();
    SSshOptions options = KeyOptions();
    options.arrKeyFiles = {m_client.Path() / "no-such-key"};
    m_session.SetSshOptions(options);
    const SRemoteResult result = m_session.Connect(Login(m_server.Password()));
    EXPECT_EQ(result.eCode, ERemoteCode::Refused);
    EXPECT_NE(result.strText.find("publickey"), std::string::npos) << result.strText;
    EXPECT_FALSE(m_session.IsConnected());
}

TEST_F(SftpSessionTest, TenMiBDownAndUpWithResumes) {
    const std::string strData = RandomBytes(kTenMiB, 23);
    m_server.MakeFile("big.bin", strData);
    START_OR_SKIP();
    ASSERT_TRUE(ConnectWithKey()) << m_trace.m_strTrace;
    const auto local = m_client.Path() / "big.bin";
    std::uint64_t nLastProgress = 0;
    SRemoteResult result = m_session.Retrieve("big.bin", local.string(), false, true, 0,
                                              [&](std::uint64_t n) { nLastProgress = n; });
    ASSERT_TRUE(result) << result.Text() << "\n" << m_trace.m_strTrace;
    EXPECT_EQ(nLastProgress, kTenMiB);
    EXPECT_EQ(Sha256(ReadLocal(local)), Sha256(strData));
    EXPECT_EQ(m_session.Retrieve("big.bin", local.string(), true, true).eCode, ERemoteCode::LocalFile);

    // A download that stopped at 3 MiB goes on from there.
    const std::size_t nCut = 3 * 1024 * 1024 + 17;
    WriteLocal(local, strData.substr(0, nCut));
    result = m_session.Retrieve("big.bin", local.string(), false, true, nCut);
    ASSERT_TRUE(result) << result.Text();
    EXPECT_EQ(Sha256(ReadLocal(local)), Sha256(strData));

    // Up, whole and from an offset.
    const std::string strUp = RandomBytes(kTenMiB, 24);
    const auto upLocal = m_client.Path() / "up.bin";
    WriteLocal(upLocal, strUp);
    result = m_session.Store(upLocal.string(), std::string("up.bin"), true);
    ASSERT_TRUE(result) << result.Text();
    EXPECT_TRUE(result.bStoreBegan);
    EXPECT_EQ(Sha256(m_server.ReadFile("up.bin")), Sha256(strUp));
    m_server.MakeFile("part.bin", strUp.substr(0, nCut));
    result = m_session.Store(upLocal.string(), std::string("part.bin"), true, nCut);
    ASSERT_TRUE(result) << result.Text();
    EXPECT_EQ(Sha256(m_server.ReadFile("part.bin")), Sha256(strUp));
    m_server.MakeFile("appended.bin", strUp.substr(0, 1000));
    result = m_session.Append(upLocal.string(), "appended.bin", 1000);
    ASSERT_TRUE(result) << result.Text();
    EXPECT_EQ(Sha256(m_server.ReadFile("appended.bin")), Sha256(strUp));
    std::uint64_t nSize = 0;
    ASSERT_TRUE(m_session.GetSize("appended.bin", nSize));
    EXPECT_EQ(nSize, kTenMiB);

    // A remote file that is not there leaves the local file alone.
    WriteLocal(local, "keep me");
    EXPECT_EQ(m_session.Retrieve("missing.bin", local.string(), false, true).eCode, ERemoteCode::Refused);
    EXPECT_EQ(ReadLocal(local), "keep me");
    EXPECT_TRUE(m_session.IsConnected());
}

TEST_F(SftpSessionTest, CopiesBetweenTwoSessionsWithAResume) {
    const std::string strData = RandomBytes(kTenMiB, 25);
    m_server.MakeFile("source.bin", strData);
    START_OR_SKIP();
    ASSERT_TRUE(ConnectWithKey()) << m_trace.m_strTrace;
    CSftpSession target;
    target.SetSshOptions(KeyOptions());
    ASSERT_TRUE(target.Connect(Login()));

    SRemoteRelayResult result = RelayFile(m_session, "source.bin", target, "copy.bin", true);
    ASSERT_TRUE(result) << result.Text() << "\n" << m_trace.m_strTrace;
    EXPECT_TRUE(result.source);
    EXPECT_EQ(Sha256(m_server.ReadFile("copy.bin")), Sha256(strData));

    // The target holds the first part: the rest is appended from there.
    const std::size_t nCut = 4 * 1024 * 1024 + 3;
    m_server.MakeFile("resumed.bin", strData.substr(0, nCut));
    std::uint64_t nLast = 0;
    result = RelayFile(
        m_session, "source.bin", target, "resumed.bin", true, nCut, [&](std::uint64_t n) { nLast = n; },
        true);
    ASSERT_TRUE(result) << result.Text();
    EXPECT_EQ(nLast, kTenMiB);
    EXPECT_EQ(Sha256(m_server.ReadFile("resumed.bin")), Sha256(strData));

    // A source that cannot be read has not created the target.
    result = RelayFile(m_session, "missing.bin", target, "never.bin", true);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.source.eCode, ERemoteCode::Refused);
    EXPECT_FALSE(std::filesystem::exists(m_server.PathOf("never.bin")));
    EXPECT_TRUE(m_session.IsConnected());
    EXPECT_TRUE(target.IsConnected());
}

TEST_F(SftpSessionTest, MakeRenameRemoveAndTimes) {
    m_server.MakeFile("tree/a/b.txt", "b");
    m_server.MakeFile("outside.txt", "outside");
    m_server.MakeLink("tree/a/link", "../../outside.txt");
    START_OR_SKIP();
    ASSERT_TRUE(ConnectWithKey()) << m_trace.m_strTrace;
    ASSERT_TRUE(m_session.CreateDirectory("made"));
    EXPECT_TRUE(std::filesystem::is_directory(m_server.PathOf("made")));
    EXPECT_EQ(m_session.CreateDirectory("made").eCode, ERemoteCode::Refused);
    m_server.MakeFile("made/f.txt", "f");
    ASSERT_TRUE(m_session.Rename("made/f.txt", "made/g.txt"));
    EXPECT_EQ(m_server.ReadFile("made/g.txt"), "f");
    EXPECT_FALSE(std::filesystem::exists(m_server.PathOf("made/f.txt")));
    EXPECT_TRUE(m_trace.Has("> RENAME " + m_server.LoginFolder() + "/made/f.txt " + m_server.LoginFolder() +
                            "/made/g.txt"))
        << m_trace.m_strTrace;

    // Over a file that is there: OpenSSH's version 3 rename refuses, and says the file must go first.
    m_server.MakeFile("made/h.txt", "h");
    const SRemoteResult onto = m_session.RenameOnto("made/h.txt", "made/g.txt");
    EXPECT_EQ(onto.eCode, ERemoteCode::Refused);
    EXPECT_EQ(onto.eRenameRefused, ERenameRefusal::NotOverExisting);
    ASSERT_TRUE(m_session.Remove("made/g.txt"));
    ASSERT_TRUE(m_session.RenameOnto("made/h.txt", "made/g.txt"));
    EXPECT_EQ(m_server.ReadFile("made/g.txt"), "h");
    const SRemoteResult gone = m_session.RenameOnto("made/none.txt", "made/g.txt");
    EXPECT_FALSE(gone);

    ASSERT_TRUE(m_session.SetModificationTime("made/g.txt", 1000000000));
    std::int64_t nTime = 0;
    ASSERT_TRUE(m_session.GetModificationTime("made/g.txt", nTime));
    EXPECT_EQ(nTime, 1000000000);
    struct stat info {};
    ASSERT_EQ(::stat(m_server.PathOf("made/g.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 1000000000);

    EXPECT_EQ(m_session.RemoveDirectory("made").eCode, ERemoteCode::Refused); // not empty
    ASSERT_TRUE(m_session.Remove("made/g.txt"));
    ASSERT_TRUE(m_session.RemoveDirectory("made"));
    EXPECT_FALSE(std::filesystem::exists(m_server.PathOf("made")));

    // A tree goes with everything in it; its link goes as a link, what it points to stays.
    ASSERT_TRUE(m_session.RemoveDirectoryTree("tree")) << m_trace.m_strTrace;
    EXPECT_FALSE(std::filesystem::exists(m_server.PathOf("tree")));
    EXPECT_EQ(m_server.ReadFile("outside.txt"), "outside");
}

TEST_F(SftpSessionTest, ACancelFromAnotherThreadEndsATransferAtOnce) {
    // 8 GiB of zeros that take no disk, each way: far more than the test waits for.
    constexpr std::uint64_t kHuge = 8ULL * 1024 * 1024 * 1024;
    {
        const auto path = m_server.MakeFile("huge.bin", "");
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kHuge)), 0);
    }
    const auto localHuge = m_client.Path() / "huge-up.bin";
    WriteLocal(localHuge, "");
    ASSERT_EQ(::truncate(localHuge.c_str(), static_cast<off_t>(kHuge)), 0);
    START_OR_SKIP();
    for (const bool bDownload : {true, false}) {
        SCOPED_TRACE(bDownload ? "download" : "upload");
        CSftpSession session;
        session.SetSshOptions(KeyOptions());
        ASSERT_TRUE(session.Connect(Login()));
        std::atomic<std::uint64_t> nProgress{0};
        std::atomic<bool> bCancelled{false};
        std::chrono::steady_clock::time_point cancelledAt;
        std::thread canceller([&] {
            // Bounded: 30 s at most for the first MiB to move.
            for (int i = 0; i < 3000 && nProgress.load() < 1024 * 1024; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            cancelledAt = std::chrono::steady_clock::now();
            bCancelled = true;
            session.Cancel();
        });
        const auto fnProgress = [&](std::uint64_t n) { nProgress = n; };
        const SRemoteResult result =
            bDownload ? session.Retrieve("huge.bin", (m_client.Path() / "huge.bin").string(), false, true, 0,
                                         fnProgress)
                      : session.Store(localHuge.string(), std::string("up.bin"), true, 0, fnProgress);
        const auto endedAt = std::chrono::steady_clock::now();
        canceller.join();
        ASSERT_TRUE(bCancelled.load());
        EXPECT_EQ(result.eCode, ERemoteCode::Cancelled) << result.Text();
        EXPECT_LT(endedAt - cancelledAt, std::chrono::seconds(5));
        EXPECT_GT(nProgress.load(), 0u);
        EXPECT_LT(nProgress.load(), kHuge);
        EXPECT_FALSE(session.IsConnected());
        EXPECT_EQ(session.Connect(Login()).eCode, ERemoteCode::Cancelled);
    }
}

TEST_F(SftpSessionTest, AServerThatDiesEndsTheDownloadAndTheIdleLogin) {
    {
        const auto path = m_server.MakeFile("huge.bin", "");
        ASSERT_EQ(::truncate(path.c_str(), 8LL * 1024 * 1024 * 1024), 0);
    }
    START_OR_SKIP();
    ASSERT_TRUE(ConnectWithKey()) << m_trace.m_strTrace;
    std::atomic<std::uint64_t> nProgress{0};
    std::thread killer([&] {
        for (int i = 0; i < 3000 && nProgress.load() < 1024 * 1024; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_server.Stop();
    });
    const auto local = m_client.Path() / "huge.bin";
    const SRemoteResult result = m_session.Retrieve("huge.bin", local.string(), false, true, 0,
                                                    [&](std::uint64_t n) { nProgress = n; });
    killer.join();
    EXPECT_EQ(result.eCode, ERemoteCode::Lost) << result.Text() << "\n" << m_trace.m_strTrace;
    EXPECT_FALSE(result.bConnected);
    EXPECT_FALSE(m_session.IsConnected());
    // What came is in the local file, whole.
    EXPECT_EQ(std::filesystem::file_size(local), nProgress.load());

    // An idle login whose server went away says so when asked, and is closed.
    ASSERT_TRUE(m_server.Start()) << m_server.Error();
    std::ofstream(m_knownHosts, std::ios::trunc) << m_server.KnownHostsText();
    CSftpSession idle;
    idle.SetSshOptions(KeyOptions());
    ASSERT_TRUE(idle.Connect(Login()));
    EXPECT_FALSE(idle.EndedWhileIdle());
    m_server.Stop();
    bool bEnded = false;
    for (int i = 0; i < 500 && !bEnded; ++i) {
        bEnded = idle.EndedWhileIdle();
        if (!bEnded)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(bEnded);
    EXPECT_FALSE(idle.IsConnected());
}

TEST_F(SftpSessionTest, AServerThatStallsEndsTheDownloadAtTheDeadline) {
    {
        const auto path = m_server.MakeFile("huge.bin", "");
        ASSERT_EQ(::truncate(path.c_str(), 8LL * 1024 * 1024 * 1024), 0);
    }
    START_OR_SKIP();
    SRemoteTimeouts timeouts;
    timeouts.dataIdle = std::chrono::milliseconds(1000);
    m_session.SetTimeouts(timeouts);
    ASSERT_TRUE(ConnectWithKey()) << m_trace.m_strTrace;
    std::atomic<std::uint64_t> nProgress{0};
    std::vector<pid_t> arrStopped;
    std::chrono::steady_clock::time_point stoppedAt;
    std::thread staller([&] {
        for (int i = 0; i < 3000 && nProgress.load() < 1024 * 1024; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The session's processes stop answering; the listener stays.
        arrStopped = Descendants(m_server.Pid());
        for (const pid_t nPid : arrStopped)
            ::kill(nPid, SIGSTOP);
        stoppedAt = std::chrono::steady_clock::now();
    });
    const auto local = m_client.Path() / "huge.bin";
    const SRemoteResult result = m_session.Retrieve("huge.bin", local.string(), false, true, 0,
                                                    [&](std::uint64_t n) { nProgress = n; });
    const auto endedAt = std::chrono::steady_clock::now();
    staller.join();
    for (const pid_t nPid : arrStopped)
        ::kill(nPid, SIGCONT);
    ASSERT_FALSE(arrStopped.empty());
    EXPECT_EQ(result.eCode, ERemoteCode::TimedOut) << result.Text();
    // The limit is 1 s of silence; what was in flight may still come first.
    EXPECT_LT(endedAt - stoppedAt, std::chrono::seconds(15));
    EXPECT_FALSE(m_session.IsConnected());
}

TEST_F(SftpSessionTest, AChangedHostKeyIsRefusedWithoutAsking) {
    START_OR_SKIP();
    // Another server's ed25519 key under this server's name and port.
    CSshServer other;
    if (!other.Start())
        GTEST_SKIP() << other.Error();
    const std::string strName = "[" + m_server.Host() + "]:" + std::to_string(m_server.Port());
    std::ofstream(m_knownHosts, std::ios::trunc)
        << "# mine\n"
        << strName << " " << other.HostPublicKey("ssh-ed25519") << "\n";
    CCountingJudge judge(EHostKeyDecision::TrustAlways);
    SSshOptions options = KeyOptions();
    options.pJudge = &judge;
    m_session.SetSshOptions(options);
    const SRemoteResult result = m_session.Connect(Login());
    EXPECT_EQ(result.eCode, ERemoteCode::Tls) << result.Text();
    EXPECT_NE(result.strText.find("changed"), std::string::npos) << result.strText;
    EXPECT_NE(result.strText.find(m_knownHosts.string() + ":2"), std::string::npos) << result.strText;
    EXPECT_EQ(judge.m_nAsked, 0);
    EXPECT_FALSE(m_session.IsConnected());
}

TEST_F(SftpSessionTest, AnUnknownHostKeyAsksTheJudge) {
    START_OR_SKIP();
    std::ofstream(m_knownHosts, std::ios::trunc) << "# nothing for this host\n";
    struct SCase {
        EHostKeyDecision eDecision;
        bool bLogsIn;
        bool bWritten;
    };
    for (const SCase& row :
         {SCase{EHostKeyDecision::Reject, false, false}, SCase{EHostKeyDecision::TrustOnce, true, false},
          SCase{EHostKeyDecision::TrustAlways, true, true}}) {
        SCOPED_TRACE(static_cast<int>(row.eDecision));
        CCountingJudge judge(row.eDecision);
        SSshOptions options = KeyOptions();
        options.pJudge = &judge;
        CSftpSession session;
        session.SetSshOptions(options);
        const SRemoteResult result = session.Connect(Login());
        EXPECT_EQ(static_cast<bool>(result), row.bLogsIn) << result.Text();
        EXPECT_EQ(judge.m_nAsked, 1);
        EXPECT_EQ(judge.m_last.check.eStatus, EHostKeyStatus::Unknown);
        EXPECT_TRUE(judge.m_last.strFingerprint.starts_with("SHA256:")) << judge.m_last.strFingerprint;
        CKnownHosts knownHosts;
        std::string strError;
        ASSERT_TRUE(knownHosts.Load(m_knownHosts, strError));
        EXPECT_EQ(knownHosts.EntryCount(), row.bWritten ? 1u : 0u);
    }
    // Once written, the key is known: nobody is asked.
    CCountingJudge judge(EHostKeyDecision::Reject);
    SSshOptions options = KeyOptions();
    options.pJudge = &judge;
    m_session.SetSshOptions(options);
    EXPECT_TRUE(m_session.Connect(Login())) << m_trace.m_strTrace;
    EXPECT_EQ(judge.m_nAsked, 0);
    EXPECT_TRUE(m_trace.Has("The host key is known")) << m_trace.m_strTrace;
}

TEST_F(SftpSessionTest, AChrootedLoginSeesItsOwnRoot) {
    if (!m_server.UseChroot())
        GTEST_SKIP() << m_server.Error();
    m_server.MakeFile("x.txt", "x");
    START_OR_SKIP();
    ASSERT_TRUE(ConnectWithKey()) << m_trace.m_strTrace;
    std::string strFolder;
    ASSERT_TRUE(m_session.GetCurrentDirectory(strFolder));
    EXPECT_EQ(strFolder, "/home");
    ASSERT_TRUE(m_session.List());
    ASSERT_EQ(m_session.Entries().size(), 1u);
    EXPECT_EQ(m_session.Entries()[0].m_szFullName, "x.txt");
    // ".." above the root stays at the root.
    ASSERT_TRUE(m_session.SetCurrentDirectory("../../.."));
    ASSERT_TRUE(m_session.GetCurrentDirectory(strFolder));
    EXPECT_EQ(strFolder, "/");
}

} // namespace
