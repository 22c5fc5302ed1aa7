// Square root of equations: the radicand row under a radical sign reshaped to cover it, with an
// optional index row at its upper left.
#pragma once

#include "canvas/EQFieldsItem.h"
#include <QPainterPath>
#include <QSizeF>

namespace pimoli {

// Row 0 the radicand, row 1 the index (laid out and drawn when Style is above 0).
// Own field: int32 Style (text form: one integer field).
class TEQSquareRoot : public TEQFieldsItem {
public:
    TEQSquareRoot() { TEQSquareRoot::InitItem(); }
    void InitItem() override;
    void SetBasePoint(const QPointF& Value) override { FBasePoint = Value; }
    void SetFontSize(float Value) override;
    void Measure(TDibCanvas& ACanvas) override;
    void Paint(TDibCanvas& ACanvas) override;

    // Add, Insert and Delete work on the radicand row (the rows themselves stay).
    TEquationItem* Add(std::unique_ptr<TEquationItem> item) { return AddTo(0, std::move(item)); }
    TEquationItem* Insert(int index, std::unique_ptr<TEquationItem> item);
    void Delete(int index);
    TEquationItem* AddExponent(std::unique_ptr<TEquationItem> item) { return AddTo(1, std::move(item)); }
    int Style() const { return FStyle; }
    void SetStyle(int Value) { FStyle = Value; }
    bool HasSymbol() const { return FHasSymbol; }
    QSizeF SymbolSize() const { return FSymbolSize; }
    const QRectF& RectText() const { return FRectText; }
    // The sign as it is filled: the glyph reshaped over the radicand, device pixels.
    QPainterPath ShapedSymbol(const TDibCanvas& ACanvas) const;
    int SymbolBuilds() const { return FBuilds; }

protected:
    std::vector<TEQOwnField> OwnFields() override { return {TEQOwnField::I32(FStyle)}; }
    void MoveOwnRects(QPointF D) override
    {
        FRectText.translate(D);
        FSymbolPos += D;
    }

private:
    void BuildSymbol();

    int32_t FStyle = 0;
    QRectF FRectText;
    QSizeF FSymbolSize;
    QPainterPath FSymbol;
    bool FHasSymbol = false;
    QPointF FSymbolPos;
    float FScaleFactor = 2;
    int FBuilds = 0;
};

} // namespace pimoli
