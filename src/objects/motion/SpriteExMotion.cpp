// Posed sprite motion: free moves by DX and DY with bounces at the region's edges and at objects,
// trips to random points of the region, the region test of located sprites, MoveTo, PathTo and
// the Moving switch.
#include "objects/motion/SpriteEx.h"

#include "objects/motion/SpriteMotion.h"
#include "scene/Scene.h"
#include "scripting/FormulaRandom.h"

namespace pimoli {

void TXQObjSpriteEx::SetAutoMove(bool Value)
{
    if (Value == FAutoMove) return;
    FAutoMove = Value;
    if (!Value) FAutoMoving = false;
}

bool TXQObjSpriteEx::Moving() const
{
    if (!FEnabled || !FActive) return false;
    return FAutoMove ? FAutoMoving : FDx != 0 || FDy != 0;
}

void TXQObjSpriteEx::SetMoving(bool Value)
{
    if (Value == Moving()) return;
    if (Value) {
        if (!FAutoMove) return; // a free-moving sprite needs a delta
        if (FPathObj->MaxPoint() > 0 && FPathObj->Index() < FPathObj->MaxPoint())
            FAutoMoving = true;
        else
            AutoMoveToRandomPoint();
    } else if (FAutoMove) {
        FAutoMoving = false;
    } else {
        FDx = FDy = 0;
    }
}

void TXQObjSpriteEx::MoveTo(float X, float Y)
{
    // The trip takes over from a path walk.
    FPathMoving = false;
    const QPointF from = QPointF(Fx, Fy) - Origin();
    if (FTurbulent)
        FPathObj->CreateSineLine(float(from.x()), float(from.y()), X, Y, FAmplifier, FFreq, FStep);
    else
        FPathObj->CreateLinear(RoundInt(from.x()), RoundInt(from.y()), RoundInt(X), RoundInt(Y), FStep);
    FPathObj->SetIndex(0);
    FAutoMoving = true;
}

void TXQObjSpriteEx::PathTo(float X, float Y)
{
    MoveTo(X, Y);
    // Walked by the base's path walk instead: without turning, OnMove with the end flag.
    FAutoMoving = false;
    FPathObj->EnableRotating = false;
    FPathMoving = true;
}

void TXQObjSpriteEx::AutoMoveToRandomPoint()
{
    const QPointF o = Origin();
    const double r1 = Random(), r2 = Random();
    MoveTo(float(FRegion.left() + r1 * FRegion.width() - o.x()), float(FRegion.top() + r2 * FRegion.height() - o.y()));
}

void TXQObjSpriteEx::AutoMoveStep()
{
    const QPointF o = Origin();
    TXQPathObject& path = *FPathObj;
    if (path.Index() < path.MaxPoint() - 1) {
        path.SetIndex(path.Index() + 1);
        const QPointF p = path.CurrentPoint() + o;
        Fx = float(p.x());
        Fy = float(p.y());
        return;
    }
    FPathMoving = false;
    if (path.MaxPoint() > 0) {
        const QPointF p = path.GetPoint(path.MaxPoint() - 1) + o;
        Fx = float(p.x());
        Fy = float(p.y());
    }
    FAutoMoving = false;
    if (FAutoMove)
        AutoMoveToRandomPoint();
    else
        DoMove(0, 0, true);
}

void TXQObjSpriteEx::MoveByDelta()
{
    if (FDx == 0 && FDy == 0) return;
    TCollideEdges edges;
    TXQObjBase* hit = nullptr;
    if (FCollide) edges = Collide(FDx, FDy, hit);
    Fx += FDx;
    Fy += FDy;
    if (!hit) edges = RegionEdges(FRegion, QRectF(Fx, Fy, FWidth, FHeight), FDx, FDy);
    if (!edges.Empty()) CollideAction(hit, edges);
}

void TXQObjSpriteEx::RegionTest()
{
    // Only the position point, strictly outside, whatever the direction.
    TCollideEdges edges;
    if (FRegion.left() > Fx)
        edges.Include(TCollideEdge::ceLeft);
    else if (Fx > FRegion.right())
        edges.Include(TCollideEdge::ceRight);
    if (FRegion.top() > Fy) edges.Include(TCollideEdge::ceTop);
    if (Fy > FRegion.bottom()) edges.Include(TCollideEdge::ceBottom);
    if (!edges.Empty()) CollideAction(nullptr, edges);
}

void TXQObjSpriteEx::CollideAction(TXQObjBase* CObj, TCollideEdges c)
{
    FHasCollided = true;
    DoCollide(CObj, c);
    if (!FEnabled || !FActive || !Moving()) {
        FHasCollided = false;
        UpdateLocalRect();
        return;
    }
    if (FAutoMove)
        RetargetAfterCollision(CObj, c);
    else
        BounceAfterCollision(c);
}

void TXQObjSpriteEx::BounceAfterCollision(TCollideEdges Edges)
{
    const bool left = Edges.Contains(TCollideEdge::ceLeft), right = Edges.Contains(TCollideEdge::ceRight);
    const bool top = Edges.Contains(TCollideEdge::ceTop), bottom = Edges.Contains(TCollideEdge::ceBottom);
    if (left || right) {
        if (FRelativePos) {
            FInverse = !FInverse;
            SetXPos(float(left ? FRegion.left() : FRegion.right()));
        } else if (!FLocated) {
            FDx = -FDx;
        }
        if (FFlip) FFlipX = int16_t(-FFlipX);
    }
    if (top || bottom) {
        if (FRelativePos) {
            FInverse = !FInverse;
            SetYPos(float(top ? FRegion.top() : FRegion.bottom()));
        } else if (!FLocated) {
            FDy = -FDy;
        }
        if (FFlip) FFlipY = int16_t(-FFlipY);
    }
}

void TXQObjSpriteEx::RetargetAfterCollision(TXQObjBase* Obj, TCollideEdges Edges)
{
    const double r1 = Random(), r2 = Random();
    QPointF t(FRegion.left() + r1 * FRegion.width(), FRegion.top() + r2 * FRegion.height());
    QPointF p = t;
    // Beside the object hit, on the side the sprite came from, heading for that side of the region.
    if (Obj) {
        if (Edges.Contains(TCollideEdge::ceLeft)) {
            p.setX(Obj->XPos() + Obj->Width());
            t.setX(p.x() + Random() * (FRegion.right() - p.x()));
        }
        if (Edges.Contains(TCollideEdge::ceRight)) {
            p.setX(Obj->XPos() - FWidth);
            t.setX(FRegion.left() + Random() * (p.x() - FRegion.left()));
        }
        if (Edges.Contains(TCollideEdge::ceTop)) {
            p.setY(Obj->YPos() + Obj->Height());
            t.setY(p.y() + Random() * (FRegion.bottom() - p.y()));
        }
        if (Edges.Contains(TCollideEdge::ceBottom)) {
            p.setY(Obj->YPos() - FHeight);
            t.setY(FRegion.top() + Random() * (p.y() - FRegion.top()));
        }
    }
    Fx = float(p.x());
    Fy = float(p.y());
    // The region is in view positions, the trip's target a content position.
    t -= Origin();
    MoveTo(float(t.x()), float(t.y()));
}

} // namespace pimoli
