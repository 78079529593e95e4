#include "app/AboutDlg.h"

#include "app/HyperLink.h"

#include "bivane_version.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// PLACEHOLDERS. The maker's name and addresses belong to whoever ships the program, who replaces
// them here; nothing else in the program names the maker. The addresses are in reserved example
// domains so that a build shipped unchanged sends nobody anywhere real.
struct SMakerInfo {
    const char* pszName;
    const char* pszForumText;
    const char* pszForumUrl;
    const char* pszEmail;
    const char* pszWebSiteText;
    const char* pszWebSiteUrl;
};

constexpr SMakerInfo kMaker = {
    "Kestavo",         "forum.example.com",        "https://forum.example.com/", "support@example.com",
    "www.example.com", "https://www.example.com/",
};

constexpr int kIconSize = 48;

QString Latin(const char* psz) {
    return QString::fromLatin1(psz);
}

} // namespace

QString CAboutDlg::VersionText() {
    return QStringLiteral("%1.%2").arg(BIVANE_VERSION_MAJOR).arg(BIVANE_VERSION_MINOR);
}

CAboutDlg::CAboutDlg(QWidget* pParent)
    : QDialog(pParent), m_pForumLink(new CHyperLink(Latin(kMaker.pszForumText), this)),
      m_pEmailLink(new CHyperLink(Latin(kMaker.pszEmail), this)),
      m_pWebSiteLink(new CHyperLink(Latin(kMaker.pszWebSiteText), this)) {
    setObjectName(QStringLiteral("AboutDlg"));
    setWindowTitle(tr("關於 Volmar Bivane"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_pForumLink->setObjectName(QStringLiteral("forumLink"));
    m_pForumLink->SetURL(Latin(kMaker.pszForumUrl));
    m_pEmailLink->setObjectName(QStringLiteral("emailLink"));
    m_pEmailLink->SetURL(QStringLiteral("mailto:") + Latin(kMaker.pszEmail));
    m_pWebSiteLink->setObjectName(QStringLiteral("webSiteLink"));
    m_pWebSiteLink->SetURL(Latin(kMaker.pszWebSiteUrl));

    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    auto* pIcon = new QLabel(this);
    pIcon->setObjectName(QStringLiteral("icon"));
    pIcon->setPixmap(icon.pixmap(kIconSize));
    pIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* pVersion = new QLabel(tr("Volmar Bivane Version %1").arg(VersionText()), this);
    pVersion->setObjectName(QStringLiteral("version"));
    QFont bold = pVersion->font();
    bold.setBold(true);
    pVersion->setFont(bold);
    auto* pMaker1 = new QLabel(tr("%1 出品").arg(Latin(kMaker.pszName)), this);
    pMaker1->setObjectName(QStringLiteral("maker1"));
    auto* pMaker2 = new QLabel(tr("版權所有 © %1").arg(Latin(kMaker.pszName)), this);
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

    auto* pGroup = new QGroupBox(this);
    pGroup->setObjectName(QStringLiteral("linkGroup"));
    auto* pLinks = new QGridLayout(pGroup);
    pLinks->setColumnStretch(1, 1);
    const auto AddLink = [&](int nRow, const QString& strLabel, CHyperLink* pLink) {
        pLinks->addWidget(new QLabel(strLabel, pGroup), nRow, 0);
        pLinks->addWidget(pLink, nRow, 1);
    };
    AddLink(0, tr("技術支援："), m_pForumLink);
    AddLink(1, tr("客服信箱："), m_pEmailLink);
    AddLink(2, tr("公司網站："), m_pWebSiteLink);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    pButtons->setObjectName(QStringLiteral("buttonBox"));
    pButtons->button(QDialogButtonBox::Ok)->setText(tr("確定"));
    connect(pButtons, &QDialogButtonBox::accepted, this, &CAboutDlg::accept);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pTop);
    pLayout->addWidget(pGroup);
    pLayout->addWidget(pButtons);
    pLayout->setSizeConstraint(QLayout::SetFixedSize);
}
