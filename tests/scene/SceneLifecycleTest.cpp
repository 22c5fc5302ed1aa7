// The scene's life: start and end of play in their order, emptying and closing, view changes with
// the resize macro, pausing, bitmap-font changes, scrolling and the folders scripts set.
#include "SceneTestKinds.h"

#include "scripting/Macros.h"
#include "scripting/Variables.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace scenetest;

namespace {

// Follows a scene from the start of play to closing by reading a shared log. Recorder objects
// write a line when the scene calls them, and the macro handler set up here writes the macro's
// style and the two event values. Tests clear the log between steps, so each expectation covers
// the calls since the last clear and also proves their order. The remaining tests check view,
// scroll and folder state directly.
class SceneLifecycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestKinds();
        // The log is reached through a function and not held by the fixture, so lines from an
        // earlier test would otherwise be left in it.
        Log().clear();
        // The handler ignores the macro list itself. It reads the event values at the moment of
        // the call, which shows whether they were reset before the macro ran.
        Scene.OnMacroRun = [this](TObject*, TMacroList*, TXQObjBase*, uint8_t Style) {
            Log() << QStringLiteral("macro %1 %2 %3").arg(Style).arg(Scene.EventValue1()).arg(Scene.EventValue2());
        };
    }

    TXQScene Scene;
};

// Each call parses a new list, because every slot it is assigned to owns its own. The text matters
// little, since the tests look at which macro was run and not at its effect.
std::unique_ptr<TMacroList> Macro() { return ParseMacroText(QStringLiteral("Show A")); }

} // namespace

TEST_F(SceneLifecycle, StartAndEndOfPlay)
{
    Add(Scene, "A");
    Add(Scene, "B");
    Scene.macroOnInit = Macro();
    Scene.macroOnClose = Macro();
    Scene.macroUpKeys[4] = Macro();
    Scene.AddProcedure(QStringLiteral("Sub P"))->piMacro = Macro();
    // These values are set to something other than their defaults so that the reset done by
    // BeforePlay can be seen.
    Scene.GlobalValue2 = 4;
    Scene.GlobalObject1 = Scene.GetObject(0);
    Scene.SetEventValue1(9);
    // All objects get their play call before the first init call, and the init macro comes last.
    // It logs 0 for the first event value, although 9 was set just before.
    Scene.BeforePlay();
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("play A 1"), QStringLiteral("play B 2"), QStringLiteral("init A"),
                                  QStringLiteral("init B"), QStringLiteral("macro 32 0 0")}));
    EXPECT_EQ(Scene.macroOnInit->Parent(), &Scene) << "every scene list is bound to the scene";
    EXPECT_EQ(Scene.macroUpKeys[4]->Parent(), &Scene);
    EXPECT_EQ(Scene.ProcList->GetItem(0)->piMacro->Parent(), &Scene);
    EXPECT_EQ(Scene.GlobalValue2, 0);
    EXPECT_EQ(Scene.GlobalObject1, nullptr);
    Scene.SetPlaying(true);
    Log().clear();
    Scene.SetEventValue2(3);
    // The second event value was set to 3 but is logged as 0, so EndPlay clears it before the
    // close macro runs.
    Scene.EndPlay();
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("macro 38 0 0")}));
    Log().clear();
    Scene.SetPlaying(false);   // stops the sounds (see SceneObjects); the close macro is EndPlay's
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(SceneLifecycle, EmptyingAndClosing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("S.gmf"));
    {
        TXQScene src;
        src.AddDib(Picture(2, 2), QString());
        src.AddSound(QByteArray("s"));
        src.macroOnInit = Macro();
        src.AddProcedure(QStringLiteral("Sub P"));
        Add(src, "A");
        ASSERT_TRUE(src.SaveToFile(file));
    }
    ASSERT_TRUE(Scene.LoadFromFile(file));
    EXPECT_TRUE(Scene.SceneReady());
    EXPECT_EQ(Scene.ScenePath, dir.path() + QLatin1Char('/'));
    // Loading points the data folder at the scene's own folder.
    EXPECT_EQ(Scene.DataPath, Scene.ScenePath);
    TVariableList app;
    Scene.AppVarList = &app;
    // This list belongs to the test and not to the scene. Its variable must survive Empty with
    // just the object pointer cleared, whereas the scene's own global variables are removed.
    TVariableItem* held = app.AddVar(QStringLiteral("$o"), 6, 1, QString(), Scene.GetObject(0));
    Scene.GlobalVarList->AddVar(QStringLiteral("$g"), 2, 1, QString(), nullptr);
    int closes = 0;
    // The handler runs in the middle of Empty, so it can check the state at that moment: objects
    // gone, control state not yet back to anisOK.
    Scene.OnClose = [this, &closes](TObject* Sender) {
        ++closes;
        EXPECT_EQ(Sender, &Scene);
        EXPECT_EQ(Scene.ObjectCount(), 0) << "raised after the objects are freed";
        EXPECT_EQ(Scene.ControlState(), TAnimatorState::anisFreeObjs);
    };
    // Empty drops the contents but keeps the file handle and name. CloseScene below gives those up
    // too.
    Scene.Empty();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(Scene.ControlState(), TAnimatorState::anisOK);
    EXPECT_EQ(Scene.DibCount(), 0);
    EXPECT_EQ(Scene.SoundCount(), 0);
    EXPECT_EQ(Scene.macroOnInit, nullptr);
    EXPECT_EQ(Scene.ProcList->Count(), 0);
    EXPECT_EQ(Scene.GlobalVarList->Count(), 0);
    EXPECT_EQ(held->ObjValue, nullptr) << "the player's variables forget the freed objects";
    EXPECT_NE(Scene.FileHandle(), nullptr) << "the file stays open";
    EXPECT_EQ(Scene.SceneFilename, file);
    Scene.CloseScene();
    EXPECT_TRUE(Scene.SceneFilename.isEmpty());
    EXPECT_TRUE(Scene.ScenePath.isEmpty());
    EXPECT_EQ(Scene.FileHandle(), nullptr);
}

TEST_F(SceneLifecycle, ViewChangesAndTheResizeMacro)
{
    Scene.macroOnResize = Macro();
    // One call updates the view size, the visible bounds and the canvas, and runs the resize macro
    // once.
    Scene.SetViewTo(64, 48);
    EXPECT_EQ(Log(), QStringList{QStringLiteral("macro 39 0 0")});
    EXPECT_EQ(Scene.ViewWidth(), 64);
    EXPECT_EQ(Scene.VisibleBounds(), QRect(0, 0, 64, 48));
    EXPECT_EQ(Scene.Canvas()->CanvasWidth(), 64);
    Log().clear();
    Scene.SetViewTo(64, 48);
    EXPECT_TRUE(Log().isEmpty()) << "the canvas size already: nothing";
    // Setting the bounds directly also runs the macro once, as the log was empty before this call.
    Scene.ResetVisibleBounding(QRect(1, 2, 3, 4));
    EXPECT_EQ(Scene.VisibleBounds(), QRect(1, 2, 3, 4));
    EXPECT_EQ(Log().size(), 1);

    // The sub scene draws into the main scene's picture.
    TXQScene sub;
    sub.WorkWith(&Scene);
    EXPECT_EQ(sub.Canvas()->Context(), Scene.Canvas()->Context());
}

TEST_F(SceneLifecycle, PausingAndFonts)
{
    Add(Scene, "A");
    TRecorder* provider = Add(Scene, "Provider");
    // The style is what marks this recorder as a font provider, which DibFontChanged has to skip.
    provider->SetStyle(ObjStyle::DibFont);
    auto* group = Add<TTestGroup>(Scene, "G");
    auto* child = new TRecorder;
    child->SetObjName(QStringLiteral("Child"));
    group->Adopt(child);
    // No line for Child appears: the scene calls its direct objects here, while the font change
    // further down also reaches into the group.
    Scene.Pause();
    Scene.Resume();
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("pause A"), QStringLiteral("pause Provider"), QStringLiteral("resume A"),
                                  QStringLiteral("resume Provider")}));
    EXPECT_FALSE(Scene.Paused()) << "the flag is the setter's";
    Log().clear();
    Scene.SetPaused(true);
    EXPECT_TRUE(Log().isEmpty()) << "the flag pauses the sounds (see SceneObjects), never the objects";
    Scene.SetPaused(false);
    Log().clear();
    Scene.DibFontChanged();
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("font A"), QStringLiteral("font Child")}))
        << "font providers are skipped, groups are entered";
}

TEST_F(SceneLifecycle, Scrolling)
{
    // The scene is 1000 wide and the view 640, which leaves 1000 - 640 = 360 to scroll. Positions
    // therefore run from 0 down to -360.
    Scene.SetDibAttr(1000, 400);
    Scene.SetViewSize(640, 400);
    Scene.macroOnScroll = Macro();
    TRecorder* free = Add(Scene, "Free", 100, 10);
    TRecorder* locked = Add(Scene, "Locked", 100, 10);
    locked->SetLocked(true);
    int resets = 0;
    Scene.OnCRSReset = [&resets](TObject*) { ++resets; };
    // Scrolling right by 10 makes the position negative and moves unlocked objects left by the
    // same amount, from 100 to 90. The macro receives the new position as its event values.
    Scene.Scroll(nullptr, 10, 0);
    EXPECT_EQ(Scene.PositionX(), -10);
    EXPECT_EQ(free->XPos(), 90);
    EXPECT_EQ(locked->XPos(), 100);
    EXPECT_EQ(Log(), QStringList{QStringLiteral("macro 31 -10 0")});
    EXPECT_EQ(resets, 1);
    // From -10 only 350 of the 1000 asked for remain, so the free object moves from 90 to -260.
    Scene.Scroll(nullptr, 1000, 0);
    EXPECT_EQ(Scene.PositionX(), -360) << "clamped to the scene's width";
    EXPECT_EQ(free->XPos(), -260);
    // ScrollTo takes a place in the scene and not a distance: 100 gives -100 wherever the view
    // was.
    Scene.ScrollTo(nullptr, 100, 0);
    EXPECT_EQ(Scene.PositionX(), -100);
    // In design mode the call is ignored, so the position stays at -100.
    Scene.Designing = true;
    Scene.Scroll(nullptr, 5, 0);
    EXPECT_EQ(Scene.PositionX(), -100);
}

TEST_F(SceneLifecycle, FoldersScriptsSet)
{
    // Backslashes become slashes and a final slash is added. The folder need not exist.
    Scene.SetDataPath(QStringLiteral("a\\b"));
    EXPECT_EQ(Scene.DataPath, QStringLiteral("a/b/"));
    TScriptDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Data/Part")));
    QTemporaryDir outside;
    const QString data = dir.filePath(QStringLiteral("Data"));
    Scene.SetDataPath(data);
    // This made-up path shows whether a refused folder changed anything.
    Scene.ScenePath = QStringLiteral("/old/");
    // Folders that do not exist or lie outside the script folders leave the scene path.
    const QString refused[] = {QStringLiteral("Missing"), QStringLiteral("../.."), outside.path(),
                               QStringLiteral("/tmp"), QStringLiteral("Part/../../..")};
    // Relative names start at Data. Two steps up leave the script folder, and Part/../../.. ends
    // in the same place after first entering Part.
    for (const QString& path : refused) {
        Scene.ChangeScenePath(path);
        EXPECT_EQ(Scene.ScenePath, QStringLiteral("/old/")) << path.toStdString();
    }
    // Creating the link can fail on some systems, in which case this check is left out. By its
    // name the folder lies inside Data, so the refusal has to come from where the link leads.
    if (QFile::link(outside.path(), data + QStringLiteral("/Away"))) {
        Scene.ChangeScenePath(QStringLiteral("Away"));
        EXPECT_EQ(Scene.ScenePath, QStringLiteral("/old/")) << "a link that points out";
    }
    Scene.ChangeScenePath(QStringLiteral("Part"));
    EXPECT_EQ(Scene.ScenePath, data + QStringLiteral("/Part/"));
    // The scene path is already Data/Part here, yet the name is resolved from the data folder:
    // starting at Part, it would look for Part/Part, which does not exist.
    Scene.ChangeScenePath(QStringLiteral("Part\\..\\Part"));
    EXPECT_EQ(Scene.ScenePath, data + QStringLiteral("/Part/"));
    // Again counted from Data, one step up is the script folder. Counted from the scene path it
    // would have been Data.
    Scene.ChangeScenePath(QStringLiteral(".."));
    EXPECT_EQ(Scene.ScenePath, dir.path() + QLatin1Char('/')) << "the script folder itself";
    // An absolute path is accepted too when it lies inside the script folder.
    Scene.ChangeScenePath(data);
    EXPECT_EQ(Scene.ScenePath, data + QLatin1Char('/'));
}
