// Image object operations and tiled large images: hit tests, sizing, frames, drawing, tiling.
#include "core/XQDibObj.h"
#include "core/WorkLimits.h"

#include <QBuffer>
#include <QPainter>
#include <QtEndian>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <array>
#include <limits>

using namespace pimoli;

namespace {

// Pixels of this format are stored and read back by setPixel and pixel as they stand, without
// conversion. At alpha 255 the premultiplied colour equals the plain one, so opaque pixels can be
// compared directly; translucent ones have to be passed through qPremultiply first.
constexpr QImage::Format Premul = QImage::Format_ARGB32_Premultiplied;

// Every pixel distinct: red = x, green = y, blue fixed.
QImage Coordinates(int w, int h, int blue = 99)
{
    QImage img(w, h, Premul);
    // The modulo keeps red and green within a byte, so colours repeat beyond 256 pixels in either
    // direction. Below that a colour tells where a pixel came from: red 43 and green 4 mean source
    // position (43, 4).
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgba(x % 256, y % 256, blue, 255));
    return img;
}

// The object gets its own heap copy and, through the true argument, ownership of it. The picture
// passed in may therefore be a temporary.
std::unique_ptr<TDibObject> DibOf(const QImage& img, bool UseAlpha = true)
{
    auto dib = std::make_unique<TDibObject>(UseAlpha);
    dib->AssignBitmap(new QImage(img), true);
    return dib;
}

QImage Canvas(int w, int h)
{
    QImage img(w, h, Premul);
    // A QImage made from a size alone has undefined contents. Covered() counts any pixel with
    // alpha, so it would report stray areas without this fill.
    img.fill(Qt::transparent);
    return img;
}

// Bounding box of the pixels that are not transparent.
QRect Covered(const QImage& img)
{
    // A null rectangle adds nothing to a union, so a fully transparent picture gives QRect(). The
    // result is a bounding box: a gap inside the drawn area does not show in it.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0)
                r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace

// ---- hit tests --------------------------------------------------------------------------------

TEST(XQDibObjOps, PosInFrameTable)
{
    auto plain = DibOf(Coordinates(10, 10));
    // Both strips divide into five cells of 20 x 20 when the cases pass a maxFrame of 5; they have
    // no frame table of their own.
    auto hstrip = DibOf(Coordinates(100, 20));
    auto vstrip = DibOf(Coordinates(20, 100));
    auto sheet = DibOf(Coordinates(80, 40));
    // The arguments are the position in the sheet, the offset inside the untrimmed cell, the
    // trimmed size and the untrimmed size. A mirrored frame has its margin on the other side: 32 -
    // 20 - 2 = 10 across and 40 - 30 - 3 = 7 down.
    sheet->AddFrameInfo(QPoint(50, 0), QPoint(2, 3), QSize(20, 30), QSize(32, 40), QStringLiteral("f"));
    // Frames at the ends of the int range, as a file can store them.
    constexpr int Max = std::numeric_limits<int>::max(), Min = std::numeric_limits<int>::min();
    auto far = DibOf(Coordinates(10, 10));
    // Frame 0 puts its position at the limits and frame 1 its offset. Mirroring frame 1 needs 20 -
    // 20 - Min, which is one more than Max, so neither sums nor differences can be trusted to fit
    // an int here.
    far->AddFrameInfo(QPoint(Max - 1, Min + 1), QPoint(0, 0), QSize(20, 30), QSize(20, 30), QString());
    far->AddFrameInfo(QPoint(0, 0), QPoint(Min, Max), QSize(20, 30), QSize(20, 30), QString());

    struct Case { const TDibObject* dib; QPoint pt; int frame, maxFrame; bool vertical; int dx, dy; bool hit; QPoint des; };
    // Negative dx or dy means mirrored on that axis. In the horizontal strip cell 2 starts at 40,
    // so x = 3 reads 40 + 3 = 43, or 40 + 20 - 3 = 57 mirrored. In the sheet, x = 20 lies 18
    // columns into the trimmed frame and reads 50 + 18 = 68, while x = 21 falls on its last
    // column, 19, and misses.
    const Case cases[] = {
        // Whole picture; mirrored points read column Width - x.
        {plain.get(), {0, 0}, -1, 0, false, -1, 1, true, {10, 0}},
        {plain.get(), {9, 9}, -1, 0, false, 1, 1, true, {9, 9}},
        {plain.get(), {3, 2}, -1, 0, false, -1, -1, true, {7, 8}},
        {plain.get(), {10, 0}, -1, 0, false, 1, 1, false, {}},
        {plain.get(), {-1, 0}, -1, 0, false, 1, 1, false, {}},
        // Uniform strips of AMaxFrame cells.
        {hstrip.get(), {3, 4}, 2, 5, false, 1, 1, true, {43, 4}},
        {hstrip.get(), {3, 4}, 2, 5, false, -1, 1, true, {57, 4}},
        {hstrip.get(), {25, 4}, 2, 5, false, 1, 1, false, {}},
        {vstrip.get(), {3, 4}, 1, 5, true, 1, 1, true, {3, 24}},
        {vstrip.get(), {3, 4}, 1, 5, true, 1, -1, true, {3, 36}},
        {hstrip.get(), {3, 4}, 0, 0, false, 1, 1, false, {}},
        // Trimmed frames: the last column and row of the trimmed rectangle never hit.
        {sheet.get(), {2, 3}, 0, 0, false, 1, 1, true, {50, 0}},
        {sheet.get(), {20, 3}, 0, 0, false, 1, 1, true, {68, 0}},
        {sheet.get(), {21, 3}, 0, 0, false, 1, 1, false, {}},
        {sheet.get(), {2, 32}, 0, 0, false, 1, 1, false, {}},
        {sheet.get(), {1, 3}, 0, 0, false, 1, 1, false, {}},
        {sheet.get(), {10, 7}, 0, 0, false, -1, -1, true, {70, 30}}, // flip offset (10, 7)
        {sheet.get(), {2, 3}, 1, 0, false, 1, 1, false, {}},
        // Points beyond the int range are held at its ends.
        {far.get(), {5, 5}, 0, 0, false, 1, 1, true, {Max, Min + 6}},
        {far.get(), {5, 5}, 0, 0, false, -1, -1, true, {Max, Min + 26}},
        {far.get(), {5, 5}, 1, 0, false, 1, 1, false, {}},
        {far.get(), {5, 5}, 1, 0, false, -1, -1, false, {}},
        {hstrip.get(), {3, 4}, Max, 5, false, 1, 1, true, {Max, 4}},
        {vstrip.get(), {3, 4}, Max, 5, true, 1, 1, true, {3, Max}},
    };
    for (const Case& c : cases) {
        // No case expects this value, so a hit that failed to write the position would be noticed.
        // On a miss the position is left unchecked.
        QPoint des(-99, -99);
        SCOPED_TRACE(testing::Message() << c.pt.x() << "," << c.pt.y() << " frame " << c.frame);
        EXPECT_EQ(c.dib->PosInFrame(c.pt, c.frame, c.maxFrame, c.vertical, c.dx, c.dy, des), c.hit);
        if (c.hit) {
            EXPECT_EQ(des, c.des);
        }
    }
    EXPECT_EQ(plain->AlphaAt(10, 0), 0); // the mirrored (0, 0) above misses
}

TEST(XQDibObjOps, AlphaAtAndPlaneLifecycle)
{
    QImage img = Coordinates(6, 4);
    // setPixel stores the value unconverted, hence the explicit qPremultiply. This one translucent
    // pixel is what makes the object keep an alpha plane.
    img.setPixel(2, 1, qPremultiply(qRgba(10, 10, 10, 77)));
    auto dib = DibOf(img);
    ASSERT_TRUE(dib->HasAlphaChannel());
    struct Case { int x, y, alpha; };
    // The four points just outside the edges must read 0 instead of a neighbouring row or memory
    // beyond the plane; the two opposite corners prove that the valid range is not cut short.
    for (const Case& c : {Case{-1, 0, 0}, Case{6, 0, 0}, Case{0, -1, 0}, Case{0, 4, 0}, Case{0, 0, 255}, Case{5, 3, 255},
                          Case{2, 1, 77}})
        EXPECT_EQ(dib->AlphaAt(c.x, c.y), c.alpha) << c.x << "," << c.y;

    auto opaque = DibOf(Coordinates(6, 4));
    EXPECT_FALSE(opaque->HasAlphaChannel()); // never kept for an all-opaque picture
    EXPECT_EQ(opaque->AlphaAt(5, 3), 255);

    // SetSize leaves a plane of zeros; drawing does not refresh it until UpdateAlphaChannel.
    TDibObject painted(false);
    painted.SetSize(8, 5);
    EXPECT_TRUE(painted.HasAlphaChannel());
    // The painter is a temporary that ends with this statement, so the painting is complete before
    // the alpha is read.
    QPainter(painted.Image()).fillRect(0, 0, 8, 5, Qt::red);
    EXPECT_EQ(painted.AlphaAt(3, 3), 0);
    // Rebuilding finds nothing but opaque pixels and drops the plane. Without a plane, AlphaAt
    // answers 255 inside the picture.
    painted.UpdateAlphaChannel();
    EXPECT_FALSE(painted.HasAlphaChannel());
    EXPECT_EQ(painted.AlphaAt(3, 3), 255);
}

// A deferred plane is the plane of the picture as it is when first read, and every reader sees
// it: hit tests, the plane itself, saving, and a plane dropped or rebuilt in between.
TEST(XQDibObjOps, DeferredPlaneIsMadeFromThePictureWhenFirstRead)
{
    TDibObject dib(true);
    dib.SetSize(8, 5); // transparent
    QPainter(dib.Image()).fillRect(0, 0, 4, 5, Qt::red);
    // This only requests a plane. The first AlphaAt below builds it, which is why the blue columns
    // 4 and 5 painted in between count as opaque and only columns 6 and 7 stay at 0.
    dib.CreateAlphaBufferLater();
    QPainter(dib.Image()).fillRect(4, 0, 2, 5, Qt::blue); // before the first read: counted
    struct Case { int x, y, alpha; };
    for (const Case& c : {Case{0, 0, 255}, Case{3, 4, 255}, Case{5, 2, 255}, Case{6, 2, 0}, Case{7, 4, 0}})
        EXPECT_EQ(dib.AlphaAt(c.x, c.y), c.alpha) << c.x << "," << c.y;
    QPainter(dib.Image()).fillRect(6, 0, 2, 5, Qt::green); // after it: not, as with CreateAlphaBuffer
    EXPECT_EQ(dib.AlphaAt(7, 4), 0);
    ASSERT_NE(dib.AlphaBuffer(), nullptr);
    // Index 7 is the last column of the first row in a picture 8 wide. It was painted green after
    // the plane was made, so the 0 shows that handing out the buffer does not rebuild it.
    EXPECT_EQ(dib.AlphaBuffer()[7], 0);

    // Through the other readers: the plane's presence, and a plane a save writes.
    TDibObject saved(true);
    saved.SetSize(4, 4);
    QPainter(saved.Image()).fillRect(0, 0, 4, 4, Qt::red);
    saved.CreateAlphaBufferLater();
    // Asking for the plane's presence counts as a read: the pending request is carried out here,
    // finds no transparent pixel and leaves no plane.
    EXPECT_FALSE(saved.HasAlphaChannel()); // all opaque now
    {
        QPainter clear(saved.Image());
        // In the default mode, painting with a transparent colour would change nothing. Clear mode
        // sets the pixels to transparent whatever colour is given, so the black below has no
        // effect.
        clear.setCompositionMode(QPainter::CompositionMode_Clear);
        clear.fillRect(0, 0, 4, 2, Qt::black);
    }
    saved.CreateAlphaBufferLater();
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("deferred.dex"));
    // JPEG has no alpha, so the 0 read back at (1, 1) can only come from the plane. No reader ran
    // after the request, which means the save itself had to build it.
    ASSERT_TRUE(saved.SaveToDexFile(name, 80)); // a JPEG picture under the stored plane
    TDibObject loaded(true);
    ASSERT_TRUE(loaded.LoadFromDEXFile(name));
    EXPECT_EQ(loaded.AlphaAt(1, 1), 0);
    EXPECT_EQ(loaded.AlphaAt(1, 3), 255);
    EXPECT_TRUE(saved.HasAlphaChannel());

    // Freed before it was made: no plane comes back; made at once afterwards: the picture then.
    dib.CreateAlphaBufferLater();
    // The picture is opaque everywhere by now, while the plane built earlier still holds 0 at (7,
    // 4). Reading 255 there afterwards proves that the old plane is really gone.
    dib.FreeAlphaBuffer();
    EXPECT_FALSE(dib.HasAlphaChannel());
    EXPECT_EQ(dib.AlphaAt(7, 4), 255);
    dib.CreateAlphaBufferLater();
    dib.CreateAlphaBuffer();
    EXPECT_EQ(dib.AlphaAt(7, 4), 255);
    EXPECT_FALSE(dib.HasAlphaChannel());
}

// ---- sizing, scaling, copies ------------------------------------------------------------------

TEST(XQDibObjOps, ResizeAndScaleKeepTheWholePicture)
{
    const QImage src = Coordinates(7, 5);
    auto grown = DibOf(src);
    // ResizeTo changes the area without scaling: the old pixels stay at the top left and the new
    // right and bottom margins are transparent. Those margins give a formerly opaque picture an
    // alpha plane, as the 0 at (8, 5) shows.
    grown->ResizeTo(9, 6);
    ASSERT_EQ(grown->Width(), 9);
    ASSERT_EQ(grown->Height(), 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(grown->Image()->pixel(x, y), x < 7 && y < 5 ? src.pixel(x, y) : 0u) << x << "," << y;
    EXPECT_EQ(grown->AlphaAt(8, 5), 0);
    EXPECT_EQ(grown->AlphaAt(6, 4), 255); // the old last column and row are carried over

    auto shrunk = DibOf(src);
    // Shrinking crops to the top left corner. What is left is opaque, so no plane is kept.
    shrunk->ResizeTo(3, 2);
    EXPECT_EQ(shrunk->Image()->pixel(2, 1), src.pixel(2, 1));
    EXPECT_FALSE(shrunk->HasAlphaChannel());

    // Stretching: a picture of four colour bands keeps its last band at the right edge.
    QImage bands(4, 2, Premul);
    const QRgb colours[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            bands.setPixel(x, y, colours[x]);
    auto b = DibOf(bands, false);
    // Going from 4 to 16 columns gives each band 4 columns, so column 15 must still be pure
    // yellow. A blend with a neighbour, or a source range one column short, would change it. The
    // copy also takes over the source's setting of no alpha buffer.
    const auto big = b->CreateScale(16, 8);
    ASSERT_EQ(big->Width(), 16);
    EXPECT_FALSE(big->AlphaBufferNeeded());
    EXPECT_EQ(big->Image()->pixel(15, 7), colours[3]);
    EXPECT_EQ(big->Image()->pixel(0, 0), colours[0]);
    EXPECT_EQ(big->FrameCount(), 0);
    TDibObject none(true);
    EXPECT_EQ(none.CreateScale(3, 3)->AlphaAt(1, 1), 0); // empty source: a transparent picture

    // Unlike CreateScale, which returns a new object, this replaces the picture of the object
    // itself.
    b->ScaleTo(8, 4);
    EXPECT_EQ(b->Width(), 8);
    EXPECT_EQ(b->Image()->pixel(7, 3), colours[3]);

    auto framed = DibOf(Coordinates(40, 20));
    framed->CreateFrames(2, true);
    // The frame table has to shrink with the picture: two cells of 20 x 20 become 10 x 10, and the
    // second moves from x = 20 to x = 10. Otherwise the frames would point outside the smaller
    // picture.
    framed->Rescale(0.5f);
    EXPECT_EQ(framed->Width(), 20);
    EXPECT_EQ(framed->Height(), 10);
    EXPECT_EQ(framed->FrameWidth(), 10);
    EXPECT_EQ(framed->GetFrameInfo(1)->Position, QPoint(10, 0));

    TDibObject fresh(false);
    fresh.ResizeTo(3, 3); // without a bitmap: as SetSize
    EXPECT_EQ(fresh.Width(), 3);
    EXPECT_EQ(fresh.AlphaAt(1, 1), 0);
}

TEST(XQDibObjOps, CopiesThumbnailsAndOwnership)
{
    auto src = DibOf(Coordinates(20, 10));
    src->AddFrameInfo(QPoint(1, 1), QPoint(0, 0), QSize(5, 5), QSize(5, 5), QStringLiteral("a"));
    src->SetCapInsets(QMargins(1, 2, 3, 4));
    TDibObject copy(false);
    // The picture and the frame table are copied, replacing whatever the target had, but the cap
    // insets are not: the target still reports empty margins although the source has them set.
    copy.CopyFrom(src.get());
    EXPECT_EQ(copy.Width(), 20);
    EXPECT_EQ(copy.FrameCount(), 1);
    EXPECT_EQ(copy.CapInsets(), QMargins());
    QPainter(copy.Image()).fillRect(0, 0, 20, 10, Qt::black); // painting the copy leaves the source
    EXPECT_EQ(src->Image()->pixel(3, 3), qRgba(3, 3, 99, 255));
    // A null source is accepted and empties the target, frames included.
    copy.CopyFrom(nullptr);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.FrameCount(), 0);

    // A 20 x 10 picture in a 40 x 40 thumbnail: 40 x 20, centred vertically.
    const auto thumb = src->CreateThumbnail(40, 40);
    // The picture keeps its proportions, so the smaller of 40 / 20 = 2 and 40 / 10 = 4 is the
    // scale. The height becomes 20, which leaves (40 - 20) / 2 = 10 transparent rows above and
    // below.
    ASSERT_EQ(thumb->size(), QSize(40, 40));
    EXPECT_EQ(Covered(*thumb), QRect(0, 10, 40, 20));
    EXPECT_EQ(Covered(*TDibObject(true).CreateThumbnail(5, 5)), QRect());

    // A borrowed bitmap stays the caller's: untouched by resizes, not freed with the object.
    QImage mine = Coordinates(4, 4);
    {
        // The inner scope destroys the borrower before the picture is checked again below; that is
        // the moment at which a wrongly owned bitmap would be freed.
        TDibObject borrower(true);
        borrower.AssignBitmap(&mine, false);
        EXPECT_EQ(borrower.Image(), &mine);
        // A borrowed bitmap may not be altered, so the resize moves the object to a new bitmap
        // that it owns. The next AssignBitmap then has to replace an owned bitmap with a borrowed
        // one.
        borrower.ResizeTo(2, 2);
        EXPECT_NE(borrower.Image(), &mine);
        EXPECT_TRUE(borrower.OwnImage());
        borrower.AssignBitmap(&mine, false);
        borrower.AssignBitmap(&mine, false); // the same bitmap again
    }
    EXPECT_EQ(mine.size(), QSize(4, 4));
    EXPECT_EQ(mine.pixel(3, 3), qRgba(3, 3, 99, 255));
}

// ---- frames -----------------------------------------------------------------------------------

TEST(XQDibObjOps, FrameBuilders)
{
    auto dib = DibOf(Coordinates(130, 40));
    struct Case { int frames; bool horizontal; QSize cell; QPoint last; };
    // Cell sizes are rounded down and the rest stays unused: 130 / 4 = 32 leaves 2 columns, and 40
    // / 3 = 13 leaves 1 row. The last frames start at 3 * 32 = 96 and 2 * 13 = 26.
    for (const Case& c : {Case{4, true, {32, 40}, {96, 0}}, Case{3, false, {130, 13}, {0, 26}}, Case{1, true, {130, 40}, {0, 0}}}) {
        // The same object is used for all the cases, so the count checked next also proves that a
        // new set of frames replaces the previous one instead of adding to it.
        dib->CreateFrames(c.frames, c.horizontal);
        ASSERT_EQ(dib->FrameCount(), c.frames);
        EXPECT_EQ(QSize(dib->FrameWidth(), dib->FrameHeight()), c.cell);
        const TDexFrameItem* last = dib->GetFrameInfo(c.frames - 1);
        EXPECT_EQ(last->Position, c.last);
        EXPECT_EQ(last->Size, c.cell);
        EXPECT_EQ(last->OriginSize, c.cell);
        EXPECT_EQ(last->Offset, QPoint());
        EXPECT_EQ(last->Name, QStringLiteral("frame_%1").arg(c.frames - 1));
    }
    EXPECT_EQ(dib->GetFrameInfo(1), nullptr);

    TDibObject other(true);
    other.AssignFramesInfoFromDib(dib.get());
    EXPECT_EQ(other.FrameCount(), 1);
    // Copying from a source without frames removes the target's table altogether, so Frames() is
    // null, not an empty table. The temporary source lives until the end of the statement.
    other.AssignFramesInfoFromDib(DibOf(Coordinates(2, 2)).get()); // a source without frames
    EXPECT_EQ(other.Frames(), nullptr);
    // The cell size can be set without any frames; it does not create entries.
    other.SetFrameDimension(7, 8);
    EXPECT_EQ(other.FrameWidth(), 7);
    EXPECT_EQ(other.FrameCount(), 0);

    // CloneFrame puts the trimmed rectangle at its offset inside the untrimmed cell. Only with
    // UseAlphaBuffer is the copy's plane rebuilt; without, it keeps the zeros of SetSize.
    for (bool useAlpha : {true, false}) {
        SCOPED_TRACE(useAlpha);
        auto sheet = DibOf(Coordinates(60, 30), useAlpha);
        sheet->SetFrameDimension(12, 10);
        sheet->AddFrameInfo(QPoint(40, 5), QPoint(2, 3), QSize(6, 4), QSize(12, 10), QStringLiteral("t"));
        // An index outside the table, on either side, yields null and not a clone of the whole
        // picture, unlike DrawFrame, which falls back to the whole picture.
        EXPECT_EQ(sheet->CloneFrame(1), nullptr);
        EXPECT_EQ(sheet->CloneFrame(-1), nullptr);
        const auto clone = sheet->CloneFrame(0);
        ASSERT_EQ(clone->Width(), 12);
        ASSERT_EQ(clone->Height(), 10);
        EXPECT_TRUE(clone->HasAlphaChannel());
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                // The trimmed 6 x 4 rectangle covers columns 2 to 7 and rows 3 to 6 of the clone.
                // Clone pixel (4, 5), for example, must hold sheet pixel (42, 7).
                const bool inside = x >= 2 && x < 8 && y >= 3 && y < 7;
                ASSERT_EQ(clone->Image()->pixel(x, y), inside ? qRgba(40 + x - 2, 5 + y - 3, 99, 255) : 0u);
                ASSERT_EQ(clone->AlphaAt(x, y), inside && useAlpha ? 255 : 0);
            }
    }
}

TEST(XQDibObjOps, MakeFramesFromFiles)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.png")), b = dir.filePath(QStringLiteral("b.png"));
    // PNG is lossless, so the colours can be compared exactly after loading. The different blue
    // values tell which file a pixel came from.
    ASSERT_TRUE(Coordinates(10, 8, 1).save(a));
    ASSERT_TRUE(Coordinates(6, 12, 2).save(b));
    TDibObject dib(true);
    dib.MakeFramesFromFiles({});
    EXPECT_TRUE(dib.IsEmpty());
    // The cells are as large as the widest and the tallest picture, here 10 x 12. The missing file
    // takes no cell: two cells give a width of 20, and the second picture starts at x = 10. The
    // result is a strip without a frame table.
    dib.MakeFramesFromFiles({a, dir.filePath(QStringLiteral("missing.png")), b});
    ASSERT_EQ(dib.Width(), 20);
    ASSERT_EQ(dib.Height(), 12);
    EXPECT_EQ(dib.FrameCount(), 0);
    EXPECT_EQ(dib.Image()->pixel(9, 7), qRgba(9, 7, 1, 255));
    EXPECT_EQ(dib.Image()->pixel(10 + 5, 11), qRgba(5, 11, 2, 255));
    EXPECT_EQ(dib.AlphaAt(5, 10), 0); // below the shorter first picture
    // When none of the files can be read, the earlier strip is dropped and not kept.
    dib.MakeFramesFromFiles({dir.filePath(QStringLiteral("none.png"))});
    EXPECT_TRUE(dib.IsEmpty());
}

// ---- drawing ----------------------------------------------------------------------------------

TEST(XQDibObjOps, DrawingPlacesPictureAndFrames)
{
    auto dib = DibOf(Coordinates(20, 10));
    dib->AddFrameInfo(QPoint(10, 0), QPoint(4, 2), QSize(6, 4), QSize(12, 8), QStringLiteral("f"));
    struct Case { int frame; float scale; QPointF pt; QRect covered; };
    // The scale divides: at 2 the 20 x 10 picture covers 10 x 5. A frame is moved by its trimmed
    // offset, scaled alike, while the drawing point itself is not scaled: (10, 10) plus (4, 2) / 2
    // gives (12, 11), and the size 6 x 4 becomes 3 x 2.
    const Case cases[] = {
        {-1, 1.0f, {3, 4}, {3, 4, 20, 10}},
        {-1, 2.0f, {0, 0}, {0, 0, 10, 5}},
        {0, 1.0f, {10, 10}, {14, 12, 6, 4}},
        {0, 2.0f, {10, 10}, {12, 11, 3, 2}},
        {5, 1.0f, {0, 0}, {0, 0, 20, 10}}, // no such frame: the whole picture
    };
    for (const Case& c : cases) {
        QImage out = Canvas(40, 30);
        QPainter p(&out);
        // An opacity other than the default is set beforehand, so that a draw which failed to
        // restore the painter's state would show.
        p.setOpacity(0.8);
        dib->DrawFrame(p, c.pt, c.frame, c.scale, 1.0f);
        EXPECT_DOUBLE_EQ(p.opacity(), 0.8); // the canvas keeps its own settings
        p.end();
        EXPECT_EQ(Covered(out), c.covered) << "frame " << c.frame << " scale " << c.scale;
    }
    QImage out = Canvas(20, 10);
    {
        QPainter p(&out);
        dib->Draw(p, QPointF(0, 0), 1.0f, 0.5f);
    }
    // Half of 255 is 127.5; the tolerance of 1 allows for rounding either way.
    EXPECT_NEAR(qAlpha(out.pixel(5, 5)), 128, 1);
    QImage red(3, 3, Premul);
    red.fill(Qt::red);
    {
        // The canvas still holds the half-transparent picture from above. Neither call may change
        // it, so red must not appear at (1, 1); a scale of 0 must not end in a division.
        QPainter p(&out);
        TDibObject(true).Draw(p, QPointF(0, 0), 1.0f, 1.0f); // empty: nothing, no crash
        DibOf(red)->Draw(p, QPointF(0, 0), 0.0f, 1.0f);      // no scale: nothing
    }
    EXPECT_NE(out.pixel(1, 1), qRgb(255, 0, 0));
}

TEST(XQDibObjOps, NinePatches)
{
    // Without insets only the centre is drawn: a unit wider and taller at scale 1, exact at 2.
    auto plain = DibOf(Coordinates(8, 8));
    struct Case { float scale; QRect covered; };
    for (const Case& c : {Case{1.0f, {2, 3, 11, 8}}, Case{2.0f, {2, 3, 10, 7}}}) {
        QImage out = Canvas(30, 30);
        QPainter p(&out);
        plain->Draw9Patches(p, QRectF(2, 3, 10, 7), c.scale, 1.0f);
        p.end();
        EXPECT_EQ(Covered(out), c.covered) << c.scale;
    }

    // With insets the corners keep their size and sit in the destination's corners.
    QImage pic(9, 9, Premul);
    pic.fill(qRgb(0, 0, 255));
    const QRgb tl = qRgb(255, 0, 0), br = qRgb(0, 255, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            pic.setPixel(x, y, tl);
    for (int y = 6; y < 9; ++y)
        for (int x = 6; x < 9; ++x)
            pic.setPixel(x, y, br);
    auto patch = DibOf(pic);
    // The margins are given as left, top, right, bottom and match the coloured corners: 2 x 2 red
    // pixels at the top left and 3 x 3 green ones at the bottom right.
    patch->SetCapInsets(QMargins(2, 2, 3, 3));
    QImage out = Canvas(40, 30);
    {
        QPainter p(&out);
        patch->Draw9Patches(p, QRectF(0, 0, 40, 30), 1.0f, 1.0f);
    }
    // The bottom right corner starts at 40 - 3 = 37 and 30 - 3 = 27, so (37, 27) is its first
    // pixel. Unstretched corners end there, and (3, 3) already belongs to the blue centre.
    EXPECT_EQ(out.pixel(0, 0), tl);
    EXPECT_EQ(out.pixel(1, 1), tl);
    EXPECT_EQ(out.pixel(39, 29), br);
    EXPECT_EQ(out.pixel(37, 27), br);
    EXPECT_EQ(out.pixel(20, 15), qRgb(0, 0, 255));
    EXPECT_EQ(out.pixel(3, 3), qRgb(0, 0, 255));
    EXPECT_EQ(Covered(out), QRect(0, 0, 40, 30));
}

// ---- tiled large images -----------------------------------------------------------------------

TEST(XQDibObjLarge, CuttingTable)
{
    struct Case { int w, h, max; std::vector<QRect> regions; };
    // A picture wider than the maximum is cut into columns, the last one taking the rest: 5000 =
    // 2048 + 2048 + 904. Rows are used when only the height is too large. In the 3000 x 2500 case
    // the columns keep their full height of 2500, so a tile can exceed the maximum in one
    // direction.
    const Case cases[] = {
        {5000, 800, 2048, {{0, 0, 2048, 800}, {2048, 0, 2048, 800}, {4096, 0, 904, 800}}},
        {2049, 100, 2048, {{0, 0, 2048, 100}, {2048, 0, 1, 100}}},
        {1000, 3000, 1024, {{0, 0, 1000, 1024}, {0, 1024, 1000, 1024}, {0, 2048, 1000, 952}}},
        {3000, 2500, 1024, {{0, 0, 1024, 2500}, {1024, 0, 1024, 2500}, {2048, 0, 952, 2500}}}, // columns only
        {1024, 1024, 1024, {{0, 0, 1024, 1024}}},
        {300, 200, 0, {{0, 0, 300, 200}}}, // no maximum: one tile
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " max " << c.max);
        QImage img(c.w, c.h, Premul);
        img.fill(qRgb(1, 2, 3));
        // The marked last pixel has to end up in the last pixel of the last tile, which shows that
        // the tile was copied from the right place and not merely given the right size.
        img.setPixel(c.w - 1, c.h - 1, qRgb(200, 100, 50));
        TLargeImage large(c.max);
        large.SplitFromBitmap(img);
        EXPECT_EQ(large.Width(), c.w);
        EXPECT_EQ(large.Height(), c.h);
        ASSERT_EQ(large.SubImageCount(), int(c.regions.size()));
        for (size_t i = 0; i < c.regions.size(); ++i) {
            EXPECT_EQ(large.Item(int(i))->Region, c.regions[i]);
            EXPECT_EQ(large.Item(int(i))->Width(), c.regions[i].width());
            EXPECT_EQ(large.Item(int(i))->Height(), c.regions[i].height());
        }
        const TLargeImageItem* last = large.Item(large.SubImageCount() - 1);
        EXPECT_EQ(last->Image->pixel(last->Width() - 1, last->Height() - 1), qRgb(200, 100, 50));
    }
}

TEST(XQDibObjLarge, FilesLayoutAndSequences)
{
    QTemporaryDir dir;
    const QString wide = dir.filePath(QStringLiteral("wide.png")), small = dir.filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(Coordinates(50, 10).save(wide));
    ASSERT_TRUE(Coordinates(8, 6).save(small));

    TLargeImage large(20);
    EXPECT_TRUE(large.IsEmpty());
    ASSERT_TRUE(large.AddBitmapFromFile(wide, false)); // columns of 20, stacked left to right
    ASSERT_EQ(large.SubImageCount(), 3);
    EXPECT_EQ(large.Item(2)->Region, QRect(40, 0, 10, 20)); // across the stacking: always M
    EXPECT_EQ(QSize(large.Width(), large.Height()), QSize(50, 10));
    // The tiles of 20, 20 and 10 columns are all 10 high, so restacking puts them at y = 0, 10 and
    // 20, and each region gets the maximum of 20 as its width, even the narrower last one.
    large.UpdateItemPositions(true); // restacked top to bottom; the size stays
    EXPECT_EQ(large.Item(1)->Region, QRect(0, 10, 20, 10));
    EXPECT_EQ(large.Item(2)->Region, QRect(0, 20, 20, 10));
    EXPECT_EQ(QSize(large.Width(), large.Height()), QSize(50, 10));
    EXPECT_FALSE(large.AddBitmapFromFile(dir.filePath(QStringLiteral("missing.png")), true));

    // Loading a sequence replaces the existing tiles and skips the unreadable file. The second
    // tile starts at y = 6, below the first. The total size is the wider width, 50, by the summed
    // heights, 6 + 10 = 16.
    large.LoadBitmapFromSequence({small, dir.filePath(QStringLiteral("gone.png")), wide}, true);
    // small: one tile; wide (over M): rows of 20 regardless of which side exceeds, so one row.
    ASSERT_EQ(large.SubImageCount(), 2);
    EXPECT_EQ(large.Item(0)->Region, QRect(0, 0, 20, 6));
    EXPECT_EQ(large.Item(1)->Region, QRect(0, 6, 20, 10));
    EXPECT_EQ(QSize(large.Width(), large.Height()), QSize(50, 16));

    large.Clear();
    EXPECT_TRUE(large.IsEmpty());
    EXPECT_EQ(large.Width(), 0);
    large.AddBitmap(Coordinates(30, 30), QRect(5, 25, 10, 10)); // clipped at the bottom
    EXPECT_EQ(large.Item(0)->Region, QRect(5, 25, 10, 5));
    // The size comes from the requested 10 x 10 rectangle, not from the clipped tile and not from
    // the picture it was taken from.
    EXPECT_EQ(QSize(large.Width(), large.Height()), QSize(10, 10));
}

TEST(XQDibObjLarge, StoredFormRoundTrip)
{
    QImage img = Coordinates(60, 12);
    // The last row runs from alpha 0 to 59 * 4 = 236, so both tiles, columns 0 to 31 and 32 to 59,
    // have alpha values that must survive storage.
    for (int x = 0; x < 60; ++x)
        img.setPixel(x, 11, qPremultiply(qRgba(x, 11, 99, x * 4)));
    // Alpha has to come back exactly at both qualities. Red is compared at 100 only, within 1,
    // because the lower quality may change colours.
    for (uint16_t quality : {uint16_t(100), uint16_t(85)}) {
        SCOPED_TRACE(quality);
        TLargeImage large(32);
        large.SplitFromBitmap(img);
        ASSERT_EQ(large.SubImageCount(), 2);
        QByteArray bytes;
        TByteWriter w(bytes);
        const uint32_t written = large.SaveToBuffer(w, quality);
        EXPECT_EQ(written, uint32_t(bytes.size()));
        // The computed size must equal what is really written for the same quality. ImageSize(),
        // which takes no quality, corresponds to 100.
        EXPECT_EQ(large.GetImageSize(quality), written);
        if (quality == 100) {
            EXPECT_EQ(large.ImageSize(), written);
        }
        QByteArray viaStream;
        QBuffer out(&viaStream);
        out.open(QIODevice::WriteOnly);
        EXPECT_EQ(large.SaveToStream(out, quality), written);
        EXPECT_EQ(viaStream, bytes);

        for (bool stream : {false, true}) {
            TLargeImage back(32);
            uint32_t read = 0;
            if (stream) {
                QBuffer in(&bytes);
                in.open(QIODevice::ReadOnly);
                read = back.LoadFromStream(in);
            } else {
                TByteReader r(bytes);
                read = back.LoadFromBuffer(r);
                EXPECT_EQ(r.Pos(), size_t(bytes.size()));
            }
            // The load functions return the bytes of the tiles without the 10 byte header of two
            // 32-bit sizes and a 16-bit tile count, whereas the save functions count the header as
            // well.
            EXPECT_EQ(read, written - 10);
            EXPECT_EQ(QSize(back.Width(), back.Height()), QSize(60, 12));
            ASSERT_EQ(back.SubImageCount(), 2);
            for (int t = 0; t < 2; ++t) {
                EXPECT_EQ(back.Item(t)->Region, large.Item(t)->Region);
                const QImage& a = *large.Item(t)->Image;
                const QImage& b = *back.Item(t)->Image;
                ASSERT_EQ(a.size(), b.size());
                for (int y = 0; y < a.height(); ++y)
                    for (int x = 0; x < a.width(); ++x) {
                        ASSERT_EQ(qAlpha(a.pixel(x, y)), qAlpha(b.pixel(x, y)));
                        if (quality == 100) {
                            ASSERT_LE(std::abs(qRed(a.pixel(x, y)) - qRed(b.pixel(x, y))), 1);
                        }
                    }
            }
        }

        // Cut anywhere: no crash, and every tile read whole or the reading stopped there.
        for (int len = 0; len < bytes.size(); len += 3) {
            const QByteArray cut = bytes.left(len);
            TLargeImage back(32);
            TByteReader r(cut);
            back.LoadFromBuffer(r);
            // A tile whose data was cut off may remain in the list without an image, so Image has
            // to be tested before use. It can only be the last one, since reading stops there.
            for (int t = 0; t < back.SubImageCount(); ++t)
                if (!back.Item(t)->Image) {
                    EXPECT_EQ(t, back.SubImageCount() - 1);
                }
            QBuffer in;
            in.setData(cut);
            in.open(QIODevice::ReadOnly);
            // The object still holds the tiles of the previous read, so this also covers loading
            // over existing contents. The result is not checked beyond returning normally.
            back.LoadFromStream(in);
        }
    }
}

// The tiles of a large image hold at most MaxLargeImagePixels together: a file of eight
// 4096 x 2048 tiles (each within the picture limit) keeps the first four and stops reading there.
TEST(XQDibObjLarge, WholeImageIsBounded)
{
    QImage tile(4096, 2048, QImage::Format_ARGB32_Premultiplied);
    tile.fill(qRgba(10, 20, 30, 255));
    TLargeImage one(4096);
    one.SplitFromBitmap(tile);
    ASSERT_EQ(one.SubImageCount(), 1);
    QByteArray single;
    TByteWriter w(single);
    ASSERT_GT(one.SaveToBuffer(w, 100), 10u);
    // Dropping the 10 byte header leaves the record of a single tile, which can be repeated behind
    // a new header that announces eight.
    const QByteArray tileBytes = single.mid(10);
    QByteArray file;
    TByteWriter fw(file);
    fw.Put<int32_t>(4096 * 8);
    fw.Put<int32_t>(2048);
    fw.Put<uint16_t>(8);
    for (int i = 0; i < 8; ++i)
        fw.Write(tileBytes);
    for (bool stream : {false, true}) {
        SCOPED_TRACE(stream);
        TLargeImage back(4096);
        if (stream) {
            QBuffer in(&file);
            in.open(QIODevice::ReadOnly);
            back.LoadFromStream(in);
        } else {
            TByteReader r(file);
            back.LoadFromBuffer(r);
        }
        // One tile has 4096 * 2048 = 8,388,608 pixels, so the four that are kept hold 33,554,432.
        // Tiles without an image are passed over, because reading may stop with an entry whose
        // picture was never loaded.
        int64_t pixels = 0;
        int kept = 0;
        for (int t = 0; t < back.SubImageCount(); ++t)
            if (const auto& img = back.Item(t)->Image) {
                pixels += int64_t(img->width()) * img->height();
                ++kept;
            }
        EXPECT_LE(pixels, MaxLargeImagePixels);
        EXPECT_EQ(kept, 4);
    }
}

TEST(XQDibObjLarge, DrawMapsSourceToDestination)
{
    // Two 20 x 10 tiles stacked vertically: red over blue.
    QImage redBlue(20, 20, Premul);
    redBlue.fill(qRgb(0, 0, 255));
    QPainter(&redBlue).fillRect(0, 0, 20, 10, qRgb(255, 0, 0));
    TLargeImage large(10);
    large.SplitFromBitmap(redBlue);
    ASSERT_EQ(large.SubImageCount(), 2);

    struct Case { QRectF src, dst; std::vector<std::pair<QPoint, QRgb>> expect; };
    // In the last case source row 5 is drawn at the top, so the change from red to blue at row 10
    // appears at y = 5. The destination starts at x = 2, which must leave (1, 5) transparent. The
    // sample points keep clear of the colour change, where scaling could blend.
    const Case cases[] = {
        // Source twice as tall as the destination: the tiles at half their distance.
        {{0, 0, 20, 20}, {0, 0, 20, 10}, {{{5, 2}, qRgb(255, 0, 0)}, {{5, 7}, qRgb(0, 0, 255)}}},
        {{0, 10, 20, 10}, {0, 0, 20, 10}, {{{5, 2}, qRgb(0, 0, 255)}, {{5, 8}, qRgb(0, 0, 255)}}},
        {{0, 5, 20, 10}, {2, 0, 20, 10}, {{{5, 2}, qRgb(255, 0, 0)}, {{5, 7}, qRgb(0, 0, 255)}, {{1, 5}, 0u}}},
    };
    for (const Case& c : cases) {
        QImage out = Canvas(24, 10);
        {
            QPainter p(&out);
            large.Draw(p, c.src, c.dst, 1.0f);
        }
        for (const auto& [pt, colour] : c.expect)
            EXPECT_EQ(out.pixel(pt), colour) << pt.x() << "," << pt.y();
    }

    // Through the image object: the tiled copy draws what the bitmap would.
    auto dib = DibOf(Coordinates(40, 10));
    // A maximum of 16 cuts the 40 columns into 16, 16 and 8. The drawing below is at original
    // size, so it must equal the bitmap exactly; a gap or an overlap at a seam would show.
    dib->RequireForLargeImage(16);
    EXPECT_TRUE(dib->UsingLargeImage());
    ASSERT_EQ(dib->LargeImage()->SubImageCount(), 3);
    QImage viaTiles = Canvas(40, 10);
    {
        QPainter p(&viaTiles);
        dib->DrawLargeImage(p, QRectF(0, 0, 40, 10), QRectF(0, 0, 40, 10), 1.0f);
    }
    EXPECT_EQ(viaTiles, *dib->Image());
    // The tiles are removed but the large image object stays, so LargeImage() can still be used
    // afterwards.
    dib->ClearSubLargeImage();
    EXPECT_TRUE(dib->LargeImage()->IsEmpty());

    // Tiles added to an object with a plane: the size follows the tiles, the stale plane goes.
    QImage holed = Coordinates(4, 4);
    // One transparent pixel is enough to make the object keep a 4 x 4 plane. After the tiles are
    // added, (29, 7) lies far outside it, so a plane left in place would no longer fit the
    // reported size.
    holed.setPixel(0, 0, 0);
    auto tiled = DibOf(holed);
    ASSERT_TRUE(tiled->HasAlphaChannel());
    tiled->AddBitmapForLargeImage(Coordinates(30, 8), QRect(0, 0, 30, 8));
    EXPECT_EQ(tiled->Width(), 30);
    EXPECT_EQ(tiled->Height(), 8);
    EXPECT_FALSE(tiled->HasAlphaChannel());
    EXPECT_EQ(tiled->AlphaAt(29, 7), 255);
}

TEST(XQDibObjLarge, RegionsWiderThanTheIntegerRange)
{
    // Stored edges whose distance exceeds the int range: read, written back and drawn unchanged.
    constexpr int32_t Min = std::numeric_limits<int32_t>::min();
    constexpr int32_t Max = std::numeric_limits<int32_t>::max();
    // The edges are stored as left, top, right, bottom. From -10 to Max, for example, the distance
    // is Max + 10, which does not fit an int. The first entry is an ordinary region for
    // comparison.
    const std::array<int32_t, 4> cases[] = {
        {0, 0, 10, 10}, {Min, 0, Max, 10}, {-10, 0, Max, 10}, {Min, Min, 10, Max}, {0, -5, 10, Max},
    };
    TLargeImage one(0);
    one.SplitFromBitmap(Coordinates(10, 10));
    QByteArray stored;
    TByteWriter w(stored);
    one.SaveToBuffer(w, 100);
    // With a maximum of 0 there is exactly one tile, and its region of four 32-bit edges ends the
    // stored data, so the last 16 bytes can be overwritten without touching the picture.
    const int regionAt = int(stored.size()) - 16;
    for (const auto& edges : cases) {
        SCOPED_TRACE(testing::PrintToString(edges));
        QByteArray bytes = stored;
        for (int i = 0; i < 4; ++i)
            qToLittleEndian<int32_t>(edges[size_t(i)], bytes.data() + regionAt + 4 * i);
        TLargeImage large(0);
        TByteReader r(bytes);
        ASSERT_EQ(large.LoadFromBuffer(r), uint32_t(bytes.size()) - 10);
        ASSERT_EQ(large.SubImageCount(), 1);
        QByteArray again;
        TByteWriter w2(again);
        large.SaveToBuffer(w2, 100);
        // The stored bytes are compared, not the width or height of the region, because those
        // cannot express such distances. Hex text keeps a failure readable.
        EXPECT_EQ(again.mid(regionAt).toHex(), bytes.mid(regionAt).toHex());
        QImage out = Canvas(10, 10);
        QPainter p(&out);
        // No pixel is checked afterwards; the point is that mapping such a region onto the canvas
        // finishes without trouble.
        large.Draw(p, QRectF(0, 0, 10, 10), QRectF(0, 0, 10, 10), 1.0f);
    }
}
