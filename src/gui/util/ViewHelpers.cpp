#include "util/ViewHelpers.h"

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QRegularExpression>
#include <QTextLayout>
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

QString DateFormatWithLongYear(const QLocale& locale) {
    QString strFormat = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression reYear(QStringLiteral("(?<!y)yy(?!y)"));
    strFormat.replace(reYear, QStringLiteral("yyyy"));
    return strFormat;
}

namespace {

// Around the cell's content, between the icon and the name, and around the name's lines (where the
// selection shows).
constexpr int kCellMargin = 2;
constexpr int kIconGap = 3;
constexpr int kLabelPadding = 2;

// The width the name gets: under a large icon about sixteen average letters, and never narrower
// than twice the icon; beside a small icon about twenty.
int LabelWidth(EIconLabel ePlace, const QSize& sizeIcon, const QFontMetrics& fm) {
    if (ePlace == EIconLabel::Below)
        return std::max(2 * sizeIcon.width(), 16 * fm.averageCharWidth());
    return 20 * fm.averageCharWidth();
}

void RemoveTrailingBlanks(QString& str) {
    while (!str.isEmpty() && str.back().isSpace())
        str.chop(1);
}

} // namespace

QStringList WrapLabel(const QString& strText, const QFont& font, int nWidth, int nMaxLines) {
    const QFontMetrics fm(font);
    QTextLayout layout(strText, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList arrLines;
    layout.beginLayout();
    while (arrLines.size() < nMaxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(nWidth);
        QString strLine = arrLines.size() + 1 < nMaxLines ? strText.mid(line.textStart(), line.textLength())
                                                          : strText.mid(line.textStart());
        RemoveTrailingBlanks(strLine);
        // The last line takes the rest of the text, cut at the end when it does not fit.
        if (arrLines.size() + 1 == nMaxLines)
            strLine = fm.elidedText(strLine, Qt::ElideRight, nWidth);
        arrLines << strLine;
    }
    layout.endLayout();
    return arrLines;
}

QSize IconItemSize(EIconLabel ePlace, const QSize& sizeIcon, const QFont& font) {
    const QFontMetrics fm(font);
    const int nLabel = LabelWidth(ePlace, sizeIcon, fm) + 2 * kLabelPadding;
    if (ePlace == EIconLabel::Below)
        return {nLabel + 2 * kCellMargin,
                kCellMargin + sizeIcon.height() + kIconGap + 2 * fm.lineSpacing() + kCellMargin};
    return {kCellMargin + sizeIcon.width() + kIconGap + nLabel + kCellMargin,
            std::max(sizeIcon.height(), fm.height()) + 2 * kCellMargin};
}

SIconItemLayout LayOutIconItem(EIconLabel ePlace, const QRect& rectItem, const QSize& sizeIcon,
                               const QString& strName, const QFont& font) {
    const QFontMetrics fm(font);
    const int nWidth = LabelWidth(ePlace, sizeIcon, fm);
    SIconItemLayout layout;
    if (ePlace == EIconLabel::Below) {
        layout.rectIcon = QRect(
            QPoint(rectItem.left() + (rectItem.width() - sizeIcon.width()) / 2, rectItem.top() + kCellMargin),
            sizeIcon);
        layout.arrLines = WrapLabel(strName, font, nWidth, 2);
        int nTop = layout.rectIcon.bottom() + 1 + kIconGap;
        for (const QString& strLine : layout.arrLines) {
            const int nLine = std::min(fm.horizontalAdvance(strLine), nWidth);
            // Centred on the icon; an odd remainder goes to the right, as the icon's does.
            layout.arrLineRects.emplace_back(rectItem.left() + (rectItem.width() - nLine) / 2, nTop, nLine,
                                             fm.height());
            nTop += fm.lineSpacing();
        }
    } else {
        layout.rectIcon = QRect(QPoint(rectItem.left() + kCellMargin,
                                       rectItem.top() + (rectItem.height() - sizeIcon.height()) / 2),
                                sizeIcon);
        layout.arrLines = WrapLabel(strName, font, nWidth, 1);
        const int nLine = std::min(fm.horizontalAdvance(layout.arrLines.value(0)), nWidth);
        layout.arrLineRects.emplace_back(layout.rectIcon.right() + 1 + kIconGap + kLabelPadding,
                                         rectItem.top() + (rectItem.height() - fm.height()) / 2, nLine,
                                         fm.height());
    }
    for (const QRect& rectLine : layout.arrLineRects)
        layout.rectLabel |= rectLine;
    layout.rectLabel.adjust(-kLabelPadding, 0, kLabelPadding, 0);
    return layout;
}
