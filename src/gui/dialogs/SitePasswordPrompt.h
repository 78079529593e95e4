#pragma once

#include "sites/FtpSite.h"
#include "sites/SitePasswords.h"

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QLineEdit;

// Asks for the password of a stored site whose password is not kept (no keyring on this desktop, or
// none saved for it), with the choice to remember it until the program ends.
class CSitePasswordDlg : public QDialog {
    Q_OBJECT
public:
    CSitePasswordDlg(const QString& strSite, const QString& strUser, QWidget* pParent = nullptr);

    QString Password() const;
    bool Remember() const;

private:
    QLineEdit* m_pPassword;
    QCheckBox* m_pRemember;
};

// The password to log in to a stored site with: the site's own (filled from the keyring when the list
// was read), else one remembered for this run in `session`, else asked for. Nothing when the user
// cancelled the question. Anonymous sites and sites without a user log in with what they hold.
std::optional<QString> PasswordForLogin(QWidget* pOwner, const CFtpSite& site, CMemorySitePasswords& session);
