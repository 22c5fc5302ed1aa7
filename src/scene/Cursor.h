// The engine cursor (module Talvo.Cursor): cursor descriptions, the animated cursor the player
// draws over each frame, and the hooks through which a scene reaches the player's cursors.
#pragma once

#include "core/GeneralTypes.h"

#include <cstdint>
#include <functional>

namespace pimoli {

class TDibObject;
class TXQDibContext;

// One cursor. Its picture is either a sheet with a frame list, whose frames are the animation, or
// a plain picture holding dciFrames frames side by side as a horizontal strip of equal width.
class TDibCursorInfoItem : public TObject {
public:
    TDibCursorInfoItem() = default;

    TDibObject* dciDib = nullptr; // not freed by the item
    uint16_t dciFrames = 0;       // animation frames
    int dciSpeed = 0;             // clock frames each cursor frame stays
    int dciHotX = 0;              // the point of a frame that sits on the pointer
    int dciHotY = 0;
};

// The current cursor: counts clock frames, steps through the frames of its description and draws
// the frame shown with its hot spot on the pointer.
class TDibCursor : public TObject {
public:
    TDibCursor() = default;

    // Makes AInfo (not owned; null for none) the current cursor, from its first frame. A strip
    // described with 0 frames counts as one frame as wide as the picture.
    void SetCursor(TDibCursorInfoItem* AInfo);
    // One clock frame: counts down and moves to the next frame when the count runs out, then draws.
    void Action(TXQDibContext* ADib);
    void DrawOn(TXQDibContext* ADib);
    // The current description forgets its picture; nothing is drawn until the next SetCursor.
    void InvalidDib();

    TDibCursorInfoItem* Info() const { return FInfo; }
    int CurrentFrame() const { return FCurrentFrame; }
    int Count() const { return FCount; }
    // The pointer, in the drawing context's coordinates.
    int X() const { return FX; }
    void SetX(int Value) { FX = Value; }
    int Y() const { return FY; }
    void SetY(int Value) { FY = Value; }
    int Width() const { return FWidth; } // one frame
    int Height() const { return FHeight; }

private:
    TDibCursorInfoItem* FInfo = nullptr;
    uint16_t FCurrentFrame = 0;
    int FCount = 0;
    int FX = 0;
    int FY = 0;
    int FWidth = 0;
    int FHeight = 0;
};

// The scene's cursor hooks, answered by the player; called only when set, sender first.
using TAddCursorProc = std::function<void(TObject* Sender, TDibObject* ADib, int AFrameCount, int ASpeed,
                                          int AHotX, int AHotY, int& ID)>;
using TReplaceCursorProc = std::function<void(TObject* Sender, int ID, TDibObject* ADib, int AFrameCount,
                                              int ASpeed, int AHotX, int AHotY)>;
using TShowCursorProc = std::function<void(TObject* Sender, bool AVisible)>;
using TGetCursorCountProc = std::function<void(TObject* Sender, int& ACount)>;
using TGetCursorVisibleProc = std::function<void(TObject* Sender, bool& AVisible)>;

} // namespace pimoli
