// Embedded object base: stored header layout, sizes, fitting, hit tests, wrapping, text form.
#include "PackedValue.h"
#include "ObjFixture.h"

#include "document/model/FEObjItem.h"

#include <cstddef>
#include <gtest/gtest.h>

namespace pimoli {
namespace {

using test::THostInfo;

// The base with nothing of a kind's own, sized through its header.
class TPlainObj : public TObjectItem {
public:
    TPlainObj(TEditorInfo* AInfo, uint16_t W, uint16_t H, bool Floated = false) : TObjectItem(AInfo, 1)
    {
        Info.oiWidth = W;
        Info.oiHeight = H;
        Info.oiFloated = Floated;
        // Must follow the size assignments: it records them as the origin size, which Reset later
        // restores after Fit has changed the header.
        TakeOriginSize();
    }
};

// Objects are written and read as raw header bytes, so a field that moves makes stored documents
// unreadable. Odd offsets such as 143, right after the two-byte oiAction at 141, hold only while
// the struct is packed without gaps.
TEST(ObjectInfo, FieldOffsetsMatchTheStoredLayout)
{
    struct { size_t at, expected; } cases[] = {
        {offsetof(TObjectInfo, oiID), 2},        {offsetof(TObjectInfo, oiIDText), 3},
        {offsetof(TObjectInfo, oiWidth), 132},   {offsetof(TObjectInfo, oiSize), 136},
        {offsetof(TObjectInfo, oiLink), 140},    {offsetof(TObjectInfo, oiAction), 141},
        {offsetof(TObjectInfo, oiBelowHeight), 143}, {offsetof(TObjectInfo, oiFloated), 145},
        {offsetof(TObjectInfo, oiPosition), 146}, {offsetof(TObjectInfo, oiLayout), 150},
        {offsetof(TObjectInfo, oiData), 151},    {offsetof(TObjectInfo, oiMargins), 155},
        {offsetof(TObjectInfo, oiWrapText), 187}, {offsetof(TObjectInfo, oiAnchorAt), 188},
        {offsetof(TObjectInfo, oiScale), 192},   {offsetof(TObjectInfo, oiAutoDark), 193},
        {offsetof(TObjectInfo, oiReservedWord), 194}, {offsetof(TObjectInfo, oiReserved2), 196},
    };
    for (auto c : cases) EXPECT_EQ(c.at, c.expected);
}

TEST(ObjectItem, DefaultHeader)
{
    // A null document state is enough for tests that touch only the header and sizes; the mouse
    // tests need a host.
    TPlainObj o(nullptr, 0, 0);
    const TObjectInfo& h = o.ObjectInfo();
    EXPECT_EQ(test::Val(h.oiID), 1);
    EXPECT_EQ(test::Val(h.oiMargins.omLeft), 2.0);
    EXPECT_EQ(test::Val(h.oiMargins.omBottom), 2.0);
    EXPECT_EQ(test::Val(h.oiWrapText), 1);
    EXPECT_EQ(test::Val(h.oiScale), 0);
    // Nothing counts as showing until it has been drawn once.
    EXPECT_FALSE(o.Showing());
    EXPECT_TRUE(o.ShowContent());
}

TEST(ObjectItem, SizesRoundHalvesToEvenAndReportFiveForZero)
{
    // 5 / 2 = 2.5 rounds to 2 and 7 / 2 = 3.5 to 4, while 1 / 3 rounds to 0 and is reported as 5.
    // Floated objects add 6 to the scaled size, so a zero width gives 6 and the fallback of 5 does
    // not apply.
    struct { uint16_t w; uint8_t scale; bool floated; int width; } cases[] = {
        {5, 2, false, 2}, {7, 2, false, 4}, {0, 1, false, 5}, {1, 3, false, 5}, {100, 0, false, 100},
        {100, 1, true, 106}, {0, 1, true, 6},
    };
    for (auto c : cases) {
        TPlainObj o(nullptr, c.w, c.w, c.floated);
        o.MutableInfo().oiScale = c.scale;
        EXPECT_EQ(o.Width(), c.width) << c.w << " / " << int(c.scale);
        EXPECT_EQ(o.Height(), c.width);
        // A scale of 0 acts as 1 and is found as 1 in the header once the sizes have been asked
        // for.
        EXPECT_EQ(test::Val(o.ObjectInfo().oiScale), c.scale == 0 ? 1 : c.scale);
    }
}

TEST(ObjectItem, FitCutsSideMarginsThenWidthKeepingTheAspect)
{
    TPlainObj o(nullptr, 100, 50, true);
    o.MutableInfo().oiMargins.omLeft = o.MutableInfo().oiMargins.omRight = 40;
    // Margins of 40 on both sides leave no room in 60, so both drop to 1. The width is then cut to
    // 57, which with the two margins makes 59.
    o.Fit(0, 60, 1000);
    EXPECT_EQ(test::Val(o.ObjectInfo().oiMargins.omLeft), 1.0);
    EXPECT_EQ(test::Val(o.ObjectInfo().oiMargins.omRight), 1.0);
    EXPECT_EQ(test::Val(o.ObjectInfo().oiWidth), 57);
    EXPECT_EQ(test::Val(o.ObjectInfo().oiHeight), 28); // Round(57 * 50 / 100) = Round(28.5)
}

TEST(ObjectItem, FitCutsOnlyTheOuterMarginWhenThatIsEnough)
{
    // Layout 0 gives up its left margin and layout 1 its right one; the other side keeps its 20,
    // and so does the distance to the text.
    struct { uint8_t layout; double left, right; } cases[] = {{0, 1, 20}, {1, 20, 1}};
    for (auto c : cases) {
        TPlainObj o(nullptr, 10, 10, true);
        o.MutableInfo().oiLayout = c.layout;
        o.MutableInfo().oiMargins.omLeft = o.MutableInfo().oiMargins.omRight = 20;
        o.Fit(0, 100, 1000); // 48 > 100 - 53.3; after the cut 48 <= 100 - 28
        EXPECT_EQ(test::Val(o.ObjectInfo().oiMargins.omLeft), c.left);
        EXPECT_EQ(test::Val(o.ObjectInfo().oiMargins.omRight), c.right);
    }
}

TEST(ObjectItem, FitInlineHeightAndHiddenContent)
{
    TPlainObj o(nullptr, 40, 200);
    // Inline objects are limited by height as well: 200 is halved to 100, and the width follows
    // from 40 to 20.
    o.Fit(0, 1000, 100);
    EXPECT_EQ(test::Val(o.ObjectInfo().oiHeight), 100);
    EXPECT_EQ(test::Val(o.ObjectInfo().oiWidth), 20);
    // Fit changes the header in place, so the original size has to be brought back before fitting
    // again.
    o.Reset();
    EXPECT_EQ(test::Val(o.ObjectInfo().oiHeight), 200);
    o.SetShowContent(false);
    o.Fit(0, 1000, 1000);
    // Hidden content shrinks to a 10 by 10 box, whatever the object's own size.
    EXPECT_EQ(test::Val(o.ObjectInfo().oiWidth), 10);
    EXPECT_EQ(test::Val(o.ObjectInfo().oiHeight), 10);
}

TEST(ObjectItem, HitTestsAcceptFivePixelsAroundAndOnlyDrawnObjects)
{
    THostInfo host;
    TPlainObj o(&host, 20, 10);
    EXPECT_FALSE(o.IsPointIn({50, 95}));
    // No painter is needed, since drawing also records the place. An inline object stands on the
    // given y, so its top is 100 - 10 = 90.
    o.DrawObject(nullptr, 50, 100, false); // inline: rect (50, 90, 70, 100)
    // Hits reach 5 pixels outwards, with left and top inclusive and right and bottom exclusive: x
    // 45 and 74 hit, 44 and 75 miss. A double click takes the bare rectangle, so 69 counts and 70
    // does not.
    struct { int x, y; bool in, dbl; } cases[] = {
        {45, 95, true, false}, {44, 95, false, false}, {50, 90, true, true}, {69, 99, true, true},
        {70, 99, true, false}, {74, 104, true, false}, {75, 95, false, false}, {60, 85, true, false},
    };
    for (auto c : cases) {
        EXPECT_EQ(o.IsPointIn({c.x, c.y}), c.in) << c.x << "," << c.y;
        EXPECT_EQ(o.DoubleClick(c.x, c.y), c.dbl) << c.x << "," << c.y;
    }
    o.SetOrigin(100, 0);
    // The origin moves the hit area 100 to the right, so the old place no longer answers.
    EXPECT_TRUE(o.IsPointIn({150, 95}));
    EXPECT_FALSE(o.IsPointIn({50, 95}));
}

TEST(ObjectItem, MouseDownOnAHitReportsTheClickToTheHost)
{
    THostInfo host;
    TPlainObj o(&host, 20, 10);
    EXPECT_EQ(o.MouseDown(55, 95), 0);
    o.DrawObject(nullptr, 50, 100, false);
    EXPECT_EQ(o.MouseDown(55, 95), 1);
    EXPECT_TRUE(o.IsMouseDown());
    ASSERT_EQ(host.Clicks.size(), 1u);
    EXPECT_EQ(host.Clicks[0].x, 55);
    // A miss also clears the pressed state left by the earlier hit, and the host hears nothing of
    // it.
    EXPECT_EQ(o.MouseDown(0, 0), 0);
    EXPECT_FALSE(o.IsMouseDown());
    EXPECT_EQ(host.Clicks.size(), 1u);
}

TEST(ObjectItem, IsWrappedAtUsesTheSixteenPixelBandAndNeedsAValidPosition)
{
    TPlainObj o(nullptr, 20, 20, true);
    // With no line height the band is 16 high, so position 115 is inside 100 to 116 and 116 is
    // not; a height of 30 moves that edge to 130. From above, the object's 20 plus the floated 6
    // must pass 100: 75 + 26 = 101 does, 74 + 26 = 100 only touches.
    struct { int32_t pos; int32_t absY, h; bool wrapped; } cases[] = {
        {116, 100, 0, false}, {115, 100, 0, true}, {80, 100, 0, true}, {74, 100, 0, false}, {75, 100, 0, true},
        {130, 100, 30, false}, {129, 100, 30, true},
    };
    for (auto c : cases) {
        o.MutableInfo().oiPosition = c.pos;
        EXPECT_EQ(o.IsWrappedAt(c.absY, c.h), c.wrapped) << c.pos;
    }
    o.MutableInfo().oiPosition = 100;
    o.SetPositionInvalid(true);
    EXPECT_FALSE(o.IsWrappedAt(100, 0));
    // Made valid again, so that the last check fails for the wrap flag alone.
    o.SetPositionInvalid(false);
    o.MutableInfo().oiWrapText = 0;
    EXPECT_FALSE(o.IsWrappedAt(100, 0));
}

TEST(ObjectItem, TextFormRoundTripsAndNeedsTenLines)
{
    TPlainObj o(nullptr, 0, 0, true);
    TObjectInfo& h = o.MutableInfo();
    h.oiStyle = 7;
    h.oiID = 42;
    h.oiLayout = 1;
    h.oiData = -5;
    // Above the signed 32-bit limit, so reading it back through a signed number would fail.
    h.oiAnchorAt = 3000000000u;
    h.oiScale = 2;
    h.oiAutoDark = 1;
    h.oiReservedWord = 65535;
    h.oiReserved2 = -7;
    const QString text = o.GetTextData();
    // Twelve lines, with the empty ID text still taking the third. Width, height and margins are
    // not among them, which is why the margins read back as 0.
    EXPECT_EQ(text, "7\r\n42\r\n\r\n1\r\n1\r\n-5\r\n1\r\n3000000000\r\n2\r\n1\r\n65535\r\n-7");
    const TObjectInfo back = TObjectItem::ObjectInfoFromText(text);
    EXPECT_EQ(test::Val(back.oiStyle), 7);
    EXPECT_EQ(test::Val(back.oiID), 42);
    EXPECT_EQ(test::Val(back.oiAnchorAt), 3000000000u);
    EXPECT_EQ(test::Val(back.oiReserved2), -7);
    EXPECT_EQ(test::Val(back.oiLink), 1);
    EXPECT_EQ(test::Val(back.oiMargins.omLeft), 0.0);

    // The last two lines may be absent and then read as 0, but with nine lines the whole text is
    // refused and the header stays zero.
    const TObjectInfo ten = TObjectItem::ObjectInfoFromText("7\n42\nname\n1\n1\n-5\n1\n9\n2\n1");
    EXPECT_EQ(test::Val(ten.oiStyle), 7);
    EXPECT_EQ(QString(ten.oiIDText), "name");
    EXPECT_EQ(test::Val(ten.oiReservedWord), 0);
    const TObjectInfo nine = TObjectItem::ObjectInfoFromText("7\r42\rname\r1\r1\r-5\r1\r9\r2");
    EXPECT_EQ(test::Val(nine.oiStyle), 0);
    EXPECT_EQ(test::Val(nine.oiLink), 0);
    // A value that is no number reads as 0, and a nonzero flag such as 2 is stored as 1.
    const TObjectInfo junk = TObjectItem::ObjectInfoFromText("x\n1\n\n2\n0\n0\n0\n0\n0\n0");
    EXPECT_EQ(test::Val(junk.oiStyle), 0);
    EXPECT_EQ(test::Val(junk.oiFloated), 1);
}

TEST(ObjectItem, SetObjectInfoNormalisesScaleAndTakesTheOriginSize)
{
    TPlainObj o(nullptr, 10, 10);
    TObjectInfo h = test::Header(7);
    h.oiWidth = 80;
    h.oiHeight = 30;
    o.SetObjectInfo(h);
    EXPECT_EQ(test::Val(o.ObjectInfo().oiScale), 1);
    EXPECT_EQ(o.OriginWidth(), 80);
    EXPECT_EQ(o.OriginHeight(), 30);
    o.SetIDText(QString(200, QChar(u'a')));
    // The field runs from offset 3 to 132, 129 bytes, which leaves 128 characters and a closing
    // null.
    EXPECT_EQ(o.IDText().size(), 128);
}

TEST(ObjectItem, VisibleInNeedsAnOverlapNotATouch)
{
    TPlainObj o(nullptr, 20, 10, true);
    EXPECT_FALSE(o.VisibleIn({0, 0, 1000, 1000}));
    // A floated object hangs down from the given y, unlike an inline one, so its top is 10.
    o.DrawObject(nullptr, 10, 10, false); // (10, 10, 30, 20)
    EXPECT_TRUE(o.VisibleIn({0, 0, 11, 11}));
    EXPECT_FALSE(o.VisibleIn({0, 0, 10, 10}));
    // This area starts at x 30, just where the object ends, so they share an edge but no pixel.
    EXPECT_FALSE(o.VisibleIn({30, 10, 40, 20}));
}

} // namespace
} // namespace pimoli
