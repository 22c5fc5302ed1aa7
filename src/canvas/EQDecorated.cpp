// Decorated expressions of equations.
#include "canvas/EQDecorated.h"

#include "canvas/DibCanvas.h"
#include "canvas/EQCommons.h"
#include "canvas/Equation.h"
#include "canvas/KQZGraphs.h"
#include "core/GeneralTypes.h"

#include <QPen>
#include <algorithm>
#include <cmath>

namespace pimoli {

// Sets the box that remains when there is no row: 16 wide and centred vertically on the base
// point. For a base point (100, 50) and a text height of 20 it runs from (100, 40) to (116, 60).
// It also leaves the canvas at this item's font size, which text measured straight afterwards
// relies on.
void TEQDecorated::DefaultBox(TDibCanvas& ACanvas)
{
    SetCanvasFontSize(ACanvas, FFontSize);
    const double th = ACanvas.TextHeight();
    const double x = FBasePoint.x(), y = FBasePoint.y();
    FRect = RectLTRB(x, y - th / 2, x + 16, y + th / 2);
}

// Gives null when row 0 is missing, with FRect left at the default box. Otherwise FRect is the
// bare row region, without FSpace, which the caller adds last.
TEquation* TEQDecorated::MeasureMainRow(TDibCanvas& ACanvas)
{
    DefaultBox(ACanvas);
    TEquation* row = Row(0);
    if (!row) return nullptr;
    PlaceRow(row, ACanvas, FBasePoint);
    FRect = row->Region();
    // Set again after the row's layout, because the glyph paths measured next take their size from
    // the canvas font.
    SetCanvasFontSize(ACanvas, FFontSize);
    return row;
}

// Last step of a measurement: the caller has already placed Sup and set FRect's top, which is only
// raised here, never lowered. FRect's bottom is left as it was.
void TEQDecorated::FinishWithSuperscript(TDibCanvas& ACanvas, TEquation* Sup)
{
    if (Sup) {
        Sup->SetFontSize(FFontSize * 2 / 3);
        LayOut(Sup, ACanvas);
        FRect.setRight(std::max(FRect.right(), Sup->Region().right()));
        FRect.setTop(std::min(FRect.top(), Sup->Region().top()));
    }
    SetCanvasFontSize(ACanvas, FFontSize);
    // Added after the union with the superscript, so the gap lies beyond whichever reaches further
    // right. Paint methods that draw from FRect take it off again.
    FRect.setRight(FRect.right() + FSpace);
}

// ---- frame ----

void TEQSimpleRect::InitItem()
{
    TEQDecorated::InitItem();
    FEQStyle = eqSimpleRect;
    // Style 0 fits the frame to the row; style 1 makes it a square.
    FStyle = 0;
    CreateRows(1);
}

void TEQSimpleRect::SetBasePoint(const QPointF& Value)
{
    FBasePoint = Value;
    // Measure later moves the row one space to the right of this point, so the row's position is
    // final only after measuring.
    if (TEquation* row = Row(0)) row->SetBasePoint(Value);
}

void TEQSimpleRect::SetFontSize(float Value)
{
    if (Value == FFontSize) return;
    FFontSize = Value;
    if (TEquation* row = Row(0)) row->SetFontSize(Value);
}

void TEQSimpleRect::Measure(TDibCanvas& ACanvas)
{
    const double x = FBasePoint.x(), y = FBasePoint.y();
    if (TEquation* row = Row(0)) {
        SetCanvasFontSize(ACanvas, FFontSize);
        const double s = ACanvas.TextWidth(QStringLiteral(" "));
        PlaceRow(row, ACanvas, QPointF(x + s, y));
        // The row was placed one space in, so widening by s brings the frame back to x. With x =
        // 10, s = 4 and a row from 14 to 44, the frame runs from 10 to 48.
        FRect = row->Region().adjusted(-s, -s, s, s);
        if (FStyle == 1) {
            const double w = FRect.width(), h = FRect.height(), q = std::max(w, h);
            // The square grows evenly up and down but only to the right: a 30 by 20 frame becomes
            // 30 by 30 with its top raised by 5 and its left edge kept.
            const double top = FRect.top() + (h - q) / 2;
            FRect = RectLTRB(FRect.left(), top, FRect.left() + q, top + q);
        }
    } else {
        FRect = RectLTRB(x, y - 8, x + 20, y + 8);
    }
    // Rounding comes before FSpace is added, so the right edge that Paint recovers by subtracting
    // FSpace is the rounded one.
    FRect = RectLTRB(std::round(FRect.left()), std::round(FRect.top()), std::round(FRect.right()) + FSpace,
                     std::round(FRect.bottom()));
}

void TEQSimpleRect::Paint(TDibCanvas& ACanvas)
{
    TEquation* row = Row(0);
    if (!row) return;
    row->Draw(&ACanvas);
    ACanvas.Rectangle(float(FRect.left()), float(FRect.top()), float(FRect.right() - FSpace), float(FRect.bottom()),
                      FColor, DefaultLineWidth(), 1);
}

// ---- vector ----

void TEQSimpleVectorEx::InitItem()
{
    TEQDecorated::InitItem();
    FEQStyle = eqSimpleVectorEx;
    // A right arrow; the value goes unchanged to StretchedArrowPath as its Type.
    FStyle = 1;
    // The superscript row exists from the start but is neither measured nor drawn while this is 0.
    FSuper = 0;
    CreateRows(2);
    Row(1)->SetFontSize(FFontSize * 2 / 3);
}

void TEQSimpleVectorEx::SetFontSize(float Value)
{
    FFontSize = Value;
    if (TEquation* row = Row(0)) row->SetFontSize(Value);
    if (TEquation* row = Row(1)) row->SetFontSize(Value * 2 / 3);
}

void TEQSimpleVectorEx::Measure(TDibCanvas& ACanvas)
{
    DefaultBox(ACanvas);
    TEquation* row = Row(0);
    if (!row) return;
    const double x = FBasePoint.x(), y = FBasePoint.y();
    const double wm = ACanvas.TextWidth(QStringLiteral("m"));
    PlaceRow(row, ACanvas, FBasePoint);
    const double t = y - row->AboveHeight();
    SetCanvasFontSize(ACanvas, FFontSize);
    // Only the height is used, and stretching moves points in X alone, so the provisional default
    // box will do for the width. The path is in pixels, hence the division: 20 pixels at scale
    // factor 2 are 10 units, and f is 6.5. The factor 0.65 must match the one in Paint.
    const double f = StretchedArrowPath(ACanvas, RectLTRB(FRect.left(), t, FRect.right(), t), FStyle)
                         .boundingRect()
                         .height() /
                     ACanvas.ScaleFactor() * 0.65;
    TEquation* sup = FSuper != 0 ? Row(1) : nullptr;
    if (sup) {
        // Laid out before it is placed, because its AboveHeight goes into its own base point.
        LayOut(sup, ACanvas);
        const double m = std::max(wm, double(row->Width()));
        // Puts the superscript's top half of its AboveHeight above the arrow's top, and its left
        // edge beyond the row or the width of an "m", whichever is wider.
        PlaceRow(sup, ACanvas, QPointF(x + m + DefaultCharSpace(), row->Region().top() - f + sup->AboveHeight() / 2));
    }
    FRect = row->Region().normalized();
    if (wm > FRect.width()) FRect = RectLTRB(x, FRect.top(), x + wm, FRect.bottom());
    // The arrow's top must be in FRect before the superscript is joined, since that step takes the
    // higher of the two.
    FRect.setTop(t - f);
    FinishWithSuperscript(ACanvas, sup);
}

void TEQSimpleVectorEx::Paint(TDibCanvas& ACanvas)
{
    TEquation* row = Row(0);
    if (!row) return;
    row->Draw(&ACanvas);
    SetCanvasFontSize(ACanvas, FFontSize);
    QPainterPath p = StretchedArrowPath(ACanvas, row->Region(), FStyle);
    // The path starts with its top on the row's top; raising it by 65 percent of its height leaves
    // the lower 35 percent reaching into the row's box. Both values are pixels, so no scale factor
    // appears.
    p.translate(0, -0.65 * p.boundingRect().height());
    FillDevicePath(ACanvas, p, FColor);
    if (FSuper != 0) DrawRow(Row(1), ACanvas);
    SetCanvasFontSize(ACanvas, FFontSize);
}

// ---- angle mark ----

void TEQSimpleAngleEx::InitItem()
{
    TEQDecorated::InitItem();
    FEQStyle = eqSimpleAngleEx;
    CreateRows(1);
}

void TEQSimpleAngleEx::SetFontSize(float Value)
{
    FFontSize = Value;
    if (TEquation* row = Row(0)) row->SetFontSize(Value);
}

void TEQSimpleAngleEx::Measure(TDibCanvas& ACanvas)
{
    TEquation* row = MeasureMainRow(ACanvas);
    if (!row) return;
    const double h = StretchedAnglePath(ACanvas, row->Region()).boundingRect().height();
    // The top rises by 65 percent of the mark's height, turned from pixels into logical units.
    FRect.setTop(row->Region().top() - h / ACanvas.ScaleFactor() * 0.65);
    FRect.setRight(FRect.right() + FSpace);
}

void TEQSimpleAngleEx::Paint(TDibCanvas& ACanvas)
{
    TEquation* row = Row(0);
    if (!row) return;
    row->Draw(&ACanvas);
    SetCanvasFontSize(ACanvas, FFontSize);
    // The mark hangs from the raised top and spans the row's width without the trailing gap; the
    // bottom of r has no effect on the path.
    const QRectF r = RectLTRB(FRect.left(), FRect.top(), FRect.right() - FSpace, FRect.bottom());
    FillDevicePath(ACanvas, StretchedAnglePath(ACanvas, r), FColor);
}

// ---- arc ----

void TEQSimpleArcEx::InitItem()
{
    TEQDecorated::InitItem();
    FEQStyle = eqSimpleArcEx;
    // Style 1 adds an arrow head to the arc.
    FStyle = 0;
    CreateRows(1);
}

void TEQSimpleArcEx::Measure(TDibCanvas& ACanvas)
{
    TEquation* row = MeasureMainRow(ACanvas);
    if (!row) return;
    // Uses the baseline in logical units, for the font MeasureMainRow left set: 24 pixels at scale
    // factor 2 raise the top by 2 units.
    FRect.setTop(row->Region().top() - ACanvas.BaselineLocal() / 6);
    FRect.setRight(FRect.right() + FSpace);
}

void TEQSimpleArcEx::Paint(TDibCanvas& ACanvas)
{
    TEquation* row = Row(0);
    if (!row) return;
    row->Draw(&ACanvas);
    SetCanvasFontSize(ACanvas, FFontSize);
    const float sf = ACanvas.ScaleFactor();
    // ArcPath does no scaling of its own, so the rectangle is turned into pixels here.
    QRectF r = RectLTRB(FRect.left() * sf, FRect.top() * sf, (FRect.right() - FSpace) * sf, FRect.bottom() * sf);
    // Shortening the box by a third of the baseline, in pixels, flattens the ellipse.
    r.setBottom(r.bottom() - ACanvas.Baseline() / 3.0);
    const QPainterPath arc = ArcPath(ACanvas, r);
    const QColor color = QColor::fromRgba(ColorToAlphaColor(FColor));
    // Nine percent of the font size, in pixels: size 12 at scale factor 2 gives 2.16.
    const double thickness = FFontSize / 200.0 * 18 * sf;
    // The head sits at the second-to-last point of the path, the last segment's second control
    // point near the arc's end; the head and the square at that point are filled one by one.
    QPainterPath head;
    QRectF square;
    // A path made of a lone move has no second-to-last element, so the count is tested before
    // indexing.
    if (FStyle == 1 && arc.elementCount() >= 2) {
        const QPainterPath::Element e = arc.elementAt(arc.elementCount() - 2);
        const QPointF p(e.x, e.y);
        const QPainterPath h0 = ArrowHeadPath(ACanvas);
        const double w = h0.boundingRect().width(), h = h0.boundingRect().height();
        // Qt applies the left factor first: the middle of the head's right edge goes to the
        // origin, the head turns 40 degrees clockwise on the screen about it, and that point lands
        // w/2 right of and h/4 below p.
        const QTransform t = QTransform::fromTranslate(-w, -h / 2) * QTransform().rotateRadians(0.6981317) *
                             QTransform::fromTranslate(p.x() + w / 2, p.y() + h / 4);
        head = t.map(h0);
        square = QRectF(p, QSizeF(4, 4));
    }
    PaintOnDevice(ACanvas, [&](QPainter& painter) {
        painter.setOpacity(1);
        QPen pen(color, thickness);
        painter.strokePath(arc, pen);
        // An empty head stands for the plain arc, so the square is skipped with it.
        if (!head.isEmpty()) {
            painter.fillPath(head, color);
            painter.fillRect(square, color);
        }
    });
}

// ---- bars ----

void TEQSimpleValueEx::InitItem()
{
    TEQDecorated::InitItem();
    FEQStyle = eqSimpleValueEx;
    // Here the style is the number of bars.
    FStyle = 1;
    FSuper = 0;
    CreateRows(2);
}

void TEQSimpleValueEx::ArrangeChildren(TDibCanvas& ACanvas)
{
    TEquation* row = Row(0);
    if (!row) return;
    const double cs = DefaultCharSpace();
    row->SetFontSize(FFontSize);
    PlaceRow(row, ACanvas, FBasePoint);
    TEquation* sup = Row(1);
    if (FSuper != 0 && sup) {
        // Computed in double, so doubling a huge count cannot overflow an int. With two bars and a
        // character space of 2, s is 8 and the superscript's base point lies 6 above the row's
        // top.
        const double s = FStyle > 0 ? double(FStyle) * 2 * cs : 0; // a stored count of any size
        sup->SetFontSize(FFontSize * 2 / 3);
        PlaceRow(sup, ACanvas, QPointF(FBasePoint.x() + row->Width() + cs, row->Region().top() - s + cs));
    }
}

void TEQSimpleValueEx::Measure(TDibCanvas& ACanvas)
{
    DefaultBox(ACanvas);
    if (!Row(0)) return;
    // A style below 1 becomes 1 (the stored value too) before anything is placed by it, so the
    // first layout already places the superscript over one bar.
    if (FStyle < 1) FStyle = 1;
    ArrangeChildren(ACanvas);
    // Places the row again at the same point and resets FRect to it. The result needs no null
    // test, as row 0 was checked above.
    TEquation* row = MeasureMainRow(ACanvas);
    const double f = StretchedBarPath(ACanvas, FRect).boundingRect().height() / ACanvas.ScaleFactor();
    // Bars repeat every three bar heights, less one height: f = 2 with two bars gives 10.
    const double g = f * 3 * FStyle - f;
    const double h = FBasePoint.y() - row->AboveHeight() - g;
    FRect.setTop(std::round(std::min(FRect.top(), h)));
    FinishWithSuperscript(ACanvas, FSuper != 0 ? Row(1) : nullptr);
}

void TEQSimpleValueEx::Paint(TDibCanvas& ACanvas)
{
    if (TEquation* row = Row(0)) {
        row->Draw(&ACanvas);
        SetCanvasFontSize(ACanvas, FFontSize);
        const float sf = ACanvas.ScaleFactor();
        QPainterPath p = StretchedBarPath(ACanvas, row->Region());
        // The step between bars is d - 1 pixels: a bar 2 pixels high at scale factor 2 gives d = 7
        // and a step of 6. The lower limit keeps the step from turning negative at scale factors
        // of 1 or more.
        const double d = std::max(std::round(3 * p.boundingRect().height()) + sf * 0.5, double(sf));
        // Only the bars that meet the device are drawn: those still below its bottom edge are
        // stepped over at once and those above its top edge end the loop, so a huge stored count
        // under a row far down costs nothing.
        int first = 0;
        if (d > 1) {
            // Steps needed to lift the path's top to the device's bottom edge. A top at 1000 on a
            // canvas 400 high with a step of 6 gives 100; 99 are skipped, and the loop's first
            // move brings the bar to 400.
            const double below = (p.boundingRect().top() - ACanvas.CanvasHeight()) / (d - 1);
            // Held in double before it becomes an int: a row far above the device gives a huge
            // negative count, and one that is no number none.
            const double skipped = std::floor(below) - 1;
            // The comparison is false for a value that is no number, and the limit of FStyle makes
            // the conversion to int fit.
            first = skipped > 0 ? int(std::min(skipped, double(std::max(FStyle, 0)))) : 0;
            p.translate(0, -(d - 1) * first);
        }
        for (int i = first; i < FStyle && p.boundingRect().bottom() >= 0; ++i) {
            // Moved before it is filled, so the lowest bar sits one step above the row's top.
            p.translate(0, -(d - 1));
            FillDevicePath(ACanvas, p, FColor);
            if (d <= 1) break; // every further bar would cover this one
        }
        if (FSuper != 0) DrawRow(Row(1), ACanvas);
    }
    SetCanvasFontSize(ACanvas, FFontSize);
}

} // namespace pimoli
