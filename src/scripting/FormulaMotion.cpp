// The formula functions that move objects along paths, draw characters, add exercises to holders
// and tune property animations. Arguments are taken in order; the first missing or mistyped one
// gives the function's default.
#include "scripting/FormulaObjects.h"

#include "objects/motion/Character.h"
#include "objects/motion/PathMover.h"
#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"

#include <QPointF>

namespace pimoli {

using namespace builtin;

namespace {

// Arguments First .. First + N - 1 as numbers; false at the first missing or other argument.
bool NumberArgs(const TFormulaCall& C, int First, int N, double* Out)
{
    if (C.Count() < First + N) return false;
    for (int i = 0; i < N; ++i) {
        const TFormulaValue a = C.Arg(First + i);
        if (!a.IsNumber()) return false;
        Out[i] = a.Number;
    }
    return true;
}

// CHARDRAW (character, X, Y, ox, oy, w, h, Fx, Fy, Opacity): the part of the current gesture's
// picture drawn at once into the scene picture.
uint8_t FnCharDraw(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQScene* scene = FormulaSceneOf(C);
    if (!scene || C.Count() < 10) return Number(V, 0);
    auto* character = dynamic_cast<TXQObjCharacter*>(SceneObjectOf(C.Arg(0)));
    double n[9];
    if (!character || !NumberArgs(C, 1, 9, n)) return Number(V, 0);
    int r[9];
    for (int i = 0; i < 9; ++i) r[i] = FormulaRoundInt(n[i]);
    TDibCanvas* canvas = scene->Canvas();
    if (TXQDibContext* dc = canvas ? canvas->Context() : nullptr)
        character->DrawEx(dc, float(r[0]), float(r[1]), float(r[2]), float(r[3]), float(r[4]), float(r[5]),
                          float(r[6]), float(r[7]), r[8]);
    return Number(V, 1);
}

// MOVEONLINE (object, x1, y1, x2, y2, step): walks every step-th point of the straight line,
// without turning.
uint8_t FnMoveOnLine(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    if (C.Count() < 6) return Number(V, 0);
    TXQObjBase* obj = SceneObjectOf(C.Arg(0));
    double n[5];
    if (!obj || !NumberArgs(C, 1, 5, n)) return Number(V, 0);
    obj->StopPathMoving();
    TXQPathObject* path = obj->PathObject();
    path->EnableRotating = false;
    path->CreateLinear(FormulaRoundInt(n[0]), FormulaRoundInt(n[1]), FormulaRoundInt(n[2]), FormulaRoundInt(n[3]),
                       FormulaRoundInt(n[4]));
    obj->StartPathMoving();
    return Number(V, 1);
}

// MOVEBYPATH (object, path mover, x, y, rotate): walks the mover's path shifted to start at (x, y),
// turning with its angles when rotate is not 0.
uint8_t FnMoveByPath(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    if (C.Count() < 5) return Number(V, 0);
    TXQObjBase* obj = SceneObjectOf(C.Arg(0));
    if (!obj) return Number(V, 0);
    auto* mover = dynamic_cast<TXQObjPathMover*>(SceneObjectOf(C.Arg(1)));
    double n[3];
    if (!mover || !NumberArgs(C, 2, 3, n)) return Number(V, 0);
    obj->StopPathMoving();
    TXQPathObject* path = obj->PathObject();
    path->CreateFromPathMover(mover->PathItems(), QPointF(FormulaRoundInt(n[0]), FormulaRoundInt(n[1])));
    path->EnableRotating = n[2] != 0;
    obj->StartPathMoving();
    return Number(V, 1);
}

// ADDEXERCISE (holder, data handle [, help text [, keep]]): the data handle is freed afterwards,
// added or not, unless keep is given as the number 0.
uint8_t FnAddExercise(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQScene* scene = FormulaSceneOf(C);
    TXQObjectManager* handles = scene ? scene->ObjectManager() : nullptr;
    if (!handles || C.Count() < 2) return Number(V, 0);
    auto* holder = dynamic_cast<IXQHolderKind*>(SceneObjectOf(C.Arg(0)));
    if (!holder) return Number(V, 0);
    const TFormulaValue data = C.Arg(1);
    if (!data.IsNumber()) return Number(V, 0);
    const int handle = FormulaRoundInt(data.Number);
    QString help;
    bool keep = false;
    if (C.Count() >= 3) {
        const TFormulaValue text = C.Arg(2);
        if (text.IsText()) help = text.Text;
    }
    if (C.Count() >= 4) {
        const TFormulaValue k = C.Arg(3);
        keep = k.IsNumber() && k.Number == 0;
    }
    const bool added = holder->AddExerciseFromID(handle, help) != nullptr;
    if (!keep) handles->FreeData(handle);
    return Number(V, added ? 1 : 0);
}

// The object, animation name and setting name that SETANIMATEVALUE and GETANIMATEVALUE begin
// with; false at the first missing or mistyped one.
bool AnimationArgs(const TFormulaCall& C, int Count, TXQObjBase*& Obj, QString& Name, QString& Setting)
{
    if (C.Count() < Count) return false;
    Obj = SceneObjectOf(C.Arg(0));
    if (!Obj) return false;
    const TFormulaValue name = C.Arg(1);
    if (!name.IsText()) return false;
    const TFormulaValue setting = C.Arg(2);
    if (!setting.IsText()) return false;
    Name = name.Text;
    Setting = setting.Text;
    return true;
}

// SETANIMATEVALUE (object, animation, setting, value) and GETANIMATEVALUE (object, animation,
// setting): -1 on wrong arguments.
uint8_t FnSetAnimateValue(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQObjBase* obj = nullptr;
    QString name, setting;
    if (!AnimationArgs(C, 4, obj, name, setting)) return Number(V, -1);
    const TFormulaValue value = C.Arg(3);
    if (!value.IsNumber()) return Number(V, -1);
    return Number(V, obj->SetAnimationValue(name, setting, float(value.Number)) ? 1 : 0);
}

uint8_t FnGetAnimateValue(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQObjBase* obj = nullptr;
    QString name, setting;
    if (!AnimationArgs(C, 3, obj, name, setting)) return Number(V, -1);
    return Number(V, obj->GetAnimationValue(name, setting));
}

} // namespace

void RegisterMotionFormulaFunctions()
{
    const std::pair<int, TFormulaFunction> functions[] = {
        {107, FnCharDraw},     {117, FnMoveOnLine},      {130, FnMoveByPath},
        {134, FnAddExercise},  {152, FnSetAnimateValue}, {153, FnGetAnimateValue},
    };
    for (const auto& [number, function] : functions) RegisterFormulaFunction(number, function);
}

} // namespace pimoli
