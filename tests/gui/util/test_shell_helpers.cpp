#include "UrlCatcher.h"
#include "util/ShellHelpers.h"

#include "ModalCloser.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace {

// The table rows name their cases; QString needs printing for the failure messages.
std::string Str(const QString& str) {
    return str.toStdString();
}

// QFileDialog hides its accept(); through QDialog it is the same virtual, run as the OK button runs it.
void Accept(QFileDialog* pDialog) {
    static_cast<QDialog*>(pDialog)->accept();
}

class CShellHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Path(const QString& strRelative) const { return m_dir.filePath(strRelative); }

    void WriteFile(const QString& strRelative, const QByteArray& data) const {
        QFile file(Path(strRelative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << Str(file.fileName());
        ASSERT_EQ(file.write(data), data.size());
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/bivane-gui-util-XXXXXX")};
};

TEST_F(CShellHelpersTest, GetFileTypeNameFallsBackToTheExtension) {
    WriteFile(QStringLiteral("notes.txt"), "plain words\n");
    // No magic of any known type starts like this.
    WriteFile(QStringLiteral("blob"), QByteArray("\x00\x01\x02\x03\x04\x05\x06\x07\x8f\x90\xfe", 11));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    const QMimeDatabase db;
    struct SCase {
        const char* pszName;
        QString strPath;
        QString strExpected;
    };
    const SCase arrCases[] = {
        {"known extension", Path(QStringLiteral("notes.txt")),
         db.mimeTypeForName(QStringLiteral("text/plain")).comment()},
        {"folder", Path(QStringLiteral("folder")),
         db.mimeTypeForName(QStringLiteral("inode/directory")).comment()},
        {"unknown extension", Path(QStringLiteral("x.zzqv")), QStringLiteral("ZZQV 檔案")},
        {"unknown extension in mixed case", Path(QStringLiteral("Pack.zZqv9")), QStringLiteral("ZZQV9 檔案")},
        {"no extension, unknown content", Path(QStringLiteral("blob")), QStringLiteral("檔案")},
        {"dot only in a folder name", QStringLiteral("/a.b/c"), QStringLiteral("檔案")},
    };
    for (const SCase& c : arrCases) {
        ASSERT_FALSE(c.strExpected.isEmpty()) << c.pszName << ": the MIME database lacks the type";
        EXPECT_EQ(Str(GetFileTypeName(c.strPath)), Str(c.strExpected)) << c.pszName;
    }
}

// The built name is in the interface's language: Chinese at the source, English from its translation.
TEST_F(CShellHelpersTest, TheBuiltTypeNameFollowsTheInterfaceLanguage) {
    EXPECT_EQ(Str(GetFileTypeName(QStringLiteral("/nowhere/x.zzqv"))), Str(QStringLiteral("ZZQV 檔案")));
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/i18n/volmar-bivane_en.qm")));
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(Str(GetFileTypeName(QStringLiteral("/nowhere/x.zzqv"))), Str(QStringLiteral("ZZQV File")));
    EXPECT_EQ(Str(GetFileTypeName(QStringLiteral("/nowhere/blob"))), Str(QStringLiteral("File")));
    QCoreApplication::removeTranslator(&translator);
}

TEST(ShowLastErrorMessage, ShowsTheSystemTextCaptionedError) {
    const QString strExpected = QString::fromLocal8Bit(std::strerror(ENOENT));
    QString strTitle;
    QString strText;
    QMessageBox::Icon eIcon = QMessageBox::NoIcon;
    QWidget* pParent = nullptr;
    CModalCloser closer([&](QWidget* pModal) {
        auto* pBox = qobject_cast<QMessageBox*>(pModal);
        ASSERT_NE(pBox, nullptr) << "the modal window is not a message box";
        strTitle = pBox->windowTitle();
        strText = pBox->text();
        eIcon = pBox->icon();
        pParent = pBox->parentWidget();
    });
    ShowLastErrorMessage(ENOENT);
    ASSERT_TRUE(closer.WasShown());
    EXPECT_EQ(Str(strTitle), "Error");
    EXPECT_EQ(Str(strText), Str(strExpected));
    EXPECT_EQ(eIcon, QMessageBox::Information);
    EXPECT_EQ(pParent, nullptr);
}

TEST(ShowLastErrorMessage, ReadsErrnoWhenNoCodeIsGiven) {
    QString strText;
    CModalCloser closer([&](QWidget* pModal) {
        if (auto* pBox = qobject_cast<QMessageBox*>(pModal))
            strText = pBox->text();
    });
    errno = EACCES;
    ShowLastErrorMessage();
    ASSERT_TRUE(closer.WasShown());
    EXPECT_EQ(Str(strText), Str(QString::fromLocal8Bit(std::strerror(EACCES))));
}

TEST(ShowLastErrorMessage, ShowsNothingForNoError) {
    // Were a box shown, exec() would run the closer's timer and the call would return only then.
    CModalCloser closer([](QWidget*) {});
    ShowLastErrorMessage(0);
    errno = 0;
    ShowLastErrorMessage();
    EXPECT_FALSE(closer.WasShown());
}

TEST_F(CShellHelpersTest, BrowseForFolderStartsInTheInitialFolderAndReturnsTheChoice) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("sub")));
    const QString strInitial = m_dir.path();
    const QString strSub = Path(QStringLiteral("sub"));
    struct SCase {
        const char* pszName;
        std::function<void(QFileDialog*)> fnAnswer;
        QString strExpected;
    };
    const SCase arrCases[] = {
        {"accepts the initial folder", [](QFileDialog* pDialog) { Accept(pDialog); }, strInitial},
        {"accepts a subfolder typed by the user",
         [](QFileDialog* pDialog) {
             auto* pEdit = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
             ASSERT_NE(pEdit, nullptr) << "the dialog has no name field";
             QTest::keyClicks(pEdit, QStringLiteral("sub"));
             QTest::keyClick(pEdit, Qt::Key_Return);
         },
         strSub},
        {"cancelled", [](QFileDialog* pDialog) { pDialog->reject(); }, QString()},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        QString strTitle;
        QString strDirectory;
        bool bDirectoryMode = false;
        bool bDirsOnly = false;
        CModalCloser closer([&](QWidget* pModal) {
            auto* pDialog = qobject_cast<QFileDialog*>(pModal);
            ASSERT_NE(pDialog, nullptr) << "the modal window is not a file dialog";
            strTitle = pDialog->windowTitle();
            strDirectory = pDialog->directory().absolutePath();
            bDirectoryMode = pDialog->fileMode() == QFileDialog::Directory;
            bDirsOnly = pDialog->testOption(QFileDialog::ShowDirsOnly);
            c.fnAnswer(pDialog);
        });
        const QString strResult =
            BrowseForFolder(nullptr, BrowseForFolderTitle(), strInitial, QFileDialog::DontUseNativeDialog);
        ASSERT_TRUE(closer.WasShown());
        EXPECT_EQ(Str(strTitle), Str(BrowseForFolderTitle()));
        EXPECT_EQ(Str(strDirectory), Str(strInitial));
        EXPECT_TRUE(bDirectoryMode);
        EXPECT_TRUE(bDirsOnly);
        EXPECT_EQ(Str(strResult), Str(c.strExpected));
    }
}

} // namespace

namespace {

class CDesktopOpenTest : public CShellHelpersTest {
protected:
    void SetUp() override {
        CShellHelpersTest::SetUp();
        m_bHadVisual = qEnvironmentVariableIsSet("VISUAL");
        m_visual = qgetenv("VISUAL");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "OnOpenUrl");
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        if (m_bHadVisual)
            qputenv("VISUAL", m_visual);
        else
            qunsetenv("VISUAL");
    }

    // A stand-in editor: writes its arguments, one a line, to strOutput once it has all of them.
    QString WriteEditor(const QString& strRelative, const QString& strOutput) const {
        const QString strScript = Path(strRelative);
        QFile file(strScript);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.part\" && mv \"$0.part\" '" +
                   QFile::encodeName(strOutput) + "'\n");
        file.close();
        EXPECT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        return strScript;
    }

    static QString ReadAll(const QString& strPath) {
        QFile file(strPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    CUrlCatcher m_catcher;
    bool m_bHadVisual = false;
    QByteArray m_visual;
};

TEST_F(CDesktopOpenTest, OpenWithDesktopHandsTheFileUrlToTheDesktop) {
    const QString arrNames[] = {QStringLiteral("plain.txt"), QStringLiteral("with blank #1?.txt"),
                                QStringLiteral("中文 名稱.doc")};
    for (const QString& strName : arrNames) {
        SCOPED_TRACE(Str(strName));
        m_catcher.m_arrUrls.clear();
        EXPECT_TRUE(OpenWithDesktop(Path(strName)));
        ASSERT_EQ(m_catcher.m_arrUrls.size(), 1);
        EXPECT_TRUE(m_catcher.m_arrUrls[0].isLocalFile());
        EXPECT_EQ(Str(m_catcher.m_arrUrls[0].toLocalFile()), Str(Path(strName)));
    }
}

TEST_F(CDesktopOpenTest, EditRunsTheVisualEditorWithThePathLast) {
    const QString strOutput = Path(QStringLiteral("editor-args"));
    // A blank in the editor's path, quoted, and an option of its own.
    const QString strEditor = WriteEditor(QStringLiteral("my editor.sh"), strOutput);
    qputenv("VISUAL", QFile::encodeName(QStringLiteral("\"%1\" --wait").arg(strEditor)));
    const QString strFile = Path(QStringLiteral("edit me.txt"));
    ASSERT_TRUE(EditWithDesktop(strFile));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(strOutput); }, 5000));
    EXPECT_EQ(Str(ReadAll(strOutput)), Str(QStringLiteral("--wait\n") + strFile + QLatin1Char('\n')));
    EXPECT_TRUE(m_catcher.m_arrUrls.isEmpty()) << "the file was opened as well as edited";
}

TEST_F(CDesktopOpenTest, EditWithoutAUsableEditorOpensInstead) {
    struct SCase {
        const char* pszName;
        bool bSet;
        QByteArray visual;
    };
    const SCase arrCases[] = {
        {"unset", false, {}},
        {"empty", true, ""},
        {"blank", true, "   "},
        {"cannot be started", true,
         QFile::encodeName(QLatin1Char('"') + Path(QStringLiteral("no such editor")) + QLatin1Char('"'))},
        {"not on the search path", true, "bivane-no-such-editor --flag"},
    };
    const QString strFile = Path(QStringLiteral("doc.txt"));
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        if (c.bSet)
            qputenv("VISUAL", c.visual);
        else
            qunsetenv("VISUAL");
        m_catcher.m_arrUrls.clear();
        EXPECT_TRUE(EditWithDesktop(strFile));
        ASSERT_EQ(m_catcher.m_arrUrls.size(), 1);
        EXPECT_EQ(Str(m_catcher.m_arrUrls[0].toLocalFile()), Str(strFile));
    }
}

TEST(ShowOpenFailedMessage, WarnsNamingThePath) {
    QWidget owner;
    QString strText;
    QMessageBox::Icon eIcon = QMessageBox::NoIcon;
    QWidget* pParent = nullptr;
    CModalCloser closer([&](QWidget* pModal) {
        auto* pBox = qobject_cast<QMessageBox*>(pModal);
        ASSERT_NE(pBox, nullptr) << "the modal window is not a message box";
        strText = pBox->text();
        eIcon = pBox->icon();
        pParent = pBox->parentWidget();
    });
    ShowOpenFailedMessage(&owner, QStringLiteral("/tmp/a b.txt"));
    ASSERT_TRUE(closer.WasShown());
    EXPECT_EQ(Str(strText), "無法開啟 '/tmp/a b.txt'。");
    EXPECT_EQ(eIcon, QMessageBox::Warning);
    EXPECT_EQ(pParent, &owner);
}

} // namespace

TEST(ExpandHomeFolder, TakesTheTildeOnlyAsAWholeFirstPart) {
    const QString strHome = QDir::homePath();
    struct SCase {
        const char* pszTyped;
        QString strExpected;
    };
    const SCase arrCases[] = {
        {"~", strHome},
        {"~/Downloads", strHome + "/Downloads"},
        {"~ann/x", QStringLiteral("~ann/x")},
        {"/tmp/~", QStringLiteral("/tmp/~")},
        {"notes~", QStringLiteral("notes~")},
        {"", QString()},
    };
    for (const SCase& test : arrCases)
        EXPECT_EQ(ExpandHomeFolder(QString::fromUtf8(test.pszTyped)), test.strExpected) << test.pszTyped;
}
