// The formula functions that read list items, through the scene of the object asked.
#include "scene/Scene.h"

#include "scene/SceneKinds.h"
#include "scripting/FormulaFunctions.h"

namespace pimoli {

namespace {

// At least two arguments, the first a scene object; false leaves the function's default.
bool ItemArguments(const TFormulaCall& C, TXQObjBase*& Obj, int& Index)
{
    if (C.Count() < 2) return false;
    const TFormulaValue obj = C.Arg(0);
    Obj = obj.IsObject() ? dynamic_cast<TXQObjBase*>(obj.Object) : nullptr;
    if (!Obj || !Obj->Parent()) return false;
    const TFormulaValue index = C.Arg(1);
    if (!index.IsNumber()) return false;
    Index = FormulaRoundInt(index.Number);
    return true;
}

uint8_t FnItems(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    TXQObjBase* obj = nullptr;
    int index = 0;
    if (ItemArguments(C, obj, index)) St = obj->Parent()->GetItemText(obj, index);
    return vkString;
}

uint8_t FnItemData(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQObjBase* obj = nullptr;
    int index = 0;
    V = ItemArguments(C, obj, index) ? obj->Parent()->GetItemData(obj, index) : 0;
    return vkNumber;
}

} // namespace

void RegisterItemFormulaFunctions()
{
    RegisterFormulaFunction(60, &FnItems);
    RegisterFormulaFunction(61, &FnItemData);
}

} // namespace pimoli
