// The framed box of labels, text fields and backgrounds.
#include "objects/widgets/FramedBox.h"

#include <QPainterPath>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace pimoli {

namespace {

// Paints a box on the caller's canvas by one of two routes. With a radius, RoundedBox builds a
// path that is filled and then stroked; without one, SquareFill and SquareOutline draw plain
// rectangles and skip those turned inside out by a wide border. The flag here is shared by the
// whole process and matters only for a square border without a fill, where it picks thin nested
// outlines or one thick one.
std::atomic<bool> GPUCanvas{true};

// A rectangle whose corners in the set are elliptic quarters of the radius (at most half a side).
QPainterPath RoundedBox(qreal L, qreal T, qreal R, qreal B, qreal Radius, TCorners Corners)
{
    // The two radii are limited separately, so corners can become elliptic: a radius of 30 on a 40
    // by 20 box gives rx 20 and ry 10.
    const qreal rx = std::clamp<qreal>(Radius, 0, (R - L) / 2), ry = std::clamp<qreal>(Radius, 0, (B - T) / 2);
    constexpr qreal k = 0.5522847498;   // cubic approximation of a quarter ellipse
    const bool tl = Corners & crTopLeft, tr = Corners & crTopRight, br = Corners & crBottomRight,
               bl = Corners & crBottomLeft;
    QPainterPath p;
    // The path runs clockwise and starts where the top left corner ends, so that corner is drawn
    // last and meets the start. Without it, closing the path draws the left side.
    p.moveTo(tl ? L + rx : L, T);
    if (tr) {
        p.lineTo(R - rx, T);
        p.cubicTo(R - rx * (1 - k), T, R, T + ry * (1 - k), R, T + ry);
    } else {
        p.lineTo(R, T);
    }
    if (br) {
        p.lineTo(R, B - ry);
        p.cubicTo(R, B - ry * (1 - k), R - rx * (1 - k), B, R - rx, B);
    } else {
        p.lineTo(R, B);
    }
    if (bl) {
        p.lineTo(L + rx, B);
        p.cubicTo(L + rx * (1 - k), B, L, B - ry * (1 - k), L, B - ry);
    } else {
        p.lineTo(L, B);
    }
    if (tl) {
        p.lineTo(L, T + ry);
        p.cubicTo(L, T + ry * (1 - k), L + rx * (1 - k), T, L + rx, T);
    }
    p.closeSubpath();
    return p;
}

void SquareFill(QPainter& C, qreal L, qreal T, qreal R, qreal B, const QBrush& Brush)
{
    if (R > L && B > T) C.fillRect(QRectF(QPointF(L, T), QPointF(R, B)), Brush);
}

void SquareOutline(QPainter& C, qreal L, qreal T, qreal R, qreal B, const QPen& Pen)
{
    if (R < L || B < T) return;
    C.setPen(Pen);
    C.setBrush(Qt::NoBrush);
    C.drawRect(QRectF(QPointF(L, T), QPointF(R, B)));
}

} // namespace

bool UseGPUCanvas() { return GPUCanvas; }

void SetUseGPUCanvas(bool Value) { GPUCanvas = Value; }

void DrawFramedBox(QPainter& ACanvas, const QRectF& ARect, QBrush& AFill, QPen& AStroke, bool AFillFlag,
                   int ABorderSize, int ARadius, TCorners ACorners, float AOpacity)
{
    qreal L = std::nearbyint(ARect.left()), T = std::nearbyint(ARect.top());
    qreal R = std::nearbyint(ARect.right()), B = std::nearbyint(ARect.bottom());
    // Opacity, antialiasing, pen and brush set on the canvas from here on are undone by the
    // restore at the end.
    ACanvas.save();
    ACanvas.setOpacity(AOpacity);
    ACanvas.setRenderHint(QPainter::Antialiasing, true);
    if (ARadius > 0) {
        AStroke.setWidthF(ABorderSize);
        const qreal thickness = AStroke.widthF();
        bool fill = AFillFlag;
        bool changed = false;
        if (thickness > 0) {
            // The stroke lies inside the box: a box narrower (or lower) than the border becomes a
            // line through its middle with a stroke as thick as the box allows.
            if (thickness > R - L) {
                // For a 4 by 20 box with a border of 6 the stroke becomes 4 wide around x = 2. The
                // height test below then uses that 4, not the 6, and moves top and bottom in by 2.
                fill = false;
                AStroke.setWidthF(std::min(R - L, B - T));
                changed = true;
                L = (L + R) * 0.5;
                R = L + 0.01;
            } else {
                // A stroke is centred on its path, so the path moves in by half the thickness to
                // keep the outer edge on the box.
                L += thickness / 2;
                R -= thickness / 2;
            }
            if (AStroke.widthF() > B - T) {
                fill = false;
                AStroke.setWidthF(std::min(R - L, B - T));
                changed = true;
                T = (T + B) * 0.5;
                B = T + 0.01;
            } else {
                const qreal half = AStroke.widthF() / 2;
                T += half;
                B -= half;
            }
        }
        const QPainterPath shape = RoundedBox(L, T, R, B, ARadius, ACorners);
        if (fill) ACanvas.fillPath(shape, AFill);
        if (ABorderSize > 0) ACanvas.strokePath(shape, AStroke);
        // Puts back the width of the full border after a narrowed stroke.
        if (changed) AStroke.setWidthF(thickness);
    } else if (AFillFlag && ABorderSize > 0) {
        const QColor fillColor = AFill.color();
        AFill.setColor(AStroke.color());
        SquareFill(ACanvas, L, T, R, B, AFill);
        AFill.setColor(fillColor);
        // A box from 0 to 10 with a border of 2 is filled from 2 to 8; with a border of 5 nothing
        // is left inside and the border colour covers the box.
        SquareFill(ACanvas, L + ABorderSize, T + ABorderSize, R - ABorderSize, B - ABorderSize, AFill);
    } else if (AFillFlag && ABorderSize == 0) {
        SquareFill(ACanvas, L, T, R, B, AFill);
    } else if (!AFillFlag && ABorderSize > 0) {
        if (UseGPUCanvas()) {
            AStroke.setWidthF(1);
            // The half pixel centres each one-pixel line on a pixel row or column. A box from 0 to
            // 4 gets outlines at 0.5 to 3.5 and 1.5 to 2.5; the next would be inverted, which ends
            // the loop however large the border is.
            L += 0.5, T += 0.5, R -= 0.5, B -= 0.5;
            for (int i = 0; i < ABorderSize && R >= L && B >= T; ++i) {
                SquareOutline(ACanvas, L, T, R, B, AStroke);
                L += 1, T += 1, R -= 1, B -= 1;
            }
        } else {
            const qreal half = ABorderSize / 2.0;
            AStroke.setWidthF(ABorderSize);
            SquareOutline(ACanvas, L + half, T + half, R - half, B - half, AStroke);
        }
    }
    ACanvas.restore();
}

} // namespace pimoli
