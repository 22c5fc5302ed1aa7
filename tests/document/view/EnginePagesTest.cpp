// Fixed columns, the page table, the background line calculator and re-layout after an edit.
#include "EngineFixture.h"

#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

// N one-word lines of 20 ("abcd " in a 55-wide room).
QString WordLines(int N)
{
    // Each word is five units and a second one does not fit beside it, so line n starts at text
    // index 5 * n. The expected indexes below rest on that.
    QString t;
    for (int i = 0; i < N; ++i) t += u"abcd "_qs;
    return t;
}

std::vector<std::pair<int32_t, uint32_t>> PagesOf(const TEditorProcessor& E)
{
    // Plain pairs of first line and text index can be compared whole, so a wrong page count fails
    // as clearly as a wrong entry.
    std::vector<std::pair<int32_t, uint32_t>> r;
    for (int i = 0; i < E.Pages()->Count(); ++i) r.push_back({E.Pages()->GetItems(i)->AtLine, E.Pages()->GetItems(i)->Index});
    return r;
}

TEST(EnginePages, PageTableByColumns)
{
    struct Case {
        const char* Name;
        int Lines, Height, Columns;
        std::vector<std::pair<int32_t, uint32_t>> Pages;
    };
    const Case cases[] = {
        {"fits one page", 3, 100, 1, {{0, 0}}},
        {"five lines a page", 12, 100, 1, {{0, 0}, {5, 25}, {10, 50}}},
        {"exact fit stays on the page", 10, 100, 1, {{0, 0}, {5, 25}}},
        {"two columns a page", 12, 100, 2, {{0, 0}, {10, 50}}},
        {"a line taller than the page still starts its own page", 3, 10, 1, {{0, 0}, {1, 5}, {2, 10}}},
    };
    for (const Case& c : cases) {
        TEngineDoc d(WordLines(c.Lines), 55, c.Height);
        d.E().CalculateLines();
        // The expected pages hold for one word a line, so a different line count ends the test
        // before the page table is compared.
        ASSERT_EQ(d.Lines().Count(), c.Lines) << c.Name;
        d.E().BuildPageTable(c.Columns);
        EXPECT_EQ(PagesOf(d.E()), c.Pages) << c.Name;
    }
}

TEST(EnginePages, WrappedObjectReachingBelowCutsTheColumn)
{
    // Three words a line; the float's anchor is on line 2, at y 40: it reaches y 110, below the
    // bottom of 100.
    TEngineDoc d(WordLines(24), 155, 100);
    d.E().Objects()->Add(MakeObject(d.E(), 1, 50, 70, true, 35));
    // The numbers need the object at its given height, so fitting is turned off before the lines
    // are calculated.
    d.E().SetEnableFitObjs(false);
    d.E().CalculateLines();
    d.E().BuildPageTable(1);
    ASSERT_GE(d.E().Pages()->Count(), 2);
    EXPECT_EQ(d.E().Pages()->GetItems(1)->AtLine, 2);
    TDocViewColumnList cols;
    d.E().BuildColumns(cols);
    ASSERT_GE(cols.Count(), 2);
    EXPECT_EQ(cols.GetItems(0)->startIndex, 0);
    EXPECT_EQ(cols.GetItems(0)->endIndex, 1);
    EXPECT_EQ(cols.GetItems(1)->startIndex, 2);
}

TEST(EnginePages, FixedColumnsCoverEveryLineOnce)
{
    TEngineDoc d(WordLines(12), 55, 100);
    d.E().CalculateLines();
    TDocViewColumnList cols;
    d.E().BuildColumns(cols);
    // Both ends are inclusive and each start is the previous end plus one, so no line is left out
    // or shown twice. The last column is short, with the two lines that remain.
    const std::vector<std::pair<int32_t, int32_t>> expected{{0, 4}, {5, 9}, {10, 11}};
    std::vector<std::pair<int32_t, int32_t>> got;
    for (int i = 0; i < cols.Count(); ++i) got.push_back({cols.GetItems(i)->startIndex, cols.GetItems(i)->endIndex});
    EXPECT_EQ(got, expected);
    // Three columns have the indexes 0 .. 2. Asking one past the end or below zero gives null, not
    // a failure.
    EXPECT_EQ(cols.GetItems(3), nullptr);
    EXPECT_EQ(cols.GetItems(-1), nullptr);
}

TEST(EnginePages, ColumnBitmapsAndCaches)
{
    TDocViewColumnList cols;
    for (int i = 0; i < 3; ++i) {
        auto c = std::make_unique<TDocViewColumn>(i * 5, i * 5 + 4);
        auto img = std::make_unique<QImage>(4, 4, QImage::Format_ARGB32_Premultiplied);
        img->fill(Qt::red);
        // The column takes the picture over and img is null afterwards, so the fill has to come
        // first.
        c->SetBitmap(std::move(img));
        cols.Add(std::move(c));
    }
    // A new picture replaces the old one.
    auto blue = std::make_unique<QImage>(2, 2, QImage::Format_ARGB32_Premultiplied);
    blue->fill(Qt::blue);
    cols.GetItems(0)->SetBitmap(std::move(blue));
    EXPECT_EQ(cols.GetItems(0)->Bitmap()->width(), 2);

    QImage canvas(8, 8, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read, so the drawing is complete
        // by then.
        QPainter p(&canvas);
        cols.GetItems(0)->Draw(p, QRectF(0, 0, 8, 8), 1.0f);
    }
    EXPECT_EQ(canvas.pixel(7, 7), QColor(Qt::blue).rgb()); // stretched over the whole rectangle

    // A black and a white pixel stretched over 8: smooth scaling shades the middle, where the
    // high-speed rule would give only black and white.
    auto pattern = std::make_unique<QImage>(2, 1, QImage::Format_ARGB32_Premultiplied);
    pattern->setPixel(0, 0, qRgb(0, 0, 0));
    pattern->setPixel(1, 0, qRgb(255, 255, 255));
    cols.GetItems(0)->SetBitmap(std::move(pattern));
    canvas.fill(Qt::red);
    {
        QPainter p(&canvas);
        cols.GetItems(0)->Draw(p, QRectF(0, 0, 8, 8), 1.0f);
    }
    // The canvas was red, with a red channel of 255, so a 0 here also shows that the picture was
    // painted over it.
    EXPECT_EQ(qRed(canvas.pixel(0, 4)), 0);
    EXPECT_EQ(qRed(canvas.pixel(7, 4)), 255);
    std::vector<int> reds;
    for (int x = 0; x < 8; ++x) reds.push_back(qRed(canvas.pixel(x, 4)));
    EXPECT_TRUE(std::is_sorted(reds.begin(), reds.end()));
    // Nearest-pixel scaling would give 0 at x 3 and 255 at x 4. Both lie outside 40 .. 215, so the
    // two middle pixels tell the scaling rules apart.
    EXPECT_GT(qRed(canvas.pixel(3, 4)), 40);
    EXPECT_LT(qRed(canvas.pixel(3, 4)), 215);
    EXPECT_GT(qRed(canvas.pixel(4, 4)), 40);
    EXPECT_LT(qRed(canvas.pixel(4, 4)), 215);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        // Column 1 still has its red picture from the loop; the replacements above went to column
        // 0.
        cols.GetItems(1)->Draw(p, QRectF(0, 0, 8, 8), 0.5f);
    }
    const QColor half(canvas.pixel(4, 4));
    EXPECT_NEAR(half.red(), 255, 2); // red over white at half opacity
    // Green is 0 in the picture and 255 in the canvas, so half opacity gives about 127. The red
    // channel is 255 in both and cannot show the blending.
    EXPECT_NEAR(half.green(), 127, 3);

    // Clearing the caches drops the pictures but keeps the columns and their line ranges. Drawing
    // a column without a picture then leaves the canvas as it was.
    cols.ClearCaches();
    EXPECT_EQ(cols.Count(), 3);
    EXPECT_EQ(cols.GetItems(2)->startIndex, 10);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(cols.GetItems(i)->Bitmap(), nullptr);
            cols.GetItems(i)->Draw(p, QRectF(0, 0, 8, 8), 1.0f);
        }
    }
    EXPECT_EQ(canvas.pixel(4, 4), QColor(Qt::white).rgb());
    cols.Clear();
    EXPECT_EQ(cols.Count(), 0);
}

// ---- background calculation ----

struct TBackgroundDoc : TEngineDoc {
    // Serves both as the sign to stop waiting and as proof that a calculation reports once and not
    // twice.
    int Finished = 0;
    explicit TBackgroundDoc(const QString& Text) : TEngineDoc(Text, 55, 100)
    {
        // With this set, CalculateLines returns at once and the lines arrive while events are
        // pumped. It has to be set before the calculation starts; RestartStopsTheRunningOne turns
        // it off again to get a synchronous pass.
        Editor->SetJustRepaginating(true);
        Editor->SetOnFinishLoading([this](TObject* Sender) {
            EXPECT_EQ(Sender, Engine.get());
            ++Finished;
        });
    }
    void ExpectChained() const
    {
        // Holds for WordLines text, where a line is five units. A step lost or done twice around a
        // stop or a restart would break the chain.
        for (int32_t i = 1; i < Lines().Count(); ++i)
            EXPECT_EQ(Lines().GetItems(i)->At, Lines().GetItems(i - 1)->At + 5) << i;
    }
};

TEST(EngineCalculator, OneLineDocumentEndsAfterOneStep)
{
    TBackgroundDoc d(u"abc"_qs);
    d.E().CalculateLines();
    // Checked before any events are pumped: the calculation counts as running from the call on,
    // even for a single line.
    EXPECT_TRUE(d.E().Calculating());
    ASSERT_TRUE(PumpUntil([&] { return d.Finished > 0; }));
    EXPECT_EQ(d.Finished, 1);
    EXPECT_EQ(d.Lines().Count(), 1);
    EXPECT_FALSE(d.E().Calculating());
    EXPECT_EQ(d.Editor->Calls.back(), "Paginate");
    // Nothing else comes later.
    PumpUntil([] { return false; }, 30);
    EXPECT_EQ(d.Finished, 1);
}

TEST(EngineCalculator, LaysOutTheWholeDocumentLikeThePass)
{
    // This document keeps the synchronous pass, and its result is the model for the background
    // one.
    TEngineDoc sync(WordLines(40), 55, 100);
    sync.E().CalculateLines();
    TBackgroundDoc d(WordLines(40));
    // A caret away from the start shows that the background calculation puts it back to 0.
    d.E().eiIndex = 9;
    d.E().CalculateLines();
    ASSERT_TRUE(PumpUntil([&] { return d.Finished > 0; }));
    EXPECT_EQ(d.Laid(), sync.Laid());
    EXPECT_EQ(d.E().eiIndex, 0u);
    for (int32_t i = 0; i < d.Lines().Count(); ++i)
        EXPECT_EQ(d.Lines().GetItems(i)->YPosInDoc(), sync.Lines().GetItems(i)->YPosInDoc());
}

TEST(EngineCalculator, StopEndsAfterTheCurrentStepAndStillFinishes)
{
    // Long enough for the calculation to be still under way when the test steps in after a few
    // lines.
    TBackgroundDoc d(WordLines(2000));
    d.E().CalculateLines();
    ASSERT_TRUE(PumpUntil([&] { return d.Lines().Count() >= 3; }));
    d.E().KeepCalculatingLines = false; // what the view's stop does
    const int32_t atStop = d.Lines().Count();
    // A stopped calculation still reports its end once, so a caller waiting for the finish is not
    // left hanging.
    ASSERT_TRUE(PumpUntil([&] { return d.Finished > 0; }));
    EXPECT_EQ(d.Finished, 1);
    EXPECT_GE(d.Lines().Count(), atStop);
    EXPECT_LE(d.Lines().Count(), atStop + 1); // at most the step already asked for
    d.ExpectChained();
}

TEST(EngineCalculator, RestartStopsTheRunningOne)
{
    TBackgroundDoc d(WordLines(2000));
    d.E().CalculateLines();
    ASSERT_TRUE(PumpUntil([&] { return d.Lines().Count() >= 5; }));
    d.E().CalculateLines(); // starts over; the first never reports
    // The restart empties the table at once, so the count falls below the five lines already
    // there.
    EXPECT_LT(d.Lines().Count(), 5);
    ASSERT_TRUE(PumpUntil([&] { return d.Finished > 0; }));
    // Gives a late report or a leftover step of the first calculation time to show up before the
    // counts are checked.
    PumpUntil([] { return false; }, 30);
    EXPECT_EQ(d.Finished, 1);
    EXPECT_EQ(d.Lines().Count(), 2000);
    d.ExpectChained();
    // A synchronous pass stops a running calculation as well.
    d.E().CalculateLines();
    ASSERT_TRUE(PumpUntil([&] { return d.Lines().Count() >= 2; }));
    // Turned off while the third calculation is still running, so the next call is the synchronous
    // pass.
    d.Editor->SetJustRepaginating(false);
    d.E().CalculateLines();
    EXPECT_FALSE(d.E().Calculating());
    EXPECT_EQ(d.Lines().Count(), 2000);
    PumpUntil([] { return false; }, 30);
    // A step left over from the stopped calculation would add a line to the full table. Finished
    // stays at 1, as neither the stopped calculation nor the synchronous pass reports.
    EXPECT_EQ(d.Lines().Count(), 2000);
    EXPECT_EQ(d.Finished, 1);
}

TEST(EngineCalculator, EngineDestroyedMidRun)
{
    for (int steps : {0, 1, 4}) {
        auto d = std::make_unique<TBackgroundDoc>(WordLines(2000));
        d->E().CalculateLines();
        ASSERT_TRUE(PumpUntil([&] { return d->Lines().Count() >= steps; }));
        // Only the engine goes; the document stays, because the finish callback and its counter
        // live in it and are checked after the pumping.
        d->Engine.reset(); // joins the worker; steps still queued are dropped
        PumpUntil([] { return false; }, 20);
        EXPECT_EQ(d->Finished, 0) << steps;
    }
}

// ---- re-layout after an edit ----

TEST(EngineRelayout, FloatsFallBackToAFullPass)
{
    // Both documents need the same float, or comparing their lines would prove nothing.
    auto floated = [](TEngineDoc& d) {
        d.E().Objects()->Add(MakeObject(d.E(), 1, 50, 45, true, 40));
        d.E().SetEnableFitObjs(false);
    };
    TEngineDoc d(WordLines(30), 155, 100);
    floated(d);
    d.E().CalculateLines();
    const char16_t x = u'x';
    // The text is changed in the buffer directly. The engine learns of it through
    // RelayoutAfterEdit, which takes the position and the signed change in length.
    d.E().eiBuffers->InsertChar(&x, 0, 1, 3);
    d.Editor->Calls.clear();
    d.E().RelayoutAfterEdit(3, 1);
    EXPECT_EQ(d.Editor->Calls, (std::vector<std::string>{"UpdateScrollRange", "MoveCaretTo", "Paginate"}));
    TEngineDoc full(TextOf(*d.E().eiBuffers), 155, 100);
    floated(full);
    full.E().CalculateLines();
    EXPECT_EQ(d.Laid(), full.Laid());
    // Text starts at 5 where nothing is in the way. Without this check the two layouts could agree
    // because neither had the float.
    EXPECT_GT(d.Lines().GetItems(2)->Region().Left, 5); // the float is in place
}

TEST(EngineRelayout, EditMatchesAFullPass)
{
    struct Case {
        const char* Name;
        uint32_t At;
        QString Insert; // empty: delete Delete units at At
        uint32_t Delete;
    };
    // In the base text, 17 lies before the "r" of "four", 20 starts "five " and 30 splits "seven"
    // after its "s". The zeros for the paragraph break and the very end are placeholders filled in
    // by the loop.
    const Case cases[] = {
        {"insert a character mid-word", 17, u"x"_qs, 0},
        {"insert a word that pushes lines", 12, u"wide words here "_qs, 0},
        {"insert a paragraph break", 30, u"\r\n"_qs, 0},
        {"delete a word", 20, QString(), 5},
        {"delete a paragraph break", 0, QString(), 2}, // set below on the first CR
        {"insert at the very end", 0, u"zz"_qs, 0},
    };
    const QString base = u"one two three four\r\nfive six seven eight nine ten\r\neleven twelve"_qs;
    // Bordered paragraphs join their neighbours' borders, so records name the paragraphs around.
    TParaFormat boxed = TParagraphItem::DefaultFormat();
    for (TBorderEdge* e : {&boxed.ptBorder.btLeft, &boxed.ptBorder.btTop, &boxed.ptBorder.btRight,
                           &boxed.ptBorder.btBottom})
        *e = {0x11, 3.0, 0};
    boxed.ptBefore = 3;
    for (bool bordered : {false, true})
    for (Case c : cases) {
        TEngineDoc d(base, 75, 100);
        if (bordered) SetAllParas(*d.Engine, boxed);
        d.E().CalculateLines();
        TEditorBuffer& b = *d.E().eiBuffers;
        // The first CR is at 18, after "one two three four". Taking out CR and LF joins the two
        // paragraphs into "fourfive". The case is a copy, so the table stays as it is for the
        // bordered round.
        if (c.Delete == 2 && c.Insert.isEmpty()) c.At = uint32_t(base.indexOf(u'\r'));
        if (c.Insert == u"zz"_qs) c.At = b.TextLength();
        int32_t delta = 0;
        if (c.Insert.isEmpty()) {
            b.DeleteBuffer(c.At, c.Delete);
            delta = -int32_t(c.Delete);
        } else {
            ASSERT_TRUE(b.InsertChar(reinterpret_cast<const char16_t*>(c.Insert.utf16()), 0,
                                     uint32_t(c.Insert.size()), c.At));
            delta = int32_t(c.Insert.size());
        }
        d.E().RelayoutAfterEdit(c.At, delta);
        TEngineDoc full(TextOf(b), 75, 100);
        if (bordered) SetAllParas(*full.Engine, boxed);
        // Paragraph formats sit on the CRs and on the terminator, hence one more than the text
        // length. SetAllParas has to run first so that the boxed format exists here too; the copy
        // then gives every break, an inserted one included, the same format as in the edited
        // document.
        std::copy_n(b.FormatBuffer(), b.TextLength() + 1, full.E().eiBuffers->FormatData());
        full.E().CalculateLines();
        EXPECT_EQ(d.Laid(), full.Laid()) << c.Name << (bordered ? " (bordered)" : "");
        EXPECT_EQ(d.E().DocumentHeight(), full.E().DocumentHeight()) << c.Name;
        // Bounded by both counts: if they differ, Laid() has already reported it and the loop must
        // not run past the shorter table.
        for (int32_t i = 0; i < d.Lines().Count() && i < full.Lines().Count(); ++i) {
            const TLineItem* l = d.Lines().GetItems(i);
            const TLineItem* f = full.Lines().GetItems(i);
            EXPECT_EQ(l->YPosInDoc(), f->YPosInDoc()) << c.Name << " line " << i;
            EXPECT_EQ(l->LineInfo, f->LineInfo) << c.Name << (bordered ? " (bordered)" : "") << " line " << i;
        }
    }
}

} // namespace
} // namespace pimoli::test

namespace pimoli::test {
namespace {

TEST(EnginePages, PagesPastSixteenBitLineIndexes)
{
    // More lines than the 65535 a 16-bit index can hold.
    TEngineDoc d(WordLines(70000), 55, 100);
    d.E().CalculateLines();
    ASSERT_EQ(d.Lines().Count(), 70000);
    d.E().BuildPageTable(1);
    ASSERT_EQ(d.E().Pages()->Count(), 14000);
    const TPageItem* last = d.E().Pages()->GetItems(13999);
    // Five lines a page make 14000 pages, and 13999 * 5 = 69995. Cut to 16 bits it would be 4459.
    EXPECT_EQ(last->AtLine, 69995);
    EXPECT_EQ(last->Index, 69995u * 5);
}

} // namespace
} // namespace pimoli::test
