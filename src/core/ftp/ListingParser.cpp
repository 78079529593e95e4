#include "ftp/ListingParser.h"

#include "util/StringUtil.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

namespace {

// "Now", against which dates without a year are placed.
struct SNow {
    std::int64_t nTime = 0; // seconds since 1970 UTC
    int nYear = 1970;       // on the local wall clock
    std::int64_t nWall = 0; // the local wall clock, counted like nTime
};

} // namespace

// Converting a wall-clock time to UTC asks the C library for the zone's offset, which takes a lock and
// walks the zone rules: more than all the rest of a line's parse. A listing's dates fall on a few
// hundred months, and the offset changes in at most two of a year, so the offset is worked out once
// per month and remembered; a month in which it changes is remembered per day, and a day on which it
// changes is converted line by line.
struct SListingTimeCache {
    struct SSlot {
        std::int64_t nKey = 0;    // month (year * 12 + month - 1) or day (days since 1970)
        std::int64_t nOffset = 0; // local wall clock minus UTC, in seconds
        bool bUsed = false;
        bool bConstant = false; // one offset throughout
    };
    std::array<SSlot, 1024> m_arrMonths{};
    std::array<SSlot, 256> m_arrDays{};
    std::int64_t m_nLastOffset = 0; // where the search for the next offset starts
    SNow m_now;
};

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

// A 64-bit size; anything that is not all digits or does not fit is 0.
std::uint64_t ParseSize(std::string_view str) {
    if (str.empty() || str.size() > 20)
        return 0;
    std::uint64_t n = 0;
    for (char ch : str) {
        if (!IsAsciiDigit(ch))
            return 0;
        const auto nDigit = static_cast<std::uint64_t>(ch - '0');
        if (n > (UINT64_MAX - nDigit) / 10)
            return 0;
        n = n * 10 + nDigit;
    }
    return n;
}

// The unix.mode fact (octal, "0644", or with the file type bits, "100644"): whether the owner may not
// write, when the value says. POSIX's S_IWUSR, spelled out: the engine must read it alike everywhere.
std::optional<bool> OwnerCannotWrite(std::string_view strMode) {
    // pyftpdlib writes the octal number as Python prints it: "0o644".
    if (strMode.size() > 2 && strMode[0] == '0' && LowerAscii(strMode[1]) == 'o')
        strMode.remove_prefix(2);
    if (strMode.empty() || strMode.size() > 7)
        return std::nullopt;
    unsigned nMode = 0;
    for (char ch : strMode) {
        if (ch < '0' || ch > '7')
            return std::nullopt;
        nMode = nMode * 8 + static_cast<unsigned>(ch - '0');
    }
    return (nMode & 0200u) == 0;
}

// The type and permissions of ls ("drwxr-xr-x", "-rw-r--r--", "lrwxrwxrwx", "-rwsr-x--T").
bool IsPermissionText(std::string_view str) {
    static constexpr std::string_view kAllowed[9] = {"r-",   "w-", "xsS-", "r-",  "w-",
                                                     "xsS-", "r-", "w-",   "xtT-"};
    if (str.size() != 10)
        return false;
    for (std::size_t i = 0; i < 9; ++i)
        if (kAllowed[i].find(str[i + 1]) == std::string_view::npos)
            return false;
    return true;
}

// English month names, three letters or in full, in any case; 1 to 12, or 0 for anything else.
// Servers print them as the C locale does whatever their own locale is, so ours must not matter.
int ParseMonth(std::string_view str) {
    static constexpr const char* kMonths[12] = {"january",   "february", "march",    "april",
                                                "may",       "june",     "july",     "august",
                                                "september", "october",  "november", "december"};
    if (str.size() < 3)
        return 0;
    const char ch0 = LowerAscii(str[0]), ch1 = LowerAscii(str[1]), ch2 = LowerAscii(str[2]);
    for (int i = 0; i < 12; ++i) {
        const char* pszName = kMonths[i];
        if (pszName[0] != ch0 || pszName[1] != ch1 || pszName[2] != ch2)
            continue;
        if (str.size() == 3)
            return i + 1;
        const std::size_t nLength = std::strlen(pszName);
        if (str.size() != nLength)
            return 0;
        for (std::size_t j = 3; j < nLength; ++j)
            if (LowerAscii(str[j]) != pszName[j])
                return 0;
        return i + 1;
    }
    return 0;
}

bool IsLeapYear(int nYear) {
    return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

int DaysInMonth(int nYear, int nMonth) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return nMonth == 2 && IsLeapYear(nYear) ? 29 : kDays[nMonth - 1];
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar (H. Hinnant's
// days_from_civil), without a time zone.
std::int64_t DaysFromCivil(std::int64_t nYear, int nMonth, int nDay) {
    nYear -= nMonth <= 2 ? 1 : 0;
    const std::int64_t nEra = (nYear >= 0 ? nYear : nYear - 399) / 400;
    const auto nYearOfEra = static_cast<unsigned>(nYear - nEra * 400);
    const auto nDayOfYear =
        static_cast<unsigned>((153 * (nMonth > 2 ? nMonth - 3 : nMonth + 9) + 2) / 5 + nDay - 1);
    const unsigned nDayOfEra = nYearOfEra * 365 + nYearOfEra / 4 - nYearOfEra / 100 + nDayOfYear;
    return nEra * 146097 + static_cast<std::int64_t>(nDayOfEra) - 719468;
}

// Local wall clock minus UTC at the instant nTime, in seconds.
bool OffsetAt(std::int64_t nTime, std::int64_t& nOffset) {
    const auto t = static_cast<std::time_t>(nTime);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr)
        return false;
    const std::int64_t nWall =
        DaysFromCivil(tm.tm_year + std::int64_t{1900}, tm.tm_mon + 1, tm.tm_mday) * kSecondsPerDay +
        tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    nOffset = nWall - nTime;
    return true;
}

// The instant at which the local clock shows nWall (a wall-clock time counted in seconds from
// 1970-01-01 00:00 of that clock). mktime() with tm_isdst -1 gives the same for every time that
// occurs once, but for the hour that a change back repeats, and the hour a change forward skips,
// glibc's answer depends on the calls before; a listing must not read differently after another
// one. So: a repeated time is its first occurrence; a skipped time is read with the offset before
// the change, as the clock would have shown it had it not been put forward. Changes of offset are
// taken to be at least two days apart.
bool ResolveWallClock(std::int64_t nWall, std::int64_t& nTime) {
    std::int64_t nEarly = 0, nLate = 0, nCheckEarly = 0, nCheckLate = 0;
    if (!OffsetAt(nWall - 2 * kSecondsPerDay, nEarly) || !OffsetAt(nWall + 2 * kSecondsPerDay, nLate) ||
        !OffsetAt(nWall - nEarly, nCheckEarly) || !OffsetAt(nWall - nLate, nCheckLate))
        return false;
    const bool bEarlyShowsIt = nCheckEarly == nEarly, bLateShowsIt = nCheckLate == nLate;
    if (bEarlyShowsIt && bLateShowsIt)
        nTime = std::min(nWall - nEarly, nWall - nLate);
    else if (bLateShowsIt)
        nTime = nWall - nLate;
    else
        nTime = nWall - nEarly;
    return true;
}

// The offset at which the local clock shows nWall, when exactly one does; the search starts at nGuess.
bool UniqueOffsetOfWall(std::int64_t nWall, std::int64_t nGuess, std::int64_t& nOffset) {
    std::int64_t nTry = nGuess;
    for (int i = 0; i < 3; ++i) {
        std::int64_t nFound = 0;
        if (!OffsetAt(nWall - nTry, nFound))
            return false;
        if (nFound == nTry) {
            nOffset = nFound;
            return true;
        }
        nTry = nFound;
    }
    return false;
}

// Whether the offset is the same at every probe of the wall-clock span: then it is taken to hold
// throughout, as changes of offset are weeks apart (the probes of a month are a week apart).
void FillSlot(SListingTimeCache::SSlot& slot, std::int64_t nKey, const std::int64_t* pProbes, int nProbes,
              std::int64_t& nLastOffset) {
    slot = {};
    slot.bUsed = true;
    slot.nKey = nKey;
    slot.bConstant = true;
    for (int i = 0; i < nProbes; ++i) {
        std::int64_t nOffset = 0;
        if (!UniqueOffsetOfWall(pProbes[i], nLastOffset, nOffset)) {
            slot.bConstant = false;
            continue;
        }
        nLastOffset = nOffset;
        if (i == 0)
            slot.nOffset = nOffset;
        else if (nOffset != slot.nOffset)
            slot.bConstant = false;
    }
}

bool LocalToEpoch(int nYear, int nMonth, int nDay, int nHour, int nMinute, SListingTimeCache* pCache,
                  std::int64_t& nTime) {
    const std::int64_t nDayNumber = DaysFromCivil(nYear, nMonth, nDay);
    const std::int64_t nWall = nDayNumber * kSecondsPerDay + nHour * 3600 + nMinute * 60;
    if (pCache == nullptr)
        return ResolveWallClock(nWall, nTime);

    const std::int64_t nMonthKey = std::int64_t{nYear} * 12 + (nMonth - 1);
    SListingTimeCache::SSlot& month = pCache->m_arrMonths[static_cast<std::uint64_t>(nMonthKey) % 1024];
    if (!month.bUsed || month.nKey != nMonthKey) {
        const std::int64_t nFirst = DaysFromCivil(nYear, nMonth, 1) * kSecondsPerDay;
        const std::int64_t nEnd = nFirst + DaysInMonth(nYear, nMonth) * kSecondsPerDay - 60;
        const std::int64_t arrProbes[] = {nFirst, nFirst + 7 * kSecondsPerDay, nFirst + 14 * kSecondsPerDay,
                                          nFirst + 21 * kSecondsPerDay, nEnd};
        FillSlot(month, nMonthKey, arrProbes, 5, pCache->m_nLastOffset);
    }
    if (month.bConstant) {
        nTime = nWall - month.nOffset;
        return true;
    }

    SListingTimeCache::SSlot& day = pCache->m_arrDays[static_cast<std::uint64_t>(nDayNumber) % 256];
    if (!day.bUsed || day.nKey != nDayNumber) {
        const std::int64_t nStart = nDayNumber * kSecondsPerDay;
        const std::int64_t arrProbes[] = {nStart, nStart + 12 * 3600, nStart + kSecondsPerDay - 60};
        FillSlot(day, nDayNumber, arrProbes, 3, pCache->m_nLastOffset);
    }
    if (day.bConstant) {
        nTime = nWall - day.nOffset;
        return true;
    }
    return ResolveWallClock(nWall, nTime);
}

SNow NowAt(std::int64_t nTime) {
    SNow now;
    now.nTime = now.nWall = nTime;
    const auto t = static_cast<std::time_t>(nTime);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr)
        return now;
    now.nYear = tm.tm_year + 1900;
    std::int64_t nOffset = 0;
    if (OffsetAt(nTime, nOffset))
        now.nWall = nTime + nOffset;
    return now;
}

// "Jan 5 2004" (midnight) or "Jan 5 12:34" (a date of the last twelve months or so, without year).
bool ParseListingDate(std::string_view strMonth, std::string_view strDay, std::string_view strYearOrTime,
                      const SNow& now, SListingTimeCache* pCache, std::int64_t& nTime) {
    const int nMonth = ParseMonth(strMonth);
    int nDay = 0;
    if (nMonth == 0 || !ParseSmallDecimal(strDay, 2, nDay) || nDay < 1)
        return false;

    const std::size_t nColon = strYearOrTime.find(':');
    if (nColon == std::string_view::npos) {
        int nYear = 0;
        if (strYearOrTime.size() != 4 || !ParseSmallDecimal(strYearOrTime, 4, nYear))
            return false;
        if (nDay > DaysInMonth(nYear, nMonth))
            return false;
        return LocalToEpoch(nYear, nMonth, nDay, 0, 0, pCache, nTime);
    }

    int nHour = 0, nMinute = 0;
    if (!ParseSmallDecimal(strYearOrTime.substr(0, nColon), 2, nHour) ||
        !ParseSmallDecimal(strYearOrTime.substr(nColon + 1), 2, nMinute) || nHour > 23 || nMinute > 59)
        return false;
    // From next year back: a date just after New Year may belong to the coming year when the server's
    // clock is ahead. Ten years always hold a leap year, so February 29 finds one too. Offsets differ
    // by far less than two days, so the wall clocks alone rule out dates well after the limit.
    const std::int64_t nLimitWall = now.nWall + kSecondsPerDay;
    for (int nYear = now.nYear + 1; nYear >= now.nYear - 8; --nYear) {
        if (nDay > DaysInMonth(nYear, nMonth))
            continue;
        const std::int64_t nWall =
            DaysFromCivil(nYear, nMonth, nDay) * kSecondsPerDay + nHour * 3600 + nMinute * 60;
        if (nWall > nLimitWall + 2 * kSecondsPerDay)
            continue;
        std::int64_t nCandidate = 0;
        if (!LocalToEpoch(nYear, nMonth, nDay, nHour, nMinute, pCache, nCandidate))
            return false;
        if (nCandidate <= now.nTime + kSecondsPerDay) {
            nTime = nCandidate;
            return true;
        }
    }
    return false;
}

// The run of non-blanks at p; p moves past it and past the blanks after it.
std::string_view NextField(const char*& p, const char* pEnd) {
    const char* pStart = p;
    while (p != pEnd && !IsBlank(*p))
        ++p;
    const std::string_view field(pStart, static_cast<std::size_t>(p - pStart));
    while (p != pEnd && IsBlank(*p))
        ++p;
    return field;
}

// "01-05-04" or "01-05-2004": month, day and year; two-digit years are 1970 to 2069.
bool ParseDosDate(std::string_view str, int& nYear, int& nMonth, int& nDay) {
    if (str.size() != 8 && str.size() != 10)
        return false;
    if (str[2] != '-' || str[5] != '-' || !ParseSmallDecimal(str.substr(0, 2), 2, nMonth) ||
        !ParseSmallDecimal(str.substr(3, 2), 2, nDay) || !ParseSmallDecimal(str.substr(6), 4, nYear))
        return false;
    if (str.size() == 8)
        nYear += nYear < 70 ? 2000 : 1900;
    return nMonth >= 1 && nMonth <= 12 && nDay >= 1 && nDay <= DaysInMonth(nYear, nMonth);
}

// "10:30AM", "12:05pm" or "22:30".
bool ParseDosTime(std::string_view str, int& nHour, int& nMinute) {
    int nHalf = -1; // 0 before noon, 1 after, -1 a 24-hour clock
    if (str.size() == 7) {
        const char chHalf = LowerAscii(str[5]);
        if ((chHalf != 'a' && chHalf != 'p') || LowerAscii(str[6]) != 'm')
            return false;
        nHalf = chHalf == 'p' ? 1 : 0;
        str = str.substr(0, 5);
    }
    if (str.size() != 5 || str[2] != ':' || !ParseSmallDecimal(str.substr(0, 2), 2, nHour) ||
        !ParseSmallDecimal(str.substr(3), 2, nMinute) || nMinute > 59)
        return false;
    if (nHalf < 0)
        return nHour <= 23;
    if (nHour < 1 || nHour > 12)
        return false;
    nHour = nHour % 12 + nHalf * 12;
    return true;
}

// The listing of Windows servers (IIS without SITE DIRSTYLE): "01-05-04  10:30AM  <DIR>  name" or
// "01-05-04  10:30AM  12345 name". False, touching nothing, when the line is not of that form.
bool ParseDosLine(std::string_view line, CFileStatus& entry, SListingTimeCache* pCache) {
    const char* p = line.data();
    const char* const pEnd = p + line.size();
    while (p != pEnd && IsBlank(*p))
        ++p;
    int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0;
    if (!ParseDosDate(NextField(p, pEnd), nYear, nMonth, nDay) ||
        !ParseDosTime(NextField(p, pEnd), nHour, nMinute))
        return false;
    const std::string_view strSizeOrDir = NextField(p, pEnd);
    const bool bFolder = strSizeOrDir.size() == 5 && LowerAscii(strSizeOrDir[1]) == 'd' &&
                         LowerAscii(strSizeOrDir[2]) == 'i' && LowerAscii(strSizeOrDir[3]) == 'r' &&
                         strSizeOrDir.front() == '<' && strSizeOrDir.back() == '>';
    const bool bSize =
        !strSizeOrDir.empty() && std::all_of(strSizeOrDir.begin(), strSizeOrDir.end(), IsAsciiDigit);
    if ((!bFolder && !bSize) || p == pEnd)
        return false;
    // IIS ends the size in a fixed column and pads "<DIR>" with ten blanks to the same one, then the
    // name follows one blank later; blanks past those are the name's own (" lead.txt").
    const char* pName = strSizeOrDir.data() + strSizeOrDir.size();
    for (int nPad = bFolder ? 10 : 1; nPad > 0 && pName != pEnd && IsBlank(*pName); --nPad)
        ++pName;
    p = pName;
    std::int64_t nTime = 0;
    if (!LocalToEpoch(nYear, nMonth, nDay, nHour, nMinute, pCache, nTime))
        nTime = 0;
    entry.m_attribute = bFolder ? FILE_ATTRIBUTE_FOLDER : 0;
    entry.m_size = bFolder ? 0 : ParseSize(strSizeOrDir);
    entry.m_ctime = entry.m_mtime = entry.m_atime = nTime;
    entry.m_strLinkTarget.clear();
    entry.m_strUnique.clear();
    entry.m_bLink = false;
    entry.m_szFullName.assign(p, static_cast<std::size_t>(pEnd - p));
    return true;
}

void ParseLine(std::string_view line, CFileStatus& entry, const SNow& now, SListingTimeCache* pCache) {
    entry.m_bExactTime = false;
    if (ParseDosLine(line, entry, pCache))
        return;
    // Fields 0 to 7 as views into the line; the name is whatever follows the eighth run of blanks.
    std::string_view arrFields[8];
    std::size_t nFields = 0;
    const char* p = line.data();
    const char* const pEnd = p + line.size();
    while (p != pEnd && IsBlank(*p))
        ++p;
    while (nFields < 8 && p != pEnd)
        arrFields[nFields++] = NextField(p, pEnd);

    // Without a name field the line is not a listing entry; it stays a file, so that nobody tries
    // to change into a folder named by the whole line.
    const bool bHasName = nFields == 8 && p != pEnd;
    entry.m_attribute = bHasName && arrFields[0][0] == 'd' ? FILE_ATTRIBUTE_FOLDER : 0;
    // "-r--r--r--": the third character is the owner's write permission.
    if (bHasName && IsPermissionText(arrFields[0]) && arrFields[0][2] == '-')
        entry.m_attribute |= FILE_ATTRIBUTE_READONLY;
    entry.m_size = nFields > 4 ? ParseSize(arrFields[4]) : 0;

    std::int64_t nTime = 0;
    const bool bDate =
        nFields == 8 && ParseListingDate(arrFields[5], arrFields[6], arrFields[7], now, pCache, nTime);
    if (!bDate)
        nTime = 0;
    entry.m_ctime = entry.m_mtime = entry.m_atime = nTime;
    // ls and vsftpd put exactly one blank between the time or year and the name, so further blanks
    // belong to the name (" lead.txt"). Where the date does not parse, the layout is not known well
    // enough to tell, and the name starts at its first non-blank.
    if (bHasName && bDate)
        p = arrFields[7].data() + arrFields[7].size() + 1;

    entry.m_strLinkTarget.clear();
    entry.m_strUnique.clear();
    entry.m_bLink = bHasName && arrFields[0][0] == 'l';
    if (!bHasName) {
        entry.m_szFullName.assign(line);
        return;
    }
    std::string_view strName(p, static_cast<std::size_t>(pEnd - p));
    if (arrFields[0][0] == 'l') {
        const std::size_t nArrow = strName.find(" -> ");
        if (nArrow != std::string_view::npos) {
            entry.m_strLinkTarget.assign(strName.substr(nArrow + 4));
            strName = strName.substr(0, nArrow);
        }
    }
    entry.m_szFullName.assign(strName);
}

std::string_view WithoutLineEnd(std::string_view line) {
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

bool IsBlankLine(std::string_view line) {
    for (char ch : line)
        if (!IsBlank(ch))
            return false;
    return true;
}

// The block count ("total 12") that ls puts before the entries.
bool IsTotalLine(std::string_view line) {
    static constexpr char kTotal[] = "total";
    if (line.size() < 5)
        return false;
    for (std::size_t i = 0; i < 5; ++i)
        if (LowerAscii(line[i]) != kTotal[i])
            return false;
    return true;
}

} // namespace

bool ParseFtpTimestamp(std::string_view str, std::int64_t& nTime) {
    const std::size_t nDot = str.find('.');
    if (nDot != std::string_view::npos) {
        const std::string_view strFraction = str.substr(nDot + 1);
        if (strFraction.empty() || !std::all_of(strFraction.begin(), strFraction.end(), IsAsciiDigit))
            return false;
        str = str.substr(0, nDot);
    }
    int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0;
    if (str.size() != 14 || !ParseSmallDecimal(str.substr(0, 4), 4, nYear) ||
        !ParseSmallDecimal(str.substr(4, 2), 2, nMonth) || !ParseSmallDecimal(str.substr(6, 2), 2, nDay) ||
        !ParseSmallDecimal(str.substr(8, 2), 2, nHour) || !ParseSmallDecimal(str.substr(10, 2), 2, nMinute) ||
        !ParseSmallDecimal(str.substr(12, 2), 2, nSecond))
        return false;
    if (nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > DaysInMonth(nYear, nMonth) || nHour > 23 ||
        nMinute > 59 || nSecond > 60)
        return false;
    nTime = DaysFromCivil(nYear, nMonth, nDay) * kSecondsPerDay + nHour * 3600 + nMinute * 60 + nSecond;
    return true;
}

namespace {

// bSelf: the folder itself and its parent (type cdir, pdir) are folders to be read, not skipped.
bool ParseFactsLine(std::string_view line, CFileStatus& entry, bool bSelf) {
    line = WithoutLineEnd(line);
    const std::size_t nBlank = line.find(' ');
    if (nBlank == std::string_view::npos)
        return false;
    std::string_view strFacts = line.substr(0, nBlank);
    bool bFolder = false;
    std::uint64_t nSize = 0;
    std::int64_t nTime = 0;
    std::string_view strLinkTarget;
    std::string_view strUnique;
    bool bLink = false;
    bool bExactTime = false;
    bool bReadOnly = false;
    while (!strFacts.empty()) {
        const std::size_t nSemicolon = strFacts.find(';');
        const std::string_view strFact = strFacts.substr(0, nSemicolon);
        strFacts =
            nSemicolon == std::string_view::npos ? std::string_view() : strFacts.substr(nSemicolon + 1);
        const std::size_t nEquals = strFact.find('=');
        if (nEquals == std::string_view::npos)
            continue;
        const std::string_view strName = strFact.substr(0, nEquals);
        const std::string_view strValue = strFact.substr(nEquals + 1);
        if (EqualsNoCaseAscii(strName, "type")) {
            const bool bSelfOrParent =
                EqualsNoCaseAscii(strValue, "cdir") || EqualsNoCaseAscii(strValue, "pdir");
            if (bSelfOrParent && !bSelf)
                return false;
            bFolder = bSelfOrParent || EqualsNoCaseAscii(strValue, "dir");
            // "OS.unix=slink:target" (RFC 3659 7.5.1's form for an OS type), also "OS.unix=symlink".
            // pure-ftpd sends "OS.unix=slink:" with nothing after it.
            constexpr std::string_view kLink = "os.unix=slink:";
            const bool bWithTarget =
                strValue.size() >= kLink.size() && EqualsNoCaseAscii(strValue.substr(0, kLink.size()), kLink);
            if (bWithTarget)
                strLinkTarget = strValue.substr(kLink.size());
            bLink = bWithTarget || EqualsNoCaseAscii(strValue, "os.unix=slink") ||
                    EqualsNoCaseAscii(strValue, "os.unix=symlink");
        } else if (EqualsNoCaseAscii(strName, "size") || EqualsNoCaseAscii(strName, "sizd")) {
            nSize = ParseSize(strValue);
        } else if (EqualsNoCaseAscii(strName, "unique")) {
            strUnique = strValue;
        } else if (EqualsNoCaseAscii(strName, "modify")) {
            bExactTime = ParseFtpTimestamp(strValue, nTime);
        } else if (EqualsNoCaseAscii(strName, "unix.mode")) {
            bReadOnly = OwnerCannotWrite(strValue).value_or(false);
        }
    }
    entry.m_attribute = static_cast<std::uint8_t>((bFolder ? FILE_ATTRIBUTE_FOLDER : 0) |
                                                  (bReadOnly ? FILE_ATTRIBUTE_READONLY : 0));
    entry.m_size = nSize;
    entry.m_ctime = entry.m_mtime = entry.m_atime = nTime;
    entry.m_bExactTime = bExactTime;
    entry.m_strLinkTarget.assign(strLinkTarget);
    entry.m_bLink = bLink;
    entry.m_strUnique.assign(strUnique);
    entry.m_szFullName.assign(line.substr(nBlank + 1));
    return true;
}

} // namespace

bool ParseMlsdLine(std::string_view line, CFileStatus& entry) {
    return ParseFactsLine(line, entry, false);
}

bool ParseMlstLine(std::string_view line, CFileStatus& entry) {
    return ParseFactsLine(line, entry, true);
}

bool ParseListLine(std::string_view line, CFileStatus& entry, std::int64_t nNow) {
    // localtime_r(), unlike mktime(), need not look at TZ again; a changed zone must be seen.
    tzset();
    ParseLine(WithoutLineEnd(line), entry, NowAt(nNow), nullptr);
    return true;
}

CListingParser::CListingParser(std::int64_t nNow, LineCallback fnOnLine, EListingFormat eFormat)
    : m_fnOnLine(std::move(fnOnLine)), m_eFormat(eFormat),
      m_pTimeCache(std::make_unique<SListingTimeCache>()) {
    tzset();
    m_pTimeCache->m_now = NowAt(nNow);
}

CListingParser::~CListingParser() = default;
CListingParser::CListingParser(CListingParser&&) noexcept = default;
CListingParser& CListingParser::operator=(CListingParser&&) noexcept = default;

void CListingParser::Feed(std::string_view chunk) {
    if (!m_strPending.empty()) {
        const void* pLineEnd = std::memchr(chunk.data(), '\n', chunk.size());
        if (pLineEnd == nullptr) {
            m_strPending.append(chunk);
            return;
        }
        const auto nLength = static_cast<std::size_t>(static_cast<const char*>(pLineEnd) - chunk.data());
        m_strPending.append(chunk.substr(0, nLength));
        HandleLine(m_strPending);
        m_strPending.clear();
        chunk.remove_prefix(nLength + 1);
    }
    // Whole lines are parsed where they lie; only a line cut by the chunk's end is copied.
    for (;;) {
        const void* pLineEnd = std::memchr(chunk.data(), '\n', chunk.size());
        if (pLineEnd == nullptr)
            break;
        const auto nLength = static_cast<std::size_t>(static_cast<const char*>(pLineEnd) - chunk.data());
        HandleLine(chunk.substr(0, nLength));
        chunk.remove_prefix(nLength + 1);
    }
    m_strPending.assign(chunk);
}

void CListingParser::Finish() {
    if (m_strPending.empty())
        return;
    HandleLine(m_strPending);
    m_strPending.clear();
}

CFileStatusArray CListingParser::TakeEntries() {
    CFileStatusArray arrEntries = std::move(m_arrEntries);
    m_arrEntries.clear();
    return arrEntries;
}

void CListingParser::HandleLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (IsBlankLine(line))
        return;
    if (m_eFormat == EListingFormat::Mlsd) {
        CFileStatus entry;
        if (!ParseMlsdLine(line, entry))
            return;
        if (m_fnOnLine)
            m_fnOnLine(line);
        m_arrEntries.push_back(std::move(entry));
        return;
    }
    if (IsTotalLine(line))
        return;
    if (m_fnOnLine)
        m_fnOnLine(line);
    CFileStatus& entry = m_arrEntries.emplace_back();
    ParseLine(line, entry, m_pTimeCache->m_now, m_pTimeCache.get());
}
