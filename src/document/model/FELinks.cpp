// Hyperlinks and comments: the entries, the range rule they follow, their stored block and text.
#include "document/model/FELinks.h"

#include "core/Stream.h"

#include <QStringList>
#include <algorithm>
#include <cstring>

namespace pimoli {

namespace {

// Keeps links and comments as entries over text ranges, shifts those ranges when the text is
// edited, and converts entries to and from a little-endian block or four lines of text. A fixed
// record carries the range, the data and the link target; a comment adds UTF-16 text with a
// closing NUL behind it and its byte count in ikTextSize. Edits pass from the list through each
// entry to UpdateRangeAt, and entries with no range left are erased. GetSize, Write and Read share
// one layout and have to change together.
constexpr size_t RecordSize = sizeof(THyperTextInfo);

// CR LF, LF or CR end a line; the text after the last break is a line even when empty, so the
// four lines of a link with an empty target stay four.
QStringList SplitLines(const QString& Text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines << Text.mid(start, i - start);
        // Steps over the LF of a CR LF pair, which would otherwise count as a second break and add
        // an empty line.
        if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    lines << Text.mid(start);
    return lines;
}

// Text that is not a number, or one too large for an int, gives 0.
int32_t NumberOrZero(const QString& Line)
{
    bool ok = false;
    const int v = Line.toInt(&ok);
    return ok ? v : 0;
}

// Info is taken by value, so the byte swapping never reaches the entry's own record.
void PutRecord(uint8_t* Dest, THyperTextInfo Info)
{
    Info.ikStart = qToLittleEndian(Info.ikStart);
    Info.ikEnd = qToLittleEndian(Info.ikEnd);
    Info.ikData = qToLittleEndian(Info.ikData);
    Info.ikTextSize = qToLittleEndian(Info.ikTextSize);
    std::memcpy(Dest, &Info, RecordSize);
}

} // namespace

// Text inserted at the start or end index lengthens the range: 10..20 with 5 added at 10 or at 20
// becomes 10..25, and at 21 it stays. A deletion pulls the start back to Idx at most and the end
// to Idx - 1: removing 8 at 5 gives 5..12, removing 30 at 5 gives 5..4. The result is false once
// the start is no longer below the end.
bool UpdateRangeAt(int64_t& AStart, int64_t& AEnd, int64_t Idx, int64_t Delta)
{
    if (AStart > Idx) AStart = Delta < 0 ? std::max(AStart + Delta, Idx) : AStart + Delta;
    if (AEnd >= Idx) AEnd = Delta < 0 ? std::max(AEnd + Delta, Idx - 1) : AEnd + Delta;
    return AStart < AEnd;
}

TLinkItem::TLinkItem(int32_t AStart, int32_t AEnd, const QString& AText, int32_t AData)
{
    Info.ikStart = AStart;
    Info.ikEnd = AEnd;
    // Only the low 16 bits are kept, read as signed: 65537 becomes 1 and 40000 becomes -25536.
    Info.ikData = int16_t(uint16_t(uint32_t(AData) & 0xFFFF));
    SetTarget(AText);
}

std::unique_ptr<TLinkItem> TLinkItem::CreateAsComment(int32_t AStart, int32_t AEnd, int16_t AData,
                                                      const QString& AText)
{
    std::unique_ptr<TLinkItem> item(new TLinkItem);
    item->Info.ikStart = AStart;
    item->Info.ikEnd = AEnd;
    item->Info.ikData = AData;
    item->FText = AText.left(MaxCommentLength);
    item->SyncTextSize();
    return item;
}

void TLinkItem::SetTarget(const QString& AText)
{
    StringToAnsiField(AText, Info.ikText);
}

void TLinkItem::SyncTextSize()
{
    if (FText.size() > MaxCommentLength) FText.truncate(MaxCommentLength);
    // Counts bytes with the closing NUL, so five characters give 12, and 0 means no text follows
    // the record. The field has 16 bits, so MaxCommentLength has to keep 2 * (length + 1) within
    // 65535.
    Info.ikTextSize = FText.isEmpty() ? 0 : uint16_t(2 * (FText.size() + 1));
}

std::unique_ptr<TLinkItem> TLinkItem::Read(const uint8_t* Buf, size_t Size, size_t Index)
{
    // Index is compared with Size first, because the unsigned subtraction would wrap if it were
    // larger.
    if (!Buf || Index > Size || Size - Index < RecordSize) return nullptr;
    TByteReader r(Buf + Index, Size - Index);
    std::unique_ptr<TLinkItem> item(new TLinkItem);
    THyperTextInfo& info = item->Info;
    info.ikStart = r.Get<int32_t>();
    info.ikEnd = r.Get<int32_t>();
    info.ikData = r.Get<int16_t>();
    info.ikTextSize = r.Get<uint16_t>();
    r.Read(info.ikText, sizeof(info.ikText));
    if (info.ikTextSize != 0) {
        if (!r.Has(info.ikTextSize)) return nullptr;
        const char16_t* p = reinterpret_cast<const char16_t*>(r.Current());
        const size_t units = info.ikTextSize / 2;
        // The text ends at the first NUL or at the stored size, so a missing terminator is
        // accepted. Units are copied with memcpy because the text may start at an odd address.
        size_t n = 0;
        char16_t c = 0;
        while (n < units && (std::memcpy(&c, p + n, 2), qFromLittleEndian(c) != 0)) ++n;
        QString text(qsizetype(n), Qt::Uninitialized);
        for (size_t i = 0; i < n; ++i) {
            std::memcpy(&c, p + i, 2);
            text[qsizetype(i)] = QChar(qFromLittleEndian(c));
        }
        // ikTextSize keeps its stored value even when the text is shorter: 12 stored bytes may
        // give two characters, and LoadFrom still has to step over all 12.
        item->FText = text;
    }
    return item;
}

std::unique_ptr<TLinkItem> TLinkItem::CreateFromText(const QString& AText)
{
    std::unique_ptr<TLinkItem> item(new TLinkItem);
    const QStringList lines = SplitLines(AText);
    // With fewer than four lines the entry keeps its initial fields and is returned all the same,
    // so NewLinkFromText adds an entry in either case. Lines after the fourth are ignored.
    if (lines.size() >= 4) {
        item->Info.ikStart = NumberOrZero(lines[0]);
        item->Info.ikEnd = NumberOrZero(lines[1]);
        item->Info.ikData = int16_t(uint16_t(uint32_t(NumberOrZero(lines[2])) & 0xFFFF));
        item->SetTarget(lines[3]);
    }
    return item;
}

int32_t TLinkItem::GetSize() const
{
    return FText.isEmpty() ? int32_t(RecordSize) : int32_t(RecordSize + 2 + 2 * FText.size());
}

void TLinkItem::Write(uint8_t* Buf, size_t Index)
{
    // Brings the byte count in line with the text before the record goes out, since an entry that
    // was read may still carry a larger stored size. The caller provides GetSize bytes from Index
    // on.
    SyncTextSize();
    PutRecord(Buf + Index, Info);
    if (Info.ikTextSize == 0) return;
    uint8_t* p = Buf + Index + RecordSize;
    for (QChar c : FText) {
        const char16_t v = qToLittleEndian(char16_t(c.unicode()));
        std::memcpy(p, &v, 2);
        p += 2;
    }
    p[0] = p[1] = 0;
}

bool TLinkItem::WriteToStream(QIODevice& AStream)
{
    QByteArray bytes(GetSize(), '\0');
    Write(reinterpret_cast<uint8_t*>(bytes.data()), 0);
    return WriteBytes(AStream, bytes.constData(), bytes.size());
}

bool TLinkItem::IntersectAt(int32_t AStart, int32_t AEnd) const
{
    // Both bounds count, so an entry 5..10 is met by the range 10..15.
    return (AStart <= Info.ikStart && Info.ikStart <= AEnd) || (AStart <= Info.ikEnd && Info.ikEnd <= AEnd);
}

bool TLinkItem::UpdateAt(int32_t Idx, int32_t Delta)
{
    // The sums are made in 64 bits, where they cannot overflow, and clamped afterwards. The range
    // is tested again at the end because clamping can make both ends equal.
    int64_t s = Info.ikStart, e = Info.ikEnd;
    UpdateRangeAt(s, e, Idx, Delta);
    Info.ikStart = int32_t(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
    Info.ikEnd = int32_t(std::clamp<int64_t>(e, INT32_MIN, INT32_MAX));
    return Info.ikStart < Info.ikEnd;
}

QString TLinkItem::Target() const { return AnsiBufferToString(Info.ikText); }

// Writes the four lines that CreateFromText reads back: start, end, data and target. A comment's
// text is not part of them.
QString TLinkItem::GetTextData() const
{
    const QString crlf = QStringLiteral("\r\n");
    return QString::number(Info.ikStart) + crlf + QString::number(Info.ikEnd) + crlf + QString::number(Info.ikData)
           + crlf + Target();
}

TCommentInfo TLinkItem::CommentInfo() const
{
    return {Info.ikStart, Info.ikEnd, Info.ikData, FText};
}

TLinkItem* THyperLinks::GetItems(int Index) const
{
    return Index >= 0 && Index < Count() ? List[size_t(Index)].get() : nullptr;
}

void THyperLinks::UpdateAt(int32_t Idx, int32_t Delta)
{
    for (size_t i = 0; i < List.size();) {
        // The index moves on only when the entry stays; after an erase the next entry already sits
        // at i.
        if (List[i]->UpdateAt(Idx, Delta)) ++i;
        else List.erase(List.begin() + ptrdiff_t(i));
    }
}

void THyperLinks::RemoveAt(int32_t AStart, int32_t AEnd)
{
    std::erase_if(List, [&](const auto& item) { return item->IntersectAt(AStart, AEnd); });
}

void THyperLinks::SetHyperLinkAt(int32_t AStart, int32_t AEnd, const QString& AText, int32_t AData,
                                 const QString& AComment)
{
    // Entries met by the range go first, so the new one replaces them. With a comment given, AText
    // is not stored; with both texts empty a link without a target is still added.
    RemoveAt(AStart, AEnd);
    if (!AComment.isEmpty())
        List.push_back(TLinkItem::CreateAsComment(AStart, AEnd, int16_t(uint16_t(uint32_t(AData) & 0xFFFF)), AComment));
    else
        List.push_back(std::make_unique<TLinkItem>(AStart, AEnd, AText, AData));
}

TLinkItem* THyperLinks::HyperLinkAt(int32_t Idx) const
{
    // If entries overlap, the earliest in the list wins.
    for (const auto& item : List)
        if (item->InItem(Idx)) return item.get();
    return nullptr;
}

int32_t THyperLinks::DataSize() const
{
    // No entries means no block at all, so SaveToBytes gives an empty array, while SaveTo and
    // SaveToStream write a count of 0 in two bytes.
    if (List.empty()) return 0;
    int32_t n = 2;
    for (const auto& item : List) n += item->GetSize();
    return n;
}

void THyperLinks::SaveTo(uint8_t* Buf, size_t Index)
{
    const uint16_t count = qToLittleEndian(uint16_t(List.size()));
    std::memcpy(Buf + Index, &count, 2);
    size_t at = Index + 2;
    for (const auto& item : List) {
        item->Write(Buf, at);
        at += size_t(item->GetSize());
    }
}

// Stops at the first failed write, which leaves the part already written in the stream.
bool THyperLinks::SaveToStream(QIODevice& AStream)
{
    if (!WriteLE<uint16_t>(AStream, uint16_t(List.size()))) return false;
    for (const auto& item : List)
        if (!item->WriteToStream(AStream)) return false;
    return true;
}

QByteArray THyperLinks::SaveToBytes()
{
    QByteArray bytes(DataSize(), '\0');
    if (!bytes.isEmpty()) SaveTo(reinterpret_cast<uint8_t*>(bytes.data()), 0);
    return bytes;
}

int64_t THyperLinks::LoadFrom(const uint8_t* Buf, size_t Size, size_t Index)
{
    if (!Buf || Index > Size || Size - Index < 2) return -1;
    uint16_t count = 0;
    std::memcpy(&count, Buf + Index, 2);
    count = qFromLittleEndian(count);
    // Entries are collected here first, so a block that breaks off midway returns -1 and leaves
    // List as it was. On success they are appended to the entries already there, and the result is
    // the number of bytes used, 2 for a count of 0.
    std::vector<std::unique_ptr<TLinkItem>> read;
    size_t at = Index + 2;
    for (uint16_t i = 0; i < count; ++i) {
        auto item = TLinkItem::Read(Buf, Size, at);
        if (!item) return -1;
        // Advance by what was stored, so a comment with a NUL inside cannot shift the next entry.
        at += RecordSize + item->Info.ikTextSize;
        read.push_back(std::move(item));
    }
    for (auto& item : read) List.push_back(std::move(item));
    return int64_t(at - Index);
}

void THyperLinks::NewLinkFromText(const QString& AText)
{
    List.push_back(TLinkItem::CreateFromText(AText));
}

} // namespace pimoli
