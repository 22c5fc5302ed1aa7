// The background object (module Talvo.Background, scene type 0): a filled, bordered box with
// rounded corners, rotated about a centre point and optionally sheared; with AsBitmap it keeps a
// drawing surface of its own that the scene's pen commands draw on, and shows that surface.
#pragma once

#include "canvas/CanvasTypes.h"
#include "core/GeneralTypes.h"
#include "core/ScriptPin.h"
#include "scene/ObjBase.h"
#include "scene/SceneKinds.h"

#include <QBrush>
#include <QPen>
#include <QPointF>
#include <QString>
#include <QTransform>
#include <cstdint>
#include <memory>

class QPainter;

namespace pimoli {

class TDibCanvas;
class TXQDibContext;

// Property text, after the base lines, in this order:
//   key            value                 read
//   Color          colour text           through SetColor
//   BorderSize     decimal               stored as read (no clamp), default 0
//   BorderColor    colour text           through SetBorderColor
//   RoundSize      decimal               through SetRoundSize, default 0
//   LeftTop, RightTop, LeftBottom, RightBottom, Fill, AsBitmap      "1" / "0"
//   Angle          float                 default 0
//   ScaleX, ScaleY float                 stored as read (no clamp), default 1
//   Proportional   "1" / "0"
//   CenterX, CenterY float               default 0.5
//   Skew           "1" / "0"
//   Orient         decimal               default 0
//   SkewDis        float                 stored as read (no clamp), default 0
// Nothing is appended after the base record; what scripts drew on the surface is never stored.
// After every key the corner set is recomputed and, with AsBitmap, the surface is painted afresh.
class TXQObjBackground : public TXQObjBase, public IXQBackgroundKind {
public:
    static constexpr uint8_t BackgroundStyle = 0;

    TXQObjBackground(); // Create: black fill, white 1-pixel stroke, all corners, no surface
    ~TXQObjBackground() override;

    // ---- settings ----
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    int16_t BorderSize() const { return FBorderSize; }
    void SetBorderSize(int Value); // held in 0..20
    int RoundSize() const { return FRoundSize; }
    void SetRoundSize(int Value); // negative becomes 0
    bool LeftTop() const { return FLeftTop; }
    bool RightTop() const { return FRightTop; }
    bool LeftBottom() const { return FLeftBottom; }
    bool RightBottom() const { return FRightBottom; }
    void SetLeftTop(bool Value);
    void SetRightTop(bool Value);
    void SetLeftBottom(bool Value);
    void SetRightBottom(bool Value);
    TCorners Corners() const { return FCorners; }
    bool UseBitmap() const { return FUseBitmap; }
    void SetUseBitmap(bool Value); // on makes and paints the surface, off frees it
    float Angle() const { return FAngle; }
    void SetAngle(float Value);
    float ScaleX() const { return FScaleX; }
    float ScaleY() const { return FScaleY; }
    void SetScaleX(float Value); // held in 0.05..5; Proportional sets both
    void SetScaleY(float Value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool Value) { FProportional = Value; }
    QPointF CenterPos() const { return FCenterPos; }
    void SetCenterX(float Value);
    void SetCenterY(float Value);
    bool Skew() const { return FSkew; }
    void SetSkew(bool Value);
    uint8_t SkewOrientation() const { return FSkewOrient; }
    void SetSkewOrientation(uint8_t Value);
    float SkewDistance() const { return FSkewDistance; }
    void SetSkewDistance(float Value); // held in -89..89
    QPointF GraphPos() const { return FGraphPos; }
    const QBrush& FillBrush() const { return FFill; }
    const QPen& StrokeBrush() const { return FStroke; }
    // The drawing surface while AsBitmap is on, else none.
    TDibCanvas* DibCanvas() const { return FDibCanvas.get(); }

    bool Fill = true; // paint the inside of the box

    // A scene point in surface coordinates: the inverse of the drawing transform.
    QPointF AbsolutePoint(float X, float Y) const;

    // ---- drawing on the surface (nothing without one, except SetGraphAttr and MoveTo) ----
    void SetGraphAttr(TColor AColor, int16_t AWidth) override;
    void MoveTo(float X, float Y) override;    // surface coordinates
    void LineTo(float X, float Y) override;    // an offset from the position, in scene orientation
    void BarTo(float X, float Y) override;     // surface coordinates
    void ElippseTo(float X, float Y) override; // surface coordinates
    void Clear() override;
    // Obj drawn onto the surface at the pen. A background already drawing an object onto its
    // surface refuses to start again, so an object's show or hide macro cannot draw it back onto
    // itself, directly or through a chain of backgrounds, without end. The show and hide macros
    // run outside the painter pass; the object is drawn onto the surface as it is after the show
    // macro (none when that macro switched it off), and a surface freed or resized while the
    // object draws is kept until the drawing ends.
    void DrawObject(TXQObjBase* Obj, bool UseLocal) override;

    // ---- overrides, in the order of the base's slots ----
    void SizeChanged() override;
    void UpdateLocalRect() override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void DoMouseDown(float X, float Y) override;
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    void BeforePlay() override;
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;
    QPointF GetCenterPos() const override { return FCenterPos; }
    QSizeF GetScale() const override { return QSizeF(FScaleX, FScaleY); }
    float GetAngle() const override { return FAngle; }

private:
    void UpdateCorners();
    void PrepareSurface();
    void ReleaseSurface();
    void RepaintSurface();
    void PaintBox(QPainter& P, float X, float Y);
    bool Transformed() const { return FSkew || !FUseBitmap; } // rotated about the middle, no scale
    void PaintBoxCached(QPainter& P, const QTransform& Form);

    struct TBoxPicture;
    std::unique_ptr<TBoxPicture> FBoxPicture; // the painted box kept while its look stays

    // Surfaces freed or replaced while DrawObject runs are parked here until it returns.
    TPinnedRelease<TDibCanvas> FSurfaceRelease;
    std::unique_ptr<TDibCanvas> FDibCanvas;
    QBrush FFill;
    QPen FStroke;
    int FRoundSize = 0;
    bool FLeftTop = true;
    bool FRightTop = true;
    bool FLeftBottom = true;
    bool FRightBottom = true;
    TCorners FCorners = AllCorners;
    bool FUseBitmap = false;
    TColor FColor = 0;
    int16_t FBorderSize = 0;
    TColor FBorderColor = 0xFFFFFF;
    float FAngle = 0;
    float FScaleX = 1;
    float FScaleY = 1;
    bool FProportional = false;
    QPointF FCenterPos{0.5, 0.5};
    bool FSkew = false;
    uint8_t FSkewOrient = 0;
    float FSkewDistance = 0;
    QPointF FGraphPos;
    bool FDrawingObject = false; // DrawObject is running
};

void RegisterBackgroundObject();

} // namespace pimoli
