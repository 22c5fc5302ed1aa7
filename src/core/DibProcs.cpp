// Resource packages (numbered pictures and named data blocks) and decoding bitmaps from memory.
#include "core/DibProcs.h"

#include "core/GeneralTypes.h"
#include "core/Stream.h"
#include <QByteArrayView>
#include <algorithm>

namespace pimoli {

namespace {

// Reads pictures and named data blocks by number from one resource file. The constructor checks
// the header and its table, and keeps the file open only if they fit; the getters then look up an
// entry, check that it lies within the file and read its bytes. They share one open file and its
// position, so each seeks before it reads.
constexpr qint64 HeaderSize = sizeof(TResourceFileHeader);

bool KnownID(uint32_t ID)
{
    return ID == ResourceFileID || ID == ResourceFileOldID;
}

// Reads the fields one after another without padding: 12 bytes, then 9 for each entry, 9,012 in
// all with 1,000 entries. HeaderSize must come to the same number, since that many bytes are read.
void ParseHeader(TByteReader& r, TResourceFileHeader& h)
{
    h.ID = r.Get<uint32_t>();
    h.StructSize = r.Get<uint16_t>();
    h.FileSize = r.Get<uint32_t>();
    h.ResourceCount = r.Get<uint16_t>();
    for (TResourceInfo& info : h.Resources) {
        info.Position = r.Get<uint32_t>();
        info.Size = r.Get<uint32_t>();
        info.Style = r.Get<uint8_t>();
    }
}

} // namespace

TKQZResourceFile::TKQZResourceFile(const QString& AFile)
{
    auto file = std::make_unique<QFile>(AFile);
    if (!file->open(QIODevice::ReadOnly))
        return;
    const qint64 length = file->size();
    if (length <= HeaderSize)
        return;
    const QByteArray bytes = file->read(HeaderSize);
    if (bytes.size() != HeaderSize)
        return;
    TByteReader r(bytes);
    TResourceFileHeader h{};
    ParseHeader(r, h);
    // Comparing the stored size with the real one turns away files that were cut short or added
    // to.
    if (!r.Ok() || !KnownID(h.ID) || qint64(h.FileSize) != length)
        return;
    // The members are set after the last check, so a rejected file leaves nothing half filled.
    FHeader = h;
    FOldVersion = h.ID == ResourceFileOldID;
    FFile = std::move(file);
}

TKQZResourceFile::~TKQZResourceFile() = default;

int TKQZResourceFile::Count() const
{
    // The table has 1,000 entries whatever the header claims.
    return IsValid() ? std::min<int>(FHeader.ResourceCount, MaxResources) : 0;
}

// Numbers start at 1, so resource 1 is Resources[0]. A number out of range gives an entry of
// zeros.
TResourceInfo TKQZResourceFile::GetResources(int Index) const
{
    if (!IsValid() || Index < 1 || Index > MaxResources)
        return TResourceInfo{};
    return FHeader.Resources[Index - 1];
}

bool TKQZResourceFile::EntryInFile(int ID, uint32_t MinSize, TResourceInfo& Info) const
{
    if (!ValidID(ID))
        return false;
    Info = GetResources(ID);
    // Added in 64 bits: a position of 4294967290 and a size of 10 would wrap round to 4 in 32 bits
    // and pass.
    return Info.Size >= MinSize && qint64(Info.Position) + qint64(Info.Size) <= FFile->size();
}

// Each resource begins with a name field of ResourceNameSize bytes, and at least one byte of data
// must follow it. On failure the data is empty, ADataSize is 0 and AName is left as it was.
QByteArray TKQZResourceFile::GetResourceData(int ID, QString& AName, qint64* ADataSize)
{
    if (ADataSize)
        *ADataSize = 0;
    TResourceInfo info;
    if (!EntryInFile(ID, ResourceNameSize + 1, info) || !FFile->seek(info.Position))
        return {};
    const QByteArray bytes = FFile->read(info.Size);
    if (bytes.size() != qsizetype(info.Size))
        return {};
    AName = AnsiBufferToString(reinterpret_cast<const uint8_t*>(bytes.constData()), ResourceNameSize);
    QByteArray data = bytes.mid(ResourceNameSize);
    if (ADataSize)
        *ADataSize = data.size();
    return data;
}

// Returns this object's own file, placed behind the name field. The caller must not delete it and
// should finish reading before calling another getter, which would move the position.
QIODevice* TKQZResourceFile::GetResourceDataStream(int ID)
{
    TResourceInfo info;
    if (!EntryInFile(ID, ResourceNameSize, info) || !FFile->seek(qint64(info.Position) + ResourceNameSize))
        return nullptr;
    return FFile.get();
}

std::unique_ptr<TDibObject> TKQZResourceFile::GetDibObject(int ID)
{
    TResourceInfo info;
    if (!ValidID(ID) || GetResources(ID).Style > 1 || !EntryInFile(ID, 0, info) || !FFile->seek(info.Position))
        return nullptr;
    // The picture is read from the resource's own bytes, so a damaged image cannot reach into
    // the resources after it.
    const QByteArray bytes = FFile->read(info.Size);
    if (bytes.size() != qsizetype(info.Size))
        return nullptr;
    auto dib = std::make_unique<TDibObject>(false);
    TByteReader r(bytes);
    // Behind the picture, files with the newer ID have one byte that is skipped and four 32-bit
    // cap insets. If those are cut short, the picture is kept without them.
    if (dib->LoadFromBuffer(r) && !FOldVersion) {
        r.Skip(1);
        const int32_t left = r.Get<int32_t>();
        const int32_t top = r.Get<int32_t>();
        const int32_t right = r.Get<int32_t>();
        const int32_t bottom = r.Get<int32_t>();
        if (r.Ok())
            dib->SetCapInsets(QMargins(left, top, right, bottom));
    }
    // The object is returned even if the picture did not load, so callers test Image(), as
    // GetBitmap does.
    return dib;
}

std::unique_ptr<QImage> TKQZResourceFile::GetBitmap(int ID)
{
    const std::unique_ptr<TDibObject> dib = GetDibObject(ID);
    if (!dib || !dib->Image())
        return nullptr;
    return std::make_unique<QImage>(*dib->Image()); // shares the pixels; the object goes
}

// Needs just the first 10 bytes (4 + 2 + 4), so the table is not read. It also tests the stored
// header size, which the constructor does not.
bool TKQZResourceFile::IsValidResourceFile(const QString& AFile)
{
    QFile file(AFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(10);
    TByteReader r(bytes);
    const uint32_t id = r.Get<uint32_t>();
    const uint16_t structSize = r.Get<uint16_t>();
    const uint32_t fileSize = r.Get<uint32_t>();
    return r.Ok() && KnownID(id) && qint64(fileSize) == file.size() && structSize == HeaderSize;
}

std::unique_ptr<QImage> BitmapFromBuffer(const void* Buffer, qint64 Count)
{
    if (!Buffer || Count <= 0)
        return nullptr;
    QImage img = QImage::fromData(QByteArrayView(static_cast<const char*>(Buffer), Count));
    if (img.isNull())
        return nullptr;
    // Whatever format the data was stored in, the caller gets premultiplied 32-bit pixels.
    return std::make_unique<QImage>(img.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

} // namespace pimoli
