// The squares: record and script properties, each square's growth, fading and rebirth frame by
// frame, colours, and the outline it paints with its bottom-right corner at its anchor.
#include "objects/effects/Squares.h"

#include "core/XQContext.h"
#include "objects/ObjectRecords.h"
#include "objects/motion/MotionTestUtil.h"
#include "scripting/FormulaRandom.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// The tests compare snapshots of every square taken before and after a frame with simple rules for
// size, opacity and rebirth. SetUp seeds the random generator for each test, so results do not
// depend on which tests ran earlier. Field applies its settings as text and then calls BeforePlay,
// which builds the squares from them. States copies the live squares by value, which is what makes
// a comparison across Step possible. Painting is checked by placing one square by hand and reading
// pixels.
class Squares : public MotionScene {
protected:
    void SetUp() override
    {
        MotionScene::SetUp();
        RandSeed(11);
    }
    // A field at (50, 40), 200 x 120, built with the settings given as property-text lines.
    TXQObjSquares* Field(std::initializer_list<std::pair<const char*, const char*>> Keys = {})
    {
        auto* s = Place<TXQObjSquares>("Squares");
        s->SetPosition(50, 40);
        s->SetSize(200, 120);
        for (const auto& [k, v] : Keys) s->SetPropText(QString::fromLatin1(k), QString::fromLatin1(v));
        // The text only stores the settings. This call builds the squares from them and brings the
        // count into range.
        s->BeforePlay();
        return s;
    }
    struct TState {
        int X, Y, Size, Opacity;
        TColor Color;
        bool operator==(const TState&) const = default;
    };
    static std::vector<TState> States(const TXQObjSquares& S)
    {
        std::vector<TState> out;
        for (int i = 0; i < S.SquareCount(); ++i) {
            // The reference shows the live square, which the next frame changes, so its values are
            // copied out.
            const TXQObjSquareItem& q = *S.Squares(i);
            out.push_back({q.Fx, q.Fy, q.FSize, q.FOpacity, q.FColor});
        }
        return out;
    }
};

} // namespace

TEST_F(Squares, FreshObjectAndItsRecordKeys)
{
    TXQObjSquares s;
    EXPECT_EQ(s.Style(), 24);
    EXPECT_EQ(s.ID(), -1);
    EXPECT_EQ(s.SquareCount(), 10);
    EXPECT_TRUE(s.RandomColor());
    EXPECT_TRUE(s.EnableMerge());
    EXPECT_EQ(s.Speed(), 2);
    EXPECT_EQ(s.Thickness(), 2);
    // Only the end is compared, because the base class writes its own lines first.
    EXPECT_TRUE(s.GetPropText().endsWith(
        QStringLiteral("NumSquare:10\rColor:$00FFFFFF\rSpeed:2\rRandom:1\rMerge:1\rThick:2\r")));
    // Text is stored as given, without the limits of the build: 2 and 500 both stay. Text that is
    // no number becomes 0.
    ExpectKeyLines<TXQObjSquares>({
        {"NumSquare", "2", "NumSquare:2"}, {"NumSquare", "500", "NumSquare:500"}, {"NumSquare", "x", "NumSquare:0"},
        {"Speed", "-3", "Speed:-3"},       {"Speed", "x", "Speed:0"},             {"Thick", "0", "Thick:0"},
        {"Random", "0", "Random:0"},       {"Merge", "0", "Merge:0"},             {"Color", "$00102030", "Color:$00102030"},
    });
    EXPECT_FALSE(s.PtInObject(1, 1));
}

TEST_F(Squares, ScriptProperties)
{
    std::unique_ptr<TXQObjSquares> fresh;
    // Each row holds a property, the number set and the number read back. The lambda makes a new
    // object per row, and fresh keeps it alive while the raw pointer is in use. Halves go to the
    // even side, so 2.5 reads back as 2, while 4.6 becomes 5; a count of 2 is raised to 4.
    ExpectValues([&] { return (fresh = std::make_unique<TXQObjSquares>()).get(); },
                 {{29, 0, 0},   {29, 0.5, 1}, {30, -3.4, -3}, {30, 2.5, 2}, {90, 7, 7},      {90, 2, 4},
                  {136, 255, 255}, {228, 4.6, 5}, {228, 0, 0}, {229, 0, 0}, {229, -1, 1},
                  // A colour past the range is held at its end; one that is no number is 0.
                  {136, 4294967295.0, 4294967295.0}, {136, 1e300, 4294967295.0},
                  {136, std::numeric_limits<double>::quiet_NaN(), 0}});
    TXQObjSquares s;
    TPropertyList own, base;
    s.GetPropsToList(own);
    TXQObjBase().GetPropsToList(base);
    EXPECT_EQ(own, base) << "the class lists none of its own";
    s.SetValue(90, 500, QString(), nullptr);
    EXPECT_EQ(s.SquareCount(), 100) << "the setter builds; the build clamps";
    s.SetValue(90, 2, QString(), nullptr);
    EXPECT_EQ(s.SquareCount(), 4);
}

TEST_F(Squares, CountsAreClampedAtTheNextBuild)
{
    for (auto [text, count] : {std::pair{"2", 4}, {"500", 100}, {"37", 37}}) {
        TXQObjSquares* s = Field({{"NumSquare", text}});
        EXPECT_EQ(s->SquareCount(), count) << text;
        // The build writes the clamped count back to the setting, so both numbers agree
        // afterwards.
        EXPECT_EQ(s->NumSquare(), count) << text;
    }
}

TEST_F(Squares, GrowingSquaresFrameByFrame)
{
    TXQObjSquares* s = Field({{"NumSquare", "30"}});
    for (const TState& q : States(*s)) {
        // Growing squares start at no more than 100, half the largest size, so each has room to
        // grow before its rebirth.
        EXPECT_TRUE(q.Size >= 1 && q.Size <= 100) << q.Size;
        EXPECT_TRUE(q.X >= 50 && q.X < 250 && q.Y >= 40 && q.Y < 160);
        EXPECT_EQ(q.Opacity, 20);
    }
    std::vector<bool> reborn(30, false);
    // A hundred frames are just enough for the smallest start: size 1 reaches 199 after 99 frames,
    // and 199 + 2 passes 200 in the hundredth.
    for (int frame = 1; frame <= 100; ++frame) {
        const std::vector<TState> was = States(*s);
        Step();
        const std::vector<TState> now = States(*s);
        for (size_t i = 0; i < now.size(); ++i) {
            // A size of exactly 200 is still allowed; the rebirth comes when the next step would
            // exceed it.
            if (was[i].Size + 2 > 200) {
                reborn[i] = true;
                EXPECT_TRUE(now[i].Size >= 1 && now[i].Size <= 100);
                EXPECT_EQ(now[i].Opacity, 20) << "a merging square starts faint again";
            } else {
                ASSERT_EQ(now[i].Size, was[i].Size + 2) << frame;
                ASSERT_EQ(now[i].X, was[i].X);
                // Opacity climbs by 2 from 20 and is held at 100, which it reaches after 40
                // frames.
                ASSERT_EQ(now[i].Opacity, std::min(was[i].Opacity + 2, 100));
            }
        }
    }
    EXPECT_EQ(std::count(reborn.begin(), reborn.end(), true), 30) << "every square reborn within 100 frames";
}

TEST_F(Squares, ShrinkingAndStillSquares)
{
    struct Case {
        const char* Speed;
        int Step, MaxStart, FirstOpacity;
    };
    // With a negative or zero speed the squares may start at any size up to 200 and begin at full
    // opacity, since they fade instead of growing clearer.
    for (const Case& c : {Case{"-3", -3, 200, 100}, Case{"0", 0, 200, 100}}) {
        SCOPED_TRACE(c.Speed);
        // The field of the previous speed is removed so that only the new one is in the scene.
        Scene.ObjectList()->Clear();
        TXQObjSquares* s = Field({{"NumSquare", "20"}, {"Speed", c.Speed}});
        for (const TState& q : States(*s)) {
            EXPECT_TRUE(q.Size >= 1 && q.Size <= c.MaxStart);
            EXPECT_EQ(q.Opacity, c.FirstOpacity);
        }
        for (int frame = 1; frame <= 80; ++frame) {
            const std::vector<TState> was = States(*s);
            Step();
            const std::vector<TState> now = States(*s);
            for (size_t i = 0; i < now.size(); ++i) {
                // Size 4 shrinks to 1 and lives on, while size 3 would reach 0 and is reborn. With
                // a step of 0 this branch is not taken.
                if (was[i].Size + c.Step < 1) {
                    EXPECT_EQ(now[i].Opacity, 100) << "reborn";
                    // Size and place are drawn anew at a rebirth, so the step rules below do not
                    // apply to this square.
                    continue;
                }
                ASSERT_EQ(now[i].Size, was[i].Size + c.Step);
                // Fading takes 2 a frame and stops at 5. From 100 that takes 48 frames, so after
                // the 80 frames here a still square has reached the floor.
                ASSERT_EQ(now[i].Opacity, std::max(was[i].Opacity - 2, 5));
            }
        }
        if (c.Step == 0) {
            for (const TState& q : States(*s)) EXPECT_EQ(q.Opacity, 5) << "faded and stays";
            const std::vector<TState> still = States(*s);
            Step(10);
            EXPECT_EQ(States(*s), still) << "size and place kept for ever";
        }
    }
}

// Whatever the speed, every square is at full opacity from its first move without merging; with
// merging the same field fades from that move on.
TEST_F(Squares, WithoutMergingSquaresAreOpaque)
{
    for (const char* speed : {"2", "-3", "0"}) {
        SCOPED_TRACE(speed);
        TXQObjSquares* plain = Field({{"Merge", "0"}, {"Speed", speed}});
        TXQObjSquares* merged = Field({{"Merge", "1"}, {"Speed", speed}});
        // One frame separates the two: a merging square that is not reborn goes from 20 to 22 with
        // speed 2, and from 100 to 98 with -3 or 0.
        Step();
        ASSERT_EQ(plain->SquareCount(), 10);
        ASSERT_EQ(merged->SquareCount(), 10);
        for (const TState& q : States(*plain)) EXPECT_EQ(q.Opacity, 100);
        for (const TState& q : States(*merged)) EXPECT_LT(q.Opacity, 100);
    }
}

TEST_F(Squares, Colours)
{
    TXQObjSquares* s = Field({{"Random", "0"}, {"Color", "$00123456"}});
    for (const TState& q : States(*s)) EXPECT_EQ(q.Color, 0x123456u);
    s->SetValue(136, 0x00FF00, QString(), nullptr);
    for (const TState& q : States(*s)) EXPECT_EQ(q.Color, 0x00FF00u) << "given to every square at once";

    TXQObjSquares* r = Field({{"NumSquare", "12"}});
    std::vector<TColor> colours;
    for (const TState& q : States(*r)) colours.push_back(q.Color);
    // More than six of twelve is asked for, not twelve, because random colours may repeat.
    EXPECT_GT(std::set<TColor>(colours.begin(), colours.end()).size(), 6u) << "random colours";
    r->SetValue(136, 0x0000FF, QString(), nullptr);
    // Turning random colours off does not apply the colour stored just before; that waits for the
    // build.
    r->SetValue(29, 0, QString(), nullptr);
    std::vector<TColor> after;
    for (const TState& q : States(*r)) after.push_back(q.Color);
    EXPECT_EQ(after, colours) << "random colours stay until the next build";
    Step(150); // rebirths do not recolour without random colours
    after.clear();
    for (const TState& q : States(*r)) after.push_back(q.Color);
    EXPECT_EQ(after, colours);
    // Changed builds the squares again, now with random colours off, so the stored colour reaches
    // them all.
    r->Changed();
    for (const TState& q : States(*r)) EXPECT_EQ(q.Color, 0x0000FFu);
}

TEST_F(Squares, PaintsOutlinesEndingAtTheAnchor)
{
    TXQDibContext ctx(320, 200);
    TXQObjSquares* s = Field({{"NumSquare", "4"}, {"Random", "0"}, {"Color", "$000000FF"}, {"Merge", "0"},
                              {"Thick", "3"}});
    // Without merging, full opacity comes with the first move, so one frame has to pass before the
    // alpha of 255 can be expected.
    Step();
    s->Draw(nullptr); // a missing context is ignored
    auto* q = const_cast<TXQObjSquareItem*>(s->Squares(0));
    // Squares of size 0 paint nothing, which leaves the first one alone on the canvas.
    for (int i = 1; i < 4; ++i) const_cast<TXQObjSquareItem*>(s->Squares(i))->FSize = 0;
    q->Fx = 150;
    q->Fy = 150;
    q->FSize = 40;
    ctx.Clear();
    s->Draw(&ctx);
    const QImage& img = *ctx.Bitmap();
    // The outline covers 110 .. 149 on both axes, three pixels deep.
    struct Probe {
        int X, Y, Alpha;
    };
    // On the left side 112 is the third and last outline pixel and 113 the first inside. The
    // anchor 150 lies just outside, so 149 is painted and 150 is not.
    for (const Probe& p : {Probe{110, 110, 255}, Probe{112, 130, 255}, Probe{149, 120, 255}, Probe{147, 147, 255},
                           Probe{113, 113, 0}, Probe{130, 130, 0}, Probe{150, 120, 0}, Probe{109, 120, 0},
                           Probe{130, 150, 0}}) {
        EXPECT_EQ(qAlpha(img.pixel(p.X, p.Y)), p.Alpha) << p.X << "," << p.Y;
        if (p.Alpha) {
            // The low byte of the colour is red, so $000000FF paints pure red.
            EXPECT_EQ(img.pixel(p.X, p.Y), qRgba(255, 0, 0, 255)) << p.X << "," << p.Y;
        }
    }

    // A thickness of 0 from the property text draws nothing until a change of settings.
    s->SetPropText(QStringLiteral("Thick"), QStringLiteral("0"));
    ctx.Clear();
    s->Draw(&ctx);
    EXPECT_EQ(qAlpha(ctx.Bitmap()->pixel(110, 110)), 0);
    s->Changed();
    EXPECT_EQ(s->Thickness(), 1);

    // Opacity in percent.
    s->SetPropText(QStringLiteral("Merge"), QStringLiteral("1"));
    // The pointer is fetched again because Changed has rebuilt the squares.
    q = const_cast<TXQObjSquareItem*>(s->Squares(0));
    q->Fx = 150;
    q->Fy = 150;
    q->FSize = 40;
    // No frame may pass between this and the drawing, since a step would move the opacity away
    // from 50.
    q->FOpacity = 50;
    for (int i = 1; i < s->SquareCount(); ++i) const_cast<TXQObjSquareItem*>(s->Squares(i))->FSize = 0;
    ctx.Clear();
    s->Draw(&ctx);
    // Half of 255 is 127.5, so 127 and 128 are both accepted.
    EXPECT_NEAR(qAlpha(ctx.Bitmap()->pixel(110, 130)), 128, 1);
    EXPECT_EQ(qAlpha(ctx.Bitmap()->pixel(111, 130)), 0) << "one pixel deep now";
}

TEST_F(Squares, RecordRoundTripsAndCopies)
{
    TXQObjSquares* s = Field({{"NumSquare", "17"}, {"Color", "$00ABCDEF"}, {"Speed", "-4"}, {"Random", "0"},
                              {"Merge", "0"}, {"Thick", "5"}});
    const QByteArray record = RecordOf(*s);
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, record);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Style(), 24);
    EXPECT_EQ(RecordOf(*back), record);

    // Stored counts out of range stay as they are in the record.
    s->SetPropText(QStringLiteral("NumSquare"), QStringLiteral("500"));
    const QByteArray wide = RecordOf(*s);
    EXPECT_EQ(RecordOf(*ReadRecord(Scene, wide)), wide);

    const QByteArray bytes = SceneBytes(Scene);
    TXQScene again;
    ASSERT_TRUE(LoadScene(again, bytes));
    EXPECT_EQ(SceneBytes(again), bytes);

    // The count goes back into range so that the copy can have as many squares as the setting
    // says.
    s->SetPropText(QStringLiteral("NumSquare"), QStringLiteral("17"));
    auto* copy = dynamic_cast<TXQObjSquares*>(Scene.NewFrom(s));
    ASSERT_TRUE(copy);
    // The name is part of the property text and the copy has its own, so the names are made equal
    // before the texts are compared.
    copy->SetObjName(s->ObjName());
    EXPECT_EQ(copy->GetPropText(), s->GetPropText());
    EXPECT_EQ(copy->SquareCount(), 17);
    for (const TState& q : States(*copy)) {
        EXPECT_EQ(q.Color, 0xABCDEFu);
        EXPECT_TRUE(q.Size >= 1 && q.Size <= 200);
    }
}
