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
