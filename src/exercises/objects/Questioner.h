// The questioner scene object (type 55): a page of numbered question buttons; a tapped question
// becomes the current one, through which scripts read it and write the learner's answer.
#pragma once

#include "exercises/models/ExerQuestions.h"
#include "exercises/objects/ExerComplexObj.h"

#include <memory>

namespace pimoli {

class TMacroList;

// Property text: the complex page lines (CheckMode, HighColor, ConnectColor, AutoShuffle). The
// question set is not part of the record.
class TXQObjQuestioner : public TXQObjComplex {
public:
    static constexpr uint8_t QuestionerStyle = 55;

    TXQObjQuestioner();
    ~TXQObjQuestioner() override;
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TXQObjQuestioner>(); }

    std::unique_ptr<TExerciseModel> CreateModel() override;
    void CopyFrom(const TXQObjBase* AObj) override;
    void BeforePlay() override;
    void RefreshContent() override;
    bool ModelMouseMove(float X, float Y) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void ClearMacros() override;
    uint16_t GetCustomMacroCount() const override { return TXQObjComplex::GetCustomMacroCount() + 1; }
    TMacroList* GetCustomMacroIndex(int idx) const override;
    QString GetCustomMacroName(int idx) const override;
    QString GetCustomMacroPrototype(int idx) const override;
    bool SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro) override;

    TExerQuestionerModel* QuestionerModel() const { return static_cast<TExerQuestionerModel*>(FModel.get()); }
    int QuestionIndex() const { return FQuesIndex; }
    void SetQuestionIndex(int Value) { FQuesIndex = Value; }
    QString Question() const;
    QString CurrentAnswer() const;
    void SetCurrentAnswer(const QString& Value);
    TDibObject* QuestionDib() const { return QuestionerModel()->QuestionDib(); }
    void SetQuestionDib(std::unique_ptr<TDibObject> Value) { QuestionerModel()->SetQuestionDib(std::move(Value)); }
    TDEXImage* WrongBitmap() const { return QuestionerModel()->WrongBitmap(); }
    void SetWrongBitmap(TDEXImage* Value) { QuestionerModel()->SetWrongBitmap(Value); }
    // The "OnQuestion" macro runs only while a handler is set, as the holder sets one.
    const TExerQuestionClick& OnQuestionClick() const { return FOnClick; }
    void SetOnQuestionClick(TExerQuestionClick Value);

private:
    void BindQuestioner();
    void QuestionClicked(TExerQuestionItem* q);
    TExerQuestionItem* CurrentQuestion() const;

    int32_t FQuesIndex = 0;
    std::unique_ptr<TMacroList> macroOnQuesClick;
    TExerQuestionClick FOnClick;
};

void RegisterQuestionerObject();

} // namespace pimoli
