// Engine cursor: the frame sequence over clock frames, frame sizes of strips and frame lists, and
// drawing the frame shown with its hot spot on the pointer.
#include "scene/Cursor.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"

#include <QImage>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace pimoli;

namespace {

// Runs a cursor over strips whose cells differ in colour, so the frame drawn can be told from one
// pixel. A description holds the picture, frame count, speed and hot spot. SetCursor takes it,
// starts at frame 0 and may write a corrected frame count back into it. Each Action call is then
// one clock frame: it advances the count and, given a context, draws the frame now current. The
// cursor works on the caller's description itself, so changes such as a forgotten picture are
// visible there.
constexpr QRgb Colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu};

// Cells of CellW x H side by side, cell i filled with Colours[i].
std::unique_ptr<TDibObject> Strip(int Cells, int CellW, int H)
{
    auto dib = std::make_unique<TDibObject>(true);
    auto* image = new QImage(Cells * CellW, H, QImage::Format_ARGB32_Premultiplied);
    // Dividing x by the cell width gives the cell: with cells 4 wide, x = 9 lies in cell 2, which
    // is blue. The modulo keeps the index within the five colours.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < Cells * CellW; ++x) image->setPixel(x, y, Colours[(x / CellW) % 5]);
    dib->AssignBitmap(image, true);
    return dib;
}

// Counts without drawing, as no context is given. The frame is noted after each call, so the one
// shown before the first call is not in the list.
std::vector<int> Frames(TDibCursor& Cursor, int Calls)
{
    std::vector<int> shown;
    for (int i = 0; i < Calls; ++i) {
        Cursor.Action(nullptr);
        shown.push_back(Cursor.CurrentFrame());
    }
    return shown;
}

} // namespace

TEST(Cursor, FrameSequenceOverClockFrames)
{
    struct TCase {
        int speed, frames;
        std::vector<int> expected;
    };
    // At speed 3 the count starts at 3 and the third call moves on, hence two zeros and then three
    // of each. Speeds of 1 and below move on at every call.
    const TCase cases[] = {
        {3, 4, {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 1}}, // the first frame only twice
        {0, 3, {1, 2, 0, 1, 2, 0}},                           // speed 0: a frame every clock frame
        {1, 3, {1, 2, 0, 1}},
        {-2, 2, {1, 0, 1, 0}},
        {2, 1, {0, 0, 0, 0, 0}},
        {2, 0, {0, 0, 0, 0}}, // no frames: always the first
    };
    for (const TCase& c : cases) {
        // At least one cell, so the case with 0 frames still has a picture with a width.
        auto dib = Strip(std::max(c.frames, 1), 8, 4);
        TDibCursorInfoItem info;
        info.dciDib = dib.get();
        info.dciFrames = uint16_t(c.frames);
        info.dciSpeed = c.speed;
        TDibCursor cursor;
        cursor.SetCursor(&info);
        EXPECT_EQ(cursor.CurrentFrame(), 0);
        EXPECT_EQ(cursor.Count(), c.speed);
        EXPECT_EQ(Frames(cursor, int(c.expected.size())), c.expected) << "speed " << c.speed << ", frames " << c.frames;
    }
}

TEST(Cursor, SwitchingCursorsStartsOverAndNoneStops)
{
    auto dib = Strip(4, 8, 4);
    TDibCursorInfoItem slow, fast;
    slow.dciDib = fast.dciDib = dib.get();
    slow.dciFrames = fast.dciFrames = 4;
    slow.dciSpeed = 5;
    fast.dciSpeed = 1;
    TDibCursor cursor;
    cursor.SetCursor(&fast);
    // Leaves the fast cursor at frame 2, so the return to 0 after switching can be seen.
    Frames(cursor, 2);
    EXPECT_EQ(cursor.CurrentFrame(), 2);
    cursor.SetCursor(&slow);
    EXPECT_EQ(cursor.CurrentFrame(), 0);
    // The count starts afresh as well: four calls stay on frame 0 and the fifth moves on.
    EXPECT_EQ(Frames(cursor, 5), (std::vector<int>{0, 0, 0, 0, 1}));

    cursor.SetCursor(nullptr);
    EXPECT_EQ(cursor.Info(), nullptr);
    cursor.Action(nullptr);
    // The frame stays where the slow cursor left it; removing the cursor does not reset it.
    EXPECT_EQ(cursor.CurrentFrame(), 1) << "no cursor: nothing counts";

    // A description without picture still counts its frames.
    TDibCursorInfoItem bare;
    bare.dciFrames = 2;
    bare.dciSpeed = 1;
    cursor.SetCursor(&bare);
    EXPECT_EQ(Frames(cursor, 3), (std::vector<int>{1, 0, 1}));
}

TEST(Cursor, FrameSizeOfStripsAndFrameLists)
{
    struct TCase {
        int cells, cellW, given, width, frames;
    };
    // The width is the picture's width divided by the frame count, rounded down: 30 / 7 gives 4.
    const TCase strips[] = {
        {3, 32, 3, 32, 3}, // 96 wide in 3 frames
        {3, 32, 2, 48, 2}, // the description decides, not the picture
        {1, 30, 0, 30, 0}, // 0 frames: one frame as wide as the picture
        {3, 10, 7, 4, 7},
    };
    for (const TCase& c : strips) {
        auto dib = Strip(c.cells, c.cellW, 6);
        TDibCursorInfoItem info;
        info.dciDib = dib.get();
        info.dciFrames = uint16_t(c.given);
        TDibCursor cursor;
        cursor.SetCursor(&info);
        EXPECT_EQ(cursor.Width(), c.width) << c.cells * c.cellW << " / " << c.given;
        EXPECT_EQ(cursor.Height(), 6);
        EXPECT_EQ(info.dciFrames, c.frames);
    }

    auto sheet = Strip(5, 12, 9);
    sheet->CreateFrames(5, true);
    TDibCursorInfoItem info;
    info.dciDib = sheet.get();
    // A deliberately different count, which SetCursor must replace with the 5 of the frame list.
    info.dciFrames = 2;
    TDibCursor cursor;
    cursor.SetCursor(&info);
    EXPECT_EQ(info.dciFrames, 5) << "a frame list gives the frame count";
    EXPECT_EQ(cursor.Width(), 12);
    EXPECT_EQ(cursor.Height(), 9);
}

TEST(Cursor, DrawsTheFrameShownAtTheHotSpot)
{
    auto strip = Strip(3, 4, 4);
    auto sheet = Strip(3, 4, 4);
    sheet->CreateFrames(3, true);
    // A plain strip and a frame list must draw the same pixels.
    for (TDibObject* dib : {strip.get(), sheet.get()}) {
        const bool framed = dib == sheet.get();
        TDibCursorInfoItem info;
        info.dciDib = dib;
        info.dciFrames = 3;
        info.dciSpeed = 1;
        info.dciHotX = 1;
        info.dciHotY = 2;
        TDibCursor cursor;
        cursor.SetCursor(&info);
        cursor.SetX(10);
        cursor.SetY(5);
        // At speed 1 Action moves on before it draws, so frame 1 is the first one drawn and frame
        // 0 comes last.
        for (int frame : {1, 2, 0}) {
            TXQDibContext ctx(20, 12);
            ctx.Clear();
            cursor.Action(&ctx);
            ASSERT_EQ(cursor.CurrentFrame(), frame);
            const QImage& out = *ctx.Bitmap();
            // The frame's top-left corner is the pointer less the hot spot: (9, 3).
            EXPECT_EQ(out.pixel(9, 3), Colours[frame]) << (framed ? "frame list " : "strip ") << frame;
            // A 4 x 4 frame at (9, 3) ends at (12, 6). The pixels tested next lie just outside it:
            // left, right and below.
            EXPECT_EQ(out.pixel(12, 6), Colours[frame]);
            EXPECT_EQ(qAlpha(out.pixel(8, 3)), 0);
            EXPECT_EQ(qAlpha(out.pixel(13, 3)), 0) << "one frame only";
            EXPECT_EQ(qAlpha(out.pixel(9, 7)), 0);
        }
    }
}

TEST(Cursor, AForgottenPictureDrawsNothingButStillCounts)
{
    auto dib = Strip(2, 4, 4);
    TDibCursorInfoItem info;
    info.dciDib = dib.get();
    info.dciFrames = 2;
    info.dciSpeed = 1;
    TDibCursor cursor;
    cursor.SetCursor(&info);
    cursor.InvalidDib();
    // The picture is cleared in the caller's own description, not just inside the cursor.
    EXPECT_EQ(info.dciDib, nullptr);
    TXQDibContext ctx(8, 8);
    ctx.Clear();
    cursor.Action(&ctx);
    cursor.Action(&ctx);
    EXPECT_EQ(cursor.CurrentFrame(), 0) << "1, then back to 0";
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(qAlpha(ctx.Bitmap()->pixel(x, y)), 0);

    TDibCursor none;
    none.InvalidDib(); // no current cursor: nothing to forget
    // The context is not cleared again, so the last check below also proves that this call drew
    // nothing.
    none.DrawOn(&ctx);

    // A picture object without a bitmap has no width to divide, so it must neither change the
    // frame count nor draw.
    TDibObject empty(true);
    TDibCursorInfoItem blank;
    blank.dciDib = &empty;
    blank.dciFrames = 3;
    cursor.SetCursor(&blank);
    EXPECT_EQ(blank.dciFrames, 3) << "an empty picture leaves the description alone";
    cursor.Action(&ctx);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(qAlpha(ctx.Bitmap()->pixel(x, y)), 0);
}
