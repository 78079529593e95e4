#include "util/NameCoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

const std::string kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87"; // 中文
const std::string kChineseBig5 = "\xA4\xA4\xA4\xE5";
const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";
const std::string kJapaneseUtf8 = "\xE6\x97\xA5\xE6\x9C\xAC"; // 日本
const std::string kJapaneseSjis = "\x93\xFA\x96\x7B";

} // namespace

TEST(IsValidUtf8, WellFormedOnly) {
    struct SCase {
        const char* pszName;
        std::string strBytes;
        bool bValid;
    };
    const SCase arrCases[] = {
        {"ASCII", "report.txt", true},
        {"Chinese", kChineseUtf8, true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"Big5 bytes", kChineseBig5, false},
        {"cut off at the end", kChineseUtf8.substr(0, 5), false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lone continuation", "\x80", false},
    };
    for (const SCase& c : arrCases)
        EXPECT_EQ(IsValidUtf8(c.strBytes), c.bValid) << c.pszName;
}

TEST(CNameCoding, EachSetBothWays) {
    struct SCase {
        ECharset eCharset;
        std::string strServer;
        std::string strUtf8;
    };
    const SCase arrCases[] = {
        {ECharset::Utf8, kChineseUtf8, kChineseUtf8},
        {ECharset::Big5, kChineseBig5 + ".txt", kChineseUtf8 + ".txt"},
        {ECharset::Gbk, kChineseGbk, kChineseUtf8},
        {ECharset::ShiftJis, kJapaneseSjis, kJapaneseUtf8},
        {ECharset::Latin1, "caf\xE9", "caf\xC3\xA9"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(IconvName(c.eCharset));
        CNameCoding coding(c.eCharset);
        EXPECT_EQ(coding.FromServer(c.strServer), c.strUtf8);
        EXPECT_EQ(coding.ToServer(c.strUtf8), c.strServer);
    }
}

TEST(CNameCoding, WhatASetCannotHoldIsReplacedComingAndRefusedGoing) {
    CNameCoding big5(ECharset::Big5);
    EXPECT_EQ(big5.ToServer(kJapaneseUtf8.substr(0, 3) + "\xF0\x9F\x98\x80"), std::nullopt)
        << "an emoji has no Big5 form: the name cannot be sent";
    EXPECT_EQ(big5.FromServer("a\xFF"
                              "b"),
              "a\xEF\xBF\xBD"
              "b");
    CNameCoding utf8(ECharset::Utf8);
    EXPECT_EQ(utf8.FromServer("a\xA4"
                              "b"),
              "a\xEF\xBF\xBD"
              "b")
        << "invalid UTF-8 is not passed on";
    EXPECT_EQ(utf8.FromServer("\xF9\xB8\x90\xAD\x8D."),
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.")
        << "nor the old five-byte form, which no UTF-8 text holds";
}

TEST(CNameCoding, AutomaticTakesUtf8UntilTheServerSendsSomethingElse) {
    CNameCoding coding(ECharset::Auto, ECharset::Big5);
    EXPECT_TRUE(coding.IsUtf8());
    EXPECT_EQ(coding.FromServer(kChineseUtf8), kChineseUtf8);
    EXPECT_EQ(coding.ToServer(kChineseUtf8), kChineseUtf8);
    EXPECT_EQ(coding.FromServer(kChineseBig5), kChineseUtf8) << "not UTF-8: read as Big5";
    EXPECT_FALSE(coding.IsUtf8());
    EXPECT_EQ(coding.ToServer(kChineseUtf8), kChineseBig5) << "the server speaks Big5 now";
    EXPECT_EQ(coding.FromServer("plain.txt"), "plain.txt");
}

// A reply or a trace line is read as well as it can be and decides nothing; a name decides, and what
// it decided holds for every coding that shares the finding.
TEST(CNameCoding, OnlyNamesDecideAndTheFindingIsShared) {
    CNameCoding first(ECharset::Auto, ECharset::Big5);
    CNameCoding second(ECharset::Auto, ECharset::Big5, first.Finding());
    EXPECT_EQ(first.TextFromServer("220 " + kChineseBig5), "220 " + kChineseUtf8)
        << "a greeting that is not UTF-8 is shown in the fallback";
    EXPECT_TRUE(first.IsUtf8()) << "but decides nothing";
    EXPECT_EQ(first.FromServer(kChineseUtf8), kChineseUtf8);
    first.SeeName("plain.txt");
    EXPECT_TRUE(second.IsUtf8());
    first.SeeName(kChineseBig5);
    EXPECT_FALSE(first.IsUtf8());
    EXPECT_FALSE(second.IsUtf8()) << "the other login of the site knows it too";
    EXPECT_EQ(second.ToServer(kChineseUtf8), kChineseBig5);
    EXPECT_EQ(second.TextFromServer(kChineseBig5), kChineseUtf8);
    CNameCoding chosen(ECharset::Utf8, ECharset::Big5, first.Finding());
    EXPECT_TRUE(chosen.IsUtf8()) << "a set the user chose stands";
}
