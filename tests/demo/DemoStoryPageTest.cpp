// The story page of the demo: the menu's book opens it, the document object shows the story
// from the book database, a drag and the scroll bar scroll it.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "document/scene/Document.h"
#include "objects/widgets/Scrollbar.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoStoryPage : public test::DemoData {};

} // namespace

TEST_F(DemoStoryPage, TheBookShowsTheStoryAndScrolls)
{
    THeadlessRun run;
    TXQScene* page = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("StoryCard"));
    ASSERT_TRUE(page);
    EXPECT_EQ(QFileInfo(page->SceneFilename).fileName(), QStringLiteral("Story.gmf"));
    auto* story = dynamic_cast<TXQObjDocument*>(page->GetObjectName(QString::fromLatin1(StoryObjectName)));
    ASSERT_TRUE(story);
    ASSERT_TRUE(story->Document());
    const TDocumentView& view = *story->Document();
    const QString text(reinterpret_cast<const QChar*>(view.TextBuffer()), view.TextLength());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Mèo con đi học"))) << text.left(40).toStdString();
    ASSERT_TRUE(story->Scrollbar());
    EXPECT_GT(story->Scrollbar()->Max(), 0);

    // A drag up inside the story scrolls it down by as much.
    const QPointF from(StoryX + 260, StoryY + 150);
    run.Press(from);
    run.RunFrames(1);
    for (int dy = 10; dy <= 60; dy += 10) {
        run.Move(from - QPointF(0, dy));
        run.RunFrames(1);
    }
    run.Release(from - QPointF(0, 60));
    run.RunFrames(1);
    EXPECT_EQ(view.Viewport().y(), std::min(60, story->Scrollbar()->Max()));
    EXPECT_EQ(story->Scrollbar()->Position(), view.Viewport().y());

    story->VScroll(-view.Viewport().y()); // as the bar does: back to the top
    EXPECT_EQ(view.Viewport().y(), 0);
}

// The instruction: tap the speaker to hear the kitten. The tap through the player queues the
// story's sound, owned by the speaker, and the page's text no longer asks for a tap inside the
// document, whose objects take no presses.
TEST_F(DemoStoryPage, TheSpeakerSaysTheKittensHello)
{
    THeadlessRun run;
    TXQScene* page = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("StoryCard"));
    ASSERT_TRUE(page);
    auto* story = dynamic_cast<TXQObjDocument*>(page->GetObjectName(QString::fromLatin1(StoryObjectName)));
    ASSERT_TRUE(story && story->Document());
    const QString text(reinterpret_cast<const QChar*>(story->Document()->TextBuffer()), story->Document()->TextLength());
    EXPECT_FALSE(text.contains(QStringLiteral("Chạm"))) << "the document asks for no tap";

    TXQObjBase* speaker = page->GetObjectName(QStringLiteral("Speaker"));
    ASSERT_TRUE(speaker);
    EXPECT_FALSE(speaker->ObjRect().intersects(story->ObjRect()));
    test::TapInPlayer(run, speaker);
    ASSERT_EQ(page->QueuedSounds().Count(), 1);
    EXPECT_EQ(page->QueuedSounds().GetItem(0)->Entry, page->GetSoundEntry(0));
    EXPECT_EQ(page->QueuedSounds().GetItem(0)->Obj, speaker);
    run.RunFrames(2);
}
