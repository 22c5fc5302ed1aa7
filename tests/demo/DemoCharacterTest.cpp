// The demo's character page: its character file beside it, the menu's way there, and the child
// played through the headless runner: it walks, turns at the end of its walk and waves when tapped.
#include "CharacterFrames.h"
#include "DemoDataFixture.h"
#include "DemoScenes.h"

#include "objects/motion/Character.h"
#include "platform/SoundFixtures.h"
#include "scene/HeadlessRun.h"
#include "scene/Player.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"

#include <QBuffer>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

using DemoCharacter = test::DemoDataTest;

TEST_F(DemoCharacter, TheCharacterFileHoldsItsFourGestures)
{
    for (uint32_t version : {CharVersion2, CharVersion3}) {
        TDibCharacter kid;
        ASSERT_TRUE(kid.LoadFromFile(QDir(Data).filePath(QString::fromLatin1(KidFileName)))) << version;
        EXPECT_EQ(kid.GestureCount(), 4);
        EXPECT_EQ(kid.Width(), 120);
        EXPECT_EQ(kid.Height(), 180);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(QStringList({"RestPose", "GoRight", "GoLeft", "Wave"}).contains(kid.GetGestureName(i)));
        TDibCharacter small;
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(KidCharacterBytes(24, version));
        buffer->open(QIODevice::ReadOnly);
        ASSERT_TRUE(small.LoadFromDevice(std::move(buffer))) << version;
        EXPECT_EQ(small.Height(), 24);
    }
}

TEST_F(DemoCharacter, TheMenuPictureLoadsThePage)
{
    QPointF mid;
    EXPECT_EQ(TapOnMenu(QStringLiteral("CharacterDoor"), mid), (TTasks{{1, QStringLiteral("Character")}}));
}

TEST_F(DemoCharacter, PlayedTheChildWalksTurnsAndWaves)
{
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("Character.gmf"), Data, User)) << run.LastError().toStdString();
    TXQScene* s = run.Player()->MainScene();
    ASSERT_NE(s, nullptr);
    auto* kid = dynamic_cast<TXQObjCharacter*>(s->GetObjectName(QStringLiteral("Kid")));
    ASSERT_NE(kid, nullptr);
    ASSERT_NE(kid->DibChar(), nullptr) << "the character file was found beside the page";
    const float start = kid->XPos();
    run.RunFrames(40);
    EXPECT_GT(kid->XPos(), start + 40) << "walking right";
    EXPECT_EQ(kid->DibChar()->CurrentCommand(), u"GoRight");

    // A tap on the child waves; when the wave ends the walk goes on.
    const float x = kid->XPos();
    THeadlessInput tap;
    tap.Frame = run.FrameIndex();
    tap.From = QPointF(x + 60, kid->YPos() + 90);
    run.AddInput(tap);
    run.RunFrames(3);
    EXPECT_EQ(kid->DibChar()->CurrentCommand(), u"Wave");
    // The waving hand shows beside the head, above the shoulder, not behind the head.
    int handShown = 0;
    for (int i = 0; i < 20 && kid->DibChar()->CurrentCommand() == u"Wave"; ++i) {
        const QImage shot = run.Picture();
        bool seen = false;
        for (int y = 30; y < 70 && !seen; ++y)
            for (int px = 92; px < 118 && !seen; ++px) {
                const QColor c(shot.pixel(int(kid->XPos()) + px, int(kid->YPos()) + y));
                seen = std::abs(c.red() - 255) < 8 && std::abs(c.green() - 204) < 12 && std::abs(c.blue() - 153) < 12;
            }
        handShown += seen;
        run.RunFrames(1);
    }
    EXPECT_GE(handShown, 3);
    run.RunFrames(5);
    EXPECT_EQ(kid->DibChar()->CurrentCommand(), u"GoRight");

    // At the right end of the walk it turns and walks back.
    float furthest = 0;
    for (int i = 0; i < 400 && kid->DibChar()->CurrentCommand() != u"GoLeft"; ++i) {
        run.RunFrames(1);
        furthest = std::max(furthest, kid->XPos());
    }
    EXPECT_EQ(kid->DibChar()->CurrentCommand(), u"GoLeft");
    EXPECT_LE(furthest, 950);
    const float turnedAt = kid->XPos();
    run.RunFrames(30);
    EXPECT_LT(kid->XPos(), turnedAt);
}

} // namespace
