// Sprite frame list: items, cell size and the stored form drawn in XQDibObj.h.
#include "core/XQDibObj.h"
#include "core/GeneralTypes.h"

namespace pimoli {

namespace {

// Longest name whose byte count (2 x length + 2) still fits the 16-bit field.
constexpr int MaxFrameNameLength = 32766;

// Bytes the name field takes, counting its closing NUL: "ab" gives 2 x 2 + 2 = 6, an empty name 0.
// A longer name is held to 32766 units, which gives 65534; one unit more would make 65536 and wrap
// to 0 in the 16-bit field.
uint16_t NameByteCount(const QString& Name)
{
    const int len = std::min<int>(int(Name.size()), MaxFrameNameLength);
    return len == 0 ? 0 : uint16_t(2 * len + 2);
}

} // namespace

// ---- TDexFrameItem ----------------------------------------------------------------------------

int TDexFrameItem::DataSize() const
{
    // Applies the same name limit as WriteToBuffer, so the size announced in a list header matches
    // the bytes written even for an overlong name.
    return DexFrameRecordBaseSize + NameByteCount(Name);
}

// The order of the Put calls is the stored layout; ReadFromBuffer takes the eight coordinates back
// in this order.
int TDexFrameItem::WriteToBuffer(TByteWriter& Buf) const
{
    Buf.Put<int32_t>(Position.x());
    Buf.Put<int32_t>(Position.y());
    Buf.Put<int32_t>(Offset.x());
    Buf.Put<int32_t>(Offset.y());
    Buf.Put<int32_t>(Size.width());
    Buf.Put<int32_t>(Size.height());
    Buf.Put<int32_t>(OriginSize.width());
    Buf.Put<int32_t>(OriginSize.height());
    const uint16_t n = NameByteCount(Name);
    Buf.Put<uint16_t>(n);
    if (n) {
        // Undoes NameByteCount: n = 6 gives 6 / 2 - 1 = 2 units, followed by the NUL.
        const int len = n / 2 - 1;
        for (int i = 0; i < len; ++i)
            Buf.Put<uint16_t>(Name.at(i).unicode());
        Buf.Put<uint16_t>(0);
    }
    return DataSize();
}

int TDexFrameItem::WriteToStream(QIODevice& f) const
{
    // The record is built in memory first, so the device gets one write whose failure turns the
    // result into 0.
    QByteArray bytes;
    TByteWriter w(bytes);
    const int n = WriteToBuffer(w);
    return WriteBytes(f, bytes.constData(), bytes.size()) ? n : 0;
}

int TDexFrameItem::ReadFromBuffer(TByteReader& Buf)
{
    if (!Buf.Has(DexFrameRecordBaseSize))
        return 0;
    // All reading goes through a copy of the reader; Buf is moved only at the end, so a refused
    // record leaves it where it was.
    TByteReader r = Buf;
    int32_t v[8];
    for (int32_t& x : v)
        x = r.Get<int32_t>();
    const uint16_t n = r.Get<uint16_t>();
    if (!r.Has(n))
        return 0;
    QString name;
    const uint8_t* p = r.Current();
    // The i + 1 < n test keeps an odd n from reading past the field: with n = 5 the units at 0 and
    // 2 are read and the last byte is ignored.
    for (int i = 0; i + 1 < n; i += 2) {
        const char16_t unit = char16_t(p[i] | (p[i + 1] << 8));
        if (unit == 0)
            break;
        name.append(QChar(unit));
    }
    // Skips the whole field even when a NUL ended the name early, otherwise the next record would
    // start in the wrong place.
    r.Skip(n);
    // Filled apart from *this, so that a refusal below leaves the item unchanged.
    TDexFrameItem read;
    read.Position = QPoint(v[0], v[1]);
    read.Offset = QPoint(v[2], v[3]);
    read.Size = QSize(v[4], v[5]);
    read.OriginSize = QSize(v[6], v[7]);
    read.Name = name;
    // A record whose flip offset falls outside 32 bits cannot be drawn: the list is refused.
    if (!read.CalculateFlip())
        return 0;
    *this = std::move(read);
    Buf = r;
    return DataSize();
}

// Reads one record from a device; the bytes it took (34 + N), or 0 when the device ran short.
static int ReadFrameRecord(QIODevice& f, TDexFrameItem& Item)
{
    uint8_t head[DexFrameRecordBaseSize];
    if (!ReadBytes(f, head, sizeof head))
        return 0;
    // The name byte count sits at offset 32 of the fixed part and tells how much more to take from
    // the device.
    const uint16_t n = uint16_t(head[32] | (head[33] << 8));
    QByteArray rec(DexFrameRecordBaseSize + n, Qt::Uninitialized);
    std::memcpy(rec.data(), head, sizeof head);
    if (!ReadBytes(f, rec.data() + DexFrameRecordBaseSize, n))
        return 0;
    // Parsing is left to ReadFromBuffer, so device and memory records pass the same checks. The
    // result is the bytes taken, not the item's DataSize().
    TByteReader r(rec);
    return Item.ReadFromBuffer(r) ? int(rec.size()) : 0;
}

int TDexFrameItem::ReadFromStream(QIODevice& f)
{
    return ReadFrameRecord(f, *this) ? DataSize() : 0;
}

bool TDexFrameItem::CalculateFlip()
{
    // What remains on the right once offset and frame are taken from the cell: cell width 100,
    // offset 10, size 30 leave 60. The sum is made in 64 bits because three 32-bit values can
    // leave the int range.
    const int64_t x = int64_t(OriginSize.width()) - Offset.x() - Size.width();
    const int64_t y = int64_t(OriginSize.height()) - Offset.y() - Size.height();
    flipOffset = QPoint(ClampToInt(x), ClampToInt(y));
    // A clamped value differs from the exact one, which is how an overflow is reported.
    return x == flipOffset.x() && y == flipOffset.y();
}

// ---- TDexFrameList ----------------------------------------------------------------------------

TDexFrameItem* TDexFrameList::AddFrameInfo(const QPoint& APos, const QPoint& AOfs, const QSize& ASize,
                                           const QSize& AOSize, const QString& AName)
{
    // The stored record count has 16 bits, so a longer list could not be written.
    if (Count() >= MaxDexFrames)
        return nullptr;
    auto item = std::make_unique<TDexFrameItem>();
    item->Position = APos;
    item->Offset = AOfs;
    item->Size = ASize;
    item->OriginSize = AOSize;
    // Cut to the longest name that can be stored, so the item in memory equals what a save and
    // load gives back.
    item->Name = AName.left(MaxFrameNameLength);
    item->CalculateFlip();
    FList.push_back(std::move(item));
    // Items are allocated one by one, so this pointer stays valid while the list grows, until
    // Clear or another load frees the item. The list keeps ownership.
    return FList.back().get();
}

TDexFrameItem* TDexFrameList::GetFrameItem(int Index) const
{
    return Index >= 0 && Index < Count() ? FList[size_t(Index)].get() : nullptr;
}

void TDexFrameList::Assign(const TDexFrameList* AList)
{
    // Clearing first would destroy the source when a list is assigned to itself.
    if (AList == this)
        return;
    Clear();
    if (!AList)
        return;
    FWidth = AList->FWidth;
    FHeight = AList->FHeight;
    FList.reserve(AList->FList.size());
    // Deep copy: each frame becomes a new item and its flip offset is computed again.
    for (const auto& src : AList->FList)
        AddFrameInfo(src->Position, src->Offset, src->Size, src->OriginSize, src->Name);
}

void TDexFrameList::Clear()
{
    FList.clear();
}

// Changes the frames and the cell size in place; the unscaled values are not kept, so repeated
// calls accumulate their rounding.
void TDexFrameList::Scale(float AScale)
{
    const auto s = [AScale](int v) { return RoundInt(double(v) * double(AScale)); };
    for (auto& it : FList) {
        it->Position = QPoint(s(it->Position.x()), s(it->Position.y()));
        it->Offset = QPoint(s(it->Offset.x()), s(it->Offset.y()));
        it->Size = QSize(s(it->Size.width()), s(it->Size.height()));
        it->OriginSize = QSize(s(it->OriginSize.width()), s(it->OriginSize.height()));
        // Derived from the converted values instead of being scaled itself, so that offset, size
        // and flip offset still add up to the cell size.
        it->CalculateFlip();
    }
    FWidth = s(FWidth);
    FHeight = s(FHeight);
}

int TDexFrameList::DataSize() const
{
    // Example: one frame named "ab" and one unnamed give 20 + 40 + 34 = 94.
    int total = DexFrameListHeaderSize;
    for (const auto& it : FList)
        total += it->DataSize();
    return total;
}

int TDexFrameList::SaveToBuffer(TByteWriter& Buf) const
{
    // Needed before the records are written, because the total stands in the header in front of
    // them.
    const int total = DataSize();
    Buf.Put<uint32_t>(DexFrameListMagic);
    Buf.Put<int32_t>(FWidth);
    Buf.Put<int32_t>(FHeight);
    Buf.Put<uint16_t>(DexFrameListHeaderSize);
    Buf.Put<uint32_t>(uint32_t(total));
    // The cast loses nothing: AddFrameInfo stops at 65535 and the loaders read a 16-bit count.
    Buf.Put<uint16_t>(uint16_t(FList.size()));
    for (const auto& it : FList)
        it->WriteToBuffer(Buf);
    return total;
}

int TDexFrameList::SaveToStream(QIODevice& f) const
{
    QByteArray bytes;
    TByteWriter w(bytes);
    const int total = SaveToBuffer(w);
    return WriteBytes(f, bytes.constData(), bytes.size()) ? total : 0;
}

int TDexFrameList::LoadFromBuffer(TByteReader& Buf)
{
    Clear();
    if (!Buf.Has(DexFrameListHeaderSize))
        return 0;
    TByteReader r = Buf;
    const uint32_t magic = r.Get<uint32_t>();
    const int32_t w = r.Get<int32_t>();
    const int32_t h = r.Get<int32_t>();
    const uint16_t headerSize = r.Get<uint16_t>();
    r.Get<uint32_t>(); // total size: not relied upon, the records are walked instead
    const uint16_t count = r.Get<uint16_t>();
    if (magic != DexFrameListMagic || headerSize != DexFrameListHeaderSize)
        return 0;
    // The count comes from the data, so the reservation is bounded by what the remaining bytes
    // could hold: 340 bytes reserve at most 10 items even when the count says 65535.
    FList.reserve(std::min<size_t>(count, r.Remaining() / DexFrameRecordBaseSize));
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<TDexFrameItem>();
        if (!item->ReadFromBuffer(r)) {
            Clear();
            return 0;
        }
        FList.push_back(std::move(item));
    }
    // Set only after every record was read; a failed load leaves an empty list with its former
    // cell size.
    FWidth = w;
    FHeight = h;
    // Measured from the reader positions, because a name field with an early NUL is longer than
    // the item's DataSize() suggests.
    const int consumed = int(r.Pos() - Buf.Pos());
    Buf = r;
    return consumed;
}

// Same checks as LoadFromBuffer, but the device cannot be rewound here: after a failure it stays
// past the bytes already read.
int TDexFrameList::LoadFromStream(QIODevice& f)
{
    Clear();
    uint8_t head[DexFrameListHeaderSize];
    if (!ReadBytes(f, head, sizeof head))
        return 0;
    TByteReader r(head, sizeof head);
    const uint32_t magic = r.Get<uint32_t>();
    const int32_t w = r.Get<int32_t>();
    const int32_t h = r.Get<int32_t>();
    const uint16_t headerSize = r.Get<uint16_t>();
    // The total is not used, but its four bytes must be taken to reach the record count.
    r.Get<uint32_t>();
    const uint16_t count = r.Get<uint16_t>();
    if (magic != DexFrameListMagic || headerSize != DexFrameListHeaderSize)
        return 0;
    int consumed = DexFrameListHeaderSize;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<TDexFrameItem>();
        const int n = ReadFrameRecord(f, *item);
        if (!n) {
            Clear();
            return 0;
        }
        // Adds the bytes really taken from the device, name field included.
        consumed += n;
        FList.push_back(std::move(item));
    }
    FWidth = w;
    FHeight = h;
    return consumed;
}

} // namespace pimoli
