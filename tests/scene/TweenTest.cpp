// Frame-counted tween: frame sequences of every run mode, easing curves and settings.
#include "scene/Animations.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

using namespace pimoli;
using I = TInterpolationType;
using A = TAnimationType;

namespace {

// Records what a model delivers: each value, and how many values had come when OnFinish fired.
struct Recorder {
    std::vector<float> values;
    // One entry per finish. Storing the count instead of a flag also proves the order: a 6 after a
    // five-frame run means that Start's value and all five ticks came before OnFinish.
    std::vector<size_t> finishedAfter;

    // The handlers capture this, so the recorder must neither be copied nor go away while the
    // model can still fire. It replaces any OnProcess and OnFinish set before, and must be
    // attached before Start, which already delivers a value.
    explicit Recorder(TAnimationModel& m)
    {
        m.OnProcess = [this](TObject*, float v) { values.push_back(v); };
        m.OnFinish = [this](TObject*) { finishedAfter.push_back(values.size()); };
    }
};

// One call is one frame. The arguments are the same each time, so progress depends on the number
// of calls alone.
void Ticks(TAnimationModel& m, int n)
{
    for (int i = 0; i < n; ++i) m.ProcessTick(0, 1);
}

// Duration 5 from 0 to 100: twenty per frame.
void Fives(TAnimationModel& m, bool loop, bool reverse, bool inverse)
{
    // Five frames is the shortest duration the model accepts. The easing is not touched, so a new
    // model stays linear and moves by 100 / 5 = 20 per frame. The run is not started here.
    m.SetDuration(5);
    m.SetStartValue(0);
    m.SetStopValue(100);
    m.SetLoop(loop);
    m.SetAutoReverse(reverse);
    m.SetInverse(inverse);
}

using Seq = std::vector<float>;

} // namespace

TEST(Tween, Defaults)
{
    TAnimationModel m;
    EXPECT_EQ(m.Duration(), 10u);
    EXPECT_EQ(m.StartValue(), 0);
    EXPECT_EQ(m.StopValue(), 0);
    EXPECT_EQ(m.Interpolation(), I::Linear);
    EXPECT_EQ(m.AnimationType(), A::In);
    // One assertion covers all switches, so a failure tells that some default is on but not which
    // one.
    EXPECT_FALSE(m.Loop() || m.AutoReverse() || m.Inverse() || m.Pause() || m.StartFromCurrent() || m.Running());
    EXPECT_EQ(m.CurrentTime(), 0);
}

TEST(Tween, DurationIsAtLeastFive)
{
    TAnimationModel m;
    // The values sit on both sides of the limit. The first call turns the default 10 into 5, which
    // shows that a duration too small is raised to the limit and not ignored.
    for (uint32_t d : {0u, 1u, 4u, 5u, 6u, 250u}) {
        m.SetDuration(d);
        EXPECT_EQ(m.Duration(), d < 5 ? 5u : d) << d;
    }
    m.SetDuration(250);
    EXPECT_EQ(m.Duration(), 250u);
}

TEST(Tween, RunSequences)
{
    struct Case {
        const char* name;
        bool loop, reverse, inverse;
        // More ticks than a finite run needs: a plain run ends after 5 but gets 7, a reversing one
        // after 10 but gets 12. The surplus must deliver nothing.
        int ticks;
        Seq values;                  // Start's value first, then one per tick
        std::vector<size_t> finishedAfter;
        // The way back of a reversing run flips Inverse, so the setting is checked afterwards to
        // see that it was put back.
        bool inverseAfter;
    };
    // A plain loop never delivers its end value: the fifth tick gives 0 where 100 would be, so a
    // cycle has five frames. A reversing run shows the turning value once, and when it loops the 0
    // between two cycles also comes once.
    const Case cases[] = {
        {"plain", false, false, false, 7, {0, 20, 40, 60, 80, 100}, {6}, false},
        {"inverse", false, false, true, 7, {100, 80, 60, 40, 20, 0}, {6}, true},
        {"loop", true, false, false, 7, {0, 20, 40, 60, 80, 0, 20, 40}, {}, false},
        {"inverse loop", true, false, true, 7, {100, 80, 60, 40, 20, 100, 80, 60}, {}, true},
        {"reverse", false, true, false, 12, {0, 20, 40, 60, 80, 100, 80, 60, 40, 20, 0}, {11}, false},
        {"inverse reverse", false, true, true, 12, {100, 80, 60, 40, 20, 0, 20, 40, 60, 80, 100}, {11}, true},
        {"loop reverse", true, true, false, 12, {0, 20, 40, 60, 80, 100, 80, 60, 40, 20, 0, 20, 40}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAnimationModel m;
        Fives(m, c.loop, c.reverse, c.inverse);
        Recorder r(m);
        m.Start();
        ASSERT_EQ(r.values.size(), 1u); // the first value comes with Start
        Ticks(m, c.ticks);
        // The sizes must match before the loop below indexes both lists, so this check ends the
        // test on failure.
        ASSERT_EQ(r.values.size(), c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i) EXPECT_FLOAT_EQ(r.values[i], c.values[i]) << i;
        EXPECT_EQ(r.finishedAfter, c.finishedAfter);
        // The cases without a finish are the loops, and those must still be running.
        EXPECT_EQ(m.Running(), c.finishedAfter.empty());
        EXPECT_EQ(m.Inverse(), c.inverseAfter);
    }
}

TEST(Tween, FrameCountsForLongerRuns)
{
    for (uint32_t n : {5u, 8u, 30u}) {
        TAnimationModel m;
        m.SetDuration(n);
        // A stop value equal to the duration makes the linear run rise by 1 per frame, so each
        // value is its own frame number.
        m.SetStopValue(float(n));
        Recorder r(m);
        m.Start();
        // One tick short of the duration, nothing may have finished yet.
        Ticks(m, int(n) - 1);
        EXPECT_TRUE(r.finishedAfter.empty());
        Ticks(m, 1);                                   // the N-th tick ends the run
        // Start's value plus one for each tick: a duration of 5 gives 6 values.
        EXPECT_EQ(r.finishedAfter, std::vector<size_t>{n + 1});
        EXPECT_FLOAT_EQ(r.values.back(), float(n));

        m.SetAutoReverse(true);
        r.values.clear();
        r.finishedAfter.clear();
        m.Start();
        // Three ticks past the end, so a second finish or stray values would show.
        Ticks(m, int(2 * n) + 3);
        EXPECT_EQ(r.finishedAfter, std::vector<size_t>{2 * n + 1}); // 2N ticks after Start
        // The comparison is exact, so the turn has to deliver the stop value itself and not a
        // neighbour, and must not repeat it on the way back.
        EXPECT_EQ(std::count(r.values.begin(), r.values.end(), float(n)), 1); // the turn once
    }
}

TEST(Tween, StartFromCurrent)
{
    TAnimationModel m;
    Fives(m, false, false, false);
    int asked = 0;
    // The handler writes the start value through the reference. The model passes itself as the
    // sender.
    m.OnGetFirstFrame = [&](TObject* sender, float& v) {
        EXPECT_EQ(sender, &m);
        ++asked;
        v = 30;
    };
    Recorder r(m);
    m.Start();
    EXPECT_EQ(asked, 0); // only when the switch is on
    EXPECT_FLOAT_EQ(r.values.front(), 0);

    m.SetStartFromCurrent(true);
    r.values.clear();
    // The first run has not had a tick and is still active, so this call also restarts it.
    m.Start();
    Ticks(m, 5);
    EXPECT_EQ(asked, 1);
    // The value from the handler is kept as the model's start value, replacing the 0 set by Fives.
    EXPECT_EQ(m.StartValue(), 30);
    // The remaining distance is spread over the full duration: (100 - 30) / 5 = 14 per frame.
    const Seq expected{30, 44, 58, 72, 86, 100};
    ASSERT_EQ(r.values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(r.values[i], expected[i]);
}

TEST(Tween, PauseFreezesTheRun)
{
    TAnimationModel m;
    Fives(m, false, false, false);
    Recorder r(m);
    m.Start();
    Ticks(m, 2);
    m.SetPause(true);
    Ticks(m, 10);
    // Start's value and the two ticks before the pause; the ten paused ticks add none.
    EXPECT_EQ(r.values.size(), 3u);
    EXPECT_TRUE(m.Running());
    EXPECT_TRUE(r.finishedAfter.empty());
    EXPECT_EQ(m.CurrentTime(), 2);
    m.SetPause(false);
    // Three ticks complete the run, because frames spent in the pause do not count towards the
    // five.
    Ticks(m, 3);
    EXPECT_FLOAT_EQ(r.values.back(), 100);
    EXPECT_EQ(r.finishedAfter, std::vector<size_t>{6});
}

TEST(Tween, StopAndStopAtCurrent)
{
    {
        TAnimationModel m;
        Fives(m, false, false, false);
        Recorder r(m);
        m.Stop();
        m.StopAtCurrent();
        EXPECT_TRUE(r.values.empty() && r.finishedAfter.empty()); // idle: nothing
        m.Start();
        Ticks(m, 2);
        m.Stop();                                 // the end value is delivered
        EXPECT_FLOAT_EQ(r.values.back(), 100);
        // Four values in all: Start's, two ticks and the end value that Stop delivers before the
        // finish.
        EXPECT_EQ(r.finishedAfter, std::vector<size_t>{4});
        EXPECT_FALSE(m.Running());
        // The model is idle again, so a second Stop must not report another finish.
        m.Stop();
        EXPECT_EQ(r.finishedAfter.size(), 1u);
    }
    {
        TAnimationModel m;
        Fives(m, true, false, true);              // an inverse loop ends on its start value
        Recorder r(m);
        m.Start();
        Ticks(m, 2);
        m.Stop();
        EXPECT_FLOAT_EQ(r.values.back(), 0);
        // An inverse run counts its time down, so its end is time 0 and not the duration.
        EXPECT_EQ(m.CurrentTime(), 0);
    }
    {
        TAnimationModel m;
        Fives(m, false, true, false);             // stopped on the way back: direction restored
        Recorder r(m);
        m.Start();
        // Five ticks reach the turn at 100 and two more go back to 60.
        Ticks(m, 7);
        EXPECT_TRUE(m.Inverse());
        m.Stop();
        EXPECT_FALSE(m.Inverse());
        // Stop first restores the forward direction and then delivers that direction's end, 100,
        // although an undisturbed way back would have ended on 0.
        EXPECT_FLOAT_EQ(r.values.back(), 100);
    }
    {
        TAnimationModel m;
        Fives(m, false, false, false);
        Recorder r(m);
        m.Start();
        Ticks(m, 2);
        m.StopAtCurrent();                        // no value, finish, time at the end
        EXPECT_EQ(r.values.size(), 3u);
        EXPECT_FLOAT_EQ(r.values.back(), 40);
        EXPECT_EQ(r.finishedAfter, std::vector<size_t>{3});
        // The time jumps to the end while the last delivered value stays 40, so after
        // StopAtCurrent the two no longer belong together.
        EXPECT_EQ(m.CurrentTime(), 5);
        EXPECT_FALSE(m.Running());
    }
}

TEST(Tween, RestartAndReentrantHandlers)
{
    TAnimationModel m;
    Fives(m, false, true, false);
    Recorder r(m);
    m.Start();
    // Five ticks forward and two back leave Inverse set, which the restart has to undo.
    Ticks(m, 7);                                  // on the way back
    m.Start();                                    // restarts forwards, no finish
    EXPECT_FALSE(m.Inverse());
    EXPECT_FLOAT_EQ(r.values.back(), 0);
    EXPECT_TRUE(r.finishedAfter.empty());
    // A full ten ticks are needed again, so nothing of the first run's progress carried over.
    Ticks(m, 10);
    EXPECT_EQ(r.finishedAfter.size(), 1u);

    // A handler that stops the model on the last value, or on every value, finishes it once.
    TAnimationModel n;
    Fives(n, false, false, false);
    int finishes = 0, values = 0;
    n.OnFinish = [&](TObject*) { ++finishes; };
    // Stop is called from inside the delivery of 60 and delivers 100, which enters this handler
    // once more. The nested Stop must then find the run over, or the handler would recurse and the
    // finish would be counted twice.
    n.OnProcess = [&](TObject*, float v) {
        ++values;
        if (v >= 60) n.Stop();
    };
    n.Start();
    Ticks(n, 10);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(values, 5); // 0, 20, 40, 60 and Stop's 100
    EXPECT_FALSE(n.Running());

    // A finish handler may start the next run.
    TAnimationModel chain;
    Fives(chain, false, false, false);
    int runs = 0;
    // Start inside OnFinish works only if the finished run does not clear the new one when the
    // handler returns. The third finish starts nothing, which ends the chain.
    chain.OnFinish = [&](TObject*) {
        if (++runs < 3) chain.Start();
    };
    chain.Start();
    // Three runs use 15 ticks, as each Start delivers its first value without taking a tick. The
    // remaining five must do nothing.
    Ticks(chain, 20);
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(chain.Running());
}

TEST(Tween, RunWithoutHandlersStillCounts)
{
    TAnimationModel m;
    Fives(m, false, false, false);
    m.Start();
    Ticks(m, 4);
    EXPECT_TRUE(m.Running());
    EXPECT_EQ(m.CurrentTime(), 4);
    int finishes = 0;
    // The handler is attached in the middle of a run and still fires on the next tick, so handlers
    // are looked up when needed and not fixed by Start.
    m.OnFinish = [&](TObject*) { ++finishes; };
    Ticks(m, 1);
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(m.Running());
}

TEST(Tween, EasingCurves)
{
    // Progress at times 0, 3, 5, 10, 14 and 20 of a 20-frame run.
    struct Case { I interpolation; A type; float p[6]; };
    // The rows can be checked against each other at time 10, half way: In and Out add up to 1 and
    // InOut is 0.5. Quadratic at time 3 shows the arithmetic: 0.15 squared is 0.0225, Out is 1 -
    // 0.85 squared = 0.2775, and InOut is 2 * 0.0225 = 0.045.
    const Case cases[] = {
        {I::Linear, A::In, {0, 0.15, 0.25, 0.5, 0.7, 1}},
        {I::Linear, A::Out, {0, 0.15, 0.25, 0.5, 0.7, 1}},
        {I::Linear, A::InOut, {0, 0.15, 0.25, 0.5, 0.7, 1}},
        {I::Quadratic, A::In, {0, 0.0225, 0.0625, 0.25, 0.49, 1}},
        {I::Quadratic, A::Out, {0, 0.2775, 0.4375, 0.75, 0.91, 1}},
        {I::Quadratic, A::InOut, {0, 0.045, 0.125, 0.5, 0.82, 1}},
        {I::Cubic, A::In, {0, 0.003375, 0.015625, 0.125, 0.343, 1}},
        {I::Cubic, A::Out, {0, 0.385875, 0.578125, 0.875, 0.973, 1}},
        {I::Cubic, A::InOut, {0, 0.0135, 0.0625, 0.5, 0.892, 1}},
        {I::Quartic, A::In, {0, 0.00050625, 0.00390625, 0.0625, 0.2401, 1}},
        {I::Quartic, A::Out, {0, 0.4779938, 0.6835938, 0.9375, 0.9919, 1}},
        {I::Quartic, A::InOut, {0, 0.00405, 0.03125, 0.5, 0.9352, 1}},
        {I::Quintic, A::In, {0, 7.59375e-05, 0.0009765625, 0.03125, 0.16807, 1}},
        {I::Quintic, A::Out, {0, 0.5562947, 0.7626953, 0.96875, 0.99757, 1}},
        {I::Quintic, A::InOut, {0, 0.001215, 0.015625, 0.5, 0.96112, 1}},
        {I::Sinusoidal, A::In, {0, 0.02763008, 0.07612047, 0.2928932, 0.5460095, 1}},
        {I::Sinusoidal, A::Out, {0, 0.2334454, 0.3826834, 0.7071068, 0.8910065, 1}},
        {I::Sinusoidal, A::InOut, {0, 0.05449674, 0.1464466, 0.5, 0.7938926, 1}},
        {I::Exponential, A::In, {0, 0.002762136, 0.005524272, 0.03125, 0.125, 1}},
        {I::Exponential, A::Out, {0, 0.6464466, 0.8232233, 0.96875, 0.9921875, 1}},
        {I::Exponential, A::InOut, {0, 0.00390625, 0.015625, 0.5, 0.96875, 1}},
        {I::Circular, A::In, {0, 0.011314, 0.03175416, 0.1339746, 0.2858572, 1}},
        {I::Circular, A::Out, {0, 0.5267827, 0.6614378, 0.8660254, 0.9539392, 1}},
        {I::Circular, A::InOut, {0, 0.0230304, 0.0669873, 0.5, 0.9, 1}},
        {I::Elastic, A::In, {0, 0.001381068, -0.005524272, -0.015625, 0.125, 1}},
        {I::Elastic, A::Out, {0, 1.353553, 0.9116117, 1.015625, 1.003906, 1}},
        {I::Elastic, A::InOut, {0, -0.003670674, 0.01196944, 0.5, 0.9760611, 1}},
        {I::Back, A::In, {0, -0.02916772, -0.06413656, -0.0876975, 0.09286774, 1}},
        {I::Back, A::Out, {0, 0.5702837, 0.8174097, 1.087697, 1.0802, 1}},
        {I::Back, A::InOut, {0, -0.06823965, -0.09968184, 0.5, 1.078833, 1}},
        {I::Bounce, A::In, {0, 0.05484375, 0.02734375, 0.234375, 0.319375, 1}},
        {I::Bounce, A::Out, {0, 0.1701562, 0.4726562, 0.765625, 0.930625, 1}},
        {I::Bounce, A::InOut, {0, 0.0346875, 0.1171875, 0.5, 0.955, 1}},
    };
    // These times also serve as indices into the recorded values: entry 0 comes from Start and
    // entry t from tick t.
    const int times[6] = {0, 3, 5, 10, 14, 20};
    for (const Case& c : cases) {
        TAnimationModel m;
        m.SetDuration(20);
        m.SetInterpolation(c.interpolation);
        m.SetAnimationType(c.type);
        m.SetStartValue(10);
        m.SetStopValue(30);
        Recorder r(m);
        m.Start();
        Ticks(m, 20);
        ASSERT_EQ(r.values.size(), 21u);
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(testing::Message() << "curve " << int(c.interpolation) << " type " << int(c.type)
                                            << " time " << times[k]);
            EXPECT_NEAR(EasedProgress(c.interpolation, c.type, float(times[k]), 20), c.p[k], 2e-6);
            // The range of 20 units scales the error as well, hence 20 * 2e-6 = 4e-5. Progress is
            // not clamped: Elastic Out at time 3 delivers 10 + 20 * 1.353553, about 37.07, beyond
            // the stop value of 30.
            EXPECT_NEAR(r.values[size_t(times[k])], 10 + 20 * c.p[k], 4e-5);
        }
    }
}

TEST(Tween, EasingEdges)
{
    // Exactly 0 and 1 at the ends, where the plain formulas would be about 0.001 off.
    EXPECT_EQ(EasedProgress(I::Exponential, A::In, 0, 10), 0.0f);
    EXPECT_EQ(EasedProgress(I::Exponential, A::Out, 10, 10), 1.0f);
    EXPECT_EQ(EasedProgress(I::Exponential, A::InOut, 0, 10), 0.0f);
    EXPECT_EQ(EasedProgress(I::Exponential, A::InOut, 10, 10), 1.0f);
    // The oscillating curve must also meet both ends exactly, whichever type is chosen.
    for (A type : {A::In, A::Out, A::InOut}) {
        EXPECT_EQ(EasedProgress(I::Elastic, type, 0, 10), 0.0f);
        EXPECT_EQ(EasedProgress(I::Elastic, type, 10, 10), 1.0f);
    }
    // The second bounce arc reaches up to 2/2.72, so at 0.73 it overshoots slightly.
    EXPECT_NEAR(EasedProgress(I::Bounce, A::Out, 73, 100), 1.00755625, 2e-6);
    // 0.74 lies just past the switch at 2/2.72, about 0.735, so the progress drops from 1.0076 to
    // 0.9837 within one hundredth.
    EXPECT_NEAR(EasedProgress(I::Bounce, A::Out, 74, 100), 0.983725, 2e-6); // third arc
    // A duration of 0 gives 0 instead of dividing by it. A model cannot get there through
    // SetDuration, which raises small values to 5.
    EXPECT_EQ(EasedProgress(I::Cubic, A::InOut, 3, 0), 0.0f);

    TAnimationModel m;
    m.SetInterpolation(I::Quadratic);
    // A model that was never started stands at time 0 and so reports progress 0.
    EXPECT_EQ(m.NormalizedTime(), 0);
}

TEST(Tween, IndexSettersAndAssign)
{
    TAnimationModel m;
    m.SetInterpolationIndex(10);
    EXPECT_EQ(m.Interpolation(), I::Bounce);
    // The valid indices are 0 to 10. One past either end is ignored, so the setting stays at 10
    // instead of being clamped or reset.
    m.SetInterpolationIndex(11);
    m.SetInterpolationIndex(-1);
    EXPECT_EQ(m.InterpolationIndex(), 10);
    m.SetAnimationTypeIndex(2);
    m.SetAnimationTypeIndex(3);
    EXPECT_EQ(m.AnimationType(), A::InOut);
    EXPECT_EQ(m.AnimationTypeIndex(), 2);

    // Each setting differs from its default, so one that Assign skipped would show up in the copy.
    TAnimationModel src;
    src.SetDuration(42);
    src.SetInverse(true);
    src.SetAutoReverse(true);
    src.SetLoop(true);
    src.SetAnimationType(A::Out);
    src.SetInterpolation(I::Back);
    src.SetStartValue(-3);
    src.SetStopValue(9);
    src.SetStartFromCurrent(true);
    src.SetPause(true);
    src.OnProcess = [](TObject*, float) {};
    // The source is running, paused and has a handler, which lets the checks below tell settings
    // from run state. It has no OnGetFirstFrame, so Start leaves the start value at -3.
    src.Start();

    TAnimationModel dst;
    dst.Assign(&src);
    EXPECT_EQ(dst.Duration(), 42u);
    EXPECT_TRUE(dst.Inverse() && dst.AutoReverse() && dst.Loop() && dst.StartFromCurrent());
    EXPECT_EQ(dst.AnimationType(), A::Out);
    EXPECT_EQ(dst.Interpolation(), I::Back);
    EXPECT_EQ(dst.StartValue(), -3);
    EXPECT_EQ(dst.StopValue(), 9);
    // The state of the run, the pause, the time and the handler stay with the source; only
    // settings are copied.
    EXPECT_FALSE(dst.Running());
    EXPECT_FALSE(dst.Pause());
    EXPECT_EQ(dst.CurrentTime(), 0);
    EXPECT_FALSE(bool(dst.OnProcess));

    // An object that is not a tween, or none at all, must leave the settings as they are.
    TObject other;
    dst.Assign(&other);
    dst.Assign(nullptr);
    EXPECT_EQ(dst.Duration(), 42u);
}
