// The label object's layout and drawing: the two drawing modes, the text picture, fractions,
// auto size, the per-frame rotation and movement, and the hit tests.
#include "objects/widgets/LabelObj.h"

#include "canvas/DibCanvas.h"
#include "core/DibFont.h"
#include "core/PictureLimit.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/widgets/FramedBox.h"
#include "objects/widgets/TalvoDibFont.h"
#include "scene/Scene.h"
#include "scene/Transforms.h"
#include "scripting/Macros.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pimoli {

namespace {

// The comparison in CanDrawDirect is strict, so nine characters can still go straight into the
// scene while ten need a picture.
constexpr int DirectTextLimit = 10; // shorter bitmap-font texts are drawn straight into the scene
constexpr int RestCanvasSize = 20;  // idle labels keep no large canvas

// Words are separated by blanks and line breaks; two separators in a row give an empty word.
QStringList SplitWords(const QString& Text)
{
    QStringList words;
    QString word;
    for (QChar ch : Text) {
        if (ch == u' ' || ch == u'\r' || ch == u'\n') {
            words << word;
            word.clear();
        } else {
            word += ch;
        }
    }
    // The last word has no separator after it, so it is added here, even when empty: "a\r\nb"
    // gives "a", "", "b", and an empty text gives one empty word.
    words << word;
    return words;
}

// One picture pixel from its 2 x 2 canvas pixels (premultiplied, so edges stay clean): each
// channel is (sum + 2) / 4. The vector form below computes exactly the same values.
inline QRgb MeanOf4(QRgb a, QRgb b, QRgb c, QRgb e)
{
    if ((a | b | c | e) == 0) return 0;
    // Each channel summed in its own 10 bits of two 64-bit lanes.
    auto spread = [](QRgb v) { return (uint64_t(v & 0xFF00FF00u) << 24) | (v & 0x00FF00FFu); };
    // The spread puts the four channels 16 bits apart, and the constant adds 2 to each. A channel
    // sum is at most 4 * 255 + 2 = 1022, so nothing carries into its neighbour. One pixel at 255
    // and three at 0 give 257 / 4 = 64.
    const uint64_t sum = spread(a) + spread(b) + spread(c) + spread(e) + 0x0000000200000002ull * 0x10001ull;
    // The shift also pushes the two lowest bits of each channel into the top of the 16-bit field
    // below it, and the mask removes them.
    const uint64_t q = (sum >> 2) & 0x00FF00FF00FF00FFull;
    return QRgb((q >> 24) & 0xFF00FF00u) | QRgb(q & 0x00FF00FFu);
}

// Half a row: d[x] is the mean of s0[2x], s0[2x+1], s1[2x], s1[2x+1].
void HalveRow(const QRgb* s0, const QRgb* s1, QRgb* d, int w)
{
    // Both source rows must hold at least 2 * w pixels. x is shared by the two loops: the vector
    // loop handles pairs of picture pixels, and the plain loop finishes an odd last one or does
    // the whole row where SSE2 is absent.
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
    for (; x + 2 <= w; x += 2) {
        const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + 2 * x));
        const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + 2 * x));
        const __m128i any = _mm_or_si128(r0, r1);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) { // the common blank stretch
            d[x] = d[x + 1] = 0;
            continue;
        }
        // Vertical sums of source pixels 0, 1 (lo) and 2, 3 (hi), 16 bits a channel.
        const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(r0, zero), _mm_unpacklo_epi8(r1, zero));
        const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(r0, zero), _mm_unpackhi_epi8(r1, zero));
        // Unpacking by 64-bit halves lines up source pixels 0 and 2 against 1 and 3, so this one
        // addition completes the 2 x 2 sum for both picture pixels.
        __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
        sum = _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(sum, zero));
    }
#endif
    for (; x < w; ++x) d[x] = MeanOf4(s0[2 * x], s0[2 * x + 1], s1[2 * x], s1[2 * x + 1]);
}

// The canvas bitmap into the picture: copied at scale 1; at scale 2 every picture pixel is the
// mean of its 2 x 2 canvas pixels, which is what smooth sampling gives at exactly half size,
// without the general scaler's cost.
void CopyScaledDown(const QImage& Src, QImage& Dst)
{
    const int w = Dst.width(), h = Dst.height();
    // Both sides must be at least double for halving. Otherwise the pixels are copied one to one
    // from the top-left corner, and whatever the source does not cover becomes transparent.
    const bool half = Src.width() >= 2 * w && Src.height() >= 2 * h;
    for (int y = 0; y < h; ++y) {
        auto* d = reinterpret_cast<QRgb*>(Dst.scanLine(y));
        if (!half) {
            if (y >= Src.height()) {
                std::fill(d, d + w, 0u);
                continue;
            }
            const auto* s = reinterpret_cast<const QRgb*>(Src.constScanLine(y));
            const int n = std::min(w, Src.width());
            std::copy(s, s + n, d);
            std::fill(d + n, d + w, 0u);
            continue;
        }
        HalveRow(reinterpret_cast<const QRgb*>(Src.constScanLine(2 * y)),
                 reinterpret_cast<const QRgb*>(Src.constScanLine(2 * y + 1)), d, w);
    }
}

// Back to the small idle size between renders. Every render borrows its bitmap, so the idle
// canvas borrows one shared small bitmap too instead of making a context of its own each time;
// a canvas that owns a bitmap of another size (the borrowed ones were too large) is resized.
void SetRestCanvas(TDibCanvas& C)
{
    static QImage rest(RestCanvasSize, RestCanvasSize, QImage::Format_ARGB32_Premultiplied);
    if (C.Bitmap() && C.Bitmap()->size() == QSize(RestCanvasSize, RestCanvasSize)) return;
    if (C.Context() && !rest.isNull()) {
        // The bitmap is shared by the idle canvases of many labels, so it is blanked before each
        // one takes it.
        rest.fill(0);
        C.SetBitmap(&rest);
    } else {
        C.SetCanvasSize(RestCanvasSize, RestCanvasSize);
    }
}

// Finished system-font pictures by everything that decides their pixels. Pages often show the
// same few texts again (counters, answers, cycling captions), and a system-font render is by far
// the dearest part of a label, so a small shared cache of the last pictures skips it. Labels with
// a box take their brush and pen into the picture and are not cached.
class TRenderedTextCache {
public:
    // The returned pointer lives inside the vector, so use it before the next Find or Store: a
    // swap can put another entry in its place, and a push or pop can invalidate it. A hit moves up
    // one place per call, not straight to the front.
    const QImage* Find(const QByteArray& Key)
    {
        for (size_t i = 0; i < FEntries.size(); ++i)
            if (FEntries[i].Key == Key) {
                if (i > 0) std::swap(FEntries[i], FEntries[i - 1]); // the hot ones drift to the front
                return &FEntries[i > 0 ? i - 1 : 0].Image;
            }
        return nullptr;
    }
    // The least recently found pictures make room; large pictures are not kept at all.
    void Store(const QByteArray& Key, const QImage& Image)
    {
        const size_t bytes = size_t(Image.sizeInBytes());
        if (bytes > MaxPictureBytes) return;
        // Entries leave from the back until both the count and the byte total have room. A picture
        // of at most 1 MiB fits the 8 MiB total once enough has gone, so the loop ends at an empty
        // list at the latest.
        while (!FEntries.empty() && (FEntries.size() >= MaxEntries || FBytes + bytes > MaxTotalBytes)) {
            // The size is subtracted while the entry still exists. FBytes must stay equal to the
            // sum of the stored pictures, or the limit drifts.
            FBytes -= size_t(FEntries.back().Image.sizeInBytes());
            FEntries.pop_back();
        }
        FEntries.push_back({Key, Image.copy()});
        FBytes += bytes;
    }

private:
    static constexpr size_t MaxEntries = 64;
    // At four bytes a pixel, 1 MiB is a picture of 512 x 512.
    static constexpr size_t MaxPictureBytes = size_t(1) << 20, MaxTotalBytes = size_t(8) << 20;
    size_t FBytes = 0;
    struct TEntry {
        QByteArray Key;
        QImage Image;
    };
    std::vector<TEntry> FEntries;
};

// One cache serves all labels. Like the idle and scratch bitmaps it has no lock, so labels have to
// be rendered on one thread.
TRenderedTextCache& RenderedTexts()
{
    static TRenderedTextCache cache;
    return cache;
}

// Appends the value's bytes as they lie in memory. Values of fixed width need no separators, and
// the byte order does not matter because keys stay within the process.
template <typename T> void AppendRaw(QByteArray& Key, T Value)
{
    Key.append(reinterpret_cast<const char*>(&Value), sizeof(Value));
}

// Canvas calls take label units and apply the scale factor themselves, but the frame is drawn
// through the bare QPainter in bitmap pixels, so its rectangle has to be scaled by hand.
QRectF Scaled(const QRectF& R, float S) { return QRectF(R.left() * S, R.top() * S, R.width() * S, R.height() * S); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Text and font

QString TXQObjLabel::ShownText() const
{
    return FUseValue ? FloatToTextWithDecimalChar(FValue, FDecimalSepChar) : FTextID;
}

// Direct drawing places the text upright and unscaled at the label's position, so whatever needs a
// transform, wrapping or a fraction layout rules it out. Rocking counts even while the angle is 0,
// because Action will change that angle.
bool TXQObjLabel::CanDrawDirect() const
{
    const QString text = ShownText();
    return FUseDibFont && text.size() < DirectTextLimit && !FWrapText && FScaleX == 1 && FScaleY == 1 && !FSkew
        && FAngle == 0 && !FRocking && !(FUseFraction && text.contains(u'/'));
}

// FAscent is taken from the font found here, as a positive number whatever sign the font stores,
// or 0 without a font. WordAt lowers its text rectangle by it.
void TXQObjLabel::ResolveFont()
{
    FFont.BorrowFrom(FParent, FFontName, true);
    const TDibFont* font = Font();
    FAscent = font ? std::abs(font->tmAscent) : 0;
}

// The font named by the label comes first. The scene's font is the fallback and is tried only when
// the label has a parent, so Font() may still be null afterwards.
void TXQObjLabel::EnsureFont()
{
    if (!Font()) ResolveFont();
    if (!Font() && FParent) FFont.BorrowSceneFont();
}

// Sets the canvas up for the label's kind of font and returns the canvas pixels per label pixel: 1
// for bitmap fonts, 2 for system fonts, whose text is averaged down later. FDibCanvas must exist.
// Call this before measuring too, since widths and heights depend on the font chosen here.
float TXQObjLabel::PrepareCanvas()
{
    TDibCanvas& C = *FDibCanvas;
    if (FUseDibFont) {
        EnsureFont();
        C.SetScaleFactor(1);
        C.SetUseDibFont(true);
        C.SetDibFont(Font());
        C.SetTextColor(FCurrentColor);
        C.Outline = FOutline;
        C.OutlineColor = FOutColor;
        C.Shadow = FShadow;
        C.ShadowColor = FShadColor;
        return 1;
    }
    C.SetUseDibFont(false);
    // Outline and shadow are not set in this branch, because RenderText paints them for system
    // fonts as extra passes of the text.
    C.SetScaleFactor(2);
    QFont font(FFontName);
    font.setPointSizeF(FFontSize);
    font.setWeight(FFontBold ? QFont::Bold : QFont::Normal);
    font.setItalic(FFontItalic);
    font.setUnderline(FFontUnderline);
    if (!(font == C.Font())) C.SetFont(font); // choosing fonts again is costly
    C.SetTextColor(FCurrentColor);
    return 2;
}

// Any FAlign other than 0 or 2 centres the text, and any FVAlign other than 1 or 2 leaves it at
// the top, so out-of-range values still give a layout.
TDibFontDrawTextOptions TXQObjLabel::TextOptions() const
{
    TDibFontDrawTextOptions o;
    if (FWrapText) o = o + dtoWordBreak;
    o = o + (FAlign == 0 ? dtoLeft : FAlign == 2 ? dtoRight : dtoCenter);
    if (FVAlign == 1) o = o + dtoVCenter;
    else if (FVAlign == 2) o = o + dtoBottom;
    return o;
}

int TXQObjLabel::LabelTextWidth()
{
    PrepareCanvas();
    return RoundInt(FDibCanvas->TextWidth(ShownText()));
}

int TXQObjLabel::LabelTextHeight()
{
    PrepareCanvas();
    return RoundInt(FDibCanvas->LineHeight());
}

// Pt is relative to the label's corner while the text rectangle is in scene coordinates, so the
// point is shifted by the same Fx and Fy. Words are looked up for bitmap fonts only; a system font
// or a missing one gives an empty string.
QString TXQObjLabel::WordAt(QPoint Pt)
{
    if (!FUseDibFont) return {};
    EnsureFont();
    TDibFont* font = Font();
    if (!font) return {};
    TDibFontDrawTextOptions o{dtoWordBreak};
    o = o + (FAlign == 0 ? dtoLeft : FAlign == 2 ? dtoRight : dtoCenter);
    const QRectF r(Fx, Fy + FAscent, FWidth, FHeight);
    return font->GetWordInText(r, ShownText(), o, Pt + QPoint(RoundInt(Fx), RoundInt(Fy)));
}

// Tests whether the text would still fit with AText appended, without changing the label. Wrapped
// text is measured in a column of the label's width and may fill the height exactly; a single line
// must be strictly narrower, so a text 100 wide does not fit a label of width 100.
bool TXQObjLabel::CanAddText(const QString& AText)
{
    if (!FDibCanvas) return false;
    if (AText.isEmpty()) return true;
    PrepareCanvas();
    const QString joined = ShownText() + AText;
    if (FWrapText) {
        const float h = FDibCanvas->DrawText(QRectF(0, 0, FWidth - 2, 2048), joined,
                                             TextOptions() + dtoWordBreak + dtoCalculate);
        return FHeight >= h;
    }
    return FWidth > RoundInt(FDibCanvas->TextWidth(joined));
}

// ---------------------------------------------------------------------------------------------
// Fractions

float TXQObjLabel::DrawFraction(float X, float Y, const QString& Word, bool Draw)
{
    TDibCanvas& C = *FDibCanvas;
    const qsizetype slash = Word.indexOf(u'/');
    const QString num = Word.left(slash), den = Word.mid(slash + 1);
    const float wn = C.TextWidth(num), wd = C.TextWidth(den);
    const float f = std::max(wn, wd) + 6;
    if (Draw) {
        const float h = C.LineHeight();
        C.FillRect(QRectF(X, Y + h, f, FLineWidth), FFontColor, 1);
        C.TextOut(X + (f - wn) / 2, Y, num);
        C.TextOut(X + (f - wd) / 2, Y + h + FLineWidth, den);
    }
    return f + C.SpaceWidth();
}

// Splits the line into runs of plain words and single fractions, measures them all, then draws
// them left to right. The total must be known first because centring and right alignment replace
// the given X. The result is the same with Draw false, which is what auto size relies on.
float TXQObjLabel::DrawFractionLine(float X, float Y, const QString& Text, bool Draw)
{
    TDibCanvas& C = *FDibCanvas;
    const float e = float(RoundInt(C.LineHeight()));
    struct TSegment {
        QString Text;
        bool Fraction;
        float Width;
    };
    std::vector<TSegment> segments;
    QString plain;
    auto flush = [&] {
        if (!plain.isEmpty()) segments.push_back({plain, false, C.TextWidth(plain)});
        plain.clear();
    };
    for (const QString& word : SplitWords(Text)) {
        if (word.contains(u'/')) {
            // Plain words gathered so far have to become a segment before the fraction does, or
            // the order of the text would change.
            flush();
            segments.push_back({word, true, DrawFraction(0, 0, word, false)});
        } else {
            plain += word + u' ';
        }
    }
    flush();
    float total = 0;
    for (const TSegment& s : segments) total += s.Width;
    if (Draw) {
        if (FAlign == 1) X = (FWidth - total) / 2;
        else if (FAlign == 2) X = FWidth - total - 4;
        for (const TSegment& s : segments) {
            if (s.Fraction)
                DrawFraction(X, Y, s.Text, true);
            else
                C.TextOut(X, Y + e / 2, s.Text);
            X += s.Width;
        }
    }
    return total;
}

// Breaks the text into lines greedily by word width, then stacks them. A line with a fraction
// counts as two text lines: with a line height of 20, plain, fraction and plain make 80, and a
// centred label 100 high starts at 10. Returns that total, which is the new height in auto size.
float TXQObjLabel::DrawFractionText(const QString& Text, bool Draw)
{
    TDibCanvas& C = *FDibCanvas;
    const float a = float(RoundInt(C.LineHeight()));
    const float blank = C.SpaceWidth();
    QStringList lines;
    QString line;
    float running = 0;
    for (const QString& word : SplitWords(Text)) {
        const bool fraction = word.contains(u'/');
        const float plainWidth = C.TextWidth(word);
        const float w = fraction ? DrawFraction(0, 0, word, false) : plainWidth;
        if (FWidth >= running + w) {
            line += word + u' ';
            running += w + blank;
        } else {
            lines << line; // closed even when still empty
            line = word + u' ';
            running = plainWidth + blank;
        }
    }
    if (!line.isEmpty()) lines << line;
    float total = 0;
    for (const QString& l : lines) total += l.contains(u'/') ? 2 * a : a;
    if (Draw) {
        float y = FVAlign == 1 ? (FHeight - total) / 2 : FVAlign == 2 ? FHeight - total : 0;
        for (const QString& l : lines) {
            if (l.contains(u'/')) {
                DrawFractionLine(0, y, l, true);
                y += 2 * a;
            } else {
                C.TextOut(0, y, l);
                y += a;
            }
        }
    }
    return total;
}

// ---------------------------------------------------------------------------------------------
// Drawing mode, rendering and auto size

void TXQObjLabel::UpdateDrawMode()
{
    if (CanDrawDirect()) {
        FDibText.reset();
        FDib = nullptr;
        FSensRegion = QRectF(0, 0, FWidth, FHeight);
        return;
    }
    if (!FDibText) FDibText = std::make_unique<TDibObject>(true);
    const QSize size = BoundPictureSize(FWidth, FHeight);
    // An empty bounded size leaves the picture as it was, and an equal size skips the
    // reallocation.
    if (!size.isEmpty() && (FDibText->Width() != size.width() || FDibText->Height() != size.height()))
        FDibText->SetSize(size.width(), size.height());
    FDib = FDibText.get();
}

void TXQObjLabel::RenderText()
{
    // The whole label reacts to the mouse until UpdateSensRegion narrows this, so the early
    // returns below leave a usable region.
    FSensRegion = QRectF(0, 0, FWidth, FHeight);
    if (!FDibCanvas) return;
    if (!FDibText) {
        if (CanDrawDirect()) return;
        UpdateDrawMode();
        if (!FDibText) return;
    }
    if (FDibText->IsEmpty()) return;

    TDibCanvas& C = *FDibCanvas;
    const QString text = ShownText();
    const TDibFontDrawTextOptions options = TextOptions();
    // The dashed frame marks labels that would otherwise show no edges while designing, and any
    // label without a parent scene.
    const bool dashed = (!FFill && FBorderSize <= 0 && FParent && FParent->Designing) || !FParent;
    // A picture found in the cache needs no canvas set up.
    QByteArray key;
    // A key is built just for system-font labels without fill or border. A non-empty key later
    // tells the end of the render that the result may be stored.
    if (!FUseDibFont && !FFill && FBorderSize <= 0 && FDibText->Image()) {
        key.reserve(64 + 2 * (text.size() + FFontName.size()));
        for (int v : {FWidth, FHeight, int(FFontSize), int(FFontBold), int(FFontItalic), int(FFontUnderline),
                      int(FCurrentColor), int(FOutline), int(FOutColor), int(FShadow), int(FShadColor), FShadOffs,
                      FShadOpacity, int(FAlign), int(FVAlign), int(FWrapText), int(FUseFraction), FLineWidth,
                      int(FFontColor), int(dashed), int(FDibText->Image()->format())})
            AppendRaw(key, v);
        // The length in front of the font name fixes where the name ends and the text begins;
        // without it "Ab" with "c" and "A" with "bc" would give the same bytes.
        AppendRaw(key, int(FFontName.size()));
        key.append(reinterpret_cast<const char*>(FFontName.constData()), FFontName.size() * 2);
        key.append(reinterpret_cast<const char*>(text.constData()), text.size() * 2);
        if (const QImage* hit = RenderedTexts().Find(key); hit && hit->size() == FDibText->Image()->size()) {
            // The picture shares the cached pixels; whichever is drawn on next gets its own copy.
            *FDibText->Image() = *hit;
            FDibText->CreateAlphaBufferLater();
            UpdateSensRegion();
            SetRestCanvas(C);
            return;
        }
    }
    const float s = PrepareCanvas();
    // The canvas draws straight into the picture at scale 1, and into one scratch bitmap shared
    // by all labels at scale 2: a render allocates no bitmap of its own.
    // A canvas beyond the picture limit is cut; the shared scratch never grows past a fitting size.
    const double rw = std::floor(FWidth * double(s)), rh = std::floor(FHeight * double(s));
    const int cw = BoundPictureSide(rw), ch = BoundPictureSide(rh);
    const bool fits = rw <= MaxPictureSide && rh <= MaxPictureSide;
    // Bitmap-font text needs no averaging, so the picture itself can serve as the canvas bitmap.
    const bool direct = s == 1 && FDibText->Image();
    static QImage scratch;
    // The scratch is replaced when the wanted size differs from the last one, so labels of equal
    // size reuse it. A canvas that had to be cut gets a bitmap of its own in the last branch
    // below.
    if (!direct && fits && cw > 0 && ch > 0 && scratch.size() != QSize(cw, ch))
        scratch = QImage(cw, ch, QImage::Format_ARGB32_Premultiplied);
    if (direct)
        C.SetBitmap(FDibText->Image());
    else if (scratch.size() == QSize(cw, ch))
        C.SetBitmap(&scratch);
    else
        C.SetCanvasSize(cw, ch);
    if (!C.BeginScene()) {
        SetRestCanvas(C); // lets go of the borrowed bitmap
        return;
    }
    // The borrowed bitmap still holds the previous text or another label's pixels.
    C.Clear();
    QPainter* P = C.Canvas();
    const float opacity = FTrans / 100.0f;
    const QRectF box(0, 0, FWidth - 1, FHeight - 1);
    if (FFill && P) {
        QRectF r = Scaled(box, s);
        // With a border the fill is drawn one label pixel smaller on each side, so that it does
        // not reach past the frame. The fill comes before the text and the border after it.
        if (FBorderSize > 0) r.adjust(s, s, -s, -s);
        DrawFramedBox(*P, r, FBrush, FStroke, true, 0, FRoundSize, AllCorners, opacity);
    }
    if (FUseFraction && text.contains(u'/')) {
        if (FWrapText)
            DrawFractionText(text, true);
        else
            DrawFractionLine(0, 0, text, true);
    } else if (FUseDibFont) {
        QRectF r(0, 0, FWidth, FHeight);
        // Word-wrapped bitmap-font text starts at the top: its vertical place is measured here.
        if (FWrapText && FVAlign != 0) {
            const float h = C.DrawText(r, text, options + dtoWordBreak + dtoCalculate);
            // A label 60 high with 40 of wrapped text starts at 10 when centred and at 20 when at
            // the bottom. Text taller than the label gets a negative top.
            r.setTop(FVAlign == 1 ? (FHeight - h) / 2 : FHeight - h);
        }
        C.DrawText(r, text, options);
    } else {
        auto pass = [&](float x, float y) { C.DrawText(QRectF(x, y, FWidth - 2, FHeight - 2), text, options); };
        // Shadow, outline and text are separate passes in that order, each covering the one
        // before. The opacity goes back to 100 at once, or it would also fade the passes that
        // follow.
        if (FShadow) {
            C.SetTextColor(FShadColor);
            C.SetOpacity(uint16_t(FShadOpacity));
            pass(1.0f + float(FShadOffs), 1.0f + float(FShadOffs));
            C.SetOpacity(100);
        }
        if (FOutline) {
            C.SetTextColor(FOutColor);
            // These are the eight neighbours of (1, 1), where the text itself goes, so the outline
            // is one pixel wide all round.
            for (QPointF d : {QPointF(0, 0), QPointF(1, 0), QPointF(2, 0), QPointF(0, 1), QPointF(2, 1),
                              QPointF(0, 2), QPointF(1, 2), QPointF(2, 2)})
                pass(float(d.x()), float(d.y()));
        }
        C.SetTextColor(FCurrentColor);
        pass(1, 1);
    }
    if (FBorderSize > 0 && P)
        DrawFramedBox(*P, Scaled(box, s), FBrush, FStroke, false, FBorderSize, FRoundSize, AllCorners, opacity);
    // Painting has to end before the bitmap is read or another QPainter opens on it. In direct
    // mode the dashed frame below is painted on this very image.
    C.EndScene();

    if (QImage* img = FDibText->Image(); img && C.Bitmap()) {
        if (C.Bitmap() != img) CopyScaledDown(*C.Bitmap(), *img);
        if (dashed) {
            QPainter p(img);
            QPen dash(QColor::fromRgba(0xFFFF2000));
            dash.setStyle(Qt::DashLine);
            p.setPen(dash);
            p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        // Stored with the dashed frame already in it, which is why the key includes that flag.
        if (!key.isEmpty()) RenderedTexts().Store(key, *img);
        FDibText->CreateAlphaBufferLater();
        UpdateSensRegion();
    }
    SetRestCanvas(C);
}

// Narrows the mouse region to the box around the non-transparent pixels, for labels that react to
// the mouse and are set to be alpha sensitive. Blank text and direct drawing keep the whole label.
// It reads the alpha buffer, so it has to follow the painting of the picture.
void TXQObjLabel::UpdateSensRegion()
{
    const QString text = ShownText();
    FSensRegion = QRectF(0, 0, FWidth, FHeight);
    if (!FDibText || text.isEmpty() || text == u" " || !(FSensitive || FFloatWhenClick) || !FAlphaSensitive) return;
    const uint8_t* alpha = FDibText->AlphaBuffer();
    const int w = FDibText->Width(), h = FDibText->Height();
    if (!alpha) return;
    int left = -1, top = -1, right = 0, bottom = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (alpha[size_t(y) * size_t(w) + size_t(x)]) {
                if (left < 0 || x < left) left = x;
                if (top < 0) top = y;
                right = std::max(right, x);
                bottom = y;
            }
    // A fully transparent picture gives an empty rectangle, and PtInObject then finds no point
    // inside.
    FSensRegion = left < 0 ? QRectF() : QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Run after a change to the text or its look. With auto size the label is first fitted to its
// text: wrapped text keeps the width and adapts the height, a single line adapts both. A width of
// 56 and a line height of 18 give 60 x 22. Empty text keeps the old size.
void TXQObjLabel::Changed()
{
    const int oldW = FWidth, oldH = FHeight;
    if (FAutoSize && FDibCanvas) {
        const QString text = ShownText();
        PrepareCanvas();
        if (!text.isEmpty()) {
            TDibCanvas& C = *FDibCanvas;
            const bool fraction = FUseFraction && text.contains(u'/');
            if (!fraction && FWrapText)
                SetSize(FWidth, RoundInt(C.DrawText(QRectF(0, 0, FWidth - 2, 2048), text,
                                                    TextOptions() + dtoWordBreak + dtoCalculate)) + 4);
            else if (!fraction)
                SetSize(RoundInt(C.TextWidth(text)) + 4, RoundInt(C.LineHeight()) + 4);
            else if (FWrapText)
                SetSize(FWidth, RoundInt(DrawFractionText(text, false)));
            else
                SetSize(RoundInt(DrawFractionLine(0, 0, text, false)) + 4, 2 * RoundInt(C.LineHeight()));
        }
    }
    // When SetSize has changed the size, this function does not render; it does so when the size
    // stayed the same, with auto size on or off.
    if (FWidth == oldW && FHeight == oldH) RenderText();
}

// ---------------------------------------------------------------------------------------------
// Drawing each frame

void TXQObjLabel::DrawDirect(TXQDibContext* ADib)
{
    if (!Font()) ResolveFont();
    TDibFont* font = Font();
    QPainter* P = ADib ? ADib->Canvas() : nullptr;
    if (!P) return;
    // The rectangle is in scene pixels, so a transform left by an earlier object has to be
    // cleared.
    P->setTransform(QTransform());
    QRectF r(Fx, Fy, FWidth - 1, FHeight - 1);
    if (!r.intersects(QRectF(0, 0, ADib->Width(), ADib->Height())) || !font) return;
    const float opacity = FTrans / 100.0f;
    if (FFill) {
        const QRectF f = FBorderSize > 0 ? r.adjusted(1, 1, -1, -1) : r;
        DrawFramedBox(*P, f, FBrush, FStroke, true, 0, FRoundSize, AllCorners, opacity);
    }
    TDibFont& F = *font;
    // The font is borrowed and may serve other labels, so every attribute is set again before each
    // use, and the opacity is put back to 100 afterwards.
    F.SetFontColor(FCurrentColor);
    F.SetOutline(FOutline);
    F.SetOutlineColor(FOutColor);
    F.SetShadow(FShadow);
    F.SetShadowColor(FShadColor);
    // A negative FTrans is raised to 0 first, because -1 cast to an unsigned 16-bit number would
    // become 65535.
    F.Opacity = uint16_t(std::max<int16_t>(FTrans, 0));
    const QString text = ShownText();
    if (!text.isEmpty()) F.DrawText(P, r, text, TextOptions());
    F.Opacity = 100;
    if (FBorderSize > 0) DrawFramedBox(*P, r, FBrush, FStroke, false, FBorderSize, FRoundSize, AllCorners, opacity);
}

void TXQObjLabel::Draw(TXQDibContext* ADib)
{
    if (!FEnabled || !ADib) return;
    ADib->BeginScene(); // nested in the scene's own pass; opens one when drawn alone
    if (!FDibText) {
        DrawDirect(ADib);
        ADib->EndScene();
        FDib = nullptr;
        return;
    }
    QPainter* P = ADib->Canvas();
    const QImage* img = FDibText->Image();
    if (P && img && !img->isNull()) {
        const double cx = FWidth * FCenter.x(), cy = FHeight * FCenter.y();
        // Points pass through these steps from the last to the first: the centre moves to the
        // origin, then come scaling, rotation and the move into the scene. The centre therefore
        // stays put: with width 100 and FCenter.x() 0.5 it lands at Fx + 50 at any angle.
        QTransform t;
        t.translate(Fx + cx, Fy + cy);
        t.rotate(FAngle);
        t.scale(FScaleX, FScaleY);
        t.translate(-cx, -cy);
        ADib->DrawTransformedPicture(img, t, FWidth, FHeight, FSkew, FSkewOrient != 0, FSkewDistance,
                                     uint16_t(std::max<int16_t>(FTrans, 0)));
    }
    ADib->EndScene();
    FDib = FDibText.get();
}

// ---------------------------------------------------------------------------------------------
// Per-frame logic

void TXQObjLabel::Action(TXQDibContext* /*ADib*/)
{
    if (!FEnabled || !FActive) return;
    if (FDelta != 0) {
        // Rocking needs a real range. Without one the label falls back to plain rotation instead
        // of reversing at every step.
        if (FRocking && FMinAngle >= FMaxAngle) FRocking = false;
        FAngle += FDelta;
        if (FRocking) {
            // The turn comes after the step, so the angle may pass the limit by part of one: with
            // a maximum of 30 and a step of 4, 28 becomes 32 and the next step goes back to 28.
            // Testing the direction too keeps it from turning again while still outside.
            if ((FDelta > 0 && FAngle >= FMaxAngle) || (FDelta < 0 && FAngle <= FMinAngle)) FDelta = -FDelta;
        } else if (FAngle > 360 - FDelta || FAngle < -(360 - FDelta)) {
            FAngle = 0;
        }
    }
    // A parent that has placed the label this frame replaces its own movement once. The rotation
    // above has already been done.
    if (FParentSetPos) {
        FParentSetPos = false;
        return;
    }
    const float oldX = Fx, oldY = Fy;
    if (FPathMoving) {
        PathStep();
    } else if (FDx != 0 || FDy != 0) {
        TXQObjBase* hit = nullptr;
        TCollideEdges edges;
        // Collisions are tested for the coming step, before the position changes.
        if (FCollide) edges = Collide(FDx, FDy, hit);
        Fx += FDx;
        Fy += FDy;
        // The region counts only when no object was hit, so one step is not reflected twice.
        // Horizontal and vertical edges are tested separately, and a corner can report both.
        if (!hit) {
            // The region bounds the label's top-left corner.
            edges = TCollideEdges();
            if (Fx > FRegion.right()) edges.Include(TCollideEdge::ceRight);
            else if (Fx < FRegion.left()) edges.Include(TCollideEdge::ceLeft);
            if (Fy < FRegion.top()) edges.Include(TCollideEdge::ceTop);
            if (Fy > FRegion.bottom()) edges.Include(TCollideEdge::ceBottom);
        }
        if (!edges.Empty()) CollideAction(hit, edges);
    }
    // Moved gets the whole displacement of the frame, after any collision has been handled.
    if (Fx != oldX || Fy != oldY) Moved(oldX, oldY, Fx, Fy);
}

// Turns the movement around on the axis of the edge that was met; side hits reverse the rotation
// as well. The base method runs last and therefore sees the new speeds.
void TXQObjLabel::CollideAction(TXQObjBase* CObj, TCollideEdges c)
{
    if (c.Contains(TCollideEdge::ceLeft) || c.Contains(TCollideEdge::ceRight)) {
        FDx = -FDx;
        FDelta = -FDelta;
    }
    if (c.Contains(TCollideEdge::ceTop) || c.Contains(TCollideEdge::ceBottom)) FDy = -FDy;
    FHasCollided = true;
    TXQObjBase::CollideAction(CObj, c);
}

// ---------------------------------------------------------------------------------------------
// Hit tests and bounds

namespace {
// Gathers the values both transform helpers need, so that the hit test and the bounds work from
// the same geometry.
TObjGeometry GeometryOf(const TXQObjBase& O)
{
    TObjGeometry g;
    g.XPos = O.XPos();
    g.YPos = O.YPos();
    g.Width = O.Width();
    g.Height = O.Height();
    g.FlipX = O.FlipX();
    g.FlipY = O.FlipY();
    g.ObjRect = O.ObjRect();
    return g;
}
} // namespace

// Maps a scene point back into the upright, unscaled label, the space FSensRegion is measured in.
// A skew that is switched off counts as distance 0.
QPointF TXQObjLabel::AbsolutePoint(float X, float Y) const
{
    return SceneToLocalScaledRotatedSkewed(X, Y, GeometryOf(*this), FAngle, QPointF(FScaleX, FScaleY),
                                           FSkewOrient != 0, FSkew ? FSkewDistance : 0, FCenter);
}

bool TXQObjLabel::PtInObject(float X, float Y)
{
    const QPointF p = AbsolutePoint(X, Y);
    return p.x() >= FSensRegion.left() && p.x() < FSensRegion.right() && p.y() >= FSensRegion.top()
        && p.y() < FSensRegion.bottom();
}

// X and Y are offsets from the label's position here, so the position is added back before the
// scene test. Rotation and scale are thus respected as well.
bool TXQObjLabel::IsSolidAt(float X, float Y) { return PtInObject(X + Fx, Y + Fy); }

// The inverse view of AbsolutePoint: the rectangle the transformed label covers. It has to be
// recomputed when position, size, angle, scale, skew or centre change.
void TXQObjLabel::UpdateLocalRect()
{
    FLocalRect = ScaledRotatedSkewedBounds(GeometryOf(*this), FAngle, QPointF(FScaleX, FScaleY), FSkewOrient != 0,
                                           FSkew ? FSkewDistance : 0, FCenter);
}

} // namespace pimoli
