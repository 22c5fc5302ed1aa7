// The rotation object (module Talvo.Rotate, scene type 8): a picture turned about a centre point by a
// step every frame, optionally rocking between two limits, travelling inside its region and turning
// back on every hit.
#pragma once

#include "objects/effects/TurnObject.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

class TXQDibContext;

// Everything the object keeps is in the base record's property text, after the base lines:
//   key                  value         read default (value that is not a number)
//   DX, DY               float         0
//   Region               float rect    missing parts 0
//   CenterX, CenterY     float         0.5
//   Angle                float         1
//   DAngle               float         1
//   Rocking              "1" / "0"
//   MinAngle, MaxAngle   float         0
//   TransChilds          "1" / "0"
//   Bouncing             "1" / "0"
// Nothing is appended after the base record.
class TXQObjRotate : public TXQTurnObject {
public:
    static constexpr uint8_t RotateStyle = 8;

    TXQObjRotate(); // Create: still, spinning by 5 degrees a frame, region (0, 0, 320, 200)

    // Nothing when the angle is the same within the default single-precision tolerance; otherwise
    // the children follow (TransChilds) and the bounds are refreshed. No OnTransform.
    void SetAngle(float Value);
    float DAngle() const { return FDelta; }
    void SetDAngle(float Value) { FDelta = Value; }
    bool Bouncing() const { return FEnableBouncing; }
    void SetBouncing(bool Value) { FEnableBouncing = Value; }

    QPointF AbsolutePoint(float X, float Y) const override;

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
    void BeforePlay() override;
    QSizeF GetScale() const override { return QSizeF(1, 1); }
    // Any hit turns the spin back by one step and, with Bouncing, steps back on one axis.
    void CollideAction(TXQObjBase* CObj, TCollideEdges c) override;

private:
    float FDelta = 5;
    bool FEnableBouncing = true;
};

// The registration line of the scene's kind list: type byte 8, which receives the picture of its
// record's picture index.
void RegisterRotateObject();

} // namespace pimoli
