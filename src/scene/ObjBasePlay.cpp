// The scene object's play cycle: start of play, drawing, the property animations and path walking.
#include "scene/ObjBase.h"
#include "scene/ObjBaseInternal.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Animator.h"
#include "scene/Scene.h"

#include <algorithm>

namespace pimoli {

using namespace objbase;

// ---------------------------------------------------------------------------------------------
// Play cycle, animations and path

QPointF TXQObjBase::ScrollOffset() const
{
    // Path points are stored without the parent's scroll position; adding this offset turns them
    // into object positions. A locked object does not scroll, so its offset is zero.
    if (FLocked || !FParent) return QPointF(0, 0);
    return QPointF(FParent->PositionX(), FParent->PositionY());
}

TXQObjBase* TXQObjBase::CollideObj() const { return Resolve(FWillCollideObj); }

void TXQObjBase::ResolveCollideObj()
{
    // While designing, or with no name set, the earlier FWillCollideObj is left as it was.
    if (!FWillCollideObjName.isEmpty() && FParent && !FParent->Designing)
        FWillCollideObj = FParent->GetObjectName(FWillCollideObjName);
}

void TXQObjBase::BeforePlay()
{
    AnalyzeMacros();
    ResolveCollideObj();
    for (size_t i = 0; i < FAnimations.size(); ++i) FAnimations[i]->BeforePlay();
    // Recorded last, so a move made while the animations prepare is already part of the start
    // position.
    FOrgPos = QPointF(Fx, Fy);
}

void TXQObjBase::Draw(TXQDibContext* ADib)
{
    if (FDib && FWidth > 0 && FHeight > 0) DrawImage(ADib);
}

void TXQObjBase::DrawImage(TXQDibContext* ADib)
{
    if (!ADib || !FDib || FDib->IsEmpty()) return;
    // A negative FTrans is drawn as 0; cast directly, -1 would become 65535.
    ADib->DrawDib(FDib, QPointF(Fx, Fy), QPointF(FOriginX, FOriginY), QSizeF(FWidth, FHeight),
                  QPointF(FFlipX, FFlipY), uint16_t(std::max<int16_t>(FTrans, 0)));
}

void TXQObjBase::AutoAnimations()
{
    for (size_t i = 0; i < FAnimations.size(); ++i) FAnimations[i]->Action();
}

TXQAnimator* TXQObjBase::AnimationOfName(const QString& AName) const
{
    // The first match wins, so a later animator with the same name cannot be reached by name.
    for (const auto& animator : FAnimations)
        if (MacroSameText(animator->FAniName, AName)) return animator.get();
    return nullptr;
}

TXQAnimator* TXQObjBase::AddAnimation()
{
    // The list owns the animator; the returned pointer is good until RemoveAnimation or
    // ClearAnimations drops it.
    FAnimations.push_back(std::make_unique<TXQAnimator>(this));
    return FAnimations.back().get();
}

bool TXQObjBase::AddAnimationFromText(const QString& AText)
{
    FAnimations.push_back(TXQAnimator::CreateFromDataText(this, AText));
    return true;
}

bool TXQObjBase::ResetAnimationFromText(const QString& AniName, const QString& AText)
{
    TXQAnimator* animator = AnimationOfName(AniName);
    if (!animator) return false;
    animator->SetDataString(AText);
    return true;
}

TXQAnimator* TXQObjBase::GetAnimations(int AIndex) const
{
    if (AIndex < 0 || AIndex >= AnimationsCount()) return nullptr;
    return FAnimations[size_t(AIndex)].get();
}

void TXQObjBase::RemoveAnimation(int Idx)
{
    if (Idx < 0 || Idx >= AnimationsCount()) return;
    FAnimations.erase(FAnimations.begin() + Idx);
}

void TXQObjBase::ClearAnimations() { FAnimations.clear(); }

void TXQObjBase::TurnAnimation(const QString& AName, bool OnOff)
{
    if (AName.isEmpty()) {
        for (size_t i = 0; i < FAnimations.size(); ++i) FAnimations[i]->SetActive(OnOff);
    } else if (TXQAnimator* animator = AnimationOfName(AName)) {
        animator->SetActive(OnOff);
    }
}

bool TXQObjBase::SetAnimationValue(const QString& AName, const QString& valueName, float Value)
{
    if (FAnimations.empty()) return false;
    if (AName.isEmpty()) {
        bool result = false;
        for (const auto& animator : FAnimations) result = animator->SetValueString(valueName, Value);
        return result;
    }
    TXQAnimator* animator = AnimationOfName(AName);
    return animator && animator->SetValueString(valueName, Value);
}

float TXQObjBase::GetAnimationValue(const QString& AName, const QString& valueName) const
{
    // -1 stands for no animators, no name or no match. An empty name does not mean all of them
    // here, as it does in SetAnimationValue.
    if (FAnimations.empty() || AName.isEmpty()) return -1;
    const TXQAnimator* animator = AnimationOfName(AName);
    return animator ? animator->GetValueString(valueName) : -1;
}

void TXQObjBase::CopyAnimationsFrom(const TXQObjBase* AObj)
{
    if (!AObj || AObj->FAnimations.empty()) return;
    // Marks where the copies begin, so that only they are prepared below and animators already
    // present do not get a second BeforePlay.
    const size_t first = FAnimations.size();
    for (const auto& animator : AObj->FAnimations) AddAnimationFromText(animator->GetDataString());
    if (FParent && FParent->Designing) return;
    for (size_t i = first; i < FAnimations.size(); ++i) FAnimations[i]->BeforePlay();
}

void TXQObjBase::StartPathMoving()
{
    if (FPathObj->MaxPoint() < 1) return;
    FPathObj->SetIndex(0);
    const QPointF p = FPathObj->GetPoint(0) + ScrollOffset();
    SetPosition(float(p.x()), float(p.y()));
    FPathMoving = true;
}

void TXQObjBase::StopPathMoving()
{
    FPathMoving = false;
    FPathObj->Clear();
}

void TXQObjBase::PathStep()
{
    const QPointF offset = ScrollOffset();
    TXQPathObject& path = *FPathObj;
    auto turn = [this, &path](int index) {
        if (path.EnableRotating) SetValue(pnAngle, path.GetAngle(index), QString(), nullptr);
    };
    // With three points the index goes 0, 1, 2 on successive steps; the step after that takes the
    // other branch, settles on point 2 and ends the walk.
    if (path.Index() < path.MaxPoint() - 1) {
        path.SetIndex(path.Index() + 1);
        const QPointF p = path.CurrentPoint() + offset;
        // Written straight to the fields, bypassing SetPosition, which is why the focus notice and
        // the UpdateLocalRect at the end are needed.
        Fx = float(p.x());
        Fy = float(p.y());
        turn(path.Index());
        if (KeyNeeded() && HasFocus()) FParent->NotifyFocusedObjMoved();
    } else {
        FPathMoving = false;
        // An empty path has no last point: the object stays where it is.
        if (path.MaxPoint() > 0) {
            const int last = path.MaxPoint() - 1;
            const QPointF p = path.GetPoint(last) + offset;
            Fx = float(p.x());
            Fy = float(p.y());
            turn(last);
        }
        // Cleared before DoMove, so a new path set up during that call is not wiped. The last
        // point and angle had to be read first.
        path.Clear();
        if (KeyNeeded() && HasFocus()) FParent->NotifyFocusedObjMoved();
        DoMove(0, 0, true);
    }
    UpdateLocalRect();
}

// Only an object that owns an editable path (the path mover) can hand one over.
void TXQObjBase::PathFrom(TObject* obj, bool AAutoRotate)
{
    if (const auto* source = dynamic_cast<const IPathItemsSource*>(obj)) PathFromList(source->PathItems(), AAutoRotate);
}

void TXQObjBase::PathFromList(const TPathItemList* AList, bool AAutoRotate)
{
    StopPathMoving();
    FPathObj->EnableRotating = AAutoRotate;
    // Takes the scroll out of the start point, since PathStep adds it back: at 70 with a scroll of
    // -30 the path starts from 100, and 100 - 30 is 70 again.
    FPathObj->CreateFromPathMover(AList, QPointF(Fx, Fy) - ScrollOffset());
    FPathObj->SetIndex(0);
}

void TXQObjBase::SetPathIndex(int Value)
{
    TXQPathObject& path = *FPathObj;
    // Seven on a three-point path becomes 2, and an empty path gives -1. std::clamp would not do,
    // as it requires the upper bound not to lie below the lower.
    Value = std::min(std::max(Value, 0), path.MaxPoint() - 1);
    if (Value == path.Index()) return;
    path.SetIndex(Value);
    if (Value < 0) return; // an empty path has no point to jump to
    const float oldX = Fx, oldY = Fy;
    const QPointF p = path.GetPoint(Value) + ScrollOffset();
    Fx = float(p.x());
    Fy = float(p.y());
    if (path.EnableRotating) SetValue(pnAngle, path.GetAngle(Value), QString(), nullptr);
    // The fields were set directly, so the old and new positions are reported here.
    Moved(oldX, oldY, Fx, Fy);
}

} // namespace pimoli
