// The browsing session of a remote pane over FTP: its requests against pyftpdlib, and against the scripted
// server the cases that need a slow, silent or vanishing server (replaced Browses, Cancel, Stop, a
// dropped connection), whose transcripts show what was and was not sent.

#include "FakeFtpServer.h"
#include "Loopback.h"
#include "PyftpdServer.h"
#include "TempFolder.h"
#include "TestCertificates.h"
#include "TestFiles.h"
#include "VsftpdServer.h"

#include "browse/BrowseSession.h"
#include "browse/BrowseSessionTexts.h"
#include "ftp/FtpConnectionEx.h"
#include "ftp/FtpTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace B = BrowseSessionTexts;

namespace {

constexpr auto kWait = 10s;

// The login of a Connect request.
SRemoteLogin LoginTo(const std::string& strHost, const std::string& strUser, const std::string& strPassword,
                     int nPort, bool bPassive = true, EFtpSecurity eSecurity = EFtpSecurity::Plain,
                     SFtpTlsOptions tls = {}) {
    SRemoteLogin login;
    login.strHost = strHost;
    login.nPort = nPort;
    login.user = strUser;
    login.password = strPassword;
    login.bPassive = bPassive;
    login.eSecurity = eSecurity;
    login.tls = std::move(tls);
    return login;
}

// Records what the session reports, on its worker thread; the test waits on it with a limit.
class CRecorder : public IBrowseSessionObserver {
public:
    struct SProgressReport {
        std::uint64_t nDone;
        std::uint64_t nTotal;
    };

    void OnRequestStarted(std::uint64_t nId, EBrowseRequest) override {
        Add([&] { m_events.push_back("start " + std::to_string(nId)); });
    }
    void OnRequestDone(const SBrowseResult& result) override {
        Add([&] {
            m_events.push_back("done " + std::to_string(result.nId));
            m_results[result.nId] = result;
        });
    }
    void OnProgress(std::uint64_t nId, std::uint64_t nDone, std::uint64_t nTotal) override {
        Add([&] { m_progress[nId].push_back({nDone, nTotal}); });
    }
    void OnConnectionLost(const std::string& strReason) override {
        Add([&] {
            m_events.push_back("lost");
            m_lost.push_back(strReason);
        });
    }
    void OnCommandSent(const std::string& s) override {
        Add([&] { m_commands.push_back(s); });
    }
    void OnError(const std::string& s) override {
        Add([&] { m_errors.push_back(s); });
    }
    void OnInfo(const std::string& s) override {
        Add([&] { m_infos.push_back(s); });
    }

    // The result of a request, once it is done; a failure of the test when it does not come in time.
    SBrowseResult Result(std::uint64_t nId, std::chrono::milliseconds limit = kWait) {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, limit, [&] { return m_results.count(nId) > 0; })) {
            ADD_FAILURE() << "request " << nId << " reported no result in time";
            return {};
        }
        return m_results[nId];
    }
    bool WaitFor(const std::function<bool()>& predicate, std::chrono::milliseconds limit = kWait) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, predicate);
    }
    bool WaitStarted(std::uint64_t nId) {
        std::string strEvent = "start " + std::to_string(nId);
        return WaitFor(
            [&] { return std::find(m_events.begin(), m_events.end(), strEvent) != m_events.end(); });
    }
    bool WaitCommand(const std::string& strCommand) {
        return WaitFor(
            [&] { return std::find(m_commands.begin(), m_commands.end(), strCommand) != m_commands.end(); });
    }

    template <typename T>
    T Get(const T& member) {
        std::lock_guard lock(m_mutex);
        return member;
    }

    // Everything below is guarded by m_mutex.
    std::vector<std::string> m_events;
    std::map<std::uint64_t, SBrowseResult> m_results;
    std::map<std::uint64_t, std::vector<SProgressReport>> m_progress;
    std::vector<std::string> m_lost;
    std::vector<std::string> m_commands;
    std::vector<std::string> m_errors;
    std::vector<std::string> m_infos;

private:
    void Add(const std::function<void()>& fn) {
        {
            std::lock_guard lock(m_mutex);
            fn();
        }
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
};

std::set<std::string> Names(const CFileStatusArray& entries) {
    std::set<std::string> names;
    for (const CFileStatus& entry : entries)
        names.insert(entry.m_szFullName);
    return names;
}

const CFileStatus* Find(const CFileStatusArray& entries, const std::string& strName) {
    for (const CFileStatus& entry : entries)
        if (entry.m_szFullName == strName)
            return &entry;
    return nullptr;
}

std::set<std::string> LocalNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.insert(item.path().filename().string());
    return names;
}

CFileStatus Entry(const std::string& strName, bool bFolder) {
    CFileStatus entry;
    entry.m_szFullName = strName;
    entry.m_attribute = bFolder ? FILE_ATTRIBUTE_FOLDER : 0;
    return entry;
}

// A port on which nothing listens: bound for a moment and released.
uint16_t ClosedPort() {
    std::string strError;
    std::optional<SLoopbackAddress> address = SLoopbackAddress::From("127.0.0.1", 0);
    CUniqueFd listener = ListenOn(*address, strError);
    std::optional<SLoopbackAddress> bound = SLoopbackAddress::LocalOf(listener.Get());
    return bound ? bound->Port() : 1;
}

class BrowseSessionTest : public ::testing::Test {
protected:
    void SetUp() override { SetTextLanguage(ELanguage::English); }

    CRecorder m_recorder;
    CTempFolder m_local{"bivane-browse-session"};
};

// ---- against pyftpdlib

class BrowseSessionPyftpd : public BrowseSessionTest {
protected:
    void StartServer() { ASSERT_TRUE(m_server.Start()) << m_server.Error(); }
    std::uint64_t Connect(const std::string& strInitialFolder = {}, bool bPassive = true) {
        return m_session.Connect(
            LoginTo(m_server.Host(), m_server.User(), m_server.Password(), m_server.Port(), bPassive),
            strInitialFolder);
    }

    CPyftpdServer m_server;
    CBrowseSession m_session{m_recorder};
};

TEST_F(BrowseSessionPyftpd, ConnectsBrowsesAndGoesUp) {
    m_server.MakeFile("pub/incoming/a.txt", "12345");
    m_server.MakeFile("pub/b.bin", "b");
    m_server.MakeFile("top.txt", "top");
    StartServer();
    ASSERT_TRUE(m_session.Start());

    SBrowseResult connected = m_recorder.Result(Connect());
    ASSERT_TRUE(connected.Succeeded()) << connected.strText;
    EXPECT_EQ(connected.strSystemType, "UNIX");
    EXPECT_EQ(connected.strFolder, "/");
    EXPECT_TRUE(connected.bListed);
    EXPECT_EQ(Names(connected.arrEntries), (std::set<std::string>{"pub", "top.txt"}));
    ASSERT_NE(Find(connected.arrEntries, "pub"), nullptr);
    EXPECT_TRUE(Find(connected.arrEntries, "pub")->m_attribute & FILE_ATTRIBUTE_FOLDER);

    SBrowseResult down = m_recorder.Result(m_session.Browse("/pub/incoming"));
    ASSERT_TRUE(down.Succeeded()) << down.strText;
    EXPECT_EQ(down.strFolder, "/pub/incoming");
    ASSERT_NE(Find(down.arrEntries, "a.txt"), nullptr);
    EXPECT_EQ(Find(down.arrEntries, "a.txt")->m_size, 5u);

    // The folder reached is the server's answer, not the text asked for.
    SBrowseResult up = m_recorder.Result(m_session.Browse(".."));
    ASSERT_TRUE(up.Succeeded()) << up.strText;
    EXPECT_EQ(up.strFolder, "/pub");
    EXPECT_EQ(Names(up.arrEntries), (std::set<std::string>{"b.bin", "incoming"}));

    SBrowseResult refused = m_recorder.Result(m_session.Browse("/missing"));
    EXPECT_EQ(refused.eOutcome, EBrowseOutcome::Failed);
    EXPECT_THAT(refused.strText, StartsWith("550"));
    // A refused folder leaves the session where it was.
    SBrowseResult relative = m_recorder.Result(m_session.Browse("incoming"));
    ASSERT_TRUE(relative.Succeeded()) << relative.strText;
    EXPECT_EQ(relative.strFolder, "/pub/incoming");
}

TEST_F(BrowseSessionPyftpd, ConnectsToTheInitialFolder) {
    struct SCase {
        const char* pszName;
        const char* pszInitial;
        const char* pszReached;
        bool bWarning; // the initial folder was refused and the current one shown
    };
    const SCase cases[] = {
        {"none", "", "/", false},
        {"absolute", "/pub/incoming", "/pub/incoming", false},
        {"relative", "pub", "/pub", false},
        {"refused", "/missing", "/", true},
    };
    m_server.MakeFile("pub/incoming/a.txt", "a");
    StartServer();
    ASSERT_TRUE(m_session.Start());
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        SBrowseResult result = m_recorder.Result(Connect(c.pszInitial));
        ASSERT_TRUE(result.Succeeded()) << result.strText;
        EXPECT_EQ(result.strFolder, c.pszReached);
        if (c.bWarning) {
            EXPECT_THAT(result.strWarning, StartsWith("550"));
        } else {
            EXPECT_THAT(result.strWarning, IsEmpty());
        }
        EXPECT_FALSE(result.arrEntries.empty());
    }
}

TEST_F(BrowseSessionPyftpd, AFailedLoginReportsWhyAndLeavesNoLogin) {
    StartServer();
    ASSERT_TRUE(m_session.Start());
    struct SCase {
        const char* pszName;
        std::string strPassword;
        uint16_t nPort;
        std::string strExpected; // what the text begins with
    };
    const SCase cases[] = {
        {"wrong password", "wrong", m_server.Port(), "530"},
        {"nothing listening", m_server.Password(), ClosedPort(), Tx(FtpTexts::CannotConnect)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        SBrowseResult result = m_recorder.Result(
            m_session.Connect(LoginTo(m_server.Host(), m_server.User(), c.strPassword, c.nPort), "/"));
        EXPECT_EQ(result.eOutcome, EBrowseOutcome::Failed);
        EXPECT_THAT(result.strText, StartsWith(c.strExpected));

        SBrowseResult after = m_recorder.Result(m_session.MakeFolder("x"));
        EXPECT_EQ(after.eOutcome, EBrowseOutcome::Failed);
        EXPECT_EQ(after.strText, Tx(FtpTexts::NotConnected));
    }
    EXPECT_THAT(m_recorder.Get(m_recorder.m_commands), Not(Contains("MKD x")));
    EXPECT_FALSE(fs::exists(m_server.PathOf("x")));
}

TEST_F(BrowseSessionPyftpd, MakesRenamesAndDeletesTrees) {
    m_server.MakeFile("top.txt", "top");
    m_server.MakeFile("keep.txt", "keep");
    m_server.MakeFile("file.txt", "f");
    m_server.MakeFile("tree/a.txt", "a");
    m_server.MakeFile("tree/sub/b.txt", "b");
    m_server.MakeFile("tree/sub/deeper/c.txt", "c");
    m_server.MakeFolder("tree/empty");
    StartServer();
    ASSERT_TRUE(m_session.Start());
    ASSERT_TRUE(m_recorder.Result(Connect("/")).Succeeded());

    struct SCase {
        const char* pszName;
        std::function<std::uint64_t()> fnRequest;
        bool bSucceeds;
    };
    const SCase cases[] = {
        {"new folder", [&] { return m_session.MakeFolder("new"); }, true},
        {"existing folder", [&] { return m_session.MakeFolder("new"); }, false},
        {"rename", [&] { return m_session.Rename("top.txt", "renamed.txt"); }, true},
        {"rename of a missing file", [&] { return m_session.Rename("missing", "x"); }, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        SBrowseResult result = m_recorder.Result(c.fnRequest());
        EXPECT_EQ(result.Succeeded(), c.bSucceeds) << result.strText;
        if (!c.bSucceeds) {
            EXPECT_THAT(result.strText, StartsWith("550"));
        }
    }
    EXPECT_TRUE(fs::is_directory(m_server.PathOf("new")));
    EXPECT_EQ(m_server.ReadFile("renamed.txt"), "top");

    SBrowseResult deleted = m_recorder.Result(
        m_session.Delete({Entry("tree", true), Entry("missing.txt", false), Entry(".", true),
                          Entry("..", true), Entry("/", true), Entry("file.txt", false)}));
    EXPECT_EQ(deleted.eOutcome, EBrowseOutcome::Failed);
    EXPECT_EQ(deleted.strText, FormatTextArgs(B::ItemsNotDeleted, {"4"}));
    EXPECT_THAT(deleted.arrDone, ElementsAre("tree", "file.txt"));
    std::map<std::string, std::string> failures;
    for (const SBrowseItemFailure& failure : deleted.arrFailures)
        failures[failure.strName] = failure.strReason;
    ASSERT_EQ(failures.size(), 4u);
    EXPECT_THAT(failures["missing.txt"], StartsWith("550"));
    for (const char* pszRefused : {".", "..", "/"})
        EXPECT_EQ(failures[pszRefused], FormatText(B::RefusedName, pszRefused)) << pszRefused;
    // The refused names never reached the server.
    std::vector<std::string> commands = m_recorder.Get(m_recorder.m_commands);
    for (const char* pszCommand : {"CWD .", "CWD ..", "RMD .", "RMD ..", "RMD /", "DELE .", "DELE .."})
        EXPECT_THAT(commands, Not(Contains(pszCommand)));
    EXPECT_FALSE(fs::exists(m_server.PathOf("tree")));
    EXPECT_FALSE(fs::exists(m_server.PathOf("file.txt")));

    SBrowseResult listed = m_recorder.Result(m_session.Browse("/"));
    EXPECT_EQ(Names(listed.arrEntries), (std::set<std::string>{"keep.txt", "new", "renamed.txt"}));
}

// A Move on the server: into a folder the target names (relative or from the root), into one its
// "/" asks for (made), to a new path for one entry; never over a name the destination has, and the
// session is back in its folder after each one.
TEST_F(BrowseSessionPyftpd, MovesOnTheServerWithoutReplacingAnything) {
    for (const char* pszName : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "clash.txt"})
        m_server.MakeFile(std::string("pub/") + pszName, pszName);
    m_server.MakeFile("pub/sub/clash.txt", "the one there");
    m_server.MakeFolder("abs");
    StartServer();
    ASSERT_TRUE(m_session.Start());
    ASSERT_TRUE(m_recorder.Result(Connect("/pub")).Succeeded());

    struct SCase {
        const char* pszName;
        std::vector<const char*> arrEntries;
        const char* pszTarget;
        std::vector<std::string> arrMoved; // paths below the root the entries have afterwards
        std::size_t nFailed;
    };
    const SCase cases[] = {
        {"into a folder named", {"a.txt"}, "sub", {"pub/sub/a.txt"}, 0},
        {"into a folder from the root, made",
         {"b.txt", "c.txt"},
         "/abs/new/",
         {"abs/new/b.txt", "abs/new/c.txt"},
         0},
        {"to a new path", {"d.txt"}, "sub/renamed.txt", {"pub/sub/renamed.txt"}, 0},
        {"onto a name there", {"clash.txt", "e.txt"}, "sub/", {"pub/clash.txt", "pub/sub/e.txt"}, 1},
        {"onto a file there", {"clash.txt"}, "/pub/sub/e.txt", {"pub/clash.txt"}, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CFileStatusArray entries;
        for (const char* pszEntry : c.arrEntries)
            entries.push_back(Entry(pszEntry, false));
        const SBrowseResult result = m_recorder.Result(m_session.Move(entries, c.pszTarget));
        EXPECT_EQ(result.arrFailures.size(), c.nFailed) << result.strText;
        EXPECT_EQ(result.Succeeded(), c.nFailed == 0);
        for (const std::string& strMoved : c.arrMoved)
            EXPECT_TRUE(fs::exists(m_server.PathOf(strMoved))) << strMoved;
        // The next relative name still means the folder shown.
        const SBrowseResult listed = m_recorder.Result(m_session.Browse("."));
        EXPECT_EQ(listed.strFolder, "/pub");
    }
    EXPECT_EQ(m_server.ReadFile("pub/sub/clash.txt"), "the one there");
    EXPECT_EQ(m_server.ReadFile("pub/sub/e.txt"), "e.txt");
    EXPECT_EQ(m_server.ReadFile("pub/clash.txt"), "clash.txt");
}

// A Delete of a folder (F8 in the pane) removes a link in its tree as a link, also where the machine
// listing calls the link a folder: the folder it points to, outside the tree, keeps its files.
TEST_F(BrowseSessionPyftpd, DeletesATreeWithoutFollowingItsLinks) {
    m_server.MakeFile("kept/k.txt", "k");
    m_server.MakeFile("tree/a.txt", "a");
    fs::create_directory_symlink("../kept", m_server.PathOf("tree/link"));
    fs::create_directory_symlink("..", m_server.PathOf("tree/up"));
    fs::create_directory_symlink("kept", m_server.PathOf("top link"));
    StartServer();
    ASSERT_TRUE(m_session.Start());
    ASSERT_TRUE(m_recorder.Result(Connect("/")).Succeeded());

    // The pane shows "top link" as a folder and deletes it as one.
    SBrowseResult deleted =
        m_recorder.Result(m_session.Delete({Entry("tree", true), Entry("top link", true)}));
    EXPECT_TRUE(deleted.Succeeded()) << deleted.strText;
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_server.PathOf("tree"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_server.PathOf("top link"))));
    EXPECT_EQ(m_server.ReadFile("kept/k.txt"), "k");
}

// A session that went to another folder before it learned the login folder learns it on a login of
// its own: its own login stays where it is.
TEST_F(BrowseSessionPyftpd, TildeAfterAnotherInitialFolderIsStillTheLoginFolder) {
    m_server.MakeFile("pub/incoming/a.txt", "a");
    StartServer();
    ASSERT_TRUE(m_session.Start());
    ASSERT_TRUE(m_recorder.Result(Connect("/pub/incoming")).Succeeded());

    SBrowseResult below = m_recorder.Result(m_session.Browse("~/pub"));
    ASSERT_TRUE(below.Succeeded()) << below.strText;
    EXPECT_EQ(below.strFolder, "/pub") << "the login folder of pyftpdlib is the root";
    SBrowseResult relative = m_recorder.Result(m_session.Browse("incoming"));
    ASSERT_TRUE(relative.Succeeded()) << relative.strText;
    EXPECT_EQ(relative.strFolder, "/pub/incoming");
}

// A link whose target is a folder is a folder for browsing and can be entered, whether the server
// marks it as a link (vsftpd's LIST) or shows it as what it points to (pyftpdlib's MLSD); a link to
// a file and one that leads nowhere stay files.
class BrowseSessionLinks : public BrowseSessionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BrowseSessionLinks, ALinkToAFolderIsAFolderThatCanBeEntered) {
    std::unique_ptr<CRealFtpServer> pServer;
    if (GetParam())
        pServer = std::make_unique<CVsftpdServer>();
    else
        pServer = std::make_unique<CPyftpdServer>();
    CRealFtpServer& server = *pServer;
    server.MakeFile("pub/in.txt", "in");
    server.MakeFile("real.txt", "12345");
    fs::create_directory_symlink("pub", server.PathOf("pub link"));
    fs::create_symlink("real.txt", server.PathOf("file link"));
    fs::create_symlink("nowhere", server.PathOf("dangling"));
    if (GetParam())
        BIVANE_START_VSFTPD_OR_SKIP(server);
    else
        ASSERT_TRUE(server.Start()) << server.Error();
    CBrowseSession session(m_recorder);
    ASSERT_TRUE(session.Start());

    for (int nListing = 1; nListing <= 2; ++nListing) {
        SCOPED_TRACE(nListing == 1 ? "first listing" : "the same folder again");
        SBrowseResult root = m_recorder.Result(
            nListing == 1 ? session.Connect(
                                LoginTo(server.Host(), server.User(), server.Password(), server.Port()), "/")
                          : session.Browse("/"));
        ASSERT_TRUE(root.Succeeded()) << root.strText;
        EXPECT_EQ(root.strFolder, "/");
        const CFileStatus* pLink = Find(root.arrEntries, "pub link");
        ASSERT_NE(pLink, nullptr);
        EXPECT_TRUE(pLink->m_attribute & FILE_ATTRIBUTE_FOLDER);
        for (const char* pszFile : {"file link", "real.txt"}) {
            ASSERT_NE(Find(root.arrEntries, pszFile), nullptr) << pszFile;
            EXPECT_FALSE(Find(root.arrEntries, pszFile)->m_attribute & FILE_ATTRIBUTE_FOLDER) << pszFile;
        }
        // pyftpdlib's MLSD leaves out a link that leads nowhere.
        if (const CFileStatus* pDangling = Find(root.arrEntries, "dangling")) {
            EXPECT_FALSE(pDangling->m_attribute & FILE_ATTRIBUTE_FOLDER);
        }
    }
    // What a link was found to be is remembered: the second listing tried no link again.
    std::vector<std::string> commands = m_recorder.Get(m_recorder.m_commands);
    EXPECT_LE(std::count(commands.begin(), commands.end(), std::string("CWD /pub link")), 1);

    SBrowseResult entered = m_recorder.Result(session.Browse("/pub link"));
    ASSERT_TRUE(entered.Succeeded()) << entered.strText;
    EXPECT_EQ(Names(entered.arrEntries), (std::set<std::string>{"in.txt"}));
    session.Stop();
}

INSTANTIATE_TEST_SUITE_P(Servers, BrowseSessionLinks, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "Vsftpd" : "Pyftpd");
                         });

class BrowseSessionTransfers : public BrowseSessionPyftpd, public ::testing::WithParamInterface<bool> {};

TEST_P(BrowseSessionTransfers, FetchesAndStoresByteForByte) {
    const std::string strData = RandomBytes(3 * 1024 * 1024 + 11, 7);
    m_server.MakeFile("pub/big.bin", strData);
    StartServer();
    ASSERT_TRUE(m_session.Start());
    ASSERT_TRUE(m_recorder.Result(Connect("/pub", GetParam())).Succeeded());

    fs::path copy = m_local.Path() / "copy.bin";
    std::uint64_t nFetch = m_session.Fetch("/pub/big.bin", copy.string(), strData.size());
    SBrowseResult fetched = m_recorder.Result(nFetch);
    ASSERT_TRUE(fetched.Succeeded()) << fetched.strText;
    EXPECT_EQ(fetched.nBytes, strData.size());
    EXPECT_TRUE(ReadLocal(copy) == strData) << "the fetched copy differs";
    std::vector<CRecorder::SProgressReport> progress = m_recorder.Get(m_recorder.m_progress)[nFetch];
    ASSERT_FALSE(progress.empty());
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].nTotal, strData.size());
        if (i > 0) {
            EXPECT_GE(progress[i].nDone, progress[i - 1].nDone) << "report " << i;
        }
    }
    EXPECT_EQ(progress.back().nDone, strData.size());

    // A failed fetch leaves an older copy whole and no partial file beside it.
    fs::path old = m_local.Path() / "old.txt";
    WriteLocal(old, "edited by the user");
    SBrowseResult missing = m_recorder.Result(m_session.Fetch("missing.bin", old.string(), 10));
    EXPECT_EQ(missing.eOutcome, EBrowseOutcome::Failed);
    EXPECT_THAT(missing.strText, StartsWith("550"));
    EXPECT_EQ(ReadLocal(old), "edited by the user");
    EXPECT_EQ(LocalNames(m_local.Path()), (std::set<std::string>{"copy.bin", "old.txt"}));

    std::string strEdited = strData.substr(0, 1024 * 1024) + "changed";
    WriteLocal(copy, strEdited);
    std::uint64_t nStore = m_session.Store(copy.string(), "edited.bin");
    SBrowseResult stored = m_recorder.Result(nStore);
    ASSERT_TRUE(stored.Succeeded()) << stored.strText;
    EXPECT_TRUE(m_server.ReadFile("pub/edited.bin") == strEdited) << "the stored file differs";
    std::vector<CRecorder::SProgressReport> storeProgress = m_recorder.Get(m_recorder.m_progress)[nStore];
    ASSERT_FALSE(storeProgress.empty());
    EXPECT_EQ(storeProgress.back().nDone, strEdited.size());
    EXPECT_EQ(storeProgress.back().nTotal, strEdited.size());
}

std::string ModeName(const ::testing::TestParamInfo<bool>& mode) {
    return mode.param ? "passive" : "active";
}

INSTANTIATE_TEST_SUITE_P(Modes, BrowseSessionTransfers, ::testing::Values(true, false), ModeName);

TEST_F(BrowseSessionPyftpd, ServesRequestsInOrder) {
    fs::path source = m_local.Path() / "f.txt";
    WriteLocal(source, "content");
    StartServer();
    // Queued before the worker runs: each one depends on the ones before it.
    std::vector<std::uint64_t> ids = {
        Connect("/"),
        m_session.MakeFolder("d"),
        m_session.Browse("d"),
        m_session.MakeFolder("e"),
        m_session.Browse("/d/e"),
        m_session.Store(source.string(), "f.txt"),
        m_session.Browse("/d"),
    };
    ASSERT_TRUE(m_session.Start());
    SBrowseResult last = m_recorder.Result(ids.back());

    std::vector<std::string> expected;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(ids[i], i + 1);
        expected.push_back("start " + std::to_string(ids[i]));
        expected.push_back("done " + std::to_string(ids[i]));
        EXPECT_TRUE(m_recorder.Result(ids[i]).Succeeded()) << "request " << ids[i];
    }
    EXPECT_THAT(m_recorder.Get(m_recorder.m_events), ElementsAreArray(expected));
    EXPECT_EQ(last.strFolder, "/d");
    EXPECT_EQ(Names(last.arrEntries), (std::set<std::string>{"e"}));
    EXPECT_EQ(m_server.ReadFile("d/e/f.txt"), "content");
}

// ---- against the scripted server

constexpr const char* kUser = "bob";
constexpr const char* kPassword = "secret";

void ScriptLogin(CFakeFtpServer& server) {
    server.Reply("220 fake ready")
        .Expect("USER bob")
        .Reply("331 password please")
        .Expect("PASS secret")
        .Reply("230 logged in")
        .Expect("SYST")
        .Reply("215 UNIX Type: L8")
        .Expect("FEAT")
        .Reply("211 End");
}

const std::vector<std::string> kLoginCommands = {"USER bob", "PASS secret", "SYST", "FEAT"};

void ScriptBrowse(CFakeFtpServer& server, const std::string& strPath, const std::string& strListing = {},
                  std::chrono::milliseconds delay = 0ms) {
    server.Expect("CWD " + strPath);
    if (delay > 0ms)
        server.Delay(delay);
    server.Reply("250 ok")
        .Expect("PWD")
        .Reply("257 \"" + strPath + "\" is the current directory")
        .Expect("TYPE A")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("LIST")
        .SendData(strListing);
}

std::vector<std::string> BrowseCommands(const std::string& strPath) {
    return {"CWD " + strPath, "PWD", "TYPE A", "PASV", "LIST"};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class BrowseSessionFake : public BrowseSessionTest {
protected:
    // Long limits: only Cancel or Stop can end a wait for a silent server within a test's wait.
    std::uint64_t Connect(const std::string& strInitialFolder = "/") {
        return m_session.Connect(LoginTo("127.0.0.1", kUser, kPassword, m_server.Port()), strInitialFolder);
    }

    CFakeFtpServer m_server;
    CBrowseSession m_session{m_recorder, SRemoteTimeouts{30000ms, 30000ms, 30000ms}};
};

// "~" (as an address has it) is the login folder, as PWD names it right after the login; a
// Connect to a folder below it asks for it first, and later Browses find it known.
TEST_F(BrowseSessionFake, TildeIsTheLoginFolder) {
    ScriptLogin(m_server);
    m_server.Expect("PWD").Reply("257 \"/home/anna\" is the current directory");
    ScriptBrowse(m_server, "/home/anna/dir", "-rw-r--r-- 1 u g 3 Jan 1 2000 in.txt\r\n");
    ScriptBrowse(m_server, "/home/anna");
    ASSERT_TRUE(m_server.Start());
    ASSERT_TRUE(m_session.Start());

    SBrowseResult connected = m_recorder.Result(Connect("~/dir"));
    ASSERT_TRUE(connected.Succeeded()) << connected.strText;
    EXPECT_EQ(connected.strFolder, "/home/anna/dir");
    EXPECT_THAT(connected.strWarning, IsEmpty());
    SBrowseResult home = m_recorder.Result(m_session.Browse("~"));
    ASSERT_TRUE(home.Succeeded()) << home.strText;
    EXPECT_EQ(home.strFolder, "/home/anna");
    m_server.Stop();
    EXPECT_THAT(m_server.Errors(), IsEmpty());
}

TEST_F(BrowseSessionFake, ANewerBrowseReplacesOnlyAWaitingOneAtTheEndOfTheQueue) {
    ScriptLogin(m_server);
    ScriptBrowse(m_server, "/",
                 "drwxr-xr-x 2 u g 4096 Jan 1 2000 .\r\n"
                 "drwxr-xr-x 2 u g 4096 Jan 1 2000 ..\r\n"
                 "-rw-r--r-- 1 u g 3 Jan 1 2000 file.txt\r\n");
    // The running Browse waits long enough for the test to queue the others behind it.
    ScriptBrowse(m_server, "/slow", {}, 1500ms);
    ScriptBrowse(m_server, "/b");
    m_server.Expect("MKD x").Reply("257 \"/b/x\" created");
    ScriptBrowse(m_server, "/c");
    ASSERT_TRUE(m_server.Start());
    ASSERT_TRUE(m_session.Start());

    SBrowseResult connected = m_recorder.Result(Connect());
    ASSERT_TRUE(connected.Succeeded()) << connected.strText;
    EXPECT_EQ(Names(connected.arrEntries), (std::set<std::string>{"file.txt"})) << "no '.' nor '..'";
    m_session.Cancel(); // idle: nothing to end, and nothing later may be hurt by it

    std::uint64_t nSlow = m_session.Browse("/slow");
    ASSERT_TRUE(m_recorder.WaitStarted(nSlow));
    std::uint64_t nA = m_session.Browse("/a");
    std::uint64_t nB = m_session.Browse("/b");
    std::uint64_t nMake = m_session.MakeFolder("x");
    std::uint64_t nC = m_session.Browse("/c");
    SBrowseResult c = m_recorder.Result(nC);

    SBrowseResult slow = m_recorder.Result(nSlow);
    EXPECT_TRUE(slow.Succeeded()) << "a running Browse is not replaced: " << slow.strText;
    EXPECT_EQ(slow.strFolder, "/slow");
    SBrowseResult a = m_recorder.Result(nA);
    EXPECT_EQ(a.eOutcome, EBrowseOutcome::Superseded);
    EXPECT_EQ(a.strText, Tx(B::Superseded));
    EXPECT_EQ(m_recorder.Result(nB).strFolder, "/b");
    EXPECT_TRUE(m_recorder.Result(nMake).Succeeded());
    EXPECT_EQ(c.strFolder, "/c") << "a Browse with a request after it is not replaced";

    auto s = [](std::uint64_t n) { return "start " + std::to_string(n); };
    auto d = [](std::uint64_t n) { return "done " + std::to_string(n); };
    EXPECT_THAT(m_recorder.Get(m_recorder.m_events), ElementsAre(s(1), d(1), s(nSlow), d(nSlow), d(nA), s(nB),
                                                                 d(nB), s(nMake), d(nMake), s(nC), d(nC)));
    m_server.Stop();
    EXPECT_THAT(m_server.Commands(), ElementsAreArray(Join({kLoginCommands,
                                                            BrowseCommands("/"),
                                                            BrowseCommands("/slow"),
                                                            BrowseCommands("/b"),
                                                            {"MKD x"},
                                                            BrowseCommands("/c")})));
    EXPECT_EQ(m_server.ConnectionCount(), 1);
}

TEST_F(BrowseSessionFake, CancelEndsTheRunningRequestAndTheNextOneRunsOnANewLogin) {
    struct SCase {
        const char* pszName;
        bool bFetch; // else a Browse
        std::function<void(CFakeFtpServer&)> fnScript;
        std::vector<std::string> arrCommands; // of the cancelled request
    };
    const std::string strBig(1024 * 1024, 'x');
    const SCase cases[] = {
        {"fetch",
         true,
         [&](CFakeFtpServer& server) {
             server.Expect("TYPE I").Reply("200 ok").Expect("PASV").Passive().Expect("RETR big.bin");
             server.SendData(strBig, {.nChunkSize = 4096, .chunkDelay = 20ms});
         },
         {"TYPE I", "PASV", "RETR big.bin"}},
        // The server never answers the command, and the client never sends the one awaited after it.
        {"hanging command",
         false,
         [](CFakeFtpServer& server) { server.Expect("CWD /hang").Expect("NOOP"); },
         {"CWD /hang"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CRecorder recorder;
        CFakeFtpServer server;
        ScriptLogin(server);
        ScriptBrowse(server, "/");
        c.fnScript(server);
        server.NextConnection();
        ScriptLogin(server);
        server.Expect("CWD /").Reply("250 ok");
        ScriptBrowse(server, "/after");
        ASSERT_TRUE(server.Start());
        CBrowseSession session(recorder, SRemoteTimeouts{30000ms, 30000ms, 30000ms});
        ASSERT_TRUE(session.Start());
        ASSERT_TRUE(
            recorder.Result(session.Connect(LoginTo("127.0.0.1", kUser, kPassword, server.Port()), "/"))
                .Succeeded());

        fs::path local = m_local.Path() / "big.bin";
        WriteLocal(local, "older copy");
        std::uint64_t nRunning =
            c.bFetch ? session.Fetch("big.bin", local.string(), strBig.size()) : session.Browse("/hang");
        // Queued once the first one runs: a Browse still waiting would be replaced by it.
        ASSERT_TRUE(recorder.WaitStarted(nRunning));
        std::uint64_t nNext = session.Browse("/after");
        if (c.bFetch) {
            ASSERT_TRUE(recorder.WaitFor([&] {
                auto it = recorder.m_progress.find(nRunning);
                return it != recorder.m_progress.end() && it->second.back().nDone > 0;
            })) << "no progress";
        } else {
            ASSERT_TRUE(recorder.WaitCommand("CWD /hang"));
        }
        session.Cancel();

        // Within the wait, far below the connection's 30 s limits: only the cancel can end it.
        SBrowseResult cancelled = recorder.Result(nRunning, 5s);
        EXPECT_EQ(cancelled.eOutcome, EBrowseOutcome::Cancelled);
        EXPECT_EQ(cancelled.strText, Tx(FtpTexts::Cancelled));
        SBrowseResult next = recorder.Result(nNext);
        EXPECT_TRUE(next.Succeeded()) << next.strText;
        EXPECT_EQ(next.strFolder, "/after");
        EXPECT_THAT(recorder.Get(recorder.m_lost), IsEmpty()) << "a cancel is no lost connection";
        EXPECT_EQ(ReadLocal(local), "older copy");
        EXPECT_EQ(LocalNames(m_local.Path()), (std::set<std::string>{"big.bin"})) << "no partial file left";

        session.Stop();
        server.Stop();
        EXPECT_EQ(server.ConnectionCount(), 2);
        EXPECT_THAT(server.Commands(), ElementsAreArray(Join({kLoginCommands,
                                                              BrowseCommands("/"),
                                                              c.arrCommands,
                                                              kLoginCommands,
                                                              {"CWD /"},
                                                              BrowseCommands("/after")})));
    }
}

TEST_F(BrowseSessionFake, StopDuringAHangingCommandReturnsPromptlyAndDropsTheQueue) {
    ScriptLogin(m_server);
    ScriptBrowse(m_server, "/");
    m_server.Expect("CWD /hang").Expect("NOOP");
    ASSERT_TRUE(m_server.Start());
    ASSERT_TRUE(m_session.Start());
    ASSERT_TRUE(m_recorder.Result(Connect()).Succeeded());

    std::uint64_t nHang = m_session.Browse("/hang");
    std::uint64_t nDropped = m_session.MakeFolder("never");
    ASSERT_TRUE(m_recorder.WaitCommand("CWD /hang"));
    auto start = std::chrono::steady_clock::now();
    m_session.Stop();
    // Generous slack: the connection itself would wait 30 s for the reply.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    std::vector<std::string> events = m_recorder.Get(m_recorder.m_events);
    EXPECT_THAT(events, Contains("done " + std::to_string(nHang)));
    EXPECT_THAT(events, Not(Contains("start " + std::to_string(nDropped))));
    EXPECT_THAT(events, Not(Contains("done " + std::to_string(nDropped))));
    EXPECT_EQ(m_recorder.Get(m_recorder.m_results)[nHang].eOutcome, EBrowseOutcome::Cancelled);
    EXPECT_EQ(m_session.Browse("/later"), 0u) << "a stopped session takes no requests";
    m_server.Stop();
    EXPECT_THAT(m_server.Commands(), Not(Contains("MKD never")));
}

// A login the server ends during a request fails that request; the next one logs in again and goes
// back to the folder the pane shows first, with a line saying so. When that login fails too, the
// connection is lost: later requests fail at once until the user connects again.
TEST_F(BrowseSessionFake, ALoginTheServerEndsIsTakenUpAgainByTheNextRequest) {
    ScriptLogin(m_server);
    ScriptBrowse(m_server, "/");
    m_server.Expect("CWD /gone").Close();
    m_server.NextConnection();
    ScriptLogin(m_server);
    m_server.Expect("CWD /").Reply("250 ok").Expect("MKD x").Reply("257 made");
    m_server.Expect("MKD y").Close();
    m_server.NextConnection();
    m_server.Reply("220 fake ready").Expect("USER bob").Reply("530 no more logins");
    m_server.NextConnection();
    ScriptLogin(m_server);
    ScriptBrowse(m_server, "/back");
    ASSERT_TRUE(m_server.Start());
    ASSERT_TRUE(m_session.Start());
    ASSERT_TRUE(m_recorder.Result(Connect()).Succeeded());

    SBrowseResult gone = m_recorder.Result(m_session.Browse("/gone"));
    EXPECT_EQ(gone.eOutcome, EBrowseOutcome::Failed);
    EXPECT_EQ(gone.strText, Tx(FtpTexts::ConnectionClosed));
    EXPECT_THAT(m_recorder.Get(m_recorder.m_infos),
                Contains(FormatText(B::LoginEnded, Tx(FtpTexts::ConnectionClosed))));

    SBrowseResult made = m_recorder.Result(m_session.MakeFolder("x"));
    EXPECT_TRUE(made.Succeeded()) << made.strText;
    EXPECT_THAT(m_recorder.Get(m_recorder.m_infos),
                Contains(FormatTextArgs(B::LoggingInAgainToFolder, {"127.0.0.1", "/"})));
    EXPECT_THAT(m_recorder.Get(m_recorder.m_lost), IsEmpty());

    EXPECT_EQ(m_recorder.Result(m_session.MakeFolder("y")).eOutcome, EBrowseOutcome::Failed);
    SBrowseResult refused = m_recorder.Result(m_session.MakeFolder("z"));
    EXPECT_EQ(refused.eOutcome, EBrowseOutcome::Failed);
    EXPECT_THAT(m_recorder.Get(m_recorder.m_lost), ElementsAre(refused.strText));
    SBrowseResult after = m_recorder.Result(m_session.MakeFolder("w"));
    EXPECT_EQ(after.strText, Tx(B::ConnectionLost));

    SBrowseResult again = m_recorder.Result(Connect("/back"));
    ASSERT_TRUE(again.Succeeded()) << again.strText;
    EXPECT_EQ(again.strFolder, "/back");
    m_server.Stop();
    EXPECT_THAT(m_server.Commands(), ElementsAreArray(Join({kLoginCommands,
                                                            BrowseCommands("/"),
                                                            {"CWD /gone"},
                                                            kLoginCommands,
                                                            {"CWD /", "MKD x", "MKD y", "USER bob"},
                                                            kLoginCommands,
                                                            BrowseCommands("/back")})));
}

// A server that ends an idle login ("421" and the close) is noticed before the next request is sent,
// which then runs on a new login in the same folder instead of failing.
TEST_F(BrowseSessionFake, AnIdleLoginTheServerEndedIsNoticedBeforeTheNextRequest) {
    ScriptLogin(m_server);
    ScriptBrowse(m_server, "/pub");
    m_server.Reply("421 Timeout.").Close();
    m_server.NextConnection();
    ScriptLogin(m_server);
    m_server.Expect("CWD /pub").Reply("250 ok").Expect("MKD x").Reply("257 made");
    ASSERT_TRUE(m_server.Start());
    m_session.SetKeepAlive(0ms);
    ASSERT_TRUE(m_session.Start());
    ASSERT_TRUE(m_recorder.Result(Connect("/pub")).Succeeded());
    // The server's "421" and close come right after the listing's reply; the request comes later.
    std::this_thread::sleep_for(300ms);

    SBrowseResult made = m_recorder.Result(m_session.MakeFolder("x"));
    EXPECT_TRUE(made.Succeeded()) << made.strText;
    EXPECT_THAT(m_recorder.Get(m_recorder.m_infos), Contains(FormatText(B::LoginEnded, "421 Timeout.")));
    EXPECT_THAT(m_recorder.Get(m_recorder.m_lost), IsEmpty());
    m_server.Stop();
    EXPECT_THAT(m_server.Errors(), IsEmpty());
}

// ---- over TLS, against vsftpd

// Answers every certificate question the same way; asked on the session's worker thread.
class CFixedJudge : public ICertificateJudge {
public:
    explicit CFixedJudge(ECertificateDecision eDecision) : m_eDecision(eDecision) {}
    ECertificateDecision Judge(const SCertificateCheck& check) override {
        (void)check;
        ++m_nAsked;
        return m_eDecision;
    }
    ECertificateDecision m_eDecision;
    std::atomic<int> m_nAsked{0};
};

// The pane's session with the security and the judge of its Connect: a listing and a fetch over TLS,
// and a rejected certificate failing the Connect with the reason before the user name goes out.
TEST_F(BrowseSessionTest, ConnectsOverTlsWithTheJudgeOfTheRequest) {
    static CTestCertificates s_certificates;
    static const bool s_bMade = s_certificates.Make();
    ASSERT_TRUE(s_bMade) << s_certificates.Error();
    CVsftpdServer server;
    server.MakeFile("pub/a.bin", RandomBytes(200000, 9));
    server.EnableTls({.certFile = s_certificates.SelfSigned().certFile,
                      .keyFile = s_certificates.SelfSigned().keyFile,
                      .bForce = true});
    BIVANE_START_VSFTPD_OR_SKIP(server);

    CFixedJudge reject(ECertificateDecision::Reject);
    {
        CRecorder recorder;
        CBrowseSession session(recorder);
        ASSERT_TRUE(session.Start());
        SBrowseResult refused = recorder.Result(
            session.Connect(LoginTo(server.Host(), server.User(), server.Password(), server.Port(), true,
                                    EFtpSecurity::ExplicitRequired,
                                    {.strCaFile = {}, .pTrusted = nullptr, .pJudge = &reject}),
                            "/pub"));
        EXPECT_EQ(refused.eOutcome, EBrowseOutcome::Failed);
        EXPECT_THAT(refused.strText,
                    HasSubstr(FormatText(FtpTexts::CertificateRejected, Tx(FtpTexts::CertificateUntrusted))));
        EXPECT_EQ(reject.m_nAsked, 1);
        EXPECT_THAT(recorder.Get(recorder.m_commands), Not(Contains(StartsWith("USER"))));
    }

    CFixedJudge once(ECertificateDecision::TrustOnce);
    CRecorder recorder;
    CBrowseSession session(recorder);
    ASSERT_TRUE(session.Start());
    SBrowseResult connected = recorder.Result(session.Connect(
        LoginTo(server.Host(), server.User(), server.Password(), server.Port(), true,
                EFtpSecurity::ExplicitRequired, {.strCaFile = {}, .pTrusted = nullptr, .pJudge = &once}),
        "/pub"));
    ASSERT_TRUE(connected.Succeeded()) << connected.strText;
    EXPECT_EQ(Names(connected.arrEntries), (std::set<std::string>{"a.bin"}));
    fs::path copy = m_local.Path() / "a.bin";
    SBrowseResult fetched = recorder.Result(session.Fetch("/pub/a.bin", copy.string(), 200000));
    ASSERT_TRUE(fetched.Succeeded()) << fetched.strText;
    EXPECT_TRUE(ReadLocal(copy) == server.ReadFile("pub/a.bin"));
    EXPECT_EQ(once.m_nAsked, 1);
}

} // namespace

// An idle login sends NOOP at the keep-alive interval and goes on serving requests; none is sent when
// the interval is 0. A NOOP that finds the login gone says so, and the next request logs in again.
TEST_F(BrowseSessionFake, AnIdleLoginIsKeptAliveWithNoop) {
    ScriptLogin(m_server);
    ScriptBrowse(m_server, "/");
    m_server.Expect("NOOP").Reply("200 NOOP ok");
    ScriptBrowse(m_server, "/after");
    m_server.Expect("NOOP").Close();
    m_server.NextConnection();
    ScriptLogin(m_server);
    m_server.Expect("CWD /after").Reply("250 ok");
    ScriptBrowse(m_server, "/next");
    ASSERT_TRUE(m_server.Start());
    m_session.SetKeepAlive(1000ms);
    ASSERT_TRUE(m_session.Start());
    ASSERT_TRUE(m_recorder.Result(Connect()).Succeeded());
    ASSERT_TRUE(m_recorder.WaitCommand("NOOP")) << "no NOOP while idle";
    const SBrowseResult after = m_recorder.Result(m_session.Browse("/after"));
    EXPECT_TRUE(after.Succeeded()) << after.strText;
    // The next idle NOOP finds the server gone.
    const std::string strEnded = FormatText(B::LoginEnded, Tx(FtpTexts::ConnectionClosed));
    EXPECT_TRUE(m_recorder.WaitFor([&] {
        return std::find(m_recorder.m_infos.begin(), m_recorder.m_infos.end(), strEnded) !=
               m_recorder.m_infos.end();
    }));
    const SBrowseResult next = m_recorder.Result(m_session.Browse("/next"));
    EXPECT_TRUE(next.Succeeded()) << next.strText;
    EXPECT_THAT(m_recorder.Get(m_recorder.m_lost), IsEmpty());
    m_session.Stop();
    m_server.Stop();
    EXPECT_THAT(m_server.Errors(), IsEmpty());
}

TEST_F(BrowseSessionFake, NoKeepAliveWhenItIsOff) {
    ScriptLogin(m_server);
    ScriptBrowse(m_server, "/");
    ASSERT_TRUE(m_server.Start());
    m_session.SetKeepAlive(0ms);
    ASSERT_TRUE(m_session.Start());
    ASSERT_TRUE(m_recorder.Result(Connect()).Succeeded());
    std::this_thread::sleep_for(1500ms);
    m_session.Stop();
    m_server.Stop();
    EXPECT_THAT(m_server.Commands(), Not(Contains("NOOP")));
}

// An empty user name is the anonymous login, with the built-in address as its password whatever
// password came with it.
TEST_F(BrowseSessionFake, AnEmptyUserLogsInAnonymously) {
    m_server.Reply("220 fake ready")
        .Expect("USER anonymous")
        .Reply("331 password please")
        .Expect(std::string("PASS ") + CFtpConnectionEx::kAnonymousPassword)
        .Reply("230 logged in")
        .Expect("SYST")
        .Reply("215 UNIX Type: L8")
        .Expect("FEAT")
        .Reply("211 End");
    ScriptBrowse(m_server, "/");
    ASSERT_TRUE(m_server.Start());
    ASSERT_TRUE(m_session.Start());

    const SBrowseResult connected =
        m_recorder.Result(m_session.Connect(LoginTo("127.0.0.1", "", kPassword, m_server.Port()), "/"));
    ASSERT_TRUE(connected.Succeeded()) << connected.strText;
    m_session.Stop();
    m_server.Stop();
    EXPECT_THAT(m_server.Errors(), IsEmpty());
}

// The pane's result of a failed login is the server's refusal, or what happened when the server said
// nothing: never the bare login error.
TEST_F(BrowseSessionFake, AFailedLoginSaysWhy) {
    struct SCase {
        const char* pszName;
        std::function<void(CFakeFtpServer&)> script;
        std::string strExpected;
    };
    const SCase cases[] = {
        {"refusing greeting", [](CFakeFtpServer& s) { s.Reply("421 Too many connections").Close(); },
         "421 Too many connections"},
        {"closed after USER", [](CFakeFtpServer& s) { s.Reply("220 hi").Expect("USER bob").Close(); },
         FormatText(FtpTexts::LoginErrorBecause, FormatText(FtpTexts::ClosedAfter, "USER"))},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CRecorder recorder;
        CFakeFtpServer server;
        c.script(server);
        ASSERT_TRUE(server.Start());
        CBrowseSession session(recorder, SRemoteTimeouts{30000ms, 30000ms, 30000ms});
        ASSERT_TRUE(session.Start());
        const SBrowseResult result =
            recorder.Result(session.Connect(LoginTo("127.0.0.1", kUser, kPassword, server.Port()), "/"));
        EXPECT_FALSE(result.Succeeded());
        EXPECT_EQ(result.strText, c.strExpected);
        session.Stop();
    }
}
