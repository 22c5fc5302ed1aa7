// The skew object (module Talvo.Skew, scene type 41): its picture sheared by an angle that a tween
// sways between two limits, rows sliding sideways (horizontal) or columns up and down (vertical);
// in the turbulent mode every sway is a leg to a random angle of random length. It may also travel
// by (DX, DY) inside a region, turning back or jumping to the region's edge there.
#pragma once

#include "objects/effects/EffectMotion.h"
#include "scene/Animations.h"

#include <QPointF>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

class TXQDibContext;

// Stored as the base record; its property text goes on after the base lines with, in this order:
//   DX, DY, Region     the movement (EffectMotion.h)
//   Return             "1" / "0"
//   Orient             integer, 0 horizontal shear, else vertical; stored as read
//   Center             float, the fixed line (0 .. 1), read through SetSkewCenter
//   Duration           integer, frames of one sway; 10 when not a number, read through SetDuration
//   AutoReverse        "1" / "0", the tween's
//   AniType            integer 0 .. 2, the tween's easing direction
//   Interpolation      integer 0 .. 10, the tween's easing curve
//   Min, Max, Current  floats, stored as read (no clamping)
//   Turbulent          "1" / "0"
class TXQObjSkew : public TXQEffectMover<TXQObjBase, double> {
public:
    static constexpr uint8_t SkewStyle = 41;
    static constexpr float AngleLimit = 89;

    TXQObjSkew(); // Create: type 41, sway -10 .. 10 over 30 frames, horizontal about the top edge
    ~TXQObjSkew() override;

    float CurrentSkew() const { return FCurrent; }
    void SetCurrentSkew(float Value); // clamped to -89 .. 89
    float MinSkew() const { return FMin; }
    void SetMinSkew(float Value);
    float MaxSkew() const { return FMax; }
    void SetMaxSkew(float Value);
    float SkewCenter() const { return FCenter; }
    void SetSkewCenter(float Value); // clamped to 0 .. 1
    QPointF CenterPos() const { return FCenterPos; }
    void SetCenterX(float Value);
    void SetCenterY(float Value);
    uint16_t Orientation() const { return FOrient; }
    void SetOrientation(uint16_t Value);
    bool Vertical() const { return FOrient != 0; }
    int Duration() const { return FDuration; }
    // Negative becomes 0, which freezes the sway where it is; a non-zero one starts a stopped
    // sway of an active, enabled object in a playing scene.
    void SetDuration(int Value);
    bool Return() const { return FReturn; }
    bool Turbulence() const { return FTurbulence; }
    const TAnimationModel& Tween() const { return *FAni; }

    // A scene point in the unsheared picture's coordinates.
    QPointF AbsolutePoint(float X, float Y) const;

    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    void UpdateLocalRect() override;
    void SetActive(bool Value) override;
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

private:
    void MakeTween();
    void StartSway();
    void TurbulentLeg();

    std::unique_ptr<TAnimationModel> FAni;
    bool FReturn = true;
    float FCurrent = 0;
    uint16_t FOrient = 0;
    float FMin = -10;
    float FMax = 10;
    float FCenter = 0;
    QPointF FCenterPos{0.5, 0};
    bool FTurbulence = false;
    int FDuration = 30;
};

// The registration line of the scene's kind list: type byte 41, which receives its picture.
void RegisterSkewObject();

} // namespace pimoli
