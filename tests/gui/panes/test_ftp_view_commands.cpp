#include "../util/UrlCatcher.h"
#include "FtpViewFixture.h"

#include "../util/ModalSequence.h"
#include "TempFolder.h"
#include "dialogs/FtpPropertyPage.h"
#include "panes/FtpDragData.h"
#include "panes/ShellView.h"
#include "transfers/TransferJobs.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using namespace ftpview_test;

std::string ReadLocal(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void Answer(QWidget* pDialog, QMessageBox::StandardButton eButton) {
    auto* pBox = qobject_cast<QMessageBox*>(pDialog);
    ASSERT_NE(pBox, nullptr) << pDialog->metaObject()->className();
    pBox->button(eButton)->click();
}

class FtpViewCommands : public FtpViewFixture {
protected:
    void SetUp() override {
        FtpViewFixture::SetUp();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "OnOpenUrl");
        // "Edit" falls back to the desktop's program without an editor of the user's.
        m_bHadVisual = qEnvironmentVariableIsSet("VISUAL");
        m_visual = qgetenv("VISUAL");
        qunsetenv("VISUAL");
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        if (m_bHadVisual)
            qputenv("VISUAL", m_visual);
    }
    // Every job started so far has ended.
    bool WaitJobs() {
        return WaitUntil([this] { return m_jobs.Count() == 0; }, 20000);
    }
    bool TraceHas(const QString& strLine) const { return m_view.TraceLines().contains(strLine); }

    CUrlCatcher m_catcher;
    bool m_bHadVisual = false;
    QByteArray m_visual;
};

TEST_F(FtpViewCommands, OpenAndEditWorkOnAPrivateCopyAndAChangedCopyIsOfferedForUpload) {
    ConnectAndWait(QStringLiteral("/pub"));
    Select("a.txt");
    m_view.OpenSelectedItem();
    ASSERT_TRUE(WaitUntil([&] { return m_catcher.m_arrUrls.size() == 1; }));
    const QString strCopy = m_catcher.m_arrUrls[0].toLocalFile();
    EXPECT_EQ(QFileInfo(strCopy).fileName(), QStringLiteral("a.txt"));
    EXPECT_EQ(ReadLocal(strCopy.toStdString()), "alpha");
    // In a folder of the user alone, below the private folder of the run.
    struct stat st {};
    ASSERT_EQ(stat(QFileInfo(strCopy).absolutePath().toStdString().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(QFileInfo(QFileInfo(strCopy).absolutePath()).absolutePath().toStdString().c_str(), &st),
              0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Edit: another copy of its own; a save is offered for upload, and Yes sends it back.
    Select("b.log");
    m_view.OnEditFile();
    ASSERT_TRUE(WaitUntil([&] { return m_catcher.m_arrUrls.size() == 2; }));
    const QString strEdited = m_catcher.m_arrUrls[1].toLocalFile();
    EXPECT_NE(QFileInfo(strEdited).absolutePath(), QFileInfo(strCopy).absolutePath());
    EXPECT_EQ(m_view.EditedCopyCount(), 2);
    {
        QString strInformative;
        CModalSequence answers({[&](QWidget* pBox) {
            EXPECT_EQ(pBox->objectName(), QStringLiteral("uploadChangedCopy"));
            auto* pMessage = qobject_cast<QMessageBox*>(pBox);
            ASSERT_NE(pMessage, nullptr);
            EXPECT_EQ(pMessage->text(), QStringLiteral("檔案已修改，要上傳回伺服器嗎？"));
            strInformative = pMessage->informativeText();
            Answer(pBox, QMessageBox::Yes);
        }});
        std::ofstream(strEdited.toStdString(), std::ios::trunc) << "edited by the user";
        ASSERT_TRUE(WaitUntil([&] { return answers.Handled() == 1; }));
        EXPECT_EQ(strInformative, Location("/pub/b.log"));
        ASSERT_TRUE(WaitUntil([&] { return m_server.ReadFile("pub/b.log") == "edited by the user"; }, 20000));
        ASSERT_TRUE(WaitJobs());
    }
    // The row shows the new size once the upload has told of the file.
    ASSERT_TRUE(WaitUntil([&] {
        return m_view.Model()->ItemAt(m_view.Model()->FindItem(QStringLiteral("b.log")))->m_nSize == 18u;
    }));

    // No leaves the server's file as it is; an editor that writes a new file and renames it over the
    // copy is noticed too.
    {
        CModalSequence answers({[&](QWidget* pBox) { Answer(pBox, QMessageBox::No); }});
        const std::string strNew = strEdited.toStdString() + ".new";
        std::ofstream(strNew) << "second edit";
        ASSERT_EQ(std::rename(strNew.c_str(), strEdited.toStdString().c_str()), 0);
        ASSERT_TRUE(WaitUntil([&] { return answers.Handled() == 1; }));
        QDeadlineTimer settle(500);
        WaitUntil([&] { return settle.hasExpired(); });
        EXPECT_EQ(m_server.ReadFile("pub/b.log"), "edited by the user");
        EXPECT_EQ(m_jobs.Count(), 0);
    }

    // Folders are not opened as files, and a file the server no longer has is reported.
    std::filesystem::remove(m_server.PathOf("pub/a.txt"));
    Select("a.txt");
    CModalSequence answers({[&](QWidget* pBox) {
        EXPECT_NE(qobject_cast<QMessageBox*>(pBox), nullptr);
        Answer(pBox, QMessageBox::Ok);
    }});
    m_view.OnEditFile();
    ASSERT_TRUE(WaitUntil([&] { return answers.Handled() == 1; }));
    EXPECT_EQ(m_catcher.m_arrUrls.size(), 2);
    EXPECT_TRUE(m_view.TraceLines().back().startsWith(QStringLiteral("!! ")))
        << m_view.TraceLines().back().toStdString();
}

TEST_F(FtpViewCommands, NewFolderRenameAndDeleteChangeTheServerAndTheRows) {
    ConnectAndWait(QStringLiteral("/pub"));
    {
        CModalSequence answers({[](QWidget* pDialog) {
            pDialog->findChild<QLineEdit*>(QStringLiteral("folder"))->setText(QStringLiteral("made"));
            pDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        }});
        m_view.OnNewFolder();
        WaitIdle();
    }
    EXPECT_TRUE(std::filesystem::is_directory(m_server.PathOf("pub/made")));
    const int nMade = m_view.Model()->FindItem(QStringLiteral("made"));
    ASSERT_GE(nMade, 0);
    EXPECT_TRUE(m_view.Model()->ItemAt(nMade)->m_bFolder);

    // F6 with a bare name renames the first selected row on the server.
    Select("a.txt");
    m_view.FileOperation(FILEOP_MOVE, QStringLiteral("renamed.txt"), false);
    WaitIdle();
    EXPECT_EQ(m_server.ReadFile("pub/renamed.txt"), "alpha");
    EXPECT_LT(m_view.Model()->FindItem(QStringLiteral("a.txt")), 0);
    EXPECT_GE(m_view.Model()->FindItem(QStringLiteral("renamed.txt")), 0);
    // A rename the server refuses changes no row, and the reason is in the trace.
    std::filesystem::rename(m_server.PathOf("pub/renamed.txt"), m_server.PathOf("renamed.txt"));
    Select("renamed.txt");
    m_view.FileOperation(FILEOP_MOVE, QStringLiteral("again.txt"), false);
    WaitIdle();
    EXPECT_GE(m_view.Model()->FindItem(QStringLiteral("renamed.txt")), 0);
    EXPECT_LT(m_view.Model()->FindItem(QStringLiteral("again.txt")), 0);
    EXPECT_TRUE(m_view.TraceLines().back().startsWith(QStringLiteral("!! ")))
        << m_view.TraceLines().back().toStdString();
    std::filesystem::rename(m_server.PathOf("renamed.txt"), m_server.PathOf("pub/renamed.txt"));

    // Delete asks first: No keeps everything, Yes deletes a whole tree.
    Select("sub");
    {
        QString strQuestion;
        CModalSequence answers({[&](QWidget* pBox) {
            strQuestion = qobject_cast<QMessageBox*>(pBox)->text();
            Answer(pBox, QMessageBox::No);
        }});
        m_view.OnDelete();
        EXPECT_EQ(strQuestion, QStringLiteral("您確定要永久刪除「sub」嗎？"));
    }
    WaitIdle();
    EXPECT_TRUE(std::filesystem::exists(m_server.PathOf("pub/sub/inner.txt")));
    m_view.SelectOnly(m_view.Model()->FindItem(QStringLiteral("sub")));
    m_view.SelectionModel()->select(
        m_view.Model()->index(m_view.Model()->FindItem(QStringLiteral("b.log")), 0),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_view.SelectionModel()->select(m_view.Model()->index(0, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    {
        QString strQuestion;
        CModalSequence answers({[&](QWidget* pBox) {
            strQuestion = qobject_cast<QMessageBox*>(pBox)->text();
            Answer(pBox, QMessageBox::Yes);
        }});
        m_view.OnDelete();
        EXPECT_EQ(strQuestion, QStringLiteral("您確定要永久刪除這 2 個項目嗎？"))
            << "\"..\" is never counted";
    }
    WaitIdle();
    EXPECT_FALSE(std::filesystem::exists(m_server.PathOf("pub/sub")));
    EXPECT_FALSE(std::filesystem::exists(m_server.PathOf("pub/b.log")));
    // Renamed and new rows are in their sorted places, as the next listing would put them.
    EXPECT_EQ(Names(), (Names_t{"..", "incoming", "made", "renamed.txt"}));

    // Without the confirmation a delete starts at once; ".." alone does nothing.
    m_view.m_bConfirmDelete = false;
    Select("renamed.txt");
    m_view.OnDelete();
    WaitIdle();
    EXPECT_FALSE(std::filesystem::exists(m_server.PathOf("pub/renamed.txt")));
    m_view.SelectOnly(0);
    m_view.OnDelete();
    EXPECT_FALSE(m_view.IsBusy());
}

TEST_F(FtpViewCommands, PropertiesAndTheThreeContextMenus) {
    ConnectAndWait(QStringLiteral("/pub"));
    Select("b.log");
    {
        CModalSequence answers({[&](QWidget* pDialog) {
            auto* pSheet = qobject_cast<CFtpPropertiesDlg*>(pDialog);
            ASSERT_NE(pSheet, nullptr);
            EXPECT_EQ(pSheet->Page()->m_strName, QStringLiteral("b.log"));
            EXPECT_EQ(pSheet->Page()->m_strLocation, Location("/pub")) << "the folder that holds it";
            EXPECT_TRUE(pSheet->Page()->m_strSize.endsWith(QStringLiteral("(3,000 位元組)")))
                << pSheet->Page()->m_strSize.toStdString();
            EXPECT_FALSE(pSheet->Page()->m_bFolder);
            pSheet->accept();
        }});
        m_view.OnProperties();
        EXPECT_EQ(answers.Handled(), 1u);
    }

    // The menu for no selection, a file, a folder; its entries by their texts.
    struct SCase {
        const char* pszSelect;
        QStringList arrTexts;
    };
    const SCase arrCases[] = {
        {"", {QStringLiteral("檢視(&V)"), QString(), QStringLiteral("新增資料夾(&F)")}},
        {"a.txt",
         {QStringLiteral("複製(&C)"), QStringLiteral("重新命名/搬移(&R)"), QStringLiteral("刪除(&D)"),
          QString(), QStringLiteral("內容(&P)")}},
        {"sub",
         {QStringLiteral("瀏覽(&E)"), QString(), QStringLiteral("複製(&C)"), QStringLiteral("刪除(&D)"),
          QStringLiteral("重新命名/搬移(&R)"), QString(), QStringLiteral("內容(&P)")}},
    };
    for (const SCase& test : arrCases) {
        if (*test.pszSelect == '\0')
            m_view.SelectionModel()->clearSelection();
        else
            Select(test.pszSelect);
        QStringList arrTexts;
        QStringList arrViewTexts;
        QTimer::singleShot(50, [&] {
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (pMenu == nullptr)
                return;
            for (QAction* pAction : pMenu->actions()) {
                arrTexts.push_back(pAction->isSeparator() ? QString() : pAction->text());
                if (pAction->menu() != nullptr)
                    for (QAction* pStyle : pAction->menu()->actions())
                        arrViewTexts.push_back(pStyle->text());
            }
            pMenu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), m_view.mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(&m_view, &event);
        EXPECT_EQ(arrTexts, test.arrTexts) << test.pszSelect;
        if (*test.pszSelect == '\0') {
            EXPECT_EQ(arrViewTexts,
                      (QStringList{QStringLiteral("大圖示(&G)"), QStringLiteral("小圖示(&M)"),
                                   QStringLiteral("清單(&L)"), QStringLiteral("詳細資料(&D)")}));
        }
    }
}

// Pane-to-pane transfers: a local pane, this FTP pane, and a second FTP pane on a second server.
class FtpViewTransfers : public FtpViewCommands {
protected:
    void SetUp() override {
        FtpViewCommands::SetUp();
        m_local.Browse(QString::fromStdString(m_folder.Path().string()));
        m_local.m_bConfirmCopy = false;
        m_view.SetOtherPane(&m_local);
        m_local.SetOtherPane(&m_view);
        // Drops reach only widgets on the screen.
        m_local.show();
        m_otherView.show();
    }
    void ConnectOther() {
        m_other.MakeFolder("in");
        ASSERT_TRUE(m_other.Start()) << m_other.Error();
        QSignalSpy connected(&m_otherView, &CFtpView::Connected);
        ASSERT_TRUE(m_otherView.ConnectToServer(Q(m_other.Host()), Q(m_other.User()), Q(m_other.Password()),
                                                m_other.Port(), true, QStringLiteral("/in")));
        ASSERT_TRUE(WaitUntil([&] { return connected.count() == 1 && !m_otherView.IsBusy(); }));
        m_view.SetOtherPane(&m_otherView);
        m_otherView.SetOtherPane(&m_view);
    }
    // A drag from another program entering the rows of the target and dropped there, as the window
    // system delivers it (the source of a drop is known only while a real drag runs; the panes' answers
    // for a source are tested through OnDragOver). True when the drop was taken.
    static bool Drop(CFileView& target, QMimeData* pData, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* pViewport = target.DetailsView()->viewport();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(QPoint(5, 5), actions, pData, Qt::LeftButton, modifiers);
        QApplication::sendEvent(pViewport, &enter);
        QDragMoveEvent move(QPoint(6, 6), actions, pData, Qt::LeftButton, modifiers);
        QApplication::sendEvent(pViewport, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(QPointF(6, 6), actions, pData, Qt::LeftButton, modifiers);
        QApplication::sendEvent(pViewport, &drop);
        return drop.isAccepted();
    }
    std::filesystem::path Local(const char* pszName) const { return m_folder.Path() / pszName; }

    CTempFolder m_folder{"ftp-view-transfers-"};
    CLocalOperations m_localOperations;
    CShellView m_local{m_localOperations};
    CPyftpdServer m_other;
    CFtpView m_otherView{m_jobs};
};

TEST_F(FtpViewTransfers, CopyDownloadsUploadsAndCopiesServerToServer) {
    ConnectAndWait(QStringLiteral("/pub"));
    // F5 towards a local pane: the selection, a folder included, is downloaded into its folder.
    Select("sub");
    m_view.SelectionModel()->select(
        m_view.Model()->index(m_view.Model()->FindItem(QStringLiteral("a.txt")), 0),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_view.FileOperation(FILEOP_COPY, m_local.GetLocation(), false);
    ASSERT_TRUE(WaitJobs());
    EXPECT_EQ(ReadLocal(Local("a.txt")), "alpha");
    EXPECT_EQ(ReadLocal(Local("sub/inner.txt")), "inner");
    EXPECT_TRUE(m_view.TraceLines().size() > 0);

    // F5 from the local pane: the local pane hands the paths over, the FTP pane uploads them into its
    // folder, and the rows of what arrived appear.
    QObject::connect(
        &m_local, &CShellView::UploadRequested, &m_view,
        [this](const QStringList& arrPaths, bool bMove) { m_view.StartUpload(arrPaths, bMove); });
    std::ofstream(Local("up.txt")) << "uploaded";
    m_local.Refresh();
    m_local.SelectOnly(m_local.Model()->FindItem(QStringLiteral("up.txt")));
    m_local.FileOperation(FILEOP_COPY, m_view.GetLocation(), false);
    ASSERT_TRUE(WaitJobs());
    EXPECT_EQ(m_server.ReadFile("pub/up.txt"), "uploaded");
    ASSERT_TRUE(WaitUntil([&] { return m_view.Model()->FindItem(QStringLiteral("up.txt")) >= 0; }));

    // An "ftp://" target while the other pane is local has nowhere to go.
    Select("b.log");
    m_view.FileOperation(FILEOP_COPY, QStringLiteral("ftp://elsewhere/x"), false);
    EXPECT_EQ(m_jobs.Count(), 0);

    // Server to server: an "ftp://" target copies into the other FTP pane's folder.
    ConnectOther();
    Select("b.log");
    m_view.FileOperation(FILEOP_COPY, m_otherView.GetLocation(), false);
    ASSERT_TRUE(WaitJobs());
    EXPECT_EQ(m_other.ReadFile("in/b.log"), std::string(3000, 'b'));
    ASSERT_TRUE(WaitUntil([&] { return m_otherView.Model()->FindItem(QStringLiteral("b.log")) >= 0; }));
    // The result is in the destination pane's trace.
    EXPECT_EQ(m_otherView.TraceLines().back().left(3) == QStringLiteral("!! "), false);

    // Move to the other FTP pane copies, then removes the source and its row; only ".." selected
    // does nothing.
    Select("a.txt");
    m_view.FileOperation(FILEOP_MOVE, m_otherView.GetLocation(), false);
    ASSERT_TRUE(WaitJobs());
    EXPECT_EQ(m_other.ReadFile("in/a.txt"), "alpha");
    EXPECT_FALSE(std::filesystem::exists(m_server.PathOf("pub/a.txt")));
    EXPECT_TRUE(WaitUntil([&] { return m_view.Model()->FindItem(QStringLiteral("a.txt")) < 0; }));
    m_view.SelectOnly(0);
    m_view.FileOperation(FILEOP_COPY, m_otherView.GetLocation(), false);
    EXPECT_EQ(m_jobs.Count(), 0);
}

TEST_F(FtpViewTransfers, NewEntriesShowInThisFolderOrAsTheSubfolderOnTheWay) {
    ConnectAndWait(QStringLiteral("/pub"));
    const QString strHost = Q(m_server.Host());
    const int nPort = m_server.Port();
    struct SCase {
        const char* pszPath;
        const char* pszRow; // the row that shows it, or "" for none
        bool bFolder;
    };
    const SCase arrCases[] = {
        {"/pub/new.txt", "new.txt", false},  {"/pub/sub/deeper/x.txt", "sub", true},
        {"/pub/fresh/y.txt", "fresh", true}, {"/elsewhere/z.txt", "", false},
        {"/pubx/w.txt", "", false},
    };
    for (const SCase& test : arrCases) {
        const int nRows = m_view.Model()->rowCount();
        CFileStatus entry;
        entry.m_szFullName = test.pszPath;
        entry.m_size = 42;
        entry.m_mtime = 1700000000;
        m_view.OnNewEntry(strHost, nPort, entry);
        if (*test.pszRow == '\0') {
            EXPECT_EQ(m_view.Model()->rowCount(), nRows) << test.pszPath;
            continue;
        }
        const CFileItem* pRow = m_view.Model()->ItemAt(m_view.Model()->FindItem(QLatin1String(test.pszRow)));
        ASSERT_NE(pRow, nullptr) << test.pszPath;
        EXPECT_EQ(pRow->m_bFolder, test.bFolder) << test.pszPath;
        EXPECT_EQ(pRow->m_nModified, 1700000000) << test.pszPath;
        if (!test.bFolder) {
            EXPECT_EQ(pRow->m_nSize, 42u);
        }
    }
    // Another server's entries, or another port's, change nothing; at the root a top folder shows.
    const int nRows = m_view.Model()->rowCount();
    CFileStatus entry;
    entry.m_szFullName = "/pub/other.txt";
    m_view.OnNewEntry(QStringLiteral("192.0.2.1"), nPort, entry);
    m_view.OnNewEntry(strHost, nPort + 1, entry);
    EXPECT_EQ(m_view.Model()->rowCount(), nRows);
    BrowseAndWait(QStringLiteral("/"));
    entry.m_szFullName = "/top/file";
    m_view.OnNewEntry(strHost, nPort, entry);
    entry.m_szFullName = "/root.txt";
    m_view.OnNewEntry(strHost, nPort, entry);
    EXPECT_TRUE(m_view.Model()->ItemAt(m_view.Model()->FindItem(QStringLiteral("top")))->m_bFolder);
    EXPECT_GE(m_view.Model()->FindItem(QStringLiteral("root.txt")), 0);
}

TEST_F(FtpViewTransfers, DragAndDropBetweenThePanes) {
    ConnectAndWait(QStringLiteral("/pub"));
    // Only ".." gives nothing to drag.
    m_view.SelectOnly(0);
    EXPECT_EQ(m_view.MakeDragData(), nullptr);

    // Remote rows dropped on the local pane are downloaded into its folder; none of them, nor anything
    // else, appears in the pane's own private folder.
    Select("a.txt");
    std::unique_ptr<CFtpDragData> pData(m_view.MakeDragData());
    ASSERT_NE(pData, nullptr);
    EXPECT_TRUE(pData->hasFormat(kFtpItemsMimeType));
    EXPECT_TRUE(pData->hasUrls());
    EXPECT_EQ(pData->data(kFtpItemsMimeType), ("ftp://" + Q(m_server.Host()) + "/pub/a.txt\n").toUtf8());
    EXPECT_EQ(m_local.OnDragOver(pData.get(), Qt::NoModifier, &m_view), Qt::MoveAction);
    EXPECT_EQ(m_local.OnDragOver(pData.get(), Qt::ControlModifier, &m_view), Qt::CopyAction);
    EXPECT_EQ(m_view.OnDragOver(pData.get(), Qt::NoModifier, &m_view), Qt::IgnoreAction) << "its own drag";
    EXPECT_TRUE(Drop(m_local, pData.get()));
    ASSERT_TRUE(WaitJobs());
    EXPECT_EQ(ReadLocal(Local("a.txt")), "alpha");

    // Local files dropped on the FTP pane are uploaded into its folder, even when the drop says move.
    std::ofstream(Local("dropped.txt")) << "from the desktop";
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(Local("dropped.txt").string()))});
    EXPECT_TRUE(Drop(m_view, &files));
    ASSERT_TRUE(WaitJobs());
    EXPECT_EQ(m_server.ReadFile("pub/dropped.txt"), "from the desktop");
    EXPECT_TRUE(std::filesystem::exists(Local("dropped.txt")));
    // Data that holds no files is refused.
    QMimeData text;
    text.setText(QStringLiteral("just text"));
    EXPECT_FALSE(Drop(m_view, &text));
    EXPECT_EQ(m_view.OnDragOver(&text, Qt::NoModifier, nullptr), Qt::IgnoreAction);

    // Onto the other FTP pane: a server-to-server copy into its folder.
    ConnectOther();
    Select("b.log");
    pData.reset(m_view.MakeDragData());
    EXPECT_TRUE(Drop(m_otherView, pData.get()));
    ASSERT_TRUE(WaitJobs());
    EXPECT_EQ(m_other.ReadFile("in/b.log"), std::string(3000, 'b'));

    // Another program asks for the files themselves: they are downloaded to a private folder first.
    Select("sub");
    pData.reset(m_view.MakeDragData());
    const QList<QUrl> arrUrls = pData->urls();
    ASSERT_EQ(arrUrls.size(), 1);
    ASSERT_TRUE(arrUrls[0].isLocalFile());
    const std::filesystem::path copy = arrUrls[0].toLocalFile().toStdString();
    EXPECT_EQ(copy.filename(), "sub");
    EXPECT_EQ(ReadLocal(copy / "inner.txt"), "inner");
    EXPECT_EQ(pData->urls(), arrUrls) << "asked again, the same files without a second download";
    EXPECT_EQ(m_jobs.Count(), 0);
}

TEST_F(FtpViewTransfers, ADownloadForAnotherProgramCanBeCancelledAndHandsOverNothing) {
    m_server.MakeSparseFile("pub/huge.bin", 8ull << 30);
    ConnectAndWait(QStringLiteral("/pub"));
    Select("huge.bin");
    std::unique_ptr<CFtpDragData> pData(m_view.MakeDragData());
    // The progress window is modal: the rest of the window waits, and its Cancel ends the download.
    bool bModal = false;
    CModalSequence answers({[&](QWidget* pDialog) {
        bModal = pDialog->isModal();
        ClickButton(pDialog, "cancel");
    }});
    EXPECT_TRUE(pData->urls().isEmpty());
    EXPECT_EQ(answers.Handled(), 1u);
    EXPECT_TRUE(bModal);
    EXPECT_EQ(m_jobs.Count(), 0);
}

TEST_F(FtpViewTransfers, LocalPaneDropsMoveOrCopyAndRefuseTheirOwnDrag) {
    CTempFolder source("ftp-view-source-");
    std::ofstream(source.Path() / "m.txt") << "move me";
    std::ofstream(source.Path() / "c.txt") << "copy me";
    CShellView from(m_localOperations);
    from.Browse(QString::fromStdString(source.Path().string()));
    from.show();
    m_local.m_bConfirmMove = false;
    const auto DataOf = [](const std::filesystem::path& path) {
        auto* pData = new QMimeData;
        pData->setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
        return std::unique_ptr<QMimeData>(pData);
    };
    const auto pMove = DataOf(source.Path() / "m.txt");
    EXPECT_EQ(m_local.OnDragOver(pMove.get(), Qt::NoModifier, &from), Qt::MoveAction);
    EXPECT_TRUE(Drop(m_local, pMove.get()));
    const auto pCopy = DataOf(source.Path() / "c.txt");
    EXPECT_TRUE(Drop(m_local, pCopy.get(), Qt::ControlModifier));
    ASSERT_TRUE(WaitUntil([&] {
        return std::filesystem::exists(Local("m.txt")) && std::filesystem::exists(Local("c.txt")) &&
               !std::filesystem::exists(source.Path() / "m.txt");
    }));
    EXPECT_EQ(ReadLocal(Local("c.txt")), "copy me");
    EXPECT_TRUE(std::filesystem::exists(source.Path() / "c.txt"));
    EXPECT_EQ(m_local.OnDragOver(pCopy.get(), Qt::NoModifier, &m_local), Qt::IgnoreAction);
}

} // namespace
