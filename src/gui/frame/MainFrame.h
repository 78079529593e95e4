#pragma once

#include <QMainWindow>

class CFileView;
class CFtpView;
class QLabel;
class QListWidget;
class QVBoxLayout;

// The main window: the two panes side by side and the status bar. Each side shows a local folder or,
// once connected (Ctrl+F1 left, Ctrl+F2 right, or a stored site named by the side's folder setting at
// start-up), an FTP folder with its trace under it.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* pParent = nullptr);

    // The status bar's text when nothing else is shown there.
    QString IdlePrompt() const;

    CFileView* LeftPane() const { return m_sides[0].pPane; }
    CFileView* RightPane() const { return m_sides[1].pPane; }
    // The pane that had the focus last; the cross-pane commands act from it on the other one.
    CFileView* ActivePane() const { return m_pActive; }
    CFileView* OtherPane(const CFileView* pPane) const;

    // Puts an FTP pane on that side, in place of a local one (whose folder the settings keep), and logs
    // in. The pane stays, greyed, when the login fails; the trace under it says why.
    CFtpView* ConnectPane(bool bLeft, const QString& strHost, const QString& strUser,
                          const QString& strPassword, int nPort, bool bPassive, const QString& strFolder);
    // The site manager for that side, then ConnectPane with the site chosen. False when cancelled.
    bool SelectSiteForPane(bool bLeft);

    // F5, F6, F8 and Ctrl+R of the active pane.
    void OnCopy();
    void OnMove();
    void OnDelete();
    void OnRefresh();

protected:
    void closeEvent(QCloseEvent* pEvent) override;

private:
    struct SSide {
        QVBoxLayout* pLayout = nullptr;
        QLabel* pLocation = nullptr;
        CFileView* pPane = nullptr;
        QListWidget* pTrace = nullptr; // FTP panes only
    };

    QWidget* MakeSide(int iSide);
    // Puts pPane into the side in place of the pane there, wires it and applies the pane settings.
    void InstallPane(int iSide, CFileView* pPane);
    void ApplyPaneSettings(int iSide);
    // At start-up: the side's stored folder, or the stored site of that name.
    void OpenStoredLocation(int iSide, const QString& strLocation);
    void ApplySettings();
    void StoreSettings() const;
    void SetActivePane(CFileView* pPane);

    SSide m_sides[2];
    CFileView* m_pActive = nullptr;
    QLabel* m_pIdlePrompt = nullptr;
    bool m_bStartedUp = false;
};
