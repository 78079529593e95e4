#include "dialogs/ProgressAnimation.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// About 236 by 25 dialog units at the usual dialog font.
constexpr int kWidth = 354;
constexpr int kHeight = 38;

void DrawFolder(QPainter& painter, const QRectF& rc) {
    const qreal nTab = rc.height() * 0.2;
    QPainterPath back;
    back.moveTo(rc.left(), rc.top() + nTab);
    back.lineTo(rc.left(), rc.top() + 2);
    back.lineTo(rc.left() + 2, rc.top());
    back.lineTo(rc.left() + rc.width() * 0.4, rc.top());
    back.lineTo(rc.left() + rc.width() * 0.5, rc.top() + nTab);
    back.closeSubpath();
    painter.setPen(QPen(QColor(0xb0, 0x80, 0x10), 1));
    painter.setBrush(QColor(0xe8, 0xb8, 0x30));
    painter.drawPath(back);
    painter.drawRoundedRect(QRectF(rc.left(), rc.top() + nTab, rc.width(), rc.height() - nTab), 2, 2);
    painter.setBrush(QColor(0xf8, 0xd8, 0x60));
    painter.drawRoundedRect(QRectF(rc.left(), rc.top() + nTab * 1.8, rc.width(), rc.height() - nTab * 1.8), 2,
                            2);
}

void DrawCloud(QPainter& painter, const QRectF& rc) {
    const qreal w = rc.width();
    const qreal h = rc.height();
    QPainterPath cloud;
    cloud.addEllipse(QRectF(rc.left(), rc.top() + h * 0.4, w * 0.45, h * 0.6));
    cloud.addEllipse(QRectF(rc.left() + w * 0.2, rc.top() + h * 0.05, w * 0.5, h * 0.75));
    cloud.addEllipse(QRectF(rc.left() + w * 0.5, rc.top() + h * 0.3, w * 0.5, h * 0.7));
    cloud.addRect(QRectF(rc.left() + w * 0.2, rc.top() + h * 0.6, w * 0.6, h * 0.4));
    // The parts overlap; winding fill makes their union one outline.
    cloud.setFillRule(Qt::WindingFill);
    painter.setPen(QPen(QColor(0x30, 0x70, 0xb0), 1));
    painter.setBrush(QColor(0xa8, 0xd0, 0xf0));
    painter.drawPath(cloud.simplified());
}

void DrawDocument(QPainter& painter, const QRectF& rc) {
    const qreal nFold = rc.width() * 0.35;
    QPainterPath page;
    page.moveTo(rc.topLeft());
    page.lineTo(rc.right() - nFold, rc.top());
    page.lineTo(rc.right(), rc.top() + nFold);
    page.lineTo(rc.bottomRight());
    page.lineTo(rc.bottomLeft());
    page.closeSubpath();
    painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
    painter.setBrush(Qt::white);
    painter.drawPath(page);
    painter.setPen(QPen(QColor(0x80, 0x80, 0xc0), 1));
    for (int nLine = 1; nLine <= 3; ++nLine) {
        const qreal y = rc.top() + nFold + nLine * (rc.height() - nFold) / 4.5;
        painter.drawLine(QPointF(rc.left() + 2, y), QPointF(rc.right() - 2, y));
    }
}

} // namespace

CProgressAnimation::CProgressAnimation(EProgressAnimation eKind, QWidget* pParent)
    : QWidget(pParent), m_eKind(eKind) {
    setFixedSize(kWidth, kHeight);
    m_timer.setInterval(kFrameIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &CProgressAnimation::OnTimer);
}

void CProgressAnimation::SetFrame(int nFrame) {
    m_nFrame = ((nFrame % kFrameCount) + kFrameCount) % kFrameCount;
    update();
}

QSize CProgressAnimation::sizeHint() const {
    return {kWidth, kHeight};
}

void CProgressAnimation::OnTimer() {
    SetFrame(m_nFrame + 1);
}

void CProgressAnimation::showEvent(QShowEvent* pEvent) {
    QWidget::showEvent(pEvent);
    m_timer.start();
}

void CProgressAnimation::hideEvent(QHideEvent* pEvent) {
    m_timer.stop();
    QWidget::hideEvent(pEvent);
}

void CProgressAnimation::paintEvent(QPaintEvent* pEvent) {
    (void)pEvent;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal nIconH = height() - 6.0;
    const qreal nIconW = nIconH * 1.35;
    const QRectF rcLeft(8, 3, nIconW, nIconH);
    const QRectF rcRight(width() - 8 - nIconW, 3, nIconW, nIconH);
    const bool bDownload = m_eKind == EProgressAnimation::Download;
    if (bDownload) {
        DrawCloud(painter, rcLeft);
        DrawFolder(painter, rcRight);
    } else {
        DrawFolder(painter, rcLeft);
        DrawCloud(painter, rcRight);
    }

    // The document always leaves the source on the left and lands in the target on the right; the
    // kind decides which picture stands where.
    const qreal t = static_cast<qreal>(m_nFrame) / (kFrameCount - 1);
    const qreal nDocH = height() * 0.5;
    const qreal nDocW = nDocH * 0.75;
    const qreal xStart = rcLeft.center().x() - nDocW / 2;
    const qreal xEnd = rcRight.center().x() - nDocW / 2;
    const qreal yBase = height() - nDocH - 4;
    const qreal x = xStart + (xEnd - xStart) * t;
    const qreal y = yBase - std::sin(std::numbers::pi * t) * (yBase - 1);
    DrawDocument(painter, QRectF(x, y, nDocW, nDocH));
}
