// The built-in pictures: decoded from the DEX data compiled into the program.
#include "objects/effects/Resources.h"

#include <algorithm>

namespace pimoli {

TResourceImage::TResourceImage(const uint8_t* Data, size_t Size, int ACount, float AScale)
    : FDib(std::make_unique<TDibObject>(true)), FCount(std::max(ACount, 1)), FScale(AScale > 0 ? AScale : 1)
{
    const uint8_t* p = Data;
    size_t left = Size;
    if (p) FDib->LoadFromBuffer(p, left);
}

namespace {

TResourceImage Image(const TResourceData& D, int ACount, float AScale)
{
    return TResourceImage(D.Data, D.Size, ACount, AScale);
}

} // namespace

TTalvoResource::TTalvoResource()
    : dexBack(Image(resourcedata::Back, 1, 2)), dexShift(Image(resourcedata::Shift, 1, 2)),
      dexHideKeyboard(Image(resourcedata::HideKeyboard, 1, 2)),
      dexCursorNormal(Image(resourcedata::CursorNormal, 1, 1)),
      dexCursorHot(Image(resourcedata::CursorHot, 2, 1)), dexStar(Image(resourcedata::Star, 1, 1)),
      dexKeyUp(Image(resourcedata::KeyUp, 1, 2)), dexKeyDown(Image(resourcedata::KeyDown, 1, 2)),
      dexKeyLeft(Image(resourcedata::KeyLeft, 1, 2)), dexKeyRight(Image(resourcedata::KeyRight, 1, 2)),
      dexKeyCtrl(Image(resourcedata::KeyCtrl, 1, 2))
{
}

TTalvoResource& GetTalvoResource()
{
    // Never destroyed: borrowed pictures (the cursors) stay valid to the very end.
    static TTalvoResource* const resource = new TTalvoResource;
    return *resource;
}

} // namespace pimoli
