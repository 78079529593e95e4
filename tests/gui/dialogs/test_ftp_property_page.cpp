#include "dialogs/FtpPropertyPage.h"

#include "../util/ModalCloser.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::string Str(const QString& str) {
    return str.toStdString();
}

template <class T>
T* Child(QWidget* pParent, const char* pszName) {
    return pParent->findChild<T*>(QLatin1String(pszName));
}

QImage FolderImage() {
    return QFileIconProvider().icon(QFileIconProvider::Folder).pixmap(32).toImage();
}

QImage IconImage(CFtpPropertyPage& page) {
    auto* pIcon = Child<QLabel>(&page, "icon");
    EXPECT_NE(pIcon, nullptr);
    return pIcon != nullptr ? pIcon->pixmap().toImage() : QImage();
}

// Makes a folder of the temporary directory the current one for the life of the object, so that a
// look-up of a bare name on the disk would find what lies there.
class CScopedCurrentDir {
public:
    explicit CScopedCurrentDir(const QString& strDir) : m_strOld(QDir::currentPath()) {
        EXPECT_TRUE(QDir::setCurrent(strDir));
    }
    ~CScopedCurrentDir() { QDir::setCurrent(m_strOld); }

private:
    QString m_strOld;
};

} // namespace

TEST(FtpPropertyPage, IconFollowsTheListingNotTheLocalDisk) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("docs")));
    CScopedCurrentDir current(dir.path());
    ASSERT_FALSE(FolderImage().isNull());

    struct SCase {
        const char* pszName;
        bool bFolder;
        bool bFolderIcon;
    };
    const SCase arrCases[] = {
        // A remote folder that exists nowhere here, with a name that looks like a document.
        {"no-such-folder.pdf", true, true},
        {"upload", true, true},
        // A remote file named like a local folder in the current directory.
        {"docs", false, false},
        {"readme.txt", false, false},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        CFtpPropertyPage page;
        page.m_bFolder = c.bFolder;
        page.m_strName = QString::fromLatin1(c.pszName);
        page.UpdateControls();
        const QImage image = IconImage(page);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image == FolderImage(), c.bFolderIcon);
    }
}

TEST(FtpPropertyPage, DialogShowsTheValuesReadOnlyAndTheNoteInPlaceOfPermissions) {
    CFtpPropertiesDlg dlg;
    CFtpPropertyPage* pPage = dlg.Page();
    pPage->m_bFolder = false;
    pPage->m_strName = QStringLiteral("report 2024.txt");
    pPage->m_strLocation = QStringLiteral("ftp://127.0.0.1/pub/report 2024.txt");
    pPage->m_strModified = QStringLiteral("2024/05/01 12:34:56");
    pPage->m_strType = QStringLiteral("Plain text document");
    pPage->m_strSize = QStringLiteral("5 KB (5,000 位元組)");

    struct SShown {
        QString strTitle, strName, strLocation, strModified, strType, strSize, strNote;
        bool bAllReadOnly = false;
        bool bPermissionsExist = false, bPermissionsVisible = true, bNoteVisible = false;
        int nPermissionBoxes = 0;
        QStringList arrButtons;
    } shown;
    CModalCloser closer([&](QWidget* pDialog) {
        shown.strTitle = pDialog->windowTitle();
        shown.bAllReadOnly = true;
        for (const char* pszName : {"name", "location", "modified", "type", "size", "permissionNote"}) {
            auto* pEdit = Child<QLineEdit>(pDialog, pszName);
            ASSERT_NE(pEdit, nullptr) << pszName;
            shown.bAllReadOnly = shown.bAllReadOnly && pEdit->isReadOnly();
        }
        shown.strName = Child<QLineEdit>(pDialog, "name")->text();
        shown.strLocation = Child<QLineEdit>(pDialog, "location")->text();
        shown.strModified = Child<QLineEdit>(pDialog, "modified")->text();
        shown.strType = Child<QLineEdit>(pDialog, "type")->text();
        shown.strSize = Child<QLineEdit>(pDialog, "size")->text();
        if (auto* pGrid = Child<QWidget>(pDialog, "permissions")) {
            shown.bPermissionsExist = true;
            shown.bPermissionsVisible = pGrid->isVisible();
            shown.nPermissionBoxes = static_cast<int>(pGrid->findChildren<QCheckBox*>().size());
        }
        if (auto* pNote = Child<QLineEdit>(pDialog, "permissionNote")) {
            shown.strNote = pNote->text();
            shown.bNoteVisible = pNote->isVisible();
        }
        for (auto* pButton : pDialog->findChild<QDialogButtonBox*>()->buttons())
            shown.arrButtons << pButton->text();
    });
    dlg.exec();
    ASSERT_TRUE(closer.WasShown());
    EXPECT_EQ(Str(shown.strTitle), "report 2024.txt 內容");
    EXPECT_EQ(Str(shown.strName), "report 2024.txt");
    EXPECT_EQ(Str(shown.strLocation), "ftp://127.0.0.1/pub/report 2024.txt");
    EXPECT_EQ(Str(shown.strModified), "2024/05/01 12:34:56");
    EXPECT_EQ(Str(shown.strType), "Plain text document");
    EXPECT_EQ(Str(shown.strSize), "5 KB (5,000 位元組)");
    EXPECT_TRUE(shown.bAllReadOnly) << "nothing is read back, so nothing may look editable";
    EXPECT_TRUE(shown.bPermissionsExist);
    EXPECT_FALSE(shown.bPermissionsVisible);
    EXPECT_EQ(shown.nPermissionBoxes, 9);
    EXPECT_TRUE(shown.bNoteVisible);
    EXPECT_EQ(Str(shown.strNote), "伺服器不支援檔案權限變更");
    EXPECT_EQ(shown.arrButtons,
              QStringList{QDialogButtonBox(QDialogButtonBox::Close).buttons().front()->text()});
}
