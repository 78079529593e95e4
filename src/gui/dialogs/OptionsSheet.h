#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;

// The confirmation and selection page, and the interface language. The members are the page's data: the sheet
// fills them, UpdateControls shows them, UpdateMembers takes back what the user set.
class CGeneralPage : public QWidget {
    Q_OBJECT
public:
    explicit CGeneralPage(QWidget* pParent = nullptr);

    void UpdateControls();
    void UpdateMembers();

    bool m_bShowSelAlways = false;
    bool m_bConfirmCopy = false;
    bool m_bConfirmDelete = false;
    bool m_bConfirmExit = false;
    bool m_bConfirmMove = false;
    bool m_bSelectFolders = false;
    // The "Language" setting: "zh_TW", "en", or empty to follow the user's locale. A value the
    // choice does not know is shown as following the locale, which is what start-up makes of it,
    // and is kept unless the user picks another entry.
    QString m_strLanguage;

private:
    QCheckBox* m_pShowSelAlways;
    QCheckBox* m_pConfirmCopy;
    QCheckBox* m_pConfirmDelete;
    QCheckBox* m_pConfirmExit;
    QCheckBox* m_pConfirmMove;
    QCheckBox* m_pSelectFolders;
    QComboBox* m_pLanguage;
    int m_nShownLanguage = 0;
};

// The FTP page.
class CFtpPage : public QWidget {
    Q_OBJECT
public:
    explicit CFtpPage(QWidget* pParent = nullptr);

    void UpdateControls();
    void UpdateMembers();

    QString m_strEmail;
    bool m_bPassive = false;
    bool m_bCloseOnDisconnect = false;
    int m_nKeepAlive = 60;        // seconds, 0 = none
    int m_nSlowReplyTimeout = 60; // seconds
    bool m_bVerifyTransfers = true;
    bool m_bKeepFileTimes = true;
    int m_nMaxParallelJobs = 0; // 0 = no limit

private:
    QLineEdit* m_pEmail;
    QCheckBox* m_pPassive;
    QCheckBox* m_pCloseOnDisconnect;
    QSpinBox* m_pKeepAlive;
    QSpinBox* m_pSlowReply;
    QCheckBox* m_pVerifyTransfers;
    QCheckBox* m_pKeepFileTimes;
    QSpinBox* m_pMaxParallelJobs;
};

// The settings sheet: the general page and the FTP page, OK and Cancel, no Apply. exec() shows the
// pages' members; OK takes the controls back into them, Cancel leaves them as they were.
class COptionsSheet : public QDialog {
    Q_OBJECT
public:
    explicit COptionsSheet(QWidget* pParent = nullptr);

    CGeneralPage* GeneralPage() const { return m_pGeneral; }
    CFtpPage* FtpPage() const { return m_pFtp; }

    int exec() override;

public slots:
    void accept() override;

private:
    QTabWidget* m_pTabs;
    CGeneralPage* m_pGeneral;
    CFtpPage* m_pFtp;
};

// What the settings sheet shows and, on OK, gives back: the confirmation and selection flags, the FTP
// values, and the "Language" setting as it is stored ("zh_TW", "en", or empty to follow the locale).
struct SOptionValues {
    bool bShowSelAlways = false;
    bool bConfirmCopy = false;
    bool bConfirmDelete = false;
    bool bConfirmExit = false;
    bool bConfirmMove = false;
    bool bSelectFolders = false;
    std::string strEmail;
    bool bPassive = false;
    bool bCloseOnDisconnect = false;
    int nKeepAlive = 60;
    int nSlowReplyTimeout = 60;
    bool bVerifyTransfers = true;
    bool bKeepFileTimes = true;
    int nMaxParallelJobs = 0;
    std::string strLanguage;
};

// Runs the sheet over `values`: what the user set when it is closed with OK, nothing otherwise. It
// changes nothing itself; whoever asked applies the answer.
std::optional<SOptionValues> AskOptions(QWidget* pOwner, const SOptionValues& values);
