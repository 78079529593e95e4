#include "util/Wildcard.h"

#include <gtest/gtest.h>

namespace {

struct SMatchCase {
    const char* pszName;
    const char* pszFileName;
    const char* pszPattern;
    bool bExpected;
};

TEST(MatchWildcard, ForwardScanWithoutBacktracking) {
    const SMatchCase arrCases[] = {
        // Plain characters and "?".
        {"same name", "file.txt", "file.txt", true},
        {"letters fold to upper case", "FILE.TXT", "file.txt", true},
        {"question mark takes any one character, letters folded", "ABC", "a?c", true},
        {"question mark needs a character", "ab", "ab?", false},
        {"different letter", "abd", "abc", false},
        {"name longer than pattern", "abcd", "abc", false},
        {"pattern longer than name", "ab", "abc", false},
        // Stars.
        {"single star takes a non-empty name", "file.txt", "*", true},
        {"single star refuses the empty name", "", "*", false},
        {"star-dot-star with an extension", "file.txt", "*.*", true},
        {"star-dot-star without any dot", "readme", "*.*", true},
        {"star-dot-star refuses a trailing dot", "abc.", "*.*", false},
        {"star stops at the first dot", "a.b.txt", "*.txt", false},
        {"extension after a star is folded", "file.txt", "*.TXT", true},
        {"search after a star is case-sensitive", "abx", "*X", false},
        {"search after a star finds the exact byte", "abX", "*X", true},
        {"star in the middle", "abc", "a*c", true},
        {"no backtracking past the first hit", "abcbc", "a*c", false},
        {"star then a character met twice", "bab", "*a", false},
        {"star at the end takes the rest", "abcdef", "ab*", true},
        // The empty name and the ".*" rest.
        {"empty name, empty pattern", "", "", true},
        {"empty name, dot-star", "", ".*", true},
        {"empty name, star-dot-star", "", "*.*", false},
        {"non-empty name, empty pattern", "a", "", false},
        {"dot-star rest accepts a name without a dot", "ab", "ab.*", true},
        {"dot-star rest refuses a name with a dot elsewhere", "a.b", "a.b.*", false},
        // Only single ASCII bytes fold, whatever the locale.
        {"UTF-8 e-acute is not folded", "\xC3\xA9", "\xC3\x89", false},
        {"Latin-1 e-acute is not folded", "\xE9", "\xC9", false},
        {"identical non-ASCII bytes match", "\xC3\xA9.txt", "\xC3\xA9.*", true},
        {"brackets are plain characters", "[a]", "[a]", true},
    };
    for (const SMatchCase& c : arrCases)
        EXPECT_EQ(MatchWildcard(c.pszFileName, c.pszPattern), c.bExpected)
            << c.pszName << ": \"" << c.pszFileName << "\" vs \"" << c.pszPattern << "\"";
}

} // namespace
