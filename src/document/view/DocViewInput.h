// What the document view's input reads besides the view: the gesture recogniser behind an
// interface (the scene's shared one, so that the view does not depend on the scene), and the
// names of buttons and view modes.
#pragma once

#include "core/GeneralTypes.h"

#include <cstdint>

namespace pimoli {

class TDocGestureSource {
public:
    virtual ~TDocGestureSource() = default;
    virtual void MouseDown(float X, float Y, TNotifyEvent ALongPressed) = 0;
    virtual void MouseMove(float X, float Y) = 0;
    virtual void MouseUp(float X, float Y) = 0;
    virtual bool LongPressed() const = 0;
    virtual void DiscardLongPress() = 0;
    virtual bool JustTapped() const = 0;
    virtual bool SwipedX() const = 0;
    virtual bool SwipedY() const = 0;
    virtual double VelocityX() const = 0; // pixels per second
    virtual double VelocityY() const = 0;
};

enum class TDocMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
enum class TDocViewMode : uint8_t { vmScroll, vmPage, vmFixedColumns };

} // namespace pimoli
