// Motion paths: Bresenham and sine builders, copies from point lists, and the point list's text
// and old buffer forms.
#include "scene/PathObject.h"
#include "core/WorkLimits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace pimoli;

namespace {

// Common form for path points and list items, so one helper can compare both sources. Coordinates
// are narrowed to float, which the 1e-3 tolerance in ExpectPoints allows for.
struct Pt {
    float x, y;
};

std::vector<Pt> PointsOf(const TXQPathObject& Path)
{
    std::vector<Pt> out;
    for (int i = 0; i < Path.MaxPoint(); ++i) out.push_back({float(Path.GetPoint(i).x()), float(Path.GetPoint(i).y())});
    return out;
}

std::vector<Pt> PointsOf(const TPathItemList& List)
{
    std::vector<Pt> out;
    for (int i = 0; i < List.Count(); ++i) out.push_back({List.GetItem(i)->X, List.GetItem(i)->Y});
    return out;
}

// The size check comes first because the loop indexes Got by Want's length. A failed ASSERT
// returns from this helper only, so the calling test carries on with its next statement.
void ExpectPoints(const std::vector<Pt>& Got, const std::vector<Pt>& Want, const char* Context)
{
    ASSERT_EQ(Got.size(), Want.size()) << Context;
    for (size_t i = 0; i < Want.size(); ++i) {
        EXPECT_NEAR(Got[i].x, Want[i].x, 1e-3) << Context << " point " << i;
        EXPECT_NEAR(Got[i].y, Want[i].y, 1e-3) << Context << " point " << i;
    }
}

} // namespace

// Axis-parallel lines count their kept pixels from their own start, but a sloped line running
// against its major axis is walked from its far end and then reversed. So (10,0) to (0,0) at step
// 3 begins at x = 10, while (10,0) to (0,4) begins at x = 9.
TEST(PathObject, LinearPathsKeepEveryStepthPixelFromWhereTheLineStarts)
{
    struct Case {
        const char* name;
        int x1, y1, x2, y2, step;
        std::vector<Pt> points;
        // Degrees clockwise from straight up on a screen whose y grows downwards: 90 is right, 180
        // down, 270 left. Each point of a line carries the same angle.
        float angle;
    };
    const Case cases[] = {
        {"single point", 5, 5, 5, 5, 3, {{5, 5}}, 0},
        {"horizontal right", 0, 0, 10, 0, 3, {{0, 0}, {3, 0}, {6, 0}, {9, 0}}, 90},
        {"horizontal left, counted from its start", 10, 0, 0, 0, 3, {{10, 0}, {7, 0}, {4, 0}, {1, 0}}, 270},
        {"vertical down", 0, 0, 0, 7, 2, {{0, 0}, {0, 2}, {0, 4}, {0, 6}}, 180},
        {"vertical up", 4, 6, 4, 0, 4, {{4, 6}, {4, 2}}, 0},
        // x-major against the axis: generated from (0, 4), kept pixels counted from there. The
        // angle measure adds 1 to both extents: 180 + atan(11 / 5).
        {"x-major backwards", 10, 0, 0, 4, 3, {{9, 0}, {6, 1}, {3, 3}, {0, 4}}, 245.556f},
        // y-major forwards: the error term runs on pixel counts (difference + 1); 90 + atan(7 / 3).
        {"y-major forwards", 0, 0, 2, 6, 3, {{0, 0}, {1, 3}, {3, 6}}, 156.801f},
        {"step 1 keeps every pixel", 0, 0, 3, 0, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 90},
        {"step 0 counts as 1", 0, 0, 3, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 90},
        {"negative step counts as 1", 0, 0, 0, 2, -5, {{0, 0}, {0, 1}, {0, 2}}, 180},
    };
    for (const Case& c : cases) {
        TXQPathObject path;
        // Set beforehand so that the later check proves CreateLinear switches the flag off, rather
        // than finding it off by default.
        path.EnableRotating = true;
        path.CreateLinear(c.x1, c.y1, c.x2, c.y2, c.step);
        ExpectPoints(PointsOf(path), c.points, c.name);
        EXPECT_FALSE(path.EnableRotating) << c.name;
        for (int i = 0; i < path.MaxPoint(); ++i) EXPECT_NEAR(path.GetAngle(i), c.angle, 1e-2) << c.name;
    }
}

TEST(PathObject, LinearPathCountIsPixelsOverStepRoundedUp)
{
    for (int step = 1; step <= 12; ++step) {
        TXQPathObject path;
        path.CreateLinear(-3, 7, 25, 14, step); // x-major forwards, 29 pixels
        // Integer form of rounding up: pixel 0 is kept, then one per full step. Step 12 gives 40 /
        // 12 = 3, the pixels 0, 12 and 24.
        EXPECT_EQ(path.MaxPoint(), (29 + step - 1) / step) << "step " << step;
        EXPECT_EQ(path.GetPoint(0), QPointF(-3, 7));
    }
}

namespace {

// The pixels a line walk visits, in the order of the path: the reference for long lines.
std::vector<Pt> WalkedLine(int x1, int y1, int x2, int y2, int Step)
{
    // Extents are pixel counts, hence the + 1, and are widened to 64 bits before subtracting. This
    // reference suits sloped lines only: from (0,0) to (10,0), dy is 1, so the error climbs from
    // -9 to 1 after five steps and b would still move once.
    const int64_t dx = std::llabs(int64_t(x2) - x1) + 1, dy = std::llabs(int64_t(y2) - y1) + 1;
    // Equal extents count as x-major. The walk runs towards the growing major coordinate, so a
    // line whose major coordinate falls is walked from its end point.
    const bool xMajor = dx >= dy, reverse = xMajor ? x1 > x2 : y1 > y2;
    int64_t a = reverse ? (xMajor ? x2 : y2) : (xMajor ? x1 : y1), b = reverse ? (xMajor ? y2 : x2) : (xMajor ? y1 : x1);
    const int64_t aEnd = reverse ? (xMajor ? x1 : y1) : (xMajor ? x2 : y2);
    // Walking from the far end flips the minor direction too. From (10,0) to (0,4), y grows along
    // the path, yet the walk starts at y = 4 and must step by -1.
    const int64_t bStep = (xMajor ? (y2 > y1) : (x2 > x1)) != reverse ? 1 : -1;
    const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    int64_t e = 2 * minor - major, n = 0;
    std::vector<Pt> out;
    while (true) {
        // n counts from where the walk begins, not from where the path begins. This decides which
        // pixels survive on a reversed line: x = 0, 3, 6 and 9 are kept for (10,0) to (0,4), and x
        // = 10 is dropped.
        if (n++ % Step == 0) out.push_back(xMajor ? Pt{float(a), float(b)} : Pt{float(b), float(a)});
        // Tested after the pixel is recorded and before a advances, so the end pixel is a
        // candidate too and a one-pixel line still yields its point.
        if (a == aEnd) break;
        ++a;
        if (e < 0) e += 2 * minor;
        else { e += 2 * (minor - major); b += bStep; }
    }
    // Restores the path's own direction after the choice of pixels is made; reversing earlier
    // would change which pixels the step keeps.
    if (reverse) std::reverse(out.begin(), out.end());
    return out;
}

} // namespace

// A line longer than MaxPathItems pixels keeps the walk's pixels at its step while they number at
// most MaxPathItems; past that it is sampled with a larger step, so it keeps at most MaxPathItems
// items and still runs from its start towards its end.
TEST(PathObject, LongLinesKeepAtMostMaxPathItems)
{
    const int long3 = int(3 * MaxPathItems) - 1; // 3 x MaxPathItems pixels
    struct Case { int x1, y1, x2, y2, step; };
    // At step 3, a major extent of 3 x MaxPathItems pixels keeps exactly MaxPathItems, the largest
    // count that must still match the walk. Step 4 keeps three quarters of that.
    const Case exact[] = {{0, 0, long3, 5000, 3}, {long3, 9, 0, -7000, 3}, {3, 0, -60000, long3, 3}, {0, long3, 1, 0, 4}};
    for (const Case& c : exact) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        TXQPathObject path;
        path.CreateLinear(c.x1, c.y1, c.x2, c.y2, c.step);
        ExpectPoints(PointsOf(path), WalkedLine(c.x1, c.y1, c.x2, c.y2, c.step), "walk");
    }
    // The last case spans 4,000,000,000 on both axes. Each coordinate fits a 32-bit int but the
    // difference does not, so the builder's extents need wider arithmetic.
    const Case huge[] = {{0, 0, 1000000, 300000, 1}, {1000000, 0, 0, 999999, 1}, {-5, 7, -5, -40000000, 2},
                         {0, 0, 2000000000, 0, 1}, {-2000000000, 2000000000, 2000000000, -2000000000, 1}};
    for (const Case& c : huge) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        TXQPathObject path;
        path.CreateLinear(c.x1, c.y1, c.x2, c.y2, c.step);
        // Needs at least two points so that first and last are different entries; an empty path
        // would answer (0, 0) for both reads.
        ASSERT_GT(path.MaxPoint(), 1);
        EXPECT_LE(path.MaxPoint(), MaxPathItems);
        const QPointF first = path.GetPoint(0), last = path.GetPoint(path.MaxPoint() - 1);
        // Each difference is taken in double, since x2 - x1 in int would overflow for the widest
        // case.
        const double length = std::hypot(double(c.x2) - c.x1, double(c.y2) - c.y1);
        // Both ends lie within one sampling step of the line's ends.
        EXPECT_LE(std::hypot(first.x() - c.x1, first.y() - c.y1), 2 * length / double(MaxPathItems) + 2);
        // A step rounded up from a ratio of 1 or more stays below twice that ratio, hence the
        // factor 2. The added 2 leaves room for pixel rounding.
        EXPECT_LE(std::hypot(last.x() - c.x2, last.y() - c.y2), 2 * length / double(MaxPathItems) + 2);
    }
    TXQPathObject sine;
    // At step 1 this distance asks for 3,000,001 points. Even when the count is limited, the final
    // point must be exactly the target.
    sine.CreateSineLine(0, 0, 3e6f, 0, 10, 5, 1);
    EXPECT_LE(sine.MaxPoint(), MaxPathItems);
    EXPECT_EQ(sine.GetPoint(sine.MaxPoint() - 1), QPointF(3e6, 0));
}

TEST(PathObject, SineLineFollowsTheOffsetAndEndsOnTheTarget)
{
    TXQPathObject path;
    path.CreateSineLine(0, 0, 0, 100, 5, 3, 10);
    ASSERT_EQ(path.MaxPoint(), 11);
    // Stops before the last point, which is placed on the target instead of on the wave: at k = 10
    // the sine would put x near -4.7, not 0.
    for (int k = 0; k < 10; ++k) {
        // The phase is the distance travelled divided by the sixth argument. Heading down, the
        // right-hand side is screen left, so a positive amplitude begins with negative x.
        EXPECT_NEAR(path.GetPoint(k).x(), -5 * std::sin(10.0 * k / 3), 1e-3) << k;
        EXPECT_NEAR(path.GetPoint(k).y(), 10.0 * k, 1e-3) << k;
        EXPECT_EQ(path.GetAngle(k), 0) << k;
    }
    EXPECT_EQ(path.GetPoint(10), QPointF(0, 100));

    // Travelling right (angle 90), a positive amplitude first swings to the right of the way,
    // which is down on the screen.
    path.CreateSineLine(10, 10, 110, 10, 4, 10, 5);
    // Distance 100 at step 5 gives 20 intervals and 21 points. The path is reused, so this also
    // shows that building replaces the earlier 11 points.
    EXPECT_EQ(path.MaxPoint(), 21);
    EXPECT_EQ(path.GetPoint(0), QPointF(10, 10));
    EXPECT_NEAR(path.GetPoint(3).x(), 25, 1e-3);
    EXPECT_NEAR(path.GetPoint(3).y(), 10 + 4 * std::sin(1.5), 1e-3);
    EXPECT_EQ(path.GetPoint(20), QPointF(110, 10));
}

TEST(PathObject, SineLineWithoutStepOrFrequencyStaysFinite)
{
    TXQPathObject path;
    // The frequency divides the distance, so 0 needs its own treatment. The line is expected to
    // stay flat at y = 5 despite the amplitude of 6.
    path.CreateSineLine(0, 5, 50, 5, 6, 0, 0); // distance 50, step 1, no wave
    ASSERT_EQ(path.MaxPoint(), 51);
    for (int i = 0; i < path.MaxPoint(); ++i) {
        EXPECT_TRUE(std::isfinite(path.GetPoint(i).x())) << i;
        EXPECT_NEAR(path.GetPoint(i).x(), i, 1e-3) << i;
        EXPECT_NEAR(path.GetPoint(i).y(), 5, 1e-3) << i;
    }

    path.CreateSineLine(7, 8, 7, 8, 3, 2, 4); // no length: the start, moved onto the end
    ASSERT_EQ(path.MaxPoint(), 1);
    EXPECT_EQ(path.GetPoint(0), QPointF(7, 8));
}

TEST(PathObject, CopiesFromAndToPointLists)
{
    TPathItemList list;
    list.Add(std::make_unique<TPathItem>(10, 20, 90));
    list.Add(std::make_unique<TPathItem>(15, 25, 45));
    list.Add(std::make_unique<TPathItem>(5, 30, 0));

    TXQPathObject path;
    path.SetIndex(2);
    // The list is moved as a whole so that its first item lands on the given origin. The shift
    // here is (90, 180), which takes (15, 25) to (105, 205); angles are carried over unchanged.
    path.CreateFromPathMover(&list, QPointF(100, 200));
    ExpectPoints(PointsOf(path), {{100, 200}, {105, 205}, {95, 210}}, "shifted copy");
    EXPECT_EQ(path.GetAngle(0), 90);
    EXPECT_EQ(path.GetAngle(1), 45);
    EXPECT_EQ(path.Index(), 2) << "builders leave the index alone";

    TPathItemList out;
    path.CopyToPathMover(&out);
    path.CopyToPathMover(&out);
    EXPECT_EQ(out.Count(), 6) << "copies append";
    // Index 4 is the second point of the second copy, after the three points of the first.
    EXPECT_EQ(out.GetItem(4)->X, 105);
    EXPECT_EQ(out.GetItem(4)->Angle, 45);
    path.CopyToPathMover(nullptr);

    // A null source empties the path; it does not leave the three points copied earlier.
    path.CreateFromPathMover(nullptr, QPointF(1, 1));
    EXPECT_EQ(path.MaxPoint(), 0);
    TPathItemList empty;
    path.CreateFromPathMover(&empty, QPointF(1, 1));
    EXPECT_EQ(path.MaxPoint(), 0);
}

TEST(PathObject, OutOfRangeReadsAndClear)
{
    TXQPathObject path;
    path.CreateLinear(0, 0, 4, 0, 2);
    // The index is stored without clamping to the three points. The angle of 0 proves the read is
    // not redirected to a real point, since each of them has 90.
    path.SetIndex(7);
    EXPECT_EQ(path.CurrentPoint(), QPointF(0, 0));
    EXPECT_EQ(path.CurrentAngle(), 0);
    EXPECT_EQ(path.GetPoint(-1), QPointF(0, 0));
    path.SetIndex(1);
    EXPECT_EQ(path.CurrentPoint(), QPointF(2, 0));
    EXPECT_EQ(path.CurrentAngle(), 90);

    // The current index is 1, so reading 33 back at index 2 shows that the change is not limited
    // to the current point.
    path.SetAngle(33);
    EXPECT_EQ(path.GetAngle(2), 33);
    path.EnableRotating = true;
    path.Clear();
    EXPECT_EQ(path.MaxPoint(), 0);
    EXPECT_EQ(path.Index(), 1);
    EXPECT_TRUE(path.EnableRotating);
}

TEST(PathItemList, TextFormRoundTrips)
{
    TPathItemList list;
    EXPECT_EQ(list.ToText(), QString());
    list.Add(std::make_unique<TPathItem>(10, 20, 90));
    list.Add(std::make_unique<TPathItem>(12.5f, 20, 90));
    const QString text = list.ToText();
    EXPECT_EQ(text, QStringLiteral("10.00:20.00:90.00,12.50:20.00:90.00,"));

    TPathItemList back;
    back.SetItemsFromText(text);
    // Comparing text also shows that the comma after the last item does not produce an extra item
    // on reading.
    EXPECT_EQ(back.ToText(), text);
}

TEST(PathItemList, ReadingTheTextForm)
{
    struct Case {
        const char* text;
        std::vector<TPathItem> points;
    };
    const Case cases[] = {
        {"1:2", {{1, 0, 0}}}, // one colon: X only
        {"3.5 : 4 :90,,", {{3.5f, 4, 90}}},
        {"abc,7:8:9", {{7, 8, 9}}}, // a line without ":" is skipped
        {"x:y:z,", {{0, 0, 0}}},     // numbers that do not read are 0
        {"-1.25:-2:270.5,\r\n  4:5:6  ", {{-1.25f, -2, 270.5f}, {4, 5, 6}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        TPathItemList list;
        list.Add(std::make_unique<TPathItem>(99, 99, 99)); // cleared first
        list.SetItemsFromText(QString::fromUtf8(c.text));
        ASSERT_EQ(list.Count(), int(c.points.size())) << c.text;
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_FLOAT_EQ(list.GetItem(i)->X, c.points[size_t(i)].X) << c.text;
            EXPECT_FLOAT_EQ(list.GetItem(i)->Y, c.points[size_t(i)].Y) << c.text;
            EXPECT_FLOAT_EQ(list.GetItem(i)->Angle, c.points[size_t(i)].Angle) << c.text;
        }
    }
}

TEST(PathItemList, EditingOperations)
{
    TPathItemList list;
    for (int i = 0; i < 5; ++i) list.Add(std::make_unique<TPathItem>(float(i), 0, 0));

    // Insert takes the pointer by reference and empties it only on success, so one item can be
    // offered repeatedly. Valid positions run from 0 to Count() - 1.
    auto item = std::make_unique<TPathItem>(42, 0, 0);
    EXPECT_FALSE(list.Insert(list.Count(), item)) << "appending is Add's";
    ASSERT_TRUE(item) << "a refused item stays the caller's";
    EXPECT_FALSE(list.Insert(-1, item));
    EXPECT_TRUE(list.Insert(1, item));
    EXPECT_FALSE(item);
    ExpectPoints(PointsOf(list), {{0, 0}, {42, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, "insert");

    list.SetPoint(1, 7, 8);
    // Position 9 is outside the six items and is ignored.
    list.SetPoint(9, 1, 1);
    EXPECT_EQ(list.GetItem(1)->X, 7);
    EXPECT_EQ(list.GetItem(1)->Y, 8);

    // Ownership passes to the caller and the list shrinks to five items, which makes index 5 below
    // the first one out of range.
    std::unique_ptr<TPathItem> taken = list.ExtractItem(1);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->X, 7);
    EXPECT_FALSE(list.ExtractItem(5));
    list.DeleteItem(0);
    list.DeleteItem(17);
    ExpectPoints(PointsOf(list), {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, "delete");

    // A start past the end removes nothing, whereas the negative start further down clears the
    // list.
    list.DeleteFrom(6);
    EXPECT_EQ(list.Count(), 4);
    list.DeleteFrom(2);
    ExpectPoints(PointsOf(list), {{1, 0}, {2, 0}}, "delete from");
    list.DeleteFrom(-3);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetItem(0), nullptr);

    TPathItemList source;
    source.Add(std::make_unique<TPathItem>(1, 2, 3));
    list.Add(std::make_unique<TPathItem>(9, 9, 9));
    // Replaces the existing (9, 9, 9) item and creates separate objects, so the two lists never
    // share an item.
    list.CopyFrom(&source);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0)->Angle, 3);
    EXPECT_NE(list.GetItem(0), source.GetItem(0));
    EXPECT_EQ(TPathItem(5, 6, 0).BoundRectSize(2), QRectF(QPointF(3, 4), QPointF(7, 8)));
}

TEST(PathItemList, OldBufferForm)
{
    std::vector<TPathPoint> buffer(PathPointsCapacity);
    // Y is the negated index, so swapped coordinates or an offset of one would show up.
    for (int i = 0; i < PathPointsCapacity; ++i) buffer[size_t(i)] = {i, -i};

    struct Case {
        int max;
        size_t held;
        int count;
    };
    // The second argument is the last index, not a count: 3 yields 4 items and -1 yields none. The
    // result is also limited by the points held, so 10 with 3 held gives 3, and 5000 stops at
    // 1025.
    const Case cases[] = {
        {5000, buffer.size(), 1025}, {0, buffer.size(), 1}, {-1, buffer.size(), 0},
        {3, buffer.size(), 4},       {10, 3, 3},            {1024, 1024, 1024},
    };
    for (const Case& c : cases) {
        TPathItemList list;
        list.SetItemsFromOldBuffer(std::span<const TPathPoint>(buffer.data(), c.held), c.max);
        ASSERT_EQ(list.Count(), c.count) << c.max << " " << c.held;
        // With no items, count - 1 would be -1 and GetItem would have nothing to return.
        if (c.count > 0) {
            EXPECT_EQ(list.GetItem(c.count - 1)->X, float(c.count - 1));
            EXPECT_EQ(list.GetItem(c.count - 1)->Y, float(1 - c.count));
            EXPECT_EQ(list.GetItem(c.count - 1)->Angle, 0);
        }
    }
}
