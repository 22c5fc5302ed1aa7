// Timers and markers: their records and script properties, the timer's countdown frame by frame,
// the marker's scroll crossings and its one-shot collision.
#include "objects/motion/Marker.h"
#include "objects/motion/Timer.h"

#include "MotionTestUtil.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// Logged lines pile up until Take() collects them, so the helpers below take the log after each
// step and can say which step caused which line.
class Timers : public MotionScene {
protected:
    // A timer whose OnTimer macro logs "tick".
    TXQObjTimer* Ticker(int Interval, bool AutoDie, const char* Macro = "Log 'tick'")
    {
        auto* t = Place<TXQObjTimer>("Ticker");
        t->SetInterval(Interval);
        t->SetAutoDie(AutoDie);
        // The parameter hides the fixture's method of the same name, so this-> is needed to reach
        // the one that builds the macro list.
        t->macroOnUser = this->Macro(Macro);
        t->AnalyzeMacros();
        return t;
    }
    // The logic steps (1-based) at which "tick" was logged, over Steps steps.
    std::vector<int> Firings(int Steps)
    {
        // Steps are numbered from 1 within this call and not from the timer's start. A test that
        // stepped before must subtract those steps from what it expects.
        std::vector<int> at;
        for (int i = 1; i <= Steps; ++i) {
            Step();
            // Taking the log inside the loop ties a tick to its step. Two timers that fire in one
            // step push the same number twice.
            for (const QString& l : Take())
                if (l == u"tick") at.push_back(i);
        }
        return at;
    }
};

} // namespace

TEST_F(Timers, FreshTimerAndItsRecordKeys)
{
    TXQObjTimer t;
    EXPECT_EQ(t.Style(), 37);
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(t.ID(), -1);
    EXPECT_EQ(t.Interval(), 100);
    EXPECT_TRUE(t.AutoDie());
    EXPECT_EQ(t.CountTime(), 100);
    EXPECT_EQ(t.macroUserName, QStringLiteral("OnTimer"));
    // Only the tail of the record is compared, so keys written before FloatID can change without
    // touching this test.
    EXPECT_TRUE(t.GetPropText().endsWith(QStringLiteral("FloatID:0\rInterval:100\rAutoDie:1\r")));

    struct Case {
        const char* Key;
        const char* Value;
        int Interval;
        bool AutoDie;
    };
    // Numbers that parse are stored without a range check, so 0 and -3 stay. Text that is no whole
    // number ("x", "2.5") gives 10, which is not the 100 of a fresh timer. Keys are
    // case-sensitive: "interval" leaves the 100.
    const Case cases[] = {
        {"Interval", "25", 25, true}, {"Interval", "0", 0, true},   {"Interval", "-3", -3, true},
        {"Interval", "x", 10, true},  {"Interval", "2.5", 10, true}, {"AutoDie", "0", 100, false},
        {"AutoDie", "", 100, true},   {"interval", "5", 100, true},
    };
    for (const Case& c : cases) {
        // A new timer for each case, so the property that the key does not name is compared with
        // its fresh value.
        TXQObjTimer x;
        x.SetPropText(QString::fromLatin1(c.Key), QString::fromLatin1(c.Value));
        EXPECT_EQ(x.Interval(), c.Interval) << c.Key << ":" << c.Value;
        EXPECT_EQ(x.AutoDie(), c.AutoDie) << c.Key << ":" << c.Value;
    }
}

TEST_F(Timers, ScriptProperties)
{
    // Declared outside the lambda because it hands out a raw pointer: the timer has to live on
    // after the lambda returns, until the next call replaces it.
    std::unique_ptr<TXQObjTimer> fresh;
    // Each triple is property id, value set, value read back. Halves round to the even neighbour
    // (2.5 gives 2, 3.5 gives 4), results below 1 become 1, and 65541 keeps its low 16 bits, 5.
    // For 49 any value but 0 reads back as 1.
    ExpectValues([&] { return (fresh = std::make_unique<TXQObjTimer>()).get(); },
                 {{91, 40, 40}, {91, 2.5, 2}, {91, 3.5, 4}, {91, 0, 1}, {91, -7, 1},
                  {91, 65536 + 5, 5}, // cut to 16 bits
                  {49, 0, 0}, {49, 0.1, 1}, {49, -1, 1}});
    TXQObjTimer timer;
    EXPECT_EQ(OwnProps(timer), (TPropertyList{{QStringLiteral("Interval"), 91}, {QStringLiteral("AutoDie"), 49}}));
    TXQObjMarker marker;
    EXPECT_TRUE(OwnProps(marker).empty()) << "the marker adds none";
}

TEST_F(Timers, FiringFrameByFrame)
{
    struct Case {
        const char* What;
        int Interval;
        bool AutoDie;
        int Steps;
        std::vector<int> At;
    };
    const Case cases[] = {
        {"every 3 steps", 3, false, 10, {3, 6, 9}},
        {"once with AutoDie", 3, true, 10, {3}},
        {"interval 1 fires every step", 1, false, 4, {1, 2, 3, 4}},
        {"100 steps are 3 s of frames", 100, false, 250, {100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The timer of the case before would go on ticking into this case's log.
        Scene.ObjectList()->Clear();
        TXQObjTimer* t = Ticker(c.Interval, c.AutoDie);
        // These two steps would also show up later if they counted: a timer of 3 would then fire
        // at step 1 after its start instead of step 3.
        EXPECT_TRUE(Firings(2).empty()) << "a stopped timer does not count";
        t->SetActive(true);
        EXPECT_EQ(Firings(c.Steps), c.At);
        // All cases run long enough for at least one firing, so a timer with AutoDie must have
        // switched itself off by now.
        EXPECT_EQ(t->Active(), !c.AutoDie);
    }
}

TEST_F(Timers, IntervalsStoredBelowOneFireEveryStep)
{
    TXQObjTimer* t = Ticker(5, false);
    // The record key is the way in for a 0, since the script property 91 would raise it to 1.
    t->SetPropText(QStringLiteral("Interval"), QStringLiteral("0"));
    t->SetActive(true);
    EXPECT_EQ(Firings(3), (std::vector<int>{1, 2, 3}));
}

TEST_F(Timers, StartingStoppingAndChangingTheInterval)
{
    TXQObjTimer* t = Ticker(4, false);
    t->SetActive(true);
    // Two of the four steps are used up. Starting a running timer must keep that, so the tick
    // comes after the remaining two; a restart would give step 4.
    Step(2);
    t->SetActive(true); // already running: the countdown goes on
    EXPECT_EQ(Firings(2), (std::vector<int>{2}));
    // One step into the new countdown. Had off and on kept it, the tick would come at step 3
    // instead of 4.
    Step(1);
    t->SetActive(false);
    t->SetActive(true); // off and on: a full interval again
    EXPECT_EQ(Firings(4), (std::vector<int>{4}));
    // The tick just before began a countdown of 4, which runs out unchanged at step 4. The new
    // interval of 2 holds from there on, hence the second tick at 6.
    t->SetValue(91, 2, QString(), nullptr); // the running countdown is not shortened
    EXPECT_EQ(Firings(6), (std::vector<int>{4, 6}));
}

TEST_F(Timers, TheMacroCanRearmAnAutoDyingTimerAndChangeTheNextInterval)
{
    // The first tick comes after the old interval of 2, the later ones 3 apart: 2, 5, 8. The
    // macro's own start must outlast AutoDie; if the timer were switched off after the macro ran,
    // the tick at 2 would be the last.
    TXQObjTimer* t = Ticker(2, true, "Log 'tick'|THIS.Interval := 3|Active THIS");
    t->SetActive(true);
    EXPECT_EQ(Firings(9), (std::vector<int>{2, 5, 8}));
    EXPECT_TRUE(t->Active());
}

// AutoDie is on in a fresh timer, so the end of the countdown stops it even though there is
// nothing to run. CountTime is back at the full interval, ready for the next start.
TEST_F(Timers, WithoutMacroItStillCountsDownAndStops)
{
    auto* t = Place<TXQObjTimer>("Quiet");
    t->SetInterval(2);
    t->SetActive(true);
    Step(2);
    EXPECT_FALSE(t->Active());
    EXPECT_EQ(t->CountTime(), 2);
}

// Reading and copying differ on purpose here: a timer read from scene bytes waits to be started,
// while a copy takes over the running state but begins with a countdown of 0.
TEST_F(Timers, ReadTimersAreStoppedAndCopiesOfRunningOnesFireAtOnce)
{
    TXQObjTimer* t = Ticker(3, false);
    t->SetActive(true);
    TXQScene back;
    ASSERT_TRUE(LoadScene(back, SceneBytes(Scene)));
    auto* read = dynamic_cast<TXQObjTimer*>(back.GetObject(0));
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->Active()) << "the stored Active:1 is not taken";
    EXPECT_EQ(read->Interval(), 3);
    ASSERT_NE(read->macroOnUser, nullptr);

    auto* copy = dynamic_cast<TXQObjTimer*>(Scene.NewFrom(t));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Active());
    EXPECT_EQ(copy->Interval(), 3);
    EXPECT_EQ(copy->CountTime(), 0);
    // The copy has nothing left to count and fires, then starts on its 3 steps. The source goes
    // from 3 to 2, so it fires two steps later and the copy three steps later.
    Step();
    EXPECT_EQ(Take(), QStringList{QStringLiteral("tick")}) << "the copy fires at its first step, the source counts";
    EXPECT_EQ(Firings(3), (std::vector<int>{2, 3})) << "source at its third step, copy after a full interval";
}

// A timer holding an opaque picture, with a click macro, under the pointer: no press, move or
// release reaches it and nothing of it is drawn. A plain object in its place takes both.
TEST_F(Timers, NeverTakesThePointerNorDraws)
{
    auto image = std::make_unique<QImage>(50, 50, QImage::Format_ARGB32_Premultiplied);
    image->fill(qRgb(200, 30, 30));
    auto dib = std::make_unique<TDibObject>(true);
    // release() ends the unique_ptr's hold on the image, so it is not deleted a second time at the
    // end of the test.
    dib->AssignBitmap(image.release(), true);
    const int pic = Scene.AddDib(std::move(dib), QString());
    // Gives an object everything a click and a drawing need: picture, size, active, sensitive and
    // a click macro. Timer and plain object go through the same steps, so a difference in the
    // results comes from their kinds.
    const auto fit = [&](TXQObjBase* Obj) {
        Obj->SetID(int16_t(pic));
        Scene.AssignDibToObject(Obj, pic);
        Obj->SetSize(50, 50);
        Obj->UpdateLocalRect();
        Obj->SetActive(true);
        Obj->SetSensitive(true);
        Obj->SetIgnoreClick(false);
        Obj->macroOnClick = Macro("Log 'clicked'");
        Obj->AnalyzeMacros();
    };
    // Drawn pixels of the scene's top-left 50 x 50 corner.
    const auto painted = [&] {
        // The context is cleared before drawing and the picture is opaque, so a pixel with alpha
        // above 0 was drawn by the scene.
        TXQDibContext ctx(800, 600);
        ctx.Clear();
        Scene.DoDraw(&ctx);
        const QImage shown = ctx.Bitmap()->copy();
        int n = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x) n += qAlpha(shown.pixel(x, y)) != 0;
        return n;
    };

    TXQObjTimer* t = Ticker(3, false);
    fit(t);
    TMouseGestureInfo tap;
    tap.JustTapped = true;
    EXPECT_FALSE(Scene.MouseDown(5, 5));
    EXPECT_FALSE(Scene.MouseMove(6, 6));
    Scene.MouseUp(6, 6, &tap);
    // The timer's own handlers are called as well, past the scene's search for an object under the
    // pointer.
    EXPECT_FALSE(t->MouseMove(5, 5));
    EXPECT_FALSE(t->MouseUp(6, 6, &tap));
    EXPECT_TRUE(Take().isEmpty());
    EXPECT_EQ(painted(), 0);

    // The counter-check: with the same setup a plain object is clicked and fills all 2500 pixels,
    // so the silence above is not caused by a faulty setup.
    fit(Place<TXQObjBase>("Plain"));
    Scene.MouseDown(5, 5);
    Scene.MouseUp(5, 5, &tap);
    EXPECT_EQ(Take(), QStringList{QStringLiteral("clicked")});
    EXPECT_EQ(painted(), 50 * 50);
}

// ---------------------------------------------------------------------------------------------

namespace {

class Markers : public MotionScene {
protected:
    TXQObjMarker* Marker(float X, float Y)
    {
        auto* m = Place<TXQObjMarker>("Flag");
        m->SetPosition(X, Y);
        m->macroOnUser = Macro("Log 'in view'");
        m->AnalyzeMacros();
        return m;
    }
};

} // namespace

TEST_F(Markers, FreshMarkerAndItsRecordKey)
{
    TXQObjMarker m;
    EXPECT_EQ(m.Style(), 28);
    EXPECT_EQ(m.ID(), -1);
    EXPECT_EQ(m.Width(), 20);
    EXPECT_EQ(m.Height(), 50);
    EXPECT_TRUE(m.Active());
    EXPECT_EQ(m.macroUserName, QStringLiteral("OnInView"));
    EXPECT_TRUE(m.GetPropText().endsWith(QStringLiteral("FloatID:0\rNameID:0\r")));
    // The first entry fixes the pair type and the others convert to it. Text that is no whole
    // number reads as 0.
    for (const auto& [value, want] : {std::pair{"12", 12}, {"-4", -4}, {"x", 0}, {"1.5", 0}}) {
        TXQObjMarker x;
        x.SetPropText(QStringLiteral("NameID"), QString::fromLatin1(value));
        EXPECT_EQ(x.NameID(), want) << value;
    }
}

// The marker fires when a scroll takes its x or y across 0, in either direction. Position 0 itself
// counts with the negative side: 5 to 0 is a crossing, 0 to -3 is none.
TEST_F(Markers, ScrollCrossings)
{
    struct Case {
        const char* What;
        float X, Y;        // before the scroll
        float Dx, Dy;      // the scroll's change of position
        bool Locked, Enabled, Active;
        bool Fires;
    };
    // The view is 800 wide. A change of 800 or more is refused, so 400 to -400 is silent and 400
    // to -399 fires. If x crosses, it alone decides: 700 to -200 is too long, and y going from 5
    // to -5 no longer helps.
    const Case cases[] = {
        {"5 to -3", 5, 300, -8, 0, false, true, true, true},
        {"-3 to 5", -3, 300, 8, 0, false, true, true, true},
        {"5 to 0", 5, 300, -5, 0, false, true, true, true},
        {"0 to -3", 0, 300, -3, 0, false, true, true, false},
        {"a crossing as long as the view", 400, 300, -800, 0, false, true, true, false},
        {"just shorter than the view", 400, 300, -799, 0, false, true, true, true},
        {"the top edge", 300, 5, 0, -10, false, true, true, true},
        {"both edges: only the too-long horizontal one is judged", 700, 5, -900, -10, false, true, true, false},
        {"no crossing", 300, 300, -50, -50, false, true, true, false},
        {"locked", 5, 300, -8, 0, true, true, true, false},
        {"hidden", 5, 300, -8, 0, false, false, true, false},
        {"inactive", 5, 300, -8, 0, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Scene.ObjectList()->Clear();
        TXQObjMarker* m = Marker(c.X, c.Y);
        m->SetLocked(c.Locked);
        m->SetVisible(c.Enabled);
        m->SetActive(c.Active);
        // Any value other than 0 works as a mark that shows whether the marker reset it.
        Scene.SetEventValue1(7);
        Scene.SetEventValue2(7);
        m->ChangePosition(QPointF(c.Dx, c.Dy));
        EXPECT_EQ(Take(), c.Fires ? QStringList{QStringLiteral("in view")} : QStringList());
        // The reset does not depend on firing: a locked marker and one without a crossing clear
        // the value too.
        const bool touched = c.Enabled && c.Active;
        EXPECT_EQ(Scene.EventValue1(), touched ? 0 : 7) << "only an enabled, active marker resets the values";
    }
}

TEST_F(Markers, FiresWhenTheSceneScrollsItIntoView)
{
    // The scene must be wider than the view to leave room for both scrolls, 820 in all.
    Scene.SetDibAttr(2000, 600);
    TXQObjMarker* m = Marker(810, 300);
    Scene.Scroll(nullptr, 400, 0);
    EXPECT_TRUE(Take().isEmpty());
    EXPECT_EQ(m->XPos(), 410);
    // Scrolls add up: 410 - 420 puts the marker at -10, across 0 and by less than the view's
    // width. At 410 it already stood inside the view without firing, because only the crossing
    // counts.
    Scene.Scroll(nullptr, 420, 0);
    EXPECT_EQ(Take(), QStringList{QStringLiteral("in view")});
}

TEST_F(Markers, CollidesOnceWithItsPartner)
{
    auto* partner = Place<TXQObjMarker>("Partner");
    partner->SetPosition(100, 0);
    partner->SetSize(20, 50);
    TXQObjMarker* m = Marker(0, 0);
    m->SetCollideObjName(QStringLiteral("Partner"));
    m->SetCollision(true);
    m->macroOnCollide = Macro("Log 'hit'");
    // Turns the partner's name into the object pointer, so the name has to be set before this
    // call.
    m->BeforePlay();
    ASSERT_EQ(m->CollideObj(), partner);
    Scene.SetEventValue2(9);

    struct Move {
        float X;
        const char* Logged;
    };
    // The marker is 20 wide and its partner begins at 100. At 80 its right edge only meets the
    // partner, at 81 they share one pixel column. At 90 they still overlap, but the hit has
    // already disarmed the marker.
    const Move moves[] = {{80, nullptr}, {81, "hit"}, {90, nullptr}}; // touching at 80 is no overlap
    for (const Move& mv : moves) {
        m->Fx = mv.X; // placed without the base class's own move test
        Step();
        EXPECT_EQ(Take(), mv.Logged ? QStringList{QString::fromLatin1(mv.Logged)} : QStringList()) << mv.X;
    }
    EXPECT_FALSE(m->Collision()) << "fired once";
    EXPECT_EQ(Scene.EventValue2(), 9) << "the event values stay";
    // The marker still stands at 90 over its partner, so arming it is enough for a hit at the next
    // step.
    m->SetCollision(true);
    Step();
    EXPECT_EQ(Take(), QStringList{QStringLiteral("hit")}) << "a script can arm it again";
}

// Disarming belongs to the run of OnCollide. With no such macro the marker stays armed, however
// many steps it overlaps.
TEST_F(Markers, WithoutOnCollideTheTestRepeats)
{
    auto* partner = Place<TXQObjMarker>("Partner");
    TXQObjMarker* m = Marker(5, 5);
    m->SetCollideObjName(QStringLiteral("Partner"));
    m->SetCollision(true);
    m->BeforePlay();
    ASSERT_EQ(m->CollideObj(), partner);
    Step(3);
    EXPECT_TRUE(m->Collision());
}
