#include "local/FolderSnapshot.h"
#include "local/MonitorThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Every wait for the worker is bounded by this; it only matters when something is wrong.
constexpr auto kWaitLimit = 5s;

const char* ChangeName(EFolderChange eChange) {
    switch (eChange) {
    case FCHG_ADDED:
        return "ADDED";
    case FCHG_REMOVED:
        return "REMOVED";
    case FCHG_SIZE:
        return "SIZE";
    case FCHG_ATTRIBUTES:
        return "ATTRIBUTES";
    case FCHG_CREATED:
        return "CREATED";
    case FCHG_MODIFIED:
        return "MODIFIED";
    case FCHG_ACCESSED:
        return "ACCESSED";
    }
    return "?";
}

// One report, by the entry's name in the watched folder (the path without the folder).
struct SReport {
    EFolderChange eChange;
    std::string strName;

    bool operator==(const SReport&) const = default;
    bool operator<(const SReport& other) const {
        return std::tie(eChange, strName) < std::tie(other.eChange, other.strName);
    }
};

[[maybe_unused]] void PrintTo(const SReport& report, std::ostream* pStream) {
    *pStream << ChangeName(report.eChange) << " " << report.strName;
}

// The reports of one scan as groups: the groups come in order, the reports within a group in any
// order (the snapshot's own order is not ours to fix). Sorts each group's slice of arrActual so that
// the two can be compared as a whole.
std::vector<SReport> SortWithinGroups(std::vector<SReport> arrActual,
                                      const std::vector<std::vector<SReport>>& arrGroups) {
    std::size_t nStart = 0;
    for (const std::vector<SReport>& group : arrGroups) {
        const std::size_t nEnd = std::min(arrActual.size(), nStart + group.size());
        std::sort(arrActual.begin() + static_cast<std::ptrdiff_t>(nStart),
                  arrActual.begin() + static_cast<std::ptrdiff_t>(nEnd));
        nStart = nEnd;
    }
    return arrActual;
}

std::vector<SReport> Flatten(const std::vector<std::vector<SReport>>& arrGroups) {
    std::vector<SReport> arrFlat;
    for (std::vector<SReport> group : arrGroups) {
        std::sort(group.begin(), group.end());
        arrFlat.insert(arrFlat.end(), group.begin(), group.end());
    }
    return arrFlat;
}

void WriteFile(const std::string& strPath, const std::string& strContent) {
    std::ofstream file(strPath, std::ios::binary | std::ios::trunc);
    file << strContent;
    file.close();
    ASSERT_TRUE(file.good()) << strPath;
}

void MakeFolder(const std::string& strPath) {
    ASSERT_EQ(mkdir(strPath.c_str(), 0755), 0) << strPath << ": " << std::strerror(errno);
}

void MakeLink(const std::string& strTarget, const std::string& strPath) {
    ASSERT_EQ(symlink(strTarget.c_str(), strPath.c_str()), 0) << strPath << ": " << std::strerror(errno);
}

void Chmod(const std::string& strPath, mode_t nMode) {
    ASSERT_EQ(chmod(strPath.c_str(), nMode), 0) << strPath << ": " << std::strerror(errno);
}

void Rename(const std::string& strFrom, const std::string& strTo) {
    ASSERT_EQ(rename(strFrom.c_str(), strTo.c_str()), 0) << strFrom << ": " << std::strerror(errno);
}

void Unlink(const std::string& strPath) {
    ASSERT_EQ(unlink(strPath.c_str()), 0) << strPath << ": " << std::strerror(errno);
}

// Sets the last-access and last-write times to whole seconds; a negative value leaves that time alone.
void SetTimes(const std::string& strPath, std::int64_t nAccess, std::int64_t nWrite) {
    struct timespec arrTimes[2]{};
    arrTimes[0].tv_sec = static_cast<time_t>(nAccess);
    arrTimes[0].tv_nsec = nAccess < 0 ? UTIME_OMIT : 0;
    arrTimes[1].tv_sec = static_cast<time_t>(nWrite);
    arrTimes[1].tv_nsec = nWrite < 0 ? UTIME_OMIT : 0;
    ASSERT_EQ(utimensat(AT_FDCWD, strPath.c_str(), arrTimes, AT_SYMLINK_NOFOLLOW), 0)
        << strPath << ": " << std::strerror(errno);
}

std::int64_t StatusChangeTime(const std::string& strPath) {
    struct stat st {};
    return lstat(strPath.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_ctim.tv_sec) : -1;
}

// Removes a tree even when a test left read-only folders in it.
void RemoveTree(const std::string& strPath) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(strPath, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory() && !it->is_symlink())
            chmod(it->path().c_str(), 0755);
    }
    chmod(strPath.c_str(), 0755);
    std::filesystem::remove_all(strPath, ec);
}

std::string MakeTempFolder(const char* pszPrefix) {
    std::string strTemplate = std::string("/tmp/") + pszPrefix + "-XXXXXX";
    if (mkdtemp(strTemplate.data()) == nullptr)
        return {};
    return strTemplate;
}

// A temporary folder under /tmp per test, removed afterwards whatever the test left.
class CTempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_strRoot = MakeTempFolder("bivane-monitor");
        ASSERT_FALSE(m_strRoot.empty()) << "mkdtemp: " << std::strerror(errno);
    }
    void TearDown() override {
        if (!m_strRoot.empty())
            RemoveTree(m_strRoot);
    }

    std::string m_strRoot;
};

// ---------------------------------------------------------------------------------------------------
// The comparison alone, scan by scan on the test's thread.

using CFolderSnapshotTest = CTempFolderTest;

// Scans strFolder's snapshot once and gives the reports by name.
std::vector<SReport> ScanReports(CFolderSnapshot& snapshot, bool bSnapshot = false,
                                 const CFolderSnapshot::StopFn& fnStop = {}, bool* pCompleted = nullptr) {
    std::vector<SReport> arrReports;
    const std::string& strFolder = snapshot.GetFolder();
    const bool bCompleted =
        snapshot.Scan(bSnapshot, fnStop, [&](EFolderChange eChange, const std::string& strPath) {
            const bool bInFolder = strPath.compare(0, strFolder.size(), strFolder) == 0;
            EXPECT_TRUE(bInFolder) << strPath << " is not in " << strFolder;
            arrReports.push_back({eChange, bInFolder ? strPath.substr(strFolder.size()) : strPath});
        });
    if (pCompleted)
        *pCompleted = bCompleted;
    return arrReports;
}

TEST(FolderSnapshot, FirstDifferenceFollowsTheOrderOfTheComparison) {
    const SFolderEntryStatus base{100, 200, 300, 4000, 0};
    struct SCase {
        const char* pszName;
        SFolderEntryStatus now;
        std::optional<EFolderChange> eExpected;
    };
    const SCase arrCases[] = {
        {"everything differs: size first", {101, 201, 301, 4001, SFolderEntryStatus::kReadOnly}, FCHG_SIZE},
        {"all but the size: attributes", {101, 201, 301, 4000, SFolderEntryStatus::kHidden}, FCHG_ATTRIBUTES},
        {"the three times: creation", {101, 201, 301, 4000, 0}, FCHG_CREATED},
        {"last-write and last-access: last-write", {100, 201, 301, 4000, 0}, FCHG_MODIFIED},
        {"last-access alone", {100, 200, 301, 4000, 0}, FCHG_ACCESSED},
        {"a size beyond 4 GiB", {100, 200, 300, 4000 + (1ull << 32), 0}, FCHG_SIZE},
        {"nothing", base, std::nullopt},
    };
    for (const SCase& c : arrCases) {
        const std::optional<EFolderChange> eActual = CFolderSnapshot::FirstDifference(base, c.now);
        EXPECT_EQ(eActual.has_value(), c.eExpected.has_value()) << c.pszName;
        if (eActual && c.eExpected) {
            EXPECT_EQ(ChangeName(*eActual), std::string(ChangeName(*c.eExpected))) << c.pszName;
        }
    }
}

TEST_F(CFolderSnapshotTest, AttributeByteIsThePortsForm) {
    // As root, access(W_OK) is true for every file; the snapshot then takes the write bits, so a file
    // without them counts as read-only for root as well and these rows hold for every user.
    const std::string d = m_strRoot + "/";
    WriteFile(d + "plain", "x");
    WriteFile(d + ".hidden", "x");
    MakeFolder(d + "sub");
    MakeFolder(d + ".hidden folder");
    WriteFile(d + "read-only", "x");
    Chmod(d + "read-only", 0444);
    MakeFolder(d + "read-only folder");
    Chmod(d + "read-only folder", 0555);
    MakeLink(d + "read-only folder", d + "link to folder");
    MakeLink(d + "read-only", d + ".hidden link");
    constexpr std::uint8_t R = SFolderEntryStatus::kReadOnly;
    constexpr std::uint8_t H = SFolderEntryStatus::kHidden;
    constexpr std::uint8_t F = SFolderEntryStatus::kFolder;
    struct SCase {
        const char* pszName;
        std::uint8_t nExpected;
    };
    const SCase arrCases[] = {
        {"plain", 0},
        {".hidden", H},
        {"sub", F},
        {".hidden folder", F | H},
        {"read-only", R},
        {"read-only folder", F | R},
        // A link is an entry of its own: neither its target's folder bit nor its target's write bits.
        {"link to folder", 0},
        {".hidden link", H},
    };
    for (const SCase& c : arrCases) {
        SFolderEntryStatus status;
        ASSERT_TRUE(CFolderSnapshot::ReadEntryStatus(d + c.pszName, status)) << c.pszName;
        EXPECT_EQ(int(status.m_attribute), int(c.nExpected)) << c.pszName;
    }
    SFolderEntryStatus status;
    EXPECT_FALSE(CFolderSnapshot::ReadEntryStatus(d + "missing", status));
}

TEST_F(CFolderSnapshotTest, StatusKeepsLargeSizesAndLateTimes) {
    const std::string strPath = m_strRoot + "/big";
    const int fd = open(strPath.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const off_t nSize = off_t(5) << 30; // sparse: takes no room on the disk
    const bool bTruncated = ftruncate(fd, nSize) == 0;
    close(fd);
    ASSERT_TRUE(bTruncated) << std::strerror(errno);
    const std::int64_t nAccess = 3000000000; // 2065
    const std::int64_t nWrite = 4102444800;  // 2100-01-01
    SetTimes(strPath, nAccess, nWrite);
    const std::int64_t nNow = std::time(nullptr);

    SFolderEntryStatus status;
    ASSERT_TRUE(CFolderSnapshot::ReadEntryStatus(strPath, status));
    EXPECT_EQ(status.m_size, std::uint64_t(5) << 30);
    EXPECT_EQ(status.m_mtime, nWrite);
    EXPECT_EQ(status.m_atime, nAccess);
    // The status-change time is the moment of the last change: now, give or take a clock step.
    EXPECT_LE(std::abs(status.m_ctime - nNow), 60) << status.m_ctime;
}

// How a change case needs the clock: the status-change time (kept as the creation time) moves with
// every change of a file and counts in whole seconds, so a same-size rewrite is a last-write change
// only within the second of the snapshot, and a creation-time change only after it.
enum class ETiming { Any, SameSecond, LaterSecond };

struct SChangeCase {
    const char* pszName;
    std::function<void(const std::string& d)> fnSetUp;  // before the snapshot; d ends with "/"
    std::function<void(const std::string& d)> fnChange; // after it
    std::vector<std::vector<SReport>> arrExpected;      // the reports of the next scan, as groups
    ETiming eTiming = ETiming::Any;
    const char* pszTimed = nullptr; // the entry whose status-change time the timing is about
};

const SChangeCase g_arrChangeCases[] = {
    {"file created",
     [](const std::string&) {},
     [](const std::string& d) { WriteFile(d + "a.txt", "abc"); },
     {{{FCHG_ADDED, "a.txt"}}}},
    {"hidden file created",
     [](const std::string&) {},
     [](const std::string& d) { WriteFile(d + ".profile", "abc"); },
     {{{FCHG_ADDED, ".profile"}}}},
    {"folder created",
     [](const std::string&) {},
     [](const std::string& d) { MakeFolder(d + "sub"); },
     {{{FCHG_ADDED, "sub"}}}},
    {"dangling link created",
     [](const std::string&) {},
     [](const std::string& d) { MakeLink(d + "nowhere", d + "link"); },
     {{{FCHG_ADDED, "link"}}}},
    {"file deleted",
     [](const std::string& d) { WriteFile(d + "a.txt", "abc"); },
     [](const std::string& d) { Unlink(d + "a.txt"); },
     {{{FCHG_REMOVED, "a.txt"}}}},
    {"folder deleted",
     [](const std::string& d) { MakeFolder(d + "sub"); },
     [](const std::string& d) { ASSERT_EQ(rmdir((d + "sub").c_str()), 0); },
     {{{FCHG_REMOVED, "sub"}}}},
    {"file renamed: the old path's removal, then the new one's addition",
     [](const std::string& d) { WriteFile(d + "a.txt", "abc"); },
     [](const std::string& d) { Rename(d + "a.txt", d + "b.txt"); },
     {{{FCHG_REMOVED, "a.txt"}}, {{FCHG_ADDED, "b.txt"}}}},
    {"letter case changed: paths compare byte for byte",
     [](const std::string& d) { WriteFile(d + "a.txt", "abc"); },
     [](const std::string& d) { Rename(d + "a.txt", d + "A.TXT"); },
     {{{FCHG_REMOVED, "a.txt"}}, {{FCHG_ADDED, "A.TXT"}}}},
    {"file grown",
     [](const std::string& d) { WriteFile(d + "a.txt", "abc"); },
     [](const std::string& d) { WriteFile(d + "a.txt", "abcdef"); },
     {{{FCHG_SIZE, "a.txt"}}}},
    {"file emptied",
     [](const std::string& d) { WriteFile(d + "a.txt", "abc"); },
     [](const std::string& d) { WriteFile(d + "a.txt", ""); },
     {{{FCHG_SIZE, "a.txt"}}}},
    {"file made read-only",
     [](const std::string& d) { WriteFile(d + "a.txt", "abc"); },
     [](const std::string& d) { Chmod(d + "a.txt", 0444); },
     {{{FCHG_ATTRIBUTES, "a.txt"}}}},
    {"file made writable",
     [](const std::string& d) {
         WriteFile(d + "a.txt", "abc");
         Chmod(d + "a.txt", 0444);
     },
     [](const std::string& d) { Chmod(d + "a.txt", 0644); },
     {{{FCHG_ATTRIBUTES, "a.txt"}}}},
    {"folder made read-only",
     [](const std::string& d) { MakeFolder(d + "sub"); },
     [](const std::string& d) { Chmod(d + "sub", 0555); },
     {{{FCHG_ATTRIBUTES, "sub"}}}},
    {"same-size rewrite with its time set",
     [](const std::string& d) { WriteFile(d + "a.txt", "abc"); },
     [](const std::string& d) {
         WriteFile(d + "a.txt", "xyz");
         SetTimes(d + "a.txt", -1, 1000000000);
     },
     {{{FCHG_MODIFIED, "a.txt"}}},
     ETiming::SameSecond,
     "a.txt"},
    {"last-access time set",
     [](const std::string& d) { WriteFile(d + "a.txt", "abc"); },
     [](const std::string& d) { SetTimes(d + "a.txt", 1000000000, -1); },
     {{{FCHG_ACCESSED, "a.txt"}}},
     ETiming::SameSecond,
     "a.txt"},
    {"same-size rewrite in a later second: creation comes before last-write",
     [](const std::string& d) { WriteFile(d + "a.txt", "abc"); },
     [](const std::string& d) {
         WriteFile(d + "a.txt", "xyz");
         SetTimes(d + "a.txt", -1, 1000000000);
     },
     {{{FCHG_CREATED, "a.txt"}}},
     ETiming::LaterSecond,
     "a.txt"},
    {"link retargeted: the link's own size",
     [](const std::string& d) { MakeLink("t", d + "link"); },
     [](const std::string& d) {
         MakeLink("a much longer target", d + "link.new");
         Rename(d + "link.new", d + "link");
     },
     {{{FCHG_SIZE, "link"}}}},
    {"a link's target changed: not this folder's entry",
     [](const std::string& d) {
         WriteFile(d + "../target.txt", "abc");
         MakeLink(d + "../target.txt", d + "link");
     },
     [](const std::string& d) {
         WriteFile(d + "../target.txt", "abcdef");
         Chmod(d + "../target.txt", 0444);
     },
     {}},
    {"nothing changed",
     [](const std::string& d) { WriteFile(d + "a.txt", "abc"); },
     [](const std::string&) {},
     {}},
    {"placeholder created",
     [](const std::string&) {},
     [](const std::string& d) { WriteFile(d + "deleteme.!!!", ""); },
     {}},
    {"placeholder created, mixed case",
     [](const std::string&) {},
     [](const std::string& d) { WriteFile(d + "DeleteMe.!!!", ""); },
     {}},
    {"placeholder created, upper case",
     [](const std::string&) {},
     [](const std::string& d) { WriteFile(d + "DELETEME.!!!", ""); },
     {}},
    {"placeholder removed",
     [](const std::string& d) { WriteFile(d + "deleteme.!!!", ""); },
     [](const std::string& d) { Unlink(d + "deleteme.!!!"); },
     {{{FCHG_REMOVED, "deleteme.!!!"}}}},
    {"placeholder grown: a change, not an addition",
     [](const std::string& d) { WriteFile(d + "Deleteme.!!!", ""); },
     [](const std::string& d) { WriteFile(d + "Deleteme.!!!", "data"); },
     {{{FCHG_SIZE, "Deleteme.!!!"}}}},
    {"file renamed to the placeholder",
     [](const std::string& d) { WriteFile(d + "a.txt", "abc"); },
     [](const std::string& d) { Rename(d + "a.txt", d + "DELETEME.!!!"); },
     {{{FCHG_REMOVED, "a.txt"}}}},
    {"placeholder renamed to a file",
     [](const std::string& d) { WriteFile(d + "deleteme.!!!", ""); },
     [](const std::string& d) { Rename(d + "deleteme.!!!", d + "a.txt"); },
     {{{FCHG_REMOVED, "deleteme.!!!"}}, {{FCHG_ADDED, "a.txt"}}}},
    {"names near the placeholder are reported",
     [](const std::string&) {},
     [](const std::string& d) {
         WriteFile(d + "deleteme.!!!.txt", "");
         WriteFile(d + "xdeleteme.!!!", "");
         WriteFile(d + "deleteme.!!", "");
         MakeFolder(d + "deleteme.!!!x");
     },
     {{{FCHG_ADDED, "deleteme.!!!.txt"},
       {FCHG_ADDED, "xdeleteme.!!!"},
       {FCHG_ADDED, "deleteme.!!"},
       {FCHG_ADDED, "deleteme.!!!x"}}}},
    {"removals and changes before additions",
     [](const std::string& d) {
         WriteFile(d + "a", "1");
         WriteFile(d + "b", "2");
         WriteFile(d + "c", "3");
         WriteFile(d + "keep", "4");
     },
     [](const std::string& d) {
         WriteFile(d + "new 1", "");
         Unlink(d + "a");
         WriteFile(d + "new 2", "");
         WriteFile(d + "b", "longer");
         Rename(d + "c", d + "c renamed");
         Chmod(d + "keep", 0444);
     },
     {{{FCHG_REMOVED, "a"}, {FCHG_SIZE, "b"}, {FCHG_REMOVED, "c"}, {FCHG_ATTRIBUTES, "keep"}},
      {{FCHG_ADDED, "new 1"}, {FCHG_ADDED, "new 2"}, {FCHG_ADDED, "c renamed"}}}},
};

TEST_F(CFolderSnapshotTest, ScanReportsEachChangeOnce) {
    int nCase = 0;
    for (const SChangeCase& c : g_arrChangeCases) {
        SCOPED_TRACE(c.pszName);
        // The same-second cases are tried again when the second happened to turn during the change.
        const int nAttempts = c.eTiming == ETiming::SameSecond ? 5 : 1;
        for (int nAttempt = 1; nAttempt <= nAttempts; ++nAttempt) {
            const std::string strCase = m_strRoot + "/case " + std::to_string(++nCase);
            ASSERT_NO_FATAL_FAILURE(MakeFolder(strCase));
            ASSERT_NO_FATAL_FAILURE(MakeFolder(strCase + "/watched"));
            const std::string d = strCase + "/watched/";
            ASSERT_NO_FATAL_FAILURE(c.fnSetUp(d));

            CFolderSnapshot snapshot(d + "//");
            EXPECT_EQ(snapshot.GetFolder(), d);
            EXPECT_EQ(ScanReports(snapshot, true), std::vector<SReport>{}) << "the snapshot reports nothing";
            const std::int64_t nTimeBefore = c.pszTimed ? StatusChangeTime(d + c.pszTimed) : 0;
            if (c.eTiming == ETiming::LaterSecond)
                std::this_thread::sleep_for(1100ms);
            ASSERT_NO_FATAL_FAILURE(c.fnChange(d));
            if (c.pszTimed) {
                const bool bSameSecond = StatusChangeTime(d + c.pszTimed) == nTimeBefore;
                if (c.eTiming == ETiming::SameSecond && !bSameSecond && nAttempt < nAttempts)
                    continue;
                ASSERT_EQ(bSameSecond, c.eTiming == ETiming::SameSecond) << "the clock did not cooperate";
            }

            const std::vector<SReport> arrReports = ScanReports(snapshot);
            EXPECT_EQ(SortWithinGroups(arrReports, c.arrExpected), Flatten(c.arrExpected));
            EXPECT_EQ(ScanReports(snapshot), std::vector<SReport>{}) << "a change is reported once";
            break;
        }
    }
}

TEST_F(CFolderSnapshotTest, AStoppedScanLosesNothing) {
    // Ten files; five deleted, three grown, five new: thirteen reports in all, whichever scan
    // makes them. A scan is cut after the stop test has said "go on" nGoOn times.
    std::vector<SReport> arrExpected;
    for (int i = 0; i < 5; ++i)
        arrExpected.push_back({FCHG_REMOVED, "f" + std::to_string(i)});
    for (int i = 5; i < 8; ++i)
        arrExpected.push_back({FCHG_SIZE, "f" + std::to_string(i)});
    for (int i = 0; i < 5; ++i)
        arrExpected.push_back({FCHG_ADDED, "n" + std::to_string(i)});
    std::sort(arrExpected.begin(), arrExpected.end());

    for (const int nGoOn : {0, 1, 4, 9, 12, 17, 22, 40}) {
        SCOPED_TRACE("stopped after " + std::to_string(nGoOn) + " entries");
        const std::string d = m_strRoot + "/cut " + std::to_string(nGoOn) + "/";
        ASSERT_NO_FATAL_FAILURE(MakeFolder(d));
        for (int i = 0; i < 10; ++i)
            ASSERT_NO_FATAL_FAILURE(WriteFile(d + "f" + std::to_string(i), "x"));
        CFolderSnapshot snapshot(d);
        ScanReports(snapshot, true);
        for (int i = 0; i < 5; ++i)
            ASSERT_NO_FATAL_FAILURE(Unlink(d + "f" + std::to_string(i)));
        for (int i = 5; i < 8; ++i)
            ASSERT_NO_FATAL_FAILURE(WriteFile(d + "f" + std::to_string(i), "longer"));
        for (int i = 0; i < 5; ++i)
            ASSERT_NO_FATAL_FAILURE(WriteFile(d + "n" + std::to_string(i), ""));

        int nTests = 0;
        bool bCompleted = true;
        std::vector<SReport> arrReports = ScanReports(
            snapshot, false, [&] { return nTests++ >= nGoOn; }, &bCompleted);
        // Each entry is one stop test and at most one report.
        EXPECT_LE(arrReports.size(), std::size_t(nGoOn));
        if (nGoOn < 10) {
            EXPECT_FALSE(bCompleted) << "the first pass has ten entries";
        }
        const std::vector<SReport> arrRest = ScanReports(snapshot);
        arrReports.insert(arrReports.end(), arrRest.begin(), arrRest.end());
        std::sort(arrReports.begin(), arrReports.end());
        EXPECT_EQ(arrReports, arrExpected);
    }
}

// ---------------------------------------------------------------------------------------------------
// The worker.

// Collects what a monitor reports and counts its scans; the test thread waits on it with a limit.
// A test declares it, and whatever its report handlers use, before the monitor: the monitor's thread
// may report until the monitor's destructor has stopped it, so the recorder must outlive the monitor.
class CMonitorRecorder {
public:
    explicit CMonitorRecorder(std::string strFolder) : m_strFolder(std::move(strFolder)) {}

    CMonitorThread::ReportFn ReportFn(std::function<void(const SReport&)> fnExtra = {}) {
        return [this, fnExtra](EFolderChange eChange, const std::string& strPath) {
            SReport report{eChange, strPath};
            if (strPath.compare(0, m_strFolder.size(), m_strFolder) == 0)
                report.strName = strPath.substr(m_strFolder.size());
            {
                std::lock_guard lock(m_mutex);
                m_arrReports.push_back(report);
            }
            m_cv.notify_all();
            if (fnExtra)
                fnExtra(report);
        };
    }

    CMonitorThread::ScanHookFn ScanHook() {
        return [this](bool bSnapshot, bool bCompleted) {
            {
                std::lock_guard lock(m_mutex);
                (bSnapshot ? m_nSnapshots : m_nScans)++;
                m_bLastCompleted = bCompleted;
            }
            m_cv.notify_all();
        };
    }

    // True when pred held within the limit; pred runs under the recorder's lock.
    bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = kWaitLimit) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, limit, pred);
    }

    std::vector<SReport> Reports() {
        std::lock_guard lock(m_mutex);
        return m_arrReports;
    }
    std::vector<SReport> TakeReports() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_arrReports, {});
    }
    int Scans() {
        std::lock_guard lock(m_mutex);
        return m_nScans;
    }

    // Guarded by m_mutex.
    std::vector<SReport> m_arrReports;
    int m_nSnapshots = 0;
    int m_nScans = 0;
    bool m_bLastCompleted = false;

private:
    std::string m_strFolder;
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

class CMonitorThreadTest : public CTempFolderTest {
protected:
    // Starts the monitor on the test's folder and waits for its snapshot.
    void StartMonitor(CMonitorThread& monitor, CMonitorRecorder& recorder,
                      std::function<void(const SReport&)> fnExtra = {}) {
        monitor.SetScanHook(recorder.ScanHook());
        ASSERT_TRUE(monitor.Start(m_strRoot, recorder.ReportFn(std::move(fnExtra))));
        ASSERT_TRUE(recorder.WaitUntil([&] { return recorder.m_nSnapshots == 1; })) << "no snapshot";
    }

    // Wakes the monitor and waits for the scan that follows; the reports since the last call.
    std::vector<SReport> WakeAndScan(CMonitorThread& monitor, CMonitorRecorder& recorder) {
        const int nScans = recorder.Scans();
        monitor.Wake();
        EXPECT_TRUE(recorder.WaitUntil([&] { return recorder.m_nScans > nScans; })) << "no scan after a wake";
        return recorder.TakeReports();
    }

    std::string Folder() const { return m_strRoot + "/"; }
};

TEST_F(CMonitorThreadTest, ReportsTheChangesOfEachWake) {
    const std::string d = Folder();
    WriteFile(d + "old", "1");
    WriteFile(d + "other", "2");
    CMonitorRecorder recorder(d);
    CMonitorThread monitor;
    monitor.SetSettleTime(0ms);
    ASSERT_NO_FATAL_FAILURE(StartMonitor(monitor, recorder));

    struct SStep {
        const char* pszName;
        std::function<void()> fnChange;
        std::vector<std::vector<SReport>> arrExpected;
    };
    const SStep arrSteps[] = {
        {"create", [&] { WriteFile(d + "new", "abc"); }, {{{FCHG_ADDED, "new"}}}},
        {"rewrite", [&] { WriteFile(d + "new", "abcdef"); }, {{{FCHG_SIZE, "new"}}}},
        {"rename",
         [&] { Rename(d + "new", d + "renamed"); },
         {{{FCHG_REMOVED, "new"}}, {{FCHG_ADDED, "renamed"}}}},
        {"delete", [&] { Unlink(d + "old"); }, {{{FCHG_REMOVED, "old"}}}},
        {"placeholder", [&] { WriteFile(d + "deleteme.!!!", ""); }, {}},
        {"placeholder gone", [&] { Unlink(d + "deleteme.!!!"); }, {{{FCHG_REMOVED, "deleteme.!!!"}}}},
    };
    for (const SStep& step : arrSteps) {
        SCOPED_TRACE(step.pszName);
        ASSERT_NO_FATAL_FAILURE(step.fnChange());
        const std::vector<SReport> arrReports = WakeAndScan(monitor, recorder);
        EXPECT_EQ(SortWithinGroups(arrReports, step.arrExpected), Flatten(step.arrExpected));
    }
}

TEST_F(CMonitorThreadTest, NothingIsScannedWithoutAWake) {
    CMonitorRecorder recorder(Folder());
    CMonitorThread monitor;
    monitor.SetSettleTime(0ms);
    ASSERT_NO_FATAL_FAILURE(StartMonitor(monitor, recorder));
    WriteFile(Folder() + "a", "1");
    // A worker that polls instead of waiting would scan and report meanwhile.
    EXPECT_FALSE(
        recorder.WaitUntil([&] { return recorder.m_nScans > 0 || !recorder.m_arrReports.empty(); }, 300ms));
    EXPECT_EQ(WakeAndScan(monitor, recorder), (std::vector<SReport>{{FCHG_ADDED, "a"}}));
}

TEST_F(CMonitorThreadTest, AWakeDuringAScanLeadsToOneMoreScan) {
    const std::string d = Folder();
    WriteFile(d + "a", "1");
    CMonitorRecorder recorder(d);
    // The first scan's report of "first" holds that scan until the test lets it go; by then its first
    // pass, the one that compares "a", is over.
    std::mutex mtxGate;
    std::condition_variable cvGate;
    bool bInScan = false;
    bool bRelease = false;
    CMonitorThread monitor;
    monitor.SetSettleTime(0ms);
    ASSERT_NO_FATAL_FAILURE(StartMonitor(monitor, recorder, [&](const SReport& report) {
        if (report.strName != "first")
            return;
        std::unique_lock lock(mtxGate);
        bInScan = true;
        cvGate.notify_all();
        cvGate.wait_for(lock, kWaitLimit, [&] { return bRelease; });
    }));

    WriteFile(d + "first", "");
    monitor.Wake();
    {
        std::unique_lock lock(mtxGate);
        ASSERT_TRUE(cvGate.wait_for(lock, kWaitLimit, [&] { return bInScan; })) << "no scan";
    }
    WriteFile(d + "a", "grown");
    for (int i = 0; i < 100; ++i)
        monitor.Wake();
    {
        std::lock_guard lock(mtxGate);
        bRelease = true;
    }
    cvGate.notify_all();

    ASSERT_TRUE(recorder.WaitUntil([&] { return recorder.m_nScans >= 2; }));
    // Give a wrongly repeated scan time to show itself.
    EXPECT_FALSE(recorder.WaitUntil([&] { return recorder.m_nScans > 2; }, 300ms))
        << "a hundred wakes during one scan are one more scan";
    EXPECT_EQ(recorder.Reports(), (std::vector<SReport>{{FCHG_ADDED, "first"}, {FCHG_SIZE, "a"}}));
}

TEST_F(CMonitorThreadTest, BurstsOfWakesAreCoalescedWithoutChangingTheReports) {
    struct SCase {
        const char* pszName;
        std::chrono::milliseconds settleTime;
        int nMaxScans; // 0: no bound, the scans follow the writer
    };
    const SCase arrCases[] = {
        {"no settle time", 0ms, 0},
        {"default settle time", CMonitorThread::kDefaultSettleTime, 0},
        {"settle time longer than the burst", 500ms, 3},
    };
    int nCase = 0;
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        const std::string d = Folder() + "case " + std::to_string(++nCase) + "/";
        ASSERT_NO_FATAL_FAILURE(MakeFolder(d));
        CMonitorRecorder recorder(d);
        CMonitorThread monitor;
        monitor.SetSettleTime(c.settleTime);
        monitor.SetScanHook(recorder.ScanHook());
        ASSERT_TRUE(monitor.Start(d, recorder.ReportFn()));
        ASSERT_TRUE(recorder.WaitUntil([&] { return recorder.m_nSnapshots == 1; }));

        // A writer's burst: every file is created, written to and grown, with a wake after each step,
        // as a watcher sends an event for each.
        std::vector<SReport> arrExpected;
        for (int i = 0; i < 100; ++i) {
            const std::string strName = "file " + std::to_string(i);
            const int fd = open((d + strName).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            ASSERT_GE(fd, 0) << std::strerror(errno);
            monitor.Wake();
            const bool bWritten = write(fd, "data", 4) == 4;
            close(fd);
            ASSERT_TRUE(bWritten);
            monitor.Wake();
            arrExpected.push_back({FCHG_ADDED, strName});
            // Paced, so that without a settle time the worker would be done with one scan before the
            // next wake comes: a scan per file.
            std::this_thread::sleep_for(1ms);
        }
        std::sort(arrExpected.begin(), arrExpected.end());
        // When the writer is done, the pane must have been told of each file exactly once.
        ASSERT_TRUE(recorder.WaitUntil([&] {
            return std::count_if(recorder.m_arrReports.begin(), recorder.m_arrReports.end(),
                                 [](const SReport& r) { return r.eChange == FCHG_ADDED; }) >= 100;
        })) << recorder.Reports().size()
            << " reports";
        std::this_thread::sleep_for(c.settleTime + 100ms);
        monitor.Stop();

        std::vector<SReport> arrAdded;
        for (const SReport& report : recorder.Reports()) {
            if (report.eChange == FCHG_ADDED) {
                arrAdded.push_back(report);
            } else {
                // Only a file seen while it was empty may be reported again, grown to its size.
                EXPECT_EQ(report.eChange, FCHG_SIZE) << report.strName;
            }
        }
        std::sort(arrAdded.begin(), arrAdded.end());
        EXPECT_EQ(arrAdded, arrExpected);
        if (c.nMaxScans > 0) {
            EXPECT_LE(recorder.Scans(), c.nMaxScans) << "two hundred wakes";
        }
    }
}

TEST_F(CMonitorThreadTest, WatchedFolderDeletedEndsInRemovalsAndNeverBlocks) {
    const std::string d = Folder() + "watched/";
    MakeFolder(d);
    WriteFile(d + "a", "1");
    WriteFile(d + "b", "2");
    MakeFolder(d + "sub");
    WriteFile(d + "sub/inner", "3");
    CMonitorRecorder recorder(d);
    CMonitorThread monitor;
    monitor.SetSettleTime(0ms);
    monitor.SetScanHook(recorder.ScanHook());
    ASSERT_TRUE(monitor.Start(d, recorder.ReportFn()));
    ASSERT_TRUE(recorder.WaitUntil([&] { return recorder.m_nSnapshots == 1; }));

    RemoveTree(d);
    std::vector<SReport> arrReports = WakeAndScan(monitor, recorder);
    std::sort(arrReports.begin(), arrReports.end());
    EXPECT_EQ(arrReports,
              (std::vector<SReport>{{FCHG_REMOVED, "a"}, {FCHG_REMOVED, "b"}, {FCHG_REMOVED, "sub"}}));
    // Woken again on a folder that is gone: a scan that finds nothing.
    EXPECT_EQ(WakeAndScan(monitor, recorder), std::vector<SReport>{});
    // The same path made again is the same folder to the monitor.
    MakeFolder(d);
    WriteFile(d + "c", "4");
    EXPECT_EQ(WakeAndScan(monitor, recorder), (std::vector<SReport>{{FCHG_ADDED, "c"}}));

    const auto start = std::chrono::steady_clock::now();
    monitor.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(CMonitorThreadTest, StartsOnceStopsPromptlyWhenIdleAndStartsAgain) {
    WriteFile(Folder() + "a", "1");
    CMonitorRecorder recorder(Folder());
    CMonitorThread monitor;
    ASSERT_NO_FATAL_FAILURE(StartMonitor(monitor, recorder));
    EXPECT_TRUE(monitor.IsRunning());
    EXPECT_FALSE(monitor.Start(m_strRoot, recorder.ReportFn())) << "a running monitor is not started twice";

    const auto start = std::chrono::steady_clock::now();
    monitor.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_FALSE(monitor.IsRunning());

    // Started again, it takes a new snapshot: the file made meanwhile is part of it, not a report.
    WriteFile(Folder() + "b", "2");
    ASSERT_TRUE(monitor.Start(m_strRoot, recorder.ReportFn()));
    ASSERT_TRUE(recorder.WaitUntil([&] { return recorder.m_nSnapshots == 2; }));
    Unlink(Folder() + "a");
    EXPECT_EQ(WakeAndScan(monitor, recorder), (std::vector<SReport>{{FCHG_REMOVED, "a"}}));
}

TEST_F(CMonitorThreadTest, AReportHandlerThatThrowsLosesOnlyThatReport) {
    CMonitorRecorder recorder(Folder());
    CMonitorThread monitor;
    monitor.SetSettleTime(0ms);
    ASSERT_NO_FATAL_FAILURE(StartMonitor(monitor, recorder, [](const SReport& report) {
        if (report.strName == "bad")
            throw std::runtime_error("handler fault");
    }));
    WriteFile(Folder() + "bad", "");
    WriteFile(Folder() + "good", "");
    std::vector<SReport> arrReports = WakeAndScan(monitor, recorder);
    std::sort(arrReports.begin(), arrReports.end());
    EXPECT_EQ(arrReports, (std::vector<SReport>{{FCHG_ADDED, "bad"}, {FCHG_ADDED, "good"}}));
    WriteFile(Folder() + "later", "");
    EXPECT_EQ(WakeAndScan(monitor, recorder), (std::vector<SReport>{{FCHG_ADDED, "later"}}));
}

// A folder of 20,000 files, made once for the whole run.
class CMonitorBigFolderTest : public CTempFolderTest {
protected:
    static constexpr int kFiles = 20000;

    static void SetUpTestSuite() {
        s_strBigFolder = MakeTempFolder("bivane-monitor-big");
        if (s_strBigFolder.empty())
            return;
        for (int i = 0; i < kFiles; ++i) {
            const int fd =
                open((s_strBigFolder + "/file " + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd < 0) {
                RemoveTree(s_strBigFolder);
                s_strBigFolder.clear();
                return;
            }
            close(fd);
        }
    }
    static void TearDownTestSuite() {
        if (!s_strBigFolder.empty())
            RemoveTree(s_strBigFolder);
        s_strBigFolder.clear();
    }

    static std::string s_strBigFolder;
};

std::string CMonitorBigFolderTest::s_strBigFolder;

TEST_F(CMonitorBigFolderTest, StopCutsALongScanShort) {
    ASSERT_FALSE(s_strBigFolder.empty()) << "the big folder could not be made";
    // The watched path does not exist at the snapshot; then it becomes a link to the big folder, so
    // that the next scan has 20,000 additions to report. Each report takes a millisecond, as a busy
    // pane's might: the whole scan would take twenty seconds.
    const std::string strWatched = m_strRoot + "/watched";
    CMonitorRecorder recorder(strWatched + "/");
    std::atomic<int> nReports{0};
    CMonitorThread monitor;
    monitor.SetSettleTime(0ms);
    monitor.SetScanHook(recorder.ScanHook());
    ASSERT_TRUE(monitor.Start(strWatched, recorder.ReportFn([&](const SReport&) {
        ++nReports;
        std::this_thread::sleep_for(1ms);
    })));
    ASSERT_TRUE(recorder.WaitUntil([&] { return recorder.m_nSnapshots == 1; }));
    MakeLink(s_strBigFolder, strWatched);
    monitor.Wake();
    ASSERT_TRUE(recorder.WaitUntil([&] { return !recorder.m_arrReports.empty(); })) << "no scan";

    const auto start = std::chrono::steady_clock::now();
    monitor.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_LT(nReports.load(), kFiles);
    EXPECT_EQ(recorder.Scans(), 1);
    EXPECT_FALSE(recorder.m_bLastCompleted) << "the scan was cut short";
}

} // namespace
