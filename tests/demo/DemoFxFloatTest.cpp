// The balloons of the effects page: two float objects that drift inside the left third of the
// sky, turning round at its edges, and never leave it.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "objects/effects/Float.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

// Watches each balloon for 400 frames and checks after every single frame that its whole rectangle
// is still in the sky, so even a brief step outside is caught. Both balloons are followed in one
// run, one after the other.
class DemoFxFloat : public test::DemoData {};

} // namespace

TEST_F(DemoFxFloat, BalloonsDriftAndStayInTheirPatchOfSky)
{
    THeadlessRun run;
    TXQScene* page = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("EffectsCard"));
    ASSERT_TRUE(page);
    EXPECT_EQ(QFileInfo(page->SceneFilename).fileName(), QStringLiteral("Effects.gmf"));
    // Built from two corners, so the patch is 420 wide and 320 high; a balloon that just touches
    // an edge still counts as inside.
    const QRectF sky(QPointF(0, 120), QPointF(420, 440));
    for (const char* name : {"RedBalloon", "BlueBalloon"}) {
        SCOPED_TRACE(name);
        auto* balloon = dynamic_cast<TXQObjFloat*>(page->GetObjectName(QString::fromLatin1(name)));
        ASSERT_TRUE(balloon);
        ASSERT_TRUE(balloon->DibObject());
        EXPECT_TRUE(balloon->Dx() != 0 && balloon->Dy() != 0);
        const QPointF start(balloon->XPos(), balloon->YPos());
        bool turnedX = false, turnedY = false;
        // The speeds are read when this balloon's turn comes: the second one has by then already
        // drifted for the first one's 400 frames.
        const float dx = balloon->Dx(), dy = balloon->Dy();
        for (int frame = 0; frame < 400; ++frame) {
            run.RunFrames(1);
            const QRectF at(balloon->XPos(), balloon->YPos(), balloon->Width(), balloon->Height());
            ASSERT_TRUE(sky.contains(at)) << "frame " << frame << " at " << at.x() << "," << at.y();
            // Once set, the flag stays set, so a balloon that has turned twice and has its first
            // speed again still counts as turned.
            turnedX = turnedX || balloon->Dx() != dx;
            turnedY = turnedY || balloon->Dy() != dy;
            ASSERT_EQ(balloon->FlipY(), 1) << "a balloon never hangs upside down";
        }
        EXPECT_NE(QPointF(balloon->XPos(), balloon->YPos()), start);
        EXPECT_TRUE(turnedX && turnedY) << "bounced off both kinds of edge";
    }
}
