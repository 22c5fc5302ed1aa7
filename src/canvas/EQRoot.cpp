// Square root of equations.
#include "canvas/EQRoot.h"

#include "canvas/DibCanvas.h"
#include "canvas/Equation.h"
#include "canvas/KQZGraphs.h"
#include "canvas/Symbols.h"

namespace pimoli {

namespace {

// Builds a radical glyph, lays the rows out around it and stretches it over the radicand when
// painting. Measure rebuilds the glyph after a change of font size or canvas scale, places the
// rows and leaves FRectText and FSymbolPos in logical units. ShapedSymbol scales these to device
// pixels and Paint fills the outline. FSymbol itself is held in pixels at FFontSize x
// FScaleFactor, so Measure has to run before Paint, at the same scale.
constexpr int RadicalGlyph = 136;
// The reshaping reads points 1 to 7.
constexpr int RadicalPoints = 8;

} // namespace

void TEQSquareRoot::InitItem()
{
    TEQFieldsItem::InitItem();
    FEQStyle = eqSquareRoot;
    FStyle = 0;
    FSymbol = QPainterPath();
    FHasSymbol = false;
    FScaleFactor = 2;
    CreateRows(2);
    Row(1)->SetFontSize(FFontSize * 3 / 4);
}

void TEQSquareRoot::SetFontSize(float Value)
{
    if (Value == FFontSize) return;
    // Only marks the glyph stale; Measure rebuilds it and passes the new size to the rows.
    FHasSymbol = false;
    FFontSize = Value;
}

TEquationItem* TEQSquareRoot::Insert(int index, std::unique_ptr<TEquationItem> item)
{
    TEquation* rad = Row(0);
    return rad ? rad->Insert(index, std::move(item)) : nullptr;
}

void TEQSquareRoot::Delete(int index)
{
    if (TEquation* rad = Row(0)) rad->Delete(index);
}

void TEQSquareRoot::BuildSymbol()
{
    FSymbol = SymbolPath(RadicalGlyph, FFontSize * FScaleFactor);
    const QRectF b = FSymbol.boundingRect();
    // Back to logical units: a glyph 20 pixels wide built at scale 2 counts as 10.
    FSymbolSize = QSizeF(b.width() / FScaleFactor, b.height() / FScaleFactor);
    FSymbol.translate(-b.left(), -b.top());
    FHasSymbol = true;
    ++FBuilds;
}

void TEQSquareRoot::Measure(TDibCanvas& ACanvas)
{
    if (ACanvas.ScaleFactor() != FScaleFactor || !FHasSymbol) {
        FScaleFactor = ACanvas.ScaleFactor();
        BuildSymbol();
    }
    TEquation* rad = Row(0);
    TEquation* index = Row(1);
    if (!rad || !index) return;
    const double cx = FSymbolSize.width();
    const double x = FBasePoint.x(), y = FBasePoint.y();
    double offset = cx;
    if (FStyle > 0) {
        index->SetFontSize(FFontSize * 2 / 3);
        LayOut(index, ACanvas);
        // The index reaches over half the sign: with an index 6 wide and a sign 10 wide the
        // radicand is offset by 11, not 16.
        offset = index->Width() + cx / 2;
    }
    rad->SetFontSize(FFontSize);
    PlaceRow(rad, ACanvas, QPointF(x + offset, y));
    const QRectF r = rad->Region();
    FRect = RectLTRB(x, r.top(), r.right() + FSpace, r.bottom());
    FSymbolPos = QPointF(r.left() - cx, r.top());
    FRectText = r;
    if (FStyle > 0) {
        const double y0 = FSymbol.elementCount() > 0 ? FSymbol.elementAt(0).y : 0;
        // Rests the bottom of the index on the first point of the glyph path. With r.top 100, y0
        // 12 pixels, scale 2 and 3 below the baseline, the baseline is 103 and the bottom 106.
        PlaceRow(index, ACanvas, QPointF(x, r.top() + y0 / ACanvas.ScaleFactor() - index->BelowHeight()));
        FRect.setTop(index->Region().top());
    }
    SetCanvasFontSize(ACanvas, FFontSize);
}

QPainterPath TEQSquareRoot::ShapedSymbol(const TDibCanvas& ACanvas) const
{
    const float sf = ACanvas.ScaleFactor();
    const QRectF r(FRectText.left() * sf, FRectText.top() * sf, FRectText.width() * sf, FRectText.height() * sf);
    return ReshapedGlyph(FSymbol.translated(FSymbolPos * sf), RadicalPoints, [&](TPathDataEx& pts) {
        ShiftPointsTo(pts, 3, r.top(), {{2, 5}});
        const float d2 = float(r.bottom() - pts.GetPoints(6).Point.Y);
        // Point 1 follows by five sixths of the stretch: for d2 = 30 it moves 25, points 6 and 7
        // the full 30.
        pts.MoveRelPointTo(1, 0, d2 - d2 / 6);
        pts.MoveRelPointTo(6, 0, d2);
        pts.MoveRelPointTo(7, 0, d2);
        const float d3 = float(r.right() - pts.GetPoints(3).Point.X);
        pts.MoveRelPointTo(3, d3, 0);
        pts.MoveRelPointTo(4, d3, 0);
    });
}

void TEQSquareRoot::Paint(TDibCanvas& ACanvas)
{
    if (FHasSymbol) FillDevicePath(ACanvas, ShapedSymbol(ACanvas), FColor);
    DrawRow(Row(0), ACanvas);
    if (FStyle > 0) DrawRow(Row(1), ACanvas);
    SetCanvasFontSize(ACanvas, FFontSize);
}

} // namespace pimoli
