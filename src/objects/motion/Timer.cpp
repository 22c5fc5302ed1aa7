// The timer object: countdown, firing, property text and script properties.
#include "objects/motion/Timer.h"

#include "core/GeneralTypes.h"
#include "scene/SceneKinds.h"

namespace pimoli {

namespace {

enum : uint16_t { pnAutoDie = 49, pnInterval = 91 };

// A SmallInt field: the value's low 16 bits, as the stored type keeps them.
int16_t ToSmallInt(int Value) { return int16_t(Value); }

} // namespace

TXQObjTimer::TXQObjTimer()
{
    FStyle = TimerStyle;
    FActive = false;
    FID = -1;
    macroUserName = QStringLiteral("OnTimer");
    FCountTime = FInterval;
}

std::unique_ptr<TXQObjBase> TXQObjTimer::NewInstance() const { return std::make_unique<TXQObjTimer>(); }

void TXQObjTimer::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    FStyle = TimerStyle;
    if (const auto* src = dynamic_cast<const TXQObjTimer*>(AObj); src && src != this) {
        FInterval = src->FInterval;
        FAutoDie = src->FAutoDie;
    }
    // A copy of a running timer fires at its first step, then counts normally.
    FCountTime = 0;
}

bool TXQObjTimer::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    FStyle = TimerStyle;
    FID = -1;
    FActive = false; // a script starts it
    return ok;
}

void TXQObjTimer::SetInterval(int Value) { FInterval = ToSmallInt(Value < 1 ? 1 : Value); }

void TXQObjTimer::SetActive(bool Value)
{
    if (Value == FActive) return;
    TXQObjBase::SetActive(Value);
    FCountTime = FInterval;
}

void TXQObjTimer::Action(TXQDibContext* /*ADib*/)
{
    if (!FActive || !FEnabled) return;
    if (--FCountTime > 0) return;
    if (FAutoDie) FActive = false;
    if (macroOnUser) RunEventMacro(macroOnUser.get(), 10);
    // After the macro: an interval it changed applies to the next countdown.
    FCountTime = FInterval;
}

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjTimer::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    AddPropLine(out, "Interval", QString::number(FInterval));
    AddPropLine(out, "AutoDie", PropBoolToText(FAutoDie));
    return out;
}

void TXQObjTimer::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"Interval")
        FInterval = ToSmallInt(PropTextToInt(Value, 10));
    else if (Key == u"AutoDie")
        FAutoDie = PropTextToBool(Value);
    else
        TXQObjBase::SetPropText(Key, Value);
}

void TXQObjTimer::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    case pnInterval: SetInterval(ToSmallInt(RoundInt(IValue))); break;
    case pnAutoDie: FAutoDie = IValue != 0; break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjTimer::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    switch (pn) {
    case pnInterval: Value = FInterval; break;
    case pnAutoDie: Value = FAutoDie ? 1 : 0; break;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    SValue.clear();
    return vkNumber;
}

void TXQObjTimer::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    AddPropertyToList(List, pnInterval);
    AddPropertyToList(List, pnAutoDie);
}

void RegisterTimerObject()
{
    RegisterSceneObjectKind(TXQObjTimer::TimerStyle, SceneObjectKindOf<TXQObjTimer>("TXQObjTimer", false));
}

} // namespace pimoli
