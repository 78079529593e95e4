#include "panes/FileView.h"

#include "dialogs/FilterSheet.h"
#include "panes/FtpDragData.h"
#include "settings/BivaneSettings.h"

#include <QCoreApplication>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

bool CFileView::s_bSortAscending = true;

// Edits a row's name in place for the pane, which decides whether an edit may start and what the typed
// name leads to. The model never takes the text.
class CFileNameDelegate : public QStyledItemDelegate {
public:
    explicit CFileNameDelegate(CFileView* pView) : QStyledItemDelegate(pView), m_pView(pView) {}

    QWidget* createEditor(QWidget* pParent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (!m_pView->OnBeginLabelEdit(index.row()))
            return nullptr;
        QWidget* pEditor = QStyledItemDelegate::createEditor(pParent, option, index);
        m_pView->m_bEditingLabel = true;
        pEditor->installEventFilter(m_pView);
        return pEditor;
    }

    void destroyEditor(QWidget* pEditor, const QModelIndex& index) const override {
        m_pView->m_bEditingLabel = false;
        QStyledItemDelegate::destroyEditor(pEditor, index);
    }

    void setModelData(QWidget* pEditor, QAbstractItemModel* pModel, const QModelIndex& index) const override {
        (void)pModel;
        if (auto* pEdit = qobject_cast<QLineEdit*>(pEditor))
            m_pView->OnEndLabelEdit(index.row(), pEdit->text());
    }

    // The icon styles draw the name under or beside the icon as LayOutIconItem places it, the
    // selection behind the name alone; the details style draws the name column as Qt does.
    void paint(QPainter* pPainter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto* pList = qobject_cast<const QListView*>(option.widget);
        if (pList == nullptr) {
            QStyledItemDelegate::paint(pPainter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const SIconItemLayout layout =
            LayOutIconItem(LabelPlace(pList), opt.rect, pList->iconSize(), opt.text, opt.font);
        const QStyle* pStyle = pList->style();
        const bool bSelected = (opt.state & QStyle::State_Selected) != 0;
        const QPalette::ColorGroup eGroup = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                            : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                                 : QPalette::Inactive;
        pPainter->save();
        QStyleOptionViewItem panel = opt;
        panel.rect = layout.rectLabel;
        // The whole rectangle given, not the part where the style would put a text of its own.
        panel.showDecorationSelected = true;
        pStyle->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, pPainter, pList);
        opt.icon.paint(pPainter, layout.rectIcon, Qt::AlignCenter,
                       !(opt.state & QStyle::State_Enabled) ? QIcon::Disabled
                       : bSelected                          ? QIcon::Selected
                                                            : QIcon::Normal);
        pPainter->setFont(opt.font);
        pPainter->setPen(opt.palette.color(eGroup, bSelected ? QPalette::HighlightedText : QPalette::Text));
        for (qsizetype i = 0; i < layout.arrLines.size(); ++i)
            pPainter->drawText(layout.arrLineRects[static_cast<std::size_t>(i)],
                               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, layout.arrLines[i]);
        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(opt);
            focus.rect = layout.rectLabel;
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor =
                opt.palette.color(eGroup, bSelected ? QPalette::Highlight : QPalette::Base);
            pStyle->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, pPainter, pList);
        }
        pPainter->restore();
    }

    // Every item of an icon style has the same cell, whatever its name.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (const auto* pList = qobject_cast<const QListView*>(option.widget))
            return IconItemSize(LabelPlace(pList), pList->iconSize(), option.font);
        return QStyledItemDelegate::sizeHint(option, index);
    }

    static EIconLabel LabelPlace(const QListView* pList) {
        return pList->viewMode() == QListView::IconMode ? EIconLabel::Below : EIconLabel::Beside;
    }

private:
    CFileView* m_pView;
};

namespace {

// The two views of the rows hand the start of a drag to the pane, which decides what is dragged.
template <typename View>
class CRowsView : public View {
public:
    explicit CRowsView(CFileView* pPane) : m_pPane(pPane) {
        View::setDragEnabled(true);
        View::setDragDropMode(QAbstractItemView::DragDrop);
    }

protected:
    void startDrag(Qt::DropActions supportedActions) override {
        (void)supportedActions;
        m_pPane->OnBeginDrag();
    }

private:
    CFileView* m_pPane;
};

} // namespace

CFileView::CFileView(QWidget* pParent)
    : QWidget(pParent), m_pModel(new CFileItemModel(this)),
      m_pSelection(new QItemSelectionModel(m_pModel, this)), m_pStack(new QStackedWidget(this)),
      m_pTree(new CRowsView<QTreeView>(this)), m_pList(new CRowsView<QListView>(this)) {
    // The shared direction is left as it is: a side that gets a new pane (a connect, a disconnect, a
    // drive) keeps sorting the way both sides do.
    m_pTree->setModel(m_pModel);
    m_pTree->setSelectionModel(m_pSelection);
    m_pTree->setRootIsDecorated(false);
    m_pTree->setItemsExpandable(false);
    m_pTree->setUniformRowHeights(true);
    m_pTree->setAllColumnsShowFocus(true);
    m_pTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The model's own sort() would take Qt's idea of the direction; a click goes through OnColumnClick
    // so that the shared direction decides.
    m_pTree->setSortingEnabled(false);
    QHeaderView* pHeader = m_pTree->header();
    pHeader->setSectionsClickable(true);
    pHeader->setSortIndicatorShown(true);
    pHeader->setStretchLastSection(false);
    for (int nColumn = 0; nColumn < FILEVIEW_COLUMN_COUNT; ++nColumn)
        pHeader->resizeSection(nColumn, CFileItemModel::ColumnWidth(nColumn));
    // The date column is as wide as a date of the locale needs, when that is more than its usual
    // width: a locale with month names would otherwise show every date cut short.
    CFileItem sampleDate;
    sampleDate.m_nModified = 1798761540; // 31 December 2026, 23:59 UTC: long day and month
    const int nDateWidth = m_pTree->fontMetrics().horizontalAdvance(m_pModel->DateText(sampleDate)) + 16;
    if (nDateWidth > pHeader->sectionSize(FILEVIEW_COLUMN_MODIFIED))
        pHeader->resizeSection(FILEVIEW_COLUMN_MODIFIED, nDateWidth);
    connect(pHeader, &QHeaderView::sectionClicked, this, &CFileView::OnColumnClick);
    // The name takes what the other columns leave, so that the columns fill the pane (FitColumns).
    connect(m_pModel, &QAbstractItemModel::modelReset, this, &CFileView::FitColumns);
    connect(m_pModel, &QAbstractItemModel::rowsInserted, this, &CFileView::FitColumns);
    connect(pHeader, &QHeaderView::sectionResized, this, [this](int nColumn) {
        if (nColumn != FILEVIEW_COLUMN_NAME)
            FitNameColumn();
    });

    m_pList->setModel(m_pModel);
    m_pList->setSelectionModel(m_pSelection);
    m_pList->setModelColumn(FILEVIEW_COLUMN_NAME);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setUniformItemSizes(true);

    m_pStack->addWidget(m_pList);
    m_pStack->addWidget(m_pTree);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pStack);

    m_pTree->installEventFilter(this);
    m_pList->installEventFilter(this);
    // Drags start and drops land on the rows: the viewports' events come here first.
    for (QAbstractItemView* pView :
         {static_cast<QAbstractItemView*>(m_pTree), static_cast<QAbstractItemView*>(m_pList)}) {
        pView->viewport()->installEventFilter(this);
        pView->viewport()->setAcceptDrops(true);
    }
    // A delegate for each view: a view connects to its delegate's commitData and closeEditor, so a
    // shared one would hand the editor of one view to the other as well, which Qt logs as a foreign
    // editor each time a name is confirmed.
    m_pTree->setItemDelegateForColumn(FILEVIEW_COLUMN_NAME, new CFileNameDelegate(this));
    m_pList->setItemDelegate(new CFileNameDelegate(this));
    // A click on the name of a row that is already selected starts the rename, as in desktop file
    // managers; whether the pane allows it is OnBeginLabelEdit's answer.
    m_pTree->setEditTriggers(QAbstractItemView::SelectedClicked);
    m_pList->setEditTriggers(QAbstractItemView::SelectedClicked);
    // A double click on a row opens it as Enter does; the click before it has selected the row.
    for (QAbstractItemView* pView :
         {static_cast<QAbstractItemView*>(m_pTree), static_cast<QAbstractItemView*>(m_pList)}) {
        connect(pView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            if (!m_bEditingLabel && IsRowSelected(index.row()))
                OpenSelectedItem();
        });
    }
    SetShowSelAlways(false);
    SetViewStyle(FILEVIEW_ID_DETAILS);
    SetSortHeader(m_nSortColumn);
}

CFileView::~CFileView() = default;

QWidget* CFileView::ActiveView() const {
    return m_pStack->currentWidget();
}

SIconItemLayout CFileView::IconItemLayout(int nRow) const {
    const QModelIndex index = m_pModel->index(nRow, FILEVIEW_COLUMN_NAME);
    if (ActiveView() != m_pList || !index.isValid())
        return {};
    return LayOutIconItem(CFileNameDelegate::LabelPlace(m_pList), m_pList->visualRect(index),
                          m_pList->iconSize(), index.data().toString(), m_pList->font());
}

void CFileView::SetSortHeader(int nColumn) {
    m_pTree->header()->setSortIndicator(nColumn, s_bSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CFileView::Sort(int nColumn) {
    SetSortHeader(nColumn);
    m_nSortColumn = nColumn;
    m_pModel->Sort(nColumn, s_bSortAscending);
}

int CFileView::PlaceInOrder(const QString& strName) {
    // The selection and the current row follow their records through the sort.
    m_pModel->Sort(m_nSortColumn, s_bSortAscending);
    return m_pModel->FindItem(strName);
}

void CFileView::OnColumnClick(int nColumn) {
    s_bSortAscending = nColumn != m_nSortColumn || !s_bSortAscending;
    Sort(nColumn);
}

void CFileView::SetViewStyle(unsigned nID) {
    switch (nID) {
    case FILEVIEW_ID_SMALLICON:
    case FILEVIEW_ID_LARGEICON: {
        const bool bLarge = nID == FILEVIEW_ID_LARGEICON;
        const int nIcon = bLarge ? 32 : 16;
        m_pList->setViewMode(bLarge ? QListView::IconMode : QListView::ListMode);
        // Small icons run in rows, left to right, as large icons do; only the icon size differs.
        m_pList->setFlow(QListView::LeftToRight);
        m_pList->setWrapping(true);
        m_pList->setResizeMode(QListView::Adjust);
        m_pList->setMovement(QListView::Static);
        m_pList->setIconSize(QSize(nIcon, nIcon));
        m_pStack->setCurrentWidget(m_pList);
        m_nViewStyle = bLarge ? 1 : 0;
        UpdateIconGrid();
        break;
    }
    case FILEVIEW_ID_LIST:
        m_pList->setViewMode(QListView::ListMode);
        m_pList->setFlow(QListView::TopToBottom);
        m_pList->setWrapping(true);
        m_pList->setResizeMode(QListView::Adjust);
        m_pList->setIconSize(QSize(16, 16));
        m_pStack->setCurrentWidget(m_pList);
        m_nViewStyle = 2;
        UpdateIconGrid();
        break;
    case FILEVIEW_ID_DETAILS:
        m_pStack->setCurrentWidget(m_pTree);
        m_nViewStyle = 3;
        break;
    case FILEVIEW_ID_ARRANGE:
        if (m_nViewStyle <= 1)
            m_pList->doItemsLayout();
        break;
    default:
        break;
    }
    // A view mode or a movement turns the list view's own drag and drop off; the pane's stays on.
    m_pList->setDragEnabled(true);
    m_pList->viewport()->setAcceptDrops(true);
}

void CFileView::UpdateIconGrid() {
    // A cell of the same size for every item, so that the names line up whatever their lengths.
    m_pList->setGridSize(
        IconItemSize(CFileNameDelegate::LabelPlace(m_pList), m_pList->iconSize(), m_pList->font()));
}

void CFileView::OnChangeView() {
    // Indexed by the current style 0..3: small -> list, large -> small, list -> details,
    // details -> large.
    static constexpr unsigned arrNext[] = {FILEVIEW_ID_LIST, FILEVIEW_ID_SMALLICON, FILEVIEW_ID_DETAILS,
                                           FILEVIEW_ID_LARGEICON};
    SetViewStyle(arrNext[m_nViewStyle]);
}

bool CFileView::IsConsidered(const CFileItem& item, bool bFolders) const {
    return !item.m_bFolder || bFolders;
}

bool CFileView::IsRowSelected(int nRow) const {
    // The name decides: the icon styles show and select the name column alone, the details style
    // whole rows.
    return m_pSelection->isSelected(m_pModel->index(nRow, FILEVIEW_COLUMN_NAME));
}

void CFileView::SelectMatching(const QString& strPatterns) {
    const std::string strList = strPatterns.toStdString();
    for (int nRow = 0; nRow < m_pModel->rowCount(); ++nRow) {
        const CFileItem* pItem = m_pModel->ItemAt(nRow);
        if (!IsConsidered(*pItem, m_bSelectFolders) || !MatchPatternList(pItem->m_strName, strList, false))
            continue;
        const QModelIndex index = m_pModel->index(nRow, 0);
        m_pSelection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        m_pSelection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    DeselectParentEntry();
}

void CFileView::UnselectMatching(const QString& strPatterns) {
    const std::string strList = strPatterns.toStdString();
    for (int nRow = 0; nRow < m_pModel->rowCount(); ++nRow) {
        if (MatchPatternList(m_pModel->ItemAt(nRow)->m_strName, strList, false))
            m_pSelection->select(m_pModel->index(nRow, 0),
                                 QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    DeselectParentEntry();
}

void CFileView::OnInvertSelection() {
    for (int nRow = 0; nRow < m_pModel->rowCount(); ++nRow) {
        if (!IsConsidered(*m_pModel->ItemAt(nRow), m_bSelectFolders))
            continue;
        const QModelIndex index = m_pModel->index(nRow, 0);
        if (IsRowSelected(nRow)) {
            m_pSelection->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        } else {
            m_pSelection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            m_pSelection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        }
    }
    DeselectParentEntry();
}

void CFileView::DeselectParentEntry() {
    const int nRow = m_pModel->FindItem(QStringLiteral(".."));
    if (nRow >= 0)
        m_pSelection->select(m_pModel->index(nRow, 0),
                             QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

bool CFileView::AskPattern(QString& strPatterns) {
    QDialog dlg(this);
    dlg.setWindowTitle(QCoreApplication::translate("CFileView", "選擇檔案"));
    auto* pLayout = new QVBoxLayout(&dlg);
    auto* pLabel = new QLabel(QCoreApplication::translate("CFileView", "過濾條件(&F)："), &dlg);
    // The edit starts with "*.*" every time, whatever was typed last.
    auto* pEdit = new QLineEdit(QStringLiteral("*.*"), &dlg);
    pEdit->selectAll();
    pLabel->setBuddy(pEdit);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    pButtons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    pLayout->addWidget(pLabel);
    pLayout->addWidget(pEdit);
    pLayout->addWidget(pButtons);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    strPatterns = pEdit->text();
    return true;
}

void CFileView::OnGroupSelect() {
    QString strPatterns;
    if (AskPattern(strPatterns))
        SelectMatching(strPatterns);
}

void CFileView::OnGroupUnselect() {
    QString strPatterns;
    if (AskPattern(strPatterns))
        UnselectMatching(strPatterns);
}

void CFileView::OnUpOneLevel() {
    const int nRow = m_pModel->FindItem(QStringLiteral(".."));
    if (nRow < 0)
        return;
    m_pSelection->setCurrentIndex(m_pModel->index(nRow, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    OpenSelectedItem();
}

std::vector<int> CFileView::SelectedRows() const {
    // By ranges, not by index: a selection of every row of a large folder holds a handful of them.
    std::vector<int> arrRows;
    for (const QItemSelectionRange& range : m_pSelection->selection()) {
        if (range.left() > FILEVIEW_COLUMN_NAME || range.right() < FILEVIEW_COLUMN_NAME)
            continue;
        for (int nRow = range.top(); nRow <= range.bottom(); ++nRow)
            arrRows.push_back(nRow);
    }
    std::sort(arrRows.begin(), arrRows.end());
    arrRows.erase(std::unique(arrRows.begin(), arrRows.end()), arrRows.end());
    return arrRows;
}

int CFileView::FirstSelectedRow() const {
    const std::vector<int> arrRows = SelectedRows();
    return arrRows.empty() ? -1 : arrRows.front();
}

bool CFileView::OnUpdateItemCommand() const {
    const CFileItem* pItem = m_pModel->ItemAt(FirstSelectedRow());
    return pItem != nullptr && !IsParentEntry(*pItem);
}

void CFileView::SelectOnly(int nRow) {
    const QModelIndex index = m_pModel->index(nRow, 0);
    if (!index.isValid())
        return;
    m_pSelection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (auto* pView = qobject_cast<QAbstractItemView*>(ActiveView()))
        pView->scrollTo(index);
}

void CFileView::ApplySettings(const CBivaneSettings& settings) {
    SetShowSelAlways(settings.m_bShowSelAlways);
    m_bConfirmCopy = settings.m_bConfirmCopy;
    m_bConfirmMove = settings.m_bConfirmMove;
    m_bConfirmDelete = settings.m_bConfirmDelete;
    m_bSelectFolders = settings.m_bSelectFolders;
}

void CFileView::SetShowSelAlways(bool bShow) {
    // Qt draws the selection of a view without the focus in the inactive colours; without the option
    // those are made the plain ones, so the selection is hidden until the pane has the focus again.
    for (QAbstractItemView* pView :
         {static_cast<QAbstractItemView*>(m_pTree), static_cast<QAbstractItemView*>(m_pList)}) {
        QPalette palette = pView->palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         bShow ? palette.color(QPalette::Active, QPalette::Highlight)
                               : palette.color(QPalette::Inactive, QPalette::Base));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         bShow ? palette.color(QPalette::Active, QPalette::HighlightedText)
                               : palette.color(QPalette::Inactive, QPalette::Text));
        pView->setPalette(palette);
    }
}

void CFileView::EditLabel(int nRow) {
    auto* pView = qobject_cast<QAbstractItemView*>(ActiveView());
    const QModelIndex index = m_pModel->index(nRow, FILEVIEW_COLUMN_NAME);
    if (pView == nullptr || !index.isValid())
        return;
    pView->setFocus();
    pView->scrollTo(index);
    pView->edit(index);
}

QAction* CFileView::NewAction(const char* pszName, const QString& strText, const QKeySequence& shortcut) {
    auto* pAction = new QAction(strText, this);
    pAction->setObjectName(QLatin1String(pszName));
    // Shown in the pane's menu; the key itself belongs to the window, which sends it to the active pane.
    pAction->setShortcut(shortcut);
    pAction->setShortcutContext(Qt::WidgetShortcut);
    return pAction;
}

void AddViewStyleItems(QMenu* pMenu, std::function<CFileView*()> fnPane) {
    const std::pair<QString, unsigned> arrStyles[] = {
        {QCoreApplication::translate("CFileView", "大圖示(&G)"), FILEVIEW_ID_LARGEICON},
        {QCoreApplication::translate("CFileView", "小圖示(&M)"), FILEVIEW_ID_SMALLICON},
        {QCoreApplication::translate("CFileView", "清單(&L)"), FILEVIEW_ID_LIST},
        {QCoreApplication::translate("CFileView", "詳細資料(&D)"), FILEVIEW_ID_DETAILS},
    };
    // One of the four at a time, drawn as radio items.
    auto* pGroup = new QActionGroup(pMenu);
    for (const auto& [strText, nID] : arrStyles) {
        QAction* pStyle =
            pMenu->addAction(strText, pMenu, [fnPane, nID = nID] { fnPane()->SetViewStyle(nID); });
        pStyle->setCheckable(true);
        pGroup->addAction(pStyle);
        QObject::connect(pMenu, &QMenu::aboutToShow, pStyle, [fnPane, pStyle, nID = nID] {
            pStyle->setChecked(fnPane()->GetViewStyle() == static_cast<int>(nID - FILEVIEW_ID_SMALLICON));
        });
        // A menu already open, as the pane's own, shows the state at once.
        pStyle->setChecked(fnPane()->GetViewStyle() == static_cast<int>(nID - FILEVIEW_ID_SMALLICON));
    }
}

void CFileView::OnEditFilter() {
    if (EditFilter(this, m_filter))
        Refresh();
}

void CFileView::RunDrag(QMimeData* pData, Qt::DropAction eDefault) {
    if (pData == nullptr)
        return;
    auto* pDrag = new QDrag(this);
    pDrag->setMimeData(pData);
    pDrag->exec(Qt::CopyAction | Qt::MoveAction, eDefault);
}

Qt::DropAction CFileView::OnDragOver(const QMimeData* pData, Qt::KeyboardModifiers modifiers,
                                     const QObject* pSource) const {
    if (pData == nullptr || pSource == this || (!pData->hasUrls() && !pData->hasFormat(kFtpItemsMimeType)))
        return Qt::IgnoreAction;
    return (modifiers & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction;
}

bool CFileView::HandleDragEvent(QEvent* pEvent) {
    switch (pEvent->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* pDrag = static_cast<QDragMoveEvent*>(pEvent);
        const Qt::DropAction eAction = OnDragOver(pDrag->mimeData(), pDrag->modifiers(), pDrag->source());
        if (eAction == Qt::IgnoreAction || !(pDrag->possibleActions() & eAction)) {
            pDrag->ignore();
        } else {
            pDrag->setDropAction(eAction);
            pDrag->accept();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* pDrop = static_cast<QDropEvent*>(pEvent);
        const Qt::DropAction eAction = OnDragOver(pDrop->mimeData(), pDrop->modifiers(), pDrop->source());
        if (eAction != Qt::IgnoreAction && OnDrop(pDrop->mimeData(), eAction, pDrop->source())) {
            pDrop->setDropAction(eAction);
            pDrop->accept();
        } else {
            pDrop->ignore();
        }
        return true;
    }
    default:
        return false;
    }
}

void CFileView::FitColumns() {
    // As wide as the widest type of the rows in view, when the name keeps its usual width beside it;
    // never narrower than usual. Only the rows shown: a type is looked up when it is first shown.
    const QFontMetrics fm(m_pTree->font());
    const QModelIndex top = m_pTree->indexAt(QPoint(0, 0));
    const int nFirst = top.isValid() ? top.row() : 0;
    const int nRows =
        std::min(m_pModel->rowCount(), nFirst + m_pTree->viewport()->height() / fm.height() + 1);
    int nWidest = 0;
    for (int nRow = nFirst; nRow < nRows; ++nRow)
        nWidest = std::max(
            nWidest,
            fm.horizontalAdvance(m_pModel->data(m_pModel->index(nRow, FILEVIEW_COLUMN_TYPE)).toString()));
    // The cell's margins on both sides, and a little air before the next column.
    const int nWanted = nWidest +
                        2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_pTree) + 1) +
                        fm.averageCharWidth();
    QHeaderView* pHeader = m_pTree->header();
    const int nRoom = m_pTree->viewport()->width() - pHeader->sectionSize(FILEVIEW_COLUMN_SIZE) -
                      pHeader->sectionSize(FILEVIEW_COLUMN_MODIFIED) -
                      CFileItemModel::ColumnWidth(FILEVIEW_COLUMN_NAME);
    pHeader->resizeSection(FILEVIEW_COLUMN_TYPE, std::max(CFileItemModel::ColumnWidth(FILEVIEW_COLUMN_TYPE),
                                                          std::min(nWanted, nRoom)));
    FitNameColumn();
}

void CFileView::FitNameColumn() {
    // At once rather than as a stretched section, which the header sizes only later: a row scrolled to
    // right after a resize must already have its width. Never narrower than usual (a scroll bar then).
    QHeaderView* pHeader = m_pTree->header();
    int nOthers = 0;
    for (int nColumn = 0; nColumn < FILEVIEW_COLUMN_COUNT; ++nColumn)
        nOthers += nColumn == FILEVIEW_COLUMN_NAME ? 0 : pHeader->sectionSize(nColumn);
    pHeader->resizeSection(FILEVIEW_COLUMN_NAME, std::max(CFileItemModel::ColumnWidth(FILEVIEW_COLUMN_NAME),
                                                          m_pTree->viewport()->width() - nOthers));
}

bool CFileView::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pWatched == m_pList && pEvent->type() == QEvent::FontChange)
        UpdateIconGrid();
    if (pWatched == m_pTree->viewport() && pEvent->type() == QEvent::Resize)
        FitColumns();
    if (pWatched == m_pTree->viewport() || pWatched == m_pList->viewport()) {
        if (HandleDragEvent(pEvent))
            return true;
        return QWidget::eventFilter(pWatched, pEvent);
    }
    if (m_bEditingLabel && pWatched != m_pTree && pWatched != m_pList &&
        pEvent->type() == QEvent::ShortcutOverride) {
        // The name editor takes every key while it is open, the window's shortcuts included.
        pEvent->accept();
        return true;
    }
    if ((pWatched == m_pTree || pWatched == m_pList) && pEvent->type() == QEvent::FocusIn) {
        // Given the focus without a current row (rows came into an empty listing by an upload or a
        // new folder), Qt would make the first row current and leave it unselected, and the item
        // commands would not see the row the user sees focused. It is selected too, as after a
        // listing; a click that gives the focus selects its own row.
        if (static_cast<QFocusEvent*>(pEvent)->reason() != Qt::MouseFocusReason &&
            !m_pSelection->currentIndex().isValid() && !m_pSelection->hasSelection() &&
            m_pModel->rowCount() > 0)
            m_pSelection->setCurrentIndex(m_pModel->index(0, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        emit FocusGained(this);
    }
    if ((pWatched == m_pTree || pWatched == m_pList) && pEvent->type() == QEvent::KeyPress &&
        !m_bEditingLabel) {
        auto* pKey = static_cast<QKeyEvent*>(pEvent);
        switch (pKey->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OpenSelectedItem();
            return true;
        case Qt::Key_Backspace:
            OnUpOneLevel();
            return true;
        case Qt::Key_F2:
            if (!(pKey->modifiers() & Qt::ControlModifier)) {
                BeginRename();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(pWatched, pEvent);
}
