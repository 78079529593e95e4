#include "dialogs/ReplaceDlg.h"

#include "../util/ModalCloser.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string Str(const QString& str) {
    return str.toStdString();
}

const char* const kButtons[] = {"yes", "yesAll", "no", "cancel"};

QPushButton* Button(QWidget* pDialog, const char* pszName) {
    return pDialog->findChild<QPushButton*>(QLatin1String(pszName));
}

void Fill(CReplaceDlg& dlg, int nFilesLeft) {
    dlg.m_strFileName = QStringLiteral("report.txt");
    dlg.m_nFilesLeft = nFilesLeft;
    dlg.m_strExistingFile = QStringLiteral("report.txt (1,024 位元組)\r\n2024/05/01 10:00");
    dlg.m_strNewFile = QStringLiteral("report.txt (2,048 位元組)\r\n2024/06/01 11:30");
}

TEST(ReplaceDlg, EachAnswerGivesItsResult) {
    using Answer_t = std::function<void(QWidget*)>;
    auto Click = [](const char* pszName) -> Answer_t {
        return [pszName](QWidget* pDialog) {
            QPushButton* pButton = Button(pDialog, pszName);
            ASSERT_NE(pButton, nullptr) << pszName;
            ASSERT_TRUE(pButton->isVisible()) << pszName;
            QTest::mouseClick(pButton, Qt::LeftButton);
        };
    };
    auto Key = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) -> Answer_t {
        return [key, modifiers](QWidget* pDialog) {
            // Mnemonics are shortcuts of the active window only.
            pDialog->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(pDialog));
            QTest::keyClick(pDialog, key, modifiers);
            // A mnemonic clicks its button a moment after the key.
            (void)QTest::qWaitFor([pDialog] { return !pDialog->isVisible(); }, 1000);
        };
    };
    struct SCase {
        const char* pszName;
        int nFilesLeft;
        Answer_t fnAnswer;
        int nExpected;
    };
    const SCase arrCases[] = {
        {"yes", 3, Click("yes"), REPLACE_YES},
        {"yes to all", 3, Click("yesAll"), REPLACE_YES_ALL},
        {"no", 3, Click("no"), REPLACE_NO},
        {"cancel", 3, Click("cancel"), REPLACE_CANCEL},
        {"escape", 3, Key(Qt::Key_Escape), REPLACE_CANCEL},
        {"close box", 3, [](QWidget* pDialog) { pDialog->close(); }, REPLACE_CANCEL},
        {"alt+a", 3, Key(Qt::Key_A, Qt::AltModifier), REPLACE_YES_ALL},
        {"alt+n", 3, Key(Qt::Key_N, Qt::AltModifier), REPLACE_NO},
        {"enter takes yes", 3, Key(Qt::Key_Return), REPLACE_YES},
        {"last file, yes", 1, Click("yes"), REPLACE_YES},
        {"last file, no", 1, Click("no"), REPLACE_NO},
        {"last file, escape", 1, Key(Qt::Key_Escape), REPLACE_CANCEL},
        // The hidden buttons' mnemonics must not answer either.
        {"last file, alt+a is nothing", 1,
         [](QWidget* pDialog) {
             pDialog->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(pDialog));
             QTest::keyClick(pDialog, Qt::Key_A, Qt::AltModifier);
             QTest::keyClick(pDialog, Qt::Key_C, Qt::AltModifier);
             QTest::qWait(300);
             ASSERT_TRUE(pDialog->isVisible()) << "a hidden button answered";
             QTest::mouseClick(Button(pDialog, "no"), Qt::LeftButton);
         },
         REPLACE_NO},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        CReplaceDlg dlg;
        Fill(dlg, c.nFilesLeft);
        CModalCloser closer([&](QWidget* pDialog) { c.fnAnswer(pDialog); });
        const int nResult = dlg.exec();
        ASSERT_TRUE(closer.WasShown());
        EXPECT_EQ(nResult, c.nExpected);
    }
}

TEST(ReplaceDlg, ShowsTheNameAndBothDescriptionsOnTwoLines) {
    CReplaceDlg dlg;
    Fill(dlg, 2);
    dlg.m_strFileName = QStringLiteral("R&D <b>.txt");
    std::map<std::string, std::string> texts;
    bool bIcons = false;
    CModalCloser closer([&](QWidget* pDialog) {
        for (const char* pszName : {"message", "existingFile", "newFile"}) {
            auto* pLabel = pDialog->findChild<QLabel*>(QLatin1String(pszName));
            ASSERT_NE(pLabel, nullptr) << pszName;
            EXPECT_EQ(pLabel->textFormat(), Qt::PlainText) << pszName;
            texts[pszName] = Str(pLabel->text());
        }
        auto* pExistingIcon = pDialog->findChild<QLabel*>(QStringLiteral("existingIcon"));
        auto* pNewIcon = pDialog->findChild<QLabel*>(QStringLiteral("newIcon"));
        ASSERT_NE(pExistingIcon, nullptr);
        ASSERT_NE(pNewIcon, nullptr);
        bIcons = !pExistingIcon->pixmap().isNull() && !pNewIcon->pixmap().isNull();
    });
    dlg.exec();
    ASSERT_TRUE(closer.WasShown());
    EXPECT_EQ(texts["message"], "資料夾已存在同名檔案 'R&D <b>.txt'");
    EXPECT_EQ(texts["existingFile"], "report.txt (1,024 位元組)\n2024/05/01 10:00");
    EXPECT_EQ(texts["newFile"], "report.txt (2,048 位元組)\n2024/06/01 11:30");
    EXPECT_TRUE(bIcons);
}

TEST(ReplaceDlg, LastFileOffersOnlyYesAndNoWhereNoAndCancelStood) {
    struct SLayout {
        std::map<std::string, bool> visible;
        std::map<std::string, QRect> geometry;
    };
    auto Run = [](int nFilesLeft) {
        SLayout layout;
        CReplaceDlg dlg;
        Fill(dlg, nFilesLeft);
        CModalCloser closer([&](QWidget* pDialog) {
            for (const char* pszName : kButtons) {
                QPushButton* pButton = Button(pDialog, pszName);
                ASSERT_NE(pButton, nullptr) << pszName;
                layout.visible[pszName] = pButton->isVisible();
                layout.geometry[pszName] = pButton->geometry();
            }
        });
        dlg.exec();
        EXPECT_TRUE(closer.WasShown());
        return layout;
    };
    const SLayout many = Run(5);
    const SLayout last = Run(1);
    for (const char* pszName : kButtons) {
        SCOPED_TRACE(pszName);
        EXPECT_TRUE(many.visible.at(pszName));
    }
    EXPECT_TRUE(last.visible.at("yes"));
    EXPECT_TRUE(last.visible.at("no"));
    EXPECT_FALSE(last.visible.at("yesAll"));
    EXPECT_FALSE(last.visible.at("cancel"));
    // Left to right as the user reads them, and right-aligned.
    EXPECT_LT(many.geometry.at("yes").x(), many.geometry.at("yesAll").x());
    EXPECT_LT(many.geometry.at("yesAll").x(), many.geometry.at("no").x());
    EXPECT_LT(many.geometry.at("no").x(), many.geometry.at("cancel").x());
    EXPECT_EQ(last.geometry.at("yes"), many.geometry.at("no"));
    EXPECT_EQ(last.geometry.at("no"), many.geometry.at("cancel"));
}

} // namespace
