// The scale-rotate object: settings, property text with its percentage rule, script properties, the
// per-frame spin, pulse and drift, drawing and the hit tests through the transform.
#include "objects/effects/ScaleRotate.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scene/Transforms.h"

#include <algorithm>
#include <initializer_list>

namespace pimoli {

namespace {

using namespace effectprop;

// SetValue and GetValue offer every id to the move and turn helpers before their own switch. The
// ids for rocking, the angle limits, the centre and the child transform have no case here and
// appear only in the property list.
enum : uint16_t {
    pnReturn = 28, pnDAngle = 34, pnOriginScaleX = 35, pnOriginScaleY = 36, pnMaxScaleX = 37, pnMaxScaleY = 38,
    pnDScaleX = 39, pnDScaleY = 40, pnScale = 52, pnAngle = 125, pnMinAngle = 214, pnMaxAngle = 215,
    pnScaleX = 216, pnScaleY = 217, pnRocking = 218, pnCenterX = 355, pnCenterY = 356, pnTransChilds = 411,
};

// The setters hold the current and origin scales within 0.01 to 5 and the maximum scales within
// 0.05 to 5. The pulse in Action and the property text write the fields without these limits.
constexpr float MinScale = 0.01f, MaxScale = 5.0f, MinMaxScale = 0.05f;

// Older scene files kept the scale settings as percentages.
void FromPercent(float& Value)
{
    // The size of the value tells the two forms apart, as 5 is the largest factor the setters
    // allow. So 150 becomes 1.5 and 0.8 stays as it is.
    if (Value > 5) Value /= 100;
}

} // namespace

// The two points are opposite corners, so the drift region reaches from (0, 0) to (640, 400) until
// it is set otherwise.
TXQObjScaleRotate::TXQObjScaleRotate() : TXQTurnObject(QRectF(QPointF(0, 0), QPointF(640, 400)))
{
    FStyle = ScaleRotateStyle;
    FDx = 1;
    FDy = 1;
}

std::unique_ptr<TXQObjBase> TXQObjScaleRotate::NewInstance() const
{
    return std::make_unique<TXQObjScaleRotate>();
}

void TXQObjScaleRotate::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    // Set again after the base copy, so the object keeps its own type byte whatever the source
    // was.
    FStyle = ScaleRotateStyle;
    const auto* src = dynamic_cast<const TXQObjScaleRotate*>(AObj);
    // With a source of another class the function ends here, and the current angle and scales are
    // not reset either.
    if (!src || src == this) return;
    FDAngle = src->FDAngle;
    FOScaleX = src->FOScaleX;
    FOScaleY = src->FOScaleY;
    FDScaleX = src->FDScaleX;
    FDScaleY = src->FDScaleY;
    FMScaleX = src->FMScaleX;
    FMScaleY = src->FMScaleY;
    CopyTurnFrom(src);
    FReturn = src->FReturn;
    // A copy starts its animation afresh.
    FScaleX = 1;
    FScaleY = 1;
    FAngle = 0;
}

// ---------------------------------------------------------------------------------------------
// Transform

void TXQObjScaleRotate::SetAngle(float Value)
{
    // An unchanged angle does nothing at all: the children are not transformed again and no
    // transform event is raised.
    if (Value == FAngle) return;
    FAngle = Value;
    // The children and the bounds are brought up to date before the event, so a handler finds the
    // whole group in its new state.
    if (FTransformChildren) TransformChildren();
    UpdateLocalRect();
    DoTransform();
}

void TXQObjScaleRotate::SetScaleX(float Value)
{
    // Unlike SetAngle, the scale setters do not look for an unchanged value, so each call runs the
    // full update and raises the event.
    FScaleX = std::clamp(Value, MinScale, MaxScale);
    Transformed();
}

void TXQObjScaleRotate::SetScaleY(float Value)
{
    FScaleY = std::clamp(Value, MinScale, MaxScale);
    Transformed();
}

void TXQObjScaleRotate::SetScale(float Value)
{
    // Both axes are set before the single update, so the event is raised once and never with only
    // one axis changed.
    FScaleX = FScaleY = std::clamp(Value, MinScale, MaxScale);
    Transformed();
}

void TXQObjScaleRotate::Transformed()
{
    // This is the order SetAngle uses too: children, bounds, then the event. A change to one
    // should be made in both.
    if (FTransformChildren) TransformChildren();
    UpdateLocalRect();
    DoTransform();
}

// The origin and maximum scales are only the turning points of the pulse. Changing them leaves the
// current scale alone, so no bounds or children need an update.
void TXQObjScaleRotate::SetOScaleX(float Value) { FOScaleX = std::clamp(Value, MinScale, MaxScale); }
void TXQObjScaleRotate::SetOScaleY(float Value) { FOScaleY = std::clamp(Value, MinScale, MaxScale); }
void TXQObjScaleRotate::SetMaxScaleX(float Value) { FMScaleX = std::clamp(Value, MinMaxScale, MaxScale); }
void TXQObjScaleRotate::SetMaxScaleY(float Value) { FMScaleY = std::clamp(Value, MinMaxScale, MaxScale); }

QPointF TXQObjScaleRotate::AbsolutePoint(float X, float Y) const
{
    // These are the centre, angle and scales that Draw and UpdateLocalRect use. If one of the
    // three changed alone, points would be mapped to a different shape from the one on screen.
    return SceneToLocalScaledRotated(X, Y, *this, FCenterPos, FAngle, FScaleX, FScaleY);
}

void TXQObjScaleRotate::UpdateLocalRect()
{
    FLocalRect = ScaledRotatedBounds(*this, FCenterPos, FAngle, FScaleX, FScaleY);
}

// ---------------------------------------------------------------------------------------------
// Stored form

QString TXQObjScaleRotate::GetPropText()
{
    // Only the settings of the animation are added here. The current angle and scales get no line
    // of their own, just as CopyFrom does not carry them over.
    QString out = TXQObjBase::GetPropText();
    auto line = [&out](const char* key, const QString& value) { AddPropLine(out, key, value); };
    line("DAngle", PropFloatToText(FDAngle));
    line("OScaleX", PropFloatToText(FOScaleX));
    line("OScaleY", PropFloatToText(FOScaleY));
    line("DScaleX", PropFloatToText(FDScaleX));
    line("DScaleY", PropFloatToText(FDScaleY));
    line("MScaleX", PropFloatToText(FMScaleX));
    line("MScaleY", PropFloatToText(FMScaleY));
    AppendStepLines(out);
    AppendRegionLine(out);
    line("Return", PropBoolToText(FReturn));
    line("Rocking", PropBoolToText(FRocking));
    line("MinAngle", PropFloatToText(FMinAngle));
    line("MaxAngle", PropFloatToText(FMaxAngle));
    line("CenterX", PropFloatToText(FCenterPos.x()));
    line("CenterY", PropFloatToText(FCenterPos.y()));
    line("TransChilds", PropBoolToText(FTransformChildren));
    return out;
}

void TXQObjScaleRotate::SetPropText(const QString& Key, const QString& Value)
{
    // Each key brings its own default for text that is not a number: 0 for the steps, 0.1 for the
    // origin scales and 1 for the maximum scales.
    auto number = [&Value](double Default) { return float(PropTextToFloat(Value, Default)); };
    // The shared movement and turning keys are tried first, and a key that one of them takes goes
    // no further.
    if (ReadMoveKey(Key, Value) || ReadTurnKey(Key, Value)) return;
    if (Key == u"DAngle")
        FDAngle = number(0);
    else if (Key == u"OScaleX")
        FOScaleX = number(0.1);
    else if (Key == u"OScaleY")
        FOScaleY = number(0.1);
    else if (Key == u"DScaleX")
        FDScaleX = number(0);
    else if (Key == u"DScaleY")
        FDScaleY = number(0);
    else if (Key == u"MScaleX")
        FMScaleX = number(1);
    else if (Key == u"MScaleY")
        FMScaleY = number(1);
    else if (Key == u"Return")
        FReturn = PropTextToBool(Value);
    else
        TXQObjBase::SetPropText(Key, Value);
}

bool TXQObjScaleRotate::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    // The conversion comes after the base read so that it works on the values just loaded. It goes
    // by the size of each number and not by the version, and it also runs when the read failed,
    // whose result is passed on unchanged.
    for (float* v : {&FOScaleX, &FOScaleY, &FDScaleX, &FDScaleY, &FMScaleX, &FMScaleY}) FromPercent(*v);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Script properties

void TXQObjScaleRotate::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    // The second helper is asked only if the first did not take the id.
    if (SetMoveValue(pn, IValue) || SetTurnValue(pn, IValue)) return;
    const float v = float(IValue);
    switch (pn) {
    case pnReturn: FReturn = IValue != 0; break;
    case pnDAngle: FDAngle = v; break;
    case pnOriginScaleX: SetOScaleX(v); break;
    case pnOriginScaleY: SetOScaleY(v); break;
    case pnMaxScaleX: SetMaxScaleX(v); break;
    case pnMaxScaleY: SetMaxScaleY(v); break;
    case pnDScaleX: FDScaleX = v; break;
    case pnDScaleY: FDScaleY = v; break;
    // One number sets both axes, and reading the same id back does not return either of them from
    // here.
    case pnScale: SetScale(v); break;
    case pnAngle: SetAngle(v); break;
    case pnScaleX: SetScaleX(v); break;
    case pnScaleY: SetScaleY(v); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjScaleRotate::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    // The helpers write straight into Value when they know the id, so only the text has to be
    // cleared.
    if (GetMoveValue(pn, Value) || GetTurnValue(pn, Value)) {
        SValue.clear();
        return vkNumber;
    }
    // Scale (52) is read the way the base class reads it.
    switch (pn) {
    case pnReturn: Value = FReturn ? 1 : 0; break;
    case pnDAngle: Value = FDAngle; break;
    case pnOriginScaleX: Value = FOScaleX; break;
    case pnOriginScaleY: Value = FOScaleY; break;
    case pnMaxScaleX: Value = FMScaleX; break;
    case pnMaxScaleY: Value = FMScaleY; break;
    case pnDScaleX: Value = FDScaleX; break;
    case pnDScaleY: Value = FDScaleY; break;
    case pnAngle: Value = FAngle; break;
    case pnScaleX: Value = FScaleX; break;
    case pnScaleY: Value = FScaleY; break;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    SValue.clear();
    return vkNumber;
}

void TXQObjScaleRotate::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    // The element type is spelled out so that ids declared in different places can stand in one
    // braced list.
    for (uint16_t id : std::initializer_list<uint16_t>{pnAngle, pnDAngle, pnOriginScaleX, pnOriginScaleY, pnMaxScaleX, pnMaxScaleY, pnDScaleX,
                        pnDScaleY, pnScaleX, pnScaleY, pnScale, pnDX, pnDY, pnReturn, pnRocking, pnMinAngle,
                        pnMaxAngle, pnRegionLeft, pnRegionTop, pnRegionRight, pnRegionBottom, pnCenterX, pnCenterY,
                        pnTransChilds})
        AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// Play cycle

bool TXQObjScaleRotate::PulseAxis(float& Scale, float& Step, float Origin, float Maximum) const
{
    bool hit = false;
    // An axis with no step is never reported as having reached an end, even if its scale lies
    // outside the range.
    if (Step != 0 && Scale > Maximum) {
        hit = true;
        // With Return the scale stays one step outside and comes back with the next step. With a
        // maximum of 1 and a step of 0.05, the scale reaches 1.05, the step becomes -0.05 and the
        // next frame shows 1. Without Return, 1.05 jumps to the origin.
        if (FReturn)
            Step = -Step;
        else
            Scale = Origin;
    }
    // The lower end works the same way for a shrinking pulse. Without Return, a scale that falls
    // below the origin starts again at the maximum.
    if (Step != 0 && Origin > Scale) {
        hit = true;
        if (FReturn)
            Step = -Step;
        else
            Scale = Maximum;
    }
    return hit;
}

void TXQObjScaleRotate::Action(TXQDibContext* /*ADib*/)
{
    if (!FEnabled || !FActive) return;
    EnsurePicture();

    if (FDAngle != 0) {
        CheckRockingRoom();
        // The new angle is worked out first, because the rocking test may turn the step that
        // produced it.
        const float a = FAngle + FDAngle;
        // The sign of the new angle picks the limit it is compared with, so a lower limit above 0
        // is only met once the angle turns negative.
        if (FRocking && ((a > 0 && a >= FMaxAngle) || (a < 0 && a <= FMinAngle))) FDAngle = -FDAngle;
        // The angle just reached is used even if it lies past a limit, and the turned step acts
        // from the next frame. With an upper limit of 30, an angle of 28 and a step of 5, this
        // frame shows 33 and the next 28.
        SetAngle(a);
    }

    if (FDScaleX != 0 || FDScaleY != 0) {
        // Straight into the fields: no clamping and no OnTransform.
        FScaleX += FDScaleX;
        // Both scales are stepped even if only one has a step, since adding 0 changes nothing and
        // PulseAxis skips such an axis.
        FScaleY += FDScaleY;
        const bool hitX = PulseAxis(FScaleX, FDScaleX, FOScaleX, FMScaleX);
        // Both results are stored before they are combined. Calling PulseAxis inside the condition
        // below would skip the Y axis whenever X had reached its end.
        const bool hitY = PulseAxis(FScaleY, FDScaleY, FOScaleY, FMScaleY);
        // The bounds follow the new scales, or culling and collisions would use the old size.
        UpdateLocalRect();
        // Reaching the end on both axes in one frame is announced once. The object stays active
        // and the pulse goes on from the scale PulseAxis has set.
        if ((hitX || hitY) && !FReturn) DoEnd();
    }

    // The spin and the pulse above have already run, so a parent that places the object takes over
    // its movement only.
    if (FParentSetPos) {
        FParentSetPos = false; // the parent object placed it this frame
        return;
    }
    const float oldX = Fx, oldY = Fy;
    // Following a path replaces the drift, so the step and the region are not looked at in such a
    // frame.
    if (FPathMoving) {
        PathStep();
    } else if (FDx != 0 || FDy != 0) {
        Fx += FDx;
        Fy += FDy;
        // With Return the step turns and the object stays one step outside; without it the
        // object wraps to the opposite edge.
        if (Fx > FRegion.right()) {
            // With a right edge of 640, a left edge of 0 and a step of 1, the object reaches 641.
            // With Return the step becomes -1 and the next frame is back at 640; without it the
            // object goes to 0.
            if (FReturn) FDx = -FDx; else Fx = float(FRegion.left());
        }
        // The comparisons are strict, so an object just wrapped onto the left edge is not sent
        // back by this test.
        if (FRegion.left() > Fx) {
            if (FReturn) FDx = -FDx; else Fx = float(FRegion.right());
        }
        // The vertical axis is handled on its own, so turning or wrapping there leaves the
        // horizontal movement as it is.
        if (Fy > FRegion.bottom()) {
            if (FReturn) FDy = -FDy; else Fy = float(FRegion.top());
        }
        if (FRegion.top() > Fy) {
            if (FReturn) FDy = -FDy; else Fy = float(FRegion.bottom());
        }
    }
    // This is called in every frame that gets here, even if the position is the same as before.
    Moved(oldX, oldY, Fx, Fy);
    if (FTransformChildren) ChangeFlipChildren();
}

void TXQObjScaleRotate::BeforePlay()
{
    TXQObjBase::BeforePlay();
    // Transforming the children is the only use this class makes of that flag, so the centres are
    // brought up to date only when it is set.
    if (FTransformChildren) UpdateChildCenters();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TXQObjScaleRotate::Draw(TXQDibContext* ADib)
{
    if (!FEnabled || !ADib) return;
    // The picture is fetched here as well, because Action leaves before fetching it when the
    // object is not active.
    if (!EnsurePicture()) return;
    // The position is passed with its fractions, so a slow drift is not rounded here. The
    // transparency is held to 0 to 100, so -5 is drawn as 0 and 130 as 100, while the field keeps
    // its value.
    ADib->DrawScaleRotate(FDib, Fx, Fy, FScaleX, FScaleY, FAngle, QPointF(FFlipX, FFlipY), FCenterPos,
                          uint16_t(std::clamp<int>(FTrans, 0, 100)));
}

// ---------------------------------------------------------------------------------------------

void RegisterScaleRotateObject()
{
    RegisterSceneObjectKind(TXQObjScaleRotate::ScaleRotateStyle,
                            SceneObjectKindOf<TXQObjScaleRotate>("TXQObjScaleRotate", true));
}

} // namespace pimoli
