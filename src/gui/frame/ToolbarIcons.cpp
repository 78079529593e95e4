#include "frame/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {

// Mid-tone fills with a darker edge of the same hue: a picture keeps its outline on a white toolbar
// and on a dark one. Paper is the one light fill; its grey edge carries it on light palettes.
constexpr QRgb kPaper = 0xfffcfcfc;
constexpr QRgb kPaperEdge = 0xff6e7781;
constexpr QRgb kPaperLine = 0xffa9b3be;
constexpr QRgb kFolder = 0xfff3b73a;
constexpr QRgb kFolderBack = 0xffd99a1e;
constexpr QRgb kFolderEdge = 0xffa26f0c;
constexpr QRgb kBlue = 0xff3584e4;
constexpr QRgb kBlueEdge = 0xff1f5fae;
constexpr QRgb kBlueLight = 0xffcfe2f8;
constexpr QRgb kGreen = 0xff2fa44f;
constexpr QRgb kGreenEdge = 0xff1e7337;
constexpr QRgb kRed = 0xffe0443e;
constexpr QRgb kRedEdge = 0xffa5261f;
constexpr QRgb kMetal = 0xff9aa3ad;
constexpr QRgb kMetalEdge = 0xff5f6a76;
constexpr QRgb kOrange = 0xfff08a24;

QColor Rgb(QRgb c) {
    return QColor::fromRgba(c);
}

// Draws on the grid of one design size (16 or 24). Boxes are pixel-exact fills; slanted and round
// shapes are antialiased paths whose straight edges lie on pixel boundaries.
class CIconCanvas {
public:
    CIconCanvas(QPainter& painter, int nSize) : m_painter(painter), m_nSize(nSize) {}

    bool Large() const { return m_nSize >= 24; }
    // The value for the design size: nSmall on the 16 grid, nLarge on the 24 grid.
    template <typename T>
    T Pick(T nSmall, T nLarge) const {
        return Large() ? nLarge : nSmall;
    }

    void Fill(int x, int y, int w, int h, QRgb c) { m_painter.fillRect(QRect(x, y, w, h), Rgb(c)); }

    // A one-pixel edge without its corner pixels (a softened corner) around a fill.
    void Box(int x, int y, int w, int h, QRgb fill, QRgb edge) {
        Fill(x + 1, y + 1, w - 2, h - 2, fill);
        Fill(x + 1, y, w - 2, 1, edge);
        Fill(x + 1, y + h - 1, w - 2, 1, edge);
        Fill(x, y + 1, 1, h - 2, edge);
        Fill(x + w - 1, y + 1, 1, h - 2, edge);
    }

    void Path(const QPainterPath& path, QRgb fill) {
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(Rgb(fill));
        m_painter.drawPath(path);
        m_painter.restore();
    }

    void Polygon(std::initializer_list<QPointF> points, QRgb fill) {
        QPainterPath path;
        bool bFirst = true;
        for (const QPointF& pt : points) {
            if (bFirst)
                path.moveTo(pt);
            else
                path.lineTo(pt);
            bFirst = false;
        }
        path.closeSubpath();
        Path(path, fill);
    }

    void Line(QPointF from, QPointF to, qreal nWidth, QRgb c, Qt::PenCapStyle cap = Qt::RoundCap) {
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.setPen(QPen(Rgb(c), nWidth, Qt::SolidLine, cap));
        m_painter.drawLine(from, to);
        m_painter.restore();
    }

    // An arrow from x0 to x1 along the line y = cy, pointing to x1 (or to x0 when x1 < x0), with a
    // shaft 2 * nShaft high and a 45-degree head 2 * nHead high.
    void HorizontalArrow(qreal x0, qreal x1, qreal cy, qreal nShaft, qreal nHead, QRgb fill) {
        const qreal d = x1 > x0 ? 1 : -1;
        const qreal xHead = x1 - d * nHead;
        Polygon({{x0, cy - nShaft},
                 {xHead, cy - nShaft},
                 {xHead, cy - nHead},
                 {x1, cy},
                 {xHead, cy + nHead},
                 {xHead, cy + nShaft},
                 {x0, cy + nShaft}},
                fill);
    }

    // The same standing upright, pointing to y1.
    void VerticalArrow(qreal y0, qreal y1, qreal cx, qreal nShaft, qreal nHead, QRgb fill) {
        const qreal d = y1 > y0 ? 1 : -1;
        const qreal yHead = y1 - d * nHead;
        Polygon({{cx - nShaft, y0},
                 {cx - nShaft, yHead},
                 {cx - nHead, yHead},
                 {cx, y1},
                 {cx + nHead, yHead},
                 {cx + nShaft, yHead},
                 {cx + nShaft, y0}},
                fill);
    }

    // An arrow of `edge` with an inner arrow of `fill` one pixel inside it (45-degree heads move
    // in by the square root of two at their tips).
    void OutlinedVerticalArrow(qreal y0, qreal y1, qreal cx, qreal nShaft, qreal nHead, QRgb fill,
                               QRgb edge) {
        const qreal d = y1 > y0 ? 1 : -1;
        VerticalArrow(y0, y1, cx, nShaft, nHead, edge);
        const qreal yBase = y1 - d * nHead + d; // the shoulders, one pixel further in
        const qreal yTip = y1 - d * std::numbers::sqrt2;
        VerticalArrow(y0 - d, yTip, cx, nShaft - 1, std::abs(yBase - yTip), fill);
    }
    void OutlinedHorizontalArrow(qreal x0, qreal x1, qreal cy, qreal nShaft, qreal nHead, QRgb fill,
                                 QRgb edge) {
        const qreal d = x1 > x0 ? 1 : -1;
        HorizontalArrow(x0, x1, cy, nShaft, nHead, edge);
        const qreal xBase = x1 - d * nHead + d;
        const qreal xTip = x1 - d * std::numbers::sqrt2;
        HorizontalArrow(x0 + d, xTip, cy, nShaft - 1, std::abs(xBase - xTip), fill);
    }

    // A sheet of paper with text lines, its top-right corner folded.
    void Sheet(int x, int y, int w, int h, std::initializer_list<int> lineRows, int nLineLeft,
               int nLineWidth) {
        const int nFold = Pick(3, 4);
        QPainterPath outer;
        outer.moveTo(x + 1, y);
        outer.lineTo(x + w - nFold, y);
        outer.lineTo(x + w, y + nFold);
        outer.lineTo(x + w, y + h - 1);
        outer.quadTo(x + w, y + h, x + w - 1, y + h);
        outer.lineTo(x + 1, y + h);
        outer.quadTo(x, y + h, x, y + h - 1);
        outer.lineTo(x, y + 1);
        outer.quadTo(x, y, x + 1, y);
        Path(outer, kPaperEdge);
        QPainterPath inner;
        inner.moveTo(x + 1, y + 1);
        inner.lineTo(x + w - nFold - 0.5, y + 1);
        inner.lineTo(x + w - 1, y + nFold + 0.5);
        inner.lineTo(x + w - 1, y + h - 1);
        inner.lineTo(x + 1, y + h - 1);
        inner.closeSubpath();
        Path(inner, kPaper);
        // The folded-over corner.
        const qreal xFold = x + w - nFold - 0.5;
        const qreal yFold = y + nFold + 0.5;
        Polygon({{xFold, qreal(y + 1)}, {xFold, yFold}, {qreal(x + w - 1), yFold}}, kPaperLine);
        for (int nRow : lineRows)
            Fill(nLineLeft, nRow, nLineWidth, 1, kPaperLine);
    }

    void Folder(int x, int y, int w, int h) {
        const int nTabWidth = Pick(6, 9);
        const int nTabHeight = Pick(2, 3);
        Box(x, y, nTabWidth, nTabHeight + 2, kFolderBack, kFolderEdge);
        Box(x, y + nTabHeight, w, h - nTabHeight, kFolder, kFolderEdge);
    }

    QPainter& Painter() { return m_painter; }

private:
    QPainter& m_painter;
    int m_nSize;
};

void DrawUpOneLevel(CIconCanvas& c) {
    if (!c.Large()) {
        c.Folder(0, 2, 16, 13);
        c.OutlinedVerticalArrow(14, 3, 8, 2, 5, kGreen, kGreenEdge);
    } else {
        c.Folder(1, 3, 22, 19);
        c.OutlinedVerticalArrow(21, 4, 12, 3, 7, kGreen, kGreenEdge);
    }
}

void DrawCopyTo(CIconCanvas& c) {
    if (!c.Large()) {
        c.Sheet(1, 0, 9, 11, {3, 5, 7}, 3, 4);
        c.Sheet(6, 4, 9, 11, {7, 9, 11, 13}, 8, 5);
    } else {
        c.Sheet(2, 1, 13, 16, {5, 8, 11, 14}, 5, 7);
        c.Sheet(9, 6, 13, 17, {10, 13, 16, 19}, 12, 7);
    }
}

void DrawMoveTo(CIconCanvas& c) {
    if (!c.Large()) {
        c.Sheet(1, 0, 10, 14, {3, 5, 7}, 3, 5);
        c.OutlinedHorizontalArrow(4, 16, 11, 2, 5, kBlue, kBlueEdge);
    } else {
        c.Sheet(1, 1, 15, 20, {5, 8, 11}, 4, 9);
        c.OutlinedHorizontalArrow(6, 24, 16, 3, 7, kBlue, kBlueEdge);
    }
}

void DrawDelete(CIconCanvas& c) {
    const qreal a = c.Pick(3.5, 5.0);
    const qreal b = c.Pick(12.5, 19.0);
    const qreal w = c.Pick(3.0, 4.5);
    c.Line({a, a}, {b, b}, w, kRed);
    c.Line({b, a}, {a, b}, w, kRed);
}

void DrawProperties(CIconCanvas& c) {
    if (!c.Large()) {
        c.Box(1, 1, 14, 15, kPaper, kPaperEdge);
        c.Box(1, 1, 14, 4, kBlue, kBlueEdge);
        for (int y : {7, 10, 13}) {
            c.Fill(3, y, 2, 2, kBlue);
            c.Fill(6, y, 7, 2, kPaperLine);
        }
    } else {
        c.Box(2, 2, 20, 21, kPaper, kPaperEdge);
        c.Box(2, 2, 20, 6, kBlue, kBlueEdge);
        for (int y : {10, 14, 18}) {
            c.Fill(5, y, 3, 3, kBlue);
            c.Fill(10, y, 9, 3, kPaperLine);
        }
    }
}

void DrawChangeView(CIconCanvas& c) {
    const int n = c.Pick(6, 9);
    const int a = c.Pick(1, 2);
    const int b = c.Pick(9, 13);
    for (int y : {a, b}) {
        for (int x : {a, b})
            c.Box(x, y, n, n, kBlue, kBlueEdge);
    }
}

// An arrow head at angle fDegrees of the circle (centre, radius), pointing clockwise.
QPainterPath ArcHead(QPointF centre, qreal nRadius, qreal fDegrees, qreal nHalfWidth, qreal nLength) {
    const qreal f = fDegrees * std::numbers::pi / 180.0;
    const QPointF pt(centre.x() + nRadius * std::cos(f), centre.y() - nRadius * std::sin(f));
    const QPointF tangent(std::sin(f), std::cos(f)); // clockwise on the screen
    const QPointF normal(std::cos(f), -std::sin(f));
    QPainterPath head;
    head.moveTo(pt + normal * nHalfWidth);
    head.lineTo(pt + tangent * nLength);
    head.lineTo(pt - normal * nHalfWidth);
    head.closeSubpath();
    return head;
}

void DrawRefresh(CIconCanvas& c) {
    const QPointF centre = c.Pick(QPointF(8, 8.5), QPointF(12, 12.5));
    const qreal r = c.Pick(5.0, 7.5);
    const qreal w = c.Pick(2.2, 3.2);
    QPainterPath ring;
    const QRectF rc(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    // Counter-clockwise from the head's foot at the upper right; the gap lies below the head.
    constexpr qreal kHead = 60;
    ring.arcMoveTo(rc, kHead);
    ring.arcTo(rc, kHead, 280);
    QPainterPathStroker stroker;
    stroker.setWidth(w);
    stroker.setCapStyle(Qt::FlatCap);
    c.Path(stroker.createStroke(ring), kGreen);
    c.Path(ArcHead(centre, r, kHead, c.Pick(3.6, 5.2), c.Pick(4.0, 5.5)), kGreen);
}

// The plug (with its prongs) and the socket, drawn along the x axis around the origin and turned to
// the diagonal. Flat fills only: a one-pixel edge would blur when turned. The socket is the darker
// shade, so that the two parts stay apart when they are joined.
void DrawPlug(CIconCanvas& c, bool bConnected) {
    const QRgb fill = bConnected ? kGreen : kRed;
    const QRgb dark = bConnected ? kGreenEdge : kRedEdge;
    const qreal u = c.Pick(1.0, 1.5);
    // How far each part is pulled back from the joint when not connected.
    const qreal g = bConnected ? 0 : 1.75 * u;
    QPainter& p = c.Painter();
    p.save();
    const qreal m = c.Pick(8.0, 12.0);
    p.translate(m, m);
    p.rotate(-45);
    auto bar = [&](qreal x0, qreal x1, qreal h, qreal y, QRgb cFill, qreal nRadius = 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(x0, y - h / 2, x1 - x0, h), nRadius, nRadius);
        c.Path(path, cFill);
    };
    const qreal nCable = c.Pick(2.0, 3.0);
    bar(-12 * u, -6 * u - g, nCable, 0, kMetalEdge);
    bar(5 * u + g, 12 * u, nCable, 0, kMetalEdge);
    const qreal nProng = c.Pick(1.6, 2.2);
    bar(-1.5 * u - g, 1 * u + g, nProng, -1.9 * u, kMetal);
    bar(-1.5 * u - g, 1 * u + g, nProng, 1.9 * u, kMetal);
    bar(-7 * u - g, -1.5 * u - g, 8 * u, 0, fill, u);
    bar(0.5 * u + g, 5.5 * u + g, 10 * u, 0, dark, u);
    p.restore();
}

void DrawFindFiles(CIconCanvas& c) {
    const QPointF centre = c.Pick(QPointF(6.5, 6.5), QPointF(10, 10));
    const qreal r = c.Pick(4.5, 6.75);
    const qreal w = c.Pick(2.0, 2.5);
    QPainterPath lens;
    lens.addEllipse(centre, r, r);
    c.Path(lens, kBlueLight);
    QPainterPathStroker stroker;
    stroker.setWidth(w);
    c.Path(stroker.createStroke(lens), kBlueEdge);
    const qreal a = c.Pick(10.2, 15.2);
    const qreal b = c.Pick(14.0, 21.0);
    c.Line({a, a}, {b, b}, c.Pick(3.0, 4.0), kMetalEdge);
}

void DrawSwapPanes(CIconCanvas& c) {
    if (!c.Large()) {
        c.HorizontalArrow(1, 15, 5, 1, 4, kBlue);
        c.HorizontalArrow(15, 1, 11, 1, 4, kGreen);
    } else {
        // Shafts three pixels high round a half-pixel centre; the heads' backs on whole pixels.
        c.HorizontalArrow(2, 22.5, 7.5, 1.5, 5.5, kBlue);
        c.HorizontalArrow(22, 1.5, 16.5, 1.5, 5.5, kGreen);
    }
}

void DrawCompareFolders(CIconCanvas& c) {
    if (!c.Large()) {
        for (int x : {0, 9}) {
            c.Box(x, 1, 7, 14, kPaper, kPaperEdge);
            for (int y : {4, 6, 10, 12})
                c.Fill(x + 2, y, 3, 1, kPaperLine);
        }
        c.Fill(1, 7, 5, 2, kOrange);
        c.Fill(10, 7, 5, 2, kOrange);
    } else {
        for (int x : {1, 13}) {
            c.Box(x, 2, 10, 20, kPaper, kPaperEdge);
            for (int y : {5, 8, 15, 18})
                c.Fill(x + 2, y, 6, 1, kPaperLine);
        }
        c.Fill(2, 10, 8, 3, kOrange);
        c.Fill(14, 10, 8, 3, kOrange);
    }
}

// A list of rows beside a download and an upload arrow.
void DrawTransfers(CIconCanvas& c) {
    if (!c.Large()) {
        c.Box(0, 1, 9, 14, kPaper, kPaperEdge);
        for (int y : {4, 7, 10})
            c.Fill(2, y, 5, 2, kPaperLine);
        c.VerticalArrow(1, 9, 11.5, 1, 3, kGreen);
        c.VerticalArrow(15, 7, 14.5, 1, 3, kBlue);
    } else {
        c.Box(1, 2, 13, 20, kPaper, kPaperEdge);
        for (int y : {6, 10, 14, 18})
            c.Fill(3, y, 9, 2, kPaperLine);
        c.VerticalArrow(2, 14, 17.5, 1.5, 4.5, kGreen);
        c.VerticalArrow(22, 10, 21.5, 1.5, 4.5, kBlue);
    }
}

void Draw(EToolbarIcon eIcon, CIconCanvas& c) {
    switch (eIcon) {
    case EToolbarIcon::UpOneLevel:
        return DrawUpOneLevel(c);
    case EToolbarIcon::CopyTo:
        return DrawCopyTo(c);
    case EToolbarIcon::MoveTo:
        return DrawMoveTo(c);
    case EToolbarIcon::Delete:
        return DrawDelete(c);
    case EToolbarIcon::Properties:
        return DrawProperties(c);
    case EToolbarIcon::ChangeView:
        return DrawChangeView(c);
    case EToolbarIcon::Refresh:
        return DrawRefresh(c);
    case EToolbarIcon::Connect:
        return DrawPlug(c, true);
    case EToolbarIcon::Disconnect:
        return DrawPlug(c, false);
    case EToolbarIcon::FindFiles:
        return DrawFindFiles(c);
    case EToolbarIcon::SwapPanes:
        return DrawSwapPanes(c);
    case EToolbarIcon::CompareFolders:
        return DrawCompareFolders(c);
    case EToolbarIcon::Transfers:
        return DrawTransfers(c);
    }
}

} // namespace

QImage RenderToolbarIcon(EToolbarIcon eIcon, int nSize, int nScale) {
    nScale = std::max(1, nScale);
    QImage image(nSize * nScale, nSize * nScale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const int nDesign = nSize >= 20 ? 24 : 16;
    QPainter painter(&image);
    const qreal fScale = qreal(nSize * nScale) / nDesign;
    painter.scale(fScale, fScale);
    CIconCanvas canvas(painter, nDesign);
    Draw(eIcon, canvas);
    painter.end();
    return image;
}

QIcon ToolbarIcon(EToolbarIcon eIcon) {
    QIcon icon;
    for (int nSize : {16, 24}) {
        for (int nScale : {1, 2})
            icon.addPixmap(QPixmap::fromImage(RenderToolbarIcon(eIcon, nSize, nScale)));
    }
    return icon;
}
