// Tests of the framed box, by pixel probes: square fills and borders, outlines on and off the GPU
// canvas, rounded boxes with their corner sets and thin-box fitting, opacity and pixel rounding.
#include "objects/widgets/FramedBox.h"

#include <QImage>

#include <gtest/gtest.h>

namespace pimoli {
namespace {

constexpr QRgb Fill = 0xFF00C000, Border = 0xFF0000FF, None = 0x00000000;

class FramedBox : public testing::Test {
protected:
    void TearDown() override { SetUseGPUCanvas(true); }

    // Draws one box on a fresh transparent 40 x 30 picture.
    void Draw(const QRectF& R, bool fill, int border, int radius, TCorners corners = AllCorners, float opacity = 1)
    {
        Image = QImage(40, 30, QImage::Format_ARGB32_Premultiplied);
        Image.fill(Qt::transparent);
        QPainter p(&Image);
        p.setOpacity(0.7);   // the box's own opacity holds, and the canvas's comes back
        DrawFramedBox(p, R, FillBrush, Stroke, fill, border, radius, corners, opacity);
        EXPECT_DOUBLE_EQ(p.opacity(), 0.7);
        p.end();
        EXPECT_EQ(FillBrush.color().rgba(), Fill) << "the fill brush's colour is given back";
    }
    void Expect(std::initializer_list<std::tuple<int, int, QRgb>> probes) const
    {
        for (const auto& [x, y, rgb] : probes)
            EXPECT_EQ(Image.pixel(x, y), rgb) << "at " << x << "," << y;
    }
    bool Has(QRgb rgb) const
    {
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x)
                if (Image.pixel(x, y) == rgb) return true;
        return false;
    }
    bool Empty() const { return Image == [&] { QImage e(Image); e.fill(Qt::transparent); return e; }(); }

    QImage Image;
    QBrush FillBrush{QColor::fromRgba(Fill)};
    QPen Stroke{QColor::fromRgba(Border), 1};
};

TEST_F(FramedBox, SquareFillWithBorderIsTwoFills)
{
    // Border 3 on 20 x 10: the whole box in the border colour, then 14 x 4 of fill at (8, 8).
    Draw(QRectF(5, 5, 20, 10), true, 3, 0);
    Expect({{5, 5, Border}, {7, 7, Border}, {24, 14, Border}, {8, 8, Fill}, {21, 11, Fill}, {22, 11, Border},
            {21, 12, Border}, {4, 5, None}, {25, 15, None}, {24, 15, None}});
    EXPECT_EQ(Stroke.widthF(), 1.0) << "square fills leave the stroke alone";
    // A border too thick for the box leaves only the border fill.
    Draw(QRectF(5, 5, 6, 6), true, 3, 0);
    EXPECT_FALSE(Has(Fill));
    Expect({{5, 5, Border}, {10, 10, Border}});
    // No border: one fill.
    Draw(QRectF(5, 5, 20, 10), true, 0, 0);
    Expect({{5, 5, Fill}, {24, 14, Fill}, {25, 14, None}, {24, 15, None}});
}

TEST_F(FramedBox, SquareBorderAlone)
{
    // GPU canvas: one-pixel outlines, the outer one on the box's edge pixels.
    Draw(QRectF(5, 5, 20, 10), false, 2, 0);
    Expect({{15, 5, Border}, {15, 6, Border}, {15, 7, None}, {15, 4, None}, {5, 10, Border}, {6, 10, Border},
            {7, 10, None}, {24, 10, Border}, {23, 10, Border}, {22, 10, None}, {15, 14, Border}, {15, 13, Border},
            {15, 12, None}, {25, 10, None}});
    EXPECT_EQ(Stroke.widthF(), 1.0);
    // Without it: one outline of the border's width.
    SetUseGPUCanvas(false);
    Draw(QRectF(5, 5, 20, 10), false, 3, 0);
    Expect({{15, 5, Border}, {15, 7, Border}, {15, 8, None}, {5, 10, Border}, {7, 10, Border}, {8, 10, None},
            {24, 10, Border}, {22, 10, Border}, {21, 10, None}, {15, 4, None}});
    EXPECT_EQ(Stroke.widthF(), 3.0);
}

TEST_F(FramedBox, NothingWithoutFillOrBorder)
{
    const struct { bool fill; int border; int radius; } cases[] = {{true, -2, 0}, {false, 0, 0}, {false, -1, 0}, {false, 0, 5}};
    for (const auto& c : cases) {
        Draw(QRectF(5, 5, 20, 10), c.fill, c.border, c.radius);
        EXPECT_TRUE(Empty()) << c.fill << " " << c.border << " " << c.radius;
    }
}

TEST_F(FramedBox, RoundedBoxesAndTheirCorners)
{
    // Fill only: the whole rounded box, the corners in the set cut.
    Draw(QRectF(5, 5, 30, 20), true, 0, 6);
    Expect({{5, 5, None}, {34, 5, None}, {5, 24, None}, {34, 24, None}, {20, 15, Fill}, {5, 15, Fill},
            {20, 5, Fill}, {34, 15, Fill}, {20, 24, Fill}});
    EXPECT_FALSE(Has(Border));
    Draw(QRectF(5, 5, 30, 20), true, 0, 6, crTopLeft | crBottomRight);
    Expect({{5, 5, None}, {34, 24, None}, {34, 5, Fill}, {5, 24, Fill}});

    // Fill and border: the stroke lies inside the box, the fill within it.
    Draw(QRectF(5, 5, 30, 20), true, 2, 4);
    Expect({{20, 5, Border}, {20, 6, Border}, {20, 7, Fill}, {5, 15, Border}, {6, 15, Border}, {7, 15, Fill},
            {34, 15, Border}, {33, 15, Border}, {32, 15, Fill}, {20, 24, Border}, {20, 4, None}, {4, 15, None},
            {35, 15, None}, {5, 5, None}});
    EXPECT_EQ(Stroke.widthF(), 2.0);
    // Border only.
    Draw(QRectF(5, 5, 30, 20), false, 2, 4);
    Expect({{20, 5, Border}, {20, 6, Border}, {20, 7, None}, {20, 15, None}});
}

TEST_F(FramedBox, ARoundedBoxNarrowerThanItsBorderBecomesALine)
{
    // 4 wide, border 6: no fill; a stroke 4 thick down the middle; the thickness goes back to 6.
    Draw(QRectF(10, 5, 4, 20), true, 6, 3);
    EXPECT_FALSE(Has(Fill));
    // The line is 0.01 wide, so the stroke ends 0.01 into pixel 14.
    Expect({{10, 15, Border}, {11, 15, Border}, {12, 15, Border}, {13, 15, Border}, {9, 15, None}, {15, 15, None}});
    EXPECT_LT(qAlpha(Image.pixel(14, 15)), 8);
    EXPECT_EQ(Stroke.widthF(), 6.0);
    // The same across: 30 wide and 3 high with border 5.
    Draw(QRectF(5, 10, 30, 3), true, 5, 2);
    EXPECT_FALSE(Has(Fill));
    Expect({{20, 10, Border}, {20, 12, Border}, {20, 9, None}, {20, 14, None}});
    EXPECT_LT(qAlpha(Image.pixel(20, 13)), 8);
    EXPECT_EQ(Stroke.widthF(), 5.0);
}

TEST_F(FramedBox, OpacityAndWholePixels)
{
    Draw(QRectF(5, 5, 10, 10), true, 0, 0, AllCorners, 0.5f);
    const QRgb px = Image.pixel(8, 8);
    EXPECT_NEAR(qAlpha(px), 128, 1);
    EXPECT_NEAR(qGreen(qUnpremultiply(px)), 0xC0, 2);
    EXPECT_EQ(qAlpha(Image.pixel(16, 8)), 0);

    // Corners go to whole pixels, halves to the even neighbour: 2.5 -> 2, 3.5 -> 4, 10.5 -> 10,
    // 8.5 -> 8.
    Draw(QRectF(QPointF(2.5, 3.5), QPointF(10.5, 8.5)), true, 0, 0);
    Expect({{2, 4, Fill}, {9, 7, Fill}, {10, 7, None}, {2, 3, None}, {1, 4, None}, {9, 8, None}});
}

} // namespace
} // namespace pimoli
