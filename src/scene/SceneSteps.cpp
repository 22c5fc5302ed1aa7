// The scene's frame: the logic step (queued removals and insertions, finished sounds, key macros,
// object actions, z-order moves, queued sounds) and the draw step with its fade overlay and zoom.
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include "core/XQContext.h"
#include "scene/SceneKinds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pimoli {

namespace {

// Scene keys whose macros still run in a sub scene or beside a focused object that takes the
// control keys: Enter and Escape.
constexpr int KeyEnter = 6;
constexpr int KeyEscape = 7;

} // namespace

// ---------------------------------------------------------------------------------------------
// Logic step

void TXQScene::DoAction(TXQDibContext* ADib)
{
    if (!FSceneReady || FPaused) return;
    std::lock_guard<std::recursive_mutex> lock(FMonitor);
    TKeepFreedObjects keep(*this);
    RemoveDeletedObjects();
    InsertAddedObjects();
    // Procedures that scripts started with DoThread run here, on the main thread, under the lock.
    RunQueuedThreadProcedures(this);
    if (!ADib) return;
    SoundManager->Check();
    RunKeyMacros();
    // The count is taken once: a copy that NewFrom inserts during the loop shifts the objects
    // above it, and the loop still visits only the positions counted here.
    const int count = FObjList.Count();
    for (int i = 0; i < count; ++i) {
        TXQObjBase* obj = FObjList.Items(i);
        if (!obj || !obj->FEnabled) continue;
        obj->Action(ADib);
        if (!obj->FActive) continue;
        obj->AutoAnimations();
        if (obj->macroOnAction) RunMacro(obj->macroOnAction.get(), obj, 7, true);
    }
    if (!FMoveObjects.empty()) RunPendingMoves();
    StartQueuedSounds();
}

void TXQScene::RemoveDeletedObjects()
{
    if (FDeleteds.empty()) {
        HasDeletedObjects = false;
        return;
    }
    // A marked object inside a marked container goes with the container, so that what is queued
    // against it never lands in a container that is being freed.
    std::vector<TXQObjBase*> inside;
    for (TXQObjBase* obj : FDeleteds)
        for (const TXQObjBase* g = obj->FGroup; g; g = g->FGroup)
            if (std::find(FDeleteds.begin(), FDeleteds.end(), g) != FDeleteds.end()) {
                inside.push_back(obj);
                break;
            }
    std::erase_if(FDeleteds, [&inside](TXQObjBase* obj) {
        return std::find(inside.begin(), inside.end(), obj) != inside.end();
    });
    // In the order of marking.
    while (!FDeleteds.empty()) {
        TXQObjBase* p = FDeleteds.front();
        FDeleteds.erase(FDeleteds.begin());
        RemoveObject(p);
    }
    HasDeletedObjects = true;
}

void TXQScene::InsertAddedObjects()
{
    std::vector<std::unique_ptr<TObjAddInfo>> queue;
    queue.swap(FAddedObjects);
    for (const auto& info : queue) {
        TXQObjBase* obj = info->newObject;
        if (!obj) continue;
        TXQObjBase* anchor = Resolve(info->posToAdd);
        if (anchor && anchor->FGroup && anchor->FGroup->ObjectList()) {
            TXQObjBase* group = anchor->FGroup;
            if (auto* kind = dynamic_cast<IXQGroupKind*>(group)) {
                kind->InsertObjectAt(anchor, obj);
            } else {
                TXQObjList* children = group->ObjectList();
                const int at = children->IndexOf(anchor);
                children->Insert(at < 0 ? children->Count() : at + 1, obj);
            }
            obj->FGroup = group;
            continue;
        }
        // An anchor that has left the list leaves the object on top rather than lost.
        const int at = anchor ? FObjList.IndexOf(anchor) : -1;
        if (at < 0)
            FObjList.Add(obj);
        else
            FObjList.Insert(at + 1, obj);
    }
}

void TXQScene::RunKeyMacros()
{
    if (NoKeyboardProcess) return;
    const TXQObjBase* focused = FocusedObj();
    const bool restricted = ThisIsSubScene
        || (focused && focused->GetObjectVisible() && focused->ControlKeysNeeded());
    for (int k = 1; k <= SceneKeyCount; ++k) {
        if (restricted && k != KeyEnter && k != KeyEscape) continue;
        const size_t i = size_t(k - 1);
        if (!FKeyBuffer[i] && KeyStates[i] && macroUpKeys[i]) RunMacro(macroUpKeys[i].get(), nullptr, 0, true);
        KeyStates[i] = FKeyBuffer[i];
        if (FKeyBuffer[i] && macroDownKeys[i]) RunMacro(macroDownKeys[i].get(), nullptr, 0, true);
    }
}

void TXQScene::RunPendingMoves()
{
    std::vector<std::unique_ptr<TObjMoveInfo>> moves;
    moves.swap(FMoveObjects);
    for (const auto& move : moves) {
        switch (move->omiPos) {
        case 0: BringToFront(Resolve(move->omiObj)); break;
        case 1: SendToBack(Resolve(move->omiObj)); break;
        case 2: MoveAbove(Resolve(move->omiObj), Resolve(move->omiOrigin)); break;
        case 3: MoveBelow(Resolve(move->omiObj), Resolve(move->omiOrigin)); break;
        default: break;
        }
    }
}

void TXQScene::StartQueuedSounds()
{
    // Last queued first; each start stops the owner's earlier sound of the same id.
    if (FSounds.Count() > 0) FSounds.PlayQueued();
}

// ---------------------------------------------------------------------------------------------
// Draw step

void TXQScene::DoDraw(TXQDibContext* ADib)
{
    if (FPaused || !ADib) return;
    TKeepFreedObjects keep(*this);
    ADib->BeginScene();
    const QRectF view(0, 0, FViewWidth, FViewHeight);
    // The draw macros may delete, move or reorder objects: the walk goes over the order the step
    // began with, skips objects that left and looks again after every script (see
    // core/ScriptPin.h). ADib is the player's or the zoom buffer, neither of which a script frees.
    const std::vector<TXQObjBase*> order(FObjList.begin(), FObjList.end());
    const uint32_t since = FObjectGeneration;
    const auto here = [&](const TXQObjBase* obj) { return !obj->FGroup && StillHere(obj, since); };
    for (TXQObjBase* obj : order) {
        if (!here(obj)) continue;
        const uint8_t style = obj->Style();
        // Groups and scroll boxes are drawn wherever they lie: their children may lie elsewhere.
        const bool drawn = obj->FEnabled
            && (obj->LocalRect().normalized().intersects(view) || style == ObjStyle::Group
                || style == ObjStyle::Scrollbox);
        if (!drawn) {
            if (style == ObjStyle::Draw)
                if (auto* picture = dynamic_cast<IXQDrawKind*>(obj)) picture->ReleaseResource();
            continue;
        }
        RunMacro(obj->macroOnBeforeDraw.get(), obj, 23, false);
        if (!here(obj)) continue;
        if (style != ObjStyle::External) {
            obj->Draw(ADib);
        } else if (obj->FEnabled && OnTask) {
            const auto* external = dynamic_cast<const IXQExternalKind*>(obj);
            OnTask(this, TAnimatorTask::atDraw, external ? external->NameID() : int16_t(0), obj);
        }
        if (!here(obj)) continue;
        if (obj->FContainer && obj->FShowHotrack && FHotContainer.Names(obj)) obj->DrawHottrack(ADib);
        RunMacro(obj->macroOnDraw.get(), obj, 14, false);
        if (!here(obj)) continue;
        if (FFocused.Names(obj) && FCaret->Owner() == obj) FCaret->Draw(ADib);
    }

    // The fade overlay: a fade in starts covered and ends uncovered, a fade out the other way;
    // after a fade out has ended, every step covers the view and runs OnFadeOut again.
    if (FFadeDelta > 0) {
        if (FCurrentFade != 100) {
            ADib->FillRect(view, FFadeColor, uint16_t(std::clamp(100 - FCurrentFade, 0, 100)));
            FCurrentFade = int16_t(std::min(100, FCurrentFade + FFadeDelta));
        }
    } else if (FFadeDelta < 0) {
        if (FCurrentFade >= 0) {
            ADib->FillRect(view, FFadeColor, uint16_t(std::clamp(100 - FCurrentFade, 0, 100)));
            FCurrentFade = int16_t(std::max(0, FCurrentFade + FFadeDelta));
        }
        if (FCurrentFade == 0) RunMacro(macroOnFadeOut.get(), nullptr, 33, true);
    }
    ADib->EndScene();
}

void TXQScene::DrawScene(TXQDibContext* ADib)
{
    if (!ADib) return;
    if (FZoom <= 1) {
        DoDraw(ADib);
        return;
    }
    TDibCanvas* buffer = BufferCanvas();
    TXQDibContext* context = buffer->Context();
    if (!context) return;
    context->Clear();
    DoDraw(context);
    const QRectF target = CalculateDrawRect();
    ADib->BeginScene();
    if (QPainter* painter = ADib->Canvas(); painter && painter->isActive())
        context->DrawStretchOn(*painter, float(target.x()), float(target.y()), float(target.width()),
                               float(target.height()), 1.0f);
    ADib->EndScene();
}

void TXQScene::FadeIn(int16_t Delta, TColor AColor)
{
    FFadeDelta = int16_t(std::min(std::abs(int(Delta)), 32767));
    FFadeColor = AColor;
    FCurrentFade = 0;
}

void TXQScene::FadeOut(int16_t Delta, TColor AColor)
{
    FFadeDelta = int16_t(-std::min(std::abs(int(Delta)), 32767));
    FFadeColor = AColor;
    FCurrentFade = 100;
}

// Held to MaxSceneZoom: the zoomed picture's side stays below 2^24, where a float still holds every
// whole pixel, so its rectangle and the mapped input points stay finite and exact.
void TXQScene::SetZoom(float Value) { FZoom = Value < 1 || std::isnan(Value) ? 1 : std::min(Value, MaxSceneZoom); }

QRectF TXQScene::CalculateDrawRect()
{
    const float vw = float(FViewWidth), vh = float(FViewHeight);
    if (!(FZoom > 1)) {
        FZoomOrg = QPointF();
        return QRectF(0, 0, vw, vh);
    }
    // A centre outside the view gives the same rectangle as the nearest point of the view once the
    // rectangle is moved to cover it; held there, no centre (not a number either) overflows.
    const auto inView = [](double C, float Side) { return C > 0 ? float(std::min(C, double(Side))) : 0.0f; };
    const float cx = inView(FZoomCenter.x(), vw), cy = inView(FZoomCenter.y(), vh);
    const float w = vw * FZoom, h = vh * FZoom;
    // The centre keeps its place on the screen.
    const float fx = vw > 0 ? cx / vw : 0.0f;
    const float fy = vh > 0 ? cy / vh : 0.0f;
    float left = cx - w * fx, top = cy - h * fy;
    // Then the picture is moved so that it covers the whole view.
    if (left > 0) left = 0;
    if (top > 0) top = 0;
    if (top + h < vh) top += vh - (top + h);
    if (left + w < vw) left += vw - (left + w);
    FZoomOrg = QPointF(left, top);
    return QRectF(left, top, w, h);
}

} // namespace pimoli
