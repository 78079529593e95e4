// Whole-process comparison of volmar-ftp with cp and curl. vsftpd runs on 127.0.0.1 with a large file
// of pseudo-random bytes; in one run, interleaved rounds time cp copying it into a tmpfs folder (the
// limit of this machine), `volmar-ftp get` and `curl -o` downloading it into the same folder, and
// `volmar-ftp put` and `curl -T` uploading the tmpfs copy back. Each run is one child process: wall
// time around it, CPU time and peak memory from the rusage wait4() returns for it, and the server's
// CPU time from the vsftpd listener's reaped children. Every result is compared with the source byte for
// byte; a wrong result is reported and never counted.
//
// Run by hand as root through bench/transfer-vs-curl (vsftpd needs root); never run by the tests.

#include "VsftpdServer.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
// Every buffer of this process stays this small: a forked child holds a copy of this process's private
// pages until it execs, and they count in its ru_maxrss.
constexpr std::size_t kBlock = kMiB;
constexpr std::chrono::seconds kRunLimit{600};
constexpr int kMaxRounds = 50;

volatile sig_atomic_t g_bStop = 0;

void OnStopSignal(int) {
    g_bStop = 1;
}

std::string ErrnoText(const std::string& strWhat) {
    return strWhat + ": " + std::strerror(errno);
}

struct SOptions {
    std::uint64_t nBigMiB = 2048;
    std::uint64_t nSmallMiB = 256; // 0: no second size
    int nRounds = 5;
    std::string strVolmar = BIVANE_VOLMAR_FTP;
};

[[noreturn]] void Usage(int nStatus) {
    std::fprintf(nStatus == 0 ? stdout : stderr,
                 "Usage: transfer-vs-curl [--size MIB] [--small MIB] [--rounds N] [--volmar PATH]\n"
                 "  --size MIB     the large file (default 2048)\n"
                 "  --small MIB    the second file, to show that memory does not grow with the size\n"
                 "                 (default 256; 0 for none)\n"
                 "  --rounds N     interleaved rounds (default 5)\n"
                 "  --volmar PATH  the volmar-ftp to measure (default: the one of this build)\n"
                 "Runs as root (vsftpd needs it); needs cp and curl on PATH.\n");
    std::exit(nStatus);
}

std::uint64_t ParseNumber(const std::string& strText, std::uint64_t nMax, const char* pszOption) {
    char* pszEnd = nullptr;
    const unsigned long long nValue = std::strtoull(strText.c_str(), &pszEnd, 10);
    if (strText.empty() || *pszEnd != '\0' || nValue > nMax) {
        std::fprintf(stderr, "transfer-vs-curl: %s takes a number up to %llu: %s\n", pszOption,
                     static_cast<unsigned long long>(nMax), strText.c_str());
        Usage(2);
    }
    return nValue;
}

SOptions ParseOptions(int argc, char** argv) {
    SOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        if (strArg == "--help" || strArg == "-h")
            Usage(0);
        if (i + 1 >= argc)
            Usage(2);
        const std::string strValue = argv[++i];
        if (strArg == "--size")
            options.nBigMiB = std::max<std::uint64_t>(1, ParseNumber(strValue, 64 * 1024, "--size"));
        else if (strArg == "--small")
            options.nSmallMiB = ParseNumber(strValue, 64 * 1024, "--small");
        else if (strArg == "--rounds")
            options.nRounds =
                static_cast<int>(std::max<std::uint64_t>(1, ParseNumber(strValue, kMaxRounds, "--rounds")));
        else if (strArg == "--volmar")
            options.strVolmar = strValue;
        else
            Usage(2);
    }
    return options;
}

std::optional<std::string> FindOnPath(const std::string& strName) {
    const char* pszPath = std::getenv("PATH");
    std::stringstream dirs(pszPath != nullptr ? pszPath : "/usr/bin:/bin");
    std::string strDir;
    while (std::getline(dirs, strDir, ':')) {
        const std::string strCandidate = (strDir.empty() ? "." : strDir) + "/" + strName;
        if (::access(strCandidate.c_str(), X_OK) == 0)
            return strCandidate;
    }
    return std::nullopt;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string CpuModel() {
    std::istringstream lines(ReadText("/proc/cpuinfo"));
    std::string strLine;
    while (std::getline(lines, strLine))
        if (strLine.starts_with("model name")) {
            const std::size_t nColon = strLine.find(':');
            return nColon == std::string::npos ? strLine : strLine.substr(nColon + 2);
        }
    return "unknown CPU";
}

std::uint64_t MemAvailableBytes() {
    std::istringstream lines(ReadText("/proc/meminfo"));
    std::string strLine;
    while (std::getline(lines, strLine))
        if (strLine.starts_with("MemAvailable:"))
            return std::strtoull(strLine.c_str() + 13, nullptr, 10) * 1024;
    return 0;
}

// A folder on tmpfs for every file of the run: the server's root and the targets, so that neither side
// of a transfer waits for a disk. /dev/shm where it is tmpfs, else a tmpfs mounted for the run.
class CTmpfsArea {
public:
    explicit CTmpfsArea(std::uint64_t nNeeded) {
        struct statfs fs {};
        const bool bShm = ::statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC;
        std::string strTemplate = bShm ? "/dev/shm/bivane-bench-XXXXXX" : "/tmp/bivane-bench-XXXXXX";
        if (::mkdtemp(strTemplate.data()) == nullptr)
            throw std::runtime_error(ErrnoText("cannot make " + strTemplate));
        m_path = strTemplate;
        if (!bShm) {
            const std::string strData = "size=" + std::to_string(nNeeded / kMiB + 64) + "m,mode=0755";
            if (::mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, strData.c_str()) != 0) {
                const std::string strError =
                    ErrnoText("/dev/shm is no tmpfs and mounting one on " + m_path.string() + " failed");
                std::filesystem::remove(m_path);
                throw std::runtime_error(strError);
            }
            m_bMounted = true;
        }
        // The server's login user must reach its root below this folder.
        ::chmod(m_path.c_str(), 0755);
        struct statvfs space {};
        const std::uint64_t nFree = ::statvfs(m_path.c_str(), &space) == 0
                                        ? static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize
                                        : 0;
        const std::uint64_t nMemory = MemAvailableBytes();
        if (nFree < nNeeded || nMemory < nNeeded + 512 * kMiB) {
            std::ostringstream text;
            text << "not enough room for the files of this run: they need " << nNeeded / kMiB
                 << " MiB on tmpfs, " << m_path.string() << " has " << nFree / kMiB
                 << " MiB free and the machine " << nMemory / kMiB
                 << " MiB of memory available (tmpfs lives in memory); try a smaller --size";
            Remove();
            throw std::runtime_error(text.str());
        }
    }
    ~CTmpfsArea() { Remove(); }
    CTmpfsArea(const CTmpfsArea&) = delete;
    CTmpfsArea& operator=(const CTmpfsArea&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    bool Mounted() const { return m_bMounted; }

private:
    void Remove() {
        if (m_path.empty())
            return;
        std::error_code error;
        if (m_bMounted) {
            ::umount2(m_path.c_str(), MNT_DETACH);
            m_bMounted = false;
        } else {
            std::filesystem::remove_all(m_path, error);
        }
        std::filesystem::remove(m_path, error);
        m_path.clear();
    }

    std::filesystem::path m_path;
    bool m_bMounted = false;
};

// The fixture's server, with the process id of its listener: the sessions it forks and reaps add their
// CPU time to the listener's children's time.
class CBenchServer : public CVsftpdServer {
public:
    pid_t ListenerPid() const { return m_process.Pid(); }

    // User and system time of the sessions the listener has reaped so far, in seconds.
    double SessionsCpu() const {
        const std::string strStat = ReadText("/proc/" + std::to_string(ListenerPid()) + "/stat");
        const std::size_t nClose = strStat.rfind(')');
        if (nClose == std::string::npos)
            return 0;
        // After "pid (name)": state is field 3, cutime and cstime are fields 16 and 17.
        std::istringstream fields(strStat.substr(nClose + 2));
        std::string strField;
        double dTicks = 0;
        for (int nField = 3; nField <= 17 && fields >> strField; ++nField)
            if (nField == 16 || nField == 17)
                dTicks += std::strtod(strField.c_str(), nullptr);
        return dTicks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

    // Waits, for a bounded time, until the listener has reaped the session of the last client, so
    // that its CPU time is counted.
    void AwaitSessionsGone() const {
        const std::string strChildren =
            "/proc/" + std::to_string(ListenerPid()) + "/task/" + std::to_string(ListenerPid()) + "/children";
        for (int nTry = 0; nTry < 400; ++nTry) {
            const std::string strList = ReadText(strChildren);
            if (strList.find_first_not_of(" \n") == std::string::npos)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

// Pseudo-random bytes (xoshiro256**), so that nothing on the way can take a shortcut for zeros or holes.
class CRandomBytes {
public:
    explicit CRandomBytes(std::uint64_t nSeed) {
        for (std::uint64_t& nWord : m_state) {
            nSeed += 0x9e3779b97f4a7c15ull;
            std::uint64_t z = nSeed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            nWord = z ^ (z >> 31);
        }
    }
    void Fill(std::uint64_t* pWords, std::size_t nWords) {
        for (std::size_t i = 0; i < nWords; ++i) {
            const std::uint64_t nResult = Rotl(m_state[1] * 5, 7) * 9;
            const std::uint64_t t = m_state[1] << 17;
            m_state[2] ^= m_state[0];
            m_state[3] ^= m_state[1];
            m_state[1] ^= m_state[2];
            m_state[0] ^= m_state[3];
            m_state[2] ^= t;
            m_state[3] = Rotl(m_state[3], 45);
            pWords[i] = nResult;
        }
    }

private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::array<std::uint64_t, 4> m_state{};
};

void WriteAll(int nFd, const char* pData, std::size_t nSize, const std::filesystem::path& path) {
    while (nSize > 0) {
        const ssize_t nWritten = ::write(nFd, pData, nSize);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            throw std::runtime_error(ErrnoText("cannot write " + path.string()));
        pData += nWritten;
        nSize -= static_cast<std::size_t>(nWritten);
    }
}

void MakeRandomFile(const std::filesystem::path& path, std::uint64_t nSize, std::uint64_t nSeed) {
    const CUniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.IsOpen())
        throw std::runtime_error(ErrnoText("cannot make " + path.string()));
    CRandomBytes random(nSeed);
    std::vector<std::uint64_t> arrBlock(kBlock / sizeof(std::uint64_t));
    for (std::uint64_t nDone = 0; nDone < nSize; nDone += kBlock) {
        random.Fill(arrBlock.data(), arrBlock.size());
        const std::size_t nPart = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, nSize - nDone));
        WriteAll(fd.Get(), reinterpret_cast<const char*>(arrBlock.data()), nPart, path);
    }
}

std::size_t ReadFull(int nFd, char* pBuffer, std::size_t nSize) {
    std::size_t nDone = 0;
    while (nDone < nSize) {
        const ssize_t nRead = ::read(nFd, pBuffer + nDone, nSize - nDone);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0)
            break;
        nDone += static_cast<std::size_t>(nRead);
    }
    return nDone;
}

// Empty when the two files hold the same bytes, else what differs.
std::string CompareFiles(const std::filesystem::path& result, const std::filesystem::path& source) {
    struct stat resultInfo {};
    struct stat sourceInfo {};
    if (::stat(result.c_str(), &resultInfo) != 0)
        return ErrnoText(result.string());
    if (::stat(source.c_str(), &sourceInfo) != 0)
        return ErrnoText(source.string());
    if (resultInfo.st_size != sourceInfo.st_size)
        return "size " + std::to_string(resultInfo.st_size) + ", expected " +
               std::to_string(sourceInfo.st_size);
    const CUniqueFd a(::open(result.c_str(), O_RDONLY | O_CLOEXEC));
    const CUniqueFd b(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!a.IsOpen() || !b.IsOpen())
        return ErrnoText("cannot open for comparing");
    std::unique_ptr<char[]> pA(new char[kBlock]);
    std::unique_ptr<char[]> pB(new char[kBlock]);
    for (std::uint64_t nOffset = 0;; nOffset += kBlock) {
        const std::size_t nA = ReadFull(a.Get(), pA.get(), kBlock);
        const std::size_t nB = ReadFull(b.Get(), pB.get(), kBlock);
        if (nA != nB || std::memcmp(pA.get(), pB.get(), nA) != 0)
            return "the bytes differ in the MiB at offset " + std::to_string(nOffset);
        if (nA < kBlock)
            return {};
    }
}

// One child process measured.
struct SMeasure {
    double dWall = 0;       // seconds
    double dCpu = 0;        // user + system seconds of the child
    double dServerCpu = -1; // user + system seconds of the server's session, when there is a server
    long nMaxRssKiB = 0;
};

double Seconds(const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

// Runs the program with no input, its output discarded and its errors in strLog; false with strError
// when it could not run, failed or outlived kRunLimit (it is then killed by its process id).
bool RunMeasured(const std::vector<std::string>& arrArgs, const std::string& strLog, SMeasure& measure,
                 std::string& strError) {
    std::vector<char*> arrArgv;
    for (const std::string& strArg : arrArgs)
        arrArgv.push_back(const_cast<char*>(strArg.c_str()));
    arrArgv.push_back(nullptr);
    const CUniqueFd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
    const CUniqueFd log(::open(strLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!devNull.IsOpen() || !log.IsOpen()) {
        strError = ErrnoText("cannot open " + strLog);
        return false;
    }
    static constexpr char kExecFailed[] = "cannot start the program\n";
    const auto start = std::chrono::steady_clock::now();
    // fork, not posix_spawn: a child that shares this process's memory until exec counts all of it in
    // its ru_maxrss, while a forked one counts only the few private pages it copies.
    const pid_t nPid = ::fork();
    if (nPid < 0) {
        strError = ErrnoText("fork");
        return false;
    }
    if (nPid == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::dup2(devNull.Get(), 0);
        ::dup2(devNull.Get(), 1);
        ::dup2(log.Get(), 2);
        ::execv(arrArgv[0], arrArgv.data());
        [[maybe_unused]] const ssize_t nWritten = ::write(2, kExecFailed, sizeof kExecFailed - 1);
        ::_exit(127);
    }
    // A pidfd becomes readable when the child exits: the wait has a deadline and does not spin. Without
    // one (Linux before 5.3) the wait below has no deadline.
    const CUniqueFd pidFd(static_cast<int>(::syscall(SYS_pidfd_open, nPid, 0)));
    bool bTimedOut = false;
    if (pidFd.IsOpen()) {
        const auto deadline = start + kRunLimit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                bTimedOut = true;
                break;
            }
            pollfd entry{pidFd.Get(), POLLIN, 0};
            const int nReady = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
            if (nReady > 0)
                break;
            if (nReady < 0 && errno != EINTR) {
                bTimedOut = true;
                break;
            }
        }
    }
    if (bTimedOut)
        ::kill(nPid, SIGKILL);
    int nStatus = 0;
    rusage usage{};
    pid_t nWaited = -1;
    do {
        nWaited = ::wait4(nPid, &nStatus, 0, &usage);
    } while (nWaited < 0 && errno == EINTR);
    const auto end = std::chrono::steady_clock::now();
    measure.dWall = std::chrono::duration<double>(end - start).count();
    measure.dCpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    measure.nMaxRssKiB = usage.ru_maxrss;
    if (bTimedOut) {
        strError = "killed after " + std::to_string(kRunLimit.count()) + " s";
        return false;
    }
    if (nWaited != nPid || !WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0) {
        strError = WIFSIGNALED(nStatus) ? "killed by signal " + std::to_string(WTERMSIG(nStatus))
                                        : "exit status " + std::to_string(WEXITSTATUS(nStatus));
        const std::string strText = ReadText(strLog);
        if (!strText.empty())
            strError += ": " + strText.substr(0, 2000);
        return false;
    }
    return true;
}

enum class EKind { Copy, GetVolmar, GetCurl, PutVolmar, PutCurl };
constexpr std::array<EKind, 5> kKinds = {EKind::Copy, EKind::GetVolmar, EKind::GetCurl, EKind::PutVolmar,
                                         EKind::PutCurl};

const char* Direction(EKind eKind) {
    return eKind == EKind::Copy                                     ? "copy"
           : (eKind == EKind::GetVolmar || eKind == EKind::GetCurl) ? "download"
                                                                    : "upload";
}

const char* Tool(EKind eKind) {
    return eKind == EKind::Copy                                       ? "cp"
           : (eKind == EKind::GetVolmar || eKind == EKind::PutVolmar) ? "volmar-ftp"
                                                                      : "curl";
}

// The runs of one tool, direction and file size.
struct SSeries {
    std::vector<SMeasure> arrRuns;
    int nFailed = 0;

    static double Min(std::vector<double> arr) {
        return arr.empty() ? 0 : *std::min_element(arr.begin(), arr.end());
    }
    static double Median(std::vector<double> arr) {
        if (arr.empty())
            return 0;
        std::sort(arr.begin(), arr.end());
        const std::size_t n = arr.size();
        return n % 2 == 1 ? arr[n / 2] : (arr[n / 2 - 1] + arr[n / 2]) / 2;
    }
    std::vector<double> Walls() const {
        std::vector<double> arr;
        for (const SMeasure& run : arrRuns)
            arr.push_back(run.dWall);
        return arr;
    }
    std::vector<double> Cpus() const {
        std::vector<double> arr;
        for (const SMeasure& run : arrRuns)
            arr.push_back(run.dCpu);
        return arr;
    }
    std::vector<double> ServerCpus() const {
        std::vector<double> arr;
        for (const SMeasure& run : arrRuns)
            if (run.dServerCpu >= 0)
                arr.push_back(run.dServerCpu);
        return arr;
    }
    long MaxRssKiB() const {
        long nMax = 0;
        for (const SMeasure& run : arrRuns)
            nMax = std::max(nMax, run.nMaxRssKiB);
        return nMax;
    }
};

struct SFileSet {
    std::uint64_t nBytes = 0;
    std::string strName;             // the source, in the server's root
    std::filesystem::path source;    // its path
    std::filesystem::path localCopy; // the tmpfs copy uploads read
    std::array<SSeries, kKinds.size()> arrSeries;
};

class CBenchmark {
public:
    CBenchmark(const SOptions& options, CBenchServer& server, const std::filesystem::path& targets,
               std::string strCp, std::string strCurl)
        : m_options(options), m_server(server), m_targets(targets), m_strCp(std::move(strCp)),
          m_strCurl(std::move(strCurl)) {}

    // One run of a tool on a file set; false when it failed or its result was wrong.
    bool RunOnce(SFileSet& set, EKind eKind) {
        const std::string strUrlBase = "ftp://" + m_server.User() + ":" + m_server.Password() + "@" +
                                       m_server.Host() + ":" + std::to_string(m_server.Port()) + "/";
        std::filesystem::path result;
        std::vector<std::string> arrArgs;
        const std::string strTag = std::to_string(set.nBytes / kMiB);
        switch (eKind) {
        case EKind::Copy:
            result = m_targets / ("cp-" + strTag + ".bin");
            arrArgs = {m_strCp, set.source.string(), result.string()};
            break;
        case EKind::GetVolmar:
            result = m_targets / ("volmar-" + strTag + ".bin");
            arrArgs = {m_options.strVolmar, "get", strUrlBase + set.strName, result.string()};
            break;
        case EKind::GetCurl:
            result = m_targets / ("curl-" + strTag + ".bin");
            arrArgs = {m_strCurl, "-s", "-S", "-o", result.string(), strUrlBase + set.strName};
            break;
        case EKind::PutVolmar:
            result = m_server.PathOf("up-volmar-" + strTag + ".bin");
            arrArgs = {m_options.strVolmar, "put", set.localCopy.string(),
                       strUrlBase + result.filename().string()};
            break;
        case EKind::PutCurl:
            result = m_server.PathOf("up-curl-" + strTag + ".bin");
            arrArgs = {
                m_strCurl, "-s", "-S", "-T", set.localCopy.string(), strUrlBase + result.filename().string()};
            break;
        }
        std::error_code error;
        std::filesystem::remove(result, error);
        const bool bServer = eKind != EKind::Copy;
        const double dServerBefore = bServer ? m_server.SessionsCpu() : 0;
        SMeasure measure;
        std::string strError;
        bool bOk = RunMeasured(arrArgs, (m_targets / "child-stderr.txt").string(), measure, strError);
        if (bServer) {
            m_server.AwaitSessionsGone();
            measure.dServerCpu = m_server.SessionsCpu() - dServerBefore;
        }
        if (bOk)
            strError = CompareFiles(result, set.source);
        std::filesystem::remove(result, error);
        SSeries& series = set.arrSeries[static_cast<std::size_t>(eKind)];
        if (!bOk || !strError.empty()) {
            ++series.nFailed;
            std::fprintf(stderr, "  %s %s of %s MiB FAILED, not counted: %s\n", Tool(eKind), Direction(eKind),
                         strTag.c_str(), strError.c_str());
            return false;
        }
        series.arrRuns.push_back(measure);
        std::fprintf(stderr, "  %-10s %-8s %5s MiB  %7.3f s wall  %7.3f s CPU  %6.1f MiB\n", Tool(eKind),
                     Direction(eKind), strTag.c_str(), measure.dWall, measure.dCpu,
                     static_cast<double>(measure.nMaxRssKiB) / 1024.0);
        return true;
    }

private:
    const SOptions& m_options;
    CBenchServer& m_server;
    std::filesystem::path m_targets;
    std::string m_strCp;
    std::string m_strCurl;
};

std::string FormatRss(long nKiB) {
    char szText[32];
    std::snprintf(szText, sizeof szText, "%.1f MiB", static_cast<double>(nKiB) / 1024.0);
    return szText;
}

void PrintTable(const std::vector<SFileSet>& arrSets, int nRounds) {
    std::printf("\nEach row: %d interleaved rounds; the minimum is the headline, the median beside it.\n",
                nRounds);
    std::printf("%-9s %-9s %-10s %9s %9s %9s %8s %8s %9s %10s %6s\n", "file", "direction", "tool", "wall min",
                "wall med", "MiB/s", "CPU min", "CPU med", "srv CPU", "max RSS", "failed");
    for (const SFileSet& set : arrSets)
        for (EKind eKind : kKinds) {
            const SSeries& series = set.arrSeries[static_cast<std::size_t>(eKind)];
            const std::string strSize = std::to_string(set.nBytes / kMiB) + " MiB";
            if (series.arrRuns.empty()) {
                std::printf("%-9s %-9s %-10s %9s %67d\n", strSize.c_str(), Direction(eKind), Tool(eKind), "-",
                            series.nFailed);
                continue;
            }
            const double dMin = SSeries::Min(series.Walls());
            const std::vector<double> arrServer = series.ServerCpus();
            char szServer[16] = "-";
            if (!arrServer.empty())
                std::snprintf(szServer, sizeof szServer, "%.2f", SSeries::Median(arrServer));
            std::printf("%-9s %-9s %-10s %9.3f %9.3f %9.0f %8.3f %8.3f %9s %10s %6d\n", strSize.c_str(),
                        Direction(eKind), Tool(eKind), dMin, SSeries::Median(series.Walls()),
                        static_cast<double>(set.nBytes) / kMiB / dMin, SSeries::Min(series.Cpus()),
                        SSeries::Median(series.Cpus()), szServer, FormatRss(series.MaxRssKiB()).c_str(),
                        series.nFailed);
        }
    std::printf("(srv CPU: the median CPU time of the vsftpd session serving the transfer)\n");
    std::printf("\nwall seconds of every round, in order:\n");
    for (const SFileSet& set : arrSets)
        for (EKind eKind : kKinds) {
            const SSeries& series = set.arrSeries[static_cast<std::size_t>(eKind)];
            std::printf("  %5llu MiB %-8s %-10s", static_cast<unsigned long long>(set.nBytes / kMiB),
                        Direction(eKind), Tool(eKind));
            for (const SMeasure& run : series.arrRuns)
                std::printf(" %7.3f", run.dWall);
            std::printf("\n");
        }
}

void PrintRatio(const char* pszWhat, double dMin, double dMedian, const char* pszGoal, double dGoal) {
    std::printf("  %-32s %6.2f   (median %5.2f)   goal %s %.2f   %s\n", pszWhat, dMin, dMedian, pszGoal,
                dGoal, dMin <= dGoal ? "met" : "not met");
}

void PrintRatios(const SFileSet& set) {
    auto series = [&set](EKind eKind) -> const SSeries& {
        return set.arrSeries[static_cast<std::size_t>(eKind)];
    };
    for (EKind eKind : kKinds)
        if (series(eKind).arrRuns.empty()) {
            std::printf("\nno ratios for %llu MiB: %s %s has no correct run\n",
                        static_cast<unsigned long long>(set.nBytes / kMiB), Tool(eKind), Direction(eKind));
            return;
        }
    std::printf("\nratios for %llu MiB (minimum over minimum):\n",
                static_cast<unsigned long long>(set.nBytes / kMiB));
    const SSeries& cp = series(EKind::Copy);
    const struct {
        const char* pszName;
        EKind eVolmar;
        EKind eCurl;
    } arrDirections[] = {{"download", EKind::GetVolmar, EKind::GetCurl},
                         {"upload", EKind::PutVolmar, EKind::PutCurl}};
    for (const auto& direction : arrDirections) {
        const SSeries& volmar = series(direction.eVolmar);
        const SSeries& curl = series(direction.eCurl);
        const std::string strName = direction.pszName;
        PrintRatio((strName + " volmar/cp wall").c_str(),
                   SSeries::Min(volmar.Walls()) / SSeries::Min(cp.Walls()),
                   SSeries::Median(volmar.Walls()) / SSeries::Median(cp.Walls()), "<=", 1.15);
        PrintRatio((strName + " volmar/curl wall").c_str(),
                   SSeries::Min(volmar.Walls()) / SSeries::Min(curl.Walls()),
                   SSeries::Median(volmar.Walls()) / SSeries::Median(curl.Walls()), "<=", 0.6);
        PrintRatio((strName + " volmar/curl CPU").c_str(),
                   SSeries::Min(volmar.Cpus()) / SSeries::Min(curl.Cpus()),
                   SSeries::Median(volmar.Cpus()) / SSeries::Median(curl.Cpus()), "<=", 1.0);
    }
}

void PrintMemory(const std::vector<SFileSet>& arrSets, long nFloorKiB) {
    std::printf("\nmax RSS by file size (memory must not grow with the file):\n");
    std::printf("  %-20s", "");
    for (const SFileSet& set : arrSets)
        std::printf(" %10llu MiB", static_cast<unsigned long long>(set.nBytes / kMiB));
    std::printf("\n");
    for (EKind eKind : kKinds) {
        std::printf("  %-10s %-9s", Tool(eKind), Direction(eKind));
        for (const SFileSet& set : arrSets)
            std::printf(" %14s",
                        FormatRss(set.arrSeries[static_cast<std::size_t>(eKind)].MaxRssKiB()).c_str());
        std::printf("\n");
    }
    std::printf("  (/bin/true started the same way shows %s: the floor of this measure)\n",
                FormatRss(nFloorKiB).c_str());
}

int Run(const SOptions& options) {
    if (::geteuid() != 0) {
        std::fprintf(stderr, "transfer-vs-curl: runs as root (vsftpd needs it to start its logins)\n");
        return 1;
    }
    const auto cp = FindOnPath("cp");
    const auto curl = FindOnPath("curl");
    if (!cp || !curl) {
        std::fprintf(stderr, "transfer-vs-curl: %s is missing (scripts/setup installs it)\n",
                     !cp ? "cp" : "curl");
        return 1;
    }
    if (::access(options.strVolmar.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "transfer-vs-curl: no volmar-ftp at %s\n", options.strVolmar.c_str());
        return 1;
    }

    std::vector<std::uint64_t> arrSizes = {options.nBigMiB * kMiB};
    if (options.nSmallMiB > 0 && options.nSmallMiB != options.nBigMiB)
        arrSizes.push_back(options.nSmallMiB * kMiB);
    // At the most: each source and its local copy, and one result.
    std::uint64_t nNeeded = 64 * kMiB;
    for (std::uint64_t nSize : arrSizes)
        nNeeded += 2 * nSize;
    nNeeded += *std::max_element(arrSizes.begin(), arrSizes.end());

    CTmpfsArea area(nNeeded);
    const std::filesystem::path targets = area.Path() / "targets";
    std::filesystem::create_directory(targets);
    // The fixture makes the server's root under TMPDIR: here, on the same tmpfs.
    ::setenv("TMPDIR", area.Path().c_str(), 1);

    CBenchServer server;
    std::uint64_t nSeed = 0;
    if (::getrandom(&nSeed, sizeof nSeed, 0) != sizeof nSeed)
        nSeed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::vector<SFileSet> arrSets;
    for (std::uint64_t nSize : arrSizes) {
        SFileSet set;
        set.nBytes = nSize;
        set.strName = "source-" + std::to_string(nSize / kMiB) + ".bin";
        set.source = server.PathOf(set.strName);
        set.localCopy = targets / ("upload-" + std::to_string(nSize / kMiB) + ".bin");
        std::fprintf(stderr, "making %llu MiB of pseudo-random data in %s\n",
                     static_cast<unsigned long long>(nSize / kMiB), set.source.c_str());
        MakeRandomFile(set.source, nSize, nSeed);
        std::filesystem::copy_file(set.source, set.localCopy);
        arrSets.push_back(std::move(set));
    }
    if (!server.Start()) {
        std::fprintf(stderr, "transfer-vs-curl: vsftpd did not start: %s\n", server.Error().c_str());
        return 1;
    }
    std::fprintf(stderr, "vsftpd on %s:%u, files in %s%s\n", server.Host().c_str(), server.Port(),
                 area.Path().c_str(), area.Mounted() ? " (tmpfs mounted for this run)" : "");

    SMeasure floor;
    std::string strFloorError;
    RunMeasured({"/bin/true"}, (targets / "child-stderr.txt").string(), floor, strFloorError);

    CBenchmark bench(options, server, targets, *cp, *curl);
    int nFailures = 0;
    for (int nRound = 1; nRound <= options.nRounds && !g_bStop; ++nRound) {
        std::fprintf(stderr, "round %d of %d\n", nRound, options.nRounds);
        for (SFileSet& set : arrSets)
            for (EKind eKind : kKinds) {
                if (g_bStop)
                    break;
                if (!bench.RunOnce(set, eKind))
                    ++nFailures;
            }
    }
    if (g_bStop) {
        std::fprintf(stderr, "transfer-vs-curl: stopped\n");
        return 1;
    }

    utsname names{};
    ::uname(&names);
    std::printf("machine: %ld cores, %s, Linux %s\n", ::sysconf(_SC_NPROCESSORS_ONLN), CpuModel().c_str(),
                names.release);
    std::printf("server: vsftpd on %s, files on tmpfs; volmar-ftp %s\n", server.Host().c_str(),
                options.strVolmar.c_str());
    PrintTable(arrSets, options.nRounds);
    for (const SFileSet& set : arrSets)
        PrintRatios(set);
    PrintMemory(arrSets, floor.nMaxRssKiB);
    if (nFailures > 0)
        std::printf("\n%d runs failed or gave a wrong result and are not counted (see above)\n", nFailures);
    return nFailures > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const SOptions options = ParseOptions(argc, argv);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    try {
        return Run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "transfer-vs-curl: %s\n", error.what());
        return 1;
    }
}
