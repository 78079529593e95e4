// The local and the FTP pane ask and show the same things the same way: the delete question, and
// the properties of a file or folder.
#include "FtpViewFixture.h"

#include "../util/ModalCloser.h"
#include "dialogs/FtpPropertyPage.h"
#include "dialogs/PropertiesDlg.h"
#include "panes/LocalOperationRunner.h"
#include "panes/ShellView.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <utime.h>

#include <gtest/gtest.h>

namespace {

using namespace ftpview_test;
namespace fs = std::filesystem;

// What a message box shows, in one text, so that a difference is seen at once.
std::string Describe(QWidget* pDialog) {
    auto* pBox = qobject_cast<QMessageBox*>(pDialog);
    if (pBox == nullptr)
        return std::string("not a message box: ") + pDialog->metaObject()->className();
    std::string str = "title=" + pBox->windowTitle().toStdString() + "; text=" + pBox->text().toStdString() +
                      "; icon=" + std::to_string(static_cast<int>(pBox->icon())) + "; buttons=";
    for (QAbstractButton* pButton : pBox->buttons())
        str += "[" + pButton->text().toStdString() + "]";
    str += "; default=" +
           (pBox->defaultButton() ? pBox->defaultButton()->text().toStdString() : std::string("none"));
    return str;
}

// What a properties dialog shows: its title, the rows "label=value" in their order, its buttons.
struct SPropertiesShown {
    std::string strTitle;
    std::vector<std::string> arrRows;
    std::map<std::string, std::string> mapValues; // by the value's object name
    std::string strButtons;
};

SPropertiesShown PropertiesOf(QWidget* pDialog) {
    SPropertiesShown shown;
    shown.strTitle = pDialog->windowTitle().toStdString();
    for (QLabel* pLabel : pDialog->findChildren<QLabel*>()) {
        QWidget* pValue = pLabel->buddy();
        if (pValue == nullptr || !pLabel->isVisibleTo(pDialog))
            continue;
        auto* pEdit = qobject_cast<QLineEdit*>(pValue);
        const std::string strValue = pEdit ? pEdit->text().toStdString() : std::string("(not a text)");
        shown.arrRows.push_back(pLabel->text().toStdString());
        shown.mapValues[pValue->objectName().toStdString()] = strValue;
    }
    if (auto* pName = pDialog->findChild<QLineEdit*>(QStringLiteral("name")))
        shown.mapValues["name"] = pName->text().toStdString();
    const auto arrBoxes = pDialog->findChildren<QDialogButtonBox*>();
    for (QDialogButtonBox* pBox : arrBoxes)
        for (QAbstractButton* pButton : pBox->buttons())
            shown.strButtons += "[" + pButton->text().toStdString() + "]";
    if (arrBoxes.size() != 1)
        shown.strButtons += " in " + std::to_string(arrBoxes.size()) + " button boxes";
    return shown;
}

// The FTP pane of the fixture (/pub: a.txt, b.log, sub/, incoming/) and a local pane over a folder
// with the same names.
class PanesAlike : public FtpViewFixture {
protected:
    void SetUp() override {
        FtpViewFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_root = fs::path(m_dir.path().toStdString());
        fs::create_directories(m_root / "sub");
        std::ofstream(m_root / "a.txt") << "alpha";
        std::ofstream(m_root / "b.log") << std::string(3000, 'b');
        CLocalOperationRunner::s_nProgressDelayMs = 0;
        m_local.resize(600, 400);
        m_local.show();
        m_local.Browse(QString::fromStdString(m_root.string()));
    }

    static void SelectIn(CFileView& view, const std::vector<std::string>& arrNames) {
        view.SelectionModel()->clearSelection();
        for (const std::string& strName : arrNames) {
            const int nRow = view.Model()->FindItem(Q(strName));
            ASSERT_GE(nRow, 0) << strName;
            view.SelectionModel()->select(view.Model()->index(nRow, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    QTemporaryDir m_dir;
    fs::path m_root;
    CLocalOperations m_operations;
    CShellView m_local{m_operations};
};

} // namespace

TEST_F(PanesAlike, DeleteQuestionsHaveTheSameTextsAndButtonsForOneItemAndForSeveral) {
    ConnectAndWait(QStringLiteral("/pub"));
    struct SCase {
        const char* pszName;
        std::vector<std::string> arrSelected;
        std::string strText;
    };
    const SCase arrCases[] = {
        {"one file", {"a.txt"}, "您確定要永久刪除「a.txt」嗎？"},
        {"one folder", {"sub"}, "您確定要永久刪除「sub」嗎？"},
        {"several", {"a.txt", "b.log", "sub"}, "您確定要永久刪除這 3 個項目嗎？"},
    };
    // Qt's own texts of the two buttons, in whatever language its translation gives them.
    QMessageBox reference(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    const std::string strYes = reference.button(QMessageBox::Yes)->text().toStdString();
    const std::string strNo = reference.button(QMessageBox::No)->text().toStdString();
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        std::string strLocal, strFtp;
        for (CFileView* pPane : {static_cast<CFileView*>(&m_local), static_cast<CFileView*>(&m_view)}) {
            SelectIn(*pPane, c.arrSelected);
            pPane->m_bConfirmDelete = true;
            std::string& strShown = pPane == &m_local ? strLocal : strFtp;
            CModalCloser closer([&](QWidget* pDialog) {
                strShown = Describe(pDialog);
                if (auto* pBox = qobject_cast<QMessageBox*>(pDialog))
                    pBox->button(QMessageBox::No)->click();
            });
            pPane->FileOperation(FILEOP_DELETE, QString(), true);
            EXPECT_TRUE(closer.WasShown());
        }
        EXPECT_EQ(strLocal, strFtp) << "the local pane's question, then the FTP pane's";
        EXPECT_EQ(strLocal, "title=檔案刪除確認; text=" + c.strText +
                                "; icon=" + std::to_string(static_cast<int>(QMessageBox::Question)) +
                                "; buttons=[" + strYes + "][" + strNo + "]; default=" + strYes);
    }
    // No kept everything on both sides.
    WaitIdle();
    EXPECT_TRUE(fs::exists(m_root / "a.txt") && fs::exists(m_root / "sub"));
    EXPECT_TRUE(fs::exists(m_server.PathOf("pub/a.txt")) && fs::exists(m_server.PathOf("pub/sub")));
}

TEST_F(PanesAlike, PropertiesOfAFileShowTheSameRowsTitleAndButtonsInBothPanes) {
    // The same file on both sides, written at the same minute.
    const QDateTime tWhen(QDate(2025, 6, 7), QTime(8, 9));
    utimbuf times{};
    times.actime = static_cast<time_t>(tWhen.toSecsSinceEpoch());
    times.modtime = times.actime;
    ASSERT_EQ(utime((m_root / "a.txt").c_str(), &times), 0);
    ASSERT_EQ(utime(m_server.PathOf("pub/a.txt").c_str(), &times), 0);
    ConnectAndWait(QStringLiteral("/pub"));

    SelectIn(m_local, {"a.txt"});
    m_local.OnProperties();
    QWidget* pLocal = nullptr;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (qobject_cast<CPropertiesDlg*>(pWidget) != nullptr && pWidget->isVisible())
            pLocal = pWidget;
    ASSERT_NE(pLocal, nullptr) << "no local properties window";
    SPropertiesShown local = PropertiesOf(pLocal);
    pLocal->close();

    SelectIn(m_view, {"a.txt"});
    SPropertiesShown ftp;
    CModalCloser closer([&](QWidget* pDialog) { ftp = PropertiesOf(pDialog); });
    m_view.OnProperties();
    ASSERT_TRUE(closer.WasShown());

    EXPECT_EQ(local.strTitle, "a.txt 內容");
    EXPECT_EQ(ftp.strTitle, local.strTitle);
    QDialogButtonBox reference(QDialogButtonBox::Close);
    const std::string strClose = "[" + reference.buttons().front()->text().toStdString() + "]";
    EXPECT_EQ(local.strButtons, strClose);
    EXPECT_EQ(ftp.strButtons, strClose);
    // The same rows in the same order; what only a local file has (who may read it) comes last.
    const std::vector<std::string> arrShared = {"類型：", "位置：", "大小：", "修改日期：", "權限："};
    std::vector<std::string> arrLocal = arrShared;
    arrLocal.push_back("存取：");
    EXPECT_EQ(local.arrRows, arrLocal);
    EXPECT_EQ(ftp.arrRows, arrShared);
    for (const char* pszName : {"name", "type", "size", "modified"})
        EXPECT_EQ(ftp.mapValues[pszName], local.mapValues[pszName]) << pszName;
    // Both name the folder that holds the file, not the file again.
    EXPECT_EQ(local.mapValues["location"], m_root.string());
    EXPECT_EQ(ftp.mapValues["location"], Location("/pub").toStdString());
}
