// The filling scene object.
#include "exercises/objects/FillingObj.h"

#include "exercises/objects/ExerQAObj.h"
#include "scene/SceneKinds.h"
#include "scene/Types.h"
#include "scripting/PropNames.h"

namespace pimoli {

namespace {
// Property numbers on which SetValue, GetValue and GetPropsToList below agree. The three colour
// numbers, 289 to 291, are the same ones the exercise holder answers to, so a script sets those
// colours alike on either object.
enum : uint16_t {
    pnMinimumHeight = 258, pnDataText = 267, pnExerciseStyle = 288, pnLabelColor = 289, pnTitleColor = 290,
    pnExplainColor = 291,
};
} // namespace

// In this body virtual calls already resolve to TXQObjFilling, so a CreateModel call made during
// InitModel reaches the override below. From a base constructor it would not.
TXQObjFilling::TXQObjFilling()
{
    InitModel();
    BindModel();
    InitSettings();
}

// Shared by the constructor and CopyFrom: puts the style number back to 48 and drops a text still
// waiting to be given.
void TXQObjFilling::InitSettings()
{
    FStyle = FillingStyle;
    FOrgText.clear();
}

// The model's rectangle starts at 0, 0 and has the object's size, so the page is laid out in the
// object's own coordinates, not the scene's.
std::unique_ptr<TExerciseModel> TXQObjFilling::CreateModel()
{
    return std::make_unique<TExerFillingModel>(QRectF(0, 0, FWidth, FHeight));
}

// Hands a waiting text to the model once. An empty FOrgText means that nothing waits, so the model
// keeps the text it has and a second call does nothing.
void TXQObjFilling::GivePendingText()
{
    if (FOrgText.isEmpty()) return;
    // The text is moved to a local and the member cleared first: code reached from the redraw in
    // SetDataText then finds nothing pending and cannot give it again.
    const QString text = FOrgText;
    FOrgText.clear();
    SetDataText(text);
}

bool TXQObjFilling::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjCustomComplex::ReadFromStream(f, Version);
    // Set again after the base has read its part, so the style stays 48 whatever was read.
    FStyle = FillingStyle;
    // A text gathered before a failed read is still given; the result reports the base's success
    // alone. SizeChanged comes first, so the size just read is settled before the text arrives.
    if (!FOrgText.isEmpty()) {
        SizeChanged();
        GivePendingText();
    }
    return ok;
}

// The base copies its part, InitSettings drops this object's pending text, then the model settings
// are taken over one by one. From a source of another class, or when either side has no model, the
// copy ends after the first two steps.
void TXQObjFilling::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjCustomComplex::CopyFrom(AObj);
    InitSettings();
    const auto* src = dynamic_cast<const TXQObjFilling*>(AObj);
    TExerFillingModel* m = FillingModel();
    if (!src || src == this || !m || !src->FillingModel()) return;
    const TExerFillingModel* s = src->FillingModel();
    // The settings change with the model's updating off. A return added before the matching call
    // below would leave it off.
    m->SetEnableUpdate(false);
    m->SetTextColors(s->NormalColor, s->AnswerColor, s->WrongColor);
    m->DrawDots = s->DrawDots;
    m->DotColor = s->DotColor;
    m->SetExerciseStyle(s->ExerciseStyle());
    m->SetMinimumLineHeight(s->MinimumLineHeight());
    m->LabelColor = s->LabelColor;
    m->TitleColor = s->TitleColor;
    m->BoldColor = s->BoldColor;
    m->SetEnableUpdate(true);
}

// Gives the model a text that SetPropText stored outside a stream read, which would otherwise
// still be waiting when play starts.
void TXQObjFilling::BeforePlay()
{
    TXQObjCustomComplex::BeforePlay();
    GivePendingText();
}

void TXQObjFilling::RefreshContent()
{
    TXQObjCustomComplex::RefreshContent();
    // Drawn after the base content, and judged by the model's text alone.
    if (FillingModel() && FillingModel()->Text().isEmpty())
        DrawDesignPlaceholder(QStringLiteral("Filling Exercise"));
}

// The direct way in, used by scripts and by the holder: the text reaches the model at once, where
// SetPropText only stores it.
void TXQObjFilling::SetDataText(const QString& AText)
{
    TExerFillingModel* m = FillingModel();
    if (!m) return;
    m->SetDataText(AText);
    // The old page stays on screen until the object draws the new one.
    DoModelRefresh();
}

// ---- properties ----

uint8_t TXQObjFilling::ExerciseStyle() const { return FillingModel() ? FillingModel()->ExerciseStyle() : 0; }
// Without a model the setters here do nothing and the getters answer 0.
void TXQObjFilling::SetExerciseStyle(uint8_t Value)
{
    if (FillingModel()) FillingModel()->SetExerciseStyle(Value);
}
int TXQObjFilling::MinimumLineHeight() const { return FillingModel() ? FillingModel()->MinimumLineHeight() : 0; }
void TXQObjFilling::SetMinimumLineHeight(int Value)
{
    if (FillingModel()) FillingModel()->SetMinimumLineHeight(Value);
}
TColor TXQObjFilling::LabelColor() const { return FillingModel() ? FillingModel()->LabelColor : 0; }
void TXQObjFilling::SetLabelColor(TColor Value)
{
    if (FillingModel()) FillingModel()->LabelColor = Value;
}
TColor TXQObjFilling::TitleColor() const { return FillingModel() ? FillingModel()->TitleColor : 0; }
void TXQObjFilling::SetTitleColor(TColor Value)
{
    if (FillingModel()) FillingModel()->TitleColor = Value;
}
TColor TXQObjFilling::BoldColor() const { return FillingModel() ? FillingModel()->BoldColor : 0; }
void TXQObjFilling::SetBoldColor(TColor Value)
{
    if (FillingModel()) FillingModel()->BoldColor = Value;
}

// Writes the keys that SetPropText reads back. ExplainColor carries BoldColor.
QString TXQObjFilling::GetPropText()
{
    QString out = TXQObjCustomComplex::GetPropText();
    const TExerFillingModel* m = FillingModel();
    // A text not yet given to the model is still the object's text: saving keeps it.
    const QString text = !FOrgText.isEmpty() ? FOrgText : m ? m->Text() : QString();
    AddPropLine(out, "ExerStyle", QString::number(ExerciseStyle()));
    AddPropLine(out, "Text", ExerTextToProp(text));
    AddPropLine(out, "MinHeight", QString::number(MinimumLineHeight()));
    AddPropLine(out, "LabelColor", ColorToPropText(LabelColor()));
    AddPropLine(out, "TitleColor", ColorToPropText(TitleColor()));
    AddPropLine(out, "ExplainColor", ColorToPropText(BoldColor()));
    return out;
}

// Keys must match exactly, case included. Text is only stored, because the lines for height and
// colours follow it; the model then gets the text once, with its settings in place. The style
// keeps the low 8 bits of its number, so 300 becomes 44.
void TXQObjFilling::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"ExerStyle")
        SetExerciseStyle(uint8_t(PropTextToInt(Value, 0)));
    else if (Key == u"Text")
        FOrgText = PropToExerText(Value);
    else if (Key == u"MinHeight")
        SetMinimumLineHeight(PropTextToInt(Value, 0));
    else if (Key == u"LabelColor")
        SetLabelColor(PropTextToColor(Value));
    else if (Key == u"TitleColor")
        SetTitleColor(PropTextToColor(Value));
    else if (Key == u"ExplainColor")
        SetBoldColor(PropTextToColor(Value));
    else
        TXQObjCustomComplex::SetPropText(Key, Value);
}

void TXQObjFilling::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    case pnMinimumHeight: SetMinimumLineHeight(RoundInt(IValue)); break;
    case pnDataText: SetDataText(SValue); break;
    case pnExerciseStyle: SetExerciseStyle(uint8_t(RoundInt(IValue))); break;
    case pnLabelColor: SetLabelColor(TColor(RoundInt(IValue))); break;
    case pnTitleColor: SetTitleColor(TColor(RoundInt(IValue))); break;
    case pnExplainColor: SetBoldColor(TColor(RoundInt(IValue))); break;
    default: TXQObjCustomComplex::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

// The returned kind tells which output holds the value: text comes back in SValue with Value 0,
// numbers in Value with SValue cleared. In the default case the base fills the outputs itself.
uint8_t TXQObjFilling::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    double v = 0;
    switch (pn) {
    case pnDataText:
        Value = 0;
        SValue = FillingModel() ? FillingModel()->Text() : QString();
        return vkString;
    case pnMinimumHeight: v = MinimumLineHeight(); break;
    case pnExerciseStyle: v = ExerciseStyle(); break;
    case pnLabelColor: v = LabelColor(); break;
    case pnTitleColor: v = TitleColor(); break;
    case pnExplainColor: v = BoldColor(); break;
    default: return TXQObjCustomComplex::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjFilling::GetPropsToList(TPropertyList& List)
{
    TXQObjCustomComplex::GetPropsToList(List);
    for (uint16_t id : {pnDataText, pnMinimumHeight, pnExerciseStyle, pnLabelColor, pnTitleColor, pnExplainColor})
        AddPropertyToList(List, id);
}

void RegisterFillingObject()
{
    RegisterSceneObjectKind(TXQObjFilling::FillingStyle, SceneObjectKindOf<TXQObjFilling>("TXQObjFilling", false));
}

} // namespace pimoli
