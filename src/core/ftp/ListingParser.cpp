#include "ftp/ListingParser.h"

#include <array>
#include <cstring>
#include <ctime>
#include <utility>

// mktime() takes a lock and walks the zone rules on every call, which costs more than all the rest of
// a line's parse; listings repeat the same few days over and over. So the offset of local time from
// UTC is worked out once per day and remembered. A day whose offset is not the same at 00:00 and at
// 23:59 holds a daylight-saving change, and its lines go through mktime() one by one.
struct SListingDayCache {
    struct SSlot {
        std::int64_t nDay = 0;
        std::int64_t nOffset = 0; // local wall clock minus UTC, in seconds
        bool bUsed = false;
        bool bValid = false;         // mktime() could convert the day
        bool bChangesOffset = false; // a daylight-saving change falls on the day
    };
    std::array<SSlot, 512> m_arrSlots{};
    int m_nNowYear = 0; // the local year at "now", for dates without a year
};

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}
bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}
char LowerAscii(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + ('a' - 'A')) : ch;
}

// The value of a field of decimal digits only, at most nMaxDigits of them.
bool ParseSmallNumber(std::string_view str, std::size_t nMaxDigits, int& nValue) {
    if (str.empty() || str.size() > nMaxDigits)
        return false;
    int n = 0;
    for (char ch : str) {
        if (!IsDigit(ch))
            return false;
        n = n * 10 + (ch - '0');
    }
    nValue = n;
    return true;
}

// A 64-bit size; anything that is not all digits or does not fit is 0.
std::uint64_t ParseSize(std::string_view str) {
    if (str.empty() || str.size() > 20)
        return 0;
    std::uint64_t n = 0;
    for (char ch : str) {
        if (!IsDigit(ch))
            return 0;
        const auto nDigit = static_cast<std::uint64_t>(ch - '0');
        if (n > (UINT64_MAX - nDigit) / 10)
            return 0;
        n = n * 10 + nDigit;
    }
    return n;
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

// The local wall-clock time, daylight-saving time decided by the zone rules.
bool MakeLocalTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, std::int64_t& nTime) {
    std::tm tm{};
    tm.tm_year = nYear - 1900;
    tm.tm_mon = nMonth - 1;
    tm.tm_mday = nDay;
    tm.tm_hour = nHour;
    tm.tm_min = nMinute;
    tm.tm_isdst = -1;
    // mktime() returns -1 both on failure and for one real second; only a success sets tm_wday.
    tm.tm_wday = -1;
    const std::time_t t = std::mktime(&tm);
    if (tm.tm_wday < 0)
        return false;
    nTime = static_cast<std::int64_t>(t);
    return true;
}

bool LocalToEpoch(int nYear, int nMonth, int nDay, int nHour, int nMinute, SListingDayCache* pCache,
                  std::int64_t& nTime) {
    if (pCache == nullptr)
        return MakeLocalTime(nYear, nMonth, nDay, nHour, nMinute, nTime);
    const std::int64_t nDayNumber = DaysFromCivil(nYear, nMonth, nDay);
    SListingDayCache::SSlot& slot = pCache->m_arrSlots[static_cast<std::uint64_t>(nDayNumber) % 512];
    if (!slot.bUsed || slot.nDay != nDayNumber) {
        slot = {};
        slot.bUsed = true;
        slot.nDay = nDayNumber;
        std::int64_t nStart = 0, nEnd = 0;
        if (MakeLocalTime(nYear, nMonth, nDay, 0, 0, nStart) &&
            MakeLocalTime(nYear, nMonth, nDay, 23, 59, nEnd)) {
            const std::int64_t nWallStart = nDayNumber * kSecondsPerDay;
            const std::int64_t nWallEnd = nWallStart + 23 * 3600 + 59 * 60;
            slot.bValid = true;
            slot.nOffset = nWallStart - nStart;
            slot.bChangesOffset = nWallEnd - nEnd != slot.nOffset;
        }
    }
    if (!slot.bValid)
        return false;
    if (slot.bChangesOffset)
        return MakeLocalTime(nYear, nMonth, nDay, nHour, nMinute, nTime);
    nTime = nDayNumber * kSecondsPerDay + nHour * 3600 + nMinute * 60 - slot.nOffset;
    return true;
}

int LocalYearAt(std::int64_t nNow) {
    const auto t = static_cast<std::time_t>(nNow);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr)
        return 1970;
    return tm.tm_year + 1900;
}

// "Jan 5 2004" (midnight) or "Jan 5 12:34" (a date of the last twelve months or so, without year).
bool ParseListingDate(std::string_view strMonth, std::string_view strDay, std::string_view strYearOrTime,
                      std::int64_t nNow, int nNowYear, SListingDayCache* pCache, std::int64_t& nTime) {
    const int nMonth = ParseMonth(strMonth);
    int nDay = 0;
    if (nMonth == 0 || !ParseSmallNumber(strDay, 2, nDay) || nDay < 1)
        return false;

    const std::size_t nColon = strYearOrTime.find(':');
    if (nColon == std::string_view::npos) {
        int nYear = 0;
        if (strYearOrTime.size() != 4 || !ParseSmallNumber(strYearOrTime, 4, nYear))
            return false;
        if (nDay > DaysInMonth(nYear, nMonth))
            return false;
        return LocalToEpoch(nYear, nMonth, nDay, 0, 0, pCache, nTime);
    }

    int nHour = 0, nMinute = 0;
    if (!ParseSmallNumber(strYearOrTime.substr(0, nColon), 2, nHour) ||
        !ParseSmallNumber(strYearOrTime.substr(nColon + 1), 2, nMinute) || nHour > 23 || nMinute > 59)
        return false;
    // From next year back: a date just after New Year may belong to the coming year when the server's
    // clock is ahead. Ten years always hold a leap year, so February 29 finds one too.
    for (int nYear = nNowYear + 1; nYear >= nNowYear - 8; --nYear) {
        if (nDay > DaysInMonth(nYear, nMonth))
            continue;
        std::int64_t nCandidate = 0;
        if (!LocalToEpoch(nYear, nMonth, nDay, nHour, nMinute, pCache, nCandidate))
            return false;
        if (nCandidate <= nNow + kSecondsPerDay) {
            nTime = nCandidate;
            return true;
        }
    }
    return false;
}

void ParseLine(std::string_view line, CFileStatus& entry, std::int64_t nNow, int nNowYear,
               SListingDayCache* pCache) {
    // Fields 0 to 7 as views into the line; the name is whatever follows the eighth run of blanks.
    std::string_view arrFields[8];
    std::size_t nFields = 0;
    const char* p = line.data();
    const char* const pEnd = p + line.size();
    while (p != pEnd && IsBlank(*p))
        ++p;
    while (nFields < 8 && p != pEnd) {
        const char* pStart = p;
        while (p != pEnd && !IsBlank(*p))
            ++p;
        arrFields[nFields++] = std::string_view(pStart, static_cast<std::size_t>(p - pStart));
        while (p != pEnd && IsBlank(*p))
            ++p;
    }

    // Without a name field the line is not a listing entry; it stays a file, so that nobody tries
    // to change into a folder named by the whole line.
    const bool bHasName = nFields == 8 && p != pEnd;
    entry.m_attribute = bHasName && arrFields[0][0] == 'd' ? FILE_ATTRIBUTE_FOLDER : 0;
    entry.m_size = nFields > 4 ? ParseSize(arrFields[4]) : 0;

    std::int64_t nTime = 0;
    if (nFields < 8 ||
        !ParseListingDate(arrFields[5], arrFields[6], arrFields[7], nNow, nNowYear, pCache, nTime))
        nTime = 0;
    entry.m_ctime = entry.m_mtime = entry.m_atime = nTime;

    entry.m_strLinkTarget.clear();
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

bool ParseListLine(std::string_view line, CFileStatus& entry, std::int64_t nNow) {
    ParseLine(WithoutLineEnd(line), entry, nNow, LocalYearAt(nNow), nullptr);
    return true;
}

CListingParser::CListingParser(std::int64_t nNow, LineCallback fnOnLine)
    : m_nNow(nNow), m_fnOnLine(std::move(fnOnLine)), m_pDayCache(std::make_unique<SListingDayCache>()) {
    m_pDayCache->m_nNowYear = LocalYearAt(nNow);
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
    if (IsBlankLine(line) || IsTotalLine(line))
        return;
    if (m_fnOnLine)
        m_fnOnLine(line);
    CFileStatus& entry = m_arrEntries.emplace_back();
    ParseLine(line, entry, m_nNow, m_pDayCache->m_nNowYear, m_pDayCache.get());
}
