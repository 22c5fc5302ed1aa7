// Frame-counted tween and its easing curves.
#include "scene/Animations.h"

#include <cmath>

namespace pimoli {

namespace {

// Turns a frame count into a value on an easing curve and hands it to the owner's handlers. Start,
// ProcessTick and Stop first settle FTime and then call DoProcess, which reads it back through
// NormalizedTime and EasedProgress and blends the start and stop values. EasedProgress picks one
// of the three curve functions by type. Ticks count only after Start has set FRunning. An
// auto-reversing run flips FInverse on its way, so the starting direction is kept in FSavedInverse
// and put back when the run ends.
constexpr float Pi = 3.14159265358979323846f;
// Sets how far the Back curves overshoot: EaseIn dips to about -0.1 near u = 0.42 before it climbs
// to 1.
constexpr float BackS = 1.70158f;

float Pow2(float x) { return std::pow(2.0f, x); }

// The bounce arcs; the second threshold is 2 / 2.72, not 2 / 2.75.
float BounceArc(float x)
{
    // 7.5625 is 2.75 squared, so this first arc reaches 1 exactly at its threshold.
    if (x < 1.0f / 2.75f) return 7.5625f * x * x;
    if (x < 2.0f / 2.72f) {
        // Centres x on the middle of the arc, where the curve dips to 0.75. For x = 0.5 the
        // shifted x is about -0.045, which gives 0.015625 + 0.75 = 0.765625.
        x -= 1.5f / 2.75f;
        return 7.5625f * x * x + 0.75f;
    }
    if (x < 2.5f / 2.75f) {
        x -= 2.25f / 2.75f;
        return 7.5625f * x * x + 0.9375f;
    }
    x -= 2.625f / 2.75f;
    return 7.5625f * x * x + 0.984375f;
}

float EaseIn(TInterpolationType i, float u)
{
    switch (i) {
    case TInterpolationType::Linear: return u;
    case TInterpolationType::Quadratic: return u * u;
    case TInterpolationType::Cubic: return u * u * u;
    case TInterpolationType::Quartic: return u * u * u * u;
    case TInterpolationType::Quintic: return u * u * u * u * u;
    case TInterpolationType::Sinusoidal: return 1.0f - std::cos(u * (Pi / 2));
    // Without the test the curve would begin at 2^-10, about 0.001, instead of at 0.
    case TInterpolationType::Exponential: return u == 0 ? 0.0f : Pow2(10.0f * (u - 1.0f));
    // Needs u no greater than 1, or the root is taken of a negative number; ProcessTick clamps the
    // time before it delivers a value.
    case TInterpolationType::Circular: return 1.0f - std::sqrt(1.0f - u * u);
    case TInterpolationType::Elastic: {
        if (u == 0) return 0.0f;
        if (u == 1) return 1.0f;
        // The shift s is a quarter of the period p, so at w = 0 the sine is -1 and the curve lands
        // on 1.
        const float p = 0.3f, s = p / 4, w = u - 1.0f;
        return -(Pow2(10.0f * w) * std::sin((w - s) * (2 * Pi) / p));
    }
    case TInterpolationType::Back: return u * u * ((BackS + 1.0f) * u - BackS);
    // The Out bounce turned round in both axes: u = 0.5 gives 1 - 0.765625 = 0.234375.
    case TInterpolationType::Bounce: return 1.0f - BounceArc(1.0f - u);
    }
    return u;
}

float EaseOut(TInterpolationType i, float u)
{
    switch (i) {
    case TInterpolationType::Linear: return u;
    case TInterpolationType::Quadratic: return -u * (u - 2.0f);
    case TInterpolationType::Cubic: {
        // w runs from -1 to 0, so the power fades out towards the end and the curve arrives with
        // no speed left.
        const float w = u - 1.0f;
        return w * w * w + 1.0f;
    }
    case TInterpolationType::Quartic: {
        const float w = u - 1.0f;
        // An even power loses the sign of w, so it is subtracted from 1: u = 0.5 gives 1 - 0.0625
        // = 0.9375.
        return -(w * w * w * w - 1.0f);
    }
    case TInterpolationType::Quintic: {
        const float w = u - 1.0f;
        return w * w * w * w * w + 1.0f;
    }
    case TInterpolationType::Sinusoidal: return std::sin(u * (Pi / 2));
    case TInterpolationType::Exponential: return u == 1 ? 1.0f : 1.0f - Pow2(-10.0f * u);
    case TInterpolationType::Circular: {
        const float w = u - 1.0f;
        return std::sqrt(1.0f - w * w);
    }
    case TInterpolationType::Elastic: {
        if (u == 0) return 0.0f;
        if (u == 1) return 1.0f;
        const float p = 0.3f, s = p / 4;
        // Swings past the target: at u = 0.15 the sine peaks and the result is about 1.35.
        return Pow2(-10.0f * u) * std::sin((u - s) * (2 * Pi) / p) + 1.0f;
    }
    case TInterpolationType::Back: {
        const float w = u - 1.0f;
        return w * w * ((BackS + 1.0f) * w + BackS) + 1.0f;
    }
    case TInterpolationType::Bounce: return BounceArc(u);
    }
    return u;
}

// v runs 0..2 over the duration (the time in half durations).
float EaseInOut(TInterpolationType i, float u, float v)
{
    // Most cases run the In shape at half height while v is below 1, then the Out shape for the
    // upper half. Cubic at frame 3 of 12 has v = 0.5 and gives 0.0625; at frame 9 it has v = 1.5
    // and gives 0.9375.
    switch (i) {
    case TInterpolationType::Linear: return u;
    case TInterpolationType::Quadratic: {
        if (v < 1) return v * v / 2;
        const float w = v - 1.0f;
        return -(w * (w - 2.0f) - 1.0f) / 2;
    }
    case TInterpolationType::Cubic: {
        if (v < 1) return v * v * v / 2;
        const float w = v - 2.0f;
        return (w * w * w + 2.0f) / 2;
    }
    case TInterpolationType::Quartic: {
        if (v < 1) return v * v * v * v / 2;
        const float w = v - 2.0f;
        return -(w * w * w * w - 2.0f) / 2;
    }
    case TInterpolationType::Quintic: {
        if (v < 1) return v * v * v * v * v / 2;
        const float w = v - 2.0f;
        return (w * w * w * w * w + 2.0f) / 2;
    }
    case TInterpolationType::Sinusoidal: return -(std::cos(u * Pi) - 1.0f) / 2;
    case TInterpolationType::Exponential:
        if (u == 0) return 0.0f;
        if (u == 1) return 1.0f;
        if (v < 1) return Pow2(10.0f * (v - 1.0f)) / 2;
        return (2.0f - Pow2(-10.0f * (v - 1.0f))) / 2;
    case TInterpolationType::Circular: {
        if (v < 1) return (1.0f - std::sqrt(1.0f - v * v)) / 2;
        const float w = v - 2.0f;
        return (std::sqrt(1.0f - w * w) + 1.0f) / 2;
    }
    case TInterpolationType::Elastic: {
        if (u == 0) return 0.0f;
        // v is 2 at the same moment u is 1, because the time then equals the duration.
        if (v == 2) return 1.0f;
        // Both halves give 0.5 at w = 0, so they join without a jump.
        const float p = 0.45f, s = p / 4, w = v - 1.0f;
        if (v < 1) return -0.5f * Pow2(10.0f * w) * std::sin((w - s) * (2 * Pi) / p);
        return 0.5f * Pow2(-10.0f * w) * std::sin((w - s) * (2 * Pi) / p) + 1.0f;
    }
    case TInterpolationType::Back: {
        // Each half is scaled by 0.5, so the larger constant is needed to keep the dip at about
        // -0.1.
        const float t = BackS * 1.525f;
        if (v < 1) return v * v * ((t + 1.0f) * v - t) / 2;
        const float w = v - 2.0f;
        return (w * w * ((t + 1.0f) * w + t) + 2.0f) / 2;
    }
    case TInterpolationType::Bounce:
        if (u < 0.5f) return (1.0f - BounceArc(1.0f - 2.0f * u)) / 2;
        return BounceArc(2.0f * u - 1.0f) / 2 + 0.5f;
    }
    return u;
}

} // namespace

float EasedProgress(TInterpolationType Interpolation, TAnimationType Type, float Time, float Duration)
{
    // Tested before the division. Time is not clamped here, so callers keep it within 0..Duration.
    if (Duration == 0) return 0.0f;
    const float u = Time / Duration;
    switch (Type) {
    case TAnimationType::In: return EaseIn(Interpolation, u);
    case TAnimationType::Out: return EaseOut(Interpolation, u);
    case TAnimationType::InOut: return EaseInOut(Interpolation, u, Time / (Duration / 2));
    }
    return u;
}

void TAnimationModel::Assign(const TObject* Ani)
{
    // The cast gives null for a null source as well as for another type. FDuration can be copied
    // directly because the source's setter has already applied the minimum.
    const auto* src = dynamic_cast<const TAnimationModel*>(Ani);
    if (!src || src == this) return;
    FDuration = src->FDuration;
    FInverse = src->FInverse;
    FAutoReverse = src->FAutoReverse;
    FLoop = src->FLoop;
    FAnimationType = src->FAnimationType;
    FInterpolation = src->FInterpolation;
    FStartFloat = src->FStartFloat;
    FStopFloat = src->FStopFloat;
    FStartFromCurrent = src->FStartFromCurrent;
}

void TAnimationModel::SetInterpolationIndex(int Value)
{
    // The range is tested on the int, since the enum is stored in one byte and 256 would turn into
    // 0.
    if (Value >= 0 && Value <= int(TInterpolationType::Bounce)) FInterpolation = TInterpolationType(Value);
}

void TAnimationModel::SetAnimationTypeIndex(int Value)
{
    if (Value >= 0 && Value <= int(TAnimationType::InOut)) FAnimationType = TAnimationType(Value);
}

float TAnimationModel::NormalizedTime() const
{
    return EasedProgress(FInterpolation, FAnimationType, FTime, float(FDuration));
}

void TAnimationModel::Start()
{
    if (!FLoop) FTickCount = 0;
    if (FAutoReverse) {
        if (FRunning)
            FInverse = FSavedInverse; // an interrupted run goes back to its starting direction
        else
            FSavedInverse = FInverse;
    }
    // Set before the handlers run, so that one calling Stop on the first value really ends the
    // run.
    FRunning = true;
    FTime = FInverse ? float(FDuration) : 0.0f;
    // Must come before DoProcess, which uses the start value that the handler may replace here.
    DoFirstFrame();
    DoProcess();
}

void TAnimationModel::ProcessTick(float /*time*/, float deltaTime)
{
    if (!FRunning || FPause) return;
    FTime = float(FInverse ? double(FTime) - deltaTime : double(FTime) + deltaTime);

    const float duration = float(FDuration);
    // A forward auto-reversing run of 10 frames without loop reaches 10 on tick 10 and turns, then
    // reaches 0 on tick 20 with FTickCount at 1 and ends.
    if (FTime >= duration) {
        FTime = duration;
        if (FLoop && FAutoReverse) {
            FInverse = true;
        } else if (FLoop) {
            // The wrapped time is what gets delivered, so a forward loop of 10 frames hands out
            // times 0 to 9 and repeats every 10 ticks.
            FTime = 0;
        } else if (FAutoReverse && FTickCount == 0) {
            FTickCount = 1;
            FInverse = true;
        } else {
            FRunning = false;
        }
    } else if (FTime <= 0) {
        FTime = 0;
        if (FLoop && FAutoReverse) {
            FInverse = false;
        } else if (FLoop) {
            FTime = duration;
        } else if (FAutoReverse && FTickCount == 0) {
            FTickCount = 1;
            FInverse = false;
        } else {
            FRunning = false;
        }
    }
    // Taken before the handler runs: if it calls Stop on a middle value, Stop has already sent
    // OnFinish and EndRun must not send it again.
    const bool ended = !FRunning;
    DoProcess();
    // A handler that restarted the model during the last value keeps it running.
    if (ended && !FRunning) EndRun();
}

void TAnimationModel::Stop()
{
    if (!FRunning) return;
    // Comes first because the direction picks the end value: a forward run stopped on its way back
    // still ends on the stop value.
    if (FAutoReverse) FInverse = FSavedInverse;
    FTime = FInverse ? 0.0f : float(FDuration);
    // Idle before the end value goes out, so that a handler that stops the model again does not
    // deliver it a second time.
    FRunning = false;
    DoProcess();
    DoFinish();
}

void TAnimationModel::StopAtCurrent()
{
    if (!FRunning) return;
    if (FAutoReverse) FInverse = FSavedInverse;
    // The time moves to the end although no value goes out, so CurrentTime no longer matches the
    // last value delivered.
    FTime = FInverse ? 0.0f : float(FDuration);
    FRunning = false;
    DoFinish();
}

void TAnimationModel::EndRun()
{
    if (FAutoReverse) FInverse = FSavedInverse;
    DoFinish();
}

void TAnimationModel::DoFirstFrame()
{
    // The handler writes into FStartFloat itself, so the value it supplies stays as StartValue
    // after the run.
    if (FStartFromCurrent && OnGetFirstFrame) OnGetFirstFrame(this, FStartFloat);
}

void TAnimationModel::DoProcess()
{
    if (!OnProcess) return;
    // Progress outside 0..1 carries the value past its limits: from 100 to 200, a progress of 1.35
    // gives 235.
    const float value = FStartFloat + (FStopFloat - FStartFloat) * NormalizedTime();
    OnProcess(this, value);
}

void TAnimationModel::DoFinish()
{
    if (OnFinish) OnFinish(this);
}

} // namespace pimoli
