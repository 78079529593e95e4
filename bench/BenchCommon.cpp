#include "BenchCommon.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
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
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

volatile sig_atomic_t g_bStop = 0;

namespace {

void OnStopSignal(int) {
    g_bStop = 1;
}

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

double Seconds(const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

} // namespace

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

std::string ErrnoText(const std::string& strWhat) {
    return strWhat + ": " + std::strerror(errno);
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

std::string MachineLine() {
    utsname names{};
    ::uname(&names);
    return "machine: " + std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)) + " cores, " + CpuModel() +
           ", Linux " + names.release;
}

CTmpfsArea::CTmpfsArea(std::uint64_t nNeeded) {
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
        text << "not enough room for the files of this run: they need " << nNeeded / kMiB << " MiB on tmpfs, "
             << m_path.string() << " has " << nFree / kMiB << " MiB free and the machine " << nMemory / kMiB
             << " MiB of memory available (tmpfs lives in memory); try smaller files";
        Remove();
        throw std::runtime_error(text.str());
    }
}

void CTmpfsArea::Remove() {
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

double CBenchServer::SessionsCpu() const {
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

void CBenchServer::AwaitSessionsGone() const {
    const std::string strChildren =
        "/proc/" + std::to_string(ListenerPid()) + "/task/" + std::to_string(ListenerPid()) + "/children";
    for (int nTry = 0; nTry < 400; ++nTry) {
        const std::string strList = ReadText(strChildren);
        if (strList.find_first_not_of(" \n") == std::string::npos)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

CRandomBytes::CRandomBytes(std::uint64_t nSeed) {
    for (std::uint64_t& nWord : m_state) {
        nSeed += 0x9e3779b97f4a7c15ull;
        std::uint64_t z = nSeed;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        nWord = z ^ (z >> 31);
    }
}

std::uint64_t CRandomBytes::Next() {
    const std::uint64_t nResult = Rotl(m_state[1] * 5, 7) * 9;
    const std::uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = Rotl(m_state[3], 45);
    return nResult;
}

std::uint64_t NewSeed() {
    std::uint64_t nSeed = 0;
    if (::getrandom(&nSeed, sizeof nSeed, 0) != sizeof nSeed)
        nSeed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return nSeed;
}

void MakeRandomFile(const std::filesystem::path& path, std::uint64_t nSize, std::uint64_t nSeed) {
    const CUniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.IsOpen())
        throw std::runtime_error(ErrnoText("cannot make " + path.string()));
    CRandomBytes random(nSeed);
    // No larger than the file: a tree of small files needs no 1 MiB block for each.
    const std::size_t nBlock = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, (nSize + 7) & ~7ull));
    std::vector<std::uint64_t> arrBlock(nBlock / sizeof(std::uint64_t));
    for (std::uint64_t nDone = 0; nDone < nSize; nDone += nBlock) {
        random.Fill(arrBlock.data(), arrBlock.size());
        const std::size_t nPart = static_cast<std::size_t>(std::min<std::uint64_t>(nBlock, nSize - nDone));
        WriteAll(fd.Get(), reinterpret_cast<const char*>(arrBlock.data()), nPart, path);
    }
}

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

double MinOf(const std::vector<double>& arr) {
    return arr.empty() ? 0 : *std::min_element(arr.begin(), arr.end());
}

double MedianOf(std::vector<double> arr) {
    if (arr.empty())
        return 0;
    std::sort(arr.begin(), arr.end());
    const std::size_t n = arr.size();
    return n % 2 == 1 ? arr[n / 2] : (arr[n / 2 - 1] + arr[n / 2]) / 2;
}

std::string FormatRss(long nKiB) {
    char szText[32];
    std::snprintf(szText, sizeof szText, "%.1f MiB", static_cast<double>(nKiB) / 1024.0);
    return szText;
}
