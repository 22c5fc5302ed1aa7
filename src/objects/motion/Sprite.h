// The sprite object (module Talvo.Sprite, scene type 12): a picture that plays a range of frames
// from its frame list or from a strip of equal cells, and moves by itself inside a region.
#pragma once

#include "objects/motion/SpriteMotion.h"
#include "scene/SceneKinds.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

class TXQDibContext;

// Stored as the base record; its property text goes on after the base lines with, in this order:
//   DX, DY, Region                the movement (SpriteMotion.h)
//   AlphaSens                     "1" / "0"
//   Flip, EnableFlipX, EnableFlipY
//   Return                        "1" / "0"           ping-pong play
//   MaxCount                      integer              0 when not a number; below 1 counts as 1
//   Speed                         integer              0 when not a number; 0 or less: every step
//   StartFrame, EndFrame          integers             0 when not a number (PlayFrom, PlayTo)
//   LoopCount                     integer              0
//   AutoDie                       "1" / "0"
//   Angle .. CenterY              the transform lines (ScaledObject.h)
//   AutoMove, AutoRotate, Step
//   StandFrames                   numbers each followed by ","; through the StandFrames setter
//   Turbulent, Freq, Amplify
//   Bouncing, MoveByFrame         "1" / "0"
//   SourceFrame                   integer              -1 when not a number
// After the record the size comes from the picture and the current frame is PlayFrom.
class TXQObjSprite : public TXQMotion<TXQScaledObject>, public IXQFramePlayKind, public IXQMoveToKind,
                     public IXQPathToKind {
public:
    static constexpr uint8_t SpriteStyle = 12;

    TXQObjSprite(); // Create: type 12, active, one frame, region (0, 0, 320, 200)

    // ---- frames ----
    int16_t CurrentFrame() const { return FCount; }
    int16_t FrameStep() const { return FDCount; } // +1 or -1: the play direction
    int16_t MaxFrames() const { return FMaxCount; }
    // The picture's frame count when it has a frame list, else the value (at least 1).
    void SetMaxFrames(int Value);
    int16_t PlayFrom() const { return FStartFrame; }
    void SetPlayFrom(int Value); // a different value, held in 1 .. MaxFrames
    int16_t PlayTo() const { return FEndFrame; }
    void SetPlayTo(int Value);
    int16_t Speed() const { return FSpeed; }
    void SetSpeed(int Value); // at least 1
    int16_t SpeedCounter() const { return FSpeedCount; }
    bool Return() const { return FReturn; }
    void SetReturn(bool Value) { FReturn = Value; }
    int16_t LoopCount() const { return FLoopCount; }
    void SetLoopCount(int Value);
    int16_t Loop() const { return FLoop; }
    bool AutoDie() const { return FAutoDie; }
    void SetAutoDie(bool Value) { FAutoDie = Value; }
    bool MoveByFrame() const { return FMoveByFrame; }
    void SetMoveByFrame(bool Value) { FMoveByFrame = Value; }
    bool Bouncing() const { return FEnableBouncing; }
    void SetBouncing(bool Value) { FEnableBouncing = Value; }
    int SourceFrame() const { return FSourceFrame; }
    // Ignored when unchanged, below 0 or above the picture's frame count; else the size follows
    // and a value above 0 becomes the current frame.
    void SetSourceFrame(int Value);
    const QString& StandFrames() const { return FStandFrameStr; }
    // The numbers 1 .. MaxFrames of a ","-separated text, in order, each followed by ",".
    void SetStandFrames(const QString& Value);
    bool CanMove() const { return FCanMove; }

    // A different frame: stored, OnFrameChange ($OldFrame, $NewFrame), redraw, stand-frame test.
    void ResetCurrentFrame(int Value);
    // The end rules after a frame change: wrap, turn, count loops, end the play.
    void ChangeFrame();
    // PlayFrom and PlayTo clamped; a backward range swapped and played down from its top; the
    // next logic step changes the frame.
    void Reset();
    // The frame the next frame change shows; -1 while inactive or not about to change.
    int16_t NextFrame() const;
    // Width (and, with a frame list, Height) from the picture: a strip cell, the sheet's cell or
    // the untrimmed size of frame SourceFrame.
    void UpdateSizeFromPicture();

    // ---- the scene's frame and move operations ----
    void PlayFrames(int Start, int Stop) override;
    void PlayFramesEx(int Start, int Stop) override;
    void MoveTo(float X, float Y) override { TXQMotion::MoveTo(X, Y); }
    void PathTo(float X, float Y) override { TXQMotion::PathTo(X, Y); }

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
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;
    void UpdateChildCenters() override;
    void SetXPos(float Value) override;
    void SetYPos(float Value) override;
    void SetPosition(float X, float Y) override;
    void SetDibObject(TDibObject* Value) override;
    void SetActive(bool Value) override;

private:
    void StartRange();
    void EndPlay();
    bool IsStandFrame(int Frame) const;
    int16_t ClampToFrames(int Value) const;

    int FSourceFrame = 0;
    int16_t FCount = 1;
    int16_t FDCount = 1;
    int16_t FMaxCount = 1;
    int16_t FSpeed = 1;
    int16_t FSpeedCount = 1;
    int16_t FStartFrame = 1;
    int16_t FEndFrame = 1;
    int16_t FLoopCount = 0;
    int16_t FLoop = 0;
    bool FReturn = true;
    bool FMoveByFrame = false;
    QString FStandFrameStr;
    std::vector<int> FStandFrames;
    bool FCanMove = true;
    bool FAutoDie = false;
};

// The registration line of the scene's kind list: type byte 12, which receives its picture.
void RegisterSpriteObject();

} // namespace pimoli
