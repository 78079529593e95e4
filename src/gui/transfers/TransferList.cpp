#include "transfers/TransferList.h"

#include "transfer/DownloadThread.h"
#include "transfer/UploadThread.h"
#include "util/Format.h"
#include "util/Utf8.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString DurationText(double dSeconds) {
    const auto nSeconds = static_cast<long long>(dSeconds + 0.5);
    return QStringLiteral("%1:%2:%3")
        .arg(nSeconds / 3600)
        .arg(nSeconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(nSeconds % 60, 2, 10, QLatin1Char('0'));
}

QString DirectionText(EJobKind eKind, bool bMove) {
    switch (eKind) {
    case EJobKind::Download:
        return bMove ? CTransferListModel::tr("搬移（下載）") : CTransferListModel::tr("下載");
    case EJobKind::Upload:
        return bMove ? CTransferListModel::tr("搬移（上傳）") : CTransferListModel::tr("上傳");
    case EJobKind::Relay:
        return bMove ? CTransferListModel::tr("伺服器間搬移") : CTransferListModel::tr("伺服器間複製");
    }
    return {};
}

QString FilesText(std::uint64_t nDone, std::uint64_t nTotal) {
    return QStringLiteral("%1 / %2").arg(nDone).arg(nTotal);
}

QString BytesText(std::uint64_t nDone, std::uint64_t nTotal, int nPercent) {
    return QStringLiteral("%1 / %2 (%3%)")
        .arg(Utf8(FormatSizeKB(nDone)), Utf8(FormatSizeKB(nTotal)))
        .arg(nPercent);
}

QString SpeedText(double dSpeed) {
    return CTransferListModel::tr("%1/秒").arg(Utf8(FormatSizeKB(static_cast<std::uint64_t>(dSpeed))));
}

} // namespace

CTransferListModel::CTransferListModel(CTransferJobs& jobs, QObject* pParent)
    : QAbstractTableModel(pParent), m_jobs(jobs), m_pRefresh(new QTimer(this)) {
    connect(&jobs, &CTransferJobs::JobAdded, this, &CTransferListModel::OnJobAdded);
    connect(&jobs, &CTransferJobs::JobStarted, this, [this](CTransferJob* pJob) { ChangedRow(RowOf(pJob)); });
    connect(&jobs, &CTransferJobs::JobTrace, this, &CTransferListModel::OnJobTrace);
    connect(&jobs, &CTransferJobs::JobEnded, this, &CTransferListModel::OnJobEnded);
    connect(&jobs, &CTransferJobs::JobsReordered, this, &CTransferListModel::OnJobsReordered);
    // Jobs started before the list was made.
    for (const auto& pJob : jobs.Jobs())
        OnJobAdded(pJob.get());
    m_pRefresh->setInterval(kRefreshInterval);
    connect(m_pRefresh, &QTimer::timeout, this, &CTransferListModel::Refresh);
    m_pRefresh->start();
}

int CTransferListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CTransferListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

bool CTransferListModel::IsFinished(EJobState eState) {
    return eState == EJobState::Done || eState == EJobState::Failed || eState == EJobState::Cancelled;
}

QString CTransferListModel::StateText(EJobState eState) {
    switch (eState) {
    case EJobState::Waiting:
        return tr("等待中");
    case EJobState::Connecting:
        return tr("連線中");
    case EJobState::Running:
        return tr("傳輸中");
    case EJobState::Done:
        return tr("完成");
    case EJobState::Failed:
        return tr("失敗");
    case EJobState::Cancelled:
        return tr("已取消");
    }
    return {};
}

QVariant CTransferListModel::data(const QModelIndex& index, int nRole) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const STransferRow& row = Row(index.row());
    if (nRole == Qt::ToolTipRole)
        return row.strResult.isEmpty() ? QVariant() : QVariant(row.strResult);
    if (nRole == Qt::TextAlignmentRole && index.column() >= Files)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (nRole != Qt::DisplayRole)
        return {};
    const SProgress& progress = row.progress;
    const bool bRunning = row.eState == EJobState::Running;
    switch (index.column()) {
    case Direction:
        return DirectionText(row.eKind, row.bMove);
    case Source:
        return row.strSource;
    case Target:
        return row.strTarget;
    case State:
        return StateText(row.eState);
    case Files:
        if (progress.nTotalFiles == 0)
            return {};
        return FilesText(progress.nDoneFiles, progress.nTotalFiles);
    case Bytes:
        if (progress.nTotalBytes == 0)
            return {};
        return BytesText(progress.nDoneBytes, progress.nTotalBytes, progress.nPercent);
    case Speed:
        if (!bRunning || row.speed.dSpeed <= 0)
            return {};
        return SpeedText(row.speed.dSpeed);
    case TimeLeft:
        if (!bRunning || row.speed.dSpeed <= 0 || progress.nTotalBytes < progress.nDoneBytes)
            return {};
        return DurationText(static_cast<double>(progress.nTotalBytes - progress.nDoneBytes) /
                            row.speed.dSpeed);
    default:
        return {};
    }
}

QStringList CTransferListModel::WidestTexts(int nColumn) {
    // Figures of a large job: 99,999 files, 10 GiB, 100 MiB a second, a day and more to go.
    constexpr std::uint64_t kBytes = 10ULL << 30;
    QStringList arrTexts;
    switch (nColumn) {
    case Direction:
        for (EJobKind eKind : {EJobKind::Download, EJobKind::Upload, EJobKind::Relay})
            for (bool bMove : {false, true})
                arrTexts.append(DirectionText(eKind, bMove));
        break;
    case State:
        for (EJobState eState : {EJobState::Waiting, EJobState::Connecting, EJobState::Running,
                                 EJobState::Done, EJobState::Failed, EJobState::Cancelled})
            arrTexts.append(StateText(eState));
        break;
    case Files:
        arrTexts.append(FilesText(99999, 99999));
        break;
    case Bytes:
        arrTexts.append(BytesText(kBytes, kBytes, 100));
        break;
    case Speed:
        arrTexts.append(SpeedText(100.0 * 1024 * 1024));
        break;
    case TimeLeft:
        arrTexts.append(DurationText(99 * 3600 + 59 * 60 + 59));
        break;
    default:
        break;
    }
    return arrTexts;
}

QVariant CTransferListModel::headerData(int nSection, Qt::Orientation orientation, int nRole) const {
    if (orientation != Qt::Horizontal || nRole != Qt::DisplayRole)
        return {};
    switch (nSection) {
    case Direction:
        return tr("方向");
    case Source:
        return tr("來源");
    case Target:
        return tr("目的地");
    case State:
        return tr("狀態");
    case Files:
        return tr("檔案");
    case Bytes:
        return tr("大小");
    case Speed:
        return tr("速度");
    case TimeLeft:
        return tr("剩餘時間");
    default:
        return {};
    }
}

int CTransferListModel::RowOf(const CTransferJob* pJob) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].pJob == pJob && pJob != nullptr)
            return static_cast<int>(i);
    return -1;
}

void CTransferListModel::OnJobAdded(CTransferJob* pJob) {
    if (RowOf(pJob) >= 0)
        return;
    STransferRow row;
    row.pJob = pJob;
    row.eKind = pJob->Kind();
    const STransferDescription& description = pJob->Description();
    row.bMove = description.bMove;
    row.strSource = description.strSource;
    row.strTarget = description.strTarget;
    row.strTargetLocation = description.strTargetLocation;
    row.eState = pJob->State();
    row.speed.Start(std::chrono::steady_clock::now());
    const int nRow = rowCount();
    beginInsertRows({}, nRow, nRow);
    m_rows.push_back(std::move(row));
    endInsertRows();
}

void CTransferListModel::OnJobTrace(CTransferJob* pJob, ETraceKind eKind, const QString& strText) {
    const int nRow = RowOf(pJob);
    if (nRow < 0)
        return;
    static const char* const kPrefixes[] = {"", "<< ", ">> ", "!! "};
    std::deque<QString>& trace = m_rows[static_cast<std::size_t>(nRow)].trace;
    trace.push_back(QLatin1String(kPrefixes[static_cast<int>(eKind)]) + strText);
    if (trace.size() > kTraceLines)
        trace.pop_front();
}

void CTransferListModel::OnJobEnded(CTransferJob* pJob, const QString& strResult, EJobState eState) {
    const int nRow = RowOf(pJob);
    if (nRow < 0)
        return;
    STransferRow& row = m_rows[static_cast<std::size_t>(nRow)];
    row.progress = pJob->Progress();
    row.eState = eState;
    row.strResult = strResult;
    row.trace.push_back(strResult);
    if (pJob->IsStarted() && pJob->Thread().FailedCount() > 0)
        row.pRetry = pJob->Thread().MakeRetry();
    row.pJob = nullptr;
    ChangedRow(nRow);
}

void CTransferListModel::OnJobsReordered() {
    // The places of the waiting rows are taken by the waiting jobs in their new order.
    std::vector<std::size_t> arrPlaces;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].pJob && !m_rows[i].pJob->IsStarted())
            arrPlaces.push_back(i);
    std::vector<std::size_t> arrOrder; // the rows of the waiting jobs, in the jobs' order
    for (const auto& pJob : m_jobs.Jobs()) {
        const int nRow = RowOf(pJob.get());
        if (nRow >= 0 && !pJob->IsStarted())
            arrOrder.push_back(static_cast<std::size_t>(nRow));
    }
    if (arrOrder.size() != arrPlaces.size())
        return;
    std::vector<STransferRow> arrWaiting;
    for (std::size_t nRow : arrOrder)
        arrWaiting.push_back(std::move(m_rows[nRow]));
    emit layoutAboutToBeChanged();
    for (std::size_t i = 0; i < arrPlaces.size(); ++i)
        m_rows[arrPlaces[i]] = std::move(arrWaiting[i]);
    emit layoutChanged();
}

void CTransferListModel::Refresh() {
    const auto now = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        STransferRow& row = m_rows[i];
        if (!row.pJob)
            continue;
        const EJobState eState = row.pJob->State();
        const SProgress progress = row.pJob->Progress();
        if (eState == EJobState::Running)
            row.speed.Measure(progress.nDoneBytes, now);
        if (eState != row.eState || progress.nDoneBytes != row.progress.nDoneBytes ||
            progress.nDoneFiles != row.progress.nDoneFiles ||
            progress.nTotalFiles != row.progress.nTotalFiles ||
            progress.nTotalBytes != row.progress.nTotalBytes) {
            row.eState = eState;
            row.progress = progress;
            ChangedRow(static_cast<int>(i));
        }
    }
}

void CTransferListModel::ChangedRow(int nRow) {
    if (nRow < 0 || nRow >= rowCount())
        return;
    STransferRow& row = m_rows[static_cast<std::size_t>(nRow)];
    if (row.pJob)
        row.eState = row.pJob->State();
    emit dataChanged(index(nRow, 0), index(nRow, ColumnCount - 1));
}

void CTransferListModel::ClearFinished() {
    for (int nRow = rowCount() - 1; nRow >= 0; --nRow) {
        if (!IsFinished(Row(nRow).eState))
            continue;
        beginRemoveRows({}, nRow, nRow);
        m_rows.erase(m_rows.begin() + nRow);
        endRemoveRows();
    }
}

CTransferJob* CTransferListModel::Retry(int nRow) {
    if (nRow < 0 || nRow >= rowCount())
        return nullptr;
    STransferRow& row = m_rows[static_cast<std::size_t>(nRow)];
    if (!row.pRetry)
        return nullptr;
    return m_jobs.Start(std::move(row.pRetry), nullptr);
}

CTransferListPanel::CTransferListPanel(CTransferJobs& jobs, QWidget* pParent)
    : QWidget(pParent), m_jobs(jobs), m_pModel(new CTransferListModel(jobs, this)),
      m_pView(new QTableView(this)) {
    setObjectName(QStringLiteral("transferList"));
    m_pView->setObjectName(QStringLiteral("transferView"));
    m_pView->setModel(m_pModel);
    m_pView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pView->verticalHeader()->hide();
    m_pView->verticalHeader()->setDefaultSectionSize(m_pView->fontMetrics().height() + 6);
    m_pView->setShowGrid(false);
    m_pView->setWordWrap(false);
    // The addresses take what is left; the figures as wide as the widest they show (FitColumns).
    QHeaderView* pHeader = m_pView->horizontalHeader();
    pHeader->setSectionResizeMode(QHeaderView::Interactive);
    pHeader->setSectionResizeMode(CTransferListModel::Source, QHeaderView::Stretch);
    pHeader->setSectionResizeMode(CTransferListModel::Target, QHeaderView::Stretch);
    FitColumns();

    const auto Button = [this](const QString& strText, const char* pszName, auto fnClicked) {
        auto* pButton = new QPushButton(strText, this);
        pButton->setObjectName(QLatin1String(pszName));
        pButton->setAutoDefault(false);
        connect(pButton, &QPushButton::clicked, this, fnClicked);
        return pButton;
    };
    m_pCancel = Button(tr("取消"), "cancelJob", [this] { CancelCurrent(); });
    m_pRetry = Button(tr("重試失敗的檔案"), "retryJob", [this] { RetryCurrent(); });
    m_pOpenTarget = Button(tr("開啟目的地資料夾"), "openTarget", [this] { OpenTarget(); });
    m_pTrace = Button(tr("記錄..."), "showTrace", [this] { ShowTrace(); });
    m_pUp = Button(tr("上移"), "moveUp", [this] { Move(-1); });
    m_pDown = Button(tr("下移"), "moveDown", [this] { Move(1); });
    m_pStartNow = Button(tr("立即開始"), "startNow", [this] { StartCurrentNow(); });
    m_pClearFinished = Button(tr("清除已結束的"), "clearFinished", [this] {
        m_pModel->ClearFinished();
        UpdateButtons();
    });
    m_pCancelAll = Button(tr("全部取消"), "cancelAll", [this] { CancelAll(); });

    auto* pButtons = new QHBoxLayout;
    for (QPushButton* pButton : {m_pCancel, m_pRetry, m_pOpenTarget, m_pTrace, m_pUp, m_pDown, m_pStartNow})
        pButtons->addWidget(pButton);
    pButtons->addStretch(1);
    pButtons->addWidget(m_pClearFinished);
    pButtons->addWidget(m_pCancelAll);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(2, 2, 2, 2);
    pLayout->addWidget(m_pView, 1);
    pLayout->addLayout(pButtons);

    connect(m_pView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &CTransferListPanel::UpdateButtons);
    connect(m_pModel, &QAbstractItemModel::dataChanged, this, &CTransferListPanel::UpdateButtons);
    connect(m_pModel, &QAbstractItemModel::rowsInserted, this, &CTransferListPanel::UpdateButtons);
    connect(m_pModel, &QAbstractItemModel::rowsRemoved, this, &CTransferListPanel::UpdateButtons);
    connect(m_pModel, &QAbstractItemModel::layoutChanged, this, &CTransferListPanel::UpdateButtons);
    // After the model's own handler, which has the row by then.
    connect(&m_jobs, &CTransferJobs::JobStarted, this, &CTransferListPanel::ShowStarted);
    // The newest running job of those started before the list was made.
    for (int nRow = m_pModel->rowCount() - 1; nRow >= 0; --nRow) {
        if (m_pModel->Row(nRow).pJob && m_pModel->Row(nRow).pJob->IsStarted()) {
            ShowStarted(m_pModel->Row(nRow).pJob);
            break;
        }
    }
    UpdateButtons();
}

QSize CTransferListPanel::sizeHint() const {
    const QSize hint = QWidget::sizeHint();
    const int nRows = kShownRows * m_pView->verticalHeader()->defaultSectionSize();
    const int nView = m_pView->horizontalHeader()->sizeHint().height() + nRows + 2 * m_pView->frameWidth() +
                      m_pView->horizontalScrollBar()->sizeHint().height();
    const int nRest = layout()->sizeHint().height() - m_pView->sizeHint().height();
    return {hint.width(), qMax(hint.height(), nView + nRest)};
}

void CTransferListPanel::changeEvent(QEvent* pEvent) {
    QWidget::changeEvent(pEvent);
    if (pEvent->type() == QEvent::LanguageChange || pEvent->type() == QEvent::FontChange)
        FitColumns();
}

void CTransferListPanel::FitColumns() {
    QHeaderView* pHeader = m_pView->horizontalHeader();
    const QFontMetrics cells(m_pView->font());
    const QFontMetrics heads(pHeader->font());
    // The room a cell and a header section take around their text (the style's margins, the sort mark).
    const int nCellMargin =
        2 * (m_pView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_pView) + 1);
    const int nHeadMargin = 2 * m_pView->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, pHeader);
    for (int nColumn = 0; nColumn < CTransferListModel::ColumnCount; ++nColumn) {
        const QStringList arrTexts = CTransferListModel::WidestTexts(nColumn);
        if (arrTexts.isEmpty())
            continue;
        const QString strHeader = m_pModel->headerData(nColumn, Qt::Horizontal).toString();
        int nWidth = heads.horizontalAdvance(strHeader) + nHeadMargin;
        for (const QString& strText : arrTexts)
            nWidth = qMax(nWidth, cells.horizontalAdvance(strText) + nCellMargin);
        // A little air, so that columns of figures do not run into each other.
        pHeader->resizeSection(nColumn, nWidth + cells.averageCharWidth());
    }
}

void CTransferListPanel::ShowStarted(CTransferJob* pJob) {
    // A waiting row the user picked (to move it or start it now) stays picked.
    const int nCurrent = CurrentRow();
    if (nCurrent >= 0 && nCurrent < m_pModel->rowCount()) {
        const STransferRow& current = m_pModel->Row(nCurrent);
        if (current.pJob && current.pJob != pJob && !current.pJob->IsStarted())
            return;
    }
    const int nRow = m_pModel->RowOf(pJob);
    if (nRow < 0)
        return;
    m_pView->selectRow(nRow);
    m_pView->scrollTo(m_pModel->index(nRow, 0));
}

int CTransferListPanel::CurrentRow() const {
    const QModelIndex current = m_pView->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void CTransferListPanel::UpdateButtons() {
    const int nRow = CurrentRow();
    const bool bRow = nRow >= 0 && nRow < m_pModel->rowCount();
    const STransferRow* pRow = bRow ? &m_pModel->Row(nRow) : nullptr;
    const bool bLive = pRow != nullptr && pRow->pJob;
    const bool bWaiting = bLive && pRow->eState == EJobState::Waiting;
    m_pCancel->setEnabled(bLive);
    m_pRetry->setEnabled(pRow != nullptr && pRow->pRetry != nullptr);
    m_pOpenTarget->setEnabled(pRow != nullptr && !pRow->strTargetLocation.isEmpty());
    m_pTrace->setEnabled(pRow != nullptr);
    m_pUp->setEnabled(bWaiting);
    m_pDown->setEnabled(bWaiting);
    m_pStartNow->setEnabled(bWaiting);
    bool bAnyFinished = false;
    bool bAnyLive = false;
    for (int i = 0; i < m_pModel->rowCount(); ++i) {
        bAnyFinished = bAnyFinished || CTransferListModel::IsFinished(m_pModel->Row(i).eState);
        bAnyLive = bAnyLive || m_pModel->Row(i).pJob;
    }
    m_pClearFinished->setEnabled(bAnyFinished);
    m_pCancelAll->setEnabled(bAnyLive);
}

void CTransferListPanel::CancelCurrent() {
    const int nRow = CurrentRow();
    if (nRow >= 0 && m_pModel->Row(nRow).pJob)
        m_jobs.Cancel(m_pModel->Row(nRow).pJob);
}

void CTransferListPanel::RetryCurrent() {
    if (CTransferJob* pJob = m_pModel->Retry(CurrentRow())) {
        const int nRow = m_pModel->RowOf(pJob);
        if (nRow >= 0)
            m_pView->selectRow(nRow);
    }
}

void CTransferListPanel::OpenTarget() {
    const int nRow = CurrentRow();
    if (nRow >= 0)
        emit OpenLocationRequested(m_pModel->Row(nRow).strTargetLocation);
}

void CTransferListPanel::ShowTrace() {
    const int nRow = CurrentRow();
    if (nRow < 0)
        return;
    const STransferRow& row = m_pModel->Row(nRow);
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("jobTrace"));
    dlg.setWindowTitle(tr("傳輸記錄：%1").arg(row.strSource));
    auto* pText = new QPlainTextEdit(&dlg);
    pText->setObjectName(QStringLiteral("traceText"));
    pText->setReadOnly(true);
    pText->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList lines;
    for (const QString& strLine : row.trace)
        lines.append(strLine);
    pText->setPlainText(lines.join(QLatin1Char('\n')));
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    pButtons->button(QDialogButtonBox::Close)->setDefault(true);
    connect(pButtons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* pLayout = new QVBoxLayout(&dlg);
    pLayout->addWidget(pText);
    pLayout->addWidget(pButtons);
    dlg.resize(720, 420);
    dlg.exec();
}

void CTransferListPanel::Move(int nDelta) {
    const int nRow = CurrentRow();
    if (nRow < 0 || !m_pModel->Row(nRow).pJob)
        return;
    CTransferJob* pJob = m_pModel->Row(nRow).pJob;
    m_jobs.MoveWaiting(pJob, nDelta);
    const int nNew = m_pModel->RowOf(pJob);
    if (nNew >= 0)
        m_pView->selectRow(nNew);
}

void CTransferListPanel::StartCurrentNow() {
    const int nRow = CurrentRow();
    if (nRow >= 0 && m_pModel->Row(nRow).pJob)
        m_jobs.StartNow(m_pModel->Row(nRow).pJob);
}

void CTransferListPanel::CancelAll() {
    std::vector<CTransferJob*> arrJobs;
    for (const auto& pJob : m_jobs.Jobs())
        arrJobs.push_back(pJob.get());
    // Waiting ones first: a running one that ends would start the next waiting job.
    std::stable_partition(arrJobs.begin(), arrJobs.end(),
                          [](CTransferJob* pJob) { return !pJob->IsStarted(); });
    for (CTransferJob* pJob : arrJobs)
        m_jobs.Cancel(pJob);
}
