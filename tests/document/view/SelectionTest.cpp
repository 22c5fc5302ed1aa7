// The translucent rectangle layer and the frame control with grab handles, driven by simulated
// mouse events through the widget.
#include "document/view/FESelection.h"
#include "document/view/SelControl.h"

#include "core/XQDibObj.h"
#include "exercises/models/DEXCtrls.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>

namespace pimoli {
namespace {

// Checks a layer of translucent rectangles and a draggable, resizable frame control by reading
// back their geometry and painted pixels. The layer's tests build it directly and paint it into an
// image. The control's tests share a fixture that puts one control into a parent which counts
// presses, sends mouse events straight to the control and counts its two callbacks. Pointer
// positions are written in the parent's coordinates and converted as each event is sent, because
// the widget moves under the pointer during a drag. Tables of drags restore the bounds and zero
// the counters before each case, so a case does not depend on the one before it.
QImage Blank(int W, int H, QColor Fill = Qt::transparent)
{
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is filled before anything is painted on it or
    // compared with it.
    img.fill(Fill);
    return img;
}

TEST(DocumentSelection, StartAndEndPointsFollowTheOrigin)
{
    TDocumentSelection s;
    EXPECT_EQ(s.GetSelStartPoint(), QPointF());
    EXPECT_EQ(s.GetSelEndPoint(), QPointF());
    s.AddRect(QRectF(10, 20, 30, 5));
    s.AddRect(QRectF(0, 40, 50, 5));
    s.SetOrigin(QPointF(3, 4));
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.GetSelStartPoint(), QPointF(13, 24));
    // The start is the top left of the first rectangle, (10, 20) + (3, 4). The end is the bottom
    // right of the rectangle added last, (50, 45) + (3, 4).
    EXPECT_EQ(s.GetSelEndPoint(), QPointF(53, 49));
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    // Clear drops the origin too, so rectangles added later are not shifted by an old one.
    EXPECT_EQ(s.Origin(), QPointF());
    EXPECT_EQ(s.GetSelEndPoint(), QPointF());
}

TEST(DocumentSelection, FillsItsRectanglesTranslucentlyAtTheOrigin)
{
    TDocumentSelection s;
    s.AddRect(QRectF(10, 10, 20, 10));
    s.AddRect(QRectF(40, 10, 5, 5));
    s.SetOrigin(QPointF(5, 0));
    QImage img = Blank(60, 30, Qt::white);
    {
        QPainter p(&img);
        s.Draw(p);
    }
    // $A05000 (blue A0, green 50, red 00) at 0.3 over white.
    const QRgb inside = img.pixel(16, 12);
    // Red is 255 * 0.7 = 178.5, green 178.5 + 24 = 202.5 and blue 178.5 + 48 = 226.5; the
    // tolerance of 1.5 absorbs rounding to whole channel values.
    EXPECT_NEAR(qRed(inside), 255 * 0.7, 1.5);
    EXPECT_NEAR(qGreen(inside), 255 * 0.7 + 0x50 * 0.3, 1.5);
    EXPECT_NEAR(qBlue(inside), 255 * 0.7 + 0xA0 * 0.3, 1.5);
    // With the origin at x 5 the first rectangle covers columns 15 to 35. Column 12 would be
    // coloured if the origin were ignored, since the unmoved rectangle starts at 10.
    EXPECT_EQ(img.pixel(12, 12), qRgb(255, 255, 255)) << "left of the moved rectangle";
    EXPECT_EQ(img.pixel(47, 12), inside) << "the second rectangle, same colour";
    EXPECT_EQ(img.pixel(16, 22), qRgb(255, 255, 255));
}

// A parent 200 x 100 that records the presses its children pass on.
class TParent : public QWidget {
public:
    int Presses = 0;

protected:
    // Qt offers a mouse press that a child ignores to its parent, so this count tells whether the
    // control took a press or let it through.
    void mousePressEvent(QMouseEvent*) override { ++Presses; }
};

// A control 40 x 20 at (20, 30) in its parent; pointer positions are given in the parent.
class SelControl : public ::testing::Test {
protected:
    SelControl()
    {
        Parent.resize(200, 100);
        // The parent widget owns the control and deletes it, so the fixture keeps a plain pointer
        // and has no clean-up of its own.
        Ctl = new TSelectionControl(&Parent);
        Ctl->SetBounds(QRectF(20, 30, 40, 20));
        Ctl->OnTrack = [this](TObject*) { ++Tracks; };
        Ctl->OnChange = [this](TObject*) { ++Changes; };
    }

    void Send(QEvent::Type Type, QPointF At, Qt::MouseButton Button = Qt::LeftButton)
    {
        // The widget's corner is not the control's position, as the widget includes a margin for
        // the handles. It is read again for each event because a drag shifts it.
        const QPointF local = At - QPointF(Ctl->pos());
        // Qt reports the buttons held after the event: none after a release, the pressed one
        // during a press or a move. The button that caused the event is NoButton for a move.
        const Qt::MouseButtons held = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Button);
        QMouseEvent ev(Type, local, Parent.mapToGlobal(At), Type == QEvent::MouseMove ? Qt::NoButton : Button, held,
                       Qt::NoModifier);
        QApplication::sendEvent(Ctl, &ev);
    }
    // One press, one move and one release at the move's end point, so a drag that is accepted is
    // expected to give exactly one OnTrack and one OnChange.
    void Drag(QPointF From, QPointF To, Qt::MouseButton Button = Qt::LeftButton)
    {
        Send(QEvent::MouseButtonPress, From, Button);
        Send(QEvent::MouseMove, To, Button);
        Send(QEvent::MouseButtonRelease, To, Button);
    }
    // Paints without showing a window. Local point (x, y) lands on pixel (x + 10, y + 10), which
    // leaves room for handle squares that reach outside the rectangle.
    QImage Paint()
    {
        QImage img = Blank(80, 60);
        QPainter p(&img);
        p.translate(10, 10);
        Ctl->PaintTo(p);
        return img;
    }

    TParent Parent;
    TSelectionControl* Ctl = nullptr;
    int Tracks = 0, Changes = 0;
};

TEST_F(SelControl, SettersClampGripAndMinimumSizes)
{
    struct Case {
        float In, Grip;
    };
    // The grip is held between 1 and 20: 50 becomes 20, 0.2 becomes 1 and 7 passes unchanged.
    for (Case c : {Case{50, 20}, Case{0.2f, 1}, Case{7, 7}}) {
        Ctl->SetGripSize(c.In);
        EXPECT_FLOAT_EQ(Ctl->GripSize(), c.Grip) << c.In;
    }
    struct MinCase {
        int In, Min;
    };
    for (MinCase c : {MinCase{-3, 1}, MinCase{0, 1}, MinCase{8, 8}}) {
        Ctl->SetMinSize(c.In);
        EXPECT_EQ(Ctl->MinSize(), c.Min) << c.In;
    }
}

TEST_F(SelControl, TheWidgetLeavesRoomForTheHandlesOutsideTheRectangle)
{
    // Grip 3: the update area reaches 4 beyond every edge.
    EXPECT_LE(Ctl->geometry().left(), 16);
    EXPECT_LE(Ctl->geometry().top(), 26);
    // QRect::right() is the last column inside, one less than left plus width, so 1 is added
    // before comparing with 60 + 4. The comparisons allow a larger widget.
    EXPECT_GE(Ctl->geometry().right() + 1, 64);
    EXPECT_GE(Ctl->geometry().bottom() + 1, 54);
}

TEST_F(SelControl, BitmapAndPictureSetTheSize)
{
    auto bmp = std::make_unique<QImage>(Blank(40, 24, Qt::green));
    // At a device pixel ratio of 2, the 40 x 24 pixels count as 20 x 12 logical units, and that is
    // the size the control takes.
    bmp->setDevicePixelRatio(2);
    Ctl->SetBitmap(std::move(bmp));
    EXPECT_EQ(Ctl->Size(), QSizeF(20, 12));

    QImage strip = Blank(24, 8, Qt::red);
    for (int y = 0; y < 8; ++y)
        for (int x = 12; x < 24; ++x) strip.setPixel(x, y, qRgb(0, 0, 255));
    auto dib = std::make_unique<TDibObject>(false);
    dib->AssignBitmap(new QImage(strip), true);
    auto image = std::make_unique<TDEXImage>();
    image->AssignDib(dib.get());
    image->SetCount(2);
    Ctl->SetPicture(image.get());
    EXPECT_EQ(Ctl->Size(), QSizeF(12, 8));
    // Handles are switched off so that the 12 x 8 face is probed alone. Pixel (16, 14) is local
    // (6, 4), the middle of the face.
    Ctl->SetCanResize(false);
    Ctl->SetFrameIndex(1);
    const QImage face = Paint();
    EXPECT_EQ(face.pixel(16, 14), qRgb(0, 0, 255)) << "frame 1 of the picture";
    // The control does not own the picture, so it has to drop its pointer when the picture dies.
    // The bitmap set earlier was kept underneath and becomes the face again.
    image.reset();
    EXPECT_EQ(Ctl->Picture(), nullptr) << "a destroyed picture is forgotten";
    EXPECT_EQ(Paint().pixel(16, 14), qRgb(0, 255, 0)) << "the bitmap face shows again";
}

TEST_F(SelControl, APaintHandlerReplacesTheFaceButNotTheHandles)
{
    QRectF given;
    Ctl->OnPaint = [&](TObject*, QPainter& Canvas, const QRectF& R) {
        given = R;
        Canvas.fillRect(R, Qt::green);
    };
    const QImage img = Paint();
    // The handler gets the rectangle in local coordinates; the move to (10, 10) is already in the
    // painter.
    EXPECT_EQ(given, QRectF(0, 0, 40, 20));
    EXPECT_EQ(img.pixel(30, 20), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(10, 10), qRgb(255, 255, 255)) << "the handles over it";
}

TEST_F(SelControl, HandlesAreFoundInTheirOrder)
{
    using H = TGrabHandle;
    struct Case {
        QPointF At;
        H Handle;
    };
    // A handle is a square reaching 3 to each side of its point, edges included: (-3, -3) still
    // hits the left top one, while x -3.5 misses it.
    const Case cases[] = {
        {{0, 0}, H::LeftTop},        {{40, 0}, H::RightTop},    {{0, 20}, H::LeftBottom},
        {{40, 20}, H::RightBottom},  {{0, 10}, H::MiddleLeft},  {{20, 0}, H::MiddleTop},
        {{40, 10}, H::MiddleRight},  {{20, 20}, H::MiddleBottom}, {{20, 10}, H::None},
        {{-3, -3}, H::LeftTop},      {{-3.5, 0}, H::None},      {{43, 23}, H::RightBottom},
    };
    for (const Case& c : cases) EXPECT_EQ(Ctl->HandleAtPoint(c.At), c.Handle) << c.At.x() << "," << c.At.y();

    Ctl->SetProportional(true);
    EXPECT_EQ(Ctl->HandleAtPoint({0, 10}), H::None) << "no middle handles when proportional";
    EXPECT_EQ(Ctl->HandleAtPoint({40, 20}), H::RightBottom);
    Ctl->SetProportional(false);

    Ctl->SetSize(QSizeF(6, 6)); // overlapping squares: the middle ones come first
    // At 6 x 6 the point (0, 1) lies in the left top, middle top and middle left squares, and
    // middle left wins. Likewise (4, 6) lies in middle bottom and right bottom too, but middle
    // right is found first.
    EXPECT_EQ(Ctl->HandleAtPoint({0, 1}), H::MiddleLeft);
    EXPECT_EQ(Ctl->HandleAtPoint({4, 6}), H::MiddleRight);

    Ctl->SetCanResize(false);
    EXPECT_EQ(Ctl->HandleAtPoint({0, 0}), H::None);
}

TEST_F(SelControl, HitTestTakesTheRectangleAndHandleSquares)
{
    EXPECT_TRUE(Ctl->PointInObjectLocal(20, 10));
    EXPECT_TRUE(Ctl->PointInObjectLocal(-2, -2)) << "a handle square reaches past the rectangle";
    EXPECT_FALSE(Ctl->PointInObjectLocal(-2, 10 - 6));
    // A press in the margin beside the rectangle goes on to the parent.
    Send(QEvent::MouseButtonPress, QPointF(18, 36));
    // (18, 36) is local (-2, 6), in the gap between the corner square, which ends at y 3, and the
    // middle one, which starts at y 7.
    EXPECT_EQ(Parent.Presses, 1);
    Send(QEvent::MouseButtonPress, QPointF(30, 40));
    EXPECT_EQ(Parent.Presses, 1);
}

TEST_F(SelControl, DraggingMovesWithinTheBoundsAndConstraint)
{
    using C = TSelectionConstrain;
    struct Case {
        const char* What;
        C Constraint;
        bool ParentBounds, Custom;
        QPointF To;
        QPointF Position;
    };
    // The press is at (30, 40), so the free case moves by (20, 5) from (20, 30) to (40, 35). At
    // the right edge x stops at 200 - 40 = 160. The custom bounds end at (100, 60), which stops
    // the control at (60, 40).
    const Case cases[] = {
        {"free", C::Anywhere, true, false, {50, 45}, {40, 35}},
        {"vertical keeps x", C::Vertical, true, false, {50, 45}, {20, 35}},
        {"horizontal keeps y", C::Horizontal, true, false, {50, 45}, {40, 30}},
        {"stops at the parent's right edge", C::Anywhere, true, false, {300, 40}, {160, 30}},
        {"stops at the parent's top left", C::Anywhere, true, false, {-50, -50}, {0, 0}},
        {"unbounded", C::Anywhere, false, false, {300, 40}, {290, 30}},
        {"custom bounds", C::Anywhere, true, true, {300, 300}, {60, 40}},
    };
    for (const Case& c : cases) {
        Ctl->SetBounds(QRectF(20, 30, 40, 20));
        Ctl->SetConstraint(c.Constraint);
        Ctl->SetParentBounds(c.ParentBounds);
        Ctl->SetUseCustomBounds(c.Custom);
        Ctl->SetCustomBounds(QRectF(10, 10, 90, 50));
        // Zeroed after the setters, so that nothing they might announce is counted as part of the
        // drag.
        Tracks = Changes = 0;
        Drag(QPointF(30, 40), c.To);
        EXPECT_EQ(Ctl->Position(), c.Position) << c.What;
        EXPECT_EQ(Ctl->Size(), QSizeF(40, 20)) << c.What;
        EXPECT_EQ(Tracks, 1) << c.What;
        EXPECT_EQ(Changes, 1) << c.What;
    }
}

TEST_F(SelControl, TheWidgetFollowsTheMovesSoLaterEventsStayLocal)
{
    Send(QEvent::MouseButtonPress, QPointF(30, 40));
    Send(QEvent::MouseMove, QPointF(40, 40));
    Send(QEvent::MouseMove, QPointF(55, 50));
    Send(QEvent::MouseButtonRelease, QPointF(55, 50));
    // The total is measured from the press: (55, 50) - (30, 40) = (25, 10), added to (20, 30).
    // Adding up offsets in a frame that moves along would give another result.
    EXPECT_EQ(Ctl->Position(), QPointF(45, 40));
    EXPECT_EQ(Tracks, 2);
}

TEST_F(SelControl, ARefusedPressNeitherMovesNorChanges)
{
    QPointF pressedAt;
    // Continue is passed by reference; clearing it cancels the whole gesture, so the move and the
    // release that follow have no effect either.
    Ctl->OnStartMoving = [&](TObject*, float X, float Y, bool& Continue) {
        pressedAt = QPointF(X, Y);
        Continue = false;
    };
    Drag(QPointF(30, 40), QPointF(80, 60));
    EXPECT_EQ(pressedAt, QPointF(30, 40)) << "the press in the parent's coordinates";
    EXPECT_EQ(Ctl->Position(), QPointF(20, 30));
    EXPECT_EQ(Tracks, 0);
    EXPECT_EQ(Changes, 0);
    // The next press is accepted again.
    Ctl->OnStartMoving = nullptr;
    Drag(QPointF(30, 40), QPointF(40, 40));
    EXPECT_EQ(Ctl->Position(), QPointF(30, 30));
    EXPECT_EQ(Changes, 1);
}

TEST_F(SelControl, OnlyTheLeftButtonDragsAndDisableMovingStopsIt)
{
    Drag(QPointF(30, 40), QPointF(50, 50), Qt::RightButton);
    EXPECT_EQ(Ctl->Position(), QPointF(20, 30));
    EXPECT_EQ(Tracks, 0);
    Ctl->SetDisableMoving(true);
    Drag(QPointF(30, 40), QPointF(50, 50));
    EXPECT_EQ(Ctl->Position(), QPointF(20, 30));
    EXPECT_EQ(Tracks, 0);
}

TEST_F(SelControl, HandlesResizeKeepingTheOppositeEdges)
{
    struct Case {
        const char* What;
        QPointF From, To;
        bool Proportional;
        QRectF Bounds;
    };
    // The control spans (20, 30) .. (60, 50); MinSize 15.
    const Case cases[] = {
        {"right bottom", {60, 50}, {80, 60}, false, {20, 30, 60, 30}},
        {"left top", {20, 30}, {10, 25}, false, {10, 25, 50, 25}},
        {"middle right only widens", {60, 40}, {70, 90}, false, {20, 30, 50, 20}},
        {"middle top only heightens", {40, 30}, {0, 20}, false, {20, 20, 40, 30}},
        {"past the opposite corner stops at MinSize", {20, 30}, {100, 90}, false, {45, 35, 15, 15}},
        {"past the right edge of the parent is cut", {60, 50}, {250, 60}, false, {20, 30, 180, 30}},
        {"proportional: the height rules", {60, 50}, {100, 55}, true, {20, 30, 50, 25}},
        {"proportional: the width rules", {60, 50}, {70, 90}, true, {20, 30, 50, 25}},
        {"proportional at the minimum", {60, 50}, {0, 0}, true, {20, 30, 30, 15}},
    };
    for (const Case& c : cases) {
        Ctl->SetBounds(QRectF(20, 30, 40, 20));
        // The ratio is 2 to 1 and the smaller candidate wins. Dragging to (100, 55) asks for 80 x
        // 25 and gives 50 x 25. At the minimum the height of 15 sets the width to 30.
        Ctl->SetProportional(c.Proportional);
        Tracks = Changes = 0;
        Drag(c.From, c.To);
        EXPECT_EQ(Ctl->BoundsRect(), c.Bounds) << c.What;
        EXPECT_EQ(Tracks, 1) << c.What;
        EXPECT_EQ(Changes, 1) << c.What;
        EXPECT_EQ(Ctl->ActiveHandle(), TGrabHandle::None) << c.What;
    }
}

TEST_F(SelControl, ASkewedControlKeepsItsFixedCornerWhileResizing)
{
    Ctl->SetSkew(true);
    Ctl->SetSkewDistance(45); // x' = x + (y - height / 2)
    const auto corner = [&](QPointF Local) { return Ctl->Position() + Ctl->SkewPoint(Local); };
    EXPECT_EQ(corner({0, 0}), QPointF(10, 30));
    const QPointF grip = corner({40, 20}); // where the right-bottom handle shows
    EXPECT_EQ(grip, QPointF(70, 50));
    Send(QEvent::MouseButtonPress, grip);
    EXPECT_EQ(Ctl->ActiveHandle(), TGrabHandle::RightBottom) << "the pointer is unskewed before the hit test";
    Send(QEvent::MouseMove, QPointF(90, 70));
    Send(QEvent::MouseButtonRelease, QPointF(90, 70));
    // The corners lie (80, 40) apart on screen. The height is 40, the skew accounts for 40 of the
    // horizontal distance, and 40 is left as width. Position x must go from 20 to 30, since the
    // top edge now shifts left by 20 instead of 10.
    EXPECT_EQ(Ctl->Size(), QSizeF(40, 40));
    const QPointF fixed = corner({0, 0});
    EXPECT_NEAR(fixed.x(), 10, 1e-4);
    EXPECT_NEAR(fixed.y(), 30, 1e-4);
    const QPointF moved = corner({40, 40});
    EXPECT_NEAR(moved.x(), 90, 1e-4) << "the dragged corner follows the pointer";
    EXPECT_NEAR(moved.y(), 70, 1e-4);
}

// Skews whose tangent has no bound (90 and 270 degrees) or is no number: the widget still holds
// the control, it paints and takes a press, and a plain angle afterwards gives the plain geometry.
TEST_F(SelControl, SkewsAtRightAnglesKeepTheWidgetInRange)
{
    const QRect plain = Ctl->geometry();
    Ctl->SetSkew(true);
    Ctl->SetSkewDistance(45);
    const QRect at45 = Ctl->geometry();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const TSkewOrientation orient : {TSkewOrientation::skewHorizontal, TSkewOrientation::skewVertical})
        for (const float degrees : {90.0f, 270.0f, -90.0f, 89.9999f, nan, inf}) {
            SCOPED_TRACE(testing::Message() << int(orient) << " at " << degrees);
            Ctl->SetSkewOrientation(orient);
            Ctl->SetSkewDistance(degrees);
            EXPECT_TRUE(Ctl->geometry().contains(QRect(20, 30, 40, 20)));
            Paint();
            // (40, 40) is the control's centre, where the skew's offset is measured from, and
            // nothing moves between press and release.
            Send(QEvent::MouseButtonPress, QPointF(40, 40));
            Send(QEvent::MouseButtonRelease, QPointF(40, 40));
            EXPECT_EQ(Ctl->BoundsRect(), QRectF(20, 30, 40, 20)) << "a press without a move changes nothing";
            Ctl->SetSkewOrientation(TSkewOrientation::skewHorizontal);
            Ctl->SetSkewDistance(45);
            // Returning to 45 degrees must give the earlier geometry exactly, which shows that an
            // extreme angle leaves nothing behind.
            EXPECT_EQ(Ctl->geometry(), at45);
        }
    Ctl->SetSkew(false);
    EXPECT_EQ(Ctl->geometry(), plain);
}

TEST_F(SelControl, TheHotHandleFollowsThePointerAndIsPaintedInSelColor)
{
    // No press came first, so this is a hover and not a drag, although the event reports the left
    // button as held.
    Send(QEvent::MouseMove, QPointF(60, 50));
    EXPECT_EQ(Ctl->HotHandle(), TGrabHandle::RightBottom);
    // Local (40, 20) on the inset rectangle is (39.5, 19.5): the square's centre at (49.5, 29.5).
    EXPECT_EQ(Paint().pixel(49, 29), qRgb(255, 0, 0));
    EXPECT_EQ(Paint().pixel(9, 9), qRgb(255, 255, 255)) << "other handles in Color";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Ctl, &leave);
    EXPECT_EQ(Ctl->HotHandle(), TGrabHandle::None);
    EXPECT_EQ(Paint().pixel(49, 29), qRgb(255, 255, 255));
}

TEST_F(SelControl, PaintsADashedFrameWithOutlinedHandles)
{
    const QRgb line = 0xFF1072C5;
    QImage img = Paint();
    // The top edge at local y 0.5 (row 10): dashes of the line colour between the handles.
    int onTop = 0;
    // Columns 14 to 26 lie between the left top handle at 10 and the middle top one, which begins
    // at 27. Some but not all of these 13 pixels may have the line colour.
    for (int x = 14; x < 27; ++x) onTop += img.pixel(x, 10) == line;
    EXPECT_GT(onTop, 0);
    EXPECT_LT(onTop, 13) << "dashed, not solid";
    EXPECT_EQ(img.pixel(10, 10), qRgb(255, 255, 255)) << "handle fill";
    EXPECT_EQ(img.pixel(7, 10), line) << "handle outline, 3 left of the corner";
    EXPECT_EQ(img.pixel(30, 30), qRgb(255, 255, 255)) << "middle bottom handle";

    Ctl->setEnabled(false);
    EXPECT_EQ(Paint().pixel(10, 10), qRgb(0x80, 0x80, 0x80)) << "a disabled control greys its handles";
    Ctl->setEnabled(true);

    Ctl->SetCanResize(false);
    img = Paint();
    EXPECT_EQ(qAlpha(img.pixel(7, 10)), 0) << "no handles";
    EXPECT_EQ(qAlpha(img.pixel(10, 20)), 0) << "nor middle handles";

    Ctl->SetHideSelection(true);
    img = Paint();
    // No bitmap, picture or paint handler is set here, so with the selection hidden the whole
    // image has to stay transparent.
    bool any = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) any = any || qAlpha(img.pixel(x, y)) != 0;
    EXPECT_FALSE(any);
}

} // namespace
} // namespace pimoli
