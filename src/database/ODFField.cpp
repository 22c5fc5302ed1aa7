// Database structures: field descriptors and typed field access.
#include "database/ODFField.h"

#include "core/Stream.h"
#include "database/ODFProcs.h"
#include <algorithm>
#include <charconv>
#include <cstring>

namespace pimoli {

namespace {

// Fixed-point text with exactly Decimals decimals: the stored binary value taken to the nearest
// such text, a value exactly halfway going to the even last digit (2.5 gives 2, 0.125 gives 0.12;
// 2.675 is stored a little below and gives 2.67).
QString FixedText(double Value, int Decimals)
{
    // Room for the 309 whole digits of the largest double, a sign, the point and 255 decimals.
    char text[600];
    // to_chars takes no notice of the locale and writes no terminating NUL, so the length comes
    // from end.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, Value, std::chars_format::fixed, Decimals);
    return ec == std::errc() ? QString::fromLatin1(text, end - text) : QString();
}

} // namespace

// ABuf is the start of the whole record, not of this field. The descriptor has to be read before
// SetBuffer, which adds the position found in it.
std::unique_ptr<TStructItem> TStructItem::Read(QIODevice& TheFile, uint8_t* ABuf)
{
    TFieldInfo info{};
    if (!ReadBytes(TheFile, &info.fiField, sizeof(TODFField))) return nullptr;
    auto item = std::unique_ptr<TStructItem>(new TStructItem(info));
    item->SetBuffer(ABuf);
    item->SetUsedField(true);
    return item;
}

// The buffer pointer is copied along with the descriptor, so the new item works on the same bytes
// as its source until SetBuffer binds it elsewhere.
std::unique_ptr<TStructItem> TStructItem::CreateFrom(const TFieldInfo& AInfo)
{
    auto item = std::unique_ptr<TStructItem>(new TStructItem(AInfo));
    item->SetUsedField(true);
    return item;
}

// The position stays 0 here, which FitsRecord refuses. Once the fields are in their list,
// UpdatePosition has to place them.
TStructItem::TStructItem(uint8_t AType, const QString& AName, uint16_t ALen, uint16_t ADec) : FInfo{}
{
    TODFField& f = FInfo.fiField;
    StringToAnsiField(AName, f.ofName);
    f.ofType = AType;
    unsigned len = 1;
    switch (AType) {
    case ftString: len = ALen; break;
    case ftWord: case ftSmallint: len = 2; break;
    case ftLongint: case ftDate: len = 4; break;
    case ftReal: len = 6; break;
    case ftMemo: len = 10; break;
    case ftExtended: len = 8; break;
    // ALen counts UTF-16 units: 20 takes 40 bytes, and SetFu keeps the last two for the NUL,
    // leaving 19 units of text.
    case ftUnicode: len = 2u * ALen; break;
    default: len = 1; break;
    }
    f.ofLength = uint8_t(len);
    f.ofDecimal = (AType == ftReal || AType == ftExtended) ? uint8_t(ADec) : 0;
    SetUsedField(true);
}

bool TStructItem::Write(QIODevice& TheFile) const
{
    return WriteBytes(TheFile, &FInfo.fiField, sizeof(TODFField));
}

// The pointer is worked out once, from the position at the time of the call. It has to be bound
// again after the position changes or the record buffer is reallocated, as TODFFile::ClearBuffers
// does.
void TStructItem::SetBuffer(uint8_t* ABuf)
{
    FInfo.fiBuffer = ABuf ? ABuf + FInfo.fiField.ofPosition : nullptr;
}

QString TStructItem::Fieldname() const
{
    return AnsiBufferToString(reinterpret_cast<const uint8_t*>(FInfo.fiField.ofName), 10);
}

// Gives 0 for an unbound field, so that callers skip their memcpy instead of passing it a null
// pointer. Get makes the same two checks itself.
size_t TStructItem::Span(size_t Want) const
{
    return FInfo.fiBuffer ? std::min<size_t>(Want, FInfo.fiField.ofLength) : 0;
}

void TStructItem::ReadRaw(void* Dst, size_t N) const
{
    std::memset(Dst, 0, N);
    if (const size_t n = Span(N)) std::memcpy(Dst, FInfo.fiBuffer, n);
}

// A value shorter than the field leaves the field's remaining bytes as they were.
void TStructItem::WriteRaw(const void* Src, size_t N)
{
    if (const size_t n = Span(N)) std::memcpy(FInfo.fiBuffer, Src, n);
}

// This is a view into the record buffer, not a copy: it shows the next record once one is read,
// and dangles if the buffer is reallocated.
std::span<const uint8_t> TStructItem::Bytes() const
{
    return {FInfo.fiBuffer, Span(FInfo.fiField.ofLength)};
}

QByteArray TStructItem::fs() const
{
    const size_t len = Span(FInfo.fiField.ofLength);
    const auto* p = reinterpret_cast<const char*>(FInfo.fiBuffer);
    // An unbound field has a null p and a len of 0, so memchr is not called for it.
    const void* nul = len ? std::memchr(p, 0, len) : nullptr;
    return QByteArray(p, qsizetype(nul ? static_cast<const char*>(nul) - p : qsizetype(len)));
}

void TStructItem::SetFs(const QByteArray& Text)
{
    const size_t len = Span(FInfo.fiField.ofLength);
    const qsizetype nul = Text.indexOf('\0');
    const size_t textLen = size_t(nul >= 0 ? nul : Text.size());
    const size_t n = std::min(textLen, len);
    if (n) std::memcpy(FInfo.fiBuffer, Text.constData(), n);
    // Text that fills the field gets no NUL: "ABCDE" in 5 bytes is stored whole, and fs stops at
    // the field's end. "AB" sets the third byte to 0 and leaves the last two as they were.
    if (n < len) FInfo.fiBuffer[n] = 0;
}

QString TStructItem::fu() const
{
    const size_t units = Span(FInfo.fiField.ofLength) / 2;
    QString out;
    for (size_t i = 0; i < units; ++i) {
        // Units are put together from single bytes, low byte first, so the field may start at an
        // odd address. An odd last byte of the field is ignored.
        const char16_t u = char16_t(FInfo.fiBuffer[2 * i] | FInfo.fiBuffer[2 * i + 1] << 8);
        if (!u) break;
        out.append(QChar(u));
    }
    return out;
}

void TStructItem::SetFu(const QString& Text)
{
    const size_t units = Span(FInfo.fiField.ofLength) / 2;
    // Without this return n would become -1 below, and the NUL would be written before the start
    // of the field.
    if (!units) return;
    qsizetype n = Text.indexOf(QChar(0));
    if (n < 0) n = Text.size();
    n = std::min<qsizetype>(n, qsizetype(units) - 1);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = Text[i].unicode();
        FInfo.fiBuffer[2 * i] = uint8_t(u);
        FInfo.fiBuffer[2 * i + 1] = uint8_t(u >> 8);
    }
    FInfo.fiBuffer[2 * n] = 0;
    FInfo.fiBuffer[2 * n + 1] = 0;
}

double TStructItem::fr() const
{
    uint8_t r[6];
    ReadRaw(r, 6);
    return Real48ToDouble(r);
}

void TStructItem::SetFr(double V)
{
    uint8_t r[6];
    DoubleToReal48(V, r);
    WriteRaw(r, 6);
}

QVariant TStructItem::Value() const
{
    switch (FieldType()) {
    case ftString: return fs();
    case ftUnicode: return fu();
    // Only the reference is handed over, not the memo's contents. Setting it in another record
    // makes both name the same chain.
    case ftMemo: {
        const TMemoField m = fm();
        return QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
    }
    case ftChar: case ftByte: return int(fb());
    case ftWord: return int(fw());
    case ftSmallint: return int(fi());
    case ftLongint: return int(fl());
    case ftReal: return fr();
    case ftExtended: return fe();
    case ftLogical: return flog();
    case ftDate: return 0;
    default: return {};
    }
}

void TStructItem::SetValue(const QVariant& V)
{
    switch (FieldType()) {
    case ftString: SetFs(V.toByteArray()); break;
    case ftUnicode: SetFu(V.toString()); break;
    case ftMemo: {
        const QByteArray bytes = V.toByteArray();
        TMemoField m{};
        // Bytes of another length leave the field unchanged, so it never takes part of a
        // reference.
        if (bytes.size() != qsizetype(sizeof m)) break;
        std::memcpy(&m, bytes.constData(), sizeof m);
        SetFm(m);
        break;
    }
    // Integers are cut to the low bits of the field's type: 300 set in a byte field stores 44.
    case ftChar: case ftByte: SetFb(uint8_t(V.toLongLong())); break;
    case ftWord: SetFw(uint16_t(V.toLongLong())); break;
    case ftSmallint: SetFi(int16_t(V.toLongLong())); break;
    case ftLongint: SetFl(int32_t(V.toLongLong())); break;
    case ftReal: SetFr(V.toDouble()); break;
    case ftExtended: SetFe(V.toDouble()); break;
    case ftLogical: SetFlog(V.toBool()); break;
    default: break;
    }
}

QString TStructItem::GetDataStr() const
{
    switch (FieldType()) {
    case ftString: {
        const QByteArray b = fs();
        return AnsiBufferToString(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
    }
    case ftChar: return QString(QChar(char16_t(fc())));
    case ftByte: return QString::number(fb());
    case ftWord: return QString::number(fw());
    case ftSmallint: return QString::number(fi());
    case ftLongint: return QString::number(fl());
    case ftReal: case ftExtended:
        return FixedText(FieldType() == ftReal ? fr() : fe(), FInfo.fiField.ofDecimal);
    case ftLogical: return flog() ? QStringLiteral("True") : QStringLiteral("False");
    case ftDate: return PackedDateToText(fd().Packed());
    case ftMemo: {
        const TMemoField m = fm();
        // A memo of size 0 is shown with the text of style 0, whatever style its reference
        // carries.
        return m.mfSize == 0 ? MemoStyleText(0) : MemoStyleText(m.mfStyle);
    }
    case ftUnicode: return fu();
    default: return {};
    }
}

void TStructItem::SetDataString(const QString& Value)
{
    switch (FieldType()) {
    case ftString: {
        // Room for the longest field, 255 bytes, and a NUL. The QByteArray below is built up to
        // that NUL.
        uint8_t text[256];
        StringToAnsiBuffer(Value, text, 255);
        SetFs(QByteArray(reinterpret_cast<const char*>(text)));
        break;
    }
    // Only the low byte of the first UTF-16 unit is kept.
    case ftChar: SetFc(Value.isEmpty() ? 0 : uint8_t(Value[0].unicode())); break;
    case ftUnicode: SetFu(Value); break;
    default: break;
    }
}

int TODFStructure::RecordSize() const
{
    // The count starts at 1 for the deleted flag in byte 0: fields of 10 and 4 bytes make a record
    // of 15.
    int size = 1;
    for (const auto& f : List) size += f->FieldSize();
    return size;
}

bool TODFStructure::HasMemo() const
{
    return std::any_of(List.begin(), List.end(), [](const auto& f) { return f->FieldType() == ftMemo; });
}

TStructItem* TODFStructure::GetItem(int Index) const
{
    return Index >= 0 && Index < Count() ? List[size_t(Index)].get() : nullptr;
}

TStructItem* TODFStructure::Add(uint8_t AType, const QString& AName, uint16_t ALen, uint16_t ADec)
{
    return AddItem(std::make_unique<TStructItem>(AType, AName, ALen, ADec));
}

// The list owns the item. The returned pointer stays good while the list grows, as the vector
// moves only its unique_ptrs and not the items.
TStructItem* TODFStructure::AddItem(std::unique_ptr<TStructItem> p)
{
    if (!p) return nullptr;
    List.push_back(std::move(p));
    return List.back().get();
}

// Names are not checked for duplicates when added; the first match in list order wins.
TStructItem* TODFStructure::GetStructOfName(const QString& AName) const
{
    for (const auto& f : List)
        if (SameTextAZ(f->Fieldname(), AName)) return f.get();
    return nullptr;
}

int TODFStructure::IndexOf(const TStructItem* p) const
{
    for (size_t i = 0; i < List.size(); ++i)
        if (List[i].get() == p) return int(i);
    return -1;
}

// Lays the fields end to end in list order: lengths 10, 4 and 8 get positions 1, 11 and 15. The
// buffer pointers still follow the old positions, so SetBuffer has to come after this.
void TODFStructure::UpdatePosition()
{
    uint32_t pos = 1;
    for (auto& f : List) {
        TFieldInfo info = f->FieldInfo();
        info.fiField.ofPosition = pos;
        f->SetFieldInfo(info);
        pos += f->FieldSize();
    }
}

void TODFStructure::SetBuffer(uint8_t* ABuf)
{
    for (auto& f : List) f->SetBuffer(ABuf);
}

// On failure the descriptors already written stay in the stream.
bool TODFStructure::Write(QIODevice& TheFile) const
{
    for (const auto& f : List)
        if (!f->Write(TheFile)) return false;
    return true;
}

bool TODFStructure::FitsRecord(int RecSize) const
{
    for (const auto& f : List) {
        // The sum is made in 64 bits, so a huge position from a damaged file cannot wrap round to
        // a small one. With RecSize 15, a field at 11 may have 4 bytes but not 5. Fields that
        // overlap are accepted.
        const uint64_t pos = f->FieldPosition();
        if (pos < 1 || pos + f->FieldSize() > uint64_t(RecSize)) return false;
        // TODFFile::ReadCurrent copies a whole TMemoField to the field's position for archived
        // records, which would run past a shorter field.
        if (f->FieldType() == ftMemo && f->FieldSize() < sizeof(TMemoField)) return false;
    }
    return true;
}

} // namespace pimoli
