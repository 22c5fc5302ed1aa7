// One outline for a set of rectangles, through the Clipper 6 engine.
#include "exercises/models/ClipperUtils.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

ClipperLib::ClipType ClipTypeOf(TClipperPath::TPathClipType T)
{
    switch (T) {
    case TClipperPath::TPathClipType::pctIntersection: return ClipperLib::ctIntersection;
    case TClipperPath::TPathClipType::pctDifference: return ClipperLib::ctDifference;
    case TClipperPath::TPathClipType::pctXor: return ClipperLib::ctXor;
    case TClipperPath::TPathClipType::pctUnion: break;
    }
    return ClipperLib::ctUnion;
}

// Whole-number coordinate, halves to even. Values beyond the 32-bit range the regions are kept
// in (or not a number) would overflow the conversion; they are held at its ends.
ClipperLib::cInt Whole(double V)
{
    if (std::isnan(V)) return 0;
    const double r = std::nearbyint(std::clamp(V, -2147483648.0, 2147483647.0));
    return ClipperLib::cInt(r);
}

} // namespace

TClipperPath::TClipperPath() : FClipper(std::make_unique<ClipperLib::Clipper>()) {}

TClipperPath::~TClipperPath() = default;

void TClipperPath::AddRectangle(const QRectF& R)
{
    const ClipperLib::cInt l = Whole(R.left()), t = Whole(R.top()), r = Whole(R.right()), b = Whole(R.bottom());
    const ClipperLib::Path corners{{l, t}, {r, t}, {r, b}, {l, b}};
    try {
        FClipper->AddPath(corners, ClipperLib::ptSubject, true); // an empty rectangle is refused
    } catch (const ClipperLib::clipperException&) {
    }
}

bool TClipperPath::BuildPath(TPathClipType AType, double Offset, QPainterPath& Path)
{
    Path = QPainterPath();
    ClipperLib::Paths solution;
    bool ok = false;
    try {
        ok = FClipper->Execute(ClipTypeOf(AType), solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    } catch (const ClipperLib::clipperException&) {
        ok = false;
    }
    if (!ok) return false;
    for (const ClipperLib::Path& polygon : solution) {
        if (polygon.empty()) continue;
        Path.moveTo(double(polygon[0].X) - Offset, double(polygon[0].Y) - Offset);
        for (size_t i = 1; i < polygon.size(); ++i)
            Path.lineTo(double(polygon[i].X) - Offset, double(polygon[i].Y) - Offset);
        Path.closeSubpath();
    }
    if (!Path.isEmpty()) Path.setFillRule(Qt::WindingFill); // on an empty path it would add a point
    return true;
}

void TClipperPath::DrawPath(QPainter& ACanvas, TPathClipType AType, float AOpacity, const QPen* ABrush)
{
    QPainterPath path;
    if (!BuildPath(AType, ACanvas.pen().widthF() / 2, path) || path.isEmpty()) return;
    ACanvas.save();
    ACanvas.setOpacity(ACanvas.opacity() * AOpacity);
    if (ABrush) ACanvas.setPen(*ABrush);
    ACanvas.setBrush(Qt::NoBrush);
    ACanvas.drawPath(path);
    ACanvas.restore();
}

void TClipperPath::FillPath(QPainter& ACanvas, TPathClipType AType, float AOpacity, const QBrush* ABrush)
{
    QPainterPath path;
    if (!BuildPath(AType, 0, path) || path.isEmpty()) return;
    ACanvas.save();
    ACanvas.setOpacity(ACanvas.opacity() * AOpacity);
    ACanvas.fillPath(path, ABrush ? *ABrush : ACanvas.brush());
    ACanvas.restore();
}

} // namespace pimoli
