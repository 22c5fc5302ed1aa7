// Touch manager: turns multi-touch events (the current touch points and one action) into press,
// move and release notifications of five finger slots.
#pragma once

#include "core/GeneralTypes.h"
#include "scene/Types.h"

#include <QPointF>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class QEvent;

namespace pimoli {

// One point of a touch event, in the coordinates of the event.
struct TTouch {
    QPointF Location;
};
using TTouches = std::vector<TTouch>;

enum class TTouchAction : uint8_t { None, Down, Move, Up, Cancel };

// The touch points of a Qt touch event in the event's order (positions local to the receiver) and
// its action: begin is Down, update Move, end Up, cancel Cancel. False for any other event.
bool TouchEventFromQt(const QEvent& Event, TTouches& Touches, TTouchAction& Action);

// One finger slot. Its events are raised with the slot as sender.
class TXQTouchItem : public TObject {
public:
    void TouchDown(QPointF Pt);   // nothing while touched
    void TouchMove(QPointF Pt);   // a press when not touched
    void TouchUp(QPointF Pt);     // nothing while not touched; Location keeps the last point
    // Some touch lies on this slot's point, both rounded to whole pixels.
    bool HasTouch(std::span<const TTouch> Touches) const;

    bool FirstFinger = false;
    bool Touched = false;
    QPointF Location;
    TObject* Control = nullptr;   // what a handler attached to the finger; cleared on release

    TNotifyEvent OnItemDown;
    TNotifyEvent OnItemMove;
    TNotifyEvent OnItemUp;
};

class TXQToucManager : public TObject {
public:
    static constexpr int MaxTouches = 5;

    TXQToucManager();

    void TouchEvent(std::span<const TTouch> Touches, TTouchAction Action);
    void DisableTouches();        // every slot released without events

    int TouchCount() const { return FTouchCount; }
    TXQTouchItem* Items(int Index) const
    {
        return Index >= 0 && Index < MaxTouches ? FTouches[size_t(Index)].get() : nullptr;
    }

    // Setting an event gives it to all five slots.
    const TNotifyEvent& OnItemDown() const { return FOnItemDown; }
    const TNotifyEvent& OnItemMove() const { return FOnItemMove; }
    const TNotifyEvent& OnItemUp() const { return FOnItemUp; }
    void SetOnItemDown(TNotifyEvent Value);
    void SetOnItemMove(TNotifyEvent Value);
    void SetOnItemUp(TNotifyEvent Value);

private:
    void ReleaseAll();

    std::array<std::unique_ptr<TXQTouchItem>, MaxTouches> FTouches;
    int FTouchCount = 0;
    TNotifyEvent FOnItemDown;
    TNotifyEvent FOnItemMove;
    TNotifyEvent FOnItemUp;
};

} // namespace pimoli
