// Test fonts for the bitmap-font suites: made with the font's own writer, or old forms as raw bytes.
#pragma once

#include "core/DibFont.h"
#include "core/Stream.h"
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <cstring>
#include <functional>
#include <memory>

namespace pimoli::test {

// Switches the canvas kind fonts work with for the lifetime of the guard.
class TCanvasModeGuard {
public:
    explicit TCanvasModeGuard(bool Gpu)
    {
        SetDibFontPlatformCanvas(Gpu);
        UpdateDibFontGpuCanvas();
    }
    ~TCanvasModeGuard()
    {
        SetDibFontPlatformCanvas(true);
        UpdateDibFontGpuCanvas();
    }
};

// Glyph cells of the test fonts: a base glyph is a solid box over rows GlyphTop..Height-1 of
// its cell, a mark a solid box over rows 0..MarkRows-1, the space is empty. The outline strip
// fills the whole cell of every glyph but the space; the shadow strip equals the glyph strip.
inline constexpr int GlyphTop = 3;
inline constexpr int MarkRows = 2;

inline int DefaultTestWidth(int g)
{
    if (g == SpaceGlyph) return 5;
    if (g == 13 || g == 118 || g == 119) return 5; // "-", "–", "—"
    if (g >= 232 && g <= 236) return 4;            // tone marks
    return 10;
}

inline bool IsMarkGlyph(int g) { return g >= 232 && g <= 236; }

struct TTestFontSpec {
    QString Name = QStringLiteral("Test");
    int Height = 12;
    int Baseline = 9;
    int Leading = 0;
    uint32_t PointSize = 16;
    std::function<int(int)> Width = DefaultTestWidth;
    bool Outline = false;
    bool Shadow = false;
    bool ColorStrip = false;
};

inline int StripWidth(const TTestFontSpec& S)
{
    int w = 0;
    for (int g = 0; g < GlyphCount; ++g) w += S.Width(g);
    return w;
}

inline int GlyphLeft(const TTestFontSpec& S, int Glyph)
{
    int x = 0;
    for (int g = 0; g < Glyph; ++g) x += S.Width(g);
    return x;
}

// Coverage of the strip at (x, y): which = 0 glyph, 1 outline.
inline uint8_t TestCoverage(const TTestFontSpec& S, int Which, int x, int y)
{
    int left = 0;
    for (int g = 0; g < GlyphCount; ++g) {
        const int w = S.Width(g);
        if (x < left + w) {
            if (g == SpaceGlyph) return 0;
            if (Which == 1) return 255;
            if (IsMarkGlyph(g)) return y < MarkRows ? 255 : 0;
            return y >= GlyphTop ? 255 : 0;
        }
        left += w;
    }
    return 0;
}

inline std::unique_ptr<QImage> MaskStrip(const TTestFontSpec& S, int Which)
{
    const TColor ink = DibFontGpuCanvas() ? 0xFFFFFF : 0;
    auto img = std::make_unique<QImage>(StripWidth(S), S.Height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img->height(); ++y)
        for (int x = 0; x < img->width(); ++x) {
            const int a = TestCoverage(S, Which, x, y);
            const QColor c(GetRValue(ink), GetGValue(ink), GetBValue(ink), a);
            img->setPixel(x, y, qPremultiply(c.rgba()));
        }
    return img;
}

// A colour strip: the glyph boxes in a colour pattern, some pixels half transparent.
inline std::unique_ptr<QImage> ColorStrip(const TTestFontSpec& S)
{
    auto img = std::make_unique<QImage>(StripWidth(S), S.Height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img->height(); ++y)
        for (int x = 0; x < img->width(); ++x) {
            const int a = TestCoverage(S, 0, x, y) ? ((x + y) % 3 == 0 ? 128 : 255) : 0;
            img->setPixel(x, y, qPremultiply(qRgba((x * 7) % 256, (y * 20) % 256, 100, a)));
        }
    return img;
}

inline void FillTestHeader(const TTestFontSpec& S, TDibFontFileHeader& H)
{
    H = TDibFontFileHeader{};
    std::memcpy(H.dfIdentifier, "DFONTFMX", 9);
    H.dfVersion = DibFontVersion;
    for (int i = 0; i < S.Name.size() && i < 128; ++i) H.dfName[i] = S.Name[i].unicode();
    H.dfSize = S.PointSize;
    H.dfHeight = int16_t(S.Height);
    H.dfBaseline = int16_t(S.Baseline);
    H.dfExternalLeading = int16_t(S.Leading);
    H.dfMaxWidth = uint32_t(StripWidth(S));
    int x = 0;
    for (int g = 0; g < GlyphCount; ++g) {
        H.dfTable[g].Left = uint16_t(x);
        H.dfTable[g].Top = 0;
        H.dfTable[g].Width = uint16_t(S.Width(g));
        x += S.Width(g);
    }
    for (int i = 0; i < LetterGlyphCount; ++i) {
        H.dfAccents[i].dx = int8_t(i % 3);
        H.dfAccents[i].dy = int8_t(-(i % 4) - 1);
    }
    H.dfChannels = uint8_t(dfcReadable | (S.ColorStrip ? dfcColorStrip : 0) | (S.Outline ? dfcOutline : 0)
                           | (S.Shadow ? dfcShadow : 0));
}

// A font made in memory, as a font designer's tool makes one.
inline std::unique_ptr<TDibFont> MakeFont(const TTestFontSpec& S = {})
{
    auto f = std::make_unique<TDibFont>();
    FillTestHeader(S, f->Header());
    f->SetFontImage(S.ColorStrip ? ColorStrip(S) : MaskStrip(S, 0));
    f->SpecialFontWithAlpha = S.ColorStrip;
    if (S.Outline) f->SetOutlineBitmap(MaskStrip(S, 1));
    if (S.Shadow) f->SetShadowBitmap(MaskStrip(S, 0));
    return f;
}

inline QByteArray SaveFontBytes(TDibFont& F)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    if (!F.SaveToStream(buf)) return {};
    return out;
}

inline QByteArray FontFileBytes(const TTestFontSpec& S = {})
{
    auto f = MakeFont(S);
    return SaveFontBytes(*f);
}

inline bool LoadFontBytes(TDibFont& F, const QByteArray& Bytes)
{
    QBuffer buf;
    buf.setData(Bytes);
    buf.open(QIODevice::ReadOnly);
    return F.LoadFromStream(buf);
}

// A loaded test font (from the writer's bytes, so that loading rules apply).
inline std::unique_ptr<TDibFont> LoadedFont(const TTestFontSpec& S = {})
{
    auto f = std::make_unique<TDibFont>();
    if (!LoadFontBytes(*f, FontFileBytes(S))) return nullptr;
    return f;
}

// Raw bytes of the older forms: kind 1 "DibFont", 2 "DFONTEX", 3 "DFONTU". Entries 224..255 of
// kind 3 are given too; kinds 1 and 2 store glyphs 0..223.
inline QByteArray OldFontBytes(int Kind, const TTestFontSpec& S, uint8_t Channels)
{
    QByteArray out;
    TByteWriter w(out);
    const char* id = Kind == 1 ? "DibFont" : Kind == 2 ? "DFONTEX" : "DFONTU";
    char idField[9] = {};
    std::strncpy(idField, id, 8);
    w.Write(idField, 9);
    if (Kind != 1) w.Fill(0xEE, 4); // unused
    char name[129] = {};
    const QByteArray n = S.Name.toLatin1();
    std::memcpy(name, n.constData(), std::min<size_t>(size_t(n.size()), 128));
    w.Write(name, 129);
    w.Put<uint32_t>(S.PointSize);
    w.Put<int16_t>(int16_t(S.Height));
    w.Put<int16_t>(int16_t(S.Baseline));
    w.Put<int16_t>(int16_t(S.Leading));
    const int stripWidth = StripWidth(S);
    w.Put<uint32_t>(uint32_t(stripWidth));
    const int entries = Kind == 3 ? 256 : 224;
    int x = 0;
    for (int g = 0; g < entries; ++g) {
        w.Put<uint16_t>(uint16_t(x));
        w.Put<uint16_t>(0xABCD); // unused
        w.Put<uint16_t>(uint16_t(S.Width(g)));
        if (Kind == 3) {
            w.Put<int8_t>(int8_t(g % 3));       // left bearing
            w.Put<int8_t>(int8_t(-(g % 2)));    // right bearing
        }
        x += S.Width(g);
    }
    if (Kind == 3)
        for (int i = 0; i < LetterGlyphCount; ++i) {
            w.Put<int8_t>(int8_t(i % 5));
            w.Put<int8_t>(int8_t(-(i % 7)));
        }
    if (Kind != 1) w.Put<uint8_t>(Channels);
    // Strips, bottom row first, rows padded to 4 bytes.
    const int stride = ((stripWidth * 8 + 31) / 32) * 4;
    auto strip = [&](int Which) {
        for (int y = S.Height - 1; y >= 0; --y) {
            for (int xx = 0; xx < stride; ++xx)
                w.Put<uint8_t>(xx < stripWidth ? TestCoverage(S, Which, xx, y) : 0x55);
        }
    };
    strip(0);
    if (Channels & dfcOutline) strip(1);
    if (Channels & dfcShadow) strip(0);
    return out;
}

inline QImage Canvas(int W, int H, QRgb Fill = 0)
{
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(Fill);
    return img;
}

} // namespace pimoli::test
