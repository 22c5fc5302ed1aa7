// The scene's frame and move operations: handed to the kinds that play frame ranges and move.
#include "scene/Scene.h"

#include "scene/SceneKinds.h"

namespace pimoli {

// Passes frame playback and movement to whichever interface the given object implements, found by
// dynamic_cast; a null or unsuitable object is left alone. Frame ranges go to a frame player first
// and otherwise to a dialog. MoveTo and PathTo also set the scene's pen position.
void TXQScene::PlayFrames(TXQObjBase* Obj, int Start, int Stop)
{
    if (auto* player = dynamic_cast<IXQFramePlayKind*>(Obj))
        player->PlayFrames(Start, Stop);
    else if (auto* dialog = dynamic_cast<IXQDialogKind*>(Obj))
        dialog->Play(Start, Stop);
}

void TXQScene::PlayFramesEx(TXQObjBase* Obj, int Start, int Stop)
{
    if (auto* player = dynamic_cast<IXQFramePlayKind*>(Obj))
        player->PlayFramesEx(Start, Stop);
    else if (auto* dialog = dynamic_cast<IXQDialogKind*>(Obj))
        dialog->Play(Start, Stop);
}

void TXQScene::MoveTo(TXQObjBase* Obj, float X, float Y)
{
    if (auto* mover = dynamic_cast<IXQMoveToKind*>(Obj)) mover->MoveTo(X, Y);
    // The pen moves even without a mover, so MoveTo with a null object sets where the next LineTo
    // starts.
    GraphX = X;
    GraphY = Y;
}

void TXQScene::PathTo(TXQObjBase* Obj, float X, float Y)
{
    if (auto* mover = dynamic_cast<IXQPathToKind*>(Obj)) mover->PathTo(X, Y);
    GraphX = X;
    GraphY = Y;
}

void TXQScene::executeClear(TXQObjBase* Obj)
{
    if (auto* kind = dynamic_cast<IXQClearKind*>(Obj)) kind->Clear();
}

} // namespace pimoli
