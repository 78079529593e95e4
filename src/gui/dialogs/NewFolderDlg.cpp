#include "dialogs/NewFolderDlg.h"

#include "util/LocalPath.h"
#include "util/ShellHelpers.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>

CNewFolderDlg::CNewFolderDlg(QWidget* pParent) : QDialog(pParent), m_pFolderEdit(new QLineEdit(this)) {
    setWindowTitle(tr("新增資料夾"));
    m_pFolderEdit->setObjectName(QStringLiteral("folder"));
    m_pFolderEdit->setMinimumWidth(300);

    auto* pLabel = new QLabel(tr("資料夾(&F)："), this);
    pLabel->setBuddy(m_pFolderEdit);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CNewFolderDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CNewFolderDlg::reject);

    auto* pForm = new QFormLayout;
    pForm->addRow(pLabel, m_pFolderEdit);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pForm);
    pLayout->addWidget(pButtons);
    m_pFolderEdit->setFocus();
}

void CNewFolderDlg::accept() {
    m_strFolder = m_pFolderEdit->text();
    QDialog::accept();
}

bool CreateFolderIn(QWidget* pOwner, const QString& strLocation, const QString& strTyped) {
    // The error box has no owner of its own (it is the system's message, as for every failed call).
    Q_UNUSED(pOwner);
    const QString strName = strTyped.trimmed();
    if (strName.isEmpty())
        return false;
    // filePath keeps an absolute name as it is; cleanPath drops a trailing "/" and doubled ones, which
    // would otherwise make CreateDirectoryPath try the same prefix twice.
    const QString strFull = QDir::cleanPath(QDir(strLocation).filePath(strName));
    const QByteArray path = QFile::encodeName(strFull);
    if (CreateDirectoryPath(std::string(path.constData(), static_cast<std::size_t>(path.size()))))
        return true;
    // The last call CreateDirectoryPath makes is the mkdir of the folder itself, so errno is its.
    const int nError = errno;
    ShowLastErrorMessage(nError);
    return false;
}
