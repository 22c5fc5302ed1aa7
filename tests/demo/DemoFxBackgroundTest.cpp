// The chalkboard on the effects page: its own per-frame script draws a wave onto its surface, and
// once the wave is done a tap leaves a chalk dot where it landed.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "canvas/DibCanvas.h"
#include "objects/effects/Background.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoFxBackground : public test::DemoData {};

// Surface pixels of (about) the given colour.
int CountNear(const QImage& Img, QRgb C)
{
    int n = 0;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x) {
            const QRgb p = Img.pixel(x, y);
            n += std::abs(qRed(p) - qRed(C)) < 40 && std::abs(qGreen(p) - qGreen(C)) < 40 &&
                 std::abs(qBlue(p) - qBlue(C)) < 40;
        }
    return n;
}

} // namespace

TEST_F(DemoFxBackground, TheBoardDrawsItsWaveAndTakesChalkDots)
{
    THeadlessRun run;
    TXQScene* page = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("EffectsCard"));
    ASSERT_TRUE(page);
    auto* board = dynamic_cast<TXQObjBackground*>(page->GetObjectName(QStringLiteral("Chalkboard")));
    ASSERT_TRUE(board);
    ASSERT_TRUE(board->UseBitmap());
    ASSERT_TRUE(board->DibCanvas());
    EXPECT_GE(board->XPos(), BandLeft);
    EXPECT_LE(board->XPos() + board->Width(), BandLeft + 360);
    EXPECT_GE(board->YPos(), 440);
    EXPECT_LE(board->YPos() + board->Height(), 530);

    const int early = CountNear(*board->DibCanvas()->Bitmap(), qRgb(255, 255, 255));
    EXPECT_GT(early, 0) << "the wave has begun";
    run.RunFrames(80);
    const QImage done = board->DibCanvas()->Bitmap()->copy();
    const int drawn = CountNear(done, qRgb(255, 255, 255));
    EXPECT_GT(drawn, early * 3) << "the wave grew frame by frame";
    EXPECT_GT(drawn, 400);

    // The wave is on the page's picture, not only on the board.
    const QImage frame = run.Player()->MainScene()->Canvas()->Bitmap()->copy();
    int onPage = 0;
    const int left = int(board->XPos());
    for (int y = 440; y < 524; ++y)
        for (int x = left; x < left + 300; ++x) onPage += frame.pixel(x, y) == done.pixel(x - left, y - 440);
    EXPECT_GT(onPage, 300 * 84 * 9 / 10);

    // A tap away from the wave leaves a yellow dot there.
    const QPointF at(board->XPos() + 280, board->YPos() + 74);
    run.Press(at);
    run.RunFrames(1);
    run.Release(at);
    run.RunFrames(1);
    const QRgb dot = board->DibCanvas()->Bitmap()->pixel(280, 74);
    EXPECT_GT(qRed(dot), 200);
    EXPECT_GT(qGreen(dot), 200);
    EXPECT_LT(qBlue(dot), 120);
}
