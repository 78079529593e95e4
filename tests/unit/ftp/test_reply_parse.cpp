#include "ftp/ReplyParse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

TEST(ReplyCode, LeadingDigitsOfTheFirstThreeCharacters) {
    struct SCase {
        const char* pszName;
        const char* pszReply;
        int nExpected;
    };
    const SCase arrCases[] = {
        {"plain reply", "257 \"/\" is current directory", 257},
        {"multi-line reply", "220-Welcome\n220 ready", 220},
        {"exactly three digits", "200", 200},
        {"only three characters count", "1234 odd", 123},
        {"cut short by a time-out", "25", 25},
        {"digits stop at a letter", "2x0 odd", 2},
        {"empty", "", 0},
        {"no digit first", "abc", 0},
        {"leading blank", " 220 x", 0},
    };
    for (const SCase& c : arrCases)
        EXPECT_EQ(ReplyCode(c.pszReply), c.nExpected) << c.pszName;
}

TEST(ParsePasvReply, AddressAndPort) {
    struct SCase {
        const char* pszName;
        const char* pszReply;
        bool bOk;
        const char* pszHost;
        int nPort;
    };
    const SCase arrCases[] = {
        {"usual reply", "227 Entering Passive Mode (192,168,1,2,19,137)", true, "192.168.1.2", 5001},
        {"text after the parenthesis", "227 Entering Passive Mode (10,0,0,1,4,1).", true, "10.0.0.1", 1025},
        {"blanks around the numbers", "227 ok ( 10, 0, 0, 1, 4 ,1 )", true, "10.0.0.1", 1025},
        {"no closing parenthesis", "227 ok (127,0,0,1,255,255", true, "127.0.0.1", 65535},
        {"no parentheses", "227 Entering Passive Mode 192,168,1,2,19,137", true, "192.168.1.2", 5001},
        {"no parentheses, text after", "227 Entering Passive Mode 192,168,1,2,19,137.", true, "192.168.1.2",
         5001},
        {"no parentheses, equals sign", "227 =127,0,0,1,200,10", true, "127.0.0.1", 51210},
        {"five numbers", "227 Entering Passive Mode (192,168,1,2,19)", false, "", 0},
        {"seven numbers", "227 Entering Passive Mode (192,168,1,2,19,137,1)", false, "", 0},
        {"a number above 255", "227 Entering Passive Mode (192,168,1,256,19,137)", false, "", 0},
        {"a port byte above 255", "227 Entering Passive Mode (192,168,1,2,256,1)", false, "", 0},
        {"negative number", "227 Entering Passive Mode (192,168,1,-2,19,137)", false, "", 0},
        {"plus sign", "227 Entering Passive Mode (192,168,1,+2,19,137)", false, "", 0},
        {"empty field", "227 Entering Passive Mode (192,168,,2,19,137)", false, "", 0},
        {"letters", "227 Entering Passive Mode (192,168,a,2,19,137)", false, "", 0},
        {"two numbers in one field", "227 Entering Passive Mode (192,168,1 1,2,19,137)", false, "", 0},
        {"port 0", "227 Entering Passive Mode (10,0,0,1,0,0)", false, "", 0},
        {"no numbers at all", "227 Entering Passive Mode", false, "", 0},
        {"empty parentheses", "227 ()", false, "", 0},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        std::string strHost = "untouched";
        int nPort = -7;
        ASSERT_EQ(ParsePasvReply(c.pszReply, strHost, nPort), c.bOk);
        EXPECT_EQ(strHost, c.bOk ? c.pszHost : "untouched");
        EXPECT_EQ(nPort, c.bOk ? c.nPort : -7);
    }
}

TEST(ParseEpsvReply, Port) {
    struct SCase {
        const char* pszName;
        const char* pszReply;
        bool bOk;
        int nPort;
    };
    const SCase arrCases[] = {
        {"usual reply", "229 Entering Extended Passive Mode (|||6446|)", true, 6446},
        {"another delimiter", "229 ok (!!!21!)", true, 21},
        {"highest port", "229 ok (|||65535|)", true, 65535},
        {"text after", "229 ok (|||1|).", true, 1},
        {"port 0", "229 ok (|||0|)", false, 0},
        {"port too high", "229 ok (|||65536|)", false, 0},
        {"very long port", "229 ok (|||0000006446|)", false, 0},
        {"empty port", "229 ok (||||)", false, 0},
        {"two delimiters in front", "229 ok (||6446|)", false, 0},
        {"address given", "229 ok (|2|::1|6446|)", false, 0},
        {"mixed delimiters", "229 ok (|!|6446|)", false, 0},
        {"digit as delimiter", "229 ok (111644611)", false, 0},
        {"blank as delimiter", "229 ok (   6446 )", false, 0},
        {"letters in the port", "229 ok (|||64a6|)", false, 0},
        {"no closing delimiter", "229 ok (|||6446)", false, 0},
        {"no closing parenthesis", "229 ok (|||6446|", false, 0},
        {"no parentheses", "229 ok |||6446|", false, 0},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        int nPort = -7;
        ASSERT_EQ(ParseEpsvReply(c.pszReply, nPort), c.bOk);
        EXPECT_EQ(nPort, c.bOk ? c.nPort : -7);
    }
}

TEST(FormatPortArgument, CommasAndPortBytes) {
    EXPECT_EQ(FormatPortArgument("10.0.0.5", 1234), "10,0,0,5,4,210");
    EXPECT_EQ(FormatPortArgument("127.0.0.1", 65535), "127,0,0,1,255,255");
    EXPECT_EQ(FormatPortArgument("192.168.100.200", 256), "192,168,100,200,1,0");
    // What PORT says, PASV reads back.
    for (int nPort : {1, 255, 256, 5001, 40000, 65535}) {
        std::string strHost;
        int nParsed = 0;
        ASSERT_TRUE(
            ParsePasvReply("227 (" + FormatPortArgument("172.16.0.9", nPort) + ")", strHost, nParsed));
        EXPECT_EQ(strHost, "172.16.0.9");
        EXPECT_EQ(nParsed, nPort);
    }
}

TEST(FormatEprtArgument, FamilyAddressPort) {
    EXPECT_EQ(FormatEprtArgument(2, "::1", 1234), "|2|::1|1234|");
    EXPECT_EQ(FormatEprtArgument(1, "10.0.0.5", 21), "|1|10.0.0.5|21|");
    EXPECT_EQ(FormatEprtArgument(2, "fe80::1:2", 65535), "|2|fe80::1:2|65535|");
}

TEST(ExtractQuotedPath, BetweenTheQuotes) {
    struct SCase {
        const char* pszName;
        const char* pszReply;
        bool bOk;
        const char* pszPath;
    };
    const SCase arrCases[] = {
        {"usual reply", "257 \"/pub\" is current directory", true, "/pub"},
        {"blanks are kept", "257 \"/my dir/\" is current", true, "/my dir/"},
        {"no second quote: to the end", "257 \"/pub is current", true, "/pub is current"},
        {"empty path", "257 \"\" odd", true, ""},
        {"doubled quote stands for one", "257 \"/a\"\"b\" created", true, "/a\"b"},
        {"name ending in a quote", "257 \"/dir/x\"\"\" is current", true, "/dir/x\""},
        {"only a doubled quote", "257 \"\"\"\"", true, "\""},
        {"multi-line reply", "257-\"/x\" is\n257 current", true, "/x"},
        {"quote on the second line", "257-current\n257 \"/y\"", true, "/y"},
        {"no quote at all", "257 /pub is current", false, ""},
        {"empty reply", "", false, ""},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        std::string strPath = "untouched";
        ASSERT_EQ(ExtractQuotedPath(c.pszReply, strPath), c.bOk);
        EXPECT_EQ(strPath, c.bOk ? c.pszPath : "untouched");
    }
}

} // namespace

TEST(CFtpFeatures, NamesAndParametersOfTheListedLines) {
    // As pyftpdlib and vsftpd send it, with a feature in lower case and a parameter list.
    const CFtpFeatures features(
        "211-Features supported:\n EPRT\n EPSV\n MDTM\n MFMT\n MLST type*;perm*;size*;modify*;\n"
        " REST STREAM\n SIZE\n TVFS\n UTF8\n hash SHA-256*;SHA-1;MD5\n211 End FEAT.");
    for (const char* pszName : {"EPRT", "EPSV", "MDTM", "MFMT", "MLST", "REST", "SIZE", "UTF8", "HASH"})
        EXPECT_TRUE(features.Has(pszName)) << pszName;
    EXPECT_FALSE(features.Has("XCRC"));
    EXPECT_FALSE(features.Has("Features")) << "the first line is no feature";
    EXPECT_EQ(features.Parameters("MLST"), "type*;perm*;size*;modify*;");
    EXPECT_EQ(features.Parameters("HASH"), "SHA-256*;SHA-1;MD5");
    EXPECT_EQ(features.Parameters("REST"), "STREAM");
    EXPECT_EQ(features.Parameters("SIZE"), "");

    EXPECT_FALSE(CFtpFeatures("500 FEAT not understood.").Has("500"));
    EXPECT_FALSE(CFtpFeatures("211 No features").Has("NO"));
}

// MLST's facts, each with whether it is sent now: the "*" marks those; a last one without ";" counts.
TEST(CFtpFeatures, MlstFactsWithWhetherTheyAreSent) {
    const CFtpFeatures features("211-Features:\n MLST type*;Size*;unique;unix.mode;;modify*\n211 End");
    std::vector<std::pair<std::string, bool>> arrFacts;
    for (const CFtpFeatures::SMlstFact& fact : features.MlstFacts())
        arrFacts.emplace_back(fact.strName, fact.bSent);
    const std::vector<std::pair<std::string, bool>> arrExpected = {
        {"type", true}, {"Size", true}, {"unique", false}, {"unix.mode", false}, {"modify", true}};
    EXPECT_EQ(arrFacts, arrExpected);
    EXPECT_TRUE(CFtpFeatures("211-Features:\n SIZE\n211 End").MlstFacts().empty());
}

TEST(ParseSizeAndMdtmReplies, ValuesOfTheirPositiveReplies) {
    std::uint64_t nSize = 7;
    EXPECT_TRUE(ParseSizeReply("213 5368709120", nSize));
    EXPECT_EQ(nSize, 5368709120ull);
    EXPECT_TRUE(ParseSizeReply("213 18446744073709551615", nSize));
    EXPECT_EQ(nSize, 18446744073709551615ull);
    for (const char* pszBad :
         {"550 Could not get file size.", "213 ", "213 12k", "213 18446744073709551616", "213 -1"}) {
        nSize = 7;
        EXPECT_FALSE(ParseSizeReply(pszBad, nSize)) << pszBad;
        EXPECT_EQ(nSize, 7u) << pszBad;
    }

    std::int64_t nTime = 7;
    EXPECT_TRUE(ParseMdtmReply("213 20240105103000", nTime));
    EXPECT_EQ(nTime, 1704450600);
    EXPECT_TRUE(ParseMdtmReply("213 20240105103000.987", nTime));
    EXPECT_EQ(nTime, 1704450600) << "fractions dropped";
    for (const char* pszBad : {"550 No such file", "213 2024010510300", "213 20241305103000",
                               "213 20240230103000", "213 20240105103000.", "213 20240105243000"}) {
        nTime = 7;
        EXPECT_FALSE(ParseMdtmReply(pszBad, nTime)) << pszBad;
        EXPECT_EQ(nTime, 7) << pszBad;
    }
}

TEST(ParseChecksumReply, TheDigitsOfTheAlgorithmInTheirReply) {
    const std::string strSha256 = "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08";
    const std::string strSha256Lower = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    struct SCase {
        const char* pszName;
        std::string strReply;
        EChecksum eAlgorithm;
        std::optional<std::string> expected;
    };
    const SCase arrCases[] = {
        {"HASH", "213 SHA-256 0-4 " + strSha256 + " test.txt", EChecksum::Sha256, strSha256Lower},
        {"XSHA256", "250 " + strSha256Lower, EChecksum::Sha256, strSha256Lower},
        {"name before the digits", "213 test.txt " + strSha256, EChecksum::Sha256, strSha256Lower},
        {"XSHA1", "250 a94a8fe5ccb19ba61c4c0873d391e987982fbbd3", EChecksum::Sha1,
         "a94a8fe5ccb19ba61c4c0873d391e987982fbbd3"},
        {"XMD5", "250 098F6BCD4621D373CADE4E832627B4F6", EChecksum::Md5, "098f6bcd4621d373cade4e832627b4f6"},
        {"XCRC", "250 D87F7E0C", EChecksum::Crc32, "d87f7e0c"},
        // A CRC is a number, and some servers print it without its leading zeros.
        {"XCRC without leading zeros", "250 7F7E0C", EChecksum::Crc32, "007f7e0c"},
        {"XCRC of a single digit", "250 0", EChecksum::Crc32, "00000000"},
        {"XCRC short, with the name after it", "250 7F7E0C test.txt", EChecksum::Crc32, "007f7e0c"},
        {"XCRC: the full width wins over a name of hex letters", "250 cafe D87F7E0C", EChecksum::Crc32,
         "d87f7e0c"},
        {"XCRC: two short words cannot be told apart", "250 cafe 7F7E0C", EChecksum::Crc32, std::nullopt},
        {"XCRC longer than 32 bits", "250 1D87F7E0C", EChecksum::Crc32, std::nullopt},
        {"other digests keep their width", "250 98F6BCD4621D373CADE4E832627B4F6", EChecksum::Md5,
         std::nullopt},
        {"a digest of another length is not it", "250 " + strSha256, EChecksum::Md5, std::nullopt},
        {"a refusal", "550 " + strSha256, EChecksum::Sha256, std::nullopt},
        {"not hexadecimal", "250 D87F7E0G", EChecksum::Crc32, std::nullopt},
        {"digits on a later line only", "250-ok\n250 D87F7E0C", EChecksum::Crc32, std::nullopt},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        std::string strHex = "before";
        EXPECT_EQ(ParseChecksumReply(c.strReply, c.eAlgorithm, strHex), c.expected.has_value());
        EXPECT_EQ(strHex, c.expected.value_or("before"));
    }
}
