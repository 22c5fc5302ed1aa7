// Record database types: the stored headers and descriptors of data, memo, index, filter and
// archive files, the packed date, Real48 numbers, and the table of open database files.
#pragma once

#include <QString>
#include <bit>
#include <cstdint>

namespace pimoli {

static_assert(std::endian::native == std::endian::little, "stored records are read in place");

class TODFFile;

// Days since 30 December 1899 at midnight, the date value of the scripting languages.
using TDateTime = double;

// Field type codes (ofType).
enum : uint8_t {
    ftString = 0, ftChar = 1, ftByte = 2, ftWord = 3, ftSmallint = 4, ftLongint = 5, ftReal = 6,
    ftLogical = 7, ftDate = 8, ftMemo = 9, ftExtended = 10, ftUnicode = 11
};

inline constexpr uint32_t ODFVersion3 = 0x00030000;
inline constexpr uint32_t ODFDefaultDatabaseVersion = 0x00010000;
inline constexpr uint16_t ODFHeaderSize = 126;
inline constexpr uint16_t ODFHeaderV2Size = 28;
inline constexpr uint16_t ODFFieldSize = 18;
inline constexpr uint32_t MemoHeaderSize = 58;
inline constexpr uint32_t MemoBlockHeaderSize = 12;

#pragma pack(push, 1)

// Data file header, version 3:
//   offset size field
//   0      4    hdVersion          $00030000
//   4      4    hdDatabaseVersion  free for the application
//   8      2    hdStructSize       126
//   10     4    hdfDeleteds        records with the deleted flag set
//   14     2    hdfStyle           0 ordinary, 1 archived
//   16     4    hdfRecNum          records in the file
//   20     2    hdfOffset          offset of record 1: 126 + 18 x fields
//   22     2    hdfRecSize         1 + the sum of the field lengths
//   24     1    hdfHasMemo         $FF with a memo field, else 0
//   25     101  hdfDescription     zeros
struct TODFHeader {
    uint32_t hdVersion;
    uint32_t hdDatabaseVersion;
    uint16_t hdStructSize;
    uint32_t hdfDeleteds;
    uint16_t hdfStyle;
    uint32_t hdfRecNum;
    uint16_t hdfOffset;
    uint16_t hdfRecSize;
    uint8_t hdfHasMemo;
    uint8_t hdfDescription[101];
};
static_assert(sizeof(TODFHeader) == 126);

// Data file header, version 2 (read only):
//   0 13 hdfCode "Korvelta DBF" (or "QJ Database File" over bytes 0..16)
//   13 4 hdfDeleteds, 17 2 hdfReserved, 19 4 hdfRecNum, 23 2 hdfOffset, 25 2 hdfRecSize,
//   27 1 hdfHasMemo
struct TODFHeaderV2 {
    char hdfCode[13];
    uint32_t hdfDeleteds;
    uint16_t hdfReserved;
    uint32_t hdfRecNum;
    uint16_t hdfOffset;
    uint16_t hdfRecSize;
    uint8_t hdfHasMemo;
};
static_assert(sizeof(TODFHeaderV2) == 28);

// Field descriptor, 18 bytes per field after the header:
//   0 11 ofName (ANSI, NUL-padded), 11 1 ofType, 12 4 ofPosition (first field at 1),
//   16 1 ofLength, 17 1 ofDecimal
struct TODFField {
    char ofName[11];
    uint8_t ofType;
    uint32_t ofPosition;
    uint8_t ofLength;
    uint8_t ofDecimal;
};
static_assert(sizeof(TODFField) == 18);

// Memo reference inside a record: 0 1 mfStyle, 1 1 mfReserved, 2 4 mfPosition (first block),
// 6 4 mfSize (data bytes + 12 per block).
struct TMemoField {
    uint8_t mfStyle;
    uint8_t mfReserved;
    uint32_t mfPosition;
    uint32_t mfSize;
};
static_assert(sizeof(TMemoField) == 10);
using PMemoField = TMemoField*;

// Date field: year, month, day; read as one u32 it is the packed date.
struct TODFDate {
    uint16_t Year;
    uint8_t Month;
    uint8_t Day;

    bool IsValidDate() const;
    TDateTime ToDate() const;               // 0 for a date that does not exist
    int32_t ToInt() const;                  // Year << 16 | Month << 8 | Day: sorts like the date
    QString ToString() const;               // "05 Jan 2024"; empty for an invalid date
    static TDateTime FromInt(int32_t data); // the date of a ToInt value; 0 when it does not exist
    void FromDate(TDateTime value);
    uint32_t Packed() const { return uint32_t(Year) | uint32_t(Month) << 16 | uint32_t(Day) << 24; }
    static TODFDate FromPacked(uint32_t P) { return {uint16_t(P), uint8_t(P >> 16), uint8_t(P >> 24)}; }
};
static_assert(sizeof(TODFDate) == 4);

// Archive header after the descriptors of an archived file.
struct TODAHeader {
    uint8_t hdaIndexed;
    char hdaIndexFieldname[16];
    uint8_t hdaIndexCaseSensitive;
    uint8_t hdaIndexAdvanced;
    uint32_t hdaAddressTableOfset;
    uint32_t hdaDataOfset;
    uint32_t hdaVersion;
    uint32_t hdaReserved1;
    uint32_t hdaReserved2;
    uint32_t hdaReserved3;
};
static_assert(sizeof(TODAHeader) == 43);

// Index file header: 0 4 idxVersion, 4 11 idxFieldName, 15 4 idxCount, 19 1 idxCaseSensitive,
// 20 1 idxAdvanced, 21 2 reserved; entries (u32 record numbers) from byte 23. The older layout
// is the name and the count alone, entries from byte 15.
struct TIndexInfo {
    uint32_t idxVersion;
    char idxFieldName[11];
    uint32_t idxCount;
    uint8_t idxCaseSensitive;
    uint8_t idxAdvanced;
    uint8_t idxReserved1;
    uint8_t idxReserved2;
};
static_assert(sizeof(TIndexInfo) == 23);

// Filter file header: 0 2 ftiID (56511), 2 4 ftiQuantity; u32 entries from byte 6.
struct TFilterInfo {
    uint16_t ftiID;
    uint32_t ftiQuantity;
};
static_assert(sizeof(TFilterInfo) == 6);

// Key records of an index build, as the key file holds them.
struct TIdxRec {
    uint32_t Position;
    char Contents[256];
};
static_assert(sizeof(TIdxRec) == 260);
struct TIdxRecNum {
    uint32_t Position;
    uint8_t Value[6]; // Real48
};
static_assert(sizeof(TIdxRecNum) == 10);
struct TIdxDateRec {
    uint32_t Position;
    TODFDate Date;
};
static_assert(sizeof(TIdxDateRec) == 8);
struct TIdxWideRec {
    uint32_t Position;
    char16_t Contents[256];
};
static_assert(sizeof(TIdxWideRec) == 516);

#pragma pack(pop)

// Real48: byte 0 the exponent (bias 129, 0 = zero), bytes 1..5 the mantissa with an implicit
// leading 1, least significant first, sign in the top bit of byte 5.
double Real48ToDouble(const uint8_t* R);
void DoubleToReal48(double Value, uint8_t* R); // nearest; beyond the range: the largest value

// Bytes a fixed-size field takes in an archived record; 0 for texts, memos and unknown types.
int ArchivedFieldSize(uint8_t Type);

// The display text of a memo style code ("(Text)", "(JPEG)", ..., "(Unknown)").
QString MemoStyleText(uint8_t Style);

// Open-file table: 40 slots, A1..A40; A0 for a file that found none.
inline constexpr int ODFSlotCount = 40;
int RegisterODF(TODFFile* File);
void UnregisterODF(TODFFile* File);
int FindFreeODFSlot();
void ClearODFSlots();
TODFFile* ODFInSlot(int Slot); // nil outside 1..40 or for an empty slot

} // namespace pimoli
