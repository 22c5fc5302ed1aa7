// DEX picture components: pictures drawn into images.
#include "exercises/models/DEXCtrls.h"
#include "ExModelsTestUtil.h"

#include "core/XQContext.h"
#include "database/ODFFile.h"
#include <QBuffer>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::test;

// ---- TDEXBitmap -------------------------------------------------------------------------------

TEST(DEXBitmapTest, EmptyBitmapAnswersZeroAndDrawsNothing)
{
    TDEXBitmap bm;
    EXPECT_TRUE(bm.Empty());
    EXPECT_EQ(bm.DEX(), nullptr);
    EXPECT_EQ(bm.Width(), 0);
    EXPECT_EQ(bm.Height(), 0);
    EXPECT_EQ(bm.FrameWidth(), 0);
    EXPECT_EQ(bm.FrameCount(), 0);
    EXPECT_EQ(bm.GetAlphaValue(1, 1), 0);
    EXPECT_EQ(bm.GetFrameItem(0), nullptr);
    QImage img = Canvas(8, 8);
    {
        // Without a picture, all four ways of drawing must leave the canvas as it was, even when a
        // frame index is given.
        QPainter p(&img);
        bm.Draw(p, 0, 0);
        bm.StretchDraw(p, QRectF(0, 0, 8, 8));
        bm.DrawFrame(p, 0, 0, 0, 1, 1);
        bm.DrawFrameAbsolute(p, QPointF(0, 0), 0, 1, 1);
    }
    EXPECT_EQ(img, Canvas(8, 8));
}

TEST(DEXBitmapTest, SizesAreThePictureDividedByTheScaleRounded)
{
    struct Case {
        float scale;
        int width, height;
    } cases[] = {{1, 128, 41}, {2, 64, 20}, {3, 43, 14}, {0.5f, 256, 82}};
    // 128 / 3 = 42.67 gives 43 and 41 / 3 = 13.67 gives 14, but 41 / 2 = 20.5 gives 20: a half
    // goes to the even number. A scale below 1 enlarges.
    for (const Case& c : cases) {
        TDEXBitmap bm;
        bm.SetDEX(DibOf(StripImage(4, 32, 41)));
        bm.SetScale(c.scale);
        EXPECT_EQ(bm.Width(), c.width) << c.scale;
        EXPECT_EQ(bm.Height(), c.height) << c.scale;
        // With no frame list the frame is the whole picture, and the bitmap does not divide it by
        // the scale. TDEXImage answers differently, as its own test shows.
        EXPECT_EQ(bm.FrameWidth(), 128) << "frame cells stay in pixels";
        EXPECT_EQ(bm.FrameHeight(), 41);
    }
}

TEST(DEXBitmapTest, SettingThePictureTakesItAndAnnouncesTheChange)
{
    TDEXBitmap bm;
    int changes = 0;
    bm.OnChanged = [&](TObject* sender) {
        EXPECT_EQ(sender, &bm);
        ++changes;
    };
    auto dib = ThreeFrameSheet();
    // The address is noted before the move, to show that the bitmap keeps this very object and not
    // a copy of it.
    TDibObject* raw = dib.get();
    bm.SetDEX(std::move(dib));
    EXPECT_EQ(bm.DEX(), raw);
    EXPECT_EQ(bm.FrameCount(), 3);
    EXPECT_EQ(changes, 1);
    bm.SetDEX(std::make_unique<TDibObject>(false));
    EXPECT_TRUE(bm.Empty()) << "an empty picture counts as none";
    EXPECT_EQ(changes, 2);
}

TEST(DEXBitmapTest, AssignCopiesOnlyFromAnotherBitmap)
{
    TDEXBitmap source;
    source.SetDEX(ThreeFrameSheet());
    TDEXBitmap bm;
    bm.SetDEX(DibOf(StripImage(2, 4, 4)));
    int changes = 0;
    bm.OnChanged = [&](TObject*) { ++changes; };

    // A null source is ignored and announces nothing, unlike AssignDib, where null clears the
    // bitmap.
    bm.Assign(nullptr);
    EXPECT_EQ(bm.DEX()->Width(), 8) << "Assign(nil) keeps the picture";
    EXPECT_EQ(changes, 0);

    bm.Assign(&source);
    ASSERT_FALSE(bm.Empty());
    EXPECT_NE(bm.DEX(), source.DEX()) << "a deep copy";
    EXPECT_EQ(bm.DEX()->Width(), 60);
    EXPECT_EQ(bm.FrameCount(), 3);
    EXPECT_EQ(changes, 1);
    // Blackening the source afterwards shows that the two share no pixels.
    source.DEX()->Image()->fill(Qt::black);
    EXPECT_EQ(bm.DEX()->Image()->pixel(5, 5), Red);

    // The source and the target are the same object here, so clearing the target before copying
    // would lose the picture.
    bm.Assign(&bm);
    ASSERT_FALSE(bm.Empty()) << "assigning a bitmap to itself keeps its picture";
    EXPECT_EQ(bm.DEX()->Image()->pixel(5, 5), Red);

    TDEXBitmap empty;
    // An empty bitmap is a valid source: its emptiness is copied, which is not what a null source
    // does.
    bm.Assign(&empty);
    EXPECT_TRUE(bm.Empty());
}

TEST(DEXBitmapTest, AssignDibCopiesANonEmptyPicture)
{
    TDEXBitmap bm;
    int changes = 0;
    bm.OnChanged = [&](TObject*) { ++changes; };
    auto dib = DibOf(StripImage(3, 5, 5));
    // The picture is copied, so the caller still owns its own and may change or destroy it.
    bm.AssignDib(dib.get());
    ASSERT_FALSE(bm.Empty());
    EXPECT_NE(bm.DEX(), dib.get());
    EXPECT_EQ(bm.Width(), 15);
    TDibObject empty(false);
    bm.AssignDib(&empty);
    EXPECT_TRUE(bm.Empty());
    bm.AssignDib(nullptr);
    EXPECT_TRUE(bm.Empty());
    // All three calls announce a change, including the last one, which found the bitmap already
    // empty.
    EXPECT_EQ(changes, 3);
}

TEST(DEXBitmapTest, StreamFormRoundTripsPictureAndFrames)
{
    TDEXBitmap bm;
    bm.SetDEX(ThreeFrameSheet());
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    bm.SaveToStream(buf);
    EXPECT_GT(buf.size(), 24);
    // Loading starts at the buffer's current position, which the save left at the end.
    buf.seek(0);

    TDEXBitmap back;
    int changes = 0;
    back.OnChanged = [&](TObject*) { ++changes; };
    EXPECT_TRUE(back.LoadFromStream(buf));
    EXPECT_EQ(changes, 1);
    ASSERT_FALSE(back.Empty());
    EXPECT_EQ(back.DEX()->Width(), 60);
    EXPECT_EQ(back.FrameCount(), 3);
    // The frame list travels with the pixels: frame 1 is still 10 x 10, trimmed by (5, 5) inside
    // its cell.
    const TDexFrameItem* f = back.GetFrameItem(1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Offset, QPoint(5, 5));
    EXPECT_EQ(f->Size, QSize(10, 10));
    EXPECT_EQ(back.DEX()->Image()->pixel(25, 5), Green);
    EXPECT_FALSE(back.DEX()->AlphaBufferNeeded()) << "the bitmap keeps no alpha plane of its own";
}

TEST(DEXBitmapTest, ARejectedStreamLeavesTheBitmapEmpty)
{
    TDEXBitmap bm;
    bm.SetDEX(DibOf(StripImage(1, 4, 4)));
    int changes = 0;
    bm.OnChanged = [&](TObject*) { ++changes; };
    // Sixty-four equal bytes are no picture. A failed load does not bring back the old one: the
    // bitmap ends empty and announces that once.
    QByteArray junk(64, '\x5A');
    QBuffer buf(&junk);
    buf.open(QIODevice::ReadOnly);
    EXPECT_FALSE(bm.LoadFromStream(buf));
    EXPECT_TRUE(bm.Empty());
    EXPECT_EQ(changes, 1);

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    bm.SaveToStream(out);
    EXPECT_EQ(out.size(), 0) << "an empty bitmap writes nothing";
}

TEST(DEXBitmapTest, FilesOfEveryKindLoadOrLeaveItEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dex = dir.filePath("pic.dex"), png = dir.filePath("pic.png"), png2 = dir.filePath("two.png");

    TDEXBitmap bm;
    bm.SetDEX(ThreeFrameSheet());
    ASSERT_TRUE(bm.SaveToFile(dex));
    TDEXBitmap back;
    EXPECT_TRUE(back.LoadFromFile(dex));
    EXPECT_EQ(back.FrameCount(), 3);
    EXPECT_EQ(back.DEX()->Image()->pixel(45, 10), Blue);

    int changes = 0;
    back.OnChanged = [&](TObject*) { ++changes; };
    // A missing file has the same effect as a bad one: false is returned, the earlier picture is
    // gone and the change is announced.
    EXPECT_FALSE(back.LoadFromFile(dir.filePath("missing.dex")));
    EXPECT_TRUE(back.Empty());
    EXPECT_EQ(changes, 1);

    ASSERT_TRUE(StripImage(2, 10, 10).save(png));
    ASSERT_TRUE(StripImage(1, 6, 12).save(png2));
    EXPECT_TRUE(back.LoadFromAnyFile(png));
    EXPECT_EQ(back.Width(), 20);
    // A picture read through an image codec brings no frame list, so its count is 0 and not 1.
    EXPECT_EQ(back.FrameCount(), 0);
    EXPECT_FALSE(back.LoadFromAnyFile(dex)) << "a DEX file is not a codec picture";
    EXPECT_TRUE(back.Empty());

    // The missing file is skipped. The others get cells as wide as the widest, 20, and as high as
    // the highest, 12.
    EXPECT_TRUE(back.MakeFromFiles({png, dir.filePath("missing.png"), png2}));
    EXPECT_EQ(back.DEX()->Width(), 40) << "two cells of the widest picture";
    EXPECT_EQ(back.DEX()->Height(), 12);
    // The second cell starts at x 20 and its picture is 6 wide, so column 25 is red only if the
    // picture sits at the cell's left edge.
    EXPECT_EQ(back.DEX()->Image()->pixel(25, 5), Red);
    EXPECT_FALSE(back.MakeFromFiles({dir.filePath("missing.png")}));
    EXPECT_TRUE(back.Empty());
}

TEST(DEXBitmapTest, PicturesComeFromResourcePackages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lib = dir.filePath("GUI.rsf");
    ASSERT_TRUE(WriteFile(lib, BuildPackage({DibOf(StripImage(1, 4, 4))->SaveDexToBytes(100),
                                             DibOf(StripImage(3, 5, 7))->SaveDexToBytes(100)})));
    TDEXBitmap bm;
    // Entries are counted from 1: number 2 is the second picture, 3 x 5 = 15 wide and 7 high.
    // Number 3 is past the end, fails and clears the bitmap.
    EXPECT_TRUE(bm.LoadFromLib(lib, 2));
    EXPECT_EQ(bm.Width(), 15);
    EXPECT_EQ(bm.Height(), 7);
    EXPECT_FALSE(bm.LoadFromLib(lib, 3));
    EXPECT_TRUE(bm.Empty());
    EXPECT_FALSE(bm.LoadFromLib(dir.filePath("none.rsf"), 1));

    TKQZResourceFile res(lib);
    ASSERT_TRUE(res.IsValid());
    EXPECT_TRUE(bm.LoadFromResource(&res, 1));
    EXPECT_EQ(bm.Width(), 4);
    int changes = 0;
    bm.OnChanged = [&](TObject*) { ++changes; };
    // A null resource file clears the bitmap and announces it. The memo loader also clears it for
    // a null file, but stays silent.
    EXPECT_FALSE(bm.LoadFromResource(nullptr, 1));
    EXPECT_TRUE(bm.Empty());
    EXPECT_EQ(changes, 1);
}

TEST(DEXBitmapTest, PicturesComeFromDatabaseMemos)
{
    QTemporaryDir dir;
    auto s = std::make_unique<TODFStructure>();
    s->Add(ftMemo, QStringLiteral("PIC"), 0, 0);
    s->UpdatePosition();
    auto odf = TODFFile::CreateNew(dir.filePath(QStringLiteral("pics.odf")), std::move(s));
    ASSERT_EQ(odf->State(), 0);
    const QByteArray dex = ThreeFrameSheet()->SaveDexToBytes(100);
    // The appended record becomes the current one, and SaveToMemo writes there. The file ends up
    // with a real picture, a memo of plain text and a record with nothing in its memo.
    odf->AppendBlank();
    ASSERT_EQ(odf->SaveToMemo(QStringLiteral("PIC"), dex.constData(), uint32_t(dex.size()), 9), 0);
    odf->AppendBlank();
    odf->SaveToMemo(QStringLiteral("PIC"), "not a picture", 13, 9);
    odf->AppendBlank();
    odf->Flush();

    TDEXBitmap bm;
    int changes = 0;
    bm.OnChanged = [&changes](TObject*) { ++changes; };
    // The field was added as PIC and is asked for as pic, so the name is matched without regard to
    // case.
    EXPECT_TRUE(bm.LoadFromMemo(odf.get(), 1, QStringLiteral("pic")));
    ASSERT_FALSE(bm.Empty());
    EXPECT_EQ(bm.DEX()->Width(), 60);
    EXPECT_EQ(bm.FrameCount(), 3);
    EXPECT_EQ(changes, 1);

    // Bad bytes, an empty memo, an unknown field: the bitmap is left empty, the change announced.
    const struct {
        uint32_t Rec;
        const char* Field;
    } empty[] = {{2, "PIC"}, {3, "PIC"}, {1, "NONE"}};
    for (const auto& c : empty) {
        // A good picture is loaded before each failure; otherwise the bitmap would be empty
        // already and the check would prove nothing. The count is taken after this load for the
        // same reason.
        bm.LoadFromMemo(odf.get(), 1, QStringLiteral("PIC"));
        const int before = changes;
        EXPECT_FALSE(bm.LoadFromMemo(odf.get(), c.Rec, QString::fromLatin1(c.Field))) << c.Rec << c.Field;
        EXPECT_TRUE(bm.Empty());
        EXPECT_EQ(changes, before + 1);
    }
    // Loading moves the file's current record as a side effect. The last case asked for record 1,
    // and the failed field lookup did not undo the move.
    EXPECT_EQ(odf->RecNo(), 1u) << "the file went to the record asked for";

    bm.LoadFromMemo(odf.get(), 1, QStringLiteral("PIC"));
    const int before = changes;
    EXPECT_FALSE(bm.LoadFromMemo(nullptr, 1, QStringLiteral("PIC")));
    EXPECT_TRUE(bm.Empty()) << "cleared";
    EXPECT_EQ(changes, before) << "but no change announced without a file";
}

TEST(DEXBitmapTest, AddAppendsAtTheRightEdgeAndReduceCutsIt)
{
    TDEXBitmap bm;
    bm.SetDEX(DibOf(StripImage(2, 10, 10)));
    int changes = 0;
    bm.OnChanged = [&](TObject*) { ++changes; };

    // Twice as high as the target, so the added part has to be cut to fit: 20 + 5 = 25 wide, but
    // still 10 high.
    QImage tall = Canvas(5, 20);
    tall.fill(Magenta);
    auto b = DibOf(tall);
    EXPECT_TRUE(bm.Add(b.get()));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bm.DEX()->Width(), 25);
    EXPECT_EQ(bm.DEX()->Height(), 10) << "the height stays";
    EXPECT_EQ(bm.DEX()->Image()->pixel(5, 5), Red);
    EXPECT_EQ(bm.DEX()->Image()->pixel(15, 5), Green);
    EXPECT_EQ(bm.DEX()->Image()->pixel(22, 9), Magenta);
    EXPECT_EQ(bm.GetAlphaValue(22, 5), 255);

    // A null or empty addition is refused, and so is adding to a bitmap without a picture. None of
    // these announces a change.
    TDibObject empty(false);
    EXPECT_FALSE(bm.Add(nullptr));
    EXPECT_FALSE(bm.Add(&empty));
    TDEXBitmap none;
    EXPECT_FALSE(none.Add(b.get()));
    EXPECT_TRUE(none.Empty());
    EXPECT_EQ(changes, 1);

    struct Cut {
        int width;
        bool done;
        int after;
    } cuts[] = {{5, true, 20}, {30, false, 20}, {-1, false, 20}, {0, true, 20}, {12, true, 8}};
    // The cuts run in order, each starting from the width the last one left: 25 - 5 = 20, then 20
    // - 12 = 8. More than the width or a negative number is refused, while 0 succeeds and changes
    // nothing.
    for (const Cut& c : cuts) {
        EXPECT_EQ(bm.Reduce(c.width), c.done) << c.width;
        EXPECT_EQ(bm.DEX()->Width(), c.after) << c.width;
    }
    EXPECT_EQ(bm.DEX()->Image()->pixel(4, 4), Red);
    EXPECT_TRUE(bm.Reduce(8));
    EXPECT_TRUE(bm.Empty()) << "cutting the whole width leaves no picture";
}

TEST(DEXBitmapTest, AlphaIsReadAtTheScaledLogicalPoint)
{
    QImage img = Canvas(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            img.setPixel(x, y, Red);
    TDEXBitmap bm;
    bm.SetDEX(DibOf(img));
    bm.DEX()->CreateAlphaBuffer();
    bm.SetScale(2);
    struct Case {
        float x, y;
        int alpha;
    } cases[] = {{2, 2, 255}, {7, 2, 0}, {4.7f, 1, 255}, {4.8f, 1, 0}, {10, 0, 0}, {-1, 0, 0}};
    // The point is multiplied by the scale and rounded to the nearest pixel: 4.7 * 2 = 9.4 reads
    // column 9, which is opaque, and 4.8 * 2 = 9.6 reads column 10, which is clear. Points outside
    // the picture, such as 10 * 2 = 20, answer 0.
    for (const Case& c : cases)
        EXPECT_EQ(bm.GetAlphaValue(c.x, c.y), c.alpha) << c.x << "," << c.y;
}

TEST(DEXBitmapTest, WholePictureDrawsAtItsLogicalSize)
{
    TDEXBitmap bm;
    bm.SetDEX(DibOf(StripImage(4, 32, 40)));
    bm.SetScale(2);
    QImage img = Canvas(100, 40);
    {
        QPainter p(&img);
        bm.DrawMerge(p, 10, 5, 50);
    }
    // At scale 2 the 128 x 40 pixels cover 64 x 20 from (10, 5), so the cells are 16 wide and
    // green runs from 26 to 42. Half strength gives an alpha near 128.
    EXPECT_TRUE(PixelIs(img, 14, 10, qRgba(255, 0, 0, 128), 4));
    EXPECT_TRUE(PixelIs(img, 34, 15, qRgba(0, 255, 0, 128), 4));
    EXPECT_TRUE(PixelIs(img, 70, 20, qRgba(255, 255, 0, 128), 4));
    EXPECT_EQ(qAlpha(img.pixel(76, 10)), 0);
    EXPECT_EQ(qAlpha(img.pixel(12, 27)), 0);

    QImage stretched = Canvas(40, 10);
    {
        QPainter p(&stretched);
        // The target rectangle alone sets the size here, and the picture's scale does not matter:
        // four cells share 40 units, 10 each.
        bm.StretchDraw(p, QRectF(0, 0, 40, 10));
    }
    EXPECT_TRUE(PixelIs(stretched, 4, 5, Red));
    EXPECT_TRUE(PixelIs(stretched, 35, 5, Yellow));
}

TEST(DEXBitmapTest, DrawFramePlacesTheTrimmedFrameAndFallsBackToFrameZero)
{
    struct Case {
        float pictureScale, scale;
        int index;
        QRect expected; // device pixels covered by the frame
        QRgb color;
    } cases[] = {
        {1, 2, 1, QRect(16, 18, 20, 20), Green}, // offset (5, 5) x 2, moved by (3, 4) x 2
        {2, 2, 1, QRect(11, 13, 10, 10), Green}, // the picture's own scale halves it again
        {1, 2, 7, QRect(6, 8, 40, 40), Red},     // out of range: frame 0
        {1, 2, -1, QRect(6, 8, 40, 40), Red},
        {1, 1, 2, QRect(3, 4, 20, 20), Blue},
    };
    // The scale argument multiplies the position as well as the frame, so (3, 4) at 2 starts at
    // (6, 8). The picture's own scale divides the trim offset and the size but not the position: 6
    // + 5 = 11 and 8 + 5 = 13 in the second case.
    for (const Case& c : cases) {
        TDEXBitmap bm;
        bm.SetDEX(ThreeFrameSheet());
        bm.SetScale(c.pictureScale);
        QImage img = Canvas(60, 60);
        {
            QPainter p(&img);
            bm.DrawFrame(p, 3, 4, c.index, 1, c.scale);
        }
        const QRect r = c.expected;
        EXPECT_TRUE(PixelIs(img, r.left() + 1, r.top() + 1, c.color)) << c.index;
        EXPECT_TRUE(PixelIs(img, r.right() - 1, r.bottom() - 1, c.color)) << c.index;
        // The outside probes stand 2 pixels off and the inside ones 1 pixel in, so smoothing along
        // the edges does not decide the result.
        EXPECT_EQ(qAlpha(img.pixel(r.left() - 2, r.top() + 2)), 0) << c.index;
        EXPECT_EQ(qAlpha(img.pixel(r.left() + 2, r.bottom() + 2)), 0) << c.index;
    }

    TDEXBitmap strip;
    strip.SetDEX(DibOf(StripImage(2, 10, 10)));
    QImage img = Canvas(30, 10);
    {
        QPainter p(&img);
        // The strip has no frame list, so index 1 does not select its second cell and both cells
        // are drawn.
        strip.DrawFrame(p, 0, 0, 1, 1, 1);
    }
    EXPECT_TRUE(PixelIs(img, 3, 5, Red)) << "a strip draws whole";
    EXPECT_TRUE(PixelIs(img, 15, 5, Green));
}

TEST(DEXBitmapTest, DrawFrameAbsoluteIgnoresTheTrimOffset)
{
    TDEXBitmap bm;
    bm.SetDEX(ThreeFrameSheet());
    QImage img = Canvas(60, 60);
    {
        QPainter p(&img);
        // Drawn at (3, 4) x 2 = (6, 8) and 20 x 20 in size; DrawFrame would add the trim offset
        // and start at (16, 18).
        bm.DrawFrameAbsolute(p, QPointF(3, 4), 1, 1, 2);
        // Unlike DrawFrame, this does not fall back to frame 0 for a bad index. A fallback would
        // colour the area from (40, 40), which is probed below.
        bm.DrawFrameAbsolute(p, QPointF(20, 20), 3, 1, 2); // no such frame
        bm.DrawFrameAbsolute(p, QPointF(20, 20), -1, 1, 2);
    }
    EXPECT_TRUE(PixelIs(img, 7, 9, Green));
    EXPECT_TRUE(PixelIs(img, 25, 27, Green));
    EXPECT_EQ(qAlpha(img.pixel(28, 30)), 0);
    EXPECT_EQ(qAlpha(img.pixel(45, 45)), 0);

    TDEXBitmap strip;
    strip.SetDEX(DibOf(StripImage(2, 10, 10)));
    strip.SetFrameCount(2);
    EXPECT_EQ(strip.FrameCount(), 0) << "a strip has no frame list";
    QImage none = Canvas(20, 10);
    {
        QPainter p(&none);
        // With no frame list even index 0 draws nothing here, while DrawFrame draws such a picture
        // whole.
        strip.DrawFrameAbsolute(p, QPointF(0, 0), 0, 1, 1);
    }
    EXPECT_EQ(none, Canvas(20, 10));
}

TEST(DEXBitmapTest, DrawsMultiplyThePaintersOpacity)
{
    TDEXBitmap bm;
    bm.SetDEX(DibOf(StripImage(1, 10, 10)));
    QImage img = Canvas(10, 10);
    {
        QPainter p(&img);
        p.setOpacity(0.5);
        bm.DrawMerge(p, 0, 0, 50);
        EXPECT_DOUBLE_EQ(p.opacity(), 0.5) << "the painter's opacity is restored";
    }
    // The two opacities multiply: 0.5 of the painter times 50 percent gives 0.25, an alpha near
    // 64.
    EXPECT_TRUE(PixelIs(img, 5, 5, qRgba(255, 0, 0, 64), 4));
}

// ---- TDEXImage --------------------------------------------------------------------------------

TEST(DEXImageTest, StripCellsAreTheWidthDividedByCountAtTheImageScale)
{
    TDEXImage image;
    // The temporary picture is destroyed at the end of this statement, so the image has to work
    // from a copy of its own.
    image.AssignDib(DibOf(StripImage(4, 32, 40)).get());
    image.SetScale(2);
    image.SetCount(4);
    // The width of one cell is 128 / 4 / 2 = 16. FrameWidth, in contrast, is the whole strip at
    // the scale, 128 / 2 = 64, and is not divided by the count.
    EXPECT_EQ(image.Width(), 16);
    EXPECT_EQ(image.Height(), 20);
    EXPECT_FLOAT_EQ(image.FrameWidth(), 64);
    EXPECT_FLOAT_EQ(image.FrameHeight(), 20);

    // Index 2 is the source cell at x 64, 32 wide: blue fills the whole rectangle.
    QImage img = Canvas(30, 30);
    {
        QPainter p(&img);
        image.DrawInRect(p, QRectF(5, 5, 20, 20), 100, 2, 1, 1);
    }
    EXPECT_TRUE(PixelIs(img, 6, 6, Blue));
    EXPECT_TRUE(PixelIs(img, 15, 15, Blue));
    // Probes near both corners and in the middle show that one cell fills the rectangle, with no
    // neighbour's colour at its sides.
    EXPECT_TRUE(PixelIs(img, 23, 23, Blue));
    EXPECT_EQ(qAlpha(img.pixel(3, 3)), 0);
    EXPECT_EQ(qAlpha(img.pixel(26, 26)), 0);
}

TEST(DEXImageTest, DrawInRectOutsideTheFramesDrawsNothing)
{
    TDEXImage image;
    image.AssignDib(DibOf(StripImage(4, 8, 8)).get());
    image.SetCount(4);
    // With four cells the valid indexes are 0 to 3. The image draws nothing outside them, where
    // the bitmap's DrawFrame would show frame 0.
    for (int index : {-1, 4, 100}) {
        QImage img = Canvas(10, 10);
        {
            QPainter p(&img);
            image.DrawInRect(p, QRectF(0, 0, 10, 10), 100, index, 1, 1);
            image.Draw(p, 0, 0, index);
            image.DrawEx(p, 0, 0, 1, 1, index);
        }
        EXPECT_EQ(img, Canvas(10, 10)) << index;
    }
    TDEXImage empty;
    QImage img = Canvas(10, 10);
    {
        QPainter p(&img);
        empty.DrawInRect(p, QRectF(0, 0, 10, 10), 100, 0, 1, 1);
    }
    EXPECT_EQ(img, Canvas(10, 10));
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.Width(), 0);
    EXPECT_EQ(empty.Height(), 0);
    EXPECT_EQ(empty.CreateNewBitmap(), nullptr);
}

TEST(DEXImageTest, AFrameListForcesTheCount)
{
    TDEXImage image;
    image.AssignDib(ThreeFrameSheet().get());
    EXPECT_EQ(image.Count(), 3);
    int changes = 0;
    image.OnChanged = [&](TObject*) { ++changes; };
    // The picture carries its own list of three frames, so neither a larger count nor 0 replaces
    // it, and a caller cannot rely on the number it set.
    image.SetCount(7);
    EXPECT_EQ(image.Count(), 3);
    image.SetCount(0);
    EXPECT_EQ(image.Count(), 3);
    EXPECT_EQ(changes, 0) << "a forced count announces nothing";
    EXPECT_EQ(image.Width(), 20);
    EXPECT_EQ(image.Height(), 20);
    image.SetScale(2);
    EXPECT_EQ(image.Width(), 10);
    EXPECT_FLOAT_EQ(image.FrameHeight(), 10);

    TDEXImage strip;
    strip.AssignDib(DibOf(StripImage(2, 8, 8)).get());
    strip.SetCount(0);
    EXPECT_EQ(strip.Count(), 1) << "counts below 1 become 1";
    strip.SetCount(2);
    // For a strip the count set by the caller does divide the width: 16 / 2 = 8.
    EXPECT_EQ(strip.Width(), 8);
}

TEST(DEXImageTest, ATrimmedFrameLandsWhereItSatInItsCell)
{
    TDEXImage image;
    image.AssignDib(SheetDib(QSize(20, 10), {{{0, 0}, {10, 30}, {20, 10}, {40, 40}}}, QSize(40, 40)).get());
    QImage img = Canvas(80, 80);
    {
        QPainter p(&img);
        // The 40 x 40 cell fills 80 x 80, a factor of 2. The offset (10, 30) becomes (20, 60) and
        // the size (20, 10) becomes (40, 20).
        image.DrawInRect(p, QRectF(0, 0, 80, 80), 100, 0, 1, 1);
    }
    // The frame covers (20, 60) - (60, 80).
    EXPECT_TRUE(PixelIs(img, 21, 61, Red));
    EXPECT_TRUE(PixelIs(img, 58, 78, Red));
    EXPECT_TRUE(PixelIs(img, 40, 70, Red));
    EXPECT_EQ(qAlpha(img.pixel(18, 70)), 0);
    EXPECT_EQ(qAlpha(img.pixel(62, 70)), 0);
    EXPECT_EQ(qAlpha(img.pixel(40, 57)), 0);
    // Stretching the trimmed frame over the whole rectangle, without its offset, would colour this
    // point.
    EXPECT_EQ(qAlpha(img.pixel(10, 10)), 0);
}

TEST(DEXImageTest, DrawInRectMirrorsAboutTheRectanglesCentre)
{
    // One cell, red left half, green right half; top half of each brighter row markers.
    QImage cell = Canvas(20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            cell.setPixel(x, y, y < 10 ? (x < 10 ? Red : Green) : (x < 10 ? Blue : Yellow));
    TDEXImage image;
    image.AssignDib(DibOf(cell).get());
    struct Case {
        int flipX, flipY;
        QRgb topLeft, topRight, bottomLeft;
    } cases[] = {
        {1, 1, Red, Green, Blue},
        {0, 1, Green, Red, Yellow},
        {-1, 1, Green, Red, Yellow},
        {1, 0, Blue, Yellow, Red},
        {-1, -1, Yellow, Blue, Green},
    };
    // A flip of 1 keeps the direction, while 0 and -1 both mirror. The second rectangle lies away
    // from the origin, so mirroring about anything but its own centre would throw the cell out of
    // place.
    for (const Case& c : cases)
        for (const QRectF& rt : {QRectF(0, 0, 40, 40), QRectF(50, 30, 40, 40)}) {
            QImage img = Canvas(100, 80);
            {
                QPainter p(&img);
                image.DrawInRect(p, rt, 100, 0, c.flipX, c.flipY);
                // Checked while the painter is still active: the mirroring transform must not leak
                // into later drawing.
                EXPECT_TRUE(p.transform().isIdentity());
            }
            const int x = int(rt.left()), y = int(rt.top());
            EXPECT_TRUE(PixelIs(img, x + 5, y + 5, c.topLeft)) << c.flipX << c.flipY << " at " << x;
            EXPECT_TRUE(PixelIs(img, x + 35, y + 5, c.topRight)) << c.flipX << c.flipY << " at " << x;
            EXPECT_TRUE(PixelIs(img, x + 5, y + 35, c.bottomLeft)) << c.flipX << c.flipY << " at " << x;
        }
}

TEST(DEXImageTest, DrawPlacesStripCellsAndSheetFramesAtTheGivenScale)
{
    TDEXImage strip;
    strip.AssignDib(DibOf(StripImage(3, 20, 10)).get());
    strip.SetCount(3);
    strip.SetScale(2); // cells of 10 x 5
    QImage img = Canvas(60, 40);
    {
        QPainter p(&img);
        // The opacity is a fraction here, where DrawInRect and DrawMergeEx take a percentage. The
        // last argument scales the position too: (2, 3) x 3.
        strip.Draw(p, 2, 3, 1, 0.5f, 3); // cell 1 at (6, 9), 30 x 15
    }
    EXPECT_TRUE(PixelIs(img, 8, 11, qRgba(0, 255, 0, 128), 4));
    EXPECT_TRUE(PixelIs(img, 34, 22, qRgba(0, 255, 0, 128), 4));
    EXPECT_EQ(qAlpha(img.pixel(4, 11)), 0);
    EXPECT_EQ(qAlpha(img.pixel(38, 11)), 0);
    EXPECT_EQ(qAlpha(img.pixel(8, 26)), 0);

    TDEXImage sheet;
    sheet.AssignDib(ThreeFrameSheet().get());
    sheet.SetScale(2);
    QImage img2 = Canvas(40, 40);
    {
        QPainter p(&img2);
        sheet.Draw(p, 1, 1, 1, 1, 2); // offset (5, 5) x 1 + (2, 2): 10 x 10 at (7, 7)
    }
    EXPECT_TRUE(PixelIs(img2, 8, 8, Green));
    EXPECT_TRUE(PixelIs(img2, 15, 15, Green));
    EXPECT_EQ(qAlpha(img2.pixel(5, 5)), 0);
    EXPECT_EQ(qAlpha(img2.pixel(19, 19)), 0);
}

TEST(DEXImageTest, DrawMergeExMirrorsTheCellInPlace)
{
    TDEXImage image;
    image.AssignDib(DibOf(StripImage(2, 10, 10)).get()); // one 20 x 10 cell: red, then green
    struct Case {
        float dx;
        QRgb left, right;
    } cases[] = {{1, Red, Green}, {-1, Green, Red}};
    for (const Case& c : cases) {
        QImage img = Canvas(60, 30);
        {
            QPainter p(&img);
            // Both directions must cover columns 30 to 50. A bare negative scale about x 30 would
            // put the mirrored cell at 10 to 30.
            image.DrawMergeEx(p, 30, 10, 100, c.dx, 1, 0);
        }
        EXPECT_TRUE(PixelIs(img, 32, 15, c.left)) << c.dx;
        EXPECT_TRUE(PixelIs(img, 47, 15, c.right)) << c.dx;
        EXPECT_EQ(qAlpha(img.pixel(28, 15)), 0) << c.dx;
        EXPECT_EQ(qAlpha(img.pixel(51, 15)), 0) << c.dx;
    }
}

TEST(DEXImageTest, DrawOnContextDrawsTheCellIntoADrawingContext)
{
    TDEXImage image;
    image.AssignDib(DibOf(StripImage(3, 10, 10)).get());
    image.SetCount(3);
    TXQDibContext ctx(40, 20);
    ctx.BeginScene();
    image.DrawOnContext(&ctx, 5, 5, 100, 1, 1, 2);
    // Index 3 is past the last cell, and the next call has no context; both have to do nothing.
    // Column 25, inside their target, is checked to be clear.
    image.DrawOnContext(&ctx, 20, 5, 100, 1, 1, 3);
    image.DrawOnContext(nullptr, 20, 5, 100, 1, 1, 0);
    ctx.EndScene();
    const QImage& img = *ctx.Bitmap();
    EXPECT_TRUE(PixelIs(img, 6, 6, Blue));
    EXPECT_TRUE(PixelIs(img, 14, 14, Blue));
    EXPECT_EQ(qAlpha(img.pixel(17, 10)), 0);
    EXPECT_EQ(qAlpha(img.pixel(25, 10)), 0);
}

TEST(DEXImageTest, ChangesAreAnnouncedExceptForTheScale)
{
    TDEXImage image;
    std::vector<TDEXImage*> heard;
    // Changes go out in two ways: to subscribers, which are known by an id, and to the single
    // OnChanged handler. The checks below expect both to speak or both to stay silent.
    const int id = image.Subscribe([&](TDEXImage* sender) { heard.push_back(sender); });
    int changed = 0;
    image.OnChanged = [&](TObject* sender) {
        EXPECT_EQ(sender, &image);
        ++changed;
    };
    // Tests for at least one call and not an exact number, then resets both records so that the
    // next step starts from nothing.
    auto expectAnnounced = [&](const char* what, bool announced) {
        EXPECT_EQ(!heard.empty(), announced) << what;
        EXPECT_EQ(changed > 0, announced) << what;
        for (TDEXImage* s : heard)
            EXPECT_EQ(s, &image) << what;
        heard.clear();
        changed = 0;
    };
    image.SetScale(2);
    expectAnnounced("Scale", false);
    EXPECT_FLOAT_EQ(image.DEXBitmap()->Scale(), 2) << "the bitmap takes the scale too";
    image.AssignDib(DibOf(StripImage(4, 8, 8)).get());
    expectAnnounced("AssignDib", true);
    image.SetCount(4);
    expectAnnounced("Count", true);
    image.SetCount(4);
    expectAnnounced("same Count", false);
    TDEXBitmap other;
    other.SetDEX(DibOf(StripImage(2, 8, 8)));
    image.SetDEXBitmap(&other);
    expectAnnounced("DEXBitmap", true);
    // The load fails, but the inner bitmap announces that it was emptied, and the image passes
    // this on to its own listeners.
    image.DEXBitmap()->LoadFromAnyFile(QStringLiteral("/nonexistent.png"));
    expectAnnounced("the bitmap's own change", true);

    image.Unsubscribe(id);
    // The subscriber is gone, so only OnChanged hears this; heard was emptied by the last check.
    image.AssignDib(DibOf(StripImage(1, 8, 8)).get());
    EXPECT_TRUE(heard.empty());
    EXPECT_GT(changed, 0);
}

TEST(DEXImageTest, AListenerMayUnsubscribeAnotherWhileBeingTold)
{
    TDEXImage image;
    int first = 0, second = 0;
    int secondId = 0;
    image.Subscribe([&](TDEXImage*) {
        ++first;
        // The id is captured by reference because the second listener does not exist yet. It has
        // its value by the time Changed runs.
        image.Unsubscribe(secondId);
    });
    secondId = image.Subscribe([&](TDEXImage*) { ++second; });
    image.Changed();
    EXPECT_EQ(first, 1);
    // The second listener is removed before its turn comes and must not be called. Walking through
    // a copy of the list without checking it again would still reach it.
    EXPECT_EQ(second, 0);
}

TEST(DEXImageTest, AddAndRemoveChangeWholeCells)
{
    TDEXImage image;
    image.AssignDib(DibOf(StripImage(2, 16, 8)).get());
    image.SetCount(2);
    image.SetScale(2); // cells of 8 x 4, 16 pixels wide
    QImage extra = Canvas(16, 8);
    extra.fill(Magenta);
    int changed = 0;
    image.OnChanged = [&](TObject*) { ++changed; };
    // The added picture is one cell in pixels, 16 wide, although a cell measures 8 at scale 2. The
    // strip grows from 32 to 48 and the count from 2 to 3.
    image.Add(DibOf(extra).get());
    EXPECT_EQ(image.Count(), 3);
    EXPECT_GT(changed, 0);
    EXPECT_EQ(image.DEXBitmap()->DEX()->Width(), 48);
    QImage img = Canvas(8, 4);
    {
        QPainter p(&img);
        image.DrawInRect(p, QRectF(0, 0, 8, 4), 100, 2, 1, 1);
    }
    EXPECT_TRUE(PixelIs(img, 4, 2, Magenta));

    // The argument is a number of cells to cut from the right end, not the index of one: 3 - 2
    // leaves the first cell, which is red.
    image.Remove(2);
    EXPECT_EQ(image.Count(), 1);
    EXPECT_EQ(image.DEXBitmap()->DEX()->Width(), 16) << "two cells of 16 pixels";
    EXPECT_EQ(image.DEXBitmap()->DEX()->Image()->pixel(8, 4), Red);

    changed = 0;
    image.Add(nullptr);
    // More cells than there are, or a negative number, is refused as a whole, with no partial cut
    // and no announcement.
    image.Remove(5);
    image.Remove(-1);
    EXPECT_EQ(image.Count(), 1);
    EXPECT_EQ(changed, 0);
    TDEXImage empty;
    // There is no picture to extend, so the addition is dropped and the count keeps its lowest
    // value, 1.
    empty.Add(DibOf(extra).get());
    EXPECT_EQ(empty.Count(), 1);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(DEXImageTest, CreateNewBitmapIsAnIndependentCopy)
{
    TDEXImage image;
    image.AssignDib(DibOf(StripImage(2, 4, 4)).get());
    std::unique_ptr<QImage> copy = image.CreateNewBitmap();
    ASSERT_NE(copy, nullptr);
    // The copy holds the whole strip, 2 x 4 = 8 wide, and not a single cell. The caller owns it.
    EXPECT_EQ(copy->size(), QSize(8, 4));
    copy->fill(Qt::black);
    EXPECT_EQ(image.DEXBitmap()->DEX()->Image()->pixel(1, 1), Red);
}

TEST(DEXImageTest, AnOwnedImageGoesWithItsOwner)
{
    auto owner = std::make_unique<QObject>();
    // The owner is the image's QObject parent and deletes it, so the test never does. QPointer
    // turns null when its object is destroyed, which makes that visible.
    QPointer<TDEXImage> image = new TDEXImage(owner.get());
    image->AssignDib(DibOf(StripImage(1, 4, 4)).get());
    owner.reset();
    EXPECT_TRUE(image.isNull());
}
