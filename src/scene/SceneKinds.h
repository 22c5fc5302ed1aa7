// The scene's object factory (one table from type byte to a kind's constructors, filled by one
// explicit registration list) and the small interfaces through which the scene reaches the
// services of particular kinds; a kind that is not built simply is not there.
#pragma once

#include "scene/ObjBase.h"

#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

class TXQScene;
class TDibObject;

// Type bytes the scene itself tells apart.
namespace ObjStyle {
inline constexpr uint8_t Draw = 1;
inline constexpr uint8_t Scrollbar = 33;
inline constexpr uint8_t Dialog = 35;
inline constexpr uint8_t Group = 36;
inline constexpr uint8_t DibFont = 40;
inline constexpr uint8_t Scrollbox = 57;
inline constexpr uint8_t External = 255;
} // namespace ObjStyle

// One kind of scene object: its reading constructor (Create, then Read from the scene stream),
// its copy constructor (Create, then CopyFrom) and whether it receives the picture of its record's
// picture index when it is read.
struct TSceneObjectKind {
    // Ok is false when the stream ended inside the record; the object is then incomplete.
    using TReader = std::unique_ptr<TXQObjBase> (*)(TXQScene* AParent, TDibObject* ADib, QIODevice& f,
                                                    uint32_t Version, bool& Ok);
    using TCopier = std::unique_ptr<TXQObjBase> (*)(const TXQObjBase* AObj);

    const char* ClassName = "";
    TReader Read = nullptr;
    TCopier Copy = nullptr;
    bool ReceivesPicture = false;
};

// The kind entry of class T (default-constructible, derived from TXQObjBase).
template <class T> TSceneObjectKind SceneObjectKindOf(const char* AClassName, bool AReceivesPicture)
{
    TSceneObjectKind kind;
    kind.ClassName = AClassName;
    kind.ReceivesPicture = AReceivesPicture;
    kind.Read = [](TXQScene* AParent, TDibObject* ADib, QIODevice& f, uint32_t Version,
                   bool& Ok) -> std::unique_ptr<TXQObjBase> {
        auto obj = std::make_unique<T>();
        Ok = obj->Read(AParent, ADib, f, Version);
        return obj;
    };
    kind.Copy = [](const TXQObjBase* AObj) -> std::unique_ptr<TXQObjBase> {
        auto obj = std::make_unique<T>();
        obj->CopyFrom(AObj);
        return obj;
    };
    return kind;
}

// The process-wide table. Registering a byte again replaces its kind; an entry without a reader
// is no kind. Filled on the main thread before scenes are read, then only read.
void RegisterSceneObjectKind(uint8_t AStyle, const TSceneObjectKind& AKind);
void UnregisterSceneObjectKind(uint8_t AStyle);
const TSceneObjectKind* FindSceneObjectKind(uint8_t AStyle);

// The registration list: one call per kind module, in type-byte order. Runs once per process;
// every scene's constructor makes sure it has run.
void RegisterSceneObjectKinds();

// ---------------------------------------------------------------------------------------------
// Services of particular kinds. A kind implements the interface beside TXQObjBase; the scene asks
// for it with dynamic_cast and does nothing when an object does not have it.
// ---------------------------------------------------------------------------------------------

// Groups (type 36) and their descendants, scroll boxes among them. Their children are reached
// through TXQObjBase::ObjectList.
class IXQGroupKind {
public:
    virtual ~IXQGroupKind() = default;
    // Puts NewObj right after Child in the child list (at the end when Child is last) and makes
    // this group its group.
    virtual void InsertObjectAt(TXQObjBase* Child, TXQObjBase* NewObj) = 0;
    virtual void SoundRemoved(int Index) = 0;     // shifts the sound indexes of child dialogs
    virtual void ScaleObject(float AScale) = 0;   // scales every child's position and size
};

// Scroll boxes (type 57).
class IXQScrollboxKind {
public:
    virtual ~IXQScrollboxKind() = default;
    virtual void Scroll(int Delta) = 0;
};

// Dialogs (type 35): records that play sounds of the table in sequence.
class IXQDialogKind {
public:
    virtual ~IXQDialogKind() = default;
    virtual void Play(int AFrom, int ATo) = 0;
    virtual void SoundRemoved(int Index) = 0;
    virtual QString GetItemText(int i) const = 0;
    virtual int GetItemData(int i) const = 0;
};

// Scroll bars (type 33): the pictures of their thumb and buttons.
class IXQScrollbarKind {
public:
    virtual ~IXQScrollbarKind() = default;
    virtual void SetBoxButtonID(int Value) = 0;
    virtual void SetUpButtonID(int Value) = 0;
    virtual void SetDownButtonID(int Value) = 0;
    virtual void SetSmallStyle(bool Value) = 0;
};

// Picture objects (type 1): an auto-dying one outside the view hands its picture back.
class IXQDrawKind {
public:
    virtual ~IXQDrawKind() = default;
    virtual void ReleaseResource() = 0;
};

// Kinds that play frame ranges (sprites; posed sprites): the scene's PlayFrames and PlayFramesEx.
// A Start or Stop of 0 or less takes the kind's own default.
class IXQFramePlayKind {
public:
    virtual ~IXQFramePlayKind() = default;
    virtual void PlayFrames(int Start, int Stop) = 0;
    virtual void PlayFramesEx(int Start, int Stop) = 0;
};

// Kinds that move to a point by themselves (sprites, moving buttons; posed sprites): the scene's
// MoveTo. X and Y are content positions.
class IXQMoveToKind {
public:
    virtual ~IXQMoveToKind() = default;
    virtual void MoveTo(float X, float Y) = 0;
};

// Kinds that walk a path to a point (sprites, moving buttons; posed sprites, path movers): the
// scene's PathTo.
class IXQPathToKind {
public:
    virtual ~IXQPathToKind() = default;
    virtual void PathTo(float X, float Y) = 0;
};

// Kinds the scene's clear command empties (path movers).
class IXQClearKind {
public:
    virtual ~IXQClearKind() = default;
    virtual void Clear() = 0;
};

// Sound players (type 45).
class IXQSoundPlayerKind {
public:
    virtual ~IXQSoundPlayerKind() = default;
    virtual void Stop() = 0;
    virtual void Close() = 0;
};

// External objects (type 255), drawn by the host: the identifier passed with OnTask.
class IXQExternalKind {
public:
    virtual ~IXQExternalKind() = default;
    virtual int16_t NameID() const = 0;
};

} // namespace pimoli
