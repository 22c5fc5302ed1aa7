// The program's own pictures (module Talvo.Resources): the engine cursor, the default star of the
// star field and the on-screen key pictures, kept as DEX data inside the program.
#pragma once

#include "core/XQDibObj.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pimoli {

// One built-in picture: a DEX picture of Count frames laid side by side, shown at Scale (its frame
// size is the pixel size divided by Count and by Scale).
class TResourceImage {
public:
    TResourceImage(const uint8_t* Data, size_t Size, int ACount, float AScale);

    TDibObject* Picture() const { return FDib.get(); } // never null; empty when the data is unreadable
    int Count() const { return FCount; }
    float Scale() const { return FScale; }
    float FrameWidth() const { return FDib->Width() / float(FCount) / FScale; }
    float FrameHeight() const { return FDib->Height() / FScale; }

private:
    std::unique_ptr<TDibObject> FDib;
    int FCount;
    float FScale;
};

// Pictures are decoded once, when the module is made, and live until the program ends.
class TTalvoResource {
public:
    TTalvoResource();
    TTalvoResource(const TTalvoResource&) = delete;
    TTalvoResource& operator=(const TTalvoResource&) = delete;

    const TResourceImage dexBack;          // 100 x 100, scale 2
    const TResourceImage dexShift;         // 100 x 100, scale 2
    const TResourceImage dexHideKeyboard;  // 100 x 100, scale 2
    const TResourceImage dexCursorNormal;  // 42 x 42
    const TResourceImage dexCursorHot;     // 84 x 42, two frames
    const TResourceImage dexStar;          // 20 x 20
    const TResourceImage dexKeyUp;         // 47 x 66, scale 2
    const TResourceImage dexKeyDown;       // 47 x 66, scale 2
    const TResourceImage dexKeyLeft;       // 67 x 47, scale 2
    const TResourceImage dexKeyRight;      // 67 x 47, scale 2
    const TResourceImage dexKeyCtrl;       // 66 x 65, scale 2
};

// The one module, made on the first call (thread-safe) and never freed before the program ends.
TTalvoResource& GetTalvoResource();

// The stored pictures, as the resource tool wrote them (ResourcesData.cpp).
struct TResourceData {
    const uint8_t* Data;
    size_t Size;
};
namespace resourcedata {
extern const TResourceData Back, Shift, HideKeyboard, CursorNormal, CursorHot, Star, KeyUp, KeyDown, KeyLeft,
    KeyRight, KeyCtrl;
} // namespace resourcedata

} // namespace pimoli
