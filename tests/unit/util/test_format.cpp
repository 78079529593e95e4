#include "util/Format.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

struct SNumberCase {
    const char* pszName;
    std::uint64_t nValue;
    const char* pszExpected;
};

TEST(FormatNumber, GroupsDigitsInThreesFromTheRight) {
    const SNumberCase arrCases[] = {
        {"zero", 0, "0"},
        {"one digit", 7, "7"},
        {"three digits, no comma", 100, "100"},
        {"largest without comma", 999, "999"},
        {"first comma", 1000, "1,000"},
        {"six digits", 100000, "100,000"},
        {"seven digits", 1234567, "1,234,567"},
        {"largest 32-bit", 4294967295u, "4,294,967,295"},
        {"beyond 32 bits", 4294967296u, "4,294,967,296"},
        {"largest 64-bit", UINT64_MAX, "18,446,744,073,709,551,615"},
    };
    for (const SNumberCase& c : arrCases)
        EXPECT_EQ(FormatNumber(c.nValue), c.pszExpected) << c.pszName;
}

TEST(FormatSizeKB, RoundsUpToWholeKilobytesAndGroups) {
    const SNumberCase arrCases[] = {
        {"empty file shows 1 KB", 0, "1 KB"},
        {"one byte", 1, "1 KB"},
        {"exactly 1 KiB", 1024, "1 KB"},
        {"one byte over 1 KiB rounds up", 1025, "2 KB"},
        {"exactly 2 KiB", 2048, "2 KB"},
        {"last size below the first comma", 999 * 1024, "999 KB"},
        {"first size with a comma", 999 * 1024 + 1, "1,000 KB"},
        {"exactly 1 MiB", 1048576, "1,024 KB"},
        {"one byte over 1 MiB", 1048577, "1,025 KB"},
        {"exactly 4 GiB", 4294967296u, "4,194,304 KB"},
        {"one byte over 4 GiB", 4294967297u, "4,194,305 KB"},
        {"largest 64-bit size", UINT64_MAX, "18,014,398,509,481,984 KB"},
    };
    for (const SNumberCase& c : arrCases)
        EXPECT_EQ(FormatSizeKB(c.nValue), c.pszExpected) << c.pszName;
}

} // namespace
