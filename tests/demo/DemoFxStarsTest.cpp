// The effects page's star field and squares: both are read back from the written page, live and
// move while it plays, and the stars stay in the sky band without hiding the rainbow.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "objects/effects/Squares.h"
#include "objects/effects/Stars.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoFxStars : public test::DemoData {};

} // namespace

TEST_F(DemoFxStars, StarsTwinkleInTheSkyAndSquaresGrow)
{
    THeadlessRun run;
    TXQScene* page = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("EffectsCard"));
    ASSERT_TRUE(page);
    auto* stars = dynamic_cast<TXQObjStars*>(page->GetObjectName(QStringLiteral("StarField")));
    auto* squares = dynamic_cast<TXQObjSquares*>(page->GetObjectName(QStringLiteral("Squares")));
    ASSERT_TRUE(stars && squares);
    EXPECT_EQ(stars->ObjRect(), QRectF(0, 120, 1280, 180));
    EXPECT_EQ(stars->StarCount(), 60);
    EXPECT_EQ(squares->SquareCount(), 8);
    // Over the sky and the rainbow, under the way back.
    const TXQObjList& list = *page->ObjectList();
    EXPECT_GT(list.IndexOf(stars), list.IndexOf(page->GetObjectName(QStringLiteral("Rainbow"))));
    EXPECT_LT(list.IndexOf(stars), list.IndexOf(page->GetObjectName(QStringLiteral("Back"))));

    std::vector<float> xs;
    for (int i = 0; i < stars->StarCount(); ++i) xs.push_back(stars->Stars(i)->X);
    const int size0 = squares->Squares(0)->FSize;
    run.RunFrames(5);
    int moved = 0;
    for (int i = 0; i < stars->StarCount(); ++i) moved += stars->Stars(i)->X != xs[size_t(i)];
    EXPECT_EQ(moved, stars->StarCount());
    EXPECT_NE(squares->Squares(0)->FSize, size0);

    // The frame shows golden stars in the sky band and nowhere above or below it.
    run.RunFrames(20);
    const QImage frame = run.Picture().scaled(SceneWidth, SceneHeight);
    auto golden = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 150 && qBlue(c) < 140; };
    int inBand = 0, outside = 0;
    for (int y = 0; y < 120; ++y) // above the band, between the flag and the wand
        for (int x = 400; x < 1100; ++x) outside += golden(frame.pixel(x, y));
    for (int y = 120; y < 300; ++y)
        for (int x = 0; x < 690; ++x) inBand += golden(frame.pixel(x, y));
    EXPECT_GT(inBand, 200);
    EXPECT_EQ(outside, 0);
}
