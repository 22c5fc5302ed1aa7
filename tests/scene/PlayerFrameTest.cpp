// The player's frame: the order of logic, drawing, engine cursor and tasks as a recorded sequence,
// the drawing paths (sub scene below or above, zoomed main scene), re-entry through the Working
// guard and ProcessLoop's pace.
#include "SceneTestKinds.h"

#include "scene/Player.h"
#include "scripting/Macros.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace scenetest;

namespace {

// The recorded sequence, comma-separated.
std::string Seq() { return Log().join(QLatin1Char(',')).toStdString(); }

constexpr uint8_t SwatchStyle = 222;

// Fills its rectangle with its colour, stored after the base record.
class TSwatch : public TXQObjBase {
public:
    TSwatch() { FStyle = SwatchStyle; }
    bool ReadFromStream(QIODevice& f, uint32_t Version) override
    {
        return TXQObjBase::ReadFromStream(f, Version) && ReadLE(f, Colour);
    }
    bool Write(QIODevice& f) override { return TXQObjBase::Write(f) && WriteLE(f, Colour); }
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TSwatch>(); }
    void Draw(TXQDibContext* ADib) override { ADib->FillRect(LocalRect(), Colour, 100); }
    uint32_t Colour = 0;
};

// A player that draws the engine cursor, as on the platform that has it.
class TCursorPlayer : public TXQPlayer {
protected:
    bool PlatformDrawsDibCursor() const override { return true; }
};

constexpr QRgb Red = 0xFFFF0000, Blue = 0xFF0000FF, Green = 0xFF00FF00, Grey = 0xFF808080;

TColor ToColor(QRgb c) { return TColor(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16)); }

class PlayerFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestKinds();
        RegisterSceneObjectKind(SwatchStyle, SceneObjectKindOf<TSwatch>("TSwatch", false));
        Log().clear();
        ASSERT_TRUE(Dir.isValid());
    }
    void TearDown() override { Log().clear(); }

    QString Write(const QString& Name, const std::function<void(TXQScene&)>& Build, int W = 64, int H = 40)
    {
        TXQScene s;
        s.SetDibAttr(W, H);
        s.SetViewSize(W, H);
        if (Build) Build(s);
        const QString path = Dir.filePath(Name);
        EXPECT_TRUE(s.SaveToFile(path)) << Name.toStdString();
        return path;
    }
    static void Swatch(TXQScene& s, const char* Name, QRgb Colour, int X, int Y, int W, int H)
    {
        Add<TSwatch>(s, Name, float(X), float(Y), W, H)->Colour = ToColor(Colour);
    }
    // Main scene with recorder m1, sub scene with recorder s1, both playing.
    void OpenBoth(TXQPlayer& p)
    {
        const QString main = Write(QStringLiteral("main.gmf"), [](TXQScene& s) {
            Add(s, "m1", 0, 0, 64, 40);
            s.macroOnApp = ParseMacroText(QStringLiteral("Show m1"));
        });
        const QString sub = Write(QStringLiteral("sub.gmf"), [](TXQScene& s) { Add(s, "s1", 0, 0, 64, 40); });
        ASSERT_EQ(p.LoadFromFile(main), 0);
        p.SetActive(true);
        p.SceneTask(p.MainScene(), 2, 0, 0, sub);
        p.RunFrame();
        ASSERT_EQ(p.SubScene()->SceneFilename, sub);
        p.MainScene()->OnMacroRun = [](TObject*, TMacroList*, TXQObjBase*, uint8_t Style) {
            Log() << QStringLiteral("macro %1").arg(Style);
        };
        Log().clear();
    }
    static QImage Picture(TXQPlayer& p) { return p.MainScene()->Canvas()->Bitmap()->copy(); }

    TScriptDir Dir;
};

TEST_F(PlayerFrame, RunsLogicThenDrawingThenTasks)
{
    TXQPlayer p;
    OpenBoth(p);
    p.SceneTask(p.MainScene(), 6, 1, 2, QString());
    p.RunFrame();
    EXPECT_EQ(Seq(), "act m1,act s1,draw m1,draw s1,macro 34");
    EXPECT_EQ(p.TaskList()->Count(), 0);
    EXPECT_FALSE(p.Working());
    EXPECT_FALSE(p.MainScene()->NeedDrawNow);
}

TEST_F(PlayerFrame, SubSceneBelowDrawsFirst)
{
    TXQPlayer p;
    OpenBoth(p);
    p.MainScene()->SubSceneBelow = true;
    p.RunFrame();
    EXPECT_EQ(Seq(), "act m1,act s1,draw s1,draw m1");
}

TEST_F(PlayerFrame, PausedSceneSkipsItsStepsAndPausedPlayerSkipsTicks)
{
    TXQPlayer p;
    OpenBoth(p);
    p.MainScene()->SetPaused(true);
    p.RunFrame();
    EXPECT_EQ(Seq(), "act s1,draw s1");
    p.MainScene()->SetPaused(false);

    Log().clear();
    p.Pause();
    EXPECT_EQ(Seq(), "pause m1,pause s1");
    Log().clear();
    p.TimerTick();
    EXPECT_TRUE(Log().isEmpty());
    p.SetClock([] { return int64_t(1000); });
    p.ProcessLoop(); // a waiting script still gets its frames while paused
    EXPECT_EQ(Seq(), "act m1,act s1,draw m1,draw s1");
    Log().clear();
    p.Resume();
    p.Resume(); // once only
    EXPECT_EQ(Seq(), "resume m1,resume s1");
    Log().clear();
    p.TimerTick();
    EXPECT_EQ(Log().size(), 4);
}

TEST_F(PlayerFrame, FrameInsideFrameIsRefused)
{
    TXQPlayer p;
    OpenBoth(p);
    auto* m1 = dynamic_cast<TRecorder*>(p.MainScene()->GetObjectName(QStringLiteral("m1")));
    ASSERT_NE(m1, nullptr);
    bool working = false;
    m1->OnAct = [&](TRecorder*) {
        working = p.Working();
        p.RunFrame();
        p.TimerTick();
    };
    p.RunFrame();
    EXPECT_TRUE(working);
    EXPECT_EQ(Seq(), "act m1,act s1,draw m1,draw s1");
}

TEST_F(PlayerFrame, ProcessLoopRunsANestedFrameAndKeepsTheGuard)
{
    TXQPlayer p;
    OpenBoth(p);
    p.SetClock([] { return int64_t(5000); });
    auto* m1 = dynamic_cast<TRecorder*>(p.MainScene()->GetObjectName(QStringLiteral("m1")));
    ASSERT_NE(m1, nullptr);
    int depth = 0;
    bool workingAfter = false;
    m1->OnAct = [&](TRecorder*) {
        if (depth++ > 0) return;
        Log() << QStringLiteral("wait");
        p.ProcessLoop();
        Log() << QStringLiteral("back");
        workingAfter = p.Working();
        p.TimerTick(); // the outer frame still runs: a tick does nothing
    };
    p.RunFrame();
    EXPECT_EQ(Seq(), "act m1,wait,act m1,act s1,draw m1,draw s1,back,act s1,draw m1,draw s1");
    EXPECT_TRUE(workingAfter);
    EXPECT_FALSE(p.Working());
}

TEST_F(PlayerFrame, ProcessLoopRunsAtMostOneFramePerSpeed)
{
    TXQPlayer p;
    OpenBoth(p);
    int64_t now = 0;
    p.SetClock([&] { return now; });
    // Times of successive calls and whether each runs a frame. The pace is measured from the
    // last frame, so calls closer together than Speed cannot starve a waiting script.
    const struct {
        int64_t At;
        bool Frame;
    } calls[] = {{100, true}, {110, false}, {120, false}, {129, false}, {130, true}, {131, false},
                 {159, false}, {160, true}, {1000, true}, {1029, false}};
    for (const auto& c : calls) {
        now = c.At;
        Log().clear();
        p.ProcessLoop();
        EXPECT_EQ(!Log().isEmpty(), c.Frame) << "call at " << c.At;
    }
}

TEST_F(PlayerFrame, SubSceneDrawsAboveOrBelowTheMainScene)
{
    const QString main = Write(QStringLiteral("main.gmf"), [](TXQScene& s) {
        Swatch(s, "bg", Grey, 0, 0, 64, 40);
        Swatch(s, "red", Red, 0, 0, 20, 20);
    });
    const QString sub = Write(QStringLiteral("sub.gmf"), [](TXQScene& s) { Swatch(s, "blue", Blue, 10, 10, 20, 20); });
    TXQPlayer p;
    ASSERT_EQ(p.LoadFromFile(main), 0);
    p.SetActive(true);
    p.SceneTask(p.MainScene(), 2, 0, 0, sub);
    p.RunFrame();
    p.RunFrame();
    QImage img = Picture(p);
    EXPECT_EQ(img.pixel(15, 15), Blue); // overlap: the sub scene on top
    EXPECT_EQ(img.pixel(5, 5), Red);
    EXPECT_EQ(img.pixel(25, 25), Blue);
    EXPECT_TRUE(p.ModalSub());

    p.MainScene()->SubSceneBelow = true;
    p.RunFrame();
    img = Picture(p);
    EXPECT_EQ(img.pixel(15, 15), Red);  // the main scene on top ...
    EXPECT_EQ(img.pixel(25, 25), Grey); // ... and its background hides the sub scene
}

TEST_F(PlayerFrame, ZoomedMainSceneIsStretchedButNotOnTheSubSceneBelowPath)
{
    const QString main = Write(QStringLiteral("main.gmf"), [](TXQScene& s) {
        Swatch(s, "bg", Grey, 0, 0, 64, 40);
        Swatch(s, "red", Red, 0, 0, 10, 10);
    });
    TXQPlayer p;
    ASSERT_EQ(p.LoadFromFile(main), 0);
    p.SetActive(true);
    p.MainScene()->SetZoom(2);
    p.MainScene()->SetZoomCenter(QPointF(0, 0));
    p.RunFrame();
    QImage img = Picture(p);
    EXPECT_EQ(img.pixel(15, 15), Red);
    EXPECT_EQ(img.pixel(25, 25), Grey);

    p.MainScene()->SubSceneBelow = true;
    p.RunFrame();
    img = Picture(p);
    EXPECT_EQ(img.pixel(5, 5), Red);
    EXPECT_EQ(img.pixel(15, 15), Grey);
}

TEST_F(PlayerFrame, EngineCursorIsDrawnLastAtThePointer)
{
    const QString main = Write(QStringLiteral("main.gmf"), [](TXQScene& s) { Swatch(s, "bg", Green, 0, 0, 64, 40); });
    const QString sub = Write(QStringLiteral("sub.gmf"), [](TXQScene& s) { Swatch(s, "top", Blue, 0, 0, 64, 40); });
    TCursorPlayer p;
    p.SetUseDibCursor(true);
    ASSERT_TRUE(p.UseDibCursor());
    ASSERT_EQ(p.LoadFromFile(main), 0);
    p.SetActive(true);
    p.SceneTask(p.MainScene(), 2, 0, 0, sub);
    p.RunFrame();
    p.GestureMove(QPointF(20, 10)); // no viewer: the pointer stays where the last move put it
    p.RunFrame();
    const QImage img = Picture(p);
    // The arrow's tip (7, 4) sits on the pointer; its inside is white over the sub scene.
    EXPECT_EQ(img.pixel(22, 18), 0xFFFFFFFFu);
    EXPECT_EQ(img.pixel(50, 30), Blue);
    EXPECT_EQ(img.pixel(20 - 7 - 1, 10), Blue); // left of the picture's frame

    p.MainScene()->OnOffCursor(false);
    p.RunFrame();
    EXPECT_EQ(Picture(p).pixel(22, 18), Blue);
}

TEST_F(PlayerFrame, EngineCursorStaysOffWhereThePlatformHasNone)
{
    TXQPlayer p;
    p.SetUseDibCursor(true);
#ifdef Q_OS_WIN
    EXPECT_TRUE(p.UseDibCursor());
#else
    EXPECT_FALSE(p.UseDibCursor());
#endif
}

} // namespace
