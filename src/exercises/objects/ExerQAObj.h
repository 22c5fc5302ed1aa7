// The multiple-choice scene object (type 50): hosts a multiple-choice model, keeps its authoring
// text for saving and copying, takes the scene's choice image, picks answers on the press and
// scrolls by wheel and keys.
#pragma once

#include "exercises/models/ExerQAs.h"
#include "exercises/objects/ModelExercise.h"

namespace pimoli {

// Property text after the exercise base lines:
//   Text         the authoring text, line breaks written as the escape character
//   Indent       decimal                  0 when not a number
//   UseFmtText   "1" / "0"
//   NumWidth     decimal                  0 when not a number
//   NumberColor  colour text
//   LineColor    colour text
//   StartNumber  decimal                  0 when not a number
//   ShowNumber   "1" / "0"
// The questions are loaded once, after the whole record was read.
class TXQObjExerQA : public TXQModelExercise<TQAExerciseModel> {
public:
    static constexpr uint8_t ExerQAStyle = 50;

    TXQObjExerQA();
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TXQObjExerQA>(); }
    std::unique_ptr<TExerciseModel> CreateModel() override;
    void CopyFrom(const TXQObjBase* AObj) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void BeforePlay() override;
    void RefreshContent() override;
    void Action(TXQDibContext* ADib) override;
    void ModelOriginChanged() override;
    bool MouseDown(float X, float Y) override;
    bool MouseWheel(int Delta, float X, float Y) override;
    void KeyDown(uint16_t Key, Qt::KeyboardModifiers Shift) override;

    TQAQuestionItem* AddItem(const QString& AQuestion, const QString& AAnswers, uint16_t ACorrect);
    TQAQuestionItem* GetItem(int Index) const;
    TQAExerciseModel* QAModel() const { return TypedModel(); }

    TNotifyEvent OnTopChange;

private:
    void InitSettings();
};

void RegisterExerQAObject();

// A linked scroll bar follows the model's vertical origin.
void SyncScrollbarPosition(TXQObjScrollbar* Bar, const TExerciseModel* Model);

// Authoring texts inside property lines: CR LF, and a lone CR or LF, which would end the line,
// become the escape character; reading turns each escape character back into CR LF.
QString ExerTextToProp(const QString& AText);
QString PropToExerText(const QString& AValue);

} // namespace pimoli
