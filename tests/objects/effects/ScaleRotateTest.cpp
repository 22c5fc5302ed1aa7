// The scale-rotate object: its record with the percentage rule, copies, property text and script
// properties with their limits, the spin, pulse and drift frame by frame with their macros, scrolling,
// and what its draws and hit tests show through scale and rotation.
#include "TurnFixture.h"

#include "objects/effects/ScaleRotate.h"

#include <vector>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// Adds a motionless scale-rotate object to the sprite scene fixture. Tests set it up, call Play,
// advance it with Step and collect what its macros raised with TakeEvents, which also empties the
// list.
class ScaleRotateObject : public SpriteScene {
protected:
    // A still object (no spin, pulse or drift) on a 40 x 20 halves picture at (X, Y).
    TXQObjScaleRotate* Still(float X = 100, float Y = 100)
    {
        auto* s = Place<TXQObjScaleRotate>(Picture(Halves(40, 20)), QStringLiteral("Wheel"), X, Y);
        // A fresh object spins, pulses and drifts by itself, so all five steps are cleared here.
        // Angle 0 and scale 1 remain, and any later change comes from what the test sets. The
        // object is named Wheel, which the copy and child tests rely on.
        s->SetDAngle(0);
        s->SetDScaleX(0);
        s->SetDScaleY(0);
        s->SetDx(0);
        s->SetDy(0);
        return s;
    }
};

} // namespace

TEST_F(ScaleRotateObject, FreshObjectWritesItsDefaults)
{
    TXQObjScaleRotate s;
    EXPECT_EQ(s.Style(), 9);
    // The lines from DAngle to the end are this class's own, written with two decimals for the
    // fractional values. The current angle and scales have no line there, so they are checked
    // through their accessors.
    EXPECT_EQ(OwnLines(s.GetPropText(), "DAngle"),
              QStringLiteral("DAngle:5.00\rOScaleX:0.01\rOScaleY:0.01\rDScaleX:0.10\rDScaleY:0.10\rMScaleX:2.00\r"
                             "MScaleY:2.00\rDX:1.00\rDY:1.00\rRegion:0.00,0.00,640.00,400.00\rReturn:0\rRocking:0\r"
                             "MinAngle:-5.00\rMaxAngle:5.00\rCenterX:0.50\rCenterY:0.50\rTransChilds:0\r"));
    EXPECT_EQ(s.Angle(), 0);
    EXPECT_EQ(s.ScaleX(), 1);
    EXPECT_EQ(s.ScaleY(), 1);
}

// Sets all seventeen own keys through the property text, writes the record, reads it through the
// factory and writes it again. The bytes must match although the current angle and scales of the
// two objects differ.
TEST_F(ScaleRotateObject, RecordRoundTripsThroughTheFactoryByteForByte)
{
    const int pic = Picture(Halves(40, 20));
    TXQObjScaleRotate s;
    s.SetParent(&Scene);
    s.SetObjName(QStringLiteral("Wheel"));
    s.SetID(int16_t(pic));
    Scene.AssignDibToObject(&s, pic);
    const std::pair<const char*, const char*> settings[] = {
        {"DAngle", "-7.5"}, {"OScaleX", "0.5"},  {"OScaleY", "0.25"},      {"DScaleX", "0.05"},
        {"DScaleY", "-0.1"}, {"MScaleX", "1.5"}, {"MScaleY", "5"},         {"DX", "2"},
        {"DY", "-1"},       {"Region", "10,20,600,380"}, {"Return", "1"}, {"Rocking", "1"},
        {"MinAngle", "-45"}, {"MaxAngle", "45"}, {"CenterX", "0.5"},      {"CenterY", "0.1"},
        {"TransChilds", "1"},
    };
    for (const auto& [key, value] : settings) s.SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
    // The current angle and scales are not part of the record.
    s.SetAngle(30);
    // Differs from the starting scale of 1, so a record that stored it would show on the loaded
    // object.
    s.SetScale(3);

    const QByteArray bytes = RecordOf(s);
    // The carriage return in front matters: without it the search would also find OScaleX, DScaleX
    // and MScaleX, which are stored.
    EXPECT_FALSE(s.GetPropText().contains(QStringLiteral("\rScaleX:"))) << "no current scale line";
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, bytes);
    ASSERT_TRUE(back);
    auto* b = dynamic_cast<TXQObjScaleRotate*>(back.get());
    ASSERT_TRUE(b) << "type 9 reads as a scale-rotate object";
    EXPECT_EQ(RecordOf(*b), bytes);
    EXPECT_EQ(b->DibObject(), Scene.GetDib(pic));
    EXPECT_EQ(b->Angle(), 0) << "a loaded object starts at angle 0";
    EXPECT_EQ(b->ScaleX(), 1);
    EXPECT_EQ(b->ScaleY(), 1);
    EXPECT_FLOAT_EQ(b->DAngle(), -7.5f);
    EXPECT_FLOAT_EQ(b->OScaleY(), 0.25f);
    EXPECT_FLOAT_EQ(b->DScaleY(), -0.1f);
    EXPECT_FLOAT_EQ(b->MaxScaleY(), 5) << "exactly 5 is no percentage";
    // The four stored numbers are two corners, not a position and a size: 10,20,600,380 is 590
    // wide and 360 high.
    EXPECT_EQ(b->Region(), QRectF(QPointF(10, 20), QPointF(600, 380)));
    EXPECT_TRUE(b->Return());
    EXPECT_TRUE(b->Rocking());
    EXPECT_FLOAT_EQ(b->MinAngle(), -45);
    EXPECT_EQ(b->CenterPos(), QPointF(0.5, 0.1));
    EXPECT_TRUE(b->TransChilds());
}

// Reading a record divides a scale value by 100 when it is above 5: 200 becomes 2 and 5.01 becomes
// 0.0501. Exactly 5 stays, and so does a negative step such as -10, since neither is above 5.
TEST_F(ScaleRotateObject, OlderRecordsKeptScalesAsPercentages)
{
    struct Case {
        const char* Key;
        const char* Stored;
        float Loaded;
        // A pointer to the getter, so one loop can read a different setting for each row.
        float (TXQObjScaleRotate::*Read)() const;
    };
    const Case cases[] = {
        {"OScaleX", "10", 0.1f, &TXQObjScaleRotate::OScaleX},
        {"OScaleY", "50", 0.5f, &TXQObjScaleRotate::OScaleY},
        {"MScaleX", "200", 2, &TXQObjScaleRotate::MaxScaleX},
        {"MScaleY", "5.01", 0.0501f, &TXQObjScaleRotate::MaxScaleY},
        {"DScaleX", "5", 5, &TXQObjScaleRotate::DScaleX},
        {"DScaleY", "-10", -10, &TXQObjScaleRotate::DScaleY},
        {"DScaleY", "7", 0.07f, &TXQObjScaleRotate::DScaleY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        TXQObjScaleRotate s;
        s.SetParent(&Scene);
        s.SetPropText(QString::fromLatin1(c.Key), QString::fromLatin1(c.Stored));
        // The object written keeps the large value as set, so the record carries it unconverted
        // and the division can only happen while reading.
        std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, RecordOf(s));
        auto* b = dynamic_cast<TXQObjScaleRotate*>(back.get());
        ASSERT_TRUE(b);
        EXPECT_FLOAT_EQ((b->*c.Read)(), c.Loaded) << c.Stored;
    }
    // Values from the property text alone are taken as they are.
    TXQObjScaleRotate s;
    // The rule belongs to reading records. Applied here, it would turn a 200 typed into the
    // property text into 2.
    s.SetPropText(QStringLiteral("MScaleX"), QStringLiteral("200"));
    EXPECT_EQ(s.MaxScaleX(), 200);
}

// All own settings are changed first, then the copy's whole property text is compared with the
// original's. That covers the base settings as well, and the name is the one line allowed to
// differ.
TEST_F(ScaleRotateObject, NewFromCopiesTheSettingsAndStartsAfresh)
{
    TXQObjScaleRotate* s = Still(33, 44);
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"DAngle", "3"}, {"OScaleX", "0.2"}, {"OScaleY", "0.3"}, {"DScaleX", "0.4"}, {"DScaleY", "0.5"},
             {"MScaleX", "1.5"}, {"MScaleY", "2.5"}, {"DX", "2"}, {"DY", "3"}, {"Region", "1,2,3,4"},
             {"Return", "1"}, {"Rocking", "1"}, {"MinAngle", "-9"}, {"MaxAngle", "9"}, {"CenterX", "0.25"},
             {"CenterY", "0.75"}, {"TransChilds", "1"}})
        s->SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
    // The current angle and scales are running state, not settings, so a copy has to begin at 0
    // and 1 whatever the original shows at that moment.
    s->SetAngle(50);
    s->SetScaleX(3);
    s->SetScaleY(0.5f);
    auto* copy = dynamic_cast<TXQObjScaleRotate*>(Scene.NewFrom(s));
    ASSERT_TRUE(copy);
    QString expected = s->GetPropText();
    expected.replace(QStringLiteral("Name:Wheel\r"), QStringLiteral("Name:Wheel_copy\r"));
    EXPECT_EQ(copy->GetPropText(), expected);
    EXPECT_EQ(copy->Angle(), 0);
    EXPECT_EQ(copy->ScaleX(), 1);
    EXPECT_EQ(copy->ScaleY(), 1);
}

// Unreadable text does not leave the old value in place. DAngle goes from 5 to 0, an origin scale
// from 0.01 to 0.1 and a maximum from 2 to 1, so these fallbacks differ from the values a fresh
// object starts with.
TEST_F(ScaleRotateObject, PropertyTextDefaultsForTextThatIsNoNumber)
{
    struct Case {
        const char* Key;
        float Expected;
        float (TXQObjScaleRotate::*Read)() const;
    };
    const Case cases[] = {
        {"DAngle", 0, &TXQObjScaleRotate::DAngle},     {"OScaleX", 0.1f, &TXQObjScaleRotate::OScaleX},
        {"OScaleY", 0.1f, &TXQObjScaleRotate::OScaleY}, {"DScaleX", 0, &TXQObjScaleRotate::DScaleX},
        {"DScaleY", 0, &TXQObjScaleRotate::DScaleY},   {"MScaleX", 1, &TXQObjScaleRotate::MaxScaleX},
        {"MScaleY", 1, &TXQObjScaleRotate::MaxScaleY}, {"DX", 0, &TXQObjScaleRotate::Dx},
        {"DY", 0, &TXQObjScaleRotate::Dy},             {"MinAngle", 0, &TXQObjScaleRotate::MinAngle},
        {"MaxAngle", 0, &TXQObjScaleRotate::MaxAngle}, {"CenterX", 0.5f, &TXQObjScaleRotate::CenterX},
        {"CenterY", 0.5f, &TXQObjScaleRotate::CenterY},
    };
    for (const Case& c : cases) {
        TXQObjScaleRotate s;
        s.SetPropText(QString::fromLatin1(c.Key), QStringLiteral("x"));
        EXPECT_FLOAT_EQ((s.*c.Read)(), c.Expected) << c.Key;
    }
    TXQObjScaleRotate s;
    s.SetPropText(QStringLiteral("Height"), QStringLiteral("33"));
    EXPECT_EQ(s.Height(), 33) << "other keys reach the base";
}

// Writes each property by number on a new object and reads it back, which shows the limit applied
// on the way in.
TEST_F(ScaleRotateObject, ScriptPropertiesWithTheirLimits)
{
    struct Case {
        uint16_t Id;
        double Write;
        double Read;
    };
    // Ids 35 and 216 are held between 0.01 and 5, and id 37 between 0.05 and 5. Steps such as 39
    // are not limited and keep 9. Id 28 is a flag, so 3 reads back as 1.
    const Case cases[] = {
        {19, -1.5, -1.5},  {20, 2, 2},       {21, 5, 5},          {22, 6, 6},       {23, 7, 7},       {24, 8, 8},
        {28, 3, 1},        {28, 0, 0},       {34, -12, -12},      {35, 0, 0.01},    {35, 9, 5},       {35, 0.5, 0.5},
        {36, -1, 0.01},    {37, 0.01, 0.05}, {37, 6, 5},          {38, 1.5, 1.5},   {39, 9, 9},       {40, -0.5, -0.5},
        {125, 45, 45},     {214, -30, -30},  {215, 60, 60},       {216, 0.001, 0.01}, {216, 9, 5},    {217, 2.5, 2.5},
        {218, 1, 1},       {355, 0, 0},      {356, 0.9, 0.9},     {411, 1, 1},
    };
    for (const Case& c : cases) {
        TXQObjScaleRotate s;
        s.SetValue(c.Id, c.Write, QString(), nullptr);
        // Both sides are narrowed to float, because a value such as 0.01 differs slightly between
        // float and double.
        EXPECT_FLOAT_EQ(float(Number(s, c.Id)), float(c.Read)) << "id " << c.Id << " written with " << c.Write;
    }
    // Scale sets both axes through the common limits, and reads as the base reads it.
    TXQObjScaleRotate s;
    s.SetValue(52, 7, QString(), nullptr);
    // 7 is cut to 5 on both axes by the one write.
    EXPECT_EQ(s.ScaleX(), 5);
    EXPECT_EQ(s.ScaleY(), 5);
    EXPECT_EQ(Number(s, 52), 0);

    TPropertyList list, base;
    s.GetPropsToList(list);
    // The qualified call runs the base version on the same object, so its length tells where this
    // class's own entries begin. Their order is part of the check.
    s.TXQObjBase::GetPropsToList(base);
    ASSERT_EQ(list.size(), base.size() + 24);
    std::vector<int> own;
    for (size_t i = base.size(); i < list.size(); ++i) own.push_back(list[i].Id);
    EXPECT_EQ(own, (std::vector<int>{125, 34, 35, 36, 37, 38, 39, 40, 216, 217, 52, 19, 20, 28, 218, 214, 215, 21, 22,
                                     23, 24, 355, 356, 411}));
}

// Each event stands for one run of the macro. The four come from the first SetAngle, the two
// SetScaleX calls and the combined scale, which changes both axes but runs the macro once.
TEST_F(ScaleRotateObject, SettersRunOnTransform)
{
    TXQObjScaleRotate* s = Still();
    Macro(s->macroOnTransform, "RaiseEvent THIS 26, 0");
    Play();
    s->SetAngle(10);
    s->SetAngle(10); // the same angle: nothing
    s->SetScaleX(1);
    s->SetScaleX(1); // scales act also when unchanged
    s->SetValue(52, 2, QString(), nullptr);
    s->SetCenterX(0.2f); // a centre change runs nothing
    s->SetOScaleX(0.5f);
    EXPECT_EQ(TakeEvents(), (TEvents{{26, 0}, {26, 0}, {26, 0}, {26, 0}}));
    // Spinning runs it every frame; a pulse alone does not.
    s->SetDAngle(5);
    // TakeEvents emptied the list before, so the three events belong to these three frames.
    Step(3);
    EXPECT_EQ(TakeEvents().size(), 3u);
    s->SetDAngle(0);
    s->SetDScaleX(0.1f);
    Step(3);
    EXPECT_EQ(TakeEvents(), TEvents{});
}

// Runs one axis frame by frame and records both the scale and the frames in which OnEnd ran. Steps
// of a half and a quarter are exact in binary, so the lists can be compared for equality.
TEST_F(ScaleRotateObject, PulseFrameByFrame)
{
    struct Case {
        const char* Name;
        float Start, Step, Origin, Maximum;
        bool Return;
        std::vector<float> Scales;
        std::vector<int> EndFrames; // 1-based frames in which OnEnd ran
    };
    // Landing on a limit is still inside. In the first row 2 stays, and the next step to 2.5 jumps
    // to 0.5 and runs OnEnd in frame 3. With Return the scale goes one step past, to 2.5 and later
    // to 0, then turns and runs no macro. A negative step that would reach 0.25 jumps to 2
    // instead.
    const Case cases[] = {
        {"jump back to the origin", 1, 0.5f, 0.5f, 2, false, {1.5f, 2, 0.5f, 1, 1.5f, 2, 0.5f}, {3, 7}},
        {"turn at the maximum", 1, 0.5f, 0.5f, 2, true, {1.5f, 2, 2.5f, 2, 1.5f, 1, 0.5f, 0, 0.5f}, {}},
        {"shrinking jumps to the maximum", 1, -0.25f, 0.5f, 2, false, {0.75f, 0.5f, 2, 1.75f}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TXQObjScaleRotate* s = Still();
        s->SetScaleX(c.Start);
        s->SetDScaleX(c.Step);
        s->SetOScaleX(c.Origin);
        s->SetMaxScaleX(c.Maximum);
        s->SetReturn(c.Return);
        Macro(s->macroOnEnd, "RaiseEvent THIS 3, 0");
        Play();
        std::vector<float> scales;
        std::vector<int> ends;
        for (size_t i = 0; i < c.Scales.size(); ++i) {
            Step();
            scales.push_back(s->ScaleX());
            // The events are taken after every frame, which ties each one to the frame that raised
            // it. The index counts from 0 and the table from 1.
            if (!TakeEvents().empty()) ends.push_back(int(i) + 1);
            EXPECT_EQ(s->ScaleY(), 1) << "the other axis has no step";
        }
        EXPECT_EQ(scales, c.Scales);
        EXPECT_EQ(ends, c.EndFrames);
        Reset();
    }
}

// The axes run independently. In frame 2 y would reach 3 and jumps to 0.5 while x arrives at 2; in
// frame 3 x jumps and y goes on to 1.5. Each of these frames yields a single event.
TEST_F(ScaleRotateObject, BothAxesPulseAndOneOnEndCoversBoth)
{
    TXQObjScaleRotate* s = Still();
    s->SetDScaleX(0.5f);
    s->SetDScaleY(1);
    s->SetOScaleX(0.5f);
    s->SetOScaleY(0.5f);
    s->SetMaxScaleX(2);
    s->SetMaxScaleY(2);
    Macro(s->macroOnEnd, "RaiseEvent THIS 3, 0");
    Play();
    Step();
    EXPECT_EQ(s->ScaleX(), 1.5f);
    EXPECT_EQ(s->ScaleY(), 2);
    Step();
    EXPECT_EQ(s->ScaleX(), 2);
    EXPECT_EQ(s->ScaleY(), 0.5f);
    // This also covers frame 1, whose events had not been taken: y landed exactly on its maximum
    // of 2 there and ran nothing.
    EXPECT_EQ(TakeEvents(), (TEvents{{3, 0}}));
    Step();
    EXPECT_EQ(s->ScaleX(), 0.5f);
    EXPECT_EQ(s->ScaleY(), 1.5f);
    EXPECT_EQ(TakeEvents(), (TEvents{{3, 0}}));
}

// Rocking turns the spin back at a limit, while a plain spin ignores the limits and passes 80
// although the maximum is 5.
TEST_F(ScaleRotateObject, SpinAndRockingFrameByFrame)
{
    struct Case {
        const char* Name;
        float Step, Min, Max;
        bool Rocking;
        std::vector<float> Angles;
    };
    // Reaching the upper limit already turns the spin: 50 is followed by 45, with no step beyond.
    // On the way down 10, 5 and 0 are passed although the lower limit is 10, and the turn comes at
    // -5. Where both limits are 3 there is no range to swing in, so the angle simply grows.
    const Case cases[] = {
        // Only a negative angle is compared with the lower limit.
        {"limits 10 and 50", 5, 10, 50, true,
         {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 45, 40, 35, 30, 25, 20, 15, 10, 5, 0, -5, 0, 5}},
        {"defaults", 5, -5, 5, true, {5, 0, -5, 0, 5, 0}},
        {"no room: rocking off", 5, 3, 3, true, {5, 10, 15}},
        {"plain spin", 20, -5, 5, false, {20, 40, 60, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TXQObjScaleRotate* s = Still();
        s->SetDAngle(c.Step);
        s->SetMinAngle(c.Min);
        s->SetMaxAngle(c.Max);
        s->SetRocking(c.Rocking);
        Play();
        std::vector<float> angles;
        for (size_t i = 0; i < c.Angles.size(); ++i) {
            Step();
            angles.push_back(s->Angle());
        }
        EXPECT_EQ(angles, c.Angles);
        Reset();
    }
}

// Uses a region from (10, 20) to (100, 80) and compares position and step after every frame,
// because turning shows in the sign of the step as well.
TEST_F(ScaleRotateObject, DriftWrapsOrTurnsAtTheRegion)
{
    struct Frame {
        float X, Y, Dx, Dy;
    };
    struct Case {
        const char* Name;
        float X, Y, Dx, Dy;
        bool Return;
        std::vector<Frame> Frames;
    };
    // The position itself is compared with the region, not the edges of the 40-pixel picture, so x
    // 99 is still inside. 99 + 4 = 103 is out and goes to 10. With Return, 98 + 4 = 102 is kept
    // and only the step changes sign, which brings it back to 98.
    const Case cases[] = {
        {"wrap right to left", 95, 50, 4, 0, false, {{99, 50, 4, 0}, {10, 50, 4, 0}, {14, 50, 4, 0}}},
        {"wrap left to right", 12, 50, -4, 0, false, {{100, 50, -4, 0}, {96, 50, -4, 0}}},
        {"wrap bottom to top and top to bottom", 50, 78, 0, 3, false, {{50, 20, 0, 3}}},
        {"wrap top", 50, 21, 0, -3, false, {{50, 80, 0, -3}}},
        {"turn: one step outside", 98, 50, 4, 0, true, {{102, 50, -4, 0}, {98, 50, -4, 0}}},
        {"turn at the bottom", 50, 79, 2, 3, true, {{52, 82, 2, -3}, {54, 79, 2, -3}}},
        {"exactly on the edge stays", 96, 50, 4, 0, false, {{100, 50, 4, 0}, {10, 50, 4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TXQObjScaleRotate* s = Still(c.X, c.Y);
        s->SetRegion(QRectF(QPointF(10, 20), QPointF(100, 80)));
        s->SetDx(c.Dx);
        s->SetDy(c.Dy);
        s->SetReturn(c.Return);
        // Both macros are attached, so the comparison with a single event 2 shows that OnMove ran
        // once and that crossing an edge did not run OnCollide.
        Macro(s->macroOnMove, "RaiseEvent THIS 2, 0");
        Macro(s->macroOnCollide, "RaiseEvent THIS 6, 0");
        Play();
        for (size_t i = 0; i < c.Frames.size(); ++i) {
            SCOPED_TRACE(i);
            Step();
            const Frame& f = c.Frames[i];
            EXPECT_FLOAT_EQ(s->XPos(), f.X);
            EXPECT_FLOAT_EQ(s->YPos(), f.Y);
            EXPECT_FLOAT_EQ(s->Dx(), f.Dx);
            EXPECT_FLOAT_EQ(s->Dy(), f.Dy);
            EXPECT_EQ(TakeEvents(), (TEvents{{2, 0}})) << "OnMove every frame, no edge event";
        }
        Reset();
    }
}

TEST_F(ScaleRotateObject, ParentMovedItSoItSkipsItsDrift)
{
    TXQObjScaleRotate* s = Still(50, 50);
    s->SetDx(2);
    s->SetDAngle(5);
    Play();
    // Set after Play and directly before the frame, since one frame uses the flag up. The
    // following frame drifts again, from 50 to 52.
    s->FParentSetPos = true;
    Step();
    EXPECT_EQ(s->XPos(), 50) << "no drift in that frame";
    EXPECT_EQ(s->Angle(), 5) << "but it still spins";
    EXPECT_FALSE(s->FParentSetPos);
    Step();
    EXPECT_EQ(s->XPos(), 52);
}

// Uses Place instead of Still, so both objects keep the default steps. The busy one is the
// control: it proves that two frames would have changed the idle one.
TEST_F(ScaleRotateObject, InactiveObjectsStandStill)
{
    TXQObjScaleRotate* idle = Place<TXQObjScaleRotate>(Picture(Halves(40, 20)), QStringLiteral("Idle"), 50, 50);
    idle->SetActive(false);
    TXQObjScaleRotate* busy = Place<TXQObjScaleRotate>(Picture(Halves(40, 20)), QStringLiteral("Busy"), 50, 50);
    Play();
    Step(2);
    EXPECT_EQ(idle->Angle(), 0);
    EXPECT_EQ(idle->ScaleX(), 1);
    EXPECT_EQ(idle->XPos(), 50);
    // A fresh object spins by 5, pulses by 0.1 and drifts by (1, 1).
    EXPECT_EQ(busy->Angle(), 10);
    // Adding 0.1 twice in float need not give exactly 1.2, hence the tolerant comparison.
    EXPECT_FLOAT_EQ(busy->ScaleX(), 1.2f);
    EXPECT_EQ(busy->XPos(), 52);
    EXPECT_EQ(busy->YPos(), 52);
}

// Scrolling moves an unlocked object and its region by the same amount, so its distance to the
// edges stays the same. Without that, the object would wrap at a different spot of the scrolled
// scene. A locked object keeps both.
TEST_F(ScaleRotateObject, ScrollingCarriesTheRegionUnlessLocked)
{
    TXQObjScaleRotate* free = Still(50, 60);
    TXQObjScaleRotate* locked = Still(50, 60);
    locked->SetLocked(true);
    const QRectF region(QPointF(0, 0), QPointF(640, 400));
    Scene.ChangePosition(QPointF(-10, 4));
    EXPECT_EQ(free->XPos(), 40);
    EXPECT_EQ(free->YPos(), 64);
    EXPECT_EQ(free->Region(), region.translated(-10, 4));
    EXPECT_EQ(locked->YPos(), 60);
    EXPECT_EQ(locked->Region(), region);
}

TEST_F(ScaleRotateObject, DrawsThePictureScaledAndTurnedAboutItsCentre)
{
    // 40 x 20 at (100, 100), centre (120, 110).
    struct Probe {
        int X, Y;
        TTone Tone;
    };
    struct Case {
        const char* Name;
        float Sx, Sy, Angle;
        int FlipX;
        std::vector<Probe> Probes;
    };
    // At double size the picture spans x 80 to 160 and y 90 to 130. At half width it spans x 110
    // to 130. Turned by 90 degrees, the 80 x 20 shape spans x 110 to 130 and y 70 to 150, with the
    // red left half on top, so the turn is clockwise. Mirroring swaps the colours and leaves the
    // outline.
    const Case cases[] = {
        {"double size", 2, 2, 0, 1, {{85, 110, TTone::Red}, {155, 110, TTone::Blue}, {75, 110, TTone::Clear},
                                     {110, 92, TTone::Red}, {118, 88, TTone::Clear}}},
        {"half width", 0.5f, 1, 0, 1, {{112, 110, TTone::Red}, {128, 110, TTone::Blue}, {105, 110, TTone::Clear}}},
        {"wide and turned", 2, 1, 90, 1, {{120, 75, TTone::Red}, {120, 145, TTone::Blue}, {105, 110, TTone::Clear}}},
        {"mirrored", 2, 2, 0, -1, {{85, 110, TTone::Blue}, {155, 110, TTone::Red}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TXQObjScaleRotate* s = Still();
        s->SetScaleX(c.Sx);
        s->SetScaleY(c.Sy);
        s->SetAngle(c.Angle);
        s->SetFlipX(c.FlipX);
        const QImage img = Render();
        for (const Probe& p : c.Probes) EXPECT_EQ(ToneAt(img, p.X, p.Y), p.Tone) << p.X << "," << p.Y;
        Reset();
    }
}

// Scaling works about the centre (120, 110), so at scale 2 the bounds start at x 80 and y 90, left
// of and above the position (100, 100).
TEST_F(ScaleRotateObject, BoundsAndHitTestsFollowScaleAndRotation)
{
    TXQObjScaleRotate* s = Still();
    s->SetScale(2);
    QRectF r = s->LocalRect();
    EXPECT_NEAR(r.left(), 80, 1e-3);
    EXPECT_NEAR(r.top(), 90, 1e-3);
    EXPECT_NEAR(r.width(), 80, 1e-3);
    EXPECT_NEAR(r.height(), 40, 1e-3);
    struct Probe {
        float X, Y;
        bool Inside;
    };
    const Probe probes[] = {{82, 110, true}, {158, 128, true}, {78, 110, false}, {120, 132, false}};
    for (const Probe& p : probes) EXPECT_EQ(s->PtInObject(p.X, p.Y), p.Inside) << p.X << "," << p.Y;
    // Relative to (100, 100) this is the point (82, 110). It lies left of the unscaled picture, so
    // the test also proves that negative offsets are accepted.
    EXPECT_TRUE(s->IsSolidAt(-18, 10)) << "relative to the position";
    s->SetAngle(90);
    // Turned upright, the 80 x 40 shape covers x 100 to 140 and y 70 to 150. That takes in (120,
    // 75) and leaves out (82, 110), which was inside before.
    EXPECT_TRUE(s->PtInObject(120, 75));
    EXPECT_FALSE(s->PtInObject(82, 110));

    // The pulse keeps the bounds up to date, so culling sees the grown picture.
    s->SetAngle(0);
    s->SetScale(1);
    // One frame takes the x scale from 1 to 2, so the width must be 80 right after the step, with
    // no drawing in between to refresh it.
    s->SetDScaleX(1);
    s->SetMaxScaleX(5);
    Play();
    Step();
    r = s->LocalRect();
    EXPECT_NEAR(r.width(), 80, 1e-3);
    EXPECT_NEAR(r.left(), 80, 1e-3);
}

TEST_F(ScaleRotateObject, APathStepReplacesTheDriftAndMovedStillRuns)
{
    TXQObjScaleRotate* s = Still(0, 0);
    s->SetDx(5);
    Macro(s->macroOnMove, "RaiseEvent THIS 2, 0");
    // The path runs from (10, 10) to (20, 10) at one pixel a frame, so two frames end at x 12. The
    // drift of 5 would have given 10 from the start at 0, and y would have stayed 0.
    s->PathObject()->CreateLinear(10, 10, 20, 10, 1);
    s->StartPathMoving();
    Play();
    Step(2);
    EXPECT_EQ(s->XPos(), 12);
    EXPECT_EQ(s->YPos(), 10);
    EXPECT_EQ(TakeEvents(), (TEvents{{2, 0}, {2, 0}}));
}

// The child is tied to its parent by name, so it has to match the name Still gives. Its 10 x 10
// picture at (200, 100) makes the parent's centre (120 - 200) / 10 = -8 and (110 - 100) / 10 = 1
// in fractions of the child's size.
TEST_F(ScaleRotateObject, ChildrenTakeScaleAndRotation)
{
    TXQObjScaleRotate* s = Still(100, 100);
    s->SetAngle(20);
    s->SetTransChilds(true);
    auto* child = Place<TXQObjSprite>(Picture(MakeStrip(1, 10, 10)), QStringLiteral("Child"), 200, 100);
    child->SetParentObjName(QStringLiteral("Wheel"));
    Play();
    EXPECT_EQ(child->CenterPos(), QPointF(-8, 1)) << "the parent's centre (120, 110) in the child's fractions";
    EXPECT_EQ(child->Angle(), 0) << "before play only the centres are handed on";
    // From here on the changes happen during play and are passed to the child at once, without a
    // frame in between. The child takes the parent's full angle of 45, not the 25 by which it
    // changed.
    s->SetScaleX(2);
    EXPECT_FLOAT_EQ(child->ScaleX(), 2);
    s->SetAngle(45);
    EXPECT_FLOAT_EQ(child->Angle(), 45);
}
