#include "model/RemotePath.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

struct SJoinCase {
    const char* pszFolder;
    const char* pszName;
    const char* pszJoined;   // JoinRemotePath
    const char* pszResolved; // ResolveRemotePath
};

TEST(RemotePath, JoinPutsOneSlashBetweenAndResolveKeepsAnAbsoluteName) {
    const SJoinCase arrCases[] = {
        {"/pub", "a.txt", "/pub/a.txt", "/pub/a.txt"},
        {"/pub/", "a.txt", "/pub/a.txt", "/pub/a.txt"},
        {"/", "a.txt", "/a.txt", "/a.txt"},
        {"", "a.txt", "/a.txt", "/a.txt"},
        {"//pub//x//", "a.txt", "/pub/x/a.txt", "/pub/x/a.txt"},
        {"/pub", "sub/a.txt", "/pub/sub/a.txt", "/pub/sub/a.txt"},
        {"/pub", "/etc/a", "/pub/etc/a", "/etc/a"},
        {"/pub", "//etc//a", "/pub/etc/a", "/etc/a"},
        {"/pub", "", "/pub/", "/pub/"},
        {"relative", "a", "relative/a", "relative/a"},
        // Only slashes are touched: a Windows server's "\" is a name's letter here.
        {"/pub", "a\\b", "/pub/a\\b", "/pub/a\\b"},
    };
    for (const SJoinCase& c : arrCases) {
        EXPECT_EQ(JoinRemotePath(c.pszFolder, c.pszName), c.pszJoined) << c.pszFolder << " + " << c.pszName;
        EXPECT_EQ(ResolveRemotePath(c.pszFolder, c.pszName), c.pszResolved)
            << c.pszFolder << " + " << c.pszName;
    }
}

struct SNormalCase {
    const char* pszPath;
    const char* pszCollapsed;  // CollapseSlashes
    const char* pszNormalized; // NormalizedRemotePath
};

TEST(RemotePath, NormalizedIsTheFormPwdNamesAFolderIn) {
    const SNormalCase arrCases[] = {
        {"", "", "/"},
        {"/", "/", "/"},
        {"//", "/", "/"},
        {"///", "/", "/"},
        {"/pub", "/pub", "/pub"},
        {"/pub/", "/pub/", "/pub"},
        {"/pub///", "/pub/", "/pub"},
        {"//pub//sub", "/pub/sub", "/pub/sub"},
        {"pub/sub/", "pub/sub/", "pub/sub"},
        {"/a b/c", "/a b/c", "/a b/c"},
    };
    for (const SNormalCase& c : arrCases) {
        EXPECT_EQ(CollapseSlashes(c.pszPath), c.pszCollapsed) << c.pszPath;
        EXPECT_EQ(NormalizedRemotePath(c.pszPath), c.pszNormalized) << c.pszPath;
    }
}

struct SSplitCase {
    const char* pszPath;
    std::pair<std::string, std::string> folderAndName;  // SplitRemotePath
    std::pair<std::string, std::string> afterLastSlash; // SplitAfterLastSlash
};

TEST(RemotePath, SplitsAPathIntoItsFolderAndItsName) {
    const SSplitCase arrCases[] = {
        {"/pub/a.txt", {"/pub", "a.txt"}, {"/pub/", "a.txt"}},
        {"/a.txt", {"/", "a.txt"}, {"/", "a.txt"}},
        {"a.txt", {"", "a.txt"}, {"", "a.txt"}},
        {"", {"", ""}, {"", ""}},
        {"/", {"/", ""}, {"/", ""}},
        {"/pub/sub/", {"/pub", "sub"}, {"/pub/sub/", ""}},
        {"/pub/sub//", {"/pub", "sub"}, {"/pub/sub//", ""}},
        {"pub/a", {"pub", "a"}, {"pub/", "a"}},
        {"/a/b/c", {"/a/b", "c"}, {"/a/b/", "c"}},
    };
    for (const SSplitCase& c : arrCases) {
        EXPECT_EQ(SplitRemotePath(c.pszPath), c.folderAndName) << c.pszPath;
        EXPECT_EQ(SplitAfterLastSlash(c.pszPath), c.afterLastSlash) << c.pszPath;
        // The folder part and the name put together are the path again.
        EXPECT_EQ(SplitAfterLastSlash(c.pszPath).first + SplitAfterLastSlash(c.pszPath).second, c.pszPath);
    }
}

} // namespace
