// Frame-counted tween: one single-float value moved from a start to a stop value over a number of
// frames along an easing curve, handed to its owner through events.
#pragma once

#include "scene/Types.h"
#include <cstdint>
#include <functional>

namespace pimoli {

// Numbered as stored.
enum class TInterpolationType : uint8_t {
    Linear = 0, Quadratic, Cubic, Quartic, Quintic, Sinusoidal, Exponential, Circular, Elastic, Back, Bounce
};
enum class TAnimationType : uint8_t { In = 0, Out, InOut };

using TAnimationGetFirstFrameEvent = std::function<void(TObject* Sender, float& AValue)>;
using TAnimationProcessEvent = std::function<void(TObject* Sender, float Value)>;

// The eased progress at Time of Duration (begin 0, change 1; Robert Penner's equations, single
// precision). Linear ignores the type; Elastic and Back leave 0..1 on the way. 0 when Duration is 0.
float EasedProgress(TInterpolationType Interpolation, TAnimationType Type, float Time, float Duration);

// Time counts frames: the owner calls ProcessTick once per logic step with a delta of 1. One leg
// runs from time 0 to Duration (backwards with Inverse); AutoReverse adds the way back, Loop starts
// again at every end. OnFinish fires once for every run that ends.
class TAnimationModel : public TObject {
public:
    static constexpr uint32_t MinDuration = 5;

    TAnimationModel() = default;
    ~TAnimationModel() override = default;
    TAnimationModel(const TAnimationModel&) = delete;
    TAnimationModel& operator=(const TAnimationModel&) = delete;

    // Copies the settings of another model (not its running state, time, pause or events); any
    // other source is ignored.
    void Assign(const TObject* Ani);

    void Start();         // (re)starts and delivers the first value at once
    void Stop();          // ends a run on its end value, delivered
    void StopAtCurrent(); // ends a run where it is, nothing delivered
    void ProcessTick(float time, float deltaTime); // time is not used

    float NormalizedTime() const;
    float CurrentTime() const { return FTime; }
    bool Running() const { return FRunning; }

    uint32_t Duration() const { return FDuration; }
    void SetDuration(uint32_t Value) { FDuration = Value < MinDuration ? MinDuration : Value; }
    bool Inverse() const { return FInverse; }
    void SetInverse(bool Value) { FInverse = Value; }
    bool Loop() const { return FLoop; }
    void SetLoop(bool Value) { FLoop = Value; }
    bool Pause() const { return FPause; }
    void SetPause(bool Value) { FPause = Value; }
    bool AutoReverse() const { return FAutoReverse; }
    void SetAutoReverse(bool Value) { FAutoReverse = Value; }
    TInterpolationType Interpolation() const { return FInterpolation; }
    void SetInterpolation(TInterpolationType Value) { FInterpolation = Value; }
    TAnimationType AnimationType() const { return FAnimationType; }
    void SetAnimationType(TAnimationType Value) { FAnimationType = Value; }
    int InterpolationIndex() const { return int(FInterpolation); }
    void SetInterpolationIndex(int Value); // outside 0..10 ignored
    int AnimationTypeIndex() const { return int(FAnimationType); }
    void SetAnimationTypeIndex(int Value); // outside 0..2 ignored
    float StartValue() const { return FStartFloat; }
    void SetStartValue(float Value) { FStartFloat = Value; }
    float StopValue() const { return FStopFloat; }
    void SetStopValue(float Value) { FStopFloat = Value; }
    bool StartFromCurrent() const { return FStartFromCurrent; }
    void SetStartFromCurrent(bool Value) { FStartFromCurrent = Value; }

    TAnimationGetFirstFrameEvent OnGetFirstFrame; // the owner may overwrite the start value
    TAnimationProcessEvent OnProcess;             // every new value
    TNotifyEvent OnFinish;

protected:
    virtual void DoFirstFrame(); // with StartFromCurrent: the owner supplies StartValue
    virtual void DoProcess();    // delivers StartValue + (StopValue - StartValue) * NormalizedTime
    void DoFinish();

private:
    void EndRun(); // the end of a run: direction restored when reversing, OnFinish

    int32_t FTickCount = 0; // reverse legs already run in a non-looping run (0 or 1)
    uint32_t FDuration = 10;
    float FTime = 0;
    bool FInverse = false;
    bool FSavedInverse = false; // direction at Start, restored when an auto-reversing run ends
    bool FLoop = false;
    bool FPause = false;
    bool FRunning = false;
    TInterpolationType FInterpolation = TInterpolationType::Linear;
    TAnimationType FAnimationType = TAnimationType::In;
    bool FAutoReverse = false;
    float FStartFloat = 0;
    float FStopFloat = 0;
    bool FStartFromCurrent = false;
};

} // namespace pimoli
