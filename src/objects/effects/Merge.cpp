// The merge object: settings, stored and scripted forms, the pulsing opacity and the travel with
// its reactions at region edges and other objects.
#include "objects/effects/Merge.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/FormulaRandom.h"

#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// Pulses a picture's opacity and carries it through a region. Each Action changes the opacity
// first, then follows a path or moves by (FDx, FDy), looking for an object hit before the move
// and, failing that, for a region edge after it. Either result goes to CollideAction, which
// rewrites the step or the position in place; Action then derives the mirroring and reports to
// Moved from those updated fields. Draw only reads the opacity and tolerates values that stand one
// step outside the range.
enum : uint16_t {
    pnFromX = 17, pnFromY = 18, pnFlip = 25, pnReturn = 28, pnRandom = 29, pnIncreasement = 46,
    pnMoveReturn = 47, pnMinMerge = 61, pnMaxMerge = 62,
};

} // namespace

TXQObjMerge::TXQObjMerge() : TXQEffectMover(QRectF())
{
    FStyle = MergeStyle;
    // Starts at the top of the default range 0 to 100. The first Action therefore steps to 105,
    // which turns the step to -5, and fading begins on the call after that.
    FTrans = 100;
}

std::unique_ptr<TXQObjBase> TXQObjMerge::NewInstance() const { return std::make_unique<TXQObjMerge>(); }

void TXQObjMerge::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    // A source of another kind has given its base fields by now and has nothing more to offer. The
    // settings below exist only in a merge object.
    const auto* src = dynamic_cast<const TXQObjMerge*>(AObj);
    if (!src || src == this) return;
    FDt = src->FDt;
    FMinTrans = src->FMinTrans;
    FMaxTrans = src->FMaxTrans;
    FReturn = src->FReturn;
    FFromX = src->FFromX;
    FFromY = src->FFromY;
    CopyMoveFrom(src);
    FIsFlip = src->FIsFlip;
    FMoveReturn = src->FMoveReturn;
    FIsRandom = src->FIsRandom;
}

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjMerge::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    auto line = [&out](const char* key, const QString& value) { AddPropLine(out, key, value); };
    line("Dt", QString::number(FDt));
    line("MinTrans", QString::number(FMinTrans));
    line("MaxTrans", QString::number(FMaxTrans));
    line("Return", PropBoolToText(FReturn));
    line("FromX", QString::number(FFromX));
    line("FromY", QString::number(FFromY));
    AppendStepLines(out);
    line("Flip", PropBoolToText(FIsFlip));
    line("MoveReturn", PropBoolToText(FMoveReturn));
    line("Random", PropBoolToText(FIsRandom));
    AppendRegionLine(out);
    return out;
}

void TXQObjMerge::SetPropText(const QString& Key, const QString& Value)
{
    // Movement keys are consumed here, so the chain below sees just the merge object's own keys
    // and passes unknown ones to the base class.
    if (ReadMoveKey(Key, Value)) return;
    if (Key == u"Dt")
        FDt = int16_t(PropTextToInt(Value, 0));
    else if (Key == u"MinTrans")
        FMinTrans = int16_t(PropTextToInt(Value, 0));
    else if (Key == u"MaxTrans")
        FMaxTrans = int16_t(PropTextToInt(Value, 0));
    else if (Key == u"Return")
        FReturn = PropTextToBool(Value);
    else if (Key == u"FromX")
        FFromX = PropTextToInt(Value, 0);
    else if (Key == u"FromY")
        FFromY = PropTextToInt(Value, 0);
    else if (Key == u"Flip")
        FIsFlip = PropTextToBool(Value);
    else if (Key == u"MoveReturn")
        FMoveReturn = PropTextToBool(Value);
    else if (Key == u"Random")
        FIsRandom = PropTextToBool(Value);
    else
        TXQObjBase::SetPropText(Key, Value);
}

void TXQObjMerge::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    // The movement ids come first; an id accepted there never reaches the switch.
    if (SetMoveValue(pn, IValue)) return;
    switch (pn) {
    case pnFromX: FFromX = RoundInt(IValue); break;
    case pnFromY: FFromY = RoundInt(IValue); break;
    case pnFlip: FIsFlip = IValue != 0; break;
    case pnReturn: FReturn = IValue != 0; break;
    case pnRandom: FIsRandom = IValue != 0; break;
    case pnIncreasement: FDt = int16_t(RoundInt(IValue)); break;
    case pnMoveReturn: FMoveReturn = IValue != 0; break;
    case pnMinMerge: FMinTrans = int16_t(RoundInt(IValue)); break;
    case pnMaxMerge: FMaxTrans = int16_t(RoundInt(IValue)); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjMerge::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    // Collected in a local variable so that the caller's Value stays untouched until an id is
    // recognised. The base class receives it as it came in.
    double v = 0;
    if (!GetMoveValue(pn, v)) {
        switch (pn) {
        case pnFromX: v = FFromX; break;
        case pnFromY: v = FFromY; break;
        case pnFlip: v = FIsFlip ? 1 : 0; break;
        case pnReturn: v = FReturn ? 1 : 0; break;
        case pnRandom: v = FIsRandom ? 1 : 0; break;
        case pnIncreasement: v = FDt; break;
        case pnMoveReturn: v = FMoveReturn ? 1 : 0; break;
        case pnMinMerge: v = FMinTrans; break;
        case pnMaxMerge: v = FMaxTrans; break;
        default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
        }
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjMerge::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    for (uint16_t id : {pnMinMerge, pnMaxMerge, pnIncreasement, pnMoveReturn, pnRandom})
        AddPropertyToList(List, id);
    // Runs through the numbers 17 to 25, which also lists the ids between pnFlip and the two start
    // point ids. It depends on the numbering: moving either end changes what the list offers.
    for (uint16_t id = pnFromX; id <= pnFlip; ++id) AddPropertyToList(List, id);
    AddPropertyToList(List, pnReturn);
}

// ---------------------------------------------------------------------------------------------
// Play cycle and drawing

void TXQObjMerge::Action(TXQDibContext* /*ADib*/)
{
    if (!FEnabled) return;
    // Fetched before the active test, so an inactive object still gets its picture and Draw can
    // show it.
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (!FActive) return;

    // A step of 0 freezes the opacity, and the range is then not applied either.
    if (FDt != 0) {
        FTrans = int16_t(FTrans + FDt);
        if (FTrans < FMinTrans || FTrans > FMaxTrans) {
            // Reversed, the opacity stays one step beyond the end for this frame.
            if (FReturn)
                FDt = int16_t(-FDt);
            else
                FTrans = FMinTrans;
        }
    }
    // Placed after the opacity step, so an object positioned by its parent keeps pulsing and skips
    // just its own travel for this frame.
    if (FParentSetPos) {
        FParentSetPos = false;
        return;
    }
    if (FPathMoving) {
        // A path replaces the travel completely: the collision, region and mirroring code below
        // does not run.
        PathStep();
        return;
    }
    if (FDx == 0 && FDy == 0) return;

    const float oldX = Fx, oldY = Fy;
    TCollideEdges edges;
    TXQObjBase* hit = nullptr;
    // Must run before the position changes, since it is given the step that is about to be made.
    if (FCollide) edges = Collide(FDx, FDy, hit);
    Fx += FDx;
    Fy += FDy;
    // An object hit takes precedence: the region is not tested in that frame.
    if (!hit) {
        if (FParent) FParent->SetEventValue1(0);
        // Replaces the edges from Collide, which named no object, with those of the region at the
        // new position.
        edges = EffectRegionEdges(FRegion, Fx, Fy);
    }
    if (!edges.Empty()) CollideAction(hit, edges);
    // Done after CollideAction, so a step reversed at an edge already shows in the mirroring of
    // this frame.
    if (FIsFlip) {
        FFlipX = FDx > 0 ? 1 : -1;
        FFlipY = FDy > 0 ? 1 : -1;
    }
    Moved(oldX, oldY, Fx, Fy);
}

void TXQObjMerge::CollideAction(TXQObjBase* CObj, TCollideEdges c)
{
    // Plain writes: the position is not clamped, and a reversal shows from the next frame.
    if (c.Contains(TCollideEdge::ceLeft) || c.Contains(TCollideEdge::ceRight)) {
        // A left or right hit changes the horizontal axis alone: either the step turns round or x
        // goes back to the start point. A corner hit runs this block and the vertical one below.
        if (FMoveReturn)
            FDx = -FDx;
        else
            Fx = float(FFromX);
        // Picks a new lane only for purely horizontal travel, whether the step was reversed or the
        // object restarted. In a region from 100 to 300 a draw of 0.25 gives y 150. An object that
        // also moves vertically keeps its y.
        if (FIsRandom && FDy == 0) Fy = float(FRegion.top() + RoundInt(Random() * (FRegion.bottom() - FRegion.top())));
    }
    if (c.Contains(TCollideEdge::ceTop) || c.Contains(TCollideEdge::ceBottom)) {
        if (FMoveReturn)
            FDy = -FDy;
        else
            Fy = float(FFromY);
        if (FIsRandom && FDx == 0) Fx = float(FRegion.left() + RoundInt(Random() * (FRegion.right() - FRegion.left())));
    }
    FHasCollided = true;
    // Called last, so whatever it triggers finds the new step and position already in place.
    DoCollide(CObj, c);
}

void TXQObjMerge::Draw(TXQDibContext* ADib)
{
    if (!FEnabled || !ADib) return;
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    // A downward pulse may stand below 0 for one frame, for example at -5. Nothing is drawn then,
    // as the unsigned cast below would make it a large number.
    if (!FDib || FTrans < 0) return;
    // The cap at 100 covers the upper end in the same way: 105 is drawn as 100 while the field
    // keeps 105.
    ADib->DrawDib(FDib, QPointF(Fx, Fy), QPointF(FOriginX, FOriginY), QSizeF(FWidth, FHeight),
                  QPointF(FFlipX, FFlipY), uint16_t(std::min<int16_t>(FTrans, 100)));
}

void TXQObjMerge::ChangePosition(QPointF Pt)
{
    TXQEffectMover::ChangePosition(Pt);
    // The start point moves along with the object, so restarts keep their distance from it. A
    // locked object keeps its start point. The shift is rounded, so a move of 0.4 leaves it where
    // it was.
    if (FLocked) return;
    FFromX += RoundInt(Pt.x());
    FFromY += RoundInt(Pt.y());
}

// ---------------------------------------------------------------------------------------------

void RegisterMergeObject()
{
    RegisterSceneObjectKind(TXQObjMerge::MergeStyle, SceneObjectKindOf<TXQObjMerge>("TXQObjMerge", true));
}

} // namespace pimoli
