// Property animations: a named tween that drives one numeric scripting property of its owner
// object, stored as one data text of eleven fields.
#pragma once

#include "scene/Animations.h"
#include <QPointF>
#include <QString>
#include <memory>

namespace pimoli {

class TXQObjBase;

// Data text, each field followed by ";":
//   1 animation name    2 property name     3 active "1"/"0"
//   4 start value       5 stop value        (two fixed decimals, ".")
//   6 start from current "1"/"0"            7 duration in frames
//   8 auto reverse "1"/"0"   9 loop "1"/"0"  10 type index 0..2   11 interpolation index 0..10
// e.g. Jump;YPos;1;300.00;200.00;0;12;1;1;1;10;
// Reading takes the fields present in that order; empty fields count, missing ones keep their
// settings. Reading never starts the animation.
class TXQAnimator : public TObject {
public:
    explicit TXQAnimator(TXQObjBase* AObj); // named "Nonamed", inactive
    static std::unique_ptr<TXQAnimator> CreateFromDataText(TXQObjBase* AObj, const QString& AData);
    ~TXQAnimator() override;
    TXQAnimator(const TXQAnimator&) = delete;
    TXQAnimator& operator=(const TXQAnimator&) = delete;

    const QString& AnimationName() const { return FAniName; }
    void SetAnimationName(const QString& Value) { FAniName = Value; }
    const QString& PropertyName() const { return FPropname; }
    void SetPropertyName(const QString& Value) { FPropname = Value; }
    bool Active() const { return FActive; }
    // Switching on with an owner in a scene binds the property and starts the model, or
    // switches off again when no property is named; otherwise the model stops where it is.
    void SetActive(bool Value);
    TAnimationModel* Model() const { return FModel.get(); }
    TXQObjBase* Owner() const { return FObj; }
    int PropertyId() const { return FPropIdx; } // -1 until bound or when no name is set

    void BeforePlay(); // when active: bind and start, or switch off without owner or property
    void Action();     // one frame while active and running

    QString GetDataString() const;
    void SetDataString(const QString& st);

    // Start, Stop, StartFromCurrent, Duration, AutoReverse, Loop, Type, Interpolation (names
    // without case); false for any other name, whose reading gives -1.
    bool SetValueString(const QString& propName, float AValue);
    float GetValueString(const QString& propName) const;

    QString FAniName;

private:
    void BindProperty();
    QPointF OwnerOffset() const; // the scroll a position property is measured against
    void ModelFirstFrame(float& AValue);
    void ModelProcess(float Value);

    bool FActive = false;
    TXQObjBase* FObj;
    QString FPropname;
    int FPropIdx = -1;
    std::unique_ptr<TAnimationModel> FModel;
};

} // namespace pimoli
