#include "dialogs/SitePasswordPrompt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CSitePasswordDlg::CSitePasswordDlg(const QString& strSite, const QString& strUser, QWidget* pParent)
    : QDialog(pParent), m_pPassword(new QLineEdit(this)), m_pRemember(new QCheckBox(this)) {
    setWindowTitle(tr("輸入密碼"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pPrompt = new QLabel(tr("請輸入 %1 在站台「%2」的密碼：").arg(strUser, strSite), this);
    pPrompt->setTextFormat(Qt::PlainText);
    pPrompt->setWordWrap(true);
    m_pPassword->setObjectName(QStringLiteral("password"));
    m_pPassword->setEchoMode(QLineEdit::Password);
    pPrompt->setBuddy(m_pPassword);
    m_pRemember->setObjectName(QStringLiteral("remember"));
    m_pRemember->setText(tr("在這次執行中記住密碼(&R)"));
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pPrompt);
    pLayout->addWidget(m_pPassword);
    pLayout->addWidget(m_pRemember);
    pLayout->addWidget(pButtons);
}

QString CSitePasswordDlg::Password() const {
    return m_pPassword->text();
}

bool CSitePasswordDlg::Remember() const {
    return m_pRemember->isChecked();
}

std::optional<QString> PasswordForLogin(QWidget* pOwner, const CFtpSite& site,
                                        CMemorySitePasswords& session) {
    const QString strUser = QString::fromStdString(site.m_strUser);
    if (!site.m_strPassword.empty() || strUser.isEmpty() ||
        strUser.compare(QLatin1String("anonymous"), Qt::CaseInsensitive) == 0)
        return QString::fromStdString(site.m_strPassword);
    const QString strSite = QString::fromStdString(site.m_strName);
    if (std::optional<QString> strRemembered = session.Read(strSite))
        return strRemembered;
    CSitePasswordDlg dlg(strSite, strUser, pOwner);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    if (dlg.Remember())
        session.Write(strSite, dlg.Password());
    return dlg.Password();
}
