// Stretched glyph paths over the symbol glyphs.
#include "canvas/EQCommons.h"
#include "canvas/DibCanvas.h"
#include "canvas/KQZGraphs.h"
#include "canvas/Symbols.h"

#include <cmath>

namespace pimoli {

namespace {

// A glyph taken for reshaping: R scaled to pixels, the glyph path and its bounds.
struct TStretch {
    // Kept so that callers can turn half a logical unit into pixels for their final shift.
    float Scale;
    QRectF R;
    QPainterPath Path;
    // Bounds of the glyph as it came, before any placing. Translating Path leaves B stale, so
    // offsets are worked out from B and later edges are read from the points.
    QRectF B;
};

// The glyph size follows the font set on the canvas, so a caller sets that font first. At scale
// factor 2, R at (10, 5) sized 30 by 4 becomes (20, 10) sized 60 by 8.
TStretch Start(const TDibCanvas& Canvas, const QRectF& R, int Glyph)
{
    const float sf = Canvas.ScaleFactor();
    TStretch s{sf, QRectF(R.left() * sf, R.top() * sf, R.width() * sf, R.height() * sf), {}, {}};
    s.Path = SymbolPath(Glyph, float(Canvas.Font().pointSizeF()) * sf);
    s.B = s.Path.boundingRect();
    return s;
}

// Opens Path as editable points; false when it has fewer than Needed (a point read is missing).
bool Editable(const QPainterPath& Path, int Needed, TPathDataEx& Points)
{
    Points.PathFrom(Path);
    return Points.Count() >= Needed;
}

QPainterPath Rebuilt(const TPathDataEx& Points) { return PathFromString(Points.GetData()); }

void MoveToX(TPathDataEx& Points, int Index, qreal X)
{
    // X is absolute and Y is kept, so stretching leaves the outline's height alone; an index past
    // the end is ignored.
    if (Index < Points.Count()) Points.MovePointTo(Index, QPointF(X, Points.GetPoints(Index).Point.Y));
}

float PointX(const TPathDataEx& Points, int Index) { return Points.GetPoints(Index).Point.X; }

// Right arrow: the glyph's right edge on R's right, the shaft end (points 1, 2) moved to R's left.
// Left arrow and bar: the mirror.
QPainterPath StretchedEnd(const TDibCanvas& Canvas, const QRectF& R, int Glyph, bool ToLeft)
{
    TStretch s = Start(Canvas, R, Glyph);
    // With R from 20 to 80 and a glyph 12 wide starting at 0, ToLeft gives dx = 68: the glyph
    // covers 68 to 80, and points 1 and 2 then go to 20.
    const qreal dx = ToLeft ? s.R.right() - s.B.left() - s.B.width() : s.R.left() - s.B.left();
    s.Path.translate(dx, s.R.top() - s.B.top());
    TPathDataEx pts;
    pts.PathFrom(s.Path);
    const qreal x = ToLeft ? s.R.left() : s.R.right();
    MoveToX(pts, 1, x);
    MoveToX(pts, 2, x);
    return Rebuilt(pts).translated(0.5 * s.Scale, 0);
}

// Centres the glyph over R.
void Centre(TStretch& S)
{
    // Horizontal centring only; the tops are aligned. R starting at 20 and 60 wide with a glyph 12
    // wide from 0 gives a shift of 44.
    S.Path.translate(S.R.left() - S.B.left() + (S.R.width() - S.B.width()) / 2, S.R.top() - S.B.top());
}

} // namespace

void ShiftPoints(TPathDataEx& Points, int First, int Last, float Dx, float Dy)
{
    // No index is tested against the count here, so leaving out missing points rests on
    // MoveRelPointTo.
    for (int i = First; i <= Last; ++i) Points.MoveRelPointTo(i, Dx, Dy);
}

QPainterPath StretchedArrowPath(const TDibCanvas& Canvas, const QRectF& R, int Type)
{
    // TEQSimpleVectorEx passes its FStyle straight in, so its initial 1 and unknown stored values
    // end in the default branch.
    switch (Type) {
    case 2: return StretchedLeftArrowPath(Canvas, R);
    case 3: return StretchedDoubleArrowPath(Canvas, R);
    default: return StretchedRightArrowPath(Canvas, R);
    }
}

QPainterPath StretchedRightArrowPath(const TDibCanvas& Canvas, const QRectF& R)
{
    return StretchedEnd(Canvas, R, SymRightArrow, true);
}

QPainterPath StretchedLeftArrowPath(const TDibCanvas& Canvas, const QRectF& R)
{
    return StretchedEnd(Canvas, R, SymLeftArrow, false);
}

QPainterPath StretchedBarPath(const TDibCanvas& Canvas, const QRectF& R)
{
    return StretchedEnd(Canvas, R, SymBar, false);
}

QPainterPath StretchedDoubleArrowPath(const TDibCanvas& Canvas, const QRectF& R)
{
    TStretch s = Start(Canvas, R, SymDoubleArrow);
    s.Path.translate(s.R.left() - s.B.left(), s.R.top() - s.B.top());
    TPathDataEx pts;
    // Six points are enough for the read of point 5 below; the higher indices are only shifted,
    // not read.
    if (!Editable(s.Path, 6, pts)) return s.Path.translated(0.5 * s.Scale, 0);
    const float d = float(s.R.right()) - PointX(pts, 5);
    // Points 0 to 11 and 24 form the part that travels right, while 12 to 23 stay at R's left.
    // With point 5 at 32 and R's right at 80, d is 48.
    ShiftPoints(pts, 0, 11, d, 0);
    ShiftPoints(pts, 24, 24, d, 0);
    return Rebuilt(pts).translated(0.5 * s.Scale, 0);
}

QPainterPath StretchedAnglePath(const TDibCanvas& Canvas, const QRectF& R)
{
    TStretch s = Start(Canvas, R, SymAngleMark);
    Centre(s);
    TPathDataEx pts;
    const qreal half = 0.5 * s.Scale;
    if (!Editable(s.Path, 6, pts)) return s.Path.translated(half, half);
    const float d1 = float(s.R.right()) - PointX(pts, 1);
    pts.MoveRelPointTo(1, d1, 0);
    // The neighbour of the end point moves seven eighths as far: for d1 = 40, point 1 moves 40 and
    // point 2 moves 35. Points 4 and 5 do the same towards the left.
    pts.MoveRelPointTo(2, d1 - d1 / 8, 0);
    const float d5 = float(s.R.left()) - PointX(pts, 5);
    pts.MoveRelPointTo(4, d5 - d5 / 8, 0);
    pts.MoveRelPointTo(5, d5, 0);
    return Rebuilt(pts).translated(half, half);
}

QPainterPath StretchedBracePath(const TDibCanvas& Canvas, const QRectF& R)
{
    TStretch s = Start(Canvas, R, SymHorizontalBrace);
    Centre(s);
    TPathDataEx pts;
    const qreal half = 0.5 * s.Scale;
    // Point 23 is the highest one read, hence 24 points.
    if (!Editable(s.Path, 24, pts)) return s.Path.translated(0, half);
    const float d9 = float(s.R.left()) - PointX(pts, 9);
    // The left group follows point 9 and the right group point 23. Points 14 to 18 stay put, which
    // keeps the middle centred over R.
    ShiftPoints(pts, 3, 13, d9, 0);
    const float d23 = float(s.R.right()) - PointX(pts, 23);
    ShiftPoints(pts, 19, 27, d23, 0);
    return Rebuilt(pts).translated(0, half);
}

QPainterPath ArcPath(const TDibCanvas&, const QRectF& R)
{
    // From 200 to 340 degrees clockwise on the screen (y down): the ellipse's upper part, through
    // its top, as cubic segments whose ends lie on the ellipse.
    const QPointF c = R.center();
    const double rx = R.width() / 2, ry = R.height() / 2;
    auto at = [&](double Degrees) {
        const double a = Degrees * M_PI / 180;
        return QPointF(c.x() + rx * std::cos(a), c.y() + ry * std::sin(a));
    };
    QPainterPath path(at(200));
    // Control arm length for a cubic spanning 70 degrees, as a fraction of the radius: about 0.42.
    const double k = 4.0 / 3.0 * std::tan(70.0 / 4 * M_PI / 180);
    // Two passes, 200 to 270 and 270 to 340, so the path holds a move and two cubics.
    // TEQSimpleArcEx::Paint finds its arrow head position by counting back from the end of these
    // elements, so another segment count would move the head.
    for (double a = 200; a < 340; a += 70) {
        const double t1 = a * M_PI / 180, t2 = (a + 70) * M_PI / 180;
        const QPointF c1 = at(a) + k * QPointF(-rx * std::sin(t1), ry * std::cos(t1));
        const QPointF c2 = at(a + 70) - k * QPointF(-rx * std::sin(t2), ry * std::cos(t2));
        path.cubicTo(c1, c2, at(a + 70));
    }
    return path;
}

QPainterPath ArrowHeadPath(const TDibCanvas& Canvas)
{
    const QPainterPath path = SymbolPath(SymArrowHead, float(Canvas.Font().pointSizeF()) * Canvas.ScaleFactor());
    const QRectF b = path.boundingRect();
    // With the bounds' corner at the origin, a caller can place the head from its width and height
    // alone.
    return path.translated(-b.left(), -b.top());
}

} // namespace pimoli
