// Tests of the scene's text caret: its defaults, the line it draws, when it is drawn, the steady
// blink of 12 draw calls shown and 12 hidden, and the first phase after ShowCaret.
#include "scene/Caret.h"
#include "core/XQContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace pimoli {
namespace {

class Caret : public testing::Test {
protected:
    // One draw call on a cleared surface; true when the line showed.
    bool DrawOnce()
    {
        Surface.Clear();
        C.Draw(&Surface);
        return qAlpha(Surface.Bitmap()->pixel(5, 10)) != 0;
    }

    // Lengths of the phases seen over Calls draw calls, the first one starting visible.
    std::vector<int> Runs(int Calls)
    {
        std::vector<int> runs;
        bool last = true;
        for (int call = 0; call < Calls; ++call) {
            const bool shown = DrawOnce();
            if (runs.empty() || shown != last) runs.push_back(0);
            ++runs.back();
            last = shown;
        }
        return runs;
    }

    TXQDibContext Surface{20, 30};
    TDibCaret C;
    TObject Owner;
};

TEST_F(Caret, DefaultsAndTheLineItDraws)
{
    EXPECT_EQ(C.Owner(), nullptr);
    EXPECT_EQ(C.X(), 0);
    EXPECT_EQ(C.Y(), 0);
    EXPECT_EQ(C.Height(), 16);
    EXPECT_EQ(C.Color(), 192u);
    EXPECT_FALSE(C.Showing());
    EXPECT_FALSE(C.InVisiblePhase());

    C.SetX(5);
    C.SetY(4);
    C.SetColor(0x00FF0000);   // blue as a TColor
    C.ShowCaret(&Owner, 12);
    EXPECT_TRUE(DrawOnce());
    const QImage& img = *Surface.Bitmap();
    // Two pixels wide about X + 0.5: column 5 fully, its neighbours half; from Y for Height rows;
    // blue at 60 %.
    const QRgb mid = img.pixel(5, 10);
    EXPECT_NEAR(qAlpha(mid), 153, 2);
    EXPECT_EQ(qRed(mid), 0);
    EXPECT_EQ(qGreen(mid), 0);
    EXPECT_NEAR(qBlue(mid), 153, 2);
    EXPECT_NEAR(qAlpha(img.pixel(4, 10)), 77, 3);
    EXPECT_NEAR(qAlpha(img.pixel(6, 10)), 77, 3);
    EXPECT_EQ(qAlpha(img.pixel(3, 10)), 0);
    EXPECT_EQ(qAlpha(img.pixel(7, 10)), 0);
    EXPECT_NE(qAlpha(img.pixel(5, 4)), 0);
    EXPECT_NE(qAlpha(img.pixel(5, 15)), 0);
    EXPECT_EQ(qAlpha(img.pixel(5, 3)), 0);
    EXPECT_EQ(qAlpha(img.pixel(5, 16)), 0);
}

TEST_F(Caret, DrawnOnlyWithAnOwnerWhileSwitchedOn)
{
    C.SetX(5);
    C.ShowCaret(&Owner, 20);
    EXPECT_TRUE(DrawOnce());
    // The objects hide the caret by taking its owner away; it stays switched on.
    C.ShowCaret(nullptr, 0);
    EXPECT_TRUE(C.Showing());
    EXPECT_FALSE(DrawOnce());
    C.ShowCaret(&Owner, 20);
    EXPECT_TRUE(DrawOnce());
    // Switched off with its owner kept.
    C.HideCaret();
    EXPECT_EQ(C.Owner(), &Owner);
    EXPECT_FALSE(DrawOnce());
}

TEST_F(Caret, BlinksTwelveCallsOnAndTwelveOff)
{
    C.SetX(5);
    C.ShowCaret(&Owner, 20);   // a new caret's counter is full
    EXPECT_EQ(Runs(72), std::vector<int>({12, 12, 12, 12, 12, 12}));
}

// Showing the caret starts a visible phase at once but keeps the counter: the phase lasts the
// calls left in it.
TEST_F(Caret, ShowingKeepsTheCounter)
{
    const struct {
        const char* What;
        int CallsBefore;   // draw calls after a first ShowCaret on a new caret
        std::vector<int> Runs;
    } cases[] = {
        {"right after the counter reloaded", 12, {12, 12, 12}},
        {"right before it reaches 0", 23, {1, 12, 12}},
        {"in the middle of a visible phase", 5, {7, 12, 12}},
    };
    for (const auto& c : cases) {
        C = TDibCaret();
        C.SetX(5);
        C.ShowCaret(&Owner, 20);
        for (int i = 0; i < c.CallsBefore; ++i) DrawOnce();
        C.ShowCaret(&Owner, 20);
        int calls = 0;
        for (int n : c.Runs) calls += n;
        EXPECT_EQ(Runs(calls), c.Runs) << c.What;
    }
}

} // namespace
} // namespace pimoli
