// Equation row: elements placed left to right on one baseline, their layout and painting, and
// the stream, buffer, text and file forms of a whole equation.
#pragma once

#include "canvas/EquationItem.h"
#include "canvas/EquationSerial.h"
#include <QFont>
#include <QIODevice>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

class TDibCanvas;

// Font record stored beside an equation (136 bytes, packed):
//   offset  size  field
//   0       129   ftFaceName   8-bit characters, NUL-terminated (at most 50 written)
//   129     1     ftBold
//   130     1     ftItalic
//   131     1     ftUnderline  written 0, ignored
//   132     4     ftSize       int32, points
#pragma pack(push, 1)
struct TFontID {
    char ftFaceName[129];
    uint8_t ftBold;
    uint8_t ftItalic;
    uint8_t ftUnderline;
    int32_t ftSize;
};
#pragma pack(pop)
static_assert(sizeof(TFontID) == 136);

// Equation file:
//   offset  size  field
//   0       12    "WBQEquation" and a NUL
//   12      4     int32 format version $00020000
//   16      2     int16 element count (low 16 bits)
//   18      4     int32 total file size
//   22      4     int32 reserved, 0
//   26      136   TFontID
//   162     ...   the row in the stream form
inline constexpr int EquationFileHeaderSize = 26;

class TEquation : public TObject {
public:
    TEquation();
    ~TEquation() override;
    TEquation(const TEquation&) = delete;
    TEquation& operator=(const TEquation&) = delete;

    // No parent, colours 0, an empty list, base point (0, 0), empty region and bounds; the font
    // size and the baseline stay.
    virtual void InitEquation();
    // Bytes of the buffer form of the row: 4 + per element (4 + its size).
    virtual uint32_t GetObjectSize() const;
    uint32_t GetSize() const { return GetObjectSize() + uint32_t(sizeof(TFontID)); }
    uint32_t DataSize() const { return GetSize(); }

    // ---- elements ----
    int Count() const { return int(FList.size()); }
    // The row takes the element; its base point follows the last element until the next layout.
    TEquationItem* Add(std::unique_ptr<TEquationItem> item);
    TEquationItem* Insert(int index, std::unique_ptr<TEquationItem> item);
    void Delete(int index);
    void Clear();
    int IndexOf(const TEquationItem* item) const;
    TEquationItem* GetItem(int index) const;

    // ---- properties ----
    TEquationItem* ParentObj() const { return FParentObj; }
    void SetParentObj(TEquationItem* Value);
    void UpdateParents();
    const QRectF& Region() const { return FRegion; }
    QRectF BoundsRect() const;
    void SetBoundsRect(const QRectF& Value) { FBoundsRect = Value; }
    const QPointF& BasePoint() const { return FBasePoint; }
    void SetBasePoint(const QPointF& Value);
    float Baseline() const { return FBaseline; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor Value);
    float FontSize() const { return FFontSize; }
    void SetFontSize(float Value);
    void UpdateSpacing(float Value);
    void SetDrawRegionEvent(const TEQDrawRegionEvent& AEvent);
    float Width() const;
    float Height() const;
    float AboveHeight() const;
    float BelowHeight() const;

    // ---- layout and painting ----
    void Invalidate(TDibCanvas* ACanvas);
    void Draw(TDibCanvas* ACanvas);
    TEquationItem* PtInExpression(const QPointF& Pt) const;

    // ---- serial forms ----
    // The readers replace the row's content; they stop at the end of what they were given and at
    // rows nested deeper than MaxEquationDepth, keep the elements completed before, and answer
    // false then.
    bool Write(QIODevice& Stream) const;
    bool Read(QIODevice& Stream);
    // The buffer form behind its TFontID: GetSize() bytes (the spare bytes at the end are 0).
    QByteArray SaveToBuffer(const QFont& AFont);
    // Into caller memory of BufSize bytes; false (nothing written) when it is smaller than GetSize().
    bool SaveToBuffer(uint8_t* Buf, size_t BufSize, const QFont& AFont);
    // False when Size cannot hold the font record (the row is unchanged) or the row ends early.
    bool LoadFromBuffer(const uint8_t* Buf, size_t Size, QFont* AFont);
    bool LoadFromBuffer(const QByteArray& Buf, QFont* AFont);
    void ExportTo(QString& St, int& Index) const;
    bool ImportFrom(const QString& St, int& Index);
    bool SaveToFile(const QString& AFilename, const QFont& AFont) const;
    bool LoadFromFile(const QString& AFilename, QFont* AFont);

    static void FontToFontID(const QFont& AFont, TFontID& AFontID);
    static void SetFontIDToFont(const TFontID& AFontID, QFont& AFont);

    // The row forms without the font record, for elements reading and writing their child rows.
    void WriteRow(TEQStreamOut& S) const;
    void ReadRow(TEQStreamIn& S);
    void SaveRow(TEQBufferOut& B);
    void LoadRow(TEQBufferIn& B);
    void ExportRow(TEQTextOut& T) const;
    void ImportRow(TEQTextIn& T);

private:
    void CalcRegion(TDibCanvas& ACanvas);
    // The row frame of every form: count, then code and element, each read by ReadItem.
    template <class TIn, class FReadItem> void ReadElements(TIn& In, FReadItem ReadItem);

    TEquationItem* FParentObj = nullptr;
    std::vector<std::unique_ptr<TEquationItem>> FList;
    QRectF FRegion;
    QRectF FBoundsRect;
    QPointF FBasePoint;
    float FBaseline = 0;
    TColor FColor = 0;
    TColor FTextColor = 0;
    float FFontSize = 12;
};

} // namespace pimoli
