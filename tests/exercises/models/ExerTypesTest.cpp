// Answer cells: text checks and reveals, check-box cycles and groups, choice-list items, the live
// control protocol through simulated pointer input, and what the cells paint.
#include "exercises/models/ExerTypes.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pimoli::test {
namespace {

// A live editing control as the host would lay it over a cell.
class TFakeEdit : public TObject, public IDibCanvasControl {
public:
    QImage* CanvasBitmap() override { return nullptr; }
    // Value stands for what the learner sees and types. Tests write to it directly to play the
    // typing.
    QString ControlText() const override { return Value; }
    void SetControlText(const QString& V) override { Value = V; }
    QString Value;
};

// A cell list with a host that hands out one fake control and logs the protocol by cell tag.
class CellList : public testing::Test {
protected:
    void SetUp() override
    {
        // The host's part of the protocol: the list asks for a control, and the host must hand it
        // over with SetControl before it returns.
        List.OnCreateControl = [this](TObject*, TExerciseCommonEdit* c) {
            c->SetControl(&Edit);
            Log.push_back("create " + std::to_string(c->Tag()));
        };
        // Detaching is also the host's task. There is one Edit for all cells, so it has to leave
        // the old cell before a new one gets it.
        List.OnDeleteControl = [this](TObject*, TExerciseCommonEdit* c) {
            c->SetControl(nullptr);
            Log.push_back("delete " + std::to_string(c->Tag()));
        };
    }
    // The list owns the cell, and the returned pointer is good until the list is cleared. Tags are
    // set after the insertion and so count from 1: the first cell logs as "create 1".
    template <class T> T* Add(float X, float Y, float W = 40, float H = 20)
    {
        auto* c = static_cast<T*>(List.Add(std::make_unique<T>(QRectF(X, Y, W, H))));
        c->SetTag(List.Count());
        return c;
    }
    // A press and a release at content point (X, Y); the release result.
    bool Tap(float X, float Y, float UpX = -1, float UpY = -1)
    {
        List.MouseDown({}, X, Y);
        // A negative release coordinate means the same as the press, so this helper cannot release
        // at a point left of or above the content.
        return List.MouseUp({}, UpX < 0 ? X : UpX, UpY < 0 ? Y : UpY);
    }
    // Swapping hands over the entries and leaves Log empty, so each call returns what happened
    // since the last one.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> out;
        out.swap(Log);
        return out;
    }

    // Members are destroyed in reverse order, so Log and Edit are gone when List goes. The
    // handlers use both, which is why a list must not raise OnDeleteControl while it is being
    // destroyed.
    TExerciseEditList List;
    TFakeEdit Edit;
    std::vector<std::string> Log;
};

using Lines = std::vector<std::string>;

TEST(ExerciseTextCell, CheckTable)
{
    struct Case {
        const char* Answer;
        const char* Text;
        bool Right;
    };
    // A backslash parts the accepted answers, and any of them will do. An empty answer accepts
    // only empty text, while "?" against "!" is right because both consist of punctuation alone.
    for (const Case& c : {Case{"cat\\cats", "cats", true}, Case{"cat\\cats", "cat", true},
                          Case{"cat\\cats", "dog", false}, Case{"", "", true}, Case{"", "x", false},
                          Case{"cat", "", false}, Case{"\\cat", "cat", true}, Case{"cat", "Cat ", true},
                          Case{"a dog\\it is a cat", "It's a cat!", true}, Case{"?", "?", true},
                          Case{"?", "!", true}, Case{"?", "a", false}, Case{"a\\?", "?", true}}) {
        TExerciseEdit cell(QRectF(0, 0, 50, 20));
        cell.SetAnswer(QString::fromUtf8(c.Answer));
        cell.SetText(QString::fromUtf8(c.Text));
        SCOPED_TRACE(std::string(c.Answer) + " / " + c.Text);
        EXPECT_EQ(cell.Check(), c.Right);
        // Checking locks the cell whether the text was right or wrong. The colour then follows the
        // status.
        EXPECT_TRUE(cell.ReadOnly());
        EXPECT_EQ(cell.Status(), c.Right ? TExerciseStatus::exNormal : TExerciseStatus::exWrong);
        EXPECT_EQ(cell.Color(), c.Right ? cell.NormalColor() : cell.WrongColor());
    }
}

TEST(ExerciseTextCell, RevealAndResetTable)
{
    struct Case {
        const char* Answer;
        const char* Shown; // null: nothing is revealed
    };
    // What is shown is the text before the first backslash. If that part is empty, as in "\cat",
    // the whole string is shown with its backslash.
    for (const Case& c : {Case{"cat\\cats", "cat"}, Case{"dog", "dog"}, Case{"\\cat", "\\cat"}, Case{"", nullptr}}) {
        SCOPED_TRACE(c.Answer);
        TExerciseMultilineEdit cell(QRectF(0, 0, 50, 40));
        cell.SetAnswer(QString::fromUtf8(c.Answer));
        cell.SetText("mine");
        cell.DoAnswer();
        if (!c.Shown) {
            // With no answer to show, DoAnswer leaves the cell as it was: the learner's text, the
            // mark and the editing all stay.
            EXPECT_EQ(cell.Text(), "mine");
            EXPECT_EQ(cell.Mark(), 1);
            EXPECT_EQ(cell.Status(), TExerciseStatus::exNormal);
            EXPECT_FALSE(cell.ReadOnly());
            continue;
        }
        EXPECT_EQ(cell.Text(), QString::fromUtf8(c.Shown));
        // A revealed cell no longer earns its mark. Reset gives the 1 back.
        EXPECT_EQ(cell.Mark(), 0);
        EXPECT_EQ(cell.Status(), TExerciseStatus::exAnswered);
        EXPECT_TRUE(cell.ReadOnly());
        EXPECT_EQ(cell.Color(), cell.AnswerColor());
        cell.Reset();
        // Reset empties the cell and does not bring back "mine".
        EXPECT_EQ(cell.Text(), "");
        EXPECT_EQ(cell.Mark(), 1);
        EXPECT_FALSE(cell.ReadOnly());
        EXPECT_EQ(cell.Color(), cell.NormalColor());
    }
}

TEST_F(CellList, CheckBoxCyclesByMode)
{
    struct Case {
        TExerciseCheckMode Mode;
        std::vector<int> Values; // after each tap
    };
    // A new box starts at 0. Normal mode goes to 1 and then swaps between 1 and 2, three-state
    // mode passes through 0 again, and an option box stays ticked once it is set.
    for (const Case& c : {Case{TExerciseCheckMode::cmNormal, {1, 2, 1, 2}},
                          Case{TExerciseCheckMode::cmThreeState, {1, 2, 0, 1}},
                          Case{TExerciseCheckMode::cmOption, {1, 1}}}) {
        List.Clear();
        // Clearing the list reports the removal of the previous box, which would otherwise be in
        // the log checked below.
        TakeLog();
        auto* box = Add<TExerciseCheck>(10, 10);
        box->SetMode(c.Mode);
        std::vector<int> got;
        for (size_t i = 0; i < c.Values.size(); ++i) {
            Tap(20, 20);
            got.push_back(box->CheckValue());
        }
        EXPECT_EQ(got, c.Values) << int(c.Mode);
        EXPECT_EQ(List.ActiveItem(), nullptr); // a box asks for no control
        EXPECT_TRUE(TakeLog().empty());
    }
}

TEST_F(CellList, OptionBoxClearsOnlyItsGroup)
{
    auto* a = Add<TExerciseCheck>(0, 0);
    auto* b = Add<TExerciseCheck>(50, 0);
    auto* c = Add<TExerciseCheck>(100, 0);
    for (auto* box : {a, b, c}) box->SetMode(TExerciseCheckMode::cmOption);
    a->SetGroupID(4);
    b->SetGroupID(4);
    c->SetGroupID(5);
    // The values are set from code and do not go through a tap, so b and c can both be ticked
    // before the group rule comes into play.
    b->SetCheckValue(1);
    c->SetCheckValue(1);
    int repaints = 0;
    List.OnRepaint = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &List);
        ++repaints;
    };
    // The tap ticks a and clears b, which shares group 4. The box in group 5 keeps its tick, and
    // the whole change asks for one repaint.
    Tap(10, 10);
    EXPECT_EQ(a->CheckValue(), 1);
    EXPECT_EQ(b->CheckValue(), 0);
    EXPECT_EQ(c->CheckValue(), 1);
    EXPECT_EQ(repaints, 1);
}

TEST(ExerciseCheckCell, CheckTable)
{
    struct Case {
        TExerciseCheckMode Mode;
        const char* Answer;
        int Value;
        bool Right;
    };
    using M = TExerciseCheckMode;
    // In normal mode a 0 is wrong even when the answer is "0". An option box left empty counts as
    // 2, so with the answer "2" leaving it alone is right. Three-state mode takes 0 as a value
    // like any other.
    for (const Case& c : {Case{M::cmNormal, "1", 1, true}, Case{M::cmNormal, "2", 1, false},
                          Case{M::cmNormal, "0", 0, false}, Case{M::cmNormal, "x", 0, false},
                          Case{M::cmOption, "2", 0, true}, Case{M::cmOption, "2", 1, false},
                          Case{M::cmOption, "1", 1, true}, Case{M::cmOption, "1", 0, false},
                          Case{M::cmThreeState, "0", 0, true}, Case{M::cmThreeState, "2", 1, false}}) {
        TExerciseCheck box(QRectF(0, 0, 20, 20));
        box.SetMode(c.Mode);
        box.SetAnswer(c.Answer);
        box.SetCheckValue(uint8_t(c.Value));
        SCOPED_TRACE(std::to_string(int(c.Mode)) + " " + c.Answer + " " + std::to_string(c.Value));
        EXPECT_EQ(box.Check(), c.Right);
        EXPECT_TRUE(box.ReadOnly());
        EXPECT_EQ(box.Status(), c.Right ? TExerciseStatus::exNormal : TExerciseStatus::exWrong);
    }
}

TEST_F(CellList, CheckBoxDrivesRepairBoxAndResets)
{
    auto* box = Add<TExerciseCheck>(0, 0);
    auto* repair = Add<TExerciseEdit>(0, 40);
    box->RepairBox = repair;
    repair->SetText("typed");
    // The first tap gives 1, which hides the repair box and empties it. The second gives 2, which
    // shows it again, now without the old text.
    Tap(5, 5); // tick
    EXPECT_FALSE(repair->Visible());
    EXPECT_EQ(repair->Text(), "");
    Tap(5, 5); // cross
    EXPECT_TRUE(repair->Visible());
    box->SetAnswer("2");
    // Reset returns the box to 0, and the repair box is hidden for 0 just as it is for 1.
    box->Reset();
    EXPECT_EQ(box->CheckValue(), 0);
    EXPECT_FALSE(repair->Visible());
    // The revealed value 2 works on the repair box exactly as a tap would, so the learner sees
    // where the correction belongs.
    box->DoAnswer();
    EXPECT_EQ(box->CheckValue(), 2);
    EXPECT_TRUE(repair->Visible());
    EXPECT_EQ(box->Mark(), 0);
    EXPECT_TRUE(box->ReadOnly());
    EXPECT_FALSE(Tap(5, 5)); // a read-only box takes no tap
    EXPECT_EQ(box->CheckValue(), 2);
}

TEST(ExerciseListCell, ItemTextTable)
{
    struct Case {
        const char* Text;
        QStringList Items;
        const char* Answer;
    };
    // A backquote marks the right item and is removed from it. Empty pieces are dropped, and
    // without a mark the answer is "0". After the first mark a later one is plain text, so "`b"
    // keeps its sign.
    for (const Case& c : {Case{"red\\`green\\blue", {"red", "green", "blue"}, "green"},
                          Case{"a\\\\b\\", {"a", "b"}, "0"},
                          Case{"`a\\`b", {"a", "`b"}, "a"}}) {
        TExerciseList cell(QRectF(0, 0, 80, 20));
        cell.SetItemText(QString::fromUtf8(c.Text));
        EXPECT_EQ(cell.Items(), c.Items) << c.Text;
        EXPECT_EQ(cell.Answer(), QString::fromUtf8(c.Answer)) << c.Text;
    }
    TExerciseList cell(QRectF(0, 0, 80, 20));
    cell.SetItemText("red\\`green");
    cell.SetText("Green");
    EXPECT_FALSE(cell.Check()); // exact, case-sensitive
    cell.Reset();
    cell.DoAnswer();
    EXPECT_EQ(cell.Text(), "green");
    EXPECT_TRUE(cell.Check());
}

TEST_F(CellList, TapOpensControlAndTextFlowsBack)
{
    auto* first = Add<TExerciseEdit>(0, 0);
    auto* second = Add<TExerciseEdit>(100, 0);
    first->SetText("ab");
    EXPECT_TRUE(Tap(10, 10));
    EXPECT_EQ(List.ActiveItem(), first);
    EXPECT_EQ(first->Control(), &Edit);
    EXPECT_EQ(Edit.Value, "ab"); // the cell's text went into the control
    // Typing changes the control alone. The cell learns of it when the control is taken away.
    Edit.Value = "abc";          // the learner types
    EXPECT_TRUE(Tap(110, 10));
    EXPECT_EQ(first->Text(), "abc");
    EXPECT_EQ(first->Control(), nullptr);
    EXPECT_EQ(List.ActiveItem(), second);
    // The first cell is closed before the second is opened. The other order would give the one
    // shared control to two cells at a time.
    EXPECT_EQ(TakeLog(), (Lines{"create 1", "delete 1", "create 2"}));
    first->SetText("x"); // no control: only the cell changes
    // Opening the second cell put its own empty text into the control, so "abc" is gone from it
    // and "x" does not reach it.
    EXPECT_EQ(Edit.Value, "");
    // While a cell has a control, SetText writes to both.
    second->SetText("pushed");
    EXPECT_EQ(Edit.Value, "pushed");
}

TEST_F(CellList, PressRoutingTable)
{
    Add<TExerciseEdit>(0, 0);
    // The cells cover x from 0 to 40 and from 100 to 140, so x = 60 lies between them and y = 60
    // below both.
    Add<TExerciseEdit>(100, 0);
    // Release over the other cell: handled, nothing selected.
    EXPECT_TRUE(Tap(10, 10, 110, 10));
    EXPECT_EQ(List.ActiveItem(), nullptr);
    // Press outside every cell: the release is not taken.
    EXPECT_FALSE(Tap(60, 60));
    // Release outside after a press inside: not taken and nothing selected.
    EXPECT_FALSE(Tap(10, 10, 60, 60));
    EXPECT_EQ(List.ActiveItem(), nullptr);
    // A hidden cell takes nothing.
    List.GetItems(0)->SetVisible(false);
    EXPECT_FALSE(Tap(10, 10));
    // Covers all the taps above: none of them may have made the host create or remove a control.
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_FALSE(List.MouseMove({}, 110, 10));
    EXPECT_EQ(List.GetItems(2), nullptr);
    EXPECT_EQ(List.GetItems(-1), nullptr);
}

TEST_F(CellList, ReadOnlyCellTakesTapOnlyWhenTextOverflows)
{
    auto* cell = Add<TExerciseEdit>(0, 0, 30, 20);
    cell->SetText("a rather long answer for thirty units");
    cell->SetReadOnly(true);
    EXPECT_FALSE(Tap(5, 5)); // nothing drawn yet: no overflow known
    TDibCanvas canvas;
    canvas.SetScaleFactor(1);
    canvas.SetCanvasSize(200, 40);
    ASSERT_TRUE(canvas.BeginScene());
    // Drawing is what measures the text. Until then TextWidth is not known, and the same tap was
    // refused above.
    List.DrawContent(canvas, QPointF());
    canvas.EndScene();
    // Makes sure that the text really is wider than the 30-unit cell with the font in use,
    // otherwise the tap below would prove nothing.
    ASSERT_GT(cell->TextWidth(), 30);
    EXPECT_TRUE(Tap(5, 5));
    EXPECT_EQ(List.ActiveItem(), cell); // a read-only single-line cell still gets a control
    EXPECT_EQ(TakeLog(), (Lines{"create 1"}));
}

TEST_F(CellList, HintClearAndDestroy)
{
    auto* cell = Add<TExerciseEdit>(0, 0);
    cell->SetAnswer("sun\\suns");
    // Without an active cell there is nothing to hint at.
    EXPECT_FALSE(List.DoHint());
    Tap(10, 10);
    Edit.Value = "so";
    // The hint replaces the half-typed "so" with the first answer and also closes the control, so
    // no cell is active afterwards.
    EXPECT_TRUE(List.DoHint());
    EXPECT_EQ(cell->Text(), "sun");
    EXPECT_EQ(cell->Status(), TExerciseStatus::exAnswered);
    EXPECT_EQ(List.ActiveItem(), nullptr);
    Add<TExerciseCheck>(100, 0);
    // Drops the create and delete entries of the tap and the hint, leaving just those of Clear.
    TakeLog();
    List.Clear();
    // Clear reports each cell, including the box that had no control, so the host's handler must
    // cope with a cell that has none.
    EXPECT_EQ(TakeLog(), (Lines{"delete 1", "delete 2"}));
    EXPECT_EQ(List.Count(), 0);
    List.SetCurrent(nullptr);
    EXPECT_TRUE(TakeLog().empty());
    {
        // Destroying a list frees its cells without raising the host's removal.
        TExerciseEditList quiet;
        quiet.Add(std::make_unique<TExerciseEdit>(QRectF(0, 0, 10, 10)));
        quiet.OnDeleteControl = [](TObject*, TExerciseCommonEdit*) { FAIL() << "event while destroying"; };
    }
}

// Pixels of Img inside R whose alpha is not 0.
int InkIn(const QImage& Img, const QRect& R)
{
    int n = 0;
    // The right() and bottom() of a QRect are the last pixels inside it, hence the <= in both
    // loops. R must lie within the image, since pixel() has no valid result outside it.
    for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x <= R.right(); ++x)
            if (qAlpha(Img.pixel(x, y)) > 0) ++n;
    return n;
}

// A canvas of W x H pixels at scale 1, its font at Points.
void PrepareCanvas(TDibCanvas& Canvas, int W, int H, int Points)
{
    Canvas.SetScaleFactor(1);
    Canvas.SetCanvasSize(W, H);
    // The font is copied, changed and set again, so its other properties stay as the canvas had
    // them.
    QFont f = Canvas.Font();
    f.setPointSize(Points);
    Canvas.SetFont(f);
}

TEST(ExerciseCellDrawing, TextFollowsOriginAndHidesUnderControl)
{
    TDibCanvas canvas;
    PrepareCanvas(canvas, 200, 60, 14);
    TExerciseEdit cell(QRectF(10, 10, 80, 30));
    cell.SetText("Www");
    // Clearing first keeps the ink of an earlier pass out of the count. The deep copy lets at0 and
    // moved stay as they were when the canvas is painted again.
    auto paint = [&](QPointF origin) {
        canvas.Clear();
        canvas.BeginScene();
        cell.DrawContent(canvas, origin);
        canvas.EndScene();
        return canvas.Bitmap()->copy();
    };
    QImage at0 = paint(QPointF());
    EXPECT_GT(InkIn(at0, QRect(10, 10, 80, 30)), 20);
    EXPECT_EQ(InkIn(at0, QRect(100, 0, 100, 60)), 0);
    // The origin is subtracted from the cell's place: 10 - (-100) = 110.
    QImage moved = paint(QPointF(-100, 0)); // content scrolled: the cell shows 100 to the right
    EXPECT_EQ(InkIn(moved, QRect(0, 0, 100, 60)), 0);
    EXPECT_GT(InkIn(moved, QRect(110, 10, 80, 30)), 20);
    // The text is drawn in the cell's colour (the $02 high byte plays no part).
    bool normalColour = false;
    // Only opaque pixels are compared, because the smoothed edges of the letters are partly
    // transparent. The break leaves the inner loop, and the flag in the outer condition ends the
    // search.
    for (int y = 10; y < 40 && !normalColour; ++y)
        for (int x = 10; x < 90; ++x)
            if (qAlpha(at0.pixel(x, y)) == 255 && (at0.pixel(x, y) & 0xFFFFFF) == (ColorToAlphaColor(cell.NormalColor()) & 0xFFFFFF)) {
                normalColour = true;
                break;
            }
    EXPECT_TRUE(normalColour);
    TFakeEdit control;
    cell.SetControl(&control);
    // The live control shows the text itself, so the cell paints nothing beneath it.
    EXPECT_EQ(InkIn(paint(QPointF()), QRect(0, 0, 200, 60)), 0);
    // The control is declared after the cell and is destroyed first, so it is detached before the
    // test ends.
    cell.SetControl(nullptr);
    cell.SetVisible(false);
    EXPECT_EQ(InkIn(paint(QPointF()), QRect(0, 0, 200, 60)), 0);
}

TEST(ExerciseCellDrawing, MultiLineWrapsAndListShowsItsMark)
{
    TDibCanvas canvas;
    PrepareCanvas(canvas, 200, 120, 12);
    TExerciseMultilineEdit lines(QRectF(0, 0, 60, 120));
    lines.SetText("one two three four five six");
    // At 96 dots per inch 30 points are 30 x 96 / 72 = 40 pixels, which gives the line bands at y
    // = 0 and y = 40 used below.
    lines.SetLineHeightPts(30); // 40-pixel lines
    TExerciseList list(QRectF(100, 10, 90, 30));
    canvas.BeginScene();
    lines.DrawContent(canvas, QPointF());
    list.DrawContent(canvas, QPointF());
    canvas.EndScene();
    const QImage img = canvas.Bitmap()->copy();
    EXPECT_GT(InkIn(img, QRect(0, 0, 60, 40)), 10);
    EXPECT_GT(InkIn(img, QRect(0, 40, 60, 40)), 10); // the text went on to a second line
    // Columns 61 to 99 lie between the two cells, so ink here would be text running out of the
    // first.
    EXPECT_EQ(InkIn(img, QRect(61, 0, 39, 120)), 0);  // and stayed inside the cell
    // The drop-down mark stands at the right end of the choice list, even while it is empty.
    EXPECT_GT(InkIn(img, QRect(166, 10, 24, 30)), 20);
    EXPECT_EQ(InkIn(img, QRect(100, 10, 60, 30)), 0);
}

TEST(ExerciseCellDrawing, OneCharAndDotsStayInsideCell)
{
    TDibCanvas canvas;
    canvas.SetScaleFactor(1);
    canvas.SetCanvasSize(200, 60);
    TExerciseEdit cell(QRectF(50, 5, 30, 30));
    cell.SetOneChar(true);
    // Two wide letters, so that drawing both would run past a 30-unit cell.
    cell.SetText("MW");
    cell.SetDrawDots(true);
    canvas.BeginScene();
    cell.DrawContent(canvas, QPointF());
    canvas.EndScene();
    const QImage img = canvas.Bitmap()->copy();
    EXPECT_GT(InkIn(img, QRect(50, 5, 30, 30)), 10);
    // The cell covers x from 50 to 79. Two pixels on either side are left unchecked, so the
    // smoothing of edges or dots does not fail the test.
    EXPECT_EQ(InkIn(img, QRect(0, 0, 48, 60)), 0);
    EXPECT_EQ(InkIn(img, QRect(82, 0, 118, 60)), 0);
    // One-character mode leaves the measured width at 0, so such a cell does not count as
    // overflowing.
    EXPECT_EQ(cell.TextWidth(), 0);
}

} // namespace
} // namespace pimoli::test
