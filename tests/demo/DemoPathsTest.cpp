// The paths page of the demo: the bee follows its path mover out and back, the chick walks and
// turns at the meadow's edges and hops when tapped, the star dances through its items; the menu's
// card opens the page in the player.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "core/XQContext.h"
#include "objects/motion/PathMover.h"
#include "objects/motion/SpriteEx.h"
#include "platform/SoundFixtures.h"
#include "scene/HeadlessRun.h"
#include "scene/Player.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <set>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoPaths : public test::DemoData {
protected:
    void SetUp() override
    {
        // The base part goes first, as the page is then loaded from Data. A failed ASSERT here
        // keeps the test body from running, so the tests can use the four pointers without
        // checking them.
        test::DemoData::SetUp();
        ASSERT_TRUE(Page.LoadFromFile(QDir(Data).filePath(QStringLiteral("Paths.gmf"))));
        Mover = dynamic_cast<TXQObjPathMover*>(Page.GetObjectName(QStringLiteral("Flight")));
        Bee = Page.GetObjectName(QStringLiteral("Bee"));
        Chick = dynamic_cast<TXQObjSpriteEx*>(Page.GetObjectName(QStringLiteral("Chick")));
        Dancer = dynamic_cast<TXQObjSpriteEx*>(Page.GetObjectName(QStringLiteral("Dancer")));
        ASSERT_TRUE(Mover && Bee && Chick && Dancer);
        Page.BeforePlay();
        Page.SetPlaying(true);
    }
    void TearDown() override { Page.SetPlaying(false); }
    void Step(int N = 1)
    {
        for (int i = 0; i < N; ++i) Page.DoAction(&Ctx);
    }

    TXQScene Page;
    TXQDibContext Ctx{SceneWidth, SceneHeight};
    // These four point at objects found in Page by name; the fixture doesn't delete them, and they
    // are of use only while Page lives.
    TXQObjPathMover* Mover = nullptr;
    TXQObjBase* Bee = nullptr;
    TXQObjSpriteEx* Chick = nullptr;
    TXQObjSpriteEx* Dancer = nullptr;
};

} // namespace

TEST_F(DemoPaths, TheBeeHangsByItsCentreFromThePathOutAndBack)
{
    ASSERT_EQ(Mover->Infos().size(), 1u);
    const int n = Mover->Maximum();
    ASSERT_GT(n, 100);
    auto centreOn = [this](int Point) {
        const TPathItem* p = Mover->Path().GetItem(Point);
        EXPECT_FLOAT_EQ(Bee->XPos() + float(Bee->Width() / 2), p->X) << Point;
        EXPECT_FLOAT_EQ(Bee->YPos() + float(Bee->Height() / 2), p->Y) << Point;
    };
    Step();
    centreOn(1);
    // Point 1 plus n - 2 steps is n - 1, the last point: with n = 101, 99 steps lead from 1 to
    // 100. Of the next two steps the first stays at 100 and the second goes back to 99.
    Step(n - 2);
    centreOn(n - 1);
    Step(2);
    centreOn(n - 2); // back again after the end point is used twice
}

TEST_F(DemoPaths, TheChickWalksTurnsAndHopsWhenTapped)
{
    EXPECT_EQ(Chick->Items().size(), 6u);
    EXPECT_EQ(Chick->Poses().size(), 2u);
    const float x0 = Chick->XPos();
    std::set<int> frames;
    for (int i = 0; i < 40; ++i) {
        Step();
        frames.insert(Chick->Frame());
    }
    EXPECT_GT(Chick->XPos(), x0);
    // Exactly these four of the six items: frame 5 belongs to the hop below, and frame 0 must not
    // show while walking.
    EXPECT_EQ(frames, (std::set<int>{1, 2, 3, 4})) << "the walk swings the legs";
    // At the meadow's right edge it turns round, mirrored.
    Chick->SetXPos(1150 - float(Chick->Width()) - 1);
    // The chick's right edge was just put at 1149, one unit short of 1150, so two steps are enough
    // to reach the edge and turn.
    Step(2);
    EXPECT_LT(Chick->Dx(), 0);
    EXPECT_EQ(Chick->FlipX(), -1);

    const QPointF mid = Chick->ObjRect().center();
    // The tap goes straight to the page with no Step before the checks, so the pose and frame must
    // change in the mouse handling itself.
    ASSERT_TRUE(Page.MouseDown(float(mid.x()), float(mid.y())));
    Page.MouseUp(float(mid.x()), float(mid.y()), nullptr);
    EXPECT_EQ(Chick->Pose(), QStringLiteral("Hop"));
    EXPECT_EQ(Chick->Frame(), 5);
    Step(60);
    EXPECT_EQ(Chick->Pose(), QStringLiteral("Walk")) << "three hops, then the walk again";
    EXPECT_TRUE(Chick->Active());
}

TEST_F(DemoPaths, TheStarDancesThroughPlacesAnglesAndSizes)
{
    ASSERT_EQ(Dancer->Items().size(), 5u);
    std::set<float> angles, scales;
    for (int i = 0; i < 40; ++i) {
        Step();
        angles.insert(Dancer->Angle());
        scales.insert(Dancer->ScaleX());
        EXPECT_EQ(Dancer->XPos(), Dancer->FramePos().x());
    }
    // Five items give five angles but only three sizes, so some items share a size.
    EXPECT_EQ(angles.size(), 5u);
    EXPECT_EQ(scales.size(), 3u);
}

TEST_F(DemoPaths, TheMenuCardOpensThePage)
{
    THeadlessRun run;
    TXQScene* page = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("PathsCard"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(QFileInfo(page->SceneFilename).fileName(), QStringLiteral("Paths.gmf"));
    TXQObjBase* bee = page->GetObjectName(QStringLiteral("Bee"));
    ASSERT_NE(bee, nullptr);
    // This bee belongs to the player's own scene, not to the fixture's Page, so RunFrames moves it
    // and Step doesn't.
    const float x = bee->XPos();
    run.RunFrames(5);
    EXPECT_GT(bee->XPos(), x) << "the bee flies in the player's frames";
}
