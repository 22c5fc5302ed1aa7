// One-line layout: the single scan that finds a line's break, measures and baseline, the
// narrowing around floated objects, and the rebuilding of the stored line records.
#include "document/view/FELayout.h"

#include "document/model/FEFonts.h"
#include "document/model/FEParas.h"
#include "document/model/FEProcs.h"
#include "document/model/FEText.h"
#include "core/GeneralTypes.h"

#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// Measures are floats of stored values (tab stops, spacing, object sizes): every one that becomes
// an integer is held to the integer's range, and the line's 16-bit fields to theirs.
uint16_t Nearest16(double v) { return RoundBounded<uint16_t>(v); }

// A border edge's stored spacing in layout units, held to what a line's 16-bit height can hold;
// NaN adds nothing.
double BorderSpacing(double Points)
{
    // Tested before the clamp, which cannot hold a NaN because every ordering comparison with one
    // is false.
    if (std::isnan(Points)) return 0;
    return std::clamp(Points * 96 / 72, -65535.0, 65535.0);
}

// CJK text is written without spaces, so each of its characters is a place to break.
bool IsBreakOpportunity(char16_t c) { return c == u' ' || c == chTab || IsCJKChar(c); }

} // namespace

bool IsCJKChar(char16_t Ch) { return Ch >= 0x3000 && Ch <= 0xFA2D; }

int32_t LastTabIndex(const QChar* Text, int32_t Count)
{
    for (int32_t i = Count - 1; i >= 0; --i)
        if (Text[i].unicode() == chTab) return i;
    // Also the answer for an empty line. Callers take -1 to mean that the whole line may be
    // spread.
    return -1;
}

int FindTabStop(float X, const TTab* Tabs)
{
    const int32_t x = RoundInt(X);
    // The stop must lie strictly beyond X, both rounded: at X = 96 a stop at position 1 (96 units)
    // is passed over. The last entry is not tested but returned when no earlier one fits, so the
    // result is always a valid index.
    for (int i = 0; i < MaxTabs - 1; ++i)
        if (RoundInt(96.0 * Tabs[i].tbPosition) > x) return i;
    return MaxTabs - 1;
}

float TLineLayout::CharWidth(uint8_t Format, QChar Ch)
{
    TFontItem* font = FInfo->eiFonts->GetFormatItem(Format & 0x7F);
    if (!font) return 0.0f;
    // Spaces go straight to the font each time and never enter the cache.
    if (Ch == QChar(u' ')) return font->CharWidth(Ch);
    const size_t slot = Format & 0x7F;
    if (FWidths.size() <= slot) FWidths.resize(slot + 1);
    TWidthCache& cache = FWidths[slot];
    // The widths belong to one font item. When another item takes over this format number, the old
    // widths are dropped before any is used.
    if (cache.Font != font) {
        cache.Font = font;
        cache.Widths.clear();
    }
    const auto it = cache.Widths.constFind(Ch.unicode());
    if (it != cache.Widths.cend()) return *it;
    const float w = font->CharWidth(Ch);
    cache.Widths.insert(Ch.unicode(), w);
    return w;
}

float TLineLayout::FontHeight(uint8_t Format)
{
    TFontItem* font = FInfo->eiFonts->GetFormatItem(Format & 0x7F);
    return font ? font->FontHeight() : 0.0f;
}

float TLineLayout::FontBaseline(uint8_t Format)
{
    TFontItem* font = FInfo->eiFonts->GetFormatItem(Format & 0x7F);
    return font ? font->Baseline() : 0.0f;
}

void TLineLayout::GetLineParaInfo(uint32_t Idx, TParagraphItem*& Para)
{
    TLineInfo& line = FInfo->eiCurrentLine;
    // This flag is still that of the line before, so the call must come before the current line's
    // own value is stored. After a paragraph end the next paragraph is fetched; otherwise Para
    // stays and the line starts at the left indent.
    if (line.tmBreakPara) {
        Para = FInfo->eiParas->GetParaInfo(Idx, true);
        return;
    }
    line.tmRegion.Left = line.tmLeftIndent;
    line.tmLineRegion.Left = int16_t(line.tmLeftIndent);
    line.tmLineRegion.Right = int16_t(line.tmRegion.Right);
    line.tmFirstLine = false;
}

int32_t TLineLayout::LineHeightBound() const
{
    // A pass makes at most one line per character plus the terminator's, so lines no taller than
    // this sum to at most INT32_MAX: every line's document position stays in the integer range
    // and within the scroll range, however many lines the text makes.
    const int64_t lines = int64_t(FInfo->TextLength()) + 2;
    // Texts of up to 32,766 characters keep the full 16-bit height. A million characters give
    // 2147483647 / 1000002 = 2147. The lower limit of 1 keeps the bound from reaching zero.
    return int32_t(std::clamp<int64_t>(INT32_MAX / lines, 1, 65535));
}

void TLineLayout::LayoutLine(int32_t AbsY, uint32_t Idx, TParagraphItem* Para)
{
    // CalcLine writes into the shared line record, so its state before the first pass is kept for
    // a possible second one.
    const TLineInfo saved = FInfo->eiCurrentLine;
    // The first pass is needed for the height alone: which floated objects a line meets depends on
    // how tall it is.
    const int32_t h = CalcLine(Idx, Para);
    if (WrapAroundFloats(AbsY, h)) {
        const TLineRegion narrowed = FInfo->eiCurrentLine.tmLineRegion;
        // Everything the first pass wrote is undone and only the narrowed region is carried over,
        // so the second pass starts from the same state with less width.
        FInfo->eiCurrentLine = saved;
        FInfo->eiCurrentLine.tmLineRegion = narrowed;
        CalcLine(Idx, Para);
    }
    TLineInfo& line = FInfo->eiCurrentLine;
    const int32_t bound = LineHeightBound();
    // The height is held first and the gap above gets what remains, so their sum stays within the
    // bound: with a bound of 2147 and height 2000, a gap of 500 becomes 147. The baseline comes
    // last because it may not lie below the final height.
    line.tmHeight = uint16_t(std::min<int32_t>(line.tmHeight, bound));
    line.tmLineRegion.MoreHeight = int16_t(std::min<int32_t>(line.tmLineRegion.MoreHeight, bound - line.tmHeight));
    line.tmBaseline = std::min(line.tmBaseline, line.tmHeight);
}

uint32_t TLineLayout::RelayoutLine(int32_t AbsY, uint32_t Idx, TParagraphItem* Para)
{
    TLineInfo& line = FInfo->eiCurrentLine;
    // Starts again from the full region, so the narrowing of an earlier layout does not stay
    // behind.
    line.tmLineRegion = {int16_t(line.tmRegion.Left), int16_t(line.tmRegion.Right), 0};
    LayoutLine(AbsY, Idx, Para);
    // CalcLine leaves the start of the next line here.
    return line.tmIndex;
}

bool TLineLayout::WrapAroundFloats(int32_t AbsY, int32_t AHeight)
{
    TLineInfo& line = FInfo->eiCurrentLine;
    line.tmLineRegion.Left = int16_t(line.tmRegion.Left);
    line.tmLineRegion.Right = int16_t(line.tmRegion.Right);
    // The line's trial top. It moves down when an object leaves too little room, and later objects
    // are tested at the new place.
    int32_t y = AbsY;
    bool wrapped = false;
    const int count = FObjects ? FObjects->Count() : 0;
    for (int i = 0; i < count; ++i) {
        const TLayoutObject* obj = FObjects->GetObject(i);
        if (!obj || !obj->IsWrappedAt(y, AHeight)) continue;
        wrapped = true;
        int64_t left = line.tmLineRegion.Left;
        int64_t right = line.tmLineRegion.Right;
        if (obj->RightFloated())
            right = std::min<int64_t>(right, int64_t(FInfo->eiBoundRect.Right) - RoundInt(obj->Width()));
        else
            left = std::max<int64_t>(left, RoundInt(obj->Width()));
        // Less than 48 units is too narrow for text, so the line goes below the object's bottom
        // edge and its sides stay as they were. A left edge of 300 and a right edge of 340 leave
        // only 40.
        if (right - left < RoundInt(96 * 0.5)) {
            y = ClampToInt(int64_t(obj->Position()) + RoundInt(obj->Height()));
        } else {
            line.tmLineRegion.Left = int16_t(left);
            line.tmLineRegion.Right = int16_t(right);
        }
    }
    // The distance the line was pushed down is kept apart from its height, and held to what the
    // 16-bit field can store.
    line.tmLineRegion.MoreHeight = int16_t(std::clamp<int64_t>(int64_t(y) - AbsY, 0, INT16_MAX));
    return wrapped;
}

// Characters gather in a segment (segWidth, segChars) that joins the line only at a break
// opportunity or line end, if it still fits. Until then breakIdx stays at the last accepted break,
// so a word that does not fit is left for the next line. Font and object heights are collected
// along the way.
int32_t TLineLayout::CalcLine(uint32_t Start, TParagraphItem* Para)
{
    TLineInfo& line = FInfo->eiCurrentLine;
    const char16_t* text = FInfo->TextBuffer();
    const uint8_t* formats = FInfo->FormatBuffer();
    const uint32_t textLen = FInfo->TextLength();
    // Past the text reads as its terminator, so a stray start index ends at once.
    auto charAt = [&](uint32_t i) { return i < textLen ? text[i] : chNull; };
    auto formatAt = [&](uint32_t i) { return i < textLen ? formats[i] : uint8_t(0); };

    float maxWidth = float(line.tmLineRegion.Right - line.tmLineRegion.Left);
    // Without a positive width the scan loop would not run, and the line would end at the index
    // where it began.
    if (maxWidth <= 24) maxWidth = 24;
    uint32_t breakIdx = Start;
    line.tmIndex = Start;
    line.tmBreakPara = false;
    line.tmEndOfDoc = false;
    line.tmBaseline = 0;
    SetTextJustification(0, 0, 1.0f);
    float lineWidth = 0, lineHeight = 0, segWidth = 0, textHeight = 0, ascent = 0, maxFontHeight = 0;
    // Counted in 32 bits: a run without break opportunities may be longer than 16 bits hold.
    uint32_t segChars = 0;
    uint8_t lastFormat = 255;
    bool tabAligned = false;
    bool go = true;
    uint32_t p = Start;

    auto updateFont = [&](uint32_t i) {
        // An object's byte is an ID, so it must not change the font.
        if (charAt(i) == chObject || (formatAt(i) & 0x7F) == (lastFormat & 0x7F)) return;
        lastFormat = formatAt(i);
        const float f = FontHeight(lastFormat);
        const float b = FontBaseline(lastFormat);
        maxFontHeight = std::max(maxFontHeight, f);
        ascent = std::max(ascent, b);
        textHeight = std::max(textHeight, f);
        // The line must hold the greatest ascent and the greatest descent even when they come from
        // different fonts. Height 20 with baseline 16, then height 18 with baseline 10, gives 16 +
        // 8 = 24.
        if (f - b > textHeight - ascent) textHeight = ascent + f - b;
    };
    auto charWidth = [&](uint32_t i) -> float {
        if (charAt(i) != chObject) return CharWidth(lastFormat, QChar(charAt(i)));
        TLayoutObject* obj = FObjects ? FObjects->ObjectOfID(formatAt(i)) : nullptr;
        if (!obj) return 0;
        // Fitting comes before the height and width are read, so the line is measured with the
        // fitted size.
        if (FInfo->eiFitting) obj->Fit(segWidth, maxWidth, float(FInfo->eiBoundRect.Width() - 16));
        const float h = obj->Height();
        // The object stands on the baseline, so its whole height counts as ascent. The descent
        // must be taken before ascent changes: ascent 16 in height 20 leaves 4, and an object 50
        // high with nothing below makes the height 54.
        const float d = std::max(textHeight - ascent, obj->BelowHeight());
        ascent = std::max(ascent, h);
        textHeight = std::max(textHeight, h + d);
        return obj->Width();
    };
    auto commit = [&] {
        // Only here do the collected heights reach the line, so a tall word that is moved to the
        // next line does not make this one taller.
        lineHeight = std::max(lineHeight, textHeight);
        line.tmBaseline = Nearest16(std::max<int32_t>(line.tmBaseline, RoundInt(ascent)));
    };
    auto acceptSegment = [&] {
        lineWidth += segWidth;
        commit();
        segWidth = 0;
        breakIdx += segChars;
        line.tmIndex = breakIdx;
        segChars = 0;
    };
    auto addChar = [&](uint32_t i) {
        const float w = charWidth(i);
        // Text after a right or decimal stop grows to the left from it, so it adds nothing to the
        // line's width.
        if (tabAligned) return;
        // While nothing has been accepted there is no earlier break to go back to, so a first word
        // that is too long is cut inside.
        if (segWidth + w > maxWidth && lineWidth == 0) {
            lineWidth = segWidth;
            commit();
            if (segChars > 0) breakIdx += segChars - 1;
            line.tmIndex = breakIdx;
            go = false;
        } else {
            segWidth += w;
        }
    };
    auto afterChar = [&] {
        if (go) return;
        // With at most one character gathered the index is moved on by one, so a character wider
        // than the line still takes a line of its own. It also steps past the last accepted CJK
        // character: three of width 20 in a line of 50 break before the third, at index 2.
        if (segChars < 2 || lineWidth == 0) line.tmIndex = ++breakIdx;
    };
    auto breakHere = [&](char16_t c) {
        if (maxWidth > lineWidth + segWidth) {
            acceptSegment();
        } else {
            // breakIdx rests on the space or TAB in front of the word that did not fit; one step
            // puts the next line's start on the word itself.
            if (!IsCJKChar(c)) ++breakIdx;
            go = false;
        }
    };
    auto lineEnd = [&](char16_t c) {
        // An exact fit is accepted here, whereas breakHere needs room to spare.
        if (maxWidth >= lineWidth + segWidth) {
            acceptSegment();
            if (c == chCR || c == chLF) {
                // A paragraph end takes two characters in the text. For two letters and their line
                // end, tmIndex stays at 2, giving the length, while breakIdx goes to 4, where the
                // next line starts.
                breakIdx += 2;
                line.tmBreakPara = true;
            } else {
                line.tmEndOfDoc = true;
                line.tmBreakPara = true;
            }
        } else {
            // The last word did not fit. It becomes the next line, and since tmBreakPara stays
            // false the paragraph goes on there.
            ++breakIdx;
        }
    };
    auto tabStop = [&] {
        const TTab* tabs = Para ? Para->Format().ptTabs : nullptr;
        if (tabs) {
            // lineWidth counts from the region's left edge but stops do not, so the edge is added
            // for the search and taken off again below. The 5 units match those in drawing: with
            // Left 5 and width 60, a stop at position 1 makes the width 96, which is x = 101.
            const float x = lineWidth + line.tmLineRegion.Left - 5.0f;
            const TTab& tab = tabs[FindTabStop(x, tabs)];
            lineWidth = float(int64_t(RoundInt(96.0 * tab.tbPosition)) - line.tmLineRegion.Left + 5);
            tabAligned = tab.tbAlign == 2 || tab.tbAlign == 3;
        }
        if (lineWidth >= maxWidth) go = false;
        if (!go && (segWidth == 0 || segChars < 2)) line.tmIndex = ++breakIdx;
    };

    // An empty line never reaches the call inside the loop, so its baseline comes from the font
    // found here.
    updateFont(p);
    while (go && maxWidth > lineWidth) {
        const char16_t c = charAt(p);
        if (IsLineEnd(c)) {
            lineEnd(c);
            go = false;
            break;
        }
        updateFont(p);
        if (c != chTab) {
            addChar(p);
            afterChar();
        }
        if (IsBreakOpportunity(c)) {
            breakHere(c);
            afterChar();
            if (c == chTab) tabStop();
        }
        ++segChars;
        ++p;
    }

    line.tmWidth = Nearest16(lineWidth);
    line.tmLength = uint16_t(line.tmIndex - Start + (charAt(p) == u' ' ? 1 : 0));
    // A line without characters or without any measured height gets that of ten points: 96 * 10 /
    // 72 = 13.33, rounded to 13. This also keeps the divisions by old below from dividing by zero.
    if (line.tmLength == 0 || lineHeight == 0) lineHeight = float(RoundInt(96.0 * 10 / 72));

    const TParaFormat* pf = Para ? &Para->Format() : nullptr;
    if (pf) {
        // The low half holds the kind of spacing and the high half its value, which is in points
        // for kinds 3 and 4.
        const uint32_t kind = pf->ptLineSpacing & 0xFFFF;
        const uint32_t value = pf->ptLineSpacing >> 16;
        const bool tallest = maxFontHeight > 0 && lineHeight >= maxFontHeight;
        const float old = lineHeight;
        switch (kind) {
        case 1:
            if (tallest) {
                lineHeight = float(RoundInt(lineHeight * 1.5));
                line.tmBaseline = Nearest16(line.tmBaseline * 1.5);
            }
            break;
        case 2:
            if (tallest) {
                lineHeight *= 2;
                line.tmBaseline = Nearest16(line.tmBaseline * 2);
            }
            break;
        case 3: {
            const float v = float((value * 96) / 72);
            // A minimum: the line only grows, and its baseline stays.
            if (v > lineHeight) lineHeight = v;
            break;
        }
        case 4:
            // A fixed height, whatever the text needs. The baseline moves in proportion: 24 points
            // make 32 units, and a baseline of 12 in a height of 16 becomes 24.
            lineHeight = float((value * 96) / 72);
            line.tmBaseline = Nearest16(lineHeight * line.tmBaseline / old);
            break;
        case 5:
            if (tallest) {
                // Values above 10 are tenths, so 15 means 1.5 times; smaller ones are whole
                // factors, so 2 doubles the height.
                const double m = value > 10 ? value / 10.0 : double(value);
                lineHeight = float(RoundInt(lineHeight * m));
                line.tmBaseline = Nearest16(lineHeight * line.tmBaseline / old);
            }
            break;
        default:
            break;
        }
    }
    // Taken before border and paragraph spacing are added, so it covers the text and its line
    // spacing only.
    line.tmTextHeight = Nearest16(lineHeight);

    if (pf) {
        const TBorder& border = pf->ptBorder;
        // Space above the text raises the height and pushes the baseline down with it; the space
        // added below a last line changes the height alone.
        if (line.tmFirstLine) {
            if (border.btTop.beStyle != 0 && !line.tmTopBorder) {
                lineHeight += float(BorderSpacing(border.btTop.beSpace));
                line.tmBaseline = Nearest16(line.tmBaseline + RoundInt(border.btTop.beSpace * 96) / 72);
            }
            lineHeight += pf->ptBefore * 96.0f / 72;
            line.tmBaseline = Nearest16(line.tmBaseline + (pf->ptBefore * 96) / 72);
        }
        if (line.tmBreakPara || line.tmEndOfDoc) {
            if (border.btBottom.beStyle != 0 && !line.tmBottomBorder) {
                lineHeight += float(BorderSpacing(border.btBottom.beSpace));
                if (border.btBottom.beStyle & 0xF0) lineHeight += 2;
            }
            lineHeight += pf->ptAfter * 96.0f / 72;
        }
    }

    // Until now tmIndex marked the end of this line's own text, from which the length was taken.
    // From here on it is where the next line starts.
    line.tmIndex = breakIdx;
    line.tmHeight = Nearest16(lineHeight);
    return line.tmHeight;
}

void TLineLayout::StoreAllLinesInformation(TEditorLines& Lines) { StoreLinesInformation(Lines, 0, Lines.Count()); }

void TLineLayout::StoreLinesInformation(TEditorLines& Lines, int32_t From, int32_t To)
{
    TLineInfo& line = FInfo->eiCurrentLine;
    line.tmEndOfDoc = false;
    // Makes the first GetLineParaInfo call fetch the paragraph instead of treating the line as a
    // continuation.
    line.tmBreakPara = true;
    From = std::max(From, 0);
    To = std::min(To, Lines.Count());
    if (From >= To) return;
    TParagraphItem* para = FInfo->eiParas->GetParaInfo(Lines.GetItems(From)->At, true);
    const char16_t* text = FInfo->TextBuffer();
    const uint32_t textLen = FInfo->TextLength();
    for (int32_t i = From; i < To; ++i) {
        TLineItem* item = Lines.GetItems(i);
        // Must come before tmBreakPara is set for this line, since it reads the value of the line
        // before.
        GetLineParaInfo(item->At, para);
        line.tmWidth = item->Width();
        line.tmHeight = item->LineHeight();
        line.tmTextHeight = item->TextHeight();
        line.tmBaseline = item->Baseline();
        line.tmLength = uint16_t(Lines.GetLineLength(i));
        line.tmFirstLine = item->IsFirstLine(text);
        line.tmBreakPara = Lines.IsParaEndLine(i);
        line.tmLineRegion = item->Region();
        line.tmBkgndRegion.Top = line.tmParaRegion.Top = 0;
        line.tmBkgndRegion.Bottom = line.tmParaRegion.Bottom = item->Height();
        line.tmIndex = item->At;
        // The record is reused from line to line, so a line without a spread must not inherit the
        // last one's count.
        line.tmBreakCount = 0;
        const int32_t l = line.tmLineRegion.Left, r = line.tmLineRegion.Right, w = line.tmWidth;
        switch (line.tmAlignment) {
        case 1: line.tmLeft = l + (r - l - w) / 2; break;
        case 2: line.tmLeft = r - w; break;
        default: line.tmLeft = l; break;
        }
        if (line.tmAlignment == 3) {
            // The line's characters, never reading past the text.
            const uint32_t avail = item->At < textLen ? textLen - item->At : 0;
            const auto len = uint16_t(std::min<uint32_t>(line.tmLength, avail));
            const QChar* chars = reinterpret_cast<const QChar*>(text + std::min(item->At, textLen));
            // The same conditions as in LineStartX, which applies these stored values when
            // drawing. A region 600 wide with text of 560 leaves 40 units to share among the
            // breaks. The spread of a line with a TAB is worked out in TabStop instead.
            if (LastTabIndex(chars, len) == -1 && !line.tmBreakPara && !line.tmEndOfDoc) {
                line.tmBreakCount = GetBreakCount(chars, len);
                line.tmJustifyWidth = line.tmBreakCount > 0 ? r - l - w : 0;
            }
        }
        item->LineInfo = line;
        item->Paragraph = para;
    }
}

TParagraphItem* TLineLayout::UpdateLine(TEditorLines& Lines, int32_t Index)
{
    TLineItem* item = Lines.GetItems(Index);
    if (!item) return nullptr;
    const int32_t y = Lines.GetLineOnWindow(Index);
    TLineInfo& line = FInfo->eiCurrentLine;
    // The shared record may still describe another line, so its flags are cleared before this line
    // is laid out.
    line.tmBaseline = 0;
    line.tmEndOfDoc = false;
    line.tmBreakPara = false;
    line.tmFirstLine = item->IsFirstLine(FInfo->TextBuffer());
    TParagraphItem* para = FInfo->eiParas->GetParaInfo(item->At, line.tmFirstLine);
    RelayoutLine(y + Lines.AbsTopLinePos(), item->At, para);
    item->SetInfo(item->At, line);
    // Both positions are the line's bottom edge, the gap above it included: one in the window, the
    // other in the document.
    line.tmWindowPosition = y + line.tmLineRegion.MoreHeight + line.tmHeight;
    line.tmDocPosition = y + Lines.AbsTopLinePos() + line.tmLineRegion.MoreHeight + line.tmHeight;
    item->Paragraph = para;
    return para;
}

void TLineLayout::UpdateAlignmentInfo(TEditorLines& Lines, uint32_t AStart, uint32_t AEnd, uint8_t AAlign)
{
    for (int32_t i = 0; i < Lines.Count(); ++i) {
        TLineItem* item = Lines.GetItems(i);
        // Only a line that lies wholly inside the range takes the alignment; one cut by either end
        // keeps its own. The sum is made in 64 bits so that it cannot wrap.
        if (item->At >= AStart && int64_t(item->At) + item->TextLength() <= int64_t(AEnd))
            item->LineInfo.tmAlignment = AAlign;
    }
    StoreAllLinesInformation(Lines);
}

} // namespace pimoli
