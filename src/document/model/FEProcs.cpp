// Border and frame drawing of paragraphs and text boxes, and the break count of a justified run.
#include "document/model/FEProcs.h"

#include <QPainter>
#include <QPen>
#include <cstdlib>

namespace pimoli {

namespace {

// One edge along its run: Across is the position across the edge (x of a vertical edge),
// From .. To the run along it, all in layout units.
struct TEdgeRun {
    bool Vertical;
    float Across;
    float From;
    float To;
};

void StrokeLine(QPainter& Canvas, const TEdgeRun& E, float Offset, float From, float To, int Width, bool Dotted,
                const QColor& Color, float Scale)
{
    QPen pen(Color, Width * Scale, Dotted ? Qt::DotLine : Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    Canvas.setPen(pen);
    // Across plus Offset marks the left or top side of the stroke; half a width is added because
    // the pen paints evenly around its centre. Across 10, Offset 2 and Width 1 at Scale 2 give 25,
    // covering pixels 24 to 26.
    const float c = (E.Across + Offset) * Scale + Width * Scale / 2;
    if (E.Vertical) Canvas.drawLine(QPointF(c, From * Scale), QPointF(c, To * Scale));
    else Canvas.drawLine(QPointF(From * Scale, c), QPointF(To * Scale, c));
}

// The join offset a double style takes from a neighbouring edge's style.
int JoinOffset(int Style, int Neighbour)
{
    // The sign tells the side: DrawBorder passes positive neighbours for left and top edges,
    // negative ones for right and bottom. The result keeps that sign, and its size is how far the
    // inner stroke is cut back.
    if (Neighbour == 0) return 0;
    const bool up = Neighbour > 0;
    switch (Style) {
    case 6: return up ? 2 : -2;
    case 7: return up ? 3 : -3;
    case 9: return std::abs(Neighbour) <= 8 ? 0 : (up ? 2 : -4);
    case 10: return std::abs(Neighbour) <= 8 ? 0 : (up ? 4 : -2);
    default: return 0;
    }
}

void DrawEdge(QPainter& Canvas, TEdgeRun E, const TBorderEdge& Edge, int NeighbourA, int NeighbourB, float Scale)
{
    const int style = Edge.beStyle & 0x0F;
    const QColor color = QColor::fromRgba(ColorToAlphaColor(Edge.beColor));
    if (style >= 1 && style <= 5) {
        StrokeLine(Canvas, E, 0, E.From, E.To, style, false, color, Scale);
        return;
    }
    if (style == 8) {
        StrokeLine(Canvas, E, 0, E.From, E.To, 1, true, color, Scale);
        return;
    }
    // Gap runs from the start of the first stroke to the start of the second, so it includes W1:
    // style 9 covers 0 to 1 and 2 to 5.
    struct TPair {
        int W1, W2, Gap;
    };
    TPair pair{};
    switch (style) {
    case 6: pair = {1, 1, 2}; break;
    case 7: pair = {2, 2, 3}; break;
    case 9: pair = {1, 3, 2}; break;
    case 10: pair = {3, 1, 4}; break;
    default: return;
    }
    const int g = JoinOffset(style, NeighbourA);
    const int h = JoinOffset(style, NeighbourB);
    float a1 = E.From, b1 = E.To, a2 = E.From, b2 = E.To;
    // On left and top edges the second stroke is the inner one, so it alone is shortened, and only
    // at ends where a neighbour gave an offset.
    if (g > 0 || h > 0) {
        a2 = E.From + std::abs(g);
        b2 = E.To - std::abs(h);
    } else if (g < 0 || h < 0) {
        // On right and bottom edges the first stroke is the inner one. A $1A right edge under a
        // $19 top edge starts 2 units lower, level with the top edge's inner stroke.
        a1 = E.From + std::abs(g);
        b1 = E.To - std::abs(h);
        if (E.Vertical && (style == 6 || style == 7)) {
            // A bottom edge of style 6 is placed at b - 2 and its outer stroke covers b to b + 1,
            // so the right edge runs one unit longer to close the corner.
            b1 += 1;
            b2 += 1;
        }
    }
    StrokeLine(Canvas, E, 0, a1, b1, pair.W1, false, color, Scale);
    StrokeLine(Canvas, E, float(pair.Gap), a2, b2, pair.W2, false, color, Scale);
}

void DrawShadow(QPainter& Canvas, const TRect& Rect, bool WithBottom, float Scale)
{
    QRectF r(Rect.Left * Scale, Rect.Top * Scale, Rect.Width() * Scale, Rect.Height() * Scale);
    static const float opacities[] = {0.50f, 0.40f, 0.30f, 0.15f, 0.05f};
    Canvas.setPen(QPen(Qt::black, Scale, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    for (int pass = 0; pass < 5; ++pass) {
        Canvas.setOpacity(opacities[pass]);
        const qreal x = r.right() - Scale / 2;
        // After the first pass the upper end drops one extra unit, so the passes start 0, 2, 3, 4
        // and 5 units below Rect.Top.
        Canvas.drawLine(QPointF(x, pass == 0 ? r.top() : r.top() + Scale), QPointF(x, r.bottom()));
        if (WithBottom) {
            const qreal y = r.bottom() - Scale / 2;
            // Stops one unit short of the right side, which the vertical line already covers;
            // overlapping translucent strokes would darken the corner.
            Canvas.drawLine(QPointF(r.left(), y), QPointF(r.right() - Scale, y));
        }
        if (pass < 4) r.translate(Scale, Scale);
    }
}

} // namespace

// DrawBorder places right and bottom edges by this width, so it must change together with the
// stroke pairs and the one-unit extension in DrawEdge.
int EdgeWidth(uint8_t Style)
{
    const int s = Style & 0x0F;
    if (s >= 1 && s <= 5) return s;
    switch (s) {
    case 6: return 2;
    case 7: return 4;
    case 8: return 1;
    case 9:
    case 10: return 5;
    default: return 0;
    }
}

void DrawBorder(QPainter& Canvas, const TRect& Rect, const TBorder& Border, float Scale)
{
    if (!Canvas.isActive()) return;
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    const float l = float(Rect.Left), t = float(Rect.Top), r = float(Rect.Right), b = float(Rect.Bottom);
    const int ls = Border.btLeft.beStyle, ts = Border.btTop.beStyle;
    const int rs = Border.btRight.beStyle, bs = Border.btBottom.beStyle;
    if (ls) DrawEdge(Canvas, {true, l, t, b}, Border.btLeft, ts, bs, Scale);
    if (ts) DrawEdge(Canvas, {false, t, l, r}, Border.btTop, ls, rs, Scale);
    if (rs) DrawEdge(Canvas, {true, r - EdgeWidth(uint8_t(rs)), t, b}, Border.btRight, -ts, -bs, Scale);
    if (bs) DrawEdge(Canvas, {false, b - EdgeWidth(uint8_t(bs)), l, r}, Border.btBottom, -ls, -rs, Scale);
    // One edge in group $20 is enough for the shadow, while its bottom part needs a bottom edge
    // with any nonzero group.
    if ((ls & 0xF0) == 0x20 || (ts & 0xF0) == 0x20 || (rs & 0xF0) == 0x20 || (bs & 0xF0) == 0x20)
        DrawShadow(Canvas, Rect, (bs & 0xF0) != 0, Scale);
    // Also undoes the opacity left by the last shadow pass.
    Canvas.restore();
}

void DrawObjectFrame(QPainter& Canvas, const TRect& Rect, int Style, TColor Color, float Scale)
{
    TBorder b{};
    TBorderEdge* edges[] = {&b.btLeft, &b.btTop, &b.btRight, &b.btBottom};
    for (TBorderEdge* e : edges) {
        e->beSpace = 2.0;
        e->beColor = Color;
    }
    if (Style >= 1 && Style <= 8) {
        for (TBorderEdge* e : edges) e->beStyle = uint8_t(Style + 0x10);
    } else if (Style == 9 || Style == 10) {
        // Mirrored styles keep the frame symmetric: with 9 the thin line is outside on all four
        // sides, with 10 the thick one.
        const uint8_t first = Style == 9 ? 0x19 : 0x1A;
        const uint8_t second = Style == 9 ? 0x1A : 0x19;
        b.btLeft.beStyle = b.btTop.beStyle = first;
        b.btRight.beStyle = b.btBottom.beStyle = second;
    } else {
        return;
    }
    DrawBorder(Canvas, Rect, b, Scale);
}

uint16_t GetBreakCount(const QChar* Text, uint16_t Count)
{
    if (!Text || Count < 2) return 0;
    // Signed, since a run of blanks only takes it down to -1 and the count stays 0. For "a b c  "
    // with Count 7 it stops at 4, giving 2.
    int last = Count - 1;
    while (last >= 0 && Text[last] == QChar(u' ')) --last;
    uint16_t n = 0;
    for (int i = 0; i < last; ++i)
        if (Text[i] == QChar(u' ')) ++n;
    return n;
}

} // namespace pimoli
