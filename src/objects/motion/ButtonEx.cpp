// The moving button: the button's step followed by a sprite's move, and its stored forms.
#include "objects/motion/ButtonEx.h"

namespace pimoli {

using namespace spriteprop;

// Joins a button to a sprite's motion: property keys and script ids go to the motion code first,
// and those it declines fall through to TXQObjButton. Auto-move draws a new target when play
// begins, when the object turns active and when an active object is copied into. Each step does
// the button's work first and the move last, so a press can hold the position while the picture
// still animates.
TXQObjButtonEx::TXQObjButtonEx() : TXQMotion(false)
{
    FStyle = ButtonExStyle;
    FIgnoreClick = false;
    FUpDownButton = false;
}

std::unique_ptr<TXQObjBase> TXQObjButtonEx::NewInstance() const { return std::make_unique<TXQObjButtonEx>(); }

void TXQObjButtonEx::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjButton::CopyFrom(AObj);
    const auto* src = dynamic_cast<const TXQObjButtonEx*>(AObj);
    // A source of another kind gives only its button part, which is already copied here; the
    // motion settings stay as they were.
    if (!src || src == this) return;
    CopyMotionFrom(src);
    if (FActive && FAutoMove) NewAutoTarget();
}

QString TXQObjButtonEx::GetPropText()
{
    QString out = TXQObjButton::GetPropText();
    AppendMoveLines(out);
    AppendFlipLines(out);
    AppendPropLine(out, "UpDown", PropBoolToText(FUpDownButton));
    AppendAutoMoveLines(out);
    AppendWaveLines(out);
    return out;
}

void TXQObjButtonEx::SetPropText(const QString& Key, const QString& Value)
{
    if (!ReadMotionKey(Key, Value)) TXQObjButton::SetPropText(Key, Value);
}

void TXQObjButtonEx::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    if (!SetMotionValue(pn, IValue)) TXQObjButton::SetValue(pn, IValue, SValue, ObjValue);
}

uint8_t TXQObjButtonEx::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    if (!GetMotionValue(pn, Value)) return TXQObjButton::GetValue(pn, Value, SValue, retObj);
    SValue.clear();
    return vkNumber;
}

void TXQObjButtonEx::GetPropsToList(TPropertyList& List)
{
    TXQObjButton::GetPropsToList(List);
    for (uint16_t id : {pnDX, pnDY, pnRegionLeft, pnRegionTop, pnRegionRight, pnRegionBottom, pnFlip, pnEnableFlipX,
                        pnEnableFlipY, pnFrame, pnTurbulence, pnStep, pnAutoMove, pnAutoRotate, pnFrequency, pnAmplify,
                        pnMoving})
        AddPropertyToList(List, id);
}

void TXQObjButtonEx::BeforePlay()
{
    TXQObjButton::BeforePlay();
    if (FActive && FAutoMove) NewAutoTarget();
}

void TXQObjButtonEx::SetActive(bool Value)
{
    const bool was = FActive;
    TXQObjButton::SetActive(Value);
    // Only the change from inactive to active draws a target; setting true again keeps the current
    // one.
    if (FActive && !was && FAutoMove) NewAutoTarget();
}

void TXQObjButtonEx::Action(TXQDibContext* /*ADib*/)
{
    if (!PrepareStep() || !FActive) return;
    // The flag costs one whole step, animation included, and is cleared so that the next step runs
    // normally.
    if (FParentSetPos) {
        FParentSetPos = false;
        return;
    }
    ButtonStep();
    if (TurnStep()) return;
    if (FMousePressed || !FDib) return; // held down: it stays under the finger
    const float oldX = Fx, oldY = Fy;
    MoveOneStep();
    // The move is reported once, after it is finished, and not at all when the position stayed the
    // same.
    if (Fx != oldX || Fy != oldY) Moved(oldX, oldY, Fx, Fy);
}

void RegisterButtonExObject()
{
    RegisterSceneObjectKind(TXQObjButtonEx::ButtonExStyle, SceneObjectKindOf<TXQObjButtonEx>("TXQObjButtonEx", true));
}

} // namespace pimoli
