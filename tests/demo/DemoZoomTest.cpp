// The magnifier page of the demo: the menu's magnifier opens it, a tap on the garden zooms the
// scene about the ladybug and the next tap zooms it back.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "objects/widgets/Zoomer.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoZoom : public test::DemoData {};

} // namespace

TEST_F(DemoZoom, TheGardenTapSwitchesTheZoomerOnAndOff)
{
    THeadlessRun run;
    TXQScene* page = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("ZoomCard"));
    ASSERT_TRUE(page);
    EXPECT_EQ(QFileInfo(page->SceneFilename).fileName(), QStringLiteral("Zoom.gmf"));
    auto* lens = dynamic_cast<TXQObjZoomer*>(page->GetObjectName(QStringLiteral("Lens")));
    ASSERT_TRUE(lens);
    EXPECT_FALSE(lens->Active());
    EXPECT_EQ(page->Zoom(), 1);

    TXQObjBase* garden = page->GetObjectName(QStringLiteral("Background"));
    ASSERT_TRUE(garden);
    // A tap away from the magnifier and the back button, where the garden lies on top.
    const QPointF at(600, 250);
    run.Press(at);
    run.RunFrames(1);
    run.Release(at);
    run.RunFrames(1);
    EXPECT_TRUE(lens->Active());
    EXPECT_FLOAT_EQ(page->Zoom(), 2.5f);
    EXPECT_EQ(page->ZoomCenter(), QPointF(lens->XPos(), lens->YPos()));
    // The zoomed picture keeps the ladybug where it was on the screen.
    const QRectF drawn = page->CalculateDrawRect();
    EXPECT_FLOAT_EQ(float(drawn.width()), SceneWidth * 2.5f);
    const QPointF bug = page->GetObjectName(QStringLiteral("Ladybug"))->ObjRect().center();
    const QPointF onScreen = drawn.topLeft() + bug * 2.5;
    EXPECT_NEAR(onScreen.x(), bug.x(), 2.5 * 2);
    EXPECT_NEAR(onScreen.y(), bug.y(), 2.5 * 2);

    // Zoomed, the same screen point still lands on the garden.
    run.Press(at);
    run.RunFrames(1);
    run.Release(at);
    run.RunFrames(1);
    EXPECT_FALSE(lens->Active());
    EXPECT_EQ(page->Zoom(), 1);
}
