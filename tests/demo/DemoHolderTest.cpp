// The practice page of the demo: the menu's flag opens it; the holder loads its three exercises
// from the page's database at the start, the arrow steps through them with their hints and the
// tick scores the shown one.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "exercises/models/ExerChecker.h"
#include "exercises/objects/CheckerObj.h"
#include "exercises/objects/ConnectorObj.h"
#include "exercises/objects/Exercises.h"
#include "exercises/objects/Holder.h"
#include "objects/widgets/LabelObj.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoHolder : public test::DemoData {};

} // namespace

TEST_F(DemoHolder, HolderStepsThroughItsRecords)
{
    THeadlessRun run;
    TXQScene* page =
        test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("PracticeCard"));
    ASSERT_TRUE(page);
    EXPECT_EQ(QFileInfo(page->SceneFilename).fileName(), QStringLiteral("Practice.gmf"));
    auto* holder = dynamic_cast<TXQObjExerHolder*>(page->GetObjectName(QStringLiteral("Holder")));
    auto* note = dynamic_cast<TXQObjLabel*>(page->GetObjectName(QStringLiteral("Instruction")));
    ASSERT_TRUE(holder);
    ASSERT_TRUE(note);
    run.RunFrames(2);
    ASSERT_EQ(holder->Count(), 3);
    EXPECT_EQ(holder->CurrentExerIndex(), 0);
    const uint8_t kinds[] = {50, 51, 53};
    for (int i = 0; i < 3; ++i) {
        TXQObjExercise* ex = holder->Item(i)->Exercise();
        ASSERT_TRUE(ex);
        EXPECT_EQ(ex->Style(), kinds[i]);
        EXPECT_EQ(ex->Visible(), i == 0) << i;
        EXPECT_EQ(ex->Width(), holder->Width());
    }
    EXPECT_TRUE(holder->GetHelpText().startsWith(QStringLiteral("Bài 1")));

    TXQObjBase* next = page->GetObjectName(QStringLiteral("Next"));
    ASSERT_TRUE(next);
    const int order[] = {1, 2, 0};
    for (int want : order) {
        test::TapInPlayer(run, next);
        run.RunFrames(1);
        EXPECT_EQ(holder->CurrentExerIndex(), want);
        EXPECT_TRUE(holder->Item(want)->Exercise()->Visible());
        EXPECT_TRUE(note->ShownText().startsWith(QStringLiteral("Bài %1").arg(want + 1))) << note->ShownText().toStdString();
    }

    // The tick scores the untouched question: not all right, so it asks again and redoes it.
    TXQObjBase* check = page->GetObjectName(QStringLiteral("Check"));
    ASSERT_TRUE(check);
    test::TapInPlayer(run, check);
    run.RunFrames(1);
    EXPECT_LT(holder->ResultMark(), 1.0f);
    EXPECT_TRUE(note->ShownText().startsWith(QStringLiteral("Chưa")));
    EXPECT_EQ(holder->CurrentExer()->Exercise()->Status(), TExerciseState::esDoing);
}

// Exercise 3 joins animals to their calls: its two columns of words stand far apart, so the lines
// a child draws between their dots are long enough to tell apart.
TEST_F(DemoHolder, TheConnectorsColumnsStandApart)
{
    THeadlessRun run;
    TXQScene* page =
        test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("PracticeCard"));
    ASSERT_TRUE(page);
    auto* holder = dynamic_cast<TXQObjExerHolder*>(page->GetObjectName(QStringLiteral("Holder")));
    ASSERT_TRUE(holder);
    run.RunFrames(2);
    for (int i = 0; i < 2; ++i) {
        test::TapInPlayer(run, page->GetObjectName(QStringLiteral("Next")));
        run.RunFrames(1);
    }
    ASSERT_EQ(holder->CurrentExerIndex(), 2);
    auto* connector = dynamic_cast<TXQObjConnector*>(holder->CurrentExer()->Exercise());
    ASSERT_TRUE(connector);
    const TExerciseMatcherModel* m = connector->MatcherModel();
    ASSERT_EQ(m->LeftCount(), 3);
    const double gap = m->RightItem(0)->Region.left() - m->LeftItem(0)->Region.right();
    EXPECT_GT(gap, 250) << "the dots' columns";
    EXPECT_LE(m->RightItem(0)->Region.right(), connector->Width());
}

// Exercise 2 ticks the true sentences. A second tap on a box takes its tick back; a child who
// ticks a false sentence, takes it back, then ticks the true ones is told all is right, and the
// box tapped twice draws as an untouched one.
TEST_F(DemoHolder, ASecondTapTakesATickBackAndWhatShowsIsScored)
{
    THeadlessRun run;
    TXQScene* page =
        test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("PracticeCard"));
    ASSERT_TRUE(page);
    auto* holder = dynamic_cast<TXQObjExerHolder*>(page->GetObjectName(QStringLiteral("Holder")));
    auto* note = dynamic_cast<TXQObjLabel*>(page->GetObjectName(QStringLiteral("Instruction")));
    ASSERT_TRUE(holder && note);
    run.RunFrames(2);
    test::TapInPlayer(run, page->GetObjectName(QStringLiteral("Next")));
    run.RunFrames(1);
    auto* checker = dynamic_cast<TXQObjChecker*>(holder->CurrentExer()->Exercise());
    ASSERT_TRUE(checker);
    TExerciseCheckerModel* m = checker->CheckerModel();
    ASSERT_EQ(m->Count(), 3);
    const auto box = [&](int Row) { return m->GetItem(Row)->ButtonRng.toAlignedRect().adjusted(2, 2, -2, -2); };
    const auto boxPixels = [&](int Row) {
        const QRect r = box(Row).translated(int(checker->XPos()), int(checker->YPos()));
        return run.Picture().copy(r);
    };
    const QImage untouched = boxPixels(1);

    // The false sentence: tap, tap again.
    for (int tap = 0; tap < 2; ++tap) test::TapAt(run, checker, QRectF(box(1)).center());
    run.RunFrames(1);
    EXPECT_EQ(boxPixels(1), untouched) << "the tick is gone";
    // The true ones: one tap each; then the tick scores.
    test::TapAt(run, checker, QRectF(box(0)).center());
    test::TapAt(run, checker, QRectF(box(2)).center());
    run.RunFrames(1);
    EXPECT_NE(boxPixels(0), untouched) << "a ticked box shows its tick";
    test::TapInPlayer(run, page->GetObjectName(QStringLiteral("Check")));
    run.RunFrames(1);
    EXPECT_FLOAT_EQ(holder->ResultMark(), 1.0f);
    EXPECT_TRUE(note->ShownText().startsWith(QStringLiteral("Giỏi"))) << note->ShownText().toStdString();
}
