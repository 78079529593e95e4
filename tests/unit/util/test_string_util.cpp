#include "util/StringUtil.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct SSplitCase {
    const char* pszName;
    const char* pszText;
    char chSeparator;
    std::vector<std::string> arrExpected;
};

TEST(SplitString, TrimsEveryPieceAndCountsPlusOne) {
    const SSplitCase arrCases[] = {
        {"empty text is one empty piece", "", ',', {""}},
        {"no separator", "abc", ',', {"abc"}},
        {"empty pieces are kept", "a,,b,", ',', {"a", "", "b", ""}},
        {"separator alone", ",", ',', {"", ""}},
        {"blanks around pieces are trimmed", " a , b ", ',', {"a", "b"}},
        {"tabs and line ends are trimmed", "\ta\r\n,\v b\f", ',', {"a", "b"}},
        {"blanks inside a piece stay", " a b ,c", ',', {"a b", "c"}},
        {"blank-only piece becomes empty", "a,   ,b", ',', {"a", "", "b"}},
        {"six numbers of a PASV reply", "127,0,0,1,4,1", ',', {"127", "0", "0", "1", "4", "1"}},
        {"other separator", "a;b,c", ';', {"a", "b,c"}},
    };
    for (const SSplitCase& c : arrCases) {
        std::vector<std::string> arrParts;
        const int nResult = SplitString(c.pszText, c.chSeparator, arrParts);
        EXPECT_EQ(arrParts, c.arrExpected) << c.pszName;
        EXPECT_EQ(nResult, static_cast<int>(c.arrExpected.size()) + 1) << c.pszName;
    }
}

TEST(SplitString, AppendsToWhatTheArrayHolds) {
    std::vector<std::string> arrParts{"kept"};
    EXPECT_EQ(SplitString("x,y", ',', arrParts), 3);
    EXPECT_EQ(arrParts, (std::vector<std::string>{"kept", "x", "y"}));
}

} // namespace
