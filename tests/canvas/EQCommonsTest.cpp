// Stretched glyph paths: point tables over small outlines of our own, and the fallback dot.
#include "canvas/DibCanvas.h"
#include "canvas/EQCommons.h"
#include "canvas/KQZGraphs.h"
#include "canvas/Symbols.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <utility>
#include <vector>

namespace pimoli {
namespace {

// Outlines by glyph number, in glyph units; at font size 75 and scale 2 a glyph unit is a pixel.
QByteArray NumberedOutline(int Count, float (*X)(int), float (*Y)(int))
{
    QByteArray t;
    for (int i = 0; i < Count; ++i)
        t += (i ? " L " : "M ") + QByteArray::number(X(i)) + "," + QByteArray::number(Y(i));
    return t + " Z";
}

// Double arrow: right half 0..11 (tip 5 at x 190), left half 12..23 mirrored.
constexpr float DoubleRight[12] = {150, 155, 160, 170, 180, 190, 180, 170, 160, 155, 150, 145};
float DoubleX(int i) { return i < 12 ? DoubleRight[i] : 200 - DoubleRight[23 - i]; }
float DoubleY(int i) { return 10 + float(i % 3) * 5; }
// Brace: x 100 + 4 (i - 15), except the left end 9 at 10 and the right end 23 at 190.
float BraceX(int i) { return i == 9 ? 10 : i == 23 ? 190 : 100 + 4 * float(i - 15); }
float BraceY(int i) { return 10 + float(i % 4) * 5; }

class EQCommonsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<TSymbolRecordData> records(38, {SymbolFallbackData, 245, 201});
        records[SymRightArrow - 1].Data = "M 150,10 L 20,10 L 20,20 L 150,20 L 190,15 Z";
        records[SymLeftArrow - 1].Data = "M 60,10 L 190,10 L 190,20 L 60,20 L 20,15 Z";
        records[SymDoubleArrow - 1].Data = NumberedOutline(24, DoubleX, DoubleY);
        records[SymBar - 1].Data = "M 10,30 L 100,30 L 100,40 L 10,40 Z";
        records[SymAngleMark - 1].Data = "M 100,10 L 170,40 L 160,40 L 100,20 L 40,40 L 30,40 Z";
        records[SymArrowHead - 1].Data = "M 30,50 L 90,70 L 30,90 Z";
        records[SymHorizontalBrace - 1].Data = NumberedOutline(30, BraceX, BraceY);
        ASSERT_TRUE(WriteSymbolDatabase(FDir.filePath("s.oda"), records));
        SetSymbolsFilePath(FDir.filePath("s.oda"));
        FCanvas.SetScaleFactor(2);
        FCanvas.SetFontSize(75); // 150 points: 200 pixels per em
    }
    void TearDown() override { SetSymbolsFilePath(QString()); }

    QTemporaryDir FDir;
    TDibCanvas FCanvas;
};

struct TPointCase {
    int Index;
    float X, Y;
};

void ExpectPoints(const QPainterPath& Path, std::initializer_list<TPointCase> Cases, const char* What)
{
    TPathDataEx pts;
    pts.PathFrom(Path);
    for (const TPointCase& c : Cases) {
        ASSERT_LT(c.Index, pts.Count()) << What;
        EXPECT_NEAR(pts.GetPoints(c.Index).Point.X, c.X, 1e-3) << What << " point " << c.Index;
        EXPECT_NEAR(pts.GetPoints(c.Index).Point.Y, c.Y, 1e-3) << What << " point " << c.Index;
    }
}

// R (10, 5)-(120, 30) in logical units is (20, 10)-(240, 60) in pixels.
const QRectF Wide(QPointF(10, 5), QPointF(120, 30));

TEST_F(EQCommonsTest, ArrowsAndBarMoveTheShaftEnd)
{
    ExpectPoints(StretchedRightArrowPath(FCanvas, Wide),
                 {{0, 201, 10}, {1, 21, 10}, {2, 21, 20}, {3, 201, 20}, {4, 241, 15}, {5, 201, 10}}, "right");
    ExpectPoints(StretchedLeftArrowPath(FCanvas, Wide),
                 {{0, 61, 10}, {1, 241, 10}, {2, 241, 20}, {3, 61, 20}, {4, 21, 15}}, "left");
    ExpectPoints(StretchedBarPath(FCanvas, Wide), {{0, 21, 10}, {1, 241, 10}, {2, 241, 20}, {3, 21, 20}}, "bar");
    // Narrower than the glyph: the shaft end still goes to the rectangle's edge.
    ExpectPoints(StretchedRightArrowPath(FCanvas, QRectF(QPointF(100, 5), QPointF(110, 30))),
                 {{0, 181, 10}, {1, 201, 10}, {4, 221, 15}}, "narrow right");
}

TEST_F(EQCommonsTest, ArrowTypeChoosesTheGlyph)
{
    const struct { int Type; QPainterPath Expected; } cases[] = {
        {0, StretchedRightArrowPath(FCanvas, Wide)}, {1, StretchedRightArrowPath(FCanvas, Wide)},
        {2, StretchedLeftArrowPath(FCanvas, Wide)},  {3, StretchedDoubleArrowPath(FCanvas, Wide)},
        {4, StretchedRightArrowPath(FCanvas, Wide)}, {-1, StretchedRightArrowPath(FCanvas, Wide)},
    };
    for (const auto& c : cases) EXPECT_EQ(StretchedArrowPath(FCanvas, Wide, c.Type), c.Expected) << c.Type;
    EXPECT_NE(StretchedLeftArrowPath(FCanvas, Wide), StretchedRightArrowPath(FCanvas, Wide));
}

TEST_F(EQCommonsTest, DoubleArrowShiftsItsRightHalfToTheEdge)
{
    // Placed at x + 10; the tip (point 5, then at 200) goes to 240, so the right half and the
    // closing point move 40 more; everything ends 1 pixel to the right.
    ExpectPoints(StretchedDoubleArrowPath(FCanvas, Wide),
                 {{0, 201, 10}, {5, 241, 20}, {11, 196, 20}, {12, 66, 10}, {18, 21, 10}, {23, 61, 20}, {24, 201, 10}},
                 "double");
}

TEST_F(EQCommonsTest, AngleMarkIsCentredAndSpread)
{
    // Centred: x + 30. d1 = 240 - 200 = 40 (point 2 by 35), d5 = 20 - 60 = -40 (point 4 by -35).
    ExpectPoints(StretchedAnglePath(FCanvas, Wide),
                 {{0, 131, 11}, {1, 241, 41}, {2, 226, 41}, {3, 131, 21}, {4, 36, 41}, {5, 21, 41}}, "angle");
}

TEST_F(EQCommonsTest, BraceShiftsBothArmsToTheEdges)
{
    // Centred: x + 30; the left arm (3..13) by 20 - 40, the right arm (19..27) by 240 - 220.
    ExpectPoints(StretchedBracePath(FCanvas, Wide),
                 {{0, 70, 11}, {2, 78, 21}, {3, 62, 26}, {9, 20, 16}, {13, 102, 16}, {14, 126, 21},
                  {18, 142, 21}, {19, 166, 26}, {23, 240, 26}, {27, 198, 26}, {28, 182, 11}, {29, 186, 16}},
                 "brace");
}

TEST_F(EQCommonsTest, ArrowHeadStartsAtTheOriginAndArcIsTheUpperPart)
{
    const QRectF head = ArrowHeadPath(FCanvas).boundingRect();
    EXPECT_EQ(head, QRectF(0, 0, 60, 40));

    const QPainterPath arc = ArcPath(FCanvas, QRectF(0, 0, 100, 50));
    const double a0 = 200 * M_PI / 180, a1 = 340 * M_PI / 180;
    EXPECT_NEAR(arc.elementAt(0).x, 50 + 50 * std::cos(a0), 1e-6);
    EXPECT_NEAR(arc.elementAt(0).y, 25 + 25 * std::sin(a0), 1e-6);
    EXPECT_NEAR(arc.currentPosition().x(), 50 + 50 * std::cos(a1), 1e-6);
    EXPECT_NEAR(arc.currentPosition().y(), 25 + 25 * std::sin(a1), 1e-6);
    EXPECT_NEAR(arc.boundingRect().top(), 0, 0.05);         // through the top of the ellipse
    EXPECT_NEAR(arc.boundingRect().bottom(), 25 + 25 * std::sin(a0), 1e-6);
}

TEST_F(EQCommonsTest, FallbackDotKeepsItsHeightAndMovesOnlyThePointsItHas)
{
    SetSymbolsFilePath(FDir.filePath("missing.oda"));
    const QRectF dot = SymbolPath(1, 150).boundingRect(); // 10.35..81.74 by 109.08..180.47
    const struct { const char* Name; QPainterPath Path; QPointF TopLeft; } cases[] = {
        // Too few points for the right arm: only the centring.
        {"brace", StretchedBracePath(FCanvas, Wide), {20 + (220 - dot.width()) / 2, 11}},
    };
    for (const auto& c : cases) {
        const QRectF b = c.Path.boundingRect();
        EXPECT_NEAR(b.width(), dot.width(), 1e-3) << c.Name;
        EXPECT_NEAR(b.height(), dot.height(), 1e-3) << c.Name;
        EXPECT_NEAR(b.left(), c.TopLeft.x(), 1e-3) << c.Name;
        EXPECT_NEAR(b.top(), c.TopLeft.y(), 1e-3) << c.Name;
    }
    // The routines that read only points the dot has still make their moves, only sideways: the
    // right arrow's points 1 and 2 go to the left side, the angle's points 1 and 5 to the two
    // sides, and the double arrow's right half, here the whole dot, goes as one so that point 5
    // meets the right side. Sides are Wide at scale 2 (20 and 240) plus the half-pixel shift.
    const struct { const char* Name; QPainterPath Path; std::vector<std::pair<int, float>> Xs; double Top; } moved[] = {
        {"right arrow", StretchedRightArrowPath(FCanvas, Wide), {{1, 21}, {2, 21}}, 10},
        {"angle", StretchedAnglePath(FCanvas, Wide), {{1, 241}, {5, 21}}, 11},
        {"double arrow", StretchedDoubleArrowPath(FCanvas, Wide), {{5, 241}}, 10},
    };
    for (const auto& m : moved) {
        TPathDataEx pts;
        pts.PathFrom(m.Path);
        ASSERT_EQ(pts.Count(), 9) << m.Name; // a move and eight curves
        for (auto [index, x] : m.Xs) EXPECT_NEAR(pts.GetPoints(index).Point.X, x, 1e-3) << m.Name << " " << index;
        const QRectF b = m.Path.boundingRect();
        EXPECT_NEAR(b.top(), m.Top, 1e-3) << m.Name;
        EXPECT_NEAR(b.height(), dot.height(), 1e-3) << m.Name;
    }
    const QRectF whole = moved[2].Path.boundingRect();
    EXPECT_NEAR(whole.width(), dot.width(), 1e-3);
    EXPECT_GT(whole.right(), 241); // beyond the rectangle: the dot's point 5 is near its left
}

} // namespace
} // namespace pimoli
