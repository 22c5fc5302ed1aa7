// DEX images and sprite frame lists: stored bytes, round trips, old-format fixtures and damaged data.
#include "core/XQDibObj.h"
#include "core/GeneralTypes.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include <random>

using namespace pimoli;

namespace {

// Gradient with a few shapes; Translucent adds a transparent corner and a soft disc.
QImage MakePicture(int w, int h, bool Translucent)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The last column and row reach 255 (width 48: x = 47 gives 47 * 255 / 47 = 255). The
            // max(1, ...) keeps a picture one pixel wide or high from dividing by zero.
            const int r = x * 255 / std::max(1, w - 1), g = y * 255 / std::max(1, h - 1);
            const int b = ((x / 8 + y / 8) % 2) ? 200 : 60;
            int a = 255;
            if (Translucent) {
                const int dx = x - w / 2, dy = y - h / 2;
                // The disc has a radius of a quarter of the width. At width 48, r2 is 144, so
                // alpha runs from 64 in the centre to 64 + 191 * 143 / 144 = 253 at the rim and
                // jumps to 255 outside it.
                const int d2 = dx * dx + dy * dy, r2 = (w * w) / 16;
                if (d2 < r2)
                    a = 64 + 191 * d2 / r2;
                // Set after the disc, so full transparency wins if the two areas overlap.
                if (x < w / 4 && y < h / 4)
                    a = 0;
            }
            // For this format setPixel stores the value as given and pixel() returns it as stored.
            // The colour must therefore be premultiplied here, and the comparisons further down
            // work on premultiplied values.
            img.setPixel(x, y, qPremultiply(qRgba(r, g, b, a)));
        }
    return img;
}

// Gives the object a heap copy of its own, so the caller's picture stays available as the
// reference to compare against.
std::unique_ptr<TDibObject> MakeDib(const QImage& img, bool UseAlpha)
{
    auto dib = std::make_unique<TDibObject>(UseAlpha);
    dib->AssignBitmap(new QImage(img), true);
    return dib;
}

// Copies the bytes out because stored fields need not be aligned; the image size, for example,
// sits at offset 14. There is no range check, so the caller must know that at + 4 lies within the
// array.
uint32_t U32(const QByteArray& b, int at)
{
    uint32_t v;
    std::memcpy(&v, b.constData() + at, 4);
    return qFromLittleEndian(v);
}
uint16_t U16(const QByteArray& b, int at)
{
    uint16_t v;
    std::memcpy(&v, b.constData() + at, 2);
    return qFromLittleEndian(v);
}
// Overwrites four bytes in place and never grows the array. The non-const data() detaches a shared
// QByteArray, so damaging a copy leaves the valid original untouched for the next case.
void SetU32(QByteArray& b, int at, uint32_t v)
{
    v = qToLittleEndian(v);
    std::memcpy(b.data() + at, &v, 4);
}
void SetU16(QByteArray& b, int at, uint16_t v)
{
    v = qToLittleEndian(v);
    std::memcpy(b.data() + at, &v, 2);
}

// The largest difference over red, green, blue and alpha, so one bad channel cannot hide behind
// three good ones.
int MaxChannelDiff(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

// A device that can only be read front to back, to exercise the plain stream reader.
class TSequentialDevice : public QIODevice {
public:
    // Opens itself, so a test can hand the device to a reader straight away.
    explicit TSequentialDevice(QByteArray data) : FData(std::move(data)) { open(QIODevice::ReadOnly); }
    // With this, QIODevice refuses to seek and pos() stays 0. Tests therefore find out where a
    // reader stopped by reading what is left, not by asking for the position.
    bool isSequential() const override { return true; }
    // FPos counts bytes already pulled into QIODevice's own buffer, which the user of the device
    // may not have received yet. The base class's count adds those back.
    qint64 bytesAvailable() const override { return FData.size() - FPos + QIODevice::bytesAvailable(); }

protected:
    // Hands out at most what is left. At the end n is 0, so nothing is copied and FPos stays at
    // the size of the data, which keeps the subtraction from going negative.
    qint64 readData(char* data, qint64 maxlen) override
    {
        const qint64 n = std::min<qint64>(maxlen, FData.size() - FPos);
        if (n > 0)
            std::memcpy(data, FData.constData() + FPos, size_t(n));
        FPos += n;
        return n;
    }
    // Pure virtual in QIODevice, so it has to exist; -1 reports failure.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray FData;
    qint64 FPos = 0;
};

// One named and one unnamed frame, because a name changes the record's length. "walk_1" takes 34
// fixed bytes plus 7 UTF-16 units with the closing NUL, 48 in all; the unnamed record is 34 bytes.
// Tests that compute frame offsets or sizes depend on these values.
void AddTwoFrames(TDibObject& dib)
{
    dib.SetFrameDimension(32, 40);
    dib.AddFrameInfo(QPoint(1, 2), QPoint(3, 4), QSize(20, 30), QSize(32, 40), QStringLiteral("walk_1"));
    dib.AddFrameInfo(QPoint(21, 2), QPoint(0, 0), QSize(5, 6), QSize(32, 40), QString());
}

void ExpectSameFrames(const TDibObject& a, const TDibObject& b)
{
    // Ends the helper when the counts differ, since the loop below uses one index for both lists
    // and dereferences both items.
    ASSERT_EQ(a.FrameCount(), b.FrameCount());
    EXPECT_EQ(a.FrameWidth(), b.FrameWidth());
    EXPECT_EQ(a.FrameHeight(), b.FrameHeight());
    for (int i = 0; i < a.FrameCount(); ++i) {
        const TDexFrameItem* x = a.GetFrameInfo(i);
        const TDexFrameItem* y = b.GetFrameInfo(i);
        EXPECT_EQ(x->Position, y->Position);
        EXPECT_EQ(x->Offset, y->Offset);
        EXPECT_EQ(x->Size, y->Size);
        EXPECT_EQ(x->OriginSize, y->OriginSize);
        EXPECT_EQ(x->flipOffset, y->flipOffset);
        EXPECT_EQ(x->Name, y->Name);
    }
}

} // namespace

// ---- current format ---------------------------------------------------------------------------

TEST(XQDibObjDex, RoundTripsOverDepthFramesAndAlpha)
{
    // Quality below 100 stores a JPEG with a separate alpha plane, 100 and above a PNG; 250 checks
    // that values past 100 are taken as PNG too. useAlpha decides only whether the object exposes
    // a plane, so the rows with false still expect transparency in the file and in the picture.
    struct Case { uint16_t quality; bool frames; bool translucent; bool useAlpha; };
    const Case cases[] = {
        {80, false, false, true},  {80, false, true, true},  {80, true, false, true},  {80, true, true, true},
        {100, false, false, true}, {100, false, true, true}, {100, true, false, true}, {100, true, true, true},
        {80, true, true, false},   {100, true, true, false}, {250, false, true, true},
    };
    const QImage pictures[2] = {MakePicture(48, 40, false), MakePicture(48, 40, true)};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "quality " << c.quality << " frames " << c.frames << " translucent "
                                        << c.translucent << " useAlpha " << c.useAlpha);
        const QImage& src = pictures[c.translucent];
        auto dib = MakeDib(src, c.useAlpha);
        if (c.frames)
            AddTwoFrames(*dib);
        const bool jpeg = c.quality < 100;

        const QByteArray bytes = dib->SaveDexToBytes(c.quality);
        // The fixed header is 24 bytes long. Stopping here keeps the field reads below inside the
        // array.
        ASSERT_GE(bytes.size(), 24);
        // Header exactly as stored: magic, reserved, version 3.0, sizes, depth, header size, flag.
        EXPECT_EQ(U32(bytes, 0), 0x0000DE0Au);
        // The major version is in the high 16 bits and the minor in the low ones, as in 0x00020001
        // for 2.1 in the old-format tests.
        EXPECT_EQ(U32(bytes, 4), 0x00030000u);
        EXPECT_EQ(U32(bytes, 8), uint32_t(bytes.size()));
        EXPECT_EQ(U16(bytes, 12), jpeg ? 24 : 32);
        const uint32_t imageSize = U32(bytes, 14), alphaSize = U32(bytes, 18);
        EXPECT_GT(imageSize, 0u);
        // JPEG cannot carry alpha, so a translucent picture needs a plane beside it, while PNG
        // holds its own. The expectation leaves useAlpha out: the plane is written even by an
        // object that does not expose one.
        EXPECT_EQ(alphaSize != 0, jpeg && c.translucent);
        EXPECT_EQ(uint8_t(bytes[22]), 24);
        EXPECT_EQ(uint8_t(bytes[23]), c.frames ? 1 : 0);
        const QByteArray pic = bytes.mid(24, imageSize);
        EXPECT_TRUE(jpeg ? pic.startsWith("\xFF\xD8") : pic.startsWith("\x89PNG"));
        // What remains after header, picture and plane must be the frame list: 20 bytes of list
        // header plus records of 48 and 34, so 102, or nothing without frames.
        const int frameBytes = int(bytes.size()) - 24 - int(imageSize) - int(alphaSize);
        EXPECT_EQ(frameBytes, c.frames ? 20 + (36 + 12) + 34 : 0);
        if (c.frames) {
            EXPECT_EQ(U32(bytes, 24 + int(imageSize + alphaSize)), 0x00DEFDEFu);
        }

        // Every writer produces the same bytes, and GetDEXSize predicts them.
        EXPECT_EQ(dib->GetDEXSize(c.quality), uint32_t(bytes.size()));
        QByteArray viaStream;
        QBuffer out(&viaStream);
        out.open(QIODevice::WriteOnly);
        EXPECT_EQ(dib->SaveDibExToStream(out, c.quality), uint32_t(bytes.size()));
        EXPECT_EQ(viaStream, bytes);
        std::vector<uint8_t> raw(bytes.size());
        // A buffer of exactly the needed size is enough; one byte less, two lines down, must give
        // 0.
        EXPECT_EQ(dib->SaveDexToBuffer(raw.data(), raw.size(), c.quality), uint32_t(bytes.size()));
        EXPECT_EQ(std::memcmp(raw.data(), bytes.constData(), raw.size()), 0);
        EXPECT_EQ(dib->SaveDexToBuffer(raw.data(), raw.size() - 1, c.quality), 0u); // too small

        // Read back from memory (with trailing bytes), a memory stream and a sequential device.
        QByteArray padded = bytes + QByteArray("tail");
        TDibObject fromMem(c.useAlpha), fromBuf(c.useAlpha), fromSeq(c.useAlpha);
        TByteReader r(padded);
        ASSERT_TRUE(fromMem.LoadFromBuffer(r));
        // The position after loading must be the end of the DEX data, not of the buffer, so that a
        // caller can read whatever follows. The added "tail" makes the two differ.
        EXPECT_EQ(r.Pos(), size_t(bytes.size()));
        QBuffer in(&padded);
        in.open(QIODevice::ReadOnly);
        ASSERT_TRUE(fromBuf.LoadFromStream(in));
        EXPECT_EQ(in.pos(), bytes.size());
        TSequentialDevice seq(padded);
        ASSERT_TRUE(fromSeq.LoadFromStream(seq));
        EXPECT_EQ(seq.read(4), QByteArray("tail"));

        for (const TDibObject* got : {&fromMem, &fromBuf, &fromSeq}) {
            ASSERT_EQ(got->Width(), src.width());
            ASSERT_EQ(got->Height(), src.height());
            ASSERT_EQ(got->Image()->format(), QImage::Format_ARGB32_Premultiplied);
            EXPECT_FALSE(got->IsOldFormat());
            // The transparent picture read with useAlpha false has no plane, although its pixels
            // are still expected to carry alpha in the loop below.
            EXPECT_EQ(got->HasAlphaChannel(), c.translucent && c.useAlpha);
            int worst = 0;
            double total = 0;
            for (int y = 0; y < src.height(); ++y)
                for (int x = 0; x < src.width(); ++x) {
                    // Both sides are premultiplied values, so a fully transparent pixel compares
                    // as 0 whatever colour it had before.
                    const QRgb want = src.pixel(x, y), have = got->Image()->pixel(x, y);
                    ASSERT_EQ(qAlpha(have), qAlpha(want)) << x << "," << y; // alpha is lossless
                    worst = std::max(worst, MaxChannelDiff(want, have));
                    total += std::abs(qRed(want) - qRed(have)) + std::abs(qGreen(want) - qGreen(have))
                        + std::abs(qBlue(want) - qBlue(have));
                    if (c.useAlpha)
                        ASSERT_EQ(got->AlphaAt(x, y), qAlpha(want));
                    else
                        ASSERT_EQ(got->AlphaAt(x, y), 255);
                }
            // JPEG: a small mean error over the colour channels; PNG: exact up to re-premultiplying.
            const double mean = total / (3.0 * src.width() * src.height());
            // The total covers 48 * 40 * 3 = 5760 channel values, so the JPEG limit of 10 allows a
            // summed difference just under 57600. A mean is used because single pixels at the
            // sharp edges of the blue squares may be far off.
            if (jpeg) {
                EXPECT_LT(mean, 10.0);
            } else {
                EXPECT_LE(worst, 1);
            }
            ExpectSameFrames(*dib, *got);
        }
        if (jpeg) {
            // Colours are the codec's own, each pixel given the plane's alpha and premultiplied.
            const QImage raw = QImage::fromData(pic);
            ASSERT_FALSE(raw.isNull());
            for (int y = 0; y < src.height(); ++y)
                for (int x = 0; x < src.width(); ++x) {
                    // This c is a colour and hides the test case of the same name for the rest of
                    // the inner loop.
                    const QRgb c = raw.pixel(x, y);
                    const QRgb want = qPremultiply(qRgba(qRed(c), qGreen(c), qBlue(c), qAlpha(src.pixel(x, y))));
                    ASSERT_EQ(fromMem.Image()->pixel(x, y), want) << x << "," << y;
                }
        }
    }
}

TEST(XQDibObjDex, OnePixelPictures)
{
    QImage opaque(1, 1, QImage::Format_ARGB32_Premultiplied);
    opaque.fill(qRgba(10, 200, 30, 255));
    auto dib = MakeDib(opaque, true);
    // Both forms come from one object, so the differences checked below are due to the quality
    // alone.
    const QByteArray jpeg = dib->SaveDexToBytes(80), png = dib->SaveDexToBytes(100);
    EXPECT_EQ(U16(jpeg, 12), 24);
    EXPECT_EQ(U32(jpeg, 18), 0u);
    EXPECT_EQ(U16(png, 12), 32);
    for (const QByteArray& b : {jpeg, png}) {
        TDibObject back(true);
        ASSERT_TRUE(back.LoadFromBytes(b));
        EXPECT_FALSE(back.HasAlphaChannel());
        EXPECT_EQ(back.Width(), 1);
    }

    // One transparent pixel among opaque ones: the plane has 0 there.
    QImage img(3, 2, QImage::Format_ARGB32_Premultiplied);
    img.fill(qRgba(200, 100, 50, 255));
    img.setPixel(1, 1, 0);
    // Saved by an object made without alpha use, yet the file must still contain the plane, as the
    // load through withPlane shows.
    const QByteArray b = MakeDib(img, false)->SaveDexToBytes(80);
    TDibObject withPlane(true), withoutPlane(false);
    ASSERT_TRUE(withPlane.LoadFromBytes(b));
    ASSERT_TRUE(withoutPlane.LoadFromBytes(b));
    ASSERT_TRUE(withPlane.HasAlphaChannel());
    // The plane holds one byte per pixel, top row first and without row padding, so the pixel at
    // (1, 1) of a 3 pixel wide picture is byte 4.
    EXPECT_EQ(withPlane.AlphaBuffer()[1 * 3 + 1], 0);
    EXPECT_EQ(withPlane.AlphaAt(1, 1), 0);
    EXPECT_FALSE(withoutPlane.HasAlphaChannel());
    EXPECT_EQ(qAlpha(withoutPlane.Image()->pixel(1, 1)), 0); // still transparent when drawn
    EXPECT_EQ(withoutPlane.AlphaAt(1, 1), 255);
}

TEST(XQDibObjDex, FilesAndEmptyObjects)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto dib = MakeDib(MakePicture(20, 10, true), true);
    AddTwoFrames(*dib);

    // SaveToFile: DEX names (any case) get the PNG form, others go through the codecs.
    const QString dexName = dir.filePath(QStringLiteral("pic.DEX"));
    QString pngName = dir.filePath(QStringLiteral("pic.png"));
    ASSERT_TRUE(dib->SaveToFile(dexName));
    ASSERT_TRUE(dib->SaveToFile(pngName));
    QFile f(dexName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Offset 12 is the stored depth; 32 marks the PNG form.
    EXPECT_EQ(U16(f.readAll(), 12), 32);

    auto fromDex = TDibObject::CreateFromFile(dexName, true);
    EXPECT_EQ(fromDex->Width(), 20);
    EXPECT_EQ(fromDex->FrameCount(), 2);
    auto fromPng = TDibObject::CreateFromFile(pngName, true);
    EXPECT_EQ(fromPng->Width(), 20);
    EXPECT_TRUE(fromPng->HasAlphaChannel());
    // A plain PNG keeps the picture and its alpha but has no place for the frame list, so the two
    // frames are gone.
    EXPECT_EQ(fromPng->FrameCount(), 0);

    const QString jpegDex = dir.filePath(QStringLiteral("q.zqi"));
    // Quality 70 gives the JPEG form. The DEX calls are named explicitly here, so the file
    // extension plays no part.
    ASSERT_TRUE(dib->SaveToDexFile(jpegDex, 70));
    TDibObject back(true);
    EXPECT_TRUE(back.LoadFromDEXFile(jpegDex));
    EXPECT_EQ(back.FrameCount(), 2);
    // replace() changes pngName itself, which is why that string is not const and why this is its
    // last use.
    EXPECT_TRUE(back.LoadFromFile(pngName.replace(QLatin1Char('/'), QLatin1Char('\\')))); // "\" accepted

    // An object without a picture has nothing to store: the size is 0, the bytes are empty and
    // saving reports failure.
    TDibObject empty(true);
    EXPECT_EQ(empty.GetDEXSize(100), 0u);
    EXPECT_TRUE(empty.SaveDexToBytes(80).isEmpty());
    EXPECT_FALSE(empty.SaveToDexFile(dir.filePath(QStringLiteral("e.dex")), 100));
    EXPECT_FALSE(empty.LoadFromDEXFile(dir.filePath(QStringLiteral("missing.dex"))));
    EXPECT_FALSE(empty.LoadFromFile(dir.filePath(QStringLiteral("missing.png"))));
    // The parent directory does not exist, and saving is expected to fail, not to create it.
    EXPECT_FALSE(dib->SaveToDexFile(dir.filePath(QStringLiteral("no/such/dir.dex")), 100));

    // A file whose content is rejected reads as false, the object left empty.
    QFile bad(dir.filePath(QStringLiteral("bad.dex")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Sixty-four bytes are more than the 24 of a header, so the file is refused for its content
    // and not for being too short.
    bad.write(QByteArray(64, '\x11'));
    bad.close();
    // back still held the picture from the load above, so this also shows that a failed load drops
    // the earlier content.
    EXPECT_FALSE(back.LoadFromDEXFile(bad.fileName()));
    EXPECT_TRUE(back.IsEmpty());
}

// ---- old format -------------------------------------------------------------------------------

namespace {

// Headerless 24-bit DIB, rows bottom-up, each padded to 4 bytes.
QByteArray Dib24(int w, int h, const std::function<QRgb(int, int)>& colour)
{
    QByteArray b;
    TByteWriter wr(b);
    // DibRowStride takes the row's length in bits and returns bytes rounded up to a multiple of 4.
    // Five pixels of 24 bits are 120 bits or 15 bytes, so the stride is 16.
    const int stride = int(DibRowStride(int64_t(w) * 24));
    // Start of the 40-byte BITMAPINFOHEADER. The 14-byte file header that normally precedes it in
    // a .bmp is left out, hence headerless.
    wr.Put<uint32_t>(40);
    wr.Put<int32_t>(w);
    // A positive height means that the bottom row is stored first, which the row loop below
    // follows.
    wr.Put<int32_t>(h);
    wr.Put<uint16_t>(1);
    wr.Put<uint16_t>(24);
    wr.Put<uint32_t>(0);
    wr.Put<uint32_t>(uint32_t(stride * h));
    wr.Put<int32_t>(2835);
    wr.Put<int32_t>(2835);
    wr.Put<uint32_t>(0);
    wr.Put<uint32_t>(0);
    for (int row = h - 1; row >= 0; --row) {
        for (int x = 0; x < w; ++x) {
            const QRgb c = colour(x, row);
            // DIB pixels are stored in the order blue, green, red.
            wr.Put<uint8_t>(uint8_t(qBlue(c)));
            wr.Put<uint8_t>(uint8_t(qGreen(c)));
            wr.Put<uint8_t>(uint8_t(qRed(c)));
        }
        wr.Fill(0, size_t(stride - w * 3));
    }
    return b;
}

// Headerless 8-bit DIB whose palette indexes are alpha values; Colours 0 means 256.
QByteArray Dib8(int w, int h, uint32_t Colours, const std::function<uint8_t(int, int)>& alpha)
{
    QByteArray b;
    TByteWriter wr(b);
    const int stride = int(DibRowStride(int64_t(w) * 8));
    // The same 40-byte info header as in Dib24, followed here by the palette and then by the index
    // rows.
    wr.Put<uint32_t>(40);
    wr.Put<int32_t>(w);
    wr.Put<int32_t>(h);
    wr.Put<uint16_t>(1);
    wr.Put<uint16_t>(8);
    wr.Put<uint32_t>(0);
    wr.Put<uint32_t>(uint32_t(stride * h));
    wr.Put<int32_t>(0);
    wr.Put<int32_t>(0);
    // The count is written as given, while the palette loop writes 256 entries when it is 0. A
    // reader that took the 0 literally would look for the rows 1024 bytes too early.
    wr.Put<uint32_t>(Colours);
    wr.Put<uint32_t>(0);
    for (uint32_t i = 0; i < (Colours ? Colours : 256); ++i)
        wr.Put<uint32_t>(i * 0x010101u);
    for (int row = h - 1; row >= 0; --row) {
        for (int x = 0; x < w; ++x)
            wr.Put<uint8_t>(alpha(x, row));
        // The padding is not 0, so a reader that ignores the stride picks up alpha 238 and fails
        // the comparison. A row of 5 pixels gets 3 such bytes.
        wr.Fill(0xEE, size_t(stride - w));
    }
    return b;
}

// Wraps the bytes in a zlib stream, the form in which version 2.0 files hold their picture and
// plane and the current format its plane.
QByteArray Packed(const QByteArray& b)
{
    QByteArray out;
    ZCompressBuffer(b.constData(), b.size(), out);
    return out;
}

// Builds a complete old-format file: a 24-byte header laid out like the current one, then picture,
// plane and frame list back to back. The two sizes are those of the bytes as passed, so the caller
// must pack them first where the version calls for it. An empty plane gets size 0, and an empty
// frame list clears the flag.
QByteArray OldDex(uint32_t Version, const QByteArray& Picture, const QByteArray& Alpha, const QByteArray& Frames)
{
    QByteArray b;
    TByteWriter wr(b);
    wr.Put<uint16_t>(0xDE0A);
    wr.Put<uint16_t>(0);
    wr.Put<uint32_t>(Version);
    // Deliberately absurd, as is the depth in the next line: a reader that relied on either would
    // fail the tests that expect these files to load.
    wr.Put<uint32_t>(0xFFFFFFFFu); // not read in the old format
    wr.Put<uint16_t>(7);           // nor is the depth
    wr.Put<uint32_t>(uint32_t(Picture.size()));
    wr.Put<uint32_t>(uint32_t(Alpha.size()));
    wr.Put<uint8_t>(24);
    wr.Put<uint8_t>(Frames.isEmpty() ? 0 : 1);
    wr.Write(Picture);
    wr.Write(Alpha);
    wr.Write(Frames);
    return b;
}

// A list with one frame, 60 bytes long: 20 of header, 34 fixed bytes in the record and 6 for "f0"
// with its closing NUL in UTF-16.
QByteArray FrameListBytes()
{
    TDexFrameList list;
    list.SetWidth(5);
    list.SetHeight(3);
    list.AddFrameInfo(QPoint(0, 0), QPoint(1, 0), QSize(3, 3), QSize(5, 3), QStringLiteral("f0"));
    QByteArray b;
    TByteWriter wr(b);
    list.SaveToBuffer(wr);
    return b;
}

// Made for the 5 x 3 pictures below: red stays at or below 160, green at or below 140, and blue
// falls from 255 to 135. Each depends on position in its own way, so swapped channels, rows or
// columns show up.
QRgb OldColour(int x, int y) { return qRgb(x * 40, y * 70, 255 - x * 30); }
// Runs from 16 at (0, 0) upwards. The last pixel of a 5 x 3 plane would come out as 5 * 3 * 17 - 1
// = 254 and is raised to 255, so that the plane contains an opaque value as well.
uint8_t OldAlpha(int x, int y) { return x == 4 && y == 2 ? 255 : uint8_t((x + 1) * (y + 1) * 17 - 1); }

} // namespace

// A packed old picture inflates no further than its bitmap's info header needs: 64 MB of padding
// behind a 1 x 1 bitmap (a 64 KB stream) is refused, for the picture and for the plane alike.
TEST(XQDibObjOld, PackedBitmapInflatesOnlyWhatItsHeaderNeeds)
{
    const QByteArray pic = Dib24(1, 1, OldColour), plane = Dib8(1, 1, 256, OldAlpha);
    const QByteArray bomb(64 << 20, '\0');
    const QByteArray packedBomb = Packed(pic + bomb);
    // Makes sure that the input really is small, under 1 MB for 64 MB of content; otherwise the
    // test would not show what it is meant to.
    ASSERT_LT(packedBomb.size(), 1 << 20);
    // The stream itself is valid and inflates in full without a limit, so the refusals below come
    // from the limit and not from damaged zlib data.
    EXPECT_EQ(ZDecompress(packedBomb.constData(), packedBomb.size()).size(), pic.size() + bomb.size());
    const std::pair<const char*, QByteArray> refused[] = {
        {"picture", OldDex(0x00020000u, packedBomb, {}, {})},
        {"plane", OldDex(0x00020000u, Packed(pic), Packed(plane + bomb), {})},
    };
    for (const auto& [name, file] : refused) {
        SCOPED_TRACE(name);
        TDibObject dib(true);
        EXPECT_FALSE(dib.LoadFromBytes(file));
        EXPECT_TRUE(dib.IsEmpty());
    }
    // A little padding within the slack still loads.
    TDibObject dib(true);
    // The 44-byte bitmap (40 of header and one 4-byte row) is followed by 100 spare bytes before
    // packing, which must not count against it.
    ASSERT_TRUE(dib.LoadFromBytes(OldDex(0x00020000u, Packed(pic + QByteArray(100, '\0')), Packed(plane), {})));
    EXPECT_EQ(dib.Width(), 1);
    EXPECT_EQ(dib.Height(), 1);
}

TEST(XQDibObjOld, HeaderlessBitmapsOfEveryOldVersion)
{
    const int w = 5, h = 3; // 5 columns: both DIBs carry row padding
    const QByteArray pic = Dib24(w, h, OldColour);
    const QByteArray alpha256 = Dib8(w, h, 256, OldAlpha), alpha0 = Dib8(w, h, 0, OldAlpha);
    struct Case { const char* name; uint32_t version; bool packed; const QByteArray* alpha; bool frames; };
    // Only 2.0 packs its picture and plane; 1.0 and 2.1 store them raw. The rows also vary whether
    // a plane and a frame list are present and whether the palette count is 256 or 0.
    const Case cases[] = {
        {"1.0 raw, opaque", 0x00010000u, false, nullptr, false},
        {"1.0 raw, plane", 0x00010000u, false, &alpha256, false},
        {"2.0 packed, plane (0 colours = 256)", 0x00020000u, true, &alpha0, false},
        {"2.0 packed, plane and frames", 0x00020000u, true, &alpha256, true},
        {"2.1 raw, plane and frames", 0x00020001u, false, &alpha256, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray a = c.alpha ? (c.packed ? Packed(*c.alpha) : *c.alpha) : QByteArray();
        const QByteArray file = OldDex(c.version, c.packed ? Packed(pic) : pic, a, c.frames ? FrameListBytes() : QByteArray());
        const QByteArray padded = file + QByteArray("next");
        for (bool useAlpha : {true, false}) {
            TDibObject dib(useAlpha);
            TByteReader r(padded);
            ASSERT_TRUE(dib.LoadFromBuffer(r));
            EXPECT_EQ(r.Pos(), size_t(file.size())); // just after the frame list
            EXPECT_TRUE(dib.IsOldFormat());
            ASSERT_EQ(dib.Width(), w);
            ASSERT_EQ(dib.Height(), h);
            EXPECT_EQ(dib.FrameCount(), c.frames ? 1 : 0);
            // c.alpha is a pointer and counts as true when the case has a plane. The object shows
            // it only if useAlpha was asked for as well.
            EXPECT_EQ(dib.HasAlphaChannel(), c.alpha && useAlpha);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const QRgb col = OldColour(x, y);
                    // The picture must carry the plane's alpha whatever useAlpha says; only
                    // AlphaAt, checked below, answers 255 when no plane is kept.
                    const int A = c.alpha ? OldAlpha(x, y) : 255;
                    EXPECT_EQ(dib.Image()->pixel(x, y), qPremultiply(qRgba(qRed(col), qGreen(col), qBlue(col), A)))
                        << x << "," << y;
                    EXPECT_EQ(dib.AlphaAt(x, y), useAlpha ? A : 255);
                }
        }
        QBuffer stream;
        stream.setData(padded);
        stream.open(QIODevice::ReadOnly);
        TDibObject viaStream(true);
        ASSERT_TRUE(viaStream.LoadFromStream(stream));
        EXPECT_EQ(stream.pos(), file.size());
        TSequentialDevice seq(padded);
        TDibObject viaSeq(true);
        ASSERT_TRUE(viaSeq.LoadFromStream(seq));
        // A sequential device has no usable position, so the next four bytes stand in for it: they
        // are "next" only if the reader stopped exactly at the end of the file.
        EXPECT_EQ(seq.read(4), QByteArray("next"));
        EXPECT_EQ(*viaSeq.Image(), *viaStream.Image());
    }

    // The old format flag is the old reader's alone: a later current-format load keeps it.
    TDibObject dib(true);
    ASSERT_TRUE(dib.LoadFromBytes(OldDex(0x00010000u, pic, {}, {})));
    ASSERT_TRUE(dib.LoadFromBytes(MakeDib(MakePicture(4, 4, false), true)->SaveDexToBytes(100)));
    EXPECT_TRUE(dib.IsOldFormat());

    // AssignDib reads the same headerless bitmap.
    TDibObject assigned(true);
    // Takes the bare DIB bytes without a DEX header around them.
    ASSERT_TRUE(assigned.AssignDib(reinterpret_cast<const uint8_t*>(pic.constData()), size_t(pic.size())));
    // Bottom right pixel: 4 * 40, 2 * 70 and 255 - 4 * 30 give (160, 140, 135). It lies in the row
    // stored first, so an unflipped picture would fail here.
    EXPECT_EQ(assigned.Image()->pixel(4, 2), OldColour(4, 2));
    // Ten bytes cannot hold the 40-byte info header. The failed call must also remove the picture
    // assigned just before.
    EXPECT_FALSE(assigned.AssignDib(reinterpret_cast<const uint8_t*>(pic.constData()), 10));
    EXPECT_TRUE(assigned.IsEmpty());
}

// ---- damaged data -----------------------------------------------------------------------------

namespace {

// Intact samples that cover both formats, with and without plane and frames, packed and raw. The
// damage tests below start from these, so each one has to load unchanged.
std::vector<std::pair<const char*, QByteArray>> ValidFiles()
{
    auto jpegDib = MakeDib(MakePicture(24, 16, true), true);
    AddTwoFrames(*jpegDib);
    const QByteArray pic = Dib24(5, 3, OldColour);
    return {
        {"jpeg + plane + frames", jpegDib->SaveDexToBytes(75)},
        {"png + frames", jpegDib->SaveDexToBytes(100)},
        {"png", MakeDib(MakePicture(24, 16, true), false)->SaveDexToBytes(100)},
        {"old 2.0 + plane + frames", OldDex(0x00020000u, Packed(pic), Packed(Dib8(5, 3, 0, OldAlpha)), FrameListBytes())},
        {"old 1.0 + plane", OldDex(0x00010000u, pic, Dib8(5, 3, 256, OldAlpha), {})},
    };
}

} // namespace

TEST(XQDibObjDex, EveryTruncationIsRejected)
{
    for (const auto& [name, file] : ValidFiles()) {
        SCOPED_TRACE(name);
        TDibObject whole(true);
        // Proves that the uncut file loads, so a refusal below is due to the cut alone.
        ASSERT_TRUE(whole.LoadFromBytes(file));
        for (int len = 0; len < file.size(); ++len) {
            const QByteArray cut = file.left(len);
            TDibObject dib(true);
            TByteReader r(cut);
            ASSERT_FALSE(dib.LoadFromBuffer(r)) << "length " << len;
            // After a refusal the reader stands at the start again with no error set, so a caller
            // can go on using it.
            EXPECT_EQ(r.Pos(), 0u);
            EXPECT_TRUE(r.Ok());
            EXPECT_TRUE(dib.IsEmpty());
            EXPECT_EQ(dib.Width(), 0);
            EXPECT_EQ(dib.FrameCount(), 0);
            EXPECT_FALSE(dib.HasAlphaChannel());
            TSequentialDevice seq(cut);
            // Uses the object that has just refused the same bytes from memory. Only emptiness is
            // checked, since bytes taken from a sequential device cannot be put back.
            ASSERT_FALSE(dib.LoadFromStream(seq)) << "length " << len;
            EXPECT_TRUE(dib.IsEmpty());
        }
    }
}

namespace {

// What a DEX reader promises: false leaves the object wholly empty; true gives a picture whose
// size is its bitmap's, a plane only when UseAlphaBuffer asks for one (never all opaque, and never
// below the alpha of the pixel it covers, so a hit test finds every visible pixel), and frames as
// whole items.
void ExpectWholeOrEmpty(const TDibObject& dib, bool ok, bool UseAlpha)
{
    if (!ok) {
        EXPECT_TRUE(dib.IsEmpty());
        EXPECT_EQ(dib.Width(), 0);
        EXPECT_EQ(dib.Height(), 0);
        EXPECT_EQ(dib.Frames(), nullptr);
        EXPECT_FALSE(dib.HasAlphaChannel());
        // The checks that follow dereference the image, which a refused load does not provide.
        return;
    }
    ASSERT_FALSE(dib.IsEmpty());
    const QImage& img = *dib.Image();
    EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
    ASSERT_GT(dib.Width(), 0);
    ASSERT_EQ(dib.Width(), img.width());
    ASSERT_EQ(dib.Height(), img.height());
    if (!UseAlpha) {
        EXPECT_FALSE(dib.HasAlphaChannel());
    } else if (dib.HasAlphaChannel()) {
        bool allOpaque = true;
        for (int y = 0; y < dib.Height(); ++y)
            for (int x = 0; x < dib.Width(); ++x) {
                const int a = dib.AlphaAt(x, y);
                allOpaque = allOpaque && a == 255;
                ASSERT_GE(a, qAlpha(img.pixel(x, y))) << x << "," << y;
            }
        EXPECT_FALSE(allOpaque);
    }
    // A picture without frames has no list, so a null pointer is valid here.
    if (const TDexFrameList* frames = dib.Frames()) {
        EXPECT_LE(frames->Count(), MaxDexFrames);
        for (int i = 0; i < frames->Count(); ++i) {
            const TDexFrameItem* it = frames->GetFrameItem(i);
            ASSERT_NE(it, nullptr);
            // The offset of the mirrored frame: the space left beside it once its own offset and
            // size are taken off. For the first frame of AddTwoFrames this is 32 - 3 - 20 = 9 and
            // 40 - 4 - 30 = 6.
            EXPECT_EQ(it->flipOffset, QPoint(it->OriginSize.width() - it->Offset.x() - it->Size.width(),
                                             it->OriginSize.height() - it->Offset.y() - it->Size.height()));
        }
    }
}

// The same picture, plane and frames from two readers.
void ExpectSameObject(const TDibObject& a, const TDibObject& b)
{
    ASSERT_EQ(a.IsEmpty(), b.IsEmpty());
    // Two empty objects are equal and have no image to compare.
    if (a.IsEmpty())
        return;
    EXPECT_EQ(*a.Image(), *b.Image());
    EXPECT_EQ(a.HasAlphaChannel(), b.HasAlphaChannel());
    ExpectSameFrames(a, b);
}

} // namespace

TEST(XQDibObjDex, RandomDamageGivesAnImageOrNothing)
{
    // The fixed seed makes the damage the same on each run, so a failure can be repeated from the
    // sample name and round number in the trace.
    std::mt19937 rng(1234);
    int loaded = 0, refused = 0;
    for (const auto& [name, file] : ValidFiles()) {
        SCOPED_TRACE(name);
        for (int round = 0; round < 300; ++round) {
            SCOPED_TRACE(round);
            QByteArray b = file;
            // Mostly the header and the tail (plane, frame list), where lengths and offsets live.
            const int flips = 1 + int(rng() % 4);
            for (int i = 0; i < flips; ++i) {
                // About half of the changes hit the 24 header bytes and the rest the last 160
                // bytes, or the whole file if it is shorter. The min also keeps the index from
                // going below 0.
                const int at = rng() % 2 ? int(rng() % 24) : int(b.size() - 1 - int(rng() % std::min<qsizetype>(b.size(), 160)));
                // The new byte may happen to equal the old one and positions may repeat, so a
                // round can leave the file partly or wholly intact. The checks therefore follow
                // the reader's answer and do not demand a refusal.
                b[at] = char(rng());
            }
            const bool useAlpha = round % 3 != 0;
            TDibObject dib(useAlpha);
            TByteReader r(b);
            const bool ok = dib.LoadFromBuffer(r);
            ExpectWholeOrEmpty(dib, ok, useAlpha);
            ++(ok ? loaded : refused);
            // ReadSize must agree with the distance the reader moved, while a refused load moves
            // it nowhere.
            EXPECT_EQ(r.Pos(), ok ? size_t(dib.ReadSize()) : 0u);
            EXPECT_LE(r.Pos(), size_t(b.size()));

            // Streams read the same object, and at least as far (past a rejected frame header).
            QBuffer buffer(&b);
            buffer.open(QIODevice::ReadOnly);
            TDibObject viaBuffer(useAlpha), viaSeq(useAlpha);
            EXPECT_EQ(viaBuffer.LoadFromStream(buffer), ok);
            ExpectSameObject(dib, viaBuffer);
            if (ok) {
                // A memory reader stays in front of a frame list header that it rejects, while a
                // stream has already consumed those 20 bytes. That is why this is not an equality.
                EXPECT_GE(buffer.pos(), qint64(r.Pos()));
                EXPECT_EQ(buffer.pos(), qint64(viaBuffer.ReadSize()));
            }
            TSequentialDevice seq(b);
            EXPECT_EQ(viaSeq.LoadFromStream(seq), ok);
            ExpectSameObject(dib, viaSeq);
        }
    }
    EXPECT_GT(loaded, 300); // the invariants are held to on damaged objects that load, not only refusals
    EXPECT_GT(refused, 300);
}

TEST(XQDibObjDex, DamagedHeadersAndBodies)
{
    auto src = MakeDib(MakePicture(24, 16, true), true);
    AddTwoFrames(*src);
    const QByteArray jpeg = src->SaveDexToBytes(75), png = src->SaveDexToBytes(100);
    // The PNG and JPEG lengths depend on the encoder, so the section offsets are taken from the
    // header fields instead of being fixed numbers.
    const int jpegImage = int(U32(jpeg, 14)), jpegAlpha = int(U32(jpeg, 18));
    const int pngImage = int(U32(png, 14));
    const int jpegFrames = 24 + jpegImage + jpegAlpha, pngFrames = 24 + pngImage;

    using Edit = std::function<void(QByteArray&)>;
    // One change to a valid file and the outcome expected from it: whether the picture loads, how
    // many frames are left and whether a plane is present. Damage to lengths or to the picture
    // refuses the file, while a foreign list header costs only the frames and a bad plane only the
    // plane.
    struct Case { const char* name; const QByteArray* base; Edit edit; bool loads; int frames; bool plane; };
    const Case cases[] = {
        {"magic", &png, [](QByteArray& b) { b[0] = 0x0B; }, false, 0, false},
        {"reserved bytes not 0", &png, [](QByteArray& b) { b[2] = 1; }, false, 0, false},
        {"header size 23", &png, [](QByteArray& b) { b[22] = 23; }, false, 0, false},
        {"header size 25", &png, [](QByteArray& b) { b[22] = 25; }, false, 0, false},
        {"image size 0", &png, [](QByteArray& b) { SetU32(b, 14, 0); }, false, 0, false},
        {"image size past the end", &png, [](QByteArray& b) { SetU32(b, 14, 0xFFFFFFF0u); }, false, 0, false},
        {"alpha size past the end", &jpeg, [](QByteArray& b) { SetU32(b, 18, 0x7FFFFFFFu); }, false, 0, false},
        {"sizes that wrap 32 bits", &jpeg, [](QByteArray& b) { SetU32(b, 14, 0xFFFFFFFFu); SetU32(b, 18, 0x30u); }, false, 0, false},
        {"png bytes not a picture", &png, [](QByteArray& b) { std::memset(b.data() + 24, 0x5A, 64); }, false, 0, false},
        {"jpeg bytes not a picture", &jpeg, [](QByteArray& b) { std::memset(b.data() + 24, 0x5A, 64); }, false, 0, false},
        {"frame count beyond the records", &png, [pngFrames](QByteArray& b) { SetU16(b, pngFrames + 18, 65535); }, false, 0, false},
        {"frame name length beyond the end", &png, [pngFrames](QByteArray& b) { SetU16(b, pngFrames + 20 + 32, 60000); }, false, 0, false},
        {"frame flag without a list", &png, [pngFrames](QByteArray& b) { b.truncate(pngFrames); }, false, 0, false},
        // Kept as the format has it: a frame list with a foreign header leaves the picture frameless.
        {"frame list magic", &png, [pngFrames](QByteArray& b) { b[pngFrames] = 0x00; }, true, 0, true},
        {"frame list header size", &jpeg, [jpegFrames](QByteArray& b) { SetU16(b, jpegFrames + 12, 24); }, true, 0, true},
        // An alpha plane that does not inflate to one byte per pixel is left out.
        {"alpha plane not zlib", &jpeg, [jpegImage](QByteArray& b) { std::memset(b.data() + 24 + jpegImage, 0x33, 8); }, true, 2, false},
        {"alpha plane of the wrong length", &jpeg,
         [jpegImage, jpegAlpha](QByteArray& b) {
             // A proper zlib stream that inflates to 383 bytes where 24 * 16 = 384 are needed, so
             // only the length check can turn it down.
             QByteArray shortPlane;
             ZCompressBuffer(QByteArray(24 * 16 - 1, '\x40').constData(), 24 * 16 - 1, shortPlane);
             b.replace(24 + jpegImage, jpegAlpha, shortPlane);
             // The stored size must follow the new plane, because the frame list is found right
             // behind it and both frames are still expected.
             SetU32(b, 18, uint32_t(shortPlane.size()));
         }, true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, since the edits work in place and several cases share one
        // base file.
        QByteArray b = *c.base;
        c.edit(b);
        TDibObject dib(true);
        TByteReader r(b);
        EXPECT_EQ(dib.LoadFromBuffer(r), c.loads);
        EXPECT_EQ(dib.IsEmpty(), !c.loads);
        EXPECT_EQ(dib.FrameCount(), c.frames);
        EXPECT_EQ(dib.HasAlphaChannel(), c.plane);
        if (!c.loads) {
            EXPECT_EQ(r.Pos(), 0u);
        }
        QBuffer stream(&b);
        stream.open(QIODevice::ReadOnly);
        // The same object is loaded three times from the same bytes, so the result also must not
        // depend on what an earlier load left behind.
        EXPECT_EQ(dib.LoadFromStream(stream), c.loads);
        TSequentialDevice seq(b);
        EXPECT_EQ(dib.LoadFromStream(seq), c.loads);
        EXPECT_EQ(dib.FrameCount(), c.frames);
    }

    // Old-format bodies that lie about themselves.
    const QByteArray pic = Dib24(5, 3, OldColour), plane = Dib8(5, 3, 256, OldAlpha);
    QByteArray hugeInfo = plane, hugeColours = plane, shortRows = plane;
    SetU32(hugeInfo, 0, 0xFFFFFFF0u);
    // Offset 32 is the palette's colour count. At four bytes per entry, 0x40000000 colours make
    // exactly 2^32 bytes, which would become 0 in 32-bit arithmetic and seem to fit.
    SetU32(hugeColours, 32, 0x40000000u);
    shortRows.chop(4); // the last row's padding and one pixel
    QByteArray badPicInfo = pic;
    SetU32(badPicInfo, 0, 0x7FFFFFFFu);
    // The old format is stricter than the current one about planes: a plane that cannot be read
    // refuses the whole file here, whereas above it is merely left out.
    const std::pair<const char*, QByteArray> old[] = {
        {"2.0 picture not zlib", OldDex(0x00020000u, pic, {}, {})},
        {"2.0 plane not zlib", OldDex(0x00020000u, Packed(pic), plane, {})},
        {"plane info header size past the end", OldDex(0x00010000u, pic, hugeInfo, {})},
        {"plane colour count past the end", OldDex(0x00010000u, pic, hugeColours, {})},
        {"plane rows cut short", OldDex(0x00010000u, pic, shortRows, {})},
        {"plane shorter than its header", OldDex(0x00010000u, pic, plane.left(30), {})},
        {"picture info header size past the end", OldDex(0x00010000u, badPicInfo, {}, {})},
        {"picture not a bitmap", OldDex(0x00010000u, QByteArray(80, '\x01'), {}, {})},
    };
    for (const auto& [name, b] : old) {
        SCOPED_TRACE(name);
        TDibObject dib(true);
        EXPECT_FALSE(dib.LoadFromBytes(b));
        EXPECT_TRUE(dib.IsEmpty());
        // The flag is expected only after an old-format load that succeeds.
        EXPECT_FALSE(dib.IsOldFormat());
    }
}

// A stored plane of nothing but 255 describes an opaque picture: it is dropped on reading, in
// either format, so that the object has no plane and writes none again.
TEST(XQDibObjDex, StoredOpaquePlaneIsDropped)
{
    const QImage opaque = MakePicture(12, 8, false);
    const QByteArray bare = MakeDib(opaque, true)->SaveDexToBytes(80);
    // The writer leaves out an opaque plane by itself, so one has to be spliced in by hand below.
    ASSERT_EQ(U32(bare, 18), 0u);
    QByteArray withPlane = bare;
    const QByteArray plane = Packed(QByteArray(12 * 8, char(255)));
    // The plane belongs directly behind the picture, at 24 plus the picture's size. Its own size
    // and the file's total are then put right, so that nothing but the plane's content is unusual.
    withPlane.insert(24 + int(U32(bare, 14)), plane);
    SetU32(withPlane, 18, uint32_t(plane.size()));
    SetU32(withPlane, 8, uint32_t(withPlane.size()));
    const QByteArray pic = Dib24(5, 3, OldColour);
    const std::pair<const char*, QByteArray> files[] = {
        {"current", withPlane},
        {"old 2.0", OldDex(0x00020000u, Packed(pic), Packed(Dib8(5, 3, 0, [](int, int) { return uint8_t(255); })), {})},
    };
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        TDibObject dib(true);
        ASSERT_TRUE(dib.LoadFromBytes(file));
        EXPECT_FALSE(dib.HasAlphaChannel());
        EXPECT_EQ(dib.AlphaAt(dib.Width() - 1, dib.Height() - 1), 255);
        const QByteArray again = dib.SaveDexToBytes(80);
        EXPECT_EQ(U32(again, 18), 0u); // no plane written
    }
    // A plane with a single byte below 255 is kept.
    QByteArray nearly = withPlane;
    QByteArray almost(12 * 8, char(255));
    almost[5] = char(254);
    const QByteArray plane2 = Packed(almost);
    // Swaps the packed plane for one that may differ in length, so the size field has to be set
    // again in the next line.
    nearly.replace(24 + int(U32(bare, 14)), plane.size(), plane2);
    SetU32(nearly, 18, uint32_t(plane2.size()));
    TDibObject kept(true);
    ASSERT_TRUE(kept.LoadFromBytes(nearly));
    EXPECT_TRUE(kept.HasAlphaChannel());
    // Byte 5 of a plane 12 pixels wide is column 5 of row 0.
    EXPECT_EQ(kept.AlphaAt(5, 0), 254);
}

// A frame list whose header is rejected: the memory reader stops before its 20 bytes, a stream
// (a memory device, a file or a sequential device alike) has read them.
TEST(XQDibObjDex, RejectedFrameListHeaderIsReadPastOnEveryStream)
{
    auto src = MakeDib(MakePicture(24, 16, true), true);
    AddTwoFrames(*src);
    for (uint16_t quality : {uint16_t(75), uint16_t(100)}) {
        SCOPED_TRACE(quality);
        QByteArray b = src->SaveDexToBytes(quality);
        const int framesAt = 24 + int(U32(b, 14)) + int(U32(b, 18));
        // Byte 12 of the list header holds that header's own size, which must be 20.
        SetU16(b, framesAt + 12, 24); // header size 24: rejected
        b += "tail";

        TDibObject mem(true);
        TByteReader r(b);
        ASSERT_TRUE(mem.LoadFromBuffer(r));
        EXPECT_EQ(mem.FrameCount(), 0);
        // The position stays at the start of the list, so a caller reading from memory can still
        // look at those bytes itself.
        EXPECT_EQ(r.Pos(), size_t(framesAt));

        QBuffer buffer(&b);
        buffer.open(QIODevice::ReadOnly);
        TDibObject viaBuffer(true);
        ASSERT_TRUE(viaBuffer.LoadFromStream(buffer));
        EXPECT_EQ(viaBuffer.FrameCount(), 0);
        EXPECT_EQ(buffer.pos(), framesAt + 20);

        QTemporaryDir dir;
        QFile file(dir.filePath("rejected.dex"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(b);
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TDibObject viaFile(true);
        ASSERT_TRUE(viaFile.LoadFromStream(file));
        EXPECT_EQ(file.pos(), framesAt + 20);

        TSequentialDevice seq(b);
        TDibObject viaSeq(true);
        ASSERT_TRUE(viaSeq.LoadFromStream(seq));
        // What is left must start with the frame records and end with "tail": only the 20 header
        // bytes are gone, and nothing is skipped on the strength of a rejected header.
        EXPECT_EQ(seq.readAll(), b.mid(framesAt + 20));

        // The frame list's own readers: the same split.
        const QByteArray list = b.mid(framesAt);
        TDexFrameList l;
        TByteReader lr(list);
        // A return value of 0 means that no list was read. The position then tells the two kinds
        // of reader apart: 0 in memory and 20 on a stream.
        EXPECT_EQ(l.LoadFromBuffer(lr), 0);
        EXPECT_EQ(lr.Pos(), 0u);
        QBuffer lb;
        lb.setData(list);
        lb.open(QIODevice::ReadOnly);
        EXPECT_EQ(l.LoadFromStream(lb), 0);
        EXPECT_EQ(lb.pos(), 20);
        QFile lf(dir.filePath("list.bin"));
        ASSERT_TRUE(lf.open(QIODevice::WriteOnly));
        lf.write(list);
        lf.close();
        ASSERT_TRUE(lf.open(QIODevice::ReadOnly));
        EXPECT_EQ(l.LoadFromStream(lf), 0);
        EXPECT_EQ(lf.pos(), 20);
    }
}

// ---- frame list -------------------------------------------------------------------------------

TEST(XQDibObjFrames, StoredBytes)
{
    TDexFrameList list;
    list.SetWidth(32);
    list.SetHeight(40);
    list.AddFrameInfo(QPoint(10, 0), QPoint(2, 3), QSize(20, 30), QSize(32, 40), QStringLiteral("a"));
    list.AddFrameInfo(QPoint(-1, 7), QPoint(0, 0), QSize(1, 2), QSize(3, 4), QString());
    // The mirrored offset is 32 - 2 - 20 = 10 across and 40 - 3 - 30 = 7 down.
    EXPECT_EQ(list.GetFrameItem(0)->flipOffset, QPoint(10, 7));
    // Eight 32-bit numbers and a 16-bit name length make 34 bytes; "a" with its closing NUL adds
    // 4. An empty name is stored without a NUL, so the second record stays at 34.
    EXPECT_EQ(list.GetFrameItem(0)->DataSize(), 38);
    EXPECT_EQ(list.GetFrameItem(1)->DataSize(), 34);
    EXPECT_EQ(list.GetFrameItem(-1), nullptr);
    EXPECT_EQ(list.GetFrameItem(2), nullptr);

    QByteArray b;
    TByteWriter w(b);
    // 20 bytes of header plus records of 38 and 34. The same 92 is stored in the header as
    // 5c000000.
    ASSERT_EQ(list.SaveToBuffer(w), 92);
    const QByteArray expected = QByteArray::fromHex(
        "effdde00" "20000000" "28000000" "1400" "5c000000" "0200"         // header
        "0a000000" "00000000" "02000000" "03000000" "14000000" "1e000000" // frame "a"
        "20000000" "28000000" "0400" "6100" "0000"
        "ffffffff" "07000000" "00000000" "00000000" "01000000" "02000000" // unnamed frame
        "03000000" "04000000" "0000");
    // Compared as hex text so that a failure prints readable bytes.
    EXPECT_EQ(b.toHex(), expected.toHex());

    QByteArray viaStream;
    QBuffer out(&viaStream);
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(list.SaveToStream(out), 92);
    EXPECT_EQ(viaStream, b);

    for (bool stream : {false, true}) {
        TDexFrameList back;
        QByteArray padded = b + "zz";
        int n = 0;
        size_t pos = 0;
        if (stream) {
            QBuffer in(&padded);
            in.open(QIODevice::ReadOnly);
            n = back.LoadFromStream(in);
            pos = size_t(in.pos());
        } else {
            TByteReader r(padded);
            n = back.LoadFromBuffer(r);
            pos = r.Pos();
        }
        EXPECT_EQ(n, 92);
        EXPECT_EQ(pos, 92u);
        ASSERT_EQ(back.Count(), 2);
        EXPECT_EQ(back.Width(), 32);
        EXPECT_EQ(back.Height(), 40);
        EXPECT_EQ(back.GetFrameItem(0)->Name, QStringLiteral("a"));
        EXPECT_EQ(back.GetFrameItem(1)->Name, QString());
        EXPECT_EQ(back.GetFrameItem(1)->Position, QPoint(-1, 7));
        EXPECT_EQ(back.GetFrameItem(0)->flipOffset, QPoint(10, 7));
    }

    // Rejected headers and records that run past the end give 0 and an empty list.
    using Edit = std::function<void(QByteArray&)>;
    // Each edit damages a copy of the 92 bytes above. Offsets 0, 12 and 18 are the magic, header
    // size and frame count; 20 + 32 is the name length in the first record.
    const std::pair<const char*, Edit> bad[] = {
        {"magic $00DEFDEE", [](QByteArray& x) { x[0] = char(0xEE); }},
        {"header size 24", [](QByteArray& x) { SetU16(x, 12, 24); }},
        {"header cut", [](QByteArray& x) { x.truncate(19); }},
        {"count beyond the records", [](QByteArray& x) { SetU16(x, 18, 3); }},
        {"name beyond the end", [](QByteArray& x) { SetU16(x, 20 + 32, 200); }},
        {"last record cut", [](QByteArray& x) { x.chop(1); }},
    };
    for (const auto& [name, edit] : bad) {
        SCOPED_TRACE(name);
        QByteArray x = b;
        edit(x);
        TDexFrameList back;
        // Puts a frame in the list first, so that a count of 0 afterwards shows that a failed load
        // clears it.
        back.AddFrameInfo({}, {}, {}, {}, QStringLiteral("old"));
        TByteReader r(x);
        EXPECT_EQ(back.LoadFromBuffer(r), 0);
        EXPECT_EQ(back.Count(), 0);
        EXPECT_EQ(r.Pos(), 0u);
        QBuffer in(&x);
        in.open(QIODevice::ReadOnly);
        EXPECT_EQ(back.LoadFromStream(in), 0);
        EXPECT_EQ(back.Count(), 0);
    }

    // A name field longer than its text: the name stops at its first NUL, the record keeps its bytes.
    QByteArray odd = b;
    SetU16(odd, 20 + 32, 6);
    // Offset 58 is just behind the stored "a" and its NUL. The name field now reads a, NUL, b in 6
    // bytes, and the list grows from 92 to 94.
    odd.insert(20 + 34 + 4, QByteArray("\x62\x00", 2));
    SetU32(odd, 14, 94);
    TDexFrameList back;
    TByteReader r(odd);
    EXPECT_EQ(back.LoadFromBuffer(r), 94);
    EXPECT_EQ(back.GetFrameItem(0)->Name, QStringLiteral("a"));
    // The second record is only found in the right place if the reader skips the name's full 6
    // bytes and not just the text it kept.
    EXPECT_EQ(back.GetFrameItem(1)->Position, QPoint(-1, 7));
}

TEST(XQDibObjFrames, ScaleAssignAndLimit)
{
    TDexFrameList list;
    list.SetWidth(33);
    list.SetHeight(34);
    list.AddFrameInfo(QPoint(5, 7), QPoint(1, 3), QSize(33, 34), QSize(35, 37), QStringLiteral("x"));
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4, 0.5 becomes 0 and 1.5
    // becomes 2, while 17.5 and 18.5 both become 18.
    list.Scale(0.5f);
    EXPECT_EQ(list.Width(), 16); // 16.5 goes to the even neighbour
    EXPECT_EQ(list.Height(), 17);
    const TDexFrameItem* it = list.GetFrameItem(0);
    EXPECT_EQ(it->Position, QPoint(2, 4));
    EXPECT_EQ(it->Offset, QPoint(0, 2));
    EXPECT_EQ(it->Size, QSize(16, 17));
    EXPECT_EQ(it->OriginSize, QSize(18, 18));
    // Worked out anew from the rounded values, 18 - 0 - 16 = 2 and 18 - 2 - 17 = -1. Scaling the
    // former mirrored offset of (1, 0) would not give this.
    EXPECT_EQ(it->flipOffset, QPoint(2, -1));

    TDexFrameList copy;
    copy.Assign(&list);
    EXPECT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.Width(), 16);
    EXPECT_EQ(copy.GetFrameItem(0)->Name, QStringLiteral("x"));
    // Assigning a list to itself must keep its frame, so the target may not be cleared before the
    // source is read.
    copy.Assign(&copy);
    EXPECT_EQ(copy.Count(), 1);
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Count(), 0);

    // Starts at 1 because the scaled frame is already in the list.
    for (int i = 1; i < MaxDexFrames; ++i)
        list.AddFrameInfo({}, {}, {}, {}, {});
    EXPECT_EQ(list.Count(), MaxDexFrames);
    // A full list answers with null, so callers must check the pointer once the limit may be
    // reached.
    EXPECT_EQ(list.AddFrameInfo({}, {}, {}, {}, {}), nullptr);
    QByteArray b;
    TByteWriter w(b);
    list.SaveToBuffer(w);
    TDexFrameList back;
    TByteReader r(b);
    EXPECT_EQ(back.LoadFromBuffer(r), int(b.size()));
    EXPECT_EQ(back.Count(), MaxDexFrames);
}

TEST(XQDibObjFrames, FlipOffsetsBeyond32BitsRefuseTheList)
{
    constexpr int32_t Min = std::numeric_limits<int32_t>::min();
    constexpr int32_t Max = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* what;
        QPoint offset;
        QSize size;
        QSize origin;
        bool loads;
        QPoint flip;
    };
    // The mirrored offset is origin - offset - size. With Min for the offset, a size of 1 gives
    // 2147483647, the largest value that fits, and a size of 0 gives one more. The case far below
    // the range comes to -4294967294, which would wrap to a harmless looking 2 in 32 bits, so the
    // sum needs a wider type.
    const Case cases[] = {
        {"ordinary", {2, 3}, {20, 30}, {32, 40}, true, {10, 7}},
        {"x just fits", {Min, 0}, {1, 0}, {0, 0}, true, {Max, 0}},
        {"x one above the range", {Min, 0}, {0, 0}, {0, 0}, false, {}},
        {"x one below the range", {1, 0}, {0, 0}, {Min, 0}, false, {}},
        {"x far below the range", {Max, 0}, {Max, 0}, {0, 0}, false, {}},
        {"y above the range", {0, -1}, {0, 0}, {0, Max}, false, {}},
        {"y near the low end", {0, Max}, {0, Max}, {0, Max}, true, {0, -Max}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDexFrameList list;
        // Adding such a frame in memory works, and the stored record does not contain the mirrored
        // offset. The reader meets the problem when it derives the value from the stored fields.
        list.AddFrameInfo(QPoint(0, 0), c.offset, c.size, c.origin, QStringLiteral("f"));
        QByteArray b;
        TByteWriter w(b);
        list.SaveToBuffer(w);
        for (bool stream : {false, true}) {
            TDexFrameList back;
            int n = 0;
            if (stream) {
                QBuffer in(&b);
                in.open(QIODevice::ReadOnly);
                n = back.LoadFromStream(in);
            } else {
                TByteReader r(b);
                n = back.LoadFromBuffer(r);
            }
            EXPECT_EQ(n, c.loads ? int(b.size()) : 0);
            ASSERT_EQ(back.Count(), c.loads ? 1 : 0);
            if (c.loads) {
                EXPECT_EQ(back.GetFrameItem(0)->flipOffset, c.flip);
            }
        }

        // The same list inside a picture: a refused list fails the picture.
        auto dib = MakeDib(MakePicture(4, 4, false), true);
        dib->AssignFrameInfo(&list);
        const QByteArray dex = dib->SaveDexToBytes(100);
        TDibObject read(true);
        // Unlike a rejected list header, which costs only the frames, a record whose mirrored
        // offset does not fit refuses the whole picture.
        EXPECT_EQ(read.LoadFromBytes(dex), c.loads);
        EXPECT_EQ(read.FrameCount(), c.loads ? 1 : 0);
    }

    // Frames made or scaled in memory keep offsets at the ends of the range instead.
    TDexFrameItem item;
    item.Offset = QPoint(Min, Max);
    // Across, the result would be 2147483648 and is held at Max, which the false reports. Down, it
    // is -Max and fits as it is.
    EXPECT_FALSE(item.CalculateFlip());
    EXPECT_EQ(item.flipOffset, QPoint(Max, -Max));
    TDexFrameList list;
    list.AddFrameInfo(QPoint(0, 0), QPoint(-Max / 2, Max / 2), QSize(Max / 2, 1), QSize(Max / 2, 1), {});
    list.Scale(8);
    // Size and origin are equal and cancel out, leaving the negated offset, which after scaling by
    // 8 lies far outside the range. Down, the result is -Max and not Min, as it comes out when the
    // scaled offset is itself held at Max first.
    EXPECT_EQ(list.GetFrameItem(0)->flipOffset, QPoint(Max, -Max));
}
