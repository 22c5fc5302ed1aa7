// Bitmap fonts drawn from a system font.
#include "core/DibFontMaker.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace pimoli {

namespace {

constexpr int Pad = 1;         // bearing pixels on either side of a glyph
constexpr int ShadowShift = 2; // the shadow's offset right and down

// The letter bases of glyphs 224..231 and the tone marks 232..236.
constexpr char16_t ExtraBases[8] = {u'Ă', u'Ơ', u'Ư', u'ă', u'ơ', u'ư', u'ı', u'đ'};
constexpr char16_t Marks[5] = {0x0301, 0x0300, 0x0309, 0x0303, 0x0323};
// The letter each mark glyph is cut from: the mark over "o".
constexpr char16_t MarkedO[5] = {u'ó', u'ò', u'ỏ', u'õ', u'ọ'};

struct TCell {
    QImage Image; // alpha is the coverage
    int Width = 0;
};

QImage Render(const QFont& F, const QString& Text, int W, int H, float Baseline)
{
    QImage img(std::max(W, 1), std::max(H, 1), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(F);
    p.setPen(Qt::white);
    p.drawText(QPointF(Pad, Baseline), Text);
    return img;
}

// True when B has ink at (X, Y) or beside it.
bool NearInk(const QImage& B, int X, int Y)
{
    for (int y = std::max(Y - 1, 0); y <= std::min(Y + 1, B.height() - 1); ++y)
        for (int x = std::max(X - 1, 0); x <= std::min(X + 1, B.width() - 1); ++x)
            if (qAlpha(B.pixel(x, y)) != 0) return true;
    return false;
}

// The pixels of A away from B's ink: a mark over or under the letter B, without the slivers
// along B's edges where the marked letter's own rendering differs a little from B's.
QImage Difference(const QImage& A, const QImage& B)
{
    QImage d(A.size(), QImage::Format_ARGB32_Premultiplied);
    d.fill(Qt::transparent);
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x) {
            const int a = qAlpha(A.pixel(x, y));
            if (a > 40 && !NearInk(B, x, y)) d.setPixel(x, y, qPremultiply(qRgba(255, 255, 255, a)));
        }
    return d;
}

QRect InkBox(const QImage& Img)
{
    QRect box;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            if (qAlpha(Img.pixel(x, y)) > 40) box |= QRect(x, y, 1, 1);
    return box;
}

int8_t ToOffset(double v) { return int8_t(std::clamp<long>(std::lround(v), -127, 127)); }

// The strip in the ink fonts keep their mask strips in: the glyphs, grown by a pixel for the
// outline, or moved by (Shift, Shift) inside their cells for the shadow (fonts draw the shadow
// strip where they draw the glyphs, so its offset is in the strip).
std::unique_ptr<QImage> Strip(const std::vector<TCell>& Cells, int H, bool Grow, int Shift = 0)
{
    int w = 0;
    for (const TCell& c : Cells) w += c.Width;
    auto strip = std::make_unique<QImage>(w, H, QImage::Format_ARGB32_Premultiplied);
    strip->fill(Qt::transparent);
    const int ink = DibFontGpuCanvas() ? 255 : 0;
    int left = 0;
    for (const TCell& c : Cells) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < c.Width; ++x) {
                int a = 0;
                for (int dy = Grow ? -1 : 0; dy <= (Grow ? 1 : 0); ++dy)
                    for (int dx = Grow ? -1 : 0; dx <= (Grow ? 1 : 0); ++dx) {
                        const int sx = x + dx - Shift, sy = y + dy - Shift;
                        if (sx >= 0 && sy >= 0 && sx < c.Image.width() && sy < c.Image.height())
                            a = std::max(a, qAlpha(c.Image.pixel(sx, sy)));
                    }
                if (a) strip->setPixel(left + x, y, qPremultiply(qRgba(ink, ink, ink, a)));
            }
        left += c.Width;
    }
    return strip;
}

} // namespace

char16_t DibFontGlyphChar(int Glyph)
{
    if (Glyph < 0 || Glyph >= GlyphCount) return 0;
    if (Glyph >= 232 && Glyph <= 236) return Marks[Glyph - 232];
    if (Glyph >= 224 && Glyph <= 231) return ExtraBases[Glyph - 224];
    if (Glyph == DefaultGlyph) return u'?';
    if (Glyph > DefaultGlyph) return 0;
    const int code = Glyph + 32;
    if (code < 128 || code > 159) return char16_t(code);
    for (int row = 102; row < LetterGlyphCount; ++row) // the Windows-1252 rows
        if (LetterGlyphTable[size_t(row)].Base == Glyph) return LetterGlyphTable[size_t(row)].Code;
    return 0;
}

std::unique_ptr<TDibFont> CreateDibFontFromSystemFont(const QFont& AFont, bool AOutline, bool AShadow)
{
    const QFontMetricsF fm(AFont);
    const float baseline = float(std::ceil(fm.ascent()));
    const int h = int(std::ceil(fm.ascent()) + std::ceil(fm.descent()));
    const int markCell = int(std::ceil(fm.horizontalAdvance(u'o'))) + 2 * Pad;

    std::vector<TCell> cells(GlyphCount);
    for (int g = 0; g < GlyphCount; ++g) {
        const char16_t ch = DibFontGlyphChar(g);
        if (!ch) continue;
        TCell& c = cells[size_t(g)];
        if (g >= 232 && g <= 236) {
            const QString o = QStringLiteral("o");
            c.Width = markCell;
            c.Image = Difference(Render(AFont, QString(QChar(MarkedO[g - 232])), c.Width, h, baseline),
                                 Render(AFont, o, c.Width, h, baseline));
            continue;
        }
        const QString text = QString(QChar(ch));
        c.Width = std::max(1, int(std::ceil(fm.horizontalAdvance(text)))) + (g == SpaceGlyph ? 0 : 2 * Pad);
        c.Image = g == SpaceGlyph ? QImage() : Render(AFont, text, c.Width, h, baseline);
    }

    auto font = std::make_unique<TDibFont>();
    TDibFontFileHeader& H = font->Header();
    H = TDibFontFileHeader{};
    std::memcpy(H.dfIdentifier, DibFontIdentifier, 9);
    H.dfVersion = DibFontVersion;
    const QString name = AFont.family().left(128);
    for (int i = 0; i < name.size(); ++i) H.dfName[i] = name[i].unicode();
    H.dfSize = uint32_t(std::max(AFont.pixelSize(), 1));
    H.dfHeight = int16_t(h);
    H.dfBaseline = int16_t(baseline);
    H.dfExternalLeading = 0;
    int x = 0;
    for (int g = 0; g < GlyphCount; ++g) {
        const TCell& c = cells[size_t(g)];
        H.dfTable[g].Left = uint16_t(x);
        H.dfTable[g].Width = uint16_t(c.Width);
        const bool padded = c.Width > 0 && g != SpaceGlyph && !(g >= 232 && g <= 236);
        H.dfTable[g].LeftBearing = padded ? Pad : 0;
        H.dfTable[g].RightBearing = padded ? Pad : 0;
        x += c.Width;
    }
    H.dfMaxWidth = uint32_t(x);

    // Each marked letter's offset: where the system font's precomposed letter has the mark
    // (its pixels beyond the bare base) against where the mark glyph has it.
    std::vector<QRect> markBoxes(5);
    for (int m = 0; m < 5; ++m) markBoxes[size_t(m)] = InkBox(cells[size_t(232 + m)].Image);
    for (int row = 0; row < LetterGlyphCount; ++row) {
        const TLetterGlyph& l = LetterGlyphTable[size_t(row)];
        if (l.Mark < 232 || l.Mark > 236) continue;
        const TCell& base = cells[l.Base];
        const QRect mark = markBoxes[size_t(l.Mark - 232)];
        const QImage whole = Render(AFont, QString(QChar(l.Code)), base.Width, h, baseline);
        const QRect got = InkBox(Difference(whole, base.Image));
        if (mark.isEmpty() || got.isEmpty()) {
            H.dfAccents[row].dx = ToOffset((base.Width - markCell) / 2.0);
            continue;
        }
        // Drawn at pen + dx, while the base is drawn from pen - Pad.
        H.dfAccents[row].dx = ToOffset((got.left() + got.right() - mark.left() - mark.right()) / 2.0 - Pad);
        H.dfAccents[row].dy = ToOffset(l.Mark == 236 ? got.bottom() - mark.bottom() : got.top() - mark.top());
    }
    H.dfChannels = uint8_t(dfcReadable | (AOutline ? dfcOutline : 0) | (AShadow ? dfcShadow : 0));

    font->SetFontImage(Strip(cells, h, false));
    if (AOutline) font->SetOutlineBitmap(Strip(cells, h, true));
    if (AShadow) font->SetShadowBitmap(Strip(cells, h, false, ShadowShift));
    return font;
}

} // namespace pimoli
