// The scene (module Talvo.Scene): one interactive page. It owns its objects in drawing order, the
// picture library and sound table, its macros, procedures and variables, a canvas, a caret, a
// sound manager and a script handle table; it loads and saves its file, runs the per-frame logic
// and draw steps, and talks to its player and host through events.
#pragma once

#include "canvas/DibCanvas.h"
#include "scene/Caret.h"
#include "scene/DibEntry.h"
#include "scene/SceneLibraryHost.h"
#include "scene/SoundEntry.h"
#include "scene/SoundManager.h"
#include "scene/Cursor.h"
#include "scene/ObjBase.h"
#include "scene/ObjManager.h"
#include "scene/ObjRef.h"
#include "scene/Types.h"
#include "scripting/Macros.h"
#include "scripting/Variables.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QWidget;

namespace pimoli {

class TDibObject;
class TDibFont;
class TODFFile;
class TDataStringList;
class TDEXImage;
class TXQDibContext;
class TXQTouchItem;

enum class TAnimatorState : uint8_t { anisOK, anisFreeObjs };

// What a scene sees of its player.
class TXQPlayerAbstract : public TObject {
public:
    QWidget* Viewer() const { return FViewer; }
    void SetViewer(QWidget* Value) { FViewer = Value; }
    // Runs frames and platform messages while a script waits; nothing here.
    virtual void ProcessLoop() {}

protected:
    QWidget* FViewer = nullptr; // the visual control that shows the player; not owned
};

// A pending z-order change: 0 to the top, 1 to the bottom, 2 one place up, 3 one place down.
// Its objects are resolved when the move runs.
class TObjMoveInfo : public TObject {
public:
    uint8_t omiPos = 0;
    TXQObjRef<TXQObjBase> omiObj;
    TXQObjRef<TXQObjBase> omiOrigin;
};

// A pending insertion right above posToAdd (on top when none or gone). The scene owns newObject
// until it is placed; posToAdd is resolved when it is.
class TObjAddInfo : public TObject {
public:
    TXQObjBase* newObject = nullptr;
    TXQObjRef<TXQObjBase> posToAdd;
};

// Raised right before the scene runs a macro list of its own or of an object's frame (the logic
// step's key and action macros, the draw macros, init, close, resize, fade-out, app): for tracing
// and editors' debuggers.
using TXQSceneMacroEvent = std::function<void(TObject* Sender, TMacroList* List, TXQObjBase* Obj, uint8_t Style)>;

// Why the last SaveToFile or SaveToStream refused to write.
enum class TSceneSaveError : uint8_t {
    None,
    ImportListTooLong, // more than 79 characters do not fit the 160-byte field
    NotesTooLarge,     // more than 65,535 bytes do not fit the 16-bit size
    TooManyMacros,     // more lists and procedures than the 16-bit count holds
    TooManyObjects,    // more objects than an object-only stream's 16-bit count holds
    MacroTooLong,      // a macro or procedure text longer than its 16-bit length field holds
    EntryDataMissing,  // a picture or sound whose bytes cannot be read from the scene file
    ObjectRefused,     // an object whose record does not fit its length fields
    WriteFailed,       // the file could not be made or the device took fewer bytes
};

// Scene file (".gmf"; little-endian, packed, read strictly in order):
//   offset  size         field
//   0       41           "Sarvelinokta Animation", NUL, zero padding
//   41      4            version: $00090000, or $00080000 (whose header is only its first 28 bytes)
//   45      152          header:
//             +0   4       object count (signed)
//             +4   4       picture count (signed)
//             +8   4       sound count (signed)
//             +12  4       macro block entries (16 bits, zero-extended)
//             +16  4       magic 2008
//             +20  1       EnableSizeX          +21  1  EnableSizeY
//             +22  2       notes size N         +24  2  import size I (160 or 0)
//             +26  2       DisableAutoDrawing   +28  102 zero
//             +130 2       picture save quality (written, not read)
//             +132 20      zero
//   197     N            notes: opaque bytes, written back unchanged
//   ..      I            import list: UTF-16 ";"-separated scene names, a zero, zeros to I bytes
//   ..      16           scene width, scene height, view width, view height (signed)
//   ..      ..           the picture entries (TDibEntry), then the sound entries (TSoundEntry)
//   ..      ..           macro block (ObjectPositionInFile points here): per entry a code byte,
//                        then for 1..10 key-down, 11..20 key-up, 30..39, 61, 62 scene macros a
//                        macro text (TMacroList::Write), for 254 a procedure (TProcedureInfo)
//   ..      ..           objects: per object a signed 16-bit picture index, the type byte and
//                        the record of the kind the byte names (no length is stored)
// The largest zoom factor: a view of the largest picture side zoomed by it is 2^24 pixels wide.
inline constexpr float MaxSceneZoom = 4096;
// NewFrom copies only while the scene holds fewer than MaxCopiedSceneObjects objects (its own
// and those of every group and scroll box in it), and while the objects of the list the copy
// joins cover at most MaxCopiedListArea together with it (64 screens of 1024 x 768): copies that
// copy themselves (NewFrom THIS in a step macro) would otherwise double the scene, with its
// surfaces, its drawing and its name look-ups, every frame.
inline constexpr int MaxCopiedSceneObjects = 1024;
inline constexpr double MaxCopiedListArea = 64.0 * 1024 * 768;

class TXQScene : public TObject, public TSceneLibraryHost {
public:
    static constexpr uint32_t SceneVersion8 = 0x00080000;
    static constexpr uint32_t SceneVersion9 = 0x00090000;
    static constexpr int SceneKeyCount = 10;
    static constexpr int ImportFieldSize = 160;
    static constexpr int MaxImportChars = ImportFieldSize / 2 - 1;

    explicit TXQScene(TCanvasQuality AQuality = TCanvasQuality::HighQuality);
    ~TXQScene() override;
    TXQScene(const TXQScene&) = delete;
    TXQScene& operator=(const TXQScene&) = delete;

    // ---- lifecycle ----
    void Empty();       // frees the content; the file stays open
    void CloseScene();  // Empty, closes the file, forgets its names
    void ResetSceneState();
    void BeforePlay();
    void EndPlay();
    bool Playing() const { return FPlaying; }
    void SetPlaying(bool Value); // stopping play stops every sound of the scene
    bool Paused() const { return FPaused; }
    void SetPaused(bool Value);  // a change pauses or resumes the sound manager
    // The sound manager and every top-level object; the paused flag stays.
    void Pause();
    void Resume();
    bool SceneReady() const { return FSceneReady; }
    TAnimatorState ControlState() const { return FControlState; }
    TXQPlayerAbstract* Player() const { return FPlayer; }
    void SetPlayer(TXQPlayerAbstract* Value) { FPlayer = Value; }

    // ---- objects ----
    TXQObjList* ObjectList() { return &FObjList; }
    const TXQObjList* ObjectList() const { return &FObjList; }
    int ObjectCount() const { return FObjList.Count(); }
    TXQObjBase* GetObject(int Index) const { return FObjList.Items(Index); }
    bool GetEnable(int Index) const;
    void SetEnable(int Index, bool Value);
    // While the scene plays the object waits in the insertion queue for the next logic step;
    // otherwise it goes on top at once. The scene takes the object over either way.
    void AddObject(TXQObjBase* Obj);
    void AddObject(std::unique_ptr<TXQObjBase> Obj) { AddObject(Obj.release()); }
    // Always queued, to go right above obj (on top when obj is none).
    void InsertObjectAbove(TXQObjBase* obj, TXQObjBase* newObj);
    // Marks p for removal at the next logic step (clearing the focus at once when p has it).
    void DeleteThis(TXQObjBase* p);
    void PrepareMove(uint8_t APos, TXQObjBase* Obj0, TXQObjBase* Obj1);
    const std::vector<TXQObjBase*>& Deleteds() const { return FDeleteds; }
    const std::vector<std::unique_ptr<TObjAddInfo>>& AddedObjects() const { return FAddedObjects; }
    const std::vector<std::unique_ptr<TObjMoveInfo>>& MoveObjects() const { return FMoveObjects; }
    // Counts the objects the scene has freed (or let go of); bound references compare it.
    uint32_t ObjectGeneration() const { return FObjectGeneration; }
    // Obj is in the object tree of this scene (top level or inside a container) or waits to be
    // inserted.
    bool ObjectAlive(const TObject* Obj) const;
    // The object Ref names while it is alive in this scene (as ObjectAlive says), else none and
    // Ref is cleared. Every reference to a scene object kept across frames or calls is resolved
    // here at each use. One found by this scene at the current generation needs no search.
    template <class T>
    T* Resolve(const TXQObjRef<T>& Ref) const
    {
        if (!Ref.FRef.IsSet()) return nullptr;
        if (Ref.FFoundBy == this && Ref.FGeneration == FObjectGeneration)
            return Ref.FRef.Get([](const T*) { return true; });
        T* obj = Ref.FRef.Get([this](const T* o) { return ObjectAlive(o); });
        Ref.FFoundBy = obj ? this : nullptr;
        Ref.FGeneration = FObjectGeneration;
        return obj;
    }

    // The first top-level object (bottom first) that answers ObjOfName: the name ignoring case,
    // objects marked for deletion skipped, containers searching their children.
    TXQObjBase* GetObjectName(const QString& AName) const;
    TXQObjBase* ObjectByName(const QString& AName) const { return GetObjectName(AName); }
    bool ObjectNameExists(const QString& AName) const;
    // Names that contain AName or are contained in it, ignoring case, sorted; data = type byte.
    std::unique_ptr<TDataStringList> GetListOfObjectNames(const QString& AName) const;
    // The base of AName (up to its first "_") followed by "_" and the first free number of at
    // least two digits.
    QString GetDuplicateName(const QString& AName) const;
    // The object under Obj in its list that accepts it and overlaps it most (nearest on a tie).
    TXQObjBase* SearchObjBelow(TXQObjBase* Obj) const;

    // A copy of Obj by the kind its type byte names, in no list; none for none or an unknown kind.
    std::unique_ptr<TXQObjBase> CreateNewFrom(const TXQObjBase* Obj) const;
    // A copy placed at once right above Obj (also while the scene plays), initialised and made
    // CurrentObj; none when no copy could be made.
    TXQObjBase* NewFrom(TXQObjBase* Obj);

    // The frame and move operations of the kinds that have them (IXQFramePlayKind, IXQMoveToKind,
    // IXQPathToKind; a dialog plays its sounds); nothing for other objects or none. MoveTo and
    // PathTo move the drawing pen to (X, Y) in every case.
    void PlayFrames(TXQObjBase* Obj, int Start, int Stop);
    void PlayFramesEx(TXQObjBase* Obj, int Start, int Stop);
    void MoveTo(TXQObjBase* Obj, float X, float Y);
    void PathTo(TXQObjBase* Obj, float X, float Y);

    // The scene pen (GraphX, GraphY, GraphColor, GraphWidth, GraphOpacity): a background object
    // given as Obj draws on itself, anything else (or none) on the scene canvas; a command with
    // a point leaves the pen there.
    void LineTo(TXQObjBase* Obj, float X, float Y);
    void BarTo(TXQObjBase* Obj, float X, float Y);
    void EllipseTo(TXQObjBase* Obj, float X, float Y); // only a background draws an ellipse
    void DrawObjectOn(TXQObjBase* Obj, TXQObjBase* DrawObj, bool UseLocal);
    void SetGraphAttr(TXQObjBase* Obj, TColor AColor, int16_t AWidth); // width at least 1
    void SetGraphOpacity(TXQObjBase* Obj, int16_t AMerge);
    void DrawDibItem(int ID); // picture entry ID at the pen, opaque

    // Items of list objects (dialogs, list boxes, string lists) and the item commands; other
    // kinds give an empty text, 0 or -1 and take nothing.
    QString GetItemText(TXQObjBase* Obj, int Idx) const;
    int GetItemData(TXQObjBase* Obj, int Idx) const;
    int GetItemIcon(TXQObjBase* Obj, int Idx) const;
    int GetItemTrailIcon(TXQObjBase* Obj, int Idx) const;
    void executeClear(TXQObjBase* Obj);
    void executeDeleteItem(TXQObjBase* Obj, int Index);
    void executeAddItem(TXQObjBase* Obj, const QString& AText, int AData);
    void executeSort(TXQObjBase* Obj);
    void executeEnableItem(TXQObjBase* Obj, const QString& ItemName, bool AEnabled);

    // Text in the font of a label, a text field or a bitmap-font provider, on the scene canvas;
    // other objects draw nothing and measure 0. VYTextOut always gives 0.
    int VYTextOut(TXQObjBase* Obj, int X, int Y, const QString& AText);
    int VYTextWidth(TXQObjBase* Obj, const QString& AText);
    int VYTextHeight(TXQObjBase* Obj, const QString& AText);
    // " " + st + " " drawn in the object's font and AColor into a new picture of its measured
    // size (the caller owns it); none for none.
    std::unique_ptr<TDibObject> CreateDibFromText(TXQObjBase* Obj, const QString& st, TColor AColor);

    // Fields and records of database objects; nothing (kind 0) for other objects.
    uint8_t GetODFFieldInfo(TObject* Obj, const QString& AName, double& Value, QString& SValue) const;
    void SetODFFieldInfo(TObject* Obj, const QString& AName, double IValue, const QString& SValue);
    void executeAppendBlank(TXQObjBase* Obj);
    void executeInsertBlank(TXQObjBase* Obj);
    void executeFlush(TXQObjBase* Obj);

    // Scales positions and sizes of the objects (groups scale their children and keep their
    // own), the pictures and the scene and view sizes.
    void ScaleScene(float AScale);

    // Immediate z-order changes within the first object's list (its group's when it has one);
    // nothing in design mode or without a first object.
    void BringToFront(TXQObjBase* Obj);
    void SendToBack(TXQObjBase* Obj);
    void MoveAbove(TXQObjBase* Obj1, TXQObjBase* Obj2);
    void MoveBelow(TXQObjBase* Obj1, TXQObjBase* Obj2);

    // Rebuilds every object's list of linked children from the parent names.
    void ResetParents();
    // Clears every reference the scene and its objects hold to Obj (focus, hot and capturing
    // objects, the caret's owner, the current, event and global objects, collide partners, linked
    // children and object tags), before Obj is freed.
    void ForgetObject(const TXQObjBase* Obj);
    // The scene's own values that may hold any object (globals, results, tags, stores) let it go.
    void ForgetValue(const TObject* Obj);
    // Every object of the lists and the insertion queue, containers' children included.
    void ForEachObjectInTree(const std::function<void(TXQObjBase*)>& Fn);
    void ChangePosition(QPointF Pt); // every top-level object shifts unless locked
    void DibFontChanged();           // every object but the font providers looks its font up again
    void ClearAllMacros();
    void FreeMacros();
    void ResetMacroLists(); // the key and named scene macro lists, not the procedures

    // While one of these lives, objects that leave the scene are kept (unreachable, every
    // reference cleared) until the last one ends: code of an object may still be running below.
    // The logic and draw steps hold one; so may callers that run object code which can wait
    // through the player's ProcessLoop.
    class TKeepFreedObjects {
    public:
        explicit TKeepFreedObjects(TXQScene& AScene);
        ~TKeepFreedObjects();
        TKeepFreedObjects(const TKeepFreedObjects&) = delete;
        TKeepFreedObjects& operator=(const TKeepFreedObjects&) = delete;

    private:
        TXQScene& FScene;
    };

    // ---- focus, caret, cursor ----
    TXQObjBase* FocusedObj() const { return Resolve(FFocused); }
    // The focus goes to Obj when it is active and visible (it then owns the caret, coloured by its
    // script property 207), else to nobody; OnSetFocus is raised in every case.
    void SetFocus(TXQObjBase* Obj);
    TDibCaret* Caret() const { return FCaret.get(); }
    void SetCaretPos(int X, int Y); // while an object has the focus
    TXQObjBase* HotObject() const { return Resolve(FHotObject); }
    void SetHotObject(TXQObjBase* Value) { FHotObject = Value; }
    TXQObjBase* HotContainer() const { return Resolve(FHotContainer); }
    void SetHotContainer(TXQObjBase* Value) { FHotContainer = Value; }
    TXQObjBase* CaptureMouseObj() const { return Resolve(FCaptureMouseObj); }
    void SetCaptureMouseObj(TXQObjBase* Value) { FCaptureMouseObj = Value; }
    TXQObjBase* MouseDownObj() const { return Resolve(FMouseDownObj); }
    void SetMouseDownObj(TXQObjBase* Value) { FMouseDownObj = Value; }
    const TMouseGestureInfo& LastGestureInfo() const { return FLastGestureInfo; }
    void SetLastGestureInfo(const TMouseGestureInfo& Value) { FLastGestureInfo = Value; }

    // ---- event values ----
    double EventValue1() const { return FEventValue1; }
    void SetEventValue1(double Value) { FEventValue1 = Value; }
    double EventValue2() const { return FEventValue2; }
    void SetEventValue2(double Value) { FEventValue2 = Value; }
    double EventValue3() const { return FEventValue3; }
    void SetEventValue3(double Value) { FEventValue3 = Value; }
    const QString& EventString() const { return FEventString; }
    void SetEventString(const QString& Value) { FEventString = Value; }

    // ---- input ----
    // Points arrive divided by the scene scale; a zoomed scene maps them into its own picture
    // first (wheel and double click excepted). Objects are offered the input from the top down.
    // A paused scene takes nothing, returns false and runs no macro. The results say whether an
    // object took the action.
    bool MouseMove(float X, float Y);
    bool MouseDown(float X, float Y);
    // To the capturing object, else the pressed one, else the OnMouseUp macro; then neither is
    // kept. info may be none.
    void MouseUp(float X, float Y, TMouseGestureInfo* info);
    bool MouseWheel(int Delta, float X, float Y);
    bool DoubleClick(float X, float Y);
    // Touch-manager input; item's Control remembers the object that took its press.
    bool TouchDown(TXQTouchItem* item, const QPointF& Pt);
    bool TouchMove(TXQTouchItem* item, const QPointF& Pt);
    bool TouchUp(TXQTouchItem* item, const QPointF& Pt, TMouseGestureInfo* info);
    // True when a visible focused object that needs keys consumes Key (never Enter or Escape).
    bool KeyDown(uint16_t Key, Qt::KeyboardModifiers Shift);
    // To a visible focused object, else to the OnKeyPressed macro.
    bool KeyPress(QChar Key);
    // Runs the down or up macro of scene key KeyID at once.
    void PerformKeyEvent(int KeyID, bool ADowned);
    void GoBack(); // the OnGoBack macro

    // ---- scene keys 1 Left .. 10 Alt ----
    // The held state the next logic step reads. Kept while paused too, so that a key let go
    // during a pause is not held for ever after.
    void SetKeyState(int KeyID, bool ADowned);
    bool KeyBuffer(int KeyID) const;
    bool KeyState(int KeyID) const;           // as the last logic step saw it

    // ---- size, view, scroll, canvas ----
    float PositionX() const { return FXPos; }
    float PositionY() const { return FYPos; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int ViewWidth() const { return FViewWidth; }
    int ViewHeight() const { return FViewHeight; }
    const QRect& VisibleBounds() const { return FVisibleBounds; }
    bool EnableSizeX() const { return FEnableSizeX; }
    void SetEnableSizeX(bool Value) { FEnableSizeX = Value; }
    bool EnableSizeY() const { return FEnableSizeY; }
    void SetEnableSizeY(bool Value) { FEnableSizeY = Value; }
    void SetDibAttr(int w, int h); // scene size; scroll position back to (0, 0)
    // When (w, h) is not the canvas size: view size, visible bounds and canvas follow, then the
    // OnResize macro runs.
    void SetViewTo(int w, int h);
    // View size and visible bounds (0, 0, w, h) alone: no canvas change, no macro.
    void SetViewSize(int w, int h);
    void ResetVisibleBounding(const QRect& R); // then the OnResize macro runs
    // Store the position and shift every top-level object by the change along that axis; a value
    // above 0 or below -(scene size - view size) is stored as 0.
    void SetPositionX(float Value);
    void SetPositionY(float Value);
    // Stores the scroll position without moving any object (the scene's scrolling shifts them).
    void SetScrollPosition(float X, float Y)
    {
        FXPos = X;
        FYPos = Y;
    }
    // Scrolls the scene by (Dx, Dy) within its size (or a scroll box by round(Dx)); objects shift
    // by the change, OnScroll runs with it, the cursor is reset.
    void Scroll(TXQObjBase* AObj, float Dx, float Dy);
    void ScrollTo(TXQObjBase* AObj, float X, float Y);
    TDibCanvas* Canvas() const { return FCanvas.get(); }
    // The zoom buffer, made on first use and kept at the scene canvas's size.
    TDibCanvas* BufferCanvas();
    // The scene canvas draws into Ani's picture from now on.
    void WorkWith(TXQScene* Ani);

    // ---- zoom and fade ----
    float Zoom() const { return FZoom; }
    void SetZoom(float Value); // 1 .. MaxSceneZoom
    QPointF ZoomCenter() const { return FZoomCenter; }
    void SetZoomCenter(QPointF Value) { FZoomCenter = Value; }
    QPointF ZoomOrigin() const { return FZoomOrg; }
    // Where the zoomed scene picture goes in view coordinates; also sets ZoomOrigin.
    QRectF CalculateDrawRect();
    void FadeIn(int16_t Delta, TColor AColor);
    void FadeOut(int16_t Delta, TColor AColor);
    int16_t FadeDelta() const { return FFadeDelta; }
    int16_t CurrentFade() const { return FCurrentFade; }
    TColor FadeColor() const { return FFadeColor; }

    // ---- the frame ----
    // One logic step. With ADib none only the removals and insertions are carried out.
    void DoAction(TXQDibContext* ADib);
    // One draw step into ADib: the objects that meet the view, then the fade overlay.
    void DoDraw(TXQDibContext* ADib);
    // The draw step as the player makes it: a zoomed scene is drawn into its buffer canvas and
    // stretched into CalculateDrawRect on ADib; otherwise DoDraw(ADib).
    void DrawScene(TXQDibContext* ADib);

    // ---- the scene file ----
    bool LoadFromFile(const QString& Filename);
    bool LoadFromStream(QIODevice& f);
    // Writes the scene (version 9) in place of Filename; nothing is written, and the old file
    // stays, when the scene does not fit the format or an entry's data cannot be had.
    bool SaveToFile(const QString& Filename);
    // The same form into f, version SceneVersion9 or SceneVersion8 (its 28-byte header).
    bool SaveToStream(QIODevice& f, uint32_t Version = SceneVersion9);
    TSceneSaveError SaveError() const { return FSaveError; }
    bool ImportFromFile(const QString& Filename);
    // One object record: picture index, type byte, the record of that kind. None for a type byte
    // no kind has (nothing of the record is read) or a record cut short.
    std::unique_ptr<TXQObjBase> ReadAnObject(QIODevice& f, uint32_t Version, int Idx);
    // The last ReadAnObject met a type byte no kind has, at its own record or inside a container's
    // children: nothing after it can be found, so the section being read ends there.
    bool ForeignRecordMet() const { return FLastRecordRead == TRecordRead::UnknownKind; }
    bool SaveObjectsTo(QIODevice& f);
    bool LoadObjectsFrom(QIODevice& f);
    bool SaveProcsToStream(QIODevice& f);
    void LoadProcsFromStream(QIODevice& f);
    TXQObjBase* ImportObject(const QString& AFile);
    TXQObjBase* ImportObjectFromStream(QIODevice* f);
    // The open scene file, opened again on demand; none when that fails.
    QIODevice* FileHandle();
    int64_t ObjectPositionInFile() const { return FObjectPositionInFile; }
    // Offsets applied while a scene is imported (the dialog reader adds the sound offset).
    int OffsetDibID() const { return FOffsetDibID; }
    int OffsetSoundID() const { return FOffsetSoundID; }
    const QByteArray& Notes() const { return FNotes; }
    void SetNotes(const QByteArray& Value) { FNotes = Value; }
    int MacroBlockCount() const; // present scene lists plus procedures

    // ---- picture library ----
    int DibCount() const { return int(FDibEntries.size()); }
    const std::vector<std::unique_ptr<TDibEntry>>& DibEntries() const { return FDibEntries; }
    TDibEntry* GetDibEntry(int Index) const;
    // The entry's picture, read again from the scene file when it is not in memory.
    TDibObject* GetDib(int Index);
    TDibObject* Reload(int AID) { return GetDib(AID); }
    int AddDib(std::unique_ptr<TDibObject> Dib, const QString& AName); // the new index
    int InsertDib(std::unique_ptr<TDibObject> Dib, int AtIndex);       // AtIndex either way
    int AddDibEntry(std::unique_ptr<TDibEntry> Entry);                 // a prepared entry
    void RemoveDib(int Index);
    void RevalidatePictures();
    void AssignDibToObject(TXQObjBase* AObj, int AID);
    void UpdateDibEntry(int AID, TDibObject* ADib);
    void ReplaceDibEntry(int AID, std::unique_ptr<TDibObject> ADib);
    // The picture in memo field AField of the file's current record replaces entry AID's as in
    // ReplaceDibEntry: 1; 0 for no file, an index out of range or a memo without a picture.
    int LoadDibMemoToEntry(const TODFFile* AODF, const QString& AField, int AID);
    // Unloads picture Index when it loads when used and no other visible object shows it.
    void TryRemoveDib(int Index, TXQObjBase* Obj);
    bool PictureInUse(int Index, const TXQObjBase* Obj) const;
    void UnloadPicture(int Index);
    QString DibName(int Index) const;
    void Clean(); // objects let go of their pictures, entries free theirs unless replaced
    bool CheckImageNames() const;

    // ---- sound table and sounds ----
    int SoundCount() const { return int(FSoundEntries.size()); }
    TSoundEntry* GetSoundEntry(int Index) const;
    int GetSoundName(const QString& AName) const;  // -1 when none; a..z folded
    TSoundEntry* AddSound(const QByteArray& Bytes); // load when used, in memory until played
    TSoundEntry* InsertSound(const QByteArray& Bytes, int AtIndex);
    void MoveSoundItemUp(int Idx);
    void MoveSoundItemDown(int Idx);
    void RemoveSound(int Idx);
    // Queued: the sound starts at the end of the current or next logic step.
    bool PlaySoundItem(int Index, TXQObjBase* ObjOwner, int AID);
    bool PlaySoundItem(const QString& AName, TXQObjBase* ObjOwner, int AID);
    const TSoundList& QueuedSounds() const { return FSounds; }
    // At once.
    void PlayMSSoundItem(TXQObjBase* Obj, int ID, int Index, bool Loop);
    void PlayMSSoundItem(TXQObjBase* Obj, int ID, const QString& AName, bool Loop);
    void PlaySoundData(const QByteArray& Bytes, TXQObjBase* Obj, int ID);
    void PlaySoundData(const TXQData* data, TXQObjBase* Obj, int ID);
    // The file as given, else its bare name in ScenePath, then in DataPath; only a file inside the
    // folders scripts may reach plays.
    void PlaySoundFile(const QString& AFile, bool Loop, TXQObjBase* Obj, int ID);
    void StopSound(TXQObjBase* AObj); // none: every sound
    void StopMSSound();               // every sound that does not loop
    void StopSoundFile() {}           // file sounds stop with their owner's StopSound
    void SetSoundVolume(TXQObjBase* AObj, int ID, int AVolume);
    // The sound manager's notifications (Sender, owner, sound id).
    void SoundEnded(TObject* Sender, TObject* Obj, int ID);
    void ObjPlayed(TObject* Sender, TObject* Obj, int ID);
    void ObjStop(TObject* Sender, TObject* Obj, int ID);

    // ---- host channel ----
    void SetAppData(int AppID, int AppValue);
    int SetAppDataEx(int AppID, int AppValue);
    void SetAppString(int AppID, const QString& AppStr);
    float QueryValue(const QString& ID);
    QString QueryString(const QString& ID);
    int RequireBuffer(int ID, int Data); // a data handle from 1, 0 for none
    void NotifyFocusedObjMoved();
    // Script commands that reach the host. Tasks 1 to 3 come only from a main scene.
    void RaiseSceneTask(int TaskID, double IPara1, double IPara2, const QString& SPara);
    void RaiseUserEvent(TXQObjBase* Obj, int APara1, int APara2);
    void RaiseStringEvent(TXQObjBase* Obj, int APara1, const QString& AText);
    void RaiseError(int ErrorCode, const QString& Msg);
    void Log(const QString& Msg);
    // Engine cursor hooks.
    void OnOffCursor(bool AVisible);
    bool CursorVisible();
    int CursorCount();
    int AddCursor(int DibID, int AFrameCount, int ASpeed, int AHotX, int AHotY);
    void ReplaceCursor(int ID, int DibID, int AFrameCount, int ASpeed, int AHotX, int AHotY);
    void ResetCursor(); // OnCRSReset unless designing

    // ---- folders and procedures ----
    void SetDataPath(const QString& APath);
    // APath relative to DataPath unless absolute; taken only when it is an existing folder inside
    // the folders scripts may reach.
    void ChangeScenePath(const QString& APath);
    TProcedureInfo* AddProcedure(const QString& Declare);
    TProcedureInfo* InsertProcedure(const QString& Declare, int AtIndex);
    TXQObjectManager* ObjectManager() const { return FObjManagement.get(); }

    // ---- TSceneLibraryHost ----
    QIODevice* LibraryFileHandle() override { return FileHandle(); }
    bool LibraryDesigning() const override { return Designing; }
    bool LibraryAlwaysLoadSound() const override { return AlwaysLoadSoundIntoMemory || FImporting; }
    bool LibraryAlwaysLoadDib() const override { return AlwaysLoadDibIntoMemory || FImporting; }
    QString LibraryScenePath() const override { return ScenePath; }
    QString LibrarySceneFilename() const override { return SceneFilename; }
    TBassSoundManager* LibrarySoundManager() override { return SoundManager.get(); }
    // Every object of the scene (inside containers, waiting for insertion or kept until the step
    // ends) that shows Dib lets it go.
    void LibraryPictureFreed(const TDibObject* Dib) override;

    // ---- public fields ----
    bool Designing = false;
    bool Debugging = false;
    bool EnableExecuteCode = false; // macros run while the scene is not playing
    bool MacrosMayRun() const { return FPlaying || EnableExecuteCode; }
    std::unique_ptr<TProcedureList> ProcList;
    TVariableList* AppVarList = nullptr; // the player's; not owned
    std::unique_ptr<TVariableList> GlobalVarList;
    int GlobalValue1 = 0, GlobalValue2 = 0, GlobalValue3 = 0;
    TObject* GlobalObject1 = nullptr;
    TObject* GlobalObject2 = nullptr;
    TObject* GlobalObject3 = nullptr;
    TObject* EventObject = nullptr;
    // The playing sounds of this scene; its reports reach SoundEnded, ObjPlayed and ObjStop.
    std::unique_ptr<TBassSoundManager> SoundManager;
    // The result stack of user functions; the formula language owns what the entries are.
    std::vector<std::unique_ptr<TObject>> UserFunctionResultList;
    TXQScene* MainScene = nullptr;
    bool ThisIsSubScene = false;
    bool SubSceneBelow = false;
    bool AlwaysLoadDibIntoMemory = false;
    bool AlwaysLoadSoundIntoMemory = false;
    bool NoKeyboardProcess = false;
    QString ErrorInfo;
    TXQObjBase* CurrentObj = nullptr;
    bool HasDeletedObjects = false;
    QString SceneFilename;
    QString RealSceneFilename;
    QString DataPath;
    QString CharacterPath;
    QString ScenePath;
    QString SceneToImport;
    bool DisableAutoDrawing = false;
    bool NeedDrawNow = true;
    float GraphX = 0, GraphY = 0;
    TColor GraphColor = 0;
    int16_t GraphWidth = 1;
    int16_t GraphOpacity = 100;
    bool IsPhone = false;
    TDibFont* Font = nullptr; // fallback bitmap font of text objects; not owned
    TDEXImage* BitmapCheck = nullptr;
    TDEXImage* BitmapQA = nullptr;
    TDEXImage* BitmapConnect = nullptr;
    TDEXImage* BitmapWrong = nullptr;

    // Scene macros (owned, none when absent); the key lists by key 1..10 at index 0..9.
    std::array<std::unique_ptr<TMacroList>, SceneKeyCount> macroUpKeys;
    std::array<std::unique_ptr<TMacroList>, SceneKeyCount> macroDownKeys;
    std::unique_ptr<TMacroList> macroOnInit, macroProc, macroOnScroll, macroOnFadeOut, macroOnApp,
        macroOnClose, macroOnMouseDown, macroOnMouseMove, macroOnMouseUp, macroOnResize, macroOnKeyPressed,
        macroOnGoBack;
    // The slot of a macro block code (1..20, 30..39, 61, 62); none for any other code.
    std::unique_ptr<TMacroList>* MacroSlotOfCode(uint8_t Code);

    // ---- events ----
    TAnimatorTaskEvent OnTask;
    TAnimatorMouseEvent OnMouseEvent;
    TAnimatorObjectEvent OnDrop;
    TAnimatorUserEvent OnUserEvent;
    TAnimatorStringEvent OnStringEvent;
    TNotifyEvent OnSetFocus;
    TNotifyEvent OnClose;
    TProgressEvent OnProgress;
    TNotifyEvent OnFocusedObjMoved;
    TXQSceneGetScenePath OnGetScenePath;
    TXQQueryValueEvent OnQueryValue;
    TXQQueryStringEvent OnQueryString;
    TAddCursorProc OnCRSAdd;
    TReplaceCursorProc OnCRSReplace;
    TShowCursorProc OnCRSShow;
    TGetCursorCountProc OnCRSCount;
    TGetCursorVisibleProc OnCRSVisible;
    TNotifyEvent OnCRSReset;
    TTalvoErrorEvent OnError;
    TXQSceneTaskEvent OnSceneTask;
    TXQSceneLogEvent OnLog;
    TXQSceneRequireBuffer OnRequireBuffer;
    TXQSceneMacroEvent OnMacroRun;

    // A scene built in memory is made ready to play by its builder (a load does it for a file).
    void SetSceneReady(bool Value) { FSceneReady = Value; }

    struct THeader; // the stored header drawn above

private:
    enum class TRecordRead : uint8_t { Made, UnknownKind, CutShort };
    enum class TBlockRead : uint8_t { Whole, Stopped, CutShort };

    TXQObjList* ListOf(const TXQObjBase* Obj);
    const TXQObjList* ListOf(const TXQObjBase* Obj) const;
    // Runs List for Obj with event Style; with ZeroValues the event values 1 and 2 become 0 first.
    void RunMacro(TMacroList* List, TXQObjBase* Obj, uint8_t Style, bool ZeroValues);
    void RunResizeMacro();

    // Input parts.
    QPointF MapInputPoint(float X, float Y) const;
    void RunPointerMacro(TMacroList* List, QPointF Pt, uint8_t Style);
    // The top-level objects, top first, as they stand when an input event starts.
    std::vector<TXQObjBase*> InputOrder() const;
    // Obj of an InputOrder taken at generation Since is still in this scene.
    bool StillHere(const TXQObjBase* Obj, uint32_t Since) const;
    TXQObjBase* InputObjectOf(const TObject* Control) const;
    TXQObjBase* PressTopDown(QPointF Pt);

    // Logic step parts.
    void RemoveDeletedObjects();
    void InsertAddedObjects();
    void RunKeyMacros();
    void RunPendingMoves();
    void StartQueuedSounds();
    void RemoveObject(TXQObjBase* Obj);
    void Discard(std::unique_ptr<TXQObjBase> Obj);
    void FreeKeptObjects();

    // File parts.
    QIODevice* OpenSceneFile();
    void RaiseOpenError(const QString& AFilename);
    bool ReadSceneHeader(QIODevice& f, uint32_t Version, THeader& H);
    bool ReadSceneBody(QIODevice& f, uint32_t Version);
    bool ImportSceneBody(QIODevice& f, uint32_t Version);
    TBlockRead ReadMacroBlock(QIODevice& f, int Count);
    bool MergeMacroBlock(QIODevice& f, int Count);
    bool WriteMacroBlock(QIODevice& f);
    bool WriteScene(QByteArray& Out, uint32_t Version);
    void FreeObjects();
    bool ReadEntries(QIODevice& f, int PictureCount, int SoundCount);
    bool PrepareEntriesForSave(std::vector<TDibEntry*>& ReloadedDibs, std::vector<TSoundEntry*>& ReloadedSounds);
    void ImportListedScenes();
    void Progress(int Max, int Position);

    TXQPlayerAbstract* FPlayer = nullptr;
    std::unique_ptr<TXQObjectManager> FObjManagement;
    TXQObjList FObjList{true};
    std::vector<TXQObjBase*> FDeleteds;
    std::vector<std::unique_ptr<TObjMoveInfo>> FMoveObjects;
    std::vector<std::unique_ptr<TObjAddInfo>> FAddedObjects;
    std::unique_ptr<QFile> FFileHandle;
    int64_t FObjectPositionInFile = 0;
    TSoundList FSounds;
    bool FSceneReady = false;
    std::unique_ptr<TDibCanvas> FCanvas;
    std::unique_ptr<TDibCanvas> FBufferCanvas;
    float FXPos = 0;
    float FYPos = 0;
    int FWidth = 0;
    int FHeight = 0;
    int FViewWidth = 0;
    int FViewHeight = 0;
    QRect FVisibleBounds;
    std::vector<std::unique_ptr<TDibEntry>> FDibEntries;
    std::vector<std::unique_ptr<TSoundEntry>> FSoundEntries;
    int FOffsetDibID = 0;
    int FOffsetSoundID = 0;
    std::unique_ptr<TDibCaret> FCaret;
    // An object whose code still runs after it has left (kept until the step ends) may take these
    // again, so they are resolved at each use.
    TXQObjRef<TXQObjBase> FFocused;
    TXQObjRef<TXQObjBase> FHotObject;
    TXQObjRef<TXQObjBase> FHotContainer;
    TXQObjRef<TXQObjBase> FCaptureMouseObj;
    TXQObjRef<TXQObjBase> FMouseDownObj;
    double FEventValue1 = 0;
    double FEventValue2 = 0;
    double FEventValue3 = 0;
    QString FEventString;
    TMouseGestureInfo FLastGestureInfo;
    bool FEnableSizeX = false;
    bool FEnableSizeY = false;
    QByteArray FNotes;
    std::array<bool, SceneKeyCount> KeyStates{};
    std::array<bool, SceneKeyCount> FKeyBuffer{};
    int16_t FFadeDelta = 0;
    int16_t FCurrentFade = 0;
    TColor FFadeColor = 0;
    bool FPlaying = false;
    bool FPaused = false;
    TAnimatorState FControlState = TAnimatorState::anisOK;
    float FZoom = 1;
    QPointF FZoomCenter;
    QPointF FZoomOrg;
    TSceneSaveError FSaveError = TSceneSaveError::None;
    uint32_t FObjectGeneration = 0;
    bool FImporting = false;
    int FReadDepth = 0;
    TRecordRead FLastRecordRead = TRecordRead::Made;
    // The re-entrant monitor of the logic step (a waiting script runs whole frames inside it).
    std::recursive_mutex FMonitor;
    int FKeepDepth = 0;
    std::vector<std::unique_ptr<TXQObjBase>> FKeptObjects;
};

template <class T>
T* TXQObjBase::Resolve(const TXQObjRef<T>& Ref) const
{
    return FParent ? FParent->Resolve(Ref) : nullptr;
}

} // namespace pimoli
