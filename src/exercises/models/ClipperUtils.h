// One outline for a set of rectangles: the rectangles combined by a polygon clipping operation
// (normally their union), stroked or filled as one path.
#pragma once

#include "core/GeneralTypes.h"
#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <memory>

namespace ClipperLib {
class Clipper;
}

namespace pimoli {

// Rectangles stay in the engine until the object goes: build one object per shape drawn.
class TClipperPath : public TObject {
public:
    enum class TPathClipType { pctIntersection, pctUnion, pctDifference, pctXor };

    TClipperPath();
    ~TClipperPath() override;
    TClipperPath(const TClipperPath&) = delete;
    TClipperPath& operator=(const TClipperPath&) = delete;

    // Corners go to the nearest whole numbers (halves to even); the engine works on integers.
    void AddRectangle(const QRectF& R);
    // The outline, moved up and left by half the painter's pen width so that the stroke lies
    // over the rectangles' whole-number corners; ABrush null strokes with the painter's pen.
    // AOpacity multiplies the painter's own.
    void DrawPath(QPainter& ACanvas, TPathClipType AType, float AOpacity, const QPen* ABrush = nullptr);
    // The combined shape filled exactly; ABrush null fills with the painter's brush.
    void FillPath(QPainter& ACanvas, TPathClipType AType, float AOpacity, const QBrush* ABrush = nullptr);
    // The combined shape with every point moved by (-Offset, -Offset), one closed subpath per
    // solution polygon in the engine's order; false (Path empty) when the operation failed.
    bool BuildPath(TPathClipType AType, double Offset, QPainterPath& Path);

private:
    std::unique_ptr<ClipperLib::Clipper> FClipper;
};

} // namespace pimoli
