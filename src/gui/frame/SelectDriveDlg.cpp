#include "frame/SelectDriveDlg.h"

#include "frame/AddressComboBox.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

CSelectDriveDlg::CSelectDriveDlg(QWidget* pParent) : QDialog(pParent) {
    Build();
}

CSelectDriveDlg::CSelectDriveDlg(const QList<SVolume>& volumes, QWidget* pParent)
    : QDialog(pParent), m_volumes(volumes) {
    Build();
}

void CSelectDriveDlg::Build() {
    setWindowTitle(tr("選擇磁碟機"));
    m_pDrives = new CAddressComboBox(this, false);
    m_pDrives->setObjectName(QStringLiteral("drive"));
    m_pDrives->setMinimumWidth(280);

    auto* pLabel = new QLabel(tr("選擇磁碟機(&C)："), this);
    pLabel->setObjectName(QStringLiteral("driveLabel"));
    pLabel->setBuddy(m_pDrives);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->setObjectName(QStringLiteral("buttons"));
    pButtons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CSelectDriveDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CSelectDriveDlg::reject);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pLabel);
    pLayout->addWidget(m_pDrives);
    pLayout->addSpacing(6);
    pLayout->addWidget(pButtons);
    m_pDrives->setFocus();
}

void CSelectDriveDlg::showEvent(QShowEvent* pEvent) {
    // A spontaneous show is the window manager restoring the dialog: what the user chose stays.
    if (!pEvent->spontaneous()) {
        if (m_volumes)
            m_pDrives->FillDrives(*m_volumes);
        else
            m_pDrives->FillDrives();
        m_pDrives->setCurrentIndex(m_pDrives->FindVolume(m_strDrive));
        setWindowTitle(m_strTitle.isEmpty() ? tr("選擇磁碟機") : m_strTitle);
        FitTitle();
    }
    QDialog::showEvent(pEvent);
}

void CSelectDriveDlg::FitTitle() {
    // The window manager draws the title in a bold face beside its icon and buttons, and cuts what
    // does not fit; a narrow dialog with a long title ("Choose the Drive for the Left Window") would
    // lose the middle of it. Seven lines' height is room for the icon, three buttons and their gaps.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    setMinimumWidth(metrics.horizontalAdvance(windowTitle()) + 7 * metrics.height());
}

void CSelectDriveDlg::accept() {
    if (m_pDrives->currentIndex() >= 0)
        m_strDrive = m_pDrives->GetSelectedPath();
    QDialog::accept();
}
