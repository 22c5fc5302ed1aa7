// The merge object: stored and scripted forms, the pulsing opacity frame by frame, the travel with
// its reactions at region edges and objects, mirroring and scrolling.
#include "objects/effects/Merge.h"
#include "objects/effects/ScriptProps.h"
#include "objects/motion/SpriteFixture.h"
#include "objects/widgets/DrawObj.h"
#include "scripting/FormulaRandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace pimoli::test {
namespace {

using E = TCollideEdge;

// Each test places merge objects in the scene kept by the base fixture, starts it with Play,
// advances it by whole frames with Step and then reads position, opacity and raised events. Tests
// that run several cases call Reset after each one, and a pointer from PlaceMerge is not used
// beyond that call.
class MergeTest : public SpriteScene {
protected:
    // The picture is a strip of a single frame, so W and H are the size of the object itself. X
    // and Y place its left top corner.
    TXQObjMerge* PlaceMerge(float X, float Y, int W = 10, int H = 10)
    {
        return Place<TXQObjMerge>(Picture(MakeStrip(1, W, H)), QStringLiteral("fader"), X, Y);
    }
};

TEST_F(MergeTest, CreateDefaults)
{
    TXQObjMerge m;
    EXPECT_EQ(m.Style(), 21);
    EXPECT_EQ(m.Transparent(), 100);
    EXPECT_EQ(m.MinTrans(), 0);
    EXPECT_EQ(m.MaxTrans(), 100);
    EXPECT_EQ(m.Dt(), 5);
    EXPECT_TRUE(m.Return());
    EXPECT_TRUE(m.MoveReturn());
    EXPECT_FALSE(m.IsFlip());
    EXPECT_FALSE(m.IsRandom());
}

// The fractions used here, such as 1.25, -3.5 and 380.25, are exact in binary floating point, so a
// correct round trip can be compared for equality. The settings whose defaults are pinned in
// CreateDefaults all get another value, so one that is not restored cannot pass as its default.
TEST_F(MergeTest, RecordRoundTripsByteForByteAndCopies)
{
    auto* m = PlaceMerge(12, 34);
    m->SetDt(-7);
    m->SetMinTrans(20);
    m->SetMaxTrans(90);
    m->SetReturn(false);
    m->SetFromX(-5);
    m->SetFromY(300);
    m->SetDx(1.25f);
    m->SetDy(-3.5f);
    m->SetIsFlip(true);
    m->SetMoveReturn(false);
    m->SetIsRandom(true);
    m->SetRegion(QRectF(QPointF(1.5, 2), QPointF(600, 380.25)));

    const QByteArray first = RecordOf(*m);
    // Pins the order of these six lines as well as their values: they must follow one another
    // directly, each ended by a carriage return.
    EXPECT_TRUE(first.contains("Dt:-7\rMinTrans:20\rMaxTrans:90\rReturn:0\rFromX:-5\rFromY:300\r"));
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, first);
    auto* read = dynamic_cast<TXQObjMerge*>(back.get());
    ASSERT_TRUE(read);
    // Writing the object again shows a value lost in reading. A value that was never written would
    // be absent from both records and still match, which is why the getters below are checked too.
    EXPECT_EQ(RecordOf(*read), first);
    EXPECT_EQ(read->Dt(), -7);
    EXPECT_EQ(read->FromY(), 300);
    EXPECT_FLOAT_EQ(read->Dy(), -3.5f);
    EXPECT_TRUE(read->IsRandom());
    EXPECT_FALSE(read->MoveReturn());
    EXPECT_EQ(read->Region(), QRectF(QPointF(1.5, 2), QPointF(600, 380.25)));

    // The copy is compared with its source by property number. The source carries non-default
    // values, so a setting left out of the copy shows up, with its number in the message.
    auto* copy = dynamic_cast<TXQObjMerge*>(Scene.NewFrom(m));
    ASSERT_TRUE(copy);
    for (uint16_t pn : {17, 18, 19, 20, 21, 22, 23, 24, 25, 28, 29, 46, 47, 61, 62})
        EXPECT_EQ(NumberProperty(*copy, pn), NumberProperty(*m, pn)) << pn;
}

// Whole-number properties are rounded, with halves going to the even neighbour: -2.5 becomes -2
// and 10.5 becomes 10, while 4.6 becomes 5. Properties 19 and 20 keep their fraction, and 0.1 must
// come back closer than the float 0.1f widened to double would. Flags turn a nonzero number into
// 1, as 25 does with 3 and 29 with 2.
TEST_F(MergeTest, ScriptPropertiesAndTheirList)
{
    TXQObjMerge m;
    struct Case {
        uint16_t Pn;
        double In, Out;
    } cases[] = {
        {17, 4.6, 5},  {18, -2.5, -2}, {19, 0.1, 0.1}, {20, -2.3, -2.3}, {21, 7, 7},  {22, 8, 8},
        {23, 9, 9},    {24, 10, 10},   {25, 3, 1},     {28, 0, 0},       {29, 2, 1},  {46, -3.4, -3},
        {47, 0, 0},    {61, 10.5, 10}, {62, 80, 80},
    };
    // One object serves all the cases, so each value is read back straight after it is set, before
    // the next case writes.
    for (const Case& c : cases) {
        m.SetValue(c.Pn, c.In, QString(), nullptr);
        EXPECT_DOUBLE_EQ(NumberProperty(m, c.Pn), c.Out) << c.Pn;
    }
    // The order of the list is part of the check: 61 and 62 come first, and the numbers do not
    // simply ascend.
    EXPECT_EQ(PropsAfterBase(m), (std::vector<int>{61, 62, 46, 47, 29, 17, 18, 19, 20, 21, 22, 23, 24, 25, 28}));
}

// The opacity after each frame.
TEST_F(MergeTest, OpacityPulsesFrameByFrame)
{
    // A limit counts as passed only when the opacity lies beyond it. With Return, the value beyond
    // stays for one frame and the step changes sign: 100 + 5 gives 105, then 100, 95. From 10 by
    // -10 the object lands on 0 without turning, reaches -10, turns, and comes back through 0 to
    // 10. Without Return, 105 is replaced by the minimum 0 in the same frame, and a fall from 50
    // to 40 is put back to 50 while the step stays -10.
    struct Case {
        const char* What;
        int Start, Dt, Min, Max;
        bool Return;
        std::vector<int> Trans;
        int DtAfter;
    } cases[] = {
        {"restart at the minimum", 100, 5, 0, 100, false, {0, 5, 10}, 5},
        {"reverse one step beyond", 100, 5, 0, 100, true, {105, 100, 95, 90}, -5},
        {"back up from below", 10, -10, 0, 100, true, {0, -10, 0, 10}, 10},
        {"falling stays at the minimum", 70, -10, 50, 100, false, {60, 50, 50, 50}, -10},
        {"no step", 40, 0, 0, 100, true, {40, 40}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto* m = PlaceMerge(10, 10);
        m->SetTransparent(c.Start);
        m->SetDt(c.Dt);
        m->SetMinTrans(c.Min);
        m->SetMaxTrans(c.Max);
        m->SetReturn(c.Return);
        Play();
        std::vector<int> seen;
        for (size_t i = 0; i < c.Trans.size(); ++i) {
            Step();
            seen.push_back(m->Transparent());
        }
        EXPECT_EQ(seen, c.Trans);
        EXPECT_EQ(m->Dt(), c.DtAfter);
        Reset();
    }
}

// The stored opacity may lie outside 0 to 100, as the pulse test shows, so the limit has to be
// applied when drawing. An opacity of 50 is 127.5 of 255, hence 128 with a tolerance of 1.
TEST_F(MergeTest, DrawnAtItsOpacityLimitedTo100AndNotBelowZero)
{
    struct Case {
        int Trans;
        int Alpha;
    } cases[] = {{105, 255}, {100, 255}, {50, 128}, {0, 0}, {-5, 0}};
    for (const Case& c : cases) {
        auto* m = PlaceMerge(30, 30);
        // A step of 0 keeps the pulse from changing the opacity under test.
        m->SetDt(0);
        m->SetTransparent(c.Trans);
        Play();
        const QImage img = Render();
        // The 10 x 10 picture starts at (30, 30), so this pixel lies inside it, away from its
        // borders.
        EXPECT_NEAR(qAlpha(img.pixel(35, 35)), c.Alpha, 1) << c.Trans;
        Reset();
    }
}

// Position, step and the OnCollide report after the given number of frames.
TEST_F(MergeTest, TravelReactsAtRegionEdges)
{
    // The position itself is compared with the region, not the picture's far side: at X 96 the 10
    // pixel wide object already reaches past 100 and still counts as inside. Bouncing keeps the
    // position beyond the edge for that frame, so 98 + 3 gives 101 with the step turned to -3, and
    // the next frame is back at 98. Restarting keeps the step and replaces only the coordinate of
    // the axis travelled: X becomes 7 while Y stays 50, or Y becomes 9 while X stays 50.
    struct Case {
        const char* What;
        float X, Y, Dx, Dy;
        QRectF Region;
        bool MoveReturn;
        int Steps;
        float EndX, EndY, EndDx, EndDy;
        TEvents Events;
    } cases[] = {
        {"region never set: right edge at once", 100, 0, 2, 0, QRectF(), true, 1, 102, 0, -2, 0, {{6, 2}}},
        {"landing on the edge is inside", 96, 50, 2, 0, QRectF(QPointF(0, 0), QPointF(100, 100)), true, 2, 100, 50, 2, 0, {}},
        {"bounce back from the right", 98, 50, 3, 0, QRectF(QPointF(0, 0), QPointF(100, 100)), true, 2, 98, 50, -3, 0, {{6, 2}}},
        {"top edge", 50, 2, 0, -3, QRectF(QPointF(0, 0), QPointF(100, 100)), true, 1, 50, -1, 0, 3, {{6, 4}}},
        {"restart at the start point", 98, 50, 3, 0, QRectF(QPointF(0, 0), QPointF(100, 100)), false, 1, 7, 50, 3, 0, {{6, 2}}},
        {"restart from the bottom", 50, 99, 0, 2, QRectF(QPointF(0, 0), QPointF(100, 100)), false, 1, 50, 9, 0, 2, {{6, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto* m = PlaceMerge(c.X, c.Y);
        m->SetDt(0);
        m->SetDx(c.Dx);
        m->SetDy(c.Dy);
        m->SetRegion(c.Region);
        m->SetMoveReturn(c.MoveReturn);
        m->SetFromX(7);
        m->SetFromY(9);
        // Each event is a pair of its number, here 6, and the edge that was hit: 2 for right, 4
        // for top, 8 for bottom. One pair per hit also proves that the macro ran just once.
        Macro(m->macroOnCollide, "RaiseEvent THIS 6, $CollidedEdge");
        Play();
        Step(c.Steps);
        EXPECT_FLOAT_EQ(m->XPos(), c.EndX);
        EXPECT_FLOAT_EQ(m->YPos(), c.EndY);
        EXPECT_FLOAT_EQ(m->Dx(), c.EndDx);
        EXPECT_FLOAT_EQ(m->Dy(), c.EndDy);
        EXPECT_EQ(TakeEvents(), c.Events);
        Reset();
    }
}

// The macro uses the event value as the event number, so the expected pair {0, 2} proves that the
// 42 set beforehand was replaced before the macro ran. The event object is likewise set first, so
// that finding it null means the hit cleared it.
TEST_F(MergeTest, RegionHitReportsNoObjectAndEventValueZero)
{
    auto* m = PlaceMerge(99, 50);
    m->SetDt(0);
    m->SetDx(2);
    m->SetRegion(QRectF(QPointF(0, 0), QPointF(100, 100)));
    Macro(m->macroOnCollide, "RaiseEvent THIS @EventValue1, $CollidedEdge");
    Play();
    Scene.SetEventValue1(42);
    Scene.EventObject = m;
    Step();
    EXPECT_EQ(TakeEvents(), (TEvents{{0, 2}}));
    EXPECT_EQ(Scene.EventObject, nullptr);
}

TEST_F(MergeTest, RandomLaneOnRestart)
{
    // A fixed seed makes the comparison of the first and last lane below repeatable.
    RandSeed(7);
    auto* m = PlaceMerge(636, 80);
    m->SetDt(0);
    m->SetDx(2);
    m->SetMoveReturn(false);
    m->SetIsRandom(true);
    m->SetRegion(QRectF(QPointF(0, 50), QPointF(640, 150)));
    Play();
    std::vector<float> lanes;
    for (int i = 0; i < 4; ++i) {
        // Puts the object back at X 636 for each round, so that three steps of 2 always cross the
        // right edge at 640.
        m->SetValue(119, 636, QString(), nullptr);
        Step(3); // 638, 640, then past the right edge
        EXPECT_FLOAT_EQ(m->XPos(), 0);
        const float y = m->YPos();
        EXPECT_GE(y, 50);
        EXPECT_LE(y, 150);
        EXPECT_EQ(y, std::floor(y)) << "a whole pixel";
        lanes.push_back(y);
    }
    EXPECT_NE(lanes.front(), lanes.back()) << "lanes are drawn at random";
    Reset();

    // Travelling on both axes: no random lane.
    m = PlaceMerge(639, 80);
    m->SetDt(0);
    m->SetDx(2);
    m->SetDy(1);
    m->SetMoveReturn(false);
    m->SetIsRandom(true);
    m->SetRegion(QRectF(QPointF(0, 50), QPointF(640, 150)));
    Play();
    // One step takes X from 639 to 641 and back to the start at 0, while Y just moves on from 80
    // to 81, although the random option is set.
    Step();
    EXPECT_FLOAT_EQ(m->XPos(), 0);
    EXPECT_FLOAT_EQ(m->YPos(), 81);
}

// On each axis a positive step gives 1, and a zero or negative step gives -1. A purely vertical
// travel of (0, 3) is therefore mirrored to -1 in X. The region is wide enough that no edge turns
// the step before it is read.
TEST_F(MergeTest, FlipFacesTheDirectionOfTravel)
{
    struct Case {
        float Dx, Dy;
        int FlipX, FlipY;
    } cases[] = {{-2, 0, -1, -1}, {0, 3, -1, 1}, {2, -1, 1, -1}};
    for (const Case& c : cases) {
        auto* m = PlaceMerge(300, 200);
        m->SetDt(0);
        m->SetIsFlip(true);
        m->SetDx(c.Dx);
        m->SetDy(c.Dy);
        m->SetRegion(QRectF(QPointF(0, 0), QPointF(640, 400)));
        Play();
        Step();
        EXPECT_EQ(m->FlipX(), c.FlipX) << c.Dx << "," << c.Dy;
        EXPECT_EQ(m->FlipY(), c.FlipY) << c.Dx << "," << c.Dy;
        Reset();
    }
}

// Object and region would both react in this frame. Were both applied, the step would turn twice
// and end at 4 again with two events, so -4 and a single event show that the object hit shuts out
// the region check.
TEST_F(MergeTest, ObjectHitTakesPrecedenceOverTheRegion)
{
    auto* wall = Place<TXQObjDraw>(Picture(MakeStrip(1, 20, 200)), QStringLiteral("Wall"), 80, 0);
    wall->SetCollision(true);
    auto* m = PlaceMerge(68, 50);
    m->SetDt(0);
    m->SetDx(4);
    m->SetCollision(true);
    m->SetValue(402, 0, QString(), nullptr); // against every colliding object
    m->SetRegion(QRectF(QPointF(0, 0), QPointF(60, 400))); // already past its right edge
    Macro(m->macroOnCollide, "RaiseEvent THIS 6, $CollidedEdge");
    Play();
    Step(); // the move to 72 reaches into the wall at 80
    EXPECT_FLOAT_EQ(m->Dx(), -4) << "turned once, by the wall";
    EXPECT_EQ(TakeEvents(), (TEvents{{6, 2}}));
    EXPECT_EQ(Scene.EventObject, wall);
}

// The start point is held in whole numbers and rounded after the shift: 10 + 2.6 gives 13 and 20 -
// 1.4 gives 19. The region keeps its fractions and its size. A locked object ignores the shift for
// both.
TEST_F(MergeTest, ScrollingMovesRegionAndStartPoint)
{
    TXQObjMerge m;
    m.SetRegion(QRectF(QPointF(0, 0), QPointF(100, 50)));
    m.SetFromX(10);
    m.SetFromY(20);
    m.ChangePosition(QPointF(2.6, -1.4));
    EXPECT_EQ(m.FromX(), 13);
    EXPECT_EQ(m.FromY(), 19);
    EXPECT_EQ(m.Region(), QRectF(QPointF(2.6, -1.4), QPointF(102.6, 48.6)));
    m.SetLocked(true);
    m.ChangePosition(QPointF(5, 5));
    EXPECT_EQ(m.FromX(), 13);
    EXPECT_EQ(m.Region(), QRectF(QPointF(2.6, -1.4), QPointF(102.6, 48.6)));
}

} // namespace
} // namespace pimoli::test
