// Bitmap fonts: ".dfu" font files, glyph table, text layout and drawing, ".dfp" packages, registry.
#pragma once

#include "core/GeneralTypes.h"
#include <QImage>
#include <QIODevice>
#include <QPainter>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pimoli {

// The one exception of the program: a font file of a rejected old form.
inline constexpr const char* DibFontOldVersionMessage = "Old version of DibFont not supported";
class EDibFontError : public std::runtime_error {
public:
    EDibFontError() : std::runtime_error(DibFontOldVersionMessage) {}
};

// ---------------------------------------------------------------------------------------------
// Font file, version 4.0 (little-endian, packed). Header TDibFontFileHeader, 4,126 bytes:
//
//   offset size  field               content
//   0      9     dfIdentifier        "DFONTFMX", 8-bit, NUL-terminated
//   9      4     dfVersion           $00040000
//   13     258   dfName              129 UTF-16 units, NUL-terminated
//   271    4     dfSize              point size rendered for (kept, not used)
//   275    2     dfHeight            glyph cell height (signed)
//   277    2     dfBaseline          from the cell top (signed)
//   279    2     dfExternalLeading   extra pixels above every line (signed)
//   281    4     dfMaxWidth          glyph strip width
//   285    3584  dfTable             256 glyph entries of 14 bytes:
//                                      u16 left, u16 top, u16 width (0 = missing),
//                                      f32 left bearing, f32 right bearing
//   3869   256   dfAccents           128 mark offsets (i8 dx, i8 dy), one per letter-table row
//   4125   1     dfChannels          bit 0 colour glyph strip, bit 1 always set,
//                                    bit 2 outline strip follows, bit 3 shadow strip follows
//
// Then the glyph strip, the outline strip (bit 2) and the shadow strip (bit 3). A mask strip is
// u32 packed size P (0 = no strip, nothing follows), i32 width W, i32 height H and P bytes of
// zlib data inflating to W x H coverage bytes, rows from the top. A colour strip (the glyph strip
// when bit 0 is set) is u32 byte count N (0 = no strip) and N bytes of one DEX image.
//
// Older forms, read and converted to 4.0 (strips after them: dfHeight rows of
// ((dfMaxWidth * 8 + 31) div 32) * 4 coverage bytes each, bottom row first, no size fields):
//
//   kind  identification  header  layout
//   1     "DibFont"       1,496   0 id(9), 9 name(129), 138 size, 142 height, 144 baseline,
//                                 146 leading, 148 max width, 152 224 entries of 6 bytes
//                                 (u16 left, u16 unused, u16 width); no channel byte: rejected
//   2     "DFONTEX"       1,501   0 id(9), 9 unused(4), 13 name(129), 142 size, 146 height,
//                                 148 baseline, 150 leading, 152 max width, 156 224 entries of 6
//                                 bytes as kind 1, 1500 channel byte
//   3     "DFONTU"        2,461   as kind 2 up to 155; 156 256 entries of 8 bytes (u16 left,
//                                 u16 unused, u16 width, i8 left bearing, i8 right bearing),
//                                 2204 128 mark offsets, 2460 channel byte
// ---------------------------------------------------------------------------------------------

#pragma pack(push, 1)
struct TDibFontGlyph {
    uint16_t Left;
    uint16_t Top;
    uint16_t Width;
    float LeftBearing;
    float RightBearing;
};
struct TDibFontAccent {
    int8_t dx;
    int8_t dy;
};
struct TDibFontFileHeader {
    char dfIdentifier[9];
    uint32_t dfVersion;
    char16_t dfName[129];
    uint32_t dfSize;
    int16_t dfHeight;
    int16_t dfBaseline;
    int16_t dfExternalLeading;
    uint32_t dfMaxWidth;
    TDibFontGlyph dfTable[256];
    TDibFontAccent dfAccents[128];
    uint8_t dfChannels;
};
#pragma pack(pop)
static_assert(sizeof(TDibFontGlyph) == 14);
static_assert(sizeof(TDibFontAccent) == 2);
static_assert(sizeof(TDibFontFileHeader) == 4126);

inline constexpr uint32_t DibFontVersion = 0x00040000;
inline constexpr const char* DibFontIdentifier = "DFONTFMX";
inline constexpr uint8_t dfcColorStrip = 1;
inline constexpr uint8_t dfcReadable = 2;
inline constexpr uint8_t dfcOutline = 4;
inline constexpr uint8_t dfcShadow = 8;

// ---------------------------------------------------------------------------------------------
// Characters to glyphs. Glyphs 0..223 are the characters 32..255 (128..159 read as
// Windows-1252); 224..231 letter bases Latin-1 lacks (Ă Ơ Ư ă ơ ư, the base of ỉ/ĩ, đ);
// 232..236 the tone marks (acute, grave, hook above, tilde, dot below); 237 the default glyph.
// ---------------------------------------------------------------------------------------------

inline constexpr int GlyphCount = 256;
inline constexpr int SpaceGlyph = 0;
inline constexpr int QuestionGlyph = 31;
inline constexpr int DefaultGlyph = 237;
inline constexpr int CharGlyphMapSize = 8501;
inline constexpr int LetterGlyphCount = 128;

struct TLetterGlyph {
    char16_t Code;
    uint8_t Base;
    uint8_t Mark; // 0 = none
};

// Rows 0..101: the Vietnamese letters outside Latin-1; 102..127: the Unicode forms of the
// Windows-1252 characters 128..159.
extern const std::array<TLetterGlyph, LetterGlyphCount> LetterGlyphTable;
// For codes up to 255 a glyph index; above, a LetterGlyphTable row (or 237 for no letter).
extern const std::array<uint8_t, CharGlyphMapSize> CharGlyphMap;

// The glyphs of one character: Base < 0 when it has none (a control character); Mark 0 when it
// has no mark, else drawn at the base's pen plus the font's mark offset of letter row Row.
struct TCharGlyphs {
    int Base = -1;
    int Mark = 0;
    int Row = -1;
};
TCharGlyphs CharToGlyphs(char16_t c);

// Whether fonts keep their mask strips white and colour them while drawing (the GPU canvas,
// this platform's way), or recolour the strips themselves (the plain canvas). Worked out when a
// font is first loaded and whenever the registry registers packages.
bool DibFontGpuCanvas();
void UpdateDibFontGpuCanvas();
// Which canvas the platform offers (GPU by default); the next work-out takes it up.
void SetDibFontPlatformCanvas(bool Gpu);

// ---------------------------------------------------------------------------------------------
// Layout options and justification.
// ---------------------------------------------------------------------------------------------

enum TDibFontDrawTextOption : int {
    dtoLeft, dtoCenter, dtoRight, dtoTop, dtoVCenter, dtoBottom, dtoWordBreak, dtoCalculate, dtoBaseline
};

// A set of options, stored as a mask with bit n for option n.
class TDibFontDrawTextOptions {
public:
    constexpr TDibFontDrawTextOptions() = default;
    constexpr TDibFontDrawTextOptions(std::initializer_list<TDibFontDrawTextOption> Options)
    {
        for (auto o : Options) FMask |= uint16_t(1u << o);
    }
    static constexpr TDibFontDrawTextOptions FromMask(uint16_t Mask)
    {
        TDibFontDrawTextOptions r;
        r.FMask = Mask & 0x1FF;
        return r;
    }
    constexpr uint16_t Mask() const { return FMask; }
    constexpr bool Contains(TDibFontDrawTextOption o) const { return FMask & (1u << o); }
    constexpr TDibFontDrawTextOptions operator+(TDibFontDrawTextOption o) const
    {
        return FromMask(uint16_t(FMask | (1u << o)));
    }
    constexpr TDibFontDrawTextOptions operator-(TDibFontDrawTextOption o) const
    {
        return FromMask(uint16_t(FMask & ~(1u << o)));
    }
    constexpr bool operator==(const TDibFontDrawTextOptions&) const = default;

private:
    uint16_t FMask = 0;
};

// Space justification shared by a font and its user: the font reads dfJustifyAdd (pixels added
// to every space), dfJustifyRunning (spaces drawn that still get one more pixel) and
// dfJustifyRunningGetWidth (the same for spaces measured); the other five are the user's.
struct TTextJustificationInfo {
    int32_t dfJustifyAdd = 0;
    int32_t dfJustifyError = 0;
    int32_t dfJustifyRunning = 0;
    int32_t dfJustifyRunningGetWidth = 0;
    int32_t JustifyAdd = 0;
    int32_t JustifyError = 0;
    int32_t JustifyRunning = 0;
    int32_t JustifyRunningGetWidth = 0;
};
// The process-wide record every font points at after construction.
extern TTextJustificationInfo DefaultJustificationInfo;

// ---------------------------------------------------------------------------------------------
// Fonts.
// ---------------------------------------------------------------------------------------------

// The glyph strip in one colour. Its bitmap can be parked as a PNG file in a cache folder.
class TDibFontColorItem : public TObject {
public:
    TDibFontColorItem(TColor AColor, std::unique_ptr<QImage> ABitmap);
    ~TDibFontColorItem() override; // also deletes the parked file
    TDibFontColorItem(const TDibFontColorItem&) = delete;
    TDibFontColorItem& operator=(const TDibFontColorItem&) = delete;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    QImage* Bitmap() const { return FBitmap.get(); }
    QString CacheFile() const { return FCacheFile; }
    bool IsColor(TColor AColor) const { return AColor == FColor; }
    void Clear() { FBitmap.reset(); }
    // A new bitmap of AFontImg's size in this item's colour with AFontImg's alpha; none when
    // AFontImg is missing or the bitmap cannot be made.
    void RebuildFrom(const QImage* AFontImg);
    // Parks the bitmap in APath (a failure keeps it in memory) and takes it back.
    void SaveCache(const QString& APath);
    void LoadCache(const QString& APath);

    QString SpecName; // stem of the parked file

private:
    TColor FColor;
    std::unique_ptr<QImage> FBitmap;
    QString FCacheFile;
};

class TDibFont : public TObject {
public:
    struct TDibFontInfo {
        QString dfiName; // at most 255 units
        int32_t dfiSize = 0;
        bool dfiBold = false;
        bool dfiItalic = false;
        bool dfiUnderline = false;
        bool dfiInfoIsValid = false;
    };

    TDibFont();
    ~TDibFont() override;
    TDibFont(const TDibFont&) = delete;
    TDibFont& operator=(const TDibFont&) = delete;

    // Loading. False for an unrecognised identification text and for data cut short or damaged
    // (the font is then empty); EDibFontError for a rejected old form.
    bool LoadFromStream(QIODevice& f);
    bool LoadFromFile(const QString& AFile); // false also when the file cannot be opened
    // As LoadFromStream, but a failure keeps the strips held; the colours become 0.
    bool ReloadFromStream(QIODevice& f);
    // The font name stored at f's position (empty when it is no font); f is left after the header.
    static QString GetFontname(QIODevice& f);
    // Writes the font as version 4.0 (".dfu" appended to a name without extension); false
    // without a glyph strip or when writing fails.
    bool SaveToFile(const QString& AName);
    bool SaveToStream(QIODevice& f); // the same form at f's position

    // Strips.
    QImage* FontBitmap() const;
    QImage* OutlineBitmap() const { return FOImg.get(); }
    QImage* ShadowBitmap() const { return FSImg.get(); }
    void SetOutlineBitmap(std::unique_ptr<QImage> Value);
    void SetShadowBitmap(std::unique_ptr<QImage> Value);
    void SetFontImage(std::unique_ptr<QImage> bm); // bm becomes colour item 0 and the glyph strip
    // Strips from picture files, coverage taken from the red channel.
    void LoadFontImage(const QString& AName);
    void LoadOutlineImage(const QString& AName);
    void LoadShadowImage(const QString& AName);
    int ColorItemCount() const { return int(FColorItems.size()); }
    TDibFontColorItem* ColorItem(int Index) const;

    // Colours.
    TColor FontColor() const { return FColor; }
    void SetFontColor(TColor Value);
    TColor OutlineColor() const { return FOutlineColor; }
    void SetOutlineColor(TColor Value);
    TColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor Value);
    void SetColor(TColor AColor, TColor AOutColor);
    void ChangeColor(TColor AColor);
    void Clean();       // back to colour item 0; recoloured copies dropped
    void ClearCaches(); // every strip dropped
    void SaveCaches(const QString& APath);
    void LoadCaches(const QString& APath);

    bool Outline() const { return FOutline; }
    void SetOutline(bool Value) { FOutline = Value; }
    bool Shadow() const { return FShadow; }
    void SetShadow(bool Value) { FShadow = Value; }
    bool OldVersion() const { return FOldVersion; }
    bool FirstTime() const { return FFirstTime; }
    const TDibFontFileHeader& Header() const { return FHeader; }
    TDibFontFileHeader& Header() { return FHeader; }
    QString FontName() const; // dfName
    int ExternalLeading() const { return FHeader.dfExternalLeading; }
    int TextHeight() const { return FHeader.dfHeight + FHeader.dfExternalLeading; }
    int Baseline() const { return FHeader.dfBaseline + FHeader.dfExternalLeading; }

    // Scale and script mode.
    float FontScale() const { return FFontScale; }
    void SetFontScale(float Value);
    float Scale() const { return FScale; }
    int ScripMode() const { return FScripMode; }
    void SetScripMode(int Value);
    int ShadX() const { return FShadX; }
    int ShadY() const { return FShadY; }
    void SetShadX(int Value) { FShadX = Value; }
    void SetShadY(int Value) { FShadY = Value; }

    // Measuring and drawing. Y is the top of the line's cell; texts are Count UTF-16 units. A
    // painter that is not active counts as no canvas.
    float WriteText(float X, float Y, const QChar* wst, int Count, QPainter* ACanvas);
    float WriteText(float X, float Y, const QString& st, QPainter* ACanvas);
    float CharWidth(QChar ch);
    float TextWidth(const QChar* wst, int Count);
    float TextWidth(const QString& st);
    float DrawText(QPainter* ACanvas, const QRectF& Rt, const QChar* st, int Len, TDibFontDrawTextOptions Flag);
    float DrawText(QPainter* ACanvas, const QRectF& Rt, const QString& st, TDibFontDrawTextOptions Flag);
    int CalcText(const QRectF& Rt, const QChar* st, int Len);
    int CalcText(const QRectF& Rt, const QString& st);
    QString GetWordInText(const QRectF& Rt, const QChar* st, int Len, TDibFontDrawTextOptions Flag,
                          const QPoint& AtPos);
    QString GetWordInText(const QRectF& Rt, const QString& st, TDibFontDrawTextOptions Flag, const QPoint& AtPos);

    // One line of wrapped text: its Length characters are drawn, the next line starts at Next.
    // A line ends at a space or LF (both skipped), after a dash inside a word (kept on the line)
    // or at the end; a word wider than the whole line stands alone on its line.
    struct TLineBreak {
        int Length;
        int Next;
    };
    TLineBreak BreakLine(float Left, float Right, const QChar* st, int n);
    // Pixels right-aligned text keeps from the right edge: 5 with Shadow, plus 2 with Outline.
    int RightMargin() const { return (FShadow ? 5 : 0) + (FOutline ? 2 : 0); }

    TDibFontInfo FontInfo;
    bool SpecialFontWithAlpha = false;
    bool Designing = false;
    TTextJustificationInfo* JustificationInfo;
    int32_t Kerning = 0;
    int32_t Leading = 0;
    int32_t Extra = 0;
    uint16_t ShadowOpacity = 100;
    bool Underline = false;
    uint16_t UnderlineStyle = 1;
    TColor UnderlineColor = 0;
    int32_t StrokeStyle = 0;
    TColor StrokeColor = 0;
    TColor BackColor = 0xFFFFFF;
    uint32_t BkMode = 0;
    uint16_t Opacity = 100;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;

private:
    struct TParsedFont;
    struct TTintedStrip {
        qint64 SourceKey = 0;
        TColor Color = 0;
        QImage Image;
        uint64_t LastUse = 0;
    };

    bool LoadInternal(QIODevice& f, bool AReload);
    void InstallParsed(TParsedFont& P);
    void ReleaseStrips();
    void AddColorItem(TColor AColor, std::unique_ptr<QImage> ABitmap);
    QString DibFontSpecName() const;
    float GlyphAdvance(int g, bool Measuring);
    float DrawGlyph(QPainter& P, const QImage& Strip, int g, float X, float Y, uint16_t AOpacity, bool IsMark);
    float DrawPass(QPainter& P, const QImage& Strip, float X, float Y, const QChar* wst, int Count,
                   uint16_t AOpacity);
    const QImage& Tinted(const QImage& Strip, TColor Color) const;
    float LineX(const QRectF& Rt, const QChar* st, int k, TDibFontDrawTextOptions Flag);
    QString WordAt(const QChar* st, int k, float x0, float px);

    bool FFirstTime = true;
    std::vector<std::unique_ptr<TDibFontColorItem>> FColorItems;
    int FFontItem = -1; // colour item whose bitmap is the glyph strip in use; -1 none
    std::unique_ptr<QImage> FOImg;
    std::unique_ptr<QImage> FSImg;
    TColor FColor = 0;
    TColor FOutlineColor = 0;
    TColor FShadowColor = 0;
    bool FOutline = false;
    bool FShadow = false;
    bool FOldVersion = false;
    TDibFontFileHeader FHeader{};
    int FCacheSerial = 0;

    float FFontScale = 1.0f;
    float FScale = 1.0f;
    int32_t FScripMode = 0;
    float FScriptScale = 1.0f;
    int32_t FShadX = 0;
    int32_t FShadY = 0;

    mutable std::vector<TTintedStrip> FTints; // tinted copies of the strips, least used dropped
    mutable uint64_t FTintClock = 0;
    bool FPixelExact = false; // while drawing: unscaled onto whole device pixels
    // While drawing: the plain bitmap glyphs may be blended into themselves (Bits null when none)
    // and its device offset of the painter's coordinates.
    struct TDirectTarget {
        uchar* Bits = nullptr;
        qsizetype Stride = 0; // bytes
        int Width = 0, Height = 0;
    };
    TDirectTarget FDirect;
    QPoint FDirectOffset;
    bool FSmoothOn = true;    // while drawing: the painter's smooth-sampling hint

    // A glyph cell as the painter draws it at one fraction of a pixel, cut to its ink: blended
    // whole-pixel into a plain bitmap it gives the painter's own pixels without a call per glyph.
    struct TGlyphPhase {
        float Fx = 0, Fy = 0;          // the fractions of the cell's corner it was drawn at
        int Hints = 0;                 // smooth sampling (1) and antialiasing (2) it was drawn with
        uint16_t Left = 0, Top = 0, Width = 0; // the cell it was cut from
        QPoint Offset;                 // of the ink from the whole pixel at the cell's corner
        QImage Image;                  // premultiplied; null when the cell has no ink there
        const QRgb* Pixels = nullptr;  // Image's, read without a call per glyph
        int PixelStride = 0;
    };
    struct TPhaseStrip {
        qint64 StripKey = 0;
        uint64_t LastUse = 0;
        size_t Bytes = 0; // of the cells' images
        std::array<std::vector<TGlyphPhase>, GlyphCount> Glyphs;
    };
    TPhaseStrip* PhaseStripFor(const QImage& Strip);
    const TGlyphPhase* GlyphPhase(QPainter& P, const QImage& Strip, int g, float Fx, float Fy, bool Smooth);
    std::vector<std::unique_ptr<TPhaseStrip>> FPhaseStrips; // by strip, least used dropped
    uint64_t FPhaseClock = 0;
    TPhaseStrip* FPassPhases = nullptr; // while drawing a pass into FDirect: its strip's cells
};

// ---------------------------------------------------------------------------------------------
// Font packages (".dfp", little-endian, packed). Header, 266 bytes:
//
//   offset size field
//   0      2    header size, 266
//   2      4    tag "KPFD"
//   6      256  family names, 8-bit, NUL-terminated, separated by ";"
//   262    2    not read
//   264    2    entry count
//
// then per entry 16 bytes: u16 point size, u8 bold, u8 italic, 4 not read, u32 position of the
// font from the file start, u32 its byte length. At each position lies a whole font file.
//
// Container of packages: "CPFD", u16 count, count records of 12 bytes (i64 position of the
// package in the container, u32 its size), then the packages' bytes in the same order.
// ---------------------------------------------------------------------------------------------

inline constexpr int DibFontPackageHeaderSize = 266;
inline constexpr int DibFontPackageEntrySize = 16;
inline constexpr int DibFontContainerRecordSize = 12;

class TDFManFontItem;

// One package entry.
class TDibFontAttributes : public TObject {
public:
    QString FontFile; // as registered (relative to FontPath), or the container's full name
    int32_t FontSize = 0;
    bool FontBold = false;
    bool FontItalic = false;
    TDFManFontItem* FontObj = nullptr; // not owned
    uint32_t FilePosition = 0;
    uint32_t FileSize = 0;
};

// One registered package.
class TDibFontPackageFileItem : public TObject {
public:
    explicit TDibFontPackageFileItem(const QString& AFontnames);

    QString Fontnames; // family names, each followed by ";"
    QString Sizes;     // distinct sizes, 4-digit zero-padded, each followed by ","
    std::vector<TDibFontAttributes*> Items; // not owned

    void AddItem(TDibFontAttributes* AItem) { Items.push_back(AItem); }
    void BuildSizeList();
    bool Matchname(const QString& AName) const;
    // Largest size not above ASize (else the smallest), the requested style first.
    TDibFontAttributes* FindFont(int ASize, bool ABold, bool AItalic) const;
    void SetFontListTo(QStringList& AList) const;
    void SetFontSizeListTo(QStringList& AList) const;
};

// One loaded shared font and the number of its users.
class TDFManFontItem : public TObject {
public:
    explicit TDFManFontItem(const QString& AFullFilename);
    TDFManFontItem(QIODevice& f, const QString& APackageFile, uint32_t APos, uint32_t ASize);
    ~TDFManFontItem() override;
    TDFManFontItem(const TDFManFontItem&) = delete;
    TDFManFontItem& operator=(const TDFManFontItem&) = delete;

    bool Loaded() const { return FLoaded; }
    void Clear();
    bool Reload(QIODevice& f);
    void SaveCache(const QString& APath);
    void ReloadCache(const QString& APath);

    QString FontFile;
    std::unique_ptr<TDibFont> FontObj;
    uint32_t Position = 0;
    uint32_t Size = 0;
    int32_t UsedCount = 1;

private:
    bool FLoaded = false;
};

class TDibFontManager : public TObject {
public:
    TDibFontManager();  // becomes DibFontManager, freeing the one before
    ~TDibFontManager() override;
    TDibFontManager(const TDibFontManager&) = delete;
    TDibFontManager& operator=(const TDibFontManager&) = delete;

    QString FontPath() const { return FFontPath; }
    int PackageCount() const { return int(FPackageList.size()); }
    TDibFontPackageFileItem* Package(int Index) const;
    int EntryCount() const { return int(FFontList.size()); }
    int LoadedCount() const { return int(FObjList.size()); }
    TDFManFontItem* Loaded(int Index) const;
    TDFManFontItem* FindLoaded(const TDibFont* AFont) const;

    void AutoRegisterPackages(const QString& APath);
    void RegisterFontPackage(const QString& AFilename);
    void RegisterFromContainer(const QString& AFilename);
    static bool CreateContainer(const QString& AFilename, const QStringList& AFileList);
    static bool CreateContainerFromPath(const QString& APath, const QString& AFilename);

    // A shared font for the request (nil when no package answers or the font cannot be loaded);
    // give it back with DeleteFont, never free it.
    TDibFont* CreateFont(const QString& AName, int ASize, bool ABold, bool AItalic);
    void DeleteFont(TDibFont* AFont);
    TDibFontAttributes* FindEntry(const QString& AName, int ASize, bool ABold, bool AItalic) const;

    void GetFontList(QStringList& List) const;
    void GetSizeListOfFont(const QString& AFontname, QStringList& List) const;
    void ClearCaches();
    void SaveCaches(const QString& APath);
    void ReloadCaches(const QString& APath);

private:
    void DropAll();
    QString FullName(const QString& AFontFile) const;
    // Registers the package at APos of the open file f; BaseName is stored as each entry's file.
    void RegisterPackageAt(QIODevice& f, qint64 APos, qint64 AEnd, const QString& BaseName);

    std::vector<std::unique_ptr<TDibFontPackageFileItem>> FPackageList;
    std::vector<std::unique_ptr<TDibFontAttributes>> FFontList;
    std::vector<std::unique_ptr<TDFManFontItem>> FObjList;
    QString FFontPath;
};

// The process-wide registry, made when the program starts.
extern TDibFontManager* DibFontManager;

// The first entry of a package matching the size (any size for 0) and style, loaded into a font
// the caller owns; null when there is none or it cannot be loaded. EDibFontError passes through.
std::unique_ptr<TDibFont> LoadDibFontFromPackage(const QString& PackageFile, int ASize, bool ABold, bool AItalic);
// Spec text such as "14bi": "B" bold, "I" italic, its digits the size (none: any size).
std::unique_ptr<TDibFont> CreateDibFontFromPackage(const QString& PackageFile, const QString& Spec);

} // namespace pimoli
