#pragma once

#include "ftp/FtpSecurity.h"
#include "util/NameCoding.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// Enters or changes one stored FTP site. The caller fills the members, runs exec() and on Accepted
// reads them back; the controls are filled from the members each time exec() starts, so running the
// same dialog again shows what was typed the last time.
class CSiteEditDlg : public QDialog {
    Q_OBJECT
public:
    // strEmail is the password an anonymous login gives. bPasswordsKept false says that this desktop
    // has no keyring, so the dialog tells the user the password will not be stored.
    explicit CSiteEditDlg(const QString& strEmail, bool bPasswordsKept = true, QWidget* pParent = nullptr);

    QString m_strName;
    QString m_strPassword;
    QString m_strHost;
    int m_nPort = 21;
    QString m_strUser;
    bool m_bPassive = false;
    EFtpSecurity m_eSecurity = EFtpSecurity::Plain;
    ECharset m_eCharset = ECharset::Auto;
    QString m_strFolder;
    bool m_bAnonymous = false;
    QString m_strCaption;
    // What the user had typed before checking the anonymous box, brought back when it is cleared.
    QString m_strSavedUser;
    QString m_strSavedPassword;

    int exec() override;

public slots:
    void accept() override;

private:
    void OnInitDialog();
    void OnAnonymous();
    void ShowPasswordInClear(bool bClear);
    // A change to or from implicit TLS takes the port along when it is the other one's default.
    void OnSecurityChanged();
    // Controls to members; false (with the reason shown) when the port is not a valid one.
    bool ReadControls(bool bCheckPort);
    void WriteControls();

    QString m_strEmail;
    QLineEdit* m_pName;
    QLineEdit* m_pHost;
    QLineEdit* m_pPort;
    QLineEdit* m_pUser;
    QLineEdit* m_pPassword;
    QLabel* m_pNoKeyring;
    QLineEdit* m_pFolder;
    QCheckBox* m_pPassive;
    QComboBox* m_pSecurity;
    QComboBox* m_pCharset;
    QCheckBox* m_pAnonymous;
    EFtpSecurity m_eShownSecurity = EFtpSecurity::Plain;
};
