#pragma once

// What the tests of the transfer jobs share: an observer that records everything a job reports and
// answers its questions from queues the test fills, helpers for job records, and comparisons of
// folder trees byte for byte.

#include "FakeFtpServer.h"
#include "RealFtpServer.h"
#include "TestFiles.h"

#include "transfer/TransferObserver.h"
#include "transfer/TransferThread.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace transfer_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Short limits: a job that waits for a silent server must not take ten seconds each time.
inline SRemoteTimeouts ShortTimeouts() {
    return {1000ms, 3000ms, 1000ms, 1000ms};
}

// Which progress line a text went to.
enum class ELine { Caption, First, Second };

struct SLine {
    ELine eLine;
    std::string strText;
    bool operator==(const SLine&) const = default;
};

inline void PrintTo(const SLine& line, std::ostream* pOut) {
    static const char* const arrNames[] = {"caption", "first", "second"};
    *pOut << arrNames[static_cast<int>(line.eLine)] << ": '" << line.strText << "'";
}

// Records every report of a job, on the job's thread, and answers its questions from the queues. A
// question the test did not expect is recorded and answered Cancel, so that the job cannot hang on
// it. The test reads the records after Wait() (the join orders them), or inside WaitUntil().
class CScriptedObserver : public ITransferObserver {
public:
    std::deque<EReplaceAnswer> m_replaceAnswers;
    std::deque<EResumeAnswer> m_resumeAnswers;

    std::vector<SLine> m_lines;
    std::vector<SProgress> m_progress;
    std::vector<SReplaceQuestion> m_replaceQuestions;
    std::vector<SResumeQuestion> m_resumeQuestions;
    std::vector<std::string> m_unexpected; // questions no answer was queued for
    std::vector<CFileStatus> m_newEntries;
    std::vector<std::pair<std::string, std::string>> m_failed;
    std::vector<std::pair<ETraceKind, std::string>> m_trace;
    int m_nDone = 0;
    int m_nLoggedIn = 0;
    std::size_t m_nProgressBeforeLogin = 0; // progress reports that came before OnLoggedIn
    std::string m_strResult;
    bool m_bSuccess = false;

    void OnCaption(const std::string& s) override {
        Record([&] { m_lines.push_back({ELine::Caption, s}); });
    }
    void OnFirstLine(const std::string& s) override {
        Record([&] { m_lines.push_back({ELine::First, s}); });
    }
    void OnSecondLine(const std::string& s) override {
        Record([&] { m_lines.push_back({ELine::Second, s}); });
    }
    void OnProgress(const SProgress& p) override {
        Record([&] { m_progress.push_back(p); });
    }
    void OnNewEntry(const CFileStatus& e) override {
        Record([&] { m_newEntries.push_back(e); });
    }
    void OnFileFailed(const std::string& strName, const std::string& strReason) override {
        Record([&] { m_failed.emplace_back(strName, strReason); });
    }
    void OnTrace(ETraceKind eKind, const std::string& s) override {
        Record([&] { m_trace.emplace_back(eKind, s); });
    }

    EReplaceAnswer AskReplace(const SReplaceQuestion& question) override {
        EReplaceAnswer eAnswer = EReplaceAnswer::Cancel;
        Record([&] {
            m_replaceQuestions.push_back(question);
            if (m_replaceAnswers.empty()) {
                m_unexpected.push_back("replace " + question.strLocalPath);
            } else {
                eAnswer = m_replaceAnswers.front();
                m_replaceAnswers.pop_front();
            }
        });
        return eAnswer;
    }

    EResumeAnswer AskResume(const SResumeQuestion& question) override {
        EResumeAnswer eAnswer = EResumeAnswer::Cancel;
        Record([&] {
            m_resumeQuestions.push_back(question);
            if (m_resumeAnswers.empty()) {
                m_unexpected.push_back("resume " + question.strLocalPath);
            } else {
                eAnswer = m_resumeAnswers.front();
                m_resumeAnswers.pop_front();
            }
        });
        return eAnswer;
    }

    void OnLoggedIn() override {
        Record([&] {
            if (m_nLoggedIn++ == 0)
                m_nProgressBeforeLogin = m_progress.size();
        });
    }

    void OnDone(const std::string& strResult, bool bSuccess) override {
        Record([&] {
            ++m_nDone;
            m_strResult = strResult;
            m_bSuccess = bSuccess;
        });
    }

    // Waits until the predicate, run under the observer's lock, holds; false after the limit.
    bool WaitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, predicate);
    }
    bool WaitDone(std::chrono::milliseconds limit) {
        return WaitUntil([this] { return m_nDone > 0; }, limit);
    }

    // The trace lines of one kind.
    std::vector<std::string> Trace(ETraceKind eKind) const {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> lines;
        for (const auto& [eLineKind, strText] : m_trace)
            if (eLineKind == eKind)
                lines.push_back(strText);
        return lines;
    }
    std::vector<std::string> FirstLines() const {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> lines;
        for (const SLine& line : m_lines)
            if (line.eLine == ELine::First)
                lines.push_back(line.strText);
        return lines;
    }
    std::vector<std::string> NewEntryNames() const {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> names;
        for (const CFileStatus& entry : m_newEntries)
            names.push_back(entry.m_szFullName);
        return names;
    }

private:
    template <class TFn>
    void Record(TFn&& fn) {
        {
            std::lock_guard lock(m_mutex);
            fn();
        }
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
};

// Starts the job and waits for its done notice, then for its thread. False when no notice came
// within the limit; the job's destructor then stops it.
inline bool RunJob(CTransferThread& job, CScriptedObserver& observer, std::chrono::milliseconds limit = 60s) {
    job.m_pObserver = &observer;
    if (!job.Start())
        return false;
    if (!observer.WaitDone(limit))
        return false;
    job.Wait();
    EXPECT_EQ(observer.m_nDone, 1) << "one done notice per job";
    return true;
}

// The percent never goes above 100 nor backwards; a job that did everything ends at 100.
inline void ExpectProgressWellFormed(const CScriptedObserver& observer, bool bEndsAtHundred) {
    int nLast = 0;
    for (std::size_t i = 0; i < observer.m_progress.size(); ++i) {
        int nPercent = observer.m_progress[i].nPercent;
        EXPECT_LE(nPercent, 100) << "progress report " << i;
        EXPECT_GE(nPercent, nLast) << "progress report " << i << " went backwards";
        nLast = nPercent;
    }
    if (bEndsAtHundred) {
        ASSERT_FALSE(observer.m_progress.empty());
        EXPECT_EQ(observer.m_progress.back().nPercent, 100);
    }
}

inline void AimAt(STransferJob& record, const CRealFtpServer& server, bool bPassive) {
    record.Remote().strHost = server.Host();
    record.Remote().user = server.User();
    record.Remote().password = server.Password();
    record.Remote().nPort = server.Port();
    record.Remote().bPassive = bPassive;
}

// The scripted server's user and password; see FakeLogin().
inline void AimAt(STransferJob& record, const CFakeFtpServer& server) {
    record.Remote().strHost = server.Host();
    record.Remote().user = "bob";
    record.Remote().password = "secret";
    record.Remote().nPort = server.Port();
    record.Remote().bPassive = true;
}

inline CFakeFtpServer& FakeLogin(CFakeFtpServer& server) {
    return server.Reply("220 fake ready")
        .Expect("USER bob")
        .Reply("331 password please")
        .Expect("PASS secret")
        .Reply("230 logged in")
        .Expect("SYST")
        .Reply("215 UNIX Type: L8")
        .Expect("FEAT")
        .Reply("211 End");
}

// Lists of commands one after the other, as a transcript expects them.
inline std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> pieces) {
    std::vector<std::string> all;
    for (const std::vector<std::string>& piece : pieces)
        all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

// The scripted login of FakeLogin(), with a FEAT reply that lists the features given, one line each
// begun with a blank and ended with CR LF.
inline CFakeFtpServer& LoginListing(CFakeFtpServer& server, const std::string& strFeatures) {
    return server.Reply("220 fake ready")
        .Expect("USER bob")
        .Reply("331 password please")
        .Expect("PASS secret")
        .Reply("230 logged in")
        .Expect("SYST")
        .Reply("215 UNIX Type: L8")
        .Expect("FEAT")
        .Reply("211-Features:\r\n" + strFeatures + "211 End");
}

// What an upload or a copy between servers sends to learn what a target folder it did not make holds
// (the folder it is in), answered as an empty folder answers.
inline CFakeFtpServer& EmptyTargetListing(CFakeFtpServer& server) {
    return server.Expect("TYPE A").Reply("200 ok").Expect("PASV").Passive().Expect("LIST").SendData("");
}
inline const std::vector<std::string> kTargetListingCommands = {"TYPE A", "PASV", "LIST"};

// What such a job sends to learn whether a new file of a few is there where the server's features
// (FEAT lines) name SIZE: SIZE of it, answered "no such file"; else the empty listing.
inline CFakeFtpServer& MissingTarget(CFakeFtpServer& server, const std::string& strFeatures,
                                     const std::string& strName) {
    if (strFeatures.find(" SIZE\r\n") == std::string::npos)
        return EmptyTargetListing(server);
    return server.Expect("TYPE I").Reply("200 ok").Expect("SIZE " + strName).Reply("550 no such file");
}
inline std::vector<std::string> MissingTargetCommands(const std::string& strFeatures,
                                                      const std::string& strName) {
    if (strFeatures.find(" SIZE\r\n") == std::string::npos)
        return kTargetListingCommands;
    return {"TYPE I", "SIZE " + strName};
}

inline CFileStatus FileEntry(std::string strName, std::uint64_t nSize) {
    CFileStatus entry;
    entry.m_szFullName = std::move(strName);
    entry.m_size = nSize;
    entry.m_mtime = entry.m_ctime = entry.m_atime = 946684800; // 2000-01-01
    return entry;
}

inline CFileStatus FolderEntry(std::string strName) {
    CFileStatus entry = FileEntry(std::move(strName), 0);
    entry.m_attribute = FILE_ATTRIBUTE_FOLDER;
    return entry;
}

// A local item as a pane selects it: its full path, its size, the folder bit.
inline CFileStatus LocalEntry(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    CFileStatus entry = S_ISDIR(info.st_mode)
                            ? FolderEntry(path.string())
                            : FileEntry(path.string(), static_cast<std::uint64_t>(info.st_size));
    entry.m_mtime = info.st_mtime;
    return entry;
}

// Everything below a folder: the relative path of each item ("/" between the parts, a folder's
// with a "/" at its end) and a file's content (a folder's is empty).
inline std::map<std::string, std::string> TreeOf(const fs::path& root) {
    std::map<std::string, std::string> tree;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it);
         it.increment(error)) {
        std::string strRelative = fs::relative(it->path(), root).generic_string();
        if (it->is_directory())
            tree[strRelative + "/"] = std::string();
        else
            tree[strRelative] = ReadLocal(it->path());
    }
    return tree;
}

inline std::vector<std::string> NamesOf(const std::map<std::string, std::string>& tree) {
    std::vector<std::string> names;
    for (const auto& [strName, strContent] : tree)
        names.push_back(strName);
    return names;
}

// The two trees hold the same names, and every file the same bytes; a difference names the file
// and the sizes instead of printing its bytes.
inline void ExpectSameTree(const std::map<std::string, std::string>& expected,
                           const std::map<std::string, std::string>& actual) {
    EXPECT_EQ(NamesOf(actual), NamesOf(expected));
    for (const auto& [strName, strContent] : expected) {
        auto it = actual.find(strName);
        if (it == actual.end())
            continue;
        EXPECT_TRUE(it->second == strContent)
            << strName << ": " << it->second.size() << " bytes, " << strContent.size() << " expected";
    }
}

inline void ExpectSameTree(const fs::path& source, const fs::path& copy) {
    std::map<std::string, std::string> expected = TreeOf(source);
    EXPECT_FALSE(expected.empty()) << "nothing to compare in " << source;
    ExpectSameTree(expected, TreeOf(copy));
}

} // namespace transfer_test
