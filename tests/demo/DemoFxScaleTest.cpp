// The effects page's scale and brightness objects as the written Data folder plays them: the
// star pulses inside its range, the flower keeps coming up inside its region, the glow stays lit.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "objects/effects/Bright.h"
#include "objects/effects/Scale.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

// Follows three objects through the same 200 frames, gathering the star's smallest and largest
// scale and the flower's restarts, and checks at each frame that all of them keep to their area.
// The ranges and counts are judged after the loop, when there has been time for several cycles.
class DemoFxScale : public test::DemoData {};

// The page's area for these objects.
const QRectF Area(QPointF(700, 300), QPointF(1280, 440));

} // namespace

TEST_F(DemoFxScale, StarPulsesFlowerRegrowsGlowStays)
{
    THeadlessRun run;
    TXQScene* page = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("EffectsCard"));
    ASSERT_TRUE(page);
    EXPECT_EQ(QFileInfo(page->SceneFilename).fileName(), QStringLiteral("Effects.gmf"));
    auto* star = dynamic_cast<TXQObjScale*>(page->GetObjectName(QStringLiteral("PulsingStar")));
    auto* flower = dynamic_cast<TXQObjScale*>(page->GetObjectName(QStringLiteral("GrowingFlower")));
    auto* glow = dynamic_cast<TXQObjBright*>(page->GetObjectName(QStringLiteral("LampGlow")));
    ASSERT_TRUE(star && flower && glow);
    EXPECT_TRUE(star->DibObject() && flower->DibObject() && glow->DibObject()) << "pictures read with the page";

    // Both starting values lie outside the expected range of 0.6 to 1.2, so the first frame
    // replaces them.
    float least = 10, most = 0;
    int restarts = 0;
    float lastFlower = flower->Scale();
    for (int i = 0; i < 200; ++i) {
        run.RunFrames(1);
        least = std::min(least, star->Scale());
        most = std::max(most, star->Scale());
        // A scale smaller than the last frame's marks a new start of the growth. Only then is the
        // position compared with the region, because that is when the flower comes up at its new
        // place.
        if (flower->Scale() < lastFlower) {
            ++restarts;
            const QRectF region = flower->Region().toRectF();
            EXPECT_GE(flower->XPos(), region.left());
            EXPECT_LE(flower->XPos(), region.right());
            EXPECT_GE(flower->YPos(), region.top());
            EXPECT_LE(flower->YPos(), region.bottom());
        }
        // Must come after the comparison above, or no drop would ever be seen.
        lastFlower = flower->Scale();
        // The casts give the three pointers one common type, which the list in a range loop needs.
        for (TXQObjBase* obj : {static_cast<TXQObjBase*>(star), static_cast<TXQObjBase*>(flower), static_cast<TXQObjBase*>(glow)})
            ASSERT_TRUE(Area.contains(obj->LocalRect())) << obj->ObjName().toStdString() << " frame " << i;
    }
    // The scale is sampled once a frame, so the end of the range is accepted within 0.031, here
    // from 0.569 to 0.631.
    EXPECT_NEAR(least, 0.6, 0.031) << "down to its start";
    EXPECT_NEAR(most, 1.2, 0.031) << "up to its end";
    // At about 45 frames a growth, 200 frames hold four full ones; asking for three leaves some
    // slack.
    EXPECT_GE(restarts, 3) << "the flower grows in about 45 frames";
    EXPECT_TRUE(star->Active() && flower->Active());
    EXPECT_EQ(glow->Current(), 60);
}
