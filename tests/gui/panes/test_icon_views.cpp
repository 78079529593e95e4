// The icon styles of both panes: the names under or beside their icons, as the pane draws them.
#include "panes/FileView.h"
#include "panes/FtpView.h"
#include "panes/ShellView.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const char* const kShort = "ab";
const char* const kLong = "A rather long file name that goes on and on and on, past two lines.txt";
const char* const kNoBlanks = "another_very_long_name_without_a_single_blank_in_it_at_all.tar.gz";

std::unique_ptr<CFileItem> MakeItem(const std::string& strName, bool bFolder) {
    auto pItem = std::make_unique<CFileItem>();
    pItem->m_strName = strName;
    pItem->m_bFolder = bFolder;
    return pItem;
}

void Fill(CFileView& view) {
    std::vector<std::unique_ptr<CFileItem>> arrItems;
    arrItems.push_back(MakeItem("..", true));
    arrItems.push_back(MakeItem("src", true));
    arrItems.push_back(MakeItem(kShort, false));
    arrItems.push_back(MakeItem(kLong, false));
    arrItems.push_back(MakeItem(kNoBlanks, false));
    arrItems.push_back(MakeItem("notes-2026.txt", false));
    view.Model()->SetItems(std::move(arrItems));
}

// The bounding box of what is drawn inside rect: every pixel unlike the background.
QRect Ink(const QImage& image, const QRect& rect, QRgb background) {
    QRect ink;
    const QRect area = rect & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAbs(qGray(pixel) - qGray(background)) > 40 || qAbs(qRed(pixel) - qRed(background)) > 40 ||
                qAbs(qBlue(pixel) - qBlue(background)) > 40)
                ink |= QRect(x, y, 1, 1);
        }
    return ink;
}

struct SPaneCase {
    const char* pszName;
    std::function<std::unique_ptr<CFileView>(CTransferJobs& jobs, CLocalOperations& operations)> fnMake;
};

const SPaneCase kPanes[] = {
    {"local pane",
     [](CTransferJobs&, CLocalOperations& operations) { return std::make_unique<CShellView>(operations); }},
    {"FTP pane", [](CTransferJobs& jobs, CLocalOperations&) { return std::make_unique<CFtpView>(jobs); }},
};

// A pane of the kind given, filled and shown in the style given, nothing selected, without the focus.
struct SShownPane {
    // What the panes' copies run in; they outlive the pane.
    CTransferJobs jobs;
    CLocalOperations operations;
    std::unique_ptr<CFileView> pView;
    QListView* pList = nullptr;
    QImage image;
    QRgb background = 0;

    SShownPane(const SPaneCase& pane, unsigned nStyle) : pView(pane.fnMake(jobs, operations)) {
        Fill(*pView);
        pView->SetViewStyle(nStyle);
        pView->resize(700, 400);
        pView->show();
        pList = pView->IconView();
        pView->SelectionModel()->clear();
        QApplication::processEvents();
        image = pList->viewport()->grab().toImage();
        background = pList->viewport()->palette().color(QPalette::Base).rgb();
    }
    QRect ItemRect(int nRow) const { return pList->visualRect(pView->Model()->index(nRow, 0)); }
    int Row(const char* pszName) const { return pView->Model()->FindItem(QString::fromUtf8(pszName)); }
};

} // namespace

// Large icons: each name is centred under its icon, in one line when it fits and in two at most,
// the second ending in an ellipsis when the name needs more; every item has the same cell, and what
// is drawn stays inside it.
TEST(IconViews, LargeIconsCentreTheNamesUnderTheIconsInTwoLinesAtMost) {
    for (const SPaneCase& pane : kPanes) {
        SCOPED_TRACE(pane.pszName);
        SShownPane shown(pane, FILEVIEW_ID_LARGEICON);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.pView.get()));
        const QSize iconSize = shown.pList->iconSize();
        ASSERT_EQ(iconSize, QSize(32, 32));
        const QSize cell = shown.ItemRect(0).size();
        for (int nRow = 0; nRow < shown.pView->Model()->rowCount(); ++nRow) {
            const QString strName = QString::fromStdString(shown.pView->Model()->ItemAt(nRow)->m_strName);
            SCOPED_TRACE(strName.toStdString());
            const QRect item = shown.ItemRect(nRow);
            EXPECT_EQ(item.size(), cell) << "one cell for every item";
            if (nRow > 0) {
                EXPECT_FALSE(item.intersects(shown.ItemRect(nRow - 1)));
            }

            // The icon at the top of the cell, the name below it, both centred on the cell.
            const QRect iconArea(item.left(), item.top(), item.width(), iconSize.height() + 4);
            const QRect labelArea(item.left(), iconArea.bottom() + 1, item.width(),
                                  item.bottom() - iconArea.bottom());
            const QRect icon = Ink(shown.image, iconArea, shown.background);
            const QRect label = Ink(shown.image, labelArea, shown.background);
            ASSERT_TRUE(icon.isValid());
            ASSERT_TRUE(label.isValid()) << "no name drawn under the icon";
            EXPECT_LE(qAbs(icon.center().x() - item.center().x()), 2) << "icon off the cell's middle";
            EXPECT_LE(qAbs(label.center().x() - icon.center().x()), 3) << "name not centred under the icon";

            // One line for a name that fits, two at most; the second ends in an ellipsis when the
            // name needs more. What is shown is the name's beginning, the second line going on where
            // the first one ends.
            const SIconItemLayout layout = shown.pView->IconItemLayout(nRow);
            const QFontMetrics fm(shown.pList->font());
            const bool bLong = strName == QLatin1String(kLong) || strName == QLatin1String(kNoBlanks);
            // A name of half the cell's width surely fits in one line; a long one takes two.
            const bool bShort = fm.horizontalAdvance(strName) <= item.width() / 2;
            if (bShort) {
                EXPECT_LE(label.height(), fm.height()) << "one line";
                EXPECT_EQ(layout.arrLines.size(), 1);
            } else if (bLong) {
                EXPECT_GT(label.height(), fm.lineSpacing()) << "two lines";
                EXPECT_LE(label.height(), fm.lineSpacing() + fm.height());
                EXPECT_EQ(layout.arrLines.size(), 2);
            }
            ASSERT_LE(layout.arrLines.size(), 2);
            QString strShown = layout.arrLines.join(QString());
            EXPECT_EQ(strShown.endsWith(QChar(0x2026)), bLong) << strShown.toStdString();
            if (bLong) {
                strShown.chop(1);
                EXPECT_GT(strShown.size(), 12);
            }
            EXPECT_TRUE(
                QString(strName).remove(QLatin1Char(' ')).startsWith(strShown.remove(QLatin1Char(' '))))
                << strShown.toStdString();
            EXPECT_EQ(strShown.size() == QString(strName).remove(QLatin1Char(' ')).size(), !bLong)
                << "shown whole";
            for (const QRect& line : layout.arrLineRects) {
                EXPECT_TRUE(item.contains(line));
                EXPECT_LE(qAbs(line.center().x() - layout.rectIcon.center().x()), 1);
            }
        }
    }
}

// Small icons and the list: one line beside the icon, a name longer than the column cut with an
// ellipsis, a name of the usual length shown whole; every item has the same cell.
TEST(IconViews, SmallIconsAndTheListShowOneLineBesideTheIcon) {
    for (const SPaneCase& pane : kPanes) {
        for (unsigned nStyle : {FILEVIEW_ID_SMALLICON, FILEVIEW_ID_LIST}) {
            SCOPED_TRACE(std::string(pane.pszName) +
                         (nStyle == FILEVIEW_ID_LIST ? ", list" : ", small icons"));
            SShownPane shown(pane, nStyle);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.pView.get()));
            const QSize cell = shown.ItemRect(0).size();
            const QFontMetrics fm(shown.pList->font());
            for (int nRow = 0; nRow < shown.pView->Model()->rowCount(); ++nRow) {
                const QString strName = QString::fromStdString(shown.pView->Model()->ItemAt(nRow)->m_strName);
                SCOPED_TRACE(strName.toStdString());
                const QRect item = shown.ItemRect(nRow);
                EXPECT_EQ(item.size(), cell);
                const SIconItemLayout layout = shown.pView->IconItemLayout(nRow);
                ASSERT_EQ(layout.arrLines.size(), 1);
                EXPECT_GT(layout.arrLineRects[0].left(), layout.rectIcon.right());
                EXPECT_TRUE(item.contains(layout.arrLineRects[0]));
                const QRect label = Ink(shown.image, layout.rectLabel & item, shown.background);
                ASSERT_TRUE(label.isValid()) << "no name drawn";
                const bool bLong = strName == QLatin1String(kLong) || strName == QLatin1String(kNoBlanks);
                if (bLong) {
                    EXPECT_TRUE(layout.arrLines[0].endsWith(QChar(0x2026)));
                } else {
                    EXPECT_EQ(layout.arrLines[0], strName);
                    EXPECT_GE(label.width(), fm.horizontalAdvance(strName) - 4) << "the whole name is drawn";
                }
            }
        }
    }
}
