#pragma once

#include "sites/FtpSite.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class ISettingsStore;
class ISitePasswords;
class QPushButton;
class QTreeWidget;

// The list of stored FTP sites, where the user adds, edits and deletes them and picks the one to
// connect to. Every change is saved at once ("FtpSites" in section Settings); Cancel only closes. The
// stored list never holds a password: those go to `passwords` (the desktop keyring in the program).
class CSiteManagerDlg : public QDialog {
    Q_OBJECT
public:
    // strEmail is the password of anonymous sites, which the keyring does not keep.
    CSiteManagerDlg(ISettingsStore& store, ISitePasswords& passwords, const QString& strEmail,
                    QWidget* pParent = nullptr);

    // Shown instead of "FTP 站台管理" when not empty; set before exec().
    QString m_strCaption;

    // Loads the list, then runs the dialog: Accepted when the user connected, and Site() is the site.
    int exec() override;
    // The chosen site, its password filled in (empty when none is known: the caller asks for one).
    const CFtpSite& Site() const { return m_site; }

    // The first stored site whose name (or host) equals the text, case ignored, with its password;
    // nothing when the list cannot be loaded or no site matches. The dialog is not shown and
    // "LastFtpVisit" is left as it is.
    static std::optional<CFtpSite> FindSiteByName(ISettingsStore& store, ISitePasswords& passwords,
                                                  const QString& strName, const QString& strEmail);
    static std::optional<CFtpSite> FindSiteByHost(ISettingsStore& store, ISitePasswords& passwords,
                                                  const QString& strHost, const QString& strEmail);

    // A list written by an older version holds the passwords in clear. They move to `passwords` (the
    // keyring), and the list is saved without them only when every one of them got there, so that
    // none is lost. Without a keyring they stay where they are, and serve as they are. The messages
    // the user must see: none when all went well or there was nothing to move.
    static QStringList MoveClearPasswords(ISettingsStore& store, ISitePasswords& passwords,
                                          const std::vector<CFtpSite>& arrSites);
    // The same for the stored list, at start-up: a list that cannot be read is left to the dialog.
    static QStringList MoveStoredClearPasswords(ISettingsStore& store, ISitePasswords& passwords);

public slots:
    void accept() override;

private:
    void OnInitDialog();
    void OnAddSite();
    void OnEditSite();
    void OnDeleteSite();
    void OnOK();
    void ShowPendingMessages();

    std::optional<std::size_t> SelectedSite() const;
    void FillList(std::optional<std::size_t> iSelect);
    void SizeColumns();
    // Saves m_arrSites; on a refusal puts arrBefore back on screen and tells the user why.
    bool SaveOrUndo(const std::vector<CFtpSite>& arrBefore, std::optional<std::size_t> iSelectBefore);
    // Keeps a site's password after a saved add or edit; strOldName is the name it had before.
    void StorePassword(const CFtpSite& site, const QString& strOldName);
    void RemovePassword(const QString& strName);
    bool IsNameInList(const std::string& strName) const;
    void ShowMessage(const QString& strText);

    ISettingsStore& m_store;
    ISitePasswords& m_passwords;
    QString m_strEmail;
    QTreeWidget* m_pList;
    QPushButton* m_pConnect;
    // The list as shown, top to bottom. A site's m_strPassword is the one typed (or found in clear in
    // an old value) during this opening; it is never saved (SaveSites writes the fields empty).
    std::vector<CFtpSite> m_arrSites;
    CFtpSite m_site;
    QStringList m_arrPendingMessages;
};
