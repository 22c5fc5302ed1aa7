// The scene's object factory (one table from type byte to a kind's constructors, filled by one
// explicit registration list) and the small interfaces through which the scene reaches the
// services of particular kinds; a kind that is not built simply is not there.
#pragma once

#include "core/GeneralTypes.h"
#include "scene/ObjBase.h"

#include <QIODevice>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

class TXQScene;
class TDibObject;
class TODFFile;
class TDibFont;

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
    using TCreator = std::unique_ptr<TXQObjBase> (*)();

    const char* ClassName = "";
    TReader Read = nullptr;
    TCopier Copy = nullptr;
    TCreator Create = nullptr; // a new object of the kind, as its constructor leaves it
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
    kind.Create = []() -> std::unique_ptr<TXQObjBase> { return std::make_unique<T>(); };
    return kind;
}

// The process-wide table. Registering a byte again replaces its kind; an entry without a reader
// is no kind. Filled on the main thread before scenes are read, then only read.
void RegisterSceneObjectKind(uint8_t AStyle, const TSceneObjectKind& AKind);
void UnregisterSceneObjectKind(uint8_t AStyle);
const TSceneObjectKind* FindSceneObjectKind(uint8_t AStyle);

// The formula functions that read list items (ITEMS, ITEMDATA), installed with the kinds.
void RegisterItemFormulaFunctions();

// The list that fills the table, naming every kind, lives above the kinds (kinds/KindList.h):
// the program, the runner, the tests and the fuzz targets run it at start.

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

// Sound players (type 45).
class IXQSoundPlayerKind {
public:
    virtual ~IXQSoundPlayerKind() = default;
    virtual void Stop() = 0;
    virtual void Close() = 0;
};

// Background objects: they draw with a pen and a canvas of their own, and the scene's pen
// commands given one draw on it instead of the scene canvas.
class IXQBackgroundKind {
public:
    virtual ~IXQBackgroundKind() = default;
    virtual void MoveTo(float X, float Y) = 0;
    virtual void LineTo(float X, float Y) = 0;
    virtual void BarTo(float X, float Y) = 0;
    virtual void ElippseTo(float X, float Y) = 0;
    virtual void SetGraphAttr(TColor AColor, int16_t AWidth) = 0;
    virtual void DrawObject(TXQObjBase* Obj, bool UseLocal) = 0;
    virtual void Clear() = 0;
};

// List boxes (type 39). Indexes are the list's; out of range gives an empty text, 0 or -1.
class IXQListBoxKind {
public:
    virtual ~IXQListBoxKind() = default;
    virtual void Clear() = 0;
    virtual void UpdateControl() = 0;
    virtual void AddItemData(const QString& AText, int AData) = 0;
    virtual void DeleteItem(int Index) = 0;
    virtual void Sort() = 0;
    virtual QString GetItemText(int Index) const = 0;
    virtual int GetItemDataIndex(int Index) const = 0;
    virtual int GetItemIconIndex(int Index) const = 0;
    virtual int GetItemTrailIconIndex(int Index) const = 0;
};

// String lists (type 63).
// Indexes are 0-based; out of range deletes nothing and reads an empty text or 0.
class IXQStringListKind {
public:
    virtual ~IXQStringListKind() = default;
    virtual int AddItem(const QString& AText, int AData) = 0; // the new item's index
    virtual void DeleteItem(int Index) = 0;
    virtual void Clear() = 0;
    virtual QString GetItemText(int Index) const = 0;
    virtual int GetItemData(int Index) const = 0;
};

// What the scene's Clear command empties in the kinds it does not otherwise address: a path
// mover's path, an exercise holder's exercises, a particle emitter's clones.
class IXQPathMoverKind {
public:
    virtual ~IXQPathMoverKind() = default;
    virtual void Clear() = 0;
};
class IXQHolderKind {
public:
    virtual ~IXQHolderKind() = default;
    virtual void Clear() = 0;
    // Adds an exercise built from a copy of the bytes of the scene's data buffer DataID, with
    // AHelpText: the added item, or none when DataID is no data buffer or holds no bytes. The
    // caller keeps the buffer.
    virtual TObject* AddExerciseFromID(int DataID, const QString& AHelpText) = 0;
};
class IXQParticleKind {
public:
    virtual ~IXQParticleKind() = default;
    virtual void ClearAll() = 0;
};

// Picture trackers: regions enabled by name, and the picture they track over.
class IXQTrackerKind {
public:
    virtual ~IXQTrackerKind() = default;
    virtual void EnableItem(const QString& AName, bool AEnabled) = 0;
    // Takes a copy of ADib (the caller keeps it) and refreshes the object.
    virtual void SetImage(const TDibObject* ADib) = 0;
};

// Database objects (type 38): the fields of the current record of their database file.
class IXQDatabaseKind {
public:
    virtual ~IXQDatabaseKind() = default;
    // The value kind read (2 number, 3 text, 5 logical), 0 when nothing was.
    virtual uint8_t GetField(const QString& AName, double& Value, QString& SValue) = 0;
    virtual void SetField(const QString& AName, double Value, const QString& SValue) = 0;
    virtual bool DatabaseActive() const = 0;     // the object's own active flag
    virtual bool ComponentOpen() const = 0;      // its database component is open
    virtual TODFFile* DatabaseFile() const = 0;  // none while closed
};

// Fields a desktop input method writes into: the text still being composed and the caret it
// stands at, in scene coordinates (before rotation and scale).
class IXQTextInputKind {
public:
    virtual ~IXQTextInputKind() = default;
    virtual void SetPreedit(const QString& Value) = 0;
    virtual QRect CaretRect() const = 0;
};

// The font of a text object (labels, type 30; text fields, 31), as the scene's text services
// draw and measure in it. A text field has no underline.
struct TObjectTextFont {
    QString Family;
    float Size = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    TColor Color = 0;
    bool UseDibFont = false;
    TDibFont* Font = nullptr; // the object's bitmap font; none until it has looked it up
};
class IXQTextFontKind {
public:
    virtual ~IXQTextFontKind() = default;
    virtual TObjectTextFont TextFont() const = 0;
};

// Bitmap-font providers (type 40): activating one loads its font.
struct TProviderFont {
    TDibFont* Font = nullptr;
    TColor FontColor = 0;
    bool Outline = false;
    TColor OutColor = 0;
    bool Shadow = false;
    TColor ShadColor = 0;
};
class IXQDibFontProviderKind {
public:
    virtual ~IXQDibFontProviderKind() = default;
    virtual void Activate() = 0;
    virtual TProviderFont ProviderFont() const = 0;
};

// External objects (type 255), drawn by the host: the identifier passed with OnTask.
class IXQExternalKind {
public:
    virtual ~IXQExternalKind() = default;
    virtual int16_t NameID() const = 0;
};

} // namespace pimoli
