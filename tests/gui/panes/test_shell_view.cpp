#include "panes/ShellView.h"

#include "../util/EventWait.h"
#include "../util/ModalCloser.h"
#include "../util/ModalSequence.h"
#include "panes/LocalOperationRunner.h"
#include "util/LocalPath.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Names_t = std::vector<std::string>;

void Write(const fs::path& path, const std::string& strData) {
    std::ofstream(path, std::ios::binary) << strData;
}

void ClickStandard(QWidget* pDialog, QMessageBox::StandardButton eButton) {
    auto* pBox = qobject_cast<QMessageBox*>(pDialog);
    ASSERT_NE(pBox, nullptr);
    pBox->button(eButton)->click();
}

// A pane over a folder of its own: sub/, a.txt, b.log, c.txt, and a second folder "other" to copy to.
class ShellViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_root = fs::path(m_dir.path().toStdString()) / "root";
        m_other = fs::path(m_dir.path().toStdString()) / "other";
        fs::create_directories(m_root / "sub" / "deeper");
        fs::create_directories(m_other);
        Write(m_root / "a.txt", "alpha");
        Write(m_root / "b.log", std::string(3000, 'b'));
        Write(m_root / "c.txt", "gamma");
        CLocalOperationRunner::s_nProgressDelayMs = 0;
        m_view.Monitor().SetSettleTime(std::chrono::milliseconds(0));
        m_view.resize(600, 400);
        m_view.show();
    }
    void TearDown() override {
        // Nothing may outlive the test's folders.
        EXPECT_TRUE(WaitUntil([this] { return m_operations.RunningCount() == 0; }));
    }

    Names_t Names() const {
        Names_t arrNames;
        for (int nRow = 0; nRow < m_view.Model()->rowCount(); ++nRow)
            arrNames.push_back(m_view.Model()->ItemAt(nRow)->m_strName);
        return arrNames;
    }
    bool HasRow(const std::string& strName) const {
        return m_view.Model()->FindItem(QString::fromStdString(strName)) >= 0;
    }
    void Select(const Names_t& arrNames) {
        m_view.SelectionModel()->clearSelection();
        for (const std::string& strName : arrNames) {
            const int nRow = m_view.Model()->FindItem(QString::fromStdString(strName));
            ASSERT_GE(nRow, 0) << strName;
            m_view.SelectionModel()->select(m_view.Model()->index(nRow, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    std::string SelectedName() const {
        const CFileItem* pItem = m_view.Model()->ItemAt(m_view.FirstSelectedRow());
        return pItem ? pItem->m_strName : std::string("(none)");
    }
    QString Folder(const fs::path& path) const { return QString::fromStdString(path.string()); }
    void BrowseAndWatch(const fs::path& path) {
        m_view.Browse(Folder(path));
        ASSERT_TRUE(m_view.IsMonitoring());
    }

    QTemporaryDir m_dir;
    fs::path m_root;
    fs::path m_other;
    CLocalOperations m_operations;
    CShellView m_view{m_operations};
};

TEST_F(ShellViewTest, BrowseListsSortedWithTheParentFirstAndSelectsIt) {
    QSignalSpy locations(&m_view, &CShellView::LocationChanged);
    EXPECT_TRUE(m_view.Browse(Folder(m_root) + "///"));
    EXPECT_EQ(m_view.GetLocation(), Folder(m_root) + "/");
    EXPECT_EQ(m_view.m_strPath, Folder(m_root));
    ASSERT_EQ(locations.count(), 1);
    EXPECT_EQ(locations.front().front().toString(), Folder(m_root) + "/");
    EXPECT_EQ(Names(), (Names_t{"..", "sub", "a.txt", "b.log", "c.txt"}));
    EXPECT_EQ(SelectedName(), "..");
    EXPECT_EQ(m_view.GetItemPath(QStringLiteral("a.txt")), Folder(m_root / "a.txt"));
}

TEST_F(ShellViewTest, TheRootHasNoParentRowAndAMissingFolderListsTheProgramsFolder) {
    m_view.Browse(QStringLiteral("/"));
    EXPECT_EQ(m_view.GetLocation(), QStringLiteral("/"));
    EXPECT_FALSE(HasRow(".."));
    m_view.OnUpOneLevel(); // nothing to go up to
    EXPECT_EQ(m_view.GetLocation(), QStringLiteral("/"));

    for (const QString& strMissing : {Folder(m_root / "gone"), Folder(m_root / "a.txt"), QString()}) {
        m_view.Browse(strMissing);
        EXPECT_EQ(m_view.GetLocation().toStdString(), GetModuleFolder()) << strMissing.toStdString();
    }
}

TEST_F(ShellViewTest, OpeningFoldersAndGoingUpSelectsTheFolderLeft) {
    m_view.Browse(Folder(m_root));
    Select({"sub"});
    m_view.OpenSelectedItem();
    EXPECT_EQ(m_view.GetLocation(), Folder(m_root / "sub") + "/");
    EXPECT_EQ(Names(), (Names_t{"..", "deeper"}));

    // Backspace goes up, and the folder we came from is the selected row.
    QTest::keyClick(m_view.DetailsView(), Qt::Key_Backspace);
    EXPECT_EQ(m_view.GetLocation(), Folder(m_root) + "/");
    EXPECT_EQ(SelectedName(), "sub");
    EXPECT_EQ(m_view.SelectedRows().size(), 1u);

    // Enter on ".." goes up too.
    Select({".."});
    QTest::keyClick(m_view.DetailsView(), Qt::Key_Return);
    EXPECT_EQ(m_view.GetLocation(), Folder(fs::path(m_dir.path().toStdString())) + "/");
    EXPECT_EQ(SelectedName(), "root");
}

TEST_F(ShellViewTest, TheFilterDecidesWhichFilesAndFoldersAreListed) {
    struct SCase {
        const char* pszName;
        std::function<void(SFileFilter&)> fnSet;
        Names_t arrNames;
    };
    const SCase arrCases[] = {
        {"defaults", [](SFileFilter&) {}, {"..", "sub", "a.txt", "b.log", "c.txt"}},
        {"no folders", [](SFileFilter& f) { f.m_bShowFolders = false; }, {"..", "a.txt", "b.log", "c.txt"}},
        {"include", [](SFileFilter& f) { f.m_strInclude = "*.txt"; }, {"..", "sub", "a.txt", "c.txt"}},
        {"exclude", [](SFileFilter& f) { f.m_strExclude = "a*;b*"; }, {"..", "sub", "c.txt"}},
        {"size from 2 KB", [](SFileFilter& f) { f.m_nSizeAbove = 2; }, {"..", "sub", "b.log"}},
    };
    for (const SCase& testCase : arrCases) {
        m_view.m_filter = SFileFilter();
        testCase.fnSet(m_view.m_filter);
        m_view.Browse(Folder(m_root));
        EXPECT_EQ(Names(), testCase.arrNames) << testCase.pszName;
    }
}

TEST_F(ShellViewTest, ChangesMadeByOtherProgramsArriveThroughTheMonitor) {
    m_view.m_filter.m_strInclude = "*.txt"; // the new file would not pass: it is listed all the same
    BrowseAndWatch(m_root);
    ASSERT_EQ(Names(), (Names_t{"..", "sub", "a.txt", "c.txt"}));

    // Another process makes a file: it comes in its sorted place, unfiltered.
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("printf 123 > \"$0/0-new.bin\""), Folder(m_root)});
    ASSERT_TRUE(shell.waitForFinished(5000));
    ASSERT_TRUE(WaitUntil([&] { return HasRow("0-new.bin"); })) << "the new file never showed";
    EXPECT_EQ(Names(), (Names_t{"..", "sub", "0-new.bin", "a.txt", "c.txt"}));

    // A rewrite changes the row in place.
    Write(m_root / "a.txt", std::string(5000, 'x'));
    const auto SizeOf = [&](const char* pszName) {
        return m_view.Model()->ItemAt(m_view.Model()->FindItem(QLatin1String(pszName)))->m_nSize;
    };
    ASSERT_TRUE(WaitUntil([&] { return SizeOf("a.txt") == 5000; })) << SizeOf("a.txt");
    EXPECT_EQ(Names(), (Names_t{"..", "sub", "0-new.bin", "a.txt", "c.txt"}));

    // A rename is the old name's removal and the new name's addition in its place.
    fs::rename(m_root / "a.txt", m_root / "renamed.txt");
    ASSERT_TRUE(WaitUntil([&] { return HasRow("renamed.txt") && !HasRow("a.txt"); }));
    EXPECT_EQ(Names(), (Names_t{"..", "sub", "0-new.bin", "c.txt", "renamed.txt"}));

    fs::remove(m_root / "c.txt");
    ASSERT_TRUE(WaitUntil([&] { return !HasRow("c.txt"); }));

    // Reports about a folder no longer shown do not touch the next one's rows.
    m_view.Browse(Folder(m_other));
    Write(m_root / "late.txt", "x");
    fs::remove(m_root / "0-new.bin");
    Write(m_other / "here.txt", "x");
    ASSERT_TRUE(WaitUntil([&] { return HasRow("here.txt"); }));
    EXPECT_EQ(Names(), (Names_t{"..", "here.txt"}));
}

TEST_F(ShellViewTest, NewFolderMakesEveryLevelAndTheMonitorAddsIt) {
    BrowseAndWatch(m_root);
    CModalCloser closer([](QWidget* pDialog) {
        auto* pEdit = pDialog->findChild<QLineEdit*>(QStringLiteral("folder"));
        ASSERT_NE(pEdit, nullptr);
        pEdit->setText(QStringLiteral("made/inner"));
        qobject_cast<QDialog*>(pDialog)->accept();
    });
    m_view.OnNewFolder();
    EXPECT_TRUE(closer.WasShown());
    EXPECT_TRUE(fs::is_directory(m_root / "made" / "inner"));
    EXPECT_TRUE(WaitUntil([&] { return HasRow("made"); }));
}

TEST_F(ShellViewTest, RenameInPlaceMovesTheFileAndKeepsTheWindowsKeysAway) {
    BrowseAndWatch(m_root);
    // The window's shortcuts, as the main frame has them.
    QWidget window;
    m_view.setParent(&window);
    int nCopies = 0;
    auto* pCopy = new QAction(&window);
    pCopy->setShortcut(QKeySequence(Qt::Key_F5));
    QObject::connect(pCopy, &QAction::triggered, [&] { ++nCopies; });
    window.addAction(pCopy);
    window.show();
    m_view.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    Select({"a.txt"});
    m_view.BeginRename();
    ASSERT_TRUE(m_view.m_bEditingLabel);
    EXPECT_EQ(m_view.m_strRenameFrom, Folder(m_root / "a.txt"));
    auto* pEditor = m_view.findChild<QLineEdit*>();
    ASSERT_NE(pEditor, nullptr);
    QTest::keyClick(pEditor, Qt::Key_F5);
    QTest::keyClick(pEditor, Qt::Key_Delete);
    EXPECT_EQ(nCopies, 0) << "F5 reached the window while a name was typed";
    EXPECT_TRUE(fs::exists(m_root / "b.log"));
    pEditor->setText(QStringLiteral("z-renamed.txt"));
    QTest::keyClick(pEditor, Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return !m_view.m_bEditingLabel; }));

    ASSERT_TRUE(WaitUntil([&] { return HasRow("z-renamed.txt") && !HasRow("a.txt"); }));
    EXPECT_EQ(ReadAll(m_root / "z-renamed.txt"), "alpha");
    EXPECT_EQ(Names().back(), "z-renamed.txt") << "a renamed row comes at the end";

    // Outside the editor the window's keys work again. (The rename's progress window may have taken
    // the activation while it was shown.)
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(m_view.DetailsView(), Qt::Key_F5);
    EXPECT_EQ(nCopies, 1);
    m_view.setParent(nullptr);
}

// Every message Qt logs while a rename is typed: both views of a pane must keep to their own editors.
QStringList g_arrRenameMessages;
QtMessageHandler g_pfnRenameHandler = nullptr;

void RecordRenameMessage(QtMsgType eType, const QMessageLogContext& context, const QString& strMessage) {
    g_arrRenameMessages.push_back(strMessage);
    if (g_pfnRenameHandler != nullptr)
        g_pfnRenameHandler(eType, context, strMessage);
}

TEST_F(ShellViewTest, ARenameByKeysLogsNoForeignEditorInAnyViewStyle) {
    BrowseAndWatch(m_root);
    const struct {
        unsigned nStyle;
        const char* pszFrom;
        const char* pszTo;
    } arrCases[] = {
        {FILEVIEW_ID_DETAILS, "a.txt", "a-details.txt"},
        {FILEVIEW_ID_LIST, "c.txt", "c-list.txt"},
        {FILEVIEW_ID_LARGEICON, "b.log", "b-icons.log"},
    };
    for (const auto& test : arrCases) {
        SCOPED_TRACE(test.pszTo);
        m_view.SetViewStyle(test.nStyle);
        Select({test.pszFrom});
        // The last rename's progress window may have taken the activation.
        m_view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_view));
        QWidget* pList = m_view.ActiveView();
        pList->setFocus();
        g_arrRenameMessages.clear();
        g_pfnRenameHandler = qInstallMessageHandler(RecordRenameMessage);
        QTest::keyClick(pList, Qt::Key_F2);
        auto* pEditor = m_view.findChild<QLineEdit*>();
        if (pEditor != nullptr) {
            pEditor->selectAll();
            QTest::keyClicks(pEditor, QString::fromLatin1(test.pszTo));
            QTest::keyClick(pEditor, Qt::Key_Return);
        }
        const bool bRenamed = WaitUntil([&] { return HasRow(test.pszTo) && !HasRow(test.pszFrom); });
        qInstallMessageHandler(g_pfnRenameHandler);
        ASSERT_NE(pEditor, nullptr) << "F2 opened no name editor";
        EXPECT_TRUE(bRenamed);
        EXPECT_TRUE(fs::exists(m_root / test.pszTo));
        for (const QString& strMessage : g_arrRenameMessages)
            EXPECT_FALSE(strMessage.contains(QLatin1String("editor that does not belong")))
                << strMessage.toStdString();
    }
}

TEST_F(ShellViewTest, CopyAsksBeforeReplacingAndDoesWhatWasAnswered) {
    Write(m_other / "a.txt", "old a");
    Write(m_other / "c.txt", "old c");
    m_view.m_bConfirmCopy = true;
    m_view.Browse(Folder(m_root));
    Select({"a.txt", "b.log", "c.txt"});

    // The copy dialog first, with the source text and the target; then one question per clash.
    QString strSourceText;
    CModalCloser copyDialog([&](QWidget* pDialog) {
        auto* pSource = pDialog->findChild<QLineEdit*>(QStringLiteral("source"));
        ASSERT_NE(pSource, nullptr);
        strSourceText = pSource->text();
        qobject_cast<QDialog*>(pDialog)->accept();
    });
    m_view.FileOperation(FILEOP_COPY, Folder(m_other), true);
    EXPECT_EQ(strSourceText, QStringLiteral("3 個檔案、 0 個資料夾"));
    // One sequence for both questions: the second may open while the test still waits for the first.
    CModalSequence answers({[](QWidget* pDialog) { ClickButton(pDialog, "no"); },
                            [](QWidget* pDialog) { ClickButton(pDialog, "yes"); }});
    ASSERT_TRUE(WaitUntil([&] { return m_operations.RunningCount() == 0; }));
    EXPECT_EQ(answers.Handled(), 2u);
    EXPECT_EQ(ReadAll(m_other / "a.txt"), "old a") << "answered no";
    EXPECT_EQ(ReadAll(m_other / "c.txt"), "gamma") << "answered yes";
    EXPECT_EQ(ReadAll(m_other / "b.log"), std::string(3000, 'b'));
    EXPECT_EQ(ReadAll(m_root / "a.txt"), "alpha") << "a copy keeps its source";
}

TEST_F(ShellViewTest, MoveWithoutTheQuestionLeavesTheSourceAndARenameTakesABareName) {
    m_view.Browse(Folder(m_root));
    Select({"a.txt", "sub"});
    m_view.FileOperation(FILEOP_MOVE, Folder(m_other), false);
    ASSERT_TRUE(WaitUntil([this] { return m_operations.RunningCount() == 0; }));
    EXPECT_EQ(ReadAll(m_other / "a.txt"), "alpha");
    EXPECT_TRUE(fs::is_directory(m_other / "sub" / "deeper"));
    EXPECT_FALSE(fs::exists(m_root / "a.txt"));
    EXPECT_FALSE(fs::exists(m_root / "sub"));

    // One item and a name without a folder: a rename in place.
    Select({"c.txt"});
    m_view.FileOperation(FILEOP_MOVE, QStringLiteral("gamma.txt"), false);
    ASSERT_TRUE(WaitUntil([this] { return m_operations.RunningCount() == 0; }));
    EXPECT_EQ(ReadAll(m_root / "gamma.txt"), "gamma");
    EXPECT_FALSE(fs::exists(m_root / "c.txt"));
}

TEST_F(ShellViewTest, DeleteAsksWhenConfirmDeleteIsOnAndIsPermanent) {
    m_view.Browse(Folder(m_root));
    struct SCase {
        const char* pszName;
        bool bConfirm;
        QMessageBox::StandardButton eAnswer;
        bool bDeleted;
    };
    const SCase arrCases[] = {
        {"answered no", true, QMessageBox::No, false},
        {"answered yes", true, QMessageBox::Yes, true},
        {"no question", false, QMessageBox::NoButton, true},
    };
    for (const SCase& testCase : arrCases) {
        Write(m_root / "victim.txt", "v");
        m_view.Refresh();
        Select({"victim.txt"});
        m_view.m_bConfirmDelete = testCase.bConfirm;
        CModalCloser closer([&](QWidget* pDialog) { ClickStandard(pDialog, testCase.eAnswer); });
        m_view.FileOperation(FILEOP_DELETE, QStringLiteral("1"), true);
        EXPECT_EQ(closer.WasShown(), testCase.bConfirm) << testCase.pszName;
        ASSERT_TRUE(WaitUntil([this] { return m_operations.RunningCount() == 0; }));
        EXPECT_EQ(!fs::exists(m_root / "victim.txt"), testCase.bDeleted) << testCase.pszName;
    }
}

TEST_F(ShellViewTest, TheParentRowAloneIsNothingToWorkOnAndFtpTargetsGoToTheOtherPane) {
    m_view.Browse(Folder(m_root));
    QSignalSpy uploads(&m_view, &CShellView::UploadRequested);
    Select({".."});
    EXPECT_FALSE(m_view.OnUpdateItemCommand());
    CModalCloser noDialog([](QWidget*) { ADD_FAILURE() << "a dialog for the parent row alone"; });
    for (int nOp : {FILEOP_COPY, FILEOP_MOVE, FILEOP_DELETE})
        m_view.FileOperation(nOp, Folder(m_other), true);
    EXPECT_EQ(m_operations.RunningCount(), 0);

    // ".." among other rows is left out; whatever follows "ftp://" is not used.
    Select({"..", "a.txt", "sub"});
    EXPECT_TRUE(m_view.OnUpdateItemCommand() == false) << "the first selected row is ..";
    m_view.FileOperation(FILEOP_COPY, QStringLiteral("ftp://host/any/path/"), false);
    ASSERT_EQ(uploads.count(), 1);
    EXPECT_EQ(uploads.front().front().toStringList(),
              (QStringList{Folder(m_root / "sub"), Folder(m_root / "a.txt")}));
    EXPECT_FALSE(fs::exists(m_other / "a.txt"));
}

TEST_F(ShellViewTest, ACopyThatFailsOnOneItemNamesItAndCopiesTheRest) {
    ASSERT_EQ(mkfifo((m_root / "pipe").c_str(), 0600), 0);
    m_view.Browse(Folder(m_root));
    Select({"a.txt", "pipe", "c.txt"});
    QString strText;
    QString strDetails;
    std::unique_ptr<CModalCloser> pCloser = std::make_unique<CModalCloser>([&](QWidget* pDialog) {
        auto* pBox = qobject_cast<QMessageBox*>(pDialog);
        ASSERT_NE(pBox, nullptr);
        strText = pBox->text();
        strDetails = pBox->informativeText();
    });
    m_view.FileOperation(FILEOP_COPY, Folder(m_other), false);
    ASSERT_TRUE(WaitUntil([&] { return pCloser->WasShown(); }));
    ASSERT_TRUE(WaitUntil([this] { return m_operations.RunningCount() == 0; }));
    EXPECT_TRUE(strText.contains(QLatin1String("1"))) << strText.toStdString();
    EXPECT_TRUE(strDetails.contains(Folder(m_root / "pipe"))) << strDetails.toStdString();
    EXPECT_EQ(ReadAll(m_other / "a.txt"), "alpha");
    EXPECT_EQ(ReadAll(m_other / "c.txt"), "gamma");
    EXPECT_FALSE(fs::exists(m_other / "pipe"));
}

TEST_F(ShellViewTest, CutAndPasteMovesCopyAndPasteCopies) {
    m_view.Browse(Folder(m_root));
    CShellView other(m_operations);
    other.Browse(Folder(m_other));
    EXPECT_TRUE(m_view.OnUpdateItemCommand() == false);

    Select({"a.txt"});
    m_view.OnEditCopy();
    ASSERT_TRUE(other.OnUpdateEditPaste());
    other.OnEditPaste();
    ASSERT_TRUE(WaitUntil([this] { return m_operations.RunningCount() == 0; }));
    EXPECT_TRUE(fs::exists(m_root / "a.txt"));
    EXPECT_EQ(ReadAll(m_other / "a.txt"), "alpha");

    Select({"c.txt"});
    m_view.OnEditCut();
    other.OnEditPaste();
    ASSERT_TRUE(WaitUntil([this] { return m_operations.RunningCount() == 0; }));
    EXPECT_FALSE(fs::exists(m_root / "c.txt"));
    EXPECT_EQ(ReadAll(m_other / "c.txt"), "gamma");

    QApplication::clipboard()->setText(QStringLiteral("just text"));
    EXPECT_FALSE(other.OnUpdateEditPaste());
}

} // namespace
