#include "ScopedTimeZone.h"
#include "local/FileFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

struct SPatternCase {
    const char* pszCase;
    const char* pszName;
    const char* pszPatterns;
    bool bExclude;
    bool bExpected;
};

TEST(MatchPatternList, ItemsInOrderUntilAMatchOrAnEmptyItem) {
    const SPatternCase arrCases[] = {
        // Empty lists.
        {"empty list includes everything", "a.txt", "", false, true},
        {"empty list excludes nothing", "a.txt", "", true, false},
        {"list of blanks is empty: includes", "a.txt", " \t ", false, true},
        {"list of blanks is empty: excludes nothing", "a.txt", " \t ", true, false},
        {"single separator includes", "a.txt", ";", false, true},
        {"single separator excludes nothing", "a.txt", ";", true, false},
        // One item.
        {"include item matches", "b.txt", "*.txt", false, true},
        {"include item fails", "b.doc", "*.txt", false, false},
        {"exclude item matches", "a.txt", "a*", true, true},
        {"exclude item fails", "b.txt", "a*", true, false},
        {"items compare without case", "B.TXT", "*.txt", false, true},
        {"items follow the matcher: a star takes dots too", "1.5.0.txt", "*.txt", false, true},
        // Several items.
        {"second item matches", "b.txt", "*.doc;*.txt", false, true},
        {"no item matches", "c.jpg", "*.doc;*.txt", false, false},
        {"no exclude item matches", "c.jpg", "a*;b*", true, false},
        {"items are trimmed", "x.doc", " *.txt ;\t*.doc ", false, true},
        // An empty item ends the scan.
        {"include list ending in ';' takes every name", "x.doc", "*.txt;", false, true},
        {"exclude list ending in ';' still excludes what matched before", "a.txt", "a*;", true, true},
        {"exclude list ending in ';' excludes nothing else", "b.txt", "a*;", true, false},
        {"include list starting with ';' takes every name", "x.doc", ";*.txt", false, true},
        {"exclude list starting with ';' excludes nothing", "a.txt", ";a*", true, false},
        {"exclude: items after ';;' are never reached", "b.txt", "*.doc;;*.txt", true, false},
        {"exclude: an item of blanks ends the scan too", "b.txt", "*.doc; ;*.txt", true, false},
        {"exclude: a match before ';;' counts", "b.doc", "*.doc;;*.txt", true, true},
    };
    for (const SPatternCase& c : arrCases)
        EXPECT_EQ(MatchPatternList(c.pszName, c.pszPatterns, c.bExclude), c.bExpected)
            << c.pszCase << ": \"" << c.pszName << "\" against \"" << c.pszPatterns << "\""
            << (c.bExclude ? " (exclude)" : " (include)");
}

struct SAttributeCase {
    const char* pszName;
    bool bWritable;
    std::uint32_t nExpected;
};

TEST(FileFilterAttributes, HiddenByLeadingDotReadOnlyByWritability) {
    const SAttributeCase arrCases[] = {
        {"plain.txt", true, 0},
        {".profile", true, LOCAL_ATTRIBUTE_HIDDEN},
        {"locked.txt", false, LOCAL_ATTRIBUTE_READONLY},
        {".locked", false, LOCAL_ATTRIBUTE_HIDDEN | LOCAL_ATTRIBUTE_READONLY},
        {"ends.in.dot.", true, 0},
        {"", true, 0},
    };
    for (const SAttributeCase& c : arrCases)
        EXPECT_EQ(GetLocalAttributes(c.pszName, c.bWritable), c.nExpected)
            << "\"" << c.pszName << "\"" << (c.bWritable ? " writable" : " read-only");
}

// The filter a case starts from: the defaults changed by one set-up function.
using FilterSetUp = void (*)(SFileFilter&);

void Defaults(SFileFilter&) {}
void TextOnlyButA(SFileFilter& filter) {
    filter.m_strInclude = "*.txt";
    filter.m_strExclude = "a*";
}
void IncludeEndsInSeparator(SFileFilter& filter) {
    filter.m_strInclude = "*.txt;";
}
void NoFolders(SFileFilter& filter) {
    filter.m_bShowFolders = false;
}
void NoHidden(SFileFilter& filter) {
    filter.m_bShowHidden = false;
}
void NoReadOnly(SFileFilter& filter) {
    filter.m_bShowReadOnly = false;
}
void NoNormal(SFileFilter& filter) {
    filter.m_bShowNormal = false;
}
void NoSystem(SFileFilter& filter) {
    filter.m_bShowSystem = false;
}
void NoArchive(SFileFilter& filter) {
    filter.m_bShowArchive = false;
}
// Everything off but what the ".." and folder rules need none of.
void AllOff(SFileFilter& filter) {
    filter.m_strInclude = "nothing-matches";
    filter.m_strExclude = "*";
    filter.m_bShowArchive = filter.m_bShowHidden = filter.m_bShowNormal = false;
    filter.m_bShowReadOnly = filter.m_bShowSystem = false;
    filter.m_bUseDateFilter = true;
    filter.m_timeFrom = 1000;
    filter.m_timeTo = 999;
    filter.m_nSizeAbove = 100;
    filter.m_nSizeBelow = 1;
}
void DateRange(SFileFilter& filter) {
    filter.m_bUseDateFilter = true;
    filter.m_timeFrom = 1000;
    filter.m_timeTo = 2000;
}
void DateRangeKeptWhileOff(SFileFilter& filter) {
    DateRange(filter);
    filter.m_bUseDateFilter = false;
}
void DateRangeAfter2038(SFileFilter& filter) {
    filter.m_bUseDateFilter = true;
    filter.m_timeFrom = 2147483648;
    filter.m_timeTo = 4102444800; // 2100-01-01
}
void SizeAbove1KB(SFileFilter& filter) {
    filter.m_nSizeAbove = 1;
}
void SizeBelow2KB(SFileFilter& filter) {
    filter.m_nSizeBelow = 2;
}
void SizeFrom1To2KB(SFileFilter& filter) {
    filter.m_nSizeAbove = 1;
    filter.m_nSizeBelow = 2;
}
void SizeAbove4GiB(SFileFilter& filter) {
    filter.m_nSizeAbove = 4 * 1024 * 1024;
}
void SizeBoundsTooLargeForBytes(SFileFilter& filter) {
    filter.m_nSizeBelow = UINT64_MAX;
}
void SizeAboveTooLargeForBytes(SFileFilter& filter) {
    filter.m_nSizeAbove = UINT64_MAX / 1024 + 1;
}

constexpr std::uint32_t kHidden = LOCAL_ATTRIBUTE_HIDDEN;
constexpr std::uint32_t kReadOnly = LOCAL_ATTRIBUTE_READONLY;
constexpr std::uint32_t kSystem = LOCAL_ATTRIBUTE_SYSTEM;
constexpr std::uint32_t kArchive = LOCAL_ATTRIBUTE_ARCHIVE;

struct SLocalCase {
    const char* pszCase;
    FilterSetUp fnSetUp;
    const char* pszName;
    bool bFolder;
    std::uint32_t nAttributes;
    std::int64_t nModified;
    std::uint64_t nSize;
    bool bExpected;
};

TEST(FileFilterLocal, EntriesAsThePaneListsThem) {
    const SLocalCase arrCases[] = {
        // The defaults list everything but ".".
        {"defaults: plain file", Defaults, "b.txt", false, 0, 0, 0, true},
        {"defaults: hidden read-only file", Defaults, ".x", false, kHidden | kReadOnly, 0, 0, true},
        {"defaults: system and archive", Defaults, "x", false, kSystem | kArchive, 0, 0, true},
        {"defaults: no date filter", Defaults, "x", false, 0, -5000000000, 0, true},
        {"defaults: no size range", Defaults, "x", false, 0, 0, 20 * kGiB, true},
        {"defaults: folder", Defaults, "src", true, 0, 0, 0, true},
        {"defaults: parent", Defaults, "..", true, 0, 0, 0, true},
        {"'.' never, as a folder", Defaults, ".", true, kHidden, 0, 0, false},
        {"'.' never, whatever it is", Defaults, ".", false, 0, 0, 0, false},
        // ".." and folders are tested for nothing but the folder switch.
        {"'..' even with everything off", AllOff, "..", true, kHidden | kReadOnly, 0, 4096, true},
        {"'..' even without folders", NoFolders, "..", true, 0, 0, 0, true},
        {"folder passes every file test", AllOff, ".git", true, kHidden | kReadOnly, 0, 4096, true},
        {"folders off hides a folder", NoFolders, "src", true, 0, 0, 0, false},
        {"folders off hides a hidden folder", NoFolders, ".git", true, kHidden, 0, 0, false},
        {"folders off leaves files", NoFolders, "b.txt", false, 0, 0, 0, true},
        {"everything off hides a file", AllOff, "nothing-matches", false, 0, 1000, 0, false},
        // Names.
        {"*.txt but not a*: b.txt", TextOnlyButA, "b.txt", false, 0, 0, 0, true},
        {"*.txt but not a*: a.txt", TextOnlyButA, "a.txt", false, 0, 0, 0, false},
        {"*.txt but not a*: b.doc", TextOnlyButA, "b.doc", false, 0, 0, 0, false},
        {"*.txt but not a*: a folder", TextOnlyButA, "archive", true, 0, 0, 0, true},
        {"include ending in ';': any file", IncludeEndsInSeparator, "x.doc", false, 0, 0, 0, true},
        // Attributes: each one a file has must be shown.
        {"hidden off: hidden file", NoHidden, ".profile", false, kHidden, 0, 0, false},
        {"hidden off: hidden read-only file, read-only on", NoHidden, ".lock", false, kHidden | kReadOnly, 0,
         0, false},
        {"hidden off: read-only file", NoHidden, "lock", false, kReadOnly, 0, 0, true},
        {"hidden off: plain file", NoHidden, "b.txt", false, 0, 0, 0, true},
        {"read-only off: read-only file", NoReadOnly, "lock", false, kReadOnly, 0, 0, false},
        {"read-only off: hidden read-only file", NoReadOnly, ".lock", false, kHidden | kReadOnly, 0, 0,
         false},
        {"read-only off: hidden file", NoReadOnly, ".profile", false, kHidden, 0, 0, true},
        {"none off: plain file", NoNormal, "b.txt", false, 0, 0, 0, false},
        {"none off: hidden file", NoNormal, ".profile", false, kHidden, 0, 0, true},
        {"none off: read-only file", NoNormal, "lock", false, kReadOnly, 0, 0, true},
        {"none off: folder", NoNormal, "src", true, 0, 0, 0, true},
        {"system off: system file", NoSystem, "x", false, kSystem, 0, 0, false},
        {"system off: plain file", NoSystem, "x", false, 0, 0, 0, true},
        {"archive off: archive file", NoArchive, "x", false, kArchive, 0, 0, false},
        {"archive off: hidden file", NoArchive, ".x", false, kHidden, 0, 0, true},
        // Dates: both bounds included, whole seconds.
        {"date: first second", DateRange, "x", false, 0, 1000, 0, true},
        {"date: last second", DateRange, "x", false, 0, 2000, 0, true},
        {"date: a second early", DateRange, "x", false, 0, 999, 0, false},
        {"date: a second late", DateRange, "x", false, 0, 2001, 0, false},
        {"date: folder outside the range", DateRange, "src", true, 0, 5, 0, true},
        {"date: range kept while off", DateRangeKeptWhileOff, "x", false, 0, 5, 0, true},
        {"date: after 2038 inside", DateRangeAfter2038, "x", false, 0, 3000000000, 0, true},
        {"date: after 2038, before the range", DateRangeAfter2038, "x", false, 0, 2147483647, 0, false},
        // Sizes: KB bounds against the byte count, both included.
        {"above 1 KB: 1023 bytes", SizeAbove1KB, "x", false, 0, 0, 1023, false},
        {"above 1 KB: 1024 bytes", SizeAbove1KB, "x", false, 0, 0, 1024, true},
        {"above 1 KB: empty file", SizeAbove1KB, "x", false, 0, 0, 0, false},
        {"above 1 KB: folder", SizeAbove1KB, "src", true, 0, 0, 0, true},
        {"below 2 KB: 2048 bytes", SizeBelow2KB, "x", false, 0, 0, 2048, true},
        {"below 2 KB: 2049 bytes", SizeBelow2KB, "x", false, 0, 0, 2049, false},
        {"below 2 KB: empty file", SizeBelow2KB, "x", false, 0, 0, 0, true},
        {"below 2 KB: folder of 4096 bytes", SizeBelow2KB, "src", true, 0, 0, 4096, true},
        {"1 to 2 KB: 1500 bytes", SizeFrom1To2KB, "x", false, 0, 0, 1500, true},
        {"1 to 2 KB: 3000 bytes", SizeFrom1To2KB, "x", false, 0, 0, 3000, false},
        {"1 to 2 KB: 1000 bytes", SizeFrom1To2KB, "x", false, 0, 0, 1000, false},
        {"above 4 GiB: exactly 4 GiB", SizeAbove4GiB, "x", false, 0, 0, 4 * kGiB, true},
        {"above 4 GiB: a byte less", SizeAbove4GiB, "x", false, 0, 0, 4 * kGiB - 1, false},
        {"below a bound beyond 64-bit bytes", SizeBoundsTooLargeForBytes, "x", false, 0, 0, UINT64_MAX, true},
        {"above a bound beyond 64-bit bytes", SizeAboveTooLargeForBytes, "x", false, 0, 0, UINT64_MAX, false},
    };
    for (const SLocalCase& c : arrCases) {
        SFileFilter filter;
        c.fnSetUp(filter);
        EXPECT_EQ(filter.PassesLocal(c.pszName, c.bFolder, c.nAttributes, c.nModified, c.nSize), c.bExpected)
            << c.pszCase;
    }
}

CFileStatus MakeEntry(const char* pszName, bool bFolder, std::int64_t nModified = 0,
                      std::uint64_t nSize = 0) {
    CFileStatus entry;
    entry.m_szFullName = pszName;
    entry.m_attribute = bFolder ? FILE_ATTRIBUTE_FOLDER : 0;
    entry.m_ctime = entry.m_mtime = entry.m_atime = nModified;
    entry.m_size = nSize;
    return entry;
}

struct SFtpCase {
    const char* pszCase;
    FilterSetUp fnSetUp;
    CFileStatus entry;
    bool bExpected;
};

TEST(FileFilterFtp, EntriesOfARemoteListing) {
    CFileStatus modifiedInRangeOnly = MakeEntry("x", false, 1500);
    modifiedInRangeOnly.m_ctime = modifiedInRangeOnly.m_atime = 5;
    CFileStatus modifiedOutOfRangeOnly = MakeEntry("x", false, 5);
    modifiedOutOfRangeOnly.m_ctime = modifiedOutOfRangeOnly.m_atime = 1500;

    const SFtpCase arrCases[] = {
        {"defaults: file", Defaults, MakeEntry("b.txt", false), true},
        {"defaults: folder", Defaults, MakeEntry("pub", true), true},
        {"defaults: hidden-looking name", Defaults, MakeEntry(".htaccess", false), true},
        {"server's '.' never", Defaults, MakeEntry(".", true), false},
        {"server's '..' never", Defaults, MakeEntry("..", true), false},
        {"server's '..' never, even as a file", Defaults, MakeEntry("..", false), false},
        {"folders off hides a folder", NoFolders, MakeEntry("pub", true), false},
        {"folders off leaves files", NoFolders, MakeEntry("b.txt", false), true},
        {"folder passes every file test", AllOff, MakeEntry("pub", true, 0, 4096), true},
        {"*.txt but not a*: b.txt", TextOnlyButA, MakeEntry("b.txt", false), true},
        {"*.txt but not a*: a.txt", TextOnlyButA, MakeEntry("a.txt", false), false},
        {"*.txt but not a*: folder", TextOnlyButA, MakeEntry("incoming", true), true},
        {"include ending in ';': any file", IncludeEndsInSeparator, MakeEntry("x.doc", false), true},
        {"attribute switches do not apply: hidden off", NoHidden, MakeEntry(".htaccess", false), true},
        {"attribute switches do not apply: none off", NoNormal, MakeEntry("b.txt", false), true},
        {"date: first second", DateRange, MakeEntry("x", false, 1000), true},
        {"date: last second", DateRange, MakeEntry("x", false, 2000), true},
        {"date: a second early", DateRange, MakeEntry("x", false, 999), false},
        {"date: a second late", DateRange, MakeEntry("x", false, 2001), false},
        {"date: the modification time decides", DateRange, modifiedInRangeOnly, true},
        {"date: other times do not", DateRange, modifiedOutOfRangeOnly, false},
        {"size: below 2 KB, 2049 bytes", SizeBelow2KB, MakeEntry("x", false, 0, 2049), false},
        {"size: above 4 GiB, 5 GiB", SizeAbove4GiB, MakeEntry("x", false, 0, 5 * kGiB), true},
        {"size: above 4 GiB, 4 GiB less a byte", SizeAbove4GiB, MakeEntry("x", false, 0, 4 * kGiB - 1),
         false},
        {"size: folder", SizeBelow2KB, MakeEntry("pub", true, 0, 4096), true},
    };
    for (const SFtpCase& c : arrCases) {
        SFileFilter filter;
        c.fnSetUp(filter);
        EXPECT_EQ(filter.PassesFtp(c.entry), c.bExpected) << c.pszCase;
    }
}

// Seconds since 1970 of a wall-clock time in the zone in force.
std::int64_t Local(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) {
    std::tm tm{};
    tm.tm_year = nYear - 1900;
    tm.tm_mon = nMonth - 1;
    tm.tm_mday = nDay;
    tm.tm_hour = nHour;
    tm.tm_min = nMinute;
    tm.tm_sec = nSecond;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

// The range offered first: from the start of the same day a month before to the end of today, on
// the local clock, across year ends, short months and changes of summer time.
TEST(FileFilterDates, DefaultRangeIsTheLastMonthInWholeDays) {
    struct SCase {
        const char* pszCase;
        const char* pszZone;
        int arrNow[6];
        int arrFrom[3]; // year, month, day of the start, at 00:00:00
    };
    const SCase arrCases[] = {
        {"mid-month", "UTC0", {2026, 5, 15, 10, 30, 0}, {2026, 4, 15}},
        {"into the year before", "UTC0", {2026, 1, 10, 0, 0, 1}, {2025, 12, 10}},
        {"31 March, no 31 February", "UTC0", {2026, 3, 31, 12, 0, 0}, {2026, 2, 28}},
        {"leap year", "UTC0", {2024, 3, 30, 12, 0, 0}, {2024, 2, 29}},
        {"31 May, 30 April", "UTC0", {2026, 5, 31, 23, 59, 59}, {2026, 4, 30}},
        {"east of UTC, just after midnight", "XST-8", {2026, 7, 1, 0, 5, 0}, {2026, 6, 1}},
        {"west of UTC, late evening", "XST+5", {2026, 7, 1, 23, 0, 0}, {2026, 6, 1}},
        {"summer time began in the month",
         "CET-1CEST,M3.5.0,M10.5.0/3",
         {2026, 4, 15, 12, 0, 0},
         {2026, 3, 15}},
        {"summer time ended in the month",
         "CET-1CEST,M3.5.0,M10.5.0/3",
         {2026, 11, 2, 8, 0, 0},
         {2026, 10, 2}},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszCase);
        CScopedTimeZone zone(c.pszZone);
        const std::int64_t timeNow =
            Local(c.arrNow[0], c.arrNow[1], c.arrNow[2], c.arrNow[3], c.arrNow[4], c.arrNow[5]);
        EXPECT_EQ(GetDefaultFilterDateFrom(timeNow),
                  Local(c.arrFrom[0], c.arrFrom[1], c.arrFrom[2], 0, 0, 0));
        EXPECT_EQ(GetDefaultFilterDateTo(timeNow), Local(c.arrNow[0], c.arrNow[1], c.arrNow[2], 23, 59, 59));
    }
}

TEST(FileFilterDates, WithoutATimeTheRangeEndsWithToday) {
    const std::int64_t nBefore = std::time(nullptr);
    const std::int64_t nTo = GetDefaultFilterDateTo();
    const std::int64_t nAfter = std::time(nullptr);
    EXPECT_GE(nTo, nBefore);
    EXPECT_LE(nTo, nAfter + 24 * 3600);
    EXPECT_TRUE(nTo == GetDefaultFilterDateTo(nBefore) || nTo == GetDefaultFilterDateTo(nAfter));
    const std::int64_t nFrom = GetDefaultFilterDateFrom();
    EXPECT_TRUE(nFrom == GetDefaultFilterDateFrom(nBefore) || nFrom == GetDefaultFilterDateFrom(nAfter));
}

} // namespace
