// The formula functions on scene objects, pictures, engine cursors and list icons. Each takes its
// arguments in order and gives its default result at the first one that is missing or of the
// wrong kind, without evaluating the rest.
#include "scripting/FormulaObjects.h"

#include "core/DibProcs.h"
#include "core/PictureLimit.h"
#include "core/XQDibObj.h"
#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/Macros.h"
#include "scripting/SceneFormulaAdapter.h"

#include <mutex>
#include <optional>

namespace pimoli {

using namespace builtin;

TXQScene* FormulaSceneOf(const TFormulaCall& C)
{
    auto* adapter = dynamic_cast<TSceneFormulaAdapter*>(C.Scene());
    return adapter ? adapter->Scene() : nullptr;
}

TXQObjBase* SceneObjectOf(const TFormulaValue& V) { return V.IsObject() ? dynamic_cast<TXQObjBase*>(V.Object) : nullptr; }

TDibObject* PictureOf(const TFormulaValue& V)
{
    auto* picture = V.IsObject() ? dynamic_cast<TScriptPicture*>(V.Object) : nullptr;
    return picture ? picture->Dib() : nullptr;
}

uint8_t ScriptPictureResult(const TFormulaCall& C, std::unique_ptr<TDibObject> Dib, double& V, TObject*& Obj)
{
    V = 0;
    Obj = nullptr;
    TXQScene* scene = FormulaSceneOf(C);
    TXQObjectManager* handles = scene ? scene->ObjectManager() : nullptr;
    if (!Dib || !handles) return vkObject;
    auto picture = std::make_unique<TScriptPicture>(std::move(Dib));
    Obj = picture.get();
    handles->Add(std::move(picture));
    V = ObjectReference(Obj);
    return vkObject;
}

namespace {

// Argument Index when it is a number, rounded; none when missing or of another kind.
std::optional<int> WholeArg(const TFormulaCall& C, int Index)
{
    if (Index >= C.Count()) return std::nullopt;
    const TFormulaValue v = C.Arg(Index);
    if (!v.IsNumber()) return std::nullopt;
    return FormulaRoundInt(v.Number);
}

// The first N arguments as rounded numbers; false at the first that is missing or no number.
bool WholeArgs(const TFormulaCall& C, int First, int N, int* Out)
{
    for (int i = 0; i < N; ++i) {
        const std::optional<int> v = WholeArg(C, First + i);
        if (!v) return false;
        Out[i] = *v;
    }
    return true;
}

uint8_t ObjectResult(TObject* Found, double& V, TObject*& Obj)
{
    Obj = Found;
    V = ObjectReference(Obj);
    return vkObject;
}

// Exactly two scene objects; false leaves the function's default.
bool TwoObjects(const TFormulaCall& C, TXQObjBase*& A, TXQObjBase*& B)
{
    if (C.Count() != 2) return false;
    A = SceneObjectOf(C.Arg(0));
    if (!A) return false;
    B = SceneObjectOf(C.Arg(1));
    return B != nullptr;
}

// Rectangles that share an area; touching edges do not count.
bool Overlap(const QRectF& A, const QRectF& B)
{
    return A.left() < B.right() && B.left() < A.right() && A.top() < B.bottom() && B.top() < A.bottom();
}

// ---- scene objects ----

uint8_t FnCollided(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQObjBase *a = nullptr, *b = nullptr;
    return Number(V, TwoObjects(C, a, b) && a->IsCollidedWith(b) ? 1 : 0);
}

uint8_t FnIntersect(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQObjBase *a = nullptr, *b = nullptr;
    return Number(V, TwoObjects(C, a, b) && Overlap(a->ObjRect(), b->ObjRect()) ? 1 : 0);
}

uint8_t FnGetContainer(const TFormulaCall& C, double& V, QString&, TObject*& Obj)
{
    TXQScene* scene = FormulaSceneOf(C);
    TXQObjBase* obj = SceneObjectOf(C.Fold());
    return ObjectResult(scene && obj ? scene->SearchObjBelow(obj) : nullptr, V, Obj);
}

uint8_t FnGetFocus(const TFormulaCall& C, double& V, QString&, TObject*& Obj)
{
    TXQScene* scene = FormulaSceneOf(C);
    return ObjectResult(scene ? scene->FocusedObj() : nullptr, V, Obj);
}

uint8_t FnIsInView(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQScene* scene = FormulaSceneOf(C);
    if (!scene || C.Count() != 1) return Number(V, 0);
    TXQObjBase* obj = SceneObjectOf(C.Arg(0));
    return Number(V, obj && Overlap(obj->ObjRect(), QRectF(scene->VisibleBounds())) ? 1 : 0);
}

uint8_t FnAlphaAt(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    if (C.Count() < 3) return Number(V, 0);
    TXQObjBase* obj = SceneObjectOf(C.Arg(0));
    int xy[2];
    if (!obj || !WholeArgs(C, 1, 2, xy)) return Number(V, 0);
    return Number(V, obj->AlphaAt(float(xy[0]), float(xy[1])));
}

uint8_t FnNewObjectFrom(const TFormulaCall& C, double& V, QString&, TObject*& Obj)
{
    TXQScene* scene = FormulaSceneOf(C);
    TXQObjBase* source = SceneObjectOf(C.Fold());
    // Only an object of this scene is copied into it: the copy goes into the source's own list.
    if (!scene || scene->Designing || !source || !scene->ObjectAlive(source)) return ObjectResult(nullptr, V, Obj);
    return ObjectResult(scene->NewFrom(source), V, Obj);
}

// The list GETOBJCOUNT and GETOBJECTOF name: a number or an empty text the scene's top level, a
// non-empty text the children of the object of that name, an object its children; none for any
// other kind and for objects without children.
const TXQObjList* ListOfWhere(TXQScene* Scene, const TFormulaValue& Where)
{
    if (!Scene) return nullptr;
    if (Where.IsNumber() || (Where.IsText() && Where.Text.isEmpty())) return Scene->ObjectList();
    TXQObjBase* obj = nullptr;
    if (Where.IsText()) obj = Scene->GetObjectName(Where.Text);
    else obj = SceneObjectOf(Where);
    return obj ? obj->ObjectList() : nullptr;
}

uint8_t FnGetObjCount(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const TXQObjList* list = ListOfWhere(FormulaSceneOf(C), C.Fold());
    return Number(V, list ? list->Count() : 0);
}

uint8_t FnGetObjectOf(const TFormulaCall& C, double& V, QString&, TObject*& Obj)
{
    if (C.Count() < 2) return ObjectResult(nullptr, V, Obj);
    const TXQObjList* list = ListOfWhere(FormulaSceneOf(C), C.Arg(0));
    if (!list) return ObjectResult(nullptr, V, Obj);
    const std::optional<int> n = WholeArg(C, 1);
    return ObjectResult(n ? list->Items(*n - 1) : nullptr, V, Obj);
}

uint8_t FnItemIcon(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQScene* scene = FormulaSceneOf(C);
    if (!scene || C.Count() < 2) return Number(V, 0);
    TXQObjBase* obj = SceneObjectOf(C.Arg(0));
    if (!dynamic_cast<IXQListBoxKind*>(obj)) return Number(V, 0);
    const std::optional<int> index = WholeArg(C, 1);
    if (!index) return Number(V, 0);
    return Number(V, C.Function() == 138 ? scene->GetItemIcon(obj, *index) : scene->GetItemTrailIcon(obj, *index));
}

// ---- pictures ----

// A new script picture of Dib stretched to Size; a size past the picture limit is held to it.
uint8_t ScaledPictureResult(const TFormulaCall& C, const TDibObject& Dib, const int* Size, double& V, TObject*& Obj)
{
    const QSize size = BoundPictureSize(Size[0], Size[1]);
    return ScriptPictureResult(C, Dib.CreateScale(size.width(), size.height()), V, Obj);
}

uint8_t FnScaleDib(const TFormulaCall& C, double& V, QString&, TObject*& Obj)
{
    if (C.Count() < 3) return ObjectResult(nullptr, V, Obj);
    const TDibObject* dib = PictureOf(C.Arg(0));
    int size[2];
    if (!dib || !WholeArgs(C, 1, 2, size)) return ObjectResult(nullptr, V, Obj);
    return ScaledPictureResult(C, *dib, size, V, Obj);
}

uint8_t FnScaleDibID(const TFormulaCall& C, double& V, QString&, TObject*& Obj)
{
    TXQScene* scene = FormulaSceneOf(C);
    if (!scene || C.Count() < 3) return ObjectResult(nullptr, V, Obj);
    const std::optional<int> index = WholeArg(C, 0);
    // Entry 0 cannot be scaled this way: 0 reads as "no entry".
    if (!index || *index == 0) return ObjectResult(nullptr, V, Obj);
    int size[2];
    if (!WholeArgs(C, 1, 2, size)) return ObjectResult(nullptr, V, Obj);
    const TDibObject* dib = scene->GetDib(*index);
    if (!dib) return ObjectResult(nullptr, V, Obj);
    return ScaledPictureResult(C, *dib, size, V, Obj);
}

uint8_t FnGetDibSize(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const TDibObject* dib = PictureOf(C.Fold());
    if (!dib) return Number(V, 0);
    return Number(V, C.Function() == 56 ? dib->Width() : dib->Height());
}

uint8_t FnGetDibAlpha(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    if (C.Count() < 3) return Number(V, 0);
    const TDibObject* dib = PictureOf(C.Arg(0));
    int xy[2];
    if (!dib || !WholeArgs(C, 1, 2, xy)) return Number(V, 0);
    return Number(V, dib->AlphaAt(xy[0], xy[1]));
}

uint8_t FnDibFromLib(const TFormulaCall& C, double& V, QString&, TObject*& Obj)
{
    TXQScene* scene = FormulaSceneOf(C);
    TXQObjectManager* handles = scene ? scene->ObjectManager() : nullptr;
    if (!handles || C.Count() < 2) return ObjectResult(nullptr, V, Obj);
    const TFormulaValue name = C.Arg(0);
    if (!name.IsText()) return ObjectResult(nullptr, V, Obj);
    const std::optional<int> id = WholeArg(C, 1);
    if (!id) return ObjectResult(nullptr, V, Obj);
    // The package is named like a script's file: "\" is a delimiter too, a relative name lies in
    // the data folder, and nothing outside the folders scripts may reach is opened.
    const QString path = handles->ScriptPath(name.Text);
    if (path.isEmpty()) return ObjectResult(nullptr, V, Obj);
    TKQZResourceFile package(path);
    if (!package.IsValid()) return ObjectResult(nullptr, V, Obj);
    std::unique_ptr<TDibObject> dib = package.GetDibObject(*id);
    if (!dib || dib->IsEmpty()) return ObjectResult(nullptr, V, Obj);
    return ScriptPictureResult(C, std::move(dib), V, Obj);
}

// ---- engine cursors ----

uint8_t FnCursorVisible(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQScene* scene = FormulaSceneOf(C);
    return Number(V, scene && scene->CursorVisible() ? 1 : 0);
}

uint8_t FnCursorCount(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQScene* scene = FormulaSceneOf(C);
    return Number(V, scene ? scene->CursorCount() : 0);
}

uint8_t FnAddCursor(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQScene* scene = FormulaSceneOf(C);
    int n[5];
    if (!scene || C.Count() < 5 || !WholeArgs(C, 0, 5, n)) return Number(V, -1);
    return Number(V, scene->AddCursor(n[0], n[1], n[2], n[3], n[4]));
}

uint8_t FnReplaceCursor(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQScene* scene = FormulaSceneOf(C);
    int n[6];
    if (!scene || C.Count() < 6 || !WholeArgs(C, 0, 6, n)) return Number(V, -1);
    scene->ReplaceCursor(n[0], n[1], n[2], n[3], n[4], n[5]);
    return Number(V, n[0]);
}

} // namespace

void RegisterObjectFormulaFunctions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const std::pair<int, TFormulaFunction> functions[] = {
            {52, FnCollided},     {55, FnScaleDib},      {56, FnGetDibSize},     {57, FnGetDibSize},
            {58, FnDibFromLib},   {67, FnGetContainer},  {68, FnGetFocus},       {69, FnCursorVisible},
            {70, FnCursorCount},  {71, FnAddCursor},     {72, FnReplaceCursor},  {78, FnIntersect},
            {83, FnScaleDibID},   {108, FnGetObjCount},  {109, FnGetObjectOf},   {116, FnGetDibAlpha},
            {118, FnNewObjectFrom}, {136, FnAlphaAt},    {138, FnItemIcon},      {139, FnItemIcon},
            {140, FnIsInView},
        };
        for (const auto& [number, function] : functions) RegisterFormulaFunction(number, function);
        RegisterMotionFormulaFunctions();
    });
}

} // namespace pimoli
