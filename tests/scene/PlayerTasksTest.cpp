// The player's scene tasks and life cycle: the queue (tasks added while it runs, the task records),
// loads of the main and the sub scene, closing the sub scene at once, scene-name resolution, tasks
// that empty a scene waiting for that scene's running code, Close and the cursor table, the
// application variables.
#include "SceneTestKinds.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Player.h"
#include "scripting/Macros.h"
#include "scripting/SceneMacroRun.h"
#include "scripting/Variables.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace scenetest;

namespace {

class PlayerTasks : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestKinds();
        Log().clear();
        ASSERT_TRUE(Dir.isValid());
    }
    void TearDown() override { Log().clear(); }

    // A scene file with recorder Obj and the listed scene macros (their texts are never run; the
    // scene's macro hook reports them).
    QString Write(const QString& Name, const char* Obj = nullptr, bool WithMacros = true)
    {
        TXQScene s;
        s.SetDibAttr(64, 40);
        s.SetViewSize(64, 40);
        // Without Obj the scene is saved with no objects, which is enough for tests that need just
        // the file to exist.
        if (Obj) Add(s, Obj, 0, 0, 64, 40);
        if (WithMacros) {
            s.macroOnApp = ParseMacroText(QStringLiteral("Show A"));
            s.macroOnInit = ParseMacroText(QStringLiteral("Show A"));
            s.macroOnClose = ParseMacroText(QStringLiteral("Show A"));
        }
        // The picture has number 0 and is what the cursor tests pass to AddCursor and
        // ReplaceCursor.
        s.AddDib(Picture(4, 4), QStringLiteral("pic"));
        const QString path = QDir(Dir.path()).filePath(Name);
        // Name may hold folders, as in "sub/Next.gmf"; they are created first because saving to a
        // missing folder would fail.
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(s.SaveToFile(path)) << Name.toStdString();
        return path;
    }
    // Reports every scene macro run as "<main|sub> <event id> <value 1> <value 2> <text>".
    static void Trace(TXQPlayer& p)
    {
        for (TXQScene* s : {p.MainScene(), p.SubScene()}) {
            const QString who = s == p.MainScene() ? QStringLiteral("main") : QStringLiteral("sub");
            // The hook keeps the scene pointer and stays in place when another file is loaded into
            // that scene, so one Trace call covers later loads as well. The final trim removes the
            // space left by an empty event text, giving "main 38 0 0".
            s->OnMacroRun = [s, who](TObject*, TMacroList*, TXQObjBase*, uint8_t Style) {
                Log() << QStringLiteral("%1 %2 %3 %4 %5")
                             .arg(who)
                             .arg(Style)
                             .arg(s->EventValue1())
                             .arg(s->EventValue2())
                             .arg(s->EventString())
                             .trimmed();
            };
        }
    }
    // With WithSub false the player's sub scene stays empty. Trace comes after the loads and the
    // log is emptied last, so what happens while opening does not show up in a test's expected
    // sequence.
    void Open(TXQPlayer& p, bool WithSub = true)
    {
        ASSERT_EQ(p.LoadFromFile(Write(QStringLiteral("main.gmf"), "m1")), 0);
        p.SetActive(true);
        if (WithSub) {
            p.SceneTask(p.MainScene(), 2, 0, 0, Write(QStringLiteral("sub.gmf"), "s1"));
            p.RunFrame();
            ASSERT_EQ(p.SubScene()->ObjectCount(), 1);
        }
        Trace(p);
        Log().clear();
    }
    // Gives null when the loaded scene has no such recorder. The tests use this to tell which file
    // a scene holds, since each file is written with its own object name.
    static TRecorder* Recorder(TXQScene* s, const char* Name)
    {
        return dynamic_cast<TRecorder*>(s->GetObjectName(QString::fromUtf8(Name)));
    }
    // The log also holds the recorders' own lines, such as "act s1" and "draw s1". Picking lines
    // by the "main" or "sub" prefix leaves the scene macro runs.
    static QStringList MacroList()
    {
        QStringList runs;
        for (const QString& l : Log())
            if (l.startsWith(QLatin1String("main")) || l.startsWith(QLatin1String("sub"))) runs << l;
        return runs;
    }
    // The scene macro runs reported so far, comma-separated.
    static std::string Macros() { return MacroList().join(QLatin1Char(',')).toStdString(); }

    TScriptDir Dir;
};

TEST_F(PlayerTasks, RecordsEachTaskAsTheTableSays)
{
    TXQPlayer p;
    Open(p);
    const QString mainFile = p.MainScene()->RealSceneFilename;
    const QString subFile = p.SubScene()->SceneFilename;
    // Numbers are rounded with halves to even: task 6 turns 2.5 and 3.5 into 2 and 4, task 7 turns
    // -1.5 into -2. Tasks 1, 2 and 4 keep the text and drop both numbers, 6 and 7 do the reverse,
    // and 8 and 9 keep the first number and the text. Tasks 7 and 9 record the sub scene's file
    // although the main scene sent them.
    const struct {
        int Id;
        double P1, P2;
        const char* S;
        int Num1, Num2;
        const char* Data;
        bool SubFile;
    } cases[] = {
        {1, 4, 5, "next", 0, 0, "next", false},   {2, 0, 0, "menu", 0, 0, "menu", false},
        {4, 1, 1, "x", 0, 0, "x", false},         {6, 2.5, 3.5, "x", 2, 4, "", false},
        {7, -1.5, 7.2, "x", -2, 7, "", true},     {8, 6.5, 9, "text", 6, 0, "text", false},
        {9, 1, 2, "sub text", 1, 0, "sub text", true},
    };
    for (const auto& c : cases) {
        // Emptying the queue first makes item 0 the record of this row. No frame runs in this
        // test, so the tasks are recorded but not carried out.
        p.TaskList()->Clear();
        p.SceneTask(p.MainScene(), c.Id, c.P1, c.P2, QString::fromUtf8(c.S));
        ASSERT_EQ(p.TaskList()->Count(), 1) << c.Id;
        const TXQSceneTaskInfo* t = p.TaskList()->GetItems(0);
        EXPECT_EQ(t->TaskEvent(), c.Id);
        EXPECT_EQ(t->Sender(), p.MainScene());
        EXPECT_EQ(t->TaskDataNum1(), c.Num1) << c.Id;
        EXPECT_EQ(t->TaskDataNum2(), c.Num2) << c.Id;
        EXPECT_EQ(t->TaskData(), QString::fromUtf8(c.Data)) << c.Id;
        EXPECT_EQ(t->SceneFilename(), c.SubFile ? subFile : mainFile) << c.Id;
    }
    p.TaskList()->Clear();
    p.SceneTask(nullptr, 5, 0, 0, QString());
    EXPECT_EQ(p.TaskList()->GetItems(0)->Sender(), nullptr);
}

TEST_F(PlayerTasks, QueueRunsInOrderAtTheEndOfTheFrameWithTasksAddedMeanwhile)
{
    TXQPlayer p;
    Open(p);
    bool raised = false;
    // The hook is copied before it is replaced, so the new one can still log through it.
    auto trace = p.MainScene()->OnMacroRun;
    p.MainScene()->OnMacroRun = [&](TObject* Sender, TMacroList* L, TXQObjBase* O, uint8_t Style) {
        trace(Sender, L, O, Style);
        // The flag limits this to one extra task; without it the task's own app macro, also event
        // 34, would ask for another one again and again.
        if (Style == 34 && !raised) {
            raised = true; // the app macro of the first task asks for more
            p.MainScene()->RaiseSceneTask(6, 7, 8, QString());
        }
    };
    p.SceneTask(p.MainScene(), 6, 1, 2, QString());
    p.SceneTask(p.MainScene(), 9, 3, 0, QStringLiteral("to sub"));
    p.SceneTask(p.MainScene(), 4, 0, 0, QString());
    p.SceneTask(p.MainScene(), 8, 5, 0, QStringLiteral("to main"));
    p.SceneTask(p.MainScene(), 42, 0, 0, QString()); // no such task: dropped
    // The unknown task 42 is counted here too: it is queued like the others and dropped when its
    // turn comes.
    EXPECT_EQ(p.TaskList()->Count(), 5);
    EXPECT_EQ(Macros(), ""); // tasks wait for the end of a frame
    p.RunFrame();
    // The task raised by the first macro goes to the end of the queue, so "7 8" comes last
    // although it was asked for before "to sub" ran. Task 4 leaves no entry; its effect is the
    // pause checked next.
    EXPECT_EQ(Macros(), "main 34 1 2,sub 34 3 0 to sub,main 34 5 0 to main,main 34 7 8");
    EXPECT_TRUE(p.MainScene()->Paused());
    EXPECT_EQ(p.TaskList()->Count(), 0);

    p.SceneTask(p.MainScene(), 5, 0, 0, QString());
    p.RunFrame();
    EXPECT_FALSE(p.MainScene()->Paused());
}

TEST_F(PlayerTasks, TaskListOperations)
{
    TXQSceneTaskList list;
    // The records carry events 1, 2 and 3 at indexes 0, 1 and 2, so the checks below can tell
    // which one is gone.
    for (int i = 1; i <= 3; ++i) list.Add(std::make_unique<TXQSceneTaskInfo>(nullptr, QString(), uint8_t(i), QString(), 0, 0));
    // Indexes outside the list and a null record are ignored, and the count stays 3.
    list.Delete(7);
    list.Delete(-1);
    list.Remove(nullptr);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetItems(3), nullptr);
    // Removing the middle record moves the last one down, so index 1 now holds event 3. TakeFirst
    // then hands over event 1 and takes it out of the list.
    list.Remove(list.GetItems(1));
    EXPECT_EQ(list.GetItems(1)->TaskEvent(), 3);
    EXPECT_EQ(list.TakeFirst()->TaskEvent(), 1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.TakeFirst(), nullptr);
}

TEST_F(PlayerTasks, SceneNamesTakeTheExtensionAndFallBackToTheSceneFolder)
{
    TXQPlayer p;
    // The load gives the player its extension and its scene folder; the names below are resolved
    // against both.
    ASSERT_EQ(p.LoadFromFile(Write(QStringLiteral("main.gmf"))), 0);
    ASSERT_EQ(p.FileExtension(), QStringLiteral(".gmf"));
    Write(QStringLiteral("sub/Next.gmf"));
    Write(QStringLiteral("a.b/Next.gmf"));
    const QString d = Dir.path();
    const QString back = QString(d).replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Any given extension is replaced by the player's own, and a dot in a folder name such as
    // "a.b" is not taken for one. If the file is not where the name says, the folders are dropped
    // and the scene folder is used, even when nothing exists there either: "gone\deep\Other"
    // becomes Other.gmf in the scene folder.
    const struct {
        QString Name, Resolved;
    } cases[] = {
        {back + QStringLiteral("\\sub\\Next.dat"), d + QStringLiteral("/sub/Next.gmf")},
        {d + QStringLiteral("/sub/Next"), d + QStringLiteral("/sub/Next.gmf")},
        {d + QStringLiteral("/a.b/Next"), d + QStringLiteral("/a.b/Next.gmf")},
        {back + QStringLiteral("\\gone\\Next.dat"), d + QStringLiteral("/Next.gmf")},
        {QStringLiteral("gone\\deep\\Other"), d + QStringLiteral("/Other.gmf")},
        {QStringLiteral("Other.txt"), d + QStringLiteral("/Other.gmf")},
    };
    for (const auto& c : cases) EXPECT_EQ(p.ResolveSceneName(c.Name), c.Resolved) << c.Name.toStdString();
}

TEST_F(PlayerTasks, ScenesOutsideTheScriptFoldersAreRefused)
{
    TXQPlayer p;
    Open(p);
    QStringList events;
    p.OnPrepareLoad = [&](TObject*, const QString& File, bool&) { events << QStringLiteral("prepare ") + File; };
    p.OnError = [&](TObject*, int Code, const QString& Msg) { events << QStringLiteral("error %1 %2").arg(Code).arg(Msg); };
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString far = outside.filePath(QStringLiteral("far.gmf"));
    ASSERT_TRUE(QFile::copy(Write(QStringLiteral("tmp/far.gmf"), "far1"), far));
    // Creating a link can fail on some systems or accounts; the link rows are then skipped and the
    // others still run.
    const bool linked = QFile::link(far, Dir.filePath(QStringLiteral("link.gmf")));
    const QString cwd = QDir::currentPath();
    // The outside folder becomes the current one, so a lookup by bare name relative to the process
    // would find far.gmf. The folder is set back after the loop, which uses non-fatal checks so
    // that this point is reached.
    ASSERT_TRUE(QDir::setCurrent(outside.path()));

    const struct {
        int Task;
        QString Name;
    } cases[] = {
        {1, far},                                              // a full path elsewhere
        {2, QString(far).replace(QLatin1Char('/'), QLatin1Char('\\'))},
        {1, QStringLiteral("far")},                            // the process's current folder
        {2, QStringLiteral("far.scn")},
        {1, QStringLiteral("gone\\link")},                     // a link in the scene folder
        {2, QStringLiteral("link")},
    };
    for (const auto& c : cases) {
        if (c.Name.contains(QLatin1String("link")) && !linked) continue;
        events.clear();
        p.SceneTask(p.MainScene(), c.Task, 0, 0, c.Name);
        p.RunFrame();
        const std::string what = c.Name.toStdString();
        // The error is the single event: the refusal comes before OnPrepareLoad is asked. It
        // carries the task number and the name as the script gave it, not the resolved path.
        EXPECT_EQ(events, QStringList({QStringLiteral("error %1 %2").arg(c.Task).arg(c.Name)})) << what;
        EXPECT_EQ(p.ErrorString(), c.Name) << what;
        EXPECT_TRUE(p.Active()) << what;
        // Both scenes must still hold their objects, because the refusal has to come before
        // anything is closed.
        EXPECT_NE(Recorder(p.MainScene(), "m1"), nullptr) << what;
        EXPECT_NE(Recorder(p.SubScene(), "s1"), nullptr) << what;
    }
    EXPECT_EQ(Macros(), "") << "no scene was closed or started";
    QDir::setCurrent(cwd);

    // A scene inside the folder still loads by its bare name.
    Write(QStringLiteral("next.gmf"), "n1");
    p.SceneTask(p.MainScene(), 1, 0, 0, QStringLiteral("next"));
    p.RunFrame();
    EXPECT_NE(Recorder(p.MainScene(), "n1"), nullptr);
}

TEST_F(PlayerTasks, LoadingTheMainScene)
{
    TXQPlayer p;
    Open(p);
    const QString next = Write(QStringLiteral("next.gmf"), "n1");
    QStringList events;
    bool allow = false;
    p.OnPrepareLoad = [&](TObject* Sender, const QString& File, bool& canLoad) {
        // The hook is asked with the resolved name: "next.scn" arrives as next.gmf. Its canLoad
        // answer decides whether the running scene is closed at all.
        EXPECT_EQ(Sender, &p);
        events << QStringLiteral("prepare ") + QFileInfo(File).fileName();
        canLoad = allow;
    };
    p.OnSceneClosed = [&](TObject*) { events << QStringLiteral("closed"); };
    p.OnFinishInit = [&](TObject*) { events << QStringLiteral("started"); };
    p.OnLoaded = [&](TObject*, const QString& File) { events << QStringLiteral("loaded ") + File; };

    // Refused: the scene plays on.
    p.SceneTask(p.MainScene(), 1, 0, 0, QStringLiteral("next.scn"));
    p.RunFrame();
    EXPECT_EQ(events, QStringList({QStringLiteral("prepare next.gmf")}));
    EXPECT_TRUE(p.Active());
    EXPECT_NE(Recorder(p.MainScene(), "m1"), nullptr);

    events.clear();
    allow = true;
    p.SceneTask(p.MainScene(), 1, 0, 0, QStringLiteral("next"));
    p.RunFrame();
    // This order is a rule for hosts: permission is asked while the old scene still plays, the old
    // scene is closed, the new one is started, and the loaded event comes last with the full path.
    EXPECT_EQ(events, QStringList({QStringLiteral("prepare next.gmf"), QStringLiteral("closed"),
                                   QStringLiteral("started"), QStringLiteral("loaded ") + next}));
    // The old scene's close macro, 38, runs before the new scene's init macro, 32. No "sub" entry
    // appears, because a change of the main scene does not restart the sub scene.
    EXPECT_EQ(Macros(), "main 38 0 0,main 32 0 0");
    EXPECT_TRUE(p.Active());
    EXPECT_TRUE(p.TimerRunning());
    EXPECT_NE(Recorder(p.MainScene(), "n1"), nullptr);
    EXPECT_EQ(p.SubScene()->ObjectCount(), 1); // the sub scene plays on across the change
    EXPECT_TRUE(p.SubScene()->Playing());
}

TEST_F(PlayerTasks, LoadAskedByTheInitMacroOfALoadRunsInTheSameFrame)
{
    TXQPlayer p;
    Open(p, false);
    Write(QStringLiteral("second.gmf"), "two");
    Write(QStringLiteral("third.gmf"), "three");
    auto trace = p.MainScene()->OnMacroRun;
    p.MainScene()->OnMacroRun = [&](TObject* Sender, TMacroList* L, TXQObjBase* O, uint8_t Style) {
        trace(Sender, L, O, Style);
        // The test for "two" ties the request to the second scene. The init macro of the third
        // scene is also event 32, but finds no such object and asks for nothing.
        if (Style == 32 && Recorder(p.MainScene(), "two")) p.MainScene()->RaiseSceneTask(1, 0, 0, QStringLiteral("third"));
    };
    p.SceneTask(p.MainScene(), 1, 0, 0, QStringLiteral("second"));
    // One frame has to carry out both loads, as the queue keeps running while tasks are added to
    // it.
    p.RunFrame();
    EXPECT_NE(Recorder(p.MainScene(), "three"), nullptr);
    EXPECT_EQ(p.TaskList()->Count(), 0);
    EXPECT_TRUE(p.Active());
}

// A scene whose init macro asks to load itself again: each frame loads it a bounded number of
// times and returns, and the next frame goes on with the load still queued.
TEST_F(PlayerTasks, ASceneThatLoadsItselfFromItsInitMacroLetsEachFrameEnd)
{
    TXQPlayer p;
    Open(p, false);
    Write(QStringLiteral("again.gmf"), "again");
    int loads = 0;
    auto trace = p.MainScene()->OnMacroRun;
    p.MainScene()->OnMacroRun = [&](TObject* Sender, TMacroList* L, TXQObjBase* O, uint8_t Style) {
        trace(Sender, L, O, Style);
        // Each init of this scene queues one more load, so the queue never runs dry and the frame
        // can end only through a limit on the pass.
        if (Style == 32 && Recorder(p.MainScene(), "again")) {
            ++loads;
            p.MainScene()->RaiseSceneTask(1, 0, 0, QStringLiteral("again"));
        }
    };
    p.SceneTask(p.MainScene(), 1, 0, 0, QStringLiteral("again"));
    p.RunFrame();   // never returned before
    const int first = loads;
    EXPECT_GT(first, 1) << "tasks added while the queue runs still run in the same pass";
    EXPECT_EQ(p.TaskList()->Count(), 1) << "the load asked last waits for the next frame";
    p.RunFrame();
    // The second frame starts with the load left over and must stop at the same limit, which
    // doubles the count.
    EXPECT_EQ(loads, 2 * first);
    EXPECT_TRUE(p.Active());
}

TEST_F(PlayerTasks, FailedLoadLeavesThePlayerStopped)
{
    TXQPlayer p;
    Open(p, false);
    std::vector<std::pair<int, QString>> errors;
    p.OnError = [&](TObject*, int Code, const QString& Msg) { errors.emplace_back(Code, Msg); };
    p.SceneTask(p.MainScene(), 1, 0, 0, QStringLiteral("missing"));
    p.RunFrame();
    // For a file that is inside the folder but missing, the message is the full resolved path,
    // unlike a refused name, which is reported as given. The error code is the number of the task,
    // 1.
    const QString expected = Dir.path() + QStringLiteral("/missing.gmf");
    EXPECT_FALSE(p.Active());
    EXPECT_FALSE(p.TimerRunning());
    EXPECT_EQ(p.ErrorString(), expected);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, 1);
    EXPECT_EQ(errors[0].second, expected);
    // The old scene was closed before the file was tried, so there is nothing to go back to. That
    // is why the player has to stop here.
    EXPECT_EQ(p.MainScene()->ObjectCount(), 0);

    // An empty name does nothing at all.
    p.SetActive(true);
    p.SceneTask(p.MainScene(), 1, 0, 0, QString());
    p.RunFrame();
    EXPECT_TRUE(p.Active());
}

TEST_F(PlayerTasks, LoadingTheSubScene)
{
    TXQPlayer p;
    Open(p);
    // The same scene, in any letter case: nothing happens.
    p.SceneTask(p.MainScene(), 2, 0, 0, QStringLiteral("SUB.scn"));
    p.RunFrame();
    // The name first becomes SUB.gmf and is then compared with the loaded file without regard to
    // case. With no match there would be a close and an init entry.
    EXPECT_EQ(Macros(), "");
    EXPECT_NE(Recorder(p.SubScene(), "s1"), nullptr);

    // Another one: the old one's close macro runs before the load.
    Write(QStringLiteral("menu.gmf"), "menu1");
    // The flag is read when the load runs and settles whether the new sub scene is modal, so it
    // has to be set before the frame. Below it is turned off again and the next load gives a modal
    // sub scene.
    p.MainScene()->SubSceneBelow = true;
    p.SceneTask(p.MainScene(), 2, 0, 0, QStringLiteral("menu"));
    p.RunFrame();
    EXPECT_EQ(Macros(), "sub 38 0 0,sub 32 0 0");
    EXPECT_NE(Recorder(p.SubScene(), "menu1"), nullptr);
    EXPECT_FALSE(p.ModalSub()); // loaded under a main scene that has its sub scene below
    EXPECT_TRUE(p.SubScene()->Playing());

    p.MainScene()->SubSceneBelow = false;
    p.SceneTask(p.MainScene(), 2, 0, 0, QStringLiteral("sub"));
    p.RunFrame();
    EXPECT_TRUE(p.ModalSub());

    p.SceneTask(p.MainScene(), 2, 0, 0, QStringLiteral("nowhere"));
    p.RunFrame();
    EXPECT_EQ(p.ErrorString(), Dir.path() + QStringLiteral("/nowhere.gmf"));
}

TEST_F(PlayerTasks, ClearingTheSubSceneHappensAtOnce)
{
    TXQPlayer p;
    Open(p);
    // Set by hand so that the check after the close can show the main scene getting its keyboard
    // back.
    p.MainScene()->NoKeyboardProcess = true;
    ASSERT_TRUE(p.ModalSub());
    p.MainScene()->RaiseSceneTask(3, 0, 0, QString());
    // No frame has run since the task was raised: task 3 skips the queue as long as the sub scene
    // is not running code.
    EXPECT_EQ(Macros(), "sub 38 0 0");
    EXPECT_EQ(p.SubScene()->ObjectCount(), 0);
    EXPECT_TRUE(p.SubScene()->SceneFilename.isEmpty());
    EXPECT_FALSE(p.ModalSub());
    EXPECT_FALSE(p.MainScene()->NoKeyboardProcess);
    EXPECT_EQ(p.TaskList()->Count(), 0);

    // Also in the middle of a frame: the sub scene's step that follows finds it empty.
    p.SceneTask(p.MainScene(), 2, 0, 0, QStringLiteral("sub"));
    p.RunFrame();
    // The main scene's objects act before the sub scene's step, so s1 is gone before its turn and
    // may neither act nor draw in this frame.
    Recorder(p.MainScene(), "m1")->OnAct = [&](TRecorder*) { p.MainScene()->RaiseSceneTask(3, 0, 0, QString()); };
    Log().clear();
    p.RunFrame();
    EXPECT_FALSE(Log().contains(QStringLiteral("act s1")));
    EXPECT_FALSE(Log().contains(QStringLiteral("draw s1")));
}

// A macro that waits in ProcessLoop runs nested frames; a task that would empty the scene whose
// code is still running waits until that code has returned.
TEST_F(PlayerTasks, TasksThatEmptyARunningSceneWaitForIt)
{
    TXQPlayer p;
    Open(p);
    Write(QStringLiteral("next.gmf"), "n1");
    int64_t now = 0;
    // The test drives the clock itself. Moving it on by 100 before ProcessLoop makes a new frame
    // due, so the nested frame does not depend on real time.
    p.SetClock([&] { return now; });
    TRecorder* m1 = Recorder(p.MainScene(), "m1");
    int calls = 0;
    bool aliveInside = false;
    m1->OnAct = [&](TRecorder* Self) {
        // The nested frame calls this object again. Leaving at once on the second call keeps the
        // frames from nesting without end.
        if (calls++ > 0) return;
        p.MainScene()->RaiseSceneTask(1, 0, 0, QStringLiteral("next"));
        now += 100;
        p.ProcessLoop();
        // Checked after the nested frame, while the object's own code is still on the stack. An
        // early load would have destroyed the object and the scene's macros under it.
        aliveInside = Recorder(p.MainScene(), "m1") == Self && p.MainScene()->macroOnInit != nullptr;
    };
    p.RunFrame();
    EXPECT_TRUE(aliveInside);
    EXPECT_EQ(calls, 2); // the nested frame ran
    EXPECT_NE(Recorder(p.MainScene(), "n1"), nullptr); // and the outer frame loaded afterwards
    EXPECT_EQ(p.TaskList()->Count(), 0);
}

// A draw macro of the sub scene runs a frame (ProcessLoop) whose tasks would load the main scene,
// whose new picture would replace the one the sub scene is still drawing into: the load waits for
// the drawing to end, and the objects after the macro draw into the picture the frame began with.
TEST_F(PlayerTasks, AMainSceneLoadAskedWhileTheSubSceneDrawsWaitsForTheDrawing)
{
    TXQPlayer p;
    Open(p, false);
    {
        TXQScene big;
        big.SetDibAttr(128, 80);
        big.SetViewSize(128, 80); // another size: its load makes the main scene a new picture
        Add(big, "b1", 0, 0, 64, 40);
        big.AddDib(Picture(4, 4), QStringLiteral("pic"));
        ASSERT_TRUE(big.SaveToFile(QDir(Dir.path()).filePath(QStringLiteral("big.gmf"))));
        TXQScene sub;
        sub.SetDibAttr(64, 40);
        sub.SetViewSize(64, 40);
        // This macro is really run: drawing s1 starts a frame before s2 is drawn. The order of the
        // two objects matters, because s2 is the one that must still draw into the old picture
        // afterwards.
        Add(sub, "s1", 0, 0, 64, 40)->macroOnDraw = ParseMacroText(QStringLiteral("ProcessLoop"));
        Add(sub, "s2", 0, 0, 64, 40);
        sub.AddDib(Picture(4, 4), QStringLiteral("pic"));
        ASSERT_TRUE(sub.SaveToFile(QDir(Dir.path()).filePath(QStringLiteral("sub.gmf"))));
    }
    p.SceneTask(p.MainScene(), 2, 0, 0, QStringLiteral("sub"));
    p.RunFrame();
    ASSERT_NE(Recorder(p.SubScene(), "s1"), nullptr);
    int64_t now = 0;
    p.SetClock([&] { return now; });
    int calls = 0;
    Recorder(p.SubScene(), "s1")->OnAct = [&](TRecorder*) {
        // The first call queues the load and moves the clock on, both before the drawing begins,
        // so that ProcessLoop in the draw macro finds a frame due and a task waiting. The nested
        // frame's call does nothing.
        if (calls++ > 0) return;
        p.SceneTask(p.MainScene(), 1, 0, 0, QStringLiteral("big"));
        now += 1000;
    };
    Log().clear();
    p.RunFrame();
    EXPECT_EQ(calls, 2) << "the draw macro ran a frame";
    EXPECT_NE(Recorder(p.MainScene(), "b1"), nullptr) << "loaded at the end of the outer frame";
    // The old main scene was 64 wide, so 128 shows that the picture really was replaced and the
    // test had something to endanger.
    EXPECT_EQ(p.MainScene()->Canvas()->CanvasWidth(), 128);
    const QStringList log = Log();
    // Finds the first line that mentions b1 as a whole word, whatever it did, as the sign that the
    // new scene is in. Two "draw s2" lines must come before it, one from each frame; a load during
    // the drawing would leave the outer one behind it.
    const qsizetype firstLoaded = log.indexOf(QRegularExpression(QStringLiteral(".*\\bb1\\b.*")));
    ASSERT_GE(firstLoaded, 0) << log.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(log.mid(0, firstLoaded).count(QStringLiteral("draw s2")), 2)
        << "the nested frame's and the outer frame's drawing ended before the load: "
        << log.join(QLatin1Char(',')).toStdString();

    // The frames after draw the new main scene and the sub scene as usual.
    Log().clear();
    now += 1000;
    p.RunFrame();
    EXPECT_TRUE(Log().contains(QStringLiteral("draw b1")));
    EXPECT_TRUE(Log().contains(QStringLiteral("draw s2")));
}

TEST_F(PlayerTasks, SubSceneTasksWaitWhileTheSubSceneRunsCode)
{
    TXQPlayer p;
    Open(p);
    Write(QStringLiteral("menu.gmf"), "menu1");
    int64_t now = 0;
    p.SetClock([&] { return now; });
    TRecorder* s1 = Recorder(p.SubScene(), "s1");
    int calls = 0;
    int countInside = -1;
    s1->OnAct = [&](TRecorder*) {
        if (calls++ > 0) return;
        // Raised in the middle of the sub scene's own step, task 3 is not carried out at once as
        // it is elsewhere; it goes into the queue instead.
        p.SceneTask(p.MainScene(), 3, 0, 0, QString()); // as if a main-scene macro asked now
        now += 100;
        p.ProcessLoop();
        countInside = p.SubScene()->ObjectCount();
    };
    p.RunFrame();
    // The nested frame had the task in its queue but left it there, since the object that called
    // ProcessLoop belongs to the scene to be emptied.
    EXPECT_EQ(countInside, 1);
    EXPECT_EQ(p.SubScene()->ObjectCount(), 0); // closed at the end of the outer frame

    p.SceneTask(p.MainScene(), 2, 0, 0, QStringLiteral("sub"));
    p.RunFrame();
    // The pointer has to be fetched again, because closing and loading the sub scene replaced its
    // objects.
    s1 = Recorder(p.SubScene(), "s1");
    ASSERT_NE(s1, nullptr);
    calls = 0;
    s1->OnAct = [&](TRecorder*) {
        if (calls++ > 0) return;
        p.SceneTask(p.MainScene(), 2, 0, 0, QStringLiteral("menu"));
        p.SceneTask(p.MainScene(), 6, 1, 1, QString()); // behind the load: keeps its turn
        now += 100;
        p.ProcessLoop();
        // Shows whether s1 survived the nested frame. The lookup goes through the scene by name,
        // so it does not touch an object that might be gone.
        countInside = Recorder(p.SubScene(), "s1") ? 1 : 0;
    };
    Log().clear();
    p.RunFrame();
    EXPECT_EQ(countInside, 1);
    EXPECT_NE(Recorder(p.SubScene(), "menu1"), nullptr);
    const QStringList runs = MacroList();
    // The three runs are the old sub scene's close macro, the new one's init macro and then task
    // 6. The nested frame could have run task 6 at once, but a waiting task also holds back those
    // behind it, so the order asked for is kept.
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[0], QStringLiteral("sub 38 0 0"));
    EXPECT_EQ(runs[2], QStringLiteral("main 34 1 1"));
}

// A task leaves the queue before it runs: a frame nested in its macro does not run it again.
TEST_F(PlayerTasks, TaskWhoseMacroRunsFramesRunsOnce)
{
    TXQPlayer p;
    Open(p, false);
    int64_t now = 0;
    p.SetClock([&] { return now; });
    int appRuns = 0;
    p.MainScene()->OnMacroRun = [&](TObject*, TMacroList*, TXQObjBase*, uint8_t Style) {
        // The counter rises for event 34 alone, as the first condition cuts the second off. Its
        // limit ends the nesting if a task should ever be run again by its own nested frame, so
        // the test would fail and not hang.
        if (Style != 34 || appRuns++ > 3) return;
        now += 100;
        p.ProcessLoop();
    };
    p.SceneTask(p.MainScene(), 6, 1, 1, QString());
    p.SceneTask(p.MainScene(), 4, 0, 0, QString());
    p.RunFrame();
    EXPECT_EQ(appRuns, 1);
    // Task 4 had no reason to wait: no scene is emptied by it, so the nested frame takes it while
    // the first task's macro is still running.
    EXPECT_TRUE(p.MainScene()->Paused()); // the task behind it ran in the nested frame
    EXPECT_EQ(p.TaskList()->Count(), 0);
}

TEST_F(PlayerTasks, StartAndStopRunTheScenesMacrosInOrder)
{
    TXQPlayer p;
    Open(p);
    QStringList events;
    p.OnSceneClosed = [&](TObject*) { events << QStringLiteral("closed"); };
    p.OnFinishInit = [&](TObject*) { events << QStringLiteral("started"); };
    p.SetActive(false);
    // Stopping runs the main scene's macro before the sub scene's, and starting below keeps the
    // same order with event 32.
    EXPECT_EQ(Macros(), "main 38 0 0,sub 38 0 0");
    EXPECT_FALSE(p.MainScene()->Playing());
    EXPECT_FALSE(p.SubScene()->Playing());
    EXPECT_FALSE(p.TimerRunning());
    Log().clear();
    // Setting the state the player already has must not run the close macros a second time.
    p.SetActive(false); // no change: nothing
    EXPECT_TRUE(Log().isEmpty());
    p.SetActive(true);
    EXPECT_EQ(Macros(), "main 32 0 0,sub 32 0 0");
    EXPECT_TRUE(p.SubScene()->NoKeyboardProcess);
    EXPECT_TRUE(p.TimerRunning());
    EXPECT_EQ(events, QStringList({QStringLiteral("closed"), QStringLiteral("started")}));
}

TEST_F(PlayerTasks, CloseKeepsTheCursorAndPlayWiresTheScenesAgain)
{
    TXQPlayer p;
    Open(p);
    p.AppVarList()->AddVar(QStringLiteral("$a"), 2, 1, QString(), nullptr);
    // Leaves a task in the queue, as the variable above leaves one in the list, so that Close has
    // something to clear in both.
    p.SceneTask(p.MainScene(), 4, 0, 0, QString());
    p.Close();
    EXPECT_FALSE(p.Active());
    EXPECT_EQ(p.MainScene()->ObjectCount(), 0);
    EXPECT_EQ(p.SubScene()->ObjectCount(), 0);
    EXPECT_EQ(p.TaskList()->Count(), 0);
    EXPECT_EQ(p.AppVarList()->Count(), 0);
    ASSERT_NE(p.DibCursor(), nullptr);
    // The two built-in cursors stay in the table after Close, and the selected one is entry 0
    // again.
    EXPECT_EQ(p.CursorCount(), 2);
    EXPECT_EQ(p.DibCursorID(), 0);
    EXPECT_EQ(p.DibCursor()->Info(), p.CursorItem(0));

    // A closed player opens and plays again with every scene event answered.
    ASSERT_EQ(p.LoadFromFile(Write(QStringLiteral("again.gmf"), "a1")), 0);
    p.SetActive(true);
    // A scene gets its answer about cursors from the player through its events. A number from 2 up
    // shows that they are connected again; the raised task below checks the same for tasks.
    EXPECT_GE(p.MainScene()->AddCursor(0, 2, 3, 1, 1), 2);
    EXPECT_EQ(p.CursorCount(), 3);
    p.MainScene()->RaiseSceneTask(4, 0, 0, QString());
    EXPECT_EQ(p.TaskList()->Count(), 1);
    p.SetActive(false); // a stop resets the table through the kept cursor
    EXPECT_EQ(p.CursorCount(), 2);
    p.SetActive(true);
    // The stop removed the added entry, so its number 2 is free again and is given to the next
    // cursor.
    EXPECT_EQ(p.MainScene()->AddCursor(0, 1, 1, 0, 0), 2);
    p.MainScene()->CloseScene(); // the scene's pictures go: so do the cursors made of them
    EXPECT_EQ(p.CursorCount(), 2);
    EXPECT_EQ(p.DibCursorID(), 0);
}

TEST_F(PlayerTasks, CursorTable)
{
    TXQPlayer p;
    Open(p);
    ASSERT_EQ(p.CursorCount(), 2);
    // The first two entries belong to the player and have their own pictures. Cursors made by a
    // scene are numbered from 2.
    const struct {
        int Index, Frames, Speed;
        TDibObject* Dib;
    } defaults[] = {{0, 1, 8, p.DefCursorDib()}, {1, 2, 8, p.HotCursorDib()}};
    for (const auto& d : defaults) {
        const TDibCursorInfoItem* item = p.CursorItem(d.Index);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->dciDib, d.Dib);
        EXPECT_NE(item->dciDib, nullptr);
        EXPECT_EQ(item->dciFrames, d.Frames);
        EXPECT_EQ(item->dciSpeed, d.Speed);
        EXPECT_EQ(item->dciHotX, 7);
        EXPECT_EQ(item->dciHotY, 4);
    }
    TXQScene* main = p.MainScene();
    EXPECT_EQ(main->CursorCount(), 2);
    EXPECT_EQ(main->AddCursor(0, 3, 0, 2, 2), 2); // speed below 1 becomes 1
    EXPECT_EQ(p.CursorItem(2)->dciSpeed, 1);
    // A refused cursor gives -1 and adds nothing, so the count stays at the two built-in entries
    // and the one added above.
    EXPECT_EQ(main->AddCursor(99, 1, 1, 0, 0), -1); // no such picture
    EXPECT_EQ(main->CursorCount(), 3);

    p.SelectCursor(2);
    EXPECT_EQ(p.DibCursorID(), 2);
    // The arguments after the index are picture, frames, speed and hot spot. The entry is changed
    // in place while it is selected, so the cursor keeps pointing at the same record and needs no
    // new selection.
    main->ReplaceCursor(2, 0, 4, 0, 5, 6); // no lower limit on a replaced speed
    EXPECT_EQ(p.CursorItem(2)->dciSpeed, 0);
    EXPECT_EQ(p.CursorItem(2)->dciFrames, 4);
    EXPECT_EQ(p.DibCursor()->Info(), p.CursorItem(2));
    main->ReplaceCursor(9, 0, 1, 1, 0, 0); // outside the table: nothing
    EXPECT_EQ(p.CursorCount(), 3);

    main->OnOffCursor(false);
    EXPECT_FALSE(p.CursorVisible());
    EXPECT_FALSE(main->CursorVisible());
    main->OnOffCursor(true);
    EXPECT_TRUE(main->CursorVisible());

    // The sub scene gets no answers, though it has the picture.
    TXQScene* sub = p.SubScene();
    ASSERT_NE(sub->GetDib(0), nullptr);
    // The player's table holds 3 entries by now, yet the sub scene reports 2: it does not see the
    // player's table at all.
    EXPECT_EQ(sub->CursorCount(), 2);
    EXPECT_EQ(sub->AddCursor(0, 1, 1, 0, 0), -1);
    EXPECT_EQ(p.CursorCount(), 3);
}

// Speeds and hot spots that a script rounds to the ends of the integer range: the cursor counts
// its frames and places its picture without overflow, and a later ordinary entry draws again.
TEST_F(PlayerTasks, CursorNumbersAtTheEndsOfTheIntegerRange)
{
    TXQPlayer p;
    Open(p);
    TXQScene* main = p.MainScene();
    // The pointer positions push the sums over the edge: 10 less a hot spot of -2147483648 is
    // 2147483658, above the largest 32-bit value 2147483647, and -10 less 2147483647 is below the
    // smallest. In the third row 0 less -2147483648 is too large by exactly 1. The last row has an
    // ordinary hot spot and the largest speed.
    const struct {
        const char* Speed;
        const char* HotX;
        const char* HotY;
        int X, Y;
    } rows[] = {
        {"-99999999999", "-99999999999", "99999999999", 10, -10},
        {"-99999999999", "99999999999", "-99999999999", -10, 10},
        {"-2147483648", "-2147483648", "-2147483648", 0, 0},
        {"99999999999", "0", "0", 20, 20},
    };
    TXQDibContext ctx(64, 40);
    // Counts the pixels that are more than half opaque in the whole 64 x 40 picture, so it shows
    // both whether the cursor was drawn and how much of it.
    auto ink = [&] {
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x) n += qAlpha(ctx.Bitmap()->pixel(x, y)) > 128;
        return n;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.Speed << " " << row.HotX << " " << row.HotY);
        // The entry is added with speed 1 and then replaced, because adding raises a speed below 1
        // to 1. Replacing sets no lower limit, so this is the way to get an extreme speed into the
        // table.
        pimoli::test::RunSceneMacro(*main, QStringLiteral("AppVar $c Number\n$c := ADDCURSOR(0, 2, 1, %2, %3)\n"
                                            "$c := REPLACECURSOR($c, 0, 2, %1, %2, %3)")
                                 .arg(QString::fromUtf8(row.Speed), QString::fromUtf8(row.HotX),
                                      QString::fromUtf8(row.HotY))
                                 .toUtf8()
                                 .constData());
        // The entry just added is the last one, whatever earlier rows have left in the table.
        const int id = p.CursorCount() - 1;
        ASSERT_GE(id, 2);
        p.SelectCursor(id);
        ASSERT_EQ(p.DibCursor()->Info(), p.CursorItem(id));
        p.DibCursor()->SetX(row.X);
        p.DibCursor()->SetY(row.Y);
        // The strip has two frames, so the frame number must stay at 0 or 1. Three steps would go
        // past the end if the counting ran over.
        for (int i = 0; i < 3; ++i) {
            ctx.Clear();
            p.DibCursor()->Action(&ctx);
            EXPECT_LE(p.DibCursor()->CurrentFrame(), 1);
        }
        // Leaves out the last row, whose hot spot of 0 puts the picture inside the canvas.
        if (row.HotX[0] != '0') {
            EXPECT_EQ(ink(), 0) << "the picture lies far outside";
        }

        pimoli::test::RunSceneMacro(*main, "$c := REPLACECURSOR($c, 0, 2, 1, 0, 0)");
        p.DibCursor()->SetX(20);
        p.DibCursor()->SetY(20);
        ctx.Clear();
        p.DibCursor()->Action(&ctx);
        // The picture is 4 x 4 and holds two frames side by side, so one frame is 2 wide and 4
        // high: 8 pixels.
        EXPECT_EQ(ink(), 2 * 4) << "one 2 x 4 frame of the strip at the pointer";
    }
}

TEST_F(PlayerTasks, ApplicationVariablesTakeValuesOfTheirOwnKind)
{
    TXQPlayer p;
    TVariableList* vars = p.AppVarList();
    // Both scenes point to the player's own list, so a variable set through the player is seen by
    // either one without copying.
    EXPECT_EQ(p.MainScene()->AppVarList, vars);
    EXPECT_EQ(p.SubScene()->AppVarList, vars);
    vars->AddVar(QStringLiteral("$Name"), 3, 0, QStringLiteral("old"), nullptr);
    vars->AddVar(QStringLiteral("$Score"), 2, 1, QString(), nullptr);
    // The name is found without the leading $ and in any letter case. The type of the value picks
    // the overload, and a value whose kind differs from the variable's changes neither its number
    // nor its text.
    p.SetAppVar(QStringLiteral("NAME"), QStringLiteral("new"));
    p.SetAppVar(QStringLiteral("$name"), 5.0f); // a number onto a text: ignored
    p.SetAppVar(QStringLiteral("$score"), 7.5f);
    p.SetAppVar(QStringLiteral("$Score"), QStringLiteral("text")); // a text onto a number: ignored
    p.SetAppVar(QStringLiteral("$missing"), 1.0f);
    EXPECT_EQ(vars->GetVar(u"$Name")->StValue, QStringLiteral("new"));
    EXPECT_EQ(vars->GetVar(u"$Name")->Value, 0);
    EXPECT_EQ(vars->GetVar(u"$Score")->Value, 7.5);
    EXPECT_TRUE(vars->GetVar(u"$Score")->StValue.isEmpty());
    // Setting a name that is not in the list does not create it.
    EXPECT_EQ(vars->Count(), 2);
}

TEST_F(PlayerTasks, HostChannelAndFolders)
{
    TXQPlayer p;
    Open(p);
    // These calls run the app macro, event 34, at once; no frame is needed before the runs are
    // checked below.
    p.SetAppData(1, 2);
    p.SetAppString(3, QStringLiteral("s"));
    p.SetSubAppData(4, 5);
    p.SetSubAppString(6, QStringLiteral("t"));
    // This replaces the logging hook of the main scene, so the next call leaves no "7 8" entry.
    // The macro's answer is the second event value, and 41.5 is rounded to the even 42.
    p.MainScene()->OnMacroRun = [&](TObject*, TMacroList*, TXQObjBase*, uint8_t) { p.MainScene()->SetEventValue2(41.5); };
    EXPECT_EQ(p.SetAppDataEx(7, 8), 42);
    EXPECT_EQ(Macros(), "main 34 1 2,main 34 3 0 s,sub 34 4 5,sub 34 6 0 t");

    p.SetDataPath(QStringLiteral("C:\\kids\\user"));
    // Backslashes become slashes and a closing slash is added, so file names can be appended
    // directly. The character path is treated alike.
    EXPECT_EQ(p.DataPath(), QStringLiteral("C:/kids/user/"));
    EXPECT_EQ(p.MainScene()->DataPath, p.DataPath());
    EXPECT_EQ(p.SubScene()->DataPath, p.DataPath());
    p.SetCharacterPath(QStringLiteral("chars"));
    EXPECT_EQ(p.MainScene()->CharacterPath, QStringLiteral("chars/"));
    EXPECT_EQ(p.SubScene()->CharacterPath, QStringLiteral("chars/"));
    const QString subPath = p.SubScene()->ScenePath;
    p.SetScenePath(QStringLiteral("x\\y"));
    // Unlike the two paths above, this one is stored as given, with its backslash and no closing
    // slash. It also overwrites the main scene's data path and leaves the sub scene alone.
    EXPECT_EQ(p.MainScene()->ScenePath, QStringLiteral("x\\y"));
    EXPECT_EQ(p.MainScene()->DataPath, QStringLiteral("x\\y"));
    EXPECT_EQ(p.SubScene()->ScenePath, subPath);

    EXPECT_FALSE(p.CanGoBack());
    // A go-back macro in the sub scene alone is enough for the player to say that it can go back.
    p.SubScene()->macroOnGoBack = ParseMacroText(QStringLiteral("Show A"));
    EXPECT_TRUE(p.CanGoBack());
}

TEST_F(PlayerTasks, RefusedOrFailedLoadFromFile)
{
    TXQPlayer p;
    p.OnPrepareLoad = [](TObject*, const QString&, bool& canLoad) { canLoad = false; };
    EXPECT_EQ(p.LoadFromFile(Write(QStringLiteral("main.gmf"), "m1")), -1);
    EXPECT_EQ(p.MainScene()->ObjectCount(), 0);
    p.OnPrepareLoad = {};
    EXPECT_EQ(p.LoadFromFile(Dir.path() + QStringLiteral("/none.gmf")), -1);
    // Neither the refused nor the failed load may leave an extension behind, as scene names are
    // resolved with it later.
    EXPECT_TRUE(p.FileExtension().isEmpty());
    EXPECT_FALSE(p.Active());
    // The file was written for the refused load above, so this shows that the same file opens once
    // the hook is gone and that an earlier failure does not stay with the player.
    EXPECT_EQ(p.LoadFromFile(Dir.path() + QStringLiteral("/main.gmf")), 0);
    EXPECT_FALSE(p.Active()); // a load neither starts nor stops
    EXPECT_EQ(p.FileExtension(), QStringLiteral(".gmf"));
}

} // namespace
