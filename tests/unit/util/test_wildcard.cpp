#include "util/Wildcard.h"

#include <gtest/gtest.h>

namespace {

struct SMatchCase {
    const char* pszName;
    const char* pszFileName;
    const char* pszPattern;
    bool bExpected;
};

TEST(MatchWildcard, StarTakesAnyRunOfCharacters) {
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
        {"single star takes a name", "file.txt", "*", true},
        {"single star takes the empty name", "", "*", true},
        {"star-dot-star with an extension", "file.txt", "*.*", true},
        {"star-dot-star without any dot", "readme", "*.*", true},
        {"star-dot-star with a trailing dot", "abc.", "*.*", true},
        {"star goes past the first dot", "a.b.txt", "*.txt", true},
        {"version numbers before the extension", "1.5.0.txt", "*.txt", true},
        {"star takes dots of a version", "1.5.0.txt", "1.*.txt", true},
        {"extension must still end the name", "a.txt.bak", "*.txt", false},
        {"extension after a star is folded", "file.txt", "*.TXT", true},
        {"letter after a star is folded", "abx", "*X", true},
        {"star in the middle", "abc", "a*c", true},
        {"star goes back past an early hit", "abcbc", "a*c", true},
        {"star then a character met twice", "bab", "*a", false},
        {"star then the last character", "baba", "*a", true},
        {"star takes the empty run", "ab", "a*b", true},
        {"trailing star takes the empty rest", "a", "a*", true},
        {"star at the end takes the rest", "abcdef", "ab*", true},
        {"two stars", "one.two.three", "*.*o*", true},
        {"stars around a missing part", "one.two", "*x*", false},
        {"star and question mark", "ab.c", "*?.c", true},
        {"question mark after a star needs a character", "c", "*?c", false},
        // The empty name and the ".*" ending.
        {"empty name, empty pattern", "", "", true},
        {"empty name, dot-star", "", ".*", true},
        {"empty name, star-dot-star", "", "*.*", true},
        {"non-empty name, empty pattern", "a", "", false},
        {"dot-star ending accepts a name without a dot", "ab", "ab.*", true},
        {"dot-star ending refuses a name with a dot elsewhere", "a.b", "a.b.*", false},
        {"dot-star ending with an extension", "ab.c", "ab.*", true},
        {"dot-star ending still needs the rest to match", "ax", "ab.*", false},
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
