// Shared helper routines.
#include "core/GeneralTypes.h"
#include "core/WorkLimits.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QStyleHints>
#include <algorithm>
#include <cmath>
#include <limits>
#include <zlib.h>

namespace pimoli {

// The smaller magnitude sets the tolerance: 10000 and 10000.5 differ by 0.5 against a tolerance of
// 1, so they are equal. Near zero the fixed 1e-4 takes over. A NaN equals nothing, itself
// included, because its difference fails the comparison.
bool SameSingle(float A, float B)
{
    const double eps = std::max(std::min(std::fabs(double(A)), std::fabs(double(B))) * 1e-4, 1e-4);
    return std::fabs(double(A) - double(B)) <= eps;
}

int RoundInt(double Value) { return RoundBounded<int>(Value); }

QRect BoundedRect(const QRectF& R)
{
    // NaN is tested before the clamp, which would let it through: both of its comparisons are
    // false.
    auto held = [](double V) {
        constexpr double limit = double(1 << 30);
        return std::isnan(V) ? 0.0 : std::clamp(V, -limit, limit);
    };
    const double x = held(R.x()), y = held(R.y()), w = held(R.width()), h = held(R.height());
    // QRectF::toRect's rounding on the held values.
    const int nx = qRound(x), ny = qRound(y);
    // Half of what rounding took from the origin goes into the size before that is rounded. With x
    // 0.4 and width 1.4 the left edge is 0 and the width qRound(1.6) = 2, where the width alone
    // would give 1.
    return QRect(nx, ny, qRound(w + (x - nx) / 2), qRound(h + (y - ny) / 2));
}

float ScreenScale()
{
    // The first call fixes the value for the life of the process, so it must come after the
    // QGuiApplication exists; an earlier call keeps 1.0.
    static const float scale = [] {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 1.0f;
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? float(screen->devicePixelRatio()) : 1.0f;
    }();
    return scale;
}

bool HasTouchTracking()
{
    // Touch tracking is the scrolling behaviour of touch platforms; a desktop session has none.
    static const bool tracking = [] {
        // The platform name belongs to a GUI application; under a plain QCoreApplication, or none,
        // the answer is false and stays so.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
        const QString platform = QGuiApplication::platformName();
        return platform == QLatin1String("android") || platform == QLatin1String("ios");
    }();
    return tracking;
}

// ---- colours ---------------------------------------------------------------------------------

void ColorToHLS(TColor Color, int& H, int& L, int& S)
{
    // Hue, lightness and saturation all run on a 0..255 scale. Hue is a circle of 255 steps with
    // red at 0, green at 85 and blue at 170, so a sixth of the circle is 42.5.
    const int R = GetRValue(Color), G = GetGValue(Color), B = GetBValue(Color);
    const int Max = std::max({R, G, B}), Min = std::min({R, G, B});
    L = RoundInt(((Max + Min) * 255.0 + 255.0) / 510.0);
    if (Max == Min) {
        S = 0;
        // A grey has no hue; 170 marks it, and HLSToColor looks for that value when S is 0.
        H = 170;
    } else {
        const double D = Max - Min;
        if (L <= 128)
            S = RoundInt((D * 255.0 + (Max + Min) / 2.0) / double(Max + Min));
        else
            S = RoundInt((D * 255.0 + (510.0 - Max - Min) / 2.0) / (510.0 - Max - Min));
        // Each term is a channel's distance below the maximum, scaled to 0..43. The largest
        // channel picks the base hue and the other two shift it. Magenta (255, 0, 255) has Bd 0
        // and Gd 43, so H is -43 and wraps to 212.
        const int Rd = RoundInt(((Max - R) * 42.5 + D / 2.0) / D);
        const int Gd = RoundInt(((Max - G) * 42.5 + D / 2.0) / D);
        const int Bd = RoundInt(((Max - B) * 42.5 + D / 2.0) / D);
        if (R == Max) H = Bd - Gd;
        else if (G == Max) H = 85 + Rd - Bd;
        else H = 170 + Gd - Rd;
        if (H < 0) H += 255;
        if (H > 255) H -= 255;
    }
    // The rounding terms can reach 256: pure red gives a saturation of 255.5, which rounds to 256,
    // and white does the same for lightness.
    S = std::min(S, 255);
    L = std::min(L, 255);
}

// One channel's curve round the hue circle: it climbs from N1 to N2 over the first sixth, holds N2
// to 127, falls back by 170 and stays at N1. With N1 0, N2 255 and Hue 20 the ramp gives 120.5,
// rounded to the even 120. A hue is wrapped once only, enough for the 85-step offsets HLSToColor
// adds to an H in 0..255.
int HueToRGB(int N1, int N2, int Hue)
{
    if (Hue < 0) Hue += 255;
    if (Hue > 255) Hue -= 255;
    if (Hue < 42) return RoundInt(N1 + ((N2 - N1) * double(Hue) + 21.25) / 42.5);
    if (Hue < 128) return N2;
    if (Hue < 170) return RoundInt(N1 + ((N2 - N1) * double(170 - Hue) + 21.25) / 42.5);
    return N1;
}

TColor HLSToColor(int H, int L, int S)
{
    int R, G, B;
    if (S == 0) {
        // Without saturation only the grey mark 170 yields the lightness; any other hue gives
        // black.
        R = G = B = (H == 170) ? L : 0;
    } else {
        int M2;
        if (L > 128) M2 = L + S - RoundInt((L * double(S) + 127.5) / 255.0);
        else M2 = RoundInt((L * double(S + 255) + 127.5) / 255.0);
        // M2 is the highest channel level and M1 its mirror image below L, so the two average to
        // L.
        const int M1 = 2 * L - M2;
        R = RoundInt((HueToRGB(M1, M2, H + 85) * 255.0 + 127.5) / 255.0);
        G = RoundInt((HueToRGB(M1, M2, H) * 255.0 + 127.5) / 255.0);
        B = RoundInt((HueToRGB(M1, M2, H - 85) * 255.0 + 127.5) / 255.0);
    }
    // The clamp comes before MakeRGB, which keeps only the low byte. H 0, L 128, S 255 gives M2 =
    // 256 and R = 256, which would wrap to 0 instead of 255.
    return MakeRGB(std::clamp(R, 0, 255), std::clamp(G, 0, 255), std::clamp(B, 0, 255));
}

int ColorLightness(TColor Color)
{
    int H, L, S;
    ColorToHLS(Color, H, L, S);
    return L;
}

// Only lightness moves; hue, saturation and the alpha byte are kept. Red sits in bits 16 to 23
// here but in the low byte of a TColor, hence the repacking on the way in and out.
TAlphaColor ChangeLightness(TAlphaColor Color, int Delta)
{
    const TColor rgb = MakeRGB(int((Color >> 16) & 0xFF), int((Color >> 8) & 0xFF), int(Color & 0xFF));
    int H, L, S;
    ColorToHLS(rgb, H, L, S);
    L = std::clamp(L + Delta, 0, 255);
    return (Color & 0xFF000000u) | (ColorToAlphaColor(HLSToColor(H, L, S)) & 0x00FFFFFFu);
}

// Lower-case digits count as 0 like any other character, so callers convert to upper case first.
int HexDigitValue(QChar Ch)
{
    const char16_t c = Ch.unicode();
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return 0;
}

uint8_t HexPairToByte(const QString& Text)
{
    const QString up = Text.toUpper();
    const int hi = up.size() > 0 ? HexDigitValue(up[0]) : 0;
    const int lo = up.size() > 1 ? HexDigitValue(up[1]) : 0;
    return uint8_t(hi * 16 + lo);
}

TColor HexTextToColor(const QString& Text)
{
    if (Text.size() <= 1) return 0;
    QString t = Text;
    // Either prefix is dropped and the digits are still read red first. Short text is padded on
    // the left: "#F00" becomes "000F00", which is green 15, not red. Digits past the sixth are
    // ignored.
    if (t[0] == u'#' || t[0] == u'$') t.remove(0, 1);
    while (t.size() < 6) t.prepend(u'0');
    t = t.toUpper();
    return MakeRGB(HexPairToByte(t.mid(0, 2)), HexPairToByte(t.mid(2, 2)), HexPairToByte(t.mid(4, 2)));
}

QString ColorToHexText(TColor Color)
{
    const QString hex = QStringLiteral("$") + QString::number(Color, 16).toUpper().rightJustified(6, u'0');
    // Characters 6-7, 4-5, 2-3 counted from 1: red, green, blue for a colour with high byte 0.
    return hex.mid(5, 2) + hex.mid(3, 2) + hex.mid(1, 2);
}

// ---- ANSI fields -----------------------------------------------------------------------------

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 where the code page leaves the byte undefined.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// The table is searched only for codes not returned directly, so a NUL never matches the zero
// entries of undefined bytes. The euro sign U+20AC is entry 0 and becomes byte 0x80; U+0080 itself
// has no entry and becomes "?".
char CharToAnsi(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
    for (int i = 0; i < 32; ++i)
        if (Cp1252High[i] == c) return char(0x80 + i);
    return '?';
}

QString Widen(const char* P, size_t MaxLen)
{
    if (!P) return {};
    QString out;
    // The cast to uint8_t stops a signed char from being sign-extended: byte 0xE9 must become
    // U+00E9, not U+FFE9.
    for (size_t i = 0; i < MaxLen && P[i]; ++i) out.append(QChar(char16_t(uint8_t(P[i]))));
    return out;
}

// Folds ASCII letters only; accented letters keep their case and so compare as different.
char16_t FoldAZ(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

} // namespace

QString AnsiBufferToString(const uint8_t* Field, size_t FieldSize)
{
    // The field needs no terminator: reading stops at the first NUL, at the field's end or after
    // 256 bytes, whichever comes first.
    return Widen(reinterpret_cast<const char*>(Field), std::min<size_t>(FieldSize, 256));
}

// Each UTF-16 unit gives exactly one byte, so the result is as long as Text. The buffer writers
// below rely on this for their sizes; a surrogate pair becomes two "?".
QByteArray StringToAnsi(const QString& Text)
{
    QByteArray out;
    out.reserve(Text.size());
    for (QChar ch : Text) out.append(CharToAnsi(ch.unicode()));
    return out;
}

void StringToAnsiBuffer(const QString& Text, uint8_t* Buffer, uint16_t MaxLen)
{
    QString t = Text;
    // Text after an embedded NUL is dropped before the length cut. Bytes behind the terminator
    // keep their old content, which is why StringToAnsiField clears the field first.
    const qsizetype nul = t.indexOf(QChar(0));
    if (nul >= 0) t.truncate(nul);
    t.truncate(MaxLen);
    const QByteArray bytes = StringToAnsi(t);
    std::copy(bytes.begin(), bytes.end(), Buffer);
    Buffer[bytes.size()] = 0;
}

// Nothing is cut here, so the caller must size Buffer from the text; an embedded NUL is copied
// along with the rest.
void StringToAnsiText(const QString& Text, uint8_t* Buffer)
{
    const QByteArray bytes = StringToAnsi(Text);
    std::copy(bytes.begin(), bytes.end(), Buffer);
    Buffer[bytes.size()] = 0;
}

QString PAnsiCharToString(const char* P)
{
    return Widen(P, SIZE_MAX);
}

QString Win1252ToString(const char* P)
{
    static constexpr char16_t Quotes[9] = {0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122};
    if (!P) return {};
    QString out;
    for (size_t i = 0; P[i]; ++i) {
        const uint8_t b = uint8_t(P[i]);
        // Only bytes 145 to 153 are translated, so byte 147 becomes U+201C; the others keep their
        // code as in PAnsiCharToString.
        out.append(QChar(b >= 145 && b <= 153 ? Quotes[b - 145] : char16_t(b)));
    }
    return out;
}

QString WideBufferToString(const char16_t* P, int MaxChars)
{
    if (!P) return {};
    // The count is tested before the character, so a buffer filled to MaxChars without a NUL is
    // not read past its end.
    int n = 0;
    while (n < MaxChars && P[n]) ++n;
    return QString(reinterpret_cast<const QChar*>(P), n);
}

void AnsiStrCopy(char* Dest, const char* Source)
{
    // Both pointers must be valid, and Dest must have room for Source and its NUL.
    std::strcpy(Dest, Source);
}

int AnsiStrLength(const char* P)
{
    return P ? int(std::strlen(P)) : 0;
}

bool AnsiBuffersEqual(const char* A, const char* B)
{
    return std::strcmp(A, B) == 0;
}

bool AnsiBufferEquals(const char* A, const QString& Text)
{
    // A null A equals an empty text. A is widened byte by byte, so byte 0x80 does not match a euro
    // sign in Text.
    return PAnsiCharToString(A) == Text;
}

int AnsiBufferCompareTextN(const char* A, const char* B, int MaxLen)
{
    // The result is the difference of the first unequal folded characters: "abc" against "ABD"
    // gives -1, but 0 when MaxLen is 2. A shared NUL ends the comparison, so nothing behind it is
    // read.
    for (int i = 0; i < MaxLen; ++i) {
        const char16_t a = FoldAZ(uint8_t(A[i])), b = FoldAZ(uint8_t(B[i]));
        if (a != b) return int(a) - int(b);
        if (a == 0) return 0;
    }
    return 0;
}

int AnsiBufferCompareText(const char* A, const char* B)
{
    return AnsiBufferCompareTextN(A, B, INT32_MAX);
}

// ---- zlib ------------------------------------------------------------------------------------

int ZCompressBuffer(const void* Buffer, qsizetype Size, QByteArray& Packed)
{
    // compressBound is the worst case for this size, so the output cannot run out of room; the
    // block is cut to the real length afterwards. Even an empty input packs to a few bytes, so a
    // return of 0 means failure.
    uLongf len = compressBound(uLong(Size));
    Packed.resize(qsizetype(len));
    const int rc = compress2(reinterpret_cast<Bytef*>(Packed.data()), &len, static_cast<const Bytef*>(Buffer),
                             uLong(Size), Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK) {
        Packed.clear();
        return 0;
    }
    Packed.resize(qsizetype(len));
    return int(len);
}

QByteArray ZDecompress(const void* Buffer, qsizetype Size)
{
    return ZDecompressWithin(Buffer, Size, MaxInflatedSize);
}

// Yields the first Count inflated bytes, or fewer when the stream or its input ends early. Unlike
// ZDecompressWithin it accepts a truncated stream, and stopping early means the stream's checksum
// may not have been checked.
QByteArray ZInflatePrefix(const void* Buffer, qsizetype Size, qsizetype Count)
{
    // zlib counts its input in a uInt, so a larger Size would be cut short by the cast below.
    if (!Buffer || Size <= 0 || Count <= 0 || Size > qsizetype(std::numeric_limits<uInt>::max())) return {};
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return {};
    QByteArray out(std::min(Count, MaxInflatedSize), Qt::Uninitialized);
    zs.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(Buffer));
    zs.avail_in = uInt(Size);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    int rc = Z_OK;
    while (rc == Z_OK && zs.avail_out != 0 && zs.avail_in != 0)
        rc = inflate(&zs, Z_NO_FLUSH);
    const qsizetype total = qsizetype(zs.total_out);
    inflateEnd(&zs);
    // Z_BUF_ERROR only says that no progress was possible, so the bytes produced so far are kept;
    // damaged data returns nothing.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return {};
    out.resize(total);
    return out;
}

QByteArray ZDecompressWithin(const void* Buffer, qsizetype Size, qsizetype Limit)
{
    Limit = std::min(Limit, MaxInflatedSize);
    if (!Buffer || Size <= 0 || Limit <= 0) return {};
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return {};
    zs.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(Buffer));
    zs.avail_in = uInt(Size);
    QByteArray out;
    // One byte past the limit shows a stream that would inflate beyond it.
    const qsizetype room = Limit < MaxInflatedSize ? Limit + 1 : Limit;
    // The first guess is four times the input and at least 4096 bytes, never above room: 1000
    // packed bytes start at 4096, and with a Limit of 100 at 101.
    out.resize(std::min<qsizetype>(std::max<qsizetype>(Size * 4, 4096), room));
    int rc = Z_OK;
    while (true) {
        // Growing the array may move its data, so the write position is worked out again from
        // total_out on each pass.
        zs.next_out = reinterpret_cast<Bytef*>(out.data()) + zs.total_out;
        zs.avail_out = uInt(out.size() - qsizetype(zs.total_out));
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        if (zs.avail_out == 0) {
            // A full buffer at the cap means more output is still due, so the stream is refused
            // rather than cut. Below the cap the buffer doubles and inflating resumes.
            if (out.size() >= room) { rc = Z_MEM_ERROR; break; }
            out.resize(std::min<qsizetype>(out.size() * 2, room));
        } else if (zs.avail_in == 0) {
            rc = Z_DATA_ERROR; // the input ended inside the stream
            break;
        }
    }
    const qsizetype total = qsizetype(zs.total_out);
    inflateEnd(&zs);
    // Only a stream that reached its end within Limit is returned; partial output is discarded.
    if (rc != Z_STREAM_END || total > Limit) return {};
    out.resize(total);
    return out;
}

void ZDecompressBuffer(QByteArray& Buffer)
{
    Buffer = ZDecompress(Buffer.constData(), Buffer.size());
}

// ---- picture encoding --------------------------------------------------------------------------

QByteArray BitmapToJPEGBytes(const QImage& Bitmap, uint16_t Quality)
{
    if (Bitmap.isNull()) return {};
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    // JPEG has no alpha: flatten onto black, as premultiplied pixels already are.
    const QImage rgb = Bitmap.convertToFormat(QImage::Format_RGB32);
    // A quality of 0 is encoded as 1, and anything above 100 as 100.
    if (!rgb.save(&buf, "JPEG", std::clamp<int>(Quality, 1, 100))) return {};
    return out;
}

QByteArray BitmapToPNGBytes(const QImage& Bitmap)
{
    if (Bitmap.isNull()) return {};
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    if (!Bitmap.save(&buf, "PNG")) return {};
    return out;
}

namespace {
std::unique_ptr<QBuffer> ToStream(QByteArray bytes)
{
    // A failed encoding arrives as empty bytes and becomes a null stream.
    if (bytes.isEmpty()) return nullptr;
    auto stream = std::make_unique<QBuffer>();
    stream->setData(bytes);
    stream->open(QIODevice::ReadWrite);
    // The stream is handed over positioned at its end; a caller must seek to 0 before reading.
    stream->seek(stream->size());
    return stream;
}
} // namespace

qint64 GetJPEGSize(const QImage* Bitmap, uint16_t Quality)
{
    // The size comes from a full encoding that is then thrown away, so a call costs as much as
    // making the stream.
    return Bitmap ? BitmapToJPEGBytes(*Bitmap, Quality).size() : 0;
}

qint64 GetPNGSize(const QImage* Bitmap)
{
    return Bitmap ? BitmapToPNGBytes(*Bitmap).size() : 0;
}

std::unique_ptr<QBuffer> BitmapToJPEGStream(const QImage* Bitmap, uint16_t Quality)
{
    return Bitmap ? ToStream(BitmapToJPEGBytes(*Bitmap, Quality)) : nullptr;
}

std::unique_ptr<QBuffer> BitmapToPNGStream(const QImage* Bitmap)
{
    return Bitmap ? ToStream(BitmapToPNGBytes(*Bitmap)) : nullptr;
}

// ---- other routines ----------------------------------------------------------------------------

QString IntToStrZeroPad(int Value, int Digits)
{
    // Digits is a minimum: 5 with 3 digits gives "005", while 1234 keeps all four.
    QString t = QString::number(Value);
    while (t.size() < Digits) t.prepend(u'0');
    return t;
}

QRectF ScaleRectF(const QRectF& Rect, float Factor)
{
    const qreal f = Factor;
    // Scaling the corners moves the rectangle as well as resizing it: (10, 20) sized 30 x 40 by 2
    // becomes (20, 40) sized 60 x 80.
    return QRectF(QPointF(Rect.left() * f, Rect.top() * f), QPointF(Rect.right() * f, Rect.bottom() * f));
}

QString GetAppVersionText()
{
    return QStringLiteral("%1.%2").arg(PIMOLI_VERSION_MAJOR).arg(PIMOLI_VERSION_MINOR);
}

// "3.10" gives 0x0003000A, above 0x00030009 for "3.9", so words compare in version order while
// both parts fit 16 bits. Parts after the second are ignored, a part that is not a number counts
// as 0, and text without a dot gives 0.
uint32_t VersionTextToWord(const QString& Text)
{
    const QStringList parts = Text.split(u'.');
    if (parts.size() < 2) return 0;
    bool ok = false;
    int major = parts[0].toInt(&ok);
    if (!ok) major = 0;
    int minor = parts[1].toInt(&ok);
    if (!ok) minor = 0;
    return MakeLong(uint32_t(minor), uint32_t(major));
}

uint32_t GetAppVersion()
{
    return VersionTextToWord(GetAppVersionText());
}

} // namespace pimoli
