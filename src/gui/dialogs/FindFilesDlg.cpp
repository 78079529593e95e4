#include "dialogs/FindFilesDlg.h"

#include "dialogs/FindResultsModel.h"
#include "util/Format.h"
#include "util/ShellHelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <cerrno>
#include <system_error>

namespace {

QString Count(std::uint64_t nCount) {
    return QString::fromStdString(FormatNumber(nCount));
}

} // namespace

CFindFilesDlg::CFindFilesDlg(QWidget* pParent)
    : QDialog(pParent), m_pModel(new CFindResultsModel(this)),
      m_pNames(new QLineEdit(QStringLiteral("*"), this)), m_pFolder(new QLineEdit(this)),
      m_pSubfolders(new QCheckBox(tr("包含子資料夾(&S)"), this)),
      m_pButtons(new QDialogButtonBox(Qt::Vertical, this)),
      m_pStart(m_pButtons->addButton(tr("開始搜尋(&F)"), QDialogButtonBox::ActionRole)),
      m_pStop(m_pButtons->addButton(tr("停止(&P)"), QDialogButtonBox::ActionRole)),
      m_pResults(new QTreeView(this)), m_pStatus(new QLabel(this)), m_pBusy(new QProgressBar(this)),
      m_pMenu(new QMenu(this)), m_pOpenAction(new QAction(tr("開啟(&O)"), this)),
      m_pShowFolderAction(new QAction(tr("開啟所在資料夾(&F)"), this)) {
    setObjectName(QStringLiteral("findFilesDlg"));
    setWindowTitle(tr("尋找檔案"));
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);

    m_pNames->setObjectName(QStringLiteral("names"));
    m_pNames->setToolTip(tr("以分號分隔的名稱樣式，例如 *.txt;*.log"));
    m_pFolder->setObjectName(QStringLiteral("folder"));
    m_pSubfolders->setObjectName(QStringLiteral("subfolders"));
    m_pSubfolders->setChecked(true);
    auto* pNamesLabel = new QLabel(tr("名稱(&N)："), this);
    pNamesLabel->setObjectName(QStringLiteral("namesLabel"));
    pNamesLabel->setBuddy(m_pNames);
    auto* pFolderLabel = new QLabel(tr("搜尋位置(&L)："), this);
    pFolderLabel->setObjectName(QStringLiteral("folderLabel"));
    pFolderLabel->setBuddy(m_pFolder);

    auto* pBrowse = new QPushButton(tr("瀏覽(&B)..."), this);
    pBrowse->setObjectName(QStringLiteral("browse"));
    pBrowse->setAutoDefault(false);
    connect(pBrowse, &QPushButton::clicked, this, &CFindFilesDlg::OnBrowse);

    m_pStart->setObjectName(QStringLiteral("start"));
    m_pStart->setDefault(true);
    connect(m_pStart, &QPushButton::clicked, this, &CFindFilesDlg::StartSearch);
    m_pStop->setObjectName(QStringLiteral("stop"));
    m_pStop->setAutoDefault(false);
    connect(m_pStop, &QPushButton::clicked, this, &CFindFilesDlg::StopSearch);
    QPushButton* pClose = m_pButtons->addButton(QDialogButtonBox::Close);
    pClose->setObjectName(QStringLiteral("close"));
    pClose->setAutoDefault(false);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &CFindFilesDlg::reject);
    connect(m_pFolder, &QLineEdit::textChanged, this, &CFindFilesDlg::UpdateControls);

    m_pResults->setObjectName(QStringLiteral("results"));
    m_pResults->setModel(m_pModel);
    m_pResults->setRootIsDecorated(false);
    m_pResults->setItemsExpandable(false);
    m_pResults->setUniformRowHeights(true);
    m_pResults->setAllColumnsShowFocus(true);
    m_pResults->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* pHeader = m_pResults->header();
    pHeader->setStretchLastSection(false);
    pHeader->resizeSection(FINDRESULT_COLUMN_NAME, 200);
    pHeader->resizeSection(FINDRESULT_COLUMN_FOLDER, 300);
    pHeader->resizeSection(FINDRESULT_COLUMN_SIZE, 90);
    // As wide as a long date of the locale needs (31 December 2026, 23:59 UTC).
    CFileItem sampleDate;
    sampleDate.m_nModified = 1798761540;
    pHeader->resizeSection(
        FINDRESULT_COLUMN_MODIFIED,
        m_pResults->fontMetrics().horizontalAdvance(m_pModel->Texts().DateText(sampleDate)) + 24);
    // No column chosen: the rows stay in the order found until a heading is clicked.
    pHeader->setSortIndicator(-1, Qt::AscendingOrder);
    m_pResults->setSortingEnabled(true);
    m_pResults->installEventFilter(this);
    connect(m_pResults, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { OpenRow(index.row()); });
    m_pResults->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pResults, &QTreeView::customContextMenuRequested, this, &CFindFilesDlg::OnContextMenu);

    m_pMenu->setObjectName(QStringLiteral("resultMenu"));
    m_pOpenAction->setObjectName(QStringLiteral("openAction"));
    m_pShowFolderAction->setObjectName(QStringLiteral("showFolderAction"));
    connect(m_pOpenAction, &QAction::triggered, this, &CFindFilesDlg::OpenCurrent);
    connect(m_pShowFolderAction, &QAction::triggered, this, &CFindFilesDlg::ShowCurrentFolder);
    m_pMenu->addAction(m_pOpenAction);
    m_pMenu->addAction(m_pShowFolderAction);
    m_pMenu->setDefaultAction(m_pOpenAction);

    m_pStatus->setObjectName(QStringLiteral("status"));
    m_pStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pBusy->setObjectName(QStringLiteral("busy"));
    m_pBusy->setRange(0, 0);
    m_pBusy->setTextVisible(false);
    m_pBusy->setFixedWidth(120);
    m_pBusy->setMaximumHeight(m_pStatus->sizeHint().height());
    m_pBusy->hide();

    auto* pGrid = new QGridLayout;
    pGrid->addWidget(pNamesLabel, 0, 0);
    pGrid->addWidget(m_pNames, 0, 1, 1, 2);
    pGrid->addWidget(pFolderLabel, 1, 0);
    pGrid->addWidget(m_pFolder, 1, 1);
    pGrid->addWidget(pBrowse, 1, 2);
    pGrid->addWidget(m_pSubfolders, 2, 1, 1, 2);
    pGrid->setColumnStretch(1, 1);

    auto* pTop = new QHBoxLayout;
    pTop->addLayout(pGrid, 1);
    pTop->addSpacing(8);
    pTop->addWidget(m_pButtons);

    auto* pStatusRow = new QHBoxLayout;
    pStatusRow->addWidget(m_pStatus, 1);
    pStatusRow->addWidget(m_pBusy);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pTop);
    pLayout->addWidget(m_pResults, 1);
    pLayout->addLayout(pStatusRow);
    resize(780, 500);

    m_updateTimer.setSingleShot(true);
    connect(&m_updateTimer, &QTimer::timeout, this, &CFindFilesDlg::UpdateList);
    m_sinceUpdate.start();

    m_pNames->setFocus();
    m_pNames->selectAll();
    UpdateControls();
    UpdateStatus();
}

CFindFilesDlg::~CFindFilesDlg() {
    // The worker's callbacks post to this window: it must have ended before the window goes.
    m_find.Stop();
}

void CFindFilesDlg::SetFolder(const QString& strFolder) {
    m_pFolder->setText(strFolder);
}

QString CFindFilesDlg::Folder() const {
    return m_pFolder->text();
}

void CFindFilesDlg::StartSearch() {
    if (m_eState != EState::Idle || m_pFolder->text().trimmed().isEmpty())
        return;
    m_updateTimer.stop();
    m_arrPending.clear();
    m_pModel->Clear();
    m_bEnded = false;

    SFindRequest request;
    request.m_strFolder = m_pFolder->text().trimmed().toStdString();
    request.m_strPatterns = m_pNames->text().toStdString();
    request.m_bSubfolders = m_pSubfolders->isChecked();
    // The worker only posts: a batch, then the end, each a queued call to this window's thread.
    const bool bStarted = m_find.Start(
        std::move(request),
        [this](std::vector<SFoundEntry> arrBatch) {
            QMetaObject::invokeMethod(
                this, [this, arrBatch = std::move(arrBatch)]() mutable { OnFound(std::move(arrBatch)); },
                Qt::QueuedConnection);
        },
        [this](const SFindSummary& summary) {
            QMetaObject::invokeMethod(
                this, [this, summary] { OnDone(summary); }, Qt::QueuedConnection);
        });
    if (!bStarted) {
        ShowLastErrorMessage(EAGAIN);
        return;
    }
    m_eState = EState::Searching;
    UpdateControls();
    UpdateStatus();
}

void CFindFilesDlg::StopSearch() {
    if (m_eState != EState::Searching)
        return;
    // Not waited for here: the end comes as the last queued call, and Start stays off until then.
    m_find.Cancel();
    m_eState = EState::Stopping;
    UpdateControls();
}

void CFindFilesDlg::done(int nResult) {
    StopSearch();
    QDialog::done(nResult);
}

void CFindFilesDlg::OnBrowse() {
    const QString strFolder =
        BrowseForFolder(this, BrowseForFolderTitle(), m_pFolder->text(), m_browseOptions);
    if (!strFolder.isEmpty())
        m_pFolder->setText(strFolder);
}

void CFindFilesDlg::OnFound(std::vector<SFoundEntry> arrBatch) {
    if (m_arrPending.empty())
        m_arrPending = std::move(arrBatch);
    else
        m_arrPending.insert(m_arrPending.end(), std::make_move_iterator(arrBatch.begin()),
                            std::make_move_iterator(arrBatch.end()));
    if (m_updateTimer.isActive())
        return;
    const qint64 nWait = kUpdateIntervalMs - m_sinceUpdate.elapsed();
    if (nWait <= 0)
        UpdateList();
    else
        m_updateTimer.start(static_cast<int>(nWait));
}

void CFindFilesDlg::OnDone(const SFindSummary& summary) {
    m_find.Wait(); // it has posted its last call, so this is at most a moment
    m_summary = summary;
    m_bEnded = true;
    m_eState = EState::Idle;
    m_updateTimer.stop();
    UpdateList();
    UpdateControls();
}

void CFindFilesDlg::UpdateList() {
    m_sinceUpdate.restart();
    if (!m_arrPending.empty()) {
        std::vector<SFoundEntry> arrEntries;
        arrEntries.swap(m_arrPending);
        m_pModel->Append(std::move(arrEntries));
    }
    UpdateStatus();
}

void CFindFilesDlg::UpdateControls() {
    m_pStart->setEnabled(m_eState == EState::Idle && !m_pFolder->text().trimmed().isEmpty());
    m_pStop->setEnabled(m_eState == EState::Searching);
    m_pBusy->setVisible(m_eState != EState::Idle);
}

void CFindFilesDlg::UpdateStatus() {
    const std::uint64_t nShown = static_cast<std::uint64_t>(m_pModel->rowCount());
    if (m_bEnded && m_summary.m_nFolders == 0 && m_summary.m_nUnreadable > 0) {
        // Not even the start folder could be read.
        m_pStatus->setText(
            tr("無法搜尋 %1：%2")
                .arg(QString::fromStdString(m_summary.m_strFirstUnreadable),
                     QString::fromStdString(std::system_category().message(m_summary.m_nFirstError))));
        m_pStatus->setToolTip({});
        return;
    }
    QString strText = tr("找到 %1 個檔案").arg(Count(nShown));
    QString strTip;
    if (m_bEnded && m_summary.m_nUnreadable > 0) {
        strText += tr("，%1 個資料夾無法讀取").arg(Count(m_summary.m_nUnreadable));
        strTip = tr("無法讀取 %1：%2")
                     .arg(QString::fromStdString(m_summary.m_strFirstUnreadable),
                          QString::fromStdString(std::system_category().message(m_summary.m_nFirstError)));
    }
    if (m_bEnded && m_summary.m_bCancelled)
        strText += tr("（已停止）");
    m_pStatus->setText(strText);
    m_pStatus->setToolTip(strTip);
}

int CFindFilesDlg::CurrentRow() const {
    const QModelIndex index = m_pResults->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void CFindFilesDlg::OpenRow(int nRow) {
    const SFindResultRow* pRow = m_pModel->RowAt(nRow);
    if (pRow == nullptr)
        return;
    const QString strPath = m_pModel->PathAt(nRow);
    // A folder is opened where a file manager opens it: in the pane, not in another program.
    if (pRow->m_bFolder) {
        emit ShowFolder(strPath);
        return;
    }
    if (!OpenWithDesktop(strPath))
        ShowOpenFailedMessage(this, strPath);
}

void CFindFilesDlg::OpenCurrent() {
    OpenRow(CurrentRow());
}

void CFindFilesDlg::ShowCurrentFolder() {
    const int nRow = CurrentRow();
    if (const SFindResultRow* pRow = m_pModel->RowAt(nRow))
        emit ShowFolder(m_pModel->FolderAt(nRow), QString::fromStdString(pRow->m_strName));
}

void CFindFilesDlg::OnContextMenu(const QPoint& pos) {
    const QModelIndex index = m_pResults->indexAt(pos);
    if (!index.isValid())
        return;
    m_pResults->setCurrentIndex(index);
    m_pMenu->popup(m_pResults->viewport()->mapToGlobal(pos));
}

bool CFindFilesDlg::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pWatched == m_pResults && pEvent->type() == QEvent::KeyPress) {
        const int nKey = static_cast<QKeyEvent*>(pEvent)->key();
        // Enter opens the row; it must not reach the dialog, whose default button would search again.
        if (nKey == Qt::Key_Return || nKey == Qt::Key_Enter) {
            OpenCurrent();
            return true;
        }
    }
    return QDialog::eventFilter(pWatched, pEvent);
}
