#include "app/BivaneApp.h"

#include "app/QtSettingsStore.h"
#include "dialogs/SiteManagerDlg.h"
#include "frame/MainFrame.h"
#include "ftp/TrustedCertificates.h"
#include "local/PrivateFolder.h"
#include "net/SocketLayer.h"
#include "panes/LocalOperationRunner.h"
#include "settings/CommandLine.h"
#include "settings/SettingsTable.h"
#include "sites/KeyringPasswords.h"
#include "transfers/TransferJobs.h"
#include "util/PrivateTempFolder.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <QTranslator>

#include <cstdio>

ELanguage ChooseInterfaceLanguage(const std::string& strLanguageSetting, const std::string& strLocaleName) {
    if (strLanguageSetting == "zh_TW")
        return ELanguage::Chinese;
    if (strLanguageSetting == "en")
        return ELanguage::English;
    return LanguageForLocale(strLocaleName.c_str());
}

QLocale InterfaceLocale(ELanguage eLanguage) {
    return eLanguage == ELanguage::Chinese
               ? QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan)
               : QLocale(QLocale::English, QLocale::UnitedStates);
}

CBivaneApp::CBivaneApp(std::unique_ptr<QSettings> pSettings, std::unique_ptr<ISitePasswords> pSitePasswords)
    : m_pSettings(std::move(pSettings)), m_pSitePasswords(std::move(pSitePasswords)),
      m_pSessionPasswords(std::make_unique<CMemorySitePasswords>()),
      m_pJobs(std::make_unique<CTransferJobs>()), m_pLocalOperations(std::make_unique<CLocalOperations>()) {
    m_pJobs->SetSettings(this, nullptr); // the store comes with InitInstance
}

CBivaneApp::~CBivaneApp() {
    m_pMainFrame.reset();
    RemoveTranslations();
    // The jobs and operations go with the application; the settings they read are its own.
    m_pJobs.reset();
    m_pLocalOperations.reset();
}

ISettingsStore& CBivaneApp::SettingsStore() {
    return *m_pStore;
}

ISitePasswords& CBivaneApp::SitePasswords() {
    // Made when first needed: asking whether a keyring is there takes a round trip over D-Bus, which a
    // run that never opens the site list should not pay.
    if (!m_pSitePasswords)
        m_pSitePasswords = std::make_unique<CKeyringPasswords>();
    return *m_pSitePasswords;
}

bool CBivaneApp::InitInstance(const QStringList& args) {
    if (!m_pSettings)
        m_pSettings = std::make_unique<QSettings>(QStringLiteral("Kestavo"), QStringLiteral("Volmar Bivane"));
    m_pStore = std::make_unique<CQtSettingsStore>(*m_pSettings);
    m_pJobs->SetSettings(this, m_pStore.get());
    m_pLocalOperations->SetSettingsStore(m_pStore.get());
    m_pTrustSettings = std::make_unique<QSettings>(m_pSettings->fileName(), m_pSettings->format());
    m_pTrustStore = std::make_unique<CQtSettingsStore>(*m_pTrustSettings);
    m_pTrusted = std::make_unique<CTrustedCertificates>(*m_pTrustStore);

    // The language comes first so that every text shown from here on, the socket failure too, is in it.
    InstallTranslations(ReadSettingString(*m_pStore, SettingKeys::Language));

    if (!InitSocketLayer()) {
        QMessageBox::warning(nullptr, tr("Volmar Bivane"), tr("通訊端初始化失敗"));
        return false;
    }

    SSettingsDefaults defaults = SSettingsDefaults::FromEnvironment();
    LoadSettings(*m_pStore, defaults);
    // Passwords in clear in the settings file are moved now rather than when the site manager is
    // first opened, which may be never. Only such a list asks the keyring anything at start-up.
    const QStringList arrSiteMessages = CSiteManagerDlg::MoveStoredClearPasswords(*m_pStore, SitePasswords());

    CBivaneCommandLineInfo cmdInfo;
    std::vector<std::string> params;
    params.reserve(static_cast<std::size_t>(args.size()));
    for (const QString& arg : args)
        params.push_back(arg.toStdString());
    cmdInfo.ParseCommandLine(params);
    std::string strCurrent = QDir::currentPath().toStdString();
    cmdInfo.m_strLeftArg = ResolveFolderArgument(cmdInfo.m_strLeftArg, defaults.strHomeFolder, strCurrent);
    cmdInfo.m_strRightArg = ResolveFolderArgument(cmdInfo.m_strRightArg, defaults.strHomeFolder, strCurrent);
    ApplyCommandLine(cmdInfo);

    m_pMainFrame = std::make_unique<CMainFrame>(SFrameContext{
        .settings = *this,
        .store = *m_pStore,
        .sitePasswords = [this]() -> ISitePasswords& { return SitePasswords(); },
        .sessionPasswords = *m_pSessionPasswords,
        .pTrusted = m_pTrusted.get(),
        .eLanguage = m_eLanguage,
        .jobs = *m_pJobs,
        .localOperations = *m_pLocalOperations,
    });
    m_pMainFrame->showMaximized();
    for (const QString& strMessage : arrSiteMessages)
        QMessageBox::warning(m_pMainFrame.get(), tr("Volmar Bivane"), strMessage);
    return true;
}

int CBivaneApp::ExitInstance(int nExitCode) {
    // A copy still running is stopped, and the file it was writing removed, rather than cut off; a
    // transfer is cancelled too, and waited for a few seconds at most.
    m_pLocalOperations->CancelAll();
    m_pJobs->CancelAll(std::chrono::seconds(5));
    PrivateTempFolder().RemoveAll();
    SaveSettingsAtExit(*m_pStore);
    if (!m_pStore->Flush())
        std::fprintf(stderr, "volmar-bivane: the settings could not be written to %s\n",
                     qPrintable(m_pSettings->fileName()));
    return nExitCode;
}

void CBivaneApp::InstallTranslations(const std::string& strLanguageSetting) {
    RemoveTranslations();
    m_eLanguage = ChooseInterfaceLanguage(strLanguageSetting, QLocale::system().name().toStdString());
    SetTextLanguage(m_eLanguage);
    // Qt picks the language of what it reads from the system, the MIME database's type descriptions
    // among them, by the default locale, which is the system's unless set. Dates and numbers that
    // follow the user's regional format ask QLocale::system() by name.
    QLocale::setDefault(InterfaceLocale(m_eLanguage));

    // Our source texts are Traditional Chinese; English comes from our translation file. Qt's own
    // texts (standard buttons, file dialogs) are English at the source and need Qt's Chinese file.
    auto pTranslator = std::make_unique<QTranslator>();
    bool bLoaded = m_eLanguage == ELanguage::English
                       ? pTranslator->load(QStringLiteral(":/i18n/volmar-bivane_en.qm"))
                       : pTranslator->load(QStringLiteral("qtbase_zh_TW"),
                                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (bLoaded && QCoreApplication::installTranslator(pTranslator.get()))
        m_translators.push_back(std::move(pTranslator));
}

void CBivaneApp::RemoveTranslations() {
    for (auto& pTranslator : m_translators)
        QCoreApplication::removeTranslator(pTranslator.get());
    m_translators.clear();
    QLocale::setDefault(QLocale::system());
}
