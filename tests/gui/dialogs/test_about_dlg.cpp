#include "../util/UrlCatcher.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/HyperLink.h"
#include "util/LocalPath.h"
#include "util/ProgramInfo.h"

#include "bivane_links.h"
#include "bivane_version.h"

#include "../util/ModalCloser.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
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
    static constexpr const char* kSchemes[] = {"http", "https", "mailto", "file"};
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

QString ProgramFolder() {
    return QString::fromStdString(GetModuleFolder());
}

// The links of this build, as the box resolves them.
QUrl ConfiguredHomePage() {
    return ProjectLink(QStringLiteral(BIVANE_HOMEPAGE_URL), ProgramFolder());
}
QUrl ConfiguredBugReport() {
    return ProjectLink(QStringLiteral(BIVANE_BUG_REPORT_URL), ProgramFolder());
}

// The anchor a Markdown heading gets where READMEs are read on the web: lower case, blanks as "-",
// punctuation dropped.
QString HeadingAnchor(const QString& strHeading) {
    QString strAnchor;
    for (const QChar c : strHeading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            strAnchor += c;
        else if (c == QLatin1Char(' '))
            strAnchor += QLatin1Char('-');
    }
    return strAnchor;
}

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
    for (const char* pszLabel : {"首頁：", "回報問題："})
        EXPECT_EQ(setLabels.count(pszLabel), 1u) << pszLabel;
    ASSERT_NE(dlg.findChild<QGroupBox*>(), nullptr);
    // Each link stands in the frame right of its label.
    for (CHyperLink* pLink : {dlg.HomePageLink(), dlg.BugReportLink()})
        EXPECT_EQ(pLink->parentWidget(), dlg.findChild<QGroupBox*>());
    QStringList arrButtons;
    for (auto* pButton : dlg.findChild<QDialogButtonBox*>()->buttons())
        arrButtons << pButton->text();
    // Qt's own OK, which its Chinese translation calls "確定".
    EXPECT_EQ(arrButtons, QStringList{QDialogButtonBox(QDialogButtonBox::Ok).buttons().front()->text()});
}

// The program's own icon, at the size of its PNG: drawn as the PNG is, not scaled from another size.
TEST(AboutDlg, ShowsTheProgramsIconSharp) {
    CAboutDlg dlg;
    auto* pIcon = dlg.findChild<QLabel*>(QStringLiteral("icon"));
    ASSERT_NE(pIcon, nullptr);
    const QPixmap pixmap = pIcon->pixmap();
    ASSERT_FALSE(pixmap.isNull());
    EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(CAboutDlg::kIconSize, CAboutDlg::kIconSize));
    const QString strPng = QStringLiteral(":/icons/%1x%1/apps/volmar-bivane.png").arg(CAboutDlg::kIconSize);
    ASSERT_TRUE(QFileInfo::exists(strPng)) << "the program's icon is built in at the box's size";
    const QImage expected = QImage(strPng).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (pixmap.devicePixelRatio() == 1.0) {
        EXPECT_TRUE(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) == expected)
            << "not the program's icon, or scaled";
    }
}

// The links are the project's, as the build configured them, never a placeholder of an example
// domain; by default the README installed with the program and its section on reporting a bug.
TEST(AboutDlg, TheLinksAreTheConfiguredOnesAndNoneIsAPlaceholder) {
    CAboutDlg dlg;
    std::set<std::string> setUrls;
    for (CHyperLink* pLink : dlg.findChildren<CHyperLink*>()) {
        const QUrl url = pLink->Target();
        SCOPED_TRACE(Str(url.toString()));
        EXPECT_FALSE(url.host().contains(QLatin1String("example.")) ||
                     url.path().contains(QLatin1String("example.")))
            << "a placeholder";
        setUrls.insert(Str(url.toString()));
    }
    EXPECT_EQ(setUrls, (std::set<std::string>{Str(ConfiguredHomePage().toString()),
                                              Str(ConfiguredBugReport().toString())}));
    EXPECT_EQ(Str(dlg.HomePageLink()->Target().toString()), Str(ConfiguredHomePage().toString()));
    EXPECT_EQ(Str(dlg.BugReportLink()->Target().toString()), Str(ConfiguredBugReport().toString()));
    EXPECT_EQ(Str(dlg.BugReportLink()->toolTip()), Str(ConfiguredBugReport().toDisplayString()));

    if (!QUrl(QStringLiteral(BIVANE_BUG_REPORT_URL)).scheme().isEmpty())
        GTEST_SKIP() << "configured to " << BIVANE_BUG_REPORT_URL;
    // The default: the README where the program finds it (the build tree has it there too), at a
    // section it has.
    const QUrl bugs = ConfiguredBugReport();
    ASSERT_TRUE(bugs.isLocalFile());
    EXPECT_EQ(Str(bugs.fileName()), "README.md");
    EXPECT_EQ(Str(dlg.BugReportLink()->text()), "README.md#" + Str(bugs.fragment()));
    QFile readme(bugs.toLocalFile());
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly | QIODevice::Text)) << Str(bugs.toLocalFile());
    std::set<std::string> setAnchors;
    for (const QString& strLine : QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'))) {
        if (strLine.startsWith(QLatin1String("## "))) {
            setAnchors.insert(Str(HeadingAnchor(strLine.mid(3))));
        }
    }
    EXPECT_EQ(setAnchors.count(Str(bugs.fragment())), 1u) << "no such section in the README";
    EXPECT_EQ(Str(ConfiguredHomePage().toLocalFile()), Str(bugs.toLocalFile()));
}

// A configured link with a scheme is taken as it is; one without names a file of the documentation
// folder installed beside the program's folder.
TEST(AboutDlg, ProjectLinksWithoutASchemeAreFilesOfTheDocumentation) {
    struct SCase {
        const char* pszConfigured;
        const char* pszFolder;
        const char* pszExpected;
    };
    const SCase arrCases[] = {
        {"https://bivane.example.org/bugs", "/opt/vb/bin/", "https://bivane.example.org/bugs"},
        {"mailto:bugs@bivane.example.org", "/opt/vb/bin/", "mailto:bugs@bivane.example.org"},
        {"README.md", "/usr/bin/", "file:///usr/share/doc/volmar-bivane/README.md"},
        {"README.md#reporting-a-bug", "/home/u/.local/bin/",
         "file:///home/u/.local/share/doc/volmar-bivane/README.md#reporting-a-bug"},
        {"manual/en/troubleshooting.html#report", "/opt/vb/bin",
         "file:///opt/vb/share/doc/volmar-bivane/manual/en/troubleshooting.html#report"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszConfigured);
        EXPECT_EQ(
            Str(ProjectLink(QString::fromUtf8(c.pszConfigured), QString::fromUtf8(c.pszFolder)).toString()),
            c.pszExpected);
    }
}

TEST_F(AboutLinks, EachLinkOpensItsTargetAndLooksLikeALink) {
    CAboutDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    struct SCase {
        const char* pszName;
        CHyperLink* pLink;
        QUrl url;
    };
    const SCase arrCases[] = {
        {"home page", dlg.HomePageLink(), ConfiguredHomePage()},
        {"reporting a bug", dlg.BugReportLink(), ConfiguredBugReport()},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(Str(Click(c.pLink).value(0).toString()), Str(c.url.toString()));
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
