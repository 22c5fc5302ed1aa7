// The scene's text caret.
#include "scene/Caret.h"

#include "core/XQContext.h"

namespace pimoli {

void TDibCaret::ShowCaret(TObject* AObj, int AHeight)
{
    FShowCaret = true;
    FShow = true;
    FOwner = AObj;
    FHeight = AHeight;
}

// The line is drawn in the phase the call starts in, then the call is counted: a caret shown with N
// calls left on the counter stays visible for exactly N calls, then blinks Speed on, Speed off.
void TDibCaret::Draw(TXQDibContext* ADib)
{
    if (ADib && FOwner && FShow && FShowCaret)
        ADib->Line(float(Fx) + 0.5f, float(Fy), float(Fx) + 0.5f, float(Fy + FHeight), 2.0f, FColor, 60);
    if (--FCount <= 0) {
        FShow = !FShow;
        FCount = FSpeed;
    }
}

} // namespace pimoli
