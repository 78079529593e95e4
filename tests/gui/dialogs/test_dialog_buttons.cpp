// Every dialog of the window ends with its buttons the same way: one QDialogButtonBox, laid out in
// the desktop's order, its standard buttons with Qt's own texts, and the default button set. A
// button outside the box is a tool beside a field or a list (Browse, Add), never Enter's target.
#include "dialogs/AboutDlg.h"
#include "dialogs/CertificateDlg.h"
#include "dialogs/CopyMoveDlg.h"
#include "dialogs/FilterSheet.h"
#include "dialogs/FindFilesDlg.h"
#include "dialogs/FtpPropertyPage.h"
#include "dialogs/NewFolderDlg.h"
#include "dialogs/OptionsSheet.h"
#include "dialogs/ProgressDlg.h"
#include "dialogs/PropertiesDlg.h"
#include "dialogs/ReplaceDlg.h"
#include "dialogs/SiteEditDlg.h"
#include "dialogs/SiteManagerDlg.h"
#include "dialogs/SitePasswordPrompt.h"
#include "frame/CustomizableToolBar.h"
#include "frame/CustomizeToolbarDlg.h"
#include "frame/SelectDriveDlg.h"
#include "settings/SettingsStore.h"
#include "sites/SitePasswords.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QMainWindow>
#include <QPushButton>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

using Button = QDialogButtonBox::StandardButton;

// Qt's own text of a standard button, in whatever language its translation gives.
QString StandardText(Button eButton) {
    QDialogButtonBox reference(eButton);
    return reference.button(eButton)->text();
}

struct SCase {
    const char* pszName;
    std::function<std::unique_ptr<QDialog>()> fnMake;
    std::string strDefault;           // the default button's text; empty: none (see the case)
    std::set<std::string> setOutside; // object names of the buttons beside fields or lists
};

std::string Describe(QAbstractButton* pButton) {
    return pButton->objectName().toStdString() + " \"" + pButton->text().toStdString() + "\"";
}

void CheckButtons(const SCase& c) {
    SCOPED_TRACE(c.pszName);
    std::unique_ptr<QDialog> pDialog = c.fnMake();
    pDialog->show();
    const auto arrBoxes = pDialog->findChildren<QDialogButtonBox*>();
    ASSERT_EQ(arrBoxes.size(), 1) << "one button box";
    QDialogButtonBox* pBox = arrBoxes.front();
    EXPECT_TRUE(pBox->isVisible());

    std::string strDefaults;
    for (QPushButton* pButton : pDialog->findChildren<QPushButton*>()) {
        if (!pButton->isVisibleTo(pDialog.get()))
            continue;
        if (pButton->isDefault())
            strDefaults += (strDefaults.empty() ? "" : ", ") + pButton->text().toStdString();
        if (pBox->isAncestorOf(pButton))
            continue;
        EXPECT_EQ(c.setOutside.count(pButton->objectName().toStdString()), 1u)
            << Describe(pButton) << " is a dialog button outside the box";
        EXPECT_FALSE(pButton->autoDefault()) << Describe(pButton) << " would take Enter";
    }
    EXPECT_EQ(strDefaults, c.strDefault) << "the default buttons";

    for (QAbstractButton* pButton : pBox->buttons()) {
        const Button eStandard = pBox->standardButton(pButton);
        if (eStandard == QDialogButtonBox::NoButton)
            continue;
        EXPECT_EQ(pButton->text().toStdString(), StandardText(eStandard).toStdString())
            << Describe(pButton) << ": a standard button keeps Qt's text";
    }
}

SCertificateCheck SelfSigned() {
    SCertificateCheck check;
    check.strHost = "files.example";
    check.nPort = 21;
    check.certificate.strSubject = "CN=files.example";
    check.certificate.strIssuer = "CN=files.example";
    check.certificate.nNotBefore = 1700000000;
    check.certificate.nNotAfter = 1900000000;
    check.certificate.strSha256 = "AB:CD:EF:01";
    check.problems = {ECertificateProblem::Untrusted};
    return check;
}

std::string Text(Button eButton) {
    return StandardText(eButton).toStdString();
}

} // namespace

TEST(DialogButtons, EveryDialogEndsWithOneButtonBoxAndItsDefault) {
    CMemorySettingsStore store;
    CMemorySitePasswords passwords;
    QMainWindow window;
    auto* pToolBar = new CCustomizableToolBar(&window);
    window.addToolBar(pToolBar);
    const SCase arrCases[] = {
        {"about", [] { return std::make_unique<CAboutDlg>(); }, Text(Button::Ok), {}},
        {"FTP properties", [] { return std::make_unique<CFtpPropertiesDlg>(); }, Text(Button::Close), {}},
        {"local properties",
         [] { return std::make_unique<CPropertiesDlg>(QDir::tempPath()); },
         Text(Button::Close),
         {}},
        {"settings", [] { return std::make_unique<COptionsSheet>(); }, Text(Button::Ok), {}},
        // Rejecting is what Enter does with a certificate nobody vouches for.
        {"certificate", [] { return std::make_unique<CCertificateDlg>(SelfSigned()); }, "拒絕(&R)", {}},
        {"copy", [] { return std::make_unique<CCopyDlg>(); }, Text(Button::Ok), {"browse"}},
        {"move", [] { return std::make_unique<CMoveDlg>(); }, Text(Button::Ok), {"browse"}},
        // Enter typed for another window must never cancel a transfer.
        {"progress",
         [] { return std::make_unique<CProgressDlg>(EProgressAnimation::Download, true); },
         "",
         {}},
        {"replace", [] { return std::make_unique<CReplaceDlg>(); }, Text(Button::Yes), {}},
        {"customize toolbar",
         [&] { return std::make_unique<CCustomizeToolbarDlg>(pToolBar); },
         Text(Button::Close),
         {"addButton", "removeButton", "moveUpButton", "moveDownButton"}},
        {"find files", [] { return std::make_unique<CFindFilesDlg>(); }, "開始搜尋(&F)", {"browse"}},
        {"select drive",
         [] { return std::make_unique<CSelectDriveDlg>(QList<SVolume>{}); },
         Text(Button::Ok),
         {}},
        {"filter", [] { return std::make_unique<CFilterSheet>(SFileFilter{}); }, Text(Button::Ok), {}},
        {"new folder", [] { return std::make_unique<CNewFolderDlg>(); }, Text(Button::Ok), {}},
        {"site editor",
         [] { return std::make_unique<CSiteEditDlg>(QStringLiteral("me@example.org")); },
         Text(Button::Ok),
         {}},
        {"site manager",
         [&] {
             return std::make_unique<CSiteManagerDlg>(store, passwords, QStringLiteral("me@example.org"));
         },
         "連線(&C)",
         {"add", "edit", "delete"}},
        {"site password",
         [] { return std::make_unique<CSitePasswordDlg>(QStringLiteral("site"), QStringLiteral("me")); },
         Text(Button::Ok),
         {}},
    };
    for (const SCase& c : arrCases)
        CheckButtons(c);
}
