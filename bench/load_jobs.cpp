// Eight transfer jobs at once through the application's own job list, as the window runs them: three
// downloads, three uploads and a server-to-server copy each way (tests/fixtures/LoadJobMix.h), against
// pyftpdlib and vsftpd on 127.0.0.1, each over a tree of its own of --files files (sizes varied, a few
// of some MiB, nested folders). The jobs start together through CTransferJobs with their progress
// dialogs shown, under the offscreen platform. While they run, a 2 ms precise timer on the window
// thread records how late each of its ticks comes: the longest and the 99th percentile of those
// delays are how long the event loop was kept from the window. The resident memory is sampled from
// /proc/self/statm. After every round each copy is compared with its tree byte for byte.
//
// Exit status: 0 when every job of every round succeeded in time and every copy is whole; 1 otherwise.
// Run by hand as root through bench/load-jobs (vsftpd needs root); never run by the tests.

#include "BenchCommon.h"
#include "LoadJobMix.h"
#include "PyftpdServer.h"

#include "dialogs/ProgressDlg.h"
#include "transfers/TransferJobs.h"

#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMaxRounds = 100;
constexpr std::uint64_t kMaxFiles = 100000;
constexpr std::chrono::milliseconds kTick{2};
constexpr std::chrono::milliseconds kRssSample{100};
// The goal for the longest delay of the window thread.
constexpr double kBlockGoalMs = 50;
// Ticks of the block timer kept: a bound on its memory, over an hour of 2 ms ticks.
constexpr std::size_t kMaxTicks = 2000000;

struct SOptions {
    std::uint64_t nFiles = 1000;
    std::uint64_t nLargeFiles = 4;
    int nRounds = 1;
    int nLimitSeconds = 900;
};

[[noreturn]] void Usage(int nStatus) {
    std::fprintf(nStatus == 0 ? stdout : stderr,
                 "Usage: load-jobs [--files N] [--large N] [--rounds N] [--limit SECONDS]\n"
                 "  --files N          files in each job's tree (default 1000)\n"
                 "  --large N          of them, files of 2-6 MiB (default 4; the others 0-32 KiB)\n"
                 "  --rounds N         the eight jobs this many times, one round after another (default 1)\n"
                 "  --limit SECONDS    a round not done by then fails (default 900)\n"
                 "Runs as root (vsftpd needs it).\n");
    std::exit(nStatus);
}

std::uint64_t ParseNumber(const std::string& strText, std::uint64_t nMin, std::uint64_t nMax,
                          const char* pszOption) {
    char* pszEnd = nullptr;
    const unsigned long long nValue = std::strtoull(strText.c_str(), &pszEnd, 10);
    if (strText.empty() || *pszEnd != '\0' || nValue < nMin || nValue > nMax) {
        std::fprintf(stderr, "load-jobs: %s takes a number from %llu to %llu: %s\n", pszOption,
                     static_cast<unsigned long long>(nMin), static_cast<unsigned long long>(nMax),
                     strText.c_str());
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
        if (strArg == "--files")
            options.nFiles = ParseNumber(strValue, 1, kMaxFiles, "--files");
        else if (strArg == "--large")
            options.nLargeFiles = ParseNumber(strValue, 0, 1000, "--large");
        else if (strArg == "--rounds")
            options.nRounds = static_cast<int>(ParseNumber(strValue, 1, kMaxRounds, "--rounds"));
        else if (strArg == "--limit")
            options.nLimitSeconds = static_cast<int>(ParseNumber(strValue, 1, 86400, "--limit"));
        else
            Usage(2);
    }
    options.nLargeFiles = std::min(options.nLargeFiles, options.nFiles);
    return options;
}

// Resident memory now, from /proc/self/statm (its second field, in pages).
long RssKiB() {
    std::ifstream statm("/proc/self/statm");
    long nSize = 0;
    long nResident = 0;
    statm >> nSize >> nResident;
    return nResident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The high-water mark of the resident memory, from /proc/self/status.
long PeakRssKiB() {
    std::ifstream status("/proc/self/status");
    std::string strLine;
    while (std::getline(status, strLine))
        if (strLine.starts_with("VmHWM:"))
            return std::strtol(strLine.c_str() + 6, nullptr, 10);
    return 0;
}

// A pane as far as one job goes: notes when and how the job ended and counts what it was told.
class CLoadClient : public QObject, public ITransferJobClient {
public:
    Clock::time_point m_start;
    Clock::time_point m_end;
    bool m_bDone = false;
    bool m_bSuccess = false;
    QString m_strResult;
    int m_nFailedFiles = 0;
    long m_nTraceLines = 0;

    void OnJobDone(CTransferJob& job, const QString& strResult, bool bSuccess) override {
        m_end = Clock::now();
        m_bDone = true;
        m_bSuccess = bSuccess && job.Thread().FailedCount() == 0;
        m_strResult = strResult;
    }
    void OnJobTrace(CTransferJob& job, ETraceKind eKind, const QString& strText) override {
        (void)job;
        (void)eKind;
        (void)strText;
        ++m_nTraceLines;
    }
    void OnJobFileFailed(CTransferJob& job, const QString& strName, const QString& strReason) override {
        (void)job;
        ++m_nFailedFiles;
        std::fprintf(stderr, "load-jobs: %s: %s\n", qPrintable(strName), qPrintable(strReason));
    }
};

// How late the ticks of a precise timer on the window thread come: the time the loop was held up.
class CBlockMeter {
public:
    CBlockMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kTick);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_arrDelaysMs.reserve(1 << 16);
    }
    void Start() {
        m_last = m_start = Clock::now();
        m_dLastCpuMs = ThreadCpuMs();
        m_timer.start();
    }
    void Stop() { m_timer.stop(); }

    double LongestMs() const { return m_dLongestMs; }
    // The window thread's own CPU time within the longest delay: near the delay when the loop was busy,
    // near 0 when the thread waited for a core the other threads and the servers held.
    double LongestCpuMs() const { return m_dLongestCpuMs; }
    // When the longest delay ended, in seconds from Start().
    double LongestAt() const { return m_dLongestAt; }
    std::size_t Ticks() const { return m_arrDelaysMs.size(); }
    std::size_t TicksOver(double dMs) const {
        return static_cast<std::size_t>(
            std::count_if(m_arrDelaysMs.begin(), m_arrDelaysMs.end(), [dMs](float d) { return d > dMs; }));
    }
    double PercentileMs(double dFraction) const {
        if (m_arrDelaysMs.empty())
            return 0;
        std::vector<float> arr = m_arrDelaysMs;
        const auto nAt = static_cast<std::size_t>(dFraction * static_cast<double>(arr.size() - 1));
        std::nth_element(arr.begin(), arr.begin() + static_cast<std::ptrdiff_t>(nAt), arr.end());
        return arr[nAt];
    }

private:
    static double ThreadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }

    void Tick() {
        const Clock::time_point now = Clock::now();
        const double dCpuMs = ThreadCpuMs();
        const double dGapMs = std::chrono::duration<double, std::milli>(now - m_last).count();
        m_last = now;
        const double dDelayMs = std::max(0.0, dGapMs - static_cast<double>(kTick.count()));
        if (dDelayMs > m_dLongestMs) {
            m_dLongestMs = dDelayMs;
            m_dLongestAt = std::chrono::duration<double>(now - m_start).count();
            m_dLongestCpuMs = dCpuMs - m_dLastCpuMs;
        }
        m_dLastCpuMs = dCpuMs;
        if (m_arrDelaysMs.size() < kMaxTicks)
            m_arrDelaysMs.push_back(static_cast<float>(dDelayMs));
    }

    QTimer m_timer;
    Clock::time_point m_start;
    Clock::time_point m_last;
    double m_dLongestMs = 0;
    double m_dLongestAt = 0;
    double m_dLongestCpuMs = 0;
    double m_dLastCpuMs = 0;
    std::vector<float> m_arrDelaysMs;
};

std::string JobLabel(const SLoadJobPlan& plan) {
    std::string strLabel = LoadKindName(plan.eKind);
    if (plan.eKind == ELoadKind::Download)
        strLabel += std::string(" from ") + LoadServerName(plan.eServer);
    else if (plan.eKind == ELoadKind::Upload)
        strLabel += std::string(" to ") + LoadServerName(plan.eServer);
    else
        strLabel += std::string(" ") + LoadServerName(plan.eServer) + "->" + LoadServerName(plan.eTarget);
    return strLabel;
}

double MiBOf(std::uint64_t nBytes) {
    return static_cast<double>(nBytes) / static_cast<double>(kMiB);
}

struct SRoundResult {
    bool bOk = true;
    double dWall = 0;
    std::uint64_t nBytes = 0;
    double dLongestMs = 0;
    double dP99Ms = 0;
    long nRssEndKiB = 0;
};

SRoundResult RunRound(int nRound, std::vector<CLoadJob>& arrJobs, const SOptions& options,
                      long& nPeakRssKiB) {
    SRoundResult round;
    std::vector<std::unique_ptr<CLoadClient>> arrClients;
    std::vector<std::unique_ptr<CTransferThread>> arrThreads;
    CTransferJobs jobs;
    for (CLoadJob& job : arrJobs) {
        arrClients.push_back(std::make_unique<CLoadClient>());
        arrThreads.push_back(job.MakeThread(nRound));
    }

    CBlockMeter meter;
    QTimer rssTimer;
    rssTimer.setInterval(kRssSample);
    QObject::connect(&rssTimer, &QTimer::timeout, [&] { nPeakRssKiB = std::max(nPeakRssKiB, RssKiB()); });
    QEventLoop loop;
    QTimer doneCheck;
    doneCheck.setInterval(20);
    QObject::connect(&doneCheck, &QTimer::timeout, [&] {
        if (std::all_of(arrClients.begin(), arrClients.end(), [](const auto& p) { return p->m_bDone; }))
            loop.quit();
    });
    bool bLate = false;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setInterval(std::chrono::seconds(options.nLimitSeconds));
    QObject::connect(&limit, &QTimer::timeout, [&] {
        bLate = true;
        loop.quit();
    });

    meter.Start();
    rssTimer.start();
    const Clock::time_point start = Clock::now();
    int nShown = 0;
    for (std::size_t i = 0; i < arrJobs.size(); ++i) {
        arrClients[i]->m_start = Clock::now();
        CTransferJob* pJob = jobs.Start(std::move(arrThreads[i]), arrClients[i].get());
        if (pJob == nullptr) {
            std::fprintf(stderr, "load-jobs: %s did not start\n", arrJobs[i].Plan().pszName);
            arrClients[i]->m_bDone = true;
            continue;
        }
        if (pJob->ProgressDialog() != nullptr && pJob->ProgressDialog()->IsShown() &&
            pJob->ProgressDialog()->isVisible())
            ++nShown;
    }
    doneCheck.start();
    limit.start();
    loop.exec();
    round.dWall = std::chrono::duration<double>(Clock::now() - start).count();
    meter.Stop();
    if (bLate) {
        std::fprintf(stderr, "load-jobs: round %d not done within %d s; cancelling\n", nRound,
                     options.nLimitSeconds);
        jobs.CancelAll(std::chrono::seconds(10));
        round.bOk = false;
    }
    // The ended jobs are deleted later by the event loop; gone before the memory is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rssTimer.stop();
    round.nRssEndKiB = RssKiB();
    nPeakRssKiB = std::max(nPeakRssKiB, round.nRssEndKiB);
    round.dLongestMs = meter.LongestMs();
    round.dP99Ms = meter.PercentileMs(0.99);

    std::printf("\nround %d: %d of %zu progress dialogs shown\n", nRound, nShown, arrJobs.size());
    std::printf("  %-30s %8s %7s %10s %9s %8s  %s\n", "job", "seconds", "files", "MiB", "MiB/s", "trace",
                "result");
    for (std::size_t i = 0; i < arrJobs.size(); ++i) {
        const CLoadJob& job = arrJobs[i];
        const CLoadClient& client = *arrClients[i];
        std::string strVerdict;
        if (!client.m_bDone) {
            strVerdict = "NOT DONE";
        } else if (!client.m_bSuccess) {
            strVerdict = "FAILED: " + client.m_strResult.toStdString();
        } else if (std::string strDiff = job.Compare(); !strDiff.empty()) {
            strVerdict = "DIFFERS:\n" + strDiff;
        } else {
            strVerdict = "ok, byte for byte";
        }
        const bool bJobOk = strVerdict.starts_with("ok");
        round.bOk = round.bOk && bJobOk;
        const double dSeconds = client.m_bDone
                                    ? std::chrono::duration<double>(client.m_end - client.m_start).count()
                                    : round.dWall;
        round.nBytes += job.Size().nBytes;
        // A rate only for a job that moved its whole tree.
        char szRate[32] = "-";
        if (bJobOk)
            std::snprintf(szRate, sizeof szRate, "%.1f", MiBOf(job.Size().nBytes) / std::max(dSeconds, 1e-6));
        std::printf("  %-30s %8.2f %7llu %10.1f %9s %8ld  %s\n", JobLabel(job.Plan()).c_str(), dSeconds,
                    static_cast<unsigned long long>(job.Size().nFiles), MiBOf(job.Size().nBytes), szRate,
                    client.m_nTraceLines, strVerdict.c_str());
    }
    std::printf("  all eight: %.2f s, %.1f MiB, %.1f MiB/s overall\n", round.dWall, MiBOf(round.nBytes),
                MiBOf(round.nBytes) / std::max(round.dWall, 1e-6));
    std::printf(
        "  window thread: longest block %.1f ms (goal < %.0f ms, %.1f ms of it on the CPU) ending %.2f s "
        "into the round, 99th percentile %.2f ms, %zu of %zu ticks late by more than %.0f ms\n",
        round.dLongestMs, kBlockGoalMs, meter.LongestCpuMs(), meter.LongestAt(), round.dP99Ms,
        meter.TicksOver(kBlockGoalMs), meter.Ticks(), kBlockGoalMs);
    std::printf("  RSS at the end of the round: %s\n", FormatRss(round.nRssEndKiB).c_str());
    std::fflush(stdout);
    // The copies go before the next round, so that tmpfs holds one round's at a time.
    std::error_code error;
    for (const CLoadJob& job : arrJobs)
        fs::remove_all(job.Result().parent_path(), error);
    return round;
}

} // namespace

int main(int argc, char** argv) {
    const SOptions options = ParseOptions(argc, argv);
    InstallStopHandlers();
    if (::geteuid() != 0) {
        std::fprintf(stderr, "load-jobs: run as root: vsftpd needs it to start its logins\n");
        return 1;
    }
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Every tree twice (the source and one round's copy), with room to spare.
    const std::uint64_t nTreeBytes = (options.nFiles - options.nLargeFiles) * (32 * 1024 / 2) +
                                     options.nLargeFiles * 4 * kMiB + options.nFiles * 4096;
    std::unique_ptr<CTmpfsArea> pArea;
    try {
        pArea = std::make_unique<CTmpfsArea>(kLoadJobMix.size() * nTreeBytes * 5 / 2);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "load-jobs: %s\n", error.what());
        return 1;
    }
    // The fixtures make the servers' roots under TMPDIR: on the same tmpfs.
    ::setenv("TMPDIR", pArea->Path().c_str(), 1);

    QApplication app(argc, argv);
    std::printf("load-jobs: eight transfer jobs at once through CTransferJobs, offscreen\n");
    std::printf("%s\n", MachineLine().c_str());
    std::printf("work folder: %s (tmpfs%s)\n", pArea->Path().c_str(), pArea->Mounted() ? ", mounted" : "");
    std::printf("progress dialogs: %s\n", ProgressDialogsShown(nullptr) ? "shown" : "hidden");

    CPyftpdServer pyftpd;
    CVsftpdServer vsftpd;
    if (!pyftpd.Start()) {
        std::fprintf(stderr, "load-jobs: pyftpdlib did not start: %s\n", pyftpd.Error().c_str());
        return 1;
    }
    if (!vsftpd.Start()) {
        std::fprintf(stderr, "load-jobs: vsftpd did not start: %s\n", vsftpd.Error().c_str());
        return 1;
    }
    std::printf("servers: pyftpdlib on 127.0.0.1:%u, vsftpd on 127.0.0.1:%u\n", pyftpd.Port(), vsftpd.Port());

    const fs::path local = pArea->Path() / "local";
    fs::create_directories(local);
    const SLoadServers servers{pyftpd, vsftpd};
    SLoadTreeShape shape;
    shape.nFiles = options.nFiles;
    shape.nLargeFiles = options.nLargeFiles;
    std::vector<CLoadJob> arrJobs;
    const std::uint64_t nSeed = NewSeed();
    const Clock::time_point madeFrom = Clock::now();
    for (std::size_t i = 0; i < kLoadJobMix.size(); ++i) {
        arrJobs.emplace_back(kLoadJobMix[i], servers, local);
        arrJobs.back().MakeSource(shape, nSeed + i);
    }
    std::uint64_t nAllBytes = 0;
    for (const CLoadJob& job : arrJobs)
        nAllBytes += job.Size().nBytes;
    std::printf("trees: 8 of %llu files (%llu of 2-6 MiB) in %llu folders, %.1f MiB in all, made in %.1f s "
                "(seed %llu)\n",
                static_cast<unsigned long long>(options.nFiles),
                static_cast<unsigned long long>(options.nLargeFiles),
                static_cast<unsigned long long>(arrJobs.front().Size().nFolders), MiBOf(nAllBytes),
                std::chrono::duration<double>(Clock::now() - madeFrom).count(),
                static_cast<unsigned long long>(nSeed));

    long nPeakRssKiB = 0;
    const long nStartRssKiB = RssKiB();
    std::printf("RSS before the first round: %s\n", FormatRss(nStartRssKiB).c_str());
    std::fflush(stdout);

    bool bAllOk = true;
    double dLongestMs = 0;
    std::vector<double> arrWalls;
    std::vector<double> arrP99;
    for (int nRound = 1; nRound <= options.nRounds && !g_bStop; ++nRound) {
        const SRoundResult round = RunRound(nRound, arrJobs, options, nPeakRssKiB);
        bAllOk = bAllOk && round.bOk;
        dLongestMs = std::max(dLongestMs, round.dLongestMs);
        arrWalls.push_back(round.dWall);
        arrP99.push_back(round.dP99Ms);
        if (!round.bOk)
            break;
    }
    const long nEndRssKiB = RssKiB();
    std::printf("\nsummary over %zu round(s):\n", arrWalls.size());
    std::printf("  eight jobs: %.2f s median, %.2f s best; %.1f MiB/s overall at the median\n",
                MedianOf(arrWalls), MinOf(arrWalls), MiBOf(nAllBytes) / std::max(MedianOf(arrWalls), 1e-6));
    std::printf(
        "  window thread: longest block %.1f ms (goal < %.0f ms: %s), 99th percentile %.2f ms (median "
        "of the rounds)\n",
        dLongestMs, kBlockGoalMs, dLongestMs < kBlockGoalMs ? "met" : "MISSED", MedianOf(arrP99));
    std::printf(
        "  RSS: %s at the start, %s peak (sampled every %lld ms; high-water mark %s), %s at the end\n",
        FormatRss(nStartRssKiB).c_str(), FormatRss(nPeakRssKiB).c_str(),
        static_cast<long long>(kRssSample.count()), FormatRss(PeakRssKiB()).c_str(),
        FormatRss(nEndRssKiB).c_str());
    std::printf("  result: %s\n",
                bAllOk ? "every job succeeded, every copy byte for byte" : "FAILED (see the rounds above)");
    return bAllOk ? 0 : 1;
}
