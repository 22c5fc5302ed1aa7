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
    void SetTextLen(int32_t Value) { FTextLen = Value; }
    uint16_t LineHeight() const { return FHeight ? FHeight : 16; }
    uint16_t Baseline() const { return FBaseLine; }
    void SetBaseline(uint16_t Value) { FBaseLine = Value; }
    int32_t YPosInDoc() const { return FYPosInDoc; }
    void SetYPosInDoc(int32_t Value) { FYPosInDoc = Value; }
    const TLineRegion& Region() const { return FRegion; }
    int16_t LineWidth() const { return int16_t(FRegion.Right - FRegion.Left); }
    int32_t xLeft() const { return LineInfo.tmLeft; }
    int32_t xRight() const;
    // True at the text's start or right after a LF; Buffer is the document's text.
    bool IsFirstLine(const char16_t* Buffer) const;
    // Takes the measures and the whole record of Info; the text length stays.
    void SetInfo(uint32_t AIdx, const TLineInfo& Info);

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

    uint32_t DocumentHeight() const;
    void Delete(int32_t Idx);
    void SetBottomLineItem(const TLineItem* Item);
    void SetLinesVisible(bool AVisible);
    // The last line whose top lies inside the bounds, counting from the top line.
    void UpdateBottomLine();
    // y of line LineAt relative to the top line's top; clamps and stores the top line.
    int32_t GetLineOnWindow(int32_t LineAt);
    // The line at window y Y measured from the top line's top; -1 outside the table.
    int32_t GetLineAtPoint(int32_t Y) const;
    // The first line whose bottom is at or below document y Y.
    int32_t GetLineAtAbsPos(int32_t Y) const;
    void UpdateYPosOfLines();
    // Characters from the line's start to the next line's start or its paragraph's end; stored
    // in the item as well.
    uint32_t GetLineLength(int32_t LineIdx);
    // Loads the stored record of line LineIdx into the engine's current line, placed at y Y.
    TParagraphItem* GetLineInfoEx(int32_t LineIdx, int32_t Y);
    int32_t GetNextPara(int32_t FromLine);
    int32_t StartOfParaFrom(int32_t AtLine) const;
    // The line ends its paragraph: it is the last, or the next one starts after CR LF or #0.
    bool IsParaEndLine(int32_t LineIdx) const;

    std::vector<std::unique_ptr<TLineItem>> List;

private:
    int32_t FTopLine = 0;
    int32_t FBottomLine = 0;
    int32_t FAbsTopLinePos = 0;
    TEditorInfo* FEditorInfo;
};

} // namespace pimoli
