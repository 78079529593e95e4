#include "dialogs/SitePasswordPrompt.h"

#include "../util/ModalCloser.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

CFtpSite Site(const char* pszUser, const char* pszPassword) {
    CFtpSite site;
    site.m_strName = "home";
    site.m_strHost = "127.0.0.1";
    site.m_strUser = pszUser;
    site.m_strPassword = pszPassword;
    return site;
}

// Types a password into the question and answers it.
CModalCloser Answer(const QString& strPassword, bool bRemember, bool bAccept, bool* pShown = nullptr) {
    return CModalCloser([=](QWidget* pDialog) {
        if (pShown)
            *pShown = true;
        pDialog->findChild<QLineEdit*>(QStringLiteral("password"))->setText(strPassword);
        pDialog->findChild<QCheckBox*>(QStringLiteral("remember"))->setChecked(bRemember);
        if (bAccept)
            qobject_cast<QDialog*>(pDialog)->accept();
    });
}

TEST(SitePasswordPrompt, AStoredOrAnonymousPasswordIsUsedWithoutAQuestion) {
    CMemorySitePasswords session;
    for (const CFtpSite& site : {Site("bob", "stored"), Site("anonymous", "me@example.com"), Site("", "")}) {
        CModalCloser noQuestion([](QWidget*) { ADD_FAILURE() << "asked although the password was known"; });
        EXPECT_EQ(PasswordForLogin(nullptr, site, session), QString::fromStdString(site.m_strPassword));
    }
}

TEST(SitePasswordPrompt, AMissingPasswordIsAskedAndRememberedOnlyWhenChosen) {
    CMemorySitePasswords session;
    {
        auto answer = Answer(QStringLiteral("typed once"), false, true);
        EXPECT_EQ(PasswordForLogin(nullptr, Site("bob", ""), session), QStringLiteral("typed once"));
        EXPECT_TRUE(answer.WasShown());
    }
    EXPECT_FALSE(session.Read(QStringLiteral("home")).has_value()) << "not to be remembered";
    {
        auto answer = Answer(QStringLiteral("kept"), true, true);
        EXPECT_EQ(PasswordForLogin(nullptr, Site("bob", ""), session), QStringLiteral("kept"));
    }
    // The next login takes the remembered one without asking.
    CModalCloser noQuestion([](QWidget*) { ADD_FAILURE() << "asked again"; });
    EXPECT_EQ(PasswordForLogin(nullptr, Site("bob", ""), session), QStringLiteral("kept"));
}

TEST(SitePasswordPrompt, CancellingTheQuestionCancelsTheLogin) {
    CMemorySitePasswords session;
    auto answer = Answer(QStringLiteral("typed"), true, false);
    EXPECT_FALSE(PasswordForLogin(nullptr, Site("bob", ""), session).has_value());
    EXPECT_FALSE(session.Read(QStringLiteral("home")).has_value());
}

} // namespace
