// Resource packages (numbered pictures and named data blocks) and decoding bitmaps from memory.
#pragma once

#include "core/XQDibObj.h"
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

// Package file (little-endian, packed). Header, 9,012 bytes:
//   offset  size  field
//   0       4     ID             44470 current version, 44469 old version
//   4       2     StructSize     9012
//   6       4     FileSize       the package file's length
//   10      2     ResourceCount  resources in use (at most 1,000)
//   12      9000  Resources      1,000 entries of 9 bytes; resource n uses entry n (from 1):
//                   0  4  Position  offset of the resource from the start of the file
//                   4  4  Size      byte length of the resource
//                   8  1  Style     0 and 1: picture resources
// A picture resource is a DEX image; in a current-version package one unused byte and the
// nine-patch insets (Left, Top, Right, Bottom, signed 32-bit) follow it.
// A data resource is a 41-byte NUL-terminated ANSI name followed by Size - 41 bytes of data.

#pragma pack(push, 1)
struct TResourceInfo {
    uint32_t Position;
    uint32_t Size;
    uint8_t Style;
};

struct TResourceFileHeader {
    uint32_t ID;
    uint16_t StructSize;
    uint32_t FileSize;
    uint16_t ResourceCount;
    TResourceInfo Resources[1000];
};
#pragma pack(pop)
static_assert(sizeof(TResourceInfo) == 9);
static_assert(sizeof(TResourceFileHeader) == 9012);

inline constexpr uint32_t ResourceFileID = 44470;    // $0000ADB6
inline constexpr uint32_t ResourceFileOldID = 44469; // $0000ADB5
inline constexpr int MaxResources = 1000;
inline constexpr int ResourceNameSize = 41;

class TKQZResourceFile {
public:
    // Opens the package read-only; it is valid only when its ID is known, the file is longer than
    // its header and the header's FileSize is the file's length.
    explicit TKQZResourceFile(const QString& AFile);
    ~TKQZResourceFile();
    TKQZResourceFile(const TKQZResourceFile&) = delete;
    TKQZResourceFile& operator=(const TKQZResourceFile&) = delete;

    bool IsValid() const { return FFile != nullptr; }
    bool IsOldVersion() const { return FOldVersion; }
    int Count() const;

    // The entry of resource Index (1..1,000); all zero outside that range or while invalid.
    TResourceInfo GetResources(int Index) const;

    // The data of resource ID and its name. Null (length 0, AName untouched) for an unknown ID, a
    // resource of 41 bytes or less, or one that does not lie inside the file.
    QByteArray GetResourceData(int ID, QString& AName, qint64* ADataSize = nullptr);
    // The package's own stream, placed after the name of resource ID; the caller reads Size - 41
    // bytes and keeps it no longer than its next request to the package. Null when the resource
    // does not lie inside the file.
    QIODevice* GetResourceDataStream(int ID);
    // The picture of resource ID (styles 0 and 1 only); empty when its DEX image is rejected.
    std::unique_ptr<TDibObject> GetDibObject(int ID);
    std::unique_ptr<QImage> GetBitmap(int ID);

    static bool IsValidResourceFile(const QString& AFile);

private:
    bool ValidID(int ID) const { return IsValid() && ID >= 1 && ID <= Count(); }
    // The entry of ID when it is at least MinSize bytes long and lies inside the file.
    bool EntryInFile(int ID, uint32_t MinSize, TResourceInfo& Info) const;

    bool FOldVersion = false;
    TResourceFileHeader FHeader{};
    std::unique_ptr<QFile> FFile; // null while the package is invalid
};

// A bitmap (Format_ARGB32_Premultiplied) decoded from Count bytes by the image codecs, the format
// recognised from the bytes; null when they cannot be decoded.
std::unique_ptr<QImage> BitmapFromBuffer(const void* Buffer, qint64 Count);

} // namespace pimoli
