// The matching page of the demo: the menu's puzzle piece opens it; the connector and the table
// load their authoring texts from the page file, a drag joins a word to its picture and a tap
// chooses a column.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "exercises/objects/ConnectorObj.h"
#include "exercises/objects/MultiCheckerObj.h"
#include "objects/widgets/LabelObj.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoMatching : public test::DemoData {};

} // namespace

TEST_F(DemoMatching, ConnectorAndTableLoadAndTakeInput)
{
    THeadlessRun run;
    TXQScene* page =
        test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("MatchingCard"));
    ASSERT_TRUE(page);
    EXPECT_EQ(QFileInfo(page->SceneFilename).fileName(), QStringLiteral("Matching.gmf"));
    auto* connector = dynamic_cast<TXQObjConnector*>(page->GetObjectName(QStringLiteral("Connector")));
    auto* table = dynamic_cast<TXQObjMultiChecker*>(page->GetObjectName(QStringLiteral("Table")));
    ASSERT_TRUE(connector);
    ASSERT_TRUE(table);
    ASSERT_TRUE(page->BitmapConnect);
    run.RunFrames(2);
    const TExerciseMatcherModel* m = connector->MatcherModel();
    ASSERT_EQ(m->LeftCount(), 4);
    ASSERT_EQ(m->RightCount(), 4);
    EXPECT_EQ(m->LeftItem(0)->Sentence, QStringLiteral("Con cá"));
    EXPECT_EQ(m->LeftItem(0)->Correct(), 2);
    EXPECT_EQ(m->ButtonBitmap(), page->BitmapConnect);
    // Each picture stands over its right row.
    const QRectF fishRow = m->RightItem(2)->Region.translated(connector->XPos(), connector->YPos());
    TXQObjBase* fish = page->GetObjectName(QStringLiteral("Fish"));
    ASSERT_TRUE(fish);
    EXPECT_TRUE(fishRow.contains(QPointF(fish->XPos() + fish->Width() / 2.0, fish->YPos() + fish->Height() / 2.0)));

    // "Con cá" dragged to the fish.
    const QPointF at(connector->XPos(), connector->YPos());
    const QPointF from = m->LeftItem(0)->ButtonRgn.center() + at;
    const QPointF to = m->RightItem(2)->ButtonRgn.center() + at;
    ASSERT_FALSE(m->LeftItem(0)->ButtonRgn.isEmpty());
    run.Press(from);
    run.RunFrames(1);
    run.Move(to);
    run.RunFrames(1);
    run.Release(to);
    run.RunFrames(1);
    EXPECT_EQ(m->LeftItem(0)->CurrentConnect, 2);

    const TExerMultiCheckModel* t = table->MultiCheckModel();
    ASSERT_EQ(t->Count(), 5);
    ASSERT_EQ(t->Header().size(), 3u);
    const QPointF cell(table->XPos() + t->SentenceWidth() + t->ColumnWidth() * 1.5,
                       table->YPos() + t->GetItem(1)->Region.center().y());
    run.Press(cell);
    run.RunFrames(1);
    run.Release(cell);
    run.RunFrames(1);
    EXPECT_EQ(t->GetItem(1)->Status[1], 1) << "Sai chosen for the second statement";
    EXPECT_TRUE(t->GetItem(1)->Check());
}

// The tick under the table scores the connector and the table: with nothing joined or chosen it
// says to look again.
TEST_F(DemoMatching, TheTickScoresTheLinesAndTheTable)
{
    THeadlessRun run;
    TXQScene* page = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("MatchingCard"));
    ASSERT_TRUE(page);
    auto* note = dynamic_cast<TXQObjLabel*>(page->GetObjectName(QStringLiteral("PairsNote")));
    TXQObjBase* tick = page->GetObjectName(QStringLiteral("CheckPairs"));
    ASSERT_TRUE(note && tick);
    run.RunFrames(2);
    EXPECT_EQ(note->ShownText().trimmed(), QString());
    test::TapInPlayer(run, tick);
    run.RunFrames(1);
    EXPECT_EQ(note->ShownText(), QStringLiteral("Chưa đúng hết, bé xem lại nhé!"));
}
