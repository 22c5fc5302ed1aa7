// Sprites in a playing scene: frame sequences of ranges, loops and speeds, the frame-change and end
// macros, the macro commands that play and move them, bouncing and collisions, auto-moves, paths,
// drawing and hit tests.
#include "SpriteFixture.h"

#include "objects/widgets/DrawObj.h"
#include "scripting/FormulaRandom.h"

#include <cmath>
#include <string>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// Puts a sequence on one line, so a failed comparison shows the whole run of frames or positions
// at once. The space goes in only when something is already there, so {2, 3} gives "2 3" and an
// empty vector gives an empty string.
std::string Join(const std::vector<int>& V)
{
    std::string out;
    for (int v : V) out += (out.empty() ? "" : " ") + std::to_string(v);
    return out;
}

// Adds to the scene fixture a sprite set up through its property texts, the way stored settings
// reach it, and a recorder of the frames it shows. The sprites carry the fixed name Spr, because
// the macro commands in these tests address them by name.
class SpritePlay : public SpriteScene {
protected:
    // A 10 x 10 strip sprite of Frames cells with these property-text settings.
    TXQObjSprite* Sprite(int Frames, std::initializer_list<std::pair<const char*, const char*>> Settings,
                         float X = 0, float Y = 0)
    {
        auto* s = Place<TXQObjSprite>(Picture(MakeStrip(Frames, 10, 10)), QStringLiteral("Spr"), X, Y);
        // A plain strip has no frame list, so the sprite must be told how many cells it holds.
        // This comes before the caller's settings so that a test can still override MaxCount, as
        // ExtremeStoredValuesPlayAndDraw does with -7.
        s->SetPropText(QStringLiteral("MaxCount"), QString::number(Frames));
        for (const auto& [key, value] : Settings) s->SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
        // Has to follow the settings, since the size depends on the cell count: a strip of 6 cells
        // is 60 wide, and the sprite must come out 10 wide.
        s->UpdateSizeFromPicture();
        return s;
    }
    // Steps the scene and notes the frame after each step. The frame shown before the first step
    // is therefore not in the result: a sprite starting on 1 at speed 1 gives "2 3 ...".
    std::vector<int> Frames(TXQObjSprite* S, int Steps)
    {
        std::vector<int> out;
        for (int i = 0; i < Steps; ++i) {
            Step();
            out.push_back(S->CurrentFrame());
        }
        return out;
    }
};

} // namespace

TEST_F(SpritePlay, FrameSequences)
{
    // The settings are texts because they go through SetPropText, so the conversion from text is
    // tested along with the playing.
    struct Case {
        const char* What;
        int Frames;
        const char *From, *To, *Speed, *Return, *Loops;
        int Steps;
        const char* Expected; // the frame after each logic step
        bool ActiveAfter;
        int Ends; // OnEnd runs
    };
    // At speed 2 the frame changes on every second step, so the first step still shows 1. With
    // Return on, the frames at both ends stay for two steps, and the way up and back counts as one
    // loop: "2 3 3 2 1", then it rests. Without Return a finished sprite rests on the last frame
    // of its range.
    const Case cases[] = {
        {"1..5 speed 2 wraps", 6, "1", "5", "2", "0", "0", 13, "1 2 2 3 3 4 4 5 5 1 1 2 2", true, 0},
        {"1..3 ping-pong", 4, "1", "3", "1", "1", "0", 9, "2 3 3 2 1 1 2 3 3", true, 0},
        {"1..3 ping-pong once", 4, "1", "3", "1", "1", "1", 9, "2 3 3 2 1 1 1 1 1", false, 1},
        {"1..4 twice then rests on 4", 4, "1", "4", "1", "0", "2", 10, "2 3 4 1 2 3 4 4 4 4", false, 1},
        {"backward range 5..2 plays down", 6, "5", "2", "1", "0", "0", 6, "4 3 2 5 4 3", true, 0},
        {"speed 0 from the text: every step", 3, "1", "3", "0", "0", "0", 4, "2 3 1 2", true, 0},
        {"one frame", 3, "2", "2", "1", "0", "0", 3, "2 2 2", true, 0},
        {"range below 1 counts from 1", 3, "0", "2", "1", "0", "0", 3, "2 1 2", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TXQObjSprite* s = Sprite(c.Frames, {{"StartFrame", c.From}, {"EndFrame", c.To}, {"Speed", c.Speed},
                                            {"Return", c.Return}, {"LoopCount", c.Loops}});
        // The macro has to be in place before Play, which binds the macros. Each run leaves one
        // event, so the number of events is the number of times the sprite ended.
        Macro(s->macroOnEnd, "RaiseEvent THIS 3, 0");
        Play();
        EXPECT_EQ(Join(Frames(s, c.Steps)), c.Expected);
        EXPECT_EQ(s->Active(), c.ActiveAfter);
        EXPECT_EQ(int(TakeEvents().size()), c.Ends);
        // All cases share the scene of one test, so it is emptied here; otherwise the sprites of
        // earlier cases would go on playing and raising events.
        Reset();
    }
}

TEST_F(SpritePlay, FrameChangeMacroSeesTheStepOutsideTheRange)
{
    TXQObjSprite* s = Sprite(6, {{"StartFrame", "1"}, {"EndFrame", "5"}, {"Return", "0"}});
    Macro(s->macroOnUser, "RaiseEvent THIS $OldFrame, $NewFrame");
    Play();
    Step(5);
    // Five steps give six events. The fifth step leaves frame 5 for 6, which lies outside the
    // range 1..5, and then goes from 6 back to 1; the macro is told of both changes, although 6 is
    // not the frame left showing after the step.
    EXPECT_EQ(TakeEvents(), (TEvents{{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}}));

    // Frame set by script: no event.
    s->SetValue(130, 3, QString(), nullptr);
    EXPECT_EQ(s->CurrentFrame(), 3);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(SpritePlay, AutoDieHidesTheSpriteWhenItsLoopsEnd)
{
    TXQObjSprite* s = Sprite(4, {{"StartFrame", "1"}, {"EndFrame", "4"}, {"Return", "0"}, {"LoopCount", "2"},
                                 {"AutoDie", "1"}});
    Macro(s->macroOnEnd, "RaiseEvent THIS 3, 0");
    Play();
    // Two loops of four frames: steps 1 to 3 reach 4, step 4 wraps to 1 and step 7 is on 4 again.
    // Step 8 finds no loop left, so it keeps frame 4, ends the play and hides the sprite.
    Step(8);
    EXPECT_EQ(s->CurrentFrame(), 4);
    EXPECT_FALSE(s->Active());
    EXPECT_FALSE(s->Visible());
    EXPECT_EQ(TakeEvents(), (TEvents{{3, 0}}));
    // A new activation plays again.
    s->SetVisible(true);
    s->SetActive(true);
    // Activating goes back to the start of the range before any step, and the loops are counted
    // afresh; otherwise the sprite would still rest on 4.
    EXPECT_EQ(s->CurrentFrame(), 1);
    Step(2);
    EXPECT_EQ(s->CurrentFrame(), 3);
}

TEST_F(SpritePlay, PlayFramesCommands)
{
    struct Case {
        const char* Command;
        const char* Source; // SourceFrame, on a 12-frame sheet
        int Steps;
        const char* Expected;
        int From, To;
    };
    // From and To are the lower and upper end of the range, whichever way it plays: "5, 2" runs
    // down but is kept as 2..5. With a SourceFrame, number n means frame SourceFrame + n - 1, so
    // "1, 3" at 5 plays 5..7. A Start of 0 or below takes the current frame: "-3, 4" at 5 begins
    // on 7 and ends on 5 + 4 - 1 = 8. Results past the sheet are held to 12.
    const Case cases[] = {
        {"PlayFrames Spr 5, 2", "0", 5, "5 4 3 2 5", 2, 5},
        {"PlayFrames Spr 3, 5", "0", 4, "3 4 5 3", 3, 5},
        {"PlayFrames Spr 0, 3", "0", 3, "7 6 5", 3, 7},     // Start 0: the current frame (7)
        {"PlayFrames Spr 4, 0", "0", 4, "4 3 2 1", 1, 4},   // Stop 0: frame 1
        {"PlayFramesEx Spr 1, 3", "5", 4, "5 6 7 5", 5, 7}, // counted from SourceFrame
        {"PlayFramesEx Spr 2, 0", "3", 3, "4 3 4", 3, 4},   // Stop 0: 1, then counted
        {"PlayFramesEx Spr 0, 1", "5", 4, "7 6 5 7", 5, 7}, // Start 0: the current frame (7)
        {"PlayFramesEx Spr -3, 4", "5", 3, "7 8 7", 7, 8},
        {"PlayFramesEx Spr 0, 3", "0", 3, "7 6 5", 3, 7},   // without a set, as PlayFrames
        {"PlayFrames Spr 2, 99", "0", 2, "2 3", 2, 12},
        // Numbers at the ends of the range, counted from a frame set, hold to the sheet.
        {"PlayFramesEx Spr 2147483647, 2147483647", "5", 2, "12 12", 12, 12},
        {"PlayFramesEx Spr 1, 2147483647", "5", 3, "5 6 7", 5, 12},
        {"PlayFramesEx Spr -2147483648, -2147483648", "5", 3, "7 6 5", 5, 7},
        {"PlayFramesEx Spr 99999999999, 3", "12", 2, "12 12", 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command);
        auto* s = Place<TXQObjSprite>(Picture(MakeSheet(12, 10, 10)), QStringLiteral("Spr"));
        s->SetPropText(QStringLiteral("Return"), QStringLiteral("0"));
        s->SetPropText(QStringLiteral("EndFrame"), QStringLiteral("12"));
        s->SetPropText(QStringLiteral("Speed"), QStringLiteral("2"));
        Play();
        s->SetValue(130, 7, QString(), nullptr);
        s->SetSourceFrame(QString::fromLatin1(c.Source).toInt());
        // Frame 7 is set again because writing a SourceFrame other than 0 also moves the current
        // frame to it. Without this, the cases with Start 0 would begin at the source frame
        // instead of 7.
        s->SetValue(130, 7, QString(), nullptr);
        s->SetValue(30, 1, QString(), nullptr);
        RunMacroText(&Scene, s, QString::fromLatin1(c.Command));
        // The range restarts at once and the next step already changes the frame.
        std::vector<int> shown{s->CurrentFrame()};
        // One step fewer than the case names, because the frame shown right after the command,
        // before any step, is already the first of the expected row.
        const std::vector<int> more = Frames(s, c.Steps - 1);
        shown.insert(shown.end(), more.begin(), more.end());
        EXPECT_EQ(Join(shown), c.Expected);
        EXPECT_EQ(s->PlayFrom(), c.From);
        EXPECT_EQ(s->PlayTo(), c.To);
        Reset();
    }
}

TEST_F(SpritePlay, StandFramesHoldTheMovement)
{
    TXQObjSprite* s = Sprite(12, {{"StartFrame", "1"}, {"EndFrame", "10"}, {"Return", "0"}, {"DX", "1"},
                                  {"Region", "0,0,600,400"}});
    s->SetStandFrames(QStringLiteral("3, 7,x,11"));
    // The list is read entry by entry: blanks are dropped, "x" is skipped for not being a number,
    // and the text is written back with a comma after each number, the last one included. Frame 11
    // stays in the list although the range ends at 10.
    EXPECT_EQ(s->StandFrames(), QStringLiteral("3,7,11,"));
    Play();
    std::vector<int> moved;
    for (int i = 0; i < 9; ++i) {
        const float x = s->XPos();
        Step();
        moved.push_back(s->XPos() > x ? 1 : 0);
    }
    // The move of a step happens before its frame change: on frames 3 and 7 the sprite stands; a
    // stand frame 11 does not hold frame 1.
    EXPECT_EQ(Join(moved), "1 1 0 1 1 1 0 1 1");
}

TEST_F(SpritePlay, MoveByFrameMovesOnlyWhenTheFrameChanges)
{
    // The wide Region keeps the edges out of play, so that only the frame changes decide when the
    // sprite moves.
    TXQObjSprite* s = Sprite(4, {{"EndFrame", "4"}, {"Speed", "3"}, {"DX", "2"}, {"MoveByFrame", "1"},
                                 {"Region", "0,0,600,400"}});
    Play();
    std::vector<int> xs;
    for (int i = 0; i < 6; ++i) {
        Step();
        xs.push_back(int(s->XPos()));
    }
    // At speed 3 the frame changes on steps 3 and 6, and DX is applied on those steps alone: 0
    // becomes 2, then 4.
    EXPECT_EQ(Join(xs), "0 0 2 2 2 4");
}

TEST_F(SpritePlay, BouncingAtRegionEdges)
{
    struct Case {
        const char* What;
        const char *Dx, *Dy, *Bouncing, *Flip;
        float X, Y;
        int Steps;
        float EndX, EndY, EndDx, EndDy;
        int FlipX, FlipY;
        int Collides; // OnCollide runs
        int Mask;     // the edges of the last one
    };
    // Region (0, 0, 320, 200), a 40 x 40 sprite.
    const Case cases[] = {
        {"right edge: turns and steps back", "3", "0", "1", "1", 271, 50, 3, 277, 50, -3, 0, -1, 1, 1, 2},
        {"no flip without Flip", "3", "0", "1", "0", 271, 50, 3, 277, 50, -3, 0, 1, 1, 1, 2},
        {"left edge", "-4", "0", "1", "1", 9, 50, 3, 1, 50, 4, 0, -1, 1, 1, 1},
        {"top edge", "0", "-5", "1", "1", 50, 11, 3, 50, 1, 0, 5, 1, -1, 1, 4},
        {"bottom edge", "0", "2", "1", "0", 50, 157, 2, 50, 159, 0, -2, 1, 1, 1, 8},
        {"corner: both", "3", "2", "1", "1", 277, 158, 1, 277, 158, -3, -2, -1, -1, 1, 2 | 8},
        {"inside: nothing", "1", "1", "1", "1", 100, 100, 5, 105, 105, 1, 1, 1, 1, 0, 0},
        {"Bouncing off: leaves, collides every step", "3", "0", "0", "1", 271, 50, 4, 283, 50, 3, 0, 1, 1, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto* s = Place<TXQObjSprite>(Picture(MakeStrip(1, 40, 40)), QStringLiteral("Spr"), c.X, c.Y);
        // Spelling out the type of the first pair is enough for the compiler to take the other
        // braces as pairs too.
        for (const auto& [key, value] : {std::pair{"DX", c.Dx}, {"DY", c.Dy}, {"Bouncing", c.Bouncing}, {"Flip", c.Flip}})
            s->SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
        Macro(s->macroOnCollide, "RaiseEvent THIS 6, $CollidedEdge");
        Play();
        Step(c.Steps);
        EXPECT_FLOAT_EQ(s->XPos(), c.EndX);
        EXPECT_FLOAT_EQ(s->YPos(), c.EndY);
        EXPECT_FLOAT_EQ(s->Dx(), c.EndDx);
        EXPECT_FLOAT_EQ(s->Dy(), c.EndDy);
        EXPECT_EQ(s->FlipX(), c.FlipX);
        EXPECT_EQ(s->FlipY(), c.FlipY);
        const TEvents events = TakeEvents();
        EXPECT_EQ(int(events.size()), c.Collides);
        if (!events.empty()) {
            EXPECT_EQ(events.back().second, c.Mask);
        }
        Reset();
    }
}

TEST_F(SpritePlay, CollisionsWithObjects)
{
    struct Case {
        const char* What;
        bool NegCollide;
        const char* CollideObj;
        bool WallCollides;
        bool Bounces;
    };
    // A 20 x 20 sprite at x 50 moving right by 4 towards a solid wall at x 80.
    const Case cases[] = {
        {"all colliding objects", false, "", true, true},
        {"the named partner only", true, "Wall", true, true},
        {"another partner named", true, "Other", true, false},
        {"the wall does not collide", false, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto* wall = Place<TXQObjDraw>(Picture(MakeStrip(1, 20, 200)), QStringLiteral("Wall"), 80, 0);
        wall->SetCollision(c.WallCollides);
        auto* other = Place<TXQObjDraw>(Picture(MakeStrip(1, 5, 5)), QStringLiteral("Other"), 600, 300);
        other->SetCollision(true);
        auto* s = Place<TXQObjSprite>(Picture(MakeStrip(1, 20, 20)), QStringLiteral("Spr"), 50, 50);
        s->SetPropText(QStringLiteral("Region"), QStringLiteral("0,0,600,400"));
        s->SetPropText(QStringLiteral("DX"), QStringLiteral("4"));
        s->SetCollision(true);
        s->SetValue(402, c.NegCollide, QString(), nullptr);
        s->SetCollideObjName(QString::fromLatin1(c.CollideObj));
        Macro(s->macroOnCollide, "RaiseEvent THIS 6, $CollidedEdge");
        Play();
        Step(4); // 54, 58, then the move to 62 meets the wall at 80
        if (c.Bounces) {
            EXPECT_LT(s->Dx(), 0) << "turned round at the wall";
            // The sprite may have overlapped the wall by up to one move of 4 when the hit was
            // noticed, so its right side is allowed to reach 84.
            EXPECT_LE(s->XPos() + 20, 80 + 4);
            const TEvents events = TakeEvents();
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.front(), std::make_pair(6, 2)) << "hit on its right";
        } else {
            EXPECT_GT(s->Dx(), 0);
            // Four undisturbed moves of 4 from 50 end at 66, which is already inside the wall.
            EXPECT_FLOAT_EQ(s->XPos(), 66);
            EXPECT_TRUE(TakeEvents().empty());
        }
        Reset();
    }
}

TEST_F(SpritePlay, MoveToWalksAStraightPathAndEnds)
{
    auto* s = Place<TXQObjSprite>(Picture(MakeStrip(1, 10, 10)), QStringLiteral("Spr"), 10, 20);
    Macro(s->macroOnMove, "RaiseEvent THIS 2, $EndPath");
    Play();
    RunMacroText(&Scene, s, QStringLiteral("MoveTo Spr 40, 20"));
    EXPECT_TRUE(s->AutoMoving());
    // The path from x 10 to 40 holds the points 10, 13, ... 40, which makes 11. The sprite stands
    // on the first, so 10 steps bring it to the last, and the end is reported one step after the
    // arrival.
    EXPECT_EQ(s->PathObject()->MaxPoint(), 11) << "every third pixel of 31";
    EXPECT_EQ(Scene.GraphX, 40) << "the pen follows";
    Step(10);
    EXPECT_FLOAT_EQ(s->XPos(), 40);
    // Drops the OnMove events raised on the way, so that the next check sees just those of the
    // closing step.
    TakeEvents();
    Step();
    EXPECT_FALSE(s->AutoMoving());
    EXPECT_EQ(TakeEvents(), (TEvents{{2, 1}})) << "OnMove with the end flag";
}

TEST_F(SpritePlay, MoveToWithAutoRotateTurnsFirst)
{
    auto* s = Place<TXQObjSprite>(Picture(MakeStrip(1, 10, 10)), QStringLiteral("Spr"), 100, 100);
    s->SetAutoRotate(true);
    Play();
    s->MoveTo(200, 100); // heading 90, Angle 0
    std::vector<int> angles, xs;
    for (int i = 0; i < 7; ++i) {
        Step();
        angles.push_back(int(std::lround(s->Angle())));
        xs.push_back(int(s->XPos()));
    }
    // The turn is spread over five steps, 90 / 5 = 18 degrees each. The sprite stays at 100 until
    // the turn is done, and the walk of 3 pixels a step starts on the sixth step.
    EXPECT_EQ(Join(angles), "18 36 54 72 90 90 90");
    EXPECT_EQ(Join(xs), "100 100 100 100 100 103 106");
}

TEST_F(SpritePlay, TurningFrom350To10GoesTheLongWayRound)
{
    auto* s = Place<TXQObjSprite>(Picture(MakeStrip(1, 10, 10)), QStringLiteral("Spr"), 100, 100);
    s->SetAutoRotate(true);
    s->SetAngle(350);
    Play();
    // A target at heading 10 (clockwise from straight up): no wrap-around, back through 180.
    s->MoveTo(100 + 100 * float(std::sin(10 * M_PI / 180)), 100 - 100 * float(std::cos(10 * M_PI / 180)));
    // The turn takes the plain difference 10 - 350 = -340 in five steps of 68, hence 350, 282, 214
    // and so on. The short way would need only 20 degrees. This pins the behaviour down: a change
    // to the shorter turn makes the test fail.
    for (float expected : {282.f, 214.f, 146.f, 78.f, 10.f}) {
        Step();
        EXPECT_NEAR(s->Angle(), expected, 0.6);
    }
}

// PathTo and MoveTo are separate movements with separate flags: here PathMoving is set and
// AutoMoving stays off. Both report their end through OnMove with $EndPath 1, one step after the
// last point is reached.
TEST_F(SpritePlay, PathToIsWalkedByTheBase)
{
    auto* s = Place<TXQObjSprite>(Picture(MakeStrip(1, 10, 10)), QStringLiteral("Spr"), 0, 0);
    s->SetStep(1);
    Macro(s->macroOnMove, "RaiseEvent THIS 2, $EndPath");
    Play();
    RunMacroText(&Scene, s, QStringLiteral("PathTo Spr 0, 5"));
    EXPECT_TRUE(s->PathMoving());
    EXPECT_FALSE(s->AutoMoving());
    Step(5);
    EXPECT_FLOAT_EQ(s->YPos(), 5);
    Step();
    EXPECT_FALSE(s->PathMoving());
    EXPECT_EQ(TakeEvents().back(), std::make_pair(2, 1));
}

TEST_F(SpritePlay, AutoMoveWandersInsideItsRegion)
{
    // A fixed seed makes the random targets the same on each run, so a failure can be repeated.
    RandSeed(7);
    auto* s = Place<TXQObjSprite>(Picture(MakeStrip(1, 10, 10)), QStringLiteral("Spr"), 50, 50);
    s->SetPropText(QStringLiteral("Region"), QStringLiteral("40,40,140,90"));
    s->SetPropText(QStringLiteral("AutoMove"), QStringLiteral("1"));
    s->SetStep(5);
    Play();
    EXPECT_TRUE(s->AutoMoving()) << "scene start picks a target";
    double v = 0;
    QString t;
    TObject* o = nullptr;
    s->GetValue(364, v, t, o);
    EXPECT_EQ(v, 1) << "Moving";
    for (int i = 0; i < 300; ++i) {
        Step();
        // The position may pass the region's edge by at most one step, which is 5 here.
        ASSERT_GE(s->XPos(), 40 - 5);
        ASSERT_LE(s->XPos(), 140 + 5);
        ASSERT_GE(s->YPos(), 40 - 5);
        ASSERT_LE(s->YPos(), 90 + 5);
    }
    EXPECT_TRUE(s->AutoMoving()) << "a new target at the end of each walk";
    // Writing 0 to the property read above as Moving stops the walk in progress, and no new target
    // may be picked afterwards.
    s->SetValue(364, 0, QString(), nullptr);
    EXPECT_FALSE(s->AutoMoving());
    const float x = s->XPos();
    Step(3);
    EXPECT_FLOAT_EQ(s->XPos(), x);
}

TEST_F(SpritePlay, StripAndSheetDrawingAndHits)
{
    // A strip 300 wide with MaxFrames 3: Width 100, frame 2 drawn from x = 100.
    auto* strip = Place<TXQObjSprite>(Picture(MakeStrip(3, 100, 40)), QStringLiteral("Strip"), 10, 10);
    strip->SetMaxFrames(3);
    // Needed after SetMaxFrames: the width of one cell, 300 / 3 = 100, is worked out here from the
    // picture and the count.
    strip->UpdateSizeFromPicture();
    EXPECT_EQ(strip->Width(), 100);
    strip->SetValue(130, 2, QString(), nullptr);

    // A sheet sprite turned by 90 degrees about its centre.
    auto* sheet = Place<TXQObjSprite>(Picture(MakeSheet(4, 60, 20)), QStringLiteral("Sheet"), 300, 100);
    EXPECT_EQ(sheet->MaxFrames(), 4);
    EXPECT_EQ(QSize(sheet->Width(), sheet->Height()), QSize(60, 20));
    sheet->SetValue(130, 3, QString(), nullptr);
    sheet->SetAngle(90);

    const QImage shot = Render();
    // Frames count from 1 and cell colours from 0, so frame 2 shows CellColour(1).
    EXPECT_EQ(shot.pixel(60, 30), CellColour(1));
    EXPECT_EQ(shot.pixel(330, 110), CellColour(2)) << "the centre";
    // The 60 x 20 sheet cell at (300, 100) has its centre at (330, 110). Turned by 90 degrees it
    // covers about x 320 to 340 and y 80 to 140, so (330, 88) is now inside and (302, 110)
    // outside. The hit tests below must agree with the drawing.
    EXPECT_EQ(shot.pixel(330, 88), CellColour(2)) << "turned: now reaching above the box";
    EXPECT_EQ(qAlpha(shot.pixel(302, 110)), 0) << "and no longer at its left end";

    EXPECT_TRUE(strip->PtInObject(15, 15));
    EXPECT_FALSE(strip->PtInObject(115, 15)) << "the cell is 100 wide";
    EXPECT_TRUE(sheet->PtInObject(330, 85));
    EXPECT_FALSE(sheet->PtInObject(302, 110));
}

TEST_F(SpritePlay, SourceFrameGivesTheSizeAndTheFrame)
{
    // Frames of one sheet with different untrimmed sizes.
    std::unique_ptr<TDibObject> dib = MakeStrip(3, 30, 30);
    dib->SetFrameDimension(30, 30);
    const QSize origins[] = {{30, 30}, {24, 18}, {12, 28}};
    for (int i = 0; i < 3; ++i)
        dib->AddFrameInfo(QPoint(i * 30, 0), QPoint(0, 0), QSize(30, 30), origins[i], QString());
    auto* s = Place<TXQObjSprite>(Picture(std::move(dib)), QStringLiteral("Spr"));
    EXPECT_EQ(QSize(s->Width(), s->Height()), QSize(30, 30)) << "the sheet's cell";

    struct Case {
        int Write;
        int Source;
        QSize Size;
        int Frame;
    };
    const Case cases[] = {
        {2, 2, {24, 18}, 2}, {3, 3, {12, 28}, 3},
        {4, 3, {12, 28}, 3},  // beyond the frame count: ignored
        {-1, 3, {12, 28}, 3}, // below 0: ignored
        {0, 0, {30, 30}, 3},  // 0: the sheet's cell again, the frame stays
    };
    // The rows build on each other: the sprite is not made anew, so an ignored write is recognised
    // by the values of the row before it. Reordering the rows changes what they expect.
    for (const Case& c : cases) {
        s->SetValue(421, c.Write, QString(), nullptr);
        EXPECT_EQ(s->SourceFrame(), c.Source) << c.Write;
        EXPECT_EQ(QSize(s->Width(), s->Height()), c.Size) << c.Write;
        EXPECT_EQ(s->CurrentFrame(), c.Frame) << c.Write;
    }
}

TEST_F(SpritePlay, AutoMoveTurnsAwayFromAnObjectItHits)
{
    RandSeed(5);
    auto* wall = Place<TXQObjDraw>(Picture(MakeStrip(1, 20, 400)), QStringLiteral("Wall"), 300, 0);
    wall->SetCollision(true);
    auto* s = Place<TXQObjSprite>(Picture(MakeStrip(1, 20, 20)), QStringLiteral("Spr"), 250, 100);
    s->SetPropText(QStringLiteral("Region"), QStringLiteral("0,0,640,400"));
    s->SetCollision(true);
    s->SetValue(402, 0, QString(), nullptr); // every colliding object
    Play();
    s->SetAutoMove(true);
    s->MoveTo(600, 100); // through the wall
    // At 3 pixels a step, 40 steps would take an unhindered sprite from 250 to 370, well past the
    // wall, so stopping short of it cannot be a matter of too few steps.
    Step(40);
    EXPECT_LE(s->XPos() + 20, 301) << "it never gets through";
    EXPECT_TRUE(s->AutoMoving());
    const TXQPathObject* path = s->PathObject();
    // Guards the next line, which reads the last point at MaxPoint() - 1 and would ask for index
    // -1 on an empty path.
    ASSERT_GT(path->MaxPoint(), 0);
    EXPECT_LE(path->GetPoint(path->MaxPoint() - 1).x(), 300) << "the new target lies on the free side";
}

TEST_F(SpritePlay, TheRegionFollowsTheScrollUnlessLocked)
{
    // The content is made wider than the 640 pixel view so that there is room to scroll by 40.
    Scene.SetDibAttr(1280, 400);
    auto* s = Place<TXQObjSprite>(Picture(MakeStrip(1, 20, 20)), QStringLiteral("Spr"), 100, 100);
    auto* locked = Place<TXQObjSprite>(Picture(MakeStrip(1, 20, 20)), QStringLiteral("Pinned"), 100, 200);
    locked->SetLocked(true);
    for (TXQObjSprite* x : {s, locked}) x->SetRegion(QRectF(50, 50, 200, 300));
    Play();
    Scene.Scroll(nullptr, 40, 0);
    EXPECT_FLOAT_EQ(s->XPos(), 60);
    EXPECT_EQ(s->Region(), QRectF(10, 50, 200, 300));
    EXPECT_FLOAT_EQ(locked->XPos(), 100);
    EXPECT_EQ(locked->Region(), QRectF(50, 50, 200, 300));
    // Move targets are content positions: placed with the scroll offset added.
    s->SetStep(1);
    s->MoveTo(100, 100);
    Step(40);
    // Content x 100 lies at 100 - 40 = 60 in the scrolled view, where the sprite already stands.
    // If the offset were left out, 40 steps of 1 would have carried it to 100.
    EXPECT_FLOAT_EQ(s->XPos(), 60);
}

// Values no editor writes, as a damaged or hostile file may hold them: held at the fields' limits,
// nothing divides by zero, and a sprite whose stored speed is 0 or less changes its frame every step.
TEST_F(SpritePlay, ExtremeStoredValuesPlayAndDraw)
{
    auto* s = Sprite(4, {{"MaxCount", "-7"}, {"Speed", "-32768"}, {"StartFrame", "40000"}, {"EndFrame", "-40000"},
                         {"LoopCount", "99999"}, {"ScaleX", "0"}, {"Step", "-5"}, {"SourceFrame", "77"}, {"DX", "1e30"}});
    auto* b = Place<TXQObjButton>(Picture(MakeStrip(3, 10, 10)), QStringLiteral("B"), 100, 100);
    for (const auto& [key, value] : {std::pair{"Frames", "-5"}, {"NStart", "70000"}, {"NEnd", "-3"}, {"Speed", "-1"}})
        b->SetPropText(QString::fromLatin1(key), QString::fromLatin1(value));
    EXPECT_EQ(s->MaxFrames(), 1);
    // The start frame 40000 is held at 32767, the largest 16-bit value, and not at the frame
    // count, which has become 1.
    EXPECT_EQ(s->PlayFrom(), 32767);
    Play();
    std::vector<int> frames;
    for (int i = 0; i < 3; ++i) {
        Step();
        frames.push_back(s->CurrentFrame());
    }
    EXPECT_NE(frames[0], frames[1]) << "every step changes the frame";
    // The button checks come after a drawing pass, because they look at the frame count and the
    // frame that drawing leaves behind.
    Render();
    EXPECT_EQ(b->Frames(), 1) << "drawing a strip counts at least one frame";
    EXPECT_EQ(b->CurrentFrame(), 1) << "and keeps the frame inside it";
    // Nothing is compared after this. The walk just has to be set up and stepped through with a
    // negative Step and a ScaleX of 0 without failing.
    s->MoveTo(50, 50);
    Step(3);
}
