// The records of the jobs a pane starts, from its login and its settings.
#include "transfers/JobRecords.h"

#include "ftp/TrustedCertificates.h"
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

SJobSide Side(const std::string& strHost, const std::string& strFolder) {
    SJobSide side;
    side.login.strHost = strHost;
    side.login.user = "user";
    side.login.password = "secret";
    side.login.nPort = 2121;
    side.login.pNameFinding = std::make_shared<CNameFinding>();
    side.strFolder = strFolder;
    return side;
}

CFileStatus Entry(const std::string& strName) {
    CFileStatus entry;
    entry.m_szFullName = strName;
    return entry;
}

} // namespace

// Each kind of record: where the pane's login and folders go, whether it replaces without asking,
// and that every login of the job checks certificates against what the user trusts.
TEST(JobRecords, EachRecordCarriesThePanesLoginFoldersAndSettings) {
    CMemorySettingsStore store;
    CTrustedCertificates trusted(store);
    SJobSettings settings;
    settings.pTrusted = &trusted;
    settings.timeouts.connect = std::chrono::seconds(7);
    settings.bConfirmCopy = true;
    settings.bConfirmMove = false;
    const SJobSide pane = Side("pane.example", "/pub");
    const SJobSide other = Side("other.example", "/in");
    const CFileStatusArray entries = {Entry("a.txt"), Entry("b")};

    struct SCase {
        const char* pszName;
        std::function<STransferJob()> make;
        EJobKind eKind;
        const SJobSide* pSource; // null: a local source
        const SJobSide* pTarget; // null: a local target
        std::string strLocalFolder;
        std::size_t nEntries;
        bool bMove, bConfirmReplace, bOfferResume;
    };
    const SCase cases[] = {
        {"download", [&] { return DownloadRecord(pane, entries, "/home/u", false, settings); },
         EJobKind::Download, &pane, nullptr, "/home/u", 2, false, true, true},
        {"download move", [&] { return DownloadRecord(pane, entries, "/home/u", true, settings); },
         EJobKind::Download, &pane, nullptr, "/home/u", 2, true, false, true},
        {"fetch", [&] { return FetchRecord(pane, entries, "/tmp/new", settings); }, EJobKind::Download, &pane,
         nullptr, "/tmp/new", 2, false, false, true},
        {"upload", [&] { return UploadRecord(pane, entries, false, settings); }, EJobKind::Upload, nullptr,
         &pane, "", 2, false, true, true},
        {"upload move", [&] { return UploadRecord(pane, entries, true, settings); }, EJobKind::Upload,
         nullptr, &pane, "", 2, true, false, true},
        {"edited copy", [&] { return EditedCopyRecord(pane, entries.front(), settings); }, EJobKind::Upload,
         nullptr, &pane, "", 1, false, false, false},
        {"relay", [&] { return RelayRecord(other, pane, entries, false, settings); }, EJobKind::Relay, &other,
         &pane, "", 2, false, true, true},
        {"relay move", [&] { return RelayRecord(other, pane, entries, true, settings); }, EJobKind::Relay,
         &other, &pane, "", 2, true, false, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const STransferJob job = c.make();
        EXPECT_EQ(job.eKind, c.eKind);
        const auto expectRemote = [](const SJobSide& got, const SJobSide& want) {
            EXPECT_EQ(got.login.strHost, want.login.strHost);
            EXPECT_EQ(got.login.user, want.login.user);
            EXPECT_EQ(got.login.password, want.login.password);
            EXPECT_EQ(got.login.nPort, want.login.nPort);
            // What Auto finds out about the names is shared with the pane's own login.
            EXPECT_EQ(got.login.pNameFinding, want.login.pNameFinding);
            EXPECT_EQ(got.strFolder, want.strFolder);
        };
        if (c.pSource != nullptr)
            expectRemote(job.source, *c.pSource);
        if (c.pTarget != nullptr)
            expectRemote(job.target, *c.pTarget);
        if (!c.strLocalFolder.empty()) {
            EXPECT_EQ(job.LocalFolder(), c.strLocalFolder);
        }
        ASSERT_EQ(job.entries.size(), c.nEntries);
        EXPECT_EQ(job.entries.front().m_szFullName, "a.txt");
        EXPECT_EQ(job.bMove, c.bMove);
        EXPECT_EQ(job.bConfirmReplace, c.bConfirmReplace);
        EXPECT_EQ(job.bOfferResume, c.bOfferResume);
        EXPECT_EQ(job.timeouts.connect, settings.timeouts.connect);
        EXPECT_EQ(job.source.login.tls.pTrusted, &trusted);
        EXPECT_EQ(job.target.login.tls.pTrusted, &trusted);
    }
}
