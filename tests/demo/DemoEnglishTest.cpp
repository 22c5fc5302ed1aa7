// The English page's sounds: its dialogue and music box as stored, and both played through the
// headless runner: the words are underlined in turn and the star comes, the note
// hops while the melody plays and goes when it ends.
#include "DemoDataFixture.h"
#include "DemoRun.h"

#include "objects/widgets/Dialog.h"
#include "objects/widgets/SoundPlayer.h"
#include "objects/widgets/Speech.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoEnglish : public pimoli::test::DemoDataTest {
protected:
    // The English part's start scene played as the host plays it; its main scene.
    TXQScene* OpenPage(THeadlessRun& Run)
    {
        if (!Run.Open(QStringLiteral("English/Start.gmf"), Data, User)) {
            ADD_FAILURE() << Run.LastError().toStdString();
            return nullptr;
        }
        Run.RunFrames(2);
        return Run.Player()->MainScene();
    }
};

} // namespace

TEST_F(DemoEnglish, ThePageHoldsADialogueAndAMusicBox)
{
    TXQScene s;
    ASSERT_TRUE(s.LoadFromFile(QDir(Data).filePath(QStringLiteral("English/Start.gmf"))));
    auto* dialogue = dynamic_cast<TXQObjDialog*>(s.GetObjectName(QStringLiteral("Dialogue")));
    ASSERT_NE(dialogue, nullptr);
    ASSERT_EQ(dialogue->ActionCount(), 3);
    int n = 0;
    for (const char* word : {"Sun", "Ball", "House"}) {
        EXPECT_EQ(dialogue->GetItemText(n), QString::fromLatin1(word));
        EXPECT_TRUE(s.GetSoundEntry(dialogue->GetItemData(n))->LoadWhenUsed);
        EXPECT_FALSE(s.GetObjectName(QString::fromLatin1(word) + QStringLiteral("Mark"))->Visible());
        ++n;
    }
    auto* box = dynamic_cast<TXQObjSoundPlayer*>(s.GetObjectName(QStringLiteral("MusicBox")));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->SoundName(), QStringLiteral("Melody"));
    EXPECT_EQ(box->CueCount(), 5);
    EXPECT_FALSE(box->Ready()) << "it opens its sound when it is started";
    EXPECT_NE(box->macroOnPlay, nullptr);
}

TEST_F(DemoEnglish, PlayedTheDialogueUnderlinesEachWordThenShowsTheStar)
{
    THeadlessRun run;
    TXQScene* page = OpenPage(run);
    ASSERT_NE(page, nullptr);
    TXQObjBase* listen = page->GetObjectName(QStringLiteral("Listen"));
    ASSERT_NE(listen, nullptr);
    test::TapInPlayer(run, listen);
    QStringList shown;
    TXQObjBase* star = page->GetObjectName(QStringLiteral("WellDone"));
    for (int frame = 0; frame < 200 && !star->Visible(); ++frame) {
        run.RunFrames(1);
        for (const char* word : {"Sun", "Ball", "House"})
            if (page->GetObjectName(QString::fromLatin1(word) + QStringLiteral("Mark"))->Visible() &&
                (shown.isEmpty() || shown.last() != QString::fromLatin1(word)))
                shown << QString::fromLatin1(word);
    }
    EXPECT_EQ(shown, (QStringList{"Sun", "Ball", "House"}));
    EXPECT_TRUE(star->Visible());
    EXPECT_FALSE(page->GetObjectName(QStringLiteral("HouseMark"))->Visible());
    EXPECT_FALSE(page->GetObjectName(QStringLiteral("Dialogue"))->Active());
}

TEST_F(DemoEnglish, PlayedTheMusicBoxHopsItsNoteUntilTheMelodyEnds)
{
    THeadlessRun run;
    TXQScene* page = OpenPage(run);
    ASSERT_NE(page, nullptr);
    auto* box = dynamic_cast<TXQObjSoundPlayer*>(page->GetObjectName(QStringLiteral("MusicBox")));
    TXQObjBase* note = page->GetObjectName(QStringLiteral("Note"));
    ASSERT_NE(box, nullptr);
    test::TapInPlayer(run, page->GetObjectName(QStringLiteral("MusicButton")));
    run.RunFrames(2);
    EXPECT_TRUE(box->MediaPlaying());
    EXPECT_TRUE(note->Visible());
    bool hopped = false;
    for (int frame = 0; frame < 120 && box->Active(); ++frame) {
        run.RunFrames(1);
        hopped = hopped || note->YPos() < 320;
    }
    EXPECT_TRUE(hopped);
    EXPECT_FALSE(box->Active()) << "the melody's end";
    EXPECT_FALSE(note->Visible());
}

// The instruction: tap the sun, the ball or the house to hear it read. Each says its own word in
// English, and a tap while one speaks starts the next; none plays the shared greeting.
TEST_F(DemoEnglish, EachThingSaysItsOwnWordInEnglish)
{
    THeadlessRun run;
    TXQScene* page = OpenPage(run);
    ASSERT_TRUE(page);
    auto* reader = dynamic_cast<TXQObjSpeech*>(page->GetObjectName(QString::fromLatin1(EnglishReaderName)));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Language(), QStringLiteral("en-US"));
    const struct {
        const char* Thing;
        const char* Word;
    } cases[] = {{"Sun", "sun"}, {"Ball", "ball"}, {"House", "house"}, {"Sun", "sun"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Thing);
        TXQObjBase* thing = page->GetObjectName(QString::fromLatin1(c.Thing));
        ASSERT_NE(thing, nullptr);
        test::TapInPlayer(run, thing);
        run.RunFrames(1);
        EXPECT_TRUE(reader->Active());
        EXPECT_EQ(reader->Info(), QString::fromLatin1(c.Word));
        EXPECT_EQ(page->QueuedSounds().Count(), 0) << "not the greeting";
    }
}
