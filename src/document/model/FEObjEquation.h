// Embedded equation: an equation with its font, laid out at the document scale and drawn from a
// cached picture; inline equations sit on the baseline with their lower part below it.
#pragma once

#include "canvas/Equation.h"
#include "document/model/FEObjItem.h"

#include <QFont>
#include <QImage>

namespace pimoli {

// Kind data after the header: the equation's buffer form (its TFontID, then the element tree),
// oiSize bytes; none without an equation.
class TFEEquationObj : public TObjectItem {
public:
    TFEEquationObj(TEditorInfo* AInfo, uint8_t AID, std::unique_ptr<TEquation> AEQ, const QFont& AFont);
    ~TFEEquationObj() override;
    static std::unique_ptr<TFEEquationObj> CreateFrom(TEditorInfo* AInfo, const uint8_t* Buf, uint64_t Size,
                                                      int64_t Index, uint64_t& Used);
    static std::unique_ptr<TFEEquationObj> InitFrom(TEditorInfo* AInfo, uint8_t AID, const TObjectItem& Obj);

    TEquation* Equation() const { return FEQ.get(); }
    const TFontID& FontID() const { return FFontID; }
    const QImage* CachedPicture() const { return FBm.get(); }
    void ResetEquation(const TEquation* Value, const QFont& AFont);
    void Invalidate() { FBm.reset(); }
    // An equation alone is not put on the clipboard: a copied selection carries it with its text.
    void CopyToClipboard() const {}

    void DrawObject(QPainter* ACanvas, int32_t x, int32_t y, bool IsPrint) override;
    const void* GetData() const override { return FEQ.get(); }
    uint32_t GetDataSize() const override;
    void WriteTo(uint8_t* Buf, int64_t Index) override;

    // Header sizes of an equation of the given extents: an above part under half a pixel gives
    // height 0, not a wrapped 16-bit value.
    static void SizesOf(float AWidth, float AAbove, float ABelow, uint16_t& W, uint16_t& H, uint16_t& B);

private:
    explicit TFEEquationObj(TEditorInfo* AInfo);
    QFont MakeFont() const;
    void SetUp();
    void ComputeSizes();
    void RaiseFontHook();
    void MakePicture();
    void CopyThroughText(const TEquation& Source);

    std::unique_ptr<TEquation> FEQ;
    TFontID FFontID;
    std::unique_ptr<QImage> FBm;
};

} // namespace pimoli
