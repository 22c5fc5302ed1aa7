// The checker model: authoring lines, mark cycles, taps on boxes and texts, scoring, hints, the
// check image and scrolling.
#include "ExModelsTestUtil.h"
#include "ModelPaint.h"
#include "exercises/models/DEXCtrls.h"
#include "exercises/models/ExerChecker.h"

#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

// Drives a checker model through authoring text, presses and commands, then checks its rows,
// marks, scores and painted pixels. The fixture tests share a 300 x 200 model, a four-frame image
// and a change counter. Adding text or pictures builds the rows with their regions, and the tap
// helpers read those regions, so rows must exist before a tap. Regions are in page coordinates,
// which is why the helpers take off the scroll origin before they press.
TEST(CheckerModelTest, AuthoringLines)
{
    struct Case {
        const char* Name;
        QString Text;
        std::vector<QString> Sentences;
        std::vector<int> Answers;
    };
    // A number before the first backslash becomes the expected mark, and the rest is the sentence.
    // The mark is kept in one byte, so 257 becomes 257 - 256 = 1. A space before the digit already
    // makes it unreadable, which gives 0.
    const std::vector<Case> cases = {
        {"marks and plain lines", "1\\Trời xanh\r\n2\\Cỏ đỏ\nKhông dấu", {"Trời xanh", "Cỏ đỏ", "Không dấu"}, {1, 2, 0}},
        {"empty lines make no row", "1\\a\r\n\r\n\n2\\b\r", {"a", "b"}, {1, 2}},
        {"leading backslash", "\\câu", {"câu"}, {0}},
        {"later backslashes stay", "2\\a\\b", {"a\\b"}, {2}},
        {"not a number", "x\\a\n 1\\b", {"a", "b"}, {0, 0}},
        {"one byte", "257\\a", {"a"}, {1}},
        {"nothing trimmed", " a \n", {" a "}, {0}},
        {"empty", "", {}, {}},
    };
    for (const Case& c : cases) {
        TExerciseCheckerModel m(QRectF(0, 0, 300, 200));
        m.SetDataText(c.Text);
        // Stops the test on a wrong count, because the loop below indexes the expected vectors by
        // row and would read past their end.
        ASSERT_EQ(m.Count(), int(c.Sentences.size())) << c.Name;
        for (int i = 0; i < m.Count(); ++i) {
            EXPECT_EQ(m.GetItem(i)->Sentence, c.Sentences[size_t(i)]) << c.Name;
            EXPECT_EQ(m.GetItem(i)->Answer, c.Answers[size_t(i)]) << c.Name;
            EXPECT_EQ(m.GetItem(i)->Status, 0) << c.Name;
        }
    }
}

TEST(CheckerModelTest, MarkCycles)
{
    // Stored StatusNumber -> the marks after taps 1..4 from no mark.
    const std::vector<std::pair<int, std::vector<int>>> cycles = {
        {1, {2, 0, 2, 0}}, {0, {1, 2, 1, 2}}, {2, {1, 2, 1, 2}}, {3, {1, 2, 0, 1}}};
    for (const auto& [n, marks] : cycles) {
        uint8_t m = 0;
        for (int expected : marks) {
            // Each result feeds the next call, so a list is one run of taps. With 0 or 2 the marks
            // swap between 1 and 2 and do not come back to none; with 1 or 3 they do.
            m = NextCheckerMark(m, n);
            EXPECT_EQ(m, expected) << n;
        }
    }
    TExerciseCheckerModel m(QRectF(0, 0, 100, 100));
    // Here -5 and 0 fall back to 2, not to the nearest bound, while 9 is cut to 3.
    for (auto [in, out] : {std::pair{-5, 2}, {0, 2}, {1, 1}, {2, 2}, {3, 3}, {9, 3}}) {
        m.SetStatusNumber(in);
        EXPECT_EQ(m.StatusNumber(), out) << in;
    }
}

// A 300 x 200 checker with a 20 x 20 four-frame image (red, green, blue, yellow).
class CheckerModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        Mark.AssignDib(DibOf(StripImage(4, 20, 20)).get());
        Mark.SetCount(4);
        M.SetCheckBitmap(&Mark);
        M.OnChanged = [this](TObject*) { ++Changes; };
    }
    QImage Paint() { return PaintModel(M); }
    // Presses the centre of a row's box. The press alone changes the mark, so no MouseUp follows.
    void TapBox(int Row)
    {
        const QPointF p = M.GetItem(Row)->ButtonRng.center();
        M.MouseDown({}, float(p.x()), float(p.y() - M.Origin().y()));
    }
    void TapText(int Row)
    {
        const QRectF r = M.GetItem(Row)->Region;
        M.MouseDown({}, float(r.left() + 4), float(r.center().y() - M.Origin().y()));
    }
    // Declared before M, so it is destroyed after the model that was given its address.
    TDEXImage Mark;
    TExerciseCheckerModel M{QRectF(0, 0, 300, 200)};
    int Changes = 0;
};

TEST_F(CheckerModel, LayoutPlacesTheBoxesAtTheRightEnd)
{
    M.SetDataText("1\\a\n2\\b\n0\\c");
    const int box = M.BoxSize();
    EXPECT_EQ(box, 30) << "a 20 x 20 image fits the default box";
    float y = 0;
    for (int i = 0; i < M.Count(); ++i) {
        const TExerCheckerItem* r = M.GetItem(i);
        EXPECT_EQ(r->Region.top(), y);
        EXPECT_GE(r->Region.height(), std::max(24, box));
        EXPECT_EQ(r->Region.left(), M.Indent());
        EXPECT_EQ(r->Region.right(), 300 - box - 24);
        // With a 30 pixel box the text ends at 300 - 30 - 24 = 246. The box region starts at 246 +
        // 8 + 5 = 259, where 5 is half of what the 20 pixel image leaves free.
        EXPECT_EQ(r->ButtonRng.left(), 300 - box - 24 + 8 + (box - 20) / 2);
        EXPECT_EQ(r->ButtonRng.width(), box);
        y = float(r->Region.bottom()) + M.ItemDistance();
    }
    // No item distance follows the last row, so the height is that row's bottom, rounded.
    EXPECT_EQ(M.GetExerciseHeight(), int(std::nearbyint(M.GetItem(2)->Region.bottom())));
}

TEST_F(CheckerModel, TapsOnBoxesMarkAndOnTextsHighlight)
{
    M.SetDataText("1\\a\n2\\b\n0\\c\n1\\d");
    TapBox(1);
    EXPECT_EQ(M.GetItem(1)->Status, 1);
    EXPECT_EQ(M.CurItem(), -1) << "a box tap does not move the highlight";
    EXPECT_EQ(Changes, 1);
    M.Hint();
    EXPECT_EQ(M.HintCount(), 0) << "no row highlighted: no hint";
    TapText(1);
    EXPECT_EQ(M.CurItem(), 1);
    EXPECT_EQ(Changes, 2);
    // The hint replaces the tapped mark 1 with the expected 2 on the highlighted row.
    M.Hint();
    EXPECT_EQ(M.GetItem(1)->Status, 2);
    EXPECT_EQ(M.HintCount(), 1);
    TapBox(0);
    TapBox(3);
    EXPECT_TRUE(M.CanDone());
    // Row 2 expects no mark and has none, so all four rows match. The hint costs one: 3 / 4 =
    // 0.75.
    EXPECT_FLOAT_EQ(M.Done(), (4.0f - 1) / 4) << "all as expected, one hint";
    TapBox(0);
    EXPECT_EQ(M.GetItem(0)->Status, 1) << "no taps after Done";
    const QPointF over = M.GetItem(2)->ButtonRng.center();
    EXPECT_EQ(M.MouseMove({}, float(over.x()), float(over.y())), 1);
    EXPECT_EQ(M.MouseMove({}, 5, float(over.y())), 0);
}

TEST_F(CheckerModel, PaintingShowsMarksAndWrongSigns)
{
    M.SetDataText("1\\a\n2\\b\n3\\c");
    TapBox(0); // mark 1: frame 2 (blue)
    TapBox(1);
    TapBox(1); // mark 2: frame 1 (green)
    QImage img = Paint();
    const float sc = M.DibCanvas()->ScaleFactor();
    // Regions are in logical units and the image in canvas pixels, hence the scaling. An offset of
    // 10 is the middle of a 20 x 20 frame.
    auto at = [&](int Row) {
        const QRectF b = M.GetItem(Row)->ButtonRng;
        return QPoint(int((b.left() + 10) * sc), int((b.top() + 10) * sc));
    };
    EXPECT_TRUE(PixelIs(img, at(0).x(), at(0).y(), Blue));
    EXPECT_TRUE(PixelIs(img, at(1).x(), at(1).y(), Green));
    EXPECT_TRUE(PixelIs(img, at(2).x(), at(2).y(), Red));
    EXPECT_FLOAT_EQ(M.Done(), 2.0f / 3);
    img = Paint();
    // The wrong-answer sign at the left edge of the row expected to carry mark 3 only.
    auto signAt = [&](int Row) {
        const QRectF r = M.GetItem(Row)->Region;
        return Color(img, int(10 * sc), int((r.top() + M.ItemDistance() / 2 + 10) * sc));
    };
    // Yellow is the fourth frame, so the sign comes from the same strip as the marks.
    EXPECT_TRUE(Near(signAt(2), Yellow));
    EXPECT_FALSE(Near(signAt(0), Yellow));
    M.Answer();
    EXPECT_EQ(M.GetItem(2)->Status, 3);
    img = Paint();
    EXPECT_FALSE(Near(Color(img, at(2).x(), at(2).y()), Red)) << "a mark above 2 draws no frame";
}

TEST_F(CheckerModel, ScoringWithThreeMarks)
{
    M.SetDataText("0\\a\n1\\b");
    EXPECT_FALSE(M.CanDone());
    M.SetStatusNumber(3);
    // With three marks, having no mark is an answer too, so an untouched page can be finished.
    EXPECT_TRUE(M.CanDone());
    EXPECT_FLOAT_EQ(M.Done(), 0.5f) << "the row expected to have no mark is right";
    // Taps are ignored after Done, so the page must be reopened first.
    M.ReDo();
    TapBox(0);
    TapBox(0);
    TapBox(0);
    EXPECT_EQ(M.GetItem(0)->Status, 0) << "three marks cycle back to none";
    TExerciseCheckerModel empty(QRectF(0, 0, 100, 100));
    // With no rows the score is 0 and the state stays at doing, so there is no division by the row
    // count.
    EXPECT_FLOAT_EQ(empty.Done(), 0);
    EXPECT_EQ(empty.Status(), TExerciseState::esDoing);
    EXPECT_FALSE(empty.CanDone());
}

TEST_F(CheckerModel, ImageRaisesTheBoxSize)
{
    TDEXImage big;
    big.AssignDib(DibOf(StripImage(4, 40, 36)).get());
    big.SetCount(4);
    M.SetCheckBitmap(&big);
    EXPECT_EQ(M.BoxSize(), 44);
    // This also replaces the address of big, a local that ends before the fixture's model.
    M.SetCheckBitmap(&Mark);
    EXPECT_EQ(M.BoxSize(), 44) << "a smaller image leaves it";
}

TEST_F(CheckerModel, ScrollingClampsAndShortContentStays)
{
    QString text;
    for (int i = 0; i < 20; ++i) text += QStringLiteral("1\\Câu %1\n").arg(i);
    M.SetDataText(text);
    const int range = M.GetExerciseHeight() - 200;
    ASSERT_GT(range, 0);
    M.ChangeOrigin(100000);
    EXPECT_EQ(M.Origin().y(), range);
    // The last row is reached only when the helper and the model shift by the same origin.
    TapBox(19);
    EXPECT_EQ(M.GetItem(19)->Status, 1);
    M.ChangeOrigin(-100000);
    EXPECT_EQ(M.Origin().y(), 0);
    M.SetDataText("a");
    // One short row leaves nothing to scroll, so 30 is cut to 0.
    M.SetOrigin(QPointF(0, 30));
    EXPECT_EQ(M.Origin().y(), 0);
}

TEST_F(CheckerModel, PictureRowsTakeThePictureHeight)
{
    auto pic = std::make_unique<QImage>(40, 50, QImage::Format_ARGB32_Premultiplied);
    pic->fill(Qt::blue);
    M.AddPicItem(std::move(pic), 1);
    M.AddItem("2\\x\\y", 0);
    EXPECT_EQ(M.GetItem(0)->TextHeight, 50);
    // The picture's 50 pixels plus 8 give 58, above the 30 pixel box.
    EXPECT_EQ(M.GetItem(0)->Region.height(), 58);
    EXPECT_EQ(M.GetItem(1)->Sentence, "x\\y");
    EXPECT_EQ(M.GetItem(1)->Answer, 0) << "the given mark replaces the one read";
}

} // namespace
} // namespace pimoli::test
