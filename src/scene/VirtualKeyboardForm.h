// What a window implements to hear the on-screen keyboard come and go.
#pragma once

#include "core/GeneralTypes.h"

#include <QRect>

namespace pimoli {

// Both are raised by the keyboard (Sender) with KeyboardVisible true and the keyboard's
// rectangle in screen pixels.
class IVirtualKeyboardForm {
public:
    virtual ~IVirtualKeyboardForm() = default;
    virtual void VirtualKeyboardShown(TObject* Sender, bool KeyboardVisible, const QRect& Bounds) = 0;
    virtual void VirtualKeyboardHidden(TObject* Sender, bool KeyboardVisible, const QRect& Bounds) = 0;
};

} // namespace pimoli
