// The movement sprites and moving buttons share: a free move by DX and DY inside a region with
// bouncing at its edges and at colliding objects, auto-moves along straight or sine paths to given
// or random targets, path walks to a point, and the stored and scripted forms of these settings.
#pragma once

#include "objects/motion/ScaledObject.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <utility>

namespace pimoli {

// The edges of Region that an object at Rect, moving by (Dx, Dy), has reached or passed: left or
// right, top or bottom, each only in the direction of the move (unscaled size).
TCollideEdges RegionEdges(const TRectSides& Region, const QRectF& Rect, float Dx, float Dy);

// Positions: XPos and YPos are view positions that include the scene's scroll offset S (none for a
// Locked object); the Region moves with the view, while path points and move targets are content
// positions (view position less S).
//
// Property-text lines (written in groups, each kind placing the groups in its own order):
//   DX, DY        float        read default 0
//   Region        left,top,right,bottom as floats; missing parts 0
//   Flip, EnableFlipX, EnableFlipY, AutoMove, AutoRotate, Turbulent   "1" / "0"
//   Step          integer      1 when not a number; stored as read
//   Freq          float        2 when not a number; at least 2
//   Amplify       float        2 when not a number; at least 0.5
//
// Base is TXQScaledObject (sprites) or TXQObjButton (moving buttons). The two kinds follow the
// same rules except where SpriteRules says:
// - a sprite's free move tests only its collide object when NegCollide is on, and none right
//   after a collision; a moving button always tests every colliding object;
// - a sprite's MoveTo raises a Step below 1 to 1 and keeps it, a button builds with 1;
// - a sprite's random target turns its flips towards the target; a button's target away from a
//   hit turns its flips away from the hit instead (both only with Flip on and AutoRotate off);
// - a sprite bounces only with Bouncing on.
template <class Base>
class TXQMotion : public Base {
public:
    // The arguments after ASpriteRules go to Base's constructor.
    template <class... TArgs>
    explicit TXQMotion(bool ASpriteRules, TArgs&&... Args) : Base(std::forward<TArgs>(Args)...), FSpriteRules(ASpriteRules)
    {
    }

    float Dx() const { return FDx; }
    void SetDx(float Value) { FDx = Value; }
    float Dy() const { return FDy; }
    void SetDy(float Value) { FDy = Value; }
    const TRectSides& Region() const { return FRegion; }
    void SetRegion(const TRectSides& Value) { FRegion = Value; }
    bool Flip() const { return FFlip; }
    void SetFlip(bool Value) { FFlip = Value; }
    bool AutoMove() const { return FAutoMove; }
    void SetAutoMove(bool Value); // switching off ends the auto-move
    bool AutoRotate() const { return FAutoRotate; }
    void SetAutoRotate(bool Value) { FAutoRotate = Value; }
    int Step() const { return FStep; }
    void SetStep(int Value) { FStep = Value < 1 ? 1 : Value > 50 ? 50 : Value; }
    bool Turbulent() const { return FTurbulent; }
    float Frequency() const { return FFreq; }
    void SetFrequency(float Value) { FFreq = Value < 2 ? 2 : Value; }
    float Amplify() const { return FAmplifier; }
    void SetAmplify(float Value) { FAmplifier = Value < 0.5f ? 0.5f : Value; }
    bool AutoMoving() const { return FAutoMoving; }
    int AutoRotateCount() const { return FAutoRotateCount; }

    // Visible, active and, with AutoMove, walking an auto-move path; without it, DX or DY not 0.
    bool Moving() const;
    void SetMoving(bool Value);

    // An auto-move to the content position (X, Y): the path from the object's content position,
    // straight or (Turbulent) a sine line; with AutoRotate first a turn towards it in 5 steps.
    void MoveTo(float X, float Y);
    // The same path walked by the object base (one point a step, OnMove with the end flag).
    void PathTo(float X, float Y);
    // A random target inside the Region, then MoveTo.
    void NewAutoTarget();

    void ChangePosition(QPointF Pt) override; // the Region follows the view unless Locked
    void CollideAction(TXQObjBase* CObj, TCollideEdges c) override;

protected:
    // One turning step after a MoveTo with AutoRotate: true while turning (no move this step).
    bool TurnStep();
    // Exactly one mover: the base's path walk, else the auto-move, else the free move.
    void MoveOneStep();
    void AutoMoveStep();
    void FreeMove();

    bool ReadMotionKey(const QString& Key, const QString& Value);
    void AppendMoveLines(QString& Out) const;     // DX, DY, Region
    void AppendFlipLines(QString& Out) const;     // Flip, EnableFlipX, EnableFlipY
    void AppendAutoMoveLines(QString& Out) const; // AutoMove, AutoRotate, Step
    void AppendWaveLines(QString& Out) const;     // Turbulent, Freq, Amplify
    // Script ids 19..27, 193, 251, 357, 358, 360, 361, 364; false for any other id.
    bool SetMotionValue(uint16_t pn, double IValue);
    bool GetMotionValue(uint16_t pn, double& Value) const;
    void CopyMotionFrom(const TXQMotion* Src);

    float FDx = 0;
    float FDy = 0;
    TRectSides FRegion;
    bool FFlip = false;
    bool FEnableFlipX = true;
    bool FEnableFlipY = true;
    bool FAutoMoving = false;
    bool FAutoMove = false;
    bool FAutoRotate = false;
    int FStep = 3;
    float FAutoRotateDelta = 0;
    int FAutoRotateCount = 0;
    bool FTurbulent = false;
    float FAmplifier = 5.0f;
    float FFreq = 3.0f;
    bool FEnableBouncing = true;

private:
    void BuildPathTo(float X, float Y);
    void TurnRound(TCollideEdges c);
    void TargetAwayFrom(TXQObjBase* CObj, TCollideEdges c);
    QPointF RandomRegionPoint() const;

    const bool FSpriteRules;
};

} // namespace pimoli
