// Posed sprites in a playing scene: timeline tables of ranges, returns, loops and intervals, the
// frame-change and end macros, poses, located and relative items, the frame commands, drawing of
// frames outside the picture, free moves, bounces, trips, and the stored form byte for byte.
#include "MotionTestUtil.h"
#include "SpriteFixture.h"

#include "objects/motion/SpriteEx.h"
#include "objects/widgets/DrawObj.h"
#include "scripting/FormulaRandom.h"

#include <string>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// One timeline item in the field order of the "Item" text: frame, interval, x, y. The angle and
// scales that the text can also hold are left out here, so they read as 0, 1 and 1; a test that
// needs others writes its Item text itself.
struct TItem {
    int Frame, Interval;
    float X, Y;
};

// Builds sprites through the same key and value text that a stored record uses, then leaves the
// playing to the scene fixture. Play() already shows the first item of the range, so the first
// Step() normally brings the second one. Expected strings in the tests count from after that first
// step.
class SpriteExPlay : public SpriteScene {
protected:
    // A posed sprite on a sheet of Frames 10 x 10 cells, with these items and settings.
    TXQObjSpriteEx* Posed(int Frames, std::initializer_list<TItem> Items,
                          std::initializer_list<std::pair<const char*, const char*>> Settings, float X = 0, float Y = 0)
    {
        auto* s = Place<TXQObjSpriteEx>(Picture(MakeSheet(Frames, 10, 10)), QStringLiteral("Posed"), X, Y);
        for (const TItem& i : Items)
            s->SetPropText(QStringLiteral("Item"), QStringLiteral("%1,%2,%3,%4,").arg(i.Frame).arg(i.Interval).arg(i.X).arg(i.Y));
        // MaxItems is the stored count and has to agree with the Item lines added above; an empty
        // list therefore sets it to 0, and a test that adds items afterwards must write it again.
        s->SetPropText(QStringLiteral("MaxItems"), QString::number(Items.size()));
        // Settings go in last and in the order given, so StartFrame, EndFrame and the rest are
        // read with the timeline in place, and a caller can still overwrite them later with
        // SetPropText.
        for (const auto& [key, value] : Settings) s->SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
        return s;
    }
    // Four items showing frames 1..4, one frame each, all at (0, 0).
    TXQObjSpriteEx* Four(std::initializer_list<std::pair<const char*, const char*>> Settings)
    {
        // Frame number and item number are the same here, and with all items in one place only the
        // order of items can differ between cases.
        return Posed(4, {{1, 1, 0, 0}, {2, 1, 0, 0}, {3, 1, 0, 0}, {4, 1, 0, 0}}, Settings);
    }
    // Steps the scene one frame at a time and notes the current item after each step, separated by
    // spaces. The item shown before the call is not in the result: a range 1..4 just started gives
    // "2 3 4" for three steps.
    std::string Items(TXQObjSpriteEx* S, int Steps)
    {
        std::string out;
        for (int i = 0; i < Steps; ++i) {
            Step();
            out += (out.empty() ? "" : " ") + std::to_string(S->ItemIndex());
        }
        return out;
    }
};

} // namespace

// Plays each range on the same four items and compares the whole run of item numbers, then whether
// the sprite is still active and how often its end macro ran.
TEST_F(SpriteExPlay, TimelineTables)
{
    // With Return 1 a loop is the way out and back, and both turning items show twice: 1 2 3 4 4 3
    // 2 1 is eight frames. Two such loops are sixteen frames, the first of them shown at play
    // start, so the sixteenth step is the one that ends the play and rests on item 1.
    struct Case {
        const char* What;
        const char *From, *To, *Return, *Loops;
        int Steps;
        const char* Expected; // the current item after each step (item 1.. at play start)
        bool ActiveAfter;
        int Ends;
    };
    // The range 1..9 on four items stays on item 4: it neither wraps nor ends, so the sprite
    // remains active and raises no event. A start above the end, as in 4..1, plays downwards and
    // wraps back to 4.
    const Case cases[] = {
        {"1..4 wraps", "1", "4", "0", "0", 6, "2 3 4 1 2 3", true, 0},
        {"1..4 back and forth, turning items twice", "1", "4", "1", "0", 9, "2 3 4 4 3 2 1 1 2", true, 0},
        {"twice out and back", "1", "4", "1", "2", 16, "2 3 4 4 3 2 1 1 2 3 4 4 3 2 1 1", false, 1},
        {"twice, then rests on the last", "1", "4", "0", "2", 9, "2 3 4 1 2 3 4 4 4", false, 1},
        {"backwards 4..1", "4", "1", "0", "0", 5, "3 2 1 4 3", true, 0},
        {"one item, three loops", "2", "2", "0", "3", 4, "2 2 2 2", false, 1},
        {"range beyond the items", "1", "9", "0", "0", 5, "2 3 4 4 4", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TXQObjSpriteEx* s = Four({{"StartFrame", c.From}, {"EndFrame", c.To}, {"Return", c.Return}, {"LoopCount", c.Loops}});
        // One event for each run of the end macro, so the number of events taken below is the
        // number of ends. In the case that rests on the last item the end comes at step 8, and
        // step 9 must not add another.
        Macro(s->macroOnEnd, "RaiseEvent THIS 3, 0");
        Play();
        EXPECT_EQ(Items(s, c.Steps), c.Expected);
        EXPECT_EQ(s->Active(), c.ActiveAfter);
        EXPECT_EQ(int(TakeEvents().size()), c.Ends);
        Reset();
    }
}

// The frame at play start counts towards the first interval. Item 1 (interval 2) has one step
// left, giving "5"; item 2 (interval 0) still gets one frame, "3"; item 3 gives "6 6 6"; after the
// wrap item 1 has its full "5 5".
TEST_F(SpriteExPlay, IntervalsHoldItemsAndPickTheFrame)
{
    // Intervals 2, 0, 3: an item stays its interval, at least one frame.
    TXQObjSpriteEx* s = Posed(6, {{5, 2, 0, 0}, {3, 0, 0, 0}, {6, 3, 0, 0}}, {{"EndFrame", "3"}, {"Return", "0"}});
    Play();
    std::string frames;
    for (int i = 0; i < 8; ++i) {
        Step();
        frames += std::to_string(s->Frame()) + " ";
    }
    EXPECT_EQ(frames, "5 3 6 6 6 5 5 3 ");
}

// Checks when the frame-change macro runs and what it sees, first from stepping and then from
// writing the item number through property 130.
TEST_F(SpriteExPlay, FrameChangeMacroComesBeforeTheItem)
{
    TXQObjSpriteEx* s = Posed(4, {{1, 1, 0, 0}, {2, 1, 30, 0}, {3, 1, 60, 0}}, {{"EndFrame", "3"}, {"Return", "0"}});
    // The macro sees the position of the item before.
    Macro(s->macroOnUser, "RaiseEvent THIS $OldFrame * 100 + $NewFrame, THIS.XPos");
    Play();
    EXPECT_EQ(s->ItemIndex(), 1);
    Step(3);
    // Each pair is old item * 100 + new item, then XPos. For 1 to 2 that is 102 with x still 0,
    // for 2 to 3 it is 203 with x 30, and the wrap from 3 to 1 gives 301 with x 60. If the item
    // were applied first, the positions would be 30, 60 and 0.
    EXPECT_EQ(TakeEvents(), (TEvents{{102, 0}, {203, 30}, {301, 60}}));
    struct Case {
        int Write, Now;
        bool Event;
    };
    // The cases build on each other, starting on item 1. Writes are held within 1..3, and the
    // event depends on the held value: 0 and -5 become 1, which is no change, 9 becomes 3 and
    // raises one, and the following 3 changes nothing.
    for (const Case& c : {Case{1, 1, false}, Case{0, 1, false}, Case{-5, 1, false}, Case{9, 3, true}, Case{3, 3, false}}) {
        s->SetValue(130, c.Write, QString(), nullptr);
        EXPECT_EQ(s->ItemIndex(), c.Now) << c.Write;
        EXPECT_EQ(TakeEvents().size(), c.Event ? 1u : 0u) << c.Write;
    }
}

// Plays one timeline in the four ways that Located, Relative and the mirroring allow, and compares
// the x position after each step.
TEST_F(SpriteExPlay, LocatedRelativeAndFreeItems)
{
    struct Case {
        const char* What;
        const char *Located, *Relative, *FlipX;
        const char* Xs; // after each step
    };
    // Items at x = 100, 110, 130, play 1..3 without return; the sprite starts at 0.
    const Case cases[] = {
        {"located: each item's place", "1", "0", "1", "110 130 100 110"},
        // The first item's step (0) is taken at play start, then steps 10, 20, 0, 10.
        {"relative: walks the steps", "1", "1", "1", "10 30 30 40"},
        {"relative mirrored: walks left", "1", "1", "-1", "-10 -30 -30 -40"},
        {"not located: stays", "0", "0", "1", "0 0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The region is far wider than any of these walks, so the region test of located sprites
        // never interferes with the positions compared.
        TXQObjSpriteEx* s = Posed(4, {{1, 1, 100, 0}, {2, 1, 110, 0}, {3, 1, 130, 0}},
                                  {{"EndFrame", "3"}, {"Return", "0"}, {"Located", c.Located}, {"Relative", c.Relative},
                                   {"Region", "-1000,-1000,1000,1000"}});
        // Placed after the items: they stay where the record put them.
        s->Fx = 0;
        // A mirrored sprite takes the same relative steps with the sign of x turned: steps 10, 20,
        // 0, 10 lead to -10, -30, -30, -40.
        s->SetFlipX(QString::fromLatin1(c.FlipX).toInt());
        Play();
        std::string xs;
        for (int i = 0; i < 4; ++i) {
            Step();
            xs += (xs.empty() ? "" : " ") + std::to_string(int(s->XPos()));
        }
        EXPECT_EQ(xs, c.Xs);
        Reset();
    }
}

// The added item 5 is the only one with a transform of its own: angle 30 and scales 2 and 0.5.
// Making it the whole range means play start applies it at once, without a step.
TEST_F(SpriteExPlay, LocatedItemsCarryAngleAndScales)
{
    TXQObjSpriteEx* s = Four({{"EndFrame", "2"}});
    s->SetPropText(QStringLiteral("Item"), QStringLiteral("1,1,5,6,30.00,2.00,0.50,"));
    // The count has to grow with the item just added, and the range set afterwards replaces the
    // EndFrame 2 given above.
    s->SetPropText(QStringLiteral("MaxItems"), QStringLiteral("5"));
    s->SetPropText(QStringLiteral("StartFrame"), QStringLiteral("5"));
    s->SetPropText(QStringLiteral("EndFrame"), QStringLiteral("5"));
    Play();
    EXPECT_EQ(s->Angle(), 30);
    EXPECT_EQ(s->ScaleX(), 2);
    EXPECT_EQ(s->ScaleY(), 0.5f);
    EXPECT_EQ(s->XPos(), 5);
    s->SetLocated(false);
    // Item 1 holds angle 0, so an angle still at 30 shows that the item was changed without its
    // transform being applied.
    s->SetValue(130, 1, QString(), nullptr);
    EXPECT_EQ(s->Angle(), 30) << "an item of a sprite that is not located leaves the transform";
}

// A pose is a named set of range and options, with the text fields name, start, end, loop count,
// return and the two flips. Choosing one copies those into the sprite and starts its range; the
// name is kept only while the copied values stand.
TEST_F(SpriteExPlay, PosesSwitchTheRange)
{
    TXQObjSpriteEx* s = Four({{"EndFrame", "4"}, {"Return", "0"}});
    s->SetPropText(QStringLiteral("Pose"), QStringLiteral("Walk,1,2,0,0,0,0,"));
    s->SetPropText(QStringLiteral("Pose"), QStringLiteral("Jump,4,3,1,1,1,0,"));
    // An empty Pose text adds nothing, so two poses are left.
    s->SetPropText(QStringLiteral("Pose"), QString());
    ASSERT_EQ(s->Poses().size(), 2u);
    Play();
    // The script writes "jump" for the pose stored as "Jump": the search ignores case, and the
    // name read back is the stored one.
    RunMacroText(&Scene, s, QStringLiteral("Posed.Pose := \"jump\""));
    EXPECT_EQ(s->ItemIndex(), 4);
    EXPECT_EQ(s->FlipX(), -1);
    EXPECT_EQ(s->Pose(), QStringLiteral("Jump"));
    // Jump is 4..3 with Return and one loop. Item 4 shows at once, steps 1 to 3 bring 3, 3 and 4,
    // and step 4 ends the play on item 4.
    EXPECT_EQ(Items(s, 4), "3 3 4 4") << "back and forth once";
    EXPECT_FALSE(s->Active());
    // A name no pose has changes nothing, also not the name read back.
    s->SetPose(QStringLiteral("Swim"));
    EXPECT_EQ(s->Pose(), QStringLiteral("Jump"));
    // Setting the range or options to a new value clears the name; the same value does not.
    struct Case {
        uint16_t Id;
        double Same, Other;
    };
    // The first value of each case is Jump's own (start 4, end 3, loop count 1, return 1, flip 0),
    // the second one differs. The pose is chosen anew each round because the round before has
    // cleared the name.
    for (const Case& c : {Case{44, 4, 2}, Case{45, 3, 1}, Case{48, 1, 5}, Case{28, 1, 0}, Case{25, 0, 1}}) {
        s->SetPose(QStringLiteral("Jump"));
        s->SetValue(c.Id, c.Same, QString(), nullptr);
        EXPECT_EQ(s->Pose(), QStringLiteral("Jump")) << c.Id;
        s->SetValue(c.Id, c.Other, QString(), nullptr);
        EXPECT_TRUE(s->Pose().isEmpty()) << c.Id;
    }
}

// The frame commands replace the sprite's range and play it once: although Return is on by
// default, the play stops at the last item instead of turning back.
TEST_F(SpriteExPlay, PlayFramesCommands)
{
    struct Case {
        const char* Command;
        const char* Expected; // the item at once, then after each step
        int From, To;
    };
    const Case cases[] = {
        {"PlayFrames Posed 3, 1", "3 2 1 1", 3, 1},
        {"PlayFramesEx Posed 2, 4", "2 3 4 4", 2, 4},
        {"PlayFrames Posed 0, 4", "2 3 4 4", 2, 4}, // Start 0: the current item (2)
        {"PlayFrames Posed 4, 0", "4 3 2 1", 4, 1}, // Stop 0: item 1
        {"PlayFrames Posed 2, 99", "2 3 4 4", 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command);
        TXQObjSpriteEx* s = Four({{"EndFrame", "4"}});
        Play();
        // Item 2 is made current first, so that a start of 0, meaning the current item, can be
        // told from a start at item 1.
        s->SetValue(130, 2, QString(), nullptr);
        RunMacroText(&Scene, s, QString::fromLatin1(c.Command));
        // The command shows its first item at once, so that item is read before any step is taken.
        std::string shown = std::to_string(s->ItemIndex()) + " ";
        shown += Items(s, 3);
        EXPECT_EQ(shown, c.Expected);
        EXPECT_EQ(s->PlayFrom(), c.From);
        // PlayFrom and PlayTo hold the resolved range, not the arguments: "2, 99" on four items
        // reads back as 2 and 4, and "4, 0" as 4 and 1.
        EXPECT_EQ(s->PlayTo(), c.To);
        Reset();
    }
}

// Raising the count through property 169 creates the absent items, each with interval 1, the
// sprite's present position and its source frame, or frame 1 while the source frame is 0. Lowering
// it drops items.
TEST_F(SpriteExPlay, ItemCountFollowsMaxItems)
{
    auto* s = Place<TXQObjSpriteEx>(Picture(MakeSheet(3, 10, 10)), QStringLiteral("Posed"), 40, 60);
    s->SetValue(169, 3, QString(), nullptr);
    ASSERT_EQ(s->Items().size(), 3u);
    for (const auto& item : s->Items()) {
        EXPECT_EQ(item->fiFrame, 1);
        EXPECT_EQ(item->fiInterval, 1);
        EXPECT_EQ(item->fiX, 40);
        EXPECT_EQ(item->fiY, 60);
    }
    s->SetSourceFrame(2);
    // Only the fourth item is new here, so it alone is made with source frame 2.
    s->SetValue(169, 4, QString(), nullptr);
    EXPECT_EQ(s->Items().back()->fiFrame, 2);
    s->SetValue(169, 1, QString(), nullptr);
    EXPECT_EQ(s->Items().size(), 1u);
    // Moving the sprite moves its timeline.
    s->SetPosition(50, 50);
    EXPECT_EQ(s->Items()[0]->fiX, 50);
    EXPECT_EQ(s->Items()[0]->fiY, 50);
}

TEST_F(SpriteExPlay, FramesOutsideThePictureAreHeldInside)
{
    // Item frames 0 (from a script), 2 and 9 on a sheet of 3 frames: drawn as 1, 2 and 3.
    for (bool sheet : {true, false}) {
        SCOPED_TRACE(sheet ? "sheet" : "strip");
        auto* s = Place<TXQObjSpriteEx>(Picture(sheet ? MakeSheet(3, 10, 10) : MakeStrip(3, 10, 10)),
                                        QStringLiteral("Posed"));
        // A strip is cut into cells by MaxCount, so the size can be taken from the frame only
        // after this is set.
        s->SetPropText(QStringLiteral("MaxCount"), QStringLiteral("3"));
        for (const char* item : {"2,1,0,0,", "9,1,0,0,", "2,1,0,0,"})
            s->SetPropText(QStringLiteral("Item"), QString::fromLatin1(item));
        s->SetPropText(QStringLiteral("MaxItems"), QStringLiteral("3"));
        s->SetPropText(QStringLiteral("EndFrame"), QStringLiteral("3"));
        s->UpdateSizeFromFrame();
        Play();
        // Frame 0 is written straight into the item because an Item text with frame 0 is not
        // accepted, as the record test shows.
        s->Items()[0]->fiFrame = 0;
        s->SetValue(130, 1, QString(), nullptr);
        // Item 1 is already current, and writing the current number does nothing. Going to item 3
        // and back applies item 1 again with its changed frame.
        s->SetValue(130, 3, QString(), nullptr);
        s->SetValue(130, 1, QString(), nullptr);
        EXPECT_EQ(Render().pixel(5, 5), CellColour(0));
        EXPECT_TRUE(s->PtInObject(5, 5));
        s->SetValue(130, 2, QString(), nullptr);
        // Only drawing and hit testing hold the frame inside the picture; Frame() still gives the
        // item's own 9. CellColour counts from 0, so CellColour(2) is the third cell.
        EXPECT_EQ(s->Frame(), 9);
        EXPECT_EQ(Render().pixel(5, 5), CellColour(2));
        EXPECT_TRUE(s->PtInObject(5, 5));
        Reset();
    }
}

// With MaxCount 0 the strip is not divided: the sprite is the full 30 wide, and the pixel at x 25
// lies in the third stretch of colour, which a 10 wide cell would not reach.
TEST_F(SpriteExPlay, StripWithNoFrameCountIsOneCell)
{
    auto* s = Place<TXQObjSpriteEx>(Picture(MakeStrip(3, 10, 10)), QStringLiteral("Posed"));
    s->SetPropText(QStringLiteral("MaxCount"), QStringLiteral("0"));
    s->SetPropText(QStringLiteral("Item"), QStringLiteral("1,1,0,0,"));
    s->SetPropText(QStringLiteral("MaxItems"), QStringLiteral("1"));
    s->UpdateSizeFromFrame();
    EXPECT_EQ(s->Width(), 30);
    Play();
    Step(2);
    EXPECT_EQ(Render().pixel(25, 5), CellColour(2));
    EXPECT_TRUE(s->PtInObject(25, 5));
}

// One step of a free move: the delta is added, then the edges are tested against the region. From
// 268 the sprite goes to 271, its right edge at 321 is past 320, and DX turns to -3. It is not
// pushed back, so 271 stands until the next step. Edge code 1 is left and 2 is right.
TEST_F(SpriteExPlay, FreeMovesBounceAtTheRegion)
{
    struct Case {
        const char* What;
        const char *Dx, *Dy, *Flip;
        float X;
        float EndX, EndDx;
        int FlipX, Collides, Mask;
    };
    // Region (0, 0, 320, 200), a 50 x 10 sprite that is not located.
    const Case cases[] = {
        {"right edge", "3", "0", "0", 268, 271, -3, 1, 1, 2},
        {"right edge, mirrored", "3", "0", "1", 268, 271, -3, -1, 1, 2},
        {"inside", "3", "0", "0", 100, 103, 3, 1, 0, 0},
        {"left edge", "-3", "0", "0", 2, -1, 3, 1, 1, 1},
        {"no delta: no test", "0", "0", "0", 300, 300, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto* s = Place<TXQObjSpriteEx>(Picture(MakeStrip(1, 50, 10)), QStringLiteral("Posed"), c.X, 50);
        for (auto [k, v] : {std::pair{"DX", c.Dx}, {"DY", c.Dy}, {"Flip", c.Flip}, {"Located", "0"}})
            s->SetPropText(QString::fromLatin1(k), QString::fromLatin1(v));
        Macro(s->macroOnCollide, "RaiseEvent THIS 6, $CollidedEdge");
        Play();
        Step();
        EXPECT_EQ(s->XPos(), c.EndX);
        EXPECT_EQ(s->Dx(), c.EndDx);
        EXPECT_EQ(s->FlipX(), c.FlipX);
        const TEvents events = TakeEvents();
        ASSERT_EQ(int(events.size()), c.Collides);
        // The event count was asserted just above, so back() is reached only when there is an
        // event to read.
        if (c.Collides) {
            EXPECT_EQ(events.back().second, c.Mask);
        }
        Reset();
    }
}

// Runs the same relative walker twice, with and without a delta. The region test reports the hit
// in both, but only a sprite that is Moving reacts by turning round.
TEST_F(SpriteExPlay, RegionTestOfLocatedSprites)
{
    // A located relative walker that leaves its region turns round (it is Moving: it has a delta).
    TXQObjSpriteEx* s = Posed(2, {{1, 1, 0, 0}, {2, 1, 40, 0}}, {{"EndFrame", "2"}, {"Return", "0"}, {"Relative", "1"},
                                                               {"Region", "0,0,100,200"}, {"DX", "1"}});
    Macro(s->macroOnCollide, "RaiseEvent THIS 6, $CollidedEdge");
    Play();
    Step(6);
    const TEvents hits = TakeEvents();
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].second, 2) << "the right edge";
    EXPECT_TRUE(s->XPos() <= 100);
    // Not Moving (no delta, no auto-move): OnCollide, but no turn.
    Reset();
    // The steps alternate 40 and 0, so x goes 40, 40, 80, 80, 120, 120. At 120 the sprite is
    // outside the region that ends at 100, and it stays there because nothing turns it.
    s = Posed(2, {{1, 1, 0, 0}, {2, 1, 40, 0}}, {{"EndFrame", "2"}, {"Return", "0"}, {"Relative", "1"},
                                                {"Region", "0,0,100,200"}});
    Macro(s->macroOnCollide, "RaiseEvent THIS 6, $CollidedEdge");
    Play();
    Step(6);
    EXPECT_FALSE(TakeEvents().empty());
    EXPECT_GT(s->XPos(), 100) << "it walks on";
    EXPECT_FALSE(s->Inverse());
}

// Follows one sprite through its kinds of motion: delta, trip by MoveTo, wavy trip and path walk.
// The parts depend on each other, since each trip starts where the sprite was left.
TEST_F(SpriteExPlay, MovingSwitchAndTrips)
{
    auto* s = Place<TXQObjSpriteEx>(Picture(MakeStrip(1, 10, 10)), QStringLiteral("Posed"), 0, 0);
    s->SetPropText(QStringLiteral("Located"), QStringLiteral("0"));
    s->SetPropText(QStringLiteral("DX"), QStringLiteral("2"));
    Play();
    EXPECT_TRUE(s->Moving());
    // Switching Moving off clears the delta itself, so switching it on again has nothing to
    // resume.
    s->SetMoving(false);
    s->SetMoving(true);
    const float x = s->XPos();
    Step();
    EXPECT_EQ(s->XPos(), x) << "the delta is gone";

    // A trip by script: a straight path, one point a frame; at the end OnMove with the end flag.
    Macro(s->macroOnMove, "RaiseEvent THIS 2, $EndPath");
    // This macro is set during play, while the other tests set theirs before Play(), so the macros
    // are analysed again by an explicit call.
    s->AnalyzeMacros();
    RunMacroText(&Scene, s, QStringLiteral("MoveTo Posed 0, 9"));
    EXPECT_TRUE(s->AutoMoving());
    Step(5);
    EXPECT_EQ(s->YPos(), 9);
    EXPECT_FALSE(s->AutoMoving());
    EXPECT_EQ(TakeEvents().back(), (std::pair<int, int>{2, 1}));
    // A wavy trip with step 1 has a point per unit of distance.
    s->SetTurbulent(true);
    s->SetStep(1);
    s->MoveTo(0, 49);
    // From (0, 9) to (0, 49) is a distance of 40; with step 1 that makes 40 points and one more
    // for the start.
    EXPECT_EQ(s->PathObject()->MaxPoint(), 41);
    // PathTo walks the same path with the base's walk.
    s->SetTurbulent(false);
    // No step was taken since the wavy trip was set, so the sprite is still at (0, 9) and this
    // path replaces that trip. It is 20 units long, and 25 steps are enough to reach its end.
    RunMacroText(&Scene, s, QStringLiteral("PathTo Posed 20, 9"));
    EXPECT_TRUE(s->PathMoving());
    Step(25);
    EXPECT_EQ(s->XPos(), 20);
    EXPECT_EQ(s->YPos(), 9);
    EXPECT_EQ(Scene.GraphX, 20);
}

TEST_F(SpriteExPlay, AutoMoveWandersAndRetargetsOnPositionSets)
{
    // Wandering draws its targets from the random generator; a fixed seed makes the same trips in
    // each run.
    RandSeed(7);
    auto* s = Place<TXQObjSpriteEx>(Picture(MakeStrip(1, 10, 10)), QStringLiteral("Posed"), 0, 0);
    s->SetPropText(QStringLiteral("Located"), QStringLiteral("0"));
    s->SetPropText(QStringLiteral("AutoMove"), QStringLiteral("1"));
    s->SetPropText(QStringLiteral("Region"), QStringLiteral("100,100,200,150"));
    Play();
    EXPECT_TRUE(s->AutoMoving()) << "a trip starts at play start";
    // The sprite starts at (0, 0), outside its region, so it first needs time to walk in. The
    // bounds tested allow one unit beyond 100 and 200.
    Step(400);
    EXPECT_TRUE(s->Moving());
    EXPECT_GE(s->XPos(), 99);
    EXPECT_LE(s->XPos(), 201);
    // Setting XPos from a script starts a new trip from the new position.
    s->SetValue(5, 150, QString(), nullptr);
    EXPECT_EQ(s->PathObject()->GetPoint(0).x(), 150);
    EXPECT_EQ(s->PathObject()->Index(), 0);
    s->SetMoving(false);
    EXPECT_FALSE(s->AutoMoving());
    // Unlike a delta, which is lost when Moving is switched off, an automatic trip is started
    // again.
    s->SetMoving(true);
    EXPECT_TRUE(s->AutoMoving()) << "the trip resumes";
}

TEST_F(SpriteExPlay, AutoMoveSetsItselfBesideAnObjectItHitsAndHeadsBack)
{
    // A wandering sprite on its way towards a wall is told of the hit (as the collision test
    // after a move tells it): it runs OnCollide, stands beside the wall on the side it came from,
    // and its next trip stays on that side of the region.
    struct Case {
        const char* What;
        float FromX, ToX;
        TCollideEdge Edge;  // the sprite's edge that met the wall
        int EdgeCode;       // as OnCollide sees it
        float PlacedX;      // beside the wall: 80 - 10 on its left, 80 + 20 on its right
        float MinX, MaxX;   // where the new trip may end
    };
    const Case cases[] = {
        {"heading right", 20, 200, TCollideEdge::ceRight, 2, 70, 0, 70},
        {"heading left", 200, 20, TCollideEdge::ceLeft, 1, 100, 100, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The new trip's end is drawn at random, so the seed is set for each case and not once for
        // the test.
        RandSeed(11);
        auto* wall = Place<TXQObjDraw>(Picture(MakeStrip(1, 20, 200)), QStringLiteral("Wall"), 80, 0);
        wall->SetCollision(true);
        TXQObjSpriteEx* s =
            Posed(1, {{1, 1, 0, 0}}, {{"Located", "0"}, {"AutoMove", "1"}, {"Region", "0,0,300,150"}}, c.FromX, 50);
        s->SetCollision(true);
        Macro(s->macroOnCollide, "RaiseEvent THIS 6, $CollidedEdge");
        Play();
        // Replaces the random trip from play start with a level one towards the wall, so the side
        // the sprite comes from is known.
        s->MoveTo(c.ToX, 50);
        // Five steps at the default step of 3 cover about 15 units, which leaves the sprite short
        // of the wall from either side. The hit comes from the call below alone, and exactly one
        // event is expected.
        Step(5);
        TCollideEdges edges;
        edges.Include(c.Edge);
        s->CollideAction(wall, edges);
        EXPECT_EQ(TakeEvents(), (TEvents{{6, c.EdgeCode}}));
        EXPECT_FLOAT_EQ(s->XPos(), c.PlacedX);
        EXPECT_GE(s->YPos(), 0);
        EXPECT_LE(s->YPos(), 150);
        ASSERT_TRUE(s->AutoMoving());
        TXQPathObject* trip = s->PathObject();
        EXPECT_EQ(trip->Index(), 0);
        EXPECT_EQ(trip->GetPoint(0).x(), c.PlacedX) << "the new trip starts beside the wall";
        const float endX = float(trip->GetPoint(trip->MaxPoint() - 1).x());
        EXPECT_GE(endX, c.MinX);
        EXPECT_LE(endX, c.MaxX);
        // Walking that trip, it stays on its side of the wall.
        while (s->AutoMoving() && trip->Index() < trip->MaxPoint() - 1) {
            Step();
            EXPECT_GE(s->XPos(), std::min(c.MinX, c.PlacedX));
            EXPECT_LE(s->XPos(), std::max(c.MaxX, c.PlacedX));
        }
        Reset();
    }
}

// Checks the ids and order of the sprite's own properties, then writes values by id and reads back
// what the setters keep.
TEST_F(SpriteExPlay, ScriptPropertiesAndSetters)
{
    TXQObjSpriteEx fresh;
    std::vector<int> own;
    for (const TPropertyListItem& p : OwnProps(fresh)) own.push_back(p.Id);
    EXPECT_EQ(own, (std::vector<int>{43, 44, 45, 48, 49, 19, 20, 21, 22, 23, 24, 25, 28, 130, 191, 125, 216, 217, 365,
                                     355, 356, 83, 357, 251, 193, 360, 361, 364, 411, 421}));
    // Owns the sprites handed out by the function below, which returns bare pointers; they must
    // outlive the ExpectValues call.
    std::vector<std::unique_ptr<TXQObjSpriteEx>> made;
    ExpectValues(
        [&made] {
            made.push_back(std::make_unique<TXQObjSpriteEx>());
            // Six items give the item numbers an upper limit, so 9 reads back as 6 for properties
            // 44 and 130.
            made.back()->SetMaxItems(6);
            return made.back().get();
        },
        {{19, 1.5, 1.5}, {24, 90, 90}, {25, 2, 1}, {28, 0, 0}, {43, 7, 7}, {44, -2, 1}, {44, 9, 6}, {45, 3.5, 4},
         {48, -3, 0}, {49, 1, 1}, {130, 9, 6}, {169, 2, 2}, {191, 1, 1}, {193, 1, 1}, {216, 9, 5}, {217, 0, 0.01f},
         {230, 0, 0}, {251, 0, 1}, {251, 60, 50}, {355, 0.25, 0.25}, {357, 1, 1}, {360, 1, 2}, {361, 1, 2},
         {361, 4, 4}, {365, 1, 1}, {411, 1, 1}, {421, 3, 3}});
    double v = 0;
    QString text;
    TObject* o = nullptr;
    // Property 83 holds text, so its kind is checked by itself and it is absent from the table of
    // numbers.
    EXPECT_EQ(fresh.GetValue(83, v, text, o), TXQObjBase::vkString);
}

TEST_F(SpriteExPlay, RecordRoundTripsByteForByte)
{
    TXQObjSpriteEx fresh;
    const QString freshText = fresh.GetPropText();
    EXPECT_EQ(fresh.Style(), 26);
    EXPECT_EQ(fresh.macroUserName, QStringLiteral("OnFrameChange"));
    // The text starts with the base's keys; cutting after the return in front of "Angle:" leaves
    // the part compared here, whose keys must come in this exact order.
    EXPECT_EQ(freshText.mid(freshText.indexOf(QStringLiteral("\rAngle:")) + 1),
              QStringLiteral("Angle:0.00\rCenterX:0.50\rCenterY:0.50\rScaleX:1.00\rScaleY:1.00\rProportional:0\r"
                             "TransChilds:0\rDX:0.00\rDY:0.00\rRegion:0.00,0.00,320.00,200.00\rFlip:0\rReturn:1\r"
                             "MaxCount:1\rMaxItems:0\rLocated:1\rStartFrame:1\rEndFrame:1\rLoopCount:0\rAutoDie:0\r"
                             "Relative:0\rAutoMove:0\rStep:3\rTurbulent:0\rFreq:3.00\rAmplify:5.00\rSourceFrame:0\r"));

    const int sheet = Picture(MakeSheet(4, 20, 16));
    TXQObjSpriteEx s;
    s.SetParent(&Scene);
    s.SetObjName(QStringLiteral("Posed"));
    s.SetID(int16_t(sheet));
    Scene.AssignDibToObject(&s, sheet);
    // Feeds in short and odd values to fix how they are read. A missing region part becomes 0, and
    // Freq and Amplify are raised to 2. Items with fewer than four fields or with frame 0 are
    // dropped, and an interval "x" reads as 0. A pose cut short gets loop count 0 and return 1,
    // but a loop count "x" reads as 1.
    for (auto [k, v] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Angle", "12.5"}, {"CenterX", "0.25"}, {"ScaleY", "1.5"}, {"Proportional", "1"}, {"DX", "2"},
             {"Region", "1,2,3"}, {"Flip", "1"}, {"Return", "0"}, {"MaxCount", "4"}, {"MaxItems", "2"}, {"Located", "0"},
             {"StartFrame", "2"}, {"EndFrame", "1"}, {"LoopCount", "3"}, {"AutoDie", "1"}, {"Relative", "1"},
             {"AutoMove", "1"}, {"Step", "0"}, {"Turbulent", "1"}, {"Freq", "1"}, {"Amplify", "0.5"},
             {"SourceFrame", "2"}, {"Item", "3,2,100,50.5,"}, {"Item", "1,1,0"}, {"Item", "0,1,0,0,"},
             {"Item", "4,x,1,2,45,0.5"}, {"Pose", "Walk,1,2"}, {"Pose", "Jump,2,1,x,0,1,1,"}, {"AlphaSens", "0"}})
        s.SetPropText(QString::fromLatin1(k), QString::fromLatin1(v));
    const QString text = s.GetPropText();
    EXPECT_TRUE(text.endsWith(QStringLiteral(
        "Region:1.00,2.00,3.00,0.00\rFlip:1\rReturn:0\rMaxCount:4\rMaxItems:2\rLocated:0\rStartFrame:2\rEndFrame:1\r"
        "LoopCount:3\rAutoDie:1\rRelative:1\rAutoMove:1\rStep:0\rTurbulent:1\rFreq:2.00\rAmplify:2.00\rSourceFrame:2\r"
        "Item:3,2,100.00,50.50,0.00,1.00,1.00,\rItem:4,0,1.00,2.00,45.00,0.50,1.00,\r"
        "Pose:Walk,1,2,0,1,0,0,\rPose:Jump,2,1,1,0,1,1,\r")))
        << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("AlphaSens")));
    const QByteArray bytes = RecordOf(s);
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Style(), 26);
    // Writing the object that was read must give the same bytes again, so reading may not change
    // or lose a stored value.
    EXPECT_EQ(RecordOf(*back), bytes);
    auto* read = static_cast<TXQObjSpriteEx*>(back.get());
    EXPECT_EQ(read->Frame(), 2) << "the source frame is shown after reading";
    EXPECT_EQ(read->Width(), 20);
}

TEST_F(SpriteExPlay, CopiesTakeTimelineAndPoses)
{
    TXQObjSpriteEx* s = Four({{"EndFrame", "4"}, {"Angle", "30"}, {"Relative", "1"}});
    s->SetPropText(QStringLiteral("Pose"), QStringLiteral("Walk,1,2,0,0,0,0,"));
    Play();
    // Brings the original to item 3, so that the copy's item 1 shows a fresh start of the range
    // and not the original's place in it.
    Step(2);
    auto* copy = dynamic_cast<TXQObjSpriteEx*>(Scene.NewFrom(s));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Items().size(), 4u);
    EXPECT_EQ(copy->Poses().size(), 1u);
    EXPECT_TRUE(copy->RelativePos());
    EXPECT_EQ(copy->ItemIndex(), 1) << "an active copy starts its range";
    EXPECT_EQ(copy->Angle(), 0) << "the angle is not copied";
    EXPECT_EQ(copy->ObjName(), QStringLiteral("Posed_copy"));
    s->Items()[0]->fiFrame = 3;
    EXPECT_EQ(copy->Items()[0]->fiFrame, 1) << "a deep copy";
}

TEST_F(SpriteExPlay, SceneRoundTrip)
{
    TXQObjSpriteEx* s = Four({{"EndFrame", "4"}, {"LoopCount", "2"}});
    s->SetPropText(QStringLiteral("Pose"), QStringLiteral("Walk,1,2,0,0,0,0,"));
    // Saves the scene, loads it into a second one and saves that again. Equal bytes cover the
    // whole record; the checks after it make sure that the sprite was really built with its
    // timeline.
    const QByteArray bytes = SceneBytes(Scene);
    TXQScene back;
    ASSERT_TRUE(LoadScene(back, bytes));
    EXPECT_EQ(SceneBytes(back), bytes);
    auto* read = dynamic_cast<TXQObjSpriteEx*>(back.GetObjectName(QStringLiteral("Posed")));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Items().size(), 4u);
    EXPECT_EQ(read->MaxFrames(), 4);
}

// In Qt's chained arg() calls a "%1" inside an inserted text is taken for a placeholder by the
// next call. Writing a pose must therefore not let its name pass through later replacements, or
// the numbers would land in the name.
TEST_F(SpriteExPlay, PoseNamesWithPercentSignsSurviveASavedScene)
{
    const QString names[] = {QStringLiteral("%1"), QStringLiteral("a%2b"), QStringLiteral("%7%1"), QStringLiteral("100%")};
    const int sheet = Picture(MakeSheet(4, 10, 10));
    // The name is joined with + and not inserted by arg(), so the test text itself keeps its
    // percent signs.
    for (int i = 0; i < 4; ++i)
        Place<TXQObjSpriteEx>(sheet, QStringLiteral("P%1").arg(i))
            ->SetPropText(QStringLiteral("Pose"), names[i] + QStringLiteral(",2,3,4,1,0,1,"));
    TXQScene back;
    ASSERT_TRUE(LoadScene(back, SceneBytes(Scene)));
    for (int i = 0; i < 4; ++i) {
        auto* read = dynamic_cast<TXQObjSpriteEx*>(back.GetObjectName(QStringLiteral("P%1").arg(i)));
        ASSERT_TRUE(read) << i;
        ASSERT_EQ(read->Poses().size(), 1u) << i;
        const TXQSpritePose& pose = *read->Poses().front();
        EXPECT_EQ(pose.FName, names[i]);
        EXPECT_EQ(std::vector<int>({pose.FStart, pose.FEnd, pose.FLoopCount, pose.FReturn, pose.FFlipX, pose.FFlipY}),
                  std::vector<int>({2, 3, 4, 1, 0, 1}))
            << names[i].toStdString();
    }
}

// Item 2 lies 10 to the right of item 1, so its step is 10, and taking it twice gives 20. A range
// from item 1 does not show this because its step is 0. The next step adds item 3's 20 and 5,
// leading to (40, 5).
TEST_F(SpriteExPlay, RelativeRangeFromALaterItemTakesItsStepTwiceAtPlayStart)
{
    TXQObjSpriteEx* s = Posed(3, {{1, 1, 0, 0}, {2, 1, 10, 0}, {3, 1, 30, 5}},
                              {{"StartFrame", "2"}, {"EndFrame", "3"}, {"Relative", "1"}, {"Region", "-999,-999,999,999"}});
    // Fx is written directly because SetPosition would move the timeline along with the sprite.
    s->Fx = 0;
    Play();
    EXPECT_EQ(s->ItemIndex(), 2);
    EXPECT_EQ(s->XPos(), 20) << "once as the range starts, once as the first item is applied";
    Step();
    EXPECT_EQ(s->XPos(), 40);
    EXPECT_EQ(s->YPos(), 5);
}

// A located item turns the children; a child's OnTransform macro that shortens the parent's
// timeline frees the item being applied: the step finishes with the item as it was taken, and
// the next steps play the timeline that is left.
TEST_F(SpriteExPlay, ChildMacroThatShortensTheTimelineWhileAnItemIsApplied)
{
    // The sprite is made without items because TItem has no angle; the items with angles 0, 20 and
    // 30 follow as text, and then the count.
    TXQObjSpriteEx* s = Posed(4, {}, {{"EndFrame", "3"}, {"Return", "0"}, {"Located", "1"}, {"Relative", "1"},
                                     {"TransChilds", "1"}, {"Region", "-1000,-1000,1000,1000"}});
    for (const char* item : {"1,1,100,0,0.00,1.00,1.00,", "2,1,110,0,20.00,1.00,1.00,", "3,1,130,0,30.00,1.00,1.00,"})
        s->SetPropText(QStringLiteral("Item"), QString::fromLatin1(item));
    s->SetPropText(QStringLiteral("MaxItems"), QStringLiteral("3"));
    s->Fx = 0;
    auto* kid = Place<TXQObjSprite>(Picture(MakeSheet(1, 10, 10)), QStringLiteral("Kid"), 20, 0);
    kid->SetParentObjName(QStringLiteral("Posed"));
    Macro(kid->macroOnTransform, "Posed.Count := 1");
    Play();
    ASSERT_EQ(s->ItemIndex(), 1);
    // Item 1 has angle 0, so the kid is not turned at play start and all three items are still
    // there for the step below.
    EXPECT_EQ(kid->Angle(), 0);
    Step(); // item 2 turns the kid, whose macro leaves one item
    EXPECT_EQ(s->Angle(), 20);
    EXPECT_EQ(kid->Angle(), 20);
    // Item 2's step is 110 - 100 = 10. It is still added although the macro has removed the item
    // by then, so the step must work from values taken before the children are turned.
    EXPECT_EQ(s->XPos(), 10) << "the step of the item taken";
    Step(3);
    // The range still ends at 3 but one item is left, so the play holds on item 1, whose angle 0
    // turns both the sprite and the kid back.
    EXPECT_EQ(s->ItemIndex(), 1);
    EXPECT_EQ(s->Angle(), 0);
    EXPECT_EQ(kid->Angle(), 0);
}
