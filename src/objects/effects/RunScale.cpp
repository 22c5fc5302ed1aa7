// The running-scale object: settings, property text and script properties, the track check that
// wraps the run and scales it, the per-frame step and the scaled drawing.
#include "objects/effects/RunScale.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/FormulaRandom.h"

#include <QPointF>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace pimoli {

namespace {

// Each id here has a case in both SetValue and GetValue, and an id without one goes to the base
// class. A new property needs both cases, its place in GetPropsToList if scripts should see it,
// and its own lines in GetPropText, SetPropText and CopyFrom.
enum : uint16_t {
    pnFromX = 17, pnFromY = 18, pnDX = 19, pnDY = 20, pnRandom = 29, pnToX = 41, pnToY = 42,
    pnMinScale = 57, pnMaxScale = 58, pnCurrentScale = 59, pnReverse = 60, pnOrientation = 213,
};

// Out-of-range values are held at the field's limits rather than wrapped into another number.
int16_t ToSmallInt(int Value)
{
    // SetDx(40000) stores 32767, where a plain cast to 16 bits would typically turn it into -25536
    // and reverse the run.
    return int16_t(std::clamp<int>(Value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}
// The limit matters for the orientation, where only 1 means vertical: 257 becomes 255 and stays
// horizontal, while cutting it to 8 bits would give 1.
uint8_t ToByte(int Value) { return uint8_t(std::clamp(Value, 0, 255)); }

} // namespace

TXQObjRunScale::TXQObjRunScale() { FStyle = RunScaleStyle; }

std::unique_ptr<TXQObjBase> TXQObjRunScale::NewInstance() const { return std::make_unique<TXQObjRunScale>(); }

void TXQObjRunScale::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    const auto* src = dynamic_cast<const TXQObjRunScale*>(AObj);
    // A source of another class hands over only what the base copy took, and the track settings
    // here keep their values.
    if (!src || src == this) return;
    FOrient = src->FOrient;
    FDx = src->FDx;
    FDy = src->FDy;
    FFromX = src->FFromX;
    FFromY = src->FFromY;
    FToX = src->FToX;
    FToY = src->FToY;
    FMinScale = src->FMinScale;
    FMaxScale = src->FMaxScale;
    FScale = src->FScale;
    FIsRandom = src->FIsRandom;
    FReverse = src->FReverse;
}

// ---------------------------------------------------------------------------------------------
// Settings

void TXQObjRunScale::SetOrient(int Value) { FOrient = ToByte(Value); }
void TXQObjRunScale::SetDx(int Value) { FDx = ToSmallInt(Value); }
void TXQObjRunScale::SetDy(int Value) { FDy = ToSmallInt(Value); }
void TXQObjRunScale::SetMinScale(int Value) { FMinScale = ToSmallInt(Value); }
void TXQObjRunScale::SetMaxScale(int Value) { FMaxScale = ToSmallInt(Value); }
// The value lasts only until the next TrackCheck, which computes the scale anew from the position.
// Draw runs that check before it paints, so a scale set from outside does not reach the picture.
void TXQObjRunScale::SetScale(int Value) { FScale = ToSmallInt(Value); }

// ---------------------------------------------------------------------------------------------
// Property text

QString TXQObjRunScale::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    auto line = [&out](const char* key, int value) { AddPropLine(out, key, QString::number(value)); };
    line("Orient", FOrient);
    line("FromX", FFromX);
    line("FromY", FFromY);
    line("DX", FDx);
    line("DY", FDy);
    line("MinScale", FMinScale);
    line("MaxScale", FMaxScale);
    line("Scale", FScale);
    line("ToX", FToX);
    line("ToY", FToY);
    AddPropLine(out, "Random", PropBoolToText(FIsRandom));
    AddPropLine(out, "Reverse", PropBoolToText(FReverse));
    return out;
}

void TXQObjRunScale::SetPropText(const QString& Key, const QString& Value)
{
    // The text is parsed only when a numeric key calls this, so the Boolean keys and those passed
    // to the base class never go through it. Text that is not a number gives 0.
    const auto number = [&Value] { return PropTextToInt(Value, 0); };
    if (Key == u"Orient")
        SetOrient(number());
    else if (Key == u"FromX")
        FFromX = number();
    else if (Key == u"FromY")
        FFromY = number();
    else if (Key == u"DX")
        SetDx(number());
    else if (Key == u"DY")
        SetDy(number());
    else if (Key == u"MinScale")
        SetMinScale(number());
    else if (Key == u"MaxScale")
        SetMaxScale(number());
    else if (Key == u"Scale")
        SetScale(number());
    else if (Key == u"ToX")
        FToX = number();
    else if (Key == u"ToY")
        FToY = number();
    else if (Key == u"Random")
        FIsRandom = PropTextToBool(Value);
    else if (Key == u"Reverse")
        FReverse = PropTextToBool(Value);
    else
        TXQObjBase::SetPropText(Key, Value);
}

// ---------------------------------------------------------------------------------------------
// Script properties

void TXQObjRunScale::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    // The rounded number serves the integer settings. The two switches test IValue itself, so 0.3
    // turns them on although it rounds to 0.
    const int v = RoundInt(IValue);
    switch (pn) {
    case pnFromX: FFromX = v; break;
    case pnToX: FToX = v; break;
    case pnDX: SetDx(v); break;
    case pnFromY: FFromY = v; break;
    case pnToY: FToY = v; break;
    case pnDY: SetDy(v); break;
    case pnMinScale: SetMinScale(v); break;
    case pnMaxScale: SetMaxScale(v); break;
    case pnCurrentScale: SetScale(v); break;
    case pnReverse: FReverse = IValue != 0; break;
    case pnRandom: FIsRandom = IValue != 0; break;
    case pnOrientation: SetOrient(v); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjRunScale::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    // The result is collected in a local, so for an id unknown here the caller's Value and SValue
    // reach the base class untouched.
    double v = 0;
    switch (pn) {
    case pnFromX: v = FFromX; break;
    case pnToX: v = FToX; break;
    case pnDX: v = FDx; break;
    case pnFromY: v = FFromY; break;
    case pnToY: v = FToY; break;
    case pnDY: v = FDy; break;
    case pnMinScale: v = FMinScale; break;
    case pnMaxScale: v = FMaxScale; break;
    case pnCurrentScale: v = FScale; break;
    case pnReverse: v = FReverse ? 1 : 0; break;
    case pnRandom: v = FIsRandom ? 1 : 0; break;
    case pnOrientation: v = FOrient; break;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjRunScale::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    // Orientation is read and written but not listed.
    for (uint16_t id : {pnFromX, pnToX, pnDX, pnFromY, pnToY, pnDY, pnMinScale, pnMaxScale, pnCurrentScale,
                        pnReverse, pnRandom})
        AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// Track, play cycle and drawing

void TXQObjRunScale::TrackCheck(bool CrossReset)
{
    // The orientation decides which coordinate runs along the track. Both are references, so the
    // code below is written once and still changes Fx and Fy directly.
    const bool vertical = Vertical();
    float& along = vertical ? Fy : Fx;
    float& across = vertical ? Fx : Fy;
    const int from = vertical ? FFromY : FFromX, to = vertical ? FToY : FToX;
    // The cross end is used only for the length of the cross span. The cross coordinate is never
    // compared with it, so a slanting run may drift past it until the next wrap.
    const int crossFrom = vertical ? FFromX : FFromY, crossTo = vertical ? FToX : FToY;
    // 64-bit: the ends may lie anywhere in the int range. An empty span counts as 1.
    const int64_t span = std::max<int64_t>(std::llabs(int64_t(to) - from), 1);
    // The minimum of 1 also applies here, so a track with equal cross ends still has a range for
    // the random choice.
    const int64_t crossSpan = std::max<int64_t>(std::llabs(int64_t(crossTo) - crossFrom), 1);

    // The position is compared as a double, which holds every int exactly, because comparing a
    // large int with a float would round the end first. The copy also keeps the old position while
    // the reference is overwritten.
    const double at = along;
    bool wrapped = true;
    // Both ends belong to the track. With from 120 and to 240, a position of 240 stays and 241
    // goes to 120, while 119 goes to 240.
    if (from < to) {
        if (at < from)
            along = float(to);
        else if (at > to)
            along = float(from);
        else
            wrapped = false;
    } else if (at > from) {
        // Here the track runs towards smaller numbers or has no length, so the comparisons are
        // mirrored. With equal ends, a position off that point is put back on it.
        along = float(to);
    } else if (at < to) {
        along = float(from);
    } else {
        wrapped = false;
    }
    // The random cross coordinate lies between 0 and the cross span, not between the track's
    // cross ends.
    if (wrapped && CrossReset)
        across = FIsRandom ? float(RoundInt(Random() * double(crossSpan))) : float(crossFrom);

    // The distance is taken after the wrap, so an object just put back at the start gets the scale
    // of the start in the same call.
    const int64_t d = std::llabs(int64_t(RoundInt(along)) - from);
    // With the scales 10 and 100 on a track from 120 to 240, position 160 gives d = 40 and k = 90
    // * 40 / 120 = 30. The scale is then 10 + 30 = 40, or 100 - 30 = 70 with Reverse.
    const double k = double(std::abs(int(FMaxScale) - int(FMinScale))) * double(d) / double(span);
    const int64_t scale = FReverse ? int64_t(FMaxScale) - RoundInt(k) : int64_t(FMinScale) + RoundInt(k);
    FScale = int16_t(scale); // kept in 16 bits, as the field is
}

void TXQObjRunScale::Action(TXQDibContext* /*ADib*/)
{
    if (!FEnabled) return;
    // The picture is fetched before the active test, so an object that is enabled but not playing
    // still gets it.
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (!FActive) return;
    // Such a frame has no step and no track check here. The flag is used up, so the object runs on
    // by itself in the next frame unless it is placed again.
    if (FParentSetPos) {
        FParentSetPos = false; // a parent object placed it this frame
        return;
    }
    // Without a step there is nothing to wrap, and Draw still brings the scale into line with the
    // position.
    if (FDx == 0 && FDy == 0) return;
    const float oldX = Fx, oldY = Fy;
    Fx += FDx;
    Fy += FDy;
    TrackCheck(true);
    // The old position was taken before the step and the new one is read after the track check, so
    // a wrap is reported as one jump from end to end.
    Moved(oldX, oldY, Fx, Fy);
}

void TXQObjRunScale::Draw(TXQDibContext* ADib)
{
    if (!FEnabled) return;
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (!FDib || FDib->IsEmpty()) return;
    // A position a script changed since the last frame is wrapped here too, and the scale follows.
    TrackCheck(false);
    // The context is tested only after the track check, so position and scale are brought up to
    // date even when there is nothing to draw on.
    if (!ADib) return;
    // The scale is kept in percent and drawn as a factor, so 40 becomes 0.4 on both axes.
    const float s = float(FScale) / 100.0f;
    // The position is rounded to whole coordinates for drawing only, and Fx and Fy keep their
    // fractions. A negative FTrans counts as 0, because the conversion to an unsigned number would
    // make it huge.
    ADib->DrawScale(FDib, float(RoundInt(Fx)), float(RoundInt(Fy)), s, s, uint16_t(std::max<int16_t>(FTrans, 0)),
                    QPointF(0.5, 0.5));
}

// ---------------------------------------------------------------------------------------------

void RegisterRunScaleObject()
{
    RegisterSceneObjectKind(TXQObjRunScale::RunScaleStyle, SceneObjectKindOf<TXQObjRunScale>("TXQObjRunScale", true));
}

} // namespace pimoli
