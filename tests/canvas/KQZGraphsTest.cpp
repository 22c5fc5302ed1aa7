// Tests of the editable path points, the path-string form and the angle routines.
#include "canvas/KQZGraphs.h"
#include "CanvasTestUtil.h"

#include <gtest/gtest.h>
#include <cmath>
#include <numbers>

using namespace pimoli;

namespace {

double AtanDeg(double v) { return std::atan(v) * 180.0 / std::numbers::pi; }

TPointSingle P(float x, float y) { return TPointSingle{x, y}; }

} // namespace

// ---- path strings --------------------------------------------------------------------------------

TEST(KQZGraphsPathData, DataRoundTripsTheFourCommands)
{
    struct Case {
        const char* text;
        const char* written; // the canonical form GetData writes back
    };
    const Case cases[] = {
        {"M0,0 L10,0 L10,10 Z", "M0,0 L10,0 L10,10 Z "},
        {"M1,2 C3,4 5,6 7,8 Z", "M1,2 C3,4 5,6 7,8 Z "},
        {"M-1.5,2.25 L3,-4", "M-1.5,2.25 L3,-4 "},
        {"M0 0 10 0 10 10z", "M0,0 L10,0 L10,10 Z "},            // implicit lines after a move
        {"M0,0 L5,5 Z M20,20 L30,20 Z", "M0,0 L5,5 Z M20,20 L30,20 Z "},
        {"", ""},
    };
    for (const Case& c : cases) {
        TPathDataEx path;
        path.SetData(QString::fromLatin1(c.text));
        EXPECT_EQ(path.GetData(), QString::fromLatin1(c.written)) << c.text;
        TPathDataEx again;
        again.SetData(path.GetData());
        EXPECT_EQ(again.GetData(), path.GetData()) << c.text;
        ASSERT_EQ(again.Count(), path.Count());
        for (int i = 0; i < path.Count(); ++i) EXPECT_EQ(again.GetPoints(i), path.GetPoints(i)) << c.text;
    }
}

TEST(KQZGraphsPathData, CurveKeepsItsControlPointsInOrder)
{
    TPathDataEx path;
    path.SetData("M0,0 C10,20 30,40 50,60");
    ASSERT_EQ(path.Count(), 2);
    const TPathPointEx c = path.GetPoints(1);
    EXPECT_EQ(c.Kind, TPathPointKind::CurveTo);
    EXPECT_EQ(c.CtrPoint1, P(10, 20));
    EXPECT_EQ(c.CtrPoint2, P(30, 40));
    EXPECT_EQ(c.Point, P(50, 60));
    EXPECT_EQ(path.GetPoints(0).CtrPoint1, P(0, 0)); // other kinds carry zero control points
}

TEST(KQZGraphsPathData, NumbersAreSingleWidenedWithFifteenDigits)
{
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.1f, "0.100000001490116"},
        {0.5f, "0.5"},
        {-3.0f, "-3"},
        {123456.0f, "123456"},
        {1.5e-7f, "1.50000005305628E-7"},
        {1e20f, "1.00000002004088E20"},
        {-0.0f, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(PathNumberToText(c.value), QString::fromLatin1(c.text)) << c.text;

    TPathDataEx path;
    path.SetData("M0.1,0.5");
    EXPECT_EQ(path.GetData(), QStringLiteral("M0.100000001490116,0.5 "));
}

TEST(KQZGraphsPathData, OtherSvgCommandsBecomeLinesAndCurves)
{
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"M10,10 l5,5 h10 v-5 H0 V0", "M10,10 L15,15 L25,15 L25,10 L0,10 L0,0 "},
        {"m1,1 2,2", "M1,1 L3,3 "},
        {"M0,0 c1,2 3,4 5,6 s1,1 2,2", "M0,0 C1,2 3,4 5,6 C7,8 6,7 7,8 "},
        {"M0,0 Q3,3 6,0", "M0,0 C2,2 4,2 6,0 "},
        {"M0,0 L1,1 S2,2 3,3", "M0,0 L1,1 C1,1 2,2 3,3 "}, // no previous curve: first control is the pen
        {"M0,0 L4,0 z l1,1", "M0,0 L4,0 Z L1,1 "},       // after a close the pen is back at the start
        {"M0,0 L1e1,-2.5e0 L.5-.5", "M0,0 L10,-2.5 L0.5,-0.5 "},
        {"M0,0 L5,5 X L9,9", "M0,0 L5,5 "},               // parsing stops at an unknown letter
        {"M0,0 L5", "M0,0 "},                             // an incomplete pair is dropped
    };
    for (const Case& c : cases) {
        TPathDataEx path;
        path.SetData(QString::fromLatin1(c.text));
        EXPECT_EQ(path.GetData(), QString::fromLatin1(c.written)) << c.text;
    }
}

TEST(KQZGraphsPathData, ArcBecomesCurvesThroughItsEndPoint)
{
    TPathDataEx path;
    path.SetData("M0,10 A10,10 0 0 1 20,10"); // upper half circle around (10, 10)
    ASSERT_GE(path.Count(), 3);
    const TPathPointEx last = path.GetPoints(path.Count() - 1);
    EXPECT_EQ(last.Kind, TPathPointKind::CurveTo);
    EXPECT_EQ(last.Point, P(20, 10));
    const QRectF bounds = path.ToPath().boundingRect();
    EXPECT_NEAR(bounds.top(), 0, 0.05);
    EXPECT_NEAR(bounds.bottom(), 10, 0.05);
    // Flags written without separators.
    TPathDataEx packed;
    packed.SetData("M0,10 a10 10 0 0120 0");
    EXPECT_EQ(packed.GetData(), path.GetData());
}

TEST(KQZGraphsPathData, PathFromPlatformPathMakesOneCurvePoint)
{
    QPainterPath qp;
    qp.moveTo(1, 2);
    qp.lineTo(3, 4);
    qp.cubicTo(5, 6, 7, 8, 9, 10);
    TPathDataEx path;
    path.PathFrom(qp);
    ASSERT_EQ(path.Count(), 3);
    EXPECT_EQ(path.GetPoints(0), TPathPointEx(TPathPointKind::MoveTo, P(1, 2)));
    EXPECT_EQ(path.GetPoints(1), TPathPointEx(TPathPointKind::LineTo, P(3, 4)));
    EXPECT_EQ(path.GetPoints(2), TPathPointEx(P(5, 6), P(7, 8), P(9, 10)));
    EXPECT_EQ(path.GetData(), QStringLiteral("M1,2 L3,4 C5,6 7,8 9,10 "));
    // And back: the platform path of the list has the same elements.
    const QPainterPath back = path.ToPath();
    ASSERT_EQ(back.elementCount(), qp.elementCount());
    for (int i = 0; i < qp.elementCount(); ++i) {
        EXPECT_EQ(back.elementAt(i).type, qp.elementAt(i).type);
        EXPECT_EQ(QPointF(back.elementAt(i)), QPointF(qp.elementAt(i)));
    }
}

TEST(KQZGraphsPathData, PathStringFillsAsItsOutline)
{
    const QPainterPath p = PathFromString("M0,0 L10,0 L10,10 L0,10 Z");
    EXPECT_TRUE(p.contains(QPointF(5, 5)));
    EXPECT_FALSE(p.contains(QPointF(15, 5)));
    EXPECT_EQ(p.boundingRect(), QRectF(0, 0, 10, 10));
}

TEST(KQZGraphsPathData, MovingPoints)
{
    TPathDataEx path;
    path.SetData("M0,0 L10,0 C20,0 20,10 10,10 Z");
    // Relative moves: a curve point drags its control points, a line point moves alone.
    path.MoveRelPointTo(2, 1, 2);
    EXPECT_EQ(path.GetPoints(2), TPathPointEx(P(21, 2), P(21, 12), P(11, 12)));
    path.MoveRelPointTo(1, -1, 0);
    EXPECT_EQ(path.GetPoints(1), TPathPointEx(TPathPointKind::LineTo, P(9, 0)));
    // Absolute moves go through the same shift.
    path.MovePointTo(2, QPointF(10, 10));
    EXPECT_EQ(path.GetPoints(2), TPathPointEx(P(20, 0), P(20, 10), P(10, 10)));
    // Indexes outside the list change nothing.
    const QString before = path.GetData();
    path.MoveRelPointTo(-1, 5, 5);
    path.MoveRelPointTo(4, 5, 5);
    path.MovePointTo(99, QPointF(1, 1));
    path.Delete(4);
    path.Delete(-1);
    path.InsertLinePoint(4, QPointF(1, 1));
    EXPECT_EQ(path.GetData(), before);
}

TEST(KQZGraphsPathData, EditingTheList)
{
    TPathDataEx path;
    path.SetData("M0,0 C1,1 2,2 3,3");
    path.InsertLinePoint(1, QPointF(7, 8));
    // The curve point becomes a line point; its coordinates and stored control points stay.
    ASSERT_EQ(path.Count(), 3);
    EXPECT_EQ(path.GetPoints(1).Kind, TPathPointKind::LineTo);
    EXPECT_EQ(path.GetPoints(1).Point, P(3, 3));
    EXPECT_EQ(path.GetPoints(1).CtrPoint2, P(2, 2));
    EXPECT_EQ(path.GetPoints(2), TPathPointEx(TPathPointKind::LineTo, P(7, 8)));
    EXPECT_EQ(path.GetData(), QStringLiteral("M0,0 L3,3 L7,8 "));

    path.AddLinePoint(QPointF(1, 2));
    EXPECT_EQ(path.GetData(), QStringLiteral("M0,0 L3,3 L7,8 L1,2 "));
    path.Delete(0);
    EXPECT_EQ(path.GetData(), QStringLiteral("L3,3 L7,8 L1,2 "));
    EXPECT_EQ(path.GetPoints(3), TPathPointEx()); // outside the list: an all-zero point
}

// ---- angles and distances ------------------------------------------------------------------------

TEST(KQZGraphsAngles, PointAngle)
{
    const struct {
        float x1, y1, x2, y2;
        double expected;
    } cases[] = {
        {0, 0, 10, -10, 45},
        {0, 0, 10, -5, AtanDeg(11.0 / 6.0)},      // the +1 of the measure, not atan(2)
        {0, 0, 10, 5, 90 + AtanDeg(6.0 / 11.0)},  // down-right
        {0, 0, -10, 5, 180 + AtanDeg(11.0 / 6.0)}, // down-left
        {0, 0, -10, -5, 270 + AtanDeg(6.0 / 11.0)}, // up-left
        {5, 5, 5, 5, 0},
        {0, 0, 0, 9, 180},
        {0, 0, 0, -9, 0},
        {0, 0, 7, 0, 90},
        {0, 0, -3, 0, 270},
        {100, 100, 100.005f, 100.005f, 0}, // within the single-precision tolerance: same point
        {1000, 0, 1000.05f, 0, 0},          // 1E-4 relative of 1000 is 0.1
    };
    for (const auto& c : cases)
        EXPECT_NEAR(PointAngle(c.x1, c.y1, c.x2, c.y2), c.expected, 1e-5)
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
}

TEST(KQZGraphsAngles, PointDistance)
{
    const struct {
        float x1, y1, x2, y2, expected;
    } cases[] = {
        {0, 0, 3, 4, 5}, {1, 1, 1, -2, 3}, {-2, 7, 5, 7, 7}, {4, 4, 4, 4, 0}, {0, 0, -6, -8, 10},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(PointDistance(c.x1, c.y1, c.x2, c.y2), c.expected);
}

TEST(KQZGraphsAngles, AngleExitPoint)
{
    const QRect r(0, 0, 100, 50); // left 0, top 0, right 100, bottom 50
    auto t = [](double deg) { return std::tan(deg * std::numbers::pi / 180.0); };
    auto rnd = [](double v) { return int(std::nearbyint(v)); };
    const struct {
        double angle;
        int x, y;
        QPoint expected;
    } cases[] = {
        {0, 40, 20, QPoint(40, 0)},
        {360, 40, 20, QPoint(40, 0)},
        {-450, 40, 20, QPoint(40, 0)},                 // below -360 stays negative: sector 0
        {30, 40, 20, QPoint(40 + rnd(t(30) * 20), 0)},
        {45, 40, 20, QPoint(60, 0)},
        {60, 40, 20, QPoint(40 + rnd(20 / t(30)), 0)}, // 45..90 uses the top border too
        {90, 40, 20, QPoint(100, 20)},
        {120, 40, 20, QPoint(100, 20 + rnd(t(30) * 60))},
        {135, 40, 20, QPoint(100, 80)},                // not clamped to the rectangle
        {150, 40, 20, QPoint(40 + rnd(t(30) * 30), 50)},
        {180, 40, 20, QPoint(40, 50)},
        {200, 40, 20, QPoint(40 - rnd(t(20) * 30), 50)},
        {250, 40, 20, QPoint(0, 20 + rnd(t(20) * 40))},
        {270, 40, 20, QPoint(0, 20)},
        {-90, 40, 20, QPoint(0, 20)},
        {300, 40, 20, QPoint(0, 20 - rnd(t(30) * 40))},
        {315, 40, 20, QPoint(40 - rnd(t(45) * 20), 0)},
        {405, 40, 20, QPoint(60, 0)},                  // the fraction-keeping modulo
        {90, 150, 20, QPoint(150, 20)},                // outside: the point itself
        {90, 40, 50, QPoint(40, 50)},                  // the bottom edge lies outside
        {0, 40, 0, QPoint(40, -10)},                   // a border through the point moves out
        {270, 0, 20, QPoint(-10, 20)},
        {45.5, 40, 20, QPoint(40 + rnd(20 / t(44.5)), 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AngleExitPoint(c.angle, c.x, c.y, r), c.expected) << "angle " << c.angle;
}

TEST(KQZGraphsAngles, AngleExitPointNearTheAxisStaysInRange)
{
    // Sector 2 divides by the tangent of a vanishing angle; the result is held, not overflowed.
    const QPoint p = AngleExitPoint(89.9999999999, 10, 0, QRect(0, -2000000000, 100, 2100000000));
    EXPECT_EQ(p.y(), -2000000000);
    EXPECT_EQ(p.x(), std::numeric_limits<int>::max());
}
