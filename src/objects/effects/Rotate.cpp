// The rotation object: settings, property text and script properties, the per-frame spin and travel,
// the reaction to hits and drawing.
#include "objects/effects/Rotate.h"

#include "core/GeneralTypes.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scene/Transforms.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace pimoli {

namespace {

using namespace effectprop;

// Only 31, 125 and 414 get their own cases in SetValue and GetValue below; the other four are
// named here for the list built in GetPropsToList.
enum : uint16_t {
    pnAngleIncrease = 31, pnAngle = 125, pnMinAngle = 214, pnMaxAngle = 215, pnRocking = 218,
    pnTransChilds = 411, pnBouncing = 414,
};

} // namespace

TXQObjRotate::TXQObjRotate() : TXQTurnObject(QRectF(QPointF(0, 0), QPointF(320, 200))) { FStyle = RotateStyle; }

std::unique_ptr<TXQObjBase> TXQObjRotate::NewInstance() const { return std::make_unique<TXQObjRotate>(); }

void TXQObjRotate::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    // Set again after the base copy, so the object keeps type byte 8 whatever kind it was copied
    // from.
    FStyle = RotateStyle;
    const auto* src = dynamic_cast<const TXQObjRotate*>(AObj);
    // A source of another kind gives only its base part; null and self copies stop here too.
    if (!src || src == this) return;
    CopyTurnFrom(src);
    FAngle = src->FAngle;
    FDelta = src->FDelta;
    FEnableBouncing = src->FEnableBouncing;
}

// ---------------------------------------------------------------------------------------------
// Transform

void TXQObjRotate::SetAngle(float Value)
{
    // Because the field is left alone on this exit, steps too small for the comparison do not add
    // up over frames.
    if (SameSingle(Value, FAngle)) return;
    FAngle = Value;
    if (FTransformChildren) TransformChildren();
    UpdateLocalRect();
}

QPointF TXQObjRotate::AbsolutePoint(float X, float Y) const
{
    return SceneToLocalRotated(X, Y, *this, FCenterPos, FAngle);
}

// Reads FAngle from the field, so it must run after each change of the angle, as SetAngle and
// CollideAction do.
void TXQObjRotate::UpdateLocalRect() { FLocalRect = RotatedBounds(*this, FCenterPos, FAngle); }

// ---------------------------------------------------------------------------------------------
// Property text

QString TXQObjRotate::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    auto line = [&out](const char* key, const QString& value) { AddPropLine(out, key, value); };
    AppendStepLines(out);
    AppendRegionLine(out);
    line("CenterX", PropFloatToText(FCenterPos.x()));
    line("CenterY", PropFloatToText(FCenterPos.y()));
    line("Angle", PropFloatToText(FAngle));
    line("DAngle", PropFloatToText(FDelta));
    line("Rocking", PropBoolToText(FRocking));
    line("MinAngle", PropFloatToText(FMinAngle));
    line("MaxAngle", PropFloatToText(FMaxAngle));
    line("TransChilds", PropBoolToText(FTransformChildren));
    line("Bouncing", PropBoolToText(FEnableBouncing));
    return out;
}

void TXQObjRotate::SetPropText(const QString& Key, const QString& Value)
{
    if (ReadMoveKey(Key, Value) || ReadTurnKey(Key, Value)) return;
    // Written straight to the field, unlike script property 125, which goes through SetAngle:
    // loading an angle here turns no children and refreshes no bounds.
    if (Key == u"Angle")
        FAngle = float(PropTextToFloat(Value, 1));
    else if (Key == u"DAngle")
        FDelta = float(PropTextToFloat(Value, 1));
    else if (Key == u"Bouncing")
        FEnableBouncing = PropTextToBool(Value);
    else
        TXQObjBase::SetPropText(Key, Value);
}

// ---------------------------------------------------------------------------------------------
// Script properties

void TXQObjRotate::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    if (SetMoveValue(pn, IValue) || SetTurnValue(pn, IValue)) return;
    switch (pn) {
    case pnAngleIncrease: FDelta = float(IValue); break;
    case pnAngle: SetAngle(float(IValue)); break;
    case pnBouncing: FEnableBouncing = IValue != 0; break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjRotate::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    // Numbers answered by the helpers or by the cases below share the ending: SValue is cleared,
    // vkNumber returned and retObj left untouched. Other ids return early with the base's answer.
    if (!GetMoveValue(pn, Value) && !GetTurnValue(pn, Value)) {
        switch (pn) {
        case pnAngleIncrease: Value = FDelta; break;
        case pnAngle: Value = FAngle; break;
        case pnBouncing: Value = FEnableBouncing ? 1 : 0; break;
        default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
        }
    }
    SValue.clear();
    return vkNumber;
}

void TXQObjRotate::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    // CenterX and CenterY are answered but not offered.
    for (uint16_t id : std::initializer_list<uint16_t>{pnDX, pnDY, pnRegionLeft, pnRegionTop, pnRegionRight,
                                                       pnRegionBottom, pnAngleIncrease, pnAngle, pnRocking,
                                                       pnMinAngle, pnMaxAngle, pnTransChilds, pnBouncing})
        AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// Play cycle

void TXQObjRotate::Action(TXQDibContext* /*ADib*/)
{
    if (!FEnabled) return;
    // Comes before the FActive test, so an inactive but enabled object still gets its picture.
    EnsurePicture();
    if (!FActive) return;

    if (FDelta != 0) {
        CheckRockingRoom();
        // With FMaxAngle 45, FMinAngle 0, angle 43 and step 5, a is 48: the step becomes -5, 48 is
        // kept, and the next frame gives 43. Testing only the limit ahead keeps 48 from turning
        // the step a second time.
        const float a = FAngle + FDelta;
        // The step turns at a limit, but the angle that passed it is still taken.
        if (FRocking && ((FDelta > 0 && a >= FMaxAngle) || (FDelta < 0 && a <= FMinAngle))) FDelta = -FDelta;
        SetAngle(a);
    }

    // The flag serves one frame. The spin above has already run; path, travel, the touch test and
    // the flip of the children are skipped.
    if (FParentSetPos) {
        FParentSetPos = false; // the parent object placed it this frame
        return;
    }
    if (FPathMoving) {
        PathStep();
    } else if (FDx != 0 || FDy != 0) {
        // Kept before the step because Moved is told the start and the position left after
        // HitRegion, not the raw step.
        const float oldX = Fx, oldY = Fy;
        Fx += FDx;
        Fy += FDy;
        HitRegion();
        Moved(oldX, oldY, Fx, Fy);
    } else if (FCollide) {
        // At rest it still notices objects that touch it.
        TXQObjBase* other = nullptr;
        const TCollideEdges edges = Collide(0, 0, other);
        // Both steps are 0 here, so the bounce in CollideAction shifts nothing; the touch shows in
        // the spin and in DoCollide.
        if (!edges.Empty()) CollideAction(other, edges);
    }
    if (FTransformChildren) ChangeFlipChildren();
}

// An empty c skips the spin and the bounce, but FHasCollided is still set and DoCollide still
// called.
void TXQObjRotate::CollideAction(TXQObjBase* CObj, TCollideEdges c)
{
    if (!c.Empty()) {
        FDelta = -FDelta;
        // If Action has just gone from 25 to 30 with step 5, the step becomes -5 and the angle 25
        // again.
        FAngle += FDelta; // straight into the field: the spin turns back one step at once
    }
    if (FEnableBouncing) {
        // One axis per hit, the horizontal first; the position is not brought back into the region.
        if (c.Contains(TCollideEdge::ceLeft) || c.Contains(TCollideEdge::ceRight)) {
            // Moving right from 100 by 3 it stands at 103; the hit makes FDx -3 and Fx 100,
            // undoing the step.
            FDx = -FDx;
            Fx += FDx;
        } else if (c.Contains(TCollideEdge::ceTop) || c.Contains(TCollideEdge::ceBottom)) {
            FDy = -FDy;
            Fy += FDy;
        }
    }
    // Needed because the angle and position were changed here without SetAngle, which would have
    // refreshed the bounds.
    UpdateLocalRect();
    FHasCollided = true;
    DoCollide(CObj, c);
}

void TXQObjRotate::BeforePlay()
{
    TXQObjBase::BeforePlay();
    // SetPropText stores the angle without turning the children, so they are brought to it here,
    // before play starts.
    if (FTransformChildren) {
        UpdateChildCenters();
        TransformChildren();
    }
}

void TXQObjRotate::Draw(TXQDibContext* ADib)
{
    if (!FEnabled || !ADib) return;
    if (!EnsurePicture()) return;
    // Uses the same centre and angle as the bounds and AbsolutePoint, so change them together. The
    // clamp must come before the cast: a FTrans of -5 would otherwise turn into 65531.
    ADib->DrawRotate(FDib, Fx, Fy, QPointF(FFlipX, FFlipY), FCenterPos, FAngle,
                     uint16_t(std::clamp<int>(FTrans, 0, 100)));
}

// ---------------------------------------------------------------------------------------------

void RegisterRotateObject()
{
    RegisterSceneObjectKind(TXQObjRotate::RotateStyle, SceneObjectKindOf<TXQObjRotate>("TXQObjRotate", true));
}

} // namespace pimoli
