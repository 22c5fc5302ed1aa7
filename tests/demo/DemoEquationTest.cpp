// The Math page's equation card: a picture drawn from an equation, shown under the number words,
// its letters in violet and its Greek symbol in orange at the right end; and its sum quiz, whose
// question carries a fraction, a root and a bracketed sum as inline equations.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "canvas/EQFence.h"
#include "canvas/EQFraction.h"
#include "canvas/EQRoot.h"
#include "canvas/Equation.h"
#include "exercises/objects/ExerQAObj.h"
#include "objects/widgets/LabelObj.h"
#include "exercises/objects/ExerQAObj.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoEquation : public test::DemoData {};

} // namespace

TEST_F(DemoEquation, TheCardShowsTheEquationBesideTheNumbers)
{
    THeadlessRun run;
    const QString user = Dir.filePath(QStringLiteral("User"));
    ASSERT_TRUE(QDir().mkpath(user));
    ASSERT_TRUE(run.Open(QStringLiteral("Math/Start.gmf"), Data, user)) << run.LastError().toStdString();
    TXQScene* page = run.Player()->MainScene();
    TXQObjBase* card = page->GetObjectName(QStringLiteral("PhuongTrinh"));
    ASSERT_NE(card, nullptr);
    const QRect r = card->ObjRect().toRect();
    EXPECT_EQ(r, QRect(BandRight - 200, 315, 190, 110));
    // Clear of the number-words card above it and of the last ball on its left.
    EXPECT_GE(r.top(), page->GetObjectName(QString::fromLatin1(NumberWordsCard))->ObjRect().bottom());
    EXPECT_GE(r.left(), page->GetObjectName(QStringLiteral("Ball3_3"))->ObjRect().right());

    run.RunFrames(2);
    const QImage frame = run.Picture().scaled(SceneWidth, SceneHeight);
    auto violet = [](QRgb c) { return qBlue(c) > 120 && qRed(c) < 110 && qGreen(c) < 110; };
    auto orange = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 70 && qGreen(c) < 170 && qBlue(c) < 90; };
    int letters = 0, symbolLeft = 0, symbolRight = 0;
    for (int y = r.top(); y < r.bottom(); ++y)
        for (int x = r.left(); x < r.right(); ++x) {
            const QRgb c = frame.pixel(x, y);
            letters += violet(c);
            (x < r.left() + r.width() * 2 / 3 ? symbolLeft : symbolRight) += orange(c);
        }
    EXPECT_GT(letters, 150);
    EXPECT_GT(symbolRight, 20);
    EXPECT_EQ(symbolLeft, 0);
}

TEST_F(DemoEquation, TheSumQuizDrawsItsInlineEquations)
{
    THeadlessRun run;
    const QString user = Dir.filePath(QStringLiteral("User"));
    ASSERT_TRUE(QDir().mkpath(user));
    ASSERT_TRUE(run.Open(QStringLiteral("Math/Start.gmf"), Data, user)) << run.LastError().toStdString();
    TXQScene* page = run.Player()->MainScene();
    auto* quiz = dynamic_cast<TXQObjExerQA*>(page->GetObjectName(QString::fromLatin1(SumQuizName)));
    ASSERT_NE(quiz, nullptr);
    const QRect r = quiz->ObjRect().toRect();
    EXPECT_EQ(r, SumQuizRect);
    // Left of the first number card and under the back button.
    EXPECT_LE(r.right(), page->GetObjectName(QStringLiteral("Number1"))->ObjRect().left());
    EXPECT_GE(r.top(), page->GetObjectName(QStringLiteral("Back"))->ObjRect().bottom());

    // The stored question holds the three equations, each importing as its own element.
    ASSERT_EQ(quiz->QAModel()->Count(), 1);
    const TQAQuestionItem* item = quiz->QAModel()->GetItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Correct, 2);
    ASSERT_EQ(item->Answers.size(), 3u);
    const QString q = item->Question;
    std::vector<std::unique_ptr<TEquation>> found;
    for (qsizetype at = q.indexOf(QStringLiteral("~E")); at >= 0; at = q.indexOf(QStringLiteral("~E"), at + 2)) {
        const qsizetype end = q.indexOf(QStringLiteral("~e"), at);
        ASSERT_GT(end, at);
        auto eq = std::make_unique<TEquation>();
        int index = 0;
        ASSERT_TRUE(eq->ImportFrom(q.mid(at + 2, end - at - 2), index));
        found.push_back(std::move(eq));
    }
    ASSERT_EQ(found.size(), 3u);
    EXPECT_NE(dynamic_cast<TEQFraction*>(found[0]->GetItem(0)), nullptr);
    EXPECT_NE(dynamic_cast<TEQSquareRoot*>(found[1]->GetItem(0)), nullptr);
    EXPECT_NE(dynamic_cast<TEQFence*>(found[2]->GetItem(0)), nullptr);

    // Drawn live: the question's ink, in the quiz's text colour, stacks the fraction's digits, so
    // the line that holds it is taller than the first, plain, line of the question.
    run.RunFrames(2);
    const QImage frame = run.Picture().scaled(SceneWidth, SceneHeight);
    auto ink = [](QRgb c) { return qRed(c) < 90 && qGreen(c) < 100 && qBlue(c) < 120; };
    std::vector<int> rows;
    for (int y = r.top(); y < r.top() + 130; ++y) {
        int n = 0;
        for (int x = r.left(); x < r.right(); ++x) n += ink(frame.pixel(x, y));
        rows.push_back(n);
    }
    // Bands of inked rows from the top: the plain title line, then the line with the fraction.
    std::vector<int> bands;
    int run0 = -1;
    for (int y = 0; y <= int(rows.size()); ++y) {
        const bool inked = y < int(rows.size()) && rows[size_t(y)] > 0;
        if (inked && run0 < 0) run0 = y;
        if (!inked && run0 >= 0) {
            bands.push_back(y - run0);
            run0 = -1;
        }
    }
    ASSERT_GE(bands.size(), 2u);
    EXPECT_GT(bands[1], bands[0] * 3 / 2);
}

// The sum's tick: a wrong answer says to count again, the right one (3) says so.
TEST_F(DemoEquation, TheTickScoresTheSum)
{
    THeadlessRun run;
    const QString user = Dir.filePath(QStringLiteral("User"));
    ASSERT_TRUE(QDir().mkpath(user));
    ASSERT_TRUE(run.Open(QStringLiteral("Math/Start.gmf"), Data, user)) << run.LastError().toStdString();
    run.RunFrames(2);
    TXQScene* page = run.Player()->MainScene();
    auto* quiz = dynamic_cast<TXQObjExerQA*>(page->GetObjectName(QString::fromLatin1(SumQuizName)));
    auto* note = dynamic_cast<TXQObjLabel*>(page->GetObjectName(QStringLiteral("SumNote")));
    TXQObjBase* tick = page->GetObjectName(QStringLiteral("CheckSum"));
    ASSERT_TRUE(quiz && note && tick);
    test::TapAt(run, quiz, quiz->GetItem(0)->Answers[0]->CheckRegion.center());
    test::TapInPlayer(run, tick);
    run.RunFrames(1);
    EXPECT_EQ(note->ShownText(), QStringLiteral("Chưa đúng, bé tính lại nhé!"));
    test::TapAt(run, quiz, quiz->GetItem(0)->Answers[1]->CheckRegion.center());
    EXPECT_EQ(quiz->GetItem(0)->CurrentSelect, 1);
    test::TapInPlayer(run, tick);
    run.RunFrames(1);
    EXPECT_EQ(note->ShownText(), QStringLiteral("Đúng rồi!"));
}
