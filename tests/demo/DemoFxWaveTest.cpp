// The effects page's flag and butterfly: read back from the written page, the flag waves (its
// columns move from frame to frame) and the butterfly fades and flies to and fro.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "objects/effects/Distortion.h"
#include "objects/effects/Merge.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoFxWave : public test::DemoData {};

} // namespace

TEST_F(DemoFxWave, TheFlagWavesAndTheButterflyFadesToAndFro)
{
    THeadlessRun run;
    TXQScene* page = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("EffectsCard"));
    ASSERT_TRUE(page);
    auto* flag = dynamic_cast<TXQObjDistortX*>(page->GetObjectName(QStringLiteral("Flag")));
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->MaxLine(), 60);
    EXPECT_EQ(flag->LineIncreament(), 2);
    EXPECT_EQ(flag->MaxAmplify(), 14) << "the sine table came through the scene file";
    // Inside the page's top-left region, waves included.
    EXPECT_GE(flag->XPos(), 160);
    EXPECT_LE(flag->XPos() + flag->Width(), 440);
    EXPECT_GE(flag->YPos() - 7, 20);
    EXPECT_LE(flag->YPos() + flag->Height() + 7, 120);

    const QImage before = run.Picture();
    int phase = flag->Phase();
    run.RunFrames(5);
    for (int i = 0; i < 5; ++i) phase = phase + 2 > 60 ? 0 : phase + 2;
    EXPECT_EQ(flag->Phase(), phase);
    const QImage after = run.Picture();
    ASSERT_FALSE(before.isNull());
    // The flag's top edge moves: some column of the flag's band changes between the frames.
    const double sx = double(before.width()) / SceneWidth, sy = double(before.height()) / SceneHeight;
    int changed = 0;
    for (int x = 180; x < 396; x += 4)
        for (int y = 26; y < 46; ++y)
            if (before.pixel(int(x * sx), int(y * sy)) != after.pixel(int(x * sx), int(y * sy))) ++changed;
    EXPECT_GT(changed, 20);

    auto* butterfly = dynamic_cast<TXQObjMerge*>(page->GetObjectName(QStringLiteral("Butterfly")));
    ASSERT_TRUE(butterfly);
    const int trans = butterfly->Transparent();
    const float x = butterfly->XPos();
    run.RunFrames(3);
    EXPECT_NE(butterfly->Transparent(), trans);
    EXPECT_NE(butterfly->XPos(), x);
    // Over a long run it stays inside its strip of the page and turns round at the ends.
    bool turned = false;
    for (int i = 0; i < 150; ++i) {
        run.RunFrames(1);
        EXPECT_GE(butterfly->XPos(), 440);
        EXPECT_LE(butterfly->XPos() + butterfly->Width(), 700);
        EXPECT_GE(butterfly->Transparent(), 22);
        turned = turned || butterfly->FlipX() == -1;
    }
    EXPECT_TRUE(turned);
}
