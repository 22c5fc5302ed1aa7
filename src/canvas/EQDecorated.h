// Decorated expressions of equations: a frame, a stretched arrow, an angle mark, an arc or bars
// drawn around or over one row of elements.
#pragma once

#include "canvas/EQFieldsItem.h"

namespace pimoli {

// Shared start of the marks' layout: the default box (X, Y - th / 2, X + 16, Y + th / 2).
class TEQDecorated : public TEQFieldsItem {
public:
    TEquationItem* Add(std::unique_ptr<TEquationItem> item) { return AddTo(0, std::move(item)); }

protected:
    void DefaultBox(TDibCanvas& ACanvas);
    // The default box, then row 0 laid out at the base point and taken as the rectangle; null
    // (the box stays) without a child list.
    TEquation* MeasureMainRow(TDibCanvas& ACanvas);
    // A shown superscript row at 2/3 size joins the rectangle; then the spacing at the right.
    void FinishWithSuperscript(TDibCanvas& ACanvas, TEquation* Sup);
};

// A frame around row 0; Style 0 rectangle, 1 square. Own field int32 Style in the binary forms
// only (the text form does not carry it).
class TEQSimpleRect : public TEQDecorated {
public:
    TEQSimpleRect() { TEQSimpleRect::InitItem(); }
    void InitItem() override;
    void SetBasePoint(const QPointF& Value) override;
    void SetFontSize(float Value) override;
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;
    int Style() const { return FStyle; }
    void SetStyle(int Value) { FStyle = Value; }

protected:
    std::vector<TEQOwnField> OwnFields() override { return {TEQOwnField::I32(FStyle, false)}; }
    bool MovesWithBasePoint() const override { return false; } // its sides are rounded
    int32_t FStyle = 0;
};

// A stretched arrow over row 0 and, when Super is not 0, row 1 as its superscript.
// Own fields: int32 Style (the arrow glyph), uint8 Super.
class TEQSimpleVectorEx : public TEQDecorated {
public:
    TEQSimpleVectorEx() { TEQSimpleVectorEx::InitItem(); }
    void InitItem() override;
    void SetBasePoint(const QPointF& Value) override { FBasePoint = Value; }
    void SetFontSize(float Value) override;
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;
    TEquationItem* Add1(std::unique_ptr<TEquationItem> item) { return AddTo(1, std::move(item)); }
    int Style() const { return FStyle; }
    void SetStyle(int Value) { FStyle = Value; }
    uint8_t Super() const { return FSuper; }
    void SetSuper(uint8_t Value) { FSuper = Value; }

protected:
    std::vector<TEQOwnField> OwnFields() override { return {TEQOwnField::I32(FStyle), TEQOwnField::U8(FSuper)}; }
    int32_t FStyle = 1;
    uint8_t FSuper = 0;
};

// A stretched angle mark over row 0; no own fields.
class TEQSimpleAngleEx : public TEQDecorated {
public:
    TEQSimpleAngleEx() { TEQSimpleAngleEx::InitItem(); }
    void InitItem() override;
    void SetFontSize(float Value) override;
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;
};

// An arc over row 0, Style 1 ending in an arrow head. Own field int32 Style.
class TEQSimpleArcEx : public TEQDecorated {
public:
    TEQSimpleArcEx() { TEQSimpleArcEx::InitItem(); }
    void InitItem() override;
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;
    int Style() const { return FStyle; }
    void SetStyle(int Value) { FStyle = Value; }

protected:
    std::vector<TEQOwnField> OwnFields() override { return {TEQOwnField::I32(FStyle)}; }
    int32_t FStyle = 0;
};

// Style bars over row 0 and, when Superscript is not 0, row 1 as its superscript.
// Own fields: int32 Style, uint8 Superscript.
class TEQSimpleValueEx : public TEQDecorated {
public:
    TEQSimpleValueEx() { TEQSimpleValueEx::InitItem(); }
    void InitItem() override;
    void SetBasePoint(const QPointF& Value) override { FBasePoint = Value; }
    void SetFontSize(float Value) override { FFontSize = Value; }
    void ArrangeChildren(TDibCanvas& ACanvas) override;
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;
    TEquationItem* Add1(std::unique_ptr<TEquationItem> item) { return AddTo(1, std::move(item)); }
    int Style() const { return FStyle; }
    void SetStyle(int Value) { FStyle = Value; }
    uint8_t Superscript() const { return FSuper; }
    void SetSuperscript(uint8_t Value) { FSuper = Value; }

protected:
    std::vector<TEQOwnField> OwnFields() override { return {TEQOwnField::I32(FStyle), TEQOwnField::U8(FSuper)}; }
    bool MovesWithBasePoint() const override { return false; } // its top is rounded
    int32_t FStyle = 1;
    uint8_t FSuper = 0;
};

} // namespace pimoli
