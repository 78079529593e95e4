#include "dialogs/SiteManagerDlg.h"

#include "dialogs/SiteEditDlg.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"
#include "sites/SiteList.h"
#include "sites/SitePasswords.h"
#include "sites/SiteTexts.h"
#include "util/Texts.h"
#include "util/ViewHelpers.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kColumnGap = 16;

QString FromUtf8(const std::string& str) {
    return QString::fromStdString(str);
}

std::string ToUtf8(const QString& str) {
    return str.toStdString();
}

bool IsAnonymous(const std::string& strUser) {
    return FromUtf8(strUser).compare(QLatin1String("anonymous"), Qt::CaseInsensitive) == 0;
}

// The password to log in with: the one typed in this opening (or found in clear in an old value), else
// the keyring's, else for an anonymous site the e-mail address, which the keyring does not keep.
std::string PasswordFor(const CFtpSite& site, ISitePasswords& passwords, const QString& strEmail) {
    if (!site.m_strPassword.empty())
        return site.m_strPassword;
    if (passwords.IsAvailable()) {
        if (const std::optional<QString> strStored = passwords.Read(FromUtf8(site.m_strName)))
            return ToUtf8(*strStored);
    }
    if (IsAnonymous(site.m_strUser))
        return ToUtf8(strEmail);
    return {};
}

template <typename Find>
std::optional<CFtpSite> LookUp(ISettingsStore& store, ISitePasswords& passwords, const QString& strEmail,
                               Find fnFind) {
    std::vector<CFtpSite> arrSites;
    if (LoadSites(store, arrSites) != ESiteLoadResult::Ok)
        return std::nullopt;
    const std::optional<std::size_t> iSite = fnFind(arrSites);
    if (!iSite)
        return std::nullopt;
    CFtpSite site = arrSites[*iSite];
    site.m_strPassword = PasswordFor(site, passwords, strEmail);
    return site;
}

QPushButton* MakeButton(const QString& strText, const char* pszName, QWidget* pParent) {
    auto* pButton = new QPushButton(strText, pParent);
    pButton->setObjectName(QLatin1String(pszName));
    pButton->setAutoDefault(false);
    return pButton;
}

} // namespace

CSiteManagerDlg::CSiteManagerDlg(ISettingsStore& store, ISitePasswords& passwords, const QString& strEmail,
                                 QWidget* pParent)
    : QDialog(pParent), m_store(store), m_passwords(passwords), m_strEmail(strEmail),
      m_pList(new QTreeWidget(this)) {
    setWindowTitle(tr("FTP 站台管理"));

    m_pList->setObjectName(QStringLiteral("sites"));
    m_pList->setColumnCount(2);
    m_pList->setHeaderLabels({tr("站台名稱"), tr("主機位址")});
    m_pList->setRootIsDecorated(false);
    m_pList->setItemsExpandable(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->setSortingEnabled(false);
    m_pList->header()->setSectionsClickable(false);
    m_pList->header()->setSectionsMovable(false);
    m_pList->setMinimumSize(340, 220);

    QPushButton* pAdd = MakeButton(tr("新增(&A)..."), "add", this);
    QPushButton* pEdit = MakeButton(tr("編輯(&E)..."), "edit", this);
    QPushButton* pDelete = MakeButton(tr("刪除(&D)"), "delete", this);
    auto* pDialogButtons = new QDialogButtonBox(Qt::Vertical, this);
    m_pConnect = pDialogButtons->addButton(tr("連線(&C)"), QDialogButtonBox::AcceptRole);
    m_pConnect->setObjectName(QStringLiteral("connect"));
    m_pConnect->setDefault(true);
    QPushButton* pCancel = pDialogButtons->addButton(QDialogButtonBox::Cancel);
    pCancel->setObjectName(QStringLiteral("cancel"));
    pCancel->setAutoDefault(false);

    connect(pAdd, &QPushButton::clicked, this, &CSiteManagerDlg::OnAddSite);
    connect(pEdit, &QPushButton::clicked, this, &CSiteManagerDlg::OnEditSite);
    connect(pDelete, &QPushButton::clicked, this, &CSiteManagerDlg::OnDeleteSite);
    connect(pDialogButtons, &QDialogButtonBox::accepted, this, &CSiteManagerDlg::OnOK);
    connect(pDialogButtons, &QDialogButtonBox::rejected, this, &CSiteManagerDlg::reject);
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { OnOK(); });

    auto* pButtons = new QVBoxLayout;
    pButtons->addWidget(pAdd);
    pButtons->addWidget(pEdit);
    pButtons->addWidget(pDelete);
    pButtons->addStretch(1);
    pButtons->addWidget(pDialogButtons);

    auto* pLayout = new QHBoxLayout(this);
    pLayout->addWidget(m_pList, 1);
    pLayout->addLayout(pButtons);
}

int CSiteManagerDlg::exec() {
    OnInitDialog();
    if (!m_arrPendingMessages.isEmpty())
        QMetaObject::invokeMethod(this, &CSiteManagerDlg::ShowPendingMessages, Qt::QueuedConnection);
    return QDialog::exec();
}

void CSiteManagerDlg::OnInitDialog() {
    m_arrSites.clear();
    m_site = CFtpSite();
    const ESiteLoadResult eLoaded = LoadSites(m_store, m_arrSites);
    if (eLoaded != ESiteLoadResult::Ok)
        m_arrPendingMessages.append(FromUtf8(SiteLoadMessage(eLoaded)));
    m_arrPendingMessages.append(MoveClearPasswords(m_store, m_passwords, m_arrSites));

    const std::string strLastVisit = ReadSettingString(m_store, SettingKeys::LastFtpVisit);
    FillList(InitialSiteSelection(m_arrSites, strLastVisit));
    SizeColumns();
    if (!m_strCaption.isEmpty())
        setWindowTitle(m_strCaption);
    m_pList->setFocus();
}

QStringList CSiteManagerDlg::MoveClearPasswords(ISettingsStore& store, ISitePasswords& passwords,
                                                const std::vector<CFtpSite>& arrSites) {
    if (!HasClearPasswords(arrSites) || !passwords.IsAvailable())
        return {};
    bool bAllKept = true;
    for (const CFtpSite& site : arrSites) {
        if (!site.m_strPassword.empty() &&
            !passwords.Write(FromUtf8(site.m_strName), FromUtf8(site.m_strPassword)))
            bAllKept = false;
    }
    if (!bAllKept)
        return {tr("密碼無法存入金鑰圈。")};
    const ESiteSaveResult eSaved = SaveSites(store, arrSites);
    if (eSaved != ESiteSaveResult::Saved)
        return {FromUtf8(SiteSaveMessage(eSaved))};
    return {};
}

QStringList CSiteManagerDlg::MoveStoredClearPasswords(ISettingsStore& store, ISitePasswords& passwords) {
    std::vector<CFtpSite> arrSites;
    // A list that cannot be read is the site manager's to report, when it opens.
    if (LoadSites(store, arrSites) != ESiteLoadResult::Ok)
        return {};
    return MoveClearPasswords(store, passwords, arrSites);
}

void CSiteManagerDlg::ShowPendingMessages() {
    const QStringList arrMessages = std::exchange(m_arrPendingMessages, {});
    for (const QString& strMessage : arrMessages)
        ShowMessage(strMessage);
}

void CSiteManagerDlg::ShowMessage(const QString& strText) {
    QMessageBox::warning(this, windowTitle(), strText);
}

std::optional<std::size_t> CSiteManagerDlg::SelectedSite() const {
    QTreeWidgetItem* pItem = m_pList->currentItem();
    if (pItem == nullptr || !pItem->isSelected())
        return std::nullopt;
    const int iRow = m_pList->indexOfTopLevelItem(pItem);
    if (iRow < 0 || static_cast<std::size_t>(iRow) >= m_arrSites.size())
        return std::nullopt;
    return static_cast<std::size_t>(iRow);
}

void CSiteManagerDlg::SizeColumns() {
    AutoSizeColumns(m_pList);
    // Content-sized columns leave a long name touching the host beside it.
    m_pList->setColumnWidth(0, m_pList->columnWidth(0) + kColumnGap);
}

void CSiteManagerDlg::FillList(std::optional<std::size_t> iSelect) {
    m_pList->clear();
    QList<QTreeWidgetItem*> arrItems;
    arrItems.reserve(static_cast<qsizetype>(m_arrSites.size()));
    for (const CFtpSite& site : m_arrSites)
        arrItems.append(new QTreeWidgetItem({FromUtf8(site.m_strName), FromUtf8(site.m_strHost)}));
    m_pList->addTopLevelItems(arrItems);
    if (iSelect && *iSelect < m_arrSites.size()) {
        QTreeWidgetItem* pItem = m_pList->topLevelItem(static_cast<int>(*iSelect));
        m_pList->setCurrentItem(pItem);
        m_pList->scrollToItem(pItem);
    }
}

bool CSiteManagerDlg::SaveOrUndo(const std::vector<CFtpSite>& arrBefore,
                                 std::optional<std::size_t> iSelectBefore) {
    const ESiteSaveResult eSaved = SaveSites(m_store, m_arrSites);
    if (eSaved == ESiteSaveResult::Saved)
        return true;
    // The list on screen stays what is stored, so that closing the dialog loses nothing unseen.
    m_arrSites = arrBefore;
    FillList(iSelectBefore);
    ShowMessage(FromUtf8(SiteSaveMessage(eSaved)));
    return false;
}

bool CSiteManagerDlg::IsNameInList(const std::string& strName) const {
    return std::any_of(m_arrSites.begin(), m_arrSites.end(),
                       [&strName](const CFtpSite& site) { return site.m_strName == strName; });
}

void CSiteManagerDlg::StorePassword(const CFtpSite& site, const QString& strOldName) {
    if (!m_passwords.IsAvailable())
        return;
    const QString strName = FromUtf8(site.m_strName);
    // An anonymous site logs in with the e-mail address, which is no secret to keep.
    if (IsAnonymous(site.m_strUser) || site.m_strPassword.empty())
        m_passwords.Remove(strName);
    else if (!m_passwords.Write(strName, FromUtf8(site.m_strPassword)))
        ShowMessage(tr("密碼無法存入金鑰圈。"));
    // The new entry is written before the old one goes, so a failed write keeps the old password.
    if (!strOldName.isEmpty() && strOldName != strName)
        RemovePassword(strOldName);
}

void CSiteManagerDlg::RemovePassword(const QString& strName) {
    // An old value may hold two sites of one name; the other one still needs the entry.
    if (m_passwords.IsAvailable() && !IsNameInList(ToUtf8(strName)))
        m_passwords.Remove(strName);
}

void CSiteManagerDlg::OnAddSite() {
    CSiteEditDlg dlg(m_strEmail, m_passwords.IsAvailable(), this);
    // A name that clashes is refused and the editor comes back with what was typed; only the user ends
    // this, by changing the name or cancelling.
    for (;;) {
        if (dlg.exec() != QDialog::Accepted)
            return;
        if (!IsNameTaken(m_arrSites, ToUtf8(dlg.m_strName)))
            break;
        ShowMessage(QString::fromUtf8(Tx(SiteTexts::NameExists)));
    }

    CFtpSite site;
    site.m_strName = ToUtf8(dlg.m_strName);
    site.m_strHost = ToUtf8(dlg.m_strHost);
    site.m_strFolder = ToUtf8(dlg.m_strFolder);
    site.m_strUser = ToUtf8(dlg.m_strUser);
    site.m_strPassword = ToUtf8(dlg.m_strPassword);
    site.m_nPort = dlg.m_nPort;
    site.m_bPassive = dlg.m_bPassive;
    site.m_eSecurity = dlg.m_eSecurity;
    site.m_eCharset = dlg.m_eCharset;

    const std::vector<CFtpSite> arrBefore = m_arrSites;
    const std::optional<std::size_t> iSelectBefore = SelectedSite();
    m_arrSites.push_back(site);
    FillList(m_arrSites.size() - 1);
    SizeColumns();
    if (SaveOrUndo(arrBefore, iSelectBefore))
        StorePassword(site, QString());
}

void CSiteManagerDlg::OnEditSite() {
    const std::optional<std::size_t> iSite = SelectedSite();
    if (!iSite)
        return;
    const CFtpSite old = m_arrSites[*iSite];

    CSiteEditDlg dlg(m_strEmail, m_passwords.IsAvailable(), this);
    dlg.m_strCaption = tr("編輯 FTP 站台");
    dlg.m_strName = FromUtf8(old.m_strName);
    dlg.m_strHost = FromUtf8(old.m_strHost);
    dlg.m_nPort = old.m_nPort;
    dlg.m_strUser = FromUtf8(old.m_strUser);
    dlg.m_strPassword = FromUtf8(PasswordFor(old, m_passwords, m_strEmail));
    dlg.m_bPassive = old.m_bPassive;
    dlg.m_eSecurity = old.m_eSecurity;
    dlg.m_eCharset = old.m_eCharset;
    dlg.m_strFolder = FromUtf8(old.m_strFolder);
    for (;;) {
        if (dlg.exec() != QDialog::Accepted)
            return;
        if (!IsNameTaken(m_arrSites, ToUtf8(dlg.m_strName), *iSite))
            break;
        ShowMessage(QString::fromUtf8(Tx(SiteTexts::NameExists)));
    }

    CFtpSite& site = m_arrSites[*iSite];
    const std::vector<CFtpSite> arrBefore = m_arrSites;
    site.m_strName = ToUtf8(dlg.m_strName);
    site.m_strHost = ToUtf8(dlg.m_strHost);
    site.m_strFolder = ToUtf8(dlg.m_strFolder);
    site.m_strUser = ToUtf8(dlg.m_strUser);
    site.m_strPassword = ToUtf8(dlg.m_strPassword);
    site.m_nPort = dlg.m_nPort;
    site.m_bPassive = dlg.m_bPassive;
    site.m_eSecurity = dlg.m_eSecurity;
    site.m_eCharset = dlg.m_eCharset;
    const CFtpSite edited = site;
    FillList(*iSite);
    SizeColumns();
    if (SaveOrUndo(arrBefore, iSite))
        StorePassword(edited, FromUtf8(old.m_strName));
}

void CSiteManagerDlg::OnDeleteSite() {
    const std::optional<std::size_t> iSite = SelectedSite();
    if (!iSite)
        return;
    const std::vector<CFtpSite> arrBefore = m_arrSites;
    const QString strName = FromUtf8(m_arrSites[*iSite].m_strName);
    m_arrSites.erase(m_arrSites.begin() + static_cast<std::ptrdiff_t>(*iSite));
    std::optional<std::size_t> iNext;
    if (!m_arrSites.empty())
        iNext = std::min(*iSite, m_arrSites.size() - 1);
    FillList(iNext);
    if (SaveOrUndo(arrBefore, iSite))
        RemovePassword(strName);
}

void CSiteManagerDlg::accept() {
    OnOK();
}

void CSiteManagerDlg::OnOK() {
    const std::optional<std::size_t> iSite = SelectedSite();
    if (!iSite)
        return;
    m_site = m_arrSites[*iSite];
    m_site.m_strPassword = PasswordFor(m_site, m_passwords, m_strEmail);
    WriteSetting(m_store, SettingKeys::LastFtpVisit, m_site.m_strName);
    (void)m_store.Flush();
    QDialog::accept();
}

std::optional<CFtpSite> CSiteManagerDlg::FindSiteByName(ISettingsStore& store, ISitePasswords& passwords,
                                                        const QString& strName, const QString& strEmail) {
    return LookUp(store, passwords, strEmail, [strKey = ToUtf8(strName)](const std::vector<CFtpSite>& arr) {
        return ::FindSiteByName(arr, strKey);
    });
}

std::optional<CFtpSite> CSiteManagerDlg::FindSiteByHost(ISettingsStore& store, ISitePasswords& passwords,
                                                        const QString& strHost, const QString& strEmail) {
    return LookUp(store, passwords, strEmail, [strKey = ToUtf8(strHost)](const std::vector<CFtpSite>& arr) {
        return ::FindSiteByHost(arr, strKey);
    });
}
