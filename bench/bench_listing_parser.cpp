// Lines per second of the listing parser (items_per_second), fed as the data connection delivers:
// in blocks of 4096 bytes.

#include "ftp/ListingParser.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr int kLines = 100000;
// 2026-01-02 12:00 UTC: the dates without a year fall into the last twelve months.
constexpr std::int64_t kNow = 1767355200;

// A listing as a UNIX server writes it: mostly files, some folders and links, names of varied length,
// dates with a year and dates with a time, sizes up to several GiB.
std::string MakeListing() {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static constexpr const char* kStems[] = {"report",    "IMG_2024", "backup-archive",
                                             "a",         "index",    "Quarterly Results (final)",
                                             "libfoo.so", "README"};
    static constexpr const char* kExtensions[] = {".txt",  ".jpg", ".tar.gz", "",
                                                  ".html", ".pdf", ".1.2.3",  ""};
    std::string strListing = "total 987654\r\n";
    std::uint32_t nSeed = 12345;
    auto Next = [&nSeed]() {
        nSeed = nSeed * 1103515245u + 12345u;
        return nSeed >> 8;
    };
    char szLine[256];
    for (int i = 0; i < kLines; ++i) {
        const std::uint32_t nKind = Next() % 20;
        const char* pszMode = nKind == 0 ? "drwxr-xr-x" : nKind == 1 ? "lrwxrwxrwx" : "-rw-r--r--";
        const unsigned long long nSize =
            nKind == 0 ? 4096
                       : (Next() % 4 == 0 ? static_cast<unsigned long long>(Next()) * 977 : Next() % 100000);
        const char* pszMonth = kMonths[Next() % 12];
        const unsigned nDay = Next() % 28 + 1;
        char szYearOrTime[8];
        if (Next() % 2 == 0)
            std::snprintf(szYearOrTime, sizeof szYearOrTime, " %u", 2000 + Next() % 25);
        else
            std::snprintf(szYearOrTime, sizeof szYearOrTime, "%02u:%02u", Next() % 24, Next() % 60);
        const char* pszStem = kStems[Next() % 8];
        const char* pszExtension = kExtensions[Next() % 8];
        std::snprintf(szLine, sizeof szLine, "%s %3u %-8s %-8s %12llu %s %2u %5s %s_%d%s%s\r\n", pszMode,
                      Next() % 30 + 1, "ftpuser", "ftpgroup", nSize, pszMonth, nDay, szYearOrTime, pszStem, i,
                      pszExtension, nKind == 1 ? " -> ../shared/target" : "");
        strListing += szLine;
    }
    return strListing;
}

void BM_ParseListing(benchmark::State& state) {
    const std::string strListing = MakeListing();
    for (auto _ : state) {
        CListingParser parser(kNow);
        for (std::size_t nOffset = 0; nOffset < strListing.size(); nOffset += 4096)
            parser.Feed(std::string_view(strListing).substr(nOffset, 4096));
        parser.Finish();
        benchmark::DoNotOptimize(parser.Entries().data());
        if (parser.Entries().size() != kLines)
            state.SkipWithError("wrong number of entries");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(strListing.size()));
}
BENCHMARK(BM_ParseListing)->Unit(benchmark::kMillisecond);

// The same with the per-line trace callback the connection installs.
void BM_ParseListingWithTrace(benchmark::State& state) {
    const std::string strListing = MakeListing();
    std::size_t nTraced = 0;
    for (auto _ : state) {
        CListingParser parser(kNow, [&nTraced](std::string_view line) { nTraced += line.size(); });
        for (std::size_t nOffset = 0; nOffset < strListing.size(); nOffset += 4096)
            parser.Feed(std::string_view(strListing).substr(nOffset, 4096));
        parser.Finish();
        benchmark::DoNotOptimize(parser.Entries().data());
    }
    benchmark::DoNotOptimize(nTraced);
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ParseListingWithTrace)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
