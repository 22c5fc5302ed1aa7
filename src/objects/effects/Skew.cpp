// The skew object: the sway and its turbulent legs, the frame step, stored and scripted forms,
// drawing and hit tests.
#include "objects/effects/Skew.h"

#include "core/GeneralTypes.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scene/Transforms.h"
#include "scripting/FormulaRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pimoli {

namespace {

// Shears a picture by the angle FCurrent, which the tween FAni swings between FMin and FMax while
// the object may also travel through a region. BeforePlay, SetActive and SetDuration hand the
// settings to the tween through StartSway. During play Action moves the object and ticks the
// tween, whose callbacks write FCurrent and lead to TurbulentLeg. Draw, AbsolutePoint and
// UpdateLocalRect use the same angle, orientation and FCenterPos, so a change in how one of them
// reads these has to be matched in the others.
enum : uint16_t {
    pnReturn = 28, pnLineIncreasement = 32, pnMax = 103, pnAngle = 125, pnCenterPos = 192, pnTurbulence = 193,
    pnMin = 194, pnOrientation = 213, pnSkew = 271, pnDuration = 333, pnAutoReverse = 335, pnAnimationType = 341,
    pnInterpolation = 342, pnCenterX = 355, pnCenterY = 356,
};

float ClampAngle(float Value) { return std::clamp(Value, -TXQObjSkew::AngleLimit, TXQObjSkew::AngleLimit); }

} // namespace

// The tween is made here and replaced only in CopyFrom, so FAni is non-null from construction on
// and the methods below use it without a test.
TXQObjSkew::TXQObjSkew() : TXQEffectMover(QRectF())
{
    FStyle = SkewStyle;
    MakeTween();
    UpdateLocalRect();
}

TXQObjSkew::~TXQObjSkew() = default;

std::unique_ptr<TXQObjBase> TXQObjSkew::NewInstance() const { return std::make_unique<TXQObjSkew>(); }

// The values set here are a starting state: StartSway sets duration, limits and looping afresh,
// while auto-reverse keeps its setting unless turbulence is on.
void TXQObjSkew::MakeTween()
{
    FAni = std::make_unique<TAnimationModel>();
    FAni->SetLoop(true);
    FAni->SetAutoReverse(true);
    FAni->SetDuration(30);
    FAni->SetStartValue(FMin);
    FAni->SetStopValue(FMax);
    // The tween drives the angle directly: neither clamped nor re-measured every frame.
    FAni->OnProcess = [this](TObject*, float Value) { FCurrent = Value; };
    FAni->OnFinish = [this](TObject*) { TurbulentLeg(); };
}

void TXQObjSkew::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    const auto* src = dynamic_cast<const TXQObjSkew*>(AObj);
    if (!src || src == this) return;
    // Made anew before Assign, so the copied settings land in a tween whose callbacks capture this
    // object.
    MakeTween();
    FAni->Assign(src->FAni.get());
    CopyMoveFrom(src);
    FOrient = src->FOrient;
    FReturn = src->FReturn;
    FCenterPos = src->FCenterPos;
    FCenter = src->FCenter;
    FTurbulence = src->FTurbulence;
    // The setters hold the limits in -89 .. 89 and may push FCurrent inside them, so the source's
    // angle has to be copied after both.
    SetMinSkew(src->FMin);
    SetMaxSkew(src->FMax);
    FDuration = src->FDuration;
    FCurrent = src->FCurrent;
    UpdateLocalRect();
    // Has an effect only when the parent is already playing; otherwise BeforePlay starts the sway.
    if (FActive) StartSway();
}

// ---------------------------------------------------------------------------------------------
// The sway

void TXQObjSkew::StartSway()
{
    if (FDuration == 0 || !FParent || !FParent->Playing()) return;
    FAni->SetDuration(uint32_t(FDuration));
    FAni->SetStartValue(FMin);
    FAni->SetStopValue(FMax);
    // A turbulent sway must not loop: its run has to end so that OnFinish can chain the next leg.
    // The first run still goes from FMin to FMax.
    FAni->SetLoop(!FTurbulence);
    if (FTurbulence) FAni->SetAutoReverse(false);
    FAni->Start();
}

// Runs whenever a tween run ends, a stop where it stands included: the next gust from the present
// angle to a random one within the limits.
void TXQObjSkew::TurbulentLeg()
{
    // Zero ends the chain of legs. SetDuration stores it before stopping the tween, so the
    // OnFinish of that stop starts nothing new.
    if (FDuration == 0) return;
    FAni->SetStartValue(FCurrent);
    // With limits -10 and 10, a draw of 0.25 gives -10 + 0.25 * 20 = -5.
    FAni->SetStopValue(float(FMin + Random() * (double(FMax) - FMin)));
    // Of the numbers 0 to 99, the 15 multiples of 7 (0, 7 .. 98) turn auto-reverse off for this
    // leg.
    FAni->SetAutoReverse(Random(100) % 7 != 0);
    // For a duration of 30, a draw of 0.2 gives 15 + 6 = 21 frames, and 0.8 gives 39, which the
    // next line cuts to 30. That cut also wins over the minimum of 5: with a duration of 3 the leg
    // takes 3.
    const int length = std::max(5, RoundInt(FDuration / 2.0 + Random() * FDuration));
    FAni->SetDuration(uint32_t(std::min(length, FDuration)));
    FAni->Start();
}

// ---------------------------------------------------------------------------------------------
// Setters

void TXQObjSkew::UpdateLocalRect() { FLocalRect = RotatedSkewedBounds(*this, 0, true, Vertical(), FCurrent, FCenterPos); }

void TXQObjSkew::SetCurrentSkew(float Value)
{
    Value = ClampAngle(Value);
    if (Value == FCurrent) return;
    FCurrent = Value;
    UpdateLocalRect();
}

// Raises the present angle when it lies below the new limit: 0 becomes 5 for a minimum of 5. A
// running tween keeps its old limits until StartSway or TurbulentLeg sets them again.
void TXQObjSkew::SetMinSkew(float Value)
{
    FMin = ClampAngle(Value);
    if (FCurrent < FMin) SetCurrentSkew(FMin);
}

void TXQObjSkew::SetMaxSkew(float Value)
{
    FMax = ClampAngle(Value);
    if (FCurrent > FMax) SetCurrentSkew(FMax);
}

void TXQObjSkew::SetSkewCenter(float Value)
{
    Value = std::clamp(Value, 0.0f, 1.0f);
    if (Value == FCenter) return;
    FCenter = Value;
    // A vertical shear fixes a column, so the value becomes x; a horizontal one fixes a row, so it
    // becomes y. The other axis rests at 0.5: 0.3 gives (0.3, 0.5) or (0.5, 0.3).
    FCenterPos = Vertical() ? QPointF(Value, 0.5) : QPointF(0.5, Value);
    UpdateLocalRect();
}

void TXQObjSkew::SetCenterX(float Value)
{
    FCenterPos.setX(std::clamp(Value, 0.0f, 1.0f));
    if (FOrient == 1)
        FCenter = float(FCenterPos.x());
    else
        FCenterPos.setX(0.5);
    UpdateLocalRect();
}

void TXQObjSkew::SetCenterY(float Value)
{
    FCenterPos.setY(std::clamp(Value, 0.0f, 1.0f));
    if (FOrient == 0)
        FCenter = float(FCenterPos.y());
    else
        FCenterPos.setY(0.5);
    UpdateLocalRect();
}

void TXQObjSkew::SetOrientation(uint16_t Value)
{
    if (Value == FOrient) return;
    FOrient = Value;
    UpdateLocalRect();
}

// While the tween runs, a new non-zero duration is only stored and counts from the next StartSway
// or TurbulentLeg. Without a parent nothing is started or stopped.
void TXQObjSkew::SetDuration(int Value)
{
    FDuration = std::max(Value, 0);
    if (!FParent) return;
    if (FDuration == 0)
        FAni->StopAtCurrent();
    else if (!FAni->Running() && FEnabled && FActive)
        StartSway();
}

void TXQObjSkew::SetActive(bool Value)
{
    if (Value == FActive) return;
    FActive = Value;
    if (!FParent) return;
    if (Value)
        StartSway();
    else
        FAni->StopAtCurrent();
}

// ---------------------------------------------------------------------------------------------
// Stored and scripted forms

QString TXQObjSkew::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    AppendStepLines(out);
    AppendRegionLine(out);
    AddPropLine(out, "Return", PropBoolToText(FReturn));
    // Orient has to precede Center: SetPropText passes Center to SetSkewCenter, which picks x or y
    // by the orientation read so far.
    AddPropLine(out, "Orient", QString::number(FOrient));
    AddPropLine(out, "Center", PropFloatToText(FCenter));
    AddPropLine(out, "Duration", QString::number(FDuration));
    AddPropLine(out, "AutoReverse", PropBoolToText(FAni->AutoReverse()));
    AddPropLine(out, "AniType", QString::number(FAni->AnimationTypeIndex()));
    AddPropLine(out, "Interpolation", QString::number(FAni->InterpolationIndex()));
    AddPropLine(out, "Min", PropFloatToText(FMin));
    AddPropLine(out, "Max", PropFloatToText(FMax));
    AddPropLine(out, "Current", PropFloatToText(FCurrent));
    AddPropLine(out, "Turbulent", PropBoolToText(FTurbulence));
    return out;
}

void TXQObjSkew::SetPropText(const QString& Key, const QString& Value)
{
    if (ReadMoveKey(Key, Value)) return;
    if (Key == u"Return")
        FReturn = PropTextToBool(Value);
    else if (Key == u"Orient")
        FOrient = uint16_t(PropTextToInt(Value, 0));
    else if (Key == u"Center")
        SetSkewCenter(float(PropTextToFloat(Value, 0)));
    else if (Key == u"Duration")
        SetDuration(PropTextToInt(Value, 10));
    else if (Key == u"AutoReverse")
        FAni->SetAutoReverse(PropTextToBool(Value));
    else if (Key == u"AniType")
        FAni->SetAnimationTypeIndex(PropTextToInt(Value, 0));
    else if (Key == u"Interpolation")
        FAni->SetInterpolationIndex(PropTextToInt(Value, 0));
    else if (Key == u"Min")
        FMin = float(PropTextToFloat(Value, 0));
    else if (Key == u"Max")
        FMax = float(PropTextToFloat(Value, 0));
    else if (Key == u"Current")
        FCurrent = float(PropTextToFloat(Value, 0));
    else if (Key == u"Turbulent")
        FTurbulence = PropTextToBool(Value);
    else
        TXQObjBase::SetPropText(Key, Value);
    // Several keys write their field directly, so the bounds are refreshed here for them; the
    // movement keys have already returned.
    UpdateLocalRect();
}

void TXQObjSkew::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    const float v = float(IValue);
    switch (pn) {
    case pnReturn: FReturn = IValue != 0; break;
    case pnMax: SetMaxSkew(v); break;
    case pnCenterPos: SetSkewCenter(v); break;
    case pnTurbulence: FTurbulence = IValue != 0; break;
    case pnMin: SetMinSkew(v); break;
    case pnOrientation: FOrient = uint16_t(RoundInt(IValue)); break;
    case pnSkew: SetCurrentSkew(v); break;
    case pnDuration: SetDuration(RoundInt(IValue)); break;
    case pnAutoReverse: FAni->SetAutoReverse(IValue != 0); break;
    case pnAnimationType: FAni->SetAnimationTypeIndex(RoundInt(IValue)); break;
    case pnInterpolation: FAni->SetInterpolationIndex(RoundInt(IValue)); break;
    case pnCenterX: SetCenterX(v); break;
    case pnCenterY: SetCenterY(v); break;
    default:
        if (!SetMoveValue(pn, IValue)) TXQObjBase::SetValue(pn, IValue, SValue, ObjValue);
        break;
    }
}

uint8_t TXQObjSkew::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    switch (pn) {
    case pnReturn: Value = FReturn ? 1 : 0; break;
    case pnMax: Value = FMax; break;
    case pnCenterPos: Value = FCenter; break;
    case pnTurbulence: Value = FTurbulence ? 1 : 0; break;
    case pnMin: Value = FMin; break;
    case pnOrientation: Value = FOrient; break;
    case pnSkew: Value = FCurrent; break;
    case pnDuration: Value = FDuration; break;
    case pnAutoReverse: Value = FAni->AutoReverse() ? 1 : 0; break;
    case pnAnimationType: Value = FAni->AnimationTypeIndex(); break;
    case pnInterpolation: Value = FAni->InterpolationIndex(); break;
    case pnCenterX: Value = FCenterPos.x(); break;
    case pnCenterY: Value = FCenterPos.y(); break;
    default:
        // An id the movement does not know goes to the base, which then decides the kind of value
        // itself.
        if (!GetMoveValue(pn, Value)) return TXQObjBase::GetValue(pn, Value, SValue, retObj);
        break;
    }
    SValue.clear();
    return vkNumber;
}

void TXQObjSkew::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    for (uint16_t id = effectprop::pnDX; id <= 25; ++id) AddPropertyToList(List, id);
    for (uint16_t id : {uint16_t(pnReturn), uint16_t(pnLineIncreasement), uint16_t(pnMax), uint16_t(pnMin),
                        uint16_t(pnCenterPos), uint16_t(pnTurbulence), uint16_t(pnAngle)})
        AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// Play cycle

void TXQObjSkew::BeforePlay()
{
    TXQObjBase::BeforePlay();
    if (FActive) StartSway();
}

void TXQObjSkew::Action(TXQDibContext* /*ADib*/)
{
    if (!FEnabled) return;
    // Fetched even while the object is inactive. As long as there is no picture, the object
    // neither moves nor sways.
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (!FActive) return;
    if (FDib) {
        const float oldX = Fx, oldY = Fy;
        if (FPathMoving) {
            PathStep();
        } else {
            Fx += FDx;
            Fy += FDy;
            // The test follows the step, and turning back does not pull the object inside: in a
            // region 0 .. 100, x 98 with a step of 5 becomes 103, FDx turns to -5 and the next
            // frame is back at 98. Without FReturn x becomes 0 at once.
            if (FRegion.left() > Fx || Fx > FRegion.right()) {
                if (FReturn)
                    FDx = -FDx;
                else
                    Fx = float(FRegion.left());
            }
            if (FRegion.top() > Fy || Fy > FRegion.bottom()) {
                if (FReturn)
                    FDy = -FDy;
                else
                    Fy = float(FRegion.top());
            }
        }
        // One tick a frame, so the duration counts only frames in which the object is active and
        // has a picture.
        if (FAni->Running()) FAni->ProcessTick(0, 1);
        Moved(oldX, oldY, Fx, Fy);
    }
    FParentSetPos = false;
}

// ---------------------------------------------------------------------------------------------
// Drawing and hit tests

void TXQObjSkew::Draw(TXQDibContext* ADib)
{
    if (!FEnabled || !FDib || !ADib) return;
    const uint16_t opacity = uint16_t(std::clamp<int>(FTrans, 0, 100));
    // The fixed line goes from a fraction to pixels: 0.5 on a width of 200 gives column 100. The
    // angle is passed as the height part for a vertical shear, as the width part for a horizontal
    // one.
    if (Vertical())
        ADib->DrawSkew(FDib, QPointF(Fx, Fy), QPointF(FCenterPos.x() * FWidth, 0), QSizeF(0, FCurrent), opacity);
    else
        ADib->DrawSkew(FDib, QPointF(Fx, Fy), QPointF(0, FCenterPos.y() * FHeight), QSizeF(FCurrent, 0), opacity);
}

QPointF TXQObjSkew::AbsolutePoint(float X, float Y) const
{
    return SceneToLocalRotatedSkewed(X, Y, *this, 0, true, Vertical(), FCurrent, FCenterPos);
}

bool TXQObjSkew::PtInObject(float X, float Y)
{
    if (!FDib) return false;
    // The point is taken back through the shear first, so the size and alpha tests below run on
    // the picture's own pixels.
    const QPointF local = AbsolutePoint(X, Y);
    const int x = RoundInt(local.x()), y = RoundInt(local.y());
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return false;
    QPoint des;
    if (!FDib->PosInFrame(QPoint(x, y), -1, 0, false, 1, 1, des)) return false;
    return FDib->AlphaAt(des.x(), des.y()) != 0;
}

// Takes a point relative to the object's position; adding Fx and Fy gives the scene point
// PtInObject expects.
bool TXQObjSkew::IsSolidAt(float X, float Y) { return PtInObject(X + Fx, Y + Fy); }

// ---------------------------------------------------------------------------------------------

void RegisterSkewObject()
{
    RegisterSceneObjectKind(TXQObjSkew::SkewStyle, SceneObjectKindOf<TXQObjSkew>("TXQObjSkew", true));
}

} // namespace pimoli
