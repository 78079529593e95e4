#include "panes/FtpView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QPalette>
#include <QTreeView>

#include <ctime>
#include <utility>
#include <vector>

namespace {

QString Utf8(const std::string& str) {
    return QString::fromStdString(str);
}

// Doubled "/" collapsed and trailing ones removed; an empty path is the root.
QString CleanRemotePath(QString strPath) {
    while (strPath.contains(QLatin1String("//")))
        strPath.replace(QLatin1String("//"), QLatin1String("/"));
    while (strPath.size() > 1 && strPath.endsWith(QLatin1Char('/')))
        strPath.chop(1);
    if (strPath.isEmpty())
        strPath = QStringLiteral("/");
    return strPath;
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

CFtpView::CFtpView(QWidget* pParent, SFtpTimeouts timeouts)
    : CFileView(pParent), m_pObserver(std::make_unique<CObserver>(*this)),
      m_pSession(std::make_unique<CFtpBrowseSession>(*m_pObserver, timeouts)) {
    setObjectName(QStringLiteral("ftpView"));
    m_strPath = QStringLiteral("/");
    m_pSession->Start();
    SetConnectedLook(false);
}

CFtpView::~CFtpView() {
    // No report may reach the pane once its members are gone.
    m_pSession->Stop();
}

bool CFtpView::ConnectToServer(const QString& strHost, const QString& strUser, const QString& strPassword,
                               int nPort, bool bPassive, const QString& strInitialFolder) {
    m_strHost = strHost;
    m_strUser = strUser;
    m_nPort = nPort;
    m_bPassive = bPassive;
    m_bConnected = false;
    m_strPath = QStringLiteral("/");
    Model()->SetItems({});
    SetConnectedLook(false);
    AddTraceLine(TRACELINE_INFO, tr("連線到： %1...").arg(strHost));

    const std::uint64_t nId =
        m_pSession->Connect(strHost.toStdString(), strUser.toStdString(), strPassword.toStdString(), nPort,
                            bPassive, strInitialFolder.toStdString());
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

QString CFtpView::GetLocation() const {
    return QStringLiteral("ftp://") + m_strHost + CleanRemotePath(m_strPath);
}

QString CFtpView::TitleText() const {
    return QStringLiteral("FTP://") + m_strHost + CleanRemotePath(m_strPath);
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
    QString strFolder = m_strPath;
    while (strFolder.endsWith(QLatin1Char('/')))
        strFolder.chop(1);
    return strFolder + QLatin1Char('/') + strName;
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
    if (pItem == nullptr || !pItem->m_bFolder)
        return; // opening files is not done here
    if (!IsParentEntry(*pItem)) {
        QueueBrowse(CleanRemotePath(GetItemPath(Utf8(pItem->m_strName))));
        return;
    }
    const QString strPath = CleanRemotePath(m_strPath);
    const qsizetype iSlash = strPath.lastIndexOf(QLatin1Char('/'));
    if (strPath == QLatin1String("/") || iSlash < 0)
        return;
    const QString strLeft = strPath.mid(iSlash + 1);
    if (const std::uint64_t nId = QueueBrowse(CleanRemotePath(strPath.left(iSlash)))) {
        m_nSelectAfterId = nId;
        m_strSelectAfter = strLeft;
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

void CFtpView::AddPending(std::uint64_t nId, EBrowseRequest eKind) {
    const bool bWasBusy = IsBusy();
    m_setPending.insert(nId);
    if (bWasBusy)
        return;
    m_strBusyText = BusyTextOf(eKind);
    SetListCursor(true);
    emit BusyChanged(true, m_strBusyText);
}

void CFtpView::RemovePending(std::uint64_t nId) {
    if (m_setPending.erase(nId) == 0 || IsBusy())
        return;
    m_strBusyText.clear();
    SetListCursor(false);
    emit BusyChanged(false, QString());
}

void CFtpView::OnRequestStarted(std::uint64_t nId, EBrowseRequest eKind) {
    m_nRunningId = nId;
    if (!m_setPending.contains(nId))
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
    RemovePending(result.nId);
    if (result.nId < m_nConnectId)
        return;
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
    Sort(m_nSortColumn);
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
