// The eight-job mix of the load benchmark (tests/fixtures/LoadJobMix.h) on small trees, through the
// application's job list with the progress dialogs shown: three downloads, three uploads and a copy
// each way between pyftpdlib and vsftpd, all started at once. Correctness only; bench/load-jobs
// measures the same mix.

#include "transfers/TransferJobs.h"

#include "../util/EventWait.h"
#include "LoadJobMix.h"
#include "PyftpdServer.h"
#include "TempFolder.h"
#include "VsftpdServer.h"
#include "dialogs/ProgressDlg.h"
#include "transfer/TransferTexts.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class CLoadClient : public QObject, public ITransferJobClient {
public:
    int m_nDone = 0;
    bool m_bSuccess = false;
    QString m_strResult;
    std::vector<std::string> m_arrFailedFiles;

    void OnJobDone(CTransferJob& job, const QString& strResult, bool bSuccess) override {
        (void)job;
        ++m_nDone;
        m_bSuccess = bSuccess;
        m_strResult = strResult;
    }
    void OnJobFileFailed(CTransferJob& job, const QString& strName, const QString& strReason) override {
        (void)job;
        m_arrFailedFiles.push_back((strName + QStringLiteral(": ") + strReason).toStdString());
    }
};

std::string CompletionText(ELoadKind eKind) {
    switch (eKind) {
    case ELoadKind::Download:
        return Tx(TransferTexts::DownloadComplete);
    case ELoadKind::Upload:
        return Tx(TransferTexts::UploadComplete);
    case ELoadKind::Relay:
        return Tx(TransferTexts::RelayComplete);
    }
    return {};
}

// The full remote paths of the files a job that writes to a server must announce.
std::set<std::string> RemoteFilesOf(const CLoadJob& job, const CRealFtpServer& target) {
    std::set<std::string> paths;
    for (const auto& item : fs::recursive_directory_iterator(job.Source()))
        if (item.is_regular_file())
            paths.insert("/" + (job.Result() / item.path().lexically_relative(job.Source()))
                                   .lexically_relative(target.Root())
                                   .string());
    return paths;
}

} // namespace

TEST(TransferLoad, EightJobsAtOnceCopyEveryFileByteForByte) {
    CPyftpdServer pyftpd;
    CVsftpdServer vsftpd;
    CTempFolder local("bivane-transfer-load");
    CTransferJobs jobs;
    const SLoadServers servers{pyftpd, vsftpd};
    SLoadTreeShape shape;
    shape.nFiles = 40;
    shape.nLargeFiles = 1;
    shape.nLargeMin = 1024 * 1024;
    shape.nLargeMax = 1536 * 1024;
    shape.nSmallMax = 8 * 1024;
    std::vector<CLoadJob> arrJobs;
    for (std::size_t i = 0; i < kLoadJobMix.size(); ++i) {
        arrJobs.emplace_back(kLoadJobMix[i], servers, local.Path());
        arrJobs.back().MakeSource(shape, 1000 + i);
    }
    ASSERT_TRUE(pyftpd.Start()) << pyftpd.Error();
    BIVANE_START_VSFTPD_OR_SKIP(vsftpd);

    // What the jobs announce as stored, by the port of the server they name.
    std::map<int, std::set<std::string>> announced;
    const QMetaObject::Connection connection = QObject::connect(
        &jobs, &CTransferJobs::NewEntry, [&](const QString& strHost, int nPort, const CFileStatus& entry) {
            EXPECT_EQ(strHost.toStdString(), "127.0.0.1");
            if (!(entry.m_attribute & FILE_ATTRIBUTE_FOLDER))
                announced[nPort].insert(entry.m_szFullName);
        });

    std::vector<std::unique_ptr<CLoadClient>> arrClients;
    for (CLoadJob& job : arrJobs) {
        arrClients.push_back(std::make_unique<CLoadClient>());
        CTransferJob* pJob = jobs.Start(job.MakeThread(1), arrClients.back().get());
        ASSERT_NE(pJob, nullptr) << job.Plan().pszName;
        ASSERT_NE(pJob->ProgressDialog(), nullptr);
        EXPECT_TRUE(pJob->ProgressDialog()->isVisible()) << job.Plan().pszName;
    }
    EXPECT_EQ(jobs.Count(), static_cast<int>(kLoadJobMix.size()));
    const bool bAllDone = WaitUntil(
        [&] {
            return std::all_of(arrClients.begin(), arrClients.end(),
                               [](const auto& p) { return p->m_nDone > 0; });
        },
        180000);
    QObject::disconnect(connection);
    if (!bAllDone)
        jobs.CancelAll(std::chrono::seconds(10));
    ASSERT_TRUE(bAllDone) << "the jobs did not all end within the bound";
    EXPECT_EQ(jobs.Count(), 0);

    std::map<int, std::set<std::string>> expected;
    for (std::size_t i = 0; i < arrJobs.size(); ++i) {
        const CLoadJob& job = arrJobs[i];
        const CLoadClient& client = *arrClients[i];
        SCOPED_TRACE(job.Plan().pszName);
        EXPECT_EQ(client.m_nDone, 1);
        EXPECT_TRUE(client.m_bSuccess);
        EXPECT_EQ(client.m_strResult.toStdString(), CompletionText(job.Plan().eKind));
        EXPECT_TRUE(client.m_arrFailedFiles.empty()) << client.m_arrFailedFiles.front();
        EXPECT_EQ(job.Compare(), "");
        if (job.Plan().eKind != ELoadKind::Download) {
            const CRealFtpServer& target = servers.Of(job.Plan().eTarget);
            expected[target.Port()].merge(RemoteFilesOf(job, target));
        }
    }
    // Every stored file is announced, with the server it went to (a copy's target, not its source).
    EXPECT_EQ(announced, expected);
}
