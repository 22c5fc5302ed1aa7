// DEX picture components, the glyph button and the painted panel: pictures drawn into images.
#include "exercises/models/DEXCtrls.h"

#include "core/DibProcs.h"
#include "core/Stream.h"
#include "core/XQContext.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

constexpr QRgb Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF, Yellow = 0xFFFFFF00, Cyan = 0xFF00FFFF,
               Magenta = 0xFFFF00FF;
constexpr QRgb CellColors[] = {Red, Green, Blue, Yellow, Cyan, Magenta};

QImage Canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

bool Near(QRgb a, QRgb b, int tolerance = 6)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

// The straight (not premultiplied) colour of a pixel.
QRgb Color(const QImage& img, int x, int y)
{
    const QRgb raw = img.pixel(x, y);
    return img.format() == QImage::Format_ARGB32_Premultiplied ? qUnpremultiply(raw) : raw;
}

::testing::AssertionResult PixelIs(const QImage& img, int x, int y, QRgb expected, int tolerance = 6)
{
    const QRgb got = Color(img, x, y);
    if (Near(got, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", expected "
                                         << expected;
}

// A strip of n cells of cw x ch pixels, cell i filled with CellColors[i].
QImage StripImage(int n, int cw, int ch)
{
    QImage img = Canvas(n * cw, ch);
    for (int i = 0; i < n; ++i)
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                img.setPixel(i * cw + x, y, CellColors[i % 6]);
    return img;
}

std::unique_ptr<TDibObject> DibOf(const QImage& img)
{
    auto dib = std::make_unique<TDibObject>(false);
    dib->AssignBitmap(new QImage(img), true);
    return dib;
}

struct SheetFrame {
    QPoint Position, Offset;
    QSize Size, OriginSize;
};

// A sprite sheet: each trimmed frame a solid rectangle of CellColors[i] at its Position.
std::unique_ptr<TDibObject> SheetDib(const QSize& sheet, const std::vector<SheetFrame>& frames, const QSize& cell)
{
    QImage img = Canvas(sheet.width(), sheet.height());
    for (size_t i = 0; i < frames.size(); ++i) {
        const SheetFrame& f = frames[i];
        for (int y = 0; y < f.Size.height(); ++y)
            for (int x = 0; x < f.Size.width(); ++x)
                img.setPixel(f.Position.x() + x, f.Position.y() + y, CellColors[i % 6]);
    }
    auto dib = DibOf(img);
    dib->SetFrameDimension(cell.width(), cell.height());
    for (const SheetFrame& f : frames)
        dib->AddFrameInfo(f.Position, f.Offset, f.Size, f.OriginSize, QString());
    return dib;
}

// Three 20 x 20 frames side by side; frame 1 is trimmed to 10 x 10 at offset (5, 5).
std::unique_ptr<TDibObject> ThreeFrameSheet()
{
    return SheetDib(QSize(60, 20),
                    {{{0, 0}, {0, 0}, {20, 20}, {20, 20}},
                     {{20, 0}, {5, 5}, {10, 10}, {20, 20}},
                     {{40, 0}, {0, 0}, {20, 20}, {20, 20}}},
                    QSize(20, 20));
}

// Paints a widget and its children into a transparent image, without any window background.
QImage Render(QWidget& w)
{
    QImage img = Canvas(w.width(), w.height());
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

void SendMouse(QWidget& w, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
    QMouseEvent ev(type, pos, w.mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &ev);
}

void Enter(QWidget& w)
{
    QEnterEvent ev(QPointF(1, 1), QPointF(1, 1), w.mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(&w, &ev);
}

void Leave(QWidget& w)
{
    QEvent ev(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &ev);
}

// Resource package with the given pictures as resources 1.. (current version: one spare byte and
// four inset values follow each picture).
QByteArray BuildPackage(const std::vector<QByteArray>& pictures)
{
    constexpr int headerBytes = 9012;
    std::vector<QByteArray> resources;
    for (const QByteArray& dex : pictures) {
        QByteArray r = dex;
        TByteWriter w(r);
        w.Put<uint8_t>(0);
        for (int i = 0; i < 4; ++i)
            w.Put<int32_t>(0);
        resources.push_back(r);
    }
    QByteArray out;
    TByteWriter w(out);
    w.Put<uint32_t>(ResourceFileID);
    w.Put<uint16_t>(headerBytes);
    w.Put<uint32_t>(0);
    w.Put<uint16_t>(uint16_t(resources.size()));
    uint32_t pos = headerBytes;
    for (int n = 0; n < MaxResources; ++n) {
        const bool used = n < int(resources.size());
        w.Put<uint32_t>(used ? pos : 0);
        w.Put<uint32_t>(used ? uint32_t(resources[size_t(n)].size()) : 0);
        w.Put<uint8_t>(0);
        if (used)
            pos += uint32_t(resources[size_t(n)].size());
    }
    for (const QByteArray& r : resources)
        w.Write(r);
    qToLittleEndian<uint32_t>(uint32_t(out.size()), out.data() + 6);
    return out;
}

bool WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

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
    for (const Case& c : cases) {
        TDEXBitmap bm;
        bm.SetDEX(DibOf(StripImage(4, 32, 41)));
        bm.SetScale(c.scale);
        EXPECT_EQ(bm.Width(), c.width) << c.scale;
        EXPECT_EQ(bm.Height(), c.height) << c.scale;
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

    bm.Assign(nullptr);
    EXPECT_EQ(bm.DEX()->Width(), 8) << "Assign(nil) keeps the picture";
    EXPECT_EQ(changes, 0);

    bm.Assign(&source);
    ASSERT_FALSE(bm.Empty());
    EXPECT_NE(bm.DEX(), source.DEX()) << "a deep copy";
    EXPECT_EQ(bm.DEX()->Width(), 60);
    EXPECT_EQ(bm.FrameCount(), 3);
    EXPECT_EQ(changes, 1);
    source.DEX()->Image()->fill(Qt::black);
    EXPECT_EQ(bm.DEX()->Image()->pixel(5, 5), Red);

    bm.Assign(&bm);
    ASSERT_FALSE(bm.Empty()) << "assigning a bitmap to itself keeps its picture";
    EXPECT_EQ(bm.DEX()->Image()->pixel(5, 5), Red);

    TDEXBitmap empty;
    bm.Assign(&empty);
    EXPECT_TRUE(bm.Empty());
}

TEST(DEXBitmapTest, AssignDibCopiesANonEmptyPicture)
{
    TDEXBitmap bm;
    int changes = 0;
    bm.OnChanged = [&](TObject*) { ++changes; };
    auto dib = DibOf(StripImage(3, 5, 5));
    bm.AssignDib(dib.get());
    ASSERT_FALSE(bm.Empty());
    EXPECT_NE(bm.DEX(), dib.get());
    EXPECT_EQ(bm.Width(), 15);
    TDibObject empty(false);
    bm.AssignDib(&empty);
    EXPECT_TRUE(bm.Empty());
    bm.AssignDib(nullptr);
    EXPECT_TRUE(bm.Empty());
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
    buf.seek(0);

    TDEXBitmap back;
    int changes = 0;
    back.OnChanged = [&](TObject*) { ++changes; };
    EXPECT_TRUE(back.LoadFromStream(buf));
    EXPECT_EQ(changes, 1);
    ASSERT_FALSE(back.Empty());
    EXPECT_EQ(back.DEX()->Width(), 60);
    EXPECT_EQ(back.FrameCount(), 3);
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
    EXPECT_FALSE(back.LoadFromFile(dir.filePath("missing.dex")));
    EXPECT_TRUE(back.Empty());
    EXPECT_EQ(changes, 1);

    ASSERT_TRUE(StripImage(2, 10, 10).save(png));
    ASSERT_TRUE(StripImage(1, 6, 12).save(png2));
    EXPECT_TRUE(back.LoadFromAnyFile(png));
    EXPECT_EQ(back.Width(), 20);
    EXPECT_EQ(back.FrameCount(), 0);
    EXPECT_FALSE(back.LoadFromAnyFile(dex)) << "a DEX file is not a codec picture";
    EXPECT_TRUE(back.Empty());

    EXPECT_TRUE(back.MakeFromFiles({png, dir.filePath("missing.png"), png2}));
    EXPECT_EQ(back.DEX()->Width(), 40) << "two cells of the widest picture";
    EXPECT_EQ(back.DEX()->Height(), 12);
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
    EXPECT_FALSE(bm.LoadFromResource(nullptr, 1));
    EXPECT_TRUE(bm.Empty());
    EXPECT_EQ(changes, 1);
}

TEST(DEXBitmapTest, AddAppendsAtTheRightEdgeAndReduceCutsIt)
{
    TDEXBitmap bm;
    bm.SetDEX(DibOf(StripImage(2, 10, 10)));
    int changes = 0;
    bm.OnChanged = [&](TObject*) { ++changes; };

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
    EXPECT_TRUE(PixelIs(img, 14, 10, qRgba(255, 0, 0, 128), 4));
    EXPECT_TRUE(PixelIs(img, 34, 15, qRgba(0, 255, 0, 128), 4));
    EXPECT_TRUE(PixelIs(img, 70, 20, qRgba(255, 255, 0, 128), 4));
    EXPECT_EQ(qAlpha(img.pixel(76, 10)), 0);
    EXPECT_EQ(qAlpha(img.pixel(12, 27)), 0);

    QImage stretched = Canvas(40, 10);
    {
        QPainter p(&stretched);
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
        EXPECT_EQ(qAlpha(img.pixel(r.left() - 2, r.top() + 2)), 0) << c.index;
        EXPECT_EQ(qAlpha(img.pixel(r.left() + 2, r.bottom() + 2)), 0) << c.index;
    }

    TDEXBitmap strip;
    strip.SetDEX(DibOf(StripImage(2, 10, 10)));
    QImage img = Canvas(30, 10);
    {
        QPainter p(&img);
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
        bm.DrawFrameAbsolute(p, QPointF(3, 4), 1, 1, 2);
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
    EXPECT_TRUE(PixelIs(img, 5, 5, qRgba(255, 0, 0, 64), 4));
}

// ---- TDEXImage --------------------------------------------------------------------------------

TEST(DEXImageTest, StripCellsAreTheWidthDividedByCountAtTheImageScale)
{
    TDEXImage image;
    image.AssignDib(DibOf(StripImage(4, 32, 40)).get());
    image.SetScale(2);
    image.SetCount(4);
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
    EXPECT_TRUE(PixelIs(img, 23, 23, Blue));
    EXPECT_EQ(qAlpha(img.pixel(3, 3)), 0);
    EXPECT_EQ(qAlpha(img.pixel(26, 26)), 0);
}

TEST(DEXImageTest, DrawInRectOutsideTheFramesDrawsNothing)
{
    TDEXImage image;
    image.AssignDib(DibOf(StripImage(4, 8, 8)).get());
    image.SetCount(4);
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
    EXPECT_EQ(strip.Width(), 8);
}

TEST(DEXImageTest, ATrimmedFrameLandsWhereItSatInItsCell)
{
    TDEXImage image;
    image.AssignDib(SheetDib(QSize(20, 10), {{{0, 0}, {10, 30}, {20, 10}, {40, 40}}}, QSize(40, 40)).get());
    QImage img = Canvas(80, 80);
    {
        QPainter p(&img);
        image.DrawInRect(p, QRectF(0, 0, 80, 80), 100, 0, 1, 1);
    }
    // The frame covers (20, 60) - (60, 80).
    EXPECT_TRUE(PixelIs(img, 21, 61, Red));
    EXPECT_TRUE(PixelIs(img, 58, 78, Red));
    EXPECT_TRUE(PixelIs(img, 40, 70, Red));
    EXPECT_EQ(qAlpha(img.pixel(18, 70)), 0);
    EXPECT_EQ(qAlpha(img.pixel(62, 70)), 0);
    EXPECT_EQ(qAlpha(img.pixel(40, 57)), 0);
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
    for (const Case& c : cases)
        for (const QRectF& rt : {QRectF(0, 0, 40, 40), QRectF(50, 30, 40, 40)}) {
            QImage img = Canvas(100, 80);
            {
                QPainter p(&img);
                image.DrawInRect(p, rt, 100, 0, c.flipX, c.flipY);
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
    const int id = image.Subscribe([&](TDEXImage* sender) { heard.push_back(sender); });
    int changed = 0;
    image.OnChanged = [&](TObject* sender) {
        EXPECT_EQ(sender, &image);
        ++changed;
    };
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
    image.DEXBitmap()->LoadFromAnyFile(QStringLiteral("/nonexistent.png"));
    expectAnnounced("the bitmap's own change", true);

    image.Unsubscribe(id);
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
        image.Unsubscribe(secondId);
    });
    secondId = image.Subscribe([&](TDEXImage*) { ++second; });
    image.Changed();
    EXPECT_EQ(first, 1);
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

    image.Remove(2);
    EXPECT_EQ(image.Count(), 1);
    EXPECT_EQ(image.DEXBitmap()->DEX()->Width(), 16) << "two cells of 16 pixels";
    EXPECT_EQ(image.DEXBitmap()->DEX()->Image()->pixel(8, 4), Red);

    changed = 0;
    image.Add(nullptr);
    image.Remove(5);
    image.Remove(-1);
    EXPECT_EQ(image.Count(), 1);
    EXPECT_EQ(changed, 0);
    TDEXImage empty;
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
    EXPECT_EQ(copy->size(), QSize(8, 4));
    copy->fill(Qt::black);
    EXPECT_EQ(image.DEXBitmap()->DEX()->Image()->pixel(1, 1), Red);
}

TEST(DEXImageTest, AnOwnedImageGoesWithItsOwner)
{
    auto owner = std::make_unique<QObject>();
    QPointer<TDEXImage> image = new TDEXImage(owner.get());
    image->AssignDib(DibOf(StripImage(1, 4, 4)).get());
    owner.reset();
    EXPECT_TRUE(image.isNull());
}

// ---- shapes -----------------------------------------------------------------------------------

TEST(ShapePathTest, CornerTypesShapeTheChosenCorners)
{
    const QRectF r(0, 0, 100, 60);
    struct Case {
        TCornerType type;
        QPointF point;
        bool inside;
    } cases[] = {
        {TCornerType::Round, {3, 3}, false},      {TCornerType::Round, {10, 10}, true},
        {TCornerType::Round, {97, 57}, false},    {TCornerType::Bevel, {8, 8}, false},
        {TCornerType::Bevel, {12, 12}, true},     {TCornerType::InnerRound, {10, 10}, false},
        {TCornerType::InnerRound, {16, 16}, true}, {TCornerType::InnerLine, {15, 15}, false},
        {TCornerType::InnerLine, {25, 5}, true},  {TCornerType::InnerLine, {5, 25}, true},
        {TCornerType::InnerLine, {85, 45}, false}, {TCornerType::Round, {50, 30}, true},
    };
    for (const Case& c : cases) {
        const QPainterPath path = ShapeRectPath(r, 20, 20, AllCorners, c.type);
        EXPECT_EQ(path.contains(c.point), c.inside) << int(c.type) << " " << c.point.x() << "," << c.point.y();
    }
    const QPainterPath some = ShapeRectPath(r, 20, 20, crTopRight | crBottomLeft, TCornerType::Round);
    EXPECT_TRUE(some.contains(QPointF(1, 1)));
    EXPECT_FALSE(some.contains(QPointF(99, 1)));
    EXPECT_TRUE(some.contains(QPointF(99, 59)));
    EXPECT_FALSE(some.contains(QPointF(1, 59)));
    // Radii are cut to half the side: a 100 x 60 rectangle becomes an ellipse.
    const QPainterPath ellipse = ShapeRectPath(r, 500, 500, AllCorners, TCornerType::Round);
    EXPECT_FALSE(ellipse.contains(QPointF(8, 8)));
    EXPECT_TRUE(ellipse.contains(QPointF(50, 2)));
    EXPECT_TRUE(ellipse.contains(QPointF(2, 30)));
    const QPainterPath square = ShapeRectPath(r, 0, 20, AllCorners, TCornerType::Round);
    EXPECT_TRUE(square.contains(QPointF(0.5, 0.5)));
}

TEST(ShapePathTest, SidesPathRunsAlongTheChosenSidesOnly)
{
    const QRectF r(0, 0, 100, 60);
    const QPainterPath top = ShapeSidesPath(r, 0, 0, AllCorners, TCornerType::Round, sdTop);
    EXPECT_EQ(top.pointAtPercent(0), QPointF(0, 0));
    EXPECT_EQ(top.pointAtPercent(1), QPointF(100, 0));
    EXPECT_DOUBLE_EQ(top.length(), 100);

    const QPainterPath bottomLeft =
        ShapeSidesPath(r, 0, 0, AllCorners, TCornerType::Round, sdBottom | sdLeft);
    EXPECT_EQ(bottomLeft.pointAtPercent(0), QPointF(100, 60));
    EXPECT_EQ(bottomLeft.pointAtPercent(1), QPointF(0, 0));
    EXPECT_DOUBLE_EQ(bottomLeft.length(), 160);

    // A rounded corner between two drawn sides is part of the run; one beside a missing side
    // only shortens its side.
    const QPainterPath rounded =
        ShapeSidesPath(r, 10, 10, AllCorners, TCornerType::Round, sdTop | sdRight);
    EXPECT_EQ(rounded.pointAtPercent(0), QPointF(10, 0));
    EXPECT_EQ(rounded.pointAtPercent(1), QPointF(100, 50));
    EXPECT_NEAR(rounded.length(), 80 + 40 + M_PI * 10 / 2, 0.1);

    const QPainterPath left = ShapeSidesPath(r, 0, 0, AllCorners, TCornerType::Round, sdLeft | sdRight);
    EXPECT_DOUBLE_EQ(left.length(), 120);
    EXPECT_TRUE(ShapeSidesPath(r, 0, 0, AllCorners, TCornerType::Round, TSides()).isEmpty());
}

// ---- TAdvPanel --------------------------------------------------------------------------------

TEST(AdvPanelTest, DefaultPanelIsWhiteWithAOnePixelBlackBorder)
{
    TAdvPanel panel;
    panel.resize(20, 10);
    const QImage img = Render(panel);
    EXPECT_TRUE(PixelIs(img, 10, 0, 0xFF000000));
    EXPECT_TRUE(PixelIs(img, 0, 5, 0xFF000000));
    EXPECT_TRUE(PixelIs(img, 19, 5, 0xFF000000));
    EXPECT_TRUE(PixelIs(img, 10, 5, 0xFFFFFFFF));
    EXPECT_TRUE(PixelIs(img, 1, 1, 0xFFFFFFFF));
    EXPECT_EQ(panel.ShapeRect(), QRectF(0.5, 0.5, 19, 9));
}

TEST(AdvPanelTest, FillStrokeAndCornersPaintTheShape)
{
    TAdvPanel panel;
    panel.resize(100, 60);
    panel.SetFillColor(QColor(0x25, 0x6D, 0x80));
    panel.SetStroke(QPen(Qt::white, 2));
    panel.SetXRadius(16);
    panel.SetYRadius(16);
    EXPECT_EQ(panel.ShapeRect(), QRectF(1, 1, 98, 58));
    const QImage img = Render(panel);
    EXPECT_EQ(qAlpha(img.pixel(1, 1)), 0) << "outside the rounded corner";
    EXPECT_EQ(qAlpha(img.pixel(98, 58)), 0);
    EXPECT_TRUE(PixelIs(img, 50, 30, 0xFF256D80));
    EXPECT_TRUE(PixelIs(img, 50, 0, 0xFFFFFFFF));
    EXPECT_TRUE(PixelIs(img, 50, 1, 0xFFFFFFFF));
    EXPECT_TRUE(PixelIs(img, 0, 30, 0xFFFFFFFF));
    EXPECT_TRUE(PixelIs(img, 50, 3, 0xFF256D80));

    panel.SetStroke(QPen(Qt::NoPen));
    panel.SetFillColor(QColor(0, 0, 0, 150));
    panel.SetXRadius(0);
    const QImage flat = Render(panel);
    EXPECT_EQ(panel.ShapeRect(), QRectF(0, 0, 100, 60));
    for (QPoint pt : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 59), QPoint(99, 59), QPoint(50, 30)})
        EXPECT_TRUE(PixelIs(flat, pt.x(), pt.y(), qRgba(0, 0, 0, 150), 2)) << pt.x() << "," << pt.y();
}

TEST(AdvPanelTest, PartialSidesStrokeOnlyThoseSidesAndFillToTheEdge)
{
    TAdvPanel panel;
    panel.resize(40, 20);
    panel.SetFillColor(QColor(14, 63, 92));
    panel.SetStroke(QPen(QColor(197, 218, 244), 4));
    panel.SetSides(sdBottom);
    const QImage img = Render(panel);
    EXPECT_TRUE(PixelIs(img, 20, 0, 0xFF0E3F5C)) << "no stroke on top: the fill reaches the edge";
    EXPECT_TRUE(PixelIs(img, 0, 10, 0xFF0E3F5C));
    EXPECT_TRUE(PixelIs(img, 39, 10, 0xFF0E3F5C));
    EXPECT_TRUE(PixelIs(img, 20, 19, 0xFFC5DAF4));
    EXPECT_TRUE(PixelIs(img, 20, 16, 0xFFC5DAF4));
    EXPECT_TRUE(PixelIs(img, 20, 14, 0xFF0E3F5C));
}

TEST(AdvPanelTest, ABitmapFillIsTiledFromTheTopLeftCorner)
{
    QImage tile = Canvas(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            tile.setPixel(x, y, x < 5 ? (y < 5 ? Red : Green) : (y < 5 ? Blue : Yellow));
    TAdvPanel panel;
    panel.resize(37, 26);
    panel.SetStroke(QPen(Qt::NoPen));
    panel.SetFill(QBrush(tile));
    const QImage img = Render(panel);
    struct Probe {
        int x, y;
        QRgb color;
    } probes[] = {{1, 1, Red}, {7, 2, Blue}, {12, 7, Green}, {18, 18, Yellow}, {31, 21, Red}, {36, 25, Yellow},
                  {33, 2, Red}, {36, 3, Blue}};
    for (const Probe& p : probes)
        EXPECT_TRUE(PixelIs(img, p.x, p.y, p.color)) << p.x << "," << p.y;
    EXPECT_FALSE(panel.Preparing());
}

TEST(AdvPanelTest, AnOnPaintHandlerReplacesThePanelsPainting)
{
    TAdvPanel panel;
    panel.resize(30, 20);
    panel.SetFillColor(Qt::red);
    QRectF given;
    int calls = 0;
    panel.OnPaint = [&](TObject* sender, QPainter& canvas, const QRectF& rect) {
        EXPECT_EQ(sender, &panel);
        given = rect;
        ++calls;
        canvas.fillRect(QRectF(0, 0, 5, 5), Qt::blue);
    };
    const QImage img = Render(panel);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(given, QRectF(0, 0, 30, 20));
    EXPECT_TRUE(PixelIs(img, 2, 2, Blue));
    EXPECT_EQ(qAlpha(img.pixel(15, 10)), 0) << "neither fill nor stroke";
    EXPECT_EQ(qAlpha(img.pixel(29, 19)), 0);
}

TEST(AdvPanelTest, OpacityFadesThePanelWithItsChildren)
{
    QWidget host;
    host.resize(40, 40);
    auto* panel = new TAdvPanel(&host);
    panel->setGeometry(0, 0, 40, 40);
    panel->SetStroke(QPen(Qt::NoPen));
    panel->SetFillColor(Qt::red);
    auto* child = new TAdvPanel(panel);
    child->setGeometry(20, 20, 20, 20);
    child->SetStroke(QPen(Qt::NoPen));
    child->SetFillColor(Qt::blue);
    panel->SetOpacity(0.5f);
    const QImage img = Render(host);
    EXPECT_TRUE(PixelIs(img, 5, 5, qRgba(255, 0, 0, 128), 4));
    EXPECT_TRUE(PixelIs(img, 30, 30, qRgba(0, 0, 255, 128), 4));
    panel->SetOpacity(1);
    EXPECT_EQ(panel->graphicsEffect(), nullptr);
    const QImage opaque = Render(host);
    EXPECT_TRUE(PixelIs(opaque, 30, 30, Blue));
    panel->SetOpacity(-3);
    EXPECT_FLOAT_EQ(panel->Opacity(), 0);
}

namespace {

class PressCounter : public QWidget {
public:
    int Presses = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        ++Presses;
        e->accept();
    }
};

} // namespace

TEST(AdvPanelTest, APanelTakesThePressesThatLandOnItUnlessHitTestIsOff)
{
    PressCounter parent;
    parent.resize(50, 50);
    auto* panel = new TAdvPanel(&parent);
    panel->setGeometry(0, 0, 50, 50);
    SendMouse(*panel, QEvent::MouseButtonPress, QPointF(10, 10));
    EXPECT_EQ(parent.Presses, 0);
    panel->SetHitTest(false);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
    SendMouse(*panel, QEvent::MouseButtonPress, QPointF(10, 10));
    EXPECT_EQ(parent.Presses, 1);
}

// ---- TDexButton -------------------------------------------------------------------------------

namespace {

std::unique_ptr<TDEXBitmap> StripGlyph(int n, int cw, int ch)
{
    auto bm = std::make_unique<TDEXBitmap>();
    bm->SetDEX(DibOf(StripImage(n, cw, ch)));
    return bm;
}

// Every fully opaque pixel of the picture, by colour.
std::map<QRgb, int> OpaqueColors(const QImage& img)
{
    std::map<QRgb, int> colors;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) == 255)
                ++colors[Color(img, x, y)];
    return colors;
}

int RowsWithInk(const QImage& img)
{
    int rows = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 128) {
                ++rows;
                break;
            }
    return rows;
}

} // namespace

TEST(DexButtonTest, ANewButtonHasItsDefaultSettings)
{
    TDexButton b;
    EXPECT_EQ(b.size(), QSize(64, 25));
    EXPECT_EQ(b.sizeHint(), QSize(64, 25));
    EXPECT_FLOAT_EQ(b.GlyphScale(), 1);
    EXPECT_FLOAT_EQ(b.ContentScale(), 2);
    EXPECT_EQ(b.OutlineWidth(), 1);
    EXPECT_FALSE(b.Fill());
    EXPECT_TRUE(b.Outline());
    EXPECT_FALSE(b.CircleShape());
    EXPECT_EQ(b.GlyphCount(), 1);
    EXPECT_EQ(b.GlyphMargin(), 4);
    EXPECT_EQ(b.GlyphLayout(), TPicButtonLayout::blTwoPic);
    EXPECT_EQ(b.Alignment(), TButtonTextAlign::baCenter);
    EXPECT_TRUE(b.AlphaSensitive());
    EXPECT_EQ(b.SensitiveRegion(), QRect());
    EXPECT_FLOAT_EQ(b.TextOpacity(), 1);
    EXPECT_FLOAT_EQ(b.DisabledOpacity(), 1);
    EXPECT_FLOAT_EQ(b.FontSize(), 12);
    EXPECT_TRUE(b.text().isEmpty());
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(b.Corners(), AllCorners);
    EXPECT_EQ(b.CornerType(), TCornerType::Round);
    EXPECT_EQ(b.Image(), nullptr);
    EXPECT_TRUE(b.Glyph()->Empty());
    const TDexButtonColorSettings& c = *b.Colors();
    const std::pair<TColor, TColor> colors[] = {
        {c.BackColor(), 0xFFFFFF}, {c.OutlineColor(), 0},      {c.HighlightColor(), 0xC00000},
        {c.HighOutlineColor(), 0xC00000}, {c.TextNormal(), 0}, {c.TextPressed(), 0xFFFFFF},
        {c.TextHot(), 0xE00000},   {c.TextDisabled(), 12632256}};
    for (const auto& [got, want] : colors)
        EXPECT_EQ(got, want);
}

TEST(DexButtonTest, SettingsAreClampedToTheirRanges)
{
    TDexButton b;
    struct Case {
        int outline, outlineGot;
        float scale, scaleGot;
        int margin, marginGot;
    } cases[] = {{0, 1, 0.5f, 1, -3, 0}, {9, 6, 7, 5, 0, 0}, {3, 3, 2.5f, 2.5f, 6, 6}};
    for (const Case& c : cases) {
        b.SetOutlineWidth(c.outline);
        b.SetGlyphScale(c.scale);
        b.SetGlyphMargin(c.margin);
        EXPECT_EQ(b.OutlineWidth(), c.outlineGot);
        EXPECT_FLOAT_EQ(b.GlyphScale(), c.scaleGot);
        EXPECT_FLOAT_EQ(b.Glyph()->Scale(), c.scaleGot) << "the glyph takes the scale";
        EXPECT_EQ(b.GlyphMargin(), c.marginGot);
    }
}

TEST(DexButtonTest, EachStateShowsItsGlyphFrame)
{
    // Rows: glyph count; columns: normal, pressed, disabled, hot.
    const int table[][5] = {{1, 0, 0, 0, 0}, {2, 0, 1, 1, 0}, {3, 0, 1, 2, 0}, {4, 0, 1, 2, 3}, {6, 0, 1, 2, 3}};
    for (const auto& row : table)
        for (uint8_t s = 0; s < 4; ++s)
            EXPECT_EQ(TDexButton::GlyphFrameOfState(s, row[0]), row[1 + s]) << row[0] << " glyphs, state " << int(s);
}

TEST(DexButtonTest, AOneGlyphButtonDimsItsGlyphWhenPressedOrDisabled)
{
    TDexButton b;
    const auto glyph = StripGlyph(1, 20, 20);
    b.SetGlyph(glyph.get());
    EXPECT_EQ(b.size(), QSize(20, 20)) << "a glyph-only button takes the glyph's size";
    EXPECT_TRUE(PixelIs(Render(b), 10, 10, Red));
    Enter(b);
    EXPECT_EQ(b.State(), dbsHot);
    EXPECT_TRUE(PixelIs(Render(b), 10, 10, Red));
    Leave(b);
    b.SetIsPressed(true);
    EXPECT_EQ(b.State(), dbsPressed);
    EXPECT_TRUE(PixelIs(Render(b), 10, 10, qRgba(255, 0, 0, 153), 3));
    b.SetIsPressed(false);
    b.setEnabled(false);
    EXPECT_EQ(b.State(), dbsDisabled);
    EXPECT_TRUE(PixelIs(Render(b), 10, 10, qRgba(255, 0, 0, 153), 3));
    b.SetOpacity(0.5f);
    EXPECT_TRUE(PixelIs(Render(b), 10, 10, qRgba(255, 0, 0, 77), 3)) << "times the control's opacity";
    EXPECT_FALSE(b.HasStatePictures()) << "a bare glyph needs no state pictures";
}

TEST(DexButtonTest, MultiFrameGlyphsFollowTheState)
{
    TDexButton sheetButton;
    TDEXBitmap sheet;
    sheet.SetDEX(ThreeFrameSheet());
    sheetButton.SetGlyph(&sheet);
    EXPECT_EQ(sheetButton.GlyphCount(), 3) << "a frame list counts its frames";
    sheetButton.SetGlyphCount(7);
    EXPECT_EQ(sheetButton.GlyphCount(), 3);
    EXPECT_EQ(sheetButton.size(), QSize(20, 20));

    TDexButton stripButton;
    const auto strip = StripGlyph(2, 20, 20);
    stripButton.SetGlyph(strip.get());
    stripButton.SetGlyphCount(2);
    EXPECT_EQ(stripButton.GlyphCount(), 2) << "a strip keeps the cell count it is given";
    EXPECT_EQ(stripButton.size(), QSize(20, 20));

    struct Case {
        TDexButton* button;
        const char* state;
        QRgb atCentre;
        QRgb atCorner; // 0: transparent
    } cases[] = {
        {&sheetButton, "normal", Red, Red},     {&sheetButton, "hot", Red, Red},
        {&sheetButton, "pressed", Green, 0},    {&sheetButton, "disabled", Blue, Blue},
        {&stripButton, "normal", Red, Red},     {&stripButton, "hot", Red, Red},
        {&stripButton, "pressed", Green, Green}, {&stripButton, "disabled", Green, Green},
    };
    for (const Case& c : cases) {
        TDexButton& b = *c.button;
        const std::string state = c.state;
        b.setEnabled(state != "disabled");
        b.SetIsPressed(state == "pressed");
        if (state == "hot")
            Enter(b);
        else
            Leave(b);
        const QImage img = Render(b);
        EXPECT_TRUE(PixelIs(img, 10, 10, c.atCentre)) << c.state;
        if (c.atCorner)
            EXPECT_TRUE(PixelIs(img, 2, 2, c.atCorner)) << c.state;
        else
            EXPECT_EQ(qAlpha(img.pixel(2, 2)), 0) << c.state;
    }
}

TEST(DexButtonTest, ALinkedImageLendsItsFramesAndIsForgottenWhenDestroyed)
{
    auto owner = std::make_unique<QObject>();
    auto* image = new TDEXImage(owner.get());
    image->AssignDib(DibOf(StripImage(3, 16, 16)).get());
    image->SetCount(3);
    image->SetScale(2);

    TDexButton b;
    b.SetImage(image);
    EXPECT_EQ(b.Image(), image);
    EXPECT_EQ(b.GlyphCount(), 3);
    EXPECT_FLOAT_EQ(b.GlyphScale(), 2);
    EXPECT_EQ(b.size(), QSize(8, 8));
    EXPECT_TRUE(PixelIs(Render(b), 4, 4, Red));
    b.SetIsPressed(true);
    EXPECT_TRUE(PixelIs(Render(b), 4, 4, Green));
    b.SetIsPressed(false);

    // A change of the image reaches the button.
    image->AssignDib(DibOf(StripImage(3, 32, 32)).get());
    EXPECT_EQ(b.size(), QSize(16, 16));
    EXPECT_TRUE(PixelIs(Render(b), 12, 12, Red));

    owner.reset();
    EXPECT_EQ(b.Image(), nullptr);
    const QImage img = Render(b);
    EXPECT_EQ(qAlpha(img.pixel(4, 4)), 0);
}

TEST(DexButtonTest, UnlinkingAnImageStopsItsMessages)
{
    TDEXImage image;
    image.AssignDib(DibOf(StripImage(1, 10, 10)).get());
    TDexButton b;
    b.SetImage(&image);
    EXPECT_EQ(b.size(), QSize(10, 10));
    b.SetImage(nullptr);
    b.resize(30, 30);
    image.AssignDib(DibOf(StripImage(1, 20, 20)).get());
    EXPECT_EQ(b.size(), QSize(30, 30));
}

TEST(DexButtonTest, StatePicturesAreCachedAtTheContentScaleUntilARefresh)
{
    TDexButton b;
    b.setText(QStringLiteral("Chơi"));
    EXPECT_FALSE(b.HasStatePictures());
    Render(b);
    ASSERT_TRUE(b.HasStatePictures());
    for (uint8_t s = 0; s < 4; ++s)
        EXPECT_EQ(b.StatePicture(s).size(), QSize(128, 50)) << int(s);
    const QImage before = b.StatePicture(dbsNormal);

    b.SetFill(true);
    EXPECT_FALSE(b.HasStatePictures());
    Render(b);
    EXPECT_NE(b.StatePicture(dbsNormal), before);

    const QImage withFill = b.StatePicture(dbsNormal);
    b.setText(QStringLiteral("Thôi"));
    Render(b);
    EXPECT_NE(b.StatePicture(dbsNormal), withFill) << "a new text rebuilds the pictures";

    b.Colors()->SetBackColor(0x123456);
    EXPECT_FALSE(b.HasStatePictures());
    Render(b);
    b.resize(80, 30);
    Render(b);
    EXPECT_EQ(b.StatePicture(dbsHot).size(), QSize(160, 60));
    b.SetContentScale(1);
    Render(b);
    EXPECT_EQ(b.StatePicture(dbsHot).size(), QSize(80, 30));
}

TEST(DexButtonTest, TheBackgroundUsesTheStatesColours)
{
    TDexButton b;
    b.SetGlyphLayout(TPicButtonLayout::blLeft); // pictures without any text or glyph
    TDexButtonColorSettings colors;
    colors.SetBackColor(0x00FF00);        // green
    colors.SetOutlineColor(0xFF0000);     // blue
    colors.SetHighlightColor(0x0000FF);   // red
    colors.SetHighOutlineColor(0xFFFF00); // cyan
    b.SetColors(colors);
    EXPECT_NE(b.Colors(), &colors);
    EXPECT_EQ(b.Colors()->HighOutlineColor(), 0xFFFF00u);
    b.SetOutlineWidth(3);
    Render(b);
    struct Case {
        uint8_t state;
        QRgb edge, inside; // inside 0: transparent
    } unfilled[] = {{dbsNormal, Blue, 0}, {dbsDisabled, Blue, 0}, {dbsPressed, Cyan, Red}, {dbsHot, Cyan, Red}};
    for (const Case& c : unfilled) {
        const QImage& img = b.StatePicture(c.state);
        EXPECT_TRUE(PixelIs(img, 64, 1, c.edge)) << int(c.state);
        EXPECT_TRUE(PixelIs(img, 1, 25, c.edge)) << int(c.state);
        if (c.inside)
            EXPECT_TRUE(PixelIs(img, 64, 25, c.inside)) << int(c.state);
        else
            EXPECT_EQ(qAlpha(img.pixel(64, 25)), 0) << int(c.state);
    }
    b.SetFill(true);
    Render(b);
    EXPECT_TRUE(PixelIs(b.StatePicture(dbsNormal), 64, 25, Green));
    EXPECT_TRUE(PixelIs(b.StatePicture(dbsDisabled), 64, 25, Green));
    b.SetOutline(false);
    Render(b);
    EXPECT_TRUE(PixelIs(b.StatePicture(dbsNormal), 64, 1, Green));

    b.SetCircleShape(true);
    EXPECT_EQ(b.size(), QSize(25, 25)) << "a circle button is square";
    Render(b);
    const QImage& circle = b.StatePicture(dbsPressed);
    EXPECT_EQ(qAlpha(circle.pixel(2, 2)), 0);
    EXPECT_TRUE(PixelIs(circle, 25, 25, Red));
    EXPECT_TRUE(PixelIs(circle, 25, 2, Red));
}

TEST(DexButtonTest, RoundedCornersLeaveThePictureCornersClear)
{
    TDexButton b;
    b.SetGlyphLayout(TPicButtonLayout::blLeft);
    b.SetFill(true);
    b.SetXRadius(8);
    b.SetYRadius(8);
    Render(b);
    const QImage& img = b.StatePicture(dbsNormal);
    EXPECT_EQ(qAlpha(img.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(img.pixel(126, 48)), 0);
    EXPECT_TRUE(PixelIs(img, 64, 25, 0xFFFFFFFF));
    b.SetCorners(crTopRight);
    Render(b);
    EXPECT_TRUE(PixelIs(b.StatePicture(dbsNormal), 1, 1, 0xFF000000)) << "the outline runs through a square corner";
    b.SetXRadius(8.00001f);
    EXPECT_TRUE(b.HasStatePictures()) << "a radius change below 0.0001 is no change";
}

TEST(DexButtonTest, TheTextTakesTheStatesColour)
{
    TDexButton b;
    b.setText(QStringLiteral("HHHH"));
    b.SetOutline(false);
    TDexButtonColorSettings colors;
    colors.SetTextNormal(0x0000FF);   // red
    colors.SetTextPressed(0x00FF00);  // green
    colors.SetTextHot(0xFF0000);      // blue
    colors.SetTextDisabled(0x00FFFF); // yellow
    colors.SetHighlightColor(0xFFFFFF);
    colors.SetHighOutlineColor(0xFFFFFF);
    b.SetColors(colors);
    Render(b);
    const std::pair<uint8_t, QRgb> cases[] = {{dbsNormal, Red}, {dbsPressed, Green}, {dbsHot, Blue}, {dbsDisabled, Yellow}};
    for (const auto& [state, ink] : cases) {
        const std::map<QRgb, int> seen = OpaqueColors(b.StatePicture(state));
        EXPECT_GT(seen.count(ink) ? seen.at(ink) : 0, 20) << int(state);
        for (const auto& [other, otherInk] : cases)
            if (otherInk != ink) {
                EXPECT_EQ(seen.count(otherInk), 0u) << int(state) << " shows the ink of " << int(other);
            }
    }
}

TEST(DexButtonTest, TheGlyphSitsWhereItsLayoutPutsIt)
{
    QImage glyphImage = Canvas(10, 10);
    glyphImage.fill(Magenta);
    TDEXBitmap glyph;
    glyph.SetDEX(DibOf(glyphImage));
    struct Case {
        TPicButtonLayout layout;
        bool text, pressed;
        QPoint topLeft; // device pixels of the state picture (content scale 2)
    } cases[] = {
        {TPicButtonLayout::blLeft, true, false, {12, 15}},   // (4 + 2, (25 - 10) / 2)
        {TPicButtonLayout::blLeft, true, true, {16, 19}},    // pressed, one glyph: shifted twice
        {TPicButtonLayout::blRight, true, false, {96, 15}},  // 64 - 10 - 2 - 4
        {TPicButtonLayout::blTop, true, false, {54, 12}},    // ((64 - 10) / 2, 4 + 2)
        {TPicButtonLayout::blBottom, true, false, {54, 18}}, // 25 - 10 - 2 - 4
        {TPicButtonLayout::blLeft, false, false, {54, 15}},  // no text: centred
        {TPicButtonLayout::blLeft, false, true, {56, 17}},
    };
    for (const Case& c : cases) {
        TDexButton b;
        b.SetGlyphLayout(c.layout);
        b.SetGlyph(&glyph);
        b.setText(c.text ? QStringLiteral(".") : QString());
        b.SetOutline(false);
        b.Colors()->SetHighlightColor(0xFFFFFF);
        b.SetIsPressed(c.pressed);
        Render(b);
        const QImage& img = b.StatePicture(c.pressed ? dbsPressed : dbsNormal);
        const QPoint& p = c.topLeft;
        EXPECT_TRUE(PixelIs(img, p.x() + 1, p.y() + 1, Magenta)) << int(c.layout) << c.text << c.pressed;
        EXPECT_TRUE(PixelIs(img, p.x() + 18, p.y() + 18, Magenta)) << int(c.layout) << c.text << c.pressed;
        EXPECT_FALSE(Near(Color(img, p.x() - 2, p.y() + 5), Magenta)) << int(c.layout) << c.text << c.pressed;
        EXPECT_FALSE(Near(Color(img, p.x() + 5, p.y() + 22), Magenta)) << int(c.layout) << c.text << c.pressed;
    }
}

TEST(DexButtonTest, AnOwnerDrawHandlerPaintsEveryStatePicture)
{
    TDexButton b;
    b.setText(QStringLiteral("x"));
    std::vector<int> states;
    b.OnDrawItem = [&](TObject* sender, QPainter& canvas, uint8_t state) {
        EXPECT_EQ(sender, &b);
        states.push_back(state);
        canvas.fillRect(QRect(0, 0, 4, 4), Qt::red);
    };
    Render(b);
    EXPECT_TRUE(states.empty()) << "only with OwnerDraw on";
    b.SetOwnerDraw(true);
    Render(b);
    EXPECT_EQ(states, (std::vector<int>{dbsNormal, dbsPressed, dbsHot, dbsDisabled}));
    EXPECT_TRUE(PixelIs(b.StatePicture(dbsHot), 1, 1, Red));
    EXPECT_EQ(qAlpha(b.StatePicture(dbsHot).pixel(60, 20)), 0);
}

TEST(DexButtonTest, AnOnPaintingHandlerReplacesAllPainting)
{
    TDexButton b;
    b.setText(QStringLiteral("x"));
    QRectF given;
    b.OnPainting = [&](TObject*, QPainter& canvas, const QRectF& rect) {
        given = rect;
        canvas.fillRect(QRect(0, 0, 3, 3), Qt::blue);
    };
    const QImage img = Render(b);
    EXPECT_EQ(given, QRectF(0, 0, 64, 25));
    EXPECT_FALSE(b.HasStatePictures());
    EXPECT_TRUE(PixelIs(img, 1, 1, Blue));
    EXPECT_EQ(qAlpha(img.pixel(30, 12)), 0);
}

TEST(DexButtonTest, PressAndReleaseReportInOrderAndClickInside)
{
    TDexButton b;
    std::vector<std::string> events;
    b.OnMouseDown = [&](TObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers, float x, float y) {
        EXPECT_EQ(sender, &b);
        events.push_back("down " + std::to_string(int(button)) + " " + std::to_string(int(x)) + "," +
                         std::to_string(int(y)));
    };
    b.OnMouseUp = [&](TObject*, Qt::MouseButton, Qt::KeyboardModifiers, float, float) { events.push_back("up"); };
    b.OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, &b);
        events.push_back("click");
    };
    SendMouse(b, QEvent::MouseButtonPress, QPointF(5, 6));
    EXPECT_TRUE(b.IsTouchedDown());
    EXPECT_TRUE(b.IsPressed());
    EXPECT_EQ(b.State(), dbsPressed);
    SendMouse(b, QEvent::MouseButtonRelease, QPointF(5, 6));
    EXPECT_FALSE(b.IsTouchedDown());
    EXPECT_FALSE(b.IsPressed());
    EXPECT_EQ(events, (std::vector<std::string>{"down 1 5,6", "up", "click"}));

    events.clear();
    SendMouse(b, QEvent::MouseButtonPress, QPointF(5, 6));
    SendMouse(b, QEvent::MouseButtonRelease, QPointF(200, 6));
    EXPECT_EQ(events, (std::vector<std::string>{"down 1 5,6", "up"})) << "a release outside is no click";

    events.clear();
    SendMouse(b, QEvent::MouseButtonPress, QPointF(5, 6), Qt::RightButton);
    EXPECT_FALSE(b.IsTouchedDown());
    SendMouse(b, QEvent::MouseButtonRelease, QPointF(5, 6), Qt::RightButton);
    EXPECT_EQ(events, (std::vector<std::string>{"down 2 5,6", "up"}));
}

TEST(DexButtonTest, AButtonThatStaysPressedLatchesUntilReleasedInCode)
{
    TDexButton b;
    b.SetStaysPressed(true);
    int downs = 0, clicks = 0;
    b.OnMouseDown = [&](TObject*, Qt::MouseButton, Qt::KeyboardModifiers, float, float) { ++downs; };
    b.OnClick = [&](TObject*) { ++clicks; };
    SendMouse(b, QEvent::MouseButtonPress, QPointF(5, 5));
    SendMouse(b, QEvent::MouseButtonRelease, QPointF(5, 5));
    EXPECT_TRUE(b.IsPressed());
    EXPECT_EQ(clicks, 1);
    SendMouse(b, QEvent::MouseButtonPress, QPointF(5, 5));
    SendMouse(b, QEvent::MouseButtonRelease, QPointF(5, 5));
    EXPECT_EQ(downs, 1) << "a pressed button takes no second press";
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(b.IsPressed());
    b.SetIsPressed(false);
    EXPECT_FALSE(b.IsPressed());
    SendMouse(b, QEvent::MouseButtonPress, QPointF(5, 5));
    EXPECT_EQ(downs, 2);
}

TEST(DexButtonTest, ReleasingResourcesClearsTheGlyphButKeepsTheButtonWorking)
{
    TDexButton b;
    const auto glyph = StripGlyph(1, 12, 12);
    b.SetGlyph(glyph.get());
    EXPECT_EQ(b.size(), QSize(12, 12));
    b.ReleaseResources();
    EXPECT_TRUE(b.Glyph()->Empty());
    EXPECT_FALSE(b.HasStatePictures());
    EXPECT_EQ(qAlpha(Render(b).pixel(6, 6)), 0);
    const auto bigger = StripGlyph(1, 16, 16);
    b.SetGlyph(bigger.get());
    EXPECT_EQ(b.size(), QSize(16, 16));
}

TEST(DexButtonTest, UseDibFontWithoutABitmapFontDrawsPointSizedText)
{
    auto inkRows = [](bool useDibFont) {
        TDexButton b;
        b.resize(120, 60);
        b.SetOutline(false);
        b.setText(QStringLiteral("Hy"));
        b.SetUseDibFont(useDibFont);
        Render(b);
        return RowsWithInk(b.StatePicture(dbsNormal));
    };
    const int plain = inkRows(false), pointSized = inkRows(true);
    EXPECT_GT(plain, 10);
    EXPECT_GT(pointSized, plain + plain / 6);
}

TEST(DexButtonTest, TheFinalPaintShowsTheStatePicture)
{
    TDexButton b;
    b.SetGlyphLayout(TPicButtonLayout::blLeft);
    b.SetFill(true);
    b.SetOutline(false);
    b.Colors()->SetBackColor(0x00FF00);
    EXPECT_TRUE(PixelIs(Render(b), 32, 12, Green));
    b.SetOpacity(0.5f);
    EXPECT_TRUE(PixelIs(Render(b), 32, 12, qRgba(0, 255, 0, 128), 3));
    b.SetOpacity(1);
    b.setEnabled(false);
    b.SetDisabledOpacity(0.25f);
    EXPECT_TRUE(PixelIs(Render(b), 32, 12, Green)) << "the disabled picture exists, so no fall-back";
}
