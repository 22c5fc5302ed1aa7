// The scene (module Talvo.Scene): one interactive page that owns its objects in drawing order,
// their pictures and caret, the event values scripts read, and the queues of object changes that
// wait for the next logic step.
#pragma once

#include "objects/widgets/Caret.h"
#include "objects/widgets/SoundManager.h"
#include "scene/ObjBase.h"
#include "scene/Types.h"

#include <QPointF>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

class TDibObject;
class TDataStringList;

enum class TAnimatorState : uint8_t { anisOK, anisFreeObjs };

// What a scene sees of its player.
class TXQPlayerAbstract : public TObject {
public:
    // Runs frames and platform messages while a script waits; nothing here.
    virtual void ProcessLoop() {}
};

// A pending z-order change: 0 to the top, 1 to the bottom, 2 one place up, 3 one place down.
class TObjMoveInfo : public TObject {
public:
    uint8_t omiPos = 0;
    TXQObjBase* omiObj = nullptr;
    TXQObjBase* omiOrigin = nullptr;
};

// A pending insertion right above posToAdd (on top when none). Names its objects, owns none.
class TObjAddInfo : public TObject {
public:
    TXQObjBase* newObject = nullptr;
    TXQObjBase* posToAdd = nullptr;
};

class TXQScene : public TObject {
public:
    TXQScene();
    ~TXQScene() override;
    TXQScene(const TXQScene&) = delete;
    TXQScene& operator=(const TXQScene&) = delete;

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
    // Always queued, to go right above obj.
    void InsertObjectAbove(TXQObjBase* obj, TXQObjBase* newObj);
    // Marks p for removal at the next logic step (clearing the focus at once when p has it).
    void DeleteThis(TXQObjBase* p);
    void PrepareMove(uint8_t APos, TXQObjBase* Obj0, TXQObjBase* Obj1);
    const std::vector<TXQObjBase*>& Deleteds() const { return FDeleteds; }
    const std::vector<std::unique_ptr<TObjAddInfo>>& AddedObjects() const { return FAddedObjects; }
    const std::vector<std::unique_ptr<TObjMoveInfo>>& MoveObjects() const { return FMoveObjects; }

    // The first top-level object (bottom first) that answers ObjOfName: the name ignoring case,
    // objects marked for deletion skipped, containers searching their children.
    TXQObjBase* GetObjectName(const QString& AName) const;
    TXQObjBase* ObjectByName(const QString& AName) const { return GetObjectName(AName); }
    // Names that contain AName or are contained in it, ignoring case, sorted; data = type byte.
    std::unique_ptr<TDataStringList> GetListOfObjectNames(const QString& AName) const;
    // The base of AName (up to its first "_") followed by "_" and the first free number of at
    // least two digits.
    QString GetDuplicateName(const QString& AName) const;
    // The object under Obj in its list that accepts it and overlaps it most (nearest on a tie).
    TXQObjBase* SearchObjBelow(TXQObjBase* Obj) const;

    // Immediate z-order changes within the first object's list (its group's when it has one);
    // nothing in design mode or without a first object.
    void BringToFront(TXQObjBase* Obj);
    void SendToBack(TXQObjBase* Obj);
    void MoveAbove(TXQObjBase* Obj1, TXQObjBase* Obj2);
    void MoveBelow(TXQObjBase* Obj1, TXQObjBase* Obj2);

    // Rebuilds every object's list of linked children from the parent names.
    void ResetParents();
    // Clears every reference the scene and its objects hold to Obj (focus, hot and capturing
    // objects, the current and event objects, collide partners), before Obj is freed.
    void ForgetObject(const TXQObjBase* Obj);
    void ChangePosition(QPointF Pt); // every top-level object shifts unless locked

    // ---- focus, caret, cursor ----
    TXQObjBase* FocusedObj() const { return FFocused; }
    // The focus goes to Obj when it is active and visible (it then owns the caret, coloured by its
    // script property 207), else to nobody; OnSetFocus is raised in every case.
    void SetFocus(TXQObjBase* Obj);
    TDibCaret* Caret() const { return FCaret.get(); }
    void SetCaretPos(int X, int Y); // while an object has the focus
    void ResetCursor();             // OnCRSReset unless designing
    void NotifyFocusedObjMoved();   // OnFocusedObjMoved
    TXQObjBase* HotObject() const { return FHotObject; }
    void SetHotObject(TXQObjBase* Value) { FHotObject = Value; }
    TXQObjBase* HotContainer() const { return FHotContainer; }
    void SetHotContainer(TXQObjBase* Value) { FHotContainer = Value; }
    TXQObjBase* CaptureMouseObj() const { return FCaptureMouseObj; }
    void SetCaptureMouseObj(TXQObjBase* Value) { FCaptureMouseObj = Value; }
    TXQObjBase* MouseDownObj() const { return FMouseDownObj; }
    const TMouseGestureInfo& LastGestureInfo() const { return FLastGestureInfo; }
    void SetLastGestureInfo(const TMouseGestureInfo& Value) { FLastGestureInfo = Value; }

    // ---- pictures ----
    // Entries here always hold their picture in memory, so none is ever unloaded.
    int DibCount() const { return int(FDibs.size()); }
    TDibObject* GetDib(int Index) const;
    TDibObject* Reload(int AID) const { return GetDib(AID); }
    int AddDib(std::unique_ptr<TDibObject> Dib, const QString& AName); // the new index
    int InsertDib(std::unique_ptr<TDibObject> Dib, int AtIndex);       // AtIndex either way
    void RemoveDib(int Index);
    void RevalidatePictures();
    void AssignDibToObject(TXQObjBase* AObj, int AID);
    void UpdateDibEntry(int AID, TDibObject* ADib);
    // Unloads picture Index when no other visible object shows it and its entry loads when used.
    void TryRemoveDib(int Index, TXQObjBase* Obj);
    bool PictureInUse(int Index, const TXQObjBase* Obj) const;
    QString DibName(int Index) const;

    // ---- sound bookkeeping: the sound manager's notifications (Sender, owner, sound id) ----
    // A finished sound: the owner stops sounding and runs its sound-end macro.
    void SoundEnded(TObject* Sender, TObject* Obj, int ID);
    void ObjPlayed(TObject* Sender, TObject* Obj, int ID); // the owner is sounding
    // A sound stopped on request: a dialog owner also goes inactive, then as SoundEnded.
    void ObjStop(TObject* Sender, TObject* Obj, int ID);

    // ---- event values ----
    double EventValue1() const { return FEventValue1; }
    void SetEventValue1(double Value) { FEventValue1 = Value; }
    double EventValue2() const { return FEventValue2; }
    void SetEventValue2(double Value) { FEventValue2 = Value; }
    double EventValue3() const { return FEventValue3; }
    void SetEventValue3(double Value) { FEventValue3 = Value; }
    const QString& EventString() const { return FEventString; }
    void SetEventString(const QString& Value) { FEventString = Value; }

    // ---- size, view and scroll ----
    float PositionX() const { return FXPos; }
    float PositionY() const { return FYPos; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int ViewWidth() const { return FViewWidth; }
    int ViewHeight() const { return FViewHeight; }
    const QRect& VisibleBounds() const { return FVisibleBounds; }
    void SetDibAttr(int w, int h); // scene size; scroll position back to (0, 0)
    // View size and visible bounds (0, 0, w, h); the scroll position stays.
    void SetViewSize(int w, int h);
    void ResetVisibleBounding(const QRect& R) { FVisibleBounds = R; }
    // Stores the scroll position without moving any object (the scene's scrolling shifts them).
    void SetScrollPosition(float X, float Y)
    {
        FXPos = X;
        FYPos = Y;
    }

    // ---- play state ----
    bool Playing() const { return FPlaying; }
    void SetPlaying(bool Value); // stopping play stops every sound of the scene
    bool Paused() const { return FPaused; }
    void SetPaused(bool Value);  // a change pauses or resumes the sound manager
    TAnimatorState ControlState() const { return FControlState; }
    TXQPlayerAbstract* Player() const { return FPlayer; }
    void SetPlayer(TXQPlayerAbstract* Value) { FPlayer = Value; }

    // ---- public fields ----
    bool Designing = false;
    bool NeedDrawNow = true;
    bool HasDeletedObjects = false;
    TObject* EventObject = nullptr;
    TXQObjBase* CurrentObj = nullptr;
    bool AlwaysLoadDibIntoMemory = false;
    // The sounds this scene plays; its reports reach SoundEnded, ObjPlayed and ObjStop.
    std::unique_ptr<TBassSoundManager> SoundManager;

    // ---- events ----
    TAnimatorObjectEvent OnDrop;
    TNotifyEvent OnSetFocus;
    TNotifyEvent OnFocusedObjMoved;
    TNotifyEvent OnCRSReset;

private:
    TXQObjList* ListOf(const TXQObjBase* Obj);
    const TXQObjList* ListOf(const TXQObjBase* Obj) const;

    TXQPlayerAbstract* FPlayer = nullptr;
    TXQObjList FObjList{true};
    std::vector<TXQObjBase*> FDeleteds;
    std::vector<std::unique_ptr<TObjMoveInfo>> FMoveObjects;
    std::vector<std::unique_ptr<TObjAddInfo>> FAddedObjects;
    float FXPos = 0;
    float FYPos = 0;
    int FWidth = 0;
    int FHeight = 0;
    int FViewWidth = 0;
    int FViewHeight = 0;
    QRect FVisibleBounds;
    std::vector<std::unique_ptr<TDibObject>> FDibs;
    std::vector<QString> FDibNames;
    std::unique_ptr<TDibCaret> FCaret;
    TXQObjBase* FFocused = nullptr;
    TXQObjBase* FHotObject = nullptr;
    TXQObjBase* FHotContainer = nullptr;
    TXQObjBase* FCaptureMouseObj = nullptr;
    TXQObjBase* FMouseDownObj = nullptr;
    double FEventValue1 = 0;
    double FEventValue2 = 0;
    double FEventValue3 = 0;
    QString FEventString;
    TMouseGestureInfo FLastGestureInfo;
    bool FPlaying = false;
    bool FPaused = false;
    TAnimatorState FControlState = TAnimatorState::anisOK;
};

} // namespace pimoli
