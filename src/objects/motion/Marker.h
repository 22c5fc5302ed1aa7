// The marker object (module Talvo.Marker, scene type 28): an invisible trigger that runs its
// "OnInView" macro (the user macro, event 10) when scrolling carries it across the view's left or
// top edge, and its OnCollide macro once when it overlaps its collision partner.
#pragma once

#include "scene/ObjBase.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

// Property text, after the base lines:
//   key      value     read when not well-formed
//   NameID   decimal   0
// Nothing is appended after the base record.
class TXQObjMarker : public TXQObjBase {
public:
    static constexpr uint8_t MarkerStyle = 28;

    TXQObjMarker(); // Create: no picture, 20 x 50, shown user macro "OnInView"

    int16_t NameID() const { return FNameID; } // kept and stored; the marker does nothing with it
    void SetNameID(int16_t Value) { FNameID = Value; }

    // ---- overrides ----
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    // Moves like every object, then judges the crossing of the view's left edge, else of its top
    // edge: a crossing shorter than the view fires.
    void ChangePosition(QPointF Pt) override;
    // While Collision is on: overlapping the partner runs OnCollide once and switches it off.
    void Action(TXQDibContext* ADib) override;

private:
    void FireInView();

    int16_t FNameID = 0;
};

void RegisterMarkerObject();

} // namespace pimoli
