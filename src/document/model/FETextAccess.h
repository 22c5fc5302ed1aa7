// What the two format tables share: the walk over the text and its format bytes, and the
// storage of a table as a run of fixed-size records.
#pragma once

#include "document/model/FEBuffer.h"
#include "document/model/FETypes.h"
#include "core/Stream.h"
#include <QIODevice>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace pimoli::fe {

inline constexpr char16_t CR = chCR;
inline constexpr char16_t LF = chLF;
inline constexpr char16_t ObjectAnchor = chObject;

// A view of the buffer: the text ends at Length, where the end pair (#0 #0) sits.
struct TTextView {
    char16_t* Text = nullptr;
    uint8_t* Format = nullptr;
    uint32_t Length = 0;

    bool Valid() const { return Text && Format; }
    // Characters whose byte is a character-format index.
    static bool IsCharUnit(char16_t c) { return c != 0 && c != ObjectAnchor && c != LF && c != CR; }
};

// Invalid when the document has no buffer or its capacity does not hold the end pair.
inline TTextView TextOf(const TEditorInfo& AInfo)
{
    TEditorBuffer* b = AInfo.eiBuffers.get();
    if (!b || uint64_t(b->TextLength()) + 2 > b->CurrentSize()) return {};
    return {b->TextData(), b->FormatData(), b->TextLength()};
}

// The first entry other than i that CompareWith-equals entry i, or -1.
template <class Item> int FirstEqualOther(const std::vector<std::unique_ptr<Item>>& List, int i)
{
    for (int j = 0; j < int(List.size()); ++j)
        if (j != i && List[size_t(j)]->CompareWith(*List[size_t(i)])) return j;
    return -1;
}

// One record from a stream; bytes the stream no longer has stay 0.
template <class Rec> Rec ReadRecord(QIODevice& f)
{
    Rec rec{};
    ReadBytes(f, &rec, qint64(sizeof(rec)));
    return rec;
}

// Every entry's record (Item::Format()) in table order at Buffer + Index; the index after them.
template <class Item> int64_t SaveRecords(const std::vector<std::unique_ptr<Item>>& List, uint8_t* Buffer, int64_t Index)
{
    for (const auto& item : List) {
        const auto& rec = item->Format();
        std::memcpy(Buffer + Index, &rec, sizeof(rec));
        Index += int64_t(sizeof(rec));
    }
    return Index;
}

template <class Item> bool WriteRecords(const std::vector<std::unique_ptr<Item>>& List, QIODevice& AStream)
{
    for (const auto& item : List)
        if (!item->Write(AStream)) return false;
    return true;
}

// Hands Take(record, i) the first MaxCount of ACount records at Buffer + Index that lie whole
// before BufferSize, passes over the rest of those, and returns the index after the last one.
template <class Rec, class F>
int64_t ReadRecords(const uint8_t* Buffer, int64_t Index, uint16_t ACount, int64_t BufferSize, int MaxCount, F&& Take)
{
    constexpr int64_t size = int64_t(sizeof(Rec));
    for (int i = 0; i < ACount && Buffer && Index >= 0 && Index + size <= BufferSize; ++i) {
        if (i < MaxCount) {
            Rec rec;
            std::memcpy(&rec, Buffer + Index, size);
            Take(rec, i);
        }
        Index += size;
    }
    return Index;
}

// The same over ACount records of a stream, every one read so that the stream ends after them.
template <class Rec, class F> void ReadRecords(QIODevice& f, uint16_t ACount, int MaxCount, F&& Take)
{
    for (int i = 0; i < ACount; ++i) {
        const Rec rec = ReadRecord<Rec>(f);
        if (i < MaxCount) Take(rec, i);
    }
}

} // namespace pimoli::fe
