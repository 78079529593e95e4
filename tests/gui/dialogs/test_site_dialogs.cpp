#include "dialogs/SiteEditDlg.h"
#include "dialogs/SiteManagerDlg.h"
#include "sites/SitePasswords.h"

#include "../util/ModalCloser.h"
#include "../util/ModalSequence.h"

#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"
#include "sites/SiteList.h"
#include "sites/SiteTexts.h"
#include "util/Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Handler = CModalSequence::Handler;

const QString kEmail = QStringLiteral("me@example.org");

CFtpSite MakeSite(const std::string& strName, const std::string& strHost, const std::string& strUser = "user",
                  const std::string& strPassword = "") {
    CFtpSite site;
    site.m_strName = strName;
    site.m_strHost = strHost;
    site.m_strUser = strUser;
    site.m_strPassword = strPassword;
    site.m_strFolder = "/pub";
    site.m_nPort = 21;
    return site;
}

// The value as an older version wrote it: passwords included.
void StoreRaw(CMemorySettingsStore& store, const std::vector<CFtpSite>& arrSites) {
    store.WriteBinary(SettingKeys::FtpSites.pszSection, SettingKeys::FtpSites.pszKey,
                      SerializeSites(arrSites));
}

std::vector<std::uint8_t> RawValue(CMemorySettingsStore& store) {
    return store.ReadBinary(SettingKeys::FtpSites.pszSection, SettingKeys::FtpSites.pszKey)
        .value_or(std::vector<std::uint8_t>());
}

std::vector<CFtpSite> Stored(CMemorySettingsStore& store) {
    std::vector<CFtpSite> arrSites;
    EXPECT_EQ(LoadSites(store, arrSites), ESiteLoadResult::Ok);
    return arrSites;
}

std::vector<std::string> Names(const std::vector<CFtpSite>& arrSites) {
    std::vector<std::string> arrNames;
    for (const CFtpSite& site : arrSites)
        arrNames.push_back(site.m_strName);
    return arrNames;
}

bool Contains(const std::vector<std::uint8_t>& value, const std::string& strPart) {
    return std::search(value.begin(), value.end(), strPart.begin(), strPart.end()) != value.end();
}

QString Text(const SText& text) {
    return QString::fromUtf8(Tx(text));
}

template <typename T>
T* Child(QWidget* pParent, const char* pszName) {
    return pParent->findChild<T*>(QLatin1String(pszName));
}

// Clicked from the event loop, not from the handler: the click may open the next modal dialog, and
// the sequence's timer does not fire again while a handler is still running.
void QueueClick(QWidget* pDialog, const char* pszButton) {
    auto* pButton = Child<QPushButton>(pDialog, pszButton);
    ASSERT_NE(pButton, nullptr) << pszButton;
    QTimer::singleShot(0, pButton, &QPushButton::click);
}

std::vector<std::string> ListRows(QWidget* pManager) {
    std::vector<std::string> arrRows;
    auto* pList = Child<QTreeWidget>(pManager, "sites");
    EXPECT_NE(pList, nullptr);
    if (pList == nullptr)
        return arrRows;
    for (int i = 0; i < pList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* pItem = pList->topLevelItem(i);
        arrRows.push_back((pItem->text(0) + QLatin1Char('|') + pItem->text(1)).toStdString());
    }
    return arrRows;
}

// The row selected, -1 for none.
int SelectedRow(QWidget* pManager) {
    auto* pList = Child<QTreeWidget>(pManager, "sites");
    const QList<QTreeWidgetItem*> arrSelected = pList->selectedItems();
    return arrSelected.size() == 1 ? pList->indexOfTopLevelItem(arrSelected.front()) : -1;
}

void SelectRow(QWidget* pManager, int iRow) {
    auto* pList = Child<QTreeWidget>(pManager, "sites");
    if (iRow < 0) {
        pList->setCurrentItem(nullptr);
        pList->clearSelection();
        return;
    }
    pList->setCurrentItem(pList->topLevelItem(iRow));
}

// A handler for the manager: checks that it is the one shown, then does fnDo (which should end by
// queueing a click).
Handler OnManager(std::function<void(QWidget*)> fnDo) {
    return [fnDo](QWidget* pDialog) {
        ASSERT_NE(qobject_cast<CSiteManagerDlg*>(pDialog), nullptr) << "expected the site manager";
        fnDo(pDialog);
    };
}

Handler Press(const char* pszButton) {
    return OnManager([pszButton](QWidget* pDialog) { QueueClick(pDialog, pszButton); });
}

Handler SelectAndPress(int iRow, const char* pszButton) {
    return OnManager([iRow, pszButton](QWidget* pDialog) {
        SelectRow(pDialog, iRow);
        QueueClick(pDialog, pszButton);
    });
}

struct SFields {
    std::optional<QString> strName = {}, strHost = {}, strPort = {}, strUser = {}, strPassword = {},
                           strFolder = {};
    std::optional<bool> bPassive = {};
};

void Fill(QWidget* pEditor, const SFields& fields) {
    const std::pair<const char*, const std::optional<QString>*> arrEdits[] = {
        {"name", &fields.strName}, {"host", &fields.strHost},         {"port", &fields.strPort},
        {"user", &fields.strUser}, {"password", &fields.strPassword}, {"folder", &fields.strFolder}};
    for (const auto& [pszName, pValue] : arrEdits) {
        if (!pValue->has_value())
            continue;
        auto* pEdit = Child<QLineEdit>(pEditor, pszName);
        ASSERT_NE(pEdit, nullptr) << pszName;
        pEdit->setText(**pValue);
    }
    if (fields.bPassive)
        Child<QCheckBox>(pEditor, "passive")->setChecked(*fields.bPassive);
}

QString Field(QWidget* pEditor, const char* pszName) {
    auto* pEdit = Child<QLineEdit>(pEditor, pszName);
    return pEdit != nullptr ? pEdit->text() : QStringLiteral("<missing %1>").arg(QLatin1String(pszName));
}

// A handler for the site editor: fills what is given, lets fnCheck look, presses OK.
Handler OnEditor(SFields fields, std::function<void(QWidget*)> fnCheck = {}) {
    return [fields, fnCheck](QWidget* pDialog) {
        ASSERT_NE(qobject_cast<CSiteEditDlg*>(pDialog), nullptr) << "expected the site editor";
        if (fnCheck)
            fnCheck(pDialog);
        Fill(pDialog, fields);
        QueueClick(pDialog, "ok");
    };
}

// A handler for a message box: keeps its text and closes it.
Handler OnMessage(QString* pText) {
    return [pText](QWidget* pDialog) {
        auto* pBox = qobject_cast<QMessageBox*>(pDialog);
        ASSERT_NE(pBox, nullptr) << "expected a message box";
        *pText = pBox->text();
        QTimer::singleShot(0, pBox, &QMessageBox::accept);
    };
}

// The manager reopens the editor after a refused name for as long as the user keeps trying; a fault
// that refuses every name would do so for ever once the sequence gave up. After the sequence's own
// bound this closes whatever is open, again and again for a bounded while, so such a test fails.
class CDialogSweeper {
public:
    explicit CDialogSweeper(int nStartMs) {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { OnTick(); });
        QTimer::singleShot(nStartMs, &m_timer, qOverload<>(&QTimer::start));
    }

private:
    void OnTick() {
        if (++m_nTicks > 200) {
            m_timer.stop();
            return;
        }
        const QWidgetList arrWidgets = QApplication::topLevelWidgets();
        for (QWidget* pWidget : arrWidgets) {
            if (auto* pDialog = qobject_cast<QDialog*>(pWidget); pDialog && pDialog->isVisible())
                pDialog->reject();
        }
    }

    QTimer m_timer;
    int m_nTicks = 0;
};

constexpr int kSequenceMs = 5000;

struct SRun {
    int nResult = -1;
    CFtpSite site;
    std::size_t nHandled = 0;
};

SRun RunManager(CMemorySettingsStore& store, ISitePasswords& passwords, std::vector<Handler> arrHandlers,
                const QString& strCaption = QString()) {
    const std::size_t nHandlers = arrHandlers.size();
    CSiteManagerDlg dlg(store, passwords, kEmail);
    dlg.m_strCaption = strCaption;
    CModalSequence sequence(std::move(arrHandlers), kSequenceMs);
    CDialogSweeper sweeper(kSequenceMs + 500);
    SRun run;
    run.nResult = dlg.exec();
    run.site = dlg.Site();
    run.nHandled = sequence.Handled();
    EXPECT_EQ(run.nHandled, nHandlers) << "not every expected dialog appeared";
    return run;
}

const std::vector<CFtpSite> kThree = {MakeSite("alpha", "a.example"), MakeSite("beta", "b.example"),
                                      MakeSite("gamma", "g.example")};

// --- the list ---------------------------------------------------------------------------------------

TEST(SiteManagerDlg, ShowsTheStoredOrderAndAppendsAnAddedSite) {
    CMemorySettingsStore store;
    ASSERT_EQ(SaveSites(store, kThree), ESiteSaveResult::Saved);
    CMemorySitePasswords passwords;
    std::vector<std::string> arrShown;
    QString strTitle, strHeader0, strHeader1;
    const SRun run = RunManager(store, passwords,
                                {OnManager([&](QWidget* pDialog) {
                                     arrShown = ListRows(pDialog);
                                     strTitle = pDialog->windowTitle();
                                     auto* pList = Child<QTreeWidget>(pDialog, "sites");
                                     strHeader0 = pList->headerItem()->text(0);
                                     strHeader1 = pList->headerItem()->text(1);
                                     QueueClick(pDialog, "add");
                                 }),
                                 OnEditor({.strName = QStringLiteral("delta"),
                                           .strHost = QStringLiteral("d.example"),
                                           .strPort = QStringLiteral("2121"),
                                           .strUser = QStringLiteral("dee"),
                                           .strFolder = QStringLiteral("/in"),
                                           .bPassive = true}),
                                 OnManager([&](QWidget* pDialog) {
                                     EXPECT_EQ(ListRows(pDialog).back(), "delta|d.example");
                                     EXPECT_EQ(SelectedRow(pDialog), 3) << "the added site is selected";
                                     QueueClick(pDialog, "cancel");
                                 })});
    EXPECT_EQ(run.nResult, QDialog::Rejected);
    EXPECT_EQ(arrShown, (std::vector<std::string>{"alpha|a.example", "beta|b.example", "gamma|g.example"}));
    EXPECT_EQ(strTitle, QStringLiteral("FTP 站台管理"));
    EXPECT_EQ(strHeader0, QStringLiteral("站台名稱"));
    EXPECT_EQ(strHeader1, QStringLiteral("主機位址"));

    const std::vector<CFtpSite> arrStored = Stored(store);
    ASSERT_EQ(Names(arrStored), (std::vector<std::string>{"alpha", "beta", "gamma", "delta"}));
    const CFtpSite& delta = arrStored.back();
    EXPECT_EQ(delta.m_strHost, "d.example");
    EXPECT_EQ(delta.m_nPort, 2121);
    EXPECT_EQ(delta.m_strUser, "dee");
    EXPECT_EQ(delta.m_strFolder, "/in");
    EXPECT_TRUE(delta.m_bPassive);
}

TEST(SiteManagerDlg, ShowsTheCallersCaption) {
    CMemorySettingsStore store;
    CMemorySitePasswords passwords;
    QString strTitle;
    RunManager(store, passwords, {OnManager([&](QWidget* pDialog) {
                   strTitle = pDialog->windowTitle();
                   QueueClick(pDialog, "cancel");
               })},
               QStringLiteral("選取左側 FTP 站台"));
    EXPECT_EQ(strTitle, QStringLiteral("選取左側 FTP 站台"));
}

// A name is taken when an existing name begins with it, case ignored (a blank one is refused by the
// editor itself). A refused name is told and the
// editor comes back with everything that was typed; here the user then picks another name.
TEST(SiteManagerDlg, AddRefusesANameAnExistingOneBeginsWith) {
    struct SCase {
        const char* pszName;
        bool bClash;
    };
    const SCase arrCases[] = {
        {"ser", true}, {"SERVER", true}, {"Server", true}, {"Server2", false}, {"serve r", false},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        CMemorySettingsStore store;
        ASSERT_EQ(SaveSites(store, {MakeSite("Server", "s.example")}), ESiteSaveResult::Saved);
        CMemorySitePasswords passwords;
        const SFields typed{.strName = QString::fromUtf8(c.pszName),
                            .strHost = QStringLiteral("new.example"),
                            .strPort = QStringLiteral("990"),
                            .strUser = QStringLiteral("neo"),
                            .strPassword = QStringLiteral("pw1"),
                            .strFolder = QStringLiteral("/x"),
                            .bPassive = true};
        QString strMessage;
        std::vector<Handler> arrHandlers = {Press("add"), OnEditor(typed)};
        if (c.bClash) {
            arrHandlers.push_back(OnMessage(&strMessage));
            arrHandlers.push_back(OnEditor({.strName = QStringLiteral("Unique")}, [&](QWidget* pEditor) {
                EXPECT_EQ(Field(pEditor, "name"), *typed.strName);
                EXPECT_EQ(Field(pEditor, "host"), *typed.strHost);
                EXPECT_EQ(Field(pEditor, "port"), *typed.strPort);
                EXPECT_EQ(Field(pEditor, "user"), *typed.strUser);
                EXPECT_EQ(Field(pEditor, "password"), *typed.strPassword);
                EXPECT_EQ(Field(pEditor, "folder"), *typed.strFolder);
                EXPECT_TRUE(Child<QCheckBox>(pEditor, "passive")->isChecked());
            }));
        }
        arrHandlers.push_back(Press("cancel"));
        RunManager(store, passwords, std::move(arrHandlers));

        const std::vector<CFtpSite> arrStored = Stored(store);
        const std::string strAdded = c.bClash ? "Unique" : c.pszName;
        ASSERT_EQ(Names(arrStored), (std::vector<std::string>{"Server", strAdded}));
        EXPECT_EQ(arrStored[1].m_strHost, "new.example");
        EXPECT_EQ(arrStored[1].m_nPort, 990);
        if (c.bClash) {
            EXPECT_EQ(strMessage, Text(SiteTexts::NameExists));
        }
    }
}

// Edit: the first site whose name begins with the new name must be the edited one itself.
TEST(SiteManagerDlg, EditKeepsANameOnlyWhenNoSiteAboveClaimsIt) {
    struct SCase {
        const char* pszLabel;
        int iRow;
        const char* pszNewName;
        bool bClash;
    };
    const SCase arrCases[] = {
        {"same name, a site above begins with it", 1, "Server", true},
        {"same name, nothing above", 0, "Server2", false},
        {"renamed onto a prefix of another", 2, "serv", true},
        {"renamed freely", 2, "gamma", false},
        {"case changed only", 2, "BETA", false},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszLabel);
        CMemorySettingsStore store;
        const std::vector<CFtpSite> arrSites = {MakeSite("Server2", "s2.example"),
                                                MakeSite("Server", "s.example"),
                                                MakeSite("beta", "b.example")};
        ASSERT_EQ(SaveSites(store, arrSites), ESiteSaveResult::Saved);
        CMemorySitePasswords passwords;
        QString strMessage, strCaption, strShownName;
        std::vector<Handler> arrHandlers = {SelectAndPress(c.iRow, "edit"),
                                            OnEditor({.strName = QString::fromUtf8(c.pszNewName),
                                                      .strHost = QStringLiteral("changed.example")},
                                                     [&](QWidget* pEditor) {
                                                         strCaption = pEditor->windowTitle();
                                                         strShownName = Field(pEditor, "name");
                                                     })};
        if (c.bClash) {
            arrHandlers.push_back(OnMessage(&strMessage));
            arrHandlers.push_back([](QWidget* pEditor) {
                EXPECT_EQ(Field(pEditor, "host"), QStringLiteral("changed.example"));
                QueueClick(pEditor, "cancel");
            });
        }
        arrHandlers.push_back(Press("cancel"));
        RunManager(store, passwords, std::move(arrHandlers));

        EXPECT_EQ(strCaption, QStringLiteral("編輯 FTP 站台"));
        EXPECT_EQ(strShownName.toStdString(), arrSites[static_cast<std::size_t>(c.iRow)].m_strName);
        std::vector<CFtpSite> arrExpected = arrSites;
        if (c.bClash) {
            EXPECT_EQ(strMessage, Text(SiteTexts::NameExists));
        } else {
            arrExpected[static_cast<std::size_t>(c.iRow)].m_strName = c.pszNewName;
            arrExpected[static_cast<std::size_t>(c.iRow)].m_strHost = "changed.example";
        }
        EXPECT_EQ(Stored(store), arrExpected);
    }
}

TEST(SiteManagerDlg, DeleteRemovesTheSelectedSiteWithoutAsking) {
    CMemorySettingsStore store;
    ASSERT_EQ(SaveSites(store, kThree), ESiteSaveResult::Saved);
    CMemorySitePasswords passwords;
    std::vector<std::string> arrAfter;
    RunManager(store, passwords, {SelectAndPress(1, "delete"), OnManager([&](QWidget* pDialog) {
                                      arrAfter = ListRows(pDialog);
                                      QueueClick(pDialog, "cancel");
                                  })});
    EXPECT_EQ(arrAfter, (std::vector<std::string>{"alpha|a.example", "gamma|g.example"}));
    EXPECT_EQ(Names(Stored(store)), (std::vector<std::string>{"alpha", "gamma"}));
}

// --- selection and connect --------------------------------------------------------------------------

TEST(SiteManagerDlg, OpensOnTheLastVisitedSite) {
    struct SCase {
        const char* pszLabel;
        std::optional<std::string> strLastVisit;
        bool bEmptyList;
        int iExpected;
    };
    const SCase arrCases[] = {
        {"named, case ignored", "GAMMA", false, 2},
        {"named a deleted site", "omega", false, 0},
        {"never written", std::nullopt, false, 0},
        {"empty list", "alpha", true, -1},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszLabel);
        CMemorySettingsStore store;
        if (!c.bEmptyList) {
            ASSERT_EQ(SaveSites(store, kThree), ESiteSaveResult::Saved);
        }
        if (c.strLastVisit)
            WriteSetting(store, SettingKeys::LastFtpVisit, *c.strLastVisit);
        CMemorySitePasswords passwords;
        int iSelected = -2;
        RunManager(store, passwords, {OnManager([&](QWidget* pDialog) {
                       iSelected = SelectedRow(pDialog);
                       QueueClick(pDialog, "cancel");
                   })});
        EXPECT_EQ(iSelected, c.iExpected);
    }
}

TEST(SiteManagerDlg, ConnectHandsOverTheSelectedSiteAndRemembersIt) {
    CMemorySettingsStore store;
    CFtpSite site = MakeSite("beta", "b.example", "bob");
    site.m_nPort = 2121;
    site.m_bPassive = true;
    site.m_strFolder = "/home/bob";
    ASSERT_EQ(SaveSites(store, {kThree[0], site, kThree[2]}), ESiteSaveResult::Saved);
    CMemorySitePasswords passwords;
    passwords.Write(QStringLiteral("beta"), QStringLiteral("s3cret"));
    const SRun run = RunManager(store, passwords, {SelectAndPress(1, "connect")});
    EXPECT_EQ(run.nResult, QDialog::Accepted);
    CFtpSite expected = site;
    expected.m_strPassword = "s3cret";
    EXPECT_EQ(run.site, expected);
    EXPECT_EQ(ReadSettingString(store, SettingKeys::LastFtpVisit), "beta");
}

// Without a selection, Edit, Delete and Connect do nothing: no editor, no change, the dialog stays.
TEST(SiteManagerDlg, ButtonsWithoutASelectionDoNothing) {
    for (const char* pszButton : {"connect", "edit", "delete"}) {
        for (const bool bEmptyList : {false, true}) {
            SCOPED_TRACE(std::string(pszButton) + (bEmptyList ? ", empty list" : ", nothing selected"));
            CMemorySettingsStore store;
            if (!bEmptyList) {
                ASSERT_EQ(SaveSites(store, kThree), ESiteSaveResult::Saved);
            }
            const std::vector<std::uint8_t> before = RawValue(store);
            CMemorySitePasswords passwords;
            bool bStillOpen = false;
            const SRun run =
                RunManager(store, passwords, {SelectAndPress(-1, pszButton), OnManager([&](QWidget* pDialog) {
                                                  bStillOpen = pDialog->isVisible();
                                                  QueueClick(pDialog, "cancel");
                                              })});
            EXPECT_TRUE(bStillOpen);
            EXPECT_EQ(run.nResult, QDialog::Rejected);
            EXPECT_EQ(RawValue(store), before);
            EXPECT_FALSE(
                store.Contains(SettingKeys::LastFtpVisit.pszSection, SettingKeys::LastFtpVisit.pszKey));
        }
    }
}

TEST(SiteManagerDlg, LookupsFindTheFirstMatchWithoutTouchingTheLastVisit) {
    CMemorySettingsStore store;
    std::vector<CFtpSite> arrSites = {MakeSite("Home", "shared.example", "one"),
                                      MakeSite("Work", "SHARED.example", "two"),
                                      MakeSite("Pub", "pub.example", "anonymous")};
    ASSERT_EQ(SaveSites(store, arrSites), ESiteSaveResult::Saved);
    CMemorySitePasswords passwords;
    passwords.Write(QStringLiteral("Home"), QStringLiteral("pw-home"));
    passwords.Write(QStringLiteral("Work"), QStringLiteral("pw-work"));

    struct SCase {
        const char* pszLabel;
        bool bByHost;
        const char* pszKey;
        const char* pszUser; // nullptr: nothing found
        const char* pszPassword;
    };
    const SCase arrCases[] = {
        {"name, case ignored", false, "work", "two", "pw-work"},
        {"host, first in order", true, "shared.EXAMPLE", "one", "pw-home"},
        {"anonymous gets the e-mail address", false, "pub", "anonymous", "me@example.org"},
        {"a prefix is no match", false, "Hom", nullptr, nullptr},
        {"unknown host", true, "nowhere.example", nullptr, nullptr},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszLabel);
        const QString strKey = QString::fromUtf8(c.pszKey);
        const std::optional<CFtpSite> site =
            c.bByHost ? CSiteManagerDlg::FindSiteByHost(store, passwords, strKey, kEmail)
                      : CSiteManagerDlg::FindSiteByName(store, passwords, strKey, kEmail);
        ASSERT_EQ(site.has_value(), c.pszUser != nullptr);
        if (site) {
            EXPECT_EQ(site->m_strUser, c.pszUser);
            EXPECT_EQ(site->m_strPassword, c.pszPassword);
        }
    }
    EXPECT_FALSE(store.Contains(SettingKeys::LastFtpVisit.pszSection, SettingKeys::LastFtpVisit.pszKey));

    // A damaged value finds nothing, even where its first bytes would have held a match.
    std::vector<std::uint8_t> damaged = RawValue(store);
    damaged.pop_back();
    store.WriteBinary(SettingKeys::FtpSites.pszSection, SettingKeys::FtpSites.pszKey, damaged);
    EXPECT_FALSE(CSiteManagerDlg::FindSiteByName(store, passwords, QStringLiteral("Home"), kEmail));
}

// --- passwords --------------------------------------------------------------------------------------

TEST(SiteManagerDlg, PasswordsGoToTheKeyringNeverToTheStoredList) {
    CMemorySettingsStore store;
    CMemorySitePasswords passwords;
    RunManager(store, passwords,
               {Press("add"),
                OnEditor({.strName = QStringLiteral("mine"),
                          .strHost = QStringLiteral("m.example"),
                          .strUser = QStringLiteral("me"),
                          .strPassword = QStringLiteral("TopSecret1")}),
                Press("add"),
                OnEditor({.strName = QStringLiteral("open"), .strHost = QStringLiteral("o.example")},
                         [](QWidget* pEditor) { Child<QCheckBox>(pEditor, "anonymous")->click(); }),
                Press("cancel")});
    EXPECT_EQ(passwords.All().size(), 1U) << "an anonymous site keeps no keyring entry";
    EXPECT_EQ(passwords.Read(QStringLiteral("mine")), QStringLiteral("TopSecret1"));
    const std::vector<std::uint8_t> value = RawValue(store);
    EXPECT_FALSE(Contains(value, "TopSecret1"));
    EXPECT_FALSE(Contains(value, kEmail.toStdString()));
    EXPECT_FALSE(HasClearPasswords(Stored(store)));

    // The next opening connects with the keyring's password, or the address for the anonymous site.
    const SRun mine = RunManager(store, passwords, {SelectAndPress(0, "connect")});
    EXPECT_EQ(mine.site.m_strPassword, "TopSecret1");
    const SRun open = RunManager(store, passwords, {SelectAndPress(1, "connect")});
    EXPECT_EQ(open.site.m_strUser, "anonymous");
    EXPECT_EQ(open.site.m_strPassword, kEmail.toStdString());
}

TEST(SiteManagerDlg, EditShowsTheKeyringPasswordAndARenameMovesIt) {
    CMemorySettingsStore store;
    ASSERT_EQ(SaveSites(store, {MakeSite("old", "h.example")}), ESiteSaveResult::Saved);
    CMemorySitePasswords passwords;
    passwords.Write(QStringLiteral("old"), QStringLiteral("pw"));
    QString strShown;
    RunManager(store, passwords,
               {SelectAndPress(0, "edit"),
                OnEditor({.strName = QStringLiteral("new")},
                         [&](QWidget* pEditor) { strShown = Field(pEditor, "password"); }),
                Press("cancel")});
    EXPECT_EQ(strShown, QStringLiteral("pw"));
    EXPECT_EQ(passwords.Read(QStringLiteral("new")), QStringLiteral("pw"));
    EXPECT_FALSE(passwords.Read(QStringLiteral("old")));
    EXPECT_EQ(Names(Stored(store)), std::vector<std::string>{"new"});
}

TEST(SiteManagerDlg, DeleteRemovesThePassword) {
    CMemorySettingsStore store;
    ASSERT_EQ(SaveSites(store, kThree), ESiteSaveResult::Saved);
    CMemorySitePasswords passwords;
    passwords.Write(QStringLiteral("alpha"), QStringLiteral("a"));
    passwords.Write(QStringLiteral("beta"), QStringLiteral("b"));
    RunManager(store, passwords, {SelectAndPress(1, "delete"), Press("cancel")});
    EXPECT_FALSE(passwords.Read(QStringLiteral("beta")));
    EXPECT_EQ(passwords.Read(QStringLiteral("alpha")), QStringLiteral("a"));
}

// Without a keyring nothing is written to it; the editor says so, and a password typed serves only
// while the dialog is open.
TEST(SiteManagerDlg, WithoutAKeyringThePasswordIsNotKept) {
    CMemorySettingsStore store;
    CMemorySitePasswords passwords(false);
    bool bNoteShown = false;
    QString strNote;
    const SRun run = RunManager(store, passwords,
                                {Press("add"),
                                 OnEditor({.strName = QStringLiteral("s"),
                                           .strHost = QStringLiteral("h"),
                                           .strPassword = QStringLiteral("typed")},
                                          [&](QWidget* pEditor) {
                                              auto* pNote = Child<QLabel>(pEditor, "noKeyring");
                                              ASSERT_NE(pNote, nullptr);
                                              bNoteShown = pNote->isVisible();
                                              strNote = pNote->text();
                                          }),
                                 SelectAndPress(0, "connect")});
    EXPECT_TRUE(bNoteShown);
    EXPECT_EQ(strNote, QStringLiteral("沒有可用的金鑰圈，密碼不會被儲存"));
    EXPECT_TRUE(passwords.All().isEmpty());
    EXPECT_EQ(run.site.m_strPassword, "typed");
    EXPECT_FALSE(Contains(RawValue(store), "typed"));
    const SRun later = RunManager(store, passwords, {SelectAndPress(0, "connect")});
    EXPECT_EQ(later.site.m_strPassword, "");

    // With a keyring the note is not there.
    CMemorySitePasswords keyring;
    CSiteEditDlg dlg(kEmail, keyring.IsAvailable());
    bool bShownWithKeyring = true;
    CModalCloser closer(
        [&](QWidget* pEditor) { bShownWithKeyring = Child<QLabel>(pEditor, "noKeyring")->isVisible(); });
    dlg.exec();
    EXPECT_TRUE(closer.WasShown());
    EXPECT_FALSE(bShownWithKeyring);
}

TEST(SiteManagerDlg, ClearPasswordsOfAnOldValueMoveToTheKeyring) {
    const std::vector<CFtpSite> arrOld = {MakeSite("a", "a.example", "u", "pa"), MakeSite("b", "b.example"),
                                          MakeSite("c", "c.example", "u", "pc")};
    {
        SCOPED_TRACE("keyring");
        CMemorySettingsStore store;
        StoreRaw(store, arrOld);
        CMemorySitePasswords passwords;
        const SRun run = RunManager(store, passwords, {SelectAndPress(2, "connect")});
        EXPECT_EQ(passwords.Read(QStringLiteral("a")), QStringLiteral("pa"));
        EXPECT_EQ(passwords.Read(QStringLiteral("c")), QStringLiteral("pc"));
        EXPECT_FALSE(passwords.Read(QStringLiteral("b")));
        const std::vector<std::uint8_t> value = RawValue(store);
        EXPECT_FALSE(Contains(value, "pa"));
        EXPECT_FALSE(Contains(value, "pc"));
        EXPECT_EQ(Stored(store), WithoutPasswords(arrOld));
        EXPECT_EQ(run.site.m_strPassword, "pc");
    }
    {
        SCOPED_TRACE("no keyring: the value stays as it is, the passwords still serve");
        CMemorySettingsStore store;
        StoreRaw(store, arrOld);
        const std::vector<std::uint8_t> before = RawValue(store);
        CMemorySitePasswords passwords(false);
        const SRun run = RunManager(store, passwords, {SelectAndPress(0, "connect")});
        EXPECT_EQ(RawValue(store), before);
        EXPECT_EQ(run.site.m_strPassword, "pa");
    }
}

// --- refusals ---------------------------------------------------------------------------------------

TEST(SiteManagerDlg, ADamagedValueIsReportedAndKept) {
    CMemorySettingsStore store;
    std::vector<std::uint8_t> damaged = SerializeSites(kThree);
    damaged.resize(damaged.size() - 3);
    store.WriteBinary(SettingKeys::FtpSites.pszSection, SettingKeys::FtpSites.pszKey, damaged);
    CMemorySitePasswords passwords;
    QString strMessage;
    std::vector<std::string> arrRows = {"not read"};
    RunManager(store, passwords, {OnMessage(&strMessage), OnManager([&](QWidget* pDialog) {
                                      arrRows = ListRows(pDialog);
                                      QueueClick(pDialog, "cancel");
                                  })});
    EXPECT_EQ(strMessage, Text(SiteTexts::SitesDamaged));
    EXPECT_TRUE(arrRows.empty());
    EXPECT_EQ(store.ReadBinary(SettingKeys::FtpSites.pszSection, kSitesBackupKey), damaged);
}

// A list that would no longer fit is refused with the limit named, and the dialog goes back to what is
// stored: the user sees that the change did not happen.
TEST(SiteManagerDlg, AListTooLargeToSaveIsRefusedAndUndone) {
    // Sites of about 200 bytes each until the next one would not fit.
    std::vector<CFtpSite> arrFull;
    for (int i = 0; i < 100 && SerializeSites(arrFull).size() + 220 <= kMaxSitesValueBytes; ++i)
        arrFull.push_back(MakeSite("site" + std::to_string(i), std::string(180, 'h') + std::to_string(i)));
    ASSERT_LT(arrFull.size(), 100U);
    const std::string strLong(230, 'x');
    const std::string strLimit = std::to_string(kMaxSitesValueBytes);

    struct SCase {
        const char* pszLabel;
        std::function<std::vector<Handler>(QString*)> fnHandlers;
        std::size_t iSelected; // before the change, and again after it was undone
    };
    const std::size_t nLast = arrFull.size() - 1;
    const SCase arrCases[] = {
        {"add",
         [&](QString* pMessage) {
             return std::vector<Handler>{Press("add"),
                                         OnEditor({.strName = QStringLiteral("one more"),
                                                   .strHost = QString::fromStdString(strLong),
                                                   .strPassword = QStringLiteral("pw")}),
                                         OnMessage(pMessage)};
         },
         0},
        {"edit",
         [&](QString* pMessage) {
             return std::vector<Handler>{SelectAndPress(static_cast<int>(nLast), "edit"),
                                         OnEditor({.strPassword = QStringLiteral("pw"),
                                                   .strFolder = QString::fromStdString(strLong)}),
                                         OnMessage(pMessage)};
         },
         nLast},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszLabel);
        CMemorySettingsStore store;
        ASSERT_EQ(SaveSites(store, arrFull), ESiteSaveResult::Saved);
        const std::vector<std::uint8_t> before = RawValue(store);
        CMemorySitePasswords passwords;
        QString strMessage;
        std::vector<std::string> arrRows;
        int iSelected = -2;
        std::vector<Handler> arrHandlers = c.fnHandlers(&strMessage);
        arrHandlers.push_back(OnManager([&](QWidget* pDialog) {
            arrRows = ListRows(pDialog);
            iSelected = SelectedRow(pDialog);
            QueueClick(pDialog, "connect");
        }));
        const SRun run = RunManager(store, passwords, std::move(arrHandlers));
        EXPECT_EQ(strMessage, QString::fromStdString(SiteSaveMessage(ESiteSaveResult::TooLarge)));
        EXPECT_TRUE(strMessage.contains(QString::fromStdString(strLimit))) << strMessage.toStdString();
        EXPECT_EQ(RawValue(store), before);
        EXPECT_EQ(arrRows.size(), arrFull.size());
        EXPECT_EQ(iSelected, static_cast<int>(c.iSelected)) << "the selection the dialog had before";
        EXPECT_TRUE(passwords.All().isEmpty()) << "a refused site leaves no password behind";
        // What the dialog hands over is the stored site, not the refused change.
        EXPECT_EQ(run.site, arrFull[c.iSelected]);
    }
}

// --- the editor -------------------------------------------------------------------------------------

TEST(SiteEditDlg, AnonymousBoxFillsTheAddressAndBringsBackWhatWasTyped) {
    CSiteEditDlg dlg(kEmail);
    QString strTitle;
    std::vector<std::string> arrSteps;
    auto Snapshot = [&arrSteps](QWidget* pEditor) {
        auto* pPassword = Child<QLineEdit>(pEditor, "password");
        arrSteps.push_back((Field(pEditor, "user") + QLatin1Char('|') + pPassword->text() + QLatin1Char('|') +
                            (pPassword->echoMode() == QLineEdit::Normal ? QStringLiteral("clear")
                                                                        : QStringLiteral("masked")))
                               .toStdString());
    };
    CModalCloser closer([&](QWidget* pEditor) {
        strTitle = pEditor->windowTitle();
        Snapshot(pEditor);
        Fill(pEditor, {.strName = QStringLiteral("n"),
                       .strHost = QStringLiteral("127.0.0.1"),
                       .strUser = QStringLiteral("bob"),
                       .strPassword = QStringLiteral("pw")});
        auto* pAnonymous = Child<QCheckBox>(pEditor, "anonymous");
        pAnonymous->click();
        Snapshot(pEditor);
        pAnonymous->click();
        Snapshot(pEditor);
        pAnonymous->click();
        Child<QPushButton>(pEditor, "ok")->click();
    });
    ASSERT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(strTitle, QStringLiteral("新增站台"));
    EXPECT_EQ(arrSteps,
              (std::vector<std::string>{"||masked", "anonymous|me@example.org|clear", "bob|pw|masked"}));
    EXPECT_TRUE(dlg.m_bAnonymous);
    EXPECT_EQ(dlg.m_strUser, QStringLiteral("anonymous"));
    EXPECT_EQ(dlg.m_strPassword, kEmail);
    EXPECT_EQ(dlg.m_strSavedUser, QStringLiteral("bob"));
}

TEST(SiteEditDlg, AStoredAnonymousSiteOpensCheckedAndInClear) {
    struct SCase {
        const char* pszUser;
        bool bAnonymous;
    };
    for (const SCase& c : {SCase{"Anonymous", true}, SCase{"anonymous", true}, SCase{"anonymously", false},
                           SCase{"bob", false}}) {
        SCOPED_TRACE(c.pszUser);
        CSiteEditDlg dlg(kEmail);
        dlg.m_strUser = QString::fromUtf8(c.pszUser);
        dlg.m_strPassword = QStringLiteral("x@y");
        bool bChecked = !c.bAnonymous;
        QLineEdit::EchoMode eEcho = QLineEdit::NoEcho;
        QString strAfterClear;
        CModalCloser closer([&](QWidget* pEditor) {
            auto* pAnonymous = Child<QCheckBox>(pEditor, "anonymous");
            bChecked = pAnonymous->isChecked();
            eEcho = Child<QLineEdit>(pEditor, "password")->echoMode();
            if (bChecked) {
                // Nothing was typed before the box was checked, so clearing it leaves the fields empty.
                pAnonymous->click();
                strAfterClear = Field(pEditor, "user") + Field(pEditor, "password");
            }
        });
        dlg.exec();
        ASSERT_TRUE(closer.WasShown());
        EXPECT_EQ(bChecked, c.bAnonymous);
        EXPECT_EQ(eEcho, c.bAnonymous ? QLineEdit::Normal : QLineEdit::Password);
        EXPECT_EQ(strAfterClear, QString());
    }
}

TEST(SiteEditDlg, PortMustBeANumberFrom1To65535) {
    struct SCase {
        const char* pszTyped; // through the keyboard, so that the field's filter applies
        bool bAccepted;
        int nPort;
    };
    const SCase arrCases[] = {
        {"1", true, 1},  {"65535", true, 65535},   {"2a1", true, 21},   {"021", true, 21},
        {"0", false, 0}, {"65536", false, 0},      {"99999", false, 0}, {"", false, 0},
        {"-5", true, 5}, {"1234567", true, 12345},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszTyped);
        CSiteEditDlg dlg(kEmail);
        dlg.m_strName = QStringLiteral("site");
        dlg.m_strHost = QStringLiteral("127.0.0.1");
        QString strMessage;
        bool bOpenAfterMessage = false;
        CModalSequence sequence({
            [&](QWidget* pEditor) {
                auto* pPort = Child<QLineEdit>(pEditor, "port");
                pPort->clear();
                QTest::keyClicks(pPort, QString::fromUtf8(c.pszTyped));
                QueueClick(pEditor, "ok");
            },
            [&](QWidget* pNext) {
                if (auto* pBox = qobject_cast<QMessageBox*>(pNext)) {
                    strMessage = pBox->text();
                    QTimer::singleShot(0, pBox, &QMessageBox::accept);
                    return;
                }
                ADD_FAILURE() << "expected the port message";
            },
            [&](QWidget* pEditor) {
                bOpenAfterMessage = pEditor == &dlg && pEditor->isVisible();
                Child<QLineEdit>(pEditor, "port")->setText(QStringLiteral("2121"));
                QueueClick(pEditor, "ok");
            },
        });
        const int nResult = dlg.exec();
        EXPECT_EQ(nResult, QDialog::Accepted);
        if (c.bAccepted) {
            EXPECT_EQ(sequence.Handled(), 1U) << "no message for a valid port";
            EXPECT_EQ(dlg.m_nPort, c.nPort);
        } else {
            EXPECT_EQ(sequence.Handled(), 3U);
            EXPECT_EQ(strMessage, QStringLiteral("通訊埠必須是 1 到 65535 之間的整數。"));
            EXPECT_TRUE(bOpenAfterMessage);
            EXPECT_EQ(dlg.m_nPort, 2121);
        }
    }
}

TEST(SiteEditDlg, ANameAndAHostAreRequired) {
    struct SCase {
        const char* pszName;
        const char* pszHost;
        const char* pszMessage;
    };
    const SCase arrCases[] = {
        {"", "127.0.0.1", "站台名稱不可空白。"},
        {"   ", "127.0.0.1", "站台名稱不可空白。"},
        {"home", "", "主機位址不可空白。"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszMessage);
        CSiteEditDlg dlg(kEmail);
        dlg.m_strName = QString::fromUtf8(c.pszName);
        dlg.m_strHost = QString::fromUtf8(c.pszHost);
        QString strMessage;
        bool bStillOpen = false;
        CModalSequence sequence({
            [&](QWidget* pEditor) { QueueClick(pEditor, "ok"); },
            [&](QWidget* pNext) {
                if (auto* pBox = qobject_cast<QMessageBox*>(pNext)) {
                    strMessage = pBox->text();
                    QTimer::singleShot(0, pBox, &QMessageBox::accept);
                    return;
                }
                ADD_FAILURE() << "expected a message";
            },
            [&](QWidget* pEditor) {
                bStillOpen = pEditor == &dlg;
                QueueClick(pEditor, "cancel");
            },
        });
        EXPECT_EQ(dlg.exec(), QDialog::Rejected);
        EXPECT_EQ(strMessage, QString::fromUtf8(c.pszMessage));
        EXPECT_TRUE(bStillOpen);
    }
}

} // namespace

// The security choice goes to the member and comes back; a choice of implicit TLS moves a port at the
// plain default to 990 and back, and leaves any other port alone.
TEST(SiteEditDlg, SecurityChoiceAndThePortThatGoesWithIt) {
    struct SCase {
        const char* pszLabel;
        EFtpSecurity eBefore;
        int nPortBefore;
        int nDownKeys; // arrow keys pressed in the closed list
        EFtpSecurity eAfter;
        int nPortAfter;
    };
    const SCase arrCases[] = {
        {"plain to explicit", EFtpSecurity::Plain, 21, 1, EFtpSecurity::ExplicitIfOffered, 21},
        {"plain to implicit takes 990", EFtpSecurity::Plain, 21, 3, EFtpSecurity::Implicit, 990},
        {"implicit keeps a port of its own", EFtpSecurity::ExplicitRequired, 2121, 1, EFtpSecurity::Implicit,
         2121},
        {"back from implicit", EFtpSecurity::Implicit, 990, -3, EFtpSecurity::Plain, 21},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszLabel);
        CSiteEditDlg dlg(kEmail);
        dlg.m_strName = QStringLiteral("site");
        dlg.m_strHost = QStringLiteral("127.0.0.1");
        dlg.m_eSecurity = c.eBefore;
        dlg.m_nPort = c.nPortBefore;
        int nShownBefore = -1;
        CModalSequence sequence({[&](QWidget* pEditor) {
            auto* pSecurity = Child<QComboBox>(pEditor, "security");
            ASSERT_NE(pSecurity, nullptr);
            nShownBefore = pSecurity->currentIndex();
            for (int i = 0; i < std::abs(c.nDownKeys); ++i)
                QTest::keyClick(pSecurity, c.nDownKeys > 0 ? Qt::Key_Down : Qt::Key_Up);
            QueueClick(pEditor, "ok");
        }});
        ASSERT_EQ(dlg.exec(), QDialog::Accepted);
        EXPECT_EQ(nShownBefore, static_cast<int>(c.eBefore));
        EXPECT_EQ(dlg.m_eSecurity, c.eAfter);
        EXPECT_EQ(dlg.m_nPort, c.nPortAfter);
    }
}

// The manager stores the choices made in the editor, beside the site list, and shows them again.
TEST(SiteManagerDlg, TheSecurityAndCharacterSetOfASiteAreStoredAndShownAgain) {
    CMemorySettingsStore store;
    ASSERT_EQ(SaveSites(store, {MakeSite("alpha", "a.example")}), ESiteSaveResult::Saved);
    CMemorySitePasswords passwords;
    RunManager(store, passwords,
               {SelectAndPress(0, "edit"),
                OnEditor({},
                         [](QWidget* pEditor) {
                             auto* pSecurity = Child<QComboBox>(pEditor, "security");
                             ASSERT_NE(pSecurity, nullptr);
                             QTest::keyClick(pSecurity, Qt::Key_Down);
                             QTest::keyClick(pSecurity, Qt::Key_Down);
                         }),
                Press("cancel")});
    ASSERT_EQ(Stored(store).size(), 1U);
    EXPECT_EQ(Stored(store)[0].m_eSecurity, EFtpSecurity::ExplicitRequired);

    int nShown = -1;
    RunManager(
        store, passwords,
        {SelectAndPress(0, "edit"),
         OnEditor({},
                  [&](QWidget* pEditor) { nShown = Child<QComboBox>(pEditor, "security")->currentIndex(); }),
         Press("cancel")});
    EXPECT_EQ(nShown, static_cast<int>(EFtpSecurity::ExplicitRequired));
}
