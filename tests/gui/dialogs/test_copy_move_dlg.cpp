#include "dialogs/CopyMoveDlg.h"
#include "util/ShellHelpers.h"

#include "../util/ModalCloser.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

std::string Str(const QString& str) {
    return str.toStdString();
}

struct SKind {
    const char* pszName;
    std::function<std::unique_ptr<CCopyMoveDlg>()> fnMake;
    const char* pszTitle;
};

const SKind kKinds[] = {
    {"copy", [] { return std::unique_ptr<CCopyMoveDlg>(new CCopyDlg); }, "複製"},
    {"move", [] { return std::unique_ptr<CCopyMoveDlg>(new CMoveDlg); }, "重新命名/搬移"},
};

template <class T>
T* Child(QWidget* pDialog, const char* pszName) {
    return pDialog->findChild<T*>(QLatin1String(pszName));
}

TEST(CopyMoveDlg, OkTakesTheEditedTargetAndCancelKeepsIt) {
    using Answer_t = std::function<void(QWidget*)>;
    const Answer_t fnTypeAndClickOk = [](QWidget* pDialog) {
        auto* pTarget = Child<QLineEdit>(pDialog, "target");
        ASSERT_NE(pTarget, nullptr);
        pTarget->selectAll();
        QTest::keyClicks(pTarget, QStringLiteral("/dst/new"));
        QTest::mouseClick(Child<QPushButton>(pDialog, "ok"), Qt::LeftButton);
    };
    const Answer_t fnTypeAndEnter = [](QWidget* pDialog) {
        auto* pTarget = Child<QLineEdit>(pDialog, "target");
        ASSERT_NE(pTarget, nullptr);
        pTarget->selectAll();
        QTest::keyClicks(pTarget, QStringLiteral("/dst/new"));
        QTest::keyClick(pTarget, Qt::Key_Return);
    };
    const Answer_t fnTypeAndCancel = [](QWidget* pDialog) {
        auto* pTarget = Child<QLineEdit>(pDialog, "target");
        ASSERT_NE(pTarget, nullptr);
        pTarget->selectAll();
        QTest::keyClicks(pTarget, QStringLiteral("/dst/new"));
        QTest::mouseClick(Child<QPushButton>(pDialog, "cancel"), Qt::LeftButton);
    };
    const Answer_t fnTypeAndEscape = [](QWidget* pDialog) {
        auto* pTarget = Child<QLineEdit>(pDialog, "target");
        ASSERT_NE(pTarget, nullptr);
        QTest::keyClicks(pTarget, QStringLiteral("/dst/new"));
        QTest::keyClick(pTarget, Qt::Key_Escape);
    };
    struct SCase {
        const char* pszName;
        Answer_t fnAnswer;
        int nResult;
        const char* pszTarget;
    };
    const SCase arrCases[] = {
        {"ok", fnTypeAndClickOk, QDialog::Accepted, "/dst/new"},
        {"enter", fnTypeAndEnter, QDialog::Accepted, "/dst/new"},
        {"cancel", fnTypeAndCancel, QDialog::Rejected, "/dst"},
        {"escape", fnTypeAndEscape, QDialog::Rejected, "/dst"},
    };
    for (const SKind& kind : kKinds) {
        for (const SCase& c : arrCases) {
            SCOPED_TRACE(std::string(kind.pszName) + ", " + c.pszName);
            std::unique_ptr<CCopyMoveDlg> pDlg = kind.fnMake();
            pDlg->m_strSource = QStringLiteral("a.txt, b.txt");
            pDlg->m_strTarget = QStringLiteral("/dst");
            QString strTitle;
            QString strShownSource;
            QString strShownTarget;
            bool bSourceReadOnly = false;
            bool bChecked = true;
            CModalCloser closer([&](QWidget* pDialog) {
                strTitle = pDialog->windowTitle();
                auto* pSource = Child<QLineEdit>(pDialog, "source");
                auto* pTarget = Child<QLineEdit>(pDialog, "target");
                auto* pCheck = Child<QCheckBox>(pDialog, "includeSubfolders");
                ASSERT_NE(pSource, nullptr);
                ASSERT_NE(pTarget, nullptr);
                ASSERT_NE(pCheck, nullptr);
                strShownSource = pSource->text();
                strShownTarget = pTarget->text();
                bSourceReadOnly = pSource->isReadOnly();
                bChecked = pCheck->isChecked();
                // Typing into the source changes nothing.
                QTest::keyClicks(pSource, QStringLiteral("zz"));
                EXPECT_EQ(Str(pSource->text()), "a.txt, b.txt");
                c.fnAnswer(pDialog);
            });
            const int nResult = pDlg->exec();
            ASSERT_TRUE(closer.WasShown());
            EXPECT_EQ(Str(strTitle), kind.pszTitle);
            EXPECT_EQ(Str(strShownSource), "a.txt, b.txt");
            EXPECT_EQ(Str(strShownTarget), "/dst");
            EXPECT_TRUE(bSourceReadOnly);
            EXPECT_FALSE(bChecked);
            EXPECT_EQ(nResult, c.nResult);
            EXPECT_EQ(Str(pDlg->m_strTarget), c.pszTarget);
            EXPECT_EQ(Str(pDlg->m_strSource), "a.txt, b.txt");
        }
    }
}

TEST(CopyMoveDlg, TheCheckBoxIsReadBackOnOk) {
    for (const SKind& kind : kKinds) {
        SCOPED_TRACE(kind.pszName);
        std::unique_ptr<CCopyMoveDlg> pDlg = kind.fnMake();
        pDlg->m_bOfferSubfolders = true;
        EXPECT_FALSE(pDlg->m_bIncludeSubfolders);
        CModalCloser closer([](QWidget* pDialog) {
            auto* pCheck = Child<QCheckBox>(pDialog, "includeSubfolders");
            ASSERT_NE(pCheck, nullptr);
            // On the box itself: the widget spans the row, its middle may be past the text.
            QTest::mouseClick(pCheck, Qt::LeftButton, {}, QPoint(8, pCheck->height() / 2));
            QTest::mouseClick(Child<QPushButton>(pDialog, "ok"), Qt::LeftButton);
        });
        EXPECT_EQ(pDlg->exec(), QDialog::Accepted);
        EXPECT_TRUE(pDlg->m_bIncludeSubfolders);
    }
}

TEST(CopyMoveDlg, BrowseStartsInTheTypedFolderAndTakesOnlyAChoice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("typed")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("chosen")));
    const QString strTyped = dir.filePath(QStringLiteral("typed"));
    const QString strChosen = dir.filePath(QStringLiteral("chosen"));
    struct SCase {
        const char* pszName;
        bool bChoose;
        QString strExpected;
    };
    const SCase arrCases[] = {
        {"a folder chosen", true, strChosen},
        {"chooser cancelled", false, strTyped},
    };
    for (const SKind& kind : kKinds) {
        for (const SCase& c : arrCases) {
            SCOPED_TRACE(std::string(kind.pszName) + ", " + c.pszName);
            std::unique_ptr<CCopyMoveDlg> pDlg = kind.fnMake();
            pDlg->m_strTarget = dir.path();
            pDlg->m_browseOptions = QFileDialog::DontUseNativeDialog;
            QString strChooserTitle;
            QString strChooserStart;
            QString strAfterBrowse;
            bool bChooserShown = false;
            CModalCloser closer([&](QWidget* pDialog) {
                auto* pTarget = Child<QLineEdit>(pDialog, "target");
                auto* pBrowse = Child<QPushButton>(pDialog, "browse");
                ASSERT_NE(pTarget, nullptr);
                ASSERT_NE(pBrowse, nullptr);
                pTarget->setText(strTyped);
                CModalCloser chooser([&](QWidget* pModal) {
                    auto* pChooser = qobject_cast<QFileDialog*>(pModal);
                    ASSERT_NE(pChooser, nullptr) << "the modal window is not a file dialog";
                    strChooserTitle = pChooser->windowTitle();
                    strChooserStart = pChooser->directory().absolutePath();
                    if (c.bChoose) {
                        pChooser->setDirectory(strChosen);
                        static_cast<QDialog*>(pChooser)->accept();
                    } else {
                        pChooser->reject();
                    }
                });
                QTest::mouseClick(pBrowse, Qt::LeftButton);
                bChooserShown = chooser.WasShown();
                strAfterBrowse = pTarget->text();
                // The dialog is still open for the user to confirm.
                EXPECT_TRUE(pDialog->isVisible());
                QTest::mouseClick(Child<QPushButton>(pDialog, "ok"), Qt::LeftButton);
            });
            const int nResult = pDlg->exec();
            ASSERT_TRUE(closer.WasShown());
            ASSERT_TRUE(bChooserShown);
            EXPECT_EQ(Str(strChooserTitle), Str(BrowseForFolderTitle()));
            EXPECT_EQ(Str(strChooserStart), Str(strTyped));
            EXPECT_EQ(Str(QDir::cleanPath(strAfterBrowse)), Str(c.strExpected));
            EXPECT_EQ(nResult, QDialog::Accepted);
            EXPECT_EQ(Str(QDir::cleanPath(pDlg->m_strTarget)), Str(c.strExpected));
        }
    }
}

// Nothing in the panes reads the box (their copies take whole trees): it is shown only when offered.
TEST(CopyMoveDlg, TheSubfolderBoxIsShownOnlyWhenOffered) {
    for (const SKind& kind : kKinds) {
        for (const bool bOffered : {false, true}) {
            SCOPED_TRACE(std::string(kind.pszName) + (bOffered ? " offered" : " not offered"));
            std::unique_ptr<CCopyMoveDlg> pDlg = kind.fnMake();
            pDlg->m_bOfferSubfolders = bOffered;
            bool bVisible = !bOffered;
            CModalCloser closer([&](QWidget* pDialog) {
                auto* pCheck = Child<QCheckBox>(pDialog, "includeSubfolders");
                ASSERT_NE(pCheck, nullptr);
                bVisible = pCheck->isVisible();
                QTest::keyClick(pDialog, Qt::Key_Escape);
            });
            pDlg->exec();
            ASSERT_TRUE(closer.WasShown());
            EXPECT_EQ(bVisible, bOffered);
        }
    }
}

} // namespace
