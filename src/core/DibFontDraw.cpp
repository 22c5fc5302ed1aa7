// Bitmap fonts: measuring, line breaking, drawing and hit-testing text.
#include "core/DibFont.h"

#include "core/XQContext.h"
#include <QPaintEngine>
#include <algorithm>
#include <cmath>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pimoli {

namespace {

inline bool IsDash(char16_t c) { return c == u'-' || c == 0x2013 || c == 0x2014; }

// A glyph's cell of its strip as a picture of its own, over the strip's pixels: smooth sampling
// at the cell's edges then repeats the cell's own edge instead of reaching into the neighbouring
// glyphs. Null when the cell does not lie wholly in a 32-bit strip.
QImage CellOf(const QImage& Strip, const QRect& Cell)
{
    if (Strip.depth() != 32 || Cell.isEmpty() || !Strip.rect().contains(Cell)) return QImage();
    return QImage(Strip.constBits() + qsizetype(Cell.top()) * Strip.bytesPerLine() + qsizetype(Cell.left()) * 4,
                  Cell.width(), Cell.height(), Strip.bytesPerLine(), Strip.format());
}

// Draws the glyph cell Cell of Strip into Target, from the cell's own picture, so that nothing
// of the neighbouring glyphs comes along. The painter samples between pixels when it antialiases,
// scales or turns; otherwise it copies whole pixels, and the cell lands where its corner rounds to
// (halves up), as whole-pixel glyphs always have.
void DrawCell(QPainter& P, const QRectF& Target, const QImage& Strip, const QRect& Cell)
{
    const QImage cell = CellOf(Strip, Cell);
    if (cell.isNull()) {
        P.drawImage(Target, Strip, QRectF(Cell));
        return;
    }
    const QTransform t = P.combinedTransform();
    if (P.testRenderHint(QPainter::Antialiasing) || Target.size() != QSizeF(Cell.size())
        || t.type() > QTransform::TxTranslate) {
        P.drawImage(Target, cell);
        return;
    }
    const QPointF at = t.map(Target.topLeft());
    const QPointF whole(std::floor(at.x() + 0.5), std::floor(at.y() + 0.5));
    P.drawImage(whole - QPointF(t.dx(), t.dy()), cell);
}

// round(c * a / 255) per channel, the rounding the raster painter uses.
inline uint32_t ScaleChannels(uint32_t x, uint32_t a)
{
    uint32_t rb = (x & 0x00FF00FFu) * a;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu) + 0x00800080u) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((x >> 8) & 0x00FF00FFu) * a;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu) + 0x00800080u) & 0xFF00FF00u;
    return ag | rb;
}

// Source-over of one row of premultiplied pixels at full opacity, rounded as the raster painter
// rounds. A blank source stretch leaves the bitmap as it is.
void BlendRow(QRgb* d, const QRgb* s, int W)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(255), half = _mm_set1_epi16(0x80);
    for (; x + 4 <= W; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, zero)) == 0xFFFF) continue;
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(b, zero)) == 0xFFFF) { // over blank pixels: the source itself
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), v);
            continue;
        }
        __m128i inv = _mm_sub_epi32(full, _mm_srli_epi32(v, 24));
        inv = _mm_or_si128(inv, _mm_slli_epi32(inv, 16)); // each pixel's factor in both of its halves
        auto scale = [&](__m128i c, __m128i a) {
            __m128i t = _mm_mullo_epi16(c, a);
            t = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half);
            return _mm_srli_epi16(t, 8);
        };
        const __m128i lo = scale(_mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi32(inv, inv));
        const __m128i hi = scale(_mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi32(inv, inv));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_add_epi32(v, _mm_packus_epi16(lo, hi)));
    }
#endif
    for (; x < W; ++x) {
        const QRgb v = s[x];
        if (v >= 0xFF000000u) d[x] = v;
        else if (v) d[x] = v + ScaleChannels(d[x], 255 - (v >> 24));
    }
}

// W x H pixels of Src (Stride pixels a row) blended at (DX, DY) into the bitmap, cut to it.
void BlendOver(uchar* Bits, qsizetype BytesPerLine, int DstW, int DstH, int DX, int DY, const QRgb* Src, int Stride,
               int W, int H)
{
    if (DX < 0) { Src -= DX; W += DX; DX = 0; }
    if (DY < 0) { Src -= qsizetype(DY) * Stride; H += DY; DY = 0; }
    W = std::min(W, DstW - DX);
    H = std::min(H, DstH - DY);
    if (W <= 0 || H <= 0) return;
    for (int y = 0; y < H; ++y)
        BlendRow(reinterpret_cast<QRgb*>(Bits + qsizetype(DY + y) * BytesPerLine) + DX, Src + qsizetype(y) * Stride, W);
}

// The smallest rectangle holding every non-blank pixel; empty for a blank image.
QRect InkBounds(const QImage& Img)
{
    int left = Img.width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < Img.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(Img.constScanLine(y));
        for (int x = 0; x < Img.width(); ++x)
            if (p[x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                if (top < 0) top = y;
                bottom = y;
            }
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

constexpr size_t MaxPhaseStrips = 6;      // text, outline and shadow strips in two colours
constexpr size_t MaxPhasesPerGlyph = 8;   // positions beyond these are left to the painter
constexpr int MaxPhaseCellPixels = 1 << 16;
constexpr size_t MaxPhaseBytes = size_t(8) << 20; // all of a font's cells

} // namespace

// Advance of glyph g before scaling. A space takes the justification, its extra pixel counted
// down in the drawing or the measuring counter.
float TDibFont::GlyphAdvance(int g, bool Measuring)
{
    const TDibFontGlyph& e = FHeader.dfTable[g];
    if (e.Width == 0) return 0; // missing glyphs draw nothing and do not advance, measured alike
    if (g == SpaceGlyph) {
        TTextJustificationInfo& J = JustificationInfo ? *JustificationInfo : DefaultJustificationInfo;
        int32_t& running = Measuring ? J.dfJustifyRunningGetWidth : J.dfJustifyRunning;
        float a = float(e.Width) + float(J.dfJustifyAdd);
        if (running > 0) {
            a += 1;
            --running;
        }
        return a;
    }
    return float(e.Width) - e.LeftBearing - e.RightBearing - float(Kerning);
}

float TDibFont::CharWidth(QChar ch)
{
    const TCharGlyphs g = CharToGlyphs(ch.unicode());
    if (g.Base < 0) return 0;
    return GlyphAdvance(g.Base, true) * FScale;
}

float TDibFont::TextWidth(const QChar* wst, int Count)
{
    if (!wst || Count <= 0) return 0;
    TTextJustificationInfo& J = JustificationInfo ? *JustificationInfo : DefaultJustificationInfo;
    const TTextJustificationInfo saved = J;
    float w = 0;
    for (int i = 0; i < Count; ++i) w += CharWidth(wst[i]);
    J.dfJustifyAdd = saved.dfJustifyAdd;
    J.dfJustifyError = saved.dfJustifyError;
    J.dfJustifyRunning = saved.dfJustifyRunning;
    J.dfJustifyRunningGetWidth = saved.dfJustifyRunningGetWidth;
    return w;
}

float TDibFont::TextWidth(const QString& st) { return TextWidth(st.constData(), int(st.size())); }

TDibFont::TPhaseStrip* TDibFont::PhaseStripFor(const QImage& Strip)
{
    const qint64 key = Strip.cacheKey(); // changes whenever the strip's pixels may have
    for (auto& p : FPhaseStrips)
        if (p->StripKey == key) {
            p->LastUse = ++FPhaseClock;
            return p.get();
        }
    std::unique_ptr<TPhaseStrip>* slot = nullptr;
    if (FPhaseStrips.size() < MaxPhaseStrips)
        slot = &FPhaseStrips.emplace_back();
    else
        slot = &*std::min_element(FPhaseStrips.begin(), FPhaseStrips.end(),
                                  [](const auto& a, const auto& b) { return a->LastUse < b->LastUse; });
    *slot = std::make_unique<TPhaseStrip>();
    (*slot)->StripKey = key;
    (*slot)->LastUse = ++FPhaseClock;
    return slot->get();
}

const TDibFont::TGlyphPhase* TDibFont::GlyphPhase(QPainter& P, const QImage& Strip, int g, float Fx, float Fy,
                                                  bool Smooth)
{
    const TDibFontGlyph& e = FHeader.dfTable[g];
    const int hints = (Smooth ? 1 : 0) | (P.testRenderHint(QPainter::Antialiasing) ? 2 : 0);
    std::vector<TGlyphPhase>& list = FPassPhases->Glyphs[size_t(g)];
    for (const TGlyphPhase& ph : list)
        if (ph.Fx == Fx && ph.Fy == Fy && ph.Hints == hints && ph.Left == e.Left && ph.Top == e.Top
            && ph.Width == e.Width)
            return &ph;
    // Cells of an edited glyph table are cut again.
    std::erase_if(list, [&](const TGlyphPhase& ph) {
        const bool stale = ph.Left != e.Left || ph.Top != e.Top || ph.Width != e.Width;
        if (stale) FPassPhases->Bytes -= size_t(ph.Image.sizeInBytes());
        return stale;
    });
    const int w = e.Width + 2, h = FHeader.dfHeight + 2;
    if (list.size() >= MaxPhasesPerGlyph || w * h > MaxPhaseCellPixels) return nullptr;
    size_t bytes = 0;
    for (const auto& p : FPhaseStrips) bytes += p->Bytes;
    if (bytes + size_t(w) * size_t(h) * 4 > MaxPhaseBytes) return nullptr;
    // The cell drawn by the painter itself, a pixel in from the corner, with the hints it would
    // draw with: a whole-pixel shift of what it draws into the bitmap.
    QImage cell(w, h, QImage::Format_ARGB32_Premultiplied);
    if (cell.isNull()) return nullptr;
    cell.fill(0);
    {
        QPainter q(&cell);
        q.setRenderHint(QPainter::Antialiasing, (hints & 2) != 0);
        q.setRenderHint(QPainter::SmoothPixmapTransform, Smooth);
        DrawCell(q, QRectF(1 + Fx, 1 + Fy, e.Width, FHeader.dfHeight), Strip,
                 QRect(e.Left, e.Top, e.Width, FHeader.dfHeight));
    }
    TGlyphPhase& ph = list.emplace_back();
    ph.Fx = Fx;
    ph.Fy = Fy;
    ph.Hints = hints;
    ph.Left = e.Left;
    ph.Top = e.Top;
    ph.Width = e.Width;
    if (const QRect ink = InkBounds(cell); !ink.isEmpty()) {
        ph.Offset = ink.topLeft() - QPoint(1, 1);
        ph.Image = cell.copy(ink);
        ph.Pixels = reinterpret_cast<const QRgb*>(std::as_const(ph.Image).constBits());
        ph.PixelStride = int(ph.Image.bytesPerLine() / 4);
        FPassPhases->Bytes += size_t(ph.Image.sizeInBytes());
    }
    return &ph;
}

float TDibFont::DrawGlyph(QPainter& P, const QImage& Strip, int g, float X, float Y, uint16_t AOpacity, bool IsMark)
{
    const TDibFontGlyph& e = FHeader.dfTable[g];
    if (e.Width == 0) return 0;
    const float a = GlyphAdvance(g, false);
    const float left = X - e.LeftBearing;
    const float top = Y + float(FHeader.dfExternalLeading);
    // Smooth sampling of a glyph that lands unscaled on whole pixels gives its pixels unchanged:
    // there the faster nearest sampling draws the same.
    const float wholeLeft = std::floor(left), wholeTop = std::floor(top);
    const bool exact = FPixelExact && left == wholeLeft && top == wholeTop;
    // Far outside any picture (a damaged font's bearing, say) the painter's own clipping decides.
    const bool inRange = std::fabs(left) < 1e8f && std::fabs(top) < 1e8f;
    if (FPassPhases && inRange && AOpacity >= 100 && FHeader.dfHeight > 0) {
        if (const TGlyphPhase* ph = GlyphPhase(P, Strip, g, left - wholeLeft, top - wholeTop, !exact)) {
            if (ph->Pixels)
                BlendOver(FDirect.Bits, FDirect.Stride, FDirect.Width, FDirect.Height,
                          int(wholeLeft) + FDirectOffset.x() + ph->Offset.x(),
                          int(wholeTop) + FDirectOffset.y() + ph->Offset.y(), ph->Pixels, ph->PixelStride,
                          ph->Image.width(), ph->Image.height());
            if (!IsMark && StrokeStyle != 0)
                DrawStrikeOut(P, left, top, RoundInt(a), Baseline(), uint16_t(StrokeStyle), 0, 1, StrokeColor, AOpacity);
            return a * FScale;
        }
    }
    if (exact == FSmoothOn) {
        FSmoothOn = !exact;
        P.setRenderHint(QPainter::SmoothPixmapTransform, FSmoothOn);
    }
    DrawCell(P, QRectF(left, top, e.Width * FScale, FHeader.dfHeight * FScale), Strip,
             QRect(e.Left, e.Top, e.Width, FHeader.dfHeight));
    if (!IsMark && StrokeStyle != 0)
        DrawStrikeOut(P, left, top, RoundInt(a), Baseline(), uint16_t(StrokeStyle), 0, 1, StrokeColor, AOpacity);
    return a * FScale;
}

float TDibFont::DrawPass(QPainter& P, const QImage& Strip, float X, float Y, const QChar* wst, int Count,
                         uint16_t AOpacity)
{
    P.setOpacity(AOpacity / 100.0);
    FPassPhases = FDirect.Bits && !Strip.isNull() ? PhaseStripFor(Strip) : nullptr;
    float pen = X;
    for (int i = 0; i < Count; ++i) {
        const TCharGlyphs g = CharToGlyphs(wst[i].unicode());
        if (g.Base < 0) continue;
        const float a = DrawGlyph(P, Strip, g.Base, pen, Y, AOpacity, false);
        if (g.Mark) {
            const TDibFontAccent& m = FHeader.dfAccents[g.Row];
            DrawGlyph(P, Strip, g.Mark, pen + m.dx, Y + m.dy, AOpacity, true);
        }
        pen += a;
    }
    FPassPhases = nullptr;
    return pen - X;
}

float TDibFont::WriteText(float X, float Y, const QChar* wst, int Count, QPainter* ACanvas)
{
    if (!ACanvas || !ACanvas->isActive() || !wst || Count <= 0) return 0;
    QPainter& P = *ACanvas;
    const qreal oldOpacity = P.opacity();
    const bool oldSmooth = P.testRenderHint(QPainter::SmoothPixmapTransform);
    P.setRenderHint(QPainter::SmoothPixmapTransform, true);
    FSmoothOn = true;
    const QTransform t = P.combinedTransform();
    FPixelExact = FScale == 1.0f && t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx())
        && t.dy() == std::floor(t.dy());
    // Glyphs go straight into a plain bitmap the painter draws on without clip or blend mode.
    FDirect = {};
    if (FPixelExact && P.paintEngine() && P.paintEngine()->type() == QPaintEngine::Raster && P.device()
        && P.device()->devType() == QInternal::Image && !P.hasClipping()
        && P.compositionMode() == QPainter::CompositionMode_SourceOver) {
        auto* target = static_cast<QImage*>(P.device());
        if (target->format() == QImage::Format_ARGB32_Premultiplied && target->devicePixelRatio() == 1) {
            // The painter holds the bitmap unshared while it is active: no detaching copy here.
            FDirect = {const_cast<uchar*>(target->constBits()), target->bytesPerLine(), target->width(),
                       target->height()};
            FDirectOffset = QPoint(int(t.dx()), int(t.dy()));
        }
    }
    const bool gpu = DibFontGpuCanvas();
    const uint16_t shadowOpacity = uint16_t(std::clamp(RoundInt(ShadowOpacity * Opacity / 100.0), 0, 65535));

    // Every pass lays the spaces out alike: each starts from the same justification counter.
    TTextJustificationInfo& J = JustificationInfo ? *JustificationInfo : DefaultJustificationInfo;
    const int32_t running = J.dfJustifyRunning;

    if (FSImg && !FSImg->isNull() && FShadow) {
        J.dfJustifyRunning = running;
        DrawPass(P, gpu ? Tinted(*FSImg, FShadowColor) : *FSImg, X + FShadX, Y + FShadY, wst, Count, shadowOpacity);
    }
    if (FOImg && !FOImg->isNull() && FOutline) {
        J.dfJustifyRunning = running;
        DrawPass(P, gpu ? Tinted(*FOImg, FOutlineColor) : *FOImg, X, Y, wst, Count, Opacity);
    }
    float width = 0;
    if (const QImage* strip = FontBitmap(); strip && !strip->isNull()) {
        J.dfJustifyRunning = running;
        // The tint applies to colour strips too: white text colour leaves their colours as they are.
        width = DrawPass(P, gpu ? Tinted(*strip, FColor) : *strip, X, Y, wst, Count, Opacity);
    }
    P.setOpacity(oldOpacity);
    P.setRenderHint(QPainter::SmoothPixmapTransform, oldSmooth);
    FDirect = {};

    if (Underline)
        DrawUnderline(P, X, Y + float(Baseline() + 2 + FHeader.dfExternalLeading), RoundInt(width), 0, UnderlineStyle,
                      0, 1, UnderlineColor, Opacity);
    return width;
}

float TDibFont::WriteText(float X, float Y, const QString& st, QPainter* ACanvas)
{
    return WriteText(X, Y, st.constData(), int(st.size()), ACanvas);
}

// Where the line that starts at st ends when it has to fit Left..Right. A line ends at a space,
// after a dash inside a word, at LF or at the end; the break char (space, LF) is skipped, a dash
// stays on its line. A word wider than the whole line stands alone on its line.
TDibFont::TLineBreak TDibFont::BreakLine(float Left, float Right, const QChar* st, int n)
{
    if (!st || n <= 0) return {0, 1};
    float x = Left, wd = 0;
    TLineBreak result{n, n + 1};
    bool haveBreak = false;
    for (int i = 0; i <= n; ++i) {
        const char16_t c = i < n ? st[i].unicode() : 0;
        const bool fits = Right >= x + wd;
        if (c == 0 || c == 10) {
            if (fits || !haveBreak) result = {i, i + 1};
            return result;
        }
        if (c == 13) continue;
        if (c == 32) {
            if (!fits) {
                if (!haveBreak) result = {i, i + 1};
                return result;
            }
            result = {i, i + 1};
            haveBreak = true;
            x += wd + CharWidth(QChar(u' '));
            wd = 0;
        } else if (IsDash(c)) {
            wd += CharWidth(QChar(c));
            if (i == 0 || st[i - 1].unicode() == 32) continue;
            if (Right < x + wd) {
                if (!haveBreak) result = {i + 1, i + 1};
                return result;
            }
            result = {i + 1, i + 1};
            haveBreak = true;
            x += wd;
            wd = 0;
        } else {
            wd += CharWidth(QChar(c));
        }
    }
    return result;
}

float TDibFont::LineX(const QRectF& Rt, const QChar* st, int k, TDibFontDrawTextOptions Flag)
{
    if (Flag.Contains(dtoRight)) return float(Rt.right()) - TextWidth(st, k) - float(RightMargin());
    if (Flag.Contains(dtoCenter)) return float(Rt.left() + (Rt.width() - TextWidth(st, k)) / 2);
    return float(Rt.left());
}

float TDibFont::DrawText(QPainter* ACanvas, const QRectF& Rt, const QChar* st, int Len, TDibFontDrawTextOptions Flag)
{
    if (Len < 1 || !ACanvas || !st) return 0;
    const float th = float(TextHeight());
    const bool draw = !Flag.Contains(dtoCalculate);
    if (Flag.Contains(dtoWordBreak)) {
        float y = float(Rt.top()), total = 0;
        const QChar* p = st;
        int remain = Len;
        while (true) {
            const TLineBreak br = BreakLine(float(Rt.left()), float(Rt.right()), p, remain);
            if (br.Length > 0 && draw) WriteText(LineX(Rt, p, br.Length, Flag), y, p, br.Length, ACanvas);
            total += th;
            remain -= br.Next;
            if (remain <= 0) return total;
            y += th;
            p += br.Next;
        }
    }
    float y = float(Rt.top());
    if (Flag.Contains(dtoVCenter)) y = float(Rt.top() + (Rt.height() - th) / 2);
    else if (Flag.Contains(dtoBottom)) y = float(Rt.bottom()) - th;
    if (draw) WriteText(LineX(Rt, st, Len, Flag), y, st, Len, ACanvas);
    return th;
}

float TDibFont::DrawText(QPainter* ACanvas, const QRectF& Rt, const QString& st, TDibFontDrawTextOptions Flag)
{
    return DrawText(ACanvas, Rt, st.constData(), int(st.size()), Flag);
}

int TDibFont::CalcText(const QRectF& Rt, const QChar* st, int Len)
{
    if (!st) return 0;
    int total = 0;
    const QChar* p = st;
    int remain = Len;
    do {
        const TLineBreak br = BreakLine(float(Rt.left()), float(Rt.right()), p, std::max(remain, 0));
        if (br.Length > 0) total += TextHeight();
        remain -= br.Next;
        p += br.Next;
    } while (remain > 0);
    return total;
}

int TDibFont::CalcText(const QRectF& Rt, const QString& st) { return CalcText(Rt, st.constData(), int(st.size())); }

// The word of the line's k characters (drawn from x0) under px: words are cut at single spaces.
QString TDibFont::WordAt(const QChar* st, int k, float x0, float px)
{
    const float space = CharWidth(QChar(u' '));
    int start = 0;
    for (int i = 0; i <= k; ++i) {
        if (i < k && st[i].unicode() != 32) continue;
        const float width = TextWidth(st + start, i - start);
        if (x0 < px && px <= x0 + width) return QString(st + start, i - start);
        x0 += width + space;
        start = i + 1;
    }
    return {};
}

QString TDibFont::GetWordInText(const QRectF& Rt, const QChar* st, int Len, TDibFontDrawTextOptions Flag,
                                const QPoint& AtPos)
{
    if (!st || Len < 1) return {};
    const float th = float(TextHeight());
    if (Flag.Contains(dtoWordBreak)) {
        float y = float(Rt.top());
        const QChar* p = st;
        int remain = Len;
        while (true) {
            const TLineBreak br = BreakLine(float(Rt.left()), float(Rt.right()), p, remain);
            if (br.Length > 0 && y < AtPos.y() && AtPos.y() < y + th)
                return WordAt(p, br.Length, LineX(Rt, p, br.Length, Flag), float(AtPos.x()));
            remain -= br.Next;
            p += br.Next;
            y += th;
            if (remain <= 0 || AtPos.y() < y) return {};
        }
    }
    float y = float(Rt.top());
    if (Flag.Contains(dtoVCenter)) y = float(Rt.top() + (Rt.height() - th) / 2);
    else if (Flag.Contains(dtoBottom)) y = float(Rt.bottom()) - th;
    if (y <= AtPos.y() && AtPos.y() < y + th) return WordAt(st, Len, LineX(Rt, st, Len, Flag), float(AtPos.x()));
    return {};
}

QString TDibFont::GetWordInText(const QRectF& Rt, const QString& st, TDibFontDrawTextOptions Flag, const QPoint& AtPos)
{
    return GetWordInText(Rt, st.constData(), int(st.size()), Flag, AtPos);
}

} // namespace pimoli
