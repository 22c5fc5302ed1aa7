// Character formats: the stored 84-byte record, one table entry with the font it draws with,
// and the document's interned character-format table.
#pragma once

#include "core/GeneralTypes.h"
#include "core/ScriptPin.h"
#include <QFont>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QRectF;
class QWidget;

namespace pimoli {

class TDibFont;
class TEditorInfo;

// TCharFormat, 84 bytes (little-endian, packed):
//   offset size field             offset size field
//   0      51   ftFaceName (ANSI)  64     2    ftScale (percent)
//   51     2    ftHeight (points)  66     2    ftScript (>0 super, <0 sub)
//   53     1    ftAttr (1 bold,    68     2    ftUnderline (painter style)
//               2 italic, 8 link)  70     4    ftUnderlineColor
//   54     4    ftColor            74     2    ftStrikethrough (1 single, 2 double)
//   58     2    ftShadow           76     4    ftStrikeColor
//   60     4    ftShadColor        80     4    ftReserved (the entry's index once loaded)
#pragma pack(push, 1)
struct TCharFormat {
    char ftFaceName[51];
    int16_t ftHeight;
    uint8_t ftAttr;
    TColor ftColor;
    int16_t ftShadow;
    TColor ftShadColor;
    int16_t ftScale;
    int16_t ftScript;
    uint16_t ftUnderline;
    TColor ftUnderlineColor;
    uint16_t ftStrikethrough;
    TColor ftStrikeColor;
    int32_t ftReserved;
};
#pragma pack(pop)
static_assert(sizeof(TCharFormat) == 84);
using PCharFormat = TCharFormat*;

inline constexpr int CharFormatSize = int(sizeof(TCharFormat));
inline constexpr uint8_t faBold = 1;
inline constexpr uint8_t faItalic = 2;
inline constexpr uint8_t faHotLink = 8;
inline constexpr TColor NoShadowColor = 0xC0C0C0;
// Character bytes hold the index in seven bits.
inline constexpr int MaxFontCount = 128;

// A system font description, the in-memory form the first constructor takes.
struct TFontTypeEx {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char16_t lfFaceName[32] = {};
    TColor lfColor = 0;
    int32_t lfShadow = 0;
    TColor lfShadColor = 0;
    int32_t lfScale = 0;
    int32_t lfScript = 0;
    uint8_t lfHotLink = 0;
    TColor lfUnderlineColor = 0;
    TColor lfStrikeColor = 0;
};

// Renaming faces across a table. Negative Bold, Italic, Underline, Strikethrough and a Size or
// OldSize of 0 or less leave that field alone.
struct TChangeFont {
    char OldName[129] = {};
    char NewName[131] = {};
    int32_t OldSize = 0;
    int32_t Bold = -1;
    int32_t Italic = -1;
    int32_t Underline = -1;
    bool Redraw = false;
    TColor UnderlineColor = 0;
    int32_t Strikethrough = -1;
    TColor StrikeColor = 0;
    int32_t Size = 0;
};

class TFontItem;
// Raised with the document control as Sender; the handler may rewrite the format first.
using TFEFontCreateFontEvent = std::function<void(QWidget* Sender, TCharFormat* AFormat, TFontItem* AFontItem)>;

// Family and width of a face name "Family-Width"; other widths and no "-" give Unstretched.
void SplitFaceName(const QString& AFace, QString& AFamily, QFont::Stretch& AWidth);

class TFontItem : public TObject {
public:
    explicit TFontItem(const TFontTypeEx& Lf);
    static std::unique_ptr<TFontItem> InitFrom(const TCharFormat& AF);
    // 84 bytes of f; a stream that ends early leaves the missing bytes 0.
    static std::unique_ptr<TFontItem> Read(QIODevice& f);
    static std::unique_ptr<TFontItem> InitFromText(const QString& AText);
    ~TFontItem() override;
    TFontItem(const TFontItem&) = delete;
    TFontItem& operator=(const TFontItem&) = delete;

    bool Write(QIODevice& f) const;
    void GetAttr(TCharFormat* AF) const;
    void GetAttrToStdType(TFontTypeEx* f) const;
    QString ToText() const;
    bool CompareWith(const TFontItem& Font) const;
    bool CompareWithAttr(const TCharFormat* Font) const;

    void ResetFont(const TCharFormat& NewFormat);
    void ReCreateFont();
    void ChangeFontSize(int OldSize, int NewSize);
    void EnlargeReduceSize(int AInc);
    void ChangeFontName(const TChangeFont* Rec);
    void Monochrome();

    const TCharFormat& Format() const { return FAttributes; }
    TCharFormat& Format() { return FAttributes; }
    void SetFormat(const TCharFormat& Value) { FAttributes = Value; }
    int EmSize() const { return FEmSize; }
    QString EmFontname() const { return FEmFontname; }
    TColor EmColor() const { return FEmColor; }
    float Position() const { return ftPosition; }
    TDibFont* DibFontHandle() const { return FDibFontHandle; }
    float FontHeight() const { return FFontHeight + FAttributes.ftShadow; }
    float Baseline() const { return FBaseline; }
    float SpaceWidth() const { return FSpaceWidth; }
    uint16_t Opacity() const { return FOpacity; }
    void SetOpacity(uint16_t Value) { FOpacity = Value; }
    TColor Color() const { return FAttributes.ftColor; }
    void SetColor(TColor Value);
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor Value);
    const QFont& LayoutFont() const { return FFont; }
    void SetOnCreateFont(TFEFontCreateFontEvent Value) { FOnCreateFont = std::move(Value); }

    QString Description() const;
    QString EnglishDescription() const;

    // Measuring and drawing in layout units (FEText.cpp).
    float CharWidth(QChar ch);
    float TextWidth(const QChar* p, int Count);
    float TextOut(QPainter& Canvas, float x, float y, const QChar* p, int Count);
    void PreviewFont(QPainter& ACanvas, int x, int y, const QString& st);
    void DrawLeader(QPainter& Canvas, int x1, int x2, int y, uint8_t Style);
    float DrawText(QPainter* ACanvas, const QRectF& Rt, const QChar* st, int Len, uint8_t Alignment);

    TEditorInfo* EditorInfo = nullptr;
    uint8_t CurrentUnderline = 0;
    TColor CurrentUnderlineColor = 0;

private:
    TFontItem();
    void TakeFormat(const TCharFormat& AF);
    void ReleaseDibFont();
    void RaiseCreateFont();
    void BuildLayoutFont(); // the system font and its metrics, without the event
    void BuildDibFont();
    void SetScriptPosition();
    float Scale() const;
    bool DibPath() const;
    void PrepareDibFont() const;
    // Device-pixel width of a text through the layout font, trailing blanks included.
    float LayoutWidth(const QString& s) const;
    float JustifiedWidth(const QChar* p, int Count) const;
    float DrawLayoutText(QPainter& Canvas, float x, float top, const QString& s) const;

    TCharFormat FAttributes{};
    int FEmSize = 0;
    QString FEmFontname;
    TColor FEmColor = 0;
    float ftPosition = 0;
    TDibFont* FDibFontHandle = nullptr;
    QFont FFont;
    float FFontHeight = 0;
    float FBaseline = 0;
    float FOffsetY = 0;
    float FSpaceWidth = 0;
    float FAWidth = 0;
    uint16_t FOpacity = 100;
    TColor FTextColor = 0;
    TColor FLayoutColor = 0; // the colour the layout text is drawn in
    TFEFontCreateFontEvent FOnCreateFont;
};

class TEditorFonts : public TObject {
public:
    explicit TEditorFonts(TEditorInfo* AInfo) : EditorInfo(AInfo) {}

    int Count() const { return int(List.size()); }
    uint32_t Size() const { return uint32_t(List.size() * CharFormatSize); }
    // Frees every entry, or parks them while a font build that raises the create-font event runs.
    void Clear();
    // Changes whenever the entries are cleared, replaced or deleted.
    uint32_t Generation() const { return FGeneration; }

    void CreateDefaultFont();
    void SetDefaultFormat(const TCharFormat* fc);
    TFontItem* GetFormatItem(int Index) const;
    void Add(std::unique_ptr<TFontItem> item);
    int16_t GetCompatibleFont(const TCharFormat& f) const;
    uint8_t SearchFont(const TCharFormat& f);
    int AddFontFormat(const TCharFormat* f);
    int GetFormat(int ItemIndex, const TCharFormat& Format);
    bool OtherUseFont(int fnt) const;
    void SetFontColor(int Index, TColor AColor);
    TColor GetFontColor(int Index) const;
    void EnlargeReduceSize(int AInc);
    void ChangeFontSize(int OldSize, int NewSize);
    void ChangeFontName(const TChangeFont* Rec);
    void Monochrome();
    void SetFormatChars(int FromChar, int ToChar, uint8_t Format);
    void DeleteFormat(int ID);
    void RemoveSames();
    int FontIDOfName(const QString& AName) const;
    void RecreateFonts();

    int64_t SaveTo(uint8_t* Buffer, int64_t Index) const;
    bool SaveToStream(QIODevice& AStream) const;
    // Replaces the table by ACount records at Buffer + Index. Only whole records before
    // BufferSize are read and only the first MaxFontCount become entries; an empty result gets
    // the default entry. Returns the index after the records passed over.
    int64_t LoadFrom(const uint8_t* Buffer, int64_t Index, uint16_t ACount, int64_t BufferSize);
    void Read(QIODevice& f, uint16_t ACount, uint8_t Version);

    const TFEFontCreateFontEvent& OnCreateFont() const { return FOnCreateFont; }
    void SetOnCreateFont(TFEFontCreateFontEvent Value) { FOnCreateFont = std::move(Value); }

    std::vector<std::unique_ptr<TFontItem>> List;
    TEditorInfo* EditorInfo = nullptr;

private:
    using TPin = TScriptPin<TFontItem>;
    void Attach(TFontItem& Item, int Index) const;
    template <class F> void RebuildEach(F&& Rebuild);
    template <class Reader> void LoadEntries(Reader&& ReadAll);
    void ReleaseItem(std::unique_ptr<TFontItem> Item) { FRetired.Release(std::move(Item)); }
    int ClosestEntry(const TCharFormat& f) const;
    template <class F> void ForEachCharByte(F&& Visit) const;
    bool UsedByText(int ID) const;

    TFEFontCreateFontEvent FOnCreateFont;
    // The create-font event runs scripts, which may clear or reload the table while an entry
    // is being built: entries freed meanwhile are parked until the build returns.
    TPinnedRelease<TFontItem> FRetired;
    uint32_t FGeneration = 0;
};

} // namespace pimoli
