// The built symbol database: every glyph the elements use is there, and the reshapable glyphs
// keep the point order their painters move (the stretched part grows, the rest stays whole).
#include "canvas/DibCanvas.h"
#include "canvas/EQCommons.h"
#include "canvas/KQZGraphs.h"
#include "canvas/Symbols.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace pimoli {
namespace {

constexpr float Em = 150; // points: 200 pixels per em, a glyph unit per pixel
constexpr float D = 100;  // how far each rule stretches

struct TMove {
    int First, Last;
    float Dx, Dy;
};
enum TSide { Left, Right, Top, Bottom };
struct TExtreme {
    int Point;
    TSide Side;
};
// A line from the middle of two points to the middle of two others, taken after the moves; it
// must lie inside the stretched outline.
struct TProbe {
    int A1, A2, B1, B2;
};
struct TGlyphRule {
    int Glyph;
    int MinPoints;
    std::vector<TMove> Moves;
    std::vector<TExtreme> Extremes;
    std::vector<TProbe> Probes;
    float Grow = 0; // area the stretch adds: D times the width of the stretched parts (0: not checked)
};

const std::vector<TGlyphRule> Rules = {
    // Arrows and bar: the shaft end (1, 2) moves out.
    {21, 7, {{1, 2, -D, 0}}, {{1, Left}, {2, Left}}, {{1, 2, 0, 3}}, 14 * D},
    {22, 7, {{1, 2, D, 0}}, {{1, Right}, {2, Right}}, {{1, 2, 0, 3}}, 14 * D},
    {23, 25, {{0, 11, D, 0}, {24, 24, D, 0}}, {{5, Right}}, {{23, 12, 0, 11}}, 14 * D},
    {26, 4, {{1, 2, D, 0}}, {{1, Right}, {2, Right}}, {{0, 3, 1, 2}}, 12 * D},
    // Angle mark: ends 1 and 5 out, the inner ends 2 and 4 seven eighths as far.
    {27, 6, {{1, 1, D, 0}, {2, 2, D * 7 / 8, 0}, {4, 4, -D * 7 / 8, 0}, {5, 5, -D, 0}},
     {{1, Right}, {5, Left}}, {{0, 3, 1, 2}, {0, 3, 5, 4}}},
    // Horizontal brace: left arm 3..13, right arm 19..27.
    {38, 28, {{3, 13, -D, 0}, {19, 27, D, 0}}, {{9, Left}, {23, Right}}, {{2, 14, 3, 13}, {18, 28, 19, 27}}, 2 * 12 * D},
    // Fences: braces move their arms, brackets their lower ends.
    {36, 29, {{3, 13, 0, -D}, {18, 28, 0, D}}, {{9, Top}, {23, Bottom}}, {{2, 14, 3, 13}, {17, 29, 18, 28}}, 2 * 12 * D},
    {37, 29, {{20, 28, 0, -D}, {4, 14, 0, D}}, {{24, Top}, {10, Bottom}}, {{3, 15, 4, 14}, {19, 29, 20, 28}}, 2 * 12 * D},
    {142, 9, {{0, 1, 0, D}, {6, 8, 0, D}}, {{0, Bottom}}, {{2, 5, 1, 6}}, 14 * D},
    {143, 6, {{2, 5, 0, D}}, {{2, Bottom}}, {{1, 6, 2, 5}}, 14 * D},
    // Radical: bar down 20, V bottom down D, the notch 5/6 as far, bar end right D.
    {136, 8, {{2, 5, 0, 20}, {1, 1, 0, D * 5 / 6}, {6, 7, 0, D}, {3, 4, D, 0}},
     {{3, Top}, {3, Right}, {6, Bottom}}, {{2, 5, 3, 4}, {2, 5, 6, 7}}},
    // Big operators.
    {137, 26, {{0, 0, 0, -D}, {15, 25, 0, -D}, {3, 13, 0, D}}, {}, {{0, 15, 1, 14}, {2, 14, 3, 13}}},
    {138, 32, {{6, 17, 0, D}, {20, 31, 0, D}}, {{11, Bottom}}, {{5, 18, 6, 17}, {19, 32, 20, 31}}, 2 * 24 * D},
    {139, 26, {{1, 12, 0, -D}, {14, 25, 0, D}}, {{3, Top}, {16, Bottom}}, {{0, 13, 1, 12}, {0, 13, 14, 25}}, 2 * 12 * D},
    {105, 14, {{5, 6, 0, D}, {12, 13, 0, D}}, {{5, Bottom}}, {{4, 7, 5, 6}, {11, 0, 12, 13}}, 2 * 14 * D},
    {106, 13, {{0, 1, 0, -D}, {7, 8, 0, -D}}, {{0, Top}}, {{12, 2, 0, 1}, {6, 9, 7, 8}}, 2 * 14 * D},
};

class SymbolsGlyphsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSymbolsFilePath(QString());
        ASSERT_TRUE(QFileInfo::exists(SymbolsFilePath())) << SymbolsFilePath().toStdString();
    }
};

// The area an outline encloses (its contours' signed areas added, so holes count against it).
double Area(const QPainterPath& Path)
{
    double sum = 0;
    for (const QPolygonF& poly : Path.toSubpathPolygons()) {
        for (qsizetype i = 0; i < poly.size(); ++i) {
            const QPointF a = poly[i], b = poly[(i + 1) % poly.size()];
            sum += a.x() * b.y() - b.x() * a.y();
        }
    }
    return std::abs(sum) / 2;
}

QPointF Mid(const TPathDataEx& P, int A, int B)
{
    return (P.GetPoints(A).Point.ToPointF() + P.GetPoints(B).Point.ToPointF()) / 2;
}

TEST_F(SymbolsGlyphsTest, EveryUsedGlyphIsThere)
{
    EXPECT_EQ(TSymbolObject::GetSymbolCount(), 145);
    std::set<int> used;
    for (int n = 21; n <= 27; ++n) used.insert(n);
    for (int n : {29, 36, 37, 38}) used.insert(n);
    for (int n = 40; n <= 87; ++n) used.insert(n);
    for (int n = 89; n <= 145; ++n) used.insert(n);
    for (int n = 1; n <= 145; ++n) {
        const bool fallback = TSymbolObject::GetSymbolData(n) == QString::fromLatin1(SymbolFallbackData);
        EXPECT_EQ(fallback, !used.count(n)) << "glyph " << n;
        if (used.count(n)) {
            EXPECT_FALSE(TSymbolObject(n, 12).BoundRect().isEmpty()) << "glyph " << n;
        }
    }
}

TEST_F(SymbolsGlyphsTest, ReshapedGlyphsStretchTheirMiddleAndKeepTheRest)
{
    for (const TGlyphRule& rule : Rules) {
        SCOPED_TRACE("glyph " + std::to_string(rule.Glyph));
        TPathDataEx before;
        before.PathFrom(SymbolPath(rule.Glyph, Em));
        ASSERT_GE(before.Count(), rule.MinPoints);

        // The points the painters read as the glyph's edges are its edges.
        const QRectF b = SymbolPath(rule.Glyph, Em).boundingRect();
        for (const TExtreme& e : rule.Extremes) {
            const TPointSingle p = before.GetPoints(e.Point).Point;
            const double edge = e.Side == Left ? b.left() : e.Side == Right ? b.right() : e.Side == Top ? b.top() : b.bottom();
            EXPECT_NEAR(e.Side == Left || e.Side == Right ? p.X : p.Y, edge, 1e-3) << "point " << e.Point;
        }

        TPathDataEx after = before;
        for (const TMove& m : rule.Moves) ShiftPoints(after, m.First, m.Last, m.Dx, m.Dy);
        const QPainterPath stretched = PathFromString(after.GetData());
        for (const TProbe& p : rule.Probes) {
            const QPointF from = Mid(after, p.A1, p.A2), to = Mid(after, p.B1, p.B2);
            for (int i = 1; i < 40; ++i) {
                const QPointF at = from + (to - from) * (i / 40.0);
                EXPECT_TRUE(stretched.contains(at)) << "probe " << p.A1 << "," << p.A2 << " to " << p.B1 << ","
                                                    << p.B2 << " at " << at.x() << "," << at.y();
            }
        }
        if (rule.Grow > 0) {
            EXPECT_NEAR(Area(stretched) - Area(PathFromString(before.GetData())), rule.Grow, rule.Grow * 0.01);
        }
        // The stretched part grows the glyph by the stretch, and what does not move stays as drawn.
        const QRectF sb = stretched.boundingRect();
        EXPECT_GT(sb.width() * sb.height(), b.width() * b.height());
        std::set<int> moved;
        for (const TMove& m : rule.Moves)
            for (int i = m.First; i <= m.Last; ++i) moved.insert(i);
        for (int i = 0; i < before.Count(); ++i)
            if (!moved.count(i)) {
                EXPECT_EQ(after.GetPoints(i), before.GetPoints(i)) << "point " << i;
            }
    }
}

TEST_F(SymbolsGlyphsTest, StretchedPathsReachTheRectangle)
{
    TDibCanvas canvas;
    canvas.SetScaleFactor(2);
    canvas.SetFontSize(12);
    const QRectF r(QPointF(10, 20), QPointF(310, 40)); // (20, 40)-(620, 80) in pixels
    const struct { const char* Name; QPainterPath Path; double Left, Right, Shift; } cases[] = {
        {"right", StretchedRightArrowPath(canvas, r), 20, 620, 1},
        {"left", StretchedLeftArrowPath(canvas, r), 20, 620, 1},
        {"double", StretchedDoubleArrowPath(canvas, r), 20, 620, 1},
        {"bar", StretchedBarPath(canvas, r), 20, 620, 1},
        {"angle", StretchedAnglePath(canvas, r), 20, 620, 1},
        {"brace", StretchedBracePath(canvas, r), 20, 620, 0},
    };
    for (const auto& c : cases) {
        const QRectF b = c.Path.boundingRect();
        EXPECT_NEAR(b.left(), c.Left + c.Shift, 0.05) << c.Name;
        EXPECT_NEAR(b.right(), c.Right + c.Shift, 0.05) << c.Name;
        EXPECT_GE(b.top(), 40 - 1e-3) << c.Name;
        EXPECT_LT(b.height(), 40) << c.Name;
    }
}

} // namespace
} // namespace pimoli
