// The transfer jobs over TLS: a relay between a vsftpd that refuses everything in clear and a plain
// pyftpdlib server, both ways, and a download job whose server certificate is rejected. The judge of
// the job record is asked on the job's thread.

#include "TransferJobHarness.h"

#include "PyftpdServer.h"
#include "TempFolder.h"
#include "TestCertificates.h"
#include "TestFiles.h"
#include "UnpackedFtpServers.h"
#include "VsftpdServer.h"

#include "ftp/FtpTexts.h"
#include "ftp/TrustedCertificates.h"
#include "net/SocketLayer.h"
#include "settings/SettingsStore.h"
#include "transfer/DownloadThread.h"
#include "transfer/DownloadUploadThread.h"
#include "transfer/TransferTexts.h"
#include "transfer/UploadThread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using namespace transfer_test;
namespace T = TransferTexts;

namespace {

const CTestCertificates& JobCertificates() {
    static CTestCertificates* s_pCertificates = [] {
        auto* pCertificates = new CTestCertificates;
        pCertificates->Make();
        return pCertificates;
    }();
    return *s_pCertificates;
}

// Answers every question the same way, from the job's thread; the test reads what it kept after Wait().
class CThreadJudge : public ICertificateJudge {
public:
    explicit CThreadJudge(ECertificateDecision eDecision) : m_eDecision(eDecision) {}
    ECertificateDecision Judge(const SCertificateCheck& check) override {
        const std::lock_guard guard(m_mutex);
        m_checks.push_back(check);
        m_threads.push_back(std::this_thread::get_id());
        return m_eDecision;
    }
    std::mutex m_mutex;
    ECertificateDecision m_eDecision;
    std::vector<SCertificateCheck> m_checks;
    std::vector<std::thread::id> m_threads;
};

struct SRelayTlsCase {
    const char* pszName;
    bool bFromTls; // the source is the TLS server, else the target
    bool bPassive;
};

[[maybe_unused]] void PrintTo(const SRelayTlsCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class FtpsRelay : public ::testing::TestWithParam<SRelayTlsCase> {
protected:
    void SetUp() override { SetTextLanguage(ELanguage::Chinese); }
};

} // namespace

TEST_P(FtpsRelay, CopiesBetweenTlsAndPlainServers) {
    const SRelayTlsCase& c = GetParam();
    ASSERT_FALSE(JobCertificates().CaFile().empty()) << JobCertificates().Error();
    CVsftpdServer tlsServer;
    CPyftpdServer plainServer;
    CRealFtpServer& source = c.bFromTls ? static_cast<CRealFtpServer&>(tlsServer) : plainServer;
    CRealFtpServer& target = c.bFromTls ? static_cast<CRealFtpServer&>(plainServer) : tlsServer;
    const std::string strBig = RandomBytes(1500000, 3);
    source.MakeFile("src/tree/big.bin", strBig);
    source.MakeFile("src/tree/deeper/small.txt", "small");
    source.MakeFile("src/top.txt", "top level file");
    target.MakeFolder("dst");
    const STestCertificate& selfSigned = JobCertificates().SelfSigned();
    tlsServer.EnableTls({.certFile = selfSigned.certFile, .keyFile = selfSigned.keyFile, .bForce = true});
    BIVANE_START_VSFTPD_OR_SKIP(tlsServer);
    ASSERT_TRUE(plainServer.Start()) << plainServer.Error();

    CMemorySettingsStore store;
    CTrustedCertificates trusted(store);
    CThreadJudge judge(ECertificateDecision::TrustOnce);
    STransferJob jobRecord = STransferJob::Of(EJobKind::Relay);
    jobRecord.source.login.strHost = source.Host();
    jobRecord.source.login.user = source.User();
    jobRecord.source.login.password = source.Password();
    jobRecord.source.login.nPort = source.Port();
    jobRecord.source.login.bPassive = c.bPassive;
    jobRecord.source.login.eSecurity = c.bFromTls ? EFtpSecurity::ExplicitRequired : EFtpSecurity::Plain;
    jobRecord.source.strFolder = "/src";
    jobRecord.target.login.strHost = target.Host();
    jobRecord.target.login.user = target.User();
    jobRecord.target.login.password = target.Password();
    jobRecord.target.login.nPort = target.Port();
    jobRecord.target.login.bPassive = c.bPassive;
    jobRecord.target.login.eSecurity = c.bFromTls ? EFtpSecurity::Plain : EFtpSecurity::ExplicitRequired;
    jobRecord.target.strFolder = "/dst";
    jobRecord.SetTls({{}, &trusted, &judge});
    jobRecord.entries = {FolderEntry("tree"), FileEntry("top.txt", 14)};
    CScriptedObserver observer;
    CDownloadUploadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer));

    EXPECT_EQ(observer.m_strResult, Tx(T::RelayComplete));
    EXPECT_TRUE(observer.m_bSuccess);
    EXPECT_THAT(observer.m_failed, IsEmpty());
    ExpectSameTree(source.PathOf("src"), target.PathOf("dst"));
    // One question, for the one TLS login, asked on the job's thread; nothing stored for TrustOnce.
    ASSERT_EQ(judge.m_checks.size(), 1u);
    EXPECT_EQ(judge.m_checks[0].nPort, tlsServer.Port());
    EXPECT_NE(judge.m_threads[0], std::this_thread::get_id());
    EXPECT_EQ(store.Size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Transfer, FtpsRelay,
                         ::testing::Values(SRelayTlsCase{"tls_to_plain_passive", true, true},
                                           SRelayTlsCase{"plain_to_tls_passive", false, true},
                                           SRelayTlsCase{"tls_to_plain_active", true, false},
                                           SRelayTlsCase{"plain_to_tls_active", false, false}),
                         [](const ::testing::TestParamInfo<SRelayTlsCase>& param) {
                             return param.param.pszName;
                         });

// A rejected certificate fails the job with the reason, before the user name goes out.
TEST(FtpsJobs, RejectedCertificateFailsTheDownloadBeforeTheLogin) {
    SetTextLanguage(ELanguage::Chinese);
    ASSERT_FALSE(JobCertificates().CaFile().empty()) << JobCertificates().Error();
    CVsftpdServer server;
    server.MakeFile("a.txt", "abc");
    const STestCertificate& wrongHost = JobCertificates().WrongHost();
    server.EnableTls({.certFile = wrongHost.certFile, .keyFile = wrongHost.keyFile, .bForce = true});
    BIVANE_START_VSFTPD_OR_SKIP(server);
    CTempFolder local("bivane-ftps-job");
    CThreadJudge judge(ECertificateDecision::Reject);
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    AimAt(jobRecord, server, true);
    jobRecord.Remote().eSecurity = EFtpSecurity::ExplicitRequired;
    jobRecord.SetTls({JobCertificates().CaFile().string(), nullptr, &judge});
    jobRecord.RemoteFolder() = "/";
    jobRecord.LocalFolder() = local.Path().string();
    jobRecord.entries = {FileEntry("a.txt", 3)};
    CScriptedObserver observer;
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer));
    EXPECT_FALSE(observer.m_bSuccess);
    const std::string strRejected =
        FormatText(FtpTexts::CertificateRejected, Tx(FtpTexts::CertificateHostMismatch));
    EXPECT_THAT(observer.m_strResult, HasSubstr(strRejected));
    ASSERT_EQ(judge.m_checks.size(), 1u);
    EXPECT_EQ(judge.m_checks[0].problems, std::vector{ECertificateProblem::HostMismatch});
    for (const auto& [eKind, strText] : observer.m_trace)
        EXPECT_THAT(strText, Not(HasSubstr("USER"))) << "no login without a trusted certificate";
    EXPECT_FALSE(fs::exists(local.Path() / "a.txt"));
}

// Jobs of three lanes each to a proftpd with its TLS defaults (TLS 1.3, every data connection must
// resume the control connection's session): a folder of many files up, then down again. Each lane is
// a login of its own whose data connections run past the tickets its control connection brought.
TEST(FtpsJobs, ManyFilesOnThreeLanesToAServerThatRequiresSessionReuse) {
    SetTextLanguage(ELanguage::English);
    ASSERT_TRUE(InitSocketLayer());
    ASSERT_FALSE(JobCertificates().CaFile().empty()) << JobCertificates().Error();
    CProftpdServer server;
    server.MakeFolder("dst");
    server.EnableTls({.certFile = JobCertificates().Server().certFile,
                      .keyFile = JobCertificates().Server().keyFile,
                      .bForce = true});
    BIVANE_START_UNPACKED_OR_SKIP(server);
    CTempFolder local("bivane-ftps-lanes");
    for (int i = 0; i < 15; ++i)
        WriteLocal(local.Path() / "tree" / ("f" + std::to_string(i) + ".bin"),
                   RandomBytes(20000 + static_cast<std::size_t>(i), static_cast<unsigned>(i)));
    const auto aim = [&](STransferJob& record) {
        AimAt(record, server, true);
        record.Remote().eSecurity = EFtpSecurity::ExplicitRequired;
        record.SetTls({JobCertificates().CaFile().string(), nullptr, nullptr});
        record.nParallel = 3;
    };

    STransferJob uploadRecord = STransferJob::Of(EJobKind::Upload);
    aim(uploadRecord);
    uploadRecord.RemoteFolder() = "/dst";
    uploadRecord.entries = {LocalEntry(local.Path() / "tree")};
    CScriptedObserver uploaded;
    CUploadThread upload(std::move(uploadRecord));
    ASSERT_TRUE(RunJob(upload, uploaded));
    EXPECT_TRUE(uploaded.m_bSuccess) << uploaded.m_strResult << server.Logs();
    EXPECT_THAT(uploaded.m_failed, IsEmpty());
    ExpectSameTree(local.Path() / "tree", server.PathOf("dst/tree"));

    STransferJob downloadRecord = STransferJob::Of(EJobKind::Download);
    aim(downloadRecord);
    downloadRecord.RemoteFolder() = "/dst";
    downloadRecord.LocalFolder() = (local.Path() / "back").string();
    fs::create_directories(local.Path() / "back");
    downloadRecord.entries = {FolderEntry("tree")};
    CScriptedObserver downloaded;
    CDownloadThread download(std::move(downloadRecord));
    ASSERT_TRUE(RunJob(download, downloaded));
    EXPECT_TRUE(downloaded.m_bSuccess) << downloaded.m_strResult << server.Logs();
    ExpectSameTree(local.Path() / "tree", local.Path() / "back" / "tree");
    EXPECT_THAT(server.Logs(), Not(HasSubstr("did not reuse")));
}
