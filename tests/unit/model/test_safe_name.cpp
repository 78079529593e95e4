#include "model/SafeName.h"

#include <string_view>

#include <gtest/gtest.h>

namespace {

using namespace std::string_view_literals;

struct SNameCase {
    const char* pszName;
    std::string_view strText;
    bool bSafe;
};

// A name from a listing becomes one part of a path: anything that could leave the folder is refused.
TEST(SafeName, EntryNamesThatCouldLeaveTheFolderAreRefused) {
    const SNameCase arrCases[] = {
        {"empty", "", false},
        {"the folder itself", ".", false},
        {"the parent", "..", false},
        {"a slash inside", "a/b", false},
        {"a slash alone", "/", false},
        {"a backslash, a separator for some servers", "a\\b", false},
        {"a NUL byte", "a\0b"sv, false},
        {"plain", "report.txt", true},
        {"three dots are a name", "...", true},
        {"hidden", ".profile", true},
        {"blanks", " a b ", true},
        {"UTF-8", "\xe6\x96\x87\xe4\xbb\xb6", true},
    };
    for (const SNameCase& c : arrCases)
        EXPECT_EQ(IsSafeEntryName(c.strText), c.bSafe) << c.pszName;
}

TEST(SafeName, RelativePathsStayBelowTheFolderTheyArePutIn) {
    const SNameCase arrCases[] = {
        {"empty", "", true},
        {"one name", "a", true},
        {"names below names", "a/b/c", true},
        {"doubled slashes are empty parts", "a//b", true},
        {"a leading slash is an empty part", "/a", true},
        {"a trailing slash is an empty part", "a/", true},
        {"up first", "../a", false},
        {"up in the middle", "a/../b", false},
        {"up last", "a/..", false},
        {"the folder itself as a part", "a/./b", false},
        {"a backslash in a part", "a/b\\..", false},
        {"a NUL byte in a part", "a/b\0c"sv, false},
    };
    for (const SNameCase& c : arrCases)
        EXPECT_EQ(IsSafeRelativePath(c.strText), c.bSafe) << c.pszName;
}

// A selected entry is a bare name or a path below the selection's folder that ends in a name.
TEST(SafeName, SelectedPathsEndInANameAndStayBelow) {
    const SNameCase arrCases[] = {
        {"a name", "a.txt", true},
        {"a path below", "sub/deeper/e.txt", true},
        {"empty", "", false},
        {"up", "..", false},
        {"a path that ends in a slash", "sub/", false},
        {"a path that ends in up", "sub/..", false},
        {"a path through up", "sub/../../x", false},
        {"a backslash in the name", "sub/a\\b", false},
    };
    for (const SNameCase& c : arrCases)
        EXPECT_EQ(IsSafeSelectedPath(c.strText), c.bSafe) << c.pszName;
}

} // namespace
