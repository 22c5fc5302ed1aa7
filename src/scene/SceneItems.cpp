// The scene's item commands and item readers, and the formula functions that read list items.
#include "scene/Scene.h"

#include "scene/SceneKinds.h"
#include "scripting/FormulaFunctions.h"

namespace pimoli {

void TXQScene::executeClear(TXQObjBase* Obj)
{
    if (auto* list = dynamic_cast<IXQItemListKind*>(Obj))
        list->Clear();
    else if (auto* player = dynamic_cast<IXQSoundPlayerKind*>(Obj))
        player->Close();
}

void TXQScene::executeDeleteItem(TXQObjBase* Obj, int Index)
{
    if (auto* list = dynamic_cast<IXQItemListKind*>(Obj)) list->DeleteItem(Index);
}

void TXQScene::executeAddItem(TXQObjBase* Obj, const QString& AText, int AData)
{
    if (auto* list = dynamic_cast<IXQItemListKind*>(Obj)) list->AddItem(AText, AData);
}

void TXQScene::executeSort(TXQObjBase* Obj)
{
    if (auto* list = dynamic_cast<IXQItemListKind*>(Obj)) list->Sort();
}

QString TXQScene::GetItemText(TXQObjBase* Obj, int Index)
{
    if (auto* dialog = dynamic_cast<IXQDialogKind*>(Obj)) return dialog->GetItemText(Index);
    if (auto* list = dynamic_cast<IXQItemListKind*>(Obj)) return list->GetItemText(Index);
    return {};
}

int TXQScene::GetItemData(TXQObjBase* Obj, int Index)
{
    if (auto* dialog = dynamic_cast<IXQDialogKind*>(Obj)) return dialog->GetItemData(Index);
    if (auto* list = dynamic_cast<IXQItemListKind*>(Obj)) return list->GetItemData(Index);
    return 0;
}

namespace {

// At least two arguments, the first a scene object; false leaves the function's default.
bool ItemArguments(const TFormulaCall& C, TXQObjBase*& Obj, int& Index)
{
    if (C.Count() < 2) return false;
    const TFormulaValue obj = C.Arg(0);
    Obj = obj.IsObject() ? dynamic_cast<TXQObjBase*>(obj.Object) : nullptr;
    if (!Obj) return false;
    Index = FormulaRoundInt(C.Arg(1).NumberOf());
    return true;
}

uint8_t FnItems(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    TXQObjBase* obj = nullptr;
    int index = 0;
    if (ItemArguments(C, obj, index)) St = TXQScene::GetItemText(obj, index);
    return vkString;
}

uint8_t FnItemData(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQObjBase* obj = nullptr;
    int index = 0;
    V = ItemArguments(C, obj, index) ? TXQScene::GetItemData(obj, index) : 0;
    return vkNumber;
}

} // namespace

void RegisterItemFormulaFunctions()
{
    RegisterFormulaFunction(60, &FnItems);
    RegisterFormulaFunction(61, &FnItemData);
}

} // namespace pimoli
