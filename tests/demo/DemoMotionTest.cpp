// The demo's motion page: its kinds as stored, the menu's way there, and the page played through
// the headless runner: the balloon floats, the lamp blinks and dragging the slider drives the car.
#include "DemoDataFixture.h"

#include "objects/motion/Animation.h"
#include "objects/motion/Marker.h"
#include "objects/motion/Timer.h"
#include "objects/motion/TrackBar.h"
#include "platform/SoundFixtures.h"
#include "scene/HeadlessRun.h"
#include "scene/Player.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

using namespace pimoli;
using namespace pimoli::demo;

using DemoMotion = pimoli::demo::test::TDemoData;

// The scene is only loaded, neither prepared nor played, so the checks see the values as the
// reader leaves them.
TEST_F(DemoMotion, ThePageHoldsATrackBarATimerAndAnAnimation)
{
    TXQScene s;
    ASSERT_TRUE(s.LoadFromFile(QDir(Data).filePath(QStringLiteral("Motion.gmf"))));
    auto* slider = dynamic_cast<TXQObjTrackBar*>(s.GetObjectName(QStringLiteral("Slider")));
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->TrackGenerated()) << "its pictures are made again after reading";
    EXPECT_NE(slider->Thumb(), nullptr);
    EXPECT_EQ(slider->Position(), 0);
    ASSERT_NE(slider->macroOnClick, nullptr);

    auto* blinker = dynamic_cast<TXQObjTimer*>(s.GetObjectName(QStringLiteral("Blinker")));
    ASSERT_NE(blinker, nullptr);
    EXPECT_FALSE(blinker->Active()) << "read timers wait for the page's init macro";
    EXPECT_EQ(blinker->Interval(), 15);
    ASSERT_NE(s.macroOnInit, nullptr);

    auto* floating = dynamic_cast<TXQObjAnimation*>(s.GetObjectName(QStringLiteral("Floating")));
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->Active());
    EXPECT_EQ(floating->AffectObjName(), QStringLiteral("Balloon"));
    EXPECT_TRUE(floating->Model()->Loop());
    auto* finish = dynamic_cast<TXQObjMarker*>(s.GetObjectName(QStringLiteral("Finish")));
    ASSERT_NE(finish, nullptr);
    EXPECT_TRUE(finish->Collision());
    EXPECT_EQ(finish->CollideObjName(), QStringLiteral("Car"));
    EXPECT_FALSE(s.GetObjectName(QStringLiteral("Cheer"))->Visible());
    EXPECT_NE(s.GetObjectName(QStringLiteral("Back")), nullptr);
}

TEST_F(DemoMotion, TheMenuCardLoadsThePage)
{
    QPointF mid;
    // TapMenu also fills mid, and the second half sends its tap there, so the card's position is
    // written nowhere in this test.
    EXPECT_EQ(TapMenu(QStringLiteral("MotionDoor"), &mid), (std::vector<std::pair<int, QString>>{{1, QStringLiteral("Motion")}}));

    // Through the player: the tap opens the page from the Data folder.
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("User.gmf"), Data, User)) << run.LastError().toStdString();
    THeadlessInput tap;
    tap.Frame = 1;
    tap.From = mid;
    run.AddInput(tap);
    run.RunFrames(5);
    // Asked for again after the frames, since the tap changes the main scene; finding Slider there
    // tells that the Motion page is open.
    ASSERT_NE(run.Player()->MainScene(), nullptr);
    EXPECT_NE(run.Player()->MainScene()->GetObjectName(QStringLiteral("Slider")), nullptr);
}

TEST_F(DemoMotion, PlayedTheBalloonFloatsTheLampBlinksAndTheSliderDrivesTheCar)
{
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("Motion.gmf"), Data, User)) << run.LastError().toStdString();
    TXQScene* s = run.Player()->MainScene();
    ASSERT_NE(s, nullptr);
    TXQObjBase* balloon = s->GetObjectName(QStringLiteral("Balloon"));
    TXQObjBase* lamp = s->GetObjectName(QStringLiteral("Lamp"));
    TXQObjBase* car = s->GetObjectName(QStringLiteral("Car"));
    auto* slider = dynamic_cast<TXQObjTrackBar*>(s->GetObjectName(QStringLiteral("Slider")));
    ASSERT_TRUE(balloon && lamp && car && slider);

    // Sets drop repeats: a height the balloon passes twice counts once, and lit records which
    // states were seen, not how often or in what order.
    std::set<float> heights;
    std::set<bool> lit;
    for (int i = 0; i < 40; ++i) {
        run.RunFrames(1);
        heights.insert(balloon->YPos());
        lit.insert(lamp->Visible());
    }
    // The set is ordered, so its first and last entries are the smallest and largest YPos of the
    // 40 frames, which must stay within 150 to 230.
    EXPECT_GT(heights.size(), 20u) << "a new height nearly every frame";
    EXPECT_GE(*heights.begin(), 150);
    EXPECT_LE(*heights.rbegin(), 230);
    EXPECT_EQ(lit, (std::set<bool>{false, true})) << "the lamp went off and on again";

    // Drag the thumb from the slider's left end to its middle.
    const float startX = car->XPos();
    // The thumb's centre in scene coordinates: the slider's position, plus the thumb box's offset
    // in it, plus half the thumb's size.
    const QPointF thumb = QPointF(slider->XPos(), slider->YPos()) + slider->BoxPos()
                          + QPointF(slider->Thumb()->Width() / 2.0, slider->Thumb()->Height() / 2.0);
    THeadlessInput drag;
    drag.Kind = THeadlessInput::TKind::Drag;
    // The run has already played 40 frames, so the drag is set to start at the current frame
    // instead of a fixed number.
    drag.Frame = run.FrameIndex();
    drag.From = thumb;
    drag.To = thumb + QPointF(slider->Width() / 2.0, 0);
    drag.Frames = 8;
    run.AddInput(drag);
    // Eight frames of dragging and four spare for the release and what it sets off.
    run.RunFrames(12);
    // Half the width must give half the range of 0 to 100; the car then stands 50 * 7 = 350 units
    // right of its start.
    EXPECT_EQ(slider->Position(), 50);
    EXPECT_EQ(car->XPos(), startX + 50 * 7);

    // On to the end of the road: the finish marker meets the car once and cheers; back at the
    // start, the finish is armed again.
    TXQObjBase* cheer = s->GetObjectName(QStringLiteral("Cheer"));
    auto* finish = dynamic_cast<TXQObjMarker*>(s->GetObjectName(QStringLiteral("Finish")));
    ASSERT_TRUE(cheer && finish);
    EXPECT_FALSE(cheer->Visible());
    // Drags the thumb by Dx from where it stands now. The start point is worked out anew on each
    // call because the previous drag moved the thumb.
    auto dragThumb = [&](double Dx) {
        const QPointF from = QPointF(slider->XPos(), slider->YPos()) + slider->BoxPos()
                             + QPointF(slider->Thumb()->Width() / 2.0, slider->Thumb()->Height() / 2.0);
        // Copied from the first drag for its Kind and its 8 frames; the start frame and both
        // points are replaced.
        THeadlessInput d = drag;
        d.Frame = run.FrameIndex();
        d.From = from;
        d.To = from + QPointF(Dx, 0);
        run.AddInput(d);
        run.RunFrames(12);
    };
    // A full width from the middle would lead to 150, so this also shows that the position stops
    // at 100.
    dragThumb(slider->Width());
    EXPECT_EQ(slider->Position(), 100);
    EXPECT_TRUE(cheer->Visible());
    EXPECT_FALSE(finish->Collision()) << "it fires once";
    dragThumb(-slider->Width());
    EXPECT_EQ(slider->Position(), 0);
    EXPECT_FALSE(cheer->Visible());
    EXPECT_TRUE(finish->Collision());
}
