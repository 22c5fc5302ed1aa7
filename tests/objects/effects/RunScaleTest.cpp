// The running-scale object: its record through the scene's factory byte for byte, every
// property-text key and script property, copies, the run along its track frame by frame (wraps,
// cross resets, scales), the per-frame conditions and the scaled drawing probed by pixels.
#include "objects/ObjectRecords.h"
#include "objects/effects/RunFixture.h"
#include "objects/effects/RunScale.h"

#include "core/Stream.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/FormulaRandom.h"
#include "scripting/Macros.h"
#include "kinds/KindList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// The lines this class adds at the end of its property text, each closed by a carriage return.
// They come in the order Settings returns its values, so the two can be read side by side; a
// change of key order breaks both the comparison here and the stored record.
const char* const FreshLines = "Orient:1\rFromX:160\rFromY:120\rDX:-2\rDY:1\rMinScale:10\rMaxScale:100\rScale:10\r"
                               "ToX:0\rToY:240\rRandom:0\rReverse:0\r";

// The twelve settings, for comparing two objects.
std::vector<int> Settings(const TXQObjRunScale& o)
{
    return {o.Orient(),   o.FromX(),    o.FromY(), o.Dx(), o.Dy(),       o.MinScale(),
            o.MaxScale(), o.Scale(),    o.ToX(),   o.ToY(), o.IsRandom(), o.Reverse()};
}

// Gives each test its own scene holding one picture. Objects from Place belong to the test through
// a unique_ptr and refer to the scene by pointer. As locals of the test body they are destroyed
// before the fixture and its Scene.
class RunScale : public testing::Test {
protected:
    void SetUp() override
    {
        // ReadRecord builds objects by their type number, so the kinds have to be registered
        // before a record is read. The picture is one flat colour, index 3, which the drawing test
        // reads back as the letter D.
        RegisterSceneObjectKinds();
        Pic = Scene.AddDib(Picture(20, 20, [](int, int) { return IndexColour(3); }), QStringLiteral("bird"));
    }
    // An object in the scene with the picture, at (X, Y).
    std::unique_ptr<TXQObjRunScale> Place(float X, float Y)
    {
        // The object gets its parent and picture here but is not handed to the scene's own list.
        // The picture is set directly, so a test can draw or copy the object without first calling
        // Action to fetch it. The position goes straight into the fields.
        auto obj = std::make_unique<TXQObjRunScale>();
        obj->SetParent(&Scene);
        obj->SetID(int16_t(Pic));
        obj->SetDibObject(Scene.GetDib(Pic));
        obj->Fx = X;
        obj->Fy = Y;
        return obj;
    }

    TXQScene Scene;
    // The picture's number in the scene, filled in by SetUp. Objects store it as their ID, and it
    // is the first value in their record.
    int Pic = -1;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Stored and scripted forms

TEST_F(RunScale, FreshObject)
{
    TXQObjRunScale obj;
    EXPECT_EQ(obj.Style(), 20);
    EXPECT_TRUE(obj.IsDrawingObject());
    EXPECT_EQ(Settings(obj), (std::vector<int>{1, 160, 120, -2, 1, 10, 100, 10, 0, 240, 0, 0}));
    // Checking the end of the text proves two things: the twelve lines follow directly after the
    // last base line, and nothing is written behind them.
    const QString text = obj.GetPropText();
    EXPECT_TRUE(text.endsWith(QStringLiteral("FloatID:0\r") + QLatin1String(FreshLines))) << text.toStdString();
}

// Gives all twelve settings values that differ from the defaults, so a setting lost on the way
// would come back as its default and show. Negative values and a minimum above the maximum are
// included because the record has to keep them unchanged.
TEST_F(RunScale, RecordRoundTripsThroughTheFactory)
{
    auto obj = Place(30, 40);
    obj->SetObjName(QStringLiteral("Chim én"));
    obj->SetOrient(0);
    obj->SetFromX(1300);
    obj->SetFromY(95);
    obj->SetDx(-3);
    obj->SetDy(0);
    obj->SetMinScale(40);
    obj->SetMaxScale(-100);
    obj->SetScale(77);
    obj->SetToX(-60);
    obj->SetToY(140);
    obj->SetIsRandom(true);
    obj->SetReverse(true);
    // Settings does not cover macros; this one is checked through the byte comparison further
    // down. The assertion stops the test if the text fails to parse, as the record would then hold
    // no macro to compare.
    obj->macroOnMove = ParseMacroText(QStringLiteral("Show Sun"), false);
    ASSERT_TRUE(obj->macroOnMove);

    const QByteArray bytes = RecordOf(*obj);
    // Walks the record by hand, so the order and width of its leading fields are pinned down
    // independently of the reading code. The reads must stay in this order because each one moves
    // the reader on.
    TByteReader r(bytes);
    EXPECT_EQ(r.Get<int16_t>(), Pic);
    EXPECT_EQ(r.Get<uint8_t>(), 20);
    EXPECT_EQ(r.Get<uint16_t>(), 1);
    r.Get<uint8_t>();
    // This block is stored behind its own 16-bit byte count, so it can be skipped without knowing
    // what it holds. The next count then has to equal all the bytes that are left.
    ASSERT_TRUE(r.Skip(r.Get<uint16_t>()));
    const uint16_t length = r.Get<uint16_t>();
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), length) << "no class data after the property text";
    EXPECT_TRUE(bytes.contains("\rOrient:0\rFromX:1300\rFromY:95\rDX:-3\rDY:0\rMinScale:40\rMaxScale:-100\rScale:77\r"
                               "ToX:-60\rToY:140\rRandom:1\rReverse:1\r"));

    auto back = ReadRecord(Scene, bytes);
    ASSERT_TRUE(back);
    // The cast succeeds only if the factory built the derived class. A plain base object would
    // carry the same name and picture but none of the twelve settings.
    auto* run = dynamic_cast<TXQObjRunScale*>(back.get());
    ASSERT_TRUE(run);
    EXPECT_EQ(run->Style(), 20);
    EXPECT_EQ(run->DibObject(), Scene.GetDib(Pic));
    EXPECT_EQ(Settings(*run), Settings(*obj));
    // Writing the loaded object again has to give identical bytes, which also covers what Settings
    // leaves out, such as the name and the macro.
    EXPECT_EQ(RecordOf(*run), bytes);

    const TSceneObjectKind* kind = FindSceneObjectKind(20);
    ASSERT_TRUE(kind);
    EXPECT_STREQ(kind->ClassName, "TXQObjRunScale");
    EXPECT_TRUE(kind->ReceivesPicture);
}

// Sets one key on an otherwise untouched object and looks at one setting, so a key that is not
// recognised shows up as the unchanged default.
TEST_F(RunScale, PropertyTextKeys)
{
    struct Case {
        const char* Key;
        const char* Value;
        int Index; // into Settings
        int Expected;
    };
    // Numbers outside a field's range stop at its limit: Orient 300 gives 255, DX 70000 gives
    // 32767. Text that is no whole number gives 0, as with FromY 1.5. For the flags, "yes" is on
    // and "05" is off. Keys are case-sensitive, so "dx" leaves -2, and CurrentScale is a script
    // name that the property text does not know, so the scale stays 10.
    const Case cases[] = {
        {"Orient", "0", 0, 0},        {"Orient", "7", 0, 7},          {"Orient", "300", 0, 255},
        {"Orient", "-1", 0, 0},       {"Orient", "up", 0, 0},         {"FromX", "-5", 1, -5},
        {"FromY", "2147483647", 2, 2147483647},                       {"FromY", "1.5", 2, 0},
        {"DX", "7", 3, 7},            {"DX", "70000", 3, 32767},      {"DY", "-40000", 4, -32768},
        {"DY", "", 4, 0},             {"MinScale", "25", 5, 25},      {"MaxScale", "250", 6, 250},
        {"Scale", "33", 7, 33},       {"ToX", "640", 8, 640},         {"ToY", "-9", 9, -9},
        {"Random", "1", 10, 1},       {"Random", "yes", 10, 1},       {"Random", "0", 10, 0},
        {"Reverse", "1", 11, 1},      {"Reverse", "05", 11, 0},       {"dx", "7", 3, -2},
        {"CurrentScale", "50", 7, 10},
    };
    for (const Case& c : cases) {
        TXQObjRunScale obj;
        obj.SetPropText(QString::fromLatin1(c.Key), QString::fromLatin1(c.Value));
        EXPECT_EQ(Settings(obj)[size_t(c.Index)], c.Expected) << c.Key << ":" << c.Value;
    }
    TXQObjRunScale obj;
    obj.SetPropText(QStringLiteral("Name"), QStringLiteral("Bird"));
    EXPECT_EQ(obj.ObjName(), QStringLiteral("Bird")) << "other keys reach the base class";
}

// Writes a number through the script interface, then checks it twice: through the accessors and by
// reading the same property back.
TEST_F(RunScale, ScriptProperties)
{
    struct Case {
        uint16_t Id;
        double Set;
        int Index; // into Settings
        int Expected;
    };
    // Fractions are rounded to the nearest whole number with halves going to the even one: 12.5
    // gives 12, 13.5 gives 14 and -2.5 gives -2. DX stops at 32767. The flags do not round but
    // test for non-zero, so 0.3 turns Reverse on where rounding would have given 0.
    const Case cases[] = {
        {17, 12.5, 1, 12},  {17, 13.5, 1, 14},  {41, -3.2, 8, -3},    {19, 4.6, 3, 5},     {19, 1e9, 3, 32767},
        {18, 99, 2, 99},    {42, 480, 9, 480},  {20, -2.5, 4, -2},    {57, 20, 5, 20},     {58, 150.4, 6, 150},
        {59, 42, 7, 42},    {60, 1, 11, 1},     {60, 0.3, 11, 1},     {60, 0, 11, 0},      {29, -1, 10, 1},
        {29, 0, 10, 0},     {213, 0, 0, 0},     {213, 1.4, 0, 1},     {213, 2, 0, 2},
    };
    for (const Case& c : cases) {
        TXQObjRunScale obj;
        obj.SetReverse(true); // so that writing 0 shows
        obj.SetIsRandom(true);
        obj.SetValue(c.Id, c.Set, QString(), nullptr);
        const std::string what = std::to_string(c.Id) + " := " + std::to_string(c.Set);
        EXPECT_EQ(Settings(obj)[size_t(c.Index)], c.Expected) << what;
        // Starting values that no case expects, so the checks fail if GetValue leaves its outputs
        // untouched. For a number it must also empty the string.
        double v = -99;
        QString s = QStringLiteral("x");
        TObject* o = nullptr;
        EXPECT_EQ(obj.GetValue(c.Id, v, s, o), TXQObjBase::vkNumber) << what;
        EXPECT_EQ(v, c.Expected) << what;
        EXPECT_TRUE(s.isEmpty()) << what;
    }

    // Listed after the base numbers in this order; Orientation is not listed.
    TXQObjBase base;
    // The expected list is built with the same helper from plain numbers, which proves the order
    // but not the names. The names after the base part are therefore compared separately; number
    // 59 is CurrentScale here although its text key is Scale.
    TPropertyList expected;
    base.GetPropsToList(expected);
    const size_t baseCount = expected.size();
    for (int id : {17, 41, 19, 18, 42, 20, 57, 58, 59, 60, 29}) AddPropertyToList(expected, id);
    TXQObjRunScale obj;
    TPropertyList got;
    obj.GetPropsToList(got);
    EXPECT_EQ(got, expected);
    std::vector<QString> names;
    for (size_t i = baseCount; i < got.size(); ++i) names.push_back(got[i].Name);
    EXPECT_EQ(names, (std::vector<QString>{"FromX", "ToX", "DX", "FromY", "ToY", "DY", "MinScale", "MaxScale",
                                           "CurrentScale", "Reverse", "Random"}));
}

// The numeric settings get values that all differ, 11 to 19 with Dy negative, so a copy that mixed
// up two fields would be noticed as well as one that skipped a field.
TEST_F(RunScale, CopiesTakeEveryField)
{
    auto obj = Place(5, 6);
    obj->SetObjName(QStringLiteral("Bird"));
    obj->SetOrient(3);
    obj->SetFromX(11);
    obj->SetFromY(12);
    obj->SetDx(13);
    obj->SetDy(-14);
    obj->SetMinScale(15);
    obj->SetMaxScale(16);
    obj->SetScale(17);
    obj->SetToX(18);
    obj->SetToY(19);
    obj->SetIsRandom(true);
    obj->SetReverse(true);
    std::unique_ptr<TXQObjBase> copy = Scene.CreateNewFrom(obj.get());
    auto* run = dynamic_cast<TXQObjRunScale*>(copy.get());
    ASSERT_TRUE(run);
    EXPECT_EQ(run->ObjName(), QStringLiteral("Bird_copy"));
    EXPECT_EQ(run->Style(), 20);
    EXPECT_EQ(Settings(*run), Settings(*obj));
    EXPECT_EQ(run->XPos(), 5);
    EXPECT_EQ(run->DibObject(), obj->DibObject());
}

// ---------------------------------------------------------------------------------------------
// The run frame by frame

struct TStep {
    // Counted in calls of Action since the start of the run. Steps have to be listed in rising
    // order, because RunAndCheck moves forward only and would compare an earlier frame with a
    // later state.
    int Frame;
    float X, Y;
    int Scale;
};

// Runs Obj frame by frame and checks the listed frames.
void RunAndCheck(TXQObjRunScale& Obj, const std::vector<TStep>& Steps, const std::string& What)
{
    // The frame counter lives across the steps, so the frames between two entries are run without
    // being checked. Positions are compared exactly, which works because these tracks use
    // whole-number steps.
    int frame = 0;
    for (const TStep& s : Steps) {
        while (frame < s.Frame) {
            Obj.Action(nullptr);
            ++frame;
        }
        EXPECT_EQ(Obj.XPos(), s.X) << What << ", frame " << s.Frame;
        EXPECT_EQ(Obj.YPos(), s.Y) << What << ", frame " << s.Frame;
        EXPECT_EQ(Obj.Scale(), s.Scale) << What << ", frame " << s.Frame;
    }
}

TEST_F(RunScale, DefaultTrackFrameByFrame)
{
    // One pixel down and two to the left a frame; 0.75 percent more per pixel from the start,
    // kept whole (halves to the even neighbour); at 241 back to 120 and x 160.
    auto obj = Place(160, 120);
    // Frames 2, 6 and 10 are picked for their halves: 10 + 2 * 0.75 = 11.5 becomes 12, 14.5
    // becomes 14 and 17.5 becomes 18. Frame 120 stands exactly on the end, y 240, and does not
    // wrap yet; frame 121 would be at 241 and does.
    RunAndCheck(*obj,
                {{1, 158, 121, 11},
                 {2, 156, 122, 12},
                 {6, 148, 126, 14},
                 {10, 140, 130, 18},
                 {119, -78, 239, 99},
                 {120, -80, 240, 100},
                 {121, 160, 120, 10},
                 {122, 158, 121, 11}},
                "defaults");
}

// Setup runs after the object is placed, so each case begins at its own X and Y with the changed
// track. Starting x away from FromX makes the cross reset at a wrap visible.
TEST_F(RunScale, TrackVariantsFrameByFrame)
{
    struct Case {
        const char* What;
        std::function<void(TXQObjRunScale&)> Setup;
        float X, Y;
        std::vector<TStep> Steps;
    };
    const Case cases[] = {
        {"climbing: below the start it jumps to the end and shrinks back",
         [](TXQObjRunScale& o) {
             // The first step to 119 leaves the track at its start, so y jumps to 240 and x from
             // 50 to 160. One pixel up the scale is 10 + 119 * 0.75 = 99.25, kept as 99. At y 120
             // the object is still on the track and wraps one frame later.
             o.SetDx(0);
             o.SetDy(-1);
         },
         50, 120, {{1, 160, 240, 100}, {2, 160, 239, 99}, {120, 160, 121, 11}, {121, 160, 120, 10}, {122, 160, 240, 100}}},
        {"reversed: 100 at the start, 10 at the end",
         [](TXQObjRunScale& o) {
             // The same 0.75 a pixel is taken off from 100: 99.25 after one pixel gives 99, and
             // 120 pixels bring it down to 10.
             o.SetReverse(true);
             o.SetDx(0);
         },
         0, 120, {{1, 0, 121, 99}, {120, 0, 240, 10}, {121, 160, 120, 100}}},
        {"minimum above maximum: the difference is added",
         [](TXQObjRunScale& o) {
             // The 90 between the two values is added to the minimum: 100.75 gives 101 after one
             // pixel and 190 at the end, so the scale grows beyond both settings.
             o.SetMinScale(100);
             o.SetMaxScale(10);
             o.SetDx(0);
         },
         0, 120, {{1, 0, 121, 101}, {120, 0, 240, 190}}},
        {"a track going up",
         [](TXQObjRunScale& o) {
             // Progress is measured from the start whichever way the track points: y 239 is one
             // pixel along, hence 10.75 and 11. Passing 120 upwards leads back to 240.
             o.SetFromY(240);
             o.SetToY(120);
             o.SetDx(0);
             o.SetDy(-1);
         },
         7, 240, {{1, 7, 239, 11}, {120, 7, 120, 100}, {121, 160, 240, 10}}},
        {"start and end on one line: the position stays there",
         [](TXQObjRunScale& o) {
             // The track has no length, so a scale per pixel cannot be worked out by division; the
             // scale stays at the minimum. Every step leaves the line and wraps, which also puts x
             // on FromX.
             o.SetFromY(120);
             o.SetToY(120);
             o.SetDx(0);
         },
         0, 120, {{1, 160, 120, 10}, {2, 160, 120, 10}}},
        {"sideways: runs the whole way to x 640 before it wraps; y takes no part",
         [](TXQObjRunScale& o) {
             // Now x drives scale and wrap: 2 of 640 pixels add about 0.28, which still rounds to
             // 10, and x 320 gives 55. At 642 x returns to 0 and y, which had drifted to 420,
             // returns to FromY.
             o.SetOrient(0);
             o.SetFromX(0);
             o.SetToX(640);
             o.SetFromY(100);
             o.SetDx(2);
             o.SetDy(1);
         },
         0, 100, {{1, 2, 101, 10}, {160, 320, 260, 55}, {320, 640, 420, 100}, {321, 0, 100, 10}}},
        {"any orientation but 1 is sideways",
         [](TXQObjRunScale& o) {
             // Two steps of 5 reach the end at scale 100; the third wraps and sets y from 30 to
             // the default FromY of 120.
             o.SetOrient(2);
             o.SetFromX(0);
             o.SetToX(10);
             o.SetDx(5);
             o.SetDy(0);
         },
         0, 30, {{2, 10, 30, 100}, {3, 0, 120, 10}}},
    };
    for (const Case& c : cases) {
        auto obj = Place(c.X, c.Y);
        c.Setup(*obj);
        RunAndCheck(*obj, c.Steps, c.What);
    }
}

TEST_F(RunScale, RandomCrossCoordinateLiesBetweenZeroAndTheCrossSpan)
{
    // The track's cross ends are 500 and 600: the random x lies in 0 .. 100, not in 500 .. 600.
    auto obj = Place(550, 120);
    // The track is only 120 to 122 long, so a lap takes three frames and 120 frames give 40 wraps.
    // With no cross step, x keeps its random value until the next wrap.
    obj->SetFromX(500);
    obj->SetToX(600);
    obj->SetToY(122);
    obj->SetDx(0);
    obj->SetIsRandom(true);

    // The generator is seeded twice with the same number: first to predict the values, then for
    // the run. The lists agree only if a wrap draws exactly one random number and nothing else in
    // a frame draws any.
    RandSeed(7);
    std::vector<float> expected;
    for (int i = 0; i < 40; ++i) expected.push_back(float(RoundInt(Random() * 100)));

    RandSeed(7);
    std::vector<float> got;
    for (int frame = 0; frame < 40 * 3; ++frame) {
        obj->Action(nullptr);
        if (obj->YPos() == 120) got.push_back(obj->XPos()); // a wrap: 123 went back to 120
    }
    EXPECT_EQ(got, expected);
    for (float x : got) {
        EXPECT_GE(x, 0);
        EXPECT_LE(x, 100);
    }
}

TEST_F(RunScale, StepConditions)
{
    // Declared before the object whose callback holds a reference to it, so it outlives that
    // callback.
    int moves = 0;
    auto obj = Place(160, 120);
    obj->SetOnMoved([&moves](TObject*) { ++moves; });

    // Moved by a parent object this frame: the object skips its own step and clears the flag.
    obj->FParentSetPos = true;
    obj->Action(nullptr);
    EXPECT_FALSE(obj->FParentSetPos);
    EXPECT_EQ(obj->YPos(), 120);
    EXPECT_EQ(moves, 0);

    obj->Action(nullptr);
    EXPECT_EQ(obj->YPos(), 121);
    EXPECT_EQ(moves, 1) << "each step reports its move";

    // No movement: no step and no report.
    obj->SetDx(0);
    obj->SetDy(0);
    obj->Action(nullptr);
    EXPECT_EQ(moves, 1);

    // Inactive: the picture is fetched, nothing moves.
    TXQObjRunScale idle;
    // Built without Place, so it has an ID but no picture yet, and it keeps the default steps. Fy
    // 130 lies inside the default track, so an unwanted step would show as 131.
    idle.SetParent(&Scene);
    idle.SetID(int16_t(Pic));
    idle.Fy = 130;
    idle.SetActive(false);
    idle.Action(nullptr);
    EXPECT_EQ(idle.DibObject(), Scene.GetDib(Pic));
    EXPECT_EQ(idle.YPos(), 130);

    // Hidden: nothing at all.
    TXQObjRunScale hidden;
    hidden.SetParent(&Scene);
    hidden.SetID(int16_t(Pic));
    hidden.Fy = 130;
    hidden.SetVisible(false);
    hidden.Action(nullptr);
    EXPECT_EQ(hidden.DibObject(), nullptr);
    EXPECT_EQ(hidden.YPos(), 130);
}

// A script can put the object beyond its track between two frames. Drawing then brings it back and
// works out the scale from the position, with no call of Action in between. Unlike a wrap in
// Action, x stays at 33 instead of going to FromX.
TEST_F(RunScale, DrawingWrapsAScriptedPositionWithoutResettingTheCross)
{
    auto obj = Place(33, 120);
    obj->SetValue(120, 300, QString(), nullptr); // FY: no move report
    Render(*obj, 4, 4);
    EXPECT_EQ(obj->YPos(), 120);
    EXPECT_EQ(obj->XPos(), 33);
    EXPECT_EQ(obj->Scale(), 10);

    // Inside the track the position stays and the scale follows it: 60 pixels from the start give
    // 10 + 60 * 0.75 = 55.
    obj->SetValue(120, 180, QString(), nullptr);
    Render(*obj, 4, 4);
    EXPECT_EQ(obj->YPos(), 180);
    EXPECT_EQ(obj->Scale(), 55);
}

TEST_F(RunScale, DrawsScaledAboutThePictureCentre)
{
    struct Case {
        int Scale;
        float X, Y;
        std::vector<QPoint> Covered, Empty;
    };
    // The 20 x 20 picture at (10, 10) has its centre at (20, 20).
    const Case cases[] = {
        {50, 10, 10, {{16, 16}, {23, 23}, {20, 16}}, {{13, 20}, {27, 20}, {20, 13}, {20, 27}, {11, 11}}},
        {100, 10, 10, {{11, 11}, {28, 28}}, {{8, 20}, {31, 20}, {20, 8}, {20, 31}}},
        {200, 10, 10, {{1, 1}, {38, 38}}, {{41, 41}, {42, 20}}},
        {100, 10.4f, 9.6f, {{11, 11}, {28, 28}}, {{8, 20}, {31, 20}}}, // positions rounded
    };
    for (const Case& c : cases) {
        auto obj = Place(c.X, c.Y);
        // A track that holds the position, and one scale all along it.
        obj->SetFromX(0);
        // Drawing wraps positions that lie off the track and recomputes the scale, so both have to
        // be held still. The track contains the probed positions, and equal limits leave nothing
        // to add on the way.
        obj->SetToX(100);
        obj->SetFromY(0);
        obj->SetToY(100);
        obj->SetMinScale(c.Scale);
        obj->SetMaxScale(c.Scale);
        const QImage page = Render(*obj, 50, 50);
        for (const QPoint& p : c.Covered)
            EXPECT_EQ(IndexLetter(page.pixel(p)), 'D') << "scale " << c.Scale << " at " << p.x() << "," << p.y();
        for (const QPoint& p : c.Empty)
            EXPECT_EQ(IndexLetter(page.pixel(p)), '.') << "scale " << c.Scale << " at " << p.x() << "," << p.y();
    }

    // Nothing without a picture or while hidden.
    TXQObjRunScale bare;
    // y 120 is the start of the default track, so the missing picture is what keeps the page
    // empty.
    bare.Fx = 0;
    bare.Fy = 120;
    const QImage empty = Render(bare, 10, 10);
    EXPECT_EQ(RowLetters(empty, 5), "..........");
    auto hidden = Place(0, 0);
    // Puts y 0 on the track. If it were visible, the picture would be drawn at 10 percent, about 2
    // pixels wide around (10, 10), which is why row 10 is the one inspected.
    hidden->SetFromY(0);
    hidden->SetVisible(false);
    EXPECT_EQ(RowLetters(Render(*hidden, 40, 40), 10), std::string(40, '.'));
}
