#include "frame/TraceBar.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

// The line shown while the handle is dragged: a halftone strip over the parent frame, an
// inverted tracker; it takes no mouse events, so the drag goes on under it.
class CTrackerLine : public QWidget {
public:
    explicit CTrackerLine(QWidget* pParent) : QWidget(pParent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QStringLiteral("traceTracker"));
    }

protected:
    void paintEvent(QPaintEvent* pEvent) override {
        (void)pEvent;
        QPainter painter(this);
        QColor clrShade = palette().color(QPalette::Shadow);
        clrShade.setAlpha(80);
        painter.fillRect(rect(), clrShade);
        painter.fillRect(rect(), QBrush(palette().color(QPalette::Shadow), Qt::Dense4Pattern));
    }
};

namespace {

// Draws a row as an owner-drawn list does: the highlight colours when selected, grey text
// when the list is disabled, else the row's own colour; one line, vertically centred.
class CColorRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* pPainter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool bEnabled = (option.state & QStyle::State_Enabled) != 0;
        const bool bSelected = (option.state & QStyle::State_Selected) != 0;
        const QPalette::ColorGroup group =
            !bEnabled ? QPalette::Disabled
                      : ((option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive);
        pPainter->save();
        if (bSelected)
            pPainter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        QColor clrText;
        if (bSelected)
            clrText = option.palette.color(group, QPalette::HighlightedText);
        else if (!bEnabled)
            clrText = option.palette.color(QPalette::Disabled, QPalette::Text);
        else {
            const QVariant color = index.data(Qt::ForegroundRole);
            clrText =
                color.isValid() ? color.value<QBrush>().color() : option.palette.color(group, QPalette::Text);
        }
        pPainter->setPen(clrText);
        pPainter->setFont(option.font);
        pPainter->drawText(option.rect.adjusted(3, 0, -3, 0),
                           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                           index.data(Qt::DisplayRole).toString());
        if ((option.state & QStyle::State_HasFocus) != 0) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.backgroundColor =
                option.palette.color(group, bSelected ? QPalette::Highlight : QPalette::Base);
            const QWidget* pWidget = option.widget;
            QStyle* pStyle = pWidget != nullptr ? pWidget->style() : nullptr;
            if (pStyle != nullptr)
                pStyle->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, pPainter, pWidget);
        }
        pPainter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* pList = qobject_cast<const CColorListBox*>(option.widget);
        const int nHeight = pList != nullptr ? pList->RowHeight() : option.fontMetrics.height() + 2;
        return {option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 6, nHeight};
    }
};

} // namespace

CColorListBox::CColorListBox(QWidget* pParent) : QListWidget(pParent) {
    setFrameShape(QFrame::NoFrame);
    // Lines are selected to be copied: a range with Shift, more with Ctrl.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setItemDelegate(new CColorRowDelegate(this));
}

namespace {

bool IsCopyKey(const QKeyEvent* pKey) {
    return pKey->matches(QKeySequence::Copy) ||
           (pKey->key() == Qt::Key_Insert && pKey->modifiers() == Qt::ControlModifier);
}

} // namespace

QString CColorListBox::SelectedText() const {
    QStringList arrLines;
    for (int nRow = 0; nRow < count(); ++nRow) {
        if (item(nRow)->isSelected())
            arrLines.push_back(item(nRow)->text());
    }
    return arrLines.join(QLatin1Char('\n'));
}

void CColorListBox::CopySelection() {
    const QString strText = SelectedText();
    if (!strText.isEmpty())
        QGuiApplication::clipboard()->setText(strText);
}

bool CColorListBox::event(QEvent* pEvent) {
    // Ctrl+C here copies the trace, not the window's files.
    if (pEvent->type() == QEvent::ShortcutOverride && IsCopyKey(static_cast<QKeyEvent*>(pEvent))) {
        pEvent->accept();
        return true;
    }
    return QListWidget::event(pEvent);
}

void CColorListBox::keyPressEvent(QKeyEvent* pEvent) {
    if (IsCopyKey(pEvent)) {
        CopySelection();
        pEvent->accept();
        return;
    }
    QListWidget::keyPressEvent(pEvent);
}

void CColorListBox::contextMenuEvent(QContextMenuEvent* pEvent) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("traceMenu"));
    QAction* pCopy = menu.addAction(tr("複製(&C)"), this, &CColorListBox::CopySelection);
    pCopy->setObjectName(QStringLiteral("copyTraceAction"));
    pCopy->setEnabled(!selectedItems().isEmpty());
    menu.exec(pEvent->globalPos());
}

int CColorListBox::AddString(const QString& strText, const QColor& clr) {
    auto* pItem = new QListWidgetItem(strText, this);
    pItem->setForeground(clr);
    return row(pItem);
}

QColor CColorListBox::RowColor(int nRow) const {
    const QListWidgetItem* pItem = item(nRow);
    return pItem != nullptr ? pItem->foreground().color() : QColor();
}

int CColorListBox::RowHeight() const {
    return fontMetrics().height() + 2;
}

CTraceBar::CTraceBar(QWidget* pParent) : QWidget(pParent), m_pList(new CColorListBox(this)) {
    setObjectName(QStringLiteral("traceBar"));
    m_pList->setObjectName(QStringLiteral("traceList"));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
    setAutoFillBackground(false);
    // Move events without a button, for the sizing cursor over the handle.
    setMouseTracking(true);
    m_pList->setGeometry(0, kBorderRows, width(), qMax(0, height() - kBorderRows));
}

CTraceBar::~CTraceBar() {
    delete m_pTracker.data();
}

void CTraceBar::AddLine(const QString& strText, const QColor& clr) {
    while (m_pList->count() >= kMaxLines)
        delete m_pList->takeItem(0);
    // The new line becomes the current one, which the list follows, without being drawn selected: a
    // selection is the user's (lines picked to copy them), and stays while new lines come.
    const int nRow = m_pList->AddString(strText, clr);
    m_pList->setCurrentRow(nRow, QItemSelectionModel::NoUpdate);
    m_pList->scrollToItem(m_pList->item(nRow));
}

int CTraceBar::LineCount() const {
    return m_pList->count();
}

QString CTraceBar::LineText(int nLine) const {
    const QListWidgetItem* pItem = m_pList->item(nLine);
    return pItem != nullptr ? pItem->text() : QString();
}

QColor CTraceBar::LineColor(int nLine) const {
    return m_pList->RowColor(nLine);
}

void CTraceBar::Clear() {
    m_pList->clear();
}

void CTraceBar::SetHeight(int nHeight) {
    nHeight = qMax(nHeight, kMinHeight);
    if (nHeight == m_nHeight)
        return;
    m_nHeight = nHeight;
    updateGeometry();
}

QSize CTraceBar::sizeHint() const {
    return {0, m_nHeight};
}

QSize CTraceBar::minimumSizeHint() const {
    return {0, kMinHeight};
}

bool CTraceBar::IsInHandle(const QPoint& pt) {
    return pt.y() >= 0 && pt.y() < kHandleRows;
}

void CTraceBar::paintEvent(QPaintEvent* pEvent) {
    (void)pEvent;
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Button));
    // The border strip, row by row: face, highlight, face three times, shadow, dark shadow.
    const QPalette::ColorRole arrRows[kBorderRows] = {QPalette::Button, QPalette::Light,  QPalette::Button,
                                                      QPalette::Button, QPalette::Button, QPalette::Dark,
                                                      QPalette::Shadow};
    for (int nRow = 0; nRow < kBorderRows; ++nRow)
        painter.fillRect(QRect(0, nRow, width(), 1), pal.color(arrRows[nRow]));
}

void CTraceBar::resizeEvent(QResizeEvent* pEvent) {
    QWidget::resizeEvent(pEvent);
    m_pList->setGeometry(0, kBorderRows, width(), qMax(0, height() - kBorderRows));
}

void CTraceBar::mousePressEvent(QMouseEvent* pEvent) {
    if (m_bTracking) {
        pEvent->accept();
        return;
    }
    const QPoint pt = pEvent->position().toPoint();
    if (pEvent->button() == Qt::LeftButton && IsInHandle(pt)) {
        m_bTracking = true;
        m_rcTracker = QRect(0, 0, width(), kHandleRows);
        ShowTracker();
        pEvent->accept();
        return;
    }
    // Rows 4 to 6 and other buttons: nothing.
    QWidget::mousePressEvent(pEvent);
}

void CTraceBar::mouseMoveEvent(QMouseEvent* pEvent) {
    const QPoint pt = pEvent->position().toPoint();
    if (!m_bTracking) {
        if (IsInHandle(pt))
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        QWidget::mouseMoveEvent(pEvent);
        return;
    }
    if ((pEvent->buttons() & Qt::LeftButton) == 0) {
        // The release went elsewhere: the grab was lost.
        OnCaptureLost();
        return;
    }
    // The tracker follows the mouse with its middle row; the drag moves it by the difference.
    const int nMid = (m_rcTracker.top() + m_rcTracker.top() + m_rcTracker.height()) / 2;
    if (pt.y() != nMid) {
        m_rcTracker.translate(0, pt.y() - nMid);
        ShowTracker();
    }
    pEvent->accept();
}

void CTraceBar::mouseReleaseEvent(QMouseEvent* pEvent) {
    if (!m_bTracking || pEvent->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(pEvent);
        return;
    }
    m_bTracking = false;
    HideTracker();
    // Bar coordinates: a release above the bar (a negative row) makes it taller by that much, wherever
    // in the handle the drag began.
    const int nOld = m_nHeight;
    SetHeight(m_nHeight - pEvent->position().toPoint().y());
    if (!IsInHandle(pEvent->position().toPoint()))
        unsetCursor();
    if (m_nHeight != nOld)
        emit HeightChanged(m_nHeight);
    pEvent->accept();
}

void CTraceBar::OnCaptureLost() {
    if (!m_bTracking)
        return;
    m_bTracking = false;
    HideTracker();
    unsetCursor();
}

void CTraceBar::hideEvent(QHideEvent* pEvent) {
    OnCaptureLost();
    QWidget::hideEvent(pEvent);
}

void CTraceBar::changeEvent(QEvent* pEvent) {
    if (pEvent->type() == QEvent::ActivationChange && !isActiveWindow())
        OnCaptureLost();
    QWidget::changeEvent(pEvent);
}

void CTraceBar::leaveEvent(QEvent* pEvent) {
    if (!m_bTracking)
        unsetCursor();
    QWidget::leaveEvent(pEvent);
}

void CTraceBar::ShowTracker() {
    // Drawn over the parent frame, so that it can follow the mouse above
    // the bar. A splitter would take a new child for a pane of its own: there the bar draws it itself.
    QWidget* pHost = parentWidget();
    if (pHost == nullptr || qobject_cast<QSplitter*>(pHost) != nullptr)
        pHost = this;
    if (m_pTracker == nullptr || m_pTracker->parentWidget() != pHost) {
        delete m_pTracker.data();
        m_pTracker = new CTrackerLine(pHost);
    }
    // The tracker is drawn shrunk by one pixel on every side.
    const QRect rc = m_rcTracker.adjusted(1, 1, -1, -1);
    m_pTracker->setGeometry(QRect(mapTo(pHost, rc.topLeft()), rc.size()));
    m_pTracker->raise();
    m_pTracker->show();
}

void CTraceBar::HideTracker() {
    delete m_pTracker.data();
    m_pTracker = nullptr;
}
