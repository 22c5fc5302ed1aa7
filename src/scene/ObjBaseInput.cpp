// The scene object's pointer input: presses and releases, dragging and drops, wheel, hot tracking.
#include "scene/ObjBase.h"
#include "scene/ObjBaseInternal.h"
#include "core/WorkLimits.h"

#include "core/XQContext.h"
#include "scene/Scene.h"

#include <algorithm>
#include <cmath>

namespace pimoli {

using namespace objbase;

namespace {

// Turns pointer events into clicks, drags, drops and hover changes. MouseDown sets FLeftDown when
// the press hits, and for a floating object stores the grab offset in FOx and FOy and takes the
// parent's mouse capture. MouseMove drags while both hold, and MouseUp fires the click, hands the
// drop to DropOnTarget and clears FLeftDown. A drop ties two objects by name: FDragDropName holds
// the container's name on the item and the item's name on the container, so both sides have to
// change together. FIgnoreClick blocks press, move and release, while wheel and double click do
// not consult it.
TIntRect Intersect(const TIntRect& A, const TIntRect& B)
{
    return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
            std::min(A.Bottom, B.Bottom)};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pointer input, dragging and hot tracking

bool TXQObjBase::MouseMove(float X, float Y)
{
    if (FIgnoreClick) return false;
    bool result = false;
    if (!FEnabled) {
        // A disabled object still reaches SetMouseIn below, so one that was hovered gets its leave
        // event.
        result = false;
    } else if (FFloatWhenClick && FLeftDown) {
        // Subtracting the grab offset keeps the grabbed point under the pointer: pressed at 110 on
        // an object at 100, FOx is 10, and a move to 150 asks for 140.
        DragTo(X - FOx, Y - FOy);
        if (FParent) {
            FParent->SetHotContainer(nullptr);
            if (TXQObjBase* below = FParent->SearchObjBelow(this)) FParent->SetHotContainer(below);
        }
        result = true;
    } else {
        result = PtInObject(X, Y);
    }
    SetMouseIn(result);
    return result;
}

void TXQObjBase::DragTo(float X, float Y)
{
    if (!FDragRegion.isEmpty()) {
        X = std::max(X, float(FDragRegion.left()));
        Y = std::max(Y, float(FDragRegion.top()));
        // Right and bottom are applied last and win over left and top: with a region of 0 to 100
        // and a width of 120, X is first raised to 0 and then set to -20.
        if (X + FWidth > FDragRegion.right()) X = float(FDragRegion.right() - FWidth);
        if (Y + FHeight > FDragRegion.bottom()) Y = float(FDragRegion.bottom() - FHeight);
    }
    SetPosition(X, Y);
}

bool TXQObjBase::MouseDown(float X, float Y)
{
    if (FIgnoreClick) return false;
    FLeftDown = PtInObject(X, Y);
    if (FLeftDown && FFloatWhenClick) {
        FOx = X - Fx;
        FOy = Y - Fy;
        if (FParent) {
            FParent->SetCaptureMouseObj(this);
            if (FAutoToFront) FParent->BringToFront(this);
        }
    }
    if (FLeftDown && macroOnMouseDown) DoMouseDown(X - Fx, Y - Fy);
    return FLeftDown;
}

void TXQObjBase::Float()
{
    if (!FFloatWhenClick) return;
    // Starts a drag without a press, holding the object by its middle, so the next MouseMove
    // centres it on the pointer within the drag region.
    FOx = float(FWidth / 2);
    FOy = float(FHeight / 2);
    FLeftDown = true;
    if (FParent) FParent->SetCaptureMouseObj(this);
}

bool TXQObjBase::MouseUp(float X, float Y, TMouseGestureInfo* info)
{
    if (FIgnoreClick) return false;
    if (FParent) FParent->SetHotContainer(nullptr);
    bool result = false;
    if (FLeftDown) {
        // Letting go outside the object cancels the click, yet the mouse-up event and the drop
        // below still run.
        if (EnableClickEvent && macroOnClick && PtInObject(X, Y)) {
            DoClick();
            result = true;
        }
        DoMouseUp(X - Fx, Y - Fy);
        if (FFloatWhenClick) DropOnTarget();
        if (info && (info->SwipingX || info->SwipingY)) DoSwipe(X, Y, info);
    }
    FLeftDown = false;
    return result;
}

static void GoBackToStart(TXQObjBase* Obj)
{
    QPointF p = Obj->OrgPos();
    if (!Obj->Locked() && Obj->Parent()) p += QPointF(Obj->Parent()->PositionX(), Obj->Parent()->PositionY());
    Obj->SetPosition(float(p.x()), float(p.y()));
}

void TXQObjBase::DropOnTarget()
{
    if (FParent && FParent->OnDrop) FParent->OnDrop(FParent, this);
    TXQObjBase* target = FParent ? FParent->SearchObjBelow(this) : nullptr;
    if (target) {
        if (target->FAutoDragDrop) target->SetDropName(FName);
    } else {
        SetContainerName(QString());
        if (FAutoDragDrop) GoBackToStart(this);
    }
    DoDrop(target);
}

void TXQObjBase::SetDropName(const QString& Name)
{
    if (Name.isEmpty()) {
        ReleaseDropped();
        return;
    }
    TXQObjBase* obj = FParent ? FParent->GetObjectName(Name) : nullptr;
    if (!obj) return;
    if (FFloatID == 0 || FFloatID == obj->FFloatID) {
        // The old item goes home before the name changes; after it, ReleaseDropped would send back
        // the new one.
        ReleaseDropped();
        FDragDropName = Name;
        obj->SetContainerName(FName);
        obj->SetPosition(Fx + (FWidth - obj->FWidth) / 2.0f, Fy + (FHeight - obj->FHeight) / 2.0f);
    } else {
        obj->SetContainerName(QString());
        GoBackToStart(obj);
    }
}

void TXQObjBase::SetContainerName(const QString& Name)
{
    if (FParent && !FDragDropName.isEmpty())
        if (TXQObjBase* old = FParent->GetObjectName(FDragDropName)) old->FDragDropName.clear();
    FDragDropName = Name;
}

void TXQObjBase::ReleaseDropped()
{
    if (FParent && !FDragDropName.isEmpty())
        if (TXQObjBase* held = FParent->GetObjectName(FDragDropName)) {
            GoBackToStart(held);
            held->FDragDropName.clear();
        }
    FDragDropName.clear();
}

TXQObjBase* TXQObjBase::IntersectWith(TXQObjBase* Obj, const QRect& Rt1)
{
    if (!Obj || !FContainer || !FEnabled) return nullptr;
    const TIntRect probe{Rt1.x(), Rt1.y(), Rt1.x() + Rt1.width(), Rt1.y() + Rt1.height()};
    const TIntRect i = Intersect(probe, RoundRect(ObjRect()));
    if (i.Empty()) return nullptr;
    // Refused only when both sides are under half: for a 40 by 40 object an overlap of 10 by 25 is
    // scanned, 10 by 15 is not.
    if (i.Right - i.Left < Obj->FWidth / 2 && i.Bottom - i.Top < Obj->FHeight / 2) return nullptr;
    // An overlap of up to MaxDropScanPixels pixels is scanned whole; a larger one on an even grid
    // of at most that many pixels, its columns and rows in the overlap's proportions.
    const int64_t w = int64_t(i.Right) - i.Left + 1, h = int64_t(i.Bottom) - i.Top + 1;
    int64_t sx = 1, sy = 1;
    if (w * h > MaxDropScanPixels) {
        const int64_t cols = std::clamp<int64_t>(int64_t(std::sqrt(double(MaxDropScanPixels) * double(w) / double(h))), 1,
                                                 std::min<int64_t>(w, MaxDropScanPixels));
        const int64_t rows = std::clamp<int64_t>(MaxDropScanPixels / cols, 1, h);
        // Rounding the steps up keeps the grid within cols by rows. If the limit were 10000, a 400
        // by 100 overlap would give 200 columns and 50 rows, so both steps would be 2.
        sx = (w + cols - 1) / cols;
        sy = (h + rows - 1) / rows;
    }
    for (int64_t y = i.Top; y <= i.Bottom; y += sy)
        for (int64_t x = i.Left; x <= i.Right; x += sx)
            if (Obj->IsSolidAt(float(x - double(Obj->Fx)), float(y - double(Obj->Fy)))
                && IsSolidAt(float(x - double(Fx)), float(y - double(Fy))))
                return this;
    return nullptr;
}

// Left and top edges inside, right and bottom outside.
static bool PointInRect(const QRectF& R, float X, float Y)
{
    return X >= R.left() && X < R.right() && Y >= R.top() && Y < R.bottom();
}

bool TXQObjBase::MouseWheel(int Delta, float X, float Y)
{
    if (!PointInRect(ObjRect(), X, Y) || !macroOnMouseWheel) return false;
    DoMouseWheel(X - Fx, Y - Fy, Delta);
    return true;
}

bool TXQObjBase::DoubleClick(float X, float Y)
{
    if (!PointInRect(ObjRect(), X, Y) || !macroOnDblClk) return false;
    DoDblClick(X - Fx, Y - Fy);
    return true;
}

void TXQObjBase::SetMouseIn(bool Value)
{
    if (Value == FMouseIn) return;
    // Set before the event runs, so code it triggers sees the new state and a repeat call does
    // nothing.
    FMouseIn = Value;
    if (Value)
        DoMouseOver();
    else
        DoMouseLeave();
}

void TXQObjBase::DrawHottrack(TXQDibContext* ADib)
{
    if (ADib) ADib->Rectangle(QPointF(Fx, Fy), float(FWidth), float(FHeight), 1, FHottrackColor, FHotOpacity);
    FHotOpacity = uint16_t(FHotOpacity + FHotDelta);
    if (FHotOpacity < 10 || FHotOpacity > 80) FHotDelta = -FHotDelta;
}

} // namespace pimoli
