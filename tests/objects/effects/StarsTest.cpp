// The star field: its record and script properties, the build in groups of rising size, each
// star's life frame by frame (movement, rebirth beyond the entry edge, pulsing, fading, speed
// changes, lanes, frames), the end of a field told to stop, and what it paints.
#include "objects/effects/Stars.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/ObjectRecords.h"
#include "objects/motion/MotionTestUtil.h"
#include "scripting/FormulaRandom.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// A picture W x H filled with one opaque colour, optionally cut into Frames cells side by side.
std::unique_ptr<TDibObject> Filled(int W, int H, QColor Color, int Frames = 0)
{
    auto dib = std::make_unique<TDibObject>(true);
    // Frames of 0 means a plain picture one cell wide with no frame information.
    dib->SetSize(W * std::max(Frames, 1), H);
    dib->Image()->fill(Color);
    if (Frames > 0) {
        dib->SetFrameDimension(W, H);
        // The cells lie in one row, each with its own source corner: Filled(8, 8, Qt::red, 3) is
        // 24 pixels wide with frames at x 0, 8 and 16. They share one colour, so a test of the
        // animation reads frame numbers, not pixels.
        for (int i = 0; i < Frames; ++i) dib->AddFrameInfo(QPoint(i * W, 0), QPoint(0, 0), QSize(W, H), QSize(W, H), QString());
    }
    return dib;
}

// Fixture for a star field in a scene, with the random generator seeded for each test. Field gives
// every test the same bounds, x 100 .. 500 and y 50 .. 250, from which the expected edges below
// are worked out.
class Stars : public MotionScene {
protected:
    void SetUp() override
    {
        MotionScene::SetUp();
        RandSeed(7);
    }
    // A field at (100, 50), 400 x 200, with the settings given as property-text lines.
    TXQObjStars* Field(std::initializer_list<std::pair<const char*, const char*>> Keys = {})
    {
        auto* s = Place<TXQObjStars>("Stars");
        s->SetPosition(100, 50);
        for (const auto& [k, v] : Keys) s->SetPropText(QString::fromLatin1(k), QString::fromLatin1(v));
        s->SetSize(400, 200); // rebuilds the field with the settings
        return s;
    }
};

} // namespace

TEST_F(Stars, FreshFieldAndItsStarPicture)
{
    TXQObjStars s;
    EXPECT_EQ(s.Style(), 22);
    EXPECT_EQ(s.ID(), -1);
    EXPECT_EQ(s.DibObject(), nullptr);
    EXPECT_EQ(s.Width(), 320);
    EXPECT_EQ(s.Height(), 240);
    EXPECT_EQ(s.NumStar(), 100);
    EXPECT_EQ(s.StarCount(), 100);
    EXPECT_EQ(s.Speed(), 6);
    EXPECT_TRUE(s.Sparkle() && s.VariousOpacity() && s.NearEnd());
    ASSERT_TRUE(s.StarDib());
    EXPECT_EQ(s.StarDib()->Width(), 20);
    EXPECT_EQ(s.StarDib()->Height(), 20);
    for (int i = 0; i < s.StarCount(); ++i) {
        const TStar* star = s.Stars(i);
        ASSERT_EQ(star->Dib(), s.StarDib());
        // A new object already has a full field, placed inside its default 320 x 240 area without
        // any scene.
        EXPECT_TRUE(star->X >= 0 && star->X < 320 && star->Y >= 0 && star->Y < 240) << i;
        EXPECT_TRUE(star->FScale >= star->FMinScale && star->FScale <= star->FMaxScale) << i;
    }
    EXPECT_FALSE(s.PtInObject(10, 10)) << "no picture of its own: never hit";
}

TEST_F(Stars, TintingKeepsTheOutline)
{
    TXQObjStars s;
    // A separate copy is taken because SetColor changes the object's star picture.
    const QImage before = s.StarDib()->Image()->copy();
    s.SetColor(0x0080FF); // red FF, green 80, blue 00
    const QImage& after = *s.StarDib()->Image();
    int opaque = 0, edge = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const QRgb was = before.pixel(x, y), now = after.pixel(x, y);
            const int a = qAlpha(was);
            ASSERT_EQ(qAlpha(now), a) << x << "," << y;
            if (a == 0) {
                EXPECT_EQ(now, was);
            } else if (a == 255) {
                // Fully opaque pixels take the colour exactly. The scaling used for the soft edge
                // would give 254 instead of 255 here.
                ++opaque;
                EXPECT_EQ(now, qRgba(255, 128, 0, 255));
            } else {
                ++edge;
                // Soft pixels carry the colour scaled by their alpha: with alpha 128, red is 255 *
                // 128 >> 8 = 127 and green 128 * 128 >> 8 = 64.
                EXPECT_EQ(qRed(now), (255 * a) >> 8);
                EXPECT_EQ(qGreen(now), (128 * a) >> 8);
                EXPECT_EQ(qBlue(now), 0);
            }
        }
    EXPECT_GT(opaque, 20);
    EXPECT_GT(edge, 0) << "the default star has soft edges";
}

TEST_F(Stars, StarCountsAreClampedAtTheBuild)
{
    struct Case {
        const char* What;
        int Set;
        bool Script;
        int Stars;
    };
    const Case cases[] = {
        {"setter 3", 3, true, 5},   {"setter 50", 50, true, 50}, {"setter 500", 500, true, 200},
        {"text 2", 2, false, 5},    {"text 500", 500, false, 200}, {"text -4", -4, false, 5},
    };
    for (const Case& c : cases) {
        TXQObjStars s;
        // The script setter builds the field itself. The text only stores the number, so
        // BuildField has to follow before the limits of 5 and 200 take effect.
        if (c.Script) {
            s.SetValue(90, c.Set, QString(), nullptr);
        } else {
            s.SetPropText(QStringLiteral("NumStar"), QString::number(c.Set));
            s.BuildField();
        }
        EXPECT_EQ(s.StarCount(), c.Stars) << c.What;
        EXPECT_EQ(s.NumStar(), c.Stars) << c.What;
    }
}

TEST_F(Stars, TenGroupsOfRisingSize)
{
    TXQObjStars s;
    s.SetMinScale(0.25f);
    s.SetMaxScale(1);
    ASSERT_EQ(s.StarCount(), 100);
    for (int i = 0; i < 100; ++i) {
        // The integer division gives the group. Star 37 is in group 3, so its largest scale is
        // 0.25 + 3 * 0.05 = 0.4 and its smallest is half of that, 0.2.
        const float top = 0.25f + 0.05f * float(i / 10);
        EXPECT_NEAR(s.Stars(i)->FMaxScale, top, 1e-5) << i;
        EXPECT_NEAR(s.Stars(i)->FMinScale, top / 2, 1e-5) << i;
    }
    EXPECT_NEAR(s.Stars(99)->FMaxScale, 0.7f, 1e-5) << "the biggest stay below MaxScale";

    // Seven stars make groups of one; the size is held at MaxScale.
    TXQObjStars few;
    few.SetMinScale(0.8f);
    few.SetNumStar(7);
    const float tops[] = {0.8f, 0.85f, 0.9f, 0.95f, 1, 1, 1};
    // Star 4 reaches 0.8 + 4 * 0.05 = 1; star 5 would be 1.05 and is held at 1.
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(few.Stars(i)->FMaxScale, tops[i], 1e-5) << i;
}

TEST_F(Stars, TravelRightAndAreBornAgainLeftOfTheField)
{
    TXQObjStars* s = Field({{"Sparkle", "0"}, {"Speed", "6"}, {"MinScale", "0.25"}});
    // Every star moves by its size times 6 each frame until it passes the right edge.
    int reborn = 0;
    for (int frame = 1; frame <= 150; ++frame) {
        // The positions before the frame are kept, so each expected place is worked out from the
        // star's own last one.
        std::vector<float> was;
        for (int i = 0; i < s->StarCount(); ++i) was.push_back(s->Stars(i)->X);
        Step();
        for (int i = 0; i < s->StarCount(); ++i) {
            const TStar& st = *s->Stars(i);
            const float moved = was[size_t(i)] + 6 * st.FMaxScale;
            // A star exactly on the right edge is still alive; only one past 500 is reborn.
            if (moved > 500) {
                ++reborn;
                // The star picture is 20 wide, so at 80 or less it lies wholly left of the field.
                // Newborn stars are spread over one field length there and do not enter all at
                // once.
                EXPECT_LE(st.X, 100 - 20) << "frame " << frame << " star " << i;
                EXPECT_GT(st.X, 100 - 20 - 400) << "frame " << frame << " star " << i;
                EXPECT_TRUE(st.Y >= 50 && st.Y < 250);
                EXPECT_EQ(st.FScale, st.FMaxScale);
                // X0 and Y0 hold the place of birth, from which DrawPosition measures the wave.
                EXPECT_EQ(st.X0, st.X);
                EXPECT_EQ(st.Y0, st.Y);
            } else {
                ASSERT_FLOAT_EQ(st.X, moved) << "frame " << frame << " star " << i;
            }
        }
    }
    EXPECT_GT(reborn, 50);
    EXPECT_FLOAT_EQ(s->Stars(0)->FCurrentSpeed, 6 * 0.25f) << "a star of scale 0.25 moves 1.5";
}

TEST_F(Stars, RiseAndAreBornAgainBelowTheField)
{
    TXQObjStars* s = Field({{"Orient", "1"}, {"Speed", "-3"}, {"Sparkle", "0"}});
    s->SetOrientation(1);
    s->BuildField();
    int reborn = 0;
    for (int frame = 1; frame <= 200; ++frame) {
        std::vector<float> was;
        for (int i = 0; i < s->StarCount(); ++i) was.push_back(s->Stars(i)->Y);
        Step();
        for (int i = 0; i < s->StarCount(); ++i) {
            const TStar& st = *s->Stars(i);
            // The speed is negative, so the star moves up by 3 times its scale.
            const float moved = was[size_t(i)] - 3 * st.FMaxScale;
            if (50 > moved + 20) { // its whole picture has passed above the top
                ++reborn;
                // Rebirth is below the bottom edge at 250, spread over one field height of 200.
                EXPECT_TRUE(st.Y >= 250 && st.Y < 450) << st.Y;
                EXPECT_TRUE(st.X >= 100 && st.X < 500) << st.X;
            } else {
                ASSERT_FLOAT_EQ(st.Y, moved);
            }
        }
    }
    EXPECT_GT(reborn, 50);
}

TEST_F(Stars, SparkleTurnsAtTheEndsOfTheRange)
{
    // At speed 0 the star stays in place, so only its pulsing changes it.
    TXQObjStars* s = Field({{"Speed", "0"}});
    TStar& st = *s->Stars(0);
    // Binary fractions, so that the steps land exactly on the ends.
    st.FMinScale = 0.25f;
    st.FMaxScale = 0.5f;
    st.FScale = 0.25f;
    // The thirteen frames are one step down past the bottom, ten steps up to one past the top, and
    // two down again. The direction turns only after an end has been passed, which is why 0.21875
    // and 0.53125 appear.
    st.ds = -0.03125f;
    std::vector<float> scales;
    for (int i = 0; i < 13; ++i) {
        Step();
        scales.push_back(st.FScale);
    }
    // One step below the bottom turns it; it climbs to one step above the top, turns, and the
    // scale itself is never clamped.
    EXPECT_EQ(scales, (std::vector<float>{0.21875f, 0.25f, 0.28125f, 0.3125f, 0.34375f, 0.375f, 0.40625f,
                                          0.4375f, 0.46875f, 0.5f, 0.53125f, 0.5f, 0.46875f}));
}

TEST_F(Stars, SpeedChangesStayWithinTheirBounds)
{
    // Speed 0 has its own bounds, reaching to both sides of zero, so it is run beside a moving
    // field.
    for (const char* speed : {"0", "4"}) {
        SCOPED_TRACE(speed);
        Scene.ObjectList()->Clear();
        TXQObjStars* s = Field({{"Speed", speed}, {"VariSpeed", "1"}});
        const float base = s->Speed();
        int changed = 0;
        for (int frame = 0; frame < 400; ++frame) {
            std::vector<float> was;
            for (int i = 0; i < s->StarCount(); ++i) was.push_back(s->Stars(i)->FCurrentSpeed);
            Step();
            for (int i = 0; i < s->StarCount(); ++i) {
                const TStar& st = *s->Stars(i);
                // Changes seen while the count is 0 are left out; the others must fall on a
                // multiple of ten.
                if (st.FCurrentSpeed != was[size_t(i)] && st.FTimeCount != 0) {
                    ++changed;
                    EXPECT_EQ(st.FTimeCount % 10, 0) << "changes come every tenth frame";
                }
                if (base > 0) {
                    // For speed 4 and a star whose largest scale is 0.5, the speed stays between
                    // its smallest scale, 0.25, and (4 + 2) * 0.5 = 3. The 1e-5 allows for float
                    // rounding.
                    EXPECT_LE(st.FCurrentSpeed, (base + 2) * st.FMaxScale + 1e-5);
                    EXPECT_GE(st.FCurrentSpeed, st.FMinScale - 1e-5);
                } else {
                    // For speed 0 the same star may drift between -2 * 0.5 = -1 and 0.25.
                    EXPECT_GE(st.FCurrentSpeed, -2 * st.FMaxScale - 1e-5);
                    EXPECT_LE(st.FCurrentSpeed, st.FMinScale + 1e-5);
                }
            }
        }
        EXPECT_GT(changed, 100);
    }
}

TEST_F(Stars, FadingReachesZeroAcrossTheField)
{
    // Every star 0.5: speed 2, 200 frames across the 400 pixels.
    TXQObjStars* s = Field({{"Speed", "4"}, {"Fading", "1"}, {"VariOpacity", "0"}, {"Sparkle", "0"},
                            {"MinScale", "0.5"}, {"MaxScale", "0.5"}});
    TStar& st = *s->Stars(0);
    // The star is put on the entry edge by hand, so that its 200 frames of 2 pixels end exactly at
    // 500.
    st.X = 100; // at the entry edge, full opacity
    st.FCurrentOpacity = 1;
    ASSERT_FLOAT_EQ(st.FCurrentSpeed, 2);
    // The opacity lost per frame is the star's speed divided by the field's length: 2 / 400 =
    // 0.005.
    EXPECT_FLOAT_EQ(st.FDeltaTrans, 2.0f / 400);
    for (int i = 1; i < 200; ++i) {
        Step();
        ASSERT_NEAR(st.FCurrentOpacity, 1 - i * 0.005, 1e-4) << i;
    }
    Step();
    EXPECT_NEAR(st.FCurrentOpacity, 0, 1e-4) << "at the far edge";
    EXPECT_FLOAT_EQ(st.X, 500);
    // The next frame would bring it to 502, past the edge, so it is reborn with full opacity.
    Step();
    EXPECT_LT(st.X, 100) << "reborn";
    EXPECT_EQ(st.FCurrentOpacity, 1);

    // Stars outside the field, still entering, keep their opacity.
    st.X = 20;
    // From 20 it moves to 22, still left of the entry edge at 100, so no fading takes place.
    Step();
    EXPECT_EQ(st.FCurrentOpacity, 1);
}

TEST_F(Stars, AFieldOfNoLengthDoesNotDivideByZero)
{
    TXQObjStars* s = Field({{"Fading", "1"}});
    // The fading step is worked out by dividing by the field's length, which is now 0; the step
    // has to be 0 in that case.
    s->SetSize(0, 0);
    for (int i = 0; i < s->StarCount(); ++i) EXPECT_EQ(s->Stars(i)->FDeltaTrans, 0) << i;
    Step(3);
    // One bad division would turn the opacity into a NaN that stays through every later frame, so
    // it is looked for after a few steps.
    for (int i = 0; i < s->StarCount(); ++i) EXPECT_FALSE(std::isnan(s->Stars(i)->FCurrentOpacity)) << i;
}

TEST_F(Stars, PerspectiveLanesBySize)
{
    for (bool nearEnd : {true, false}) {
        SCOPED_TRACE(nearEnd);
        Scene.ObjectList()->Clear();
        TXQObjStars* s = Field({{"Perspective", "1"}, {"NearEnd", nearEnd ? "1" : "0"}, {"MinScale", "0.25"},
                                {"MaxScale", "1"}, {"Sparkle", "0"}});
        // The cross axis runs from 50 to 250 - 20 (the star's frame height).
        auto lane = [&](const TStar& st, float& e, float& c) {
            // k and k2 place the star's size and the next group's size within the range 0.25 .. 1.
            // At scale 0.25 they are 0 and about 0.067, a lane from 50 to 62. At 0.7 they are 0.6
            // and 0.65, a lane from 158 to 167.
            const float k = (st.FMaxScale - 0.25f) / 0.75f, k2 = (st.FMaxScale - 0.25f + 0.05f) / 0.75f;
            e = nearEnd ? 50 + 180 * k : 230 - 180 * k;
            c = nearEnd ? 50 + 180 * k2 : 230 - 180 * k2;
            // Without NearEnd the lanes run from 230 upwards, so the two ends come out in reverse
            // order and are exchanged.
            if (e > c) std::swap(e, c);
        };
        // The lanes are checked at frames 0, 40 and 80.
        for (int frame = 0; frame < 120; frame += 40) {
            for (int i = 0; i < s->StarCount(); ++i) {
                const TStar& st = *s->Stars(i);
                float e, c;
                lane(st, e, c);
                EXPECT_TRUE(st.Y >= e - 1e-3 && st.Y <= c + 1e-3) << i << ": " << st.Y << " not in " << e << ".." << c;
                EXPECT_EQ(st.Y0, st.Y);
            }
            Step(40); // many are reborn meanwhile; they keep their lanes
        }
        // The biggest stars lie towards the bottom with NearEnd, towards the top without.
        EXPECT_EQ(s->Stars(99)->Y > s->Stars(0)->Y, nearEnd);
    }
}

TEST_F(Stars, APictureOfOneSizeRangeGivesOneLane)
{
    // Equal scales make the size range 0, and the lane cannot be found by dividing by it. All
    // stars share the lane at the top edge, y 50.
    TXQObjStars* s = Field({{"Perspective", "1"}, {"MinScale", "0.5"}, {"MaxScale", "0.5"}});
    for (int i = 0; i < s->StarCount(); ++i) {
        EXPECT_FALSE(std::isnan(s->Stars(i)->Y)) << i;
        EXPECT_FLOAT_EQ(s->Stars(i)->Y, 50) << i;
    }
}

TEST_F(Stars, StartEmptyPutsEveryStarOutsideEntering)
{
    TXQObjStars* s = Field({{"StartEmpty", "1"}, {"Speed", "5"}});
    for (int i = 0; i < s->StarCount(); ++i) {
        // The left edge of the field is 100 and the picture is 20 wide, so at 80 or less no part
        // of the star is inside. It then enters from the left with its positive speed.
        EXPECT_LE(s->Stars(i)->X, 80) << i;
        EXPECT_EQ(s->Stars(i)->FScale, s->Stars(i)->FMaxScale);
    }
}

TEST_F(Stars, EndingLetsStarsDieAndRunsOnEndOnce)
{
    TXQObjStars* s = Field({{"Speed", "8"}, {"NumStar", "20"}, {"MinScale", "0.5"}});
    s->macroOnEnd = Macro("Log 'end'");
    s->AnalyzeMacros();
    // 176 is the switch that tells the field to end: stars that leave are no longer reborn.
    s->SetValue(176, 1, QString(), nullptr);
    EXPECT_EQ(ReadNumber(s, 176), 1);
    int last = s->StarCount();
    int endFrame = 0, ends = 0;
    // The slowest star moves 8 * 0.5 = 4 pixels a frame and crosses the 400 pixels in about 100
    // frames. The rest of the 400 frames show that the macro does not run again on the empty
    // field.
    for (int frame = 1; frame <= 400; ++frame) {
        Step();
        EXPECT_LE(s->StarCount(), last);
        last = s->StarCount();
        for (const QString& l : Take())
            if (l == u"end") {
                ++ends;
                endFrame = frame;
                EXPECT_EQ(s->StarCount(), 0) << "in the frame in which the last is removed";
            }
        if (last > 0) {
            // As long as a star is left, the macro must not have run.
            EXPECT_EQ(endFrame, 0);
        }
    }
    EXPECT_EQ(ends, 1);
    EXPECT_GT(endFrame, 1);
    // Switching it off brings a full field back.
    s->SetValue(176, 0, QString(), nullptr);
    // The stored number of stars survives the ending, so the new field has 20 again although the
    // old one had shrunk to none.
    EXPECT_EQ(s->StarCount(), 20);
}

TEST_F(Stars, AStillFieldNeverEnds)
{
    TXQObjStars* s = Field({{"Speed", "0"}, {"NumStar", "10"}});
    // Ending takes a star away when it leaves the field. At speed 0 none does, so all ten are left
    // after 200 frames.
    s->SetEnding(true);
    Step(200);
    EXPECT_EQ(s->StarCount(), 10);
}

TEST_F(Stars, PicturesFromTheSceneTable)
{
    // Ten pictures go into the table, so 99 in the list below names one that does not exist.
    for (int i = 0; i < 10; ++i) Scene.AddDib(Filled(10 + i, 10, QColor(i * 20, 0, 0)), QStringLiteral("p%1").arg(i));
    TXQObjStars* s = Field();
    s->SetImageList(QStringLiteral("3,x,99"));
    // Entries that are no number or lie past the table are dropped, which leaves only 3.
    EXPECT_EQ(s->ImageIndexes(), std::vector<int>{3});
    EXPECT_EQ(s->Stars(0)->Dib(), s->StarDib()) << "UseImage is off";
    s->SetUseImage(true);
    for (int i = 0; i < s->StarCount(); ++i) ASSERT_EQ(s->Stars(i)->Dib(), Scene.GetDib(3)) << i;

    // The list travels in the text argument; the number argument is just a 0.
    s->SetValue(332, 0, QStringLiteral("1,2"), nullptr);
    EXPECT_EQ(ReadText(s, 332), QStringLiteral("1,2"));
    // Each star gets one picture from the list, so among 100 stars both have to turn up.
    bool saw1 = false, saw2 = false;
    for (int i = 0; i < s->StarCount(); ++i) {
        saw1 |= s->Stars(i)->Dib() == Scene.GetDib(1);
        saw2 |= s->Stars(i)->Dib() == Scene.GetDib(2);
        ASSERT_TRUE(s->Stars(i)->Dib() == Scene.GetDib(1) || s->Stars(i)->Dib() == Scene.GetDib(2));
    }
    EXPECT_TRUE(saw1 && saw2);
    EXPECT_TRUE(s->UsedDibID(1, nullptr)) << "the scene must not unload a picture the stars show";
    EXPECT_FALSE(s->UsedDibID(5, nullptr));

    // The scene lets its pictures go; the next frame builds the field again with pictures.
    s->SetNullImage();
    // The stars must let go of their picture pointers at once, since the scene may free the
    // pictures before the next frame.
    EXPECT_EQ(s->Stars(0)->Dib(), nullptr);
    Step();
    // An empty field would let the loop below pass without checking anything.
    ASSERT_GT(s->StarCount(), 0);
    for (int i = 0; i < s->StarCount(); ++i) EXPECT_NE(s->Stars(i)->Dib(), nullptr) << i;
}

TEST_F(Stars, AnimatedPicturesPlayTheirFrames)
{
    Scene.AddDib(Filled(8, 8, Qt::red, 3), QStringLiteral("sheet"));
    for (const char* speed : {"2", "0"}) {
        SCOPED_TRACE(speed);
        Scene.ObjectList()->Clear();
        TXQObjStars* s = Field({{"UseImage", "1"}, {"Images", "0"}, {"Speed", speed}, {"NumStar", "5"}});
        // A delay of 2 holds each frame for two steps. From frame 0 the six steps give 0, 1, 1, 2,
        // 2 and then wrap to 0.
        s->SetFrameDelay(2);
        TStar& st = *s->Stars(0);
        ASSERT_EQ(st.FFrameCount, 3);
        // Frame and tick are set by hand so that the sequence starts from a known point.
        st.FFrame = 0;
        st.FTickCount = 0;
        // At 150 the star is far from the right edge and cannot be reborn during the six frames.
        st.X = 150;
        std::vector<int> frames;
        for (int i = 0; i < 6; ++i) {
            Step();
            frames.push_back(st.FFrame);
        }
        EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2, 2, 0}));
        if (std::string(speed) == "2") {
            EXPECT_NEAR(st.X, 150 + 6 * st.FCurrentSpeed, 1e-3) << "a moving star only loops its frames";
        } else {
            EXPECT_EQ(st.FScale, st.FMaxScale) << "a still one pops up elsewhere once played";
        }
    }
}

TEST_F(Stars, DrawingPositionWithWaveAndSlant)
{
    TXQObjStars* s = Field({{"Turbulent", "1"}, {"Amplify", "10"}, {"Freq", "8"}});
    TStar& st = *s->Stars(0);
    // The birth point is set 20 pixels behind the current x, and that distance is what drives the
    // wave.
    st.X0 = 120;
    st.Y0 = 100;
    st.X = 140;
    st.Y = 100;
    const double m = st.FMaxScale;
    QPointF at = st.DrawPosition();
    EXPECT_FLOAT_EQ(float(at.x()), 140);
    // The star's scale multiplies both the height and the phase of the wave. This star has scale
    // 0.1, so y is 100 + 10 * 0.1 * sin(20 / 8 * 0.1), about 100.25.
    EXPECT_NEAR(at.y(), 100 + 10 * m * std::sin(20 / 8.0 * m), 1e-4);

    // The wave is switched off so that the slant alone moves the star.
    s->SetTurbulent(false);
    s->SetValue(125, 30, QString(), nullptr);
    at = st.DrawPosition();
    // The middle of the field is x 300 and the sine of 30 degrees is 0.5, so a star 160 pixels
    // left of it is drawn 80 higher, at y 20.
    EXPECT_NEAR(at.y(), 100 + (140 - 300) * 0.5, 1e-4) << "slanted about the field's middle";

    s->SetOrientation(1);
    st.X = 200;
    st.Y = 190;
    at = st.DrawPosition();
    // For vertical travel the slant moves x, with the opposite sign, about the middle height 150:
    // 200 - 40 * 0.5 = 180.
    EXPECT_NEAR(at.x(), 200 - (190 - 150) * 0.5, 1e-4);
    EXPECT_FLOAT_EQ(float(at.y()), 190);
}

TEST_F(Stars, PaintsTintedStarsClippedToTheField)
{
    TXQDibContext ctx(640, 320);
    ctx.Clear();
    TXQObjStars* s = Field({{"NumStar", "5"}, {"VariOpacity", "0"}, {"Sparkle", "0"}});
    s->SetPropText(QStringLiteral("Color"), QStringLiteral("$0000FF00"));
    EXPECT_EQ(s->StarDib()->Image()->pixel(10, 10), qRgba(255, 255, 255, 255)) << "the text alone does not tint";
    s->SetValue(136, 0x0000FF, QString(), nullptr);
    const QImage& pic = *s->StarDib()->Image();
    ASSERT_EQ(pic.pixel(10, 10), qRgba(255, 0, 0, 255)) << "the star's middle, tinted red";
    // Two stars placed by hand: one whole at (200, 100), one whose middle is the field's right edge.
    for (int i = 0; i < s->StarCount(); ++i) s->Stars(i)->X = -1000;
    TStar& a = *s->Stars(0);
    a.X = 200;
    a.Y = 100;
    // Scale 1 draws the picture at its own size, so the canvas can be compared with it pixel by
    // pixel.
    a.FScale = 1;
    TStar& b = *s->Stars(1);
    // Starting at 490, the 20 pixels reach to 509 and the field's edge at 500 cuts them in half.
    // Column 9 at x 499 is the last one shown.
    b.X = 490;
    b.Y = 100;
    b.FScale = 1;
    s->Draw(&ctx);
    const QImage& img = *ctx.Bitmap();
    int shown = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(img.pixel(200 + x, 100 + y), pic.pixel(x, y)) << x << "," << y << ": drawn 1:1";
            shown += qAlpha(pic.pixel(x, y)) > 0;
        }
    EXPECT_GT(shown, 40);
    EXPECT_LT(shown, 400) << "the star's outline, not its box";
    EXPECT_EQ(img.pixel(499, 110), pic.pixel(9, 10)) << "inside the field";
    EXPECT_EQ(qAlpha(img.pixel(500, 110)), 0) << "clipped at the field's edge";
    EXPECT_EQ(qAlpha(img.pixel(501, 110)), 0);

    // Half the size about the middle, at the object's opacity.
    ctx.Clear();
    // Half of 20 leaves 10 pixels about the middle, roughly 105 .. 114 on the y axis. Row 103 held
    // the star's top point at full size and is now empty.
    a.FScale = 0.5f;
    s->SetTransparent(50);
    s->Draw(&ctx);
    EXPECT_NEAR(qAlpha(ctx.Bitmap()->pixel(210, 110)), 128, 1);
    EXPECT_EQ(qAlpha(ctx.Bitmap()->pixel(210, 103)), 0) << "the top point moved towards the middle";

    // With VariousOpacity the size gives the opacity.
    ctx.Clear();
    // The scale of 0.5 now gives the opacity in place of the object's 50 percent. If the two were
    // multiplied, the alpha would be near 64, not 128.
    s->SetVariousOpacity(true);
    s->Draw(&ctx);
    EXPECT_NEAR(qAlpha(ctx.Bitmap()->pixel(210, 110)), 128, 1);

    // A hidden field paints nothing.
    ctx.Clear();
    s->SetVisible(false);
    s->Draw(&ctx);
    EXPECT_EQ(qAlpha(ctx.Bitmap()->pixel(210, 110)), 0);
}

TEST_F(Stars, ScriptProperties)
{
    std::unique_ptr<TXQObjStars> fresh;
    // Each row holds a property, the number set and the number read back, on a new object. Limits
    // hold at both ends of the scales: 57 set to 0.1 becomes 0.25 and 58 set to 3 becomes 1.
    // Whole-number settings are rounded as well, so 348 set to 3.5 reads 4, and a count of 2.6
    // ends at the minimum of 5.
    ExpectValues([&] { return (fresh = std::make_unique<TXQObjStars>()).get(); },
                 {{90, 40, 40},     {90, 3, 5},         {90, 2.6, 5},     {136, 255.4, 255},  {213, 5, 5},
                  {213, 0.6, 1},    {30, -2.5, -2.5},   {57, 0.1, 0.25},  {57, 0.5, 0.5},     {58, 3, 1},
                  {347, 0, 0},      {347, 7, 1},        {331, 1, 1},      {348, 0, 1},        {348, 3.5, 4},
                  {193, 1, 1},      {360, 1, 2},        {360, 9, 9},      {361, 0.1, 0.5},    {361, 4, 4},
                  {125, 12.5, 12.5}, {368, 0, 0},       {234, 1, 1},      {369, 1, 1},        {370, 1, 1},
                  {371, 0, 0},      {372, 1, 1},        {176, 1, 1},
                  // A colour past the range is held at its end; one that is no number is 0.
                  {136, 4294967295.0, 4294967295.0}, {136, 1e300, 4294967295.0},
                  {136, std::numeric_limits<double>::quiet_NaN(), 0}});
    TXQObjStars s;
    const TPropertyList own = OwnProps(s);
    std::vector<int> ids;
    for (const auto& item : own) ids.push_back(item.Id);
    // The comparison covers the order of the list as well as its content.
    EXPECT_EQ(ids, (std::vector<int>{90, 136, 213, 30, 57, 58, 347, 331, 332, 348, 193, 360, 361, 125, 368, 234,
                                     369, 370, 371, 372, 176}));
    EXPECT_EQ(ReadText(&s, 332), QString());
}

TEST_F(Stars, SettingsThatRebuildAndSettingsThatWait)
{
    TXQObjStars* s = Field({{"Speed", "3"}});
    // Places are compared because a build draws new random ones; unchanged places mean that no
    // build took place.
    auto places = [s] {
        std::vector<float> out;
        for (int i = 0; i < s->StarCount(); ++i) out.insert(out.end(), {s->Stars(i)->X, s->Stars(i)->Y});
        return out;
    };
    const std::vector<float> before = places();
    // The new speed is stored, but stars already under way keep the one they were built with. The
    // first star has scale 0.1 and goes on at 3 * 0.1 = 0.3.
    s->SetValue(30, 9, QString(), nullptr);
    s->SetValue(370, 1, QString(), nullptr); // perspective waits for the next build
    s->SetValue(125, 20, QString(), nullptr);
    EXPECT_EQ(places(), before) << "no rebuild";
    EXPECT_FLOAT_EQ(s->Stars(0)->FCurrentSpeed, 3 * s->Stars(0)->FMaxScale) << "moving stars keep theirs";
    s->SetValue(57, 0.5, QString(), nullptr);
    EXPECT_NE(places(), before) << "a new size range rebuilds";
    // The build applies the waiting speed as well: 9 * 0.5 = 4.5 for the first star.
    EXPECT_FLOAT_EQ(s->Stars(0)->FCurrentSpeed, 9 * s->Stars(0)->FMaxScale);
    EXPECT_FLOAT_EQ(s->Stars(0)->FMaxScale, 0.5f);
}

TEST_F(Stars, PropertyTextKeysAndDefaults)
{
    TXQObjStars s;
    EXPECT_TRUE(s.GetPropText().endsWith(QStringLiteral(
        "NumStar:100\rColor:$00FFFFFF\rOrient:0\rSpeed:6.00\rMinScale:0.10\rMaxScale:1.00\rSparkle:1\r"
        "VariOpacity:1\rVariSpeed:0\rFading:0\rPerspective:0\rNearEnd:1\rUseImage:0\rImages:\rDelay:1\r"
        "Turbulent:0\rFreq:8.00\rAmplify:10.00\rAngle:0.00\rStartEmpty:0\r")));
    // Text that is no number has a fallback of its own, often not the fresh value: Speed becomes 1
    // instead of 6, Freq 2 instead of 8, NumStar 0 instead of 100. Freq and Amplify are also
    // raised to their minimum, 2 and 0.5. MinScale 0.05, Delay 0 and Orient 7 stay as written,
    // unlike in the script setters for the scale and the delay.
    ExpectKeyLines<TXQObjStars>({
        {"Speed", "x", "Speed:1.00"},        {"MinScale", "0.05", "MinScale:0.05"}, {"MinScale", "x", "MinScale:0.10"},
        {"MaxScale", "x", "MaxScale:1.00"},  {"Delay", "0", "Delay:0"},             {"Delay", "x", "Delay:1"},
        {"Freq", "x", "Freq:2.00"},          {"Freq", "1", "Freq:2.00"},            {"Amplify", "x", "Amplify:2.00"},
        {"Amplify", "0.2", "Amplify:0.50"},  {"Angle", "x", "Angle:0.00"},          {"NumStar", "x", "NumStar:0"},
        {"Orient", "7", "Orient:7"},         {"Color", "$00123456", "Color:$00123456"},
    });
}

TEST_F(Stars, RecordRoundTripsAndCopies)
{
    // The pictures must exist before the field names 2 and 0 as its images.
    for (int i = 0; i < 4; ++i) Scene.AddDib(Filled(6, 6, Qt::blue), QStringLiteral("p%1").arg(i));
    // All twenty keys get a value that differs from the fresh one, so a setting missing from the
    // record or the copy shows up.
    TXQObjStars* s = Field({{"NumStar", "33"}, {"Color", "$0000FF00"}, {"Orient", "1"}, {"Speed", "-2.5"},
                            {"MinScale", "0.3"}, {"MaxScale", "0.9"}, {"Sparkle", "0"}, {"VariOpacity", "0"},
                            {"VariSpeed", "1"}, {"Fading", "1"}, {"Perspective", "1"}, {"NearEnd", "0"},
                            {"UseImage", "1"}, {"Images", "2,0"}, {"Delay", "3"}, {"Turbulent", "1"},
                            {"Freq", "5.5"}, {"Amplify", "3.25"}, {"Angle", "-12"}, {"StartEmpty", "1"}});
    s->SetOrientation(1);
    const QByteArray record = RecordOf(*s);
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, record);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Style(), 22);
    EXPECT_EQ(RecordOf(*back), record);
    auto* stars = dynamic_cast<TXQObjStars*>(back.get());
    ASSERT_TRUE(stars);
    EXPECT_EQ(stars->StarCount(), 33) << "the field is built when read";
    EXPECT_EQ(stars->ImageIndexes(), (std::vector<int>{2, 0}));

    // An orientation out of range is brought to 0 .. 1 by reading.
    s->SetOrientation(4);
    std::unique_ptr<TXQObjBase> clamped = ReadRecord(Scene, RecordOf(*s));
    EXPECT_EQ(ReadNumber(clamped.get(), 213), 1);
    // The orientation has to be back in range before the scene is compared: a stored 4 would be
    // read as 1 and then saved differently.
    s->SetOrientation(1);

    // The whole scene through the scene file writer, byte for byte.
    const QByteArray bytes = SceneBytes(Scene);
    TXQScene again;
    ASSERT_TRUE(LoadScene(again, bytes));
    EXPECT_EQ(SceneBytes(again), bytes);

    // NewFrom: every setting, a built field, not ending.
    s->SetEnding(true);
    auto* copy = dynamic_cast<TXQObjStars*>(Scene.NewFrom(s));
    ASSERT_TRUE(copy);
    // The copy has a name of its own, and the name is part of the text compared next.
    copy->SetObjName(s->ObjName());
    EXPECT_EQ(copy->GetPropText(), s->GetPropText());
    EXPECT_FALSE(copy->Ending());
    EXPECT_EQ(copy->StarCount(), 33);
    // With a shared picture, tinting one field would recolour the other.
    EXPECT_NE(copy->StarDib(), s->StarDib());
    // The text alone does not tint the original's picture, so the green here shows that copying
    // applies the stored colour.
    EXPECT_EQ(copy->StarDib()->Image()->pixel(10, 10), qRgba(0, 255, 0, 255)) << "its own picture, tinted";
}
