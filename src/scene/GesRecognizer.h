// Gesture recogniser: classifies one pointer's press and release as a tap, a fast swipe with its
// velocity, or a long press.
#pragma once

#include "core/GeneralTypes.h"
#include "scene/Types.h"

#include <QPointF>
#include <QSizeF>
#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

namespace pimoli {

struct TMouseGestureInfo;

// Milliseconds on a clock that never goes back (it does not wrap at midnight).
using TGestureClock = std::function<int64_t()>;

// Watches the mouse or the first finger. Main thread only; its timer ticks there.
class TGestureRecognizer : public TObject {
public:
    static constexpr int TimerInterval = 100;    // ms between long-press ticks
    static constexpr int LongPressTicks = 6;     // the tick that fires the long press
    static constexpr int64_t LongPressTime = 600;
    static constexpr int64_t TapTime = 1000;     // a tap is shorter ...
    static constexpr double TapSlop = 8;         // ... and moves less than this along each axis
    static constexpr int64_t SwipeTime = 300;    // a fast swipe is shorter ...
    static constexpr double SwipeDistance = 88;  // ... and goes further than this along its axis
    static constexpr double MoveSlop = 10;       // a move beyond this cancels the long press
    static constexpr int64_t DoubleTouchTime = 500;

    TGestureRecognizer();
    ~TGestureRecognizer() override;
    TGestureRecognizer(const TGestureRecognizer&) = delete;
    TGestureRecognizer& operator=(const TGestureRecognizer&) = delete;

    // The time source; none restores the monotonic system clock.
    void SetClock(TGestureClock Clock);
    int64_t MilisecondOfNow() const;

    void MouseDown(float X, float Y, TNotifyEvent ALongPressedEvent = {});
    void MouseMove(float X, float Y);
    void MouseUp(float X, float Y);
    bool LongPressed() const;     // a press in progress that began more than 600 ms ago
    void DiscardLongPress();      // cancels the pending long press, nothing else
    // Restarts the tap and swipe measurement from (X, Y) now.
    void ResetMouseDown(float X, float Y);

    // Two-finger test.
    void TouchDown(float X, float Y);
    void TouchMove(float X, float Y);
    void TouchUp(float X, float Y);

    // One tick of the long-press timer; the timer calls it every 100 ms while it runs. A tick
    // while the timer is stopped does nothing.
    void TimerTick();
    bool LongPressPending() const { return FTimerEnabled; }

    bool Pressing() const { return FPressing; }
    bool JustTapped() const { return FTapped == 1 && !FDoubleTouch; }
    bool SwipedX() const { return FFastX; }
    bool SwipedY() const { return FFastY; }
    double VelocityX() const { return FVelocityX; }
    double VelocityY() const { return FVelocityY; }
    QSizeF Distance() const { return QSizeF(upPoint.x() - downPoint.x(), upPoint.y() - downPoint.y()); }
    bool DoubleTouch() const { return FDoubleTouch; }
    QPointF DownedPos() const { return downPoint; }
    const TNotifyEvent& OnLongPressed() const { return FOnLongPressed; }
    void SetOnLongPressed(TNotifyEvent Value) { FOnLongPressed = std::move(Value); }

    // The record handed to the scenes on a release (TMouseGestureInfo is declared with the object
    // base, scene/ObjBase.h).
    TMouseGestureInfo GestureInfo() const;

private:
    void EnableTimer(bool Value);

    TGestureClock FClock;
    bool FPressing = false;
    std::unique_ptr<QTimer> Timer;
    bool FTimerEnabled = false;
    int FTimerTag = 0;            // ticks since the press
    int64_t downTime = 0;
    int64_t upTime = 0;
    QPointF downPoint;
    QPointF upPoint;
    int FTapped = -1;             // -1 undecided, 1 tap, 0 no tap
    bool FFastX = false;
    bool FFastY = false;
    double FVelocityX = 0;
    double FVelocityY = 0;
    int64_t FTouchTime = 0;
    int FTouchCount = 0;
    bool FDoubleTouch = false;
    TNotifyEvent FOnLongPressed;
};

// The one recogniser shared by the scene viewer and the document view, made on first use.
TGestureRecognizer& GestureRecognizer();

} // namespace pimoli
