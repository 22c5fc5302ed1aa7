// Bitmap fonts: glyph tables, the font file (all its forms), strips and colours.
#include "core/DibFont.h"

#include "core/Stream.h"
#include "core/XQDibObj.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace pimoli {

// Turns a stored bitmap font into glyph strips and metrics for drawing text, and writes it back.
// Loading recognises the form from its first bytes, converts an older header to the current one,
// reads the glyph, outline and shadow strips into a separate holder and installs them only when
// all were read. The canvas kind, worked out before the first strip is made, decides the
// colouring: the GPU canvas keeps one glyph strip and tints it, the plain canvas recolours strips
// in place or keeps a copy per colour. Characters find their glyphs through a map built from the
// letter list.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "font headers are copied as stored");

// ---- glyph tables ------------------------------------------------------------------------------

namespace {

// Each row is a character, its base glyph and its mark, 0 for none. Bases up to 223 are the
// Windows-1252 byte less 32: Ấ has 162, which is Â (194) - 32, and mark 232. Bases from 224 up lie
// past that range. The row number goes into a byte of the map, so the list must not outgrow 256
// rows.
constexpr std::array<TLetterGlyph, LetterGlyphCount> Letters = {{
    {u'Ả', 33, 234},  {u'Ạ', 33, 236},
    {u'Ấ', 162, 232}, {u'Ầ', 162, 233}, {u'Ẩ', 162, 234}, {u'Ẫ', 162, 235}, {u'Ậ', 162, 236},
    {u'Ă', 224, 0},   {u'Ắ', 224, 232}, {u'Ằ', 224, 233}, {u'Ẳ', 224, 234}, {u'Ẵ', 224, 235}, {u'Ặ', 224, 236},
    {u'Ẻ', 37, 234},  {u'Ẽ', 37, 235},  {u'Ẹ', 37, 236},
    {u'Ế', 170, 232}, {u'Ề', 170, 233}, {u'Ể', 170, 234}, {u'Ễ', 170, 235}, {u'Ệ', 170, 236},
    {u'Ỉ', 41, 234},  {u'Ĩ', 41, 235},  {u'Ị', 41, 236},
    {u'Ỏ', 47, 234},  {u'Ọ', 47, 236},
    {u'Ố', 180, 232}, {u'Ồ', 180, 233}, {u'Ổ', 180, 234}, {u'Ỗ', 180, 235}, {u'Ộ', 180, 236},
    {u'Ơ', 225, 0},   {u'Ớ', 225, 232}, {u'Ờ', 225, 233}, {u'Ở', 225, 234}, {u'Ỡ', 225, 235}, {u'Ợ', 225, 236},
    {u'Ủ', 53, 234},  {u'Ũ', 53, 235},  {u'Ụ', 53, 236},
    {u'Ư', 226, 0},   {u'Ứ', 226, 232}, {u'Ừ', 226, 233}, {u'Ử', 226, 234}, {u'Ữ', 226, 235}, {u'Ự', 226, 236},
    {u'Ỳ', 57, 233},  {u'Ỷ', 57, 234},  {u'Ỹ', 57, 235},  {u'Ỵ', 57, 236},
    {u'Đ', 176, 0},
    {u'ả', 65, 234},  {u'ạ', 65, 236},
    {u'ấ', 194, 232}, {u'ầ', 194, 233}, {u'ẩ', 194, 234}, {u'ẫ', 194, 235}, {u'ậ', 194, 236},
    {u'ă', 227, 0},   {u'ắ', 227, 232}, {u'ằ', 227, 233}, {u'ẳ', 227, 234}, {u'ẵ', 227, 235}, {u'ặ', 227, 236},
    {u'ẻ', 69, 234},  {u'ẽ', 69, 235},  {u'ẹ', 69, 236},
    {u'ế', 202, 232}, {u'ề', 202, 233}, {u'ể', 202, 234}, {u'ễ', 202, 235}, {u'ệ', 202, 236},
    {u'ỉ', 230, 234}, {u'ĩ', 230, 235},
    {u'ị', 73, 236},
    {u'ỏ', 79, 234},  {u'ọ', 79, 236},
    {u'ố', 212, 232}, {u'ồ', 212, 233}, {u'ổ', 212, 234}, {u'ỗ', 212, 235}, {u'ộ', 212, 236},
    {u'ơ', 228, 0},   {u'ớ', 228, 232}, {u'ờ', 228, 233}, {u'ở', 228, 234}, {u'ỡ', 228, 235}, {u'ợ', 228, 236},
    {u'ủ', 85, 234},  {u'ũ', 85, 235},  {u'ụ', 85, 236},
    {u'ư', 229, 0},   {u'ứ', 229, 232}, {u'ừ', 229, 233}, {u'ử', 229, 234}, {u'ữ', 229, 235}, {u'ự', 229, 236},
    {u'ỳ', 89, 233},  {u'ỷ', 89, 234},  {u'ỹ', 89, 235},  {u'ỵ', 89, 236},
    {u'đ', 231, 0},
    // Windows-1252 128..159 by their Unicode forms: glyph = byte - 32.
    {u'€', 96, 0},  {u'‚', 98, 0},  {u'„', 100, 0}, {u'…', 101, 0}, {u'†', 102, 0}, {u'‡', 103, 0},
    {u'ˆ', 104, 0}, {u'‰', 105, 0}, {u'Š', 106, 0}, {u'‹', 107, 0}, {u'Œ', 108, 0}, {u'Ž', 110, 0},
    {u'‘', 113, 0}, {u'’', 114, 0}, {u'“', 115, 0}, {u'”', 116, 0}, {u'•', 117, 0}, {u'–', 118, 0},
    {u'—', 119, 0}, {u'˜', 120, 0}, {u'™', 121, 0}, {u'š', 122, 0}, {u'›', 123, 0}, {u'œ', 124, 0},
    {u'ž', 126, 0}, {u'Ÿ', 127, 0},
}};

// The map holds two kinds of value: for codes 32..255 the glyph itself (A, 65, gives 33), for a
// listed letter its row in Letters. Every other code keeps DefaultGlyph. CharToGlyphs tells the
// kinds apart by the code alone, so a listed letter must have a code above 255.
constexpr std::array<uint8_t, CharGlyphMapSize> BuildCharGlyphMap()
{
    std::array<uint8_t, CharGlyphMapSize> map{};
    for (auto& m : map) m = DefaultGlyph;
    for (int c = 32; c <= 255; ++c) map[size_t(c)] = uint8_t(c - 32);
    for (int i = 0; i < LetterGlyphCount; ++i) map[Letters[size_t(i)].Code] = uint8_t(i);
    return map;
}

} // namespace

const std::array<TLetterGlyph, LetterGlyphCount> LetterGlyphTable = Letters;
const std::array<uint8_t, CharGlyphMapSize> CharGlyphMap = BuildCharGlyphMap();

TCharGlyphs CharToGlyphs(char16_t c)
{
    TCharGlyphs g;
    if (c < 32) return g;
    // This must come before the range test: 0x25CF is 9679 and would end as the question glyph.
    // Code 149 gives glyph 117, the same one the letter list has for •.
    if (c == 0x25CF) c = 149; // black circle drawn as the bullet
    // The highest listed character, ™ at 8482, is still below this limit; codes above it are
    // answered without touching the map.
    if (c > 8500) {
        g.Base = QuestionGlyph;
        return g;
    }
    const int m = CharGlyphMap[c];
    if (c <= 255) {
        g.Base = m;
        return g;
    }
    // Above 255 the map value is a row number or DefaultGlyph, so DefaultGlyph must not be a valid
    // row. The row is handed out with the glyphs: Ấ gives base 162, mark 232 and its own row.
    if (m < LetterGlyphCount) {
        g.Base = LetterGlyphTable[size_t(m)].Base;
        g.Mark = LetterGlyphTable[size_t(m)].Mark;
        g.Row = m;
    } else {
        g.Base = DefaultGlyph;
    }
    return g;
}

// ---- canvas kind ---------------------------------------------------------------------------------

namespace {
bool GPlatformGpu = true;
int GGpuCanvas = -1; // not yet worked out
} // namespace

// The answer is worked out at the first call and then kept, so that strips made at different times
// agree on their ink.
bool DibFontGpuCanvas()
{
    if (GGpuCanvas < 0) UpdateDibFontGpuCanvas();
    return GGpuCanvas != 0;
}

void UpdateDibFontGpuCanvas() { GGpuCanvas = GPlatformGpu ? 1 : 0; }
// Sets only the input. An answer already worked out stays in force until UpdateDibFontGpuCanvas
// runs again.
void SetDibFontPlatformCanvas(bool Gpu) { GPlatformGpu = Gpu; }

TTextJustificationInfo DefaultJustificationInfo;

// ---- strip pixels ----------------------------------------------------------------------------------

namespace {

constexpr QImage::Format StripFormat = QImage::Format_ARGB32_Premultiplied;
// Largest strip accepted from a file: far beyond any real font, small enough to allocate.
constexpr int64_t MaxStripPixels = int64_t(1) << 27;
// deflate never packs better than about 1032:1, so a smaller block cannot hold the strip.
constexpr int64_t MaxDeflateRatio = 1032;
// Tinted copies kept per font: text, outline and shadow colours and a spare.
constexpr size_t MaxTintedStrips = 6;

// round(x * y / 255) for bytes, exactly.
inline uint32_t Mul255(uint32_t x, uint32_t y)
{
    // Adding 128 rounds, and the second shift corrects dividing by 256 instead of 255. For 255 *
    // 255, t is 65153, t >> 8 is 254, and 65407 >> 8 gives 255.
    const uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

inline QRgb PremulPixel(TColor Color, uint32_t a)
{
    // TColor has red in its low byte while QRgb has it in bits 16..23, so the channels are placed
    // one by one. Pure red at alpha 128 becomes 0x80800000. Alpha 0 gives a zero pixel whatever
    // the colour.
    return (a << 24) | (Mul255(GetRValue(Color), a) << 16) | (Mul255(GetGValue(Color), a) << 8)
        | Mul255(GetBValue(Color), a);
}

// The strip as the GPU canvas draws it under a tint: every channel multiplied by the colour.
QImage TintStrip(const QImage& Strip, TColor Color)
{
    // When the format already matches, this shares the pixels with Strip; the first scanLine call
    // detaches them, so the source strip stays unchanged.
    QImage img = Strip.convertToFormat(StripFormat);
    const uint32_t r = GetRValue(Color), g = GetGValue(Color), b = GetBValue(Color);
    for (int y = 0; y < img.height(); ++y) {
        QRgb* p = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb v = p[x];
            if (!v) continue;
            // Alpha is kept and only the colours are scaled. They can only get smaller, so none
            // exceeds alpha and the pixel stays valid premultiplied data.
            p[x] = (v & 0xFF000000u) | (Mul255(qRed(v), r) << 16) | (Mul255(qGreen(v), g) << 8) | Mul255(qBlue(v), b);
        }
    }
    return img;
}

// Tinting multiplies, so a mask must be white on the GPU canvas to take any colour; black would
// stay black. On the plain canvas 0 matches the colour that a freshly installed strip is labelled
// with.
TColor StripInk() { return DibFontGpuCanvas() ? TColor(0xFFFFFF) : TColor(0); }

// A strip of Coverage (W x H bytes, rows of Stride bytes, from the top or bottom) in Color.
std::unique_ptr<QImage> StripFromCoverage(const uint8_t* Coverage, int W, int H, qsizetype Stride, bool BottomUp,
                                          TColor Color)
{
    auto img = std::make_unique<QImage>(W, H, StripFormat);
    if (img->isNull()) return nullptr;
    for (int y = 0; y < H; ++y) {
        // Stride may be larger than W; the padding at the end of a row is skipped. With BottomUp
        // and H = 20, image row 0 comes from stored row 19.
        const uint8_t* src = Coverage + qsizetype(BottomUp ? H - 1 - y : y) * Stride;
        QRgb* dst = reinterpret_cast<QRgb*>(img->scanLine(y));
        for (int x = 0; x < W; ++x) dst[x] = PremulPixel(Color, src[x]);
    }
    return img;
}

// Every pixel that is not fully transparent takes Color, its alpha kept.
void RecolorStrip(QImage& Img, TColor Color)
{
    if (Img.isNull()) return;
    // PremulPixel writes premultiplied values, so the image must be in that format before its
    // pixels are replaced.
    if (Img.format() != StripFormat) Img.convertTo(StripFormat);
    for (int y = 0; y < Img.height(); ++y) {
        QRgb* p = reinterpret_cast<QRgb*>(Img.scanLine(y));
        for (int x = 0; x < Img.width(); ++x)
            if (const uint32_t a = qAlpha(p[x])) p[x] = PremulPixel(Color, a);
    }
}

std::unique_ptr<QImage> ColoredFromAlpha(const QImage* Src, TColor Color)
{
    if (!Src || Src->isNull()) return nullptr;
    auto img = std::make_unique<QImage>(Src->size(), StripFormat);
    if (img->isNull()) return nullptr;
    // Only the alpha of the source is used, so a copy can be made from a strip of whatever colour
    // without losing edge smoothness.
    const QImage src = Src->format() == StripFormat ? *Src : Src->convertToFormat(StripFormat);
    for (int y = 0; y < src.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        QRgb* d = reinterpret_cast<QRgb*>(img->scanLine(y));
        for (int x = 0; x < src.width(); ++x) d[x] = PremulPixel(Color, qAlpha(s[x]));
    }
    return img;
}

QByteArray AlphaBytes(const QImage& Img)
{
    const QImage src = Img.format() == StripFormat ? Img : Img.convertToFormat(StripFormat);
    // Rows are packed without padding, width * height bytes in all, which is the layout
    // ReadMaskStrip expects after inflating.
    QByteArray out(qsizetype(src.width()) * src.height(), Qt::Uninitialized);
    uint8_t* d = reinterpret_cast<uint8_t*>(out.data());
    for (int y = 0; y < src.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x) *d++ = uint8_t(qAlpha(s[x]));
    }
    return out;
}

// Inflates a zlib block into exactly Expected bytes; false when it holds fewer or is damaged.
bool InflateExactly(const uint8_t* Src, qsizetype Size, qsizetype Expected, QByteArray& Out)
{
    // Expected must fit zlib's 32-bit counter; ReadMaskStrip ensures that with MaxStripPixels
    // before it calls.
    Out.resize(Expected);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(Src);
    zs.avail_in = uInt(Size);
    zs.next_out = reinterpret_cast<Bytef*>(Out.data());
    zs.avail_out = uInt(Expected);
    int rc = Z_OK;
    while (zs.avail_out > 0) {
        rc = inflate(&zs, Z_NO_FLUSH);
        // Input that ends early makes inflate report an error once it can make no more progress,
        // and that ends the loop with output space left over.
        if (rc != Z_OK) break;
    }
    // Success depends on the output being full, so a stream that ends properly but too soon is
    // refused as well.
    const bool ok = zs.avail_out == 0 && (rc == Z_OK || rc == Z_STREAM_END);
    inflateEnd(&zs);
    return ok;
}

qint64 Remaining(QIODevice& f)
{
    // A sequential device has no usable size, so only the bytes already waiting count there.
    return f.isSequential() ? f.bytesAvailable() : std::max<qint64>(0, f.size() - f.pos());
}

bool ReadExactly(QIODevice& f, void* Dst, qint64 N)
{
    // The length is tested before reading, so a short file is refused without a partial read into
    // Dst.
    if (N < 0 || Remaining(f) < N) return false;
    return ReadBytes(f, Dst, N);
}

template <class T> bool ReadValue(QIODevice& f, T& V)
{
    return Remaining(f) >= qint64(sizeof(T)) && ReadLE(f, V);
}

QString NormalizedPath(const QString& Name)
{
    QString s = Name;
    s.replace(u'\\', u'/');
    return s;
}

// A file-name stem of letters, digits, "-" and "_" only: a cache file stays in its folder.
QString SafeFileStem(const QString& Name)
{
    QString s;
    // Spaces, dots and path separators all become "_": "Big Font/2" gives "Big_Font_2". Different
    // names can therefore give the same stem, and SaveCache has to look for a free one.
    for (QChar ch : Name) s.append(ch.isLetterOrNumber() || ch == u'-' || ch == u'_' ? ch : QChar(u'_'));
    return s.isEmpty() ? QStringLiteral("font") : s;
}

enum class TFontKind { None, DibFont, DFontEx, DFontU, DFontFmx };

TFontKind PeekKind(QIODevice& f)
{
    // Nine bytes cover the longest identifier, eight letters, and its closing zero. Peeking leaves
    // the position at the start, so the caller can then read the header whole, identifier
    // included.
    const QByteArray id = f.peek(9);
    const QByteArray text = id.left(id.indexOf('\0') < 0 ? id.size() : id.indexOf('\0'));
    if (text == "DFONTFMX") return TFontKind::DFontFmx;
    if (text == "DFONTU") return TFontKind::DFontU;
    if (text == "DFONTEX") return TFontKind::DFontEx;
    if (text == "DibFont") return TFontKind::DibFont;
    return TFontKind::None;
}

int OldHeaderSize(TFontKind Kind)
{
    // The sizes follow from the offsets in ConvertOldHeader: 152 + 224 * 6 = 1496; 156 + 224 * 6 +
    // 1 channel byte = 1501; 156 + 256 * 8 + 256 bytes of accents + 1 = 2461.
    switch (Kind) {
    case TFontKind::DibFont: return 1496;
    case TFontKind::DFontEx: return 1501;
    case TFontKind::DFontU: return 2461;
    default: return 0;
    }
}

template <class T> T At(const uint8_t* p, int Offset)
{
    T v;
    // Fields lie at odd offsets too, so the value is copied out rather than read through a cast
    // pointer.
    std::memcpy(&v, p + Offset, sizeof(T));
    return v;
}

// Converts an older header (Kind 1..3, its bytes in B) into a 4.0 header.
void ConvertOldHeader(TFontKind Kind, const uint8_t* B, TDibFontFileHeader& H)
{
    // Clearing first matters: fields that the older form lacks, such as bearings and accents, stay
    // 0, and a name shorter than 128 characters stays terminated.
    H = TDibFontFileHeader{};
    std::memcpy(H.dfIdentifier, "DFONTFMX", 9);
    H.dfVersion = DibFontVersion;
    const int nameAt = Kind == TFontKind::DibFont ? 9 : 13;
    const int base = Kind == TFontKind::DibFont ? 138 : 142; // size, then height, baseline, leading, width
    // The old name has one byte per character, widened here to the same code, so it reads as
    // Latin-1.
    for (int i = 0; i < 128 && B[nameAt + i]; ++i) H.dfName[i] = char16_t(B[nameAt + i]);
    H.dfSize = At<uint32_t>(B, base);
    H.dfHeight = At<int16_t>(B, base + 4);
    H.dfBaseline = At<int16_t>(B, base + 6);
    H.dfExternalLeading = At<int16_t>(B, base + 8);
    H.dfMaxWidth = At<uint32_t>(B, base + 10);
    const int table = base + 14;
    if (Kind == TFontKind::DFontU) {
        for (int i = 0; i < 256; ++i) {
            const uint8_t* e = B + table + 8 * i;
            H.dfTable[i].Left = At<uint16_t>(e, 0);
            H.dfTable[i].Width = At<uint16_t>(e, 4);
            // Bearings are signed bytes: 0xFE means -2, not 254.
            H.dfTable[i].LeftBearing = float(int8_t(e[6]));
            H.dfTable[i].RightBearing = float(int8_t(e[7]));
        }
        std::memcpy(H.dfAccents, B + 2204, sizeof(H.dfAccents));
        H.dfChannels = B[2460];
    } else {
        // These forms hold 224 glyphs. Entries 224..255 keep width 0 and get a substitute glyph in
        // InstallParsed unless Designing is set.
        for (int i = 0; i < 224; ++i) {
            const uint8_t* e = B + table + 6 * i;
            H.dfTable[i].Left = At<uint16_t>(e, 0);
            H.dfTable[i].Width = At<uint16_t>(e, 4);
        }
        // The oldest form has no channel byte and gets 0. LoadInternal throws for that value,
        // while GetFontname can still read the name.
        H.dfChannels = Kind == TFontKind::DFontEx ? B[1500] : 0;
    }
}

// The strip size a header's glyphs can address: the furthest a 16-bit left reaches with the widest
// glyph, and the lowest glyph's top plus the font's height.
QSize AddressedStrip(const TDibFontFileHeader& H)
{
    int widest = 0, bottom = 0;
    for (const auto& g : H.dfTable) {
        // A glyph without width draws nothing and must not widen the limit. If all are like that
        // the size is 0 x 0, and ReadMaskStrip refuses every stored strip.
        if (g.Width == 0) continue;
        widest = std::max(widest, int(g.Width));
        bottom = std::max(bottom, int(g.Top) + std::max(0, int(H.dfHeight)));
    }
    return QSize(widest ? 0xFFFF + widest : 0, bottom);
}

// A mask strip of the 4.0 form; false when it is cut short or damaged, or larger than the glyphs of
// the header can address. No strip for P = 0.
bool ReadMaskStrip(QIODevice& f, const TDibFontFileHeader& H, std::unique_ptr<QImage>& Out)
{
    Out.reset();
    uint32_t packed = 0;
    if (!ReadValue(f, packed)) return false;
    if (packed == 0) return true;
    int32_t w = 0, h = 0;
    if (!ReadValue(f, w) || !ReadValue(f, h)) return false;
    // The product is taken in 64 bits because two large 32-bit sizes would overflow. This and the
    // next tests come before any buffer is allocated, since the sizes are read straight from the
    // file.
    if (w <= 0 || h <= 0 || int64_t(w) * h > MaxStripPixels) return false;
    const QSize addressed = AddressedStrip(H);
    if (w > addressed.width() || h > addressed.height()) return false;
    // 100 packed bytes can account for at most 100 * 1032 + 1024 = 104224 pixels; a strip that
    // claims more is refused before inflating.
    if (int64_t(w) * h > int64_t(packed) * MaxDeflateRatio + 1024) return false;
    if (Remaining(f) < qint64(packed)) return false;
    const QByteArray bytes = f.read(packed);
    if (bytes.size() != qsizetype(packed)) return false;
    QByteArray coverage;
    if (!InflateExactly(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size(), qsizetype(w) * h,
                        coverage))
        return false;
    // The file holds coverage only; the ink is chosen here for the canvas in use.
    Out = StripFromCoverage(reinterpret_cast<const uint8_t*>(coverage.constData()), w, h, w, false, StripInk());
    return Out != nullptr;
}

bool ReadColorStrip(QIODevice& f, std::unique_ptr<QImage>& Out)
{
    Out.reset();
    uint32_t n = 0;
    if (!ReadValue(f, n)) return false;
    if (n == 0) return true;
    if (Remaining(f) < qint64(n)) return false;
    const QByteArray bytes = f.read(n);
    if (bytes.size() != qsizetype(n)) return false;
    TDibObject dib(false);
    // The picture carries its own size and colours, so the limits of a mask strip are not applied
    // and no ink is put in.
    if (!dib.LoadFromBytes(bytes) || dib.IsEmpty()) return false;
    Out = std::make_unique<QImage>(dib.Image()->convertToFormat(StripFormat));
    return !Out->isNull();
}

// A strip of the older forms: dfHeight rows, bottom first, no size fields.
bool ReadOldStrip(QIODevice& f, const TDibFontFileHeader& H, std::unique_ptr<QImage>& Out)
{
    Out.reset();
    const int64_t w = H.dfMaxWidth, h = H.dfHeight;
    if (w <= 0 || h <= 0) return true; // no rows: nothing stored
    // Rows are padded to a multiple of four bytes: a width of 5 gives (40 + 31) / 32 = 2 words, so
    // 8 bytes.
    const int64_t stride = ((w * 8 + 31) / 32) * 4;
    // The pixel limit also makes the narrowing of w and h to int below lossless.
    if (w * h > MaxStripPixels || Remaining(f) < stride * h) return false;
    const QByteArray bytes = f.read(stride * h);
    if (bytes.size() != stride * h) return false;
    // Old strips are black on either canvas: the GPU tint leaves them black, as they always looked.
    Out = StripFromCoverage(reinterpret_cast<const uint8_t*>(bytes.constData()), int(w), int(h), stride, true, 0);
    return Out != nullptr;
}

bool WriteMaskStrip(QByteArray& Out, const QImage& Img)
{
    const QByteArray alpha = AlphaBytes(Img);
    QByteArray packed;
    if (ZCompressBuffer(alpha.constData(), alpha.size(), packed) <= 0) return false;
    TByteWriter w(Out);
    // Packed size, width, height, then the bytes: the order in which ReadMaskStrip takes them.
    w.Put<uint32_t>(uint32_t(packed.size()));
    w.Put<int32_t>(Img.width());
    w.Put<int32_t>(Img.height());
    w.Write(packed);
    return true;
}

bool WriteColorStrip(QByteArray& Out, const QImage& Img)
{
    TDibObject dib(false);
    dib.AssignBitmap(new QImage(Img.convertToFormat(StripFormat)), true);
    const QByteArray bytes = dib.SaveDexToBytes(100); // PNG: the colours come back unchanged
    if (bytes.isEmpty()) return false;
    TByteWriter w(Out);
    w.Put<uint32_t>(uint32_t(bytes.size()));
    w.Write(bytes);
    return true;
}

std::unique_ptr<QImage> StripFromPicture(const QString& AName)
{
    QImage pic(NormalizedPath(AName));
    if (pic.isNull()) return nullptr;
    // Unpremultiplied form keeps the red values as painted; premultiplied ones would be lowered by
    // the picture's own alpha.
    pic.convertTo(QImage::Format_ARGB32);
    if (pic.isNull()) return nullptr;
    auto img = std::make_unique<QImage>(pic.size(), StripFormat);
    if (img->isNull()) return nullptr;
    // Black ink on either canvas, like the strips of the old font files.
    for (int y = 0; y < pic.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(pic.constScanLine(y));
        QRgb* d = reinterpret_cast<QRgb*>(img->scanLine(y));
        // The red channel serves as coverage: white becomes fully opaque ink, black becomes
        // transparent. The alpha of the picture plays no part.
        for (int x = 0; x < pic.width(); ++x) d[x] = PremulPixel(0, qRed(s[x]));
    }
    return img;
}

} // namespace

// ---- colour items ----------------------------------------------------------------------------------

TDibFontColorItem::TDibFontColorItem(TColor AColor, std::unique_ptr<QImage> ABitmap)
    : FColor(AColor), FBitmap(std::move(ABitmap))
{
}

// A parked copy belongs to its item, so dropping the item while its pixels are on disk also
// deletes the file.
TDibFontColorItem::~TDibFontColorItem()
{
    if (!FCacheFile.isEmpty() && QFile::exists(FCacheFile)) QFile::remove(FCacheFile);
}

void TDibFontColorItem::RebuildFrom(const QImage* AFontImg) { FBitmap = ColoredFromAlpha(AFontImg, FColor); }

void TDibFontColorItem::SaveCache(const QString& APath)
{
    if (!FBitmap || FBitmap->isNull()) return;
    const QDir dir(NormalizedPath(APath));
    const QString stem = SafeFileStem(SpecName);
    // Fonts of the same name and height park in the same folder: take the first free name.
    QString file;
    for (int i = 0; i < 1000 && file.isEmpty(); ++i) {
        const QString candidate = dir.filePath(i == 0 ? stem + ".png" : stem + "-" + QString::number(i) + ".png");
        if (!QFile::exists(candidate)) file = candidate;
    }
    // The pixels in memory are given up only after the file was written; if no name is free or
    // saving fails, the item simply stays in memory.
    if (file.isEmpty() || !FBitmap->save(file, "PNG")) return;
    FCacheFile = file;
    FBitmap.reset();
}

void TDibFontColorItem::LoadCache(const QString& APath)
{
    if (FBitmap) return;
    const QDir dir(NormalizedPath(APath));
    QString file = FCacheFile;
    // The remembered file counts only when it lies in the folder asked for; otherwise the plain
    // name without a number is tried there.
    if (file.isEmpty() || QFileInfo(file).absoluteDir() != QDir(dir.absolutePath()))
        file = dir.filePath(SafeFileStem(SpecName) + ".png");
    if (!QFile::exists(file)) return;
    QImage img(file);
    if (!img.isNull()) {
        // A PNG may load in another pixel format, while the strip code works on premultiplied
        // pixels.
        img.convertTo(StripFormat);
        FBitmap = std::make_unique<QImage>(std::move(img));
    }
    QFile::remove(file);
    FCacheFile.clear();
}

// ---- the font --------------------------------------------------------------------------------------

struct TDibFont::TParsedFont {
    // Holds everything read from a font until it is known to be complete, so that a failed reload
    // leaves the font in use as it was.
    TDibFontFileHeader Header{};
    bool Old = false;
    std::unique_ptr<QImage> Glyph, Outline, Shadow;
};

// New fonts point at one shared DefaultJustificationInfo, so a change to that object reaches each
// font that still points there.
TDibFont::TDibFont() : JustificationInfo(&DefaultJustificationInfo) {}

TDibFont::~TDibFont() = default;

// Null when no item is selected, and also while the selected item's pixels are parked on disk.
QImage* TDibFont::FontBitmap() const
{
    return FFontItem >= 0 && FFontItem < int(FColorItems.size()) ? FColorItems[size_t(FFontItem)]->Bitmap() : nullptr;
}

TDibFontColorItem* TDibFont::ColorItem(int Index) const
{
    return Index >= 0 && Index < int(FColorItems.size()) ? FColorItems[size_t(Index)].get() : nullptr;
}

QString TDibFont::FontName() const
{
    int n = 0;
    while (n < 128 && FHeader.dfName[n]) ++n;
    // A name that fills all 128 places has no closing zero, hence the count instead of reading to
    // a terminator.
    return QString::fromUtf16(FHeader.dfName, n);
}

QString TDibFont::DibFontSpecName() const
{
    // "Big Font" with height 20 gives "BigFont-20"; the names of cache files are built on this.
    QString name = FontName();
    name.remove(u' ');
    return name + "-" + QString::number(FHeader.dfHeight);
}

void TDibFont::ReleaseStrips()
{
    FOImg.reset();
    FSImg.reset();
    // Dropping the items also deletes the files of those that are parked. The index must go to -1
    // with them, as FontBitmap looks it up in this list.
    FColorItems.clear();
    FFontItem = -1;
    FTints.clear();
    FPhaseStrips.clear();
}

void TDibFont::AddColorItem(TColor AColor, std::unique_ptr<QImage> ABitmap)
{
    // With an item present the bitmap passed in is dropped here, so a caller that wants to replace
    // the strip must empty the list first, as SetFontImage and ReleaseStrips do.
    if (DibFontGpuCanvas() && !FColorItems.empty()) {
        // The GPU canvas colours while drawing: one item, no recoloured copies.
        FColorItems.front()->SpecName = DibFontSpecName() + "-" + QString::number(FColorItems.size());
        return;
    }
    auto item = std::make_unique<TDibFontColorItem>(AColor, std::move(ABitmap));
    // On the plain canvas every item gets a name of its own, so that parked copies do not
    // overwrite each other.
    item->SpecName = DibFontSpecName() + "-"
        + QString::number(DibFontGpuCanvas() ? int(FColorItems.size()) + 1 : ++FCacheSerial);
    FColorItems.push_back(std::move(item));
}

bool TDibFont::LoadFromStream(QIODevice& f) { return LoadInternal(f, false); }

bool TDibFont::ReloadFromStream(QIODevice& f) { return LoadInternal(f, true); }

bool TDibFont::LoadFromFile(const QString& AFile)
{
    QFile file(NormalizedPath(AFile));
    if (!file.open(QIODevice::ReadOnly)) return false;
    return LoadFromStream(file);
}

bool TDibFont::LoadInternal(QIODevice& f, bool AReload)
{
    DibFontGpuCanvas(); // worked out once, before the first strip is made
    // A plain load gives up the old strips before it looks at the data, so the font is empty after
    // a failure. A reload keeps them until everything has been read.
    if (!AReload) ReleaseStrips();

    const TFontKind kind = PeekKind(f);
    if (kind == TFontKind::None) return false;

    TParsedFont p;
    p.Old = kind != TFontKind::DFontFmx;
    if (kind == TFontKind::DFontFmx) {
        if (!ReadExactly(f, &p.Header, sizeof(p.Header))) return false;
    } else {
        QByteArray bytes(OldHeaderSize(kind), Qt::Uninitialized);
        if (!ReadExactly(f, bytes.data(), bytes.size())) return false;
        ConvertOldHeader(kind, reinterpret_cast<const uint8_t*>(bytes.constData()), p.Header);
    }
    // A channel byte of 0 or 1 throws, while other unusable data makes the load return false;
    // callers have to handle both.
    if (p.Header.dfChannels < 2) throw EDibFontError();

    const uint8_t ch = p.Header.dfChannels;
    bool ok;
    // The strips follow each other in the stream as glyph, outline, shadow, and a channel bit says
    // whether each of the last two is there. Reading in another order or skipping a stored strip
    // would misplace all that follows.
    if (p.Old) {
        ok = ReadOldStrip(f, p.Header, p.Glyph) && (!(ch & dfcOutline) || ReadOldStrip(f, p.Header, p.Outline))
            && (!(ch & dfcShadow) || ReadOldStrip(f, p.Header, p.Shadow));
    } else {
        const TDibFontFileHeader& h = p.Header;
        ok = ((ch & dfcColorStrip) ? ReadColorStrip(f, p.Glyph) : ReadMaskStrip(f, h, p.Glyph))
            && (!(ch & dfcOutline) || ReadMaskStrip(f, h, p.Outline))
            && (!(ch & dfcShadow) || ReadMaskStrip(f, h, p.Shadow));
    }
    if (!ok) {
        // Cut short or damaged: no strip of it is trusted.
        if (!AReload) ReleaseStrips();
        return false;
    }

    if (AReload) {
        ReleaseStrips();
        // The new glyph strip is labelled with colour 0, so the remembered colours start from 0
        // again. This must come before InstallParsed, which repaints outline and shadow with them.
        FColor = FOutlineColor = FShadowColor = 0;
    }
    InstallParsed(p);
    // Tells SetFontColor that the strip may be repainted in place, as no other colour depends on
    // it yet.
    if (!AReload) FFirstTime = true;
    return true;
}

void TDibFont::InstallParsed(TParsedFont& P)
{
    FHeader = P.Header;
    FOldVersion = P.Old;
    SpecialFontWithAlpha = FHeader.dfChannels & dfcColorStrip;
    if (P.Glyph) {
        // This relies on the list being empty: on the GPU canvas AddColorItem would otherwise drop
        // the new strip.
        AddColorItem(0, std::move(P.Glyph));
        FFontItem = 0;
    }
    FOImg = std::move(P.Outline);
    FSImg = std::move(P.Shadow);
    // Outline and shadow have one strip each, so the colours set earlier are painted into them
    // now. On the GPU canvas they keep their ink and are coloured by a tint.
    if (!DibFontGpuCanvas()) {
        if (FOImg) RecolorStrip(*FOImg, FOutlineColor);
        if (FSImg) RecolorStrip(*FSImg, FShadowColor);
    }

    if (!Designing) {
        // Glyph 0, the space, is the last resort when neither the default nor the question glyph
        // has a width.
        int def = 0;
        if (FHeader.dfTable[DefaultGlyph].Width != 0) def = DefaultGlyph;
        else if (FHeader.dfTable[QuestionGlyph].Width != 0) def = QuestionGlyph;
        // Every empty entry gets this glyph, so drawing needs no test for missing ones. The change
        // is made in FHeader and so is also saved; with Designing set the empty entries stay
        // visible as such.
        const TDibFontGlyph fill = FHeader.dfTable[def];
        for (auto& e : FHeader.dfTable)
            if (e.Width == 0) e = fill;
    }

    tmAscent = 0;
    // The smallest accent offset, but not above 0: offsets of -7, -4 and 2 give -7.
    for (const auto& a : FHeader.dfAccents) tmAscent = std::min<int32_t>(tmAscent, a.dy);
}

// Reads just the header and makes no strip, so it is cheap for listing fonts; the stream is left
// behind the header.
QString TDibFont::GetFontname(QIODevice& f)
{
    const TFontKind kind = PeekKind(f);
    if (kind == TFontKind::None) return {};
    TDibFontFileHeader h{};
    if (kind == TFontKind::DFontFmx) {
        if (!ReadExactly(f, &h, sizeof(h))) return {};
    } else {
        QByteArray bytes(OldHeaderSize(kind), Qt::Uninitialized);
        if (!ReadExactly(f, bytes.data(), bytes.size())) return {};
        ConvertOldHeader(kind, reinterpret_cast<const uint8_t*>(bytes.constData()), h);
    }
    int n = 0;
    while (n < 128 && h.dfName[n]) ++n;
    return QString::fromUtf16(h.dfName, n);
}

bool TDibFont::SaveToFile(const QString& AName)
{
    const QImage* strip = FontBitmap();
    if (!strip || strip->isNull()) return false;
    QString name = NormalizedPath(AName);
    // An extension is added only when there is none: "Title" becomes "Title.dfu", "Title.v2" is
    // kept.
    if (QFileInfo(name).suffix().isEmpty()) name += ".dfu";
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed save leaves
    // an existing font file intact.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!SaveToStream(file)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool TDibFont::SaveToStream(QIODevice& f)
{
    const QImage* strip = FontBitmap();
    if (!strip || strip->isNull()) return false;
    const bool outline = FOImg && !FOImg->isNull();
    const bool shadow = FSImg && !FSImg->isNull();
    // Works on a copy: saving writes the current form even for a font loaded from an older one,
    // and FHeader keeps its values.
    TDibFontFileHeader h = FHeader;
    std::memset(h.dfIdentifier, 0, sizeof(h.dfIdentifier));
    std::memcpy(h.dfIdentifier, DibFontIdentifier, 8);
    h.dfVersion = DibFontVersion;
    // The flags are taken from the strips actually present, so that the loader finds exactly the
    // blocks written below.
    h.dfChannels = uint8_t(dfcReadable | (SpecialFontWithAlpha ? dfcColorStrip : 0) | (outline ? dfcOutline : 0)
                           | (shadow ? dfcShadow : 0));

    // The font is put together in memory first; if packing a strip fails, nothing has reached the
    // device yet.
    QByteArray bytes(reinterpret_cast<const char*>(&h), sizeof(h));
    // A colour strip is stored as a DEX image, so that the whole font comes back.
    if (!(SpecialFontWithAlpha ? WriteColorStrip(bytes, *strip) : WriteMaskStrip(bytes, *strip))) return false;
    if (outline && !WriteMaskStrip(bytes, *FOImg)) return false;
    if (shadow && !WriteMaskStrip(bytes, *FSImg)) return false;
    return f.write(bytes) == bytes.size();
}

// ---- strips and colours ----------------------------------------------------------------------------

const QImage& TDibFont::Tinted(const QImage& Strip, TColor Color) const
{
    if ((Color & 0xFFFFFF) == 0xFFFFFF) return Strip; // white is no tint
    // Qt gives an image a new key when its pixels change, so a tint made before a recolouring is
    // not mistaken for the current one.
    const qint64 key = Strip.cacheKey();
    for (auto& t : FTints)
        if (t.SourceKey == key && t.Color == Color) {
            t.LastUse = ++FTintClock;
            return t.Image;
        }
    TTintedStrip* slot;
    FTints.reserve(MaxTintedStrips); // references handed out stay valid while slots are added
    if (FTints.size() < MaxTintedStrips) {
        slot = &FTints.emplace_back();
    } else {
        // With all slots taken, the one unused for longest gets the new tint. A reference returned
        // earlier for that slot then shows the new image, so results should not be kept across
        // many calls.
        slot = &*std::min_element(FTints.begin(), FTints.end(),
                                  [](const TTintedStrip& a, const TTintedStrip& b) { return a.LastUse < b.LastUse; });
    }
    slot->SourceKey = key;
    slot->Color = Color;
    slot->Image = TintStrip(Strip, Color);
    slot->LastUse = ++FTintClock;
    return slot->Image;
}

void TDibFont::SetOutlineBitmap(std::unique_ptr<QImage> Value)
{
    // The font takes ownership, and null removes the outline. The tints go too, since they may
    // belong to the strip just replaced.
    FOImg = std::move(Value);
    FTints.clear();
}

void TDibFont::SetShadowBitmap(std::unique_ptr<QImage> Value)
{
    FSImg = std::move(Value);
    FTints.clear();
}

void TDibFont::SetFontImage(std::unique_ptr<QImage> bm)
{
    // The list is emptied first because AddColorItem on the GPU canvas ignores a bitmap while an
    // item exists. Null leaves the font without a glyph strip.
    FColorItems.clear();
    FFontItem = -1;
    FTints.clear();
    if (bm) {
        AddColorItem(0, std::move(bm));
        FFontItem = 0;
    }
}

void TDibFont::LoadFontImage(const QString& AName)
{
    SetFontImage(StripFromPicture(AName));
    // A strip made from a picture is pure coverage, so the font turns into a mask font and the
    // colour strip flag is left out below.
    SpecialFontWithAlpha = false;
    FHeader.dfChannels = uint8_t(dfcReadable | (FOImg ? dfcOutline : 0) | (FSImg ? dfcShadow : 0));
}

void TDibFont::LoadOutlineImage(const QString& AName)
{
    SetOutlineBitmap(StripFromPicture(AName));
    FHeader.dfChannels = uint8_t(dfcReadable | (FOImg ? dfcOutline : 0) | (FSImg ? dfcShadow : 0));
}

void TDibFont::LoadShadowImage(const QString& AName)
{
    SetShadowBitmap(StripFromPicture(AName));
    FHeader.dfChannels = uint8_t(dfcReadable | (FOImg ? dfcOutline : 0) | (FSImg ? dfcShadow : 0));
}

void TDibFont::SetFontColor(TColor Value)
{
    if (Value == FColor) {
        // Even an unchanged colour ends the first-time state: the strip now counts as used in that
        // colour, and later colours get copies.
        FFirstTime = false;
        return;
    }
    FColor = Value;
    // Only the value is stored here: a colour strip keeps its own colours, and the GPU canvas
    // applies the colour as a tint.
    if (SpecialFontWithAlpha || DibFontGpuCanvas()) return;
    if (FFirstTime) {
        // The first colour after a load is painted into the only strip, which saves a copy in
        // black that may not be needed. The label is changed with it, so that the search below can
        // find it.
        if (QImage* img = FontBitmap()) RecolorStrip(*img, Value);
        if (!FColorItems.empty()) FColorItems.front()->SetColor(Value);
    } else {
        int found = -1;
        for (size_t i = 0; i < FColorItems.size() && found < 0; ++i)
            if (FColorItems[i]->IsColor(Value)) found = int(i);
        if (found >= 0) {
            FFontItem = found;
        } else {
            // The copy is made before the oldest item is erased, because the front item is its
            // source. When that item's pixels are parked there is nothing to copy, and the font
            // has no selected strip.
            std::unique_ptr<QImage> copy = FColorItems.empty() ? nullptr : ColoredFromAlpha(FColorItems.front()->Bitmap(), Value);
            if (!copy) {
                FFontItem = -1;
            } else {
                // At most nine colours are kept: with nine present the front one goes and the new
                // one is appended, after which the next item serves as the source.
                if (FColorItems.size() > 8) FColorItems.erase(FColorItems.begin());
                AddColorItem(Value, std::move(copy));
                FFontItem = int(FColorItems.size()) - 1;
            }
        }
    }
    FFirstTime = false;
}

void TDibFont::SetOutlineColor(TColor Value)
{
    if (Value == FOutlineColor) return;
    FOutlineColor = Value;
    // There is a single outline strip and no copy per colour, so each change repaints it in place.
    if (!DibFontGpuCanvas() && FOImg) RecolorStrip(*FOImg, Value);
}

void TDibFont::SetShadowColor(TColor Value)
{
    if (Value == FShadowColor) return;
    FShadowColor = Value;
    if (!DibFontGpuCanvas() && FSImg) RecolorStrip(*FSImg, Value);
}

void TDibFont::SetColor(TColor AColor, TColor AOutColor)
{
    SetFontColor(AColor);
    SetOutlineColor(AOutColor);
}

void TDibFont::ChangeColor(TColor AColor)
{
    if (AColor == FColor) return;
    FColor = AColor;
    // The strip in use takes the colour on either canvas and whatever its kind; on the GPU canvas
    // the tint then applies on top of it.
    if (QImage* img = FontBitmap()) {
        RecolorStrip(*img, AColor);
        // Without the new label, SetFontColor would later pick this strip for its old colour. The
        // index is valid here because FontBitmap returned a strip for it.
        FColorItems[size_t(FFontItem)]->SetColor(AColor); // its label follows its pixels
        FTints.clear();
    }
}

void TDibFont::Clean()
{
    // The first item stays because it is the source for all later colour copies.
    if (FColorItems.size() > 1) FColorItems.erase(FColorItems.begin() + 1, FColorItems.end());
    FTints.clear();
    if (FColorItems.empty()) {
        FFontItem = -1;
        return;
    }
    FFontItem = 0;
    FColor = FColorItems.front()->Color();
}

void TDibFont::ClearCaches() { ReleaseStrips(); }

void TDibFont::SaveCaches(const QString& APath)
{
    // Each item whose file was written loses its pixels, so FontBitmap gives none for it until
    // LoadCaches is called. SaveColour copies stay listed under their colours meanwhile.
    for (auto& item : FColorItems) item->SaveCache(APath);
    FTints.clear();
}

void TDibFont::LoadCaches(const QString& APath)
{
    // Items that still have their pixels are passed over, so it may be called when only some of
    // them were parked.
    for (auto& item : FColorItems) item->LoadCache(APath);
    if (FColorItems.empty()) {
        FFontItem = -1; // nothing parked: no glyph strip
        return;
    }
    FFontItem = 0;
    FTints.clear();
}

void TDibFont::SetFontScale(float Value)
{
    FFontScale = Value;
    // FScale is always the product of the two factors, so each setter has to work it out again.
    FScale = FFontScale * FScriptScale;
}

void TDibFont::SetScripMode(int Value)
{
    // Only the sign counts: 5 becomes 1 and -3 becomes -1. Both signs use the same two-thirds
    // factor, so a font scale of 1.5 gives an FScale of about 1.
    const int mode = Value < 0 ? -1 : (Value > 0 ? 1 : 0);
    if (mode == FScripMode) return;
    FScripMode = mode;
    FScriptScale = mode != 0 ? 0.6666667f : 1.0f;
    FScale = FFontScale * FScriptScale;
}

} // namespace pimoli
