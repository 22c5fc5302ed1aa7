// The picture matcher scene object (type 54): a complex page whose picture or text buttons the
// child drags onto drop places, with macros that react to clicks and drops.
#pragma once

#include "exercises/models/ExerPicMatcher.h"
#include "exercises/objects/ExerComplexObj.h"

#include <memory>

namespace pimoli {

class TMacroList;

// Property text after the complex page lines (CheckMode, HighColor, ConnectColor, AutoShuffle):
//   ButtonColor, ButtonOutline   colour text
//   ShowText                     "1" / "0"
// Like the complex page, the page itself is not part of the record.
class TXQObjPicMatcher : public TXQObjComplex {
public:
    static constexpr uint8_t PicMatcherStyle = 54;

    TXQObjPicMatcher();
    ~TXQObjPicMatcher() override;
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TXQObjPicMatcher>(); }

    std::unique_ptr<TExerciseModel> CreateModel() override;
    void CopyFrom(const TXQObjBase* AObj) override;
    void BeforePlay() override;
    void RefreshContent() override;
    bool ModelMouseMove(float X, float Y) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void ClearMacros() override;
    uint16_t GetCustomMacroCount() const override { return TXQObjComplex::GetCustomMacroCount() + 2; }
    TMacroList* GetCustomMacroIndex(int idx) const override;
    QString GetCustomMacroName(int idx) const override;
    QString GetCustomMacroPrototype(int idx) const override;
    bool SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro) override;

    TExerPicMatchModel* PicMatchModel() const { return static_cast<TExerPicMatchModel*>(FModel.get()); }
    const QString& ClickText() const { return FClickText; }
    TColor ButtonColor() const { return PicMatchModel()->ButtonColor(); }
    void SetButtonColor(TColor Value) { PicMatchModel()->SetButtonColor(Value); }
    TColor ButtonOutline() const { return PicMatchModel()->ButtonOutline(); }
    void SetButtonOutline(TColor Value) { PicMatchModel()->SetButtonOutline(Value); }
    bool ShowText() const { return PicMatchModel()->ShowText(); }
    void SetShowText(bool Value) { PicMatchModel()->SetShowText(Value); }
    TDEXImage* WrongBitmap() const { return PicMatchModel()->WrongBitmap(); }
    void SetWrongBitmap(TDEXImage* Value) { PicMatchModel()->SetWrongBitmap(Value); }

    TExerPicMatchButtonClick OnButtonClick;
    TNotifyEvent OnAttached;

private:
    void BindPicMatch();
    void ButtonClicked(const QString& AText);
    void ButtonAttached();

    QString FClickText;
    std::unique_ptr<TMacroList> macroButtonClick;
    std::unique_ptr<TMacroList> macroButtonAttached;
};

void RegisterPicMatcherObject();

} // namespace pimoli
