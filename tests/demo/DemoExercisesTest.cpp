// The exercise page of the demo: the menu's pencil opens it; the quiz and the checker load their
// authoring texts from the page file and take taps.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "exercises/objects/CheckerObj.h"
#include "exercises/objects/Holder.h"
#include "exercises/objects/ExerQAObj.h"
#include "exercises/objects/Textfield.h"
#include "objects/widgets/LabelObj.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoExercises : public test::DemoData {};

// The tick list the page's holder "Checker" shows; none before it has loaded its record.
TXQObjChecker* TickList(TXQScene* Page)
{
    auto* holder = dynamic_cast<TXQObjExerHolder*>(Page->GetObjectName(QStringLiteral("Checker")));
    return holder && holder->CurrentExer() ? dynamic_cast<TXQObjChecker*>(holder->CurrentExer()->Exercise()) : nullptr;
}

} // namespace

TEST_F(DemoExercises, QuizAndCheckerLoadAndTakeTaps)
{
    THeadlessRun run;
    TXQScene* page =
        test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("ExercisesCard"));
    ASSERT_TRUE(page);
    EXPECT_EQ(QFileInfo(page->SceneFilename).fileName(), QStringLiteral("Exercises.gmf"));
    auto* quiz = dynamic_cast<TXQObjExerQA*>(page->GetObjectName(QStringLiteral("Quiz")));
    TXQObjChecker* checker = TickList(page);
    ASSERT_TRUE(quiz);
    ASSERT_TRUE(checker);
    // The program hands every page its own check-box and option-mark pictures.
    ASSERT_TRUE(page->BitmapCheck);
    ASSERT_TRUE(page->BitmapQA);
    EXPECT_EQ(page->BitmapCheck->Count(), 4);
    EXPECT_EQ(page->BitmapQA->Count(), 3);
    run.RunFrames(2);
    ASSERT_EQ(quiz->QAModel()->Count(), 2);
    EXPECT_EQ(quiz->GetItem(0)->Correct, 2);
    ASSERT_EQ(checker->CheckerModel()->Count(), 5);
    EXPECT_EQ(checker->CheckerModel()->GetItem(1)->Answer, 0);
    EXPECT_EQ(checker->CheckerModel()->GetItem(0)->Answer, 2) << "the mark a tap gives in its cycle";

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
    EXPECT_EQ(checker->CheckerModel()->GetItem(0)->Status, 2);
}

// The typed answer: a tap gives the field the focus; typing "con mèo" (its last letter with its
// tone, as the keyboard sends it) makes the verdict say it is right, a wrong letter clears it.
TEST_F(DemoExercises, TypedWordIsCheckedAsItChanges)
{
    THeadlessRun run;
    TXQScene* page =
        test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("ExercisesCard"));
    ASSERT_TRUE(page);
    auto* field = dynamic_cast<TXQObjTextfield*>(page->GetObjectName(QStringLiteral("Answer")));
    auto* verdict = dynamic_cast<TXQObjLabel*>(page->GetObjectName(QStringLiteral("Verdict")));
    ASSERT_TRUE(field);
    ASSERT_TRUE(verdict);
    run.RunFrames(2);
    const QPointF at(field->XPos() + 20, field->YPos() + 20);
    run.Press(at);
    run.RunFrames(1);
    run.Release(at);
    run.RunFrames(1);
    test::TypeInPlayer(run, QStringLiteral("con mèo"));
    EXPECT_EQ(field->Text(), QStringLiteral("con mèo"));
    EXPECT_EQ(verdict->ShownText(), QStringLiteral("Đúng rồi!"));
    run.KeyDown(0, QChar(u'x'));
    run.KeyUp(0, QChar(u'x'));
    run.RunFrames(1);
    EXPECT_EQ(verdict->ShownText().trimmed(), QString());
}

// The instruction: choose the right answers, tick the true sentences, then tap the green button.
// Tapped first with nothing done it says to look again; done right it praises.
TEST_F(DemoExercises, TheTickScoresTheQuizAndTheChecker)
{
    THeadlessRun run;
    TXQScene* page =
        test::OpenFromMenu(run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("ExercisesCard"));
    ASSERT_TRUE(page);
    auto* quiz = dynamic_cast<TXQObjExerQA*>(page->GetObjectName(QStringLiteral("Quiz")));
    auto* note = dynamic_cast<TXQObjLabel*>(page->GetObjectName(QStringLiteral("QuizNote")));
    TXQObjBase* tick = page->GetObjectName(QStringLiteral("CheckQuiz"));
    run.RunFrames(2);
    TXQObjChecker* checker = TickList(page);
    ASSERT_TRUE(quiz && checker && note && tick);

    test::TapInPlayer(run, tick);
    run.RunFrames(1);
    EXPECT_EQ(note->ShownText(), QStringLiteral("Chưa đúng hết, bé xem lại nhé!"));

    // Con mèo, quả táo; the three true sentences, the first tapped twice (its tick taken back)
    // and again; a false one ticked and taken back.
    test::TapAt(run, quiz, quiz->GetItem(0)->Answers[1]->CheckRegion.center());
    test::TapAt(run, quiz, quiz->GetItem(1)->Answers[0]->CheckRegion.center());
    const auto tapBox = [&](int Row) { test::TapAt(run, checker, checker->CheckerModel()->GetItem(Row)->ButtonRng.center()); };
    for (int i : {0, 0, 1, 1, 0, 2, 4}) tapBox(i);
    EXPECT_EQ(quiz->GetItem(0)->CurrentSelect, 1);
    EXPECT_EQ(checker->CheckerModel()->GetItem(1)->Status, 0) << "a second tap takes the tick back";
    test::TapInPlayer(run, tick);
    run.RunFrames(1);
    EXPECT_EQ(note->ShownText(), QStringLiteral("Giỏi quá! Bé làm đúng hết rồi!"));
}
