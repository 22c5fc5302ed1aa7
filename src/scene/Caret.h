// The scene's blinking text caret (module Talvo.Caret): a short vertical line beside the focused
// text object.
#pragma once

#include "core/GeneralTypes.h"

namespace pimoli {

class TXQDibContext;

// The blink advances only while Draw is called: one phase lasts Speed draw calls (12, so with one
// call per 30 ms frame the caret shows for 12 frames and hides for 12).
class TDibCaret : public TObject {
public:
    TDibCaret() = default;

    // On for an owner with a line height; the visible phase starts at once, the counter is not
    // reset. The scene's objects hide the caret with ShowCaret(nullptr, 0).
    void ShowCaret(TObject* AObj, int AHeight);
    void HideCaret() { FShowCaret = false; }
    // When owned, switched on and in its visible phase, draws a line 2 wide
    // from (X + 0.5, Y) down Height pixels at 60 % opacity; then advances the blink.
    void Draw(TXQDibContext* ADib);

    TObject* Owner() const { return FOwner; }
    void SetOwner(TObject* Value) { FOwner = Value; }
    int X() const { return Fx; }
    void SetX(int Value) { Fx = Value; }
    int Y() const { return Fy; }
    void SetY(int Value) { Fy = Value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    int Height() const { return FHeight; }
    bool Showing() const { return FShowCaret; } // switched on
    bool InVisiblePhase() const { return FShow; }

private:
    TObject* FOwner = nullptr; // not owned
    int Fx = 0;
    int Fy = 0;
    int FHeight = 16;
    int FSpeed = 12;
    int FCount = 12;
    bool FShow = false;
    TColor FColor = 192;
    bool FShowCaret = false;
};

} // namespace pimoli
