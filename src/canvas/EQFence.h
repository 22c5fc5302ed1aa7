// Fences of equations: paired delimiters stretched to the main row (parentheses, brackets,
// braces, half-open intervals, angle brackets) and vertical bars, each with limits at the right.
#pragma once

#include "canvas/EQFieldsItem.h"

namespace pimoli {

class TSymbolObject;

// Row 0 the main expression, row 1 the upper limit, row 2 the lower limit.
// Own fields: uint8 FenceStyle, uint8 HasSuper, uint8 HasSub (text form: flags true when above 0).
class TEQFence : public TEQLimitedItem {
public:
    TEQFence();
    ~TEQFence() override;
    void InitItem() override;
    void SetFontSize(float Value) override;
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;

    uint8_t FenceStyle() const { return FFenceStyle; }
    void SetFenceStyle(uint8_t Value);
    uint8_t LCharCode() const { return FLCharCode; }
    uint8_t RCharCode() const { return FRCharCode; }
    const TSymbolObject* LeftSymbol() const { return FLeftSymbol.get(); }
    const TSymbolObject* RightSymbol() const { return FRightSymbol.get(); }

    static int FenceSymbolIndex(uint8_t Code);
    // A delimiter's glyph reshaped into R (device pixels) as it is filled.
    static QPainterPath DelimiterPath(const QRectF& R, uint8_t Code, const TSymbolObject& Glyph);

protected:
    std::vector<TEQOwnField> OwnFields() override
    {
        return {TEQOwnField::U8(FFenceStyle), TEQOwnField::Flag(FSuper, false), TEQOwnField::Flag(FSub, false)};
    }
    void FieldsRead() override { UpdateCodes(); }

private:
    void UpdateCodes();
    void BuildSymbols();

    uint8_t FFenceStyle = 1;
    uint8_t FLCharCode = 40;
    uint8_t FRCharCode = 41;
    std::unique_ptr<TSymbolObject> FLeftSymbol;
    std::unique_ptr<TSymbolObject> FRightSymbol;
    float FScaleFactor = 2;
};

// NumClass vertical bars on each side of row 0. Own fields: uint8 HasSuper, uint8 HasSub, uint8
// NumClass (text form: flags true when not 0; a NumClass of 0 reads as 1).
class TEQAbsolute : public TEQLimitedItem {
public:
    TEQAbsolute() { TEQAbsolute::InitItem(); }
    void InitItem() override;
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;

    uint8_t NumClass() const { return FNumClass; }
    void SetNumClass(uint8_t Value);
    float BarsWidth() const { return FNumClass * (DefaultLineWidth() + DefaultCharSpace()); }

protected:
    std::vector<TEQOwnField> OwnFields() override
    {
        return {TEQOwnField::Flag(FSuper, true), TEQOwnField::Flag(FSub, true), TEQOwnField::U8(FNumClass)};
    }
    void FieldsRead() override
    {
        if (FNumClass == 0) FNumClass = 1;
    }

private:
    uint8_t FNumClass = 1;
};

} // namespace pimoli
