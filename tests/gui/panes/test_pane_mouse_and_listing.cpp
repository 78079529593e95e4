#include "../util/EventWait.h"
#include "../util/UrlCatcher.h"
#include "FtpViewFixture.h"
#include "TempFolder.h"
#include "panes/ShellView.h"

#include <QDesktopServices>
#include <QItemSelectionModel>
#include <QListView>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace ftpview_test;

// A double click on a row's name, as a user makes it, in the view of the pane's current style.
void DoubleClickRow(CFileView& pane, const std::string& strName) {
    const int nRow = pane.Model()->FindItem(Q(strName));
    ASSERT_GE(nRow, 0) << strName;
    auto* pView = qobject_cast<QAbstractItemView*>(pane.ActiveView());
    ASSERT_NE(pView, nullptr);
    const QModelIndex index = pane.Model()->index(nRow, FILEVIEW_COLUMN_NAME);
    pView->scrollTo(index);
    const QPoint point = pView->visualRect(index).center();
    // What a window system delivers: QTest::mouseDClick alone is the double-click event without the
    // presses before it.
    QWidget* pViewport = pView->viewport();
    QTest::mouseClick(pViewport, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mousePress(pViewport, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(pViewport, Qt::LeftButton, Qt::NoModifier, point);
    // The release goes to the view that is left when the click opened a folder.
    QTest::mouseRelease(pViewport, Qt::LeftButton, Qt::NoModifier, point);
}

std::string FocusedName(const CFileView& pane) {
    const CFileItem* pItem = pane.Model()->ItemAt(pane.SelectionModel()->currentIndex().row());
    return pItem != nullptr ? pItem->m_strName : std::string("(none)");
}

std::string FirstSelectedName(const CFileView& pane) {
    const CFileItem* pItem = pane.Model()->ItemAt(pane.FirstSelectedRow());
    return pItem != nullptr ? pItem->m_strName : std::string("(none)");
}

// The view styles a double click must work in: details (a tree view) and the icon styles (a list view).
const unsigned kStyles[] = {FILEVIEW_ID_DETAILS, FILEVIEW_ID_LARGEICON, FILEVIEW_ID_LIST};

class LocalPaneMouse : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_folder.Path() / "sub" / "inner");
        std::ofstream(m_folder.Path() / "file.txt") << "text";
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "OnOpenUrl");
        m_view.Monitor().SetSettleTime(std::chrono::milliseconds(0));
        m_view.resize(600, 400);
        m_view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    }
    void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QString Folder(const char* pszBelow = nullptr) const {
        return QString::fromStdString(
            (pszBelow != nullptr ? m_folder.Path() / pszBelow : m_folder.Path()).string());
    }

    CTempFolder m_folder{"pane-mouse-"};
    CUrlCatcher m_catcher;
    CLocalOperations m_operations;
    CShellView m_view{m_operations};
};

TEST_F(LocalPaneMouse, ADoubleClickOpensTheRowAsEnterDoes) {
    for (const unsigned nStyle : kStyles) {
        SCOPED_TRACE(nStyle);
        m_view.SetViewStyle(nStyle);
        m_view.Browse(Folder());
        // A folder is entered.
        DoubleClickRow(m_view, "sub");
        EXPECT_EQ(m_view.m_strPath.toStdString(), Folder("sub").toStdString());
        // ".." goes up and selects the folder left.
        DoubleClickRow(m_view, "..");
        EXPECT_EQ(m_view.m_strPath.toStdString(), Folder().toStdString());
        EXPECT_EQ(FirstSelectedName(m_view), "sub");
        // A file goes to the desktop's program.
        m_catcher.m_arrUrls.clear();
        DoubleClickRow(m_view, "file.txt");
        ASSERT_EQ(m_catcher.m_arrUrls.size(), 1);
        EXPECT_EQ(m_catcher.m_arrUrls[0].toLocalFile(), Folder("file.txt"));
        // The double click's first click on the selected row does not start a rename afterwards.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        EXPECT_FALSE(m_view.m_bEditingLabel);
    }
}

class FtpPaneMouseAndListing : public FtpViewFixture {};

TEST_F(FtpPaneMouseAndListing, ADoubleClickOpensTheRowAsEnterDoes) {
    ConnectAndWait(QStringLiteral("/pub"));
    for (const unsigned nStyle : kStyles) {
        SCOPED_TRACE(nStyle);
        m_view.SetViewStyle(nStyle);
        DoubleClickRow(m_view, "sub");
        WaitIdle();
        EXPECT_EQ(m_view.m_strPath.toStdString(), "/pub/sub");
        DoubleClickRow(m_view, "..");
        WaitIdle();
        EXPECT_EQ(m_view.m_strPath.toStdString(), "/pub");
        EXPECT_EQ(SelectedName(), "sub");
    }
}

// After every listing, the empty ones included, the focused row is also the selected one, so that
// the item commands act on the row the user sees marked.
TEST_F(FtpPaneMouseAndListing, EveryListingSelectsTheRowItFocuses) {
    CFileView::SetSortAscending(true);
    ConnectAndWait(QStringLiteral("/pub"));
    m_view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_view));
    m_view.DetailsView()->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return m_view.DetailsView()->hasFocus(); }));
    EXPECT_EQ(FocusedName(m_view), "..");
    EXPECT_EQ(SelectedName(), "..");
    // The root shows no "..": with a filter that lets nothing through, its listing has no rows.
    m_view.m_filter.m_strInclude = "nothing-matches";
    m_view.m_filter.m_bShowFolders = false;
    BrowseAndWait(QStringLiteral("/"));
    ASSERT_EQ(m_view.Model()->rowCount(), 0);
    EXPECT_EQ(m_view.FirstSelectedRow(), -1);
    const struct {
        const char* pszFolder;
        const char* pszInclude;
        bool bFolders;
        const char* pszFirst;
    } arrListings[] = {
        {"/", "", true, "pub"},   // the first listing with rows after the empty one
        {"/pub", "", true, ".."}, // and every one after it
        {"/pub", "*.txt", false, ".."},
        {"/", "*.txt", false, "top.txt"},
    };
    for (const auto& listing : arrListings) {
        SCOPED_TRACE(std::string(listing.pszFolder) + " " + listing.pszInclude);
        m_view.m_filter.m_strInclude = listing.pszInclude;
        m_view.m_filter.m_bShowFolders = listing.bFolders;
        BrowseAndWait(Q(listing.pszFolder));
        EXPECT_EQ(FocusedName(m_view), listing.pszFirst);
        EXPECT_EQ(SelectedName(), listing.pszFirst);
        EXPECT_EQ(m_view.SelectedRows().size(), 1U);
    }
}

} // namespace
