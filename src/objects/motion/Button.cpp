// The button object: states and their frame ranges, pointer input, toggles and radio groups,
// stored and scripted forms, drawing.
#include "objects/motion/Button.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scripting/Variables.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace pimoli {

using namespace spriteprop;

namespace {

// The second style that ForEachButton lets through; objects with it are reached if they also
// derive from TXQObjButton.
constexpr uint8_t MovingButtonStyle = 27;

// Limits instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
int16_t ToInt16(int Value)
{
    return int16_t(std::clamp<int>(Value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// Every button of a list and of the groups in it, depth first.
void ForEachButton(const TXQObjList* List, const std::function<void(TXQObjButton*)>& Fn)
{
    if (!List) return;
    for (int i = 0; i < List->Count(); ++i) {
        TXQObjBase* obj = List->Items(i);
        if (!obj) continue;
        // The style is compared first as a cheap filter, and the cast then confirms the class
        // before the pointer is used.
        if (obj->Style() == TXQObjButton::ButtonStyle || obj->Style() == MovingButtonStyle)
            if (auto* button = dynamic_cast<TXQObjButton*>(obj)) Fn(button);
        // Done for buttons as well, not just for plain groups, so a button that has children is
        // handled before them.
        if (TXQObjList* children = obj->ObjectList()) ForEachButton(children, Fn);
    }
}

} // namespace

TXQObjButton::TXQObjButton() : TXQScaledObject(0.05f)
{
    FStyle = ButtonStyle;
    FEnabled = true;
    FIgnoreClick = false;
    FMouseIn = false;
}

std::unique_ptr<TXQObjBase> TXQObjButton::NewInstance() const { return std::make_unique<TXQObjButton>(); }

void TXQObjButton::CopyButtonFrom(const TXQObjButton* Src)
{
    CopyTransformFrom(Src);
    FUpDownButton = Src->FUpDownButton;
    FDownState = Src->FDownState;
    FGroupID = Src->FGroupID;
    FFrames = Src->FFrames;
    FNStart = Src->FNStart;
    FNEnd = Src->FNEnd;
    FHStart = Src->FHStart;
    FHEnd = Src->FHEnd;
    FPStart = Src->FPStart;
    FPEnd = Src->FPEnd;
    FSpeed = Src->FSpeed;
    FRecycled = Src->FRecycled;
    // The run begins afresh in the copy: a full wait before the first frame step, and no current
    // state, so that the next SetState is not mistaken for a repeat.
    FCount = FSpeed;
    FCurrentFrame = FNStart;
    FCurrentState = bsNone;
    macroUserName = QStringLiteral("OnFrameChange");
}

void TXQObjButton::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    const auto* src = dynamic_cast<const TXQObjButton*>(AObj);
    // An object of another kind passes on its base settings and nothing more.
    if (!src || src == this) return;
    CopyButtonFrom(src);
    // The copy is in no scene yet: its range starts without its state macro, which could copy
    // it again (NewFrom THIS) at every level down to the run-depth limit.
    FCopying = true;
    SetNormal();
    FCopying = false;
}

// ---------------------------------------------------------------------------------------------
// States and frame ranges

void TXQObjButton::SetState(uint8_t s)
{
    if (s == FCurrentState) return; // the range keeps playing
    // Stored before the macro runs, so a macro that asks for the same state again ends at the test
    // above instead of calling itself without end.
    FCurrentState = s;
    switch (s) {
    case bsNormal: StartRange(FNStart, FNEnd); break;
    case bsHot: StartRange(FHStart, FHEnd); break;
    case bsPressed: StartRange(FPStart, FPEnd); break;
    default: break;
    }
    // Comes after the range has started, so the macro already sees the first frame of the new
    // state.
    if (macroOnStateChanged && !FCopying) {
        TVariableList vars;
        vars.AddVar(QStringLiteral("$State"), vkNumber, s, QString(), nullptr);
        macroOnStateChanged->ExecuteCustom(this, &vars);
    }
}

// Brings the button to its resting look, which for one that is held down is the pressed range and
// not the normal one. It also clears FMouseIn, so a caller that still needs the flag has to save
// it first, as MouseDown does.
void TXQObjButton::SetNormal()
{
    SetState(FDownState ? bsPressed : bsNormal);
    FMouseIn = false;
}

// The ends are limited to 16 bits but not to the number of frames; ClampedFrame keeps a frame
// beyond the last one from being drawn or hit.
void TXQObjButton::SetStates(int NS, int NE, int HS, int HE, int PS, int PE)
{
    FNStart = ToInt16(NS);
    FNEnd = ToInt16(NE);
    FHStart = ToInt16(HS);
    FHEnd = ToInt16(HE);
    FPStart = ToInt16(PS);
    FPEnd = ToInt16(PE);
    SetNormal();
}

void TXQObjButton::StartRange(int16_t a, int16_t b)
{
    // Two states that share the same range do not interrupt each other: the animation runs on
    // across the change of state.
    if (a == FStart && b == FEnd) return;
    FStart = a;
    FEnd = b;
    // The number of steps between the ends, in either direction: 1 to 5 and 5 to 1 both give 4. A
    // range of a single frame gets 1, because FrameStep divides by this value.
    FDuration = std::max(std::abs(int(b) - int(a)), 1);
    FTickCount = 0;
    FInverse = false;
    // Frames count from 1, so 0 differs from any real frame and SetCurrentFrame reports a change
    // even when the new range begins on the frame shown last.
    FCurrentFrame = 0;
    SetCurrentFrame(a);
}

// Moves one step along the range and works out the frame from the step count. For the range 1 to
// 3, starting on 1, a recycled button shows 2, 3, 1, 2, 3, while one that is not recycled runs
// back and forth as 2, 3, 3, 2, 1, 1, 2, holding each end for one extra step.
void TXQObjButton::FrameStep()
{
    FTickCount += FInverse ? -1 : 1;
    if ((!FInverse && FTickCount > FDuration) || (FInverse && FTickCount < 0)) {
        // The step count tells the two overruns apart. Past the end without recycling, the
        // direction turns; below 0, or with recycling, the range begins again going forward.
        if (!FRecycled && FTickCount >= 0) {
            FTickCount = FDuration;
            FInverse = true;
        } else {
            FTickCount = 0;
            FInverse = false;
        }
    }
    // A button that never started a range has no duration yet: it stays on its first frame.
    const float at = float(FStart) + float(FEnd - FStart) * float(FTickCount) / float(std::max(FDuration, 1));
    // A descending range needs no case of its own: from 5 to 1 the difference is -4, so step 1 of
    // 4 gives 4. Rounding removes small float errors.
    SetCurrentFrame(RoundInt(at));
}

// The value is not limited here, because drawing and hit tests use ClampedFrame. The new frame is
// stored before FrameChanged, so code called from there reads the new number.
void TXQObjButton::SetCurrentFrame(int Value)
{
    if (Value == FCurrentFrame) return;
    const int old = FCurrentFrame;
    FCurrentFrame = Value;
    FrameChanged(old, Value);
    UpdateLocalRect();
}

// With 8 frames, 0 gives 1 and 12 gives 8. The inner max keeps the upper limit at 1 or more, since
// std::clamp needs a lower limit that is not above the upper one.
int TXQObjButton::ClampedFrame() const { return std::clamp(FCurrentFrame, 1, std::max<int>(FFrames, 1)); }

// The walk covers the whole list with its groups and so includes this button, whose FMouseIn is
// cleared with the others. MouseMove and MouseDown therefore set their own state after this call
// and not before it.
void TXQObjButton::ResetAllButtons()
{
    if (!FParent) {
        SetNormal();
        return;
    }
    ForEachButton(FParent->ObjectList(), [](TXQObjButton* b) { b->SetNormal(); });
}

// ---------------------------------------------------------------------------------------------
// Settings

void TXQObjButton::SetDowned(bool Value)
{
    // Also ends the recursion below: buttons that are already up return at once.
    if (Value == FDownState) return;
    FDownState = Value;
    // Group 0 means no group. The others are released with false, which does not enter this
    // branch, so the walk does not start again from each of them. In group 2, pressing C while A
    // is down releases A and leaves B as it was.
    if (Value && FGroupID > 0 && FParent)
        ForEachButton(FParent->ObjectList(), [this](TXQObjButton* b) {
            if (b != this && b->FUpDownButton && b->FGroupID == FGroupID) b->SetDowned(false);
        });
    // The flag has changed by now, so this picks the pressed range for a button that went down and
    // the normal one for a button that came up.
    SetNormal();
}

// Negative numbers become 0, which stands for no group.
void TXQObjButton::SetGroupID(int Value) { FGroupID = ToInt16(std::max(Value, 0)); }

void TXQObjButton::SetFrames(int Value)
{
    // A picture with frames of its own decides the count and Value is ignored: for a picture of 8
    // frames, a request for 20 gives 8. Otherwise Value counts, with at least 1.
    const int n = FDib && FDib->FrameCount() > 0 ? FDib->FrameCount() : std::max(Value, 1);
    const int16_t frames = ToInt16(n);
    if (frames == FFrames) return;
    FFrames = frames;
    // The ends are lowered but not raised: going from 10 frames to 6 turns an end of 9 into 6, and
    // going back to 10 leaves it at 6.
    for (int16_t* end : {&FNStart, &FNEnd, &FHStart, &FHEnd, &FPStart, &FPEnd}) *end = std::min(*end, frames);
}

void TXQObjButton::SetRangeEnd(uint16_t pn, int Value)
{
    int16_t* end = nullptr;
    switch (pn) {
    case pnNormalStart: end = &FNStart; break;
    case pnNormalEnd: end = &FNEnd; break;
    case pnHotStart: end = &FHStart; break;
    case pnHotEnd: end = &FHEnd; break;
    case pnPressedStart: end = &FPStart; break;
    case pnPressedEnd: end = &FPEnd; break;
    default: return;
    }
    // Limited by the present number of frames, so the frame count has to be set before the ends.
    // While FFrames is 1, whatever is asked for becomes 1.
    const int16_t v = ToInt16(std::clamp(Value, 1, std::max<int>(FFrames, 1)));
    if (v == *end) return;
    *end = v;
    // A new hot end sends the button back to rest, and the next hover starts the changed range.
    // For the normal and pressed ends the resting range itself may have changed, so the state is
    // forgotten first; otherwise SetState would see no change and keep the old range.
    // OnStateChanged then runs again for the same state.
    if (pn == pnHotStart || pn == pnHotEnd) {
        SetNormal();
    } else {
        FCurrentState = bsNone; // entered afresh
        SetNormal();
    }
}

// The number of steps each frame stays, so a larger value plays more slowly. The countdown in
// progress is not touched, and the new value counts from its next reload.
void TXQObjButton::SetSpeed(int Value) { FSpeed = ToInt16(std::max(Value, 1)); }

void TXQObjButton::SetDibObject(TDibObject* Value)
{
    TXQObjBase::SetDibObject(Value);
    // Without a picture the former size stays.
    if (!FDib) return;
    if (FDib->FrameCount() > 0) {
        SetFrames(FDib->FrameCount());
        FWidth = FDib->FrameWidth();
        FHeight = FDib->FrameHeight();
    } else {
        // A picture without frames is taken as a strip of equal frames side by side: 400 wide with
        // 4 frames gives 100 each.
        FWidth = FDib->Width() / std::max<int>(FFrames, 1);
        FHeight = FDib->Height();
    }
    UpdateLocalRect();
}

void TXQObjButton::SetActive(bool Value)
{
    TXQObjBase::SetActive(Value);
    // Switching on leaves state and pointer flags as they are; only switching off drops a press in
    // progress and returns the button to rest.
    if (FActive) return;
    FMousePressed = false;
    SetNormal();
    FMouseIn = false;
}

// Visibility is read back from FEnabled after the base call. A button that is shown returns to its
// resting state, while a hidden one just loses its pointer flags, so a press cannot outlast the
// hiding.
void TXQObjButton::SetVisible(bool Value)
{
    TXQObjBase::SetVisible(Value);
    if (FEnabled) {
        SetNormal();
    } else {
        FMousePressed = false;
        FMouseIn = false;
    }
}

// Drops a press or hover in progress, so the next pointer event starts from a neutral position.
void TXQObjButton::Clean()
{
    TXQObjBase::Clean();
    FMousePressed = false;
    FMouseIn = false;
}

// ---------------------------------------------------------------------------------------------
// Custom macro

void TXQObjButton::ClearMacros()
{
    TXQObjBase::ClearMacros();
    macroOnStateChanged.reset();
}

// The index counts from 1, and index 1 also gives null until a macro has been set.
TMacroList* TXQObjButton::GetCustomMacroIndex(int idx) const { return idx == 1 ? macroOnStateChanged.get() : nullptr; }

QString TXQObjButton::GetCustomMacroName(int idx) const
{
    return idx == 1 ? QStringLiteral("OnStateChanged") : QString();
}

QString TXQObjButton::GetCustomMacroPrototype(int idx) const
{
    return idx == 1 ? QStringLiteral("OnStateChanged($State)") : QString();
}

bool TXQObjButton::SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro)
{
    // The caller keeps the macro when the index is refused; otherwise it is moved out of the
    // caller's pointer.
    if (idx != 1) return false;
    macroOnStateChanged = std::move(macro);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjButton::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    auto num = [](int v) { return QString::number(v); };
    AppendPropLine(out, "AlphaSens", PropBoolToText(FAlphaSensitive));
    AppendTransformLines(out);
    AppendPropLine(out, "UpDown", PropBoolToText(FUpDownButton));
    AppendPropLine(out, "Down", PropBoolToText(FDownState));
    AppendPropLine(out, "Group", num(FGroupID));
    AppendPropLine(out, "Frames", num(FFrames));
    AppendPropLine(out, "NStart", num(FNStart));
    AppendPropLine(out, "NEnd", num(FNEnd));
    AppendPropLine(out, "HStart", num(FHStart));
    AppendPropLine(out, "HEnd", num(FHEnd));
    AppendPropLine(out, "PStart", num(FPStart));
    AppendPropLine(out, "PEnd", num(FPEnd));
    AppendPropLine(out, "Speed", num(FSpeed));
    AppendPropLine(out, "Recycled", PropBoolToText(FRecycled));
    return out;
}

// Fields are filled directly, without the setters: Down does not release the rest of its group,
// range ends are not limited to the frame count and no state is entered. This way the result does
// not depend on the order of the lines, and BeforePlay enters the state later.
void TXQObjButton::SetPropText(const QString& Key, const QString& Value)
{
    if (ReadTransformKey(Key, Value)) return;
    // Text that is not a number gives the default, and a number too large for 16 bits is limited.
    auto number = [&Value](int Default) { return ToInt16(PropTextToInt(Value, Default)); };
    if (Key == u"UpDown")
        FUpDownButton = PropTextToBool(Value);
    else if (Key == u"Down")
        FDownState = PropTextToBool(Value);
    else if (Key == u"Group")
        FGroupID = number(0);
    else if (Key == u"Frames")
        FFrames = number(1);
    else if (Key == u"NStart")
        FNStart = number(1);
    else if (Key == u"NEnd")
        FNEnd = number(1);
    else if (Key == u"HStart")
        FHStart = number(1);
    else if (Key == u"HEnd")
        FHEnd = number(1);
    else if (Key == u"PStart")
        FPStart = number(1);
    else if (Key == u"PEnd")
        FPEnd = number(1);
    else if (Key == u"Speed")
        FSpeed = number(1);
    else if (Key == u"Recycled")
        FRecycled = PropTextToBool(Value);
    else
        TXQObjBase::SetPropText(Key, Value);
}

void TXQObjButton::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    case pnMaxFrames: SetFrames(RoundInt(IValue)); break;
    // Shows the frame without moving the step count. In the range 1 to 8 at step 2, setting frame
    // 7 shows 7, but the next frame step goes to step 3 and shows 4.
    case pnFrame: SetCurrentFrame(RoundInt(IValue)); break;
    case pnUpDownStyle: FUpDownButton = IValue != 0; break;
    case pnDowned: SetDowned(IValue != 0); break;
    case pnGroupID: SetGroupID(RoundInt(IValue)); break;
    case pnNormalStart: case pnNormalEnd: case pnHotStart: case pnHotEnd: case pnPressedStart: case pnPressedEnd:
        SetRangeEnd(pn, RoundInt(IValue));
        break;
    case pnSpeed: SetSpeed(RoundInt(IValue)); break;
    case pnRecycled: FRecycled = IValue != 0; break;
    // The script property is the opposite of the stored flag, here and in GetValue.
    case pnClickable: SetIgnoreClick(IValue == 0); break;
    default: TXQScaledObject::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

// The pressed flag, the hover flag and the state can be read here, but they have no case in
// SetValue, because pointer input and the state methods drive them.
uint8_t TXQObjButton::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    double v = 0;
    switch (pn) {
    case pnMaxFrames: v = FFrames; break;
    case pnFrame: v = FCurrentFrame; break;
    case pnUpDownStyle: v = FUpDownButton; break;
    case pnDowned: v = FDownState; break;
    case pnGroupID: v = FGroupID; break;
    case pnNormalStart: v = FNStart; break;
    case pnNormalEnd: v = FNEnd; break;
    case pnHotStart: v = FHStart; break;
    case pnHotEnd: v = FHEnd; break;
    case pnPressedStart: v = FPStart; break;
    case pnPressedEnd: v = FPEnd; break;
    case pnSpeed: v = FSpeed; break;
    case pnRecycled: v = FRecycled; break;
    case pnMousePressed: v = FMousePressed; break;
    case pnMouseIn: v = FMouseIn; break;
    case pnClickable: v = !FIgnoreClick; break;
    case pnStatus: v = FCurrentState; break;
    default: return TXQScaledObject::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjButton::GetPropsToList(TPropertyList& List)
{
    // The base list is called directly, so the ids for angle, scale and centre are named here
    // along with the button's own.
    TXQObjBase::GetPropsToList(List);
    for (uint16_t id : {pnAlphaSensitive, pnMaxFrames, pnFrame, pnUpDownStyle, pnDowned, pnGroupID, pnNormalStart,
                        pnNormalEnd, pnHotStart, pnHotEnd, pnPressedStart, pnPressedEnd, pnSpeed, pnRecycled,
                        pnMousePressed, pnMouseIn, pnClickable, pnAngle, pnScaleX, pnScaleY, pnStatus, pnCenterX,
                        pnCenterY, pnProportional, pnTransChilds})
        AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// Play cycle and drawing

void TXQObjButton::BeforePlay()
{
    TXQObjBase::BeforePlay();
    FCount = FSpeed;
    // Lies outside the frames counted from 1, so starting a range reports its first frame as new;
    // until then ClampedFrame shows it as frame 1.
    FCurrentFrame = 0;
    SetNormal();
    FSensitive = true;
    if (FTransformChildren) UpdateChildCenters();
}

// The result says whether the object is enabled, not whether it has a picture: path and frame
// steps go on without one.
bool TXQObjButton::PrepareStep()
{
    if (!FEnabled) return false;
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    return true;
}

void TXQObjButton::Action(TXQDibContext* /*ADib*/)
{
    // PrepareStep runs before the active test, so an inactive button still gets its picture back.
    if (!PrepareStep() || !FActive) return;
    // The whole step is left out in such a frame, so the path and the countdown to the next frame
    // wait as well.
    if (FParentSetPos) {
        FParentSetPos = false; // the parent placed it this frame
        return;
    }
    ButtonStep();
}

void TXQObjButton::ButtonStep()
{
    // Kept so that Moved is told once about the full movement of this step, and not at all when
    // the position is unchanged.
    const float oldX = Fx, oldY = Fy;
    if (FPathMoving) PathStep();
    // A speed of 0 or less (only a property text stores one) never reaches 0 again.
    if (FCount > 0 && --FCount == 0) {
        FrameStep();
        FCount = FSpeed;
    }
    FParentSetPos = false;
    if (Fx != oldX || Fy != oldY) Moved(oldX, oldY, Fx, Fy);
    if (FTransformChildren) ChangeFlipChildren();
}

// Does not test FActive, so an inactive button stays visible. The size and the number of frames
// are taken from the picture at each call, since it may have been replaced or reloaded since the
// last one.
void TXQObjButton::Draw(TXQDibContext* ADib)
{
    if (!FEnabled) return;
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (!ADib || !FDib || FDib->IsEmpty()) return;
    const uint16_t opacity = uint16_t(std::clamp<int>(FTrans, 0, 100));
    if (FDib->FrameCount() == 0) {
        // A property text can store 0 or less, and the next line divides by this value.
        if (FFrames < 1) FFrames = 1;
        FWidth = FDib->Width() / FFrames;
        // The limited frame is stored directly, so a correction made while drawing does not run
        // the frame-change handling.
        FCurrentFrame = ClampedFrame();
        // The source offset counts from 0 while frames count from 1: frame 3 with a width of 100
        // begins at 200.
        ADib->DrawDib(FDib, QPointF(Fx, Fy), QPointF(qreal(FCurrentFrame - 1) * FWidth, 0), QSizeF(FWidth, FHeight),
                      QPointF(FFlipX, FFlipY), opacity);
        return;
    }
    FFrames = ToInt16(FDib->FrameCount());
    FWidth = FDib->FrameWidth();
    FHeight = FDib->FrameHeight();
    FCurrentFrame = ClampedFrame();
    DrawSheetFrame(ADib, FCurrentFrame - 1);
}

// ---------------------------------------------------------------------------------------------
// Pointer input

bool TXQObjButton::PtInObject(float X, float Y) { return HitsFrame(X, Y, ClampedFrame() - 1, FFrames); }

// X and Y are relative to the position here, while PtInObject expects scene coordinates.
bool TXQObjButton::IsSolidAt(float X, float Y) { return PtInObject(X + Fx, Y + Fy); }

bool TXQObjButton::MouseMove(float X, float Y)
{
    if (FIgnoreClick || !FEnabled || !FActive) return false;
    const bool over = PtInObject(X, Y);
    // Nothing changes while the pointer moves within the button, so the states of the other
    // buttons are not reset at each move.
    if (over && FMouseIn) return true;
    // During a press the look stays as it is, even when the pointer leaves the button; MouseUp
    // settles it.
    if (FMousePressed) return false;
    if (over) {
        // Takes the hot state away from whichever button had it, so a fast move from one button to
        // another leaves no second one lit. It must come before this button's own hot state, which
        // it would otherwise undo.
        ResetAllButtons();
        // A button that is held down keeps its pressed look under the pointer.
        if (!FDownState) SetState(bsHot);
        SetMouseIn(true);
    } else {
        SetNormal();
        SetMouseIn(false);
    }
    return FMouseIn;
}

bool TXQObjButton::MouseDown(float X, float Y)
{
    if (!FEnabled || !FActive || FIgnoreClick) return false;
    TXQObjBase::MouseDown(X, Y);
    if (PtInObject(X, Y)) {
        // ResetAllButtons clears the flag on this button too, although the press does not move the
        // pointer away from it.
        const bool inside = FMouseIn;
        ResetAllButtons();
        FMouseIn = inside;
        FMousePressed = true;
        // Must follow the reset, which would put the button back to its resting state.
        SetState(bsPressed);
    } else {
        SetNormal();
        FMousePressed = false;
    }
    return FMousePressed;
}

// A click that toggles needs both ends on the button: pressing on it and letting go elsewhere just
// returns it to rest.
bool TXQObjButton::MouseUp(float X, float Y, TMouseGestureInfo* info)
{
    // Remembered for the toggle below and cleared before the early return, so no way out of this
    // method leaves the button pressed.
    const bool pressed = FMousePressed;
    FMousePressed = false;
    // A radio button that is down can be neither released nor clicked.
    if (FIgnoreClick || !FEnabled || !FActive || (FDownState && FGroupID > 0)) {
        FLeftDown = false;
        return false;
    }
    const bool over = PtInObject(X, Y);
    FMouseIn = over;
    if (over)
        SetState(bsHot);
    else
        SetNormal();
    // Comes after the hot state, which it replaces: a toggle that goes down ends on the pressed
    // range and one that comes up on the normal range. SetNormal inside it also clears FMouseIn,
    // so the next pointer move over a released toggle makes it hot again.
    if (pressed && over && FUpDownButton) SetDowned(!FDownState);
    // The base handles the release last, so whatever it runs finds the new down state already in
    // place.
    return TXQObjBase::MouseUp(X, Y, info);
}

// ---------------------------------------------------------------------------------------------

void RegisterButtonObject()
{
    // Registers the plain button's style alone; MovingButtonStyle is used in this code just to
    // recognise objects.
    RegisterSceneObjectKind(TXQObjButton::ButtonStyle, SceneObjectKindOf<TXQObjButton>("TXQObjButton", true));
}

} // namespace pimoli
