// The scene object's geometry: moves, children that follow their parent, hit tests and pixel collisions.
#include "scene/ObjBase.h"
#include "scene/ObjBaseInternal.h"

#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scene/Transforms.h"

#include <cmath>
#include <numbers>

namespace pimoli {

using namespace objbase;

namespace {

constexpr uint8_t GroupStyle = 36;
constexpr uint8_t ScrollboxStyle = 57;
// PtInObject and IsSolidAt treat an object of this style as a solid rectangle of its width and
// height, so it needs no picture to be hit.
constexpr uint8_t HostObjectStyle = 255;

// The style alone is not enough: CollideInList descends into ObjectList(), so a group without a
// list is handled like an ordinary object.
bool IsGroupObject(const TXQObjBase* Obj)
{
    return (Obj->Style() == GroupStyle || Obj->Style() == ScrollboxStyle) && Obj->ObjectList();
}

// The edge of a collision between two resting objects, from where the first common pixel lies
// inside the rectangle.
TCollideEdge EdgeAtPixel(QPointF h, const QRectF& R)
{
    // The larger offset picks the axis and the half of the rectangle picks the side. In a 100 by
    // 40 rectangle, (80, 10) gives the right edge because 80 is past 50, and (10, 30) gives the
    // bottom because 30 is past 20. Equal offsets are decided by height.
    if (h.x() > h.y()) return h.x() < R.width() / 2 ? TCollideEdge::ceLeft : TCollideEdge::ceRight;
    return h.y() < R.height() / 2 ? TCollideEdge::ceTop : TCollideEdge::ceBottom;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

QRectF TXQObjBase::ObjRect() const { return QRectF(Fx, Fy, FWidth, FHeight); }

// FLocalRect is a cached copy that the collision tests read through LocalRect(), so it lags behind
// Fx and Fy until this runs.
void TXQObjBase::UpdateLocalRect() { FLocalRect = ObjRect(); }

void TXQObjBase::SetXPos(float Value)
{
    if (Value == Fx) return; // a not-a-number always differs
    const float old = Fx;
    Fx = Value;
    // The new coordinate is stored before this call, so overrides and macros that read the
    // position during the move see the new one.
    Moved(old, Fy, Value, Fy);
}

void TXQObjBase::SetYPos(float Value)
{
    if (Value == Fy) return;
    const float old = Fy;
    Fy = Value;
    Moved(Fx, old, Fx, Value);
}

// Both axes change in one Moved call, so a diagonal step raises one move event and at most one
// collision check. SetXPos followed by SetYPos would raise two.
void TXQObjBase::SetPosition(float X, float Y)
{
    if (X == Fx && Y == Fy) return;
    const float oldX = Fx, oldY = Fy;
    Fx = X;
    Fy = Y;
    Moved(oldX, oldY, X, Y);
}

void TXQObjBase::Moved(float OldX, float OldY, float NewX, float NewY)
{
    const float dx = NewX - OldX, dy = NewY - OldY;
    if (dx == 0 && dy == 0) return;
    if (FChildren) {
        // A child's move runs its own Moved and its macros, which may change FChildren, so the
        // loop walks a copy of the list.
        const std::vector<TXQObjBase*> children = *FChildren;
        for (TXQObjBase* child : children) {
            // Children shift by the same difference and keep their offset. If the parent goes from
            // (10, 10) to (15, 8), a child at (20, 20) moves to (25, 20) and then to (25, 18), as
            // two separate moves.
            child->SetXPos(child->Fx + dx);
            child->SetYPos(child->Fy + dy);
            child->UpdateLocalRect();
            child->FParentSetPos = true;
        }
    }
    DoMove(dx, dy, false);
    // A set FHasCollided suppresses the check for one move: the else branch clears it, so the next
    // move is tested again.
    if (FCollide && FParent && !FHasCollided && !FParent->Designing) {
        TCollideEdges edges;
        TXQObjBase* partner = nullptr;
        // With FNegCollide set, only the one object from CollideObj() is tested; otherwise the
        // scene's list is searched for the first hit.
        if (FNegCollide) {
            if (TXQObjBase* target = FEnabled ? CollideObj() : nullptr) {
                edges = CheckCollideWith(target, dx, dy);
                if (!edges.Empty()) partner = target;
            }
        } else {
            edges = Collide(dx, dy, partner);
        }
        if (!edges.Empty()) CollideAction(partner, edges);
    } else {
        FHasCollided = false;
    }
    if (KeyNeeded() && HasFocus()) FParent->NotifyFocusedObjMoved();
    UpdateLocalRect();
    if (FParent) FParent->NeedDrawNow = true;
    if (FOnMoved) FOnMoved(this);
}

// Shifts the object by an offset without going through Moved: no events run, no collision is
// tested and children are not carried along. The cached rectangle and drag region must therefore
// be shifted here too.
void TXQObjBase::ChangePosition(QPointF Pt)
{
    if (FLocked) return;
    Fx += float(Pt.x());
    Fy += float(Pt.y());
    FLocalRect.translate(Pt);
    FDragRegion.translate(Pt);
}

void TXQObjBase::UpdateParentDistance()
{
    if (!FChildren) return;
    for (TXQObjBase* child : *FChildren) {
        if (child->FOwnTransform)
            UpdateParentDistanceForOwnTransform(child);
        else
            child->FParentDistance = QPointF(child->Fx - Fx, child->Fy - Fy);
    }
}

void TXQObjBase::UpdateParentDistanceForOwnTransform(TXQObjBase* obj)
{
    if (!obj) return;
    const QPointF c = GetCenterPos(), cc = obj->GetCenterPos();
    const QSizeF s = GetScale();
    // The negated angle and the division by scale undo the parent's transform around its centre p.
    // With p at (50, 50), the child's centre at (90, 50), scale 2 and no rotation, the vector (40,
    // 0) becomes (20, 0).
    const double a = -double(GetAngle()) * std::numbers::pi / 180.0;
    const QPointF p(Fx + FWidth * c.x(), Fy + FHeight * c.y());
    const QPointF q(obj->Fx + obj->FWidth * cc.x(), obj->Fy + obj->FHeight * cc.y());
    const double vx = (q.x() - p.x()) / s.width(), vy = (q.y() - p.y()) / s.height();
    const double rx = vx * std::cos(a) - vy * std::sin(a);
    const double ry = vx * std::sin(a) + vy * std::cos(a);
    obj->FParentDistance = QPointF(float(p.x() + rx - cc.x() - Fx), float(p.y() + ry - cc.y() - Fy));
}

void TXQObjBase::UpdateChildCenters()
{
    if (!FChildren || FChildren->empty()) return;
    const QPointF c = GetCenterPos();
    const QPointF p(Fx + FWidth * c.x(), Fy + FHeight * c.y());
    const std::vector<TXQObjBase*> children = *FChildren;
    for (TXQObjBase* child : children) {
        if (child->FOwnTransform) {
            UpdateParentDistanceForOwnTransform(child);
            continue;
        }
        // The centre is a fraction of the child's size: a child without width or height keeps
        // the centre it has.
        if (child->FWidth == 0 || child->FHeight == 0) continue;
        // The parent's centre becomes the child's centre too, so both turn about one point. With
        // that point at (50, 50), a 20 by 20 child at (60, 40) gets (-0.5, 0.5); values outside 0
        // to 1 are normal here.
        child->SetValue(pnCenterX, (p.x() - child->Fx) / child->FWidth, QString(), nullptr);
        child->SetValue(pnCenterY, (p.y() - child->Fy) / child->FHeight, QString(), nullptr);
    }
}

void TXQObjBase::TransformChildren()
{
    if (!FChildren) return;
    const QSizeF s = GetScale();
    const std::vector<TXQObjBase*> children = *FChildren;
    for (TXQObjBase* child : children) {
        child->SetFlipX(FFlipX);
        child->SetFlipY(FFlipY);
        // A child with its own transform is only repositioned, from the FParentDistance stored
        // earlier by UpdateParentDistance or UpdateChildCenters. Other children take over the
        // parent's angle and scale.
        if (child->FOwnTransform) {
            const QPointF r = ScaledRotatedPoint(float(child->FParentDistance.x()), float(child->FParentDistance.y()),
                                                 *this, GetCenterPos(), GetAngle(), float(s.width()),
                                                 float(s.height()));
            const QPointF cc = child->GetCenterPos();
            child->SetPosition(float(Fx + r.x() - cc.x() * child->FWidth), float(Fy + r.y() - cc.y() * child->FHeight));
        } else {
            child->SetValue(pnAngle, GetAngle(), QString(), nullptr);
            child->SetValue(pnScaleX, s.width(), QString(), nullptr);
            child->SetValue(pnScaleY, s.height(), QString(), nullptr);
        }
    }
}

void TXQObjBase::ChangeFlipChildren()
{
    if (!FChildren) return;
    const std::vector<TXQObjBase*> children = *FChildren;
    for (TXQObjBase* child : children) {
        child->SetFlipX(FFlipX);
        child->SetFlipY(FFlipY);
    }
}

// ---------------------------------------------------------------------------------------------
// Hit tests and collisions

bool TXQObjBase::PtInObject(float X, float Y)
{
    if (FStyle != HostObjectStyle && !FDib) return false;
    // X and Y share the coordinate space of Fx and Fy here, whereas IsSolidAt and AlphaAt expect
    // them relative to the object's corner.
    const int x = RoundInt(double(X) - Fx), y = RoundInt(double(Y) - Fy);
    if (FStyle == HostObjectStyle) return x >= 0 && y >= 0 && x < FWidth && y < FHeight;
    QPoint des;
    if (!FDib->PosInFrame(QPoint(x, y), -1, 0, false, FFlipX, FFlipY, des)) return false;
    return FDib->AlphaAt(des.x(), des.y()) != 0;
}

bool TXQObjBase::IsSolidAt(float X, float Y)
{
    if (FStyle != HostObjectStyle && !FDib) return false;
    // Written as a negated range test so that a not-a-number coordinate is rejected as well.
    if (!(X >= 0 && X < FWidth && Y >= 0 && Y < FHeight)) return false;
    if (FStyle == HostObjectStyle) return true;
    const int col = FFlipX < 0 ? FWidth - RoundInt(X) : RoundInt(X);
    const int row = FFlipY < 0 ? FHeight - RoundInt(Y) : RoundInt(Y);
    return FDib->AlphaAt(col, row) != 0;
}

uint8_t TXQObjBase::AlphaAt(float X, float Y) const
{
    // Without a picture the result is 0 even for HostObjectStyle, unlike in the two hit tests
    // above.
    if (!FDib) return 0;
    QPoint des;
    if (!FDib->PosInFrame(QPoint(RoundInt(X), RoundInt(Y)), -1, 0, false, FFlipX, FFlipY, des)) return 0;
    return uint8_t(FDib->AlphaAt(des.x(), des.y()));
}

// A plain query: it ignores enabled state and level and runs no collision action. Rectangles are
// compared first, so pixels are read only inside the overlap, up to the first one solid in both
// objects.
bool TXQObjBase::IsCollidedWith(TXQObjBase* Obj2)
{
    if (!Obj2) return false;
    QRectF overlap;
    if (!Overlap(LocalRect(), Obj2->LocalRect(), overlap)) return false;
    const TIntRect r = RoundRect(overlap);
    for (int y = r.Top; y <= r.Bottom; ++y)
        for (int x = r.Left; x <= r.Right; ++x)
            if (IsSolidAt(float(x - double(Fx)), float(y - double(Fy)))
                && Obj2->IsSolidAt(float(x - double(Obj2->Fx)), float(y - double(Obj2->Fy))))
                return true;
    return false;
}

// More than a test: on a hit it also runs Obj2's collision action with Obj2's edges. The returned
// edges are this object's, and the caller runs this object's own action.
TCollideEdges TXQObjBase::CheckCollideWith(TXQObjBase* Obj2, double Dx, double Dy)
{
    if (!Obj2 || !FEnabled || !Obj2->FEnabled) return {};
    const QRectF r1 = LocalRect().translated(Dx, Dy);
    const QPointF p1(Fx + Dx, Fy + Dy);
    const QRectF r2 = Obj2->LocalRect();
    const QPointF p2(Obj2->Fx, Obj2->Fy);
    QRectF overlap;
    if (!Overlap(r1, r2, overlap)) return {};
    const TIntRect r = RoundRect(overlap);
    bool hit = false;
    QPointF h;
    // Rows run from the top and columns from the left, so h is the topmost common pixel, leftmost
    // in its row. The break leaves only the inner loop; the hit condition ends the outer one.
    for (int y = r.Top; y <= r.Bottom && !hit; ++y)
        for (int x = r.Left; x <= r.Right; ++x)
            if (IsSolidAt(float(x - p1.x()), float(y - p1.y()))
                && Obj2->IsSolidAt(float(x - p2.x()), float(y - p2.y()))) {
                hit = true;
                h = QPointF(x, y);
                break;
            }
    if (!hit) return {};

    TCollideEdges mine, theirs;
    // Without movement the pixel decides the edges. With movement the direction alone does: Dx 3
    // and Dy -2 give this object right and top, and the other left and bottom.
    if (Dx == 0 && Dy == 0) {
        mine.Include(EdgeAtPixel(h - p1, r1));
        theirs.Include(EdgeAtPixel(h - p2, r2));
    } else {
        if (Dx > 0) { mine.Include(TCollideEdge::ceRight); theirs.Include(TCollideEdge::ceLeft); }
        if (Dx < 0) { mine.Include(TCollideEdge::ceLeft); theirs.Include(TCollideEdge::ceRight); }
        if (Dy > 0) { mine.Include(TCollideEdge::ceBottom); theirs.Include(TCollideEdge::ceTop); }
        if (Dy < 0) { mine.Include(TCollideEdge::ceTop); theirs.Include(TCollideEdge::ceBottom); }
    }
    // Set before the action so that the macro Obj2 runs can find out which object struck it.
    if (Obj2->FParent) Obj2->FParent->EventObject = this;
    Obj2->CollideAction(this, theirs);
    return mine;
}

bool TXQObjBase::SameLevel(const TXQObjBase* Obj) const
{
    // Level 0 matches every level: 0 meets 3, but 2 does not meet 3.
    return FLevel == Obj->FLevel || FLevel == 0 || Obj->FLevel == 0;
}

TCollideEdges TXQObjBase::Collide(double Dx, double Dy, TXQObjBase*& CObj)
{
    // In design mode this returns before CObj is written, so the caller's initial value stays.
    if (FParent && FParent->Designing) return {};
    CObj = nullptr;
    if (FHasCollided) {
        FHasCollided = false;
        return {};
    }
    if (!FEnabled || !FParent) return {};
    return CollideInList(FParent->ObjectList(), Dx, Dy, CObj);
}

TCollideEdges TXQObjBase::CollideInList(const TXQObjList* List, double Dx, double Dy, TXQObjBase*& CObj)
{
    if (!List) return {};
    // By position: a collision macro may insert copies into the list while it is walked.
    for (int i = 0; i < List->Count(); ++i) {
        TXQObjBase* obj = List->Items(i);
        if (!obj || obj == this || !obj->FEnabled) continue;
        // This comes before the FCollide and level tests, so a group's own settings for these do
        // not matter and only its members are tested. CObj then names the member, not the group. A
        // disabled group was already skipped with all its contents.
        if (IsGroupObject(obj)) {
            const TCollideEdges edges = CollideInList(obj->ObjectList(), Dx, Dy, CObj);
            if (!edges.Empty()) return edges;
            continue;
        }
        if (!obj->FCollide || !SameLevel(obj)) continue;
        const TCollideEdges edges = CheckCollideWith(obj, Dx, Dy);
        // The first hit in list order ends the search, so one call reports a single partner even
        // when several objects overlap.
        if (!edges.Empty()) {
            CObj = obj;
            return edges;
        }
    }
    return {};
}

void TXQObjBase::CollideAction(TXQObjBase* CObj, TCollideEdges c) { DoCollide(CObj, c); }

} // namespace pimoli
