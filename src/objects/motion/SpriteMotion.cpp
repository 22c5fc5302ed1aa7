// Sprite and moving-button movement: free moves with bouncing, auto-moves, path walks to a point.
#include "objects/motion/SpriteMotion.h"

#include "canvas/KQZGraphs.h"
#include "objects/effects/EffectMotion.h"
#include "objects/motion/Button.h"
#include "scene/Scene.h"
#include "scripting/FormulaRandom.h"

#include <cmath>

namespace pimoli {

using namespace spriteprop;

namespace {

// Turning after a MoveTo with AutoRotate takes this many logic steps.
constexpr int TurnSteps = 5;

} // namespace

// Comparisons are inclusive, so touching counts: with the left side at 0, x at 0 and Dx = -3 give
// ceLeft. The sign tests mean an object still on an edge after turning round is not reported
// again, as its delta now points inwards. At most one edge per axis comes back, so a corner gives
// two.
TCollideEdges RegionEdges(const TRectSides& Region, const QRectF& Rect, float Dx, float Dy)
{
    TCollideEdges edges;
    const float x = float(Rect.x()), y = float(Rect.y());
    if (float(Region.left()) >= x && Dx < 0) edges.Include(TCollideEdge::ceLeft);
    if (x + float(Rect.width()) >= float(Region.right()) && Dx > 0) edges.Include(TCollideEdge::ceRight);
    if (float(Region.top()) >= y && Dy < 0) edges.Include(TCollideEdge::ceTop);
    if (y + float(Rect.height()) >= float(Region.bottom()) && Dy > 0) edges.Include(TCollideEdge::ceBottom);
    return edges;
}

// ---------------------------------------------------------------------------------------------
// Settings

template <class Base> void TXQMotion<Base>::SetAutoMove(bool Value)
{
    // Setting the same value again leaves a running trip alone. Switching on starts no trip by
    // itself; SetMoving or MoveTo does that.
    if (Value == FAutoMove) return;
    FAutoMove = Value;
    if (!Value) FAutoMoving = false;
}

template <class Base> bool TXQMotion<Base>::Moving() const
{
    if (!this->FEnabled || !this->FActive) return false;
    // With AutoMove off only the deltas count, so a single MoveTo trip with DX and DY at 0 reads
    // as not moving, although FAutoMoving is set.
    return FAutoMove ? FAutoMoving : FDx != 0 || FDy != 0;
}

template <class Base> void TXQMotion<Base>::SetMoving(bool Value)
{
    // Compared with the effective state, not a stored flag: on a disabled or inactive object,
    // switching off returns here and keeps its deltas or trip flag.
    if (Value == Moving()) return;
    if (Value) {
        // Without AutoMove there is no delta to start from, so the request has no effect.
        if (!FAutoMove) return;
        const TXQPathObject& path = *this->FPathObj;
        // A path stopped midway is resumed at its current index; an empty path or an index outside
        // it gets a new random target instead.
        if (path.MaxPoint() > 0 && path.Index() >= 0 && path.Index() < path.MaxPoint())
            FAutoMoving = true;
        else
            NewAutoTarget();
    } else if (FAutoMove) {
        FAutoMoving = false;
    } else {
        // The speed is not remembered, so a later SetMoving(true) cannot bring the free move back;
        // DX or DY must be set again.
        FDx = FDy = 0;
    }
}

template <class Base> void TXQMotion<Base>::ChangePosition(QPointF Pt)
{
    Base::ChangePosition(Pt);
    // The Region is held in view positions, so it shifts by the same offset as the view; otherwise
    // the bounds would slide over the content.
    if (!this->FLocked) FRegion.translate(Pt);
}

// ---------------------------------------------------------------------------------------------
// Targets and paths

template <class Base> void TXQMotion<Base>::BuildPathTo(float X, float Y)
{
    // ReadMotionKey stores Step unclamped, so 0 or a negative number can arrive here. A sprite
    // keeps the correction in FStep, while a button only uses the local value below.
    if (FSpriteRules && FStep < 1) FStep = 1;
    const int step = FStep < 1 ? 1 : FStep;
    // Path points are content positions: a view x of 130 with a scroll offset of 30 starts the
    // path at 100.
    const QPointF from = QPointF(this->Fx, this->Fy) - this->ScrollOffset();
    TXQPathObject& path = *this->FPathObj;
    if (FTurbulent)
        path.CreateSineLine(float(from.x()), float(from.y()), X, Y, FAmplifier, FFreq, step);
    else
        path.CreateLinear(RoundInt(from.x()), RoundInt(from.y()), RoundInt(X), RoundInt(Y), step);
    path.SetAngle(float(PointAngle(float(from.x()), float(from.y()), X, Y)));
}

template <class Base> void TXQMotion<Base>::MoveTo(float X, float Y)
{
    // The new path is walked by the auto-move: a path walk on the old one ends.
    this->FPathMoving = false;
    // The path must be rebuilt before its heading is read below, or the turn would be worked out
    // from the previous trip.
    BuildPathTo(X, Y);
    TXQPathObject& path = *this->FPathObj;
    // Drops what is left of an earlier turn, which would otherwise go on with its old delta during
    // the new trip.
    FAutoRotateCount = 0;
    if (FAutoRotate) {
        const float heading = path.GetAngle(0);
        if (heading != this->FAngle) {
            // No wrap-around: from 350 to 10 the turn goes back through 180.
            FAutoRotateCount = TurnSteps;
            // From 0 to 90 this gives 18 per step, added five times by TurnStep.
            FAutoRotateDelta = (heading - this->FAngle) / float(TurnSteps);
        }
    }
    path.SetIndex(0);
    FAutoMoving = true;
}

template <class Base> void TXQMotion<Base>::PathTo(float X, float Y)
{
    // Cleared so that MoveOneStep does not fall through to an auto-move over the same path once
    // the path walk is over.
    FAutoMoving = false;
    BuildPathTo(X, Y);
    TXQPathObject& path = *this->FPathObj;
    path.EnableRotating = FAutoRotate;
    path.SetIndex(0);
    this->FPathMoving = true;
}

template <class Base> QPointF TXQMotion<Base>::RandomRegionPoint() const
{
    // Separate initialisers fix the order of the draws, x before y; as constructor arguments their
    // order would be unspecified.
    const double r1 = Random(), r2 = Random();
    return QPointF(FRegion.left() + r1 * FRegion.width(), FRegion.top() + r2 * FRegion.height());
}

template <class Base> void TXQMotion<Base>::NewAutoTarget()
{
    const QPointF s = this->ScrollOffset();
    // The random point is a view position like the Region, and MoveTo wants a content position.
    const QPointF t = RandomRegionPoint() - s;
    if (FSpriteRules && !FAutoRotate && FFlip) {
        // Both sides are content positions. A target to the right gives 1; one to the left or at
        // the same x gives -1.
        if (FEnableFlipX) this->SetFlipX(t.x() > this->Fx - s.x() ? 1 : -1);
        if (FEnableFlipY) this->SetFlipY(t.y() > this->Fy - s.y() ? 1 : -1);
    }
    MoveTo(float(t.x()), float(t.y()));
}

// Picks the next trip after a collision. An axis without a touched edge keeps its plain random
// coordinate, so only the blocked direction is constrained. With no object, as at the Region's
// edge, the position stays and only the target is chosen.
template <class Base> void TXQMotion<Base>::TargetAwayFrom(TXQObjBase* CObj, TCollideEdges c)
{
    QPointF t = RandomRegionPoint();
    const bool left = c.Contains(TCollideEdge::ceLeft), right = c.Contains(TCollideEdge::ceRight);
    const bool top = c.Contains(TCollideEdge::ceTop), bottom = c.Contains(TCollideEdge::ceBottom);
    // Out of the object hit, and the target on the free side of it (or of the region's edge).
    if (left) {
        // Must come before the target is drawn, which starts from the corrected Fx. An object at
        // 200 with width 50 puts Fx at 250; with the Region's right side at 400, the target is 250
        // plus a random share of 150.
        if (CObj) this->Fx = CObj->XPos() + float(CObj->Width());
        t.setX(this->Fx + Random() * (FRegion.right() - this->Fx));
    } else if (right) {
        // Here this object's own width counts: 30 wide against an object at 200, it is placed at
        // 170, and the target is drawn between the Region's left side and 170.
        if (CObj) this->Fx = CObj->XPos() - float(this->FWidth);
        t.setX(FRegion.left() + Random() * (this->Fx - FRegion.left()));
    }
    if (top) {
        if (CObj) this->Fy = CObj->YPos() + float(CObj->Height());
        t.setY(this->Fy + Random() * (FRegion.bottom() - this->Fy));
    } else if (bottom) {
        if (CObj) this->Fy = CObj->YPos() - float(this->FHeight);
        t.setY(FRegion.top() + Random() * (this->Fy - FRegion.top()));
    }
    // Sprites skip this, and since MoveTo does not touch the flips either, theirs stay unchanged
    // until NewAutoTarget picks a target.
    if (!FSpriteRules && !FAutoRotate && FFlip) {
        if ((left || right) && FEnableFlipX) this->SetFlipX(-this->FFlipX);
        if ((top || bottom) && FEnableFlipY) this->SetFlipY(-this->FFlipY);
    }
    t -= this->ScrollOffset();
    MoveTo(float(t.x()), float(t.y()));
}

// ---------------------------------------------------------------------------------------------
// Steps

template <class Base> bool TXQMotion<Base>::TurnStep()
{
    // The call that uses up the last step still returns true, so a turn takes five full calls and
    // the first false comes on the sixth.
    if (FAutoRotateCount <= 0) return false;
    this->FAngle += FAutoRotateDelta;
    --FAutoRotateCount;
    this->UpdateLocalRect();
    return true;
}

template <class Base> void TXQMotion<Base>::MoveOneStep()
{
    // A path walk or trip takes precedence over DX and DY but leaves them untouched, so a free
    // move can carry on with the same deltas afterwards.
    if (this->FPathMoving)
        this->PathStep();
    else if (FAutoMoving)
        AutoMoveStep();
    else
        FreeMove();
}

template <class Base> void TXQMotion<Base>::AutoMoveStep()
{
    TXQPathObject& path = *this->FPathObj;
    // Fetched at each step, so a trip stays on its content path when the scene scrolls on the way.
    const QPointF s = this->ScrollOffset();
    // With MaxPoint 4 the index runs 1, 2, 3 on successive steps. The step after that takes the
    // other branch, settles on point 3 and ends the trip.
    if (path.Index() < path.MaxPoint() - 1) {
        path.SetIndex(path.Index() + 1);
        const QPointF p = path.CurrentPoint() + s;
        this->Fx = float(p.x());
        this->Fy = float(p.y());
    } else {
        // An empty path has no last point to stand on.
        if (path.MaxPoint() > 0) {
            const QPointF p = path.GetPoint(path.MaxPoint() - 1) + s;
            this->Fx = float(p.x());
            this->Fy = float(p.y());
        }
        // Cleared before what follows, because NewAutoTarget sets it again through MoveTo;
        // clearing it afterwards would stop the new trip at once.
        FAutoMoving = false;
        if (FAutoMove)
            NewAutoTarget();
        else
            this->DoMove(0, 0, true);
    }
    this->UpdateLocalRect();
}

// Objects are tested before the move, with the delta about to be applied, and the Region after it,
// at the new position. Region edges are looked up only if no object edge was found, so one step
// leads to at most one CollideAction.
template <class Base> void TXQMotion<Base>::FreeMove()
{
    if (FDx == 0 && FDy == 0) return;
    TCollideEdges edges;
    TXQObjBase* hit = nullptr;
    if (FSpriteRules) {
        if (this->FCollide && !this->FHasCollided) {
            if (!this->FNegCollide) {
                edges = this->Collide(FDx, FDy, hit);
            } else if (!this->FEnabled) {
                this->FHasCollided = false;
            } else if (TXQObjBase* partner = this->CollideObj()) {
                // Only the partner is tested, and hit is set only on contact, so a null hit with
                // edges below stands for the Region.
                edges = this->CheckCollideWith(partner, FDx, FDy);
                if (!edges.Empty()) hit = partner;
            }
        }
    } else if (this->FCollide) {
        edges = this->Collide(FDx, FDy, hit);
    }
    this->Fx += FDx;
    this->Fy += FDy;
    if (edges.Empty()) edges = RegionEdges(FRegion, QRectF(this->Fx, this->Fy, this->FWidth, this->FHeight), FDx, FDy);
    if (!edges.Empty()) CollideAction(hit, edges);
    this->UpdateLocalRect();
}

template <class Base> void TXQMotion<Base>::TurnRound(TCollideEdges c)
{
    if (c.Contains(TCollideEdge::ceLeft) || c.Contains(TCollideEdge::ceRight)) {
        // Adding the reversed delta takes back the step FreeMove has just made: from 98 with DX 5
        // the object went to 103, and now returns to 98 with DX -5. An axis without a touched edge
        // keeps its step.
        FDx = -FDx;
        this->Fx += FDx;
        if (FFlip && FEnableFlipX) this->SetFlipX(-this->FFlipX);
    }
    if (c.Contains(TCollideEdge::ceTop) || c.Contains(TCollideEdge::ceBottom)) {
        FDy = -FDy;
        this->Fy += FDy;
        if (FFlip && FEnableFlipY) this->SetFlipY(-this->FFlipY);
    }
}

template <class Base> void TXQMotion<Base>::CollideAction(TXQObjBase* CObj, TCollideEdges c)
{
    // Set before DoCollide, so the flag already holds while the collision is being reported.
    this->FHasCollided = true;
    this->DoCollide(CObj, c);
    // Checked after DoCollide, so an object found disabled, inactive or at rest by then is neither
    // turned nor given a target. Clearing the flag lets a sprite's next free move test for objects
    // again.
    if (!this->FEnabled || !this->FActive || !Moving()) {
        this->FHasCollided = false;
        this->UpdateLocalRect();
        return;
    }
    if (!FEnableBouncing) return; // a sprite that does not bounce keeps going
    if (FAutoMove)
        TargetAwayFrom(CObj, c);
    else
        TurnRound(c);
}

// ---------------------------------------------------------------------------------------------
// Stored and scripted forms

template <class Base> bool TXQMotion<Base>::ReadMotionKey(const QString& Key, const QString& Value)
{
    // False means the key is not a motion key, which leaves it to the caller; a known key gives
    // true even if its value fell back to a default.
    if (ReadStepRegionKey(Key, Value, FDx, FDy, FRegion) || ReadFlipKey(Key, Value, FFlip, FEnableFlipX, FEnableFlipY))
        return true;
    // Switches and Step go straight into their fields, without the setters' side effects or
    // limits: a Step of 80 stays 80. Freq and Amplify pass through their setters, so a Freq of 1
    // becomes 2.
    if (Key == u"AutoMove")
        FAutoMove = PropTextToBool(Value);
    else if (Key == u"AutoRotate")
        FAutoRotate = PropTextToBool(Value);
    else if (Key == u"Step")
        FStep = PropTextToInt(Value, 1);
    else if (Key == u"Turbulent")
        FTurbulent = PropTextToBool(Value);
    else if (Key == u"Freq")
        SetFrequency(float(PropTextToFloat(Value, 2)));
    else if (Key == u"Amplify")
        SetAmplify(float(PropTextToFloat(Value, 2)));
    else
        return false;
    return true;
}

template <class Base> void TXQMotion<Base>::AppendMoveLines(QString& Out) const
{
    AppendPropLine(Out, "DX", PropFloatToText(FDx));
    AppendPropLine(Out, "DY", PropFloatToText(FDy));
    AppendPropLine(Out, "Region", RectFToPropText(FRegion));
}

template <class Base> void TXQMotion<Base>::AppendFlipLines(QString& Out) const
{
    AppendPropLine(Out, "Flip", PropBoolToText(FFlip));
    AppendPropLine(Out, "EnableFlipX", PropBoolToText(FEnableFlipX));
    AppendPropLine(Out, "EnableFlipY", PropBoolToText(FEnableFlipY));
}

template <class Base> void TXQMotion<Base>::AppendAutoMoveLines(QString& Out) const
{
    AppendPropLine(Out, "AutoMove", PropBoolToText(FAutoMove));
    AppendPropLine(Out, "AutoRotate", PropBoolToText(FAutoRotate));
    // Written as held, so a Step read as 0 is written as 0 again unless a sprite has built a path
    // in between.
    AppendPropLine(Out, "Step", QString::number(FStep));
}

template <class Base> void TXQMotion<Base>::AppendWaveLines(QString& Out) const
{
    AppendPropLine(Out, "Turbulent", PropBoolToText(FTurbulent));
    AppendPropLine(Out, "Freq", PropFloatToText(FFreq));
    AppendPropLine(Out, "Amplify", PropFloatToText(FAmplifier));
}

template <class Base> bool TXQMotion<Base>::SetMotionValue(uint16_t pn, double IValue)
{
    // Anything other than 0 switches on, including -1 and 0.5.
    const bool on = IValue != 0;
    switch (pn) {
    case pnDX: FDx = float(IValue); break;
    case pnDY: FDy = float(IValue); break;
    case pnRegionLeft:
    case pnRegionTop:
    case pnRegionRight:
    // The subtraction turns the id into a side index from 0 to 3, so the four Region ids must stay
    // consecutive and in the order left, top, right, bottom.
    case pnRegionBottom: FRegion.SetSide(pn - pnRegionLeft, IValue); break;
    case pnFlip: FFlip = on; break;
    case pnEnableFlipX: FEnableFlipX = on; break;
    case pnEnableFlipY: FEnableFlipY = on; break;
    case pnTurbulence: FTurbulent = on; break;
    // Rounded first, then limited to 1 to 50: 0.4 gives 1 and 80 gives 50.
    case pnStep: SetStep(RoundInt(IValue)); break;
    case pnAutoMove: SetAutoMove(on); break;
    case pnAutoRotate: FAutoRotate = on; break;
    case pnFrequency: SetFrequency(float(IValue)); break;
    case pnAmplify: SetAmplify(float(IValue)); break;
    // Not a plain field: this can start a trip, resume one, or set both deltas to 0.
    case pnMoving: SetMoving(on); break;
    default: return false;
    }
    return true;
}

// Reads back what is in effect, not what was passed in: a frequency set to 1 reads as 2. Switches
// read as 1 or 0, and for an unknown id Value is left untouched.
template <class Base> bool TXQMotion<Base>::GetMotionValue(uint16_t pn, double& Value) const
{
    switch (pn) {
    case pnDX: Value = FDx; break;
    case pnDY: Value = FDy; break;
    case pnRegionLeft: Value = FRegion.left(); break;
    case pnRegionTop: Value = FRegion.top(); break;
    case pnRegionRight: Value = FRegion.right(); break;
    case pnRegionBottom: Value = FRegion.bottom(); break;
    case pnFlip: Value = FFlip; break;
    case pnEnableFlipX: Value = FEnableFlipX; break;
    case pnEnableFlipY: Value = FEnableFlipY; break;
    case pnTurbulence: Value = FTurbulent; break;
    case pnStep: Value = FStep; break;
    case pnAutoMove: Value = FAutoMove; break;
    case pnAutoRotate: Value = FAutoRotate; break;
    case pnFrequency: Value = FFreq; break;
    case pnAmplify: Value = FAmplifier; break;
    // Worked out on the spot, so it reads 0 for a disabled object even with deltas set.
    case pnMoving: Value = Moving(); break;
    default: return false;
    }
    return true;
}

// Copies settings, not progress: the turn counter and its delta are left out, and FSpriteRules is
// fixed at construction. Fields are assigned directly, so an unclamped Step carries over as it is.
// Src must not be null.
template <class Base> void TXQMotion<Base>::CopyMotionFrom(const TXQMotion* Src)
{
    FDx = Src->FDx;
    FDy = Src->FDy;
    FRegion = Src->FRegion;
    FFlip = Src->FFlip;
    FEnableFlipX = Src->FEnableFlipX;
    FEnableFlipY = Src->FEnableFlipY;
    FAutoMove = Src->FAutoMove;
    FAutoRotate = Src->FAutoRotate;
    FStep = Src->FStep;
    FTurbulent = Src->FTurbulent;
    FAmplifier = Src->FAmplifier;
    FFreq = Src->FFreq;
    FEnableBouncing = Src->FEnableBouncing;
    FAutoMoving = false; // the copy's path is new and empty
}

// The member bodies live in this source file, so other units can link only against the bases
// instantiated here; a further Base needs its own line.
template class TXQMotion<TXQScaledObject>;
template class TXQMotion<TXQObjButton>;

} // namespace pimoli
