// The skew object: its record through the scene's factory byte for byte, property text and script
// properties with their clamps, copies, the sway frame by frame, turbulent legs on a fixed seed,
// movement in its region, and the sheared drawing and hit test probed by pixels.
#include "objects/effects/Skew.h"
#include "ScaleTestUtil.h"
#include "ScriptValues.h"
#include "objects/motion/SpriteFixture.h"

#include "scripting/FormulaRandom.h"

#include <QBuffer>
#include <cmath>
#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

// Each test builds a skew object, changes it through property text or numbered script properties,
// and compares what the object then reports, writes or paints. The helpers here fix the first own
// key to DX and shorten the script calls to an object, a number and a value. Tests of the sway
// place the object in a scene, set it up, call Start and then advance with Step, so a value is
// known for each frame. The two ways in differ: text keeps a limit of -120, while the script
// setters hold angles to -89 .. 89.
QString OwnLines(const QString& Text) { return test::OwnLines(Text, "DX"); }
double Get(TXQObjBase& Obj, uint16_t Pn) { return GetNumber(Obj, Pn); }
void Set(TXQObjBase& Obj, uint16_t Pn, double Value) { SetNumber(Obj, Pn, Value); }

class SkewObject : public SpriteScene {
protected:
    // A skew object on one opaque W x H cell at (X, Y).
    TXQObjSkew* Skewer(float X, float Y, int W = 20, int H = 20)
    {
        // The object gets the size of its cell, so one picture pixel covers one scene pixel. The
        // probes in ShearedPixelsAndHitTestAgree count rows and columns on that basis.
        auto* s = Place<TXQObjSkew>(Picture(MakeStrip(1, W, H)), QStringLiteral("Tree"), X, Y);
        s->SetSize(W, H);
        return s;
    }
    // Starts play as the player does: playing first, then the objects' start.
    void Start()
    {
        Scene.SetSceneReady(true);
        Scene.SetPlaying(true);
        Scene.BeforePlay();
    }
};

TEST_F(SkewObject, FreshObjectWritesItsDefaults)
{
    TXQObjSkew s;
    EXPECT_EQ(s.Style(), 41);
    EXPECT_EQ(OwnLines(s.GetPropText()).toStdString(),
              "DX:0.00\rDY:0.00\rRegion:0.00,0.00,0.00,0.00\rReturn:1\rOrient:0\rCenter:0.00\rDuration:30\r"
              "AutoReverse:1\rAniType:0\rInterpolation:0\rMin:-10.00\rMax:10.00\rCurrent:0.00\rTurbulent:0\r");
    // With orientation 0 the x of the centre is fixed at 0.5 and the Center setting, here 0, gives
    // the y.
    EXPECT_EQ(s.CenterPos(), QPointF(0.5, 0));
    EXPECT_TRUE(s.Tween().Loop());
}

TEST_F(SkewObject, PropertyTextReadRules)
{
    // Field returns double so that flags, indexes and angles fit in one table.
    struct Case {
        const char* Key;
        const char* Value;
        std::function<double(const TXQObjSkew&)> Field;
        double Expected;
    };
    // Text that is no number gives a duration of 10, not the 30 of a fresh object, and a negative
    // one gives 0. An AniType of 7 falls back to 0 instead of being held at the highest index.
    // Angles pass unclamped: Min -120 and Current 95 stay as written.
    const std::vector<Case> cases = {
        {"Duration", "x", [](const TXQObjSkew& s) { return s.Duration(); }, 10},
        {"Duration", "-3", [](const TXQObjSkew& s) { return s.Duration(); }, 0},
        {"Center", "2", [](const TXQObjSkew& s) { return s.SkewCenter(); }, 1},
        {"Center", "0.25", [](const TXQObjSkew& s) { return s.CenterPos().y(); }, 0.25},
        {"Min", "-120", [](const TXQObjSkew& s) { return s.MinSkew(); }, -120},
        {"Max", "100", [](const TXQObjSkew& s) { return s.MaxSkew(); }, 100},
        {"Current", "95", [](const TXQObjSkew& s) { return s.CurrentSkew(); }, 95},
        {"Orient", "3", [](const TXQObjSkew& s) { return s.Orientation(); }, 3},
        {"AniType", "2", [](const TXQObjSkew& s) { return s.Tween().AnimationTypeIndex(); }, 2},
        {"AniType", "7", [](const TXQObjSkew& s) { return s.Tween().AnimationTypeIndex(); }, 0},
        {"Interpolation", "10", [](const TXQObjSkew& s) { return s.Tween().InterpolationIndex(); }, 10},
        {"AutoReverse", "0", [](const TXQObjSkew& s) { return s.Tween().AutoReverse(); }, 0},
        {"Return", "0", [](const TXQObjSkew& s) { return s.Return(); }, 0},
        {"Turbulent", "1", [](const TXQObjSkew& s) { return s.Turbulence(); }, 1},
        {"DX", "1.5", [](const TXQObjSkew& s) { return s.Dx(); }, 1.5},
    };
    for (const Case& c : cases) {
        // A new object for each row keeps one key's effect out of the next row's result.
        TXQObjSkew s;
        s.SetPropText(QString::fromLatin1(c.Key), QString::fromLatin1(c.Value));
        EXPECT_DOUBLE_EQ(c.Field(s), c.Expected) << c.Key << "=" << c.Value;
    }
}

TEST_F(SkewObject, RecordRoundTripsThroughTheFactoryAndTheSceneFile)
{
    auto* s = Skewer(30, 40);
    // All fourteen values differ from those of a fresh object, so a field lost or swapped in the
    // record changes the result.
    const std::vector<std::pair<const char*, const char*>> settings = {
        {"DX", "1.5"}, {"DY", "-2"}, {"Region", "10,20,300,190"}, {"Return", "0"}, {"Orient", "1"},
        {"Center", "0.75"}, {"Duration", "44"}, {"AutoReverse", "0"}, {"AniType", "2"}, {"Interpolation", "5"},
        {"Min", "-20"}, {"Max", "30"}, {"Current", "12.5"}, {"Turbulent", "1"}};
    for (const auto& [key, value] : settings) s->SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
    s->macroOnClick = ParseMacroText(QStringLiteral("Hide THIS"));

    const QByteArray bytes = RecordOf(*s);
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, bytes);
    auto* read = dynamic_cast<TXQObjSkew*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(RecordOf(*read), bytes);
    // Orientation 1 swaps the axes: Center 0.75 becomes the x and the y is fixed at 0.5.
    EXPECT_EQ(read->CenterPos(), QPointF(0.75, 0.5)) << "a vertical centre line";

    QByteArray file;
    {
        // The block ends the writing buffer before the same byte array is opened for reading
        // below.
        QBuffer out(&file);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Scene.SaveToStream(out));
    }
    TXQScene loaded;
    {
        QBuffer in(&file);
        in.open(QIODevice::ReadOnly);
        ASSERT_TRUE(loaded.LoadFromStream(in));
    }
    ASSERT_EQ(loaded.ObjectCount(), 1);
    QByteArray file2;
    QBuffer out2(&file2);
    out2.open(QIODevice::WriteOnly);
    ASSERT_TRUE(loaded.SaveToStream(out2));
    EXPECT_EQ(file2, file);
}

TEST_F(SkewObject, NewFromCopiesEverySettingAndTheTween)
{
    auto* s = Skewer(30, 40);
    s->SetPropText(QStringLiteral("Orient"), QStringLiteral("1"));
    s->SetPropText(QStringLiteral("Center"), QStringLiteral("0.3"));
    s->SetPropText(QStringLiteral("Interpolation"), QStringLiteral("4"));
    s->SetPropText(QStringLiteral("AutoReverse"), QStringLiteral("0"));
    // 194 and 103 are the lowest and highest angle, 271 the current angle, 333 the duration and
    // 193 turbulence.
    Set(*s, 194, -30);
    Set(*s, 103, 40);
    Set(*s, 271, 7);
    Set(*s, 333, 12);
    Set(*s, 193, 1);
    TXQObjBase* copy = Scene.NewFrom(s);
    auto* c = dynamic_cast<TXQObjSkew*>(copy);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(OwnLines(c->GetPropText()), OwnLines(s->GetPropText()));
    EXPECT_EQ(c->CenterPos(), s->CenterPos());
    EXPECT_EQ(c->Tween().InterpolationIndex(), 4);
    EXPECT_FALSE(c->Tween().AutoReverse());
    // The tweens must be separate objects; a shared one would be advanced or stopped by both the
    // original and its copy.
    EXPECT_NE(&c->Tween(), &s->Tween());
}

TEST_F(SkewObject, ScriptPropertiesAndTheirClamps)
{
    // Written and read numbers are separate because the centre can be reached through more than
    // one property.
    struct Case {
        uint16_t Pn;
        double Value;
        uint16_t ReadPn;
        double Expected;
    };
    // Numbers are rounded before use: 20.6 becomes 21 and 1.6 becomes 2. Indexes past the end
    // become 0, as with 341 set to 3 or 342 set to 11. A fresh object has orientation 0, so 192
    // and 356 reach the same centre value, while 355 is the fixed axis and still reads 0.5 after
    // 0.8 is written.
    const std::vector<Case> cases = {
        {271, 95, 271, 89},   {271, -120, 271, -89}, {194, -100, 194, -89}, {103, 100, 103, 89},
        {333, -3, 333, 0},    {333, 20.6, 333, 21},  {213, 1.6, 213, 2},    {341, 2, 341, 2},
        {341, 3, 341, 0},     {342, 10, 342, 10},    {342, 11, 342, 0},     {335, 0, 335, 0},
        {192, 1.5, 192, 1},   {192, 0.4, 356, 0.4},  {356, 0.3, 192, 0.3},  {355, 0.8, 355, 0.5},
        {21, 5, 21, 5},       {24, 50, 24, 50},      {19, -2, 19, -2},      {28, 0, 28, 0},
        {193, 1, 193, 1},
    };
    for (const Case& c : cases) {
        TXQObjSkew s;
        Set(s, c.Pn, c.Value);
        // The tolerance covers values kept as float: 0.4 comes back as about 0.400000006.
        EXPECT_NEAR(Get(s, c.ReadPn), c.Expected, 1e-6) << c.Pn << " = " << c.Value;
    }
}

TEST_F(SkewObject, LimitsPullTheCurrentAngleAndCentresFollowTheOrientation)
{
    TXQObjSkew s;
    Set(s, 271, 8);
    // Lowering the maximum to 5 pulls the angle down from 8 to 5.
    Set(s, 103, 5);
    EXPECT_FLOAT_EQ(s.CurrentSkew(), 5);
    Set(s, 271, -9);
    EXPECT_FLOAT_EQ(s.CurrentSkew(), -9) << "the angle itself is held only in -89 .. 89";
    // Raising the minimum to -2 pulls -9 up to -2. The pull is not undone later: the old -9 is
    // gone, so the minimum of -6 set next leaves -2 in place.
    Set(s, 194, -2);
    EXPECT_FLOAT_EQ(s.CurrentSkew(), -2);
    Set(s, 194, -6);
    EXPECT_FLOAT_EQ(s.CurrentSkew(), -2) << "a lower minimum leaves it";

    TXQObjSkew horz;
    Set(horz, 356, 0.3);
    EXPECT_FLOAT_EQ(horz.SkewCenter(), 0.3f);
    // The expected y is written as 0.3f because the setting is a float; a double 0.3 would differ
    // in the eighth decimal.
    EXPECT_EQ(horz.CenterPos(), QPointF(0.5, 0.3f));
    TXQObjSkew vert;
    // The orientation has to be set first, since it decides which of 355 and 356 reaches the
    // centre. With 1, writing 356 changes nothing and 355 takes over.
    Set(vert, 213, 1);
    Set(vert, 356, 0.3);
    EXPECT_FLOAT_EQ(vert.SkewCenter(), 0);
    EXPECT_DOUBLE_EQ(vert.CenterPos().y(), 0.5);
    Set(vert, 355, 0.2);
    EXPECT_FLOAT_EQ(vert.SkewCenter(), 0.2f);
}

TEST_F(SkewObject, DefaultSwayGoesMinToMaxAndBackFrameByFrame)
{
    auto* s = Skewer(100, 100);
    Start();
    ASSERT_TRUE(s->Tween().Running());
    EXPECT_FLOAT_EQ(s->CurrentSkew(), -10) << "the first value comes at the start";
    // Ninety frames are one and a half cycles of 60, so the repeat after the return to the minimum
    // is covered too.
    for (int k = 1; k <= 90; ++k) {
        Step();
        const int t = k % 60;
        // The first 30 frames rise and the next 30 fall. Frame 15 gives -10 + 20 * 15 / 30 = 0,
        // frame 45 gives 10 - 20 * 15 / 30 = 0, and frame 60 wraps to t = 0, which is -10 again.
        const double expected = t <= 30 ? -10 + 20.0 * t / 30 : 10 - 20.0 * (t - 30) / 30;
        EXPECT_NEAR(s->CurrentSkew(), expected, 1e-4) << "frame " << k;
    }
}

TEST_F(SkewObject, DurationZeroFreezesAndANewDurationRestarts)
{
    auto* s = Skewer(100, 100);
    Start();
    Step(6);
    const float frozen = s->CurrentSkew();
    // The value is clamped to 0, which stops the tween where it stands: after 6 of 30 frames that
    // is -10 + 20 * 6 / 30 = -6.
    Set(*s, 333, -3);
    EXPECT_EQ(s->Duration(), 0);
    EXPECT_FALSE(s->Tween().Running());
    Step(10);
    EXPECT_FLOAT_EQ(s->CurrentSkew(), frozen);
    Set(*s, 333, 20);
    EXPECT_TRUE(s->Tween().Running());
    EXPECT_EQ(s->Tween().Duration(), 20u);
    EXPECT_FLOAT_EQ(s->CurrentSkew(), -10) << "a fresh sway from the minimum";
}

TEST_F(SkewObject, TurbulentLegsStayWithinTheirLimitsAndLengths)
{
    // Seeding before the object is made keeps the sequence of legs the same in each run.
    RandSeed(7);
    auto* s = Skewer(100, 100);
    Set(*s, 193, 1);
    Start();
    EXPECT_FALSE(s->Tween().Loop());
    EXPECT_FALSE(s->Tween().AutoReverse()) << "the first leg is one way";
    int legs = 0;
    float lastStop = s->Tween().StopValue();
    uint32_t lastDuration = s->Tween().Duration();
    for (int k = 0; k < 2000; ++k) {
        Step();
        ASSERT_TRUE(s->Tween().Running()) << "a gust never ends by itself";
        EXPECT_GE(s->CurrentSkew(), -10.0001f);
        EXPECT_LE(s->CurrentSkew(), 10.0001f);
        // A new leg is recognised by a changed stop value or duration. One that happened to repeat
        // both would go uncounted, so legs is a lower bound.
        if (s->Tween().StopValue() != lastStop || s->Tween().Duration() != lastDuration) {
            ++legs;
            lastStop = s->Tween().StopValue();
            lastDuration = s->Tween().Duration();
            EXPECT_GE(lastDuration, 15u);
            EXPECT_LE(lastDuration, 30u);
            EXPECT_GE(lastStop, -10);
            EXPECT_LT(lastStop, 10);
            EXPECT_FLOAT_EQ(s->Tween().StartValue(), s->CurrentSkew()) << "each leg starts where the last ended";
        }
    }
    // With legs of 15 to 30 frames, 2000 frames hold well over 60, which leaves room for uncounted
    // ones.
    EXPECT_GT(legs, 30);
}

TEST_F(SkewObject, DeactivationStartsALegThatWaitsUntilActiveAgain)
{
    RandSeed(3);
    auto* s = Skewer(100, 100);
    Start();
    Step(7);
    const float at = s->CurrentSkew();
    s->SetActive(false);
    EXPECT_TRUE(s->Tween().Running()) << "the stop fired the leg handler, which started a new leg";
    EXPECT_FLOAT_EQ(s->Tween().StartValue(), at);
    Step(10);
    EXPECT_FLOAT_EQ(s->CurrentSkew(), at) << "no advance while inactive";
    s->SetActive(true);
    EXPECT_FLOAT_EQ(s->CurrentSkew(), -10) << "reactivation starts the sway afresh";
    EXPECT_TRUE(s->Tween().Loop());
}

TEST_F(SkewObject, MovesInItsRegionTurningOrJumpingToTheEdge)
{
    auto* s = Skewer(100, 50);
    // A duration of 0 keeps the sway out of the way, so only the movement is at work.
    Set(*s, 333, 0);
    s->SetPropText(QStringLiteral("Region"), QStringLiteral("0,0,104,300"));
    Set(*s, 19, 2);
    Start();
    // The turn comes after the edge is passed: 106 is beyond 104, so the next frame goes back to
    // 104.
    const std::vector<float> xs = {102, 104, 106, 104, 102};
    for (float x : xs) {
        Step();
        EXPECT_FLOAT_EQ(s->XPos(), x);
    }
    Reset();
    auto* j = Skewer(100, 50);
    Set(*j, 333, 0);
    Set(*j, 28, 0);
    Start();
    Step();
    EXPECT_EQ(QPointF(j->XPos(), j->YPos()), QPointF(0, 0)) << "the empty region's top-left corner";
}

TEST_F(SkewObject, ShearedPixelsAndHitTestAgree)
{
    // 45 degrees about the top edge: row r slides r pixels to the right.
    auto* s = Skewer(100, 100, 20, 20);
    Set(*s, 333, 0);
    Set(*s, 271, 45);
    const QImage img = Render();
    const QRgb cell = CellColour(0);
    struct Probe {
        int X, Y;
        bool Painted;
    };
    // Row 10 covers x 110 .. 129, so 112 and 127 are painted and 103 and 131 are not. Row 18
    // covers 118 .. 137, so 125 is painted and 116 is not.
    const std::vector<Probe> probes = {
        {105, 100, true}, {121, 101, false}, {103, 110, false}, {112, 110, true},
        {127, 110, true}, {131, 110, false}, {125, 118, true},  {116, 118, false},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(img.pixel(p.X, p.Y) == cell, p.Painted) << p.X << "," << p.Y;
        // The hit test takes scene coordinates, so half a pixel is added to ask about the middle
        // of the pixel that was read.
        EXPECT_EQ(s->PtInObject(float(p.X) + 0.5f, float(p.Y) + 0.5f), p.Painted) << p.X << "," << p.Y;
    }
    // Vertical shear about the middle column (the centre keeps x 0.5): column c drops c - 10 pixels.
    Set(*s, 213, 1);
    const QImage v = Render();
    // Column 18 drops 8 pixels and covers rows 108 .. 127; column 2 rises 8 and covers rows 92 ..
    // 111.
    EXPECT_EQ(v.pixel(118, 112), cell);
    EXPECT_NE(v.pixel(118, 105), cell);
    EXPECT_EQ(v.pixel(118, 125), cell);
    EXPECT_EQ(v.pixel(102, 95), cell);
    EXPECT_NE(v.pixel(102, 115), cell);
    EXPECT_TRUE(s->PtInObject(118.5f, 125.5f));
    EXPECT_FALSE(s->PtInObject(102.5f, 115.5f));
}

} // namespace
} // namespace pimoli::test
