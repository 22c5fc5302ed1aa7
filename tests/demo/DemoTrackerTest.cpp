// The picture page of the demo: the menu's framed picture opens it; the farm's regions light up and
// name themselves when tapped, the picture scrolls, and the card's word is typed into its box.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "exercises/objects/Textfield.h"
#include "exercises/objects/TrackerObj.h"
#include "objects/widgets/LabelObj.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

// Opens the picture page from the menu and works its two tracker objects, one as a picture to
// explore and one as a card to fill in. Each test runs a few frames before it looks at the
// trackers, and again after input, so that the player can take it in. The tap on the farm comes
// before the wheel, because its point is computed for the picture in its unscrolled place.
class DemoTracker : public test::DemoData {};

} // namespace

TEST_F(DemoTracker, TappedAnimalLightsUpAndSaysItsName)
{
    THeadlessRun run;
    TXQScene* page = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("TrackerCard"));
    ASSERT_TRUE(page);
    EXPECT_EQ(QFileInfo(page->SceneFilename).fileName(), QStringLiteral("Tracker.gmf"));
    auto* farm = dynamic_cast<TXQObjTracker*>(page->GetObjectName(QStringLiteral("Farm")));
    auto* said = dynamic_cast<TXQObjLabel*>(page->GetObjectName(QStringLiteral("Said")));
    ASSERT_TRUE(farm);
    ASSERT_TRUE(said);
    run.RunFrames(2);
    ASSERT_TRUE(farm->TrackerModel()->HasPicture());
    EXPECT_EQ(farm->TrackerModel()->ItemCount(), 6);
    EXPECT_GT(farm->MaxScrolling(), 0);

    const TTrackerRect cat = farm->TrackerModel()->FindItemName(QStringLiteral("Con mèo"))->Region;
    // Regions are measured from the tracker's own corner, so its position is added to get a scene
    // point. Dividing by 2.0 keeps halves: edges 10 and 21 give 15.5.
    const QPointF at(farm->XPos() + (cat.Left + cat.Right) / 2.0, farm->YPos() + (cat.Top + cat.Bottom) / 2.0);
    run.Press(at);
    run.RunFrames(1);
    run.Release(at);
    run.RunFrames(1);
    EXPECT_EQ(said->ShownText(), QStringLiteral("Con mèo"));
    EXPECT_EQ(farm->TrackerModel()->SelText(), QStringLiteral("Con mèo")) << "the region stays lit";

    // The wheel brings the pond into view.
    farm->MouseWheel(-120, float(at.x()), float(at.y()));
    // One wheel notch is 120 units, and the negative sign turns it towards the user; the picture's
    // origin then stands 12 down.
    EXPECT_EQ(farm->TrackerModel()->LocalOrigin().y(), 12);
}

TEST_F(DemoTracker, CardWordIsTypedIntoItsBox)
{
    THeadlessRun run;
    TXQScene* page = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("TrackerCard"));
    ASSERT_TRUE(page);
    auto* card = dynamic_cast<TXQObjTracker*>(page->GetObjectName(QStringLiteral("Card")));
    ASSERT_TRUE(card);
    run.RunFrames(2);
    EXPECT_TRUE(card->EditMode());
    // Exactly one box must be open, since the next step taps box 0.
    ASSERT_EQ(card->EditFieldCount(), 1);
    test::TapInPlayer(run, card->EditField(0));
    run.RunFrames(1);
    test::TypeInPlayer(run, QStringLiteral("mèo"));
    run.RunFrames(1);
    EXPECT_EQ(card->EditFieldCount(), 0) << "the right word closes the box";
    // With the box gone, the word is shown by the item itself.
    EXPECT_TRUE(card->TrackerModel()->GetItem(0)->ShowText());
}
