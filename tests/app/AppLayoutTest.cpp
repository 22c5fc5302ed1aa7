// The main window's arithmetic: viewer and band placement, band tiles, the growing splash.
#include "app/AppLayout.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {
// Expected values are rounded to about four decimals, so an exact match would fail; the tolerance
// stays far below the thinnest band, 0.296875.
constexpr float Eps = 0.01f;
}

// The viewer is 13/6 as wide as it is high and centred on the client width, so x turns negative
// when it is the wider one: a height of 950 gives a width of 2058.333 and x = (1600 - 2058.333) /
// 2 = -229.1667.
TEST(AppLayout, Table)
{
    struct Case {
        const char* name;
        float cw, ch;
        bool caption, phone;
        float top, work, h, x, y, w;
        bool bands;
        float band;
    };
    // The work height is the client height less 32 for a visible caption. What the scene leaves of
    // it is split into two equal bands: (1000 - 950) / 2 = 25, so y = 32 + 25 = 57. A phone of the
    // same size keeps the full 1000 and has no bands. The last row has no work height left and
    // must still give plain zero sizes.
    const Case cases[] = {
        // Narrow screens letterbox: h = 1600 * 380 / 640.
        {"1600x1032 desktop", 1600, 1032, true, false, 32, 1000, 950, -229.1667f, 57, 2058.333f, true, 25},
        {"2560x1112 desktop", 2560, 1112, true, false, 32, 1080, 1080, 110, 32, 2340, false, 0},
        {"1600x1032 phone", 1600, 1032, true, true, 32, 1000, 1000, -283.333f, 32, 2166.667f, false, 0},
        {"no caption bar", 1600, 1000, false, false, 0, 1000, 950, -229.1667f, 25, 2058.333f, true, 25},
        // 1920 / 1140 is exactly 32/19: not below, so the work height rules.
        {"ratio exactly 32/19", 1920, 1172, true, false, 32, 1140, 1140, -275, 32, 2470, false, 0},
        {"just below 32/19", 1919, 1172, true, false, 32, 1140, 1139.40625f, -274.8568f, 32.296875f, 2468.7135f, true,
         0.296875f},
        {"1024x768 desktop", 1024, 768, true, false, 32, 736, 608, -146.6667f, 96, 1317.3333f, true, 64},
        {"wide 3440x1440", 3440, 1440, true, false, 32, 1408, 1408, 194.6667f, 32, 3050.6667f, false, 0},
        {"caption only", 800, 32, true, false, 32, 0, 0, 400, 32, 0, false, 0},
    };
    for (const Case& c : cases) {
        TAppLayoutInput in;
        in.ClientWidth = c.cw;
        in.ClientHeight = c.ch;
        in.CaptionVisible = c.caption;
        in.PhoneDevice = c.phone;
        const TAppLayout L = ComputeAppLayout(in);
        EXPECT_NEAR(L.TopPos, c.top, Eps) << c.name;
        EXPECT_NEAR(L.WorkHeight, c.work, Eps) << c.name;
        EXPECT_NEAR(L.SceneHeight, c.h, Eps) << c.name;
        EXPECT_NEAR(L.Viewer.x(), c.x, Eps) << c.name;
        EXPECT_NEAR(L.Viewer.y(), c.y, Eps) << c.name;
        EXPECT_NEAR(L.Viewer.width(), c.w, Eps) << c.name;
        EXPECT_NEAR(L.Viewer.height(), c.h, Eps) << c.name;
        EXPECT_EQ(L.BandsVisible, c.bands) << c.name;
        EXPECT_NEAR(L.BandHeight, c.band, Eps) << c.name;
        if (c.bands) {
            EXPECT_EQ(L.TopBand, QRectF(0, c.top, c.cw, c.band)) << c.name;
            EXPECT_EQ(L.BottomBand, QRectF(0, c.ch - c.band, c.cw, c.band)) << c.name;
            // Bands and viewer fill the work area without gap or overlap.
            EXPECT_NEAR(L.TopBand.bottom(), L.Viewer.top(), Eps) << c.name;
            EXPECT_NEAR(L.Viewer.bottom(), L.BottomBand.top(), Eps) << c.name;
        }
    }
}

TEST(AppLayout, SceneHeightUsesTheWholeClientWidth)
{
    // The product is taken on the integral client width (no rounding of the quotient).
    TAppLayoutInput in;
    // 1001 * 380 / 640 is 594.34375. The caption's default does not matter: 1001 / 832 and 1001 /
    // 800 are both below 32/19, so the width decides either way.
    in.ClientWidth = 1001;
    in.ClientHeight = 832;
    const TAppLayout L = ComputeAppLayout(in);
    EXPECT_FLOAT_EQ(L.SceneHeight, 380380.0f / 640.0f);
}

TEST(AppLayout, BandTiles)
{
    struct Case {
        float bw, bh, pw, ph;
        int cols, rows; // inclusive upper bounds
    };
    // The rounded quotients are the last column and row: 1024 / 200 = 5.12 gives 5 and 300 / 200 =
    // 1.5 gives 2, so 6 * 3 = 18 tiles with the last at (1000, 400). An empty band still gets one
    // tile.
    const Case cases[] = {
        {1600, 25, 200, 200, 8, 0},
        {1650, 25, 200, 200, 8, 0},   // 8.25 rounds to 8
        {1700, 25, 200, 200, 8, 0},   // 8.5 rounds to even
        {1900, 25, 200, 200, 10, 0},  // 9.5 rounds to even
        {1024, 300, 200, 200, 5, 2},  // 1.5 rounds to 2
        {0, 0, 200, 200, 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<QPointF> tiles = BandTilePositions(c.bw, c.bh, c.pw, c.ph);
        // Must stop the test on a mismatch, because front and back are undefined on an empty
        // vector.
        ASSERT_EQ(tiles.size(), size_t((c.cols + 1) * (c.rows + 1))) << c.bw << "x" << c.bh;
        EXPECT_EQ(tiles.front(), QPointF(0, 0));
        EXPECT_EQ(tiles.back(), QPointF(c.cols * c.pw, c.rows * c.ph));
    }
    EXPECT_TRUE(BandTilePositions(100, 100, 0, 200).empty());
}

TEST(AppLayout, SplashGrowsFromTheCentre)
{
    struct Case {
        float sx, sy;
        QPointF pos;
    };
    // The scaled picture is centred in the client area: at half size x = (1600 - 192.5) / 2 =
    // 703.75 and y = (1000 - 100) / 2 = 450.
    const Case cases[] = {
        {0, 0, {800, 500}},
        {0.5f, 0.5f, {703.75f, 450}},
        {1, 1, {607.5f, 400}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplashPicturePos(1600, 1000, c.sx, c.sy, 385, 200), c.pos) << c.sx;
}
