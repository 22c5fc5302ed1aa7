// What the rotation and scale-rotate objects share: a picture turned about a centre given as
// fractions of the object's size, rocking limits, handing the transform to child objects, the
// settings' stored and scripted forms, and the hit tests through the object's own transform.
#pragma once

#include "objects/effects/EffectMotion.h"
#include "scene/ObjBase.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>

namespace pimoli {

class TDibObject;

// Property-text keys read here (each kind writes them in its own order among its lines):
//   CenterX, CenterY     float         read default 0.5
//   Rocking              "1" / "0"
//   MinAngle, MaxAngle   float         0
//   TransChilds          "1" / "0"
class TXQTurnObject : public TXQEffectMover<TXQObjBase> {
public:
    explicit TXQTurnObject(const TRectSides& ARegion) : TXQEffectMover(ARegion) {}

    void SetDx(float Value) { FDx = Value; }
    void SetDy(float Value) { FDy = Value; }
    float Angle() const { return FAngle; }
    bool Rocking() const { return FRocking; }
    void SetRocking(bool Value) { FRocking = Value; }
    float MinAngle() const { return FMinAngle; }
    void SetMinAngle(float Value) { FMinAngle = Value; }
    float MaxAngle() const { return FMaxAngle; }
    void SetMaxAngle(float Value) { FMaxAngle = Value; }
    bool TransChilds() const { return FTransformChildren; }
    void SetTransChilds(bool Value) { FTransformChildren = Value; }
    QPointF CenterPos() const { return FCenterPos; }
    float CenterX() const { return float(FCenterPos.x()); }
    float CenterY() const { return float(FCenterPos.y()); }
    // The children's centres follow (TransChilds) and the bounds are refreshed.
    void SetCenterX(float Value);
    void SetCenterY(float Value);

    // A scene point in the object's own untransformed coordinates (mirroring undone).
    virtual QPointF AbsolutePoint(float X, float Y) const = 0;

    QPointF GetCenterPos() const override { return FCenterPos; }
    float GetAngle() const override { return FAngle; }
    // X and Y in scene coordinates for PtInObject, relative to the position for IsSolidAt: the
    // point mapped into the object and rounded must lie inside its size, on a pixel of the whole
    // picture (no frames) that is not fully transparent.
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;

protected:
    // The picture, reloaded from the scene's table by the picture index when it is missing.
    TDibObject* EnsurePicture();
    // Limits that leave no room switch rocking off for good.
    void CheckRockingRoom()
    {
        if (FRocking && FMinAngle >= FMaxAngle) FRocking = false;
    }
    // The keys above; false for any other key.
    bool ReadTurnKey(const QString& Key, const QString& Value);
    // Script ids 214, 215, 218, 355, 356 and 411; false for any other id.
    bool SetTurnValue(uint16_t pn, double Value);
    bool GetTurnValue(uint16_t pn, double& Value) const;
    // Travel, region, centre, rocking and its limits, TransChilds; not the angle.
    void CopyTurnFrom(const TXQTurnObject* Src);

    QPointF FCenterPos{0.5, 0.5};
    float FAngle = 0;
    bool FRocking = false;
    float FMinAngle = -5;
    float FMaxAngle = 5;
    bool FTransformChildren = false;
};

} // namespace pimoli
