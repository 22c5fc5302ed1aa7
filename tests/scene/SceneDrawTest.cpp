// The scene's draw step probed by pixels and by what the objects were asked: culling against the
// view, groups, external and picture objects, the hot-track frame, the caret, the fade overlay
// frame by frame, and the zoom rectangle with the stretched buffer.
#include "SceneTestKinds.h"

#include "scripting/Macros.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pimoli;
using namespace scenetest;

namespace {

int AlphaAt(TXQDibContext& Ctx, int X, int Y) { return qAlpha(Ctx.Bitmap()->pixel(X, Y)); }

class SceneDraw : public ::testing::Test {
protected:
    // Log() lives outside the fixture and outlasts each test, so it is emptied here. The view is
    // set to the 40 by 30 of Context, which makes scene coordinates and bitmap pixels the same in
    // the probes.
    void SetUp() override
    {
        RegisterTestKinds();
        Log().clear();
        Scene.SetViewTo(40, 30);
        // Macros are not executed here; the hook only logs the style number and the object's name.
        // A scene macro comes without an object and logs as "macro 33" alone.
        Scene.OnMacroRun = [](TObject*, TMacroList* List, TXQObjBase* Obj, uint8_t Style) {
            QString what = QStringLiteral("macro %1").arg(Style);
            if (Obj) what += QLatin1Char(' ') + Obj->ObjName();
            (void)List;
            Log() << what;
        };
    }

    // Both the bitmap and the log are cleared before the draw, so what a test reads afterwards
    // belongs to the last frame only.
    void Draw()
    {
        Context.Clear();
        Log().clear();
        Scene.DoDraw(&Context);
    }

    TXQScene Scene;
    TXQDibContext Context{40, 30};
};

std::unique_ptr<TMacroList> Macro() { return ParseMacroText(QStringLiteral("Show A")); }

} // namespace

TEST_F(SceneDraw, ObjectsThatMeetTheView)
{
    TRecorder* in = Add(Scene, "In", 5, 5, 10, 10);
    in->macroOnBeforeDraw = Macro();
    in->macroOnDraw = Macro();
    Add(Scene, "Out", 50, 5, 10, 10);
    Add(Scene, "Above", 5, -20, 10, 10);
    // Edge covers x 35 to 44 and y 25 to 34, so only its upper left 5 by 5 pixels fall inside the
    // 40 by 30 view. That is enough for it to be drawn.
    Add(Scene, "Edge", 35, 25, 10, 10);
    Add(Scene, "Off", 20, 5, 5, 5)->SetVisible(false);
    // A visible group is asked to draw even when its own rectangle is far outside the view, while
    // a hidden one is skipped.
    Add<TTestGroup>(Scene, "FarGroup", 100, 100, 5, 5);
    Add<TTestGroup>(Scene, "HiddenGroup", 100, 100, 5, 5)->SetVisible(false);
    // A picture object outside the view is told to release instead of being drawn. The one at the
    // origin meets the view and draws.
    Add<TTestPicture>(Scene, "FarPicture", 200, 0, 5, 5);
    Add<TTestPicture>(Scene, "NearPicture", 0, 0, 5, 5);
    Draw();
    // The log follows the order in which the objects were added. For one object the order is the
    // before-draw macro (23), the drawing itself, then the draw macro (14).
    const QStringList expected = {
        QStringLiteral("macro 23 In"),   QStringLiteral("draw In"),         QStringLiteral("macro 14 In"),
        QStringLiteral("draw Edge"),     QStringLiteral("draw FarGroup"),   QStringLiteral("release FarPicture"),
        QStringLiteral("draw NearPicture"),
    };
    EXPECT_EQ(Log(), expected);
    struct Probe {
        int x, y;
        bool painted;
        const char* what;
    };
    const Probe probes[] = {
        {8, 8, true, "inside"},    {37, 27, true, "the part of Edge in the view"},
        {22, 7, false, "disabled"}, {2, 2, false, "nothing there"},
    };
    for (const Probe& p : probes) EXPECT_EQ(AlphaAt(Context, p.x, p.y) > 0, p.painted) << p.what;
    EXPECT_EQ(Context.Bitmap()->pixel(8, 8), 0xFFFF0000u) << "the recorder's red";

    // Marked for deletion, it still draws until the next logic step removes it.
    Scene.SetFocus(in);
    // The focus is dropped at once, although the object itself stays in the scene. Later code
    // therefore cannot reach a doomed object through FocusedObj.
    Scene.DeleteThis(in);
    EXPECT_EQ(Scene.FocusedObj(), nullptr);
    Draw();
    EXPECT_TRUE(Log().contains(QStringLiteral("draw In")));

    // A paused scene draws nothing.
    Scene.SetPaused(true);
    Draw();
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_EQ(AlphaAt(Context, 8, 8), 0);
}

TEST_F(SceneDraw, ExternalObjectsAreTheHostsToDraw)
{
    auto* ext = Add<TTestExternal>(Scene, "Ext", 5, 5, 10, 10);
    ext->macroOnBeforeDraw = Macro();
    ext->macroOnDraw = Macro();
    Draw();
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("macro 23 Ext"), QStringLiteral("macro 14 Ext")}))
        << "without a host it stays invisible, its macros still run";
    std::vector<std::tuple<TAnimatorTask, int, TXQObjBase*>> tasks;
    // With a handler in place the draw step sends one atDraw task carrying the identifier and the
    // object. The scene still does not call the object's own drawing.
    Scene.OnTask = [&tasks](TObject*, TAnimatorTask Task, int16_t ID, TXQObjBase* Obj) { tasks.emplace_back(Task, ID, Obj); };
    Draw();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(std::get<0>(tasks[0]), TAnimatorTask::atDraw);
    EXPECT_EQ(std::get<1>(tasks[0]), 7) << "its identifier";
    EXPECT_EQ(std::get<2>(tasks[0]), ext);
    EXPECT_FALSE(Log().contains(QStringLiteral("draw Ext")));
}

TEST_F(SceneDraw, HotTrackFrameAndCaret)
{
    auto* box = Add<TPlain>(Scene, "Box", 5, 15, 10, 10);
    box->SetContainer(true);
    Draw();
    EXPECT_EQ(AlphaAt(Context, 5, 15), 0);
    Scene.SetHotContainer(box);
    Draw();
    // The box spans x 5 to 14 and y 15 to 24. Its corner (5, 15) lies on the frame and (10, 20) is
    // well inside, so the two probes tell an outline from a filled rectangle.
    EXPECT_GT(AlphaAt(Context, 5, 15), 0) << "the frame of the container under a dragged object";
    EXPECT_EQ(AlphaAt(Context, 10, 20), 0) << "a frame, not a fill";

    auto* field = Add<TPlain>(Scene, "Field", 20, 5, 10, 10);
    Scene.SetFocus(field);
    Scene.Caret()->ShowCaret(field, 6);
    Scene.SetCaretPos(24, 6);
    Draw();
    EXPECT_GT(AlphaAt(Context, 24, 8), 0) << "the focused owner's caret";
    Scene.SetFocus(nullptr);
    // The caret is shown again after the focus has gone, so the result does not depend on whether
    // losing the focus had already hidden it.
    Scene.Caret()->ShowCaret(field, 6);
    Draw();
    EXPECT_EQ(AlphaAt(Context, 24, 8), 0) << "an owner without the focus shows none";
}

TEST_F(SceneDraw, FadeOverlayFrameByFrame)
{
    Scene.macroOnFadeOut = Macro();
    // Alpha runs from 0 to 255 and is turned back into percent with rounding. An overlay of 90
    // percent is stored as 229 or 230, and both come back as 90.
    auto opacities = [this](int Frames) {
        std::vector<int> out;
        for (int i = 0; i < Frames; ++i) {
            Draw();
            out.push_back(int(std::lround(AlphaAt(Context, 1, 1) * 100.0 / 255.0)));
        }
        return out;
    };
    // A frame shows the current opacity before the step takes effect: the first is still 100, the
    // eleventh reaches 0, and the twelfth shows that it stays there.
    Scene.FadeIn(10, 0x0000FF);
    EXPECT_EQ(opacities(12), (std::vector<int>{100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0, 0}));
    EXPECT_EQ(Context.Bitmap()->pixel(0, 0), 0u);
    Scene.FadeOut(-30, 0x0000FF);
    EXPECT_EQ(Scene.FadeDelta(), -30) << "the sign of the step is the fade's own";
    // CurrentFade counts against the overlay's opacity: 100 here goes with a first frame of
    // opacity 0, and the 0 after FadeIn goes with a fully covered scene.
    EXPECT_EQ(Scene.CurrentFade(), 100);
    std::vector<int> fadeOutRuns;
    // Steps of 30 give 0, 30, 60, 90 and then 100 instead of 120. The macro already runs in frame
    // 4, where the overlay is still drawn at 90.
    for (int frame = 1; frame <= 6; ++frame) {
        Draw();
        const int opacity = int(std::lround(AlphaAt(Context, 1, 1) * 100.0 / 255.0));
        EXPECT_EQ(opacity, std::min(100, 30 * (frame - 1))) << frame;
        if (Log().contains(QStringLiteral("macro 33"))) fadeOutRuns.push_back(frame);
    }
    EXPECT_EQ(fadeOutRuns, (std::vector<int>{4, 5, 6})) << "OnFadeOut repeats every frame after the fade";
    // The fade colour 0x0000FF has red in its lowest byte, while the bitmap's pixel is ARGB, so
    // the same red reads as 0xFFFF0000.
    EXPECT_EQ(Context.Bitmap()->pixel(3, 3), 0xFFFF0000u);
    Scene.FadeIn(-5, 0);
    EXPECT_EQ(Scene.FadeDelta(), 5);
    EXPECT_EQ(Scene.CurrentFade(), 0);
}

TEST(SceneZoom, DrawRectangles)
{
    struct Case {
        float zoom;
        QPointF centre;
        QRectF rect;
    };
    // The zoom centre keeps its place, so the origin is centre * (1 - zoom): for zoom 3 and (100,
    // 50) that is (-200, -100). The result is held so that the rectangle still covers the view.
    // The largest zoom is 4096, as 2621440 / 640 shows.
    const Case cases[] = {
        {2, QPointF(640, 400), QRectF(-640, -400, 1280, 800)},
        {2, QPointF(0, 0), QRectF(0, 0, 1280, 800)},
        {2, QPointF(320, 200), QRectF(-320, -200, 1280, 800)},
        {3, QPointF(100, 50), QRectF(-200, -100, 1920, 1200)},
        {2, QPointF(-100, 900), QRectF(0, -400, 1280, 800)}, // moved back over the view
        {1.5f, QPointF(640, 0), QRectF(-320, 0, 960, 600)},
        // held to the largest zoom; a centre far outside, infinite or no number is the nearest
        // point of the view, which the move over the view gives anyway
        {3e38f, QPointF(320, 200), QRectF(-1310400, -819000, 2621440, 1638400)},
        {100, QPointF(1e30, std::numeric_limits<double>::infinity()), QRectF(-63360, -39600, 64000, 40000)},
        {100, QPointF(-1e30, 200), QRectF(0, -19800, 64000, 40000)},
        {4, QPointF(std::nan(""), std::nan("")), QRectF(0, 0, 2560, 1600)},
    };
    for (const Case& c : cases) {
        TXQScene s;
        s.SetViewSize(640, 400);
        s.SetZoom(c.zoom);
        s.SetZoomCenter(c.centre);
        EXPECT_EQ(s.CalculateDrawRect(), c.rect) << c.zoom << " " << c.centre.x() << "," << c.centre.y();
        EXPECT_EQ(s.ZoomOrigin(), c.rect.topLeft());
    }
    TXQScene s;
    s.SetViewSize(640, 400);
    s.SetZoom(2);
    s.SetZoomCenter(QPointF(640, 400));
    s.CalculateDrawRect();
    // A zoom below 1 is held to 1. The old centre (640, 400) is still set, but at zoom 1 it moves
    // nothing, so the origin returns to zero.
    s.SetZoom(0.5f);
    EXPECT_EQ(s.Zoom(), 1);
    EXPECT_EQ(s.CalculateDrawRect(), QRectF(0, 0, 640, 400));
    EXPECT_EQ(s.ZoomOrigin(), QPointF(0, 0));
}

TEST_F(SceneDraw, ZoomedSceneIsStretchedFromItsBuffer)
{
    Add(Scene, "Square", 0, 0, 10, 10);
    Scene.DrawScene(&Context);
    EXPECT_GT(AlphaAt(Context, 8, 8), 0);
    EXPECT_EQ(AlphaAt(Context, 15, 15), 0);
    Scene.SetZoom(2);
    Scene.SetZoomCenter(QPointF(0, 0));
    // The unzoomed frame is wiped first, so the pixel at (15, 15) can only come from the stretched
    // draw. The 10 by 10 square now reaches to 20, which leaves (25, 25) empty.
    Context.Clear();
    Scene.DrawScene(&Context);
    EXPECT_GT(AlphaAt(Context, 15, 15), 0) << "twice the size";
    EXPECT_EQ(AlphaAt(Context, 25, 25), 0);
    ASSERT_NE(Scene.BufferCanvas(), nullptr);
    EXPECT_EQ(Scene.BufferCanvas()->CanvasWidth(), 40) << "the buffer has the scene canvas's size";
    EXPECT_EQ(Scene.BufferCanvas()->CanvasHeight(), 30);
    // The buffer follows a new view size at once, without another draw in between.
    Scene.SetViewTo(50, 40);
    EXPECT_EQ(Scene.BufferCanvas()->CanvasWidth(), 50);
}
