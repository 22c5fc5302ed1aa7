// The picture-matching page of the demo: the menu's cards open it, the page comes out of its
// database memo, words dragged under their animals score 1 and the tick reads the score.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "exercises/objects/PicMatcherObj.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoPicMatch : public test::DemoData {};

void Drag(THeadlessRun& Run, QPointF From, QPointF To)
{
    Run.Press(From);
    Run.RunFrames(1);
    for (int i = 1; i <= 4; ++i) {
        Run.Move(From + (To - From) * (i / 4.0));
        Run.RunFrames(1);
    }
    Run.Release(To);
    Run.RunFrames(2);
}

} // namespace

TEST_F(DemoPicMatch, WordsDraggedUnderTheirAnimalsScoreOne)
{
    THeadlessRun run;
    TXQScene* scene =
        test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("PicMatchCard"));
    ASSERT_TRUE(scene);
    EXPECT_EQ(QFileInfo(scene->SceneFilename).fileName(), QStringLiteral("PicMatch.gmf"));
    auto* page = dynamic_cast<TXQObjPicMatcher*>(scene->GetObjectName(QStringLiteral("Ghep")));
    ASSERT_TRUE(page);
    run.RunFrames(2);
    TExerPicMatchModel* m = page->PicMatchModel();
    ASSERT_EQ(m->ItemCount(), 3);
    ASSERT_EQ(m->ButtonCount(), 3);
    EXPECT_EQ(m->GetButton(0)->Text(), QStringLiteral("gà"));
    // Every place for a word lies on the page, none cut by its edge.
    for (int i = 0; i < m->ItemCount(); ++i) {
        const QRectF r = m->GetItem(i)->frRegion.ToRectF();
        EXPECT_TRUE(QRectF(0, 0, page->Width(), page->Height()).contains(r)) << m->GetItem(i)->frText.toStdString();
    }

    const QPointF origin(page->XPos(), page->YPos());
    for (int b = 0; b < 3; ++b) {
        const TExerPicMatchButton* button = m->GetButton(b);
        const TExerComplexItem* place = nullptr;
        for (int i = 0; i < m->ItemCount(); ++i)
            if (m->GetItem(i)->frText == button->Text()) place = m->GetItem(i);
        ASSERT_TRUE(place);
        const QPointF grab = button->Region().topLeft() + QPointF(8, 8);
        Drag(run, origin + grab, origin + place->frRegion.ToRectF().topLeft() + QPointF(12, 12));
        EXPECT_EQ(button->BelongTo(), place) << button->Text().toStdString();
    }
    EXPECT_FLOAT_EQ(m->Done(), 1.0f);
}
