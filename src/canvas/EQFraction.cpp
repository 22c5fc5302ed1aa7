// Fraction family of equations.
#include "canvas/EQFraction.h"

#include "canvas/DibCanvas.h"
#include "canvas/EQCommons.h"
#include "canvas/Equation.h"

namespace pimoli {

namespace {

// Rows 0 and 1 get bounds as wide as the element.
void UpdateRowBounds(const TEquationItem& E)
{
    // Left and right come from the element's rectangle, top and bottom stay those of the row's own
    // region. A missing row is skipped.
    const QRectF& R = E.Rect();
    for (int i = 0; i < 2; ++i)
        if (TEquation* row = E.GetItem(i))
            row->SetBoundsRect(RectLTRB(R.left(), row->Region().top(), R.right(), row->Region().bottom()));
}

// The line's axis at the element's size.
double Axis(const TEquationItem& E, TDibCanvas& ACanvas)
{
    // The baseline is read at the element's own size, so the canvas font is switched first if a
    // row left another size behind. The canvas keeps that size afterwards. With a base point at y
    // 90 and a baseline of 30 the axis is at y 80.
    if (ACanvas.Font().pointSizeF() != double(E.FontSize())) ACanvas.SetFontSize(E.FontSize());
    return E.BasePoint().y() - ACanvas.BaselineLocal() / 3;
}

// Stroke width of the mixed number and the arrows: the line width at the canvas scale, no minimum.
float ScaledLineWidth(const TEquationItem& E, const TDibCanvas& ACanvas)
{
    // This is a twentieth of the font size times the scale: size 40 at scale 1.5 gives 40 / 200 *
    // 10 * 1.5 = 3.
    return E.FontSize() / 200 * 10 * ACanvas.ScaleFactor();
}

} // namespace

// ---- fraction ----

void TEQFraction::InitItem()
{
    // Each constructor runs the InitItem of its own class, so for a TEQArrow this body runs twice:
    // from the TEQFraction constructor, then through TEQArrow::InitItem. It has to stand being
    // repeated.
    TEQFieldsItem::InitItem();
    FEQStyle = eqFraction;
    CreateRows(2);
}

double TEQFraction::AxisY(TDibCanvas& ACanvas) const
{
    return Axis(*this, ACanvas);
}

void TEQFraction::UpdateBounds()
{
    UpdateRowBounds(*this);
}

// Centres the narrower row on the wider one and stands the rows one line width off the axis,
// numerator above and denominator below. With x 100 and widths 40 and 20, the numerator starts at
// 100 and the denominator at 110.
void TEQFraction::ArrangeChildren(TDibCanvas& ACanvas)
{
    TEquation* num = Row(0);
    TEquation* den = Row(1);
    if (!num || !den) return;
    const double a = AxisY(ACanvas);
    const float lw = DefaultLineWidth();
    LayOut(num, ACanvas);
    LayOut(den, ACanvas);
    const double w0 = num->Width(), w1 = den->Width(), m = std::max(w0, w1);
    const double x = FBasePoint.x();
    num->SetBasePoint(QPointF(x + (m - w0) / 2, a - (num->BelowHeight() + lw)));
    den->SetBasePoint(QPointF(x + (m - w1) / 2, a + (den->AboveHeight() + lw)));
}

void TEQFraction::Measure(TDibCanvas& ACanvas)
{
    if (!HasChildList()) return;
    ArrangeChildren(ACanvas);
    TEquation* num = Row(0);
    TEquation* den = Row(1);
    if (!num || !den) return;
    const double a = AxisY(ACanvas);
    const float lw = DefaultLineWidth();
    // The rows are laid out again because ArrangeChildren gave them new base points after its own
    // layout, and UpdateBounds reads their regions.
    LayOut(num, ACanvas);
    LayOut(den, ACanvas);
    const double x = FBasePoint.x();
    // With the axis at 100, heights 20 and 30 and a line width of 1, the rectangle runs from 79 to
    // 131. FSpace is a gap after the fraction, which Paint takes off again when it draws the bar.
    FRect = RectLTRB(x, a - num->Height() - lw, x + std::max(num->Width(), den->Width()) + FSpace,
                     a + den->Height() + lw);
    // Comes after FRect is set, since the rows take their left and right edges from it.
    UpdateBounds();
}

void TEQFraction::Paint(TDibCanvas& ACanvas)
{
    const double a = AxisY(ACanvas);
    const float lw = DefaultLineWidth();
    DrawRow(Row(0), ACanvas);
    DrawRow(Row(1), ACanvas);
    const double x = FBasePoint.x();
    // The bar is drawn half its thickness below the axis, so a stroke centred there covers a to a
    // + lw.
    ACanvas.Line(float(x), float(a + lw / 2), float(x + Width() - FSpace), float(a + lw / 2), FColor, 1, lw);
}

// ---- mixed number ----

void TEQFractionEx::InitItem()
{
    TEQFieldsItem::InitItem();
    FEQStyle = eqFractionEx;
    // The whole number is row 2, which leaves numerator and denominator at 0 and 1, the two rows
    // that UpdateRowBounds handles.
    CreateRows(3);
}

float TEQFractionEx::LineWidth(const TDibCanvas& ACanvas) const
{
    // Layout and painting share this width, so the gaps fit the bar as long as the canvas scale
    // stays the same between Measure and Paint.
    return ScaledLineWidth(*this, ACanvas);
}

void TEQFractionEx::ArrangeChildren(TDibCanvas& ACanvas)
{
    TEquation* num = Row(0);
    TEquation* den = Row(1);
    TEquation* whole = Row(2);
    if (!num || !den || !whole) return;
    // All three rows start at the base point. The whole number stays there, and its width decides
    // where the other two move.
    for (TEquation* row : {num, den, whole}) PlaceRow(row, ACanvas, FBasePoint);
    const double a = Axis(*this, ACanvas);
    const float b = LineWidth(ACanvas);
    const double w0 = num->Width(), w1 = den->Width(), m = std::max(w0, w1);
    // An empty row has no content to centre, so it goes to the left of the column at the larger of
    // the two distances. With 4 below the numerator's base, 12 above the denominator's and b 1, d
    // is 13: an empty numerator sits at a - 13, an empty denominator at a + 13.
    const double d = std::max(num->BelowHeight() + b, den->AboveHeight() + b);
    const double f = whole->Width() + b;
    const double x = FBasePoint.x();
    num->SetBasePoint(num->Count() == 0 ? QPointF(x + f, a - d)
                                        : QPointF(x + f + (m - w0) / 2, a - (num->BelowHeight() + b)));
    den->SetBasePoint(den->Count() == 0 ? QPointF(x + f, a + d)
                                        : QPointF(x + f + (m - w1) / 2, a + (den->AboveHeight() + b)));
}

void TEQFractionEx::Measure(TDibCanvas& ACanvas)
{
    if (!HasChildList()) return;
    ArrangeChildren(ACanvas);
    TEquation* num = Row(0);
    TEquation* den = Row(1);
    TEquation* whole = Row(2);
    if (!num || !den || !whole) return;
    const double a = Axis(*this, ACanvas);
    const float b = LineWidth(ACanvas);
    LayOut(whole, ACanvas);
    LayOut(num, ACanvas);
    LayOut(den, ACanvas);
    const double f = whole->Width() + b;
    const double x = FBasePoint.x();
    // The width is the whole number, one line width, the wider of the two stacked rows and the
    // trailing FSpace.
    FRect = RectLTRB(x, a - num->Height() - b, x + (std::max(num->Width(), den->Width()) + FSpace) + f,
                     a + den->Height() + b);
    // Numerator and denominator bounds reach left across the whole number too; row 2 keeps its
    // own.
    UpdateRowBounds(*this);
}

void TEQFractionEx::Paint(TDibCanvas& ACanvas)
{
    const double a = Axis(*this, ACanvas);
    const float b = LineWidth(ACanvas);
    for (int i = 0; i < 3; ++i) DrawRow(Row(i), ACanvas);
    const TEquation* whole = Row(2);
    const double x = FBasePoint.x();
    // Equals x + f of ArrangeChildren, so the bar begins where the column of numerator and
    // denominator begins.
    const double x1 = x + (whole ? whole->Width() : 0) + b;
    ACanvas.Line(float(x1), float(a + b / 2), float(x + Width() - FSpace), float(a + b / 2), FColor, 1, b);
}

// ---- arrows ----

void TEQArrow::InitItem()
{
    TEQFraction::InitItem();
    FEQStyle = eqArrow;
    FTextStyle = 1;
    FArrowStyle = 1;
    // Starting values for the head; Measure replaces them with the size of the real outline.
    FArrowHeadWidth = 6;
    FArrowHeadHeight = 0;
    for (auto& row : FEQList) row->SetFontSize(FFontSize * 3 / 4);
}

void TEQArrow::SetFontSize(float Value)
{
    // The rows are set after the base call, so three quarters is the last size they receive: 16
    // gives 12.
    TEQFraction::SetFontSize(Value);
    for (auto& row : FEQList) row->SetFontSize(Value * 3 / 4);
}

float TEQArrow::LineWidth(const TDibCanvas& ACanvas) const
{
    return ScaledLineWidth(*this, ACanvas);
}

void TEQArrow::ArrangeChildren(TDibCanvas& ACanvas)
{
    TEquation* up = Row(0);
    TEquation* down = Row(1);
    if (!up || !down) return;
    const double a = AxisY(ACanvas);
    const float c = LineWidth(ACanvas);
    const double k = FArrowHeadWidth * 3;
    LayOut(up, ACanvas);
    LayOut(down, ACanvas);
    const double w0 = up->Width(), w1 = down->Width(), g = std::max(w0, w1);
    // The arrow is as long as the wider label plus three head widths, but labels narrower than the
    // head count as 32. With a head of 8, labels of 5 and 3 give 32 + 24 = 56, and a label of 40
    // gives 64. Measure repeats this rule, so change the two together.
    const double L = (FArrowHeadWidth > g ? 32 : g) + k;
    const double x = FBasePoint.x();
    const double y0 = a - (up->BelowHeight() + c), y1 = a + down->AboveHeight() + c;
    // Labels are centred over the arrow's full length; an empty one stays at the left end.
    up->SetBasePoint(QPointF(up->Count() == 0 ? x : x + (L - w0) / 2, y0));
    down->SetBasePoint(QPointF(down->Count() == 0 ? x : x + (L - w1) / 2, y1));
}

void TEQArrow::Measure(TDibCanvas& ACanvas)
{
    // The head is measured at the element's size and before ArrangeChildren, which derives the
    // arrow's length from FArrowHeadWidth.
    SetCanvasFontSize(ACanvas, FFontSize);
    const QRectF head = ArrowHeadPath(ACanvas).boundingRect();
    FArrowHeadWidth = float(head.width());
    FArrowHeadHeight = float(head.height() / 2);
    ArrangeChildren(ACanvas);
    TEquation* up = Row(0);
    TEquation* down = Row(1);
    if (!up || !down) return;
    LayOut(up, ACanvas);
    LayOut(down, ACanvas);
    double b = std::max(up->Width(), down->Width());
    if (FArrowHeadWidth > b) b = 32;
    const double x = FBasePoint.x();
    // The height spans the regions of the two label rows, whatever FTextStyle is, so labels that
    // Paint leaves out still take up room.
    FRect = RectLTRB(x, up->Region().top(), x + b + FArrowHeadWidth * 3 + FSpace, down->Region().bottom());
}

void TEQArrow::Paint(TDibCanvas& ACanvas)
{
    const double a = AxisY(ACanvas);
    if (FTextStyle > 0) {
        DrawRow(Row(0), ACanvas);
        DrawRow(Row(1), ACanvas);
    }
    // Drawing the labels can leave their smaller size on the canvas, and the arrow outline needs
    // the element's own.
    SetCanvasFontSize(ACanvas, FFontSize);
    // The arrow fills the element's width without the trailing gap, centred on the axis: with
    // FArrowHeadHeight 4 and the axis at 50 it runs from 48 to 52.
    const QRectF r = RectLTRB(FRect.left(), a - FArrowHeadHeight / 2, FRect.right() - FSpace, a + FArrowHeadHeight / 2);
    FillDevicePath(ACanvas, StretchedArrowPath(ACanvas, r, FArrowStyle), FColor);
    SetCanvasFontSize(ACanvas, FFontSize);
}

void TEQArrowEx::InitItem()
{
    TEQArrow::InitItem();
    FEQStyle = eqArrowEx;
}

void TEQArrowEx::Paint(TDibCanvas& ACanvas)
{
    TEQArrow::Paint(ACanvas);
    if (FArrowStyle != 1 && FArrowStyle != 2) return;
    const double a = AxisY(ACanvas);
    const float b = LineWidth(ACanvas);
    // The head height is divided by the canvas scale here. With height 6, scale 2, b 1 and the
    // axis at 50, h is 3 and the bar runs from 47 to 54.
    const double h = FArrowHeadHeight / ACanvas.ScaleFactor();
    // Half the stroke width inwards, so that the bar stays within the arrow's ends.
    const double x = FArrowStyle == 1 ? FRect.left() + b / 2 : FRect.right() - FSpace - b / 2;
    ACanvas.Line(float(x), float(a - h), float(x), float(a + h + b), FColor, 1, b);
}

// ---- horizontal brace ----

void TEQHorzBracket::InitItem()
{
    TEQFraction::InitItem();
    FEQStyle = eqHorzBracket;
    FTextStyle = 1;
    FRectBracket = QRectF();
    FBracketHeight = 0;
}

void TEQHorzBracket::ArrangeChildren(TDibCanvas& ACanvas)
{
    TEquation* expr = Row(0);
    TEquation* label = Row(1);
    if (!expr || !label) return;
    const double x = FBasePoint.x(), y = FBasePoint.y();
    // Set on each layout because this class does not override SetFontSize; an element of size 18
    // gets a label of 12.
    label->SetFontSize(FFontSize * 2 / 3);
    label->SetBasePoint(FBasePoint);
    LayOut(expr, ACanvas);
    LayOut(label, ACanvas);
    const double w0 = expr->Width(), w1 = label->Width(), m = std::max(w0, w1);
    PlaceRow(expr, ACanvas, expr->Count() == 0 ? FBasePoint : QPointF(x + (m - w0) / 2, y));
    // With any style but 0 the brace hangs from the bottom of the expression. Style 0 has no
    // expression to hang from, so the brace is centred on the base point's height.
    if (FTextStyle != 0) {
        const double top = expr->Region().bottom();
        FRectBracket = RectLTRB(x, top, x + m, top + FBracketHeight);
    } else {
        FRectBracket = RectLTRB(x, y - FBracketHeight / 2, x + m, y + FBracketHeight / 2);
    }
    if (label->Count() > 0)
        PlaceRow(label, ACanvas,
                 QPointF(x + (m - w1) / 2, FRectBracket.bottom() + label->AboveHeight() - FRectBracket.height() / 2));
}

void TEQHorzBracket::Measure(TDibCanvas& ACanvas)
{
    SetCanvasFontSize(ACanvas, FFontSize);
    // A trial brace supplies the height alone; the real width follows the rows. ArrangeChildren
    // needs this height to place the brace and the label.
    FBracketHeight = float(StretchedBracePath(ACanvas, QRectF(0, 0, 120, 20)).boundingRect().height());
    ArrangeChildren(ACanvas);
    UpdateBounds();
    TEquation* expr = Row(0);
    TEquation* label = Row(1);
    if (!expr || !label) return;
    const double x = FBasePoint.x();
    // A stored style outside the four is measured by what Paint draws: both rows and the brace
    // above 3, the brace alone below 0.
    switch (FTextStyle < 0 ? 0 : std::min(FTextStyle, 3)) {
    case 0: FRect = FRectBracket; break;
    case 1: FRect = RectLTRB(x, expr->Region().top(), expr->Region().right(), FRectBracket.bottom()); break;
    case 2: FRect = RectLTRB(x, FRectBracket.top(), label->Region().right(), label->Region().bottom()); break;
    default:
        FRect = RectLTRB(x, expr->Region().top(), std::max(expr->Region().right(), label->Region().right()),
                         label->Region().bottom());
        break;
    }
    // Added once after the switch, so each style gets the same trailing gap.
    FRect.setRight(FRect.right() + FSpace);
}

void TEQHorzBracket::Paint(TDibCanvas& ACanvas)
{
    if (FTextStyle > 0) {
        DrawRow(Row(0), ACanvas);
        DrawRow(Row(1), ACanvas);
    }
    SetCanvasFontSize(ACanvas, FFontSize);
    // Uses the rectangle left by the last ArrangeChildren, so Measure must have run before
    // painting.
    FillDevicePath(ACanvas, StretchedBracePath(ACanvas, FRectBracket), FColor);
}

} // namespace pimoli
