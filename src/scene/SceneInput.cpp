// The scene's input routing: pointer, touch, wheel and key input offered to its objects from the
// top down, the pressed, capturing and hot objects, the scene keys and the scene's own input macros.
#include "scene/Scene.h"

#include "scene/Multitouch.h"
#include "scene/SceneKinds.h"

namespace pimoli {

namespace {

// Style bytes handed to RunMacro. The touch handlers pass the same press and move values as the
// mouse handlers, so a scene macro gets the same style for both.
constexpr uint8_t EventMouseDown = 35;
constexpr uint8_t EventMouseMove = 36;
constexpr uint8_t EventMouseUp = 37;
constexpr uint8_t EventKeyPressed = 61;
constexpr uint8_t EventGoBack = 62;
constexpr uint16_t KeyCodeEnter = 13;
constexpr uint16_t KeyCodeEscape = 27;

bool Takes(const TXQObjBase* Obj) { return Obj->Enabled() && Obj->Active(); }

// An object that reacts to hovering; groups never do (their children are the ones under the pointer).
bool HotCandidate(TXQObjBase* Obj)
{
    // The cast comes first, so a group is refused even when it is sensitive or floats on click.
    return !dynamic_cast<IXQGroupKind*>(Obj) && (Obj->Sensitive() || Obj->FloatWhenClick());
}

} // namespace

// Undoes the zoom: the origin is subtracted before dividing. With FZoom 2 and FZoomOrg (-100,
// -50), input (300, 150) becomes (200, 100). At a zoom of 1 or less the point passes through
// unchanged and the origin is ignored.
QPointF TXQScene::MapInputPoint(float X, float Y) const
{
    if (!(FZoom > 1)) return QPointF(X, Y);
    return QPointF((X - float(FZoomOrg.x())) / FZoom, (Y - float(FZoomOrg.y())) / FZoom);
}

void TXQScene::RunPointerMacro(TMacroList* List, QPointF Pt, uint8_t Style)
{
    // Returning before the assignments leaves the shared event values as they were when the scene
    // has no such macro.
    if (!List) return;
    FEventValue1 = Pt.x();
    FEventValue2 = Pt.y();
    RunMacro(List, nullptr, Style, false);
}

std::vector<TXQObjBase*> TXQScene::InputOrder() const
{
    return std::vector<TXQObjBase*>(FObjList.begin(), FObjList.end());
}

// The macros an object runs may make copies at once, move objects in the list or, through a
// waiting script, run whole frames that remove objects. The walk goes over the order the event
// started with; removed objects are kept in memory meanwhile (TKeepFreedObjects) and skipped.
bool TXQScene::StillHere(const TXQObjBase* Obj, uint32_t Since) const
{
    // Since must be read before the first handler runs. While the generation is unchanged the
    // lookup is skipped; after a change each object is looked up by ObjectAlive.
    return FObjectGeneration == Since || ObjectAlive(Obj);
}

// Resolves the object a touch pressed. It gives null if that object has since left the scene,
// belongs to another parent, or has become disabled or inactive, so later moves and the release no
// longer reach it.
TXQObjBase* TXQScene::InputObjectOf(const TObject* Control) const
{
    // Control may name an object that has left the scene since the press: look before touching it.
    if (!ObjectAlive(Control)) return nullptr;
    auto* obj = dynamic_cast<TXQObjBase*>(const_cast<TObject*>(Control));
    return obj && obj->Parent() == this && Takes(obj) ? obj : nullptr;
}

// The end of the list is the top, hence the reverse walk; the first object to accept the press
// ends it. If the accepting object is removed by its own handler the result is null, and callers
// treat the press as untaken and run the scene's press macro.
TXQObjBase* TXQScene::PressTopDown(QPointF Pt)
{
    const std::vector<TXQObjBase*> order = InputOrder();
    const uint32_t generation = FObjectGeneration;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        TXQObjBase* obj = *it;
        if (!StillHere(obj, generation) || !Takes(obj)) continue;
        if (obj->MouseDown(float(Pt.x()), float(Pt.y()))) return StillHere(obj, generation) ? obj : nullptr;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Pointer

bool TXQScene::MouseMove(float X, float Y)
{
    if (FPaused) return false;
    TKeepFreedObjects keep(*this);
    const QPointF pt = MapInputPoint(X, Y);
    const float x = float(pt.x()), y = float(pt.y());

    const uint32_t generation = FObjectGeneration;
    // A capturing object gets the move alone: no other object is asked and the scene's move macro
    // does not run.
    if (TXQObjBase* capture = CaptureMouseObj()) {
        const bool result = capture->MouseMove(x, y);
        // The check comes after the handler, which may have removed the object; otherwise
        // FHotObject would be left pointing at a removed one.
        if (StillHere(capture, generation) && HotCandidate(capture)) FHotObject = capture;
        return result;
    }

    FHotObject = nullptr;
    TXQObjBase* taker = nullptr;
    const std::vector<TXQObjBase*> order = InputOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        TXQObjBase* obj = *it;
        if (!StillHere(obj, generation)) continue;
        if (taker) {
            // Objects below the taker are told the pointer is not in them, so hover does not
            // linger on something covered.
            obj->SetMouseIn(false);
        } else if (Takes(obj) && obj->MouseMove(x, y)) {
            // Set even if the handler removed the object, because from here on taker is just
            // compared with null: the move still counts as taken.
            taker = obj;
            if (StillHere(obj, generation) && HotCandidate(obj)) FHotObject = obj;
        }
    }
    // Runs whether or not an object took the move, unlike the press macro, which needs an untaken
    // press.
    RunPointerMacro(macroOnMouseMove.get(), pt, EventMouseMove);
    return taker != nullptr;
}

bool TXQScene::MouseDown(float X, float Y)
{
    if (FPaused) return false;
    TKeepFreedObjects keep(*this);
    const QPointF pt = MapInputPoint(X, Y);
    TXQObjBase* taker = PressTopDown(pt);
    // An untaken press stores null, so the release can fall through to the scene's own macro.
    FMouseDownObj = taker;
    if (!taker) RunPointerMacro(macroOnMouseDown.get(), pt, EventMouseDown);
    return taker != nullptr;
}

void TXQScene::MouseUp(float X, float Y, TMouseGestureInfo* info)
{
    if (FPaused) return;
    TKeepFreedObjects keep(*this);
    const QPointF pt = MapInputPoint(X, Y);
    // Stored before the target's handler or the macro runs, so both find this release's gesture; a
    // release without one resets it to defaults.
    FLastGestureInfo = info ? *info : TMouseGestureInfo();
    TXQObjBase* capture = CaptureMouseObj();
    // The capturing object wins over the pressed one, and the scene macro runs when there is
    // neither.
    if (TXQObjBase* target = capture ? capture : MouseDownObj())
        target->MouseUp(float(pt.x()), float(pt.y()), info);
    else
        RunPointerMacro(macroOnMouseUp.get(), pt, EventMouseUp);
    // Cleared after the handler, which can therefore still see itself as pressed or capturing.
    FMouseDownObj = nullptr;
    FCaptureMouseObj = nullptr;
}

bool TXQScene::MouseWheel(int Delta, float X, float Y)
{
    if (FPaused) return false;
    TKeepFreedObjects keep(*this);
    const std::vector<TXQObjBase*> order = InputOrder();
    const uint32_t generation = FObjectGeneration;
    // Asks enabled objects without requiring Active, unlike presses and moves; the first to accept
    // ends the walk.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (StillHere(*it, generation) && (*it)->Enabled() && (*it)->MouseWheel(Delta, X, Y)) return true;
    return false;
}

bool TXQScene::DoubleClick(float X, float Y)
{
    if (FPaused) return false;
    TKeepFreedObjects keep(*this);
    const std::vector<TXQObjBase*> order = InputOrder();
    const uint32_t generation = FObjectGeneration;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (StillHere(*it, generation) && (*it)->Enabled() && (*it)->DoubleClick(X, Y)) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Touch

bool TXQScene::TouchDown(TXQTouchItem* item, const QPointF& Pt)
{
    if (FPaused) return false;
    TKeepFreedObjects keep(*this);
    const QPointF pt = MapInputPoint(float(Pt.x()), float(Pt.y()));
    TXQObjBase* taker = PressTopDown(pt);
    // The pressed object is kept per touch item, not in FMouseDownObj, so several fingers can each
    // hold their own object.
    if (item) item->Control = taker;
    if (!taker) RunPointerMacro(macroOnMouseDown.get(), pt, EventMouseDown);
    return taker != nullptr;
}

bool TXQScene::TouchMove(TXQTouchItem* item, const QPointF& Pt)
{
    if (FPaused) return false;
    TKeepFreedObjects keep(*this);
    const QPointF pt = MapInputPoint(float(Pt.x()), float(Pt.y()));
    bool result = false;
    // The move goes to the object this touch pressed, wherever the finger is now, and counts as
    // taken whatever its MouseMove returns.
    if (TXQObjBase* obj = item ? InputObjectOf(item->Control) : nullptr) {
        obj->MouseMove(float(pt.x()), float(pt.y()));
        result = true;
    }
    RunPointerMacro(macroOnMouseMove.get(), pt, EventMouseMove);
    return result;
}

bool TXQScene::TouchUp(TXQTouchItem* item, const QPointF& Pt, TMouseGestureInfo* info)
{
    if (FPaused) return false;
    TKeepFreedObjects keep(*this);
    const QPointF pt = MapInputPoint(float(Pt.x()), float(Pt.y()));
    // Recorded before the object is looked up, so the gesture is kept even when the touch holds
    // none.
    FLastGestureInfo = info ? *info : TMouseGestureInfo();
    TXQObjBase* obj = item ? InputObjectOf(item->Control) : nullptr;
    if (!obj) return false;
    obj->MouseUp(float(pt.x()), float(pt.y()), info);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Keys

bool TXQScene::KeyDown(uint16_t Key, Qt::KeyboardModifiers Shift)
{
    if (FPaused) return false;
    TKeepFreedObjects keep(*this);
    if (TXQObjBase* focused = FocusedObj(); focused && focused->GetObjectVisible()) focused->KeyDown(Key, Shift);
    // The focus may have moved during the object's handling.
    const TXQObjBase* focused = FocusedObj();
    // Tells the caller whether the focused object needs the key. Enter and Escape give false
    // although the object has already received them.
    return focused && focused->GetObjectVisible() && focused->KeyNeeded() && Key != KeyCodeEnter
        && Key != KeyCodeEscape;
}

bool TXQScene::KeyPress(QChar Key)
{
    if (FPaused) return false;
    TKeepFreedObjects keep(*this);
    if (TXQObjBase* focused = FocusedObj(); focused && focused->GetObjectVisible()) {
        focused->KeyPress(Key);
    } else if (macroOnKeyPressed) {
        // The macro gets the key as a UTF-16 code and as text: for "A", 65 and "A". It runs when
        // no visible object has the focus.
        FEventValue1 = Key.unicode();
        FEventString = QString(Key);
        RunMacro(macroOnKeyPressed.get(), nullptr, EventKeyPressed, false);
    }
    // Read again, since the handler or macro may have moved the focus; the answer is for the
    // object focused now.
    const TXQObjBase* focused = FocusedObj();
    return focused && focused->GetObjectVisible() && focused->KeyNeeded();
}

void TXQScene::PerformKeyEvent(int KeyID, bool ADowned)
{
    if (FPaused || KeyID < 1 || KeyID > SceneKeyCount) return;
    TKeepFreedObjects keep(*this);
    // Scene keys count from 1 and the macro arrays from 0: key 1 uses entry 0. The range check
    // above keeps the index valid.
    const size_t i = size_t(KeyID - 1);
    RunMacro(ADowned ? macroDownKeys[i].get() : macroUpKeys[i].get(), nullptr, 0, true);
}

void TXQScene::GoBack()
{
    if (FPaused) return;
    TKeepFreedObjects keep(*this);
    RunMacro(macroOnGoBack.get(), nullptr, EventGoBack, false);
}

void TXQScene::SetKeyState(int KeyID, bool ADowned)
{
    // Not held back by a pause, so key changes are recorded meanwhile; IDs out of range are
    // ignored.
    if (KeyID >= 1 && KeyID <= SceneKeyCount) FKeyBuffer[size_t(KeyID - 1)] = ADowned;
}

bool TXQScene::KeyBuffer(int KeyID) const
{
    return KeyID >= 1 && KeyID <= SceneKeyCount && FKeyBuffer[size_t(KeyID - 1)];
}

bool TXQScene::KeyState(int KeyID) const
{
    // Reads KeyStates, a separate array from the FKeyBuffer that SetKeyState writes, so the two
    // queries can differ for one key.
    return KeyID >= 1 && KeyID <= SceneKeyCount && KeyStates[size_t(KeyID - 1)];
}

} // namespace pimoli
