// The matching model: authoring texts, column widths, row placement, dragging connections,
// scoring, hints, shuffling, painting and scrolling.
#include "ExModelsTestUtil.h"
#include "ModelPaint.h"
#include "exercises/models/DEXCtrls.h"
#include "exercises/models/ExerMatcher.h"

#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

// Rows come back in display order, so one comparison against an expected list catches a wrong
// text, a wrong order and a missing or extra row.
std::vector<QString> Texts(const TExerciseMatcherModel& M, bool Left)
{
    std::vector<QString> out;
    const int n = Left ? M.LeftCount() : M.RightCount();
    for (int i = 0; i < n; ++i) out.push_back((Left ? M.LeftItem(i) : M.RightItem(i))->Sentence);
    return out;
}

// Correct() is the zero-based index of the matching right row, or -1 when the key gives no usable
// number.
std::vector<int> Corrects(const TExerciseMatcherModel& M)
{
    std::vector<int> out;
    for (int i = 0; i < M.LeftCount(); ++i) out.push_back(M.LeftItem(i)->Correct());
    return out;
}

// An authoring text holds the left rows, a backslash, a comma-separated key counted from 1, a line
// break and then the right rows. Loading subtracts 1 from the key numbers, so key 2,1 becomes {1,
// 0}.
TEST(MatcherModelTest, AuthoringTexts)
{
    struct Case {
        const char* Name;
        QString Text;
        std::vector<QString> Left;
        std::vector<int> Correct;
        std::vector<QString> Right;
    };
    // The edge cases fix how the key is split. A piece that is not a number, is empty or is 0
    // gives -1, so "x,0,3" becomes {-1, -1, 2}. A blank is accepted before a number but not after
    // it. A trailing comma adds no piece, so in "2," row B has no key entry and keeps the default
    // 0, just as with a short key. With "key only" the stored 0 points at a right row that does
    // not exist.
    const std::vector<Case> cases = {
        {"example", "Con mèo\r\nCon chó\\2,1\r\nkêu gâu gâu\r\nkêu meo meo", {"Con mèo", "Con chó"}, {1, 0},
         {"kêu gâu gâu", "kêu meo meo"}},
        {"empty lines make no row", "A\n\nB\r\\1,2\r\n\r\nx\n\ny\n", {"A", "B"}, {0, 1}, {"x", "y"}},
        {"not a number and zero", "A\nB\nC\\x,0,3\nx\ny\nz", {"A", "B", "C"}, {-1, -1, 2}, {"x", "y", "z"}},
        {"short key keeps 0", "A\nB\\2\nx\ny", {"A", "B"}, {1, 0}, {"x", "y"}},
        {"long key ignored", "A\\1,2,3\nx", {"A"}, {0}, {"x"}},
        {"blanks before a number", "A\nB\\1, 2\nx\ny", {"A", "B"}, {0, 1}, {"x", "y"}},
        {"blank after a number", "A\\1 \nx", {"A"}, {-1}, {"x"}},
        {"trailing comma", "A\nB\\2,\nx", {"A", "B"}, {1, 0}, {"x"}},
        {"empty piece", "A\nB\\,2\nx\ny", {"A", "B"}, {-1, 1}, {"x", "y"}},
        {"empty key", "A\\\nx", {"A"}, {0}, {"x"}},
        {"later backslashes are text", "A\\1\nx\\y", {"A"}, {0}, {"x\\y"}},
        {"no backslash empties", "A\nB", {}, {}, {}},
        {"key only", "A\\1", {"A"}, {0}, {}},
    };
    for (const Case& c : cases) {
        TExerciseMatcherModel m(QRectF(0, 0, 400, 300));
        // Old rows are loaded first so that a load which appended, or left the previous rows in
        // place, would fail. The case without a backslash depends on this, because an unused model
        // would be empty anyway.
        m.SetDataText("Cũ\\1\ncũ");
        m.SetDataText(c.Text);
        EXPECT_EQ(Texts(m, true), c.Left) << c.Name;
        EXPECT_EQ(Corrects(m), c.Correct) << c.Name;
        EXPECT_EQ(Texts(m, false), c.Right) << c.Name;
    }
    TExerciseMatcherModel m(QRectF(0, 0, 400, 300));
    m.SetDataText("A\\1\nx");
    // An empty string leaves the loaded rows alone, whereas a non-empty text without a backslash
    // clears both columns.
    m.SetDataText("");
    EXPECT_EQ(m.LeftCount(), 1) << "an empty text changes nothing";
}

// With no fixed left width the columns share what the gap leaves: (600 - 80) / 2 = 260, and a
// fixed right width has no effect. With 300/300 the total is 680, so both lose 8 six times and end
// at 252, for a total of 584. With 200/0 the right column first takes the remaining 320, then one
// step gives 192 and 312.
TEST(MatcherModelTest, ColumnWidths)
{
    struct Case {
        int FixLeft, FixRight;
        float Left, Right;
    };
    // A 600-wide region with the default gap of 80; with a fixed left width both columns shrink
    // by 8 while they and the gap leave less than 8 to spare.
    const std::vector<Case> cases = {
        {0, 0, 260, 260}, {300, 300, 252, 252}, {200, 0, 192, 312}, {0, 300, 260, 260},
        {400, 200, 352, 152}, {50, 0, 72, 432}, {100, 100, 100, 100},
    };
    for (const Case& c : cases) {
        TExerciseMatcherModel m(QRectF(0, 0, 600, 200));
        m.SetFixedLeftWidth(c.FixLeft);
        m.SetFixedRightWidth(c.FixRight);
        m.SetDataText("A\\1\nx");
        EXPECT_EQ(m.LeftWidth(), c.Left) << c.FixLeft << "/" << c.FixRight;
        EXPECT_EQ(m.RightWidth(), c.Right) << c.FixLeft << "/" << c.FixRight;
        // The right column is anchored to the region's right edge, so unused width goes into the
        // gap. For 100/100 the right column starts at 500, leaving 400 between the columns.
        EXPECT_EQ(m.RightItem(0)->Region.left(), 600 - c.Right);
        EXPECT_EQ(m.RightItem(0)->Region.right(), 600);
    }
    TExerciseMatcherModel m(QRectF(0, 0, 600, 200));
    // A value of 0 or less means "not fixed" and is stored as 0. Values from 1 to 79 are raised to
    // 80, which is why the 50/0 case above starts from 80 and ends at 72.
    for (auto [in, out] : {std::pair{-5, 0}, {0, 0}, {1, 80}, {50, 80}, {79, 80}, {80, 80}, {120, 120}}) {
        m.SetFixedLeftWidth(in);
        EXPECT_EQ(m.FixLeftWidth(), out) << in;
    }
    // One integer carries both widths, one in each 16-bit half. Widths set this way skip the
    // minimum of 80 that SetFixedLeftWidth applies, so 50 stays 50.
    m.SetOption(50 + 50 * 65536);
    EXPECT_EQ(m.FixLeftWidth(), 50);
    EXPECT_EQ(m.FixRightWidth(), 50);
}

// A 400 x 200 matcher with a 20 x 20 two-frame button image (red: not connected, green: connected).
class MatcherModel : public ::testing::Test {
protected:
    // The image is set before a test loads its text because row height and button rectangles
    // depend on it. SetCount(2) splits the 40-wide strip into two 20-wide frames.
    void SetUp() override
    {
        Button.AssignDib(DibOf(StripImage(2, 20, 20)).get());
        Button.SetCount(2);
        M.SetButtonBitmap(&Button);
        M.OnChanged = [this](TObject*) { ++Changes; };
    }
    // Item regions are in content coordinates, while the mouse methods take coordinates relative
    // to the visible area. Subtracting the scroll origin converts between them: with the origin at
    // 28, content y 42 is seen at 14.
    QPointF View(QPointF Content) const { return Content - QPointF(0, M.Origin().y()); }
    // A drag from a left row's button to a right row's button (-1: released on the gap).
    void Drag(int Left, int Right)
    {
        const QPointF from = View(M.LeftItem(Left)->ButtonRgn.center());
        M.MouseDown({}, float(from.x()), float(from.y()));
        // x = 200 is the middle of the gap. It lies between the left buttons, which end at 184,
        // and the right buttons, which start at 216, so a release there hits neither.
        const QPointF to = Right >= 0 ? View(M.RightItem(Right)->ButtonRgn.center()) : QPointF(200, from.y());
        M.MouseMove({}, float(to.x()), float(to.y()));
        M.MouseUp({}, float(to.x()), float(to.y()));
    }
    // An entry is the zero-based right row joined to that left row, or -1 for none. Two entries
    // may be equal, since left rows can share a right row.
    std::vector<int> Connections() const
    {
        std::vector<int> out;
        for (int i = 0; i < M.LeftCount(); ++i) out.push_back(M.LeftItem(i)->CurrentConnect);
        return out;
    }
    // Declared before M, so it is destroyed after the model that was given its address.
    TDEXImage Button;
    // With the default gap of 80 both columns are (400 - 80) / 2 = 160 wide: the left one spans 0
    // to 160 and the right one 240 to 400. The x values used in the tests follow from this.
    TExerciseMatcherModel M{QRectF(0, 0, 400, 200)};
    int Changes = 0;
};

TEST_F(MatcherModel, RowsAndButtonsArePlacedBesideTheGap)
{
    M.SetDataText("A\nB\nC\\1,2,3\nx\ny");
    // The 20-high button raises the minimum row height to 28; the model without an image further
    // down has a minimum of 24.
    EXPECT_EQ(M.MinRowHeight(), 28);
    float y = 0;
    for (int i = 0; i < M.LeftCount(); ++i) {
        const TExerMatchItem* r = M.LeftItem(i);
        EXPECT_EQ(r->Region, QRectF(0, y, 160, r->Height));
        EXPECT_GE(r->Height, 28);
        // A left button starts 4 past the column edge at 160 and is centred vertically in its row,
        // so a 28-high row puts it 4 below the row's top. The right button mirrors this: 240 - 4 -
        // 20 = 216.
        EXPECT_EQ(r->ButtonRgn, QRectF(164, y + (r->Height - 20) / 2, 20, 20));
        y += r->Height;
    }
    const TExerMatchItem* x = M.RightItem(0);
    EXPECT_EQ(x->Region.left(), 240);
    EXPECT_EQ(x->ButtonRgn, QRectF(216, (x->Height - 20) / 2, 20, 20));
    EXPECT_EQ(M.GetExerciseHeight(), RoundInt(y)) << "the longer column";
    // Lines are anchored at the button centres, 164 + 10 = 174 and 216 + 10 = 226, at the height
    // of the row's middle.
    EXPECT_EQ(M.LeftPoint(*M.LeftItem(0)), QPointF(174, M.LeftItem(0)->Region.center().y()));
    EXPECT_EQ(M.RightPoint(*x), QPointF(226, x->Region.center().y()));

    TExerciseMatcherModel plain(QRectF(0, 0, 400, 200));
    plain.SetDataText("A\\1\nx");
    EXPECT_TRUE(plain.LeftItem(0)->ButtonRgn.isEmpty()) << "no image, no buttons";
    EXPECT_EQ(plain.LeftItem(0)->Height, std::max(24.0f, plain.LeftItem(0)->TextHeight + 4));
    // The row's centre is at x = 80, so adding 81 puts the press at 161, just outside the text and
    // inside the gap.
    const QPointF p = plain.LeftItem(0)->Region.center() + QPointF(81, 0);
    plain.MouseDown({}, float(p.x()), float(p.y()));
    EXPECT_FALSE(plain.Dragging()) << "no connection can be dragged without buttons";
}

TEST_F(MatcherModel, DragSequences)
{
    M.SetDataText("A\nB\\1,2\nx\ny");
    EXPECT_FALSE(M.CanDone());
    const QPointF overButton = M.LeftItem(1)->ButtonRgn.center();
    // MouseMove without a press reports what is under the pointer: 1 over a button, 0 over the
    // row's text.
    EXPECT_EQ(M.MouseMove({}, float(overButton.x()), float(overButton.y())), 1);
    EXPECT_EQ(M.MouseMove({}, 100, float(overButton.y())), 0);

    Drag(0, 1);
    EXPECT_EQ(Connections(), (std::vector<int>{1, -1}));
    EXPECT_EQ(M.CurrentIndex(), 0);
    EXPECT_EQ(M.RightCurrentIndex(), 1);
    EXPECT_EQ(Changes, 1);
    EXPECT_FALSE(M.Dragging());
    // One connected row is enough for CanDone; row B is still unconnected here.
    EXPECT_TRUE(M.CanDone());

    // The old line goes when the button is pressed, so releasing on the gap leaves the row at -1.
    // OnChanged is raised for a new connection and not for this removal, hence the count stays at
    // 1.
    Drag(0, -1);
    EXPECT_EQ(Connections(), (std::vector<int>{-1, -1})) << "a new drag removes the old line";
    EXPECT_EQ(Changes, 1) << "no change without a connection";

    Drag(0, 0);
    Drag(1, 0);
    EXPECT_EQ(Connections(), (std::vector<int>{0, 0})) << "two rows may share a right row";
    // The key is {0, 1} and the connections are {0, 0}, so one row of two is right and the score
    // is 0.5.
    EXPECT_FLOAT_EQ(M.Done(), 0.5f);
    Drag(1, 1);
    EXPECT_EQ(Connections(), (std::vector<int>{0, 0})) << "no dragging after Done";

    // Selecting rows by their text still works after Done.
    const QPointF b = M.LeftItem(1)->Region.center();
    // Selecting a left row also makes its connected right row current, which is why the right
    // index becomes 0.
    M.MouseDown({}, float(b.x()), float(b.y()));
    EXPECT_EQ(M.CurrentIndex(), 1);
    EXPECT_EQ(M.RightCurrentIndex(), 0);
    // This point is below the two short rows, and a press on empty space clears both selections.
    M.MouseDown({}, 10, 190);
    EXPECT_EQ(M.CurrentIndex(), -1);
    EXPECT_EQ(M.RightCurrentIndex(), -1);

    M.ReDo();
    EXPECT_EQ(Connections(), (std::vector<int>{-1, -1}));
    Drag(1, 1);
    EXPECT_EQ(Connections(), (std::vector<int>{-1, 1})) << "dragging again after ReDo";
}

TEST_F(MatcherModel, DraggingPastTheBottomScrolls)
{
    QString text;
    // Twelve rows of at least 28 need 336 or more, which overflows the 200-high view. The line
    // break after the last row adds no row, because empty lines are skipped.
    for (int i = 0; i < 12; ++i) text += QStringLiteral("Hàng %1\n").arg(i);
    text += "\\1\nx";
    M.SetDataText(text);
    ASSERT_GT(M.GetExerciseHeight(), 200);
    const QPointF from = M.LeftItem(0)->ButtonRgn.center();
    M.MouseDown({}, float(from.x()), float(from.y()));
    ASSERT_TRUE(M.Dragging());
    EXPECT_EQ(M.DragStart(), M.LeftPoint(*M.LeftItem(0)));
    // y = 230 is below the view, so the move scrolls down by one minimum row height. The end point
    // is converted with the origin still at 0 and therefore stays at 230, not 258.
    M.MouseMove({}, 300, 230);
    EXPECT_EQ(M.Origin().y(), M.MinRowHeight());
    EXPECT_EQ(M.DragEnd(), QPointF(300, 230)) << "the end point taken before the scroll";
    // A pointer above the view scrolls the other way, and the origin returns to 0.
    M.MouseMove({}, 300, -5);
    EXPECT_EQ(M.Origin().y(), 0);
}

TEST_F(MatcherModel, ScoringAndHints)
{
    struct Case {
        const char* Name;
        QString Text;
        std::vector<int> Connect;
        int Hints;
        float Score;
    };
    // The score is (right rows - hints) / rows and is not held at zero: one right row of four with
    // two hints gives (1 - 2) / 4 = -0.25. Key number 9 names a right row that does not exist, so
    // row B cannot be right and the result is 1/2.
    const std::vector<Case> cases = {
        {"all right", "A\nB\\1,2\nx\ny", {0, 1}, 0, 1.0f},
        {"all right, one hint", "A\nB\\1,2\nx\ny", {0, 1}, 1, 0.5f},
        {"one of four, two hints", "A\nB\nC\nD\\1,2,3,4\nx\ny\nz\nw", {0, 0, 0, 0}, 2, -0.25f},
        {"unanswerable row", "A\nB\\1,9\nx\ny", {0, 1}, 0, 0.5f},
    };
    for (const Case& c : cases) {
        TExerciseMatcherModel m(QRectF(0, 0, 400, 200));
        m.SetDataText(c.Text);
        // Hint works on the selected row, so the row is pressed first. The model is not scrolled,
        // so content coordinates can be passed to MouseDown unchanged.
        for (int h = 0; h < c.Hints; ++h) {
            const QPointF p = m.LeftItem(h)->Region.center();
            m.MouseDown({}, float(p.x()), float(p.y()));
            m.Hint();
        }
        ASSERT_EQ(m.HintCount(), c.Hints) << c.Name;
        // Writing the connections directly replaces those made by the hints, so the number of
        // right rows and the number of hints can be chosen independently.
        for (int i = 0; i < m.LeftCount(); ++i) m.LeftItem(i)->CurrentConnect = c.Connect[size_t(i)];
        EXPECT_FLOAT_EQ(m.Done(), c.Score) << c.Name;
        EXPECT_EQ(m.Status(), TExerciseState::esDone) << c.Name;
    }
    // Without rows Done returns 0 and the exercise stays in the doing state instead of being
    // finished.
    TExerciseMatcherModel empty(QRectF(0, 0, 400, 200));
    EXPECT_FLOAT_EQ(empty.Done(), 0);
    EXPECT_EQ(empty.Status(), TExerciseState::esDoing);

    M.SetDataText("A\nB\nC\\3,1,2\nx\ny\nz");
    M.Hint();
    EXPECT_EQ(M.HintCount(), 0) << "no row selected";
    // Key 3,1,2 is stored as {2, 0, 1}. The first two hints connect rows A and B; the third is
    // refused, so row C stays at -1.
    for (int i = 0; i < 3; ++i) {
        const QPointF p = M.LeftItem(i)->Region.center();
        M.MouseDown({}, float(p.x()), float(p.y()));
        M.Hint();
    }
    EXPECT_EQ(Connections(), (std::vector<int>{2, 0, -1})) << "two hints at most";
    M.Answer();
    EXPECT_EQ(Connections(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(M.Status(), TExerciseState::esAnswered);
    EXPECT_FALSE(M.CanDone());
    Drag(0, 0);
    EXPECT_EQ(Connections(), (std::vector<int>{2, 0, 1})) << "no dragging once answered";
    M.ReDo();
    EXPECT_EQ(M.HintCount(), 0);
    EXPECT_EQ(M.Status(), TExerciseState::esDoing);
}

// Shuffle reorders the right column and rewrites the left rows' Correct() to follow it, so the
// matches survive although the order is random.
TEST_F(MatcherModel, ShuffleKeepsTheMatches)
{
    M.SetDataText("A\\1\nx");
    M.Shuffle();
    EXPECT_EQ(Texts(M, false), (std::vector<QString>{"x"}));
    M.SetDataText("A\nB\\1,2\nx\ny");
    M.Shuffle();
    EXPECT_EQ(Texts(M, false), (std::vector<QString>{"y", "x"})) << "two rows are always exchanged";
    EXPECT_EQ(Corrects(M), (std::vector<int>{1, 0}));

    M.SetDataText("A\nB\nC\nD\nE\\2,4,1,5,3\nc\na\ne\nb\nd");
    // The text is not reloaded between rounds, so the indices must be remapped from the previous
    // order each time. Right texts are the lower-case left texts, which lets the match be checked
    // without knowing the order.
    for (int round = 0; round < 5; ++round) {
        M.Shuffle();
        for (int i = 0; i < M.LeftCount(); ++i)
            EXPECT_EQ(M.RightItem(M.LeftItem(i)->Correct())->Sentence, M.LeftItem(i)->Sentence.toLower());
    }
}

TEST_F(MatcherModel, PaintingShowsLinesButtonsAndWrongLines)
{
    M.SetDataText("A\nB\\1,2\nx\ny");
    Drag(0, 0);
    Drag(1, 0);
    const float sc = M.DibCanvas()->ScaleFactor();
    // Model coordinates are multiplied by the canvas scale because the painted image is measured
    // in device pixels.
    auto px = [&](const QImage& img, QPointF p) { return Color(img, int(p.x() * sc), int(p.y() * sc)); };
    const QPointF mid0(200, M.LeftItem(0)->Region.center().y());
    QImage img = PaintModel(M);
    EXPECT_TRUE(Near(px(img, mid0), qRgb(0x24, 0xCA, 0xFF), 40)) << "the line colour";
    EXPECT_TRUE(Near(px(img, M.LeftItem(0)->ButtonRgn.center()), Green)) << "connected";
    EXPECT_TRUE(Near(px(img, M.RightItem(1)->ButtonRgn.center()), Green)) << "right buttons always";
    M.MouseDown({}, 10, 190); // nothing selected
    M.LeftItem(1)->CurrentConnect = -1;
    img = PaintModel(M);
    EXPECT_TRUE(Near(px(img, M.LeftItem(1)->ButtonRgn.center()), Red)) << "not connected";
    // Row B is joined to x again, while its key asks for y. Done then makes the difference
    // visible: row A's line keeps its colour and row B's turns red.
    M.LeftItem(1)->CurrentConnect = 0;
    M.Done();
    img = PaintModel(M);
    EXPECT_TRUE(Near(px(img, mid0), qRgb(0x24, 0xCA, 0xFF), 40)) << "a right line keeps its colour";
    // Row B's wrong line runs from its middle up to x's middle; its centre is the midpoint.
    const QPointF from = M.LeftPoint(*M.LeftItem(1)), to = M.RightPoint(*M.RightItem(0));
    EXPECT_TRUE(Near(px(img, (from + to) / 2 + QPointF(0, 0.5)), qRgb(0xFF, 0, 0), 60)) << "a wrong line is red";
}

TEST_F(MatcherModel, ScrollingClamps)
{
    QString text;
    for (int i = 0; i < 15; ++i) text += QStringLiteral("Hàng %1\n").arg(i);
    M.SetDataText(text + "\\1\nx");
    const int range = M.GetExerciseHeight() - 200;
    ASSERT_GT(range, 0);
    int reported = -1;
    M.OnScrollbarUpdate = [&](TObject*, int AMax, int, bool) { reported = AMax; };
    M.UpdateScrollbar();
    EXPECT_EQ(reported, range);
    // Amounts far beyond either end are clamped, to the content height minus the view height at
    // the bottom and to 0 at the top.
    M.ChangeOrigin(100000);
    EXPECT_EQ(M.Origin().y(), range);
    M.ChangeOrigin(-100000);
    EXPECT_EQ(M.Origin().y(), 0);
    M.SetDataText("A\\1\nx");
    // One row is shorter than the view, so content height minus view height is negative; the
    // origin is held at 0 rather than following it.
    M.SetOrigin(QPointF(0, 30));
    EXPECT_EQ(M.Origin().y(), 0) << "short content does not scroll";
}

TEST_F(MatcherModel, PictureRows)
{
    QImage pic(40, 50, QImage::Format_ARGB32_Premultiplied);
    pic.fill(Qt::blue);
    M.AddLeftPicItem(pic, 0);
    M.AddRightItem("chữ");
    M.AddRighPictItem(pic);
    // A picture row carries a single blank as its text. The picture's height takes the place of
    // the text height, and the usual 4 are added: 50 + 4 = 54.
    EXPECT_EQ(M.LeftItem(0)->Sentence, " ");
    EXPECT_EQ(M.LeftItem(0)->TextHeight, 50);
    EXPECT_EQ(M.LeftItem(0)->Height, 54);
    EXPECT_EQ(M.LeftItem(0)->Correct(), 0);
    EXPECT_EQ(M.RightItem(1)->Height, 54);
    const QImage img = PaintModel(M);
    const float sc = M.DibCanvas()->ScaleFactor();
    // The 40-wide picture is centred in the 160-wide column, covering x 60 to 100 and y 0 to 50,
    // so (80, 25) is its middle.
    EXPECT_TRUE(PixelIs(img, int(80 * sc), int(25 * sc), Blue)) << "centred in the row, at its top";
}

} // namespace
} // namespace pimoli::test
