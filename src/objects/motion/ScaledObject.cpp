// Scaled and rotated frame objects: transform setters, local bounds, hit tests, stored forms.
#include "objects/motion/ScaledObject.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scene/Transforms.h"

#include <algorithm>
#include <cmath>

namespace pimoli {

using namespace spriteprop;

// Keeps the angle, scale and centre of a picture object and applies them to its bounds, drawing
// and hit tests. A setter stores its value, passes the change to the children when
// FTransformChildren is on, and then refreshes FLocalRect; angle and scale changes finish with
// DoTransform. Hit tests carry a scene point backwards through the same fields that drawing uses
// forwards. Reading stored text and copying from another object write the fields directly, so
// their caller must run UpdateLocalRect afterwards.
void AppendPropLine(QString& Out, const char* Key, const QString& Value)
{
    Out += QLatin1String(Key);
    Out += QLatin1Char(':');
    Out += Value;
    Out += QLatin1Char('\r');
}

// ---------------------------------------------------------------------------------------------
// Transform

void TXQScaledObject::SetAngle(float Value)
{
    if (Value == FAngle) return;
    // The angle is kept as given, without wrapping. A full turn of 360 is therefore not the
    // untransformed case: UpdateLocalRect and DrawSheetFrame compare with exactly 0.
    FAngle = Value;
    if (FTransformChildren) TransformChildren();
    UpdateLocalRect();
    DoTransform();
}

void TXQScaledObject::SetScaleX(float Value)
{
    // FMinScale must not be above 5, or std::clamp has no defined result. A request for 9 is
    // stored as 5.
    Value = std::clamp(Value, FMinScale, 5.0f);
    // With FProportional on, the other axis has to match too before the call counts as unchanged.
    // With X at 2 and Y at 1, setting X to 2 still goes on and brings Y to 2.
    if (Value == FScaleX && (!FProportional || Value == FScaleY)) return;
    FScaleX = Value;
    if (FProportional) FScaleY = Value;
    ScaleChanged();
}

void TXQScaledObject::SetScaleY(float Value)
{
    Value = std::clamp(Value, FMinScale, 5.0f);
    if (Value == FScaleY && (!FProportional || Value == FScaleX)) return;
    FScaleY = Value;
    if (FProportional) FScaleX = Value;
    ScaleChanged();
}

// Runs after both axes are stored, so a proportional change updates children and bounds once, with
// the final pair of scales.
void TXQScaledObject::ScaleChanged()
{
    if (FTransformChildren) TransformChildren();
    UpdateLocalRect();
    DoTransform();
}

void TXQScaledObject::SetCenterX(float Value)
{
    FCenterPos.setX(Value);
    // Comes before UpdateLocalRect because a sprite's override of UpdateChildCenters also
    // refreshes the object's size, which the bounds depend on.
    if (FTransformChildren) UpdateChildCenters();
    UpdateLocalRect();
}

void TXQScaledObject::SetCenterY(float Value)
{
    FCenterPos.setY(Value);
    if (FTransformChildren) UpdateChildCenters();
    UpdateLocalRect();
}

QPointF TXQScaledObject::AbsolutePoint(float X, float Y) const
{
    return SceneToLocalScaledRotated(X, Y, *this, FCenterPos, FAngle, FScaleX, FScaleY);
}

// FLocalRect is derived from position, size, angle, scale and centre. Code that writes those
// fields directly must call this afterwards, once the size is final.
void TXQScaledObject::UpdateLocalRect()
{
    // Unturned and unscaled, the bounds are the object's own rectangle, mirrored or not.
    if (FAngle == 0 && FScaleX == 1 && FScaleY == 1)
        FLocalRect = ObjRect();
    else
        FLocalRect = ScaledRotatedBounds(*this, FCenterPos, FAngle, FScaleX, FScaleY);
}

bool TXQScaledObject::HitsFrame(float X, float Y, int FrameIndex, int MaxFrames) const
{
    if (!FDib) return false;
    const QPointF local = AbsolutePoint(X, Y);
    const int x = RoundInt(local.x()), y = RoundInt(local.y());
    // The far edges are exclusive: with FWidth 32, column 31 is inside and column 32 is a miss.
    // FWidth and FHeight are the unscaled size, since the point has already been taken back to
    // local coordinates.
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return false;
    if (!FAlphaSensitive) return true;
    // The mirroring is undone above already.
    QPoint des;
    if (!FDib->PosInFrame(QPoint(x, y), FrameIndex, MaxFrames, false, 1, 1, des)) return false;
    // A pixel with the slightest alpha counts as a hit. The object's own opacity, FTrans, plays no
    // part, so an object faded to 0 can still be hit.
    return FDib->AlphaAt(des.x(), des.y()) != 0;
}

void TXQScaledObject::DrawSheetFrame(TXQDibContext* ADib, int FrameIndex) const
{
    // Clamped while still a signed int; cast directly, -1 would turn into 65535.
    const uint16_t opacity = uint16_t(std::clamp<int>(FTrans, 0, 100));
    const QPointF flip(FFlipX, FFlipY);
    // Untransformed, the frame's pixels go straight onto the page: the same picture without the
    // cost of resampling.
    if (FAngle == 0 && FScaleX == 1 && FScaleY == 1)
        ADib->DrawFrame(FDib, QPointF(Fx, Fy), FrameIndex, flip, opacity);
    else
        ADib->DrawFrameScaleRotate(FDib, FrameIndex, Fx, Fy, FScaleX, FScaleY, FAngle, FCenterPos, opacity, flip);
}

void TXQScaledObject::FrameChanged(int OldFrame, int NewFrame)
{
    if (macroOnUser) {
        // The event values must be in the parent before the macro runs, because the macro reads
        // them as it executes. Without a parent the macro still runs, but no values are set.
        if (FParent) {
            FParent->SetEventValue1(OldFrame);
            FParent->SetEventValue2(NewFrame);
        }
        RunEventMacro(macroOnUser.get(), 17);
    }
    if (FParent) FParent->NeedDrawNow = true;
}

// ---------------------------------------------------------------------------------------------
// Stored and scripted forms

bool TXQScaledObject::ReadTransformKey(const QString& Key, const QString& Value)
{
    // Values go straight into the fields: no scale limits, no coupling of the axes, no update of
    // children or bounds. A stored ScaleX of 8 stays 8, although the setter would hold it at 5.
    if (Key == u"AlphaSens")
        FAlphaSensitive = PropTextToBool(Value);
    else if (Key == u"Angle")
        FAngle = float(PropTextToFloat(Value, 0));
    else if (Key == u"ScaleX")
        FScaleX = float(PropTextToFloat(Value, 1));
    else if (Key == u"ScaleY")
        FScaleY = float(PropTextToFloat(Value, 1));
    else if (Key == u"Proportional")
        FProportional = PropTextToBool(Value);
    else if (Key == u"TransChilds")
        FTransformChildren = PropTextToBool(Value);
    else if (Key == u"CenterX")
        FCenterPos.setX(PropTextToFloat(Value, 0.5));
    else if (Key == u"CenterY")
        FCenterPos.setY(PropTextToFloat(Value, 0.5));
    else
        return false;
    return true;
}

void TXQScaledObject::AppendTransformLines(QString& Out) const
{
    AppendPropLine(Out, "Angle", PropFloatToText(FAngle));
    AppendPropLine(Out, "ScaleX", PropFloatToText(FScaleX));
    AppendPropLine(Out, "ScaleY", PropFloatToText(FScaleY));
    AppendPropLine(Out, "Proportional", PropBoolToText(FProportional));
    AppendPropLine(Out, "TransChilds", PropBoolToText(FTransformChildren));
    AppendPropLine(Out, "CenterX", PropFloatToText(FCenterPos.x()));
    AppendPropLine(Out, "CenterY", PropFloatToText(FCenterPos.y()));
}

// FMinScale is not copied, so the target keeps its own lower limit, and FLocalRect still describes
// the old transform until the caller updates it.
void TXQScaledObject::CopyTransformFrom(const TXQScaledObject* Src)
{
    FAlphaSensitive = Src->FAlphaSensitive;
    FAngle = Src->FAngle;
    FCenterPos = Src->FCenterPos;
    FScaleX = Src->FScaleX;
    FScaleY = Src->FScaleY;
    FProportional = Src->FProportional;
    FTransformChildren = Src->FTransformChildren;
}

void TXQScaledObject::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    case pnAngle: SetAngle(float(IValue)); break;
    case pnScaleX: SetScaleX(float(IValue)); break;
    case pnScaleY: SetScaleY(float(IValue)); break;
    case pnCenterX: SetCenterX(float(IValue)); break;
    case pnCenterY: SetCenterY(float(IValue)); break;
    // Only the flag changes here. Unequal scales stay unequal until the next SetScaleX or
    // SetScaleY call brings them together.
    case pnProportional: FProportional = IValue != 0; break;
    case pnAlphaSensitive: FAlphaSensitive = IValue != 0; break;
    case pnTransChilds: FTransformChildren = IValue != 0; break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQScaledObject::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    switch (pn) {
    case pnAngle: Value = FAngle; break;
    case pnScaleX: Value = FScaleX; break;
    case pnScaleY: Value = FScaleY; break;
    case pnCenterX: Value = FCenterPos.x(); break;
    case pnCenterY: Value = FCenterPos.y(); break;
    case pnProportional: Value = FProportional; break;
    case pnAlphaSensitive: Value = FAlphaSensitive; break;
    case pnTransChilds: Value = FTransformChildren; break;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    // Cleared so that text left in the caller's string is not taken for part of a numeric result.
    SValue.clear();
    return vkNumber;
}

} // namespace pimoli
