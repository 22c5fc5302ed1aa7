// The demo's number words: the Math page's data table as stored, and its card played through the
// headless runner, reading the next row of the table at each tap.
#include "DemoDataFixture.h"
#include "DemoRun.h"
#include "DemoScenes.h"

#include "objects/widgets/DataTable.h"
#include "scene/HeadlessRun.h"
#include "scene/Player.h"
#include "scene/Scene.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

// Checks the number words twice: as cells read from the stored table, and as the text the card
// shows while the player runs. Both tests open the same scene file, the first without a player.
class DemoTable : public test::DemoDataTest {};

} // namespace

TEST_F(DemoTable, TheMathPageKeepsTheNumberWordsInATable)
{
    TXQScene s;
    ASSERT_TRUE(s.LoadFromFile(QDir(Data).filePath(QStringLiteral("Math/Start.gmf"))));
    auto* table = dynamic_cast<TXQObjDataTable*>(s.GetObjectName(QString::fromLatin1(NumberWordsTable)));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->ColCount(), 2);
    ASSERT_EQ(table->RowCount(), 3);
    double v = 0;
    QString word;
    // Rows count from 1: row 3 is the last of the three and holds the word for three.
    EXPECT_EQ(table->GetData(QStringLiteral("Chu"), 3, v, word), 3);
    EXPECT_EQ(word, QStringLiteral("ba")) << "the word survives the scene file";
    ASSERT_NE(s.GetObjectName(QString::fromLatin1(NumberWordsCard)), nullptr);
}

TEST_F(DemoTable, EachTapShowsTheNextRow)
{
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("Math/Start.gmf"), Data, User)) << run.LastError().toStdString();
    TXQScene* s = run.Player()->MainScene();
    TXQObjBase* card = s->GetObjectName(QString::fromLatin1(NumberWordsCard));
    ASSERT_NE(card, nullptr);
    run.RunFrames(1);
    // The fourth tap goes past the last row and must start again at the first.
    for (const char* expected : {"1 là một", "2 là hai", "3 là ba", "1 là một"}) {
        test::TapInPlayer(run, card);
        run.RunFrames(2);
        // The expected texts hold Vietnamese letters as UTF-8 bytes, which a Latin-1 conversion
        // would garble.
        EXPECT_EQ(card->Info(), QString::fromUtf8(expected));
    }
}
