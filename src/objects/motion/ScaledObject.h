// What sprites and buttons share: a picture drawn scaled and rotated about a centre, whose frames
// are hit-tested through that transform, and the property-text and script forms of those settings.
#pragma once

#include "scene/ObjBase.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <cstdint>

namespace pimoli {

class TXQDibContext;

// Script property ids of the sprite, button and moving-button kinds.
namespace spriteprop {
enum : uint16_t {
    pnDX = 19, pnDY = 20, pnRegionLeft = 21, pnRegionTop = 22, pnRegionRight = 23, pnRegionBottom = 24,
    pnFlip = 25, pnEnableFlipX = 26, pnEnableFlipY = 27, pnReturn = 28, pnSpeed = 30, pnMaxFrames = 43,
    pnPlayFrom = 44, pnPlayTo = 45, pnLoopCount = 48, pnAutoDie = 49, pnUpDownStyle = 64, pnDowned = 65,
    pnGroupID = 66, pnNormalStart = 67, pnNormalEnd = 68, pnHotStart = 69, pnHotEnd = 70, pnPressedStart = 71,
    pnPressedEnd = 72, pnRecycled = 73, pnMousePressed = 100, pnMouseIn = 101, pnClickable = 122, pnAngle = 125,
    pnFrame = 130, pnTurbulence = 193, pnScaleX = 216, pnScaleY = 217, pnStep = 251, pnStatus = 312,
    pnCenterX = 355, pnCenterY = 356, pnAutoMove = 357, pnAutoRotate = 358, pnStandFrames = 359,
    pnFrequency = 360, pnAmplify = 361, pnMoving = 364, pnProportional = 365, pnAlphaSensitive = 375,
    pnTransChilds = 411, pnBouncing = 414, pnMoveByFrame = 415, pnSourceFrame = 421,
};
} // namespace spriteprop

// One property-text line: key, ":", value, CR.
void AppendPropLine(QString& Out, const char* Key, const QString& Value);

// Property-text lines of the transform, in this order (written by AppendTransformLines):
//   Angle         float        read default 0
//   ScaleX        float        1 (stored as read)
//   ScaleY        float        1 (stored as read)
//   Proportional  "1" / "0"    the property-text Boolean rule
//   TransChilds   "1" / "0"
//   CenterX       float        0.5
//   CenterY       float        0.5
// "AlphaSens" ("1" / "0") is read here too; each kind writes it where its record has it.
class TXQScaledObject : public TXQObjBase {
public:
    // MinScale: the smallest scale a script may set.
    // The OnUser list is shown to script authors as "OnFrameChange".
    explicit TXQScaledObject(float AMinScale) : FMinScale(AMinScale) { macroUserName = QStringLiteral("OnFrameChange"); }

    float Angle() const { return FAngle; }
    float ScaleX() const { return FScaleX; }
    float ScaleY() const { return FScaleY; }
    QPointF CenterPos() const { return FCenterPos; }
    bool Proportional() const { return FProportional; }
    bool TransChilds() const { return FTransformChildren; }
    bool AlphaSensitive() const { return FAlphaSensitive; }

    // Script setters: an unchanged value does nothing; scales are held in MinScale .. 5 and, with
    // Proportional, set both axes; the children follow with TransChilds; OnTransform runs after
    // an angle or scale change, not after a centre change.
    void SetAngle(float Value);
    void SetScaleX(float Value);
    void SetScaleY(float Value);
    void SetCenterX(float Value);
    void SetCenterY(float Value);

    // A scene point in the object's local, unscaled and unrotated coordinates (mirroring undone).
    QPointF AbsolutePoint(float X, float Y) const;

    QPointF GetCenterPos() const override { return FCenterPos; }
    QSizeF GetScale() const override { return QSizeF(FScaleX, FScaleY); }
    float GetAngle() const override { return FAngle; }
    void UpdateLocalRect() override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;

protected:
    // The property-text keys above; false for any other key.
    bool ReadTransformKey(const QString& Key, const QString& Value);
    void AppendTransformLines(QString& Out) const;
    void CopyTransformFrom(const TXQScaledObject* Src);
    // Whether the scene point lands on frame FrameIndex (0-based) of the picture, a strip of
    // MaxFrames cells when it has no frame list: inside the object's size and, with
    // AlphaSensitive, on a pixel that is not transparent.
    bool HitsFrame(float X, float Y, int FrameIndex, int MaxFrames) const;
    // Frame FrameIndex of the picture's frame list at the object's position, scaled and turned
    // about the centre, mirrored by the flips, at the object's opacity.
    void DrawSheetFrame(TXQDibContext* ADib, int FrameIndex) const;
    // The frame-change macro (the OnUser list, shown as "OnFrameChange", event id 17) with
    // $OldFrame and $NewFrame, then a redraw.
    void FrameChanged(int OldFrame, int NewFrame);

    float FAngle = 0;
    QPointF FCenterPos{0.5, 0.5};
    float FScaleX = 1;
    float FScaleY = 1;
    bool FProportional = false;
    bool FTransformChildren = false;
    bool FAlphaSensitive = true;

private:
    void ScaleChanged();
    float FMinScale;
};

} // namespace pimoli
