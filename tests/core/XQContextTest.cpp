// Tests of the drawing context's surface, passes, shapes and scrolling, decorations and gradient mask.
#include "core/XQContext.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

using namespace pimoli;

namespace {

// The byte order is the reverse of QRgb's 0xAARRGGBB, so at full opacity RedColor is expected back
// as pixel 0xFFFF0000 and BlueColor as 0xFF0000FF.
constexpr TColor RedColor = 0x000000FF;  // $00BBGGRR
constexpr TColor BlueColor = 0x00FF0000;

// Reads the raw 32-bit word without bounds or format checks, so the image must be 32 bits deep and
// x, y must lie inside it. In the premultiplied format the channels are already scaled by alpha:
// red at half opacity reads as alpha 128 and red 128.
QRgb Px(const QImage& Img, int x, int y) { return reinterpret_cast<const QRgb*>(Img.constScanLine(y))[x]; }
// Dereferences the bitmap, so the context must have one.
QRgb Px(const TXQDibContext& C, int x, int y) { return Px(*C.Bitmap(), x, y); }

// Compares the whole word with 0, so even the faintest antialiased trace counts as paint.
bool IsEmptyImage(const QImage& Img)
{
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            if (Px(Img, x, y) != 0)
                return false;
    return true;
}

QImage Filled(int w, int h, QRgb c)
{
    QImage Img(w, h, QImage::Format_ARGB32_Premultiplied);
    // The value is written as it stands, with no conversion, so c must already be premultiplied.
    // Zero and the opaque colours used here are the same either way.
    Img.fill(c);
    return Img;
}

std::unique_ptr<TDibObject> MakeDib(const QImage& Img)
{
    auto Dib = std::make_unique<TDibObject>(false);
    // The Dib receives its own QImage object, so the caller may pass a temporary.
    Dib->AssignBitmap(new QImage(Img), true);
    return Dib;
}

// The set of pixels whose alpha is at least Min.
std::set<std::pair<int, int>> Painted(const QImage& Img, int Min = 128)
{
    // A set makes the comparison with Outlines independent of the order in which pixels are
    // visited.
    std::set<std::pair<int, int>> S;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            if (qAlpha(Px(Img, x, y)) >= Min)
                S.insert({x, y});
    return S;
}

// Pixels of LineWidth nested one-pixel outlines of the rectangle x1, y1 .. x2, y2.
std::set<std::pair<int, int>> Outlines(int x1, int y1, int x2, int y2, int Count)
{
    std::set<std::pair<int, int>> S;
    for (int i = 0; i < Count; ++i) {
        // x2 and y2 are exclusive. For 10, 10, 20, 18, ring 0 spans columns 10 to 19 and rows 10
        // to 17, and ring 1 spans columns 11 to 18 and rows 11 to 16. The corners are visited
        // twice, which the set absorbs.
        const int l = x1 + i, t = y1 + i, r = x2 - i - 1, b = y2 - i - 1;
        for (int x = l; x <= r; ++x) {
            S.insert({x, t});
            S.insert({x, b});
        }
        for (int y = t; y <= b; ++y) {
            S.insert({l, y});
            S.insert({r, y});
        }
    }
    return S;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Surface and passes

TEST(XQContextSurface, CreateOwnsATransparentPremultipliedBitmap)
{
    TXQDibContext C(30, 20);
    ASSERT_NE(C.Bitmap(), nullptr);
    EXPECT_EQ(C.Width(), 30);
    EXPECT_EQ(C.Height(), 20);
    EXPECT_EQ(C.Bitmap()->size(), QSize(30, 20));
    EXPECT_EQ(C.PixelFormat(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(C.OwnBitmap());
    EXPECT_FALSE(C.Invalid());
    // Nothing has been cleared or drawn yet, so the zero pixels must come from construction
    // itself.
    EXPECT_TRUE(IsEmptyImage(*C.Bitmap()));
    EXPECT_NE(C.Canvas(), nullptr);
    EXPECT_EQ(C.Canvas(), C.GetCanvas());
}

TEST(XQContextSurface, ABitmapThatCannotBeMadeLeavesAnInvalidContextThatDrawsNothing)
{
    // One size has a zero width and the other a negative height. The getters still report the
    // requested size although no bitmap exists.
    for (QSize Size : {QSize(0, 10), QSize(10, -1)}) {
        TXQDibContext C(Size.width(), Size.height());
        EXPECT_EQ(C.Bitmap(), nullptr);
        EXPECT_TRUE(C.Invalid());
        EXPECT_EQ(C.Width(), Size.width());
        EXPECT_EQ(C.Height(), Size.height());
        EXPECT_EQ(C.Canvas(), nullptr);
        EXPECT_EQ(C.PixelFormat(), QImage::Format_Invalid);
        // The Dib itself is usable, so the missing surface is the only reason for the draws below
        // to do nothing.
        auto Dib = MakeDib(Filled(4, 4, 0xFFFF0000));
        C.BeginScene();
        C.DrawDib(Dib.get(), 0, 0, 100);
        C.FillRect(QRectF(0, 0, 5, 5), RedColor, 100);
        C.Clear();
        C.ScrollContent(1, 1);
        // The pass must not stay counted as open even though there was no painter to begin or end.
        C.EndScene();
        EXPECT_FALSE(C.InScene());
    }
}

TEST(XQContextSurface, CreateFromBorrowsTheBitmap)
{
    auto Img = std::make_unique<QImage>(Filled(16, 12, 0));
    {
        // The inner scope destroys the context before the pixels are read, so the checks after it
        // show that a borrowed bitmap is not freed.
        auto C = TXQDibContext::CreateFrom(Img.get(), TCanvasQuality::HighQuality);
        EXPECT_EQ(C->Bitmap(), Img.get());
        EXPECT_EQ(C->Width(), 16);
        EXPECT_EQ(C->Height(), 12);
        EXPECT_FALSE(C->OwnBitmap());
        EXPECT_FALSE(C->Invalid());
        C->FillRect(QRectF(2, 2, 4, 4), RedColor, 100);
    }
    // The context is gone; the bitmap lives on with what was drawn into it.
    EXPECT_EQ(Px(*Img, 3, 3), 0xFFFF0000u);
    // The fill covers columns 2 to 5, so column 7 lies outside it.
    EXPECT_EQ(Px(*Img, 7, 3), 0u);

    // A null bitmap differs from a failed size: there is no canvas here either, but the context
    // does not count as invalid.
    auto None = TXQDibContext::CreateFrom(nullptr);
    EXPECT_EQ(None->Width(), 0);
    EXPECT_EQ(None->Height(), 0);
    EXPECT_FALSE(None->Invalid());
    EXPECT_EQ(None->Canvas(), nullptr);
}

TEST(XQContextSurface, SetBitmapRedirectsDrawingAndKeepsAnOpenPassBalanced)
{
    // Declared before the context so that it outlives the context that borrows it.
    QImage Other = Filled(8, 6, 0);
    TXQDibContext C(20, 20);
    C.BeginScene();
    C.FillRect(QRectF(0, 0, 20, 20), BlueColor, 100);
    // The switch happens while a pass is open. The painter has to move to the new bitmap and the
    // nesting depth has to survive, so that the single EndScene below still closes the pass.
    C.SetBitmap(&Other);
    EXPECT_FALSE(C.OwnBitmap());
    EXPECT_EQ(C.Width(), 8);
    EXPECT_EQ(C.Height(), 6);
    EXPECT_TRUE(C.InScene());
    EXPECT_TRUE(C.Canvas()->isActive());
    C.FillRect(QRectF(0, 0, 2, 2), RedColor, 100);
    C.EndScene();
    EXPECT_FALSE(C.InScene());
    EXPECT_FALSE(C.Canvas()->isActive());
    EXPECT_EQ(Px(Other, 1, 1), 0xFFFF0000u);
    // Neither the red fill nor the earlier blue one may appear here, since the blue went to the
    // previous bitmap.
    EXPECT_EQ(Px(Other, 3, 3), 0u);

    C.SetBitmap(nullptr);
    EXPECT_EQ(C.Bitmap(), nullptr);
    EXPECT_EQ(C.Canvas(), nullptr);
    EXPECT_EQ(C.Width(), 0);
    EXPECT_EQ(Px(Other, 1, 1), 0xFFFF0000u); // borrowed, so not freed
}

TEST(XQContextSurface, SettingTheOwnedBitmapAgainKeepsIt)
{
    TXQDibContext C(10, 10);
    QImage* Own = C.Bitmap();
    C.FillRect(QRectF(0, 0, 10, 10), RedColor, 100);
    // Passing the pointer the context already owns must not free it: Own would dangle, and both
    // the pixels and the ownership would be lost.
    C.SetBitmap(Own);
    ASSERT_EQ(C.Bitmap(), Own);
    EXPECT_TRUE(C.OwnBitmap());
    EXPECT_EQ(Px(C, 5, 5), 0xFFFF0000u);
    // A further draw shows that the canvas still targets the same bitmap.
    C.FillRect(QRectF(0, 0, 1, 1), BlueColor, 100);
    EXPECT_EQ(Px(C, 0, 0), 0xFF0000FFu);
}

TEST(XQContextSurface, PassesNestAndStateLastsForThePass)
{
    auto Dib = MakeDib(Filled(4, 4, 0xFFFF0000));
    TXQDibContext C(40, 40);
    // The pointer is kept across passes, so the test relies on the context reusing one QPainter
    // rather than making a new one for each pass.
    QPainter* P = C.Canvas();
    EXPECT_FALSE(P->isActive());
    C.BeginScene();
    C.BeginScene();
    EXPECT_TRUE(P->isActive());
    // The horizontal scale of -1 mirrors the picture within its own box: x maps to 14 - x, so the
    // 4 pixel wide picture still fills columns 10 to 13. That is where the 14 in the expected
    // transform comes from.
    C.DrawDib(Dib.get(), QPointF(10, 10), QPointF(0, 0), QSizeF(4, 4), QPointF(-1, 1), 100);
    C.EndScene();
    // Two BeginScene calls need two EndScene calls. The first only lowers the depth, so the
    // painter stays active and keeps the transform of the last draw.
    EXPECT_TRUE(P->isActive());
    EXPECT_EQ(P->worldTransform(), QTransform(-1, 0, 0, 1, 14, 10));
    EXPECT_EQ(P->opacity(), 1.0); // per-draw opacity is not left behind
    C.EndScene();
    EXPECT_FALSE(P->isActive());
    C.EndScene(); // unmatched: ignored
    EXPECT_FALSE(C.InScene());
    // A draw outside any pass opens and closes one of its own.
    C.DrawDib(Dib.get(), 30, 30, 100);
    EXPECT_FALSE(P->isActive());
    EXPECT_EQ(Px(C, 31, 31), 0xFFFF0000u);
}

TEST(XQContextSurface, APainterBegunByTheCallerIsLeftToTheCaller)
{
    TXQDibContext C(10, 10);
    QPainter* P = C.Canvas();
    // The painter is active without a scene having been opened. Neither a draw nor a BeginScene
    // and EndScene pair may end a painter that it found already running.
    ASSERT_TRUE(P->begin(C.Bitmap()));
    C.FillRect(QRectF(0, 0, 3, 3), RedColor, 100);
    C.BeginScene();
    C.EndScene();
    EXPECT_TRUE(P->isActive());
    P->end();
    EXPECT_EQ(Px(C, 1, 1), 0xFFFF0000u);
}

TEST(XQContextSurface, ClearEmptiesTheSurfaceInsideAndOutsideAPass)
{
    TXQDibContext C(12, 12);
    C.FillRect(QRectF(0, 0, 12, 12), RedColor, 100);
    C.Clear();
    EXPECT_TRUE(IsEmptyImage(*C.Bitmap()));

    C.BeginScene();
    C.Canvas()->setWorldTransform(QTransform::fromTranslate(5, 5));
    // The clip is given in the translated coordinates, so it covers device columns and rows 5 and
    // 6. The fill resets the transform but stays within the clip, which leaves paint for Clear to
    // remove.
    C.Canvas()->setClipRect(QRect(0, 0, 2, 2));
    C.FillRect(QRectF(0, 0, 12, 12), RedColor, 100);
    C.Canvas()->setClipping(false);
    C.Canvas()->setWorldTransform(QTransform::fromTranslate(3, 0));
    C.Clear();
    // Clear has to empty the whole surface whatever the transform is, and must leave the caller's
    // transform in place.
    EXPECT_EQ(C.Canvas()->worldTransform(), QTransform::fromTranslate(3, 0));
    C.EndScene();
    EXPECT_TRUE(IsEmptyImage(*C.Bitmap()));
}

TEST(XQContextSurface, InvertRectChangesNothing)
{
    TXQDibContext C(10, 10);
    // A part-opaque fill next to empty pixels lets a change to either the colour or the alpha show
    // up.
    C.FillRect(QRectF(2, 2, 4, 4), RedColor, 60);
    // A deep copy, so it cannot follow later changes to the surface.
    const QImage Before = C.Bitmap()->copy();
    C.InvertRect(0, 0, 10, 10);
    C.InvertRect(QRect(1, 1, 5, 5));
    EXPECT_EQ(*C.Bitmap(), Before);
}

TEST(XQContextSurface, DrawOnAndDrawStretchOnCopyTheSurfaceAndKeepTheTargetState)
{
    TXQDibContext C(10, 10);
    C.FillRect(QRectF(0, 0, 10, 10), RedColor, 100);
    QImage Target = Filled(50, 50, 0);
    QPainter P(&Target);
    // The alpha argument replaces the painter's opacity instead of multiplying it: the first copy
    // below must come out fully opaque despite the 0.3, which is then put back.
    P.setOpacity(0.3);
    C.DrawOn(P, 5, 5, 1.0f);
    C.DrawOn(P, 30, 5, 0.5f);
    C.DrawStretchOn(P, 5, 20, 20, 20, 1.0f);
    EXPECT_DOUBLE_EQ(P.opacity(), 0.3);
    EXPECT_FALSE(P.testRenderHint(QPainter::SmoothPixmapTransform));
    P.end();
    EXPECT_EQ(Px(Target, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(Px(Target, 14, 14), 0xFFFF0000u);
    EXPECT_EQ(Px(Target, 15, 5), 0u);
    // Half of 255 is 127.5, hence the tolerance of 1 around 128.
    EXPECT_NEAR(qAlpha(Px(Target, 35, 10)), 128, 1);
    // The stretched copy covers columns 5 to 24 and rows 20 to 39. This is its last pixel, and the
    // two checks after it lie just outside.
    EXPECT_EQ(qAlpha(Px(Target, 24, 39)), 255);
    EXPECT_EQ(Px(Target, 25, 30), 0u);
    EXPECT_EQ(Px(Target, 15, 40), 0u);

    // A context without a bitmap must leave the target painter's image untouched.
    TXQDibContext None(0, 0);
    QImage T2 = Filled(5, 5, 0);
    QPainter P2(&T2);
    None.DrawOn(P2, 0, 0, 1.0f);
    None.DrawStretchOn(P2, 0, 0, 5, 5, 1.0f);
    P2.end();
    EXPECT_TRUE(IsEmptyImage(T2));
}

// ---------------------------------------------------------------------------------------------
// Shapes

TEST(XQContextShapes, FillRectUsesTheIdentityTransformAndAPercentOpacity)
{
    auto Dib = MakeDib(Filled(4, 4, 0xFF00FF00));
    TXQDibContext C(60, 40);
    C.BeginScene();
    // Leaves a transform behind that maps x to 44 - x. Had FillRect used it, the rectangle would
    // land on columns 14 to 33 instead of 10 to 29.
    C.DrawDib(Dib.get(), QPointF(40, 30), QPointF(0, 0), QSizeF(4, 4), QPointF(-1, -1), 100);
    C.FillRect(QRectF(10, 10, 20, 10), RedColor, 50);
    EXPECT_TRUE(C.Canvas()->worldTransform().isIdentity());
    C.EndScene();
    const QRgb p = Px(C, 15, 15);
    EXPECT_NEAR(qAlpha(p), 128, 1);
    // Premultiplied red equals the alpha, so both come to about 128 at 50 percent.
    EXPECT_NEAR(qRed(p), 128, 1);
    EXPECT_EQ(qBlue(p), 0);
    EXPECT_EQ(Painted(*C.Bitmap(), 1).count({9, 15}), 0u);
    EXPECT_EQ(Painted(*C.Bitmap(), 1).count({30, 15}), 0u);
    EXPECT_EQ(Painted(*C.Bitmap(), 1).count({29, 19}), 1u);
}

TEST(XQContextShapes, LineDrawsUnderTheCurrentTransform)
{
    auto Dib = MakeDib(Filled(4, 4, 0xFF00FF00));
    TXQDibContext C(60, 60);
    // A width of 1 centred on y 5.5 spans exactly 5 to 6, so row 5 is fully painted and its
    // neighbours stay empty. A whole-number y would spread the line over two rows.
    C.Line(0, 5.5f, 20, 5.5f, 1, BlueColor, 100);
    EXPECT_EQ(Px(C, 10, 5), 0xFF0000FFu);
    EXPECT_EQ(Px(C, 10, 4), 0u);
    EXPECT_EQ(Px(C, 10, 6), 0u);
    C.BeginScene();
    // Drawn for its side effect: it leaves the painter translated by (30, 40), and Line, unlike
    // FillRect, draws under that transform.
    C.DrawDib(Dib.get(), QPointF(30, 40), QPointF(0, 0), QSizeF(4, 4), QPointF(1, 1), 100);
    C.Line(0, 10.5f, 20, 10.5f, 1, RedColor, 100); // lands at y 50, from x 30
    C.EndScene();
    EXPECT_EQ(Px(C, 40, 50), 0xFFFF0000u);
    EXPECT_EQ(Px(C, 10, 10), 0u);
    // A width of 3 around 20.5 covers rows 19 to 21, and 40 percent of 255 is 102.
    C.Line(0, 20.5f, 20, 20.5f, 3, RedColor, 40); // a fresh pass starts at identity
    EXPECT_NEAR(qAlpha(Px(C, 10, 19)), 102, 1);
    EXPECT_NEAR(qAlpha(Px(C, 10, 21)), 102, 1);
    EXPECT_EQ(qAlpha(Px(C, 10, 22)), 0);
}

TEST(XQContextShapes, RectangleDrawsNestedOutlinesThroughPixelCentres)
{
    struct Case {
        const char* Name;
        TCanvasQuality Quality;
        int LineWidth;
        // Holding the call as a function lets the overloads share one set of checks. All of them
        // describe the same rectangle, 10, 10 to 20, 18.
        std::function<void(TXQDibContext&, int)> Draw;
    };
    const Case Cases[] = {
        {"corners", TCanvasQuality::HighQuality, 1,
         [](TXQDibContext& C, int Lw) { C.Rectangle(10, 10, 20, 18, Lw, RedColor, 100); }},
        {"corners, 3 deep", TCanvasQuality::HighQuality, 3,
         [](TXQDibContext& C, int Lw) { C.Rectangle(10, 10, 20, 18, Lw, RedColor, 100); }},
        {"point and size", TCanvasQuality::SystemDefault, 2,
         [](TXQDibContext& C, int Lw) { C.Rectangle(QPointF(10, 10), 10, 8, Lw, RedColor, 100); }},
        {"rectangle, aliased", TCanvasQuality::HighPerformance, 2,
         [](TXQDibContext& C, int Lw) { C.Rectangle(QRectF(10, 10, 10, 8), Lw, RedColor, 100); }},
        {"none", TCanvasQuality::HighQuality, 0,
         [](TXQDibContext& C, int Lw) { C.Rectangle(10, 10, 20, 18, Lw, RedColor, 100); }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TXQDibContext C(40, 40, K.Quality);
        C.BeginScene();
        C.Canvas()->setWorldTransform(QTransform::fromScale(2, 2)); // Rectangle sets its own
        K.Draw(C, K.LineWidth);
        C.EndScene();
        // The threshold of 1 makes any antialiased fringe outside the rings fail the comparison.
        // With a line width of 0 the expected set is empty.
        EXPECT_EQ(Painted(*C.Bitmap(), 1), Outlines(10, 10, 20, 18, K.LineWidth));
        for (const auto& [x, y] : Outlines(10, 10, 20, 18, K.LineWidth))
            ASSERT_EQ(Px(C, x, y), 0xFFFF0000u) << x << "," << y;
    }
}

// Whole-pixel rings are filled side by side; they must give exactly the pixels of each ring
// filled as one path (outer less inner): reversed corners, rings meeting in the middle, part
// opacity, fractional corners and a frame on a painter moved by whole pixels included.
TEST(XQContextShapes, RingsMatchTheRingPathsPixelForPixel)
{
    struct Case {
        const char* Name;
        qreal x1, y1, x2, y2;
        int Count;
        uint16_t Opacity;
        bool Frame; // DrawInnerFrame on a painter moved by (3, 4) instead of Rectangle
    };
    const Case Cases[] = {
        {"thin", 5, 6, 20, 12, 1, 100, false},
        {"thick, part opacity", 5, 6, 20, 12, 3, 60, false},
        {"rings meet in the middle", 4, 4, 9, 30, 6, 100, false},
        {"reversed corners", 25, 20, 10, 8, 2, 100, false},
        {"one pixel wide", 7, 7, 8, 16, 2, 100, false},
        {"fractional corners", 4.5, 5.25, 20.5, 12.75, 2, 80, false},
        {"frame moved by whole pixels", 3, 3, 14, 9, 2, 100, true},
    };
    // The same colour as TColor 0x996633 further down, with the bytes in the opposite order.
    const QColor Colour(0x33, 0x66, 0x99);
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        QImage Ref(40, 40, QImage::Format_ARGB32_Premultiplied);
        Ref.fill(0);
        {
            // The scope ends the painter before the reference image is read.
            QPainter P(&Ref);
            P.setRenderHint(QPainter::Antialiasing);
            P.setOpacity(K.Opacity / 100.0);
            if (K.Frame)
                P.translate(3, 4);
            for (int i = 0; i < K.Count; ++i) {
                // The corners move before they are normalized, so reversed corners make the rings
                // grow: 25, 20 to 10, 8 becomes 26, 21 to 9, 7 for ring 1. In the case that meets
                // in the middle, x runs 4 to 9, then 5 to 8, then 6 to 7, after which the corners
                // cross and the rings widen again.
                const QRectF Outer = QRectF(QPointF(K.x1 + i, K.y1 + i), QPointF(K.x2 - i, K.y2 - i)).normalized();
                // The path's default odd-even rule turns the second rectangle into a hole.
                QPainterPath Ring;
                Ring.addRect(Outer);
                const QRectF Inner = Outer.adjusted(1, 1, -1, -1);
                // A ring less than or exactly two pixels across has no inside and is filled solid.
                if (Inner.width() > 0 && Inner.height() > 0)
                    Ring.addRect(Inner);
                P.fillPath(Ring, Colour);
            }
        }
        QImage Got(40, 40, QImage::Format_ARGB32_Premultiplied);
        Got.fill(0);
        // Rectangle sets its own transform, so a moved painter can only be tested through
        // DrawInnerFrame, which takes its colour from the pen and its opacity as a fraction
        // instead of a percentage.
        if (K.Frame) {
            QPainter P(&Got);
            P.setRenderHint(QPainter::Antialiasing);
            P.translate(3, 4);
            P.setPen(Colour);
            DrawInnerFrame(P, QRectF(QPointF(K.x1, K.y1), QPointF(K.x2, K.y2)), K.Count, 1.0f);
        } else {
            auto C = TXQDibContext::CreateFrom(&Got);
            C->Rectangle(float(K.x1), float(K.y1), float(K.x2), float(K.y2), K.Count, TColor(0x996633), K.Opacity);
        }
        // Two blank images would also match, so this makes sure that something was drawn.
        EXPECT_FALSE(IsEmptyImage(Got));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(Px(Got, x, y), Px(Ref, x, y)) << x << "," << y;
    }
}

TEST(XQContextShapes, RectangleOpacityAndStrokeSettingsStay)
{
    TXQDibContext C(30, 30);
    C.BeginScene();
    C.Rectangle(QRectF(2, 2, 10, 10), 1, BlueColor, 50);
    // Read before EndScene, because the pen belongs to the state of an active painter.
    const QPen Pen = C.Canvas()->pen();
    EXPECT_EQ(Pen.widthF(), 1.0);
    EXPECT_EQ(Pen.joinStyle(), Qt::MiterJoin);
    EXPECT_EQ(Pen.capStyle(), Qt::FlatCap);
    // The colour compares with full alpha: the 50 percent is applied through the painter's opacity
    // and is not stored in the pen.
    EXPECT_EQ(Pen.color(), QColor(0, 0, 255));
    EXPECT_EQ(C.Canvas()->brush().style(), Qt::NoBrush);
    C.EndScene();
    EXPECT_NEAR(qAlpha(Px(C, 2, 5)), 128, 1);
    EXPECT_EQ(Px(C, 5, 5), 0u);
}

// ---------------------------------------------------------------------------------------------
// Scrolling

TEST(XQContextScroll, MovesThePictureIntoANewOwnedBitmap)
{
    struct Case {
        int dx, dy;
        // Given as x, y, width and height. A shift of -20, -5 on the 100 by 50 picture leaves 80
        // by 45 at the origin.
        QRect Covered; // still painted after the scroll
    };
    const Case Cases[] = {
        {10, 0, {10, 0, 90, 50}},
        {0, 7, {0, 7, 100, 43}},
        {-20, -5, {0, 0, 80, 45}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(testing::Message() << K.dx << "," << K.dy);
        QImage Borrowed = Filled(100, 50, 0xFFFF0000);
        auto C = TXQDibContext::CreateFrom(&Borrowed);
        C->ScrollContent(K.dx, K.dy);
        // Scrolling swaps in a new bitmap instead of moving pixels in place, so the context turns
        // from borrower into owner.
        ASSERT_NE(C->Bitmap(), &Borrowed);
        EXPECT_TRUE(C->OwnBitmap());
        EXPECT_EQ(C->Bitmap()->size(), QSize(100, 50));
        EXPECT_EQ(Px(Borrowed, 0, 0), 0xFFFF0000u); // the borrowed bitmap is left alone
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x) {
                // The strip that the picture moved away from must be fully transparent, with no
                // stale pixels.
                const QRgb p = Px(*C, x, y);
                if (K.Covered.contains(x, y))
                    ASSERT_EQ(p, 0xFFFF0000u) << x << "," << y;
                else
                    ASSERT_EQ(p, 0u) << x << "," << y;
            }
    }
}

TEST(XQContextScroll, AnOpenPassContinuesOnTheNewBitmap)
{
    TXQDibContext C(20, 10);
    C.BeginScene();
    C.FillRect(QRectF(0, 0, 20, 10), RedColor, 100);
    // The bitmap is replaced in the middle of a pass, so the painter has to be restarted on the
    // new one without changing the depth.
    C.ScrollContent(5, 0);
    EXPECT_TRUE(C.InScene());
    C.FillRect(QRectF(0, 0, 2, 2), BlueColor, 100);
    C.EndScene();
    EXPECT_FALSE(C.InScene());
    // Blue was drawn after the scroll and stays at the origin. The red now starts at column 5, and
    // column 3 is vacated space.
    EXPECT_EQ(Px(C, 1, 1), 0xFF0000FFu);
    EXPECT_EQ(Px(C, 3, 3), 0u);
    EXPECT_EQ(Px(C, 6, 3), 0xFFFF0000u);
}

// ---------------------------------------------------------------------------------------------
// Decorations

namespace {

struct TDecorated {
    QImage Img = Filled(60, 60, 0);
    // Declared after Img, so the painter is destroyed before the image it paints on.
    std::unique_ptr<QPainter> P = std::make_unique<QPainter>(&Img);
    TDecorated() { P->setRenderHint(QPainter::Antialiasing); }
    // Ends the painter, so no drawing may follow. The returned reference is valid only as long as
    // this object lives.
    const QImage& Done()
    {
        P->end();
        return Img;
    }
};

// Fully painted columns of row y between x0 and x1 (exclusive).
int RowCoverage(const QImage& Img, int y, int x0, int x1)
{
    int n = 0;
    for (int x = x0; x < x1; ++x)
        n += qAlpha(Px(Img, x, y)) == 255;
    return n;
}

std::set<int> PaintedRows(const QImage& Img, int x0, int x1)
{
    // A row counts once it has a single fully opaque pixel; rows touched only by antialiasing are
    // left out.
    std::set<int> Rows;
    for (int y = 0; y < Img.height(); ++y)
        if (RowCoverage(Img, y, x0, x1) > 0)
            Rows.insert(y);
    return Rows;
}

} // namespace

TEST(XQContextDecorations, UnderlineStylesPaintTheirRows)
{
    // X 10, Y 10, width 30, baseline 14, offset 2: the line position u is 26.
    struct Case {
        // The position 26 is Y 10 plus baseline 14 plus offset 2, and a single line starts one row
        // below it, at 27.
        uint16_t Style;
        int Thickness;
        std::set<int> Rows;
        // Tells whether each row is covered without gaps. It has no effect when Rows is empty.
        bool Solid;
    };
    // At thickness 0 styles 1 and 6 still draw as if it were 1, while style 5 draws nothing. The
    // gap in style 4 grows with the thickness: one row at 1, two rows at 2.
    const Case Cases[] = {
        {0, 1, {27}, true},
        {2, 1, {27}, true},
        {2, 3, {27, 28, 29}, true},
        {1, 1, {27, 28}, true},
        {1, 0, {27, 28}, true},
        {3, 1, {27, 28, 30, 31}, true},
        {4, 1, {27, 29}, true},
        {4, 2, {27, 28, 31, 32}, true},
        {5, 1, {27}, false},
        {5, 2, {27, 28}, false},
        {5, 0, {}, true},
        {6, 0, {27}, false},
        {7, 1, {27}, false},
        {8, 1, {27}, false},
        {9, 1, {27}, false},
        {10, 1, {27}, false},
        {11, 1, {27}, false},
        {12, 1, {27}, false},
        {15, 1, {27}, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(testing::Message() << "style " << K.Style << " thickness " << K.Thickness);
        TDecorated D;
        DrawUnderline(*D.P, 10, 10, 30, 14, K.Style, 2, K.Thickness, RedColor, 100);
        const QImage& Img = D.Done();
        EXPECT_EQ(PaintedRows(Img, 0, 60), K.Rows);
        for (int Row : K.Rows) {
            // Broken styles also have to begin with paint at the left edge, not with a gap.
            EXPECT_EQ(Px(Img, 10, Row), 0xFFFF0000u);
            // The line is 30 columns wide, so a broken row must lack at least four fully opaque
            // pixels.
            if (K.Solid)
                EXPECT_EQ(RowCoverage(Img, Row, 10, 40), 30) << Row;
            else
                EXPECT_LT(RowCoverage(Img, Row, 10, 40), 27) << Row;
        }
        // With no expected rows there is no first element to dereference, so row 27 is checked
        // instead.
        EXPECT_EQ(RowCoverage(Img, K.Rows.empty() ? 27 : *K.Rows.begin(), 0, 10), 0);
        EXPECT_EQ(RowCoverage(Img, K.Rows.empty() ? 27 : *K.Rows.begin(), 41, 60), 0);
    }
}

TEST(XQContextDecorations, DashPatternsDiffer)
{
    std::vector<std::vector<bool>> Patterns;
    for (uint16_t Style : {5, 7, 9, 11}) {
        TDecorated D;
        // Y, baseline and offset are all 0, which puts the line on row 1, the row sampled below.
        DrawUnderline(*D.P, 0, 0, 40, 0, Style, 0, 1, RedColor, 100);
        const QImage& Img = D.Done();
        std::vector<bool> Row;
        for (int x = 0; x < 40; ++x)
            Row.push_back(qAlpha(Px(Img, x, 1)) > 128);
        Patterns.push_back(Row);
    }
    for (size_t i = 0; i < Patterns.size(); ++i)
        for (size_t j = i + 1; j < Patterns.size(); ++j)
            EXPECT_NE(Patterns[i], Patterns[j]) << i << " " << j;
}

TEST(XQContextDecorations, WaveHasAPeriodOfSixAndStopsAtTheEnd)
{
    TDecorated D;
    DrawUnderline(*D.P, 10, 10, 20, 14, 13, 2, 1, RedColor, 100); // u = 26, a = 1
    const QImage& Img = D.Done();
    // Low points on row 27 at x 10, 16, 22, 28; high points on row 25 at x 13, 19, 25.
    for (int x : {10, 16, 22, 28})
        EXPECT_GT(qAlpha(Px(Img, x, 27)), 60) << x;
    for (int x : {13, 19, 25})
        EXPECT_GT(qAlpha(Px(Img, x, 25)), 60) << x;
    // The line ends at x 30, so column 31 must be empty: the wave is cut off there instead of
    // running on to its next low point at 34.
    for (int y = 0; y < 60; ++y) {
        EXPECT_EQ(qAlpha(Px(Img, 31, y)), 0) << y;
        EXPECT_EQ(qAlpha(Px(Img, 9, y)), 0) << y;
        // Only fully opaque pixels are looked for outside rows 24 to 28, the band around the wave.
        if (y < 24 || y > 28) {
            EXPECT_EQ(RowCoverage(Img, y, 0, 60), 0) << y;
        }
    }

    TDecorated Double;
    DrawUnderline(*Double.P, 10, 10, 20, 14, 14, 2, 1, RedColor, 100);
    const QImage& Img2 = Double.Done();
    for (int x : {13, 19, 25})
        EXPECT_GT(qAlpha(Px(Img2, x, 24)), 60) << x; // the second wave, one thickness higher
    // The first wave stays where the single style draws it.
    EXPECT_GT(qAlpha(Px(Img2, 16, 27)), 60);
}

TEST(XQContextDecorations, StrikeOutStyles)
{
    // Height 15, offset 0 at Y 0: the strike position is 7.
    struct Case {
        uint16_t Style;
        int Thickness;
        int Offset;
        std::set<int> Rows;
    };
    // As with underlines, a single line starts one row below the position: 7 gives row 8, and an
    // offset of 3 gives row 11. Style 2 places its lines on both sides of row 8, and styles 0 and
    // 3 draw nothing.
    const Case Cases[] = {
        {1, 1, 0, {8}},
        {1, 2, 0, {8, 9}},
        {1, 1, 3, {11}},
        {2, 1, 0, {7, 9}},
        {2, 2, 0, {6, 7, 10, 11}},
        {0, 1, 0, {}},
        {3, 1, 0, {}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(testing::Message() << "style " << K.Style << " thickness " << K.Thickness);
        TDecorated D;
        DrawStrikeOut(*D.P, 0, 0, 20, 15, K.Style, K.Offset, K.Thickness, BlueColor, 100);
        const QImage& Img = D.Done();
        EXPECT_EQ(PaintedRows(Img, 0, 60), K.Rows);
        for (int Row : K.Rows)
            EXPECT_EQ(RowCoverage(Img, Row, 0, 20), 20);
    }
}

TEST(XQContextDecorations, PenStaysAndOpacityIsRestored)
{
    TDecorated D;
    D.P->setOpacity(0.7);
    // The 50 percent replaces the painter's 0.7, so the alpha checked below is 128. Multiplying
    // the two would give about 89.
    DrawUnderline(*D.P, 0, 0, 20, 0, 7, 0, 1, BlueColor, 50);
    EXPECT_DOUBLE_EQ(D.P->opacity(), 0.7);
    EXPECT_EQ(D.P->pen().color(), QColor(0, 0, 255));
    EXPECT_EQ(D.P->pen().style(), Qt::CustomDashLine);
    // The position is 20 plus half of the height 10, which is 25, so the line lies on row 26. It
    // must also reset the dash style that the underline left in the pen.
    DrawStrikeOut(*D.P, 0, 20, 20, 10, 1, 0, 1, RedColor, 50);
    EXPECT_EQ(D.P->pen().style(), Qt::SolidLine);
    EXPECT_EQ(D.P->pen().color(), QColor(255, 0, 0));
    const QImage& Img = D.Done();
    EXPECT_NEAR(qAlpha(Px(Img, 0, 1)), 128, 1);
    EXPECT_NEAR(qAlpha(Px(Img, 5, 26)), 128, 1);
}

TEST(XQContextDecorations, InnerFrameUsesTheCurrentPenColour)
{
    TDecorated D;
    // The width of 4 must not carry over: only the colour is used, and the pen is left with a
    // width of 1.
    D.P->setPen(QPen(QColor(0, 0, 255), 4));
    DrawInnerFrame(*D.P, QRectF(10, 10, 10, 8), 2, 1.0f);
    DrawInnerFrame(*D.P, QRectF(30, 30, 6, 6), 1, 0.5f);
    EXPECT_EQ(D.P->pen().widthF(), 1.0);
    const QImage& Img = D.Done();
    auto Expected = Outlines(10, 10, 20, 18, 2);
    for (const auto& p : Outlines(30, 30, 36, 36, 1))
        Expected.insert(p);
    EXPECT_EQ(Painted(Img, 1), Expected);
    EXPECT_EQ(Px(Img, 10, 10), 0xFF0000FFu);
    // Lies on the second ring, whose left edge is column 11.
    EXPECT_EQ(Px(Img, 11, 12), 0xFF0000FFu);
    EXPECT_NEAR(qAlpha(Px(Img, 30, 33)), 128, 1);
}

TEST(XQContextDecorations, InactivePainterIsLeftAlone)
{
    // This painter was not begun on any device, so the functions have to return without drawing or
    // starting it.
    QPainter P;
    DrawUnderline(P, 0, 0, 10, 0, 1, 0, 1, RedColor, 100);
    DrawStrikeOut(P, 0, 0, 10, 10, 1, 0, 1, RedColor, 100);
    DrawInnerFrame(P, QRectF(0, 0, 5, 5), 1, 1.0f);
    EXPECT_FALSE(P.isActive());
}

// ---------------------------------------------------------------------------------------------
// Gradient mask

TEST(XQContextGradientMask, DefaultIsOneMinusPositionClampedToTheRange)
{
    const TGradientMask M;
    EXPECT_EQ(M.StartValue(), 1.0f);
    EXPECT_EQ(M.EndValue(), 0.0f);
    EXPECT_EQ(M.MinPos(), 0.0f);
    EXPECT_EQ(M.MaxPos(), 1.0f);
    // Positions outside 0 to 1 are clamped before the ramp is applied: -1 gives 1 and 2 gives 0.
    const std::pair<float, float> Cases[] = {{0.25f, 0.75f}, {-1.0f, 1.0f}, {2.0f, 0.0f},
                                             {0.0f, 1.0f},   {1.0f, 0.0f},  {0.5f, 0.5f}};
    for (auto [i, v] : Cases)
        EXPECT_FLOAT_EQ(M.GetValue(i), v) << i;
}

TEST(XQContextGradientMask, CustomRampInterpolatesBetweenItsEnds)
{
    TGradientMask M;
    M.SetStartValue(0.2f);
    M.SetEndValue(1.0f);
    M.SetMinPos(10.0f);
    M.SetMaxPos(20.0f);
    // The value is 0.2 + 0.8 * (i - 10) / 10 within the range, so 12.5 gives 0.4 and 15 gives 0.6;
    // outside it the nearer end value holds.
    const std::pair<float, float> Cases[] = {{15.0f, 0.6f}, {10.0f, 0.2f}, {5.0f, 0.2f}, {20.0f, 1.0f},
                                             {30.0f, 1.0f}, {12.5f, 0.4f}};
    for (auto [i, v] : Cases)
        EXPECT_FLOAT_EQ(M.GetValue(i), v) << i;
}

TEST(XQContextGradientMask, EmptyRangeGivesTheStartValue)
{
    TGradientMask M;
    M.SetStartValue(0.4f);
    M.SetEndValue(0.9f);
    // Equal limits would make the ramp divide by zero, and position 5 would give 0 / 0. The start
    // value is expected on both sides of the limit as well as on it.
    M.SetMinPos(5.0f);
    M.SetMaxPos(5.0f);
    for (float i : {-100.0f, 3.0f, 5.0f, 7.0f, 1e9f}) {
        const float v = M.GetValue(i);
        EXPECT_FALSE(std::isnan(v)) << i;
        EXPECT_FLOAT_EQ(v, 0.4f) << i;
    }
    // And a column draw through it has a defined opacity.
    auto Dib = MakeDib(Filled(10, 2, 0xFFFF0000));
    TLinePoint Flat{};
    TXQDibContext C(20, 10);
    // The mask gives 0.4 at every position, so each of the ten columns should have an alpha of 0.4
    // * 255 = 102.
    C.DrawOnLineX(Dib.get(), 0, 0, QRect(), QPoint(1, 1), &Flat, 0, 100, &M);
    for (int x = 0; x < 10; ++x)
        EXPECT_NEAR(qAlpha(Px(C, x, 0)), 102, 1) << x;
}

TEST(XQContextGradientMask, AssignCopiesAndNullChangesNothing)
{
    // Each value differs from its default of 1, 0, 0 and 1, so a field that Assign left out would
    // be noticed.
    TGradientMask Src;
    Src.SetStartValue(0.1f);
    Src.SetEndValue(0.2f);
    Src.SetMinPos(3.0f);
    Src.SetMaxPos(4.0f);
    TGradientMask M;
    M.Assign(&Src);
    EXPECT_EQ(M.StartValue(), 0.1f);
    EXPECT_EQ(M.EndValue(), 0.2f);
    EXPECT_EQ(M.MinPos(), 3.0f);
    EXPECT_EQ(M.MaxPos(), 4.0f);
    M.Assign(nullptr);
    EXPECT_EQ(M.StartValue(), 0.1f);
    EXPECT_EQ(M.MaxPos(), 4.0f);
}
