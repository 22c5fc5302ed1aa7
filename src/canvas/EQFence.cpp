// Fences of equations.
#include "canvas/EQFence.h"

#include "canvas/DibCanvas.h"
#include "canvas/Equation.h"
#include "canvas/KQZGraphs.h"
#include "canvas/Symbols.h"

namespace pimoli {

// Lays out and paints a main row between two stretched delimiter glyphs or two groups of vertical
// bars, with optional limits at the right. Measure has to run before Paint: it places the rows and
// grows FRect around them, and Paint reads the main row's region back to put the marks beside it.
// The delimiter glyphs are kept at device size, so a change of style, font size or canvas scale
// has them built again. The bars need no glyphs and are drawn in layout units.
TEQFence::TEQFence() { TEQFence::InitItem(); }

// Defined here because the header only forward declares TSymbolObject, and unique_ptr needs the
// complete type to delete it.
TEQFence::~TEQFence() = default;

void TEQFence::InitItem()
{
    TEQLimitedItem::InitItem();
    FEQStyle = eqFence;
    // Both limits start switched on, yet take no room until they have elements, since
    // PlaceRightLimits passes over empty rows.
    InitLimits(true);
    FFenceStyle = 1;
    UpdateCodes();
    FLeftSymbol.reset();
    FRightSymbol.reset();
    FScaleFactor = 2;
}

void TEQFence::UpdateCodes()
{
    switch (FFenceStyle) {
    case 1: FLCharCode = 40, FRCharCode = 41; break;
    case 2: FLCharCode = 91, FRCharCode = 93; break;
    case 3: FLCharCode = 123, FRCharCode = 125; break;
    case 4: FLCharCode = 91, FRCharCode = 41; break;
    case 5: FLCharCode = 40, FRCharCode = 93; break;
    default: FLCharCode = 225, FRCharCode = 241; break;
    }
}

void TEQFence::SetFenceStyle(uint8_t Value)
{
    if (Value == FFenceStyle) return;
    FFenceStyle = Value;
    UpdateCodes();
    FLeftSymbol.reset();
    FRightSymbol.reset();
}

int TEQFence::FenceSymbolIndex(uint8_t Code)
{
    switch (Code) {
    case 41: return 141;
    case 91: return 142;
    case 93: return 143;
    case 123: return 36;
    case 125: return 37;
    case 225: return 144;
    case 241: return 145;
    default: return 140;
    }
}

void TEQFence::SetFontSize(float Value)
{
    // Compared while FFontSize still holds the old size; dropping the glyphs makes the next
    // Measure rebuild them at the new one.
    if (Value != FFontSize) {
        FLeftSymbol.reset();
        FRightSymbol.reset();
    }
    TEQLimitedItem::SetFontSize(Value);
}

void TEQFence::BuildSymbols()
{
    for (auto [code, glyph] : {std::pair{FLCharCode, &FLeftSymbol}, std::pair{FRCharCode, &FRightSymbol}}) {
        *glyph = CreateSymbolObject(FenceSymbolIndex(code), FFontSize * FScaleFactor);
        if (*glyph) (*glyph)->AlignOriginToZero();
    }
}

void TEQFence::Measure(TDibCanvas& ACanvas)
{
    if (ACanvas.ScaleFactor() != FScaleFactor || !FLeftSymbol || !FRightSymbol) {
        FScaleFactor = ACanvas.ScaleFactor();
        BuildSymbols();
    }
    TEquation* main = Row(0);
    if (!main) return;
    const double s = DefaultCharSpace();
    // The right glyph's width, brought back from device pixels, serves as the margin on both
    // sides. A glyph 12 pixels wide at scale 2 gives e = 6; with s = 1 the row starts 7 units
    // right of the base point.
    const double e = FRightSymbol ? FRightSymbol->Width() / FScaleFactor : 0;
    main->SetFontSize(FFontSize);
    PlaceRow(main, ACanvas, QPointF(FBasePoint.x() + e + s, FBasePoint.y()));
    FRect = main->Region().adjusted(-(e + s), 0, e + s, 0);
    PlaceRightLimits(Row(1), Row(2), FSuper, FSub, FRect.right(), ACanvas);
    // Added last because PlaceRightLimits may set the right side anew from a limit row.
    FRect.setRight(FRect.right() + FSpace);
    SetCanvasFontSize(ACanvas, FFontSize);
}

QPainterPath TEQFence::DelimiterPath(const QRectF& R, uint8_t Code, const TSymbolObject& Glyph)
{
    const QPainterPath& path = Glyph.Path();
    const QRectF b = path.boundingRect();
    switch (Code) {
    case '[':
        // Points 0, 1 and 6 to 8 form the lower end and move down together by one distance, so the
        // upright grows while the strokes keep their thickness.
        return ReshapedGlyph(path.translated(R.topLeft()), 9,
                       [&](TPathDataEx& p) { ShiftPointsTo(p, 0, R.bottom(), {{0, 1}, {6, 8}}); });
    case ']':
        return ReshapedGlyph(path.translated(R.topLeft()), 6,
                       [&](TPathDataEx& p) { ShiftPointsTo(p, 2, R.bottom(), {{2, 5}}); });
    case '{':
    case '}': {
        // A brace is centred first, then its two ends are pulled apart: a glyph 40 high in a row
        // 100 high starts 30 below the top, and the middle tip stays where it is.
        const QPainterPath moved = path.translated(R.left(), R.top() + (R.height() - b.height()) / 2);
        const bool left = Code == '{';
        return ReshapedGlyph(moved, 29, [&](TPathDataEx& p) {
            if (left) {
                ShiftPointsTo(p, 9, R.top(), {{3, 13}});
                ShiftPointsTo(p, 23, R.bottom(), {{18, 28}});
            } else {
                ShiftPointsTo(p, 24, R.top(), {{20, 28}});
                ShiftPointsTo(p, 10, R.bottom(), {{4, 14}});
            }
        });
    }
    default: {
        // Parentheses and angle brackets: scaled in height only.
        if (b.height() <= 0) return path.translated(R.topLeft());
        QTransform t;
        // For a row 90 high and a glyph 30 high the factor is 3, with the width unchanged.
        t.scale(1, R.height() / b.height());
        return t.map(path).translated(R.topLeft());
    }
    }
}

void TEQFence::Paint(TDibCanvas& ACanvas)
{
    TEquation* main = Row(0);
    if (!main) return;
    const double sf = ACanvas.ScaleFactor();
    const QRectF m = main->Region();
    QRectF r(m.left() * sf, m.top() * sf, m.width() * sf, m.height() * sf);
    if (FLeftSymbol && FRightSymbol) {
        QRectF open = r;
        // DelimiterPath takes only the left, top, bottom and height from this rectangle, so its
        // right side may stay at the row's end.
        open.setLeft(r.left() - FLeftSymbol->Width());
        FillDevicePath(ACanvas, DelimiterPath(open, FLCharCode, *FLeftSymbol), FColor);
        QRectF close = r;
        close.setLeft(r.right());
        close.setRight(r.right() + FRightSymbol->Width());
        FillDevicePath(ACanvas, DelimiterPath(close, FRCharCode, *FRightSymbol), FColor);
    }
    DrawRow(main, ACanvas);
    if (FSuper) DrawRow(Row(1), ACanvas);
    if (FSub) DrawRow(Row(2), ACanvas);
    SetCanvasFontSize(ACanvas, FFontSize);
}

// ---- bars ----

void TEQAbsolute::InitItem()
{
    TEQLimitedItem::InitItem();
    FEQStyle = eqAbsolute;
    InitLimits(false);
    FNumClass = 1;
}

void TEQAbsolute::SetNumClass(uint8_t Value)
{
    if (Value == FNumClass) return;
    // At least one bar is kept on each side, so 0 is stored as 1.
    FNumClass = Value == 0 ? 1 : Value;
}

void TEQAbsolute::Measure(TDibCanvas& ACanvas)
{
    TEquation* main = Row(0);
    if (!main) return;
    const double a = BarsWidth();
    main->SetFontSize(FFontSize);
    PlaceRow(main, ACanvas, QPointF(FBasePoint.x() + a, FBasePoint.y()));
    FRect = main->Region().adjusted(-a, 0, a, 0);
    PlaceRightLimits(Row(1), Row(2), FSuper, FSub, FRect.right() + DefaultCharSpace(), ACanvas);
    FRect.setRight(FRect.right() + FSpace);
    SetCanvasFontSize(ACanvas, FFontSize);
}

void TEQAbsolute::Paint(TDibCanvas& ACanvas)
{
    TEquation* main = Row(0);
    if (!main) return;
    const QRectF m = main->Region();
    const float w = DefaultLineWidth(), s = DefaultCharSpace();
    for (int i = 0; i < FNumClass; ++i) {
        // Lines are centred on x, hence the w / 2. With two bars, w = 1 and s = 2, BarsWidth is 6:
        // the left bars lie at -5.5 and -2.5 from the row, the right ones at 2.5 and 5.5, just
        // filling the margins Measure reserved.
        const float xl = float(m.left() - BarsWidth() + w / 2 + i * (w + s));
        const float xr = float(m.right() + s + w / 2 + i * (w + s));
        ACanvas.Line(xl, float(m.top()), xl, float(m.bottom()), FColor, 1, w);
        ACanvas.Line(xr, float(m.top()), xr, float(m.bottom()), FColor, 1, w);
    }
    DrawRow(main, ACanvas);
    if (FSuper) DrawRow(Row(1), ACanvas);
    if (FSub) DrawRow(Row(2), ACanvas);
    SetCanvasFontSize(ACanvas, FFontSize);
}

} // namespace pimoli
