// Sorting a pane's rows: 100,000 rows of a generated folder, by each column in both directions, from
// the order a listing delivers them in (the folder's own, unrelated to any key). The rows stay where
// they were allocated; only the pointers move, as in the panes.

#include "local/FileItem.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;

// Mostly files, one in twenty a folder; names of varied length, many with a shared prefix so that the
// name comparison must read past it; a few dozen type texts as the window side fills them; sizes up
// to several GiB; dates over about thirty years.
std::vector<std::unique_ptr<CFileItem>> MakeRows() {
    static constexpr const char* kStems[] = {
        "IMG_", "Report ", "notes-", "a", "Quarterly Results (final) ", "libfoo.so.", "README", "_draft"};
    static constexpr const char* kExtensions[] = {".jpg",  ".txt", ".tar.gz", "",
                                                  ".HTML", ".pdf", ".cpp",    ".h"};
    static constexpr const char* kTypes[] = {"JPEG image",
                                             "Plain text document",
                                             "Tar archive (gzip-compressed)",
                                             "Binary",
                                             "HTML document",
                                             "PDF document",
                                             "C++ source",
                                             "C header"};
    std::vector<std::unique_ptr<CFileItem>> arrRows;
    arrRows.reserve(kRows + 1);
    auto pParent = std::make_unique<CFileItem>();
    pParent->m_strName = "..";
    pParent->m_bFolder = true;
    pParent->m_strType = "Folder";
    std::uint32_t nSeed = 12345;
    auto Next = [&nSeed]() {
        nSeed = nSeed * 1103515245u + 12345u;
        return nSeed >> 8;
    };
    char szName[96];
    for (int i = 0; i < kRows; ++i) {
        auto pItem = std::make_unique<CFileItem>();
        pItem->m_bFolder = Next() % 20 == 0;
        const unsigned nKind = Next() % 8;
        std::snprintf(szName, sizeof szName, "%s%u%s", kStems[nKind], Next() % 1000000,
                      pItem->m_bFolder ? "" : kExtensions[nKind]);
        pItem->m_strName = szName;
        pItem->m_strType = pItem->m_bFolder ? "Folder" : kTypes[Next() % 8];
        pItem->m_nSize = pItem->m_bFolder ? 0
                                          : (Next() % 8 == 0 ? static_cast<std::uint64_t>(Next()) * 977
                                                             : Next() % 1000000);
        pItem->m_nModified = 946684800 + static_cast<std::int64_t>(Next()) * 60; // from 2000 on
        arrRows.push_back(std::move(pItem));
        if (i == kRows / 2)
            arrRows.push_back(std::move(pParent)); // ".." is wherever the folder puts it
    }
    return arrRows;
}

const char* ColumnName(int nColumn) {
    static constexpr const char* kNames[] = {"name", "size", "type", "modified"};
    return kNames[nColumn];
}

// Arguments: the column, then 1 for ascending and 0 for descending.
void BM_SortRows(benchmark::State& state) {
    const int nColumn = static_cast<int>(state.range(0));
    const bool bAscending = state.range(1) != 0;
    const std::vector<std::unique_ptr<CFileItem>> arrRows = MakeRows();
    std::vector<CFileItem*> arrListed;
    for (const auto& pItem : arrRows)
        arrListed.push_back(pItem.get());
    std::vector<CFileItem*> arrSorted;
    for (auto _ : state) {
        state.PauseTiming();
        arrSorted = arrListed;
        state.ResumeTiming();
        SortItems(arrSorted, nColumn, bAscending);
        benchmark::DoNotOptimize(arrSorted.data());
    }
    if (arrSorted.empty() || arrSorted.front()->m_strName != "..")
        state.SkipWithError("\"..\" is not the first row");
    state.SetLabel(std::string(ColumnName(nColumn)) + (bAscending ? " ascending" : " descending"));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(arrSorted.size()));
}
BENCHMARK(BM_SortRows)->ArgsProduct({{0, 1, 2, 3}, {1, 0}})->Unit(benchmark::kMillisecond);

// A column click on a pane already sorted by name: the ties of the new key come in name order.
void BM_ResortFromName(benchmark::State& state) {
    const int nColumn = static_cast<int>(state.range(0));
    const std::vector<std::unique_ptr<CFileItem>> arrRows = MakeRows();
    std::vector<CFileItem*> arrByName;
    for (const auto& pItem : arrRows)
        arrByName.push_back(pItem.get());
    SortItems(arrByName, FILEVIEW_COLUMN_NAME, true);
    std::vector<CFileItem*> arrSorted;
    for (auto _ : state) {
        state.PauseTiming();
        arrSorted = arrByName;
        state.ResumeTiming();
        SortItems(arrSorted, nColumn, true);
        benchmark::DoNotOptimize(arrSorted.data());
    }
    state.SetLabel(std::string("name, then ") + ColumnName(nColumn));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(arrSorted.size()));
}
BENCHMARK(BM_ResortFromName)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
