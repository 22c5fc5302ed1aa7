// Embedded drawing: a line, rectangle or ellipse made from a dragged rectangle, floated without wrap.
#pragma once

#include "document/model/FEObjItem.h"

#include <QRectF>

namespace pimoli {

#pragma pack(push, 1)
// Kind data (21 bytes):
//   0   1  diStyle       0 line, 1 rectangle, 2 ellipse
//   1   8  diDirection   dragged right - left, bottom - top (signed 32-bit each)
//   9   2  diWidth       line width, pixels
//   11  4  diLineColor   TColor
//   15  4  diFillColor   TColor
//   19  1  diOutline
//   20  1  diFill
struct TDrawingInfo {
    uint8_t diStyle = 0;
    int32_t diDirection[2] = {0, 0};
    uint16_t diWidth = 1;
    uint32_t diLineColor = 0;
    uint32_t diFillColor = 0;
    uint8_t diOutline = 1;
    uint8_t diFill = 0;
};
#pragma pack(pop)
static_assert(sizeof(TDrawingInfo) == 21);

class TDrawingObj : public TObjectItem {
public:
    TDrawingObj(TEditorInfo* AEditorInfo, uint8_t AID, const TRect& ARect, const TDrawingInfo* AInfo,
                const TObjectInfo* ARec);
    static std::unique_ptr<TDrawingObj> CreateFrom(TEditorInfo* AInfo, const uint8_t* Buf, uint64_t Size,
                                                   int64_t Index, uint64_t& Used);
    // From a header alone (the text form): default attributes.
    static std::unique_ptr<TDrawingObj> CreateFromHeader(TEditorInfo* AInfo, const TObjectInfo& AHeader);
    static std::unique_ptr<TDrawingObj> InitFrom(TEditorInfo* AInfo, uint8_t AID, const TObjectItem& Obj);

    const TDrawingInfo& Attributes() const { return FProps; }
    void SetAttributes(const TDrawingInfo& Value) { FProps = Value; }

    void ResetSize(int32_t AWidth, int32_t AHeight) override;
    void DrawObject(QPainter* ACanvas, int32_t x, int32_t y, bool IsPrint) override;
    static void DoDrawObject(QPainter* ACanvas, const QRectF& Rt, const TDrawingInfo* AAttr, float AScale);
    const void* GetData() const override { return &FProps; }
    uint32_t GetDataSize() const override { return ObjectInfoSize + sizeof(TDrawingInfo); }
    void WriteTo(uint8_t* Buf, int64_t Index) override;

private:
    explicit TDrawingObj(TEditorInfo* AInfo);
    TDrawingInfo FProps;
};

} // namespace pimoli
