// Image object with alpha plane, sprite frames, nine-patch insets and tiled copy; DEX format.
//
// Stored forms: DEX images, sprite frame lists and tiled large images, each drawn below.
#pragma once

#include "core/Stream.h"
#include <QImage>
#include <QIODevice>
#include <QMargins>
#include <QPainter>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

class TLargeImage;

// ---------------------------------------------------------------------------------------------
// Sprite frame list. Stored form (little-endian, packed):
//
//   header, 20 bytes                         one record per frame, 34 + N bytes
//   offset size field                        offset size field
//   0      4    magic $00DEFDEF              0      8    Position X, Y
//   4      4    cell width  (FWidth)         8      8    Offset X, Y
//   8      4    cell height (FHeight)        16     8    Size cx, cy
//   12     2    header size = 20             24     8    OriginSize cx, cy
//   14     4    total size (20 + records)    32     2    N: 2 x name length + 2, 0 when unnamed
//   18     2    record count                 34     N    name, UTF-16LE, then one NUL unit
// ---------------------------------------------------------------------------------------------

inline constexpr uint32_t DexFrameListMagic = 0x00DEFDEF;
inline constexpr uint16_t DexFrameListHeaderSize = 20;
inline constexpr int DexFrameRecordBaseSize = 34;
inline constexpr int MaxDexFrames = 65535;

class TDexFrameItem {
public:
    QPoint Position;        // top-left of the trimmed frame inside the sheet
    QPoint Offset;          // where the trimmed frame lies inside its untrimmed cell
    QSize Size{0, 0};       // trimmed size
    QSize OriginSize{0, 0}; // untrimmed cell size
    QPoint flipOffset;      // Offset measured from the opposite edges (mirrored cell); never stored
    QString Name;

    int DataSize() const;                  // record length: 34, or 36 + 2 x name length
    int WriteToBuffer(TByteWriter& Buf) const;
    int WriteToStream(QIODevice& f) const; // 0 when the device fails
    // Read one record; 0 (item unchanged) when the record runs past the bytes available or its
    // flip offset does not fit 32 bits.
    int ReadFromBuffer(TByteReader& Buf);
    int ReadFromStream(QIODevice& f);
    // False when an offset does not fit 32 bits; it is then held to the nearest end of the range.
    bool CalculateFlip();
};

class TDexFrameList {
public:
    TDexFrameList() = default;
    TDexFrameList(const TDexFrameList&) = delete;
    TDexFrameList& operator=(const TDexFrameList&) = delete;

    int Count() const { return int(FList.size()); }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetWidth(int Value) { FWidth = Value; }
    void SetHeight(int Value) { FHeight = Value; }

    // Appends a frame; null (nothing added) once the list holds MaxDexFrames.
    TDexFrameItem* AddFrameInfo(const QPoint& APos, const QPoint& AOfs, const QSize& ASize,
                                const QSize& AOSize, const QString& AName);
    TDexFrameItem* GetFrameItem(int Index) const; // null outside 0..Count-1
    void Assign(const TDexFrameList* AList);      // null just clears
    void Clear();                                 // frees the items; the cell size stays
    void Scale(float AScale);

    int DataSize() const; // the stored form's byte size
    int SaveToBuffer(TByteWriter& Buf) const;
    int SaveToStream(QIODevice& f) const; // 0 when the device fails
    // Read the stored form: its byte size, or 0 with the list empty when the header is rejected
    // or a record runs past the bytes available. The memory reader moves Buf only on success.
    int LoadFromBuffer(TByteReader& Buf);
    int LoadFromStream(QIODevice& f);

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<std::unique_ptr<TDexFrameItem>> FList;
};

// ---------------------------------------------------------------------------------------------
// DEX image (little-endian, packed):
//
//   offset size field       value
//   0      2    Magic       $DE0A   (offsets 0..3 read as one 32-bit value $0000DE0A)
//   2      2    Reserved    0
//   4      4    Version     MakeLong(minor, major); written as 3.0 = $00030000
//   8      4    TotalSize   24 + ImageSize + AlphaSize + frame-list size
//   12     2    Depth       24: JPEG + zlib alpha plane; 32: PNG with its own alpha
//   14     4    ImageSize   byte size of the encoded picture, never 0
//   18     4    AlphaSize   byte size of the compressed alpha plane, 0 when none
//   22     1    HeaderSize  24
//   23     1    HasFrames   1 when a frame list follows
//   24     ...  picture (ImageSize), alpha plane (AlphaSize), frame list (when HasFrames)
//
// Below version 3.0 the picture is a headerless Windows DIB (info header, colour table, rows)
// and the alpha plane a second headerless 8-bit DIB whose palette indexes are the alpha values;
// both are zlib streams when the version is exactly 2.0, raw otherwise.
// ---------------------------------------------------------------------------------------------

#pragma pack(push, 1)
struct TDexHeader {
    uint16_t Magic;
    uint16_t Reserved;
    uint32_t Version;
    uint32_t TotalSize;
    uint16_t Depth;
    uint32_t ImageSize;
    uint32_t AlphaSize;
    uint8_t HeaderSize;
    uint8_t HasFrames;
};
#pragma pack(pop)
static_assert(sizeof(TDexHeader) == 24);

inline constexpr uint32_t DexMagic = 0x0000DE0A;
inline constexpr uint32_t DexVersion = 0x00030000;
inline constexpr uint32_t DexCompressedOldVersion = 0x00020000;
inline constexpr uint8_t DexHeaderSize = 24;

// Bytes per stored DIB row: ((bits + 31) shr 5) shl 2.
constexpr int64_t DibRowStride(int64_t Bits) { return ((Bits + 31) >> 5) << 2; }

class TDibObject {
public:
    explicit TDibObject(bool UseAlphaBuffer);
    ~TDibObject();
    TDibObject(const TDibObject&) = delete;
    TDibObject& operator=(const TDibObject&) = delete;

    // Reads ".zqi" and ".dex" files as DEX images, anything else through the image codecs. The
    // object is returned even when the file could not be read (it is then empty).
    static std::unique_ptr<TDibObject> CreateFromFile(const QString& AFilename, bool UseAlphaBuffer);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    QImage* Image() const { return FImage; } // Format_ARGB32_Premultiplied, or null
    bool OwnImage() const { return FOwnImage; }
    void SetOwnImage(bool Value) { FOwnImage = Value; }
    QMargins CapInsets() const { return FCapInsets; } // widths from the edges, not coordinates
    void SetCapInsets(const QMargins& Value) { FCapInsets = Value; }
    bool UsingLargeImage() const { return FUsingLargeImage; }
    bool IsOldFormat() const { return FOldFormat; }
    bool IsEmpty() const { return !FImage || FImage->isNull(); }
    bool HasAlphaChannel() const { ResolveAlpha(); return !FAlphaBuffer.empty(); }
    bool AlphaBufferNeeded() const { return FAlphaBufferNeeded; }
    // The alpha plane: Width() x Height() bytes, rows from the top; null when there is none.
    const uint8_t* AlphaBuffer() const
    {
        ResolveAlpha();
        return FAlphaBuffer.empty() ? nullptr : FAlphaBuffer.data();
    }
    TDexFrameList* Frames() const { return FFrames.get(); }       // null without a frame list
    TLargeImage* LargeImage() const { return FLargeImage.get(); } // null without a tiled copy

    // Frees frames, bitmap (when owned), plane and tiled copy; insets and flags stay.
    void Clear();
    void AssignBitmap(QImage* bm, bool AOwnBitmap);
    // Decodes a Windows DIB without its file header; false (object empty) when it cannot be.
    bool AssignDib(const uint8_t* p, size_t dataSize);

    void CreateAlphaBuffer();
    // The same plane, made from the picture as it is when the plane is first read: for pictures
    // drawn again and again that are seldom hit-tested.
    void CreateAlphaBufferLater() { FAlphaPending = FImage && !FImage->isNull(); if (!FAlphaPending) FreeAlphaBuffer(); }
    void UpdateAlphaChannel() { CreateAlphaBuffer(); }
    void FreeAlphaBuffer();

    // Reading. Every reader starts by clearing and answers false with the object empty when the
    // data is rejected, truncated or undecodable. The memory readers move Buf past the image only
    // when it was read, and not past a frame list whose header is rejected; LoadFromStream reads
    // any device as a stream, which has moved past such a header's 20 bytes.
    bool LoadFromStream(QIODevice& f);
    bool LoadFromBuffer(TByteReader& Buf);
    bool LoadFromBuffer(const uint8_t*& Buf, size_t& Size); // Buf and Size move together
    bool LoadFromBytes(const QByteArray& Bytes);
    bool LoadFromDEXFile(const QString& AName);
    bool LoadFromFile(const QString& AName); // image codecs; "\" becomes "/"
    uint32_t ReadSize() const { return FReadSize; } // bytes the last successful DEX read took

    // Writing. Quality below 100: JPEG at that quality + zlib alpha plane; 100 and above: PNG.
    uint32_t GetDEXSize(uint16_t Quality) const;
    uint32_t SaveDibExToStream(QIODevice& f, uint16_t Quality) const;
    uint32_t SaveDexToBuffer(TByteWriter& Buf, uint16_t Quality) const;
    // Writes into Buf when Capacity holds the whole image; 0 otherwise.
    uint32_t SaveDexToBuffer(uint8_t* Buf, size_t Capacity, uint16_t Quality) const;
    QByteArray SaveDexToBytes(uint16_t Quality) const;
    bool SaveToDexFile(const QString& AName, uint16_t Quality) const;
    bool SaveToFile(const QString& AName) const;

    // Size, scale and copies; each ends by rebuilding the alpha plane of what it produces.
    void SetSize(int AWidth, int AHeight);
    void ResizeTo(int AWidth, int AHeight);
    void ScaleTo(int AWidth, int AHeight);
    void Rescale(float AScale);
    std::unique_ptr<TDibObject> CreateScale(int w, int h) const;
    std::unique_ptr<QImage> CreateThumbnail(int AWidth, int AHeight) const;
    void CopyFrom(const TDibObject* Src);

    // Hit testing.
    int AlphaAt(int x, int y) const;
    bool PosInFrame(const QPoint& SourcePt, int AFrame, int AMaxFrame, bool AVertical, int dx, int dy,
                    QPoint& DesPt) const;

    // Frames.
    int FrameCount() const { return FFrames ? FFrames->Count() : 0; }
    int GetFrameCount() const { return FrameCount(); }
    int FrameWidth() const { return FFrames ? FFrames->Width() : FWidth; }
    int FrameHeight() const { return FFrames ? FFrames->Height() : FHeight; }
    TDexFrameItem* GetFrameInfo(int Index) const { return FFrames ? FFrames->GetFrameItem(Index) : nullptr; }
    void SetFrameDimension(int AWidth, int AHeight);
    void AddFrameInfo(const QPoint& APos, const QPoint& AOfs, const QSize& ASize, const QSize& AOSize,
                      const QString& AName);
    void AssignFrameInfo(const TDexFrameList* Source);
    void AssignFramesInfoFromDib(const TDibObject* ADib);
    void CreateFrames(int ANumFrames, bool InHorizontal);
    std::unique_ptr<TDibObject> CloneFrame(int index) const;
    void MakeFramesFromFiles(const QStringList& Files);

    // Tiled copy.
    void RequireForLargeImage(int MaxSize);
    void AddBitmapForLargeImage(const QImage& bm, const QRect& Rt);
    void ClearSubLargeImage();

    // Drawing: smooth resampling, opacity 0..1; a scale divides the picture's pixel sizes.
    void Draw(QPainter& ACanvas, const QPointF& pt, float AScale, float AOpacity) const;
    void DrawFrame(QPainter& ACanvas, const QPointF& pt, int FrameIdx, float AScale, float AOpacity) const;
    void DrawLargeImage(QPainter& Canvas, const QRectF& SRt, const QRectF& DRt, float AOpacity) const;
    void Draw9Patches(QPainter& Canvas, const QRectF& Rt, float AScale, float AOpacity) const;

private:
    bool ReadDex(TByteReader& Buf);
    bool ReadBody(const TDexHeader& H, TByteReader& Body);
    bool ReadOldBody(const TDexHeader& H, TByteReader& Body);
    bool ReadFrames(TByteReader& Body);
    bool TakeDecoded(QImage&& Decoded);
    void ApplyAlphaPlane();
    void KeepPlaneIfNeeded();
    bool BuildDex(uint16_t Quality, TDexHeader& H, QByteArray& Picture, QByteArray& Alpha,
                  QByteArray& FrameBytes) const;
    void ReplaceImage(QImage&& Img);

    int FWidth = 0;
    int FHeight = 0;
    std::unique_ptr<TDexFrameList> FFrames;
    QImage* FImage = nullptr;
    bool FOwnImage = true;
    std::unique_ptr<TLargeImage> FLargeImage;
    void ResolveAlpha() const
    {
        if (FAlphaPending) BuildPendingAlpha();
    }
    void BuildPendingAlpha() const;

    mutable std::vector<uint8_t> FAlphaBuffer;
    mutable bool FAlphaPending = false; // FAlphaBuffer is still to be made from the picture
    bool FUsingLargeImage = false;
    QMargins FCapInsets;
    bool FAlphaBufferNeeded;
    bool FOldFormat = false;
    uint32_t FReadSize = 0;
};

// ---------------------------------------------------------------------------------------------
// Tiled large image (little-endian, packed):
//
//   offset size field
//   0      4    width of the whole picture
//   4      4    height of the whole picture
//   8      2    tile count
//   10     ...  per tile: its bitmap as a DEX image, then Region as Left, Top, Right, Bottom
//                (four signed 32-bit values, Right and Bottom exclusive)
// ---------------------------------------------------------------------------------------------

class TLargeImageItem {
public:
    TLargeImageItem() = default;
    TLargeImageItem(const TLargeImageItem&) = delete;
    TLargeImageItem& operator=(const TLargeImageItem&) = delete;

    // A tile copied from ARegion of the picture, the region clipped at the picture's right and
    // bottom edges.
    static std::unique_ptr<TLargeImageItem> CreateFromDib(const TDibObject& dib, const QRect& ARegion);
    static std::unique_ptr<TLargeImageItem> CreateFromBitmap(const QImage& bm, const QRect& ARegion);

    std::unique_ptr<QImage> Image; // null after a failed load
    QRect Region;                  // place in the whole picture (QRect width = Right - Left)

    int Width() const { return Image && !Image->isNull() ? Image->width() : 0; }
    int Height() const { return Image && !Image->isNull() ? Image->height() : 0; }

    void Draw(QPainter& Canvas, float x, float y, float scaleX, float scaleY, float AOpacity) const;
    int SaveToBuffer(TByteWriter& Buf, uint16_t Quality) const;
    int SaveToStream(QIODevice& f, uint16_t Quality) const;
    int LoadFromBuffer(TByteReader& Buf); // 0 when the tile's DEX image is rejected
    int LoadFromStream(QIODevice& f);
    int DexSize(uint16_t Quality) const;
};

class TLargeImage {
public:
    explicit TLargeImage(int AMax);
    TLargeImage(const TLargeImage&) = delete;
    TLargeImage& operator=(const TLargeImage&) = delete;

    int Width() const { return FSourceDimension.width(); }
    int Height() const { return FSourceDimension.height(); }
    int MaxDimension() const { return FMaxDimension; }
    int SubImageCount() const { return int(List.size()); }
    TLargeImageItem* Item(int Index) const
    {
        return Index >= 0 && Index < SubImageCount() ? List[size_t(Index)].get() : nullptr;
    }
    uint32_t ImageSize() const { return GetImageSize(100); }

    void SplitFromDib(const TDibObject& dib);
    void SplitFromBitmap(const QImage& bm);
    void AddBitmap(const QImage& bm, const QRect& Rt);
    bool AddBitmapFromFile(const QString& AFile, bool AVertical); // false: file not decodable
    void LoadBitmapFromSequence(const QStringList& AList, bool AVertical);
    void UpdateItemPositions(bool AVertical);
    void Clear();
    bool IsEmpty() const { return List.empty(); }

    void Draw(QPainter& Canvas, const QRectF& SRt, const QRectF& DRt, float AOpacity) const;

    uint32_t GetImageSize(uint16_t Quality = 100) const;
    uint32_t SaveToBuffer(TByteWriter& Buf, uint16_t Quality) const;
    uint32_t SaveToStream(QIODevice& f, uint16_t Quality) const;
    // Return the tiles' bytes without the 10 head bytes; reading stops at the first rejected
    // tile, which stays in the list without a bitmap.
    uint32_t LoadFromBuffer(TByteReader& Buf);
    uint32_t LoadFromStream(QIODevice& f);

    std::vector<std::unique_ptr<TLargeImageItem>> List;

private:
    void Cut(const QImage& bm, bool Rows, bool Columns);
    void SetSourceSize(int w, int h) { FSourceDimension = QSize(w, h); }

    int FMaxDimension;
    QSize FSourceDimension{0, 0};
};

} // namespace pimoli
