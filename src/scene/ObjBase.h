// The base class of every scene object: fields and defaults, the virtual operations the scene drives
// objects through, the stored object record with its property text, and the numbered scripting
// properties of the base class.
#pragma once

#include "core/CheckedRef.h"
#include "scene/PathObject.h"
#include "scene/ObjRef.h"
#include "scene/Types.h"
#include "scripting/Macros.h"
#include "scripting/PropNames.h"

#include <QIODevice>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

class TXQScene;
class TXQObjBase;
class TXQAnimator;
class TDibObject;
class TXQDibContext;
class TDataStringList;

// The classification of the last pointer release, handed to MouseUp; never stored.
struct TMouseGestureInfo {
    bool SwipingX = false;   // the release ended a fast horizontal swipe
    bool SwipingY = false;   // ... a fast vertical swipe
    float VelocityX = 0;     // pixels per second
    float VelocityY = 0;
    bool JustTapped = false; // press and release formed a tap
};

// A list of scene objects in drawing order (index 0 at the bottom). An owning list frees the
// objects it holds when they are deleted or the list goes; a plain list only names them.
class TXQObjList {
public:
    explicit TXQObjList(bool OwnsObjects) : FOwnsObjects(OwnsObjects) {}
    ~TXQObjList() { Clear(); }
    TXQObjList(const TXQObjList&) = delete;
    TXQObjList& operator=(const TXQObjList&) = delete;

    bool OwnsObjects() const { return FOwnsObjects; }
    int Count() const { return int(FItems.size()); }
    bool Empty() const { return FItems.empty(); }
    TXQObjBase* Items(int Index) const
    {
        return Index >= 0 && Index < Count() ? FItems[size_t(Index)] : nullptr;
    }
    TXQObjBase* operator[](int Index) const { return Items(Index); }
    TXQObjBase* Last() const { return FItems.empty() ? nullptr : FItems.back(); }
    int IndexOf(const TXQObjBase* Obj) const;
    bool Contains(const TXQObjBase* Obj) const { return IndexOf(Obj) >= 0; }

    // An owning list takes the object over.
    void Add(TXQObjBase* Obj);
    void Add(std::unique_ptr<TXQObjBase> Obj) { Add(Obj.release()); }
    void Insert(int Index, TXQObjBase* Obj); // Index clamped into 0 .. Count
    // Removing frees the object in an owning list; Extract takes it out without freeing and hands
    // an owned object over (none for a list that only names its objects).
    void Delete(int Index);
    void Remove(TXQObjBase* Obj);
    std::unique_ptr<TXQObjBase> Extract(TXQObjBase* Obj);
    void Move(int CurIndex, int NewIndex);
    void Exchange(int Index1, int Index2);
    void Clear();

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<TXQObjBase*> FItems;
    bool FOwnsObjects;
};

// Object record (little-endian, packed, variable length), as Write produces it:
//   field           size   meaning
//   picture index   2      signed; the object's ID, -1 none
//   type byte       1      the object's Style (the class)
//   macro count     2      unsigned; entries that follow
//   macro entries   var    each: event id (1), text length N (2, unsigned), N bytes of text
//   text length L   2      unsigned; characters of the property text + 1
//   property text   L      one byte per character (ANSI code page, characters above 255 as
//                          "&#" code "#"), ending with 0
//   class data      var    whatever the object's class appends after the base record
// The scene's factory reads the first two fields before it makes the object; ReadFromStream reads
// from the macro count on. The property text is lines of key ":" value, each ended by CR.
// Its serial tells references kept to it (TXQObjRef) from a later object at the same address.
class TXQObjBase : public TObject, public TSerialed {
    friend class TXQScene;

public:
    // Value kinds of GetValue, shared with the formula language.
    static constexpr uint8_t vkNumber = 2;
    static constexpr uint8_t vkString = 3;
    static constexpr uint8_t vkDate = 4;
    static constexpr uint8_t vkBoolean = 5;
    static constexpr uint8_t vkObject = 6;

    // Longest property text and macro text one 16-bit length field holds (the field counts the
    // closing zero byte too).
    static constexpr qsizetype MaxRecordTextLength = 65534;

    TXQObjBase(); // Create: the defaults of every field, an empty path, no macros
    ~TXQObjBase() override;
    TXQObjBase(const TXQObjBase&) = delete;
    TXQObjBase& operator=(const TXQObjBase&) = delete;

    // The reading constructor: the class's own Create (T's constructor) followed by Read.
    template <class T>
    static std::unique_ptr<T> CreateRead(TXQScene* AParent, TDibObject* ADib, QIODevice& f, uint32_t Version)
    {
        auto obj = std::make_unique<T>();
        obj->Read(AParent, ADib, f, Version);
        return obj;
    }
    // The copy constructor: a fresh object of AObj's class (NewInstance) that CopyFrom fills.
    static std::unique_ptr<TXQObjBase> CreateCopy(const TXQObjBase* AObj);

    // ---- virtual operations, in the order every class overrides them ----
    virtual void Moved(float OldX, float OldY, float NewX, float NewY);
    virtual void SetWidth(int Value);
    virtual void SetHeight(int Value);
    virtual void SizeChanged() {}
    virtual void UpdateLocalRect();
    virtual void SetParent(TXQScene* Value) { FParent = Value; }
    virtual uint16_t GetMacroListCount() const;
    // Reads one macro entry's text (after its id) and offers it as custom macro Code - 100; a
    // refused list is freed. False when the stream ended inside the entry.
    virtual bool ReadCustomMacro(QIODevice& f, uint8_t Code);
    // The macro block. False, with nothing written, when a macro text is too long for its length
    // field or the device refused the bytes.
    virtual bool WriteMacros(QIODevice& f);
    virtual void DrawImage(TXQDibContext* ADib);
    virtual void SetDibObject(TDibObject* Value);
    virtual void SetActive(bool Value);
    virtual void SetVisible(bool Value);
    virtual void SetSensitive(bool Value);
    virtual void SetIgnoreClick(bool Value) { FIgnoreClick = Value; }
    virtual QString GetPropText();
    virtual void SetPropText(const QString& Key, const QString& Value);
    virtual void SetInfo(const QString& Value) { FTextID = Value; }
    virtual void SoundEnded(int SoundID);
    virtual TXQObjList* ObjectList() const { return nullptr; }
    virtual bool KeyNeeded() const { return FKeysNeeded; }
    virtual bool ControlKeysNeeded() const { return false; }
    virtual bool KeyNumbers() const { return false; }
    virtual void DoMouseDown(float X, float Y);
    virtual void DoMouseUp(float X, float Y);
    virtual void DoMouseWheel(float X, float Y, int Delta);
    // Create as a virtual constructor: a fresh object of this object's class.
    virtual std::unique_ptr<TXQObjBase> NewInstance() const;
    // Read as a virtual constructor, run right after Create: scene, picture and stream contents
    // (macro block and property text). False when the stream ended early.
    virtual bool Read(TXQScene* AParent, TDibObject* ADib, QIODevice& f, uint32_t Version);
    // CopyFrom as a virtual constructor, run on a fresh object of AObj's class.
    virtual void CopyFrom(const TXQObjBase* AObj);
    virtual bool ReadFromStream(QIODevice& f, uint32_t Version);
    // The whole base record at once. False, with nothing written, when the property text or a
    // macro text is too long for its 16-bit length field or the device refused the bytes.
    virtual bool Write(QIODevice& f);
    virtual void UpdateParent();
    virtual void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue);
    virtual uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj);
    virtual void GetPropsToList(TPropertyList& List);
    virtual void Action(TXQDibContext* /*ADib*/) {}
    virtual void Draw(TXQDibContext* ADib);
    virtual void BeforePlay();
    virtual void Initialize() {}
    virtual void Update() {}
    virtual void Changed() {}
    virtual void SetFocus();
    virtual void SetNullImage();
    virtual void UpdateParentDistanceForOwnTransform(TXQObjBase* obj);
    virtual void UpdateParentDistance();
    virtual void UpdateChildCenters();
    virtual void TransformChildren();
    virtual void SetXPos(float Value);
    virtual void SetYPos(float Value);
    virtual void SetPosition(float X, float Y);
    virtual QPointF GetCenterPos() const { return QPointF(0.5, 0.5); }
    virtual QSizeF GetScale() const { return QSizeF(1, 1); }
    virtual float GetAngle() const { return 0; }
    virtual void SetSize(int AWidth, int AHeight);
    virtual void ChangePosition(QPointF Pt);
    virtual void VScroll(int /*Dy*/) {}
    virtual void HScroll(int /*Dx*/) {}
    virtual QRectF ObjRect() const;
    virtual QRectF CollidedRect() const { return FLocalRect; }
    virtual QRectF LocalRect() const { return FLocalRect; }
    virtual void PathFrom(TObject* obj, bool AAutoRotate);
    virtual void SetPathIndex(int Value);
    virtual bool PtInObject(float X, float Y);
    virtual bool IsSolidAt(float X, float Y);
    virtual void CollideAction(TXQObjBase* CObj, TCollideEdges c);
    virtual TXQObjBase* IntersectWith(TXQObjBase* Obj, const QRect& Rt1);
    virtual void ValidateID(TDibObject* ADib, int AID);
    virtual void ValidateDibID(TDibObject* ADib, int AID);
    virtual void AssignDib(int AID, TDibObject*& ADib);
    virtual bool UseDib(const TDibObject* ADib) const { return ADib == FDib; }
    // A picture of the scene's library is about to be freed: nothing of this object may name it.
    virtual void PictureFreed(const TDibObject* ADib)
    {
        if (FDib == ADib) FDib = nullptr;
    }
    virtual bool UsedDibID(int AID, const TXQObjBase* Obj) const;
    virtual void Clean();
    virtual bool MouseMove(float X, float Y);
    virtual bool MouseDown(float X, float Y);
    virtual bool MouseUp(float X, float Y, TMouseGestureInfo* info);
    virtual bool MouseWheel(int Delta, float X, float Y);
    virtual bool DoubleClick(float X, float Y);
    virtual void SetMouseIn(bool Value);
    virtual void KeyDown(uint16_t /*Key*/, Qt::KeyboardModifiers /*Shift*/) {}
    virtual void KeyPress(QChar /*Key*/) {}
    virtual void DibFontChanged() {}
    virtual TXQObjBase* ObjOfName(const QString& AName);
    virtual void GetObjNamesToList(const QString& AName, TDataStringList& AList);
    virtual void BeforeFree();
    virtual void ClearMacros();
    virtual uint16_t GetCustomMacroCount() const { return 0; }
    virtual TMacroList* GetCustomMacroIndex(int /*idx*/) const { return nullptr; } // idx from 1
    virtual QString GetCustomMacroName(int /*idx*/) const { return {}; }
    virtual QString GetCustomMacroPrototype(int /*idx*/) const { return {}; }
    // Takes the list (leaving macro empty) when the class has custom macro idx; false otherwise,
    // and the list stays the caller's.
    virtual bool SetCustomMacro(int /*idx*/, std::unique_ptr<TMacroList>& /*macro*/) { return false; }
    virtual void Pause() {}
    virtual void Resume() {}

    // ---- properties ----
    TXQScene* Parent() const { return FParent; }
    const QString& ParentObjName() const { return FParentName; }
    void SetParentObjName(const QString& Value);
    const QString& ObjName() const { return FName; }
    void SetObjName(const QString& Value) { FName = Value; }
    const QString& Info() const { return FTextID; }
    int16_t Level() const { return FLevel; }
    void SetLevel(int16_t Value) { FLevel = Value; }
    bool Collision() const { return FCollide; }
    void SetCollision(bool Value) { FCollide = Value; }
    bool Active() const { return FActive; }
    bool Visible() const { return FEnabled; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { SetVisible(Value); }
    TDibObject* DibObject() const { return FDib; }
    bool IgnoreClick() const { return FIgnoreClick; }
    int16_t ID() const { return FID; }
    void SetID(int16_t Value) { FID = Value; }
    uint8_t Style() const { return FStyle; }
    float XPos() const { return Fx; }
    float YPos() const { return Fy; }
    uint8_t DibStyle() const { return FDibStyle; }
    void SetDibStyle(uint8_t Value) { FDibStyle = Value; }
    int OriginX() const { return FOriginX; }
    void SetOriginX(int Value);
    int OriginY() const { return FOriginY; }
    void SetOriginY(int Value);
    int16_t FlipX() const { return FFlipX; }
    void SetFlipX(int Value);
    int16_t FlipY() const { return FFlipY; }
    void SetFlipY(int Value);
    int16_t Transparent() const { return FTrans; }
    void SetTransparent(int Value);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool FloatWhenClick() const { return FFloatWhenClick; }
    void SetFloatWhenClick(bool Value) { FFloatWhenClick = Value; }
    const QRectF& DragRegion() const { return FDragRegion; }
    void SetDragRegion(const QRectF& Value) { FDragRegion = Value; }
    bool Sensitive() const { return FSensitive; }
    bool Locked() const { return FLocked; }
    void SetLocked(bool Value) { FLocked = Value; }
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }
    bool Container() const { return FContainer; }
    void SetContainer(bool Value) { FContainer = Value; }
    int16_t HotCursor() const { return FHotCursor; }
    void SetHotCursor(int16_t Value) { FHotCursor = Value; }
    bool ObjectVisible() const { return GetObjectVisible(); }
    TXQPathObject* PathObject() const { return FPathObj.get(); }
    int ObjIndex() const { return FIndex; }
    void SetObjIndex(int Value) { FIndex = Value; }
    int InternalData() const { return FInternalData; }
    void SetInternalData(int Value) { FInternalData = Value; }
    bool OwnTransform() const { return FOwnTransform; }
    void SetOwnTransform(bool Value) { FOwnTransform = Value; }
    QPointF ParentDistance() const { return FParentDistance; }
    void SetParentDistance(QPointF Value) { FParentDistance = Value; }
    int AnimationsCount() const { return int(FAnimations.size()); }
    const TNotifyEvent& OnDeleted() const { return FOnDeleted; }
    void SetOnDeleted(TNotifyEvent Value) { FOnDeleted = std::move(Value); }
    const TNotifyEvent& OnMoved() const { return FOnMoved; }
    void SetOnMoved(TNotifyEvent Value) { FOnMoved = std::move(Value); }

    // Read-only views of state the scene and tests look at.
    bool WillDeleted() const { return FWillDeleted; }
    bool LeftDown() const { return FLeftDown; }
    bool MouseIn() const { return FMouseIn; }
    bool Sounding() const { return FSounding; }
    bool PathMoving() const { return FPathMoving; }
    QPointF OrgPos() const { return FOrgPos; }
    const QString& DragDropName() const { return FDragDropName; }
    const QString& CollideObjName() const { return FWillCollideObjName; }
    TXQObjBase* CollideObj() const; // while it is in the scene
    const std::vector<TXQObjBase*>* Children() const { return FChildren.get(); }

    // ---- public operations ----
    void Die();
    bool GetObjectVisible() const;
    bool IsDrawingObject() const;
    void SetExternalDib(TDibObject* ADib);
    QRectF BoundsRect() const { return QRectF(0, 0, FWidth, FHeight); }
    uint8_t AlphaAt(float X, float Y) const;
    bool IsCollidedWith(TXQObjBase* Obj2);
    TCollideEdges CheckCollideWith(TXQObjBase* Obj2, double Dx, double Dy);
    TCollideEdges Collide(double Dx, double Dy, TXQObjBase*& CObj);
    void ChangeFlipChildren();
    void Float();
    void ShowCaret(int AHeight);
    void HideCaret();
    static void CopyAMacro(const TMacroList* ASource, std::unique_ptr<TMacroList>& ADes);
    void CopyMacrosFrom(const TXQObjBase* AObj);
    void CopyAnimationsFrom(const TXQObjBase* AObj);
    void AnalyzeMacros();
    void DrawHottrack(TXQDibContext* ADib);
    void SetDropName(const QString& Name);
    void SetContainerName(const QString& Name);
    void SetCollideObjName(const QString& Name);
    void SetPathMoving(bool Value);

    // Animations and path.
    void StartPathMoving();
    void StopPathMoving();
    void AutoAnimations();
    TXQAnimator* AnimationOfName(const QString& AName) const;
    TXQAnimator* AddAnimation();
    bool AddAnimationFromText(const QString& AText);
    bool ResetAnimationFromText(const QString& AniName, const QString& AText);
    TXQAnimator* GetAnimations(int AIndex) const;
    void RemoveAnimation(int Idx);
    void ClearAnimations();
    void TurnAnimation(const QString& AName, bool OnOff);
    bool SetAnimationValue(const QString& AName, const QString& valueName, float Value);
    float GetAnimationValue(const QString& AName, const QString& valueName) const;

    // The macro list of an event id (1 .. 14, 19 .. 21, 23 .. 26); none for other ids.
    TMacroList* MacroOfEvent(uint8_t Id) const;
    std::unique_ptr<TMacroList>* MacroSlot(uint8_t Id);
    static bool IsObjectMacroId(uint8_t Id);

    // The object Ref names while it is alive in this object's scene (TXQScene::Resolve); none
    // without a scene.
    template <class T>
    T* Resolve(const TXQObjRef<T>& Ref) const;

    // ---- public fields ----
    float Fx = 0;
    float Fy = 0;
    bool FParentSetPos = false;
    bool DesignVisible = true;
    bool FIgnoreClick = true;
    TXQScene* FParent = nullptr;
    TXQObjBase* FGroup = nullptr;
    std::unique_ptr<TMacroList> macroOnProc, macroOnClick, macroOnMove, macroOnEnd, macroOnMouseDown,
        macroOnMouseUp, macroOnCollide, macroOnAction, macroOnDrop, macroOnSoundEnd, macroOnUser,
        macroOnShow, macroOnHide, macroOnDraw, macroOnBeforeDraw, macroOnMouseOver, macroOnMouseLeave,
        macroOnMouseWheel, macroOnDblClk, macroOnSwipe, macroOnTransform;
    QString macroUserName;
    bool EnableEndEvent = true;
    bool EnableClickEvent = true;
    bool EnableCollideEvent = true;

protected:
    // Event runners: each sets the scene's event values and runs the list of its event id; a list
    // that is not assigned runs nothing and leaves the scene's values alone.
    // Every runner hands its list here, after the scene's values are set: List runs for this
    // object with event Id (TMacroList::Execute). Kinds and tracers that watch event macros
    // override it.
    virtual void RunEventMacro(TMacroList* List, uint8_t Id);
    void DoClick();
    void DoMove(float Dx, float Dy, bool AtPathEnd);
    void DoEnd();
    void DoCollide(TXQObjBase* Obj, TCollideEdges Edges);
    void DoDrop(TXQObjBase* Target);
    void DoShow();
    void DoHide();
    void DoMouseOver();
    void DoMouseLeave();
    void DoDblClick(float X, float Y);
    void DoSwipe(float X, float Y, TMouseGestureInfo* Info);
    void DoTransform();

    bool ReadMacros(QIODevice& f);
    QString GetAnimationsText() const;
    // Appends one property-text line: Key, ":", Value and CR.
    static void AddPropLine(QString& Out, const char* Key, const QString& Value);
    void PathStep();
    // Takes over a path mover's point list (the part of PathFrom after the kind test).
    void PathFromList(const TPathItemList* AList, bool AAutoRotate);
    void DragTo(float X, float Y);
    void DropOnTarget();
    void ReleaseDropped();
    bool SameLevel(const TXQObjBase* Obj) const;
    TCollideEdges CollideInList(const TXQObjList* List, double Dx, double Dy, TXQObjBase*& CObj);
    void ResolveCollideObj();
    void AddChild(TXQObjBase* Obj);
    void RemoveChild(TXQObjBase* Obj);
    // The scroll offset path points and start positions are placed with: the scene's position,
    // none for a Locked object or one without a scene.
    QPointF ScrollOffset() const;
    bool HasFocus() const;
    void ClearFocusIfFocused();

private:
    bool FWillDeleted = false;

protected:
    uint8_t FStyle = 0;
    std::unique_ptr<std::vector<TXQObjBase*>> FChildren; // not owning; made on first use
    QString FParentName;
    QPointF FParentDistance;
    bool FOwnTransform = false;
    int FIndex = 0;
    QString FName = QStringLiteral("Noname");
    QString FTextID;
    bool FActive = true;
    int16_t FLevel = 0;
    bool FCollide = false;
    bool FHasCollided = false;
    bool FNegCollide = true;
    QString FWillCollideObjName;
    TXQObjRef<TXQObjBase> FWillCollideObj;
    QPointF FOrgPos;
    bool FAutoDragDrop = false;
    bool FContainer = false;
    bool FShowHotrack = true;
    TColor FHottrackColor = 0xFFFFFF;
    bool FFloatWhenClick = false;
    int FFloatID = 0;
    QString FDragDropName;
    bool FAutoToFront = false;
    QRectF FDragRegion;
    uint16_t FHotOpacity = 10;
    int FHotDelta = 5;
    int16_t FID = -1;
    TDibObject* FDib = nullptr;
    bool FEnabled = true;
    float FOx = 0;
    float FOy = 0;
    int FOriginX = 0;
    int FOriginY = 0;
    bool FLocked = false;
    int FWidth = 0;
    int FHeight = 0;
    int16_t FFlipX = 1;
    int16_t FFlipY = 1;
    int16_t FTrans = 100;
    uint8_t FDibStyle = 1;
    bool FSensitive = false;
    bool FLeftDown = false;
    bool FKeysNeeded = false;
    int16_t FHotCursor = 1;
    int FInternalData = 0;
    bool FSounding = false;
    bool FMouseIn = false;
    std::unique_ptr<TXQPathObject> FPathObj;
    bool FPathMoving = false;
    TNotifyEvent FOnMoved;
    TNotifyEvent FOnDeleted;
    float FStore1 = 0;
    float FStore2 = 0;
    int FTag = 0;
    double FTagFloat = 0;
    QString FTagString;
    TObject* FObjTag = nullptr;
    TObject* FObjStore1 = nullptr;
    TObject* FObjStore2 = nullptr;
    QRectF FLocalRect;
    std::vector<std::unique_ptr<TXQAnimator>> FAnimations;
};

} // namespace pimoli
