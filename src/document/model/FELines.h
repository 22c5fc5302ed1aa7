// Laid-out lines of a document: one item per line with its first text index, measures and
// layout record, and the scroll state of the view that shows them.
#pragma once

#include "document/model/FETypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

class TParagraphItem;

class TLineItem {
public:
    TLineItem(uint32_t Position, uint16_t AWidth, uint16_t AHeight, const TLineRegion& ARegion = {});
    static std::unique_ptr<TLineItem> CreateFrom(uint32_t AIdx, const TLineInfo& Info);

    uint16_t Width() const { return FWidth; }
    void SetWidth(uint16_t Value) { FWidth = Value; }
    uint16_t Height() const { return uint16_t(LineHeight() + FRegion.MoreHeight); }
    uint16_t TextHeight() const { return FTextHeight ? FTextHeight : 16; }
    int32_t TextLength() const { return FTextLen; }
    uint16_t LineHeight() const { return FHeight ? FHeight : 16; }
    uint16_t Baseline() const { return FBaseLine; }
    void SetBaseline(uint16_t Value) { FBaseLine = Value; }
    int32_t YPosInDoc() const { return FYPosInDoc; }
    void SetYPosInDoc(int32_t Value) { FYPosInDoc = Value; }

    uint32_t At = 0;
    bool Visible = false;
    TLineInfo LineInfo;
    TParagraphItem* Paragraph = nullptr;

private:
    uint16_t FWidth = 0;
    uint16_t FHeight = 0;
    TLineRegion FRegion;
    uint16_t FTextHeight = 0;
    int32_t FTextLen = 0;
    uint16_t FBaseLine = 0;
    int32_t FYPosInDoc = 0;
};

// What the document state asks of the line table; the layout fills it.
class TEditorLines {
public:
    explicit TEditorLines(TEditorInfo* AInfo) : FEditorInfo(AInfo) {}

    TEditorInfo* EditorInfo() const { return FEditorInfo; }
    int32_t Count() const { return int32_t(List.size()); }
    TLineItem* GetItems(int32_t Index) const;
    void Clear();
    void Add(std::unique_ptr<TLineItem> Item);
    int32_t TopLine() const { return FTopLine; }
    void SetTopLine(int32_t A);
    int32_t BottomLine() const { return FBottomLine; }
    int32_t AbsTopLinePos() const { return FAbsTopLinePos; }
    // The last line starting at or before IdxAt, clamped to 0 .. Count - 1.
    int32_t GetLinePos(uint32_t IdxAt) const;
    // First text index of line Index, a line beyond the last taken as the last; 0 for no lines.
    uint32_t GetAbsPos(int32_t Index) const;

    std::vector<std::unique_ptr<TLineItem>> List;

private:
    int32_t FTopLine = 0;
    int32_t FBottomLine = 0;
    int32_t FAbsTopLinePos = 0;
    TEditorInfo* FEditorInfo;
};

} // namespace pimoli
