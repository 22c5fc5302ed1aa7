// Marks the document view keeps over ranges of text, and the page table of the paged view.
#pragma once

#include "document/model/FETypes.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

struct TDocumentMarkInfo {
    uint32_t miStart = 0;
    uint32_t miEnd = 0;
};

class TDocumentMarkItem {
public:
    static constexpr int32_t StoredSize = 8; // miStart, miEnd as little-endian Cardinals

    TDocumentMarkItem(uint32_t AStart, uint32_t AEnd);
    // The 8 bytes at Buf + Index; the caller checks that they are there.
    static std::unique_ptr<TDocumentMarkItem> Read(const uint8_t* Buf, size_t Index);
    void Write(uint8_t* Buf, size_t Index) const;
    int32_t GetSize() const { return StoredSize; }
    bool InItem(uint32_t Idx) const { return Info.miStart <= Idx && Idx <= Info.miEnd; }
    bool IntersectAt(uint32_t AStart, uint32_t AEnd) const;
    bool UpdateAt(uint32_t Idx, int32_t Delta); // false: the mark no longer holds start < end

    TDocumentMarkInfo Info;
};

// Stored block (little-endian): 16-bit count, then per mark miStart and miEnd, 4 bytes each.
class TDocumentMarks : public TObject {
public:
    int Count() const { return int(List.size()); }
    TDocumentMarkItem* GetItems(int Index) const;
    void Clear() { List.clear(); }

    void SetMarkAt(uint32_t AStart, uint32_t AEnd);
    TDocumentMarkItem* MarkAt(uint32_t Idx) const;
    void RemoveAt(uint32_t AStart, uint32_t AEnd);
    void Delete(TDocumentMarkItem* p);
    void UpdateAt(uint32_t Idx, int32_t Delta);

    int32_t DataSize() const { return List.empty() ? 0 : 2 + TDocumentMarkItem::StoredSize * Count(); }
    void SaveTo(uint8_t* Buf, size_t Index) const;   // DataSize() bytes at Buf + Index
    QByteArray SaveToBytes() const;
    // Reads a block from the Size bytes at Buf + Index, appending to the marks there are; -1,
    // adding nothing and raising nothing, when the block runs past Size. Else the bytes read.
    int64_t LoadFrom(const uint8_t* Buf, size_t Size, size_t Index);

    const TNotifyEvent& OnChanged() const { return FOnChanged; }
    void SetOnChanged(TNotifyEvent Value) { FOnChanged = std::move(Value); }

    std::vector<std::unique_ptr<TDocumentMarkItem>> List;

private:
    void Changed();

    TNotifyEvent FOnChanged;
};

class TPageItem {
public:
    TPageItem(int32_t FrLine, uint32_t AIndex) : AtLine(FrLine), Index(AIndex) {}

    int32_t AtLine; // laid-out line indexes are 32-bit everywhere
    uint32_t Index;
};

class TEditorPages {
public:
    explicit TEditorPages(TEditorInfo* AInfo) : FEditorInfo(AInfo) {}

    TEditorInfo* EditorInfo() const { return FEditorInfo; }
    int Count() const { return int(List.size()); }
    TPageItem* GetItems(int Index) const;
    void Clear() { List.clear(); }
    void Add(std::unique_ptr<TPageItem> page);
    void Delete(int Index);

    std::vector<std::unique_ptr<TPageItem>> List;

private:
    TEditorInfo* FEditorInfo;
};

} // namespace pimoli
