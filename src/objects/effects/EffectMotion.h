// The movement the travelling effect objects share: a step (DX, DY) inside a region of the scene
// that scrolls with the object, the test of a new position against the region's edges, and the
// stored and scripted forms of these settings. Each kind runs its own frame step and reacts to a
// hit in its own CollideAction; the base class's DoCollide raises OnCollide.
#pragma once

#include "scene/ObjBase.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <utility>

namespace pimoli {

// Script property ids of the step and the region.
namespace effectprop {
enum : uint16_t { pnDX = 19, pnDY = 20, pnRegionLeft = 21, pnRegionTop = 22, pnRegionRight = 23, pnRegionBottom = 24 };
} // namespace effectprop

// The region edges a top-left corner at (X, Y) lies beyond. Comparisons are strict, so a corner
// exactly on an edge is inside; a right hit replaces a left one (both only in an inverted region).
// An empty region gets no special case: (0, 0, 0, 0) reports right for every X above 0.
TCollideEdges EffectRegionEdges(const TRectSides& Region, double X, double Y);

// The property-text keys "DX", "DY" (default 0) and "Region" (missing parts 0) into the given
// fields; false for any other key. TStep is float or double.
template <class TStep>
bool ReadStepRegionKey(const QString& Key, const QString& Value, TStep& Dx, TStep& Dy, TRectSides& Region);

// The mirroring of a bounce: "Flip", "EnableFlipX" and "EnableFlipY" ("1" / "0") into the given
// flags; false for any other key.
bool ReadFlipKey(const QString& Key, const QString& Value, bool& Flip, bool& EnableFlipX, bool& EnableFlipY);

// Script properties 21 .. 24, each side its own number; a value that is no finite number leaves
// the side as it was. False for any other id.
bool SetEffectRegionValue(TRectSides& Region, uint16_t pn, double Value);
bool GetEffectRegionValue(const TRectSides& Region, uint16_t pn, double& Value);

// Property-text lines (each kind places them in its own order among its lines):
//   DX, DY    number                                 read default 0
//   Region    left,top,right,bottom, two decimals    missing parts 0
//
// Base is TXQObjBase or one of its descendants; the arguments after the region go to Base. TStep
// is the width of the held step: float, or double for the kinds that keep it in double precision.
template <class Base, class TStep = float>
class TXQEffectMover : public Base {
public:
    template <class... TArgs>
    explicit TXQEffectMover(const TRectSides& ARegion, TArgs&&... Args) : Base(std::forward<TArgs>(Args)...), FRegion(ARegion)
    {
    }

    TStep Dx() const { return FDx; }
    TStep Dy() const { return FDy; }
    const TRectSides& Region() const { return FRegion; }
    void SetRegion(const TRectSides& Value) { FRegion = Value; }

    // The scene scrolled by Pt: the base shift, and the region keeps its place relative to the
    // object; a Locked object keeps both.
    void ChangePosition(QPointF Pt) override
    {
        Base::ChangePosition(Pt);
        if (!this->FLocked) FRegion.translate(Pt);
    }

protected:
    // The edge test on the current position; a hit goes to CollideAction(nil, edges).
    TCollideEdges HitRegion()
    {
        const TCollideEdges edges = EffectRegionEdges(FRegion, this->Fx, this->Fy);
        if (!edges.Empty()) this->CollideAction(nullptr, edges);
        return edges;
    }

    // "DX", "DY" and "Region"; false for any other key.
    bool ReadMoveKey(const QString& Key, const QString& Value) { return ReadStepRegionKey(Key, Value, FDx, FDy, FRegion); }
    void AppendStepLines(QString& Out) const // DX, DY
    {
        this->AddPropLine(Out, "DX", PropFloatToText(FDx));
        this->AddPropLine(Out, "DY", PropFloatToText(FDy));
    }
    void AppendRegionLine(QString& Out) const { this->AddPropLine(Out, "Region", RectFToPropText(FRegion)); }

    // Script ids 19 .. 24, all stored directly; false for any other id. A kind whose DX or DY
    // goes through a setter handles that id before calling these.
    bool SetMoveValue(uint16_t pn, double Value)
    {
        if (pn == effectprop::pnDX)
            FDx = TStep(Value);
        else if (pn == effectprop::pnDY)
            FDy = TStep(Value);
        else
            return SetEffectRegionValue(FRegion, pn, Value);
        return true;
    }
    bool GetMoveValue(uint16_t pn, double& Value) const
    {
        if (pn == effectprop::pnDX)
            Value = FDx;
        else if (pn == effectprop::pnDY)
            Value = FDy;
        else
            return GetEffectRegionValue(FRegion, pn, Value);
        return true;
    }

    void CopyMoveFrom(const TXQEffectMover* Src)
    {
        FDx = Src->FDx;
        FDy = Src->FDy;
        FRegion = Src->FRegion;
    }

    TStep FDx = 0;
    TStep FDy = 0;
    TRectSides FRegion;
};

} // namespace pimoli
