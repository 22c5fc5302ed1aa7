// The tick-the-sentences exercise as a child marks it in the runner: a chosen sentence's box shows
// a tick, not the cross of a wrong answer.
#include "DemoDataFixture.h"
#include "DemoRun.h"

#include "exercises/models/ExerChecker.h"
#include "exercises/objects/CheckerObj.h"
#include "exercises/objects/Holder.h"
#include "scene/HeadlessRun.h"
#include "scene/Player.h"
#include "scene/Scene.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

using DemoCheckerMark = test::DemoDataTest;

struct TInk {
    int Green = 0, Red = 0;
};

// The box's changed pixels by hue: the tick's green and the cross's red.
TInk InkOf(const QImage& After, const QImage& Before, const QRect& Box)
{
    TInk ink;
    for (int y = Box.top(); y <= Box.bottom(); ++y)
        for (int x = Box.left(); x <= Box.right(); ++x) {
            const QRgb c = After.pixel(x, y);
            if (c == Before.pixel(x, y)) continue;
            ink.Green += qGreen(c) > 120 && qGreen(c) > 2 * qRed(c);
            ink.Red += qRed(c) > 150 && qRed(c) > 2 * qGreen(c);
        }
    return ink;
}

} // namespace

TEST_F(DemoCheckerMark, AChosenSentenceShowsATick)
{
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("Exercises.gmf"), Data, User)) << run.LastError().toStdString();
    run.RunFrames(2);
    auto* holder = dynamic_cast<TXQObjExerHolder*>(run.Player()->MainScene()->GetObjectName(QStringLiteral("Checker")));
    ASSERT_TRUE(holder && holder->CurrentExer());
    auto* checker = dynamic_cast<TXQObjChecker*>(holder->CurrentExer()->Exercise());
    ASSERT_NE(checker, nullptr);
    TExerciseCheckerModel* model = checker->CheckerModel();
    ASSERT_GT(model->Count(), 0);
    const QRectF button = model->GetItem(0)->ButtonRng.translated(checker->XPos(), checker->YPos());
    const QImage before = run.Picture();
    run.Press(button.center());
    run.RunFrames(1);
    run.Release(button.center());
    run.RunFrames(2);
    ASSERT_EQ(model->GetItem(0)->Status, 2) << "the mark of the page's cycle";
    const TInk ink = InkOf(run.Picture(), before, button.toAlignedRect().adjusted(-2, -2, 2, 2));
    EXPECT_GT(ink.Green, 20);
    EXPECT_EQ(ink.Red, 0);
}
