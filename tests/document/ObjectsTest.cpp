// Object list: IDs, the object block (round trip, truncation, hostile sizes, unknown kinds),
// copies across documents, floated-object layout answers and painting, z-order and input routing.
#include "PackedValue.h"
#include "DocFixture.h"
#include "ObjFixture.h"

#include "document/model/FEBuffer.h"
#include "document/model/FEObjDrawing.h"
#include "document/model/FEObjSound.h"
#include "document/model/FEObjects.h"

#include <QBuffer>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <gtest/gtest.h>

namespace pimoli {
namespace {

using test::Data;
using test::THostInfo;

// Builds a rectangle object whose block is 221 bytes long; its place in the list is up to the
// caller.
std::unique_ptr<TObjectItem> Drawing(TEditorInfo* Info, uint8_t ID, const TRect& R = {0, 0, 30, 20})
{
    TDrawingInfo d;
    d.diStyle = 1;
    return std::make_unique<TDrawingObj>(Info, ID, R, &d, nullptr);
}

std::unique_ptr<TObjectItem> Sound(TEditorInfo* Info, uint8_t ID, int Bytes)
{
    std::vector<uint8_t> data(static_cast<size_t>(Bytes));
    // Neighbouring bytes differ (1, 8, 15 and so on), so shifted or mixed-up data would show in a
    // comparison.
    for (int i = 0; i < Bytes; ++i) data[size_t(i)] = uint8_t(i * 7 + 1);
    return std::make_unique<TSoundObject>(Info, ID, nullptr, data.data(), uint32_t(data.size()));
}

// Gives the IDs in list order, which is also the drawing order: on overlap the later object gets
// the mouse.
std::vector<int> IDs(const TEditorObjects& L)
{
    std::vector<int> r;
    for (int i = 0; i < L.Count(); ++i) r.push_back(L.GetObject(i)->ObjectInfo().oiID);
    return r;
}

// A gap is filled before the end is extended: with 1, 2 and 4 taken the next ID is 3. The value 0
// is no valid ID and means that all 255 are in use.
TEST(EditorObjects, GetNewIDGivesTheLowestFreeOne)
{
    THostInfo info;
    TEditorObjects& l = *info.eiObjects;
    EXPECT_EQ(l.GetNewID(), 1);
    for (uint8_t id : {1, 2, 4}) l.Add(Drawing(&info, id));
    EXPECT_EQ(l.GetNewID(), 3);
    // Deleting an ID that is not in the list changes nothing.
    l.DeleteObject(9);
    EXPECT_EQ(IDs(l), (std::vector<int>{1, 2, 4}));
    l.DeleteObject(2);
    EXPECT_EQ(IDs(l), (std::vector<int>{1, 4}));
    l.Clear();
    for (int id = 1; id <= 255; ++id) l.Add(Drawing(&info, uint8_t(id)));
    EXPECT_EQ(l.GetNewID(), 0);
    auto extra = Drawing(&info, 0);
    // The pointer is passed by reference and emptied only on success, so a refused object is still
    // owned by the caller.
    EXPECT_FALSE(l.AddNewObject(extra));
    EXPECT_NE(extra, nullptr); // the caller keeps it
    EXPECT_EQ(l.NewObjectFrom(l.GetObject(0)), 0);
}

TEST(EditorObjects, AddNewObjectBindsIDStateAndShowContent)
{
    THostInfo info, other;
    TEditorObjects& l = *info.eiObjects;
    l.SetShowContent(false);
    // The object is made for another document with ID 77. The list overrides both and also passes
    // on its show-content switch, which was set before the object came in.
    auto o = Drawing(&other, 77);
    ASSERT_TRUE(l.AddNewObject(o));
    EXPECT_EQ(o, nullptr);
    EXPECT_EQ(test::Val(l.GetObject(0)->ObjectInfo().oiID), 1);
    EXPECT_EQ(l.GetObject(0)->EditorInfo(), &info);
    EXPECT_FALSE(l.GetObject(0)->ShowContent());
    // An index past either end gives null.
    EXPECT_EQ(l.GetObject(1), nullptr);
    EXPECT_EQ(l.GetObject(-1), nullptr);
}

TEST(EditorObjects, BlockRoundTripIsByteExactAndKeepsOrder)
{
    THostInfo info;
    TEditorObjects& l = *info.eiObjects;
    // The IDs are out of order on purpose: the block follows list order, and sorting by ID would
    // fail the test.
    l.Add(Sound(&info, 3, 17));
    l.Add(Drawing(&info, 1, {50, 10, 20, 40}));
    l.Add(Sound(&info, 2, 0));
    const QByteArray block = l.SaveToBytes();
    ASSERT_EQ(uint32_t(block.size()), l.GetSize());
    // Each block is the 200 byte header and its data: 17 bytes of sound, 21 of drawing attributes
    // and none for the empty sound.
    EXPECT_EQ(block.size(), 217 + 221 + 200);

    QByteArray framed = QByteArray("pre") + block + QByteArray("post");
    THostInfo info2;
    TEditorObjects& back = *info2.eiObjects;
    // Reading starts after the 3 bytes of "pre", and the result is a position in the whole buffer,
    // 3 + 638 = 641. The bytes behind the last object are left unread.
    EXPECT_EQ(back.LoadFrom(Data(framed), uint64_t(framed.size()), 3, 3), 3 + block.size());
    EXPECT_EQ(IDs(back), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(back.SaveToBytes(), block);
}

TEST(EditorObjects, AListOfAllIDsSavesACountThatReadsBack)
{
    THostInfo info;
    TEditorObjects& l = *info.eiObjects;
    for (int id = 1; id <= 255; ++id) l.Add(Drawing(&info, uint8_t(id)));
    const QByteArray block = l.SaveToBytes();
    THostInfo info2;
    EXPECT_EQ(info2.eiObjects->LoadFrom(Data(block), uint64_t(block.size()), 0, 255), block.size());
    EXPECT_EQ(info2.eiObjects->Count(), 255);
    // No list can hold more than 255 objects, so a count of 256 is refused outright. A count of 0
    // reads nothing and returns the start offset; both calls leave the loaded list as it was.
    EXPECT_EQ(info2.eiObjects->LoadFrom(Data(block), uint64_t(block.size()), 0, 256), -1);
    EXPECT_EQ(info2.eiObjects->LoadFrom(Data(block), uint64_t(block.size()), 5, 0), 5);
    EXPECT_EQ(info2.eiObjects->Count(), 255);
}

// Loading is all or nothing. At 300 bytes, for instance, the sound of 209 is complete and the
// drawing is cut, yet the sound must not be added either.
TEST(EditorObjects, TruncatedBlockIsRefusedAtEveryLength)
{
    THostInfo info;
    TEditorObjects& l = *info.eiObjects;
    l.Add(Sound(&info, 1, 9));
    l.Add(Drawing(&info, 2));
    const QByteArray block = l.SaveToBytes();
    for (qsizetype n = 0; n < block.size(); ++n) {
        THostInfo info2;
        // An object already in the list must survive the failed load.
        info2.eiObjects->Add(Drawing(&info2, 9));
        EXPECT_EQ(info2.eiObjects->LoadFrom(Data(block), uint64_t(n), 0, 2), -1) << n;
        EXPECT_EQ(IDs(*info2.eiObjects), (std::vector<int>{9})) << n;
    }
}

// The sound has 4 bytes of data, so 5 runs past the end, and the largest size would wrap in 32
// bits to 199 when the header is added. A drawing needs at least 21 bytes. The size of an unknown
// kind is checked too, before it is stepped over.
TEST(EditorObjects, HostileSizesAreRefused)
{
    THostInfo info;
    info.eiObjects->Add(Sound(&info, 1, 4));
    QByteArray block = info.eiObjects->SaveToBytes();
    struct { uint16_t style; uint32_t size; } cases[] = {
        {osSound, 0xFFFFFFFFu}, {osSound, 5}, {osDrawing, 4}, {osDrawing, 0}, {999, 0xFFFFFF00u},
    };
    for (auto c : cases) {
        QByteArray b = block;
        TObjectInfo h;
        ASSERT_TRUE(ReadObjectInfo(Data(b), uint64_t(b.size()), 0, h));
        h.oiStyle = c.style;
        h.oiSize = c.size;
        std::memcpy(b.data(), &h, sizeof h);
        THostInfo info2;
        EXPECT_EQ(info2.eiObjects->LoadFrom(Data(b), uint64_t(b.size()), 0, 1), -1) << c.style << " " << c.size;
        EXPECT_EQ(info2.eiObjects->Count(), 0);
    }
    // A negative start offset is refused even though the block itself is good.
    EXPECT_EQ(info.eiObjects->LoadFrom(Data(block), uint64_t(block.size()), -1, 1), -1);
}

TEST(EditorObjects, UnknownKindIsSteppedOverByItsStoredSize)
{
    THostInfo info;
    TEditorObjects& l = *info.eiObjects;
    l.Add(Drawing(&info, 1));
    l.Add(Sound(&info, 2, 6)); // becomes the unknown kind below
    l.Add(Drawing(&info, 3));
    QByteArray block = l.SaveToBytes();
    TObjectInfo h;
    // The first drawing takes 221 bytes, so the header of the second object starts there. Its size
    // of 6 stays valid, which is what lets the reader find the third.
    ASSERT_TRUE(ReadObjectInfo(Data(block), uint64_t(block.size()), 221, h));
    h.oiStyle = 42;
    std::memcpy(block.data() + 221, &h, sizeof h);
    THostInfo info2;
    // The count of 3 is that of the stored blocks, including the one not kept.
    EXPECT_EQ(info2.eiObjects->LoadFrom(Data(block), uint64_t(block.size()), 0, 3), block.size());
    EXPECT_EQ(IDs(*info2.eiObjects), (std::vector<int>{1, 3}));
}

TEST(EditorObjects, SaveToStreamWritesTheSameBytes)
{
    THostInfo info;
    info.eiObjects->Add(Sound(&info, 1, 5));
    info.eiObjects->Add(Drawing(&info, 2));
    QByteArray streamed;
    QBuffer buf(&streamed);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(info.eiObjects->SaveToStream(&buf));
    EXPECT_EQ(streamed, info.eiObjects->SaveToBytes());
    // SaveTo writes from the given offset and returns the end position, so the buffer needs 4
    // bytes more than the list's size.
    std::vector<uint8_t> raw(size_t(info.eiObjects->Size()) + 4);
    EXPECT_EQ(info.eiObjects->SaveTo(raw.data(), 4), int64_t(raw.size()));
}

TEST(EditorObjects, ZOrderMoves)
{
    struct { const char* op; int which; std::vector<int> order; } cases[] = {
        {"back", 2, {1, 2, 3}}, {"back", 1, {2, 1, 3}}, {"back", 0, {1, 2, 3}}, {"front", 0, {2, 3, 1}},
        {"down", 2, {1, 2, 3}}, {"down", 0, {2, 1, 3}}, {"up", 0, {1, 2, 3}},   {"up", 2, {1, 3, 2}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh list, because the moves change the order. MoveDown takes an
        // object one index further and MoveUp one index back.
        THostInfo info;
        TEditorObjects& l = *info.eiObjects;
        for (uint8_t id : {1, 2, 3}) l.Add(Drawing(&info, id));
        TObjectItem* o = l.GetObject(c.which);
        // A string object makes == compare the text and not two pointers.
        const std::string op = c.op;
        if (op == "back") l.SendToBack(o);
        else if (op == "front") l.BringToFront(o);
        else if (op == "down") l.MoveDown(o);
        else l.MoveUp(o);
        EXPECT_EQ(IDs(l), c.order) << c.op << " " << c.which;
    }
}

// The line starts at 10 and is 5 long, so anchors from 10 to 10 + 5 + 2 = 17 belong to it. 9 and
// 18 are its nearest neighbours on either side.
TEST(EditorObjects, UpdateFloatedPositionMatchesAnchorsInTheLineAndTwoMore)
{
    THostInfo info;
    TEditorObjects& l = *info.eiObjects;
    for (uint32_t a : {9u, 10u, 17u, 18u}) {
        auto o = Drawing(&info, uint8_t(a));
        o->MutableInfo().oiAnchorAt = a;
        o->MutableInfo().oiPosition = 50;
        l.Add(std::move(o));
    }
    // Everything is marked invalid first, so the flags afterwards show which objects the call
    // matched.
    l.InvalidPositionObjects();
    EXPECT_TRUE(l.UpdateFloatedPositionAt(10, 5, 50));
    std::vector<bool> valid;
    for (int i = 0; i < 4; ++i) valid.push_back(!l.GetObject(i)->PositionInvalid());
    EXPECT_EQ(valid, (std::vector<bool>{false, true, true, false}));
    // No anchor lies near 30, so the call reports that nothing was placed.
    EXPECT_FALSE(l.UpdateFloatedPositionAt(30, 5, 50));
}

TEST(EditorObjects, WrapObjectHeightAndFloatedPlacement)
{
    THostInfo info; // bounds (0, 0, 400, 300)
    TEditorObjects& l = *info.eiObjects;
    EXPECT_EQ(l.GetObjsHeight(), 0);
    auto a = Drawing(&info, 1, {0, 0, 30, 20});
    a->MutableInfo().oiWrapText = 1;
    a->MutableInfo().oiPosition = 100;
    auto b = Drawing(&info, 2, {0, 0, 30, 20});
    b->MutableInfo().oiLayout = 1;
    b->MutableInfo().oiMargins.omLeft = 0;
    b->MutableInfo().oiPosition = 200;
    l.Add(std::move(a));
    l.Add(std::move(b));
    // The lowest bottom counts: position 200, height 20 and a margin of 3 pixels above and below,
    // 226 in total.
    EXPECT_EQ(l.GetObjsHeight(), 200 + 20 + 3 + 3);
    EXPECT_EQ(l.GetWrapObjectAt(90, 0), l.GetObject(0));
    EXPECT_EQ(l.GetWrapObjectAt(200, 0), nullptr); // the second does not wrap text

    l.PrintFloatedObjectAt(nullptr, 0, false, 7, 8);
    // The first object drops by its top margin to 103. The second is laid out from the right: 400
    // less its width of 30 and a right margin of 3 gives 367.
    EXPECT_EQ(l.GetObject(0)->TheX, 0);
    EXPECT_EQ(l.GetObject(0)->TheY, 103);
    EXPECT_EQ(l.GetObject(1)->TheX, 400 - 33);
    EXPECT_EQ(l.GetObject(1)->OriginX(), 7);
    EXPECT_TRUE(l.GetObject(1)->Showing());
    // Offset the view so that the second does not fit the column wholly: only CheckHeight skips it.
    l.InvalidDrawingStateObjects();
    // Starting at -90 moves everything down by 90. The second object now begins at 200 + 3 + 90 =
    // 293 and would end at 313, past the height of 300; the first ends at 213 and fits.
    l.PrintFloatedObjectAt(nullptr, -90, true, 0, 0);
    EXPECT_TRUE(l.GetObject(0)->Showing());
    EXPECT_FALSE(l.GetObject(1)->Showing());
    l.PrintFloatedObjectAt(nullptr, -90, false, 0, 0);
    EXPECT_EQ(l.GetObject(1)->TheY, 293);
    EXPECT_TRUE(l.GetObject(1)->Showing());
    EXPECT_EQ(l.ObjectAt(l.GetObject(1)->TheX + 1, l.GetObject(1)->TheY + 1), l.GetObject(1));
}

// The largest left edge is 400 - 40 = 360 pixels, stored as 270 points. Asking for 900 is cut to
// the same 360, so nothing changes and the call returns false.
TEST(EditorObjects, SetFloatedAtClampsAndReportsChange)
{
    THostInfo info;
    TEditorObjects& l = *info.eiObjects;
    l.Add(Drawing(&info, 1, {0, 0, 40, 20}));
    TObjectItem* o = l.GetObject(0);
    EXPECT_TRUE(l.SetFloatedAt(o, 500, 30));
    EXPECT_EQ(test::Val(o->ObjectInfo().oiMargins.omLeft), 360 * 72.0 / 96.0);
    EXPECT_EQ(test::Val(o->ObjectInfo().oiPosition), 30);
    EXPECT_FALSE(l.SetFloatedAt(o, 900, 30));
    o->MutableInfo().oiLayout = 1;
    // With this layout the margin is measured from the right. x = -10 is cut to 0, which leaves
    // 400 - 40 = 360 pixels on the right.
    EXPECT_TRUE(l.SetFloatedAt(o, -10, 30));
    EXPECT_EQ(test::Val(o->ObjectInfo().oiMargins.omRight), 360 * 72.0 / 96.0);
}

TEST(EditorObjects, MouseGoesToTheTopmostDrawnObject)
{
    THostInfo info;
    TEditorObjects& l = *info.eiObjects;
    l.Add(Drawing(&info, 1));
    l.Add(Drawing(&info, 2));
    TObjectItem* hit = nullptr;
    // An object cannot be hit before it has been drawn once, because drawing records its place.
    EXPECT_FALSE(l.MouseDown(5, 5, hit));
    l.GetObject(0)->DrawObject(nullptr, 0, 0, false);
    l.GetObject(1)->DrawObject(nullptr, 0, 0, false);
    EXPECT_TRUE(l.MouseDown(5, 5, hit));
    EXPECT_EQ(hit, l.GetObject(1));
    // The two objects overlap fully, but a single click reaches the host.
    ASSERT_EQ(info.Clicks.size(), 1u);
    EXPECT_EQ(l.DblClick(5, 5), l.GetObject(1));
    EXPECT_EQ(l.MouseUp(5, 5), 0);
    // This forgets the recorded places, so nothing is hit until the next drawing.
    l.ZeroObjPos();
    EXPECT_EQ(l.ObjectAt(5, 5), nullptr);
}

TEST(EditorObjects, TextFormBuildsObjectsOfKnownKindsOnly)
{
    THostInfo info;
    info.HostData = {1, 2, 3};
    TEditorObjects& l = *info.eiObjects;
    // The first three fields are the kind, the ID and the ID text. The ID is taken as given, 12,
    // and not replaced by the next free one.
    TObjectItem* s = l.NewObjectFromText("3\r\n12\r\nbell\r\n0\r\n0\r\n0\r\n1\r\n0\r\n1\r\n0");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(test::Val(s->ObjectInfo().oiID), 12);
    EXPECT_EQ(test::Val(s->ObjectInfo().oiSize), 3u); // a text-form object takes its data from the host
    EXPECT_EQ(l.ObjectOfTextIndex("bell"), 12);
    // The lookup of the ID text is case-sensitive.
    EXPECT_EQ(l.ObjectOfTextIndex("Bell"), -1);
    EXPECT_EQ(l.NewObjectFromText("42\r\n1\r\n\r\n0\r\n0\r\n0\r\n1\r\n0\r\n1\r\n0"), nullptr);
    // A form with too few fields is refused, as is an unknown kind; neither leaves anything in the
    // list, whose count ends at 2.
    EXPECT_EQ(l.NewObjectFromText("3\r\n1\r\n"), nullptr);
    // A drawing from its header alone gets default attributes; nothing is read past the header.
    TObjectItem* d = l.NewObjectFromText("7\r\n2\r\n\r\n1\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetDataSize(), 221u);
    EXPECT_EQ(test::Val(static_cast<const TDrawingInfo*>(d->GetData())->diWidth), 1);
    EXPECT_EQ(l.Count(), 2);
}

TEST(EditorObjects, AddFromCopiesAnchoredObjectsAndBlanksTheRest)
{
    auto doc = test::Document({QString::fromUtf16(u"a\u0001b\u0001c\u0001")});
    TEditorBuffer& b = *doc->eiBuffers;
    b.FormatData()[1] = 5; // a drawing in the source
    b.FormatData()[3] = 6; // an ID the source lacks
    b.FormatData()[5] = 7; // a sound
    THostInfo src;
    src.eiObjects->Add(Drawing(&src, 5));
    src.eiObjects->Add(Sound(&src, 7, 3));
    doc->eiObjects->Add(Drawing(doc.get(), 1));
    // The range runs to position 5 inclusive. ID 1 is taken here, so the drawing 5 becomes 2 and
    // the sound 7 becomes 3, and the text's format values are rewritten to match. ID 6 has no
    // object, so its mark turns into a space with format 0.
    doc->eiObjects->AddFrom(src.eiObjects.get(), 0, 5);
    EXPECT_EQ(IDs(*doc->eiObjects), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(test::TextOf(b).left(6), QString::fromUtf16(u"a\u0001b c\u0001"));
    EXPECT_EQ(b.FormatBuffer()[1], 2);
    EXPECT_EQ(b.FormatBuffer()[3], 0);
    EXPECT_EQ(b.FormatBuffer()[5], 3);
    EXPECT_EQ(doc->eiObjects->GetObject(2)->EditorInfo(), doc.get());
    // IndexOf gives the text position of the mark that carries the ID, or -1 when there is none.
    EXPECT_EQ(doc->eiObjects->IndexOf(3), 5);
    EXPECT_EQ(doc->eiObjects->GetObjectIndex(1), 1);
    EXPECT_EQ(doc->eiObjects->IndexOf(9), -1);
    EXPECT_EQ(doc->eiObjects->GetObjectIndex(7), -1);
}

TEST(EditorObjects, FitObjectsUsesTheBoundsLessMargins)
{
    THostInfo info; // 400 x 300: room 300 x 220
    TEditorObjects& l = *info.eiObjects;
    l.Add(Drawing(&info, 1, {0, 0, 600, 100}));
    l.ResetObjects();
    l.FitObjects();
    EXPECT_EQ(test::Val(l.GetObject(0)->ObjectInfo().oiWidth), 297); // Round(300 - 2.67): no left margin
    // The height follows the width to keep the aspect: 100 * 297 / 600 = 49.5.
    EXPECT_EQ(test::Val(l.GetObject(0)->ObjectInfo().oiHeight), 50); // Round(49.5)
    // Reset goes back to the origin size, so fitting never loses it and can be repeated for other
    // bounds.
    l.ResetObjects();
    EXPECT_EQ(test::Val(l.GetObject(0)->ObjectInfo().oiWidth), 600);
}

} // namespace
} // namespace pimoli

namespace pimoli {
namespace {

// Margins and positions come from the block as they were stored: NaN, infinite or extreme values
// must leave the layout's sums defined.
TEST(EditorObjects, HostileMarginsAndPositionsStayWithinTheIntegerLayout)
{
    // NaN margins count as 0 pixels; huge ones are cut to 1 point by Fit; hugely negative ones
    // saturate the sums instead of wrapping; the objects' bottoms stay within the document's range.
    constexpr int32_t top = TEditorObjects::MaxPosition;
    // Width includes the side margins. One point is 1.33 pixels and rounds to 1, so cut margins
    // give 30 + 1 + 1 = 32, and NaN gives the bare 30.
    struct { double m; int32_t width, objsHeight; } cases[] = {
        {std::nan(""), 30, top}, {1e300, 32, top}, {std::numeric_limits<double>::infinity(), 32, top},
        {-1e300, INT32_MIN, 0},
    };
    for (auto c : cases) {
        const double m = c.m;
        test::THostInfo info;
        TEditorObjects& l = *info.eiObjects;
        auto o = std::make_unique<TDrawingObj>(&info, 1, TRect{0, 0, 30, 20}, nullptr, nullptr);
        o->MutableInfo().oiMargins = {m, m, m, m};
        o->MutableInfo().oiWrapText = 1;
        o->MutableInfo().oiPosition = INT32_MAX;
        // The anchor at 0 lies in the line laid out below, so the update reaches this object and
        // bounds its position.
        o->MutableInfo().oiAnchorAt = 0;
        l.Add(std::move(o));
        l.ResetObjects();
        l.FitObjects();
        l.UpdateFloatedPositionAt(0, 10, INT32_MAX - 1);
        EXPECT_EQ(l.GetObject(0)->Position(), top) << m;
        (void)l.GetWrapObjectAt(INT32_MAX - 5, 0);
        EXPECT_EQ(l.GetObjsHeight(), c.objsHeight) << m;
        EXPECT_EQ(l.GetObject(0)->Width(), c.width) << m;
        // The painting calls have no result to compare; they run here with extreme offsets because
        // their sums must stay defined too.
        l.PrintFloatedObjectAt(nullptr, INT32_MIN, false, 0, 0);
        l.PreviewFloatedObjectAt(nullptr, 0, 1e9);
    }
}

TEST(EditorObjects, StoredPositionsAreBoundedWhenReadAndSet)
{
    // A stored position far down (or above the top) would make the document that high.
    constexpr int32_t top = TEditorObjects::MaxPosition;
    // Values are held between 0 and MaxPosition. Both edges and their nearest neighbours above are
    // tried, along with values where adding a height would overflow 32 bits.
    struct { int32_t stored, read; } cases[] = {
        {1234, 1234}, {top, top}, {top + 1, top}, {2'000'000'000, top}, {2'147'483'640, top}, {INT32_MAX, top},
        {-5, 0}, {INT32_MIN, 0},
    };
    for (auto c : cases) {
        THostInfo info;
        auto o = Drawing(&info, 1, {0, 0, 30, 20});
        // The field is written directly, because SetFloatedAt would bound the value before it
        // could be stored.
        o->MutableInfo().oiPosition = c.stored;
        o->MutableInfo().oiAnchorAt = 0xFFFFFFF0; // never laid out
        info.eiObjects->Add(std::move(o));
        const QByteArray block = info.eiObjects->SaveToBytes();
        THostInfo back;
        TEditorObjects& l = *back.eiObjects;
        ASSERT_EQ(l.LoadFrom(Data(block), uint64_t(block.size()), 0, 1), block.size()) << c.stored;
        TObjectItem* r = l.GetObject(0);
        EXPECT_EQ(r->Position(), c.read) << c.stored;
        EXPECT_LE(l.GetObjsHeight(), top) << c.stored;
        // The bottom is bounded as well as the position: 1234 with a height of 20 + 3 + 3 = 26
        // gives 1260, but an object at the top of the range still gives MaxPosition.
        EXPECT_EQ(l.GetObjsHeight(), std::min(c.read + r->Height(), top)) << c.stored;
        // Setting a position by call must apply the same bounds as reading one from a block.
        l.SetFloatedAt(r, 0, c.stored);
        EXPECT_EQ(r->Position(), c.read) << c.stored;
    }
}

} // namespace
} // namespace pimoli
