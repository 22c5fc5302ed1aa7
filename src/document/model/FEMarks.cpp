// Document marks and the page table.
#include "document/model/FEMarks.h"

#include "document/model/FELinks.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace pimoli {

// Keeps a document's marks, index ranges with both ends included, in step with edits, turns them
// into a stored block and back, and holds a bounds-checked list of pages. TDocumentMarks owns its
// items and does the list work, while TDocumentMarkItem does the range tests and the byte form of
// one mark. Setting, deleting and loading marks end in Changed, which calls the handler if one is
// set. This constructor sorts its two ends, so 9 and 4 give a mark from 4 to 9.
TDocumentMarkItem::TDocumentMarkItem(uint32_t AStart, uint32_t AEnd)
{
    Info.miStart = std::min(AStart, AEnd);
    Info.miEnd = std::max(AStart, AEnd);
}

std::unique_ptr<TDocumentMarkItem> TDocumentMarkItem::Read(const uint8_t* Buf, size_t Index)
{
    auto item = std::make_unique<TDocumentMarkItem>(0, 0);
    item->Info.miStart = qFromLittleEndian<uint32_t>(Buf + Index);
    item->Info.miEnd = qFromLittleEndian<uint32_t>(Buf + Index + 4);
    return item;
}

void TDocumentMarkItem::Write(uint8_t* Buf, size_t Index) const
{
    qToLittleEndian<uint32_t>(Info.miStart, Buf + Index);
    qToLittleEndian<uint32_t>(Info.miEnd, Buf + Index + 4);
}

bool TDocumentMarkItem::IntersectAt(uint32_t AStart, uint32_t AEnd) const
{
    return (AStart <= Info.miStart && Info.miStart <= AEnd) || (AStart <= Info.miEnd && Info.miEnd <= AEnd);
}

bool TDocumentMarkItem::UpdateAt(uint32_t Idx, int32_t Delta)
{
    int64_t s = Info.miStart, e = Info.miEnd;
    // The result is not used here because clamping can still collapse the range: ends of -3 and 0
    // both become 0, and the test below then drops the mark.
    UpdateRangeAt(s, e, Idx, Delta);
    // Held within the index range; a range that collapses at either end of it is dropped.
    Info.miStart = uint32_t(std::clamp<int64_t>(s, 0, UINT32_MAX));
    Info.miEnd = uint32_t(std::clamp<int64_t>(e, 0, UINT32_MAX));
    return Info.miStart < Info.miEnd;
}

TDocumentMarkItem* TDocumentMarks::GetItems(int Index) const
{
    return Index >= 0 && Index < Count() ? List[size_t(Index)].get() : nullptr;
}

void TDocumentMarks::Changed()
{
    if (FOnChanged) FOnChanged(this);
}

void TDocumentMarks::SetMarkAt(uint32_t AStart, uint32_t AEnd)
{
    RemoveAt(AStart, AEnd);
    List.push_back(std::make_unique<TDocumentMarkItem>(AStart, AEnd));
    Changed();
}

TDocumentMarkItem* TDocumentMarks::MarkAt(uint32_t Idx) const
{
    for (const auto& item : List)
        if (item->InItem(Idx)) return item.get();
    return nullptr;
}

void TDocumentMarks::RemoveAt(uint32_t AStart, uint32_t AEnd)
{
    std::erase_if(List, [&](const auto& item) { return item->IntersectAt(AStart, AEnd); });
}

// Compares addresses only, so a pointer that is not in the list changes nothing and raises no
// notice. After a hit p is dangling, as the list owned the mark.
void TDocumentMarks::Delete(TDocumentMarkItem* p)
{
    const auto it = std::find_if(List.begin(), List.end(), [p](const auto& item) { return item.get() == p; });
    if (it == List.end()) return;
    List.erase(it);
    Changed();
}

void TDocumentMarks::UpdateAt(uint32_t Idx, int32_t Delta)
{
    std::vector<bool> alive;
    alive.reserve(List.size());
    // Each mark must be shifted exactly once, so the shifting is done here and the erase below
    // only looks up the kept results.
    for (const auto& item : List) alive.push_back(item->UpdateAt(Idx, Delta));
    size_t i = 0;
    std::erase_if(List, [&](const auto&) { return !alive[i++]; });
}

void TDocumentMarks::SaveTo(uint8_t* Buf, size_t Index) const
{
    qToLittleEndian<uint16_t>(uint16_t(List.size()), Buf + Index);
    size_t at = Index + 2;
    for (const auto& item : List) {
        item->Write(Buf, at);
        at += TDocumentMarkItem::StoredSize;
    }
}

QByteArray TDocumentMarks::SaveToBytes() const
{
    QByteArray bytes(DataSize(), '\0');
    // An empty list has a DataSize of 0, while SaveTo would still write the two count bytes.
    if (!bytes.isEmpty()) SaveTo(reinterpret_cast<uint8_t*>(bytes.data()), 0);
    return bytes;
}

int64_t TDocumentMarks::LoadFrom(const uint8_t* Buf, size_t Size, size_t Index)
{
    // Index is compared first, since Size - Index is unsigned and would wrap.
    if (!Buf || Index > Size || Size - Index < 2) return -1;
    const uint16_t count = qFromLittleEndian<uint16_t>(Buf + Index);
    // A count of 3 needs 2 + 8 * 3 = 26 bytes, checked before the first mark is added.
    const size_t bytes = 2 + size_t(TDocumentMarkItem::StoredSize) * count;
    if (Size - Index < bytes) return -1;
    for (size_t at = Index + 2; at < Index + bytes; at += TDocumentMarkItem::StoredSize)
        List.push_back(TDocumentMarkItem::Read(Buf, at));
    Changed();
    return int64_t(bytes);
}

TPageItem* TEditorPages::GetItems(int Index) const
{
    return Index >= 0 && Index < Count() ? List[size_t(Index)].get() : nullptr;
}

void TEditorPages::Add(std::unique_ptr<TPageItem> page)
{
    // A null page is ignored, so callers of GetItems meet null only for an index out of range.
    if (page) List.push_back(std::move(page));
}

void TEditorPages::Delete(int Index)
{
    if (Index >= 0 && Index < Count()) List.erase(List.begin() + Index);
}

} // namespace pimoli
