// The built-in pictures: each decodes to its fixed size, frames and scale, and the player's cursor
// takes its pictures from them.
#include "objects/effects/Resources.h"
#include "scene/Player.h"

#include <QImage>
#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

TEST(BuiltInImages, EveryPictureDecodesToItsSizeFramesAndScale)
{
    const TTalvoResource& r = GetTalvoResource();
    struct TCase {
        const char* Name;
        // A reference, so the table looks at the module's own pictures and does not copy them.
        const TResourceImage& Image;
        int W, H, Count;
        float Scale;
    };
    const TCase cases[] = {
        {"dexBack", r.dexBack, 100, 100, 1, 2},
        {"dexShift", r.dexShift, 100, 100, 1, 2},
        {"dexHideKeyboard", r.dexHideKeyboard, 100, 100, 1, 2},
        {"dexCursorNormal", r.dexCursorNormal, 42, 42, 1, 1},
        {"dexCursorHot", r.dexCursorHot, 84, 42, 2, 1},
        {"dexStar", r.dexStar, 20, 20, 1, 1},
        {"dexKeyUp", r.dexKeyUp, 47, 66, 1, 2},
        {"dexKeyDown", r.dexKeyDown, 47, 66, 1, 2},
        {"dexKeyLeft", r.dexKeyLeft, 67, 47, 1, 2},
        {"dexKeyRight", r.dexKeyRight, 67, 47, 1, 2},
        {"dexKeyCtrl", r.dexKeyCtrl, 66, 65, 1, 2},
    };
    for (const TCase& c : cases) {
        const TDibObject* dib = c.Image.Picture();
        ASSERT_NE(dib, nullptr) << c.Name;
        ASSERT_FALSE(dib->IsEmpty()) << c.Name << " decodes";
        EXPECT_EQ(dib->Width(), c.W) << c.Name;
        EXPECT_EQ(dib->Height(), c.H) << c.Name;
        EXPECT_EQ(c.Image.Count(), c.Count) << c.Name;
        // The frame size is the picture's share per frame divided by its scale: 84 / 2 / 1 gives
        // 42 for dexCursorHot, and 47 / 1 / 2 gives 23.5 for dexKeyUp, which is why it is compared
        // as a float.
        EXPECT_FLOAT_EQ(c.Image.FrameWidth(), c.W / float(c.Count) / c.Scale) << c.Name;
        EXPECT_FLOAT_EQ(c.Image.FrameHeight(), c.H / c.Scale) << c.Name;
        // Artwork, not an empty canvas: some pixels opaque, the corners see-through or key-coloured.
        const QImage& img = *dib->Image();
        int opaque = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) opaque += qAlpha(img.pixel(x, y)) == 255;
        // More than one pixel in twenty must be opaque, so more than 500 for a 100 x 100 picture,
        // but not all of them.
        EXPECT_GT(opaque, img.width() * img.height() / 20) << c.Name;
        EXPECT_LT(opaque, img.width() * img.height()) << c.Name;
    }
    EXPECT_EQ(&GetTalvoResource(), &r) << "one module for the whole run";
}

TEST(BuiltInImages, TheCursorPicturesPointAtTheHotSpot)
{
    const TTalvoResource& r = GetTalvoResource();
    // The hot spot is (7, 4) in every frame: the tip of the arrow and of the finger.
    for (const auto& [dib, frames] : {std::pair{r.dexCursorNormal.Picture(), 1}, std::pair{r.dexCursorHot.Picture(), 2}})
        for (int f = 0; f < frames; ++f) {
            const QImage& img = *dib->Image();
            // Frames lie side by side, 42 pixels apart. The point (8, 6) is just right of and
            // below the hot spot, so it must be painted; in the second frame it is found at X 50.
            EXPECT_GT(qAlpha(img.pixel(f * 42 + 8, 6)), 0) << "frame " << f;
            EXPECT_EQ(qAlpha(img.pixel(f * 42 + 1, 1)), 0) << "frame " << f << ": nothing above and left of the tip";
        }
}

// Comparing addresses shows that the player holds the module's pictures themselves, not copies, so
// they have to outlive it.
TEST(BuiltInImages, ThePlayerBorrowsItsCursorPicturesFromTheModule)
{
    TXQPlayer p;
    EXPECT_EQ(p.DefCursorDib(), GetTalvoResource().dexCursorNormal.Picture());
    EXPECT_EQ(p.HotCursorDib(), GetTalvoResource().dexCursorHot.Picture());
    ASSERT_GE(p.CursorCount(), 2);
    EXPECT_EQ(p.CursorItem(1)->dciFrames, 2);
}

TEST(BuiltInImages, UnreadableDataGivesAnEmptyPicture)
{
    const TResourceData& d = resourcedata::Star;
    // No data, a few bytes and half a picture must all end the same way: a picture object that
    // exists but is empty, so callers can ask IsEmpty without testing for null.
    for (size_t size : {size_t(0), size_t(10), d.Size / 2}) {
        TResourceImage image(d.Data, size, 1, 1);
        ASSERT_NE(image.Picture(), nullptr);
        EXPECT_TRUE(image.Picture()->IsEmpty()) << size << " bytes";
    }
    // A frame count and scale of 0 are both raised to 1, which keeps them usable as divisors for
    // the frame size.
    TResourceImage none(nullptr, 0, 0, 0);
    EXPECT_EQ(none.Count(), 1);
    EXPECT_FLOAT_EQ(none.Scale(), 1);
}

} // namespace
} // namespace pimoli::test
