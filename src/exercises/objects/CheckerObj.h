// The checker scene object (type 51): hosts a checker model, keeps its authoring text for saving,
// takes the scene's check image, marks boxes on taps, scrolls by wheel and appends sentences for
// the NewItem script command.
#pragma once

#include "exercises/models/ExerChecker.h"
#include "exercises/objects/ModelExercise.h"

namespace pimoli {

// Property text after the exercise base lines:
//   Text         the authoring text, line breaks written as the escape character
//   NumberColor  colour text
//   LineColor    colour text
//   ShowLines    "1" / "0"
//   HighColor    colour text
//   Spacing      decimal, the row gap      0 when not a number
//   BoxSize      decimal                   0 when not a number
//   ThreeStates  "1" / "0"
// The rows are loaded once, after the whole record was read; rows added by NewItem are not saved.
class TXQObjChecker : public TXQModelExercise<TExerciseCheckerModel> {
public:
    static constexpr uint8_t CheckerStyle = 51;

    TXQObjChecker();
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TXQObjChecker>(); }
    std::unique_ptr<TExerciseModel> CreateModel() override;
    void CopyFrom(const TXQObjBase* AObj) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void BeforePlay() override;
    void RefreshContent() override;
    void ModelOriginChanged() override;
    void TapAt(float X, float Y) override;
    bool MouseMove(float X, float Y) override;
    bool MouseWheel(int Delta, float X, float Y) override;

    TExerCheckerItem* AddItem(const QString& AText, uint8_t AAnswer);
    TExerCheckerItem* AddPicItem(std::unique_ptr<QImage> APic, uint8_t AAnswer);
    // "mark\sentence", or a sentence expected to carry the first mark; blank texts add nothing.
    void AddItemText(const QString& AText);
    bool ThreeStates() const { return FThreeStates; }
    void SetThreeStates(bool Value);
    TExerciseCheckerModel* CheckerModel() const { return TypedModel(); }

private:
    bool FThreeStates = false;
};

void RegisterCheckerObject();

} // namespace pimoli
