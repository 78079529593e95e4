#pragma once

// What the whole-process benchmarks (transfer-vs-curl, trees-vs-lftp) share: a tmpfs folder for every
// file of a run, vsftpd with the CPU time of its sessions, pseudo-random files, byte-for-byte
// comparison (from LoadTrees.h), and one child process run and measured (wall time, CPU time and max
// RSS from wait4()).

#include "LoadTrees.h"
#include "VsftpdServer.h"

#include <signal.h>
#include <sys/time.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

constexpr std::uint64_t kMiB = 1024 * 1024;
// Every buffer of a benchmark stays this small: a forked child holds a copy of the benchmark's private
// pages until it execs, and they count in its ru_maxrss.
constexpr std::size_t kBlock = kMiB;
// A measured child that runs longer than this is killed by its process id.
constexpr std::chrono::seconds kRunLimit{600};

// Set by SIGINT and SIGTERM once InstallStopHandlers() has run; the rounds stop at the next run.
extern volatile sig_atomic_t g_bStop;
void InstallStopHandlers();

std::string ErrnoText(const std::string& strWhat);
std::optional<std::string> FindOnPath(const std::string& strName);
std::string ReadText(const std::filesystem::path& path);
std::string CpuModel();
std::uint64_t MemAvailableBytes();
// "machine: N cores, CPU, Linux RELEASE"
std::string MachineLine();

// A folder on tmpfs for every file of the run: the server's root and the targets, so that neither side
// of a transfer waits for a disk. /dev/shm where it is tmpfs, else a tmpfs mounted for the run. Throws
// when it or the machine's available memory cannot hold nNeeded bytes.
class CTmpfsArea {
public:
    explicit CTmpfsArea(std::uint64_t nNeeded);
    ~CTmpfsArea() { Remove(); }
    CTmpfsArea(const CTmpfsArea&) = delete;
    CTmpfsArea& operator=(const CTmpfsArea&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    bool Mounted() const { return m_bMounted; }

private:
    void Remove();

    std::filesystem::path m_path;
    bool m_bMounted = false;
};

// The fixture's server, with the process id of its listener: the sessions it forks and reaps add their
// CPU time to the listener's children's time.
class CBenchServer : public CVsftpdServer {
public:
    pid_t ListenerPid() const { return m_process.Pid(); }
    // User and system time of the sessions the listener has reaped so far, in seconds.
    double SessionsCpu() const;
    // Waits, for a bounded time, until the listener has reaped the session of the last client, so that
    // its CPU time is counted.
    void AwaitSessionsGone() const;
};

// Pseudo-random bytes (xoshiro256**), so that nothing on the way can take a shortcut for zeros or holes.
class CRandomBytes {
public:
    explicit CRandomBytes(std::uint64_t nSeed);
    std::uint64_t Next();
    void Fill(std::uint64_t* pWords, std::size_t nWords) {
        for (std::size_t i = 0; i < nWords; ++i)
            pWords[i] = Next();
    }
    // A number from nLow to nHigh, both included.
    std::uint64_t Between(std::uint64_t nLow, std::uint64_t nHigh) {
        return nLow + Next() % (nHigh - nLow + 1);
    }

private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::array<std::uint64_t, 4> m_state{};
};

// A fresh seed from the system (the clock where getrandom fails).
std::uint64_t NewSeed();
void MakeRandomFile(const std::filesystem::path& path, std::uint64_t nSize, std::uint64_t nSeed);

// One child process measured.
struct SMeasure {
    double dWall = 0;       // seconds
    double dCpu = 0;        // user + system seconds of the child
    double dServerCpu = -1; // user + system seconds of the server's session, when there is a server
    long nMaxRssKiB = 0;
};

// Runs the program with no input, its output discarded and its errors in strLog; false with strError
// when it could not run, failed or outlived kRunLimit (it is then killed by its process id).
bool RunMeasured(const std::vector<std::string>& arrArgs, const std::string& strLog, SMeasure& measure,
                 std::string& strError);

double MinOf(const std::vector<double>& arr);
double MedianOf(std::vector<double> arr);
std::string FormatRss(long nKiB);
