// The formula functions that draw and measure text in the font of a scene object, and make
// pictures of it.
#include "scripting/FormulaSceneText.h"

#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scripting/FormulaFunctions.h"
#include "scripting/Macros.h"
#include "scripting/SceneFormulaAdapter.h"

#include <mutex>

namespace pimoli {

using namespace builtin;

namespace {

TXQScene* SceneOf(const TFormulaCall& C)
{
    auto* adapter = dynamic_cast<TSceneFormulaAdapter*>(C.Scene());
    return adapter ? adapter->Scene() : nullptr;
}

// TEXTOUT (object, x, y, text): drawn on the scene canvas; always 0.
uint8_t FnTextOut(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQScene* scene = SceneOf(C);
    if (!scene || C.Count() < 4) return Number(V, 0);
    const TFormulaValue obj = C.Arg(0);
    const TFormulaValue x = C.Arg(1);
    const TFormulaValue y = C.Arg(2);
    const TFormulaValue text = C.Arg(3);
    auto* target = obj.IsObject() ? dynamic_cast<TXQObjBase*>(obj.Object) : nullptr;
    if (target && x.IsNumber() && y.IsNumber() && text.IsText())
        scene->VYTextOut(target, FormulaRoundInt(x.Number), FormulaRoundInt(y.Number), text.Text);
    return Number(V, 0);
}

// TEXTWIDTH and TEXTHEIGHT (object, text): 0 for objects without a font.
uint8_t FnTextSize(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQScene* scene = SceneOf(C);
    if (!scene || C.Count() < 2) return Number(V, 0);
    const TFormulaValue obj = C.Arg(0);
    const TFormulaValue text = C.Arg(1);
    auto* target = obj.IsObject() ? dynamic_cast<TXQObjBase*>(obj.Object) : nullptr;
    if (!target || !text.IsText()) return Number(V, 0);
    return Number(V, C.Function() == 80 ? scene->VYTextWidth(target, text.Text) : scene->VYTextHeight(target, text.Text));
}

// CREATEDIBFROMTEXT (object, text, colour): a new picture of the text in the object's font, owned
// by the scene's handle table until the script frees it with FreeDib or the table is cleared. An
// object without a font gives an empty picture; wrong arguments give no object.
uint8_t FnCreateDibFromText(const TFormulaCall& C, double& V, QString&, TObject*& Obj)
{
    V = 0;
    TXQScene* scene = SceneOf(C);
    TXQObjectManager* handles = scene ? scene->ObjectManager() : nullptr;
    if (!handles || C.Count() < 3) return vkObject;
    const TFormulaValue obj = C.Arg(0);
    auto* source = obj.IsObject() ? dynamic_cast<TXQObjBase*>(obj.Object) : nullptr;
    if (!source) return vkObject;
    const TFormulaValue text = C.Arg(1);
    if (!text.IsText()) return vkObject;
    const TFormulaValue colour = C.Arg(2);
    if (!colour.IsNumber()) return vkObject;
    std::unique_ptr<TDibObject> dib =
        scene->CreateDibFromText(source, text.Text, TColor(uint32_t(FormulaRoundInt(colour.Number))));
    if (!dib) return vkObject;
    auto picture = std::make_unique<TScriptPicture>(std::move(dib));
    Obj = picture.get();
    handles->Add(std::move(picture));
    V = ObjectReference(Obj);
    return vkObject;
}

} // namespace

void RegisterSceneTextFunctions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterFormulaFunction(79, FnTextOut);
        RegisterFormulaFunction(80, FnTextSize);
        RegisterFormulaFunction(81, FnTextSize);
        RegisterFormulaFunction(115, FnCreateDibFromText);
    });
}

} // namespace pimoli
