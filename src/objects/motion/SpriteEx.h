// The posed sprite object (module Talvo.SpriteEx, scene type 26): a sprite whose picture frames play
// through a timeline of frame items, each with the frame to show, how long it stays and, when the
// sprite is located, its position, angle and scales; named poses switch the played range. Its
// free moves, auto-moves and region turns live in SpriteExMotion.cpp.
#pragma once

#include "objects/motion/ScaledObject.h"
#include "scene/SceneKinds.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

class TXQDibContext;

// One timeline item. FDx and FDy, the step from the previous item, are worked out at play start
// and never stored.
class TFrameItem : public TObject {
public:
    int16_t fiFrame = 0;    // picture frame, from 1
    int16_t fiInterval = 0; // frames the item stays (at least one is played)
    float fiX = 0;
    float fiY = 0;
    float fiAngle = 0;
    float fiScaleX = 1;
    float fiScaleY = 1;
    float FDx = 0;
    float FDy = 0;
};

// A named range of items with its play options; names compare without case.
class TXQSpritePose : public TObject {
public:
    explicit TXQSpritePose(const QString& AName) : FName(AName) {}
    static std::unique_ptr<TXQSpritePose> CreateFrom(const TXQSpritePose& Pose)
    {
        return std::make_unique<TXQSpritePose>(Pose);
    }

    QString FName;
    int FStart = 1;
    int FEnd = 1;
    int FLoopCount = 0; // 0: endless
    bool FReturn = true;
    bool FFlipX = false;
    bool FFlipY = false;
};

// Property text, after the base lines, in this order (two decimals for numbers unless said):
//   Angle, CenterX, CenterY, ScaleX, ScaleY      read defaults 0, 0.5, 0.5, 1, 1
//   Proportional, TransChilds                    "1" / "0"
//   DX, DY; Region (left,top,right,bottom)       0; missing parts 0
//   Flip, Return                                 "1" / "0"
//   MaxCount, MaxItems                           decimal, 0 when not a number
//   Located                                      "1" / "0"
//   StartFrame, EndFrame, LoopCount              decimal, 0
//   AutoDie, Relative, AutoMove                  "1" / "0"
//   Step                                         decimal, 1; stored as read
//   Turbulent                                    "1" / "0"
//   Freq, Amplify                                2 when not a number; both at least 2
//   SourceFrame                                  decimal, 0
//   Item   one line per item: frame, interval, x, y, angle, scale x, scale y, each followed by ","
//          (fewer than four parts, or a frame below 1: no item)
//   Pose   one line per pose: name, start, end, loops, return, flip x, flip y, each followed by ","
// Values are stored as read, without the setters (Freq and Amplify excepted). Nothing follows the
// base record.
class TXQObjSpriteEx : public TXQScaledObject, public IXQFramePlayKind, public IXQMoveToKind, public IXQPathToKind {
public:
    static constexpr uint8_t SpriteExStyle = 26;

    TXQObjSpriteEx(); // Create: type 26, region (0, 0, 320, 200), located, shown user macro "OnFrameChange"

    // ---- timeline ----
    const std::vector<std::unique_ptr<TFrameItem>>& Items() const { return FFrames; }
    TFrameItem* Item(int Index) const; // from 1; none outside the list
    const std::vector<std::unique_ptr<TXQSpritePose>>& Poses() const { return FPoses; }
    void AddPose(std::unique_ptr<TXQSpritePose> Pose) { FPoses.push_back(std::move(Pose)); }
    int ItemIndex() const { return FCount; }
    // Applies item Value (held in 1 .. item count): OnFrameChange first ($OldFrame, $NewFrame),
    // then its frame, interval and, when located, its place or step, angle and scales. The
    // current item again does nothing.
    void SetItemIndex(int Value);
    int16_t Frame() const { return FFrame; }
    int16_t MaxFrames() const { return FMaxCount; }
    void SetMaxFrames(int Value);
    int16_t MaxItems() const { return FMaxItems; }
    void SetMaxItems(int Value);
    int PlayFrom() const { return FStartFrame; }
    void SetPlayFrom(int Value);
    int PlayTo() const { return FEndFrame; }
    void SetPlayTo(int Value);
    int16_t LoopCount() const { return FLoopCount; }
    void SetLoopCount(int Value);
    bool Return() const { return FReturn; }
    void SetReturn(bool Value);
    bool Flip() const { return FFlip; }
    void SetFlip(bool Value);
    int16_t Speed() const { return FSpeed; }
    void SetSpeed(int Value) { FSpeed = int16_t(Value < 1 ? 1 : Value); }
    int SourceFrame() const { return FSourceFrame; }
    void SetSourceFrame(int Value);
    bool Located() const { return FLocated; }
    void SetLocated(bool Value) { FLocated = Value; }
    bool RelativePos() const { return FRelativePos; }
    void SetRelativePos(bool Value) { FRelativePos = Value; }
    bool AutoDie() const { return FAutoDie; }
    const QString& Pose() const { return FCurrentPose; }
    bool Inverse() const { return FInverse; }
    int Loop() const { return FLoop; }
    QPointF FramePos() const { return QPointF(FrameX, FrameY); }

    // The first pose of that name: its range, loops, return and flips, then a restart when active.
    void SetPose(const QString& Name);
    // Starts the range again when active.
    void Restart();
    void ShiftFramePos(float Dx, float Dy); // every item's place moves by (Dx, Dy)
    // Width (and with a frame list Height) from the picture: a strip cell, the sheet's cell or
    // the untrimmed size of frame SourceFrame.
    void UpdateSizeFromFrame();

    // ---- motion (SpriteExMotion.cpp) ----
    float Dx() const { return FDx; }
    void SetDx(float Value) { FDx = Value; }
    float Dy() const { return FDy; }
    void SetDy(float Value) { FDy = Value; }
    const TRectSides& Region() const { return FRegion; }
    void SetRegion(const TRectSides& Value) { FRegion = Value; }
    bool AutoMove() const { return FAutoMove; }
    void SetAutoMove(bool Value); // switching off ends the trip
    bool AutoMoving() const { return FAutoMoving; }
    int Step() const { return FStep; }
    void SetStep(int Value) { FStep = Value < 1 ? 1 : Value > 50 ? 50 : Value; }
    bool Turbulent() const { return FTurbulent; }
    void SetTurbulent(bool Value) { FTurbulent = Value; }
    float Frequency() const { return FFreq; }
    void SetFrequency(float Value) { FFreq = Value < 2 ? 2 : Value; }
    float Amplify() const { return FAmplifier; }
    void SetAmplify(float Value) { FAmplifier = Value < 2 ? 2 : Value; }
    bool Moving() const;
    void SetMoving(bool Value);
    // A trip to the content position (X, Y): straight, or a sine line when Turbulent.
    void MoveTo(float X, float Y) override;
    // The same path, walked by the object base's path walk (OnMove with the end flag).
    void PathTo(float X, float Y) override;

    // ---- the scene's frame commands ----
    void PlayFrames(int Start, int Stop) override;
    void PlayFramesEx(int Start, int Stop) override { PlayFrames(Start, Stop); }

    // ---- overrides ----
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void BeforePlay() override;
    void Changed() override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;
    void UpdateChildCenters() override;
    void SetXPos(float Value) override;
    void SetYPos(float Value) override;
    void SetPosition(float X, float Y) override;
    void ChangePosition(QPointF Pt) override;
    void SetActive(bool Value) override;
    void SetDibObject(TDibObject* Value) override;
    void CollideAction(TXQObjBase* CObj, TCollideEdges c) override;

private:
    void StartPlay();
    void StopPlay();
    void TimelineStep();
    void RewindCycle();
    int TimelineItem() const;
    void ComputeItemDeltas();
    void ApplyStartItem();
    void SyncItemCount();
    void ApplyItemLook(const TFrameItem& Item);
    void StepByItem(const TFrameItem& Item);
    // The frame drawn and hit-tested: FFrame held in 1 .. MaxFrames (no frame count counts as 1).
    int ShownFrame() const;
    int CellCount() const { return FMaxCount < 1 ? 1 : FMaxCount; }
    void ClearPose() { FCurrentPose.clear(); }
    void PositionSet(float OldX, float OldY);

    // Motion (SpriteExMotion.cpp).
    QPointF Origin() const { return ScrollOffset(); }
    void MoveByDelta();
    void RegionTest();
    void AutoMoveStep();
    void AutoMoveToRandomPoint();
    void BounceAfterCollision(TCollideEdges Edges);
    void RetargetAfterCollision(TXQObjBase* Obj, TCollideEdges Edges);

    std::vector<std::unique_ptr<TXQSpritePose>> FPoses;
    float FDx = 0;
    float FDy = 0;
    TRectSides FRegion{0, 0, 320, 200};
    bool FFlip = false;
    bool FReturn = true;
    bool FLocated = true;
    int FSourceFrame = 0;
    int16_t FMaxCount = 1;
    int16_t FMaxItems = 0;
    int FPreItem = 0;
    int FCount = 0;
    int FDuration = 0;
    int FTickCount = 0;
    bool FInverse = false;
    float FrameX = 0;
    float FrameY = 0;
    int16_t FFrame = 1;
    int16_t FSpeed = 1;
    int16_t FSpeedCount = 0;
    int FStartFrame = 1;
    int FEndFrame = 1;
    int16_t FLoopCount = 0;
    int16_t FLoop = 0;
    bool FAutoDie = false;
    bool FRelativePos = false;
    QString FCurrentPose;
    bool FAutoMoving = false;
    bool FAutoMove = false;
    int FStep = 3;
    bool FTurbulent = false;
    float FAmplifier = 5.0f;
    float FFreq = 3.0f;
    std::vector<std::unique_ptr<TFrameItem>> FFrames;
};

void RegisterSpriteExObject();

} // namespace pimoli
