// Embedded objects of a formatted document: the stored header every kind shares, and the base
// class with the shared geometry, hit tests, fitting and the header's text form.
#pragma once

#include "document/model/FETypes.h"

#include <QPoint>
#include <QString>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class QPainter;
class QIODevice;

namespace pimoli {

#pragma pack(push, 1)
struct TObjectMargins {
    double omLeft, omTop, omRight, omBottom; // points
};

// Stored header of every object (200 bytes, little-endian, booleans one byte):
//   offset  size  field
//   0       2     oiStyle        kind number
//   2       1     oiID           1..255, the format byte of the anchor U+0001
//   3       129   oiIDText       ANSI name, NUL-terminated
//   132     2     oiWidth        pixels before the division by oiScale
//   134     2     oiHeight
//   136     4     oiSize         size of the kind data that follows (each kind says what it counts)
//   140     1     oiLink         kind data comes from the host, not the block
//   141     2     oiAction       (signed)
//   143     2     oiBelowHeight
//   145     1     oiFloated
//   146     4     oiPosition     document y of a floated object (signed)
//   150     1     oiLayout       0 left edge, 1 right edge
//   151     4     oiData         host's number (signed)
//   155     32    oiMargins      four doubles, points
//   187     1     oiWrapText
//   188     4     oiAnchorAt
//   192     1     oiScale        0 is taken as 1
//   193     1     oiAutoDark
//   194     2     oiReservedWord
//   196     4     oiReserved2    (signed)
struct TObjectInfo {
    uint16_t oiStyle;
    uint8_t oiID;
    char oiIDText[129];
    uint16_t oiWidth;
    uint16_t oiHeight;
    uint32_t oiSize;
    uint8_t oiLink;
    int16_t oiAction;
    uint16_t oiBelowHeight;
    uint8_t oiFloated;
    int32_t oiPosition;
    uint8_t oiLayout;
    int32_t oiData;
    TObjectMargins oiMargins;
    uint8_t oiWrapText;
    uint32_t oiAnchorAt;
    uint8_t oiScale;
    uint8_t oiAutoDark;
    uint16_t oiReservedWord;
    int32_t oiReserved2;
};
#pragma pack(pop)
static_assert(sizeof(TObjectMargins) == 32);
static_assert(sizeof(TObjectInfo) == 200);
inline constexpr uint32_t ObjectInfoSize = sizeof(TObjectInfo);

// Kind numbers.
inline constexpr uint16_t osPicture = 1;
inline constexpr uint16_t osSound = 3;
inline constexpr uint16_t osPictureOld5 = 5;
inline constexpr uint16_t osCaption = 6;
inline constexpr uint16_t osDrawing = 7;
inline constexpr uint16_t osTextBox = 9;
inline constexpr uint16_t osPictureOld10 = 10;
inline constexpr uint16_t osEquation = 257;

// A packed record with every byte zero, as a block of zero bytes reads.
template <class T> T ZeroedRecord()
{
    T r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    return r;
}
inline TObjectInfo ZeroObjectInfo() { return ZeroedRecord<TObjectInfo>(); }
// The header at Buf + Index when 200 bytes lie there within Size; false otherwise.
bool ReadObjectInfo(const uint8_t* Buf, uint64_t Size, int64_t Index, TObjectInfo& Info);

// Pixels of m points at the layout's 96 pixels per inch, rounded halves to even.
int32_t PointsToPixels(double m);

class TObjectItem : public TObject {
public:
    // Default header (ID AID, 2-point margins, wrapping); the kind sets style, size and oiSize.
    TObjectItem(TEditorInfo* AInfo, uint8_t AID);
    ~TObjectItem() override;
    TObjectItem(const TObjectItem&) = delete;
    TObjectItem& operator=(const TObjectItem&) = delete;

    TEditorInfo* EditorInfo() const { return FEditorInfo; }
    void SetEditorInfo(TEditorInfo* Value) { FEditorInfo = Value; }
    const TObjectInfo& ObjectInfo() const { return Info; }
    TObjectInfo& MutableInfo() { return Info; } // direct access for the list and the layout
    void SetObjectInfo(const TObjectInfo& Value);

    bool ShowContent() const { return FShowContent; }
    void SetShowContent(bool Value) { FShowContent = Value; }
    bool Showing() const { return FDrawn; }
    void SetShowing(bool Value) { FDrawn = Value; }
    bool PositionInvalid() const { return FPositionInvalid; }
    void SetPositionInvalid(bool Value) { FPositionInvalid = Value; }
    bool IsMouseDown() const { return FIsMouseDown; }
    bool CanResize() const { return FCanResize; }
    bool DarkMode() const { return FDarkMode; }
    int32_t OriginX() const { return FOriginX; }
    int32_t OriginY() const { return FOriginY; }
    void SetOrigin(int32_t X, int32_t Y) { FOriginX = X; FOriginY = Y; }
    int32_t OriginWidth() const { return FOriginWidth; }
    int32_t OriginHeight() const { return FOriginHeight; }
    bool IsFloated() const { return Info.oiFloated != 0; }

    int32_t TheX = 0, TheY = 0; // last drawing place: x left; y baseline (inline) or top (floated)

    int32_t DataWidth();
    int32_t DataHeight();
    int32_t Width();
    int32_t Height();
    int32_t BelowHeight() const { return Info.oiBelowHeight; }
    int32_t Position() const { return Info.oiPosition; }
    TRect ObjectRect();
    uint32_t DataSize() const { return GetDataSize(); }

    virtual void SetDarkMode(bool Value) { FDarkMode = Value; }
    virtual void DrawObject(QPainter* ACanvas, int32_t x, int32_t y, bool IsPrint);
    virtual void Fit(int32_t x, int32_t AWidth, int32_t AHeight);
    // Bytes the object occupies in an object block, header included.
    virtual uint32_t GetDataSize() const { return 0; }
    virtual const void* GetData() const { return nullptr; }
    virtual bool IsOldFormat() const { return false; } // a picture holding older DEX data
    // Writes GetDataSize() bytes at Buf + Index; the caller provides the room.
    virtual void WriteTo(uint8_t* Buf, int64_t Index) { (void)Buf; (void)Index; }
    // The same bytes as WriteTo, appended to the stream.
    bool WriteToStream(QIODevice* AStream);
    virtual void Action(QPainter* ACanvas) { (void)ACanvas; }
    virtual void OnClick(int32_t x, int32_t y);
    virtual void Reset();
    bool IsPointIn(const QPoint& Pt);
    int32_t MouseDown(int32_t x, int32_t y);
    int32_t MouseUp(int32_t x, int32_t y);
    int32_t MouseMove(int32_t x, int32_t y) { (void)x; (void)y; return 0; }
    bool DoubleClick(int32_t x, int32_t y);
    virtual void Hide() {}
    void SetIDText(const QString& AText);
    QString IDText() const;
    virtual void SetActive(bool Value) { (void)Value; }
    virtual void FontIncrease(int32_t AInc) { (void)AInc; }
    virtual void ResetSize(int32_t AWidth, int32_t AHeight) { (void)AWidth; (void)AHeight; }

    bool VisibleIn(const TRect& Rt);
    bool IsWrappedAt(int32_t AbsY, int32_t AHeight);

    QString GetTextData() const;
    static TObjectInfo ObjectInfoFromText(const QString& Value);

    // The raw data block the object keeps, null when it keeps none; it belongs to the object and
    // is valid only until the object changes or goes.
    void* DataHandle() { return Handle.empty() ? nullptr : Handle.data(); }

protected:
    // The base part of a copy: Obj's header under AID with oiData cleared.
    void CopyHeaderFrom(uint8_t AID, const TObjectItem& Obj);
    // Origin size from the header's oiWidth and oiHeight.
    void TakeOriginSize();
    // Writes the header at Buf + Index.
    void WriteInfo(uint8_t* Buf, int64_t Index, const TObjectInfo& AInfo) const;
    float Scale() const;

    TObjectInfo Info;
    TEditorInfo* FEditorInfo;
    bool FShowContent = true;
    int32_t FOriginWidth = 0, FOriginHeight = 0;
    int32_t FOriginX = 0, FOriginY = 0;
    bool FDrawn = false;
    bool FPositionInvalid = false;
    bool FIsMouseDown = false;
    bool FCanResize = false;
    bool FDarkMode = false;
    std::vector<uint8_t> Handle; // raw data block of the kinds that keep one

private:
    void NormaliseScale();
};

} // namespace pimoli
