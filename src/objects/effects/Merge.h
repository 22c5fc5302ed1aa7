// The merge object (scene type 21): its picture with an opacity that pulses between a minimum and
// a maximum, travelling by (DX, DY) inside its region; at an edge or another object it turns back
// or restarts from a start point, optionally on a random lane, and may mirror to face its way.
#pragma once

#include "objects/effects/EffectMotion.h"
#include "scene/ObjBase.h"

#include <QPointF>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

// Everything is kept in the base record's property text, after the base lines:
//   key            value                       read default (text that is not a number)
//   Dt             opacity step per frame      0
//   MinTrans       lowest opacity, percent     0
//   MaxTrans       highest opacity, percent    0
//   Return         "1" / "0": reverse the step at an end instead of restarting
//   FromX, FromY   start point of restarts     0
//   DX, DY         travel per frame (number)   0
//   Flip           "1" / "0": mirror to face the direction of travel
//   MoveReturn     "1" / "0": at a hit reverse the travel instead of restarting
//   Random         "1" / "0": a restart on one axis picks a random place on the other
//   Region         the travel region, four numbers
// Nothing is appended after the base record.
class TXQObjMerge : public TXQEffectMover<TXQObjBase, double> {
public:
    static constexpr uint8_t MergeStyle = 21;

    TXQObjMerge(); // Create: type byte 21, opacity 100 pulsing 0 .. 100 by 5

    // ---- settings ----
    int16_t MinTrans() const { return FMinTrans; }
    void SetMinTrans(int Value) { FMinTrans = int16_t(Value); }
    int16_t MaxTrans() const { return FMaxTrans; }
    void SetMaxTrans(int Value) { FMaxTrans = int16_t(Value); }
    int16_t Dt() const { return FDt; }
    void SetDt(int Value) { FDt = int16_t(Value); }
    bool Return() const { return FReturn; }
    void SetReturn(bool Value) { FReturn = Value; }
    int FromX() const { return FFromX; }
    void SetFromX(int Value) { FFromX = Value; }
    int FromY() const { return FFromY; }
    void SetFromY(int Value) { FFromY = Value; }
    void SetDx(double Value) { FDx = Value; }
    void SetDy(double Value) { FDy = Value; }
    bool IsFlip() const { return FIsFlip; }
    void SetIsFlip(bool Value) { FIsFlip = Value; }
    bool MoveReturn() const { return FMoveReturn; }
    void SetMoveReturn(bool Value) { FMoveReturn = Value; }
    bool IsRandom() const { return FIsRandom; }
    void SetIsRandom(bool Value) { FIsRandom = Value; }

    // ---- overrides ----
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    void ChangePosition(QPointF Pt) override;
    void CollideAction(TXQObjBase* CObj, TCollideEdges c) override;

private:
    int16_t FMinTrans = 0;
    int16_t FMaxTrans = 100;
    int16_t FDt = 5;
    bool FReturn = true;
    int FFromX = 0;
    int FFromY = 0;
    bool FIsFlip = false;
    bool FMoveReturn = true;
    bool FIsRandom = false;
};

// The registration line of the scene's kind list: type byte 21, which receives the picture of its
// record's picture index.
void RegisterMergeObject();

} // namespace pimoli
