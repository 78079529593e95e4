#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

#include <vector>

class CBivaneSettings;
class CFileView;
class ISettingsStore;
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

// The Settings command. Runs the sheet over `settings` and returns whether it was closed with OK;
// on anything else nothing changes. On OK the nine values go back into `settings`, the confirmation
// and selection settings (and a changed language) are written to `store` at once and flushed, and
// the pane flags are pushed into every pane of arrPanes in order (left first) before they are
// repainted. The FTP values stay in `settings`; the exit step writes them. When the store cannot be
// written the user is told, and the new values still hold for this run.
bool RunOptionsSheet(QWidget* pOwner, CBivaneSettings& settings, ISettingsStore& store,
                     const std::vector<CFileView*>& arrPanes);
