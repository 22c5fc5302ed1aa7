// Laid-out lines: the items and the look-ups the document state forwards to the table.
#include "document/model/FELines.h"

#include <algorithm>

namespace pimoli {

TLineItem::TLineItem(uint32_t Position, uint16_t AWidth, uint16_t AHeight, const TLineRegion& ARegion)
    : At(Position), FWidth(AWidth), FHeight(AHeight), FRegion(ARegion)
{
}

std::unique_ptr<TLineItem> TLineItem::CreateFrom(uint32_t AIdx, const TLineInfo& Info)
{
    auto item = std::make_unique<TLineItem>(AIdx, Info.tmWidth, Info.tmHeight, Info.tmLineRegion);
    item->FBaseLine = Info.tmBaseline;
    item->FTextHeight = Info.tmTextHeight;
    item->FTextLen = Info.tmLength;
    return item;
}

TLineItem* TEditorLines::GetItems(int32_t Index) const
{
    return Index >= 0 && Index < Count() ? List[size_t(Index)].get() : nullptr;
}

void TEditorLines::Clear()
{
    List.clear();
    FTopLine = FBottomLine = FAbsTopLinePos = 0;
}

void TEditorLines::Add(std::unique_ptr<TLineItem> Item)
{
    if (Item) List.push_back(std::move(Item));
}

void TEditorLines::SetTopLine(int32_t A)
{
    A = std::clamp(A, 0, std::max(Count() - 1, 0));
    if (A == FTopLine) return;
    FTopLine = A;
    const TLineItem* item = GetItems(A);
    FAbsTopLinePos = item ? item->YPosInDoc() : 0;
}

int32_t TEditorLines::GetLinePos(uint32_t IdxAt) const
{
    // Lines are in ascending At order: the first line starting after IdxAt, less one.
    const auto it = std::upper_bound(List.begin(), List.end(), IdxAt,
                                     [](uint32_t idx, const auto& line) { return idx < line->At; });
    return std::clamp(int32_t(it - List.begin()) - 1, 0, std::max(Count() - 1, 0));
}

uint32_t TEditorLines::GetAbsPos(int32_t Index) const
{
    if (List.empty()) return 0;
    return List[size_t(std::clamp(Index, 0, Count() - 1))]->At;
}

} // namespace pimoli
