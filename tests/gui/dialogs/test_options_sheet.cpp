#include "dialogs/OptionsSheet.h"
#include "frame/OptionsCommand.h"
#include "panes/FileView.h"
#include "settings/BivaneSettings.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"
#include "transfers/TransferJobs.h"

#include "../util/ModalCloser.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

std::string Str(const QString& str) {
    return str.toStdString();
}

// A memory store that notes every key written, in order, and the flushes; Flush can be made to fail.
class CRecordingStore : public CMemorySettingsStore {
public:
    std::vector<std::string> m_writes;
    int m_nFlushes = 0;
    std::size_t m_nWritesAtLastFlush = 0;
    bool m_bFlushFails = false;

    void WriteInt(std::string_view section, std::string_view key, int nValue) override {
        m_writes.push_back(std::string(section) + "/" + std::string(key));
        CMemorySettingsStore::WriteInt(section, key, nValue);
    }
    void WriteString(std::string_view section, std::string_view key, std::string_view value) override {
        m_writes.push_back(std::string(section) + "/" + std::string(key));
        CMemorySettingsStore::WriteString(section, key, value);
    }
    bool Flush() override {
        ++m_nFlushes;
        m_nWritesAtLastFlush = m_writes.size();
        return !m_bFlushFails;
    }
};

template <class T>
T* Child(QWidget* pParent, const char* pszName) {
    return pParent->findChild<T*>(QLatin1String(pszName));
}

// The nine values of the sheet, as a comparable record.
struct SNine {
    bool bShowSelAlways, bConfirmCopy, bConfirmDelete, bConfirmExit, bConfirmMove, bSelectFolders;
    std::string strEmail;
    bool bPassive, bCloseOnDisconnect;
    bool operator==(const SNine&) const = default;
};

SNine NineOf(const CBivaneSettings& s) {
    return {s.m_bShowSelAlways, s.m_bConfirmCopy, s.m_bConfirmDelete, s.m_bConfirmExit,      s.m_bConfirmMove,
            s.m_bSelectFolders, s.m_strEmail,     s.m_bPassiveMode,   s.m_bCloseOnDisconnect};
}

// What the sheet shows when it opens.
SNine Shown(QWidget* pSheet) {
    const auto Checked = [pSheet](const char* pszName) {
        auto* pCheck = Child<QCheckBox>(pSheet, pszName);
        EXPECT_NE(pCheck, nullptr) << pszName;
        return pCheck != nullptr && pCheck->isChecked();
    };
    auto* pEmail = Child<QLineEdit>(pSheet, "email");
    EXPECT_NE(pEmail, nullptr);
    return {Checked("showSelAlways"),
            Checked("confirmCopy"),
            Checked("confirmDelete"),
            Checked("confirmExit"),
            Checked("confirmMove"),
            Checked("selectFolders"),
            pEmail ? Str(pEmail->text()) : std::string(),
            Checked("passive"),
            Checked("closeOnDisconnect")};
}

// Whether a pane draws its selection while it does not have the focus.
bool ShowsSelectionInactive(const CFileView& pane) {
    const QPalette palette = pane.DetailsView()->palette();
    return palette.color(QPalette::Inactive, QPalette::Highlight) ==
           palette.color(QPalette::Active, QPalette::Highlight);
}

struct SPaneState {
    bool bShowSel, bCopy, bMove, bDelete, bSelectFolders;
    bool operator==(const SPaneState&) const = default;
};

SPaneState StateOf(const CFileView& pane) {
    return {ShowsSelectionInactive(pane), pane.m_bConfirmCopy, pane.m_bConfirmMove, pane.m_bConfirmDelete,
            pane.m_bSelectFolders};
}

void Toggle(QWidget* pSheet, const char* pszName) {
    auto* pCheck = Child<QCheckBox>(pSheet, pszName);
    ASSERT_NE(pCheck, nullptr) << pszName;
    pCheck->click();
}

void TypeEmail(QWidget* pSheet, const QString& strEmail) {
    Child<QTabWidget>(pSheet, "tabs")->setCurrentIndex(1);
    auto* pEmail = Child<QLineEdit>(pSheet, "email");
    ASSERT_NE(pEmail, nullptr);
    pEmail->selectAll();
    QTest::keyClicks(pEmail, strEmail);
}

QAbstractButton* SheetButton(QWidget* pSheet, QDialogButtonBox::StandardButton eButton) {
    auto* pBox = Child<QDialogButtonBox>(pSheet, "buttonBox");
    return pBox != nullptr ? pBox->button(eButton) : nullptr;
}

void ClickOk(QWidget* pSheet) {
    QAbstractButton* pOk = SheetButton(pSheet, QDialogButtonBox::Ok);
    ASSERT_NE(pOk, nullptr);
    pOk->click();
}

class OptionsSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every value differs from its default, so that a value not copied in or out shows.
        m_settings.m_bShowSelAlways = false;
        m_settings.m_bConfirmCopy = true;
        m_settings.m_bConfirmDelete = false;
        m_settings.m_bConfirmExit = true;
        m_settings.m_bConfirmMove = false;
        m_settings.m_bSelectFolders = true;
        m_settings.m_strEmail = "old@example.org";
        m_settings.m_bPassiveMode = true;
        m_settings.m_bCloseOnDisconnect = false;
        m_settings.m_nLeftViewStyle = 2;
        for (CFileView* pPane : {&m_left, &m_right}) {
            pPane->SetShowSelAlways(m_settings.m_bShowSelAlways);
            pPane->m_bConfirmCopy = m_settings.m_bConfirmCopy;
            pPane->m_bConfirmMove = m_settings.m_bConfirmMove;
            pPane->m_bConfirmDelete = m_settings.m_bConfirmDelete;
            pPane->m_bSelectFolders = m_settings.m_bSelectFolders;
        }
    }

    // Runs the sheet with fnAnswer driving it; fails the test when no sheet appeared. A message box
    // that follows the sheet is closed and its text kept in m_strMessage.
    bool Run(const std::function<void(QWidget*)>& fnAnswer) {
        std::unique_ptr<CModalCloser> pAfter;
        m_strMessage.clear();
        CModalCloser closer([&](QWidget* pSheet) {
            pAfter = std::make_unique<CModalCloser>([this](QWidget* pOther) {
                auto* pBox = qobject_cast<QMessageBox*>(pOther);
                m_strMessage = pBox != nullptr ? pBox->text() : pOther->windowTitle();
            });
            fnAnswer(pSheet);
        });
        const bool bOk = RunOptionsSheet(nullptr, m_settings, m_store, m_jobs, {&m_left, &m_right});
        EXPECT_TRUE(closer.WasShown());
        return bOk;
    }

    QString m_strMessage;
    CBivaneSettings m_settings;
    CRecordingStore m_store;
    CTransferJobs m_jobs;
    CFileView m_left;
    CFileView m_right;
};

} // namespace

TEST_F(OptionsSheetTest, AnythingButOkChangesNothing) {
    struct SCase {
        const char* pszName;
        std::function<void(QWidget*)> fnClose;
    };
    const SCase arrCases[] = {
        {"cancel button", [](QWidget* pSheet) { SheetButton(pSheet, QDialogButtonBox::Cancel)->click(); }},
        {"escape", [](QWidget* pSheet) { QTest::keyClick(pSheet, Qt::Key_Escape); }},
        {"window closed", [](QWidget* pSheet) { pSheet->close(); }},
    };
    const SNine before = NineOf(m_settings);
    const SPaneState paneBefore = StateOf(m_left);
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        bool bSheetStillOpen = true;
        const bool bOk = Run([&](QWidget* pSheet) {
            for (const char* pszName : {"showSelAlways", "confirmCopy", "confirmDelete", "confirmExit",
                                        "confirmMove", "selectFolders", "passive", "closeOnDisconnect"})
                Toggle(pSheet, pszName);
            TypeEmail(pSheet, QStringLiteral("new@example.org"));
            Child<QComboBox>(pSheet, "language")->setCurrentIndex(2);
            c.fnClose(pSheet);
            bSheetStillOpen = pSheet->isVisible();
        });
        EXPECT_FALSE(bSheetStillOpen) << "the way of closing did not close the sheet";
        EXPECT_FALSE(bOk);
        EXPECT_EQ(NineOf(m_settings), before);
        EXPECT_EQ(m_settings.m_nLeftViewStyle, 2);
        EXPECT_THAT(m_store.m_writes, ElementsAre());
        EXPECT_EQ(m_store.m_nFlushes, 0);
        EXPECT_EQ(StateOf(m_left), paneBefore);
        EXPECT_EQ(StateOf(m_right), paneBefore);
    }
}

TEST_F(OptionsSheetTest, OkTakesEveryValueWritesTheOptionsAtOnceAndUpdatesBothPanes) {
    SNine shown{};
    const bool bOk = Run([&](QWidget* pSheet) {
        shown = Shown(pSheet);
        for (const char* pszName : {"showSelAlways", "confirmCopy", "confirmDelete", "confirmExit",
                                    "confirmMove", "selectFolders", "passive", "closeOnDisconnect"})
            Toggle(pSheet, pszName);
        TypeEmail(pSheet, QStringLiteral("new@example.org"));
        ClickOk(pSheet);
    });
    EXPECT_TRUE(bOk);
    EXPECT_TRUE(m_strMessage.isEmpty()) << Str(m_strMessage);
    EXPECT_EQ(shown, (SNine{false, true, false, true, false, true, "old@example.org", true, false}))
        << "the sheet opens with the settings' values";
    EXPECT_EQ(NineOf(m_settings),
              (SNine{true, false, true, false, true, false, "new@example.org", false, true}));
    EXPECT_EQ(m_settings.m_nLeftViewStyle, 2) << "nothing but the nine is touched";

    EXPECT_THAT(m_store.m_writes,
                ElementsAre("Settings/ConfirmCopy", "Settings/ConfirmDelete", "Settings/ConfirmExit",
                            "Settings/ConfirmMove", "Settings/ShowSelAlways", "Settings/SelectFolders"));
    EXPECT_EQ(m_store.m_nWritesAtLastFlush, 6u) << "the six are flushed";
    EXPECT_FALSE(ReadSettingFlag(m_store, SettingKeys::ConfirmCopy));
    EXPECT_TRUE(ReadSettingFlag(m_store, SettingKeys::ConfirmDelete));
    EXPECT_FALSE(ReadSettingFlag(m_store, SettingKeys::ConfirmExit));
    EXPECT_TRUE(ReadSettingFlag(m_store, SettingKeys::ConfirmMove));
    EXPECT_TRUE(ReadSettingFlag(m_store, SettingKeys::ShowSelAlways));
    EXPECT_FALSE(ReadSettingFlag(m_store, SettingKeys::SelectFolders));
    for (const SSettingKey* pKey :
         {&SettingKeys::Email, &SettingKeys::PassiveMode, &SettingKeys::CloseOnDisconnect})
        EXPECT_FALSE(m_store.Contains(pKey->pszSection, pKey->pszKey))
            << pKey->pszKey << " waits for the exit";

    const SPaneState expected{true, false, true, true, false};
    EXPECT_EQ(StateOf(m_left), expected);
    EXPECT_EQ(StateOf(m_right), expected);

    // The exit step writes what the sheet kept back.
    m_settings.SaveSettingsAtExit(m_store);
    EXPECT_EQ(ReadSettingString(m_store, SettingKeys::Email), "new@example.org");
    EXPECT_FALSE(ReadSettingFlag(m_store, SettingKeys::PassiveMode));
    EXPECT_TRUE(ReadSettingFlag(m_store, SettingKeys::CloseOnDisconnect));
}

TEST_F(OptionsSheetTest, OnlyTheEmailChangedWritesNoFtpValueAtOnce) {
    const bool bOk = Run([&](QWidget* pSheet) {
        TypeEmail(pSheet, QStringLiteral("anon@example.net"));
        ClickOk(pSheet);
    });
    EXPECT_TRUE(bOk);
    EXPECT_EQ(m_settings.m_strEmail, "anon@example.net");
    // The six are written as they were; the address is not among what went to the store.
    EXPECT_EQ(m_store.Size(), 6u);
    EXPECT_FALSE(m_store.Contains("Settings", "Email"));
    EXPECT_TRUE(ReadSettingFlag(m_store, SettingKeys::ConfirmCopy));
    EXPECT_FALSE(ReadSettingFlag(m_store, SettingKeys::ConfirmDelete));
    EXPECT_TRUE(ReadSettingFlag(m_store, SettingKeys::SelectFolders));
}

TEST_F(OptionsSheetTest, LanguageChoiceIsShownAndWrittenAtOnceWhenChanged) {
    struct SCase {
        const char* pszName;
        const char* pszStored; // nullptr: no value stored
        int nShownIndex;
        int nPick;            // -1: left as shown
        const char* pszAfter; // nullptr: still no value stored
    };
    const SCase arrCases[] = {
        {"nothing stored, untouched", nullptr, 0, -1, nullptr},
        {"nothing stored, English picked", nullptr, 0, 2, "en"},
        {"nothing stored, Chinese picked", nullptr, 0, 1, "zh_TW"},
        {"English stored, system picked", "en", 2, 0, ""},
        {"Chinese stored, shown and kept", "zh_TW", 1, -1, "zh_TW"},
        {"unknown value kept when untouched", "klingon", 0, -1, "klingon"},
        {"unknown value replaced when another is picked", "klingon", 0, 2, "en"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        CRecordingStore store;
        if (c.pszStored != nullptr)
            WriteSetting(store, SettingKeys::Language, std::string(c.pszStored));
        store.m_writes.clear();
        int nShown = -1;
        QStringList arrEntries;
        CModalCloser closer([&](QWidget* pSheet) {
            auto* pCombo = Child<QComboBox>(pSheet, "language");
            ASSERT_NE(pCombo, nullptr);
            nShown = pCombo->currentIndex();
            for (int i = 0; i < pCombo->count() && i < 10; ++i)
                arrEntries << pCombo->itemText(i);
            if (c.nPick >= 0)
                pCombo->setCurrentIndex(c.nPick);
            ClickOk(pSheet);
        });
        ASSERT_TRUE(RunOptionsSheet(nullptr, m_settings, store, m_jobs, {&m_left, &m_right}));
        EXPECT_EQ(nShown, c.nShownIndex);
        EXPECT_EQ(arrEntries, (QStringList{QStringLiteral("依照系統設定"), QStringLiteral("中文（繁體）"),
                                           QStringLiteral("English")}));
        if (c.pszAfter == nullptr) {
            EXPECT_FALSE(store.Contains("Settings", "Language"));
        } else {
            EXPECT_EQ(ReadSettingString(store, SettingKeys::Language), c.pszAfter);
        }
        const bool bWritten =
            std::count(store.m_writes.begin(), store.m_writes.end(), "Settings/Language") == 1;
        const bool bChanged = c.nPick >= 0 && c.nPick != c.nShownIndex;
        EXPECT_EQ(bWritten, bChanged);
        EXPECT_EQ(store.m_nWritesAtLastFlush, store.m_writes.size()) << "everything written is flushed";
    }
}

// The language is a setting of the whole program, not of FTP connections.
TEST_F(OptionsSheetTest, InterfaceLanguageIsOnTheGeneralPage) {
    QStringList arrPagesOf;
    Run([&](QWidget* pSheet) {
        auto* pTabs = Child<QTabWidget>(pSheet, "tabs");
        ASSERT_NE(pTabs, nullptr);
        QWidget* pCombo = Child<QComboBox>(pSheet, "language");
        QLabel* pLabel = nullptr;
        for (auto* pCandidate : pSheet->findChildren<QLabel*>())
            if (pCandidate->buddy() == pCombo)
                pLabel = pCandidate;
        for (QWidget* pWidget :
             {pCombo, static_cast<QWidget*>(pLabel), Child<QWidget>(pSheet, "languageNote")}) {
            QString strPage = QStringLiteral("(none)");
            for (int i = 0; i < pTabs->count() && pWidget != nullptr; ++i)
                if (pTabs->widget(i)->isAncestorOf(pWidget))
                    strPage = pTabs->tabText(i);
            arrPagesOf << strPage;
        }
        QTest::keyClick(pSheet, Qt::Key_Escape);
    });
    EXPECT_EQ(Str(arrPagesOf.join(QStringLiteral(" | "))), "ㄧ般 | ㄧ般 | ㄧ般")
        << "the choice, its label and its note";
}

TEST_F(OptionsSheetTest, ShowsTheTextsOfBothPagesAndNoApply) {
    QString strTitle;
    QStringList arrTabs;
    std::set<std::string> setTexts;
    std::vector<std::string> arrButtons;
    Run([&](QWidget* pSheet) {
        strTitle = pSheet->windowTitle();
        auto* pTabs = Child<QTabWidget>(pSheet, "tabs");
        ASSERT_NE(pTabs, nullptr);
        for (int i = 0; i < pTabs->count() && i < 10; ++i)
            arrTabs << pTabs->tabText(i);
        for (auto* pCheck : pSheet->findChildren<QCheckBox*>())
            setTexts.insert(Str(pCheck->text()));
        for (auto* pGroup : pSheet->findChildren<QGroupBox*>())
            setTexts.insert(Str(pGroup->title()));
        for (auto* pLabel : pSheet->findChildren<QLabel*>())
            setTexts.insert(Str(pLabel->text()));
        for (auto* pButton : Child<QDialogButtonBox>(pSheet, "buttonBox")->buttons())
            arrButtons.push_back(Str(pButton->text()));
        QTest::keyClick(pSheet, Qt::Key_Escape);
    });
    EXPECT_EQ(Str(strTitle), "設定");
    EXPECT_EQ(arrTabs, (QStringList{QStringLiteral("ㄧ般"), QStringLiteral("FTP 連線")}));
    for (const char* pszText :
         {"切換視窗時保留項目選取狀態", "複製(&C)", "刪除(&D)", "結束程式(&X)", "重新命名/搬移(&R)",
          "群組選取對象包括資料夾", "確認訊息", "工作視窗", "匿名存取", "ㄧ般",
          "Email:", "使用被動模式(PASV)", "離線後關閉 FTP 檔案檢視", "介面語言：", "下次啟動程式時生效"})
        EXPECT_EQ(setTexts.count(pszText), 1u) << pszText;
    // Qt's own OK and Cancel, which its Chinese translation calls "確定" and "取消".
    QDialogButtonBox reference(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_THAT(arrButtons,
                ::testing::UnorderedElementsAre(Str(reference.button(QDialogButtonBox::Ok)->text()),
                                                Str(reference.button(QDialogButtonBox::Cancel)->text())));
}

TEST_F(OptionsSheetTest, AFailedWriteIsReportedAndTheValuesStillHold) {
    m_store.m_bFlushFails = true;
    const bool bOk = Run([&](QWidget* pSheet) {
        Toggle(pSheet, "confirmExit");
        Toggle(pSheet, "selectFolders");
        ClickOk(pSheet);
    });
    EXPECT_TRUE(bOk);
    EXPECT_EQ(Str(m_strMessage), "設定無法寫入，這些變更只在這次執行中有效。");
    EXPECT_FALSE(m_settings.m_bConfirmExit);
    EXPECT_FALSE(m_left.m_bSelectFolders);
    EXPECT_FALSE(m_right.m_bSelectFolders);
}

// The keep-alive interval, the limit of slow replies and the two transfer switches: shown as the
// settings hold them, taken back on OK, and written with the other FTP values at exit.
TEST_F(OptionsSheetTest, KeepAliveAndTransferSwitchesGoBackIntoTheSettings) {
    m_settings.m_nKeepAlive = 45;
    m_settings.m_nSlowReplyTimeout = 90;
    m_settings.m_bVerifyTransfers = true;
    m_settings.m_bKeepFileTimes = false;
    int nShownKeepAlive = -1;
    int nShownSlowReply = -1;
    bool bShownVerify = false;
    bool bShownTimes = true;
    const bool bOk = Run([&](QWidget* pSheet) {
        auto* pKeepAlive = Child<QSpinBox>(pSheet, "keepAlive");
        nShownKeepAlive = pKeepAlive->value();
        bShownVerify = Child<QCheckBox>(pSheet, "verifyTransfers")->isChecked();
        bShownTimes = Child<QCheckBox>(pSheet, "keepFileTimes")->isChecked();
        pKeepAlive->setValue(0);
        auto* pSlowReply = Child<QSpinBox>(pSheet, "slowReplyTimeout");
        nShownSlowReply = pSlowReply->value();
        pSlowReply->setValue(300);
        Toggle(pSheet, "verifyTransfers");
        Toggle(pSheet, "keepFileTimes");
        Child<QSpinBox>(pSheet, "maxParallelJobs")->setValue(3);
        ClickOk(pSheet);
    });
    EXPECT_TRUE(bOk);
    EXPECT_EQ(m_settings.m_nMaxParallelJobs, 3);
    EXPECT_EQ(m_jobs.MaxParallel(), 3) << "the limit holds for the jobs at once";
    EXPECT_EQ(nShownKeepAlive, 45);
    EXPECT_EQ(nShownSlowReply, 90);
    EXPECT_EQ(m_settings.m_nSlowReplyTimeout, 300);
    EXPECT_TRUE(bShownVerify);
    EXPECT_FALSE(bShownTimes);
    EXPECT_EQ(m_settings.m_nKeepAlive, 0);
    EXPECT_FALSE(m_settings.m_bVerifyTransfers);
    EXPECT_TRUE(m_settings.m_bKeepFileTimes);
    for (const SSettingKey* pKey : {&SettingKeys::KeepAlive, &SettingKeys::SlowReplyTimeout,
                                    &SettingKeys::VerifyTransfers, &SettingKeys::KeepFileTimes})
        EXPECT_FALSE(m_store.Contains(pKey->pszSection, pKey->pszKey))
            << pKey->pszKey << " waits for the exit";
    m_settings.SaveSettingsAtExit(m_store);
    EXPECT_EQ(ReadSettingInt(m_store, SettingKeys::KeepAlive), 0);
    EXPECT_EQ(ReadSettingInt(m_store, SettingKeys::SlowReplyTimeout), 300);
    EXPECT_FALSE(ReadSettingFlag(m_store, SettingKeys::VerifyTransfers));
    EXPECT_TRUE(ReadSettingFlag(m_store, SettingKeys::KeepFileTimes));
}
