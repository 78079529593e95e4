// The FTP client against real servers, pyftpdlib and vsftpd, in passive and active mode; every file
// is compared byte for byte with its source.

#include "PyftpdServer.h"
#include "TempFolder.h"
#include "TestFiles.h"
#include "VsftpdServer.h"

#include "ftp/FtpConnectionEx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>

using ::testing::IsEmpty;
namespace fs = std::filesystem;

namespace {

enum class EServer { Pyftpd, Vsftpd };

struct SServerCase {
    EServer eServer;
    bool bPassive;
};

std::string Describe(const SServerCase& c) {
    return std::string(c.eServer == EServer::Pyftpd ? "pyftpd" : "vsftpd") +
           (c.bPassive ? "_passive" : "_active");
}

std::string CaseName(const ::testing::TestParamInfo<SServerCase>& info) {
    return Describe(info.param);
}

// For the test list: the case's name instead of its bytes.
[[maybe_unused]] void PrintTo(const SServerCase& c, std::ostream* pOut) {
    *pOut << Describe(c);
}

std::unique_ptr<CRealFtpServer> MakeServer(EServer eServer) {
    if (eServer == EServer::Pyftpd)
        return std::make_unique<CPyftpdServer>();
    return std::make_unique<CVsftpdServer>();
}

// Writes bytes at an offset of an existing (possibly sparse) file.
void WriteAt(const fs::path& path, std::uint64_t nOffset, const std::string& strData) {
    int nFd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(nFd, 0) << path;
    ASSERT_EQ(pwrite(nFd, strData.data(), strData.size(), static_cast<off_t>(nOffset)),
              static_cast<ssize_t>(strData.size()));
    close(nFd);
}

std::string ReadAt(const fs::path& path, std::uint64_t nOffset, std::size_t nSize) {
    std::string strData(nSize, '\0');
    int nFd = open(path.c_str(), O_RDONLY);
    if (nFd < 0)
        return "(cannot open)";
    ssize_t nRead = pread(nFd, strData.data(), nSize, static_cast<off_t>(nOffset));
    close(nFd);
    strData.resize(nRead < 0 ? 0 : static_cast<std::size_t>(nRead));
    return strData;
}

// A result as an assertion: its text says why it failed.
::testing::AssertionResult Succeeded(const SRemoteResult& result) {
    if (result)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.Text();
}

::testing::AssertionResult Succeeded(const SRemoteRelayResult& result) {
    if (result)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.Text() << " (source: " << result.source.Text() << ")";
}

class CErrorSink : public CRemoteEventSink {
public:
    std::vector<std::string> m_errors;
    std::vector<std::string> m_commands;
    void OnError(const std::string& s) override { m_errors.push_back(s); }
    void OnCommandSent(const std::string& s) override { m_commands.push_back(s); }
};

class FtpClientServers : public ::testing::TestWithParam<SServerCase> {
protected:
    void SetUp() override {
        m_pServer = MakeServer(GetParam().eServer);
        m_ftp.SetEventSink(&m_sink);
    }

    // Starts the server with what the test made under its root, and logs in.
    void StartAndConnect() {
        if (GetParam().eServer == EServer::Vsftpd) {
            CRealFtpServer& server = *m_pServer;
            BIVANE_START_VSFTPD_OR_SKIP(server);
        } else {
            ASSERT_TRUE(m_pServer->Start()) << m_pServer->Error();
        }
        ASSERT_TRUE(Connect(m_ftp));
    }

    bool Connect(CFtpConnectionEx& ftp) {
        return static_cast<bool>(ftp.Connect(m_pServer->Host(), m_pServer->User(), m_pServer->Password(),
                                             m_pServer->Port(), GetParam().bPassive));
    }

    std::unique_ptr<CRealFtpServer> m_pServer;
    CErrorSink m_sink;
    CFtpConnectionEx m_ftp;
    CTempFolder m_local{"bivane-ftp-servers"};
};

} // namespace

TEST_P(FtpClientServers, ListsDownloadsAndUploadsByteForByte) {
    const std::string strBinary = RandomBytes(3 * 1024 * 1024 + 17, 1);
    struct SFile {
        const char* pszName;
        std::string strContent;
    };
    const SFile files[] = {
        {"plain.txt", "hello\n"},
        {"binary.bin", strBinary},
        {"name with  two blanks.txt", "blanks"},
        {"中文 名稱.txt", "non-ASCII"},
        {"empty.dat", ""},
        {" lead.txt", "leading blank"},
        {"  two leads.txt", "two leading blanks"},
    };
    for (const SFile& f : files)
        m_pServer->MakeFile(f.pszName, f.strContent);
    m_pServer->MakeFolder("folder");
    StartAndConnect();
    if (IsSkipped() || HasFatalFailure())
        return;

    ASSERT_TRUE(m_ftp.List());
    std::map<std::string, CFileStatus> listed;
    for (const CFileStatus& entry : m_ftp.Entries())
        listed[entry.m_szFullName] = entry;
    ASSERT_TRUE(listed.count("folder"));
    EXPECT_TRUE(listed["folder"].m_attribute & FILE_ATTRIBUTE_FOLDER);
    for (const SFile& f : files) {
        SCOPED_TRACE(f.pszName);
        ASSERT_TRUE(listed.count(f.pszName)) << "listed with its own name";
        EXPECT_EQ(listed[f.pszName].m_size, f.strContent.size());
        EXPECT_FALSE(listed[f.pszName].m_attribute & FILE_ATTRIBUTE_FOLDER);

        fs::path local = m_local.Path() / f.pszName;
        ASSERT_TRUE(Succeeded(m_ftp.Retrieve(f.pszName, local.string(), false, true)));
        EXPECT_TRUE(ReadLocal(local) == f.strContent) << "download differs";

        std::string strUpName = std::string("up-") + f.pszName;
        ASSERT_TRUE(Succeeded(m_ftp.Store(local.string(), strUpName, true)));
        EXPECT_TRUE(m_pServer->ReadFile(strUpName) == f.strContent) << "upload differs";
    }
    EXPECT_THAT(m_sink.m_errors, IsEmpty());
}

// pyftpdlib lists MLST among its features and is listed by MLSD, with each file's exact time;
// vsftpd lists no MLST and is listed by LIST, whose times are those a listing for people shows.
TEST_P(FtpClientServers, ListsByMlsdWhereOfferedElseByList) {
    const std::time_t nTime = 1700000123; // 2023-11-14 22:15:23 UTC
    const fs::path file = m_pServer->MakeFile("dated.txt", "dated");
    const timespec times[2] = {{nTime, 0}, {nTime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    StartAndConnect();
    if (IsSkipped() || HasFatalFailure())
        return;

    const bool bMlsd = GetParam().eServer == EServer::Pyftpd;
    EXPECT_EQ(m_ftp.Features().Has("MLST"), bMlsd);
    ASSERT_TRUE(m_ftp.List());
    ASSERT_EQ(m_ftp.Entries().size(), 1u);
    const CFileStatus& entry = m_ftp.Entries()[0];
    EXPECT_EQ(entry.m_szFullName, "dated.txt");
    EXPECT_EQ(entry.m_size, 5u);
    EXPECT_EQ(entry.m_bExactTime, bMlsd);
    EXPECT_EQ(entry.m_attribute, FILE_ATTRIBUTE_READONLY) << "the permissions of either listing";
    if (bMlsd) {
        EXPECT_EQ(entry.m_mtime, nTime);
    }
    EXPECT_THAT(m_sink.m_commands, ::testing::Contains(bMlsd ? "MLSD" : "LIST"));
    EXPECT_THAT(m_sink.m_commands, ::testing::Not(::testing::Contains(bMlsd ? "LIST" : "MLSD")));
    // UTF-8 is asked for where it is offered (pyftpdlib offers it), and only there.
    if (bMlsd) {
        EXPECT_TRUE(m_ftp.Features().Has("UTF8"));
    }
    const bool bAskedUtf8 = std::find(m_sink.m_commands.begin(), m_sink.m_commands.end(), "OPTS UTF8 ON") !=
                            m_sink.m_commands.end();
    EXPECT_EQ(bAskedUtf8, m_ftp.Features().Has("UTF8"));
    EXPECT_THAT(m_sink.m_errors, IsEmpty());
}

TEST_P(FtpClientServers, ResumesDownloadsAndUploads) {
    const std::string strData = RandomBytes(2 * 1024 * 1024 + 5, 2);
    const std::size_t nHalf = 1024 * 1024 + 3;
    m_pServer->MakeFile("whole.bin", strData);
    m_pServer->MakeFile("half.bin", strData.substr(0, nHalf));
    StartAndConnect();
    if (IsSkipped() || HasFatalFailure())
        return;

    fs::path local = m_local.Path() / "whole.bin";
    WriteLocal(local, strData.substr(0, nHalf));
    ASSERT_TRUE(Succeeded(m_ftp.Retrieve("whole.bin", local.string(), false, true, nHalf)));
    EXPECT_TRUE(ReadLocal(local) == strData) << "resumed download differs";

    fs::path source = m_local.Path() / "source.bin";
    WriteLocal(source, strData);
    std::uint64_t nLast = 0;
    ASSERT_TRUE(Succeeded(m_ftp.Store(source.string(), std::string("half.bin"), true, nHalf,
                                      [&](std::uint64_t n) { nLast = n; })));
    EXPECT_TRUE(m_pServer->ReadFile("half.bin") == strData) << "resumed upload differs";
    EXPECT_EQ(nLast, strData.size());
}

TEST_P(FtpClientServers, RemovesAFolderTree) {
    m_pServer->MakeFile("tree/a.txt", "a");
    m_pServer->MakeFile("tree/sub/b.txt", "b");
    m_pServer->MakeFile("tree/sub/deeper/c.txt", "c");
    m_pServer->MakeFolder("tree/empty");
    m_pServer->MakeFolder("tree/sub/empty too");
    m_pServer->MakeFile("keep.txt", "stays");
    StartAndConnect();
    if (IsSkipped() || HasFatalFailure())
        return;

    ASSERT_TRUE(Succeeded(m_ftp.RemoveDirectory("tree", true)));
    EXPECT_FALSE(fs::exists(m_pServer->PathOf("tree")));
    EXPECT_TRUE(fs::exists(m_pServer->PathOf("keep.txt")));
    std::string strPath;
    ASSERT_TRUE(m_ftp.GetCurrentDirectory(strPath));
    EXPECT_EQ(strPath, "/") << "back where it started";
}

// A link inside the tree is removed as a link, whatever the listing calls it (pyftpdlib's MLSD lists
// a link to a folder as a folder): what it points to, outside the tree or above it, stays.
TEST_P(FtpClientServers, RemovesAFolderTreeWithoutFollowingItsLinks) {
    m_pServer->MakeFile("keep/precious.txt", "precious");
    m_pServer->MakeFile("keep/inner/deep.txt", "deep");
    m_pServer->MakeFile("tree/a.txt", "a");
    m_pServer->MakeFile("tree/sub/b.txt", "b");
    fs::create_directory_symlink("../keep", m_pServer->PathOf("tree/outside"));
    fs::create_symlink("../keep/precious.txt", m_pServer->PathOf("tree/file link"));
    fs::create_directory_symlink("..", m_pServer->PathOf("tree/sub/up"));
    StartAndConnect();
    if (IsSkipped() || HasFatalFailure())
        return;

    ASSERT_TRUE(Succeeded(m_ftp.RemoveDirectory("tree", true)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_pServer->PathOf("tree"))));
    EXPECT_EQ(m_pServer->ReadFile("keep/precious.txt"), "precious");
    EXPECT_EQ(m_pServer->ReadFile("keep/inner/deep.txt"), "deep");
    EXPECT_THAT(m_sink.m_commands, ::testing::Not(::testing::Contains("CWD outside")));
}

// Files of 4 GiB and more: sizes, offsets and counts are 64-bit. Sparse files keep the disk empty; the
// bytes at the end are real, so that a wrong offset shows.
TEST_P(FtpClientServers, FilesOverFourGibibytes) {
    const std::uint64_t nSize = (5ULL << 30) + 123;
    const std::uint64_t nTailStart = nSize - (1 << 20);
    const std::string strMarker = "the end of a five gibibyte file";
    fs::path remoteBig = m_pServer->MakeSparseFile("big.bin", nSize);
    WriteAt(remoteBig, nSize - strMarker.size(), strMarker);
    fs::path remoteUpload = m_pServer->MakeSparseFile("upload.bin", nTailStart);
    StartAndConnect();
    if (IsSkipped() || HasFatalFailure())
        return;

    ASSERT_TRUE(m_ftp.List());
    std::uint64_t nListed = 0;
    for (const CFileStatus& entry : m_ftp.Entries())
        if (entry.m_szFullName == "big.bin")
            nListed = entry.m_size;
    EXPECT_EQ(nListed, nSize);

    // The tail of the big file, fetched with a restart offset past 4 GiB into a sparse local file.
    fs::path local = m_local.Path() / "big.bin";
    WriteLocal(local, "");
    fs::resize_file(local, nTailStart);
    std::uint64_t nLast = 0;
    ASSERT_TRUE(Succeeded(m_ftp.Retrieve("big.bin", local.string(), false, true, nTailStart,
                                         [&](std::uint64_t n) { nLast = n; })));
    EXPECT_EQ(fs::file_size(local), nSize);
    EXPECT_EQ(nLast, nSize);
    EXPECT_EQ(ReadAt(local, nSize - strMarker.size(), strMarker.size()), strMarker);

    // An upload resumed past 4 GiB: the server has everything up to nTailStart.
    ASSERT_TRUE(Succeeded(m_ftp.Store(local.string(), std::string("upload.bin"), true, nTailStart)));
    EXPECT_EQ(fs::file_size(remoteUpload), nSize);
    EXPECT_EQ(ReadAt(remoteUpload, nSize - strMarker.size(), strMarker.size()), strMarker);
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpClientServers,
                         ::testing::Values(SServerCase{EServer::Pyftpd, true},
                                           SServerCase{EServer::Pyftpd, false},
                                           SServerCase{EServer::Vsftpd, true},
                                           SServerCase{EServer::Vsftpd, false}),
                         CaseName);

// A server-to-server copy: the bytes pass through this process, between two servers at once.
TEST(FtpClientRelay, CopiesBetweenTwoServersInBothModes) {
    const std::string strData = RandomBytes(4 * 1024 * 1024 + 9, 3);
    for (bool bPassive : {true, false}) {
        SCOPED_TRACE(bPassive ? "passive" : "active");
        CPyftpdServer source;
        CVsftpdServer vsftpd;
        CPyftpdServer pyftpdTarget;
        source.MakeFile("src/data.bin", strData);
        ASSERT_TRUE(source.Start()) << source.Error();
        // vsftpd as the target where it can run; otherwise a second pyftpdlib.
        CRealFtpServer* pTarget = &vsftpd;
        if (!vsftpd.Start()) {
            ASSERT_FALSE(CVsftpdServer::IsRequired()) << vsftpd.Error();
            ASSERT_TRUE(pyftpdTarget.Start()) << pyftpdTarget.Error();
            pTarget = &pyftpdTarget;
        }
        CFtpConnectionEx from;
        CFtpConnectionEx to;
        ASSERT_TRUE(from.Connect(source.Host(), source.User(), source.Password(), source.Port(), bPassive));
        ASSERT_TRUE(
            to.Connect(pTarget->Host(), pTarget->User(), pTarget->Password(), pTarget->Port(), bPassive));
        ASSERT_TRUE(from.SetCurrentDirectory("/src"));
        std::uint64_t nLast = 0;
        ASSERT_TRUE(Succeeded(
            RelayFile(from, "data.bin", to, "copy.bin", true, 100, [&](std::uint64_t n) { nLast = n; })));
        EXPECT_TRUE(pTarget->ReadFile("copy.bin") == strData);
        EXPECT_EQ(nLast, 100 + strData.size()) << "counted from the start count";
        from.Disconnect();
        to.Disconnect();
    }
}
