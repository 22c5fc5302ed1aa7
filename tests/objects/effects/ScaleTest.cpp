// The scale object: its stored and copied forms, script properties with the scale setter's limits,
// the frame-by-frame scale with its three ends (turn back, restart, stop), random restarts, and
// what its draw and hit tests make of the scale.
#include "objects/effects/Scale.h"

#include "ScaleTestUtil.h"
#include "objects/ObjectRecords.h"
#include "objects/motion/MotionTestUtil.h"
#include "objects/motion/SpriteFixture.h"
#include "scripting/FormulaRandom.h"

#include <QPainter>
#include <functional>
#include <tuple>
#include <vector>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// Sends a number through the same numeric property entry as a script write, with an empty text and
// a null last argument. Setter limits therefore apply here, which the text form set with
// SetPropText does not have.
void Write(TXQObjBase& Obj, uint16_t Id, double Value) { Obj.SetValue(Id, Value, QString(), nullptr); }

// A W x H picture in one colour; with a clear Hole, its top-left quarter is fully transparent.
std::unique_ptr<TDibObject> Square(int W, int H, QRgb Colour, bool Hole = false)
{
    auto* image = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size alone holds uninitialised pixels, so the fill has to come before
    // any single pixel is changed.
    image->fill(Colour);
    // Integer halves bound the clear part: a 20 x 20 picture is clear for x and y from 0 to 9. In
    // a premultiplied format the pixel value 0 is fully transparent.
    if (Hole)
        for (int y = 0; y < H / 2; ++y)
            for (int x = 0; x < W / 2; ++x) image->setPixel(x, y, 0);
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(image, true);
    return dib;
}

// Left half red, right half blue.
std::unique_ptr<TDibObject> Halves(int W, int H)
{
    auto* image = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    image->fill(qRgb(0, 0, 255));
    // The painter is a temporary that dies at the end of this statement, so painting has finished
    // before the image is handed on.
    QPainter(image).fillRect(0, 0, W / 2, H, qRgb(255, 0, 0));
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(image, true);
    return dib;
}

// Shared setup for the scale tests. The helpers place a plain red object and run frames; starting
// play is left to each test, because the range and step have to be set first.
class ScaleObject : public SpriteScene {
protected:
    TXQObjScale* PlaceScale(float X = 100, float Y = 100, int W = 20, int H = 20)
    {
        return Place<TXQObjScale>(Picture(Square(W, H, qRgb(255, 0, 0))), QStringLiteral("Sc"), X, Y);
    }
    // The scale after each of N frames.
    std::vector<float> Scales(TXQObjScale* Obj, int N)
    {
        // Every call advances the scene by N frames, so a second call carries on from where the
        // first stopped. The values come back unrounded, which lets tests with exactly
        // representable steps compare whole vectors with ==.
        std::vector<float> out;
        for (int i = 0; i < N; ++i) {
            Step();
            out.push_back(Obj->Scale());
        }
        return out;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Stored and copied forms

TEST_F(ScaleObject, FreshObjectWritesItsDefaults)
{
    TXQObjScale obj;
    EXPECT_EQ(obj.Style(), 13);
    // A fresh object grows from 0.1 to 1 by 0.05 and turns back at the ends. Several later tests
    // set only what differs from these values.
    EXPECT_EQ(OwnLines(obj.GetPropText(), "Scale"),
              QStringLiteral("Scale:1.00\rMin:0.10\rMax:1.00\rReturn:1\rDS:0.05\rRegion:0.00,0.00,0.00,0.00\r"
                             "Rebirth:0\rRandom:0\rCenterX:0.50\rCenterY:0.50\r"));
}

// Checks three copies of the state against each other: the property text, the stored record and
// the object made by NewFrom.
TEST_F(ScaleObject, RecordRoundTripsThroughTheFactoryAndNewFromCopies)
{
    const int pic = Picture(Square(30, 20, qRgb(0, 128, 0)));
    auto* obj = Place<TXQObjScale>(pic, QStringLiteral("Orig"), 40, 50);
    // The values differ from the defaults, so a field lost on the way shows up. The start 1.5 lies
    // above the end 0.25, and -0.125 needs three decimals where the text prints two, giving -0.13.
    const std::pair<const char*, const char*> settings[] = {
        {"Scale", "0.75"}, {"Min", "1.5"},      {"Max", "0.25"},  {"Return", "0"},     {"DS", "-0.125"},
        {"Region", "10,20,300,190"}, {"Rebirth", "1"}, {"Random", "1"}, {"CenterX", "0.25"}, {"CenterY", "1"},
    };
    for (const auto& [key, value] : settings) obj->SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
    obj->macroOnEnd = ParseMacroText(QStringLiteral("Hide THIS"));
    EXPECT_EQ(OwnLines(obj->GetPropText(), "Scale"),
              QStringLiteral("Scale:0.75\rMin:1.50\rMax:0.25\rReturn:0\rDS:-0.13\rRegion:10.00,20.00,300.00,190.00\r"
                             "Rebirth:1\rRandom:1\rCenterX:0.25\rCenterY:1.00\r"));

    const QByteArray bytes = RecordOf(*obj);
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Style(), 13);
    // Storing the object that was read back has to give the same bytes, which compares the whole
    // record without naming its fields.
    EXPECT_EQ(RecordOf(*back), bytes);
    ASSERT_TRUE(back->macroOnEnd);

    // The copy holds the unrounded values, not only what the text shows.
    TXQObjBase* copy = Scene.NewFrom(obj);
    ASSERT_NE(copy, nullptr);
    auto* sc = dynamic_cast<TXQObjScale*>(copy);
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(Scene.ObjectList()->IndexOf(copy), Scene.ObjectList()->IndexOf(obj) + 1);
    // Apart from the new name, the copy's text has to match line for line, base properties
    // included.
    QString expected = obj->GetPropText();
    expected.replace(QStringLiteral("Name:Orig\r"), QStringLiteral("Name:Orig_copy\r"));
    EXPECT_EQ(copy->GetPropText(), expected);
    // A copy made by way of the text would hold -0.13 here.
    EXPECT_FLOAT_EQ(sc->Increasement(), -0.125f);
    EXPECT_EQ(sc->Region(), obj->Region());
    // 30 x 20 at (40, 50) scaled by 0.75 about (0.25, 1) of its size.
    EXPECT_EQ(sc->LocalRect(), QRectF(41.875, 55, 22.5, 15)) << "the copy's bounds follow its scale and centre";
}

// Text values bypass the setter's limits: a scale of 9 or 0 is kept, while a script write is held
// to 0.01 .. 5. Unreadable text gives 0 for the scale, the ends and the step, but 0.5 for the
// centre.
TEST_F(ScaleObject, PropertyTextIsStoredAsRead)
{
    const std::pair<const char*, std::function<double(const TXQObjScale&)>> fields[] = {
        {"Scale", [](const TXQObjScale& o) { return o.Scale(); }},
        {"Min", [](const TXQObjScale& o) { return o.MinScale(); }},
        {"Max", [](const TXQObjScale& o) { return o.MaxScale(); }},
        {"DS", [](const TXQObjScale& o) { return o.Increasement(); }},
        {"CenterX", [](const TXQObjScale& o) { return o.CenterPos().x(); }},
        {"CenterY", [](const TXQObjScale& o) { return o.CenterPos().y(); }},
    };
    const std::tuple<const char*, const char*, double> cases[] = {
        {"Scale", "x", 0},    {"Scale", "9", 9},        {"Scale", "0", 0}, // no setter limits
        {"Min", "x", 0},      {"Min", "-2", -2},        {"Max", "x", 0},   {"Max", "7", 7},
        {"DS", "x", 0},       {"DS", "-0.5", -0.5},     {"CenterX", "x", 0.5}, {"CenterX", "2", 2},
        {"CenterY", "x", 0.5}, {"CenterY", "-1", -1},
    };
    for (const auto& [key, value, expected] : cases) {
        // A new object for each case keeps an earlier value from passing for the result of this
        // one.
        TXQObjScale o;
        o.SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
        for (const auto& [name, read] : fields) {
            if (QLatin1String(name) == QLatin1String(key)) {
                EXPECT_FLOAT_EQ(float(read(o)), float(expected)) << key << ":" << value;
            }
        }
    }
    // Two of the four numbers are given, so right and bottom become 0 and the rectangle has
    // negative width and height. The expected value is built from the same corners and is not
    // normalised.
    TXQObjScale o;
    o.SetPropText(QStringLiteral("Region"), QStringLiteral("5,6"));
    EXPECT_EQ(o.Region(), QRectF(QPointF(5, 6), QPointF(0, 0))) << "missing parts read 0";
    o.SetPropText(QStringLiteral("Random"), QStringLiteral("1"));
    EXPECT_TRUE(o.IsRandom());
    o.SetPropText(QStringLiteral("DX"), QStringLiteral("4"));
    o.SetPropText(QStringLiteral("Width"), QStringLiteral("77"));
    EXPECT_EQ(o.Width(), 77) << "other keys reach the base";
    // The leading \r ties the search to the start of a line, so a longer key that merely ends in
    // DX does not match.
    EXPECT_FALSE(o.GetPropText().contains(QStringLiteral("\rDX:"))) << "the object has no step of its own";
}

// ---------------------------------------------------------------------------------------------
// Script properties

TEST_F(ScaleObject, ScriptPropertiesAndTheScaleSetter)
{
    // One write to one property and the value read back, after the range and step have been set
    // up.
    struct Case {
        const char* What;
        float Min, Max, Ds; // the range and step before the write
        uint16_t Id;
        double Write;
        double Read;
    };
    // The limits of property 52 depend on the range as well as the value. While the step is not
    // zero, the scale may not pass the end, but it may lie on the far side of the start. With a
    // zero step just the fixed limits 0.01 and 5 remain: 3 is kept and 9 becomes 5. The switches
    // turn any of the nonzero values written here, 0.5 or -1, into 1.
    const Case cases[] = {
        {"scale held at the end while stepping", 0.1f, 1, 0.05f, 52, 3, 1},
        {"without a step only the 5 limit", 0.1f, 1, 0, 52, 3, 3},
        {"upper limit", 0.1f, 1, 0, 52, 9, 5},
        {"lower limit", 0.1f, 1, 0.05f, 52, 0.001, 0.01},
        {"a value below the start is allowed", 0.5f, 1, 0.05f, 52, 0.2, 0.2},
        {"shrinking: not below the end", 1, 0.2f, -0.1f, 52, 0.1, 0.2},
        {"shrinking: above the start is allowed", 1, 0.2f, -0.1f, 52, 2, 2},
        {"Increasement", 0.1f, 1, 0.05f, 46, -0.3, -0.3},
        {"ScaleFrom", 0.1f, 1, 0.05f, 50, 0.4, 0.4},
        {"ScaleTo", 0.1f, 1, 0.05f, 51, 2.5, 2.5},
        {"Return", 0.1f, 1, 0.05f, 28, 0, 0},
        {"Random", 0.1f, 1, 0.05f, 29, 0.5, 1},
        {"Rebirth", 0.1f, 1, 0.05f, 53, -1, 1},
        {"RegionLeft", 0.1f, 1, 0.05f, 21, 7.5, 7.5},
        {"RegionTop", 0.1f, 1, 0.05f, 22, -3, -3},
        {"RegionRight", 0.1f, 1, 0.05f, 23, 400, 400},
        {"RegionBottom", 0.1f, 1, 0.05f, 24, 300, 300},
        {"CenterX", 0.1f, 1, 0.05f, 355, 0.25, 0.25},
        {"CenterY", 0.1f, 1, 0.05f, 356, 1.5, 1.5},
    };
    for (const Case& c : cases) {
        TXQObjScale o;
        // The range and step go in before the write, since the setter judges the value by what
        // they are at that moment.
        o.SetMinScale(c.Min);
        o.SetMaxScale(c.Max);
        o.SetIncreasement(c.Ds);
        Write(o, c.Id, c.Write);
        // Both sides are narrowed to float because the object reports its numbers as floats, and a
        // value such as 0.2 differs between float and double.
        EXPECT_FLOAT_EQ(float(ReadNumber(&o, c.Id)), float(c.Read)) << c.What;
    }
}

// A change to an end can make the current scale invalid, so the scale is checked again at once and
// not at the next frame.
TEST_F(ScaleObject, MovingAnEndPassesTheScaleThroughTheSetterAgain)
{
    TXQObjScale o; // scale 1 in 0.1 .. 1, stepping
    Write(o, 51, 0.5);
    EXPECT_FLOAT_EQ(o.Scale(), 0.5f) << "a lower end pulls the scale down";
    // Raising the start above the end reverses the range without a write to the step. The scale
    // 0.5 equals the end and so stays.
    Write(o, 50, 2);
    EXPECT_FLOAT_EQ(o.Scale(), 0.5f) << "now shrinking towards 0.5: the scale may not fall below it";
    Write(o, 52, 0.2);
    EXPECT_FLOAT_EQ(o.Scale(), 0.5f);
    // A zero step lifts the limit set by the end, so the 0.2 refused just before is now accepted.
    o.SetIncreasement(0);
    Write(o, 52, 0.2);
    EXPECT_FLOAT_EQ(o.Scale(), 0.2f);
}

TEST_F(ScaleObject, ScaleAndCentreRefreshTheBounds)
{
    TXQObjScale* s = PlaceScale(100, 100, 20, 20);
    // The default end is 1, so with a step running the write of 2 would be cut to 1.
    s->SetIncreasement(0);
    Write(*s, 52, 2);
    // The left edge is x + centre * width * (1 - scale), here 100 + 0.5 * 20 * (1 - 2) = 90, and
    // the size is 20 * 2 = 40. With the centre at 0 the middle term vanishes and the corner stays
    // at 100.
    EXPECT_EQ(s->LocalRect(), QRectF(90, 90, 40, 40));
    Write(*s, 355, 0);
    Write(*s, 356, 0);
    EXPECT_EQ(s->LocalRect(), QRectF(100, 100, 40, 40));
}

TEST_F(ScaleObject, ListsItsPropertiesAfterTheBase)
{
    TXQObjScale o;
    const TPropertyList own = OwnProps(o);
    const int ids[] = {50, 51, 52, 46, 28, 29, 53, 21, 22, 23, 24, 355, 356};
    // The size is asserted, not just expected, because the loop below indexes own by the length of
    // ids.
    ASSERT_EQ(own.size(), std::size(ids));
    for (size_t i = 0; i < std::size(ids); ++i) EXPECT_EQ(own[i].Id, ids[i]) << i;
    EXPECT_EQ(own[0].Name, QStringLiteral("ScaleFrom"));
}

// ---------------------------------------------------------------------------------------------
// Frame by frame

TEST_F(ScaleObject, ReturnTurnsBackOneStepPastEachEnd)
{
    // Steps that add up exactly: 0.25 .. 1 by 0.25.
    TXQObjScale* s = PlaceScale();
    // The start is moved to 0.25 to suit the step. Quarters have exact float values, so the sums
    // carry no rounding error and the vectors can be compared directly.
    s->SetMinScale(0.25f);
    s->SetIncreasement(0.25f);
    Play();
    // Reaching an end does not turn the scale; lying beyond it does. The object begins at 1, which
    // is the end, and still goes to 1.25. The next frame finds it outside, reverses the step and
    // moves back to 1.0 in the same frame. The lower side does the same at 0.0.
    const std::vector<float> expected = {1.25f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.0f};
    EXPECT_EQ(Scales(s, int(expected.size())), expected);
    EXPECT_TRUE(s->Active());
}

// Twentieths have no exact float value, so whether the scale lands just above or just below 0.1 is
// a matter of rounding. The test therefore checks tolerances and bounds instead of an exact
// sequence.
TEST_F(ScaleObject, NewObjectPulsesByTwentiethsFromOne)
{
    TXQObjScale* s = PlaceScale();
    Play();
    Step();
    EXPECT_NEAR(s->Scale(), 1.05, 1e-6);
    Step();
    EXPECT_NEAR(s->Scale(), 1.0, 1e-6);
    EXPECT_FLOAT_EQ(s->Increasement(), -0.05f);
    // Down to the start and one step beyond it, then up again.
    float least = 1;
    int turns = 0;
    // From 1 it takes about 18 frames down to 0.1. Thirty frames cover that turn but leave the
    // scale well short of 1 on the way up, so exactly one turn is expected.
    for (int i = 0; i < 30; ++i) {
        const float before = s->Increasement();
        Step();
        least = std::min(least, s->Scale());
        if (s->Increasement() != before) ++turns;
    }
    EXPECT_EQ(turns, 1);
    EXPECT_GT(s->Increasement(), 0);
    EXPECT_GT(least, 0.04f);
    EXPECT_LT(least, 0.1f) << "the start is passed by at most one step";
}

// Rebirth acts beyond the end of the range, not beyond its start. Past the start the step is
// merely turned towards the end, even with Return off.
TEST_F(ScaleObject, RebirthRestartsAtTheStartTowardsTheEnd)
{
    struct Case {
        const char* What;
        float Min, Max, Ds;
        bool Return;
        std::vector<float> Scales;
        float DsAfter;
    };
    // In the first case 1.25 lies beyond the start 1, so the step turns negative and the scale
    // runs down to 0. That is below the end 0.25, so the next frame shows the start itself, with
    // no step added. The third case has Return on and still jumps from 1.25 to 0.5.
    const Case cases[] = {
        {"shrinking", 1, 0.25f, 0.25f, false, {1.25f, 1, 0.75f, 0.5f, 0.25f, 0, 1, 0.75f}, -0.25f},
        {"a step away from the end is turned towards it", 0.5f, 1, -0.25f, false,
         {0.75f, 0.5f, 0.25f, 0.5f, 0.75f, 1, 1.25f, 0.5f}, 0.25f},
        {"the restart wins over Return", 0.5f, 1, 0.25f, true, {1.25f, 0.5f, 0.75f, 1, 1.25f, 0.5f}, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TXQObjScale* s = PlaceScale();
        // With the step at zero the write of 1 below meets just the fixed limits, so each case
        // begins at 1 whatever its range. The real step follows after that write.
        s->SetIncreasement(0);
        s->SetMinScale(c.Min);
        s->SetMaxScale(c.Max);
        Write(*s, 52, 1);
        s->SetIncreasement(c.Ds);
        s->SetReturn(c.Return);
        s->SetRebirth(true);
        Play();
        EXPECT_EQ(Scales(s, int(c.Scales.size())), c.Scales);
        EXPECT_FLOAT_EQ(s->Increasement(), c.DsAfter);
        EXPECT_FLOAT_EQ(s->XPos(), 100) << "without Random the object stays";
        Reset();
    }
}

// Tenths add up with rounding errors, so the frame of the restart is not fixed. The test looks for
// the restart within a limit of 20 frames.
TEST_F(ScaleObject, ShrinkingRebirthWithTenthsRestartsBelowTheEnd)
{
    TXQObjScale* s = PlaceScale();
    s->SetMinScale(1);
    s->SetMaxScale(0.2f);
    s->SetIncreasement(-0.1f);
    s->SetRebirth(true);
    s->SetReturn(false);
    Play();
    float before = s->Scale();
    for (int i = 0; i < 20; ++i) {
        Step();
        // The exact comparison works because the restart assigns the start value instead of
        // reaching it by sums. Breaking here leaves the last scale before the restart in before.
        if (s->Scale() == 1.0f) break;
        before = s->Scale();
    }
    EXPECT_FLOAT_EQ(s->Scale(), 1.0f);
    EXPECT_LT(before, 0.2f) << "it restarts only once the scale has fallen below the end";
    EXPECT_FLOAT_EQ(s->Increasement(), -0.1f);
}

// Follows three random restarts and compares each position with one worked out beforehand from the
// same seed.
TEST_F(ScaleObject, RandomRebirthPlacesTheObjectInItsRegion)
{
    TXQObjScale* s = PlaceScale(100, 100);
    s->SetMinScale(0.5f);
    s->SetIncreasement(0.25f);
    Write(*s, 52, 1);
    s->SetReturn(false);
    s->SetRebirth(true);
    s->SetIsRandom(true);
    s->SetRegion(QRectF(QPointF(50, 60), QPointF(250, 160)));
    Macro(s->macroOnMove, "RaiseEvent THIS 2, 0");
    Play();

    // The places the seeded source gives, x first.
    RandSeed(21);
    std::vector<QPointF> places;
    for (int i = 0; i < 3; ++i) {
        // The two draws are separate declarators, so r1 is drawn before r2. Called inside the
        // argument list below, their order would be unspecified and x and y could swap.
        const double r1 = Random(), r2 = Random();
        // The region runs from 50 to 250 and from 60 to 160, hence the spans 200 and 100. The
        // casts match the precision of the object's position.
        places.emplace_back(float(50 + r1 * 200), float(60 + r2 * 100));
    }
    // Seeding again replays the numbers just used. The comparison depends on each restart drawing
    // exactly two, with no other draw in between.
    RandSeed(21);
    // 1 -> 1.25 (outside next frame) -> restart at 0.5; three frames back to 1.25, then again.
    Step();
    EXPECT_FLOAT_EQ(s->XPos(), 100);
    EXPECT_TRUE(TakeEvents().empty());
    // Each round is four frames: one restarts at 0.5 and places the object, and three grow it
    // through 0.75 and 1 to 1.25. Those three raise no move event.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Step();
        EXPECT_FLOAT_EQ(s->Scale(), 0.5f);
        EXPECT_FLOAT_EQ(s->XPos(), float(places[size_t(round)].x()));
        EXPECT_FLOAT_EQ(s->YPos(), float(places[size_t(round)].y()));
        EXPECT_EQ(TakeEvents(), (TEvents{{2, 0}})) << "OnMove after a random restart";
        Step(3);
        EXPECT_FLOAT_EQ(s->Scale(), 1.25f);
        EXPECT_TRUE(TakeEvents().empty());
    }
}

TEST_F(ScaleObject, RandomRebirthInAnEmptyRegionGoesToItsCorner)
{
    TXQObjScale* s = PlaceScale(100, 100);
    s->SetMinScale(0.5f);
    s->SetIncreasement(0.5f);
    s->SetReturn(false);
    s->SetRebirth(true);
    s->SetIsRandom(true);
    // Both corners coincide, so the spans are 0 and any random numbers give (30, 40).
    s->SetRegion(QRectF(QPointF(30, 40), QPointF(30, 40)));
    Play();
    Step(2); // 1.5, then the restart
    EXPECT_EQ(QPointF(s->XPos(), s->YPos()), QPointF(30, 40));
    // Moving the object away makes the second restart prove itself; otherwise the old position
    // would pass the check.
    s->SetPosition(200, 200);
    Step(3); // 1, 1.5, restart
    EXPECT_EQ(QPointF(s->XPos(), s->YPos()), QPointF(30, 40));
}

TEST_F(ScaleObject, WithoutReturnOrRebirthItStopsAndRunsOnEnd)
{
    TXQObjScale* s = PlaceScale();
    s->SetMinScale(0.5f);
    s->SetIncreasement(0.25f);
    s->SetReturn(false);
    Macro(s->macroOnEnd, "RaiseEvent THIS 3, 0");
    Play();
    // The first frame steps past the end. The second finds the scale outside and stops the object
    // without changing it, so 1.25 stays instead of being pulled back to 1. The third frame does
    // nothing.
    EXPECT_EQ(Scales(s, 3), (std::vector<float>{1.25f, 1.25f, 1.25f}));
    EXPECT_FALSE(s->Active());
    EXPECT_EQ(TakeEvents(), (TEvents{{3, 0}})) << "once";
    // Activated again, it goes on from one step beyond the end and stops at the next frame.
    s->SetActive(true);
    Step();
    EXPECT_FLOAT_EQ(s->Scale(), 1.25f);
    EXPECT_FALSE(s->Active());
    EXPECT_EQ(TakeEvents(), (TEvents{{3, 0}}));
}

// Each case takes away one condition for stepping. The scale is left at 0.5, inside the range,
// where a single step would show as 0.55.
TEST_F(ScaleObject, FramesThatDoNotStep)
{
    struct Case {
        const char* What;
        std::function<void(TXQObjScale*)> Setup;
    };
    const Case cases[] = {
        {"hidden", [](TXQObjScale* s) { s->SetVisible(false); }},
        {"inactive", [](TXQObjScale* s) { s->SetActive(false); }},
        {"no step", [](TXQObjScale* s) { s->SetIncreasement(0); }},
        {"no picture", [](TXQObjScale* s) {
             // A picture may come from the ID or from an external bitmap, so both are cleared.
             s->SetID(-1);
             s->SetExternalDib(nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TXQObjScale* s = PlaceScale();
        Write(*s, 52, 0.5);
        c.Setup(s);
        Play();
        Step(3);
        EXPECT_FLOAT_EQ(s->Scale(), 0.5f);
        Reset();
    }
}

TEST_F(ScaleObject, FrameStepKeepsTheBoundsWithTheScale)
{
    TXQObjScale* s = PlaceScale(100, 100, 20, 20);
    s->SetMinScale(0.5f);
    s->SetIncreasement(0.5f);
    Play();
    Step(); // 1.5
    // 100 + 0.5 * 20 * (1 - 1.5) = 95, with a size of 30. The next frame turns back to 1, and the
    // bounds have to shrink with it.
    EXPECT_EQ(s->LocalRect(), QRectF(95, 95, 30, 30));
    Step(); // back to 1
    EXPECT_EQ(s->LocalRect(), QRectF(100, 100, 20, 20));
}

// The region is held in scene coordinates, so it has to shift by the same offset as the object.
// Otherwise random restarts would fall in the wrong place after scrolling.
TEST_F(ScaleObject, ScrollingMovesTheObjectAndItsRegion)
{
    TXQObjScale* s = PlaceScale(100, 100);
    s->SetRegion(QRectF(QPointF(0, 0), QPointF(200, 100)));
    Scene.ChangePosition(QPointF(10, -5));
    EXPECT_EQ(QPointF(s->XPos(), s->YPos()), QPointF(110, 95));
    EXPECT_EQ(s->Region(), QRectF(QPointF(10, -5), QPointF(210, 95)));
    s->SetLocked(true);
    Scene.ChangePosition(QPointF(10, 0));
    EXPECT_EQ(s->Region(), QRectF(QPointF(10, -5), QPointF(210, 95))) << "a locked object keeps both";
    EXPECT_FLOAT_EQ(s->XPos(), 110);
}

// ---------------------------------------------------------------------------------------------
// Drawing and hits

TEST_F(ScaleObject, DrawsThePictureScaledAboutItsCentre)
{
    // A pixel of the rendered frame that should be either solid red or fully transparent.
    struct Probe {
        int X, Y;
        bool Red;
    };
    struct Case {
        const char* What;
        float Scale;
        QPointF Centre;
        std::vector<Probe> Probes;
    };
    // A 20 x 20 red square at (100, 100).
    const Case cases[] = {
        {"twice about the middle", 2, {0.5, 0.5}, {{91, 91, true}, {128, 128, true}, {88, 110, false}, {132, 110, false}}},
        {"half about the middle", 0.5f, {0.5, 0.5}, {{106, 106, true}, {113, 113, true}, {103, 110, false}, {117, 110, false}}},
        {"twice about the top-left", 2, {0, 0}, {{101, 101, true}, {138, 138, true}, {98, 110, false}, {142, 110, false}}},
    };
    // The pictures cover 90 to 130, 105 to 115 and 100 to 140 in turn. The probes lie a little
    // inside or outside these edges, so they do not depend on how the border pixels themselves are
    // drawn.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TXQObjScale* s = PlaceScale(100, 100, 20, 20);
        s->SetIncreasement(0);
        Write(*s, 52, c.Scale);
        Write(*s, 355, c.Centre.x());
        Write(*s, 356, c.Centre.y());
        const QImage frame = Render();
        for (const Probe& p : c.Probes) {
            const QRgb px = frame.pixel(p.X, p.Y);
            if (p.Red)
                EXPECT_EQ(px, qRgb(255, 0, 0)) << p.X << "," << p.Y;
            else
                EXPECT_EQ(qAlpha(px), 0) << p.X << "," << p.Y;
        }
        Reset();
    }
}

// At twice its size the picture spans 90 to 130, red up to 110 and blue beyond. The probes at 95
// and 125 lie in different halves, so a mirrored picture swaps their colours while its place stays
// the same.
TEST_F(ScaleObject, DrawMirrorsAndFades)
{
    auto* s = Place<TXQObjScale>(Picture(Halves(20, 20)), QStringLiteral("Sc"), 100, 100);
    s->SetIncreasement(0);
    Write(*s, 52, 2);
    QImage frame = Render();
    EXPECT_EQ(frame.pixel(95, 110), qRgb(255, 0, 0));
    EXPECT_EQ(frame.pixel(125, 110), qRgb(0, 0, 255));
    s->SetFlipX(-1);
    frame = Render();
    EXPECT_EQ(frame.pixel(95, 110), qRgb(0, 0, 255)) << "mirrored in place";
    EXPECT_EQ(frame.pixel(125, 110), qRgb(255, 0, 0));
    s->SetFlipX(1);
    s->SetTransparent(50);
    frame = Render();
    // Half transparent leaves about half of 255. The tolerance of 2 allows for rounding in the
    // blend.
    EXPECT_NEAR(qAlpha(frame.pixel(95, 110)), 128, 2);
    s->SetVisible(false);
    frame = Render();
    EXPECT_EQ(qAlpha(frame.pixel(95, 110)), 0) << "hidden";
}

TEST_F(ScaleObject, HitTestsFollowTheScaleAndTheAlpha)
{
    auto* s = Place<TXQObjScale>(Picture(Square(20, 20, qRgb(0, 0, 255), true)), QStringLiteral("Sc"), 100, 100);
    s->SetIncreasement(0);
    Write(*s, 52, 2); // shown over 90 .. 130, its clear quarter over 90 .. 110 on both axes
    struct Case {
        float X, Y;
        bool Hit;
    };
    // A point maps back into the picture as (p - 90) / 2. So (112, 92) gives (11, 1), just right
    // of the clear quarter, 128 gives 19, the last pixel, and 131 gives 20.5, which is outside.
    const Case cases[] = {
        {125, 125, true}, {112, 92, true},  {92, 112, true},   {95, 95, false}, // the clear quarter
        {88, 120, false}, {120, 131, false}, {128, 128, true},
        {129, 129, false}, // 19.5 in the picture rounds to 20, outside it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s->PtInObject(c.X, c.Y), c.Hit) << c.X << "," << c.Y;
        // IsSolidAt takes offsets from the object's position, not scene coordinates, so points
        // left of or above (100, 100) become negative. Both tests have to agree.
        EXPECT_EQ(s->IsSolidAt(c.X - 100, c.Y - 100), c.Hit) << "offset " << c.X << "," << c.Y;
    }
    s->SetFlipX(-1); // the clear quarter moves to the right
    EXPECT_TRUE(s->PtInObject(95, 95));
    EXPECT_FALSE(s->PtInObject(125, 95));
    // The point tested next is solid in the mirrored picture too, as it lies below the clear
    // quarter. A miss there can come only from the picture being gone.
    s->SetID(-1);
    s->SetExternalDib(nullptr);
    EXPECT_FALSE(s->PtInObject(125, 125)) << "no picture";
}
