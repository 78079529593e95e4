#include "ftp/ReplyParse.h"

#include <gtest/gtest.h>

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
