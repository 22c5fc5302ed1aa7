// The group object (module Talvo.Groups, scene type 36): a container that owns child objects, stores
// them inside its own record and moves, scales, draws, runs and forwards input to them together.
#pragma once

#include "scene/ObjBase.h"
#include "scene/SceneKinds.h"

#include <QRectF>
#include <memory>

namespace pimoli {

class TXQDibContext;

// The scene sees only the group: its children are not in the scene's top-level list. A child's
// Parent is the scene, its FGroup the group.
//
// Object record: the base record (picture index -1, type byte 36, macro block, property text),
// then
//   size  field
//   2     unsigned child count n
//   ...   n complete object records in list order, each as the child's own Write makes it (a
//         child group appends its own count and children)
// The group writes no property-text keys of its own.
class TXQObjGroup : public TXQObjBase, public IXQGroupKind {
public:
    static constexpr uint8_t GroupStyle = 36;
    static constexpr int MaxChildren = 65535; // the stored count has 16 bits

    TXQObjGroup(); // Create: type byte 36, no picture, takes clicks, no children

    // ---- public operations ----
    // NewObj goes right after Child (at the end when Child is last, is nil or is not a child),
    // gets this group and every child is renumbered.
    void InsertObjectAt(TXQObjBase* Child, TXQObjBase* NewObj) override;
    void AddObject(TXQObjBase* NewObj); // appends, no renumbering
    // Takes P out of its list (its group's or the scene's) without freeing it and appends it here.
    void AddToGroup(TXQObjBase* P);
    // The children, in their order, go directly below the group in the group's own list; the
    // group stays there, empty.
    void UnGroup();
    // The union of the rectangles of the children that hold pictures; (0, 0, 0, 0) without them.
    QRectF GetBoundingRect() const;
    // Every child, hidden ones too, with the bounding rectangle's top-left at (ox, oy).
    void DrawGroup(TXQDibContext* ADib, float ox, float oy);
    void ScaleObject(float AScale) override;
    void OffsetObjects(float dx, float dy);
    void SoundRemoved(int Idx) override;
    int Count() const { return FObjs.Count(); }
    TXQObjBase* Items(int Index) const { return FObjs.Items(Index); }

    // ---- overrides ----
    void Moved(float OldX, float OldY, float NewX, float NewY) override;
    void SetVisible(bool Value) override;
    TXQObjList* ObjectList() const override { return &FObjs; }
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    // False, with nothing written, when a child cannot be written or there are more children than
    // the count holds.
    bool Write(QIODevice& f) override;
    void UpdateParent() override;
    void UpdateParentDistance() override;
    void ClearMacros() override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    void BeforePlay() override;
    void SetNullImage() override;
    void ChangePosition(QPointF Pt) override;
    QRectF ObjRect() const override { return GetBoundingRect(); }
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;
    TXQObjBase* IntersectWith(TXQObjBase* Obj, const QRect& Rt1) override;
    void ValidateID(TDibObject* ADib, int AID) override;
    void ValidateDibID(TDibObject* ADib, int AID) override;
    bool UseDib(const TDibObject* ADib) const override;
    bool UsedDibID(int AID, const TXQObjBase* Obj) const override;
    void Clean() override;
    bool MouseMove(float X, float Y) override;
    bool MouseDown(float X, float Y) override;
    bool MouseUp(float X, float Y, TMouseGestureInfo* info) override;
    bool MouseWheel(int Delta, float X, float Y) override;
    bool DoubleClick(float X, float Y) override;
    void SetMouseIn(bool Value) override;
    TXQObjBase* ObjOfName(const QString& AName) override;
    void GetObjNamesToList(const QString& AName, TDataStringList& AList) override;
    void BeforeFree() override;
    void Pause() override;
    void Resume() override;

protected:
    // The parent-object children follow a move of (dx, dy), flagged as placed by their parent.
    void MoveTiedChildren(float dx, float dy);
    // Runs a child's event macro the way the scene's steps do.
    static void RunChildMacro(TXQObjBase* Child, TMacroList* List, uint8_t Id, bool ZeroValues);
    // Containers (groups and scroll boxes) are not hot objects themselves.
    static bool IsContainer(const TXQObjBase* Obj);
    void Renumber();
    // Child, one of FObjs when a walk over them began at object generation Since, is a child of
    // this group in the scene still (the walk's scripts may have deleted or moved it).
    bool StillChild(const TXQObjBase* Child, uint32_t Since) const;
    uint32_t Generation() const; // the scene's object generation, 0 without a scene
    bool DrawChildFocusCaret(TXQObjBase* Child, TXQDibContext* ADib);

    mutable TXQObjList FObjs{true};

private:
    void DrawChild(TXQObjBase* Child, TXQDibContext* ADib, uint32_t Since);
};

// The registration line of the scene's kind list: type byte 36, which receives no picture.
void RegisterGroupObject();

} // namespace pimoli
