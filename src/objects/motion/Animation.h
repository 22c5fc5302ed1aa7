// The animation object (module Talvo.Animation, scene type 59): an invisible object that tweens one
// numeric scripting property of another object of its scene with its own tween model, reporting
// each value to its custom macro "OnProcess" and the end to its OnEnd macro.
#pragma once

#include "scene/Animations.h"
#include "scene/ObjBase.h"

#include <QPointF>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

// Property text, after the base lines:
//   key            value                      read when not well-formed
//   ObjName        the target's name          -
//   Property       the property's name        -
//   Duration       decimal frames             10 (then at least 5)
//   AutoReverse    "1" / "0"                  the property-text Boolean rule
//   Inverse        "1" / "0"                  "
//   Loop           "1" / "0"                  "
//   AniType        0 In, 1 Out, 2 InOut       0; out of range: unchanged
//   Interpolation  0 .. 10                    0; out of range: unchanged
//   Start          two decimals               0
//   Stop           two decimals               0
//   StartCurrent   "1" / "0"                  the property-text Boolean rule
// Custom macro 1 "OnProcess" travels in the macro block as event 101. Nothing is appended after
// the base record.
//
// The target is looked up by name at every start and held only while it stays in the scene: once
// it leaves, the reference is dropped and the run ends as if switched off.
class TXQObjAnimation : public TXQObjBase {
public:
    static constexpr uint8_t AnimationStyle = 59;

    TXQObjAnimation(); // Create: inactive, no picture, a model with its defaults
    ~TXQObjAnimation() override;

    const QString& AffectObjName() const { return FAffectObjName; }
    void SetAffectObjName(const QString& Value) { FAffectObjName = Value; } // used at the next start
    const QString& PropertyName() const { return FPropname; }
    void SetPropertyName(const QString& Value) { FPropname = Value; }       // used at the next start
    TAnimationModel* Model() const { return FModel.get(); }
    TXQObjBase* Target(); // the bound target while it is still in the scene, else none
    int PropertyId() const { return FPropIdx; } // -1 until bound or when no name is set

    // Switching on binds and starts the model (or switches off again without target or property);
    // switching off stops the model where it is and runs the end handling of a running model.
    void SetActive(bool Value) override;

    // ---- overrides ----
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void BeforePlay() override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* /*ADib*/) override {}
    bool MouseMove(float, float) override { return false; }
    bool MouseDown(float, float) override { return false; }
    bool MouseUp(float, float, TMouseGestureInfo*) override { return false; }
    void ClearMacros() override;
    uint16_t GetCustomMacroCount() const override { return 1; }
    TMacroList* GetCustomMacroIndex(int idx) const override;
    QString GetCustomMacroName(int idx) const override;
    QString GetCustomMacroPrototype(int idx) const override;
    bool SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro) override;

    std::unique_ptr<TMacroList> macroOnProcess; // custom macro 1

private:
    void MakeModel();
    // Target by name, property id by name; false when either is missing.
    bool Bind();
    bool StartRun();
    QPointF TargetOffset(TXQObjBase* ATarget) const; // the scroll a position property is measured against
    void ModelFirstFrame(float& AValue);
    void ModelProcess(float Value);
    void ModelFinish();

    QString FAffectObjName;
    TXQObjRef<TXQObjBase> FObj; // the bound target
    QString FPropname;
    int FPropIdx = -1;
    std::unique_ptr<TAnimationModel> FModel;
};

void RegisterAnimationObject();

} // namespace pimoli
