// Big operators of equations.
#include "canvas/EQOperator.h"

#include "canvas/DibCanvas.h"
#include "canvas/Equation.h"
#include "canvas/KQZGraphs.h"
#include "canvas/Symbols.h"

namespace pimoli {

namespace {

// These codes are an own field of the element, so they are part of its stored form; the glyph
// numbers are derived from them and are not stored.
constexpr uint8_t CodeSum = 229, CodeProduct = 213, CodeUnion = 200, CodeIntersection = 199, CodeIntegral = 242;

} // namespace

// ---- shared part ----

int TEQTripleElementItem::GlyphOfCharCode(uint8_t Code)
{
    switch (Code) {
    case CodeSum: return 137;
    case CodeProduct: return 138;
    case CodeUnion: return 106;
    case CodeIntersection: return 105;
    case CodeIntegral: return 139;
    // 0 means that there is no sign, and BuildSymbol then builds nothing.
    default: return 0;
    }
}

void TEQTripleElementItem::InitItem()
{
    TEQFieldsItem::InitItem();
    FSymbol = QPainterPath();
    FHasSymbol = false;
    FSymbolSize = QSizeF();
    FScaleFactor = 2;
    FCharCode = 0;
    FCharID = 0;
    FSuper = false;
    FSub = false;
    CreateRows(3);
}

void TEQTripleElementItem::SetFontSize(float Value)
{
    if (Value == FFontSize) return;
    // The outline was built for the old size; the next Measure builds a new one. The rows get
    // their size there too.
    DropSymbol();
    FFontSize = Value;
}

void TEQTripleElementItem::SetCharCode(uint8_t Value)
{
    if (Value == FCharCode) return;
    DropSymbol();
    FCharCode = Value;
    // The glyph number must follow the code, since BuildSymbol looks at FCharID and not at the
    // code.
    UpdateCharID();
}

void TEQTripleElementItem::BuildSymbol()
{
    if (FCharID <= 0) return;
    DropSymbol();
    // The integral is made 6 larger than the text: size 20 at scale 2 gives (20 + 6) * 2 = 52,
    // other signs 40.
    const float size = FCharCode == CodeIntegral ? FFontSize + 6 : FFontSize;
    FSymbol = SymbolPath(FCharID, size * FScaleFactor);
    FHasSymbol = true;
    MeasureSymbol();
}

// The outline is in device pixels, while FSymbolSize is in layout units: 48 pixels wide at scale 2
// counts as 24. Signs other than the integral also get a character space before the main row.
void TEQTripleElementItem::MeasureSymbol()
{
    const QRectF b = FSymbol.boundingRect();
    double cx = b.width() / FScaleFactor;
    if (FCharCode != CodeIntegral) cx += DefaultCharSpace();
    FSymbolSize = QSizeF(cx, b.height() / FScaleFactor);
    // Moves the outline's top left corner to the origin, so that ShapedBy can place it with a
    // plain translation.
    FSymbol.translate(-b.left(), -b.top());
}

// ---- operator with limits over and under ----

void TEQTripleExpression::InitItem()
{
    TEQTripleElementItem::InitItem();
    FEQStyle = eqTripleExpression;
}

void TEQTripleExpression::Measure(TDibCanvas& ACanvas)
{
    // The outline depends on the canvas scale, so it is kept until the scale changes or a setter
    // drops it.
    if (ACanvas.ScaleFactor() != FScaleFactor || !FHasSymbol) {
        FScaleFactor = ACanvas.ScaleFactor();
        BuildSymbol();
    }
    TEquation* main = Row(0);
    TEquation* up = Row(1);
    TEquation* down = Row(2);
    if (!main || !up || !down) return;
    const double cx = FHasSymbol ? FSymbolSize.width() : 0;
    const double cy = FHasSymbol ? FSymbolSize.height() : 0;
    const double x = FBasePoint.x();
    const double a = FSuper ? LayOutSmallAtBase(up, ACanvas) : 0;
    const double b = FSub ? LayOutSmallAtBase(down, ACanvas) : 0;
    const double c = std::max({a, b, cx});
    main->SetFontSize(FFontSize);
    // The sign is centred in the widest of sign and limits, and the main row starts at its right
    // edge. With a sign of 20 and a limit of 30, c is 30, the sign takes x + 5 to x + 25 and the
    // row starts at x + 25.
    PlaceRow(main, ACanvas, QPointF(x + c / 2 + cx / 2, FBasePoint.y()));
    FRect = main->Region();
    FRect.setLeft(x);
    QRectF r = FRect;
    // When the sign is taller than the row, the whole difference is added at each end: a sign of
    // 50 over a row of 30 makes r 70 high. The limits are placed against r, not against the row.
    if (cy > r.height()) {
        const double d = cy - r.height();
        r.adjust(0, -d, 0, d);
    }
    if (FSuper) {
        PlaceRow(up, ACanvas, QPointF(x + (c - a) / 2, r.top() - up->BelowHeight()));
        FRect.setTop(up->Region().top());
    }
    if (FSub) {
        PlaceRow(down, ACanvas, QPointF(x + (c - b) / 2, r.bottom() + down->AboveHeight()));
        FRect.setBottom(down->Region().bottom());
    }
    FRect.setRight(FRect.right() + FSpace);
    SetCanvasFontSize(ACanvas, FFontSize);
}

void TEQTripleExpression::Paint(TDibCanvas& ACanvas)
{
    // Without a sign nothing is painted, the rows included, although Measure still lays them out.
    if (!FHasSymbol) return;
    DrawSymbol(ACanvas);
    DrawRow(Row(0), ACanvas);
    if (FSuper) DrawRow(Row(1), ACanvas);
    if (FSub) DrawRow(Row(2), ACanvas);
    SetCanvasFontSize(ACanvas, FFontSize);
}

QPainterPath TEQTripleExpression::ShapedBy(const TDibCanvas& ACanvas, uint8_t Painter) const
{
    const TEquation* main = Row(0);
    if (!FHasSymbol || !main) return {};
    const double sf = ACanvas.ScaleFactor();
    const double cx = FSymbolSize.width(), cy = FSymbolSize.height();
    const QRectF m = main->Region();
    // The main row's rectangle in device pixels, extended left by the sign's width, so its left
    // edge is where the sign begins.
    QRectF r((m.left() - cx) * sf, m.top() * sf, (m.width() + cx) * sf, m.height() * sf);
    const double h = cy * sf;
    switch (Painter) {
    // Each case shifts chosen outline points to the row's edges, so the ends move and the sign is
    // not scaled as a whole. The index ranges belong to the particular glyph: another number in
    // GlyphOfCharCode needs other ranges.
    case CodeSum:
        return ReshapedGlyph(FSymbol.translated(r.left(), r.top() + (r.height() - h) / 2), 26, [&](TPathDataEx& p) {
            ShiftPointsTo(p, 16, r.top(), {{0, 0}, {15, 25}});
            ShiftPointsTo(p, 12, r.bottom(), {{3, 13}});
        });
    case CodeProduct:
        return ReshapedGlyph(FSymbol.translated(r.topLeft()), 32,
                        [&](TPathDataEx& p) { ShiftPointsTo(p, 11, r.bottom(), {{6, 17}, {20, 31}}); });
    // The union is aligned with the row's bottom and has its top points moved; product and
    // intersection are aligned with the top and have their bottom points moved.
    case CodeUnion:
        return ReshapedGlyph(FSymbol.translated(r.left(), r.bottom() - h), 9,
                        [&](TPathDataEx& p) { ShiftPointsTo(p, 0, r.top(), {{0, 1}, {7, 8}}); });
    case CodeIntersection:
        return ReshapedGlyph(FSymbol.translated(r.topLeft()), 14,
                        [&](TPathDataEx& p) { ShiftPointsTo(p, 5, r.bottom(), {{5, 6}, {12, 13}}); });
    case CodeIntegral: {
        // The row's rectangle grows above and below by what the sign is taller than the row.
        const double d = (cy - m.height()) * sf;
        // The same growth as in Measure, in pixels, so that the limits meet the sign's ends: a
        // sign of 50 over a row of 30 at scale 2 gives d 40.
        if (d > 0) r.adjust(0, -d, 0, d);
        return ReshapedGlyph(FSymbol.translated(r.left(), r.top() + (r.height() - h) / 2), 26, [&](TPathDataEx& p) {
            ShiftPointsTo(p, 3, r.top(), {{1, 12}});
            ShiftPointsTo(p, 16, r.bottom(), {{14, 25}});
        });
    }
    default: return {};
    }
}

void TEQTripleExpression::DrawSymbol(TDibCanvas& ACanvas)
{
    FillDevicePath(ACanvas, ShapedSymbol(ACanvas), FColor);
}

// ---- integrals ----

void TEQIntegral::InitItem()
{
    TEQTripleExpression::InitItem();
    FEQStyle = eqIntegral;
    FCharCode = CodeIntegral;
    FStyle = 0;
    // The code is assigned directly instead of through SetCharCode, so the glyph number has to be
    // refreshed here.
    UpdateCharID();
}

void TEQIntegral::SetStyle(int Value)
{
    if (Value == FStyle) return;
    FStyle = Value;
    ApplyStyle();
}

void TEQIntegral::ApplyStyle()
{
    // The style overrules flags set one by one. After reading, FieldsRead calls this, so here the
    // stored style also wins over the stored flags.
    FSub = FSuper = FStyle > 0;
}

void TEQMultiIntegral::InitItem()
{
    TEQIntegral::InitItem();
    FEQStyle = eqMultiIntegral;
    FLevelCount = 2;
}

void TEQMultiIntegral::SetLevelCount(int Value)
{
    if (Value == FLevelCount) return;
    // Counts below 1 become 1, so -3 gives a single sign. The outline is dropped because its
    // measured width depends on the count.
    FLevelCount = Value <= 0 ? 1 : Value;
    DropSymbol();
}

void TEQMultiIntegral::MeasureSymbol()
{
    const QRectF b = FSymbol.boundingRect();
    const double w = b.width() / FScaleFactor;
    const double L = FLevelCount;
    double cx = w * L;
    // Each sign after the first overlaps by a third. With a width of 12 and three signs this is 36
    // - 4 * 2 = 28.
    if (FLevelCount > 1) cx -= w / 3 * (L - 1);
    FSymbolSize = QSizeF(cx, b.height() / FScaleFactor);
    FSymbol.translate(-b.left(), -b.top());
}

QPainterPath TEQMultiIntegral::ShapedSymbol(const TDibCanvas& ACanvas) const
{
    return ShapedBy(ACanvas, CodeIntegral);
}

void TEQMultiIntegral::DrawSymbol(TDibCanvas& ACanvas)
{
    QPainterPath p = ShapedSymbol(ACanvas);
    const double w = p.boundingRect().width();
    // A stored count is taken as read; copies beyond the device's right edge are not drawn, so a
    // huge count costs nothing.
    const double limit = ACanvas.CanvasWidth();
    for (int i = 0; i < FLevelCount && !p.isEmpty() && p.boundingRect().left() <= limit; ++i) {
        FillDevicePath(ACanvas, p, FColor);
        // Without a width the copies would never move right, so one is enough.
        if (w <= 0) break;
        // Steps by two thirds of the width, matching MeasureSymbol: at width 12 the copies start
        // at 0, 8 and 16, and the last ends at 28.
        p.translate(w - w / 3, 0);
    }
}

// ---- evaluation bar ----

void TEQRightIntegral::InitItem()
{
    TEQLimitedItem::InitItem();
    FEQStyle = eqRightIntegral;
    InitLimits(false);
}

void TEQRightIntegral::Measure(TDibCanvas& ACanvas)
{
    TEquation* main = Row(0);
    if (!main) return;
    main->SetFontSize(FFontSize);
    PlaceRow(main, ACanvas, FBasePoint);
    FRect = main->Region();
    FRect.setRight(FRect.right() + DefaultLineWidth());
    // Limits start right after the bar. With the row ending at 100, a line width of 1 and a space
    // of 2, the bar takes 102 to 103 and the limits begin at 103.
    const double x1 = FRect.right() + DefaultCharSpace();
    PlaceRightLimits(Row(1), Row(2), FSuper, FSub, x1, ACanvas);
}

void TEQRightIntegral::Paint(TDibCanvas& ACanvas)
{
    TEquation* main = Row(0);
    if (!main) return;
    const QRectF m = main->Region();
    const float w = DefaultLineWidth();
    // Must agree with the spacing in Measure; half the width is added because the coordinate is
    // the middle of the stroke.
    const float x = float(m.right() + DefaultCharSpace() + w / 2);
    ACanvas.Line(x, float(m.top()), x, float(m.bottom()), FColor, 1, w);
    DrawRow(main, ACanvas);
    if (FSuper) DrawRow(Row(1), ACanvas);
    if (FSub) DrawRow(Row(2), ACanvas);
    SetCanvasFontSize(ACanvas, FFontSize);
}

} // namespace pimoli
