// The exercise model base: origin changes, region and visibility through a small kind, hints,
// scores and states through the filling page, the request picture, and the background and frame
// brushes.
#include "TestCellModel.h"
#include "exercises/models/ExerFilling.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pimoli::test {
namespace {

using Lines = std::vector<std::string>;

// Writes the model's notifications down as words in the order they fire, so a test can compare
// both which events came and their sequence. The handlers capture the log's address, so a log must
// stay in place while the model can still notify.
struct EventLog {
    Lines Items;
    void Attach(TExerciseModel& M)
    {
        // This handler also checks the sender: a repaint asked for by a cell must arrive as the
        // model's own event, with the model as sender.
        M.OnRefreshEvent = [this, &M](TObject* s) {
            EXPECT_EQ(s, &M);
            Items.push_back("refresh");
        };
        M.OnOriginChanged = [this](TObject*) { Items.push_back("origin"); };
        M.OnStopSwiping = [this](TObject*) { Items.push_back("stop"); };
        M.OnChanged = [this](TObject*) { Items.push_back("changed"); };
    }
    // Swapping with an empty list leaves the log empty, so every comparison covers just the events
    // since the previous Take.
    Lines Take()
    {
        Lines out;
        out.swap(Items);
        return out;
    }
};

TEST(ExerciseModel, OriginChangesOnlyOnWholeNumbers)
{
    TExerciseModel m(QRectF(0, 0, 100, 50));
    EventLog log;
    log.Attach(m);
    m.SetOrigin(QPointF(10, 0));
    // Drops the events of the first move, so the table starts with an empty log and a stored
    // origin of (10, 0).
    log.Take();
    struct Case {
        QPointF To;
        QPointF Stored;
        Lines Events;
    };
    // The cases build on each other. 10.4 rounds to the stored 10, so nothing happens. 10.6 rounds
    // to 11, so the unrounded value is stored and both events fire. (10.9, 0.4) rounds to (11, 0),
    // the same as the stored (10.6, 0), and is dropped. With -0.6 the y rounds to -1, and that
    // change stores x = 10.9 as well.
    for (const Case& c : {Case{{10.4, 0}, {10, 0}, {}}, Case{{10.6, 0}, {10.6, 0}, {"refresh", "origin"}},
                          Case{{10.9, 0.4}, {10.6, 0}, {}}, Case{{10.9, -0.6}, {10.9, -0.6}, {"refresh", "origin"}}}) {
        m.SetOrigin(c.To);
        EXPECT_EQ(m.Origin(), c.Stored) << c.To.x() << "," << c.To.y();
        EXPECT_EQ(log.Take(), c.Events) << c.To.x() << "," << c.To.y();
    }
}

TEST(ExerciseModel, RegionDropsPositionAndLaysOutOnRealChange)
{
    TTestCellModel m(QRectF(30, 40, 120, 80));
    EXPECT_EQ(m.Region(), QRectF(0, 0, 120, 80));
    m.Resize(QRectF(5, 5, 120, 80)); // same size elsewhere
    EXPECT_EQ(m.Updates, 0);
    EXPECT_EQ(m.Prepares, 0);
    // The scale leaves a half in one direction only: 101 x 1.5 = 151.5 tests the rounding, 60 x
    // 1.5 = 90 the plain product.
    m.DibCanvas()->SetScaleFactor(1.5);
    m.Resize(QRectF(0, 0, 101, 60));
    EXPECT_EQ(m.Updates, 1);
    EXPECT_EQ(m.Scrollbars, 1);
    EXPECT_EQ(m.DibCanvas()->CanvasWidth(), 152); // 151.5 to the even neighbour
    EXPECT_EQ(m.DibCanvas()->CanvasHeight(), 90);
}

// Regions read from stored pages can be absurd: the canvas takes its largest side and nothing
// overflows on the way.
TEST(ExerciseModel, AbsurdRegionsGiveABoundedCanvas)
{
    TTestCellModel m(QRectF(0, 0, 120, 80));
    // 2.95e9 is beyond a signed 32-bit integer but within an unsigned one, and 1e12 is beyond
    // both, so a conversion to int ahead of the clamp would show here.
    m.Resize(QRectF(0, 0, 2.95e9, 1e12));
    EXPECT_EQ(m.Region(), QRectF(0, 0, 1 << 24, 1 << 24)) << "layouts turn the sides into integers";
    EXPECT_EQ(m.DibCanvas()->CanvasWidth(), TDibCanvas::MaxCanvasDimension);
    EXPECT_EQ(m.DibCanvas()->CanvasHeight(), TDibCanvas::MaxCanvasDimension);
    // For a negative side just the upper bound of the canvas width is required.
    m.Resize(QRectF(0, 0, -3e9, 40));
    EXPECT_LE(m.DibCanvas()->CanvasWidth(), TDibCanvas::MaxCanvasDimension);
}

TEST(ExerciseModel, HiddenModelDefersLayoutUntilShown)
{
    TTestCellModel m(QRectF(0, 0, 100, 50));
    EventLog log;
    log.Attach(m);
    m.DibCanvas()->SetScaleFactor(1);
    m.SetVisible(false);
    EXPECT_EQ(m.DibCanvas()->CanvasWidth(), 256); // the large surface is released
    EXPECT_EQ(m.DibCanvas()->CanvasHeight(), 256);
    // While the model is hidden the new size is stored at once, so Width() is already right, but
    // the layout that depends on it is only noted as pending.
    m.Resize(QRectF(0, 0, 300, 200));
    EXPECT_EQ(m.Updates, 0);
    EXPECT_EQ(m.Prepares, 0);
    EXPECT_TRUE(m.SizeChangePending());
    EXPECT_EQ(m.Width(), 300);
    // Showing the model settles the pending change once: one prepare, one update, one scrollbar
    // call. The log has run since before the hiding, so its single "refresh" also proves that
    // hiding and resizing asked for no repaint.
    m.SetVisible(true);
    EXPECT_EQ(m.Prepares, 1);
    EXPECT_EQ(m.Updates, 1);
    EXPECT_EQ(m.Scrollbars, 1);
    EXPECT_FALSE(m.SizeChangePending());
    EXPECT_EQ(log.Take(), Lines{"refresh"});
    EXPECT_EQ(m.DibCanvas()->CanvasWidth(), 300);
    m.SetVisible(false);
    m.SetVisible(true); // no size change owed: no layout, one refresh
    EXPECT_EQ(m.Updates, 1);
    EXPECT_EQ(log.Take(), Lines{"refresh"});
}

TEST(ExerciseModel, EnableUpdateLaysOutWhenSwitchedOn)
{
    TTestCellModel m(QRectF(0, 0, 100, 50));
    m.SetEnableUpdate(true); // already on
    EXPECT_EQ(m.Updates, 0);
    // Going from off to on lays out even though no size has changed; the call above, which changes
    // nothing, does not.
    m.SetEnableUpdate(false);
    m.SetEnableUpdate(true);
    EXPECT_EQ(m.Updates, 1);
}

// Hints, reveals and scores of a real kind with typed cells, the filling page: the base decides
// when hints and scoring are allowed, the cells check typed text against their alternatives.
TEST(ExerciseModel, CommandTable)
{
    struct Case {
        const char* Name;
        QString Typed;           // what the learner typed, one line per cell
        std::vector<int> Hinted; // cells entered and hinted, in turn
        float Score;
    };
    // Hinted cells leave both sides of the division. With cell 0 hinted, "mon" wrong and "star"
    // right, the score is 1 / (3 - 1) = 0.5. With hints in cells 0 and 1 the third is refused, and
    // "star" alone gives 1 / (3 - 2) = 1. An empty line in Typed leaves its cell empty.
    for (const Case& c : {Case{"all right", "sun\r\nmoon\r\nstar", {}, 1.0f},
                          Case{"one wrong", "sun\r\nmon\r\nstar", {}, 2.0f / 3},
                          Case{"alternatives", "suns\r\nmoons\r\nstars", {}, 1.0f},
                          Case{"a hinted cell leaves the score", "\r\nmon\r\nstar", {0}, 0.5f},
                          Case{"hints capped at two", "\r\n\r\nstar", {0, 1, 2}, 1.0f}}) {
        SCOPED_TRACE(c.Name);
        TExerFillingModel m(QRectF(0, 0, 400, 300));
        m.SetFillingStyle(TExerciseFillingType::efsNormal);
        // Each pair of # marks encloses one cell, and a backslash separates its alternatives.
        // Typing either alternative counts as right, while Answer shows the first, "moon" for cell
        // 1.
        m.SetDataText(QStringLiteral("Con #sun\\suns#, #moon\\moons# và #star\\stars#."));
        m.UpdateControl();
        // An assertion, because the steps below dereference cells 0 to 2.
        ASSERT_EQ(m.ItemCount(), 3);
        m.SetEditContents(c.Typed);
        EXPECT_TRUE(m.CanHint());
        EXPECT_TRUE(m.CanDone());
        for (int k : c.Hinted) {
            // Hint takes no cell argument, so the cell has to be made current first. In the last
            // case the third call comes when CanHint is already false and must leave the count at
            // two.
            m.Children().SetCurrent(m.GetItem(k)->frEditor); // the learner enters cell k
            m.Hint();
        }
        const int hints = std::min(int(c.Hinted.size()), 2);
        EXPECT_EQ(m.HintCount(), hints);
        EXPECT_EQ(m.CanHint(), hints < 2);
        EXPECT_FLOAT_EQ(m.Done(), c.Score);
        EXPECT_EQ(m.Status(), TExerciseState::esDone);
        EXPECT_FALSE(m.CanHint());
        EXPECT_FALSE(m.CanDone());
        // ReDo empties the cells and allows scoring again but keeps the hint count, so a learner
        // who has used both hints gets none in the next round.
        m.ReDo();
        EXPECT_TRUE(m.Doing());
        EXPECT_TRUE(m.CanDone());
        EXPECT_EQ(m.CanHint(), hints < 2) << "hints stay counted";
        EXPECT_EQ(m.GetItem(0)->frEditor->Text(), "");
        m.Answer();
        EXPECT_EQ(m.Status(), TExerciseState::esAnswered);
        EXPECT_FALSE(m.CanDone());
        EXPECT_FALSE(m.CanHint());
        EXPECT_EQ(m.GetItem(1)->frEditor->Text(), "moon");
    }
    TExerFillingModel empty(QRectF(0, 0, 50, 50));
    // Without cells there is nothing to divide by, and the score is 0 rather than a NaN.
    EXPECT_EQ(empty.Done(), 0.0f);
    TExerciseModel base(QRectF(0, 0, 50, 50));
    EXPECT_EQ(base.GetSentences(), nullptr); // no narration in the base
}

TEST(ExerciseModel, RequestPictureHeightAndReplacement)
{
    // Counts the hook's calls. Setting a null picture counts as a change too, which makes three at
    // the end.
    struct TRequestModel : TExerciseModel {
        using TExerciseModel::TExerciseModel;
        void RequestChanged() override { ++Changes; }
        int Changes = 0;
    } m(QRectF(0, 0, 200, 300));
    EXPECT_EQ(m.RequestHeight(), 0);
    auto pic = std::make_unique<QImage>(40, 200, QImage::Format_ARGB32_Premultiplied);
    // At a pixel ratio of 2 the 200 rows are 100 logical units, and 16 units of spacing make 116.
    // The second picture gives 11 + 16 = 27, and no picture gives 0 without the spacing.
    pic->setDevicePixelRatio(2);
    m.SetRequestBitmap(std::move(pic));
    EXPECT_EQ(m.RequestHeight(), 116);
    auto other = std::make_unique<QImage>(10, 11, QImage::Format_ARGB32_Premultiplied);
    // The address is taken before the move, to show that the model holds this very image and not a
    // copy.
    const QImage* otherPtr = other.get();
    m.SetRequestBitmap(std::move(other));
    EXPECT_EQ(m.RequestBitmap(), otherPtr);
    EXPECT_EQ(m.RequestHeight(), 27);
    m.SetRequestBitmap(nullptr);
    EXPECT_EQ(m.RequestBitmap(), nullptr);
    EXPECT_EQ(m.RequestHeight(), 0);
    EXPECT_EQ(m.Changes, 3);
}

TEST(ExerciseModel, RequestPictureScrollsWithContent)
{
    TExerciseModel m(QRectF(0, 0, 40, 40));
    m.DibCanvas()->SetScaleFactor(1);
    // Comes after the scale is set, so that one unit is one pixel and the probes can be read as
    // content rows.
    m.PrepareContext();
    auto pic = std::make_unique<QImage>(40, 20, QImage::Format_ARGB32_Premultiplied);
    pic->fill(qRgb(255, 0, 0));
    m.SetRequestBitmap(std::move(pic));
    auto paint = [&] {
        TDibCanvas& c = *m.DibCanvas();
        c.Clear();
        c.BeginScene();
        m.DrawRequest(c);
        c.EndScene();
        // A deep copy, so the result does not depend on the canvas, which the next paint clears.
        return c.Bitmap()->copy();
    };
    QImage at0 = paint();
    EXPECT_EQ(at0.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(at0.pixel(5, 25)), 0);
    // Content row 15 is now at the top: view row 2 shows picture row 17, and view row 8 is content
    // row 23, past the picture's 20 rows.
    m.SetOrigin(QPointF(0, 15));
    QImage scrolled = paint();
    EXPECT_EQ(scrolled.pixel(5, 2), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(scrolled.pixel(5, 8)), 0);
}

TEST(ExerciseModel, BrushesPaintOnlyWhenSet)
{
    TExerciseModel m(QRectF(0, 0, 20, 20));
    EventLog log;
    log.Attach(m);
    QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
    auto paint = [&] {
        // Cleared for every paint, so a pixel with colour comes from the brushes set at that
        // moment.
        img.fill(Qt::transparent);
        QPainter p(&img);
        m.DoFillBackground(p, 1);
        m.DoDrawFrame(p, 1);
    };
    paint();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(img.pixel(x, y), 0u);
    // Columns 0 and 1 both turn blue below. A stroke of width 2 centred on the edge would lose
    // half of itself outside the region.
    m.SetStroke({TBrushKind::Solid, 0xFF0000FF, 2});
    EXPECT_EQ(log.Take(), Lines{"refresh"});
    paint();
    EXPECT_EQ(img.pixel(0, 10), qRgb(0, 0, 255)); // the frame lies inside the region
    EXPECT_EQ(img.pixel(1, 10), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(10, 10), 0u);
    m.SetFill({TBrushKind::Solid, 0xFF00FF00, 1});
    EXPECT_EQ(log.Take(), Lines{"refresh"});
    paint();
    EXPECT_EQ(img.pixel(10, 10), qRgb(0, 255, 0));
    m.SetFill({TBrushKind::Solid, 0xFF00FF00, 1}); // unchanged: no repaint
    EXPECT_TRUE(log.Take().empty());
}

TEST(ExerciseModel, CellRepaintBecomesModelRefresh)
{
    TTestCellModel m(QRectF(0, 0, 100, 100));
    EventLog log;
    log.Attach(m);
    m.Children().Add(std::make_unique<TExerciseCheck>(QRectF(10, 60, 20, 20)));
    m.Tap(15, 65);
    EXPECT_EQ(log.Take(), Lines{"refresh"});
    // Set on the canvas directly, so the model's own flag stays off and SetFont visibly overwrites
    // this one.
    m.DibCanvas()->SetUseDibFont(true);
    QFont f = m.Font();
    f.setPointSize(31);
    m.SetFont(f);
    EXPECT_FALSE(m.DibCanvas()->UseDibFont()); // the font change hands the model's flag over
    EXPECT_EQ(m.DibCanvas()->Font().pointSize(), 31);
}

} // namespace
} // namespace pimoli::test
