// Gesture recogniser: classification of press-and-release sequences and the long-press timer,
// on a clock the test sets.
#include "scene/GesRecognizer.h"
#include "scene/ObjBase.h"
#include "scene/Viewer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace pimoli {
namespace {

// A TGestureRecognizer is driven by hand on a clock that returns Now, so pressing, changing Now
// and releasing give an exact duration. Gesture() runs that sequence and the tests then read the
// classification, distance and velocity from G. Long presses are counted in TimerTick() calls
// instead, with the handler from Counter() recording when they fire; LongPressed() is the
// exception and goes by the clock. The last test leaves G aside and feeds the shared recogniser
// through two viewers, so it has to take its own clock out again at the end.
class GestureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock reads Now through this at each call, so tests only assign Now and need not set
        // the clock again.
        G.SetClock([this] { return Now; });
    }
    // Runs a press at (0, 0) at time Start and a release after D ms at (DX, DY).
    void Gesture(int64_t Start, int64_t D, float DX, float DY)
    {
        // Now is set before each event because the event takes its time from the clock. As the
        // press is at (0, 0), DX and DY are also the distance moved.
        Now = Start;
        G.MouseDown(0, 0);
        Now = Start + D;
        G.MouseUp(DX, DY);
    }
    TNotifyEvent Counter()
    {
        return [this](TObject* Sender) {
            ++Fired;
            LastSender = Sender;
        };
    }

    // Declared before G and so destroyed after it: the clock held by G reads this field.
    int64_t Now = 1000;
    TGestureRecognizer G;
    int Fired = 0;
    TObject* LastSender = nullptr;
};

// D is in milliseconds, DX and DY in pixels, and VX and VY are signed pixels per second: 100 px in
// 200 ms give 500.
struct TGestureCase {
    const char* What;
    int64_t D;
    float DX, DY;
    bool Tap, FastX, FastY;
    double VX, VY;
};

TEST_F(GestureTest, ClassifiesPressAndRelease)
{
    // The rows lie on both sides of each limit: a tap takes less than 1000 ms and less than 8 px,
    // a swipe less than 300 ms and more than 88 px on its axis. Velocity does not depend on the
    // class: 88 px in 200 ms is no swipe, yet gives 440.
    const TGestureCase cases[] = {
        {"short small move is a tap", 500, 5, 0, true, false, false, 10, 0},
        {"fast wide move right", 200, 100, 0, false, true, false, 500, 0},
        {"fast wide move left", 200, -100, 0, false, true, false, -500, 0},
        {"fast wide move up", 100, 0, -150, false, false, true, 0, -1500},
        {"both axes at once", 250, 90, 95, false, true, true, 360, 380},
        {"exactly 88 px is no swipe", 200, 88, 0, false, false, false, 440, 0},
        {"89 px is a swipe", 200, 89, 0, false, true, false, 445, 0},
        {"300 ms is too slow for a swipe", 300, 100, 0, false, false, false, 1000.0 / 3.0, 0},
        {"299 ms still a swipe", 299, 0, 100, false, false, true, 0, 100 / 0.299},
        {"1000 ms without moving is no tap", 1000, 0, 0, false, false, false, 0, 0},
        {"999 ms without moving is a tap", 999, 0, 0, true, false, false, 0, 0},
        {"8 px along y is no tap", 100, 0, 8, false, false, false, 0, 80},
        {"7.9 px along x is a tap", 100, -7.9f, 0, true, false, false, -79, 0},
        {"same millisecond: no velocity", 0, 50, 50, false, false, false, 0, 0},
    };
    for (const TGestureCase& c : cases) {
        SCOPED_TRACE(c.What);
        // All rows share G, so a flag left over from the row before would show here. The start is
        // the same each time, which sets the clock back between rows; only the time from press to
        // release counts.
        Gesture(1000, c.D, c.DX, c.DY);
        EXPECT_EQ(G.JustTapped(), c.Tap);
        EXPECT_EQ(G.SwipedX(), c.FastX);
        EXPECT_EQ(G.SwipedY(), c.FastY);
        EXPECT_NEAR(G.VelocityX(), c.VX, 1e-3);
        EXPECT_NEAR(G.VelocityY(), c.VY, 1e-3);
        EXPECT_NEAR(G.Distance().width(), c.DX, 1e-6);
        EXPECT_NEAR(G.Distance().height(), c.DY, 1e-6);
        EXPECT_FALSE(G.Pressing());
    }
}

TEST_F(GestureTest, TimesFarBeyondOneDayMeasureNormally)
{
    // The time of day would wrap here; a monotonic clock keeps counting (also past 32 bits).
    for (int64_t start : {int64_t(86'399'900), int64_t(4'294'967'200), int64_t(5'000'000'000'000)}) {
        // Each gesture crosses its limit: 86,399,900 + 200 passes the 86,400,000 ms of a day, and
        // 4,294,967,200 + 200 passes 2^32.
        SCOPED_TRACE(start);
        Gesture(start, 200, 100, 0);
        EXPECT_TRUE(G.SwipedX());
        EXPECT_DOUBLE_EQ(G.VelocityX(), 500);
        Gesture(start, 150, 2, 2);
        EXPECT_TRUE(G.JustTapped());
    }
}

// Without a clock set the recogniser reads the system's steady clock in milliseconds: it follows
// real time, and an emptied clock goes back to it.
TEST_F(GestureTest, DefaultClockIsMonotonic)
{
    TGestureRecognizer plain;
    const int64_t a = plain.MilisecondOfNow();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int64_t b = plain.MilisecondOfNow();
    EXPECT_GE(b - a, 29);
    EXPECT_EQ(G.MilisecondOfNow(), Now);
    G.SetClock({});
    // b came from another recogniser, but both read the same steady clock, so a later reading
    // cannot be smaller.
    EXPECT_GE(G.MilisecondOfNow(), b);
}

TEST_F(GestureTest, ReleaseWithoutPressKeepsPreviousGesture)
{
    Gesture(1000, 200, 100, 0);
    ASSERT_TRUE(G.SwipedX());
    Now += 50;
    // No press is open, so this release is not measured: 3 px in 50 ms would otherwise replace the
    // swipe and its velocity. Only the tap flag is affected.
    G.MouseUp(3, 3);
    EXPECT_FALSE(G.JustTapped());
    EXPECT_TRUE(G.SwipedX());
    EXPECT_DOUBLE_EQ(G.VelocityX(), 500);

    Gesture(2000, 100, 1, 1);
    ASSERT_TRUE(G.JustTapped());
    G.MouseUp(1, 1);   // a second release: the tap is gone
    EXPECT_FALSE(G.JustTapped());
}

TEST_F(GestureTest, PressClearsTheLastClassification)
{
    Gesture(1000, 200, 100, 100);
    G.MouseDown(5, 6);
    EXPECT_TRUE(G.Pressing());
    EXPECT_FALSE(G.JustTapped());
    EXPECT_FALSE(G.SwipedX());
    EXPECT_FALSE(G.SwipedY());
    EXPECT_EQ(G.VelocityX(), 0);
    EXPECT_EQ(G.VelocityY(), 0);
    EXPECT_EQ(G.DownedPos(), QPointF(5, 6));
}

TEST_F(GestureTest, ResetMouseDownRestartsTheMeasurement)
{
    Now = 0;
    G.MouseDown(0, 0);
    Now = 2000;
    // Measured from the first press this would be 303 px in 2100 ms and no tap. From the reset it
    // is (3, 2) in 100 ms, a tap at 30 and 20 px per second.
    G.ResetMouseDown(300, 300);
    Now = 2100;
    G.MouseUp(303, 302);
    EXPECT_TRUE(G.JustTapped());
    EXPECT_EQ(G.DownedPos(), QPointF(300, 300));
    EXPECT_DOUBLE_EQ(G.VelocityX(), 30);
    EXPECT_DOUBLE_EQ(G.VelocityY(), 20);
}

TEST_F(GestureTest, LongPressFiresOnceOnTheSixthTick)
{
    G.MouseDown(10, 10, Counter());
    EXPECT_TRUE(G.LongPressPending());
    for (int i = 1; i <= 5; ++i) G.TimerTick();
    EXPECT_EQ(Fired, 0);
    G.TimerTick();
    EXPECT_EQ(Fired, 1);
    EXPECT_EQ(LastSender, &G);
    EXPECT_FALSE(G.LongPressPending());
    for (int i = 0; i < 10; ++i) G.TimerTick();
    EXPECT_EQ(Fired, 1);
}

TEST_F(GestureTest, LongPressIsCancelled)
{
    struct TCancel {
        const char* What;
        std::function<void(TGestureRecognizer&)> Action;
        bool Cancels;
    };
    const TCancel cases[] = {
        {"move 11 px right", [](TGestureRecognizer& g) { g.MouseMove(21, 10); }, true},
        {"move 11 px up", [](TGestureRecognizer& g) { g.MouseMove(10, -1); }, true},
        {"move exactly 10 px on both axes", [](TGestureRecognizer& g) { g.MouseMove(20, 0); }, false},
        {"discard", [](TGestureRecognizer& g) { g.DiscardLongPress(); }, true},
        {"release", [](TGestureRecognizer& g) { g.MouseUp(10, 10); }, true},
    };
    for (const TCancel& c : cases) {
        SCOPED_TRACE(c.What);
        Fired = 0;
        G.MouseDown(10, 10, Counter());
        for (int i = 0; i < 3; ++i) G.TimerTick();   // 300 ms in
        c.Action(G);
        // Three ticks before the action and six after make nine, so a press that was not cancelled
        // fires on the third of these.
        for (int i = 0; i < 6; ++i) G.TimerTick();
        EXPECT_EQ(Fired, c.Cancels ? 0 : 1);
        EXPECT_FALSE(G.LongPressPending());
    }
}

TEST_F(GestureTest, ANewPressRestartsTheTickCount)
{
    G.MouseDown(0, 0, Counter());
    for (int i = 0; i < 4; ++i) G.TimerTick();
    G.MouseUp(0, 0);
    G.MouseDown(0, 0, Counter());
    // With the four ticks of the first press carried over, the handler would fire on the second
    // tick here.
    for (int i = 0; i < 5; ++i) G.TimerTick();
    EXPECT_EQ(Fired, 0);
    G.TimerTick();
    EXPECT_EQ(Fired, 1);
}

TEST_F(GestureTest, PressWithoutHandlerStartsNoTimerButTurnsLong)
{
    Now = 0;
    G.MouseDown(0, 0);
    EXPECT_FALSE(G.LongPressPending());
    for (int i = 0; i < 10; ++i) G.TimerTick();
    EXPECT_EQ(Fired, 0);
    // Being long is read from the clock, not from ticks: it needs more than 600 ms and a press
    // still held.
    Now = 600;
    EXPECT_FALSE(G.LongPressed());
    Now = 601;
    EXPECT_TRUE(G.LongPressed());
    G.MouseUp(0, 0);
    EXPECT_FALSE(G.LongPressed());
}

TEST_F(GestureTest, TwoFingerTouchVetoesTheTap)
{
    Now = 0;
    G.TouchDown(0, 0);
    Now = 100;
    G.TouchDown(50, 0);
    Now = 499;
    G.TouchUp(0, 0);
    EXPECT_TRUE(G.DoubleTouch());
    // Without the veto this would be a tap. A mouse press does not lift the veto; the next first
    // touch does.
    Gesture(1000, 100, 0, 0);
    EXPECT_FALSE(G.JustTapped());

    G.TouchDown(0, 0);   // a new touch clears it
    EXPECT_FALSE(G.DoubleTouch());
    Now += 500;
    G.TouchDown(0, 0);
    G.TouchUp(0, 0);
    EXPECT_FALSE(G.DoubleTouch());   // 500 ms is too slow
    Gesture(3000, 100, 0, 0);
    EXPECT_TRUE(G.JustTapped());
}

TEST_F(GestureTest, GestureInfoCopiesTheResult)
{
    Gesture(1000, 100, -120, 3);
    const TMouseGestureInfo info = G.GestureInfo();
    EXPECT_TRUE(info.SwipingX);
    EXPECT_FALSE(info.SwipingY);
    EXPECT_FLOAT_EQ(info.VelocityX, -1200);
    EXPECT_FLOAT_EQ(info.VelocityY, 30);
    EXPECT_FALSE(info.JustTapped);
    Gesture(2000, 100, 1, 1);
    EXPECT_TRUE(G.GestureInfo().JustTapped);
}

// Every viewer feeds the one recogniser that GestureRecognizer() gives, on the clock set there:
// what one viewer's gesture left, the next viewer's gesture replaces.
TEST(GestureRecognizerGlobal, IsOneSharedInstance)
{
    int64_t now = 5000;
    // The clock refers to a local variable while the recogniser outlives this test, so it must be
    // emptied before returning. The checks in between are EXPECTs, which never leave the test
    // early.
    GestureRecognizer().SetClock([&now] { return now; });
    TXQViewer a, b;
    a.CreatePlayer();
    b.CreatePlayer();
    a.MouseDown(10, 10);
    now += 100;
    a.MouseUp(200, 10);
    EXPECT_TRUE(GestureRecognizer().SwipedX());
    EXPECT_DOUBLE_EQ(GestureRecognizer().VelocityX(), 1900);
    now += 1000;
    b.MouseDown(10, 10);
    now += 100;
    b.MouseUp(12, 10);
    EXPECT_FALSE(GestureRecognizer().SwipedX());
    EXPECT_TRUE(GestureRecognizer().JustTapped());
    EXPECT_DOUBLE_EQ(GestureRecognizer().VelocityX(), 20);
    GestureRecognizer().SetClock({});
}

} // namespace
} // namespace pimoli
