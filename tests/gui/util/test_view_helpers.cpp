#include "util/ViewHelpers.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

TEST(AutoSizeColumns, FitsContentsAndHeadersWithAMinimum) {
    const QString strLong = QStringLiteral("a rather long file name that needs room.txt");
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("A header much wider than its cells"), QString()});
    model.setItem(0, 0, new QStandardItem(strLong));
    model.setItem(1, 0, new QStandardItem(QStringLiteral("b")));
    model.setItem(0, 1, new QStandardItem(QStringLiteral("1")));
    // Column 2 is empty in its header and in its cells.
    QTreeView view;
    view.setModel(&model);
    view.header()->setMinimumSectionSize(1);
    view.resize(300, 200);
    view.show();
    for (int nColumn = 0; nColumn < 3; ++nColumn)
        view.setColumnWidth(nColumn, 3);

    AutoSizeColumns(&view);

    EXPECT_TRUE(view.updatesEnabled());
    for (int nColumn = 0; nColumn < 3; ++nColumn) {
        const int nWidth = view.columnWidth(nColumn);
        EXPECT_GE(nWidth, 10) << "column " << nColumn;
        EXPECT_GE(nWidth, view.header()->sectionSizeHint(nColumn)) << "column " << nColumn;
        EXPECT_GE(nWidth, static_cast<const QAbstractItemView&>(view).sizeHintForColumn(nColumn))
            << "column " << nColumn;
    }
    EXPECT_GE(view.columnWidth(0), QFontMetrics(view.font()).horizontalAdvance(strLong));
    EXPECT_GE(view.columnWidth(1),
              QFontMetrics(view.header()->font())
                  .horizontalAdvance(QStringLiteral("A header much wider than its cells")));
}

// Names broken for the icon styles: at a blank where there is one, anywhere where there is none, and
// the last line cut with an ellipsis when the name needs more.
TEST(WrapLabel, BreaksAtBlanksOrAnywhereAndElidesTheLastLine) {
    const QFont font = QApplication::font();
    const QFontMetrics fm(font);
    const int nWidth = fm.horizontalAdvance(QStringLiteral("abcdefghij"));
    struct SCase {
        const char* pszText;
        int nMaxLines;
        QStringList arrExpected; // "…" stands for a last line that ends in an ellipsis
    };
    const QString strEllipsis(QChar(0x2026));
    const SCase arrCases[] = {
        {"abc", 2, {QStringLiteral("abc")}},
        {"abcde fghij", 2, {QStringLiteral("abcde"), QStringLiteral("fghij")}},
        {"abcdefghijklmno", 2, {QStringLiteral("abcdefghij"), QStringLiteral("klmno")}},
        {"abc def ghi jkl mno pqr stu", 2, {QStringLiteral("abc def"), strEllipsis}},
        {"abcdefghijklmnopqrstuvwxyz", 2, {QStringLiteral("abcdefghij"), strEllipsis}},
        {"abcdefghijklmno", 1, {strEllipsis}},
        {"abcdefghij", 1, {QStringLiteral("abcdefghij")}},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszText);
        const QString strText = QString::fromUtf8(c.pszText);
        const QStringList arrLines = WrapLabel(strText, font, nWidth, c.nMaxLines);
        ASSERT_EQ(arrLines.size(), c.arrExpected.size()) << arrLines.join(QLatin1Char('|')).toStdString();
        for (qsizetype i = 0; i < arrLines.size(); ++i) {
            EXPECT_LE(fm.horizontalAdvance(arrLines[i]), nWidth) << arrLines[i].toStdString();
            if (c.arrExpected[i] == strEllipsis) {
                // As much of the rest as fits, then the ellipsis.
                EXPECT_TRUE(arrLines[i].endsWith(strEllipsis)) << arrLines[i].toStdString();
                EXPECT_GT(arrLines[i].size(), 3) << arrLines[i].toStdString();
                EXPECT_TRUE(strText.contains(arrLines[i].chopped(1))) << arrLines[i].toStdString();
            } else {
                EXPECT_EQ(arrLines[i].toStdString(), c.arrExpected[i].toStdString());
            }
        }
    }
}

} // namespace
