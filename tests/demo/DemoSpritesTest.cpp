// The counting page of the demo: its sprites and buttons as written, a tap that makes the ball
// bounce and the counter count, the wrap from 9 to 0, and the way there from the menu through the
// player.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "core/XQContext.h"
#include "objects/motion/Button.h"
#include "objects/motion/ButtonEx.h"
#include "objects/motion/Sprite.h"
#include "platform/SoundFixtures.h"
#include "scene/HeadlessRun.h"
#include "scene/Player.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/Macros.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

// Checks the counting page first as stored objects and macros, then as a scene stepped by hand,
// and last through the player. The hand-stepped test reads its scene straight from the data
// directory, so it must put the scene into play itself before any action runs. A tap starts the
// ball, and the ball carries the count-up macro on its end, so the counter is read only after
// enough steps for a whole bounce. Counter frames run one ahead of the digit: frame 1 shows 0 and
// frame 10 shows 9.
class DemoCounting : public test::DemoData {
protected:

    // A failed load is reported but does not stop the test, and the scene is returned anyway; the
    // callers' assertions on the objects they look up then end the test.
    std::unique_ptr<TXQScene> Load(const char* File)
    {
        auto scene = std::make_unique<TXQScene>();
        EXPECT_TRUE(scene->LoadFromFile(QDir(Data).filePath(QString::fromLatin1(File))));
        return scene;
    }

    // Presses and releases on the same point, the middle of the object. The assertion leaves only
    // this helper, so after a refused press the caller goes on without a release having been sent.
    static void Tap(TXQScene& S, TXQObjBase* Obj)
    {
        const QPointF mid = Obj->ObjRect().center();
        ASSERT_TRUE(S.MouseDown(float(mid.x()), float(mid.y()))) << Obj->ObjName().toStdString();
        S.MouseUp(float(mid.x()), float(mid.y()), nullptr);
    }
};

// A null list reads as empty text, so a macro lost from the file shows up as a failed comparison
// and not as a crash.
QString MacroText(TMacroList* List) { return List ? List->Decode(0) : QString(); }

} // namespace

TEST_F(DemoCounting, ThePageHoldsSpritesAndButtonsWithTheirMacros)
{
    std::unique_ptr<TXQScene> s = Load("Counting.gmf");
    // The cast gives null both for a missing name and for an object of another class, so the one
    // assertion below covers both.
    auto* ball = dynamic_cast<TXQObjSprite*>(s->GetObjectName(QStringLiteral("Ball")));
    auto* counter = dynamic_cast<TXQObjSprite*>(s->GetObjectName(QStringLiteral("Counter")));
    auto* tap = dynamic_cast<TXQObjButton*>(s->GetObjectName(QStringLiteral("Tap")));
    auto* back = dynamic_cast<TXQObjButton*>(s->GetObjectName(QStringLiteral("Back")));
    auto* star = dynamic_cast<TXQObjButtonEx*>(s->GetObjectName(QStringLiteral("Star")));
    ASSERT_TRUE(ball && counter && tap && back && star);

    EXPECT_EQ(ball->MaxFrames(), 8);
    EXPECT_EQ(ball->CurrentFrame(), 8) << "resting";
    EXPECT_FALSE(ball->Active());
    EXPECT_EQ(ball->LoopCount(), 1);
    EXPECT_EQ(MacroText(ball->macroOnEnd.get()), CountUpMacro());
    EXPECT_EQ(counter->MaxFrames(), 10) << "the digits' frame list survives the file";
    EXPECT_EQ(counter->CurrentFrame(), 1);
    EXPECT_EQ(MacroText(tap->macroOnClick.get()), TapCountMacro());
    EXPECT_EQ(MacroText(back->macroOnClick.get()), BackMacro());
    EXPECT_EQ(MacroText(star->macroOnClick.get()), GreetingMacro());
    EXPECT_TRUE(star->AutoMove());
    // Wherever the star wanders it never covers what the page's taps aim at.
    const QRectF reach = star->Region().toRectF().adjusted(0, 0, star->Width(), star->Height());
    // The casts give the list a single element type, which a braced list of different pointer
    // classes would lack.
    for (TXQObjBase* obj : {static_cast<TXQObjBase*>(tap), static_cast<TXQObjBase*>(counter), static_cast<TXQObjBase*>(back)})
        EXPECT_FALSE(reach.intersects(obj->ObjRect())) << obj->ObjName().toStdString();
    EXPECT_EQ(tap->HotStart(), 2);
    EXPECT_EQ(tap->PressedStart(), 3);

    std::unique_ptr<TXQScene> menu = Load("User.gmf");
    auto* entry = dynamic_cast<TXQObjButton*>(menu->GetObjectName(QStringLiteral("CountingButton")));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(MacroText(entry->macroOnClick.get()), OpenCountingMacro());
}

TEST_F(DemoCounting, EachTapBouncesTheBallAndCountsOne)
{
    std::unique_ptr<TXQScene> s = Load("Counting.gmf");
    s->BeforePlay();
    s->SetPlaying(true);
    // The context has the size of the scene, so an object's rectangle can be used unchanged to cut
    // its picture out of the bitmap.
    TXQDibContext ctx(SceneWidth, SceneHeight);
    auto* ball = dynamic_cast<TXQObjSprite*>(s->GetObjectName(QStringLiteral("Ball")));
    auto* counter = dynamic_cast<TXQObjSprite*>(s->GetObjectName(QStringLiteral("Counter")));
    auto* tap = s->GetObjectName(QStringLiteral("Tap"));
    ASSERT_TRUE(ball && counter && tap);

    // Redraws the whole scene on a cleared bitmap but keeps only the counter's rectangle, so that
    // the ball's frame does not decide the comparison.
    auto shot = [&] {
        ctx.Clear();
        s->DoDraw(&ctx);
        return ctx.Bitmap()->copy(counter->ObjRect().toAlignedRect());
    };
    const QImage zero = shot();
    for (int count = 1; count <= 3; ++count) {
        SCOPED_TRACE(count);
        Tap(*s, tap);
        EXPECT_TRUE(ball->Active());
        std::vector<int> frames;
        // Twenty steps leave room for the eight frames of one bounce and for the count at its end;
        // a second bounce would still be running or would show as another count.
        for (int i = 0; i < 20; ++i) {
            s->DoAction(&ctx);
            frames.push_back(ball->CurrentFrame());
        }
        EXPECT_EQ(frames[1], 2) << "the bounce starts at once";
        EXPECT_EQ(*std::max_element(frames.begin(), frames.end()), 8);
        EXPECT_FALSE(ball->Active()) << "one bounce";
        EXPECT_EQ(ball->CurrentFrame(), 8);
        // With the start on frame 1, the first tap leads to frame 2 and the third to frame 4.
        EXPECT_EQ(counter->CurrentFrame(), count + 1);
    }
    EXPECT_NE(shot(), zero) << "the counter shows another digit";

    // After 9 comes 0.
    counter->SetValue(130, 10, QString(), nullptr);
    // The counter stands on its tenth and last frame here, so this tap must bring it back to frame
    // 1, with the very picture taken before the first tap.
    Tap(*s, tap);
    for (int i = 0; i < 20; ++i) s->DoAction(&ctx);
    EXPECT_EQ(counter->CurrentFrame(), 1);
    EXPECT_EQ(shot(), zero);
    s->SetPlaying(false);
}

TEST_F(DemoCounting, TheMenuButtonOpensThePageInThePlayer)
{
    THeadlessRun run;
    TXQScene* page = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("CountingButton"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(QFileInfo(page->SceneFilename).fileName(), QStringLiteral("Counting.gmf"));

    // There the tap counts, through the player's frames.
    auto* counter = dynamic_cast<TXQObjSprite*>(page->GetObjectName(QStringLiteral("Counter")));
    TXQObjBase* tap = page->GetObjectName(QStringLiteral("Tap"));
    ASSERT_TRUE(counter && tap);
    test::TapInPlayer(run, tap);
    // The count comes with the end of the bounce, so a check right after the tap would still find
    // frame 1.
    run.RunFrames(25);
    EXPECT_EQ(counter->CurrentFrame(), 2);
}
