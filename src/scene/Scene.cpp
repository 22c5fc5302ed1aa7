// The scene: creation and destruction, emptying and play, its object list with name lookups and
// queued changes, references to objects that leave it, focus and caret, copies and scrolling.
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include "core/DataStringList.h"
#include "core/XQDibObj.h"
#include "scene/SceneKinds.h"
#include "scripting/FormulaFiles.h"
#include "scripting/FormulaObjects.h"
#include "scripting/FormulaSceneText.h"
#include "scripting/ScriptPaths.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// Keeps the scene's object list consistent while scripts change it. Additions made during play,
// insertions and moves wait in queues and a deletion is first only a mark, while RemoveObject and
// FreeObjects really take objects out. Before an object goes, CollectTree gathers it with its
// children, and the references to them in focus, globals, sounds, queues and script variables are
// cleared. Discard then frees the object, or keeps it until the outermost TKeepFreedObjects guard
// ends. For play, BeforePlay analyses the macros, links and initializes the objects and then runs
// the init macro; EndPlay runs the close macro before it silences the sounds.
constexpr uint16_t PropBlinkColor = 207;

// Obj and every object inside it, through the child lists of containers, each before its children.
void CollectTree(TXQObjBase* Root, std::vector<TXQObjBase*>& Out)
{
    // A queued insertion may carry no object, and callers pass its pointer on unchecked, so a null
    // root simply adds nothing.
    if (!Root) return;
    Out.push_back(Root);
    if (const TXQObjList* children = Root->ObjectList())
        for (TXQObjBase* child : *children) CollectTree(child, Out);
}

bool InTree(const std::vector<TXQObjBase*>& Tree, const TObject* Obj)
{
    // Compares addresses as TObject, so a global that holds something other than a scene object
    // can be tested too. Null is never part of a tree.
    return Obj && std::find(Tree.begin(), Tree.end(), Obj) != Tree.end();
}

// By address only: the reference may name an object already freed.
bool InTree(const std::vector<TXQObjBase*>& Tree, const TXQObjRef<TXQObjBase>& Ref)
{
    return Ref.IsSet() && std::find(Tree.begin(), Tree.end(), Ref.Address()) != Tree.end();
}

// Every script variable and macro slot that holds one of these objects lets go of it.
void ForgetInVariables(const std::vector<TXQObjBase*>& Tree)
{
    if (Tree.empty()) return;
    // ForgetScriptObjects takes TObject pointers, so the tree is converted once and handed over
    // whole instead of object by object.
    const std::vector<TObject*> objects(Tree.begin(), Tree.end());
    ForgetScriptObjects(objects);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation and destruction

TXQScene::TXQScene(TCanvasQuality AQuality)
    : ProcList(std::make_unique<TProcedureList>()), GlobalVarList(std::make_unique<TVariableList>()),
      SoundManager(std::make_unique<TBassSoundManager>()), FObjManagement(std::make_unique<TXQObjectManager>()),
      FCanvas(std::make_unique<TDibCanvas>(AQuality)), FCaret(std::make_unique<TDibCaret>())
{
    RegisterScriptHandleFunctions();
    RegisterSceneTextFunctions();
    RegisterObjectFormulaFunctions();
    // Scripts name files relative to the data folder as it stands when they do.
    FObjManagement->BaseFolder = [this] { return DataPath; };
    // What the manager frees are handles, not scene objects, so the by-address clearing of
    // ForgetValue is enough; focus, caret and queues can't name them.
    FObjManagement->OnFreeing = [this](std::span<TObject* const> Objs) {
        for (const TObject* o : Objs) ForgetValue(o);
    };
    FCanvas->SetScaleFactor(1);
    SoundManager->OnStopped = [this](TObject* Sender, TObject* Obj, int ID) { SoundEnded(Sender, Obj, ID); };
    SoundManager->OnPlay = [this](TObject* Sender, TObject* Obj, int ID) { ObjPlayed(Sender, Obj, ID); };
    SoundManager->OnForceStop = [this](TObject* Sender, TObject* Obj, int ID) { ObjStop(Sender, Obj, ID); };
    ResetSceneState();
}

// Scene objects can live in three places: the object list, the insertion queue and the kept
// objects. All three are gathered into one tree and forgotten before the first object is freed.
// Objects are freed directly here, not through Discard, since no later step could release kept
// ones.
TXQScene::~TXQScene()
{
    ForgetQueuedThreadProcedures(this);
    // Sounds go silently before their owners do: a stop report would reach freed objects.
    SoundManager->StopAllNonNotify();
    // Containers pass BeforeFree on to their children themselves.
    for (TXQObjBase* obj : FObjList) obj->BeforeFree();
    // From here on DibFontChanged returns at once, so a font change during the teardown doesn't
    // walk objects that are being freed.
    FControlState = TAnimatorState::anisFreeObjs;
    FreeMacros();
    FDibEntries.clear();
    FSoundEntries.clear();
    FDeleteds.clear();
    GlobalVarList->FreeAll();
    ProcList->FreeAll();

    // Every object this scene frees is forgotten by the variable lists that outlive it (the
    // player's application variables).
    std::vector<TXQObjBase*> tree;
    for (TXQObjBase* obj : FObjList) CollectTree(obj, tree);
    for (const auto& info : FAddedObjects) CollectTree(info->newObject, tree);
    for (const auto& kept : FKeptObjects) CollectTree(kept.get(), tree);
    ForgetInVariables(tree);
    // Cleared before the list is emptied, so that no code run by an object's destructor finds the
    // scene pointing at an object already gone.
    FFocused = FHotObject = FHotContainer = FCaptureMouseObj = FMouseDownObj = nullptr;
    CurrentObj = nullptr;
    FCaret->SetOwner(nullptr);
    FObjList.Clear();
    // Queued insertions were never placed in a list, so nothing else frees them.
    for (const auto& info : FAddedObjects) delete info->newObject;
    FAddedObjects.clear();
    FKeptObjects.clear();
    FMoveObjects.clear();
    FSounds.Clear();
    FCanvas.reset();
    FBufferCanvas.reset();
    FNotes.clear();
    UserFunctionResultList.clear();
    FFileHandle.reset();
    FObjManagement->Clear();
    MainScene = nullptr;
}

// Gives the play state, event values, drawing settings, key buffer and zoom their starting values.
// The object list and its queues are left alone, so calling this on a filled scene does not empty
// it; Empty does that.
void TXQScene::ResetSceneState()
{
    FObjManagement->Clear();
    UserFunctionResultList.clear();
    FFocused = nullptr;
    FHotObject = nullptr;
    FEventValue1 = 0;
    FEventValue2 = 0;
    FEventString.clear();
    FPlaying = false;
    FPaused = false;
    ResetMacroLists();
    FFadeDelta = 0;
    FCurrentFade = 0;
    GraphX = GraphY = 0;
    GraphColor = 0;
    GraphWidth = 1;
    GraphOpacity = 100;
    FSceneReady = false;
    DisableAutoDrawing = false;
    NoKeyboardProcess = false;
    HasDeletedObjects = false;
    NeedDrawNow = true;
    FKeyBuffer.fill(false);
    FZoom = 1;
    FZoomCenter = QPointF();
    FZoomOrg = QPointF();
}

// Frees the content but keeps the file names and the scene folder, which CloseScene clears as
// well. Play flags and zoom also stay as they are.
void TXQScene::Empty()
{
    ForgetQueuedThreadProcedures(this);
    FObjManagement->Clear();
    SoundManager->StopAllNonNotify();
    FControlState = TAnimatorState::anisFreeObjs;
    FreeMacros();

    FreeObjects();
    FDibEntries.clear();
    FSoundEntries.clear();
    FDeleteds.clear();
    GlobalVarList->FreeAll();
    ProcList->FreeAll();
    FMoveObjects.clear();
    FSounds.Clear();
    FNotes.clear();
    // The handler runs when the objects, macros and variables are already gone but the control
    // state still says anisFreeObjs; it must not expect to find any scene content.
    if (OnClose) OnClose(this);
    FControlState = TAnimatorState::anisOK;
    UserFunctionResultList.clear();
    // FreeObjects has cleared these already, but the OnClose handler ran since then and may have
    // set one again.
    FMouseDownObj = FCaptureMouseObj = FFocused = FHotObject = FHotContainer = nullptr;
    FBufferCanvas.reset();
}

// Works in two stages: first every reference to the objects is cleared, then the list and the
// insertion queue are emptied into one local vector. When the first object is freed, the scene
// therefore lists none of them any more, and code run by a destructor can't reach a half-freed
// neighbour through it.
void TXQScene::FreeObjects()
{
    std::vector<TXQObjBase*> tree;
    for (TXQObjBase* obj : FObjList) CollectTree(obj, tree);
    for (const auto& info : FAddedObjects) CollectTree(info->newObject, tree);
    ForgetInVariables(tree);
    // Only a global that names an object of the tree is cleared. If GlobalObject1 holds a handle
    // and GlobalObject2 a scene object, the first keeps its value and the second becomes null.
    for (TObject** ref : {&EventObject, &GlobalObject1, &GlobalObject2, &GlobalObject3})
        if (InTree(tree, *ref)) *ref = nullptr;
    CurrentObj = nullptr;
    FMouseDownObj = FCaptureMouseObj = FFocused = FHotObject = FHotContainer = nullptr;
    if (InTree(tree, FCaret->Owner())) {
        FCaret->SetOwner(nullptr);
        FCaret->HideCaret();
    }
    // Children are reported too, because each object can own sounds of its own. The queued sounds
    // below stay in the queue and lose only their owner.
    for (TXQObjBase* obj : tree) SoundManager->ObjectInvalid(obj);
    for (const auto& item : FSounds.List)
        if (InTree(tree, item->Obj)) item->Obj = nullptr;
    FMoveObjects.clear();
    FDeleteds.clear();
    // Objects whose code may still be running below a step are kept until the step ends.
    std::vector<std::unique_ptr<TXQObjBase>> freed;
    while (!FObjList.Empty()) freed.push_back(FObjList.Extract(FObjList.Items(0)));
    for (const auto& info : FAddedObjects)
        if (info->newObject) freed.emplace_back(info->newObject);
    FAddedObjects.clear();
    // The generation rises once for the whole emptying, and not at all when there was no object to
    // take out.
    if (!tree.empty()) ++FObjectGeneration;
    for (auto& obj : freed) Discard(std::move(obj));
}

// Empty comes first, so the OnClose handler it calls can still read the scene's file name and
// folder.
void TXQScene::CloseScene()
{
    Empty();
    FFileHandle.reset();
    SceneFilename.clear();
    RealSceneFilename.clear();
    ScenePath.clear();
}

// ---------------------------------------------------------------------------------------------
// Play

void TXQScene::BeforePlay()
{
    // Results and globals of an earlier run go first. The steps after this depend on each other:
    // macros are analysed, parents are linked, objects prepared and initialized, and only then
    // does the init macro run, which may use all of it.
    UserFunctionResultList.clear();
    GlobalValue1 = GlobalValue2 = GlobalValue3 = 0;
    GlobalObject1 = GlobalObject2 = GlobalObject3 = nullptr;
    for (int k = 0; k < SceneKeyCount; ++k) {
        AnalyzeMacroList(this, nullptr, macroUpKeys[size_t(k)].get());
        AnalyzeMacroList(this, nullptr, macroDownKeys[size_t(k)].get());
    }
    for (TMacroList* list : {macroOnInit.get(), macroProc.get(), macroOnScroll.get(), macroOnFadeOut.get(),
                             macroOnApp.get(), macroOnClose.get(), macroOnMouseDown.get(), macroOnMouseMove.get(),
                             macroOnMouseUp.get(), macroOnResize.get(), macroOnKeyPressed.get(), macroOnGoBack.get()})
        AnalyzeMacroList(this, nullptr, list);
    for (int i = 0; i < ProcList->Count(); ++i) AnalyzeMacroList(this, nullptr, ProcList->GetItem(i)->piMacro.get());
    // Linking goes by name and so needs the filled list; it comes before the objects' BeforePlay,
    // which can then rely on parents and offsets.
    ResetParents();
    for (int i = 0; i < FObjList.Count(); ++i) {
        TXQObjBase* obj = FObjList.Items(i);
        // FIndex is the place in the list counted from 1 when play starts: Items(0) gets 1,
        // Items(4) gets 5.
        obj->FIndex = i + 1;
        obj->BeforePlay();
    }
    // A pass of its own, so that while one object initializes, all those in the list have been
    // through BeforePlay, including the ones behind it.
    for (int i = 0; i < FObjList.Count(); ++i) FObjList.Items(i)->Initialize();
    RunMacro(macroOnInit.get(), nullptr, 32, true);
}

// The close macro runs while the objects still exist. The sounds are stopped after it and without
// stop reports, so no stop handling follows the close macro.
void TXQScene::EndPlay()
{
    RunMacro(macroOnClose.get(), nullptr, 38, true);
    SoundManager->StopAllNonNotify();
}

// FPlaying also decides how AddObject works: directly into the list when off, through the queue
// when on. Turning play off calls StopSound even if it was off already.
void TXQScene::SetPlaying(bool Value)
{
    FPlaying = Value;
    if (!Value) StopSound(nullptr);
}

// Sets the flag and halts the sounds, and ignores a repeated value. Pause and Resume are
// different: they also reach the objects, leave FPaused unchanged and act on each call.
void TXQScene::SetPaused(bool Value)
{
    if (Value == FPaused) return;
    FPaused = Value;
    if (Value)
        SoundManager->Pause();
    else
        SoundManager->Resume();
}

void TXQScene::Pause()
{
    SoundManager->Pause();
    for (int i = 0; i < FObjList.Count(); ++i) FObjList.Items(i)->Pause();
}

void TXQScene::Resume()
{
    SoundManager->Resume();
    for (int i = 0; i < FObjList.Count(); ++i) FObjList.Items(i)->Resume();
}

// Style is the event's code as in MacroSlotOfCode, such as 32 for init or 38 for close. ZeroValues
// clears the event values left by an earlier event; a caller that has just set them for the macro,
// as Scroll does, passes false. OnMacroRun hears of the run before it starts. Without a list
// nothing happens, and the event values stay too.
void TXQScene::RunMacro(TMacroList* List, TXQObjBase* Obj, uint8_t Style, bool ZeroValues)
{
    if (!List) return;
    if (ZeroValues) {
        FEventValue1 = 0;
        FEventValue2 = 0;
    }
    if (OnMacroRun) OnMacroRun(this, List, Obj, Style);
    List->Execute(Obj, Style);
}

void TXQScene::RunResizeMacro() { RunMacro(macroOnResize.get(), nullptr, 39, true); }

// Takes the macros from the objects and then from the scene, procedures included; the objects
// themselves stay in place.
void TXQScene::ClearAllMacros()
{
    for (TXQObjBase* obj : FObjList) obj->ClearMacros();
    FreeMacros();
}

void TXQScene::ResetMacroLists()
{
    for (auto& slot : macroUpKeys) slot.reset();
    for (auto& slot : macroDownKeys) slot.reset();
    for (auto* slot : {&macroOnInit, &macroProc, &macroOnScroll, &macroOnFadeOut, &macroOnApp, &macroOnClose,
                       &macroOnMouseDown, &macroOnMouseMove, &macroOnMouseUp, &macroOnResize, &macroOnKeyPressed,
                       &macroOnGoBack})
        slot->reset();
}

void TXQScene::FreeMacros()
{
    ResetMacroLists();
    ProcList->FreeAll();
}

// Returns the slot itself, not the list in it, so the caller can fill or replace it; the slot may
// be empty. Codes 1 to 10 are the key-down macros and 11 to 20 the key-up ones, both counted from
// 0 inside: code 3 is macroDownKeys[2] and code 13 is macroUpKeys[2]. A code without a slot gives
// null.
std::unique_ptr<TMacroList>* TXQScene::MacroSlotOfCode(uint8_t Code)
{
    if (Code >= 1 && Code <= 10) return &macroDownKeys[size_t(Code - 1)];
    if (Code >= 11 && Code <= 20) return &macroUpKeys[size_t(Code - 11)];
    switch (Code) {
    case 30: return &macroProc;
    case 31: return &macroOnScroll;
    case 32: return &macroOnInit;
    case 33: return &macroOnFadeOut;
    case 34: return &macroOnApp;
    case 35: return &macroOnMouseDown;
    case 36: return &macroOnMouseMove;
    case 37: return &macroOnMouseUp;
    case 38: return &macroOnClose;
    case 39: return &macroOnResize;
    case 61: return &macroOnKeyPressed;
    case 62: return &macroOnGoBack;
    default: return nullptr;
    }
}

// Tells every object reached except the DibFont objects. The walk goes down only into containers
// of the group kind; other containers are told themselves, but their child lists are not entered
// here. The lambda gets itself as an argument because it can't call itself by name.
void TXQScene::DibFontChanged()
{
    if (FControlState == TAnimatorState::anisFreeObjs) return;
    auto walk = [](auto& self, const TXQObjList* list) -> void {
        for (TXQObjBase* obj : *list) {
            if (obj->Style() != ObjStyle::DibFont) obj->DibFontChanged();
            if (dynamic_cast<IXQGroupKind*>(obj))
                if (const TXQObjList* children = obj->ObjectList()) self(self, children);
        }
    };
    walk(walk, &FObjList);
}

// ---------------------------------------------------------------------------------------------
// Objects

bool TXQScene::GetEnable(int Index) const
{
    // An index without an object reads as disabled, and SetEnable ignores it.
    const TXQObjBase* obj = GetObject(Index);
    return obj && obj->Enabled();
}

void TXQScene::SetEnable(int Index, bool Value)
{
    if (TXQObjBase* obj = GetObject(Index)) obj->SetEnabled(Value);
}

// The scene takes ownership either way. During play the object waits in the queue, because a step
// may be walking the list at that moment. Until it is placed, the name lookups don't find it,
// though ObjectAlive already counts it.
void TXQScene::AddObject(TXQObjBase* Obj)
{
    if (!Obj) return;
    if (Obj->Parent() != this) Obj->SetParent(this);
    if (FPlaying) {
        auto info = std::make_unique<TObjAddInfo>();
        info->newObject = Obj;
        FAddedObjects.push_back(std::move(info));
    } else {
        FObjList.Add(Obj);
    }
}

// Always queued, even when the scene is not playing. If the anchor obj leaves the scene first,
// RemoveObject places newObj where the anchor stood, so the insertion isn't lost.
void TXQScene::InsertObjectAbove(TXQObjBase* obj, TXQObjBase* newObj)
{
    if (!newObj) return;
    if (newObj->Parent() != this) newObj->SetParent(this);
    auto info = std::make_unique<TObjAddInfo>();
    info->newObject = newObj;
    info->posToAdd = obj;
    FAddedObjects.push_back(std::move(info));
}

// Only marks the object; it stays in the list and valid after this call. The focus is checked
// before the duplicate test, so an object marked earlier and focused again still loses the focus
// on a second call. A repeated mark is ignored, which keeps each object in the queue once.
void TXQScene::DeleteThis(TXQObjBase* p)
{
    if (!p) return;
    if (FFocused.Names(p)) SetFocus(nullptr);
    if (std::find(FDeleteds.begin(), FDeleteds.end(), p) != FDeleteds.end()) return;
    p->FWillDeleted = true;
    FDeleteds.push_back(p);
}

// Only notes the move; the list is unchanged after this call. RemoveObject drops the entry if
// either object leaves before it is carried out.
void TXQScene::PrepareMove(uint8_t APos, TXQObjBase* Obj0, TXQObjBase* Obj1)
{
    auto info = std::make_unique<TObjMoveInfo>();
    info->omiPos = APos;
    info->omiObj = Obj0;
    info->omiOrigin = Obj1;
    FMoveObjects.push_back(std::move(info));
}

// Compares addresses and never reads through Obj, so a pointer to a freed object may be asked
// about. Objects that wait for insertion count as alive; those in FKeptObjects don't, since they
// have already left the scene.
bool TXQScene::ObjectAlive(const TObject* Obj) const
{
    if (!Obj) return false;
    auto inList = [Obj](auto& self, const TXQObjList* list) -> bool {
        for (TXQObjBase* o : *list) {
            if (o == Obj) return true;
            if (const TXQObjList* children = o->ObjectList(); children && self(self, children)) return true;
        }
        return false;
    };
    if (inList(inList, &FObjList)) return true;
    for (const auto& info : FAddedObjects)
        if (info->newObject == Obj) return true;
    return false;
}

// Each object in the list answers through its own ObjOfName, and the first one that finds a match
// wins, so the lowest in the list is taken among duplicates. ObjectNameExists is narrower: it
// compares only the names of the objects in the scene's own list.
TXQObjBase* TXQScene::GetObjectName(const QString& AName) const
{
    for (int i = 0; i < FObjList.Count(); ++i)
        if (TXQObjBase* found = FObjList.Items(i)->ObjOfName(AName)) return found;
    return nullptr;
}

bool TXQScene::ObjectNameExists(const QString& AName) const
{
    for (TXQObjBase* obj : FObjList)
        if (MacroSameText(obj->ObjName(), AName)) return true;
    return false;
}

std::unique_ptr<TDataStringList> TXQScene::GetListOfObjectNames(const QString& AName) const
{
    auto list = std::make_unique<TDataStringList>();
    for (TXQObjBase* obj : FObjList) obj->GetObjNamesToList(AName, *list);
    list->Sort();
    return list;
}

// The part from the first underscore on is replaced by a counter: "door_07" becomes "door", then
// "door_01", "door_02" and so on are tried until one is free. A name with more underscores is cut
// at the first, so "big_door_02" leads to "big_01".
QString TXQScene::GetDuplicateName(const QString& AName) const
{
    const qsizetype cut = AName.indexOf(QLatin1Char('_'));
    const QString base = cut < 0 ? AName : AName.left(cut);
    for (int n = 1;; ++n) {
        const QString candidate = base + QLatin1Char('_') + IntToStrZeroPad(n, 2);
        if (!GetObjectName(candidate)) return candidate;
    }
}

// Never returns null: an object without a container, or none at all, gives the scene's own list.
// That doesn't prove the object is in the list, since it may still wait for insertion, so callers
// check IndexOf.
TXQObjList* TXQScene::ListOf(const TXQObjBase* Obj)
{
    if (Obj && Obj->FGroup)
        if (TXQObjList* list = Obj->FGroup->ObjectList()) return list;
    return &FObjList;
}

const TXQObjList* TXQScene::ListOf(const TXQObjBase* Obj) const
{
    return const_cast<TXQScene*>(this)->ListOf(Obj);
}

TXQObjBase* TXQScene::SearchObjBelow(TXQObjBase* Obj) const
{
    if (!Obj) return nullptr;
    const TXQObjList* list = ListOf(Obj);
    // A low index lies further back. The object at index 0 gives -1 and one that isn't in the list
    // gives -2; both have nothing below them.
    const int below = list->IndexOf(Obj) - 1;
    if (below < 0) return nullptr;
    const QRectF r = Obj->ObjRect();
    // This QRect constructor takes the last pixel inside the rectangle, hence the -1: edges at 10
    // and 20 give pixels 10 to 19, a width of 10.
    const QRect probe(QPoint(RoundInt(r.left()), RoundInt(r.top())),
                      QPoint(RoundInt(r.right()) - 1, RoundInt(r.bottom()) - 1));
    TXQObjBase* best = nullptr;
    int bestArea = 0;
    for (int i = below; i >= 0; --i) {
        TXQObjBase* candidate = list->Items(i)->IntersectWith(Obj, probe);
        if (!candidate) continue;
        // The size of the overlap decides, not the nearness. A candidate whose rectangle has no
        // overlap counts as 0 and can't win, as best needs more than 0.
        const QRectF overlap = candidate->ObjRect().intersected(r);
        const int area = overlap.isEmpty() ? 0 : RoundInt(overlap.width() * overlap.height());
        if (area > bestArea) { // nearer candidates come first and keep ties
            best = candidate;
            bestArea = area;
        }
    }
    return best;
}

// The copy belongs to the caller and has no place in the scene yet; NewFrom sets its parent, list
// and group. Null comes back for a style without an entry in the kind table or without a copy
// function.
std::unique_ptr<TXQObjBase> TXQScene::CreateNewFrom(const TXQObjBase* Obj) const
{
    if (!Obj) return nullptr;
    const TSceneObjectKind* kind = FindSceneObjectKind(Obj->Style());
    if (!kind || !kind->Copy) return nullptr;
    return kind->Copy(Obj);
}

// Unlike AddObject, this places the copy at once, even during play. The limits are tested before
// anything is copied. On refusal or failure CurrentObj becomes null, so a script doesn't go on
// with the object that was current before.
TXQObjBase* TXQScene::NewFrom(TXQObjBase* Obj)
{
    // The list the copy will join: the container's if Obj sits in one, otherwise the scene's. The
    // area limit applies to this list alone, the object limit to the whole scene.
    const TXQObjList* into = Obj && Obj->FGroup && Obj->FGroup->ObjectList() ? Obj->FGroup->ObjectList() : &FObjList;
    // Computed as double because the product can exceed an int: 100000 by 100000 is 10 to the
    // power of 10. Negative sizes count as 0.
    const auto area = [](const TXQObjBase* O) { return O ? double(std::max(O->Width(), 0)) * std::max(O->Height(), 0) : 0.0; };
    const auto full = [&] {
        // The scene's objects, and the copy with its children.
        int objects = 0;
        ForEachObjectInTree([&objects](TXQObjBase*) { ++objects; });
        const auto copied = [](auto& self, const TXQObjBase* O) -> int {
            int n = 1;
            if (const TXQObjList* children = O->ObjectList())
                for (const TXQObjBase* child : *children) n += self(self, child);
            return n;
        };
        // A container with four children adds 5 to the count. Reaching the limit exactly is still
        // allowed.
        if (objects + (Obj ? copied(copied, Obj) : 1) > MaxCopiedSceneObjects) return true;
        // Starts with the area of Obj to stand for the copy; the loop then adds the original along
        // with the others. Copying a 100 by 100 object in a list that also holds a 50 by 50 one
        // gives 10000 + 10000 + 2500 = 22500.
        double covered = area(Obj);
        for (const TXQObjBase* o : *into) covered += area(o);
        return covered > MaxCopiedListArea;
    };
    if (full()) {
        CurrentObj = nullptr;
        return nullptr;
    }
    std::unique_ptr<TXQObjBase> made = CreateNewFrom(Obj);
    if (!made) {
        CurrentObj = nullptr;
        return nullptr;
    }
    TXQObjBase* copy = made.release();
    copy->SetParent(this);
    // Obj can't be null from here on, since CreateNewFrom returns nothing for null and that case
    // has left already.
    if (TXQObjBase* group = Obj->FGroup; group && group->ObjectList()) {
        TXQObjList* children = group->ObjectList();
        // The kind of container decides the place: a scrollbox gets the copy at its end, a group
        // places it through its own InsertObjectAt, and any other container takes it right above
        // the original. The scrollbox test comes first, so a container that is both counts as a
        // scrollbox.
        if (dynamic_cast<IXQScrollboxKind*>(group)) {
            children->Add(copy);
            copy->FGroup = group;
        } else if (auto* kind = dynamic_cast<IXQGroupKind*>(group)) {
            kind->InsertObjectAt(Obj, copy);
            copy->FGroup = group;
        } else {
            const int at = children->IndexOf(Obj);
            children->Insert(at < 0 ? children->Count() : at + 1, copy);
            copy->FGroup = group;
        }
    } else {
        // An original at 4 puts the copy at 5, directly above it. An original that isn't in the
        // list, for example one still waiting for insertion, sends the copy to index 0.
        const int at = FObjList.IndexOf(Obj);
        FObjList.Insert(at < 0 ? 0 : at + 1, copy);
    }
    copy->Initialize();
    // Set after Initialize, so the copy is the current object whatever code ran in there.
    CurrentObj = copy;
    return copy;
}

// The last index is the front. The move happens at once and only within the object's own list, so
// a child never leaves its container.
void TXQScene::BringToFront(TXQObjBase* Obj)
{
    if (Designing || !Obj) return;
    TXQObjList* list = ListOf(Obj);
    const int i = list->IndexOf(Obj);
    if (i >= 0) list->Move(i, list->Count() - 1);
}

void TXQScene::SendToBack(TXQObjBase* Obj)
{
    if (Designing || !Obj) return;
    TXQObjList* list = ListOf(Obj);
    const int i = list->IndexOf(Obj);
    if (i >= 0) list->Move(i, 0);
}

void TXQScene::MoveAbove(TXQObjBase* Obj1, TXQObjBase* Obj2)
{
    if (Designing || !Obj1) return;
    TXQObjList* list = ListOf(Obj1);
    const int i = list->IndexOf(Obj2);
    if (i >= 0 && i < list->Count() - 1) list->Exchange(i, i + 1);
}

void TXQScene::MoveBelow(TXQObjBase* Obj1, TXQObjBase* Obj2)
{
    if (Designing || !Obj1) return;
    TXQObjList* list = ListOf(Obj1);
    const int i = list->IndexOf(Obj2);
    if (i > 0) list->Exchange(i, i - 1);
}

// The clearing is a pass of its own because UpdateParent may link an object to a parent met
// earlier or later in the walk; clearing along the way would wipe links just made.
void TXQScene::ResetParents()
{
    // First pass: every linked-children list goes, through containers too.
    auto clear = [](auto& self, const TXQObjList* list) -> void {
        for (TXQObjBase* obj : *list) {
            obj->FChildren.reset();
            if (const TXQObjList* children = obj->ObjectList()) self(self, children);
        }
    };
    clear(clear, &FObjList);
    // Second pass: links by name, then the offsets of each list walked.
    auto link = [](auto& self, const TXQObjList* list) -> void {
        for (TXQObjBase* obj : *list) {
            obj->UpdateParent();
            if (const TXQObjList* children = obj->ObjectList()) self(self, children);
            obj->UpdateParentDistance();
        }
        // Measured again once the whole list is linked: the call in the loop above ran while later
        // objects had no link yet.
        for (TXQObjBase* obj : *list) obj->UpdateParentDistance();
    };
    link(link, &FObjList);
}

void TXQScene::ChangePosition(QPointF Pt)
{
    for (TXQObjBase* obj : FObjList) obj->ChangePosition(Pt);
}

// ---------------------------------------------------------------------------------------------
// Objects that leave the scene

void TXQScene::ForgetObject(const TXQObjBase* Obj)
{
    // Handles this one object, not its children, so callers gather the tree first and call it for
    // each member. It neither takes the object out of its list nor frees it.
    if (!Obj) return;
    for (TXQObjRef<TXQObjBase>* ref : {&FFocused, &FHotObject, &FHotContainer, &FCaptureMouseObj, &FMouseDownObj})
        if (ref->Address() == Obj) ref->Reset();
    if (CurrentObj == Obj) CurrentObj = nullptr;
    if (FCaret->Owner() == Obj) {
        FCaret->SetOwner(nullptr);
        FCaret->HideCaret();
    }
    ForgetValue(Obj);
    // Collide partners and linked children are plain references into the scene: none may
    // outlive its object.
    ForEachObjectInTree([Obj](TXQObjBase* o) {
        if (o->FWillCollideObj.Address() == Obj) o->FWillCollideObj.Reset();
        if (o->FChildren) std::erase(*o->FChildren, Obj);
    });
    // Code that ran while Obj was on its way out (a macro that buries its own object, waits in
    // ProcessLoop and buries it again; a stop macro run as the object is freed) may have marked
    // it or queued a sound for it once more: neither may outlive it (see core/ScriptPin.h).
    std::erase(FDeleteds, Obj);
    SoundManager->ObjectInvalid(const_cast<TXQObjBase*>(Obj));
    for (const auto& item : FSounds.List)
        if (item->Obj == Obj) item->Obj = nullptr;
}

// Visits parents before their children, and the objects waiting for insertion after those in the
// list; kept objects are left out. Fn must not add or remove objects, because the walk holds
// iterators into the lists.
void TXQScene::ForEachObjectInTree(const std::function<void(TXQObjBase*)>& Fn)
{
    auto walk = [&Fn](auto& self, TXQObjBase* o) -> void {
        Fn(o);
        if (const TXQObjList* children = o->ObjectList())
            for (TXQObjBase* child : *children) self(self, child);
    };
    for (TXQObjBase* o : FObjList) walk(walk, o);
    for (const auto& info : FAddedObjects)
        if (info->newObject) walk(walk, info->newObject);
}

// Clears the places that can hold any value a script stores, by address alone. References that
// only a scene object can have, such as focus or caret, are the business of ForgetObject, which
// calls this as well.
void TXQScene::ForgetValue(const TObject* Obj)
{
    if (!Obj) return;
    for (TObject** ref : {&EventObject, &GlobalObject1, &GlobalObject2, &GlobalObject3})
        if (*ref == Obj) *ref = nullptr;
    // The cast is unchecked, so every entry of this list has to be a TUserFunctionResultInfo.
    for (const auto& entry : UserFunctionResultList)
        if (auto* result = static_cast<TUserFunctionResultInfo*>(entry.get()); result->ufObjValue == Obj)
            result->ufObjValue = nullptr;
    // Tags and object stores may hold any value a script gives: a scene object or a handle.
    ForEachObjectInTree([Obj](TXQObjBase* o) {
        for (TObject** ref : {&o->FObjTag, &o->FObjStore1, &o->FObjStore2})
            if (*ref == Obj) *ref = nullptr;
    });
}

// Kept objects are told too: they have left the scene, but their code may still be running and use
// the picture until the step ends.
void TXQScene::LibraryPictureFreed(const TDibObject* Dib)
{
    if (!Dib) return;
    std::vector<TXQObjBase*> tree;
    for (TXQObjBase* obj : FObjList) CollectTree(obj, tree);
    for (const auto& info : FAddedObjects) CollectTree(info->newObject, tree);
    for (const auto& kept : FKeptObjects) CollectTree(kept.get(), tree);
    for (TXQObjBase* obj : tree) obj->PictureFreed(Dib);
}

// Guards can be nested and only the outermost frees: two of them bring the depth to 1 and 2, the
// inner one's end back to 1 with nothing freed, the outer one's end to 0, which releases the kept
// objects.
TXQScene::TKeepFreedObjects::TKeepFreedObjects(TXQScene& AScene) : FScene(AScene) { ++FScene.FKeepDepth; }

TXQScene::TKeepFreedObjects::~TKeepFreedObjects()
{
    if (--FScene.FKeepDepth == 0) FScene.FreeKeptObjects();
}

void TXQScene::FreeKeptObjects()
{
    std::vector<std::unique_ptr<TXQObjBase>> kept;
    // The objects die with this local vector on return, after the forgetting below. FKeptObjects
    // is empty by then, so code run by their destructors doesn't meet them there.
    kept.swap(FKeptObjects);
    // Code that ran below the step may have named them again since they left (its own object as
    // the current or a global object, a tag, a sound's owner): forgotten once more before they go.
    std::vector<TXQObjBase*> tree;
    for (const auto& obj : kept) CollectTree(obj.get(), tree);
    for (TXQObjBase* d : tree) ForgetObject(d);
    ForgetInVariables(tree);
}

void TXQScene::Discard(std::unique_ptr<TXQObjBase> Obj)
{
    if (!Obj) return;
    // Inside a guarded step the object outlives its removal; freeing it now could pull it from
    // under its own running macro. The references to it must have been cleared before this call.
    if (FKeepDepth > 0)
        FKeptObjects.push_back(std::move(Obj));
    else
        Obj.reset();
}

// Takes p and its children out at once, whether it sits in a list or still waits for insertion; p
// must not be null. If it is found in neither place, the references are cleared all the same but
// nothing is freed, because owned stays empty.
void TXQScene::RemoveObject(TXQObjBase* p)
{
    std::vector<TXQObjBase*> tree;
    CollectTree(p, tree);
    for (TXQObjBase* d : tree) ForgetObject(d);
    // Containers pass BeforeFree on to their children themselves.
    p->BeforeFree();
    // ForgetObject did this already, but BeforeFree has run since and may have tied a sound to one
    // of them again.
    for (TXQObjBase* d : tree) SoundManager->ObjectInvalid(d);

    // The queues name no object of the tree from here on: a queued sound plays without an owner,
    // a queued move is dropped, a deletion mark inside the tree is done with it.
    for (const auto& item : FSounds.List)
        if (InTree(tree, item->Obj)) item->Obj = nullptr;
    std::erase_if(FMoveObjects, [&tree](const std::unique_ptr<TObjMoveInfo>& m) {
        return InTree(tree, m->omiObj) || InTree(tree, m->omiOrigin);
    });
    std::erase_if(FDeleteds, [&tree](TXQObjBase* d) { return InTree(tree, d); });

    std::unique_ptr<TXQObjBase> owned;
    TXQObjList* list = ListOf(p);
    if (list->Contains(p)) {
        // Insertions anchored inside the tree take p's place, in queue order.
        TXQObjBase* group = p->FGroup && p->FGroup->ObjectList() == list ? p->FGroup : nullptr;
        for (auto it = FAddedObjects.begin(); it != FAddedObjects.end();) {
            TObjAddInfo& info = **it;
            // Three kinds of entry are passed over: those anchored elsewhere, those without an
            // object, and those whose object itself belongs to the leaving tree. The last kind is
            // erased further down.
            if (!InTree(tree, info.posToAdd) || !info.newObject || InTree(tree, info.newObject)) {
                ++it;
                continue;
            }
            if (auto* kind = group ? dynamic_cast<IXQGroupKind*>(group) : nullptr) {
                kind->InsertObjectAt(p, info.newObject);
            } else {
                // With p at 2 and A and B queued above it, A goes to 3, then B goes to 3 and
                // pushes A to 4. Once p is extracted, B is at 2 and A at 3.
                list->Insert(list->IndexOf(p) + 1, info.newObject);
                if (group) info.newObject->FGroup = group;
            }
            it = FAddedObjects.erase(it);
        }
        // Only now, because the insertions above needed p's index.
        owned = list->Extract(p);
    } else {
        // p itself may wait for insertion: what is anchored on it goes where p would have gone.
        TXQObjRef<TXQObjBase> anchor;
        for (auto it = FAddedObjects.begin(); it != FAddedObjects.end(); ++it)
            if ((*it)->newObject == p) {
                // Copied before the erase destroys the entry that holds it. If C waits on p and p
                // waits on K, C ends up waiting on K.
                anchor = (*it)->posToAdd;
                owned.reset(p);
                FAddedObjects.erase(it);
                break;
            }
        // An anchor inside the leaving tree can't be passed on, so the entries waiting on it are
        // left with none.
        if (InTree(tree, anchor)) anchor.Reset();
        for (const auto& info : FAddedObjects)
            if (InTree(tree, info->posToAdd)) info->posToAdd = anchor;
    }
    // An object of the tree that is also queued for insertion (added twice) is not placed again.
    std::erase_if(FAddedObjects,
                  [&tree](const std::unique_ptr<TObjAddInfo>& info) { return InTree(tree, info->newObject); });

    ForgetInVariables(tree);
    ++FObjectGeneration;
    // Comes last: a destructor may run code, and by now no queue, reference or script variable
    // names the tree.
    Discard(std::move(owned));
}

// ---------------------------------------------------------------------------------------------
// Focus and caret

void TXQScene::SetFocus(TXQObjBase* Obj)
{
    // An object that is inactive or not visible does not leave the focus where it was but clears
    // it, just as null does. OnSetFocus is called in each case, even when the focus stays the
    // same.
    if (Obj != FocusedObj()) {
        if (Obj && Obj->Active() && Obj->GetObjectVisible()) {
            FFocused = Obj;
            FCaret->SetOwner(Obj);
            double value = 0;
            QString text;
            TObject* object = nullptr;
            // The caret color is read through the general property call, which returns numbers in
            // value; text and object only fill its signature. Value starts at 0, so an object that
            // writes nothing there gives color 0.
            Obj->GetValue(PropBlinkColor, value, text, object);
            FCaret->SetColor(TColor(RoundInt(value)));
        } else {
            FFocused = nullptr;
        }
    }
    if (OnSetFocus) OnSetFocus(this);
}

void TXQScene::SetCaretPos(int X, int Y)
{
    if (!FocusedObj()) return;
    FCaret->SetX(X);
    FCaret->SetY(Y);
}

// ---------------------------------------------------------------------------------------------
// Size, view, scrolling and canvas

void TXQScene::SetDibAttr(int w, int h)
{
    // A new scene size also puts the scroll position back to the top left; the objects are not
    // shifted here.
    FWidth = w;
    FHeight = h;
    FXPos = 0;
    FYPos = 0;
}

// Sets numbers only: the canvas keeps its size and no macro runs. SetViewTo does both.
void TXQScene::SetViewSize(int w, int h)
{
    FViewWidth = w;
    FViewHeight = h;
    FVisibleBounds = QRect(0, 0, w, h);
}

// The comparison is with the canvas, not with the stored view size, so a repeated request neither
// rebuilds the canvas nor runs the resize macro. The macro comes last and finds the new sizes in
// place.
void TXQScene::SetViewTo(int w, int h)
{
    if (w == FCanvas->CanvasWidth() && h == FCanvas->CanvasHeight()) return;
    SetViewSize(w, h);
    FCanvas->SetCanvasSize(w, h);
    RunResizeMacro();
}

void TXQScene::ResetVisibleBounding(const QRect& R)
{
    FVisibleBounds = R;
    RunResizeMacro();
}

// A scrollbox takes the rounded horizontal distance and handles the rest itself. Otherwise the
// whole scene scrolls, a positive Dx moving the content to the left, and the scroll macro runs
// even if the limits left no movement.
void TXQScene::Scroll(TXQObjBase* AObj, float Dx, float Dy)
{
    if (Designing) return;
    if (auto* box = dynamic_cast<IXQScrollboxKind*>(AObj)) {
        box->Scroll(RoundInt(Dx));
        return;
    }
    const QPointF old(FXPos, FYPos);
    FXPos = float(old.x()) - Dx;
    FYPos = float(old.y()) - Dy;
    // Positions run from view size minus scene size up to 0. With a view of 800 and a scene of
    // 2000 the lowest is -1200: from -1100, a Dx of 300 leads to -1400 and is held at -1200.
    if (FXPos > 0) FXPos = 0;
    if (FXPos < float(FViewWidth - FWidth)) FXPos = float(FViewWidth - FWidth);
    if (FYPos > 0) FYPos = 0;
    if (FYPos < float(FViewHeight - FHeight)) FYPos = float(FViewHeight - FHeight);
    // Taken after the limits, so the objects and the macro's event values get the distance really
    // moved, -100 in that example and not -300.
    const QPointF delta = QPointF(FXPos, FYPos) - old;
    ChangePosition(delta);
    FEventValue1 = delta.x();
    FEventValue2 = delta.y();
    RunMacro(macroOnScroll.get(), nullptr, 31, false);
    ResetCursor();
    NeedDrawNow = true;
}

// For the scene, X is the distance from its left edge: Scroll subtracts FXPos + X from FXPos,
// which leaves -X. At -300 with X = 500, Dx is 200 and the new position -500.
void TXQScene::ScrollTo(TXQObjBase* AObj, float X, float Y) { Scroll(AObj, FXPos + X, FYPos + Y); }

// Created on first use and fitted to the main canvas on each call. The scene keeps ownership and
// Empty frees it, so callers should ask again rather than store the pointer.
TDibCanvas* TXQScene::BufferCanvas()
{
    if (!FBufferCanvas) {
        FBufferCanvas = std::make_unique<TDibCanvas>(TCanvasQuality::HighQuality);
        FBufferCanvas->SetScaleFactor(1);
    }
    if (FBufferCanvas->CanvasWidth() != FCanvas->CanvasWidth() || FBufferCanvas->CanvasHeight() != FCanvas->CanvasHeight())
        FBufferCanvas->SetCanvasSize(FCanvas->CanvasWidth(), FCanvas->CanvasHeight());
    return FBufferCanvas.get();
}

// Lets this scene draw into the other one's picture by taking over its canvas context. Without
// another scene, or when that one has no context yet, the canvas gets the view size of this scene
// instead.
void TXQScene::WorkWith(TXQScene* Ani)
{
    if (Ani && Ani != this && Ani->Canvas()->Context())
        FCanvas->SetCanvasContext(Ani->Canvas()->Context());
    else
        FCanvas->SetCanvasSize(FViewWidth, FViewHeight);
}

// ---------------------------------------------------------------------------------------------
// Folders and procedures

void TXQScene::SetDataPath(const QString& APath)
{
    // Gives the folder one form, with forward slashes and a closing one, so file names can be
    // appended directly: "C:\data" becomes "C:/data/". The object manager reads DataPath at each
    // use and follows the change at once.
    QString path = APath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    DataPath = path;
}

void TXQScene::ChangeScenePath(const QString& APath)
{
    // A path that resolves to nothing or to a folder that doesn't exist leaves the current scene
    // folder in force.
    QString path = ResolveScriptPath(APath, DataPath);
    if (path.isEmpty() || !QDir(path).exists()) return;
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    ScenePath = path;
}

// The returned entry belongs to ProcList and is gone after FreeMacros or Empty.
TProcedureInfo* TXQScene::AddProcedure(const QString& Declare) { return ProcList->AddProcedure(Declare); }

TProcedureInfo* TXQScene::InsertProcedure(const QString& Declare, int AtIndex)
{
    return ProcList->InsertProcedure(Declare, AtIndex);
}

} // namespace pimoli
