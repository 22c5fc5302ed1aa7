// Shared helper routines: version words, colours, fixed-width ANSI fields, zlib blocks, picture
// encoding, and the process-wide screen values.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>

namespace pimoli {

// Root of the engine's polymorphic classes, so that events can name their sender.
class TObject {
public:
    virtual ~TObject() = default;
};

using TColor = uint32_t;      // $00BBGGRR
using TAlphaColor = uint32_t; // $AARRGGBB

// The system ANSI code page of stored names and texts.
inline constexpr int SystemAnsiCodePage = 1252;

// Largest block ZDecompressBuffer will produce; a stream that inflates beyond it is refused.
inline constexpr qsizetype MaxInflatedSize = qsizetype(1) << 30;

using TNotifyEvent = std::function<void(TObject* Sender)>;

// An editing control drawn on an image canvas (the scene text field): the picture it draws on,
// and its text.
class IDibCanvasControl {
public:
    virtual ~IDibCanvasControl() = default;
    virtual QImage* CanvasBitmap() = 0;
    virtual QString ControlText() const = 0;
    virtual void SetControlText(const QString& Value) = 0;
};
using TSwipeGestureEvent = std::function<void(TObject* Sender, int AStyle, float AVelocity)>;

// Process-wide values, read once on first use.
float ScreenScale();                  // the primary screen's scale; 1.0 without a screen
inline constexpr float DefaultScaleFactor = 2.0f;
bool HasTouchTracking();

// Version words: MakeLong(minor, major).
constexpr uint32_t MakeLong(uint32_t Lo, uint32_t Hi) { return ((Hi & 0xFFFF) << 16) | (Lo & 0xFFFF); }
constexpr uint32_t HiWord(uint32_t Value) { return Value >> 16; }
constexpr uint32_t LoWord(uint32_t Value) { return Value & 0xFFFF; }

// Colours.
constexpr uint8_t GetRValue(TColor Color) { return uint8_t(Color); }
constexpr uint8_t GetGValue(TColor Color) { return uint8_t(Color >> 8); }
constexpr uint8_t GetBValue(TColor Color) { return uint8_t(Color >> 16); }
constexpr TColor MakeRGB(int R, int G, int B)
{
    return TColor(uint8_t(R)) | (TColor(uint8_t(G)) << 8) | (TColor(uint8_t(B)) << 16);
}
constexpr TAlphaColor ColorToAlphaColor(TColor Color)
{
    return 0xFF000000u | (TAlphaColor(GetRValue(Color)) << 16) | (TAlphaColor(GetGValue(Color)) << 8)
        | GetBValue(Color);
}
void ColorToHLS(TColor Color, int& H, int& L, int& S);
int HueToRGB(int N1, int N2, int Hue);
TColor HLSToColor(int H, int L, int S);
int ColorLightness(TColor Color);
TAlphaColor ChangeLightness(TAlphaColor Color, int Delta);
int HexDigitValue(QChar Ch);
uint8_t HexPairToByte(const QString& Text);
TColor HexTextToColor(const QString& Text);
QString ColorToHexText(TColor Color);

// Fixed-width ANSI fields. Reading widens each byte to the character of the same code; writing
// converts through the system ANSI code page (Windows-1252), unmappable characters becoming "?".
QString AnsiBufferToString(const uint8_t* Field, size_t FieldSize);
template <size_t N> QString AnsiBufferToString(const char (&Field)[N])
{
    return AnsiBufferToString(reinterpret_cast<const uint8_t*>(Field), N);
}
template <size_t N> QString AnsiBufferToString(const uint8_t (&Field)[N]) { return AnsiBufferToString(Field, N); }
QByteArray StringToAnsi(const QString& Text);   // the code-page conversion alone
void StringToAnsiBuffer(const QString& Text, uint8_t* Buffer, uint16_t MaxLen); // Buffer holds MaxLen + 1
template <size_t N> void StringToAnsiField(const QString& Text, char (&Field)[N])
{
    static_assert(N >= 1);
    std::fill(Field, Field + N, '\0');
    StringToAnsiBuffer(Text, reinterpret_cast<uint8_t*>(Field), uint16_t(N - 1));
}
void StringToAnsiText(const QString& Text, uint8_t* Buffer);   // Buffer holds Length + 1
QString PAnsiCharToString(const char* P);
QString Win1252ToString(const char* P);
QString WideBufferToString(const char16_t* P, int MaxChars);
void AnsiStrCopy(char* Dest, const char* Source);
int AnsiStrLength(const char* P);
bool AnsiBuffersEqual(const char* A, const char* B);
bool AnsiBufferEquals(const char* A, const QString& Text);
int AnsiBufferCompareText(const char* A, const char* B);
int AnsiBufferCompareTextN(const char* A, const char* B, int MaxLen);

// Whole-block zlib. ZCompressBuffer returns the packed length; ZDecompressBuffer replaces the block
// by its inflated bytes, or by an empty block when it is not one valid zlib stream.
int ZCompressBuffer(const void* Buffer, qsizetype Size, QByteArray& Packed);
void ZDecompressBuffer(QByteArray& Buffer);
QByteArray ZDecompress(const void* Buffer, qsizetype Size); // the same, without touching the input

// Picture encoding. A null or empty image, or a failed encoding, gives 0 / null.
qint64 GetJPEGSize(const QImage* Bitmap, uint16_t Quality);
qint64 GetPNGSize(const QImage* Bitmap);
std::unique_ptr<QBuffer> BitmapToJPEGStream(const QImage* Bitmap, uint16_t Quality);
std::unique_ptr<QBuffer> BitmapToPNGStream(const QImage* Bitmap);
QByteArray BitmapToJPEGBytes(const QImage& Bitmap, uint16_t Quality); // empty on failure
QByteArray BitmapToPNGBytes(const QImage& Bitmap);

// Other routines.
QString IntToStrZeroPad(int Value, int Digits);
QRectF ScaleRectF(const QRectF& Rect, float Factor);
QString GetAppVersionText();
uint32_t GetAppVersion();
uint32_t VersionTextToWord(const QString& Text); // the rule of GetAppVersion for any text

// Round halves to the even neighbour, as every stored coordinate and size is rounded; values
// beyond the range of T are held at its ends, NaN gives 0. Every float that becomes an integer
// goes through here, so a hostile stored or computed value never converts out of range.
template <typename T> T RoundBounded(double Value)
{
    static_assert(std::is_integral_v<T>);
    if (std::isnan(Value)) return 0;
    const double r = std::nearbyint(Value);
    if (r <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (r >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return T(r);
}
int RoundInt(double Value); // RoundBounded<int>

// Equal within the default tolerance of single-precision values: a difference of at most 1e-4 of
// the smaller magnitude, and never less than 1e-4 itself.
bool SameSingle(float A, float B);

// QRectF::toRect with every edge held within +-2^30 (NaN at 0), so a rectangle made from hostile
// stored values never overflows the integer range; the same rectangle for every sane one.
QRect BoundedRect(const QRectF& R);

// A 64-bit result held to the integer range (sums of stored 32-bit values).
inline int ClampToInt(int64_t Value)
{
    return int(std::clamp<int64_t>(Value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace pimoli
