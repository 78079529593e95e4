#include "panes/FtpView.h"

#include "dialogs/CopyMoveDlg.h"
#include "dialogs/DeleteQuestion.h"
#include "dialogs/FtpPropertyPage.h"
#include "dialogs/NewFolderDlg.h"
#include "local/PrivateFolder.h"
#include "model/LocalFileStatus.h"
#include "model/RemotePath.h"
#include "panes/FtpDragData.h"
#include "remote/RemoteAddress.h"
#include "settings/BivaneSettings.h"
#include "settings/SettingsTable.h"
#include "transfers/CertificateAsker.h"
#include "transfers/FetchProgress.h"
#include "util/Format.h"
#include "util/LocalPath.h"
#include "util/PrivateTempFolder.h"
#include "util/ShellHelpers.h"
#include "util/Utf8.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>
#include <vector>

namespace {

// The text after the last "/".
QString NamePart(const QString& strPath) {
    return strPath.mid(strPath.lastIndexOf(QLatin1Char('/')) + 1);
}

enum class EViewerError { OutOfMemory, NotFound, Other };

void ShowViewerError(QWidget* pOwner, EViewerError eError) {
    QString strText;
    switch (eError) {
    case EViewerError::OutOfMemory:
        strText = QCoreApplication::translate("CFtpView", "系統記憶體不足");
        break;
    case EViewerError::NotFound:
        strText = QCoreApplication::translate("CFtpView", "找不到檢視程式");
        break;
    default:
        strText = QCoreApplication::translate("CFtpView", "執行檢視程式發生問題");
        break;
    }
    QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("CFtpView", "程式錯誤"), strText,
                    QMessageBox::Ok, pOwner);
    box.setObjectName(QStringLiteral("viewerError"));
    box.exec();
}

// A job entry for a local path: its full path, size, times and folder flag. A path that cannot be
// read keeps only its name; the upload then reports it failed.
CFileStatus LocalEntryOf(const QString& strPath) {
    CFileStatus entry;
    ReadFileStatus(strPath.toStdString(), entry);
    return entry;
}

QString CleanRemotePath(const QString& strPath) {
    return Utf8(NormalizedRemotePath(strPath.toStdString()));
}

// A login and a path as the address bar shows them: the user unless anonymous (what an address
// without one gets anyway), never the password.
SRemoteAddress LoginAddress(EFtpSecurity eSecurity, const QString& strUser, const QString& strHost, int nPort,
                            const QString& strPath) {
    SRemoteAddress url;
    url.eSecurity = eSecurity;
    url.bHasUser =
        !strUser.isEmpty() && strUser.compare(QLatin1String("anonymous"), Qt::CaseInsensitive) != 0;
    if (url.bHasUser)
        url.strUser = strUser.toStdString();
    url.strHost = strHost.toStdString();
    url.nPort = nPort;
    url.strPath = strPath.toStdString();
    return url;
}

} // namespace

// Hands every report of the session, which comes on its worker thread, to the window thread. Posted
// reports die with the pane: Qt drops queued calls whose context object is gone.
class CFtpView::CObserver : public IBrowseSessionObserver {
public:
    explicit CObserver(CFtpView& view) : m_view(view) {}

    void OnCommandSent(const std::string& s) override { Trace(TRACELINE_COMMAND, "<< " + s); }
    void OnReplyLine(const std::string& s) override { Trace(TRACELINE_REPLY, ">> " + s); }
    void OnError(const std::string& s) override { Trace(TRACELINE_ERROR, "!! " + s); }
    void OnInfo(const std::string& s) override { Trace(TRACELINE_INFO, s); }
    void OnRequestStarted(std::uint64_t nId, EBrowseRequest eKind) override {
        Post([this, nId, eKind] { m_view.OnRequestStarted(nId, eKind); });
    }
    void OnRequestDone(const SBrowseResult& result) override {
        Post([this, result] { m_view.OnRequestDone(result); });
    }
    void OnConnectionLost(const std::string& strReason) override {
        Post([this, strReason] { m_view.OnConnectionLost(Utf8(strReason)); });
    }
    void OnProgress(std::uint64_t nId, std::uint64_t nDone, std::uint64_t nTotal) override {
        Post([this, nId, nDone, nTotal] { m_view.OnProgress(nId, nDone, nTotal); });
    }

private:
    void Trace(int nKind, const std::string& strText) {
        Post([this, nKind, strText] { m_view.AddTraceLine(nKind, Utf8(strText)); });
    }
    template <typename Fn>
    void Post(Fn fn) {
        QMetaObject::invokeMethod(&m_view, std::move(fn), Qt::QueuedConnection);
    }

    CFtpView& m_view;
};

CFtpView::CFtpView(CTransferJobs& jobs, QWidget* pParent, SRemoteTimeouts timeouts, SFtpPaneContext context)
    : CFileView(pParent), m_timeouts(timeouts), m_jobs(jobs), m_pTrusted(context.pTrusted),
      m_pObserver(std::make_unique<CObserver>(*this)),
      m_pSession(std::make_unique<CBrowseSession>(*m_pObserver, timeouts)) {
    setObjectName(QStringLiteral("ftpView"));
    m_strPath = QStringLiteral("/");
    m_pCertificateAsker = new CCertificateAsker(this, this);
    if (context.pSettings != nullptr) {
        SetKeepAlive(context.pSettings->m_nKeepAlive);
        SetSlowReplyLimit(context.pSettings->m_nSlowReplyTimeout);
    }
    m_pSession->Start();
    SetConnectedLook(false);
    CreateActions();

    m_pFetchProgress = new CFetchProgress(this, [this] { m_pSession->Cancel(); });

    m_pEditedCopies = new CEditedCopies(this, [this](const SEditedCopy& copy) { UploadCopy(copy); });

    // Files stored by any job on the server this pane shows.
    connect(&m_jobs, &CTransferJobs::NewEntry, this, &CFtpView::OnNewEntry);
    // Sources a move removed from the server this pane shows.
    connect(&m_jobs, &CTransferJobs::SourceRemoved, this, &CFtpView::OnSourceRemoved);
}

void CFtpView::CreateActions() {
    const auto Make = [this](QAction*& pAction, const char* pszName, const QString& strText,
                             const QKeySequence& shortcut, auto pfnSlot) {
        pAction = NewAction(pszName, strText, shortcut);
        connect(pAction, &QAction::triggered, this, pfnSlot);
    };
    const auto OtherLocation = [this] {
        return OtherPane() != nullptr ? OtherPane()->GetLocation() : QString();
    };
    Make(m_pBrowseAction, "browseAction", tr("瀏覽(&E)"), {}, [this] { OpenSelectedItem(); });
    Make(m_pCopyAction, "copyAction", tr("複製(&C)"), {},
         [this, OtherLocation] { FileOperation(FILEOP_COPY, OtherLocation(), true); });
    Make(m_pMoveAction, "moveAction", tr("重新命名/搬移(&R)"), {},
         [this, OtherLocation] { FileOperation(FILEOP_MOVE, OtherLocation(), true); });
    Make(m_pDeleteAction, "deleteAction", tr("刪除(&D)"), QKeySequence(Qt::Key_Delete),
         [this] { OnDelete(); });
    Make(m_pEditAction, "editAction", tr("編輯(&E)"), QKeySequence(Qt::Key_F4), [this] { OnEditFile(); });
    Make(m_pNewFolderAction, "newFolderAction", tr("新增資料夾(&F)"), QKeySequence(Qt::Key_F7),
         [this] { OnNewFolder(); });
    Make(m_pPropertiesAction, "propertiesAction", tr("內容(&P)"), QKeySequence(Qt::ALT | Qt::Key_Return),
         [this] { OnProperties(); });
}

CFtpView::~CFtpView() {
    // No report may reach the pane once its members are gone; a certificate question its session
    // waits on is answered first.
    m_pCertificateAsker->Cancel();
    m_pSession->Stop();
}

void CFtpView::SetKeepAlive(int nSeconds) {
    m_pSession->SetKeepAlive(std::chrono::seconds(nSeconds));
}

void CFtpView::SetSlowReplyLimit(int nSeconds) {
    m_timeouts.slowReply = std::chrono::seconds(std::max(nSeconds, SettingKeys::kMinSlowReply));
    m_pSession->SetSlowReplyLimit(m_timeouts.slowReply);
}

bool CFtpView::ConnectToServer(const QString& strHost, const QString& strUser, const QString& strPassword,
                               int nPort, bool bPassive, const QString& strInitialFolder,
                               EFtpSecurity eSecurity, ECharset eCharset) {
    m_strHost = strHost;
    m_strUser = strUser;
    m_strPassword = strPassword;
    m_nPort = nPort;
    m_bPassive = bPassive;
    m_eSecurity = eSecurity;
    m_eCharset = eCharset;
    m_pNameFinding = std::make_shared<CNameFinding>();
    m_bConnected = false;
    m_strPath = QStringLiteral("/");
    Model()->SetItems({});
    SetConnectedLook(false);
    AddTraceLine(TRACELINE_INFO, tr("連線到： %1...").arg(strHost));

    SRemoteLogin login = PaneLogin();
    login.tls = SFtpTlsOptions{{}, m_pTrusted, m_pCertificateAsker};
    const std::uint64_t nId = m_pSession->Connect(std::move(login), strInitialFolder.toStdString());
    if (nId == 0)
        return false;
    m_nConnectId = nId;
    m_nListingId = nId;
    m_nSelectAfterId = 0;
    m_bConnecting = true;
    AddPending(nId, EBrowseRequest::Connect);
    return true;
}

void CFtpView::DisconnectFromServer() {
    if (const std::uint64_t nId = m_pSession->Disconnect())
        AddPending(nId, EBrowseRequest::Disconnect);
}

SRemoteAddress CFtpView::Address(bool bWithUser) const {
    return LoginAddress(m_eSecurity, bWithUser ? m_strUser : QString(), m_strHost, m_nPort,
                        CleanRemotePath(m_strPath));
}

QString CFtpView::GetLocation() const {
    return Utf8(FormatRemoteAddress(Address(true), false));
}

QString CFtpView::TitleText() const {
    // The path as the server names it, not percent-encoded: the title is read, not typed.
    QString strTitle = Utf8(std::string(RemoteScheme(ERemoteProtocol::Ftp, m_eSecurity))).toUpper();
    strTitle +=
        m_strHost.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_strHost + QLatin1Char(']') : m_strHost;
    if (m_nPort != DefaultRemotePort(ERemoteProtocol::Ftp, m_eSecurity))
        strTitle += QLatin1Char(':') + QString::number(m_nPort);
    return strTitle + CleanRemotePath(m_strPath);
}

bool CFtpView::IsLoggedInTo(EFtpSecurity eSecurity, const QString& strHost, int nPort,
                            const QString* pstrUser) const {
    // An address cannot say "TLS when offered": it is written "ftp://" and read as plain.
    const bool bSameSecurity = eSecurity == m_eSecurity || (eSecurity == EFtpSecurity::Plain &&
                                                            m_eSecurity == EFtpSecurity::ExplicitIfOffered);
    return m_bConnected && bSameSecurity && nPort == m_nPort &&
           strHost.compare(m_strHost, Qt::CaseInsensitive) == 0 &&
           (pstrUser == nullptr || *pstrUser == m_strUser);
}

bool CFtpView::Browse(const QString& strPath) {
    QString strFolder = strPath;
    strFolder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QueueBrowse(CleanRemotePath(strFolder)) != 0;
}

void CFtpView::Refresh() {
    QueueBrowse(m_strPath);
}

QString CFtpView::GetItemPath(const QString& strName) const {
    return Utf8(JoinRemotePath(m_strPath.toStdString(), strName.toStdString()));
}

std::uint64_t CFtpView::QueueBrowse(const QString& strPath) {
    if (!m_bConnected && !m_bConnecting)
        return 0;
    const std::uint64_t nId = m_pSession->Browse(strPath.toStdString());
    if (nId == 0)
        return 0;
    m_nListingId = nId;
    AddPending(nId, EBrowseRequest::Browse);
    return nId;
}

void CFtpView::OpenSelectedItem() {
    const CFileItem* pItem = Model()->ItemAt(FirstSelectedRow());
    if (pItem == nullptr)
        return;
    if (!pItem->m_bFolder) {
        FetchSelectedFile(false);
        return;
    }
    if (!IsParentEntry(*pItem)) {
        QueueBrowse(CleanRemotePath(GetItemPath(Utf8(pItem->m_strName))));
        return;
    }
    const std::string strPath = NormalizedRemotePath(m_strPath.toStdString());
    const auto [strParent, strLeft] = SplitRemotePath(strPath);
    if (strPath == "/" || strParent.empty())
        return;
    if (const std::uint64_t nId = QueueBrowse(Utf8(strParent))) {
        m_nSelectAfterId = nId;
        m_strSelectAfter = Utf8(strLeft);
    }
}

void CFtpView::AddTraceLine(int nKind, const QString& strText) {
    while (m_arrTraceLines.size() >= kMaxTraceLines)
        m_arrTraceLines.removeFirst();
    m_arrTraceLines.push_back(strText);
    emit TraceLine(strText, nKind);
}

QColor CFtpView::TraceLineColor(int nKind) {
    switch (nKind) {
    case TRACELINE_COMMAND:
        return QColor(0, 0, 255);
    case TRACELINE_REPLY:
        return QColor(0, 130, 0);
    case TRACELINE_ERROR:
        return QColor(255, 0, 0);
    default:
        return QColor(0, 0, 0);
    }
}

QString CFtpView::BusyTextOf(EBrowseRequest eKind) const {
    switch (eKind) {
    case EBrowseRequest::Connect:
        return tr("連線到： %1...").arg(m_strHost);
    case EBrowseRequest::Disconnect:
        return tr("正在中斷連線...");
    default:
        return tr("正在讀取 %1...").arg(m_strHost);
    }
}

void CFtpView::AddPending(std::uint64_t nId, EBrowseRequest eKind, CBrowseRequests::Continuation then) {
    if (!m_requests.Add(nId, std::move(then)))
        return;
    m_strBusyText = BusyTextOf(eKind);
    SetListCursor(true);
    emit BusyChanged(true, m_strBusyText);
}

void CFtpView::RemovePending(std::uint64_t nId, CBrowseRequests::Continuation& then) {
    if (!m_requests.Finish(nId, then) || IsBusy())
        return;
    m_strBusyText.clear();
    SetListCursor(false);
    emit BusyChanged(false, QString());
}

void CFtpView::OnRequestStarted(std::uint64_t nId, EBrowseRequest eKind) {
    m_nRunningId = nId;
    if (!m_requests.IsPending(nId))
        return;
    const QString strText = BusyTextOf(eKind);
    if (strText != m_strBusyText) {
        m_strBusyText = strText;
        emit BusyChanged(true, m_strBusyText);
    }
}

void CFtpView::OnConnectionLost(const QString& strReason) {
    // A loss of an earlier login, reported after a newer Connect was queued, changes nothing.
    if (m_nRunningId < m_nConnectId || (!m_bConnected && !m_bConnecting))
        return;
    SetDisconnected(strReason);
}

void CFtpView::OnRequestDone(const SBrowseResult& result) {
    // Whatever happens below may emit signals whose receivers queue more; the request is done first.
    CBrowseRequests::Continuation then;
    RemovePending(result.nId, then);
    // A download of open or edit is over whatever its result; its progress forgets it.
    m_pFetchProgress->Forget(result.nId);
    if (result.nId < m_nConnectId)
        return;
    // The reason of a refused change: the server's reply is in the trace already, but a request that
    // never reached the server (no login) would otherwise fail without a word.
    if (result.eOutcome == EBrowseOutcome::Failed && result.eKind != EBrowseRequest::Connect &&
        result.eKind != EBrowseRequest::Browse && !result.strText.empty())
        AddTraceLine(TRACELINE_ERROR, QStringLiteral("!! ") + Utf8(result.strText));
    switch (result.eKind) {
    case EBrowseRequest::Connect:
        if (result.nId != m_nConnectId)
            return;
        m_bConnecting = false;
        if (!result.Succeeded()) {
            SetDisconnected(Utf8(result.strText));
            return;
        }
        if (!result.strWarning.empty())
            AddTraceLine(TRACELINE_INFO, Utf8(result.strWarning));
        m_bConnected = true;
        SetConnectedLook(true);
        if (result.nId == m_nListingId)
            ShowListing(result);
        emit Connected();
        break;
    case EBrowseRequest::Browse:
        if (result.nId != m_nListingId || !result.Succeeded())
            return;
        if (!result.bListed && !result.strWarning.empty())
            AddTraceLine(TRACELINE_ERROR, QStringLiteral("!! ") + Utf8(result.strWarning));
        ShowListing(result);
        break;
    case EBrowseRequest::Disconnect:
        if (m_bConnected)
            SetDisconnected(tr("已中斷連線"));
        break;
    default:
        // The requests whose results change rows or open a copy.
        if (then)
            then(result);
        break;
    }
}

void CFtpView::ShowListing(const SBrowseResult& result) {
    m_strPath = CleanRemotePath(Utf8(result.strFolder));
    std::vector<std::unique_ptr<CFileItem>> arrItems;
    arrItems.reserve(result.arrEntries.size() + 1);
    if (m_strPath != QLatin1String("/")) {
        auto pParent = std::make_unique<CFileItem>();
        pParent->m_strName = "..";
        pParent->m_bFolder = true;
        pParent->m_nModified = static_cast<std::int64_t>(std::time(nullptr));
        arrItems.push_back(std::move(pParent));
    }
    for (const CFileStatus& entry : result.arrEntries) {
        if (!m_filter.PassesFtp(entry))
            continue;
        auto pItem = std::make_unique<CFileItem>();
        pItem->m_strName = entry.m_szFullName;
        pItem->m_nSize = entry.m_size;
        pItem->m_nModified = entry.m_mtime;
        pItem->m_bFolder = (entry.m_attribute & FILE_ATTRIBUTE_FOLDER) != 0;
        arrItems.push_back(std::move(pItem));
    }
    Model()->SetItems(std::move(arrItems));
    Sort(SortColumn());
    SelectOnly(0);
    if (result.nId == m_nSelectAfterId) {
        const int nRow = Model()->FindItem(m_strSelectAfter);
        if (nRow >= 0)
            SelectOnly(nRow);
    }
    m_nSelectAfterId = 0;
    emit LocationChanged(GetLocation());
}

void CFtpView::SetDisconnected(const QString& strReason) {
    m_bConnected = false;
    m_bConnecting = false;
    m_strPath = QStringLiteral("/");
    SetConnectedLook(false);
    emit Disconnected(strReason);
}

void CFtpView::SetListCursor(bool bBusy) {
    for (QAbstractItemView* pView :
         {static_cast<QAbstractItemView*>(DetailsView()), static_cast<QAbstractItemView*>(IconView())}) {
        if (bBusy)
            pView->viewport()->setCursor(Qt::BusyCursor);
        else
            pView->viewport()->unsetCursor();
    }
}

void CFtpView::SetConnectedLook(bool bConnected) {
    // Only the background and the text: the selection colours of SetShowSelAlways stay.
    const QPalette system = QApplication::palette();
    const QColor base = bConnected ? system.color(QPalette::Base) : system.color(QPalette::Button);
    const QColor text =
        bConnected ? system.color(QPalette::Text) : system.color(QPalette::Disabled, QPalette::Text);
    for (QAbstractItemView* pView :
         {static_cast<QAbstractItemView*>(DetailsView()), static_cast<QAbstractItemView*>(IconView())}) {
        QPalette palette = pView->palette();
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Text, text);
        pView->setPalette(palette);
    }
}

CFileStatusArray CFtpView::SelectedEntries(QString* pText) const {
    CFileStatusArray jobs;
    int nFiles = 0;
    int nFolders = 0;
    for (int nRow : SelectedRows()) {
        const CFileItem* pItem = Model()->ItemAt(nRow);
        if (IsParentEntry(*pItem))
            continue;
        CFileStatus entry;
        entry.m_ctime = entry.m_mtime = entry.m_atime = pItem->m_nModified;
        entry.m_size = pItem->m_nSize;
        entry.m_attribute = pItem->m_bFolder ? FILE_ATTRIBUTE_FOLDER : 0;
        entry.m_szFullName = pItem->m_strName;
        jobs.push_back(std::move(entry));
        ++(pItem->m_bFolder ? nFolders : nFiles);
    }
    if (pText != nullptr) {
        if (jobs.size() == 1)
            *pText = Utf8(jobs.front().m_szFullName);
        else
            *pText = tr("%1 個檔案、 %2 資料夾").arg(nFiles).arg(nFolders);
    }
    return jobs;
}

namespace {

bool IsFileUrl(const QString& strTarget) {
    return strTarget.startsWith(QLatin1String("file://"), Qt::CaseInsensitive);
}

// A local folder typed by the user: "~" is the home folder, and a relative path is taken there too.
QString LocalTargetFolder(const QString& strTarget) {
    if (IsFileUrl(strTarget))
        return QDir::cleanPath(QUrl(strTarget.trimmed()).toLocalFile());
    QString strPath = ExpandHomeFolder(strTarget.trimmed());
    if (!QDir::isAbsolutePath(strPath))
        strPath = QDir::home().absoluteFilePath(strPath);
    return QDir::cleanPath(strPath);
}

bool IsServerTarget(const QString& strTarget) {
    return IsRemoteAddress(strTarget.toStdString()) || strTarget.endsWith(QLatin1String("~ftpupload"));
}

} // namespace

void CFtpView::FileOperation(int nOp, const QString& strTarget, bool bConfirm) {
    QString strText;
    const CFileStatusArray jobs = SelectedEntries(&strText);
    if (jobs.empty())
        return;
    QString strTo = strTarget;
    const auto AskTarget = [&](CCopyMoveDlg& dlg) {
        dlg.m_strSource = strText;
        dlg.m_strTarget = strTo;
        if (dlg.exec() != QDialog::Accepted)
            return false;
        strTo = dlg.m_strTarget;
        return true;
    };
    const auto CopyTo = [&] {
        if (IsServerTarget(strTo)) {
            // Into the other pane's current folder, whatever else the text says.
            if (auto* pOther = qobject_cast<CFtpView*>(OtherPane()))
                pOther->StartRelay(LoginAndFolder(), jobs);
            return;
        }
        StartDownload(jobs, LocalTargetFolder(strTo));
    };
    switch (nOp) {
    case FILEOP_COPY: {
        CCopyDlg dlg(this);
        if (bConfirm && !AskTarget(dlg))
            return;
        CopyTo();
        break;
    }
    case FILEOP_MOVE: {
        CMoveDlg dlg(this);
        if (bConfirm && !AskTarget(dlg))
            return;
        strTo = strTo.trimmed();
        if (strTo.isEmpty())
            return;
        // To another server or the local disk the files are copied, and each source removed once its
        // copy is in place and checked. Any other target is a path on this server, "/" or not.
        if (IsServerTarget(strTo)) {
            if (auto* pOther = qobject_cast<CFtpView*>(OtherPane()))
                pOther->StartRelay(LoginAndFolder(), jobs, true);
            return;
        }
        if (IsLocalTarget(strTo)) {
            StartDownload(jobs, LocalTargetFolder(strTo), true);
            return;
        }
        const QString strFrom = Utf8(jobs.front().m_szFullName);
        const CFileItem* pNamed =
            strTo.contains(QLatin1Char('/')) ? nullptr : Model()->ItemAt(Model()->FindItem(strTo));
        if (jobs.size() == 1 && !strTo.contains(QLatin1Char('/')) &&
            (pNamed == nullptr || !pNamed->m_bFolder)) {
            // A new name here.
            if (strTo == strFrom)
                return;
            if (const std::uint64_t nId = m_pSession->Rename(strFrom.toStdString(), strTo.toStdString()))
                AddPending(nId, EBrowseRequest::Rename, [this, strFrom, strTo](const SBrowseResult& result) {
                    if (result.Succeeded())
                        UpdateEntry(strFrom, strTo, -1, nullptr);
                });
            return;
        }
        if (const std::uint64_t nId = m_pSession->Move(jobs, strTo.toStdString()))
            AddPending(nId, EBrowseRequest::Move,
                       [this](const SBrowseResult& result) { OnMoveDone(result); });
        break;
    }
    case FILEOP_DELETE:
        if (m_bConfirmDelete &&
            !AskDeleteQuestion(this, jobs.size(), NamePart(Utf8(jobs.front().m_szFullName))))
            return;
        if (const std::uint64_t nId = m_pSession->Delete(jobs))
            AddPending(nId, EBrowseRequest::Delete,
                       [this](const SBrowseResult& result) { OnDeleteDone(result); });
        break;
    default:
        break;
    }
}

void CFtpView::OnDeleteDone(const SBrowseResult& result) {
    for (const std::string& strName : result.arrDone)
        RemoveEntry(Utf8(strName));
    for (const SBrowseItemFailure& failure : result.arrFailures)
        AddTraceLine(TRACELINE_ERROR,
                     QStringLiteral("!! %1: %2").arg(Utf8(failure.strName), Utf8(failure.strReason)));
}

bool CFtpView::IsLocalTarget(const QString& strTarget) const {
    if (strTarget.startsWith(QLatin1Char('~')) || IsFileUrl(strTarget))
        return true;
    // The other pane's folder, or one below it, when that pane is a local one.
    const CFileView* pOther = OtherPane();
    if (pOther == nullptr || qobject_cast<const CFtpView*>(pOther) != nullptr ||
        !QDir::isAbsolutePath(strTarget))
        return false;
    const QString strOther = QDir::cleanPath(pOther->GetLocation());
    const QString strPath = QDir::cleanPath(strTarget);
    return strPath == strOther ||
           strPath.startsWith(strOther == QLatin1String("/") ? strOther : strOther + QLatin1Char('/'));
}

void CFtpView::OnMoveDone(const SBrowseResult& result) {
    for (const SBrowseItemFailure& failure : result.arrFailures)
        AddTraceLine(TRACELINE_ERROR,
                     QStringLiteral("!! %1: %2").arg(Utf8(failure.strName), Utf8(failure.strReason)));
    // The rows that left, and a folder made for them, come with the next listing.
    if (!result.arrDone.empty())
        Refresh();
}

void CFtpView::OnNewFolder() {
    if (!m_bConnected)
        return;
    CNewFolderDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted || dlg.m_strFolder.isEmpty())
        return;
    if (const std::uint64_t nId = m_pSession->MakeFolder(dlg.m_strFolder.toStdString())) {
        AddPending(nId, EBrowseRequest::MakeFolder,
                   [this, strFolder = dlg.m_strFolder](const SBrowseResult& result) {
                       if (!result.Succeeded())
                           return;
                       CFileStatus entry;
                       entry.m_szFullName = strFolder.toStdString();
                       entry.m_attribute = FILE_ATTRIBUTE_FOLDER;
                       entry.m_mtime = static_cast<std::int64_t>(std::time(nullptr));
                       // The new folder is where the user looks next.
                       SelectOnly(AddEntry(entry));
                   });
    }
}

void CFtpView::OnProperties() {
    const int nRow = FirstSelectedRow();
    CFileItem* pItem = Model()->ItemAt(nRow);
    if (pItem == nullptr || IsParentEntry(*pItem))
        return;
    const QString strName = Utf8(pItem->m_strName);
    CFtpPropertiesDlg dlg(this);
    CFtpPropertyPage* pPage = dlg.Page();
    pPage->m_bFolder = pItem->m_bFolder;
    pPage->m_strName = strName;
    // The folder that holds it, as the local properties name it; the name stands at the top.
    QString strLocation = GetLocation();
    if (m_strPath != QLatin1String("/"))
        while (strLocation.endsWith(QLatin1Char('/')))
            strLocation.chop(1);
    pPage->m_strLocation = strLocation;
    pPage->m_strSize =
        tr("%1 (%2 位元組)").arg(Model()->SizeText(*pItem), Utf8(FormatNumber(pItem->m_nSize)));
    pPage->m_strType = Model()->TypeText(*pItem);
    // As the date column and the local properties write it.
    pPage->m_strModified = Model()->DateText(*pItem);
    dlg.exec();
}

void CFtpView::OnEditFile() {
    FetchSelectedFile(true);
}

void CFtpView::FetchSelectedFile(bool bEdit) {
    const CFileItem* pItem = Model()->ItemAt(FirstSelectedRow());
    if (pItem == nullptr || pItem->m_bFolder || !m_bConnected)
        return;
    const QString strName = Utf8(pItem->m_strName);
    // Every copy in a folder of its own: files of one name from two folders never meet.
    int nError = 0;
    std::string strFolder;
    if (!PrivateTempFolder().MakeSubfolder(strFolder, nError)) {
        ShowViewerError(this, nError == ENOMEM ? EViewerError::OutOfMemory : EViewerError::Other);
        return;
    }
    std::string strLocal;
    if (!CPrivateFolder::PathFor(strFolder, pItem->m_strName, strLocal)) {
        AddTraceLine(TRACELINE_ERROR, QStringLiteral("!! ") + tr("拒絕不安全的名稱：%1").arg(strName));
        ShowOpenFailedMessage(this, strName);
        return;
    }
    SFetch fetch;
    fetch.bEdit = bEdit;
    fetch.copy.strLocal = Utf8(strLocal);
    fetch.copy.remote = LoginAndFolder();
    fetch.copy.strName = strName;
    fetch.copy.strAddress = Utf8(FormatRemoteAddress(
        LoginAddress(m_eSecurity, m_strUser, m_strHost, m_nPort, GetItemPath(strName)), false));
    const std::uint64_t nId = m_pSession->Fetch(GetItemPath(strName).toStdString(), strLocal, pItem->m_nSize);
    if (nId == 0)
        return;
    const QString strFetched = fetch.copy.strName;
    AddPending(nId, EBrowseRequest::Fetch,
               [this, fetch = std::move(fetch)](const SBrowseResult& result) { OnFetchDone(result, fetch); });
    m_pFetchProgress->Add(nId, strFetched, m_strHost);
}

void CFtpView::OnProgress(std::uint64_t nId, std::uint64_t nDone, std::uint64_t nTotal) {
    m_pFetchProgress->OnProgress(nId, nDone, nTotal);
}

void CFtpView::OnFetchDone(const SBrowseResult& result, SFetch fetch) {
    m_pFetchProgress->Ended(result.nId);
    if (result.eOutcome == EBrowseOutcome::Cancelled)
        return;
    if (!result.Succeeded()) {
        // Why is in the trace.
        ShowOpenFailedMessage(this, GetItemPath(fetch.copy.strName));
        return;
    }
    const QString strLocal = fetch.copy.strLocal;
    m_pEditedCopies->Watch(std::move(fetch.copy));
    if (!(fetch.bEdit ? EditWithDesktop(strLocal) : OpenWithDesktop(strLocal)))
        ShowViewerError(this, EViewerError::NotFound);
}

void CFtpView::UploadCopy(const SEditedCopy& copy) {
    // With the login the copy came from, whatever this pane shows now.
    StartJob(EditedCopyRecord(copy.remote, LocalEntryOf(copy.strLocal), JobSettings()));
}

SRemoteLogin CFtpView::PaneLogin() const {
    SRemoteLogin login;
    login.strHost = m_strHost.toStdString();
    login.user = m_strUser.toStdString();
    login.password = m_strPassword.toStdString();
    login.nPort = m_nPort;
    login.bPassive = m_bPassive;
    login.eSecurity = m_eSecurity;
    login.eCharset = m_eCharset;
    login.pNameFinding = m_pNameFinding;
    return login;
}

SJobSide CFtpView::SideAt(const QString& strFolder) const {
    return {PaneLogin(), strFolder.toStdString()};
}

SJobSettings CFtpView::JobSettings() const {
    return {m_pTrusted, m_timeouts, m_bConfirmCopy, m_bConfirmMove};
}

CTransferJob* CFtpView::StartJob(STransferJob job, bool bModal) {
    return m_jobs.Start(std::move(job), this, bModal);
}

bool CFtpView::StartDownload(const CFileStatusArray& jobs, const QString& strLocalFolder, bool bMove) {
    return StartJob(DownloadRecord(LoginAndFolder(), jobs, strLocalFolder.toStdString(), bMove,
                                   JobSettings())) != nullptr;
}

bool CFtpView::StartUpload(const CFileStatusArray& jobs, bool bMove) {
    return StartJob(UploadRecord(LoginAndFolder(), jobs, bMove, JobSettings())) != nullptr;
}

bool CFtpView::StartUpload(const QStringList& arrLocalPaths, bool bMove) {
    CFileStatusArray jobs;
    for (const QString& strPath : arrLocalPaths)
        jobs.push_back(LocalEntryOf(strPath));
    return !jobs.empty() && StartUpload(jobs, bMove);
}

bool CFtpView::StartRelay(const SJobSide& source, const CFileStatusArray& jobs, bool bMove) {
    // This pane's login is the target.
    return StartJob(RelayRecord(source, LoginAndFolder(), jobs, bMove, JobSettings())) != nullptr;
}

void CFtpView::OnJobDone(CTransferJob& job, const QString& strResult, bool bSuccess) {
    AddTraceLine(TRACELINE_INFO, strResult);
    if (&job == m_pDropJob) {
        m_bDropJobDone = true;
        m_bDropJobSucceeded = bSuccess;
        if (m_pDropLoop != nullptr)
            m_pDropLoop->quit();
    }
}

void CFtpView::OnJobFileFailed(CTransferJob& job, const QString& strName, const QString& strReason) {
    (void)job;
    AddTraceLine(TRACELINE_ERROR, QStringLiteral("!! %1: %2").arg(strName, strReason));
}

int CFtpView::AddEntry(const CFileStatus& entry) {
    auto pItem = std::make_unique<CFileItem>();
    pItem->m_strName = entry.m_szFullName;
    pItem->m_nSize = entry.m_size;
    pItem->m_nModified = entry.m_mtime;
    pItem->m_bFolder = (entry.m_attribute & FILE_ATTRIBUTE_FOLDER) != 0;
    const QString strName = Utf8(pItem->m_strName);
    Model()->AddItem(std::move(pItem));
    return PlaceInOrder(strName);
}

int CFtpView::UpdateEntry(const QString& strName, const QString& strNewName, std::int64_t nSize,
                          const std::int64_t* pTime) {
    const int nRow = Model()->FindItem(NamePart(strName));
    CFileItem* pItem = Model()->ItemAt(nRow);
    if (pItem == nullptr)
        return -1;
    pItem->m_strName = strNewName.toStdString();
    if (nSize >= 0)
        pItem->m_nSize = static_cast<std::uint64_t>(nSize);
    if (pTime != nullptr)
        pItem->m_nModified = *pTime;
    Model()->RefreshItem(nRow);
    return PlaceInOrder(strNewName);
}

int CFtpView::RemoveEntry(const QString& strName) {
    const QString strPart = NamePart(strName);
    const int nRow = Model()->FindItem(strPart);
    if (nRow >= 0)
        Model()->RemoveItem(strPart);
    return nRow;
}

void CFtpView::OnNewEntry(const QString& strHost, int nPort, const CFileStatus& entry) {
    if (!m_bConnected || strHost != m_strHost || nPort != m_nPort)
        return;
    const QString strPath = Utf8(entry.m_szFullName);
    const qsizetype iSlash = strPath.lastIndexOf(QLatin1Char('/'));
    if (iSlash < 0)
        return;
    const QString strFolder = iSlash == 0 ? QStringLiteral("/") : strPath.left(iSlash);
    const QString strShown = CleanRemotePath(m_strPath);
    CFileStatus row = entry;
    if (strFolder == strShown) {
        row.m_szFullName = strPath.mid(iSlash + 1).toStdString();
    } else if (strShown == QLatin1String("/") ? strFolder.size() > 1 && strFolder.startsWith(QLatin1Char('/'))
                                              : strFolder.startsWith(strShown + QLatin1Char('/'))) {
        // The first folder below the shown one on the way to the file.
        const qsizetype nSkip = strShown == QLatin1String("/") ? 1 : strShown.size() + 1;
        row.m_szFullName = strFolder.mid(nSkip).section(QLatin1Char('/'), 0, 0).toStdString();
        row.m_attribute = FILE_ATTRIBUTE_FOLDER;
        row.m_size = 0;
    } else {
        return;
    }
    const QString strName = Utf8(row.m_szFullName);
    const bool bFolder = row.m_attribute & FILE_ATTRIBUTE_FOLDER;
    if (UpdateEntry(strName, strName, bFolder ? -1 : static_cast<std::int64_t>(row.m_size), &row.m_mtime) < 0)
        AddEntry(row);
}

void CFtpView::OnSourceRemoved(const QString& strHost, int nPort, const CFileStatus& entry) {
    if (!m_bConnected || strHost != m_strHost || nPort != m_nPort)
        return;
    const QString strPath = Utf8(entry.m_szFullName);
    const qsizetype iSlash = strPath.lastIndexOf(QLatin1Char('/'));
    const QString strFolder = iSlash <= 0 ? QStringLiteral("/") : strPath.left(iSlash);
    if (iSlash >= 0 && strFolder == CleanRemotePath(m_strPath))
        RemoveEntry(strPath.mid(iSlash + 1));
}

CFtpDragData* CFtpView::MakeDragData() {
    CFileStatusArray entries = SelectedEntries();
    if (entries.empty())
        return nullptr;
    return new CFtpDragData(this, m_strPath, std::move(entries));
}

void CFtpView::OnBeginDrag() {
    RunDrag(MakeDragData(), Qt::CopyAction);
}

bool CFtpView::OnDrop(const QMimeData* pData, Qt::DropAction eAction, const QObject* pSource) {
    (void)eAction; // a drop always copies: the files stay where they came from
    if (const auto* pFtpData = qobject_cast<const CFtpDragData*>(pData)) {
        CFtpView* pFrom = pFtpData->Source();
        return pFrom != nullptr && pFrom != this && pSource != this && pFrom->DropInto(*this, *pFtpData);
    }
    const QStringList arrPaths = LocalPathsOf(pData);
    return !arrPaths.isEmpty() && m_bConnected && StartUpload(arrPaths);
}

bool CFtpView::DropInto(CFileView& target, const CFtpDragData& data) {
    if (auto* pFtp = qobject_cast<CFtpView*>(&target))
        return pFtp->StartRelay(SideAt(data.Folder()), data.Entries());
    return StartJob(DownloadRecord(SideAt(data.Folder()), data.Entries(), target.GetLocation().toStdString(),
                                   false, JobSettings())) != nullptr;
}

QList<QUrl> CFtpView::FetchForDrop(const QString& strFolder, const CFileStatusArray& entries) {
    if (m_pDropJob != nullptr)
        return {}; // one at a time: a second request comes from inside the first one's wait
    int nError = 0;
    std::string strLocal;
    if (!PrivateTempFolder().MakeSubfolder(strLocal, nError)) {
        ShowLastErrorMessage(nError);
        return {};
    }
    QList<QUrl> arrUrls;
    for (const CFileStatus& entry : entries) {
        std::string strPath;
        if (CPrivateFolder::PathFor(strLocal, entry.m_szFullName, strPath))
            arrUrls.push_back(QUrl::fromLocalFile(Utf8(strPath)));
    }
    m_bDropJobDone = false;
    m_bDropJobSucceeded = false;
    m_pDropJob = StartJob(FetchRecord(SideAt(strFolder), entries, strLocal, JobSettings()), true);
    if (m_pDropJob == nullptr)
        return {};
    // The window keeps painting; the modal progress dialog with its Cancel is all the user can use.
    const QPointer<CFtpView> pSelf(this);
    QEventLoop loop;
    m_pDropLoop = &loop;
    if (!m_bDropJobDone)
        loop.exec();
    if (!pSelf)
        return {};
    m_pDropLoop = nullptr;
    m_pDropJob = nullptr;
    if (!m_bDropJobSucceeded)
        return {};
    QList<QUrl> arrFetched;
    for (const QUrl& url : arrUrls) {
        if (QFileInfo::exists(url.toLocalFile()))
            arrFetched.push_back(url);
    }
    return arrFetched;
}

void CFtpView::contextMenuEvent(QContextMenuEvent* pEvent) {
    const CFileItem* pFirst = Model()->ItemAt(FirstSelectedRow());
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ftpContextMenu"));
    if (pFirst == nullptr) {
        QMenu* pView = menu.addMenu(tr("檢視(&V)"));
        pView->setObjectName(QStringLiteral("viewMenu"));
        AddViewStyleItems(pView, [this] { return this; });
        menu.addSeparator();
        menu.addAction(m_pNewFolderAction);
    } else if (pFirst->m_bFolder) {
        menu.addAction(m_pBrowseAction);
        menu.addSeparator();
        menu.addAction(m_pCopyAction);
        menu.addAction(m_pDeleteAction);
        menu.addAction(m_pMoveAction);
        menu.addSeparator();
        menu.addAction(m_pPropertiesAction);
    } else {
        menu.addAction(m_pCopyAction);
        menu.addAction(m_pMoveAction);
        menu.addAction(m_pDeleteAction);
        menu.addSeparator();
        menu.addAction(m_pPropertiesAction);
    }
    menu.exec(pEvent->globalPos());
}
