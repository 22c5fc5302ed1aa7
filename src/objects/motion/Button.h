// The button object (module Talvo.Button, scene type 25): a picture button whose normal, hot and
// pressed states each play a range of frames; toggles, radio groups, click and state macros.
#pragma once

#include "objects/motion/ScaledObject.h"
#include "scene/SceneKinds.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

class TXQDibContext;

// Stored as the base record; its property text goes on after the base lines (and the scaled
// object's transform lines, see ScaledObject.h) with:
//   key          value                 read default
//   AlphaSens    "1" / "0"             the property-text Boolean rule
//   Angle .. CenterY                   the transform lines
//   UpDown       "1" / "0"             (UpDownButton)
//   Down         "1" / "0"             (Downed)
//   Group        integer               0
//   Frames       integer               1
//   NStart, NEnd, HStart, HEnd, PStart, PEnd   integers, 1 each (the three state ranges)
//   Speed        integer               1
//   Recycled     "1" / "0"
// Values are stored as read, without the setters' clamps. Custom macro 1 (stored with id 101) is
// "OnStateChanged($State)".
class TXQObjButton : public TXQScaledObject {
public:
    static constexpr uint8_t ButtonStyle = 25;
    enum TState : uint8_t { bsNone = 0, bsNormal = 1, bsHot = 2, bsPressed = 3 };

    TXQObjButton(); // Create: type 25, two frames, every range 1..1, clickable

    // ---- state ----
    uint8_t GetState() const { return FCurrentState; }
    // Back to normal: the pressed look for a button that is down, else the normal one; the
    // pointer-inside flag is cleared without an event.
    void SetNormal();
    // The six range ends as given (no clamps), then SetNormal.
    void SetStates(int NS, int NE, int HS, int HE, int PS, int PE);
    bool MousePressed() const { return FMousePressed; }
    int CurrentFrame() const { return FCurrentFrame; }
    // A different frame: stored unclamped, OnFrameChange ($OldFrame, $NewFrame), redraw.
    void SetCurrentFrame(int Value);
    int Interval() const { return FCount; } // the speed counter

    // ---- settings ----
    bool UpDownButton() const { return FUpDownButton; }
    void SetUpDownButton(bool Value) { FUpDownButton = Value; }
    bool Downed() const { return FDownState; }
    // Down with a group: every other toggle of the scene in that group goes up. Then SetNormal.
    void SetDowned(bool Value);
    int16_t GroupID() const { return FGroupID; }
    void SetGroupID(int Value);
    int16_t Frames() const { return FFrames; }
    // The picture's frame count when it has a frame list, else the value (at least 1); range
    // ends above it are lowered to it.
    void SetFrames(int Value);
    int16_t NormalStart() const { return FNStart; }
    int16_t NormalEnd() const { return FNEnd; }
    int16_t HotStart() const { return FHStart; }
    int16_t HotEnd() const { return FHEnd; }
    int16_t PressedStart() const { return FPStart; }
    int16_t PressedEnd() const { return FPEnd; }
    // Range ends by script id 67 .. 72, clamped into 1 .. Frames. A changed normal or pressed end
    // enters the normal state afresh; a changed hot end calls SetNormal.
    void SetRangeEnd(uint16_t pn, int Value);
    int16_t Speed() const { return FSpeed; }
    void SetSpeed(int Value);
    bool Recycled() const { return FRecycled; }
    void SetRecycled(bool Value) { FRecycled = Value; }

    // ---- overrides ----
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void BeforePlay() override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;
    bool MouseMove(float X, float Y) override;
    bool MouseDown(float X, float Y) override;
    bool MouseUp(float X, float Y, TMouseGestureInfo* info) override;
    void SetDibObject(TDibObject* Value) override;
    void SetActive(bool Value) override;
    void SetVisible(bool Value) override;
    void Clean() override;
    void ClearMacros() override;
    uint16_t GetCustomMacroCount() const override { return 1; }
    TMacroList* GetCustomMacroIndex(int idx) const override;
    QString GetCustomMacroName(int idx) const override;
    QString GetCustomMacroPrototype(int idx) const override;
    bool SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro) override;

    std::unique_ptr<TMacroList> macroOnStateChanged;

protected:
    // The per-step work after the visibility, picture, activity and parent-moved checks: one base
    // path step while a path walk is on, the frame animation, the move notification, the
    // children's flips.
    void ButtonStep();
    // Picture loaded when missing: false when the object is not visible.
    bool PrepareStep();
    void CopyButtonFrom(const TXQObjButton* Src);

    uint8_t FCurrentState = bsNone;
    bool FUpDownButton = false;
    bool FDownState = false;
    int16_t FGroupID = 0;
    int16_t FFrames = 2;
    int16_t FNStart = 1, FNEnd = 1, FHStart = 1, FHEnd = 1, FPStart = 1, FPEnd = 1;
    int16_t FStart = 1, FEnd = 1;
    int16_t FSpeed = 1;
    int FCurrentFrame = 1;
    bool FRecycled = false;
    bool FMousePressed = false;
    int FCount = 1;
    int FDuration = 0;
    int FTickCount = 0;
    bool FInverse = false;

private:
    void SetState(uint8_t s);
    void StartRange(int16_t a, int16_t b);
    void FrameStep();
    // Every button of the scene, also inside groups, goes back to normal.
    void ResetAllButtons();
    int ClampedFrame() const; // CurrentFrame held in 1 .. Frames
    bool FCopying = false;    // CopyFrom sets the state without raising the state macro
};

// The registration line of the scene's kind list: type byte 25, which receives its picture.
void RegisterButtonObject();

} // namespace pimoli
