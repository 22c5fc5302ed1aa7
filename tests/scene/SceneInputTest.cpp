// The scene's input routing: which object a press, move, release, wheel turn, double click or touch
// reaches, the pressed, capturing and hot objects, the zoom mapping, key routing to the focused
// object, the scene keys, and the scene's own input macros with the point they are given.
#include "SceneTestKinds.h"

#include "scene/Multitouch.h"
#include "scripting/Macros.h"

#include <gtest/gtest.h>

using namespace pimoli;
using namespace scenetest;

namespace {

QString Fmt(float V) { return QString::number(double(V)); }

// An object whose picture is its whole rectangle; it logs what the scene hands it and keeps the
// base class's handling of every call.
class TProbe : public TXQObjBase {
public:
    TProbe() { FIgnoreClick = false; }
    bool PtInObject(float X, float Y) override
    {
        return X >= Fx && Y >= Fy && X < Fx + float(Width()) && Y < Fy + float(Height());
    }
    bool MouseMove(float X, float Y) override
    {
        Log() << QStringLiteral("move %1 %2 %3").arg(ObjName(), Fmt(X), Fmt(Y));
        const bool result = TXQObjBase::MouseMove(X, Y);
        if (OnMove) OnMove(this);
        return result;
    }
    bool MouseDown(float X, float Y) override
    {
        Log() << QStringLiteral("down %1 %2 %3").arg(ObjName(), Fmt(X), Fmt(Y));
        return TXQObjBase::MouseDown(X, Y);
    }
    bool MouseUp(float X, float Y, TMouseGestureInfo* info) override
    {
        Log() << QStringLiteral("up %1 %2 %3").arg(ObjName(), Fmt(X), Fmt(Y));
        return TXQObjBase::MouseUp(X, Y, info);
    }
    bool MouseWheel(int Delta, float X, float Y) override
    {
        Log() << QStringLiteral("wheel %1 %2 %3 %4").arg(ObjName()).arg(Delta).arg(Fmt(X), Fmt(Y));
        return TXQObjBase::MouseWheel(Delta, X, Y);
    }
    bool DoubleClick(float X, float Y) override
    {
        Log() << QStringLiteral("dbl %1 %2 %3").arg(ObjName(), Fmt(X), Fmt(Y));
        return TXQObjBase::DoubleClick(X, Y);
    }
    void SetMouseIn(bool Value) override
    {
        Log() << QStringLiteral("in %1 %2").arg(ObjName()).arg(int(Value));
        TXQObjBase::SetMouseIn(Value);
    }
    void KeyDown(uint16_t Key, Qt::KeyboardModifiers) override
    {
        Log() << QStringLiteral("key %1 %2").arg(ObjName()).arg(Key);
        if (OnKey) OnKey(this);
    }
    void KeyPress(QChar Key) override { Log() << QStringLiteral("char %1 %2").arg(ObjName(), QString(Key)); }
    void SetKeysNeeded(bool Value) { FKeysNeeded = Value; }

    std::function<void(TProbe*)> OnMove;
    std::function<void(TProbe*)> OnKey;
};

class TProbeGroup : public TProbe, public IXQGroupKind {
public:
    TProbeGroup() { FStyle = ObjStyle::Group; }
    void InsertObjectAt(TXQObjBase*, TXQObjBase*) override {}
    void SoundRemoved(int) override {}
    void ScaleObject(float) override {}
};

std::unique_ptr<TMacroList> Macro() { return ParseMacroText(QStringLiteral("Show A")); }

class SceneInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestKinds();
        Log().clear();
        Scene.SetViewSize(200, 100);
        Scene.SetSceneReady(true);
        // Every scene macro that runs, by its slot, with the values it sees.
        Scene.OnMacroRun = [this](TObject*, TMacroList* List, TXQObjBase* Obj, uint8_t Style) {
            QString slot = QStringLiteral("?");
            for (int k = 0; k < TXQScene::SceneKeyCount; ++k) {
                if (List == Scene.macroDownKeys[size_t(k)].get()) slot = QStringLiteral("down%1").arg(k + 1);
                if (List == Scene.macroUpKeys[size_t(k)].get()) slot = QStringLiteral("up%1").arg(k + 1);
            }
            if (List == Scene.macroOnMouseDown.get()) slot = QStringLiteral("OnMouseDown");
            if (List == Scene.macroOnMouseMove.get()) slot = QStringLiteral("OnMouseMove");
            if (List == Scene.macroOnMouseUp.get()) slot = QStringLiteral("OnMouseUp");
            if (List == Scene.macroOnKeyPressed.get()) slot = QStringLiteral("OnKeyPressed");
            if (List == Scene.macroOnGoBack.get()) slot = QStringLiteral("OnGoBack");
            Log() << QStringLiteral("macro %1 %2 %3 %4 %5%6")
                         .arg(slot)
                         .arg(Style)
                         .arg(Scene.EventValue1())
                         .arg(Scene.EventValue2())
                         .arg(Scene.EventString())
                         .arg(Obj ? QStringLiteral(" obj") : QString());
        };
    }

    void MouseMacros()
    {
        Scene.macroOnMouseDown = Macro();
        Scene.macroOnMouseMove = Macro();
        Scene.macroOnMouseUp = Macro();
    }

    TProbe* Probe(const char* Name, float X, float Y, int W, int H) { return Add<TProbe>(Scene, Name, X, Y, W, H); }

    QString Taken() { return Log().join(QStringLiteral(" | ")); }

    TXQScene Scene;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Presses

TEST_F(SceneInput, PressGoesToTheTopMostObjectThatTakesIt)
{
    // Two overlapping objects at (0,0)-(50,50): A at the bottom, B on top, each set up as the row
    // says; the press at (10, 10).
    struct TCase {
        const char* What;
        std::function<void(TProbe*)> SetupTop;
        const char* Expected; // the log, "|"-joined
        const char* Taker;
    };
    const TCase cases[] = {
        {"plain top takes it", [](TProbe*) {}, "down B 10 10", "B"},
        {"hidden top skipped", [](TProbe* b) { b->SetVisible(false); }, "down A 10 10", "A"},
        {"inactive top skipped", [](TProbe* b) { b->SetActive(false); }, "down A 10 10", "A"},
        {"ignoring top offered but declines", [](TProbe* b) { b->SetIgnoreClick(true); },
         "down B 10 10 | down A 10 10", "A"},
        {"point beside top's picture", [](TProbe* b) { b->SetPosition(20, 20); }, "down B 10 10 | down A 10 10", "A"},
        {"locked top still takes it", [](TProbe* b) { b->SetLocked(true); }, "down B 10 10", "B"},
        {"both hidden", [](TProbe* b) { b->SetVisible(false); b->Parent()->GetObject(0)->SetVisible(false); }, "",
         nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TXQScene scene;
        Add<TProbe>(scene, "A", 0, 0, 50, 50);
        auto* b = Add<TProbe>(scene, "B", 0, 0, 50, 50);
        c.SetupTop(b);
        Log().clear();
        EXPECT_EQ(scene.MouseDown(10, 10), c.Taker != nullptr);
        EXPECT_EQ(Log().join(QStringLiteral(" | ")), QString::fromUtf8(c.Expected));
        EXPECT_EQ(scene.MouseDownObj(), c.Taker ? scene.GetObjectName(QString::fromUtf8(c.Taker)) : nullptr);
    }
}

TEST_F(SceneInput, UntakenPressAndReleaseRunTheSceneMacrosWithThePoint)
{
    MouseMacros();
    Probe("A", 0, 0, 10, 10);
    EXPECT_FALSE(Scene.MouseDown(30, 40));
    EXPECT_EQ(Scene.MouseDownObj(), nullptr);
    Scene.MouseUp(31, 42, nullptr);
    EXPECT_EQ(Taken(), "down A 30 40 | macro OnMouseDown 35 30 40  | macro OnMouseUp 37 31 42 ");
}

TEST_F(SceneInput, TakenPressRunsNoSceneMacroAndItsReleaseGoesToThePressedObject)
{
    MouseMacros();
    TProbe* a = Probe("A", 0, 0, 10, 10);
    Probe("B", 100, 0, 10, 10); // under the release point
    EXPECT_TRUE(Scene.MouseDown(5, 5));
    EXPECT_EQ(Scene.MouseDownObj(), a);
    TMouseGestureInfo info;
    info.VelocityX = 321;
    info.SwipingX = true;
    Scene.MouseUp(105, 5, &info);
    EXPECT_EQ(Taken(), "down B 5 5 | down A 5 5 | up A 105 5");
    EXPECT_EQ(Scene.MouseDownObj(), nullptr);
    EXPECT_FLOAT_EQ(Scene.LastGestureInfo().VelocityX, 321);
    EXPECT_TRUE(Scene.LastGestureInfo().SwipingX);
    // The next release, with nothing pressed, is the scene's again.
    Log().clear();
    Scene.MouseUp(1, 2, nullptr);
    EXPECT_EQ(Taken(), "macro OnMouseUp 37 1 2 ");
    EXPECT_FALSE(Scene.LastGestureInfo().SwipingX);
}

TEST_F(SceneInput, ZoomedSceneMapsThePointBeforeAnything)
{
    MouseMacros();
    Scene.SetZoom(2);
    Scene.SetZoomCenter(QPointF(100, 50));
    Scene.CalculateDrawRect();
    ASSERT_EQ(Scene.ZoomOrigin(), QPointF(-100, -50));
    TProbe* a = Probe("A", 0, 0, 500, 500);
    a->macroOnMouseWheel = Macro();
    a->macroOnDblClk = Macro();
    Scene.MouseDown(100, 50);
    Scene.MouseDown(0, 0);
    Scene.MouseMove(10, 20);
    Scene.MouseUp(20, 10, nullptr);
    // Wheel and double click keep the point as given.
    Scene.MouseWheel(3, 100, 50);
    Scene.DoubleClick(100, 50);
    const QStringList expected = {"down A 100 50", "down A 50 25", "move A 55 35", "in A 1",
                                  "macro OnMouseMove 36 55 35 ", "up A 60 30", "wheel A 3 100 50", "dbl A 100 50"};
    EXPECT_EQ(Log(), expected);

    // An untaken press hands the mapped point to the scene macro; unzoomed, the point stays.
    a->SetVisible(false);
    Log().clear();
    Scene.MouseDown(0, 0);
    Scene.SetZoom(1);
    Scene.MouseDown(0, 0);
    EXPECT_EQ(Taken(), "macro OnMouseDown 35 50 25  | macro OnMouseDown 35 0 0 ");
}

// ---------------------------------------------------------------------------------------------
// Moves, hot object, capture

TEST_F(SceneInput, MoveGoesDownToTheTakerAndClearsTheObjectsBelowIt)
{
    MouseMacros();
    TProbe* a = Probe("A", 0, 0, 50, 50);   // bottom, hidden: only told the pointer is not in it
    TProbe* b = Probe("B", 0, 0, 50, 50);   // inactive: skipped, told the same
    TProbe* c = Probe("C", 0, 0, 50, 50);   // takes the move
    Probe("D", 100, 0, 50, 50);             // top, not under the point
    TProbe* e = Probe("E", 0, 0, 50, 50);   // on top of everything but ignores clicks
    a->SetVisible(false);
    b->SetActive(false);
    e->SetIgnoreClick(true);
    Log().clear();
    EXPECT_TRUE(Scene.MouseMove(10, 10));
    EXPECT_EQ(Taken(), "move E 10 10 | move D 10 10 | in D 0 | move C 10 10 | in C 1 | in B 0 | in A 0"
                       " | macro OnMouseMove 36 10 10 ");
    EXPECT_TRUE(c->MouseIn());

    // Nothing under the pointer: every active, visible object is asked, the scene macro runs.
    Log().clear();
    EXPECT_FALSE(Scene.MouseMove(300, 300));
    EXPECT_EQ(Taken(), "move E 300 300 | move D 300 300 | in D 0 | move C 300 300 | in C 0"
                       " | macro OnMouseMove 36 300 300 ");
}

TEST_F(SceneInput, HotObjectIsTheSensitiveOrDraggableTakerButNeverAGroup)
{
    struct TCase {
        const char* What;
        std::function<void(TProbe*)> Setup;
        bool Group;
        bool Hot;
    };
    const TCase cases[] = {
        {"plain", [](TProbe*) {}, false, false},
        {"sensitive", [](TProbe* o) { o->SetSensitive(true); }, false, true},
        {"floats when clicked", [](TProbe* o) { o->SetFloatWhenClick(true); }, false, true},
        {"sensitive group", [](TProbe* o) { o->SetSensitive(true); }, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TXQScene scene;
        TProbe* under = Add<TProbe>(scene, "U", 0, 0, 50, 50);
        under->SetSensitive(true);
        TProbe* o = c.Group ? Add<TProbeGroup>(scene, "G", 0, 0, 50, 50) : Add<TProbe>(scene, "O", 0, 0, 50, 50);
        c.Setup(o);
        scene.SetHotObject(under); // left from an earlier move
        EXPECT_TRUE(scene.MouseMove(5, 5));
        EXPECT_EQ(scene.HotObject(), c.Hot ? o : nullptr);
        // Leaving every object clears it.
        scene.SetHotObject(under);
        scene.MouseMove(90, 90);
        EXPECT_EQ(scene.HotObject(), nullptr);
    }
}

TEST_F(SceneInput, DraggedObjectCapturesEveryMoveAndTheRelease)
{
    MouseMacros();
    Probe("A", 0, 0, 200, 200);
    TProbe* drag = Probe("B", 10, 10, 20, 20);
    drag->SetFloatWhenClick(true);
    Log().clear();
    EXPECT_TRUE(Scene.MouseDown(15, 15));
    EXPECT_EQ(Scene.CaptureMouseObj(), drag);
    // Far outside where it was: only the captured object hears the move, no scene macro runs.
    EXPECT_TRUE(Scene.MouseMove(105, 85));
    EXPECT_EQ(Scene.HotObject(), drag);
    EXPECT_FLOAT_EQ(drag->XPos(), 100);
    EXPECT_FLOAT_EQ(drag->YPos(), 80);
    Scene.MouseUp(105, 85, nullptr);
    EXPECT_EQ(Taken(), "down B 15 15 | move B 105 85 | in B 1 | up B 105 85");
    EXPECT_EQ(Scene.CaptureMouseObj(), nullptr);
    EXPECT_EQ(Scene.MouseDownObj(), nullptr);
    // Without capture the walk starts again from the top.
    Log().clear();
    Scene.MouseMove(5, 5);
    EXPECT_EQ(Taken(), "move B 5 5 | in B 0 | move A 5 5 | in A 1 | macro OnMouseMove 36 5 5 ");
}

TEST_F(SceneInput, CapturingObjectGetsTheReleaseBeforeThePressedOne)
{
    MouseMacros();
    TProbe* a = Probe("A", 0, 0, 10, 10);
    TProbeGroup* group = Add<TProbeGroup>(Scene, "G", 100, 0, 10, 10);
    group->SetSensitive(true);
    Scene.MouseDown(5, 5);
    Scene.SetCaptureMouseObj(group);
    Log().clear();
    EXPECT_FALSE(Scene.MouseMove(3, 3)); // the group is not under (3, 3)
    EXPECT_EQ(Scene.HotObject(), nullptr); // a group never becomes hot
    Scene.MouseUp(3, 3, nullptr);
    EXPECT_EQ(Taken(), "move G 3 3 | in G 0 | up G 3 3");
    EXPECT_EQ(Scene.MouseDownObj(), nullptr);
    EXPECT_EQ(Scene.CaptureMouseObj(), nullptr);
    EXPECT_TRUE(a->LeftDown()); // it never heard its release
}

TEST_F(SceneInput, ObjectRemovedWhileAMoveIsRoutedIsNotTouchedAgain)
{
    // The taker's handling runs a logic step (as a waiting script does) that removes the object
    // below it: the walk goes on without it.
    TProbe* a = Probe("A", 0, 0, 50, 50);
    TProbe* b = Probe("B", 0, 0, 50, 50);
    Scene.SetPlaying(true);
    b->OnMove = [this, a](TProbe*) {
        Scene.DeleteThis(a);
        Scene.DoAction(nullptr);
    };
    Log().clear();
    EXPECT_TRUE(Scene.MouseMove(5, 5));
    EXPECT_EQ(Taken(), "move B 5 5 | in B 1");
    EXPECT_EQ(Order(Scene), "B");
}

// ---------------------------------------------------------------------------------------------
// Wheel and double click

TEST_F(SceneInput, WheelAndDoubleClickReachEnabledObjectsActiveOrNot)
{
    TProbe* a = Probe("A", 0, 0, 50, 50);
    TProbe* b = Probe("B", 0, 0, 50, 50);
    TProbe* c = Probe("C", 0, 0, 50, 50);
    for (TProbe* o : {a, b, c}) {
        o->macroOnMouseWheel = Macro();
        o->macroOnDblClk = Macro();
    }
    c->SetVisible(false);
    b->SetActive(false);
    Log().clear();
    EXPECT_TRUE(Scene.MouseWheel(-120, 5, 5));
    EXPECT_TRUE(Scene.DoubleClick(5, 5));
    EXPECT_EQ(Taken(), "wheel B -120 5 5 | dbl B 5 5");
    // An object without the macro declines; the one below takes it. Nothing takes it: false.
    b->macroOnMouseWheel.reset();
    Log().clear();
    EXPECT_TRUE(Scene.MouseWheel(1, 5, 5));
    EXPECT_EQ(Taken(), "wheel B 1 5 5 | wheel A 1 5 5");
    EXPECT_FALSE(Scene.MouseWheel(1, 80, 80));
    EXPECT_FALSE(Scene.DoubleClick(80, 80));
}

// ---------------------------------------------------------------------------------------------
// Touch

TEST_F(SceneInput, TouchRemembersItsObjectAndKeepsToIt)
{
    MouseMacros();
    TProbe* a = Probe("A", 0, 0, 10, 10);
    TXQTouchItem item;
    EXPECT_TRUE(Scene.TouchDown(&item, QPointF(5, 5)));
    EXPECT_EQ(item.Control, a);
    EXPECT_EQ(Scene.MouseDownObj(), nullptr); // touch keeps its object in the item
    // The move reaches it away from it and still runs the scene macro.
    EXPECT_TRUE(Scene.TouchMove(&item, QPointF(50, 60)));
    TMouseGestureInfo info;
    info.JustTapped = true;
    EXPECT_TRUE(Scene.TouchUp(&item, QPointF(6, 7), &info));
    EXPECT_EQ(Taken(), "down A 5 5 | move A 50 60 | in A 0 | macro OnMouseMove 36 50 60  | up A 6 7");
    EXPECT_TRUE(Scene.LastGestureInfo().JustTapped);
    EXPECT_EQ(item.Control, a); // left as it is

    // A touch no object takes runs OnMouseDown; its move runs OnMouseMove; its release nothing.
    TXQTouchItem empty;
    empty.Control = a;
    Log().clear();
    EXPECT_FALSE(Scene.TouchDown(&empty, QPointF(70, 70)));
    EXPECT_EQ(empty.Control, nullptr);
    EXPECT_FALSE(Scene.TouchMove(&empty, QPointF(71, 71)));
    EXPECT_FALSE(Scene.TouchUp(&empty, QPointF(72, 72), nullptr));
    EXPECT_EQ(Taken(), "down A 70 70 | macro OnMouseDown 35 70 70  | macro OnMouseMove 36 71 71 ");
}

TEST_F(SceneInput, TouchObjectThatIsGoneHiddenOrElsewhereGetsNothing)
{
    TProbe* a = Probe("A", 0, 0, 10, 10);
    TXQScene other;
    TProbe* foreign = Add<TProbe>(other, "F", 0, 0, 10, 10);

    TXQTouchItem item;
    item.Control = foreign;
    EXPECT_FALSE(Scene.TouchMove(&item, QPointF(1, 1)));
    EXPECT_FALSE(Scene.TouchUp(&item, QPointF(1, 1), nullptr));

    item.Control = a;
    a->SetActive(false);
    EXPECT_FALSE(Scene.TouchUp(&item, QPointF(1, 1), nullptr));
    a->SetActive(true);

    // Removed by a logic step after its press: the item's reference is stale and never followed.
    ASSERT_TRUE(Scene.TouchDown(&item, QPointF(1, 1)));
    Scene.DeleteThis(a);
    Scene.DoAction(nullptr);
    ASSERT_EQ(Scene.ObjectCount(), 0);
    Log().clear();
    EXPECT_FALSE(Scene.TouchMove(&item, QPointF(1, 1)));
    EXPECT_FALSE(Scene.TouchUp(&item, QPointF(1, 1), nullptr));
    EXPECT_TRUE(Log().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Keys

TEST_F(SceneInput, KeyDownIsConsumedByAVisibleFocusedObjectThatNeedsKeys)
{
    TProbe* a = Probe("A", 0, 0, 10, 10);
    a->SetKeysNeeded(true);
    Scene.SetFocus(a);
    ASSERT_EQ(Scene.FocusedObj(), a);
    struct TCase {
        uint16_t Key;
        bool Consumed;
    };
    for (const TCase c : {TCase{13, false}, TCase{27, false}, TCase{65, true}, TCase{37, true}}) {
        Log().clear();
        EXPECT_EQ(Scene.KeyDown(c.Key, Qt::NoModifier), c.Consumed) << c.Key;
        EXPECT_EQ(Taken(), QStringLiteral("key A %1").arg(c.Key)); // the object hears Enter and Escape too
    }
    a->SetKeysNeeded(false);
    EXPECT_FALSE(Scene.KeyDown(65, Qt::NoModifier));
    // Nobody focused: nothing hears the key.
    Scene.SetFocus(nullptr);
    Log().clear();
    EXPECT_FALSE(Scene.KeyDown(65, Qt::NoModifier));
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(SceneInput, KeyDownAnswersForTheFocusAsItIsAfterTheObjectHandledIt)
{
    TProbe* a = Probe("A", 0, 0, 10, 10);
    TProbe* b = Probe("B", 20, 0, 10, 10);
    a->SetKeysNeeded(false);
    b->SetKeysNeeded(true);
    a->OnKey = [b](TProbe*) { b->SetFocus(); }; // e.g. a tab to the next field
    Scene.SetFocus(a);
    EXPECT_TRUE(Scene.KeyDown(9, Qt::NoModifier));
    EXPECT_EQ(Scene.FocusedObj(), b);
    b->OnKey = [this](TProbe*) { Scene.SetFocus(nullptr); };
    EXPECT_FALSE(Scene.KeyDown(65, Qt::NoModifier));
}

TEST_F(SceneInput, FocusedObjectInsideAHiddenGroupHearsNoKeys)
{
    TTestGroup* group = Add<TTestGroup>(Scene, "G", 0, 0, 10, 10);
    auto* child = new TProbe;
    child->SetObjName(QStringLiteral("C"));
    group->Adopt(child);
    child->SetKeysNeeded(true);
    Scene.SetFocus(child);
    ASSERT_EQ(Scene.FocusedObj(), child);
    group->SetVisible(false); // the child itself stays enabled
    Scene.macroOnKeyPressed = Macro();
    Log().clear();
    EXPECT_FALSE(Scene.KeyDown(65, Qt::NoModifier));
    EXPECT_FALSE(Scene.KeyPress(QLatin1Char('x')));
    // With the focus out of sight the typed character goes to the scene macro.
    EXPECT_EQ(Taken(), "macro OnKeyPressed 61 120 0 x");
}

TEST_F(SceneInput, KeyPressGoesToTheFocusedObjectElseToTheSceneMacro)
{
    Scene.macroOnKeyPressed = Macro();
    TProbe* a = Probe("A", 0, 0, 10, 10);
    a->SetKeysNeeded(true);
    Scene.SetFocus(a);
    EXPECT_TRUE(Scene.KeyPress(QChar(0x1EA1))); // ạ
    a->SetKeysNeeded(false);
    EXPECT_FALSE(Scene.KeyPress(QLatin1Char('b')));
    Scene.SetFocus(nullptr);
    Scene.SetEventValue2(7); // left as it is
    EXPECT_FALSE(Scene.KeyPress(QChar(0x1EA1)));
    EXPECT_EQ(Taken(), QStringLiteral("char A \u1EA1 | char A b | macro OnKeyPressed 61 7841 7 \u1EA1"));
    // Without the macro nothing happens.
    Scene.macroOnKeyPressed.reset();
    Log().clear();
    EXPECT_FALSE(Scene.KeyPress(QLatin1Char('c')));
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(SceneInput, PerformKeyEventRunsAKeyMacroAtOnceWithValuesCleared)
{
    for (int k = 0; k < TXQScene::SceneKeyCount; ++k) {
        Scene.macroDownKeys[size_t(k)] = Macro();
        Scene.macroUpKeys[size_t(k)] = Macro();
    }
    Scene.SetEventValue1(4);
    Scene.SetEventValue2(5);
    Scene.PerformKeyEvent(3, true);
    Scene.PerformKeyEvent(10, false);
    Scene.PerformKeyEvent(0, true);
    Scene.PerformKeyEvent(11, true);
    Scene.PerformKeyEvent(-1, false);
    EXPECT_EQ(Taken(), "macro down3 0 0 0  | macro up10 0 0 0 ");
    // A key without its macro runs nothing.
    Scene.macroDownKeys[0].reset();
    Log().clear();
    Scene.PerformKeyEvent(1, true);
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(SceneInput, SceneKeysAreBufferedAndSeenByTheNextLogicStep)
{
    Scene.macroDownKeys[4] = Macro(); // Space
    Scene.macroUpKeys[4] = Macro();
    TXQDibContext context(10, 10);
    Scene.SetKeyState(5, true);
    Scene.SetKeyState(11, true); // not a scene key
    Scene.SetKeyState(0, true);
    EXPECT_TRUE(Scene.KeyBuffer(5));
    EXPECT_FALSE(Scene.KeyState(5));
    for (int k = 0; k <= 11; ++k) {
        if (k != 5) {
            EXPECT_FALSE(Scene.KeyBuffer(k)) << k;
        }
    }
    EXPECT_TRUE(Log().isEmpty()); // nothing runs before the step
    Scene.DoAction(&context);
    Scene.DoAction(&context);
    EXPECT_TRUE(Scene.KeyState(5));
    Scene.SetKeyState(5, false);
    Scene.DoAction(&context);
    Scene.DoAction(&context);
    EXPECT_FALSE(Scene.KeyState(5));
    EXPECT_EQ(Taken(), "macro down5 0 0 0  | macro down5 0 0 0  | macro up5 0 0 0 ");
}

TEST_F(SceneInput, GoBackRunsItsMacroWithTheValuesAsTheyAre)
{
    Scene.GoBack(); // no macro: nothing
    EXPECT_TRUE(Log().isEmpty());
    Scene.macroOnGoBack = Macro();
    Scene.SetEventValue1(8);
    Scene.SetEventValue2(9);
    Scene.GoBack();
    EXPECT_EQ(Taken(), "macro OnGoBack 62 8 9 ");
}

TEST_F(SceneInput, CaretFollowsOnlyWhileAnObjectHasTheFocus)
{
    TProbe* a = Probe("A", 0, 0, 10, 10);
    Scene.SetCaretPos(5, 6);
    EXPECT_NE(Scene.Caret()->X(), 5);
    Scene.SetFocus(a);
    Scene.SetCaretPos(5, 6);
    EXPECT_EQ(Scene.Caret()->X(), 5);
    EXPECT_EQ(Scene.Caret()->Y(), 6);
}

// ---------------------------------------------------------------------------------------------
// Paused

TEST_F(SceneInput, PausedSceneTakesNoInputAndRunsNoMacro)
{
    MouseMacros();
    Scene.macroOnKeyPressed = Macro();
    Scene.macroOnGoBack = Macro();
    Scene.macroDownKeys[0] = Macro();
    Scene.macroUpKeys[0] = Macro();
    TProbe* a = Probe("A", 0, 0, 50, 50);
    a->macroOnMouseWheel = Macro();
    a->macroOnDblClk = Macro();
    a->SetKeysNeeded(true);
    Scene.SetFocus(a);
    a->SetFloatWhenClick(true);
    ASSERT_TRUE(Scene.MouseDown(5, 5)); // pressed and captured before the pause
    Scene.SetPaused(true);
    Log().clear();
    TXQTouchItem item;
    item.Control = a;
    EXPECT_FALSE(Scene.MouseDown(5, 5));
    EXPECT_FALSE(Scene.MouseMove(5, 5));
    Scene.MouseUp(5, 5, nullptr);
    EXPECT_FALSE(Scene.MouseWheel(1, 5, 5));
    EXPECT_FALSE(Scene.DoubleClick(5, 5));
    EXPECT_FALSE(Scene.TouchDown(&item, QPointF(5, 5)));
    EXPECT_FALSE(Scene.TouchMove(&item, QPointF(5, 5)));
    EXPECT_FALSE(Scene.TouchUp(&item, QPointF(5, 5), nullptr));
    EXPECT_FALSE(Scene.KeyDown(65, Qt::NoModifier));
    EXPECT_FALSE(Scene.KeyPress(QLatin1Char('a')));
    Scene.PerformKeyEvent(1, true);
    Scene.GoBack();
    EXPECT_TRUE(Log().isEmpty()) << Taken().toStdString();
    EXPECT_EQ(item.Control, a);
    // The press survives the pause: its release comes after it.
    EXPECT_EQ(Scene.CaptureMouseObj(), a);
    EXPECT_EQ(Scene.MouseDownObj(), a);
    // A key let go during the pause is not held afterwards.
    Scene.SetKeyState(1, true);
    Scene.SetKeyState(1, false);
    EXPECT_FALSE(Scene.KeyBuffer(1));
    Scene.SetPaused(false);
    Log().clear();
    Scene.MouseUp(5, 5, nullptr);
    EXPECT_EQ(Taken(), "up A 5 5");
}
