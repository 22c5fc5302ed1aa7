// Text elements of equations.
#include "canvas/EQText.h"

#include "canvas/DibCanvas.h"
#include "canvas/EQCommons.h"
#include "core/VietCodes.h"

namespace pimoli {

// ---- plain run ----

void TEQSimpleExpression::InitItem()
{
    TEquationItem::InitItem();
    FEQStyle = eqSimpleExpression;
    FExpr.clear();
}

void TEQSimpleExpression::SetExpression(const QString& Value)
{
    FExpr = TypographicText(Value);
}

void TEQSimpleExpression::Measure(TDibCanvas& ACanvas)
{
    // A blank run gets the width of two spacings, so it keeps a visible place in the row; text of
    // spaces only counts as blank too.
    const float width = FExpr.trimmed().isEmpty() ? 2 * FSpace : ACanvas.TextWidth(FExpr);
    // The base point lies on the baseline, so the top is found by going up by the canvas baseline.
    const double top = FBasePoint.y() - ACanvas.BaselineLocal();
    FRect = QRectF(QPointF(FBasePoint.x(), top), QPointF(FBasePoint.x() + width, top + ACanvas.TextHeight()));
}

void TEQSimpleExpression::Paint(TDibCanvas& ACanvas)
{
    // A blank run draws no text and hands its rectangle to the draw-region handler, if one is set.
    if (!FExpr.trimmed().isEmpty()) ACanvas.DrawText(FRect, FExpr, {dtoCenter});
    else if (FOnDrawRegion) FOnDrawRegion(this, FRect);
}

uint32_t TEQSimpleExpression::GetObjectSize() const
{
    // Two bytes for each UTF-16 unit plus 6: a text of five units adds 16 to the frame size.
    return TEquationItem::GetObjectSize() + 2 * uint32_t(FExpr.size()) + 6;
}

void TEQSimpleExpression::Read(TEQStreamIn& S)
{
    TEquationItem::Read(S);
    // Converted again on reading, so stored text with plain apostrophes or hyphens ends up in the
    // same form as text given to SetExpression.
    FExpr = TypographicText(ReadStreamString(S));
}

void TEQSimpleExpression::Write(TEQStreamOut& S) const
{
    TEquationItem::Write(S);
    WriteStreamString(S, FExpr);
}

void TEQSimpleExpression::LoadObj(TEQBufferIn& B)
{
    TEquationItem::LoadObj(B);
    FExpr = TypographicText(ReadBufferString(B));
}

void TEQSimpleExpression::SaveObj(TEQBufferOut& B)
{
    TEquationItem::SaveObj(B);
    WriteBufferString(B, FExpr);
}

void TEQSimpleExpression::ExportObj(TEQTextOut& T) const
{
    TEquationItem::ExportObj(T);
    T.Str(EncodeCharEntities(FExpr));
}

void TEQSimpleExpression::ImportObj(TEQTextIn& T)
{
    TEquationItem::ImportObj(T);
    // The text form only has its entities decoded; TypographicText is not applied here, unlike in
    // Read and LoadObj.
    FExpr = DecodeCharEntities(T.Str());
}

// ---- value run ----

void TEQSimpleValue::InitItem()
{
    TEQSimpleExpression::InitItem();
    FEQStyle = eqSimpleValue;
    FStyle = 1;
}

void TEQSimpleValue::Paint(TDibCanvas& ACanvas)
{
    TEQSimpleExpression::Paint(ACanvas);
    // The bar follows the top edge of the measured rectangle over its full width, so a blank value
    // shows it as well.
    ACanvas.Line(float(FRect.left()), float(FRect.top()), float(FRect.right()), float(FRect.top()), FColor, 1,
                 DefaultLineWidth());
}

uint32_t TEQSimpleValue::GetObjectSize() const
{
    // The four bytes of the int32 style, which each form writes after the text.
    return TEQSimpleExpression::GetObjectSize() + 4;
}

void TEQSimpleValue::Read(TEQStreamIn& S)
{
    TEQSimpleExpression::Read(S);
    FStyle = S.Int32();
}

void TEQSimpleValue::Write(TEQStreamOut& S) const
{
    TEQSimpleExpression::Write(S);
    S.Int32(FStyle);
}

void TEQSimpleValue::LoadObj(TEQBufferIn& B)
{
    TEQSimpleExpression::LoadObj(B);
    FStyle = B.Int32();
}

void TEQSimpleValue::SaveObj(TEQBufferOut& B)
{
    TEQSimpleExpression::SaveObj(B);
    B.Put<int32_t>(FStyle);
}

void TEQSimpleValue::ExportObj(TEQTextOut& T) const
{
    TEQSimpleExpression::ExportObj(T);
    T.Int(FStyle);
}

void TEQSimpleValue::ImportObj(TEQTextIn& T)
{
    TEQSimpleExpression::ImportObj(T);
    FStyle = T.Int();
}

// ---- angle run ----

void TEQSimpleAngle::InitItem()
{
    TEQSimpleExpression::InitItem();
    FEQStyle = eqSimpleAngle;
}

void TEQSimpleAngle::Measure(TDibCanvas& ACanvas)
{
    TEQSimpleExpression::Measure(ACanvas);
    // Shaped from the plain text rectangle, so this has to come before FRect grows.
    const QPainterPath mark = StretchedAnglePath(ACanvas, FRect);
    // The path is in pixels, and the text moves the top up by 65% of its height: a mark 20 pixels
    // high at scale 2 adds 6.5.
    const double h = mark.boundingRect().height() / ACanvas.ScaleFactor() * 0.65;
    FRect.setTop(FRect.top() - h);
    FRect.setRight(FRect.right() + FSpace);
}

void TEQSimpleAngle::Paint(TDibCanvas& ACanvas)
{
    TEQSimpleExpression::Paint(ACanvas);
    // Takes off the spacing Measure added on the right, so the mark spans the text and not the gap
    // after it.
    const QPainterPath mark = StretchedAnglePath(
        ACanvas, QRectF(QPointF(FRect.left(), FRect.top()), QPointF(FRect.right() - FSpace, FRect.bottom())));
    FillDevicePath(ACanvas, mark, FColor);
}

} // namespace pimoli
