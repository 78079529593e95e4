// FTP over TLS with the TLS session reuse servers insist on: every data connection must resume the
// control connection's session, or the server refuses it (proftpd: "425 Unable to build data
// connection", vsftpd's require_ssl_reuse=YES: "522 SSL connection failed"). With TLS 1.3 each ticket
// the server sends resumes that session, but a data connection that only writes (an upload) never reads
// the tickets sent on it, so the client runs out of the ones the control connection brought. Many
// files each way, one after the other and on several logins at once, on proftpd and vsftpd.

#include "TempFolder.h"
#include "TestCertificates.h"
#include "TestFiles.h"
#include "UnpackedFtpServers.h"
#include "VsftpdServer.h"

#include "ftp/FtpConnectionEx.h"
#include "ftp/FtpSecurity.h"
#include "ftp/TrustedCertificates.h"
#include "net/SocketLayer.h"
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>

namespace {

const CTestCertificates& ReuseCertificates() {
    static CTestCertificates* s_pCertificates = [] {
        auto* pCertificates = new CTestCertificates;
        pCertificates->Make();
        return pCertificates;
    }();
    return *s_pCertificates;
}

class CErrorSink : public CRemoteEventSink {
public:
    std::string m_strTrace;
    void OnCommandSent(const std::string& s) override { m_strTrace += "<< " + s + "\n"; }
    void OnReplyLine(const std::string& s) override { m_strTrace += ">> " + s + "\n"; }
    void OnError(const std::string& s) override { m_strTrace += "!! " + s + "\n"; }
    void OnInfo(const std::string& s) override { m_strTrace += "-- " + s + "\n"; }
};

enum class EServer { Proftpd, Vsftpd, VsftpdTls12 };

struct SReuseCase {
    const char* pszName;
    EServer eServer;
    bool bPassive;
};

[[maybe_unused]] void PrintTo(const SReuseCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class FtpsSessionReuse : public ::testing::TestWithParam<SReuseCase> {
protected:
    void SetUp() override {
        // A refused data connection is written to after the server has closed it.
        ASSERT_TRUE(InitSocketLayer());
        ASSERT_FALSE(ReuseCertificates().CaFile().empty()) << ReuseCertificates().Error();
        const STestCertificate& certificate = ReuseCertificates().Server();
        const SReuseCase& c = GetParam();
        if (c.eServer == EServer::Proftpd) {
            auto pServer = std::make_unique<CProftpdServer>();
            // proftpd's defaults: session reuse required, TLS 1.3 offered.
            pServer->EnableTls(
                {.certFile = certificate.certFile, .keyFile = certificate.keyFile, .bForce = true});
            BIVANE_START_UNPACKED_OR_SKIP(*pServer);
            m_pServer = std::move(pServer);
        } else {
            auto pServer = std::make_unique<CVsftpdServer>();
            // require_ssl_reuse=YES, vsftpd's default.
            pServer->EnableTls({.certFile = certificate.certFile,
                                .keyFile = certificate.keyFile,
                                .bForce = true,
                                .bTls12Only = c.eServer == EServer::VsftpdTls12});
            BIVANE_START_VSFTPD_OR_SKIP(*pServer);
            m_pServer = std::move(pServer);
        }
    }

    std::string ServerLog() const {
        const auto* pUnpacked = dynamic_cast<const CUnpackedFtpServer*>(m_pServer.get());
        return pUnpacked ? pUnpacked->Logs() : m_pServer->Log();
    }

    // One login that uploads nFiles files, then downloads them again, alternating with listings.
    void UploadAndDownload(int nLane, int nFiles, std::string& strFailure) {
        CMemorySettingsStore store;
        CTrustedCertificates trusted(store);
        CErrorSink sink;
        CFtpConnectionEx ftp;
        ftp.SetEventSink(&sink);
        SFtpTlsOptions options;
        options.strCaFile = ReuseCertificates().CaFile().string();
        options.pTrusted = &trusted;
        ftp.SetSecurity(EFtpSecurity::ExplicitRequired, options);
        const auto fail = [&](const std::string& strWhat) {
            strFailure += "lane " + std::to_string(nLane) + ": " + strWhat + "\n" + sink.m_strTrace;
        };
        if (!ftp.Connect(m_pServer->Host(), m_pServer->User(), m_pServer->Password(), m_pServer->Port(),
                         GetParam().bPassive))
            return fail("no login");
        const CTempFolder local("ftps-reuse");
        for (int nFile = 0; nFile < nFiles; ++nFile) {
            const std::string strName = "up" + std::to_string(nLane) + "_" + std::to_string(nFile) + ".bin";
            const std::string strData =
                RandomBytes(64 * 1024 + static_cast<std::size_t>(nFile), 100 * nLane + nFile);
            WriteLocal(local.Path() / strName, strData);
            if (!ftp.Store((local.Path() / strName).string(), strName, true))
                return fail("upload " + strName + " failed");
            if (m_pServer->ReadFile(strName) != strData)
                return fail("upload " + strName + " differs on the server");
        }
        for (int nFile = 0; nFile < nFiles; ++nFile) {
            const std::string strName = "up" + std::to_string(nLane) + "_" + std::to_string(nFile) + ".bin";
            const std::string strCopy = "down_" + strName;
            if (!ftp.Retrieve(strName, (local.Path() / strCopy).string(), false, true))
                return fail("download " + strName + " failed");
            if (ReadLocal(local.Path() / strCopy) != m_pServer->ReadFile(strName))
                return fail("download " + strName + " differs");
            // Uploads and downloads mixed: a listing, then one more upload.
            if (nFile % 3 == 1 && !ftp.List())
                return fail("listing failed");
            if (nFile % 2 == 0 && !ftp.Store((local.Path() / strCopy).string(), "again_" + strName, true))
                return fail("upload again_" + strName + " failed");
        }
        ftp.Disconnect();
    }

    std::unique_ptr<CRealFtpServer> m_pServer;
};

} // namespace

TEST_P(FtpsSessionReuse, ManyFilesBothWaysOnOneLogin) {
    std::string strFailure;
    UploadAndDownload(0, 9, strFailure);
    EXPECT_EQ(strFailure, "") << ServerLog();
}

TEST_P(FtpsSessionReuse, ManyFilesBothWaysOnSeveralLoginsAtOnce) {
    constexpr int kLanes = 3;
    std::mutex mutex;
    std::string strFailure;
    std::vector<std::thread> lanes;
    for (int nLane = 1; nLane <= kLanes; ++nLane)
        lanes.emplace_back([&, nLane] {
            std::string strLaneFailure;
            UploadAndDownload(nLane, 6, strLaneFailure);
            const std::lock_guard guard(mutex);
            strFailure += strLaneFailure;
        });
    for (std::thread& lane : lanes)
        lane.join();
    EXPECT_EQ(strFailure, "") << ServerLog();
}

const SReuseCase kReuseCases[] = {
    {"proftpd_passive", EServer::Proftpd, true},
    {"proftpd_active", EServer::Proftpd, false},
    {"vsftpd_passive", EServer::Vsftpd, true},
    {"vsftpd_active", EServer::Vsftpd, false},
    {"vsftpd_tls12_passive", EServer::VsftpdTls12, true},
};

INSTANTIATE_TEST_SUITE_P(Servers, FtpsSessionReuse, ::testing::ValuesIn(kReuseCases),
                         [](const ::testing::TestParamInfo<SReuseCase>& param) {
                             return param.param.pszName;
                         });
