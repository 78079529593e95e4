#include "dialogs/FilterSheet.h"

#include "panes/FileItemModel.h"

#include "../util/ModalCloser.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Seconds since 1970 of a wall-clock time in the local zone, the clock the sheet shows.
std::int64_t LocalTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) {
    return QDateTime(QDate(nYear, nMonth, nDay), QTime(nHour, nMinute, nSecond)).toSecsSinceEpoch();
}

auto Tie(const SFileFilter& filter) {
    return std::tie(filter.m_strInclude, filter.m_strExclude, filter.m_bShowArchive, filter.m_bShowFolders,
                    filter.m_bShowHidden, filter.m_bShowNormal, filter.m_bShowReadOnly, filter.m_bShowSystem,
                    filter.m_bUseDateFilter, filter.m_timeFrom, filter.m_timeTo, filter.m_nSizeAbove,
                    filter.m_nSizeBelow);
}

// A filter unlike the defaults in every member, with a confirmed range that is not the default one.
SFileFilter ConfirmedFilter() {
    SFileFilter filter;
    filter.m_strInclude = "*.txt;*.log";
    filter.m_strExclude = "a*";
    filter.m_bShowArchive = false;
    filter.m_bShowFolders = true;
    filter.m_bShowHidden = false;
    filter.m_bShowNormal = true;
    filter.m_bShowReadOnly = false;
    filter.m_bShowSystem = true;
    filter.m_bUseDateFilter = true;
    filter.m_timeFrom = LocalTime(2021, 3, 4, 5, 6, 7);
    filter.m_timeTo = LocalTime(2021, 8, 9, 20, 21, 22);
    filter.m_nSizeAbove = 5;
    filter.m_nSizeBelow = 700;
    return filter;
}

// Every control of the sheet a user can change, found by object name.
struct SControls {
    QLineEdit* pEditInclude = nullptr;
    QLineEdit* pEditExclude = nullptr;
    QCheckBox* pCheckHidden = nullptr;
    QCheckBox* pCheckSystem = nullptr;
    QCheckBox* pCheckReadOnly = nullptr;
    QCheckBox* pCheckArchive = nullptr;
    QCheckBox* pCheckFolders = nullptr;
    QCheckBox* pCheckNormal = nullptr;
    QCheckBox* pCheckUseDate = nullptr;
    QLabel* pLabelDateFrom = nullptr;
    QLabel* pLabelDateTo = nullptr;
    QDateEdit* pEditDateFrom = nullptr;
    QDateEdit* pEditDateTo = nullptr;
    QSpinBox* pSpinSizeAbove = nullptr;
    QSpinBox* pSpinSizeBelow = nullptr;
    QDialogButtonBox* pButtons = nullptr;
    bool bComplete = true;
};

template <class T>
void Find(QWidget* pRoot, const char* pszName, T*& pWidget, bool& bComplete) {
    pWidget = pRoot->findChild<T*>(QLatin1String(pszName));
    if (pWidget == nullptr) {
        ADD_FAILURE() << "no control named " << pszName;
        bComplete = false;
    }
}

SControls Collect(QWidget* pSheet) {
    SControls controls;
    bool& bOk = controls.bComplete;
    Find(pSheet, "editInclude", controls.pEditInclude, bOk);
    Find(pSheet, "editExclude", controls.pEditExclude, bOk);
    Find(pSheet, "checkHidden", controls.pCheckHidden, bOk);
    Find(pSheet, "checkSystem", controls.pCheckSystem, bOk);
    Find(pSheet, "checkReadOnly", controls.pCheckReadOnly, bOk);
    Find(pSheet, "checkArchive", controls.pCheckArchive, bOk);
    Find(pSheet, "checkFolders", controls.pCheckFolders, bOk);
    Find(pSheet, "checkNormal", controls.pCheckNormal, bOk);
    Find(pSheet, "checkUseDate", controls.pCheckUseDate, bOk);
    Find(pSheet, "labelDateFrom", controls.pLabelDateFrom, bOk);
    Find(pSheet, "labelDateTo", controls.pLabelDateTo, bOk);
    Find(pSheet, "editDateFrom", controls.pEditDateFrom, bOk);
    Find(pSheet, "editDateTo", controls.pEditDateTo, bOk);
    Find(pSheet, "spinSizeAbove", controls.pSpinSizeAbove, bOk);
    Find(pSheet, "spinSizeBelow", controls.pSpinSizeBelow, bOk);
    Find(pSheet, "buttonBox", controls.pButtons, bOk);
    return controls;
}

// Changes every value of the sheet away from ConfirmedFilter(), leaving the date filter on.
void ChangeEverything(const SControls& controls) {
    controls.pEditInclude->setText(QStringLiteral("*.cpp;*.h"));
    controls.pEditExclude->setText(QString());
    controls.pCheckHidden->setChecked(true);
    controls.pCheckSystem->setChecked(false);
    controls.pCheckReadOnly->setChecked(true);
    controls.pCheckArchive->setChecked(true);
    controls.pCheckFolders->setChecked(false);
    controls.pCheckNormal->setChecked(false);
    controls.pEditDateFrom->setDate(QDate(2020, 1, 15));
    controls.pEditDateTo->setDate(QDate(2022, 12, 31));
    controls.pSpinSizeAbove->setValue(100);
    controls.pSpinSizeBelow->setValue(32767);
}

void ExpectEverythingChanged(const SFileFilter& filter) {
    EXPECT_EQ(filter.m_strInclude, "*.cpp;*.h");
    EXPECT_EQ(filter.m_strExclude, "");
    EXPECT_TRUE(filter.m_bShowHidden);
    EXPECT_FALSE(filter.m_bShowSystem);
    EXPECT_TRUE(filter.m_bShowReadOnly);
    EXPECT_TRUE(filter.m_bShowArchive);
    EXPECT_FALSE(filter.m_bShowFolders);
    EXPECT_FALSE(filter.m_bShowNormal);
    EXPECT_TRUE(filter.m_bUseDateFilter);
    EXPECT_EQ(filter.m_timeFrom, LocalTime(2020, 1, 15, 5, 6, 7));
    EXPECT_EQ(filter.m_timeTo, LocalTime(2022, 12, 31, 20, 21, 22));
    EXPECT_EQ(filter.m_nSizeAbove, 100u);
    EXPECT_EQ(filter.m_nSizeBelow, 32767u);
}

QString TextOf(QObject* pObject) {
    if (auto* pLabel = qobject_cast<QLabel*>(pObject))
        return pLabel->text();
    if (auto* pButton = qobject_cast<QAbstractButton*>(pObject))
        return pButton->text();
    if (auto* pGroup = qobject_cast<QGroupBox*>(pObject))
        return pGroup->title();
    return QStringLiteral("<no text of %1>").arg(QLatin1String(pObject->metaObject()->className()));
}

} // namespace

TEST(CFilterSheetTest, ControlTexts) {
    struct SRow {
        const char* pszName;
        const char* pszText;
    };
    const SRow arrRows[] = {
        {"groupFileName", "檔案名稱"},
        {"labelInclude", "包含(&I)："},
        {"labelExclude", "不包含(&E)："},
        {"groupAttributes", "屬性"},
        {"checkHidden", "隱藏(&H)"},
        {"checkSystem", "系統檔(&S)"},
        {"checkReadOnly", "唯讀(&R)"},
        {"checkArchive", "封存(&A)"},
        {"checkFolders", "資料夾(&D)"},
        {"checkNormal", "無(&N)"},
        {"groupDate", "日期"},
        {"checkUseDate", "使用日期過濾"},
        {"labelDateFrom", "自(&A)："},
        {"labelDateTo", "到(&B)："},
        {"groupFileSize", "檔案大小"},
        {"labelSizeAbove", "大於(&V)："},
        {"labelSizeBelow", "小於(&L)："},
    };
    // The size fields name their unit: KB of 1024 bytes, as the list's size column counts them.
    const std::pair<const char*, const char*> arrSuffixes[] = {{"spinSizeAbove", " KB"},
                                                               {"spinSizeBelow", " KB"}};
    CFilterSheet sheet{SFileFilter()};
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("過濾條件設定"));
    for (const SRow& row : arrRows) {
        QObject* pObject = sheet.findChild<QObject*>(QLatin1String(row.pszName));
        ASSERT_NE(pObject, nullptr) << row.pszName;
        EXPECT_EQ(TextOf(pObject).toStdString(), row.pszText) << row.pszName;
    }
    for (const auto& [pszName, pszSuffix] : arrSuffixes) {
        auto* pSpin = sheet.findChild<QSpinBox*>(QLatin1String(pszName));
        ASSERT_NE(pSpin, nullptr) << pszName;
        EXPECT_EQ(pSpin->suffix().toStdString(), pszSuffix) << pszName;
    }
}

TEST(CFilterSheetTest, LabelsMoveFocusToTheirControls) {
    const std::pair<const char*, const char*> arrPairs[] = {
        {"labelInclude", "editInclude"},     {"labelExclude", "editExclude"},
        {"labelDateFrom", "editDateFrom"},   {"labelDateTo", "editDateTo"},
        {"labelSizeAbove", "spinSizeAbove"}, {"labelSizeBelow", "spinSizeBelow"},
    };
    CFilterSheet sheet{SFileFilter()};
    for (const auto& [pszLabel, pszBuddy] : arrPairs) {
        auto* pLabel = sheet.findChild<QLabel*>(QLatin1String(pszLabel));
        ASSERT_NE(pLabel, nullptr) << pszLabel;
        ASSERT_NE(pLabel->buddy(), nullptr) << pszLabel;
        EXPECT_EQ(pLabel->buddy()->objectName().toStdString(), pszBuddy) << pszLabel;
    }
}

TEST(CFilterSheetTest, TwoPagesInOrderAndNoApply) {
    CFilterSheet sheet{SFileFilter()};
    auto* pTabs = sheet.findChild<QTabWidget*>();
    ASSERT_NE(pTabs, nullptr);
    ASSERT_EQ(pTabs->count(), 2);
    EXPECT_EQ(pTabs->widget(0), sheet.GetPage1());
    EXPECT_EQ(pTabs->widget(1), sheet.GetPage2());
    EXPECT_EQ(pTabs->tabText(0), QStringLiteral("名稱與屬性過濾"));
    EXPECT_EQ(pTabs->tabText(1), QStringLiteral("日期與檔案大小過濾"));
    auto* pButtons = sheet.findChild<QDialogButtonBox*>();
    ASSERT_NE(pButtons, nullptr);
    EXPECT_EQ(pButtons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

TEST(CFilterSheetTest, SheetShowsTheFilter) {
    const SFileFilter filter = ConfirmedFilter();
    CFilterSheet sheet(filter);
    const SControls controls = Collect(&sheet);
    ASSERT_TRUE(controls.bComplete);
    EXPECT_EQ(controls.pEditInclude->text(), QStringLiteral("*.txt;*.log"));
    EXPECT_EQ(controls.pEditExclude->text(), QStringLiteral("a*"));
    EXPECT_FALSE(controls.pCheckHidden->isChecked());
    EXPECT_TRUE(controls.pCheckSystem->isChecked());
    EXPECT_FALSE(controls.pCheckReadOnly->isChecked());
    EXPECT_FALSE(controls.pCheckArchive->isChecked());
    EXPECT_TRUE(controls.pCheckFolders->isChecked());
    EXPECT_TRUE(controls.pCheckNormal->isChecked());
    EXPECT_TRUE(controls.pCheckUseDate->isChecked());
    EXPECT_EQ(controls.pEditDateFrom->date(), QDate(2021, 3, 4));
    EXPECT_EQ(controls.pEditDateTo->date(), QDate(2021, 8, 9));
    EXPECT_EQ(controls.pSpinSizeAbove->value(), 5);
    EXPECT_EQ(controls.pSpinSizeBelow->value(), 700);
}

TEST(CFilterSheetTest, EachSwitchHasItsOwnCheckBox) {
    struct SRow {
        const char* pszName;
        bool SFileFilter::*pMember;
    };
    const SRow arrRows[] = {
        {"checkHidden", &SFileFilter::m_bShowHidden},     {"checkSystem", &SFileFilter::m_bShowSystem},
        {"checkReadOnly", &SFileFilter::m_bShowReadOnly}, {"checkArchive", &SFileFilter::m_bShowArchive},
        {"checkFolders", &SFileFilter::m_bShowFolders},   {"checkNormal", &SFileFilter::m_bShowNormal},
    };
    for (const SRow& row : arrRows) {
        SCOPED_TRACE(row.pszName);
        SFileFilter filter;
        filter.*row.pMember = false;
        CFilterSheet sheet(filter);
        for (const SRow& other : arrRows) {
            auto* pCheck = sheet.findChild<QCheckBox*>(QLatin1String(other.pszName));
            ASSERT_NE(pCheck, nullptr) << other.pszName;
            EXPECT_EQ(pCheck->isChecked(), other.pMember != row.pMember) << other.pszName;
        }
        SFileFilter result;
        sheet.StoreValues(result);
        EXPECT_TRUE(Tie(result) == Tie(filter));
    }
}

TEST(CFilterSheetTest, OkTakesBackEveryValue) {
    SFileFilter filter = ConfirmedFilter();
    bool bComplete = false;
    CModalCloser closer([&bComplete](QWidget* pModal) {
        const SControls controls = Collect(pModal);
        bComplete = controls.bComplete;
        if (!bComplete)
            return;
        ChangeEverything(controls);
        controls.pButtons->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(EditFilter(nullptr, filter));
    ASSERT_TRUE(closer.WasShown());
    ASSERT_TRUE(bComplete);
    ExpectEverythingChanged(filter);
}

TEST(CFilterSheetTest, CancelChangesNothing) {
    const SFileFilter original = ConfirmedFilter();
    SFileFilter filter = original;
    bool bComplete = false;
    CModalCloser closer([&bComplete](QWidget* pModal) {
        const SControls controls = Collect(pModal);
        bComplete = controls.bComplete;
        if (!bComplete)
            return;
        ChangeEverything(controls);
        controls.pCheckUseDate->setChecked(false);
        controls.pButtons->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_FALSE(EditFilter(nullptr, filter));
    ASSERT_TRUE(closer.WasShown());
    ASSERT_TRUE(bComplete);
    EXPECT_TRUE(Tie(filter) == Tie(original));
}

TEST(CFilterSheetTest, DatesAreTakenBackOnlyWhenTheDateFilterIsOn) {
    enum class EDates { Previous, PageDefaults };
    struct SRow {
        const char* pszName;
        bool bFlagBefore;
        std::vector<bool> arrClicks; // the check box states the user sets, in order
        bool bFlagAfter;
        EDates eDates;
    };
    const SRow arrRows[] = {
        {"off, left off: the stored range stays", false, {}, false, EDates::Previous},
        {"on, left on: the shown range comes back", true, {}, true, EDates::Previous},
        {"on, turned off: the stored range stays", true, {false}, false, EDates::Previous},
        {"on, off and on again: the range confirmed last", true, {false, true}, true, EDates::Previous},
        {"off, turned on: the page's own defaults", false, {true}, true, EDates::PageDefaults},
        {"off, on and off again: the stored range stays", false, {true, false}, false, EDates::Previous},
    };
    for (const SRow& row : arrRows) {
        SCOPED_TRACE(row.pszName);
        SFileFilter filter = ConfirmedFilter();
        filter.m_bUseDateFilter = row.bFlagBefore;
        const std::int64_t timeFrom = filter.m_timeFrom;
        const std::int64_t timeTo = filter.m_timeTo;

        const std::int64_t timeBefore = GetDefaultFilterDateTo();
        CFilterSheet sheet(filter);
        const std::int64_t timeAfter = GetDefaultFilterDateTo();
        const SControls controls = Collect(&sheet);
        ASSERT_TRUE(controls.bComplete);
        for (bool bChecked : row.arrClicks) {
            ASSERT_NE(controls.pCheckUseDate->isChecked(), bChecked);
            controls.pCheckUseDate->click();
        }
        sheet.accept();
        sheet.StoreValues(filter);

        EXPECT_EQ(filter.m_bUseDateFilter, row.bFlagAfter);
        if (row.eDates == EDates::Previous) {
            EXPECT_EQ(filter.m_timeFrom, timeFrom);
            EXPECT_EQ(filter.m_timeTo, timeTo);
        } else {
            EXPECT_EQ(filter.m_timeFrom, GetDefaultFilterDateFrom());
            EXPECT_GE(filter.m_timeTo, timeBefore);
            EXPECT_LE(filter.m_timeTo, timeAfter);
            EXPECT_EQ(QDateTime::fromSecsSinceEpoch(filter.m_timeTo).date(), QDate::currentDate());
        }
    }
}

TEST(CFilterSheetTest, PickersChangeTheDayAndKeepTheTimeOfDay) {
    CFilterSheet sheet(ConfirmedFilter());
    const SControls controls = Collect(&sheet);
    ASSERT_TRUE(controls.bComplete);
    for (QDateEdit* pEdit : {controls.pEditDateFrom, controls.pEditDateTo})
        EXPECT_EQ(static_cast<int>(pEdit->displayedSections() & QDateTimeEdit::TimeSections_Mask), 0)
            << pEdit->displayFormat().toStdString();
    controls.pEditDateFrom->setDate(QDate(2020, 1, 15));
    controls.pEditDateTo->setDate(QDate(2022, 12, 31));
    EXPECT_EQ(sheet.GetPage2()->GetDateFrom(), LocalTime(2020, 1, 15, 5, 6, 7));
    EXPECT_EQ(sheet.GetPage2()->GetDateTo(), LocalTime(2022, 12, 31, 20, 21, 22));
}

// The range offered before any was confirmed: the last month, whole days, up to the end of today.
TEST(CFilterSheetTest, DefaultRangeIsTheLastMonthUpToTheEndOfToday) {
    CFilterPage2 page;
    const QDate today = QDate::currentDate();
    EXPECT_FALSE(page.GetUseDateFilter());
    auto* pEditFrom = page.findChild<QDateEdit*>(QStringLiteral("editDateFrom"));
    auto* pEditTo = page.findChild<QDateEdit*>(QStringLiteral("editDateTo"));
    ASSERT_NE(pEditFrom, nullptr);
    ASSERT_NE(pEditTo, nullptr);
    EXPECT_EQ(pEditFrom->date(), today.addMonths(-1));
    EXPECT_EQ(pEditTo->date(), today);
    EXPECT_EQ(page.GetDateFrom(), QDateTime(today.addMonths(-1), QTime(0, 0, 0)).toSecsSinceEpoch());
    EXPECT_EQ(page.GetDateTo(), QDateTime(today, QTime(23, 59, 59)).toSecsSinceEpoch());
    EXPECT_EQ(page.GetSizeAbove(), 0u);
    EXPECT_EQ(page.GetSizeBelow(), 0u);

    // A day picked keeps the bound's time of day: the whole day stays in the range.
    pEditFrom->setDate(QDate(2000, 2, 3));
    pEditTo->setDate(QDate(2000, 3, 4));
    EXPECT_EQ(page.GetDateFrom(), LocalTime(2000, 2, 3, 0, 0, 0));
    EXPECT_EQ(page.GetDateTo(), LocalTime(2000, 3, 4, 23, 59, 59));
    // The year in full, whatever the locale's short form does with it.
    EXPECT_TRUE(pEditFrom->displayFormat().contains(QLatin1String("yyyy")))
        << pEditFrom->displayFormat().toStdString();
}

// The pickers write a day as the date column does, in the user's regional format, whatever language
// the interface (Qt's default locale) speaks.
TEST(CFilterSheetTest, PickersWriteTheDayAsTheDateColumnDoes) {
    const QLocale system = QLocale::system();
    for (const QLocale& interface :
         {QLocale(QLocale::English, QLocale::UnitedStates),
          QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan)}) {
        SCOPED_TRACE(interface.name().toStdString());
        QLocale::setDefault(interface);
        CFilterPage2 page;
        auto* pEditFrom = page.findChild<QDateEdit*>(QStringLiteral("editDateFrom"));
        ASSERT_NE(pEditFrom, nullptr);
        pEditFrom->setDate(QDate(2026, 12, 3));
        CFileItem item;
        item.m_strName = "x";
        item.m_nModified = QDateTime(QDate(2026, 12, 3), QTime(10, 0)).toSecsSinceEpoch();
        const QString strColumn = CFileItemModel().DateText(item);
        EXPECT_TRUE(strColumn.startsWith(pEditFrom->text() + QLatin1Char(' ')))
            << pEditFrom->text().toStdString() << " in the picker, " << strColumn.toStdString()
            << " in the column";
    }
    QLocale::setDefault(system);
}

TEST(CFilterSheetTest, NewNamePageHasEverySwitchCleared) {
    CFilterPage1 page;
    SFileFilter filter; // every switch set, so that each cleared one shows
    filter.m_strInclude = "x";
    filter.m_strExclude = "y";
    page.GetValues(filter);
    SFileFilter expected;
    expected.m_bShowArchive = expected.m_bShowFolders = expected.m_bShowHidden = false;
    expected.m_bShowNormal = expected.m_bShowReadOnly = expected.m_bShowSystem = false;
    EXPECT_TRUE(Tie(filter) == Tie(expected));
}

TEST(CFilterSheetTest, DateCheckBoxEnablesPickersAndTheirLabels) {
    for (bool bFlag : {false, true}) {
        SCOPED_TRACE(bFlag ? "starts on" : "starts off");
        SFileFilter filter = ConfirmedFilter();
        filter.m_bUseDateFilter = bFlag;
        CFilterSheet sheet(filter);
        const SControls controls = Collect(&sheet);
        ASSERT_TRUE(controls.bComplete);
        const QWidget* arrDateWidgets[] = {controls.pLabelDateFrom, controls.pEditDateFrom,
                                           controls.pLabelDateTo, controls.pEditDateTo};
        bool bExpected = bFlag;
        for (int nStep = 0; nStep < 3; ++nStep) {
            SCOPED_TRACE(nStep);
            ASSERT_EQ(controls.pCheckUseDate->isChecked(), bExpected);
            for (const QWidget* pWidget : arrDateWidgets)
                EXPECT_EQ(pWidget->isEnabled(), bExpected) << pWidget->objectName().toStdString();
            EXPECT_TRUE(controls.pCheckUseDate->isEnabled());
            EXPECT_TRUE(controls.pSpinSizeAbove->isEnabled());
            EXPECT_TRUE(controls.pSpinSizeBelow->isEnabled());
            controls.pCheckUseDate->click();
            bExpected = !bExpected;
        }
    }
}

TEST(CFilterSheetTest, SizeSpinBoxes) {
    CFilterPage2 page;
    for (const char* pszName : {"spinSizeAbove", "spinSizeBelow"}) {
        SCOPED_TRACE(pszName);
        auto* pSpin = page.findChild<QSpinBox*>(QLatin1String(pszName));
        ASSERT_NE(pSpin, nullptr);
        EXPECT_EQ(pSpin->minimum(), 0);
        EXPECT_EQ(pSpin->maximum(), 32767);
        EXPECT_TRUE(pSpin->alignment() & Qt::AlignRight);
        EXPECT_FALSE(pSpin->isGroupSeparatorShown());
    }
    page.SetSizes(40000, 32767);
    EXPECT_EQ(page.GetSizeAbove(), 32767u);
    EXPECT_EQ(page.GetSizeBelow(), 32767u);
}

namespace {

// The letters after "&" in the texts given, "&&" not counted.
std::vector<QChar> Mnemonics(const QStringList& arrTexts) {
    std::vector<QChar> arrLetters;
    for (const QString& strText : arrTexts)
        for (qsizetype i = 0; i + 1 < strText.size(); ++i) {
            if (strText[i] != QLatin1Char('&'))
                continue;
            if (strText[i + 1] != QLatin1Char('&'))
                arrLetters.push_back(strText[i + 1].toLower());
            ++i;
        }
    return arrLetters;
}

QString WithoutMnemonic(QString strText) {
    return strText.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
}

} // namespace

// The sheet takes the room its texts need in either language: no tab title is cut, no label or
// switch is narrower than its text, the pattern fields hold a list of a few patterns and the size
// fields their largest value with its unit. In English the mnemonics are letters of the label itself
// ("&To:"), never a letter in brackets after it, and no two controls of a page share one.
TEST(CFilterSheetTest, EveryTextFitsAndEachPageHasItsOwnMnemonicsInBothLanguages) {
    struct SLanguage {
        const char* pszName;
        const char* pszQm;
        std::vector<std::pair<const char*, const char*>> arrTexts;
    };
    const SLanguage arrLanguages[] = {
        {"Chinese", nullptr, {{"labelDateTo", "到(&B)："}, {"labelSizeAbove", "大於(&V)："}}},
        {"English",
         ":/i18n/volmar-bivane_en.qm",
         {{"labelDateFrom", "Fro&m:"},
          {"labelDateTo", "&To:"},
          {"labelSizeAbove", "&Greater than:"},
          {"labelSizeBelow", "&Less than:"}}},
    };
    for (const SLanguage& language : arrLanguages) {
        SCOPED_TRACE(language.pszName);
        QTranslator translator;
        if (language.pszQm != nullptr) {
            ASSERT_TRUE(translator.load(QLatin1String(language.pszQm)));
            QCoreApplication::installTranslator(&translator);
        }
        {
            CFilterSheet sheet{SFileFilter()};
            sheet.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
            for (const auto& [pszName, pszText] : language.arrTexts) {
                auto* pLabel = sheet.findChild<QLabel*>(QLatin1String(pszName));
                ASSERT_NE(pLabel, nullptr) << pszName;
                EXPECT_EQ(pLabel->text().toStdString(), pszText) << pszName;
            }

            auto* pTabs = sheet.findChild<QTabWidget*>();
            ASSERT_NE(pTabs, nullptr);
            QTabBar* pBar = pTabs->tabBar();
            const int nTabSpace = 2 * pBar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, pBar);
            for (int nTab = 0; nTab < pTabs->count(); ++nTab) {
                SCOPED_TRACE(pTabs->tabText(nTab).toStdString());
                pTabs->setCurrentIndex(nTab);
                QApplication::processEvents();
                // Every tab whole in sight, whichever is current, and no scroll buttons over them.
                for (int nOther = 0; nOther < pTabs->count(); ++nOther) {
                    const QRect tab = pBar->tabRect(nOther);
                    EXPECT_TRUE(pBar->rect().contains(tab)) << "tab " << nOther << " out of sight";
                    EXPECT_GE(tab.width(),
                              pBar->fontMetrics().horizontalAdvance(pTabs->tabText(nOther)) + nTabSpace / 2)
                        << "the title of tab " << nOther << " is cut";
                }
                for (auto* pButton : pBar->findChildren<QToolButton*>())
                    EXPECT_FALSE(pButton->isVisible()) << "the tabs need scrolling";

                QWidget* pPage = pTabs->currentWidget();
                QStringList arrTexts;
                for (QWidget* pWidget : pPage->findChildren<QWidget*>()) {
                    if (!pWidget->isVisible())
                        continue;
                    QString strText;
                    if (auto* pLabel = qobject_cast<QLabel*>(pWidget))
                        strText = pLabel->text();
                    else if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget))
                        strText = pButton->text();
                    else
                        continue;
                    arrTexts << strText;
                    EXPECT_GE(pWidget->width(), pWidget->sizeHint().width())
                        << strText.toStdString() << " is cut";
                    EXPECT_GE(pWidget->width(),
                              pWidget->fontMetrics().horizontalAdvance(WithoutMnemonic(strText)))
                        << strText.toStdString() << " is cut";
                    if (language.pszQm != nullptr) {
                        EXPECT_FALSE(strText.contains(QRegularExpression(QStringLiteral("\\(&.\\)"))))
                            << strText.toStdString();
                    }
                }
                std::vector<QChar> arrLetters = Mnemonics(arrTexts);
                std::sort(arrLetters.begin(), arrLetters.end());
                EXPECT_TRUE(std::adjacent_find(arrLetters.begin(), arrLetters.end()) == arrLetters.end())
                    << "two controls share a mnemonic: " << arrTexts.join(QLatin1Char('|')).toStdString();
            }

            // A list of four patterns fits the pattern fields; the largest size, with its unit, the size
            // fields.
            for (const char* pszName : {"editInclude", "editExclude"}) {
                auto* pEdit = sheet.findChild<QLineEdit*>(QLatin1String(pszName));
                ASSERT_NE(pEdit, nullptr) << pszName;
                EXPECT_GE(pEdit->width(),
                          pEdit->fontMetrics().horizontalAdvance(QStringLiteral("*.txt;*.log;*.doc;*.html")) +
                              12)
                    << pszName;
            }
            for (const char* pszName : {"spinSizeAbove", "spinSizeBelow"}) {
                auto* pSpin = sheet.findChild<QSpinBox*>(QLatin1String(pszName));
                ASSERT_NE(pSpin, nullptr) << pszName;
                EXPECT_FALSE(pSpin->suffix().trimmed().isEmpty()) << pszName << ": no unit";
                EXPECT_GE(pSpin->width(), pSpin->sizeHint().width()) << pszName;
            }
        }
        if (language.pszQm != nullptr)
            QCoreApplication::removeTranslator(&translator);
    }
}
