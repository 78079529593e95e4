// Whole-process comparison of volmar-ftp with lftp on folder trees. vsftpd runs on 127.0.0.1 with its
// root on tmpfs and two trees of pseudo-random files in it: many small files in nested folders (a few
// of them empty) and a few large files. In one run, interleaved rounds time `volmar-ftp get -r` and
// `lftp mirror` downloading each tree into a fresh tmpfs folder, and `volmar-ftp put -r` and
// `lftp mirror -R` uploading a tmpfs copy of it into a fresh folder on the server. Each run is one child
// process: wall time around it, CPU time and peak memory from the rusage wait4() returns for it, and the
// server's CPU time from the vsftpd listener's reaped children. Every result tree is compared with its
// source byte for byte, empty folders included; a wrong result is reported and never counted. The
// small files' tree is also copied N files at a time (`volmar-ftp --parallel N` against
// `lftp mirror --parallel=N`, N = 2 and 4 unless --parallel says otherwise).
//
// Run by hand as root through bench/trees-vs-lftp (vsftpd needs root); never run by the tests.

#include "BenchCommon.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxRounds = 50;
constexpr std::uint64_t kMaxSmallFiles = 200000;
constexpr std::uint64_t kMaxLargeFiles = 1000;
// The small files' sizes, both included.
constexpr std::uint64_t kSmallMin = 1024;
constexpr std::uint64_t kSmallMax = 16 * 1024;

struct SOptions {
    std::uint64_t nSmallFiles = 2000; // 0: no small tree
    std::uint64_t nLargeFiles = 20;   // 0: no large tree
    std::uint64_t nLargeMiB = 50;
    int nRounds = 5;
    std::string strVolmar = BIVANE_VOLMAR_FTP;
    // The numbers of files at once the small tree is copied with, both tools alike.
    std::vector<int> arrParallel = {1, 2, 4};
};

[[noreturn]] void Usage(int nStatus) {
    std::fprintf(
        nStatus == 0 ? stdout : stderr,
        "Usage: trees-vs-lftp [--files N] [--large N] [--large-size MIB] [--rounds N] [--parallel LIST]\n"
        "                     [--volmar PATH]\n"
        "  --files N         small files (1-16 KiB) of the first tree (default 2000; 0 for none)\n"
        "  --large N         large files of the second tree (default 20; 0 for none)\n"
        "  --large-size MIB  the size of each large file (default 50)\n"
        "  --rounds N        interleaved rounds (default 5)\n"
        "  --parallel LIST   the small tree N files at a time for each N of the comma-separated list\n"
        "                    (1-16 each; default 1,2,4): volmar-ftp --parallel N, lftp mirror --parallel=N\n"
        "  --volmar PATH     the volmar-ftp to measure (default: the one of this build)\n"
        "Runs as root (vsftpd needs it); needs lftp on PATH.\n");
    std::exit(nStatus);
}

std::uint64_t ParseNumber(const std::string& strText, std::uint64_t nMax, const char* pszOption) {
    char* pszEnd = nullptr;
    const unsigned long long nValue = std::strtoull(strText.c_str(), &pszEnd, 10);
    if (strText.empty() || *pszEnd != '\0' || nValue > nMax) {
        std::fprintf(stderr, "trees-vs-lftp: %s takes a number up to %llu: %s\n", pszOption,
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
        if (strArg == "--files")
            options.nSmallFiles = ParseNumber(strValue, kMaxSmallFiles, "--files");
        else if (strArg == "--large")
            options.nLargeFiles = ParseNumber(strValue, kMaxLargeFiles, "--large");
        else if (strArg == "--large-size")
            options.nLargeMiB = std::max<std::uint64_t>(1, ParseNumber(strValue, 4096, "--large-size"));
        else if (strArg == "--rounds")
            options.nRounds =
                static_cast<int>(std::max<std::uint64_t>(1, ParseNumber(strValue, kMaxRounds, "--rounds")));
        else if (strArg == "--volmar")
            options.strVolmar = strValue;
        else if (strArg == "--parallel") {
            options.arrParallel.clear();
            std::size_t nStart = 0;
            while (nStart <= strValue.size()) {
                const std::size_t nComma = std::min(strValue.find(',', nStart), strValue.size());
                const std::uint64_t nValue =
                    ParseNumber(strValue.substr(nStart, nComma - nStart), 16, "--parallel");
                if (nValue == 0)
                    Usage(2);
                options.arrParallel.push_back(static_cast<int>(nValue));
                nStart = nComma + 1;
            }
        } else
            Usage(2);
    }
    if (options.nSmallFiles == 0 && options.nLargeFiles == 0) {
        std::fprintf(stderr, "trees-vs-lftp: --files 0 and --large 0 leave nothing to measure\n");
        Usage(2);
    }
    return options;
}

enum class EKind { GetVolmar, GetLftp, PutVolmar, PutLftp };
constexpr std::array<EKind, 4> kKinds = {EKind::GetVolmar, EKind::GetLftp, EKind::PutVolmar, EKind::PutLftp};

bool IsDownload(EKind eKind) {
    return eKind == EKind::GetVolmar || eKind == EKind::GetLftp;
}

bool IsVolmar(EKind eKind) {
    return eKind == EKind::GetVolmar || eKind == EKind::PutVolmar;
}

const char* Direction(EKind eKind) {
    return IsDownload(eKind) ? "download" : "upload";
}

const char* Tool(EKind eKind) {
    return IsVolmar(eKind) ? "volmar-ftp" : "lftp";
}

// The runs of one tool, direction and tree.
struct SSeries {
    std::vector<SMeasure> arrRuns;
    int nFailed = 0;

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
    std::vector<double> Rss() const {
        std::vector<double> arr;
        for (const SMeasure& run : arrRuns)
            arr.push_back(static_cast<double>(run.nMaxRssKiB));
        return arr;
    }
};

// One tree: its top folder in the server's root, the tmpfs copy that uploads read, what it holds, and
// the numbers of files at a time it is copied with (a series of each tool and direction for each).
struct STree {
    std::string strName;
    fs::path source;
    fs::path localCopy;
    std::uint64_t nFiles = 0;
    std::uint64_t nFolders = 0; // below the top folder
    std::uint64_t nEmptyFolders = 0;
    std::uint64_t nBytes = 0;
    std::vector<int> arrParallel = {1};
    std::vector<std::array<SSeries, kKinds.size()>> arrSeries =
        std::vector<std::array<SSeries, kKinds.size()>>(1);

    SSeries& Series(EKind eKind, std::size_t nParallel = 0) {
        return arrSeries[nParallel][static_cast<std::size_t>(eKind)];
    }
    const SSeries& Series(EKind eKind, std::size_t nParallel = 0) const {
        return arrSeries[nParallel][static_cast<std::size_t>(eKind)];
    }
    // "small", or "small/4" when copied 4 files at a time.
    std::string Label(std::size_t nParallel) const {
        return arrParallel[nParallel] == 1 ? strName : strName + "/" + std::to_string(arrParallel[nParallel]);
    }
    double MiB() const { return static_cast<double>(nBytes) / static_cast<double>(kMiB); }
};

// "a0", "b2": a folder of the small files' tree.
std::string LevelName(char chLevel, int nIndex) {
    std::string strName(1, chLevel);
    strName += std::to_string(nIndex);
    return strName;
}

// The small files' tree: 4 folders, 3 in each, 3 in each of those (52 folders, three levels deep), the
// files spread over them and the top at random, and four empty folders at every depth.
void MakeSmallTree(STree& tree, std::uint64_t nFiles, std::uint64_t nSeed) {
    fs::create_directory(tree.source);
    std::vector<fs::path> arrFolders = {tree.source};
    for (int a = 0; a < 4; ++a) {
        const fs::path first = tree.source / LevelName('a', a);
        arrFolders.push_back(first);
        for (int b = 0; b < 3; ++b) {
            const fs::path second = first / LevelName('b', b);
            arrFolders.push_back(second);
            for (int c = 0; c < 3; ++c)
                arrFolders.push_back(second / LevelName('c', c));
        }
    }
    for (std::size_t i = 1; i < arrFolders.size(); ++i)
        fs::create_directory(arrFolders[i]);
    for (const char* pszEmpty : {"empty", "a1/empty", "a2/b1/empty", "a3/b2/c0/empty"}) {
        fs::create_directory(tree.source / pszEmpty);
        ++tree.nEmptyFolders;
    }
    tree.nFolders = arrFolders.size() - 1 + tree.nEmptyFolders;
    CRandomBytes random(nSeed);
    for (std::uint64_t i = 0; i < nFiles; ++i) {
        char szName[32];
        std::snprintf(szName, sizeof szName, "file-%05llu.dat", static_cast<unsigned long long>(i));
        const fs::path& folder = arrFolders[random.Between(0, arrFolders.size() - 1)];
        const std::uint64_t nSize = random.Between(kSmallMin, kSmallMax);
        MakeRandomFile(folder / szName, nSize, random.Next());
        tree.nBytes += nSize;
        ++tree.nFiles;
    }
}

void MakeLargeTree(STree& tree, std::uint64_t nFiles, std::uint64_t nSize, std::uint64_t nSeed) {
    fs::create_directory(tree.source);
    CRandomBytes random(nSeed);
    for (std::uint64_t i = 0; i < nFiles; ++i) {
        char szName[32];
        std::snprintf(szName, sizeof szName, "big-%03llu.bin", static_cast<unsigned long long>(i));
        MakeRandomFile(tree.source / szName, nSize, random.Next());
        tree.nBytes += nSize;
        ++tree.nFiles;
    }
}

std::string Quoted(const std::string& str) {
    return "\"" + str + "\"";
}

class CBenchmark {
public:
    CBenchmark(const SOptions& options, CBenchServer& server, const fs::path& targets, std::string strLftp)
        : m_options(options), m_server(server), m_targets(targets), m_strLftp(std::move(strLftp)) {}

    // One run of a tool on a tree into fresh folders; false when it failed or its result was wrong.
    bool RunOnce(STree& tree, EKind eKind, int nRound, std::size_t nParallelIndex) {
        const int nParallel = tree.arrParallel[nParallelIndex];
        // One file at a time is each tool's own default, and its command stays as it always was.
        const std::vector<std::string> arrVolmarParallel =
            nParallel > 1 ? std::vector<std::string>{"--parallel", std::to_string(nParallel)}
                          : std::vector<std::string>{};
        const std::string strMirror =
            nParallel > 1 ? "mirror --parallel=" + std::to_string(nParallel) + " " : std::string("mirror ");
        const std::string strLogin = "ftp://" + m_server.User() + ":" + m_server.Password() + "@" +
                                     m_server.Host() + ":" + std::to_string(m_server.Port());
        // lftp: passive data connections, no second attempt, and otherwise as it comes (mirror moves
        // one file at a time).
        const std::string strLftpSettings = "set ftp:passive-mode on; set net:max-retries 1; ";
        const std::string strParent =
            "r" + std::to_string(nRound) + "-" + (IsDownload(eKind) ? "get" : "put") + "-" +
            (IsVolmar(eKind) ? "volmar" : "lftp") + "-" + tree.strName + "-p" + std::to_string(nParallel);
        // Both tools get an empty folder that exists and make the tree's own folder in it.
        fs::path parent;
        if (IsDownload(eKind)) {
            parent = m_targets / strParent;
            fs::create_directory(parent);
        } else {
            parent = m_server.MakeFolder(strParent);
        }
        const fs::path result = parent / tree.strName;
        std::vector<std::string> arrArgs;
        switch (eKind) {
        case EKind::GetVolmar:
            arrArgs = {m_options.strVolmar};
            arrArgs.insert(arrArgs.end(), arrVolmarParallel.begin(), arrVolmarParallel.end());
            arrArgs.insert(arrArgs.end(),
                           {"--overwrite", "get", "-r", strLogin + "/" + tree.strName, parent.string()});
            break;
        case EKind::GetLftp:
            arrArgs = {m_strLftp, "-e",
                       strLftpSettings + strMirror + Quoted("/" + tree.strName) + " " +
                           Quoted(result.string()) + "; quit",
                       strLogin};
            break;
        case EKind::PutVolmar:
            arrArgs = {m_options.strVolmar};
            arrArgs.insert(arrArgs.end(), arrVolmarParallel.begin(), arrVolmarParallel.end());
            arrArgs.insert(arrArgs.end(),
                           {"put", "-r", tree.localCopy.string(), strLogin + "/" + strParent + "/"});
            break;
        case EKind::PutLftp:
            arrArgs = {m_strLftp, "-e",
                       strLftpSettings + strMirror + "-R " + Quoted(tree.localCopy.string()) + " " +
                           Quoted("/" + strParent + "/" + tree.strName) + "; quit",
                       strLogin};
            break;
        }
        const double dServerBefore = m_server.SessionsCpu();
        SMeasure measure;
        std::string strError;
        bool bOk = RunMeasured(arrArgs, (m_targets / "child-stderr.txt").string(), measure, strError);
        m_server.AwaitSessionsGone();
        measure.dServerCpu = m_server.SessionsCpu() - dServerBefore;
        if (bOk)
            strError = CompareTrees(result, tree.source);
        std::error_code error;
        fs::remove_all(parent, error);
        SSeries& series = tree.Series(eKind, nParallelIndex);
        const std::string strLabel = tree.Label(nParallelIndex);
        if (!bOk || !strError.empty()) {
            ++series.nFailed;
            std::fprintf(stderr, "  %s %s of the %s tree FAILED, not counted: %s\n", Tool(eKind),
                         Direction(eKind), strLabel.c_str(), strError.c_str());
            return false;
        }
        series.arrRuns.push_back(measure);
        std::fprintf(stderr, "  %-10s %-8s %-7s  %7.3f s wall  %7.3f s CPU  %6.3f s srv CPU  %6.1f MiB\n",
                     Tool(eKind), Direction(eKind), strLabel.c_str(), measure.dWall, measure.dCpu,
                     measure.dServerCpu, static_cast<double>(measure.nMaxRssKiB) / 1024.0);
        return true;
    }

private:
    const SOptions& m_options;
    CBenchServer& m_server;
    fs::path m_targets;
    std::string m_strLftp;
};

void PrintTrees(const std::vector<STree>& arrTrees) {
    for (const STree& tree : arrTrees)
        std::printf("tree %-5s: %llu files, %.1f MiB, in %llu folders below the top (%llu of them empty)\n",
                    tree.strName.c_str(), static_cast<unsigned long long>(tree.nFiles), tree.MiB(),
                    static_cast<unsigned long long>(tree.nFolders),
                    static_cast<unsigned long long>(tree.nEmptyFolders));
}

void PrintTable(const std::vector<STree>& arrTrees, int nRounds) {
    std::printf("\nEach row: %d interleaved rounds; the median is the headline, the minimum beside it;\n"
                "files/s and MiB/s at the median wall time. A tree named small/N was copied N files at a\n"
                "time (volmar-ftp --parallel N, lftp mirror --parallel=N).\n",
                nRounds);
    std::printf("%-7s %-9s %-10s %9s %9s %9s %8s %8s %8s %8s %10s %6s\n", "tree", "direction", "tool",
                "wall med", "wall min", "files/s", "MiB/s", "CPU med", "CPU min", "srv CPU", "max RSS",
                "failed");
    for (const STree& tree : arrTrees)
        for (std::size_t p = 0; p < tree.arrParallel.size(); ++p)
            for (EKind eKind : kKinds) {
                const SSeries& series = tree.Series(eKind, p);
                const std::string strLabel = tree.Label(p);
                if (series.arrRuns.empty()) {
                    std::printf("%-7s %-9s %-10s %9s %73d\n", strLabel.c_str(), Direction(eKind), Tool(eKind),
                                "-", series.nFailed);
                    continue;
                }
                const double dMedian = MedianOf(series.Walls());
                std::printf("%-7s %-9s %-10s %9.3f %9.3f %9.0f %8.1f %8.3f %8.3f %8.3f %10s %6d\n",
                            strLabel.c_str(), Direction(eKind), Tool(eKind), dMedian, MinOf(series.Walls()),
                            static_cast<double>(tree.nFiles) / dMedian, tree.MiB() / dMedian,
                            MedianOf(series.Cpus()), MinOf(series.Cpus()), MedianOf(series.ServerCpus()),
                            FormatRss(static_cast<long>(MedianOf(series.Rss()))).c_str(), series.nFailed);
            }
    std::printf(
        "(srv CPU: the median CPU time of the vsftpd sessions serving the run; max RSS: the median)\n");
    std::printf("\nwall seconds of every round, in order:\n");
    for (const STree& tree : arrTrees)
        for (std::size_t p = 0; p < tree.arrParallel.size(); ++p)
            for (EKind eKind : kKinds) {
                std::printf("  %-7s %-8s %-10s", tree.Label(p).c_str(), Direction(eKind), Tool(eKind));
                for (const SMeasure& run : tree.Series(eKind, p).arrRuns)
                    std::printf(" %7.3f", run.dWall);
                std::printf("\n");
            }
}

// The goal: volmar-ftp takes no longer than lftp, on each tree in each direction.
void PrintRatios(const std::vector<STree>& arrTrees) {
    std::printf("\nratios volmar-ftp / lftp (median over median; minimum over minimum beside it):\n");
    for (const STree& tree : arrTrees)
        for (std::size_t p = 0; p < tree.arrParallel.size(); ++p)
            for (bool bDownload : {true, false}) {
                const SSeries& volmar = tree.Series(bDownload ? EKind::GetVolmar : EKind::PutVolmar, p);
                const SSeries& lftp = tree.Series(bDownload ? EKind::GetLftp : EKind::PutLftp, p);
                const std::string strWhat = tree.Label(p) + " " + (bDownload ? "download" : "upload");
                if (volmar.arrRuns.empty() || lftp.arrRuns.empty()) {
                    std::printf("  %-16s no ratios: a tool has no correct run\n", strWhat.c_str());
                    continue;
                }
                const double dWall = MedianOf(volmar.Walls()) / MedianOf(lftp.Walls());
                std::printf("  %-16s wall %5.2f (min %5.2f)   goal <= 1.00 %-8s   CPU %5.2f (min %5.2f)   "
                            "srv CPU %5.2f   max RSS %5.2f\n",
                            strWhat.c_str(), dWall, MinOf(volmar.Walls()) / MinOf(lftp.Walls()),
                            dWall <= 1.0 ? "met" : "not met", MedianOf(volmar.Cpus()) / MedianOf(lftp.Cpus()),
                            MinOf(volmar.Cpus()) / MinOf(lftp.Cpus()),
                            MedianOf(volmar.ServerCpus()) / MedianOf(lftp.ServerCpus()),
                            MedianOf(volmar.Rss()) / MedianOf(lftp.Rss()));
            }
}

// "LFTP | Version 4.9.2 | Copyright ..." gives "LFTP | Version 4.9.2".
std::string VersionOf(const std::string& strText) {
    std::string strLine = strText.substr(0, strText.find('\n'));
    const std::size_t nBar = strLine.find(" | ");
    if (nBar != std::string::npos)
        strLine = strLine.substr(0, strLine.find(" | ", nBar + 3));
    return strLine;
}

int Run(const SOptions& options) {
    if (::geteuid() != 0) {
        std::fprintf(stderr, "trees-vs-lftp: runs as root (vsftpd needs it to start its logins)\n");
        return 1;
    }
    const auto lftp = FindOnPath("lftp");
    if (!lftp) {
        std::fprintf(stderr, "trees-vs-lftp: lftp is missing (scripts/setup installs it)\n");
        return 1;
    }
    if (::access(options.strVolmar.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "trees-vs-lftp: no volmar-ftp at %s\n", options.strVolmar.c_str());
        return 1;
    }

    // At the most: each tree and its local copy, and one result of the larger tree (results are removed
    // once compared), with room for the file systems' blocks and folders.
    const std::uint64_t nSmallBytes = options.nSmallFiles * (kSmallMax + 4096);
    const std::uint64_t nLargeBytes = options.nLargeFiles * options.nLargeMiB * kMiB;
    const std::uint64_t nNeeded =
        64 * kMiB + 2 * (nSmallBytes + nLargeBytes) + std::max(nSmallBytes, nLargeBytes);

    CTmpfsArea area(nNeeded);
    const fs::path targets = area.Path() / "targets";
    const fs::path uploads = area.Path() / "uploads";
    const fs::path lftpHome = area.Path() / "lftp-home";
    fs::create_directory(targets);
    fs::create_directory(uploads);
    fs::create_directory(lftpHome);
    // The fixture makes the server's root under TMPDIR: here, on the same tmpfs. lftp reads its settings
    // and keeps its history in LFTP_HOME: an empty one, so that no user's rc file takes part.
    ::setenv("TMPDIR", area.Path().c_str(), 1);
    ::setenv("LFTP_HOME", lftpHome.c_str(), 1);

    CBenchServer server;
    const std::uint64_t nSeed = NewSeed();
    std::vector<STree> arrTrees;
    if (options.nSmallFiles > 0) {
        STree tree;
        tree.strName = "small";
        tree.source = server.Root() / tree.strName;
        std::fprintf(stderr, "making %llu small files of pseudo-random data in %s\n",
                     static_cast<unsigned long long>(options.nSmallFiles), tree.source.c_str());
        MakeSmallTree(tree, options.nSmallFiles, nSeed);
        tree.arrParallel = options.arrParallel;
        tree.arrSeries.resize(tree.arrParallel.size());
        arrTrees.push_back(std::move(tree));
    }
    if (options.nLargeFiles > 0) {
        STree tree;
        tree.strName = "large";
        tree.source = server.Root() / tree.strName;
        std::fprintf(stderr, "making %llu files of %llu MiB of pseudo-random data in %s\n",
                     static_cast<unsigned long long>(options.nLargeFiles),
                     static_cast<unsigned long long>(options.nLargeMiB), tree.source.c_str());
        MakeLargeTree(tree, options.nLargeFiles, options.nLargeMiB * kMiB, nSeed ^ 0x5a5a5a5a5a5a5a5aull);
        arrTrees.push_back(std::move(tree));
    }
    for (STree& tree : arrTrees) {
        tree.localCopy = uploads / tree.strName;
        fs::copy(tree.source, tree.localCopy, fs::copy_options::recursive);
        if (const std::string strError = CompareTrees(tree.localCopy, tree.source); !strError.empty()) {
            std::fprintf(stderr, "trees-vs-lftp: the copy of the %s tree is wrong: %s\n",
                         tree.strName.c_str(), strError.c_str());
            return 1;
        }
    }
    if (!server.Start()) {
        std::fprintf(stderr, "trees-vs-lftp: vsftpd did not start: %s\n", server.Error().c_str());
        return 1;
    }
    std::fprintf(stderr, "vsftpd on %s:%u, files in %s%s\n", server.Host().c_str(), server.Port(),
                 area.Path().c_str(), area.Mounted() ? " (tmpfs mounted for this run)" : "");

    SMeasure floor;
    std::string strFloorError;
    RunMeasured({"/bin/true"}, (targets / "child-stderr.txt").string(), floor, strFloorError);
    std::string strLftpVersion;
    CChildProcess::Run({*lftp, "--version"}, "", strLftpVersion);

    CBenchmark bench(options, server, targets, *lftp);
    int nFailures = 0;
    for (int nRound = 1; nRound <= options.nRounds && !g_bStop; ++nRound) {
        std::fprintf(stderr, "round %d of %d\n", nRound, options.nRounds);
        // Which tool goes first changes from round to round, so that neither always finds the server
        // and the page allocator as the other left them.
        const bool bVolmarFirst = nRound % 2 == 1;
        for (STree& tree : arrTrees)
            for (std::size_t p = 0; p < tree.arrParallel.size(); ++p)
                for (const auto& pair : {std::array{EKind::GetVolmar, EKind::GetLftp},
                                         std::array{EKind::PutVolmar, EKind::PutLftp}})
                    for (std::size_t i = 0; i < pair.size() && !g_bStop; ++i)
                        if (!bench.RunOnce(tree, pair[bVolmarFirst ? i : 1 - i], nRound, p))
                            ++nFailures;
    }
    if (g_bStop) {
        std::fprintf(stderr, "trees-vs-lftp: stopped\n");
        return 1;
    }

    std::printf("%s\n", MachineLine().c_str());
    std::printf("server: vsftpd on %s, files on tmpfs; volmar-ftp %s; %s (%s)\n", server.Host().c_str(),
                options.strVolmar.c_str(), lftp->c_str(), VersionOf(strLftpVersion).c_str());
    PrintTrees(arrTrees);
    PrintTable(arrTrees, options.nRounds);
    PrintRatios(arrTrees);
    std::printf("\n(/bin/true started the same way shows a max RSS of %s: the floor of that measure)\n",
                FormatRss(floor.nMaxRssKiB).c_str());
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
        std::fprintf(stderr, "trees-vs-lftp: %s\n", error.what());
        return 1;
    }
}
