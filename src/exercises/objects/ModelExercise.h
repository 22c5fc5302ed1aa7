// What the choice, checker, connector and multi-checker objects share over their own model type:
// the authoring text, kept for saving and loaded once after the whole record was read; scrolling
// by the wheel and by a linked scroll bar; the owner's measuring and drawing events handed to the
// model.
#pragma once

#include "exercises/objects/Exercises.h"

#include <QString>
#include <cstdint>
#include <utility>

namespace pimoli {

// Binds a model's measuring and drawing events to forwarders that call the owner's handlers with
// the owner as Sender and a copy of the rectangle; a cleared handler clears the model's event.
void ForwardMeasureItem(TObject* Owner, const TExerciseMeasureItem& Handler, TExerciseMeasureItem& ModelEvent);
void ForwardDrawItem(TObject* Owner, const TExerciseDrawItem& Handler, TExerciseDrawItem& ModelEvent);

// M: the model the object creates, with SetDataText, ChangeOrigin, OnMeasureItem and OnDrawItem.
template <class M> class TXQModelExercise : public TXQObjExercise {
public:
    bool ReadFromStream(QIODevice& f, uint32_t Version) override
    {
        const bool ok = TXQObjExercise::ReadFromStream(f, Version);
        FStyle = FKindStyle;
        if (!FOrgText.isEmpty()) {
            SizeChanged();
            SetDataText(FOrgText);
        }
        return ok;
    }
    void VScroll(int Dy) override
    {
        if (M* m = TypedModel()) m->ChangeOrigin(Dy);
    }

    void SetDataText(const QString& AText)
    {
        FOrgText = AText;
        if (M* m = TypedModel()) m->SetDataText(QString(AText));
    }
    const QString& DataText() const { return FOrgText; }
    void SetOnMeasureItem(TExerciseMeasureItem Value)
    {
        FOnMeasureItem = std::move(Value);
        if (M* m = TypedModel()) ForwardMeasureItem(this, FOnMeasureItem, m->OnMeasureItem);
    }
    void SetOnDrawItem(TExerciseDrawItem Value)
    {
        FOnDrawItem = std::move(Value);
        if (M* m = TypedModel()) ForwardDrawItem(this, FOnDrawItem, m->OnDrawItem);
    }

protected:
    // The scene type byte, kept through reading a record.
    explicit TXQModelExercise(uint8_t AStyle) : FKindStyle(AStyle) { ClearOwnState(); }
    // These kinds take no picture of the scene and start without an authoring text: as built,
    // and again when settings are copied from another object.
    void ClearOwnState()
    {
        FID = -1;
        FDib = nullptr;
        FStyle = FKindStyle;
        FOrgText.clear();
    }
    M* TypedModel() const { return static_cast<M*>(FModel.get()); }
    // A wheel turn over the object moves the rows by Step, down when Down; false elsewhere.
    bool WheelScroll(bool Down, float X, float Y, int Step)
    {
        M* m = TypedModel();
        if (!PtInObject(X, Y) || !m) return false;
        m->ChangeOrigin(Down ? Step : -Step);
        return true;
    }

    QString FOrgText;

private:
    uint8_t FKindStyle;
    TExerciseMeasureItem FOnMeasureItem;
    TExerciseDrawItem FOnDrawItem;
};

} // namespace pimoli
