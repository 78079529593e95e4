#include "frame/CustomizableToolBar.h"
#include "frame/CustomizeToolbarDlg.h"
#include "frame/ToolbarIcons.h"
#include "settings/SettingsStore.h"

#include "../util/EventWait.h"
#include "../util/ModalCloser.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kSection = "ToolbarState";

std::vector<std::uint8_t> Bytes(const std::string& str) {
    return {str.begin(), str.end()};
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Some of the main window's buttons, with their strings as the main window gives them: the prompt in
// the status tip, the short text in the tool tip (the main window's string table).
class CustomizableToolBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pUp = Make("upOneLevel", "上一層(&U)", "往上一層", "上一層", EToolbarIcon::UpOneLevel);
        m_pCopy = Make("copyTo", "複製(&C)", "複製到", "複製到", EToolbarIcon::CopyTo);
        m_pMove = Make("moveTo", "搬移(&M)", "搬移到", "搬移到", EToolbarIcon::MoveTo);
        m_pDelete = Make("delete", "永久刪除(&D)", "永久刪除選取的項目", "永久刪除", EToolbarIcon::Delete);
        m_pProperties =
            Make("properties", "內容(&P)", "顯示選取項目的屬性內容", "內容", EToolbarIcon::Properties);
        m_pView = Make("changeView", "檢視(&V)", "變更項目檢視的方式", "檢視", EToolbarIcon::ChangeView);
        m_pRefresh = Make("refresh", "重新整理(&R)", "重新整理", "重新整理", EToolbarIcon::Refresh);
        m_arrDefault = {m_pUp,   nullptr,       m_pCopy, m_pMove, m_pDelete,
                        nullptr, m_pProperties, m_pView, nullptr, m_pRefresh};
        m_pToolBar = new CCustomizableToolBar(&m_window);
        m_window.addToolBar(m_pToolBar);
        m_pToolBar->SetDefaultActions(m_arrDefault);

        m_pViewMenu = new QMenu(&m_window);
        m_pViewMenu->setObjectName(QStringLiteral("viewStyleMenu"));
        m_pViewMenu->addAction(QStringLiteral("大圖示(&G)"));
        m_pViewMenu->addAction(QStringLiteral("小圖示(&M)"));
        m_pViewMenu->addAction(QStringLiteral("清單(&L)"));
        m_pViewMenu->addAction(QStringLiteral("詳細資料(&D)"));
    }

    QAction* Make(const char* pszName, const char* pszText, const char* pszPrompt, const char* pszTip,
                  EToolbarIcon eIcon) {
        auto* pAction = new QAction(ToolbarIcon(eIcon), QString::fromUtf8(pszText), &m_window);
        pAction->setObjectName(QString::fromUtf8(pszName));
        pAction->setStatusTip(QString::fromUtf8(pszPrompt));
        pAction->setToolTip(QString::fromUtf8(pszTip));
        m_window.addAction(pAction);
        return pAction;
    }

    // The toolbar's own actions without its separators, which must follow the layout.
    QList<QAction*> ShownButtons() const {
        QList<QAction*> arrButtons;
        for (QAction* pAction : m_pToolBar->actions()) {
            if (!pAction->isSeparator())
                arrButtons.append(pAction);
        }
        return arrButtons;
    }
    static QList<QAction*> ButtonsOf(const QList<QAction*>& arrLayout) {
        QList<QAction*> arrButtons;
        for (QAction* pAction : arrLayout) {
            if (pAction)
                arrButtons.append(pAction);
        }
        return arrButtons;
    }
    int SeparatorsShown() const {
        int n = 0;
        for (QAction* pAction : m_pToolBar->actions())
            n += pAction->isSeparator() ? 1 : 0;
        return n;
    }
    void ExpectShows(const QList<QAction*>& arrLayout) const {
        EXPECT_EQ(m_pToolBar->Layout(), arrLayout);
        EXPECT_EQ(ShownButtons(), ButtonsOf(arrLayout));
        EXPECT_EQ(SeparatorsShown(), arrLayout.count(nullptr));
    }

    void Show() {
        m_window.resize(900, 300);
        m_window.show();
        m_pToolBar->layout()->activate();
        QApplication::processEvents();
    }
    QSize ButtonSize(QAction* pAction) {
        m_pToolBar->layout()->activate();
        QApplication::processEvents();
        return m_pToolBar->ButtonFor(pAction)->size();
    }

    QMainWindow m_window;
    CCustomizableToolBar* m_pToolBar = nullptr;
    QMenu* m_pViewMenu = nullptr;
    QAction* m_pUp = nullptr;
    QAction* m_pCopy = nullptr;
    QAction* m_pMove = nullptr;
    QAction* m_pDelete = nullptr;
    QAction* m_pProperties = nullptr;
    QAction* m_pView = nullptr;
    QAction* m_pRefresh = nullptr;
    QList<QAction*> m_arrDefault;
};

struct SLabelCase {
    const char* pszName;
    const char* pszString;
    const char* pszLabel;
};

class ButtonLabelTest : public ::testing::TestWithParam<SLabelCase> {};

TEST_P(ButtonLabelTest, IsThePartAfterTheFirstLineBreak) {
    EXPECT_EQ(ButtonLabel(QString::fromUtf8(GetParam().pszString)), QString::fromUtf8(GetParam().pszLabel));
}

INSTANTIATE_TEST_SUITE_P(Cases, ButtonLabelTest,
                         ::testing::Values(SLabelCase{"WithLineBreak", "顯示或隱藏工具列\n工具列", "工具列"},
                                           SLabelCase{"WithoutLineBreak", "依名稱排序", "依名稱排序"},
                                           SLabelCase{"Empty", "", ""},
                                           SLabelCase{"OnlyTheFirstBreakCounts", "a\nb\nc", "b\nc"},
                                           SLabelCase{"BreakAtTheEnd", "提示\n", ""},
                                           SLabelCase{"BreakAtTheStart", "\n上一層", "上一層"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

TEST(ActionLabelTest, TakesTheWholeStringTheSplitFormOrNothing) {
    QAction whole(QStringLiteral("工具列(&T)"));
    whole.setStatusTip(QStringLiteral("顯示或隱藏工具列\n工具列"));
    EXPECT_EQ(ActionLabel(&whole), QStringLiteral("工具列"));

    QAction split(QStringLiteral("內容(&P)"));
    split.setStatusTip(QStringLiteral("顯示選取項目的屬性內容"));
    split.setToolTip(QStringLiteral("內容"));
    EXPECT_EQ(ActionLabel(&split), QStringLiteral("內容"));

    // A command without a string gets no label, even though Qt makes up a tool tip from its text.
    QAction none(QStringLiteral("檢視(&V)"));
    EXPECT_TRUE(ActionLabel(&none).isEmpty());
    EXPECT_TRUE(ActionLabel(nullptr).isEmpty());
}

TEST_F(CustomizableToolBarTest, FirstStartShowsTheDefaultLayoutWithLabelsAndLargeIcons) {
    CMemorySettingsStore store;
    m_pToolBar->LoadState(store, QStringLiteral("Toolbar1"));
    ExpectShows(m_arrDefault);
    EXPECT_TRUE(m_pToolBar->IsShowingTextLabels());
    EXPECT_TRUE(m_pToolBar->IsLargeIcons());
    EXPECT_EQ(m_pToolBar->iconSize(), QSize(24, 24));
    EXPECT_EQ(m_pToolBar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    for (QAction* pAction : ButtonsOf(m_arrDefault)) {
        QToolButton* pButton = m_pToolBar->ButtonFor(pAction);
        ASSERT_NE(pButton, nullptr) << pAction->objectName().toStdString();
        EXPECT_EQ(pButton->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_EQ(pButton->text(), pAction->toolTip()) << pAction->objectName().toStdString();
    }
    EXPECT_EQ(m_pToolBar->ButtonFor(m_pProperties)->text(), QStringLiteral("內容"));
    // Loading writes nothing.
    EXPECT_EQ(store.Size(), 0u);
}

TEST_F(CustomizableToolBarTest, StateRoundTripsThroughTheStore) {
    const QList<QAction*> arrLayout = {m_pRefresh, nullptr, m_pView, m_pUp, nullptr, nullptr, m_pDelete};
    m_pToolBar->SetLayout(arrLayout);
    m_pToolBar->ShowTextLabels(false);
    m_pToolBar->SetLargeIcons(false);

    CMemorySettingsStore store;
    m_pToolBar->SaveState(store, QStringLiteral("Toolbar1"));
    ASSERT_TRUE(store.ReadBinary(kSection, "Toolbar1").has_value());
    EXPECT_EQ(Text(*store.ReadBinary(kSection, "Toolbar1")),
              "refresh\n-\nchangeView\nupOneLevel\n-\n-\ndelete");
    EXPECT_EQ(store.ReadInt(kSection, "Toolbar1ShowTextLabels"), 0);
    EXPECT_EQ(store.ReadInt(kSection, "Toolbar1LargeIcons"), 0);
    EXPECT_EQ(store.Size(), 3u);

    // A second toolbar over the same actions, as at the next start.
    CCustomizableToolBar second;
    second.SetDefaultActions(m_arrDefault);
    ASSERT_EQ(second.Layout(), m_arrDefault);
    second.LoadState(store, QStringLiteral("Toolbar1"));
    EXPECT_EQ(second.Layout(), arrLayout);
    EXPECT_FALSE(second.IsShowingTextLabels());
    EXPECT_FALSE(second.IsLargeIcons());
    EXPECT_EQ(second.iconSize(), QSize(16, 16));
    EXPECT_EQ(second.toolButtonStyle(), Qt::ToolButtonIconOnly);

    // And back on: the stored ones become 1.
    second.ShowTextLabels(true);
    second.SetLargeIcons(true);
    second.SaveState(store, QStringLiteral("Toolbar1"));
    EXPECT_EQ(store.ReadInt(kSection, "Toolbar1ShowTextLabels"), 1);
    EXPECT_EQ(store.ReadInt(kSection, "Toolbar1LargeIcons"), 1);
}

TEST_F(CustomizableToolBarTest, ThePrefixNamesTheKeys) {
    CMemorySettingsStore store;
    m_pToolBar->ShowTextLabels(false);
    m_pToolBar->SaveState(store, QStringLiteral("Other"));
    EXPECT_TRUE(store.Contains(kSection, "Other"));
    EXPECT_EQ(store.ReadInt(kSection, "OtherShowTextLabels"), 0);
    EXPECT_EQ(store.ReadInt(kSection, "OtherLargeIcons"), 1);
    EXPECT_FALSE(store.Contains(kSection, "Toolbar1"));
}

TEST_F(CustomizableToolBarTest, LoadingSkipsUnknownNames) {
    CMemorySettingsStore store;
    store.WriteBinary(kSection, "Toolbar1", Bytes("refresh\nnoSuchButton\n-\ncopyTo\r\n\nrefresh\n"));
    m_pToolBar->LoadState(store, QStringLiteral("Toolbar1"));
    // A line end of CR LF is taken too; a name seen before is not shown twice.
    ExpectShows({m_pRefresh, nullptr, m_pCopy});
}

struct SBadLayoutCase {
    const char* pszName;
    std::vector<std::uint8_t> value;
};

class BadLayoutTest : public CustomizableToolBarTest, public ::testing::WithParamInterface<SBadLayoutCase> {};

TEST_P(BadLayoutTest, GivesTheDefaultLayout) {
    CMemorySettingsStore store;
    store.WriteBinary(kSection, "Toolbar1", GetParam().value);
    m_pToolBar->SetLayout({m_pRefresh});
    m_pToolBar->LoadState(store, QStringLiteral("Toolbar1"));
    ExpectShows(m_arrDefault);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadLayoutTest,
    ::testing::Values(SBadLayoutCase{"Empty", {}},
                      SBadLayoutCase{"NotUtf8", {0xff, 0xfe, 'r', 0x80, 0x00, 0x01}},
                      // A layout in an older binary form: button records.
                      SBadLayoutCase{"BinaryRecords", {0x01, 0x00, 0x00, 0x00, 0x19, 0x80, 0x00, 0x00, 0x04}},
                      SBadLayoutCase{"OnlyUnknownNames", Bytes("gone\nalsoGone")},
                      SBadLayoutCase{"OnlySeparators", Bytes("-\n-")}),
    [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

TEST_F(CustomizableToolBarTest, StoredFlagsAreRead) {
    CMemorySettingsStore store;
    store.WriteInt(kSection, "Toolbar1ShowTextLabels", 0);
    store.WriteInt(kSection, "Toolbar1LargeIcons", 0);
    m_pToolBar->LoadState(store, QStringLiteral("Toolbar1"));
    EXPECT_FALSE(m_pToolBar->IsShowingTextLabels());
    EXPECT_FALSE(m_pToolBar->IsLargeIcons());
    ExpectShows(m_arrDefault);

    store.WriteInt(kSection, "Toolbar1ShowTextLabels", 7);
    m_pToolBar->LoadState(store, QStringLiteral("Toolbar1"));
    EXPECT_TRUE(m_pToolBar->IsShowingTextLabels());
}

TEST_F(CustomizableToolBarTest, LabelsOffAndOn) {
    Show();
    const QSize szWithLabel = ButtonSize(m_pProperties);

    m_pToolBar->ShowTextLabels(false);
    EXPECT_FALSE(m_pToolBar->IsShowingTextLabels());
    for (QAction* pAction : ButtonsOf(m_arrDefault))
        EXPECT_EQ(m_pToolBar->ButtonFor(pAction)->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // The button sizes without labels: the image plus 7 by 6.
    EXPECT_EQ(ButtonSize(m_pProperties), QSize(31, 30));
    EXPECT_EQ(ButtonSize(m_pRefresh), QSize(31, 30));
    m_pToolBar->SetLargeIcons(false);
    EXPECT_EQ(m_pToolBar->iconSize(), QSize(16, 16));
    EXPECT_EQ(ButtonSize(m_pProperties), QSize(23, 22));
    m_pToolBar->SetLargeIcons(true);
    EXPECT_EQ(ButtonSize(m_pProperties), QSize(31, 30));

    m_pToolBar->ShowTextLabels(true);
    QToolButton* pButton = m_pToolBar->ButtonFor(m_pProperties);
    EXPECT_EQ(pButton->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(pButton->text(), QStringLiteral("內容"));
    EXPECT_EQ(ButtonSize(m_pProperties), szWithLabel);
    // A label under the icon makes the button taller than one without.
    EXPECT_GT(szWithLabel.height(), 30);
}

TEST_F(CustomizableToolBarTest, LabelStaysWhenTheActionChanges) {
    m_pToolBar->ShowTextLabels(true);
    m_pProperties->setEnabled(false);
    m_pProperties->setText(QStringLiteral("別的(&O)"));
    QToolButton* pButton = m_pToolBar->ButtonFor(m_pProperties);
    EXPECT_EQ(pButton->text(), QStringLiteral("內容"));
    EXPECT_FALSE(pButton->isEnabled());
    m_pProperties->setEnabled(true);
    EXPECT_TRUE(pButton->isEnabled());
    EXPECT_EQ(pButton->text(), QStringLiteral("內容"));
}

TEST_F(CustomizableToolBarTest, AButtonWithoutAStringGetsNoLabel) {
    auto* pBare = new QAction(ToolbarIcon(EToolbarIcon::SwapPanes), QStringLiteral("對調(&W)"), &m_window);
    pBare->setObjectName(QStringLiteral("swapPanes"));
    m_pToolBar->SetDefaultActions({m_pUp, pBare});
    QToolButton* pButton = m_pToolBar->ButtonFor(pBare);
    ASSERT_NE(pButton, nullptr);
    EXPECT_EQ(pButton->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(m_pToolBar->ButtonFor(m_pUp)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

TEST_F(CustomizableToolBarTest, ContextMenuHasTheFiveCommands) {
    Show();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), m_pToolBar->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(m_pToolBar, &event);
    EXPECT_TRUE(event.isAccepted());
    auto* pMenu = m_pToolBar->findChild<QMenu*>(QStringLiteral("toolbarContextMenu"));
    ASSERT_NE(pMenu, nullptr);
    EXPECT_TRUE(pMenu->isVisible());

    const QList<QAction*> arrItems = pMenu->actions();
    ASSERT_EQ(arrItems.size(), 6);
    EXPECT_EQ(arrItems[0]->objectName(), QStringLiteral("customizeToolbar"));
    EXPECT_EQ(arrItems[0]->text(), QStringLiteral("自訂..."));
    EXPECT_TRUE(arrItems[1]->isSeparator());
    EXPECT_EQ(arrItems[2]->objectName(), QStringLiteral("showTextLabels"));
    EXPECT_EQ(arrItems[2]->text(), QStringLiteral("顯示文字標籤"));
    EXPECT_TRUE(arrItems[2]->isCheckable());
    EXPECT_TRUE(arrItems[2]->isChecked());
    EXPECT_EQ(arrItems[3]->objectName(), QStringLiteral("largeIcons"));
    EXPECT_EQ(arrItems[3]->text(), QStringLiteral("大圖示"));
    EXPECT_TRUE(arrItems[3]->isChecked());
    EXPECT_TRUE(arrItems[4]->isSeparator());
    EXPECT_EQ(arrItems[5]->objectName(), QStringLiteral("restoreToolbarDefaults"));
    EXPECT_EQ(arrItems[5]->text(), QStringLiteral("回復預設值"));

    arrItems[2]->trigger();
    EXPECT_FALSE(m_pToolBar->IsShowingTextLabels());
    pMenu->close();

    // Built anew: the check marks follow the toolbar.
    std::unique_ptr<QMenu> pNext(m_pToolBar->CreateContextMenu(nullptr));
    auto* pLarge = pNext->findChild<QAction*>(QStringLiteral("largeIcons"));
    auto* pLabels = pNext->findChild<QAction*>(QStringLiteral("showTextLabels"));
    ASSERT_NE(pLarge, nullptr);
    ASSERT_NE(pLabels, nullptr);
    EXPECT_FALSE(pLabels->isChecked());
    pLarge->trigger();
    EXPECT_FALSE(m_pToolBar->IsLargeIcons());
    EXPECT_EQ(m_pToolBar->iconSize(), QSize(16, 16));
}

TEST_F(CustomizableToolBarTest, RestoreDefaultsBringsBackLayoutLabelsAndLargeIcons) {
    m_pToolBar->SetLayout({m_pRefresh, m_pUp});
    m_pToolBar->ShowTextLabels(false);
    m_pToolBar->SetLargeIcons(false);
    QSignalSpy spy(m_pToolBar, &CCustomizableToolBar::LayoutChanged);

    std::unique_ptr<QMenu> pMenu(m_pToolBar->CreateContextMenu(nullptr));
    auto* pRestore = pMenu->findChild<QAction*>(QStringLiteral("restoreToolbarDefaults"));
    ASSERT_NE(pRestore, nullptr);
    pRestore->trigger();

    ExpectShows(m_arrDefault);
    EXPECT_TRUE(m_pToolBar->IsShowingTextLabels());
    EXPECT_TRUE(m_pToolBar->IsLargeIcons());
    EXPECT_EQ(m_pToolBar->iconSize(), QSize(24, 24));
    EXPECT_EQ(m_pToolBar->ButtonFor(m_pRefresh)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_GE(spy.count(), 1);
}

TEST_F(CustomizableToolBarTest, OnlyDefaultButtonsCanBeShown) {
    QAction stranger(QStringLiteral("x"));
    stranger.setObjectName(QStringLiteral("stranger"));
    m_pToolBar->SetLayout({m_pCopy, &stranger, m_pCopy, nullptr, m_pMove});
    ExpectShows({m_pCopy, nullptr, m_pMove});
}

// The texts of a list's rows.
QStringList Rows(const QListWidget* pList) {
    QStringList arrRows;
    for (int i = 0; i < pList->count(); ++i)
        arrRows.append(pList->item(i)->text());
    return arrRows;
}

TEST_F(CustomizableToolBarTest, CustomizeDialogAddsRemovesMovesAndResetsLive) {
    // Not the default: Reset must come back to this one.
    const QList<QAction*> arrOpening = {m_pUp, m_pCopy, nullptr, m_pRefresh};
    m_pToolBar->SetLayout(arrOpening);

    CCustomizeToolbarDlg dlg(m_pToolBar);
    auto* pAvailable = dlg.findChild<QListWidget*>(QStringLiteral("availableButtons"));
    auto* pShown = dlg.findChild<QListWidget*>(QStringLiteral("shownButtons"));
    auto* pAdd = dlg.findChild<QPushButton*>(QStringLiteral("addButton"));
    auto* pRemove = dlg.findChild<QPushButton*>(QStringLiteral("removeButton"));
    auto* pUp = dlg.findChild<QPushButton*>(QStringLiteral("moveUpButton"));
    auto* pDown = dlg.findChild<QPushButton*>(QStringLiteral("moveDownButton"));
    auto* pReset = dlg.findChild<QPushButton*>(QStringLiteral("resetButton"));
    auto* pClose = dlg.findChild<QPushButton*>(QStringLiteral("closeButton"));
    for (QObject* pControl :
         std::initializer_list<QObject*>{pAvailable, pShown, pAdd, pRemove, pUp, pDown, pReset, pClose})
        ASSERT_NE(pControl, nullptr);

    EXPECT_EQ(Rows(pShown), (QStringList{"上一層", "複製到", "分隔線", "重新整理"}));
    // The separator first, then the buttons not shown, in the default order.
    EXPECT_EQ(Rows(pAvailable), (QStringList{"分隔線", "搬移到", "永久刪除", "內容", "檢視"}));
    QSignalSpy spy(m_pToolBar, &CCustomizableToolBar::LayoutChanged);

    // Add "內容" after "複製到": the toolbar shows it at once.
    pShown->setCurrentRow(1);
    pAvailable->setCurrentRow(3);
    QTest::mouseClick(pAdd, Qt::LeftButton);
    ExpectShows({m_pUp, m_pCopy, m_pProperties, nullptr, m_pRefresh});
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(pShown->currentRow(), 2);
    EXPECT_EQ(Rows(pAvailable), (QStringList{"分隔線", "搬移到", "永久刪除", "檢視"}));
    EXPECT_EQ(pAvailable->currentItem()->text(), QStringLiteral("檢視"));

    // A separator can be added and stays available.
    pAvailable->setCurrentRow(0);
    QTest::mouseClick(pAdd, Qt::LeftButton);
    ExpectShows({m_pUp, m_pCopy, m_pProperties, nullptr, nullptr, m_pRefresh});
    EXPECT_EQ(pAvailable->item(0)->text(), QStringLiteral("分隔線"));

    // Nothing chosen on the right: the end.
    pShown->setCurrentRow(-1);
    pAvailable->setCurrentRow(1);
    QTest::mouseClick(pAdd, Qt::LeftButton);
    ExpectShows({m_pUp, m_pCopy, m_pProperties, nullptr, nullptr, m_pRefresh, m_pMove});

    // Remove a separator and a button; the button is available again.
    pShown->setCurrentRow(4);
    QTest::mouseClick(pRemove, Qt::LeftButton);
    ExpectShows({m_pUp, m_pCopy, m_pProperties, nullptr, m_pRefresh, m_pMove});
    pShown->setCurrentRow(0);
    QTest::mouseClick(pRemove, Qt::LeftButton);
    ExpectShows({m_pCopy, m_pProperties, nullptr, m_pRefresh, m_pMove});
    EXPECT_TRUE(Rows(pAvailable).contains(QStringLiteral("上一層")));
    EXPECT_EQ(pAvailable->currentItem()->text(), QStringLiteral("上一層"));

    // Move up and down; the choice follows the entry.
    pShown->setCurrentRow(4);
    QTest::mouseClick(pUp, Qt::LeftButton);
    ExpectShows({m_pCopy, m_pProperties, nullptr, m_pMove, m_pRefresh});
    EXPECT_EQ(pShown->currentRow(), 3);
    pShown->setCurrentRow(0);
    EXPECT_FALSE(pUp->isEnabled());
    QTest::mouseClick(pDown, Qt::LeftButton);
    ExpectShows({m_pProperties, m_pCopy, nullptr, m_pMove, m_pRefresh});
    pShown->setCurrentRow(4);
    EXPECT_FALSE(pDown->isEnabled());

    // Reset: the layout of the opening, not the default one.
    QTest::mouseClick(pReset, Qt::LeftButton);
    ExpectShows(arrOpening);
    EXPECT_EQ(dlg.OpeningLayout(), arrOpening);
    EXPECT_EQ(Rows(pShown), (QStringList{"上一層", "複製到", "分隔線", "重新整理"}));
    EXPECT_EQ(Rows(pAvailable), (QStringList{"分隔線", "搬移到", "永久刪除", "內容", "檢視"}));

    // Double clicks add and remove as well.
    pShown->setCurrentRow(3);
    pAvailable->setCurrentRow(4);
    emit pAvailable->itemDoubleClicked(pAvailable->currentItem());
    ExpectShows({m_pUp, m_pCopy, nullptr, m_pRefresh, m_pView});
    pShown->setCurrentRow(0);
    emit pShown->itemDoubleClicked(pShown->currentItem());
    ExpectShows({m_pCopy, nullptr, m_pRefresh, m_pView});
}

TEST_F(CustomizableToolBarTest, AnEmptyToolbarCanBeFilledAgain) {
    m_pToolBar->SetLayout({m_pUp});
    CCustomizeToolbarDlg dlg(m_pToolBar);
    dlg.OnRemove();
    ExpectShows({});
    auto* pRemove = dlg.findChild<QPushButton*>(QStringLiteral("removeButton"));
    EXPECT_FALSE(pRemove->isEnabled());
    dlg.OnRemove(); // nothing to remove: no harm
    auto* pAvailable = dlg.findChild<QListWidget*>(QStringLiteral("availableButtons"));
    pAvailable->setCurrentRow(1);
    dlg.OnAdd();
    ExpectShows({m_pUp});
}

TEST_F(CustomizableToolBarTest, ContextMenuOpensTheCustomizeDialog) {
    Show();
    std::unique_ptr<QMenu> pMenu(m_pToolBar->CreateContextMenu(nullptr));
    QString strTitle;
    CModalCloser closer([&](QWidget* pModal) {
        strTitle = pModal->windowTitle();
        auto* pDlg = qobject_cast<CCustomizeToolbarDlg*>(pModal);
        ASSERT_NE(pDlg, nullptr);
        pModal->findChild<QListWidget*>(QStringLiteral("shownButtons"))->setCurrentRow(0);
        QTest::mouseClick(pModal->findChild<QPushButton*>(QStringLiteral("removeButton")), Qt::LeftButton);
        QTest::mouseClick(pModal->findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
    });
    pMenu->findChild<QAction*>(QStringLiteral("customizeToolbar"))->trigger();
    ASSERT_TRUE(WaitUntil([&] { return closer.WasShown() && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(strTitle, QStringLiteral("自訂工具列"));
    // The first entry of the default layout is gone; Close kept it so.
    ExpectShows(m_arrDefault.mid(1));
}

TEST_F(CustomizableToolBarTest, DropDownMenuSurvivesCustomizingRestoringAndLoading) {
    Show();
    m_pToolBar->SetDropDownMenu(m_pView, m_pViewMenu);
    auto expectDropDown = [&](const char* pszWhen) {
        QToolButton* pButton = m_pToolBar->ButtonFor(m_pView);
        ASSERT_NE(pButton, nullptr) << pszWhen;
        EXPECT_EQ(pButton->menu(), m_pViewMenu) << pszWhen;
        EXPECT_EQ(pButton->popupMode(), QToolButton::InstantPopup) << pszWhen;
    };
    expectDropDown("set");

    {
        CCustomizeToolbarDlg dlg(m_pToolBar);
        auto* pShown = dlg.findChild<QListWidget*>(QStringLiteral("shownButtons"));
        auto* pAvailable = dlg.findChild<QListWidget*>(QStringLiteral("availableButtons"));
        // Off the toolbar and on again, then moved.
        pShown->setCurrentRow(int(m_arrDefault.indexOf(m_pView)));
        dlg.OnRemove();
        EXPECT_EQ(m_pToolBar->ButtonFor(m_pView), nullptr);
        pShown->setCurrentRow(0);
        for (int i = 0; i < pAvailable->count(); ++i) {
            if (pAvailable->item(i)->text() == QStringLiteral("檢視"))
                pAvailable->setCurrentRow(i);
        }
        dlg.OnAdd();
        EXPECT_EQ(m_pToolBar->Layout().indexOf(m_pView), 1);
        expectDropDown("added again");
        dlg.OnMoveDown();
        expectDropDown("moved");
        dlg.OnReset();
        expectDropDown("reset");
    }

    m_pToolBar->ShowTextLabels(false);
    expectDropDown("labels off");
    m_pToolBar->RestoreDefaults();
    expectDropDown("restored");
    CMemorySettingsStore store;
    store.WriteBinary(kSection, "Toolbar1", Bytes("changeView\nrefresh"));
    m_pToolBar->LoadState(store, QStringLiteral("Toolbar1"));
    expectDropDown("loaded");
    m_pView->setEnabled(false);
    m_pView->setEnabled(true);
    expectDropDown("action changed");

    // Pressing the button opens the menu and does not trigger the action.
    QSignalSpy triggered(m_pView, &QAction::triggered);
    bool bMenuOpened = false;
    QTimer::singleShot(50, [&] {
        bMenuOpened = QApplication::activePopupWidget() == m_pViewMenu;
        m_pViewMenu->close();
    });
    QTest::mousePress(m_pToolBar->ButtonFor(m_pView), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return !m_pViewMenu->isVisible(); }));
    EXPECT_TRUE(bMenuOpened);
    EXPECT_EQ(triggered.count(), 0);

    // Without the menu it is an ordinary button again.
    m_pToolBar->SetDropDownMenu(m_pView, nullptr);
    EXPECT_EQ(m_pToolBar->ButtonFor(m_pView)->menu(), nullptr);
    EXPECT_NE(m_pToolBar->ButtonFor(m_pView)->popupMode(), QToolButton::InstantPopup);
}

TEST_F(CustomizableToolBarTest, ADeletedActionLeavesTheLayout) {
    delete m_pMove;
    const QList<QAction*> arrExpected = {m_pUp,         nullptr, m_pCopy, m_pDelete, nullptr,
                                         m_pProperties, m_pView, nullptr, m_pRefresh};
    EXPECT_EQ(m_pToolBar->Layout(), arrExpected);
    EXPECT_EQ(m_pToolBar->DefaultLayout(), arrExpected);
    m_pToolBar->RestoreDefaults();
    ExpectShows(arrExpected);
}

// Relative luminance and contrast ratio as WCAG defines them.
double Luminance(QColor c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double Contrast(QColor a, QColor b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ToolbarIconsTest, EveryIconHasBothSizesAndReadsOnLightAndDark) {
    const QColor light(0xf6, 0xf5, 0xf4);
    const QColor dark(0x2a, 0x2a, 0x2e);
    for (EToolbarIcon eIcon : kAllToolbarIcons) {
        const QIcon icon = ToolbarIcon(eIcon);
        const QList<QSize> arrSizes = icon.availableSizes();
        EXPECT_TRUE(arrSizes.contains(QSize(16, 16))) << int(eIcon);
        EXPECT_TRUE(arrSizes.contains(QSize(24, 24))) << int(eIcon);
        for (int nSize : {16, 24}) {
            const QImage image = RenderToolbarIcon(eIcon, nSize);
            ASSERT_EQ(image.size(), QSize(nSize, nSize));
            int nOpaque = 0, nOnLight = 0, nOnDark = 0;
            for (int y = 0; y < nSize; ++y) {
                for (int x = 0; x < nSize; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.alpha() < 200)
                        continue;
                    ++nOpaque;
                    nOnLight += Contrast(c, light) >= 2.0 ? 1 : 0;
                    nOnDark += Contrast(c, dark) >= 2.0 ? 1 : 0;
                }
            }
            // Something is drawn, it does not fill the square, and enough of it stands out from either
            // background for the shape to be seen.
            const std::string strWhat = std::to_string(int(eIcon)) + " at " + std::to_string(nSize);
            EXPECT_GT(nOpaque, nSize * nSize / 8) << strWhat;
            EXPECT_LT(nOpaque, nSize * nSize) << strWhat;
            EXPECT_GT(nOnLight, nOpaque / 4) << strWhat;
            EXPECT_GT(nOnDark, nOpaque / 4) << strWhat;
        }
        // For screens of twice the pixel density.
        EXPECT_TRUE(arrSizes.contains(QSize(32, 32))) << int(eIcon);
        EXPECT_TRUE(arrSizes.contains(QSize(48, 48))) << int(eIcon);
        EXPECT_EQ(RenderToolbarIcon(eIcon, 24, 2).size(), QSize(48, 48));
    }
}

} // namespace
