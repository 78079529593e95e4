#pragma once

#include "settings/BivaneSettings.h"
#include "sites/SitePasswords.h"
#include "util/Texts.h"

#include <QLocale>
#include <QObject>
#include <QSettings>
#include <QStringList>

#include <memory>
#include <vector>

class CLocalOperations;
class CMainFrame;
class CQtSettingsStore;
class CTransferJobs;
class CTrustedCertificates;
class ISettingsStore;
class QTranslator;

// The application object: starts the program, holds the settings, the transfer jobs and the local
// file operations for the whole run, hands them to the window it makes, and at exit ends the jobs and
// operations and writes the settings back.
// There is one, created by main after the QApplication.
class CBivaneApp : public QObject, public CBivaneSettings {
    Q_OBJECT
public:
    // The settings go to `pSettings` when given (tests), else to QSettings("Kestavo", "Volmar Bivane");
    // the sites' passwords to `pSitePasswords` when given (tests), else to the desktop keyring.
    explicit CBivaneApp(std::unique_ptr<QSettings> pSettings = nullptr,
                        std::unique_ptr<ISitePasswords> pSitePasswords = nullptr);
    ~CBivaneApp() override;

    // Start-up: sockets, settings, interface language, the clear passwords of an old site list moved
    // to the keyring, command line (the parameters after the program name), main window shown
    // maximized. False ends the program.
    bool InitInstance(const QStringList& args);

    // Writes the settings kept at exit; returns nExitCode.
    int ExitInstance(int nExitCode);

    ISettingsStore& SettingsStore();
    // The sites' passwords: the desktop keyring, and those typed for this run only where the keyring
    // keeps none.
    ISitePasswords& SitePasswords();
    // Null before InitInstance().
    CTrustedCertificates* Trusted() { return m_pTrusted.get(); }
    CMemorySitePasswords& SessionPasswords() { return *m_pSessionPasswords; }
    CTransferJobs& TransferJobs() { return *m_pJobs; }
    CLocalOperations& LocalOperations() { return *m_pLocalOperations; }
    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    ELanguage InterfaceLanguage() const { return m_eLanguage; }

private:
    void InstallTranslations(const std::string& strLanguageSetting);
    void RemoveTranslations();

    std::unique_ptr<QSettings> m_pSettings;
    std::unique_ptr<CQtSettingsStore> m_pStore;
    // The certificates the user trusts, in the same file through a settings object of their own: the
    // connections' threads read and write them, never the window's settings object.
    std::unique_ptr<QSettings> m_pTrustSettings;
    std::unique_ptr<CQtSettingsStore> m_pTrustStore;
    std::unique_ptr<CTrustedCertificates> m_pTrusted;
    std::unique_ptr<ISitePasswords> m_pSitePasswords;
    std::unique_ptr<CMemorySitePasswords> m_pSessionPasswords;
    // Before the window, which listens to it: it goes after the window.
    std::unique_ptr<CTransferJobs> m_pJobs;
    std::unique_ptr<CLocalOperations> m_pLocalOperations;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    ELanguage m_eLanguage = ELanguage::Chinese;
};

// The language the "Language" setting asks for: "zh_TW" and "en" choose; anything else follows
// the locale name given (the user's locale).
ELanguage ChooseInterfaceLanguage(const std::string& strLanguageSetting, const std::string& strLocaleName);

// The locale of the interface language: Qt's default locale while the program runs, so that what Qt
// itself reads in a language (the MIME database's type descriptions) comes in the interface's.
QLocale InterfaceLocale(ELanguage eLanguage);
