#pragma once

#include "ftp/BrowseSession.h"
#include "panes/FileView.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <set>

// The kinds of the trace lines of an FTP pane (the TraceLine signal), each drawn in its own colour.
inline constexpr int TRACELINE_INFO = 0;    // the connecting line, notes of the connection
inline constexpr int TRACELINE_COMMAND = 1; // "<< " + a command sent
inline constexpr int TRACELINE_REPLY = 2;   // ">> " + a reply line
inline constexpr int TRACELINE_ERROR = 3;   // "!! " + an error of the client

// The pane that shows one folder on an FTP server. Its browsing session (CFtpBrowseSession) logs in,
// changes folders and lists them on a worker thread; the pane only queues requests and shows their
// results when they come back, so the window thread never waits for the network. While a request is
// queued or runs the pane is busy: a busy cursor over the list and BusyChanged for the status bar.
//
// m_strPath is the folder shown, as the server names it, without a trailing "/"; the root is "/".
// It goes back to "/" when the login ends. A folder change the server refuses leaves the rows and the
// path as they were; the refusal is in the trace.
class CFtpView : public CFileView {
    Q_OBJECT
public:
    // The most lines TraceLines() keeps; the oldest go first.
    static constexpr int kMaxTraceLines = 256;

    explicit CFtpView(QWidget* pParent = nullptr, SFtpTimeouts timeouts = {});
    ~CFtpView() override;

    // Logs in (an empty user is anonymous) and lists strInitialFolder, or the server's current folder
    // when it is empty or refused. Connected or Disconnected tells how it ended. The rows of an earlier
    // connection are removed at once. False only when the session no longer takes requests.
    bool ConnectToServer(const QString& strHost, const QString& strUser, const QString& strPassword,
                         int nPort, bool bPassive, const QString& strInitialFolder);
    // A polite logout; Disconnected follows.
    void DisconnectFromServer();
    bool IsConnected() const { return m_bConnected; }
    QString GetHostName() const { return m_strHost; }

    // "ftp://host/path".
    QString GetLocation() const override;
    // "FTP://host/path", the text of the pane's title bar.
    QString TitleText() const;
    // Queues the change to strPath ("\" taken as "/", doubled and trailing "/" removed); true once
    // queued, false while not logged in (nor logging in).
    bool Browse(const QString& strPath) override;
    void Refresh() override;
    QString GetItemPath(const QString& strName) const override;
    // A folder row is entered; ".." goes up and selects the folder left once the listing is shown.
    void OpenSelectedItem() override;

    bool IsBusy() const { return !m_setPending.empty(); }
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

private:
    class CObserver;
    friend class CObserver;

    // The handlers of the session's reports, on the window thread.
    void OnRequestStarted(std::uint64_t nId, EBrowseRequest eKind);
    void OnRequestDone(const SBrowseResult& result);
    void OnConnectionLost(const QString& strReason);

    // Queues a Browse of a path already in the server's form. 0 when nothing was queued.
    std::uint64_t QueueBrowse(const QString& strPath);
    void AddPending(std::uint64_t nId, EBrowseRequest eKind);
    void RemovePending(std::uint64_t nId);
    void ShowListing(const SBrowseResult& result);
    void SetConnectedLook(bool bConnected);
    // The busy cursor over the rows of both view styles, or none of our own.
    void SetListCursor(bool bBusy);
    void SetDisconnected(const QString& strReason);
    QString BusyTextOf(EBrowseRequest eKind) const;

    bool m_bConnected = false;
    QString m_strHost = QStringLiteral("127.0.0.1");
    QString m_strUser;
    int m_nPort = 21;
    bool m_bPassive = false;

    // Results of requests queued before the latest Connect belong to an earlier login and are dropped;
    // of the listings, only the latest one queued is shown.
    std::uint64_t m_nConnectId = 0;
    std::uint64_t m_nListingId = 0;
    std::uint64_t m_nRunningId = 0;
    bool m_bConnecting = false;
    // After going up: the row to select when the listing of that request is shown.
    std::uint64_t m_nSelectAfterId = 0;
    QString m_strSelectAfter;

    std::set<std::uint64_t> m_setPending;
    QString m_strBusyText;
    QStringList m_arrTraceLines;

    // The observer outlives the session, which reports to it until Stop() returns.
    std::unique_ptr<CObserver> m_pObserver;
    std::unique_ptr<CFtpBrowseSession> m_pSession;
};
