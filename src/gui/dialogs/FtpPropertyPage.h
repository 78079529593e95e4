#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

class CPropertiesForm;
class QLineEdit;

// The read-only properties of one remote file or folder, as the FTP pane knows them from its listing,
// laid out as the local pane's properties are (CPropertiesForm).
// The caller fills the members and calls UpdateControls. The icon is chosen by the name and the
// folder flag alone: the item exists on the server, and whatever of that name lies on the local disk
// says nothing about it.
//
// The permission grid is kept but never shown: no command changes permissions on a server, and the
// note in its place says so.
class CFtpPropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit CFtpPropertyPage(QWidget* pParent = nullptr);

    void UpdateControls();

    bool m_bFolder = false;
    QString m_strName;
    QString m_strLocation;
    QString m_strModified;
    QString m_strType;
    QString m_strSize;

private:
    CPropertiesForm* m_pForm;
    QLineEdit* m_pType;
    QLineEdit* m_pLocation;
    QLineEdit* m_pSize;
    QLineEdit* m_pModified;
    QWidget* m_pPermissions;
};

// The dialog the FTP pane shows the page in, captioned with the item's name, with Close, as the local
// pane's properties are. Nothing is read back from it.
class CFtpPropertiesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFtpPropertiesDlg(QWidget* pParent = nullptr);

    CFtpPropertyPage* Page() const { return m_pPage; }

    // Shows the page's members and takes the caption from its name.
    int exec() override;

private:
    CFtpPropertyPage* m_pPage;
};
