// pimoli-symbols: writes the symbol database "Symbols.oda": letters, operators and relations taken
// from a free font's outlines, and the reshapable glyphs (arrows, bars, braces, brackets, radical,
// big operators) drawn here with the point order their painters move.
//
//   pimoli-symbols OUTPUT.oda [FONT.ttf]
//
// Glyph units: 200 per em, y down, the em's top at 0, the baseline at 201. Every number from 1 to
// the highest glyph has a record; numbers without a glyph get the fallback dot.
#include "canvas/KQZGraphs.h"
#include "canvas/Symbols.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

using namespace pimoli;

namespace {

constexpr double Baseline = SymbolFallbackBaseline;
constexpr double LineHeight = SymbolFallbackHeight;
constexpr int GlyphCount = 145;

QString Num(double V)
{
    const double r = std::nearbyint(V * 100) / 100;
    return QString::number(r == 0 ? 0.0 : r, 'g', 10);
}

QString Pt(QPointF P) { return Num(P.x()) + u',' + Num(P.y()); }

// An outline written point by point, in the order the painters count them.
class TOutline {
public:
    TOutline& M(double X, double Y) { return Add(QStringLiteral("M ") + Pt({X, Y})); }
    TOutline& L(double X, double Y) { return Add(QStringLiteral("L ") + Pt({X, Y})); }
    TOutline& C(QPointF C1, QPointF C2, QPointF P) { return Add(QStringLiteral("C ") + Pt(C1) + u' ' + Pt(C2) + u' ' + Pt(P)); }
    // Elliptic arc around (Cx, Cy) from angle A0 to A1 (degrees, y down: 90 is straight down) in
    // Segments cubic points.
    TOutline& Arc(double Cx, double Cy, double Rx, double Ry, double A0, double A1, int Segments)
    {
        const double step = (A1 - A0) / Segments * std::numbers::pi / 180;
        const double k = 4.0 / 3.0 * std::tan(step / 4);
        double t = A0 * std::numbers::pi / 180;
        auto at = [&](double a) { return QPointF(Cx + Rx * std::cos(a), Cy + Ry * std::sin(a)); };
        auto tangent = [&](double a) { return QPointF(-Rx * std::sin(a), Ry * std::cos(a)); };
        for (int i = 0; i < Segments; ++i, t += step) {
            const double t2 = t + step;
            C(at(t) + k * tangent(t), at(t2) - k * tangent(t2), at(t2));
        }
        return *this;
    }
    QString Close() { return FText.join(u' ') + QStringLiteral(" Z"); }

private:
    TOutline& Add(const QString& Text)
    {
        FText << Text;
        return *this;
    }
    QStringList FText;
};

// The math axis: the middle of the minus sign, in glyph units.
double AxisY(const QRawFont& Font)
{
    const QList<quint32> ids = Font.glyphIndexesForString(QString(QChar(0x2212)));
    if (ids.isEmpty() || ids[0] == 0) return 130;
    return Baseline + Font.pathForGlyph(ids[0]).boundingRect().center().y();
}

// ---- drawn glyphs --------------------------------------------------------------------------------

// 21: right arrow. Points 1 and 2 are the shaft's left end.
QString RightArrow(double A)
{
    return TOutline().M(150, A - 7).L(12, A - 7).L(12, A + 7).L(150, A + 7)
        .L(138, A + 25).L(141, A + 31).L(147, A + 31).L(170, A + 12).L(190, A)
        .L(170, A - 12).L(147, A - 31).L(141, A - 31).L(138, A - 25).Close();
}

// 22: left arrow. Points 1 and 2 are the shaft's right end.
QString LeftArrow(double A)
{
    return TOutline().M(50, A - 7).L(188, A - 7).L(188, A + 7).L(50, A + 7)
        .L(62, A + 25).L(59, A + 31).L(53, A + 31).L(30, A + 12).L(10, A)
        .L(30, A - 12).L(53, A - 31).L(59, A - 31).L(62, A - 25).Close();
}

// 23: arrow both ways. Points 0 to 11 (and the closing point 24) are the right half, 5 its tip;
// 12 to 23 the left half; the edges 11-12 and 23-0 are the shaft.
QString DoubleArrow(double A)
{
    const double right[12][2] = {{150, -7}, {138, -25}, {141, -31}, {147, -31}, {170, -12}, {190, 0},
                                 {170, 12}, {147, 31},  {141, 31},  {138, 25},  {150, 7},   {140, 7}};
    TOutline o;
    o.M(right[0][0], A + right[0][1]);
    for (int i = 1; i < 12; ++i) o.L(right[i][0], A + right[i][1]);
    for (int i = 11; i >= 0; --i) o.L(200 - right[i][0], A + right[i][1]);
    return o.Close();
}

// 26: bar. Points 1 and 2 are its right end.
QString Bar() { return TOutline().M(12, 26).L(188, 26).L(188, 38).L(12, 38).Close(); }

// 27: angle mark, a wide hat. 1 and 5 are its outer right and left ends, 2 and 4 the inner ones.
QString AngleMark() { return TOutline().M(100, 12).L(176, 52).L(160, 52).L(100, 26).L(40, 52).L(24, 52).Close(); }

// 29: arrow head pointing right, its tip at point 1.
QString ArrowHead(double A) { return TOutline().M(10, A - 24).L(70, A).L(10, A + 24).L(22, A).Close(); }

// 36: left brace. 3..13 the upper arm (9 its top), 18..28 the lower arm (23 its bottom), the rest
// the middle; the arms join the middle by the vertical edges 2-3, 13-14, 17-18 and 28-29.
QString LeftBrace()
{
    TOutline o;
    o.M(20, 120).C({32, 118}, {40, 110}, {40, 100}).L(40, 92);       // 0..2
    o.L(40, 40).Arc(70, 40, 30, 30, 180, 270, 6).L(70, 22);         // 3..10
    o.Arc(70, 44, 18, 22, 270, 180, 3);                              // 11..13
    o.L(52, 96).C({52, 110}, {44, 120}, {32, 120}).C({44, 120}, {52, 130}, {52, 144}).L(52, 150); // 14..17
    o.L(52, 196).Arc(70, 196, 18, 22, 180, 90, 4).L(70, 230);        // 18..23
    o.Arc(70, 200, 30, 30, 90, 180, 5);                               // 24..28
    o.L(40, 140).C({40, 130}, {32, 122}, {20, 120});                 // 29, 30
    return o.Close();
}

// 37: right brace. 4..14 the lower arm (10 its bottom), 20..28 the upper arm (24 its top).
QString RightBrace()
{
    TOutline o;
    o.M(70, 120).C({58, 122}, {50, 130}, {50, 140}).L(50, 146).L(50, 150);   // 0..3
    o.L(50, 200).Arc(20, 200, 30, 30, 0, 90, 6).L(20, 218);                  // 4..11
    o.Arc(20, 196, 18, 22, 90, 0, 3);                                          // 12..14
    o.L(38, 146).C({38, 130}, {46, 120}, {58, 120}).C({46, 120}, {38, 110}, {38, 94}).L(38, 92)
        .L(38, 90);                                                            // 15..19
    o.L(38, 44).Arc(20, 44, 18, 22, 0, -90, 3).L(20, 10);                    // 20..24
    o.Arc(20, 40, 30, 30, 270, 360, 4);                                        // 25..28
    o.L(50, 100).C({50, 110}, {58, 118}, {70, 120});                         // 29, 30
    return o.Close();
}

// 38: horizontal brace under an expression, the cusp down. 3..13 the left arm (9 its left end),
// 19..27 the right arm (23 its right end); the arms join the middle by horizontal edges.
QString HorizontalBrace()
{
    TOutline o;
    o.M(100, 60).C({98, 48}, {90, 40}, {80, 40}).L(72, 40);          // 0..2
    o.L(40, 40).Arc(40, 10, 30, 30, 90, 180, 6).L(22, 10);          // 3..10
    o.Arc(44, 10, 22, 18, 180, 90, 3);                               // 11..13
    o.L(76, 28).C({90, 28}, {100, 36}, {100, 48}).C({100, 36}, {110, 28}, {124, 28}); // 14..16
    o.L(126, 28).L(128, 28);                                         // 17, 18
    o.L(156, 28).Arc(156, 10, 22, 18, 90, 0, 3).L(190, 10);         // 19..23
    o.Arc(160, 10, 30, 30, 0, 90, 4);                                 // 24..27
    o.L(120, 40).C({110, 40}, {102, 48}, {100, 60});                 // 28, 29
    return o.Close();
}

// 142: left bracket. 0, 1 and 6, 7, 8 are its lower end (0 the reference), 2..5 the upper end.
QString LeftBracket()
{
    return TOutline().M(60, 230).L(20, 230).L(20, 10).L(60, 10).L(60, 22).L(34, 22).L(34, 218).L(60, 218)
        .L(60, 224).Close();
}

// 143: right bracket. 2..5 are its lower end (2 the reference), the rest its upper end.
QString RightBracket()
{
    return TOutline().M(20, 10).L(60, 10).L(60, 230).L(20, 230).L(20, 218).L(46, 218).L(46, 22).L(20, 22)
        .Close();
}

// 105: intersection. 5, 6 and 12, 13 are the feet of the legs, 5 the reference; the legs join the
// feet by the vertical edges 4-5, 6-7, 11-12 and 13-0.
QString Intersection(double A)
{
    const double top = A - 62, bottom = Baseline;
    TOutline o;
    o.M(14, bottom - 70).C({14, top + 20}, {50, top}, {80, top}).C({110, top}, {146, top + 20}, {146, bottom - 70}); // 0..2
    o.L(146, bottom - 40).L(146, bottom - 20);                       // 3, 4
    o.L(146, bottom).L(132, bottom);                                 // 5, 6
    o.L(132, bottom - 20).L(132, bottom - 70);                       // 7, 8
    o.C({132, top + 30}, {108, top + 14}, {80, top + 14}).C({52, top + 14}, {28, top + 30}, {28, bottom - 70}); // 9, 10
    o.L(28, bottom - 20);                                            // 11
    o.L(28, bottom).L(14, bottom);                                   // 12, 13
    return o.Close();
}

// 106: union. 0, 1 and 7, 8 are the top ends of the legs, 0 the reference.
QString Union(double A)
{
    const double top = A - 62, bottom = Baseline;
    TOutline o;
    o.M(14, top).L(28, top);                                          // 0, 1
    o.L(28, top + 10).L(28, bottom - 70);                             // 2, 3
    o.C({28, bottom - 30}, {52, bottom - 14}, {80, bottom - 14}).C({108, bottom - 14}, {132, bottom - 30}, {132, bottom - 70}); // 4, 5
    o.L(132, top + 10);                                               // 6
    o.L(132, top).L(146, top);                                        // 7, 8
    o.L(146, bottom - 70);                                            // 9
    o.C({146, bottom - 20}, {110, bottom}, {80, bottom}).C({50, bottom}, {14, bottom - 20}, {14, bottom - 70}); // 10, 11
    o.L(14, top + 10);                                                // 12
    return o.Close();
}

// 136: radical. 0 the tick's tip, 1 the notch above the V (5/6 of the stretch), 2 and 5 the bar's
// left joints, 3 and 4 its right end, 6 and 7 the bottom of the V, 8 the tick's lower side.
QString Radical()
{
    return TOutline().M(4, 126).L(40, 176).L(84, 4).L(196, 4).L(196, 16).L(94, 16).L(50, 214).L(38, 214)
        .L(10, 136).Close();
}

// 137: summation. 0 and 15..25 the top bar (16 the reference, on its lower edge), 3..13 the bottom
// bar (12 the reference, on its upper edge), 1, 2 and 14 the middle of the angle.
QString Summation()
{
    TOutline o;
    o.M(12, 24).L(80, 118).L(80, 122);                                                       // 0..2
    o.L(12, 220).L(160, 220).L(166, 200).L(170, 182).L(172, 176).L(165, 176).L(160, 192)  // 3..9
        .L(154, 202).L(144, 206).L(48, 206).L(52, 203);                                    // 10..13
    o.L(104, 120);                                                                           // 14
    o.L(52, 37).L(48, 34).L(144, 34).L(154, 38).L(160, 48).L(165, 64).L(172, 64).L(170, 58) // 15..22
        .L(166, 40).L(160, 20).L(12, 20);                                                   // 23..25
    return o.Close();
}

// 138: product. 11 the reference (the right foot's bottom); 6..17 and 20..31 the feet and the
// lower legs, joined to the top by the vertical edges 5-6, 17-18, 19-20 and 31-32.
QString Product()
{
    const double p[36][2] = {
        {8, 20},    {172, 20},  {172, 34},  {156, 34},  {150, 36},  {150, 40},                // 0..5
        {150, 196}, {150, 204}, {156, 210}, {162, 212}, {162, 220}, {114, 220},               // 6..11
        {114, 212}, {120, 210}, {126, 204}, {126, 196}, {126, 190}, {126, 186},               // 12..17
        {126, 40},  {54, 40},                                                                  // 18, 19
        {54, 186},  {54, 190},  {54, 196},  {54, 204},  {60, 210},  {66, 212},  {66, 220},    // 20..26
        {18, 220},  {18, 212},  {24, 210},  {30, 204},  {30, 196},                            // 27..31
        {30, 40},   {24, 36},   {8, 34},                                                       // 32..34
        {8, 27},                                                                               // 35
    };
    TOutline o;
    o.M(p[0][0], p[0][1]);
    for (int i = 1; i < 36; ++i) o.L(p[i][0], p[i][1]);
    return o.Close();
}

// 139: integral. 3 the top (reference) with 1..12 the upper hook, 16 the bottom (reference) with
// 14..25 the lower hook: the upper part turned about the centre (66, 120); 0, 13 and the closing
// point 26 the middle of the stem.
QString Integral()
{
    struct TStep { bool Curve; QPointF C1, C2, P; };
    const TStep upper[12] = {
        {false, {}, {}, {60, 64}},
        {true, {60, 40}, {62, 20}, {74, 10}},
        {true, {80, 6}, {88, 4}, {96, 4}},
        {true, {108, 4}, {118, 10}, {118, 20}},
        {true, {118, 28}, {112, 32}, {106, 32}},
        {true, {100, 32}, {96, 28}, {96, 22}},
        {true, {96, 18}, {94, 16}, {90, 16}},
        {true, {82, 16}, {76, 24}, {74, 40}},
        {false, {}, {}, {73, 48}},
        {false, {}, {}, {72, 54}},
        {false, {}, {}, {72, 58}},
        {false, {}, {}, {72, 64}},
    };
    auto turned = [](QPointF P) { return QPointF(132 - P.x(), 240 - P.y()); };
    TOutline o;
    o.M(60, 120);
    for (const TStep& s : upper) s.Curve ? o.C(s.C1, s.C2, s.P) : o.L(s.P.x(), s.P.y());
    o.L(72, 120);
    for (const TStep& s : upper) {
        const QPointF p = turned(s.P);
        s.Curve ? o.C(turned(s.C1), turned(s.C2), p) : o.L(p.x(), p.y());
    }
    return o.Close();
}

// ---- font glyphs ---------------------------------------------------------------------------------

// The path text of a platform path, "Z" for each closed contour.
QString PathText(const QPainterPath& Path)
{
    QStringList parts;
    QPointF start;
    const int n = Path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element& e = Path.elementAt(i);
        const QPointF p(e.x, e.y);
        const bool lastOfContour = i + 1 >= n || Path.elementAt(i + 1).isMoveTo();
        if (e.isMoveTo()) {
            if (!parts.isEmpty()) parts << QStringLiteral("Z");
            parts << QStringLiteral("M ") + Pt(p);
            start = p;
        } else if (e.isLineTo()) {
            if (!(lastOfContour && p == start)) parts << QStringLiteral("L ") + Pt(p);
        } else if (e.isCurveTo() && i + 2 < n) {
            const QPointF c2(Path.elementAt(i + 1).x, Path.elementAt(i + 1).y);
            const QPointF end(Path.elementAt(i + 2).x, Path.elementAt(i + 2).y);
            parts << QStringLiteral("C ") + Pt(p) + u' ' + Pt(c2) + u' ' + Pt(end);
            i += 2;
        }
    }
    if (!parts.isEmpty()) parts << QStringLiteral("Z");
    return parts.join(u' ');
}

// 24, 25: arrows up and down, the right arrow turned about the middle of the em.
QString TurnedArrow(double A, bool Up)
{
    QTransform t;
    t.translate(100, A);
    t.rotate(Up ? -90 : 90);
    t.translate(-100, -A);
    return PathText(t.map(PathFromString(RightArrow(A))));
}

// The outline of the first of the characters that the font has, in glyph units (the font's pixel
// size is the em); the character taken, 0 for none.
QString FontOutline(const QRawFont& Font, std::initializer_list<char32_t> Chars, char32_t* Taken)
{
    *Taken = 0;
    for (char32_t ch : Chars) {
        const QList<quint32> ids = Font.glyphIndexesForString(QString::fromUcs4(&ch, 1));
        if (ids.isEmpty() || ids[0] == 0) continue;
        *Taken = ch;
        return PathText(Font.pathForGlyph(ids[0]).translated(0, Baseline));
    }
    return {};
}

struct TFontGlyph {
    int Number;
    std::initializer_list<char32_t> Chars; // the first the font has
};

// Glyph numbers and the characters they show.
const TFontGlyph FontGlyphs[] = {
    // Lower-case Greek in the order of the Symbol font's letters a..z.
    {40, {0x03B1}}, {41, {0x03B2}}, {42, {0x03C7}}, {43, {0x03B4}}, {44, {0x03B5}}, {45, {0x03C6}},
    {46, {0x03B3}}, {47, {0x03B7}}, {48, {0x03B9}}, {49, {0x03D5}}, {50, {0x03BA}}, {51, {0x03BB}},
    {52, {0x03BC}}, {53, {0x03BD}}, {54, {0x03BF}}, {55, {0x03C0}}, {56, {0x03B8}}, {57, {0x03C1}},
    {58, {0x03C3}}, {59, {0x03C4}}, {60, {0x03C5}}, {61, {0x03D6}}, {62, {0x03C9}}, {63, {0x03BE}},
    {64, {0x03C8}}, {65, {0x03B6}},
    {66, {0x03A6}}, {67, {0x0393}}, {68, {0x0398}}, {69, {0x03C2}}, {70, {0x03A4}}, {71, {0x039E}},
    {72, {0x03A8}}, {73, {'#'}}, {74, {0x220B}}, {75, {'&'}}, {76, {0x221E}}, {77, {0x00B0}},
    // Signs (styles 3 to 8).
    {78, {0x2225}}, {79, {0x25B3}}, {80, {0x25A1}}, {81, {0x25CB}}, {82, {0x22EF, 0x2026}}, {83, {0x2221}},
    {84, {0x0394}}, {85, {0x2207}}, {86, {0x2220}}, {87, {0x22A5}},
    {89, {'+'}}, {90, {0x2212}}, {91, {0x00D7}}, {92, {0x2217, '*'}}, {93, {'/'}}, {94, {':'}},
    // Special arrows (styles 0 to 4; style 5 is the double arrow right).
    {95, {0x21A6}}, {96, {0x27F6, 0x2192}}, {97, {0x27F5, 0x2190}}, {98, {0x27F7, 0x2194}}, {99, {0x21CC}},
    {100, {0x21D2}}, {101, {0x21D0}}, {102, {0x21D4}}, {103, {0x21D1}}, {104, {0x21D3}},
    {107, {0x2282}}, {108, {0x2284}}, {109, {0x2208}}, {110, {0x2209}}, {111, {0x2286}}, {112, {0x2287}},
    {113, {0x2227}}, {114, {0x2228}}, {115, {0x2200}}, {116, {0x2203}}, {117, {0x2283}}, {118, {0x2205}},
    {119, {0x2264}}, {120, {0x2265}}, {121, {0x2260}}, {122, {0x2248}}, {123, {'>'}}, {124, {'<'}},
    {125, {'='}}, {126, {0x2261}}, {127, {0x2245}}, {128, {0x223C, '~'}}, {129, {'%'}}, {130, {0x2030}},
    // Signs (styles 0 to 2).
    {131, {0x2234}}, {132, {0x2235}}, {133, {0x221D}},
    {134, {0x00B1}}, {135, {0x00F7}},
    {140, {'('}}, {141, {')'}}, {144, {0x27E8, 0x2329, 0x3008}}, {145, {0x27E9, 0x232A, 0x3009}},
};

// Fuzz seeds: the path text of the drawn glyphs, a few font glyphs and the fallback dot.
void WriteSeeds(const std::vector<TSymbolRecordData>& Records, const QString& Dir)
{
    QDir().mkpath(Dir);
    for (int n : {1, 21, 23, 27, 36, 38, 40, 41, 76, 118, 136, 137, 138, 139, 142}) {
        QFile f(QDir(Dir).filePath(QStringLiteral("glyph%1.txt").arg(n, 3, 10, QChar(u'0'))));
        if (f.open(QIODevice::WriteOnly)) f.write(Records[size_t(n) - 1].Data);
    }
}

// A picture of every glyph of the database File at 36 points, each with its number, to look at.
void WriteSheet(const QString& File, const QString& Png)
{
    SetSymbolsFilePath(File);
    constexpr int cell = 72, columns = 15;
    const int count = TSymbolObject::GetSymbolCount();
    QImage img(cell * columns, cell * ((count + columns - 1) / columns), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int n = 1; n <= count; ++n) {
        const QPointF at(cell * ((n - 1) % columns), cell * ((n - 1) / columns));
        p.setPen(QColor(200, 200, 200));
        p.drawRect(QRectF(at, QSizeF(cell, cell)));
        p.drawText(at + QPointF(2, 10), QString::number(n));
        TSymbolObject(n, 36).Draw(&p, at + QPointF(4, 0), 0xFF000000u, 1);
    }
    p.end();
    img.save(Png);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool table = args.removeAll(QStringLiteral("--table")) > 0;
    QString sheet, seeds;
    if (const qsizetype i = args.indexOf(QStringLiteral("--seeds")); i >= 0 && i + 1 < args.size()) {
        seeds = args[i + 1];
        args.remove(i, 2);
    }
    if (const qsizetype i = args.indexOf(QStringLiteral("--sheet")); i >= 0 && i + 1 < args.size()) {
        sheet = args[i + 1];
        args.remove(i, 2);
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: pimoli-symbols [--table] [--sheet PNG] [--seeds DIR] OUTPUT.oda [FONT.ttf]\n");
        return 2;
    }
    const QString fontFile = args.size() > 1 ? args[1] : QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const QRawFont font(fontFile, 200);
    if (!font.isValid()) {
        std::fprintf(stderr, "pimoli-symbols: cannot read the font %s\n", qPrintable(fontFile));
        return 1;
    }
    const double a = AxisY(font);
    const std::map<int, QString> drawn = {
        {21, RightArrow(a)}, {22, LeftArrow(a)}, {23, DoubleArrow(a)}, {24, TurnedArrow(a, true)},
        {25, TurnedArrow(a, false)}, {26, Bar()}, {27, AngleMark()}, {29, ArrowHead(a)},
        {36, LeftBrace()}, {37, RightBrace()}, {38, HorizontalBrace()}, {105, Intersection(a)},
        {106, Union(a)}, {136, Radical()}, {137, Summation()}, {138, Product()}, {139, Integral()},
        {142, LeftBracket()}, {143, RightBracket()},
    };
    std::vector<TSymbolRecordData> records(GlyphCount);
    std::vector<QString> sources(GlyphCount, QStringLiteral("fallback dot"));
    for (TSymbolRecordData& r : records) r.Data = SymbolFallbackData;
    for (const auto& [n, text] : drawn) {
        records[size_t(n) - 1] = {text.toLatin1(), LineHeight, Baseline};
        sources[size_t(n) - 1] = QStringLiteral("drawn");
    }
    for (const TFontGlyph& g : FontGlyphs) {
        char32_t taken = 0;
        const QString text = FontOutline(font, g.Chars, &taken);
        if (!taken) {
            std::fprintf(stderr, "pimoli-symbols: the font has no character for glyph %d\n", g.Number);
            continue;
        }
        records[size_t(g.Number) - 1] = {text.toLatin1(), LineHeight, Baseline};
        sources[size_t(g.Number) - 1] = QStringLiteral("U+%1").arg(uint(taken), 4, 16, QChar(u'0')).toUpper();
    }
    if (table)
        for (int n = 1; n <= GlyphCount; ++n)
            std::printf("%d\t%s\n", n, qPrintable(sources[size_t(n) - 1]));
    if (!WriteSymbolDatabase(args[0], records)) {
        std::fprintf(stderr, "pimoli-symbols: cannot write %s\n", qPrintable(args[0]));
        return 1;
    }
    if (!sheet.isEmpty()) WriteSheet(args[0], sheet);
    if (!seeds.isEmpty()) WriteSeeds(records, seeds);
    // A font without some character still gives a whole database; the tests name what is missing.
    return 0;
}
