// Picture objects on screen: tile sizes, drawing probed by pixels (origin, crop, flips, opacity,
// rows and columns of tiles), hit tests over tiles and gaps, the collision rectangle, the per-frame
// step, and the hand-back of pictures out of view.
#include "objects/widgets/DrawObj.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace pimoli;

namespace {

constexpr QRgb R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, Y = 0xFFFFFF00;

// W x H picture with an alpha plane, pixels given unpremultiplied.
std::unique_ptr<TDibObject> Picture(int W, int H, const std::function<QRgb(int, int)>& Pixel)
{
    auto dib = std::make_unique<TDibObject>(true);
    auto* image = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) image->setPixel(x, y, qPremultiply(Pixel(x, y)));
    dib->AssignBitmap(image, true);
    return dib;
}

// 4 x 3, one colour per column: red, green, blue, yellow.
constexpr QRgb Stripes[] = {R, G, B, Y};
std::unique_ptr<TDibObject> Columns() { return Picture(4, 3, [](int x, int) { return Stripes[x]; }); }
// 3 x 4, one colour per row.
std::unique_ptr<TDibObject> Rows() { return Picture(3, 4, [](int, int y) { return Stripes[y]; }); }

char Letter(QRgb p)
{
    if (qAlpha(p) == 0) return '.';
    switch (p) {
    case R: return 'R';
    case G: return 'G';
    case B: return 'B';
    case Y: return 'Y';
    default: return '?';
    }
}

// One line of the picture as letters, left to right or top to bottom.
std::string RowOf(const QImage& Img, int y)
{
    std::string s;
    for (int x = 0; x < Img.width(); ++x) s += Letter(Img.pixel(x, y));
    return s;
}
std::string ColumnOf(const QImage& Img, int x)
{
    std::string s;
    for (int y = 0; y < Img.height(); ++y) s += Letter(Img.pixel(x, y));
    return s;
}

QImage Render(TXQObjDraw& Obj, int W, int H)
{
    TXQDibContext ctx(W, H);
    ctx.Clear();
    Obj.Draw(&ctx);
    return ctx.Bitmap()->copy();
}

bool Blank(const QImage& Img)
{
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            if (qAlpha(Img.pixel(x, y)) != 0) return false;
    return true;
}

} // namespace

TEST(DrawObjDraw, TileSizes)
{
    struct Case {
        int Repeat, Spacing, Orient;
        int RepeatRead, W, H;
    };
    const Case cases[] = {
        {3, 10, 0, 3, 150, 30}, // the gap after the last tile counts
        {3, 10, 1, 3, 40, 120},
        {3, 0, 0, 3, 120, 30},
        {2, -5, 0, 2, 70, 30},
        {1, 10, 0, 1, 40, 30},  // untiled: the picture's size
        {0, 10, 0, 1, 40, 30},
        {-4, 10, 1, 1, 40, 30},
        {2, -40, 0, 2, 0, 30},  // the gap swallows the picture: no strip, never a negative size
        {3, -45, 1, 3, 40, 0},
    };
    auto pic = Picture(40, 30, [](int, int) { return R; });
    for (const Case& c : cases) {
        TXQObjDraw obj;
        obj.SetExternalDib(pic.get());
        obj.SetSize(7, 7);
        obj.SetSpacing(c.Spacing);
        obj.SetOrientation(c.Orient);
        obj.SetRepeatTime(c.Repeat);
        const std::string what = std::to_string(c.Repeat) + " x spacing " + std::to_string(c.Spacing)
            + " orient " + std::to_string(c.Orient);
        EXPECT_EQ(obj.RepeatTime(), c.RepeatRead) << what;
        EXPECT_EQ(obj.Width(), c.W) << what;
        EXPECT_EQ(obj.Height(), c.H) << what;
    }
}

TEST(DrawObjDraw, WhenTheSizeFollows)
{
    auto pic = Picture(40, 30, [](int, int) { return R; });
    TXQObjDraw obj;
    obj.SetExternalDib(pic.get());
    obj.SetSpacing(10);
    obj.SetRepeatTime(3);
    ASSERT_EQ(obj.Width(), 150);

    obj.SetSpacing(0);
    EXPECT_EQ(obj.Width(), 150) << "spacing alone waits for the next draw";
    obj.SetOrientation(0);
    EXPECT_EQ(obj.Width(), 150) << "an unchanged orientation does nothing";
    Render(obj, 10, 10);
    EXPECT_EQ(obj.Width(), 120) << "drawing brings a tiled size up to date";

    obj.SetOrientation(1);
    EXPECT_EQ(obj.Width(), 40);
    EXPECT_EQ(obj.Height(), 90);

    // Orientation on an untiled object changes no size.
    TXQObjDraw single;
    single.SetExternalDib(pic.get());
    single.SetSize(20, 20);
    single.SetOrientation(1);
    EXPECT_EQ(single.Width(), 20);

    // Without a picture there is nothing to measure.
    TXQObjDraw none;
    none.SetSize(5, 6);
    none.SetRepeatTime(3);
    EXPECT_EQ(none.RepeatTime(), 3);
    EXPECT_EQ(none.Width(), 5);
    EXPECT_EQ(none.Height(), 6);
    none.UpdateTileSize();
    EXPECT_EQ(none.Width(), 5);
}

TEST(DrawObjDraw, RowsOfPixels)
{
    struct Case {
        const char* Name;
        std::function<void(TXQObjDraw&)> Setup;
        const char* Row; // row 0 of a 20 x 4 context; the object stands at (1, 0) unless moved
    };
    const Case cases[] = {
        {"plain", [](TXQObjDraw&) {}, ".RGBY..............."},
        {"cropped by a smaller width", [](TXQObjDraw& o) { o.SetSize(2, 3); }, ".RG................."},
        {"origin", [](TXQObjDraw& o) { o.SetPropText("OX", "1"); o.SetSize(3, 3); }, ".GBY................"},
        {"negative origin becomes 0", [](TXQObjDraw& o) { o.SetPropText("OX", "-3"); }, ".RGBY..............."},
        {"origin at the picture width", [](TXQObjDraw& o) { o.SetPropText("OX", "4"); }, "...................."},
        {"origin below the picture", [](TXQObjDraw& o) { o.SetPropText("OY", "3"); }, "...................."},
        {"mirrored", [](TXQObjDraw& o) { o.SetFlipX(-1); }, ".YBGR..............."},
        {"partly off the left", [](TXQObjDraw& o) { o.SetPosition(-2, 0); }, "BY.................."},
        {"hidden", [](TXQObjDraw& o) { o.SetVisible(false); }, "...................."},
        {"row of three", [](TXQObjDraw& o) { o.SetSpacing(2); o.SetRepeatTime(3); }, ".RGBY..RGBY..RGBY..."},
        {"row of three mirrored", [](TXQObjDraw& o) { o.SetSpacing(2); o.SetRepeatTime(3); o.SetFlipX(-1); },
         ".YBGR..YBGR..YBGR..."},
        {"tiles from the origin, the picture's full width each",
         [](TXQObjDraw& o) { o.SetSpacing(1); o.SetRepeatTime(3); o.SetPropText("OX", "1"); },
         ".GBY..GBY..GBY......"},
        {"overlapping tiles", [](TXQObjDraw& o) { o.SetSpacing(-1); o.SetRepeatTime(3); }, ".RGBRGBRGBY........."},
        {"first tile off the context", [](TXQObjDraw& o) { o.SetSpacing(2); o.SetRepeatTime(3); o.SetPosition(-6, 0); },
         "RGBY..RGBY.........."},
        {"one tile is not a row", [](TXQObjDraw& o) { o.SetSpacing(2); o.SetRepeatTime(1); }, ".RGBY..............."},
    };
    for (const Case& c : cases) {
        auto pic = Columns();
        TXQObjDraw obj;
        obj.SetExternalDib(pic.get());
        obj.SetPosition(1, 0);
        c.Setup(obj);
        const QImage out = Render(obj, 20, 4);
        EXPECT_EQ(RowOf(out, 1), c.Row) << c.Name;
        EXPECT_EQ(RowOf(out, 3), std::string(20, '.')) << c.Name << ": the picture is 3 high";
    }
}

TEST(DrawObjDraw, WhatDrawingStores)
{
    auto pic = Columns();
    TXQObjDraw obj;
    obj.SetExternalDib(pic.get());
    obj.SetSize(10, 9);
    obj.SetPropText("OX", "-2");
    obj.SetPropText("OY", "-1");
    Render(obj, 20, 4);
    EXPECT_EQ(obj.Width(), 4) << "an untiled object never exceeds its picture";
    EXPECT_EQ(obj.Height(), 3);
    EXPECT_EQ(obj.OriginX(), 0);
    EXPECT_EQ(obj.OriginY(), 0);

    obj.SetSize(2, 1);
    Render(obj, 20, 4);
    EXPECT_EQ(obj.Width(), 2) << "a smaller size stays";
    EXPECT_EQ(obj.Height(), 1);

    // A tiled draw leaves the position where it was.
    obj.SetPosition(3, 1);
    obj.SetRepeatTime(3);
    Render(obj, 20, 4);
    EXPECT_EQ(obj.XPos(), 3);
    EXPECT_EQ(obj.YPos(), 1);
}

TEST(DrawObjDraw, ColumnsOfPixels)
{
    struct Case {
        int Spacing, FlipY;
        const char* Column; // column 1 of a 4 x 12 context; the object stands at (0, 1)
    };
    const Case cases[] = {
        {1, 1, ".RGBY.RGBY."},
        {1, -1, ".YBGR.YBGR."},
        {0, 1, ".RGBYRGBY..."},
    };
    for (const Case& c : cases) {
        auto pic = Rows();
        TXQObjDraw obj;
        obj.SetExternalDib(pic.get());
        obj.SetPosition(0, 1);
        obj.SetOrientation(1);
        obj.SetSpacing(c.Spacing);
        obj.SetRepeatTime(2);
        obj.SetFlipY(c.FlipY);
        const QImage out = Render(obj, 4, 12);
        std::string want = c.Column;
        want.resize(12, '.');
        EXPECT_EQ(ColumnOf(out, 1), want) << "spacing " << c.Spacing << " flip " << c.FlipY;
        EXPECT_EQ(ColumnOf(out, 3), std::string(12, '.')) << "the picture is 3 wide";
    }
}

TEST(DrawObjDraw, OpacityOfEveryTile)
{
    auto pic = Picture(2, 2, [](int, int) { return R; });
    TXQObjDraw obj;
    obj.SetExternalDib(pic.get());
    obj.SetTransparent(50);
    obj.SetRepeatTime(2);
    const QImage out = Render(obj, 4, 2);
    for (int x : {0, 3}) {
        const QRgb p = out.pixel(x, 0);
        EXPECT_NEAR(qAlpha(p), 128, 2) << x;
        EXPECT_NEAR(qRed(p), 128, 2) << x; // premultiplied
        EXPECT_EQ(qGreen(p), 0);
    }

    obj.SetTransparent(0);
    EXPECT_TRUE(Blank(Render(obj, 4, 2)));
}

TEST(DrawObjDraw, HitTestsOverTilesAndGaps)
{
    // 4 x 3: column 0 and row 0 transparent, the rest solid.
    auto pic = Picture(4, 3, [](int x, int y) { return x == 0 || y == 0 ? 0u : R; });
    struct Case {
        int Orient, Flip;
        float X, Y; // relative to the object
        bool Hit;
    };
    // Three tiles with a gap of 2: a row is 18 x 3, a column 4 x 15.
    const Case cases[] = {
        {0, 1, 1, 1, true},      {0, 1, 0, 1, false},     {0, 1, 3, 2, true},     {0, 1, 1, 0, false},
        {0, 1, 4, 1, false},     {0, 1, 5, 1, false},     // the gap
        {0, 1, 6, 1, false},     {0, 1, 7, 1, true},      {0, 1, 15, 2, true},    {0, 1, 16, 1, false},
        {0, 1, 17.4f, 1, false}, {0, 1, 18, 1, false},    {0, 1, 9, 3, false},    {0, 1, -0.2f, 1, false},
        {0, 1, 0.6f, 1, true},   // rounds into column 1
        {0, 1, 2.5f, 1, true},   {0, 1, 3.5f, 1, false},  // halves to even: 2 and 4 (the gap)
        // Mirrored, each tile about itself: local column c reads picture column 4 - c.
        {0, -1, 1, 1, true},     {0, -1, 3, 1, true},     {0, -1, 4, 1, false},   {0, -1, 0, 1, false},
        {0, -1, 9, 1, true},     {0, -1, 10, 1, false},
        // A column: the tile period runs down, the columns stay as they are.
        {1, 1, 1, 1, true},      {1, 1, 0, 1, false},     {1, 1, 1, 3, false},    {1, 1, 1, 4, false},
        {1, 1, 1, 5, false},     {1, 1, 1, 6, true},      {1, 1, 3, 12, true},    {1, 1, 3, 14, false},
        {1, 1, 4, 6, false},     {1, 1, 1, 15, false},
    };
    for (const Case& c : cases) {
        TXQObjDraw obj;
        obj.SetExternalDib(pic.get());
        obj.SetPosition(10, 20);
        obj.SetOrientation(c.Orient);
        obj.SetSpacing(2);
        obj.SetRepeatTime(3);
        obj.SetFlipX(c.Flip);
        const std::string what = "orient " + std::to_string(c.Orient) + " flip " + std::to_string(c.Flip) + " at ("
            + std::to_string(c.X) + ", " + std::to_string(c.Y) + ")";
        EXPECT_EQ(obj.IsSolidAt(c.X, c.Y), c.Hit) << what;
        EXPECT_EQ(obj.PtInObject(10 + c.X, 20 + c.Y), c.Hit) << what;
    }

    // An untiled object keeps the plain picture test; a cropped one stops at its width.
    TXQObjDraw single;
    single.SetExternalDib(pic.get());
    EXPECT_TRUE(single.PtInObject(3, 2));
    single.SetSize(2, 3);
    EXPECT_FALSE(single.PtInObject(3, 2));
    EXPECT_FALSE(TXQObjDraw().PtInObject(0, 0)) << "no picture";
}

TEST(DrawObjDraw, TilePeriodOfZeroOrLess)
{
    auto pic = Picture(4, 3, [](int, int) { return R; });
    for (int spacing : {-4, -5, -1000}) {
        TXQObjDraw tiled;
        tiled.SetExternalDib(pic.get());
        tiled.SetSpacing(spacing);
        tiled.SetRepeatTime(3);
        EXPECT_EQ(tiled.Width(), 0);
        EXPECT_FALSE(tiled.PtInObject(1, 1)) << spacing;

        TXQObjDraw single; // untiled, 4 x 3: the point stays where it is
        single.SetExternalDib(pic.get());
        single.SetSpacing(spacing);
        EXPECT_TRUE(single.PtInObject(2, 1)) << spacing;
        Render(tiled, 8, 4); // draws its tiles, whatever it shows
    }
}

TEST(DrawObjDraw, CollisionRectangleLosesTheMargins)
{
    TXQObjDraw obj;
    obj.SetPosition(10, 20);
    obj.SetSize(40, 30);
    EXPECT_EQ(obj.CollidedRect(), QRectF(10, 20, 40, 30));
    obj.SetMarginLeft(1);
    obj.SetMarginTop(2);
    obj.SetMarginRight(3);
    obj.SetMarginBottom(4);
    EXPECT_EQ(obj.CollidedRect(), QRectF(QPointF(11, 22), QPointF(47, 46)));
    obj.SetMarginLeft(-5);
    EXPECT_EQ(obj.CollidedRect().left(), 5) << "a negative margin widens";
}

TEST(DrawObjDraw, FrameStepSkipsAFrameTheParentMovedIt)
{
    TXQScene scene;
    auto* parent = new TXQObjDraw;
    auto* child = new TXQObjDraw;
    scene.AddObject(parent);
    scene.AddObject(child);
    parent->SetParent(&scene);
    child->SetParent(&scene);
    parent->SetObjName(QStringLiteral("Boat"));
    child->SetObjName(QStringLiteral("Sail"));
    child->SetParentObjName(QStringLiteral("Boat"));

    child->PathObject()->CreateLinear(0, 0, 30, 0, 10); // 0, 10, 20, 30
    child->StartPathMoving();
    ASSERT_TRUE(child->PathMoving());
    child->Action(nullptr);
    EXPECT_EQ(child->XPos(), 10) << "one path step per frame";

    parent->SetPosition(5, 0);
    EXPECT_EQ(child->XPos(), 15);
    EXPECT_TRUE(child->FParentSetPos);
    child->Action(nullptr);
    EXPECT_FALSE(child->FParentSetPos);
    EXPECT_EQ(child->XPos(), 15) << "no path step in a frame the parent moved it";
    child->Action(nullptr);
    EXPECT_EQ(child->XPos(), 20);

    // Not walking: nothing moves.
    parent->Action(nullptr);
    EXPECT_EQ(parent->XPos(), 5);
}

TEST(DrawObjDraw, PictureReloadedByIndex)
{
    TXQScene scene;
    const int pic = scene.AddDib(Columns(), QStringLiteral("cols"));
    TXQObjDraw obj;
    obj.SetParent(&scene);
    obj.SetID(int16_t(pic));
    obj.SetDibObject(scene.GetDib(pic));
    obj.SetNullImage();
    ASSERT_EQ(obj.DibObject(), nullptr);
    EXPECT_EQ(RowOf(Render(obj, 6, 3), 0), "RGBY..");
    EXPECT_EQ(obj.DibObject(), scene.GetDib(pic)) << "the reloaded picture is kept";

    TXQObjDraw none; // an index outside the table
    none.SetParent(&scene);
    none.SetID(7);
    none.SetSize(4, 3);
    EXPECT_TRUE(Blank(Render(none, 6, 3)));
}

TEST(DrawObjDraw, AutoDieStopsDrawingOutsideTheView)
{
    TXQScene scene;
    scene.SetViewSize(10, 4);
    auto pic = Columns();
    TXQObjDraw obj;
    obj.SetParent(&scene);
    obj.SetExternalDib(pic.get());
    obj.SetAutoDie(true);

    obj.SetPosition(8, 0); // meets the view
    EXPECT_EQ(RowOf(Render(obj, 20, 4), 0), "........RGBY........");
    obj.SetPosition(10, 0); // wholly outside it, though inside the context
    EXPECT_EQ(RowOf(Render(obj, 20, 4), 0), "....................");

    obj.SetAutoDie(false);
    EXPECT_EQ(RowOf(Render(obj, 20, 4), 0), "..........RGBY......");

    // While designing, the view plays no part.
    obj.SetAutoDie(true);
    scene.Designing = true;
    EXPECT_EQ(RowOf(Render(obj, 20, 4), 0), "..........RGBY......");
    obj.ReleaseResource();
    EXPECT_EQ(obj.DibObject(), pic.get());
}

// A scene read from its file, whose picture entry loads when used: an auto-dying object scrolled
// out of view lets the entry unload, and takes the picture again by index when it comes back.
TEST(DrawObjDraw, AutoDieUnloadsAndReloadsThePicture)
{
    RegisterDrawObject();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("auto.gmf"));
    {
        TXQScene maker;
        maker.SetDibAttr(20, 4);
        auto stored = std::make_unique<TDibEntry>();
        stored->SetDib(Columns());
        stored->Filename = QStringLiteral("cols");
        stored->LoadWhenUsed = true;
        const int pic = maker.AddDibEntry(std::move(stored));
        auto* obj = new TXQObjDraw;
        maker.AddObject(obj);
        obj->SetParent(&maker);
        obj->SetObjName(QStringLiteral("Kite"));
        obj->SetID(int16_t(pic));
        obj->SetDibObject(maker.GetDib(pic));
        obj->SetAutoDie(true);
        ASSERT_TRUE(maker.SaveToFile(file));
    }

    TXQScene scene;
    ASSERT_TRUE(scene.LoadFromFile(file));
    scene.SetViewSize(10, 4);
    auto* kite = dynamic_cast<TXQObjDraw*>(scene.GetObjectName(QStringLiteral("Kite")));
    ASSERT_TRUE(kite);
    TDibEntry* entry = scene.GetDibEntry(kite->ID());
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->LoadWhenUsed);

    EXPECT_EQ(RowOf(Render(*kite, 20, 4), 0), "RGBY................");
    ASSERT_TRUE(kite->DibObject());

    kite->SetPosition(12, 0);
    EXPECT_TRUE(Blank(Render(*kite, 20, 4)));
    EXPECT_EQ(kite->DibObject(), nullptr) << "the picture went back to the scene";
    EXPECT_EQ(entry->Dib(), nullptr) << "and the entry let it go";

    kite->SetPosition(6, 0);
    EXPECT_EQ(RowOf(Render(*kite, 20, 4), 0), "......RGBY..........");
    EXPECT_TRUE(kite->DibObject());
    EXPECT_EQ(kite->DibObject(), entry->Dib());

    // The same through the scene's draw step, which skips the object out of view and has it
    // hand its picture back.
    TXQDibContext ctx(20, 4);
    kite->SetPosition(14, 0);
    ctx.Clear();
    scene.DoDraw(&ctx);
    EXPECT_TRUE(Blank(*ctx.Bitmap()));
    EXPECT_EQ(entry->Dib(), nullptr);
    kite->SetPosition(2, 0);
    ctx.Clear();
    scene.DoDraw(&ctx);
    EXPECT_EQ(RowOf(*ctx.Bitmap(), 0), "..RGBY..............");
}
