// Embedded caption: a drop cap, one large character rendered once and cropped to its inked rows,
// floated at the left of the column with the text wrapping around it.
#pragma once

#include "document/model/FEFonts.h"
#include "document/model/FEObjItem.h"

#include <QImage>

namespace pimoli {

#pragma pack(push, 1)
// Attributes (91 bytes):
//   0   2   ciText         one UTF-16 code unit
//   2   84  ciFormat       TCharFormat: face, height (points), bold/italic bits, colour
//   86  4   ciBackground   TColor
//   90  1   ciTransparent  no background is painted
struct TCaptionInfo {
    uint16_t ciText;
    TCharFormat ciFormat;
    uint32_t ciBackground;
    uint8_t ciTransparent;
};
#pragma pack(pop)
static_assert(sizeof(TCaptionInfo) == 91);

class TCaptionObject : public TObjectItem {
public:
    TCaptionObject(TEditorInfo* AEditorInfo, uint8_t AID, const TObjectInfo* AInfo, const TCaptionInfo* AProps);
    static std::unique_ptr<TCaptionObject> CreateFrom(TEditorInfo* AInfo, const uint8_t* Buf, uint64_t Size,
                                                      int64_t Index, uint64_t& Used);
    // From a header alone (the text form): a blank in the document's default format.
    static std::unique_ptr<TCaptionObject> CreateFromHeader(TEditorInfo* AInfo, const TObjectInfo& AHeader);
    static std::unique_ptr<TCaptionObject> InitFrom(TEditorInfo* AInfo, uint8_t AID, const TObjectItem& Obj);

    const TCaptionInfo& Attributes() const { return FProps; }
    void SetAttributes(const TCaptionInfo& Value);
    const QImage& Bitmap() const { return FBitmap; }
    // The pixel size the glyph is asked for: points at 96 per inch times the document scale.
    static double GlyphSize(const TCharFormat& AFormat, float AScale);
    static constexpr int MaxGlyphPixels = 2048; // larger (or negative) stored heights are clamped

    void DrawObject(QPainter* ACanvas, int32_t x, int32_t y, bool IsPrint) override;
    const void* GetData() const override { return &FProps; }
    uint32_t GetDataSize() const override { return ObjectInfoSize + sizeof(TCaptionInfo); }
    void WriteTo(uint8_t* Buf, int64_t Index) override;

private:
    explicit TCaptionObject(TEditorInfo* AInfo);
    void RenderGlyph();

    TCaptionInfo FProps;
    QImage FBitmap;
};

} // namespace pimoli
