// Paragraph formats: the stored 722-byte record, one table entry with its bullet glyph, and the
// document's paragraph table with the paragraph bytes of the text.
#pragma once

#include "core/GeneralTypes.h"
#include <QIODevice>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

namespace pimoli {

class TEditorInfo;
class TSymbolObject;
struct TLineInfo;

// Stored forms (little-endian, packed):
//
//   TBorderEdge, 13 bytes           TBullet, 68 bytes              TTab, 11 bytes
//   0  1 beStyle (lo: line style,   0  1  blPresent                0  8 tbPosition (inches)
//        hi: effect group)          1  51 blFaceName (ANSI, NUL)   8  1 tbAlign
//   1  8 beSpace (double)           52 1  blChar (symbol glyph)    9  1 tbLeader (1 . 2 - 3 _)
//   9  4 beColor (TColor)           53 2  blSize (points, <=0 dft) 10 1 tbDefault
//                                   55 4  blColor
//   TBorder, 52 bytes: left, top,   59 1  blHanging
//   right, bottom edges             60 8  blIndent (inches)
//
//   TParaFormat, 722 bytes
//   0   24  ptIndent (inFirst, inLeft, inRight: doubles, inches)
//   24  1   ptAlign          25  52  ptBorder        77  4  ptShading ($FFFFFF none)
//   81  68  ptBullet         149 561 ptTabs (51)     710 2  ptBefore (points)
//   712 2   ptAfter (points) 714 4   ptLineSpacing (lo rule 0..5, hi value)   718 4 ptReserved
#pragma pack(push, 1)
struct TBorderEdge {
    uint8_t beStyle;
    double beSpace;
    TColor beColor;
};
struct TBorder {
    TBorderEdge btLeft;
    TBorderEdge btTop;
    TBorderEdge btRight;
    TBorderEdge btBottom;
};
struct TBullet {
    uint8_t blPresent;
    char blFaceName[51];
    uint8_t blChar;
    int16_t blSize;
    TColor blColor;
    uint8_t blHanging;
    double blIndent;
};
struct TTab {
    double tbPosition;
    uint8_t tbAlign;
    uint8_t tbLeader;
    uint8_t tbDefault;
};
inline constexpr int MaxTabs = 51;
using TTabArray = TTab[MaxTabs];
struct TIndent {
    double inFirst;
    double inLeft;
    double inRight;
};
struct TParaFormat {
    TIndent ptIndent;
    uint8_t ptAlign;
    TBorder ptBorder;
    TColor ptShading;
    TBullet ptBullet;
    TTabArray ptTabs;
    uint16_t ptBefore;
    uint16_t ptAfter;
    uint32_t ptLineSpacing;
    int32_t ptReserved;
};
#pragma pack(pop)
static_assert(sizeof(TBorderEdge) == 13);
static_assert(sizeof(TBorder) == 52);
static_assert(sizeof(TBullet) == 68);
static_assert(sizeof(TTab) == 11);
static_assert(sizeof(TIndent) == 24);
static_assert(sizeof(TParaFormat) == 722);

inline constexpr int ParaFormatSize = int(sizeof(TParaFormat));
// The paragraph and character bytes hold seven-bit indexes.
inline constexpr int MaxParaCount = 128;

// Tab positions as stored with three decimals.
bool SameRounded3(double A, double B);

class TParagraphItem {
public:
    TParagraphItem(const TIndent& AIndent, uint8_t AAlign, const TBorder& ABorder, TColor AShading);
    ~TParagraphItem();
    static std::unique_ptr<TParagraphItem> InitFrom(const TParaFormat& Para);
    // 722 bytes of f; a stream that ends early leaves the missing bytes 0.
    static std::unique_ptr<TParagraphItem> Read(QIODevice& f);
    static std::unique_ptr<TParagraphItem> CreateDefaultPara(TEditorInfo& AInfo);
    static TParaFormat DefaultFormat();

    bool Write(QIODevice& f) const;
    bool SameAs(const TParaFormat& Para) const;
    bool CompareWith(const TParagraphItem& Para) const;

    const TParaFormat& Format() const { return FAttributes; }
    void SetFormat(const TParaFormat& Value);
    const TParaFormat& OriginFormat() const { return FOriginAttributes; }
    bool HasBorder() const { return FHasBorder; }
    TColor EmShading() const { return FEmShading; }
    TColor EmBulletColor() const { return FEmBulletColor; }
    const TBorder& EmBorder() const { return FEmBorder; }
    uint32_t EmLineSpacing() const { return FEmLineSpacing; }

    void SetShading(TColor Value) { FAttributes.ptShading = Value; }
    void SetBorder(const TBorder& Value);
    void SetIndent(const TIndent& Value) { FAttributes.ptIndent = Value; }
    void SetAlignment(uint8_t Value) { FAttributes.ptAlign = Value; }

    void Scale(float Value);
    void ScaleTabs(float Value);
    void EnlargeReduceSize(int AInc);
    void Monochrome();
    void GrayScale();

    // Layout and drawing (device pixels are layout units times eiScale).
    void DrawBullet(QPainter& ACanvas, float y, const TLineInfo& ALine);
    void DrawBullet(QPainter& ACanvas, float x, float y, float LineHeight);
    void DrawParaBorder(QPainter& ACanvas);
    void PreviewPara(QPainter& ACanvas, const QRect& Rt, float Width);

    QString Description() const;
    QString EnglishDescription() const;

    TEditorInfo* EditorInfo = nullptr;

private:
    TParagraphItem() = default;
    void TakeFrom(const TParaFormat& Para);
    void UpdateHasBorder();
    float DocScale() const;
    const TSymbolObject& Bullet(); // the glyph in device pixels, its bounds from (0, 0)

    TParaFormat FAttributes{};
    TParaFormat FOriginAttributes{};
    bool FHasBorder = false;
    std::unique_ptr<TSymbolObject> FBullet;
    TColor FEmShading = 0;
    TColor FEmBulletColor = 0;
    TBorder FEmBorder{};
    uint32_t FEmLineSpacing = 0;
};

class TEditorParagraphs {
public:
    explicit TEditorParagraphs(TEditorInfo* AInfo) : EditorInfo(AInfo) {}

    void Clear() { List.clear(); }
    int Count() const { return int(List.size()); }
    uint32_t Size() const { return uint32_t(ParaFormatSize * List.size()); }

    void CreateDefaultPara();
    void Add(std::unique_ptr<TParagraphItem> Para);
    int AddParaFormat(const TParaFormat* Para);
    uint8_t GetFormat(int ID, const TParaFormat& Format);
    TParagraphItem* GetFormatItem(int Index) const;
    TParagraphItem* GetParaOfIndex(uint32_t Position);
    void DeleteFormat(int ID);
    void RemoveSames();

    void SetParaColor(int Index, TColor AColor);
    TColor GetParaColor(int Index) const;
    void EnlargeReduceSize(int AInc);
    void Monochrome();
    void GrayScale();
    void Scale(float Value);
    void ScaleTabs(float Value);

    int64_t SaveTo(uint8_t* Buffer, int64_t Index) const;
    bool SaveToStream(QIODevice& AStream) const;
    // Replaces the table by ACount records at Buffer + Index. Only whole records before
    // BufferSize are read and only the first MaxParaCount become entries; an empty result gets
    // the default format. Returns the index after the records passed over.
    int64_t LoadFrom(const uint8_t* Buffer, int64_t Index, uint16_t ACount, int64_t BufferSize);
    void Read(QIODevice& f, uint16_t ACount, uint8_t Version);

    // Paragraph bytes of the text around index idx.
    uint8_t GetParaAttr(uint32_t idx);
    void SetParaAttr(uint32_t idx, uint8_t ParaIndex);
    uint8_t GetParaAlign(uint32_t idx) const;
    void SetParaAlign(uint32_t idx, uint8_t Align);
    uint16_t GetParaWord(uint32_t idx) const;
    void SetParaWord(uint32_t idx, uint16_t WordAttr);
    uint32_t StartParaIndex(uint32_t idx) const;
    uint32_t EndOfParaIndex(uint32_t idx) const;
    int GetPrevParaIndex(uint32_t idx) const;
    int GetNextParaIndex(uint32_t idx) const;

    TParagraphItem* GetParaInfo(uint32_t idx, bool FirstLine);

    std::vector<std::unique_ptr<TParagraphItem>> List;
    TEditorInfo* EditorInfo = nullptr;

private:
    int AddNewFormat(const TParaFormat& Format);
    uint32_t ParaEnd(uint32_t idx) const;
    bool UsesTemplate() const;
    bool IsUsed(int ID) const;
    bool IsFormatUsedOutside(int ID) const;
    template <class F> void ForEachParaByte(F&& Visit);
    bool SameBorderBox(const TParagraphItem* a, const TParagraphItem* b) const;
};

} // namespace pimoli
