#pragma once

#include "browse/BrowseSession.h"
#include "panes/BrowseRequests.h"
#include "panes/EditedCopies.h"
#include "panes/FileView.h"
#include "panes/FtpPaneContext.h"
#include "remote/RemoteAddress.h"
#include "transfers/JobRecords.h"
#include "transfers/TransferJobs.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class CFetchProgress;
class CFtpDragData;
class QAction;
class QEventLoop;

// The kinds of the trace lines of an FTP pane (the TraceLine signal), each drawn in its own colour.
inline constexpr int TRACELINE_INFO = 0;    // the connecting line, notes of the connection
inline constexpr int TRACELINE_COMMAND = 1; // "<< " + a command sent
inline constexpr int TRACELINE_REPLY = 2;   // ">> " + a reply line
inline constexpr int TRACELINE_ERROR = 3;   // "!! " + an error of the client

// The pane that shows one folder on an FTP server. Its browsing session (CBrowseSession) logs in,
// changes folders and lists them on a worker thread; the pane only queues requests and shows their
// results when they come back, so the window thread never waits for the network. While a request is
// queued or runs the pane is busy: a busy cursor over the list and BusyChanged for the status bar.
//
// m_strPath is the folder shown, as the server names it, without a trailing "/"; the root is "/".
// It goes back to "/" when the login ends. A folder change the server refuses leaves the rows and the
// path as they were; the refusal is in the trace.
//
// New folders, renames and deletes go through the session too, and change the rows when the server
// has done them. Files are opened and edited through a copy in the program's private temporary
// folder; a copy that changes afterwards is offered for upload back to where it came from. Copies
// between the panes run as transfer jobs of the application (downloads, uploads, server-to-server
// copies), whose results end up in the trace.
class CCertificateAsker;

class CFtpView : public CFileView, public ITransferJobClient {
    Q_OBJECT
public:
    // The most lines TraceLines() keeps; the oldest go first.
    static constexpr int kMaxTraceLines = 256;

    // Its copies run as jobs of `jobs`, which outlives the pane.
    explicit CFtpView(CTransferJobs& jobs, QWidget* pParent = nullptr, SRemoteTimeouts timeouts = {},
                      SFtpPaneContext context = {});
    ~CFtpView() override;

    // Logs in (an empty user is anonymous) and lists strInitialFolder, or the server's current folder
    // when it is empty or refused. Connected or Disconnected tells how it ended. The rows of an earlier
    // connection are removed at once. False only when the session no longer takes requests.
    bool ConnectToServer(const QString& strHost, const QString& strUser, const QString& strPassword,
                         int nPort, bool bPassive, const QString& strInitialFolder,
                         EFtpSecurity eSecurity = EFtpSecurity::Plain, ECharset eCharset = ECharset::Auto);
    // A polite logout; Disconnected follows.
    void DisconnectFromServer();
    bool IsConnected() const { return m_bConnected; }
    QString GetHostName() const { return m_strHost; }

    EFtpSecurity Security() const { return m_eSecurity; }
    // Seconds the idle login waits before it sends NOOP; 0 sends none.
    void SetKeepAlive(int nSeconds);
    // The limit of the replies that wait for the server's work (SRemoteTimeouts::slowReply), at least
    // SettingKeys::kMinSlowReply seconds; for the pane's login and the jobs it starts from now on.
    void SetSlowReplyLimit(int nSeconds);

    QString UserName() const { return m_strUser; }
    int Port() const { return m_nPort; }
    // Whether the pane is logged in to that server: the same security, host (case ignored), port and,
    // when pstrUser is given, user. An address that names no user names whichever login is open; a
    // plain one also names a login with TLS when offered, which no address can name.
    bool IsLoggedInTo(EFtpSecurity eSecurity, const QString& strHost, int nPort,
                      const QString* pstrUser) const;

    // "ftp://user@host:port/path" ("ftps://" or "ftpes://" for a login with TLS required); the port
    // only when it is not the scheme's, the user only when it is not anonymous, never the password.
    QString GetLocation() const override;
    // "FTP://host:port/path" ("FTPS://", "FTPES://"), the text of the pane's title bar; the port only
    // when it is not the scheme's.
    QString TitleText() const;
    // Queues the change to strPath ("\" taken as "/", doubled and trailing "/" removed); true once
    // queued, false while not logged in (nor logging in).
    bool Browse(const QString& strPath) override;
    void Refresh() override;
    QString GetItemPath(const QString& strName) const override;
    // A folder row is entered; ".." goes up and selects the folder left once the listing is shown; a
    // file is downloaded to a temporary copy and opened with the desktop's program.
    void OpenSelectedItem() override;
    // Copy: a download into the local folder strTarget, or, for an "ftp://" target, a server-to-server
    // copy into the other pane's folder when that is an FTP pane. Move: to the same places, a copy
    // whose sources go as their copies are checked, when the target is an "ftp://" one or a local one
    // (IsLocalTarget); any other is a path on this server: a new name, or the folder the rows go
    // into when it names one, ends in "/" or several rows go. Delete: the selection, after the
    // question when ConfirmDelete is on.
    void FileOperation(int nOp, const QString& strTarget, bool bConfirm) override;

    // F4: the first selected file through a temporary copy, with the user's editor.
    void OnEditFile() override;
    // F7.
    void OnNewFolder() override;
    // Alt+Enter.
    void OnProperties() override;
    void OnDelete() { FileOperation(FILEOP_DELETE, QStringLiteral("1"), true); }

    // The jobs, started with this pane's login and folder; they belong to the application's job list
    // and report back here while the pane exists. False when the job could not be started.
    // With bMove each source goes once its copy is in place and checked, and the replace question
    // follows the confirmation of moves.
    bool StartDownload(const CFileStatusArray& jobs, const QString& strLocalFolder, bool bMove = false);
    // jobs hold full local paths.
    bool StartUpload(const CFileStatusArray& jobs, bool bMove = false);
    bool StartUpload(const QStringList& arrLocalPaths, bool bMove = false);
    // Called on the destination pane: copies the entries of the source's folder, on its login, into
    // this pane's folder.
    bool StartRelay(const SJobSide& source, const CFileStatusArray& jobs, bool bMove = false);
    // The pane's login (password included, for the logins of jobs) and the folder it shows.
    SJobSide LoginAndFolder() const { return SideAt(m_strPath); }
    // Whether a move's target typed in this pane is on the local disk: it begins with "~" or
    // "file://", or is the other pane's folder or below it when that pane is a local one.
    bool IsLocalTarget(const QString& strTarget) const;

    // Rows by name: appended, changed (size -1 and a null time leave those as they are) or removed.
    // The name's part after the last "/" is looked for. The row, or -1.
    int AddEntry(const CFileStatus& entry);
    int UpdateEntry(const QString& strName, const QString& strNewName, std::int64_t nSize,
                    const std::int64_t* pTime);
    int RemoveEntry(const QString& strName);
    // A file was stored on strHost:nPort at the full path entry.m_szFullName: its row, or the row of
    // the subfolder of the shown folder it went into, appears or is brought up to date.
    void OnNewEntry(const QString& strHost, int nPort, const CFileStatus& entry);
    // A move removed the source at the full path entry.m_szFullName on strHost:nPort: its row goes.
    void OnSourceRemoved(const QString& strHost, int nPort, const CFileStatus& entry);

    // The selected rows as job entries, ".." left out; strText describes them ("name", or "%1 個檔案、
    // %2 資料夾"). Empty when there is nothing to work on.
    CFileStatusArray SelectedEntries(QString* pText = nullptr) const;
    // The drag data of the selection, or nullptr when only ".." (or nothing) is selected.
    CFtpDragData* MakeDragData();
    // Where a drag out of this pane was dropped on one of the program's panes: downloads into a local
    // pane's folder, server-to-server into an FTP pane's.
    bool DropInto(CFileView& target, const CFtpDragData& data);
    // For a drop on another program: downloads the entries into a new private temporary folder while a
    // modal progress dialog shows it, and gives the local copies; empty when it failed or was cancelled.
    QList<QUrl> FetchForDrop(const QString& strFolder, const CFileStatusArray& entries);

    void OnBeginDrag() override;
    bool OnDrop(const QMimeData* pData, Qt::DropAction eAction, const QObject* pSource) override;

    // The copies made by open and edit that are watched for changes.
    int EditedCopyCount() const { return m_pEditedCopies->Count(); }

    bool IsBusy() const { return !m_requests.Empty(); }
    const QString& BusyText() const { return m_strBusyText; }

    // The trace of this pane, oldest first, at most kMaxTraceLines lines.
    const QStringList& TraceLines() const { return m_arrTraceLines; }
    // Appends a line of kind nKind (TRACELINE_*) and emits TraceLine.
    void AddTraceLine(int nKind, const QString& strText);
    static QColor TraceLineColor(int nKind);

signals:
    // A new folder is shown: for the title bar and the address bar.
    void LocationChanged(const QString& strLocation);
    void Connected();
    // The login failed, ended or was lost; strReason is the server's reply or the client's error.
    void Disconnected(const QString& strReason);
    // bBusy goes on when the first request is queued and off when the last one is done; strText tells
    // what runs.
    void BusyChanged(bool bBusy, const QString& strText);
    void TraceLine(const QString& strText, int nKind);

protected:
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

    void OnJobDone(CTransferJob& job, const QString& strResult, bool bSuccess) override;
    void OnJobFileFailed(CTransferJob& job, const QString& strName, const QString& strReason) override;

private:
    // A download of open or edit under way.
    struct SFetch {
        SEditedCopy copy;
        bool bEdit = false;
    };
    class CObserver;
    friend class CObserver;

    // The handlers of the session's reports, on the window thread.
    void OnRequestStarted(std::uint64_t nId, EBrowseRequest eKind);
    void OnRequestDone(const SBrowseResult& result);
    void OnConnectionLost(const QString& strReason);
    void OnProgress(std::uint64_t nId, std::uint64_t nDone, std::uint64_t nTotal);

    // Open (bEdit false) or edit of the first selected file.
    void FetchSelectedFile(bool bEdit);
    void OnFetchDone(const SBrowseResult& result, SFetch fetch);
    // Uploads a changed copy the user said to put back.
    void UploadCopy(const SEditedCopy& copy);
    void OnDeleteDone(const SBrowseResult& result);
    void OnMoveDone(const SBrowseResult& result);
    // The login of this pane, without the certificate checks its own session and its jobs add.
    SRemoteLogin PaneLogin() const;
    // The login and another folder on it.
    SJobSide SideAt(const QString& strFolder) const;
    // What the pane's jobs take from it besides the login.
    SJobSettings JobSettings() const;
    CTransferJob* StartJob(STransferJob job, bool bModal = false);
    void CreateActions();

    // Queues a Browse of a path already in the server's form. 0 when nothing was queued.
    std::uint64_t QueueBrowse(const QString& strPath);
    // A queued request, with what to do with its result beyond what every result of its kind gets.
    void AddPending(std::uint64_t nId, EBrowseRequest eKind, CBrowseRequests::Continuation then = {});
    // Takes a request out; its continuation goes to then.
    void RemovePending(std::uint64_t nId, CBrowseRequests::Continuation& then);
    void ShowListing(const SBrowseResult& result);
    void SetConnectedLook(bool bConnected);
    // The busy cursor over the rows of both view styles, or none of our own.
    void SetListCursor(bool bBusy);
    void SetDisconnected(const QString& strReason);
    // The pane's login and folder as an address, without the password.
    SRemoteAddress Address(bool bWithUser) const;
    QString BusyTextOf(EBrowseRequest eKind) const;

    bool m_bConnected = false;
    QString m_strHost = QStringLiteral("127.0.0.1");
    QString m_strUser;
    QString m_strPassword; // kept for the logins of the jobs, never shown
    int m_nPort = 21;
    bool m_bPassive = false;
    EFtpSecurity m_eSecurity = EFtpSecurity::Plain;
    ECharset m_eCharset = ECharset::Auto;
    // What Auto found out about the server's names on any login of this connection: the browsing
    // login's and those of every job it starts. A new one for each connect.
    std::shared_ptr<CNameFinding> m_pNameFinding = std::make_shared<CNameFinding>();
    SRemoteTimeouts m_timeouts;
    CTransferJobs& m_jobs;
    CTrustedCertificates* m_pTrusted;
    // Asks about certificates for the browsing session; cancelled before the session stops.
    CCertificateAsker* m_pCertificateAsker = nullptr;

    // Results of requests queued before the latest Connect belong to an earlier login and are dropped;
    // of the listings, only the latest one queued is shown.
    std::uint64_t m_nConnectId = 0;
    std::uint64_t m_nListingId = 0;
    std::uint64_t m_nRunningId = 0;
    bool m_bConnecting = false;
    // After going up: the row to select when the listing of that request is shown.
    std::uint64_t m_nSelectAfterId = 0;
    QString m_strSelectAfter;

    CBrowseRequests m_requests;
    // The window of the downloads of open and edit that take long.
    CFetchProgress* m_pFetchProgress = nullptr;

    CEditedCopies* m_pEditedCopies = nullptr;

    // The download of FetchForDrop, and whether it has ended.
    CTransferJob* m_pDropJob = nullptr;
    QEventLoop* m_pDropLoop = nullptr;
    bool m_bDropJobDone = false;
    bool m_bDropJobSucceeded = false;

    QAction* m_pBrowseAction = nullptr;
    QAction* m_pCopyAction = nullptr;
    QAction* m_pMoveAction = nullptr;
    QAction* m_pDeleteAction = nullptr;
    QAction* m_pEditAction = nullptr;
    QAction* m_pNewFolderAction = nullptr;
    QAction* m_pPropertiesAction = nullptr;
    QString m_strBusyText;
    QStringList m_arrTraceLines;

    // The observer outlives the session, which reports to it until Stop() returns.
    std::unique_ptr<CObserver> m_pObserver;
    std::unique_ptr<CBrowseSession> m_pSession;
};
