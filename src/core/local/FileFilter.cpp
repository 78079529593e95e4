#include "local/FileFilter.h"

#include "util/StringUtil.h"

#include "util/Wildcard.h"

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <limits>

namespace {

// nBytes >= nKB * 1024 without the product overflowing.
bool IsAtLeastKB(std::uint64_t nBytes, std::uint64_t nKB) {
    return nBytes / 1024 >= nKB;
}

// nBytes <= nKB * 1024 without the product overflowing.
bool IsAtMostKB(std::uint64_t nBytes, std::uint64_t nKB) {
    if (nKB > std::numeric_limits<std::uint64_t>::max() / 1024)
        return true;
    return nBytes <= nKB * 1024;
}

} // namespace

std::uint32_t GetLocalAttributes(std::string_view strName, bool bWritable) {
    std::uint32_t nAttributes = 0;
    if (!strName.empty() && strName.front() == '.')
        nAttributes |= LOCAL_ATTRIBUTE_HIDDEN;
    if (!bWritable)
        nAttributes |= LOCAL_ATTRIBUTE_READONLY;
    return nAttributes;
}

bool MatchPatternList(std::string_view strName, std::string_view strPatterns, bool bExclude) {
    // Split by hand rather than with SplitString: a listing calls this twice per entry, and the
    // pieces need no copies.
    for (;;) {
        const std::size_t iEnd = strPatterns.find(';');
        const std::string_view strItem = TrimBlanks(strPatterns.substr(0, iEnd));
        if (strItem.empty())
            return !bExclude;
        if (MatchWildcard(strName, strItem))
            return true;
        if (iEnd == std::string_view::npos)
            return false;
        strPatterns.remove_prefix(iEnd + 1);
    }
}

namespace {

std::tm LocalDay(std::int64_t timeNow) {
    const auto now = static_cast<std::time_t>(timeNow);
    std::tm tm{};
    localtime_r(&now, &tm);
    tm.tm_isdst = -1; // the wall-clock time given, in whichever offset holds then
    return tm;
}

int DaysInMonth(int nYear, int nMonth) { // nYear since 1900, nMonth 0..11
    static constexpr int arrDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int nFullYear = nYear + 1900;
    const bool bLeap = (nFullYear % 4 == 0 && nFullYear % 100 != 0) || nFullYear % 400 == 0;
    return nMonth == 1 && bLeap ? 29 : arrDays[nMonth];
}

} // namespace

std::int64_t GetDefaultFilterDateFrom(std::int64_t timeNow) {
    std::tm tm = LocalDay(timeNow);
    if (tm.tm_mon == 0) {
        tm.tm_mon = 11;
        --tm.tm_year;
    } else {
        --tm.tm_mon;
    }
    tm.tm_mday = std::min(tm.tm_mday, DaysInMonth(tm.tm_year, tm.tm_mon));
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

std::int64_t GetDefaultFilterDateTo(std::int64_t timeNow) {
    std::tm tm = LocalDay(timeNow);
    tm.tm_hour = 23;
    tm.tm_min = 59;
    tm.tm_sec = 59;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

std::int64_t GetDefaultFilterDateFrom() {
    return GetDefaultFilterDateFrom(static_cast<std::int64_t>(std::time(nullptr)));
}

std::int64_t GetDefaultFilterDateTo() {
    return GetDefaultFilterDateTo(static_cast<std::int64_t>(std::time(nullptr)));
}

bool SFileFilter::PassesLocal(std::string_view strName, bool bFolder, std::uint32_t nAttributes,
                              std::int64_t nModified, std::uint64_t nSize) const {
    if (strName == ".")
        return false;
    if (strName == "..")
        return true;
    if (bFolder)
        return m_bShowFolders;
    return PassesNames(strName) && PassesAttributes(nAttributes) && PassesDate(nModified) &&
           PassesSize(nSize);
}

bool SFileFilter::PassesFtp(const CFileStatus& entry) const {
    const std::string& strName = entry.m_szFullName;
    if (strName == "." || strName == "..")
        return false;
    if ((entry.m_attribute & FILE_ATTRIBUTE_FOLDER) != 0)
        return m_bShowFolders;
    return PassesNames(strName) && PassesDate(entry.m_mtime) && PassesSize(entry.m_size);
}

bool SFileFilter::PassesNames(std::string_view strName) const {
    return MatchPatternList(strName, m_strInclude, false) && !MatchPatternList(strName, m_strExclude, true);
}

bool SFileFilter::PassesAttributes(std::uint32_t nAttributes) const {
    // Each attribute a file has must be shown; a file with several must pass each of them.
    if ((nAttributes & LOCAL_ATTRIBUTE_HIDDEN) != 0 && !m_bShowHidden)
        return false;
    if ((nAttributes & LOCAL_ATTRIBUTE_READONLY) != 0 && !m_bShowReadOnly)
        return false;
    if ((nAttributes & LOCAL_ATTRIBUTE_SYSTEM) != 0 && !m_bShowSystem)
        return false;
    if ((nAttributes & LOCAL_ATTRIBUTE_ARCHIVE) != 0 && !m_bShowArchive)
        return false;
    if (nAttributes == 0 && !m_bShowNormal)
        return false;
    return true;
}

bool SFileFilter::PassesDate(std::int64_t nModified) const {
    if (!m_bUseDateFilter)
        return true;
    return nModified >= m_timeFrom && nModified <= m_timeTo;
}

bool SFileFilter::PassesSize(std::uint64_t nSize) const {
    if (m_nSizeAbove != 0 && !IsAtLeastKB(nSize, m_nSizeAbove))
        return false;
    if (m_nSizeBelow != 0 && !IsAtMostKB(nSize, m_nSizeBelow))
        return false;
    return true;
}
