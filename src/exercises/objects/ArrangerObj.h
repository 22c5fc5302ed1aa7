// The arranger scene object (type 49): a list box whose model is the put-in-order exercise, showing
// the picked-up row as a floating picture object, the dragger, that slides along the list.
#pragma once

#include "exercises/models/ExerArranger.h"
#include "exercises/objects/Listbox.h"

#include <QImage>
#include <memory>

namespace pimoli {

class TDibObject;

// Property text after the list box lines:
//   AutoShuffle  "1" / "0"
//   StartNum     decimal, the first row number     0 when not a number
// The list box's "Text" line holds the arranger's data text: the item lines in their present
// order, followed by "\" and the items' targets when the present order is not the answer, so a
// saved arranger keeps its answer. It is loaded once the whole record was read.
class TXQObjArranger : public TXQObjListBox {
public:
    static constexpr uint8_t ArrangerStyle = 49;

    TXQObjArranger();
    ~TXQObjArranger() override;
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TXQObjArranger>(); }

    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void CopyFrom(const TXQObjBase* AObj) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    std::unique_ptr<TExerciseModel> CreateModel() override;
    void SetText(const QString& Value) override;

    // Adds the items of a data text to those present.
    void SetDataText(const QString& AText);
    // The data text that loads the present items, in their order, with their targets.
    QString DataText() const;
    void SetTextColors(TColor Normal, TColor Answer, TColor Wrong);
    void Shuffle();

    TExerciseArrangerModel* ArrangerModel() const { return static_cast<TExerciseArrangerModel*>(FModel.get()); }
    bool AutoShuffle() const { return ArrangerModel()->AutoShuffle(); }
    void SetAutoShuffle(bool Value) { ArrangerModel()->SetAutoShuffle(Value); }
    int StartNumber() const { return ArrangerModel()->StartNumber(); }
    void SetStartNumber(int Value) { ArrangerModel()->SetStartNumber(Value); }
    TXQObjBase* Dragger() const; // while the scene holds it

private:
    void BindArrangerModel();
    void CreateDragger(float dx, float dy, std::unique_ptr<QImage> Bitmap);
    void HideDragger();
    void DraggerMoved();

    TXQObjRef<TXQObjBase> FDragger; // the scene owns it
    std::unique_ptr<TDibObject> FDragBm;
};

void RegisterArrangerObject();

} // namespace pimoli
