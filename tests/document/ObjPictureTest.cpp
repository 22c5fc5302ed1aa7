// Picture holder and embedded picture: decoding by signature, dark-mode copy, thumbnails, stored
// form (DEX written, codec data read), placeholder, scale normalisation and show-content.
#include "PackedValue.h"
#include "ObjFixture.h"

#include "core/PictureLimit.h"
#include "core/XQDibObj.h"
#include "document/model/FEImage.h"
#include "document/model/FEObjPicture.h"
#include "document/model/FEObjects.h"
#include "database/DatabaseFixtures.h"
#include "database/ODFComps.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pimoli {
namespace {

using test::Bytes;
using test::Canvas;
using test::Data;
using test::THostInfo;

// For this format fill writes the value as the raw pixel, so C must already be premultiplied.
// Opaque colours are the same in both forms.
QImage Solid(int W, int H, QRgb C)
{
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(C);
    return img;
}

// PNG is lossless, so tests can compare pixels exactly after a round trip.
QByteArray Png(const QImage& Img)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    Img.save(&buf, "PNG");
    return b;
}

QByteArray Dex(const QImage& Img)
{
    TDibObject dib(false);
    // AssignBitmap takes a pointer to a non-const image, hence the local copy.
    QImage copy = Img;
    dib.AssignBitmap(&copy, false);
    QByteArray r = dib.SaveDexToBytes(100);
    // The local image is destroyed before dib, since it was declared later. Detaching it first
    // keeps dib from holding a pointer to a dead image when its own destructor runs.
    dib.AssignBitmap(nullptr, false);
    return r;
}

// H is passed by value, so the caller's header keeps its old size. Setting oiSize from Data keeps
// the two in step; tests that need a mismatch cut the finished block.
QByteArray Block(TObjectInfo H, const QByteArray& Data)
{
    H.oiSize = uint32_t(Data.size());
    return QByteArray(reinterpret_cast<const char*>(&H), sizeof H) + Data;
}

// A block is taken for DEX only when it is longer than 24 bytes and its signature matches;
// changing byte 22 is enough to have it refused.
TEST(KQZImage, DexSignatureNeedsMoreThanTwentyFourBytes)
{
    QByteArray b = Dex(Solid(4, 3, qRgb(1, 2, 3)));
    ASSERT_GT(b.size(), 24);
    EXPECT_TRUE(TKQZImage::IsDexData(Data(b), uint32_t(b.size())));
    EXPECT_FALSE(TKQZImage::IsDexData(Data(b), 24));
    QByteArray bad = b;
    bad[22] = 25;
    EXPECT_FALSE(TKQZImage::IsDexData(Data(bad), uint32_t(bad.size())));
    TKQZImage img;
    int changes = 0;
    img.OnChanged = [&](TKQZImage*) { ++changes; };
    img.SetImageData(b.constData(), uint32_t(b.size()));
    EXPECT_EQ(img.Width(), 4);
    EXPECT_EQ(changes, 1);
    img.SetImageData(b.constData(), 24); // taken for codec data, which it is not
    EXPECT_TRUE(img.Empty());
    img.SetImageData(nullptr, 0);
    // The two calls since the last count add one change between them: the picture was lost once,
    // and clearing an already empty holder is not reported again.
    EXPECT_EQ(changes, 2);
}

// The smaller of the two ratios wins and the aspect is kept. A picture of 300 by 200 in 100 by 50
// is scaled by min(1/3, 1/4) to 75 by 50. A picture that already fits, such as 50 by 50 in 100 by
// 100, is not enlarged.
TEST(KQZImage, FittedSizes)
{
    struct { int W, H, w, h, rw, rh; } cases[] = {
        {400, 100, 100, 100, 100, 25}, {100, 400, 100, 100, 25, 100}, {50, 50, 100, 100, 50, 50},
        {300, 200, 100, 50, 75, 50},   {200, 300, 50, 100, 50, 75},
    };
    for (auto c : cases)
        EXPECT_EQ(TKQZImage::FittedSize(c.W, c.H, c.w, c.h), QSize(c.rw, c.rh)) << c.W << "x" << c.H;
    TKQZImage img;
    const QImage src = Solid(400, 100, qRgb(9, 9, 9));
    img.SetImage(&src);
    EXPECT_EQ(img.CreateThumbnail(100, 100)->size(), QSize(100, 25));
    EXPECT_EQ(img.CreateThumbnailImage(100, 100)->size(), QSize(100, 25));
}

// Each colour channel becomes 255 minus its value, so (10, 20, 30) turns into (245, 235, 225),
// while alpha is left alone. The second pixel is fully transparent and must stay so instead of
// becoming white.
TEST(KQZImage, DarkCopyInvertsColoursKeepsAlphaAndIsBuiltOncePerPicture)
{
    TKQZImage img;
    QImage src(2, 1, QImage::Format_ARGB32_Premultiplied);
    src.setPixel(0, 0, qRgba(10, 20, 30, 255));
    src.setPixel(1, 0, qRgba(0, 0, 0, 0));
    img.SetImage(&src);
    img.SetDarkMode(true);
    QImage out = Canvas(2, 1);
    {
        QPainter p(&out);
        img.Draw(&p, QRectF(0, 0, 2, 1), 1.0f);
        // The inverted copy is built by Draw. Getting the same pointer after a second Draw shows
        // that it was reused.
        ASSERT_TRUE(img.HasInvertImage());
        const QImage* first = img.InvertImage();
        img.Draw(&p, QRectF(0, 0, 2, 1), 1.0f);
        EXPECT_EQ(img.InvertImage(), first);
    }
    EXPECT_EQ(img.InvertImage()->pixel(0, 0), qRgba(245, 235, 225, 255));
    EXPECT_EQ(qAlpha(img.InvertImage()->pixel(1, 0)), 0);
    // A new picture has to drop the inverted copy, or dark mode would go on drawing the old one.
    img.SetImage(&src);
    EXPECT_FALSE(img.HasInvertImage());
}

TEST(KQZImage, UnreadableFileLeavesThePictureUnchanged)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.png");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }
    TKQZImage img;
    const QImage src = Solid(3, 3, qRgb(5, 6, 7));
    img.SetImage(&src);
    EXPECT_FALSE(img.LoadImageFromFile(bad));
    EXPECT_FALSE(img.LoadImageFromFile(dir.filePath("missing.png")));
    // Both the undecodable and the missing file must leave the 3 by 3 picture in place. The
    // readable file that follows shows that the failures did not leave the holder unusable.
    EXPECT_EQ(img.Width(), 3);
    const QString good = dir.filePath("good.png");
    ASSERT_TRUE(Solid(7, 2, qRgb(1, 1, 1)).save(good));
    EXPECT_TRUE(img.LoadImageFromFile(good));
    EXPECT_EQ(img.Width(), 7);
}

// A picture from a memo of a database record; an inactive component or an empty memo leaves none.
TEST(KQZImage, LoadsFromADatabaseMemo)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("pics.odf");
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Solid(4, 3, qRgb(9, 8, 7)).save(&b, "PNG"));
    }
    {
        auto f = TODFFile::CreateNew(file, test::MakeStructure({{ftMemo, "PIC", 0, 0}}));
        ASSERT_NE(f, nullptr);
        f->AppendBlank();
        f->AppendBlank();
        ASSERT_EQ(f->SaveToMemo("PIC", png.constData(), uint32_t(png.size()), 12), 0);
        f->Flush();
    }
    TKQZImage img;
    TODFObj odf;
    const QImage src = Solid(2, 2, qRgb(1, 2, 3));
    // A picture is set beforehand so that Empty afterwards proves it was dropped, not merely that
    // none was there.
    img.SetImage(&src);
    img.LoadFromMemo(&odf, "PIC", 2); // inactive: the picture is dropped, nothing read
    EXPECT_TRUE(img.Empty());
    odf.SetFilename(file);
    odf.SetActive(true);
    ASSERT_TRUE(odf.Active());
    img.LoadFromMemo(&odf, "PIC", 2);
    EXPECT_EQ(img.Width(), 4);
    EXPECT_EQ(img.Height(), 3);
    img.LoadFromMemo(&odf, "PIC", 1); // record 1 has no memo data
    EXPECT_TRUE(img.Empty());
}

// A header without data is still a valid picture object. It takes the placeholder size of 10 by 10
// and is written back as 200 bytes.
TEST(ImageObj, EmptyStoredPictureIsATenByTenMaroonBox)
{
    THostInfo info;
    const QByteArray b = Block(test::Header(osPicture), {});
    uint64_t used = 0;
    auto o = TEditorObjects::CreateObjectFrom(&info, Data(b), uint64_t(b.size()), 0, used);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(test::Val(o->ObjectInfo().oiWidth), 10);
    EXPECT_EQ(test::Val(o->ObjectInfo().oiSize), 0u);
    EXPECT_EQ(o->GetDataSize(), 200u);
    QImage img = Canvas(20, 20);
    {
        QPainter p(&img);
        // The baseline of 10 less the height of 10 puts the top at row 0, so (5, 5) is inside the
        // box and (5, 12) below it. The maroon is 0x000080, with red in the low byte.
        o->DrawObject(&p, 0, 10, false); // inline: top = baseline - height
    }
    EXPECT_EQ(img.pixel(5, 5), ColorToAlphaColor(0x000080));
    EXPECT_EQ(img.pixel(5, 12), 0u);
}

// The first write differs from the input, because PNG data turns into DEX and header fields are
// normalised. Byte equality therefore holds from the written block onwards: reading that and
// writing again must change nothing.
TEST(ImageObj, CodecDataIsWrittenAsDexAndReadsBackByteExact)
{
    THostInfo info;
    TObjectInfo h = test::Header(osPicture);
    h.oiScale = 3;
    h.oiBelowHeight = 7;
    const QByteArray b = Block(h, Png(Solid(12, 8, qRgb(200, 10, 10))));
    uint64_t used = 0;
    auto o = TEditorObjects::CreateObjectFrom(&info, Data(b), uint64_t(b.size()), 0, used);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(used, uint64_t(b.size()));
    EXPECT_EQ(test::Val(o->ObjectInfo().oiScale), 1);
    EXPECT_EQ(test::Val(o->ObjectInfo().oiWidth), 12);
    // The size is asked before writing, since a caller may use it to reserve the buffer; the two
    // must agree exactly.
    const uint32_t announced = o->GetDataSize();
    const QByteArray written = Bytes(*o);
    EXPECT_EQ(uint32_t(written.size()), announced);
    EXPECT_TRUE(TKQZImage::IsDexData(Data(written) + 200, uint32_t(written.size() - 200)));
    TObjectInfo wh;
    ASSERT_TRUE(ReadObjectInfo(Data(written), uint64_t(written.size()), 0, wh));
    // The stored 7 is not carried through: the written header has 0 here, just as oiScale went
    // from 3 to 1 on reading.
    EXPECT_EQ(test::Val(wh.oiBelowHeight), 0);
    EXPECT_EQ(test::Val(wh.oiSize), uint32_t(written.size() - 200));
    auto back = TEditorObjects::CreateObjectFrom(&info, Data(written), uint64_t(written.size()), 0, used);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Bytes(*back), written);
    EXPECT_EQ(static_cast<TImageObj*>(back.get())->Image().Image()->pixel(3, 3), qRgb(200, 10, 10));
    // Cuts are tried at steps of 7 bytes, which reach into both the header and the picture data
    // without decoding once per byte. None may yield an object.
    for (qsizetype n = 0; n < written.size(); n += 7)
        EXPECT_EQ(TEditorObjects::CreateObjectFrom(&info, Data(written), uint64_t(n), 0, used), nullptr) << n;
}

// Dark mode is switched on for both objects, but just the one with oiAutoDark set draws inverted
// colours. The other keeps its stored ones.
TEST(ImageObj, DarkModeFollowsOnlyAutoDarkPictures)
{
    THostInfo info;
    for (bool autoDark : {false, true}) {
        TObjectInfo h = test::Header(osPicture);
        h.oiAutoDark = autoDark;
        auto o = TImageObj::CreateFromBitmap(&info, 1, &h, Solid(4, 4, qRgb(10, 20, 30)));
        o->SetDarkMode(true);
        QImage img = Canvas(4, 4);
        {
            QPainter p(&img);
            o->DrawObject(&p, 0, 4, false);
        }
        EXPECT_EQ(img.pixel(1, 1), autoDark ? qRgb(245, 235, 225) : qRgb(10, 20, 30));
    }
}

TEST(ImageObj, ShowContentOffDrawsThePlaceholderAndListSwitchesOnlyKindsOneAndFive)
{
    THostInfo info;
    TEditorObjects& l = *info.eiObjects;
    for (uint16_t kind : {osPicture, osPictureOld5, osPictureOld10}) {
        const QByteArray b = Block(test::Header(kind, uint8_t(l.Count() + 1)), Dex(Solid(30, 30, qRgb(0, 200, 0))));
        // LoadFrom returns the position after the last block read, so from offset 0 it equals the
        // block size. The IDs follow the count and come out as 1, 2 and 3.
        ASSERT_EQ(l.LoadFrom(Data(b), uint64_t(b.size()), 0, 1), b.size());
    }
    l.SetShowContent(false);
    std::vector<bool> shown;
    for (int i = 0; i < 3; ++i) shown.push_back(l.GetObject(i)->ShowContent());
    EXPECT_EQ(shown, (std::vector<bool>{false, false, true}));
    TObjectItem* o = l.GetObject(0);
    // With the content off, Fit gives the placeholder size of 10 although the picture is 30 wide
    // and has ample room.
    o->Fit(0, 1000, 1000);
    EXPECT_EQ(test::Val(o->ObjectInfo().oiWidth), 10);
    QImage img = Canvas(40, 40);
    {
        QPainter p(&img);
        o->DrawObject(&p, 0, 10, false);
    }
    EXPECT_EQ(img.pixel(5, 5), ColorToAlphaColor(0x000080));
    // Column 15 would be green if the picture of 30 by 30 were drawn, so a clear pixel shows that
    // the placeholder took its place.
    EXPECT_EQ(img.pixel(15, 5), 0u);
    // An old kind keeps its stored number and is not rewritten to the current one.
    EXPECT_EQ(test::Val(l.GetObject(2)->ObjectInfo().oiStyle), osPictureOld10);
}

TEST(ImageObj, LinkedPictureComesFromTheHostAndStoresTheHeaderAlone)
{
    THostInfo info;
    const QByteArray png = Png(Solid(6, 5, qRgb(1, 2, 3)));
    info.HostData.assign(png.begin(), png.end());
    TObjectInfo h = test::Header(osPicture);
    h.oiLink = 1;
    // No data is passed in; the size of 6 by 5 is known only because the host delivered the
    // picture during construction.
    TImageObj o(&info, 1, &h, nullptr, 0);
    EXPECT_EQ(test::Val(o.ObjectInfo().oiWidth), 6);
    EXPECT_EQ(o.GetDataSize(), 200u);
    const QByteArray b = Bytes(o);
    ASSERT_EQ(b.size(), 200);
    TObjectInfo wh;
    ASSERT_TRUE(ReadObjectInfo(Data(b), 200, 0, wh));
    EXPECT_EQ(test::Val(wh.oiSize), 0u);
    auto copy = TEditorObjects::CopyObject(&info, 4, o);
    ASSERT_NE(copy, nullptr);
    // The stored form holds no picture bytes, yet the copy has its picture of width 6 as well.
    EXPECT_EQ(static_cast<TImageObj*>(copy.get())->Image().Width(), 6);
}

TEST(ImageObj, ResetFromAnUnreadableFileKeepsThePicture)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.jpg");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("garbage");
    }
    THostInfo info;
    // The object starts with a picture of 9 by 9, so a width of 9 after the failed load shows that
    // it was kept. A successful load also renews the origin size, which OriginHeight confirms.
    auto o = TImageObj::CreateFromBitmap(&info, 1, nullptr, Solid(9, 9, qRgb(1, 1, 1)));
    EXPECT_FALSE(o->ResetImageFromFile(bad));
    EXPECT_EQ(o->Image().Width(), 9);
    const QString good = dir.filePath("good.png");
    ASSERT_TRUE(Solid(3, 4, qRgb(1, 1, 1)).save(good));
    EXPECT_TRUE(o->ResetImageFromFile(good));
    EXPECT_EQ(test::Val(o->ObjectInfo().oiHeight), 4);
    EXPECT_EQ(o->OriginHeight(), 4);
}

// A picture block pasted into a list takes the next free ID, the list's document and its
// show-content switch; blocks of another kind, short blocks and a full list add nothing.
TEST(ImageObj, InsertedFromABufferTakesTheListsIDDocumentAndShowContent)
{
    THostInfo info;
    TEditorObjects& l = *info.eiObjects;
    const QByteArray first = Block(test::Header(osPicture, 1), Dex(Solid(8, 8, qRgb(9, 9, 9))));
    ASSERT_EQ(l.LoadFrom(Data(first), uint64_t(first.size()), 0, 1), first.size());
    l.SetShowContent(false);

    // The block carries ID 1, which the list already uses, so the object must be given 2. Its old
    // kind number is kept, and its size is that of the picture even though its content is switched
    // off.
    const QByteArray b = Block(test::Header(osPictureOld5, 1), Png(Solid(30, 20, qRgb(0, 200, 0))));
    TObjectItem* o = l.InsertImageFromBuffer(Data(b), uint64_t(b.size()));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.GetObject(1), o);
    EXPECT_EQ(test::Val(o->ObjectInfo().oiID), 2);
    EXPECT_EQ(test::Val(o->ObjectInfo().oiStyle), osPictureOld5);
    EXPECT_EQ(o->EditorInfo(), &info);
    EXPECT_FALSE(o->ShowContent());
    EXPECT_EQ(test::Val(o->ObjectInfo().oiWidth), 30);
    EXPECT_EQ(test::Val(o->ObjectInfo().oiHeight), 20);

    const QByteArray caption = Block(test::Header(osCaption, 1), QByteArray(91, '\0'));
    // The caption is a complete block and is refused for its kind alone. The other two are picture
    // blocks cut by one byte of data and within the 200 byte header.
    const QByteArray refused[] = {caption, b.left(b.size() - 1), b.left(150)};
    for (const QByteArray& r : refused) {
        EXPECT_EQ(l.InsertImageFromBuffer(Data(r), uint64_t(r.size())), nullptr);
        EXPECT_EQ(l.Count(), 2);
    }
    EXPECT_EQ(l.InsertImageFromBuffer(nullptr, 0), nullptr);

    THostInfo full;
    // IDs run from 1 to 255, so this list has none left. Pictures without data keep the setup
    // quick.
    for (int id = 1; id <= 255; ++id) {
        const QByteArray e = Block(test::Header(osPicture, uint8_t(id)), QByteArray());
        ASSERT_EQ(full.eiObjects->LoadFrom(Data(e), uint64_t(e.size()), 0, 1), e.size());
    }
    EXPECT_EQ(full.eiObjects->InsertImageFromBuffer(Data(b), uint64_t(b.size())), nullptr);
    EXPECT_EQ(full.eiObjects->Count(), 255);
}

// Stored data, in DEX or codec form, that declares a picture side past the picture limit is
// not decoded: the object keeps its stored size and draws the placeholder.
TEST(ImageObj, PicturesPastTheLimitAreNotDecoded)
{
    // The limit is inclusive: a side of exactly MaxPictureSide is decoded, one pixel more is not.
    // Height counts as well as width, hence the rotated picture, and a second side of 2 keeps the
    // images small.
    THostInfo info;
    const QImage wide = Solid(MaxPictureSide + 1, 2, qRgb(200, 0, 0));
    const QImage edge = Solid(MaxPictureSide, 2, qRgb(200, 0, 0));
    struct Case { QByteArray data; bool decoded; } cases[] = {
        {Png(wide), false}, {Dex(wide), false}, {Png(wide.transformed(QTransform().rotate(90))), false},
        {Png(edge), true}, {Dex(edge), true},
    };
    for (const Case& c : cases) {
        TObjectInfo h = test::Header(osPicture, 1);
        h.oiWidth = 50;
        h.oiHeight = 40;
        const QByteArray b = Block(h, c.data);
        TObjectItem* o = info.eiObjects->InsertImageFromBuffer(Data(b), uint64_t(b.size()));
        ASSERT_NE(o, nullptr);
        auto* picture = dynamic_cast<TImageObj*>(o);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(!picture->Image().Empty(), c.decoded);
        // The header says 50 by 40. A decoded picture replaces that with its own width, while a
        // refused one leaves 50 standing.
        EXPECT_EQ(test::Val(o->ObjectInfo().oiWidth), c.decoded ? MaxPictureSide : 50);
        // Each case starts from an empty list again; neither o nor picture may be used after this.
        info.eiObjects->Delete(o);
    }
}

} // namespace
} // namespace pimoli
