#pragma once

#include <QRect>
#include <QStringList>

#include <vector>

class QFont;
class QLocale;
class QSize;
class QTreeView;

// Fits every column of a list to the wider of its contents and its header text, and never below 10
// pixels, so that no column vanishes under the user's hand.
void AutoSizeColumns(QTreeView* pView);

// The short date format of the locale with the year in full: "3/7/26" reads as a day of 1926 as
// easily as of 2026, and a year of two digits sorts badly by eye.
QString DateFormatWithLongYear(const QLocale& locale);

// Where the icon styles put a name: under the icon (large icons) or beside it (small icons, list).
enum class EIconLabel { Below, Beside };

// Where one item of an icon style is drawn. Below: the icon centred at the top of the cell, the name
// centred under it in at most two lines, the second ending in "…" when the name needs more. Beside:
// the icon at the left, the name in one line right of it, ending in "…" when it is longer than the
// column.
struct SIconItemLayout {
    QRect rectIcon;
    QStringList arrLines;
    std::vector<QRect> arrLineRects; // one per line, as wide as its text
    QRect rectLabel;                 // around the lines: the selection is drawn behind it
};

// The cell of every item of a style: one size for all, so that the items line up.
QSize IconItemSize(EIconLabel ePlace, const QSize& sizeIcon, const QFont& font);
SIconItemLayout LayOutIconItem(EIconLabel ePlace, const QRect& rectItem, const QSize& sizeIcon,
                               const QString& strName, const QFont& font);
// strText in at most nMaxLines lines no wider than nWidth, broken at blanks where it can and anywhere
// where it must (file names often have no blanks); the last line ends in "…" when the text needed
// more. The blanks a line was broken at are dropped.
QStringList WrapLabel(const QString& strText, const QFont& font, int nWidth, int nMaxLines);
