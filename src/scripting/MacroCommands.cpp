// The macro commands: what each command line does once its target and parameters are resolved.
// Nearly every command is one call into the scene or into the target object; a command without
// the target it needs does nothing.
#include "scripting/Macros.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scripting/FormulaFunctions.h"
#include "scripting/FormulaRandom.h"
#include "scripting/SceneFormulaAdapter.h"
#include "scripting/ScriptPaths.h"
#include "scripting/Variables.h"

#include <algorithm>

namespace pimoli {

namespace {

// Property ids that mcSet and mcRandom compare with Fnc0, the target's property. mcRandom handles
// only the first five by name; any other positive id goes to the target object's SetValue there.
// pnODFField has the same number as FormulaFieldId in Formulas.h, so the two have to change
// together.
constexpr int16_t pnValue1 = 78, pnValue2 = 79, pnValue3 = 80, pnEventValue1 = 81, pnEventValue2 = 89;
constexpr int16_t pnEventString = 148, pnODFField = 149, pnDataPath = 156, pnScenePath = 163;
constexpr int16_t pnCurrentX = 166, pnCurrentY = 167, pnResult = 178;

int RoundN(double Value) { return FormulaRoundInt(Value); }

// Gives null while the scene has no canvas, so a caller has to test the result before it draws.
TXQDibContext* SceneContext(TXQScene* Scene)
{
    TDibCanvas* canvas = Scene->Canvas();
    return canvas ? canvas->Context() : nullptr;
}

// The handle held by a target that is a Number variable alone; 0 for any other target.
int VariableHandle(const TMacroItem& It, QStringView VarName, TVariableList* Vars)
{
    // Fnc0 is -1 when the target is a bare variable with no property, the same code that sends
    // mcSet to AssignVariable. Because 0 means "no handle", callers test the result before they
    // use it; a variable holding 0.2 rounds to 0 and counts as empty too.
    if (It.Fnc0 != -1) return 0;
    const TVariableItem* v = It.FindVariable(VarName, Vars);
    return v && v->VarType == vkNumber ? RoundN(v->Value) : 0;
}

void RaiseTask(TXQScene* Scene, TMacroItem* Sender, int TaskID, double IPara1, double IPara2, const QString& SPara)
{
    // The handler is optional: with none installed the task is dropped without a report. Sender is
    // the command line itself, so the receiver can tell which item raised the task.
    if (Scene->OnSceneTask) Scene->OnSceneTask(Sender, TaskID, IPara1, IPara2, SPara);
}

// The object's own event macro, run with the calling macro's object as THIS.
void CallEventMacro(TXQObjBase* T, uint8_t Id, TXQObjBase* Obj)
{
    if (!T) return;
    // Id does two jobs: it picks the macro of T and is handed on to Execute as the event being
    // run. An object without a macro for that event is passed over silently.
    if (TMacroList* macro = T->MacroOfEvent(Id)) macro->Execute(Obj, Id);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pictures as script values

TScriptPicture::TScriptPicture(TDibObject* ABorrowed) : FDib(ABorrowed) {}
// Members are initialised in the order the class declares them, not in the order written here.
// FDib has to be declared before FOwned, since the pointer must be read from AOwned before the
// move empties it.
TScriptPicture::TScriptPicture(std::unique_ptr<TDibObject> AOwned) : FDib(AOwned.get()), FOwned(std::move(AOwned)) {}
TScriptPicture::~TScriptPicture() = default;

void TScriptPicture::FreeDib()
{
    // A borrowed picture belongs to someone else, so freeing it does nothing and its pointer stays
    // usable. For an owned one FDib is cleared along with the picture, or it would dangle; a
    // second call then stops at this test.
    if (!FOwned) return;
    FOwned.reset();
    FDib = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Commands

void TMacroItem::ExecuteCommand(TXQObjBase* Obj, TVariableList* Vars)
{
    TXQScene* scene = FParent;
    if (!scene) return;
    // T is null when there is no target and also when the target is some other kind of TObject,
    // such as a TScriptPicture. The picture commands therefore cast Obj0 again for themselves.
    TXQObjBase* T = dynamic_cast<TXQObjBase*>(Obj0);
    const double X1 = IPara1, X2 = IPara2;
    // Each numeric parameter is at hand twice: X1 and X2 keep the fraction, N1 and N2 are rounded
    // for indexes, handles, colours and whole units. Which pair a case uses decides whether a
    // script's 2.6 arrives as 2.6 or as 3.
    const int N1 = RoundN(IPara1), N2 = RoundN(IPara2);
    const QString& S1 = SPara1;
    const QString& S2 = SPara2;
    TObject* O1 = objPara1;
    // Loading or clearing scenes and placing the sub-scene are left to the main scene; the same
    // commands run inside a sub-scene do nothing.
    const bool mainScene = !scene->ThisIsSubScene;

    switch (Command) {
    // ---- visibility, activity and flags ----
    case mcShow:
        // The setter is called only on a real change, so showing an object that is already visible
        // does not go through SetVisible again.
        if (T && !T->Visible()) T->SetVisible(true);
        break;
    case mcHide:
        if (T && T->Visible()) T->SetVisible(false);
        break;
    case mcSwapVisible:
        if (T) T->SetVisible(!T->Visible());
        break;
    case mcActive:
        if (T && !T->Active()) T->SetActive(true);
        break;
    case mcDeactive:
        if (T && T->Active()) T->SetActive(false);
        break;
    case mcSwapActive:
        if (T) T->SetActive(!T->Active());
        break;
    case mcDie:
        if (T) T->Die();
        break;
    case mcShowAndActive:
        if (!T) break;
        if (!T->Visible()) T->SetVisible(true);
        if (!T->Active()) T->SetActive(true);
        break;
    case mcMakeFloat:
        if (!T) break;
        T->SetFloatWhenClick(X1 != 0);
        // Switching floating on also clears IgnoreClick, as the object has to receive the click
        // that floats it. Switching it off leaves IgnoreClick alone, so an earlier setting does
        // not come back.
        if (T->FloatWhenClick()) T->SetIgnoreClick(false);
        break;
    case mcSwapFloat:
        if (!T) break;
        T->SetFloatWhenClick(!T->FloatWhenClick());
        if (T->FloatWhenClick()) T->SetIgnoreClick(false);
        break;
    case mcEnableEndEvent:
        if (T) T->EnableEndEvent = X1 != 0;
        break;
    case mcEnableOnClick:
        if (T) T->EnableClickEvent = X1 != 0;
        break;
    case mcEnableCollide:
        if (T) T->EnableCollideEvent = X1 != 0;
        break;
    case mcSwapCollide:
        if (T) T->SetCollision(!T->Collision());
        break;
    case mcFloat:
        if (T) T->Float();
        break;
    case mcTurnAnimation:
        if (T) T->TurnAnimation(S1, X2 != 0);
        break;

    // ---- position, picture and frames ----
    case mcSetXPos:
        if (T) T->SetXPos(float(X1));
        break;
    case mcSetYPos:
        if (T) T->SetYPos(float(X1));
        break;
    case mcSetDib:
        if (T) {
            TDibObject* dib = scene->GetDib(N1);
            T->AssignDib(N1, dib);
        }
        break;
    case mcPlayFrames:
        // T goes to the scene without a test here and may be null; the same holds for the other
        // scene calls below that have no "if (T)" in front.
        scene->PlayFrames(T, N1, N2);
        break;
    case mcPlayFramesEx:
        scene->PlayFramesEx(T, N1, N2);
        break;
    case mcMoveTo:
        scene->MoveTo(T, float(X1), float(X2));
        break;
    case mcPathTo:
        scene->PathTo(T, float(X1), float(X2));
        break;
    case mcPathFrom:
        if (T) T->PathFrom(O1, X2 != 0);
        break;
    case mcScroll:
        // Scrolling takes whole units while mcMoveTo and mcPathTo keep the fraction: 2.6 scrolls
        // by 3 but moves to 2.6.
        scene->Scroll(T, float(N1), float(N2));
        break;
    case mcScrollTo:
        scene->ScrollTo(T, float(N1), float(N2));
        break;
    case mcMoveFront:
        if (T) scene->PrepareMove(0, T, nullptr);
        break;
    case mcMoveBack:
        if (T) scene->PrepareMove(1, T, nullptr);
        break;
    case mcMoveAbove:
        // The first argument of PrepareMove selects the kind of move: 0 front, 1 back, 2 above and
        // 3 below another object. If O1 is no scene object the cast gives null, and that is passed
        // on.
        if (T) scene->PrepareMove(2, T, dynamic_cast<TXQObjBase*>(O1));
        break;
    case mcMoveBelow:
        if (T) scene->PrepareMove(3, T, dynamic_cast<TXQObjBase*>(O1));
        break;
    case mcSetFocus:
        // Unlike most commands this one acts without a target too: it then takes the focus away
        // from whatever has it.
        if (T) T->SetFocus();
        else scene->SetFocus(nullptr);
        break;
    case mcSetCurrent:
        // A missing target is stored as well, so the command can also clear the current object.
        scene->CurrentObj = T;
        break;
    case mcBury:
        if (T) scene->DeleteThis(T);
        break;
    case mcNewFrom:
        if (!scene->Designing) scene->NewFrom(T);
        break;

    // ---- drawing on the scene ----
    case mcLineTo:
    case mcSmoothLineTo:
        scene->LineTo(T, float(X1), float(X2));
        break;
    case mcBarTo:
        scene->BarTo(T, float(X1), float(X2));
        break;
    case mcSetGraph:
        // The clamp comes before the narrowing cast, or large widths would wrap: 40000 becomes
        // 32767 instead of a negative number, and 0 becomes 1. The colour goes through uint32_t,
        // so a negative number keeps its bit pattern.
        scene->SetGraphAttr(T, TColor(uint32_t(N1)), int16_t(std::clamp(N2, 1, 32767)));
        break;
    case mcSetGraphOpacity:
        scene->SetGraphOpacity(T, int16_t(std::clamp(N1, -32768, 32767)));
        break;
    case mcDrawDib:
        // The picture goes straight to the canvas context, not through a scene object, so
        // NeedDrawNow has to be set by hand for the scene to be redrawn. Nothing is drawn if the
        // handle has no picture or the scene no canvas.
        if (auto* picture = dynamic_cast<TScriptPicture*>(Obj0); picture && picture->Dib())
            if (TXQDibContext* dc = SceneContext(scene)) {
                dc->DrawDib(picture->Dib(), float(N1), float(N2), 100);
                scene->NeedDrawNow = true;
            }
        break;
    case mcFreeDib:
        if (auto* picture = dynamic_cast<TScriptPicture*>(Obj0)) picture->FreeDib();
        break;
    case mcDrawDibItem:
        scene->DrawDibItem(N1);
        break;
    case mcDrawObject:
        if (auto* drawn = dynamic_cast<TXQObjBase*>(O1)) scene->DrawObjectOn(T, drawn, X2 != 0);
        break;
    case mcReplaceDib:
        // N2 is the handle of the new picture and N1 the entry to replace, which must lie in 0 ..
        // DibCount - 1. If any condition fails the old entry stays as it was.
        if (X2 != 0 && scene->ObjectManager())
            if (auto* picture = dynamic_cast<TScriptPicture*>(scene->ObjectManager()->GetObjects(N2));
                picture && picture->Dib() && N1 >= 0 && N1 < scene->DibCount()) {
                // The handle keeps its own picture; the entry takes a copy.
                auto copy = std::make_unique<TDibObject>(true);
                copy->CopyFrom(picture->Dib());
                scene->ReplaceDibEntry(N1, std::move(copy));
            }
        break;
    case mcInvalidate:
        scene->NeedDrawNow = true;
        break;
    case mcShowCursor:
        scene->OnOffCursor(true);
        break;
    case mcHideCursor:
        scene->OnOffCursor(false);
        break;
    case mcFadeIn:
        scene->FadeIn(int16_t(std::clamp(N1, -32768, 32767)), TColor(uint32_t(N2)));
        break;
    case mcFadeOut:
        scene->FadeOut(int16_t(std::clamp(N1, -32768, 32767)), TColor(uint32_t(N2)));
        break;

    // ---- sound ----
    case mcPlaySound:
        // A text parameter names the sound and wins; only when it is empty is the first number
        // used instead. mcPlayMSSound and mcLoopSound choose the same way.
        if (!S1.isEmpty()) scene->PlaySoundItem(S1, T, N2);
        else scene->PlaySoundItem(N1, T, N2);
        break;
    case mcStopSound:
        scene->StopSound(T);
        break;
    case mcPlaySoundData:
        if (scene->ObjectManager())
            if (const TXQData* data = scene->ObjectManager()->GetData(N1)) scene->PlaySoundData(data, T, N2);
        break;
    case mcPlayMSSound:
    case mcLoopSound: {
        const bool loop = Command == mcLoopSound;
        if (!S1.isEmpty()) scene->PlayMSSoundItem(T, N2, S1, loop);
        else scene->PlayMSSoundItem(T, N2, N1, loop);
        break;
    }
    case mcStopMSSound:
        scene->StopMSSound();
        break;
    case mcPlayFile:
    case mcPlayFileLoop: {
        // A relative name is the data folder's; nothing outside the program's folders plays.
        const QString file = ResolveScriptPath(S1, scene->DataPath);
        // An empty path means the name was not accepted, and the command ends without a sound.
        if (!file.isEmpty()) scene->PlaySoundFile(file, Command == mcPlayFileLoop, T, N2);
        break;
    }
    case mcStopFile:
        scene->StopSoundFile();
        break;
    case mcSoundVolume:
        scene->SetSoundVolume(T, N1, N2);
        break;

    // ---- lists, database records and exercises ----
    case mcClear:
        scene->executeClear(T);
        break;
    case mcDeleteItem:
        scene->executeDeleteItem(T, N1);
        break;
    case mcAddItem:
        scene->executeAddItem(T, S1, N2);
        break;
    case mcSort:
        scene->executeSort(T);
        break;
    case mcEnableItem:
        scene->executeEnableItem(T, S1, X2 != 0);
        break;
    case mcOdfAppendBlank:
        scene->executeAppendBlank(T);
        break;
    case mcOdfInsertBlank:
        scene->executeInsertBlank(T);
        break;
    case mcOdfFlush:
        scene->executeFlush(T);
        break;

    // ---- script handles held in variables ----
    case mcFreeData:
        if (const int handle = VariableHandle(*this, FTargetVar, Vars); handle && scene->ObjectManager())
            scene->ObjectManager()->FreeData(handle);
        break;
    case mcSetArray:
        // Both parameters are passed rounded, so a script's 2.6 goes in as 3.
        if (const int handle = VariableHandle(*this, FTargetVar, Vars); handle && scene->ObjectManager())
            scene->ObjectManager()->SetArrayValue(handle, N1, N2);
        break;
    case mcFreeArray:
        if (const int handle = VariableHandle(*this, FTargetVar, Vars); handle && scene->ObjectManager())
            scene->ObjectManager()->FreeArray(handle);
        break;

    // ---- running other macros (last: the line may be gone when they return) ----
    case mcCallProc: CallEventMacro(T, 11, Obj); break;
    case mcCallOnClick: CallEventMacro(T, 1, Obj); break;
    case mcCallOnAction: CallEventMacro(T, 7, Obj); break;
    case mcCallMouseDown: CallEventMacro(T, 4, Obj); break;
    case mcCallMouseUp: CallEventMacro(T, 5, Obj); break;
    case mcCallDrop: CallEventMacro(T, 8, Obj); break;
    case mcCallOnMove: CallEventMacro(T, 2, Obj); break;
    case mcCallOnEnd: CallEventMacro(T, 3, Obj); break;
    case mcCallOnCollide: CallEventMacro(T, 6, Obj); break;
    case mcCallOnSoundEnd: CallEventMacro(T, 9, Obj); break;
    case mcCallOnUser: CallEventMacro(T, 10, Obj); break;
    case mcCallMainProc:
        // This macro belongs to the scene, not to the target, so it runs even when T is null.
        if (scene->macroProc) scene->macroProc->Execute(Obj, 30);
        break;
    case mcExecute: {
        // S1 refers to this item's own SPara1. The text being run may remove this line, so it
        // needs a copy that outlives the item. The target is passed along here, where the call
        // commands above pass Obj.
        const QString text = S1;
        RunMacroText(scene, T, text);
        break;
    }

    // ---- host and player ----
    case mcRaiseEvent:
        if (scene->OnUserEvent) scene->OnUserEvent(scene, T, N1, N2);
        break;
    case mcRaiseString:
        if (scene->OnStringEvent) scene->OnStringEvent(scene, T, N1, S2);
        break;
    case mcRaiseError:
        if (scene->OnError) scene->OnError(scene, N1, S2);
        break;
    case mcLoadScene:
        if (mainScene) RaiseTask(scene, this, 1, 0, 0, S1);
        break;
    case mcLoadSubScene:
        if (mainScene) RaiseTask(scene, this, 2, 0, 0, S1);
        break;
    case mcClearSubScene:
        if (mainScene) RaiseTask(scene, this, 3, 0, 0, QString());
        break;
    case mcScenePause:
        RaiseTask(scene, this, 4, 0, 0, QString());
        break;
    case mcSceneResume:
        RaiseTask(scene, this, 5, 0, 0, QString());
        break;
    case mcSetData:
        RaiseTask(scene, this, 6, X1, X2, QString());
        break;
    case mcSetSubData:
        RaiseTask(scene, this, 7, X1, X2, QString());
        break;
    case mcSetDataString:
        RaiseTask(scene, this, 8, X1, 0, S2);
        break;
    case mcSetSubDataString:
        RaiseTask(scene, this, 9, X1, 0, S2);
        break;
    case mcMoveSubSceneBelow:
        if (mainScene) scene->SubSceneBelow = X1 != 0;
        break;
    case mcLog:
        if (!FSwitchedOff) LogMacroLine(scene, S1, X1);
        break;

    // ---- assignment ----
    case mcSet:
        // Fnc0 decides where the value goes: a listed id to the scene, -1 to a variable, any other
        // positive id to a property of T. 0 and other negative values do nothing.
        switch (Fnc0) {
        case pnValue1:
            // Number and object are written together, so assigning a plain number also replaces an
            // object left from before. The number is stored rounded.
            scene->GlobalValue1 = N1;
            scene->GlobalObject1 = O1;
            break;
        case pnValue2:
            scene->GlobalValue2 = N1;
            scene->GlobalObject2 = O1;
            break;
        case pnValue3:
            scene->GlobalValue3 = N1;
            scene->GlobalObject3 = O1;
            break;
        case pnEventValue1: scene->SetEventValue1(N1); break;
        case pnEventValue2: scene->SetEventValue2(N1); break;
        case pnEventString: scene->SetEventString(S1); break;
        case pnODFField:
            // SetField rounds numbers to whole ones; texts go to the text fields.
            scene->SetODFFieldInfo(Obj0, Fieldname, X1, S1);
            break;
        case pnDataPath:
            // The path is resolved against the current data folder, so a relative one builds on
            // the last setting. An empty result leaves the folder unchanged.
            if (const QString path = ResolveScriptPath(S1, scene->DataPath); !path.isEmpty()) scene->SetDataPath(path);
            break;
        case pnScenePath:
            scene->ChangeScenePath(S1);
            break;
        case pnCurrentX: scene->GraphX = float(N1); break;
        case pnCurrentY: scene->GraphY = float(N1); break;
        case pnResult:
            // The last entry of the list belongs to the innermost user function now running; with
            // an empty list there is no call to give a result to. Number, text and object are all
            // written, and the entry's return type is left alone. The static_cast relies on the
            // list holding nothing but TUserFunctionResultInfo entries.
            if (scene->UserFunctionResultList.empty()) {
                LogMacroLine(scene, QStringLiteral("Error Result"));
            } else {
                auto* top = static_cast<TUserFunctionResultInfo*>(scene->UserFunctionResultList.back().get());
                top->ufValue = X1;
                top->ufStValue = S1;
                top->ufObjValue = O1;
            }
            break;
        case -1:
            AssignVariable(Vars, FTargetVar.isEmpty() ? QStringView(Name) : QStringView(FTargetVar), X1, S1, O1);
            break;
        default:
            // The test for a positive id also protects the cast, as a negative one would turn into
            // a large, unrelated uint16_t.
            if (T && Fnc0 > 0) T->SetValue(uint16_t(Fnc0), X1, S1, O1);
            break;
        }
        break;
    case mcRandom: {
        // Start plus a rounded share of the span, so the result is whole. From 1 to 6 with
        // Random() giving 0.28, 5 * 0.28 = 1.4 rounds to 1 and r is 2; from 6 to 1 the span is -5
        // and r is 5. The sum is made in 64 bits so a large start and span do not overflow int.
        const double r = double(int64_t(N1) + FormulaRoundInt64((X2 - X1) * Random()));
        switch (Fnc0) {
        // Only the number changes here; GlobalObject1 keeps its object, unlike with mcSet.
        case pnValue1: scene->GlobalValue1 = RoundN(r); break;
        case pnValue2: scene->GlobalValue2 = RoundN(r); break;
        case pnValue3: scene->GlobalValue3 = RoundN(r); break;
        case pnEventValue1: scene->SetEventValue1(r); break;
        case pnEventValue2: scene->SetEventValue2(r); break;
        case -1:
            // As with mcSet, Name stands in as the variable's name when FTargetVar is empty. Text
            // and object are passed empty because a random value is only a number.
            AssignVariable(Vars, FTargetVar.isEmpty() ? QStringView(Name) : QStringView(FTargetVar), r, QString(),
                           nullptr);
            break;
        default:
            if (T && Fnc0 > 0) T->SetValue(uint16_t(Fnc0), r, QString(), nullptr);
            break;
        }
        break;
    }

    // The block and declaration commands are the interpreter's; met here they do nothing.
    default:
        break;
    }
}

} // namespace pimoli
