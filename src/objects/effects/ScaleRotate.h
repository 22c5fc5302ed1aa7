// The scale-rotate object (module Talvo.ScaleRotate, scene type 9): a picture scaled and turned about
// a centre point that spins (optionally rocking), pulses between an origin and a maximum scale and
// drifts inside its region, turning back or wrapping around at the edges.
#pragma once

#include "objects/effects/TurnObject.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

class TXQDibContext;

// Everything the object keeps is in the base record's property text, after the base lines (the
// current angle and scales are not kept):
//   key                  value         read default (value that is not a number)
//   DAngle               float         0
//   OScaleX, OScaleY     float         0.1
//   DScaleX, DScaleY     float         0
//   MScaleX, MScaleY     float         1
//   DX, DY               float         0
//   Region               float rect    missing parts 0
//   Return, Rocking      "1" / "0"
//   MinAngle, MaxAngle   float         0
//   CenterX, CenterY     float         0.5
//   TransChilds          "1" / "0"
// Values are taken as read; once the whole record is in, an origin, step or maximum scale above 5
// is divided by 100 (older files kept them as percentages). Nothing follows the base record.
class TXQObjScaleRotate : public TXQTurnObject {
public:
    static constexpr uint8_t ScaleRotateStyle = 9;

    // Create: spins by 5 degrees, pulses between 0.01 and 2 by 0.1 and drifts by (1, 1) a frame,
    // wrapping inside (0, 0, 640, 400).
    TXQObjScaleRotate();

    // ---- settings ----
    // Nothing for the same angle; otherwise the children follow (TransChilds), the bounds are
    // refreshed and OnTransform runs.
    void SetAngle(float Value);
    float ScaleX() const { return FScaleX; }
    float ScaleY() const { return FScaleY; }
    // Held in 0.01 .. 5; the children follow, the bounds are refreshed and OnTransform runs, also
    // for an unchanged value. SetScale sets both axes at once.
    void SetScaleX(float Value);
    void SetScaleY(float Value);
    void SetScale(float Value);
    float DAngle() const { return FDAngle; }
    void SetDAngle(float Value) { FDAngle = Value; }
    float OScaleX() const { return FOScaleX; }
    float OScaleY() const { return FOScaleY; }
    void SetOScaleX(float Value); // held in 0.01 .. 5
    void SetOScaleY(float Value);
    float MaxScaleX() const { return FMScaleX; }
    float MaxScaleY() const { return FMScaleY; }
    void SetMaxScaleX(float Value); // held in 0.05 .. 5
    void SetMaxScaleY(float Value);
    float DScaleX() const { return FDScaleX; }
    void SetDScaleX(float Value) { FDScaleX = Value; }
    float DScaleY() const { return FDScaleY; }
    void SetDScaleY(float Value) { FDScaleY = Value; }
    bool Return() const { return FReturn; }
    void SetReturn(bool Value) { FReturn = Value; }

    // Through the inverse of scale and rotation.
    QPointF AbsolutePoint(float X, float Y) const override;

    // ---- overrides ----
    void UpdateLocalRect() override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    void BeforePlay() override;
    QSizeF GetScale() const override { return QSizeF(FScaleX, FScaleY); }

private:
    void Transformed(); // after a scale change: children, bounds, OnTransform
    // One axis of the pulse: true when the scale passed a bound.
    bool PulseAxis(float& Scale, float& Step, float Origin, float Maximum) const;

    float FDAngle = 5;
    float FScaleX = 1;
    float FScaleY = 1;
    float FOScaleX = 0.01f;
    float FOScaleY = 0.01f;
    float FMScaleX = 2;
    float FMScaleY = 2;
    float FDScaleX = 0.1f;
    float FDScaleY = 0.1f;
    bool FReturn = false;
};

// The registration line of the scene's kind list: type byte 9, which receives the picture of its
// record's picture index.
void RegisterScaleRotateObject();

} // namespace pimoli
