// The multiple-choice model: authoring texts, layout, picking through the marks, scoring, hints,
// deferred layout and scrolling.
#include "ExModelsTestUtil.h"
#include "ModelPaint.h"
#include "exercises/models/DEXCtrls.h"
#include "exercises/models/ExerQAs.h"

#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

// One authoring text and what it must parse to. Questions, Correct and Answers run in parallel,
// one entry for each question; Correct counts from 1, and 0 means that no number was accepted.
struct QAText {
    const char* Name;
    QString Text;
    std::vector<QString> Questions;
    std::vector<uint16_t> Correct;
    std::vector<std::vector<QString>> Answers;
};

TEST(QAModelTest, AuthoringTexts)
{
    const std::vector<QAText> cases = {
        {"two groups", "Con gì kêu meo?\\2\\chó\r\nmèo\r\ngà\\\r\nQuả gì đỏ?\\1\\táo\nchuối\\",
         {"Con gì kêu meo?", "Quả gì đỏ?"}, {2, 1}, {{"chó", "mèo", "gà"}, {"táo", "chuối"}}},
        {"no final backslash loses the answers", "Q\\1\\a\nb", {"Q"}, {0}, {{}}},
        {"empty lines dropped, blanks kept", "Q\\3\\\r\n a \r\n\r\n\rb\r\n\\", {"Q"}, {3}, {{" a ", "b"}}},
        {"number not an integer", "Q\\x\\a\\P\\ 2\\b\\R\\2\r\n\\c\\", {"Q", "P", "R"}, {0, 0, 0}, {{"a"}, {"b"}, {"c"}}},
        {"only line breaks keep one", "\r\n\r\n\\1\\a\\", {"\n"}, {1}, {{"a"}}},
        {"cut after the number", "Q\\2\\", {"Q"}, {0}, {{}}},
        {"empty", "", {}, {}, {}},
    };
    for (const QAText& c : cases) {
        TQAExerciseModel m(QRectF(0, 0, 300, 200));
        m.SetDataText(c.Text);
        // Fatal because the loop below indexes the expected vectors by the model's count.
        ASSERT_EQ(m.Count(), int(c.Questions.size())) << c.Name;
        for (int i = 0; i < m.Count(); ++i) {
            const TQAQuestionItem* q = m.GetItem(i);
            EXPECT_EQ(q->Question, c.Questions[size_t(i)]) << c.Name;
            EXPECT_EQ(q->Correct, c.Correct[size_t(i)]) << c.Name;
            std::vector<QString> answers;
            for (const auto& a : q->Answers) answers.push_back(a->Content);
            EXPECT_EQ(answers, c.Answers[size_t(i)]) << c.Name;
        }
        // Indexes just outside either end give null rather than an invalid read.
        EXPECT_EQ(m.GetItem(m.Count()), nullptr);
        EXPECT_EQ(m.GetItem(-1), nullptr);
    }
}

// A 320 x 240 model with a 20 x 20 four-frame mark (red, green, blue, yellow), laid out and painted.
class QAModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The picture from DibOf lives only until the end of this statement, so nothing later may
        // reach it through the pointer passed here.
        Mark.AssignDib(DibOf(StripImage(4, 20, 20)).get());
        // Splits the 80-pixel strip into four 20-pixel frames. The tests see frame 0 for an
        // unchosen mark, 1 for a chosen one and 2 for a wrong choice after Done.
        Mark.SetCount(4);
        M.SetCheckBitmap(&Mark);
        M.OnChanged = [this](TObject*) { ++Changes; };
    }
    // Setting the text only requests a layout. Waiting for the timer carries it out, and until
    // then the regions that the tests tap are not valid.
    void Load(const QString& Text)
    {
        M.SetDataText(Text);
        M.WaitUpdateTimer();
        Paint();
    }
    QImage Paint() { return PaintModel(M); }
    // The painted colour at a logical point, checked on the device pixels of the canvas's scale.
    ::testing::AssertionResult Shows(const QImage& Img, QPointF P, QRgb Expected) const
    {
        const float sc = M.DibCanvas()->ScaleFactor();
        return PixelIs(Img, int(P.x() * sc), int(P.y() * sc), Expected);
    }
    // Both indexes count from 0, unlike the right-answer numbers in the texts. The point is in
    // content coordinates.
    QPointF MarkCentre(int Q, int A) const { return M.GetItem(Q)->Answers[size_t(A)]->CheckRegion.center(); }
    // Turns a content point into a view point by taking off the scroll position, and tells whether
    // the press hit a mark.
    bool Tap(QPointF P) { return M.MouseDown(float(P.x()), float(P.y() - M.Origin().y())); }

    // Declared before the model so that it is destroyed after it; the model was given its address.
    TDEXImage Mark;
    TQAExerciseModel M{QRectF(0, 0, 320, 240)};
    int Changes = 0;
};

// The right answers as 0-based choices are 0, 1, 0, 1.
const QString FourQuestions = "Một\\1\\a\nb\\Hai\\2\\a\nb\\Ba\\1\\a\nb\\Bốn\\2\\a\nb\\";

TEST_F(QAModel, MarksAreTheHitAreasAndShowTheChoice)
{
    // With one column the three marks stand below each other, as the row check further down
    // expects.
    M.SetAutoColumns(false);
    Load("Câu hỏi\\2\\sai\nđúng\nsai nữa\\");
    const TQAQuestionItem* q = M.GetItem(0);
    for (const auto& a : q->Answers) {
        EXPECT_EQ(a->CheckRegion.size(), QSizeF(20, 20));
        EXPECT_LT(a->CheckRegion.right(), a->Region.left() + M.Indent()) << "the mark stands left of the text";
    }
    EXPECT_LT(q->Answers[0]->Region.bottom(), q->Answers[1]->Region.top() + 1) << "one column";
    // Unchosen marks show frame 0.
    QImage img = Paint();
    QPointF c1 = MarkCentre(0, 1);
    EXPECT_TRUE(Shows(img, c1, Red));

    // Beside the mark, on the text: nothing.
    EXPECT_FALSE(Tap(QPointF(q->Answers[1]->Region.left() + M.Indent() + 5, c1.y())));
    EXPECT_FALSE(M.Choosen());
    EXPECT_FALSE(M.CanDone());
    // The left and top edges belong to the mark, the right and bottom ones do not.
    const QRectF r = q->Answers[1]->CheckRegion;
    // The mark is 20 wide, so its right edge is already the first point outside.
    EXPECT_FALSE(Tap(QPointF(r.right(), r.top())));
    EXPECT_TRUE(Tap(r.topLeft()));
    EXPECT_EQ(q->CurrentSelect, 1);
    // A pick also makes its question the current one, which Hint relies on in the scoring test.
    EXPECT_EQ(M.CurrentItem(), 0);
    EXPECT_TRUE(M.Choosen());
    EXPECT_TRUE(M.CanDone());
    // Only the tap that hit the mark raised OnChanged; the two misses did not.
    EXPECT_EQ(Changes, 1);
    img = Paint();
    EXPECT_TRUE(Shows(img, c1, Green));
    // A new pick replaces the old one; wrong after Done shows frame 2.
    EXPECT_TRUE(Tap(MarkCentre(0, 2)));
    EXPECT_EQ(q->CurrentSelect, 2);
    // Choice 2 against right answer number 2, which is choice 1: none of one.
    EXPECT_FLOAT_EQ(M.Done(), 0);
    EXPECT_EQ(M.Status(), TExerciseState::esDone);
    img = Paint();
    const QPointF c2 = MarkCentre(0, 2);
    EXPECT_TRUE(Shows(img, c2, Blue));
    EXPECT_TRUE(Shows(img, c1, Red)) << "the right answer is not revealed";
    EXPECT_FALSE(Tap(MarkCentre(0, 1))) << "no picking after Done";
    EXPECT_FALSE(M.CanDone());
}

TEST_F(QAModel, ScoringAndHints)
{
    Load(FourQuestions);
    // Two hints, one right answer picked by hand: (1 + 2 - 2) / 4 ... the hints count against.
    ASSERT_TRUE(Tap(MarkCentre(0, 0)));
    // The hint changes no choice here, yet it is counted.
    M.Hint(); // question 0 already right
    // A wrong pick makes question 1 current, so the next hint corrects that question.
    ASSERT_TRUE(Tap(MarkCentre(1, 0)));
    M.Hint(); // question 1 now right
    EXPECT_EQ(M.GetItem(1)->CurrentSelect, 1);
    EXPECT_EQ(M.HintCount(), 2);
    // Four questions allow two hints here; a third is neither given nor counted.
    M.Hint(); // over the limit
    EXPECT_EQ(M.HintCount(), 2);
    ASSERT_TRUE(Tap(MarkCentre(2, 1)));
    ASSERT_TRUE(Tap(MarkCentre(3, 0)));
    // Questions 0 and 1 are right, 2 and 3 wrong, and both hints are taken off: (2 - 2) / 4 = 0.
    EXPECT_FLOAT_EQ(M.Done(), (2.0f - 2) / 4);

    M.ReDo();
    EXPECT_EQ(M.Status(), TExerciseState::esDoing);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(M.GetItem(i)->CurrentSelect, -1);
    // Choosen remembers that something was picked at some time, while CanDone looks at the present
    // state and is false again.
    EXPECT_TRUE(M.Choosen()) << "kept by ReDo";
    EXPECT_FALSE(M.CanDone());
    M.Answer();
    EXPECT_EQ(M.Status(), TExerciseState::esAnswered);
    EXPECT_FALSE(Tap(MarkCentre(0, 1)));
    M.ReDo();
    // All four are right this time, so the score is (4 - 2) / 4.
    for (auto [q, a] : {std::pair{0, 0}, {1, 1}, {2, 0}, {3, 1}}) ASSERT_TRUE(Tap(MarkCentre(q, a)));
    EXPECT_FLOAT_EQ(M.Done(), 0.5f) << "the two hints stay counted";
}

TEST_F(QAModel, OddRightAnswerNumbers)
{
    // The first group names no right answer, the second names number 7 with only two answers.
    Load("Không có\\0\\a\nb\\Quá lớn\\7\\a\nb\\");
    // A choice is right when it equals the number less one. Unchosen is -1, which matches 0 - 1
    // for the first question but not 7 - 1 for the second.
    EXPECT_FLOAT_EQ(M.Done(), 0.5f) << "nothing chosen: only the one without a right answer is right";
    M.ReDo();
    ASSERT_TRUE(Tap(MarkCentre(0, 0)));
    ASSERT_TRUE(Tap(MarkCentre(1, 1)));
    EXPECT_FLOAT_EQ(M.Done(), 0);
    M.Answer();
    // Answer stores the number less one without limiting it to the answers present, so the choices
    // become -1 and 6 and a following Done finds both right.
    EXPECT_EQ(M.GetItem(0)->CurrentSelect, -1);
    EXPECT_EQ(M.GetItem(1)->CurrentSelect, 6);
    EXPECT_FLOAT_EQ(M.Done(), 1.0f);
    TQAExerciseModel empty(QRectF(0, 0, 100, 100));
    // Without questions the score is 0 and the status does not change to done.
    EXPECT_FLOAT_EQ(empty.Done(), 0);
    EXPECT_EQ(empty.Status(), TExerciseState::esDoing);
    EXPECT_FALSE(empty.CanDone());
}

TEST_F(QAModel, ChoiceImageTallerThanTheRowPushesTheAnswersDown)
{
    // The same text laid out without a choice image serves as the measure, so the checks do not
    // depend on font sizes.
    TQAExerciseModel plain(QRectF(0, 0, 320, 240));
    plain.SetDataText("Q\\1\\a\\");
    plain.WaitUpdateTimer();
    TDEXImage tall;
    tall.AssignDib(DibOf(StripImage(3, 30, 60)).get());
    tall.SetCount(3);
    TQAExerciseModel m(QRectF(0, 0, 320, 240));
    m.SetDataText("Q\\1\\a\\");
    m.SetCheckBitmap(&tall);
    m.WaitUpdateTimer();
    const TQAQuestionItem* p = plain.GetItem(0);
    const TQAQuestionItem* q = m.GetItem(0);
    // The image's height of 60 less the question's text height is the distance the answers must
    // move down.
    const float shift = 60.0f - float(q->FHeight);
    // Were the text as tall as the image, there would be no shift and the checks below would prove
    // nothing.
    ASSERT_GT(shift, 0);
    EXPECT_NEAR(q->Answers[0]->Region.top(), p->Answers[0]->Region.top() + shift, 0.01);
    // The row itself grows by the image height, the shift does not enter the question's height.
    EXPECT_NEAR(q->Region.height(), p->Region.height() + (60 - (p->Answers[0]->Region.height() - 8)), 0.01);
}

TEST_F(QAModel, TwoColumnsForNarrowAnswersWhenAllowed)
{
    Load("Q\\1\\a\nb\nc\\");
    // The reference stays usable through the second layout, because only the regions are computed
    // anew and the text is not loaded again.
    const auto& ans = M.GetItem(0)->Answers;
    EXPECT_EQ(ans[0]->Region.left(), 0);
    // The view is 320 wide, so the second column starts at its half; the third answer wraps to the
    // left of the next row.
    EXPECT_EQ(ans[1]->Region.left(), 160);
    EXPECT_EQ(ans[1]->Region.top(), ans[0]->Region.top());
    EXPECT_GT(ans[2]->Region.top(), ans[0]->Region.top());
    EXPECT_EQ(ans[2]->Region.left(), 0);
    M.SetAutoColumns(false);
    // Setting the indent to its present value changes nothing but requests a new layout, which the
    // wait then carries out.
    M.SetIndent(M.Indent());
    M.WaitUpdateTimer();
    EXPECT_EQ(ans[1]->Region.left(), 0);
    EXPECT_GT(ans[1]->Region.top(), ans[0]->Region.top());
}

TEST_F(QAModel, NumbersShowWithTwoQuestionsOrWhenAsked)
{
    // The number column holds pixels in NumberColor (green-ish) only when numbers show.
    auto numberInk = [this] {
        // Fetched on each call, so a picture made by a later layout is the one examined.
        const QImage* bm = M.GetItem(0)->CacheBitmap();
        int n = 0;
        // Only the top 20 rows are scanned, or fewer when the picture is lower, which keeps the
        // reads inside it.
        for (int y = 0; y < std::min(bm->height(), 20); ++y)
            for (int x = 0; x < M.NumberWidth() - 4; ++x)
                if (qAlpha(bm->pixel(x, y)) > 0) ++n;
        return n;
    };
    Load("Một\\1\\a\\");
    EXPECT_EQ(numberInk(), 0);
    M.SetAlwaysShowNumber(true);
    // The setter alone does not redraw the cached picture.
    EXPECT_EQ(numberInk(), 0) << "seen only after the next layout";
    M.SetIndent(M.Indent());
    M.WaitUpdateTimer();
    EXPECT_GT(numberInk(), 0);
    // Switched off again so that the numbers below can come only from there being two questions.
    M.SetAlwaysShowNumber(false);
    Load("Một\\1\\a\\Hai\\1\\a\\");
    EXPECT_GT(numberInk(), 0);
    EXPECT_EQ(M.GetItem(1)->ItemIndex, 2);
    M.SetStartNumber(5);
    M.SetIndent(M.Indent());
    M.WaitUpdateTimer();
    // ItemIndex is the number shown: it starts from StartNumber, and by default from 1.
    EXPECT_EQ(M.GetItem(0)->ItemIndex, 5);
}

TEST_F(QAModel, LayoutIsDeferredAndCoalesced)
{
    int layouts = 0;
    // Raised once for each layout, which makes it a counter.
    M.OnScrollbarUpdate = [&](TObject*, int, int, bool) { ++layouts; };
    M.SetDataText(FourQuestions);
    M.SetIndent(60);
    // The third request in a row; all of them must end in one layout.
    M.SetNumberWidth(30);
    EXPECT_TRUE(M.LayoutPending());
    EXPECT_EQ(layouts, 0);
    // No picture exists before the first layout, so callers must allow for null.
    EXPECT_EQ(M.GetItem(0)->CacheBitmap(), nullptr);
    M.WaitUpdateTimer();
    EXPECT_FALSE(M.LayoutPending());
    EXPECT_EQ(layouts, 1);
    ASSERT_NE(M.GetItem(0)->CacheBitmap(), nullptr);
    // A question's text starts where the number column ends.
    EXPECT_EQ(M.GetItem(0)->Region.left(), 30);
    EXPECT_EQ(M.Indent(), 60);
    M.SetNumberWidth(50);
    // With numbers 30 wide the indent of 60 was left alone; at 50 it is pushed to 75, which is 25
    // beyond the column.
    EXPECT_EQ(M.Indent(), 75) << "the indent stays right of the numbers";
}

TEST_F(QAModel, ScrollingClampsToTheContent)
{
    QString text;
    for (int i = 0; i < 12; ++i) text += QStringLiteral("Câu %1\\1\\a\nb\\").arg(i);
    Load(text);
    int tops = 0;
    M.OnTopChange = [&](TObject*) { ++tops; };
    // The furthest scroll position: content height less the view's 240.
    const int range = M.MaxHeight() - 240;
    ASSERT_GT(range, 0);
    int h = 64;
    // Each height is rounded before it is added. Rounding the sum once could differ by some
    // pixels.
    for (int i = 0; i < M.Count(); ++i) h += int(std::nearbyint(M.GetItem(i)->Region.height()));
    EXPECT_EQ(M.GetExerciseHeight(), h);
    // The argument is a distance, not a position, and the result is clamped to the range.
    M.ChangeOrigin(100000);
    EXPECT_EQ(M.Origin().y(), range);
    M.ChangeOrigin(10);
    // The second call started at the bottom and moved nothing, so OnTopChange was raised only for
    // the first.
    EXPECT_EQ(tops, 1);
    // Taps follow the scroll position.
    const int last = M.Count() - 1;
    Paint();
    // Tap subtracts the origin, so this hits only if the model adds it back.
    ASSERT_TRUE(Tap(MarkCentre(last, 1)));
    EXPECT_EQ(M.GetItem(last)->CurrentSelect, 1);
    M.ChangeOrigin(-100000);
    EXPECT_EQ(M.Origin().y(), 0);

    Load("Q\\1\\a\\");
    M.SetOrigin(QPointF(0, 50));
    EXPECT_EQ(M.Origin().y(), 0) << "short content does not scroll";
}

TEST_F(QAModel, AVeryTallQuestionKeepsItsPictureWithinTheCanvasLimit)
{
    QString tall;
    for (int i = 0; i < 1500; ++i) tall += QStringLiteral("dòng %1\r\n").arg(i);
    // The line breaks inside the question are kept, which makes it about 1500 lines tall.
    Load(tall + "Q\\1\\a\\");
    const QImage* bm = M.GetItem(0)->CacheBitmap();
    ASSERT_NE(bm, nullptr);
    EXPECT_GT(M.GetItem(0)->Region.height() * M.DibCanvas()->ScaleFactor(), TDibCanvas::MaxCanvasDimension);
    // Only the cached picture is cut to the limit; the region keeps the full height, so the layout
    // of what follows is not affected.
    EXPECT_EQ(bm->height(), TDibCanvas::MaxCanvasDimension);
}

TEST(QATextHelpers, TrimAndSplit)
{
    // Breaks are removed at both ends only; blanks and inner breaks stay.
    EXPECT_EQ(TrimLineBreaks("\r\n a\r\n b \n\r"), " a\r\n b ");
    // Text made up of breaks alone keeps its last character, which is why "\r\n\r\n" became the
    // question "\n" in the authoring cases.
    EXPECT_EQ(TrimLineBreaks("\r\r\r"), "\r");
    EXPECT_EQ(TrimLineBreaks(""), "");
    // "\r\n", a lone "\r" and a lone "\n" all end a line, and empty lines are dropped.
    EXPECT_EQ(SplitNonEmptyLines("a\r\nb\rc\n\nd\r\n"), (std::vector<QString>{"a", "b", "c", "d"}));
    int v = 9;
    EXPECT_FALSE(ReadWholeInt(" 1", v));
    EXPECT_FALSE(ReadWholeInt("1\r\n", v));
    EXPECT_FALSE(ReadWholeInt("", v));
    // A refused text leaves the output value untouched, so a caller's default survives.
    EXPECT_EQ(v, 9);
    EXPECT_TRUE(ReadWholeInt("-3", v));
    EXPECT_EQ(v, -3);
}

} // namespace
} // namespace pimoli::test
