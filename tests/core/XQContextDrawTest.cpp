// Pixel-probe tests of the drawing context's image draws (mirrored, framed, turned, scaled, sheared).
#include "core/XQContext.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace pimoli;

namespace {

// Opaque colour that names its source pixel (unique for x < 256, y < 21).
QRgb Code(int x, int y) { return qRgba((5 * x) & 0xFF, 4 + 12 * y, 0x40 + x / 52, 255); }

// The picture is fully opaque, so its premultiplied pixels equal the plain colours and an
// unblended copy can be compared with Code() for exact equality. Beyond 21 rows the green channel
// wraps and colours start to repeat.
QImage CodedImage(int w, int h)
{
    QImage Img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            Img.setPixel(x, y, Code(x, y));
    return Img;
}

QImage Filled(int w, int h, QRgb c)
{
    QImage Img(w, h, QImage::Format_ARGB32_Premultiplied);
    Img.fill(c);
    return Img;
}

// The object gets its own heap QImage built from the argument, so callers may pass a temporary and
// need not keep their image alive as long as the object.
std::unique_ptr<TDibObject> MakeDib(const QImage& Img)
{
    auto Dib = std::make_unique<TDibObject>(false);
    Dib->AssignBitmap(new QImage(Img), true);
    return Dib;
}

// Raw premultiplied pixel of the surface.
QRgb Px(const TXQDibContext& C, int x, int y)
{
    // Reading the scan line avoids QImage::pixel(), which converts back to straight alpha: red
    // drawn at half opacity reads about 128 here, but 255 through pixel(). The cast relies on
    // 32-bit pixels, and x is not range-checked, so probes must stay within the surface.
    return reinterpret_cast<const QRgb*>(C.Bitmap()->constScanLine(y))[x];
}

// Compares whole pixels with 0, so even a faint trace of alpha counts as drawn. An image without
// pixels counts as empty.
bool IsEmptyImage(const QImage& Img)
{
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            if (Img.pixel(x, y) != 0)
                return false;
    return true;
}

constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Green = 0xFF00FF00;
constexpr QRgb Blue = 0xFF0000FF;

// These three accept a colour slightly changed by interpolation, but the alpha limit rejects a
// half-covered edge pixel. A probe that passes therefore lies well inside the drawn shape, or on
// an edge that falls on a whole pixel.
bool Reddish(QRgb p) { return qAlpha(p) > 200 && qRed(p) > 200 && qBlue(p) < 60 && qGreen(p) < 60; }
bool Bluish(QRgb p) { return qAlpha(p) > 200 && qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60; }
bool Greenish(QRgb p) { return qAlpha(p) > 200 && qGreen(p) > 200 && qRed(p) < 60 && qBlue(p) < 60; }

// W x H picture: left half red, right half blue.
QImage HalvesImage(int w, int h)
{
    QImage Img = Filled(w, h, Red);
    QPainter P(&Img);
    // Using w - w / 2 gives the extra column of an odd width to the blue half: a width of 5 yields
    // 2 red and 3 blue columns, with no column left unpainted.
    P.fillRect(QRect(w / 2, 0, w - w / 2, h), QColor(Blue));
    return Img;
}

// Quadrants: top-left red, top-right green, bottom-left green, bottom-right blue.
QImage QuadrantImage(int w, int h)
{
    // Green is laid down first and two opposite quadrants are painted over it. With green in two
    // corners, red and blue tell a mirrored picture from a turned one: a left-right flip puts
    // green at the top left, a half turn puts blue there.
    QImage Img = Filled(w, h, Green);
    QPainter P(&Img);
    P.fillRect(QRect(0, 0, w / 2, h / 2), QColor(Red));
    P.fillRect(QRect(w / 2, h / 2, w - w / 2, h - h / 2), QColor(Blue));
    return Img;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// DrawDib and NormalDrawDib

TEST(XQContextDrawDib, MirrorsTheAreaAboutItsCentreForEveryFlip)
{
    struct Case {
        QPointF Flip;
    };
    const Case Cases[] = {{{1, 1}}, {{-1, 1}}, {{1, -1}}, {{-1, -1}}};
    // The picture is one pixel larger on each side than the 10 x 4 area taken from (1, 1). A
    // source offset that is wrong by one thus reads a valid but different colour and fails the
    // comparison.
    auto Dib = MakeDib(CodedImage(12, 6));
    for (const Case& K : Cases) {
        SCOPED_TRACE(testing::Message() << "flip " << K.Flip.x() << "," << K.Flip.y());
        TXQDibContext C(200, 100);
        C.DrawDib(Dib.get(), QPointF(100, 50), QPointF(1, 1), QSizeF(10, 4), K.Flip, 100);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 10; ++i) {
                // Source column for destination column i: the area's origin 1 plus i, or plus 9 -
                // i when mirrored. With flip x -1, column 0 shows source column 10 and column 9
                // shows source column 1, while the covered rectangle stays the same.
                const int sx = 1 + (K.Flip.x() < 0 ? 9 - i : i);
                const int sy = 1 + (K.Flip.y() < 0 ? 3 - j : j);
                ASSERT_EQ(Px(C, 100 + i, 50 + j), Code(sx, sy)) << "at " << i << "," << j;
            }
        // Nothing outside the area x 100..110, y 50..54.
        for (int j = 49; j <= 54; ++j) {
            EXPECT_EQ(Px(C, 99, j), 0u);
            EXPECT_EQ(Px(C, 110, j), 0u);
        }
        for (int i = 99; i <= 110; ++i) {
            EXPECT_EQ(Px(C, i, 49), 0u);
            EXPECT_EQ(Px(C, i, 54), 0u);
        }
    }
}

TEST(XQContextDrawDib, OpacityIsAPercentage)
{
    struct Case {
        uint16_t Opacity;
        int Alpha;
    };
    // Expected alpha is 255 times the percentage: 25 gives 63.75, so 64, and 50 gives 127.5, so
    // 128. A value over 100 is drawn like 100, and 0 leaves the pixel transparent.
    const Case Cases[] = {{0, 0}, {25, 64}, {50, 128}, {100, 255}, {150, 255}};
    auto Dib = MakeDib(Filled(8, 8, Red));
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Opacity);
        TXQDibContext C(20, 20);
        C.DrawDib(Dib.get(), 2, 3, K.Opacity);
        const QRgb p = Px(C, 5, 5);
        EXPECT_NEAR(qAlpha(p), K.Alpha, 1);
        EXPECT_NEAR(qRed(p), K.Alpha, 1); // premultiplied
        EXPECT_EQ(qGreen(p), 0);
    }
}

TEST(XQContextDrawDib, WholeImageFormIsAPlainCopyAtThePoint)
{
    auto Dib = MakeDib(CodedImage(6, 5));
    TXQDibContext C(30, 30);
    C.DrawDib(Dib.get(), 7, 9, 100);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(Px(C, 7 + x, 9 + y), Code(x, y));
    // The 6 columns cover x 7..12, so 6 and 13 are the nearest columns outside; a blurred or
    // widened edge would leave ink there.
    EXPECT_EQ(Px(C, 6, 9), 0u);
    EXPECT_EQ(Px(C, 13, 9), 0u);
}

TEST(XQContextDrawDib, LeavesItsTransformForTheNextNormalDraw)
{
    auto Dib = MakeDib(CodedImage(12, 6));
    TXQDibContext C(200, 100);
    // Both draws share one scene because the subject is the canvas state that the first one leaves
    // for the second. DrawDib mirrors through the canvas transform and does not put the old one
    // back.
    C.BeginScene();
    C.DrawDib(Dib.get(), QPointF(100, 50), QPointF(0, 0), QSizeF(10, 4), QPointF(-1, 1), 100);
    // Still under q -> (110 - q.x, 50 + q.y): a point at (2, 10) lands at x 98..108, mirrored.
    C.NormalDrawDib(Dib.get(), QPointF(2, 10), QPointF(0, 0), QSizeF(10, 4), 1.0f);
    C.EndScene();
    // Column i of the second draw spans 2 + i to 3 + i before the transform. Under 110 - x this
    // becomes 107 - i to 108 - i, so it fills pixel 107 - i; the row is 50 + 10 = 60.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Px(C, 107 - i, 60), Code(i, 0)) << i;
    EXPECT_EQ(Px(C, 108, 60), 0u);
    EXPECT_EQ(Px(C, 97, 60), 0u);
}

TEST(XQContextDrawDib, NormalDrawCopiesAnAreaAtAFractionalOpacity)
{
    auto Dib = MakeDib(CodedImage(12, 6));
    TXQDibContext C(40, 40);
    // The third argument is the top-left of the source area, so source pixel (3, 2) lands at (10,
    // 10) and the 4 columns end before x 14.
    C.NormalDrawDib(Dib.get(), QPointF(10, 10), QPointF(3, 2), QSizeF(4, 3), 1.0f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(Px(C, 10 + x, 10 + y), Code(3 + x, 2 + y));
    EXPECT_EQ(Px(C, 14, 10), 0u);
    // Opacity is a fraction here, unlike the percentage DrawDib takes: 0.5 gives an alpha of about
    // 128.
    C.NormalDrawDib(Dib.get(), QPointF(20, 20), QPointF(0, 0), QSizeF(2, 2), 0.5f);
    EXPECT_NEAR(qAlpha(Px(C, 20, 20)), 128, 1);
}

TEST(XQContextDrawDib, EmptyAreasAndMissingPicturesDrawNothing)
{
    auto Dib = MakeDib(CodedImage(12, 6));
    TDibObject Empty(false);
    // One surface collects the output of six calls, and a single check follows. This works because
    // none of them may leave ink, so a trace from any one of them fails the test.
    TXQDibContext C(40, 40);
    C.DrawDib(Dib.get(), QPointF(5, 5), QPointF(0, 0), QSizeF(0, 4), QPointF(1, 1), 100);
    C.DrawDib(Dib.get(), QPointF(5, 5), QPointF(0, 0), QSizeF(4, 0), QPointF(1, 1), 100);
    C.NormalDrawDib(Dib.get(), QPointF(5, 5), QPointF(0, 0), QSizeF(0, 0), 1.0f);
    C.DrawDib(nullptr, 0, 0, 100);
    C.DrawDib(&Empty, 0, 0, 100);
    C.NormalDrawDib(&Empty, QPointF(0, 0), QPointF(0, 0), QSizeF(4, 4), 1.0f);
    EXPECT_TRUE(IsEmptyImage(*C.Bitmap()));
}

// ---------------------------------------------------------------------------------------------
// Frames

namespace {

// Sheet 40 x 12 with one trimmed frame: Position (20, 0), Offset (2, 3), Size (6, 4),
// OriginSize (12, 10), so the flip offset is (4, 3).
std::unique_ptr<TDibObject> TrimmedSheet()
{
    // Frame 0 is untrimmed and merely occupies the first slot, so tests draw index 1 and use 2 as
    // the first index past the end. For frame 1 the margins opposite the offset are 12 - 2 - 6 = 4
    // on the right and 10 - 3 - 4 = 3 at the bottom.
    auto Dib = MakeDib(CodedImage(40, 12));
    Dib->AddFrameInfo(QPoint(0, 0), QPoint(0, 0), QSize(10, 10), QSize(10, 10), "a");
    Dib->AddFrameInfo(QPoint(20, 0), QPoint(2, 3), QSize(6, 4), QSize(12, 10), "b");
    return Dib;
}

} // namespace

TEST(XQContextFrames, TrimOffsetDependsOnTheMirroredAxis)
{
    struct Case {
        const char* Name;
        QPointF Flip;
        QPoint TopLeft;
    };
    // A mirrored axis swaps the margins of the untrimmed cell. Unmirrored, x starts at 50 + 2 =
    // 52; mirrored, the right margin of 4 comes first and x starts at 54. Top and bottom margins
    // are both 3, so y starts at 53 for either flip.
    const Case Cases[] = {
        {"as is", {1, 1}, {52, 53}},
        {"mirrored x", {-1, 1}, {54, 53}},
        {"mirrored y", {1, -1}, {52, 53}},
        {"mirrored both", {-1, -1}, {54, 53}},
    };
    auto Dib = TrimmedSheet();
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TXQDibContext C(100, 100);
        C.DrawFrame(Dib.get(), QPointF(50, 50), 1, K.Flip, 100);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 6; ++i) {
                // The frame occupies sheet columns 20..25. Mirrored, column 0 shows sheet column
                // 25 and column 5 shows 20; rows reverse in the same way within 0..3.
                const int sx = 20 + (K.Flip.x() < 0 ? 5 - i : i);
                const int sy = K.Flip.y() < 0 ? 3 - j : j;
                ASSERT_EQ(Px(C, K.TopLeft.x() + i, K.TopLeft.y() + j), Code(sx, sy)) << i << "," << j;
            }
        EXPECT_EQ(Px(C, K.TopLeft.x() - 1, K.TopLeft.y()), 0u);
        EXPECT_EQ(Px(C, K.TopLeft.x() + 6, K.TopLeft.y()), 0u);
    }
}

TEST(XQContextFrames, NormalDrawFramePlacesTheTrimmedPartAtItsOffset)
{
    auto Dib = TrimmedSheet();
    TXQDibContext C(100, 100);
    // The offset (2, 3) is added to the point, so the 6 x 4 part covers x 12..17 and y 13..16. The
    // probes take its first and last pixel and the column on either side.
    C.NormalDrawFrame(Dib.get(), QPointF(10, 10), 1, 1.0f);
    EXPECT_EQ(Px(C, 12, 13), Code(20, 0));
    EXPECT_EQ(Px(C, 17, 16), Code(25, 3));
    EXPECT_EQ(Px(C, 11, 13), 0u);
    EXPECT_EQ(Px(C, 18, 13), 0u);
}

TEST(XQContextFrames, WithoutFramesTheWholeImageIsDrawnAndMissingFramesDrawNothing)
{
    auto Plain = MakeDib(CodedImage(8, 5));
    auto Sheet = TrimmedSheet();
    struct Case {
        const char* Name;
        std::function<void(TXQDibContext&)> Draw;
        bool Drawn;
    };
    // Without a frame list the index is ignored, so 5 and -1 both draw the whole picture. Once a
    // list exists, an index outside 0..1 draws nothing rather than falling back to the whole
    // sheet.
    const Case Cases[] = {
        {"DrawFrame, no list", [&](TXQDibContext& C) { C.DrawFrame(Plain.get(), {3, 3}, 5, {1, 1}, 100); }, true},
        {"NormalDrawFrame, no list", [&](TXQDibContext& C) { C.NormalDrawFrame(Plain.get(), {3, 3}, -1, 1.0f); }, true},
        {"DrawFrame, index 2", [&](TXQDibContext& C) { C.DrawFrame(Sheet.get(), {3, 3}, 2, {1, 1}, 100); }, false},
        {"DrawFrame, index -1", [&](TXQDibContext& C) { C.DrawFrame(Sheet.get(), {3, 3}, -1, {1, 1}, 100); }, false},
        {"NormalDrawFrame, index 2", [&](TXQDibContext& C) { C.NormalDrawFrame(Sheet.get(), {3, 3}, 2, 1.0f); }, false},
        {"DrawFrameEx, index 2",
         [&](TXQDibContext& C) { C.DrawFrameEx(Sheet.get(), {3, 3}, 2, {0, 0}, {5, 5}, {1, 1}, 100); }, false},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TXQDibContext C(40, 40);
        K.Draw(C);
        if (K.Drawn) {
            EXPECT_EQ(Px(C, 3, 3), Code(0, 0));
            // The last pixel of the 8 x 5 picture, at 3 + 7 and 3 + 4, shows that the draw was not
            // cut short.
            EXPECT_EQ(Px(C, 10, 7), Code(7, 4));
        } else {
            EXPECT_TRUE(IsEmptyImage(*C.Bitmap()));
        }
    }
}

TEST(XQContextFrames, DrawFrameExCutsTheWindowAtTheFrame)
{
    // Sheet 100 x 8: frame 0 untrimmed 40 x 8 at x 50; frame 1 trimmed by 5 on the left.
    auto Dib = MakeDib(CodedImage(100, 8));
    // Both frames stand for a 40 x 8 cell. Frame 0 fills its cell from sheet column 50. Frame 1
    // stores only 30 columns, from sheet column 10, and they begin 5 columns into the cell.
    Dib->AddFrameInfo(QPoint(50, 0), QPoint(0, 0), QSize(40, 8), QSize(40, 8), "");
    Dib->AddFrameInfo(QPoint(10, 0), QPoint(5, 0), QSize(30, 8), QSize(40, 8), "");
    struct Case {
        const char* Name;
        int Frame;
        QPoint Org;
        QSize Size;
        int FirstX;   // where the drawn part starts, -1 for nothing
        int Columns;  // how many columns are drawn
        int FirstSrc; // the sheet column at FirstX
    };
    // Org and Size describe a window in the untrimmed cell. Column 10 of frame 0 is sheet column
    // 60, and a 60-wide window is cut to the frame's 40 columns. A window 3 wide ends before frame
    // 1's offset of 5 and draws nothing. A window 20 wide on frame 1 leaves 20 - 5 - 5 = 10
    // columns, drawn from x 5.
    const Case Cases[] = {
        {"left 30 columns", 0, {0, 0}, {30, 8}, 0, 30, 50},
        {"wider than the frame", 0, {0, 0}, {60, 8}, 0, 40, 50},
        {"from column 10", 0, {10, 0}, {20, 8}, 0, 20, 60},
        {"before the trim", 1, {0, 0}, {3, 8}, -1, 0, 0},
        // Offset 5 is taken off the width twice (once for the size, once for the negative origin).
        {"trimmed frame", 1, {0, 0}, {20, 8}, 5, 10, 10},
        {"no height left", 0, {0, 0}, {30, 0}, -1, 0, 0},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TXQDibContext C(120, 20);
        // The point has x 0, so FirstX is directly a surface column. Sheet row 0 lands on row 2,
        // the row the probes read.
        C.DrawFrameEx(Dib.get(), QPointF(0, 2), K.Frame, K.Org, K.Size, QPoint(1, 1), 100);
        if (K.FirstX < 0) {
            EXPECT_TRUE(IsEmptyImage(*C.Bitmap()));
            continue;
        }
        for (int i = 0; i < K.Columns; ++i)
            ASSERT_EQ(Px(C, K.FirstX + i, 2), Code(K.FirstSrc + i, 0)) << i;
        EXPECT_EQ(Px(C, K.FirstX + K.Columns, 2), 0u);
        if (K.FirstX > 0) {
            EXPECT_EQ(Px(C, K.FirstX - 1, 2), 0u);
        }
    }
}

TEST(XQContextFrames, DrawFrameExWithoutFramesIsAnUnclippedArea)
{
    auto Dib = MakeDib(CodedImage(20, 6));
    TXQDibContext C(40, 20);
    // With no frame list the window is taken straight from the picture: columns 4..8 from row 1.
    // Mirrored in x, surface column 1 shows source column 8 and surface column 5 shows source
    // column 4.
    C.DrawFrameEx(Dib.get(), QPointF(1, 1), 0, QPoint(4, 1), QSize(5, 3), QPoint(-1, 1), 100);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Px(C, 1 + i, 1), Code(8 - i, 1)) << i;
    EXPECT_EQ(Px(C, 6, 1), 0u);
}

// ---------------------------------------------------------------------------------------------
// Rotation and scaling

TEST(XQContextRotate, QuarterTurnAboutTheCentre)
{
    // 20 x 10, centre (10, 5) at (50, 50) + C: after 90 degrees it covers x 55..65, y 45..65,
    // the left (red) half on top.
    auto Dib = MakeDib(HalvesImage(20, 10));
    // The x and y arguments give the top-left corner of the unturned picture, not its centre. The
    // pivot is therefore (50 + 10, 50 + 5) = (60, 55), and the turned box is 10 wide and 20 tall
    // around it.
    TXQDibContext C(120, 120);
    C.DrawRotate(Dib.get(), 50, 50, 90.0, 100);
    EXPECT_TRUE(Reddish(Px(C, 60, 48)));
    EXPECT_TRUE(Bluish(Px(C, 60, 62)));
    EXPECT_TRUE(Reddish(Px(C, 55, 45)));
    EXPECT_TRUE(Bluish(Px(C, 64, 64)));
    // The box edges fall on whole pixels after a quarter turn, so its neighbours must be exactly
    // 0, without any smoothed fringe.
    EXPECT_EQ(Px(C, 54, 50), 0u);
    EXPECT_EQ(Px(C, 65, 50), 0u);
    EXPECT_EQ(Px(C, 60, 44), 0u);
    EXPECT_EQ(Px(C, 60, 65), 0u);
}

TEST(XQContextRotate, NegativeAnglesTurnAsTheirPositiveEquivalent)
{
    auto Dib = MakeDib(QuadrantImage(16, 12));
    // Each pair differs by a full turn. The off-centre pivot and the four-part picture make a turn
    // in the wrong direction visible, and the two surfaces must match pixel for pixel.
    const double Pairs[][2] = {{-90, 270}, {-30, 330}, {-180, 180}};
    for (const auto& Pair : Pairs) {
        SCOPED_TRACE(Pair[0]);
        TXQDibContext A(60, 60), B(60, 60);
        A.DrawRotate(Dib.get(), 20, 20, QPointF(1, 1), QPointF(0.3, 0.6), Pair[0], 100);
        B.DrawRotate(Dib.get(), 20, 20, QPointF(1, 1), QPointF(0.3, 0.6), Pair[1], 100);
        EXPECT_EQ(*A.Bitmap(), *B.Bitmap());
    }
}

TEST(XQContextRotate, UnturnedAndMirroredPlacement)
{
    auto Dib = MakeDib(HalvesImage(20, 10));
    struct Case {
        const char* Name;
        QPointF Flip;
        QPointF Centre;
        double Angle;
        QPoint RedProbe, BlueProbe;
    };
    // Centre is a fraction of the picture, so (0.5, 0.5) is pixel point (10, 5) and (0, 0) the
    // top-left corner. In the half turn about that corner the picture swings to x 30..50, y
    // 40..50; its red half stays next to the pivot at x 40..50 and the blue half moves to the far
    // left.
    const Case Cases[] = {
        {"angle 0: top-left at (x, y)", {1, 1}, {0.5, 0.5}, 0, {50, 50}, {69, 59}},
        {"mirrored left-right in place", {-1, 1}, {0.5, 0.5}, 0, {69, 55}, {50, 55}},
        {"half turn about the top-left", {1, 1}, {0, 0}, 180, {49, 49}, {31, 41}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TXQDibContext C(100, 100);
        C.DrawRotate(Dib.get(), 50, 50, K.Flip, K.Centre, K.Angle, 100);
        EXPECT_TRUE(Reddish(Px(C, K.RedProbe.x(), K.RedProbe.y())));
        EXPECT_TRUE(Bluish(Px(C, K.BlueProbe.x(), K.BlueProbe.y())));
    }
    // The short overload, drawn unturned, covers x 50..69 and y 50..59. One probe on each side
    // checks that the smooth path adds no border.
    TXQDibContext C(100, 100);
    C.DrawRotate(Dib.get(), 50, 50, 0.0, 100);
    EXPECT_EQ(Px(C, 49, 50), 0u);
    EXPECT_EQ(Px(C, 50, 49), 0u);
    EXPECT_EQ(Px(C, 70, 55), 0u);
    EXPECT_EQ(Px(C, 55, 60), 0u);
}

TEST(XQContextScaleRotate, DoublesAboutTheCentreAndKeepsItInPlace)
{
    auto Dib = MakeDib(QuadrantImage(10, 10));
    TXQDibContext C(120, 120);
    // The pivot is (50 + 5, 50 + 5) and stays fixed. Doubling makes each half-side 10, so the
    // picture reaches from 45 to 65, and its top-left moves away from the (50, 50) passed in.
    C.DrawScaleRotate(Dib.get(), 50, 50, 2.0, 2.0, 0.0, QPointF(1, 1), QPointF(0.5, 0.5), 100);
    // Centre stays at (55, 55); the picture covers 45..65 on both axes.
    EXPECT_TRUE(Reddish(Px(C, 46, 46)));
    EXPECT_TRUE(Reddish(Px(C, 53, 53)));
    EXPECT_TRUE(Bluish(Px(C, 57, 57)));
    EXPECT_TRUE(Bluish(Px(C, 64, 64)));
    EXPECT_TRUE(Greenish(Px(C, 64, 46)));
    EXPECT_EQ(Px(C, 44, 50), 0u);
    EXPECT_EQ(Px(C, 65, 50), 0u);
    EXPECT_EQ(Px(C, 50, 44), 0u);
    EXPECT_EQ(Px(C, 50, 65), 0u);

    // The overload without flip and centre must give the same pixels as an unmirrored draw about
    // the middle.
    TXQDibContext Short(120, 120);
    Short.DrawScaleRotate(Dib.get(), 50, 50, 2.0, 2.0, 0.0, 100);
    EXPECT_EQ(*Short.Bitmap(), *C.Bitmap());
}

TEST(XQContextScaleRotate, ScalesAlongTheImageAxesThenTurnsAndMirrors)
{
    // Order matters here: the scale acts on the picture before the turn, so sx still follows its
    // long side. Width 20 becomes 40 and is then turned upright. DrawFrameScaleRotate scales after
    // the turn, and the same factors give a 20 x 20 square there.
    auto Dib = MakeDib(HalvesImage(20, 10));
    // sx 2 stretches the 20-pixel side to 40; turned 90 degrees about (10, 5) it runs
    // vertically: x 5..15, y -15..25 relative to (0, 0) + C = (10, 5), red half on top.
    TXQDibContext C(100, 100);
    // Adding the (40, 35) pivot to the turned extent gives x 35..45 and y 15..55. The four empty
    // probes sit just outside those edges.
    C.DrawScaleRotate(Dib.get(), 30, 30, 2.0, 1.0, 90.0, QPointF(1, 1), QPointF(0.5, 0.5), 100);
    EXPECT_TRUE(Reddish(Px(C, 40, 17)));
    EXPECT_TRUE(Bluish(Px(C, 40, 53)));
    EXPECT_EQ(Px(C, 34, 35), 0u);
    EXPECT_EQ(Px(C, 45, 35), 0u);
    EXPECT_EQ(Px(C, 40, 14), 0u);
    EXPECT_EQ(Px(C, 40, 55), 0u);

    TXQDibContext M(100, 100);
    // Mirroring alone keeps the box at x 30..50 and swaps the halves about column 40, so blue is
    // now on the left.
    M.DrawScaleRotate(Dib.get(), 30, 30, 1.0, 1.0, 0.0, QPointF(-1, 1), QPointF(0.5, 0.5), 100);
    EXPECT_TRUE(Bluish(Px(M, 31, 35)));
    EXPECT_TRUE(Reddish(Px(M, 48, 35)));
}

TEST(XQContextScaleRotate, NegativeScaleMirrors)
{
    auto Dib = MakeDib(HalvesImage(20, 10));
    TXQDibContext C(100, 100);
    // A factor of -1 acts as a flip about the centre: the picture still covers x 30..50, since the
    // pivot at x 40 does not move, but blue comes first.
    C.DrawScaleRotate(Dib.get(), 30, 30, -1.0, 1.0, 0.0, 100);
    EXPECT_TRUE(Bluish(Px(C, 31, 35)));
    EXPECT_TRUE(Reddish(Px(C, 48, 35)));
    EXPECT_EQ(Px(C, 29, 35), 0u);
    EXPECT_EQ(Px(C, 50, 35), 0u);
}

TEST(XQContextFrameRotate, TrimOffsetAndCentreReferToTheUntrimmedFrame)
{
    // Frame: Position (0, 0) Size (6, 6) inside an untrimmed 12 x 10 cell at Offset (1, 2).
    auto Dib = MakeDib(HalvesImage(6, 6));
    Dib->AddFrameInfo(QPoint(0, 0), QPoint(1, 2), QSize(6, 6), QSize(12, 10), "");
    struct Case {
        const char* Name;
        float Angle;
        QPointF Centre;
        QPointF Flip;
        QRect Box; // covered pixels
        QPoint RedProbe, BlueProbe;
    };
    // The centre is a fraction of the 12 x 10 cell, so (0.5, 0.5) is (6, 5) and not the middle of
    // the stored 6 x 6 part. The part fills cell columns 1..6. Mirrored about 6 it fills 5..10, so
    // with x 20 the box moves from 21 to 25.
    const Case Cases[] = {
        {"angle 0", 0, {0, 0}, {1, 1}, {21, 22, 6, 6}, {21, 22}, {26, 27}},
        // q + Offset - C spans x -5..1, y -3..3; turned 180 and moved by (26, 25): x 25..31, y 22..28.
        {"half turn about the middle", 180, {0.5, 0.5}, {1, 1}, {25, 22, 6, 6}, {30, 27}, {25, 22}},
        {"mirrored x keeps the box in the cell", 0, {0.5, 0.5}, {-1, 1}, {25, 22, 6, 6}, {30, 25}, {25, 25}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TXQDibContext C(60, 60);
        C.DrawFrameRotate(Dib.get(), 0, 20, 20, K.Angle, K.Centre, 100, K.Flip);
        EXPECT_TRUE(Reddish(Px(C, K.RedProbe.x(), K.RedProbe.y())));
        EXPECT_TRUE(Bluish(Px(C, K.BlueProbe.x(), K.BlueProbe.y())));
        // Scans the surroundings of the cell rather than a few points, so ink outside the expected
        // box is found wherever it lies. QRect::contains treats the right and bottom pixel as
        // inside, which matches a 6 x 6 box covering exactly 6 pixels each way.
        for (int y = 15; y < 35; ++y)
            for (int x = 15; x < 40; ++x)
                if (!K.Box.contains(x, y)) {
                    ASSERT_EQ(Px(C, x, y), 0u) << x << "," << y;
                }
    }
}

TEST(XQContextFrameRotate, FrameIndexOutsideTheListDrawsNothing)
{
    auto Dib = MakeDib(HalvesImage(6, 6));
    Dib->AddFrameInfo(QPoint(0, 0), QPoint(0, 0), QSize(6, 6), QSize(6, 6), "");
    // A picture without a frame list is refused by these two methods even for index 0. DrawFrame
    // differs: it draws the whole picture in that case.
    auto Plain = MakeDib(HalvesImage(6, 6));
    TXQDibContext C(40, 40);
    C.DrawFrameRotate(Dib.get(), 1, 5, 5, 0, QPointF(0.5, 0.5), 100);
    C.DrawFrameRotate(Dib.get(), -1, 5, 5, 0, QPointF(0.5, 0.5), 100);
    C.DrawFrameScaleRotate(Dib.get(), 1, 5, 5, 1, 1, 0, QPointF(0.5, 0.5), 100);
    C.DrawFrameRotate(Plain.get(), 0, 5, 5, 0, QPointF(0.5, 0.5), 100);
    C.DrawFrameScaleRotate(Plain.get(), 0, 5, 5, 1, 1, 0, QPointF(0.5, 0.5), 100);
    EXPECT_TRUE(IsEmptyImage(*C.Bitmap()));
    // A control draw with a valid index. It shows that the same picture, position and surface do
    // produce ink, so the emptiness checked before comes from the rejected indexes and the missing
    // list.
    C.DrawFrameRotate(Dib.get(), 0, 5, 5, 0, QPointF(0.5, 0.5), 100);
    EXPECT_FALSE(IsEmptyImage(*C.Bitmap()));
}

TEST(XQContextFrameRotate, ScaleRotateScalesAlongTheSurfaceAfterTurning)
{
    // A 20 x 10 frame turned 90 degrees about its middle is 10 wide and 20 tall; sx 2 then
    // widens it along the surface's x axis to a 20 x 20 square at x 50..70, y 45..65.
    auto Dib = MakeDib(HalvesImage(20, 10));
    Dib->AddFrameInfo(QPoint(0, 0), QPoint(0, 0), QSize(20, 10), QSize(20, 10), "");
    TXQDibContext C(120, 120);
    // The pivot is (50 + 10, 50 + 5) = (60, 55). The turn puts the red half on top, above y 55,
    // and the later x scale widens both halves equally, so the probes at x 51 and 68 are both red.
    C.DrawFrameScaleRotate(Dib.get(), 0, 50, 50, 2.0f, 1.0f, 90.0f, QPointF(0.5, 0.5), 100);
    EXPECT_TRUE(Reddish(Px(C, 51, 46)));
    EXPECT_TRUE(Reddish(Px(C, 68, 53)));
    EXPECT_TRUE(Bluish(Px(C, 51, 63)));
    EXPECT_EQ(Px(C, 49, 55), 0u);
    EXPECT_EQ(Px(C, 70, 55), 0u);
    EXPECT_EQ(Px(C, 60, 44), 0u);
    EXPECT_EQ(Px(C, 60, 65), 0u);
}

TEST(XQContextScale, ScalesAboutTheCentreUnderTheIdentityTransform)
{
    auto Dib = MakeDib(QuadrantImage(10, 10));
    struct Case {
        const char* Name;
        QPointF Flip;
        bool Mirrored;
    };
    // The picture doubles about (55, 55) and covers 45..65. Mirrored in x, the top row reads green
    // then red instead of red then green, and blue moves to the bottom left.
    const Case Cases[] = {{"plain", {1, 1}, false}, {"flip is applied", {-1, 1}, true}};
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TXQDibContext C(120, 120);
        C.BeginScene();
        // A mirrored draw leaves its transform; DrawScale must not be placed through it.
        C.DrawDib(Dib.get(), QPointF(80, 80), QPointF(0, 0), QSizeF(10, 10), QPointF(-1, -1), 100);
        // The draw before it leaves a transform that maps q to (90 - q.x, 90 - q.y). Placed
        // through that, the box 45..65 would land at 25..45 and the probes would miss it.
        C.DrawScale(Dib.get(), 50, 50, 2, 2, 100, QPointF(0.5, 0.5), K.Flip);
        C.EndScene();
        EXPECT_TRUE(K.Mirrored ? Greenish(Px(C, 46, 46)) : Reddish(Px(C, 46, 46)));
        EXPECT_TRUE(K.Mirrored ? Reddish(Px(C, 63, 46)) : Greenish(Px(C, 63, 46)));
        EXPECT_TRUE(Bluish(Px(C, K.Mirrored ? 46 : 63, 63)));
        EXPECT_EQ(Px(C, 44, 50), 0u);
        EXPECT_EQ(Px(C, 65, 50), 0u);
    }
}

TEST(XQContextScale, OpacityOfSmoothDraws)
{
    auto Dib = MakeDib(Filled(10, 10, Red));
    TXQDibContext C(60, 60);
    // The three pictures are 10 wide and 20 apart, so they never blend with each other and each
    // probe reads one draw. Expected alphas are 255 times 0.5, 0.25 and 0.75.
    C.DrawScale(Dib.get(), 0, 0, 1, 1, 50, QPointF(0.5, 0.5));
    C.DrawRotate(Dib.get(), 20, 0, 0.0, 25);
    C.DrawScaleRotate(Dib.get(), 40, 0, 1, 1, 0, 75);
    EXPECT_NEAR(qAlpha(Px(C, 5, 5)), 128, 2);
    EXPECT_NEAR(qAlpha(Px(C, 25, 5)), 64, 2);
    EXPECT_NEAR(qAlpha(Px(C, 45, 5)), 191, 2);
}

// Rotated, scaled and sheared draws stretch the picture less its last column and row over the
// full destination (strips: less the last pixel along the strip), except DrawScaleRotate, which
// samples the whole picture.
TEST(XQContextSampling, LastColumnAndRowAreLeftOutExceptByScaleRotate)
{
    // One picture with a red last column, one with a red last row; both carry one whole frame.
    auto Marked = [](bool Column) {
        QImage Img = Filled(10, 10, Green);
        for (int i = 0; i < 10; ++i)
            Img.setPixel(Column ? 9 : i, Column ? i : 9, Red);
        auto Dib = MakeDib(Img);
        // The frame methods draw nothing for a picture without a frame list, so one frame covering
        // the whole picture is added. The other methods in the table ignore it.
        Dib->AddFrameInfo(QPoint(0, 0), QPoint(0, 0), QSize(10, 10), QSize(10, 10), "");
        return Dib;
    };
    auto LastColumn = Marked(true), LastRow = Marked(false);
    struct Case {
        const char* Name;
        std::function<void(TXQDibContext&, const TDibObject*)> Draw;
        bool ShowsColumn, ShowsRow;
    };
    // A sheared draw works in strips and loses only the last pixel along each strip. Sheared by
    // rows, the last row is a strip of its own and remains visible while the last column is lost;
    // sheared by columns, it is the other way round.
    const Case Cases[] = {
        {"DrawRotate", [](TXQDibContext& C, const TDibObject* D) { C.DrawRotate(D, 5, 5, 0.0, 100); }, false, false},
        {"DrawRotate 90",
         [](TXQDibContext& C, const TDibObject* D) { C.DrawRotate(D, 5, 5, 90.0, 100); }, false, false},
        {"DrawFrameRotate",
         [](TXQDibContext& C, const TDibObject* D) { C.DrawFrameRotate(D, 0, 5, 5, 0, {0, 0}, 100); }, false, false},
        {"DrawFrameScaleRotate",
         [](TXQDibContext& C, const TDibObject* D) { C.DrawFrameScaleRotate(D, 0, 5, 5, 2, 2, 0, {0, 0}, 100); },
         false, false},
        {"DrawScale",
         [](TXQDibContext& C, const TDibObject* D) { C.DrawScale(D, 5, 5, 1.5, 1.5, 100, {0.5, 0.5}); }, false, false},
        {"DrawSkew rows",
         [](TXQDibContext& C, const TDibObject* D) { C.DrawSkew(D, {5, 5}, {0, 0}, {20, 0}, 100); }, false, true},
        {"DrawSkew columns",
         [](TXQDibContext& C, const TDibObject* D) { C.DrawSkew(D, {5, 5}, {0, 0}, {0, 20}, 100); }, true, false},
        {"DrawSkewMultiply unsheared",
         [](TXQDibContext& C, const TDibObject* D) { C.DrawSkewMultiply(D->Image(), {0, 0}, {0, 0}, {0, 0}, 100); },
         false, false},
        {"DrawScaleRotate",
         [](TXQDibContext& C, const TDibObject* D) { C.DrawScaleRotate(D, 5, 5, 1, 1, 0, 100); }, true, true},
    };
    for (const Case& K : Cases) {
        for (bool Column : {true, false}) {
            SCOPED_TRACE(testing::Message() << K.Name << (Column ? ", last column" : ", last row"));
            TXQDibContext C(40, 40);
            K.Draw(C, Column ? LastColumn.get() : LastRow.get());
            int MaxRed = 0, Drawn = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x) {
                    const QRgb p = Px(C, x, y);
                    // The unmarked pixels are pure green, so red anywhere on the surface can come
                    // only from the marked column or row. The highest value is enough, and no
                    // position has to be known.
                    MaxRed = std::max(MaxRed, qRed(p));
                    Drawn += qAlpha(p) > 0;
                }
            // Guards the cases that expect no red: a draw that produced nothing would otherwise
            // pass them. An unscaled 10 x 10 picture covers about 100 pixels.
            EXPECT_GT(Drawn, 80);
            if (Column ? K.ShowsColumn : K.ShowsRow)
                EXPECT_GT(MaxRed, 200);
            else
                EXPECT_LT(MaxRed, 16);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Shearing

TEST(XQContextSkew, UnshearedIgnoresTheShearOrigin)
{
    auto Dib = MakeDib(CodedImage(8, 6));
    TXQDibContext A(40, 40), B(40, 40);
    // With both angles 0 the origin (3, 4) has no effect, and the result must equal a plain
    // DrawDib at the same point, exactly.
    A.DrawSkew(Dib.get(), QPointF(5, 7), QPointF(3, 4), QSizeF(0, 0), 100);
    B.DrawDib(Dib.get(), 5, 7, 100);
    EXPECT_EQ(*A.Bitmap(), *B.Bitmap());
    EXPECT_EQ(Px(A, 5, 7), Code(0, 0));
}

TEST(XQContextSkew, RowsSlideByTheHorizontalAngle)
{
    // Column 0 red, the rest green; 45 degrees about row 10: row r starts at 50 + (r - 10).
    QImage Img = Filled(20, 20, Green);
    for (int y = 0; y < 20; ++y)
        Img.setPixel(0, y, Red);
    auto Dib = MakeDib(Img);
    TXQDibContext C(120, 60);
    // The origin's y names the row that stays in place. Row 10 starts at x 50; with a tangent of
    // 1, row 0 starts at 40 and row 19 at 59. Rows keep their own y, from 10 to 29.
    C.DrawSkew(Dib.get(), QPointF(50, 10), QPointF(0, 10), QSizeF(45, 0), 100);
    for (int r : {0, 5, 10, 15, 19}) {
        SCOPED_TRACE(r);
        const int Left = 50 + (r - 10);
        EXPECT_TRUE(Reddish(Px(C, Left, 10 + r)));
        EXPECT_TRUE(Greenish(Px(C, Left + 10, 10 + r)));
        // The pixels beside a row may carry a faint smoothed edge, so a small alpha is allowed.
        // Above and below the picture, further down, exact 0 is required.
        EXPECT_LT(qAlpha(Px(C, Left - 1, 10 + r)), 16);
        EXPECT_LT(qAlpha(Px(C, Left + 20, 10 + r)), 16);
    }
    EXPECT_EQ(Px(C, 60, 9), 0u);
    EXPECT_EQ(Px(C, 60, 30), 0u);
}

TEST(XQContextSkew, TenDegreesShiftsEachRowByItsTangent)
{
    QImage Img = Filled(20, 40, Green);
    for (int y = 0; y < 40; ++y)
        Img.setPixel(0, y, Red);
    auto Dib = MakeDib(Img);
    TXQDibContext C(100, 60);
    C.DrawSkew(Dib.get(), QPointF(30, 5), QPointF(0, 0), QSizeF(10, 0), 100);
    const double t = std::tan(10.0 * 3.14159265358979323846 / 180.0);
    // The tangent of 10 degrees is about 0.1763, so rows 17 and 34 shift by 2.998 and 5.995
    // pixels. Being almost whole, these shifts let the red column nearly fill one pixel, which
    // ceil() finds at 33 and 36. Rows with a half-pixel shift would spread the red over two
    // pixels.
    for (int r : {0, 17, 34}) {
        SCOPED_TRACE(r);
        const int Left = int(std::ceil(30 + t * r));
        EXPECT_GT(qRed(Px(C, Left, 5 + r)), 200);
        EXPECT_LT(qAlpha(Px(C, Left - 2, 5 + r)), 16);
    }
}

TEST(XQContextSkew, ColumnsSlideByTheVerticalAngle)
{
    // Row 0 red, the rest green; 45 degrees about column 0: column c starts at 10 + c.
    QImage Img = Filled(20, 20, Green);
    for (int x = 0; x < 20; ++x)
        Img.setPixel(x, 0, Red);
    auto Dib = MakeDib(Img);
    TXQDibContext C(60, 80);
    C.DrawSkew(Dib.get(), QPointF(10, 10), QPointF(0, 0), QSizeF(0, 45), 100);
    // Column c covers y 10 + c to 29 + c. The empty probes keep one pixel of distance at each end,
    // at 8 + c and 31 + c, so a smoothed edge does not disturb them.
    for (int c : {0, 7, 19}) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(Reddish(Px(C, 10 + c, 10 + c)));
        EXPECT_TRUE(Greenish(Px(C, 10 + c, 20 + c)));
        EXPECT_LT(qAlpha(Px(C, 10 + c, 8 + c)), 16);
        EXPECT_LT(qAlpha(Px(C, 10 + c, 31 + c)), 16);
    }
}

TEST(XQContextSkew, VerticalAngleOnlyShiftsWhenRowsAreSheared)
{
    QImage Img = Filled(10, 10, Green);
    auto Dib = MakeDib(Img);
    TXQDibContext C(60, 60);
    // ty = 1, orgPt.x = 4: the whole picture moves up by 4; rows stay horizontal.
    C.DrawSkew(Dib.get(), QPointF(20, 20), QPointF(4, 0), QSizeF(45, 45), 100);
    for (int r = 0; r < 10; ++r) {
        // Rows slide by r about row 0, so row r starts at x 20 + r and the probe lies 4 pixels
        // inside. The vertical angle contributes -4 * 1, which puts the rows at y 16..25. Had the
        // columns been sheared too, y would vary along a row.
        EXPECT_TRUE(Greenish(Px(C, 20 + r + 4, 16 + r))) << r;
        EXPECT_LT(qAlpha(Px(C, 20 + r + 4, 15)), 16) << r;
    }
    EXPECT_LT(qAlpha(Px(C, 30, 27)), 16);
}

TEST(XQContextSkew, SkewMultiplyDrawsUnderTheCurrentTransform)
{
    QImage Img = Filled(10, 10, Green);
    for (int y = 0; y < 10; ++y)
        Img.setPixel(0, y, Red);
    TXQDibContext C(200, 60);
    C.BeginScene();
    // The transform is set inside the scene, before the draws, because the draws have to be placed
    // through it: 100 is added to their x.
    C.Canvas()->setWorldTransform(QTransform::fromTranslate(100, 0));
    C.DrawSkewMultiply(&Img, QPointF(10, 10), QPointF(0, 0), QSizeF(45, 0), 100);
    C.DrawSkewMultiply(&Img, QPointF(60, 30), QPointF(0, 0), QSizeF(0, 0), 100); // pt not applied
    C.DrawSkewMultiply(nullptr, QPointF(0, 0), QPointF(0, 0), QSizeF(0, 0), 100);
    // The draws may multiply onto the transform while working but have to put it back, unlike
    // DrawDib, which leaves its own behind. The call with a null picture is covered by this check
    // as well.
    EXPECT_EQ(C.Canvas()->worldTransform(), QTransform::fromTranslate(100, 0));
    C.EndScene();
    for (int r : {0, 5, 9})
        EXPECT_TRUE(Reddish(Px(C, 110 + r, 10 + r))) << r;
    // Unsheared, the picture lands at the transform's origin (100, 0) because its point (60, 30)
    // is not used. With the point applied it would start at (160, 30), which is probed as empty
    // below.
    EXPECT_TRUE(Reddish(Px(C, 100, 0)));
    EXPECT_TRUE(Greenish(Px(C, 105, 5)));
    EXPECT_EQ(Px(C, 99, 0), 0u);
    EXPECT_EQ(Px(C, 160, 30), 0u);
}

// ---------------------------------------------------------------------------------------------
// Line-offset drawing

namespace {

// Columns coded by x only, so a column keeps its colour whatever rows it is stretched over.
QImage ColumnImage(int w, int h)
{
    QImage Img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            Img.setPixel(x, y, Code(x, 0));
    return Img;
}

// Counterpart for row offsets: the colour depends on y alone, so a row that slides sideways keeps
// one colour from end to end, and both ends can be probed with the same value.
QImage RowImage(int w, int h)
{
    QImage Img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            Img.setPixel(x, y, Code(0, y));
    return Img;
}

// Offsets 0..31 repeating, except 40..47 in the last eight read entries 2040..2047.
std::unique_ptr<TLinePoint> TestLines()
{
    auto L = std::make_unique<TLinePoint>();
    for (int i = 0; i < LinePointCount; ++i)
        (*L)[size_t(i)] = int16_t(i % 32);
    // Values 40..47 do not occur elsewhere among the entries read, so they mark the stretch just
    // before the wrap. Entry 2048 would hold 0, the same as entry 0; the value 99 set below makes
    // reading it instead of wrapping show up as a wrong offset.
    for (int j = 0; j < 8; ++j)
        (*L)[size_t(2040 + j)] = int16_t(40 + j);
    (*L)[2048] = 99; // never read
    return L;
}

} // namespace

TEST(XQContextLineOffsets, ColumnsWrapAroundTheTable)
{
    auto Dib = MakeDib(ColumnImage(20, 10));
    auto Lines = TestLines();
    TXQDibContext C(100, 100);
    // The empty QRect() stands for the whole picture, as the 20 columns checked below show.
    // Reading starts at entry 2040, so the table wraps partway through the picture.
    C.DrawOnLineX(Dib.get(), 10, 10, QRect(), QPoint(1, 1), Lines.get(), 2040, 100, nullptr);
    for (int c = 0; c < 20; ++c) {
        SCOPED_TRACE(c);
        // Column 7 reads entry 2047 and drops by 47; column 8 wraps to entry 0 and drops by 0.
        // Each column keeps its height of 10, which the probes at both ends and just beyond them
        // confirm.
        const int Off = c < 8 ? 40 + c : c - 8;
        EXPECT_EQ(Px(C, 10 + c, 10 + Off), Code(c, 0));
        EXPECT_EQ(Px(C, 10 + c, 10 + Off + 9), Code(c, 0));
        EXPECT_EQ(Px(C, 10 + c, 10 + Off - 1), 0u);
        EXPECT_EQ(Px(C, 10 + c, 10 + Off + 10), 0u);
    }
}

TEST(XQContextLineOffsets, MaskScalesTheOpacityPerColumn)
{
    auto Dib = MakeDib(Filled(20, 4, Red));
    // Zero offsets keep the columns level, so only the opacity varies. The mask multiplies the
    // draw's 80 percent: column 10 of 20 gives 255 * 0.8 * 0.5 = 102.
    TLinePoint Flat{};
    TGradientMask Mask; // 1 - c / W
    TXQDibContext C(40, 10);
    C.DrawOnLineX(Dib.get(), 0, 0, QRect(), QPoint(1, 1), &Flat, 0, 80, &Mask);
    for (int c : {0, 5, 10, 15, 19})
        EXPECT_NEAR(qAlpha(Px(C, c, 1)), 255.0 * 0.8 * (1.0 - c / 20.0), 2.0) << c;
}

TEST(XQContextLineOffsets, MirrorsAndMultipliesOntoTheCurrentTransform)
{
    auto Dib = MakeDib(ColumnImage(20, 10));
    auto Lines = TestLines();
    TXQDibContext C(100, 100);
    C.BeginScene();
    C.Canvas()->setWorldTransform(QTransform::fromTranslate(0, 20));
    C.DrawOnLineX(Dib.get(), 10, 10, QRect(), QPoint(-1, 1), Lines.get(), 0, 100, nullptr);
    // Read before EndScene, while the transform left by the draw is still on the canvas.
    const QTransform Left = C.Canvas()->worldTransform();
    C.EndScene();
    // Column c (offset c) lands mirrored at x 29 - c, shifted down by the prior 20.
    for (int c : {0, 3, 19})
        EXPECT_EQ(Px(C, 29 - c, 30 + c), Code(c, 0)) << c;
    // The mirrored draw leaves an origin at the picture's right edge, x 10 + 20 = 30, with y 10
    // plus the earlier shift of 20. That shift is still included, so the transform was multiplied
    // and not replaced.
    EXPECT_EQ(Left.map(QPointF(0, 0)), QPointF(30, 30));
}

TEST(XQContextLineOffsets, RowsShiftSidewaysUnderTheirOwnTransform)
{
    auto Dib = MakeDib(RowImage(10, 20));
    auto Lines = TestLines();
    TXQDibContext C(100, 60);
    C.BeginScene();
    C.Canvas()->setWorldTransform(QTransform::fromTranslate(30, 30)); // replaced, not multiplied
    C.DrawOnLineY(Dib.get(), 5, 5, QRect(), QPoint(1, 1), Lines.get(), 2044, 100);
    C.EndScene();
    for (int r = 0; r < 20; ++r) {
        SCOPED_TRACE(r);
        // Starting at entry 2044, rows 0..3 slide by 44..47 and row 4 wraps to entry 0. The x
        // positions count from 5 with no trace of the earlier shift by 30, unlike DrawOnLineX,
        // which keeps the earlier transform.
        const int Off = r < 4 ? 44 + r : r - 4;
        EXPECT_EQ(Px(C, 5 + Off, 5 + r), Code(0, r));
        EXPECT_EQ(Px(C, 5 + Off + 9, 5 + r), Code(0, r));
        EXPECT_EQ(Px(C, 5 + Off - 1, 5 + r), 0u);
        EXPECT_EQ(Px(C, 5 + Off + 10, 5 + r), 0u);
    }
}

TEST(XQContextLineOffsets, NothingWithoutPictureOrTable)
{
    auto Dib = MakeDib(ColumnImage(20, 10));
    auto Lines = TestLines();
    TDibObject Empty(false);
    TXQDibContext C(60, 60);
    // Each call lacks one thing: a bitmap, the picture itself, or the offset table. None may draw,
    // so a single surface serves them all.
    C.DrawOnLineX(&Empty, 0, 0, QRect(), QPoint(1, 1), Lines.get(), 0, 100, nullptr);
    C.DrawOnLineY(nullptr, 0, 0, QRect(), QPoint(1, 1), Lines.get(), 0, 100);
    C.DrawOnLineX(Dib.get(), 0, 0, QRect(), QPoint(1, 1), nullptr, 0, 100, nullptr);
    C.DrawOnLineY(Dib.get(), 0, 0, QRect(), QPoint(1, 1), nullptr, 0, 100);
    EXPECT_TRUE(IsEmptyImage(*C.Bitmap()));
}

// A turned or scaled picture taller than a few dozen rows is drawn in pieces; the pieces must
// tile the picture without gaps, overlaps (double blending shows at half opacity) or rows lost
// where it leaves the surface, so each draw is held against one plain painter draw of the same
// transform: no channel may be off by more than a few levels.
TEST(XQContextSmoothDraws, TallTurnedAndScaledPicturesMatchOneDraw)
{
    constexpr int W = 90, H = 70, Size = 160;
    // With 70 rows the green channel wraps and colours repeat. That does no harm here, since the
    // result is compared with a reference draw and no colour is traced back to its source pixel.
    const QImage Img = CodedImage(W, H);
    auto Dib = MakeDib(Img);
    struct TCase {
        const char* Name;
        float X, Y;
        double Angle, Scale;
        uint16_t Opacity;
    };
    const TCase Cases[] = {
        {"turned", 30, 40, 33.0, 1.0, 100},
        {"turned, half opacity", 30, 40, 71.0, 1.0, 50},
        {"turned, partly above and below the surface", 30, -40, 20.0, 1.0, 100},
        {"scaled up and turned", 35, 45, 12.0, 1.5, 100},
        {"scaled down, leaving at the bottom", 20, 110, 0.0, 0.75, 60},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TXQDibContext C(Size, Size);
        C.DrawScaleRotate(Dib.get(), K.X, K.Y, K.Scale, K.Scale, K.Angle, QPointF(1, 1), QPointF(0.5, 0.5),
                          K.Opacity);
        QImage Ref = Filled(Size, Size, 0);
        {
            // The inner block ends the painter before the image is read. Both smoothing hints are
            // needed, because the reference must interpolate and soften edges as the context does
            // to stay within the tolerance.
            QPainter P(&Ref);
            P.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            P.setOpacity(K.Opacity / 100.0);
            QTransform T;
            // The turn comes first and the move to the picture's centre second. The target
            // rectangle is centred on the origin, so scaling and turning both act about the middle
            // of the picture.
            T.rotate(K.Angle);
            T *= QTransform::fromTranslate(K.X + W / 2.0, K.Y + H / 2.0);
            P.setWorldTransform(T);
            // The source is the full W x H, since DrawScaleRotate samples the last column and row
            // too.
            P.drawImage(QRectF(-W * K.Scale / 2, -H * K.Scale / 2, W * K.Scale, H * K.Scale), Img,
                        QRectF(0, 0, W, H));
        }
        int Worst = 0;
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x) {
                const QRgb A = Px(C, x, y), B = reinterpret_cast<const QRgb*>(Ref.constScanLine(y))[x];
                // Compares blue, green, red and alpha in turn and keeps the largest difference, so
                // one bad pixel fails the case; averaging would hide a thin seam between two
                // pieces.
                for (int Shift : {0, 8, 16, 24})
                    Worst = std::max(Worst, std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)));
            }
        EXPECT_LE(Worst, 8);
    }
}

// Turned, mirrored, framed and clipped draws of a translucent picture onto a translucent surface,
// each held against the painter's own draw of the same transform and source: sampling, edge
// coverage, opacity and blending may differ by a few levels at most.
TEST(XQContextSmoothDraws, TurnedScaledFramedAndClippedDrawsMatchThePainter)
{
    constexpr int W = 40, H = 30, Size = 120;
    // Built with straight alpha from 96 to 255 and converted afterwards, so the conversion does
    // the multiplication. Writing these colours directly as premultiplied could give channels
    // larger than their alpha.
    QImage Straight(W, H, QImage::Format_ARGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            Straight.setPixel(x, y, qRgba((5 * x) & 0xFF, 12 * y % 256, 100, 96 + (x * 7 + y * 3) % 160));
    const QImage Img = Straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto Dib = MakeDib(Img);
    auto Framed = MakeDib(Img);
    // A 24 x 20 frame at (6, 4) of the sheet, trimmed from a 30 x 26 cell at offset (2, 3).
    Framed->AddFrameInfo(QPoint(6, 4), QPoint(2, 3), QSize(24, 20), QSize(30, 26), "");
    // Frames reaching past the sheet: one column past its right edge; past its right and bottom
    // edges; 40,000 pixels wide.
    auto Past = MakeDib(Img);
    // The source area leaves out the last column, so this frame reads columns 18..40 of a sheet
    // that ends at 39, just one too many. The next reads up to column 46 and row 32 of a 40 x 30
    // sheet.
    Past->AddFrameInfo(QPoint(18, 4), QPoint(2, 3), QSize(24, 20), QSize(30, 26), "");
    Past->AddFrameInfo(QPoint(24, 14), QPoint(0, 0), QSize(24, 20), QSize(24, 20), "");
    Past->AddFrameInfo(QPoint(0, 6), QPoint(0, 0), QSize(40000, 20), QSize(40000, 20), "");
    // A premultiplied, half-transparent colour: no channel exceeds the alpha 0x80. Blending must
    // therefore get the surface's alpha right as well as its colours.
    constexpr QRgb Ground = 0x80204060;
    using TRef = std::function<void(QPainter&)>;
    struct TCase {
        const char* Name;
        std::function<void(TXQDibContext&)> Draw;
        TRef Ref;
        QRect Clip;         // empty: none
        bool Blank = false; // the painter inks nothing
    };
    // Builds the painter's transform for a whole picture: the pivot goes to the origin, then
    // mirror, turn, and move to (X, Y) plus the pivot. QTransform products apply from left to
    // right, so swapping mirror and turn would reverse the direction of the turn.
    const auto Turn = [](double Cx, double Cy, QPointF Flip, double Angle, double X, double Y) {
        QTransform T = QTransform::fromTranslate(-Cx, -Cy) * QTransform::fromScale(Flip.x(), Flip.y());
        QTransform R;
        R.rotate(Angle);
        return T * R * QTransform::fromTranslate(X + Cx, Y + Cy);
    };
    // Frame Idx of Past scaled by S and turned by Angle about Center of its cell, as the painter
    // draws it: q + Offset - C, turned, scaled, moved to (x, y) + C.
    const auto PastFrame = [&](int Idx, double X, double Y, double S, double Angle, QPointF Center) {
        const TDexFrameItem& F = *Past->GetFrameInfo(Idx);
        // Captures by value, because the returned function runs long after this call has ended. It
        // takes copies of the frame data, the picture and the pivot.
        return [=](QPainter& P) {
            const double Cx = Center.x() * F.OriginSize.width(), Cy = Center.y() * F.OriginSize.height();
            QTransform R;
            R.rotate(Angle);
            P.setWorldTransform(QTransform::fromTranslate(F.Offset.x() - Cx, F.Offset.y() - Cy) * R
                                * QTransform::fromScale(S, S) * QTransform::fromTranslate(X + Cx, Y + Cy));
            // The target keeps the full frame size while the source is one pixel smaller each way,
            // which gives the slight stretch that the frame methods produce.
            P.drawImage(QRectF(0, 0, F.Size.width(), F.Size.height()), Img,
                        QRectF(F.Position.x(), F.Position.y(), F.Size.width() - 1, F.Size.height() - 1));
        };
    };
    const TCase Cases[] = {
        {"turned and mirrored about an off-centre point",
         [&](TXQDibContext& C) { C.DrawRotate(Dib.get(), 30, 35, QPointF(-1, 1), QPointF(0.3, 0.6), 37.0, 100); },
         [&](QPainter& P) {
             P.setWorldTransform(Turn(0.3 * W, 0.6 * H, {-1, 1}, 37.0, 30, 35));
             P.drawImage(QRectF(0, 0, W, H), Img, QRectF(0, 0, W - 1, H - 1));
         },
         {}},
        {"turned at part opacity",
         [&](TXQDibContext& C) { C.DrawRotate(Dib.get(), 40, 30, 301.5, 45); },
         [&](QPainter& P) {
             P.setOpacity(0.45);
             P.setWorldTransform(Turn(W / 2.0, H / 2.0, {1, 1}, 301.5, 40, 30));
             P.drawImage(QRectF(0, 0, W, H), Img, QRectF(0, 0, W - 1, H - 1));
         },
         {}},
        {"stretched and mirrored without turning",
         [&](TXQDibContext& C) { C.DrawScale(Dib.get(), 37.25, 40.5, 1.7f, 0.6f, 70, QPointF(0.5, 0.5), QPointF(-1, 1)); },
         [&](QPainter& P) {
             P.setOpacity(0.7);
             // The scaled box is centred where the unscaled picture's middle would lie: x 37.25 +
             // 20 = 57.25 with half-width 34, so it spans 23.25..91.25. The transform below
             // mirrors about that centre and leaves the box in place.
             const QRectF Dst(37.25 + W / 2.0 - 1.7 * W / 2, 40.5 + H / 2.0 - 0.6 * H / 2, 1.7 * W, 0.6 * H);
             P.setWorldTransform(QTransform(-1, 0, 0, 1, 2 * Dst.center().x(), 0));
             P.drawImage(Dst, Img, QRectF(0, 0, W - 1, H - 1));
         },
         {}},
        {"frame scaled and turned inside a clip",
         [&](TXQDibContext& C) {
             C.DrawFrameScaleRotate(Framed.get(), 0, 40, 40, 1.3f, 1.3f, 200.0f, QPointF(0.5, 0.5), 100);
         },
         [&](QPainter& P) {
             // q + Offset - C, turned, scaled, moved to (x, y) + C.
             QTransform R;
             R.rotate(200.0);
             // 15 and 13 are half of the 30 x 26 cell. The scale follows the turn, as in
             // DrawFrameScaleRotate; the factors are equal here, so the order makes no difference
             // to this case.
             P.setWorldTransform(QTransform::fromTranslate(2 - 15, 3 - 13) * R * QTransform::fromScale(1.3, 1.3)
                                 * QTransform::fromTranslate(40 + 15, 40 + 13));
             P.drawImage(QRectF(0, 0, 24, 20), Img, QRectF(6, 4, 23, 19));
         },
         QRect(35, 38, 50, 30)},
        {"frame one column past the sheet, turned without a clip",
         [&](TXQDibContext& C) { C.DrawFrameRotate(Past.get(), 0, 40, 40, 33.0f, QPointF(0.5, 0.5), 100); },
         PastFrame(0, 40, 40, 1, 33.0, {0.5, 0.5}), {}},
        {"frame past the sheet's right and bottom edges, scaled and turned without a clip",
         [&](TXQDibContext& C) {
             C.DrawFrameScaleRotate(Past.get(), 1, 30, 50, 1.3f, 1.3f, 290.0f, QPointF(0.5, 0.5), 80);
         },
         [&](QPainter& P) {
             // Opacity is set separately because the function from PastFrame sets only the
             // transform and draws.
             P.setOpacity(0.8);
             PastFrame(1, 30, 50, 1.3, 290.0, {0.5, 0.5})(P);
         },
         {}},
        {"frame 40,000 pixels wide, turned without a clip",
         [&](TXQDibContext& C) { C.DrawFrameRotate(Past.get(), 2, 30, 30, 24.0f, QPointF(0, 0.5), 100); },
         PastFrame(2, 30, 30, 1, 24.0, {0, 0.5}), {}},
        {"frame 40,000 pixels wide, barely turned, the surface 33,000 pixels along it",
         [&](TXQDibContext& C) { C.DrawFrameRotate(Past.get(), 2, -33000, 60, 0.05f, QPointF(0, 0.5), 100); },
         PastFrame(2, -33000, 60, 1, 0.05, {0, 0.5}), {}, true},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TXQDibContext C(Size, Size);
        C.Bitmap()->fill(Ground);
        C.BeginScene();
        // The clip has to be set before the draw changes the transform, since a painter takes the
        // rectangle in its current coordinates. The reference below follows the same order.
        if (!K.Clip.isEmpty())
            C.Canvas()->setClipRect(K.Clip);
        K.Draw(C);
        C.EndScene();
        QImage Ref = Filled(Size, Size, Ground);
        {
            QPainter P(&Ref);
            P.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            if (!K.Clip.isEmpty())
                P.setClipRect(K.Clip);
            K.Ref(P);
        }
        int Worst = 0, Changed = 0;
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x) {
                const QRgb A = Px(C, x, y), B = reinterpret_cast<const QRgb*>(Ref.constScanLine(y))[x];
                // Counts what the painter changed, not the context, to make sure that the
                // reference itself shows enough of the picture for the comparison to mean
                // something.
                Changed += B != Ground;
                for (int Shift : {0, 8, 16, 24})
                    Worst = std::max(Worst, std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)));
            }
        // In the blank case the frame crosses the surface, but its 40 columns of real picture lie
        // near x -33000, far to the left. The reference stays plain ground, and the context has to
        // leave its surface as it was too.
        if (K.Blank)
            EXPECT_EQ(Changed, 0);
        else
            EXPECT_GT(Changed, 300);
        EXPECT_LE(Worst, 8);
    }
}
