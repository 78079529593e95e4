#pragma once

#include "model/FileStatus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Parses one line of a UNIX long listing ("drwxr-xr-x 2 user group 4096 Jan 5 2004 docs") into
// entry, setting every member but _m_padding. Always true: a line that does not follow the layout
// still becomes an entry with what the field rules give (see CListingParser).
//
// nNow (seconds since 1970 UTC) decides the year of dates that have none ("Jan 5 12:34"): the most
// recent year that puts the date no more than a day after nNow.
bool ParseListLine(std::string_view line, CFileStatus& entry, std::int64_t nNow);

// A time of the machine listing and of MDTM (RFC 3659 2.3): "YYYYMMDDHHMMSS", optionally followed by
// "." and fractions of a second (dropped), always UTC. False, leaving nTime as it was, for anything else.
bool ParseFtpTimestamp(std::string_view str, std::int64_t& nTime);

// Parses one line of a machine listing (MLSD, RFC 3659 7): facts, a blank, the name:
// "type=file;size=1234;modify=20240105103000;unix.mode=0644; name". Fact names are read in any case;
// type "dir" is a folder, "file" and anything else a file ("OS.unix=slink:target" a link with that
// target, "OS.unix=slink" and "OS.unix=symlink" one without); size is "size" (or "sizd" for a
// folder); modify (UTC, "YYYYMMDDHHMMSS" with optional fractions) sets all three times; unix.mode
// (octal) makes the entry read-only where the owner may not write it, as the permissions of a LIST
// line do; unique is kept as it came. Unknown facts are passed over. False for the entries of the
// folder itself and its parent (type "cdir" and "pdir"), which are no entries of it, and for a line without
// the blank before the name; the entry is then left as it was.
bool ParseMlsdLine(std::string_view line, CFileStatus& entry);

// The facts line of an MLST reply (RFC 3659 7.2, without the blank it begins with), read as
// ParseMlsdLine reads one, but the folder itself (type "cdir" or "pdir") is a folder, not skipped.
bool ParseMlstLine(std::string_view line, CFileStatus& entry);

enum class EListingFormat { List, Mlsd };

struct SListingTimeCache;

// Turns the text of a listing, fed in any chunking, into one entry per line, in the order of the lines.
// A machine listing (EListingFormat::Mlsd) is read by ParseMlsdLine; what follows is the rule of LIST.
//
// Lines end in CR LF or in LF alone; a last line without a line end is kept by Finish(). Empty lines
// and lines of blanks only are skipped, and so is a line whose first five characters are "total" in
// any case (the block count some servers put first).
//
// Fields are separated by runs of blanks (spaces or tabs); leading blanks of a line are skipped.
// Field 0 is the type and permissions ('d' first: a folder), field 4 the size, fields 5 to 7 the date
// ("Jan 5 2004" or "Jan 5 12:34"). The name is cut from the original line, so its own blanks stay as
// the server sent them: where the date parses it starts after exactly the one blank that follows the
// time or year (" lead.txt" keeps its blank), otherwise at the first non-blank after the eighth run
// of blanks. A line with fewer than nine
// fields is a file (whatever its first character) named by the whole line. For a symbolic link (type 'l') the
// name ends before the first " -> " and the rest is the link target, so that the name can be sent back to the
// server.
//
// The listing of Windows servers is read as well: "01-05-04  10:30AM  <DIR>  name" (a folder) or
// "01-05-04  10:30AM  12345 name" (a file of that size): month-day-year with two or four digits (two
// are 1970 to 2069), the time with AM/PM or on a 24-hour clock, and the name to the end after the
// blanks that pad the size column: one blank after a size, up to ten after "<DIR>" (IIS ends both in
// the same column), so that blanks at the start of a name stay. A line that does not follow that form exactly
// is read by the rules above.
//
// The date is the server's wall clock, read without the locale (English month names in any case)
// and taken as local time. A time that a change back from daylight-saving time repeats is its first
// occurrence; one that a change forward skips is read with the offset before the change. A date that
// does not parse leaves all three times 0.
class CListingParser {
public:
    // Called with every line that becomes an entry, as it came but without its line end.
    using LineCallback = std::function<void(std::string_view strLine)>;

    explicit CListingParser(std::int64_t nNow, LineCallback fnOnLine = {},
                            EListingFormat eFormat = EListingFormat::List);
    ~CListingParser();
    CListingParser(CListingParser&&) noexcept;
    CListingParser& operator=(CListingParser&&) noexcept;

    void Feed(std::string_view chunk);
    // The end of the data: parses a last line that had no line end.
    void Finish();

    CFileStatusArray& Entries() { return m_arrEntries; }
    // Hands the entries over; the parser then holds none.
    CFileStatusArray TakeEntries();

private:
    void HandleLine(std::string_view line);

    LineCallback m_fnOnLine;
    EListingFormat m_eFormat;
    std::string m_strPending; // a line whose end has not arrived yet
    CFileStatusArray m_arrEntries;
    // Remembers the local-time offsets of the months and days seen (ListingParser.cpp).
    std::unique_ptr<SListingTimeCache> m_pTimeCache;
};
