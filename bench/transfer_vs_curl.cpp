// Whole-process comparison of volmar-ftp with cp and curl. vsftpd runs on 127.0.0.1 with a large file
// of pseudo-random bytes; in one run, interleaved rounds time cp copying it into a tmpfs folder (the
// limit of this machine), `volmar-ftp get` and `curl -o` downloading it into the same folder, and
// `volmar-ftp put` and `curl -T` uploading the tmpfs copy back. Each run is one child process: wall
// time around it, CPU time and peak memory from the rusage wait4() returns for it, and the server's
// CPU time from the vsftpd listener's reaped children. Every result is compared with the source byte for
// byte; a wrong result is reported and never counted.
//
// Run by hand as root through bench/transfer-vs-curl (vsftpd needs root); never run by the tests.

#include "BenchCommon.h"
#include "TestCertificates.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kMaxRounds = 50;

struct SOptions {
    std::uint64_t nBigMiB = 2048;
    std::uint64_t nSmallMiB = 256; // 0: no second size
    int nRounds = 5;
    std::string strVolmar = BIVANE_VOLMAR_FTP;
    // Both tools over explicit TLS (vsftpd with a certificate of a test authority both are given).
    bool bTls = false;
    std::string strCaFile; // set when bTls, once the certificates are made
};

[[noreturn]] void Usage(int nStatus) {
    std::fprintf(nStatus == 0 ? stdout : stderr,
                 "Usage: transfer-vs-curl [--size MIB] [--small MIB] [--rounds N] [--volmar PATH] [--tls]\n"
                 "  --size MIB     the large file (default 2048)\n"
                 "  --small MIB    the second file, to show that memory does not grow with the size\n"
                 "                 (default 256; 0 for none)\n"
                 "  --rounds N     interleaved rounds (default 5)\n"
                 "  --volmar PATH  the volmar-ftp to measure (default: the one of this build)\n"
                 "  --tls          both over explicit TLS (volmar-ftp ftpes://, curl --ssl-reqd)\n"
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
        if (strArg == "--tls") {
            options.bTls = true;
            continue;
        }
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

    static double Min(const std::vector<double>& arr) { return MinOf(arr); }
    static double Median(const std::vector<double>& arr) { return MedianOf(arr); }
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
        const std::string strLogin = m_server.User() + ":" + m_server.Password() + "@" + m_server.Host() +
                                     ":" + std::to_string(m_server.Port()) + "/";
        const std::string strUrlBase = "ftp://" + strLogin;
        const std::string strVolmarBase = (m_options.bTls ? "ftpes://" : "ftp://") + strLogin;
        // The tools' own words for TLS and the test authority, after the program's name.
        std::vector<std::string> arrVolmarTls, arrCurlTls;
        if (m_options.bTls) {
            arrVolmarTls = {"--ca-file", m_options.strCaFile};
            arrCurlTls = {"--ssl-reqd", "--cacert", m_options.strCaFile};
        }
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
            arrArgs = {m_options.strVolmar, "get", strVolmarBase + set.strName, result.string()};
            break;
        case EKind::GetCurl:
            result = m_targets / ("curl-" + strTag + ".bin");
            arrArgs = {m_strCurl, "-s", "-S", "-o", result.string(), strUrlBase + set.strName};
            break;
        case EKind::PutVolmar:
            result = m_server.PathOf("up-volmar-" + strTag + ".bin");
            arrArgs = {m_options.strVolmar, "put", set.localCopy.string(),
                       strVolmarBase + result.filename().string()};
            break;
        case EKind::PutCurl:
            result = m_server.PathOf("up-curl-" + strTag + ".bin");
            arrArgs = {
                m_strCurl, "-s", "-S", "-T", set.localCopy.string(), strUrlBase + result.filename().string()};
            break;
        }
        if (eKind == EKind::GetVolmar || eKind == EKind::PutVolmar)
            arrArgs.insert(arrArgs.begin() + 1, arrVolmarTls.begin(), arrVolmarTls.end());
        if (eKind == EKind::GetCurl || eKind == EKind::PutCurl)
            arrArgs.insert(arrArgs.begin() + 1, arrCurlTls.begin(), arrCurlTls.end());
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
            strError = CompareFileBytes(result, set.source);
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

void PrintRatios(const SFileSet& set, bool bTls) {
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
        // cp encrypts nothing: over TLS it is no measure of the transfer.
        if (!bTls)
            PrintRatio((strName + " volmar/cp wall").c_str(),
                       SSeries::Min(volmar.Walls()) / SSeries::Min(cp.Walls()),
                       SSeries::Median(volmar.Walls()) / SSeries::Median(cp.Walls()), "<=", 1.15);
        // Over TLS the goal is curl's throughput within 0.9: a wall time at most 1 / 0.9 of curl's.
        PrintRatio((strName + " volmar/curl wall").c_str(),
                   SSeries::Min(volmar.Walls()) / SSeries::Min(curl.Walls()),
                   SSeries::Median(volmar.Walls()) / SSeries::Median(curl.Walls()),
                   "<=", bTls ? 1 / 0.9 : 0.6);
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
    const std::uint64_t nSeed = NewSeed();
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
    CTestCertificates certificates;
    SOptions tlsOptions = options;
    if (options.bTls) {
        if (!certificates.Make()) {
            std::fprintf(stderr, "transfer-vs-curl: no certificates: %s\n", certificates.Error().c_str());
            return 1;
        }
        server.EnableTls({.certFile = certificates.Server().certFile,
                          .keyFile = certificates.Server().keyFile,
                          .bForce = true});
        tlsOptions.strCaFile = certificates.CaFile().string();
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

    CBenchmark bench(tlsOptions, server, targets, *cp, *curl);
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

    std::printf("%s\n", MachineLine().c_str());
    std::printf("server: vsftpd on %s%s, files on tmpfs; volmar-ftp %s\n", server.Host().c_str(),
                options.bTls ? " over explicit TLS" : "", options.strVolmar.c_str());
    PrintTable(arrSets, options.nRounds);
    for (const SFileSet& set : arrSets)
        PrintRatios(set, options.bTls);
    PrintMemory(arrSets, floor.nMaxRssKiB);
    if (nFailures > 0)
        std::printf("\n%d runs failed or gave a wrong result and are not counted (see above)\n", nFailures);
    return nFailures > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const SOptions options = ParseOptions(argc, argv);
    InstallStopHandlers();
    try {
        return Run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "transfer-vs-curl: %s\n", error.what());
        return 1;
    }
}
