// The scene's logic step: its order as a recorded sequence, key macros frame by frame, z-order
// moves, queued sounds last first, objects that leave the scene while queues still name them,
// steps nested through a waiting script, and copies made inside the object loop.
#include "SceneTestKinds.h"

#include "scripting/Macros.h"
#include "scripting/Variables.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace pimoli;
using namespace scenetest;

namespace {

class SceneSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestKinds();
        Log().clear();
        Scene.SetViewSize(100, 100);
        Scene.SetSceneReady(true);
        // Every macro the scene runs, named by the slot it sits in.
        Scene.OnMacroRun = [this](TObject*, TMacroList* List, TXQObjBase* Obj, uint8_t Style) {
            QString slot = QStringLiteral("?");
            for (int k = 0; k < TXQScene::SceneKeyCount; ++k) {
                if (List == Scene.macroDownKeys[size_t(k)].get()) slot = QStringLiteral("down%1").arg(k + 1);
                if (List == Scene.macroUpKeys[size_t(k)].get()) slot = QStringLiteral("up%1").arg(k + 1);
            }
            if (Obj && List == Obj->macroOnAction.get()) slot = QStringLiteral("action ") + Obj->ObjName();
            Log() << QStringLiteral("macro %1 %2").arg(slot).arg(Style);
        };
    }

    void Step() { Scene.DoAction(&Context); }

    TXQScene Scene;
    TXQDibContext Context{100, 100};
};

std::unique_ptr<TMacroList> Macro() { return ParseMacroText(QStringLiteral("Show A")); }

} // namespace

TEST_F(SceneSteps, OneStepInItsOrder)
{
    TRecorder* a = Add(Scene, "A");
    TRecorder* b = Add(Scene, "B");
    TRecorder* c = Add(Scene, "C");
    TRecorder* e = Add(Scene, "E");
    a->macroOnAction = Macro();
    b->macroOnAction = Macro();
    b->SetActive(false); // acts, but runs no animations or action macro
    c->SetVisible(false); // skipped entirely
    Scene.macroDownKeys[0] = Macro();
    Scene.AddSound(ShortWav(40));
    Scene.AddSound(ShortWav(40));
    InitBassAudio(nullptr);

    // The first step starts a short sound for A, so that the next one finds it ended.
    a->OnAct = [this](TRecorder* Self) { Scene.PlaySoundItem(0, Self, 1); };
    Scene.SetPlaying(true);
    Step();
    ASSERT_EQ(Scene.SoundManager->Count(), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Scene.SoundManager->Items(0)->Playing() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    // Between the steps: a deletion, two insertions, a key, a move; during the step two sounds.
    auto* d = new TRecorder;
    d->SetObjName(QStringLiteral("D"));
    Scene.AddObject(d);
    auto* n = new TRecorder;
    n->SetObjName(QStringLiteral("N"));
    Scene.InsertObjectAbove(a, n);
    Scene.DeleteThis(e);
    Scene.PrepareMove(1, d, nullptr);
    Scene.SetKeyState(1, true);
    a->OnAct = [this](TRecorder* Self) {
        Log() << QStringLiteral("order ") + Order(Scene);
        Scene.PlaySoundItem(0, Self, 1);
    };
    b->OnAct = [this](TRecorder* Self) { Scene.PlaySoundItem(1, Self, 2); };
    Log().clear();
    const int before = Scene.SoundManager->Count();
    Step();
    const QStringList expected = {
        QStringLiteral("sound-end A 1"),     QStringLiteral("macro down1 0"),
        QStringLiteral("act A"),             QStringLiteral("order A N B C D"),
        QStringLiteral("macro action A 7"),  QStringLiteral("act N"),
        QStringLiteral("act B"),             QStringLiteral("act D"),
    };
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(Order(Scene), QStringLiteral("D A N B C")) << "moves come after the actions";
    EXPECT_TRUE(Scene.HasDeletedObjects);
    // The sounds queued in the step started last first.
    ASSERT_EQ(Scene.SoundManager->Count(), before - 1 + 2);
    EXPECT_EQ(Scene.SoundManager->Items(Scene.SoundManager->Count() - 2)->ObjectID, b);
    EXPECT_EQ(Scene.SoundManager->Items(Scene.SoundManager->Count() - 1)->ObjectID, a);
    EXPECT_EQ(Scene.QueuedSounds().Count(), 0);

    Scene.SetKeyState(1, false);
    a->OnAct = nullptr;
    b->OnAct = nullptr;
    Step();
    EXPECT_FALSE(Scene.HasDeletedObjects);
}

TEST_F(SceneSteps, KeyMacrosFrameByFrame)
{
    for (int k = 0; k < TXQScene::SceneKeyCount; ++k) {
        Scene.macroDownKeys[size_t(k)] = Macro();
        Scene.macroUpKeys[size_t(k)] = Macro();
    }
    auto frames = [this](int Key, const std::vector<bool>& Held) {
        QStringList runs;
        for (bool held : Held) {
            Scene.SetKeyState(Key, held);
            Log().clear();
            Step();
            runs << (Log().isEmpty() ? QStringLiteral("-") : Log().join(QLatin1Char('+')));
        }
        return runs.join(QLatin1Char(' '));
    };
    EXPECT_EQ(frames(1, {true, true, true, false, false}),
              QStringLiteral("macro down1 0 macro down1 0 macro down1 0 macro up1 0 -"))
        << "held three frames: down three times, up once in the fourth";

    Scene.ThisIsSubScene = true;
    EXPECT_EQ(frames(1, {true, false}), QStringLiteral("- -")) << "a sub scene skips the Left key";
    EXPECT_EQ(frames(6, {true, false}), QStringLiteral("macro down6 0 macro up6 0")) << "but runs Enter";
    Scene.ThisIsSubScene = false;
    EXPECT_EQ(frames(1, {false}), QStringLiteral("-")) << "the skipped release was never seen";

    TRecorder* field = Add(Scene, "Field");
    field->TakesControlKeys = true;
    Scene.SetFocus(field);
    EXPECT_EQ(frames(2, {true, false}), QStringLiteral("act Field act Field"));
    EXPECT_EQ(frames(7, {true, false}), QStringLiteral("macro down7 0+act Field macro up7 0+act Field"));
    Scene.SetFocus(nullptr);
    Scene.NoKeyboardProcess = true;
    EXPECT_EQ(frames(3, {true, false}), QStringLiteral("act Field act Field"));

    // Event values are zeroed before each key macro.
    Scene.NoKeyboardProcess = false;
    Scene.SetEventValue1(5);
    Scene.SetEventValue2(6);
    Scene.SetKeyState(4, true);
    Step();
    EXPECT_EQ(Scene.EventValue1(), 0);
    EXPECT_EQ(Scene.EventValue2(), 0);
    Scene.SetKeyState(11, true);
    Scene.SetKeyState(0, true);
    EXPECT_FALSE(Scene.KeyBuffer(11));
    EXPECT_FALSE(Scene.KeyBuffer(0));

    // Resetting the play state lets go of the held keys but remembers what the last step saw, so
    // the release is seen at the next step.
    EXPECT_TRUE(Scene.KeyState(4));
    Scene.ResetSceneState();
    EXPECT_FALSE(Scene.KeyBuffer(4));
    EXPECT_TRUE(Scene.KeyState(4));
    Scene.SetSceneReady(true);
    Scene.macroUpKeys[3] = Macro();
    Log().clear();
    Step();
    EXPECT_TRUE(Log().contains(QStringLiteral("macro up4 0")));
}

TEST_F(SceneSteps, PendingMoves)
{
    struct Case {
        uint8_t code;
        const char* target;
        const char* parameter;
        const char* order;
    };
    const Case cases[] = {
        {0, "A", nullptr, "B C D A"}, {1, "D", nullptr, "D A B C"},
        {2, "C", "B", "A C B D"},     {2, "A", "D", "A B C D"},
        {3, "A", "C", "A C B D"},     {3, "A", "A", "A B C D"},
        {9, "A", "B", "A B C D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        TXQScene s;
        s.SetSceneReady(true);
        for (const char* name : {"A", "B", "C", "D"}) Add(s, name);
        s.PrepareMove(c.code, s.GetObjectName(QString::fromUtf8(c.target)),
                      c.parameter ? s.GetObjectName(QString::fromUtf8(c.parameter)) : nullptr);
        EXPECT_EQ(Order(s), QStringLiteral("A B C D")) << "queued, not carried out";
        s.DoAction(&Context);
        EXPECT_EQ(Order(s), QString::fromUtf8(c.order));
        EXPECT_TRUE(s.MoveObjects().empty());
    }

    // A group's child moves within its group.
    auto* group = Add<TTestGroup>(Scene, "G");
    Add(Scene, "Top");
    auto* first = new TRecorder;
    first->SetObjName(QStringLiteral("First"));
    group->Adopt(first);
    group->Adopt(new TRecorder);
    Scene.PrepareMove(0, first, nullptr);
    Step();
    EXPECT_EQ(group->Children.Last(), first);
    EXPECT_EQ(Order(Scene), QStringLiteral("G Top"));
}

TEST_F(SceneSteps, QueuedSoundsStartLastFirst)
{
    TRecorder* a = Add(Scene, "A");
    TRecorder* b = Add(Scene, "B");
    Scene.AddSound(QByteArray("one"));
    Scene.AddSound(QByteArray("two"));
    Scene.AddSound(QByteArray("three"))->SoundName = QStringLiteral("Three");
    EXPECT_FALSE(Scene.PlaySoundItem(-1, a, 1));
    EXPECT_FALSE(Scene.PlaySoundItem(QStringLiteral("none"), a, 1));
    EXPECT_TRUE(Scene.PlaySoundItem(0, a, 1));
    EXPECT_TRUE(Scene.PlaySoundItem(QStringLiteral("THREE"), b, 2));
    EXPECT_EQ(Scene.QueuedSounds().Count(), 2) << "a play from the table only queues";
    EXPECT_EQ(Scene.SoundManager->Count(), 0);
    Scene.SetSoundVolume(nullptr, 0, 150);
    EXPECT_EQ(Scene.GetSoundEntry(2)->Volume, 150) << "queued requests take the volume";
    Step();
    ASSERT_EQ(Scene.SoundManager->Count(), 2);
    EXPECT_EQ(Scene.SoundManager->Items(0)->ObjectID, b);
    EXPECT_EQ(Scene.SoundManager->Items(0)->EventID, 2);
    EXPECT_EQ(Scene.SoundManager->Items(1)->ObjectID, a);
    EXPECT_EQ(Scene.SoundManager->Items(0)->Volume(), 150);

    // A request for an entry that is removed before the step does not start.
    Scene.PlaySoundItem(1, a, 3);
    Scene.RemoveSound(1);
    Step();
    EXPECT_EQ(Scene.SoundManager->Count(), 2);
}

TEST_F(SceneSteps, ObjectsThatLeaveClearEveryReference)
{
    TRecorder* a = Add(Scene, "A");
    TRecorder* x = Add(Scene, "X");
    TRecorder* b = Add(Scene, "B");
    TVariableList app;
    Scene.AppVarList = &app;
    Scene.AddSound(QByteArray("s"));
    Scene.SetPlaying(true);

    Scene.SetFocus(x);
    Scene.SetHotObject(x);
    Scene.SetHotContainer(x);
    Scene.SetCaptureMouseObj(x);
    Scene.SetMouseDownObj(x);
    Scene.CurrentObj = x;
    Scene.EventObject = x;
    Scene.GlobalObject2 = x;
    TVariableItem* global = Scene.GlobalVarList->AddVar(QStringLiteral("$o"), 6, 1, QString(), x);
    TVariableItem* shared = app.AddVar(QStringLiteral("$p"), 6, 1, QString(), x);
    auto* n1 = new TRecorder;
    n1->SetObjName(QStringLiteral("N1"));
    auto* n2 = new TRecorder;
    n2->SetObjName(QStringLiteral("N2"));
    Scene.InsertObjectAbove(x, n1);
    Scene.InsertObjectAbove(x, n2);
    Scene.PrepareMove(0, x, nullptr);
    Scene.PrepareMove(2, b, x);
    Scene.PlaySoundItem(0, x, 5);
    Scene.DeleteThis(x);
    EXPECT_EQ(Scene.FocusedObj(), nullptr) << "the focus goes at once";
    EXPECT_EQ(Scene.HotObject(), x) << "the rest at the step";
    const uint32_t generation = Scene.ObjectGeneration();
    Step();

    EXPECT_EQ(Order(Scene), QStringLiteral("A N2 N1 B")) << "what was queued above X takes its place";
    for (TXQObjBase* ref : {Scene.HotObject(), Scene.HotContainer(), Scene.CaptureMouseObj(), Scene.MouseDownObj(),
                            Scene.CurrentObj})
        EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(Scene.EventObject, nullptr);
    EXPECT_EQ(Scene.GlobalObject2, nullptr);
    EXPECT_EQ(Scene.Caret()->Owner(), nullptr);
    EXPECT_EQ(global->ObjValue, nullptr);
    EXPECT_EQ(shared->ObjValue, nullptr) << "the player's variables forget it too";
    EXPECT_NE(Scene.ObjectGeneration(), generation);
    EXPECT_FALSE(Scene.ObjectAlive(x));
    EXPECT_TRUE(Scene.ObjectAlive(n1));
    ASSERT_EQ(Scene.SoundManager->Count(), 1) << "its queued sound still plays";
    EXPECT_EQ(Scene.SoundManager->Items(0)->ObjectID, nullptr) << "without an owner";
    EXPECT_TRUE(Scene.MoveObjects().empty());
    (void)a;
}

TEST_F(SceneSteps, QueuesAndMarksInsideFreedContainers)
{
    // Inserted above a child that goes with its group in the same step, whichever was marked
    // first: the new object takes the group's place, every marked object's BeforeFree runs once.
    for (bool childFirst : {true, false}) {
        SCOPED_TRACE(childFirst);
        TXQScene s;
        s.SetSceneReady(true);
        auto* group = Add<TTestGroup>(s, "G");
        Add(s, "Other");
        auto* child = new TRecorder;
        child->SetObjName(QStringLiteral("Child"));
        group->Adopt(child);
        int freed = 0;
        for (TXQObjBase* obj : {static_cast<TXQObjBase*>(group), static_cast<TXQObjBase*>(child)})
            obj->SetOnDeleted([&freed](TObject*) { ++freed; });
        s.SetPlaying(true);
        auto* n = new TRecorder;
        n->SetObjName(QStringLiteral("N"));
        s.InsertObjectAbove(child, n);
        s.SetHotObject(child);
        s.DeleteThis(childFirst ? static_cast<TXQObjBase*>(child) : group);
        s.DeleteThis(childFirst ? static_cast<TXQObjBase*>(group) : child);
        s.DoAction(&Context);
        EXPECT_EQ(Order(s), QStringLiteral("N Other"));
        EXPECT_EQ(s.HotObject(), nullptr);
        EXPECT_EQ(freed, 2);
    }
    Add(Scene, "N");
    Add(Scene, "Other");
    Scene.SetPlaying(true);

    // An object queued for insertion and marked before it was placed.
    auto* p = new TRecorder;
    p->SetObjName(QStringLiteral("P"));
    auto* q = new TRecorder;
    q->SetObjName(QStringLiteral("Q"));
    Scene.AddObject(p);
    Scene.InsertObjectAbove(p, q);
    Scene.DeleteThis(p);
    Step();
    EXPECT_EQ(Order(Scene), QStringLiteral("N Other Q")) << "P is freed unplaced; Q goes where P would have";

    // An anchor that never was in the scene leaves the new object on top rather than lost.
    TRecorder stranger;
    auto* r = new TRecorder;
    r->SetObjName(QStringLiteral("R"));
    Scene.InsertObjectAbove(&stranger, r);
    Step();
    EXPECT_EQ(Order(Scene), QStringLiteral("N Other Q R"));

    // Into a group, right above the anchor.
    auto* box = Add<TTestGroup>(Scene, "Box");
    Step();
    auto* inner = new TRecorder;
    box->Adopt(inner);
    box->Adopt(new TRecorder);
    auto* s = new TRecorder;
    s->SetObjName(QStringLiteral("S"));
    Scene.InsertObjectAbove(inner, s);
    Step();
    ASSERT_EQ(box->Children.Count(), 3);
    EXPECT_EQ(box->Children[1], s);
    EXPECT_EQ(s->FGroup, box);
}

TEST_F(SceneSteps, NestedStepsKeepRunningObjectsAlive)
{
    TRecorder* a = Add(Scene, "A");
    Add(Scene, "B");
    // A waits inside its own action (a script running frames), and is deleted meanwhile.
    a->OnAct = [this](TRecorder* Self) {
        Self->OnAct = nullptr;
        Scene.DeleteThis(Self);
        Step();
        Self->Payload = 42; // still its own memory
        Log() << QStringLiteral("back in ") + Self->ObjName();
    };
    Step();
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("act A"), QStringLiteral("act B"), QStringLiteral("back in A")}));
    EXPECT_EQ(Order(Scene), QStringLiteral("B"));

    // The whole scene emptied from inside a step.
    TRecorder* c = Add(Scene, "C");
    c->OnAct = [this](TRecorder* Self) {
        Self->OnAct = nullptr;
        Scene.Empty();
        Self->Payload = 1;
    };
    Scene.SetSceneReady(true);
    Step();
    EXPECT_EQ(Scene.ObjectCount(), 0);
}

// A script of an object that waits (frames run meanwhile) may take the focus, the hot or the
// capturing place, or name its object as the current or a global one, after the object has left
// the scene; once the step ends and the object is freed, none of them names it.
TEST_F(SceneSteps, AnObjectThatLeftWhileItsScriptRanHoldsNoInputPlace)
{
    struct Case {
        const char* What;
        std::function<void(TXQScene&, TXQObjBase*)> Take;
        std::function<const void*(const TXQScene&)> Holder; // none for what is queued
        QString Left;                                       // the scene's objects at the end
    };
    const std::vector<Case> cases = {
        {"focus", [](TXQScene& S, TXQObjBase* O) { S.SetFocus(O); }, [](const TXQScene& S) { return S.FocusedObj(); }, {}},
        {"hot", [](TXQScene& S, TXQObjBase* O) { S.SetHotObject(O); }, [](const TXQScene& S) { return S.HotObject(); }, {}},
        {"hot container", [](TXQScene& S, TXQObjBase* O) { S.SetHotContainer(O); },
         [](const TXQScene& S) { return S.HotContainer(); }, {}},
        {"capture", [](TXQScene& S, TXQObjBase* O) { S.SetCaptureMouseObj(O); },
         [](const TXQScene& S) { return S.CaptureMouseObj(); }, {}},
        {"mouse down", [](TXQScene& S, TXQObjBase* O) { S.SetMouseDownObj(O); },
         [](const TXQScene& S) { return S.MouseDownObj(); }, {}},
        {"current", [](TXQScene& S, TXQObjBase* O) { S.CurrentObj = O; }, [](const TXQScene& S) { return S.CurrentObj; }, {}},
        {"global", [](TXQScene& S, TXQObjBase* O) { S.GlobalObject1 = O; },
         [](const TXQScene& S) { return S.GlobalObject1; }, {}},
        {"event", [](TXQScene& S, TXQObjBase* O) { S.EventObject = O; }, [](const TXQScene& S) { return S.EventObject; }, {}},
        // Queued for the next step, which runs after the object is freed.
        {"move to the front", [](TXQScene& S, TXQObjBase* O) { S.PrepareMove(0, O, nullptr); }, nullptr, {}},
        {"move above", [](TXQScene& S, TXQObjBase* O) { S.PrepareMove(2, O, O); }, nullptr, {}},
        {"insert above",
         [](TXQScene& S, TXQObjBase* O) {
             auto* n = new TXQObjBase;
             n->SetObjName(QStringLiteral("N"));
             n->SetParent(&S);
             S.InsertObjectAbove(O, n);
         },
         nullptr, QStringLiteral("N")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Scene.Empty();
        Scene.SetSceneReady(true);
        auto* a = new TXQObjBase;
        a->SetObjName(QStringLiteral("A"));
        a->SetParent(&Scene);
        a->SetSensitive(true);
        a->SetSize(50, 50);
        Scene.AddObject(a);
        a->macroOnAction = Macro();
        bool waited = false;
        Scene.OnMacroRun = [&](TObject*, TMacroList* List, TXQObjBase* Obj, uint8_t) {
            if (waited || Obj != a || List != a->macroOnAction.get()) return;
            waited = true;
            Scene.DeleteThis(a);
            Step();        // the script waits: frames run and A leaves the scene
            c.Take(Scene, a); // back in A's script
        };
        Step();
        ASSERT_TRUE(waited);
        EXPECT_EQ(Scene.ObjectCount(), 0);
        if (c.Holder) {
            EXPECT_EQ(c.Holder(Scene), nullptr);
        }
        // Input that reaches the held places.
        EXPECT_FALSE(Scene.KeyDown('A', Qt::NoModifier));
        Scene.MouseMove(10, 10);
        Scene.MouseUp(10, 10, nullptr);
        Step();
        EXPECT_EQ(Order(Scene), c.Left);
        Scene.OnMacroRun = nullptr;
    }
}

TEST_F(SceneSteps, CopiesInsideTheLoop)
{
    TRecorder* a = Add(Scene, "A");
    Add(Scene, "B");
    Scene.SetPlaying(true);
    a->OnAct = [this](TRecorder* Self) {
        Self->OnAct = nullptr;
        Scene.NewFrom(Self);
    };
    Step();
    EXPECT_EQ(Order(Scene), QStringLiteral("A A_copy B")) << "inserted at once";
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("act A"), QStringLiteral("init A_copy"), QStringLiteral("act A_copy")}))
        << "the loop visits the positions counted at its start";
}

TEST_F(SceneSteps, WhatAStepDoesNot)
{
    TRecorder* a = Add(Scene, "A");
    Scene.SetPlaying(true);
    Scene.AddObject(new TRecorder);
    Scene.DoAction(nullptr);
    EXPECT_EQ(Scene.ObjectCount(), 2) << "without a context only the queues are carried out";
    EXPECT_TRUE(Log().isEmpty());

    Scene.SetPaused(true);
    Scene.DeleteThis(a);
    Step();
    EXPECT_EQ(Scene.ObjectCount(), 2) << "a paused scene does nothing";
    Scene.SetPaused(false);
    Scene.SetSceneReady(false);
    Step();
    EXPECT_EQ(Scene.ObjectCount(), 2) << "nor does one that is not ready";
    EXPECT_TRUE(Log().isEmpty());
}
