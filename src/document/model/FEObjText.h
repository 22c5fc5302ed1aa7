// Embedded text box: a floated, resizable box holding one run of plain text in one format.
#pragma once

#include "document/model/FEFonts.h"
#include "document/model/FEObjItem.h"

namespace pimoli {

#pragma pack(push, 1)
// Attributes (96 bytes):
//   0   84  tiFormat      TCharFormat of the text
//   84  4   tiBackground  TColor
//   88  1   tiFill
//   89  2   tiFrame       signed: 0 or less no frame, 1..10 a frame style
//   91  4   tiFrameColor  TColor
//   95  1   tiAlignment   handed to the font item's DrawText
struct TTextInfo {
    TCharFormat tiFormat;
    uint32_t tiBackground;
    uint8_t tiFill;
    int16_t tiFrame;
    uint32_t tiFrameColor;
    uint8_t tiAlignment;
};
#pragma pack(pop)
static_assert(sizeof(TTextInfo) == 96);

// Kind data after the header: TTextInfo, 32-bit S, then S bytes: the UTF-16 text, a NUL unit and
// two zero bytes (S = 2 * length + 4, or 0 for an empty text).
class TTextObject : public TObjectItem {
public:
    TTextObject(TEditorInfo* AEditorInfo, uint8_t AID, const TObjectInfo* AInfo, const TTextInfo* AProps,
                const QString& AText);
    ~TTextObject() override;
    static std::unique_ptr<TTextObject> CreateFrom(TEditorInfo* AInfo, const uint8_t* Buf, uint64_t Size,
                                                   int64_t Index, uint64_t& Used);
    static std::unique_ptr<TTextObject> CreateFromHeader(TEditorInfo* AInfo, const TObjectInfo& AHeader);
    static std::unique_ptr<TTextObject> InitFrom(TEditorInfo* AInfo, uint8_t AID, const TObjectItem& Obj);

    const TTextInfo& Attributes() const { return FProps; }
    void SetAttributes(const TTextInfo& Value);
    const QString& Text() const { return FContent; }
    void SetText(const QString& Value) { FContent = Value; }
    TFontItem* Font() const { return FFont.get(); }

    void ResetSize(int32_t AWidth, int32_t AHeight) override;
    void DrawObject(QPainter* ACanvas, int32_t x, int32_t y, bool IsPrint) override;
    const void* GetData() const override { return FContent.constData(); }
    uint32_t GetDataSize() const override;
    void WriteTo(uint8_t* Buf, int64_t Index) override;

private:
    explicit TTextObject(TEditorInfo* AInfo);
    uint32_t TextBytes() const;
    void MakeFont();

    TTextInfo FProps;
    QString FContent;
    std::unique_ptr<TFontItem> FFont;
};

} // namespace pimoli
