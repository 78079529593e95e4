#pragma once

#include "frame/FrameContext.h"
#include "ftp/FtpSecurity.h"
#include "util/NameCoding.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>

class CAddressComboBox;
class CCustomizableToolBar;
class CFileView;
class CFindFilesDlg;
class CFtpView;
class CPaneFrame;
class CTransferListPanel;
class QAction;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QSplitter;

// The program's window and its command hub: the menu bar, the status bar and the two sides, each a
// local pane or an FTP pane. The commands of the menus and keys act on a named side or on the active
// pane; copies and moves go from the active pane to the other one. A side becomes an FTP pane when it
// is connected (the connect command, a stored site, an "ftp://" address) and a local pane again when
// the connection ends and "CloseOnDisconnect" says so.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(SFrameContext context, QWidget* pParent = nullptr);
    ~CMainFrame() override;

    // The status bar's text when nothing else is shown there.
    QString IdlePrompt() const;

    CFileView* LeftPane() const { return m_sides[0].pPane; }
    CFileView* RightPane() const { return m_sides[1].pPane; }
    // The pane that had the focus last; the cross-pane commands act from it on the other one.
    CFileView* ActivePane() const { return m_pActive; }
    CFileView* OtherPane(const CFileView* pPane) const;
    // A command of the menus by its object name ("copyCommand", "leftConnectCommand", ...).
    QAction* Command(const QString& strName) const;
    // The address bar and its edit field.
    CAddressComboBox* AddressBar() const { return m_pAddressCombo; }
    QLineEdit* AddressEdit() const { return m_pAddress; }
    CCustomizableToolBar* ToolBar() const { return m_pToolBar; }
    // The transfer list under the panes, and the dock it is in.
    CTransferListPanel* TransferList() const { return m_pTransferList; }
    QDockWidget* TransferDock() const { return m_pTransferDock; }

    // Makes the side an FTP pane (or keeps the one it is) and logs in. A side that was local is made
    // local again when the login fails or ends, if "CloseOnDisconnect" is on.
    CFtpView* ConnectPane(bool bLeft, const QString& strHost, const QString& strUser,
                          const QString& strPassword, int nPort, bool bPassive, const QString& strFolder,
                          EFtpSecurity eSecurity = EFtpSecurity::Plain, ECharset eCharset = ECharset::Auto);
    // The site manager for that side (or, with a name, the stored site of that name without it), then
    // ConnectPane. False when cancelled or when no site has that name.
    bool SelectSiteForPane(bool bLeft, const QString* pstrSiteName = nullptr);
    // The disconnect command of a side, also run when its FTP pane reports the end of its login.
    void OnSideDisconnect(int iSide);
    // Enter in the address bar: an FTP address, a folder, a stored site's name, or anything the
    // desktop can open.
    void OnAddressEnter();
    // The same for a location given by the program, in the active side.
    void OpenLocation(const QString& strLocation);
    // A job's target folder from the transfer list: in a side that shows that kind of place already
    // (a local side for a local folder, the side logged in to that server for an address), the active
    // one first, so that no login the user has open is ended for it; else in the active side.
    void OpenTargetFolder(const QString& strLocation);

    // F5, F6, F8 and Ctrl+R of the active pane.
    void OnCopy();
    void OnMove();
    void OnDelete();
    void OnRefresh();
    // Selects in each pane the rows that have no identical row in the other one.
    void OnCompareFolders();
    // The sides exchange their panes.
    void OnSwapPanes();
    // Ctrl+A: every file of the active pane, folders with "SelectFolders".
    void OnSelectAll();
    // Tab: the other pane becomes the active one.
    void OnSwitchPane();
    // Ctrl+F: the find-files window, below the active pane's folder.
    void OnFindFiles();
    // Find files' "Open containing folder" (and a found folder opened): strShown in a local side, the
    // row strSelect selected.
    void ShowFoundFolder(const QString& strShown, const QString& strSelect);
    // Which side (0, 1) shows strFolder when both are logged in; none when the user declines.
    std::optional<int> AskSideForFolder(const QString& strFolder);

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    struct SSide {
        CPaneFrame* pFrame = nullptr;
        CFileView* pPane = nullptr;
        bool bLoggingIn = false;  // a login is under way that has not succeeded yet
        bool bLoggingOut = false; // the user ended the login; its end is no loss to report
        int nTraceHeight = 0;     // of the side's last trace bar, for its next login; 0: the default
    };

    // The address bar: the active pane's location; Enter or a choice from its list opens it.
    void CreateAddressBar();
    // Every transfer, under the panes; shown and hidden from the view menu and the toolbar.
    void CreateTransferDock();
    // The bars' state, the transfer list's size, the job limit, the sort direction and the folders
    // the sides showed last.
    void ApplyStoredSettings();
    // The menu bar: the two sides' menus with the program's menus between them, in this order.
    void CreateMenus();
    void CreateFileMenu(QMenuBar* pBar);
    void CreateCommandsMenu(QMenuBar* pBar);
    void CreateViewMenu(QMenuBar* pBar);
    void CreateHelpMenu(QMenuBar* pBar);
    // Keys without a menu item: refresh, the clipboard, select all, the address box.
    void AddKeysWithoutMenu();
    QAction* AddCommand(QMenu* pMenu, const char* pszName, const QString& strText, const QKeySequence& key,
                        std::function<void()> fnCommand, const QString& strPromptAndTip = QString());
    // A side's menu: its view styles, sort columns, refresh, filter, drive, and its FTP submenu.
    void AddSideMenu(int iSide, QMenu* pMenu);
    void AddSideFtpMenu(int iSide, QMenu* pMenu);
    // Enables the item commands (F3-F6, F8, Alt+Enter, their menu items and buttons) as the active
    // pane's selection allows.
    void UpdateCommands();

    // Puts a new pane of the other kind into the side; nothing when it already is of that kind.
    void ReplacePane(int iSide, bool bFtp);
    void InstallPane(int iSide, CPaneFrame* pFrame);
    // A local pane in the side, with the side's view settings carried over; nothing when it is local.
    void MakeSideLocal(int iSide);
    // The trace bar's visibility of an FTP side; false for a local one.
    bool IsTraceBarVisible(int iSide) const;
    // Saves the side's view settings into the application's settings, or applies them to its pane.
    void SyncPaneSettings(int iSide, bool bSave);
    void OnPaneDisconnected(CFtpView* pFtp, const QString& strReason);
    // At start-up: the side's stored folder, or the stored site of that name, or an ftp:// address
    // (the login in it, as typed in the address bar).
    void OpenStoredLocation(int iSide, const QString& strLocation);
    void SetActivePane(CFileView* pPane);
    int SideOf(const CFileView* pPane) const;
    // The stored site found by name, or the login of an address, for the side; false when none.
    bool ConnectToAddress(int iSide, const QString& strText);
    void UpdateLocation();
    void CreateToolBar();
    static void SetPromptAndTip(QAction* pAction, const QString& strPromptAndTip);
    // Alt+F1, Alt+F2: a volume for the side, which becomes local if it is not.
    void OnSelectDrive(int iSide);
    bool ConfirmClose();

    SFrameContext m_context;
    SSide m_sides[2];
    QSplitter* m_pSplitter = nullptr;
    CFileView* m_pActive = nullptr;
    QLabel* m_pIdlePrompt = nullptr;
    QLineEdit* m_pAddress = nullptr;
    CAddressComboBox* m_pAddressCombo = nullptr;
    QWidget* m_pAddressBar = nullptr;
    CCustomizableToolBar* m_pToolBar = nullptr;
    QDockWidget* m_pTransferDock = nullptr;
    int m_nStartDockHeight = 0; // the transfer list's height, applied again once the window is shown
    CTransferListPanel* m_pTransferList = nullptr;
    QPointer<CFindFilesDlg> m_pFindFiles;
    std::map<QString, QAction*> m_mapCommands;
    // The side connected last was already an FTP pane before that connect; one flag for both sides.
    bool m_bPaneWasFtp = false;
    bool m_bReplacingPane = false;
    bool m_bStartedUp = false;
};
