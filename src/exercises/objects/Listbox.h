// The list box scene object (type 39): a list model with its settings as properties, a working
// item for item-level script properties, an image mode and icon images from the scene's pictures.
#pragma once

#include "exercises/models/DEXCtrls.h"
#include "exercises/models/ExerList.h"
#include "exercises/objects/Exercises.h"
#include "scene/SceneKinds.h"

#include <memory>

namespace pimoli {

// Property text after the exercise base lines, in this order (colours in the colour form,
// booleans "1" / "0", integers decimal; the read default of a value that is no number in brackets):
//   SelFontColor Highlight Indent(0) ShowNum NumColor ShowLines AutoHeight MinHeight(0) ColWidth(0)
//   ColSpacing(8) BottomSpacing(0) TopSpacing(0) ColLines HighNumColor LineColor AutoNumber
//   Text (item texts, line breaks as the escape character) UseImages Images UseFmtText
//   MColor NColor MSelColor NSelColor Align(0) IconID(0) TrailIconID(0)
// Items, image mode and icon ids are applied after the whole record was read.
class TXQObjListBox : public TXQObjExercise, public IXQListBoxKind {
public:
    static constexpr uint8_t ListBoxStyle = 39;

    TXQObjListBox();
    ~TXQObjListBox() override;
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TXQObjListBox>(); }

    // ---- overrides ----
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void BeforePlay() override;
    void VScroll(int Dy) override;
    void HScroll(int Dx) override;
    bool MouseWheel(int Delta, float X, float Y) override;
    void KeyDown(uint16_t Key, Qt::KeyboardModifiers Shift) override;
    void SetUseDibFont(bool Value) override;
    std::unique_ptr<TExerciseModel> CreateModel() override;
    void ModelOriginChanged() override;
    void TapAt(float X, float Y) override;
    void RefreshContent() override;
    virtual void SetText(const QString& Value);

    // ---- the scene's item commands and readers ----
    void Clear() override;
    void UpdateControl() override { TXQObjExercise::UpdateControl(); }
    void AddItemData(const QString& AText, int AData) override;
    void DeleteItem(int Index) override;
    void Sort() override;
    QString GetItemText(int Index) const override;
    int GetItemDataIndex(int Index) const override;
    int GetItemIconIndex(int Index) const override;
    int GetItemTrailIconIndex(int Index) const override;

    // ---- item operations (the model's, with the working item kept) ----
    TKQZListItem* AddItem(const QString& st);
    TKQZListItem* InsertItem(const QString& st, int AtIndex);
    TKQZListItem* AddItemObject(const QString& st, TObject* AObj);
    TKQZListItem* InsertItemData(const QString& st, int AData, int AtIndex);
    TKQZListItem* InsertItemObject(const QString& st, TObject* AObject, int AtIndex);

    // ---- properties ----
    TKQZListModel* ListModel() const { return static_cast<TKQZListModel*>(FModel.get()); }
    QString Text() const { return ListModel()->Text(); }
    int Count() const { return ListModel()->Count(); }
    int ItemIndex() const { return ListModel()->ItemIndex(); }
    void SetItemIndex(int Value) { ListModel()->SetItemIndex(Value); }
    bool UseImageList() const { return FUseImages; }
    void SetUseImageList(bool Value);
    const QString& ImageList() const { return FImageList; }
    void SetImageList(const QString& Value);
    int Alignment() const { return FAlign; }
    void SetAlignment(int Value);
    void SetColumnWidth(int Value);
    int IconID() const { return FIconID; }
    void SetIconID(int Value);
    int TrailIconID() const { return FTrailIconID; }
    void SetTrailIconID(int Value);
    TKQZListItem* SelItem() const { return FSelItem; }
    int SelIndex() const { return FSelIndex; }

protected:
    void ListChanged();
    void TakeWorkingItem(TKQZListItem* p);
    void ForgetWorkingItem();
    void LoadIcons();
    void LoadTrailIcons();
    void RebuildImageItems();
    void InstallImageEvents();
    void MeasureImageItem(TKQZListItem& p, int32_t& h);
    void DrawImageItem(TDibCanvas& ACanvas, TKQZListItem& p, bool ASelected);

    int FSelIndex = -1;
    QString FInitText;
    bool FUseImages = false;
    QString FImageList;
    TKQZListItem* FSelItem = nullptr;
    int FAlign = 0;
    std::unique_ptr<TDEXImage> FDexIcons;
    std::unique_ptr<TDEXImage> FDexTrailIcons;
    int FIconID = -1;
    int FTrailIconID = -1;
};

void RegisterListBoxObject();

} // namespace pimoli
