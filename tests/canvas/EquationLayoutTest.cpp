// Tests of equation layout: the element base, rows of mixed elements, scripts, text runs and
// symbols measured on a canvas, the hit test, and pixel probes of a drawn row.
#include "CanvasTestUtil.h"
#include "EquationTestUtil.h"

#include "canvas/Symbols.h"

#include <QImage>
#include <gtest/gtest.h>
#include <cmath>

using namespace pimoli;

namespace {

// An element of a fixed box around its base point, optionally with child rows; it counts its
// layouts.
class TBox : public TEquationItem {
public:
    // With no rows asked for, no child list is created, and such a box drops a row handed to
    // AddItem. The three sizes can be negative, which some tests use to put the box wholly above
    // or below its base point.
    TBox(double width, double above, double below, int rows = 0) : FW(width), FA(above), FB(below)
    {
        InitItem();
        if (rows) CreateChildList(rows);
    }
    // The rectangle runs from the base point to the right by the width, up by FA and down by FB. A
    // box of 10, 5, 5 at (20, 20) covers (20, 15) to (30, 25). Child rows are not laid out here.
    void Measure(TDibCanvas&) override
    {
        ++Measured;
        FRect = QRectF(QPointF(FBasePoint.x(), FBasePoint.y() - FA), QPointF(FBasePoint.x() + FW, FBasePoint.y() + FB));
    }
    void Paint(TDibCanvas& c) override { c.FillRect(FRect, FColor, 1); }

    // Public so that a test can tell how often a layout reached this box.
    int Measured = 0;

private:
    double FW, FA, FB;
};

// The defaults give a box 14 high, 10 of it above the baseline, for tests in which only the width
// matters.
std::unique_ptr<TBox> Box(double w, double above = 10, double below = 4) { return std::make_unique<TBox>(w, above, below); }

// ---- element base ----

TEST(EquationItemBase, NewElementsHaveNoExtent)
{
    std::unique_ptr<TEquationItem> items[] = {
        std::make_unique<TEQSimpleExpression>(), std::make_unique<TEQSimpleValue>(),
        std::make_unique<TEQSimpleAngle>(), std::make_unique<TEQSimpleSuperscript>(),
        std::make_unique<TEQSimpleSubscript>(), std::make_unique<TEQSymbolChar>(),
        std::make_unique<TEQSpecialArrow>(), std::make_unique<TEQSign>(),
    };
    // The codes run parallel to the items above, so a new element must be added at the same place
    // in both lists.
    const int32_t codes[] = {1, 21, 19, 8, 9, 10, 25, 37};
    for (size_t i = 0; i < std::size(items); ++i) {
        const TEquationItem& e = *items[i];
        EXPECT_EQ(e.ItemStyle(), codes[i]);
        EXPECT_EQ(e.Width(), 0);
        EXPECT_EQ(e.Height(), 0);
        EXPECT_EQ(e.AboveHeight(), 0);
        EXPECT_EQ(e.BelowHeight(), 0);
        EXPECT_EQ(e.FontSize(), 12);
        EXPECT_EQ(e.Spacing(), 8);
        EXPECT_EQ(e.Version(), 0u);
    }
}

TEST(EquationItemBase, SharedMeasures)
{
    // The line width is a twentieth of the font size but at least 1: 24 gives 1.2, while 6 would
    // give 0.3 and is raised to 1. The character space is a ninth of the size, so 12 gives 4/3.
    const struct { float size, line, space; } cases[] = {
        {6, 1, 2.0f / 3}, {12, 1, 4.0f / 3}, {20, 1, 20.0f / 9}, {24, 1.2f, 8.0f / 3},
    };
    for (auto& c : cases) {
        TEQSimpleExpression e;
        e.SetFontSize(c.size);
        EXPECT_FLOAT_EQ(e.DefaultLineWidth(), c.line) << c.size;
        EXPECT_FLOAT_EQ(e.DefaultCharSpace(), c.space) << c.size;
    }
}

TEST(EquationItemBase, AboveAndBelowHeightsAreNeverNegative)
{
    auto c = test::EquationCanvas();
    // With above -3 and below 8 at y 50, the box spans 53 to 58. Its top lies under the base
    // point, so the height above is 0 instead of -3. The third case mirrors this with a bottom at
    // 48.
    const struct { double above, below, expAbove, expBelow; } cases[] = {
        {10, 4, 10, 4}, {-3, 8, 0, 8}, {6, -2, 6, 0},
    };
    for (auto& k : cases) {
        TBox b(5, k.above, k.below);
        b.SetBasePoint(QPointF(0, 50));
        b.Invalidate(*c);
        EXPECT_EQ(b.AboveHeight(), k.expAbove);
        EXPECT_EQ(b.BelowHeight(), k.expBelow);
    }
}

TEST(EquationItemBase, ChildRowsAndTheirIndexes)
{
    TBox b(1, 1, 1, 2);
    EXPECT_EQ(b.Count(), 2);
    EXPECT_EQ(b.GetItem(-1), nullptr);
    EXPECT_EQ(b.GetItem(2), nullptr);
    TEquation* second = b.GetItem(1);
    EXPECT_EQ(b.IndexOf(second), 1);
    EXPECT_EQ(second->ParentObj(), &b);
    // Two rows have the indexes 0 and 1, so 2 and -1 are both out of range and delete nothing.
    b.Delete(2);
    b.Delete(-1);
    EXPECT_EQ(b.Count(), 2);
    // The inserted row pushes the others back by one, so second moves from 1 to 2, and deleting
    // the new row brings it back to 1.
    b.InsertItem(0, std::make_unique<TEquation>());
    EXPECT_EQ(b.IndexOf(second), 2);
    b.Delete(0);
    EXPECT_EQ(b.IndexOf(second), 1);

    TBox leaf(1, 1, 1);
    leaf.AddItem(std::make_unique<TEquation>()); // no child list: nothing
    EXPECT_EQ(leaf.Count(), 0);
    TEquation stray;
    EXPECT_EQ(leaf.IndexOf(&stray), -1);
}

TEST(EquationItemBase, FontSizeTravelsIntoChildRowsOnlyWhenItChanges)
{
    TBox b(1, 1, 1, 1);
    b.GetItem(0)->Add(Box(3));
    // The row is given a size that differs from its element's 12, so the next call shows whether
    // anything was passed down.
    b.GetItem(0)->SetFontSize(5);
    b.SetFontSize(12); // unchanged: the row keeps its own size
    EXPECT_EQ(b.GetItem(0)->FontSize(), 5);
    // A real change goes all the way down, to the row and to the box inside it.
    b.SetFontSize(20);
    EXPECT_EQ(b.GetItem(0)->FontSize(), 20);
    EXPECT_EQ(b.GetItem(0)->GetItem(0)->FontSize(), 20);
}

TEST(EquationItemBase, ColoursSpacingAndPainterReachTheWholeTree)
{
    TEquation eq;
    // The script holds one row with one text run, so inner sits two levels below eq. A value that
    // arrives there has passed through both the script and its row.
    auto* sup = static_cast<TEQSimpleSuperscript*>(eq.Add(test::Script<TEQSimpleSuperscript>(QStringLiteral("2"))));
    TEquationItem* inner = sup->GetItem(0)->GetItem(0);
    eq.SetColor(0x0000FF);
    eq.SetTextColor(0x00FF00);
    eq.UpdateSpacing(3);
    int called = 0;
    // The handler refers to a local counter, so it must not be called once this test has ended.
    eq.SetDrawRegionEvent([&](TEquationItem*, const QRectF&) { ++called; });
    EXPECT_EQ(inner->Color(), 0x0000FFu);
    EXPECT_EQ(inner->TextColor(), 0x00FF00u);
    EXPECT_EQ(inner->Spacing(), 3);
    // The inner run is empty now: drawing it calls the painter.
    inner->SetExpression(QString());
    auto c = test::EquationCanvas();
    test::Layout(eq, *c, QPointF(10, 40), 12, 3);
    eq.Draw(c.get());
    EXPECT_EQ(called, 1);
}

TEST(EquationItemBase, ColoursOfAReadRow)
{
    // The elements hold the colours read with them while the row holds 0.
    TEquation src;
    src.Add(test::Text(QStringLiteral("a"), 7, 7));
    src.Add(test::Text(QStringLiteral("b"), 0, 0));
    TEquation eq;
    ASSERT_TRUE(test::ReadStream(eq, test::StreamForm(src)));
    // Setting the colour that the row already holds is no change and leaves the elements alone.
    // The 9 below is a change and replaces both the 7 and the 0.
    eq.SetColor(0);
    EXPECT_EQ(eq.GetItem(0)->Color(), 7u);
    eq.SetColor(9);
    EXPECT_EQ(eq.GetItem(0)->Color(), 9u);
    EXPECT_EQ(eq.GetItem(1)->Color(), 9u);
}

TEST(EquationItemBase, PtInRegionIncludesOnlyTheLeftAndTopEdges)
{
    auto c = test::EquationCanvas();
    TBox b(10, 5, 5);
    b.SetBasePoint(QPointF(20, 20));
    b.Invalidate(*c); // rectangle (20, 15) - (30, 25)
    // The two points with an x of 30 or a y of 25 lie exactly on the right and bottom edges and
    // are outside, so neighbouring boxes never both claim a point on their shared edge.
    const struct { double x, y; bool in; } cases[] = {
        {20, 15, true}, {29.9, 24.9, true}, {30, 20, false}, {25, 25, false}, {19.9, 20, false}, {25, 14.9, false},
    };
    for (auto& k : cases) EXPECT_EQ(b.PtInRegion(QPointF(k.x, k.y)), k.in) << k.x << "," << k.y;
}

// ---- rows ----

TEST(EquationRow, EmptyRowTakesASmallBoxOfTheFontsHeight)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    test::Layout(eq, *c, QPointF(10, 30));
    // The metrics are read after the layout, with the font that it left on the canvas. The base
    // point lies on the baseline, so the box starts bl above y 30 and ends th - bl below it.
    const float bl = c->BaselineLocal(), th = c->TextHeight();
    EXPECT_EQ(eq.Region(), QRectF(10, 30 - bl, 16, th));
    EXPECT_FLOAT_EQ(eq.Width(), 16);
    EXPECT_FLOAT_EQ(eq.Height(), th);
    EXPECT_FLOAT_EQ(eq.AboveHeight(), bl);
    EXPECT_FLOAT_EQ(eq.BelowHeight(), th - bl);
    // The row reports the canvas's Baseline(), not the BaselineLocal() value that places the box.
    EXPECT_EQ(eq.Baseline(), float(c->Baseline()));
    EXPECT_EQ(eq.BoundsRect(), eq.Region());
    // A bounds rectangle without height counts as not set, even though this one has a width.
    eq.SetBoundsRect(QRectF(0, 0, 50, 0)); // no height: still the region
    EXPECT_EQ(eq.BoundsRect(), eq.Region());
    eq.SetBoundsRect(QRectF(0, 0, 50, 5));
    EXPECT_EQ(eq.BoundsRect(), QRectF(0, 0, 50, 5));
}

TEST(EquationRow, ElementsArePlacedEndToEndOnOneBaseline)
{
    auto c = test::EquationCanvas();
    // The row is as high as its highest part above the baseline plus its deepest part below it,
    // which may come from different boxes. In the second case that is 20 from the middle box and 9
    // from the last, so 29 in all.
    const struct {
        std::vector<std::tuple<double, double, double>> boxes; // width, above, below
        std::vector<double> lefts;
        QRectF region;
    } cases[] = {
        {{{20, 10, 4}, {30, 10, 4}}, {0, 20}, QRectF(0, -10, 50, 14)},
        {{{5, 2, 2}, {5, 20, 1}, {5, 1, 9}}, {0, 5, 10}, QRectF(0, -20, 15, 29)},
        {{{7, 3, 3}}, {0}, QRectF(0, -3, 7, 6)},
    };
    for (auto& k : cases) {
        TEquation eq;
        for (auto [w, a, b] : k.boxes) eq.Add(Box(w, a, b));
        test::Layout(eq, *c, QPointF(0, 0));
        for (size_t i = 0; i < k.lefts.size(); ++i) {
            // The base points share one y and only x advances, by the width of the box before.
            EXPECT_EQ(eq.GetItem(int(i))->BasePoint(), QPointF(k.lefts[i], 0));
            EXPECT_EQ(eq.GetItem(int(i))->Rect().left(), k.lefts[i]);
        }
        EXPECT_EQ(eq.Region(), k.region);
    }
}

TEST(EquationRow, SpacingFirstOpensAGapBeforeAnElement)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    eq.Add(Box(10));
    // The first box ends at 110, and the gap of 4 puts the second at 114 to 124. The gap widens
    // the row as well.
    eq.Add(Box(10))->SetSpacingFirst(4);
    test::Layout(eq, *c, QPointF(100, 50));
    EXPECT_EQ(eq.GetItem(1)->Rect().left(), 114);
    EXPECT_EQ(eq.Region().right(), 124);
}

TEST(EquationRow, TextRunsFollowTheirMeasuredWidths)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    eq.Add(test::Text(QStringLiteral("ab")));
    eq.Add(test::Text(QStringLiteral("cde")));
    test::Layout(eq, *c, QPointF(0, 20));
    // TextWidth measures with the canvas's current font, so the size has to be the one the runs
    // were laid out with.
    c->SetFontSize(12);
    const float w1 = c->TextWidth(QStringLiteral("ab")), w2 = c->TextWidth(QStringLiteral("cde"));
    EXPECT_FLOAT_EQ(float(eq.GetItem(1)->Rect().left()), w1);
    EXPECT_FLOAT_EQ(float(eq.Region().left()), 0);
    EXPECT_FLOAT_EQ(float(eq.Region().right()), w1 + w2);
}

TEST(EquationRow, AddInsertDeleteAndGetItem)
{
    TEquation eq;
    eq.SetBasePoint(QPointF(5, 7));
    TEquationItem* first = eq.Add(Box(1));
    EXPECT_EQ(first->BasePoint(), QPointF(6, 7)); // until the next layout
    EXPECT_EQ(first->ParentObj(), &eq);
    EXPECT_EQ(eq.Add(nullptr), nullptr);
    EXPECT_EQ(eq.Insert(0, nullptr), nullptr);

    // Two appends and one insertion at the front give the order front, first, atEnd, beyond. An
    // index past the end or below 0 is moved to the nearest end, not refused.
    TEquationItem* atEnd = eq.Insert(1, Box(1));  // index = Count: appended
    TEquationItem* beyond = eq.Insert(9, Box(1)); // beyond: appended
    TEquationItem* front = eq.Insert(-4, Box(1)); // negative: at 0
    EXPECT_EQ(eq.IndexOf(front), 0);
    EXPECT_EQ(eq.IndexOf(first), 1);
    EXPECT_EQ(eq.IndexOf(atEnd), 2);
    EXPECT_EQ(eq.IndexOf(beyond), 3);
    EXPECT_EQ(eq.GetItem(-1), nullptr);
    EXPECT_EQ(eq.GetItem(4), nullptr);
    // Unlike Insert, Delete ignores an index outside 0 to Count - 1; with four elements, 4 is
    // already outside.
    eq.Delete(-1);
    eq.Delete(4);
    EXPECT_EQ(eq.Count(), 4);
    // This removes front, so the pointer to it is not used from here on.
    eq.Delete(0);
    EXPECT_EQ(eq.GetItem(0), first);

    TEquation empty;
    EXPECT_EQ(empty.IndexOf(empty.Insert(-1, Box(1))), 0); // an empty row appends
}

// ---- scripts ----

TEST(EquationScripts, ScriptRowsAreTwoThirdsTheSizeAtAShiftedBaseline)
{
    auto c = test::EquationCanvas();
    for (bool super : {true, false}) {
        TEquation eq;
        TEquationItem* s = super ? static_cast<TEquationItem*>(eq.Add(test::Script<TEQSimpleSuperscript>(QStringLiteral("2"))))
                                 : eq.Add(test::Script<TEQSimpleSubscript>(QStringLiteral("2")));
        test::Layout(eq, *c, QPointF(10, 50));
        // The shift is a share of the outer font's baseline, so it must be taken at 12 points. A
        // superscript rises by half of it and a subscript sinks by a third.
        c->SetFontSize(12);
        const double bl = c->BaselineLocal();
        TEquation* row = s->GetItem(0);
        // Two thirds of 12 is 8, for the row and for the run in it.
        EXPECT_EQ(row->FontSize(), 8);
        EXPECT_EQ(row->GetItem(0)->FontSize(), 8);
        EXPECT_DOUBLE_EQ(row->BasePoint().y(), super ? 50 - bl / 2 : 50 + bl / 3);
        EXPECT_EQ(s->Rect(), row->Region());
        // The script's width is measured at its own size, so the canvas switches from 12 to 8
        // points first.
        c->SetFontSize(8);
        EXPECT_FLOAT_EQ(float(s->Width()), c->TextWidth(QStringLiteral("2")));
    }
}

TEST(EquationScripts, EmptyScriptRowStillMeasures)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    eq.Add(std::make_unique<TEQSimpleSuperscript>());
    test::Layout(eq, *c, QPointF(0, 40));
    c->SetFontSize(12);
    const double bl = c->BaselineLocal();
    const QRectF r = eq.GetItem(0)->Rect();
    EXPECT_EQ(r.width(), 16);
    // Half of bl raises the script's base point, and the empty row then reaches a whole bl above
    // that. Both use the 12 point metrics, although the font size of a script row is 8.
    EXPECT_DOUBLE_EQ(r.top(), 40 - bl / 2 - bl);
    EXPECT_FLOAT_EQ(float(r.height()), c->TextHeight());
}

TEST(EquationScripts, FontSizeReachesTheScriptRowAtTheNextMeasure)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    auto* s = eq.Add(test::Script<TEQSimpleSuperscript>(QStringLiteral("2")));
    test::Layout(eq, *c, QPointF(0, 40));
    // The setter alone leaves the row at 8. Only the measure that follows sets it to two thirds of
    // 18, which is 12.
    s->SetFontSize(18);
    EXPECT_EQ(s->GetItem(0)->FontSize(), 8);
    s->Invalidate(*c);
    EXPECT_EQ(s->GetItem(0)->FontSize(), 12);
}

TEST(EquationScripts, ASuperscriptIgnoresTheHeightOfWhatPrecedesIt)
{
    auto c = test::EquationCanvas();
    TEquation afterTall, afterLetter;
    // This box rises 60 above the baseline, far more than a letter. Both scripts still start at
    // the same height, because the shift depends on the font and not on the neighbour.
    afterTall.Add(Box(10, 60, 30));
    afterTall.Add(test::Script<TEQSimpleSuperscript>(QStringLiteral("2")));
    afterLetter.Add(test::Text(QStringLiteral("x")));
    afterLetter.Add(test::Script<TEQSimpleSuperscript>(QStringLiteral("2")));
    test::Layout(afterTall, *c, QPointF(0, 80));
    test::Layout(afterLetter, *c, QPointF(0, 80));
    EXPECT_EQ(afterTall.GetItem(1)->Rect().top(), afterLetter.GetItem(1)->Rect().top());
    EXPECT_EQ(afterTall.GetItem(1)->Rect().height(), afterLetter.GetItem(1)->Rect().height());
}

TEST(EquationScripts, NestedScriptsLayTheirInnerRowsOutOncePerLayout)
{
    // Twelve scripts each holding the next, a box at the bottom: one layout of the whole row
    // measures the box once, however deep it sits.
    auto c = test::EquationCanvas();
    TEquation eq;
    TEquation* row = &eq;
    for (int i = 0; i < 12; ++i) {
        // Both branches of the conditional need one type, so the first is wrapped as a pointer to
        // the base class and the second converts to it. Even steps add a superscript, odd ones a
        // subscript.
        auto* s = static_cast<TEQSimpleScript*>(row->Add(i % 2 ? std::unique_ptr<TEquationItem>(std::make_unique<TEQSimpleSubscript>())
                                                              : std::make_unique<TEQSimpleSuperscript>()));
        row = s->GetItem(0);
    }
    auto* box = static_cast<TBox*>(row->Add(Box(5)));
    test::Layout(eq, *c, QPointF(0, 80));
    // If each script laid its row out twice, the box would be measured 2 to the 12th, or 4096,
    // times.
    EXPECT_EQ(box->Measured, 1);
    // Each level multiplies the size by 2/3, so after twelve levels 12 points have shrunk to about
    // 0.09.
    EXPECT_FLOAT_EQ(box->FontSize(), 12 * std::pow(2.0f / 3, 12));
    eq.Invalidate(c.get());
    EXPECT_EQ(box->Measured, 2);
}

// ---- text runs ----

TEST(EquationTextRuns, WidthsOfPlainValueAndAngleRuns)
{
    auto c = test::EquationCanvas();
    // The metrics are taken once, before the loop, because the layouts in it may change the
    // canvas's font.
    c->SetFontSize(12);
    const float bl = c->BaselineLocal(), th = c->TextHeight();
    const float wAB = c->TextWidth(QStringLiteral("AB"));
    struct TCase {
        const char* name;
        std::unique_ptr<TEquationItem> item;
        QString text;
        float width;
    };
    // Spaces alone count as an empty run and get the same width of 16. The angle run is wider than
    // its text by 8, the initial spacing.
    TCase cases[] = {
        {"empty", std::make_unique<TEQSimpleExpression>(), QString(), 16},
        {"spaces only", std::make_unique<TEQSimpleExpression>(), QStringLiteral("  "), 16},
        {"plain", std::make_unique<TEQSimpleExpression>(), QStringLiteral("AB"), wAB},
        {"value", std::make_unique<TEQSimpleValue>(), QStringLiteral("AB"), wAB},
        {"angle", std::make_unique<TEQSimpleAngle>(), QStringLiteral("AB"), wAB + 8},
    };
    for (TCase& k : cases) {
        SCOPED_TRACE(k.name);
        k.item->SetExpression(k.text);
        EXPECT_EQ(k.item->Expression(), k.text);
        TEquation eq;
        // The element moves into the row here and leaves k.item null, so the checks below go
        // through e.
        TEquationItem* e = eq.Add(std::move(k.item));
        test::Layout(eq, *c, QPointF(5, 30));
        EXPECT_FLOAT_EQ(e->Width(), k.width);
        EXPECT_FLOAT_EQ(float(e->Rect().bottom()), 30 - bl + th);
        if (e->ItemStyle() == eqSimpleAngle) EXPECT_LT(e->Rect().top(), 30 - bl); // raised over the mark
        else EXPECT_FLOAT_EQ(float(e->Rect().top()), 30 - bl);
    }
}

// ---- symbols ----

TEST(EquationSymbols, CharacterCodesPickGlyphs)
{
    // A glyph of 0 means that the code has none, and then no symbol is built. Codes 97 and 122
    // both map to a glyph 57 below the code.
    const struct { int code, glyph; } cases[] = {
        {32, 0}, {65, 0}, {97, 40}, {122, 65}, {34, 115}, {61, 125}, {137, 130}, {174, 21}, {223, 104}, {255, 0},
    };
    for (auto& k : cases) {
        TEQSymbolChar s;
        s.SetCharCode(uint8_t(k.code));
        EXPECT_EQ(s.CharID(), k.glyph) << k.code;
        EXPECT_EQ(s.Symbol() != nullptr, k.glyph > 0) << k.code; // built at once
    }
}

TEST(EquationSymbols, StylesPickArrowsAndSigns)
{
    // Arrow styles past 5 fall back to the glyph of style 0, 95. Sign styles past 8 fall back to
    // 79, which is also the glyph of sign style 4.
    const struct { int style, arrow, sign; } cases[] = {
        {0, 95, 131}, {1, 96, 132}, {2, 97, 133}, {3, 98, 78}, {4, 99, 79}, {5, 100, 80},
        {6, 95, 81}, {7, 95, 82}, {8, 95, 83}, {9, 95, 79}, {255, 95, 79},
    };
    for (auto& k : cases) {
        TEQSpecialArrow a;
        a.SetStyle(uint8_t(k.style));
        TEQSign s;
        s.SetStyle(uint8_t(k.style));
        EXPECT_EQ(a.CharID(), k.arrow) << k.style;
        EXPECT_EQ(s.CharID(), k.sign) << k.style;
        EXPECT_NE(s.Symbol(), nullptr);
    }
}

TEST(EquationSymbols, StyleReadFromAFormPicksTheGlyph)
{
    TEquation eq;
    int index = 0;
    // The text holds two signs, with the styles 4 and 12. The first picks 79 from the table and
    // the second gets it as the fallback, so the reader must apply the same rule as SetStyle.
    ASSERT_TRUE(eq.ImportFrom(QStringLiteral("0012" "00237" "0010" "0010" "0014" "00237" "0010" "0010" "00212"), index));
    EXPECT_EQ(static_cast<TEQSign*>(eq.GetItem(0))->CharID(), 79);
    EXPECT_EQ(static_cast<TEQSign*>(eq.GetItem(1))->CharID(), 79);
}

TEST(EquationSymbols, ACodeWithoutGlyphMeasuresOneLineAndASpacing)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    TEquationItem* s = eq.Add(std::make_unique<TEQSymbolChar>());
    int called = 0;
    // Adding the comparison counts only calls made for s; a call for another element would add 0.
    eq.SetDrawRegionEvent([&](TEquationItem* sender, const QRectF&) { called += sender == s; });
    test::Layout(eq, *c, QPointF(4, 30));
    c->SetFontSize(12);
    EXPECT_EQ(s->Rect(), QRectF(4, 30 - c->BaselineLocal(), 8, c->TextHeight()));
    eq.Draw(c.get());
    EXPECT_EQ(called, 1);
}

TEST(EquationSymbols, GlyphSitsOnTheBaselineAndFollowsTheScale)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    auto* s = static_cast<TEQSymbolChar*>(eq.Add(test::Symbol(97)));
    test::Layout(eq, *c, QPointF(10, 40));
    ASSERT_NE(s->Symbol(), nullptr);
    // The glyph is built in device pixels, so its size is the font size times the scale. Its
    // baseline and height are divided by the scale to give the logical rectangle.
    EXPECT_EQ(s->Symbol()->Size(), 24); // 12 points at scale 2
    EXPECT_EQ(s->Symbol()->BoundRect().left(), 0);
    EXPECT_DOUBLE_EQ(s->Rect().top(), 40 - s->Symbol()->Baseline() / 2);
    EXPECT_DOUBLE_EQ(s->Rect().height(), s->Symbol()->Height() / 2);
    // The extra 8 is the element's spacing.
    EXPECT_FLOAT_EQ(s->Width(), s->SymbolWidth() + 8);

    // Changing the scale takes effect at the next layout, which brings the glyph to 12 times 3, or
    // 36. The checks fetch Symbol() again, since a pointer from before the layout might no longer
    // be valid.
    c->SetScaleFactor(3);
    eq.Invalidate(c.get());
    EXPECT_EQ(s->Symbol()->Size(), 36);
    EXPECT_DOUBLE_EQ(s->Rect().height(), s->Symbol()->Height() / 3);
}

TEST(EquationSymbols, WithoutTheDatabaseEveryGlyphIsTheFallbackDot)
{
    // The dot has fewer outline points than the angle mark moves: the mark is placed unstretched.
    struct TNoDatabase {
        // The path is set before any symbol is created and put back by the destructor. That also
        // happens when a failed ASSERT leaves the test early, so later tests find the usual path.
        TNoDatabase() { SetSymbolsFilePath(QStringLiteral("/nonexistent/Symbols.oda")); }
        ~TNoDatabase() { SetSymbolsFilePath(QString()); }
    } noDatabase;
    auto c = test::EquationCanvas();
    TEquation eq;
    auto* s = static_cast<TEQSymbolChar*>(eq.Add(test::Symbol(97)));
    auto angle = std::make_unique<TEQSimpleAngle>();
    angle->SetExpression(QStringLiteral("ABC"));
    TEquationItem* a = eq.Add(std::move(angle));
    test::Layout(eq, *c, QPointF(10, 60));
    ASSERT_NE(s->Symbol(), nullptr);
    // The fallback height is scaled for 24, which is 12 points at scale 2.
    EXPECT_FLOAT_EQ(s->Symbol()->Height(), SymbolFallbackHeight * TSymbolObject::SymbolScale(24));
    EXPECT_GT(s->SymbolWidth(), 0);
    c->SetFontSize(12);
    EXPECT_FLOAT_EQ(a->Width(), c->TextWidth(QStringLiteral("ABC")) + 8);
    c->BeginScene();
    // Nothing is checked after the drawing: the test only needs it to get through with the short
    // outline.
    eq.Draw(c.get());
    c->EndScene();
}

TEST(EquationSymbols, OwnFieldsAddToTheBaseSize)
{
    TBox base(1, 1, 1);
    // A box without rows adds nothing to the size, so it stands for the bare base element.
    EXPECT_EQ(TEQSymbolChar().GetObjectSize(), base.GetObjectSize() + 6);
    EXPECT_EQ(TEQSpecialArrow().GetObjectSize(), base.GetObjectSize() + 1);
    EXPECT_EQ(TEQSign().GetObjectSize(), base.GetObjectSize() + 1);
}

// ---- hit test ----

TEST(EquationHitTest, OnlyPlainTextRunsAnswer)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    TEquationItem* plain = eq.Add(test::Text(QStringLiteral("ab")));
    auto value = std::make_unique<TEQSimpleValue>();
    value->SetExpression(QStringLiteral("cd"));
    TEquationItem* v = eq.Add(std::move(value));
    TEquationItem* sup = eq.Add(test::Script<TEQSimpleSuperscript>(QStringLiteral("e")));
    TEquationItem* inner = sup->GetItem(0)->GetItem(0);
    // The box is tall and has a child row but no text, so a point at its centre is inside an
    // element without being inside a run.
    TEquationItem* box = eq.Add(std::make_unique<TBox>(20, 30, 30, 1));
    test::Layout(eq, *c, QPointF(0, 50));

    EXPECT_EQ(eq.PtInExpression(plain->Rect().center()), plain);
    EXPECT_EQ(eq.PtInExpression(v->Rect().center()), nullptr);
    // The search goes down through the script into its row and returns the run itself, not the
    // script around it.
    EXPECT_EQ(eq.PtInExpression(inner->Rect().center()), inner);
    EXPECT_EQ(eq.PtInExpression(box->Rect().center()), nullptr); // inside, but in no text run
    EXPECT_EQ(eq.PtInExpression(QPointF(-5, 50)), nullptr);
}

// ---- pixels ----

int InkIn(const QImage& img, QRectF logical, float scale, QRgb colour)
{
    // The rectangle is scaled to device pixels, widened to whole ones and cut to the picture. An
    // area outside the picture leaves an empty rectangle, so the loops don't run and the result is
    // 0.
    const QRect r = QRectF(logical.topLeft() * scale, logical.bottomRight() * scale).toAlignedRect() & img.rect();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            // Only nearly opaque pixels of exactly this colour count, so blended edge pixels are
            // left out. The alpha of the colour passed in is masked off and has no effect.
            if (qAlpha(p) > 200 && (p & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
        }
    return n;
}

// The row drawn on a cleared canvas, as a picture.
QImage Render(TEquation& eq, TDibCanvas& c)
{
    c.Clear();
    c.BeginScene();
    eq.Draw(&c);
    c.EndScene();
    // The copy is needed because the canvas is cleared and drawn on again by the next call, while
    // tests keep earlier pictures to compare.
    return c.Bitmap()->copy();
}

TEST(EquationPixels, ADrawnRowInksEachElementInItsColour)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    // Element colours keep red in the lowest byte, while QRgb keeps it in the third. The red
    // 0x0000FF set here is therefore looked for as 0xFFFF0000 below, and blue and yellow swap
    // likewise.
    eq.Add(test::Text(QStringLiteral("x"), 0, 0x0000FF));                // red text
    TEquationItem* sup = eq.Add(test::Script<TEQSimpleSuperscript>(QStringLiteral("2")));
    sup->SetTextColor(0x00FF00);                                           // green script
    auto value = std::make_unique<TEQSimpleValue>();
    // Two spaces give the run a width but no ink of its own, so any blue pixel in its box belongs
    // to the bar.
    value->SetExpression(QStringLiteral("  "));                           // a bar alone
    value->SetColor(0xFF0000);                                             // blue bar
    TEquationItem* bar = eq.Add(std::move(value));
    TEquationItem* sym = eq.Add(test::Symbol(97));
    sym->SetColor(0x00FFFF);                                               // yellow glyph
    test::Layout(eq, *c, QPointF(10, 40));
    const QImage img = Render(eq, *c);
    const float s = c->ScaleFactor();

    EXPECT_GT(InkIn(img, eq.GetItem(0)->Rect(), s, 0xFFFF0000), 5);
    EXPECT_GT(InkIn(img, sup->Rect(), s, 0xFF00FF00), 5);
    EXPECT_EQ(InkIn(img, eq.GetItem(0)->Rect(), s, 0xFF00FF00), 0); // the script stays in its box
    // The bar lies on the top edge of the value's box.
    const QRectF barRect = bar->Rect();
    // The strip reaches one unit to each side of the box's top edge. The next check covers the
    // rest of the box and expects no blue there.
    EXPECT_GT(InkIn(img, QRectF(barRect.left(), barRect.top() - 1, barRect.width(), 2), s, 0xFF0000FF), 10);
    EXPECT_EQ(InkIn(img, QRectF(barRect.left(), barRect.top() + 2, barRect.width(), barRect.height() - 2), s,
                    0xFF0000FF), 0);
    EXPECT_GT(InkIn(img, sym->Rect(), s, 0xFFFFFF00), 10);
    // Nothing lands left of the row.
    EXPECT_EQ(InkIn(img, QRectF(0, 0, 9, 100), s, 0xFFFF0000), 0);
}

TEST(EquationPixels, AnAngleRunDrawsItsMarkInsideItsRaisedBox)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    auto angle = std::make_unique<TEQSimpleAngle>();
    angle->SetExpression(QStringLiteral("AB"));
    angle->SetColor(0xFF0000); // blue mark, black text
    TEquationItem* a = eq.Add(std::move(angle));
    test::Layout(eq, *c, QPointF(20, 50));
    const QImage img = Render(eq, *c);
    const float s = c->ScaleFactor();
    const QRectF box = a->Rect();
    const int inside = InkIn(img, box, s, 0xFF0000FF);
    EXPECT_GT(inside, 10);
    // The 200 x 100 area includes the box, so equal counts mean that all the blue lies inside it.
    EXPECT_EQ(InkIn(img, QRectF(0, 0, 200, 100), s, 0xFF0000FF), inside); // none outside the box
    EXPECT_GT(InkIn(img, box, s, 0xFF000000), 10);                         // and the text itself
}

TEST(EquationPixels, ValueStyleDoesNotChangeTheBar)
{
    auto c = test::EquationCanvas();
    QImage shots[2];
    // The two rows differ in nothing but the style, 1 and then 3, and each is laid out afresh at
    // the same point.
    for (int i = 0; i < 2; ++i) {
        TEquation eq;
        auto value = std::make_unique<TEQSimpleValue>();
        value->SetExpression(QStringLiteral("v"));
        value->SetStyle(i == 0 ? 1 : 3);
        eq.Add(std::move(value));
        test::Layout(eq, *c, QPointF(10, 40));
        shots[i] = Render(eq, *c);
    }
    EXPECT_EQ(shots[0], shots[1]);
}

} // namespace
