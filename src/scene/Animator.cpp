// Property animations: binding a tween to a scripting property of the owner and the data text.
#include "scene/Animator.h"

#include "scene/ObjBase.h"
#include "scene/Scene.h"
#include "scene/Types.h"
#include "scripting/Macros.h"
#include "scripting/PropNames.h"

#include <QStringList>
#include <cmath>
#include <limits>

namespace pimoli {

namespace {

// Lets a tween drive one property of the owner object. SetActive or BeforePlay looks up the
// property name and starts the model, and Action then advances it by one frame per call. The model
// calls back into ModelFirstFrame and ModelProcess, which read and write the property through the
// owner. Binding must come before the start, because the model delivers its first value inside
// Start. FActive says that the animation is wanted, while the model keeps its own running flag.
constexpr int PropXPos = 5;
constexpr int PropYPos = 6;

// Lines as a list's text reads them: breaks at CR, LF or CR LF, no line after a final break.
QStringList SplitLines(const QString& Text)
{
    QStringList lines;
    QString line;
    bool open = false;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // Skips the LF of a CR LF pair, which would otherwise add an empty line.
            if (c == QLatin1Char('\r') && i + 1 < Text.size() && Text[i + 1] == QLatin1Char('\n')) ++i;
            lines.append(line);
            line.clear();
            open = false;
        } else {
            line.append(c);
            open = true;
        }
    }
    // Text that ends in a break adds nothing here: "a", break, break, "b", break gives "a", "" and
    // "b".
    if (open) lines.append(line);
    return lines;
}

// A stored or scripted duration below 0 counts as 0, which the model raises to its minimum.
uint32_t DurationOf(int Value) { return Value < 0 ? 0u : uint32_t(Value); }

} // namespace

TXQAnimator::TXQAnimator(TXQObjBase* AObj)
    : FAniName(QStringLiteral("Nonamed")), FObj(AObj), FModel(std::make_unique<TAnimationModel>())
{
    // The handlers capture this object's address, so they hold only while it stays in place.
    FModel->OnGetFirstFrame = [this](TObject*, float& AValue) { ModelFirstFrame(AValue); };
    FModel->OnProcess = [this](TObject*, float Value) { ModelProcess(Value); };
    // Runs at a natural end and after a stop, so a later SetActive(true) is seen as a change and
    // starts again.
    FModel->OnFinish = [this](TObject*) { FActive = false; };
}

std::unique_ptr<TXQAnimator> TXQAnimator::CreateFromDataText(TXQObjBase* AObj, const QString& AData)
{
    auto animator = std::make_unique<TXQAnimator>(AObj);
    // Drops the constructor's default name, so that a text without fields leaves the name empty.
    animator->FAniName.clear();
    animator->SetDataString(AData);
    return animator;
}

TXQAnimator::~TXQAnimator()
{
    FObj = nullptr;
    // The model's events point back here; a model freed mid-run must not call them.
    FModel->OnGetFirstFrame = nullptr;
    FModel->OnProcess = nullptr;
    FModel->OnFinish = nullptr;
}

void TXQAnimator::BindProperty()
{
    // The id is looked up at each start only; a name changed during a run takes effect at the next
    // one.
    FPropIdx = FPropname.isEmpty() ? -1 : FindPropertyIndex(FPropname);
}

QPointF TXQAnimator::OwnerOffset() const
{
    // A locked owner, or one without a scene, has its position taken as it is.
    if (!FObj || FObj->Locked() || !FObj->Parent()) return QPointF(0, 0);
    return QPointF(FObj->Parent()->PositionX(), FObj->Parent()->PositionY());
}

void TXQAnimator::SetActive(bool Value)
{
    // Asking for the present state does nothing, so a running animation is not restarted. One
    // marked active by its data text is started by BeforePlay, not here.
    if (Value == FActive) return;
    FActive = Value;
    TXQScene* scene = FObj ? FObj->Parent() : nullptr;
    if (Value && scene) {
        BindProperty();
        if (FPropIdx < 0)
            FActive = false;
        else
            FModel->Start();
    } else {
        // Also reached when switched on without a scene. The call does nothing on an idle model,
        // so FActive stays set for a later BeforePlay.
        FModel->StopAtCurrent();
    }
}

void TXQAnimator::BeforePlay()
{
    // Starts what the data text marked as active. A model already running begins again from its
    // first frame.
    if (!FActive) return;
    BindProperty();
    if (!FObj || FPropIdx < 0)
        FActive = false;
    else
        FModel->Start();
}

void TXQAnimator::Action()
{
    // The fixed delta of 1 makes the duration a number of calls. FActive alone is not enough,
    // since reading the data text can set it while the model is idle.
    if (FActive && FModel->Running()) FModel->ProcessTick(FModel->CurrentTime(), 1);
}

void TXQAnimator::ModelFirstFrame(float& AValue)
{
    if (!FObj || FPropIdx < 0) return;
    double value = 0;
    QString text;
    TObject* obj = nullptr;
    // A property that does not hold a number makes the tween start from 0.
    if (FObj->GetValue(uint16_t(FPropIdx), value, text, obj) != TXQObjBase::vkNumber) {
        AValue = 0;
        return;
    }
    const QPointF offset = OwnerOffset();
    // The tween works without the scene offset: a position of 350 with an offset of 100 starts it
    // at 250.
    if (FPropIdx == PropXPos) value -= offset.x();
    if (FPropIdx == PropYPos) value -= offset.y();
    AValue = float(value);
}

void TXQAnimator::ModelProcess(float Value)
{
    // An unbound id of -1 would become 65535 in the cast below.
    if (!FObj || FPropIdx < 0) return;
    double value = Value;
    // Read again for each value, so the object follows a scene that moves during the run: a tween
    // value of 250 is written as 370 once the offset is 120.
    const QPointF offset = OwnerOffset();
    if (FPropIdx == PropXPos) value += offset.x();
    if (FPropIdx == PropYPos) value += offset.y();
    FObj->SetValue(uint16_t(FPropIdx), value, QString(), nullptr);
}

QString TXQAnimator::GetDataString() const
{
    const QChar sep = QLatin1Char(';');
    QString out;
    out += FAniName + sep;
    out += FPropname + sep;
    out += PropBoolToText(FActive) + sep;
    // After a run with StartFromCurrent this is the value taken from the property, not the one set
    // before.
    out += PropFloatToText(FModel->StartValue()) + sep;
    out += PropFloatToText(FModel->StopValue()) + sep;
    out += PropBoolToText(FModel->StartFromCurrent()) + sep;
    out += QString::number(FModel->Duration()) + sep;
    out += PropBoolToText(FModel->AutoReverse()) + sep;
    out += PropBoolToText(FModel->Loop()) + sep;
    out += QString::number(FModel->AnimationTypeIndex()) + sep;
    out += QString::number(FModel->InterpolationIndex()) + sep;
    return out;
}

void TXQAnimator::SetDataString(const QString& st)
{
    QString text = st;
    // Fields end up divided by line breaks as well as by semicolons, so text with one field per
    // line reads the same way.
    text.replace(QLatin1Char(';'), QLatin1Char('\n'));
    const QStringList f = SplitLines(text);
    const qsizetype n = f.size();
    if (n > 0) FAniName = f[0];
    if (n > 1) FPropname = f[1];
    // Sets the flag directly instead of calling SetActive, which would start the model before the
    // later fields are read.
    if (n > 2) FActive = PropTextToBool(f[2]);
    if (n > 3) FModel->SetStartValue(float(PropTextToFloat(f[3], 0)));
    if (n > 4) FModel->SetStopValue(float(PropTextToFloat(f[4], 0)));
    if (n > 5) FModel->SetStartFromCurrent(PropTextToBool(f[5]));
    // The setter raises short durations: 3 and -4 both end up as 5.
    if (n > 6) FModel->SetDuration(DurationOf(PropTextToInt(f[6], 10)));
    if (n > 7) FModel->SetAutoReverse(PropTextToBool(f[7]));
    if (n > 8) FModel->SetLoop(PropTextToBool(f[8]));
    // An index out of range leaves the present type in place.
    if (n > 9) FModel->SetAnimationTypeIndex(PropTextToInt(f[9], 0));
    if (n > 10) FModel->SetInterpolationIndex(PropTextToInt(f[10], 0));
}

bool TXQAnimator::SetValueString(const QString& propName, float AValue)
{
    // Flags count any value but 0 as on. Duration and the two indexes are rounded to whole
    // numbers, and the model's setters then apply their own limits.
    if (MacroSameText(propName, u"Start"))
        FModel->SetStartValue(AValue);
    else if (MacroSameText(propName, u"Stop"))
        FModel->SetStopValue(AValue);
    else if (MacroSameText(propName, u"StartFromCurrent"))
        FModel->SetStartFromCurrent(AValue != 0);
    else if (MacroSameText(propName, u"Duration"))
        FModel->SetDuration(DurationOf(RoundInt(AValue)));
    else if (MacroSameText(propName, u"AutoReverse"))
        FModel->SetAutoReverse(AValue != 0);
    else if (MacroSameText(propName, u"Loop"))
        FModel->SetLoop(AValue != 0);
    else if (MacroSameText(propName, u"Type"))
        FModel->SetAnimationTypeIndex(RoundInt(AValue));
    else if (MacroSameText(propName, u"Interpolation"))
        FModel->SetInterpolationIndex(RoundInt(AValue));
    else
        return false;
    // Means that the name is known, not that the value was taken: Type with 7 returns true and
    // changes nothing.
    return true;
}

float TXQAnimator::GetValueString(const QString& propName) const
{
    if (MacroSameText(propName, u"Start")) return FModel->StartValue();
    if (MacroSameText(propName, u"Stop")) return FModel->StopValue();
    if (MacroSameText(propName, u"StartFromCurrent")) return FModel->StartFromCurrent() ? 1 : 0;
    if (MacroSameText(propName, u"Duration")) return float(FModel->Duration());
    if (MacroSameText(propName, u"AutoReverse")) return FModel->AutoReverse() ? 1 : 0;
    if (MacroSameText(propName, u"Loop")) return FModel->Loop() ? 1 : 0;
    if (MacroSameText(propName, u"Type")) return float(FModel->AnimationTypeIndex());
    if (MacroSameText(propName, u"Interpolation")) return float(FModel->InterpolationIndex());
    // Start and Stop can hold -1 themselves, so this result alone does not show that a name is
    // unknown.
    return -1;
}

} // namespace pimoli
