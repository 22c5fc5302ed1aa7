// Big operators of equations: summation, product, union, intersection and integral signs with
// limits stacked over and under the sign, multiple integrals, and the evaluation bar.
#pragma once

#include "canvas/EQFieldsItem.h"
#include <QPainterPath>
#include <QSizeF>

namespace pimoli {

// Row 0 the main expression, row 1 the upper limit, row 2 the lower limit; the sign is a glyph
// picked by a Symbol-font character code.
class TEQTripleElementItem : public TEQFieldsItem {
public:
    void InitItem() override;
    void SetBasePoint(const QPointF& Value) override { FBasePoint = Value; }
    void SetFontSize(float Value) override;
    virtual void MeasureSymbol();

    TEquationItem* AddMainExpr(std::unique_ptr<TEquationItem> item) { return AddTo(0, std::move(item)); }
    TEquationItem* AddSuperExpr(std::unique_ptr<TEquationItem> item) { return AddTo(1, std::move(item)); }
    TEquationItem* AddSubExpr(std::unique_ptr<TEquationItem> item) { return AddTo(2, std::move(item)); }
    uint8_t CharCode() const { return FCharCode; }
    void SetCharCode(uint8_t Value);
    int CharID() const { return FCharID; }
    bool HasSuper() const { return FSuper; }
    void SetHasSuper(bool Value) { FSuper = Value; }
    bool HasSub() const { return FSub; }
    void SetHasSub(bool Value) { FSub = Value; }
    bool HasSymbol() const { return FHasSymbol; }
    QSizeF SymbolSize() const { return FSymbolSize; }

    // The glyph number of an operator's character code; 0 for none.
    static int GlyphOfCharCode(uint8_t Code);

protected:
    void UpdateCharID() { FCharID = GlyphOfCharCode(FCharCode); }
    void BuildSymbol();
    void DropSymbol() { FHasSymbol = false; }

    uint8_t FCharCode = 0;
    int FCharID = 0;
    bool FSuper = false;
    bool FSub = false;
    QPainterPath FSymbol;
    bool FHasSymbol = false;
    QSizeF FSymbolSize;
    QPointF FSymbolPos;
    float FScaleFactor = 2;
};

// Own fields: uint8 CharCode, uint8 HasSuper, uint8 HasSub (text form: integer fields, flags
// true when above 0).
class TEQTripleExpression : public TEQTripleElementItem {
public:
    TEQTripleExpression() { TEQTripleExpression::InitItem(); }
    void InitItem() override;
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;
    // Fills the sign reshaped over the main row.
    virtual void DrawSymbol(TDibCanvas& ACanvas);
    // The sign as DrawSymbol fills it once, device pixels.
    virtual QPainterPath ShapedSymbol(const TDibCanvas& ACanvas) const { return ShapedBy(ACanvas, FCharCode); }

protected:
    // The glyph reshaped over the main row by the painter of operator code Painter.
    QPainterPath ShapedBy(const TDibCanvas& ACanvas, uint8_t Painter) const;
    std::vector<TEQOwnField> OwnFields() override
    {
        return {TEQOwnField::U8(FCharCode), TEQOwnField::Flag(FSuper, false), TEQOwnField::Flag(FSub, false)};
    }
    void FieldsRead() override { UpdateCharID(); }
};

// The integral sign; Style above 0 gives it both limits. Own field after the above: int32 Style.
class TEQIntegral : public TEQTripleExpression {
public:
    TEQIntegral() { TEQIntegral::InitItem(); }
    void InitItem() override;
    int Style() const { return FStyle; }
    void SetStyle(int Value);
    virtual void ApplyStyle();

protected:
    std::vector<TEQOwnField> OwnFields() override
    {
        auto f = TEQTripleExpression::OwnFields();
        f.push_back(TEQOwnField::I32(FStyle));
        return f;
    }
    void FieldsRead() override
    {
        TEQTripleExpression::FieldsRead();
        ApplyStyle();
    }
    int32_t FStyle = 0;
};

// LevelCount integral signs, each overlapping the previous by a third. Own fields after the
// above: uint8 HasSuper, uint8 HasSub (text form: true when not 0; read last, they win), int32
// LevelCount (stored as read).
class TEQMultiIntegral : public TEQIntegral {
public:
    TEQMultiIntegral() { TEQMultiIntegral::InitItem(); }
    void InitItem() override;
    void MeasureSymbol() override;
    void DrawSymbol(TDibCanvas& ACanvas) override;
    // The integral painter's shape, whatever the stored code.
    QPainterPath ShapedSymbol(const TDibCanvas& ACanvas) const override;
    void ApplyStyle() override {}
    int LevelCount() const { return FLevelCount; }
    void SetLevelCount(int Value);

protected:
    std::vector<TEQOwnField> OwnFields() override
    {
        auto f = TEQIntegral::OwnFields();
        f.push_back(TEQOwnField::Flag(FSuper, true));
        f.push_back(TEQOwnField::Flag(FSub, true));
        f.push_back(TEQOwnField::I32(FLevelCount));
        return f;
    }
    int32_t FLevelCount = 2;
};

// The evaluation bar after row 0, with limits at its upper and lower right.
// Own fields: uint8 HasSuper, uint8 HasSub (text form: true when not 0).
class TEQRightIntegral : public TEQLimitedItem {
public:
    TEQRightIntegral() { TEQRightIntegral::InitItem(); }
    void InitItem() override;
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;

protected:
    std::vector<TEQOwnField> OwnFields() override { return {TEQOwnField::Flag(FSuper, true), TEQOwnField::Flag(FSub, true)}; }
};

} // namespace pimoli
