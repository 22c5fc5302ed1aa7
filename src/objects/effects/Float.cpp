// The float object: its frame step with bouncing and push-outs, stored and scripted forms,
// drawing and hit tests.
#include "objects/effects/Float.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scene/Transforms.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pimoli {

using namespace spriteprop;

namespace {

// Moves, draws and hit-tests a picture, or one frame of a sheet, that drifts across the scene in
// steps. Action is the frame step: it counts FCount down, then shifts Fx and Fy or follows a path,
// and hands the old and new position to Moved. Hits arrive in CollideAction, which turns the step
// round and, for an object hit, starts a push-out that takes over the following Action calls until
// it has run its steps. StartPushOut and StopPushOut switch FCollide together with the push-out
// fields, so both must stay paired. A zero scale on either axis stops stepping, drawing and hit
// tests alike.
int16_t ToInt16(int Value)
{
    // Saturates before narrowing, because a bare cast would wrap: 40000 becomes 32767 here instead
    // of -25536.
    return int16_t(std::clamp<int>(Value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

} // namespace

TXQObjFloat::TXQObjFloat() : TXQEffectMover(QRectF(), 0.0f)
{
    FStyle = FloatStyle;
    macroUserName.clear(); // the float raises no frame changes
    UpdateLocalRect();
}

std::unique_ptr<TXQObjBase> TXQObjFloat::NewInstance() const { return std::make_unique<TXQObjFloat>(); }

void TXQObjFloat::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    // Another kind of object gives null here and hands over its base fields alone. From a float
    // the settings are taken, but not a running push-out or the countdown: with FCount at 0 the
    // copy moves on the first step that reaches the counter.
    const auto* src = dynamic_cast<const TXQObjFloat*>(AObj);
    if (!src || src == this) return;
    FSourceFrame = src->FSourceFrame;
    CopyMoveFrom(src);
    FFlip = src->FFlip;
    FEnableFlipX = src->FEnableFlipX;
    FEnableFlipY = src->FEnableFlipY;
    FSpeed = src->FSpeed;
    CopyTransformFrom(src);
    FEnableBouncing = src->FEnableBouncing;
    FBouncing = false;
    FBouncingDis = QPointF();
    FBouncingCount = 0;
    FCount = 0;
    UpdateSizeFromPicture();
    UpdateLocalRect();
}

bool TXQObjFloat::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    // SetPropText stores SourceFrame without touching the size, so the size is matched to the
    // picture once the record is in. This also runs when the read failed; the result still reports
    // the failure.
    UpdateSizeFromPicture();
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Size, bounds and setters

void TXQObjFloat::UpdateSizeFromPicture()
{
    if (!FDib || FDib->FrameCount() < 1) return;
    // SourceFrame counts from 1 while the frame list counts from 0, so SourceFrame 3 looks up
    // entry 2. Zero, a negative number or a frame without an entry falls back to the whole
    // picture.
    const TDexFrameItem* item = FSourceFrame >= 1 ? FDib->GetFrameInfo(FSourceFrame - 1) : nullptr;
    if (item) {
        FWidth = item->OriginSize.width();
        FHeight = item->OriginSize.height();
    } else {
        FWidth = FDib->Width();
        FHeight = FDib->Height();
    }
}

void TXQObjFloat::UpdateLocalRect()
{
    if (Scaled())
        FLocalRect = ScaledRotatedBounds(*this, FCenterPos, FAngle, FScaleX, FScaleY);
    else
        FLocalRect = QRectF(QPointF(Fx, Fy), QPointF(0, 0));
}

void TXQObjFloat::SetDibObject(TDibObject* Value)
{
    TXQObjBase::SetDibObject(Value);
    UpdateSizeFromPicture();
}

void TXQObjFloat::SetSourceFrame(int Value)
{
    if (Value == FSourceFrame || Value < 0) return;
    // The upper limit can be checked only once there is a picture; before that, any number from 0
    // up is kept. Zero is valid and selects the whole picture.
    if (FDib && Value > FDib->FrameCount()) return;
    FSourceFrame = Value;
    UpdateSizeFromPicture();
    UpdateLocalRect();
}

void TXQObjFloat::SetDy(float Value)
{
    if (Value == FDy) return;
    FDy = Value;
    UpdateLocalRect();
}

// The lower bound keeps the countdown meaningful: 0 becomes 1, a move on every step, and 40000
// becomes 32767.
void TXQObjFloat::SetSpeed(int Value) { FSpeed = Value <= 0 ? int16_t(1) : ToInt16(Value); }

// ---------------------------------------------------------------------------------------------
// Stored and scripted forms

QString TXQObjFloat::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    AddPropLine(out, "AlphaSens", PropBoolToText(FAlphaSensitive));
    AppendStepLines(out);
    AppendRegionLine(out);
    AddPropLine(out, "Flip", PropBoolToText(FFlip));
    AddPropLine(out, "EnableFlipX", PropBoolToText(FEnableFlipX));
    AddPropLine(out, "EnableFlipY", PropBoolToText(FEnableFlipY));
    AddPropLine(out, "Speed", QString::number(FSpeed));
    AppendTransformLines(out);
    AddPropLine(out, "Bouncing", PropBoolToText(FEnableBouncing));
    AddPropLine(out, "SourceFrame", QString::number(FSourceFrame));
    return out;
}

void TXQObjFloat::SetPropText(const QString& Key, const QString& Value)
{
    // The shared movement, transform and flip keys are tried first; each reader returns true when
    // it has taken the key. What is left over at the end goes to the base class.
    if (ReadMoveKey(Key, Value) || ReadTransformKey(Key, Value)
        || ReadFlipKey(Key, Value, FFlip, FEnableFlipX, FEnableFlipY))
        return;
    if (Key == u"Speed")
        FSpeed = ToInt16(PropTextToInt(Value, 1));
    else if (Key == u"Bouncing")
        FEnableBouncing = PropTextToBool(Value);
    else if (Key == u"SourceFrame")
        FSourceFrame = PropTextToInt(Value, -1);
    else
        TXQObjBase::SetPropText(Key, Value);
}

void TXQObjFloat::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    const bool on = IValue != 0;
    switch (pn) {
    // Caught before SetMoveValue so that the change goes through SetDy, which also refreshes the
    // bounds.
    case pnDY: SetDy(float(IValue)); break;
    case pnFlip: FFlip = on; break;
    case pnEnableFlipX: FEnableFlipX = on; break;
    case pnEnableFlipY: FEnableFlipY = on; break;
    case pnSpeed: SetSpeed(RoundInt(IValue)); break;
    case pnBouncing: FEnableBouncing = on; break;
    case pnSourceFrame: SetSourceFrame(RoundInt(IValue)); break;
    default:
        // Ids that are neither the float's own nor movement ids go on to the scaled object.
        if (!SetMoveValue(pn, IValue)) TXQScaledObject::SetValue(pn, IValue, SValue, ObjValue);
        break;
    }
}

uint8_t TXQObjFloat::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    switch (pn) {
    case pnFlip: Value = FFlip; break;
    case pnEnableFlipX: Value = FEnableFlipX; break;
    case pnEnableFlipY: Value = FEnableFlipY; break;
    case pnSpeed: Value = FSpeed; break;
    case pnBouncing: Value = FEnableBouncing; break;
    case pnSourceFrame: Value = FSourceFrame; break;
    default:
        if (!GetMoveValue(pn, Value)) return TXQScaledObject::GetValue(pn, Value, SValue, retObj);
        break;
    }
    SValue.clear();
    return vkNumber;
}

void TXQObjFloat::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    for (uint16_t id : {pnDX, pnDY, pnRegionLeft, pnRegionTop, pnRegionRight, pnRegionBottom, pnFlip, pnEnableFlipX,
                        pnEnableFlipY, pnSpeed, pnAngle, pnScaleX, pnScaleY, pnProportional, pnCenterX, pnCenterY,
                        pnBouncing, pnSourceFrame, pnAlphaSensitive})
        AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// Play cycle

void TXQObjFloat::BeforePlay()
{
    TXQObjBase::BeforePlay();
    UpdateLocalRect();
    // A slide left over from an earlier run would otherwise continue and keep collisions switched
    // off.
    StopPushOut();
    if (FTransformChildren) {
        UpdateChildCenters();
        TransformChildren();
    }
}

// Splits the way to (TX, TY) into PushOutSteps equal parts. From x 240 to 250 that is 1 a step for
// 10 steps. Collisions are off meanwhile, so that the object being left is not hit again. A second
// call replaces the distance and restarts the count.
void TXQObjFloat::StartPushOut(float TX, float TY)
{
    FBouncingDis = QPointF((double(TX) - Fx) / PushOutSteps, (double(TY) - Fy) / PushOutSteps);
    FBouncingCount = 0;
    FCollide = false;
    FBouncing = true;
}

void TXQObjFloat::PushOutStep()
{
    SetPosition(float(Fx + FBouncingDis.x()), float(Fy + FBouncingDis.y()));
    // The count rises after the move, so the tenth step still moves and then ends the slide.
    if (++FBouncingCount >= PushOutSteps) StopPushOut();
}

void TXQObjFloat::StopPushOut()
{
    // Collisions were switched off for the slide; an abandoned slide must not keep them off.
    if (FBouncing) FCollide = true;
    FBouncing = false;
    FBouncingDis = QPointF();
    FBouncingCount = 0;
}

void TXQObjFloat::Action(TXQDibContext* /*ADib*/)
{
    if (!Scaled()) return;
    // A float that is switched off during a slide drops it here, which gives it its collisions
    // back. The pending parent flag goes too, so it cannot swallow a step later.
    if (!FEnabled || !FActive) {
        StopPushOut();
        FParentSetPos = false;
        return;
    }
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (!FDib) return;
    // When the parent has placed the object, its own movement is skipped for this one step. The
    // countdown and a running push-out stand still as well.
    if (FParentSetPos) {
        FParentSetPos = false;
        return;
    }
    if (FBouncing) {
        PushOutStep();
        return;
    }
    FCount = int16_t(std::max(FCount - 1, -32768)); // held, not wrapped
    // With Speed 3 the counter is set to 3 after a move and reads 2, 1, 0 on the next steps, so
    // the third one moves.
    if (FCount > 0) return;
    const float oldX = Fx, oldY = Fy;
    FHasCollided = false;
    if (FPathMoving) {
        PathStep();
    } else {
        Fx += FDx;
        Fy += FDy;
        // The region is tested after the shift, so a hit is judged, and corrected, at the new
        // position.
        HitRegion();
    }
    FCount = FSpeed;
    // Comes last so that it is given the position after any correction by CollideAction.
    Moved(oldX, oldY, Fx, Fy);
    if (FTransformChildren) ChangeFlipChildren();
}

void TXQObjFloat::CollideAction(TXQObjBase* Obj, TCollideEdges Edges)
{
    using E = TCollideEdge;
    FHasCollided = true;
    DoCollide(Obj, Edges);
    // Tested after DoCollide, so changes made during that call count. A float that is off or has
    // no step of its own reports the hit but does not react, and its collided mark is taken back.
    if (!FEnabled || !FActive || (FDx == 0 && FDy == 0)) {
        FHasCollided = false;
        UpdateLocalRect();
        return;
    }
    if (FEnableBouncing) {
        const bool left = Edges.Contains(E::ceLeft);
        if (left || Edges.Contains(E::ceRight)) {
            FDx = -FDx;
            if (FFlip && FEnableFlipX) FFlipX = int16_t(-FFlipX);
            // The target lies flush against the object: its right side for a left hit, or one own
            // width before it for a right hit. An object at 200 that is 50 wide sends a left hit
            // to 250. A region edge comes without an object and needs no slide.
            if (Obj) StartPushOut(left ? Obj->XPos() + float(Obj->Width()) : Obj->XPos() - float(FWidth), Fy);
        }
        const bool top = Edges.Contains(E::ceTop);
        if (top || Edges.Contains(E::ceBottom)) {
            FDy = -FDy;
            if (FFlip && FEnableFlipY) FFlipY = int16_t(-FFlipY);
            if (Obj) StartPushOut(Fx, top ? Obj->YPos() + float(Obj->Height()) : Obj->YPos() - float(FHeight));
        }
    }
    // An empty region means no limits. Otherwise a position outside is set one step inside the
    // edge: with a right edge of 640 and DX 5, x 642 becomes 635. The top left corner is compared,
    // not the picture's far side.
    if (FRegion.width() > 0 && FRegion.height() > 0) {
        if (FRegion.left() > Fx) Fx = float(FRegion.left() + std::fabs(FDx));
        if (Fx > FRegion.right()) Fx = float(FRegion.right() - std::fabs(FDx));
        if (FRegion.top() > Fy) Fy = float(FRegion.top() + std::fabs(FDy));
        if (Fy > FRegion.bottom()) Fy = float(FRegion.bottom() - std::fabs(FDy));
    }
    UpdateLocalRect();
}

// ---------------------------------------------------------------------------------------------
// Drawing and hit tests

void TXQObjFloat::Draw(TXQDibContext* ADib)
{
    if (!FEnabled || !Scaled()) return;
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (!ADib || !FDib || FDib->IsEmpty()) return;
    // Clamped before the cast, since a negative value would turn into a huge unsigned opacity.
    const uint16_t opacity = uint16_t(std::clamp<int>(FTrans, 0, 100));
    const QPointF flip(FFlipX, FFlipY);
    if (FSourceFrame <= 0 || FSourceFrame > FDib->FrameCount()) {
        if (FOriginY > FDib->Height() - 1 || FOriginX > FDib->Width() - 1) return;
        FOriginX = std::max(FOriginX, 0);
        FOriginY = std::max(FOriginY, 0);
        ADib->DrawScaleRotate(FDib, Fx, Fy, FScaleX, FScaleY, FAngle, flip, FCenterPos, opacity);
    } else {
        ADib->DrawFrameScaleRotate(FDib, FSourceFrame - 1, Fx, Fy, FScaleX, FScaleY, FAngle, FCenterPos, opacity, flip);
    }
}

bool TXQObjFloat::PtInObject(float X, float Y)
{
    if (!FDib || !Scaled()) return false;
    const int frames = FDib->FrameCount();
    // Without a frame list the whole picture (-1); otherwise the frame shown, else the first one.
    const int frame = frames == 0 ? -1 : FSourceFrame >= 1 && FSourceFrame <= frames ? FSourceFrame - 1 : 0;
    return HitsFrame(X, Y, frame, 1);
}

// Takes a point relative to the object's position: (5, 5) on a float at (100, 40) tests the scene
// point (105, 45).
bool TXQObjFloat::IsSolidAt(float X, float Y) { return PtInObject(X + Fx, Y + Fy); }

// ---------------------------------------------------------------------------------------------

void RegisterFloatObject()
{
    RegisterSceneObjectKind(TXQObjFloat::FloatStyle, SceneObjectKindOf<TXQObjFloat>("TXQObjFloat", true));
}

} // namespace pimoli
