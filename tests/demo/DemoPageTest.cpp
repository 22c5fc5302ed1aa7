// The page exercise of the demo: the menu's book opens it; the page comes out of the database memo
// beside the scene, its answer cell opens a text field and the page scores what was typed.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "exercises/objects/ExerComplexObj.h"
#include "exercises/objects/Textfield.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoPage : public test::DemoData {};

} // namespace

TEST_F(DemoPage, PageLoadsFromItsMemoAndTakesAnAnswer)
{
    THeadlessRun run;
    TXQScene* scene = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("PageCard"));
    ASSERT_TRUE(scene);
    EXPECT_EQ(QFileInfo(scene->SceneFilename).fileName(), QStringLiteral("Page.gmf"));
    auto* page = dynamic_cast<TXQObjComplex*>(scene->GetObjectName(QStringLiteral("Trang")));
    ASSERT_TRUE(page);
    run.RunFrames(2);
    ASSERT_EQ(page->ItemCount(), 3);
    EXPECT_EQ(page->GetItem(0)->frText, QStringLiteral("mèo"));
    EXPECT_EQ(page->ComplexModel()->ExerciseHeight(), 420);

    const QRectF cell = page->GetItem(1)->frRegion.ToRectF();
    const QPointF at = cell.center() + QPointF(page->XPos(), page->YPos());
    run.Press(at);
    run.RunFrames(1);
    run.Release(at);
    run.RunFrames(2);
    auto* field = dynamic_cast<TXQObjTextfield*>(scene->FocusedObj());
    ASSERT_TRUE(field);
    for (QChar c : QStringLiteral("mèo")) {
        run.KeyDown(0, c);
        run.KeyUp(0, c);
        run.RunFrames(1);
    }
    EXPECT_EQ(field->Text(), QStringLiteral("mèo"));
    // The tick box: a tap ticks it.
    const QPointF box = page->GetItem(2)->frRegion.ToRectF().center() + QPointF(page->XPos(), page->YPos());
    run.Press(box);
    run.RunFrames(1);
    run.Release(box);
    run.RunFrames(2);
    EXPECT_EQ(page->GetItem(1)->frEditor->Text(), QStringLiteral("mèo"));
    EXPECT_FLOAT_EQ(page->Done(), 1.0f);
}

// The instruction: tap the word "mèo". The tapped word lights up plainly: its box changes colour
// by far more than a faint tint, while the words around it stay as they were.
TEST_F(DemoPage, TheTappedWordLightsUpPlainly)
{
    THeadlessRun run;
    TXQScene* scene = test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("PageCard"));
    ASSERT_TRUE(scene);
    auto* page = dynamic_cast<TXQObjComplex*>(scene->GetObjectName(QStringLiteral("Trang")));
    ASSERT_TRUE(page);
    run.RunFrames(2);
    const QRect word =
        page->GetItem(0)->frRegion.ToRectF().translated(page->XPos(), page->YPos()).toAlignedRect().adjusted(2, 2, -2, -2);
    const QImage before = run.Picture();
    test::TapAt(run, page, page->GetItem(0)->frRegion.ToRectF().center());
    run.RunFrames(1);
    const QImage after = run.Picture();
    // Mean change of the pixels of a box, summed over red, green and blue.
    const auto change = [&](const QRect& Box) {
        double sum = 0;
        for (int y = Box.top(); y <= Box.bottom(); ++y)
            for (int x = Box.left(); x <= Box.right(); ++x) {
                const QColor a(before.pixel(x, y)), b(after.pixel(x, y));
                sum += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            }
        return sum / (Box.width() * Box.height());
    };
    EXPECT_GT(change(word), 60) << "a highlight a child sees";
    EXPECT_LT(change(word.translated(0, 3 * word.height())), 5) << "only the word lights up";
}
