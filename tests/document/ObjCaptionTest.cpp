// Embedded caption: glyph size and cropping, background, attribute changes, stored form.
#include "PackedValue.h"
#include "ObjFixture.h"

#include "document/model/FEObjCaption.h"
#include "document/model/FEObjects.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace pimoli {
namespace {

using test::Bytes;
using test::Canvas;
using test::Data;
using test::InkOf;
using test::THostInfo;

TCaptionInfo Cap(TEditorInfo& Info, char16_t Ch, int16_t Points, bool Transparent)
{
    TCaptionInfo c;
    // Clears the whole record first, so that fields not set below are 0 and two captions made from
    // the same arguments hold the same bytes.
    std::memset(&c, 0, sizeof c);
    c.ciText = Ch;
    c.ciFormat = Info.GetDefaultCharFormat();
    c.ciFormat.ftHeight = Points;
    // Colours keep red in the low byte: this one is pure red and the background below pure green,
    // which lets the drawing tests tell glyph from box.
    c.ciFormat.ftColor = 0x0000FF;
    c.ciBackground = 0x00FF00;
    c.ciTransparent = Transparent;
    return c;
}

TEST(CaptionObj, GlyphIsCroppedToItsInkedRows)
{
    THostInfo info;
    // 36 points at 96 pixels per inch are 36 * 96 / 72 = 48 pixels at scale 1.
    EXPECT_DOUBLE_EQ(TCaptionObject::GlyphSize(Cap(info, u'A', 36, true).ciFormat, 1.0f), 48.0);
    const TCaptionInfo c = Cap(info, u'A', 36, true);
    TCaptionObject cap(&info, 1, nullptr, &c);
    const TObjectInfo& h = cap.ObjectInfo();
    EXPECT_EQ(test::Val(h.oiStyle), osCaption);
    EXPECT_TRUE(h.oiFloated);
    EXPECT_TRUE(h.oiWrapText);
    EXPECT_EQ(test::Val(h.oiLayout), 0);
    QFont f(AnsiBufferToString(c.ciFormat.ftFaceName));
    f.setPixelSize(48);
    // The full line height of the same face at the same 48 pixels. The object has to be lower than
    // this, which shows that the empty rows above and below the glyph were cut.
    const double lineHeight = QFontMetricsF(f).height();
    EXPECT_GT(test::Val(h.oiHeight), 10);
    EXPECT_LT(test::Val(h.oiHeight), lineHeight);
    EXPECT_EQ(test::Val(h.oiHeight), cap.Bitmap().height());
    EXPECT_EQ(cap.OriginHeight(), test::Val(h.oiHeight));
    // The first and last rows hold ink.
    const QImage& b = cap.Bitmap();
    auto rowInked = [&](int y) {
        for (int x = 0; x < b.width(); ++x)
            if (qAlpha(b.pixel(x, y)) != 0) return true;
        return false;
    };
    EXPECT_TRUE(rowInked(0));
    EXPECT_TRUE(rowInked(b.height() - 1));
}

TEST(CaptionObj, HostileHeightsAreClampedToTheGlyphRange)
{
    THostInfo info;
    info.eiScale = 2.0f;
    // Both ends of the 16-bit range and zero. Scale 2 doubles the limit, hence the factor before
    // MaxGlyphPixels, and a height of 0 still has to leave at least one row.
    for (int16_t points : {int16_t(32767), int16_t(-32768), int16_t(0)}) {
        const TCaptionInfo c = Cap(info, u'W', points, true);
        TCaptionObject cap(&info, 1, nullptr, &c);
        EXPECT_LE(cap.Bitmap().width(), 2 * TCaptionObject::MaxGlyphPixels) << points;
        EXPECT_LE(cap.Bitmap().height(), 2 * TCaptionObject::MaxGlyphPixels) << points;
        EXPECT_GE(cap.Bitmap().height(), 1);
    }
}

TEST(CaptionObj, BlankGivesOneRowAndKeepsItsBackgroundBox)
{
    THostInfo info;
    const TCaptionInfo c = Cap(info, u' ', 36, false);
    TCaptionObject cap(&info, 1, nullptr, &c);
    // A space has no inked row to crop to, so one row is kept.
    EXPECT_EQ(cap.Bitmap().height(), 1);
    QImage img = Canvas(80, 80);
    {
        QPainter p(&img);
        cap.DrawObject(&p, 0, 0, false);
    }
    // Read after the painter's scope has closed, so that painting has ended. Row 0 is the only row
    // the caption is sure to cover.
    EXPECT_EQ(img.pixel(1, 0), ColorToAlphaColor(0x00FF00));
}

TEST(CaptionObj, TransparentPaintsOnlyTheGlyph)
{
    THostInfo info;
    for (bool transparent : {true, false}) {
        const TCaptionInfo c = Cap(info, u'I', 30, transparent);
        TCaptionObject cap(&info, 1, nullptr, &c);
        QImage img = Canvas(120, 120);
        {
            QPainter p(&img);
            cap.DrawObject(&p, 10, 10, false);
        }
        bool green = false, red = false;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                green |= img.pixel(x, y) == ColorToAlphaColor(0x00FF00);
                // The background is compared exactly, but the glyph by thresholds, because
                // smoothed edges blend its red with whatever lies behind.
                red |= qRed(img.pixel(x, y)) > 200 && qGreen(img.pixel(x, y)) < 50;
            }
        EXPECT_EQ(green, !transparent);
        EXPECT_TRUE(red);
        const auto ink = InkOf(img);
        EXPECT_GE(ink.left, 10);
        EXPECT_GE(ink.top, 10);
    }
}

TEST(CaptionObj, SetAttributesResizesAtOnce)
{
    THostInfo info;
    const TCaptionInfo small = Cap(info, u'M', 20, true);
    TCaptionObject cap(&info, 1, nullptr, &small);
    // Copied into plain ints, since the header they come from changes with SetAttributes.
    const int w = cap.ObjectInfo().oiWidth, h = cap.ObjectInfo().oiHeight;
    cap.SetAttributes(Cap(info, u'M', 60, true));
    // The points grow threefold, and asking for only more than double leaves room for rounding and
    // the glyph's own shape.
    EXPECT_GT(test::Val(cap.ObjectInfo().oiWidth), 2 * w);
    EXPECT_GT(test::Val(cap.ObjectInfo().oiHeight), 2 * h);
    EXPECT_EQ(cap.OriginWidth(), test::Val(cap.ObjectInfo().oiWidth));
}

TEST(CaptionObj, StoredFormRoundTripsAndRefusesShortBlocks)
{
    THostInfo info;
    const TCaptionInfo c = Cap(info, u'Đ', 40, false);
    TCaptionObject cap(&info, 6, nullptr, &c);
    const QByteArray b = Bytes(cap);
    // The 200-byte object header plus 91 bytes of the caption's own.
    ASSERT_EQ(b.size(), 291);
    uint64_t used = 0;
    auto back = TEditorObjects::CreateObjectFrom(&info, Data(b), uint64_t(b.size()), 0, used);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(used, 291u);
    EXPECT_EQ(Bytes(*back), b);
    EXPECT_EQ(static_cast<TCaptionObject*>(back.get())->Bitmap(), cap.Bitmap());
    auto copy = TEditorObjects::CopyObject(&info, 2, *back);
    ASSERT_NE(copy, nullptr);
    // The copy has ID 2 and the source 6, so the headers differ and only the bytes behind them are
    // compared.
    EXPECT_EQ(Bytes(*copy).mid(200), b.mid(200));
    // Tries each length from 0 to 290, so a block cut inside the header or inside the caption data
    // gives no object.
    for (qsizetype n = 0; n < b.size(); ++n)
        EXPECT_EQ(TEditorObjects::CreateObjectFrom(&info, Data(b), uint64_t(n), 0, used), nullptr) << n;
}

} // namespace
} // namespace pimoli
