// The float object (module Talvo.Float, scene type 2): a picture or one frame of a sheet, scaled,
// turned and mirrored, that drifts by (DX, DY) every Speed steps inside its region, bounces off
// the region's edges and off colliding objects, and after an object hit slides clear of it.
#pragma once

#include "objects/effects/EffectMotion.h"
#include "objects/motion/ScaledObject.h"

#include <QPointF>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

class TXQDibContext;

// Stored as the base record; its property text goes on after the base lines with, in this order:
//   AlphaSens                      "1" / "0"
//   DX, DY, Region                 the movement (EffectMotion.h)
//   Flip, EnableFlipX, EnableFlipY "1" / "0"
//   Speed                          integer   1 when not a number; stored as read
//   Angle .. CenterY               the transform lines (ScaledObject.h); scales not held in range
//   Bouncing                       "1" / "0"
//   SourceFrame                    integer   -1 when not a number; stored as read
// The size follows the picture: with a frame list, the untrimmed size of frame SourceFrame when
// it names one, else the whole picture; without one the base size stays.
class TXQObjFloat : public TXQEffectMover<TXQScaledObject> {
public:
    static constexpr uint8_t FloatStyle = 2;
    // Steps a push-out away from a hit object takes.
    static constexpr uint16_t PushOutSteps = 10;

    TXQObjFloat(); // Create: type 2, empty region, one move a step, unscaled

    int SourceFrame() const { return FSourceFrame; }
    // Ignored when unchanged, negative, or above the frame count of the picture it has.
    void SetSourceFrame(int Value);
    void SetDy(float Value);
    int16_t Speed() const { return FSpeed; }
    void SetSpeed(int Value); // 0 or less becomes 1
    int16_t SpeedCounter() const { return FCount; }
    bool Flip() const { return FFlip; }
    bool EnableFlipX() const { return FEnableFlipX; }
    bool EnableFlipY() const { return FEnableFlipY; }
    bool Bouncing() const { return FEnableBouncing; }
    // A push-out is running: PushOutDistance a step, PushOutCount steps done.
    bool PushingOut() const { return FBouncing; }
    QPointF PushOutDistance() const { return FBouncingDis; }
    uint16_t PushOutCount() const { return FBouncingCount; }

    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    void UpdateLocalRect() override;
    void SetDibObject(TDibObject* Value) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    void BeforePlay() override;
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;
    void CollideAction(TXQObjBase* Obj, TCollideEdges Edges) override;

private:
    bool Scaled() const { return FScaleX != 0 && FScaleY != 0; }
    void UpdateSizeFromPicture();
    void StartPushOut(float TX, float TY);
    void PushOutStep();
    // Drops a running push-out and gives the object its collisions back.
    void StopPushOut();

    int FSourceFrame = 0;
    bool FFlip = false;
    bool FEnableFlipX = true;
    bool FEnableFlipY = true;
    int16_t FSpeed = 1;
    int16_t FCount = 1;
    bool FEnableBouncing = true;
    bool FBouncing = false;
    QPointF FBouncingDis;
    uint16_t FBouncingCount = 0;
};

// The registration line of the scene's kind list: type byte 2, which receives its picture.
void RegisterFloatObject();

} // namespace pimoli
