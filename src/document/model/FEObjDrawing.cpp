// Embedded drawing: construction, stored form and the shape drawing.
#include "document/model/FEObjDrawing.h"

#include "core/GeneralTypes.h"
#include "core/XQContext.h"

#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pimoli {

// Turns a dragged rectangle, a stored block, a bare header or another object into a drawing, and
// paints it as a line, rectangle or ellipse. The header in Info holds an unsigned size, while the
// sign of each diDirection entry in FProps keeps which way the mouse was dragged. DrawObject
// combines the two into a rectangle whose left may exceed its right, and passes it to
// DoDrawObject, which scales and paints it. Code that fills Info must call TakeOriginSize
// afterwards, since fitting starts from that size.
TDrawingObj::TDrawingObj(TEditorInfo* AInfo) : TObjectItem(AInfo, 0) {}

// ARec is copied first, so the lines after it override its ID, style, size and left margin.
// Dragging from x 300 to x 100 gives oiWidth 200, a left margin of 100 * 72 / 96 = 75 points and a
// horizontal direction of -200.
TDrawingObj::TDrawingObj(TEditorInfo* AEditorInfo, uint8_t AID, const TRect& ARect, const TDrawingInfo* AInfo,
                         const TObjectInfo* ARec)
    : TObjectItem(AEditorInfo, AID)
{
    if (ARec) Info = *ARec;
    Info.oiID = AID;
    Info.oiStyle = osDrawing;
    Info.oiAction = 0;
    Info.oiFloated = 1;
    Info.oiWrapText = 0;
    Info.oiMargins.omLeft = std::min(ARect.Left, ARect.Right) * 72.0 / 96.0;
    Info.oiWidth = uint16_t(std::abs(int64_t(ARect.Right) - ARect.Left));
    Info.oiHeight = uint16_t(std::abs(int64_t(ARect.Bottom) - ARect.Top));
    Info.oiSize = sizeof(TDrawingInfo);
    TakeOriginSize();
    if (AInfo) FProps = *AInfo;
    // Replaces whatever direction AInfo carried: the sign has to come from this drag, as oiWidth
    // and oiHeight have lost it.
    FProps.diDirection[0] = ARect.Right - ARect.Left;
    FProps.diDirection[1] = ARect.Bottom - ARect.Top;
    FShowContent = true;
    FCanResize = true;
}

std::unique_ptr<TDrawingObj> TDrawingObj::CreateFrom(TEditorInfo* AInfo, const uint8_t* Buf, uint64_t Size,
                                                     int64_t Index, uint64_t& Used)
{
    TObjectInfo h;
    // Must pass before the size test: it proves that 200 bytes lie past Index, so the unsigned
    // subtraction there cannot wrap.
    if (!ReadObjectInfo(Buf, Size, Index, h)) return nullptr;
    // oiSize counts the stored kind data; fewer than the 21 bytes of attributes, or more than the
    // block holds, is refused. Bytes past the attributes are stepped over and not written again.
    if (h.oiSize < sizeof(TDrawingInfo) || Size - uint64_t(Index) - ObjectInfoSize < h.oiSize) return nullptr;
    std::unique_ptr<TDrawingObj> r(new TDrawingObj(AInfo));
    r->Info = h;
    // WriteTo puts out exactly the 21 attribute bytes, so the kept header has to say 21 even when
    // the block stored more.
    r->Info.oiSize = sizeof(TDrawingInfo);
    std::memcpy(&r->FProps, Buf + Index + ObjectInfoSize, sizeof(TDrawingInfo));
    r->TakeOriginSize();
    r->FShowContent = true;
    r->FCanResize = true;
    // Counts the stored size, not the reduced one: with a stored oiSize of 30 the reader moves on
    // 230 bytes, though writing the object back takes 221.
    Used = ObjectInfoSize + uint64_t(h.oiSize);
    return r;
}

std::unique_ptr<TDrawingObj> TDrawingObj::CreateFromHeader(TEditorInfo* AInfo, const TObjectInfo& AHeader)
{
    std::unique_ptr<TDrawingObj> r(new TDrawingObj(AInfo));
    r->Info = AHeader;
    r->Info.oiSize = sizeof(TDrawingInfo);
    // A positive size counts as a drag to the right and downwards.
    r->FProps.diDirection[0] = r->Info.oiWidth;
    r->FProps.diDirection[1] = r->Info.oiHeight;
    r->TakeOriginSize();
    r->FCanResize = true;
    return r;
}

std::unique_ptr<TDrawingObj> TDrawingObj::InitFrom(TEditorInfo* AInfo, uint8_t AID, const TObjectItem& Obj)
{
    std::unique_ptr<TDrawingObj> r(new TDrawingObj(AInfo));
    r->CopyHeaderFrom(AID, Obj);
    // A source of another kind leaves the default attributes in place.
    if (auto d = dynamic_cast<const TDrawingObj*>(&Obj)) r->FProps = d->FProps;
    r->Info.oiSize = sizeof(TDrawingInfo);
    r->TakeOriginSize();
    r->FShowContent = true;
    // Has to follow CopyHeaderFrom, which switches resizing off.
    r->FCanResize = true;
    return r;
}

void TDrawingObj::ResetSize(int32_t AWidth, int32_t AHeight)
{
    Info.oiWidth = uint16_t(AWidth);
    Info.oiHeight = uint16_t(AHeight);
    // The new size becomes the origin size, so a later Fit or Reset starts from it and does not
    // bring back the old one.
    TakeOriginSize();
}

void TDrawingObj::DrawObject(QPainter* ACanvas, int32_t x, int32_t y, bool IsPrint)
{
    // Records the place for the hit tests, even when nothing can be painted.
    TObjectItem::DrawObject(ACanvas, x, y, IsPrint);
    // Doubles: drawing places near the ends of the 32-bit range must not overflow.
    const double w = DataWidth(), h = DataHeight(), X = x, Y = y;
    QRectF rt;
    // With x 100, width 200 and a negative direction, left is 300 and right is 100, so a line
    // keeps its slope. A direction of 0 is treated like a negative one.
    rt.setLeft(FProps.diDirection[0] > 0 ? X : X + w);
    rt.setRight(FProps.diDirection[0] > 0 ? X + w : X);
    rt.setTop(FProps.diDirection[1] > 0 ? Y : Y + h);
    rt.setBottom(FProps.diDirection[1] > 0 ? Y + h : Y);
    DoDrawObject(ACanvas, rt, &FProps, Scale());
}

void TDrawingObj::DoDrawObject(QPainter* ACanvas, const QRectF& Rt, const TDrawingInfo* AAttr, float AScale)
{
    if (!ACanvas || !AAttr || !ACanvas->isActive()) return;
    // Keep the corners as built: a rectangle dragged right to left has Left > Right.
    const QPointF a(Rt.left() * AScale, Rt.top() * AScale), b(Rt.right() * AScale, Rt.bottom() * AScale);
    const QRectF r(a, b);
    ACanvas->save();
    QPen pen(Qt::NoPen);
    // A line consists of nothing but its stroke, so it gets a pen even with diOutline 0.
    if (AAttr->diOutline || AAttr->diStyle == 0) {
        pen = QPen(QColor::fromRgba(ColorToAlphaColor(AAttr->diLineColor)));
        pen.setWidthF(AAttr->diWidth * AScale);
        pen.setStyle(Qt::SolidLine);
    }
    ACanvas->setPen(pen);
    const QBrush fill = AAttr->diFill ? QBrush(QColor::fromRgba(ColorToAlphaColor(AAttr->diFillColor))) : QBrush();
    switch (AAttr->diStyle) {
    case 0:
        ACanvas->drawLine(a, b);
        break;
    case 1:
        // The corners may be swapped, so the fill takes the normalized rectangle.
        if (AAttr->diFill) ACanvas->fillRect(r.normalized(), fill);
        if (AAttr->diOutline)
            DrawInnerFrame(*ACanvas, r, RoundInt(AAttr->diWidth * AScale), 1.0f);
        break;
    case 2:
        // drawEllipse fills and strokes in one call from the painter's own brush and pen. An empty
        // QBrush leaves the inside unpainted.
        ACanvas->setBrush(AAttr->diFill ? fill : QBrush());
        if (!AAttr->diOutline) ACanvas->setPen(Qt::NoPen);
        if (AAttr->diFill || AAttr->diOutline) ACanvas->drawEllipse(r.normalized());
        break;
    // The style byte is not checked on reading, so an unknown value ends here and paints nothing.
    default:
        break;
    }
    ACanvas->restore();
}

// The caller provides GetDataSize() bytes from Index on, 221 in all.
void TDrawingObj::WriteTo(uint8_t* Buf, int64_t Index)
{
    WriteInfo(Buf, Index, Info);
    std::memcpy(Buf + Index + ObjectInfoSize, &FProps, sizeof(TDrawingInfo));
}

} // namespace pimoli
