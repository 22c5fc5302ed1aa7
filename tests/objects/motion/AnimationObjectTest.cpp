// The animation object: its record and script properties, runs frame by frame with the OnProcess
// values and percentages, pausing, stopping and re-targeting by scripts, position properties in a
// scrolled scene, and a target that leaves the scene mid-run.
#include "objects/motion/Animation.h"

#include "MotionTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// Drives one animation of a ball's opacity from 0 to 100 and compares logged lines with expected
// ones. SetUp places the objects in the scene and gives the animation macros that log every value
// as "value/percent" and the end as "end". Tests then start it by script or by SetActive, advance
// frames with Step and collect the lines with Take, which also empties the log, so each Take sees
// just what happened since the previous one. With a duration of 5 a frame adds 20, and starting
// already logs "0/0" before any Step.
class AnimationObject : public MotionScene {
protected:
    void SetUp() override
    {
        MotionScene::SetUp();
        Ball = Place<TXQObjBase>("Ball");
        Ball->SetSize(10, 10);
        Box = Place<TXQObjBase>("Box");
        Ani = Place<TXQObjAnimation>("Fade");
        Ani->SetAffectObjName(QStringLiteral("Ball"));
        Ani->SetPropertyName(QStringLiteral("Opacity"));
        // Ids used throughout: 333 duration, 338 start value, 339 stop value, 340 start from
        // current, 239 affected object, 334 property. The span of 100 over 5 frames makes value
        // and percent equal, so one line checks both.
        Ani->SetValue(333, 4, QString(), nullptr); // raised to 5
        Ani->SetValue(338, 0, QString(), nullptr);
        Ani->SetValue(339, 100, QString(), nullptr);
        Ani->macroOnProcess = Macro("Log STR($Value) + '/' + STR($Percent)");
        Ani->macroOnEnd = Macro("Log 'end'");
        // Comes after both macros are assigned, since it works on the lists the object holds at
        // that moment.
        Ani->AnalyzeMacros();
    }
    // Runs a script line with the animation object as THIS.
    void Run(const char* Text)
    {
        // The list lives only for this call. It is analyzed with Ani as its object before it
        // executes, so THIS means the animation; a bar in the text separates statements.
        std::unique_ptr<TMacroList> m = Macro(Text);
        AnalyzeMacroList(&Scene, Ani, m.get());
        m->Execute(Ani, 0);
    }
    static double Read(TXQObjBase* Obj, uint16_t Id) { return ReadNumber(Obj, Id); }

    // Plain pointers to objects placed in the scene; the fixture never deletes them. Once a test
    // has passed Ball to Scene.DeleteThis and stepped, the pointer must not be dereferenced.
    TXQObjBase* Ball = nullptr;
    TXQObjBase* Box = nullptr;
    TXQObjAnimation* Ani = nullptr;
};

QStringList Values(std::initializer_list<const char*> L)
{
    QStringList out;
    for (const char* s : L) out << QString::fromLatin1(s);
    return out;
}

} // namespace

// The object is built outside the scene, hence the id of -1. Macro numbers start at 1, and the
// number past the last gives an empty name.
TEST_F(AnimationObject, FreshObjectAndItsRecordKeys)
{
    TXQObjAnimation a;
    EXPECT_EQ(a.Style(), 59);
    EXPECT_FALSE(a.Active());
    EXPECT_EQ(a.ID(), -1);
    EXPECT_EQ(a.DibObject(), nullptr);
    EXPECT_EQ(a.Model()->Duration(), 10u);
    EXPECT_EQ(a.GetCustomMacroCount(), 1);
    EXPECT_EQ(a.GetCustomMacroName(1), QStringLiteral("OnProcess"));
    EXPECT_EQ(a.GetCustomMacroPrototype(1), QStringLiteral("OnProcess($Value, $Percent)"));
    EXPECT_TRUE(a.GetCustomMacroName(2).isEmpty());
    EXPECT_TRUE(a.GetPropText().endsWith(QStringLiteral(
        "FloatID:0\rObjName:\rProperty:\rDuration:10\rAutoReverse:0\rInverse:0\rLoop:0\rAniType:0\r"
        "Interpolation:0\rStart:0.00\rStop:0.00\rStartCurrent:0\r")));

    // Each row is key, text read, line written back. Durations below 5 are raised to 5 while
    // unreadable text falls back to 10; an out-of-range AniType or Interpolation becomes 0; a
    // decimal comma is accepted; an empty flag counts as set.
    ExpectKeyLines<TXQObjAnimation>({
        {"Duration", "3", "Duration:5"},       {"Duration", "x", "Duration:10"},
        {"Duration", "-2", "Duration:5"},      {"Duration", "40", "Duration:40"},
        {"AniType", "2", "AniType:2"},         {"AniType", "7", "AniType:0"},
        {"Interpolation", "10", "Interpolation:10"}, {"Interpolation", "11", "Interpolation:0"},
        {"Start", "1,5", "Start:1.50"},        {"Stop", "x", "Stop:0.00"},
        {"Inverse", "", "Inverse:1"},          {"StartCurrent", "1", "StartCurrent:1"},
        {"ObjName", "Sun", "ObjName:Sun"},     {"Property", "XPos", "Property:XPos"},
    });
}

TEST_F(AnimationObject, ScriptProperties)
{
    // Rows are id, number written, number read back, each on a new object so that no row sees an
    // earlier one's setting. The pointer is declared outside the lambda to keep the object alive
    // after it returns. Fractions round for whole-number properties (7.5 gives 8) but stay for the
    // start value (-2.5).
    std::unique_ptr<TXQObjAnimation> fresh;
    ExpectValues([&] { return (fresh = std::make_unique<TXQObjAnimation>()).get(); },
                 {{333, 7.5, 8}, {333, 2, 5}, {335, 1, 1}, {336, 0.5, 1}, {337, 1, 1}, {338, -2.5, -2.5},
                  {339, 42, 42}, {340, 1, 1}, {341, 1.5, 2}, {341, 3, 0}, {342, 9, 9}, {342, -1, 0}, {176, 1, 1}});
    TXQObjAnimation a;
    a.SetValue(239, 0, QStringLiteral("Sun"), nullptr);
    a.SetValue(334, 0, QStringLiteral("XPos"), nullptr);
    double v = 0;
    QString s;
    TObject* o = nullptr;
    EXPECT_EQ(a.GetValue(239, v, s, o), TXQObjBase::vkString);
    EXPECT_EQ(s, QStringLiteral("Sun"));
    EXPECT_EQ(a.GetValue(334, v, s, o), TXQObjBase::vkString);
    EXPECT_EQ(s, QStringLiteral("XPos"));

    QStringList names;
    for (const TPropertyListItem& p : OwnProps(a)) names << p.Name;
    EXPECT_EQ(names, Values({"AffectObject", "Property", "Duration", "AutoReverse", "Inverse", "Loop", "StartValue",
                             "StopValue", "StartFromCurrent", "AnimationType", "Interpolation", "Pausing"}));
}

TEST_F(AnimationObject, ARunDeliversEveryValueWithItsPercentThenEnds)
{
    Run("Active THIS");
    EXPECT_EQ(Take(), Values({"0/0"})) << "the first value at once";
    EXPECT_EQ(Read(Ball, 14), 0);
    Step(5);
    EXPECT_EQ(Take(), Values({"20/20", "40/40", "60/60", "80/80", "100/100", "end"}));
    EXPECT_EQ(Read(Ball, 14), 100);
    EXPECT_EQ(Read(Ani, 4), 0) << "Active reads 0 after the end";
    Step(2);
    EXPECT_TRUE(Take().isEmpty());
}

// The way back takes another 5 frames, so 10 steps give 11 value lines, and the percentage falls
// again together with the value instead of running on to 100.
TEST_F(AnimationObject, AutoReversePercentFollowsTime)
{
    Run("THIS.AutoReverse := 1|Active THIS");
    Step(10);
    EXPECT_EQ(Take(), Values({"0/0", "20/20", "40/40", "60/60", "80/80", "100/100", "80/80", "60/60", "40/40",
                              "20/20", "0/0", "end"}));
}

TEST_F(AnimationObject, PausingFreezesAndResumes)
{
    Run("Active THIS");
    Step(2);
    Run("THIS.Pausing := 1");
    // Three paused frames log nothing and hold 40; the next frame after resuming gives 60, so
    // paused time is not counted as progress.
    Step(3);
    EXPECT_EQ(Read(Ball, 14), 40);
    Run("THIS.Pausing := 0");
    Step(1);
    EXPECT_EQ(Take(), Values({"0/0", "20/20", "40/40", "60/60"}));
}

// Stopping still fires the end macro, but the value stays at 40 and does not jump to the stop
// value.
TEST_F(AnimationObject, SwitchingOffMidRunEndsWhereItStands)
{
    Run("Active THIS");
    Step(2);
    Run("THIS.Active := 0");
    EXPECT_EQ(Take(), Values({"0/0", "20/20", "40/40", "end"}));
    EXPECT_EQ(Read(Ball, 14), 40);
    Step(3);
    EXPECT_TRUE(Take().isEmpty());
}

TEST_F(AnimationObject, RetargetingTakesEffectAtTheNextStart)
{
    Run("Active THIS");
    // The target and property are bound when a run starts, so new names set mid-run wait for the
    // next activation.
    Run("THIS.AffectObject := 'Box'|THIS.Property := 'XPos'");
    Step(5);
    EXPECT_EQ(Read(Ball, 14), 100) << "the running run keeps its target";
    EXPECT_EQ(Read(Box, 5), 0);
    Take();
    Run("Active THIS");
    Step(5);
    EXPECT_EQ(Read(Box, 5), 100);
    EXPECT_EQ(Read(Ball, 5), 0);
}

TEST_F(AnimationObject, MissingTargetOrPropertySwitchesItOff)
{
    struct Case {
        const char* Target;
        const char* Property;
        bool Runs;
    };
    const Case cases[] = {
        {"Nobody", "Opacity", false}, {"", "Opacity", false}, {"Ball", "", false},
        {"ball", "OPACITY", true},    // names without case
        {"Ball", "NoSuchProperty", true}, // binds id 0: runs and fires, changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Target) + "." + c.Property);
        // 77 is a value no frame of the run produces (0, 20, 40 and so on), so reading it back
        // proves that the opacity was never written.
        Ball->SetTransparent(77);
        Ani->SetAffectObjName(QString::fromLatin1(c.Target));
        Ani->SetPropertyName(QString::fromLatin1(c.Property));
        Ani->SetActive(true);
        EXPECT_EQ(Ani->Active(), c.Runs);
        Step(5);
        const QStringList lines = Take();
        EXPECT_EQ(!lines.isEmpty() && lines.back() == u"end", c.Runs);
        EXPECT_EQ(Read(Ball, 14), c.Runs && std::string(c.Property) == "OPACITY" ? 100 : 77);
        Ani->SetActive(false);
    }
}

TEST_F(AnimationObject, PositionsAreContentPositionsInAScrolledScene)
{
    Scene.SetDibAttr(2000, 600);
    Scene.Scroll(nullptr, 40, 0);
    // Content position = XPos - PositionX. Value 0 therefore puts the ball at -40, and value 100
    // at 60.
    ASSERT_EQ(Scene.PositionX(), -40);
    Ani->SetPropertyName(QStringLiteral("XPos"));
    Ani->SetActive(true);
    EXPECT_EQ(Ball->XPos(), -40);
    Step(5);
    EXPECT_EQ(Ball->XPos(), 60);
    Take();

    // From the current content position; a locked target takes no offset.
    Ani->SetValue(340, 1, QString(), nullptr);
    // On-screen 70 is content position 110, which becomes the first value and leaves the ball
    // where it is.
    Ball->SetXPos(70);
    Ani->SetActive(true);
    EXPECT_EQ(Take().front(), QStringLiteral("110/0"));
    EXPECT_EQ(Ball->XPos(), 70);
    Ani->SetActive(false);
    // With the lock on, value 100 gives XPos 100 instead of 60.
    Ball->SetLocked(true);
    Ani->SetValue(340, 0, QString(), nullptr);
    Ani->SetActive(true);
    Step(5);
    EXPECT_EQ(Ball->XPos(), 100);
}

TEST_F(AnimationObject, ATargetThatLeavesTheSceneIsLetGo)
{
    Run("Active THIS");
    Step(1);
    Scene.DeleteThis(Ball);
    Step(1); // the deletion happens at the start of the step, before the animation acts
    EXPECT_FALSE(Ani->Active());
    EXPECT_EQ(Ani->Target(), nullptr);
    EXPECT_EQ(Take(), Values({"0/0", "20/20", "end"})) << "no value after the target is gone";
    Step(3);
    EXPECT_TRUE(Take().isEmpty());
    Ani->SetActive(true);
    EXPECT_FALSE(Ani->Active()) << "the name finds nothing any more";
}

// The target goes while the animation does not step (hidden); objects made afterwards, one of
// them likely where the target was, are never taken for it.
TEST_F(AnimationObject, ATargetThatLeftIsNotFoundInANewObjectAtItsPlace)
{
    Run("Active THIS");
    Step(1);
    ASSERT_EQ(Ani->Target(), Ball);
    // Kept as an untyped address for comparison only, because the object is gone after the next
    // steps.
    const void* was = Ball;
    Ani->SetVisible(false);
    Scene.DeleteThis(Ball);
    Step(2);
    std::vector<TXQObjBase*> made;
    for (int i = 0; i < 8; ++i) {
        made.push_back(Place<TXQObjBase>("Other"));
        made.back()->SetSize(10, 10);
    }
    const bool reused = std::find(made.begin(), made.end(), was) != made.end();
    // Whether the allocator hands out the old address again is not under the test's control, so it
    // is recorded rather than asserted.
    RecordProperty("AddressReused", reused ? 1 : 0);
    EXPECT_EQ(Ani->Target(), nullptr);
    Take();
    Ani->SetVisible(true);
    Step(3);
    // Value lines contain a slash and "end" does not, so an end line is allowed here.
    for (const QString& line : Take()) EXPECT_FALSE(line.contains(u'/')) << "no value for anyone: " << line.toStdString();
    for (TXQObjBase* o : made) EXPECT_EQ(Read(o, 14), 100);
}

TEST_F(AnimationObject, ReadActiveObjectsStartWithThePlay)
{
    // A full start and stop first, with its lines thrown away, so the single "0/0" below can only
    // come from the record's Active key and BeforePlay.
    Ani->SetActive(true);
    Ani->SetActive(false);
    Take();
    Ani->SetPropText(QStringLiteral("Active"), QStringLiteral("1"));
    Ani->BeforePlay();
    EXPECT_TRUE(Ani->Active());
    EXPECT_EQ(Take(), Values({"0/0"}));
}

TEST_F(AnimationObject, CopiesAreInactiveWithTheSameSettings)
{
    // Loop, interpolation 8 and duration 5 all differ from a new object's defaults, so matching
    // values in the copy must have been copied. The source is running, yet the copy has neither a
    // run nor a bound target.
    Ani->Model()->SetLoop(true);
    Ani->Model()->SetInterpolationIndex(8);
    Ani->SetActive(true);
    auto* copy = dynamic_cast<TXQObjAnimation*>(Scene.NewFrom(Ani));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->Active());
    EXPECT_FALSE(copy->Model()->Running());
    EXPECT_EQ(copy->ObjName(), QStringLiteral("Fade_copy"));
    EXPECT_EQ(copy->AffectObjName(), QStringLiteral("Ball"));
    EXPECT_EQ(copy->PropertyName(), QStringLiteral("Opacity"));
    EXPECT_EQ(copy->Model()->Duration(), 5u);
    EXPECT_TRUE(copy->Model()->Loop());
    EXPECT_EQ(copy->Model()->InterpolationIndex(), 8);
    EXPECT_EQ(copy->Target(), nullptr);
    ASSERT_NE(copy->macroOnProcess, nullptr);
    // The copy has its own macro list, so the two objects do not share one.
    EXPECT_NE(copy->macroOnProcess.get(), Ani->macroOnProcess.get());
}
