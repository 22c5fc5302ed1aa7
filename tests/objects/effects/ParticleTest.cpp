// The particle emitter: its record through the scene's factory byte for byte, property text and
// script properties, copies, the life of its clones frame by frame on a fixed random seed (birth,
// ageing, fading, deletion), the clear command, deletion by other means and the free-place search.
#include "objects/effects/Particle.h"
#include "ScaleTestUtil.h"
#include "ScriptValues.h"
#include "objects/motion/SpriteFixture.h"
#include "objects/widgets/DrawObj.h"

#include "scripting/FormulaRandom.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

// The qualifier is needed: without it, lookup would stop at this one-argument function, which
// hides the shared helper of the same name in the enclosing namespace.
QString OwnLines(const QString& Text) { return test::OwnLines(Text, "ObjNames"); }
double Get(TXQObjBase& Obj, uint16_t Pn) { return GetNumber(Obj, Pn); }
void Set(TXQObjBase& Obj, uint16_t Pn, double Value) { SetNumber(Obj, Pn, Value); }

class ParticleEmitter : public SpriteScene {
protected:
    // A hidden 20 x 20 template named Name.
    TXQObjDraw* Template(const QString& Name = QStringLiteral("Seed"))
    {
        auto* t = Place<TXQObjDraw>(Picture(MakeStrip(1, 20, 20)), Name, 0, 0);
        // Clones must come out visible although their template is hidden, so the tests can tell
        // the two apart.
        t->SetVisible(false);
        return t;
    }
    // The default name matches the one Template gives, and the emitter finds its template by that
    // name; with no such object in the scene nothing is born. Each name in the list is ended by an
    // escape character, the last one included.
    TXQObjParticle* Emitter(const QString& Names = QStringLiteral("Seed\x1b"))
    {
        auto* e = new TXQObjParticle;
        e->SetObjName(QStringLiteral("Emitter"));
        e->SetParent(&Scene);
        Scene.AddObject(e);
        e->SetPropText(QStringLiteral("ObjNames"), Names);
        return e;
    }
    // Returns a copy of the list, so a test can keep the pointers while clones join or leave it,
    // or after the emitter is gone.
    std::vector<TXQObjBase*> Clones(const TXQObjParticle* E) const { return {E->LiveClones().begin(), E->LiveClones().end()}; }
};

TEST_F(ParticleEmitter, FreshEmitterWritesItsDefaults)
{
    TXQObjParticle e;
    EXPECT_EQ(e.Style(), 32);
    EXPECT_EQ(e.ID(), -1);
    EXPECT_EQ(e.macroUserName, QStringLiteral("OnBorn"));
    EXPECT_EQ(OwnLines(e.GetPropText()).toStdString(),
              "ObjNames:\rMax:5\rInterval:10\rLifeTime:100\rRegion:0.00,0.00,640.00,400.00\rFade:1\r");
}

// Reading text bypasses the limits that apply to script properties: a maximum of 1 and a life time
// of -5 stay as they are and are written out again unchanged. Text that is no number gives 0.
TEST_F(ParticleEmitter, PropertyTextIsStoredAsRead)
{
    TXQObjParticle e;
    e.SetPropText(QStringLiteral("ObjNames"), QStringLiteral("Leaf\x1b" "Petal\x1b"));
    e.SetPropText(QStringLiteral("Max"), QStringLiteral("1"));
    e.SetPropText(QStringLiteral("Interval"), QStringLiteral("x"));
    e.SetPropText(QStringLiteral("LifeTime"), QStringLiteral("-5"));
    e.SetPropText(QStringLiteral("Fade"), QStringLiteral("0"));
    EXPECT_EQ(e.ObjNames(), QStringList({QStringLiteral("Leaf"), QStringLiteral("Petal")}));
    EXPECT_EQ(e.Maximum(), 1) << "no setter limits when read";
    EXPECT_EQ(e.Interval(), 0);
    EXPECT_EQ(e.LifeTime(), -5);
    EXPECT_FALSE(e.Faded());
    EXPECT_EQ(OwnLines(e.GetPropText()).toStdString(),
              "ObjNames:Leaf\x1bPetal\x1b\rMax:1\rInterval:0\rLifeTime:-5\rRegion:0.00,0.00,640.00,400.00\rFade:0\r");
}

TEST_F(ParticleEmitter, RecordRoundTripsAndCopiesStartWithoutClones)
{
    Template();
    auto* e = Emitter(QStringLiteral("Seed\x1bStem\x1b"));
    e->SetPropText(QStringLiteral("Region"), QStringLiteral("10,20,300,190"));
    Set(*e, 90, 7);
    Set(*e, 91, 3);
    Set(*e, 233, 40);
    Set(*e, 234, 0);
    e->macroOnUser = ParseMacroText(QStringLiteral("Hide THIS"));
    const QByteArray bytes = RecordOf(*e);
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, bytes);
    ASSERT_TRUE(dynamic_cast<TXQObjParticle*>(back.get()));
    EXPECT_EQ(RecordOf(*back), bytes);
    // The macro and the second name were needed for the record only. Just Seed has a template
    // here, so with the list cut down to it each birth finds its picture.
    e->macroOnUser.reset();
    e->SetObjNames({QStringLiteral("Seed")});

    Play();
    // With an interval of 3, births fall on frames 3 and 6, and a life time of 40 keeps both
    // clones alive.
    Step(6);
    ASSERT_EQ(e->LiveClones().Count(), 2);
    auto* copy = dynamic_cast<TXQObjParticle*>(Scene.NewFrom(e));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(OwnLines(copy->GetPropText()), OwnLines(e->GetPropText()));
    EXPECT_EQ(copy->macroUserName, QStringLiteral("OnBorn"));
    EXPECT_EQ(copy->LiveClones().Count(), 0);
    // The copy takes the interval, not the source's running countdown, and none of its clones.
    EXPECT_EQ(copy->BirthCountdown(), 3) << "a copy waits a whole interval";
    EXPECT_EQ(e->LiveClones().Count(), 2);
}

// The maximum (90) is at least 2, the interval (91) at least 1 and the life time (233) at least 0;
// fractions are rounded, so 6.6 gives 7. The fade flag (234) becomes 0 or 1. Each case starts with
// a fresh emitter, so no earlier value can mask a failure.
TEST_F(ParticleEmitter, ScriptPropertiesAndTheirLimits)
{
    struct Case {
        uint16_t Pn;
        double Value;
        double Expected;
    };
    const std::vector<Case> cases = {
        {90, 1, 2},   {90, 6.6, 7}, {91, 0, 1},  {91, -4, 1}, {91, 2.4, 2}, {233, -5, 0},
        {233, 7, 7},  {234, 0, 0},  {234, 3, 1}, {21, 15, 15}, {22, 25, 25}, {23, 300, 300}, {24, 99, 99},
    };
    for (const Case& c : cases) {
        TXQObjParticle e;
        Set(e, c.Pn, c.Value);
        EXPECT_DOUBLE_EQ(Get(e, c.Pn), c.Expected) << c.Pn << " = " << c.Value;
    }
}

TEST_F(ParticleEmitter, CloneLifeFrameByFrame)
{
    RandSeed(11);
    auto* seed = Template();
    auto* e = Emitter();
    Play();
    struct Row {
        int Frame;
        int Alive;      // clones in the live list after the frame
        int FirstLife;  // frames left of the oldest live clone
        int FirstAlpha; // its opacity
    };
    // With the defaults, births fall on frames 10, 20, 30, 40 and 50. A clone does not age in its
    // birth frame, so the first has 100 frames left at frame 10 and 99 at frame 11. Below 10
    // frames left, the opacity is ten times the rest: 9 gives 90. At frame 110 the first clone
    // reaches 0 but still fills its place, so no birth happens then. It leaves at 111, where the
    // second, born at 20, is the oldest with 9 left, and frame 120 brings the next birth.
    const std::vector<Row> table = {
        {9, 0, 0, 0},      {10, 1, 100, 100}, {11, 1, 99, 100}, {20, 2, 90, 100}, {50, 5, 60, 100},
        {100, 5, 10, 100}, {101, 5, 9, 90},   {105, 5, 5, 50},  {109, 5, 1, 10},  {110, 5, 0, 0},
        {111, 4, 9, 90},   {119, 4, 1, 10},   {120, 5, 0, 0},
    };
    int frame = 0;
    for (const Row& r : table) {
        // Steps only the difference to the row before, so the rows must stay in ascending order of
        // frames.
        Step(r.Frame - frame);
        frame = r.Frame;
        ASSERT_EQ(e->LiveClones().Count(), r.Alive) << "frame " << r.Frame;
        if (r.Alive == 0) continue;
        TXQObjBase* oldest = e->LiveClones().Items(0);
        EXPECT_EQ(oldest->InternalData(), r.FirstLife) << "frame " << r.Frame;
        EXPECT_EQ(oldest->Transparent(), r.FirstAlpha) << "frame " << r.Frame;
        if (r.Frame == 111) {
            // The six objects are the template, the emitter and the four remaining clones.
            EXPECT_EQ(Scene.ObjectCount(), 6) << "the first clone went at the start of frame 111";
        }
        if (r.Frame == 110) {
            EXPECT_TRUE(oldest->WillDeleted());
        }
    }
    for (TXQObjBase* c : Clones(e)) {
        EXPECT_EQ(c->ObjName(), QStringLiteral("Seed_particle"));
        EXPECT_TRUE(c->Visible());
        EXPECT_TRUE(c->Active());
        EXPECT_GE(c->XPos(), 0);
        EXPECT_LT(c->XPos(), 640);
        EXPECT_GE(c->YPos(), 0);
        EXPECT_LT(c->YPos(), 400);
    }
    // All clones share one name, so the lookup may return any of them; the test only asks that it
    // is a live one.
    const std::vector<TXQObjBase*> alive = Clones(e);
    EXPECT_NE(std::find(alive.begin(), alive.end(), Scene.GetObjectName(QStringLiteral("Seed_particle"))), alive.end());
    EXPECT_FALSE(seed->Visible()) << "the template stays as it was";
}

TEST_F(ParticleEmitter, RandomPlacesFollowTheRegionOnAFixedSeed)
{
    auto positions = [this]() {
        Template();
        auto* e = Emitter();
        // The region text gives left, top, right and bottom, so places lie from 100 up to 150
        // across and from 50 up to 60 down.
        e->SetPropText(QStringLiteral("Region"), QStringLiteral("100,50,150,60"));
        Set(*e, 91, 1);
        Set(*e, 90, 20);
        // Seeding directly before Play makes both runs draw the same sequence, whatever used
        // random numbers earlier.
        RandSeed(5);
        Play();
        // One birth per frame and a maximum of 20 give 20 clones, well before the first would end
        // its life of 100 frames.
        Step(20);
        std::vector<QPointF> out;
        for (TXQObjBase* c : Clones(e)) out.emplace_back(c->XPos(), c->YPos());
        Reset();
        return out;
    };
    const std::vector<QPointF> a = positions();
    ASSERT_EQ(a.size(), 20u);
    for (const QPointF& p : a) {
        EXPECT_GE(p.x(), 100);
        EXPECT_LT(p.x(), 150);
        EXPECT_GE(p.y(), 50);
        EXPECT_LT(p.y(), 60);
    }
    EXPECT_EQ(positions(), a) << "the same seed gives the same places";
}

// A life time of 0 means that clones neither age nor fade, so only the maximum of 5 ends the
// births. The macro runs once for each birth, hence five events.
TEST_F(ParticleEmitter, LifeTimeZeroAndMissingNamesAndTheBornMacro)
{
    Template();
    auto* e = Emitter();
    Set(*e, 233, 0);
    e->macroOnUser = ParseMacroText(QStringLiteral("RaiseEvent THIS 10, 0"));
    ASSERT_TRUE(e->macroOnUser);
    Play();
    Step(300);
    EXPECT_EQ(e->LiveClones().Count(), 5) << "births stop at the maximum for good";
    EXPECT_EQ(TakeEvents().size(), 5u);
    for (TXQObjBase* c : Clones(e)) EXPECT_EQ(c->Transparent(), 100);
    Scene.DeleteThis(e->LiveClones().Items(2));
    Step();
    EXPECT_EQ(e->LiveClones().Count(), 4) << "a clone deleted otherwise leaves the list";
    // Ten frames are a whole interval, so a countdown is sure to end within them and fill the free
    // place.
    Step(10);
    EXPECT_EQ(e->LiveClones().Count(), 5) << "and frees a place";

    Reset();
    auto* none = Emitter(QStringLiteral("Nothing\x1b"));
    Play();
    Step(10);
    EXPECT_EQ(none->LiveClones().Count(), 0);
    // A birth that finds no template still uses up its turn: the next try comes a full interval
    // later, not in the next frame.
    EXPECT_EQ(none->BirthCountdown(), 10) << "the countdown starts again";
}

TEST_F(ParticleEmitter, ClearRemovesClonesAtTheNextStepAndTheEmitterRefills)
{
    Template();
    auto* e = Emitter();
    Play();
    Step(30);
    ASSERT_EQ(e->LiveClones().Count(), 3);
    Scene.executeClear(e);
    EXPECT_EQ(e->LiveClones().Count(), 3) << "deletion waits for the next step";
    Step();
    EXPECT_EQ(e->LiveClones().Count(), 0);
    // The clear leaves the birth countdown running. The clones go at frame 31, and the next births
    // fall on frames 40 and 50 as they would have anyway.
    Step(9);
    EXPECT_EQ(e->LiveClones().Count(), 1);
    Step(10);
    EXPECT_EQ(e->LiveClones().Count(), 2);
}

TEST_F(ParticleEmitter, HidingHidesClonesAndReactivationClearsThem)
{
    Template();
    auto* e = Emitter();
    Play();
    Step(20);
    e->SetVisible(false);
    for (TXQObjBase* c : Clones(e)) EXPECT_FALSE(c->Visible());
    Step(50);
    // The older clone was born at frame 10 and had 90 frames left at frame 20; the 50 hidden
    // frames take nothing from it.
    EXPECT_EQ(e->LiveClones().Items(0)->InternalData(), 90) << "no ageing while hidden";
    e->SetVisible(true);
    for (TXQObjBase* c : Clones(e)) EXPECT_TRUE(c->Visible());
    e->SetActive(false);
    Step(5);
    EXPECT_EQ(e->LiveClones().Count(), 2);
    // Switching the emitter off keeps its clones. It is switching it on again that discards them,
    // and they are gone after the following step.
    e->SetActive(true);
    Step();
    EXPECT_EQ(e->LiveClones().Count(), 0);
}

TEST_F(ParticleEmitter, DeletingTheEmitterLeavesItsClonesSafe)
{
    Template();
    auto* e = Emitter();
    Play();
    Step(20);
    // The pointers are copied out first because the emitter, and its list with it, is gone after
    // the next step. Deleting the clones afterwards shows that their removal does not depend on
    // the emitter.
    const std::vector<TXQObjBase*> clones = Clones(e);
    Scene.DeleteThis(e);
    Step();
    for (TXQObjBase* c : clones) Scene.DeleteThis(c);
    Step();
    for (TXQObjBase* c : clones) EXPECT_FALSE(Scene.ObjectAlive(c));
}

// Properties 408 and 409 give a free X and a free Y for the scene's current object. For X, a place
// is free when a column as wide as the clone and as high as the scene touches no other clone,
// whatever their heights. At X 110 the current clone would span 110 to 130 and overlap the first
// one at 100 to 120, so another X must be found, although the two are far apart vertically.
TEST_F(ParticleEmitter, FreePlaceAvoidsOtherClonesAndEndsWhenThereIsNone)
{
    RandSeed(2);
    Template();
    auto* e = Emitter();
    Set(*e, 91, 1);
    Set(*e, 90, 3);
    Play();
    Step(3);
    const std::vector<TXQObjBase*> c = Clones(e);
    ASSERT_EQ(c.size(), 3u);
    c[0]->SetPosition(100, 10);
    c[1]->SetPosition(300, 10);
    c[2]->SetPosition(110, 200);
    Scene.CurrentObj = c[2];
    // The result is drawn at random, so a single query could be right by luck.
    for (int i = 0; i < 20; ++i) {
        const double x = Get(*e, 408);
        const QRectF band(x, 0, 20, 400);
        EXPECT_FALSE(band.intersects(c[0]->ObjRect())) << x;
        EXPECT_FALSE(band.intersects(c[1]->ObjRect())) << x;
        EXPECT_GE(x, 0);
        EXPECT_LE(x, 640);
    }
    c[2]->SetPosition(400, 200);
    // The current clone itself stands at 400 and is not counted as an obstacle, so its own place
    // is returned unchanged.
    EXPECT_EQ(Get(*e, 408), 400) << "a free start place stands";
    EXPECT_EQ(Get(*e, 409), 200);

    // A region covered by another clone everywhere: the search still ends, inside the region.
    e->SetPropText(QStringLiteral("Region"), QStringLiteral("100,0,105,400"));
    c[2]->SetPosition(102, 200);
    // Every X from 100 to 105 overlaps the first clone at 100 to 120, so a search without a limit
    // would never return.
    const double x = Get(*e, 408);
    EXPECT_GE(x, 100);
    EXPECT_LE(x, 105);

    // Without a current object there is no clone to find a place for; the query must still give a
    // value within the region.
    Scene.CurrentObj = nullptr;
    e->SetPropText(QStringLiteral("Region"), QStringLiteral("10,20,30,60"));
    const double y = Get(*e, 409);
    EXPECT_GE(y, 20);
    EXPECT_LE(y, 60);
}

} // namespace
} // namespace pimoli::test
