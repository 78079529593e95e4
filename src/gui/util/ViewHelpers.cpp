#include "util/ViewHelpers.h"

#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

void AutoSizeColumns(QTreeView* pView) {
    if (pView == nullptr)
        return;
    // One repaint at the end instead of one per column.
    pView->setUpdatesEnabled(false);
    QHeaderView* pHeader = pView->header();
    // QTreeView hides its override of this hint; the base class's public one reaches it.
    const QAbstractItemView* pItemView = pView;
    for (int nColumn = 0; nColumn < pHeader->count(); ++nColumn) {
        const int nWidth =
            std::max({pItemView->sizeHintForColumn(nColumn), pHeader->sectionSizeHint(nColumn), 10});
        pView->setColumnWidth(nColumn, nWidth);
    }
    pView->setUpdatesEnabled(true);
}
