// One-line layout of a formatted document: where a line breaks, its measures, its baseline and
// the room floated objects leave it; and the rebuilding of the line table's stored line records.
#pragma once

#include "document/model/FELines.h"
#include "document/model/FETypes.h"

#include <QChar>
#include <QHash>
#include <cstdint>
#include <vector>

namespace pimoli {

class TFontItem;
class TParagraphItem;
struct TTab;

// What the layout asks of an embedded object. The document's object list is reached through
// TLayoutObjects so that the layout does not depend on how that list stores its items.
class TLayoutObject {
public:
    virtual ~TLayoutObject() = default;
    virtual float Width() const = 0;       // layout units, margins included when floated
    virtual float Height() const = 0;
    virtual float BelowHeight() const = 0; // part of an inline object below the baseline
    virtual int32_t Position() const = 0;  // document y of a floated object
    virtual bool RightFloated() const = 0; // placed at the right margin
    virtual bool IsWrappedAt(int32_t AbsY, int32_t AHeight) const = 0;
    virtual void Fit(double X, float AWidth, float AHeight) = 0;
};

class TLayoutObjects {
public:
    virtual ~TLayoutObjects() = default;
    virtual int Count() const = 0;
    virtual TLayoutObject* GetObject(int Index) const = 0;
    virtual TLayoutObject* ObjectOfID(uint8_t ID) const = 0;
};

bool IsCJKChar(char16_t Ch);
// Offset of the last TAB among the first Count characters, -1 when none.
int32_t LastTabIndex(const QChar* Text, int32_t Count);
// The stop to jump to from X: the first of the first 50 lying right of X, else the last.
int FindTabStop(float X, const TTab* Tabs);

// Lays out lines on an engine state's eiCurrentLine. Measuring goes through the virtual
// character metrics so that a caller may substitute its own font measures.
class TLineLayout {
public:
    explicit TLineLayout(TEditorInfo* AInfo, TLayoutObjects* AObjects = nullptr)
        : FInfo(AInfo), FObjects(AObjects) {}
    virtual ~TLineLayout() = default;

    TEditorInfo* Info() const { return FInfo; }
    TLayoutObjects* Objects() const { return FObjects; }
    void SetObjects(TLayoutObjects* Value) { FObjects = Value; }

    void GetLineParaInfo(uint32_t Idx, TParagraphItem*& Para);
    // Lays out the line at Idx; its height with the room below floats is held to LineHeightBound.
    void LayoutLine(int32_t AbsY, uint32_t Idx, TParagraphItem* Para);
    int32_t LineHeightBound() const;
    uint32_t RelayoutLine(int32_t AbsY, uint32_t Idx, TParagraphItem* Para);
    int32_t CalcLine(uint32_t Start, TParagraphItem* Para);
    bool WrapAroundFloats(int32_t AbsY, int32_t AHeight);

    // The line table's rebuilding of every stored line record from the items and paragraphs.
    void StoreAllLinesInformation(TEditorLines& Lines);
    // The same for lines From .. To - 1; From must be the first line of a paragraph.
    void StoreLinesInformation(TEditorLines& Lines, int32_t From, int32_t To);
    TParagraphItem* UpdateLine(TEditorLines& Lines, int32_t Index);
    void UpdateAlignmentInfo(TEditorLines& Lines, uint32_t AStart, uint32_t AEnd, uint8_t AAlign);
    // Forgets the character widths measured so far; a pass over changed fonts or scale starts so.
    void ClearMeasures() { FWidths.clear(); }

protected:
    // Metrics of a character format byte (its low seven bits pick the font item).
    virtual float CharWidth(uint8_t Format, QChar Ch);
    virtual float FontHeight(uint8_t Format);
    virtual float FontBaseline(uint8_t Format);

private:
    // Widths of the characters met so far, by font index: measuring one character through the
    // font shapes it, which costs far more than a lookup. A font item replaced under an index
    // drops its slot; spaces are never kept, they carry the justification extra.
    struct TWidthCache {
        const TFontItem* Font = nullptr;
        QHash<char16_t, float> Widths;
    };
    TEditorInfo* FInfo;
    TLayoutObjects* FObjects;
    std::vector<TWidthCache> FWidths;
};

} // namespace pimoli
