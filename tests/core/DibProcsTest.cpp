// Resource packages built in the test, sound, damaged and hostile; bitmaps decoded from memory.
#include "core/DibProcs.h"

#include "core/Stream.h"
#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

// Writes resource packages byte by byte, opens them with TKQZResourceFile and checks that an
// answer is either a whole resource or nothing. Resources come from DataResource or
// PictureResource, BuildPackage puts them behind a table of fixed size, and the Patch helpers then
// damage single fields at known offsets. The fixture's Write stores the result as a file, because
// the reader works on a path and serves its requests through one open stream. The last test
// decodes bitmaps straight from memory and needs no package.
struct Resource {
    QByteArray bytes;
    uint8_t style;
};

// 12 bytes of fixed fields and a table of 1,000 entries of 9 bytes: 12 + 9000. The table has this
// size however few resources there are.
constexpr int HeaderBytes = 9012;
// Ids count from 1: entry 1 is at 12, entry 2 at 21. Position comes first, the size 4 bytes later,
// the style 8 bytes later.
int EntryOffset(int id) { return 12 + (id - 1) * 9; }

// Header, then the resources one after another in order.
QByteArray BuildPackage(const std::vector<Resource>& resources, uint32_t id = ResourceFileID)
{
    QByteArray out;
    TByteWriter w(out);
    w.Put<uint32_t>(id);
    w.Put<uint16_t>(HeaderBytes);
    w.Put<uint32_t>(0); // FileSize, patched below
    w.Put<uint16_t>(uint16_t(resources.size()));
    uint32_t pos = HeaderBytes;
    // Unused entries are written as zeros, so that the first resource starts at HeaderBytes
    // whatever the count.
    for (int n = 0; n < MaxResources; ++n) {
        const bool used = n < int(resources.size());
        w.Put<uint32_t>(used ? pos : 0);
        w.Put<uint32_t>(used ? uint32_t(resources[size_t(n)].bytes.size()) : 0);
        w.Put<uint8_t>(used ? resources[size_t(n)].style : 0);
        if (used)
            pos += uint32_t(resources[size_t(n)].bytes.size());
    }
    for (const Resource& r : resources)
        w.Write(r.bytes);
    // The total length is known only now. Its field is at 6, after the id (4 bytes) and the header
    // size (2).
    qToLittleEndian<uint32_t>(uint32_t(out.size()), out.data() + 6);
    return out;
}

// Overwrites in place and does not grow the array, so offset + 4 must lie within it.
void PatchU32(QByteArray& bytes, int offset, uint32_t value) { qToLittleEndian<uint32_t>(value, bytes.data() + offset); }
void PatchU16(QByteArray& bytes, int offset, uint16_t value) { qToLittleEndian<uint16_t>(value, bytes.data() + offset); }
void FixFileSize(QByteArray& bytes) { PatchU32(bytes, 6, uint32_t(bytes.size())); }

// The name takes a fixed field of 41 bytes, cut or padded with zeros, and the data follows at
// once. "a" with "xy" makes 43 bytes.
QByteArray DataResource(const QByteArray& name, const QByteArray& data)
{
    QByteArray field = name.left(ResourceNameSize);
    field.append(ResourceNameSize - field.size(), '\0');
    return field + data;
}

// The pixels are opaque or fully transparent, so premultiplying changes no colour and they can be
// compared exactly after a round trip.
QImage SamplePicture()
{
    QImage img(3, 2, QImage::Format_ARGB32_Premultiplied);
    const QRgb px[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF123456, 0x00000000, 0xFFFFFFFF};
    for (int i = 0; i < 6; ++i)
        img.setPixel(i % 3, i / 3, px[i]);
    return img;
}

QByteArray SampleDex()
{
    TDibObject dib(false);
    dib.AssignBitmap(new QImage(SamplePicture()), true);
    return dib.SaveDexToBytes(100);
}

// Appends 17 bytes to the image: one marker byte, then left, top, right and bottom as 4 bytes
// each. Cutting at dex.size() + 6 therefore keeps the left inset and a single byte of the top one.
QByteArray PictureResource(const QByteArray& dex, int l, int t, int r, int b)
{
    QByteArray out = dex;
    TByteWriter w(out);
    w.Put<uint8_t>(0xAA);
    for (int v : {l, t, r, b})
        w.Put<int32_t>(v);
    return out;
}

// Compares through pixel(), which gives plain ARGB for different formats. The sizes are compared
// first, since pixel() must not be called outside an image.
bool SamePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

// An encoder that fails leaves the array empty, which the caller asserts against.
QByteArray Encoded(const QImage& img, const char* format)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return out;
}

class DibProcs : public ::testing::Test {
protected:
    // Replaces an earlier file of the same name, so loops can reuse one path. The file is closed
    // on return, before a reader opens it.
    QString Write(const QByteArray& bytes, const QString& name = QStringLiteral("pack.kqz"))
    {
        const QString path = FDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    QTemporaryDir FDir;
};

} // namespace

TEST_F(DibProcs, HeaderChecks)
{
    const QByteArray good = BuildPackage({{DataResource("a", "1234"), 2}});
    struct Case { const char* name; std::function<QByteArray()> make; bool valid; bool validFile; };
    // Opening a package and the static check of a file are two separate tests with different
    // rules, hence two expectations per case. For both, the stored file size must match exactly:
    // one byte more or less is refused.
    const Case cases[] = {
        {"current", [&] { return good; }, true, true},
        {"old version", [&] { QByteArray b = good; PatchU32(b, 0, ResourceFileOldID); return b; }, true, true},
        {"foreign id", [&] { QByteArray b = good; PatchU32(b, 0, 44471); return b; }, false, false},
        {"file size one more", [&] { QByteArray b = good; PatchU32(b, 6, uint32_t(b.size() + 1)); return b; }, false, false},
        {"file size one less", [&] { QByteArray b = good; PatchU32(b, 6, uint32_t(b.size() - 1)); return b; }, false, false},
        // StructSize matters only to the class check
        {"struct size 9000", [&] { QByteArray b = good; PatchU16(b, 4, 9000); return b; }, true, false},
        // the file must be longer than its header to open, not to pass the class check
        {"header alone", [&] { QByteArray b = good.left(HeaderBytes); FixFileSize(b); return b; }, false, true},
        {"six bytes", [&] { return good.left(6); }, false, false},
        {"empty", [&] { return QByteArray(); }, false, false},
    };
    for (const Case& c : cases) {
        const QString path = Write(c.make(), QString::fromLatin1(c.name));
        TKQZResourceFile pack(path);
        EXPECT_EQ(pack.IsValid(), c.valid) << c.name;
        EXPECT_EQ(TKQZResourceFile::IsValidResourceFile(path), c.validFile) << c.name;
        EXPECT_EQ(pack.Count(), c.valid ? 1 : 0) << c.name;
        if (!c.valid) {
            // A failed request must leave the caller's name as it was.
            QString name = QStringLiteral("kept");
            EXPECT_TRUE(pack.GetResourceData(1, name).isNull()) << c.name;
            EXPECT_EQ(name, QStringLiteral("kept"));
            EXPECT_EQ(pack.GetResourceDataStream(1), nullptr) << c.name;
            EXPECT_EQ(pack.GetDibObject(1), nullptr) << c.name;
            EXPECT_EQ(pack.GetResources(1).Size, 0u) << c.name;
        }
    }
    TKQZResourceFile missing(FDir.filePath(QStringLiteral("none.kqz")));
    EXPECT_FALSE(missing.IsValid());
    EXPECT_FALSE(TKQZResourceFile::IsValidResourceFile(FDir.filePath(QStringLiteral("none.kqz"))));
}

TEST_F(DibProcs, EntriesAndCount)
{
    QByteArray bytes = BuildPackage({{DataResource("a", "xy"), 2}, {DataResource("b", "z"), 5}});
    TKQZResourceFile pack(Write(bytes));
    ASSERT_TRUE(pack.IsValid());
    EXPECT_FALSE(pack.IsOldVersion());
    EXPECT_EQ(pack.Count(), 2);
    const TResourceInfo second = pack.GetResources(2);
    // The first resource is 41 + 2 bytes long, so the second starts at 9012 + 43 = 9055.
    EXPECT_EQ(second.Position, uint32_t(HeaderBytes + 43));
    EXPECT_EQ(second.Size, 42u);
    EXPECT_EQ(second.Style, 5);
    for (int index : {0, -1, 1001})
        EXPECT_EQ(pack.GetResources(index).Position, 0u) << index;

    // A count beyond the table's 1,000 entries is held to the table.
    PatchU16(bytes, 10, 1500);
    TKQZResourceFile big(Write(bytes, QStringLiteral("big.kqz")));
    ASSERT_TRUE(big.IsValid());
    EXPECT_EQ(big.Count(), MaxResources);
    QString name;
    // Entry 1000 is within the count but all zeros: its size 0 cannot even hold a name. 1001 lies
    // beyond the table.
    EXPECT_TRUE(big.GetResourceData(1000, name).isNull());
    EXPECT_TRUE(big.GetResourceData(1001, name).isNull());
    EXPECT_EQ(big.GetDibObject(1001), nullptr);
}

TEST_F(DibProcs, DataResources)
{
    QByteArray bytes = BuildPackage({
        {DataResource("alpha", "\x01\x02\x03\x04"), 2},                 // Size 45
        {DataResource("bare", ""), 2},                                  // Size 41: no data
        {QByteArray(41, 'n') + "zz", 2},                                // name fills its field
        {DataResource("caf\xe9", "d"), 2},                              // bytes widen to Latin-1
        {DataResource("far", "1234"), 2},                               // moved past the end below
        {DataResource("long", "1234"), 2},                              // grown past the end below
        {DataResource("short", ""), 2},                                 // shrunk below its name
    });
    // Entry 5 now starts where the file ends. Entry 6 claims 146 bytes, though just 86 remain from
    // its start: its own 45 and the 41 of the last resource. Entry 7 claims 10, less than the name
    // field.
    PatchU32(bytes, EntryOffset(5), uint32_t(bytes.size()));
    PatchU32(bytes, EntryOffset(6) + 4, 46 + 100);
    PatchU32(bytes, EntryOffset(7) + 4, 10);
    TKQZResourceFile pack(Write(bytes));
    ASSERT_TRUE(pack.IsValid());

    struct Case { int id; std::optional<QString> name; QByteArray data; };
    const Case cases[] = {
        {1, QStringLiteral("alpha"), "\x01\x02\x03\x04"}, {2, {}, {}}, {3, QString(41, u'n'), "zz"},
        {4, QStringLiteral("café"), "d"}, {5, {}, {}}, {6, {}, {}}, {7, {}, {}}, {0, {}, {}}, {8, {}, {}},
    };
    for (const Case& c : cases) {
        QString name = QStringLiteral("kept");
        // Starts at -1 to show that the size is written as 0 on failure too, unlike the name.
        qint64 size = -1;
        const QByteArray data = pack.GetResourceData(c.id, name, &size);
        EXPECT_EQ(data, c.data) << c.id;
        EXPECT_EQ(data.isNull(), !c.name) << c.id;
        EXPECT_EQ(size, c.data.size()) << c.id;
        EXPECT_EQ(name, c.name.value_or(QStringLiteral("kept"))) << c.id;
    }

    struct StreamCase { int id; QByteArray following; };
    // A resource with a name and no data, id 2, has a stream but no data array: the stream needs
    // 41 bytes, the array at least one more.
    const StreamCase streams[] = {{1, "\x01\x02\x03\x04"}, {2, {}}, {5, {}}, {6, {}}, {7, {}}, {9, {}}};
    for (const StreamCase& c : streams) {
        QIODevice* dev = pack.GetResourceDataStream(c.id);
        const bool expected = c.id <= 2;
        ASSERT_EQ(dev != nullptr, expected) << c.id;
        if (dev) {
            // The stream runs on into the next resource, so the reader has to stop by itself: for
            // id 1 after 45 - 41 = 4 bytes.
            EXPECT_EQ(dev->read(pack.GetResources(c.id).Size - ResourceNameSize), c.following) << c.id;
        }
    }
}

TEST_F(DibProcs, PictureResources)
{
    const QByteArray dex = SampleDex();
    ASSERT_FALSE(dex.isEmpty());
    // The third resource holds a sound picture under style 2. Style decides, not content, so it is
    // not handed out as a picture.
    const QByteArray bytes = BuildPackage({
        {PictureResource(dex, 1, 2, 3, 4), 0},
        {PictureResource(dex, 5, 6, 7, 8), 1},
        {PictureResource(dex, 0, 0, 0, 0), 2},
        {DataResource("data", "1234"), 2},
    });
    TKQZResourceFile pack(Write(bytes));
    ASSERT_TRUE(pack.IsValid());

    struct Case { int id; bool picture; QMargins insets; };
    const Case cases[] = {
        {1, true, QMargins(1, 2, 3, 4)}, {2, true, QMargins(5, 6, 7, 8)},
        {3, false, {}}, {4, false, {}}, {0, false, {}}, {5, false, {}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<TDibObject> dib = pack.GetDibObject(c.id);
        ASSERT_EQ(dib != nullptr, c.picture) << c.id;
        const std::unique_ptr<QImage> bitmap = pack.GetBitmap(c.id);
        ASSERT_EQ(bitmap != nullptr, c.picture) << c.id;
        if (!c.picture)
            continue;
        ASSERT_FALSE(dib->IsEmpty());
        EXPECT_TRUE(SamePixels(*dib->Image(), SamplePicture())) << c.id;
        EXPECT_EQ(dib->CapInsets(), c.insets) << c.id;
        EXPECT_FALSE(dib->HasAlphaChannel()); // made without keeping the alpha plane
        EXPECT_EQ(bitmap->format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_TRUE(SamePixels(*bitmap, SamplePicture())) << c.id;
    }
    // Requests may come in any order through the one file stream.
    QString name;
    EXPECT_EQ(pack.GetResourceData(4, name), QByteArray("1234"));
    EXPECT_EQ(pack.GetDibObject(1)->CapInsets(), QMargins(1, 2, 3, 4));
}

TEST_F(DibProcs, OldVersionPicturesHaveNoInsets)
{
    // The 17 bytes after the image are the same as in a current package; the id alone makes the
    // reader ignore them.
    const QByteArray dex = SampleDex();
    // Even trailing bytes inside the resource are not insets in an old package.
    QByteArray bytes = BuildPackage({{PictureResource(dex, 9, 9, 9, 9), 0}, {DataResource("x", "1"), 2}},
                                    ResourceFileOldID);
    TKQZResourceFile pack(Write(bytes));
    ASSERT_TRUE(pack.IsValid());
    EXPECT_TRUE(pack.IsOldVersion());
    const std::unique_ptr<TDibObject> dib = pack.GetDibObject(1);
    ASSERT_TRUE(dib && !dib->IsEmpty());
    EXPECT_EQ(dib->CapInsets(), QMargins());
    EXPECT_TRUE(SamePixels(*dib->Image(), SamplePicture()));
}

TEST_F(DibProcs, DamagedPictures)
{
    const QByteArray dex = SampleDex();
    QByteArray badMagic = PictureResource(dex, 1, 1, 1, 1);
    badMagic[0] = 'X';
    QByteArray bytes = BuildPackage({
        {PictureResource(dex, 1, 2, 3, 4).left(dex.size() / 2), 0}, // image cut short
        {dex, 0},                                                   // insets missing
        {PictureResource(dex, 1, 2, 3, 4).left(dex.size() + 6), 0}, // insets cut short
        {badMagic, 0},                                              // rejected header
        {PictureResource(dex, 1, 2, 3, 4), 0},                      // grown past the end below
        {PictureResource(dex, 1, 2, 3, 4), 0},                      // starts past the end below
    });
    PatchU32(bytes, EntryOffset(5) + 4, uint32_t(bytes.size()));
    // Added in 32 bits, this position and a size of at least 17 would wrap to a small number and
    // seem to lie inside the file.
    PatchU32(bytes, EntryOffset(6), 0xFFFFFFF0u);
    TKQZResourceFile pack(Write(bytes));
    ASSERT_TRUE(pack.IsValid());

    struct Case { int id; bool object; bool empty; };
    // Damage inside an entry that fits the file still gives an object, empty if the image fails.
    // An entry that reaches outside gives none. Insets are taken whole or not at all: in case 3
    // the complete left inset is dropped with the rest.
    const Case cases[] = {{1, true, true}, {2, true, false}, {3, true, false}, {4, true, true}, {5, false, true}, {6, false, true}};
    for (const Case& c : cases) {
        const std::unique_ptr<TDibObject> dib = pack.GetDibObject(c.id);
        ASSERT_EQ(dib != nullptr, c.object) << c.id;
        if (dib) {
            EXPECT_EQ(dib->IsEmpty(), c.empty) << c.id;
            EXPECT_EQ(dib->CapInsets(), QMargins()) << c.id;
        }
        EXPECT_EQ(pack.GetBitmap(c.id) != nullptr, !c.empty) << c.id;
    }
}

TEST_F(DibProcs, TruncatedPackagesAnswerOnlyForWholeResources)
{
    const QByteArray dex = SampleDex();
    const QByteArray full = BuildPackage({
        {DataResource("one", "11111111"), 2},
        {PictureResource(dex, 1, 2, 3, 4), 0},
        {DataResource("three", "333"), 2},
    });
    // Starts one byte past the header, the shortest length that opens. The first resource ends at
    // 9012 + 49 = 9061, so it is missing at the cut 9055 and there at 9062.
    for (int cut = HeaderBytes + 1; cut < full.size(); cut += 7) {
        QByteArray bytes = full.left(cut);
        FixFileSize(bytes); // the header agrees with the damaged length, so the package opens
        TKQZResourceFile pack(Write(bytes));
        ASSERT_TRUE(pack.IsValid()) << cut;
        for (int id = 1; id <= 3; ++id) {
            const TResourceInfo info = pack.GetResources(id);
            const bool whole = info.Position + info.Size <= uint32_t(cut);
            QString name;
            EXPECT_EQ(!pack.GetResourceData(id, name).isNull(), whole) << cut << " " << id;
            EXPECT_EQ(pack.GetResourceDataStream(id) != nullptr, whole) << cut << " " << id;
            const std::unique_ptr<TDibObject> dib = pack.GetDibObject(id);
            // The data and stream calls above serve the picture as well, since they do not look at
            // the style; a picture needs style 0 or 1.
            EXPECT_EQ(dib != nullptr, whole && id == 2) << cut << " " << id;
            if (dib) {
                EXPECT_EQ(dib->CapInsets(), QMargins(1, 2, 3, 4)) << cut;
            }
        }
    }
}

TEST_F(DibProcs, HostilePackagesDoNotCrash)
{
    // The fixed seed repeats the same packages in each run, so the round and id in a failure
    // message are enough to find the case again.
    QRandomGenerator rng(2024);
    const QByteArray dex = SampleDex();
    for (int round = 0; round < 60; ++round) {
        std::vector<Resource> resources;
        for (int n = 0; n < 6; ++n) {
            QByteArray body;
            switch (rng.bounded(3)) {
            // bounded() excludes its limit; the + 1 lets the whole image occur as well as the
            // empty one.
            case 0: body = dex.left(rng.bounded(int(dex.size()) + 1)); break;
            case 1: { // a DEX header that promises far more than it holds
                body = dex.left(24);
                if (body.size() == 24) PatchU32(body, 14, rng.generate());
                break;
            }
            default:
                body.resize(rng.bounded(200));
                for (char& ch : body) ch = char(rng.bounded(256));
            }
            resources.push_back({body, uint8_t(rng.bounded(3))});
        }
        QByteArray bytes = BuildPackage(resources);
        // The file size in the header stays right, so the package opens and the damage is met when
        // an entry is read.
        for (int n = 1; n <= 6; ++n) // some entries point anywhere
            if (rng.bounded(3) == 0) {
                PatchU32(bytes, EntryOffset(n), rng.generate());
                PatchU32(bytes, EntryOffset(n) + 4, rng.generate());
            }
        TKQZResourceFile pack(Write(bytes));
        ASSERT_TRUE(pack.IsValid());
        // Each answer is whole or nothing: data and streams only for entries inside the file,
        // pictures whose size is their bitmap's.
        for (int id = 0; id <= 7; ++id) {
            SCOPED_TRACE(testing::Message() << "round " << round << " id " << id);
            const TResourceInfo info = pack.GetResources(id);
            // Widened to 64 bits before adding, as two random 32-bit values can exceed the range
            // and wrap.
            const bool inside = id >= 1 && id <= pack.Count() && qint64(info.Position) + info.Size <= bytes.size();
            QString name;
            qint64 size = 0;
            const QByteArray data = pack.GetResourceData(id, name, &size);
            EXPECT_EQ(size, data.size());
            EXPECT_EQ(!data.isNull(), inside && info.Size > 41);
            if (!data.isNull()) {
                EXPECT_EQ(data, bytes.mid(qsizetype(info.Position) + 41, qsizetype(info.Size) - 41));
            }
            QIODevice* stream = pack.GetResourceDataStream(id);
            EXPECT_EQ(stream != nullptr, inside && info.Size >= 41);
            if (stream) {
                // The stream is placed behind the name, at the resource's position in the package
                // file itself.
                EXPECT_EQ(stream->pos(), qint64(info.Position) + 41);
            }
            const std::unique_ptr<TDibObject> dib = pack.GetDibObject(id);
            // Random bytes under a picture style still give an object; whether an image came out
            // of them shows in IsEmpty().
            EXPECT_EQ(dib != nullptr, inside && info.Style <= 1);
            const bool picture = dib && !dib->IsEmpty();
            if (picture) {
                EXPECT_EQ(QSize(dib->Width(), dib->Height()), dib->Image()->size());
                EXPECT_FALSE(dib->HasAlphaChannel());
            } else if (dib) {
                EXPECT_EQ(dib->Width(), 0);
                EXPECT_EQ(dib->CapInsets(), QMargins());
            }
            const std::unique_ptr<QImage> bitmap = pack.GetBitmap(id);
            EXPECT_EQ(bitmap != nullptr, picture);
            if (bitmap && picture) {
                EXPECT_EQ(*bitmap, *dib->Image());
            }
        }
    }
}

TEST(DibProcsBitmap, BitmapFromBuffer)
{
    const QImage picture = SamplePicture();
    const QByteArray png = Encoded(picture, "PNG");
    // JPEG stores no transparency, so the picture is turned into an opaque format first.
    const QByteArray jpeg = Encoded(picture.convertToFormat(QImage::Format_RGB32), "JPG");
    ASSERT_FALSE(png.isEmpty());
    ASSERT_FALSE(jpeg.isEmpty());
    struct Case { const char* name; QByteArray bytes; bool decodes; };
    // 16 bytes hold the 8-byte PNG signature and the length and type of the first chunk, but no
    // picture size: recognised as PNG, yet not decodable.
    const Case cases[] = {
        {"png", png, true}, {"jpeg", jpeg, true}, {"text", "not a picture", false},
        {"png signature only", png.left(16), false}, {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<QImage> img = BitmapFromBuffer(c.bytes.constData(), c.bytes.size());
        ASSERT_EQ(img != nullptr, c.decodes) << c.name;
        if (img) {
            // JPEG changes colours, so size and format are what both kinds can be held to. The
            // exact pixels are compared below for the lossless PNG.
            EXPECT_EQ(img->size(), QSize(3, 2)) << c.name;
            EXPECT_EQ(img->format(), QImage::Format_ARGB32_Premultiplied) << c.name;
        }
    }
    EXPECT_TRUE(SamePixels(*BitmapFromBuffer(png.constData(), png.size()), picture));
    // Null with a length, and a sound buffer with length 0, both count as no picture.
    EXPECT_EQ(BitmapFromBuffer(nullptr, 10), nullptr);
    EXPECT_EQ(BitmapFromBuffer(png.constData(), 0), nullptr);
}
