#include "dialogs/FtpPropertyPage.h"

#include "dialogs/PropertiesForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMimeDatabase>
#include <QVBoxLayout>

namespace {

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

} // namespace

CFtpPropertyPage::CFtpPropertyPage(QWidget* pParent)
    : QWidget(pParent), m_pForm(new CPropertiesForm(this)), m_pPermissions(new QWidget(this)) {
    m_pType = m_pForm->AddRow(tr("類型："), "type", QString());
    m_pLocation = m_pForm->AddRow(tr("位置："), "location", QString());
    m_pSize = m_pForm->AddRow(tr("大小："), "size", QString());
    m_pForm->AddSeparator();
    m_pModified = m_pForm->AddRow(tr("修改日期："), "modified", QString());
    m_pForm->AddSeparator();
    // Where the local properties tell the permissions; no command changes them on a server.
    m_pForm->AddRow(tr("權限："), "permissionNote", tr("伺服器不支援檔案權限變更"));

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

    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pForm);
    pLayout->addWidget(m_pPermissions);
}

void CFtpPropertyPage::UpdateControls() {
    m_pForm->SetHeader(ItemIcon(m_strName, m_bFolder), m_strName);
    CPropertiesForm::SetValue(m_pLocation, m_strLocation);
    CPropertiesForm::SetValue(m_pModified, m_strModified);
    CPropertiesForm::SetValue(m_pType, m_strType);
    CPropertiesForm::SetValue(m_pSize, m_strSize);
}

CFtpPropertiesDlg::CFtpPropertiesDlg(QWidget* pParent)
    : QDialog(pParent), m_pPage(new CFtpPropertyPage(this)) {
    setObjectName(QStringLiteral("FtpPropertiesDlg"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pPage);
    pLayout->addWidget(CPropertiesForm::MakeButtons(this));
}

int CFtpPropertiesDlg::exec() {
    setWindowTitle(CPropertiesForm::Title(m_pPage->m_strName));
    m_pPage->UpdateControls();
    return QDialog::exec();
}
