// Measuring and drawing runs of a character format, with the bitmap font or the system font,
// and the justification both kinds read.
#include "document/model/FEText.h"

#include "document/model/FEFonts.h"
#include "document/model/FEProcs.h"
#include "document/model/FETypes.h"
#include "core/WorkLimits.h"
#include "core/XQContext.h"
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pimoli {

namespace {

TTextJustificationInfo JustificationInfo;
float SpaceExtra = 0;


// The characters before the first NUL among the first Count.
QString RunText(const QChar* p, int Count)
{
    int n = 0;
    while (n < Count && p[n] != QChar(u'\0')) ++n;
    return QString(p, n);
}

} // namespace

TTextJustificationInfo& DocumentJustificationInfo() { return JustificationInfo; }
float SpaceJustifyExtra() { return SpaceExtra; }

void SetTextJustification(int Extra, int BreakCount, float Scale)
{
    const int n = RoundInt(float(Extra) * Scale);
    if (n > 0 && BreakCount > 0) {
        JustificationInfo.dfJustifyAdd = n / BreakCount;
        JustificationInfo.dfJustifyError = n % BreakCount;
    } else {
        JustificationInfo.dfJustifyAdd = 0;
        JustificationInfo.dfJustifyError = 0;
    }
    JustificationInfo.dfJustifyRunning = JustificationInfo.dfJustifyError;
    JustificationInfo.dfJustifyRunningGetWidth = JustificationInfo.dfJustifyError;
    SpaceExtra = Extra > 0 && BreakCount > 1 ? float(Extra) / float(BreakCount) : 0.0f;
}

float TFontItem::LayoutWidth(const QString& s) const
{
    return float(QFontMetricsF(FFont).horizontalAdvance(s));
}

float TFontItem::CharWidth(QChar ch)
{
    const float scale = Scale();
    if (DibPath()) {
        PrepareDibFont();
        return FDibFontHandle->CharWidth(ch) / scale;
    }
    if (ch == QChar(u' ')) return FSpaceWidth / scale + SpaceExtra;
    return LayoutWidth(QString(ch)) / scale;
}

float TFontItem::JustifiedWidth(const QChar* p, int Count) const
{
    const float scale = Scale();
    const QString run = RunText(p, Count);
    float pen = 0;
    QString word;
    for (int k = 0; k < run.size(); ++k) {
        const bool space = run[k] == QChar(u' ');
        if (!space) word += run[k];
        if (!space && k < run.size() - 1) continue;
        pen += LayoutWidth(word + QLatin1Char('a')) - FAWidth;
        if (space) pen += FSpaceWidth + SpaceExtra * scale;
        word.clear();
    }
    return pen / scale;
}

float TFontItem::TextWidth(const QChar* p, int Count)
{
    if (Count <= 0 || !p) return 0;
    const float scale = Scale();
    if (DibPath()) {
        PrepareDibFont();
        return FDibFontHandle->TextWidth(p, Count) / scale;
    }
    if (SpaceExtra > 0) return JustifiedWidth(p, Count);
    return (LayoutWidth(RunText(p, Count) + QLatin1Char('a')) - FAWidth) / scale;
}

float TFontItem::DrawLayoutText(QPainter& Canvas, float x, float top, const QString& s) const
{
    // x and top are device pixels; the half pixel puts the glyphs on pixel centres.
    const float scale = Scale();
    const QFontMetricsF m(FFont);
    Canvas.save();
    Canvas.setFont(FFont);
    Canvas.setPen(QColor::fromRgba(ColorToAlphaColor(FLayoutColor)));
    Canvas.drawText(QPointF(RoundInt(x) + 0.5, RoundInt((top - FOffsetY) * scale) + 0.5 + m.ascent()), s);
    Canvas.restore();
    return LayoutWidth(s + QLatin1Char('a')) - FAWidth;
}

float TFontItem::TextOut(QPainter& Canvas, float x, float y, const QChar* p, int Count)
{
    if (Count <= 0 || !p) return 0;
    const float scale = Scale();
    const float baseline = y + ftPosition;
    if (DibPath()) {
        TDibFont& f = *FDibFontHandle;
        PrepareDibFont();
        f.Opacity = FOpacity;
        f.Underline = CurrentUnderline != 0;
        f.UnderlineStyle = CurrentUnderline;
        f.UnderlineColor = CurrentUnderlineColor;
        f.StrokeStyle = FAttributes.ftStrikethrough;
        f.StrokeColor = FAttributes.ftStrikeColor;
        f.SetShadow(FAttributes.ftShadow != 0);
        f.SetShadowColor(FAttributes.ftShadColor);
        const float adv = f.WriteText(x * scale, (baseline - FBaseline) * scale, p, Count, &Canvas) / scale;
        // The font is shared with other items and documents.
        f.Opacity = 100;
        f.Underline = false;
        f.UnderlineStyle = 1;
        f.StrokeStyle = 0;
        return adv;
    }
    if (!Canvas.isActive()) return TextWidth(p, Count);
    const float top = baseline - FBaseline;
    const QString run = RunText(p, Count);
    float adv = 0;
    if (SpaceExtra > 0) {
        const float x0 = x * scale;
        float pen = x0;
        QString word;
        for (int k = 0; k < run.size(); ++k) {
            const bool space = run[k] == QChar(u' ');
            if (!space) word += run[k];
            if (!space && k < run.size() - 1) continue;
            pen += DrawLayoutText(Canvas, pen, top, word);
            if (space) pen += FSpaceWidth + SpaceExtra * scale;
            word.clear();
        }
        adv = (pen - x0) / scale;
    } else {
        adv = DrawLayoutText(Canvas, x * scale, top, run) / scale;
    }
    if (CurrentUnderline != 0)
        DrawUnderline(Canvas, float(RoundInt(x * scale)), float(RoundInt(baseline * scale)), RoundInt(adv * scale), 0,
                      CurrentUnderline, RoundInt(2 * scale), RoundInt(scale), CurrentUnderlineColor, FOpacity);
    if (FAttributes.ftStrikethrough != 0)
        DrawStrikeOut(Canvas, float(RoundInt(x * scale)), float(RoundInt(top * scale)), RoundInt(adv * scale),
                      RoundInt(FBaseline * scale), FAttributes.ftStrikethrough, RoundInt(FBaseline * scale / 4),
                      RoundInt(scale), FAttributes.ftStrikeColor, FOpacity);
    return adv;
}

void TFontItem::PreviewFont(QPainter& ACanvas, int x, int y, const QString& st)
{
    SetTextColor(FAttributes.ftColor);
    TextOut(ACanvas, float(x), float(y) + Baseline(), st.constData(), int(st.size()));
}

namespace {

// Leader dots drawn beyond each edge of the visible span, in dot widths: room for a glyph's
// overhang and its shadow.
constexpr double LeaderMargin = 4;

} // namespace

void TFontItem::DrawLeader(QPainter& Canvas, int x1, int x2, int y, uint8_t Style)
{
    QChar c;
    switch (Style) {
    case 1: c = QChar(u'.'); break;
    case 2: c = QChar(u'-'); break;
    case 3: c = QChar(u'_'); break;
    default: return;
    }
    const double step = TextWidth(&c, 1);
    if (!(step > 0)) return; // a leader that takes no room would never reach x2
    // Dot i (from 0) sits at x1 + (i + 1) step and is drawn while it ends left of x2. Only the dots
    // over the visible part of the canvas are drawn, counted as integers.
    const double count = std::floor((double(x2) - x1) / step) - 1;
    if (!(count >= 1)) return;
    // The visible span: the device (when it has a size) within the clip (when there is one).
    const QPaintDevice* device = Canvas.isActive() ? Canvas.device() : nullptr;
    const bool sized = device && device->width() > 0 && device->height() > 0;
    QRectF visible;
    if (sized) visible = Canvas.worldTransform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
    if (Canvas.isActive() && Canvas.hasClipping())
        visible = sized ? visible & Canvas.clipBoundingRect() : Canvas.clipBoundingRect();
    double first = 0, last = std::min(count, double(MaxLeaderDots));
    if (sized || (Canvas.isActive() && Canvas.hasClipping())) {
        const double scale = Scale() > 0 ? Scale() : 1;
        const double margin = LeaderMargin * step;
        first = std::max(0.0, std::floor((visible.left() / scale - x1 - margin) / step) - 1);
        last = std::min({count, std::ceil((visible.right() / scale - x1 + margin) / step), first + double(MaxLeaderDots)});
    }
    for (int64_t i = int64_t(first); double(i) < last; ++i) {
        const double pen = double(x1) + double(i + 1) * step;
        if (pen + step < double(x2)) TextOut(Canvas, float(pen), float(y), &c, 1);
    }
}

namespace {

bool IsHardEnd(QChar c) { return c == QChar(u'\0') || c == QChar(u'\r') || c == QChar(u'\n'); }

} // namespace

float TFontItem::DrawText(QPainter* ACanvas, const QRectF& Rt, const QChar* st, int Len, uint8_t Alignment)
{
    if (Len <= 0 || !ACanvas || !st) return 0;
    const float scale = Scale();
    ACanvas->save();
    ACanvas->setClipRect(QRectF(Rt.left() * scale, Rt.top() * scale, Rt.width() * scale, Rt.height() * scale),
                         Qt::IntersectClip);
    float baseline = float(Rt.top()) + FBaseline;
    float used = 0;
    SetTextJustification(0, 0, 1);
    const float left = float(std::nearbyint(Rt.left()));
    const float right = float(std::nearbyint(Rt.right()));
    // Lengths beyond 16 bits are cut as the stored count is; the text past them is not drawn.
    int remaining = Len & 0xFFFF;
    const QChar* p = st;
    while (remaining > 0) {
        SetTextJustification(0, 0, 1);
        // Break search: the line ends at the last space before which its words still fit. The
        // step at i == remaining reads the unit after the run, which ends it.
        int end = remaining;
        float pen = left;
        float word = 0;
        for (int i = 0; i <= remaining; ++i) {
            const QChar c = i < remaining ? p[i] : QChar(u'\0');
            if (IsHardEnd(c)) {
                if (right >= pen + word) end = i;
                break;
            }
            if (c == QChar(u' ')) {
                if (right < pen + word) break;
                pen += word + CharWidth(c);
                end = i;
                word = 0;
            } else {
                word += CharWidth(c);
            }
        }
        const QChar endChar = end < remaining ? p[end] : QChar(u'\0');
        const bool hard = IsHardEnd(endChar);
        if (end > 0) {
            float x = float(Rt.left());
            switch (Alignment) {
            case 1: x = float(Rt.left() + (Rt.width() - TextWidth(p, end)) / 2); break;
            case 2: x = float(Rt.right()) - TextWidth(p, end); break;
            case 3:
                if (!hard) {
                    const int breaks = GetBreakCount(p, uint16_t(end));
                    // At the document's scale: bitmap fonts spread device pixels, so a scale of 1
                    // would leave the line short of the right edge whenever eiScale is not 1.
                    if (breaks > 1) SetTextJustification(int(Rt.width() - TextWidth(p, end)), breaks, scale);
                }
                break;
            default: break;
            }
            TextOut(*ACanvas, x, baseline, p, end);
        }
        used += FFontHeight;
        baseline += FFontHeight;
        int skip = std::min(end + 1, remaining);
        if (endChar == QChar(u'\r') && skip < remaining && p[skip] == QChar(u'\n')) ++skip;
        p += skip;
        remaining -= skip;
    }
    SetTextJustification(0, 0, 1);
    ACanvas->restore();
    return used;
}

} // namespace pimoli
