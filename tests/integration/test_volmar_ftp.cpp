// volmar-ftp as users run it: the built program as a child process, with its standard input on
// /dev/null and no terminal, against real servers (pyftpdlib, vsftpd) and the scripted fake. What is
// checked is what a script sees: the exit status, standard output and error, and the files on the
// server and on the local disk afterwards.

#include "FakeFtpServer.h"
#include "PyftpdServer.h"
#include "TempFolder.h"
#include "TestCertificates.h"
#include "VsftpdServer.h"
#include "ftp/FtpTls.h"

#include "settings/BivaneSettings.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// ---- Running the program ----------------------------------------------------------------------------

// Past this the child is killed: every command here ends within seconds when the tool is right.
constexpr std::chrono::seconds kChildLimit{60};

struct SRunResult {
    int nStatus = -1; // the exit status; -1 when the child did not exit by itself
    std::string strOut;
    std::string strErr;
    bool bKilled = false; // still running at kChildLimit
    std::chrono::steady_clock::duration elapsed{};
};

std::string Describe(const SRunResult& run) {
    std::ostringstream text;
    text << (run.bKilled ? "killed after the time limit" : "exit status " + std::to_string(run.nStatus))
         << "\n--- stdout ---\n"
         << run.strOut << "--- stderr ---\n"
         << run.strErr << "---";
    return text.str();
}

struct SRunOptions {
    // Set in the child's environment on top of the test's own (without the variables the tool reads).
    std::map<std::string, std::string> env{};
    // The child's working folder; empty: the test's own.
    fs::path workFolder{};
    // The child's standard input; empty: /dev/null.
    fs::path input{};
    // Checked while the child runs: once it holds, the child gets SIGINT, as from Ctrl-C.
    std::function<bool()> interruptWhen{};
};

// The child's environment: the test's, without anything that would change what the tool does, in a
// time zone east of UTC with no summer time, so that a listing time shifted by a conversion shows.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& overrides) {
    static const char* const kDropped[] = {
        "VOLMAR_FTP_PASSWORD", "EMAIL", "LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE", "TZ"};
    std::vector<std::string> arrEnv;
    for (char** ppVar = environ; *ppVar != nullptr; ++ppVar) {
        const std::string strVar = *ppVar;
        const std::string strName = strVar.substr(0, strVar.find('='));
        if (std::find(std::begin(kDropped), std::end(kDropped), strName) == std::end(kDropped))
            arrEnv.push_back(strVar);
    }
    arrEnv.push_back("TZ=CST-8");
    for (const auto& [strName, strValue] : overrides)
        arrEnv.push_back(strName + "=" + strValue);
    return arrEnv;
}

// Runs volmar-ftp with the arguments, its standard input on /dev/null, in a session of its own (so it
// has no terminal to ask a password on), standard output and error captured apart.
SRunResult RunTool(const std::vector<std::string>& arrArgs, const SRunOptions& options = {}) {
    SRunResult result;
    std::vector<std::string> arrArgv = {VOLMAR_FTP_PATH};
    arrArgv.insert(arrArgv.end(), arrArgs.begin(), arrArgs.end());
    const std::vector<std::string> arrEnv = ChildEnvironment(options.env);
    // Everything the child needs is made before fork(): the test process has threads (the fake
    // server's), so between fork() and exec() only async-signal-safe calls are allowed.
    std::vector<char*> arrArgvPointers;
    for (const std::string& strArg : arrArgv)
        arrArgvPointers.push_back(const_cast<char*>(strArg.c_str()));
    arrArgvPointers.push_back(nullptr);
    std::vector<char*> arrEnvPointers;
    for (const std::string& strVar : arrEnv)
        arrEnvPointers.push_back(const_cast<char*>(strVar.c_str()));
    arrEnvPointers.push_back(nullptr);
    const std::string strWorkFolder = options.workFolder.string();

    const CUniqueFd devNull(
        ::open(options.input.empty() ? "/dev/null" : options.input.c_str(), O_RDONLY | O_CLOEXEC));
    int arrOut[2] = {-1, -1};
    int arrErr[2] = {-1, -1};
    if (!devNull.IsOpen() || ::pipe2(arrOut, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot make a pipe";
        return result;
    }
    CUniqueFd outRead(arrOut[0]);
    CUniqueFd outWrite(arrOut[1]);
    if (::pipe2(arrErr, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot make a pipe";
        return result;
    }
    CUniqueFd errRead(arrErr[0]);
    CUniqueFd errWrite(arrErr[1]);

    const auto start = std::chrono::steady_clock::now();
    const pid_t nPid = ::fork();
    if (nPid < 0) {
        ADD_FAILURE() << "fork failed";
        return result;
    }
    if (nPid == 0) {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (!strWorkFolder.empty() && ::chdir(strWorkFolder.c_str()) != 0)
            ::_exit(126);
        ::dup2(devNull.Get(), 0);
        ::dup2(outWrite.Get(), 1);
        ::dup2(errWrite.Get(), 2);
        ::execve(arrArgvPointers[0], arrArgvPointers.data(), arrEnvPointers.data());
        ::_exit(127);
    }
    outWrite.Reset();
    errWrite.Reset();
    const int nPidFd = static_cast<int>(::syscall(SYS_pidfd_open, nPid, 0));

    const auto deadline = start + kChildLimit;
    auto remainingMs = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::int64_t>(0, left.count()));
    };
    bool bInterrupted = false;
    // The output first, until both pipes are closed (the child has exited) or the time is up.
    while (outRead.IsOpen() || errRead.IsOpen()) {
        pollfd arrPoll[2] = {{outRead.IsOpen() ? outRead.Get() : -1, POLLIN, 0},
                             {errRead.IsOpen() ? errRead.Get() : -1, POLLIN, 0}};
        const int nTimeout = remainingMs();
        if (nTimeout == 0)
            break;
        const bool bWatch = static_cast<bool>(options.interruptWhen) && !bInterrupted;
        const int nReady = ::poll(arrPoll, 2, bWatch ? std::min(nTimeout, 20) : nTimeout);
        if (bWatch && options.interruptWhen()) {
            bInterrupted = true;
            ::kill(nPid, SIGINT);
        }
        if (nReady < 0 && errno == EINTR)
            continue;
        if (nReady == 0 && bWatch)
            continue;
        if (nReady <= 0)
            break;
        CUniqueFd* arrFds[2] = {&outRead, &errRead};
        std::string* arrTexts[2] = {&result.strOut, &result.strErr};
        for (int i = 0; i < 2; ++i) {
            if (arrPoll[i].revents == 0)
                continue;
            char arrBuffer[65536];
            const ssize_t nRead = ::read(arrFds[i]->Get(), arrBuffer, sizeof arrBuffer);
            if (nRead > 0)
                arrTexts[i]->append(arrBuffer, static_cast<std::size_t>(nRead));
            else if (nRead == 0 || errno != EINTR)
                arrFds[i]->Reset();
        }
    }
    // Then the exit, within what is left of the limit.
    bool bExited = false;
    if (nPidFd >= 0) {
        pollfd waitPoll = {nPidFd, POLLIN, 0};
        int nReady = 0;
        do {
            nReady = ::poll(&waitPoll, 1, remainingMs());
        } while (nReady < 0 && errno == EINTR);
        bExited = nReady > 0;
        ::close(nPidFd);
    } else {
        bExited = !outRead.IsOpen() && !errRead.IsOpen(); // both closed: the child is ending
    }
    if (!bExited) {
        result.bKilled = true;
        ::kill(nPid, SIGKILL);
    }
    int nWaitStatus = 0;
    while (::waitpid(nPid, &nWaitStatus, 0) < 0 && errno == EINTR) {
    }
    result.elapsed = std::chrono::steady_clock::now() - start;
    if (!result.bKilled && WIFEXITED(nWaitStatus))
        result.nStatus = WEXITSTATUS(nWaitStatus);
    return result;
}

// ---- Addresses, files --------------------------------------------------------------------------------

std::string PercentEncoded(const std::string& str) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string strOut;
    for (const char ch : str) {
        const auto nByte = static_cast<unsigned char>(ch);
        if (std::isalnum(nByte) || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
            strOut.push_back(ch);
        } else {
            strOut.push_back('%');
            strOut.push_back(kHex[nByte >> 4]);
            strOut.push_back(kHex[nByte & 0x0F]);
        }
    }
    return strOut;
}

enum class ELogin {
    Password,  // user and password in the address
    UserOnly,  // the user alone: the password comes from elsewhere
    Anonymous, // no user at all
};

std::string UrlOf(const std::string& strHost, uint16_t nPort, const std::string& strPath,
                  const std::string& strUser = {}, const std::optional<std::string>& password = {}) {
    std::string strUrl = "ftp://";
    if (!strUser.empty()) {
        strUrl += PercentEncoded(strUser);
        if (password)
            strUrl += ":" + PercentEncoded(*password);
        strUrl += "@";
    }
    return strUrl + strHost + ":" + std::to_string(nPort) + strPath;
}

std::string UrlOf(const CRealFtpServer& server, const std::string& strPath,
                  ELogin eLogin = ELogin::Password) {
    switch (eLogin) {
    case ELogin::Password:
        return UrlOf(server.Host(), server.Port(), strPath, server.User(), server.Password());
    case ELogin::UserOnly:
        return UrlOf(server.Host(), server.Port(), strPath, server.User());
    case ELogin::Anonymous:
        break;
    }
    return UrlOf(server.Host(), server.Port(), strPath);
}

std::string UrlOf(const CFakeFtpServer& server, const std::string& strPath) {
    return UrlOf(server.Host(), server.Port(), strPath);
}

std::string RandomBytes(std::size_t nSize, unsigned nSeed) {
    std::mt19937 rng(nSeed);
    std::string strData(nSize, '\0');
    for (char& ch : strData)
        ch = static_cast<char>(rng());
    return strData;
}

std::string ReadLocal(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "(missing)";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteLocal(const fs::path& path, const std::string& strData) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << strData;
}

// Every file and folder under a folder, relative to it: a folder as "name/", a file with its bytes.
std::map<std::string, std::string> TreeOf(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string strRelative = fs::relative(entry.path(), root).string();
        if (entry.is_directory())
            tree[strRelative + "/"] = "";
        else
            tree[strRelative] = ReadLocal(entry.path());
    }
    return tree;
}

std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> arrNames;
    for (const auto& entry : fs::directory_iterator(folder))
        arrNames.push_back(entry.path().filename().string());
    std::sort(arrNames.begin(), arrNames.end());
    return arrNames;
}

std::vector<std::string> Lines(const std::string& strText) {
    std::vector<std::string> arrLines;
    std::istringstream in(strText);
    for (std::string strLine; std::getline(in, strLine);)
        arrLines.push_back(strLine);
    return arrLines;
}

void SetModified(const fs::path& path, std::time_t nTime) {
    const timespec arrTimes[2] = {{nTime, 0}, {nTime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), arrTimes, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string Utc(std::time_t nTime, const char* pszFormat) {
    std::tm tmUtc{};
    ::gmtime_r(&nTime, &tmUtc);
    char szText[64] = {};
    std::strftime(szText, sizeof szText, pszFormat, &tmUtc);
    return szText;
}

// A progress line is drawn over itself with CR and terminal escapes; stderr here is a pipe, where it
// would only clutter a script's log.
bool HasProgressLine(const std::string& strErr) {
    return strErr.find_first_of("\r\033") != std::string::npos;
}

// The name of a case of a table: its pszName.
template <class TCase>
std::string CaseName(const ::testing::TestParamInfo<TCase>& param) {
    return param.param.pszName;
}

bool StartServer(CRealFtpServer& server) {
    if (server.Start())
        return true;
    ADD_FAILURE() << server.Error();
    return false;
}

// ---- Servers ----------------------------------------------------------------------------------------

enum class EServer { Pyftpd, Vsftpd };

struct SServerCase {
    EServer eServer;
    bool bPassive;
};

std::string Describe(const SServerCase& c) {
    return std::string(c.eServer == EServer::Pyftpd ? "pyftpd" : "vsftpd") +
           (c.bPassive ? "_passive" : "_active");
}

[[maybe_unused]] void PrintTo(const SServerCase& c, std::ostream* pOut) {
    *pOut << Describe(c);
}

std::string ServerCaseName(const ::testing::TestParamInfo<SServerCase>& param) {
    return Describe(param.param);
}

[[maybe_unused]] void PrintTo(EServer eServer, std::ostream* pOut) {
    *pOut << (eServer == EServer::Pyftpd ? "pyftpdlib" : "vsftpd");
}

std::string ServerName(const ::testing::TestParamInfo<EServer>& param) {
    return param.param == EServer::Pyftpd ? "Pyftpd" : "Vsftpd";
}

std::unique_ptr<CRealFtpServer> MakeServer(EServer eServer) {
    if (eServer == EServer::Pyftpd)
        return std::make_unique<CPyftpdServer>();
    return std::make_unique<CVsftpdServer>();
}

// Starts the server in a test body; vsftpd may be missing here (see BIVANE_START_VSFTPD_OR_SKIP).
void StartOrSkip(CRealFtpServer& server, EServer eServer) {
    if (eServer == EServer::Vsftpd)
        BIVANE_START_VSFTPD_OR_SKIP(server);
    else
        ASSERT_TRUE(server.Start()) << server.Error();
}

// The login of an anonymous client and the question for the system type, as the tool asks them.
CFakeFtpServer& ScriptLogin(CFakeFtpServer& server) {
    return server.Reply("220 fake")
        .Expect("USER anonymous")
        .Reply("331 Send your address")
        .ExpectPrefix("PASS ")
        .Reply("230 ok")
        .Expect("SYST")
        .Reply("215 UNIX Type: L8")
        .Expect("FEAT")
        .Reply("211 End");
}

// ---- ls -----------------------------------------------------------------------------------------------

class VolmarFtpLs : public ::testing::TestWithParam<EServer> {};

// Both servers list in UTC: a file older than six months with its year and no time, a newer one with
// the time to the minute and no year. The tool prints what the listing said, whatever the local zone.
TEST_P(VolmarFtpLs, PrintsTypeSizeTimeAndNameSeparatedByTabs) {
    std::unique_ptr<CRealFtpServer> pServer = MakeServer(GetParam());
    CRealFtpServer& server = *pServer;
    std::tm tmOld{};
    tmOld.tm_year = 2021 - 1900;
    tmOld.tm_mon = 2;
    tmOld.tm_mday = 4;
    tmOld.tm_hour = 5;
    tmOld.tm_min = 6;
    tmOld.tm_sec = 7;
    const std::time_t nOld = ::timegm(&tmOld);
    std::time_t nRecent = std::time(nullptr) - 2 * 3600;
    nRecent -= nRecent % 60 - 37; // seconds a listing cannot show
    const std::string strOld = "2021-03-04 00:00:00";
    const std::string strRecent = Utc(nRecent, "%Y-%m-%d %H:%M:00");

    struct SEntry {
        std::string strName;
        char chType;
        std::uint64_t nSize;
        std::time_t nTime;
        std::string strTime;
    };
    std::vector<SEntry> arrEntries = {
        {"plain.txt", '-', 12345, nOld, strOld},
        {"name with  two blanks.txt", '-', 3, nRecent, strRecent},
        {"中文 名稱.txt", '-', 9, nRecent, strRecent},
        {"big.bin", '-', (5ULL << 30) + 7, nOld, strOld},
        {"empty.dat", '-', 0, nRecent, strRecent},
        {"folder", 'd', 0, nOld, strOld},
    };
    for (SEntry& entry : arrEntries) {
        fs::path path;
        if (entry.chType == 'd') {
            path = server.MakeFolder(entry.strName);
            struct stat info {};
            ASSERT_EQ(::stat(path.c_str(), &info), 0);
            entry.nSize = static_cast<std::uint64_t>(info.st_size);
        } else if (entry.nSize > (1U << 20)) {
            path = server.MakeSparseFile(entry.strName, entry.nSize);
        } else {
            path = server.MakeFile(entry.strName, std::string(entry.nSize, 'x'));
        }
        SetModified(path, entry.nTime);
    }
    StartOrSkip(server, GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;

    const SRunResult run = RunTool({"ls", UrlOf(server, "/")});
    ASSERT_EQ(run.nStatus, 0) << Describe(run);
    // pyftpdlib lists by MLSD: the exact time in UTC, shown in the tool's zone (CST-8). vsftpd's LIST
    // shows what a listing for people shows, read as it stands.
    const bool bExactTimes = GetParam() == EServer::Pyftpd;
    std::vector<std::string> arrExpected;
    for (const SEntry& entry : arrEntries)
        arrExpected.push_back(
            std::string(1, entry.chType) + "\t" + std::to_string(entry.nSize) + "\t" +
            (bExactTimes ? Utc(entry.nTime + 8 * 3600, "%Y-%m-%d %H:%M:%S") : entry.strTime) + "\t" +
            entry.strName);
    EXPECT_THAT(Lines(run.strOut), UnorderedElementsAreArray(arrExpected)) << Describe(run);
    EXPECT_TRUE(run.strOut.ends_with("\n")) << "every line ends with a line end";
    EXPECT_EQ(run.strErr, "");
}

INSTANTIATE_TEST_SUITE_P(, VolmarFtpLs, ::testing::Values(EServer::Pyftpd, EServer::Vsftpd), ServerName);

// Links are printed with type "l" and their target after the name, whatever the listing (pyftpdlib's
// machine listing shows a link as what it points to; vsftpd's LIST marks it); a link to a file has
// the size of that file.
TEST_P(VolmarFtpLs, PrintsLinksWithTheirTargets) {
    std::unique_ptr<CRealFtpServer> pServer = MakeServer(GetParam());
    CRealFtpServer& server = *pServer;
    server.MakeFile("real.txt", "12345");
    server.MakeFile("sub/in.txt", "i");
    fs::create_symlink("real.txt", server.PathOf("file link"));
    fs::create_directory_symlink("sub", server.PathOf("dir link"));
    StartOrSkip(server, GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;

    const SRunResult run = RunTool({"ls", UrlOf(server, "/")});
    ASSERT_EQ(run.nStatus, 0) << Describe(run);
    std::map<std::string, std::vector<std::string>> fieldsOf; // by the name column
    for (const std::string& strLine : Lines(run.strOut)) {
        std::vector<std::string> arrFields;
        std::istringstream in(strLine);
        for (std::string strField; std::getline(in, strField, '\t');)
            arrFields.push_back(strField);
        ASSERT_EQ(arrFields.size(), 4u) << strLine;
        fieldsOf[arrFields[3]] = arrFields;
    }
    ASSERT_TRUE(fieldsOf.count("file link -> real.txt")) << Describe(run);
    EXPECT_EQ(fieldsOf["file link -> real.txt"][0], "l");
    EXPECT_EQ(fieldsOf["file link -> real.txt"][1], "5") << "the size of the file it points to";
    ASSERT_TRUE(fieldsOf.count("dir link -> sub")) << Describe(run);
    EXPECT_EQ(fieldsOf["dir link -> sub"][0], "l");
    EXPECT_EQ(fieldsOf["real.txt"][0], "-");
    EXPECT_EQ(fieldsOf["sub"][0], "d");
    EXPECT_EQ(run.strErr, "");
}

struct SLsCase {
    const char* pszName;
    const char* pszPath;
    int nStatus;
    const char* pszErrorHas; // nullptr: nothing on stderr
};

[[maybe_unused]] void PrintTo(const SLsCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class VolmarFtpLsFolder : public ::testing::TestWithParam<SLsCase> {};

TEST_P(VolmarFtpLsFolder, ListsOrFails) {
    const SLsCase& c = GetParam();
    CPyftpdServer server;
    server.MakeFolder("empty");
    server.MakeFile("other/a.txt", "a"); // so that a listing of the wrong folder would show
    ASSERT_TRUE(StartServer(server));

    const SRunResult run = RunTool({"ls", UrlOf(server, c.pszPath)});
    EXPECT_EQ(run.nStatus, c.nStatus) << Describe(run);
    EXPECT_EQ(run.strOut, "") << Describe(run);
    if (c.pszErrorHas == nullptr) {
        EXPECT_EQ(run.strErr, "");
    } else {
        EXPECT_THAT(run.strErr, HasSubstr(c.pszErrorHas)) << "the server's reply is the reason";
    }
}

INSTANTIATE_TEST_SUITE_P(, VolmarFtpLsFolder,
                         ::testing::Values(SLsCase{"EmptyFolder", "/empty", 0, nullptr},
                                           SLsCase{"EmptyFolderWithSlash", "/empty/", 0, nullptr},
                                           SLsCase{"MissingFolder", "/missing", 1, "550"}),
                         CaseName<SLsCase>);

// A path that is no folder, on servers that answer LIST of a missing path with an empty listing
// (vsftpd) and with 550 (pyftpdlib): a missing one fails with the server's reply to CWD, a file is
// printed as its folder's listing shows it, under its own name.
class VolmarFtpLsPath : public ::testing::TestWithParam<EServer> {};

TEST_P(VolmarFtpLsPath, MissingFailsAndAFileIsPrintedByItsName) {
    std::unique_ptr<CRealFtpServer> pServer = MakeServer(GetParam());
    CRealFtpServer& server = *pServer;
    server.MakeFile("sub/file.txt", "12345");
    server.MakeFile("top.txt", "1");
    StartOrSkip(server, GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;

    struct SCase {
        const char* pszName;
        const char* pszPath;
        int nStatus;
        const char* pszLineEnd; // the end of the one line printed; nullptr: nothing printed
    };
    const SCase cases[] = {
        {"missing folder", "/missing", 1, nullptr},
        {"missing below a folder", "/sub/missing/", 1, nullptr},
        {"file in a folder", "/sub/file.txt", 0, "\tfile.txt"},
        {"file in the root", "/top.txt", 0, "\ttop.txt"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const SRunResult run = RunTool({"ls", UrlOf(server, c.pszPath)});
        EXPECT_EQ(run.nStatus, c.nStatus) << Describe(run);
        if (c.pszLineEnd == nullptr) {
            EXPECT_EQ(run.strOut, "") << Describe(run);
            EXPECT_THAT(run.strErr, ::testing::StartsWith("volmar-ftp: 550")) << Describe(run);
            continue;
        }
        const std::vector<std::string> arrLines = Lines(run.strOut);
        ASSERT_EQ(arrLines.size(), 1u) << Describe(run);
        EXPECT_TRUE(arrLines[0].starts_with("-\t")) << arrLines[0];
        EXPECT_TRUE(arrLines[0].ends_with(c.pszLineEnd)) << arrLines[0];
        EXPECT_EQ(run.strErr, "");
    }
}

INSTANTIATE_TEST_SUITE_P(, VolmarFtpLsPath, ::testing::Values(EServer::Pyftpd, EServer::Vsftpd), ServerName);

// A server that names a file listed by its path with that path: ls prints the file's name.
TEST(VolmarFtpLsPathScripted, AFileIsPrintedByItsNameNotItsPath) {
    CFakeFtpServer server;
    server.Reply("220 fake")
        .Expect("USER anonymous")
        .Reply("331 Send your address")
        .ExpectPrefix("PASS ")
        .Reply("230 ok")
        .Expect("SYST")
        .Reply("215 UNIX Type: L8")
        .Expect("FEAT")
        .Reply("211-Features:\r\n SIZE\r\n211 End")
        .Expect("CWD /d/f.txt")
        .Reply("550 Not a directory")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("SIZE /d/f.txt")
        .Reply("213 3")
        .Expect("TYPE A")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("LIST /d/f.txt")
        .SendData("-rw-r--r-- 1 u g 3 Jan 1 2000 /d/f.txt\r\n")
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(server.Start());
    const SRunResult run = RunTool({"ls", UrlOf(server, "/d/f.txt")});
    EXPECT_EQ(run.nStatus, 0) << Describe(run);
    EXPECT_EQ(run.strOut, "-\t3\t2000-01-01 00:00:00\tf.txt\n") << Describe(run);
    server.Stop();
    EXPECT_THAT(server.Errors(), IsEmpty());
}

// A server that lists a missing path as an empty folder and offers neither SIZE nor MLST (as
// pure-ftpd may be set up): the refused CWD decides.
TEST(VolmarFtpLsPathScripted, RefusedChangeOfFolderIsAnErrorWhateverLISTSays) {
    CFakeFtpServer server;
    ScriptLogin(server)
        .Expect("CWD /missing")
        .Reply("550 Can't change directory to /missing: No such file or directory")
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(server.Start());
    const SRunResult run = RunTool({"ls", UrlOf(server, "/missing")});
    EXPECT_EQ(run.nStatus, 1) << Describe(run);
    EXPECT_EQ(run.strOut, "");
    EXPECT_EQ(run.strErr, "volmar-ftp: 550 Can't change directory to /missing: No such file or directory\n");
    server.Stop();
    EXPECT_THAT(server.Errors(), IsEmpty());
}

// "~" in an address is the login folder, as PWD names it right after the login (here not the
// server's root); "%7E" is a folder of that name.
TEST(VolmarFtpLoginFolder, TildeIsTheLoginFolder) {
    struct SCase {
        const char* pszName;
        std::vector<std::string> arrArgs; // the address's path is the last word
        std::function<void(CFakeFtpServer&)> script;
        std::string strOut;
    };
    const SCase cases[] = {
        {"ls below the login folder",
         {"ls", "/~/dir"},
         [](CFakeFtpServer& s) {
             ScriptLogin(s)
                 .Expect("PWD")
                 .Reply("257 \"/home/anna\" is the current directory")
                 .Expect("CWD /home/anna/dir")
                 .Reply("250 ok")
                 .Expect("TYPE A")
                 .Reply("200 ok")
                 .Expect("PASV")
                 .Passive()
                 .Expect("LIST")
                 .SendData("-rw-r--r-- 1 u g 5 Jan 1 2000 in.txt\r\n");
         },
         "-\t5\t2000-01-01 00:00:00\tin.txt\n"},
        {"rm in the login folder",
         {"rm", "/~/f.txt"},
         [](CFakeFtpServer& s) {
             ScriptLogin(s)
                 .Expect("PWD")
                 .Reply("257 \"/home/anna\"")
                 .Expect("CWD /home/anna")
                 .Reply("250 ok")
                 .Expect("DELE f.txt")
                 .Reply("250 deleted");
         },
         ""},
        {"pwd of the login folder itself",
         {"pwd", "/~"},
         [](CFakeFtpServer& s) {
             ScriptLogin(s)
                 .Expect("PWD")
                 .Reply("257 \"/home/anna\"")
                 .Expect("CWD /home/anna")
                 .Reply("250 ok")
                 .Expect("PWD")
                 .Reply("257 \"/home/anna\"");
         },
         "/home/anna\n"},
        {"an escaped tilde is a folder of the root",
         {"ls", "/%7E/dir"},
         [](CFakeFtpServer& s) {
             ScriptLogin(s)
                 .Expect("CWD /~/dir")
                 .Reply("250 ok")
                 .Expect("TYPE A")
                 .Reply("200 ok")
                 .Expect("PASV")
                 .Passive()
                 .Expect("LIST")
                 .SendData("");
         },
         ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CFakeFtpServer server;
        c.script(server);
        server.Expect("QUIT").Reply("221 bye");
        ASSERT_TRUE(server.Start());
        std::vector<std::string> arrArgs = c.arrArgs;
        arrArgs.back() = "ftp://" + server.Host() + ":" + std::to_string(server.Port()) + arrArgs.back();
        const SRunResult run = RunTool(arrArgs);
        EXPECT_EQ(run.nStatus, 0) << Describe(run);
        EXPECT_EQ(run.strOut, c.strOut) << Describe(run);
        server.Stop();
        EXPECT_THAT(server.Errors(), IsEmpty());
    }
}

// ---- get and put, on both servers in both modes ------------------------------------------------------

class VolmarFtpTransfer : public ::testing::TestWithParam<SServerCase> {
protected:
    void SetUp() override { m_pServer = MakeServer(GetParam().eServer); }

    void Start() { StartOrSkip(*m_pServer, GetParam().eServer); }

    // Runs the tool in the case's mode with --trace, and checks from the trace that the data
    // connections went that way and that the password was not shown.
    SRunResult Run(std::vector<std::string> arrArgs, const SRunOptions& options = {}) {
        arrArgs.insert(arrArgs.begin(), {GetParam().bPassive ? "--passive" : "--active", "--trace"});
        SRunResult run = RunTool(arrArgs, options);
        const std::vector<std::string> arrLines = Lines(run.strErr);
        // Passive: EPSV where the server lists it in FEAT (both servers here do), else PASV.
        const bool bPasv = std::find(arrLines.begin(), arrLines.end(), "<< PASV") != arrLines.end() ||
                           std::find(arrLines.begin(), arrLines.end(), "<< EPSV") != arrLines.end();
        const bool bPort = std::any_of(arrLines.begin(), arrLines.end(), [](const std::string& strLine) {
            return strLine.starts_with("<< PORT ");
        });
        EXPECT_EQ(bPasv, GetParam().bPassive) << Describe(run);
        EXPECT_EQ(bPort, !GetParam().bPassive) << Describe(run);
        EXPECT_FALSE(HasProgressLine(run.strErr)) << Describe(run);
        EXPECT_TRUE(std::find(arrLines.begin(), arrLines.end(), "<< PASS ****") != arrLines.end())
            << Describe(run);
        EXPECT_THAT(run.strErr, Not(HasSubstr(m_pServer->Password())));
        return run;
    }

    std::unique_ptr<CRealFtpServer> m_pServer;
    CTempFolder m_local{"bivane-volmar-ftp"};
};

TEST_P(VolmarFtpTransfer, GetsIntoAFileAFolderAndTheCurrentFolder) {
    const std::string strData = RandomBytes(2 * 1024 * 1024 + 7, 11);
    const std::string strName = "中文  名稱.bin";
    m_pServer->MakeFile("sub/data.bin", strData);
    m_pServer->MakeFile(strName, strData.substr(1000));
    m_pServer->MakeFile("empty.dat", "");
    Start();
    if (IsSkipped() || HasFatalFailure())
        return;

    const fs::path local = m_local.Path();
    // A folder that already holds a file of the name: the download replaces it.
    WriteLocal(local / "into/data.bin", "old bytes");
    fs::create_directories(local / "file");
    fs::create_directories(local / "cwd");
    fs::create_directories(local / "cwd2");
    fs::create_directories(local / "for empty");
    struct SCase {
        const char* pszName;
        std::string strRemote;
        std::optional<std::string> localArg; // none: the child's working folder
        bool bOverwrite;                     // a file of the name is there and is to be replaced
        fs::path workFolder;
        fs::path expected;
        std::string strData;
    };
    const SCase cases[] = {
        {"ToAFile",
         "/sub/data.bin",
         (local / "file/copy.bin").string(),
         false,
         {},
         local / "file/copy.bin",
         strData},
        {"IntoAFolderOverAFile",
         "/sub/data.bin",
         (local / "into").string(),
         true,
         {},
         local / "into/data.bin",
         strData},
        {"IntoTheCurrentFolder", "/sub/data.bin", std::nullopt, false, local / "cwd", local / "cwd/data.bin",
         strData},
        {"NonAsciiNameWithBlanks", "/" + strName, std::nullopt, false, local / "cwd2",
         local / "cwd2" / strName, strData.substr(1000)},
        {"EmptyFile",
         "/empty.dat",
         (local / "for empty").string(),
         false,
         {},
         local / "for empty/empty.dat",
         ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<std::string> arrArgs = {"get", UrlOf(*m_pServer, c.strRemote)};
        if (c.bOverwrite)
            arrArgs.insert(arrArgs.begin(), "--overwrite");
        if (c.localArg)
            arrArgs.push_back(*c.localArg);
        const SRunResult run = Run(arrArgs, {.env = {}, .workFolder = c.workFolder});
        ASSERT_EQ(run.nStatus, 0) << Describe(run);
        EXPECT_TRUE(ReadLocal(c.expected) == c.strData) << "download differs: " << c.expected;
        EXPECT_THAT(NamesIn(c.expected.parent_path()), ElementsAre(c.expected.filename().string()))
            << "nothing else is left beside it";
    }
}

TEST_P(VolmarFtpTransfer, PutsIntoAFolderAndToAFileUrl) {
    m_pServer->MakeFolder("in");
    Start();
    if (IsSkipped() || HasFatalFailure())
        return;

    struct SCase {
        const char* pszName;
        const char* pszUrlPath;
        const char* pszRemote; // where the file must arrive, from the server's root
    };
    const SCase cases[] = {
        {"FolderUrlWithSlash", "/in/", "in/up1.bin"},
        {"ExistingFolderWithoutSlash", "/in", "in/up2.bin"},
        {"FileUrl", "/in/renamed.bin", "in/renamed.bin"},
        {"FileUrlInTheRoot", "/top.bin", "top.bin"},
    };
    unsigned nSeed = 20;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::string strData = RandomBytes(1024 * 1024 + nSeed, nSeed);
        const fs::path source = m_local.Path() / ("up" + std::to_string(nSeed - 19) + ".bin");
        ++nSeed;
        WriteLocal(source, strData);
        const SRunResult run = Run({"put", source.string(), UrlOf(*m_pServer, c.pszUrlPath)});
        ASSERT_EQ(run.nStatus, 0) << Describe(run);
        ASSERT_TRUE(fs::is_regular_file(m_pServer->PathOf(c.pszRemote))) << c.pszRemote;
        EXPECT_TRUE(m_pServer->ReadFile(c.pszRemote) == strData) << "upload differs";
    }
}

INSTANTIATE_TEST_SUITE_P(, VolmarFtpTransfer,
                         ::testing::Values(SServerCase{EServer::Pyftpd, true},
                                           SServerCase{EServer::Pyftpd, false},
                                           SServerCase{EServer::Vsftpd, true},
                                           SServerCase{EServer::Vsftpd, false}),
                         ServerCaseName);

// ---- Standard output and input --------------------------------------------------------------------

// `get URL -` puts the file's bytes, and nothing else, on standard output (the trace and the check go
// to stderr); `put - URL` stores standard input under the file address. Every byte value passes.
TEST(VolmarFtpStreams, GetToStandardOutputAndPutFromStandardInput) {
    std::string strData = RandomBytes(3 * 1024 * 1024 + 11, 20);
    for (int i = 0; i < 256; ++i)
        strData[static_cast<std::size_t>(i)] = static_cast<char>(i);
    CPyftpdServer server;
    server.MakeFile("pub/data.bin", strData);
    server.MakeFolder("in");
    ASSERT_TRUE(StartServer(server));

    const SRunResult got = RunTool({"--verify", "--trace", "get", UrlOf(server, "/pub/data.bin"), "-"});
    EXPECT_EQ(got.nStatus, 0) << got.strErr;
    EXPECT_TRUE(got.strOut == strData)
        << "stdout holds " << got.strOut.size() << " bytes, not the file's " << strData.size();
    EXPECT_THAT(got.strErr, HasSubstr("RETR data.bin")) << "the trace goes to stderr";
    EXPECT_THAT(got.strErr, HasSubstr("verified: size"));
    CTempFolder local("bivane-volmar-streams");
    EXPECT_THAT(NamesIn(local.Path()), IsEmpty());

    const fs::path input = local.Path() / "input.bin";
    WriteLocal(input, strData);
    const SRunResult put =
        RunTool({"--verify", "put", "-", UrlOf(server, "/in/from-stdin.bin")}, {.input = input});
    EXPECT_EQ(put.nStatus, 0) << Describe(put);
    EXPECT_EQ(put.strOut, "");
    EXPECT_TRUE(server.ReadFile("in/from-stdin.bin") == strData) << "the upload differs";
    EXPECT_FALSE(fs::exists(server.PathOf("in/-")));

    // Standard input has no name: a folder address is refused, and nothing is stored.
    const SRunResult intoFolder = RunTool({"put", "-", UrlOf(server, "/in/")}, {.input = input});
    EXPECT_EQ(intoFolder.nStatus, 1) << Describe(intoFolder);
    EXPECT_THAT(intoFolder.strErr, HasSubstr("is a folder"));
    EXPECT_THAT(NamesIn(server.PathOf("in")), ElementsAre("from-stdin.bin"));

    // A file the server does not have: the reason on stderr, nothing on stdout, status 1.
    const SRunResult missing = RunTool({"get", UrlOf(server, "/pub/gone.bin"), "-"});
    EXPECT_EQ(missing.nStatus, 1) << Describe(missing);
    EXPECT_EQ(missing.strOut, "");
    EXPECT_THAT(missing.strErr, HasSubstr("550"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "-")) << "no file named -";
}

// A file the server has is replaced by standard input only with --overwrite, and then only whole: the
// stream goes to the hidden name and is renamed over the file. Without a choice there is no terminal
// to ask on (standard input is the data): refused, the file as it was.
TEST(VolmarFtpStreams, StandardInputReplacesAServerFileOnlyWhenToldAndOnlyWhole) {
    CPyftpdServer server;
    server.MakeFile("in/kept.bin", "the old bytes");
    ASSERT_TRUE(StartServer(server));
    CTempFolder local("bivane-volmar-streams-replace");
    const fs::path input = local.Path() / "input.bin";
    const std::string strData = RandomBytes(256 * 1024 + 3, 21);
    WriteLocal(input, strData);
    const std::string strUrl = UrlOf(server, "/in/kept.bin");

    struct SCase {
        const char* pszName;
        std::vector<std::string> arrOptions;
        int nStatus;
        bool bReplaced;
    };
    for (const SCase& c : {SCase{"NoChoice", {}, 1, false}, SCase{"NoClobber", {"--no-clobber"}, 0, false},
                           SCase{"Overwrite", {"--overwrite"}, 0, true}}) {
        SCOPED_TRACE(c.pszName);
        std::vector<std::string> arrArgs = c.arrOptions;
        arrArgs.insert(arrArgs.end(), {"--trace", "put", "-", strUrl});
        const SRunResult run = RunTool(arrArgs, {.input = input});
        EXPECT_EQ(run.nStatus, c.nStatus) << Describe(run);
        EXPECT_TRUE(server.ReadFile("in/kept.bin") == (c.bReplaced ? strData : std::string("the old bytes")));
        EXPECT_THAT(NamesIn(server.PathOf("in")), ElementsAre("kept.bin")) << "no hidden copy is left";
        if (c.bReplaced) {
            EXPECT_THAT(run.strErr, HasSubstr("STOR .kept.bin.volmar-part")) << Describe(run);
            EXPECT_THAT(run.strErr, HasSubstr("RNTO kept.bin")) << Describe(run);
        } else {
            EXPECT_THAT(run.strErr, Not(HasSubstr("STOR"))) << Describe(run);
        }
    }
}

// A stream cannot be checked by reading it again: a size that differs fails the command, and the
// bytes that came stay where they went.
TEST(VolmarFtpStreams, AStreamWhoseSizeDiffersFails) {
    CFakeFtpServer server;
    server.Reply("220 fake")
        .Expect("USER anonymous")
        .Reply("331 Send your address")
        .ExpectPrefix("PASS ")
        .Reply("230 ok")
        .Expect("SYST")
        .Reply("215 UNIX Type: L8")
        .Expect("FEAT")
        .Reply("211-Features:\r\n SIZE\r\n211 End")
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("RETR f.bin")
        .SendData("abc")
        .Expect("SIZE f.bin")
        .Reply("213 5")
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(server.Start());
    const SRunResult run = RunTool({"--verify", "get", UrlOf(server, "/f.bin"), "-"});
    EXPECT_EQ(run.nStatus, 1) << Describe(run);
    EXPECT_EQ(run.strOut, "abc");
    EXPECT_THAT(run.strErr, HasSubstr("differs from the bytes that passed (3)")) << Describe(run);
    server.Stop();
}

// Standard output takes one file: -r and --resume, which need local files, are usage errors.
TEST(VolmarFtpStreams, FolderOrResumeToStandardOutputIsAUsageError) {
    for (const std::vector<std::string>& arrArgs :
         {std::vector<std::string>{"get", "-r", "ftp://127.0.0.1:1/tree", "-"},
          std::vector<std::string>{"--resume", "get", "ftp://127.0.0.1:1/f", "-"},
          std::vector<std::string>{"put", "-r", "-", "ftp://127.0.0.1:1/f"}}) {
        const SRunResult run = RunTool(arrArgs);
        EXPECT_EQ(run.nStatus, 2) << Describe(run);
        EXPECT_THAT(run.strErr, HasSubstr("standard")) << Describe(run);
    }
}
// get -r copies a link to a folder as that folder, once: a link to a folder above it is not
// followed (the trace names it); a link to a file is that file. The same on a server that marks
// links (vsftpd) and one whose machine listing shows them as what they point to (pyftpdlib).
class VolmarFtpGetLinks : public ::testing::TestWithParam<EServer> {};

TEST_P(VolmarFtpGetLinks, CopiesWhatALinkPointsToOnceAndNeverLoops) {
    std::unique_ptr<CRealFtpServer> pServer = MakeServer(GetParam());
    CRealFtpServer& server = *pServer;
    server.MakeFile("tree/sub/in.txt", "in");
    server.MakeFile("tree/real.txt", "12345");
    server.MakeFile("ext/e.txt", "e");
    fs::create_directory_symlink("sub", server.PathOf("tree/alias"));
    fs::create_directory_symlink("../ext", server.PathOf("tree/ext link"));
    fs::create_directory_symlink("..", server.PathOf("tree/sub/up"));
    fs::create_symlink("real.txt", server.PathOf("tree/file link"));
    StartOrSkip(server, GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;

    CTempFolder local("bivane-volmar-ftp-links");
    const SRunResult run = RunTool({"--trace", "get", "-r", UrlOf(server, "/tree"), local.Path().string()});
    EXPECT_EQ(run.nStatus, 0) << Describe(run);
    EXPECT_THAT(TreeOf(local.Path()), ::testing::ContainerEq(std::map<std::string, std::string>{
                                          {"tree/", ""},
                                          {"tree/sub/", ""},
                                          {"tree/sub/in.txt", "in"},
                                          {"tree/alias/", ""},
                                          {"tree/alias/in.txt", "in"},
                                          {"tree/ext link/", ""},
                                          {"tree/ext link/e.txt", "e"},
                                          {"tree/real.txt", "12345"},
                                          {"tree/file link", "12345"},
                                      }))
        << Describe(run);
    EXPECT_THAT(run.strErr, HasSubstr("/tree/sub/up")) << "the link not followed is named";

    // The link itself, asked for by its address, is the folder it leads to.
    CTempFolder alone("bivane-volmar-ftp-link");
    const SRunResult link = RunTool({"get", "-r", UrlOf(server, "/tree/alias"), alone.Path().string()});
    EXPECT_EQ(link.nStatus, 0) << Describe(link);
    EXPECT_THAT(TreeOf(alone.Path()), ::testing::ContainerEq(std::map<std::string, std::string>{
                                          {"alias/", ""}, {"alias/in.txt", "in"}}))
        << Describe(link);
}

INSTANTIATE_TEST_SUITE_P(, VolmarFtpGetLinks, ::testing::Values(EServer::Pyftpd, EServer::Vsftpd),
                         ServerName);

// ---- A download that fails keeps what was there ------------------------------------------------------

// --overwrite: the download may replace the local file, and must still not touch it when it fails.
TEST(VolmarFtpGet, MissingFileLeavesTheLocalFileWhole) {
    CPyftpdServer server;
    server.MakeFile("present.txt", "p");
    ASSERT_TRUE(StartServer(server));
    CTempFolder local("bivane-volmar-ftp");
    WriteLocal(local.Path() / "gone.txt", "the user's own bytes");

    for (const bool bIntoFolder : {false, true}) {
        SCOPED_TRACE(bIntoFolder ? "into the folder" : "to the file");
        const fs::path target = bIntoFolder ? local.Path() : local.Path() / "gone.txt";
        const SRunResult run = RunTool({"--overwrite", "get", UrlOf(server, "/gone.txt"), target.string()});
        EXPECT_EQ(run.nStatus, 1) << Describe(run);
        EXPECT_THAT(run.strErr, HasSubstr("550")) << "the server's reply is the reason";
        EXPECT_EQ(ReadLocal(local.Path() / "gone.txt"), "the user's own bytes");
        EXPECT_THAT(NamesIn(local.Path()), ElementsAre("gone.txt")) << "no partial file is left";
    }
}

// An existing local file: replaced, kept, completed or refused as the options say; without a
// terminal to ask on and without an option, it is kept and the command fails.
TEST(VolmarFtpGet, ExistingLocalFileFollowsTheOptions) {
    const std::string strRemote = "0123456789 the whole remote file";
    CPyftpdServer server;
    server.MakeFile("f.txt", strRemote);
    ASSERT_TRUE(StartServer(server));
    struct SCase {
        const char* pszName;
        std::vector<std::string> arrOptions;
        std::string strLocalBefore;
        int nStatus;
        std::string strLocalAfter;
    };
    const SCase cases[] = {
        {"no option, nobody to ask",
         {},
         "old content, longer than the remote file!",
         1,
         "old content, longer than the remote file!"},
        {"overwrite", {"--overwrite"}, "old content, longer than the remote file!", 0, strRemote},
        {"no-clobber",
         {"--no-clobber"},
         "old content, longer than the remote file!",
         0,
         "old content, longer than the remote file!"},
        {"resume a shorter file", {"--resume"}, "0123456789", 0, strRemote},
        {"shorter file, nobody to ask", {}, "0123", 1, "0123"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTempFolder local("bivane-volmar-ftp");
        WriteLocal(local.Path() / "f.txt", c.strLocalBefore);
        std::vector<std::string> arrArgs = c.arrOptions;
        arrArgs.insert(arrArgs.end(), {"get", UrlOf(server, "/f.txt"), local.Path().string()});
        const SRunResult run = RunTool(arrArgs);
        EXPECT_EQ(run.nStatus, c.nStatus) << Describe(run);
        EXPECT_EQ(ReadLocal(local.Path() / "f.txt"), c.strLocalAfter);
        EXPECT_THAT(NamesIn(local.Path()), ElementsAre("f.txt")) << "nothing beside it";
        if (c.nStatus != 0) {
            ASSERT_FALSE(Lines(run.strErr).empty());
            EXPECT_THAT(Lines(run.strErr).back(), Not(HasSubstr("complete")))
                << "the last line must not claim success";
        }
    }
}

// ---- An interrupted download resumed ---------------------------------------------------------------

struct SResumeCase {
    const char* pszName;
    EServer eServer;
    bool bServerFileChanged; // between the interruption and the second get
    bool bResumeOption;
};

[[maybe_unused]] void PrintTo(const SResumeCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class VolmarFtpResume : public ::testing::TestWithParam<SResumeCase> {};

// A get interrupted by Ctrl-C keeps what came beside the target, with the record of its source. The
// next get with --resume sends REST with that size right before RETR and fetches only the rest; a
// server file changed meanwhile, or a get without --resume, downloads the whole file.
TEST_P(VolmarFtpResume, InterruptedGetContinuesOnlyAnUnchangedFile) {
    const SResumeCase& c = GetParam();
    const std::string strData = RandomBytes(3 * 1024 * 1024, 41);
    const std::string strNew = RandomBytes(3 * 1024 * 1024, 42);
    std::unique_ptr<CRealFtpServer> pServer = MakeServer(c.eServer);
    pServer->MakeFile("big.bin", strData);
    // Slow enough to be caught halfway: about 6 s for the whole file.
    if (c.eServer == EServer::Pyftpd)
        static_cast<CPyftpdServer&>(*pServer).SetDownloadRate(512 * 1024);
    else
        static_cast<CVsftpdServer&>(*pServer).SetTransferRate(512 * 1024);
    StartOrSkip(*pServer, c.eServer);
    if (IsSkipped() || HasFatalFailure())
        return;
    CTempFolder local("bivane-volmar-resume");
    const fs::path partial = local.Path() / ".big.bin.volmar-part";
    SRunOptions interrupt;
    interrupt.interruptWhen = [&] {
        std::error_code error;
        return fs::file_size(partial, error) >= 600 * 1024 && !error;
    };
    const SRunResult first = RunTool({"get", UrlOf(*pServer, "/big.bin"), local.Path().string()}, interrupt);
    ASSERT_FALSE(first.bKilled) << Describe(first);
    EXPECT_NE(first.nStatus, 0) << Describe(first);
    ASSERT_FALSE(fs::exists(local.Path() / "big.bin"));
    const std::string strCame = ReadLocal(partial);
    ASSERT_GE(strCame.size(), 600u * 1024);
    ASSERT_LT(strCame.size(), strData.size());
    EXPECT_TRUE(strData.starts_with(strCame)) << "the partial holds the file's first bytes";
    EXPECT_TRUE(fs::exists(local.Path() / ".big.bin.volmar-part-source"));

    if (c.bServerFileChanged) {
        // The same size, another time: only the time tells.
        pServer->MakeFile("big.bin", strNew);
        fs::last_write_time(pServer->PathOf("big.bin"),
                            fs::last_write_time(pServer->PathOf("big.bin")) - std::chrono::hours(30));
    }
    std::vector<std::string> arrArgs = {"--trace"};
    if (c.bResumeOption)
        arrArgs.push_back("--resume");
    arrArgs.insert(arrArgs.end(), {"get", UrlOf(*pServer, "/big.bin"), local.Path().string()});
    const SRunResult second = RunTool(arrArgs);
    ASSERT_EQ(second.nStatus, 0) << Describe(second);
    const std::string& strExpected = c.bServerFileChanged ? strNew : strData;
    EXPECT_TRUE(ReadLocal(local.Path() / "big.bin") == strExpected) << "the file differs";
    EXPECT_THAT(NamesIn(local.Path()), ElementsAre("big.bin")) << "the partial and its record are gone";
    const std::vector<std::string> lines = Lines(second.strErr);
    const auto retr = std::find(lines.begin(), lines.end(), "<< RETR big.bin");
    ASSERT_NE(retr, lines.end()) << second.strErr;
    const bool bResumed = c.bResumeOption && !c.bServerFileChanged;
    if (bResumed) {
        // REST with the size that came, answered 350, right before RETR.
        ASSERT_GE(std::distance(lines.begin(), retr), 2);
        EXPECT_EQ(retr[-2], "<< REST " + std::to_string(strCame.size())) << second.strErr;
        EXPECT_THAT(retr[-1], ::testing::StartsWith(">> 350")) << second.strErr;
    } else {
        EXPECT_THAT(second.strErr, Not(HasSubstr("<< REST"))) << "the whole file comes";
    }
}

INSTANTIATE_TEST_SUITE_P(, VolmarFtpResume,
                         ::testing::Values(SResumeCase{"PyftpdUnchanged", EServer::Pyftpd, false, true},
                                           SResumeCase{"PyftpdChanged", EServer::Pyftpd, true, true},
                                           SResumeCase{"PyftpdWithoutResume", EServer::Pyftpd, false, false},
                                           SResumeCase{"VsftpdUnchanged", EServer::Vsftpd, false, true},
                                           SResumeCase{"VsftpdChanged", EServer::Vsftpd, true, true}),
                         CaseName<SResumeCase>);

// ---- put, copy and mv onto a file the server has ------------------------------------------------------

// The options of get, for the other commands that write to a name: without one and without a terminal
// the file stays and the command fails; --overwrite replaces it, --no-clobber leaves it and succeeds,
// --resume completes a shorter one. No hidden copy is left beside it.
TEST(VolmarFtpOntoAFile, PutCopyAndMvFollowTheOptions) {
    const std::string strNew = "0123456789 the whole new file";
    const std::string strOld = "the server's own bytes, longer than the new file";
    CPyftpdServer source;
    source.MakeFile("new.txt", strNew);
    ASSERT_TRUE(StartServer(source));
    CTempFolder local("bivane-volmar-ftp");
    WriteLocal(local.Path() / "new.txt", strNew);
    struct SCase {
        const char* pszName;
        std::vector<std::string> arrOptions;
        const char* pszCommand; // put, copy or mv, each onto /in/new.txt
        std::string strBefore;  // of /in/new.txt
        int nStatus;
        std::string strAfter;
    };
    const SCase cases[] = {
        {"put, nobody to ask", {}, "put", strOld, 1, strOld},
        {"put --overwrite", {"--overwrite"}, "put", strOld, 0, strNew},
        {"put --no-clobber", {"--no-clobber"}, "put", strOld, 0, strOld},
        {"put --resume", {"--resume"}, "put", strNew.substr(0, 10), 0, strNew},
        {"copy, nobody to ask", {}, "copy", strOld, 1, strOld},
        {"copy --overwrite", {"--overwrite"}, "copy", strOld, 0, strNew},
        {"copy --no-clobber", {"--no-clobber"}, "copy", strOld, 0, strOld},
        {"copy --resume", {"--resume"}, "copy", strNew.substr(0, 10), 0, strNew},
        {"mv, nobody to ask", {}, "mv", strOld, 1, strOld},
        {"mv --overwrite", {"--overwrite"}, "mv", strOld, 0, strNew},
        {"mv --no-clobber", {"--no-clobber"}, "mv", strOld, 0, strOld},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CPyftpdServer server;
        server.MakeFile("in/new.txt", c.strBefore);
        server.MakeFile("moved.txt", strNew);
        ASSERT_TRUE(StartServer(server));
        std::vector<std::string> arrArgs = c.arrOptions;
        const std::string strCommand = c.pszCommand;
        arrArgs.push_back(strCommand);
        if (strCommand == "put")
            arrArgs.insert(arrArgs.end(), {(local.Path() / "new.txt").string(), UrlOf(server, "/in/")});
        else if (strCommand == "copy")
            arrArgs.insert(arrArgs.end(), {UrlOf(source, "/new.txt"), UrlOf(server, "/in/new.txt")});
        else
            arrArgs.insert(arrArgs.end(), {UrlOf(server, "/moved.txt"), "in/new.txt"});
        const SRunResult run = RunTool(arrArgs);
        EXPECT_EQ(run.nStatus, c.nStatus) << Describe(run);
        EXPECT_EQ(server.ReadFile("in/new.txt"), c.strAfter);
        EXPECT_THAT(NamesIn(server.PathOf("in")), ElementsAre("new.txt")) << "nothing beside it";
        if (c.nStatus != 0) {
            EXPECT_THAT(run.strErr, HasSubstr("/in/new.txt exists; not replaced")) << Describe(run);
            EXPECT_THAT(Lines(run.strErr).back(), Not(HasSubstr("complete")))
                << "the last line must not claim success";
        }
    }
}

// ---- targets that are not there yet -------------------------------------------------------------------

// A folder address that is missing is made level by level, for put and copy; a local target ending in
// "/" names a folder, made first. A local error names the user's file, never the hidden one the
// download was written to.
TEST(VolmarFtpTargets, MissingFoldersAreMadeAndErrorsNameTheUsersFile) {
    CPyftpdServer server;
    server.MakeFile("pub/f.txt", "the file");
    server.MakeFile("tree/sub/a.txt", "a in a tree");
    ASSERT_TRUE(StartServer(server));
    CTempFolder local("bivane-volmar-ftp");
    WriteLocal(local.Path() / "tree/sub/a.txt", "a in a tree");

    struct SCase {
        const char* pszName;
        std::vector<std::string> arrArgs;
        fs::path arrived; // a file on the server (relative) or on the local disk (absolute)
    };
    const SCase cases[] = {
        {"put -r into two missing levels",
         {"put", "-r", (local.Path() / "tree").string(), UrlOf(server, "/new/deeper/")},
         "new/deeper/tree/sub/a.txt"},
        {"put of a file into a missing folder",
         {"put", (local.Path() / "tree/sub/a.txt").string(), UrlOf(server, "/lone/")},
         "lone/a.txt"},
        {"copy -r into a missing folder",
         {"copy", "-r", UrlOf(server, "/tree"), UrlOf(server, "/copied/here/")},
         "copied/here/tree/sub/a.txt"},
        {"get into a missing local folder",
         {"get", UrlOf(server, "/pub/f.txt"), (local.Path() / "missing/dir/").string()},
         local.Path() / "missing/dir/f.txt"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const SRunResult run = RunTool(c.arrArgs);
        EXPECT_EQ(run.nStatus, 0) << Describe(run);
        const fs::path arrived = c.arrived.is_absolute() ? c.arrived : server.PathOf(c.arrived.string());
        EXPECT_TRUE(fs::is_regular_file(arrived)) << arrived << "\n" << Describe(run);
    }

    // The hidden file cannot be written (a folder holds its name): the error names f.txt.
    fs::create_directories(local.Path() / "blocked/.f.txt.volmar-part");
    const SRunResult run = RunTool({"get", UrlOf(server, "/pub/f.txt"), (local.Path() / "blocked").string()});
    EXPECT_EQ(run.nStatus, 1) << Describe(run);
    EXPECT_THAT(run.strErr, HasSubstr("volmar-ftp: failed: f.txt: ")) << Describe(run);
    EXPECT_THAT(run.strErr, HasSubstr((local.Path() / "blocked/f.txt").string())) << Describe(run);
    EXPECT_THAT(run.strErr, Not(HasSubstr("volmar-part"))) << Describe(run);
}

// ---- copy between servers ---------------------------------------------------------------------------

// From pyftpdlib to the server of the case.
class VolmarFtpCopy : public ::testing::TestWithParam<EServer> {
protected:
    void SetUp() override {
        m_source.MakeFile("src/data.bin", m_strData);
        m_pTarget->MakeFile("in/old.bin", "the old bytes");
        ASSERT_TRUE(m_source.Start()) << m_source.Error();
        StartOrSkip(*m_pTarget, GetParam());
    }

    const std::string m_strData = RandomBytes(3 * 1024 * 1024 + 1, 31);
    CPyftpdServer m_source;
    std::unique_ptr<CRealFtpServer> m_pTarget = MakeServer(GetParam());
};

TEST_P(VolmarFtpCopy, CopiesIntoAFolderAndToAFileUrl) {
    struct SCase {
        const char* pszName;
        const char* pszTargetPath;
        const char* pszArrived;
        bool bOverwrite; // the file is there: without --overwrite (and nobody to ask) it would stay
    };
    const SCase cases[] = {
        {"IntoTheRootFolder", "/", "data.bin", false},
        {"IntoAFolderWithoutSlash", "/in", "in/data.bin", false},
        {"ToAFileUrl", "/in/renamed.bin", "in/renamed.bin", false},
        {"OverAnExistingFile", "/in/old.bin", "in/old.bin", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<std::string> arrArgs = {"copy", UrlOf(m_source, "/src/data.bin"),
                                            UrlOf(*m_pTarget, c.pszTargetPath)};
        if (c.bOverwrite)
            arrArgs.insert(arrArgs.begin(), "--overwrite");
        const SRunResult run = RunTool(arrArgs);
        ASSERT_EQ(run.nStatus, 0) << Describe(run);
        EXPECT_FALSE(HasProgressLine(run.strErr)) << Describe(run);
        EXPECT_TRUE(m_pTarget->ReadFile(c.pszArrived) == m_strData) << "copy differs";
    }
    EXPECT_TRUE(m_source.ReadFile("src/data.bin") == m_strData) << "the source is left as it was";
}

// --overwrite: the copy may replace the target file, and must still not touch it when the source fails.
TEST_P(VolmarFtpCopy, MissingSourceLeavesTheTargetAsItWas) {
    for (const char* pszTarget : {"/in/", "/in/old.bin"}) {
        SCOPED_TRACE(pszTarget);
        const SRunResult run = RunTool(
            {"--overwrite", "copy", UrlOf(m_source, "/src/missing.bin"), UrlOf(*m_pTarget, pszTarget)});
        EXPECT_EQ(run.nStatus, 1) << Describe(run);
        EXPECT_THAT(run.strErr, HasSubstr("550")) << "the source server's refusal is the reason";
        EXPECT_EQ(m_pTarget->ReadFile("in/old.bin"), "the old bytes");
        EXPECT_THAT(NamesIn(m_pTarget->PathOf("in")), ElementsAre("old.bin")) << "nothing arrives";
    }
}

INSTANTIATE_TEST_SUITE_P(, VolmarFtpCopy, ::testing::Values(EServer::Pyftpd, EServer::Vsftpd), ServerName);

// ---- rm, rmdir, mkdir, mv, pwd ------------------------------------------------------------------------

struct SItemCase {
    const char* pszName;
    // Arguments after "volmar-ftp"; one beginning with "/" is a path on the server, given as its address.
    std::vector<std::string> arrArgs;
    int nStatus;
    std::string strOut;
    const char* pszErrorHas;
    // On success: what must be gone from the server's root, and what must be there (a folder ends in
    // "/", a file maps to its bytes). On failure the root must be as it was.
    std::vector<std::string> arrGone;
    std::map<std::string, std::string> present;
};

[[maybe_unused]] void PrintTo(const SItemCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class VolmarFtpItem : public ::testing::TestWithParam<SItemCase> {};

TEST_P(VolmarFtpItem, ChangesTheServerAsAsked) {
    const SItemCase& c = GetParam();
    CPyftpdServer server;
    server.MakeFile("a/f.txt", "f");
    server.MakeFile("a/g.txt", "g");
    server.MakeFolder("a/b");
    server.MakeFolder("e");
    server.MakeFile("t/x.txt", "x");
    server.MakeFile("t/name with  blanks.txt", "n");
    server.MakeFile("t/sub/y.txt", "y");
    server.MakeFile("t/sub/deeper/z.txt", "z");
    server.MakeFolder("t/empty");
    server.MakeFile("keep/k.txt", "k");
    ASSERT_TRUE(StartServer(server));
    const auto before = TreeOf(server.Root());

    std::vector<std::string> arrArgs;
    for (const std::string& strArg : c.arrArgs)
        arrArgs.push_back(strArg.starts_with("/") ? UrlOf(server, strArg) : strArg);
    const SRunResult run = RunTool(arrArgs);
    EXPECT_EQ(run.nStatus, c.nStatus) << Describe(run);
    EXPECT_EQ(run.strOut, c.strOut) << Describe(run);
    if (c.pszErrorHas != nullptr) {
        EXPECT_THAT(run.strErr, HasSubstr(c.pszErrorHas)) << Describe(run);
    } else {
        EXPECT_EQ(run.strErr, "");
    }

    const auto after = TreeOf(server.Root());
    if (c.nStatus != 0) {
        EXPECT_TRUE(after == before) << "a failed command changes nothing";
        return;
    }
    for (const std::string& strGone : c.arrGone)
        EXPECT_FALSE(fs::exists(server.PathOf(strGone))) << strGone << " is still there";
    for (const auto& [strPath, strContent] : c.present) {
        ASSERT_TRUE(after.count(strPath)) << strPath << " is missing";
        EXPECT_EQ(after.at(strPath), strContent) << strPath;
    }
    EXPECT_TRUE(after.count("keep/k.txt")) << "an unrelated file stays";
}

INSTANTIATE_TEST_SUITE_P(
    , VolmarFtpItem,
    ::testing::Values(
        SItemCase{"RmFile", {"rm", "/a/f.txt"}, 0, "", nullptr, {"a/f.txt"}, {{"a/g.txt", "g"}}},
        SItemCase{"RmMissingFile", {"rm", "/a/none.txt"}, 1, "", "550", {}, {}},
        SItemCase{"RmdirEmptyFolder", {"rmdir", "/e"}, 0, "", nullptr, {"e"}, {{"a/b/", ""}}},
        SItemCase{"RmdirFolderNotEmpty", {"rmdir", "/t"}, 1, "", "550", {}, {}},
        SItemCase{"RmdirRecursiveTree", {"rmdir", "-r", "/t"}, 0, "", nullptr, {"t"}, {{"a/f.txt", "f"}}},
        SItemCase{"RmdirRecursiveSubfolder",
                  {"rmdir", "-r", "/t/sub"},
                  0,
                  "",
                  nullptr,
                  {"t/sub"},
                  {{"t/x.txt", "x"}, {"t/empty/", ""}}},
        SItemCase{"MkdirInAFolder", {"mkdir", "/a/new folder"}, 0, "", nullptr, {}, {{"a/new folder/", ""}}},
        SItemCase{"MvRenamesInItsFolder",
                  {"mv", "/a/f.txt", "renamed.txt"},
                  0,
                  "",
                  nullptr,
                  {"a/f.txt"},
                  {{"a/renamed.txt", "f"}}},
        SItemCase{"MvFolder", {"mv", "/a/b", "c"}, 0, "", nullptr, {"a/b"}, {{"a/c/", ""}}},
        SItemCase{"MvMissing", {"mv", "/a/none.txt", "x.txt"}, 1, "", "550", {}, {}},
        SItemCase{"PwdOfASubfolder", {"pwd", "/a/b"}, 0, "/a/b\n", nullptr, {}, {}},
        SItemCase{"PwdOfTheRoot", {"pwd", "/"}, 0, "/\n", nullptr, {}, {}},
        SItemCase{"PwdOfAMissingFolder", {"pwd", "/nowhere"}, 1, "", "550", {}, {}}),
    CaseName<SItemCase>);

// rmdir -r removes a link in the tree as a link: the files it points to, outside the tree, stay.
class VolmarFtpRmdirLinks : public ::testing::TestWithParam<EServer> {};

TEST_P(VolmarFtpRmdirLinks, RemovesTheLinksNotWhatTheyPointTo) {
    std::unique_ptr<CRealFtpServer> pServer = MakeServer(GetParam());
    CRealFtpServer& server = *pServer;
    server.MakeFile("outside/precious.txt", "precious");
    server.MakeFile("outside/deeper/more.txt", "more");
    server.MakeFile("t/x.txt", "x");
    server.MakeFile("t/sub/y.txt", "y");
    fs::create_directory_symlink("../outside", server.PathOf("t/to outside"));
    fs::create_directory_symlink("../../outside/deeper", server.PathOf("t/sub/deeper"));
    fs::create_directory_symlink("..", server.PathOf("t/sub/up"));
    StartOrSkip(server, GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;

    const SRunResult run = RunTool({"rmdir", "-r", UrlOf(server, "/t")});
    EXPECT_EQ(run.nStatus, 0) << Describe(run);
    EXPECT_FALSE(fs::exists(fs::symlink_status(server.PathOf("t"))));
    EXPECT_THAT(TreeOf(server.PathOf("outside")),
                ::testing::ContainerEq(std::map<std::string, std::string>{
                    {"precious.txt", "precious"}, {"deeper/", ""}, {"deeper/more.txt", "more"}}));
}

INSTANTIATE_TEST_SUITE_P(, VolmarFtpRmdirLinks, ::testing::Values(EServer::Pyftpd, EServer::Vsftpd),
                         ServerName);

// ---- Logins ------------------------------------------------------------------------------------------

struct SPasswordCase {
    const char* pszName;
    ELogin eLogin;
    std::optional<std::string> urlPassword; // replaces the right one in the address
    std::optional<std::string> envPassword; // VOLMAR_FTP_PASSWORD; "{right}": the server's password
    bool bRight;
};

[[maybe_unused]] void PrintTo(const SPasswordCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class VolmarFtpPassword : public ::testing::TestWithParam<SPasswordCase> {};

TEST_P(VolmarFtpPassword, ComesFromTheUrlOrTheEnvironment) {
    const SPasswordCase& c = GetParam();
    CPyftpdServer server;
    server.MakeFile("marker.txt", "m");
    ASSERT_TRUE(StartServer(server));
    std::string strUrl = UrlOf(server, "/", c.eLogin);
    if (c.urlPassword)
        strUrl = UrlOf(server.Host(), server.Port(), "/", server.User(), *c.urlPassword);
    SRunOptions options;
    if (c.envPassword)
        options.env["VOLMAR_FTP_PASSWORD"] = *c.envPassword == "{right}" ? server.Password() : *c.envPassword;

    const SRunResult run = RunTool({"ls", strUrl}, options);
    if (c.bRight) {
        EXPECT_EQ(run.nStatus, 0) << Describe(run);
        EXPECT_THAT(run.strOut, HasSubstr("\tmarker.txt\n")) << Describe(run);
        return;
    }
    EXPECT_EQ(run.nStatus, 1) << Describe(run);
    EXPECT_EQ(run.strOut, "");
    EXPECT_THAT(run.strErr, HasSubstr("Login")) << "the message names the failed login";
    EXPECT_THAT(run.strErr, HasSubstr("530")) << "with the server's refusal";
}

INSTANTIATE_TEST_SUITE_P(
    , VolmarFtpPassword,
    ::testing::Values(
        SPasswordCase{"InTheUrl", ELogin::Password, std::nullopt, std::nullopt, true},
        SPasswordCase{"FromTheEnvironment", ELogin::UserOnly, std::nullopt, "{right}", true},
        SPasswordCase{"WrongInTheUrl", ELogin::Password, "Wrong-pw-77", std::nullopt, false},
        SPasswordCase{"WrongInTheEnvironment", ELogin::UserOnly, std::nullopt, "Wrong-pw-77", false},
        // No password anywhere and no terminal to ask on: the login fails, it does not wait.
        SPasswordCase{"NoneAndNoTerminal", ELogin::UserOnly, std::nullopt, std::nullopt, false}),
    CaseName<SPasswordCase>);

TEST(VolmarFtpLogin, TraceShowsTheDialogueButNeverThePassword) {
    CPyftpdServer server;
    server.MakeFile("marker.txt", "m");
    ASSERT_TRUE(StartServer(server));
    struct SCase {
        const char* pszName;
        std::string strPassword;
        int nStatus;
        const char* pszLoginReply;
        bool bErrorLine;
    };
    const SCase cases[] = {
        {"RightPassword", server.Password(), 0, ">> 230 ", false},
        {"WrongPassword", "Wrong-pw-77", 1, ">> 530 ", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const SRunResult run = RunTool(
            {"--trace", "ls", UrlOf(server.Host(), server.Port(), "/", server.User(), c.strPassword)});
        EXPECT_EQ(run.nStatus, c.nStatus) << Describe(run);
        const std::vector<std::string> arrLines = Lines(run.strErr);
        auto has = [&](const std::string& strPrefix) {
            return std::any_of(arrLines.begin(), arrLines.end(),
                               [&](const std::string& strLine) { return strLine.starts_with(strPrefix); });
        };
        EXPECT_TRUE(has("<< USER " + server.User())) << Describe(run);
        EXPECT_TRUE(std::find(arrLines.begin(), arrLines.end(), "<< PASS ****") != arrLines.end())
            << Describe(run);
        EXPECT_TRUE(has(c.pszLoginReply)) << Describe(run);
        EXPECT_EQ(has("!! "), c.bErrorLine) << Describe(run);
        EXPECT_THAT(run.strErr, Not(HasSubstr(c.strPassword)));
        EXPECT_THAT(run.strOut, Not(HasSubstr(c.strPassword)));
    }
}

TEST(VolmarFtpLogin, AnonymousLoginListsAReadOnlyServer) {
    CPyftpdServer server(EAnonymous::ReadOnly);
    server.MakeFile("public.txt", "p");
    ASSERT_TRUE(StartServer(server));

    const SRunResult run = RunTool({"--email", "x@y.z", "ls", UrlOf(server, "/", ELogin::Anonymous)});
    EXPECT_EQ(run.nStatus, 0) << Describe(run);
    EXPECT_THAT(run.strOut, HasSubstr("\tpublic.txt\n")) << Describe(run);
    // pyftpdlib does not log the password; it logs who logged in.
    EXPECT_THAT(server.Log(), HasSubstr("USER 'anonymous' logged in"));
}

struct SEmailCase {
    const char* pszName;
    std::vector<std::string> arrOptions;
    std::optional<std::string> envEmail;
    const char* pszUser; // in the address; "" for none
    std::string strPassword;
};

[[maybe_unused]] void PrintTo(const SEmailCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class VolmarFtpAnonymous : public ::testing::TestWithParam<SEmailCase> {};

// What an anonymous login sends as its password, read from the scripted server's transcript.
TEST_P(VolmarFtpAnonymous, SendsTheEmailAddressAsPassword) {
    const SEmailCase& c = GetParam();
    CFakeFtpServer server;
    ScriptLogin(server)
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("PWD")
        .Reply("257 \"/\" is the current folder")
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(server.Start());
    std::vector<std::string> arrArgs = c.arrOptions;
    arrArgs.push_back("pwd");
    arrArgs.push_back(UrlOf(server.Host(), server.Port(), "/", c.pszUser));
    SRunOptions options;
    if (c.envEmail)
        options.env["EMAIL"] = *c.envEmail;

    const SRunResult run = RunTool(arrArgs, options);
    server.Stop();
    EXPECT_EQ(run.nStatus, 0) << Describe(run);
    EXPECT_EQ(run.strOut, "/\n");
    const std::vector<std::string> arrCommands = server.Commands();
    ASSERT_GE(arrCommands.size(), 2U);
    EXPECT_EQ(arrCommands[0], "USER anonymous");
    EXPECT_EQ(arrCommands[1], "PASS " + c.strPassword);
    EXPECT_THAT(server.Errors(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    , VolmarFtpAnonymous,
    ::testing::Values(SEmailCase{"EmailOption", {"--email", "x@y.z"}, std::nullopt, "", "x@y.z"},
                      SEmailCase{"EmailVariable", {}, "env@y.z", "", "env@y.z"},
                      SEmailCase{"OptionBeforeVariable", {"--email", "x@y.z"}, "env@y.z", "", "x@y.z"},
                      SEmailCase{"BuiltIn", {}, std::nullopt, "", kBuiltInEmail},
                      SEmailCase{
                          "AnonymousUserInTheUrl", {"--email", "x@y.z"}, std::nullopt, "anonymous", "x@y.z"}),
    CaseName<SEmailCase>);

// ---- Usage -------------------------------------------------------------------------------------------

struct SUsageCase {
    const char* pszName;
    // "{hp}" is the host and port of a listening server, which none of these may reach.
    std::vector<std::string> arrArgs;
    const char* pszErrorHas; // the part of the message that names what is wrong; nullptr: any message
};

[[maybe_unused]] void PrintTo(const SUsageCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class VolmarFtpUsage : public ::testing::TestWithParam<SUsageCase> {};

TEST_P(VolmarFtpUsage, RefusesWithStatusTwoBeforeConnecting) {
    const SUsageCase& c = GetParam();
    CFakeFtpServer server;
    server.Reply("220 fake");
    ASSERT_TRUE(server.Start());
    const std::string strHostPort = "127.0.0.1:" + std::to_string(server.Port());
    std::vector<std::string> arrArgs;
    for (std::string strArg : c.arrArgs) {
        for (std::size_t nAt = strArg.find("{hp}"); nAt != std::string::npos; nAt = strArg.find("{hp}"))
            strArg.replace(nAt, 4, strHostPort);
        arrArgs.push_back(strArg);
    }

    const SRunResult run = RunTool(arrArgs);
    server.Stop();
    EXPECT_EQ(run.nStatus, 2) << Describe(run);
    EXPECT_EQ(run.strOut, "");
    EXPECT_THAT(run.strErr, HasSubstr("volmar-ftp")) << Describe(run);
    if (c.pszErrorHas != nullptr) {
        EXPECT_THAT(run.strErr, HasSubstr(c.pszErrorHas)) << Describe(run);
    }
    EXPECT_EQ(server.ConnectionCount(), 0) << "a usage error sends nothing";
    EXPECT_THAT(server.Commands(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    , VolmarFtpUsage,
    ::testing::Values(SUsageCase{"NoArguments", {}, nullptr},
                      SUsageCase{"OptionsButNoCommand", {"--trace", "--active"}, nullptr},
                      SUsageCase{"UnknownCommand", {"frobnicate", "ftp://{hp}/"}, "frobnicate"},
                      SUsageCase{"UnknownOption", {"--bogus", "ls", "ftp://{hp}/"}, "--bogus"},
                      SUsageCase{"UnknownOptionAfterTheCommand", {"ls", "ftp://{hp}/", "-x"}, "-x"},
                      SUsageCase{"LsWithoutUrl", {"ls"}, "ls"},
                      SUsageCase{"LsWithTwoUrls", {"ls", "ftp://{hp}/", "ftp://{hp}/"}, "ls"},
                      SUsageCase{"GetWithThreeArguments", {"get", "ftp://{hp}/a", "b", "c"}, "get"},
                      SUsageCase{"PutWithoutUrl", {"put", "/etc/hostname"}, "put"},
                      SUsageCase{"MvWithoutNewName", {"mv", "ftp://{hp}/a"}, "mv"},
                      SUsageCase{"CopyWithOneUrl", {"copy", "ftp://{hp}/a"}, "copy"},
                      SUsageCase{"RecursiveRm", {"rm", "-r", "ftp://{hp}/a"}, "rm"},
                      SUsageCase{"ResumeWithMv", {"--resume", "mv", "ftp://{hp}/a", "b"}, "--resume"},
                      SUsageCase{"OverwriteWithRm", {"--overwrite", "rm", "ftp://{hp}/a"}, "--overwrite"},
                      SUsageCase{"NotAnFtpUrl", {"ls", "http://{hp}/"}, "http://"},
                      SUsageCase{"PathWithoutScheme", {"ls", "/tmp"}, "/tmp"},
                      SUsageCase{"CopyToANonFtpUrl", {"copy", "ftp://{hp}/a", "sftp://{hp}/b"}, "sftp://"},
                      SUsageCase{"PortZero", {"ls", "ftp://127.0.0.1:0/"}, nullptr},
                      SUsageCase{"PortTooLarge", {"ls", "ftp://127.0.0.1:65536/"}, nullptr},
                      SUsageCase{"PortNotANumber", {"ls", "ftp://127.0.0.1:2x1/"}, nullptr},
                      SUsageCase{"EncodedLineBreakInThePath", {"rm", "ftp://{hp}/a%0D%0ADELE%20b"}, nullptr},
                      SUsageCase{
                          "EncodedLineBreakInThePassword", {"ls", "ftp://u:p%0D%0ADELE%20b@{hp}/"}, nullptr},
                      SUsageCase{"TimeoutNotANumber", {"--timeout", "soon", "ls", "ftp://{hp}/"}, "soon"},
                      SUsageCase{"TimeoutZero", {"--timeout", "0", "ls", "ftp://{hp}/"}, "--timeout"},
                      SUsageCase{"TimeoutWithoutValue", {"ls", "ftp://{hp}/", "--timeout"}, "--timeout"},
                      SUsageCase{"EmailWithoutValue", {"ls", "ftp://{hp}/", "--email"}, "--email"},
                      SUsageCase{"UnknownCharset", {"--charset=ebcdic", "ls", "ftp://{hp}/"}, "ebcdic"},
                      // Whatever is wrong with it, the one range the option takes.
                      SUsageCase{"ParallelZero",
                                 {"--parallel", "0", "get", "ftp://{hp}/a"},
                                 "--parallel takes a whole number from 1 to 16: 0"},
                      SUsageCase{"ParallelOver16",
                                 {"--parallel", "17", "get", "ftp://{hp}/a"},
                                 "--parallel takes a whole number from 1 to 16: 17"},
                      SUsageCase{"ParallelNotANumber",
                                 {"--parallel", "x", "get", "ftp://{hp}/a"},
                                 "--parallel takes a whole number from 1 to 16: x"},
                      SUsageCase{"RetriesZero",
                                 {"--retries", "0", "ls", "ftp://{hp}/"},
                                 "--retries takes a whole number from 1 to 1000: 0"},
                      SUsageCase{"ParallelWithLs", {"--parallel", "2", "ls", "ftp://{hp}/"}, "--parallel"}),
    CaseName<SUsageCase>);

// How many logins of the user pyftpdlib logged.
std::size_t LoginsIn(const std::string& strLog, const std::string& strUser) {
    const std::string strLine = "USER '" + strUser + "' logged in";
    std::size_t nCount = 0;
    for (std::size_t n = strLog.find(strLine); n != std::string::npos; n = strLog.find(strLine, n + 1))
        ++nCount;
    return nCount;
}

// --parallel 3: a tree down, up and from server to server byte for byte, each over three lanes of
// the job besides the logins that look at the addresses first.
TEST(VolmarFtpParallel, CopiesATreeEveryWayOverThreeLanes) {
    CPyftpdServer server;
    std::map<std::string, std::string> source;
    for (int i = 0; i < 12; ++i) {
        const std::string strPath = (i % 3 == 0   ? ""
                                     : i % 3 == 1 ? "a/"
                                                  : "a/b/") +
                                    std::to_string(i) + ".bin";
        source[strPath] = RandomBytes(static_cast<std::size_t>(1000 + 7919 * i), static_cast<unsigned>(i));
        server.MakeFile("tree/" + strPath, source[strPath]);
    }
    server.MakeFolder("tree/empty");
    ASSERT_TRUE(StartServer(server));
    CTempFolder local("bivane-volmar-parallel");

    const SRunResult get = RunTool(
        {"--parallel", "3", "--overwrite", "get", "-r", UrlOf(server, "/tree"), local.Path().string()});
    ASSERT_EQ(get.nStatus, 0) << Describe(get);
    EXPECT_EQ(TreeOf(local.Path() / "tree"), TreeOf(server.PathOf("tree")));
    EXPECT_EQ(LoginsIn(server.Log(), server.User()), 1u + 3u) << server.Log();

    server.MakeFolder("up");
    const SRunResult put =
        RunTool({"--parallel", "3", "put", "-r", (local.Path() / "tree").string(), UrlOf(server, "/up/")});
    ASSERT_EQ(put.nStatus, 0) << Describe(put);
    EXPECT_EQ(TreeOf(server.PathOf("up/tree")), TreeOf(server.PathOf("tree")));
    EXPECT_EQ(LoginsIn(server.Log(), server.User()), 2u * (1u + 3u)) << server.Log();

    // A copy between servers (here one server to itself): three lanes of two logins each, besides
    // the look at either address.
    server.MakeFolder("copied");
    const SRunResult copy =
        RunTool({"--parallel", "3", "copy", "-r", UrlOf(server, "/tree"), UrlOf(server, "/copied/")});
    ASSERT_EQ(copy.nStatus, 0) << Describe(copy);
    EXPECT_EQ(TreeOf(server.PathOf("copied/tree")), TreeOf(server.PathOf("tree")));
    EXPECT_EQ(LoginsIn(server.Log(), server.User()), 2u * (1u + 3u) + 2u + 2u * 3u) << server.Log();
}

// --trace with several lanes: the lines of the logins interleave, so every command and reply of the
// job says which login it is, and each of the three lanes is heard from.
TEST(VolmarFtpParallel, EveryTraceLineOfTheJobNamesItsLane) {
    CPyftpdServer server;
    for (int i = 0; i < 9; ++i)
        server.MakeFile("tree/" + std::to_string(i) + ".bin", RandomBytes(2000, static_cast<unsigned>(i)));
    ASSERT_TRUE(StartServer(server));
    CTempFolder local("bivane-volmar-lane-trace");

    const SRunResult run = RunTool({"--parallel", "3", "--trace", "--overwrite", "get", "-r",
                                    UrlOf(server, "/tree"), local.Path().string()});
    ASSERT_EQ(run.nStatus, 0) << Describe(run);
    std::set<std::string> lanes;
    std::size_t nJobLines = 0;
    bool bLookLines = true; // the look at the address comes first, from a login of its own
    for (const std::string& strLine : Lines(run.strErr)) {
        if (!strLine.starts_with("<< ") && !strLine.starts_with(">> "))
            continue;
        if (strLine.find("[lane ") != std::string::npos)
            bLookLines = false;
        if (bLookLines)
            continue;
        ++nJobLines;
        EXPECT_TRUE(strLine.substr(3).starts_with("[lane ")) << strLine;
        lanes.insert(strLine.substr(3, strLine.find(']') - 2));
    }
    EXPECT_GT(nJobLines, 9u * 2u);
    EXPECT_EQ(lanes, (std::set<std::string>{"[lane 1]", "[lane 2]", "[lane 3]"})) << run.strErr;
}

TEST(VolmarFtpHelp, ShowsTheUsageOfEveryCommandAndOption) {
    const SRunResult run = RunTool({"--help"});
    EXPECT_EQ(run.nStatus, 0) << Describe(run);
    EXPECT_EQ(run.strErr, "");
    // Each command begins a line of its own in the list of commands.
    const std::vector<std::string> arrLines = Lines(run.strOut);
    for (const char* pszCommand : {"ls", "get", "put", "copy", "rm", "rmdir", "mkdir", "mv", "pwd"}) {
        const bool bListed = std::any_of(arrLines.begin(), arrLines.end(), [&](const std::string& strLine) {
            std::istringstream words(strLine);
            std::string strFirst;
            words >> strFirst;
            return strFirst == pszCommand;
        });
        EXPECT_TRUE(bListed) << pszCommand << " is not in\n" << run.strOut;
    }
    for (const char* pszOption :
         {"--passive", "--active", "--trace", "--timeout", "--email", "--help", "VOLMAR_FTP_PASSWORD",
          "ftp://", "ftps://", "ftpes://", "--tls=", "--ca-file", "--insecure", "trusted-certificates",
          "--verify", "--no-times", "--charset=", "--parallel"})
        EXPECT_THAT(run.strOut, HasSubstr(pszOption));
}

// ---- --timeout ---------------------------------------------------------------------------------------

// Below the tool's own limits (10 s for a reply line, 30 s for a data connection), so that a run that
// ignored --timeout would miss it; far above the one second asked for.
constexpr auto kTimeoutBound = 9s;

struct STimeoutCase {
    const char* pszName;
    std::function<void(CFakeFtpServer&)> fnScript;
    const char* pszLastCommand; // what the server got before it fell silent
};

[[maybe_unused]] void PrintTo(const STimeoutCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class VolmarFtpTimeout : public ::testing::TestWithParam<STimeoutCase> {};

TEST_P(VolmarFtpTimeout, EndsACommandTheServerLeavesHanging) {
    const STimeoutCase& c = GetParam();
    CFakeFtpServer server;
    c.fnScript(server);
    ASSERT_TRUE(server.Start());

    const SRunResult run = RunTool({"--timeout", "1", "ls", UrlOf(server, "/")});
    server.Stop();
    EXPECT_EQ(run.nStatus, 1) << Describe(run);
    EXPECT_LT(run.elapsed, kTimeoutBound) << Describe(run);
    EXPECT_NE(run.strErr, "") << "the reason is given";
    const std::vector<std::string> arrCommands = server.Commands();
    EXPECT_TRUE(std::find(arrCommands.begin(), arrCommands.end(), c.pszLastCommand) != arrCommands.end())
        << "the server fell silent where the test meant it to";
}

INSTANTIATE_TEST_SUITE_P(
    , VolmarFtpTimeout,
    ::testing::Values(STimeoutCase{"SilentAfterTheGreeting",
                                   [](CFakeFtpServer& server) { server.Reply("220 fake").Delay(30s); },
                                   "USER anonymous"},
                      STimeoutCase{"DataConnectionStalls",
                                   [](CFakeFtpServer& server) {
                                       ScriptLogin(server)
                                           .Expect("CWD /")
                                           .Reply("250 ok")
                                           .Expect("TYPE A")
                                           .Reply("200 ok")
                                           .Expect("PASV")
                                           .Passive()
                                           .Expect("LIST")
                                           .SendData("-rw-r--r-- 1 u g 5 Jan 1 2000 a\r\n",
                                                     {.nChunkSize = 1, .chunkDelay = 30s});
                                   },
                                   "LIST"}),
    CaseName<STimeoutCase>);

// A login that fails prints the server's reason, or what happened when there is none.
struct SLoginReasonCase {
    const char* pszName;
    std::function<void(CFakeFtpServer&)> fnScript;
    const char* pszExpected; // in what volmar-ftp prints
};

[[maybe_unused]] void PrintTo(const SLoginReasonCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class VolmarFtpLoginReason : public ::testing::TestWithParam<SLoginReasonCase> {};

TEST_P(VolmarFtpLoginReason, IsPrinted) {
    const SLoginReasonCase& c = GetParam();
    CFakeFtpServer server;
    c.fnScript(server);
    ASSERT_TRUE(server.Start());
    const SRunResult run = RunTool({"--timeout", "1", "ls", UrlOf(server, "/")});
    server.Stop();
    EXPECT_EQ(run.nStatus, 1) << Describe(run);
    EXPECT_THAT(run.strErr, HasSubstr(c.pszExpected)) << Describe(run);
}

INSTANTIATE_TEST_SUITE_P(
    , VolmarFtpLoginReason,
    ::testing::Values(SLoginReasonCase{"RefusingGreeting",
                                       [](CFakeFtpServer& server) {
                                           server.Reply("421 Too many connections from your address").Close();
                                       },
                                       "421 Too many connections from your address"},
                      SLoginReasonCase{"ClosedAfterUser",
                                       [](CFakeFtpServer& server) {
                                           server.Reply("220 fake").Expect("USER anonymous").Close();
                                       },
                                       "Login error: the server closed the connection after USER"},
                      SLoginReasonCase{"NoGreeting", [](CFakeFtpServer& server) { server.Delay(4s); },
                                       "Login error: no greeting from the server within 1 s"}),
    CaseName<SLoginReasonCase>);

// The final reply after the data waits for the server's work: it gets the larger of a minute and
// --timeout, so a 226 that comes after the reply-line limit ends the command well.
TEST(VolmarFtpTimeoutSlowReply, AFinalReplyLaterThanTimeoutStillCounts) {
    CFakeFtpServer server;
    ScriptLogin(server)
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("TYPE A")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("LIST")
        .SendData("-rw-r--r-- 1 u g 5 Jan 1 2000 late.txt\r\n", {.strFinalReply = ""})
        .Delay(2500ms)
        .Reply("226 Transfer complete.");
    ASSERT_TRUE(server.Start());
    const SRunResult run = RunTool({"--timeout", "1", "ls", UrlOf(server, "/")});
    server.Stop();
    EXPECT_EQ(run.nStatus, 0) << Describe(run);
    EXPECT_THAT(run.strOut, HasSubstr("late.txt")) << Describe(run);
}

// --charset=big5: a Big5 server's names are printed in UTF-8, and a name typed in UTF-8 reaches the
// server in Big5.
TEST(VolmarFtpCharset, Big5NamesArePrintedAndSentConverted) {
    const std::string strBig5 = "\xa4\xa4\xa4\xe5.txt"; // 中文.txt
    CFakeFtpServer server;
    ScriptLogin(server)
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("TYPE A")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("LIST")
        .SendData("-rw-r--r-- 1 u g 5 Jan 1 2000 " + strBig5 + "\r\n")
        .Expect("QUIT")
        .Reply("221 bye")
        .NextConnection();
    ScriptLogin(server)
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("DELE " + strBig5)
        .Reply("250 gone")
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(server.Start());

    const SRunResult listed = RunTool({"--charset=big5", "ls", UrlOf(server, "/")});
    EXPECT_EQ(listed.nStatus, 0) << Describe(listed);
    EXPECT_THAT(listed.strOut, HasSubstr("\t中文.txt\n")) << Describe(listed);
    const SRunResult removed = RunTool({"--charset", "big5", "rm", UrlOf(server, "/中文.txt")});
    EXPECT_EQ(removed.nStatus, 0) << Describe(removed);
    server.Stop();
    EXPECT_THAT(server.Errors(), IsEmpty());
}

// The automatic setting on a server whose names are Big5 bytes (vsftpd sends them as they lie on
// the disk): the names the looking login found in Big5 go back in Big5 from the job's login and from
// every lane of it, so each file comes down under its name in UTF-8.
TEST(VolmarFtpCharset, WhatTheFirstLoginFoundHoldsForEveryLogin) {
    const std::string strBig5A = "\xa4\xa4\xa4\xe5.txt";       // 中文.txt
    const std::string strBig5Folder = "\xa5\xd8\xbf\xfd";      // 目錄
    const std::string strBig5B = "\xb8\xea\xae\xc6 \xa4@.txt"; // 資料 一.txt
    CVsftpdServer server;
    server.MakeFile(strBig5A, "one");
    for (int i = 0; i < 6; ++i)
        server.MakeFile(strBig5Folder + "/" + std::to_string(i) + strBig5B, std::string(100 + i, 'x'));
    BIVANE_START_VSFTPD_OR_SKIP(server);
    CTempFolder local("bivane-volmar-charset");

    const SRunResult one = RunTool({"get", UrlOf(server, "/中文.txt"), local.Path().string()});
    EXPECT_EQ(one.nStatus, 0) << Describe(one);
    EXPECT_EQ(ReadLocal(local.Path() / "中文.txt"), "one");

    const SRunResult tree =
        RunTool({"--parallel", "3", "get", "-r", UrlOf(server, "/目錄"), local.Path().string()});
    EXPECT_EQ(tree.nStatus, 0) << Describe(tree);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ReadLocal(local.Path() / "目錄" / (std::to_string(i) + "資料 一.txt")),
                  std::string(100 + i, 'x'))
            << i;
}

} // namespace

// ---- FTP over TLS ------------------------------------------------------------------------------------

namespace {

const CTestCertificates& ToolCertificates() {
    static CTestCertificates* s_pCertificates = [] {
        auto* pCertificates = new CTestCertificates;
        pCertificates->Make();
        return pCertificates;
    }();
    return *s_pCertificates;
}

std::string FingerprintOf(const fs::path& certFile) {
    FILE* pIn = std::fopen(certFile.c_str(), "r");
    if (pIn == nullptr)
        return {};
    X509* pCertificate = PEM_read_X509(pIn, nullptr, nullptr, nullptr);
    std::fclose(pIn);
    std::string strFingerprint = CertificateSha256(pCertificate);
    X509_free(pCertificate);
    return strFingerprint;
}

std::string LoginUrl(const char* pszScheme, const CRealFtpServer& server, const std::string& strPath) {
    return std::string(pszScheme) + "://" + server.User() + ":" + server.Password() + "@" + server.Host() +
           ":" + std::to_string(server.Port()) + strPath;
}

struct SToolTlsCase {
    const char* pszName;
    const char* pszScheme;
    std::vector<std::string> arrFlags;
    bool bImplicitServer;
};

[[maybe_unused]] void PrintTo(const SToolTlsCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class VolmarFtpTls : public ::testing::TestWithParam<SToolTlsCase> {};

} // namespace

// ftps://, ftpes:// and --tls: a listing, a download and an upload, each byte for byte, against a
// vsftpd that refuses everything in clear.
TEST_P(VolmarFtpTls, ListsGetsAndPutsOverTls) {
    const SToolTlsCase& c = GetParam();
    ASSERT_FALSE(ToolCertificates().CaFile().empty()) << ToolCertificates().Error();
    CVsftpdServer server;
    const std::string strData = RandomBytes(300000, 5);
    server.MakeFile("pub/data.bin", strData);
    server.EnableTls({.certFile = ToolCertificates().Server().certFile,
                      .keyFile = ToolCertificates().Server().keyFile,
                      .bImplicit = c.bImplicitServer,
                      .bForce = true});
    BIVANE_START_VSFTPD_OR_SKIP(server);
    CTempFolder local("volmar-ftps");
    const SRunOptions runOptions{.env = {{"XDG_CONFIG_HOME", (local.Path() / "config").string()}},
                                 .workFolder = {}};
    std::vector<std::string> arrBase = c.arrFlags;
    arrBase.insert(arrBase.end(), {"--ca-file", ToolCertificates().CaFile().string()});

    auto args = [&](std::initializer_list<std::string> rest) {
        std::vector<std::string> arrArgs = arrBase;
        arrArgs.insert(arrArgs.end(), rest);
        return arrArgs;
    };
    SRunResult run = RunTool(args({"--trace", "ls", LoginUrl(c.pszScheme, server, "/pub/")}), runOptions);
    ASSERT_EQ(run.nStatus, 0) << Describe(run);
    EXPECT_THAT(run.strOut, HasSubstr("\tdata.bin\n"));
    EXPECT_THAT(run.strErr, HasSubstr("TLS 1."));
    EXPECT_THAT(run.strErr, HasSubstr("<< PROT P"));
    EXPECT_THAT(run.strErr, Not(HasSubstr(server.Password())));

    run = RunTool(args({"get", LoginUrl(c.pszScheme, server, "/pub/data.bin"), local.Path().string()}),
                  runOptions);
    ASSERT_EQ(run.nStatus, 0) << Describe(run);
    EXPECT_TRUE(ReadLocal(local.Path() / "data.bin") == strData) << "the download differs";

    WriteLocal(local.Path() / "up.bin", strData + "tail");
    run = RunTool(args({"put", (local.Path() / "up.bin").string(), LoginUrl(c.pszScheme, server, "/pub/")}),
                  runOptions);
    ASSERT_EQ(run.nStatus, 0) << Describe(run);
    EXPECT_TRUE(server.ReadFile("pub/up.bin") == strData + "tail") << "the upload differs";
    EXPECT_FALSE(fs::exists(local.Path() / "config" / "volmar-ftp" / "trusted-certificates"))
        << "a certificate that verifies is not stored";
}

INSTANTIATE_TEST_SUITE_P(Vsftpd, VolmarFtpTls,
                         ::testing::Values(SToolTlsCase{"ftpes", "ftpes", {}, false},
                                           SToolTlsCase{"ftps_implicit", "ftps", {}, true},
                                           SToolTlsCase{"tls_require", "ftp", {"--tls=require"}, false},
                                           SToolTlsCase{"tls_explicit", "ftp", {"--tls", "explicit"}, false},
                                           SToolTlsCase{"tls_implicit", "ftp", {"--tls=implicit"}, true}),
                         CaseName<SToolTlsCase>);

// ftpes:// (or ftp://) to an implicit-TLS port: the server waits for a TLS hello and never greets;
// the tool says to use ftps:// instead of that the server did not answer.
TEST(VolmarFtpTlsPort, ImplicitPortWithoutImplicitTlsSaysToUseFtps) {
    CVsftpdServer server;
    server.EnableTls({.certFile = ToolCertificates().Server().certFile,
                      .keyFile = ToolCertificates().Server().keyFile,
                      .bImplicit = true});
    BIVANE_START_VSFTPD_OR_SKIP(server);
    for (const char* pszScheme : {"ftpes", "ftp"}) {
        const SRunResult run = RunTool({"--timeout", "1", "ls", LoginUrl(pszScheme, server, "/")});
        EXPECT_EQ(run.nStatus, 1) << Describe(run);
        EXPECT_THAT(run.strErr, HasSubstr("the server speaks TLS at once: use ftps://")) << Describe(run);
    }
}

// A self-signed certificate without a terminal: rejected before the user name goes out; --insecure
// accepts it with a warning, every time; a fingerprint in the trust file accepts it silently.
TEST(VolmarFtpTlsCertificate, RejectedWithoutTerminalInsecureWarnsTrustFileAccepts) {
    const STestCertificate& selfSigned = ToolCertificates().SelfSigned();
    ASSERT_FALSE(selfSigned.certFile.empty()) << ToolCertificates().Error();
    CVsftpdServer server;
    server.MakeFile("a.txt", "abc");
    server.EnableTls({.certFile = selfSigned.certFile, .keyFile = selfSigned.keyFile});
    BIVANE_START_VSFTPD_OR_SKIP(server);
    CTempFolder local("volmar-ftps");
    const fs::path config = local.Path() / "config";
    const SRunOptions runOptions{.env = {{"XDG_CONFIG_HOME", config.string()}}, .workFolder = {}};
    const std::string strUrl = LoginUrl("ftpes", server, "/");

    SRunResult run = RunTool({"--trace", "ls", strUrl}, runOptions);
    EXPECT_EQ(run.nStatus, 1) << Describe(run);
    EXPECT_THAT(run.strErr, HasSubstr("SHA-256:  " + FingerprintOf(selfSigned.certFile)));
    EXPECT_THAT(run.strErr, HasSubstr("not issued by a trusted authority"));
    EXPECT_THAT(run.strErr, HasSubstr("rejected"));
    EXPECT_THAT(run.strErr, Not(HasSubstr("<< USER"))) << Describe(run);
    EXPECT_EQ(run.strOut, "");

    for (int nRun = 0; nRun < 2; ++nRun) {
        run = RunTool({"--insecure", "ls", strUrl}, runOptions);
        EXPECT_EQ(run.nStatus, 0) << Describe(run);
        EXPECT_THAT(run.strErr, HasSubstr("warning: --insecure"));
        EXPECT_THAT(run.strOut, HasSubstr("\ta.txt\n"));
    }
    EXPECT_FALSE(fs::exists(config / "volmar-ftp" / "trusted-certificates"))
        << "--insecure trusts nothing for later";

    fs::create_directories(config / "volmar-ftp");
    {
        std::ofstream out(config / "volmar-ftp" / "trusted-certificates");
        out << "127.0.0.1:" << server.Port() << "\t" << FingerprintOf(selfSigned.certFile) << "\n";
    }
    run = RunTool({"ls", strUrl}, runOptions);
    EXPECT_EQ(run.nStatus, 0) << Describe(run);
    EXPECT_EQ(run.strErr, "");
    EXPECT_THAT(run.strOut, HasSubstr("\ta.txt\n"));
}

TEST(VolmarFtpTlsUsage, UnknownTlsModeIsAUsageError) {
    const SRunResult run = RunTool({"--tls=maybe", "ls", "ftp://127.0.0.1:1/"});
    EXPECT_EQ(run.nStatus, 2) << Describe(run);
    EXPECT_THAT(run.strErr, HasSubstr("--tls"));
}

namespace {

// Runs volmar-ftp on a terminal of its own (a pseudo-terminal): whenever its output holds the next
// prompt of `arrAnswers`, the answer is typed. Returns the exit status (-1 when it had to be killed)
// and everything it wrote on the terminal.
int RunOnTerminal(const std::vector<std::string>& arrArgs, const std::map<std::string, std::string>& env,
                  const std::vector<std::pair<std::string, std::string>>& arrAnswers,
                  std::string& strOutput) {
    std::vector<std::string> arrArgv = {VOLMAR_FTP_PATH};
    arrArgv.insert(arrArgv.end(), arrArgs.begin(), arrArgs.end());
    const std::vector<std::string> arrEnv = ChildEnvironment(env);
    std::vector<char*> arrArgvPointers;
    for (const std::string& strArg : arrArgv)
        arrArgvPointers.push_back(const_cast<char*>(strArg.c_str()));
    arrArgvPointers.push_back(nullptr);
    std::vector<char*> arrEnvPointers;
    for (const std::string& strVar : arrEnv)
        arrEnvPointers.push_back(const_cast<char*>(strVar.c_str()));
    arrEnvPointers.push_back(nullptr);

    int nMaster = -1;
    const pid_t nPid = ::forkpty(&nMaster, nullptr, nullptr, nullptr);
    if (nPid < 0)
        return -1;
    if (nPid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::execve(arrArgvPointers[0], arrArgvPointers.data(), arrEnvPointers.data());
        ::_exit(127);
    }
    const CUniqueFd master(nMaster);
    const auto deadline = std::chrono::steady_clock::now() + kChildLimit;
    std::size_t nNextAnswer = 0;
    std::size_t nSearchFrom = 0;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd fdPoll = {master.Get(), POLLIN, 0};
        const int nReady = ::poll(&fdPoll, 1, static_cast<int>(left.count()));
        if (nReady < 0 && errno == EINTR)
            continue;
        if (nReady <= 0)
            break;
        char arrBuffer[4096];
        const ssize_t nRead = ::read(master.Get(), arrBuffer, sizeof arrBuffer);
        if (nRead <= 0)
            break; // EIO: the child closed the terminal, it is ending
        strOutput.append(arrBuffer, static_cast<std::size_t>(nRead));
        if (nNextAnswer < arrAnswers.size()) {
            const std::size_t nAt = strOutput.find(arrAnswers[nNextAnswer].first, nSearchFrom);
            if (nAt != std::string::npos) {
                const std::string& strAnswer = arrAnswers[nNextAnswer].second;
                if (::write(master.Get(), strAnswer.data(), strAnswer.size()) < 0)
                    break;
                nSearchFrom = nAt + arrAnswers[nNextAnswer].first.size();
                ++nNextAnswer;
            }
        }
    }
    int nStatus = 0;
    if (::waitpid(nPid, &nStatus, WNOHANG) == 0) {
        // Still running after its terminal went quiet or the limit passed: killed by its process id.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (::waitpid(nPid, &nStatus, WNOHANG) == 0) {
            ::kill(nPid, SIGKILL);
            ::waitpid(nPid, &nStatus, 0);
            return -1;
        }
    }
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

} // namespace

// On a terminal the certificate is shown and asked about: "always" keeps its fingerprint in the trust
// file, so that the next run without a terminal logs in silently; "reject" fails before the login.
TEST(VolmarFtpTlsCertificate, TerminalQuestionTrustsAlwaysOrRejects) {
    const STestCertificate& selfSigned = ToolCertificates().SelfSigned();
    ASSERT_FALSE(selfSigned.certFile.empty()) << ToolCertificates().Error();
    CVsftpdServer server;
    server.MakeFile("a.txt", "abc");
    server.EnableTls({.certFile = selfSigned.certFile, .keyFile = selfSigned.keyFile, .bForce = true});
    BIVANE_START_VSFTPD_OR_SKIP(server);
    CTempFolder local("volmar-ftps-tty");
    const fs::path config = local.Path() / "config";
    const std::map<std::string, std::string> env = {{"XDG_CONFIG_HOME", config.string()}};
    const std::string strUrl = LoginUrl("ftpes", server, "/");
    const std::string strFingerprint = FingerprintOf(selfSigned.certFile);

    std::string strOutput;
    EXPECT_EQ(RunOnTerminal({"--trace", "ls", strUrl}, env, {{"[r]eject? ", "r\n"}}, strOutput), 1)
        << strOutput;
    EXPECT_THAT(strOutput, HasSubstr("subject:"));
    EXPECT_THAT(strOutput, HasSubstr("CN = selfsigned"));
    EXPECT_THAT(strOutput, HasSubstr("SHA-256:  " + strFingerprint));
    EXPECT_THAT(strOutput, Not(HasSubstr("<< USER")));
    EXPECT_FALSE(fs::exists(config / "volmar-ftp" / "trusted-certificates"));

    strOutput.clear();
    EXPECT_EQ(RunOnTerminal({"ls", strUrl}, env, {{"[r]eject? ", "a\n"}}, strOutput), 0) << strOutput;
    EXPECT_THAT(strOutput, HasSubstr("\ta.txt"));
    EXPECT_EQ(ReadLocal(config / "volmar-ftp" / "trusted-certificates"),
              "127.0.0.1:" + std::to_string(server.Port()) + "\t" + strFingerprint + "\n");

    const SRunResult run = RunTool({"ls", strUrl}, {.env = env, .workFolder = {}});
    EXPECT_EQ(run.nStatus, 0) << Describe(run);
    EXPECT_EQ(run.strErr, "") << "a certificate trusted always is not asked about again";
}

// ---- --verify and --no-times ---------------------------------------------------------------------------

namespace {

bool HasLine(const std::string& strText, const std::string& strLine) {
    const std::vector<std::string> arrLines = Lines(strText);
    return std::find(arrLines.begin(), arrLines.end(), strLine) != arrLines.end();
}

// The line comes after the line strAfter (an upload may send SIZE before its STOR, to see whether
// the file is there; a check comes after it).
bool HasLineAfter(const std::string& strText, const std::string& strAfter, const std::string& strLine) {
    const std::vector<std::string> arrLines = Lines(strText);
    const auto after = std::find(arrLines.begin(), arrLines.end(), strAfter);
    return after != arrLines.end() && std::find(after, arrLines.end(), strLine) != arrLines.end();
}

std::time_t ModifiedTime(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mtime;
}

struct SCheckOptionsCase {
    const char* pszName;
    std::vector<std::string> arrOptions;
    bool bVerify;
    bool bTimes;
};

} // namespace

class VolmarFtpChecks : public ::testing::TestWithParam<EServer> {};

// --verify compares each copy with its source, here by SIZE, which both servers offer; without it no
// SIZE is sent. Unless --no-times, a download gets the server's time, and an upload (to a folder or
// to a file address) sends the local file's by MFMT to pyftpdlib and nothing to vsftpd, which cannot
// take one.
TEST_P(VolmarFtpChecks, VerifyAndTimesFollowTheOptions) {
    constexpr std::time_t kPast = 981173106; // 2001-02-03 04:05:06 UTC
    const bool bPyftpd = GetParam() == EServer::Pyftpd;
    std::unique_ptr<CRealFtpServer> pServer = MakeServer(GetParam());
    pServer->MakeFile("down.bin", "down data");
    SetModified(pServer->PathOf("down.bin"), kPast);
    pServer->MakeFolder("in");
    StartOrSkip(*pServer, GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;
    CTempFolder local("bivane-volmar-checks");
    WriteLocal(local.Path() / "up.bin", "up data");
    SetModified(local.Path() / "up.bin", kPast);

    const SCheckOptionsCase cases[] = {
        {"Defaults", {}, false, true},
        {"Verify", {"--verify"}, true, true},
        {"NoTimes", {"--no-times"}, false, false},
        {"VerifyNoTimes", {"--verify", "--no-times"}, true, false},
    };
    for (const SCheckOptionsCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        auto args = [&](std::vector<std::string> arrCommand) {
            std::vector<std::string> arrArgs = {"--trace"};
            arrArgs.insert(arrArgs.end(), c.arrOptions.begin(), c.arrOptions.end());
            arrArgs.insert(arrArgs.end(), arrCommand.begin(), arrCommand.end());
            return arrArgs;
        };
        const fs::path into = local.Path() / c.pszName;
        fs::create_directories(into);
        SRunResult run = RunTool(args({"get", UrlOf(*pServer, "/down.bin"), into.string()}));
        ASSERT_EQ(run.nStatus, 0) << Describe(run);
        EXPECT_EQ(HasLine(run.strErr, "<< SIZE down.bin"), c.bVerify) << Describe(run);
        EXPECT_EQ(run.strErr.find("verified: size 9 matches") != std::string::npos, c.bVerify)
            << Describe(run);
        EXPECT_EQ(ModifiedTime(into / "down.bin") == kPast, c.bTimes);

        const std::string strFolderCopy = std::string("in/") + "up.bin";
        const std::string strFileCopy = std::string("file-") + c.pszName + ".bin";
        for (const std::string& strUrlPath : {std::string("/in/"), "/" + strFileCopy}) {
            SCOPED_TRACE(strUrlPath);
            const std::string strRemote = strUrlPath == "/in/" ? strFolderCopy : strFileCopy;
            const std::string strName = strUrlPath == "/in/" ? "up.bin" : strFileCopy;
            fs::remove(pServer->PathOf(strRemote));
            run = RunTool(args({"put", (local.Path() / "up.bin").string(), UrlOf(*pServer, strUrlPath)}));
            ASSERT_EQ(run.nStatus, 0) << Describe(run);
            EXPECT_TRUE(pServer->ReadFile(strRemote) == "up data");
            EXPECT_EQ(HasLineAfter(run.strErr, "<< STOR " + strName, "<< SIZE " + strName), c.bVerify)
                << Describe(run);
            EXPECT_EQ(HasLine(run.strErr, "<< MFMT 20010203040506 " + strName), c.bTimes && bPyftpd)
                << Describe(run);
            EXPECT_EQ(ModifiedTime(pServer->PathOf(strRemote)) == kPast, c.bTimes && bPyftpd);
        }
    }
}

// A copy to a file address, outside a transfer job, is checked and timed the same way: the sizes on
// both servers, and the source's time (its machine listing's, from pyftpdlib) sent to a target that
// takes MFMT.
TEST_P(VolmarFtpChecks, CopyToAFileUrlIsVerifiedAndTimed) {
    constexpr std::time_t kPast = 981173106;
    CPyftpdServer source;
    source.MakeFile("src.bin", "copied data");
    SetModified(source.PathOf("src.bin"), kPast);
    std::unique_ptr<CRealFtpServer> pTarget = MakeServer(GetParam());
    ASSERT_TRUE(source.Start()) << source.Error();
    StartOrSkip(*pTarget, GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;
    const SRunResult run =
        RunTool({"--verify", "--trace", "copy", UrlOf(source, "/src.bin"), UrlOf(*pTarget, "/dst.bin")});
    ASSERT_EQ(run.nStatus, 0) << Describe(run);
    EXPECT_TRUE(pTarget->ReadFile("dst.bin") == "copied data");
    EXPECT_TRUE(HasLine(run.strErr, "<< SIZE src.bin")) << Describe(run);
    EXPECT_TRUE(HasLine(run.strErr, "<< SIZE dst.bin")) << Describe(run);
    EXPECT_TRUE(HasLine(run.strErr, "verified: size 11 matches")) << Describe(run);
    const bool bTakesTime = GetParam() == EServer::Pyftpd;
    EXPECT_EQ(HasLine(run.strErr, "<< MFMT 20010203040506 dst.bin"), bTakesTime) << Describe(run);
    EXPECT_EQ(ModifiedTime(pTarget->PathOf("dst.bin")) == kPast, bTakesTime);
}

INSTANTIATE_TEST_SUITE_P(, VolmarFtpChecks, ::testing::Values(EServer::Pyftpd, EServer::Vsftpd), ServerName);
