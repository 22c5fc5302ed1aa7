// The formula functions that draw and measure text in the font of a scene object, and make
// pictures of it.
#include "scripting/FormulaSceneText.h"

#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scripting/FormulaObjects.h"

#include <mutex>

namespace pimoli {

using namespace builtin;

namespace {

// TEXTOUT (object, x, y, text): drawn on the scene canvas; always 0.
uint8_t FnTextOut(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQScene* scene = FormulaSceneOf(C);
    if (!scene || C.Count() < 4) return Number(V, 0);
    TXQObjBase* target = SceneObjectOf(C.Arg(0));
    if (!target) return Number(V, 0);
    const TFormulaValue x = C.Arg(1);
    if (!x.IsNumber()) return Number(V, 0);
    const TFormulaValue y = C.Arg(2);
    if (!y.IsNumber()) return Number(V, 0);
    const TFormulaValue text = C.Arg(3);
    if (text.IsText()) scene->VYTextOut(target, FormulaRoundInt(x.Number), FormulaRoundInt(y.Number), text.Text);
    return Number(V, 0);
}

// TEXTWIDTH and TEXTHEIGHT (object, text): 0 for objects without a font.
uint8_t FnTextSize(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQScene* scene = FormulaSceneOf(C);
    if (!scene || C.Count() < 2) return Number(V, 0);
    TXQObjBase* target = SceneObjectOf(C.Arg(0));
    if (!target) return Number(V, 0);
    const TFormulaValue text = C.Arg(1);
    if (!text.IsText()) return Number(V, 0);
    return Number(V, C.Function() == 80 ? scene->VYTextWidth(target, text.Text) : scene->VYTextHeight(target, text.Text));
}

// CREATEDIBFROMTEXT (object, text, colour): a new picture of the text in the object's font, held
// by the scene's handle table until the script frees it with FreeDib or the table is cleared. An
// object without a font gives an empty picture; wrong arguments give no object.
uint8_t FnCreateDibFromText(const TFormulaCall& C, double& V, QString&, TObject*& Obj)
{
    V = 0;
    TXQScene* scene = FormulaSceneOf(C);
    if (!scene || !scene->ObjectManager() || C.Count() < 3) return vkObject;
    TXQObjBase* source = SceneObjectOf(C.Arg(0));
    if (!source) return vkObject;
    const TFormulaValue text = C.Arg(1);
    if (!text.IsText()) return vkObject;
    const TFormulaValue colour = C.Arg(2);
    if (!colour.IsNumber()) return vkObject;
    return ScriptPictureResult(
        C, scene->CreateDibFromText(source, text.Text, TColor(uint32_t(FormulaRoundInt(colour.Number)))), V, Obj);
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
