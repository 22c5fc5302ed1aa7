// Embedded object kinds: each kind's stored form (byte-exact round trip), construction, copies,
// drawing probes and input behaviour.
#include "PackedValue.h"
#include "ObjFixture.h"

#include "document/model/FEObjDrawing.h"
#include "document/model/FEObjSound.h"
#include "document/model/FEObjects.h"

#include <gtest/gtest.h>

namespace pimoli {
namespace {

using test::Bytes;
using test::Canvas;
using test::Data;
using test::InkOf;
using test::THostInfo;

// Reads one object back from Block; fails the test when the kind refuses it.
std::unique_ptr<TObjectItem> ReadBack(TEditorInfo* Info, const QByteArray& Block)
{
    // CreateObjectFrom starts at offset 0 and reports in used how far it read. Since used is
    // compared with the whole size, Block must hold exactly one object with nothing after it.
    // Callers still have to check the returned pointer for null before using it.
    uint64_t used = 0;
    auto o = TEditorObjects::CreateObjectFrom(Info, Data(Block), uint64_t(Block.size()), 0, used);
    EXPECT_EQ(used, uint64_t(Block.size()));
    return o;
}

// The drag runs from (50, 10) to (20, 40), so from right to left. The box is normalised to 30 by
// 30 with its left edge at 20, while diDirection keeps the signed distances 20 - 50 = -30 and 40 -
// 10 = 30. Those signs decide which diagonal is drawn.
TEST(DrawingObj, CreateFromADraggedRectangle)
{
    THostInfo info;
    TDrawingInfo attr;
    attr.diStyle = 0;
    attr.diOutline = 0; // a line is stroked all the same
    attr.diWidth = 2;
    attr.diLineColor = 0x0000FF;
    TDrawingObj d(&info, 4, {50, 10, 20, 40}, &attr, nullptr);
    const TObjectInfo& h = d.ObjectInfo();
    EXPECT_EQ(test::Val(h.oiStyle), osDrawing);
    // The left edge of 20 pixels is kept as a margin in points: 20 * 72 / 96 = 15.
    EXPECT_EQ(test::Val(h.oiMargins.omLeft), 15.0);
    EXPECT_EQ(test::Val(h.oiWidth), 30);
    EXPECT_EQ(test::Val(h.oiHeight), 30);
    EXPECT_TRUE(h.oiFloated);
    EXPECT_FALSE(h.oiWrapText);
    EXPECT_TRUE(d.CanResize());
    EXPECT_EQ(test::Val(d.Attributes().diDirection[0]), -30);
    EXPECT_EQ(test::Val(d.Attributes().diDirection[1]), 30);

    QImage img = Canvas(40, 40);
    QPainter p(&img);
    d.DrawObject(&p, 0, 0, false);
    p.end();
    // From the top-right corner of its box to the bottom-left one.
    EXPECT_NE(img.pixel(28, 2), 0u);
    EXPECT_NE(img.pixel(2, 28), 0u);
    EXPECT_EQ(img.pixel(2, 2), 0u);
    EXPECT_EQ(img.pixel(28, 28), 0u);
    // Colours carry red in the low byte, so 0x0000FF comes out as pure red.
    EXPECT_EQ(qRed(img.pixel(15, 15)), 255);
}

// A width of 3 at scale 2 becomes six nested frames of one pixel each. The box of 30 by 20 covers
// 60 by 40 pixels, so row 20 lies midway between the horizontal sides and crosses just the left
// and right ones: 6 * 2 = 12 inked pixels.
TEST(DrawingObj, RectangleOutlineIsNestedOnePixelFramesAtTheScale)
{
    THostInfo info;
    info.eiScale = 2.0f;
    TDrawingInfo attr;
    attr.diStyle = 1;
    attr.diWidth = 3;
    attr.diOutline = 1;
    TDrawingObj d(&info, 1, {0, 0, 30, 20}, &attr, nullptr);
    QImage img = Canvas(64, 44);
    QPainter p(&img);
    d.DrawObject(&p, 0, 0, false);
    p.end();
    int inked = 0;
    for (int x = 0; x < img.width(); ++x) inked += img.pixel(x, 20) != 0;
    EXPECT_EQ(inked, 12); // six outlines, each crossing the row twice
    for (int x = 0; x < 6; ++x) EXPECT_NE(img.pixel(x, 20), 0u) << x;
    // The first pixel past the six frames stays clear, so the frames grow inwards by no more than
    // the scaled width and the inside is not filled.
    EXPECT_EQ(img.pixel(6, 20), 0u);
    const auto ink = InkOf(img);
    EXPECT_LE(ink.right, 60);
    EXPECT_LE(ink.bottom, 40);
}

TEST(DrawingObj, FilledEllipseAndUnknownShape)
{
    THostInfo info;
    TDrawingInfo attr;
    attr.diStyle = 2;
    attr.diFill = 1;
    attr.diOutline = 0;
    attr.diFillColor = 0x00FF00;
    TDrawingObj d(&info, 1, {0, 0, 30, 30}, &attr, nullptr);
    QImage img = Canvas(32, 32);
    {
        QPainter p(&img);
        d.DrawObject(&p, 0, 0, false);
    }
    EXPECT_EQ(qGreen(img.pixel(15, 15)), 255);
    EXPECT_EQ(img.pixel(1, 1), 0u); // outside the inscribed ellipse
    // Style 9 matches no shape and has to leave the canvas blank, even with the fill still on. A
    // second canvas is needed because the first one already holds the ellipse.
    attr.diStyle = 9;
    d.SetAttributes(attr);
    QImage none = Canvas(32, 32);
    {
        QPainter p(&none);
        d.DrawObject(&p, 0, 0, false);
    }
    EXPECT_FALSE(InkOf(none).any());
}

TEST(DrawingObj, BlockRoundTripAndCopy)
{
    THostInfo info;
    TDrawingInfo attr;
    attr.diStyle = 1;
    attr.diLineColor = 0x123456;
    attr.diFillColor = 0xABCDEF;
    attr.diFill = 1;
    TDrawingObj d(&info, 9, {50, 10, 20, 40}, &attr, nullptr);
    d.SetIDText("box");
    const QByteArray block = Bytes(d);
    // The header takes 200 bytes and the attributes 21. The ID text sits inside the fixed header,
    // so setting it does not lengthen the block.
    ASSERT_EQ(block.size(), 221);
    auto back = ReadBack(&info, block);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Bytes(*back), block);
    auto* bd = dynamic_cast<TDrawingObj*>(back.get());
    ASSERT_NE(bd, nullptr);
    EXPECT_EQ(test::Val(bd->Attributes().diDirection[0]), -30);
    EXPECT_EQ(bd->OriginWidth(), 30);

    // A value other than zero is planted first, so that the 0 found in the copy proves CopyObject
    // clears oiData. The ID comes from the argument, while ID text and attributes are carried
    // over.
    back->MutableInfo().oiData = 77;
    auto copy = TEditorObjects::CopyObject(&info, 3, *back);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(test::Val(copy->ObjectInfo().oiID), 3);
    EXPECT_EQ(test::Val(copy->ObjectInfo().oiData), 0);
    EXPECT_EQ(copy->IDText(), "box");
    EXPECT_EQ(test::Val(static_cast<const TDrawingInfo*>(copy->GetData())->diFillColor), 0xABCDEFu);

    // ResetSize also replaces the origin size, so the later Reset returns to 70 and not to the 30
    // of construction.
    bd->ResetSize(70, 5);
    EXPECT_EQ(bd->OriginWidth(), 70);
    back->Reset();
    EXPECT_EQ(test::Val(back->ObjectInfo().oiWidth), 70);
}

TEST(DrawingObj, LongerStoredDataIsSteppedOverAndWrittenAsTwentyOne)
{
    THostInfo info;
    TDrawingObj d(&info, 1, {0, 0, 10, 10}, nullptr, nullptr);
    // Nine extra bytes follow the 21 of the attributes, and oiSize is raised to 30 to cover them.
    // ReadBack then expects 200 + 30 = 230 bytes used, so that an object behind this one would
    // still be found, while writing drops the surplus.
    QByteArray block = Bytes(d) + QByteArray(9, 'x');
    TObjectInfo h;
    ASSERT_TRUE(ReadObjectInfo(Data(block), uint64_t(block.size()), 0, h));
    h.oiSize = 30;
    std::memcpy(block.data(), &h, sizeof h);
    auto back = ReadBack(&info, block);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Bytes(*back).size(), 221);
}

// A sound ignores the width and height in its header and takes the speaker size, which may be 28
// or 36. Fit must not shrink it either, although the room given is 1 by 1.
TEST(SoundObj, StoredSizeIsReplacedByTheSpeaker)
{
    THostInfo info;
    const int s = TSoundObject::SpeakerSize();
    EXPECT_TRUE(s == 28 || s == 36);
    TObjectInfo h = test::Header(osSound, 5);
    h.oiWidth = 200;
    h.oiHeight = 100;
    h.oiSize = 3;
    QByteArray block(reinterpret_cast<const char*>(&h), sizeof h);
    block += QByteArray("\x01\x02\x03", 3);
    auto o = ReadBack(&info, block);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(test::Val(o->ObjectInfo().oiWidth), s);
    EXPECT_EQ(test::Val(o->ObjectInfo().oiHeight), s);
    o->Fit(0, 1, 1);
    EXPECT_EQ(test::Val(o->ObjectInfo().oiWidth), s);
    // Written back with the speaker size, data unchanged.
    const QByteArray again = Bytes(*o);
    EXPECT_EQ(again.size(), block.size());
    // The comparison starts after the 200 header bytes, because the header now holds the speaker
    // size in place of 200 by 100.
    EXPECT_EQ(again.mid(200), block.mid(200));
}

TEST(SoundObj, TapsWithoutDataToggleAndReachTheHost)
{
    THostInfo info;
    TSoundObject snd(&info, 1, nullptr, nullptr, 0);
    // Drawing with a null painter paints nothing but gives the object its place, which MouseDown
    // needs for its hit test. With the baseline at 50 the speaker ends at 54, so (12, 45) lies
    // inside it for either size.
    snd.DrawObject(nullptr, 10, 50, false);
    EXPECT_EQ(snd.MouseDown(12, 45), 1);
    EXPECT_TRUE(snd.IsOpen());
    EXPECT_EQ(snd.MouseDown(12, 45), 1);
    EXPECT_FALSE(snd.IsOpen());
    ASSERT_EQ(info.Clicks.size(), 2u);
    // The host is told the new state with each tap: 1 for opened, 0 for closed.
    EXPECT_EQ(info.Clicks[0].action, 1);
    EXPECT_EQ(info.Clicks[1].action, 0);
    snd.SetActive(false);
    EXPECT_EQ(snd.MouseDown(12, 45), 1); // taken, but changes nothing
    EXPECT_FALSE(snd.IsOpen());
    EXPECT_EQ(info.Clicks.size(), 2u);
}

// With data of its own, a second tap plays the sound again instead of closing it, and the host
// gets no click. Reset is what closes it and clears oiAction.
TEST(SoundObj, TapsWithDataStayOpenAndPlayThroughTheHook)
{
    THostInfo info;
    const uint8_t data[] = {9, 8, 7};
    TSoundObject snd(&info, 1, nullptr, data, 3);
    std::vector<std::vector<uint8_t>> played;
    // The bytes are copied in the hook, because the reference is only known to be valid during the
    // call.
    snd.OnPlay = [&](TSoundObject*, const std::vector<uint8_t>& d) { played.push_back(d); };
    snd.DrawObject(nullptr, 10, 50, false);
    snd.MouseDown(12, 45);
    snd.MouseDown(12, 45);
    EXPECT_TRUE(snd.IsOpen());
    EXPECT_EQ(test::Val(snd.ObjectInfo().oiAction), 1);
    EXPECT_TRUE(info.Clicks.empty());
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0], (std::vector<uint8_t>{9, 8, 7}));
    snd.Reset();
    EXPECT_FALSE(snd.IsOpen());
    EXPECT_EQ(test::Val(snd.ObjectInfo().oiAction), 0);
}

TEST(SoundObj, InlineSpeakerSitsFourPixelsBelowTheBaseline)
{
    THostInfo info;
    TSoundObject snd(&info, 1, nullptr, nullptr, 0);
    // The bounds are relative to the speaker size. For 28 the box spans rows 76 to 103, so ink
    // must start between 76 and 83 and end between 97 and 103; the quarter of slack allows for
    // blank edges in the speaker's picture.
    const int s = TSoundObject::SpeakerSize();
    QImage img = Canvas(60, 140);
    {
        QPainter p(&img);
        snd.DrawObject(&p, 0, 100, false);
    }
    const auto ink = InkOf(img);
    ASSERT_TRUE(ink.any());
    EXPECT_GE(ink.top, 104 - s);
    EXPECT_LT(ink.bottom, 104);
    EXPECT_LE(ink.top, 104 - s + s / 4); // the box starts 4 pixels below the baseline less its height
    EXPECT_GE(ink.bottom, 104 - s / 4);
    EXPECT_LT(ink.right, s);
}

// Action does not count while the sound is closed. Once open, the counter goes 1, 2 and returns to
// 0 on the third call.
TEST(SoundObj, ActionRedrawsEveryThirdCallWhileOpen)
{
    THostInfo info;
    TSoundObject snd(&info, 1, nullptr, nullptr, 0);
    QImage img = Canvas(40, 40);
    QPainter p(&img);
    snd.Action(&p);
    EXPECT_EQ(snd.CurrentTime(), 0);
    snd.DrawObject(nullptr, 0, 30, false);
    snd.MouseDown(5, 20);
    snd.Action(&p);
    snd.Action(&p);
    EXPECT_EQ(snd.CurrentTime(), 2);
    snd.Action(&p);
    EXPECT_EQ(snd.CurrentTime(), 0);
    p.end();
    // The earlier DrawObject had no painter, so ink on this canvas can come only from Action.
    EXPECT_TRUE(InkOf(img).any());
}

TEST(SoundObj, StoredFormsRoundTrip)
{
    THostInfo info;
    TSoundObject empty(&info, 2, nullptr, nullptr, 0);
    const QByteArray e = Bytes(empty);
    // A sound without data is the bare header of 200 bytes; five bytes of data make it 205.
    ASSERT_EQ(e.size(), 200);
    EXPECT_EQ(e.mid(136, 4), QByteArray(4, '\0'));

    const uint8_t data[] = {1, 2, 3, 4, 5};
    TSoundObject full(&info, 3, nullptr, data, 5);
    full.SetIDText("chime");
    const QByteArray f = Bytes(full);
    ASSERT_EQ(f.size(), 205);
    auto back = ReadBack(&info, f);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Bytes(*back), f);
    auto copy = TEditorObjects::CopyObject(&info, 9, *back);
    ASSERT_NE(copy, nullptr);
    // The copy carries ID 9 instead of 3, so the headers differ and only the data after them is
    // compared.
    EXPECT_EQ(Bytes(*copy).mid(200), f.mid(200));

    // A linked sound takes its data from the host and stores the header alone.
    info.HostData = {4, 4, 4, 4};
    TObjectInfo h = test::Header(osSound, 4);
    h.oiLink = 1;
    // The five bytes passed here are ignored because oiLink is set: SoundData gives the four from
    // the host. They also stay out of GetDataSize, which remains 200.
    TSoundObject linked(&info, 4, &h, data, 5);
    EXPECT_EQ(linked.SoundData(), (std::vector<uint8_t>{4, 4, 4, 4}));
    EXPECT_EQ(linked.GetDataSize(), 200u);
    const QByteArray l = Bytes(linked);
    ASSERT_EQ(l.size(), 200);
    const int before = info.DataRequests;
    auto lb = ReadBack(&info, l);
    ASSERT_NE(lb, nullptr);
    // Reading a linked sound asks the host exactly once for its data.
    EXPECT_EQ(info.DataRequests, before + 1);
    EXPECT_EQ(lb->GetDataSize(), 200u);
}

} // namespace
} // namespace pimoli
