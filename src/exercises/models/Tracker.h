// The picture tracker: one long picture (over an optional background) scrolled in one direction,
// with named rectangular regions for hot-tracking, read-along highlights and fill-in labels, and
// the self-contained data buffer that stores it.
#pragma once

#include "core/GeneralTypes.h"
#include "core/Stream.h"
#include "exercises/models/ExerciseModel.h"
#include "exercises/models/WaveItems.h"

#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

class TDibCanvas;
class TDibObject;
class TKQZResourceFile;
class TLargeImage;
class TODFObj;

enum class TTrackerOrientation : uint8_t { dtoVertical = 0, dtoHorizontal = 1 };
enum class TTrackerRegionType : uint8_t { hrFrame = 0, hrBar = 1, hrFill = 2 };

// A region as stored: right and bottom edges lie outside it.
struct TTrackerRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    bool Contains(double X, double Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
    bool operator==(const TTrackerRect&) const = default;
};

// Region record, current form (little-endian, packed):
//   offset  size  field
//   0       16    Left, Top, Right, Bottom (signed 32-bit each)
//   16      2     text byte count n: (characters + 1) x 2, 0 for an empty text
//   18      n     the text, UTF-16LE with a terminating zero unit
// The older 37-byte form holds the rectangle and 21 single-byte characters ending at a zero.
//
// Region text, when UseExtentText is on: "leading#label#extent=alt1\alt2|2" (the part after
// "|" picks the answer box at the right edge with "2", or a region that takes no answer with
// "|"); without it the text is the label as it stands.
class TTrackerItem : public TObject {
public:
    static constexpr uint32_t RecordHeadSize = 18;
    static constexpr uint32_t OldRecordSize = 37;

    const QString& Text() const { return FTextData; }
    void SetText(const QString& Value);
    uint32_t DataSize() const;

    void CalculateDrawingRegion(TDibCanvas& ACanvas);
    void Draw(TDibCanvas& ACanvas, int ox, int oy, TColor ABorderColor);
    QRectF GetEditingBounds(TDibCanvas& ACanvas, int ox, int oy);
    // The typed answer: blanks doubled are taken as one, ASCII case is ignored, and it must be the
    // label or one whole alternative of Answers. An empty answer is never right.
    bool Check(const QString& st);

    void SaveToBuffer(TByteWriter& Buf) const;    // DataSize() bytes
    uint32_t LoadFromBuffer(TByteReader& Buf);    // the record size; 0 when it runs past the data
    uint32_t LoadOldRecord(TByteReader& Buf);     // 37, or 0 past the data
    uint32_t LoadFromStream(QIODevice& f);        // as LoadFromBuffer

    const QString& LeadingText() const { return FLeadingText; }
    const QString& ExtentText() const { return FExtentText; }
    bool UseExtentText() const { return FUseExtentText; }
    void SetUseExtentText(bool Value) { FUseExtentText = Value; }
    bool ShowText() const { return FShowText; }
    void SetShowText(bool Value) { FShowText = Value; }
    const QString& Answers() const { return FAnswers; }
    void SetAnswers(const QString& Value) { FAnswers = Value; }
    bool Editable() const { return FEditable; }
    void SetEditable(bool Value) { FEditable = Value; }
    const QRectF& DrawRegion() const { return FDrawRegion; }
    uint8_t Alignment() const { return FAlignment; }

    TTrackerRect Region;
    bool Enabled = true;
    int32_t SoundID = 0;

private:
    float LeadingWidth(TDibCanvas& ACanvas) const;

    QString FTextData;
    QString FLeadingText;
    QString FExtentText;
    bool FUseExtentText = false;
    bool FShowText = false;
    QString FAnswers;
    bool FEditable = true;
    QRectF FDrawRegion;
    uint8_t FAlignment = 0;
};

// Data buffer (little-endian, packed), header 27 bytes:
//   offset  size  field
//   0       4     magic $00EDCFEC
//   4       4     total size
//   8       4     picture block size
//   12      4     background block size (0: none)
//   16      1     orientation (1 horizontal, else vertical)
//   17      2     region count
//   19      2     region record form (1 current, 0 the 37-byte form)
//   21      2     background sub-images (0: a picture file the codecs decode, else tiled)
//   23      2     picture sub-images (0: one DEX image, else tiled)
//   25      2     picture scale (0 and 1 read as 1)
//   27      ..    background block, picture block, region records
// The older buffer ($00EDBEDB): magic, 8 unread bytes, the region count (offset 12), one DEX
// picture, then 37-byte records; vertical, scale 1, no background.
//
// Every reader is given the length it may read and keeps within it: a block or record that
// does not fit ends the load with what was read before it.
class TTrackerModel : public TExerciseModel {
public:
    static constexpr uint32_t Magic = 0x00EDCFEC;
    static constexpr uint32_t OldMagic = 0x00EDBEDB;
    static constexpr uint16_t HeaderSize = 27;
    static constexpr uint16_t OldHeaderSize = 14;
    static constexpr int TileSize = 1024;

    explicit TTrackerModel(const QRectF& ARegion);
    ~TTrackerModel() override;

    // ---- overrides ----
    void SetOrigin(QPointF Value) override;
    void UpdateScrollbar() override;
    void DrawControl(TDibCanvas& ACanvas) override;
    int GetExerciseHeight() override { return DataHeight(); }
    int GetExerciseWidth() override { return DataWidth(); }
    void UpdateControl() override;
    std::unique_ptr<TSentenceList> GetSentences() override;

    // ---- regions ----
    int ItemCount() const { return int(FList.size()); }
    TTrackerItem* GetItem(int Index) const;
    const std::vector<std::unique_ptr<TTrackerItem>>& ItemList() const { return FList; }
    TTrackerItem* AddItem(const TTrackerRect& ARegion, const QString& AText);
    TTrackerItem* FindItemAt(float X, float Y) const;
    TTrackerItem* FindItemName(const QString& AName) const;
    void EnableItem(const QString& AName, bool AEna);
    void SetSelItem(TTrackerItem* p);
    void CalculateItems();
    void MoveItemUp(int idx);
    void MoveItemDown(int idx);
    void MoveItemToFront(int idx);
    void MoveItemToBack(int idx);
    int EditableCount() const;

    // ---- scrolling ----
    void ChangeOrigin(int Delta);
    void ScrollInView(TTrackerItem* pSel, const TTrackerRect& uRt);
    int ScrollRange() const;

    // ---- data ----
    // A new buffer, or empty without a picture; DataSize gets its size when given.
    QByteArray GetDataBuffer(uint32_t* ADataSize, uint16_t Quality) const;
    void SetDataBuffer(const uint8_t* Buf, size_t Size);
    void SetDataBuffer(const QByteArray& Buf)
    {
        SetDataBuffer(reinterpret_cast<const uint8_t*>(Buf.constData()), size_t(Buf.size()));
    }
    // Reads a buffer with the current magic from Buf (at most Size bytes) into the cleared model.
    void LoadFromData(const uint8_t* Buf, size_t Size);
    // A buffer at the stream's position, its magic unchecked; it may read to the end of the
    // device or to the buffer's own total size, whichever comes first.
    void LoadFromStream(QIODevice& f);
    // False, the file untouched, without a picture or when the file cannot be written.
    bool SaveToFile(const QString& AFile) const;
    bool LoadFromFile(const QString& AFile); // false when the file cannot be read
    bool LoadFromODFMemo(TODFObj* odf, const QString& AFieldname, int32_t ARecNo);
    bool LoadFromODAMemo(TODFObj* odf, const QString& AFieldname, int32_t ARecNo);
    bool LoadFromResource(TKQZResourceFile* ARes, int32_t ID);
    void ReleaseImages();
    void ReloadImagesFrom(QIODevice& f, int64_t ADataPosition);

    // ---- pictures ----
    void SetImage(const TDibObject* ADib);
    bool LoadImageFromFile(const QString& AName);
    bool LoadBackgroundFromFile(const QString& AName);
    void LoadImageSequence(const QStringList& AList);
    void DeleteBackgroundImage();
    void Clear();

    // ---- properties ----
    TLargeImage* BackgroundImage() const { return FBkImage.get(); }
    TLargeImage* Dib() const { return FDib.get(); }
    bool HasPicture() const { return FDib != nullptr; }
    float BitmapScale() const { return FDibScale; }
    void SetBitmapScale(float Value);
    int DataWidth() const { return FDib ? FImgWidth : 0; }
    int DataHeight() const { return FDib ? FImgHeight : 0; }
    TTrackerOrientation ScrollOrient() const { return FScrollOrient; }
    void SetScrollOrient(TTrackerOrientation Value) { FScrollOrient = Value; }
    QPoint LocalOrigin() const;
    bool ShowHotRegion() const { return FShowHot; }
    void SetShowHotRegion(bool Value) { FShowHot = Value; }
    TColor HotColor() const { return FHotColor; }
    void SetHotColor(TColor Value) { FHotColor = Value; }
    float HotLineWidth() const { return FHotLineWidth; }
    void SetHotLineWidth(float Value) { FHotLineWidth = Value; }
    TTrackerRegionType HotType() const { return FHotRegionType; }
    void SetHotType(TTrackerRegionType Value) { FHotRegionType = Value; }
    TTrackerItem* SelItem() const { return FCurrentSel; }
    QString SelText() const;
    void SetSelText(const QString& Value);
    TTrackerItem* MouseDownItem() const { return FMouseDownItem; }
    void SetMouseDownItem(TTrackerItem* Value) { FMouseDownItem = Value; }
    bool UseExtentText() const { return FUseExtentText; }
    void SetUseExtentText(bool Value) { FUseExtentText = Value; }
    bool EditMode() const { return FEditMode; }
    void SetEditMode(bool Value);
    TTrackerItem* CurrentEditItem() const { return FCurrentEditItem; }
    void SetCurrentEditItem(TTrackerItem* Value) { FCurrentEditItem = Value; }
    uint32_t DataSize() const;

    bool EnableTracking = true;
    TNotifyEvent OnDestroyEdit;
    TNotifyEvent OnCreateEdit;
    TNotifyEvent OnDrawContent;

private:
    bool Vertical() const { return FScrollOrient != TTrackerOrientation::dtoHorizontal; }
    void UpdateContentSize();
    void ResetOrigin();
    void AfterLoad(bool ASetSoundIDs);
    void BeginLoad();
    bool ReadOldBuffer(TByteReader& r);
    bool ReadBlocks(TByteReader& r);
    std::unique_ptr<TLargeImage> ReadBackground(TByteReader& r, uint32_t ASize, uint16_t ACount) const;
    std::unique_ptr<TLargeImage> ReadPicture(TByteReader& r, uint32_t ASize, uint16_t ACount) const;
    void DrawHotRegion(TDibCanvas& ACanvas, int ox, int oy);

    std::unique_ptr<TLargeImage> FBkImage;
    std::unique_ptr<TLargeImage> FDib;
    float FDibScale = 1;
    int FImgWidth = 0;
    int FImgHeight = 0;
    TTrackerOrientation FScrollOrient = TTrackerOrientation::dtoVertical;
    std::vector<std::unique_ptr<TTrackerItem>> FList;
    int FOrg = 0;
    bool FShowHot = false;
    TColor FHotColor = 0x000000FF;
    float FHotLineWidth = 1;
    TTrackerRegionType FHotRegionType = TTrackerRegionType::hrFrame;
    TColor FEditBorderColor = 0x00800000;
    TTrackerItem* FCurrentSel = nullptr;
    TTrackerItem* FMouseDownItem = nullptr;
    bool FUseExtentText = false;
    bool FEditMode = false;
    TTrackerItem* FCurrentEditItem = nullptr;
    // What ReloadImagesFrom needs of the last buffer loaded.
    uint16_t FHeaderSize = 0;
    uint32_t FBkImageSize = 0;
    uint32_t FDibImageSize = 0;
    uint16_t FBkImageCount = 0;
    uint16_t FDibImageCount = 0;
};

} // namespace pimoli
