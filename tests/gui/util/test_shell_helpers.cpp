#include "util/ShellHelpers.h"

#include "ModalCloser.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>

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
        {"unknown extension", Path(QStringLiteral("x.zzqv")), QStringLiteral("ZZQV File")},
        {"unknown extension in mixed case", Path(QStringLiteral("Pack.zZqv9")), QStringLiteral("ZZQV9 File")},
        {"no extension, unknown content", Path(QStringLiteral("blob")), QStringLiteral("File")},
        {"dot only in a folder name", QStringLiteral("/a.b/c"), QStringLiteral("File")},
    };
    for (const SCase& c : arrCases) {
        ASSERT_FALSE(c.strExpected.isEmpty()) << c.pszName << ": the MIME database lacks the type";
        EXPECT_EQ(Str(GetFileTypeName(c.strPath)), Str(c.strExpected)) << c.pszName;
    }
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
