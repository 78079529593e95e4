#include "../util/UrlCatcher.h"
#include "app/AboutDlg.h"
#include "app/HyperLink.h"

#include "bivane_version.h"

#include "../util/ModalCloser.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QUrl>

#include <memory>
#include <set>

#include <gtest/gtest.h>

namespace {

std::string Str(const QString& str) {
    return str.toStdString();
}

class AboutLinks : public ::testing::Test {
protected:
    static constexpr const char* kSchemes[] = {"http", "https", "mailto"};
    void SetUp() override {
        for (const char* pszScheme : kSchemes)
            QDesktopServices::setUrlHandler(QLatin1String(pszScheme), &m_catcher, "OnOpenUrl");
    }
    void TearDown() override {
        for (const char* pszScheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(pszScheme));
    }

    // A click on the middle of the link; the URLs it opened.
    QList<QUrl> Click(CHyperLink* pLink, Qt::MouseButton eButton = Qt::LeftButton) {
        m_catcher.m_arrUrls.clear();
        QTest::mouseClick(pLink, eButton, Qt::NoModifier, pLink->rect().center());
        return m_catcher.m_arrUrls;
    }

    CUrlCatcher m_catcher;
};

} // namespace

TEST(AboutDlg, ShowsTheBuildsVersionAndTheLabelledLinks) {
    CAboutDlg dlg;
    const QString strVersion =
        QStringLiteral("Volmar Bivane Version %1.%2").arg(BIVANE_VERSION_MAJOR).arg(BIVANE_VERSION_MINOR);
    auto* pVersion = dlg.findChild<QLabel*>(QStringLiteral("version"));
    ASSERT_NE(pVersion, nullptr);
    EXPECT_EQ(Str(pVersion->text()), Str(strVersion));
    EXPECT_EQ(Str(dlg.windowTitle()), "關於 Volmar Bivane");

    std::set<std::string> setLabels;
    for (auto* pLabel : dlg.findChildren<QLabel*>())
        setLabels.insert(Str(pLabel->text()));
    for (const char* pszLabel : {"技術支援：", "客服信箱：", "公司網站："})
        EXPECT_EQ(setLabels.count(pszLabel), 1u) << pszLabel;
    auto* pIcon = dlg.findChild<QLabel*>(QStringLiteral("icon"));
    ASSERT_NE(pIcon, nullptr);
    EXPECT_FALSE(pIcon->pixmap().isNull());
    ASSERT_NE(dlg.findChild<QGroupBox*>(), nullptr);
    // Each link stands in the frame right of its label.
    for (CHyperLink* pLink : {dlg.ForumLink(), dlg.EmailLink(), dlg.WebSiteLink()})
        EXPECT_EQ(pLink->parentWidget(), dlg.findChild<QGroupBox*>());
    QStringList arrButtons;
    for (auto* pButton : dlg.findChild<QDialogButtonBox*>()->buttons())
        arrButtons << pButton->text();
    EXPECT_EQ(arrButtons, QStringList{QStringLiteral("確定")});
}

TEST_F(AboutLinks, EachLinkOpensItsTargetAndLooksLikeALink) {
    CAboutDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    struct SCase {
        const char* pszName;
        CHyperLink* pLink;
        const char* pszUrl;
    };
    const SCase arrCases[] = {
        {"forum", dlg.ForumLink(), "https://forum.example.com/"},
        {"e-mail", dlg.EmailLink(), "mailto:support@example.com"},
        {"web site", dlg.WebSiteLink(), "https://www.example.com/"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(Str(Click(c.pLink).value(0).toString()), c.pszUrl);
        EXPECT_TRUE(Click(c.pLink, Qt::RightButton).isEmpty()) << "only the left button opens";
        EXPECT_EQ(c.pLink->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(c.pLink->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        EXPECT_TRUE(c.pLink->font().underline());
        EXPECT_EQ(Str(c.pLink->font().family()), Str(dlg.font().family())) << "only the underline is its own";
    }
    EXPECT_EQ(dlg.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("version"))->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(AboutLinks, WithoutATargetTheVisibleTextIsOpened) {
    struct SCase {
        const char* pszText;
        const char* pszUrl;
        const char* pszOpened;
    };
    const SCase arrCases[] = {
        {"https://www.example.org/help", "", "https://www.example.org/help"},
        {"www.example.org", "", "http://www.example.org"},
        {"help@example.org", "", "mailto:help@example.org"},
        {"mailto:help@example.org", "", "mailto:help@example.org"},
        {"www.example.org:8080/x", "", "http://www.example.org:8080/x"},
        {"visible text only", "https://www.example.org/target", "https://www.example.org/target"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszText);
        CHyperLink link(QString::fromUtf8(c.pszText));
        link.SetURL(QString::fromUtf8(c.pszUrl));
        link.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&link));
        const QList<QUrl> arrOpened = Click(&link);
        ASSERT_EQ(arrOpened.size(), 1);
        EXPECT_EQ(Str(arrOpened[0].toString()), c.pszOpened);
    }
}

TEST(HyperLink, ALinkNothingCanOpenIsReported) {
    // Offscreen has no desktop to hand the URL to; elsewhere a browser would start.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "needs the offscreen platform";
    CHyperLink link(QStringLiteral("https://www.example.org/"));
    link.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&link));
    QString strMessage;
    CModalCloser closer([&](QWidget* pModal) {
        if (auto* pBox = qobject_cast<QMessageBox*>(pModal))
            strMessage = pBox->text();
    });
    QTest::mouseClick(&link, Qt::LeftButton, Qt::NoModifier, link.rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return closer.WasShown(); }, 5000));
    EXPECT_NE(strMessage.indexOf(QStringLiteral("https://www.example.org/")), -1) << Str(strMessage);
}
