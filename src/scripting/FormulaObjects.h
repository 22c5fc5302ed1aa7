// The formula functions on scene objects, pictures, cursors, list icons, motion, exercises and
// property animations, and the argument helpers the scene-bound built-ins share.
#pragma once

#include "scripting/FormulaFunctions.h"

#include <memory>

namespace pimoli {

class TDibObject;
class TXQObjBase;
class TXQScene;

// Installs them once per process, before scenes run (every scene's constructor makes sure).
void RegisterObjectFormulaFunctions();
// The motion, exercise and animation group; RegisterObjectFormulaFunctions runs it.
void RegisterMotionFormulaFunctions();

// The scene a call runs in; none outside a scene.
TXQScene* FormulaSceneOf(const TFormulaCall& C);
// An object argument that is a scene object; none for any other value.
TXQObjBase* SceneObjectOf(const TFormulaValue& V);
// An object argument that is a script picture still holding its picture; none otherwise.
TDibObject* PictureOf(const TFormulaValue& V);
// Hands a new picture to the script: the scene's handle table owns it until FreeDib or until the
// table is emptied with the scene, so a picture nobody frees is not lost. Fills the object result
// (no object when there is no picture or no table) and gives kind 6.
uint8_t ScriptPictureResult(const TFormulaCall& C, std::unique_ptr<TDibObject> Dib, double& V, TObject*& Obj);

} // namespace pimoli
