// The FTP pane over TLS against vsftpd with a certificate the test makes: the question about a
// certificate that does not verify comes on the window thread, for the pane's own login and for the
// jobs it starts, and its answer decides.

#include "panes/FtpView.h"

#include "../util/EventWait.h"
#include "../util/ModalSequence.h"
#include "TempFolder.h"
#include "TestCertificates.h"
#include "VsftpdServer.h"
#include "transfers/TransferJobs.h"

#include <QLabel>
#include <QSignalSpy>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

QString Q(const std::string& str) {
    return QString::fromStdString(str);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FtpViewTls : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_certificates.Make()) << m_certificates.Error();
        const STestCertificate& certificate = m_certificates.SelfSigned();
        m_server.MakeFile("pub/a.txt", "alpha over TLS");
        m_server.EnableTls(
            {.certFile = certificate.certFile, .keyFile = certificate.keyFile, .bForce = true});
        BIVANE_START_VSFTPD_OR_SKIP(m_server);
        m_view.resize(600, 400);
        m_view.show();
    }

    bool Connect() {
        return m_view.ConnectToServer(Q(m_server.Host()), Q(m_server.User()), Q(m_server.Password()),
                                      m_server.Port(), true, QStringLiteral("/pub"),
                                      EFtpSecurity::ExplicitRequired);
    }

    CTestCertificates m_certificates;
    CVsftpdServer m_server;
    CTransferJobs m_jobs;
    CFtpView m_view{m_jobs};
};

bool TraceHas(const CFtpView& view, const QString& strPart) {
    for (const QString& strLine : view.TraceLines())
        if (strLine.contains(strPart))
            return true;
    return false;
}

} // namespace

TEST_F(FtpViewTls, TrustedOnceThePaneListsAndItsDownloadAsksAgain) {
    QString strHeadline;
    CModalSequence sequence({
        [&](QWidget* pDialog) {
            if (auto* pLabel = pDialog->findChild<QLabel*>(QStringLiteral("headline")))
                strHeadline = pLabel->text();
            ClickButton(pDialog, "trustOnce");
        },
        [&](QWidget* pDialog) { ClickButton(pDialog, "trustOnce"); },
    });
    QSignalSpy connected(&m_view, &CFtpView::Connected);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(WaitUntil([&] { return connected.count() == 1 && !m_view.IsBusy(); })) << "not connected";
    EXPECT_TRUE(strHeadline.contains(Q(m_server.Host()))) << strHeadline.toStdString();
    EXPECT_TRUE(m_view.GetLocation().startsWith(QStringLiteral("ftpes://")))
        << m_view.GetLocation().toStdString();
    EXPECT_TRUE(TraceHas(m_view, QStringLiteral("TLS 1."))) << "the trace names the TLS version";
    ASSERT_EQ(m_view.Model()->rowCount() > 0, true);

    // Trusted once: the download's own login asks again, on the window thread too.
    CTempFolder local("bivane-ftp-view-tls");
    CFileStatus entry;
    entry.m_szFullName = "a.txt";
    entry.m_size = 14;
    ASSERT_TRUE(m_view.StartDownload({entry}, Q(local.Path().string())));
    ASSERT_TRUE(WaitUntil([&] { return m_jobs.Count() == 0; }, 30000));
    EXPECT_EQ(ReadFile(local.Path() / "a.txt"), "alpha over TLS");
    EXPECT_EQ(sequence.Handled(), 2u);
}

TEST_F(FtpViewTls, ARejectedCertificateEndsTheLoginBeforeTheUserIsSent) {
    CModalSequence sequence({[&](QWidget* pDialog) { ClickButton(pDialog, "reject"); }});
    QSignalSpy disconnected(&m_view, &CFtpView::Disconnected);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(WaitUntil([&] { return disconnected.count() == 1 && !m_view.IsBusy(); }))
        << "still logging in";
    EXPECT_FALSE(m_view.IsConnected());
    EXPECT_EQ(sequence.Handled(), 1u);
    EXPECT_FALSE(TraceHas(m_view, QStringLiteral("USER "))) << "no login name went out";
}
