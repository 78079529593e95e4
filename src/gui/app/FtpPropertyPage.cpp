#include "app/FtpPropertyPage.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 32;

// By name and kind alone; QFileIconProvider::icon(QFileInfo) would look the name up on the local disk.
QIcon ItemIcon(const QString& strName, bool bFolder) {
    QFileIconProvider provider;
    if (bFolder)
        return provider.icon(QFileIconProvider::Folder);
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(strName, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(mime.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(mime.genericIconName());
    if (icon.isNull())
        icon = provider.icon(QFileIconProvider::File);
    return icon;
}

// Read-only values look like text, as in a desktop's properties dialog, yet can be selected and copied.
QLineEdit* MakeValue(const char* pszName, QWidget* pParent) {
    auto* pEdit = new QLineEdit(pParent);
    pEdit->setObjectName(QLatin1String(pszName));
    pEdit->setReadOnly(true);
    pEdit->setFrame(false);
    // Transparent rather than the window colour: a tab page is drawn a shade lighter than a window.
    QPalette palette = pEdit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    pEdit->setPalette(palette);
    return pEdit;
}

QFrame* MakeLine(QWidget* pParent) {
    auto* pLine = new QFrame(pParent);
    pLine->setFrameShape(QFrame::HLine);
    pLine->setFrameShadow(QFrame::Sunken);
    return pLine;
}

} // namespace

CFtpPropertyPage::CFtpPropertyPage(QWidget* pParent)
    : QWidget(pParent), m_pIcon(new QLabel(this)), m_pName(new QLineEdit(this)),
      m_pLocation(MakeValue("location", this)), m_pModified(MakeValue("modified", this)),
      m_pType(MakeValue("type", this)), m_pSize(new QLabel(this)), m_pPermissions(new QWidget(this)) {
    m_pIcon->setObjectName(QStringLiteral("icon"));
    m_pIcon->setFixedSize(kIconSize + 8, kIconSize + 8);
    m_pIcon->setAlignment(Qt::AlignCenter);
    m_pName->setObjectName(QStringLiteral("name"));
    // Nothing is read back from the page, so a typed name would rename nothing.
    m_pName->setReadOnly(true);
    m_pSize->setObjectName(QStringLiteral("size"));
    m_pSize->setTextFormat(Qt::PlainText);
    m_pSize->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* pNameRow = new QHBoxLayout;
    pNameRow->addWidget(m_pIcon);
    pNameRow->addWidget(m_pName, 1);

    auto* pGrid = new QGridLayout;
    pGrid->setColumnStretch(1, 1);
    const auto AddRow = [&](int nRow, const QString& strLabel, QWidget* pValue) {
        auto* pLabel = new QLabel(strLabel, this);
        pLabel->setBuddy(pValue);
        pGrid->addWidget(pLabel, nRow, 0);
        pGrid->addWidget(pValue, nRow, 1);
    };
    AddRow(0, tr("類型："), m_pType);
    AddRow(1, tr("位置："), m_pLocation);
    AddRow(2, tr("大小："), m_pSize);
    pGrid->addWidget(MakeLine(this), 3, 0, 1, 2);
    AddRow(4, tr("修改日期："), m_pModified);

    m_pPermissions->setObjectName(QStringLiteral("permissions"));
    auto* pPermissionGrid = new QGridLayout(m_pPermissions);
    pPermissionGrid->setContentsMargins(0, 0, 0, 0);
    pPermissionGrid->addWidget(new QLabel(tr("權限："), m_pPermissions), 0, 0);
    const QString arrColumns[] = {tr("讀取"), tr("寫入"), tr("執行")};
    const QString arrRows[] = {tr("擁有者"), tr("群組"), tr("使用者")};
    for (int nColumn = 0; nColumn < 3; ++nColumn)
        pPermissionGrid->addWidget(new QLabel(arrColumns[nColumn], m_pPermissions), 0, nColumn + 1);
    for (int nRow = 0; nRow < 3; ++nRow) {
        pPermissionGrid->addWidget(new QLabel(arrRows[nRow], m_pPermissions), nRow + 1, 0);
        for (int nColumn = 0; nColumn < 3; ++nColumn) {
            auto* pCheck = new QCheckBox(m_pPermissions);
            pCheck->setEnabled(false);
            pPermissionGrid->addWidget(pCheck, nRow + 1, nColumn + 1);
        }
    }
    m_pPermissions->hide();

    auto* pNote = new QLabel(tr("伺服器不支援檔案權限變更"), this);
    pNote->setObjectName(QStringLiteral("permissionNote"));

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pNameRow);
    pLayout->addWidget(MakeLine(this));
    pLayout->addLayout(pGrid);
    pLayout->addWidget(MakeLine(this));
    pLayout->addWidget(m_pPermissions);
    pLayout->addWidget(pNote);
    pLayout->addStretch(1);
}

void CFtpPropertyPage::UpdateControls() {
    m_pIcon->setPixmap(ItemIcon(m_strName, m_bFolder).pixmap(kIconSize));
    m_pName->setText(m_strName);
    m_pLocation->setText(m_strLocation);
    m_pModified->setText(m_strModified);
    m_pType->setText(m_strType);
    m_pSize->setText(m_strSize);
    // A long path or name is read from its start, and whole in the tip.
    for (QLineEdit* pEdit : {m_pName, m_pLocation, m_pModified, m_pType}) {
        pEdit->setCursorPosition(0);
        pEdit->setToolTip(pEdit->text());
    }
}

CFtpPropertiesDlg::CFtpPropertiesDlg(QWidget* pParent)
    : QDialog(pParent), m_pTabs(new QTabWidget(this)), m_pPage(new CFtpPropertyPage) {
    setObjectName(QStringLiteral("FtpPropertiesDlg"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_pTabs->addTab(m_pPage, tr("ㄧ般"));

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    pButtons->button(QDialogButtonBox::Ok)->setText(tr("確定"));
    connect(pButtons, &QDialogButtonBox::accepted, this, &CFtpPropertiesDlg::accept);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pTabs);
    pLayout->addWidget(pButtons);
    setMinimumWidth(420);
}

int CFtpPropertiesDlg::exec() {
    setWindowTitle(tr("%1 內容").arg(m_pPage->m_strName));
    m_pPage->UpdateControls();
    return QDialog::exec();
}
