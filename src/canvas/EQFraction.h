// Fraction family of equations: two rows stacked around the horizontal axis of the line, over a
// bar (fraction, mixed number), around a stretched arrow (arrows) or over a horizontal brace.
#pragma once

#include "canvas/EQFieldsItem.h"

namespace pimoli {

// Row 0 numerator, row 1 denominator; no own fields.
class TEQFraction : public TEQFieldsItem {
public:
    TEQFraction() { TEQFraction::InitItem(); }
    TEQFraction(std::unique_ptr<TEquationItem> Num, std::unique_ptr<TEquationItem> Den) : TEQFraction()
    {
        AddNumerator(std::move(Num));
        AddDenomerator(std::move(Den));
    }
    void InitItem() override;
    void SetBasePoint(const QPointF& Value) override { FBasePoint = Value; }
    void ArrangeChildren(TDibCanvas& ACanvas) override;
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;

    TEquationItem* AddNumerator(std::unique_ptr<TEquationItem> item) { return AddTo(0, std::move(item)); }
    TEquationItem* AddDenomerator(std::unique_ptr<TEquationItem> item) { return AddTo(1, std::move(item)); }

    // The line's axis: a third of the canvas baseline above the base point, at the element's size.
    double AxisY(TDibCanvas& ACanvas) const;

protected:
    // Rows 0 and 1 get bounds as wide as the element.
    void UpdateBounds();
};

// Mixed number: row 0 numerator, row 1 denominator, row 2 the whole number before them.
class TEQFractionEx : public TEQFieldsItem {
public:
    TEQFractionEx() { TEQFractionEx::InitItem(); }
    void InitItem() override;
    void SetBasePoint(const QPointF& Value) override { FBasePoint = Value; }
    void ArrangeChildren(TDibCanvas& ACanvas) override;
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;

    TEquationItem* AddNumerator(std::unique_ptr<TEquationItem> item) { return AddTo(0, std::move(item)); }
    TEquationItem* AddDenomerator(std::unique_ptr<TEquationItem> item) { return AddTo(1, std::move(item)); }
    TEquationItem* AddNumber(std::unique_ptr<TEquationItem> item) { return AddTo(2, std::move(item)); }
    // Bar thickness: the line width at the canvas scale, without a minimum.
    float LineWidth(const TDibCanvas& ACanvas) const;
};

// Stretched arrow with row 0 above and row 1 below it, both at 3/4 of the element's size.
// Own fields: int32 TextStyle, int32 ArrowStyle (text form: two integer fields).
class TEQArrow : public TEQFraction {
public:
    TEQArrow() { TEQArrow::InitItem(); }
    void InitItem() override;
    void SetFontSize(float Value) override;
    void ArrangeChildren(TDibCanvas& ACanvas) override;
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;

    int TextStyle() const { return FTextStyle; }
    void SetTextStyle(int Value) { FTextStyle = Value; }
    int ArrowStyle() const { return FArrowStyle; }
    void SetArrowStyle(int Value) { FArrowStyle = Value; }
    float ArrowHeadWidth() const { return FArrowHeadWidth; }
    float ArrowHeadHeight() const { return FArrowHeadHeight; }
    float LineWidth(const TDibCanvas& ACanvas) const;

protected:
    std::vector<TEQOwnField> OwnFields() override
    {
        return {TEQOwnField::I32(FTextStyle), TEQOwnField::I32(FArrowStyle)};
    }

    int32_t FTextStyle = 1;
    int32_t FArrowStyle = 1;
    float FArrowHeadWidth = 6;
    float FArrowHeadHeight = 0;
};

// The arrow with a bar at its tail (style 1) or its head end (style 2).
class TEQArrowEx : public TEQArrow {
public:
    TEQArrowEx() { TEQArrowEx::InitItem(); }
    void InitItem() override;
    void Paint(TDibCanvas& ACanvas) override;
};

// Row 0 over a horizontal brace, row 1 a label under it. Own field: int32 TextStyle (0 brace
// only, 1 with the expression, 2 with the label, 3 both).
class TEQHorzBracket : public TEQFraction {
public:
    TEQHorzBracket() { TEQHorzBracket::InitItem(); }
    void InitItem() override;
    void ArrangeChildren(TDibCanvas& ACanvas) override;
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;

    int TextStyle() const { return FTextStyle; }
    void SetTextStyle(int Value) { FTextStyle = Value; }
    const QRectF& RectBracket() const { return FRectBracket; }
    float BracketHeight() const { return FBracketHeight; }

protected:
    std::vector<TEQOwnField> OwnFields() override { return {TEQOwnField::I32(FTextStyle)}; }
    void MoveOwnRects(QPointF D) override { FRectBracket.translate(D); }

    int32_t FTextStyle = 1;
    QRectF FRectBracket;
    float FBracketHeight = 0;
};

} // namespace pimoli
