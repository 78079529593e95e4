#include "panes/FileItemModel.h"

#include <QDateTime>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTreeView>

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string Str(const QVariant& value) {
    return value.toString().toStdString();
}

std::unique_ptr<CFileItem> MakeItem(const std::string& strName, bool bFolder, std::uint64_t nSize = 0,
                                    std::int64_t nModified = 0) {
    auto pItem = std::make_unique<CFileItem>();
    pItem->m_strName = strName;
    pItem->m_bFolder = bFolder;
    pItem->m_nSize = nSize;
    pItem->m_nModified = nModified;
    return pItem;
}

// Seconds since 1970 of a wall-clock time in the local zone, so that the expected texts do not
// depend on the zone the tests run in.
std::int64_t LocalTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) {
    return QDateTime(QDate(nYear, nMonth, nDay), QTime(nHour, nMinute, nSecond)).toSecsSinceEpoch();
}

// A type look-up that records every name it is asked for.
struct SCountingLookup {
    std::map<std::string, int>* pCalls;
    QString operator()(const QString& strName) const {
        ++(*pCalls)[strName.toStdString()];
        return QStringLiteral("type of ") + strName;
    }
};

class CCountingIconProvider : public QFileIconProvider {
public:
    QIcon icon(IconType eType) const override {
        ++m_mapCalls[eType];
        return QFileIconProvider::icon(eType);
    }
    QIcon icon(const QFileInfo& info) const override { return QFileIconProvider::icon(info); }

    mutable std::map<IconType, int> m_mapCalls;
};

std::vector<std::string> Names(const CFileItemModel& model) {
    std::vector<std::string> arrNames;
    for (int nRow = 0; nRow < model.rowCount(); ++nRow)
        arrNames.push_back(model.ItemAt(nRow)->m_strName);
    return arrNames;
}

class CFileItemModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_model.SetTypeNameLookup(SCountingLookup{&m_mapTypeCalls});
        m_model.SetIconProvider(&m_provider);
    }

    QVariant Data(int nRow, int nColumn, int nRole = Qt::DisplayRole) const {
        return m_model.data(m_model.index(nRow, nColumn), nRole);
    }

    std::map<std::string, int> m_mapTypeCalls;
    CCountingIconProvider m_provider;
    CFileItemModel m_model;
};

TEST_F(CFileItemModelTest, DisplayTextsOfNameSizeAndType) {
    struct SCase {
        const char* pszCase;
        std::string strName;
        bool bFolder;
        std::uint64_t nSize;
        const char* pszSize;
        const char* pszType;
    };
    const SCase arrCases[] = {
        {"parent row", "..", true, 4096, "[上層目錄]", "資料夾"},
        {"folder", "docs", true, 4096, "[子目錄]", "資料夾"},
        {"empty file", "empty.dat", false, 0, "1 KB", "type of empty.dat"},
        {"one byte past a kilobyte", "a.txt", false, 1025, "2 KB", "type of a.txt"},
        {"5 GiB", "disk.img", false, 5ull << 30, "5,242,880 KB", "type of disk.img"},
        {"UTF-8 name", "報告 2026.txt", false, 2048, "2 KB", "type of 報告 2026.txt"},
    };
    std::vector<std::unique_ptr<CFileItem>> arrItems;
    for (const SCase& c : arrCases)
        arrItems.push_back(MakeItem(c.strName, c.bFolder, c.nSize));
    m_model.SetItems(std::move(arrItems));
    ASSERT_EQ(m_model.rowCount(), static_cast<int>(std::size(arrCases)));
    for (int nRow = 0; nRow < m_model.rowCount(); ++nRow) {
        const SCase& c = arrCases[nRow];
        EXPECT_EQ(Str(Data(nRow, FILEVIEW_COLUMN_NAME)), c.strName) << c.pszCase;
        EXPECT_EQ(Str(Data(nRow, FILEVIEW_COLUMN_SIZE)), c.pszSize) << c.pszCase;
        EXPECT_EQ(Str(Data(nRow, FILEVIEW_COLUMN_TYPE)), c.pszType) << c.pszCase;
    }
    // Folders are named by the model itself; only files go to the look-up.
    EXPECT_EQ(m_mapTypeCalls.count(".."), 0u);
    EXPECT_EQ(m_mapTypeCalls.count("docs"), 0u);
}

TEST_F(CFileItemModelTest, DatesAreTheLocaleShortDateWithTheYearInFullAndTimeWithoutSeconds) {
    const std::int64_t nAfternoon = LocalTime(2026, 3, 7, 14, 5, 59);
    const std::int64_t nMorning = LocalTime(2031, 11, 22, 9, 0, 1);
    struct SCase {
        const char* pszCase;
        QLocale locale;
        std::int64_t nModified;
        bool bParent;
        const char* pszExpected;
    };
    const SCase arrCases[] = {
        {"German, seconds dropped not rounded", QLocale(QLocale::German, QLocale::Germany), nAfternoon, false,
         "07.03.2026 14:05"},
        {"German, morning", QLocale(QLocale::German, QLocale::Germany), nMorning, false, "22.11.2031 09:00"},
        {"US English, afternoon", QLocale(QLocale::English, QLocale::UnitedStates), nAfternoon, false,
         "3/7/2026 2:05 PM"},
        // The time of day in words, never the format's letter "B" itself.
        {"Traditional Chinese, afternoon",
         QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan), nAfternoon, false,
         "2026/3/7 下午2:05"},
        {"parent row with a time", QLocale(QLocale::German, QLocale::Germany), nMorning, true,
         "22.11.2031 09:00"},
        {"British English", QLocale(QLocale::English, QLocale::UnitedKingdom), nMorning, false,
         "22/11/2031 09:00"},
        {"parent row without a time", QLocale(QLocale::German, QLocale::Germany), 0, true, ""},
    };
    for (const SCase& c : arrCases) {
        std::vector<std::unique_ptr<CFileItem>> arrItems;
        arrItems.push_back(MakeItem(c.bParent ? ".." : "f.txt", c.bParent, 10, c.nModified));
        m_model.SetItems(std::move(arrItems));
        m_model.SetLocale(c.locale);
        EXPECT_EQ(Str(Data(0, FILEVIEW_COLUMN_MODIFIED)), c.pszExpected) << c.pszCase;
    }
}

TEST_F(CFileItemModelTest, HeadersAlignmentsAndWidthsPerColumn) {
    struct SCase {
        int nColumn;
        const char* pszHeading;
        Qt::Alignment eHorizontal;
        int nWidth;
    };
    const SCase arrCases[] = {
        {FILEVIEW_COLUMN_NAME, "名稱", Qt::AlignLeft, 180},
        {FILEVIEW_COLUMN_SIZE, "大小", Qt::AlignRight, 100},
        {FILEVIEW_COLUMN_TYPE, "類型", Qt::AlignLeft, 80},
        {FILEVIEW_COLUMN_MODIFIED, "修改日期", Qt::AlignLeft, 120},
    };
    std::vector<std::unique_ptr<CFileItem>> arrItems;
    arrItems.push_back(MakeItem("a.txt", false, 1));
    m_model.SetItems(std::move(arrItems));
    ASSERT_EQ(m_model.columnCount(), static_cast<int>(std::size(arrCases)));
    for (const SCase& c : arrCases) {
        EXPECT_EQ(Str(m_model.headerData(c.nColumn, Qt::Horizontal)), c.pszHeading) << c.nColumn;
        const auto eHeader =
            m_model.headerData(c.nColumn, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        const auto eCell = Data(0, c.nColumn, Qt::TextAlignmentRole).value<Qt::Alignment>();
        EXPECT_EQ(eHeader & Qt::AlignHorizontal_Mask, c.eHorizontal) << c.pszHeading;
        EXPECT_EQ(eCell & Qt::AlignHorizontal_Mask, c.eHorizontal) << c.pszHeading;
        EXPECT_EQ(CFileItemModel::ColumnWidth(c.nColumn), c.nWidth) << c.pszHeading;
    }
}

TEST_F(CFileItemModelTest, TypeIsLookedUpOnceOnFirstDisplay) {
    std::vector<std::unique_ptr<CFileItem>> arrItems;
    arrItems.push_back(MakeItem("a.txt", false, 1));
    arrItems.push_back(MakeItem("b.txt", false, 1));
    m_model.SetItems(std::move(arrItems));
    EXPECT_TRUE(m_mapTypeCalls.empty());

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Str(Data(0, FILEVIEW_COLUMN_TYPE)), "type of a.txt");
    // Other columns and other roles of the row do not need it.
    Data(1, FILEVIEW_COLUMN_NAME);
    Data(1, FILEVIEW_COLUMN_SIZE);
    Data(1, FILEVIEW_COLUMN_TYPE, Qt::DecorationRole);

    EXPECT_EQ(m_mapTypeCalls, (std::map<std::string, int>{{"a.txt", 1}}));
    EXPECT_EQ(m_model.ItemAt(0)->m_strType, "type of a.txt");
    EXPECT_TRUE(m_model.ItemAt(1)->m_strType.empty());
}

TEST_F(CFileItemModelTest, SortByTypeFirstFillsTheTypesNeverShown) {
    std::vector<std::unique_ptr<CFileItem>> arrItems;
    arrItems.push_back(MakeItem("z.txt", false));
    arrItems.push_back(MakeItem("m.txt", false));
    arrItems.push_back(MakeItem("a.txt", false));
    m_model.SetItems(std::move(arrItems));
    Data(1, FILEVIEW_COLUMN_TYPE);

    m_model.Sort(FILEVIEW_COLUMN_TYPE, true);

    EXPECT_EQ(Names(m_model), (std::vector<std::string>{"a.txt", "m.txt", "z.txt"}));
    EXPECT_EQ(m_mapTypeCalls, (std::map<std::string, int>{{"a.txt", 1}, {"m.txt", 1}, {"z.txt", 1}}));
}

TEST_F(CFileItemModelTest, SortKeepsParentFirstAndMovesPersistentIndexes) {
    struct SCase {
        const char* pszCase;
        int nColumn;
        bool bAscending;
        std::vector<std::string> arrExpected;
    };
    const SCase arrCases[] = {
        {"name ascending", FILEVIEW_COLUMN_NAME, true, {"..", "Docs", "src", "a.txt", "B.txt", "c.txt"}},
        {"name descending", FILEVIEW_COLUMN_NAME, false, {"..", "c.txt", "B.txt", "a.txt", "src", "Docs"}},
        {"size ascending", FILEVIEW_COLUMN_SIZE, true, {"..", "src", "Docs", "B.txt", "c.txt", "a.txt"}},
        {"size descending", FILEVIEW_COLUMN_SIZE, false, {"..", "a.txt", "c.txt", "B.txt", "Docs", "src"}},
        {"date ascending", FILEVIEW_COLUMN_MODIFIED, true, {"..", "Docs", "src", "c.txt", "a.txt", "B.txt"}},
        {"date descending",
         FILEVIEW_COLUMN_MODIFIED,
         false,
         {"..", "B.txt", "a.txt", "c.txt", "src", "Docs"}},
    };
    for (const SCase& c : arrCases) {
        // ".." is listed last and with the largest size and newest time, so that only its own rule can
        // put it first.
        std::vector<std::unique_ptr<CFileItem>> arrItems;
        arrItems.push_back(MakeItem("c.txt", false, 200, 100));
        arrItems.push_back(MakeItem("src", true, 10, 60));
        arrItems.push_back(MakeItem("a.txt", false, 300, 200));
        arrItems.push_back(MakeItem("B.txt", false, 100, 300));
        arrItems.push_back(MakeItem("Docs", true, 20, 50));
        arrItems.push_back(MakeItem("..", true, 999, 999));
        m_model.SetItems(std::move(arrItems));
        const CFileItem* pSelected = m_model.ItemAt(2);
        const QPersistentModelIndex selected(m_model.index(2, FILEVIEW_COLUMN_SIZE));
        QSignalSpy spyAbout(&m_model, &QAbstractItemModel::layoutAboutToBeChanged);
        QSignalSpy spyChanged(&m_model, &QAbstractItemModel::layoutChanged);
        QSignalSpy spyReset(&m_model, &QAbstractItemModel::modelReset);

        m_model.sort(c.nColumn, c.bAscending ? Qt::AscendingOrder : Qt::DescendingOrder);

        EXPECT_EQ(Names(m_model), c.arrExpected) << c.pszCase;
        EXPECT_EQ(spyAbout.count(), 1) << c.pszCase;
        EXPECT_EQ(spyChanged.count(), 1) << c.pszCase;
        EXPECT_EQ(spyReset.count(), 0) << c.pszCase;
        ASSERT_TRUE(selected.isValid()) << c.pszCase;
        EXPECT_EQ(m_model.ItemAt(selected.row()), pSelected) << c.pszCase;
        EXPECT_EQ(selected.column(), FILEVIEW_COLUMN_SIZE) << c.pszCase;
    }
}

TEST_F(CFileItemModelTest, AddAppendsAndRemoveFindsTheExactName) {
    std::vector<std::unique_ptr<CFileItem>> arrItems;
    arrItems.push_back(MakeItem("..", true));
    arrItems.push_back(MakeItem("b.txt", false));
    m_model.SetItems(std::move(arrItems));
    QSignalSpy spyInserted(&m_model, &QAbstractItemModel::rowsInserted);
    QSignalSpy spyRemoved(&m_model, &QAbstractItemModel::rowsRemoved);

    EXPECT_EQ(m_model.AddItem(MakeItem("A.txt", false)), 2);
    EXPECT_EQ(m_model.AddItem(MakeItem("a.txt", false)), 3);
    EXPECT_EQ(spyInserted.count(), 2);
    EXPECT_EQ(m_model.FindItem(QStringLiteral("a.txt")), 3);
    EXPECT_EQ(m_model.FindItem(QStringLiteral("A.TXT")), -1);

    EXPECT_FALSE(m_model.RemoveItem(QStringLiteral("missing")));
    EXPECT_EQ(spyRemoved.count(), 0);
    EXPECT_TRUE(m_model.RemoveItem(QStringLiteral("A.txt")));
    ASSERT_EQ(spyRemoved.count(), 1);
    EXPECT_EQ(spyRemoved.at(0).at(1).toInt(), 2);
    EXPECT_EQ(Names(m_model), (std::vector<std::string>{"..", "b.txt", "a.txt"}));
    EXPECT_EQ(m_model.ItemAt(3), nullptr);
    EXPECT_EQ(m_model.ItemAt(-1), nullptr);
}

TEST_F(CFileItemModelTest, IconsAreSharedByFoldersAndByFileType) {
    std::vector<std::unique_ptr<CFileItem>> arrItems;
    arrItems.push_back(MakeItem("..", true));
    arrItems.push_back(MakeItem("docs", true));
    arrItems.push_back(MakeItem("a.txt", false));
    arrItems.push_back(MakeItem("B.TXT", false));
    arrItems.push_back(MakeItem("c.png", false));
    arrItems.push_back(MakeItem("never-shown.txt", false));
    m_model.SetItems(std::move(arrItems));

    for (int nRow = 0; nRow < 5; ++nRow)
        EXPECT_FALSE(Data(nRow, FILEVIEW_COLUMN_NAME, Qt::DecorationRole).isNull()) << nRow;
    // Icons belong to the name column only.
    EXPECT_TRUE(Data(5, FILEVIEW_COLUMN_SIZE, Qt::DecorationRole).isNull());

    auto Icon = [&](int nRow) { return m_model.ItemAt(nRow)->m_nIcon; };
    EXPECT_EQ(m_provider.m_mapCalls[QAbstractFileIconProvider::Folder], 1);
    EXPECT_GE(Icon(0), 0);
    EXPECT_EQ(Icon(1), Icon(0));
    EXPECT_GE(Icon(2), 0);
    EXPECT_NE(Icon(2), Icon(0));
    EXPECT_EQ(Icon(3), Icon(2)) << "the same type in other case";
    EXPECT_NE(Icon(4), Icon(2));
    EXPECT_EQ(Icon(5), -1);
}

TEST_F(CFileItemModelTest, AViewAsksOnlyForTheRowsItShows) {
    std::vector<std::unique_ptr<CFileItem>> arrItems;
    for (int i = 0; i < 2000; ++i)
        arrItems.push_back(MakeItem("file" + std::to_string(i) + ".txt", false, 1));
    m_model.SetItems(std::move(arrItems));
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setRootIsDecorated(false);
    view.setModel(&m_model);
    view.resize(500, 300);
    view.show();
    view.grab();

    EXPECT_GE(m_model.ItemAt(0)->m_nIcon, 0);
    EXPECT_FALSE(m_model.ItemAt(0)->m_strType.empty());
    int nLookedUp = 0;
    for (int nRow = 0; nRow < m_model.rowCount(); ++nRow)
        nLookedUp += m_model.ItemAt(nRow)->m_nIcon >= 0 ? 1 : 0;
    // A 300-pixel view shows a few dozen rows at most.
    EXPECT_LT(nLookedUp, 100);
    EXPECT_LT(static_cast<int>(m_mapTypeCalls.size()), 100);
    EXPECT_EQ(m_model.ItemAt(1999)->m_nIcon, -1);
}

} // namespace
