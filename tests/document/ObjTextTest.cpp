// Embedded text box: stored form (sizes, round trip, truncated and hostile S), copies and drawing.
#include "PackedValue.h"
#include "ObjFixture.h"

#include "document/model/FEObjText.h"
#include "document/model/FEObjects.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace pimoli {
namespace {

using test::Bytes;
using test::Canvas;
using test::Data;
using test::InkOf;
using test::THostInfo;

TTextInfo Props(TEditorInfo& Info)
{
    TTextInfo t;
    // Clearing the whole structure also settles any padding and the fields not set below, so
    // stored forms can be compared byte by byte.
    std::memset(&t, 0, sizeof t);
    t.tiFormat = Info.GetDefaultCharFormat();
    t.tiFormat.ftColor = 0x000000;
    // With red in the low byte this background is yellow and the frame colour below is blue.
    t.tiBackground = 0x00FFFF;
    t.tiFill = 1;
    t.tiFrame = 1;
    t.tiFrameColor = 0xFF0000;
    return t;
}

TObjectInfo BoxHeader(uint16_t W = 120, uint16_t H = 60)
{
    TObjectInfo h = test::Header(osTextBox, 2);
    h.oiWidth = W;
    h.oiHeight = H;
    return h;
}

// S is the byte count of the text: two bytes per character plus four, or 0 for an empty text.
// "abc" gives 3 * 2 + 4 = 10, and the block is 200 of header, 100 of fixed data and S, so 310.
TEST(TextObj, StoredSizesFollowTheText)
{
    THostInfo info;
    const TTextInfo p = Props(info);
    const TObjectInfo h = BoxHeader();
    struct { QString text; uint32_t s; int total; } cases[] = {
        {"abc", 10, 310}, {"", 0, 300}, {QString(200, QChar(u'x')), 404, 704},
    };
    for (const auto& c : cases) {
        TTextObject t(&info, 2, &h, &p, c.text);
        const QByteArray b = Bytes(t);
        ASSERT_EQ(b.size(), c.total);
        // S is the last four bytes of the fixed data. It is read through qFromLittleEndian, which
        // needs no alignment of the pointer.
        EXPECT_EQ(qFromLittleEndian<uint32_t>(Data(b) + 296), c.s);
        EXPECT_EQ(test::Val(t.ObjectInfo().oiSize), c.s + 100);
        uint64_t used = 0;
        auto back = TEditorObjects::CreateObjectFrom(&info, Data(b), uint64_t(b.size()), 0, used);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(used, uint64_t(c.total));
        EXPECT_EQ(static_cast<TTextObject*>(back.get())->Text(), c.text);
        EXPECT_EQ(Bytes(*back), b);
    }
}

// SetText does not touch oiSize, which stays at 100 + 10 = 110 from "abc", while the new text has
// S = 11 * 2 + 4 = 26. Reading must therefore go by S for the text; going by oiSize would cut it
// short.
TEST(TextObj, SetTextKeepsTheConstructionSizeInTheHeader)
{
    THostInfo info;
    const TTextInfo p = Props(info);
    const TObjectInfo h = BoxHeader();
    TTextObject t(&info, 2, &h, &p, "abc");
    t.SetText("longer text");
    const QByteArray b = Bytes(t);
    TObjectInfo written;
    ASSERT_TRUE(ReadObjectInfo(Data(b), uint64_t(b.size()), 0, written));
    EXPECT_EQ(test::Val(written.oiSize), 110u);
    uint64_t used = 0;
    auto back = TEditorObjects::CreateObjectFrom(&info, Data(b), uint64_t(b.size()), 0, used);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<TTextObject*>(back.get())->Text(), "longer text");
}

TEST(TextObj, TextStopsAtItsNulOrItsSizeAndHostileSizesAreRefused)
{
    THostInfo info;
    const TTextInfo p = Props(info);
    const TObjectInfo h = BoxHeader();
    TTextObject t(&info, 2, &h, &p, "abcd");
    const QByteArray b = Bytes(t); // S = 12
    // Patches S in a copy and leaves the block's real length alone, so the two can disagree.
    auto withS = [&](uint32_t S) {
        QByteArray r = b;
        qToLittleEndian<uint32_t>(S, reinterpret_cast<uint8_t*>(r.data()) + 296);
        return r;
    };
    // S = 4 holds two characters. The odd fifth byte is no whole character and is ignored, 8 ends
    // without a NUL, and 12 includes one. In each case used still advances by the full S.
    struct { uint32_t s; const char* text; } cases[] = {{4, "ab"}, {5, "ab"}, {8, "abcd"}, {12, "abcd"}};
    for (auto c : cases) {
        const QByteArray r = withS(c.s);
        uint64_t used = 0;
        auto o = TEditorObjects::CreateObjectFrom(&info, Data(r), uint64_t(r.size()), 0, used);
        ASSERT_NE(o, nullptr) << c.s;
        EXPECT_EQ(static_cast<TTextObject*>(o.get())->Text(), c.text);
        EXPECT_EQ(used, 300u + c.s);
    }
    // The block has 12 bytes of text, so 13 is one too many. The largest value would wrap in 32
    // bits, where 300 + 0xFFFFFFFF gives 299 and would seem to fit.
    for (uint32_t s : {13u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        const QByteArray r = withS(s);
        uint64_t used = 0;
        EXPECT_EQ(TEditorObjects::CreateObjectFrom(&info, Data(r), uint64_t(r.size()), 0, used), nullptr) << s;
    }
    // Any shorter prefix is refused, whether it ends in the header, the fixed data or the text.
    for (qsizetype n = 0; n < b.size(); ++n) {
        uint64_t used = 0;
        EXPECT_EQ(TEditorObjects::CreateObjectFrom(&info, Data(b), uint64_t(n), 0, used), nullptr) << n;
    }
}

TEST(TextObj, CopyAndResize)
{
    THostInfo info;
    const TTextInfo p = Props(info);
    const TObjectInfo h = BoxHeader();
    TTextObject t(&info, 2, &h, &p, "copy me");
    EXPECT_TRUE(t.CanResize());
    EXPECT_TRUE(t.IsFloated());
    t.ResetSize(200, 90);
    EXPECT_EQ(t.OriginWidth(), 200);
    auto c = TEditorObjects::CopyObject(&info, 8, t);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(static_cast<TTextObject*>(c.get())->Text(), "copy me");
    EXPECT_EQ(test::Val(c->ObjectInfo().oiWidth), 200);
    // The copy has another ID, so the comparison leaves out the 200 header bytes.
    EXPECT_EQ(Bytes(*c).mid(200), Bytes(t).mid(200));
}

// The box of 60 by 30 at (20, 10) ends at (80, 40). At scale 2 its ink starts at pixel (40, 20)
// and, with one unit of growth, may reach 2 * 81 - 1 = 161 across and 81 down. The text is too
// long on purpose, to test the clipping.
TEST(TextObj, DrawingStaysInsideTheBoxGrownByOnePixel)
{
    THostInfo info;
    info.eiScale = 2.0f;
    TTextInfo p = Props(info);
    p.tiFrame = 3;
    const TObjectInfo h = BoxHeader(60, 30);
    TTextObject t(&info, 2, &h, &p, "a rather long text that overflows the box");
    QImage img = Canvas(220, 140);
    {
        QPainter painter(&img);
        t.DrawObject(&painter, 20, 10, false); // floated: box (20, 10, 80, 40)
    }
    const auto ink = InkOf(img);
    ASSERT_TRUE(ink.any());
    EXPECT_EQ(ink.left, 40);
    EXPECT_EQ(ink.top, 20);
    EXPECT_LE(ink.right, 2 * 81 - 1);
    EXPECT_LE(ink.bottom, 2 * 41 - 1);
    // Filled with the background inside the frame.
    const QRgb mid = img.pixel(50, 70);
    // The probe may land on a glyph, so either the plain background or a dark pixel is accepted;
    // the background has full red, the text has none.
    EXPECT_TRUE(mid == ColorToAlphaColor(0x00FFFF) || qRed(mid) < 128) << std::hex << mid;
}

TEST(TextObj, TextDrawsInsideTheInnerMargins)
{
    THostInfo info;
    TTextInfo p = Props(info);
    // With fill and frame off, any ink is text, so its bounds show the inner margins directly.
    p.tiFill = 0;
    p.tiFrame = 0;
    const TObjectInfo h = BoxHeader(200, 60);
    TTextObject t(&info, 2, &h, &p, "Hello");
    QImage img = Canvas(240, 80);
    {
        QPainter painter(&img);
        t.DrawObject(&painter, 0, 0, false);
    }
    const auto ink = InkOf(img);
    ASSERT_TRUE(ink.any());
    EXPECT_GE(ink.left, 16);
    EXPECT_GE(ink.top, 8);
}

TEST(TextObj, FromItsTextFormGetsAnEmptyTextInTheDefaultFormat)
{
    THostInfo info;
    TObjectItem* o = info.eiObjects->NewObjectFromText("9\r\n4\r\nnote\r\n1\r\n0\r\n0\r\n1\r\n0\r\n1\r\n0");
    ASSERT_NE(o, nullptr);
    auto* t = dynamic_cast<TTextObject*>(o);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->Text().isEmpty());
    // This is the header and fixed data alone, 200 + 100, with no text bytes.
    EXPECT_EQ(o->GetDataSize(), 300u);
    const TCharFormat def = info.GetDefaultCharFormat();
    EXPECT_EQ(std::memcmp(&t->Attributes().tiFormat, &def, sizeof(TCharFormat)), 0);
}

} // namespace
} // namespace pimoli
