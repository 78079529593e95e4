#include "sites/SiteList.h"

#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"
#include "sites/ArchiveBytes.h"
#include "sites/SiteTexts.h"
#include "util/StringUtil.h"

#include <algorithm>

namespace {

bool BeginsWithNoCase(std::string_view strText, std::string_view strPrefix) {
    return strText.size() >= strPrefix.size() &&
           EqualsNoCaseAscii(strText.substr(0, strPrefix.size()), strPrefix);
}

template <typename Match>
std::optional<std::size_t> FindFirst(const std::vector<CFtpSite>& arrSites, Match match) {
    for (std::size_t i = 0; i < arrSites.size(); ++i) {
        if (match(arrSites[i]))
            return i;
    }
    return std::nullopt;
}

// Keeps an unreadable value before anything can replace it. Skips the write when the backup already
// holds these bytes, so that opening the site manager again and again does not rewrite the store.
bool KeepBackup(ISettingsStore& store, const std::vector<std::uint8_t>& value) {
    const char* pszSection = SettingKeys::FtpSites.pszSection;
    if (auto backup = store.ReadBinary(pszSection, kSitesBackupKey); backup && *backup == value)
        return true;
    store.WriteBinary(pszSection, kSitesBackupKey, value);
    return store.Flush();
}

std::string LimitText() {
    return std::to_string(kMaxSitesValueBytes);
}

} // namespace

std::vector<std::uint8_t> SerializeSites(const std::vector<CFtpSite>& arrSites) {
    CArchiveWriter ar;
    ar.WriteCount(arrSites.size());
    for (const CFtpSite& site : arrSites)
        site.Serialize(ar);
    return ar.TakeBytes();
}

bool DeserializeSites(std::span<const std::uint8_t> value, std::vector<CFtpSite>& arrSites) {
    CArchiveReader ar(value);
    std::size_t nCount = 0;
    // ReadCount refuses a count whose sites could not fit in what is left, so the reserve below is
    // bounded by the value's own length.
    if (!ar.ReadCount(CFtpSite::kMinSerializedBytes, nCount))
        return false;
    std::vector<CFtpSite> arrRead;
    arrRead.reserve(nCount);
    for (std::size_t i = 0; i < nCount; ++i) {
        if (!arrRead.emplace_back().Serialize(ar))
            return false;
    }
    if (!ar.AtEnd())
        return false;
    arrSites = std::move(arrRead);
    return true;
}

bool DeserializeSites(const std::vector<std::uint8_t>& value, std::vector<CFtpSite>& arrSites) {
    return DeserializeSites(std::span<const std::uint8_t>(value), arrSites);
}

namespace {

// An option's values and the names they are stored under; the first is the default.
template <typename Value>
struct SNamed {
    Value eValue;
    const char* pszName;
};

constexpr SNamed<EFtpSecurity> kSecurityNames[] = {
    {EFtpSecurity::Plain, "plain"},
    {EFtpSecurity::ExplicitIfOffered, "explicit"},
    {EFtpSecurity::ExplicitRequired, "explicit-required"},
    {EFtpSecurity::Implicit, "implicit"},
};

template <typename Value, std::size_t N>
const char* NameOf(Value eValue, const SNamed<Value> (&arrNames)[N]) {
    for (const SNamed<Value>& named : arrNames)
        if (named.eValue == eValue)
            return named.pszName;
    return arrNames[0].pszName;
}

// Sets eValue to the value stored as strName; an unknown name leaves it as it is.
template <typename Value, std::size_t N>
void ReadNamed(std::string_view strName, const SNamed<Value> (&arrNames)[N], Value& eValue) {
    for (const SNamed<Value>& named : arrNames)
        if (strName == named.pszName)
            eValue = named.eValue;
}

// The bytes that would end a line or the name field, and the escape itself.
bool NeedsEscape(char ch) {
    return ch == '%' || ch == '\t' || ch == '\n' || ch == '\r';
}

std::string EncodeName(std::string_view strName) {
    std::string strOut;
    AppendPercentEncoded(strOut, strName, [](char ch) { return !NeedsEscape(ch); });
    return strOut;
}

std::optional<std::string> DecodeName(std::string_view strEncoded) {
    std::string strName;
    if (!PercentDecode(strEncoded, strName))
        return std::nullopt;
    return strName;
}

// Sets one "key=value" option of a site; unknown keys and values leave it as it is.
void ApplyOption(std::string_view strOption, CFtpSite& site) {
    const std::size_t nEquals = strOption.find('=');
    if (nEquals == std::string_view::npos)
        return;
    const std::string_view strKey = strOption.substr(0, nEquals);
    const std::string_view strValue = strOption.substr(nEquals + 1);
    if (strKey == "security")
        ReadNamed(strValue, kSecurityNames, site.m_eSecurity);
    else if (strKey == "charset")
        site.m_eCharset = CharsetNamed(strValue).value_or(site.m_eCharset);
}

} // namespace

std::string SerializeSiteOptions(const std::vector<CFtpSite>& arrSites) {
    std::string strValue;
    for (const CFtpSite& site : arrSites) {
        std::string strOptions;
        auto add = [&strOptions](const char* pszKey, const char* pszValue) {
            strOptions += (strOptions.empty() ? "" : ";") + std::string(pszKey) + "=" + pszValue;
        };
        if (site.m_eSecurity != EFtpSecurity::Plain)
            add("security", NameOf(site.m_eSecurity, kSecurityNames));
        if (site.m_eCharset != ECharset::Auto)
            add("charset", CharsetName(site.m_eCharset));
        if (!strOptions.empty())
            strValue += EncodeName(site.m_strName) + "\t" + strOptions + "\n";
    }
    return strValue;
}

void ApplySiteOptions(std::string_view value, std::vector<CFtpSite>& arrSites) {
    while (!value.empty()) {
        const std::size_t nEnd = value.find('\n');
        const std::string_view strLine = value.substr(0, nEnd);
        value = nEnd == std::string_view::npos ? std::string_view() : value.substr(nEnd + 1);
        const std::size_t nTab = strLine.find('\t');
        if (nTab == std::string_view::npos)
            continue;
        const std::optional<std::string> name = DecodeName(strLine.substr(0, nTab));
        const std::optional<std::size_t> iSite = name ? FindSiteByName(arrSites, *name) : std::nullopt;
        if (!iSite)
            continue;
        std::string_view strOptions = strLine.substr(nTab + 1);
        while (!strOptions.empty()) {
            const std::size_t nSemicolon = strOptions.find(';');
            ApplyOption(strOptions.substr(0, nSemicolon), arrSites[*iSite]);
            strOptions =
                nSemicolon == std::string_view::npos ? std::string_view() : strOptions.substr(nSemicolon + 1);
        }
    }
}

ESiteLoadResult LoadSites(ISettingsStore& store, std::vector<CFtpSite>& arrSites) {
    arrSites.clear();
    auto value = store.ReadBinary(SettingKeys::FtpSites.pszSection, SettingKeys::FtpSites.pszKey);
    if (!value)
        return ESiteLoadResult::Ok;
    ESiteLoadResult eUnreadable = ESiteLoadResult::TooLarge;
    if (value->size() <= kMaxSitesValueBytes) {
        if (DeserializeSites(*value, arrSites)) {
            if (auto options = store.ReadString(SettingKeys::FtpSiteOptions.pszSection,
                                                SettingKeys::FtpSiteOptions.pszKey))
                ApplySiteOptions(*options, arrSites);
            return ESiteLoadResult::Ok;
        }
        eUnreadable = ESiteLoadResult::Damaged;
    }
    return KeepBackup(store, *value) ? eUnreadable : ESiteLoadResult::BackupFailed;
}

ESiteSaveResult SaveSites(ISettingsStore& store, const std::vector<CFtpSite>& arrSites) {
    const std::vector<std::uint8_t> value = SerializeSites(WithoutPasswords(arrSites));
    if (value.size() > kMaxSitesValueBytes)
        return ESiteSaveResult::TooLarge;
    store.WriteBinary(SettingKeys::FtpSites.pszSection, SettingKeys::FtpSites.pszKey, value);
    store.WriteString(SettingKeys::FtpSiteOptions.pszSection, SettingKeys::FtpSiteOptions.pszKey,
                      SerializeSiteOptions(arrSites));
    return store.Flush() ? ESiteSaveResult::Saved : ESiteSaveResult::WriteFailed;
}

bool HasClearPasswords(const std::vector<CFtpSite>& arrSites) {
    return std::any_of(arrSites.begin(), arrSites.end(),
                       [](const CFtpSite& site) { return !site.m_strPassword.empty(); });
}

std::vector<CFtpSite> WithoutPasswords(std::vector<CFtpSite> arrSites) {
    for (CFtpSite& site : arrSites)
        site.m_strPassword.clear();
    return arrSites;
}

std::optional<std::size_t> FindSiteByName(const std::vector<CFtpSite>& arrSites, std::string_view strName) {
    return FindFirst(arrSites,
                     [&](const CFtpSite& site) { return EqualsNoCaseAscii(site.m_strName, strName); });
}

std::optional<std::size_t> FindSiteByHost(const std::vector<CFtpSite>& arrSites, std::string_view strHost) {
    return FindFirst(arrSites,
                     [&](const CFtpSite& site) { return EqualsNoCaseAscii(site.m_strHost, strHost); });
}

std::optional<std::size_t> FindNameClash(const std::vector<CFtpSite>& arrSites, std::string_view strName) {
    return FindFirst(arrSites,
                     [&](const CFtpSite& site) { return BeginsWithNoCase(site.m_strName, strName); });
}

bool IsNameTaken(const std::vector<CFtpSite>& arrSites, std::string_view strName,
                 std::optional<std::size_t> iEditedSite) {
    const std::optional<std::size_t> iClash = FindNameClash(arrSites, strName);
    return iClash.has_value() && iClash != iEditedSite;
}

std::optional<std::size_t> InitialSiteSelection(const std::vector<CFtpSite>& arrSites,
                                                std::string_view strLastVisit) {
    if (arrSites.empty())
        return std::nullopt;
    return FindSiteByName(arrSites, strLastVisit).value_or(0);
}

std::string SiteLoadMessage(ESiteLoadResult eResult) {
    switch (eResult) {
    case ESiteLoadResult::Ok:
        return {};
    case ESiteLoadResult::Damaged:
        return Tx(SiteTexts::SitesDamaged);
    case ESiteLoadResult::TooLarge:
        return FormatTextArgs(SiteTexts::SitesTooLargeToRead, {LimitText()});
    case ESiteLoadResult::BackupFailed:
        return Tx(SiteTexts::SitesBackupFailed);
    }
    return {};
}

std::string SiteSaveMessage(ESiteSaveResult eResult) {
    switch (eResult) {
    case ESiteSaveResult::Saved:
        return {};
    case ESiteSaveResult::TooLarge:
        return FormatTextArgs(SiteTexts::SitesTooLargeToSave, {LimitText()});
    case ESiteSaveResult::WriteFailed:
        return Tx(SiteTexts::SitesSaveFailed);
    }
    return {};
}
