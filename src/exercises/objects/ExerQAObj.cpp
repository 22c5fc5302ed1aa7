// The multiple-choice scene object.
#include "exercises/objects/ExerQAObj.h"

#include "objects/widgets/Scrollbar.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scene/Types.h"
#include "scene/Viewer.h"
#include "scripting/PropNames.h"

#include <cmath>

namespace pimoli {

namespace {
// Shows a question list model as a scrolling scene object. The authoring text is kept in FOrgText,
// while numbering, indent and colours live in the model and are read back from it for saving. The
// model may postpone its layout, so BeforePlay and Action both finish a pending one. The free
// functions between the members convert text for the property record, pass model events on under
// the owner's name and keep a scroll bar in step; the complex page objects use the last of these
// too.
enum : uint16_t {
    pnPosition = 102, pnCount = 169, pnIndent = 243, pnShowNumber = 244, pnNumberColor = 245, pnLineColor = 263,
    pnDataText = 267, pnStartNumber = 292, pnUseFormatText = 293, pnNumberWidth = 294, pnChoosen = 295,
};
} // namespace

QString ExerTextToProp(const QString& AText)
{
    QString out = AText;
    // Pairs are replaced first; otherwise one Windows line break would turn into two escape
    // characters and come back as an extra empty line.
    out.replace(QStringLiteral("\r\n"), QString(PropEscChar));
    out.replace(QLatin1Char('\r'), PropEscChar);
    out.replace(QLatin1Char('\n'), PropEscChar);
    return out;
}

// Every escape character becomes a carriage return and line feed, whichever form the text had
// before, so "a\nb" comes back from a save as "a\r\nb".
QString PropToExerText(const QString& AValue)
{
    QString out = AValue;
    out.replace(PropEscChar, QStringLiteral("\r\n"));
    return out;
}

TXQObjExerQA::TXQObjExerQA() : TXQModelExercise(ExerQAStyle)
{
    InitModel();
    InitSettings();
}

// Shared by the constructor and CopyFrom. It needs the model to exist, and it binds the model's
// event to this object, not to the one copied from.
void TXQObjExerQA::InitSettings()
{
    ClearOwnState();
    if (TQAExerciseModel* m = QAModel()) {
        m->OnTopChange = [this](TObject*) {
            // The handler is tested when the event fires, so it can be assigned or removed at any
            // time after this.
            if (OnTopChange) OnTopChange(this);
        };
        m->SetAutoColumns(false);
    }
}

std::unique_ptr<TExerciseModel> TXQObjExerQA::CreateModel()
{
    return std::make_unique<TQAExerciseModel>(QRectF(0, 0, FWidth, FHeight));
}

// Copies the settings and then builds the rows anew from the authoring text. InitSettings clears
// the object's own state, so it has to run before FOrgText is filled.
void TXQObjExerQA::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjExercise::CopyFrom(AObj);
    InitSettings();
    const auto* src = dynamic_cast<const TXQObjExerQA*>(AObj);
    TQAExerciseModel* m = QAModel();
    if (!src || src == this || !m) return;
    const TQAExerciseModel* s = src->QAModel();
    // Holds updates back until all the settings are in, so that the model does not react to each
    // one.
    m->SetEnableUpdate(false);
    m->SetIndent(s->Indent());
    m->SetUseFormatText(s->UseFormatText());
    m->SetNumberWidth(s->NumberWidth());
    m->SetNumberColor(s->NumberColor());
    m->SetLineColor(s->LineColor());
    m->SetStartNumber(s->StartNumber());
    m->SetAlwaysShowNumber(s->AlwaysShowNumber());
    m->SetEnableUpdate(true);
    FOrgText = src->FOrgText;
    // The size is brought up to date before the text is loaded, so the rows are laid out for the
    // right width. An empty text rebuilds nothing.
    if (!FOrgText.isEmpty()) {
        SizeChanged();
        SetDataText(FOrgText);
    }
}

// Adds to the model only. FOrgText does not change, so GetPropText does not write the new row.
TQAQuestionItem* TXQObjExerQA::AddItem(const QString& AQuestion, const QString& AAnswers, uint16_t ACorrect)
{
    return QAModel() ? QAModel()->AddItem(AQuestion, AAnswers, ACorrect) : nullptr;
}

TQAQuestionItem* TXQObjExerQA::GetItem(int Index) const { return QAModel() ? QAModel()->GetItem(Index) : nullptr; }

void TXQObjExerQA::BeforePlay()
{
    TXQObjExercise::BeforePlay();
    // The check picture is handed over before a pending layout is run, so the layout already works
    // with it.
    if (FParent && QAModel()) QAModel()->SetCheckBitmap(FParent->BitmapQA);
    if (QAModel() && QAModel()->LayoutPending()) QAModel()->WaitUpdateTimer();
}

void TXQObjExerQA::RefreshContent()
{
    // Set only when the scene's picture has changed, and before the base class refreshes, so that
    // the new one is used at once.
    if (FParent && QAModel() && QAModel()->CheckBitmap() != FParent->BitmapQA)
        QAModel()->SetCheckBitmap(FParent->BitmapQA);
    TXQObjExercise::RefreshContent();
}

// The layout waits for the model's timer; the frame clock also runs a pending one, so scenes played
// without an event loop lay out too.
void TXQObjExerQA::Action(TXQDibContext* ADib)
{
    if (QAModel() && QAModel()->LayoutPending()) QAModel()->WaitUpdateTimer();
    TXQObjExercise::Action(ADib);
}

void TXQObjExerQA::ModelOriginChanged() { SyncScrollbarPosition(Scrollbar(), FModel.get()); }

bool TXQObjExerQA::MouseDown(float X, float Y)
{
    bool r = TXQObjExercise::MouseDown(X, Y);
    if (PtInObject(X, Y) && QAModel()) {
        const QPointF p = AbsolutePoint(X, Y);
        // The model call stands first because || would skip it if the base class had already taken
        // the press.
        r = QAModel()->MouseDown(float(p.x()), float(p.y())) || r;
    }
    return r;
}

// Only the sign of Delta is used: 0 and negative values pass true, positive ones false, each with
// a step of 12.
bool TXQObjExerQA::MouseWheel(int Delta, float X, float Y) { return WheelScroll(Delta < 1, X, Y, 12); }

void TXQObjExerQA::KeyDown(uint16_t Key, Qt::KeyboardModifiers Shift)
{
    TQAExerciseModel* m = QAModel();
    // Combinations with Shift, Control or Meta are ignored here; Alt is not tested.
    if (!m || (Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier))) return;
    switch (Key) {
    // A page is the object's full height: at origin 450 and height 300, Page Up asks for 150.
    case vk::PageUp: m->ChangeOrigin(-FHeight); break;
    case vk::PageDown: m->ChangeOrigin(FHeight); break;
    case vk::End: m->SetOrigin(QPointF(0, FMaxScrolling)); break;
    case vk::Home: m->SetOrigin(QPointF(0, 0)); break;
    case vk::Up: m->ChangeOrigin(-8); break;
    case vk::Down: m->ChangeOrigin(8); break;
    default: break;
    }
}

// Passes a model event on with Owner as the sender. The lambda holds a reference to Handler, not a
// copy, so Handler must live as long as ModelEvent is in use. Whether it is empty is tested only
// here, so call this again after clearing it.
void ForwardMeasureItem(TObject* Owner, const TExerciseMeasureItem& Handler, TExerciseMeasureItem& ModelEvent)
{
    if (!Handler) {
        ModelEvent = nullptr;
        return;
    }
    ModelEvent = [Owner, &Handler](TObject*, QRectF& Rt, const QString& Content, float& AHeight) {
        // The handler works on a copy of the rectangle, so only its change to AHeight gets back to
        // the model.
        QRectF copy = Rt;
        Handler(Owner, copy, Content, AHeight);
    };
}

// Works like ForwardMeasureItem, with the same lifetime rule for Handler. The canvas is passed by
// reference, so drawing goes straight to the model's target.
void ForwardDrawItem(TObject* Owner, const TExerciseDrawItem& Handler, TExerciseDrawItem& ModelEvent)
{
    if (!Handler) {
        ModelEvent = nullptr;
        return;
    }
    ModelEvent = [Owner, &Handler](TObject*, TDibCanvas& ACanvas, QRectF& Rt, const QString& Content,
                                   float& AHeight) {
        QRectF copy = Rt;
        Handler(Owner, ACanvas, copy, Content, AHeight);
    };
}

void SyncScrollbarPosition(TXQObjScrollbar* Bar, const TExerciseModel* Model)
{
    // In the default rounding mode halves go to the even number: 12.5 gives 12 and 13.5 gives 14.
    if (Bar && Model) Bar->SetPosition(float(std::nearbyint(Model->Origin().y())));
}

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjExerQA::GetPropText()
{
    QString out = TXQObjExercise::GetPropText();
    const TQAExerciseModel* m = QAModel();
    // Line breaks are escaped so that the whole text fits on one property line.
    AddPropLine(out, "Text", ExerTextToProp(FOrgText));
    AddPropLine(out, "Indent", QString::number(m->Indent()));
    AddPropLine(out, "UseFmtText", PropBoolToText(m->UseFormatText()));
    AddPropLine(out, "NumWidth", QString::number(m->NumberWidth()));
    AddPropLine(out, "NumberColor", ColorToPropText(m->NumberColor()));
    AddPropLine(out, "LineColor", ColorToPropText(m->LineColor()));
    AddPropLine(out, "StartNumber", QString::number(m->StartNumber()));
    AddPropLine(out, "ShowNumber", PropBoolToText(m->AlwaysShowNumber()));
    return out;
}

void TXQObjExerQA::SetPropText(const QString& Key, const QString& Value)
{
    TQAExerciseModel* m = QAModel();
    if (Key == u"Text")
        FOrgText = PropToExerText(Value);
    else if (Key == u"Indent")
        m->SetIndent(PropTextToInt(Value, 0));
    else if (Key == u"UseFmtText")
        m->SetUseFormatText(PropTextToBool(Value));
    else if (Key == u"NumWidth")
        m->SetNumberWidth(PropTextToInt(Value, 0));
    else if (Key == u"NumberColor")
        m->SetNumberColor(PropTextToColor(Value));
    else if (Key == u"LineColor")
        m->SetLineColor(PropTextToColor(Value));
    else if (Key == u"StartNumber")
        m->SetStartNumber(PropTextToInt(Value, 0));
    else if (Key == u"ShowNumber")
        m->SetAlwaysShowNumber(PropTextToBool(Value));
    else
        TXQObjExercise::SetPropText(Key, Value);
}

void TXQObjExerQA::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    TQAExerciseModel* m = QAModel();
    switch (pn) {
    case pnPosition: SetOrigin(QPointF(0, RoundInt(IValue))); break;
    case pnIndent: m->SetIndent(RoundInt(IValue)); break;
    case pnShowNumber: m->SetAlwaysShowNumber(IValue != 0); break;
    case pnNumberColor: m->SetNumberColor(TColor(RoundInt(IValue))); break;
    case pnLineColor: m->SetLineColor(TColor(RoundInt(IValue))); break;
    // Unlike the record's Text line, a script change goes through SetDataText and so takes effect
    // on the model.
    case pnDataText: SetDataText(SValue); break;
    case pnStartNumber: m->SetStartNumber(RoundInt(IValue)); break;
    case pnUseFormatText: m->SetUseFormatText(IValue != 0); break;
    case pnNumberWidth: m->SetNumberWidth(RoundInt(IValue)); break;
    default: TXQObjExercise::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjExerQA::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    const TQAExerciseModel* m = QAModel();
    double v = 0;
    switch (pn) {
    case pnDataText:
        // Returns the authoring text as it was kept, not text put together from the model's rows.
        Value = 0;
        SValue = FOrgText;
        return vkString;
    case pnCount: v = m->Count(); break;
    case pnIndent: v = m->Indent(); break;
    case pnShowNumber: v = m->AlwaysShowNumber() ? 1 : 0; break;
    case pnNumberColor: v = m->NumberColor(); break;
    case pnLineColor: v = m->LineColor(); break;
    case pnStartNumber: v = m->StartNumber(); break;
    case pnUseFormatText: v = m->UseFormatText() ? 1 : 0; break;
    case pnNumberWidth: v = m->NumberWidth(); break;
    case pnChoosen: v = m->Choosen() ? 1 : 0; break;
    default: return TXQObjExercise::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

// Lists the settings that have both a read and a write case here. Count and pnChoosen can only be
// read, and are left out.
void TXQObjExerQA::GetPropsToList(TPropertyList& List)
{
    TXQObjExercise::GetPropsToList(List);
    for (uint16_t id : {pnDataText, pnIndent, pnUseFormatText, pnNumberWidth, pnNumberColor, pnLineColor,
                        pnStartNumber, pnShowNumber})
        AddPropertyToList(List, id);
}

void RegisterExerQAObject()
{
    // The style number is the one the constructor passes to its base class; the two must agree.
    RegisterSceneObjectKind(TXQObjExerQA::ExerQAStyle, SceneObjectKindOf<TXQObjExerQA>("TXQObjExerQA", false));
}

} // namespace pimoli
