#include "dialogs/PropertiesDlg.h"

#include "panes/FileItemModel.h"

#include "../util/ModalCloser.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

std::string Str(const QString& str) {
    return str.toStdString();
}

// The text of the value of that name; "<none>" when the dialog has no such row.
QString Value(const QWidget& dlg, const char* pszName) {
    const auto* pValue = dlg.findChild<QLineEdit*>(QLatin1String(pszName));
    return pValue != nullptr ? pValue->text() : QStringLiteral("<none>");
}

class CPropertiesDlgTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Path(const QString& strRelative) const { return m_dir.filePath(strRelative); }
    static QByteArray Native(const QString& strPath) { return QFile::encodeName(strPath); }

    // A file of nSize bytes; sparse, so that gigabytes cost no disk space.
    void MakeFile(const QString& strRelative, off_t nSize) const {
        const int fd =
            open(Native(Path(strRelative)).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const int nResult = ftruncate(fd, nSize);
        const int nError = errno;
        close(fd);
        ASSERT_EQ(nResult, 0) << std::strerror(nError);
    }

    void MakeFolder(const QString& strRelative) const { ASSERT_TRUE(QDir(m_dir.path()).mkpath(strRelative)); }

    void MakeLink(const QString& strTarget, const QString& strRelative) const {
        ASSERT_EQ(symlink(Native(strTarget).constData(), Native(Path(strRelative)).constData()), 0)
            << std::strerror(errno);
    }

    static QString OwnerText(const QString& strPath) {
        struct stat st {};
        if (stat(Native(strPath).constData(), &st) != 0)
            return QStringLiteral("<stat failed>");
        const passwd* pPw = getpwuid(st.st_uid);
        const group* pGr = getgrgid(st.st_gid);
        return QStringLiteral("，擁有者 %1，群組 %2")
            .arg(pPw != nullptr ? QString::fromLocal8Bit(pPw->pw_name) : QString::number(st.st_uid),
                 pGr != nullptr ? QString::fromLocal8Bit(pGr->gr_name) : QString::number(st.st_gid));
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/bivane-props-XXXXXX")};
};

TEST_F(CPropertiesDlgTest, FileShowsItsNamePlaceTypeAndTime) {
    MakeFile(QStringLiteral("notes.txt"), 12);
    // A fixed local time, so that a wrong field or time zone shows.
    const QDateTime tWhen(QDate(2021, 3, 4), QTime(5, 6, 7));
    utimbuf times{};
    times.actime = static_cast<time_t>(tWhen.toSecsSinceEpoch());
    times.modtime = times.actime;
    ASSERT_EQ(utime(Native(Path(QStringLiteral("notes.txt"))).constData(), &times), 0);

    const CPropertiesDlg dlg(Path(QStringLiteral("notes.txt")));
    ASSERT_EQ(dlg.ErrorCode(), 0);
    EXPECT_EQ(Str(dlg.windowTitle()), "notes.txt 內容");
    EXPECT_EQ(Str(Value(dlg, "name")), "notes.txt");
    EXPECT_EQ(Str(Value(dlg, "location")), Str(QDir::cleanPath(m_dir.path())));
    EXPECT_EQ(Str(Value(dlg, "type")),
              Str(QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")).comment()));
    EXPECT_EQ(Str(Value(dlg, "size")), "1 KB (12 位元組)");
    // As the pane's date column writes it: the year in full, no seconds.
    CFileItem item;
    item.m_strName = "notes.txt";
    item.m_nModified = tWhen.toSecsSinceEpoch();
    EXPECT_EQ(Str(Value(dlg, "modified")), Str(CFileItemModel().DateText(item)));
    EXPECT_EQ(Str(Value(dlg, "target")), "<none>");
    EXPECT_EQ(Str(Value(dlg, "contents")), "<none>");
    EXPECT_FALSE(dlg.IsCounting());
}

TEST_F(CPropertiesDlgTest, FileSizeShowsKilobytesAndExactBytes) {
    struct SCase {
        const char* pszName;
        off_t nSize;
        const char* pszExpected;
    };
    const SCase arrCases[] = {
        {"empty", 0, "0 KB (0 位元組)"},
        {"one byte", 1, "1 KB (1 位元組)"},
        {"exactly one kilobyte", 1024, "1 KB (1,024 位元組)"},
        {"one byte more", 1025, "2 KB (1,025 位元組)"},
        {"past 4 GiB", 5000000000LL, "4,882,813 KB (5,000,000,000 位元組)"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        const QString strName = QStringLiteral("f%1.bin").arg(c.nSize);
        MakeFile(strName, c.nSize);
        const CPropertiesDlg dlg(Path(strName));
        EXPECT_EQ(Str(Value(dlg, "size")), c.pszExpected);
    }
}

TEST_F(CPropertiesDlgTest, PermissionsAreWrittenAsLsDoesWithOwnerAndGroup) {
    MakeFolder(QStringLiteral("d"));
    struct SCase {
        const char* pszName;
        QString strRelative;
        mode_t nMode;
        const char* pszExpected;
    };
    const SCase arrCases[] = {
        {"plain file", QStringLiteral("plain"), 0754, "rwxr-xr--"},
        {"set-user-id, executable", QStringLiteral("suid"), 04755, "rwsr-xr-x"},
        {"set-user-id, not executable", QStringLiteral("suid-noexec"), 04644, "rwSr--r--"},
        {"set-group-id, executable", QStringLiteral("sgid"), 02750, "rwxr-s---"},
        {"set-group-id, not executable", QStringLiteral("sgid-noexec"), 02640, "rw-r-S---"},
        {"sticky folder", QStringLiteral("d"), 01777, "rwxrwxrwt"},
        {"sticky, others may not enter", QStringLiteral("d"), 01776, "rwxrwxrwT"},
        {"nothing at all", QStringLiteral("none"), 0, "---------"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        const QString strPath = Path(c.strRelative);
        if (!QFileInfo::exists(strPath))
            MakeFile(c.strRelative, 0);
        ASSERT_EQ(chmod(Native(strPath).constData(), c.nMode), 0);
        struct stat st {};
        ASSERT_EQ(stat(Native(strPath).constData(), &st), 0);
        // The kernel drops set-group-id for a group the user is not in; then the row proves nothing.
        if ((st.st_mode & 07777) != c.nMode) {
            std::cout << "  (" << c.pszName << ": mode not settable here, row not checked)\n";
            continue;
        }
        const CPropertiesDlg dlg(strPath);
        EXPECT_EQ(Str(Value(dlg, "permissions")), Str(QLatin1String(c.pszExpected) + OwnerText(strPath)));
    }
    chmod(Native(Path(QStringLiteral("d"))).constData(), 0755);
}

TEST_F(CPropertiesDlgTest, AccessSaysWhatTheUserMayDo) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root may read and write everything";
    struct SCase {
        const char* pszName;
        mode_t nMode;
        const char* pszExpected;
    };
    const SCase arrCases[] = {
        {"read and write", 0600, "你可以讀取和寫入"},
        {"read only", 0400, "你只能讀取"},
        {"write only", 0200, "你只能寫入"},
        {"neither", 0000, "你不能讀取也不能寫入"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        const QString strName = QStringLiteral("m%1").arg(c.nMode, 0, 8);
        MakeFile(strName, 3);
        ASSERT_EQ(chmod(Native(Path(strName)).constData(), c.nMode), 0);
        const CPropertiesDlg dlg(Path(strName));
        ASSERT_EQ(dlg.ErrorCode(), 0) << "a file that cannot be opened can still be looked at";
        EXPECT_EQ(Str(Value(dlg, "access")), c.pszExpected);
    }
}

TEST_F(CPropertiesDlgTest, FolderCountsItsTreeWithoutFollowingLinks) {
    MakeFolder(QStringLiteral("tree/a/b"));
    MakeFolder(QStringLiteral("tree/c"));
    MakeFile(QStringLiteral("tree/top.txt"), 5);
    MakeFile(QStringLiteral("tree/a/one"), 10);
    MakeFile(QStringLiteral("tree/a/b/two"), 2000);
    // Outside the tree: counting it would mean a link was followed.
    MakeFolder(QStringLiteral("outside"));
    MakeFile(QStringLiteral("outside/big"), 100000000);
    MakeLink(Path(QStringLiteral("outside")), QStringLiteral("tree/out"));
    MakeLink(QStringLiteral("../top.txt"), QStringLiteral("tree/a/file-link"));
    MakeLink(QStringLiteral(".."), QStringLiteral("tree/a/b/loop"));

    const CPropertiesDlg dlg(Path(QStringLiteral("tree")));
    ASSERT_EQ(dlg.ErrorCode(), 0);
    EXPECT_EQ(Str(Value(dlg, "type")), "資料夾");
    // Totals come back as posted events, which only this thread's event loop delivers.
    EXPECT_TRUE(dlg.IsCounting());
    EXPECT_EQ(Str(Value(dlg, "contents")), "計算中…");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.IsCounting(); }, 5000));
    EXPECT_EQ(Str(Value(dlg, "contents")), "3 個檔案、 3 個資料夾");
    EXPECT_EQ(Str(Value(dlg, "size")), "2 KB (2,015 位元組)");
}

TEST_F(CPropertiesDlgTest, EmptyFolderCountsNothing) {
    MakeFolder(QStringLiteral("empty"));
    const CPropertiesDlg dlg(Path(QStringLiteral("empty")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.IsCounting(); }, 5000));
    EXPECT_EQ(Str(Value(dlg, "contents")), "0 個檔案、 0 個資料夾");
    EXPECT_EQ(Str(Value(dlg, "size")), "0 KB (0 位元組)");
}

TEST_F(CPropertiesDlgTest, FolderThatCannotBeListedIsNamedInTheCount) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root may list every folder";
    MakeFolder(QStringLiteral("tree/locked"));
    MakeFile(QStringLiteral("tree/locked/hidden"), 7);
    MakeFile(QStringLiteral("tree/seen"), 3);
    const QByteArray locked = Native(Path(QStringLiteral("tree/locked")));
    ASSERT_EQ(chmod(locked.constData(), 0), 0);
    {
        const CPropertiesDlg dlg(Path(QStringLiteral("tree")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.IsCounting(); }, 5000));
        EXPECT_EQ(Str(Value(dlg, "contents")), "1 個檔案、 1 個資料夾（部分資料夾無法讀取）");
        EXPECT_EQ(Str(Value(dlg, "size")), "1 KB (3 位元組)");
    }
    chmod(locked.constData(), 0755);
}

TEST_F(CPropertiesDlgTest, ClosingStopsTheCount) {
    MakeFolder(QStringLiteral("tree/sub"));
    MakeFile(QStringLiteral("tree/sub/file"), 1);
    CPropertiesDlg dlg(Path(QStringLiteral("tree")));
    dlg.show();
    ASSERT_TRUE(dlg.IsCounting());
    dlg.reject();
    EXPECT_FALSE(dlg.IsCounting());
    // Long enough for a walk of two entries to have ended and posted its totals.
    QTest::qWait(300);
    EXPECT_EQ(Str(Value(dlg, "contents")), "計算中…") << "totals reached a closed dialog";
}

TEST_F(CPropertiesDlgTest, LinkShowsItselfAsLinkAndItsTarget) {
    MakeFile(QStringLiteral("data.bin"), 1);
    MakeFolder(QStringLiteral("folder"));
    MakeFile(QStringLiteral("folder/inside"), 50);
    MakeLink(QStringLiteral("data.bin"), QStringLiteral("to-file"));
    MakeLink(Path(QStringLiteral("folder")), QStringLiteral("to-folder"));
    MakeLink(QStringLiteral("missing"), QStringLiteral("dangling"));
    struct SCase {
        const char* pszName;
        QString strRelative;
        QString strTarget;
        const char* pszSize;
    };
    const SCase arrCases[] = {
        {"to a file: the file's size", QStringLiteral("to-file"), QStringLiteral("data.bin"),
         "1 KB (1 位元組)"},
        {"to a folder: not counted", QStringLiteral("to-folder"), Path(QStringLiteral("folder")), "<none>"},
        {"dangling", QStringLiteral("dangling"), QStringLiteral("missing（不存在）"), "<none>"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        const CPropertiesDlg dlg(Path(c.strRelative));
        ASSERT_EQ(dlg.ErrorCode(), 0);
        EXPECT_EQ(Str(Value(dlg, "name")), Str(c.strRelative));
        EXPECT_EQ(Str(Value(dlg, "type")), "符號連結");
        EXPECT_EQ(Str(Value(dlg, "target")), Str(c.strTarget));
        EXPECT_EQ(Str(Value(dlg, "size")), c.pszSize);
        EXPECT_FALSE(dlg.IsCounting());
    }
}

TEST_F(CPropertiesDlgTest, ShowPropertiesOpensAWindowThatGoesAwayWhenClosed) {
    MakeFile(QStringLiteral("shown.txt"), 1);
    QWidget owner;
    ASSERT_TRUE(CPropertiesDlg::ShowProperties(&owner, Path(QStringLiteral("shown.txt"))));
    QPointer<CPropertiesDlg> pDlg = owner.findChild<CPropertiesDlg*>();
    ASSERT_FALSE(pDlg.isNull());
    EXPECT_TRUE(pDlg->isVisible());
    EXPECT_EQ(Str(pDlg->windowTitle()), "shown.txt 內容");
    pDlg->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pDlg.isNull(); }, 5000));
}

TEST_F(CPropertiesDlgTest, PathThatCannotBeReadShowsTheErrorAndNoDialog) {
    MakeFile(QStringLiteral("plain"), 1);
    struct SCase {
        const char* pszName;
        QString strPath;
        int nExpectedError;
    };
    const SCase arrCases[] = {
        {"missing", Path(QStringLiteral("nope")), ENOENT},
        {"below a file", Path(QStringLiteral("plain/x")), ENOTDIR},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        QWidget owner;
        QString strText;
        CModalCloser closer([&](QWidget* pModal) {
            if (auto* pBox = qobject_cast<QMessageBox*>(pModal))
                strText = pBox->text();
        });
        EXPECT_FALSE(CPropertiesDlg::ShowProperties(&owner, c.strPath));
        ASSERT_TRUE(closer.WasShown());
        EXPECT_EQ(Str(strText), Str(QString::fromLocal8Bit(std::strerror(c.nExpectedError))));
        EXPECT_EQ(owner.findChild<CPropertiesDlg*>(), nullptr);
        EXPECT_EQ(CPropertiesDlg(c.strPath).ErrorCode(), c.nExpectedError);
    }
}

} // namespace
