// The demo's ABC page: its Vietnamese reader, and the page played through the headless runner,
// where tapping a letter card says the letter's name and a tap during speech starts the new name.
#include "DemoDataFixture.h"
#include "DemoScenes.h"

#include "objects/widgets/Speech.h"
#include "scene/HeadlessRun.h"
#include "scene/Player.h"
#include "scene/Scene.h"

#include <QDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoABC : public test::DemoDataTest {
protected:
    TXQObjSpeech* Reader(TXQScene* Scene)
    {
        return dynamic_cast<TXQObjSpeech*>(Scene->GetObjectName(QString::fromLatin1(LetterReaderName)));
    }
    // Taps the card through the player and plays one more frame.
    static void Tap(THeadlessRun& Run, TXQScene* Scene, const char* Card)
    {
        TXQObjBase* card = Scene->GetObjectName(QString::fromLatin1(Card));
        ASSERT_NE(card, nullptr);
        const QPointF mid = card->ObjRect().center();
        Run.Press(mid);
        Run.RunFrames(1);
        Run.Release(mid);
        Run.RunFrames(1);
    }
    // Plays frames (each mixing 30 ms of sound) until the reader is done; the frames played.
    static int PlayUntilSilent(THeadlessRun& Run, TXQObjSpeech* Reader, int MaxFrames)
    {
        int frames = 0;
        while (Reader->Active() && frames < MaxFrames) {
            Run.RunFrames(1);
            QThread::msleep(1); // the synthesiser stays ahead of the frames
            ++frames;
        }
        return frames;
    }
};

} // namespace

TEST_F(DemoABC, ThePageHasAVietnameseReaderAndEachCardSaysItsLetter)
{
    TXQScene s;
    ASSERT_TRUE(s.LoadFromFile(QDir(Data).filePath(QStringLiteral("ABC/Start.gmf"))));
    TXQObjSpeech* reader = Reader(&s);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Language(), QStringLiteral("vi"));
    EXPECT_TRUE(reader->Speech()->IsAvailable());
    EXPECT_FALSE(reader->Active());
    const struct { const char* card; const char* letter; } cases[] = {{"LetterA", "A"}, {"LetterB", "B"}, {"LetterC", "C"}};
    for (const auto& c : cases) {
        TXQObjBase* card = s.GetObjectName(QString::fromLatin1(c.card));
        ASSERT_NE(card, nullptr);
        ASSERT_NE(card->macroOnClick, nullptr) << c.card;
        EXPECT_FALSE(card->IgnoreClick());
        // Stored lines end with CR LF.
        EXPECT_EQ(card->macroOnClick->Decode(0).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                  SpeakLetterMacro(QString::fromLatin1(c.letter)))
            << c.card;
    }
}

TEST_F(DemoABC, TappingALetterSaysItsNameAndATapDuringSpeechStartsTheNewName)
{
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("ABC/Start.gmf"), Data, User)) << run.LastError().toStdString();
    run.RunFrames(2);
    TXQScene* scene = run.Player()->MainScene();
    TXQObjSpeech* reader = Reader(scene);
    ASSERT_NE(reader, nullptr);

    Tap(run, scene, "LetterB");
    EXPECT_TRUE(reader->Active());
    EXPECT_EQ(reader->Info(), QStringLiteral("bê"));
    EXPECT_TRUE(reader->Speech()->IsSpeaking());
    const int frames = PlayUntilSilent(run, reader, 200);
    EXPECT_FALSE(reader->Active()) << "the name was spoken to its end";
    EXPECT_GE(frames * 30, int(reader->Speech()->SpeechSeconds() * 1000) - 30) << "for as long as it sounds";
    EXPECT_GT(reader->Speech()->SpeechSeconds(), 0.2);

    Tap(run, scene, "LetterC");
    ASSERT_TRUE(reader->Active());
    Tap(run, scene, "LetterA");
    EXPECT_TRUE(reader->Active()) << "the new tap is not taken for the end of the old name";
    EXPECT_EQ(reader->Info(), QStringLiteral("a"));
    EXPECT_TRUE(reader->Speech()->IsSpeaking());
    PlayUntilSilent(run, reader, 200);
    EXPECT_FALSE(reader->Active());
}
