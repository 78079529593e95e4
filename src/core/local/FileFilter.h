#pragma once

#include "model/FileStatus.h"

#include <cstdint>
#include <string>
#include <string_view>

// The attributes a local entry is filtered by. The bits are those of the Windows file attributes, so
// that a Windows build can pass its own through. On Linux an entry is hidden when its name begins
// with "." and read-only when the user may not write it; system and archive are never set there.
inline constexpr std::uint32_t LOCAL_ATTRIBUTE_READONLY = 0x01;
inline constexpr std::uint32_t LOCAL_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr std::uint32_t LOCAL_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr std::uint32_t LOCAL_ATTRIBUTE_ARCHIVE = 0x20;

// The attributes of a local entry on Linux; bWritable is the lister's access(W_OK) answer.
std::uint32_t GetLocalAttributes(std::string_view strName, bool bWritable);

// Tests a name against a list of wildcard patterns separated by ';', in order, each trimmed of white
// space. A pattern that matches (MatchWildcard) gives true. An empty item stops the scan at once and
// gives !bExclude: an empty list includes everything and excludes nothing, and so does an empty item
// once the scan reaches it ("*.txt;" includes every name, ";a*" excludes none). When every item fails
// the result is false.
bool MatchPatternList(std::string_view strName, std::string_view strPatterns, bool bExclude);

// The first and last instant of the date range as the filter sheet offers them before the user has
// confirmed any, on the local clock: the start (00:00:00) of the same day of the month before timeNow
// (its last day when that month is shorter: 31 March gives 28 or 29 February) and the end (23:59:59)
// of timeNow's day. Whole days, since the sheet picks days: a file written later today is in the
// range. Without timeNow, the present second.
std::int64_t GetDefaultFilterDateFrom(std::int64_t timeNow);
std::int64_t GetDefaultFilterDateTo(std::int64_t timeNow);
std::int64_t GetDefaultFilterDateFrom();
std::int64_t GetDefaultFilterDateTo();

// Which entries a pane's listing shows. Every pane starts with these defaults, which show everything;
// the filter is never stored in the settings.
struct SFileFilter {
    std::string m_strInclude; // pattern lists, see MatchPatternList
    std::string m_strExclude;
    bool m_bShowArchive = true;
    bool m_bShowFolders = true;
    bool m_bShowHidden = true;
    bool m_bShowNormal = true; // files with no attribute at all
    bool m_bShowReadOnly = true;
    bool m_bShowSystem = true;
    bool m_bUseDateFilter = false;
    // Bounds of the last-write time, seconds since 1970 UTC, both included. Unset (0) until the user
    // confirms a date range; they are kept while the date filter is off, so that turning it on again
    // brings back the range confirmed last.
    std::int64_t m_timeFrom = 0;
    std::int64_t m_timeTo = 0;
    // Size range of files in KB, both included; 0 leaves that side open. A file passes when its byte
    // count is at least m_nSizeAbove * 1024 and at most m_nSizeBelow * 1024.
    std::uint64_t m_nSizeAbove = 0;
    std::uint64_t m_nSizeBelow = 0;

    // A local folder entry: "." never, ".." always, another folder exactly when m_bShowFolders is set
    // (nothing else is tested for folders). A file must pass the include list, the exclude list, every
    // attribute it has (one without any needs m_bShowNormal), the date range when m_bUseDateFilter is
    // set, and the size range. nModified is the last-write time in whole seconds.
    bool PassesLocal(std::string_view strName, bool bFolder, std::uint32_t nAttributes,
                     std::int64_t nModified, std::uint64_t nSize) const;

    // An entry of a remote listing: "." and ".." never (the pane adds its own ".." row), a folder
    // exactly when m_bShowFolders is set, a file by the same tests as a local one but for the
    // attributes, which remote entries do not have.
    bool PassesFtp(const CFileStatus& entry) const;

private:
    bool PassesNames(std::string_view strName) const;
    bool PassesAttributes(std::uint32_t nAttributes) const;
    bool PassesDate(std::int64_t nModified) const;
    bool PassesSize(std::uint64_t nSize) const;
};
