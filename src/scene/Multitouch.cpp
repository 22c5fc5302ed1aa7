// Touch manager: five finger slots fed by multi-touch events.
#include "scene/Multitouch.h"

#include <QTouchEvent>
#include <algorithm>
#include <cmath>

namespace pimoli {

// Translates Qt touch events into a point list with one action, and spreads such a list over five
// finger slots that raise press, move and release notifications. A point belongs to the slot with
// the same list position. Each slot's Touched flag decides whether a call raises anything, so a
// repeated press or release stays silent. Handlers set on the manager are copied into the slots,
// which raise them themselves.
bool TouchEventFromQt(const QEvent& Event, TTouches& Touches, TTouchAction& Action)
{
    switch (Event.type()) {
    case QEvent::TouchBegin: Action = TTouchAction::Down; break;
    case QEvent::TouchUpdate: Action = TTouchAction::Move; break;
    case QEvent::TouchEnd: Action = TTouchAction::Up; break;
    case QEvent::TouchCancel: Action = TTouchAction::Cancel; break;
    default: return false;
    }
    const auto& touch = static_cast<const QTouchEvent&>(Event);
    Touches.clear();
    Touches.reserve(size_t(touch.pointCount()));
    for (const QEventPoint& p : touch.points()) Touches.push_back(TTouch{p.position()});
    return true;
}

// ---------------------------------------------------------------------------------------------
// TXQTouchItem

void TXQTouchItem::TouchDown(QPointF Pt)
{
    if (Touched) return;
    Touched = true;
    Location = Pt;
    if (OnItemDown) OnItemDown(this);
}

void TXQTouchItem::TouchMove(QPointF Pt)
{
    if (!Touched) {
        TouchDown(Pt);
        return;
    }
    Location = Pt;
    if (OnItemMove) OnItemMove(this);
}

void TXQTouchItem::TouchUp(QPointF /*Pt*/)
{
    if (!Touched) return;
    Touched = false;
    if (OnItemUp) OnItemUp(this);
    // Control is cleared only after the handler has run, so that the handler can still see what
    // the finger was attached to.
    Control = nullptr;
}

bool TXQTouchItem::HasTouch(std::span<const TTouch> Touches) const
{
    const double x = std::nearbyint(Location.x());
    const double y = std::nearbyint(Location.y());
    return std::any_of(Touches.begin(), Touches.end(), [&](const TTouch& t) {
        return std::nearbyint(t.Location.x()) == x && std::nearbyint(t.Location.y()) == y;
    });
}

// ---------------------------------------------------------------------------------------------
// TXQToucManager

TXQToucManager::TXQToucManager()
{
    for (auto& slot : FTouches) slot = std::make_unique<TXQTouchItem>();
    FTouches[0]->FirstFinger = true;
}

void TXQToucManager::SetOnItemDown(TNotifyEvent Value)
{
    FOnItemDown = std::move(Value);
    for (auto& slot : FTouches) slot->OnItemDown = FOnItemDown;
}

void TXQToucManager::SetOnItemMove(TNotifyEvent Value)
{
    FOnItemMove = std::move(Value);
    for (auto& slot : FTouches) slot->OnItemMove = FOnItemMove;
}

void TXQToucManager::SetOnItemUp(TNotifyEvent Value)
{
    FOnItemUp = std::move(Value);
    for (auto& slot : FTouches) slot->OnItemUp = FOnItemUp;
}

void TXQToucManager::ReleaseAll()
{
    // Slots that are not touched stay silent here, because TouchUp returns at once for them.
    for (auto& slot : FTouches) slot->TouchUp(slot->Location);
}

void TXQToucManager::TouchEvent(std::span<const TTouch> Touches, TTouchAction Action)
{
    // Fingers beyond the fifth are left out of the count too, so a sixth finger neither starts
    // nor ends anything.
    const int count = int(std::min<size_t>(Touches.size(), MaxTouches));
    // Fingers are matched to slots by list position: a change in their number releases every
    // finger, and the loop below presses them again.
    if (count != FTouchCount) ReleaseAll();
    // Going from 2 fingers to 3 with a Move raises two releases and then three presses, since
    // TouchMove presses an untouched slot.
    FTouchCount = count;
    for (int i = 0; i < FTouchCount; ++i) {
        TXQTouchItem& slot = *FTouches[size_t(i)];
        const QPointF pt = Touches[size_t(i)].Location;
        switch (Action) {
        case TTouchAction::Up: slot.TouchUp(pt); break;
        case TTouchAction::Down: slot.TouchDown(pt); break;
        case TTouchAction::Move: slot.TouchMove(pt); break;
        default: break;
        }
    }
    if (Action == TTouchAction::Up) {
        ReleaseAll();
        FTouchCount = 0;
    }
}

void TXQToucManager::DisableTouches()
{
    // The flags are cleared directly because TouchUp would raise the release event. A Move that
    // follows counts as a new press.
    for (auto& slot : FTouches) {
        slot->Touched = false;
        slot->Control = nullptr;
    }
    FTouchCount = 0;
}

} // namespace pimoli
