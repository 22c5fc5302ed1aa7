// Pictures that objects paint for themselves at a size a script gives: past the picture limit the
// picture is made within it and is still painted.
#include "../motion/MotionTestUtil.h"
#include "core/XQDibObj.h"
#include "exercises/objects/Textfield.h"
#include "objects/widgets/LabelObj.h"
#include "objects/widgets/Scrollbar.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>

namespace pimoli::test {
namespace {

// Property numbers for SetValue, so that the test sets sizes, text and alignment the way a script
// does.
enum : uint16_t { pnWidth = 7, pnHeight = 8, pnText = 131, pnAlignment = 142 };

class PictureLimit : public MotionScene {};

// Pixels with any alpha in the picture's top-left corner.
int InkedCorner(const QImage& Img)
{
    int inked = 0;
    // The bounds keep pixel() inside pictures smaller than 200 x 64, such as the 30-wide track,
    // where 30 x 64 pixels are looked at.
    for (int y = 0; y < std::min(Img.height(), 64); ++y)
        for (int x = 0; x < std::min(Img.width(), 200); ++x)
            if (qAlpha(Img.pixel(x, y)) > 0) ++inked;
    return inked;
}

TEST_F(PictureLimit, ScriptSizesPastTheLimitMakePicturesWithinIt)
{
    // Place runs inside the loop, once the scene's list is empty; Picture is asked only after the
    // new size has had its frame.
    struct TCase {
        const char* Kind;
        std::function<TXQObjBase*()> Place;
        int W, H;
        std::function<const TDibObject*(TXQObjBase*)> Picture;
        // The limit holds each side by itself: 9000 x 40 becomes 4096 x 40, not a scaled-down
        // shape.
        QSize Made;
    };
    const auto placeLabel = [this]() -> TXQObjBase* {
        auto* l = Place<TXQObjLabel>("Label");
        l->SetValue(pnText, 0, QStringLiteral("Hello"), nullptr);
        l->SetValue(pnAlignment, 0, QString(), nullptr); // left, so the text lies in the picture
        return l;
    };
    const auto placeBar = [this]() -> TXQObjBase* {
        auto* b = Place<TXQObjScrollbar>("Bar");
        // Upright, with a Max far below the 9000 length, so that the thumb is longer than 4096 as
        // well as the track.
        b->SetOrientation(1);
        b->SetMax(10);
        return b;
    };
    const auto placeField = [this]() -> TXQObjBase* {
        auto* f = Place<TXQObjTextfield>("Field");
        f->SetText(QStringLiteral("Hello"));
        return f;
    };
    const auto own = [](TXQObjBase* O) { return O->DibObject(); };
    // The unchecked cast holds because the track and thumb rows both use placeBar.
    const auto track = [](TXQObjBase* O) { return static_cast<TXQObjScrollbar*>(O)->TrackBitmap(); };
    const auto thumb = [](TXQObjBase* O) { return static_cast<TXQObjScrollbar*>(O)->ThumbBitmap(); };
    // The 3000-wide label shows that a size below 4096 comes through unchanged.
    const TCase cases[] = {
        {"label", placeLabel, 9000, 40, own, {4096, 40}},
        {"label within the limit", placeLabel, 3000, 40, own, {3000, 40}},
        {"scroll bar track", placeBar, 30, 9000, track, {30, 4096}},
        {"scroll bar thumb", placeBar, 30, 9000, thumb, {30, 4096}},
        {"text field", placeField, 9000, 40, own, {4096, 40}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kind);
        Scene.ObjectList()->Clear();
        TXQObjBase* obj = c.Place();
        // Play begins before the size is set, so the object meets it as a change at run time.
        obj->BeforePlay();
        obj->SetValue(pnWidth, c.W, QString(), nullptr);
        obj->SetValue(pnHeight, c.H, QString(), nullptr);
        obj->Changed();
        Step();
        // Only the picture is cut down; layout still sees 9000.
        EXPECT_EQ(obj->Width(), c.W) << "the object keeps the size it was given";
        EXPECT_EQ(obj->Height(), c.H);
        const TDibObject* dib = c.Picture(obj);
        // An ASSERT stops the whole test, later rows included, before a null picture is read.
        ASSERT_NE(dib, nullptr);
        ASSERT_NE(dib->Image(), nullptr);
        EXPECT_EQ(dib->Image()->size(), c.Made);
        // The right size alone would also fit a blank picture.
        EXPECT_GT(InkedCorner(*dib->Image()), 0) << "still painted";
    }
}

} // namespace
} // namespace pimoli::test
