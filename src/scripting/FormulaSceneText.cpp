// The formula functions that draw and measure text in the font of a scene object.
#include "scripting/FormulaSceneText.h"

#include "scene/Scene.h"
#include "scripting/FormulaFunctions.h"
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

} // namespace

void RegisterSceneTextFunctions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterFormulaFunction(79, FnTextOut);
        RegisterFormulaFunction(80, FnTextSize);
        RegisterFormulaFunction(81, FnTextSize);
    });
}

} // namespace pimoli
