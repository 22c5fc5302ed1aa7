// The questioner scene object.
#include "exercises/objects/Questioner.h"

#include "core/GeneralTypes.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scene/Types.h"
#include "scripting/Macros.h"
#include "scripting/PropNames.h"
#include "scripting/Variables.h"

namespace pimoli {

namespace {
// Connects a page of question buttons to scripts and to a handler set from outside. A click coming
// from the model stores the question's number, runs the macro with that question's values and then
// calls the handler. Script reads and writes of question and answer go through the stored number.
// The model's click callback depends on both the model and the handler, so the binding is redone
// when either may have changed.
enum : uint16_t {
    pnItemIndex = 165, pnSelData = 202, pnHighlightColor = 242, pnConnectColor = 283, pnCheckMode = 286,
    pnAutoShuffle = 287, pnAnswer = 325, pnQuestion = 326,
};
const QString QuestionName = QStringLiteral("OnQuestion");
} // namespace

TXQObjQuestioner::TXQObjQuestioner()
{
    // The model has to exist before the two bind calls. A virtual call made from a base
    // constructor would not reach this class's CreateModel, whereas one made from this body does.
    InitModel();
    BindModel();
    BindQuestioner();
}

TXQObjQuestioner::~TXQObjQuestioner() = default;

std::unique_ptr<TExerciseModel> TXQObjQuestioner::CreateModel()
{
    return std::make_unique<TExerQuestionerModel>(QRectF(0, 0, FWidth, FHeight));
}

void TXQObjQuestioner::BindQuestioner()
{
    FStyle = QuestionerStyle;
    // A null model or one of another type is left unbound. The callback captures this, so it is
    // valid only as long as this object lives.
    if (auto* m = dynamic_cast<TExerQuestionerModel*>(FModel.get())) {
        if (FOnClick)
            m->OnClick = [this](TObject*, TExerQuestionItem* q) { QuestionClicked(q); };
        else
            m->OnClick = nullptr;
    }
}

void TXQObjQuestioner::CopyFrom(const TXQObjBase* AObj)
{
    // A clone starts with an empty question set and none of the page settings.
    TXQObjCustomComplex::CopyFrom(AObj);
    // Sets the style again after the base copy and binds the click to this object's own handler;
    // the source's handler and question number are not taken over here.
    BindQuestioner();
}

void TXQObjQuestioner::SetOnQuestionClick(TExerQuestionClick Value)
{
    // An empty handler takes the callback off the model, so clicks then stop reaching
    // QuestionClicked.
    FOnClick = std::move(Value);
    BindQuestioner();
}

void TXQObjQuestioner::BeforePlay()
{
    TXQObjCustomComplex::BeforePlay();
    if (FParent) SetWrongBitmap(FParent->BitmapWrong);
}

void TXQObjQuestioner::RefreshContent()
{
    TXQObjCustomComplex::RefreshContent();
    if (!FParent || FParent->Designing) DrawDesignPlaceholder(QStringLiteral("Questioner Exercise"));
}

bool TXQObjQuestioner::ModelMouseMove(float X, float Y)
{
    const uint8_t kind = QuestionerModel()->MouseMove({}, X, Y);
    return kind >= 1 && kind <= 4;
}

void TXQObjQuestioner::QuestionClicked(TExerQuestionItem* q)
{
    if (!q) return;
    // Stored before the macro runs, so a script reading the question or answer property inside it
    // gets the clicked question.
    FQuesIndex = q->ItemIndex;
    if (macroOnQuesClick) {
        TVariableList vars;
        vars.AddVar(QStringLiteral("$Index"), vkNumber, q->ItemIndex, QString(), nullptr);
        vars.AddVar(QStringLiteral("$Question"), vkString, 0, q->Question, nullptr);
        vars.AddVar(QStringLiteral("$CurAnswer"), vkString, 0, q->CurrentAnswer, nullptr);
        vars.AddVar(QStringLiteral("$QuesSoundID"), vkNumber, double(q->QuesSound), QString(), nullptr);
        vars.AddVar(QStringLiteral("$Picture"), vkNumber, 0, QString(), nullptr);
        macroOnQuesClick->ExecuteCustom(this, &vars);
    }
    // The macro may have reloaded the page; the handler gets the question only when it is still there.
    if (FOnClick) {
        // The number is read again and counts from 1 while the lookup counts from 0, so 3 asks for
        // entry 2. If the macro set the item index to 5, the handler gets question 5.
        TExerQuestionItem* still = QuestionerModel()->GetQuestion(FQuesIndex - 1);
        if (still) FOnClick(this, still);
    }
}

// The index starts at 0, which asks for entry -1; the methods that use the result accept null.
TExerQuestionItem* TXQObjQuestioner::CurrentQuestion() const { return QuestionerModel()->GetQuestion(FQuesIndex - 1); }

QString TXQObjQuestioner::Question() const
{
    const TExerQuestionItem* q = CurrentQuestion();
    return q ? q->Question : QString();
}

QString TXQObjQuestioner::CurrentAnswer() const
{
    const TExerQuestionItem* q = CurrentQuestion();
    return q ? q->CurrentAnswer : QString();
}

void TXQObjQuestioner::SetCurrentAnswer(const QString& Value)
{
    if (TExerQuestionItem* q = CurrentQuestion()) q->CurrentAnswer = Value;
}

// ---- custom macros ----

void TXQObjQuestioner::ClearMacros()
{
    TXQObjComplex::ClearMacros();
    macroOnQuesClick.reset();
}

TMacroList* TXQObjQuestioner::GetCustomMacroIndex(int idx) const
{
    // Slot 2 must mean the same macro here and in the three methods that follow.
    return idx == 2 ? macroOnQuesClick.get() : TXQObjComplex::GetCustomMacroIndex(idx);
}

QString TXQObjQuestioner::GetCustomMacroName(int idx) const
{
    return idx == 2 ? QuestionName : TXQObjComplex::GetCustomMacroName(idx);
}

QString TXQObjQuestioner::GetCustomMacroPrototype(int idx) const
{
    return idx == 2 ? QStringLiteral("OnQuestion($Index, $Question, $CurAnswer, $QuesSoundID, $Picture)")
                    : TXQObjComplex::GetCustomMacroPrototype(idx);
}

bool TXQObjQuestioner::SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro)
{
    if (idx != 2) return TXQObjComplex::SetCustomMacro(idx, macro);
    // Ownership passes to this object, and the macro held before is destroyed.
    macroOnQuesClick = std::move(macro);
    return true;
}

// ---- script properties ----

void TXQObjQuestioner::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    // Stored without a range check; a number with no question shows up only at lookup, as an empty
    // text or an ignored write.
    case pnItemIndex: FQuesIndex = RoundInt(IValue); break;
    case pnAnswer: SetCurrentAnswer(SValue); break;
    // The question is read-only for scripts, and the write ends here instead of reaching the base.
    case pnQuestion: break;
    default: TXQObjComplex::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjQuestioner::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    switch (pn) {
    case pnItemIndex:
        Value = FQuesIndex;
        SValue.clear();
        return vkNumber;
    case pnAnswer:
        Value = 0;
        SValue = CurrentAnswer();
        return vkString;
    case pnQuestion:
        Value = 0;
        SValue = Question();
        return vkString;
    default: return TXQObjComplex::GetValue(pn, Value, SValue, retObj);
    }
}

void TXQObjQuestioner::GetPropsToList(TPropertyList& List)
{
    // The ids are added to the TXQObjCustomComplex list. Those without a case in GetValue or
    // SetValue are passed on to TXQObjComplex there.
    TXQObjCustomComplex::GetPropsToList(List);
    for (uint16_t id : {pnCheckMode, pnSelData, pnHighlightColor, pnConnectColor, pnAutoShuffle, pnItemIndex, pnAnswer,
                        pnQuestion})
        AddPropertyToList(List, id);
}

void RegisterQuestionerObject()
{
    RegisterSceneObjectKind(TXQObjQuestioner::QuestionerStyle,
                            SceneObjectKindOf<TXQObjQuestioner>("TXQObjQuestioner", false));
}

} // namespace pimoli
