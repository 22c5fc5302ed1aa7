// The checker scene object.
#include "exercises/objects/CheckerObj.h"

#include "exercises/objects/ExerQAObj.h"
#include "objects/widgets/Scrollbar.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scene/Types.h"
#include "scripting/PropNames.h"

#include <cmath>

namespace pimoli {

namespace {
// Hosts a checker model in the scene: it turns property text and script values into model
// settings, forwards taps, moves and the wheel, and hands the model the scene's check image. The
// authoring text is held in FOrgText apart from the model's rows, so saving writes that text while
// NewItem adds only to the rows. The three-state flag is kept here as well as passed to the model.
// The property methods use the model without testing for it, so the one made in the constructor
// must be in place.
enum : uint16_t {
    pnNewItem = 164, pnHighlightColor = 242, pnNumberColor = 245, pnShowLines = 246, pnLineColor = 263,
    pnDataText = 267, pnBoxSize = 296, pnSpacing = 297, pnThreeStates = 298,
};
} // namespace

// InitModel runs here and not in the base constructor, because only now does a virtual CreateModel
// call reach this class's version.
TXQObjChecker::TXQObjChecker() : TXQModelExercise(CheckerStyle) { InitModel(); }

std::unique_ptr<TExerciseModel> TXQObjChecker::CreateModel()
{
    return std::make_unique<TExerciseCheckerModel>(QRectF(0, 0, FWidth, FHeight));
}

// Settings only: the copy starts without rows.
void TXQObjChecker::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjExercise::CopyFrom(AObj);
    ClearOwnState();
    const auto* src = dynamic_cast<const TXQObjChecker*>(AObj);
    TExerciseCheckerModel* m = CheckerModel();
    // A source of another kind offers no checker settings, so only the base part is copied from
    // it; copying from itself ends here too.
    if (!src || src == this || !m) return;
    const TExerciseCheckerModel* s = src->CheckerModel();
    // Updates stay off while the settings arrive one by one; an exit before the matching call
    // below would leave them off.
    m->SetEnableUpdate(false);
    m->SetItemDistance(s->ItemDistance());
    m->SetBoxSize(s->BoxSize());
    // Goes through this object's setter, unlike the others, because the flag here and the model's
    // status number must change together.
    SetThreeStates(src->FThreeStates);
    m->SetDisplayLine(s->DisplayLine());
    m->SetLineColor(s->LineColor());
    m->SetNumberColor(s->NumberColor());
    m->SetHighlightColor(s->HighlightColor());
    m->SetEnableUpdate(true);
}

TExerCheckerItem* TXQObjChecker::AddItem(const QString& AText, uint8_t AAnswer)
{
    return CheckerModel() ? CheckerModel()->AddItem(AText, AAnswer) : nullptr;
}

TExerCheckerItem* TXQObjChecker::AddPicItem(std::unique_ptr<QImage> APic, uint8_t AAnswer)
{
    return CheckerModel() ? CheckerModel()->AddPicItem(std::move(APic), AAnswer) : nullptr;
}

void TXQObjChecker::AddItemText(const QString& AText)
{
    if (AText.trimmed().isEmpty() || !CheckerModel()) return;
    uint8_t mark = 1;
    QString sentence = AText;
    // The first backslash splits mark from sentence: 2\Water boils gives mark 2 and the sentence
    // Water boils, while 2\a\b gives the sentence a\b. Without a backslash the whole text is the
    // sentence and the mark stays 1.
    if (const qsizetype k = AText.indexOf(u'\\'); k >= 0) {
        int v = 1;
        ReadWholeInt(AText.left(k), v);
        // Only the low 8 bits are kept, so 258 becomes mark 2.
        mark = uint8_t(v);
        sentence = AText.mid(k + 1);
    }
    CheckerModel()->AddItem(sentence, mark);
}

void TXQObjChecker::SetThreeStates(bool Value)
{
    if (Value == FThreeStates) return;
    FThreeStates = Value;
    if (CheckerModel()) CheckerModel()->SetStatusNumber(Value ? 3 : 2);
}

void TXQObjChecker::BeforePlay()
{
    TXQObjExercise::BeforePlay();
    if (FParent && CheckerModel()) CheckerModel()->SetCheckBitmap(FParent->BitmapCheck);
}

void TXQObjChecker::RefreshContent()
{
    // Tested on each refresh so that a changed scene image is picked up, but passed on only when
    // it differs. It comes before the base refresh, which then already works with the new image.
    if (FParent && CheckerModel() && CheckerModel()->CheckBitmap() != FParent->BitmapCheck)
        CheckerModel()->SetCheckBitmap(FParent->BitmapCheck);
    TXQObjExercise::RefreshContent();
}

void TXQObjChecker::ModelOriginChanged() { SyncScrollbarPosition(Scrollbar(), FModel.get()); }

void TXQObjChecker::TapAt(float X, float Y)
{
    if (CheckerModel()) CheckerModel()->MouseDown({}, X, Y);
}

bool TXQObjChecker::MouseMove(float X, float Y)
{
    // The base handler runs for every move. Its result counts only outside the object or without a
    // model; inside, the model's answer replaces it and any non-zero value means true.
    const bool r = TXQObjExercise::MouseMove(X, Y);
    const QPointF p = AbsolutePoint(X, Y);
    if (!BoundsRect().contains(p) || !CheckerModel()) return r;
    return CheckerModel()->MouseMove({}, float(p.x()), float(p.y())) != 0;
}

// Only the direction counts: a Delta of 120 or 240 passes false, -120 passes true.
bool TXQObjChecker::MouseWheel(int Delta, float X, float Y) { return WheelScroll(Delta < 0, X, Y, 16); }

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjChecker::GetPropText()
{
    QString out = TXQObjExercise::GetPropText();
    const TExerciseCheckerModel* m = CheckerModel();
    AddPropLine(out, "Text", ExerTextToProp(FOrgText));
    AddPropLine(out, "NumberColor", ColorToPropText(m->NumberColor()));
    AddPropLine(out, "LineColor", ColorToPropText(m->LineColor()));
    AddPropLine(out, "ShowLines", PropBoolToText(m->DisplayLine()));
    AddPropLine(out, "HighColor", ColorToPropText(m->HighlightColor()));
    AddPropLine(out, "Spacing", QString::number(m->ItemDistance()));
    AddPropLine(out, "BoxSize", QString::number(m->BoxSize()));
    AddPropLine(out, "ThreeStates", PropBoolToText(FThreeStates));
    return out;
}

void TXQObjChecker::SetPropText(const QString& Key, const QString& Value)
{
    TExerciseCheckerModel* m = CheckerModel();
    if (Key == u"Text")
        FOrgText = PropToExerText(Value);
    else if (Key == u"NumberColor")
        m->SetNumberColor(PropTextToColor(Value));
    else if (Key == u"LineColor")
        m->SetLineColor(PropTextToColor(Value));
    else if (Key == u"ShowLines")
        m->SetDisplayLine(PropTextToBool(Value));
    else if (Key == u"HighColor")
        m->SetHighlightColor(PropTextToColor(Value));
    else if (Key == u"Spacing")
        m->SetItemDistance(PropTextToInt(Value, 0));
    else if (Key == u"BoxSize")
        m->SetBoxSize(PropTextToInt(Value, 0));
    else if (Key == u"ThreeStates")
        SetThreeStates(PropTextToBool(Value));
    else
        TXQObjExercise::SetPropText(Key, Value);
}

void TXQObjChecker::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    TExerciseCheckerModel* m = CheckerModel();
    switch (pn) {
    case pnNewItem: AddItemText(SValue); break;
    case pnHighlightColor: m->SetHighlightColor(TColor(RoundInt(IValue))); break;
    case pnNumberColor: m->SetNumberColor(TColor(RoundInt(IValue))); break;
    case pnShowLines: m->SetDisplayLine(IValue != 0); break;
    case pnLineColor: m->SetLineColor(TColor(RoundInt(IValue))); break;
    case pnDataText: SetDataText(SValue); break;
    case pnBoxSize: m->SetBoxSize(RoundInt(IValue)); break;
    case pnSpacing: m->SetItemDistance(RoundInt(IValue)); break;
    case pnThreeStates: SetThreeStates(IValue != 0); break;
    default: TXQObjExercise::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjChecker::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    const TExerciseCheckerModel* m = CheckerModel();
    double v = 0;
    switch (pn) {
    case pnDataText:
        Value = 0;
        SValue = FOrgText;
        return vkString;
    case pnHighlightColor: v = m->HighlightColor(); break;
    case pnNumberColor: v = m->NumberColor(); break;
    case pnShowLines: v = m->DisplayLine() ? 1 : 0; break;
    case pnLineColor: v = m->LineColor(); break;
    case pnBoxSize: v = m->BoxSize(); break;
    case pnSpacing: v = m->ItemDistance(); break;
    case pnThreeStates: v = FThreeStates ? 1 : 0; break;
    // The local v is bypassed here, so the base class gets the caller's own outputs to fill.
    default: return TXQObjExercise::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjChecker::GetPropsToList(TPropertyList& List)
{
    TXQObjExercise::GetPropsToList(List);
    // pnNewItem has a case in SetValue only; reading it goes on to the base class.
    for (uint16_t id : {pnDataText, pnNumberColor, pnLineColor, pnShowLines, pnHighlightColor, pnSpacing, pnBoxSize,
                        pnThreeStates, pnNewItem})
        AddPropertyToList(List, id);
}

void RegisterCheckerObject()
{
    RegisterSceneObjectKind(TXQObjChecker::CheckerStyle, SceneObjectKindOf<TXQObjChecker>("TXQObjChecker", false));
}

} // namespace pimoli
