// The timer object (module Talvo.Timer, scene type 37): an invisible object that counts logic steps
// and runs its "OnTimer" macro (the user macro, event 10) every Interval steps, or once with AutoDie.
#pragma once

#include "scene/ObjBase.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

// Property text, after the base lines:
//   key        value        read when not well-formed
//   Interval   decimal      10 (stored as read: 0 or below fires every step)
//   AutoDie    "1" / "0"    the property-text Boolean rule
// Nothing is appended after the base record. A timer read from a scene is stopped.
class TXQObjTimer : public TXQObjBase {
public:
    static constexpr uint8_t TimerStyle = 37;

    TXQObjTimer(); // Create: inactive, Interval 100, AutoDie, shown user macro "OnTimer"

    int16_t Interval() const { return FInterval; }
    void SetInterval(int Value); // below 1 becomes 1; the running countdown is not shortened
    bool AutoDie() const { return FAutoDie; }
    void SetAutoDie(bool Value) { FAutoDie = Value; }
    int CountTime() const { return FCountTime; } // logic steps left before the next firing

    // Starting or stopping restarts the countdown; the same value changes nothing.
    void SetActive(bool Value) override;

    // ---- overrides ----
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* /*ADib*/) override {}
    bool MouseMove(float, float) override { return false; }
    bool MouseDown(float, float) override { return false; }
    bool MouseUp(float, float, TMouseGestureInfo*) override { return false; }

private:
    int16_t FInterval = 100;
    bool FAutoDie = true;
    int FCountTime = 100;
};

void RegisterTimerObject();

} // namespace pimoli
