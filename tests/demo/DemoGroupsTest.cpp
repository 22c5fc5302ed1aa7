// The demo's groups page: its kinds as stored, the menu's way there, and the page played through
// the headless runner: the first card glides to the middle, a drag moves the strip and the walk
// button moves the house as one.
#include "DemoDataFixture.h"

#include "objects/widgets/Groups.h"
#include "objects/widgets/Scrollbar.h"
#include "objects/widgets/Scrollbox.h"
#include "scene/HeadlessRun.h"
#include "scene/Player.h"
#include "scene/Scene.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace pimoli;
using namespace pimoli::demo;

using DemoGroups = pimoli::test::DemoDataTest;

// Loads the scene file directly, with no player, so what is checked is the page as stored: the
// strip's and the house's child counts and the bar's name. The two tests after it cover the way in
// from the menu and the page in motion.
TEST_F(DemoGroups, ThePageHoldsAScrollBoxOfCardsAndAGroupedHouse)
{
    TXQScene s;
    ASSERT_TRUE(s.LoadFromFile(QDir(Data).filePath(QStringLiteral("Groups.gmf"))));
    auto* strip = dynamic_cast<TXQObjScrollbox*>(s.GetObjectName(QStringLiteral("Fruits")));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->Count(), 8);
    EXPECT_EQ(strip->ScrollbarName(), QStringLiteral("FruitBar"));
    EXPECT_NE(dynamic_cast<TXQObjScrollbar*>(s.GetObjectName(QStringLiteral("FruitBar"))), nullptr);
    auto* house = dynamic_cast<TXQObjGroup*>(s.GetObjectName(QStringLiteral("House")));
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->Count(), 3);
    // The lookup by name reaches into containers, while the page's own list holds none of these
    // children. An object found here and also in that list would be in two places at once.
    for (const char* child : {"Roof", "Wall", "HouseDoor", "Táo", "Dứa"}) {
        TXQObjBase* obj = s.GetObjectName(QString::fromUtf8(child));
        ASSERT_NE(obj, nullptr) << child;
        EXPECT_FALSE(s.ObjectList()->Contains(obj)) << child << " belongs to its container";
    }
    EXPECT_NE(s.GetObjectName(QStringLiteral("Back")), nullptr);
}

// Compares the whole list of tasks that the tap gives, so an extra task fails as well as a missing
// one.
TEST_F(DemoGroups, TheMenuCardLoadsThePage)
{
    QPointF mid;
    EXPECT_EQ(TapOnMenu(QStringLiteral("GroupsDoor"), mid), (TTasks{{1, QStringLiteral("Groups")}}));
}

// The steps share one run and build on each other: the strip must have settled before it is
// dragged, and each input is placed at the frame the run has reached.
TEST_F(DemoGroups, PlayedTheStripCentresScrollsAndTheHouseWalks)
{
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("Groups.gmf"), Data, User)) << run.LastError().toStdString();
    TXQScene* s = run.Player()->MainScene();
    ASSERT_NE(s, nullptr);
    auto* strip = dynamic_cast<TXQObjScrollbox*>(s->GetObjectName(QStringLiteral("Fruits")));
    auto* bar = dynamic_cast<TXQObjScrollbar*>(s->GetObjectName(QStringLiteral("FruitBar")));
    TXQObjBase* house = s->GetObjectName(QStringLiteral("House"));
    TXQObjBase* roof = s->GetObjectName(QStringLiteral("Roof"));
    ASSERT_TRUE(strip && bar && house && roof);

    run.RunFrames(10);
    EXPECT_EQ(strip->ItemIndex(), 0) << "the first card glided to the middle";
    const TXQObjBase* first = strip->Items(0);
    // Compares the middles of card and strip, not their left edges, so the check doesn't depend on
    // the card's width; 13 pixels of difference are allowed.
    EXPECT_NEAR(first->XPos() + first->Width() / 2.0, strip->XPos() + strip->Width() / 2.0, 13);
    EXPECT_EQ(bar->RelObject(), strip);
    EXPECT_EQ(bar->YPos(), strip->YPos() + strip->Height()) << "the bar sits under the strip";
    EXPECT_TRUE(bar->Visible());

    // A slow drag to the left scrolls the strip and snaps another card to the middle.
    THeadlessInput drag;
    drag.Kind = THeadlessInput::TKind::Drag;
    // Input frames count on the run's own clock, so the drag starts from the current index, after
    // the ten frames already played.
    drag.Frame = run.FrameIndex();
    drag.From = QPointF(1100, 220);
    drag.To = QPointF(300, 220);
    // 800 pixels in 30 frames is about 27 a frame. The 50 frames run below leave some 20 after the
    // release for the card to snap into place.
    drag.Frames = 30;
    run.AddInput(drag);
    run.RunFrames(50);
    EXPECT_GT(strip->ItemIndex(), 0);
    EXPECT_GT(bar->Position(), 0);
    // The origin can be a fraction, so it is rounded before the comparison with the bar's
    // position.
    EXPECT_EQ(bar->Position(), std::round(strip->Origin())) << "the bar shows the strip's origin";

    // The walk button moves the whole house.
    const float houseX = house->XPos(), roofX = roof->XPos();
    // Kind and Frames keep their defaults here; just the place and the moment are given.
    THeadlessInput tap;
    tap.Frame = run.FrameIndex();
    tap.From = QPointF(1100, 495);
    run.AddInput(tap);
    run.RunFrames(3);
    // Exactly 70 after three frames means that one tap gives one step, not one for each frame.
    EXPECT_EQ(house->XPos(), houseX + 70);
    // The roof has to shift by the same amount as the group, which shows that the children are
    // carried along.
    EXPECT_EQ(roof->XPos(), roofX + 70);
}
