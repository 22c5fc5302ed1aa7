// The group object: child list and record, grouping and ungrouping, bounding rectangle, and the
// forwarding of the scene's operations to the children.
#include "objects/widgets/Groups.h"

#include "core/DataStringList.h"
#include "core/Stream.h"
#include "core/XQContext.h"
#include "scene/Scene.h"

#include <QBuffer>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace pimoli {

namespace {

// Holds child objects in an owned list and passes the scene's operations on to them, so that a
// group acts as one object. Steps, drawing and loading go through the list from first to last,
// while pointer input and intersection tests go from last to first, because the last child is
// drawn on top. A child's FGroup names its container and is set whenever a child enters the list;
// StillChild relies on it when macros change the list during a draw. Children keep scene
// coordinates, so moving the group means shifting each of them, which Moved does.
constexpr uint8_t DialogStyle = 35;

bool IsGroupStyle(uint8_t Style) { return Style == ObjStyle::Group || Style == ObjStyle::Scrollbox; }

// Kinds that hold scene pictures by index (the picture-table renumbering reaches them).
bool TakesValidateID(uint8_t Style)
{
    // Containers come first because they hold no verdict of their own: the call has to reach them
    // so that they can filter their own children.
    if (IsGroupStyle(Style)) return true;
    switch (Style) {
    case 0: case 22: case 24: case 28: case 29: case 30: case 31: case 32: case 34: case 35:
    case 62: case 255:
        return false;
    default:
        // From 37 to 60 only 41 passes: 40 is refused, 41 and 61 are accepted.
        return Style == 41 || Style < 37 || Style > 60;
    }
}

bool TakesValidateDibID(uint8_t Style)
{
    if (IsGroupStyle(Style)) return true;
    switch (Style) {
    case 1: case 2: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 20:
    case 21: case 22: case 25: case 26: case 27: case 33: case 41: case 44: case 61:
        return true;
    default:
        return false;
    }
}

TXQObjGroup* AsGroup(TXQObjBase* Obj) { return dynamic_cast<TXQObjGroup*>(Obj); }

} // namespace

TXQObjGroup::TXQObjGroup()
{
    FStyle = GroupStyle;
    FID = -1;
    FIgnoreClick = false;
}

std::unique_ptr<TXQObjBase> TXQObjGroup::NewInstance() const { return std::make_unique<TXQObjGroup>(); }

// Both parts are needed: the style alone does not prove that the object has a child list to walk.
bool TXQObjGroup::IsContainer(const TXQObjBase* Obj) { return IsGroupStyle(Obj->Style()) && Obj->ObjectList(); }

void TXQObjGroup::RunChildMacro(TXQObjBase* Child, TMacroList* List, uint8_t Id, bool ZeroValues)
{
    if (!List) return;
    // Cleared so that the macro does not see values left by an earlier event. Without a macro list
    // the method has already returned and the scene's values stay.
    if (ZeroValues && Child->Parent()) {
        Child->Parent()->SetEventValue1(0);
        Child->Parent()->SetEventValue2(0);
    }
    // The scene's handler hears of the macro before it executes.
    if (Child->Parent() && Child->Parent()->OnMacroRun) Child->Parent()->OnMacroRun(Child->Parent(), List, Child, Id);
    List->Execute(Child, Id);
}

bool TXQObjGroup::StillChild(const TXQObjBase* Child, uint32_t Since) const
{
    // This reads the child's own memory, so callers that run macros must hold a TKeepFreedObjects
    // during the walk. An unchanged generation then settles the matter without a lookup; only
    // after a change is the scene asked whether the child is still alive. Since must be taken
    // together with the copy of the list.
    if (Child->FGroup != this) return false;
    return !FParent || FParent->ObjectGeneration() == Since || FParent->ObjectAlive(Child);
}

uint32_t TXQObjGroup::Generation() const { return FParent ? FParent->ObjectGeneration() : 0; }

void TXQObjGroup::Renumber()
{
    // Object indexes count from 1, list positions from 0.
    for (int i = 0; i < FObjs.Count(); ++i) FObjs.Items(i)->SetObjIndex(i + 1);
}

// ---------------------------------------------------------------------------------------------
// Record and copies

void TXQObjGroup::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    FID = -1;
    FDib = nullptr;
    FStyle = GroupStyle;
    FObjs.Clear();
    if (!AObj || AObj == this) return;
    const TXQObjList* source = AObj->ObjectList();
    if (!source) return;
    for (TXQObjBase* child : *source) {
        // With a scene the clone is made by it and gets a name of its own, so that original and
        // copy can be told apart by name; without one the child is copied directly and keeps its
        // name.
        std::unique_ptr<TXQObjBase> clone = FParent ? FParent->CreateNewFrom(child) : CreateCopy(child);
        if (!clone) continue;
        clone->SetParent(FParent);
        clone->FGroup = this;
        clone->SetObjName(FParent ? FParent->GetDuplicateName(child->ObjName()) : child->ObjName());
        FObjs.Add(std::move(clone));
    }
}

bool TXQObjGroup::ReadFromStream(QIODevice& f, uint32_t Version)
{
    bool ok = TXQObjBase::ReadFromStream(f, Version);
    FID = -1;
    FObjs.Clear();
    uint16_t count = 0;
    ok = ok && ReadLE(f, count);
    for (int i = 1; ok && i <= count; ++i) {
        // Only the scene can create children from records, so a group without one succeeds only
        // when the stored count is 0.
        std::unique_ptr<TXQObjBase> child = FParent ? FParent->ReadAnObject(f, Version, i) : nullptr;
        const bool made = child != nullptr;
        if (made) {
            child->FGroup = this;
            FObjs.Add(std::move(child));
        }
        // A record of a kind no module has adds no child. No length is stored, so nothing after
        // it can be found: the group keeps what it read and the scene ends the section there.
        if (FParent && FParent->ForeignRecordMet()) break;
        ok = made; // a record cut short fails the group
    }
    FStyle = GroupStyle;
    return ok;
}

bool TXQObjGroup::Write(QIODevice& f)
{
    // The child count is stored in 16 bits, so the limit is checked before anything is written.
    if (FObjs.Count() > MaxChildren) return false;
    // The record is built in memory first. If a child fails to write, the target stream has
    // received nothing of this group.
    QByteArray record;
    QBuffer buffer(&record);
    buffer.open(QIODevice::WriteOnly);
    bool ok = TXQObjBase::Write(buffer) && WriteLE<uint16_t>(buffer, uint16_t(FObjs.Count()));
    for (int i = 0; ok && i < FObjs.Count(); ++i) ok = FObjs.Items(i)->Write(buffer);
    buffer.close();
    return ok && WriteBytes(f, record.constData(), record.size());
}

// ---------------------------------------------------------------------------------------------
// Public operations

void TXQObjGroup::InsertObjectAt(TXQObjBase* Child, TXQObjBase* NewObj)
{
    if (!NewObj) return;
    // A reference that is not a child appends rather than dropping the object on the floor.
    const int at = Child ? FObjs.IndexOf(Child) : -1;
    // The new object goes directly above Child: after the child at position 1 it lands at position
    // 2. Behind the last child, inserting and adding are the same.
    if (at >= 0 && at < FObjs.Count() - 1)
        FObjs.Insert(at + 1, NewObj);
    else
        FObjs.Add(NewObj);
    NewObj->FGroup = this;
    Renumber();
}

void TXQObjGroup::AddObject(TXQObjBase* NewObj)
{
    if (!NewObj) return;
    NewObj->FGroup = this;
    FObjs.Add(NewObj);
}

void TXQObjGroup::AddToGroup(TXQObjBase* P)
{
    if (!FParent || !P || P == this) return;
    // The object may sit in another group or directly in the scene, and it must be taken out of
    // the list that owns it. If that list does not hold it, Extract gives nothing and this group
    // stays unchanged.
    TXQObjList* from = P->FGroup && P->FGroup->ObjectList() ? P->FGroup->ObjectList() : FParent->ObjectList();
    std::unique_ptr<TXQObjBase> owned = from->Extract(P);
    if (!owned) return;
    owned->FGroup = this;
    FObjs.Add(std::move(owned));
}

void TXQObjGroup::UnGroup()
{
    TXQObjList* home = FGroup && FGroup->ObjectList() ? FGroup->ObjectList() : FParent ? FParent->ObjectList() : nullptr;
    if (!home) return;
    while (!FObjs.Empty()) {
        TXQObjBase* first = FObjs.Items(0);
        std::unique_ptr<TXQObjBase> owned = FObjs.Extract(first);
        first->FGroup = FGroup && FGroup->ObjectList() ? FGroup : nullptr;
        // Each child goes in just before the group, whose own position then rises by one, so the
        // order is kept: with the group at 3, the first child lands at 3 and the second at 4. The
        // emptied group itself stays in the list. The release hands ownership to the new list.
        home->Insert(std::max(home->IndexOf(this), 0), owned.release());
    }
}

QRectF TXQObjGroup::GetBoundingRect() const
{
    // The platform's union rule: an inverted rectangle adds nothing; a result without area is
    // (0, 0, 0, 0).
    bool any = false;
    double l = 0, t = 0, r = 0, b = 0;
    for (const TXQObjBase* child : FObjs) {
        if (!child->IsDrawingObject()) continue;
        const QRectF c = child->ObjRect();
        // Only inverted rectangles are skipped; a child of zero width or height still widens the
        // union. Children at (10, 10)-(30, 20) and (25, 5)-(60, 15) give (10, 5)-(60, 20).
        if (c.right() < c.left() || c.bottom() < c.top()) continue;
        if (!any) {
            l = c.left(), t = c.top(), r = c.right(), b = c.bottom();
            any = true;
        } else {
            l = std::min(l, c.left()), t = std::min(t, c.top());
            r = std::max(r, c.right()), b = std::max(b, c.bottom());
        }
    }
    if (!any || r <= l || b <= t) return QRectF(0, 0, 0, 0);
    return QRectF(QPointF(l, t), QPointF(r, b));
}

void TXQObjGroup::DrawGroup(TXQDibContext* ADib, float ox, float oy)
{
    const QRectF bounds = GetBoundingRect();
    // The shift that brings the group's top left corner to (ox, oy). With bounds starting at 100
    // and ox 10 it is 90, so a child at 120 is drawn at 30.
    const float sx = float(bounds.left()) - ox, sy = float(bounds.top()) - oy;
    // The show and hide macros may delete, move or reorder children, or delete the group: the walk
    // goes over the children as they were, skips those that left and keeps freed ones in memory
    // until it ends (see core/ScriptPin.h). ADib is the caller's, pinned by it.
    std::optional<TXQScene::TKeepFreedObjects> keep;
    if (FParent) keep.emplace(*FParent);
    const std::vector<TXQObjBase*> order(FObjs.begin(), FObjs.end());
    const uint32_t since = Generation();
    for (TXQObjBase* child : order) {
        if (!StillChild(child, since)) continue;
        if (TXQObjGroup* group = AsGroup(child); group && child->Style() == GroupStyle) {
            const QRectF inner = group->GetBoundingRect();
            // The nested call subtracts this offset from the same bounds and so arrives at the
            // same shift: an inner group at 150 with a shift of 90 gets 60, and 150 - 60 is 90
            // again.
            group->DrawGroup(ADib, float(inner.left()) - sx, float(inner.top()) - sy);
            continue;
        }
        const bool wasVisible = child->Visible();
        // Position and visibility are changed only for this one draw, so hidden children show up
        // too. The shift is added back rather than restored from a saved value, which keeps a move
        // made by a macro in between.
        child->Fx -= sx;
        child->Fy -= sy;
        child->SetVisible(true);
        if (StillChild(child, since)) child->Draw(ADib);
        child->Fx += sx;
        child->Fy += sy;
        if (StillChild(child, since)) child->SetVisible(wasVisible);
    }
}

void TXQObjGroup::ScaleObject(float AScale)
{
    for (int i = 0; i < FObjs.Count(); ++i) {
        TXQObjBase* child = FObjs.Items(i);
        if (auto* group = dynamic_cast<IXQGroupKind*>(child)) {
            group->ScaleObject(AScale);
            continue;
        }
        // Positions are scaled from the scene's origin, not from the group's corner: at a scale of
        // 2 a child at 100 with width 50 moves to 200 and becomes 100 wide. The group's own
        // position and size are not touched here.
        child->Fx *= AScale;
        child->Fy *= AScale;
        child->SetWidth(RoundInt(double(child->Width()) * AScale));
        child->SetHeight(RoundInt(double(child->Height()) * AScale));
    }
}

void TXQObjGroup::OffsetObjects(float dx, float dy)
{
    // Moved uses only the difference of its two points, so (0, 0) to (dx, dy) describes the
    // offset. The group's own Fx and Fy stay as they are.
    if (dx != 0 || dy != 0) Moved(0, 0, dx, dy);
}

void TXQObjGroup::SoundRemoved(int Idx)
{
    for (int i = 0; i < FObjs.Count(); ++i) {
        TXQObjBase* child = FObjs.Items(i);
        if (auto* group = dynamic_cast<IXQGroupKind*>(child))
            group->SoundRemoved(Idx);
        else if (auto* dialog = dynamic_cast<IXQDialogKind*>(child))
            dialog->SoundRemoved(Idx);
    }
}

// ---------------------------------------------------------------------------------------------
// Moves and visibility

void TXQObjGroup::MoveTiedChildren(float dx, float dy)
{
    if (!FChildren) return;
    // A copy, so that a setter that changes the tied list cannot disturb the walk.
    const std::vector<TXQObjBase*> tied = *FChildren;
    for (TXQObjBase* child : tied) {
        child->SetXPos(child->Fx + dx);
        child->SetYPos(child->Fy + dy);
        // Tells Moved that this object has had its shift. An object both tied to the group and in
        // its child list would otherwise move twice, from 100 to 110 for a step of 5.
        child->FParentSetPos = true;
    }
}

void TXQObjGroup::Moved(float OldX, float OldY, float NewX, float NewY)
{
    const float dx = NewX - OldX, dy = NewY - OldY;
    MoveTiedChildren(dx, dy);
    for (int i = 0; i < FObjs.Count(); ++i) {
        TXQObjBase* child = FObjs.Items(i);
        if (child->FParentSetPos) continue;
        child->SetPosition(child->Fx + dx, child->Fy + dy);
        // The drag region is in the same coordinates as the child and must travel with it, or the
        // child could be dragged only around its old place.
        if (!child->DragRegion().isEmpty()) child->SetDragRegion(child->DragRegion().translated(dx, dy));
    }
    if (FParent) {
        // Set after the children have moved, so the move macro reads this group's own displacement
        // even if a child's move wrote these values. They are set for a zero move too, though the
        // macro then does not run.
        FParent->SetEventValue1(dx);
        FParent->SetEventValue2(dy);
    }
    if ((dx != 0 || dy != 0) && macroOnMove) RunEventMacro(macroOnMove.get(), 2);
}

void TXQObjGroup::SetVisible(bool Value)
{
    // Must be read before the base call changes FEnabled. It separates a real change to hidden
    // from hiding an already hidden group, which cleans the children again but leaves the focus
    // alone.
    const bool hiding = FEnabled && !Value;
    TXQObjBase::SetVisible(Value);
    if (FEnabled) return;
    for (int i = 0; i < FObjs.Count(); ++i) {
        TXQObjBase* child = FObjs.Items(i);
        child->Clean();
        if (child->Style() == DialogStyle) child->SetActive(false);
        if (hiding && FParent && FParent->FocusedObj() == child) FParent->SetFocus(nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Play cycle

void TXQObjGroup::UpdateParent()
{
    TXQObjBase::UpdateParent();
    for (int i = 0; i < FObjs.Count(); ++i) FObjs.Items(i)->UpdateParent();
}

void TXQObjGroup::UpdateParentDistance()
{
    TXQObjBase::UpdateParentDistance();
    for (int i = 0; i < FObjs.Count(); ++i) FObjs.Items(i)->UpdateParentDistance();
}

void TXQObjGroup::ClearMacros()
{
    TXQObjBase::ClearMacros();
    for (int i = 0; i < FObjs.Count(); ++i) FObjs.Items(i)->ClearMacros();
}

void TXQObjGroup::Action(TXQDibContext* ADib)
{
    if (!FEnabled || !FActive) return;
    const float oldX = Fx, oldY = Fy;
    if (FPathMoving) PathStep();
    // The path step changes only the group's own position; this carries the children along before
    // they take their own steps.
    if (Fx != oldX || Fy != oldY) Moved(oldX, oldY, Fx, Fy);
    // A child's step may delete or add children of this group: by index, against the live list.
    for (int i = 0; i < FObjs.Count(); ++i) {
        TXQObjBase* child = FObjs.Items(i);
        if (!child->Visible()) continue;
        child->Action(ADib);
        if (child->Active()) child->AutoAnimations();
        RunChildMacro(child, child->macroOnAction.get(), 7, true);
    }
}

bool TXQObjGroup::DrawChildFocusCaret(TXQObjBase* Child, TXQDibContext* ADib)
{
    if (!FParent || FParent->FocusedObj() != Child || !FParent->Caret()) return false;
    if (FParent->Caret()->Owner() != Child) return false;
    FParent->Caret()->Draw(ADib);
    return true;
}

void TXQObjGroup::Draw(TXQDibContext* ADib)
{
    if (!FEnabled || !FParent || FParent->Designing) return;
    // The children's draw macros may delete, move or reorder children, or delete the group: the
    // walk goes over the children as they were and takes each again after every script (see
    // core/ScriptPin.h). ADib is the caller's, pinned by it.
    TXQScene::TKeepFreedObjects keep(*FParent);
    const QRectF view(0, 0, FParent->ViewWidth(), FParent->ViewHeight());
    const std::vector<TXQObjBase*> order(FObjs.begin(), FObjs.end());
    const uint32_t since = Generation();
    for (TXQObjBase* child : order) {
        if (!StillChild(child, since)) continue;
        // The view test keeps children outside the visible area from being drawn; one that only
        // touches its edge counts as outside. Normalizing lets a rectangle with negative width or
        // height be tested as well. Containers skip the test, since a group's Draw tests each of
        // its children itself.
        const bool drawn = child->Visible()
            && (child->LocalRect().normalized().intersects(view) || IsGroupStyle(child->Style()));
        if (!drawn) {
            // A picture that is hidden or out of view gets the chance to give its image back in
            // each pass.
            if (child->Style() == ObjStyle::Draw)
                if (auto* picture = dynamic_cast<IXQDrawKind*>(child)) picture->ReleaseResource();
            continue;
        }
        DrawChild(child, ADib, since);
    }
}

void TXQObjGroup::DrawChild(TXQObjBase* Child, TXQDibContext* ADib, uint32_t Since)
{
    // Order for one child: macro 23, the drawing, macro 14, then the caret on top. Each macro may
    // remove the child, as may the drawing, hence the repeated StillChild tests. The caller has
    // already made sure that FParent is set.
    RunChildMacro(Child, Child->macroOnBeforeDraw.get(), 23, false);
    if (!StillChild(Child, Since)) return;
    if (Child->Style() != ObjStyle::External) {
        Child->Draw(ADib);
    } else if (FParent->OnTask) {
        // The host draws an external child and recognises it by this identifier; an object without
        // the interface is reported as 0.
        const auto* external = dynamic_cast<const IXQExternalKind*>(Child);
        FParent->OnTask(this, TAnimatorTask::atDraw, external ? external->NameID() : int16_t(0), Child);
    }
    if (!StillChild(Child, Since)) return;
    RunChildMacro(Child, Child->macroOnDraw.get(), 14, false);
    if (StillChild(Child, Since)) DrawChildFocusCaret(Child, ADib);
}

void TXQObjGroup::BeforePlay()
{
    TXQObjBase::BeforePlay();
    for (int i = 0; i < FObjs.Count(); ++i) {
        FObjs.Items(i)->SetObjIndex(i + 1);
        // Children prepare first, because a nested group takes its position and size from its own
        // children here and the bounds below depend on them.
        FObjs.Items(i)->BeforePlay();
    }
    // A container built on this class with another style keeps its own rectangle instead of
    // shrinking to its children.
    if (FStyle != GroupStyle) return;
    const QRectF bounds = GetBoundingRect();
    Fx = float(bounds.left());
    Fy = float(bounds.top());
    FWidth = RoundInt(bounds.width());
    FHeight = RoundInt(bounds.height());
}

void TXQObjGroup::SetNullImage()
{
    for (int i = 0; i < FObjs.Count(); ++i) FObjs.Items(i)->SetNullImage();
}

void TXQObjGroup::ChangePosition(QPointF Pt)
{
    for (int i = 0; i < FObjs.Count(); ++i) FObjs.Items(i)->ChangePosition(Pt);
}

// ---------------------------------------------------------------------------------------------
// Hit tests and pictures

bool TXQObjGroup::PtInObject(float X, float Y)
{
    // The group is hit only where a visible child is; the space between children misses even
    // inside the bounding rectangle.
    for (int i = 0; i < FObjs.Count(); ++i)
        if (FObjs.Items(i)->Visible() && FObjs.Items(i)->PtInObject(X, Y)) return true;
    return false;
}

bool TXQObjGroup::IsSolidAt(float X, float Y)
{
    for (int i = 0; i < FObjs.Count(); ++i)
        if (FObjs.Items(i)->Visible() && FObjs.Items(i)->IsSolidAt(X, Y)) return true;
    return false;
}

TXQObjBase* TXQObjGroup::IntersectWith(TXQObjBase* Obj, const QRect& Rt1)
{
    if (!FEnabled) return nullptr;
    // From the top down, so when several children overlap the object the uppermost one is
    // returned.
    for (int i = FObjs.Count() - 1; i >= 0; --i)
        if (TXQObjBase* hit = FObjs.Items(i)->IntersectWith(Obj, Rt1)) return hit;
    return nullptr;
}

void TXQObjGroup::ValidateID(TDibObject* ADib, int AID)
{
    for (int i = 0; i < FObjs.Count(); ++i)
        if (TakesValidateID(FObjs.Items(i)->Style())) FObjs.Items(i)->ValidateID(ADib, AID);
}

void TXQObjGroup::ValidateDibID(TDibObject* ADib, int AID)
{
    for (int i = 0; i < FObjs.Count(); ++i)
        if (TakesValidateDibID(FObjs.Items(i)->Style())) FObjs.Items(i)->ValidateDibID(ADib, AID);
}

bool TXQObjGroup::UseDib(const TDibObject* ADib) const
{
    // Asks hidden groups as well, unlike UsedDibID below, which answers false for a group that is
    // not enabled.
    return std::any_of(FObjs.begin(), FObjs.end(), [ADib](TXQObjBase* c) { return c->UseDib(ADib); });
}

bool TXQObjGroup::UsedDibID(int AID, const TXQObjBase* Obj) const
{
    if (!FEnabled) return false;
    return std::any_of(FObjs.begin(), FObjs.end(), [AID, Obj](TXQObjBase* c) { return c->UsedDibID(AID, Obj); });
}

void TXQObjGroup::Clean()
{
    for (int i = 0; i < FObjs.Count(); ++i) {
        TXQObjBase* child = FObjs.Items(i);
        child->Clean();
        if (child->Style() == DialogStyle) child->SetActive(false);
    }
}

// ---------------------------------------------------------------------------------------------
// Input: top child first

bool TXQObjGroup::MouseMove(float X, float Y)
{
    for (int i = FObjs.Count() - 1; i >= 0; --i) {
        TXQObjBase* child = FObjs.Items(i);
        if (!child->Visible() || !child->Active() || !child->MouseMove(X, Y)) continue;
        // A nested container is not made the hot object, since its own MouseMove has already
        // chosen the child inside it and this would replace that choice.
        if (FParent && !IsContainer(child) && (child->Sensitive() || child->FloatWhenClick()))
            FParent->SetHotObject(child);
        return true;
    }
    return false;
}

bool TXQObjGroup::MouseDown(float X, float Y)
{
    for (int i = FObjs.Count() - 1; i >= 0; --i) {
        TXQObjBase* child = FObjs.Items(i);
        if (child->Visible() && child->Active() && child->MouseDown(X, Y)) return true;
    }
    return false;
}

bool TXQObjGroup::MouseUp(float X, float Y, TMouseGestureInfo* info)
{
    for (int i = FObjs.Count() - 1; i >= 0; --i) {
        TXQObjBase* child = FObjs.Items(i);
        // Active is not asked for here, unlike in MouseDown, so a child switched off between press
        // and release still receives the release.
        if (child->Visible() && child->MouseUp(X, Y, info)) return true;
    }
    return false;
}

bool TXQObjGroup::MouseWheel(int Delta, float X, float Y)
{
    for (int i = FObjs.Count() - 1; i >= 0; --i) {
        TXQObjBase* child = FObjs.Items(i);
        if (child->Visible() && child->MouseWheel(Delta, X, Y)) return true;
    }
    return false;
}

bool TXQObjGroup::DoubleClick(float X, float Y)
{
    for (int i = FObjs.Count() - 1; i >= 0; --i) {
        TXQObjBase* child = FObjs.Items(i);
        if (child->Visible() && child->DoubleClick(X, Y)) return true;
    }
    return false;
}

void TXQObjGroup::SetMouseIn(bool Value)
{
    TXQObjBase::SetMouseIn(Value);
    for (int i = 0; i < FObjs.Count(); ++i) FObjs.Items(i)->SetMouseIn(Value);
}

// ---------------------------------------------------------------------------------------------
// Names and lifetime

TXQObjBase* TXQObjGroup::ObjOfName(const QString& AName)
{
    // The group's own name wins over its children's; after that the search goes into each child in
    // list order, nested groups included, and the first match ends it.
    if (TXQObjBase* self = TXQObjBase::ObjOfName(AName)) return self;
    for (int i = 0; i < FObjs.Count(); ++i)
        if (TXQObjBase* found = FObjs.Items(i)->ObjOfName(AName)) return found;
    return nullptr;
}

void TXQObjGroup::GetObjNamesToList(const QString& AName, TDataStringList& AList)
{
    TXQObjBase::GetObjNamesToList(AName, AList);
    for (int i = 0; i < FObjs.Count(); ++i) FObjs.Items(i)->GetObjNamesToList(AName, AList);
}

void TXQObjGroup::BeforeFree()
{
    // Children are told first, while the group has not yet run its own clean-up.
    for (int i = 0; i < FObjs.Count(); ++i) FObjs.Items(i)->BeforeFree();
    TXQObjBase::BeforeFree();
}

void TXQObjGroup::Pause()
{
    for (int i = 0; i < FObjs.Count(); ++i) FObjs.Items(i)->Pause();
}

void TXQObjGroup::Resume()
{
    for (int i = 0; i < FObjs.Count(); ++i) FObjs.Items(i)->Resume();
}

// ---------------------------------------------------------------------------------------------

void RegisterGroupObject()
{
    RegisterSceneObjectKind(TXQObjGroup::GroupStyle, SceneObjectKindOf<TXQObjGroup>("TXQObjGroup", false));
}

} // namespace pimoli
