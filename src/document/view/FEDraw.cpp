// Line drawing and character positions: runs of equal format, highlight and mark colours, tab
// stops with leaders and bars, justification, embedded objects, shading, bullets and borders.
#include "document/view/FEDraw.h"

#include "document/model/FEFonts.h"
#include "document/model/FEObjects.h"
#include "document/model/FEParas.h"
#include "document/model/FEProcs.h"
#include "document/model/FEText.h"
#include "document/view/FELayout.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// Zero extra over zero breaks switches off any spread still in force. The state outlives the line
// it was set for, so the public routines that apply a spread end with this; otherwise the next
// text measured would come out too wide.
void ResetJustification() { SetTextJustification(0, 0, 1.0f); }

// The low seven bits of a format byte choose the font item, so formats that differ only in the top
// bit share one item.
TFontItem* FontOf(const TEditorInfo& E, uint8_t Format) { return E.eiFonts->GetFormatItem(Format & 0x7F); }

float FontTextWidth(TFontItem* Font, const QChar* Text, int32_t Count)
{
    return Font && Count > 0 ? Font->TextWidth(Text, Count) : 0.0f;
}

// The format byte of an object character holds the object's ID in all eight bits, so it is neither
// masked nor treated as a text format.
TObjectItem* ObjectOf(const TEditorInfo& E, uint8_t ID)
{
    return E.eiObjects ? E.eiObjects->ObjectOfID(ID) : nullptr;
}

float ObjectWidth(const TEditorInfo& E, uint8_t ID)
{
    TObjectItem* obj = ObjectOf(E, ID);
    return obj ? float(obj->Width()) : 0.0f;
}

bool EndsParagraph(const TLineInfo& L) { return L.tmBreakPara || L.tmEndOfDoc; }

// The justification in force while one line is drawn or measured.
struct TJustify {
    int32_t LastTab = -1; // offset of a justified line's last TAB
    uint16_t BreakCount = 0;
    // Width to share out over all BreakCount breaks together, in layout units, not the share of
    // one break.
    int32_t Extra = 0;
    void Apply(float Scale) const { SetTextJustification(Extra, BreakCount, Scale); }
};

// Where the current line's text starts (Count characters of it at Text). A justified line
// without TAB that does not end its paragraph gets its spread here.
float LineStartX(const TEditorInfo& E, const QChar* Text, int32_t Count, TJustify& J)
{
    // The spread left by an earlier line goes first, so whatever is measured before a new one is
    // applied has its natural width.
    ResetJustification();
    J = {};
    const TLineInfo& L = E.eiCurrentLine;
    const int32_t l = L.tmLineRegion.Left, r = L.tmLineRegion.Right, w = L.tmWidth;
    switch (L.tmAlignment) {
    // A region from 5 to 605 with text 200 wide starts at 5 + 400 / 2 = 205.
    case 1: return float(l + (r - l - w) / 2);
    case 2: return float(r - w);
    case 3:
        J.LastTab = Text ? LastTabIndex(Text, Count) : -1;
        // A line with a TAB gets no spread here: LastTab only tells TabStop where one may begin. A
        // line that ends its paragraph keeps its natural width.
        if (J.LastTab == -1 && !EndsParagraph(L) && L.tmBreakCount > 0) {
            J.BreakCount = L.tmBreakCount;
            J.Extra = L.tmJustifyWidth;
            J.Apply(E.eiScale);
        }
        return float(l);
    default: return float(l);
    }
}

struct TTabPlace {
    float StopX;     // the tab stop
    float TextStart; // where the text after the TAB starts
    // 0 starts the text at the stop, 1 centres it there, 2 and 3 end it there, and 4 is drawn as a
    // vertical bar.
    uint8_t Align;
    uint8_t Leader;
};

// The TAB at offset O of a line of LineCount characters (Text and Fmt at that TAB), reached at
// X. The text after a centre, right or decimal stop is placed whole, by its width up to the next
// TAB or line end, so that every run of it follows the one before.
TTabPlace TabStop(TEditorInfo& E, const TParagraphItem* Para, const QChar* Text, const uint8_t* Fmt, int32_t O,
                  int32_t LineCount, float X, TJustify& J)
{
    // Without a paragraph there are no stops, so the TAB takes no width and the text goes on at X.
    if (!Para) return {X, X, 0, 0};
    const TTab* tabs = Para->Format().ptTabs;
    // Stops lie 5 units right of their stored position, so 5 comes off before the search. A stop
    // at position 1 is drawn at 96 + 5 = 101; text that has already reached 101 looks for a stop
    // beyond 96 and moves on to the next one.
    const TTab& tab = tabs[FindTabStop(X - 5, tabs)];
    const TLineInfo& L = E.eiCurrentLine;
    TTabPlace t{float(int64_t(RoundInt(96.0 * tab.tbPosition)) + 5), 0, tab.tbAlign, tab.tbLeader};
    t.TextStart = t.StopX;
    // Only the text after the last TAB can be spread, since each earlier part is held in place by
    // the stop that follows it.
    if (O == J.LastTab && tab.tbAlign == 0 && !EndsParagraph(L)) {
        J.BreakCount = GetBreakCount(Text, uint16_t(std::max(LineCount - O, 0)));
        if (J.BreakCount > 0) {
            // No spread is in force yet, so RangeWidth gives the natural width. With the right
            // edge at 600, the stop at 101 and text 450 wide, 49 units are left to share.
            J.Extra = RoundInt(L.tmLineRegion.Right - t.StopX - float(RangeWidth(Text, Fmt, LineCount - O - 1, E)));
            J.Apply(E.eiScale);
        }
    } else {
        J.BreakCount = 0;
    }
    if (tab.tbAlign >= 1 && tab.tbAlign <= 3) {
        // With the stop at 201 and text 60 wide, a centred text starts at 171, and a right or
        // decimal one at 141.
        const float w = float(TabTextWidth(Text, Fmt, E, int32_t(L.tmLength) - O));
        t.TextStart = tab.tbAlign == 1 ? t.StopX - w / 2 : t.StopX - w;
    }
    return t;
}

// Drawing of one line's characters, run by run.
class TLineDrawer {
public:
    TLineDrawer(QPainter& Canvas, TEditorInfo& E, uint32_t Start, const QChar* Text, const uint8_t* Fmt,
                int32_t BaseY)
        : FCanvas(Canvas), FE(E), FStart(Start), FText(Text), FFmt(Fmt), FBaseY(BaseY), FFont(FontOf(E, 255))
    {
    }

    // Characters gather in a pending run until the format byte or highlight changes, or an object
    // or TAB comes. Flush then draws the run and moves X, so X is the true end of the text
    // whenever an object or stop is placed.
    void Draw(int32_t Count, TParagraphItem* Para)
    {
        X = LineStartX(FE, FText, Count, FJ);
        FRunHighlighted = InHighlight(0);
        for (int32_t o = 0; o < Count; ++o) {
            const char16_t c = FText[o].unicode();
            const uint8_t f = FFmt[o];
            if (c == chObject) {
                Flush(o);
                // Font and current format are set together from the ID. If the next text has a
                // format byte equal to that ID, no change is seen below, and the font must already
                // be the right one.
                FFont = FontOf(FE, f);
                FCurFormat = f;
                DrawObject(f);
                FRunStart = o + 1;
                continue;
            }
            const bool h = InHighlight(o);
            // The whole byte is compared, so a change of mark alone also starts a new run, while
            // the font item is looked up again only when the low seven bits differ.
            if (f != FCurFormat || h != FRunHighlighted) {
                Flush(o);
                if ((f & 0x7F) != (FCurFormat & 0x7F)) FFont = FontOf(FE, f);
                FCurFormat = f;
                FMarked = (f & MarkBit) != 0;
                FRunHighlighted = h;
                FRunStart = o;
            }
            if (c == chTab) {
                // The text before the TAB must be drawn first, because the stop is chosen from the
                // X where that text ends.
                Flush(o);
                Tab(Para, o, Count);
                FRunStart = o + 1;
            }
        }
        Flush(Count);
        FE.eiCurrentLine.tmRight = RoundInt(X);
        ResetJustification();
    }

private:
    bool InHighlight(int32_t O) const
    {
        // The sum is taken in 64 bits so that it cannot wrap. Equal ends mean that nothing is
        // highlighted, and printed output shows no highlight.
        const int64_t k = int64_t(FStart) + O;
        return FE.eiHighStart != FE.eiHighEnd && FE.eiHighStart <= k && k <= FE.eiHighEnd && !FE.eiPrinting;
    }

    // Draws the pending run up to offset O (exclusive) and moves X past it.
    void Flush(int32_t O)
    {
        if (O <= FRunStart || !FFont) return;
        const TCharFormat& own = FFont->Format();
        TColor color = own.ftColor;
        if (FRunHighlighted) {
            if (FE.eiHighlightStyle == uint8_t(TEditorHighlightType::htText)) color = FE.eiHighColor;
            else if (FE.eiHighlightStyle == uint8_t(TEditorHighlightType::htBar)) color = 0xFFFFFF;
        }
        const uint8_t oldUnderline = FFont->CurrentUnderline;
        const TColor oldUnderlineColor = FFont->CurrentUnderlineColor;
        // A zigzag mark replaces the run's own underline but leaves its text colour, so a
        // highlight colour chosen above still shows.
        if (FMarked && FE.eiState == uint8_t(TEditorMarkType::mtZigzag)) {
            FFont->CurrentUnderline = 13;
            FFont->CurrentUnderlineColor = FE.eiStateColor;
        } else {
            // Set after the highlight, so the mark's colour wins where both cover the run.
            if (FMarked && FE.eiState == uint8_t(TEditorMarkType::mtColor)) color = FE.eiStateColor;
            FFont->CurrentUnderline = uint8_t(own.ftUnderline & 0xFF);
            FFont->CurrentUnderlineColor = own.ftUnderlineColor;
        }
        FFont->SetTextColor(color);
        // X moves by the width TextOut returns, so the next run starts where this one ended.
        X += FFont->TextOut(FCanvas, X, float(FBaseY), FText + FRunStart, O - FRunStart);
        FFont->SetTextColor(own.ftColor);
        // The font item is shared: later output elsewhere must not inherit a mark's underline.
        FFont->CurrentUnderline = oldUnderline;
        FFont->CurrentUnderlineColor = oldUnderlineColor;
        FRunStart = O;
    }

    void Tab(TParagraphItem* Para, int32_t O, int32_t Count)
    {
        const float x0 = X;
        const TTabPlace t = TabStop(FE, Para, FText + O, FFmt + O, O, Count, X, FJ);
        // The leader fills the gap from the end of the text to the stop, or to the start of the
        // text that is centred on it or ends at it. A bar stop has no leader.
        if (t.Leader > 0 && t.Align != 4 && FFont)
            FFont->DrawLeader(FCanvas, RoundInt(x0), RoundInt(t.Align == 0 ? t.StopX : t.TextStart), FBaseY, t.Leader);
        if (t.Align == 4 && FFont) {
            const float s = FE.eiScale;
            const TLineInfo& L = FE.eiCurrentLine;
            // The bar spans the line's full height: with the baseline at 100, tmBaseline 12 and
            // tmHeight 16 it runs from 88 to 104.
            const float top = float(FBaseY - L.tmBaseline);
            FCanvas.save();
            FCanvas.setPen(QPen(QColor::fromRgba(ColorToAlphaColor(FFont->Format().ftColor)), s, Qt::SolidLine,
                                Qt::FlatCap));
            // The pen is one layout unit wide and centred on its path, so the half unit makes the
            // bar cover exactly StopX to StopX + 1.
            const float x = (t.StopX + 0.5f) * s;
            FCanvas.drawLine(QPointF(x, top * s), QPointF(x, (top + L.tmHeight) * s));
            FCanvas.restore();
        }
        X = t.TextStart;
    }

    void DrawObject(uint8_t ID)
    {
        TObjectItem* obj = ObjectOf(FE, ID);
        // An unknown ID takes no width, just as ObjectWidth measures it, so drawn and computed
        // positions agree.
        if (!obj) return;
        // The line's spread is lifted while the object draws, so that it cannot stretch text
        // inside the object, and is put back afterwards if the line has one.
        ResetJustification();
        obj->DrawObject(&FCanvas, RoundInt(X), FBaseY, FE.eiPrinting);
        obj->SetOrigin(FE.eiViewportOrigin.x(), FE.eiViewportOrigin.y());
        X += float(obj->Width());
        if (FJ.BreakCount > 0) FJ.Apply(FE.eiScale);
    }

    QPainter& FCanvas;
    TEditorInfo& FE;
    uint32_t FStart;
    const QChar* FText;
    const uint8_t* FFmt;
    int32_t FBaseY;
    TFontItem* FFont;
    float X = 0;
    TJustify FJ;
    // Offset of the first character not yet drawn; objects and TABs are stepped over by setting it
    // one past them.
    int32_t FRunStart = 0;
    uint8_t FCurFormat = 255;
    bool FRunHighlighted = false;
    bool FMarked = false;
};

const QChar* LineText(const TEditorInfo& E, uint32_t Start)
{
    return reinterpret_cast<const QChar*>(E.TextBuffer()) + Start;
}

} // namespace

// Shading goes down first, then text, bullet and border, so each lies over the one before.
// MoreHeight is the gap left above the line by floated objects, so the baseline is counted from
// below it.
int32_t DrawTextLine(QPainter& Canvas, int32_t Y, TParagraphItem* Para, TEditorInfo& Engine)
{
    if (!Para) return 0;
    TLineInfo& L = Engine.eiCurrentLine;
    const TParaFormat& pf = Para->Format();
    const int32_t more = L.tmLineRegion.MoreHeight;
    L.tmParaRegion.Top = Y;
    L.tmParaRegion.Bottom = Y + L.tmHeight + more;
    // The space before a paragraph stays unshaded unless one of these flags is set. 12 points take
    // 12 * 96 / 72 = 16 units off the region.
    if (L.tmFirstLine && !L.tmSamePrevPara && !L.tmTopBorder) L.tmParaRegion.Top += (pf.ptBefore * 96) / 72;
    if (L.tmBreakPara && !L.tmSameNextPara && !L.tmBottomBorder) L.tmParaRegion.Bottom -= (pf.ptAfter * 96) / 72;
    if (pf.ptShading != 0xFFFFFF) {
        const float s = Engine.eiScale;
        const TRect& r = L.tmParaRegion;
        Canvas.fillRect(QRectF(r.Left * s, r.Top * s, r.Width() * s, r.Height() * s),
                        QColor::fromRgba(ColorToAlphaColor(pf.ptShading)));
    }
    DrawLineText(Canvas, Y + more + L.tmBaseline, L.tmIndex, L.tmLength, Para, Engine);
    if (L.tmFirstLine && pf.ptBullet.blPresent && L.tmLength > 0) Para->DrawBullet(Canvas, float(Y), L);
    if (Para->HasBorder()) Para->DrawParaBorder(Canvas);
    // A line without height still moves the caller on by 16 units.
    return L.tmHeight == 0 ? more + 16 : L.tmHeight + more;
}

void DrawLineText(QPainter& Canvas, int32_t BaseY, uint32_t Start, int32_t Count, TParagraphItem* Para,
                  TEditorInfo& Engine)
{
    const uint32_t len = Engine.TextLength();
    // Testing Start here also keeps the unsigned difference below from wrapping. On this return
    // tmRight keeps its old value.
    if (Count <= 0 || Start >= len) return;
    // The terminator and anything past it draw nothing.
    Count = int32_t(std::min<int64_t>(Count, int64_t(len - Start)));
    TLineDrawer(Canvas, Engine, Start, LineText(Engine, Start), Engine.FormatBuffer() + Start, BaseY)
        .Draw(Count, Para);
}

// Measures the same runs that drawing uses and adds them up to Count, so a caret lands where the
// character was drawn.
float CharPosInLine(const QChar* Text, const uint8_t* Fmt, int32_t Count, TParagraphItem* Para, TEditorInfo& Engine)
{
    const int32_t lineLen = Engine.eiCurrentLine.tmLength;
    TJustify j;
    // The whole line is passed, not just Count characters, because the last TAB and the spread
    // depend on all of it.
    float x = LineStartX(Engine, Text, lineLen, j);
    Count = std::min(Count, lineLen);
    // An empty line still has a place: its start as the alignment gives it.
    if (lineLen == 0 || Count <= 0 || !Text || !Fmt) {
        ResetJustification();
        return x;
    }
    int32_t runStart = 0;
    uint8_t font7 = Fmt[0] & 0x7F;
    TFontItem* font = FontOf(Engine, font7);
    for (int32_t i = 0; i < Count; ++i) {
        const char16_t c = Text[i].unicode();
        if (c == chNull) { // nothing past the text's end belongs to a line, even a stale one
            Count = i;
            break;
        }
        // These characters close the run before them and are not measured as text; a line end adds
        // no width at all.
        if (IsLineEnd(c) || c == chObject || c == chTab) {
            x += FontTextWidth(font, Text + runStart, i - runStart);
            runStart = i + 1;
            if (c == chObject) x += ObjectWidth(Engine, Fmt[i]);
            else if (c == chTab) x = TabStop(Engine, Para, Text + i, Fmt + i, i, lineLen, x, j).TextStart;
        } else if ((Fmt[i] & 0x7F) != font7) {
            x += FontTextWidth(font, Text + runStart, i - runStart);
            runStart = i;
            font7 = Fmt[i] & 0x7F;
            font = FontOf(Engine, font7);
        }
    }
    x += FontTextWidth(font, Text + runStart, Count - runStart);
    ResetJustification();
    return x;
}

int32_t CharIndexInLine(const QChar* Text, const uint8_t* Fmt, float X, TParagraphItem* Para, TEditorInfo& Engine)
{
    const int32_t lineLen = Engine.eiCurrentLine.tmLength;
    if (lineLen == 0 || !Text || !Fmt) return 0;
    TJustify j;
    float x = LineStartX(Engine, Text, lineLen, j);
    int32_t i = 0;
    // Each step adds one character's width, and i moves on only while X is still beyond the new
    // edge. With the line at 5 and characters 10 wide, X = 20 passes the edge at 15, stops at 25
    // and gives index 1.
    while (i < lineLen && X > x) {
        const char16_t c = Text[i].unicode();
        if (c == chNull) { // the text ends: X lies right of it
            i = lineLen;
            break;
        }
        if (c == chTab) {
            x = TabStop(Engine, Para, Text + i, Fmt + i, i, lineLen, x, j).TextStart;
        } else if (c == chObject) {
            x += ObjectWidth(Engine, Fmt[i]);
        } else if (!IsLineEnd(c)) {
            if (TFontItem* font = FontOf(Engine, Fmt[i])) x += font->CharWidth(Text[i]);
        }
        if (X > x) ++i;
    }
    ResetJustification();
    return std::min(i, lineLen);
}

int32_t RangeWidth(const QChar* Text, const uint8_t* Fmt, int32_t Count, TEditorInfo& Engine)
{
    if (!Text || !Fmt || Count <= 0) return 0;
    // Count is not reduced here: it counts the characters after the TAB, which is what TabStop
    // passes.
    if (Text[0].unicode() == chTab) {
        ++Text;
        ++Fmt;
    }
    float total = 0;
    int32_t runStart = 0;
    // If the first character is an object, this byte is an ID and not a format. That does no harm,
    // as the object closes an empty run and the format is read afresh behind it.
    uint8_t runFormat = Fmt[0];
    TFontItem* font = FontOf(Engine, runFormat);
    for (int32_t i = 0; i < Count; ++i) {
        if (Text[i].unicode() == chNull) {
            Count = i;
            break;
        }
        if (Text[i].unicode() == chObject) {
            total += FontTextWidth(font, Text + runStart, i - runStart) + ObjectWidth(Engine, Fmt[i]);
            runStart = i + 1;
            // The format behind an object is read only if it still belongs to the range.
            if (i + 1 < Count) {
                runFormat = Fmt[i + 1];
                font = FontOf(Engine, runFormat);
            }
        } else if (Fmt[i] != runFormat) {
            total += FontTextWidth(font, Text + runStart, i - runStart);
            runStart = i;
            runFormat = Fmt[i];
            font = FontOf(Engine, runFormat);
        }
    }
    total += FontTextWidth(font, Text + runStart, Count - runStart);
    return RoundInt(total);
}

int32_t TabTextWidth(const QChar* Text, const uint8_t* Fmt, TEditorInfo& Engine, int32_t Count)
{
    if (!Text || !Fmt) return 0;
    float total = 0;
    // No seven-bit number equals -1, so the first text character always fetches its font.
    int font7 = -1;
    TFontItem* font = nullptr;
    for (int32_t j = 1; j <= Count + 1; ++j) {
        const char16_t c = Text[j].unicode();
        if (IsLineEnd(c) || c == chTab) break;
        // Handled before the font test, because an object's ID must not replace the current font.
        if (c == chObject) {
            total += ObjectWidth(Engine, Fmt[j]);
            continue;
        }
        if ((Fmt[j] & 0x7F) != font7) {
            font7 = Fmt[j] & 0x7F;
            font = FontOf(Engine, uint8_t(font7));
        }
        if (font) total += font->CharWidth(Text[j]);
    }
    return RoundInt(total);
}

} // namespace pimoli
