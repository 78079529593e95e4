#include "app/BivaneApp.h"
#include "frame/MainFrame.h"
#include "settings/SettingsTable.h"
#include "util/LocalPath.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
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

    std::unique_ptr<CBivaneApp> Start(const QStringList& args) {
        auto pApp =
            std::make_unique<CBivaneApp>(std::make_unique<QSettings>(IniPath(), QSettings::IniFormat));
        EXPECT_TRUE(pApp->InitInstance(args));
        return pApp;
    }
    void Stop(std::unique_ptr<CBivaneApp> pApp) {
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
    static QStringList Locations(CMainFrame* pFrame) {
        QStringList texts;
        for (const char* pszName : {"leftLocation", "rightLocation"}) {
            auto* pLabel = pFrame->findChild<QLabel*>(QLatin1String(pszName));
            texts << (pLabel ? pLabel->text() : QStringLiteral("(none)"));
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
