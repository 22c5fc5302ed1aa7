// The external object (module Talvo.External, scene type 255): an area whose look and pointer
// handling belong to whoever hosts the scene. The scene, groups and scroll boxes hand its drawing
// to the scene's OnTask event; its pointer events go to the scene's OnMouseEvent, each with the
// object's identifier. Without those handlers it shows nothing and takes no pointer event.
#pragma once

#include "scene/ObjBase.h"
#include "scene/SceneKinds.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

// Property text, after the base lines:
//   key      value     read when not well-formed
//   NameID   decimal   0 (the low 16 bits are kept)
// Nothing is appended after the base record; no script properties of its own.
//
// Host protocol: a move reports mtOver when the pointer comes inside, mtMove while it stays
// inside, mtLeave when it leaves, nothing while it stays outside; a press inside reports mtDown,
// every release mtUp. The host's Processed answer is the operation's result.
class TXQObjExternal : public TXQObjBase, public IXQExternalKind {
public:
    static constexpr uint8_t ExternalStyle = 255;

    TXQObjExternal(); // Create: no picture, not hovered, clicks ignored by the base handling

    int16_t Identifier() const { return FNameID; }
    void SetIdentifier(int16_t Value) { FNameID = Value; }
    int16_t NameID() const override { return FNameID; }

    // ---- overrides ----
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool MouseMove(float X, float Y) override;
    bool MouseDown(float X, float Y) override;
    bool MouseUp(float X, float Y, TMouseGestureInfo* info) override;

private:
    // The host's answer to one pointer event; false when nobody hosts the scene.
    bool AskHost(TMouseTask Task);

    int16_t FNameID = 0;
};

void RegisterExternalObject();

} // namespace pimoli
