// The formula language's view of a scene.
#include "scripting/SceneFormulaAdapter.h"

#include "scene/Scene.h"
#include "scripting/Macros.h"
#include "scripting/Variables.h"

#include <mutex>
#include <unordered_map>

namespace pimoli {

namespace {

// Passes the formula language's questions about a scene on to one TXQScene. SceneFormulas keeps
// one adapter for each scene address in a map behind a mutex, and remembers the last pair per
// thread so that repeated requests skip the lock. Apart from small guards for null lists and
// ranges, the methods read or call the scene directly and keep no copy. CallUserFunction is the
// exception: it pushes a result entry on the scene's UserFunctionResultList, runs the procedure,
// then finds that entry again and takes the result out of it.
struct TAdapterRegistry {
    std::mutex Lock;
    std::unordered_map<const TXQScene*, std::unique_ptr<TSceneFormulaAdapter>> Adapters;
};

TAdapterRegistry& Registry()
{
    static TAdapterRegistry registry;
    return registry;
}

} // namespace

TSceneFormulaAdapter* SceneFormulas(TXQScene* Scene)
{
    if (!Scene) return nullptr;
    // The same scene is asked for again and again by one thread.
    thread_local TXQScene* lastScene = nullptr;
    thread_local TSceneFormulaAdapter* lastAdapter = nullptr;
    // A null Scene has returned already, so the null lastScene of a fresh thread cannot match
    // here. Adapters are not removed from the map, which keeps the remembered pointer usable.
    if (Scene == lastScene) return lastAdapter;
    TAdapterRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    // The [] makes an empty slot for a scene not seen before. The map may move its slots about
    // later, but the adapter itself lives on the heap and keeps its address.
    auto& slot = r.Adapters[Scene];
    if (!slot) slot = std::make_unique<TSceneFormulaAdapter>(Scene);
    lastScene = Scene;
    lastAdapter = slot.get();
    return lastAdapter;
}

// ---------------------------------------------------------------------------------------------
// Objects

TObject* TSceneFormulaAdapter::SceneObject() { return FScene; }
TObject* TSceneFormulaAdapter::GetObjectName(const QString& Name) { return FScene->GetObjectName(Name); }
uint32_t TSceneFormulaAdapter::ObjectGeneration() { return FScene->ObjectGeneration(); }
bool TSceneFormulaAdapter::ObjectAlive(TObject* Obj) { return FScene->ObjectAlive(Obj); }
bool TSceneFormulaAdapter::IsSceneObject(TObject* Obj) { return dynamic_cast<TXQObjBase*>(Obj) != nullptr; }
TObject* TSceneFormulaAdapter::CurrentObj() { return FScene->CurrentObj; }

uint8_t TSceneFormulaAdapter::GetObjectValue(TObject* Obj, int Id, double& Value, QString& St, TObject*& RetObj)
{
    // Formulas hand in only objects the scene found, THIS, CURRENT or variables' scene objects.
    auto* obj = static_cast<TXQObjBase*>(Obj);
    // The range is checked before the narrowing below: 65537 cast to uint16_t would be read as
    // property 1. On vkNone the three outputs stay as the caller passed them.
    if (!obj || Id <= 0 || Id > 0xFFFF) return vkNone;
    return obj->GetValue(uint16_t(Id), Value, St, RetObj);
}

uint8_t TSceneFormulaAdapter::GetODFFieldInfo(TObject* Obj, const QString& Name, double& Value, QString& St)
{
    return FScene->GetODFFieldInfo(Obj, Name, Value, St);
}

// ---------------------------------------------------------------------------------------------
// Scene values

double TSceneFormulaAdapter::GlobalValue(int Index)
{
    switch (Index) {
    case 1: return FScene->GlobalValue1;
    case 2: return FScene->GlobalValue2;
    case 3: return FScene->GlobalValue3;
    default: return 0;
    }
}

double TSceneFormulaAdapter::EventValue1() { return FScene->EventValue1(); }
double TSceneFormulaAdapter::EventValue2() { return FScene->EventValue2(); }
QString TSceneFormulaAdapter::EventString() { return FScene->EventString(); }
QString TSceneFormulaAdapter::DataPath() { return FScene->DataPath; }
QString TSceneFormulaAdapter::CharacterPath() { return FScene->CharacterPath; }
QString TSceneFormulaAdapter::ScenePath() { return FScene->ScenePath; }
double TSceneFormulaAdapter::PositionX() { return FScene->PositionX(); }
double TSceneFormulaAdapter::PositionY() { return FScene->PositionY(); }
double TSceneFormulaAdapter::GraphX() { return FScene->GraphX; }
double TSceneFormulaAdapter::GraphY() { return FScene->GraphY; }
bool TSceneFormulaAdapter::ThisIsSubScene() { return FScene->ThisIsSubScene; }
int TSceneFormulaAdapter::ViewWidth() { return FScene->ViewWidth(); }
int TSceneFormulaAdapter::ViewHeight() { return FScene->ViewHeight(); }
bool TSceneFormulaAdapter::EnableSizeX() { return FScene->EnableSizeX(); }
bool TSceneFormulaAdapter::EnableSizeY() { return FScene->EnableSizeY(); }
QRect TSceneFormulaAdapter::VisibleBounds() { return FScene->VisibleBounds(); }
bool TSceneFormulaAdapter::IsPhone() { return FScene->IsPhone; }
int TSceneFormulaAdapter::Width() { return FScene->Width(); }
int TSceneFormulaAdapter::Height() { return FScene->Height(); }

IFormulaVariables* TSceneFormulaAdapter::GlobalVarList() { return FScene->GlobalVarList.get(); }
IFormulaVariables* TSceneFormulaAdapter::AppVarList() { return FScene->AppVarList; }

// ---------------------------------------------------------------------------------------------
// User functions and the log

TProcedureInfo* TSceneFormulaAdapter::GetFunc(const QString& Name)
{
    return FScene->ProcList ? FScene->ProcList->GetFunc(Name) : nullptr;
}

uint8_t TSceneFormulaAdapter::CallUserFunction(TProcedureInfo* Proc, const TProccessInfo& Info, const TToken& Call,
                                               double& Value, QString& St, TObject*& Obj)
{
    // A function bound at analysis may have been deleted since (procedures replaced or freed).
    if (!Proc || !FScene->ProcList || FScene->ProcList->IndexOf(Proc) < 0) return vkNone;
    // On the heap, so that result still points at the entry when nested calls make the stack grow
    // and move its elements.
    auto entry = std::make_unique<TUserFunctionResultInfo>();
    entry->ufReturnType = Proc->piReturnType;
    TUserFunctionResultInfo* result = entry.get();
    auto& stack = FScene->UserFunctionResultList;
    stack.push_back(std::move(entry));
    // The casts differ: AniObj must really be a TXQObjBase, since static_cast checks nothing,
    // while a VarList of some other class becomes null.
    DoProcedure(Proc, FScene, static_cast<TXQObjBase*>(Info.AniObj), dynamic_cast<TVariableList*>(Info.VarList),
                &Call);
    // Calls nest, so the entry is on top again; the scene may have emptied the stack meanwhile.
    for (auto it = stack.end(); it != stack.begin();) {
        // Stepping back comes first because end() cannot be read; an empty stack never enters the
        // loop.
        --it;
        // Only addresses are compared until a match proves that the entry still exists; if the
        // stack was emptied, result points to freed memory.
        if (it->get() != result) continue;
        Value = result->ufValue;
        St = result->ufStValue;
        Obj = result->ufObjValue;
        // Copied before the erase, which destroys the entry that result points to.
        const uint8_t kind = result->ufReturnType;
        stack.erase(it);
        return kind;
    }
    return vkNone;
}

void TSceneFormulaAdapter::LogMacroLine(const QString& Text) { pimoli::LogMacroLine(FScene, Text); }
// The pimoli:: prefix picks the free function; without it the method would call itself for ever.
bool TSceneFormulaAdapter::MacroDiagnostics() { return pimoli::MacroDiagnostics(); }

} // namespace pimoli
