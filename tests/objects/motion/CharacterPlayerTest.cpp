// The character player: gesture queues, interruptions with returns, lead-ins and chains, frame
// timing, boundary stops, preloaded gestures, scale and mirror settings.
#include "CharacterFixture.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace pimoli::test {
namespace {

// Every gesture has frames of one tick unless it says otherwise.
const std::vector<TGestureSpec> Gestures = {
    {.Name = "RestPose", .Style = 2, .Durings = {1}},
    {.Name = "A", .Durings = {1, 1, 1}},
    {.Name = "B", .EnableReturn = true, .Durings = {1, 1, 1}},
    {.Name = "C", .Durings = {1, 1}},
    {.Name = "In", .Next = "X", .Durings = {1, 1}},
    {.Name = "X", .Prev = "In", .Durings = {1}},
    {.Name = "P", .Prev = "Q", .Durings = {1}},
    {.Name = "Q", .Prev = "P", .Durings = {1}},
    {.Name = "Self", .Next = "Self", .Durings = {1, 1}},
    {.Name = "SelfR", .Next = "SelfR", .EnableReturn = true, .Durings = {1, 1}},
    {.Name = "Walk", .Style = 2, .Durings = {1, 1}, .Dx = 20},
    {.Name = "Ping", .Style = 1, .Durings = {1, 1, 1}},
    {.Name = "Timed", .Durings = {3, 0, 1}},
    {.Name = "Slow", .Durings = {3, 3}},
    {.Name = "Back", .Prev = "A", .EnableReturn = true, .Durings = {1}},
};

class CharacterPlayer : public testing::Test {
protected:
    // Tests also call this by hand to start over in mid-test: it loads the same file into the same
    // Player again and puts the recording handler back.
    void SetUp() override
    {
        ASSERT_TRUE(LoadBytes(Player, Builder.Build(Gestures)));
        Player.OnNotify = [this](TObject*, int Code) {
            // Step notifications are left out, so the expected strings hold just the codes that
            // mark an event, such as n1 at a gesture's end and n3 at a boundary stop.
            if (Code != CharNotifyStep) Notes << QStringLiteral("n%1").arg(Code);
        };
    }

    // What the player shows: the gesture's name, the frame's number and "<" while it returns.
    QString Shown() const
    {
        const TGesture* g = Player.CurrentGesture();
        // A dash stands for no gesture, or for a gesture without a drawing, so the pointers below
        // are safe to follow.
        if (!g || !g->FDrawing) return QStringLiteral("-");
        return g->GestureName + QString::number(g->FDrawing->FIndex) + (g->FReturning ? QStringLiteral("<") : QString());
    }
    // N ticks: what is shown after each, with the notifications of that tick before it.
    std::string Ticks(int N)
    {
        QStringList out;
        for (int i = 0; i < N; ++i) {
            // Emptied before the tick, so codes noted earlier, for instance by a Play() call,
            // don't show up in this tick's output.
            Notes.clear();
            Player.DoAction();
            // Notes add words without adding ticks: four ticks of "A" give the five words "A1 A2
            // n1 RestPose1 RestPose1", where n1 and the first RestPose1 belong to tick 3.
            out << Notes;
            out << Shown();
        }
        return out.join(QLatin1Char(' ')).toStdString();
    }

    TCharacterBuilder Builder;
    TDibCharacter Player;
    // Codes noted since the last clearing, each written as "n" and its number.
    QStringList Notes;
};

struct TSequence {
    const char* What;
    // Makes the requests before the first tick; nothing more is asked of the player while the
    // ticks run.
    std::function<void(TDibCharacter&)> Do;
    int Ticks;
    const char* Expected;
};

TEST_F(CharacterPlayer, QueueInterruptAndChainSequences)
{
    // The tick that reaches the end of a gesture already shows what follows. "A" has three frames,
    // yet A3 never appears going forward: tick 1 shows A1, tick 2 A2, and tick 3 notes n1 and
    // shows the rest pose.
    const TSequence cases[] = {
        {"a once gesture plays and rests", [](TDibCharacter& p) { p.Play("A", false); }, 4,
         "A1 A2 n1 RestPose1 RestPose1"},
        {"a returnable gesture plays back to its first frame", [](TDibCharacter& p) { p.Play("B", false); }, 7,
         "B1 B2 n1 B3< B3< B2< RestPose1 RestPose1"},
        {"waiting names play one after another without return", [](TDibCharacter& p) {
             // C starts at once because nothing else plays; the two requests with true wait. Tick
             // 2 ends C and already shows A1, and tick 3 is A's own first tick, so A1 appears
             // twice. B1 doubles in the same way.
             p.Play("C", false);
             p.Play("A", true);
             p.Play("B", true);
         }, 6, "C1 n1 A1 A1 A2 n1 B1 B1"},
        {"RestPose entries ahead of a name are dropped", [](TDibCharacter& p) {
             // The second spelling shows that the rest pose is recognised in either case. Neither
             // entry takes up a tick: A1 follows directly on C's n1.
             p.Play("C", false);
             p.Play("RestPose", true);
             p.Play("restpose", true);
             p.Play("A", true);
         }, 3, "C1 n1 A1 A1"},
        {"two RestPose entries play the rest gesture once", [](TDibCharacter& p) {
             // With no other name behind them the rest entries do count, but they give one rest
             // gesture and no further n1.
             p.Play("C", false);
             p.Play("RestPose", true);
             p.Play("RestPose", true);
         }, 3, "C1 n1 RestPose1 RestPose1"},
        {"a lead-in plays first and chains to the gesture", [](TDibCharacter& p) { p.Play("X", false); }, 4,
         "In1 n1 X1 n1 RestPose1 RestPose1"},
        {"a gesture chained to itself without return rests", [](TDibCharacter& p) { p.Play("Self", false); }, 3,
         "Self1 n1 RestPose1 RestPose1"},
        {"a gesture chained to itself with return repeats", [](TDibCharacter& p) { p.Play("SelfR", false); }, 6,
         "SelfR1 n1 SelfR2< SelfR2< SelfR1 SelfR1 n1 SelfR2<"},
        {"a cycle of lead-ins starts once around", [](TDibCharacter& p) { p.Play("P", false); }, 2,
         "n1 RestPose1 RestPose1"},
        {"a lead-in that returns plays its lead-in backwards", [](TDibCharacter& p) {
             // Back can return, so the request for C doesn't cut it off: its lead-in A runs
             // backwards first, as A3< and A2<. C1 then takes the tick where A1 would have come,
             // and no n1 is noted for the return.
             p.ForcePlay("A");
             p.ForcePlay("Back");
             p.Play("C", false);
         }, 5, "A3< A2< C1 C1 n1 RestPose1"},
        {"an unknown name leaves the player inactive", [](TDibCharacter& p) { p.Play("Nobody", false); }, 2,
         "RestPose1 RestPose1"},
    };
    for (const TSequence& c : cases) {
        // Without the reload a case would inherit the previous one's state; SelfR, for one, is
        // still repeating when its ticks are over.
        SetUp();
        c.Do(Player);
        EXPECT_EQ(Ticks(c.Ticks), c.Expected) << c.What;
    }
}

// A returnable gesture whose lead-in the file lacks (here the rest pose it starts from, in a file
// without one) cannot play back: it ends once, and the character stays where its frames took it.
TEST_F(CharacterPlayer, AGestureWhoseLeadInIsMissingEndsOnce)
{
    const std::vector<TGestureSpec> hop = {
        {.Name = "Hop", .Prev = "RestPose", .EnableReturn = true, .Durings = {1, 1}, .Dx = 10}};
    TDibCharacter player;
    ASSERT_TRUE(LoadBytes(player, Builder.Build(hop)));
    int ended = 0;
    // The comparison counts as 1 or 0, so other codes leave the count alone.
    player.OnNotify = [&ended](TObject*, int Code) { ended += Code == CharNotifyEnded; };
    // Far beyond the walk, so that the boundary can't be what stops the character.
    player.SetBoundary(1000);
    player.SetXPos(100);
    player.DoAction(); // resting, without a rest gesture
    player.Play(QStringLiteral("Hop"), false);
    ASSERT_EQ(player.CurrentCommand(), u"Hop");
    // One tick for each of Hop's two frames; together they move the character by Dx, from 100 to
    // 110.
    for (int i = 0; i < 2; ++i) player.DoAction();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(player.XPos(), 110);
    // Enough extra ticks to reveal a repeated end or a position that still drifts.
    for (int i = 0; i < 40; ++i) player.DoAction();
    EXPECT_EQ(ended, 1) << "the end is announced once";
    EXPECT_EQ(player.XPos(), 110);
    EXPECT_FALSE(player.Playing());
    // The next request plays at once.
    player.Play(QStringLiteral("Hop"), false);
    EXPECT_EQ(player.CurrentCommand(), u"Hop");
}

TEST_F(CharacterPlayer, WaitingForTheSameNameInAnotherCaseDoesNothing)
{
    Player.Play(QStringLiteral("A"), false);
    Player.Play(QStringLiteral("a"), true);
    // The waiting request "a" matches the playing "A" and is dropped rather than queued.
    EXPECT_TRUE(Player.Commands().isEmpty());
    EXPECT_EQ(Player.CurrentCommand(), u"A");
    // Counted from 0 in the order of Gestures, where RestPose is 0 and A is 1.
    EXPECT_EQ(Player.CurrentCommandIdx(), 1);
}

TEST_F(CharacterPlayer, AGestureStartedWhenAnotherEndsKeepsPlaying)
{
    // This replaces the recording handler, so the string below has no codes. ForcePlay() runs
    // inside DoAction() here: once the handler returns, the player must not put the rest pose over
    // the new gesture. The test for A keeps C from restarting itself at its own end.
    Player.OnNotify = [this](TObject*, int Code) {
        if (Code == CharNotifyEnded && Player.CurrentCommand() == u"A") Player.ForcePlay(QStringLiteral("C"));
    };
    Player.Play(QStringLiteral("A"), false);
    EXPECT_EQ(Ticks(5), "A1 A2 C1 C1 RestPose1");
}

TEST_F(CharacterPlayer, NotReturnableStartsAtOnce)
{
    // B allows a return, so by default the request for A would first play B backwards; with
    // returns switched off A1 comes on the very next tick.
    Player.SetReturnable(false);
    Player.Play(QStringLiteral("B"), false);
    Ticks(1);
    Player.Play(QStringLiteral("A"), false);
    EXPECT_EQ(Ticks(2), "A1 A2");
}

TEST_F(CharacterPlayer, FrameTimingPingPongAndMinimumSpeed)
{
    Player.ForcePlay(QStringLiteral("Timed"));
    // The durations are 3, 0 and 1: the first frame holds for three ticks, and the zero still
    // gives the second frame one tick.
    EXPECT_EQ(Ticks(5), "Timed1 Timed1 Timed1 Timed2 n1 RestPose1");
    SetUp();
    Player.SetMinimumSpeed(true);
    Player.ForcePlay(QStringLiteral("Timed"));
    // Minimum speed cuts the three ticks of the first frame to one.
    EXPECT_EQ(Ticks(3), "Timed1 Timed2 n1 RestPose1");
    SetUp();
    Player.ForcePlay(QStringLiteral("Ping"));
    // The gesture swings back and forth without ending, so there is no n1, and the frame at each
    // turn is shown twice.
    EXPECT_EQ(Ticks(8), "Ping1 Ping2 Ping3 Ping3 Ping2 Ping1 Ping1 Ping2");
}

TEST_F(CharacterPlayer, AWalkStopsAtItsBoundary)
{
    struct Case {
        float X;
        int Boundary;
        float StopsAt;
    };
    // Walk moves 20 at a time. From 290 a step would lead to 310, past 300, so it isn't taken.
    // From 200 and 100 whole steps land exactly on 300, which is still allowed.
    for (const Case& c : {Case{290, 300, 290}, Case{200, 300, 300}, Case{100, 300, 300}}) {
        SetUp();
        Player.SetXPos(c.X);
        Player.SetBoundary(c.Boundary);
        Player.ForcePlay(QStringLiteral("Walk"));
        for (int i = 0; i < 20; ++i) Player.DoAction();
        EXPECT_EQ(Player.XPos(), c.StopsAt) << c.X;
        EXPECT_TRUE(Notes.isEmpty() || Notes.contains(u"n3"));
        EXPECT_EQ(Player.CurrentGesture(), Player.RestGesture()) << c.X;
    }
    // The stop is announced once.
    SetUp();
    Player.SetXPos(290);
    Player.SetBoundary(300);
    Player.ForcePlay(QStringLiteral("Walk"));
    EXPECT_EQ(Ticks(3), "Walk1 n3 RestPose1 RestPose1");
    EXPECT_EQ(Player.XPos(), 290);
}

TEST_F(CharacterPlayer, PreloadedGesturesReplayAtOneTickPerFrame)
{
    // Names are split at commas and trimmed; the unknown one is skipped, which leaves a count of
    // 1.
    Player.CreatePermanetGestures(QStringLiteral(" Slow , Nobody"));
    EXPECT_EQ(Player.PermanentGestureCount(), 1);
    Player.ForcePlay(QStringLiteral("Slow"));
    EXPECT_EQ(Ticks(6), "Slow1 Slow1 Slow1 Slow2 Slow2 n1 RestPose1");
    Player.ForcePlay(QStringLiteral("Slow"));
    // The first replay above still used the file's durations of three ticks. From the second on,
    // the kept gesture spends one tick on each frame.
    EXPECT_EQ(Ticks(2), "Slow1 n1 RestPose1");
    // Read anew from the file each time, the gesture keeps its full timing.
    SetUp();
    for (int round = 0; round < 2; ++round) {
        Player.ForcePlay(QStringLiteral("Slow"));
        EXPECT_EQ(Ticks(6), "Slow1 Slow1 Slow1 Slow2 Slow2 n1 RestPose1") << round;
    }
}

TEST_F(CharacterPlayer, PreloadsFollowLeadInsAndChainsOneLevel)
{
    Player.CreatePermanetGestures(QStringLiteral("X,In,x"));
    // X brings in its lead-in In, and In chains back to X. Names already loaded, in either case,
    // aren't added again, so the count stays at two.
    EXPECT_EQ(Player.PermanentGestureCount(), 2);
    Player.CreatePermanetGestures(QStringLiteral("  "));
    // Each call replaces the earlier set, so a blank list empties it.
    EXPECT_EQ(Player.PermanentGestureCount(), 0);
}

TEST_F(CharacterPlayer, APreloadedGestureReplacedWhileItPlaysStaysAlive)
{
    Player.CreatePermanetGestures(QStringLiteral("A"));
    Player.ForcePlay(QStringLiteral("A"));
    TGesture* playing = Player.PlayingGesture();
    ASSERT_TRUE(playing && playing->Permanent);
    Player.CreatePermanetGestures(QStringLiteral("C"));
    ASSERT_EQ(Player.PlayingGesture(), playing);
    // The playing gesture leaves the preloaded set but must not be freed while the player still
    // uses it; the ticks below run on the same object.
    EXPECT_FALSE(playing->Permanent);
    EXPECT_EQ(Ticks(3), "A1 A2 n1 RestPose1");
}

TEST_F(CharacterPlayer, ScaleAndMirrorSettings)
{
    struct Case {
        float Set, X, Y;
    };
    // The scale is held between 0.01 and 5: 7 becomes 5 and 0 becomes 0.01. Y follows X because
    // scaling is proportional by default.
    for (const Case& c : {Case{7, 5, 5}, Case{0, 0.01f, 0.01f}, Case{2, 2, 2}}) {
        TDibCharacter p;
        p.SetScaleX(c.Set);
        EXPECT_FLOAT_EQ(p.ScaleX(), c.X) << c.Set;
        EXPECT_FLOAT_EQ(p.ScaleY(), c.Y) << c.Set;
    }
    TDibCharacter p;
    p.SetProportional(false);
    p.SetScaleY(3);
    EXPECT_FLOAT_EQ(p.ScaleX(), 1);
    // Switching proportional scaling back on takes X as the master: Y drops from 3 to 1.
    p.SetProportional(true);
    EXPECT_FLOAT_EQ(p.ScaleY(), 1);
    // Just the sign counts for a flip, with zero taken as positive: 0 gives 1 and -3 gives -1.
    p.SetFlipX(0);
    p.SetFlipY(-3);
    EXPECT_EQ(p.FlipX(), 1);
    EXPECT_EQ(p.FlipY(), -1);
    Player.SetScaleX(2);
    EXPECT_EQ(Player.Width(), 8);
    EXPECT_EQ(Player.Height(), 6);
}

TEST_F(CharacterPlayer, ClosedFileLoadsNoFurtherGestures)
{
    Player.Close();
    Player.Play(QStringLiteral("A"), false);
    EXPECT_FALSE(Player.Playing());
    // The rest pose was loaded before the file closed, so it can still be shown, while A would
    // have to be read from the file.
    EXPECT_EQ(Shown(), QStringLiteral("RestPose1"));
}

} // namespace
} // namespace pimoli::test
