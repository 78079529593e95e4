#include "frame/TitleBar.h"

#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTitleBar>

namespace {

// Space left of the icon and on either side of the text.
constexpr int kMargin = 5;

QColor Mix(const QColor& a, const QColor& b, double dB) {
    const double dA = 1.0 - dB;
    return QColor::fromRgbF(static_cast<float>(a.redF() * dA + b.redF() * dB),
                            static_cast<float>(a.greenF() * dA + b.greenF() * dB),
                            static_cast<float>(a.blueF() * dA + b.blueF() * dB));
}

} // namespace

CTitleBar::CTitleBar(QWidget* pParent) : QWidget(pParent) {
    // A press hands the focus to the pane's list; the bar must not keep it.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    UpdateHeight();
}

void CTitleBar::SetActive(bool bActive) {
    if (m_bActive == bActive)
        return;
    m_bActive = bActive;
    update();
}

void CTitleBar::SetText(const QString& strText) {
    if (m_strText == strText)
        return;
    m_strText = strText;
    setToolTip(strText);
    update();
}

void CTitleBar::SetIcon(const QIcon& icon) {
    m_icon = icon;
    update();
}

int CTitleBar::CaptionHeight() const {
    QStyleOptionTitleBar option;
    option.initFrom(this);
    option.titleBarFlags = Qt::Window;
    option.titleBarState = Qt::WindowNoState;
    return style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, this);
}

void CTitleBar::UpdateHeight() {
    setFixedHeight(CaptionHeight());
    updateGeometry();
}

QSize CTitleBar::sizeHint() const {
    return {0, CaptionHeight()};
}

QSize CTitleBar::minimumSizeHint() const {
    return {0, CaptionHeight()};
}

QFont CTitleBar::CaptionFont() const {
    QFont font = this->font();
    font.setBold(true);
    return font;
}

QRect CTitleBar::TextRect() const {
    QRect rc = rect().adjusted(kMargin, 0, -kMargin, -1);
    if (!m_icon.isNull()) {
        const int nIcon = qMin(16, height() - 4);
        rc.setLeft(rc.left() + nIcon + kMargin);
    }
    return rc;
}

QString CTitleBar::ShownText() const {
    return QFontMetrics(CaptionFont()).elidedText(m_strText, Qt::ElideMiddle, qMax(0, TextRect().width()));
}

void CTitleBar::paintEvent(QPaintEvent* pEvent) {
    (void)pEvent;
    QPainter painter(this);
    const QPalette& pal = palette();
    const QRect rc = rect();

    // Like a caption with a gradient: the active one in the highlight colours, an inactive one muted
    // towards the window colour, so that the active pane stands out at a glance.
    QColor clrLeft, clrRight, clrText, clrLine;
    if (m_bActive) {
        const QColor clrHighlight = pal.color(QPalette::Active, QPalette::Highlight);
        clrLeft = clrHighlight.darker(115);
        clrRight = Mix(clrHighlight, pal.color(QPalette::Active, QPalette::Base), 0.35);
        clrText = pal.color(QPalette::Active, QPalette::HighlightedText);
        clrLine = clrHighlight.darker(150);
    } else {
        const QColor clrWindow = pal.color(QPalette::Active, QPalette::Window);
        clrLeft = Mix(clrWindow, pal.color(QPalette::Active, QPalette::Dark), 0.40);
        clrRight = Mix(clrWindow, pal.color(QPalette::Active, QPalette::Dark), 0.12);
        clrText = Mix(pal.color(QPalette::Active, QPalette::WindowText), clrWindow, 0.30);
        clrLine = pal.color(QPalette::Active, QPalette::Mid);
    }
    QLinearGradient gradient(rc.topLeft(), rc.topRight());
    gradient.setColorAt(0.0, clrLeft);
    gradient.setColorAt(1.0, clrRight);
    painter.fillRect(rc, gradient);
    // The bottom border that separates the caption from the rows under it.
    painter.fillRect(QRect(rc.left(), rc.bottom(), rc.width(), 1), clrLine);

    const QRect rcText = TextRect();
    if (!m_icon.isNull()) {
        const int nIcon = qMin(16, height() - 4);
        const QRect rcIcon(kMargin, (height() - 1 - nIcon) / 2, nIcon, nIcon);
        m_icon.paint(&painter, rcIcon, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
    painter.setFont(CaptionFont());
    painter.setPen(clrText);
    painter.drawText(rcText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ShownText());
}

void CTitleBar::mousePressEvent(QMouseEvent* pEvent) {
    if (pEvent->button() == Qt::LeftButton || pEvent->button() == Qt::RightButton) {
        emit Pressed();
        pEvent->accept();
        return;
    }
    QWidget::mousePressEvent(pEvent);
}

void CTitleBar::changeEvent(QEvent* pEvent) {
    if (pEvent->type() == QEvent::FontChange || pEvent->type() == QEvent::StyleChange)
        UpdateHeight();
    QWidget::changeEvent(pEvent);
}
