// The draggable, resizable, skewable frame control.
#include "document/view/SelControl.h"

#include "core/GeneralTypes.h"
#include "exercises/models/DEXCtrls.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace pimoli {

namespace {

// The most room the widget leaves on each side for a sheared face.
constexpr qreal MaxShearRoom = 1 << 22;

// Where each handle sits on a rectangle.
QPointF HandlePoint(TGrabHandle H, const QRectF& R)
{
    const qreal l = R.left(), t = R.top(), r = R.right(), b = R.bottom();
    const qreal cx = (l + r) / 2, cy = (t + b) / 2;
    switch (H) {
    case TGrabHandle::LeftTop: return {l, t};
    case TGrabHandle::RightTop: return {r, t};
    case TGrabHandle::LeftBottom: return {l, b};
    case TGrabHandle::RightBottom: return {r, b};
    case TGrabHandle::MiddleLeft: return {l, cy};
    case TGrabHandle::MiddleTop: return {cx, t};
    case TGrabHandle::MiddleRight: return {r, cy};
    case TGrabHandle::MiddleBottom: return {cx, b};
    case TGrabHandle::None: break;
    }
    return {};
}

// Edge handles change one dimension alone, so proportional mode leaves them out of both hit
// testing and painting.
bool IsMiddle(TGrabHandle H)
{
    return H == TGrabHandle::MiddleLeft || H == TGrabHandle::MiddleTop || H == TGrabHandle::MiddleRight
        || H == TGrabHandle::MiddleBottom;
}

// A corner satisfies two of these four edge tests and an edge handle one; None satisfies no test,
// so a resize without a handle would keep both dimensions.
bool MovesLeft(TGrabHandle H)
{
    return H == TGrabHandle::LeftTop || H == TGrabHandle::LeftBottom || H == TGrabHandle::MiddleLeft;
}

bool MovesTop(TGrabHandle H)
{
    return H == TGrabHandle::LeftTop || H == TGrabHandle::RightTop || H == TGrabHandle::MiddleTop;
}

bool MovesRight(TGrabHandle H)
{
    return H == TGrabHandle::RightTop || H == TGrabHandle::RightBottom || H == TGrabHandle::MiddleRight;
}

bool MovesBottom(TGrabHandle H)
{
    return H == TGrabHandle::LeftBottom || H == TGrabHandle::RightBottom || H == TGrabHandle::MiddleBottom;
}

// Hit-test order, and paint order, of the handles.
constexpr std::array HitOrder{TGrabHandle::MiddleLeft, TGrabHandle::MiddleRight, TGrabHandle::MiddleTop,
                              TGrabHandle::MiddleBottom, TGrabHandle::LeftTop,    TGrabHandle::RightTop,
                              TGrabHandle::RightBottom, TGrabHandle::LeftBottom};
// Corners come first here and last in the hit order. On a frame so small that the squares overlap,
// an edge handle is thus painted over a corner and also wins the press.
constexpr std::array PaintOrder{TGrabHandle::LeftTop,    TGrabHandle::RightTop,   TGrabHandle::LeftBottom,
                                TGrabHandle::RightBottom, TGrabHandle::MiddleLeft, TGrabHandle::MiddleRight,
                                TGrabHandle::MiddleTop,  TGrabHandle::MiddleBottom};

// Stores the value and tells the setter whether a repaint is due; setting the same value again
// costs nothing.
template <class T> bool Changed(T& Field, const T& Value)
{
    if (Field == Value) return false;
    Field = Value;
    return true;
}

} // namespace

TSelectionControl::TSelectionControl(QWidget* AOwner) : QWidget(AOwner)
{
    setMouseTracking(true); // the hot handle follows the pointer without a press
    setAttribute(Qt::WA_NoSystemBackground);
    UpdateGeometry();
}

TSelectionControl::~TSelectionControl() = default;

// Turns the angle in degrees into the shear factor, 45 giving 1. With skew off the factor is 0,
// which makes SkewPoint and UnskewPoint return their input, so callers need not test FSkew.
float TSelectionControl::SkewTan() const
{
    if (!FSkew || FSkewDistance == 0) return 0;
    // An angle that is no number shears nothing.
    const double t = std::tan(double(FSkewDistance) * std::numbers::pi / 180.0);
    return std::isfinite(t) ? float(t) : 0.0f;
}

// Maps a point of the upright frame to where it appears sheared. The shift is measured from the
// middle line, so the centre stays put: with height 100 and factor 1, (10, 100) goes to (60, 100)
// and (10, 0) to (-40, 0).
QPointF TSelectionControl::SkewPoint(const QPointF& P) const
{
    const qreal t = SkewTan();
    if (FSkewOrient == TSkewOrientation::skewHorizontal) return {P.x() + t * (P.y() - Height() / 2.0), P.y()};
    return {P.x(), P.y() + t * (P.x() - Width() / 2.0)};
}

// Exact inverse of SkewPoint, because the coordinate that drives the shift is itself unchanged.
// Pointer positions pass through here before they are compared with handles or used for dragging.
QPointF TSelectionControl::UnskewPoint(const QPointF& P) const
{
    const qreal t = SkewTan();
    if (FSkewOrient == TSkewOrientation::skewHorizontal) return {P.x() - t * (P.y() - Height() / 2.0), P.y()};
    return {P.x(), P.y() - t * (P.x() - Width() / 2.0)};
}

// Distance from the widget's corner to the frame's top-left. The corner is floored to a whole
// pixel, so the offset carries the position's fraction: x 10.5 with grip 3 and no skew needs room
// 4, puts the corner at 6 and returns 4.5.
QPointF TSelectionControl::WidgetOffset() const
{
    // Room for the handles (as far as the update area reaches) and for the sheared face.
    const qreal grip = std::ceil(FGripSize) + 1;
    // Near 90 and 270 degrees the sheared face reaches past any widget: its room is held so that
    // the widget's geometry stays within the integer range.
    const qreal shear = std::min(std::ceil(std::abs(SkewTan()) * (FSkewOrient == TSkewOrientation::skewHorizontal
                                                                      ? Height() / 2.0 : Width() / 2.0)),
                                 MaxShearRoom);
    const bool horz = FSkewOrient == TSkewOrientation::skewHorizontal;
    const QPointF corner(std::floor(FPosition.x() - grip - (horz ? shear : 0)),
                         std::floor(FPosition.y() - grip - (horz ? 0 : shear)));
    return FPosition - corner;
}

void TSelectionControl::UpdateGeometry()
{
    const QPointF off = WidgetOffset();
    const QPointF topLeft = FPosition - off;
    // The offset counts twice to leave the same room on the far side. Continuing with offset 4.5
    // and width 20, the widget is 29 wide, from 6 to 35, around a frame from 10.5 to 30.5.
    const int w = RoundBounded<int>(std::ceil(off.x() * 2 + FSize.width()));
    const int h = RoundBounded<int>(std::ceil(off.y() * 2 + FSize.height()));
    setGeometry(RoundBounded<int>(std::trunc(topLeft.x())), RoundBounded<int>(std::trunc(topLeft.y())), std::max(w, 1),
                std::max(h, 1));
    // setGeometry need not repaint when the whole-pixel rectangle stays the same, though a
    // fractional move still shifts what is drawn inside it.
    update();
}

void TSelectionControl::SetPosition(const QPointF& Value)
{
    if (Value == FPosition) return;
    FPosition = Value;
    UpdateGeometry();
}

void TSelectionControl::SetSize(const QSizeF& Value)
{
    // Negative sizes become 0 before the comparison, so they count as no change on a frame that is
    // already empty.
    const QSizeF v(std::max<qreal>(Value.width(), 0), std::max<qreal>(Value.height(), 0));
    if (v == FSize) return;
    FSize = v;
    UpdateGeometry();
}

// Sets both fields before the single geometry update, so dragging a left or top edge does not show
// a moved frame with its old size. An inverted rectangle collapses to zero size.
void TSelectionControl::SetBounds(const QRectF& Value)
{
    FPosition = Value.topLeft();
    FSize = QSizeF(std::max<qreal>(Value.width(), 0), std::max<qreal>(Value.height(), 0));
    UpdateGeometry();
}

void TSelectionControl::SetOpacity(float Value)
{
    if (Value == FOpacity) return;
    FOpacity = std::clamp(Value, 0.0f, 1.0f);
    update();
}

void TSelectionControl::SetBitmap(std::unique_ptr<QImage> Value)
{
    FBitmap = std::move(Value);
    if (FBitmap) {
        // Size is in logical units: an image 200 pixels wide at device ratio 2 makes a frame 100
        // wide. A null bitmap leaves the size as it was.
        const qreal ratio = FBitmap->devicePixelRatio() > 0 ? FBitmap->devicePixelRatio() : 1.0;
        SetSize(QSizeF(FBitmap->width() / ratio, FBitmap->height() / ratio));
    }
    update();
}

// The frame takes the picture's size; null keeps the current size and lets painting fall back to
// the bitmap or the dashed outline.
void TSelectionControl::SetPicture(TDEXImage* Value)
{
    FPicture = Value;
    if (Value) SetSize(QSizeF(Value->Width(), Value->Height()));
    update();
}

void TSelectionControl::SetFrameIndex(int Value)
{
    if (Changed(FPictureIndex, Value)) update();
}

void TSelectionControl::SetHideSelection(bool Value)
{
    if (Changed(FHideSelection, Value)) update();
}

void TSelectionControl::SetProportional(bool Value)
{
    if (Changed(FProportional, Value)) update();
}

void TSelectionControl::SetCanResize(bool Value)
{
    if (Changed(FCanResize, Value)) update();
}

void TSelectionControl::SetLineColor(TAlphaColor Value)
{
    if (Changed(FLineColor, Value)) update();
}

void TSelectionControl::SetColor(TAlphaColor Value)
{
    if (Changed(FColor, Value)) update();
}

void TSelectionControl::SetSelColor(TAlphaColor Value)
{
    if (Changed(FSelColor, Value)) update();
}

void TSelectionControl::SetSkew(bool Value)
{
    FSkew = Value;
    UpdateGeometry();
}

void TSelectionControl::SetSkewOrientation(TSkewOrientation Value)
{
    FSkewOrient = Value;
    // With skew off the factor is 0 whatever the orientation, so the value is just stored; SetSkew
    // recomputes the geometry when skew is turned on.
    if (FSkew) UpdateGeometry();
}

void TSelectionControl::SetSkewDistance(float Value)
{
    FSkewDistance = Value;
    if (FSkew) UpdateGeometry();
}

void TSelectionControl::SetGripSize(float Value)
{
    if (Value == FGripSize) return;
    if (Value < FGripSize) update(); // the old, larger handles are cleared first
    FGripSize = std::clamp(Value, 1.0f, 20.0f);
    UpdateGeometry();
}

// Expects a point already unskewed, since it compares with the upright rectangle. Each handle
// reaches FGripSize to either side of its centre, limits included.
TGrabHandle TSelectionControl::HandleAtPoint(const QPointF& P) const
{
    if (!FCanResize) return TGrabHandle::None;
    const QRectF r = LocalRect();
    for (TGrabHandle h : HitOrder) {
        if (FProportional && IsMiddle(h)) continue;
        const QPointF c = HandlePoint(h, r);
        if (std::abs(P.x() - c.x()) <= FGripSize && std::abs(P.y() - c.y()) <= FGripSize) return h;
    }
    return TGrabHandle::None;
}

bool TSelectionControl::PointInObjectLocal(float X, float Y) const
{
    if (LocalRect().contains(QPointF(X, Y))) return true;
    // Handles are centred on the border, so part of each lies outside the rectangle and needs its
    // own test.
    return HandleAtPoint(UnskewPoint(QPointF(X, Y))) != TGrabHandle::None;
}

// Non-empty custom bounds win over the parent's area. Known lets the caller tell a missing limit
// from an empty rectangle.
QRectF TSelectionControl::MovingBounds(bool& Known) const
{
    Known = true;
    if (FUseCustomBounds && !FCustomBounds.isEmpty()) return FCustomBounds;
    if (const QWidget* p = parentWidget()) return QRectF(0, 0, p->width(), p->height());
    Known = false; // a top-level control has nothing to stay inside
    return {};
}

void TSelectionControl::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, float X, float Y)
{
    if (!isEnabled()) return;
    const QPointF p = UnskewPoint(QPointF(X, Y));
    FDownPos = p;
    // Recorded for other buttons too: until release, MouseMove then neither drags nor tracks the
    // hot handle.
    FPressedButton = Button;
    FRefused = false;
    if (Button != Qt::LeftButton) return;
    // The ratio is fixed at the press, so rounding over many resize steps cannot make the
    // proportions drift. A frame without height uses 1.
    FRatio = Height() > 0 ? Width() / Height() : 1.0f;
    FActiveHandle = HandleAtPoint(p);
    if (FActiveHandle == TGrabHandle::None && OnStartMoving) {
        bool go = true;
        OnStartMoving(this, float(FPosition.x() + X), float(FPosition.y() + Y), go);
        // Clearing the button turns later moves into plain hovering, while FRefused keeps the
        // release from reporting a change.
        if (!go) {
            FPressedButton = Qt::NoButton;
            FRefused = true;
        }
    }
}

void TSelectionControl::MoveBy(const QPointF& P)
{
    const QPointF old = FPosition;
    // P is relative to the frame, which moves along, so the difference is added to the current
    // position, not the starting one. Pressed at x 5 and dragged to 12, the frame moves 7; the
    // same screen point then reads 5 again and adds nothing.
    QPointF pos = old + (P - FDownPos);
    bool known = false;
    const QRectF b = MovingBounds(known);
    if (FParentBounds) {
        if (known) {
            pos.setX(std::max(pos.x(), b.left()));
            pos.setY(std::max(pos.y(), b.top()));
            // Applied after the lower limits, so the right and bottom edges win when the frame is
            // larger than its bounds: 120 wide in 0 to 100 ends at x -20.
            pos.setX(std::min(pos.x(), b.right() - FSize.width()));
            pos.setY(std::min(pos.y(), b.bottom() - FSize.height()));
        } else {
            pos.setX(std::max<qreal>(pos.x(), 0));
            pos.setY(std::max<qreal>(pos.y(), 0));
        }
    }
    // The locked axis is restored after clamping, so the bounds cannot shift it either.
    if (FConstraint == TSelectionConstrain::Vertical) pos.setX(old.x());
    if (FConstraint == TSelectionConstrain::Horizontal) pos.setY(old.y());
    SetPosition(pos);
}

void TSelectionControl::ResizeTo(const QPointF& P)
{
    const qreal W = Width(), H = Height();
    const TGrabHandle h = FActiveHandle;
    qreal w = W, ht = H;
    // Local coordinates start at the frame's top-left, so the pointer's position is itself the new
    // edge: at width 100, a left handle dragged to x 20 leaves 80.
    if (MovesLeft(h)) w = W - P.x();
    if (MovesRight(h)) w = P.x();
    if (MovesTop(h)) ht = H - P.y();
    if (MovesBottom(h)) ht = P.y();
    const qreal minSize = FMinSize;
    // A side that was not dragged keeps its size here, even when it is below the minimum.
    if (w != W) w = std::max(w, minSize);
    if (ht != H) ht = std::max(ht, minSize);
    if (FProportional && FRatio > 0) {
        const qreal r = FRatio;
        // Fits the largest rectangle of the right ratio inside the dragged one. With ratio 2, 100
        // by 80 becomes 100 by 50, and 200 by 60 becomes 120 by 60.
        if (r * ht > w) {
            w = std::max(w, minSize);
            ht = w / r;
            // The minimum outranks the fit, and the other side follows the ratio: with minimum 10
            // and ratio 2, 15 by 40 first gives 15 by 7.5, then 20 by 10.
            if (ht < minSize) {
                ht = minSize;
                w = ht * r;
            }
        } else {
            ht = std::max(ht, minSize);
            w = ht * r;
            if (w < minSize) {
                w = minSize;
                ht = w / r;
            }
        }
    }
    // The fixed edges stay put: the new rectangle in the old local frame, then its centre through
    // the old shear into the parent, where the new (equally sheared) face is centred.
    const qreal left = MovesLeft(h) ? W - w : 0;
    const qreal top = MovesTop(h) ? H - ht : 0;
    const QPointF centre = FPosition + SkewPoint(QPointF(left + w / 2, top + ht / 2));
    QRectF bounds(centre - QPointF(w / 2, ht / 2), QSizeF(w, ht));
    if (FParentBounds) {
        if (const QWidget* p = parentWidget()) {
            // Moving one edge of a QRectF keeps the opposite edge, so clipping shortens the frame
            // instead of pushing it.
            if (bounds.left() < 0) bounds.setLeft(0);
            if (bounds.top() < 0) bounds.setTop(0);
            if (bounds.right() > p->width()) bounds.setRight(p->width());
            if (bounds.bottom() > p->height()) bounds.setBottom(p->height());
        }
    }
    SetBounds(bounds);
}

void TSelectionControl::MouseMove(Qt::KeyboardModifiers, float X, float Y)
{
    if (!isEnabled() || FDisableMoving) return;
    const QPointF p = UnskewPoint(QPointF(X, Y));
    if (FPressedButton == Qt::NoButton) {
        const TGrabHandle hot = HandleAtPoint(p);
        // Repaints when the pointer enters or leaves a handle, not on each move.
        if (hot != FHotHandle) {
            FHotHandle = hot;
            update();
        }
        return;
    }
    if (FPressedButton != Qt::LeftButton) return;
    if (FActiveHandle != TGrabHandle::None) ResizeTo(p);
    else MoveBy(p);
    // Reported for each left-button drag step, even when limits kept the frame where it was.
    if (OnTrack) OnTrack(this);
}

void TSelectionControl::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, float, float)
{
    if (!isEnabled()) return;
    // Fires before the drag state is reset, and also after a plain click that moved nothing.
    if (!FRefused && OnChange) OnChange(this);
    FPressedButton = Qt::NoButton;
    FActiveHandle = TGrabHandle::None;
    FRefused = false;
}

void TSelectionControl::DoMouseLeave()
{
    // No more moves arrive once the pointer is outside, so without this the last handle would keep
    // its hover colour.
    FHotHandle = TGrabHandle::None;
    update();
}

// Expects the painter's origin at the frame's top-left, which paintEvent arranges. A paint handler
// comes first, then the picture, the bitmap and the dashed outline.
void TSelectionControl::PaintTo(QPainter& Canvas)
{
    if (FHideSelection) return;
    Canvas.save();
    if (const qreal t = SkewTan(); t != 0) {
        // Same mapping as SkewPoint in matrix form: x + t * y - t * Height / 2. The two must
        // change together, or presses would miss the handles as drawn.
        const QTransform shear = FSkewOrient == TSkewOrientation::skewHorizontal
            ? QTransform(1, 0, t, 1, -t * Height() / 2.0, 0)
            : QTransform(1, t, 0, 1, 0, -t * Width() / 2.0);
        // Combining keeps the translation the painter already has.
        Canvas.setTransform(shear, true);
    }
    const QRectF local = LocalRect();
    // Half a pixel inwards, so that a pen of width 1 covers whole pixels instead of straddling
    // two.
    const QRectF r = local.adjusted(0.5, 0.5, -0.5, -0.5);
    const float opacity = FOpacity;
    if (OnPaint) {
        OnPaint(this, Canvas, local);
    } else if (FPicture) {
        FPicture->DrawInRect(Canvas, local, RoundInt(opacity * 100), FPictureIndex, 1, 1);
    } else if (FBitmap && !FBitmap->isNull()) {
        Canvas.setOpacity(opacity);
        Canvas.drawImage(local, *FBitmap, QRectF(0, 0, FBitmap->width(), FBitmap->height()));
    } else {
        Canvas.setOpacity(opacity);
        Canvas.setPen(QPen(QColor::fromRgba(FLineColor), 1, Qt::DashLine));
        Canvas.setBrush(Qt::NoBrush);
        Canvas.drawRect(r);
    }
    if (FCanResize) {
        // Set again because the handler and picture branches do not set it on the painter.
        Canvas.setOpacity(opacity);
        Canvas.setPen(QPen(QColor::fromRgba(FLineColor), 1, Qt::SolidLine));
        for (TGrabHandle h : PaintOrder) {
            if (FProportional && IsMiddle(h)) continue;
            // The disabled grey takes precedence over the hover colour.
            const TAlphaColor fill = !isEnabled() ? 0xFF808080 : h == FHotHandle ? FSelColor : FColor;
            const QPointF c = HandlePoint(h, r);
            const QRectF square(c.x() - FGripSize, c.y() - FGripSize, 2 * FGripSize, 2 * FGripSize);
            Canvas.fillRect(square, QColor::fromRgba(fill));
            Canvas.drawRect(square);
        }
    }
    Canvas.restore();
}

void TSelectionControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.translate(WidgetOffset());
    PaintTo(p);
}

void TSelectionControl::mousePressEvent(QMouseEvent* Event)
{
    const QPointF p = Event->position() - WidgetOffset();
    if (!PointInObjectLocal(float(p.x()), float(p.y()))) {
        Event->ignore(); // the margin around the rectangle belongs to what lies below
        return;
    }
    MouseDown(Event->button(), Event->modifiers(), float(p.x()), float(p.y()));
    Event->accept();
}

void TSelectionControl::mouseMoveEvent(QMouseEvent* Event)
{
    // The offset is read afresh for each event, because it changes with the position's fraction as
    // a drag proceeds.
    const QPointF p = Event->position() - WidgetOffset();
    MouseMove(Event->modifiers(), float(p.x()), float(p.y()));
}

void TSelectionControl::mouseReleaseEvent(QMouseEvent* Event)
{
    const QPointF p = Event->position() - WidgetOffset();
    MouseUp(Event->button(), Event->modifiers(), float(p.x()), float(p.y()));
}

void TSelectionControl::leaveEvent(QEvent* Event)
{
    QWidget::leaveEvent(Event);
    DoMouseLeave();
}

} // namespace pimoli
