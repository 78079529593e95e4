#include "util/ViewHelpers.h"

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

} // namespace
