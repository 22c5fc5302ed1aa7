// The brightness object: its settings with their stored, copied and scripted forms, the colour set
// after the base record, and the plain picture step and draw.
#include "objects/effects/Bright.h"

#include "core/GeneralTypes.h"
#include "core/Stream.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"

#include <QBuffer>
#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <limits>

namespace pimoli {

namespace {

// SetValue, GetValue and GetPropsToList each name these ids, so a new property has to be added in
// all three.
enum : uint16_t { pnReturn = 28, pnIncreasement = 46, pnMinIndex = 54, pnMaxIndex = 55, pnCurrentIndex = 56 };

// Held at the 16-bit limits rather than wrapped into another number.
int16_t ToLevel(int64_t Value)
{
    // The clamp comes before the narrowing: 40000 gives 32767 and -40000 gives -32768.
    return int16_t(std::clamp<int64_t>(Value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// A script number rounded to a level; one that is not a number counts as 0.
int16_t ScriptLevel(double Value)
{
    // This test has to come first: std::clamp hands a NaN through, and converting one to an
    // integer is undefined.
    if (std::isnan(Value)) return 0;
    // The inner clamp keeps huge and infinite values inside the int64_t range: 1e12 becomes 1e9,
    // which ToLevel then holds at 32767. Halves go to the even number in the default rounding
    // mode, so 2.5 gives 2 and 3.5 gives 4.
    return ToLevel(int64_t(std::nearbyint(std::clamp(Value, -1e9, 1e9))));
}

} // namespace

TXQObjBright::TXQObjBright()
{
    FStyle = BrightStyle;
    // The set has no initializer in the class, so it is filled here; all 8 bits of 32 bytes make
    // the 256 values members.
    FColors.fill(0xFF);
}

std::unique_ptr<TXQObjBase> TXQObjBright::NewInstance() const { return std::make_unique<TXQObjBright>(); }

void TXQObjBright::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    // Set again after the base copy, so the object keeps its own kind whatever that copy leaves in
    // the field.
    FStyle = BrightStyle;
    // A source of another kind gives null here: its base part has been copied by then, and the
    // brightness settings stay as they were.
    const auto* src = dynamic_cast<const TXQObjBright*>(AObj);
    if (!src || src == this) return;
    FMin = src->FMin;
    FMax = src->FMax;
    FReturn = src->FReturn;
    FIncreasement = src->FIncreasement;
    FCurrent = src->FCurrent;
    FColors = src->FColors;
}

// Each level is limited on its own and not compared with the others, so Min may exceed Max and
// Current may lie outside both.
void TXQObjBright::SetMin(int Value) { FMin = ToLevel(Value); }
void TXQObjBright::SetMax(int Value) { FMax = ToLevel(Value); }
void TXQObjBright::SetCurrent(int Value) { FCurrent = ToLevel(Value); }
void TXQObjBright::SetIncreasement(int Value) { FIncreasement = ToLevel(Value); }

void TXQObjBright::SetHasColor(uint8_t Value, bool Member)
{
    // Value 19 is bit 3 of byte 2, mask 0x08. The highest value, 255, falls in byte 31, so the
    // index stays within the array.
    const uint8_t bit = uint8_t(1u << (Value % 8));
    if (Member)
        FColors[Value / 8] |= bit;
    else
        FColors[Value / 8] &= uint8_t(~bit);
}

// ---------------------------------------------------------------------------------------------
// Stored forms

QString TXQObjBright::GetPropText()
{
    // The colour set has no line in this text; it travels in the binary record that Write builds.
    QString out = TXQObjBase::GetPropText();
    AddPropLine(out, "Min", QString::number(FMin));
    AddPropLine(out, "Max", QString::number(FMax));
    AddPropLine(out, "Current", QString::number(FCurrent));
    AddPropLine(out, "Increasement", QString::number(FIncreasement));
    AddPropLine(out, "Return", PropBoolToText(FReturn));
    return out;
}

void TXQObjBright::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"Min")
        SetMin(PropTextToInt(Value, 0));
    else if (Key == u"Max")
        SetMax(PropTextToInt(Value, 0));
    else if (Key == u"Current")
        SetCurrent(PropTextToInt(Value, 0));
    else if (Key == u"Increasement")
        SetIncreasement(PropTextToInt(Value, 0));
    else if (Key == u"Return")
        FReturn = PropTextToBool(Value);
    else
        TXQObjBase::SetPropText(Key, Value);
}

bool TXQObjBright::ReadFromStream(QIODevice& f, uint32_t Version)
{
    if (!TXQObjBase::ReadFromStream(f, Version)) return false;
    TColorSet set;
    // Read into a local set, so a short read leaves FColors alone; the base part has already been
    // read in by then.
    if (!ReadBytes(f, set.data(), qint64(set.size()))) return false;
    FColors = set;
    return true;
}

bool TXQObjBright::Write(QIODevice& f)
{
    // Built aside first, so a refused record leaves the device as it was.
    QByteArray record;
    QBuffer buffer(&record);
    buffer.open(QIODevice::WriteOnly);
    // The set is added only when the base record succeeded, and the device is touched only when
    // both did.
    bool ok = TXQObjBase::Write(buffer) && WriteBytes(buffer, FColors.data(), qint64(FColors.size()));
    buffer.close();
    return ok && WriteBytes(f, record.constData(), record.size());
}

// ---------------------------------------------------------------------------------------------
// Script properties

void TXQObjBright::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    // Any number but 0 turns this on, a NaN included, since NaN compares unequal to 0.
    case pnReturn: FReturn = IValue != 0; break;
    case pnIncreasement: FIncreasement = ScriptLevel(IValue); break;
    case pnMinIndex: FMin = ScriptLevel(IValue); break;
    case pnMaxIndex: FMax = ScriptLevel(IValue); break;
    case pnCurrentIndex: FCurrent = ScriptLevel(IValue); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjBright::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    double v = 0;
    switch (pn) {
    case pnReturn: v = FReturn ? 1 : 0; break;
    case pnIncreasement: v = FIncreasement; break;
    case pnMinIndex: v = FMin; break;
    case pnMaxIndex: v = FMax; break;
    case pnCurrentIndex: v = FCurrent; break;
    // The base fills the outputs and picks the result kind itself, so this path must skip the
    // assignments below.
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjBright::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    for (uint16_t id : {pnMinIndex, pnMaxIndex, pnCurrentIndex, pnIncreasement, pnReturn}) AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// Play cycle and drawing

void TXQObjBright::Action(TXQDibContext* /*ADib*/)
{
    if (!FEnabled) return;
    // Fetched before the FActive test, so an inactive object gets its picture too.
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (!FDib) return;
    // The level does not step: only a path walk moves the object, and its children stay put.
    if (!FActive) return;
    if (FPathMoving) PathStep();
    // Reached only by an enabled, active object with a picture; the early returns leave the flag
    // as it was.
    FParentSetPos = false;
}

void TXQObjBright::Draw(TXQDibContext* ADib)
{
    if (!FEnabled) return;
    // Draw fetches the picture itself and so does not depend on an earlier Action. It does not
    // test FActive either: an inactive object is still drawn.
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (FDib) DrawImage(ADib);
}

// ---------------------------------------------------------------------------------------------

void RegisterBrightObject()
{
    // The same constant goes into FStyle, so the registered kind and the one an object carries
    // agree.
    RegisterSceneObjectKind(TXQObjBright::BrightStyle, SceneObjectKindOf<TXQObjBright>("TXQObjBright", true));
}

} // namespace pimoli
