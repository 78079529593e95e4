#include "dialogs/OptionsSheet.h"

#include "settings/SettingsTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <string>

namespace {

QCheckBox* MakeCheck(const QString& strText, const char* pszName, QWidget* pParent) {
    auto* pCheck = new QCheckBox(strText, pParent);
    pCheck->setObjectName(QLatin1String(pszName));
    return pCheck;
}

QGroupBox* MakeGroup(const QString& strTitle, const char* pszName, QWidget* pParent) {
    auto* pGroup = new QGroupBox(strTitle, pParent);
    pGroup->setObjectName(QLatin1String(pszName));
    return pGroup;
}

} // namespace

CGeneralPage::CGeneralPage(QWidget* pParent)
    : QWidget(pParent), m_pShowSelAlways(MakeCheck(tr("切換視窗時保留項目選取狀態"), "showSelAlways", this)),
      m_pConfirmCopy(MakeCheck(tr("複製(&C)"), "confirmCopy", this)),
      m_pConfirmDelete(MakeCheck(tr("刪除(&D)"), "confirmDelete", this)),
      m_pConfirmExit(MakeCheck(tr("結束程式(&X)"), "confirmExit", this)),
      m_pConfirmMove(MakeCheck(tr("重新命名/搬移(&R)"), "confirmMove", this)),
      m_pSelectFolders(MakeCheck(tr("群組選取對象包括資料夾"), "selectFolders", this)),
      m_pLanguage(new QComboBox(this)) {
    auto* pConfirm = MakeGroup(tr("確認訊息"), "confirmGroup", this);
    // In the order of the keys that start them: F5, F6, F8, and the window's close.
    auto* pConfirmLayout = new QVBoxLayout(pConfirm);
    pConfirmLayout->addWidget(m_pConfirmCopy);
    pConfirmLayout->addWidget(m_pConfirmMove);
    pConfirmLayout->addWidget(m_pConfirmDelete);
    pConfirmLayout->addWidget(m_pConfirmExit);

    auto* pPanes = MakeGroup(tr("工作視窗"), "panesGroup", this);
    auto* pPanesLayout = new QVBoxLayout(pPanes);
    pPanesLayout->addWidget(m_pShowSelAlways);
    pPanesLayout->addWidget(m_pSelectFolders);

    m_pLanguage->setObjectName(QStringLiteral("language"));
    m_pLanguage->addItem(tr("依照系統設定"), QString());
    m_pLanguage->addItem(tr("中文（繁體）"), QStringLiteral("zh_TW"));
    m_pLanguage->addItem(tr("English"), QStringLiteral("en"));

    auto* pLanguageLabel = new QLabel(tr("介面語言："), this);
    pLanguageLabel->setBuddy(m_pLanguage);
    auto* pLanguageNote = new QLabel(tr("下次啟動程式時生效"), this);
    pLanguageNote->setObjectName(QStringLiteral("languageNote"));
    pLanguageNote->setEnabled(false);
    auto* pLanguageRow = new QHBoxLayout;
    pLanguageRow->addWidget(pLanguageLabel);
    pLanguageRow->addWidget(m_pLanguage);
    pLanguageRow->addStretch(1);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pConfirm);
    pLayout->addWidget(pPanes);
    pLayout->addLayout(pLanguageRow);
    pLayout->addWidget(pLanguageNote);
    pLayout->addStretch(1);
}

void CGeneralPage::UpdateControls() {
    m_pShowSelAlways->setChecked(m_bShowSelAlways);
    m_pConfirmCopy->setChecked(m_bConfirmCopy);
    m_pConfirmDelete->setChecked(m_bConfirmDelete);
    m_pConfirmExit->setChecked(m_bConfirmExit);
    m_pConfirmMove->setChecked(m_bConfirmMove);
    m_pSelectFolders->setChecked(m_bSelectFolders);
    const int nIndex = m_pLanguage->findData(m_strLanguage);
    m_nShownLanguage = nIndex >= 0 ? nIndex : 0;
    m_pLanguage->setCurrentIndex(m_nShownLanguage);
}

void CGeneralPage::UpdateMembers() {
    m_bShowSelAlways = m_pShowSelAlways->isChecked();
    m_bConfirmCopy = m_pConfirmCopy->isChecked();
    m_bConfirmDelete = m_pConfirmDelete->isChecked();
    m_bConfirmExit = m_pConfirmExit->isChecked();
    m_bConfirmMove = m_pConfirmMove->isChecked();
    m_bSelectFolders = m_pSelectFolders->isChecked();
    if (m_pLanguage->currentIndex() != m_nShownLanguage)
        m_strLanguage = m_pLanguage->currentData().toString();
}

CFtpPage::CFtpPage(QWidget* pParent)
    : QWidget(pParent), m_pEmail(new QLineEdit(this)),
      m_pPassive(MakeCheck(tr("使用被動模式(PASV)"), "passive", this)),
      m_pCloseOnDisconnect(MakeCheck(tr("離線後關閉 FTP 檔案檢視"), "closeOnDisconnect", this)),
      m_pKeepAlive(new QSpinBox(this)), m_pSlowReply(new QSpinBox(this)),
      m_pVerifyTransfers(MakeCheck(tr("傳輸後核對檔案（總和檢查碼或大小）"), "verifyTransfers", this)),
      m_pKeepFileTimes(MakeCheck(tr("複製的檔案保留原檔的修改時間"), "keepFileTimes", this)),
      m_pMaxParallelJobs(new QSpinBox(this)) {
    m_pKeepAlive->setObjectName(QStringLiteral("keepAlive"));
    m_pKeepAlive->setRange(0, 3600);
    m_pKeepAlive->setSuffix(tr(" 秒"));
    m_pKeepAlive->setSpecialValueText(tr("不送出"));
    m_pSlowReply->setObjectName(QStringLiteral("slowReplyTimeout"));
    m_pSlowReply->setRange(SettingKeys::kMinSlowReply, 3600);
    m_pSlowReply->setSuffix(tr(" 秒"));
    m_pMaxParallelJobs->setObjectName(QStringLiteral("maxParallelJobs"));
    m_pMaxParallelJobs->setRange(0, 16);
    m_pMaxParallelJobs->setSpecialValueText(tr("不限"));
    m_pEmail->setObjectName(QStringLiteral("email"));
    // Room for a whole ordinary address, even where the page's other texts are short (Chinese).
    m_pEmail->setMinimumWidth(m_pEmail->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 32);

    auto* pAnonymous = MakeGroup(tr("匿名存取"), "anonymousGroup", this);
    auto* pEmailLabel = new QLabel(tr("Email:"), pAnonymous);
    pEmailLabel->setBuddy(m_pEmail);
    auto* pAnonymousLayout = new QHBoxLayout(pAnonymous);
    pAnonymousLayout->addWidget(pEmailLabel);
    pAnonymousLayout->addWidget(m_pEmail, 1);

    auto* pGeneral = MakeGroup(tr("ㄧ般"), "generalGroup", this);
    auto* pGeneralLayout = new QVBoxLayout(pGeneral);
    pGeneralLayout->addWidget(m_pPassive);
    pGeneralLayout->addWidget(m_pCloseOnDisconnect);
    auto* pKeepAliveLabel = new QLabel(tr("閒置的連線每隔多久送出 NOOP："), pGeneral);
    pKeepAliveLabel->setBuddy(m_pKeepAlive);
    auto* pKeepAliveRow = new QHBoxLayout;
    pKeepAliveRow->addWidget(pKeepAliveLabel);
    pKeepAliveRow->addWidget(m_pKeepAlive);
    pKeepAliveRow->addStretch(1);
    pGeneralLayout->addLayout(pKeepAliveRow);
    auto* pSlowReplyLabel =
        new QLabel(tr("等待伺服器處理完畢的回應（傳輸結束、檢查碼、密碼）最多："), pGeneral);
    pSlowReplyLabel->setBuddy(m_pSlowReply);
    auto* pSlowReplyRow = new QHBoxLayout;
    pSlowReplyRow->addWidget(pSlowReplyLabel);
    pSlowReplyRow->addWidget(m_pSlowReply);
    pSlowReplyRow->addStretch(1);
    pGeneralLayout->addLayout(pSlowReplyRow);

    auto* pTransfers = MakeGroup(tr("傳輸"), "transferGroup", this);
    auto* pTransfersLayout = new QVBoxLayout(pTransfers);
    pTransfersLayout->addWidget(m_pVerifyTransfers);
    pTransfersLayout->addWidget(m_pKeepFileTimes);
    auto* pParallelLabel = new QLabel(tr("同時進行的傳輸工作："), pTransfers);
    pParallelLabel->setBuddy(m_pMaxParallelJobs);
    auto* pParallelRow = new QHBoxLayout;
    pParallelRow->addWidget(pParallelLabel);
    pParallelRow->addWidget(m_pMaxParallelJobs);
    pParallelRow->addStretch(1);
    pTransfersLayout->addLayout(pParallelRow);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pAnonymous);
    pLayout->addWidget(pGeneral);
    pLayout->addWidget(pTransfers);
    pLayout->addStretch(1);
}

void CFtpPage::UpdateControls() {
    m_pEmail->setText(m_strEmail);
    m_pPassive->setChecked(m_bPassive);
    m_pCloseOnDisconnect->setChecked(m_bCloseOnDisconnect);
    m_pKeepAlive->setValue(m_nKeepAlive);
    m_pSlowReply->setValue(m_nSlowReplyTimeout);
    m_pVerifyTransfers->setChecked(m_bVerifyTransfers);
    m_pKeepFileTimes->setChecked(m_bKeepFileTimes);
    m_pMaxParallelJobs->setValue(m_nMaxParallelJobs);
}

void CFtpPage::UpdateMembers() {
    m_strEmail = m_pEmail->text();
    m_bPassive = m_pPassive->isChecked();
    m_bCloseOnDisconnect = m_pCloseOnDisconnect->isChecked();
    m_nKeepAlive = m_pKeepAlive->value();
    m_nSlowReplyTimeout = m_pSlowReply->value();
    m_bVerifyTransfers = m_pVerifyTransfers->isChecked();
    m_bKeepFileTimes = m_pKeepFileTimes->isChecked();
    m_nMaxParallelJobs = m_pMaxParallelJobs->value();
}

COptionsSheet::COptionsSheet(QWidget* pParent)
    : QDialog(pParent), m_pTabs(new QTabWidget(this)), m_pGeneral(new CGeneralPage), m_pFtp(new CFtpPage) {
    setObjectName(QStringLiteral("OptionsSheet"));
    setWindowTitle(tr("設定"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_pTabs->setObjectName(QStringLiteral("tabs"));
    m_pTabs->addTab(m_pGeneral, tr("ㄧ般"));
    m_pTabs->addTab(m_pFtp, tr("FTP 連線"));

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->setObjectName(QStringLiteral("buttonBox"));
    pButtons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &COptionsSheet::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &COptionsSheet::reject);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pTabs);
    pLayout->addWidget(pButtons);
}

int COptionsSheet::exec() {
    m_pGeneral->UpdateControls();
    m_pFtp->UpdateControls();
    return QDialog::exec();
}

void COptionsSheet::accept() {
    m_pGeneral->UpdateMembers();
    m_pFtp->UpdateMembers();
    QDialog::accept();
}

std::optional<SOptionValues> AskOptions(QWidget* pOwner, const SOptionValues& values) {
    COptionsSheet sheet(pOwner);
    CGeneralPage& general = *sheet.GeneralPage();
    general.m_bConfirmCopy = values.bConfirmCopy;
    general.m_bConfirmDelete = values.bConfirmDelete;
    general.m_bConfirmExit = values.bConfirmExit;
    general.m_bConfirmMove = values.bConfirmMove;
    general.m_bShowSelAlways = values.bShowSelAlways;
    general.m_bSelectFolders = values.bSelectFolders;
    general.m_strLanguage = QString::fromStdString(values.strLanguage);
    CFtpPage& ftp = *sheet.FtpPage();
    ftp.m_strEmail = QString::fromStdString(values.strEmail);
    ftp.m_bPassive = values.bPassive;
    ftp.m_bCloseOnDisconnect = values.bCloseOnDisconnect;
    ftp.m_nKeepAlive = values.nKeepAlive;
    ftp.m_nSlowReplyTimeout = values.nSlowReplyTimeout;
    ftp.m_bVerifyTransfers = values.bVerifyTransfers;
    ftp.m_bKeepFileTimes = values.bKeepFileTimes;
    ftp.m_nMaxParallelJobs = values.nMaxParallelJobs;

    if (sheet.exec() != QDialog::Accepted)
        return std::nullopt;

    SOptionValues chosen;
    chosen.bConfirmCopy = general.m_bConfirmCopy;
    chosen.bConfirmDelete = general.m_bConfirmDelete;
    chosen.bConfirmExit = general.m_bConfirmExit;
    chosen.bConfirmMove = general.m_bConfirmMove;
    chosen.bShowSelAlways = general.m_bShowSelAlways;
    chosen.bSelectFolders = general.m_bSelectFolders;
    chosen.strLanguage = general.m_strLanguage.toStdString();
    chosen.strEmail = ftp.m_strEmail.toStdString();
    chosen.bPassive = ftp.m_bPassive;
    chosen.bCloseOnDisconnect = ftp.m_bCloseOnDisconnect;
    chosen.nKeepAlive = ftp.m_nKeepAlive;
    chosen.nSlowReplyTimeout = ftp.m_nSlowReplyTimeout;
    chosen.bVerifyTransfers = ftp.m_bVerifyTransfers;
    chosen.bKeepFileTimes = ftp.m_bKeepFileTimes;
    chosen.nMaxParallelJobs = ftp.m_nMaxParallelJobs;
    return chosen;
}
