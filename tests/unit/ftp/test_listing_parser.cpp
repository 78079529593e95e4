#include "ScopedTimeZone.h"
#include "ftp/ListingParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

// Central Europe with its daylight-saving rules, written out so that no zone file is needed.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

struct SWallClock {
    int nYear, nMonth, nDay, nHour = 0, nMinute = 0;
};

// The expected value, from the C library. mktime() with tm_isdst -1 is left to guess in the hour that a
// change of daylight-saving time skips or repeats (glibc's guess depends on earlier calls), so the flag
// is given each way: a time shown under one flag only is that one; a repeated time is its earlier
// occurrence; a skipped time is read as standard time.
std::int64_t Local(const SWallClock& w) {
    std::optional<std::int64_t> arrShown[2];
    std::int64_t nStandard = 0;
    for (int nDst : {0, 1}) {
        std::tm tm{};
        tm.tm_year = w.nYear - 1900;
        tm.tm_mon = w.nMonth - 1;
        tm.tm_mday = w.nDay;
        tm.tm_hour = w.nHour;
        tm.tm_min = w.nMinute;
        tm.tm_isdst = nDst;
        const auto t = static_cast<std::int64_t>(std::mktime(&tm));
        if (nDst == 0)
            nStandard = t;
        if (tm.tm_isdst == nDst && tm.tm_mday == w.nDay && tm.tm_hour == w.nHour && tm.tm_min == w.nMinute)
            arrShown[nDst] = t;
    }
    if (arrShown[0] && arrShown[1])
        return std::min(*arrShown[0], *arrShown[1]);
    if (arrShown[1])
        return *arrShown[1];
    if (arrShown[0])
        return *arrShown[0];
    return nStandard;
}

std::string FileLine(const std::string& strName, const std::string& strDate = "Jan 1 2020") {
    return "-rw-r--r-- 1 user group 100 " + strDate + " " + strName;
}

std::vector<std::string> Names(const CFileStatusArray& arrEntries) {
    std::vector<std::string> arrNames;
    for (const CFileStatus& entry : arrEntries)
        arrNames.push_back(entry.m_szFullName);
    return arrNames;
}

void ExpectSameEntry(const CFileStatus& actual, const CFileStatus& expected) {
    EXPECT_EQ(actual.m_szFullName, expected.m_szFullName);
    EXPECT_EQ(actual.m_strLinkTarget, expected.m_strLinkTarget);
    EXPECT_EQ(actual.m_size, expected.m_size);
    EXPECT_EQ(actual.m_attribute, expected.m_attribute);
    EXPECT_EQ(actual.m_mtime, expected.m_mtime);
    EXPECT_EQ(actual.m_ctime, expected.m_ctime);
    EXPECT_EQ(actual.m_atime, expected.m_atime);
}

TEST(ParseListLine, FieldsNamesAndDates) {
    const CScopedTimeZone zone(kBerlin);
    const std::int64_t nNow = Local({2026, 1, 2, 12, 0});
    struct SCase {
        const char* pszName;
        std::string strLine;
        bool bFolder;
        std::uint64_t nSize;
        std::string strEntryName;
        std::string strLinkTarget;
        std::optional<SWallClock> time; // none: the date does not parse and the times are 0
    };
    const SCase arrCases[] = {
        {"folder with a year", "drwxr-xr-x 2 user group 4096 Jan 5 2004 docs", true, 4096, "docs", "",
         SWallClock{2004, 1, 5}},
        {"name keeps its double blank", "-rw-r--r--   1 user    group     1234 Mar 10 12:34 my  file.txt",
         false, 1234, "my  file.txt", "", SWallClock{2025, 3, 10, 12, 34}},
        {"name keeps a trailing blank", "-rw-r--r-- 1 u g 1 Jan 1 2000 name ", false, 1, "name ", "",
         SWallClock{2000, 1, 1}},
        // ls and vsftpd put exactly one blank between the time or year and the name.
        {"name keeps a leading blank after a year",
         "-rw-r--r--    1 1000     1000           13 Jan 05  2004  lead.txt", false, 13, " lead.txt", "",
         SWallClock{2004, 1, 5}},
        {"name keeps leading blanks after a time", "-rw-r--r-- 1 u g 1 Mar 10 12:34   two.txt", false, 1,
         "  two.txt", "", SWallClock{2025, 3, 10, 12, 34}},
        {"folder with a leading blank", "drwxr-xr-x 2 u g 6 Jan 5 2004  lead", true, 6, " lead", "",
         SWallClock{2004, 1, 5}},
        {"link with a leading blank", "lrwxrwxrwx 1 u g 7 Jan 1 2000  link -> target", false, 7, " link",
         "target", SWallClock{2000, 1, 1}},
        {"symbolic link is cut at the arrow", "lrwxrwxrwx 1 u g 7 Jan 1 2000 link -> target", false, 7,
         "link", "target", SWallClock{2000, 1, 1}},
        {"link target holding an arrow", "lrwxrwxrwx 1 u g 7 Jan 1 2000 a b -> c -> d", false, 7, "a b",
         "c -> d", SWallClock{2000, 1, 1}},
        {"arrow in a plain file's name stays", "-rw-r--r-- 1 u g 7 Jan 1 2000 a -> b", false, 7, "a -> b", "",
         SWallClock{2000, 1, 1}},
        {"Windows folder", "01-05-04  10:30AM       <DIR>          docs", true, 0, "docs", "",
         SWallClock{2004, 1, 5, 10, 30}},
        {"Windows file, name with blanks", "12-31-99  11:59PM              1234 my  report.txt", false, 1234,
         "my  report.txt", "", SWallClock{1999, 12, 31, 23, 59}},
        {"Windows four-digit year, 24-hour clock", "07-04-2030  00:05  7 x", false, 7, "x", "",
         SWallClock{2030, 7, 4, 0, 5}},
        // IIS pads the size to end in a fixed column and "<DIR>" to the same width, then one blank:
        // blanks after that belong to the name.
        {"Windows file with a leading blank", "01-05-04  10:30AM                 1234  lead.txt", false, 1234,
         " lead.txt", "", SWallClock{2004, 1, 5, 10, 30}},
        {"Windows folder with a leading blank", "01-05-04  10:30AM       <DIR>           lead", true, 0,
         " lead", "", SWallClock{2004, 1, 5, 10, 30}},
        {"Windows four-digit year, folder with two leading blanks",
         "01-05-2004  10:30AM       <DIR>            two", true, 0, "  two", "",
         SWallClock{2004, 1, 5, 10, 30}},
        {"Windows 24-hour folder", "05-27-11  09:31       <DIR>          3", true, 0, "3", "",
         SWallClock{2011, 5, 27, 9, 31}},
        {"Windows name of blanks and a letter", "01-05-04  10:30AM    7   x", false, 7, "  x", "",
         SWallClock{2004, 1, 5, 10, 30}},
        {"Windows 12 AM is midnight, 12 PM noon", "02-29-04  12:00am  <dir>  a", true, 0, "a", "",
         SWallClock{2004, 2, 29, 0, 0}},
        {"Windows noon", "03-01-04  12:15PM  5 b", false, 5, "b", "", SWallClock{2004, 3, 1, 12, 15}},
        {"Windows line without a name is a file named by the line", "01-05-04  10:30AM  <DIR>", false, 0,
         "01-05-04  10:30AM  <DIR>", "", std::nullopt},
        {"Windows date that cannot be is not a Windows line", "02-30-04  10:30AM  <DIR>  x", false, 0,
         "02-30-04  10:30AM  <DIR>  x", "", std::nullopt},
        {"13 PM is not a Windows time", "01-05-04  13:30PM  1 x", false, 0, "01-05-04  13:30PM  1 x", "",
         std::nullopt},
        {"a size that is no number is not a Windows line", "01-05-04  10:30AM  12k x", false, 0,
         "01-05-04  10:30AM  12k x", "", std::nullopt},
        {"eight fields without a name: a file, date still read", "drwxr-xr-x 2 user group 4096 Jan 5 2004",
         false, 4096, "drwxr-xr-x 2 user group 4096 Jan 5 2004", "", SWallClock{2004, 1, 5}},
        {"year 1969 is kept", "-rw-r--r-- 1 u g 1 Dec 31 1969 old", false, 1, "old", "",
         SWallClock{1969, 12, 31}},
        {"year 2037 is kept", "-rw-r--r-- 1 u g 1 Jan 1 2037 new", false, 1, "new", "",
         SWallClock{2037, 1, 1}},
        {"past 2038 is kept", "-rw-r--r-- 1 u g 1 Jul 4 2100 far", false, 1, "far", "",
         SWallClock{2100, 7, 4}},
        {"5 GiB size", "-rw-r--r-- 1 u g 5368709120 Jan 1 2020 big.iso", false, 5368709120ull, "big.iso", "",
         SWallClock{2020, 1, 1}},
        {"largest 64-bit size", "-rw-r--r-- 1 u g 18446744073709551615 Jan 1 2020 huge", false,
         18446744073709551615ull, "huge", "", SWallClock{2020, 1, 1}},
        {"size past 64 bits is 0", "-rw-r--r-- 1 u g 18446744073709551616 Jan 1 2020 over", false, 0, "over",
         "", SWallClock{2020, 1, 1}},
        {"size that is not a number is 0", "-rw-r--r-- 1 u g 12k Jan 1 2020 x", false, 0, "x", "",
         SWallClock{2020, 1, 1}},
        {"month names in any case", "-rw-r--r-- 1 u g 1 DEC 24 2019 x", false, 1, "x", "",
         SWallClock{2019, 12, 24}},
        {"full month name", "-rw-r--r-- 1 u g 1 september 9 2019 x", false, 1, "x", "",
         SWallClock{2019, 9, 9}},
        {"unknown month", "-rw-r--r-- 1 u g 1 Foo 5 2004 x", false, 1, "x", "", std::nullopt},
        {"month name with junk after it", "-rw-r--r-- 1 u g 1 Janx 5 2004 x", false, 1, "x", "",
         std::nullopt},
        {"day past the month's end", "-rw-r--r-- 1 u g 1 Feb 30 2004 x", false, 1, "x", "", std::nullopt},
        {"February 29 of a leap year", "-rw-r--r-- 1 u g 1 Feb 29 2004 x", false, 1, "x", "",
         SWallClock{2004, 2, 29}},
        {"day 0", "-rw-r--r-- 1 u g 1 Feb 0 2004 x", false, 1, "x", "", std::nullopt},
        {"hour 24", "-rw-r--r-- 1 u g 1 Feb 1 24:00 x", false, 1, "x", "", std::nullopt},
        {"minute 60", "-rw-r--r-- 1 u g 1 Feb 1 23:60 x", false, 1, "x", "", std::nullopt},
        {"two-digit year", "-rw-r--r-- 1 u g 1 Feb 1 04 x", false, 1, "x", "", std::nullopt},
        {"tabs separate fields too", "-rw-r--r--\t1 u g\t10 Jan 5 2004\ttabbed", false, 10, "tabbed", "",
         SWallClock{2004, 1, 5}},
        {"leading blanks are skipped", "  drwxr-xr-x 2 u g 0 Jan 5 2004 d", true, 0, "d", "",
         SWallClock{2004, 1, 5}},
        {"CR LF at the end is not part of the name", "-rw-r--r-- 1 u g 1 Jan 1 2020 x\r\n", false, 1, "x", "",
         SWallClock{2020, 1, 1}},
        {"bytes of the name are kept", "-rw-r--r-- 1 u g 1 Jan 1 2020 \xe4\xb8\xad\xe6\x96\x87.txt", false, 1,
         "\xe4\xb8\xad\xe6\x96\x87.txt", "", SWallClock{2020, 1, 1}},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        CFileStatus entry;
        entry._m_padding = 0x5A;
        EXPECT_TRUE(ParseListLine(c.strLine, entry, nNow));
        EXPECT_EQ(entry.m_attribute, c.bFolder ? FILE_ATTRIBUTE_FOLDER : 0);
        EXPECT_EQ(entry.m_size, c.nSize);
        EXPECT_EQ(entry.m_szFullName, c.strEntryName);
        EXPECT_EQ(entry.m_strLinkTarget, c.strLinkTarget);
        const std::int64_t nExpected = c.time ? Local(*c.time) : 0;
        EXPECT_EQ(entry.m_mtime, nExpected);
        EXPECT_EQ(entry.m_ctime, nExpected);
        EXPECT_EQ(entry.m_atime, nExpected);
        EXPECT_EQ(entry._m_padding, 0x5A) << "the pad byte is never set by the parser";
    }
}

TEST(ParseListLine, TimesAreSecondsSince1970Utc) {
    const CScopedTimeZone zone("UTC0");
    struct SCase {
        const char* pszName;
        const char* pszDate;
        std::int64_t nExpected;
    };
    const SCase arrCases[] = {
        {"2004-01-05", "Jan 5 2004", 1073260800},
        {"the day before 1970 is negative", "Dec 31 1969", -86400},
        {"past 2038", "Jan 1 2040", 2208988800},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        CFileStatus entry;
        ParseListLine(FileLine("x", c.pszDate), entry, 1767225600);
        EXPECT_EQ(entry.m_mtime, c.nExpected);
    }
}

TEST(ParseListLine, DateWithoutYearTakesTheMostRecentYearNotAfterTomorrow) {
    const CScopedTimeZone zone(kBerlin);
    struct SCase {
        const char* pszName;
        SWallClock now;
        const char* pszDate;
        SWallClock expected;
    };
    const SCase arrCases[] = {
        {"last day of the old year", {2026, 1, 2, 12, 0}, "Dec 31 10:00", {2025, 12, 31, 10, 0}},
        {"later today", {2026, 1, 2, 12, 0}, "Jan 2 23:00", {2026, 1, 2, 23, 0}},
        {"tomorrow within a day", {2026, 1, 2, 12, 0}, "Jan 3 11:00", {2026, 1, 3, 11, 0}},
        {"tomorrow but more than a day ahead", {2026, 1, 2, 12, 0}, "Jan 3 13:00", {2025, 1, 3, 13, 0}},
        {"days ahead go to the year before", {2026, 1, 2, 12, 0}, "Jan 5 10:00", {2025, 1, 5, 10, 0}},
        {"New Year's Day seen on New Year's Eve", {2025, 12, 31, 20, 0}, "Jan 1 10:00", {2026, 1, 1, 10, 0}},
        {"summer date in winter", {2026, 1, 2, 12, 0}, "Jul 14 09:30", {2025, 7, 14, 9, 30}},
        {"February 29 goes back to a leap year", {2026, 1, 2, 12, 0}, "Feb 29 08:00", {2024, 2, 29, 8, 0}},
        {"one-digit hour", {2026, 6, 1, 12, 0}, "May 3 7:05", {2026, 5, 3, 7, 5}},
        // 24 hours after "now" the clocks show 13:00, having been put forward overnight.
        {"within a day across a change forward", {2024, 3, 30, 12, 0}, "Mar 31 12:30", {2024, 3, 31, 12, 30}},
        {"past a day across a change forward", {2024, 3, 30, 12, 0}, "Mar 31 13:30", {2023, 3, 31, 13, 30}},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        CFileStatus entry;
        ParseListLine(FileLine("x", c.pszDate), entry, Local(c.now));
        EXPECT_EQ(entry.m_mtime, Local(c.expected));
    }
}

TEST(ParseListLine, DaylightSavingChanges) {
    constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
    struct SCase {
        const char* pszName;
        const char* pszZone;
        const char* pszDate;
        SWallClock wall;        // the same date, for the tests' own conversion
        std::int64_t nExpected; // seconds since 1970 UTC
    };
    const SCase arrCases[] = {
        {"Berlin, midnight of the change forward",
         kBerlin,
         "Mar 31 2024",
         {2024, 3, 31},
         1711839600}, // 23:00Z
        {"Berlin, before the change forward", kBerlin, "Mar 31 01:30", {2024, 3, 31, 1, 30}, 1711845000},
        {"Berlin, skipped hour: the offset before",
         kBerlin,
         "Mar 31 02:30",
         {2024, 3, 31, 2, 30},
         1711848600},
        {"Berlin, after the change forward", kBerlin, "Mar 31 03:30", {2024, 3, 31, 3, 30}, 1711848600},
        {"Berlin, before the change back", kBerlin, "Oct 27 01:30", {2024, 10, 27, 1, 30}, 1729985400},
        {"Berlin, repeated hour: first occurrence",
         kBerlin,
         "Oct 27 02:30",
         {2024, 10, 27, 2, 30},
         1729989000},
        {"Berlin, after the change back", kBerlin, "Oct 27 03:30", {2024, 10, 27, 3, 30}, 1729996200},
        {"New York, skipped hour", kNewYork, "Mar 10 02:30", {2024, 3, 10, 2, 30}, 1710055800},
        {"New York, repeated hour", kNewYork, "Nov 3 01:30", {2024, 11, 3, 1, 30}, 1730611800},
        {"New York, after the change back", kNewYork, "Nov 3 02:30", {2024, 11, 3, 2, 30}, 1730619000},
    };
    constexpr std::int64_t kNow = 1733011200; // 2024-12-01 00:00Z
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        const CScopedTimeZone zone(c.pszZone);
        // Other hours of the change days first, so that the result does not depend on what came before.
        CListingParser parser(kNow);
        for (const char* pszDate : {"Mar 31 12:00", "Oct 27 12:00", "Nov 3 12:00", "Mar 10 12:00", c.pszDate})
            parser.Feed(FileLine("x", pszDate) + "\n");
        ASSERT_EQ(parser.Entries().size(), 5u);
        EXPECT_EQ(parser.Entries().back().m_mtime, c.nExpected);
        CFileStatus single;
        ParseListLine(FileLine("x", c.pszDate), single, kNow);
        EXPECT_EQ(single.m_mtime, c.nExpected);
        EXPECT_EQ(Local(c.wall), c.nExpected) << "the tests' own conversion agrees";
    }
}

TEST(ParseListLine, ReusedRecordKeepsNothingOfThePreviousLine) {
    CFileStatus entry;
    ParseListLine("lrwxrwxrwx 1 u g 7 Jan 1 2000 link -> target", entry, 1767225600);
    ASSERT_NE(entry.m_mtime, 0);
    ParseListLine("-rw-r--r-- 1 u g 1 Foo 5 2004 plain", entry, 1767225600);
    EXPECT_EQ(entry.m_mtime, 0) << "a date that does not parse gives 0, not the last line's time";
    EXPECT_EQ(entry.m_ctime, 0);
    EXPECT_EQ(entry.m_atime, 0);
    EXPECT_EQ(entry.m_strLinkTarget, "");
    EXPECT_EQ(entry.m_szFullName, "plain");
}

TEST(ListingParser, LineEndsTotalsAndEmptyLines) {
    struct SCase {
        const char* pszName;
        std::string strListing;
        std::vector<std::string> arrNames;
    };
    const std::string a = FileLine("a"), b = FileLine("b");
    const SCase arrCases[] = {
        {"CR LF", a + "\r\n" + b + "\r\n", {"a", "b"}},
        {"LF alone", a + "\n" + b + "\n", {"a", "b"}},
        {"mixed", a + "\n" + b + "\r\n", {"a", "b"}},
        {"last line without a line end is kept", a + "\r\n" + b, {"a", "b"}},
        {"last line ending in a lone CR", a + "\r\n" + b + "\r", {"a", "b"}},
        {"empty and blank lines are skipped", "\r\n\n" + a + "\r\n   \r\n\t\n" + b + "\n\n", {"a", "b"}},
        {"total lines in any case", "total 12\r\n" + a + "\r\nTOTAL 0\r\nToTaL\r\n" + b + "\r\n", {"a", "b"}},
        {"a line shorter than total is an entry", "tota\r\n" + a + "\r\n", {"tota", "a"}},
        {"nothing", "", {}},
        {"only a total line", "total 0\r\n", {}},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        std::vector<std::string> arrTraced;
        CListingParser parser(1767225600, [&](std::string_view line) { arrTraced.emplace_back(line); });
        parser.Feed(c.strListing);
        parser.Finish();
        EXPECT_EQ(Names(parser.Entries()), c.arrNames);
        // The trace gets each entry's line as it came, without its line end, and no total line.
        ASSERT_EQ(arrTraced.size(), c.arrNames.size());
        for (std::size_t i = 0; i < arrTraced.size(); ++i) {
            const bool bRealLine = c.arrNames[i] != "tota";
            EXPECT_EQ(arrTraced[i], bRealLine ? FileLine(c.arrNames[i]) : "tota");
        }
    }
}

TEST(ListingParser, EveryChunkingGivesTheSameEntries) {
    const CScopedTimeZone zone(kBerlin);
    const std::int64_t nNow = Local({2026, 1, 2, 12, 0});
    const std::string strListing = "total 24\r\n"
                                   "drwxr-xr-x   2 ftp  ftp      4096 Jan  5  2004 docs\r\n"
                                   "-rw-r--r--   1 ftp  ftp      1234 Mar 10 12:34 my  file.txt\r\n"
                                   "lrwxrwxrwx   1 ftp  ftp         7 Jan  1  2000 link -> target\n"
                                   "\r\n"
                                   "-rw-r--r--   1 ftp  ftp  5368709120 Dec 31 10:00 big.iso\r\n"
                                   "-rw-r--r--   1 ftp  ftp         0 Jul 14  1969 last one";
    CListingParser whole(nNow);
    whole.Feed(strListing);
    whole.Finish();
    const CFileStatusArray arrExpected = whole.TakeEntries();
    ASSERT_EQ(Names(arrExpected),
              (std::vector<std::string>{"docs", "my  file.txt", "link", "big.iso", "last one"}));
    EXPECT_TRUE(whole.Entries().empty()) << "TakeEntries leaves none behind";
    EXPECT_EQ(arrExpected[3].m_mtime, Local({2025, 12, 31, 10, 0}));
    EXPECT_EQ(arrExpected[4].m_mtime, Local({1969, 7, 14}));

    auto ParseInChunks = [&](const std::vector<std::size_t>& arrSizes) {
        CListingParser parser(nNow);
        std::size_t nOffset = 0;
        for (std::size_t nSize : arrSizes) {
            parser.Feed(std::string_view(strListing).substr(nOffset, nSize));
            nOffset = std::min(nOffset + nSize, strListing.size());
        }
        parser.Feed(std::string_view(strListing).substr(nOffset));
        parser.Finish();
        return parser.TakeEntries();
    };
    auto ExpectSame = [&](const CFileStatusArray& arrActual) {
        ASSERT_EQ(arrActual.size(), arrExpected.size());
        for (std::size_t i = 0; i < arrActual.size(); ++i)
            ExpectSameEntry(arrActual[i], arrExpected[i]);
    };

    for (std::size_t nChunk : {1u, 2u, 3u, 7u, 64u, 4096u}) {
        SCOPED_TRACE("chunks of " + std::to_string(nChunk));
        ExpectSame(ParseInChunks(std::vector<std::size_t>(strListing.size() / nChunk + 1, nChunk)));
    }
    // Two chunks cut at every place, which also cuts between every CR and its LF.
    for (std::size_t nCut = 0; nCut <= strListing.size(); ++nCut) {
        SCOPED_TRACE("cut at " + std::to_string(nCut));
        ExpectSame(ParseInChunks({nCut}));
    }
    // Empty chunks change nothing.
    ExpectSame(ParseInChunks({0, 10, 0, 0, 100, 0}));
}

// The parser remembers the offsets from UTC of months and days; every day of two years, cut through by the
// daylight-saving changes, must still come out as the C library converts it, and as the single-line
// function (which remembers nothing) does.
TEST(ListingParser, RememberedOffsetsAgreeWithTheCLibrary) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (const char* pszZone : {kBerlin, "EST5EDT,M3.2.0,M11.1.0", "UTC0"}) {
        SCOPED_TRACE(pszZone);
        const CScopedTimeZone zone(pszZone);
        const std::int64_t nNow = Local({2024, 12, 30, 12, 0});
        std::vector<std::string> arrLines;
        std::vector<std::int64_t> arrExpected;
        for (int nYear = 2023; nYear <= 2024; ++nYear) {
            for (int nMonth = 1; nMonth <= 12; ++nMonth) {
                for (int nDay = 1; nDay <= 31; ++nDay) {
                    std::tm probe{};
                    probe.tm_year = nYear - 1900;
                    probe.tm_mon = nMonth - 1;
                    probe.tm_mday = nDay;
                    probe.tm_hour = 12;
                    probe.tm_isdst = -1;
                    std::mktime(&probe);
                    if (probe.tm_mday != nDay)
                        continue; // no such day
                    const std::string strDay = std::string(kMonths[nMonth - 1]) + " " + std::to_string(nDay);
                    // Midnight from the form with a year; from the form without one (the listing's "now"
                    // is late in 2024) hours that fall into, or repeat in, a change of either zone.
                    arrLines.push_back(FileLine("y", strDay + " " + std::to_string(nYear)));
                    arrExpected.push_back(Local({nYear, nMonth, nDay}));
                    if (nYear != 2024)
                        continue;
                    for (int nHour : {1, 2, 3}) {
                        arrLines.push_back(FileLine("t", strDay + " 0" + std::to_string(nHour) + ":30"));
                        arrExpected.push_back(Local({nYear, nMonth, nDay, nHour, 30}));
                    }
                }
            }
        }
        std::string strListing;
        for (const std::string& strLine : arrLines)
            strListing += strLine + "\r\n";
        CListingParser parser(nNow);
        parser.Feed(strListing);
        parser.Finish();
        const CFileStatusArray& arrEntries = parser.Entries();
        ASSERT_EQ(arrEntries.size(), arrExpected.size());
        int nMismatches = 0;
        for (std::size_t i = 0; i < arrEntries.size(); ++i) {
            CFileStatus single;
            ParseListLine(arrLines[i], single, nNow);
            if ((arrEntries[i].m_mtime != arrExpected[i] || single.m_mtime != arrExpected[i]) &&
                ++nMismatches <= 5)
                ADD_FAILURE() << arrLines[i] << ": parser " << arrEntries[i].m_mtime << ", single line "
                              << single.m_mtime << ", expected " << arrExpected[i];
        }
        EXPECT_EQ(nMismatches, 0);
    }
}

} // namespace

// Machine listings: facts in any case and order, the name after the first blank with its own blanks
// and semicolons, times in UTC whatever the zone, the folder itself and its parent left out.
TEST(ParseMlsdLine, FactsAndNames) {
    const CScopedTimeZone zone(kBerlin);
    struct SCase {
        const char* pszName;
        std::string strLine;
        bool bEntry;
        bool bFolder;
        std::uint64_t nSize;
        std::string strEntryName;
        std::string strLinkTarget;
        std::int64_t nTime;
    };
    const SCase arrCases[] = {
        {"file", "type=file;size=1234;modify=20240105103000;unix.mode=0644; report.txt", true, false, 1234,
         "report.txt", "", 1704450600},
        {"folder with sizd", "Type=Dir;Sizd=4096;Modify=19991231235959; docs", true, true, 4096, "docs", "",
         946684799},
        {"name with blanks and semicolons", "modify=20240105103000.123;type=file;size=7; a b; c ", true,
         false, 7, "a b; c ", "", 1704450600},
        {"link", "type=OS.unix=slink:/srv/target;size=0; link", true, false, 0, "link", "/srv/target", 0},
        {"no facts at all", " bare", true, false, 0, "bare", "", 0},
        {"unknown type is a file", "type=OS.unix=blkdev;size=0; dev", true, false, 0, "dev", "", 0},
        {"a bad time leaves 0", "type=file;modify=20241301000000; x", true, false, 0, "x", "", 0},
        {"size past 64 bits is 0", "type=file;size=18446744073709551616; x", true, false, 0, "x", "", 0},
        {"this folder", "type=cdir;modify=20240105103000; /pub", false, false, 0, "", "", 0},
        {"the parent", "TYPE=PDIR; ..", false, false, 0, "", "", 0},
        {"no blank before a name", "type=file;size=1", false, false, 0, "", "", 0},
        {"CR LF at the end", "type=file;size=1; x\r\n", true, false, 1, "x", "", 0},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        CFileStatus entry;
        entry.m_szFullName = "before";
        EXPECT_EQ(ParseMlsdLine(c.strLine, entry), c.bEntry);
        if (!c.bEntry) {
            EXPECT_EQ(entry.m_szFullName, "before") << "a line that is no entry leaves the entry alone";
            continue;
        }
        EXPECT_EQ(entry.m_attribute, c.bFolder ? FILE_ATTRIBUTE_FOLDER : 0);
        EXPECT_EQ(entry.m_size, c.nSize);
        EXPECT_EQ(entry.m_szFullName, c.strEntryName);
        EXPECT_EQ(entry.m_strLinkTarget, c.strLinkTarget);
        EXPECT_EQ(entry.m_mtime, c.nTime);
        EXPECT_EQ(entry.m_ctime, c.nTime);
    }
}

// Which entries are links, and which folder is which: LIST's "l" and MLSD's OS.unix types mark links
// (with or without a target), and MLSD's unique fact is kept; MLST reads the folder itself too.
TEST(ParseMlsdLine, LinksAndUniqueFacts) {
    struct SCase {
        const char* pszName;
        std::string strLine;
        bool (*pfnParse)(std::string_view, CFileStatus&);
        bool bFolder;
        bool bLink;
        std::string strUnique;
    };
    const auto list = [](std::string_view line, CFileStatus& entry) { return ParseListLine(line, entry, 0); };
    const SCase arrCases[] = {
        {"LIST link", "lrwxrwxrwx 1 u g 3 Jan 1 2000 up -> ..", list, false, true, ""},
        {"LIST link without its target", "lrwxrwxrwx 1 u g 3 Jan 1 2000 up", list, false, true, ""},
        {"LIST file", "-rw-r--r-- 1 u g 3 Jan 1 2000 f", list, false, false, ""},
        {"LIST line too short to be an entry", "l", list, false, false, ""},
        {"MLSD slink with its target", "type=OS.unix=slink:/x;unique=8g2; l", ParseMlsdLine, false, true,
         "8g2"},
        {"MLSD symlink", "type=OS.unix=symlink; l", ParseMlsdLine, false, true, ""},
        {"MLSD slink with nothing after it (pure-ftpd)", "type=OS.unix=slink:;size=20;unique=fe00g10; l",
         ParseMlsdLine, false, true, "fe00g10"},
        {"MLSD folder with its unique fact", "type=dir;UNIQUE=801g1a; d", ParseMlsdLine, true, false,
         "801g1a"},
        {"MLST of the folder itself", "type=cdir;unique=fd01U2; /pub", ParseMlstLine, true, false, "fd01U2"},
        {"MLST of a file", "type=file;size=3; /pub/f", ParseMlstLine, false, false, ""},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        CFileStatus entry;
        entry.m_bLink = !c.bLink;
        entry.m_strUnique = "old";
        ASSERT_TRUE(c.pfnParse(c.strLine, entry));
        EXPECT_EQ(entry.m_attribute, c.bFolder ? FILE_ATTRIBUTE_FOLDER : 0);
        EXPECT_EQ(entry.m_bLink, c.bLink);
        EXPECT_EQ(entry.m_strUnique, c.strUnique);
    }
}

TEST(ListingParser, MachineListingSkipsTheFolderItselfAndItsParent) {
    std::vector<std::string> arrTraced;
    CListingParser parser(
        0, [&](std::string_view line) { arrTraced.emplace_back(line); }, EListingFormat::Mlsd);
    parser.Feed("type=cdir; .\r\ntype=pdir; ..\r\ntype=dir;modify=20240105103000; sub\r\n\r\n"
                "type=file;size=3; total 5\r\ntype=file;size=9; last");
    parser.Finish();
    EXPECT_EQ(Names(parser.Entries()), (std::vector<std::string>{"sub", "total 5", "last"}))
        << "no total line rule here: a file may be named so";
    EXPECT_EQ(arrTraced, (std::vector<std::string>{"type=dir;modify=20240105103000; sub",
                                                   "type=file;size=3; total 5", "type=file;size=9; last"}));
}

// The permissions a listing gives: where the owner may not write, the entry is read-only, from the
// unix.mode fact of a machine listing (octal, with or without the file type bits) as from the first
// field of a UNIX line, so that both listings of one file give the same record.
TEST(ParseMlsdLine, UnixModeMakesTheEntryReadOnlyWhereTheOwnerMayNotWrite) {
    struct SCase {
        const char* pszName;
        std::string strLine;
        std::uint8_t nAttributes;
    };
    const SCase arrCases[] = {
        {"writable file", "type=file;unix.mode=0644; a", 0},
        {"read-only file", "type=file;unix.mode=0444; a", FILE_ATTRIBUTE_READONLY},
        {"without the leading zero", "type=file;unix.mode=444; a", FILE_ATTRIBUTE_READONLY},
        {"with the file type bits", "type=file;UNIX.mode=100444; a", FILE_ATTRIBUTE_READONLY},
        {"in Python's form (pyftpdlib)", "type=file;unix.mode=0o444; a", FILE_ATTRIBUTE_READONLY},
        {"in Python's form, writable", "type=file;unix.mode=0o644; a", 0},
        {"read-only folder", "type=dir;unix.mode=0555; d", FILE_ATTRIBUTE_FOLDER | FILE_ATTRIBUTE_READONLY},
        {"only the owner may write", "type=file;unix.mode=0200; a", 0},
        {"not octal: nothing known", "type=file;unix.mode=0844; a", 0},
        {"empty: nothing known", "type=file;unix.mode=; a", 0},
        {"no mode: nothing known", "type=file;size=1; a", 0},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        CFileStatus entry;
        ASSERT_TRUE(ParseMlsdLine(c.strLine, entry));
        EXPECT_EQ(entry.m_attribute, c.nAttributes);
    }
    const struct {
        const char* pszName;
        const char* pszLine;
        std::uint8_t nAttributes;
    } arrListCases[] = {
        {"LIST: read-only file", "-r--r--r-- 1 u g 1 Jan 1 2000 a", FILE_ATTRIBUTE_READONLY},
        {"LIST: writable file", "-rw-r--r-- 1 u g 1 Jan 1 2000 a", 0},
        {"LIST: read-only folder", "dr-xr-xr-x 2 u g 6 Jan 1 2000 d",
         FILE_ATTRIBUTE_FOLDER | FILE_ATTRIBUTE_READONLY},
        {"LIST: Windows lines tell nothing", "01-05-04  10:30AM                 1234 a", 0},
    };
    for (const auto& c : arrListCases) {
        SCOPED_TRACE(c.pszName);
        CFileStatus entry;
        ParseListLine(c.pszLine, entry, 0);
        EXPECT_EQ(entry.m_attribute, c.nAttributes);
    }
}
