#include "transfer/MovedSources.h"

#include <gtest/gtest.h>

namespace {

// The folders a moved item's removal climbs through, up to the top.
TEST(ParentPathOf, NamesTheFolderAboveAndNothingAboveTheTop) {
    struct SCase {
        const char* pszPath;
        const char* pszParent;
    };
    const SCase arrCases[] = {
        {"/pub/sub/a.txt", "/pub/sub"},
        {"/pub/sub/", "/pub"},
        {"/pub", "/"},
        {"/", ""},
        {"//", ""},
        {"", ""},
        {"a", ""},
        {"a/b", "a"},
    };
    for (const SCase& c : arrCases)
        EXPECT_EQ(ParentPathOf(c.pszPath), c.pszParent) << c.pszPath;
}

} // namespace
