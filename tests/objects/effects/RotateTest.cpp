// The rotation object: its record through the scene's factory, copies, property text and script
// properties, the spin and rocking frame by frame, travel with its hits, scrolling, and what its
// draws and hit tests show through the rotation.
#include "TurnFixture.h"

#include "objects/effects/Background.h"
#include "objects/effects/Rotate.h"
#include "objects/widgets/DrawObj.h"

#include <cmath>
#include <vector>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// Each test places a rotation object in the fixture's scene, sets it up through its setters or
// property text, and then checks what comes back. Tests of movement call Play once the object is
// set up, then Step for each frame, and read the getters and the events its macros raised. Tests
// of drawing render the scene and probe single pixels, choosing points that only the turned or
// only the unturned picture covers. Table-driven frame tests place a new object for each row and
// call Reset at its end, so no row builds on an earlier one.
class RotateObject : public SpriteScene {
protected:
    // A rotation object as created (spinning by 5 degrees a frame) on a 40 x 20 halves picture.
    TXQObjRotate* Rotor(float X = 100, float Y = 100)
    {
        // Every object made here bears the name "Rotor", which is the name the child tests use to
        // attach a child to its parent.
        return Place<TXQObjRotate>(Picture(Halves(40, 20)), QStringLiteral("Rotor"), X, Y);
    }
    // Steps before it reads, so the first entry is the angle after one frame and the starting
    // angle is not in the list.
    std::vector<float> Angles(TXQObjRotate* R, int Frames)
    {
        std::vector<float> out;
        for (int i = 0; i < Frames; ++i) {
            Step();
            out.push_back(R->Angle());
        }
        return out;
    }
};

} // namespace

TEST_F(RotateObject, FreshObjectWritesItsDefaults)
{
    TXQObjRotate r;
    EXPECT_EQ(r.Style(), 8);
    // The literal fixes the order of the keys, the two decimals, the 0/1 flags and the \r that
    // ends each line. Region is written as left, top, right, bottom, not as a position and a size.
    EXPECT_EQ(OwnLines(r.GetPropText(), "DX"),
              QStringLiteral("DX:0.00\rDY:0.00\rRegion:0.00,0.00,320.00,200.00\rCenterX:0.50\rCenterY:0.50\r"
                             "Angle:0.00\rDAngle:5.00\rRocking:0\rMinAngle:-5.00\rMaxAngle:5.00\rTransChilds:0\r"
                             "Bouncing:1\r"));
}

TEST_F(RotateObject, RecordRoundTripsThroughTheFactoryByteForByte)
{
    const int pic = Picture(Halves(40, 20));
    TXQObjRotate r;
    r.SetParent(&Scene);
    r.SetObjName(QStringLiteral("Bell"));
    r.SetID(int16_t(pic));
    Scene.AssignDibToObject(&r, pic);
    // Apart from CenterX, each value differs from a fresh object's, so a key lost on writing or
    // reading shows up. The fractions need no more than two decimals and so survive the text form
    // exactly.
    const std::pair<const char*, const char*> settings[] = {
        {"DX", "1.5"},          {"DY", "-2"},         {"Region", "10,20,300.25,190"}, {"CenterX", "0.5"},
        {"CenterY", "0"},       {"Angle", "12.5"},    {"DAngle", "-3"},               {"Rocking", "1"},
        {"MinAngle", "-30"},    {"MaxAngle", "30"},   {"TransChilds", "1"},           {"Bouncing", "0"},
    };
    for (const auto& [key, value] : settings) r.SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
    r.macroOnCollide = ParseMacroText(QStringLiteral("RaiseEvent THIS 6, 0"));

    const QByteArray bytes = RecordOf(r);
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, bytes);
    ASSERT_TRUE(back);
    auto* b = dynamic_cast<TXQObjRotate*>(back.get());
    ASSERT_TRUE(b) << "type 8 reads as a rotation object";
    // Writing the restored object again also covers what has no getter check below, such as the
    // contents of the macro, which is only tested for presence at the end.
    EXPECT_EQ(RecordOf(*b), bytes);
    EXPECT_EQ(b->DibObject(), Scene.GetDib(pic)) << "it receives its picture";
    EXPECT_FLOAT_EQ(b->Dx(), 1.5f);
    EXPECT_FLOAT_EQ(b->Dy(), -2);
    EXPECT_EQ(b->Region(), QRectF(QPointF(10, 20), QPointF(300.25, 190)));
    EXPECT_EQ(b->CenterPos(), QPointF(0.5, 0));
    EXPECT_FLOAT_EQ(b->Angle(), 12.5f);
    EXPECT_FLOAT_EQ(b->DAngle(), -3);
    EXPECT_TRUE(b->Rocking());
    EXPECT_FLOAT_EQ(b->MinAngle(), -30);
    EXPECT_FLOAT_EQ(b->MaxAngle(), 30);
    EXPECT_TRUE(b->TransChilds());
    EXPECT_FALSE(b->Bouncing());
    ASSERT_TRUE(b->macroOnCollide);
}

TEST_F(RotateObject, NewFromCopiesEverySetting)
{
    TXQObjRotate* r = Rotor(33, 44);
    // Angle 40 lies outside the limits of -9 and 9 on purpose: the copy must take it over as it
    // is, without pulling it into the range.
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"DX", "2"}, {"DY", "3"}, {"Region", "1,2,3,4"}, {"CenterX", "0.25"}, {"CenterY", "0.75"},
             {"Angle", "40"}, {"DAngle", "7"}, {"Rocking", "1"}, {"MinAngle", "-9"}, {"MaxAngle", "9"},
             {"TransChilds", "1"}, {"Bouncing", "0"}})
        r->SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
    TXQObjBase* copy = Scene.NewFrom(r);
    ASSERT_TRUE(dynamic_cast<TXQObjRotate*>(copy));
    // The whole property text is compared, so a setting added to the text later is covered as
    // well. Only the name may differ, since the copy gets "_copy" appended.
    QString expected = r->GetPropText();
    expected.replace(QStringLiteral("Name:Rotor\r"), QStringLiteral("Name:Rotor_copy\r"));
    EXPECT_EQ(copy->GetPropText(), expected);
    EXPECT_EQ(copy->DibObject(), r->DibObject());
}

TEST_F(RotateObject, PropertyTextDefaultsForTextThatIsNoNumber)
{
    struct Case {
        const char* Key;
        double Expected;
        double (*Read)(const TXQObjRotate&);
    };
    // The fallback for unreadable text belongs to the key and is not the fresh object's value:
    // DAngle becomes 1 instead of 5, Angle 1 instead of 0, and both limits 0 instead of -5 and 5.
    const Case cases[] = {
        {"DX", 0, [](const TXQObjRotate& r) { return double(r.Dx()); }},
        {"DY", 0, [](const TXQObjRotate& r) { return double(r.Dy()); }},
        {"CenterX", 0.5, [](const TXQObjRotate& r) { return double(r.CenterX()); }},
        {"CenterY", 0.5, [](const TXQObjRotate& r) { return double(r.CenterY()); }},
        {"Angle", 1, [](const TXQObjRotate& r) { return double(r.Angle()); }},
        {"DAngle", 1, [](const TXQObjRotate& r) { return double(r.DAngle()); }},
        {"MinAngle", 0, [](const TXQObjRotate& r) { return double(r.MinAngle()); }},
        {"MaxAngle", 0, [](const TXQObjRotate& r) { return double(r.MaxAngle()); }},
    };
    for (const Case& c : cases) {
        TXQObjRotate r;
        r.SetPropText(QString::fromLatin1(c.Key), QStringLiteral("x"));
        EXPECT_FLOAT_EQ(float(c.Read(r)), float(c.Expected)) << c.Key;
    }
    TXQObjRotate r;
    r.SetPropText(QStringLiteral("Region"), QStringLiteral("5,6"));
    // Right and bottom become 0 while left and top are 5 and 6, so the rectangle has width -5 and
    // height -6. It is kept that way and not normalised.
    EXPECT_EQ(r.Region(), QRectF(QPointF(5, 6), QPointF(0, 0))) << "missing parts read 0";
    r.SetPropText(QStringLiteral("Width"), QStringLiteral("77"));
    EXPECT_EQ(r.Width(), 77) << "other keys reach the base";
}

TEST_F(RotateObject, ScriptPropertiesReadBackAndAreListed)
{
    struct Case {
        uint16_t Id;
        double Write;
        double Read;
    };
    // Id 218 is a flag: writing 2 reads back as 1. Ids 355 and 356 can be read and written, yet
    // they are not among the object's own entries in the property list checked below.
    const Case cases[] = {
        {19, -1.5, -1.5}, {20, 2.25, 2.25}, {21, 5, 5},     {22, 6, 6},     {23, 700, 700}, {24, 500, 500},
        {31, -4, -4},     {125, 33, 33},    {214, -20, -20}, {215, 40, 40}, {218, 2, 1},    {218, 0, 0},
        {355, 0.25, 0.25}, {356, 1, 1},     {411, 1, 1},    {414, 0, 0},
    };
    for (const Case& c : cases) {
        TXQObjRotate r;
        r.SetValue(c.Id, c.Write, QString(), nullptr);
        EXPECT_FLOAT_EQ(float(Number(r, c.Id)), float(c.Read)) << "id " << c.Id << " written with " << c.Write;
    }
    TXQObjRotate r;
    r.SetValue(21, 5, QString(), nullptr);
    r.SetValue(24, 50, QString(), nullptr);
    // Id 21 moved only the left side and id 24 only the bottom; top 0 and right 320 are still the
    // defaults.
    EXPECT_EQ(r.Region(), QRectF(QPointF(5, 0), QPointF(320, 50))) << "each region side alone";
    r.SetValue(5, 77, QString(), nullptr);
    EXPECT_EQ(r.XPos(), 77) << "the base's ids reach the base";

    TPropertyList list, base;
    r.GetPropsToList(list);
    // The qualified call bypasses the override, giving the base's entries alone. Their count marks
    // where the object's own entries start in the full list.
    r.TXQObjBase::GetPropsToList(base);
    // This has to stop the test on a mismatch, because the lines below index the list from the
    // base's size onwards.
    ASSERT_EQ(list.size(), base.size() + 13);
    std::vector<int> own;
    for (size_t i = base.size(); i < list.size(); ++i) own.push_back(list[i].Id);
    EXPECT_EQ(own, (std::vector<int>{19, 20, 21, 22, 23, 24, 31, 125, 218, 214, 215, 411, 414}));
    EXPECT_EQ(list[base.size() + 6].Name, QStringLiteral("AngleIncrease"));
}

TEST_F(RotateObject, SpinAndRockingFrameByFrame)
{
    struct Case {
        const char* Name;
        float Delta, Min, Max, Start;
        bool Rocking;
        std::vector<float> Angles;
        bool RockingAfter;
    };
    // Reaching or passing a limit reverses the step for the next frame, and the angle is not
    // clamped. With step 40 and limits of -50 and 50 it goes 40, 80, then back to 40. Equal limits
    // leave no room, so rocking switches itself off and the object spins on. A plain spin is not
    // wrapped either: 355, 360, 365.
    const Case cases[] = {
        {"defaults rocking", 5, -5, 5, 0, true, {5, 0, -5, 0, 5, 0, -5}, true},
        {"0 to 90 by 30", 30, 0, 90, 0, true, {30, 60, 90, 60, 30, 0, 30, 60}, true},
        {"passes a limit", 40, -50, 50, 0, true, {40, 80, 40, 0, -40, -80, -40}, true},
        {"no room: rocking off", 5, 10, 10, 0, true, {5, 10, 15, 20, 25}, false},
        {"plain spin", 5, -5, 5, 350, false, {355, 360, 365, 370}, false},
        {"backward spin", -90, -5, 5, 0, false, {-90, -180, -270, -360}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TXQObjRotate* r = Rotor();
        r->SetDAngle(c.Delta);
        r->SetMinAngle(c.Min);
        r->SetMaxAngle(c.Max);
        r->SetAngle(c.Start);
        r->SetRocking(c.Rocking);
        Play();
        EXPECT_EQ(Angles(r, int(c.Angles.size())), c.Angles);
        EXPECT_EQ(r->Rocking(), c.RockingAfter);
        Reset();
    }
}

TEST_F(RotateObject, HiddenOrInactiveObjectsDoNotSpin)
{
    TXQObjRotate* hidden = Rotor();
    hidden->SetVisible(false);
    TXQObjRotate* idle = Rotor();
    idle->SetActive(false);
    TXQObjRotate* moving = Rotor();
    Play();
    Step(3);
    EXPECT_EQ(hidden->Angle(), 0);
    EXPECT_EQ(idle->Angle(), 0);
    // Three frames of 5 degrees. This object proves that the frames really ran, so the zeros above
    // mean something.
    EXPECT_EQ(moving->Angle(), 15);
}

TEST_F(RotateObject, TravelHitsTheRegionAndTurnsBack)
{
    // Frame by frame: angle, X, Y, DX, DY and the edges OnCollide saw (left 1, right 2, top 4,
    // bottom 8; 0 for none).
    struct Frame {
        float Angle, X, Y, Dx, Dy;
        int Edges;
    };
    struct Case {
        const char* Name;
        float X, Y, Dx, Dy;
        bool Bouncing;
        std::vector<Frame> Frames;
    };
    // The position itself is held against the region, not the picture's extent. In the corner case
    // frame 2 tries (103, 103): X is past 100, so DX flips and X returns to 98, while Y stays at
    // 103 until frame 3 turns DY. The spin turns on each hit too: 10 + 10 - 10 leaves the angle at
    // 10. Landing exactly on 100 is no hit; the next step to 105 is.
    const Case cases[] = {
        {"into the bottom-right corner", 93, 93, 5, 5, true,
         {{10, 98, 98, 5, 5, 0}, {10, 98, 103, -5, 5, 2 | 8}, {10, 93, 103, -5, -5, 8}, {20, 88, 98, -5, -5, 0}}},
        {"exactly onto the right edge", 90, 10, 5, 0, true, {{10, 95, 10, 5, 0, 0}, {20, 100, 10, 5, 0, 0},
                                                             {20, 100, 10, -5, 0, 2}}},
        {"top edge", 50, 4, 0, -3, true, {{10, 50, 1, 0, -3, 0}, {10, 50, 1, 0, 3, 4}, {0, 50, 4, 0, 3, 0}}},
        {"no bouncing: only the spin turns", 98, 50, 5, 0, false,
         {{0, 103, 50, 5, 0, 2}, {0, 108, 50, 5, 0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TXQObjRotate* r = Rotor(c.X, c.Y);
        r->SetRegion(QRectF(QPointF(0, 0), QPointF(100, 100)));
        r->SetDx(c.Dx);
        r->SetDy(c.Dy);
        r->SetDAngle(10);
        r->SetBouncing(c.Bouncing);
        // Passes the edge bits on as the event's value, so each frame can be checked for which
        // edges were hit.
        Macro(r->macroOnCollide, "RaiseEvent THIS 6, @EventValue2");
        Play();
        for (size_t i = 0; i < c.Frames.size(); ++i) {
            SCOPED_TRACE(i);
            const Frame& f = c.Frames[i];
            Step();
            EXPECT_FLOAT_EQ(r->Angle(), f.Angle);
            EXPECT_FLOAT_EQ(r->XPos(), f.X);
            EXPECT_FLOAT_EQ(r->YPos(), f.Y);
            EXPECT_FLOAT_EQ(r->Dx(), f.Dx);
            EXPECT_FLOAT_EQ(r->Dy(), f.Dy);
            // A corner gives one event with both bits, 2 + 8 = 10, and not one event per edge.
            EXPECT_EQ(TakeEvents(), (f.Edges ? TEvents{{6, f.Edges}} : TEvents{}));
        }
        Reset();
    }
}

TEST_F(RotateObject, ARegionThatWasNeverSetSendsAnyMoveRightAndDown)
{
    TXQObjRotate r;
    // A null rectangle has its right and bottom at 0, so an object at (100, 100) is already beyond
    // both.
    r.SetRegion(QRectF());
    r.SetParent(&Scene);
    r.SetPosition(100, 100);
    r.SetDx(1);
    r.SetDy(1);
    r.SetDAngle(0);
    r.Action(&Ctx);
    EXPECT_EQ(r.Dx(), -1);
    EXPECT_EQ(r.Dy(), 1) << "one axis per hit, the horizontal first";
    // The trial step to 101 was taken back when DX turned.
    EXPECT_EQ(r.XPos(), 100);
}

TEST_F(RotateObject, ScrollingCarriesTheRegionUnlessLocked)
{
    TXQObjRotate* free = Rotor(50, 60);
    TXQObjRotate* locked = Rotor(50, 60);
    locked->SetLocked(true);
    const QRectF region(QPointF(0, 0), QPointF(320, 200));
    // The free object goes from (50, 60) to (60, 55), and its region shifts by the same amount, so
    // its distance to each edge stays the same.
    Scene.ChangePosition(QPointF(10, -5));
    EXPECT_EQ(free->XPos(), 60);
    EXPECT_EQ(free->YPos(), 55);
    EXPECT_EQ(free->Region(), region.translated(10, -5));
    EXPECT_EQ(locked->XPos(), 50);
    EXPECT_EQ(locked->Region(), region);
}

TEST_F(RotateObject, AtRestItStillFeelsObjectsThatTouchIt)
{
    // The wall spans 110 to 150 by 105 to 125 and so overlaps the rotor's 100 to 140 by 100 to 120
    // from the start; neither object has to move for the hit.
    auto* wall = Place<TXQObjDraw>(Picture(Halves(40, 20)), QStringLiteral("Wall"), 110, 105);
    wall->SetCollision(true);
    TXQObjRotate* r = Rotor(100, 100);
    r->SetCollision(true);
    r->SetPropText(QStringLiteral("NegCollide"), QStringLiteral("0"));
    r->SetDAngle(0);
    Macro(r->macroOnCollide, "RaiseEvent THIS 6, 0");
    Play();
    Step();
    EXPECT_EQ(TakeEvents(), (TEvents{{6, 0}}));
    // Nothing there: no hit.
    wall->SetPosition(400, 300);
    Step(2);
    EXPECT_EQ(TakeEvents(), TEvents{});
}

TEST_F(RotateObject, DrawsThePictureTurnedAboutItsCentre)
{
    // 40 x 20 at (100, 100), centre (120, 110). Turned 90 degrees clockwise the red left half
    // points up; the turned picture is 20 wide and 40 high.
    struct Case {
        const char* Name;
        float Angle;
        int FlipX;
        QPointF Centre;
        TTone Above, Below, Left;
    };
    // The mirrored row fixes the order of the two operations. Mirroring first puts red on the
    // right, and the clockwise turn then takes it to the bottom. Mirroring after the turn would
    // leave red on top.
    const Case cases[] = {
        {"unturned", 0, 1, {0.5, 0.5}, TTone::Clear, TTone::Clear, TTone::Red},
        {"90", 90, 1, {0.5, 0.5}, TTone::Red, TTone::Blue, TTone::Clear},
        {"-90", -90, 1, {0.5, 0.5}, TTone::Blue, TTone::Red, TTone::Clear},
        {"90 mirrored", 90, -1, {0.5, 0.5}, TTone::Blue, TTone::Red, TTone::Clear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TXQObjRotate* r = Rotor(100, 100);
        r->SetAngle(c.Angle);
        r->SetFlipX(c.FlipX);
        const QImage img = Render();
        // Turned, the picture covers x 110 to 130 and y 90 to 130. The first two points lie
        // outside the unturned picture, and the third lies only inside it.
        EXPECT_EQ(ToneAt(img, 120, 95), c.Above);
        EXPECT_EQ(ToneAt(img, 120, 125), c.Below);
        EXPECT_EQ(ToneAt(img, 103, 110), c.Left);
        Reset();
    }
    // About the top-left corner: a quarter turn swings the picture below and left of (100, 100).
    TXQObjRotate* r = Rotor(100, 100);
    r->SetCenterX(0);
    r->SetCenterY(0);
    r->SetAngle(90);
    const QImage img = Render();
    EXPECT_EQ(ToneAt(img, 90, 105), TTone::Red);
    EXPECT_EQ(ToneAt(img, 90, 135), TTone::Blue);
    EXPECT_EQ(ToneAt(img, 110, 105), TTone::Clear);
    // The bounds are those of the turned picture in scene coordinates: x 80 to 100, y 100 to 140.
    // The small tolerance allows for rounding in the turn.
    const QRectF bounds = r->LocalRect();
    EXPECT_NEAR(bounds.left(), 80, 1e-3);
    EXPECT_NEAR(bounds.top(), 100, 1e-3);
    EXPECT_NEAR(bounds.width(), 20, 1e-3);
    EXPECT_NEAR(bounds.height(), 40, 1e-3);
}

TEST_F(RotateObject, DrawsAtItsOpacityAndNotWhenHidden)
{
    TXQObjRotate* r = Rotor(100, 100);
    r->SetTransparent(50);
    QImage img = Render();
    // Half of 255 is 127.5; the margin leaves room for rounding while blending.
    EXPECT_NEAR(qAlpha(img.pixel(105, 110)), 128, 3);
    r->SetVisible(false);
    img = Render();
    EXPECT_EQ(qAlpha(img.pixel(105, 110)), 0);
}

TEST_F(RotateObject, HitTestsFollowTheRotation)
{
    TXQObjRotate* r = Rotor(100, 100);
    r->SetAngle(90);
    struct Probe {
        float X, Y;
        bool Inside;
    };
    // At 90 degrees the object covers x 110 to 130 and y 90 to 130. The points at x 103 and 137
    // would hit only the unturned picture, while y 91 and 131 lie on either side of the turned
    // ends.
    const Probe probes[] = {{120, 95, true}, {120, 125, true}, {103, 110, false}, {137, 110, false},
                            {120, 91, true}, {120, 131, false}};
    for (const Probe& p : probes) EXPECT_EQ(r->PtInObject(p.X, p.Y), p.Inside) << p.X << "," << p.Y;
    // (20, -5) is the scene point (120, 95). A negative offset can be solid, because the turned
    // picture reaches above the object's position.
    EXPECT_TRUE(r->IsSolidAt(20, -5)) << "relative to the position";
    EXPECT_FALSE(r->IsSolidAt(3, 10));
    TXQObjRotate bare;
    EXPECT_FALSE(bare.PtInObject(0, 0)) << "no picture";
}

TEST_F(RotateObject, ChildrenTakeTheRotation)
{
    TXQObjRotate* r = Rotor(100, 100);
    r->SetTransChilds(true);
    auto* child = Place<TXQObjSprite>(Picture(MakeStrip(1, 10, 10)), QStringLiteral("Child"), 200, 100);
    child->SetParentObjName(QStringLiteral("Rotor"));
    r->SetDAngle(15);
    r->SetFlipY(-1);
    Play();
    // The child turns about its parent's centre, expressed in units of its own 10 x 10 size: (120
    // - 200) / 10 = -8 and (110 - 100) / 10 = 1. A centre far outside 0 to 1 is therefore valid.
    EXPECT_EQ(child->CenterPos(), QPointF(-8, 1)) << "the parent's centre (120, 110) in the child's fractions";
    Step(2);
    // Two frames of 15 degrees, the same angle as the parent's.
    EXPECT_FLOAT_EQ(child->Angle(), 30);
    EXPECT_EQ(child->FlipY(), -1);
}

TEST_F(RotateObject, AnAngleWithinTheSinglePrecisionToleranceIsTheSame)
{
    TXQObjRotate* r = Rotor(100, 100);
    r->SetTransChilds(true);
    auto* child = Place<TXQObjSprite>(Picture(MakeStrip(1, 10, 10)), QStringLiteral("Child"), 200, 100);
    child->SetParentObjName(QStringLiteral("Rotor"));
    r->SetAngle(30);
    EXPECT_FLOAT_EQ(child->Angle(), 30) << "a new angle reaches the children";
    // Sets the child apart from its parent, so that any further push of the angle would show as
    // something other than 0.
    child->SetAngle(0);
    r->SetAngle(std::nextafter(30.0f, 31.0f));
    EXPECT_EQ(r->Angle(), 30) << "one step of the last digit is no change";
    EXPECT_EQ(child->Angle(), 0) << "so the children are not touched";
    // The comparison is with the stored 30, where the tolerance is 30 * 1e-4 = 0.003. A difference
    // of 0.002 is ignored, and the 0.01 tried below is stored.
    r->SetAngle(30.002f);
    EXPECT_EQ(r->Angle(), 30) << "nor is a step within 1e-4 of the angle";
    EXPECT_EQ(child->Angle(), 0);
    r->SetAngle(30.01f);
    EXPECT_FLOAT_EQ(child->Angle(), 30.01f);
}

TEST_F(RotateObject, APathStepReplacesTheTravelAndRunsNoOnMove)
{
    TXQObjRotate* r = Rotor(0, 0);
    r->SetDx(5);
    r->SetDAngle(0);
    // Would raise event 2 if the move macro ran; the empty event list at the end shows that it did
    // not.
    Macro(r->macroOnMove, "RaiseEvent THIS 2, 0");
    r->PathObject()->CreateLinear(10, 10, 20, 10, 1);
    r->StartPathMoving();
    Play();
    Step(2);
    // Two path steps of 1 from the path's start at 10. The DX of 5 adds nothing while the path is
    // followed.
    EXPECT_EQ(r->XPos(), 12);
    EXPECT_EQ(r->YPos(), 10);
    EXPECT_EQ(TakeEvents(), TEvents{});
}

// The rotation and the background read "unchanged" alike: within 1e-4 of the smaller angle's
// magnitude, never less than 1e-4; a step beyond it is stored.
TEST_F(RotateObject, AngleSettersShareTheBackgroundsTolerance)
{
    struct Case {
        float From, To;
        bool Stored;
    };
    // The tolerance is 1e-4 around 0, 0.1 at 1000 and 0.009 at -90, and each pair of rows lies on
    // either side of it.
    const Case cases[] = {
        {0, 5e-5f, false},
        {0, 3e-4f, true},
        {1000, 1000.05f, false},
        {1000, 1000.25f, true},
        {-90, -90.005f, false},
        {-90, -90.02f, true},
    };
    TXQObjRotate* r = Rotor();
    auto* b = Place<TXQObjBackground>(-1, QStringLiteral("Sky"));
    b->SetSize(40, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.To);
        // Both objects are kept for all rows, so this setter is subject to the tolerance too. A
        // new row's From must equal the angle left by the row before or differ from it by more
        // than the tolerance, or it will not be stored.
        r->SetAngle(c.From);
        b->SetAngle(c.From);
        r->SetAngle(c.To);
        b->SetAngle(c.To);
        const float expected = c.Stored ? c.To : c.From;
        // Compared exactly, since the setter either takes the new value or leaves the old one
        // untouched.
        EXPECT_EQ(r->Angle(), expected);
        EXPECT_EQ(b->Angle(), expected);
    }
}
