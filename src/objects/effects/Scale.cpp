// The scale object: settings and their setters, property text and script properties, the
// per-frame scale step with its three ends, drawing and the hit tests through the scale.
#include "objects/effects/Scale.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scene/Transforms.h"
#include "scripting/FormulaRandom.h"

#include <QPoint>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// Each of these ids has a case in both SetValue and GetValue. The region's four sides have ids of
// their own, which the region helpers handle before the switch.
enum : uint16_t {
    pnReturn = 28, pnRandom = 29, pnIncreasement = 46, pnScaleFrom = 50, pnScaleTo = 51, pnScale = 52,
    pnRebirth = 53, pnCenterX = 355, pnCenterY = 356,
};

// SetScale applies these two limits. The frame step in Action, the restart and SetPropText write
// FScale directly and do not pass through them.
constexpr float LeastScale = 0.01f;
constexpr float GreatestScale = 5;

} // namespace

// The region starts empty at the origin, so a random restart puts the object at (0, 0) until a
// region is set.
TXQObjScale::TXQObjScale() : TXQEffectMover<TXQObjBase>(QRectF())
{
    FStyle = ScaleStyle;
}

std::unique_ptr<TXQObjBase> TXQObjScale::NewInstance() const { return std::make_unique<TXQObjScale>(); }

void TXQObjScale::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    // The type byte is set again after the base copy, so the object keeps its own kind whatever it
    // was copied from.
    FStyle = ScaleStyle;
    const auto* src = dynamic_cast<const TXQObjScale*>(AObj);
    if (!src || src == this) return;
    FScale = src->FScale;
    FMin = src->FMin;
    FMax = src->FMax;
    FReturn = src->FReturn;
    FDs = src->FDs;
    FRegion = src->FRegion;
    FRebirth = src->FRebirth;
    FRandom = src->FRandom;
    FCenterPos = src->FCenterPos;
    // The bounds depend on the scale and the centre just copied, so they are computed last.
    UpdateLocalRect();
}

// ---------------------------------------------------------------------------------------------
// Settings

void TXQObjScale::SetScale(float Value)
{
    // The negated test also takes a value that is not a number to the least scale.
    if (!(Value >= LeastScale)) Value = LeastScale;
    if (Value > GreatestScale) Value = GreatestScale;
    // While stepping, a script may not push the scale past the end it is heading for.
    if (FDs != 0) {
        // FMin is the start and FMax the end, whichever is larger, and only the end side is
        // limited. Growing from 0.1 to 1, a request for 3 gives 1 but 0.05 is kept. Shrinking from
        // 1 to 0.2, a request for 0.1 gives 0.2 but 3 is kept.
        if (FMax > FMin) {
            if (Value > FMax) Value = FMax;
        } else if (Value < FMax) {
            Value = FMax;
        }
    }
    // The comparison comes after the limits, so a request that is cut back to the current scale
    // costs no new bounds.
    if (Value == FScale) return;
    FScale = Value;
    UpdateLocalRect();
}

void TXQObjScale::SetMinScale(float Value)
{
    if (Value == FMin) return;
    FMin = Value;
    // Moving the start can turn the direction round, and then the current scale has to be tested
    // against the end again. With start 0.1, end 1 and scale 0.5, a new start of 2 makes the range
    // shrink towards 1, and a stepping object is lifted from 0.5 to 1.
    SetScale(FScale);
}

void TXQObjScale::SetMaxScale(float Value)
{
    if (Value == FMax) return;
    FMax = Value;
    // With start 0.1 and scale 0.8, lowering the end from 1 to 0.6 pulls a stepping object down to
    // 0.6 at once.
    SetScale(FScale);
}

void TXQObjScale::SetCenterX(float Value)
{
    FCenterPos.setX(Value);
    // The picture is scaled about this point, so moving it shifts the covered area even though the
    // position and the scale stay the same.
    UpdateLocalRect();
}

void TXQObjScale::SetCenterY(float Value)
{
    FCenterPos.setY(Value);
    UpdateLocalRect();
}

// ---------------------------------------------------------------------------------------------
// Property text

QString TXQObjScale::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    AddPropLine(out, "Scale", PropFloatToText(FScale));
    AddPropLine(out, "Min", PropFloatToText(FMin));
    AddPropLine(out, "Max", PropFloatToText(FMax));
    AddPropLine(out, "Return", PropBoolToText(FReturn));
    AddPropLine(out, "DS", PropFloatToText(FDs));
    AppendRegionLine(out);
    AddPropLine(out, "Rebirth", PropBoolToText(FRebirth));
    AddPropLine(out, "Random", PropBoolToText(FRandom));
    AddPropLine(out, "CenterX", PropFloatToText(FCenterPos.x()));
    AddPropLine(out, "CenterY", PropFloatToText(FCenterPos.y()));
    return out;
}

void TXQObjScale::SetPropText(const QString& Key, const QString& Value)
{
    // Straight into the fields, without the setters' limits.
    if (Key == u"Scale")
        FScale = float(PropTextToFloat(Value, 0));
    else if (Key == u"Min")
        FMin = float(PropTextToFloat(Value, 0));
    else if (Key == u"Max")
        FMax = float(PropTextToFloat(Value, 0));
    else if (Key == u"Return")
        FReturn = PropTextToBool(Value);
    else if (Key == u"DS")
        FDs = float(PropTextToFloat(Value, 0));
    else if (Key == u"Region")
        FRegion = PropTextToRectSides(Value);
    else if (Key == u"Rebirth")
        FRebirth = PropTextToBool(Value);
    else if (Key == u"Random")
        FRandom = PropTextToBool(Value);
    else if (Key == u"CenterX")
        FCenterPos.setX(PropTextToFloat(Value, 0.5));
    else if (Key == u"CenterY")
        FCenterPos.setY(PropTextToFloat(Value, 0.5));
    else
        TXQObjBase::SetPropText(Key, Value);
}

// ---------------------------------------------------------------------------------------------
// Script properties

void TXQObjScale::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    // The region helper returns true when it has taken the id, and the switch sees only the ids it
    // left.
    if (SetEffectRegionValue(FRegion, pn, IValue)) return;
    switch (pn) {
    case pnReturn: FReturn = IValue != 0; break;
    case pnRandom: FRandom = IValue != 0; break;
    // The sign is stored as given and is not matched to the direction from start to end. Only a
    // restart in AtRangeEnd does that.
    case pnIncreasement: FDs = float(IValue); break;
    case pnScaleFrom: SetMinScale(float(IValue)); break;
    case pnScaleTo: SetMaxScale(float(IValue)); break;
    case pnScale: SetScale(float(IValue)); break;
    case pnRebirth: FRebirth = IValue != 0; break;
    case pnCenterX: SetCenterX(float(IValue)); break;
    case pnCenterY: SetCenterY(float(IValue)); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjScale::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    double v = 0;
    // The helper fills the local v, so an id that nobody here knows leaves the caller's Value
    // untouched for the base class.
    if (!GetEffectRegionValue(FRegion, pn, v)) {
        switch (pn) {
        case pnReturn: v = FReturn ? 1 : 0; break;
        case pnRandom: v = FRandom ? 1 : 0; break;
        case pnIncreasement: v = FDs; break;
        case pnScaleFrom: v = FMin; break;
        case pnScaleTo: v = FMax; break;
        case pnScale: v = FScale; break;
        case pnRebirth: v = FRebirth ? 1 : 0; break;
        case pnCenterX: v = FCenterPos.x(); break;
        case pnCenterY: v = FCenterPos.y(); break;
        default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
        }
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjScale::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    using namespace effectprop;
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (int id : {int(pnScaleFrom), int(pnScaleTo), int(pnScale), int(pnIncreasement), int(pnReturn), int(pnRandom),
                   int(pnRebirth), int(pnRegionLeft), int(pnRegionTop), int(pnRegionRight), int(pnRegionBottom),
                   int(pnCenterX), int(pnCenterY)})
        AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// Play cycle

bool TXQObjScale::OutsideRange() const
{
    // A growing range has the start below the end, and the line after this one handles a shrinking
    // range with the roles swapped. With equal ends that second test finds every scale but that
    // one value outside.
    if (FMax > FMin) return FScale > FMax || FMin > FScale;
    return FMax > FScale || FScale > FMin;
}

void TXQObjScale::AtRangeEnd()
{
    // The step is turned and applied at once, which takes back the overshoot. Leaving rounding
    // aside, a range of 0.1 to 1 with step 0.05 runs 1, 1.05, then back to 1 with step -0.05.
    if (FReturn) {
        FDs = -FDs;
        FScale += FDs;
    }
    // With both on, the restart wins over the step back.
    if (FRebirth) {
        FScale = FMin;
        // The sign is set from the direction of the range, because Return may just have turned the
        // step. From 1 to 0.2, a step of 0.05 or -0.05 ends up as -0.05.
        FDs = FMin > FMax ? -std::fabs(FDs) : std::fabs(FDs);
        if (FRandom) {
            // The two numbers are drawn one after the other, x before y, so a given random
            // sequence leads to the same place.
            const double r1 = Random(), r2 = Random();
            // With a region from 100 to 400, r1 = 0.5 gives x = 100 + 0.5 * 300 = 250. Action took
            // the old position before this call and reports the jump.
            Fx = float(FRegion.left() + r1 * FRegion.width());
            Fy = float(FRegion.top() + r2 * FRegion.height());
        }
    }
    if (!FReturn && !FRebirth) {
        FActive = false; // straight at the flag: the setter would also drop the pressed state and focus
        // The end is announced after the flag is cleared, so a handler that starts the object
        // again is not overruled. The scale stays where the last step left it, just past the end.
        DoEnd();
    }
}

void TXQObjScale::Action(TXQDibContext* /*ADib*/)
{
    if (!FEnabled) return;
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (!FActive) return;
    // Taken before the path step and a possible random restart, since both can change the
    // position.
    const float oldX = Fx, oldY = Fy;
    // Without a picture the animation waits, and neither the path nor the scale moves on.
    if (FDib) {
        if (FPathMoving) PathStep();
        // The test comes before the step, so an end is passed by one step for one frame.
        if (FDs != 0) {
            if (OutsideRange())
                AtRangeEnd();
            else
                FScale += FDs;
            // The cached bounds follow the scale, for the view test and collisions.
            UpdateLocalRect();
        }
    }
    // Unlike the scale, the position often stays the same for many frames, and a move is reported
    // only when it really changed.
    if (Fx != oldX || Fy != oldY) Moved(oldX, oldY, Fx, Fy);
    FParentSetPos = false;
}

void TXQObjScale::Draw(TXQDibContext* ADib)
{
    if (!FEnabled || !ADib) return;
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (!FDib) return;
    // The same centre and scales go into AbsolutePoint and UpdateLocalRect. The three must agree,
    // or hits and bounds would no longer match what is drawn.
    ADib->DrawScaleRotate(FDib, Fx, Fy, FScale, FScale, 0, QPointF(FFlipX, FFlipY), FCenterPos,
                          uint16_t(std::max<int16_t>(FTrans, 0)));
}

// ---------------------------------------------------------------------------------------------
// Geometry and hit tests

QPointF TXQObjScale::AbsolutePoint(float X, float Y) const
{
    // The angle is 0 because this object never turns, and one scale serves both axes.
    return SceneToLocalScaledRotated(X, Y, *this, FCenterPos, 0, FScale, FScale);
}

void TXQObjScale::UpdateLocalRect() { FLocalRect = ScaledRotatedBounds(*this, FCenterPos, 0, FScale, FScale); }

bool TXQObjScale::PtInObject(float X, float Y)
{
    if (!FDib) return false;
    const QPointF local = AbsolutePoint(X, Y);
    const int x = RoundInt(local.x()), y = RoundInt(local.y());
    // The point is in the unscaled picture by now, so it is compared with the plain width and
    // height. Points outside are dropped before a pixel is looked up.
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return false;
    // The mirroring is undone above already.
    QPoint des;
    // The point is turned into a position inside the picture's data, and a point with no such
    // position counts as a miss.
    if (!FDib->PosInFrame(QPoint(x, y), -1, 0, false, 1, 1, des)) return false;
    return FDib->AlphaAt(des.x(), des.y()) != 0;
}

// The offset is added in double and rounded to float once, then tested as a scene point.
bool TXQObjScale::IsSolidAt(float X, float Y) { return PtInObject(float(double(X) + Fx), float(double(Y) + Fy)); }

// ---------------------------------------------------------------------------------------------

void RegisterScaleObject()
{
    RegisterSceneObjectKind(TXQObjScale::ScaleStyle, SceneObjectKindOf<TXQObjScale>("TXQObjScale", true));
}

} // namespace pimoli
