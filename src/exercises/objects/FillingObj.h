// The filling scene object (type 48): a fill-in-the-blanks page whose authoring text, exercise
// style, minimum line height and colours live in the object's own property text.
#pragma once

#include "exercises/models/ExerFilling.h"
#include "exercises/objects/ExerComplexObj.h"

namespace pimoli {

// Property text after the custom complex lines:
//   ExerStyle     decimal (0 when not a number)
//   Text          the authoring text, line breaks written as the escape character
//   MinHeight     decimal (0 when not a number)
//   LabelColor    colour text
//   TitleColor    colour text
//   ExplainColor  colour text (the parentheses colour)
// The text is given to the model once the whole record was read, or at BeforePlay.
class TXQObjFilling : public TXQObjCustomComplex {
public:
    static constexpr uint8_t FillingStyle = 48;

    TXQObjFilling();
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TXQObjFilling>(); }
    std::unique_ptr<TExerciseModel> CreateModel() override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    void CopyFrom(const TXQObjBase* AObj) override;
    void BeforePlay() override;
    void RefreshContent() override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;

    void SetDataText(const QString& AText);
    TExerFillingModel* FillingModel() const { return dynamic_cast<TExerFillingModel*>(FModel.get()); }
    // A text read or set before play that the model has not been given yet.
    const QString& PendingText() const { return FOrgText; }

    uint8_t ExerciseStyle() const;
    void SetExerciseStyle(uint8_t Value);
    int MinimumLineHeight() const;
    void SetMinimumLineHeight(int Value);
    TColor LabelColor() const;
    void SetLabelColor(TColor Value);
    TColor TitleColor() const;
    void SetTitleColor(TColor Value);
    TColor BoldColor() const;
    void SetBoldColor(TColor Value);

private:
    void InitSettings();
    void GivePendingText();

    QString FOrgText;
};

void RegisterFillingObject();

} // namespace pimoli
