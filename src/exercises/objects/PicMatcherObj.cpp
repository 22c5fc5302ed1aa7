// The picture matcher scene object.
#include "exercises/objects/PicMatcherObj.h"

#include "core/GeneralTypes.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scene/Types.h"
#include "scripting/Macros.h"
#include "scripting/PropNames.h"
#include "scripting/Variables.h"

namespace pimoli {

namespace {
// Places a picture matching model in the scene and passes its events on to script macros and C++
// handlers. The model's two callbacks are bound to this object; each runs the matching macro first
// and then the handler, if they are set. The macros occupy custom slots 2 and 3, while other slots
// go to the base class. Button colours and the text flag can come from property text, script
// values or a copied object.
enum : uint16_t {
    pnSelData = 202, pnHighlightColor = 242, pnConnectColor = 283, pnCheckMode = 286, pnAutoShuffle = 287,
    pnShowText = 304, pnButtonColor = 305, pnButtonOutline = 306, pnClickedText = 307,
};
constexpr uint8_t CustomEventId = 100;
const QString ClickedName = QStringLiteral("OnButtonClicked");
const QString AttachedName = QStringLiteral("OnButtonAttached");
} // namespace

TXQObjPicMatcher::TXQObjPicMatcher()
{
    // The model has to exist before the two binding calls, since BindPicMatch attaches nothing
    // when FModel is empty.
    InitModel();
    BindModel();
    BindPicMatch();
}

TXQObjPicMatcher::~TXQObjPicMatcher() = default;

std::unique_ptr<TExerciseModel> TXQObjPicMatcher::CreateModel()
{
    return std::make_unique<TExerPicMatchModel>(QRectF(0, 0, FWidth, FHeight));
}

void TXQObjPicMatcher::BindPicMatch()
{
    // Set here and not just once, because CopyFrom calls this method again after the base copy,
    // which may have brought another style.
    FStyle = PicMatcherStyle;
    if (TExerPicMatchModel* m = dynamic_cast<TExerPicMatchModel*>(FModel.get())) {
        // The callbacks capture this object, so a click on its model never reports to the object
        // it was copied from.
        m->OnClick = [this](TObject*, const QString& AText) { ButtonClicked(AText); };
        m->OnAttached = [this](TObject*) { ButtonAttached(); };
    }
}

void TXQObjPicMatcher::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjComplex::CopyFrom(AObj);
    // Done before the source is examined, so style and callbacks are right even after a copy from
    // another kind.
    BindPicMatch();
    const auto* src = dynamic_cast<const TXQObjPicMatcher*>(AObj);
    if (!src || src == this) return;
    TExerPicMatchModel* m = PicMatchModel();
    m->SetEnableUpdate(false);
    m->SetButtonColor(src->ButtonColor());
    m->SetButtonOutline(src->ButtonOutline());
    m->SetShowText(src->ShowText());
    m->SetEnableUpdate(true);
}

void TXQObjPicMatcher::BeforePlay()
{
    TXQObjComplex::BeforePlay();
    if (FParent) SetWrongBitmap(FParent->BitmapWrong);
}

void TXQObjPicMatcher::RefreshContent()
{
    // Calls the TXQObjCustomComplex version by name, not the TXQObjComplex one that most overrides
    // here extend.
    TXQObjCustomComplex::RefreshContent();
    // Comes after the refresh so that the placeholder is not overdrawn. An object without a scene
    // is treated as being designed.
    if (!FParent || FParent->Designing) DrawDesignPlaceholder(QStringLiteral("PicMatcher Exercise"));
}

bool TXQObjPicMatcher::ModelMouseMove(float X, float Y)
{
    const uint8_t kind = PicMatchModel()->MouseMove({}, X, Y);
    // Not a plain test for non-zero: a result of 3 gives false, just as 0 does.
    return kind == 1 || kind == 2 || kind == 4;
}

void TXQObjPicMatcher::ButtonClicked(const QString& AText)
{
    // Stored before the macro runs, so a script that reads the clicked text property inside the
    // macro already gets the new text.
    FClickText = AText;
    if (macroButtonClick) {
        // The list is local and passed by address, so it lives only while the macro executes. For
        // a button "Cat" the macro sees $Text as "Cat".
        TVariableList vars;
        vars.AddVar(QStringLiteral("$Text"), vkString, 0, AText, nullptr);
        macroButtonClick->ExecuteCustom(this, &vars);
    }
    if (OnButtonClick) OnButtonClick(this, AText);
}

void TXQObjPicMatcher::ButtonAttached()
{
    // This event has no variables to pass, so it goes through RunEventMacro with an event id
    // instead of ExecuteCustom.
    if (macroButtonAttached) RunEventMacro(macroButtonAttached.get(), CustomEventId);
    if (OnAttached) OnAttached(this);
}

// ---- custom macros ----

void TXQObjPicMatcher::ClearMacros()
{
    TXQObjComplex::ClearMacros();
    macroButtonClick.reset();
    macroButtonAttached.reset();
}

TMacroList* TXQObjPicMatcher::GetCustomMacroIndex(int idx) const
{
    // Slot numbers 2 and 3 have to mean the same macro here, in the name, in the prototype and in
    // SetCustomMacro.
    if (idx == 2) return macroButtonClick.get();
    if (idx == 3) return macroButtonAttached.get();
    return TXQObjComplex::GetCustomMacroIndex(idx);
}

QString TXQObjPicMatcher::GetCustomMacroName(int idx) const
{
    if (idx == 2) return ClickedName;
    if (idx == 3) return AttachedName;
    return TXQObjComplex::GetCustomMacroName(idx);
}

QString TXQObjPicMatcher::GetCustomMacroPrototype(int idx) const
{
    // The variable name has to match the one ButtonClicked adds, or scripts written from this
    // prototype would find no value.
    if (idx == 2) return QStringLiteral("OnButtonClicked ($Text)");
    if (idx == 3) return AttachedName;
    return TXQObjComplex::GetCustomMacroPrototype(idx);
}

bool TXQObjPicMatcher::SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro)
{
    if (idx == 2) {
        // Takes ownership: the caller's pointer is empty afterwards and the slot's earlier macro
        // is destroyed. An empty pointer clears the slot.
        macroButtonClick = std::move(macro);
        return true;
    }
    if (idx == 3) {
        macroButtonAttached = std::move(macro);
        return true;
    }
    return TXQObjComplex::SetCustomMacro(idx, macro);
}

// ---- property text and script properties ----

QString TXQObjPicMatcher::GetPropText()
{
    QString out = TXQObjComplex::GetPropText();
    AddPropLine(out, "ButtonColor", ColorToPropText(ButtonColor()));
    AddPropLine(out, "ButtonOutline", ColorToPropText(ButtonOutline()));
    AddPropLine(out, "ShowText", PropBoolToText(ShowText()));
    return out;
}

void TXQObjPicMatcher::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"ButtonColor")
        SetButtonColor(PropTextToColor(Value));
    else if (Key == u"ButtonOutline")
        SetButtonOutline(PropTextToColor(Value));
    else if (Key == u"ShowText")
        SetShowText(PropTextToBool(Value));
    else
        TXQObjComplex::SetPropText(Key, Value);
}

void TXQObjPicMatcher::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    case pnShowText: SetShowText(IValue != 0); break;
    case pnButtonColor: SetButtonColor(TColor(RoundInt(IValue))); break;
    case pnButtonOutline: SetButtonOutline(TColor(RoundInt(IValue))); break;
    // Scripts can read the clicked text but not set it; the empty case also keeps the value from
    // reaching the base class.
    case pnClickedText: break;
    default: TXQObjComplex::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjPicMatcher::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    switch (pn) {
    case pnClickedText:
        Value = 0;
        SValue = FClickText;
        return vkString;
    case pnShowText: Value = ShowText() ? 1 : 0; break;
    case pnButtonColor: Value = ButtonColor(); break;
    case pnButtonOutline: Value = ButtonOutline(); break;
    default: return TXQObjComplex::GetValue(pn, Value, SValue, retObj);
    }
    SValue.clear();
    return vkNumber;
}

void TXQObjPicMatcher::GetPropsToList(TPropertyList& List)
{
    TXQObjCustomComplex::GetPropsToList(List);
    // The first five numbers are listed here but have no case in SetValue or GetValue above, so
    // they are handled through the default branch by TXQObjComplex.
    for (uint16_t id : {pnCheckMode, pnSelData, pnHighlightColor, pnConnectColor, pnAutoShuffle, pnButtonColor,
                        pnButtonOutline, pnShowText, pnClickedText})
        AddPropertyToList(List, id);
}

void RegisterPicMatcherObject()
{
    // Uses the constant that BindPicMatch writes into FStyle, so an object's style and its
    // registered kind agree.
    RegisterSceneObjectKind(TXQObjPicMatcher::PicMatcherStyle,
                            SceneObjectKindOf<TXQObjPicMatcher>("TXQObjPicMatcher", false));
}

} // namespace pimoli
