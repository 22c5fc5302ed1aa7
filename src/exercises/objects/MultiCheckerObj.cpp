// The multi-checker scene object.
#include "exercises/objects/MultiCheckerObj.h"

#include "exercises/objects/ExerQAObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scene/Types.h"
#include "scripting/PropNames.h"

namespace pimoli {

namespace {
// Hosts a table model as a scene object and turns property text, script values and copies into
// calls on that model. The model holds most settings; the object itself keeps only the authoring
// text and the check mode. While a record is read the text is merely stored, and the base class
// hands it to the model at the end, whereas a script that sets the text loads it at once. The
// scene's check and choice images are fetched again before play and at each refresh, so the model
// draws with the scene's current ones. Taps and wheel turns go on to the model.
enum : uint16_t {
    pnHighlightColor = 242, pnNumberColor = 245, pnShowLines = 246, pnLineColor = 263, pnDataText = 267,
    pnCheckMode = 286, pnSpacing = 297, pnHeaderFontname = 299, pnHeaderFontSize = 300, pnHeaderFontBold = 301,
    pnHeaderColor = 302, pnHeaderTextColor = 303,
};
} // namespace

// Mode 1 and every unknown number give one choice per row. A stored 7 therefore acts like 1, yet
// FCheckMode keeps the 7 and it is saved again as 7.
TExerciseMultiCheckStyle MultiCheckStyleOf(uint8_t ACheckMode)
{
    switch (ACheckMode) {
    case 0: return TExerciseMultiCheckStyle::mcChecks;
    case 2: return TExerciseMultiCheckStyle::mcThreeStates;
    default: return TExerciseMultiCheckStyle::mcOptions;
    }
}

// InitModel is called here and not left to a base constructor, because a virtual call such as
// CreateModel reaches this class's version only once the base parts are built.
TXQObjMultiChecker::TXQObjMultiChecker() : TXQModelExercise(MultiCheckerStyle) { InitModel(); }

std::unique_ptr<TExerciseModel> TXQObjMultiChecker::CreateModel()
{
    // The model's area starts at 0, 0 and takes only the size from the object, not its place in
    // the scene.
    return std::make_unique<TExerMultiCheckModel>(QRectF(0, 0, FWidth, FHeight));
}

// Settings only: the copy starts without rows.
void TXQObjMultiChecker::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjExercise::CopyFrom(AObj);
    // Must follow the base copy: it puts back this kind's style byte and drops a picture or text,
    // whatever kind the source is.
    ClearOwnState();
    const auto* src = dynamic_cast<const TXQObjMultiChecker*>(AObj);
    TExerMultiCheckModel* m = MultiCheckModel();
    // A source of another kind gives null here, so only the base settings are taken from it.
    if (!src || src == this || !m) return;
    const TExerMultiCheckModel* s = src->MultiCheckModel();
    // Updates stay off while the settings go over one by one. Each way out below this line has to
    // switch them on again, so a new early return belongs above it.
    m->SetEnableUpdate(false);
    // Goes through the setter because the mode lives in two places, the field and the model's
    // style. The settings below exist only in the model and are copied directly.
    SetCheckMode(src->FCheckMode);
    m->SetItemDistance(s->ItemDistance());
    m->SetDisplayLine(s->DisplayLine());
    m->SetLineColor(s->LineColor());
    m->SetNumberColor(s->NumberColor());
    m->SetHighlightColor(s->HighlightColor());
    m->SetHeaderColor(s->HeaderColor());
    m->SetHeaderTextColor(s->HeaderTextColor());
    m->SetHeaderFont(s->HeaderFont());
    m->SetEnableUpdate(true);
}

void TXQObjMultiChecker::SetCheckMode(uint8_t Value)
{
    // Raw numbers are compared, not styles: going from 1 to 7 still sets the style and refreshes,
    // although both map to the same one.
    if (Value == FCheckMode) return;
    FCheckMode = Value;
    if (MultiCheckModel()) MultiCheckModel()->SetStyle(MultiCheckStyleOf(Value));
    RefreshContent();
}

QString TXQObjMultiChecker::HeaderFontName() const { return MultiCheckModel()->HeaderFont().family(); }

void TXQObjMultiChecker::SetHeaderFontName(const QString& Value)
{
    // The header font is changed on a copy and set back whole, so size and bold survive a new
    // family. The size and bold setters work the same way.
    QFont f = MultiCheckModel()->HeaderFont();
    f.setFamily(Value);
    MultiCheckModel()->SetHeaderFont(f);
}

float TXQObjMultiChecker::HeaderFontSize() const { return float(MultiCheckModel()->HeaderFont().pointSizeF()); }

void TXQObjMultiChecker::SetHeaderFontSize(float Value)
{
    QFont f = MultiCheckModel()->HeaderFont();
    // Qt accepts only point sizes above zero, so 0 or -3 becomes 1.
    f.setPointSizeF(Value > 0 ? Value : 1);
    MultiCheckModel()->SetHeaderFont(f);
}

bool TXQObjMultiChecker::HeaderFontBold() const { return MultiCheckModel()->HeaderFont().bold(); }

void TXQObjMultiChecker::SetHeaderFontBold(bool Value)
{
    QFont f = MultiCheckModel()->HeaderFont();
    SetFontStyles(f, Value ? TFontStyles(fsBold) : TFontStyles(0));
    MultiCheckModel()->SetHeaderFont(f);
}

void TXQObjMultiChecker::TakeSceneImages()
{
    // Without a parent scene there is nothing to take, and the model keeps the images it has.
    if (!FParent || !MultiCheckModel()) return;
    MultiCheckModel()->SetBitmapCheck(FParent->BitmapCheck);
    MultiCheckModel()->SetBitmapQA(FParent->BitmapQA);
}

void TXQObjMultiChecker::BeforePlay()
{
    TXQObjExercise::BeforePlay();
    TakeSceneImages();
}

void TXQObjMultiChecker::RefreshContent()
{
    // The images come first, since the base refresh would otherwise work with the earlier ones.
    TakeSceneImages();
    TXQObjExercise::RefreshContent();
}

// The counterpart of VScroll: there the bar moves the model, here the bar is brought to the
// model's position.
void TXQObjMultiChecker::ModelOriginChanged() { SyncScrollbarPosition(Scrollbar(), FModel.get()); }

void TXQObjMultiChecker::TapAt(float X, float Y)
{
    if (MultiCheckModel()) MultiCheckModel()->MouseDown({}, X, Y);
}

// Only the sign of Delta counts: -120 moves the origin by 16, +120 by -16, and a larger turn moves
// no further.
bool TXQObjMultiChecker::MouseWheel(int Delta, float X, float Y) { return WheelScroll(Delta < 0, X, Y, 16); }

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjMultiChecker::GetPropText()
{
    QString out = TXQObjExercise::GetPropText();
    const TExerMultiCheckModel* m = MultiCheckModel();
    // Written from the kept authoring text, not rebuilt from the model's rows. The keys here have
    // to match those compared in SetPropText.
    AddPropLine(out, "Text", ExerTextToProp(FOrgText));
    AddPropLine(out, "CheckMode", QString::number(FCheckMode));
    AddPropLine(out, "Spacing", QString::number(m->ItemDistance()));
    AddPropLine(out, "NumberColor", ColorToPropText(m->NumberColor()));
    AddPropLine(out, "LineColor", ColorToPropText(m->LineColor()));
    AddPropLine(out, "ShowLines", PropBoolToText(m->DisplayLine()));
    AddPropLine(out, "HighColor", ColorToPropText(m->HighlightColor()));
    AddPropLine(out, "HFont", HeaderFontName());
    AddPropLine(out, "HFontsize", PropFloatToText(HeaderFontSize()));
    AddPropLine(out, "HFontBold", PropBoolToText(HeaderFontBold()));
    AddPropLine(out, "HeaderColor", ColorToPropText(m->HeaderColor()));
    AddPropLine(out, "HTextColor", ColorToPropText(m->HeaderTextColor()));
    return out;
}

void TXQObjMultiChecker::SetPropText(const QString& Key, const QString& Value)
{
    TExerMultiCheckModel* m = MultiCheckModel();
    // Only stores the text; calling SetDataText here would load the rows a first time before the
    // later properties are known.
    if (Key == u"Text")
        FOrgText = PropToExerText(Value);
    else if (Key == u"CheckMode")
        SetCheckMode(uint8_t(PropTextToInt(Value, 0)));
    else if (Key == u"Spacing")
        m->SetItemDistance(PropTextToInt(Value, 0));
    else if (Key == u"NumberColor")
        m->SetNumberColor(PropTextToColor(Value));
    else if (Key == u"LineColor")
        m->SetLineColor(PropTextToColor(Value));
    else if (Key == u"ShowLines")
        m->SetDisplayLine(PropTextToBool(Value));
    else if (Key == u"HighColor")
        m->SetHighlightColor(PropTextToColor(Value));
    else if (Key == u"HFont")
        SetHeaderFontName(Value);
    else if (Key == u"HFontsize")
        SetHeaderFontSize(float(PropTextToFloat(Value, 12)));
    else if (Key == u"HFontBold")
        SetHeaderFontBold(PropTextToBool(Value));
    else if (Key == u"HeaderColor")
        m->SetHeaderColor(PropTextToColor(Value));
    else if (Key == u"HTextColor")
        m->SetHeaderTextColor(PropTextToColor(Value));
    else
        TXQObjExercise::SetPropText(Key, Value);
}

void TXQObjMultiChecker::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    TExerMultiCheckModel* m = MultiCheckModel();
    switch (pn) {
    case pnHighlightColor: m->SetHighlightColor(TColor(RoundInt(IValue))); break;
    case pnNumberColor: m->SetNumberColor(TColor(RoundInt(IValue))); break;
    case pnShowLines: m->SetDisplayLine(IValue != 0); break;
    case pnLineColor: m->SetLineColor(TColor(RoundInt(IValue))); break;
    case pnDataText: SetDataText(SValue); break;
    // The rounded number is cut to a byte before it is mapped, so 258 becomes 2 and selects three
    // states.
    case pnCheckMode: SetCheckMode(uint8_t(RoundInt(IValue))); break;
    case pnSpacing: m->SetItemDistance(RoundInt(IValue)); break;
    case pnHeaderFontname: SetHeaderFontName(SValue); break;
    case pnHeaderFontSize: SetHeaderFontSize(float(IValue)); break;
    case pnHeaderFontBold: SetHeaderFontBold(IValue != 0); break;
    case pnHeaderColor: m->SetHeaderColor(TColor(RoundInt(IValue))); break;
    case pnHeaderTextColor: m->SetHeaderTextColor(TColor(RoundInt(IValue))); break;
    default: TXQObjExercise::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjMultiChecker::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    const TExerMultiCheckModel* m = MultiCheckModel();
    double v = 0;
    switch (pn) {
    case pnDataText:
        Value = 0;
        SValue = FOrgText;
        return vkString;
    case pnHeaderFontname:
        Value = 0;
        SValue = HeaderFontName();
        return vkString;
    case pnHighlightColor: v = m->HighlightColor(); break;
    case pnNumberColor: v = m->NumberColor(); break;
    case pnShowLines: v = m->DisplayLine() ? 1 : 0; break;
    case pnLineColor: v = m->LineColor(); break;
    case pnCheckMode: v = FCheckMode; break;
    case pnSpacing: v = m->ItemDistance(); break;
    case pnHeaderFontSize: v = HeaderFontSize(); break;
    case pnHeaderFontBold: v = HeaderFontBold() ? 1 : 0; break;
    case pnHeaderColor: v = m->HeaderColor(); break;
    case pnHeaderTextColor: v = m->HeaderTextColor(); break;
    default: return TXQObjExercise::GetValue(pn, Value, SValue, retObj);
    }
    // Shared end of the numeric cases. The two string cases return earlier, because SValue is
    // cleared here.
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjMultiChecker::GetPropsToList(TPropertyList& List)
{
    TXQObjExercise::GetPropsToList(List);
    // These are the same twelve numbers that SetValue and GetValue handle; a new property needs an
    // entry in all three.
    for (uint16_t id : {pnDataText, pnCheckMode, pnNumberColor, pnLineColor, pnShowLines, pnHighlightColor, pnSpacing,
                        pnHeaderFontname, pnHeaderFontSize, pnHeaderFontBold, pnHeaderColor, pnHeaderTextColor})
        AddPropertyToList(List, id);
}

void RegisterMultiCheckerObject()
{
    // The constructor passes the same constant to the base class, which writes it back into FStyle
    // after a record was read.
    RegisterSceneObjectKind(TXQObjMultiChecker::MultiCheckerStyle,
                            SceneObjectKindOf<TXQObjMultiChecker>("TXQObjMultiChecker", false));
}

} // namespace pimoli
