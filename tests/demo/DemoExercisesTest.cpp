// The exercise page of the demo: the menu's pencil opens it; the quiz and the checker load their
// authoring texts from the page file and take taps.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "exercises/objects/CheckerObj.h"
#include "exercises/objects/ExerQAObj.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoExercises : public test::DemoData {};

} // namespace

TEST_F(DemoExercises, QuizAndCheckerLoadAndTakeTaps)
{
    THeadlessRun run;
    TXQScene* page =
        test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("ExercisesCard"));
    ASSERT_TRUE(page);
    EXPECT_EQ(QFileInfo(page->SceneFilename).fileName(), QStringLiteral("Exercises.gmf"));
    auto* quiz = dynamic_cast<TXQObjExerQA*>(page->GetObjectName(QStringLiteral("Quiz")));
    auto* checker = dynamic_cast<TXQObjChecker*>(page->GetObjectName(QStringLiteral("Checker")));
    ASSERT_TRUE(quiz);
    ASSERT_TRUE(checker);
    run.RunFrames(2);
    ASSERT_EQ(quiz->QAModel()->Count(), 2);
    EXPECT_EQ(quiz->GetItem(0)->Correct, 2);
    ASSERT_EQ(checker->CheckerModel()->Count(), 5);
    EXPECT_EQ(checker->CheckerModel()->GetItem(1)->Answer, 0);

    // A tap on the first question's second answer row, and on the checker's first box.
    const QRectF row = quiz->GetItem(0)->Answers[1]->CheckRegion;
    ASSERT_FALSE(row.isEmpty());
    const QPointF onRow = row.center() + QPointF(quiz->XPos(), quiz->YPos());
    run.Press(onRow);
    run.RunFrames(1);
    run.Release(onRow);
    run.RunFrames(1);
    EXPECT_EQ(quiz->GetItem(0)->CurrentSelect, 1);

    const QPointF box =
        checker->CheckerModel()->GetItem(0)->ButtonRng.center() + QPointF(checker->XPos(), checker->YPos());
    run.Press(box);
    run.RunFrames(1);
    run.Release(box);
    run.RunFrames(1);
    EXPECT_EQ(checker->CheckerModel()->GetItem(0)->Status, 1);
}
