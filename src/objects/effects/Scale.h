// The scale object (module Talvo.Scale, scene type 13): its picture scaled equally on both axes
// about a centre point, the scale stepping each frame from a start towards an end scale and then
// turning back, restarting (at a random place of its region, if asked) or stopping with OnEnd.
#pragma once

#include "objects/effects/EffectMotion.h"
#include "scene/ObjBase.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

class TXQDibContext;

// Everything is kept in the base record's property text, after the base lines, in this order:
//   key       value           read default (value that is not a number)
//   Scale     float           0
//   Min       float           0      the start scale
//   Max       float           0      the end scale (may lie below the start: shrinking)
//   Return    "1" / "0"       the property-text Boolean rule
//   DS        float           0      the step per frame
//   Region    4 floats        missing parts 0
//   Rebirth   "1" / "0"
//   Random    "1" / "0"
//   CenterX   float           0.5
//   CenterY   float           0.5
// Values are stored as read, without the setters' limits. Nothing follows the base record.
//
// The region only serves the random restart; the object never travels by itself, so the mover's
// step (DX, DY) is neither stored nor scripted.
class TXQObjScale : public TXQEffectMover<TXQObjBase> {
public:
    static constexpr uint8_t ScaleStyle = 13;

    TXQObjScale(); // Create: pulses between 0.1 and 1 in steps of 0.05, turning back at the ends

    // ---- settings ----
    float Scale() const { return FScale; }
    // Held in 0.01 .. 5 and, with a step, not beyond the end scale; a change refreshes the bounds.
    void SetScale(float Value);
    float MinScale() const { return FMin; }
    void SetMinScale(float Value); // a change passes the current scale through SetScale again
    float MaxScale() const { return FMax; }
    void SetMaxScale(float Value);
    float Increasement() const { return FDs; }
    void SetIncreasement(float Value) { FDs = Value; }
    bool Return() const { return FReturn; }
    void SetReturn(bool Value) { FReturn = Value; }
    bool Rebirth() const { return FRebirth; }
    void SetRebirth(bool Value) { FRebirth = Value; }
    bool IsRandom() const { return FRandom; }
    void SetIsRandom(bool Value) { FRandom = Value; }
    QPointF CenterPos() const { return FCenterPos; }
    void SetCenterX(float Value);
    void SetCenterY(float Value);

    // A scene point in the picture's own coordinates: the scale about the centre and the
    // mirroring undone.
    QPointF AbsolutePoint(float X, float Y) const;

    // ---- overrides ----
    void UpdateLocalRect() override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    QPointF GetCenterPos() const override { return FCenterPos; }
    QSizeF GetScale() const override { return QSizeF(FScale, FScale); }
    // PtInObject takes a scene point, IsSolidAt an offset from the position; both hit only
    // pixels of the scaled picture that are not fully transparent.
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;

private:
    // Whether the scale lies outside the range from start to end, both ends inside.
    bool OutsideRange() const;
    // The end of the range: back one step, restart, or stop.
    void AtRangeEnd();

    QPointF FCenterPos{0.5, 0.5};
    float FScale = 1;
    float FMin = 0.1f;
    float FMax = 1;
    bool FReturn = true;
    float FDs = 0.05f;
    bool FRebirth = false;
    bool FRandom = false;
};

// The registration line of the scene's kind list: type byte 13, which receives the picture of
// its record's picture index.
void RegisterScaleObject();

} // namespace pimoli
