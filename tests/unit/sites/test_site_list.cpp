#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"
#include "sites/FtpSite.h"
#include "sites/SiteList.h"
#include "util/Texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using ::testing::HasSubstr;

namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const kSection = SettingKeys::FtpSites.pszSection;
const char* const kKey = SettingKeys::FtpSites.pszKey;

// Counts binary writes and flushes; a flush can be made to fail.
class CCountingStore : public CMemorySettingsStore {
public:
    int m_nBinaryWrites = 0;
    int m_nFlushes = 0;
    bool m_bFlushFails = false;

    void WriteBinary(std::string_view section, std::string_view key, const Bytes& value) override {
        ++m_nBinaryWrites;
        CMemorySettingsStore::WriteBinary(section, key, value);
    }
    bool Flush() override {
        ++m_nFlushes;
        return !m_bFlushFails;
    }
};

CFtpSite MakeSite(std::string strName, std::string strHost, std::string strPassword = "", int nPort = 21) {
    CFtpSite site;
    site.m_strName = std::move(strName);
    site.m_strHost = std::move(strHost);
    site.m_strUser = "user";
    site.m_strPassword = std::move(strPassword);
    site.m_strFolder = "/pub";
    site.m_nPort = nPort;
    site.m_bPassive = true;
    return site;
}

std::vector<CFtpSite> Sentinel() {
    return {MakeSite("sentinel", "sentinel.invalid", "secret", 1)};
}

// One site whose name makes the stored form exactly nBytes long (at least 272): the count (2), the
// name's 3-byte prefix, four empty strings (4) and port and flag (8) take 17 bytes.
std::vector<CFtpSite> ListOfStoredSize(std::size_t nBytes) {
    CFtpSite site;
    site.m_strName = std::string(nBytes - 17, 'n');
    return {site};
}

const std::vector<CFtpSite> kTwoSites = {MakeSite("alpha", "alpha.example"),
                                         MakeSite("beta", "beta.example")};

std::optional<Bytes> Stored(ISettingsStore& store, const char* pszKey) {
    return store.ReadBinary(kSection, pszKey);
}

} // namespace

TEST(SiteList, StoredSizeHelperIsExact) {
    for (std::size_t nBytes : {272U, 4095U, 4096U})
        EXPECT_EQ(SerializeSites(ListOfStoredSize(nBytes)).size(), nBytes) << nBytes;
}

TEST(SiteList, LoadReadsOrKeepsTheValue) {
    const Bytes valid = SerializeSites(kTwoSites);
    const Bytes damaged(valid.begin(), valid.end() - 1);
    const Bytes otherDamaged = {0x05, 0x00};
    const Bytes atLimit = SerializeSites(ListOfStoredSize(kMaxSitesValueBytes));
    const Bytes overLimit = SerializeSites(ListOfStoredSize(kMaxSitesValueBytes + 1));
    struct SCase {
        const char* pszName;
        std::optional<Bytes> value;
        std::optional<Bytes> backupBefore;
        ESiteLoadResult eExpected;
        std::vector<CFtpSite> arrExpected;
        std::optional<Bytes> backupAfter;
        int nExpectedWrites;
    };
    const SCase cases[] = {
        {"Missing", std::nullopt, std::nullopt, ESiteLoadResult::Ok, {}, std::nullopt, 0},
        {"EmptyList", Bytes{0x00, 0x00}, std::nullopt, ESiteLoadResult::Ok, {}, std::nullopt, 0},
        {"TwoSites", valid, std::nullopt, ESiteLoadResult::Ok, kTwoSites, std::nullopt, 0},
        {"AtLimit", atLimit, std::nullopt, ESiteLoadResult::Ok, ListOfStoredSize(kMaxSitesValueBytes),
         std::nullopt, 0},
        {"Damaged", damaged, std::nullopt, ESiteLoadResult::Damaged, {}, damaged, 1},
        {"EmptyValueIsDamaged", Bytes{}, std::nullopt, ESiteLoadResult::Damaged, {}, Bytes{}, 1},
        {"SameBackupNotRewritten", damaged, damaged, ESiteLoadResult::Damaged, {}, damaged, 0},
        {"OlderBackupReplaced", damaged, otherDamaged, ESiteLoadResult::Damaged, {}, damaged, 1},
        {"GoodValueLeavesBackup", valid, otherDamaged, ESiteLoadResult::Ok, kTwoSites, otherDamaged, 0},
        // Readable, but beyond what the limit lets any version read.
        {"OverLimit", overLimit, std::nullopt, ESiteLoadResult::TooLarge, {}, overLimit, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CCountingStore store;
        if (c.value)
            store.WriteBinary(kSection, kKey, *c.value);
        if (c.backupBefore)
            store.WriteBinary(kSection, kSitesBackupKey, *c.backupBefore);
        store.m_nBinaryWrites = 0;

        std::vector<CFtpSite> arrSites = Sentinel();
        EXPECT_EQ(LoadSites(store, arrSites), c.eExpected);
        EXPECT_EQ(arrSites, c.arrExpected);
        EXPECT_EQ(Stored(store, kKey), c.value) << "the value itself is never changed by a load";
        EXPECT_EQ(Stored(store, kSitesBackupKey), c.backupAfter);
        EXPECT_EQ(store.m_nBinaryWrites, c.nExpectedWrites);
        EXPECT_EQ(store.m_nFlushes, c.nExpectedWrites);
    }
}

TEST(SiteList, LoadSaysWhenTheBackupCouldNotBeKept) {
    const Bytes damaged = {0x01, 0x00, 0x05};
    CCountingStore store;
    store.WriteBinary(kSection, kKey, damaged);
    store.m_bFlushFails = true;
    std::vector<CFtpSite> arrSites = Sentinel();
    EXPECT_EQ(LoadSites(store, arrSites), ESiteLoadResult::BackupFailed);
    EXPECT_TRUE(arrSites.empty());
    EXPECT_EQ(Stored(store, kKey), damaged);
}

TEST(SiteList, SaveWritesEmptyPasswordsAndFlushes) {
    const std::vector<CFtpSite> arrSites = {MakeSite("alpha", "alpha.example", "secret"),
                                            MakeSite("beta", "beta.example", ""),
                                            MakeSite("gamma", "gamma.example", "\xE5\xAF\x86\xE7\xA2\xBC")};
    CCountingStore store;
    ASSERT_EQ(SaveSites(store, arrSites), ESiteSaveResult::Saved);
    EXPECT_EQ(store.m_nFlushes, 1);

    std::vector<CFtpSite> arrLoaded;
    ASSERT_EQ(LoadSites(store, arrLoaded), ESiteLoadResult::Ok);
    ASSERT_EQ(arrLoaded.size(), arrSites.size());
    for (std::size_t i = 0; i < arrSites.size(); ++i) {
        SCOPED_TRACE(arrSites[i].m_strName);
        EXPECT_EQ(arrLoaded[i].m_strPassword, "");
        CFtpSite expected = arrSites[i];
        expected.m_strPassword.clear();
        EXPECT_EQ(arrLoaded[i], expected);
    }
}

TEST(SiteList, SaveRefusesAListOverTheLimit) {
    auto WithPassword = [](std::vector<CFtpSite> arrSites) {
        arrSites.front().m_strPassword = std::string(100, 'p');
        return arrSites;
    };
    const Bytes previous = {0x00, 0x00};
    struct SCase {
        const char* pszName;
        std::vector<CFtpSite> arrSites;
        ESiteSaveResult eExpected;
    };
    const SCase cases[] = {
        {"AtLimit", ListOfStoredSize(kMaxSitesValueBytes), ESiteSaveResult::Saved},
        {"OneOver", ListOfStoredSize(kMaxSitesValueBytes + 1), ESiteSaveResult::TooLarge},
        // What counts is what is stored, and passwords are not.
        {"PasswordsDoNotCount", WithPassword(ListOfStoredSize(kMaxSitesValueBytes)), ESiteSaveResult::Saved},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CCountingStore store;
        store.WriteBinary(kSection, kKey, previous);
        store.m_nBinaryWrites = 0;
        EXPECT_EQ(SaveSites(store, c.arrSites), c.eExpected);
        if (c.eExpected == ESiteSaveResult::Saved) {
            EXPECT_EQ(Stored(store, kKey), SerializeSites(WithoutPasswords(c.arrSites)));
        } else {
            EXPECT_EQ(Stored(store, kKey), previous);
            EXPECT_EQ(store.m_nBinaryWrites, 0);
            EXPECT_EQ(store.m_nFlushes, 0);
        }
    }
}

TEST(SiteList, SaveReportsAFailedFlush) {
    CCountingStore store;
    store.m_bFlushFails = true;
    EXPECT_EQ(SaveSites(store, kTwoSites), ESiteSaveResult::WriteFailed);
}

// An older value keeps passwords in clear: the window side moves them to the keyring and saves.
TEST(SiteList, ClearPasswordsOfAnOldValueAreFoundAndDropped) {
    std::vector<CFtpSite> arrOld = kTwoSites;
    arrOld[1].m_strPassword = "secret";
    CCountingStore store;
    store.WriteBinary(kSection, kKey, SerializeSites(arrOld));

    std::vector<CFtpSite> arrSites;
    ASSERT_EQ(LoadSites(store, arrSites), ESiteLoadResult::Ok);
    ASSERT_TRUE(HasClearPasswords(arrSites));
    EXPECT_EQ(arrSites[1].m_strPassword, "secret");
    ASSERT_EQ(SaveSites(store, arrSites), ESiteSaveResult::Saved);

    ASSERT_EQ(LoadSites(store, arrSites), ESiteLoadResult::Ok);
    EXPECT_FALSE(HasClearPasswords(arrSites));
    EXPECT_EQ(arrSites, kTwoSites);
}

TEST(SiteList, HasClearPasswordsAndWithoutPasswords) {
    struct SCase {
        const char* pszName;
        std::vector<CFtpSite> arrSites;
        bool bExpected;
    };
    const SCase cases[] = {
        {"EmptyList", {}, false},
        {"NoPasswords", kTwoSites, false},
        {"LastHasOne", {MakeSite("a", "h"), MakeSite("b", "h"), MakeSite("c", "h", "x")}, true},
        {"FirstHasOne", {MakeSite("a", "h", " "), MakeSite("b", "h")}, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(HasClearPasswords(c.arrSites), c.bExpected);
        const std::vector<CFtpSite> arrStripped = WithoutPasswords(c.arrSites);
        EXPECT_FALSE(HasClearPasswords(arrStripped));
        ASSERT_EQ(arrStripped.size(), c.arrSites.size());
        for (std::size_t i = 0; i < arrStripped.size(); ++i) {
            CFtpSite expected = c.arrSites[i];
            expected.m_strPassword.clear();
            EXPECT_EQ(arrStripped[i], expected) << i;
        }
    }
}

namespace {
const std::vector<CFtpSite> kLookupSites = {
    MakeSite("alpha", "Alpha.Example"), MakeSite("Beta", "beta.example"),
    MakeSite("beta", "second-beta.example"), MakeSite("\xC3\x84rger", "\xC3\xA4.example"), // "Ärger"
};
} // namespace

TEST(SiteLookup, ByNameAndByHostMatchWholeTextsCaseIgnored) {
    struct SCase {
        const char* pszName;
        bool bByHost;
        std::string strWanted;
        std::optional<std::size_t> iExpected;
    };
    const SCase cases[] = {
        {"NameExact", false, "alpha", 0},
        {"NameOtherCase", false, "ALPHA", 0},
        {"NameFirstOfTwoEqual", false, "beta", 1},
        {"NameIsNotAPrefix", false, "alph", std::nullopt},
        {"NameIsNotLonger", false, "alphas", std::nullopt},
        {"NameNonAsciiNotFolded", false, "\xC3\xA4rger", std::nullopt},
        {"NameNonAsciiSameBytes", false, "\xC3\x84RGER", 3},
        {"NameEmpty", false, "", std::nullopt},
        {"NameIsNotAHost", false, "beta.example", std::nullopt},
        {"HostOtherCase", true, "ALPHA.example", 0},
        {"HostExact", true, "second-beta.example", 2},
        {"HostTrailingDot", true, "beta.example.", std::nullopt},
        {"HostIsNotAName", true, "alpha", std::nullopt},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(c.bByHost ? FindSiteByHost(kLookupSites, c.strWanted)
                            : FindSiteByName(kLookupSites, c.strWanted),
                  c.iExpected);
    }
    EXPECT_EQ(FindSiteByName({}, "alpha"), std::nullopt);
    EXPECT_EQ(FindSiteByHost({}, "alpha.example"), std::nullopt);
}

TEST(SiteLookup, ANameIsTakenWhenAnExistingNameBeginsWithIt) {
    const std::vector<CFtpSite> arrSites = {MakeSite("Server", "h1"), MakeSite("Serv", "h2"),
                                            MakeSite("gamma", "h3")};
    struct SCase {
        const char* pszName;
        std::string strEntered;
        std::optional<std::size_t> iEdited;
        bool bTaken;
    };
    const SCase cases[] = {
        {"AddPrefixOfExisting", "ser", std::nullopt, true},
        {"AddSameNameOtherCase", "SERVER", std::nullopt, true},
        {"AddExistingIsPrefixOfNew", "Server2", std::nullopt, false},
        {"AddUnrelated", "delta", std::nullopt, false},
        {"AddEmptyBeginsEveryName", "", std::nullopt, true},
        {"EditKeepsOwnName", "Server", 0, false},
        {"EditKeepsNameButOneAboveBeginsWithIt", "Serv", 1, true},
        {"EditLastKeepsName", "gamma", 2, false},
        {"EditRenamesOntoAnother", "se", 2, true},
        {"EditRenamesFree", "omega", 1, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(IsNameTaken(arrSites, c.strEntered, c.iEdited), c.bTaken);
    }
    EXPECT_EQ(FindNameClash(arrSites, "serv"), 0U) << "the first from the top";
    EXPECT_EQ(FindNameClash(arrSites, "GAM"), 2U);
    EXPECT_FALSE(IsNameTaken({}, "", std::nullopt));
}

TEST(SiteLookup, InitialSelectionIsTheLastVisitedOrTheFirst) {
    struct SCase {
        const char* pszName;
        std::vector<CFtpSite> arrSites;
        std::string strLastVisit;
        std::optional<std::size_t> iExpected;
    };
    const SCase cases[] = {
        {"EmptyList", {}, "alpha", std::nullopt},
        {"LastVisited", kLookupSites, "beta", 1},
        {"LastVisitedOtherCase", kLookupSites, "ALPHA", 0},
        {"DeletedSite", kLookupSites, "deleted", 0},
        {"NoLastVisit", kLookupSites, "", 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(InitialSiteSelection(c.arrSites, c.strLastVisit), c.iExpected);
    }
}

TEST(SiteTexts, MessagesNameTheBackupAndTheLimit) {
    const ELanguage eBefore = GetTextLanguage();
    for (ELanguage eLanguage : {ELanguage::Chinese, ELanguage::English}) {
        SetTextLanguage(eLanguage);
        SCOPED_TRACE(eLanguage == ELanguage::Chinese ? "Chinese" : "English");
        EXPECT_EQ(SiteLoadMessage(ESiteLoadResult::Ok), "");
        EXPECT_EQ(SiteSaveMessage(ESiteSaveResult::Saved), "");
        EXPECT_THAT(SiteLoadMessage(ESiteLoadResult::Damaged), HasSubstr(kSitesBackupKey));
        EXPECT_THAT(SiteLoadMessage(ESiteLoadResult::TooLarge), HasSubstr(kSitesBackupKey));
        EXPECT_THAT(SiteLoadMessage(ESiteLoadResult::TooLarge), HasSubstr("4095"));
        EXPECT_THAT(SiteLoadMessage(ESiteLoadResult::BackupFailed), HasSubstr(kSitesBackupKey));
        EXPECT_THAT(SiteSaveMessage(ESiteSaveResult::TooLarge), HasSubstr("4095"));
        EXPECT_THAT(SiteSaveMessage(ESiteSaveResult::TooLarge), ::testing::Not(HasSubstr("%")));
        EXPECT_NE(SiteSaveMessage(ESiteSaveResult::WriteFailed), "");
    }
    SetTextLanguage(eBefore);
}

// The security of a site is kept beside "FtpSites", whose bytes do not change for it; a site list
// saved and loaded again has every site's security back, by name.
TEST(SiteOptions, SecurityIsStoredBesideTheSitesAndComesBack) {
    std::vector<CFtpSite> arrSites = {MakeSite("plain", "a.example"), MakeSite("explicit", "b.example"),
                                      MakeSite("required", "c.example"), MakeSite("implicit", "d.example"),
                                      MakeSite("odd\tname 100%\n", "e.example")};
    arrSites[1].m_eSecurity = EFtpSecurity::ExplicitIfOffered;
    arrSites[2].m_eSecurity = EFtpSecurity::ExplicitRequired;
    arrSites[3].m_eSecurity = EFtpSecurity::Implicit;
    arrSites[4].m_eSecurity = EFtpSecurity::ExplicitRequired;
    arrSites[0].m_eCharset = ECharset::Big5;
    arrSites[4].m_eCharset = ECharset::Latin1;
    std::vector<CFtpSite> arrPlain = arrSites;
    for (CFtpSite& site : arrPlain) {
        site.m_eSecurity = EFtpSecurity::Plain;
        site.m_eCharset = ECharset::Auto;
    }
    EXPECT_EQ(SerializeSites(arrSites), SerializeSites(arrPlain)) << "the byte format of FtpSites stays";

    CMemorySettingsStore store;
    ASSERT_EQ(SaveSites(store, arrSites), ESiteSaveResult::Saved);
    EXPECT_EQ(
        store.ReadString(SettingKeys::FtpSiteOptions.pszSection, SettingKeys::FtpSiteOptions.pszKey),
        "plain\tcharset=big5\nexplicit\tsecurity=explicit\nrequired\tsecurity=explicit-required\n"
        "implicit\tsecurity=implicit\nodd%09name 100%25%0A\tsecurity=explicit-required;charset=latin-1\n")
        << "sites with the defaults take no line";
    std::vector<CFtpSite> arrLoaded;
    ASSERT_EQ(LoadSites(store, arrLoaded), ESiteLoadResult::Ok);
    ASSERT_EQ(arrLoaded.size(), arrSites.size());
    EXPECT_EQ(arrLoaded, arrSites);

    // A site saved with the defaults again loses its line; a removed site's line goes with it.
    arrLoaded[0].m_eCharset = ECharset::Auto;
    arrLoaded[1].m_eSecurity = EFtpSecurity::Plain;
    arrLoaded.erase(arrLoaded.begin() + 3);
    ASSERT_EQ(SaveSites(store, arrLoaded), ESiteSaveResult::Saved);
    EXPECT_EQ(store.ReadString(SettingKeys::FtpSiteOptions.pszSection, SettingKeys::FtpSiteOptions.pszKey),
              "required\tsecurity=explicit-required\nodd%09name "
              "100%25%0A\tsecurity=explicit-required;charset=latin-1\n");
}

// What cannot be read leaves a site at its defaults and reads the rest: the value may be edited by
// hand or written by a later version.
TEST(SiteOptions, UnreadablePartsArePassedOver) {
    struct SCase {
        const char* pszName;
        const char* pszValue;
        EFtpSecurity eAlpha;
        EFtpSecurity eBeta;
    };
    const SCase cases[] = {
        {"empty", "", EFtpSecurity::Plain, EFtpSecurity::Plain},
        {"names case-blind, last line without an end", "ALPHA\tsecurity=implicit\nbeta\tsecurity=explicit",
         EFtpSecurity::Implicit, EFtpSecurity::ExplicitIfOffered},
        {"an unknown site and a line without a tab",
         "gamma\tsecurity=implicit\njunk\nbeta\tsecurity=implicit\n", EFtpSecurity::Plain,
         EFtpSecurity::Implicit},
        {"an unknown value and an unknown option",
         "alpha\tsecurity=quantum\nbeta\tcharset=big5;security=explicit-required;later=1\n",
         EFtpSecurity::Plain, EFtpSecurity::ExplicitRequired},
        {"a broken escape", "al%zpha\tsecurity=implicit\nbeta\tsecurity=implicit\n", EFtpSecurity::Plain,
         EFtpSecurity::Implicit},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<CFtpSite> arrSites = kTwoSites;
        ApplySiteOptions(c.pszValue, arrSites);
        EXPECT_EQ(arrSites[0].m_eSecurity, c.eAlpha);
        EXPECT_EQ(arrSites[1].m_eSecurity, c.eBeta);
    }
}
