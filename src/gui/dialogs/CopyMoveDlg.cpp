#include "dialogs/CopyMoveDlg.h"

#include "util/ShellHelpers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CCopyMoveDlg::CCopyMoveDlg(const STexts& texts, QWidget* pParent)
    : QDialog(pParent), m_pSource(new QLineEdit(this)), m_pTarget(new QLineEdit(this)),
      m_pIncludeSubfolders(new QCheckBox(texts.strIncludeSubfolders, this)) {
    setWindowTitle(texts.strTitle);
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_pSource->setObjectName(QStringLiteral("source"));
    m_pSource->setReadOnly(true);
    m_pTarget->setObjectName(QStringLiteral("target"));
    m_pIncludeSubfolders->setObjectName(QStringLiteral("includeSubfolders"));

    auto* pSourceLabel = new QLabel(texts.strSourceLabel, this);
    pSourceLabel->setBuddy(m_pSource);
    auto* pTargetLabel = new QLabel(texts.strTargetLabel, this);
    pTargetLabel->setBuddy(m_pTarget);

    auto* pBrowse = new QPushButton(QStringLiteral("..."), this);
    pBrowse->setObjectName(QStringLiteral("browse"));
    pBrowse->setAutoDefault(false);
    pBrowse->setFixedWidth(pBrowse->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 20);
    connect(pBrowse, &QPushButton::clicked, this, &CCopyMoveDlg::OnBrowse);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* pOk = pButtons->button(QDialogButtonBox::Ok);
    pOk->setObjectName(QStringLiteral("ok"));
    pOk->setDefault(true);
    pButtons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    connect(pButtons, &QDialogButtonBox::accepted, this, &CCopyMoveDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CCopyMoveDlg::reject);

    auto* pGrid = new QGridLayout;
    pGrid->addWidget(pSourceLabel, 0, 0);
    pGrid->addWidget(m_pSource, 0, 1, 1, 2);
    pGrid->addWidget(pTargetLabel, 1, 0);
    pGrid->addWidget(m_pTarget, 1, 1);
    pGrid->addWidget(pBrowse, 1, 2);
    pGrid->addWidget(m_pIncludeSubfolders, 2, 1, 1, 2);
    pGrid->setColumnStretch(1, 1);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pGrid);
    pLayout->addWidget(pButtons);
    setMinimumWidth(420);
    m_pTarget->setFocus();
}

CCopyMoveDlg::~CCopyMoveDlg() = default;

int CCopyMoveDlg::exec() {
    UpdateControls();
    return QDialog::exec();
}

void CCopyMoveDlg::accept() {
    UpdateMembers();
    QDialog::accept();
}

void CCopyMoveDlg::UpdateControls() {
    m_pSource->setText(m_strSource);
    m_pSource->setCursorPosition(0);
    m_pTarget->setText(m_strTarget);
    m_pIncludeSubfolders->setChecked(m_bIncludeSubfolders);
    m_pIncludeSubfolders->setVisible(m_bOfferSubfolders);
}

void CCopyMoveDlg::UpdateMembers() {
    m_strTarget = m_pTarget->text();
    m_bIncludeSubfolders = m_pIncludeSubfolders->isChecked();
}

void CCopyMoveDlg::OnBrowse() {
    // The chooser starts in what the user has typed so far, not in what the dialog was opened with.
    UpdateMembers();
    const QString strFolder = BrowseForFolder(this, BrowseForFolderTitle(), m_strTarget, m_browseOptions);
    if (strFolder.isEmpty())
        return;
    m_strTarget = strFolder;
    UpdateControls();
}

CCopyDlg::CCopyDlg(QWidget* pParent)
    : CCopyMoveDlg({tr("複製"), tr("複製(&C)："), tr("到(&T)："), tr("包含子資料夾(&I)")}, pParent) {}

CMoveDlg::CMoveDlg(QWidget* pParent)
    : CCopyMoveDlg({tr("重新命名/搬移"), tr("重新命名/搬移(&R)："), tr("到(&O)："), tr("包含子資料夾(&S)")},
                   pParent) {}
