#include "settings/BivaneSettings.h"
#include "settings/CommandLine.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// A memory store that notes every key read and written, in order.
class CRecordingStore : public CMemorySettingsStore {
public:
    std::vector<std::string> m_reads;
    std::vector<std::string> m_writes;
    int m_nFlushes = 0;

    std::optional<int> ReadInt(std::string_view section, std::string_view key) override {
        Note(m_reads, section, key);
        return CMemorySettingsStore::ReadInt(section, key);
    }
    std::optional<std::string> ReadString(std::string_view section, std::string_view key) override {
        Note(m_reads, section, key);
        return CMemorySettingsStore::ReadString(section, key);
    }
    void WriteInt(std::string_view section, std::string_view key, int nValue) override {
        Note(m_writes, section, key);
        CMemorySettingsStore::WriteInt(section, key, nValue);
    }
    void WriteString(std::string_view section, std::string_view key, std::string_view value) override {
        Note(m_writes, section, key);
        CMemorySettingsStore::WriteString(section, key, value);
    }
    bool Flush() override {
        ++m_nFlushes;
        return true;
    }

private:
    static void Note(std::vector<std::string>& log, std::string_view section, std::string_view key) {
        log.push_back(std::string(section) + "/" + std::string(key));
    }
};

SSettingsDefaults TestDefaults(std::string strEmail = "") {
    return {"/home/tester", std::move(strEmail)};
}

std::vector<std::string> InSettings(std::initializer_list<const char*> keys) {
    std::vector<std::string> result;
    for (const char* pszKey : keys)
        result.push_back(std::string("Settings/") + pszKey);
    return result;
}

} // namespace

TEST(SettingsLoad, FirstStartTakesEveryDefault) {
    CMemorySettingsStore store;
    CBivaneSettings settings;
    settings.m_bConfirmCopy = false; // prove the load sets it, not the initialiser
    settings.m_nLeftViewStyle = 3;
    settings.LoadSettings(store, TestDefaults());

    EXPECT_TRUE(settings.m_bConfirmCopy);
    EXPECT_TRUE(settings.m_bConfirmDelete);
    EXPECT_TRUE(settings.m_bConfirmExit);
    EXPECT_TRUE(settings.m_bConfirmMove);
    EXPECT_FALSE(settings.m_bShowSelAlways);
    EXPECT_FALSE(settings.m_bSelectFolders);
    EXPECT_TRUE(settings.m_bShowTitleBar);
    for (const char* pszSide : {"left", "right"}) {
        SCOPED_TRACE(pszSide);
        bool bLeft = std::string(pszSide) == "left";
        EXPECT_EQ(bLeft ? settings.m_nLeftViewStyle : settings.m_nRightViewStyle, 1); // large icons
        EXPECT_EQ(bLeft ? settings.m_nLeftSort : settings.m_nRightSort, 0);           // by name
        EXPECT_TRUE(bLeft ? settings.m_bLeftSortAscending : settings.m_bRightSortAscending);
        EXPECT_FALSE(bLeft ? settings.m_bLeftTraceVisible : settings.m_bRightTraceVisible);
        EXPECT_EQ(bLeft ? settings.m_strLeftFolder : settings.m_strRightFolder, "/home/tester");
    }
    EXPECT_EQ(settings.m_strEmail, kBuiltInEmail);
    EXPECT_FALSE(settings.m_bPassiveMode);
    EXPECT_TRUE(settings.m_bCloseOnDisconnect);
    EXPECT_EQ(store.Size(), 0u) << "loading must not write anything";
}

TEST(SettingsLoad, ReadsInStartUpOrder) {
    CRecordingStore store;
    CBivaneSettings settings;
    settings.LoadSettings(store, TestDefaults());
    EXPECT_THAT(store.m_reads, ElementsAreArray(InSettings(
                                   {"ConfirmCopy",       "ConfirmDelete",       "ConfirmExit",
                                    "ConfirmMove",       "ShowSelAlways",       "SelectFolders",
                                    "ShowTitleBar",      "LeftViewStyle",       "LeftSort",
                                    "LeftSortAscending", "LeftTraceVisible",    "LeftCurrentFolder",
                                    "RightViewStyle",    "RightSort",           "RightSortAscending",
                                    "RightTraceVisible", "RightCurrentFolder",  "Email",
                                    "PassiveMode",       "CloseOnDisconnect",   "KeepAlive",
                                    "SlowReplyTimeout",  "VerifyTransfers",     "KeepFileTimes",
                                    "MaxParallelJobs",   "TransferListVisible", "TransferListHeight"})));
}

TEST(SettingsLoad, StoredValuesWinAndBadOnesFallBack) {
    struct SCase {
        const char* pszName;
        int nStored;
        int nExpectedViewStyle;
        bool bExpectedShowSelAlways;
    };
    const SCase cases[] = {
        {"details", 3, 3, false},     {"small icons", 0, 0, false},  {"above range", 4, 1, true},
        {"below range", -1, 1, true}, {"far out", 1000000, 1, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CMemorySettingsStore store;
        store.WriteInt("Settings", "LeftViewStyle", c.nStored);
        // Flags take any number but 0 as on.
        store.WriteInt("Settings", "ShowSelAlways", c.nStored == 3 || c.nStored == 0 ? 0 : c.nStored);
        CBivaneSettings settings;
        settings.LoadSettings(store, TestDefaults());
        EXPECT_EQ(settings.m_nLeftViewStyle, c.nExpectedViewStyle);
        EXPECT_EQ(settings.m_bShowSelAlways, c.bExpectedShowSelAlways);
    }
}

TEST(SettingsLoad, ValueOfTheWrongTypeTakesTheDefault) {
    CMemorySettingsStore store;
    store.WriteString("Settings", "ConfirmDelete", "yes");
    store.WriteString("Settings", "RightSort", "2");
    store.WriteInt("Settings", "LeftCurrentFolder", 7);
    CBivaneSettings settings;
    settings.LoadSettings(store, TestDefaults());
    EXPECT_TRUE(settings.m_bConfirmDelete);
    EXPECT_EQ(settings.m_nRightSort, 0);
    EXPECT_EQ(settings.m_strLeftFolder, "/home/tester");
}

TEST(SettingsLoad, EmailPrecedence) {
    struct SCase {
        const char* pszName;
        const char* pszStored; // nullptr: absent
        const char* pszEnvironment;
        std::string strExpected;
    };
    const SCase cases[] = {
        {"stored wins over environment", "me@stored.example", "me@env.example", "me@stored.example"},
        {"environment wins over built-in", nullptr, "me@env.example", "me@env.example"},
        {"built-in when neither", nullptr, "", kBuiltInEmail},
        {"stored empty address is kept", "", "me@env.example", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CMemorySettingsStore store;
        if (c.pszStored != nullptr)
            store.WriteString("Settings", "Email", c.pszStored);
        CBivaneSettings settings;
        settings.LoadSettings(store, TestDefaults(c.pszEnvironment));
        EXPECT_EQ(settings.m_strEmail, c.strExpected);
    }
}

TEST(SettingsDefaults, ComeFromTheEnvironment) {
    std::string strOldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* pszOldEmail = std::getenv("EMAIL");
    std::string strOldEmail = pszOldEmail ? pszOldEmail : "";

    setenv("HOME", "/srv/someone", 1);
    setenv("EMAIL", "someone@example.org", 1);
    SSettingsDefaults withEmail = SSettingsDefaults::FromEnvironment();
    unsetenv("EMAIL");
    unsetenv("HOME");
    SSettingsDefaults withoutEither = SSettingsDefaults::FromEnvironment();

    setenv("HOME", strOldHome.c_str(), 1);
    if (pszOldEmail != nullptr)
        setenv("EMAIL", strOldEmail.c_str(), 1);

    EXPECT_EQ(withEmail.strHomeFolder, "/srv/someone");
    EXPECT_EQ(withEmail.strEmail, "someone@example.org");
    EXPECT_EQ(withoutEither.strEmail, "");
    EXPECT_FALSE(withoutEither.strHomeFolder.empty()) << "falls back to the password database";
    EXPECT_EQ(withoutEither.strHomeFolder[0], '/');
}

TEST(SettingsSave, ExitWritesItsKeysInOrderAndNoOptions) {
    CRecordingStore store;
    CBivaneSettings settings;
    settings.LoadSettings(store, TestDefaults());
    settings.SaveSettingsAtExit(store);
    EXPECT_THAT(store.m_writes,
                ElementsAreArray(InSettings(
                    {"LeftViewStyle",      "LeftSort",          "LeftSortAscending",  "LeftTraceVisible",
                     "LeftCurrentFolder",  "ShowTitleBar",      "RightViewStyle",     "RightSort",
                     "RightSortAscending", "RightTraceVisible", "RightCurrentFolder", "Email",
                     "PassiveMode",        "CloseOnDisconnect", "KeepAlive",          "SlowReplyTimeout",
                     "VerifyTransfers",    "KeepFileTimes",     "MaxParallelJobs",    "TransferListVisible",
                     "TransferListHeight"})));
}

TEST(SettingsSave, OptionsAreWrittenAtOnceInOrderAndFlushed) {
    CRecordingStore store;
    CBivaneSettings settings;
    EXPECT_TRUE(settings.SaveOptions(store));
    EXPECT_THAT(store.m_writes,
                ElementsAreArray(InSettings({"ConfirmCopy", "ConfirmDelete", "ConfirmExit", "ConfirmMove",
                                             "ShowSelAlways", "SelectFolders"})));
    EXPECT_EQ(store.m_nFlushes, 1);
}

TEST(SettingsSave, KilledRunKeepsOptionsButLosesViewState) {
    CMemorySettingsStore store;
    CBivaneSettings first;
    first.LoadSettings(store, TestDefaults());
    first.m_bConfirmDelete = false;
    ASSERT_TRUE(first.SaveOptions(store)); // the options sheet's OK
    first.m_nLeftViewStyle = 3;            // a view change, kept only at exit
    first.m_strRightFolder = "/tmp";
    // ... and the program is killed here: no exit step.

    CBivaneSettings second;
    second.LoadSettings(store, TestDefaults());
    EXPECT_FALSE(second.m_bConfirmDelete);
    EXPECT_EQ(second.m_nLeftViewStyle, 1);
    EXPECT_EQ(second.m_strRightFolder, "/home/tester");

    // A clean exit keeps the view state but never writes the options it did not get from the sheet.
    second.m_nLeftViewStyle = 2;
    second.m_bConfirmDelete = true;
    second.m_bConfirmExit = false;
    second.SaveSettingsAtExit(store);
    CBivaneSettings third;
    third.LoadSettings(store, TestDefaults());
    EXPECT_EQ(third.m_nLeftViewStyle, 2);
    EXPECT_FALSE(third.m_bConfirmDelete);
    EXPECT_TRUE(third.m_bConfirmExit);
}

TEST(SettingsTable, KeysAreUniqueAndDefaultsInRange) {
    auto all = SettingKeys::All();
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i]->pszKey);
        if (all[i]->eType == ESettingType::Integer) {
            EXPECT_GE(all[i]->nDefault, all[i]->nMin);
            EXPECT_LE(all[i]->nDefault, all[i]->nMax);
        }
        for (std::size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(std::string(all[i]->pszSection) == all[j]->pszSection &&
                         std::string(all[i]->pszKey) == all[j]->pszKey);
    }
}

TEST(CommandLine, SwitchesChooseTheFolders) {
    struct SCase {
        const char* pszName;
        std::vector<std::string> args;
        std::string strLeft;
        std::string strRight;
    };
    const std::string L = "/stored/left", R = "/stored/right";
    const SCase cases[] = {
        {"slash L", {"/L/tmp"}, "/tmp", R},
        {"both, either case and either switch character", {"/l/tmp/a b", "-R/srv"}, "/tmp/a b", "/srv"},
        {"dash right letter lower case", {"-rsrc"}, L, "src"},
        {"empty override is ignored", {"/l"}, L, R},
        {"empty dash override is ignored", {"-R"}, L, R},
        {"home shorthand is a switch", {"/R~/x"}, L, "~/x"},
        {"unknown switch", {"/X"}, L, R},
        {"unknown dash switch", {"-x/tmp"}, L, R},
        {"plain file name", {"notes.txt"}, L, R},
        {"absolute path beginning with r is a plain parameter", {"/root/x"}, L, R},
        {"absolute path beginning with l is a plain parameter", {"/lib"}, L, R},
        {"the last switch for a side wins", {"-L/a", "-L/b"}, "/b", R},
        {"long option changes nothing", {"--help"}, L, R},
        {"lone dash", {"-"}, L, R},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CBivaneCommandLineInfo cmdInfo;
        cmdInfo.ParseCommandLine(c.args);
        CBivaneSettings settings;
        settings.m_strLeftFolder = L;
        settings.m_strRightFolder = R;
        settings.ApplyCommandLine(cmdInfo);
        EXPECT_EQ(settings.m_strLeftFolder, c.strLeft);
        EXPECT_EQ(settings.m_strRightFolder, c.strRight);
    }
}

TEST(CommandLine, FolderArgumentsResolveAgainstHomeAndCurrentFolder) {
    struct SCase {
        const char* pszArg;
        const char* pszCurrent;
        const char* pszExpected;
    };
    const SCase cases[] = {
        {"", "/work", ""},
        {"/abs/path", "/work", "/abs/path"},
        {"~", "/work", "/home/tester"},
        {"~/docs", "/work", "/home/tester/docs"},
        {"sub/dir", "/work", "/work/sub/dir"},
        {"sub", "/", "/sub"},
        {"~other", "/work", "/work/~other"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszArg);
        EXPECT_EQ(ResolveFolderArgument(c.pszArg, "/home/tester", c.pszCurrent), c.pszExpected);
    }
}
