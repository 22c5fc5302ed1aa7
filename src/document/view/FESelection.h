// A translucent layer of rectangles: the document view's selection, highlighting and marks.
#pragma once

#include "core/GeneralTypes.h"

#include <QPointF>
#include <QRectF>
#include <vector>

class QPainter;

namespace pimoli {

// Rectangles in document coordinates, all in one colour and opacity, drawn and read moved by
// Origin.
class TDocumentSelection : public TObject {
public:
    int Count() const { return int(List.size()); }
    float Opacity() const { return FOpacity; }
    void SetOpacity(float Value) { FOpacity = Value; }
    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor Value) { FColor = Value; }
    QPointF Origin() const { return FOrigin; }
    void SetOrigin(const QPointF& Value) { FOrigin = Value; }

    void AddRect(const QRectF& Rt) { List.push_back(Rt); }
    void Clear();
    // Fills every rectangle, square-cornered, at Opacity times the painter's own opacity.
    void Draw(QPainter& Canvas) const;
    // Top-left of the first rectangle and bottom-right of the last; (0, 0) when there is none.
    QPointF GetSelStartPoint() const;
    QPointF GetSelEndPoint() const;

    std::vector<QRectF> List;

private:
    float FOpacity = 0.3f;
    TAlphaColor FColor = ColorToAlphaColor(0xA05000);
    QPointF FOrigin;
};

} // namespace pimoli
