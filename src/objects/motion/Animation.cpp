// The animation object: binding to its target, the tween's events, property text and script
// properties, and the OnProcess custom macro.
#include "objects/motion/Animation.h"

#include "core/GeneralTypes.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/PropNames.h"
#include "scripting/Variables.h"

#include <cmath>

namespace pimoli {

namespace {

// pnXPos and pnYPos are compared with the id of the target's property, to find out whether
// scrolling matters; the others are this object's own settings.
enum : uint16_t {
    pnXPos = 5, pnYPos = 6, pnPausing = 176, pnAffectObject = 239, pnDuration = 333, pnProperty = 334,
    pnAutoReverse = 335, pnInverse = 336, pnLoop = 337, pnStartValue = 338, pnStopValue = 339,
    pnStartFromCurrent = 340, pnAnimationType = 341, pnInterpolation = 342,
};

// A duration below 0 counts as 0, which the model raises to its minimum.
uint32_t DurationOf(int Value) { return Value < 0 ? 0u : uint32_t(Value); }

} // namespace

// The constructor makes the model, so FModel is set from here on and the other methods use it
// without a test.
TXQObjAnimation::TXQObjAnimation()
{
    FStyle = AnimationStyle;
    FID = -1;
    FActive = false;
    MakeModel();
}

TXQObjAnimation::~TXQObjAnimation()
{
    // The model's events point back here; a model freed mid-run must not call them.
    FModel->OnGetFirstFrame = nullptr;
    FModel->OnProcess = nullptr;
    FModel->OnFinish = nullptr;
}

// The events capture this object, so a model belongs to the animation that made it and cannot be
// handed to another one. CopyFrom therefore makes a new model and copies the settings into it.
void TXQObjAnimation::MakeModel()
{
    FModel = std::make_unique<TAnimationModel>();
    FModel->OnGetFirstFrame = [this](TObject*, float& AValue) { ModelFirstFrame(AValue); };
    FModel->OnProcess = [this](TObject*, float Value) { ModelProcess(Value); };
    FModel->OnFinish = [this](TObject*) { ModelFinish(); };
}

std::unique_ptr<TXQObjBase> TXQObjAnimation::NewInstance() const { return std::make_unique<TXQObjAnimation>(); }

// The fields are reset before the source's kind is tested, so copying from another kind of object
// gives an unbound animation with a default model. The binding is not taken over: the copy looks
// up its target and property by name at its own start.
void TXQObjAnimation::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    FID = -1;
    FDib = nullptr;
    FStyle = AnimationStyle;
    FObj = nullptr;
    FPropname.clear();
    FPropIdx = -1;
    MakeModel();
    if (const auto* src = dynamic_cast<const TXQObjAnimation*>(AObj); src && src != this) {
        FAffectObjName = src->FAffectObjName;
        FPropname = src->FPropname;
        FModel->Assign(src->FModel.get());
    }
    // A copy starts switched off. If the flag stayed set, SetActive(true) would return early and
    // the new model would not start.
    FActive = false;
}

bool TXQObjAnimation::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    // Set again after the base has read its record, so the style and the missing picture hold
    // whatever the stream contained.
    FStyle = AnimationStyle;
    FID = -1;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Binding and the run

TXQObjBase* TXQObjAnimation::Target() { return FParent ? FParent->Resolve(FObj) : nullptr; }

// Both lookups run on each call, even when the first one fails, so nothing of an earlier binding
// survives a change of name. An empty name counts as not found.
bool TXQObjAnimation::Bind()
{
    FObj = FParent && !FAffectObjName.isEmpty() ? FParent->GetObjectName(FAffectObjName) : nullptr;
    FPropIdx = FPropname.isEmpty() ? -1 : FindPropertyIndex(FPropname);
    return FObj.IsSet() && FPropIdx >= 0;
}

bool TXQObjAnimation::StartRun()
{
    if (!Bind()) {
        // The flag is cleared directly and not through SetActive(false), because no run has begun:
        // the model must not be told to stop and no end handling is due.
        FActive = false;
        return false;
    }
    FModel->Start();
    return true;
}

void TXQObjAnimation::SetActive(bool Value)
{
    // Switching on an animation that is already on does not restart its tween.
    if (Value == FActive) return;
    // The base call comes before StartRun, because StartRun clears FActive when the binding fails
    // and that result has to be the last word.
    TXQObjBase::SetActive(Value);
    // Outside a scene there is nothing to bind to, so the run is left to BeforePlay, which starts
    // an animation whose flag is set.
    if (!FParent) return;
    if (Value)
        StartRun();
    else
        FModel->StopAtCurrent();
}

// An animation that is already switched on when play begins gets its run here, with its names
// looked up again at this moment.
void TXQObjAnimation::BeforePlay()
{
    TXQObjBase::BeforePlay();
    if (FActive) StartRun();
}

void TXQObjAnimation::Action(TXQDibContext* /*ADib*/)
{
    if (!FActive || !FEnabled || !FModel->Running()) return;
    // A target that left the scene ends the run where it stands.
    if (!Target()) {
        // Goes through SetActive so that the model is stopped at its current value, just as when
        // the animation is switched off by hand.
        SetActive(false);
        return;
    }
    // The model's events call back into ModelFirstFrame, ModelProcess and ModelFinish, so the
    // target's property is written from there and not in this method.
    FModel->ProcessTick(FModel->CurrentTime(), 1);
}

// Gives zero for a locked target, whose position is then used as it stands, and the scene's own
// position for an unlocked one. ModelFirstFrame subtracts this offset and ModelProcess adds it, so
// the two must stay mirror images.
QPointF TXQObjAnimation::TargetOffset(TXQObjBase* ATarget) const
{
    if (!ATarget || ATarget->Locked() || !FParent) return QPointF(0, 0);
    return QPointF(FParent->PositionX(), FParent->PositionY());
}

void TXQObjAnimation::ModelFirstFrame(float& AValue)
{
    TXQObjBase* target = Target();
    // Without a binding AValue keeps what the model passed in; a property that is not a number
    // gives 0 instead.
    if (!target || FPropIdx < 0) return;
    double value = 0;
    QString text;
    TObject* obj = nullptr;
    if (target->GetValue(uint16_t(FPropIdx), value, text, obj) != vkNumber) {
        AValue = 0;
        return;
    }
    const QPointF offset = TargetOffset(target);
    // Takes the scroll out of the start value. With a scroll of 100 and a target at 150 the tween
    // starts from 50; if the scroll is 120 when the tween reaches 60, ModelProcess writes 180, so
    // the target keeps its place relative to the scrolled scene.
    if (FPropIdx == pnXPos) value -= offset.x();
    if (FPropIdx == pnYPos) value -= offset.y();
    AValue = float(value);
}

// The target is written before the macro runs, so a macro that reads the property finds the new
// value. The macro also runs when there is no target to write to.
void TXQObjAnimation::ModelProcess(float Value)
{
    if (TXQObjBase* target = Target(); target && FPropIdx >= 0) {
        double value = Value;
        // Asked for at each value and not stored at the start, because the scene may scroll during
        // the run.
        const QPointF offset = TargetOffset(target);
        if (FPropIdx == pnXPos) value += offset.x();
        if (FPropIdx == pnYPos) value += offset.y();
        target->SetValue(uint16_t(FPropIdx), value, QString(), nullptr);
    }
    if (!macroOnProcess) return;
    const double duration = FModel->Duration();
    // The share of the duration that has passed: time 5 of 20 gives 25. The absolute value keeps
    // the result from going below 0 for a negative time, and a duration of 0 gives 0 instead of a
    // division by zero.
    const double percent = duration > 0 ? std::fabs(double(FModel->CurrentTime())) / duration * 100 : 0;
    TVariableList vars;
    vars.AddVar(QStringLiteral("$Value"), vkNumber, Value, QString(), nullptr);
    vars.AddVar(QStringLiteral("$Percent"), vkNumber, RoundInt(percent), QString(), nullptr);
    macroOnProcess->ExecuteCustom(this, &vars);
}

void TXQObjAnimation::ModelFinish()
{
    // Cleared before the macro runs, so that a macro which switches this animation on again is not
    // turned away by the equality test in SetActive.
    FActive = false;
    if (macroOnEnd) RunEventMacro(macroOnEnd.get(), 3);
}

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjAnimation::GetPropText()
{
    // The base lines come first, then the names and the tween's settings. The pause state and the
    // bound target are left out, since they belong to a run and not to the stored object.
    QString out = TXQObjBase::GetPropText();
    auto line = [&out](const char* key, const QString& value) { AddPropLine(out, key, value); };
    line("ObjName", FAffectObjName);
    line("Property", FPropname);
    line("Duration", QString::number(FModel->Duration()));
    line("AutoReverse", PropBoolToText(FModel->AutoReverse()));
    line("Inverse", PropBoolToText(FModel->Inverse()));
    line("Loop", PropBoolToText(FModel->Loop()));
    line("AniType", QString::number(FModel->AnimationTypeIndex()));
    line("Interpolation", QString::number(FModel->InterpolationIndex()));
    line("Start", PropFloatToText(FModel->StartValue()));
    line("Stop", PropFloatToText(FModel->StopValue()));
    line("StartCurrent", PropBoolToText(FModel->StartFromCurrent()));
    return out;
}

// Names are only stored here; the next start looks them up. Keys that are not listed go on to the
// base.
void TXQObjAnimation::SetPropText(const QString& Key, const QString& Value)
{
    TAnimationModel& m = *FModel;
    if (Key == u"ObjName")
        FAffectObjName = Value;
    else if (Key == u"Property")
        FPropname = Value;
    else if (Key == u"Duration")
        m.SetDuration(DurationOf(PropTextToInt(Value, 10)));
    else if (Key == u"AutoReverse")
        m.SetAutoReverse(PropTextToBool(Value));
    else if (Key == u"Inverse")
        m.SetInverse(PropTextToBool(Value));
    else if (Key == u"Loop")
        m.SetLoop(PropTextToBool(Value));
    else if (Key == u"AniType")
        m.SetAnimationTypeIndex(PropTextToInt(Value, 0));
    else if (Key == u"Interpolation")
        m.SetInterpolationIndex(PropTextToInt(Value, 0));
    else if (Key == u"Start")
        m.SetStartValue(float(PropTextToFloat(Value, 0)));
    else if (Key == u"Stop")
        m.SetStopValue(float(PropTextToFloat(Value, 0)));
    else if (Key == u"StartCurrent")
        m.SetStartFromCurrent(PropTextToBool(Value));
    else
        TXQObjBase::SetPropText(Key, Value);
}

// The two names arrive in SValue and the other settings in IValue, where any value but 0 means
// true. A name changed during a run leaves the current binding alone until the next start.
void TXQObjAnimation::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    TAnimationModel& m = *FModel;
    switch (pn) {
    case pnAffectObject: FAffectObjName = SValue; break;
    case pnProperty: FPropname = SValue; break;
    // Rounded first, then kept from going negative: 12.6 gives 13, and -3 gives 0, which the model
    // raises to its minimum. Without DurationOf, -3 would turn into a huge unsigned number.
    case pnDuration: m.SetDuration(DurationOf(RoundInt(IValue))); break;
    case pnAutoReverse: m.SetAutoReverse(IValue != 0); break;
    case pnInverse: m.SetInverse(IValue != 0); break;
    case pnLoop: m.SetLoop(IValue != 0); break;
    case pnStartValue: m.SetStartValue(float(IValue)); break;
    case pnStopValue: m.SetStopValue(float(IValue)); break;
    case pnStartFromCurrent: m.SetStartFromCurrent(IValue != 0); break;
    case pnAnimationType: m.SetAnimationTypeIndex(RoundInt(IValue)); break;
    case pnInterpolation: m.SetInterpolationIndex(RoundInt(IValue)); break;
    case pnPausing: m.SetPause(IValue != 0); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

// For this object's own properties Value and SValue are both set, one of them to 0 or empty, so
// nothing from an earlier call remains; retObj is not touched.
uint8_t TXQObjAnimation::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    const TAnimationModel& m = *FModel;
    auto number = [&](double v) {
        Value = v;
        SValue.clear();
        return vkNumber;
    };
    switch (pn) {
    case pnAffectObject:
        Value = 0;
        SValue = FAffectObjName;
        return vkString;
    case pnProperty:
        Value = 0;
        SValue = FPropname;
        return vkString;
    case pnDuration: return number(m.Duration());
    case pnAutoReverse: return number(m.AutoReverse() ? 1 : 0);
    case pnInverse: return number(m.Inverse() ? 1 : 0);
    case pnLoop: return number(m.Loop() ? 1 : 0);
    case pnStartValue: return number(m.StartValue());
    case pnStopValue: return number(m.StopValue());
    case pnStartFromCurrent: return number(m.StartFromCurrent() ? 1 : 0);
    case pnAnimationType: return number(m.AnimationTypeIndex());
    case pnInterpolation: return number(m.InterpolationIndex());
    case pnPausing: return number(m.Pause() ? 1 : 0);
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
}

void TXQObjAnimation::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    // The same ids that SetValue and GetValue handle themselves; a new property has to be added in
    // all three places.
    for (uint16_t id : {pnAffectObject, pnProperty, pnDuration, pnAutoReverse, pnInverse, pnLoop, pnStartValue,
                        pnStopValue, pnStartFromCurrent, pnAnimationType, pnInterpolation, pnPausing})
        AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// The custom macro

void TXQObjAnimation::ClearMacros()
{
    TXQObjBase::ClearMacros();
    macroOnProcess.reset();
}

// Custom macros are counted from 1. The result is also null for index 1 while no macro has been
// set.
TMacroList* TXQObjAnimation::GetCustomMacroIndex(int idx) const { return idx == 1 ? macroOnProcess.get() : nullptr; }

QString TXQObjAnimation::GetCustomMacroName(int idx) const { return idx == 1 ? QStringLiteral("OnProcess") : QString(); }

QString TXQObjAnimation::GetCustomMacroPrototype(int idx) const
{
    return idx == 1 ? QStringLiteral("OnProcess($Value, $Percent)") : QString();
}

bool TXQObjAnimation::SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro)
{
    // A refused index leaves the macro with the caller; for index 1 ownership moves here and the
    // previous macro is freed.
    if (idx != 1) return false;
    macroOnProcess = std::move(macro);
    return true;
}

// Scene objects with this style number can be created by kind once this has run.
void RegisterAnimationObject()
{
    RegisterSceneObjectKind(TXQObjAnimation::AnimationStyle,
                            SceneObjectKindOf<TXQObjAnimation>("TXQObjAnimation", false));
}

} // namespace pimoli
