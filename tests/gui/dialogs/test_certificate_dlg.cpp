#include "dialogs/CertificateDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

SCertificateCheck SelfSigned() {
    SCertificateCheck check;
    check.strHost = "files.example";
    check.nPort = 21;
    check.certificate.strSubject = "CN=files.example";
    check.certificate.strIssuer = "CN=files.example";
    check.certificate.nNotBefore = 1700000000;
    check.certificate.nNotAfter = 1900000000;
    check.certificate.strSha256 = "AB:CD:EF:01";
    check.problems = {ECertificateProblem::Untrusted, ECertificateProblem::HostMismatch};
    return check;
}

QString LabelText(QWidget& dialog, const char* pszName) {
    auto* pLabel = dialog.findChild<QLabel*>(QLatin1String(pszName));
    return pLabel ? pLabel->text() : QStringLiteral("<missing>");
}

} // namespace

TEST(CertificateDlg, ShowsWhatIsWrongAndWhoTheCertificateNames) {
    CCertificateDlg dialog(SelfSigned());
    EXPECT_EQ(LabelText(dialog, "headline"),
              CCertificateDlg::tr("無法確認伺服器 %1 的身分。").arg("files.example:21"));
    const QString strProblems = LabelText(dialog, "problems");
    EXPECT_TRUE(strProblems.contains(CCertificateDlg::ProblemText(ECertificateProblem::Untrusted)));
    EXPECT_TRUE(strProblems.contains(CCertificateDlg::ProblemText(ECertificateProblem::HostMismatch)));
    EXPECT_FALSE(strProblems.contains(CCertificateDlg::ProblemText(ECertificateProblem::NotValidNow)));
    EXPECT_EQ(LabelText(dialog, "subject"), "CN=files.example");
    EXPECT_EQ(LabelText(dialog, "fingerprint"), "AB:CD:EF:01");
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("trustedFingerprint")), nullptr)
        << "only a changed certificate shows the one trusted before";
    auto* pReject = dialog.findChild<QPushButton*>(QStringLiteral("reject"));
    ASSERT_NE(pReject, nullptr);
    EXPECT_TRUE(pReject->isDefault()) << "Enter must not trust by accident";
}

TEST(CertificateDlg, AChangedCertificateShowsBothFingerprints) {
    SCertificateCheck check = SelfSigned();
    check.problems = {ECertificateProblem::Changed};
    check.strTrustedSha256 = "11:22:33:44";
    CCertificateDlg dialog(check);
    EXPECT_TRUE(
        LabelText(dialog, "problems").contains(CCertificateDlg::ProblemText(ECertificateProblem::Changed)));
    EXPECT_EQ(LabelText(dialog, "trustedFingerprint"), "11:22:33:44");
    EXPECT_EQ(LabelText(dialog, "fingerprint"), "AB:CD:EF:01");
}

TEST(CertificateDlg, EachAnswerGivesItsDecision) {
    struct SCase {
        const char* pszName;
        std::function<void(CCertificateDlg&)> answer;
        ECertificateDecision eExpected;
    };
    auto Click = [](const char* pszButton) {
        return [pszButton](CCertificateDlg& dialog) {
            auto* pButton = dialog.findChild<QPushButton*>(QLatin1String(pszButton));
            ASSERT_NE(pButton, nullptr) << pszButton;
            QTest::mouseClick(pButton, Qt::LeftButton);
        };
    };
    const SCase cases[] = {
        {"trust once", Click("trustOnce"), ECertificateDecision::TrustOnce},
        {"trust always", Click("trustAlways"), ECertificateDecision::TrustAlways},
        {"reject", Click("reject"), ECertificateDecision::Reject},
        {"Escape", [](CCertificateDlg& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
         ECertificateDecision::Reject},
        {"Enter takes the default", [](CCertificateDlg& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); },
         ECertificateDecision::Reject},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CCertificateDlg dialog(SelfSigned());
        bool bAnswered = false;
        QTimer::singleShot(0, &dialog, [&] {
            c.answer(dialog);
            bAnswered = true;
            if (dialog.isVisible())
                dialog.done(-1); // the answer did not end the dialog: the checks below fail
        });
        const int nResult = dialog.exec();
        EXPECT_TRUE(bAnswered);
        EXPECT_NE(nResult, -1);
        EXPECT_EQ(dialog.Decision(), c.eExpected);
    }
}
