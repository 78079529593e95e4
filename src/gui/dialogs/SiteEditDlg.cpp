#include "dialogs/SiteEditDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <iterator>

namespace {

constexpr int kMinPort = 1;
constexpr int kMaxPort = 65535;

QLineEdit* MakeEdit(const char* pszName, QWidget* pParent) {
    auto* pEdit = new QLineEdit(pParent);
    pEdit->setObjectName(QLatin1String(pszName));
    return pEdit;
}

QLabel* MakeLabel(const QString& strText, QWidget* pBuddy, QWidget* pParent) {
    auto* pLabel = new QLabel(strText, pParent);
    pLabel->setBuddy(pBuddy);
    return pLabel;
}

} // namespace

CSiteEditDlg::CSiteEditDlg(const QString& strEmail, bool bPasswordsKept, QWidget* pParent)
    : QDialog(pParent), m_strEmail(strEmail), m_pName(MakeEdit("name", this)),
      m_pHost(MakeEdit("host", this)), m_pPort(MakeEdit("port", this)), m_pUser(MakeEdit("user", this)),
      m_pPassword(MakeEdit("password", this)), m_pNoKeyring(new QLabel(this)),
      m_pFolder(MakeEdit("folder", this)), m_pPassive(new QCheckBox(tr("使用被動模式(PASV)"), this)),
      m_pSecurity(new QComboBox(this)), m_pCharset(new QComboBox(this)),
      m_pAnonymous(new QCheckBox(tr("匿名存取(&A)"), this)) {
    setWindowTitle(tr("新增站台"));
    m_pPassive->setObjectName(QStringLiteral("passive"));
    m_pAnonymous->setObjectName(QStringLiteral("anonymous"));
    m_pSecurity->setObjectName(QStringLiteral("security"));
    // In the order of EFtpSecurity: the item's index is the value.
    m_pSecurity->addItem(tr("一般 FTP（不加密）"));
    m_pSecurity->addItem(tr("伺服器提供時使用 TLS 加密"));
    m_pSecurity->addItem(tr("必須使用 TLS 加密"));
    m_pSecurity->addItem(tr("隱含式 TLS（FTPS，通訊埠 990）"));
    m_pCharset->setObjectName(QStringLiteral("charset"));
    // In the order of ECharset: the item's index is the value.
    m_pCharset->addItem(tr("自動（UTF-8，否則 Big5）"));
    m_pCharset->addItem(QStringLiteral("UTF-8"));
    m_pCharset->addItem(tr("Big5（繁體中文）"));
    m_pCharset->addItem(tr("GBK（簡體中文）"));
    m_pCharset->addItem(tr("Shift_JIS（日文）"));
    m_pCharset->addItem(tr("Latin-1（西歐語文）"));

    // Digits only; the range is checked on OK, where a wrong value can be explained.
    m_pPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_pPort));
    m_pPort->setMaxLength(5);
    m_pPort->setMaximumWidth(m_pPort->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
    // Room for a typical host name beside the port field.
    m_pHost->setMinimumWidth(240);
    // The "*" of the masked password is the one the user knows from the older dialogs.
    m_pPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));

    m_pNoKeyring->setObjectName(QStringLiteral("noKeyring"));
    m_pNoKeyring->setText(tr("沒有可用的金鑰圈，密碼不會被儲存"));
    m_pNoKeyring->setWordWrap(true);
    m_pNoKeyring->setVisible(!bPasswordsKept);
    QFont noteFont = m_pNoKeyring->font();
    noteFont.setItalic(true);
    m_pNoKeyring->setFont(noteFont);

    auto* pGrid = new QGridLayout;
    int nRow = 0;
    pGrid->addWidget(MakeLabel(tr("站台名稱(&N)："), m_pName, this), nRow, 0);
    pGrid->addWidget(m_pName, nRow++, 1, 1, 3);
    pGrid->addWidget(MakeLabel(tr("主機位址(&H)："), m_pHost, this), nRow, 0);
    pGrid->addWidget(m_pHost, nRow, 1);
    pGrid->addWidget(MakeLabel(tr("通訊埠(O)："), m_pPort, this), nRow, 2);
    pGrid->addWidget(m_pPort, nRow++, 3);
    pGrid->addWidget(MakeLabel(tr("帳號(&U)："), m_pUser, this), nRow, 0);
    pGrid->addWidget(m_pUser, nRow++, 1, 1, 3);
    pGrid->addWidget(MakeLabel(tr("密碼(&W)："), m_pPassword, this), nRow, 0);
    pGrid->addWidget(m_pPassword, nRow++, 1, 1, 3);
    pGrid->addWidget(m_pNoKeyring, nRow++, 1, 1, 3);
    pGrid->addWidget(MakeLabel(tr("預設路徑(&F)："), m_pFolder, this), nRow, 0);
    pGrid->addWidget(m_pFolder, nRow++, 1, 1, 3);
    pGrid->addWidget(MakeLabel(tr("安全性(&S)："), m_pSecurity, this), nRow, 0);
    pGrid->addWidget(m_pSecurity, nRow++, 1, 1, 3);
    pGrid->addWidget(MakeLabel(tr("字元集(&E)："), m_pCharset, this), nRow, 0);
    pGrid->addWidget(m_pCharset, nRow++, 1, 1, 3);
    pGrid->addWidget(m_pPassive, nRow++, 1, 1, 3);
    pGrid->addWidget(m_pAnonymous, nRow++, 1, 1, 3);
    pGrid->setColumnStretch(1, 1);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* pOk = pButtons->button(QDialogButtonBox::Ok);
    QPushButton* pCancel = pButtons->button(QDialogButtonBox::Cancel);
    pOk->setObjectName(QStringLiteral("ok"));
    pCancel->setObjectName(QStringLiteral("cancel"));
    pOk->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CSiteEditDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CSiteEditDlg::reject);
    connect(m_pAnonymous, &QCheckBox::clicked, this, &CSiteEditDlg::OnAnonymous);
    connect(m_pSecurity, &QComboBox::activated, this, &CSiteEditDlg::OnSecurityChanged);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pGrid);
    pLayout->addStretch(1);
    pLayout->addWidget(pButtons);
    QWidget* const arrTabOrder[] = {m_pName,     m_pHost,    m_pPort,    m_pUser,      m_pPassword, m_pFolder,
                                    m_pSecurity, m_pCharset, m_pPassive, m_pAnonymous, pOk,         pCancel};
    for (std::size_t i = 1; i < std::size(arrTabOrder); ++i)
        setTabOrder(arrTabOrder[i - 1], arrTabOrder[i]);
}

int CSiteEditDlg::exec() {
    OnInitDialog();
    return QDialog::exec();
}

void CSiteEditDlg::OnInitDialog() {
    if (!m_strCaption.isEmpty())
        setWindowTitle(m_strCaption);
    if (m_strUser.compare(QLatin1String("anonymous"), Qt::CaseInsensitive) == 0)
        m_bAnonymous = true;
    WriteControls();
    ShowPasswordInClear(m_bAnonymous);
    m_pName->setFocus();
    m_pName->selectAll();
}

void CSiteEditDlg::OnAnonymous() {
    (void)ReadControls(false);
    if (m_bAnonymous) {
        m_strSavedUser = m_strUser;
        m_strSavedPassword = m_strPassword;
        m_strUser = QStringLiteral("anonymous");
        m_strPassword = m_strEmail;
    } else {
        m_strUser = m_strSavedUser;
        m_strPassword = m_strSavedPassword;
    }
    ShowPasswordInClear(m_bAnonymous);
    m_pUser->setText(m_strUser);
    m_pPassword->setText(m_strPassword);
}

void CSiteEditDlg::OnSecurityChanged() {
    constexpr int kPlainPort = 21;
    constexpr int kImplicitPort = 990;
    const auto eSecurity = static_cast<EFtpSecurity>(m_pSecurity->currentIndex());
    const bool bWasImplicit = m_eShownSecurity == EFtpSecurity::Implicit;
    const bool bImplicit = eSecurity == EFtpSecurity::Implicit;
    const QString strPort = m_pPort->text();
    if (bImplicit && !bWasImplicit && strPort == QString::number(kPlainPort))
        m_pPort->setText(QString::number(kImplicitPort));
    else if (!bImplicit && bWasImplicit && strPort == QString::number(kImplicitPort))
        m_pPort->setText(QString::number(kPlainPort));
    m_eShownSecurity = eSecurity;
}

void CSiteEditDlg::ShowPasswordInClear(bool bClear) {
    m_pPassword->setEchoMode(bClear ? QLineEdit::Normal : QLineEdit::Password);
    m_pPassword->update();
}

bool CSiteEditDlg::ReadControls(bool bCheckPort) {
    bool bPortValid = false;
    const int nPort = m_pPort->text().toInt(&bPortValid);
    bPortValid = bPortValid && nPort >= kMinPort && nPort <= kMaxPort;
    if (bCheckPort && !bPortValid) {
        QMessageBox::warning(this, windowTitle(), tr("通訊埠必須是 1 到 65535 之間的整數。"));
        m_pPort->setFocus();
        m_pPort->selectAll();
        return false;
    }
    m_strName = m_pName->text();
    m_strPassword = m_pPassword->text();
    m_strHost = m_pHost->text();
    if (bPortValid)
        m_nPort = nPort;
    m_strUser = m_pUser->text();
    m_bPassive = m_pPassive->isChecked();
    m_eSecurity = static_cast<EFtpSecurity>(m_pSecurity->currentIndex());
    m_eCharset = static_cast<ECharset>(m_pCharset->currentIndex());
    m_strFolder = m_pFolder->text();
    m_bAnonymous = m_pAnonymous->isChecked();
    return true;
}

void CSiteEditDlg::WriteControls() {
    m_pName->setText(m_strName);
    m_pPassword->setText(m_strPassword);
    m_pHost->setText(m_strHost);
    m_pPort->setText(QString::number(m_nPort));
    m_pUser->setText(m_strUser);
    m_pPassive->setChecked(m_bPassive);
    m_pSecurity->setCurrentIndex(static_cast<int>(m_eSecurity));
    m_eShownSecurity = m_eSecurity;
    m_pCharset->setCurrentIndex(static_cast<int>(m_eCharset));
    m_pFolder->setText(m_strFolder);
    m_pAnonymous->setChecked(m_bAnonymous);
}

void CSiteEditDlg::accept() {
    // A site is found by its name and reached by its host: without either it could never be used.
    const auto RequireText = [this](QLineEdit* pEdit, const QString& strMessage) {
        if (!pEdit->text().trimmed().isEmpty())
            return true;
        QMessageBox::warning(this, windowTitle(), strMessage);
        pEdit->setFocus();
        return false;
    };
    if (!RequireText(m_pName, tr("站台名稱不可空白。")) || !RequireText(m_pHost, tr("主機位址不可空白。")))
        return;
    if (!ReadControls(true))
        return;
    QDialog::accept();
}
