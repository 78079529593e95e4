#include "../util/EventWait.h"
#include "../util/ModalCloser.h"
#include "PyftpdServer.h"
#include "app/BivaneApp.h"
#include "app/QtSettingsStore.h"
#include "frame/MainFrame.h"
#include "frame/PaneFrames.h"
#include "frame/TitleBar.h"
#include "frame/TraceBar.h"
#include "local/PrivateFolder.h"
#include "panes/FtpView.h"
#include "panes/ShellView.h"
#include "settings/SettingsTable.h"
#include "sites/SiteList.h"
#include "sites/SitePasswords.h"
#include "transfers/TransferJobs.h"
#include "util/LocalPath.h"
#include "util/PrivateTempFolder.h"
#include "util/ShellHelpers.h"

#include <fstream>
#include <functional>
#include <optional>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One run of the program's start-up and exit against an INI file of its own.
class AppRun : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString IniPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }

    std::unique_ptr<CBivaneApp> Start(const QStringList& args,
                                      std::unique_ptr<ISitePasswords> pSitePasswords = nullptr) {
        auto pApp = std::make_unique<CBivaneApp>(std::make_unique<QSettings>(IniPath(), QSettings::IniFormat),
                                                 std::move(pSitePasswords));
        EXPECT_TRUE(pApp->InitInstance(args));
        return pApp;
    }
    void Stop(std::unique_ptr<CBivaneApp> pApp) {
        // The exit question has tests of its own.
        pApp->m_bConfirmExit = false;
        pApp->MainFrame()->close();
        EXPECT_EQ(pApp->ExitInstance(0), 0);
    }
    void Preset(const char* pszKey, const QVariant& value) {
        QSettings ini(IniPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Settings/") + pszKey, value);
    }
    QVariant Stored(const char* pszKey) const {
        QSettings ini(IniPath(), QSettings::IniFormat);
        return ini.value(QStringLiteral("Settings/") + pszKey);
    }
    // The title bars of the two sides.
    static QStringList Locations(CMainFrame* pFrame) {
        QStringList texts;
        for (const char* pszName : {"leftFrame", "rightFrame"}) {
            auto* pSide = pFrame->findChild<CPaneFrame*>(QLatin1String(pszName));
            texts << (pSide ? pSide->TitleBar()->Text() : QStringLiteral("(none)"));
        }
        return texts;
    }
};

} // namespace

TEST_F(AppRun, FirstStartShowsTheMaximizedWindowAndWritesTheExitKeys) {
    auto pApp = Start({});
    CMainFrame* pFrame = pApp->MainFrame();
    ASSERT_NE(pFrame, nullptr);
    EXPECT_EQ(pFrame->windowTitle(), QStringLiteral("Volmar Bivane"));
    EXPECT_TRUE(pFrame->isVisible());
    EXPECT_TRUE(pFrame->windowState() & Qt::WindowMaximized);
    QString home = QString::fromStdString(SSettingsDefaults::FromEnvironment().strHomeFolder);
    EXPECT_EQ(Locations(pFrame), (QStringList{home + "/", home + "/"}));
    Stop(std::move(pApp));

    EXPECT_EQ(Stored("LeftCurrentFolder").toString(), home);
    EXPECT_EQ(Stored("RightViewStyle").toInt(), 1);
    EXPECT_EQ(Stored("CloseOnDisconnect").toInt(), 1);
    EXPECT_FALSE(Stored("ConfirmCopy").isValid()) << "options are written by the options sheet only";
}

TEST_F(AppRun, CommandLineOverridesTheStoredFoldersForThisRun) {
    Preset("LeftCurrentFolder", QStringLiteral("/stored/left"));
    Preset("RightCurrentFolder", QStringLiteral("/stored/right"));
    // A relative folder is taken in the current one.
    const QString strPrevious = QDir::currentPath();
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    auto pApp = Start({QStringLiteral("/L/tmp"), QStringLiteral("-rsub"), QStringLiteral("notes.txt")});
    QDir::setCurrent(strPrevious);
    EXPECT_EQ(pApp->m_strLeftFolder, "/tmp");
    const QString strSub = QDir(m_dir.path()).filePath(QStringLiteral("sub"));
    EXPECT_EQ(pApp->m_strRightFolder, strSub.toStdString());
    EXPECT_EQ(Locations(pApp->MainFrame()), (QStringList{QStringLiteral("/tmp/"), strSub + "/"}));
    Stop(std::move(pApp));
    EXPECT_EQ(Stored("LeftCurrentFolder").toString(), QStringLiteral("/tmp"));
    EXPECT_EQ(Stored("RightCurrentFolder").toString(), strSub);
}

TEST_F(AppRun, AStoredFolderThatIsGoneListsTheProgramsFolder) {
    Preset("LeftCurrentFolder", m_dir.filePath(QStringLiteral("gone")));
    auto pApp = Start({});
    const QString strProgramFolder = QString::fromStdString(GetModuleFolder());
    EXPECT_EQ(Locations(pApp->MainFrame()).front(), strProgramFolder);
    Stop(std::move(pApp));
    EXPECT_EQ(Stored("LeftCurrentFolder").toString() + "/", strProgramFolder);
}

TEST_F(AppRun, AStoredSiteNamedAsASidesFolderIsConnectedAndCopiesGoBothWays) {
    CPyftpdServer server(EAnonymous::Full);
    server.MakeFile("pub/remote.txt", "from the server");
    ASSERT_TRUE(server.Start()) << server.Error();
    {
        QSettings ini(IniPath(), QSettings::IniFormat);
        CQtSettingsStore store(ini);
        CFtpSite site;
        site.m_strName = "Test server";
        site.m_strHost = server.Host();
        site.m_nPort = server.Port();
        site.m_strUser = "anonymous";
        site.m_strFolder = "/pub";
        site.m_bPassive = true;
        ASSERT_EQ(SaveSites(store, {site}), ESiteSaveResult::Saved);
    }
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("local")));
    const QString strLocal = m_dir.filePath(QStringLiteral("local"));
    Preset("LeftCurrentFolder", strLocal);
    Preset("RightCurrentFolder", QStringLiteral("test SERVER")); // the name, case ignored
    Preset("ConfirmCopy", 0);
    auto pApp = Start({});
    CMainFrame* pFrame = pApp->MainFrame();
    auto* pFtp = qobject_cast<CFtpView*>(pFrame->RightPane());
    ASSERT_NE(pFtp, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return pFtp->IsConnected() && !pFtp->IsBusy(); }));
    // The anonymous login names no user; the port is not 21.
    EXPECT_EQ(pFtp->GetLocation(), QString::fromStdString("ftp://" + server.Host() + ":" +
                                                          std::to_string(server.Port()) + "/pub"));
    EXPECT_EQ(Locations(pFrame).back(), pFtp->TitleText());
    auto* pSide = pFrame->findChild<CFtpFrame*>(QStringLiteral("rightFrame"));
    ASSERT_NE(pSide, nullptr);
    EXPECT_EQ(pSide->TraceBar()->LineCount(), pFtp->TraceLines().size());
    EXPECT_EQ(pSide->TraceBar()->LineText(0), pFtp->TraceLines().front());

    // F5 from the FTP pane downloads into the local pane; F5 from the local pane uploads.
    pFtp->SelectOnly(pFtp->Model()->FindItem(QStringLiteral("remote.txt")));
    pFtp->FileOperation(FILEOP_COPY, pFrame->LeftPane()->GetLocation(), false);
    ASSERT_TRUE(WaitUntil([&] { return pApp->TransferJobs().Count() == 0; }, 20000));
    std::ifstream downloaded(QDir(strLocal).filePath(QStringLiteral("remote.txt")).toStdString());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(downloaded), {}), "from the server");
    std::ofstream(QDir(strLocal).filePath(QStringLiteral("local.txt")).toStdString()) << "from here";
    CFileView* pLeft = pFrame->LeftPane();
    pLeft->Refresh();
    pLeft->SelectOnly(pLeft->Model()->FindItem(QStringLiteral("local.txt")));
    pLeft->FileOperation(FILEOP_COPY, pFtp->GetLocation(), false);
    ASSERT_TRUE(WaitUntil([&] { return pApp->TransferJobs().Count() == 0; }, 20000));
    EXPECT_EQ(server.ReadFile("pub/local.txt"), "from here");
    // The private folder of the run goes with the program.
    int nError = 0;
    ASSERT_TRUE(PrivateTempFolder().Create(nError));
    const std::string strPrivate = PrivateTempFolder().Path();
    Stop(std::move(pApp));
    EXPECT_FALSE(PathExistsAs(strPrivate, true));
    // The side's folder setting still names the site: an FTP folder is never stored.
    EXPECT_EQ(Stored("RightCurrentFolder").toString(), QStringLiteral("test SERVER"));
    EXPECT_EQ(Stored("LeftCurrentFolder").toString(), strLocal);
}

namespace {

// A keyring that is there but takes nothing.
class CRefusingPasswords : public CMemorySitePasswords {
public:
    bool Write(const QString&, const QString&) override { return false; }
};

} // namespace

// A site list of an older version, passwords in clear: at start-up, without the site manager being
// opened, they go to the keyring and the stored value loses them. Where they cannot all go, or there
// is no keyring, the value stays as it was (nothing is lost); a keyring that refuses is reported.
TEST_F(AppRun, ClearPasswordsOfAnOldSiteListMoveToTheKeyringAtStartUp) {
    const auto Site = [](const char* pszName, const char* pszPassword) {
        CFtpSite site;
        site.m_strName = pszName;
        site.m_strHost = std::string(pszName) + ".example";
        site.m_strUser = "user";
        site.m_strPassword = pszPassword;
        return site;
    };
    const std::vector<CFtpSite> arrOld = {Site("a", "secret-a"), Site("b", ""), Site("c", "secret-c")};
    const QString strRefused = QStringLiteral("密碼無法存入金鑰圈。");
    struct SCase {
        const char* pszLabel;
        std::function<std::unique_ptr<CMemorySitePasswords>()> fnMake;
        bool bMoved;
        QString strMessage;
    };
    const SCase arrCases[] = {
        {"keyring", [] { return std::make_unique<CMemorySitePasswords>(); }, true, {}},
        {"keyring that refuses", [] { return std::make_unique<CRefusingPasswords>(); }, false, strRefused},
        {"no keyring", [] { return std::make_unique<CMemorySitePasswords>(false); }, false, {}},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszLabel);
        const std::vector<std::uint8_t> oldValue = SerializeSites(arrOld);
        {
            QSettings ini(IniPath(), QSettings::IniFormat);
            CQtSettingsStore store(ini);
            store.WriteBinary(SettingKeys::FtpSites.pszSection, SettingKeys::FtpSites.pszKey, oldValue);
            ASSERT_TRUE(store.Flush());
        }
        Preset("Language", QStringLiteral("zh_TW"));
        std::unique_ptr<CMemorySitePasswords> pPasswords = c.fnMake();
        CMemorySitePasswords* pKeyring = pPasswords.get();
        QString strShown;
        CModalCloser closer([&](QWidget* pBox) {
            if (auto* pText = pBox->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                strShown = pText->text();
        });
        auto pApp = Start({}, std::move(pPasswords));
        EXPECT_EQ(strShown, c.strMessage);

        std::optional<std::vector<std::uint8_t>> value;
        {
            QSettings ini(IniPath(), QSettings::IniFormat);
            CQtSettingsStore store(ini);
            value = store.ReadBinary(SettingKeys::FtpSites.pszSection, SettingKeys::FtpSites.pszKey);
        }
        ASSERT_TRUE(value.has_value());
        if (c.bMoved) {
            EXPECT_EQ(*value, SerializeSites(WithoutPasswords(arrOld)));
            EXPECT_EQ(pKeyring->All().size(), 2);
            EXPECT_EQ(pKeyring->Read(QStringLiteral("a")), QStringLiteral("secret-a"));
            EXPECT_EQ(pKeyring->Read(QStringLiteral("c")), QStringLiteral("secret-c"));
        } else {
            EXPECT_EQ(*value, oldValue);
        }
        Stop(std::move(pApp));
    }
}

// A side's stored location may be an address with its login: the side logs in with it, and nothing of
// it is kept as a site or in the keyring (scripts/demo starts the window so).
TEST_F(AppRun, AStoredAddressWithItsLoginIsConnectedAndStoresNothing) {
    CPyftpdServer server;
    server.MakeFile("pub/remote.txt", "from the server");
    ASSERT_TRUE(server.Start()) << server.Error();
    const QString strAddress =
        QString::fromStdString("ftp://" + server.User() + ":" + server.Password() + "@" + server.Host() +
                               ":" + std::to_string(server.Port()) + "/");
    Preset("RightCurrentFolder", strAddress);
    auto pPasswords = std::make_unique<CMemorySitePasswords>();
    const CMemorySitePasswords* pKeyring = pPasswords.get();
    auto pApp = Start({}, std::move(pPasswords));
    auto* pFtp = qobject_cast<CFtpView*>(pApp->MainFrame()->RightPane());
    ASSERT_NE(pFtp, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return pFtp->IsConnected() && !pFtp->IsBusy(); }));
    EXPECT_GE(pFtp->Model()->FindItem(QStringLiteral("pub")), 0);
    EXPECT_TRUE(pKeyring->All().isEmpty());
    Stop(std::move(pApp));
    EXPECT_FALSE(Stored("FtpSites").isValid());
}

TEST_F(AppRun, LanguageSettingChoosesTheInterface) {
    struct SCase {
        const char* pszSetting;
        ELanguage eLanguage;
        QString strIdlePrompt;
        QString strCancel; // Qt's own texts follow as well
    };
    const SCase cases[] = {
        {"en", ELanguage::English, QStringLiteral("Ready"), QStringLiteral("Cancel")},
        {"zh_TW", ELanguage::Chinese, QStringLiteral("完成"), QStringLiteral("取消")},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszSetting);
        Preset("Language", QString::fromLatin1(c.pszSetting));
        auto pApp = Start({});
        EXPECT_EQ(pApp->InterfaceLanguage(), c.eLanguage);
        EXPECT_EQ(GetTextLanguage(), c.eLanguage) << "the engine's texts follow the interface";
        EXPECT_EQ(pApp->MainFrame()->IdlePrompt(), c.strIdlePrompt);
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        EXPECT_TRUE(buttons.button(QDialogButtonBox::Cancel)->text().contains(c.strCancel))
            << buttons.button(QDialogButtonBox::Cancel)->text().toStdString();
        Stop(std::move(pApp));
    }
}

TEST_F(AppRun, TypeDescriptionsOfTheMimeDatabaseFollowTheInterfaceNotTheSystem) {
    struct SCase {
        const char* pszSetting;
        const char* pszSystem; // the locale Qt would otherwise take them from
        QString strPlainText;
    };
    const SCase cases[] = {
        {"en", "zh_TW", QStringLiteral("plain text document")},
        {"zh_TW", "en_US", QStringLiteral("純文字文件")},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszSetting);
        // Until the program sets it, Qt's default locale is the system's.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.pszSystem)));
        Preset("Language", QString::fromLatin1(c.pszSetting));
        auto pApp = Start({});
        const QMimeType type = QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
        EXPECT_EQ(type.comment().toStdString(), c.strPlainText.toStdString());
        EXPECT_EQ(GetFileTypeNameOfFile(QStringLiteral("notes.txt")).toStdString(),
                  c.strPlainText.toStdString());
        Stop(std::move(pApp));
        EXPECT_EQ(QLocale().name(), QLocale::system().name()) << "the default is given back";
    }
}

TEST(InterfaceLanguage, SettingOverridesTheLocale) {
    struct SCase {
        const char* pszSetting;
        const char* pszLocale;
        ELanguage eExpected;
    };
    const SCase cases[] = {
        {"", "zh_TW", ELanguage::Chinese},
        {"", "de_DE", ELanguage::English},
        {"", "C", ELanguage::English},
        {"en", "zh_TW", ELanguage::English},
        {"zh_TW", "en_US", ELanguage::Chinese},
        {"klingon", "zh_HK", ELanguage::Chinese},
        {"klingon", "fr_FR", ELanguage::English},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.pszSetting) + " / " + c.pszLocale);
        EXPECT_EQ(ChooseInterfaceLanguage(c.pszSetting, c.pszLocale), c.eExpected);
    }
}
