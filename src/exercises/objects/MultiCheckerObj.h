// The multi-checker scene object (type 52): hosts a table exercise, keeps its authoring text for
// saving, maps the check mode to the cell style, takes the scene's check and choice images, marks
// cells on taps and scrolls by wheel.
#pragma once

#include "exercises/models/ExerMultiChecks.h"
#include "exercises/objects/ModelExercise.h"

namespace pimoli {

// Property text after the exercise base lines:
//   Text         the authoring text, line breaks written as the escape character
//   CheckMode    decimal: 0 ticks, 1 one choice per row, 2 three states    0 when not a number
//   Spacing      decimal, the row gap                                      0 when not a number
//   NumberColor  colour text
//   LineColor    colour text
//   ShowLines    "1" / "0"
//   HighColor    colour text
//   HFont        the header font family
//   HFontsize    number, two decimals                                      12 when not a number
//   HFontBold    "1" / "0"
//   HeaderColor  colour text
//   HTextColor   colour text
// The rows are loaded once, after the whole record was read, so they get the saved check mode.
// A copy takes the settings but starts without rows.
class TXQObjMultiChecker : public TXQModelExercise<TExerMultiCheckModel> {
public:
    static constexpr uint8_t MultiCheckerStyle = 52;

    TXQObjMultiChecker();
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TXQObjMultiChecker>(); }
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
    bool MouseWheel(int Delta, float X, float Y) override;

    uint8_t CheckMode() const { return FCheckMode; }
    void SetCheckMode(uint8_t Value);
    QString HeaderFontName() const;
    void SetHeaderFontName(const QString& Value);
    float HeaderFontSize() const;
    void SetHeaderFontSize(float Value);
    bool HeaderFontBold() const;
    void SetHeaderFontBold(bool Value); // bold alone, or no style at all
    TExerMultiCheckModel* MultiCheckModel() const { return TypedModel(); }

private:
    void TakeSceneImages();
    uint8_t FCheckMode = 1;
};

// The cell style of a check mode.
TExerciseMultiCheckStyle MultiCheckStyleOf(uint8_t ACheckMode);

void RegisterMultiCheckerObject();

} // namespace pimoli
