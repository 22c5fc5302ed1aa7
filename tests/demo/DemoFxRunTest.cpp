// The running objects on the effects page: the clouds and the sparkles run inside their frames in
// the band under the title, and the swallow flies along it, growing, and comes round again.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "objects/effects/RunObjects.h"
#include "objects/effects/RunScale.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoFxRun : public test::DemoData {};

} // namespace

TEST_F(DemoFxRun, CloudsSparklesAndTheSwallowRunInTheBandUnderTheTitle)
{
    THeadlessRun run;
    TXQScene* page = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("EffectsCard"));
    ASSERT_TRUE(page);
    EXPECT_EQ(QFileInfo(page->SceneFilename).fileName(), QStringLiteral("Effects.gmf"));
    auto* clouds = dynamic_cast<TXQObjRunHorz*>(page->GetObjectName(QStringLiteral("Clouds")));
    auto* sparkles = dynamic_cast<TXQObjRunVert*>(page->GetObjectName(QStringLiteral("Sparkles")));
    auto* swallow = dynamic_cast<TXQObjRunScale*>(page->GetObjectName(QStringLiteral("Swallow")));
    ASSERT_TRUE(clouds && sparkles && swallow);

    // The frames keep to the band y 90 .. 150; the clouds span the page.
    const QRectF band(0, 90, SceneWidth, 60);
    EXPECT_EQ(clouds->ObjRect(), band);
    EXPECT_TRUE(band.contains(sparkles->ObjRect()));
    ASSERT_TRUE(clouds->DibObject() && sparkles->DibObject() && swallow->DibObject());

    const int cloudsFrom = clouds->OriginX();
    const float sparklesFrom = sparkles->Origin();
    const float swallowFrom = swallow->XPos();
    const int scaleFrom = swallow->Scale();
    run.RunFrames(10);
    EXPECT_EQ(clouds->OriginX(), cloudsFrom + 10) << "one pixel a frame";
    // Two pixels a frame downwards: below 0 the origin goes to the picture's last row.
    float expected = sparklesFrom;
    for (int i = 0; i < 10; ++i)
        if ((expected -= 2) < 0) expected = float(sparkles->DibObject()->Height() - 1);
    EXPECT_FLOAT_EQ(sparkles->Origin(), expected);
    EXPECT_EQ(swallow->XPos(), swallowFrom - 40);
    EXPECT_EQ(swallow->YPos(), swallow->FromY());
    EXPECT_GT(swallow->Scale(), scaleFrom) << "nearer, larger";

    // Drawn at its largest, the swallow still keeps to the band.
    const double full = swallow->DibObject()->Height();
    EXPECT_EQ(swallow->MaxScale(), 100);
    EXPECT_GE(swallow->YPos(), band.top());
    EXPECT_LE(swallow->YPos() + full, band.bottom());

    // Past the left end it comes in again at the right, small.
    bool wrapped = false;
    for (int i = 0; i < 300 && !wrapped; ++i) {
        const float x = swallow->XPos();
        run.RunFrames(1);
        wrapped = swallow->XPos() > x;
    }
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(swallow->XPos(), 1150);
    EXPECT_EQ(swallow->Scale(), 30);

    // The clouds are on the picture: white pixels in the band.
    const QImage shot = run.Picture();
    int white = 0;
    for (int x = 0; x < shot.width(); x += 5)
        for (int y = 100 * shot.height() / SceneHeight; y < 145 * shot.height() / SceneHeight; y += 3)
            if (qRed(shot.pixel(x, y)) > 245 && qGreen(shot.pixel(x, y)) > 245 && qBlue(shot.pixel(x, y)) > 245) ++white;
    EXPECT_GT(white, 50);
}
