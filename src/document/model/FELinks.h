// Hyperlinks and comments of a formatted document: ranges of text with a target or a comment,
// kept in step with edits, with their stored block and their text form.
#pragma once

#include "document/model/FETypes.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

// Stored record of one entry (little-endian, packed), written byte for byte into documents:
//   offset  size  field
//   0       4     ikStart     first index of the range
//   4       4     ikEnd       last index of the range (included)
//   8       2     ikData      the caller's number
//   10      2     ikTextSize  bytes of the UTF-16 comment after the record, NUL included; 0 for a link
//   12      256   ikText      link target, ANSI, NUL-terminated; all 0 for a comment
#pragma pack(push, 1)
struct THyperTextInfo {
    int32_t ikStart = 0;
    int32_t ikEnd = 0;
    int16_t ikData = 0;
    uint16_t ikTextSize = 0;
    char ikText[256] = {};
};
#pragma pack(pop)
static_assert(sizeof(THyperTextInfo) == 268);
using PHyperTextInfo = THyperTextInfo*;

// What the view hands to its comment event.
struct TCommentInfo {
    int32_t ciStart = 0;
    int32_t ciEnd = 0;
    int16_t ciData = 0;
    QString ciComment;
};

// The range rule every range list of a document follows after an edit of Delta units at Idx:
// the start moves when it lies after Idx, the end when it lies at or after Idx. A deletion keeps
// both ends on the text that survives it. False when the range no longer holds start < end.
// Computed in 64 bits; each list stores the ends in its own index type.
bool UpdateRangeAt(int64_t& AStart, int64_t& AEnd, int64_t Idx, int64_t Delta);

class TLinkItem {
public:
    static constexpr int MaxCommentLength = 32766;
    static constexpr int MaxTargetLength = 255;

    TLinkItem(int32_t AStart, int32_t AEnd, const QString& AText, int32_t AData);
    static std::unique_ptr<TLinkItem> CreateAsComment(int32_t AStart, int32_t AEnd, int16_t AData,
                                                      const QString& AText);
    // Reads one stored entry from the Size bytes at Buf + Index; nullptr when the record or its
    // comment text does not fit.
    static std::unique_ptr<TLinkItem> Read(const uint8_t* Buf, size_t Size, size_t Index);
    static std::unique_ptr<TLinkItem> CreateFromText(const QString& AText);

    void Write(uint8_t* Buf, size_t Index);   // GetSize() bytes at Buf + Index
    bool WriteToStream(QIODevice& AStream);
    int32_t GetSize() const;
    bool InItem(int32_t Idx) const { return Info.ikStart <= Idx && Idx <= Info.ikEnd; }
    bool IntersectAt(int32_t AStart, int32_t AEnd) const;
    bool UpdateAt(int32_t Idx, int32_t Delta); // false: the range no longer holds start < end
    QString GetTextData() const;

    bool IsComment() const { return !FText.isEmpty(); }
    QString Target() const;
    TCommentInfo CommentInfo() const;

    THyperTextInfo Info;
    QString FText;

private:
    TLinkItem() = default;
    void SyncTextSize();
    void SetTarget(const QString& AText);
};

class THyperLinks {
public:
    explicit THyperLinks(TEditorInfo* AInfo) : FEditorInfo(AInfo) {}

    TEditorInfo* EditorInfo() const { return FEditorInfo; }
    int Count() const { return int(List.size()); }
    TLinkItem* GetItems(int Index) const;
    void Clear() { List.clear(); }

    void UpdateAt(int32_t Idx, int32_t Delta);
    void RemoveAt(int32_t AStart, int32_t AEnd);
    void SetHyperLinkAt(int32_t AStart, int32_t AEnd, const QString& AText, int32_t AData,
                        const QString& AComment);
    TLinkItem* HyperLinkAt(int32_t Idx) const;

    // Stored block: 16-bit count, then each entry's record and comment text.
    int32_t DataSize() const;
    void SaveTo(uint8_t* Buf, size_t Index);   // DataSize() bytes at Buf + Index
    bool SaveToStream(QIODevice& AStream);
    QByteArray SaveToBytes();
    // Reads a block from the Size bytes at Buf + Index, appending to the entries there are.
    // Returns the bytes read, or -1, adding nothing, when the block runs past Size.
    int64_t LoadFrom(const uint8_t* Buf, size_t Size, size_t Index);
    void NewLinkFromText(const QString& AText);

    std::vector<std::unique_ptr<TLinkItem>> List;

private:
    TEditorInfo* FEditorInfo;
};

} // namespace pimoli
