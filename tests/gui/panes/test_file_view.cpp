#include "panes/FileView.h"

#include "../util/ModalCloser.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTreeView>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<CFileItem> MakeItem(const std::string& strName, bool bFolder, std::uint64_t nSize = 0) {
    auto pItem = std::make_unique<CFileItem>();
    pItem->m_strName = strName;
    pItem->m_bFolder = bFolder;
    pItem->m_nSize = nSize;
    return pItem;
}

// "..", two folders and three files, in listing order.
void Fill(CFileView& view) {
    std::vector<std::unique_ptr<CFileItem>> arrItems;
    arrItems.push_back(MakeItem("..", true));
    arrItems.push_back(MakeItem("src", true));
    arrItems.push_back(MakeItem("a.txt", false, 300));
    arrItems.push_back(MakeItem("docs.d", true));
    arrItems.push_back(MakeItem("b.cpp", false, 100));
    arrItems.push_back(MakeItem("c.txt", false, 200));
    view.Model()->SetItems(std::move(arrItems));
}

std::vector<std::string> Names(const CFileView& view) {
    std::vector<std::string> arrNames;
    for (int nRow = 0; nRow < view.Model()->rowCount(); ++nRow)
        arrNames.push_back(view.Model()->ItemAt(nRow)->m_strName);
    return arrNames;
}

std::vector<std::string> SelectedNames(const CFileView& view) {
    std::vector<std::string> arrNames;
    for (int nRow = 0; nRow < view.Model()->rowCount(); ++nRow) {
        if (view.IsRowSelected(nRow))
            arrNames.push_back(view.Model()->ItemAt(nRow)->m_strName);
    }
    return arrNames;
}

void SelectNames(CFileView& view, const std::vector<std::string>& arrNames) {
    for (const std::string& strName : arrNames) {
        const int nRow = view.Model()->FindItem(QString::fromStdString(strName));
        ASSERT_GE(nRow, 0) << strName;
        view.SelectionModel()->select(view.Model()->index(nRow, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

using Names_t = std::vector<std::string>;

TEST(FileView, ColumnClickTogglesOnlyTheSortedColumnAndTheDirectionIsShared) {
    CFileView left;
    CFileView right;
    Fill(left);
    Fill(right);
    ASSERT_TRUE(CFileView::IsSortAscending());

    left.Sort(FILEVIEW_COLUMN_SIZE);
    EXPECT_EQ(left.SortColumn(), FILEVIEW_COLUMN_SIZE);
    EXPECT_EQ(right.SortColumn(), FILEVIEW_COLUMN_NAME);
    EXPECT_EQ(Names(left), (Names_t{"..", "src", "docs.d", "b.cpp", "c.txt", "a.txt"}));

    // The sorted column again reverses the direction for both panes.
    left.OnColumnClick(FILEVIEW_COLUMN_SIZE);
    EXPECT_FALSE(CFileView::IsSortAscending());
    EXPECT_EQ(Names(left), (Names_t{"..", "a.txt", "c.txt", "b.cpp", "src", "docs.d"}));
    right.Sort(FILEVIEW_COLUMN_NAME);
    EXPECT_EQ(Names(right), (Names_t{"..", "c.txt", "b.cpp", "a.txt", "src", "docs.d"}));

    // A column other than the pane's own sorts ascending, though the other pane sorts by it.
    right.OnColumnClick(FILEVIEW_COLUMN_SIZE);
    EXPECT_TRUE(CFileView::IsSortAscending());
    EXPECT_EQ(right.SortColumn(), FILEVIEW_COLUMN_SIZE);

    // Sort itself never changes the direction.
    CFileView::SetSortAscending(false);
    left.Sort(FILEVIEW_COLUMN_NAME);
    EXPECT_FALSE(CFileView::IsSortAscending());
    CFileView::SetSortAscending(true);
}

TEST(FileView, HeaderClickAndIndicatorFollowTheSort) {
    CFileView view;
    Fill(view);
    QHeaderView* pHeader = view.DetailsView()->header();
    EXPECT_EQ(pHeader->sortIndicatorSection(), FILEVIEW_COLUMN_NAME);

    emit pHeader->sectionClicked(FILEVIEW_COLUMN_MODIFIED);
    EXPECT_EQ(view.SortColumn(), FILEVIEW_COLUMN_MODIFIED);
    EXPECT_EQ(pHeader->sortIndicatorSection(), FILEVIEW_COLUMN_MODIFIED);
    EXPECT_EQ(pHeader->sortIndicatorOrder(), Qt::AscendingOrder);

    emit pHeader->sectionClicked(FILEVIEW_COLUMN_MODIFIED);
    EXPECT_FALSE(CFileView::IsSortAscending());
    EXPECT_EQ(pHeader->sortIndicatorOrder(), Qt::DescendingOrder);

    view.Sort(FILEVIEW_COLUMN_TYPE);
    EXPECT_EQ(pHeader->sortIndicatorSection(), FILEVIEW_COLUMN_TYPE);
    EXPECT_EQ(pHeader->sortIndicatorOrder(), Qt::DescendingOrder);
    CFileView::SetSortAscending(true);
}

TEST(FileView, DetailsColumnsHaveTheModelWidthsAndDatesFit) {
    CFileView view;
    for (int nColumn = 0; nColumn < FILEVIEW_COLUMN_MODIFIED; ++nColumn)
        EXPECT_EQ(view.DetailsView()->header()->sectionSize(nColumn), CFileItemModel::ColumnWidth(nColumn))
            << nColumn;
    // The date column has its width unless the locale's dates need more.
    CFileItem item;
    item.m_nModified = 1798761540;
    const int nNeeded = view.DetailsView()->fontMetrics().horizontalAdvance(view.Model()->DateText(item));
    const int nWidth = view.DetailsView()->header()->sectionSize(FILEVIEW_COLUMN_MODIFIED);
    EXPECT_GE(nWidth, CFileItemModel::ColumnWidth(FILEVIEW_COLUMN_MODIFIED));
    EXPECT_GT(nWidth, nNeeded);
}

TEST(FileView, ViewStylesAndTheChangeViewCycle) {
    CFileView view;
    EXPECT_EQ(view.GetViewStyle(), 3);
    EXPECT_EQ(view.ActiveView(), view.DetailsView());

    struct SCase {
        unsigned nID;
        int nStyle;
        bool bDetails;
    };
    const SCase arrCases[] = {
        {FILEVIEW_ID_SMALLICON, 0, false}, {FILEVIEW_ID_LARGEICON, 1, false}, {FILEVIEW_ID_LIST, 2, false},
        {FILEVIEW_ID_DETAILS, 3, true},    {FILEVIEW_ID_BYNAME, 3, true}, // does nothing
    };
    for (const SCase& c : arrCases) {
        view.SetViewStyle(c.nID);
        EXPECT_EQ(view.GetViewStyle(), c.nStyle) << c.nID;
        EXPECT_EQ(view.ActiveView() == view.DetailsView(), c.bDetails) << c.nID;
    }

    // From details: large icons, small icons, list, details, large icons.
    const int arrCycle[] = {1, 0, 2, 3, 1};
    for (int nExpected : arrCycle) {
        view.OnChangeView();
        EXPECT_EQ(view.GetViewStyle(), nExpected);
    }
}

TEST(FileView, TheStylesShareOneSelection) {
    CFileView view;
    Fill(view);
    SelectNames(view, {"a.txt"});
    view.SetViewStyle(FILEVIEW_ID_LIST);
    EXPECT_EQ(view.IconView()->selectionModel(), view.DetailsView()->selectionModel());
    EXPECT_EQ(SelectedNames(view), (Names_t{"a.txt"}));
}

TEST(FileView, GroupSelectAndUnselect) {
    struct SCase {
        const char* pszName;
        bool bUnselect;
        bool bSelectFolders;
        Names_t arrBefore;
        const char* pszPatterns;
        Names_t arrAfter;
    };
    const SCase arrCases[] = {
        {"select txt", false, false, {}, "*.txt", {"a.txt", "c.txt"}},
        {"select keeps others", false, false, {"b.cpp"}, "*.txt", {"a.txt", "b.cpp", "c.txt"}},
        {"select all files only", false, false, {}, "*.*", {"a.txt", "b.cpp", "c.txt"}},
        {"select with folders", false, true, {}, "*.*", {"src", "a.txt", "docs.d", "b.cpp", "c.txt"}},
        {"folders by pattern", false, true, {}, "*.d", {"docs.d"}},
        {"empty selects every file", false, false, {}, "", {"a.txt", "b.cpp", "c.txt"}},
        {"empty with folders", false, true, {}, "", {"src", "a.txt", "docs.d", "b.cpp", "c.txt"}},
        {"trailing ';' matches all", false, false, {}, "*.zip;", {"a.txt", "b.cpp", "c.txt"}},
        {"list of two", false, false, {}, " b.* ; c.* ", {"b.cpp", "c.txt"}},
        {"no match", false, true, {}, "*.zip", {}},
        {"unselect txt", true, false, {"a.txt", "b.cpp", "c.txt"}, "*.txt", {"b.cpp"}},
        {"unselect touches folders", true, false, {"src", "docs.d", "a.txt"}, "*", {}},
        {"unselect one folder", true, false, {"src", "docs.d"}, "src", {"docs.d"}},
        {"unselect with .. selected", true, false, {"..", "a.txt"}, "*.zip", {"a.txt"}},
    };
    for (const SCase& c : arrCases) {
        CFileView view;
        Fill(view);
        view.m_bSelectFolders = c.bSelectFolders;
        SelectNames(view, c.arrBefore);
        if (c.bUnselect)
            view.UnselectMatching(QString::fromUtf8(c.pszPatterns));
        else
            view.SelectMatching(QString::fromUtf8(c.pszPatterns));
        EXPECT_EQ(SelectedNames(view), c.arrAfter) << c.pszName;
    }
}

TEST(FileView, GroupSelectDialogStartsWithAllFilesAndCancelChangesNothing) {
    struct SCase {
        bool bUnselect;
        bool bAccept;
        Names_t arrAfter;
    };
    const SCase arrCases[] = {
        {false, true, {"src", "a.txt", "b.cpp", "c.txt"}},
        {false, false, {"src"}},
        {true, true, {}},
        {true, false, {"src"}},
    };
    for (const SCase& c : arrCases) {
        CFileView view;
        Fill(view);
        SelectNames(view, {"src"});
        QString strTitle;
        QString strInitial;
        CModalCloser closer([&](QWidget* pDialog) {
            strTitle = pDialog->windowTitle();
            auto* pEdit = pDialog->findChild<QLineEdit*>();
            ASSERT_NE(pEdit, nullptr);
            strInitial = pEdit->text();
            if (c.bAccept)
                static_cast<QDialog*>(pDialog)->accept();
        });
        if (c.bUnselect)
            view.OnGroupUnselect();
        else
            view.OnGroupSelect();
        ASSERT_TRUE(closer.WasShown());
        EXPECT_EQ(strTitle.toStdString(), "選擇檔案");
        EXPECT_EQ(strInitial.toStdString(), "*.*");
        // "*.*" also matches "src", which only unselect considers here.
        EXPECT_EQ(SelectedNames(view), c.arrAfter) << c.bUnselect << c.bAccept;
    }
}

TEST(FileView, GroupSelectMakesAMatchTheCurrentRow) {
    CFileView view;
    Fill(view);
    view.SelectMatching(QStringLiteral("b.cpp"));
    EXPECT_EQ(view.SelectionModel()->currentIndex().row(), view.Model()->FindItem(QStringLiteral("b.cpp")));
}

TEST(FileView, InvertSelection) {
    struct SCase {
        bool bSelectFolders;
        Names_t arrBefore;
        Names_t arrAfter;
    };
    const SCase arrCases[] = {
        {false, {}, {"a.txt", "b.cpp", "c.txt"}},
        {false, {"a.txt", "src"}, {"src", "b.cpp", "c.txt"}},
        {true, {"a.txt", "src"}, {"docs.d", "b.cpp", "c.txt"}},
        {true, {".."}, {"src", "a.txt", "docs.d", "b.cpp", "c.txt"}},
        {false, {"..", "a.txt", "b.cpp", "c.txt"}, {}},
    };
    for (const SCase& c : arrCases) {
        CFileView view;
        Fill(view);
        view.m_bSelectFolders = c.bSelectFolders;
        SelectNames(view, c.arrBefore);
        view.OnInvertSelection();
        EXPECT_EQ(SelectedNames(view), c.arrAfter) << c.bSelectFolders << " " << c.arrBefore.size();
    }
}

TEST(FileView, DeselectParentEntryLeavesTheCurrentRowAlone) {
    CFileView view;
    Fill(view);
    SelectNames(view, {"..", "src"});
    view.SelectionModel()->setCurrentIndex(view.Model()->index(0, 0), QItemSelectionModel::NoUpdate);
    view.DeselectParentEntry();
    EXPECT_EQ(SelectedNames(view), (Names_t{"src"}));
    EXPECT_EQ(view.SelectionModel()->currentIndex().row(), 0);
}

TEST(FileView, VirtualDefaultsAndMembers) {
    CFileView view;
    EXPECT_TRUE(view.GetLocation().isEmpty());
    EXPECT_FALSE(view.Browse(QStringLiteral("/")));
    EXPECT_TRUE(view.GetItemPath(QStringLiteral("a")).isEmpty());
    EXPECT_FALSE(view.OnUpdateTraceBar());
    EXPECT_FALSE(view.IsTraceBarVisible());
    EXPECT_TRUE(view.m_bConfirmCopy);
    EXPECT_TRUE(view.m_bConfirmMove);
    EXPECT_TRUE(view.m_bConfirmDelete);
    EXPECT_FALSE(view.m_bSelectFolders);
    EXPECT_FALSE(view.m_bEditingLabel);
    EXPECT_EQ(view.SortColumn(), 0);
    EXPECT_EQ(FILEOP_MOVE, 1);
    EXPECT_EQ(FILEOP_COPY, 2);
    EXPECT_EQ(FILEOP_DELETE, 3);
}

class CRecordingView : public CFileView {
public:
    void OpenSelectedItem() override {
        ++m_nOpened;
        const QModelIndexList arrRows = SelectionModel()->selectedRows();
        m_strOpened = arrRows.isEmpty() ? std::string() : Model()->ItemAt(arrRows.front().row())->m_strName;
    }
    void BeginRename() override { ++m_nRenamed; }
    int m_nOpened = 0;
    int m_nRenamed = 0;
    std::string m_strOpened;
};

TEST(FileView, UpOneLevelOpensTheParentRowOrNothing) {
    CRecordingView view;
    Fill(view);
    SelectNames(view, {"a.txt"});
    view.OnUpOneLevel();
    EXPECT_EQ(view.m_nOpened, 1);
    EXPECT_EQ(view.m_strOpened, "..");
    EXPECT_EQ(SelectedNames(view), (Names_t{".."}));

    ASSERT_TRUE(view.Model()->RemoveItem(QStringLiteral("..")));
    view.OnUpOneLevel();
    EXPECT_EQ(view.m_nOpened, 1);
}

TEST(FileView, Keys) {
    struct SCase {
        Qt::Key eKey;
        Qt::KeyboardModifiers eModifiers;
        bool bEditing;
        int nOpened;
        int nRenamed;
        const char* pszOpened;
    };
    const SCase arrCases[] = {
        {Qt::Key_Return, Qt::NoModifier, false, 1, 0, "a.txt"},
        {Qt::Key_Enter, Qt::KeypadModifier, false, 1, 0, "a.txt"},
        {Qt::Key_Backspace, Qt::NoModifier, false, 1, 0, ".."},
        {Qt::Key_F2, Qt::NoModifier, false, 0, 1, ""},
        {Qt::Key_F2, Qt::ControlModifier, false, 0, 0, ""},
        {Qt::Key_F2, Qt::NoModifier, true, 0, 0, ""},
        {Qt::Key_Return, Qt::NoModifier, true, 0, 0, ""},
    };
    for (const SCase& c : arrCases) {
        for (unsigned nStyle : {FILEVIEW_ID_DETAILS, FILEVIEW_ID_LIST}) {
            CRecordingView view;
            Fill(view);
            view.SetViewStyle(nStyle);
            SelectNames(view, {"a.txt"});
            view.m_bEditingLabel = c.bEditing;
            QTest::keyClick(view.ActiveView(), c.eKey, c.eModifiers);
            EXPECT_EQ(view.m_nOpened, c.nOpened) << c.eKey << " " << nStyle;
            EXPECT_EQ(view.m_nRenamed, c.nRenamed) << c.eKey << " " << nStyle;
            EXPECT_EQ(view.m_strOpened, c.pszOpened) << c.eKey << " " << nStyle;
        }
    }
}

} // namespace

namespace {

// Counts the drags the views hand to the pane, and the selection they were started with.
class CDragCountingView : public CFileView {
public:
    void OnBeginDrag() override {
        ++m_nDrags;
        m_arrDragged = SelectedNames(*this);
    }
    int m_nDrags = 0;
    std::vector<std::string> m_arrDragged;
};

} // namespace

TEST(FileView, AMouseDragOfSelectedRowsStartsThePanesDragInEveryStyle) {
    for (unsigned nStyle :
         {FILEVIEW_ID_DETAILS, FILEVIEW_ID_LARGEICON, FILEVIEW_ID_SMALLICON, FILEVIEW_ID_LIST}) {
        SCOPED_TRACE(nStyle);
        CDragCountingView view;
        Fill(view);
        view.resize(500, 300);
        view.SetViewStyle(nStyle);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Two rows selected (alone: the focus the shown view got has selected its first row); the press
        // on one of them keeps both, and the move past the start distance hands the drag to the pane.
        view.SelectionModel()->clearSelection();
        SelectNames(view, {"a.txt", "c.txt"});
        auto* pView = static_cast<QAbstractItemView*>(view.ActiveView());
        const QPoint press =
            pView->visualRect(view.Model()->index(view.Model()->FindItem("a.txt"), 0)).center();
        QWidget* pViewport = pView->viewport();
        QTest::mousePress(pViewport, Qt::LeftButton, Qt::NoModifier, press);
        for (int nStep = 1; nStep <= 3; ++nStep) {
            const QPoint at = press + QPoint(10 * nStep, 10 * nStep);
            QMouseEvent move(QEvent::MouseMove, at, pViewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(pViewport, &move);
        }
        QTest::mouseRelease(pViewport, Qt::LeftButton, Qt::NoModifier, press + QPoint(30, 30));
        EXPECT_EQ(view.m_nDrags, 1);
        EXPECT_EQ(view.m_arrDragged, (std::vector<std::string>{"a.txt", "c.txt"}));
    }
}

// The details view fills its pane: the name takes what the others leave, and the type column is as
// wide as its texts while the name keeps its usual width, never narrower than usual.
TEST(FileView, DetailsColumnsFillThePaneAndTypesAreNotCutWhereThereIsRoom) {
    CFileView view;
    view.Model()->SetTypeNameLookup([](const QString& strName) {
        return strName.endsWith(QLatin1String(".txt")) ? QStringLiteral("plain text document, rather long")
                                                       : QStringLiteral("C++ source");
    });
    Fill(view);
    QTreeView* pTree = view.DetailsView();
    QHeaderView* pHeader = pTree->header();
    const int nTypeText =
        pTree->fontMetrics().horizontalAdvance(QStringLiteral("plain text document, rather long"));
    struct SCase {
        int nWidth;
        bool bRoom;
    };
    for (const SCase& c : {SCase{900, true}, SCase{480, false}, SCase{1200, true}}) {
        SCOPED_TRACE(c.nWidth);
        view.resize(c.nWidth, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QApplication::processEvents();
        int nSum = 0;
        for (int nColumn = 0; nColumn < FILEVIEW_COLUMN_COUNT; ++nColumn)
            nSum += pHeader->sectionSize(nColumn);
        const int nName = pHeader->sectionSize(FILEVIEW_COLUMN_NAME);
        const int nType = pHeader->sectionSize(FILEVIEW_COLUMN_TYPE);
        EXPECT_GE(nType, CFileItemModel::ColumnWidth(FILEVIEW_COLUMN_TYPE));
        EXPECT_GE(nName, CFileItemModel::ColumnWidth(FILEVIEW_COLUMN_NAME));
        if (c.bRoom) {
            EXPECT_EQ(nSum, pTree->viewport()->width());
            EXPECT_GT(nType, nTypeText);
        } else {
            EXPECT_LT(nType, nTypeText);
            EXPECT_EQ(nName, CFileItemModel::ColumnWidth(FILEVIEW_COLUMN_NAME))
                << "a scroll bar, the name kept";
        }
    }
}
