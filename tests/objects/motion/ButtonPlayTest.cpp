// Buttons and moving buttons in a playing scene, driven by pointer events through the scene: the
// state table, toggles and radio groups, click and state macros, range animation, drawing, and the
// moving button's movement.
#include "SpriteFixture.h"

#include "objects/widgets/DrawObj.h"
#include "scripting/FormulaRandom.h"

#include <string>

using namespace pimoli;
using namespace pimoli::test;

namespace {

constexpr int ClickEvent = 99; // OnClick raises (99, 0); OnStateChanged raises ($State, 0)

class ButtonPlay : public SpriteScene {
protected:
    // A button of 40 x 30 cells on a strip of Cells cells, its state and click macros reporting.
    template <class T = TXQObjButton> T* Button(const QString& Name, float X, int Cells = 3)
    {
        T* b = Place<T>(Picture(MakeStrip(Cells, 40, 30)), Name, X, 0);
        b->SetFrames(Cells);
        b->SetSize(40, 30);
        Macro(b->macroOnStateChanged, "RaiseEvent THIS $State, 0");
        Macro(b->macroOnClick, "RaiseEvent THIS 99, 0");
        return b;
    }
};

// A pointer event at one of the named places: over button A (20, 15), over B (120, 15), away.
enum class TAt { A, B, Away };
QPointF PointOf(TAt At)
{
    switch (At) {
    case TAt::A: return QPointF(20, 15);
    case TAt::B: return QPointF(120, 15);
    default: return QPointF(400, 300);
    }
}

struct TPointerStep {
    char Kind; // 'm' move, 'd' press, 'u' release
    TAt At;
    TEvents Raised;
    int StateA, FrameA, DownA; // A after the event; -1: not checked
    int StateB, DownB;
};

} // namespace

TEST_F(ButtonPlay, StateTableThroughPointerEvents)
{
    struct Case {
        const char* What;
        bool Toggles;
        int Group;
        std::vector<TPointerStep> Steps;
    };
    const Case cases[] = {
        {"plain button: hot, pressed, hot, normal", false, 0,
         {{'m', TAt::A, {{2, 0}}, 2, 2, 0, 1, 0},
          {'d', TAt::A, {{1, 0}, {3, 0}}, 3, 3, 0, 1, 0},
          {'u', TAt::A, {{2, 0}, {ClickEvent, 0}}, 2, 2, 0, 1, 0},
          {'m', TAt::Away, {{1, 0}}, 1, 1, 0, 1, 0}}},
        {"released outside: normal, no click", false, 0,
         {{'d', TAt::A, {{3, 0}}, 3, 3, 0, 1, 0},
          {'u', TAt::Away, {{1, 0}}, 1, 1, 0, 1, 0}}},
        {"hovering B returns A to normal", false, 0,
         {{'m', TAt::A, {{2, 0}}, 2, 2, 0, 1, 0},
          {'m', TAt::B, {{1, 0}, {2, 0}}, 1, 1, 0, 2, 0}}},
        {"toggle: down after one click, up after the next", true, 0,
         {{'d', TAt::A, {{3, 0}}, 3, 3, 0, 1, 0},
          {'u', TAt::A, {{2, 0}, {3, 0}, {ClickEvent, 0}}, 3, 3, 1, 1, 0},
          {'m', TAt::Away, {}, 3, 3, 1, 1, 0},
          {'m', TAt::A, {}, 3, 3, 1, 1, 0},
          {'d', TAt::A, {}, 3, 3, 1, 1, 0},
          {'u', TAt::A, {{2, 0}, {1, 0}, {ClickEvent, 0}}, 1, 1, 0, 1, 0}}},
        {"radio group: B down puts A up; a down radio button takes no click", true, 1,
         {{'d', TAt::A, {{3, 0}}, 3, 3, 0, 1, 0},
          {'u', TAt::A, {{2, 0}, {3, 0}, {ClickEvent, 0}}, 3, 3, 1, 1, 0},
          {'d', TAt::B, {{3, 0}}, 3, 3, 1, 3, 0},
          {'u', TAt::B, {{2, 0}, {1, 0}, {3, 0}, {ClickEvent, 0}}, 1, 1, 0, 3, 1},
          {'d', TAt::B, {}, 1, 1, 0, 3, 1},
          {'u', TAt::B, {}, 1, 1, 0, 3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TXQObjButton* a = Button(QStringLiteral("A"), 0);
        TXQObjButton* b = Button(QStringLiteral("B"), 100);
        for (TXQObjButton* x : {a, b}) {
            x->SetStates(1, 1, 2, 2, 3, 3);
            x->SetUpDownButton(c.Toggles);
            x->SetGroupID(c.Group);
        }
        Play();
        int n = 0;
        for (const TPointerStep& s : c.Steps) {
            SCOPED_TRACE("event " + std::to_string(++n));
            const QPointF p = PointOf(s.At);
            if (s.Kind == 'm')
                Scene.MouseMove(float(p.x()), float(p.y()));
            else if (s.Kind == 'd')
                Scene.MouseDown(float(p.x()), float(p.y()));
            else
                Scene.MouseUp(float(p.x()), float(p.y()), nullptr);
            EXPECT_EQ(TakeEvents(), s.Raised);
            EXPECT_EQ(a->GetState(), s.StateA);
            EXPECT_EQ(a->CurrentFrame(), s.FrameA);
            EXPECT_EQ(a->Downed(), s.DownA != 0);
            EXPECT_EQ(b->GetState(), s.StateB);
            EXPECT_EQ(b->Downed(), s.DownB != 0);
        }
        Reset();
    }
}

TEST_F(ButtonPlay, RangesAnimateAtTheirSpeed)
{
    struct Case {
        const char* What;
        const char *Speed, *Recycled;
        int HotStart, HotEnd;
        const char* Expected; // the frame after hovering, then after each logic step
    };
    const Case cases[] = {
        {"ping-pong", "1", "0", 2, 4, "2 3 4 4 3 2 2 3"},
        {"recycled", "1", "1", 2, 4, "2 3 4 2 3 4 2 3"},
        {"speed 2", "2", "0", 2, 4, "2 2 3 3 4 4 4 4"},
        {"backwards", "1", "0", 5, 3, "5 4 3 3 4 5 5 4"},
        {"one frame", "1", "0", 4, 4, "4 4 4 4 4 4 4 4"},
        {"speed 0 from the text never animates", "0", "0", 2, 4, "2 2 2 2 2 2 2 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TXQObjButton* a = Button(QStringLiteral("A"), 0, 6);
        a->macroOnStateChanged.reset();
        a->SetPropText(QStringLiteral("Speed"), QString::fromLatin1(c.Speed));
        a->SetPropText(QStringLiteral("Recycled"), QString::fromLatin1(c.Recycled));
        a->SetStates(1, 1, c.HotStart, c.HotEnd, 6, 6);
        Play();
        Scene.MouseMove(20, 15);
        std::string shown = std::to_string(a->CurrentFrame());
        for (int i = 0; i < 7; ++i) {
            Step();
            shown += " " + std::to_string(a->CurrentFrame());
        }
        EXPECT_EQ(shown, c.Expected);
        Reset();
    }
}

TEST_F(ButtonPlay, FrameBeyondTheStripIsDrawnClampedAndStored)
{
    TXQObjButton* a = Button(QStringLiteral("A"), 0, 4);
    Macro(a->macroOnUser, "RaiseEvent THIS $OldFrame, $NewFrame");
    a->macroOnStateChanged.reset();
    Play();
    a->SetValue(130, 9, QString(), nullptr);
    ASSERT_FALSE(Events.empty());
    EXPECT_EQ(Events.back().second, 9) << "the frame-change macro sees 9";
    const QImage shot = Render();
    EXPECT_EQ(a->CurrentFrame(), 4);
    EXPECT_EQ(shot.pixel(20, 15), CellColour(3));
}

TEST_F(ButtonPlay, InactiveOrIgnoringButtonsTakeNoPointer)
{
    TXQObjButton* a = Button(QStringLiteral("A"), 0);
    Play();
    a->SetValue(122, 0, QString(), nullptr); // Clickable 0
    EXPECT_FALSE(Scene.MouseDown(20, 15));
    a->SetValue(122, 1, QString(), nullptr);
    a->SetActive(false);
    EXPECT_FALSE(Scene.MouseDown(20, 15));
    a->SetActive(true);
    EXPECT_TRUE(Scene.MouseDown(20, 15));
    EXPECT_TRUE(a->MousePressed());
    a->SetActive(false);
    EXPECT_FALSE(a->MousePressed()) << "deactivating lets go";
    EXPECT_EQ(a->GetState(), TXQObjButton::bsNormal);
}

// ---------------------------------------------------------------------------------------------
// Moving buttons

TEST_F(ButtonPlay, MovingButtonWithTheDefaultRegionTurnsAtOnce)
{
    auto* m = Button<TXQObjButtonEx>(QStringLiteral("M"), 100);
    m->SetDx(5);
    Play();
    Step();
    EXPECT_FLOAT_EQ(m->Dx(), -5);
    EXPECT_FLOAT_EQ(m->XPos(), 100) << "one step back";
}

TEST_F(ButtonPlay, MovingButtonStopsWhileHeld)
{
    auto* m = Button<TXQObjButtonEx>(QStringLiteral("M"), 0);
    m->SetRegion(QRectF(0, 0, 600, 400));
    m->SetDx(2);
    Play();
    Step(2);
    EXPECT_FLOAT_EQ(m->XPos(), 4);
    ASSERT_TRUE(Scene.MouseDown(m->XPos() + 20, 15));
    Step(3);
    EXPECT_FLOAT_EQ(m->XPos(), 4);
    Scene.MouseUp(m->XPos() + 20, 15, nullptr);
    Step(2);
    EXPECT_FLOAT_EQ(m->XPos(), 8);
}

TEST_F(ButtonPlay, MovingButtonWalksTwoPathPointsAStep)
{
    auto* m = Button<TXQObjButtonEx>(QStringLiteral("M"), 0);
    m->SetStep(1);
    Macro(m->macroOnMove, "RaiseEvent THIS 2, $EndPath");
    Play();
    RunMacroText(&Scene, m, QStringLiteral("PathTo M 0, 9"));
    ASSERT_EQ(m->PathObject()->MaxPoint(), 10);
    Step(4);
    EXPECT_FLOAT_EQ(m->YPos(), 8);
    EXPECT_TRUE(m->PathMoving());
    TakeEvents();
    Step();
    EXPECT_FLOAT_EQ(m->YPos(), 9);
    EXPECT_FALSE(m->PathMoving()) << "a 10-point path takes 5 steps";
    const TEvents events = TakeEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), std::make_pair(2, 1));
}

TEST_F(ButtonPlay, MovingButtonMoveToAndCopies)
{
    RandSeed(11);
    auto* m = Button<TXQObjButtonEx>(QStringLiteral("M"), 10);
    m->SetRegion(QRectF(0, 0, 600, 300));
    Play();
    RunMacroText(&Scene, m, QStringLiteral("MoveTo M 40, 0"));
    EXPECT_TRUE(m->AutoMoving());
    Step(10);
    EXPECT_FLOAT_EQ(m->XPos(), 40);

    // An active copy with AutoMove walks to its own target.
    m->SetAutoMove(true);
    auto* copy = dynamic_cast<TXQObjButtonEx*>(Scene.NewFrom(m));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->AutoMoving());
    EXPECT_GT(copy->PathObject()->MaxPoint(), 0);
    EXPECT_NE(copy->PathObject(), m->PathObject());
    EXPECT_EQ(copy->Dx(), m->Dx());
    EXPECT_EQ(copy->Region(), m->Region());
}

TEST_F(ButtonPlay, AutoMovingButtonTurnsItsFlipsAwayFromAHit)
{
    RandSeed(9);
    auto* wall = Place<TXQObjDraw>(Picture(MakeStrip(1, 20, 400)), QStringLiteral("Wall"), 300, 0);
    wall->SetCollision(true);
    auto* m = Button<TXQObjButtonEx>(QStringLiteral("M"), 200);
    m->SetRegion(QRectF(0, 0, 600, 200));
    m->SetFlip(true);
    m->SetCollision(true);
    m->SetValue(402, 0, QString(), nullptr); // every colliding object
    Play();

    // Moving by script: off without AutoMove sets DX and DY to 0; on with AutoMove picks a target.
    m->SetDx(3);
    m->SetValue(364, 0, QString(), nullptr);
    EXPECT_FLOAT_EQ(m->Dx(), 0);
    m->SetAutoMove(true);
    m->SetValue(364, 1, QString(), nullptr);
    EXPECT_TRUE(m->AutoMoving());

    m->MoveTo(500, 0); // through the wall
    Step(30);
    EXPECT_LE(m->XPos() + 40, 301) << "it never gets through";
    EXPECT_EQ(m->FlipX(), -1) << "a hit on its right turns it round";
    const TXQPathObject* path = m->PathObject();
    ASSERT_GT(path->MaxPoint(), 0);
    EXPECT_LE(path->GetPoint(path->MaxPoint() - 1).x(), 300) << "the new target lies on the free side";
}

// A copy made by NewFrom starts its range without raising its state macro: a macro that copies
// the button again (NewFrom THIS) makes one copy per NewFrom, not one at every level of macro runs
// down to the run-depth limit (with two such lines, twice as many at every level: no end).
TEST_F(ButtonPlay, ACopyStartsWithoutItsStateMacro)
{
    for (const bool moving : {false, true}) {
        SCOPED_TRACE(moving ? "moving button" : "button");
        Reset();
        TXQObjButton* b = moving ? Button<TXQObjButtonEx>(QStringLiteral("A"), 0) : Button(QStringLiteral("A"), 0);
        Play();
        Macro(b->macroOnStateChanged, "NewFrom THIS\r\nRaiseEvent THIS $State, 0");
        const int before = Scene.ObjectCount();
        RunMacroText(&Scene, nullptr, QStringLiteral("NewFrom A"));
        Step(1);
        EXPECT_EQ(Scene.ObjectCount(), before + 1);
        EXPECT_TRUE(TakeEvents().empty());
        // The copy keeps the macro for its own state changes.
        const auto* copy = dynamic_cast<const TXQObjButton*>(Scene.ObjectList()->Items(Scene.ObjectCount() - 1));
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, b);
        EXPECT_TRUE(copy->macroOnStateChanged);
    }
}

// An object whose step macro copies it (NewFrom THIS) doubles its list every frame until the scene
// holds MaxCopiedSceneObjects; from then on NewFrom makes nothing, in a macro and from a script.
TEST_F(ButtonPlay, SelfCopyingObjectsStopAtTheSceneBound)
{
    TXQObjButton* b = Button(QStringLiteral("A"), 0);
    Macro(b->macroOnAction, "NewFrom THIS");
    Play();
    int count = Scene.ObjectCount();
    for (int frame = 0; frame < 13; ++frame) {
        Step(1);
        const int now = Scene.ObjectCount();
        EXPECT_EQ(now, std::min(2 * count, MaxCopiedSceneObjects)) << "frame " << frame;
        count = now;
    }
    RunMacroText(&Scene, nullptr, QStringLiteral("NewFrom A"));
    EXPECT_EQ(Scene.CurrentObj, nullptr);
    Step(1);
    EXPECT_EQ(Scene.ObjectCount(), MaxCopiedSceneObjects);
}

// A move inside OnMove moves again: the chain of events ends after MaxEventMacroNesting nested
// runs, each of which moved the button once; a later move runs the chain again from the start.
TEST_F(ButtonPlay, AMoveInsideOnMoveEndsAtTheEventNestingBound)
{
    TXQObjButton* b = Button(QStringLiteral("A"), 0);
    Macro(b->macroOnMove, "THIS.XPos := THIS.XPos + 7");
    Play();
    for (int round = 1; round <= 2; ++round) {
        const float x = b->XPos();
        b->SetXPos(x + 1);
        EXPECT_EQ(b->XPos(), x + 1 + 7 * MaxEventMacroNesting) << "round " << round;
    }
}

// Copies of a screen-sized object stop once the list's objects would cover more than
// MaxCopiedListArea: 64 screens, not the thousands of copies the count bound lets small ones make.
TEST_F(ButtonPlay, SelfCopyingLargeObjectsStopAtTheAreaBound)
{
    TXQObjButton* b = Button(QStringLiteral("A"), 0);
    b->SetSize(1024, 768);
    Macro(b->macroOnAction, "NewFrom THIS");
    Play();
    double others = 0;
    for (const TXQObjBase* o : *Scene.ObjectList())
        if (o != b) others += double(o->Width()) * o->Height();
    ASSERT_LT(others, 1024.0 * 768);
    for (int frame = 0; frame < 10; ++frame) Step(1);
    int copies = 0;
    for (const TXQObjBase* o : *Scene.ObjectList()) copies += o->Width() == 1024 && o->Height() == 768;
    EXPECT_EQ(copies, 64);
    const int count = Scene.ObjectCount();
    Step(1);
    EXPECT_EQ(Scene.ObjectCount(), count);
}
