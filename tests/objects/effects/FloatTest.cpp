// The float object: its stored and scripted forms, copies, the frame step with bouncing and
// push-outs, drawing and hit tests.
#include "objects/effects/Float.h"
#include "objects/motion/SpriteFixture.h"
#include "objects/widgets/DrawObj.h"

#include <QBuffer>
#include <functional>
#include <limits>
#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

// The lines of a property text from its first own key on.
QString OwnLines(const QString& Text)
{
    // The leading carriage return ties the match to the start of a line, and at + 1 then drops it
    // from the result. Without the key the result is a null string.
    const qsizetype at = Text.indexOf(QStringLiteral("\rAlphaSens:"));
    return at < 0 ? QString() : Text.mid(at + 1);
}

double Get(TXQObjBase& Obj, uint16_t Pn)
{
    // A start value that no test expects, so a getter that reports a number without writing one is
    // noticed.
    double v = -12345;
    QString s;
    TObject* o = nullptr;
    EXPECT_EQ(Obj.GetValue(Pn, v, s, o), TXQObjBase::vkNumber) << Pn;
    return v;
}

void Set(TXQObjBase& Obj, uint16_t Pn, double Value) { Obj.SetValue(Pn, Value, QString(), nullptr); }

// Each value differs from the one a fresh float writes, so a key lost in a record or a copy shows
// up. ScaleX 7 is also above the 5 at which the script property is held.
const std::vector<std::pair<const char*, const char*>> Settings = {
    {"AlphaSens", "0"}, {"DX", "1.5"},    {"DY", "-2"},          {"Region", "10,20,300,190"},
    {"Flip", "1"},      {"EnableFlipY", "0"}, {"Speed", "3"},    {"Angle", "30"},
    {"ScaleX", "7"},    {"ScaleY", "0.75"}, {"Proportional", "1"}, {"TransChilds", "1"},
    {"CenterX", "0.25"}, {"CenterY", "1"}, {"Bouncing", "0"},      {"SourceFrame", "2"},
};

class FloatObject : public SpriteScene {
protected:
    // A float on a strip of one opaque 20 x 20 cell at (X, Y) inside Region, moving by (Dx, Dy).
    TXQObjFloat* Floater(float X, float Y, float Dx, float Dy, const char* Region = "0,0,600,400")
    {
        auto* f = Place<TXQObjFloat>(Picture(MakeStrip(1, 20, 20)), QStringLiteral("Float"), X, Y);
        // Matches the single cell, so collision and push-out sums in the tests below can count on
        // a width of 20.
        f->SetSize(20, 20);
        f->SetPropText(QStringLiteral("DX"), QString::number(Dx));
        f->SetPropText(QStringLiteral("DY"), QString::number(Dy));
        // An empty Region text leaves the four sides at 0, which the empty-region test relies on.
        f->SetPropText(QStringLiteral("Region"), QString::fromLatin1(Region));
        return f;
    }
    // A wall of W x H at (X, Y) that floats collide with.
    TXQObjDraw* Wall(float X, float Y, int W, int H)
    {
        auto* w = Place<TXQObjDraw>(Picture(MakeStrip(1, W, H)), QStringLiteral("Wall"), X, Y);
        // Needed for the wall to take part: floats are tested only against objects that have
        // collisions on.
        w->SetCollision(true);
        return w;
    }
    // Collisions on, tested against every colliding object.
    static void CollideWithAll(TXQObjFloat* F)
    {
        F->SetCollision(true);
        Set(*F, 402, 0);
    }
};

TEST_F(FloatObject, FreshFloatWritesItsDefaults)
{
    // Built without a scene, a picture or a reader, so the text shows nothing but the
    // constructor's values.
    TXQObjFloat f;
    EXPECT_EQ(f.Style(), 2);
    EXPECT_EQ(f.macroUserName, QString());
    // The comparison covers the order of the lines and their decimals too, not just the values.
    EXPECT_EQ(OwnLines(f.GetPropText()).toStdString(),
              "AlphaSens:1\rDX:0.00\rDY:0.00\rRegion:0.00,0.00,0.00,0.00\rFlip:0\rEnableFlipX:1\rEnableFlipY:1\r"
              "Speed:1\rAngle:0.00\rScaleX:1.00\rScaleY:1.00\rProportional:0\rTransChilds:0\rCenterX:0.50\r"
              "CenterY:0.50\rBouncing:1\rSourceFrame:0\r");
}

TEST_F(FloatObject, PropertyTextReadRules)
{
    struct Case {
        const char* Key;
        const char* Value;
        // Converts whatever type the getter returns to double, so one table can serve integers,
        // scales and switches.
        std::function<double(TXQObjFloat&)> Read;
        double Expected;
    };
    auto speed = [](TXQObjFloat& f) { return double(f.Speed()); };
    auto source = [](TXQObjFloat& f) { return double(f.SourceFrame()); };
    auto scaleX = [](TXQObjFloat& f) { return double(f.ScaleX()); };
    auto centerX = [](TXQObjFloat& f) { return f.CenterPos().x(); };
    auto bouncing = [](TXQObjFloat& f) { return double(f.Bouncing()); };
    // Unreadable text falls back per key: 1 for Speed and ScaleX, 0.5 for CenterX, but -1 for
    // SourceFrame, although a fresh float has 0 there. Readable numbers are stored as they stand,
    // even a Speed of -2, which the script property would raise to 1.
    const Case cases[] = {
        {"Speed", "x", speed, 1},          {"Speed", "-2", speed, -2},       {"Speed", "0", speed, 0},
        {"SourceFrame", "x", source, -1},  {"SourceFrame", "7", source, 7},  {"ScaleX", "7", scaleX, 7},
        {"ScaleX", "-1", scaleX, -1},      {"ScaleX", "x", scaleX, 1},       {"CenterX", "x", centerX, 0.5},
        {"Bouncing", "0", bouncing, 0},    {"Bouncing", "yes", bouncing, 1},
    };
    for (const Case& c : cases) {
        TXQObjFloat f;
        f.SetPropText(QString::fromLatin1(c.Key), QString::fromLatin1(c.Value));
        EXPECT_EQ(c.Read(f), c.Expected) << c.Key << ":" << c.Value;
    }
}

TEST_F(FloatObject, RecordRoundTripsThroughTheFactoryAndTheSceneFile)
{
    // Three cells of 20 x 16 side by side make a picture 60 wide, so the size of frame 2 can be
    // told from that of the whole picture.
    const int sheet = Picture(MakeSheet(3, 20, 16));
    auto* f = Place<TXQObjFloat>(sheet, QStringLiteral("Balloon"), 30, 40);
    for (const auto& [key, value] : Settings) f->SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
    f->SetSize(20, 16); // the size a reader takes from frame 2
    f->macroOnCollide = ParseMacroText(QStringLiteral("Hide THIS"));

    const QByteArray bytes = RecordOf(*f);
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, bytes);
    ASSERT_TRUE(back);
    auto* read = dynamic_cast<TXQObjFloat*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetPropText().toStdString(), f->GetPropText().toStdString());
    // Writing the object just read must give the same bytes again. This also catches differences
    // that the property text does not show.
    EXPECT_EQ(RecordOf(*read), bytes);
    EXPECT_FLOAT_EQ(read->ScaleX(), 7) << "stored, not held in range";

    QByteArray file;
    {
        // The inner scope closes the buffer before the bytes are read back.
        QBuffer out(&file);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Scene.SaveToStream(out));
    }
    // A second scene, so what is checked below can only have come from the file.
    TXQScene loaded;
    {
        QBuffer in(&file);
        in.open(QIODevice::ReadOnly);
        ASSERT_TRUE(loaded.LoadFromStream(in));
    }
    ASSERT_EQ(loaded.ObjectCount(), 1);
    auto* again = dynamic_cast<TXQObjFloat*>(loaded.ObjectList()->Items(0));
    ASSERT_NE(again, nullptr);
    // The whole picture would give a width of 60, so 20 shows that loading applied SourceFrame.
    EXPECT_EQ(again->Width(), 20) << "frame 2's untrimmed size";
    EXPECT_EQ(again->Height(), 16);
    QByteArray file2;
    QBuffer out2(&file2);
    out2.open(QIODevice::WriteOnly);
    ASSERT_TRUE(loaded.SaveToStream(out2));
    EXPECT_EQ(file2, file);
}

TEST_F(FloatObject, NewFromCopiesEverySettingButNotTheStepState)
{
    auto* f = Floater(100, 100, 2, 0);
    for (const auto& [key, value] : Settings) f->SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
    // Three settings are put back to values that suit this scene: the strip has a single cell, and
    // the wide region keeps the float from hitting an edge during the two steps.
    f->SetPropText(QStringLiteral("SourceFrame"), QStringLiteral("0"));
    f->SetPropText(QStringLiteral("ScaleX"), QStringLiteral("1"));
    f->SetPropText(QStringLiteral("Region"), QStringLiteral("0,0,600,400"));
    Play();
    Step(); // moves, and waits Speed 3 steps for the next move
    // The counter is loaded by the move itself, so the copy below is taken in the middle of a
    // wait.
    ASSERT_EQ(f->SpeedCounter(), 3);
    TXQObjBase* copy = Scene.NewFrom(f);
    auto* c = dynamic_cast<TXQObjFloat*>(copy);
    ASSERT_NE(c, nullptr);
    QString expected = f->GetPropText();
    // The name is the one line in which the copy's text may differ.
    expected.replace(QStringLiteral("Name:Float\r"), QStringLiteral("Name:Float_copy\r"));
    EXPECT_EQ(c->GetPropText(), expected);
    EXPECT_EQ(c->Width(), 20);
    EXPECT_EQ(c->SpeedCounter(), 0);
    // Both positions are read after the copy was made, so the next step is measured from each
    // object's own place. The 1.5 comes from DX in Settings.
    const float fx = f->XPos(), cx = c->XPos();
    Step();
    EXPECT_FLOAT_EQ(f->XPos(), fx) << "the original waits";
    EXPECT_FLOAT_EQ(c->XPos(), cx + 1.5f) << "a clone moves on its first step";
}

TEST_F(FloatObject, ScriptProperties)
{
    auto* f = Place<TXQObjFloat>(Picture(MakeSheet(2, 30, 10)), QStringLiteral("F"));
    constexpr double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        uint16_t Pn;
        double Value, Expected;
    };
    // The rows run in order on one object and depend on it. Halves round to the even number, so
    // 2.5 gives 2 and 3.5 gives 4, and a Speed below 1 becomes 1. Property 421 refuses a frame
    // beyond the two there are, or a negative one, and keeps the 2 set before. Property 365 is
    // left on for the proportional check after the loop.
    const Case cases[] = {
        {19, -2.5, -2.5}, {20, 3, 3},     {21, 5, 5},       {22, 6, 6},      {23, 500, 500},   {24, 300, 300},
        {25, 1, 1},       {25, 0, 0},     {26, 0, 0},       {27, 2, 1},      {30, 4, 4},       {30, 2.5, 2},
        {30, 3.5, 4},     {30, 0, 1},     {30, -3, 1},      {125, 45, 45},   {216, 7, 5},      {216, -1, 0},
        {217, 2.5, 2.5},  {355, 0.1, 0.1}, {356, 0.9, 0.9}, {365, 1, 1},     {375, 0, 0},      {411, 1, 1},
        {414, 0, 0},      {421, 2, 2},    {421, 3, 2},      {421, -1, 2},    {421, 0, 0},
        // Numbers past the integer range: NaN counts as 0, the rest are held at the ends.
        {30, nan, 1},     {30, 1e300, 32767}, {30, -inf, 1},  {421, 2, 2},     {421, inf, 2},   {421, nan, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Pn << " := " << c.Value);
        Set(*f, c.Pn, c.Value);
        // Some values are held in single precision, where 0.1 is off by about 1.5e-9, hence the
        // tolerance.
        EXPECT_NEAR(Get(*f, c.Pn), c.Expected, 1e-6);
    }
    // With Proportional a scale sets both axes.
    Set(*f, 216, 1.5);
    EXPECT_FLOAT_EQ(f->ScaleY(), 1.5f);
    // These are the sides the rows for 21 to 24 wrote; none of the later properties disturbed
    // them.
    EXPECT_EQ(f->Region(), QRectF(QPointF(5, 6), QPointF(500, 300)));

    TPropertyList list;
    f->GetPropsToList(list);
    TPropertyList base;
    // The qualified name bypasses the override and lists the base properties alone. They form the
    // start of the full list, so the entries from base.size() on are the float's own, checked here
    // in their order.
    static_cast<TXQObjBase*>(f)->TXQObjBase::GetPropsToList(base);
    std::vector<int> own;
    for (size_t i = base.size(); i < list.size(); ++i) own.push_back(list[i].Id);
    EXPECT_EQ(own, (std::vector<int>{19, 20, 21, 22, 23, 24, 25, 26, 27, 30, 125, 216, 217, 365, 355, 356, 414, 421, 375}));
}

TEST_F(FloatObject, SourceFrameSetsTheSize)
{
    auto dib = MakeSheet(2, 30, 10);
    // Frame infos count from 0 while SourceFrame counts from 1, with 0 meaning the whole picture.
    // The size 24 x 12 differs from the 30 x 10 cell, so the test can tell that OriginSize is what
    // is used.
    dib->GetFrameInfo(1)->OriginSize = QSize(24, 12);
    auto* f = Place<TXQObjFloat>(Picture(std::move(dib)), QStringLiteral("F"));
    EXPECT_EQ(f->Width(), 60) << "the whole picture";
    EXPECT_EQ(f->Height(), 10);
    f->SetSourceFrame(2);
    EXPECT_EQ(f->Width(), 24);
    EXPECT_EQ(f->Height(), 12);
    f->SetSourceFrame(3);
    EXPECT_EQ(f->SourceFrame(), 2) << "beyond the frame count: refused";
    f->SetSourceFrame(0);
    EXPECT_EQ(f->Width(), 60);
}

// The first step moves at once and starts the wait. With Speed 3 the moves fall on steps 1, 4 and
// 7, giving 102, 104 and 106, and the steps between them repeat the last position.
TEST_F(FloatObject, MovesOnceEverySpeedSteps)
{
    auto* f = Floater(100, 50, 2, 0);
    Set(*f, 30, 3);
    Play();
    std::vector<float> xs;
    for (int i = 0; i < 7; ++i) {
        Step();
        xs.push_back(f->XPos());
    }
    EXPECT_EQ(xs, (std::vector<float>{102, 102, 102, 104, 104, 104, 106}));
}

TEST_F(FloatObject, BouncesOffRegionEdges)
{
    struct Case {
        const char* What;
        float X, Y, Dx, Dy;
        const char* Flip;
        const char* EnableX;
        const char* EnableY;
        const char* Bouncing;
        float EndX, EndY, EndDx, EndDy;
        int FlipX, FlipY, Mask;
    };
    // Region (0, 0, 200, 100); one step each.
    const Case cases[] = {
        {"right, mirrored", 199, 50, 3, 0, "1", "1", "1", "1", 197, 50, -3, 0, -1, 1, 2},
        {"right, EnableFlipX off", 199, 50, 3, 0, "1", "0", "1", "1", 197, 50, -3, 0, 1, 1, 2},
        {"right, Flip off", 199, 50, 3, 0, "0", "1", "1", "1", 197, 50, -3, 0, 1, 1, 2},
        {"left", 1, 50, -3, 0, "1", "1", "1", "1", 3, 50, 3, 0, -1, 1, 1},
        {"top, mirrored", 50, 1, 0, -2, "1", "1", "1", "1", 50, 2, 0, 2, 1, -1, 4},
        {"bottom, EnableFlipY off", 50, 99, 1, 2, "1", "1", "0", "1", 51, 98, 1, -2, 1, 1, 8},
        {"Bouncing off: clamped, not turned", 199, 50, 3, 0, "1", "1", "1", "0", 197, 50, 3, 0, 1, 1, 2},
        {"inside: nothing", 100, 50, 3, 1, "1", "1", "1", "1", 103, 51, 3, 1, 1, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto* f = Floater(c.X, c.Y, c.Dx, c.Dy, "0,0,200,100");
        f->SetPropText(QStringLiteral("Flip"), QString::fromLatin1(c.Flip));
        f->SetPropText(QStringLiteral("EnableFlipX"), QString::fromLatin1(c.EnableX));
        f->SetPropText(QStringLiteral("EnableFlipY"), QString::fromLatin1(c.EnableY));
        f->SetPropText(QStringLiteral("Bouncing"), QString::fromLatin1(c.Bouncing));
        Macro(f->macroOnCollide, "RaiseEvent THIS 6, $CollidedEdge");
        Play();
        Step();
        EXPECT_FLOAT_EQ(f->XPos(), c.EndX);
        EXPECT_FLOAT_EQ(f->YPos(), c.EndY);
        EXPECT_FLOAT_EQ(f->Dx(), c.EndDx);
        EXPECT_FLOAT_EQ(f->Dy(), c.EndDy);
        EXPECT_EQ(f->FlipX(), c.FlipX);
        EXPECT_EQ(f->FlipY(), c.FlipY);
        EXPECT_EQ(TakeEvents(), (c.Mask < 0 ? TEvents{} : TEvents{{6, c.Mask}}));
        Reset();
    }
}

// 101 is beyond the right side of 0, so the step turns. 100 is beyond it too, so it turns again,
// and the float swings between the two. Clamping to the empty region would instead have pulled it
// to around 0.
TEST_F(FloatObject, EmptyRegionTurnsEveryMoveWithoutClamping)
{
    auto* f = Floater(100, 0, 1, 0, "");
    Play();
    std::vector<float> xs;
    for (int i = 0; i < 4; ++i) {
        Step();
        xs.push_back(f->XPos());
    }
    EXPECT_EQ(xs, (std::vector<float>{101, 100, 101, 100}));
}

TEST_F(FloatObject, StillFloatReportsAHitButDoesNotMove)
{
    // Another mover's region hit reaches a float that has no step: the macro runs, nothing else.
    auto* f = Floater(300, 50, 0, 0, "0,0,200,100");
    Macro(f->macroOnCollide, "RaiseEvent THIS 6, $CollidedEdge");
    Play();
    // Called directly, as the reaction is what is tested. X 300 is far beyond the region's right
    // side of 200, so any clamping would show in the position.
    f->CollideAction(nullptr, TCollideEdges{TCollideEdge::ceRight});
    EXPECT_EQ(TakeEvents(), (TEvents{{6, 2}}));
    EXPECT_FLOAT_EQ(f->XPos(), 300) << "not clamped";
    EXPECT_EQ(f->FlipX(), 1);
}

// The float is 20 wide: at 58 it ends at 78 and is clear, at 62 it ends at 82 and overlaps the
// wall. It stays at 62 on the step of the hit, and the ten push-out steps take it to 60, flush
// with the wall.
TEST_F(FloatObject, HittingAnObjectPushesOutOverTenStepsWithCollisionsOff)
{
    Wall(80, 0, 20, 200);
    auto* f = Floater(50, 50, 4, 0);
    CollideWithAll(f);
    Macro(f->macroOnCollide, "RaiseEvent THIS 6, $CollidedEdge");
    Play();
    Step(3); // 54, 58, then 62 meets the wall at 80
    EXPECT_EQ(TakeEvents(), (TEvents{{6, 2}}));
    EXPECT_FLOAT_EQ(f->Dx(), -4);
    ASSERT_TRUE(f->PushingOut());
    // Collisions are off during the push-out, since the two still overlap and would otherwise hit
    // again on each step.
    EXPECT_FALSE(f->Collision());
    EXPECT_NEAR(f->PushOutDistance().x(), (60.0 - 62.0) / 10, 1e-6) << "towards the wall's X less its width";
    EXPECT_EQ(f->PushOutDistance().y(), 0);
    // Only the push-out distance is applied here: -0.2 a step, not the turned step of -4.
    for (int i = 1; i <= 10; ++i) {
        Step();
        EXPECT_NEAR(f->XPos(), 62 - 0.2 * i, 1e-4) << "step " << i;
    }
    EXPECT_FALSE(f->PushingOut());
    EXPECT_TRUE(f->Collision());
    // The first normal step after the push-out goes from 60 to 60 - 4 = 56, and the empty event
    // list shows there was no second hit on the way.
    Step();
    EXPECT_NEAR(f->XPos(), 56, 1e-4) << "moving normally again";
    EXPECT_TRUE(TakeEvents().empty());
}

// The target is just below the wall, at its Y plus its height, 0 + 10. A tenth of the way from 100
// is -9 a step, with nothing on X. Both steps are reversed all the same. The boxes need not touch,
// because the hit is passed in by hand.
TEST_F(FloatObject, BothAxesHitByAnObjectPushOutVertically)
{
    auto* wall = Wall(0, 0, 10, 10);
    auto* f = Floater(100, 100, 2, 2);
    Play();
    f->CollideAction(wall, TCollideEdges{TCollideEdge::ceLeft, TCollideEdge::ceTop});
    EXPECT_FLOAT_EQ(f->Dx(), -2);
    EXPECT_FLOAT_EQ(f->Dy(), -2);
    EXPECT_EQ(f->PushOutDistance(), QPointF(0, (10.0 - 100.0) / 10));
}

// A push-out switches collisions off, so each way of breaking it off has to switch them on again,
// or the float would pass through walls from then on.
TEST_F(FloatObject, AbandonedPushOutGivesCollisionsBack)
{
    struct Case {
        const char* What;
        std::function<void(TXQObjFloat&)> Abandon;
    };
    // The scene steps no hidden object, so the hidden float's step is called as a container would.
    const Case cases[] = {
        {"hidden at a step", [this](TXQObjFloat& f) { f.SetVisible(false); f.Action(&Ctx); }},
        {"inactive at a step", [this](TXQObjFloat& f) { f.SetActive(false); Step(); }},
        {"played again", [this](TXQObjFloat&) { Scene.BeforePlay(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Wall(80, 0, 20, 200);
        // 58 + 4 = 62 overlaps the wall at 80, so the very first step starts the push-out.
        auto* f = Floater(58, 50, 4, 0);
        CollideWithAll(f);
        Play();
        Step();
        // These two must hold before the push-out is abandoned; otherwise the checks afterwards
        // would pass without testing anything.
        ASSERT_TRUE(f->PushingOut());
        ASSERT_FALSE(f->Collision());
        c.Abandon(*f);
        EXPECT_FALSE(f->PushingOut());
        EXPECT_EQ(f->PushOutCount(), 0);
        EXPECT_TRUE(f->Collision());
        Reset();
    }
}

TEST_F(FloatObject, ScaleZeroStopsEverything)
{
    auto* f = Floater(100, 100, 3, 0);
    Set(*f, 216, 0);
    Play();
    Step(3);
    EXPECT_FLOAT_EQ(f->XPos(), 100);
    // The point lies within the unscaled box from 100 to 120, so only the scale of 0 can make it a
    // miss. The pixel check below uses the same spot.
    EXPECT_FALSE(f->PtInObject(105, 105));
    const QImage shot = Render();
    EXPECT_EQ(qAlpha(shot.pixel(105, 105)), 0);
}

// Left and right move by 10, top and bottom by -5, so the region keeps its size. The float has no
// step and the scene is not stepped, which leaves the scroll as the only cause of the change.
TEST_F(FloatObject, ScrollMovesTheRegionAlong)
{
    auto* f = Floater(100, 100, 0, 0, "0,0,200,150");
    Scene.ChangePosition(QPointF(10, -5));
    EXPECT_FLOAT_EQ(f->XPos(), 110);
    EXPECT_EQ(f->Region(), QRectF(QPointF(10, -5), QPointF(210, 145)));
}

TEST_F(FloatObject, DrawsThePictureOrTheChosenFrame)
{
    struct Case {
        const char* What;
        const char* SourceFrame;
        QRgb Expected;
    };
    // The probe at (105, 110) is in the first cell when the whole 40 x 20 picture is drawn from
    // 100, and in the second when frame 2 is drawn there instead.
    const Case cases[] = {
        {"whole picture", "0", CellColour(0)},
        {"frame 2", "2", CellColour(1)},
        {"frame beyond the count: whole picture", "3", CellColour(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto* f = Place<TXQObjFloat>(Picture(MakeSheet(2, 20, 20)), QStringLiteral("F"), 100, 100);
        // Set as text, since SetSourceFrame refuses 3 on a two-frame picture and the fallback in
        // drawing would not be reached.
        f->SetPropText(QStringLiteral("SourceFrame"), QString::fromLatin1(c.SourceFrame));
        const QImage shot = Render();
        EXPECT_EQ(shot.pixel(105, 110), c.Expected);
        Reset();
    }
    auto* f = Place<TXQObjFloat>(Picture(MakeStrip(1, 20, 20)), QStringLiteral("F"), 100, 100);
    // Scale 2 makes the 20 wide picture 40 wide about its centre at 110, so it spans 90 to 130:
    // column 92 is painted and 88 is clear.
    Set(*f, 216, 2);
    const QImage big = Render();
    EXPECT_EQ(big.pixel(92, 110), CellColour(0)) << "twice as wide about the centre";
    EXPECT_EQ(qAlpha(big.pixel(88, 110)), 0);
}

TEST_F(FloatObject, HitTestsFollowTheTransformAndTransparency)
{
    // 20 x 20, its right half transparent.
    auto* image = new QImage(20, 20, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the right half has to be cleared explicitly before the
    // left ten columns are painted.
    image->fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x) image->setPixel(x, y, CellColour(0));
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(image, true);
    auto* f = Place<TXQObjFloat>(Picture(std::move(dib)), QStringLiteral("F"), 100, 100);
    f->SetSize(20, 20);
    struct Case {
        const char* What;
        float Angle;
        bool AlphaSensitive;
        float X, Y;
        bool Hit;
    };
    // Turning by 180 degrees about the centre at 110 maps X 115 to 105, in the opaque half, and X
    // 104 to 116, in the clear one, so the answers swap sides.
    const Case cases[] = {
        {"opaque half", 0, true, 104, 110, true},
        {"transparent half", 0, true, 115, 110, false},
        {"transparent half, alpha ignored", 0, false, 115, 110, true},
        {"outside", 0, false, 125, 110, false},
        {"turned half round: the opaque half is on the right", 180, true, 115, 110, true},
        {"turned half round: the left is clear", 180, true, 104, 110, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Set(*f, 125, c.Angle);
        Set(*f, 375, c.AlphaSensitive);
        EXPECT_EQ(f->PtInObject(c.X, c.Y), c.Hit);
        // PtInObject takes scene coordinates and IsSolidAt takes them relative to the object,
        // which stands at (100, 100). Both must give the same answer.
        EXPECT_EQ(f->IsSolidAt(c.X - 100, c.Y - 100), c.Hit);
    }
}

} // namespace
} // namespace pimoli::test
