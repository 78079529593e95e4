#include "dialogs/NewFolderDlg.h"

#include "../util/ModalCloser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Str(const QString& str) {
    return str.toStdString();
}

class CNewFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Path(const QString& strRelative) const { return m_dir.filePath(strRelative); }

    bool IsFolder(const QString& strRelative) const { return QFileInfo(Path(strRelative)).isDir(); }

    // Runs CreateFolderIn with a closer ready for the error box; the box's text, empty when none came.
    bool Create(const QString& strLocation, const QString& strTyped, QString* pstrMessage) {
        QString strMessage;
        CModalCloser closer([&](QWidget* pModal) {
            if (auto* pBox = qobject_cast<QMessageBox*>(pModal))
                strMessage = pBox->text();
            else
                strMessage = QStringLiteral("<a modal window that is not a message box>");
        });
        const bool bResult = CreateFolderIn(nullptr, strLocation, strTyped);
        *pstrMessage = strMessage;
        return bResult;
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/bivane-newfolder-XXXXXX")};
};

TEST(CNewFolderDlg, AsksForAFolderAndKeepsWhatWasTypedOnlyOnOk) {
    struct SCase {
        const char* pszName;
        bool bOk;
        QDialog::DialogCode eExpectedResult;
        QString strExpected;
    };
    const SCase arrCases[] = {
        {"OK", true, QDialog::Accepted, QStringLiteral("new/sub folder")},
        {"Cancel", false, QDialog::Rejected, QString()},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        CNewFolderDlg dlg;
        EXPECT_EQ(Str(dlg.windowTitle()), "新增資料夾");
        auto* pEdit = dlg.findChild<QLineEdit*>(QStringLiteral("folder"));
        ASSERT_NE(pEdit, nullptr);
        EXPECT_TRUE(pEdit->text().isEmpty());
        QLabel* pLabel = nullptr;
        for (QLabel* pCandidate : dlg.findChildren<QLabel*>()) {
            if (pCandidate->buddy() == pEdit)
                pLabel = pCandidate;
        }
        ASSERT_NE(pLabel, nullptr) << "no label leads to the folder field";
        EXPECT_EQ(Str(pLabel->text()), "資料夾(&F)：");
        auto* pButtons = dlg.findChild<QDialogButtonBox*>();
        ASSERT_NE(pButtons, nullptr);
        QPushButton* pButton = pButtons->button(c.bOk ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        ASSERT_NE(pButton, nullptr);

        CModalCloser closer([&](QWidget*) {
            QTest::keyClicks(pEdit, QStringLiteral("new/sub folder"));
            QTest::mouseClick(pButton, Qt::LeftButton);
        });
        const int nResult = dlg.exec();
        ASSERT_TRUE(closer.WasShown());
        EXPECT_EQ(nResult, c.eExpectedResult);
        EXPECT_EQ(Str(dlg.m_strFolder), Str(c.strExpected));
    }
}

TEST_F(CNewFolderTest, CreatesTheTypedFolderWithItsMissingParents) {
    struct SCase {
        const char* pszName;
        QString strTyped;
        QString strExpected; // relative to the temporary folder
    };
    const SCase arrCases[] = {
        {"plain name", QStringLiteral("alpha"), QStringLiteral("alpha")},
        {"nested relative path", QStringLiteral("beta/gamma/delta"), QStringLiteral("beta/gamma/delta")},
        {"absolute path", Path(QStringLiteral("abs/one/two")), QStringLiteral("abs/one/two")},
        {"trailing slash", QStringLiteral("eps/"), QStringLiteral("eps")},
        {"blanks around the name", QStringLiteral("  zeta \t"), QStringLiteral("zeta")},
        {"name with inner blanks", QStringLiteral("my folder"), QStringLiteral("my folder")},
        {"tilde is a plain name", QStringLiteral("~"), QStringLiteral("~")},
        {"into an existing parent", QStringLiteral("beta/theta"), QStringLiteral("beta/theta")},
    };
    // The pane's folder, which the process's current folder is not.
    const QString strLocation = m_dir.path();
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        QString strMessage;
        EXPECT_TRUE(Create(strLocation, c.strTyped, &strMessage));
        EXPECT_EQ(Str(strMessage), "");
        EXPECT_TRUE(IsFolder(c.strExpected)) << Str(c.strExpected);
    }
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("  zeta \t"))));
}

TEST_F(CNewFolderTest, FailureShowsTheSystemErrorOfTheFolderItself) {
    {
        QFile file(Path(QStringLiteral("plain.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("there")));
    struct SCase {
        const char* pszName;
        QString strTyped;
        int nExpectedError;
    };
    const SCase arrCases[] = {
        {"under a regular file", QStringLiteral("plain.txt/sub"), ENOTDIR},
        {"deeper under a regular file", QStringLiteral("plain.txt/a/b"), ENOTDIR},
        {"already there", QStringLiteral("there"), EEXIST},
        {"already there as a file", QStringLiteral("plain.txt"), EEXIST},
        {"absolute path under a regular file", Path(QStringLiteral("plain.txt/x")), ENOTDIR},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        QString strMessage;
        EXPECT_FALSE(Create(m_dir.path(), c.strTyped, &strMessage));
        EXPECT_EQ(Str(strMessage), Str(QString::fromLocal8Bit(std::strerror(c.nExpectedError))));
    }
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("plain.txt"))).isFile());
}

TEST_F(CNewFolderTest, FolderWithoutWritePermissionShowsAccessDenied) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write into any folder";
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("locked")));
    const QByteArray locked = QFile::encodeName(Path(QStringLiteral("locked")));
    ASSERT_EQ(chmod(locked.constData(), 0555), 0);
    QString strMessage;
    EXPECT_FALSE(Create(Path(QStringLiteral("locked")), QStringLiteral("new"), &strMessage));
    EXPECT_EQ(Str(strMessage), Str(QString::fromLocal8Bit(std::strerror(EACCES))));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("locked/new"))));
    // QTemporaryDir could not clean up a folder it may not write into.
    chmod(locked.constData(), 0755);
}

TEST_F(CNewFolderTest, BlankTextDoesNothing) {
    const QString arrTexts[] = {QString(), QStringLiteral(""), QStringLiteral("   "),
                                QStringLiteral("\t \t")};
    for (const QString& strTyped : arrTexts) {
        SCOPED_TRACE(Str(QLatin1Char('"') + strTyped + QLatin1Char('"')));
        QString strMessage;
        EXPECT_FALSE(Create(m_dir.path(), strTyped, &strMessage));
        EXPECT_EQ(Str(strMessage), "");
    }
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

} // namespace
