// The connector scene object (type 53): hosts a matching model, keeps its authoring text for
// saving, takes the scene's connector button image and forwards pointer input, wheel and scroll
// bar movement to the model.
#pragma once

#include "exercises/models/ExerMatcher.h"
#include "exercises/objects/ModelExercise.h"

namespace pimoli {

// Property text after the exercise base lines:
//   Text         the authoring text, line breaks written as the escape character
//   HighColor    colour text
//   LineColor    colour text
//   AutoShuffle  "1" / "0"                  false only for a value starting with "0"
//   Spacing      decimal, the column gap    80 when not a number
//   FixLeft      decimal                    0 when not a number (then the model's minimum)
//   FixRight     decimal                    0 when not a number
// The rows are loaded once, after the whole record was read. A copy starts with an empty matcher.
class TXQObjConnector : public TXQModelExercise<TExerciseMatcherModel> {
public:
    static constexpr uint8_t ConnectorStyle = 53;

    TXQObjConnector();
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TXQObjConnector>(); }
    std::unique_ptr<TExerciseModel> CreateModel() override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    bool MouseMove(float X, float Y) override;
    bool MouseDown(float X, float Y) override;
    bool MouseUp(float X, float Y, TMouseGestureInfo* info) override;
    bool MouseWheel(int Delta, float X, float Y) override;
    void ModelOriginChanged() override;
    void RefreshContent() override;

    void Shuffle();
    void AddLeftItem(const QString& st, uint16_t AAns);
    void AddRightItem(const QString& st);
    void AddLeftPicItem(const QImage& ADib, uint16_t AAns);
    void AddRighPictItem(const QImage& ADib);
    void SetFixedLeftWidth(int Value);
    void SetFixedRightWidth(int Value);
    void SetOption(uint32_t Value);
    TExerciseMatcherModel* MatcherModel() const { return TypedModel(); }

private:
};

void RegisterConnectorObject();

} // namespace pimoli
