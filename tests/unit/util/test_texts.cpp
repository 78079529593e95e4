#include "util/Texts.h"

#include <gtest/gtest.h>

TEST(Texts, LocaleChoosesTheLanguage) {
    struct SCase {
        const char* pszLocale;
        ELanguage eExpected;
    };
    const SCase cases[] = {
        {"zh_TW", ELanguage::Chinese},       {"zh_CN", ELanguage::Chinese},   {"zh", ELanguage::Chinese},
        {"zh_TW.UTF-8", ELanguage::Chinese}, {"zh-Hant", ELanguage::Chinese}, {"en_US", ELanguage::English},
        {"C", ELanguage::English},           {"", ELanguage::English},        {"zhx", ELanguage::English},
        {nullptr, ELanguage::English},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszLocale ? c.pszLocale : "(null)");
        EXPECT_EQ(LanguageForLocale(c.pszLocale), c.eExpected);
    }
}

TEST(Texts, TxFollowsTheChosenLanguage) {
    const SText text{"尚未連線", "Not connected"};
    ELanguage eBefore = GetTextLanguage();
    SetTextLanguage(ELanguage::English);
    EXPECT_STREQ(Tx(text), "Not connected");
    SetTextLanguage(ELanguage::Chinese);
    EXPECT_STREQ(Tx(text), "尚未連線");
    SetTextLanguage(eBefore);
}
