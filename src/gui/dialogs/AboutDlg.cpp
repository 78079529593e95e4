#include "dialogs/AboutDlg.h"

#include "dialogs/HyperLink.h"

#include "util/LocalPath.h"
#include "util/ProgramInfo.h"

#include "bivane_links.h"
#include "bivane_version.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The maker's name, which stands in the two lines under the version.
constexpr const char* kMakerName = "Kestavo";

// What a link shows: a web address without its scheme ("www.example.org/bugs"), a file of the
// documentation by its name and section ("README.md#reporting-a-bug"); the whole address is its tip.
QString LinkText(const QUrl& url) {
    if (url.isLocalFile())
        return url.fileName() + (url.hasFragment() ? QLatin1Char('#') + url.fragment() : QString());
    if (url.scheme() == QLatin1String("mailto"))
        return url.path();
    QString strText = url.toDisplayString(QUrl::RemoveScheme | QUrl::StripTrailingSlash);
    while (strText.startsWith(QLatin1Char('/')))
        strText.remove(0, 1);
    return strText;
}

CHyperLink* MakeLink(const char* pszName, const QUrl& url, QWidget* pParent) {
    auto* pLink = new CHyperLink(LinkText(url), pParent);
    pLink->setObjectName(QLatin1String(pszName));
    pLink->SetURL(url.toString());
    pLink->setToolTip(url.toDisplayString());
    return pLink;
}

} // namespace

QString CAboutDlg::VersionText() {
    return QStringLiteral("%1.%2").arg(BIVANE_VERSION_MAJOR).arg(BIVANE_VERSION_MINOR);
}

CAboutDlg::CAboutDlg(QWidget* pParent) : QDialog(pParent) {
    setObjectName(QStringLiteral("AboutDlg"));
    setWindowTitle(tr("關於 Volmar Bivane"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* pGroup = new QGroupBox(this);
    pGroup->setObjectName(QStringLiteral("linkGroup"));
    const QString strProgramFolder = QString::fromStdString(GetModuleFolder());
    m_pHomePageLink =
        MakeLink("homePageLink", ProjectLink(QStringLiteral(BIVANE_HOMEPAGE_URL), strProgramFolder), pGroup);
    m_pBugReportLink = MakeLink("bugReportLink",
                                ProjectLink(QStringLiteral(BIVANE_BUG_REPORT_URL), strProgramFolder), pGroup);

    // The program's own icon at the size of its PNG, so that it is drawn sharp, never scaled.
    auto* pIcon = new QLabel(this);
    pIcon->setObjectName(QStringLiteral("icon"));
    pIcon->setPixmap(ProgramIcon().pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF()));
    pIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* pVersion = new QLabel(tr("Volmar Bivane Version %1").arg(VersionText()), this);
    pVersion->setObjectName(QStringLiteral("version"));
    QFont bold = pVersion->font();
    bold.setBold(true);
    pVersion->setFont(bold);
    auto* pMaker1 = new QLabel(tr("%1 出品").arg(QLatin1String(kMakerName)), this);
    pMaker1->setObjectName(QStringLiteral("maker1"));
    auto* pMaker2 = new QLabel(tr("版權所有 © %1").arg(QLatin1String(kMakerName)), this);
    pMaker2->setObjectName(QStringLiteral("maker2"));

    auto* pText = new QVBoxLayout;
    pText->addWidget(pVersion);
    pText->addWidget(pMaker1);
    pText->addWidget(pMaker2);
    pText->addStretch(1);
    auto* pTop = new QHBoxLayout;
    pTop->addWidget(pIcon);
    pTop->addSpacing(8);
    pTop->addLayout(pText, 1);

    auto* pLinks = new QGridLayout(pGroup);
    pLinks->setColumnStretch(1, 1);
    const auto AddLink = [&](int nRow, const QString& strLabel, CHyperLink* pLink) {
        pLinks->addWidget(new QLabel(strLabel, pGroup), nRow, 0);
        pLinks->addWidget(pLink, nRow, 1);
    };
    AddLink(0, tr("首頁："), m_pHomePageLink);
    AddLink(1, tr("回報問題："), m_pBugReportLink);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    pButtons->setObjectName(QStringLiteral("buttonBox"));
    pButtons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CAboutDlg::accept);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pTop);
    pLayout->addWidget(pGroup);
    pLayout->addWidget(pButtons);
    pLayout->setSizeConstraint(QLayout::SetFixedSize);
}
