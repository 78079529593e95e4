#include "../util/ModalSequence.h"
#include "FtpViewFixture.h"
#include "panes/ShellView.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

using namespace ftpview_test;

// /pub with enough folders that a new one sorted among them is below what the list shows.
class RowsInOrder : public FtpViewFixture {
protected:
    void SetUp() override {
        FtpViewFixture::SetUp();
        for (int i = 0; i < 60; ++i)
            m_server.MakeFolder("pub/d" + std::to_string(100 + i));
        m_view.resize(300, 200);
        ConnectAndWait(QStringLiteral("/pub"));
    }
    // The rows shown are already in the order a fresh listing gives them.
    void ExpectListedOrder() {
        const Names_t arrShown = Names();
        m_view.Refresh();
        WaitIdle();
        EXPECT_EQ(arrShown, Names());
    }
};

TEST_F(RowsInOrder, ANewFolderGoesToItsPlaceSelectedAndShownAndARenamedRowToo) {
    m_view.Sort(0);
    CModalSequence answers({[](QWidget* pDialog) {
        QLineEdit* pEdit = pDialog->findChild<QLineEdit*>(QStringLiteral("folder"));
        ASSERT_NE(pEdit, nullptr);
        QTest::keyClicks(pEdit, QStringLiteral("d159x"));
        QTest::keyClick(pEdit, Qt::Key_Return);
    }});
    m_view.OnNewFolder();
    WaitIdle();
    ASSERT_EQ(answers.Handled(), 1u);
    EXPECT_EQ(SelectedName(), "d159x");
    const int nRow = m_view.Model()->FindItem(QStringLiteral("d159x"));
    ASSERT_GE(nRow, 0);
    QTreeView* pList = m_view.DetailsView();
    EXPECT_TRUE(pList->viewport()->rect().contains(pList->visualRect(m_view.Model()->index(nRow, 0))))
        << "the new folder is scrolled to";
    ExpectListedOrder();

    // A renamed file moves to where its new name sorts.
    Select("a.txt");
    m_view.FileOperation(FILEOP_MOVE, QStringLiteral("zz.txt"), false);
    WaitIdle();
    ASSERT_GE(m_view.Model()->FindItem(QStringLiteral("zz.txt")), 0);
    ExpectListedOrder();
}

// The local side: a folder made with F7 comes through the folder monitor, in its place and selected.
TEST(LocalRowsInOrder, ANewFolderGoesToItsPlaceSelectedAndShown) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path root(dir.path().toStdString());
    for (int i = 0; i < 60; ++i)
        std::filesystem::create_directory(root / ("d" + std::to_string(100 + i)));
    std::ofstream(root / "a.txt") << "a";
    CLocalOperations operations;
    CShellView view(operations);
    view.Monitor().SetSettleTime(std::chrono::milliseconds(0));
    view.resize(300, 200);
    view.show();
    view.Browse(dir.path());
    view.Sort(0);
    const auto Names = [&view] {
        Names_t arrNames;
        for (int nRow = 0; nRow < view.Model()->rowCount(); ++nRow)
            arrNames.push_back(view.Model()->ItemAt(nRow)->m_strName);
        return arrNames;
    };
    CModalSequence answers({[](QWidget* pDialog) {
        QLineEdit* pEdit = pDialog->findChild<QLineEdit*>(QStringLiteral("folder"));
        ASSERT_NE(pEdit, nullptr);
        QTest::keyClicks(pEdit, QStringLiteral("d159x"));
        QTest::keyClick(pEdit, Qt::Key_Return);
    }});
    view.OnNewFolder();
    ASSERT_TRUE(WaitUntil([&] { return view.Model()->FindItem(QStringLiteral("d159x")) >= 0; }));
    const CFileItem* pSelected = view.Model()->ItemAt(view.FirstSelectedRow());
    ASSERT_NE(pSelected, nullptr);
    EXPECT_EQ(pSelected->m_strName, "d159x");
    const int nRow = view.Model()->FindItem(QStringLiteral("d159x"));
    QTreeView* pList = view.DetailsView();
    EXPECT_TRUE(pList->viewport()->rect().contains(pList->visualRect(view.Model()->index(nRow, 0))));
    const Names_t arrShown = Names();
    view.Refresh();
    EXPECT_EQ(arrShown, Names());
}

} // namespace
