// Laid-out lines: the items and the look-ups the document state forwards to the table.
#include "document/model/FELines.h"

#include <algorithm>

namespace pimoli {

// Holds the laid-out lines in text order and translates between line numbers, text indexes and y
// positions. Look-ups by text index search the ascending start indexes, while those by y add up
// line heights, from the top line for window positions and from the first line for document
// positions. Paragraph ends are not stored but read from the text just before the next line's
// start. SetTopLine copies a line's stored y, so UpdateYPosOfLines has to run first after lines or
// heights change.
TLineItem::TLineItem(uint32_t Position, uint16_t AWidth, uint16_t AHeight, const TLineRegion& ARegion)
    : At(Position), FWidth(AWidth), FHeight(AHeight), FRegion(ARegion)
{
}

// Copies the measures and the text length but not the record itself. xLeft, xRight and
// GetLineInfoEx read LineInfo, which SetInfo fills.
std::unique_ptr<TLineItem> TLineItem::CreateFrom(uint32_t AIdx, const TLineInfo& Info)
{
    auto item = std::make_unique<TLineItem>(AIdx, Info.tmWidth, Info.tmHeight, Info.tmLineRegion);
    item->FBaseLine = Info.tmBaseline;
    item->FTextHeight = Info.tmTextHeight;
    item->FTextLen = Info.tmLength;
    return item;
}

int32_t TLineItem::xRight() const
{
    // With alignment 3 the line reaches the region's right edge whatever its measured width: left
    // 10, width 80 and region right 200 give 200, or 90 when tmBreakPara is set.
    if (LineInfo.tmAlignment == 3 && !LineInfo.tmBreakPara) return LineInfo.tmLineRegion.Right;
    return LineInfo.tmLeft + LineInfo.tmWidth;
}

bool TLineItem::IsFirstLine(const char16_t* Buffer) const
{
    return At == 0 || Buffer[At - 1] == chLF;
}

void TLineItem::SetInfo(uint32_t AIdx, const TLineInfo& Info)
{
    At = AIdx;
    FHeight = Info.tmHeight;
    FWidth = Info.tmWidth;
    FBaseLine = Info.tmBaseline;
    FTextHeight = Info.tmTextHeight;
    FRegion = Info.tmLineRegion;
    LineInfo = Info;
}

// Gives null outside the table, which the scanning loops below use as their end condition.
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
    // Items must arrive in ascending At order, because GetLinePos finds them by binary search. A
    // null item is ignored.
    if (Item) List.push_back(std::move(Item));
}

void TEditorLines::SetTopLine(int32_t A)
{
    // The inner max keeps the upper bound at 0 for an empty table; std::clamp needs a bound that
    // is not below the lower one.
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

uint32_t TEditorLines::DocumentHeight() const
{
    uint32_t sum = 0;
    for (const auto& line : List) sum += line->Height();
    return sum;
}

void TEditorLines::Delete(int32_t Idx)
{
    if (GetItems(Idx)) List.erase(List.begin() + Idx);
}

void TEditorLines::SetBottomLineItem(const TLineItem* Item)
{
    // An item that is not in the table leaves -1, where UpdateBottomLine would give at least 0.
    FBottomLine = -1;
    for (int32_t i = 0; i < Count(); ++i)
        if (List[size_t(i)].get() == Item) FBottomLine = i;
}

void TEditorLines::SetLinesVisible(bool AVisible)
{
    for (auto& line : List) line->Visible = AVisible;
}

void TEditorLines::UpdateBottomLine()
{
    FBottomLine = FTopLine;
    int64_t s = 0;
    while (s < FEditorInfo->eiBoundRect.Bottom && GetItems(FBottomLine)) {
        s += GetItems(FBottomLine)->Height();
        ++FBottomLine;
    }
    // The loop stops one past the last line it counted. With a bound of 50 and heights of 20 the
    // sum goes 20, 40, 60, so the index has moved by 3 and the bottom line is top + 2, which
    // starts at 40.
    FBottomLine = std::clamp(FBottomLine - 1, 0, std::max(Count() - 1, 0));
}

int32_t TEditorLines::GetLineOnWindow(int32_t LineAt)
{
    // The whole index is used: tables longer than 65535 lines stay addressable.
    const int32_t last = std::max(Count() - 1, 0);
    const int32_t a = std::clamp(LineAt, 0, last);
    FTopLine = std::clamp(FTopLine, 0, last);
    int32_t y = 0;
    for (int32_t i = FTopLine; i < a; ++i) y += List[size_t(i)]->Height();
    for (int32_t i = a; i < FTopLine; ++i) y -= List[size_t(i)]->Height();
    return y;
}

int32_t TEditorLines::GetLineAtPoint(int32_t Y) const
{
    int32_t i = FTopLine;
    // A line owns its bottom edge: with heights of 20, Y 20 is still the top line and Y 21 is the
    // next.
    if (Y > 0) {
        int32_t sum = 0;
        while (GetItems(i)) {
            sum += List[size_t(i)]->Height();
            if (sum >= Y) break;
            ++i;
        }
    } else if (Y < 0) {
        int32_t sum = 0;
        while (GetItems(i)) {
            sum -= List[size_t(i)]->Height();
            if (Y >= sum) break;
            --i;
        }
    }
    return GetItems(i) ? i : -1;
}

int32_t TEditorLines::GetLineAtAbsPos(int32_t Y) const
{
    // An empty table gives 0 as well, so the result is an index to use only when there are lines.
    // A Y below the document gives the last line, not -1 as in GetLineAtPoint.
    if (Y <= 0 || List.empty()) return 0;
    int64_t bottom = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        bottom += List[size_t(i)]->Height();
        if (bottom >= Y) return i;
    }
    return Count() - 1;
}

void TEditorLines::UpdateYPosOfLines()
{
    int32_t y = 0;
    for (auto& line : List) {
        line->SetYPosInDoc(y);
        y += line->Height();
    }
}

uint32_t TEditorLines::GetLineLength(int32_t LineIdx)
{
    TLineItem* item = GetItems(LineIdx);
    if (!item) return 0;
    const char16_t* text = FEditorInfo->TextBuffer();
    const uint32_t textLen = FEditorInfo->TextLength();
    uint32_t len = 0;
    if (LineIdx == Count() - 1) {
        // A last line that starts past the text has length 0; the plain unsigned difference would
        // wrap to a huge number.
        len = item->At < textLen ? textLen - item->At : 0;
    } else {
        const uint32_t next = List[size_t(LineIdx) + 1]->At;
        uint32_t i = item->At;
        while (i < textLen && !IsLineEnd(text[i]) && i - item->At <= next - item->At) ++i;
        // The scan can step one past next, so it is capped. Start 10, next 18 and a line end at 16
        // give 6; with no line end i stops at 19 and the length is 8.
        len = std::min(i, next) - std::min(item->At, next);
    }
    item->SetTextLen(int32_t(len));
    return len;
}

TParagraphItem* TEditorLines::GetLineInfoEx(int32_t LineIdx, int32_t Y)
{
    TLineItem* item = GetItems(LineIdx);
    if (!item) return nullptr;
    // The engine has one current line, so each successful call overwrites the previous one. Only
    // this copy takes Y; the item's own record stays as it was.
    TLineInfo& line = FEditorInfo->eiCurrentLine;
    line = item->LineInfo;
    line.tmBkgndRegion.Top = line.tmParaRegion.Top = Y;
    line.tmBkgndRegion.Bottom = line.tmParaRegion.Bottom = Y + item->Height();
    return item->Paragraph;
}

bool TEditorLines::IsParaEndLine(int32_t LineIdx) const
{
    if (List.empty() || LineIdx >= Count() - 1) return true;
    const uint32_t n = List[size_t(LineIdx) + 1]->At;
    // Decided without looking at the text, which also keeps n - 2 from wrapping. Otherwise n - 2
    // is where the CR of a CR LF sits: in "ab", CR, LF, "cd" the next line starts at 4 and index 2
    // holds the CR.
    if (n <= 2) return true;
    const char16_t c = n - 2 < FEditorInfo->TextLength() ? FEditorInfo->TextBuffer()[n - 2] : chNull;
    return c == chNull || c == chCR;
}

int32_t TEditorLines::GetNextPara(int32_t FromLine)
{
    const auto textLen = int32_t(FEditorInfo->TextLength());
    if (FromLine >= Count()) return textLen;
    int32_t l1 = std::max(FromLine, 0);
    while (l1 < Count() && !IsParaEndLine(l1)) ++l1;
    int32_t l2 = l1 + 1;
    while (l2 < Count() && !IsParaEndLine(l2)) ++l2;
    return l2 < Count() ? int32_t(List[size_t(l2)]->At) : textLen;
}

int32_t TEditorLines::StartOfParaFrom(int32_t AtLine) const
{
    for (int32_t i = std::min(AtLine, Count()) - 1; i >= 0; --i)
        if (IsParaEndLine(i)) return i + 1;
    return 0;
}

} // namespace pimoli
