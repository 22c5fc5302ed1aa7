// Database structures: field descriptors bound to a record buffer, with typed accessors, and the
// owning list of a file's fields.
#pragma once

#include "core/GeneralTypes.h"
#include "database/ODFTypes.h"
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace pimoli {

#pragma pack(push, 1)
// The whole state of a field: its descriptor, its first byte in the record buffer, its used mark.
struct TFieldInfo {
    TODFField fiField;
    uint8_t* fiBuffer;
    uint8_t fiUsedField; // $FF true, 0 false
};
#pragma pack(pop)
static_assert(sizeof(TFieldInfo) == sizeof(TODFField) + sizeof(uint8_t*) + 1);

// One field. The accessors work on the field's bytes in the bound record buffer without looking
// at the type, and never reach beyond the field's ofLength bytes: a read of a wider value from a
// narrower field fills the rest with zeros, a write keeps to the field. Unbound fields read
// zeros and ignore writes.
class TStructItem : public TObject {
public:
    // Reads an 18-byte descriptor at the stream's position; nil when the stream has fewer bytes.
    static std::unique_ptr<TStructItem> Read(QIODevice& TheFile, uint8_t* ABuf);
    static std::unique_ptr<TStructItem> CreateFrom(const TFieldInfo& AInfo);
    TStructItem(uint8_t AType, const QString& AName, uint16_t ALen, uint16_t ADec);

    bool Write(QIODevice& TheFile) const;
    void SetBuffer(uint8_t* ABuf);

    QString Fieldname() const;
    uint8_t FieldType() const { return FInfo.fiField.ofType; }
    const TFieldInfo& FieldInfo() const { return FInfo; }
    void SetFieldInfo(const TFieldInfo& AInfo) { FInfo = AInfo; }
    uint16_t FieldSize() const { return FInfo.fiField.ofLength; }
    uint8_t FieldLength() const { return FInfo.fiField.ofLength; }
    void SetFieldLength(uint8_t ALen) { FInfo.fiField.ofLength = ALen; }
    uint32_t FieldPosition() const { return FInfo.fiField.ofPosition; }
    bool UsedField() const { return FInfo.fiUsedField != 0; }
    void SetUsedField(bool On) { FInfo.fiUsedField = On ? 0xFF : 0; }

    uint8_t fc() const { return Get<uint8_t>(); }
    void SetFc(uint8_t V) { Put(V); }
    std::span<const uint8_t> Bytes() const;   // the field's bytes in the record buffer
    QByteArray fs() const;                    // the bytes up to the NUL or the field's end
    void SetFs(const QByteArray& Text);       // up to its first NUL, with the NUL, cut to the field
    QString fu() const;                       // the UTF-16 text up to the NUL or the field's end
    void SetFu(const QString& Text);          // at most ofLength / 2 - 1 units, then a NUL
    uint8_t fb() const { return Get<uint8_t>(); }
    void SetFb(uint8_t V) { Put(V); }
    uint16_t fw() const { return Get<uint16_t>(); }
    void SetFw(uint16_t V) { Put(V); }
    int16_t fi() const { return Get<int16_t>(); }
    void SetFi(int16_t V) { Put(V); }
    int32_t fl() const { return Get<int32_t>(); }
    void SetFl(int32_t V) { Put(V); }
    double fr() const;
    void SetFr(double V);
    double fe() const { return Get<double>(); }
    void SetFe(double V) { Put(V); }
    bool flog() const { return Get<uint8_t>() != 0; }
    void SetFlog(bool V) { Put(uint8_t(V ? 1 : 0)); }
    TODFDate fd() const { return Get<TODFDate>(); }
    void SetFd(TODFDate V) { Put(V); }
    TMemoField fm() const { return Get<TMemoField>(); }
    void SetFm(const TMemoField& V) { Put(V); }

    // The field as a value: texts as their bytes (QByteArray) or text (QString), a memo as the
    // 10 bytes of its reference, numbers and logicals as such, a date as 0 (not written).
    QVariant Value() const;
    void SetValue(const QVariant& V);

    QString GetDataStr() const;  // the display text
    double GetDataValue() const
    {
        switch (FieldType()) {
        case ftChar: case ftByte: return fb();
        case ftWord: return fw();
        case ftSmallint: return fi();
        case ftLongint: return fl();
        case ftReal: return fr();
        case ftExtended: return fe();
        case ftLogical: return flog() ? 1 : 0;
        default: return 0;
        }
    }
    void SetDataString(const QString& Value);

private:
    explicit TStructItem(const TFieldInfo& AInfo) : FInfo(AInfo) {}
    size_t Span(size_t Want) const;
    void ReadRaw(void* Dst, size_t N) const;
    void WriteRaw(const void* Src, size_t N);
    // Inline, as expression searches read a field of every record.
    template <class T> T Get() const
    {
        T v{};
        if (!FInfo.fiBuffer) return v;
        if (FInfo.fiField.ofLength >= sizeof(T)) std::memcpy(&v, FInfo.fiBuffer, sizeof(T));
        else std::memcpy(&v, FInfo.fiBuffer, FInfo.fiField.ofLength);
        return v;
    }
    template <class T> void Put(const T& V) { WriteRaw(&V, sizeof(T)); }

    TFieldInfo FInfo;
};

class TODFStructure : public TObject {
public:
    int Count() const { return int(List.size()); }
    int Size() const { return Count() * ODFFieldSize; }
    int RecordSize() const;
    bool HasMemo() const;

    TStructItem* GetItem(int Index) const;
    TStructItem* Add(uint8_t AType, const QString& AName, uint16_t ALen, uint16_t ADec);
    TStructItem* AddItem(std::unique_ptr<TStructItem> p);
    TStructItem* GetStructOfName(const QString& AName) const;
    int IndexOf(const TStructItem* p) const;
    void UpdatePosition();
    void SetBuffer(uint8_t* ABuf);
    bool Write(QIODevice& TheFile) const;
    // Whether every field lies inside a record of RecSize bytes after the deleted flag, and every
    // memo field holds a whole reference.
    bool FitsRecord(int RecSize) const;

private:
    std::vector<std::unique_ptr<TStructItem>> List;
};

} // namespace pimoli
