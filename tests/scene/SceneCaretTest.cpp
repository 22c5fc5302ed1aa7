// The scene's caret (blink phases and the drawn line), forgetting a freed object, and the view
// values objects read.
#include "scene/Scene.h"

#include "core/XQContext.h"

#include <gtest/gtest.h>

using namespace pimoli;

namespace {

// Draws once and tells whether the caret line was drawn.
bool DrawnOnce(TDibCaret& Caret)
{
    // Each call is also one step of the caret's blink counter, so the loops below measure a phase
    // by calling this until the answer changes.
    TXQDibContext ctx(20, 30);
    ctx.Clear();
    Caret.Draw(&ctx);
    const QImage& image = *ctx.Bitmap();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return true;
    return false;
}

} // namespace

TEST(SceneCaret, DefaultsAndTheDrawnLine)
{
    TDibCaret caret;
    EXPECT_EQ(caret.Owner(), nullptr);
    EXPECT_EQ(caret.Height(), 16);
    EXPECT_EQ(caret.Color(), 192u);
    EXPECT_FALSE(caret.Showing());

    TObject owner;
    caret.ShowCaret(&owner, 10);
    caret.SetX(5);
    caret.SetY(4);
    caret.SetColor(0x0000FF); // red
    TXQDibContext ctx(20, 30);
    ctx.Clear();
    caret.Draw(&ctx);
    const QImage& image = *ctx.Bitmap();
    // The line starts at y 4 and is 10 long, so y 9 is its middle and y 20 lies below it. At 60 %
    // the alpha is about 153, between the two limits.
    const QRgb mid = image.pixel(5, 9);
    EXPECT_GT(qAlpha(mid), 100) << "drawn at 60 %";
    EXPECT_LT(qAlpha(mid), 200);
    EXPECT_GT(qRed(mid), qBlue(mid));
    EXPECT_EQ(qAlpha(image.pixel(5, 20)), 0) << "10 pixels long";
    EXPECT_EQ(qAlpha(image.pixel(12, 9)), 0);

    TDibCaret ownerless;
    ownerless.ShowCaret(nullptr, 10);
    EXPECT_FALSE(DrawnOnce(ownerless)) << "no owner, no line";
    TDibCaret off;
    // Setting an owner alone does not show the caret; that takes ShowCaret.
    off.SetOwner(&owner);
    EXPECT_FALSE(DrawnOnce(off)) << "not switched on";
}

TEST(SceneCaret, BlinkPhasesCountDrawCalls)
{
    TObject owner;
    // Shown right after the counter reloaded: visible for 12 calls, then hidden for 12.
    TDibCaret fresh;
    // Draw counts the call even without a context, so phases can be passed without painting.
    for (int i = 0; i < 12; ++i) fresh.Draw(nullptr); // the first phase (hidden) ends
    fresh.ShowCaret(&owner, 8);
    int visible = 0;
    while (DrawnOnce(fresh)) ++visible;
    EXPECT_EQ(visible, 12);
    // Starts at 1 because the call that ended the loop above was already the first hidden one.
    // Eleven more make 12.
    int hidden = 1;
    while (!DrawnOnce(fresh)) ++hidden;
    EXPECT_EQ(hidden, 12);

    // Shown one call before the counter runs out: visible for a single call.
    TDibCaret late;
    // Uses up 11 of the 12 calls. ShowCaret makes the caret visible but leaves the counter alone,
    // so one visible call remains before the hidden phase.
    for (int i = 0; i < 11; ++i) late.Draw(nullptr);
    late.ShowCaret(&owner, 8);
    EXPECT_TRUE(DrawnOnce(late)) << "the call left on the counter still shows";
    // Starts at 0, unlike the count above, because the call before it was still visible.
    int gap = 0;
    while (!DrawnOnce(late)) ++gap;
    EXPECT_EQ(gap, 12);
}

TEST(SceneCaret, ForgettingAnObjectClearsEveryReference)
{
    TXQScene scene;
    auto* gone = new TXQObjBase;
    auto* other = new TXQObjBase;
    scene.AddObject(gone);
    scene.AddObject(other);
    gone->SetParent(&scene);
    other->SetParent(&scene);
    gone->SetObjName(QStringLiteral("Gone"));
    scene.SetFocus(gone);
    scene.SetHotObject(gone);
    scene.SetHotContainer(gone);
    scene.SetCaptureMouseObj(gone);
    scene.CurrentObj = gone;
    scene.EventObject = gone;
    // The collide object is given by name, so "Gone" must have been named and added to the scene
    // first. The assertion below proves the link exists before ForgetObject has to clear it.
    other->SetValue(403, 0, QStringLiteral("Gone"), nullptr);
    ASSERT_EQ(other->CollideObj(), gone);

    scene.ForgetObject(gone);
    EXPECT_EQ(scene.FocusedObj(), nullptr);
    EXPECT_EQ(scene.HotObject(), nullptr);
    EXPECT_EQ(scene.HotContainer(), nullptr);
    EXPECT_EQ(scene.CaptureMouseObj(), nullptr);
    EXPECT_EQ(scene.CurrentObj, nullptr);
    EXPECT_EQ(scene.EventObject, nullptr);
    EXPECT_EQ(other->CollideObj(), nullptr);
    // Only the pointer is dropped; the name stays stored.
    EXPECT_EQ(other->CollideObjName(), QStringLiteral("Gone"));
}

TEST(SceneCaret, SizeAndView)
{
    TXQScene scene;
    // Scrolls away from the origin first, so that the zeros below can only come from SetDibAttr.
    scene.SetScrollPosition(-5, -6);
    scene.SetDibAttr(640, 400);
    EXPECT_EQ(scene.Width(), 640);
    EXPECT_EQ(scene.PositionX(), 0) << "a new size scrolls back to the origin";
    EXPECT_EQ(scene.PositionY(), 0);
    scene.SetViewSize(320, 200);
    EXPECT_EQ(scene.VisibleBounds(), QRect(0, 0, 320, 200));
    // Replaces the visible bounds directly, whatever SetViewSize had set.
    scene.ResetVisibleBounding(QRect(10, 10, 100, 100));
    EXPECT_EQ(scene.VisibleBounds(), QRect(10, 10, 100, 100));

    int resets = 0;
    scene.OnCRSReset = [&resets](TObject*) { ++resets; };
    scene.ResetCursor();
    // While Designing is set, ResetCursor does not raise OnCRSReset, so two calls count as one
    // reset.
    scene.Designing = true;
    scene.ResetCursor();
    EXPECT_EQ(resets, 1);
}
