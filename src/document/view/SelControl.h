// A draggable frame control with optional grab handles for resizing, a picture or bitmap face,
// a horizontal or vertical skew and bounds that limit where it may go.
#pragma once

#include "core/GeneralTypes.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QPainter;

namespace pimoli {

class TDEXImage;

enum class TGrabHandle : uint8_t {
    None, LeftTop, RightTop, LeftBottom, RightBottom, MiddleLeft, MiddleTop, MiddleRight, MiddleBottom
};
enum class TSkewOrientation : uint8_t { skewHorizontal, skewVertical };
enum class TSelectionConstrain : uint8_t { Anywhere, Vertical, Horizontal };

// X, Y: the press in the parent's coordinates; clearing ContinueMove refuses the drag.
using TSelectionStartMovingEvent = std::function<void(TObject* Sender, float X, float Y, bool& ContinueMove)>;
using TSelectionPaintEvent = std::function<void(TObject* Sender, QPainter& Canvas, const QRectF& ARect)>;

// The control's rectangle is kept in floats in the parent's coordinates (Position, Size). Its
// handles and skewed face reach past that rectangle, so the widget itself is the rectangle grown
// by a margin on every side; pointer and paint coordinates are local to the rectangle, not to
// the widget. The control grabs the pointer while pressed, as every widget does.
class TSelectionControl : public QWidget, public TObject {
public:
    explicit TSelectionControl(QWidget* AOwner = nullptr);
    ~TSelectionControl() override;

    QPointF Position() const { return FPosition; }
    void SetPosition(const QPointF& Value);
    QSizeF Size() const { return FSize; }
    void SetSize(const QSizeF& Value);
    float Width() const { return float(FSize.width()); }
    float Height() const { return float(FSize.height()); }
    QRectF BoundsRect() const { return QRectF(FPosition, FSize); }
    void SetBounds(const QRectF& Value);
    QRectF LocalRect() const { return QRectF(QPointF(), FSize); }
    // The control's own opacity; its painting uses it as the absolute opacity.
    float Opacity() const { return FOpacity; }
    void SetOpacity(float Value);

    QImage* Bitmap() const { return FBitmap.get(); }
    // Takes ownership; the size becomes the bitmap's size over its device pixel ratio.
    void SetBitmap(std::unique_ptr<QImage> Value);
    TDEXImage* Picture() const { return FPicture; }
    // A reference only, forgotten when the image is destroyed; the size becomes the picture's.
    void SetPicture(TDEXImage* Value);
    int FrameIndex() const { return FPictureIndex; }
    void SetFrameIndex(int Value);
    bool ParentBounds() const { return FParentBounds; }
    void SetParentBounds(bool Value) { FParentBounds = Value; }
    bool UseCustomBounds() const { return FUseCustomBounds; }
    void SetUseCustomBounds(bool Value) { FUseCustomBounds = Value; }
    QRectF CustomBounds() const { return FCustomBounds; }
    void SetCustomBounds(const QRectF& Value) { FCustomBounds = Value; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    int MinSize() const { return FMinSize; }
    void SetMinSize(int Value) { FMinSize = Value <= 0 ? 1 : Value; }
    bool Proportional() const { return FProportional; }
    void SetProportional(bool Value);
    float GripSize() const { return FGripSize; }
    void SetGripSize(float Value);
    bool CanResize() const { return FCanResize; }
    void SetCanResize(bool Value);
    TAlphaColor LineColor() const { return FLineColor; }
    void SetLineColor(TAlphaColor Value);
    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor Value);
    TAlphaColor SelColor() const { return FSelColor; }
    void SetSelColor(TAlphaColor Value);
    bool Skew() const { return FSkew; }
    void SetSkew(bool Value);
    TSkewOrientation SkewOrientation() const { return FSkewOrient; }
    void SetSkewOrientation(TSkewOrientation Value);
    float SkewDistance() const { return FSkewDistance; } // degrees
    void SetSkewDistance(float Value);
    bool DisableMoving() const { return FDisableMoving; }
    void SetDisableMoving(bool Value) { FDisableMoving = Value; }
    TSelectionConstrain Constraint() const { return FConstraint; }
    void SetConstraint(TSelectionConstrain Value) { FConstraint = Value; }
    TGrabHandle HotHandle() const { return FHotHandle; }
    TGrabHandle ActiveHandle() const { return FActiveHandle; }

    TNotifyEvent OnChange;
    TNotifyEvent OnTrack;
    TSelectionStartMovingEvent OnStartMoving;
    TSelectionPaintEvent OnPaint; // replaces the face (picture, bitmap or dashed frame)

    // The skew shear of the face about its centre line, and back.
    QPointF SkewPoint(const QPointF& P) const;
    QPointF UnskewPoint(const QPointF& P) const;
    // The handle whose square holds the unskewed local point; None without resize handles.
    TGrabHandle HandleAtPoint(const QPointF& P) const;
    // The rectangle, or a handle square reaching past it.
    bool PointInObjectLocal(float X, float Y) const;

    // Pointer handling in local coordinates; the widget's mouse events arrive here.
    void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, float X, float Y);
    void MouseMove(Qt::KeyboardModifiers Shift, float X, float Y);
    void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, float X, float Y);
    void DoMouseLeave();
    // Paints in local coordinates.
    void PaintTo(QPainter& Canvas);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    float SkewTan() const;
    QPointF WidgetOffset() const; // the rectangle's top-left inside the widget
    void UpdateGeometry();
    QRectF MovingBounds(bool& Known) const;
    void MoveBy(const QPointF& P);
    void ResizeTo(const QPointF& P);

    std::unique_ptr<QImage> FBitmap;
    QPointer<TDEXImage> FPicture;
    int FPictureIndex = 0;
    bool FParentBounds = true;
    bool FUseCustomBounds = false;
    QRectF FCustomBounds;
    bool FHideSelection = false;
    int FMinSize = 15;
    bool FProportional = false;
    float FGripSize = 3.0f;
    float FRatio = 1.0f;
    TGrabHandle FActiveHandle = TGrabHandle::None;
    TGrabHandle FHotHandle = TGrabHandle::None;
    QPointF FDownPos;
    bool FCanResize = true;
    TAlphaColor FLineColor = 0xFF1072C5;
    TAlphaColor FColor = 0xFFFFFFFF;
    TAlphaColor FSelColor = 0xFFFF0000;
    bool FSkew = false;
    TSkewOrientation FSkewOrient = TSkewOrientation::skewHorizontal;
    float FSkewDistance = 0;
    bool FDisableMoving = false;
    TSelectionConstrain FConstraint = TSelectionConstrain::Anywhere;

    QPointF FPosition;
    QSizeF FSize{50, 50};
    float FOpacity = 1.0f;
    Qt::MouseButton FPressedButton = Qt::NoButton;
    bool FRefused = false; // the press was refused by OnStartMoving
};

} // namespace pimoli
