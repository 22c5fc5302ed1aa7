// Gesture recogniser: tap, fast swipe, velocity and long press of one pointer.
#include "scene/GesRecognizer.h"

#include "scene/ObjBase.h"

#include <QTimer>
#include <chrono>
#include <cmath>

namespace pimoli {

namespace {

// Turns the press, moves and release of a pointer into results the caller polls, and reports a
// long press through a callback. MouseDown clears the last result and starts the timer if a
// handler was given; MouseMove or MouseUp can stop it, and MouseUp works out tap, swipe and
// velocity from the stored start. Durations come from MilisecondOfNow, which a caller can
// redirect, while the long-press callback counts timer ticks.
int64_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

TGestureRecognizer::TGestureRecognizer() : Timer(std::make_unique<QTimer>())
{
    Timer->setInterval(TimerInterval);
    QObject::connect(Timer.get(), &QTimer::timeout, Timer.get(), [this] { TimerTick(); });
}

TGestureRecognizer::~TGestureRecognizer() { Timer->stop(); }

void TGestureRecognizer::SetClock(TGestureClock Clock) { FClock = std::move(Clock); }

int64_t TGestureRecognizer::MilisecondOfNow() const { return FClock ? FClock() : SteadyMilliseconds(); }

void TGestureRecognizer::EnableTimer(bool Value)
{
    FTimerEnabled = Value;
    if (Value) Timer->start();
    else Timer->stop();
}

void TGestureRecognizer::MouseDown(float X, float Y, TNotifyEvent ALongPressedEvent)
{
    FPressing = true;
    downTime = MilisecondOfNow();
    downPoint = QPointF(X, Y);
    FTapped = -1;
    FFastX = FFastY = false;
    FVelocityX = FVelocityY = 0;
    FOnLongPressed = std::move(ALongPressedEvent);
    FTimerTag = 0;
    EnableTimer(bool(FOnLongPressed));
}

void TGestureRecognizer::MouseMove(float X, float Y)
{
    // Crossing the slop cancels the callback for the rest of the press; moving back does not
    // restart the timer.
    if (std::fabs(X - downPoint.x()) > MoveSlop || std::fabs(Y - downPoint.y()) > MoveSlop)
        EnableTimer(false);
}

void TGestureRecognizer::MouseUp(float X, float Y)
{
    EnableTimer(false);
    // A release with no press counts as no tap, and the earlier swipe and velocity stay as they
    // were.
    if (!FPressing) {
        FTapped = 0;
        return;
    }
    FPressing = false;
    upTime = MilisecondOfNow();
    upPoint = QPointF(X, Y);

    const int64_t d = upTime - downTime;
    const double dx = upPoint.x() - downPoint.x();
    const double dy = upPoint.y() - downPoint.y();
    FTapped = (d < TapTime && std::fabs(dx) < TapSlop && std::fabs(dy) < TapSlop) ? 1 : 0;
    // 100 units in 250 ms is a fast swipe, being over 88 and under 300 ms, and gives 100 / 0.25 =
    // 400 units per second.
    FFastX = d < SwipeTime && std::fabs(dx) > SwipeDistance;
    FFastY = d < SwipeTime && std::fabs(dy) > SwipeDistance;
    const double seconds = double(d) / 1000.0;
    // A press and release in the same millisecond would divide by zero.
    if (seconds > 0) {
        FVelocityX = dx / seconds;
        FVelocityY = dy / seconds;
    } else {
        FVelocityX = FVelocityY = 0;
    }
}

bool TGestureRecognizer::LongPressed() const
{
    return FPressing && MilisecondOfNow() - downTime > LongPressTime;
}

void TGestureRecognizer::DiscardLongPress() { EnableTimer(false); }

void TGestureRecognizer::ResetMouseDown(float X, float Y)
{
    downTime = MilisecondOfNow();
    downPoint = QPointF(X, Y);
}

void TGestureRecognizer::TouchDown(float /*X*/, float /*Y*/)
{
    FDoubleTouch = false;
    if (FTouchCount == 0) FTouchTime = MilisecondOfNow();
    ++FTouchCount;
}

void TGestureRecognizer::TouchMove(float /*X*/, float /*Y*/) {}

void TGestureRecognizer::TouchUp(float /*X*/, float /*Y*/)
{
    // With two fingers down, the first lift decides and sets the count to 0, so the second lift
    // returns here.
    if (FTouchCount != 2) return;
    FDoubleTouch = MilisecondOfNow() - FTouchTime < DoubleTouchTime;
    FTouchCount = 0;
}

void TGestureRecognizer::TimerTick()
{
    if (!FTimerEnabled) return;
    if (++FTimerTag < LongPressTicks) return;
    // Stopping before the call matters: a press started by the handler would otherwise lose its
    // own timer.
    EnableTimer(false);
    // The handler may start the next press; call a copy so that cannot free what runs.
    if (TNotifyEvent handler = FOnLongPressed) handler(this);
}

TMouseGestureInfo TGestureRecognizer::GestureInfo() const
{
    TMouseGestureInfo info;
    info.SwipingX = SwipedX();
    info.SwipingY = SwipedY();
    info.VelocityX = float(VelocityX());
    info.VelocityY = float(VelocityY());
    info.JustTapped = JustTapped();
    return info;
}

TGestureRecognizer& GestureRecognizer()
{
    static TGestureRecognizer recognizer;
    return recognizer;
}

} // namespace pimoli
