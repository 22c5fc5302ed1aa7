// The table exercise model: authoring texts, header geometry, taps in each style, the cell and
// title limits, scoring, hints, painting with the fixed header, and scrolling.
#include "ExModelsTestUtil.h"
#include "ModelPaint.h"
#include "exercises/models/DEXCtrls.h"
#include "exercises/models/ExerMultiChecks.h"

#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

using S = TExerciseMultiCheckStyle;

// Status is cut to the first MaxAnswer() entries, the cells this row really has. A state is 0 for
// untouched, 1 for chosen or ticked, and 2 for not chosen or unticked.
std::vector<int> States(const TExerMultiCheckItem& Row)
{
    return std::vector<int>(Row.Status.begin(), Row.Status.begin() + Row.MaxAnswer());
}

// The key uses the same codes as the states, 1 for a cell to choose and 2 for one to leave, so the
// two lists can be compared directly.
std::vector<int> Answers(const TExerMultiCheckItem& Row)
{
    return std::vector<int>(Row.Answer.begin(), Row.Answer.begin() + Row.MaxAnswer());
}

TEST(MultiCheckModelTest, AuthoringTexts)
{
    struct Row {
        QString Sentence;
        std::vector<int> Answers;
    };
    struct Case {
        const char* Name;
        QString Text;
        std::vector<QString> Header;
        std::vector<Row> Rows;
    };
    // The first line holds the tab-separated titles; later lines hold one flag per cell, a
    // backslash and the statement. Flag 0 is stored as 2 and other characters as 1, so "x0 " gives
    // {1, 2, 1}, its blank included. A line without a backslash makes a row with neither text nor
    // cells. Empty lines make rows too, but the line end closing the text does not.
    const std::vector<Case> cases = {
        {"table", "Câu\tĐúng\tSai\r\n10\\Trời xanh\r\n01\\Cá bay", {"Câu", "Đúng", "Sai"},
         {{"Trời xanh", {1, 2}}, {"Cá bay", {2, 1}}}},
        {"any other flag chooses", "H\tA\tB\tC\nx0 \\a", {"H", "A", "B", "C"}, {{"a", {1, 2, 1}}}},
        {"empty lines are rows", "H\tA\n\n1\\b\r\r", {"H", "A"}, {{"", {}}, {"b", {1}}, {"", {}}}},
        {"leading backslash", "H\tA\n\\a", {"H", "A"}, {{"", {}}}},
        {"no backslash", "H\tA\nchỉ chữ", {"H", "A"}, {{"", {}}}},
        {"later backslashes are text", "H\tA\n1\\a\\b", {"H", "A"}, {{"a\\b", {1}}}},
        {"empty titles kept", "H\t\tB\n11\\a", {"H", "", "B"}, {{"a", {1, 1}}}},
        {"header only", "H\tA\r\n", {"H", "A"}, {}},
        {"empty", "", {}, {}},
    };
    for (const Case& c : cases) {
        TExerMultiCheckModel m(QRectF(0, 0, 400, 300));
        // Loading an old table first shows that the next load replaces it. An empty text clears
        // both the titles and the rows here.
        m.SetDataText("Cũ\tA\n1\\cũ");
        m.SetDataText(c.Text);
        EXPECT_EQ(m.Header(), c.Header) << c.Name;
        ASSERT_EQ(m.Count(), int(c.Rows.size())) << c.Name;
        for (int i = 0; i < m.Count(); ++i) {
            const TExerMultiCheckItem& r = *m.GetItem(i);
            EXPECT_EQ(r.Sentence, c.Rows[size_t(i)].Sentence) << c.Name << " row " << i;
            EXPECT_EQ(Answers(r), c.Rows[size_t(i)].Answers) << c.Name << " row " << i;
            EXPECT_EQ(States(r), std::vector<int>(size_t(r.MaxAnswer()), 0)) << c.Name;
        }
        EXPECT_EQ(m.Status(), TExerciseState::esDoing);
    }
}

TEST(MultiCheckModelTest, CellTapsByStyle)
{
    struct Case {
        S Style;
        const char* Flags;
        std::vector<int> Taps;
        std::vector<int> States;
        bool Right;
    };
    // Under mcOptions a tap sets its cell to 1 and the others to 2, so taps on 2 and then 1 end as
    // {2, 1, 2}. The other two styles change just the tapped cell, from 0 to 1 and then between 2
    // and 1: three taps give 1, 2, 1 and do not return to 0. Columns outside the row are ignored,
    // and a row without cells counts as right.
    const std::vector<Case> cases = {
        {S::mcOptions, "010", {2}, {2, 2, 1}, false},
        {S::mcOptions, "010", {2, 1}, {2, 1, 2}, true},
        {S::mcOptions, "010", {5, -1}, {0, 0, 0}, false},
        {S::mcChecks, "10", {0, 1, 1}, {1, 2}, true},
        {S::mcChecks, "10", {0, 0}, {2, 0}, false},
        {S::mcThreeStates, "01", {1, 0, 0, 0}, {1, 1}, false},
        {S::mcThreeStates, "", {0}, {}, true},
    };
    for (const Case& c : cases) {
        TExerMultiCheckItem row;
        row.Style = c.Style;
        row.SetContent(QString::fromLatin1(c.Flags) + "\\câu");
        for (int t : c.Taps) row.CheckItem(t);
        EXPECT_EQ(States(row), c.States) << c.Flags;
        EXPECT_EQ(row.Check(), c.Right) << c.Flags;
        row.Reset();
        EXPECT_EQ(States(row), std::vector<int>(c.States.size(), 0));
        // Hint fills the row from its key, so Check must succeed whatever the style, even for the
        // row without cells.
        row.Hint();
        EXPECT_TRUE(row.Check());
    }
}

TEST(MultiCheckModelTest, FlagsAndTitlesAreClamped)
{
    TExerMultiCheckModel m{QRectF()};
    // The scale is set while the region is still empty, and Resize then gives the canvas its size,
    // so one unit is one pixel. The fixture below follows the same order.
    m.DibCanvas()->SetScaleFactor(1);
    m.Resize(QRectF(0, 0, 3000, 200));
    QString header = "Câu";
    for (int i = 0; i < 60; ++i) header += QStringLiteral("\t%1").arg(i);
    // One row has nine flags too many and the other exactly 51, so both sides of the limit are
    // covered.
    m.SetDataText(header + "\n" + QString(60, u'1') + "\\dài\n" + QString(51, u'0') + "\\vừa");
    EXPECT_EQ(int(m.Header().size()), TExerMultiCheckModel::MaxTitles);
    EXPECT_EQ(m.GetItem(0)->MaxAnswer(), 51) << "flags past the 51st are ignored";
    EXPECT_EQ(m.GetItem(1)->MaxAnswer(), 51);
    EXPECT_EQ(m.SentenceWidth() + 51 * m.ColumnWidth(), 3000) << "51 check columns";
    // Taps on every column and a paint stay inside the rows.
    for (int c = 0; c < 60; ++c) {
        // From c = 51 on, x lies beyond the 3000-wide region, so these taps must be ignored.
        const float x = m.SentenceWidth() + float(c * m.ColumnWidth()) + 2;
        m.MouseDown({}, x, float(m.GetItem(0)->Region.center().y()));
    }
    // Index 50 is the last permitted cell. A tap on one option sets the others to 2, so the value
    // 1 also shows that none of the later taps was accepted.
    EXPECT_EQ(m.GetItem(0)->Status[50], 1);
    PaintModel(m);
    // Answer fills both rows from their keys, and no hint was used, so Done gives the full score.
    m.Answer();
    EXPECT_FLOAT_EQ(m.Done(), 1.0f);
}

// A 400 x 300 table whose canvas scale is 1, with a four-frame check image and a three-frame
// choice image (frames red, green, blue, yellow; 20 x 20).
class MultiCheckModel : public ::testing::Test {
protected:
    // With a scale of 1 and an origin at 0, model coordinates equal pixel positions, which lets
    // the tests read painted pixels without converting. The scroll handler keeps the latest
    // maximum in Range.
    void SetUp() override
    {
        Check.AssignDib(DibOf(StripImage(4, 20, 20)).get());
        Check.SetCount(4);
        QA.AssignDib(DibOf(StripImage(3, 20, 20)).get());
        QA.SetCount(3);
        M.DibCanvas()->SetScaleFactor(1);
        M.Resize(QRectF(0, 0, 400, 300));
        M.SetBitmapCheck(&Check);
        M.SetBitmapQA(&QA);
        M.OnChanged = [this](TObject*) { ++Changes; };
        M.OnScrollbarUpdate = [this](TObject*, int AMax, int, bool) { Range = AMax; };
    }
    // Columns count from 0 at the first check column, after the statements. With a statement width
    // of 316 and columns of 28, column 1 is centred at 316 + 28 + 14 = 358. The scroll origin is
    // subtracted because taps and painted pixels use view coordinates.
    QPointF CellCentre(int Row, int Column) const
    {
        const QRectF r = M.GetItem(Row)->Region;
        return QPointF(M.SentenceWidth() + Column * M.ColumnWidth() + M.ColumnWidth() / 2.0,
                       r.center().y() - M.Origin().y());
    }
    void TapCell(int Row, int Column)
    {
        const QPointF p = CellCentre(Row, Column);
        M.MouseDown({}, float(p.x()), float(p.y()));
    }
    // Two units inside the row's left edge is on the statement, so the press highlights the row
    // instead of changing a cell.
    void TapText(int Row)
    {
        const QRectF r = M.GetItem(Row)->Region;
        M.MouseDown({}, float(r.left() + 2), float(r.center().y() - M.Origin().y()));
    }
    QRgb CellPixel(const QImage& Img, int Row, int Column) const
    {
        const QPointF p = CellCentre(Row, Column);
        return Color(Img, int(p.x()), int(p.y()));
    }
    // Both images are declared before M and so outlive the model that was given their addresses.
    TDEXImage Check, QA;
    TExerMultiCheckModel M{QRectF()};
    int Changes = 0;
    int Range = 0;
};

TEST_F(MultiCheckModel, HeaderGeometry)
{
    M.SetDataText("Câu\tĐúng\tSai\tKhông biết\n100\\a");
    const int cw = M.ColumnWidth();
    // The lower bound is the 20-wide image plus a margin of 8; longer title words can widen the
    // columns further.
    EXPECT_GE(cw, 28) << "at least the image and the margin";
    EXPECT_EQ(M.SentenceWidth() + 3 * cw, 400) << "three equal columns, the statements take the rest";
    EXPECT_EQ(M.GetItem(0)->Region.top(), M.HeaderHeight() + 2);
    EXPECT_EQ(M.GetItem(0)->Region.left(), M.Indent());
    EXPECT_EQ(M.GetItem(0)->Region.right(), M.SentenceWidth());
    EXPECT_GT(M.HeaderHeight(), 16);
    ASSERT_NE(M.HeaderBitmap(), nullptr);
    EXPECT_EQ(M.HeaderBitmap()->size(), QSize(400, RoundInt(M.HeaderHeight())));

    // Reloads the model with new titles and returns the resulting check column width. The leading
    // H takes the statement column, so the given titles are those of the check columns.
    auto width = [&](const char* Titles) {
        M.SetDataText(QString("H\t") + QString::fromUtf8(Titles));
        return M.ColumnWidth();
    };
    const int two = width("Chính xác"), first = width("Chính"), second = width("xác"), joined = width("Chínhxác");
    EXPECT_EQ(two, std::max(first, second)) << "a title is measured by its widest word";
    EXPECT_LT(two, joined);
    EXPECT_EQ(width("A\tB"), 28) << "short titles: the image width and the margin";
    // Without a choice image a width of 16 is assumed, which gives 16 + 8 = 24.
    M.SetBitmapQA(nullptr);
    EXPECT_EQ(width("A\tB"), 24) << "without an image: 16 and the margin";
}

TEST_F(MultiCheckModel, TapsHighlightsHintsAndScores)
{
    // The rows have three cells, one cell and none. The last has no backslash, so it loads without
    // cells.
    M.SetDataText("Câu\tA\tB\tC\n010\\một\n1\\hai\nkhông ô");
    TapCell(0, 2);
    EXPECT_EQ(States(*M.GetItem(0)), (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(M.CurItem(), -1) << "a cell tap does not highlight";
    TapCell(1, 2);
    EXPECT_EQ(States(*M.GetItem(1)), (std::vector<int>{0})) << "a column past the flags is ignored";
    TapText(1);
    EXPECT_EQ(M.CurItem(), 1);
    EXPECT_EQ(Changes, 0) << "taps raise no change notification";
    // The text tap made row 1 current, so Hint fills that row and adds 1 to the hint count.
    M.Hint();
    EXPECT_EQ(States(*M.GetItem(1)), (std::vector<int>{1}));
    EXPECT_EQ(M.HintCount(), 1);
    // This moves the choice in row 0 to the keyed cell, giving {2, 1, 2}. All three rows are then
    // right, and the one hint leaves (3 - 1) / 3.
    TapCell(0, 1);
    EXPECT_FLOAT_EQ(M.Done(), (3.0f - 1) / 3) << "the row without cells counts as right";
    TapCell(0, 0);
    EXPECT_EQ(States(*M.GetItem(0)), (std::vector<int>{2, 1, 2})) << "no taps after Done";
    M.ReDo();
    EXPECT_EQ(States(*M.GetItem(0)), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(M.HintCount(), 1) << "ReDo keeps the hints";
    EXPECT_EQ(M.CurItem(), 1);
    M.Answer();
    EXPECT_EQ(M.Status(), TExerciseState::esAnswered);
    // Answer makes all the rows right, but the hint kept through ReDo still costs one row, so the
    // score is again 2/3.
    EXPECT_FLOAT_EQ(M.Done(), (3.0f - 1) / 3);

    TExerMultiCheckModel two(QRectF(0, 0, 300, 200));
    two.SetDataText("H\tA\n1\\a\n1\\b");
    two.SetCurItem(0);
    two.Hint();
    // Hint on the row itself fills it without raising the model's count, so the score is (2 - 1) /
    // 2 and not 0.
    two.GetItem(1)->Hint();
    EXPECT_FLOAT_EQ(two.Done(), 0.5f) << "two right rows, one hint";
    TExerMultiCheckModel empty(QRectF(0, 0, 300, 200));
    empty.SetDataText("H\tA");
    // A table with titles but no rows scores 0 and is not marked as done.
    EXPECT_FLOAT_EQ(empty.Done(), 0);
    EXPECT_EQ(empty.Status(), TExerciseState::esDoing);
}

TEST_F(MultiCheckModel, CellsAndWrongSignsByStyle)
{
    // In the option style, frame 1 of the choice image shows a chosen cell and frame 0 both a
    // rejected and an untouched one. The check style draws these two differently, using frame 2
    // for an unticked cell.
    M.SetDataText("Câu\tA\tB\n10\\một\n01\\hai");
    TapCell(0, 0);
    QImage img = PaintModel(M);
    EXPECT_TRUE(Near(CellPixel(img, 0, 0), Green)) << "chosen";
    EXPECT_TRUE(Near(CellPixel(img, 0, 1), Red)) << "not chosen";
    EXPECT_TRUE(Near(CellPixel(img, 1, 0), Red)) << "untouched";
    // Row 0 matches its key and row 1 was left untouched, so the sign at the left appears on row 1
    // alone.
    M.Done();
    img = PaintModel(M);
    auto sign = [&](int Row) { return Color(img, 10, RoundInt(M.GetItem(Row)->Region.center().y())); };
    EXPECT_TRUE(Near(sign(1), Blue)) << "options: frame 2 of the choice image";
    EXPECT_FALSE(Near(sign(0), Blue));

    // The style is set before the text because rows take their style when they are loaded. Loading
    // also ends the done state, so the taps below work without ReDo.
    M.SetStyle(S::mcChecks);
    M.SetDataText("Câu\tA\tB\n10\\một\n01\\hai");
    TapCell(0, 0);
    TapCell(0, 1);
    TapCell(0, 1);
    img = PaintModel(M);
    EXPECT_TRUE(Near(CellPixel(img, 0, 0), Green)) << "ticked";
    EXPECT_TRUE(Near(CellPixel(img, 0, 1), Blue)) << "unticked";
    EXPECT_TRUE(Near(CellPixel(img, 1, 0), Red)) << "untouched";
    M.Done();
    img = PaintModel(M);
    EXPECT_TRUE(Near(sign(1), Yellow)) << "checks: frame 3 of the check image";
    EXPECT_FALSE(Near(sign(0), Yellow));

    // A new style draws at once, while the rows keep their taps until the next text.
    M.ReDo();
    M.SetStyle(S::mcOptions);
    TapCell(1, 0);
    TapCell(1, 0);
    // Two taps tick and untick the cell, giving 2 and leaving its neighbour at 0. Rows following
    // the new option style would have given {1, 2}.
    EXPECT_EQ(States(*M.GetItem(1)), (std::vector<int>{2, 0})) << "the rows still tick";
    img = PaintModel(M);
    EXPECT_TRUE(Near(CellPixel(img, 1, 0), Red)) << "drawn as an option: not chosen";
}

TEST_F(MultiCheckModel, TheHeaderStaysWhileRowsScroll)
{
    QString text = "Câu\tA\tB";
    for (int i = 0; i < 20; ++i) text += QStringLiteral("\n10\\Câu %1").arg(i);
    // Red sits in the lowest byte of the colour value, unlike in a QRgb.
    M.SetHeaderColor(0x000000FF); // red
    M.SetDisplayLine(false);
    M.SetDataText(text);
    const int range = M.GetExerciseHeight() - 300;
    ASSERT_GT(range, 40);
    // The handler was set in SetUp, and loading the text is enough to report the range; no
    // UpdateScrollbar call is needed.
    EXPECT_EQ(Range, range) << "the scroll range reported";
    const QImage before = PaintModel(M);
    // The header band is painted at 0.8 opacity, and 0.8 * 255 = 204 is the expected alpha.
    EXPECT_TRUE(PixelIs(before, 200, 3, qRgba(255, 0, 0, 204), 4)) << "the band at 0.8";
    M.ChangeOrigin(40);
    EXPECT_EQ(M.Origin().y(), 40);
    const QImage after = PaintModel(M);
    // The header is painted at the same place whatever the origin, so its pixel must not change
    // after scrolling by 40.
    EXPECT_EQ(Color(after, 200, 3), Color(before, 200, 3));
    // The tap hits the row under the finger.
    const float y = float(M.GetItem(5)->Region.center().y()) - 40;
    // The tap is given in view coordinates, 40 above the row's content position, and three units
    // into the first check column. It must reach row 5, not the row that stood there before the
    // scroll.
    M.MouseDown({}, float(M.SentenceWidth() + 3), y);
    EXPECT_EQ(States(*M.GetItem(5)), (std::vector<int>{1, 2}));
    M.ChangeOrigin(100000);
    EXPECT_EQ(M.Origin().y(), range);
    M.SetDataText("H\tA\n1\\a");
    // The short table fits the view, so the requested origin of 10 is brought back to 0.
    M.SetOrigin(QPointF(0, 10));
    EXPECT_EQ(M.Origin().y(), 0);
}

} // namespace
} // namespace pimoli::test
