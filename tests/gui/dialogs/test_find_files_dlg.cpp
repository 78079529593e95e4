#include "dialogs/FindFilesDlg.h"
#include "dialogs/FindResultsModel.h"

#include "../util/EventWait.h"
#include "../util/ModalCloser.h"
#include "../util/UrlCatcher.h"
#include "util/DesktopOpener.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string Str(const QString& str) {
    return str.toStdString();
}

template <class T>
T* Child(QWidget* pParent, const char* pszName) {
    return pParent->findChild<T*>(QLatin1String(pszName));
}

using Rows_t = std::vector<std::pair<std::string, std::string>>; // name, folder

class CFindFilesDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strTemplate = (fs::temp_directory_path() / "bivane-find-dlg-XXXXXX").string();
        ASSERT_NE(mkdtemp(strTemplate.data()), nullptr);
        m_strRoot = strTemplate;
        m_dlg.SetFolder(QString::fromStdString(m_strRoot));
        m_pNames = Child<QLineEdit>(&m_dlg, "names");
        m_pSubfolders = Child<QCheckBox>(&m_dlg, "subfolders");
        m_pStart = Child<QPushButton>(&m_dlg, "start");
        m_pStop = Child<QPushButton>(&m_dlg, "stop");
        m_pResults = Child<QTreeView>(&m_dlg, "results");
        m_pStatus = Child<QLabel>(&m_dlg, "status");
        ASSERT_NE(m_pNames, nullptr);
        ASSERT_NE(m_pSubfolders, nullptr);
        ASSERT_NE(m_pStart, nullptr);
        ASSERT_NE(m_pStop, nullptr);
        ASSERT_NE(m_pResults, nullptr);
        ASSERT_NE(m_pStatus, nullptr);
    }

    void TearDown() override {
        m_dlg.StopSearch();
        ASSERT_TRUE(WaitUntil([this] { return !m_dlg.IsSearching(); }));
        std::error_code error;
        fs::permissions(m_strRoot + "/locked", fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(m_strRoot, error);
    }

    std::string Path(const std::string& strRelative) const { return m_strRoot + "/" + strRelative; }

    void MakeFolder(const std::string& strRelative) const {
        ASSERT_TRUE(fs::create_directories(Path(strRelative))) << strRelative;
    }

    void WriteFile(const std::string& strRelative, const std::string& strData = {}) const {
        std::ofstream out(Path(strRelative), std::ios::binary);
        out << strData;
        ASSERT_TRUE(out.good()) << strRelative;
    }

    void MakeTree() const {
        WriteFile("a.txt", "hello");
        WriteFile("b.log");
        MakeFolder("sub/deep");
        WriteFile("sub/c.txt");
        WriteFile("sub/deep/d.TXT");
    }

    // Many folders and files, so that a search lasts long enough to be stopped: the stop request
    // comes microseconds after the start, the walk takes tens of milliseconds.
    void MakeLargeTree(int nFolders, int nFilesEach) const {
        for (int i = 0; i < nFolders; ++i) {
            const std::string strFolder = "f" + std::to_string(i);
            ASSERT_EQ(mkdir(Path(strFolder).c_str(), 0755), 0);
            for (int j = 0; j < nFilesEach; ++j)
                std::ofstream(Path(strFolder + "/x" + std::to_string(j)));
        }
    }

    bool Search(const QString& strNames, bool bSubfolders = true) {
        m_pNames->setText(strNames);
        m_pSubfolders->setChecked(bSubfolders);
        m_pStart->click();
        return WaitUntil([this] { return !m_dlg.IsSearching(); });
    }

    Rows_t Rows() const {
        Rows_t arrRows;
        const CFindResultsModel* pModel = m_dlg.Results();
        for (int nRow = 0; nRow < pModel->rowCount(); ++nRow)
            arrRows.emplace_back(Str(pModel->index(nRow, FINDRESULT_COLUMN_NAME).data().toString()),
                                 Str(pModel->index(nRow, FINDRESULT_COLUMN_FOLDER).data().toString()));
        return arrRows;
    }

    Rows_t SortedRows() const {
        Rows_t arrRows = Rows();
        std::sort(arrRows.begin(), arrRows.end());
        return arrRows;
    }

    int RowOf(const std::string& strName) const {
        const CFindResultsModel* pModel = m_dlg.Results();
        for (int nRow = 0; nRow < pModel->rowCount(); ++nRow) {
            if (Str(pModel->index(nRow, FINDRESULT_COLUMN_NAME).data().toString()) == strName)
                return nRow;
        }
        return -1;
    }

    void SelectRow(int nRow) const {
        m_pResults->setCurrentIndex(m_dlg.Results()->index(nRow, FINDRESULT_COLUMN_NAME));
    }

    std::string m_strRoot;
    CFindFilesDlg m_dlg;
    QLineEdit* m_pNames = nullptr;
    QCheckBox* m_pSubfolders = nullptr;
    QPushButton* m_pStart = nullptr;
    QPushButton* m_pStop = nullptr;
    QTreeView* m_pResults = nullptr;
    QLabel* m_pStatus = nullptr;
};

TEST_F(CFindFilesDlgTest, StartsWithEveryNameBelowTheCallersFolder) {
    EXPECT_EQ(Str(m_dlg.windowTitle()), "尋找檔案");
    EXPECT_FALSE(m_dlg.isModal());
    EXPECT_EQ(Str(m_pNames->text()), "*");
    EXPECT_EQ(Str(Child<QLineEdit>(&m_dlg, "folder")->text()), m_strRoot);
    EXPECT_TRUE(m_pSubfolders->isChecked());
    EXPECT_EQ(Str(m_pSubfolders->text()), "包含子資料夾(&S)");
    EXPECT_EQ(Str(Child<QLabel>(&m_dlg, "namesLabel")->text()), "名稱(&N)：");
    EXPECT_EQ(Str(Child<QLabel>(&m_dlg, "folderLabel")->text()), "搜尋位置(&L)：");
    EXPECT_EQ(Str(m_pStart->text()), "開始搜尋(&F)");
    EXPECT_EQ(Str(m_pStop->text()), "停止(&P)");
    EXPECT_EQ(Child<QPushButton>(&m_dlg, "close")->text(),
              QDialogButtonBox(QDialogButtonBox::Close).buttons().front()->text());
    EXPECT_NE(Child<QPushButton>(&m_dlg, "browse"), nullptr);
    EXPECT_TRUE(m_pStart->isEnabled());
    EXPECT_FALSE(m_pStop->isEnabled());
    EXPECT_EQ(Str(m_pStatus->text()), "找到 0 個檔案");
    // Every control can be found by name.
    for (QWidget* pWidget : m_dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QAbstractButton*>(pWidget) || qobject_cast<QLineEdit*>(pWidget) ||
            qobject_cast<QLabel*>(pWidget) || qobject_cast<QAbstractItemView*>(pWidget) ||
            qobject_cast<QProgressBar*>(pWidget)) {
            EXPECT_FALSE(pWidget->objectName().isEmpty()) << pWidget->metaObject()->className();
        }
    }
}

TEST_F(CFindFilesDlgTest, BrowseStartsInTheFolderAndTakesOnlyAChoice) {
    MakeFolder("chosen");
    auto* pFolder = Child<QLineEdit>(&m_dlg, "folder");
    m_dlg.m_browseOptions = QFileDialog::DontUseNativeDialog;
    for (const bool bChoose : {false, true}) {
        SCOPED_TRACE(bChoose ? "a folder chosen" : "chooser cancelled");
        QString strStart;
        CModalCloser chooser([&](QWidget* pModal) {
            auto* pChooser = qobject_cast<QFileDialog*>(pModal);
            ASSERT_NE(pChooser, nullptr) << "the modal window is not a file dialog";
            strStart = pChooser->directory().absolutePath();
            if (bChoose) {
                pChooser->setDirectory(QString::fromStdString(Path("chosen")));
                static_cast<QDialog*>(pChooser)->accept();
            } else {
                pChooser->reject();
            }
        });
        Child<QPushButton>(&m_dlg, "browse")->click();
        ASSERT_TRUE(chooser.WasShown());
        EXPECT_EQ(Str(strStart), m_strRoot);
        EXPECT_EQ(Str(pFolder->text()), bChoose ? Path("chosen") : m_strRoot);
        if (bChoose)
            m_dlg.SetFolder(QString::fromStdString(m_strRoot));
    }
}

TEST_F(CFindFilesDlgTest, ListsTheMatchingFilesWithTheirFolders) {
    MakeTree();
    ASSERT_TRUE(Search(QStringLiteral("*.txt")));
    EXPECT_EQ(SortedRows(),
              Rows_t({{"a.txt", m_strRoot}, {"c.txt", Path("sub")}, {"d.TXT", Path("sub/deep")}}));
    EXPECT_EQ(Str(m_pStatus->text()), "找到 3 個檔案");
    const int nRow = RowOf("a.txt");
    const CFindResultsModel* pModel = m_dlg.Results();
    EXPECT_EQ(Str(pModel->index(nRow, FINDRESULT_COLUMN_SIZE).data().toString()), "1 KB");
    EXPECT_FALSE(pModel->index(nRow, FINDRESULT_COLUMN_MODIFIED).data().toString().isEmpty());
    EXPECT_EQ(Str(pModel->PathAt(nRow)), Path("a.txt"));
    EXPECT_TRUE(m_pStart->isEnabled());
    EXPECT_FALSE(m_pStop->isEnabled());

    // A second search replaces the list; folders whose names match are found too.
    ASSERT_TRUE(Search(QStringLiteral("deep;b.*")));
    EXPECT_EQ(SortedRows(), Rows_t({{"b.log", m_strRoot}, {"deep", Path("sub")}}));
    EXPECT_EQ(Str(m_pStatus->text()), "找到 2 個檔案");
}

TEST_F(CFindFilesDlgTest, WithoutSubfoldersOnlyTheTopIsSearched) {
    MakeTree();
    ASSERT_TRUE(Search(QStringLiteral("*.txt"), false));
    EXPECT_EQ(Rows(), Rows_t({{"a.txt", m_strRoot}}));
    EXPECT_EQ(Str(m_pStatus->text()), "找到 1 個檔案");
}

TEST_F(CFindFilesDlgTest, StopEndsTheSearch) {
    MakeLargeTree(1500, 4);
    m_pStart->click();
    EXPECT_TRUE(m_dlg.IsSearching());
    EXPECT_FALSE(m_pStart->isEnabled());
    EXPECT_TRUE(m_pStop->isEnabled());
    EXPECT_TRUE(Child<QProgressBar>(&m_dlg, "busy")->isVisibleTo(&m_dlg));
    m_pStop->click();
    // Until the worker's end arrives, neither button can be pressed.
    EXPECT_FALSE(m_pStop->isEnabled());
    EXPECT_FALSE(m_pStart->isEnabled());
    ASSERT_TRUE(WaitUntil([this] { return !m_dlg.IsSearching(); }));
    EXPECT_LT(m_dlg.Results()->rowCount(), 1500 * 5);
    EXPECT_TRUE(m_pStatus->text().endsWith(QStringLiteral("個檔案（已停止）"))) << Str(m_pStatus->text());
    EXPECT_TRUE(m_pStart->isEnabled());
    EXPECT_FALSE(Child<QProgressBar>(&m_dlg, "busy")->isVisibleTo(&m_dlg));
}

TEST_F(CFindFilesDlgTest, ClosingTheWindowStopsTheSearch) {
    MakeLargeTree(1500, 4);
    m_dlg.show();
    m_pStart->click();
    ASSERT_TRUE(m_dlg.IsSearching());
    Child<QPushButton>(&m_dlg, "close")->click();
    EXPECT_FALSE(m_dlg.isVisible());
    ASSERT_TRUE(WaitUntil([this] { return !m_dlg.IsSearching(); }));
    EXPECT_TRUE(m_pStatus->text().endsWith(QStringLiteral("（已停止）"))) << Str(m_pStatus->text());
}

TEST_F(CFindFilesDlgTest, TheListIsUpdatedAFewTimesASecondAtMost) {
    MakeLargeTree(400, 10);
    int nUpdates = 0;
    QObject::connect(m_dlg.Results(), &QAbstractItemModel::rowsInserted, [&] { ++nUpdates; });
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(Search(QStringLiteral("x*")));
    EXPECT_EQ(m_dlg.Results()->rowCount(), 4000);
    EXPECT_EQ(Str(m_pStatus->text()), "找到 4,000 個檔案");
    // The first update may come at once, each later one a whole interval after the one before, and
    // the end brings the last ones in at once.
    EXPECT_LE(nUpdates, 2 + elapsed.elapsed() / CFindFilesDlg::kUpdateIntervalMs) << nUpdates;
}

TEST_F(CFindFilesDlgTest, EnterAndDoubleClickOpenAFileWithTheDesktopsProgram) {
    MakeTree();
    ASSERT_TRUE(Search(QStringLiteral("*.txt")));
    CUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "OnOpenUrl");
    m_dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dlg));
    SelectRow(RowOf("c.txt"));
    m_pResults->setFocus();
    QSignalSpy started(m_pStart, &QPushButton::clicked);
    QTest::keyClick(m_pResults, Qt::Key_Return);
    const QRect rect =
        m_pResults->visualRect(m_dlg.Results()->index(RowOf("a.txt"), FINDRESULT_COLUMN_FOLDER));
    // What a double click sends: a click, then the double click (QTest's sends the second half alone).
    QTest::mouseClick(m_pResults->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(m_pResults->viewport(), Qt::LeftButton, {}, rect.center());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.m_arrUrls.size(), 2);
    EXPECT_EQ(Str(catcher.m_arrUrls[0].toLocalFile()), Path("sub/c.txt"));
    EXPECT_EQ(Str(catcher.m_arrUrls[1].toLocalFile()), Path("a.txt"));
    // Enter in the list opens; it does not press the default button.
    EXPECT_EQ(started.count(), 0);
    EXPECT_FALSE(m_dlg.IsSearching());
}

TEST_F(CFindFilesDlgTest, AFileThatCannotBeOpenedIsReported) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "only the offscreen platform is sure to have no program for files";
    MakeTree();
    ASSERT_TRUE(Search(QStringLiteral("a.txt")));
    SelectRow(0);
    QString strText;
    CModalCloser closer([&](QWidget* pModal) {
        if (auto* pBox = qobject_cast<QMessageBox*>(pModal))
            strText = pBox->text();
    });
    Child<QAction>(&m_dlg, "openAction")->trigger();
    ASSERT_TRUE(closer.WasShown());
    EXPECT_EQ(Str(strText), "無法開啟 '" + Path("a.txt") + "'。");
}

// Environment variables set (or, given no value, removed) for as long as it lives.
class CEnvironment {
public:
    CEnvironment(std::initializer_list<std::pair<const char*, std::optional<QByteArray>>> arrValues) {
        for (const auto& [pszName, value] : arrValues) {
            m_arrSaved.push_back({pszName, qEnvironmentVariableIsSet(pszName)
                                               ? std::optional<QByteArray>(qgetenv(pszName))
                                               : std::nullopt});
            if (value)
                qputenv(pszName, *value);
            else
                qunsetenv(pszName);
        }
    }
    ~CEnvironment() {
        for (const auto& [pszName, value] : m_arrSaved) {
            if (value)
                qputenv(pszName, *value);
            else
                qunsetenv(pszName);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_arrSaved;
};

// Enter on a found file hands it to the desktop's opener (the real xdg-open, as the program installs
// it). Where nothing opens files of its type, a message says so; where a program opens it, nothing is
// said. The desktop is made a plain one with nothing registered: no desktop environment, no display,
// empty XDG folders, and BROWSER, which xdg-open tries last, naming the program or none.
TEST_F(CFindFilesDlgTest, AFileNoProgramOpensIsSaidSo) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        GTEST_SKIP() << "xdg-open (xdg-utils) is missing";
    MakeFolder("xdg");
    WriteFile("xdg/viewer", "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.part\" && mv \"$0.part\" \"$0.opened\"\n");
    fs::permissions(Path("xdg/viewer"), fs::perms::owner_all);
    const char kData[] = "\x00\x01\x02 bytes of no known type";
    WriteFile("found.bvq", std::string(kData, sizeof kData - 1));
    ASSERT_TRUE(Search(QStringLiteral("*.bvq")));
    ASSERT_EQ(m_dlg.Results()->rowCount(), 1);
    CDesktopOpener opener;
    opener.Install();
    m_dlg.show();
    m_dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_dlg));
    SelectRow(0);
    m_pResults->setFocus();

    const QByteArray strXdg = QFile::encodeName(QString::fromStdString(Path("xdg")));
    const struct {
        const char* pszCase;
        QByteArray strBrowser;
        bool bRemoved;       // the file is removed after it was found
        const char* pszSaid; // what the message says about the file, with the path for %1; none: null
    } arrCases[] = {
        {"no program", strXdg + "/no-such-viewer", false, "沒有可以開啟 '%1' 的程式。"},
        {"a program opens it", strXdg + "/viewer", false, nullptr},
        {"removed since it was found", strXdg + "/viewer", true, "無法開啟 '%1'。"},
    };
    for (const auto& test : arrCases) {
        SCOPED_TRACE(test.pszCase);
        const CEnvironment plain({{"XDG_CURRENT_DESKTOP", QByteArray("X-Generic")},
                                  {"DISPLAY", std::nullopt},
                                  {"WAYLAND_DISPLAY", std::nullopt},
                                  {"XDG_DATA_HOME", strXdg},
                                  {"XDG_DATA_DIRS", strXdg},
                                  {"XDG_CONFIG_HOME", strXdg},
                                  {"XDG_CONFIG_DIRS", strXdg},
                                  {"BROWSER", test.strBrowser}});
        QString strText;
        CModalCloser closer([&](QWidget* pModal) {
            if (auto* pBox = qobject_cast<QMessageBox*>(pModal))
                strText = pBox->text();
        });
        if (test.bRemoved)
            fs::remove(Path("found.bvq"));
        QTest::keyClick(m_pResults, Qt::Key_Return);
        if (test.pszSaid != nullptr) {
            ASSERT_TRUE(WaitUntil([&] { return closer.WasShown(); })) << "nothing was said";
            EXPECT_EQ(strText,
                      QString::fromUtf8(test.pszSaid).arg(QString::fromStdString(Path("found.bvq"))));
        } else {
            ASSERT_TRUE(WaitUntil([&] { return fs::exists(Path("xdg/viewer.opened")); }))
                << "the program never ran";
            EXPECT_EQ(ReadAll(Path("xdg/viewer.opened")), Path("found.bvq"));
            // Its opener has ended well by now or soon: still nothing is said.
            WaitUntil([] { return false; }, 500);
            EXPECT_FALSE(closer.WasShown()) << Str(strText);
        }
    }
}

TEST_F(CFindFilesDlgTest, TheContextMenuOpensOrShowsTheContainingFolder) {
    MakeTree();
    ASSERT_TRUE(Search(QStringLiteral("*")));
    CUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "OnOpenUrl");
    QSignalSpy shown(&m_dlg, &CFindFilesDlg::ShowFolder);
    m_dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dlg));

    // A right click on a row makes it current and offers both commands.
    const int nFileRow = RowOf("d.TXT");
    const QRect rect = m_pResults->visualRect(m_dlg.Results()->index(nFileRow, FINDRESULT_COLUMN_NAME));
    auto* pMenu = Child<QMenu>(&m_dlg, "resultMenu");
    ASSERT_NE(pMenu, nullptr);
    emit m_pResults->customContextMenuRequested(rect.center());
    EXPECT_TRUE(pMenu->isVisible());
    EXPECT_EQ(m_pResults->currentIndex().row(), nFileRow);
    auto* pOpen = Child<QAction>(&m_dlg, "openAction");
    auto* pShowFolder = Child<QAction>(&m_dlg, "showFolderAction");
    ASSERT_NE(pOpen, nullptr);
    ASSERT_NE(pShowFolder, nullptr);
    EXPECT_TRUE(pMenu->actions().contains(pOpen));
    EXPECT_TRUE(pMenu->actions().contains(pShowFolder));
    EXPECT_EQ(Str(pOpen->text()), "開啟(&O)");
    EXPECT_EQ(Str(pShowFolder->text()), "開啟所在資料夾(&F)");
    pMenu->hide();

    pShowFolder->trigger();
    pOpen->trigger();
    // A folder's containing folder, and a found folder opened: both go to the pane.
    SelectRow(RowOf("deep"));
    pShowFolder->trigger();
    pOpen->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    ASSERT_EQ(shown.count(), 3);
    EXPECT_EQ(Str(shown[0][0].toString()), Path("sub/deep"));
    EXPECT_EQ(Str(shown[1][0].toString()), Path("sub"));
    EXPECT_EQ(Str(shown[2][0].toString()), Path("sub/deep"));
    ASSERT_EQ(catcher.m_arrUrls.size(), 1);
    EXPECT_EQ(Str(catcher.m_arrUrls[0].toLocalFile()), Path("sub/deep/d.TXT"));
}

TEST_F(CFindFilesDlgTest, TheStatusCountsTheFoldersThatCouldNotBeRead) {
    MakeTree();
    MakeFolder("locked");
    WriteFile("locked/e.txt");
    ASSERT_EQ(chmod(m_strRoot.c_str(), 0755), 0);
    ASSERT_EQ(chmod(Path("locked").c_str(), 0), 0);
    m_pNames->setText(QStringLiteral("*.txt"));
    // As root, permissions stop nothing: the worker is then started while this thread's file-system
    // uid is nobody's, and inherits it; this thread takes its own back at once.
    const bool bRoot = geteuid() == 0;
    if (bRoot)
        setfsuid(kNobody);
    const bool bDropped = !bRoot || setfsuid(static_cast<uid_t>(-1)) == kNobody;
    if (bDropped)
        m_pStart->click();
    if (bRoot)
        setfsuid(0);
    if (!bDropped)
        GTEST_SKIP() << "setfsuid did not take";
    ASSERT_TRUE(WaitUntil([this] { return !m_dlg.IsSearching(); }));
    if (RowOf("e.txt") >= 0)
        GTEST_SKIP() << "permissions do not stop this process even as nobody";
    EXPECT_EQ(Str(m_pStatus->text()), "找到 3 個檔案，1 個資料夾無法讀取");
    EXPECT_EQ(Str(m_pStatus->toolTip()), "無法讀取 " + Path("locked") + "：" + std::strerror(EACCES));
}

TEST_F(CFindFilesDlgTest, AStartFolderThatCannotBeReadIsNamed) {
    m_dlg.SetFolder(QString::fromStdString(Path("missing")));
    ASSERT_TRUE(Search(QStringLiteral("*")));
    EXPECT_EQ(Str(m_pStatus->text()), "無法搜尋 " + Path("missing") + "：" + std::strerror(ENOENT));
    m_dlg.SetFolder({});
    EXPECT_FALSE(m_pStart->isEnabled());
}

TEST_F(CFindFilesDlgTest, AHeaderClickSortsAndLaterFindsAreMergedIn) {
    CFindResultsModel& model = *m_dlg.Results();
    model.Append(
        {{"/b/zeta.txt", 30, 300, false}, {"/a/Alpha.txt", 10, 100, false}, {"/c/sub", 0, 50, true}});
    SelectRow(1); // Alpha.txt
    QTest::mouseClick(m_pResults->header()->viewport(), Qt::LeftButton, {},
                      QPoint(m_pResults->header()->sectionViewportPosition(FINDRESULT_COLUMN_NAME) + 5, 5));
    EXPECT_EQ(m_pResults->header()->sortIndicatorSection(), FINDRESULT_COLUMN_NAME);
    // Folders first, as in the panes, then the names without regard to case.
    EXPECT_EQ(Rows(), Rows_t({{"sub", "/c"}, {"Alpha.txt", "/a"}, {"zeta.txt", "/b"}}));
    EXPECT_EQ(m_pResults->currentIndex().row(), 1);

    model.Append({{"/d/beta.txt", 20, 200, false}, {"/aardvark", 0, 0, true}, {"/e/omega.txt", 5, 5, false}});
    EXPECT_EQ(Rows(), Rows_t({{"aardvark", "/"},
                              {"sub", "/c"},
                              {"Alpha.txt", "/a"},
                              {"beta.txt", "/d"},
                              {"omega.txt", "/e"},
                              {"zeta.txt", "/b"}}));
    EXPECT_EQ(Str(model.PathAt(m_pResults->currentIndex().row())), "/a/Alpha.txt");
    EXPECT_EQ(Str(model.PathAt(0)), "/aardvark");

    m_pResults->sortByColumn(FINDRESULT_COLUMN_SIZE, Qt::DescendingOrder);
    EXPECT_EQ(Rows(), Rows_t({{"zeta.txt", "/b"},
                              {"beta.txt", "/d"},
                              {"Alpha.txt", "/a"},
                              {"omega.txt", "/e"},
                              {"aardvark", "/"},
                              {"sub", "/c"}}));
    m_pResults->sortByColumn(FINDRESULT_COLUMN_FOLDER, Qt::AscendingOrder);
    EXPECT_EQ(Rows(), Rows_t({{"aardvark", "/"},
                              {"Alpha.txt", "/a"},
                              {"zeta.txt", "/b"},
                              {"sub", "/c"},
                              {"beta.txt", "/d"},
                              {"omega.txt", "/e"}}));
    // No column: the order found.
    model.sort(-1);
    EXPECT_EQ(Rows(), Rows_t({{"zeta.txt", "/b"},
                              {"Alpha.txt", "/a"},
                              {"sub", "/c"},
                              {"beta.txt", "/d"},
                              {"aardvark", "/"},
                              {"omega.txt", "/e"}}));
    EXPECT_EQ(Str(model.PathAt(m_pResults->currentIndex().row())), "/a/Alpha.txt");
}

} // namespace
