// Text buffer of a formatted document: capacity in blocks, gaps and deletions that keep the link
// table in step, and the word, sentence and paragraph walks over the text.
#include "document/model/FEBuffer.h"

#include "document/model/FELinks.h"

#include <algorithm>
#include <cstring>

namespace pimoli {

// Holds text as UTF-16 units with a parallel format byte for each, and edits by moving both arrays
// alike. An insertion opens a gap, the caller fills it, and UpdateLength then finds the first zero
// and sets the length; a deletion does that last step itself. Both shift the link table by the
// same amount. Since SetBufferSize may reallocate, pointers taken from the buffer must be fetched
// again after either. The word and sentence walks only read and stop at delimiters or end marks.
TEditorBuffer::TEditorBuffer(TEditorInfo* AInfo)
    : FEditorInfo(AInfo), FText(InitialUnits, chNull), FFormat(InitialUnits, 0), FCurrentSize(InitialUnits)
{
}

uint32_t TEditorBuffer::BufferSize() const
{
    uint32_t n = 0;
    while (n < FCurrentSize && FText[n] != chNull) ++n;
    return 2 * n + 2;
}

bool TEditorBuffer::SetBufferSize(uint32_t N)
{
    if (FMaxSize != 0 && 2 * uint64_t(N) > FMaxSize)
        return N <= FCurrentSize;
    // The capacity always ends up above N: 1000 gives 2 blocks, raised to 3, so 1536 units. A
    // smaller N shrinks the storage too, so callers count the end pair in N to keep it.
    uint64_t blocks = (uint64_t(N) + BlockUnits) / BlockUnits;
    if (blocks % BlockUnits != 0) ++blocks;
    blocks = std::max<uint64_t>(blocks, 1);
    const uint64_t units = blocks * BlockUnits;
    if (units > UINT32_MAX) return N <= FCurrentSize;
    if (units != FCurrentSize) {
        FText.resize(size_t(units), chNull);
        FFormat.resize(size_t(units), 0);
        FCurrentSize = uint32_t(units);
    }
    return N <= FCurrentSize;
}

bool TEditorBuffer::PrepareLoad(uint32_t Units)
{
    if (!SetBufferSize(Units)) return false;
    std::fill(FText.begin(), FText.end(), chNull);
    std::fill(FFormat.begin(), FFormat.end(), 0);
    FTextLength = 0;
    return true;
}

void TEditorBuffer::Clear()
{
    SetBufferSize(InitialUnits);
    FText[0] = chNull;
    FText[1] = chNull;
    FFormat[0] = 0;
    FFormat[1] = 0;
    FTextLength = 0;
}

void TEditorBuffer::UpdateLinks(uint32_t Index, int64_t Delta)
{
    if (FEditorInfo && FEditorInfo->eiLinks)
        FEditorInfo->eiLinks->UpdateAt(int32_t(Index), int32_t(Delta));
}

// FTextLength keeps its old value; the caller must fill the gap and call UpdateLength, or the
// stale units show up as text.
bool TEditorBuffer::InsertBuffer(uint32_t Index, uint32_t Size)
{
    if (Index > FTextLength) return false;
    // The limit counts the text with its end mark; the storage also needs the second end unit.
    const uint64_t stored = uint64_t(FTextLength) + Size + 1;
    const uint64_t need = stored + 1;
    if ((FMaxSize != 0 && 2 * stored > FMaxSize) || need > UINT32_MAX) return false;
    if (FCurrentSize < need && !SetBufferSize(uint32_t(need))) return false;
    // Only the text after Index and its end pair move; the gap keeps stale units.
    const size_t tail = size_t(FTextLength) + 2 - Index;
    std::memmove(&FText[Index + Size], &FText[Index], tail * sizeof(char16_t));
    std::memmove(&FFormat[Index + Size], &FFormat[Index], tail);
    UpdateLinks(Index, Size);
    return true;
}

void TEditorBuffer::DeleteBuffer(uint32_t Index, uint32_t Size)
{
    // The end pair is never removed.
    if (Index >= FTextLength || Size == 0) return;
    Size = std::min(Size, FTextLength - Index);
    // Everything up to the capacity moves, which brings the end pair and its format bytes along
    // behind the shortened text.
    const size_t tail = size_t(FCurrentSize) - Index - Size;
    std::memmove(&FText[Index], &FText[Index + Size], tail * sizeof(char16_t));
    std::memmove(&FFormat[Index], &FFormat[Index + Size], tail);
    std::fill(FText.end() - Size, FText.end(), chNull);
    SetBufferSize(FTextLength - Size + 2);
    UpdateLinks(Index, -int64_t(Size));
    UpdateLength();
}

// Breaks get byte 0 because a CR's byte names a paragraph format, not a font. Buffer must not
// point into this object's own text, which InsertBuffer may move or reallocate.
bool TEditorBuffer::InsertChar(const char16_t* Buffer, uint8_t FormatByte, uint32_t Count, uint32_t Index)
{
    if (!Buffer && Count) return false;
    if (!InsertBuffer(Index, Count)) return false;
    for (uint32_t i = 0; i < Count; ++i) {
        const char16_t c = Buffer[i];
        FText[Index + i] = c;
        FFormat[Index + i] = (c == chNull || c == chLF || c == chCR) ? 0 : FormatByte;
    }
    UpdateLength();
    return true;
}

bool TEditorBuffer::DeleteChar(uint32_t Index, uint32_t Count)
{
    DeleteBuffer(Index, Count);
    return true;
}

void TEditorBuffer::UpdateLength()
{
    uint32_t n = 0;
    while (n < FCurrentSize && FText[n] != chNull) ++n;
    // A text must leave room for its end pair; a full buffer is cut so that it keeps one.
    if (n + 2 > FCurrentSize) {
        // With 1023 units used of 1024, the text is cut to 1022 and the pair takes the last two.
        n = FCurrentSize >= 2 ? FCurrentSize - 2 : 0;
        FText[n] = chNull;
        FText[n + 1] = chNull;
    }
    FTextLength = n;
}

char16_t TEditorBuffer::CharAt(uint32_t Idx) const { return At(Idx); }

uint8_t TEditorBuffer::FormatAt(uint32_t Idx) const
{
    if (Idx >= FCurrentSize) return 0;
    const char16_t c = FText[Idx];
    // A break or end mark has no font of its own, so the unit before it answers: at the CR after
    // "ab" this is the byte of b.
    if (Idx > 0 && (c == chNull || c == chLF || c == chCR)) --Idx;
    return FFormat[Idx] & ~MarkBit;
}

// In "ab cd" both 4 and the space at 2 give 3; on the end mark the result is one past it, where
// the word is empty.
int32_t TEditorBuffer::WordStart(uint32_t Idx) const
{
    int64_t s = Idx;
    while (!IsWordDelimiter(At(s)) && s > 0) --s;
    if (IsWordDelimiter(At(s))) ++s;
    return int32_t(s);
}

bool TEditorBuffer::GetWordRangeAt(uint32_t Idx, int32_t& AStart, int32_t& AEnd) const
{
    if (FTextLength == 0 || Idx > FTextLength) return false;
    AStart = WordStart(Idx);
    int64_t e = AStart;
    while (!IsWordDelimiter(At(e))) ++e;
    AEnd = int32_t(e - 1);
    return true;
}

QString TEditorBuffer::GetWordAt(uint32_t Idx) const
{
    if (FTextLength == 0 || Idx > FTextLength) return {};
    const int64_t s = WordStart(Idx);
    int64_t e = s;
    while (!IsWordDelimiter(At(e))) ++e;
    return QString(reinterpret_cast<const QChar*>(FText.data() + s), qsizetype(e - s));
}

// A run of spaces counts as one delimiter: from 0 in "ab  cd" the scan stops at 2, moves on to 3
// and returns 4.
int32_t TEditorBuffer::RightWord(int32_t Idx) const
{
    int64_t i = std::clamp<int64_t>(Idx, 0, FTextLength);
    for (;;) {
        while (!IsWordDelimiter(At(i))) ++i;
        if (At(i) == u' ' && At(i + 1) == u' ') {
            ++i;
            continue;
        }
        break;
    }
    return int32_t(At(i) == chNull ? i : i + 1);
}

int32_t TEditorBuffer::LeftWord(int32_t Idx) const
{
    if (Idx <= 0) return 0;
    int64_t i = std::min<int64_t>(Idx, int64_t(FTextLength) + 1) - 1;
    // Skipping one delimiter first lets a caret at a word's start reach the word before: in "ab
    // cd" 3 gives 0.
    if (i > 0 && IsWordDelimiter(At(i))) --i;
    while (i > 0 && (!IsWordDelimiter(At(i)) || (At(i) == u' ' && At(i - 1) == u' '))) --i;
    return i == 0 ? 0 : int32_t(i + 1);
}

bool TEditorBuffer::IsSentenceEndAt(int64_t i) const
{
    const char16_t c = At(i);
    if (c != u'.') return IsSentenceEndChar(c);
    if (i <= 1) return true;
    static constexpr char16_t Stops[] = u" \r\n\0.!?,:;-";
    auto isStop = [](char16_t ch) {
        return std::find(std::begin(Stops), std::end(Stops) - 1, ch) != std::end(Stops) - 1;
    };
    // For the dot at 5 in "Hi Mr. Lee" the word starts at 3 and reads "mr", so no sentence ends
    // there.
    int64_t s = i;
    while (s > 0 && !isStop(At(s - 1))) --s;
    QString word(reinterpret_cast<const QChar*>(FText.data() + s), qsizetype(i - s));
    word = word.toLower();
    for (const char* abbrev : {"mr", "mrs", "ms", "dr"})
        if (word == QLatin1String(abbrev)) return false;
    return true;
}

// AEnd is the end mark's own index, and an index on a mark selects the next sentence: in "Hi. Go."
// 2 gives 3 to 6.
bool TEditorBuffer::GetSentenceRangeAt(uint32_t Idx, int32_t& AStart, int32_t& AEnd) const
{
    if (FTextLength == 0 || Idx > FTextLength) return false;
    int64_t s = Idx;
    while (!IsSentenceEndAt(s) && s > 0) --s;
    if (IsSentenceEndAt(s)) ++s;
    int64_t e = s;
    while (!IsSentenceEndAt(e)) ++e;
    AStart = int32_t(s);
    AEnd = int32_t(e);
    return true;
}

uint32_t TEditorBuffer::ParagraphEnd(uint32_t From) const
{
    uint32_t i = From;
    while (i < FTextLength && FText[i] != chCR) ++i;
    return i;
}

void TEditorBuffer::DeleteParas(uint8_t FormatID)
{
    uint32_t p = 0;
    for (;;) {
        const uint32_t i = ParagraphEnd(p);
        if (FFormat[i] != FormatID) {
            if (i >= FTextLength) break;
            p = std::min(i + 2, FTextLength);
            continue;
        }
        if (i >= FTextLength) {
            // The last paragraph: its units go, the end pair with the paragraph's bytes moves to
            // where the paragraph began.
            DeleteBuffer(p, i - p);
            // The end pair still carries FormatID, so another round would find the same empty
            // paragraph again without end.
            break;
        }
        DeleteBuffer(p, i - p + 2);
    }
    UpdateLength();
}

void TEditorBuffer::DeleteDoubleSpaceParas()
{
    uint32_t p = 0;
    bool prevEmpty = true; // the start of the text counts as an empty paragraph
    for (;;) {
        const uint32_t i = ParagraphEnd(p);
        if (i >= FTextLength) break;
        const bool empty = i == p;
        // The first empty paragraph of a run stays and the later ones go; p is kept, as the next
        // paragraph has moved there.
        if (empty && prevEmpty) {
            DeleteBuffer(p, 2);
            continue;
        }
        prevEmpty = empty;
        p = std::min(i + 2, FTextLength);
    }
    UpdateLength();
}

} // namespace pimoli
