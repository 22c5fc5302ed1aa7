// The player's input routing: which scene gets presses, moves, releases, keys, double clicks and
// wheel turns first (sub scene below, modal, non-modal above), the release result, the scale
// from viewer pixels to scene units, the pointer shape, and drag and drop carried through.
#include "SceneTestKinds.h"

#include "scene/Player.h"
#include "scene/Viewer.h"
#include "scripting/Macros.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace scenetest;

namespace {

// The constructor and the registration in SetUp must use the same number: the tests save takers to
// a scene file and expect to find TTaker objects again after loading it.
constexpr uint8_t TakerStyle = 224;

std::string Seq() { return Log().join(QLatin1Char(',')).toStdString(); }

// Takes presses and moves as told and reports what reaches it as "<main|sub>.<name> <what>".
class TTaker : public TXQObjBase {
public:
    TTaker()
    {
        FStyle = TakerStyle;
        FIgnoreClick = false;
    }
    // The new object starts with the default flags, so a taker created this way takes presses and
    // moves and needs no keys. Tests therefore set the flags after loading, on the object found by
    // Taker.
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TTaker>(); }
    // The result steers the routing: true ends the search for a receiver, false lets the press go
    // on to the next scene in turn. The log entry is written before the answer, so a refused press
    // shows up too.
    bool MouseDown(float, float) override
    {
        Log() << Who() + QStringLiteral(" down");
        return TakeDown;
    }
    bool MouseMove(float, float) override
    {
        Log() << Who() + QStringLiteral(" move");
        return TakeMove;
    }
    bool MouseUp(float, float, TMouseGestureInfo*) override
    {
        Log() << Who() + QStringLiteral(" up");
        return false;
    }
    bool DoubleClick(float X, float Y) override
    {
        Log() << Who() + QStringLiteral(" dbl %1 %2").arg(X).arg(Y);
        return true;
    }
    bool MouseWheel(int Delta, float X, float Y) override
    {
        Log() << Who() + QStringLiteral(" wheel %1 %2 %3").arg(Delta).arg(X).arg(Y);
        return true;
    }
    // Nothing is returned here; whether a key counts as taken is told by KeyNeeded, which lets the
    // test log a key that still goes on to the other scene.
    void KeyDown(uint16_t Key, Qt::KeyboardModifiers) override { Log() << Who() + QStringLiteral(" key %1").arg(Key); }
    bool KeyNeeded() const override { return NeedsKeys; }
    // The prefix is read from the parent scene at the time of the call, so the same class serves
    // both scenes and the log shows which one was reached.
    QString Who() const
    {
        return (Parent() && Parent()->ThisIsSubScene ? QStringLiteral("sub.") : QStringLiteral("main.")) + ObjName();
    }

    bool TakeDown = true;
    bool TakeMove = true;
    bool NeedsKeys = false;
};

class PlayerInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestKinds();
        RegisterSceneObjectKind(TakerStyle, SceneObjectKindOf<TTaker>("TTaker", false));
        Log().clear();
        ASSERT_TRUE(Dir.isValid());
    }
    void TearDown() override { Log().clear(); }

    // Both macros must exist for the scene's macro hook to be called. Their text does not matter,
    // since the hook set in Open only logs the event number.
    QString Write(const QString& Name, const char* Obj)
    {
        TXQScene s;
        s.SetDibAttr(64, 40);
        s.SetViewSize(64, 40);
        Add<TTaker>(s, Obj, 0, 0, 64, 40);
        s.macroOnMouseUp = ParseMacroText(QStringLiteral("Show A"));
        s.macroDownKeys[0] = ParseMacroText(QStringLiteral("Show A"));
        const QString path = Dir.filePath(Name);
        EXPECT_TRUE(s.SaveToFile(path));
        return path;
    }
    // Main scene "m" and sub scene "s"; the sub scene loaded while the main scene has its sub
    // scene below when LoadBelow, which then stays as Below says.
    void Open(TXQPlayer& p, bool LoadBelow, bool Below)
    {
        ASSERT_EQ(p.LoadFromFile(Write(QStringLiteral("main.gmf"), "m")), 0);
        p.SetActive(true);
        // The flag must be set before the task runs, because the sub scene becomes modal or not
        // when it loads. Changing it after RunFrame moves the sub scene without changing that,
        // which is how the "non-modal above" case is made.
        p.MainScene()->SubSceneBelow = LoadBelow;
        p.SceneTask(p.MainScene(), 2, 0, 0, Write(QStringLiteral("sub.gmf"), "s"));
        p.RunFrame();
        p.MainScene()->SubSceneBelow = Below;
        for (TXQScene* s : {p.MainScene(), p.SubScene()}) {
            const QString who = s == p.MainScene() ? QStringLiteral("main") : QStringLiteral("sub");
            // The name is captured by value because it is local to the loop, while the hook lives
            // on in the scene. Hooks are set after both loads, and the log is emptied last, so a
            // test starts from a clean sequence.
            s->OnMacroRun = [who](TObject*, TMacroList*, TXQObjBase*, uint8_t Style) {
                Log() << QStringLiteral("%1 %2").arg(who).arg(Style);
            };
        }
        Log().clear();
    }
    // Gives null when the name is missing or belongs to another kind, so callers should check the
    // result before they use it.
    static TTaker* Taker(TXQScene* s, const char* Name)
    {
        return dynamic_cast<TTaker*>(s->GetObjectName(QString::fromUtf8(Name)));
    }

    TScriptDir Dir;
};

TEST_F(PlayerInput, PressMoveAndReleaseGoToTheScenesInTheirOrder)
{
    // The main scene's part of a release is "main.m up" if its object took the press and "main
    // 37", its release macro, if not. With a passing modal sub scene the press asks sub.s, then
    // main.m, so the release ends in "sub 37,main.m up". In the "non-modal above" case the press
    // asks the sub scene first but the move asks the main scene first, hence "sub.s down,main.m
    // move".
    const struct {
        const char* Name;
        bool LoadBelow, Below, SubTakes, MainTakes;
        const char* Expected;
    } cases[] = {
        {"modal sub takes", false, false, true, true, "sub.s down,sub.s move,sub.s up,main 37"},
        {"modal sub passes", false, false, false, true,
         "sub.s down,main.m down,sub.s move,main.m move,sub 37,main.m up"},
        {"below, main takes", true, true, true, true, "main.m down,main.m move,main.m up"},
        {"below, main passes", true, true, true, false, "main.m down,sub.s down,main.m move,sub.s move,main 37"},
        {"non-modal above", true, false, true, true, "sub.s down,main.m move,main 37"},
    };
    for (const auto& c : cases) {
        TXQPlayer p;
        Open(p, c.LoadBelow, c.Below);
        TTaker* m = Taker(p.MainScene(), "m");
        TTaker* s = Taker(p.SubScene(), "s");
        ASSERT_TRUE(m && s);
        m->TakeDown = m->TakeMove = c.MainTakes;
        s->TakeDown = s->TakeMove = c.SubTakes;
        TMouseGestureInfo info;
        p.GestureDown(QPointF(10, 10));
        p.GestureMove(QPointF(12, 12));
        // The release reports true in every row, also where no object receives it and a scene
        // macro runs instead.
        EXPECT_TRUE(p.GestureUp(QPointF(12, 12), info));
        EXPECT_EQ(Seq(), c.Expected) << c.Name;
    }
}

TEST_F(PlayerInput, KeysDoubleClicksAndWheelTurns)
{
    TXQPlayer p;
    Open(p, false, false);
    TTaker* m = Taker(p.MainScene(), "m");
    TTaker* s = Taker(p.SubScene(), "s");
    // Without this the takers would get the keys but not count as having taken them, and key 65
    // would go on to the main scene. The part after the first check shows just that.
    m->NeedsKeys = s->NeedsKeys = true;
    p.MainScene()->SetFocus(m);
    p.SubScene()->SetFocus(s);
    p.KeyDown(65, Qt::NoModifier); // taken by the modal sub scene's focused object
    p.KeyDown(13, Qt::NoModifier); // Return is never taken: the main scene gets it too
    // DoubleClick and MouseWheel take no position; they use the one left by the last move, which
    // is why 5 6 appears in both entries below.
    p.GestureMove(QPointF(5, 6));
    p.DoubleClick();
    p.MouseWheel(120);
    // Scene keys count from 1 and the macro table from 0: key 1 runs macroDownKeys[0], logged as
    // event 0.
    p.PerformKeyEvent(1, true);
    EXPECT_EQ(Seq(), "sub.s key 65,sub.s key 13,main.m key 13,sub.s move,sub.s dbl 5 6,sub.s wheel 120 5 6,sub 0");

    Log().clear();
    s->NeedsKeys = false;
    p.KeyDown(65, Qt::NoModifier);
    EXPECT_EQ(Seq(), "sub.s key 65,main.m key 65");

    Log().clear();
    p.MainScene()->RaiseSceneTask(3, 0, 0, QString()); // no sub scene: all goes to the main scene
    Log().clear();
    p.DoubleClick();
    p.PerformKeyEvent(1, true);
    EXPECT_EQ(Seq(), "main.m dbl 5 6,main 0");
}

TEST_F(PlayerInput, KeyStatesAlwaysGoToTheMainScene)
{
    TXQPlayer p;
    Open(p, false, false);
    // A modal sub scene comes first for presses and keys, so this makes sure that the main scene
    // gets the key state by rule and not for want of a sub scene.
    ASSERT_TRUE(p.ModalSub());
    p.SetKeyState(1, true);
    p.SetKeyState(11, true); // no such scene key
    EXPECT_TRUE(p.MainScene()->KeyBuffer(1));
    EXPECT_FALSE(p.SubScene()->KeyBuffer(1));
    p.SetKeyState(1, false);
    EXPECT_FALSE(p.MainScene()->KeyBuffer(1));
}

TEST_F(PlayerInput, ReleaseTellsWhetherAPressWasRouted)
{
    TXQPlayer p;
    Open(p, false, false);
    TMouseGestureInfo info;
    EXPECT_FALSE(p.GestureUp(QPointF(1, 1), info));
    p.GestureDown(QPointF(1, 1));
    EXPECT_TRUE(p.GestureDowned());
    EXPECT_TRUE(p.GestureUp(QPointF(1, 1), info));
    // The first release used up the press, so a second one has nothing to end and reports false.
    // The touch calls below follow the same rule.
    EXPECT_FALSE(p.GestureUp(QPointF(1, 1), info));
    p.TouchDown(nullptr, QPointF(1, 1));
    EXPECT_TRUE(p.TouchUp(nullptr, QPointF(1, 1), info));
    EXPECT_FALSE(p.TouchUp(nullptr, QPointF(1, 1), info));
}

TEST_F(PlayerInput, ViewerPixelsBecomeSceneUnits)
{
    TXQViewer v;
    ASSERT_TRUE(v.LoadFromFile(Write(QStringLiteral("main.gmf"), "m")));
    v.resize(128, 100);
    // A widget that is not shown gets no resize event at once, so the new size is handed on by
    // hand. The scale is then 128 / 64 = 2 across and 100 / 40 = 2.5 down, and (21, 10) becomes
    // (10.5, 4).
    v.CheckResize();
    TXQPlayer* p = v.Player();
    EXPECT_EQ(p->SceneScale(), QSizeF(2, 2.5));
    p->GestureMove(QPointF(21, 10));
    EXPECT_EQ(p->LastMousePos(), QPointF(10.5, 4));
    EXPECT_EQ(p->CursorPos(), QPoint(10, 4)); // halves to even
    p->DoMouseLeave();
    // A pointer that has left is parked at the view size, one unit past the last column 63 and the
    // last row 39, where it is over nothing.
    EXPECT_EQ(p->CursorPos(), QPoint(64, 40));
}

// With multi-touch on, no mouse input reaches the scenes: presses, moves, releases, double
// clicks, wheel turns and the pointer leaving the viewer; with it off, all of it does.
TEST_F(PlayerInput, MultiTouchTurnsEveryMouseInputOff)
{
    TXQViewer v;
    ASSERT_TRUE(v.LoadFromFile(Write(QStringLiteral("main.gmf"), "m")));
    v.Play();
    TXQPlayer* p = v.Player();
    for (bool touch : {true, false}) {
        v.SetMultiTouchEnabled(touch);
        // This goes straight to the player, past the viewer's multi-touch check. It puts the
        // pointer inside the scene, so that a leave which is wrongly obeyed would show as a
        // changed position.
        p->GestureMove(QPointF(10, 20));
        const QPoint inside = p->CursorPos();
        Log().clear();
        v.MouseDown(5, 6);
        v.MouseMove(7, 8);
        v.MouseUp(7, 8);
        v.DblClick();
        v.MouseWheelTurn(120);
        v.DoMouseLeave();
        if (touch) {
            EXPECT_EQ(Seq(), "");
            EXPECT_EQ(p->CursorPos(), inside) << "the pointer's leave is ignored too";
        } else {
            EXPECT_EQ(Seq(), "main.m down,main.m move,main.m up,main.m dbl 0.7 0.9,main.m wheel 120 0.7 0.9");
            EXPECT_EQ(p->CursorPos(), QPoint(64, 40));
        }
    }
}

TEST_F(PlayerInput, EdgePressOnAnObjectHoldsNoKey)
{
    TXQViewer v;
    ASSERT_TRUE(v.LoadFromFile(Write(QStringLiteral("main.gmf"), "m")));
    v.Play();
    v.SetAutoNavigate(true);
    TTaker* m = Taker(v.Player()->MainScene(), "m");
    v.MouseDown(10, 10);
    // The taker accepts the press, so the press is not read as navigation and key 1 stays up. Once
    // TakeDown is false the same point holds key 1 until the release.
    EXPECT_FALSE(v.Player()->MainScene()->KeyBuffer(1));
    v.MouseUp(10, 10);
    m->TakeDown = false;
    v.MouseDown(10, 10);
    EXPECT_TRUE(v.Player()->MainScene()->KeyBuffer(1));
    v.MouseUp(10, 10);
    EXPECT_FALSE(v.Player()->MainScene()->KeyBuffer(1));
}

TEST_F(PlayerInput, PointerShowsTheHandOverAnObjectThatTakesTheMove)
{
    TXQViewer v;
    ASSERT_TRUE(v.LoadFromFile(Write(QStringLiteral("main.gmf"), "m")));
    v.Play();
    TTaker* m = Taker(v.Player()->MainScene(), "m");
    m->SetSensitive(true);
    v.Player()->GestureMove(QPointF(5, 5));
    EXPECT_EQ(v.cursor().shape(), Qt::PointingHandCursor);
    m->TakeMove = false;
    v.Player()->GestureMove(QPointF(6, 6));
    EXPECT_EQ(v.cursor().shape(), Qt::ArrowCursor);
}

// A draggable object dropped on a container through the viewer: the two are paired by name, and
// a second object dropped there sends the first back to where it started.
TEST_F(PlayerInput, DragAndDropPairsTheObjectWithTheContainer)
{
    TXQScene s;
    s.SetDibAttr(200, 100);
    s.SetViewSize(200, 100);
    s.AddDib(Picture(20, 20), QStringLiteral("token"));
    s.AddDib(Picture(40, 40), QStringLiteral("box"));
    // Dib picks the picture and the size together: 0 is the 20 x 20 token, 1 the 40 x 40 box,
    // numbered in the order of the AddDib calls above.
    auto place = [&](const char* Name, int Dib, float X, float Y, bool Dragged) {
        auto* obj = Add<TRecorder>(s, Name, X, Y, Dib == 0 ? 20 : 40, Dib == 0 ? 20 : 40);
        obj->SetID(int16_t(Dib));
        obj->SetPropText(QStringLiteral("AutoDragDrop"), QStringLiteral("1"));
        obj->SetPropText(Dragged ? QStringLiteral("Floated") : QStringLiteral("Container"), QStringLiteral("1"));
        obj->SetPropText(QStringLiteral("IgnoreClick"), QStringLiteral("0"));
    };
    place("box", 1, 140, 30, false);
    place("a", 0, 10, 10, true);
    place("b", 0, 10, 60, true);
    const QString file = Dir.filePath(QStringLiteral("drag.gmf"));
    ASSERT_TRUE(s.SaveToFile(file));

    TXQViewer v;
    ASSERT_TRUE(v.LoadFromFile(file));
    // The viewer gets the size of the scene, so the scale is 1 and the points below can be read as
    // scene units.
    v.resize(200, 100);
    v.CheckResize();
    v.Play();
    TXQScene* scene = v.Player()->MainScene();
    // Plays a whole gesture: a move to the start, the press, ten equal steps and the release. From
    // (20, 20) to (160, 50) each step is (14, 3), and the tenth lands on the target itself.
    auto drag = [&](QPointF From, QPointF To) {
        v.MouseMove(float(From.x()), float(From.y()));
        v.MouseDown(float(From.x()), float(From.y()));
        for (int i = 1; i <= 10; ++i) {
            const QPointF p = From + (To - From) * (i / 10.0);
            v.MouseMove(float(p.x()), float(p.y()));
        }
        v.MouseUp(float(To.x()), float(To.y()));
    };
    TXQObjBase* box = scene->GetObjectName(QStringLiteral("box"));
    TXQObjBase* a = scene->GetObjectName(QStringLiteral("a"));
    TXQObjBase* b = scene->GetObjectName(QStringLiteral("b"));
    ASSERT_TRUE(box && a && b);

    drag(QPointF(20, 20), QPointF(160, 50));
    EXPECT_EQ(box->DragDropName(), QStringLiteral("a"));
    EXPECT_EQ(a->DragDropName(), QStringLiteral("box"));
    // The box covers 140 to 180 by 30 to 70, so its centre is (160, 50). The 20 x 20 object
    // centred there has its corner at (150, 40).
    EXPECT_EQ(QPointF(a->XPos(), a->YPos()), QPointF(150, 40)); // centred on the container

    drag(QPointF(20, 70), QPointF(160, 50));
    EXPECT_EQ(box->DragDropName(), QStringLiteral("b"));
    EXPECT_EQ(b->DragDropName(), QStringLiteral("box"));
    EXPECT_TRUE(a->DragDropName().isEmpty());
    EXPECT_EQ(QPointF(a->XPos(), a->YPos()), QPointF(10, 10)); // back where it started

    // The press at the centre of the box picks up b, which lies there. The failed drop undoes the
    // pairing on both sides and sends b to its first place, not to where it was picked up.
    drag(QPointF(160, 50), QPointF(60, 80)); // dropped where nothing takes it
    EXPECT_TRUE(box->DragDropName().isEmpty());
    EXPECT_TRUE(b->DragDropName().isEmpty());
    EXPECT_EQ(QPointF(b->XPos(), b->YPos()), QPointF(10, 60));
}

} // namespace
