// The shared region movement of the effect objects: the edge test, the region following a scroll,
// the OnCollide values of a region hit, and the stored and scripted forms of step and region.
#include "objects/effects/EffectMotion.h"
#include "objects/effects/Merge.h"
#include "objects/effects/Skew.h"
#include "objects/motion/SpriteFixture.h"
#include "ScriptValues.h"
#include "scene/SceneKinds.h"

#include <limits>

#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

using E = TCollideEdge;

// A minimal travelling kind: the shared frame order, and a reaction that reverses the step.
class TTestMover : public TXQEffectMover<TXQObjBase> {
public:
    // The base gets an empty rectangle, so until SetRegion is called the four region sides are 0.
    TTestMover() : TXQEffectMover<TXQObjBase>(QRectF()) {}
    void SetStep(float X, float Y)
    {
        FDx = X;
        FDy = Y;
    }
    void Action(TXQDibContext*) override
    {
        if (!Visible() || !Active()) return;
        // When FParentSetPos is set, this frame only clears the flag: neither the path nor the
        // step is applied, and movement resumes on the next call.
        if (FParentSetPos) {
            FParentSetPos = false;
            return;
        }
        // Taken before either branch changes the position, because Moved below needs both the old
        // and the new point.
        const float ox = Fx, oy = Fy;
        // A running path takes precedence over the step. HitRegion is called here only after a
        // move by FDx and FDy, so a mover without a step makes no region test of its own.
        if (PathMoving())
            PathStep();
        else if (FDx != 0 || FDy != 0) {
            Fx += FDx;
            Fy += FDy;
            // The test follows the addition, so the edges are judged at the new position. The
            // reaction turns the step for the next frame but leaves the overshoot in place.
            HitRegion();
        }
        Moved(ox, oy, Fx, Fy);
    }
    void CollideAction(TXQObjBase* Obj, TCollideEdges Edges) override
    {
        FHasCollided = true;
        // DoCollide comes before the reversal, so whatever it runs still sees the step that led to
        // the hit.
        DoCollide(Obj, Edges);
        // Both edges of an axis share one condition, so a hit that reports the two together
        // reverses the step once. Two separate tests would negate it twice and cancel out.
        if (Edges.Contains(E::ceLeft) || Edges.Contains(E::ceRight)) FDx = -FDx;
        if (Edges.Contains(E::ceTop) || Edges.Contains(E::ceBottom)) FDy = -FDy;
        Hits.push_back(Edges);
    }
    QString PropText() { return GetPropText(); }
    void SetPropText(const QString& Key, const QString& Value) override
    {
        // ReadMoveKey tells by its result whether it took the key. Keys it does not take go on to
        // the base class, and the two numbered accessors below divide their work the same way.
        if (!ReadMoveKey(Key, Value)) TXQObjBase::SetPropText(Key, Value);
    }
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override
    {
        if (!SetMoveValue(pn, IValue)) TXQObjBase::SetValue(pn, IValue, SValue, ObjValue);
    }
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override
    {
        if (!GetMoveValue(pn, Value)) return TXQObjBase::GetValue(pn, Value, SValue, retObj);
        return vkNumber;
    }
    // Holds just the step and region lines, without the base properties, so a test can compare the
    // whole string.
    QString MoveLines() const
    {
        QString out;
        AppendStepLines(out);
        AppendRegionLine(out);
        return out;
    }
    // One entry per CollideAction call, in order of arrival, so a test can check both how often a
    // hit was reported and with which edges.
    std::vector<TCollideEdges> Hits;
};

TEST(EffectRegionEdges, StrictEdgesOfTheTopLeftCorner)
{
    struct Case {
        const char* What;
        QRectF Region;
        double X, Y;
        TCollideEdges Expected;
    };
    // QRectF built from two corners keeps the right and bottom exactly at 110 and 70, without the
    // off-by-one of the integer QRect.
    const QRectF r(QPointF(10, 20), QPointF(110, 70));
    // The comparisons are strict: X 110 is still inside, 110.01 is out. The axes differ for an
    // inverted region. With left 100 and right 50, X 75 lies beyond both sides but yields only
    // ceRight, whereas the vertical counterpart yields both ceTop and ceBottom.
    const Case cases[] = {
        {"inside", r, 50, 40, {}},
        {"exactly on every edge is inside", r, 10, 20, {}},
        {"on the right and bottom edges", r, 110, 70, {}},
        {"left of it", r, 9.5, 40, {E::ceLeft}},
        {"right of it", r, 110.01, 40, {E::ceRight}},
        {"above", r, 50, 19, {E::ceTop}},
        {"below", r, 50, 71, {E::ceBottom}},
        {"beyond a corner", r, 111, 10, {E::ceRight, E::ceTop}},
        {"beyond the other corner", r, 0, 80, {E::ceLeft, E::ceBottom}},
        {"empty region, X above 0", QRectF(), 100, 0, {E::ceRight}},
        {"empty region, both above 0", QRectF(), 1, 1, {E::ceRight, E::ceBottom}},
        {"empty region, at its point", QRectF(), 0, 0, {}},
        {"inverted region: right replaces left", QRectF(QPointF(100, 0), QPointF(50, 10)), 75, 5, {E::ceRight}},
        {"inverted vertically: top and bottom", QRectF(QPointF(0, 100), QPointF(10, 50)), 5, 75, {E::ceTop, E::ceBottom}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The mask comparison shows readable numbers on failure; the next line checks the set's
        // own equality operator as well.
        EXPECT_EQ(EffectRegionEdges(c.Region, c.X, c.Y).ScriptMask(), c.Expected.ScriptMask());
        EXPECT_TRUE(EffectRegionEdges(c.Region, c.X, c.Y) == c.Expected);
    }
}

class EffectMotion : public SpriteScene {};

// The first step goes from 100 to 101, beyond a right side of 0. Y stays at 0, which is not beyond
// the bottom, so only one edge is reported. The second step reaches 100, is still outside and is
// reported again.
TEST_F(EffectMotion, NeverSetRegionReportsTheRightEdgeOnTheFirstStep)
{
    auto* m = Place<TTestMover>(Picture(MakeStrip(1, 20, 20)), QStringLiteral("M"), 100, 0);
    m->SetStep(1, 0);
    Play();
    Step();
    ASSERT_EQ(m->Hits.size(), 1u);
    EXPECT_TRUE(m->Hits[0] == TCollideEdges{E::ceRight});
    EXPECT_FLOAT_EQ(m->Dx(), -1);
    Step();
    EXPECT_FLOAT_EQ(m->XPos(), 100) << "back at 100, which is still beyond the empty region's right";
    EXPECT_EQ(m->Hits.size(), 2u);
}

// 98 + 2 lands on 100, which the strict comparison accepts. The next step reaches 102 and is the
// first to report.
TEST_F(EffectMotion, LandingExactlyOnTheRightEdgeReportsNothing)
{
    auto* m = Place<TTestMover>(Picture(MakeStrip(1, 20, 20)), QStringLiteral("M"), 98, 10);
    m->SetRegion(QRectF(QPointF(0, 0), QPointF(100, 100)));
    m->SetStep(2, 0);
    Play();
    Step();
    EXPECT_FLOAT_EQ(m->XPos(), 100);
    EXPECT_TRUE(m->Hits.empty());
    Step();
    ASSERT_EQ(m->Hits.size(), 1u);
    EXPECT_TRUE(m->Hits[0] == TCollideEdges{E::ceRight});
}

TEST_F(EffectMotion, ScrollMovesObjectAndRegionTogetherUnlessLocked)
{
    const int pic = Picture(MakeStrip(1, 20, 20));
    const QRectF region(QPointF(0, 10), QPointF(200, 150));
    auto* free = Place<TTestMover>(pic, QStringLiteral("Free"), 50, 60);
    auto* locked = Place<TTestMover>(pic, QStringLiteral("Locked"), 50, 60);
    free->SetRegion(region);
    locked->SetRegion(region);
    locked->SetLocked(true);
    // The scroll offset is added to the object's position and to its region alike; a locked object
    // keeps both.
    Scene.ChangePosition(QPointF(10, 0));
    EXPECT_FLOAT_EQ(free->XPos(), 60);
    EXPECT_EQ(free->Region(), region.translated(10, 0));
    EXPECT_FLOAT_EQ(locked->XPos(), 50);
    EXPECT_EQ(locked->Region(), region);
    // The shifted region still holds the object where it held it before.
    EXPECT_TRUE(EffectRegionEdges(free->Region(), free->XPos() + 145, free->YPos()).Empty());
    // The probe is at 60 + 145 = 205. That is inside the shifted right side of 210 but beyond the
    // unshifted 200, so a region left behind by the scroll would report a false hit.
    EXPECT_FALSE(EffectRegionEdges(region, free->XPos() + 145, free->YPos()).Empty());
}

TEST_F(EffectMotion, OnCollideSeesTheEdgesInScriptOrderAndNoObject)
{
    struct Case {
        const char* What;
        float X, Y, Dx, Dy;
        int Mask;
    };
    // Each start is one step short of leaving the 100 x 100 region, for example 99 + 2 = 101. The
    // mask is the sum of left 1, right 2, top 4 and bottom 8, so the corner gives 10.
    const Case cases[] = {
        {"right edge", 99, 50, 2, 0, 2},
        {"left edge", 1, 50, -2, 0, 1},
        {"top edge", 50, 1, 0, -2, 4},
        {"bottom edge", 50, 99, 0, 2, 8},
        {"right and bottom", 99, 99, 2, 2, 2 | 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto* m = Place<TTestMover>(Picture(MakeStrip(1, 20, 20)), QStringLiteral("M"), c.X, c.Y);
        m->SetRegion(QRectF(QPointF(0, 0), QPointF(100, 100)));
        m->SetStep(c.Dx, c.Dy);
        Macro(m->macroOnCollide, "RaiseEvent THIS 6, $CollidedEdge");
        Play();
        // Filled in beforehand, so that finding null afterwards proves the hit cleared it rather
        // than that it was null all along.
        Scene.EventObject = m;
        Step();
        EXPECT_EQ(TakeEvents(), (TEvents{{6, c.Mask}}));
        EXPECT_EQ(Scene.EventObject, nullptr) << "a region hit has no other object";
        Reset();
    }
}

// 99 + 2 = 101 leaves the region. EnableCollideEvent holds back just the macro; CollideAction
// still runs and turns the step to -2.
TEST_F(EffectMotion, CollideEventsOffRunNoMacroButTheReactionStays)
{
    auto* m = Place<TTestMover>(Picture(MakeStrip(1, 20, 20)), QStringLiteral("M"), 99, 50);
    m->SetRegion(QRectF(QPointF(0, 0), QPointF(100, 100)));
    m->SetStep(2, 0);
    Macro(m->macroOnCollide, "RaiseEvent THIS 6, $CollidedEdge");
    m->EnableCollideEvent = false;
    Play();
    Step();
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_FLOAT_EQ(m->Dx(), -2);
}

TEST_F(EffectMotion, EachRegionSideIsItsOwnNumberAndNoNumberLeavesIt)
{
    // Every kind whose script writes its region side by side: the effects, the label, the sprites.
    const double inf = std::numeric_limits<double>::infinity(), nan = inf - inf;
    for (uint8_t style : {2, 6, 7, 8, 9, 13, 21, 32, 41, 30, 12, 26, 27}) {
        // Converted to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(int(style));
        std::unique_ptr<TXQObjBase> made = FindSceneObjectKind(style)->Create();
        ASSERT_TRUE(made);
        TXQObjBase& obj = *made;
        obj.SetParent(&Scene);
        // Properties 21 to 24 are the left, top, right and bottom sides.
        for (auto [pn, v] : {std::pair<uint16_t, double>{21, 0}, {22, 0}, {23, 640}, {24, 400}}) SetNumber(obj, pn, v);

        // A region held as left and width would fail here: 640 - 1e20 rounds to -1e20 in double
        // precision, so the right side would read back as 0 instead of 640.
        SetNumber(obj, 21, 1e20); // far beyond the right side, then back
        // The tolerance leaves room for a side held in single precision, where neighbouring values
        // near 1e20 are about 8.8e12 apart.
        EXPECT_NEAR(GetNumber(obj, 21), 1e20, 1e13);
        EXPECT_EQ(GetNumber(obj, 23), 640);
        SetNumber(obj, 21, 0);
        SetNumber(obj, 24, -1e20);
        SetNumber(obj, 24, 400);
        // NaN and the infinities are ignored, so the last finite value of each side must still be
        // there in the check below.
        SetNumber(obj, 22, nan);
        SetNumber(obj, 23, inf);
        SetNumber(obj, 24, -inf);
        for (auto [pn, v] : {std::pair<uint16_t, double>{21, 0}, {22, 0}, {23, 640}, {24, 400}}) EXPECT_EQ(GetNumber(obj, pn), v) << pn;
        EXPECT_TRUE(obj.GetPropText().contains(QStringLiteral("Region:0.00,0.00,640.00,400.00\r"))) << obj.GetPropText().toStdString();

        SetNumber(obj, 22, 12.5); // a number after them is taken
        EXPECT_EQ(GetNumber(obj, 22), 12.5);
        EXPECT_EQ(GetNumber(obj, 24), 400);
    }
}

TEST_F(EffectMotion, StepAndRegionStoredAndScripted)
{
    auto* m = Place<TTestMover>(Picture(MakeStrip(1, 20, 20)), QStringLiteral("M"));
    m->SetPropText(QStringLiteral("DX"), QStringLiteral("1.5"));
    // A comma also serves as the decimal sign of a single number, so this reads as -2.25. In
    // Region, on the next line, the comma separates the parts instead.
    m->SetPropText(QStringLiteral("DY"), QStringLiteral("-2,25"));
    m->SetPropText(QStringLiteral("Region"), QStringLiteral("10,20.5,300"));
    EXPECT_FLOAT_EQ(m->Dx(), 1.5f);
    EXPECT_FLOAT_EQ(m->Dy(), -2.25f);
    EXPECT_EQ(m->Region(), QRectF(QPointF(10, 20.5), QPointF(300, 0))) << "a missing part reads as 0";
    EXPECT_EQ(m->MoveLines().toStdString(), "DX:1.50\rDY:-2.25\rRegion:10.00,20.50,300.00,0.00\r");
    m->SetPropText(QStringLiteral("DX"), QStringLiteral("fast"));
    EXPECT_FLOAT_EQ(m->Dx(), 0) << "not a number reads as 0";

    // Each side is written alone; the others stay where they are.
    struct Case {
        uint16_t Pn;
        double Value;
        QRectF Expected;
    };
    m->SetRegion(QRectF(QPointF(10, 20), QPointF(300, 200)));
    // The cases build on each other: every expected region contains the sides written by the rows
    // before it, so their order matters.
    const Case cases[] = {
        {21, 5, QRectF(QPointF(5, 20), QPointF(300, 200))},
        {22, -7.5, QRectF(QPointF(5, -7.5), QPointF(300, 200))},
        {23, 640, QRectF(QPointF(5, -7.5), QPointF(640, 200))},
        {24, 400, QRectF(QPointF(5, -7.5), QPointF(640, 400))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pn);
        m->SetValue(c.Pn, c.Value, QString(), nullptr);
        EXPECT_EQ(m->Region(), c.Expected);
        double v = 0;
        QString s;
        TObject* o = nullptr;
        EXPECT_EQ(m->GetValue(c.Pn, v, s, o), TXQObjBase::vkNumber);
        EXPECT_DOUBLE_EQ(v, c.Value);
    }
    // Properties 19 and 20 are the horizontal and vertical step.
    m->SetValue(19, -3, QString(), nullptr);
    m->SetValue(20, 4, QString(), nullptr);
    EXPECT_FLOAT_EQ(m->Dx(), -3);
    EXPECT_FLOAT_EQ(m->Dy(), 4);
    double v = 0;
    QString s;
    TObject* o = nullptr;
    m->GetValue(20, v, s, o);
    EXPECT_DOUBLE_EQ(v, 4);
}

// The merge and skew objects hold their step in double precision: a script's 0.1 reads back as
// 0.1, both in the script ('#' compares exactly) and through the property, and the stored text
// keeps its two decimals.
TEST_F(EffectMotion, MergeAndSkewHoldAScriptedStepAsWritten)
{
    const int pic = Picture(MakeStrip(1, 20, 20));
    TXQObjBase* movers[] = {Place<TXQObjMerge>(pic, QStringLiteral("Fader")), Place<TXQObjSkew>(pic, QStringLiteral("Tree"))};
    // Events 1 and 2 are raised only when a value reads back differently from what was written.
    // Event 3 comes unconditionally and proves the macro ran to its end.
    for (TXQObjBase* m : movers)
        Macro(m->macroOnClick, "THIS.DX := 0.1\nTHIS.DY := -2.7\nIf THIS.DX # 0.1\nRaiseEvent THIS 1, 0\nEndIf\n"
                               "If THIS.DY # -2.7\nRaiseEvent THIS 2, 0\nEndIf\nRaiseEvent THIS 3, 0");
    Play();
    for (TXQObjBase* m : movers) {
        SCOPED_TRACE(m->ObjName().toStdString());
        m->macroOnClick->Execute(m, 1);
        EXPECT_EQ(TakeEvents(), (TEvents{{3, 0}})) << "the script reads back what it wrote";
        double v = 0;
        QString s;
        TObject* o = nullptr;
        EXPECT_EQ(m->GetValue(19, v, s, o), TXQObjBase::vkNumber);
        // Compared exactly on purpose: 0.1 held as a float and widened again is about 0.1000000015
        // and would fail.
        EXPECT_EQ(v, 0.1);
        m->GetValue(20, v, s, o);
        EXPECT_EQ(v, -2.7);
        const QString text = m->GetPropText();
        EXPECT_TRUE(text.contains(QStringLiteral("DX:0.10\r"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("DY:-2.70\r"))) << text.toStdString();
    }
}

} // namespace
} // namespace pimoli::test
