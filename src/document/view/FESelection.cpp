// The translucent rectangle layer.
#include "document/view/FESelection.h"

#include <QColor>
#include <QPainter>

namespace pimoli {

// Fills a list of document rectangles in one translucent colour and reports its outer corners,
// applying the origin at read time. Clearing drops the rectangles and the origin but keeps colour
// and opacity.
void TDocumentSelection::Clear()
{
    List.clear();
    FOrigin = QPointF();
}

void TDocumentSelection::Draw(QPainter& Canvas) const
{
    if (List.empty()) return;
    Canvas.save();
    Canvas.setOpacity(Canvas.opacity() * FOpacity);
    const QColor color = QColor::fromRgba(FColor);
    for (const QRectF& r : List) Canvas.fillRect(r.translated(FOrigin), color);
    Canvas.restore();
}

QPointF TDocumentSelection::GetSelStartPoint() const
{
    // The list keeps insertion order, not position order.
    return List.empty() ? QPointF() : List.front().topLeft() + FOrigin;
}

QPointF TDocumentSelection::GetSelEndPoint() const
{
    return List.empty() ? QPointF() : List.back().bottomRight() + FOrigin;
}

} // namespace pimoli
