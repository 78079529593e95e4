#pragma once

#include "sites/FtpSite.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ISettingsStore;

// The stored site list: the binary value "FtpSites" in section Settings, read and written whole.

// The longest "FtpSites" value that is read or written. The program's first versions read the value
// into a buffer of 4096 bytes and refused anything longer than 4095; keeping the limit keeps every
// stored value readable by them.
inline constexpr std::size_t kMaxSitesValueBytes = 4095;

// Where an unreadable "FtpSites" value is kept, in the same section, so that no stored site is lost
// by the next save.
inline constexpr const char* kSitesBackupKey = "FtpSites.bak";

enum class ESiteLoadResult {
    Ok,           // the value was read, or there was none (an empty list)
    Damaged,      // shorter or longer than its counts and lengths say; kept as "FtpSites.bak"
    TooLarge,     // longer than kMaxSitesValueBytes, so not read; kept as "FtpSites.bak"
    BackupFailed, // damaged or too large, and "FtpSites.bak" could not be written
};

enum class ESiteSaveResult {
    Saved,
    TooLarge,    // the stored form would exceed kMaxSitesValueBytes; nothing was written
    WriteFailed, // written, but the store could not make it durable
};

// The value's bytes: the count, then each site (CFtpSite::Serialize).
std::vector<std::uint8_t> SerializeSites(const std::vector<CFtpSite>& arrSites);

// The sites a value holds. False, leaving arrSites as it was, when the value is damaged: it ends
// before its counts and lengths say, or bytes are left over after the last site.
bool DeserializeSites(std::span<const std::uint8_t> value, std::vector<CFtpSite>& arrSites);
bool DeserializeSites(const std::vector<std::uint8_t>& value, std::vector<CFtpSite>& arrSites);

// The options "FtpSites" has no field for, in the text value "FtpSiteOptions" (section Settings): one
// line per site whose options are not the defaults, "<name>\t<key>=<value>;<key>=<value>", the name
// percent-encoded where it holds "%", a tab or a line end. The keys: security (plain, explicit,
// explicit-required, implicit) and charset (auto, utf-8, big5, gbk, shift_jis, latin-1); a default is
// not written. Lines, names and options that cannot be read are passed over: the site
// keeps its defaults.
std::string SerializeSiteOptions(const std::vector<CFtpSite>& arrSites);
void ApplySiteOptions(std::string_view value, std::vector<CFtpSite>& arrSites);

// Replaces arrSites with the stored list. A missing value (or one that is not binary) is an empty
// list. An unreadable value gives an empty list and is copied unchanged to "FtpSites.bak", which then
// always holds the last unreadable value found (the one the user is told about); the copy is skipped
// when "FtpSites.bak" already holds those bytes. "FtpSites" itself is left as it is until the next
// save replaces it, so every load until then reports it again. The options of "FtpSiteOptions" are
// applied to the sites read. Passwords come back as stored: empty,
// unless the value is from a version that kept them in clear (see HasClearPasswords).
ESiteLoadResult LoadSites(ISettingsStore& store, std::vector<CFtpSite>& arrSites);

// Writes the list with every password field empty (the caller keeps passwords in the keyring first),
// and its options, and flushes the store. A list whose stored form would exceed kMaxSitesValueBytes is
// refused and the stored value stays as it was.
ESiteSaveResult SaveSites(ISettingsStore& store, const std::vector<CFtpSite>& arrSites);

// Whether a site holds a password, as a value written by an older version does: the caller moves
// them to the keyring and saves again.
bool HasClearPasswords(const std::vector<CFtpSite>& arrSites);
std::vector<CFtpSite> WithoutPasswords(std::vector<CFtpSite> arrSites);

// Lookups. Names and hosts are compared with ASCII letters folded, locale-free; other bytes (the
// bytes of non-ASCII UTF-8 letters among them) must be equal.

// The first site, in list order, whose name equals strName (case ignored).
std::optional<std::size_t> FindSiteByName(const std::vector<CFtpSite>& arrSites, std::string_view strName);
// The first site, in list order, whose host equals strHost (case ignored).
std::optional<std::size_t> FindSiteByHost(const std::vector<CFtpSite>& arrSites, std::string_view strHost);

// The first site whose name begins with strName (case ignored). A name is taken only when no site's
// name begins with it, so "ser" clashes with "Server" while "Server2" does not.
std::optional<std::size_t> FindNameClash(const std::vector<CFtpSite>& arrSites, std::string_view strName);
// Whether strName may not be given to a new site (iEditedSite empty) or to the site at iEditedSite:
// the first site found by FindNameClash is not the edited site itself.
bool IsNameTaken(const std::vector<CFtpSite>& arrSites, std::string_view strName,
                 std::optional<std::size_t> iEditedSite = std::nullopt);

// The site to select when the site manager opens: the one named strLastVisit ("LastFtpVisit"), else
// the first; nothing in an empty list.
std::optional<std::size_t> InitialSiteSelection(const std::vector<CFtpSite>& arrSites,
                                                std::string_view strLastVisit);

// The message for a load or save the user must hear of, in the interface language; empty for Ok and
// Saved.
std::string SiteLoadMessage(ESiteLoadResult eResult);
std::string SiteSaveMessage(ESiteSaveResult eResult);
