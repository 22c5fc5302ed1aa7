// The effects page's bell and pinwheel as the demo builder stored them, played frame by frame: the
// bell rocks within its limits from its crown, the pinwheel spins and breathes, and both stay inside
// their part of the page.
#include "DemoDataFixture.h"
#include "DemoScenes.h"

#include "core/XQContext.h"
#include "objects/effects/Rotate.h"
#include "objects/effects/ScaleRotate.h"
#include "scene/Scene.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

using DemoFxRotate = test::DemoDataTest;

} // namespace

TEST_F(DemoFxRotate, TheBellRocksAndThePinwheelSpinsInsideTheirPartOfThePage)
{
    TXQScene s;
    ASSERT_TRUE(s.LoadFromFile(QDir(Data).filePath(QStringLiteral("Effects.gmf"))));
    auto* bell = dynamic_cast<TXQObjRotate*>(s.GetObjectName(QStringLiteral("Bell")));
    auto* wheel = dynamic_cast<TXQObjScaleRotate*>(s.GetObjectName(QStringLiteral("Pinwheel")));
    ASSERT_NE(bell, nullptr);
    ASSERT_NE(wheel, nullptr);
    ASSERT_NE(bell->DibObject(), nullptr);
    ASSERT_NE(wheel->DibObject(), nullptr);
    EXPECT_TRUE(bell->Rocking());
    EXPECT_LT(bell->CenterY(), 0.1f) << "it hangs from its crown";
    EXPECT_TRUE(wheel->Return()) << "it breathes in and out rather than jumping";

    s.BeforePlay();
    s.SetPlaying(true);
    TXQDibContext ctx(SceneWidth, SceneHeight);
    const QRectF part(QPointF(440, 120), QPointF(700, 440));
    float low = 0, high = 0, smallest = 1, largest = 1, turned = 0;
    for (int frame = 0; frame < 200; ++frame) {
        s.DoAction(&ctx);
        low = std::min(low, bell->Angle());
        high = std::max(high, bell->Angle());
        smallest = std::min(smallest, wheel->ScaleX());
        largest = std::max(largest, wheel->ScaleX());
        turned = wheel->Angle();
        EXPECT_TRUE(part.contains(bell->LocalRect())) << frame;
        EXPECT_TRUE(part.contains(wheel->LocalRect())) << frame;
    }
    EXPECT_FLOAT_EQ(low, -15);
    EXPECT_FLOAT_EQ(high, 15);
    EXPECT_LT(smallest, 0.95f);
    EXPECT_GT(largest, 1.05f);
    EXPECT_FLOAT_EQ(turned, -1200) << "six degrees a frame, backwards";
}
