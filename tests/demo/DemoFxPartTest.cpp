// The sparkles and the sunflower of the effects page: a tap on the meadow makes sparkles appear
// on it, fade and go, and the flower sways in gusts without leaving its limits.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "objects/effects/Particle.h"
#include "objects/effects/Skew.h"

#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

// Plays the page once for each effect and samples it between frames. The sparkle test counts
// clones before a tap, during the burst and after it; the flower test keeps the lowest and highest
// skew over a long run.
class DemoFxPart : public test::DemoData {};

} // namespace

TEST_F(DemoFxPart, TappingTheMeadowSendsUpSparklesThatFadeAway)
{
    THeadlessRun run;
    TXQScene* page = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("EffectsCard"));
    ASSERT_TRUE(page);
    auto* sparkles = dynamic_cast<TXQObjParticle*>(page->GetObjectName(QStringLiteral("MeadowSparkles")));
    ASSERT_TRUE(sparkles);
    // Letting the page play for a while first means that the zero below says more than that the
    // page has just opened.
    run.RunFrames(60);
    const QRectF meadow(0, 420, 1280, 120);
    // Counts only the clones that are visible and whose position lies in the meadow. The live list
    // is asked for anew at each call, since the set of clones changes as frames pass.
    auto onMeadow = [&] {
        int n = 0;
        for (TXQObjBase* c : sparkles->LiveClones())
            if (meadow.contains(QPointF(c->XPos(), c->YPos())) && c->Visible()) ++n;
        return n;
    };
    EXPECT_EQ(onMeadow(), 0) << "no sparkles before a tap";

    const QPointF tap(1000, 470);
    run.Press(tap);
    run.RunFrames(1);
    run.Release(tap);
    run.RunFrames(12);
    EXPECT_GE(onMeadow(), 8) << "a burst on the meadow";
    bool faded = false;
    // Fading is looked for at two ages of the burst, 12 and 32 frames after the release; one clone
    // below 100 at either moment is enough.
    for (TXQObjBase* c : sparkles->LiveClones()) faded = faded || c->Transparent() < 100;
    run.RunFrames(20);
    for (TXQObjBase* c : sparkles->LiveClones()) faded = faded || c->Transparent() < 100;
    EXPECT_TRUE(faded);
    // This makes 72 frames since the release, by which time no visible clone may be left on the
    // meadow.
    run.RunFrames(40);
    EXPECT_EQ(onMeadow(), 0) << "the burst is over";
}

TEST_F(DemoFxPart, TheSunflowerSwaysInGustsWithinItsLimits)
{
    THeadlessRun run;
    TXQScene* page = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("EffectsCard"));
    ASSERT_TRUE(page);
    auto* flower = dynamic_cast<TXQObjSkew*>(page->GetObjectName(QStringLiteral("SwayingFlower")));
    ASSERT_TRUE(flower);
    ASSERT_TRUE(flower->DibObject());
    // Starting beyond the limits on the opposite sides makes the first frame's skew replace both
    // values.
    float low = 90, high = -90;
    for (int frame = 0; frame < 300; ++frame) {
        run.RunFrames(1);
        low = std::min(low, flower->CurrentSkew());
        high = std::max(high, flower->CurrentSkew());
        // The extra 0.001 leaves room for float rounding at the limit of 12 degrees.
        ASSERT_GE(flower->CurrentSkew(), -12.001f);
        ASSERT_LE(flower->CurrentSkew(), 12.001f);
    }
    // The limits allow a spread of 24, so a flower that only trembles fails while one that misses
    // its extremes passes.
    EXPECT_GT(high - low, 6) << "it really sways";
    EXPECT_EQ(QPointF(flower->XPos(), flower->YPos()), QPointF(1135, 300)) << "in its place";
}
