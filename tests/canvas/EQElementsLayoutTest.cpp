// Layout of the fraction, decoration, root, operator, fence and min/max elements on a canvas:
// geometry tables over rows of several sizes, the reshaped glyphs, the fallback glyph of a
// missing symbol database, and pixel probes of drawn elements.
#include "EquationTestUtil.h"

#include "canvas/EQCommons.h"
#include "canvas/EQDecorated.h"
#include "canvas/EQFence.h"
#include "canvas/EQFraction.h"
#include "canvas/EQMinMax.h"
#include "canvas/EQOperator.h"
#include "canvas/EQRoot.h"
#include "canvas/KQZGraphs.h"
#include "canvas/Symbols.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

using namespace pimoli;

namespace {

using test::InkIn;
using test::Render;

// The row takes ownership; the returned pointer only borrows the element and is good as long as
// the row keeps it. The static_cast relies on Add handing back the very object it was given, so
// tests can go on to call methods of the concrete type.
template <class T> T* Put(TEquation& row, std::unique_ptr<T> e) { return static_cast<T*>(row.Add(std::move(e))); }

// Row contents of several heights: nothing, one letter, letters, a fraction (taller), a fraction
// of fractions (taller still).
std::unique_ptr<TEquationItem> Content(int kind)
{
    // The kinds are ordered by height, and SignCoversTheRadicandOfAnyHeight depends on that: from
    // kind 3 on, it expects a taller sign than for the kind before. A taller or lower kind has to
    // be put in at its place in the order.
    switch (kind) {
    case 1: return test::Text(QStringLiteral("x"));
    case 2: return test::Text(QStringLiteral("abcd"));
    case 3: return std::make_unique<TEQFraction>(test::Text(QStringLiteral("1")), test::Text(QStringLiteral("2")));
    case 4:
        return std::make_unique<TEQFraction>(
            std::make_unique<TEQFraction>(test::Text(QStringLiteral("a")), test::Text(QStringLiteral("b"))),
            std::make_unique<TEQFraction>(test::Text(QStringLiteral("c")), test::Text(QStringLiteral("d"))));
    default: return nullptr;
    }
}
// Kinds 0 to 4, where 0 is the null result of the default branch. A new case in Content is reached
// by the loops only when this number is raised with it.
constexpr int ContentKinds = 5;

// A null Content leaves the row as it was, so kind 0 tests an empty row, which still takes up its
// placeholder width in a layout.
void Fill(TEquation* row, int kind)
{
    if (auto e = Content(kind)) row->Add(std::move(e));
}

// The axis lies a third of the local baseline height above y, the base point's y. The canvas is
// left at the given font size, so a caller that measures text afterwards gets that size and not
// the one set before.
double AxisAt(TDibCanvas& c, double y, float size = 12)
{
    c.SetFontSize(size);
    return y - c.BaselineLocal() / 3;
}

// Paths in device pixels compared with logical rectangles times the scale.
void ExpectNear(double actual, double expected, const char* what) { EXPECT_NEAR(actual, expected, 0.01) << what; }

// Points the symbol path at a file that does not exist for as long as the object lives. The path
// is shared by the whole process, so the destructor resets it, also when an ASSERT leaves the test
// early. Declared first in a test, the object is destroyed after the canvas and the equation.
struct TNoDatabase {
    TNoDatabase() { SetSymbolsFilePath(QStringLiteral("/nonexistent/Symbols.oda")); }
    ~TNoDatabase() { SetSymbolsFilePath(QString()); }
};

// ---- fractions ----

TEST(EquationFractions, BarSpansTheWiderRowOnTheAxis)
{
    auto c = test::EquationCanvas();
    for (int n = 0; n < ContentKinds; ++n)
        for (int d = 0; d < ContentKinds; ++d) {
            // With 5 kinds for each row there are 25 pairs, among them both rows empty and either
            // row the wider; the trace tells which pair failed.
            SCOPED_TRACE(testing::Message() << "numerator " << n << ", denominator " << d);
            TEquation eq;
            auto* f = Put(eq, std::make_unique<TEQFraction>());
            Fill(f->GetItem(0), n);
            Fill(f->GetItem(1), d);
            test::Layout(eq, *c, QPointF(10, 80));
            const TEquation* num = f->GetItem(0);
            const TEquation* den = f->GetItem(1);
            const double x = f->BasePoint().x();
            // y grows downwards, so the numerator lies at smaller values than the axis a and the
            // denominator at larger ones. m is the bar's length: with rows 30 and 50 wide it is
            // 50, and the element is 58 wide.
            const double a = AxisAt(*c, 80), m = std::max(num->Width(), den->Width());
            const float lw = f->DefaultLineWidth();
            EXPECT_DOUBLE_EQ(f->Rect().left(), x);
            // The last 8 units are spacing after the element, not part of the bar. The same 8
            // comes back in most width checks of this file, and the pixel tests take it off before
            // they look for ink.
            EXPECT_NEAR(f->Rect().right(), x + m + 8, 1e-4);
            // Each row keeps one line width from the axis, so the two rows are two line widths
            // apart, and the rectangle is as high as both rows plus that gap.
            EXPECT_NEAR(num->Region().bottom(), a - lw, 1e-4);
            EXPECT_NEAR(den->Region().top(), a + lw, 1e-4);
            EXPECT_NEAR(f->Rect().top(), a - num->Height() - lw, 1e-4);
            EXPECT_NEAR(f->Rect().bottom(), a + den->Height() + lw, 1e-4);
            // Each row centred over the bar, with bounds as wide as the element.
            EXPECT_NEAR(num->Region().left() + num->Width() / 2, x + m / 2, 1e-4);
            EXPECT_NEAR(den->Region().left() + den->Width() / 2, x + m / 2, 1e-4);
            // Region is the row's own extent, and BoundsRect is stretched to the element: a narrow
            // numerator has its region in the middle, while its bounds begin at the element's left
            // side.
            EXPECT_EQ(num->BoundsRect().left(), f->Rect().left());
            EXPECT_EQ(den->BoundsRect().right(), f->Rect().right());
        }
}

TEST(EquationFractions, EmptyRowsGiveTheBarThePlaceholderWidth)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    auto* f = Put(eq, std::make_unique<TEQFraction>());
    test::Layout(eq, *c, QPointF(0, 50));
    // An empty row counts as 16 units wide, so the bar is 16 and the element 24 with its spacing;
    // without that width the bar of a new fraction would vanish.
    EXPECT_NEAR(f->Width(), 16 + 8, 1e-4);
}

TEST(EquationFractions, MixedNumberPutsTheFractionAfterTheWholeNumber)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    auto* f = Put(eq, std::make_unique<TEQFractionEx>());
    f->AddNumber(test::Text(QStringLiteral("3")));
    f->AddNumerator(test::Text(QStringLiteral("1")));
    f->AddDenomerator(test::Text(QStringLiteral("22")));
    test::Layout(eq, *c, QPointF(10, 80));
    const float b = f->LineWidth(*c);
    EXPECT_FLOAT_EQ(b, 1.2f); // no minimum, times the scale
    // The whole number is row 2, behind the numerator 0 and the denominator 1, although it is
    // added first here and drawn at the left.
    const TEquation* whole = f->GetItem(2);
    const TEquation* num = f->GetItem(0);
    const TEquation* den = f->GetItem(1);
    const double a = AxisAt(*c, 80);
    EXPECT_DOUBLE_EQ(whole->Region().left(), 10);
    // One line width separates the whole number from the bar. The denominator starts exactly there
    // because "22" is wider than "1" and so fills the bar; the numerator is centred and starts
    // further right.
    EXPECT_NEAR(den->Region().left(), 10 + whole->Width() + b, 1e-4);
    EXPECT_NEAR(f->Rect().right(), 10 + whole->Width() + b + den->Width() + 8, 1e-4);
    EXPECT_NEAR(f->Rect().top(), a - num->Height() - b, 1e-4);
    EXPECT_NEAR(num->Region().bottom(), a - b, 1e-4);
}

TEST(EquationFractions, ArrowLengthAndRows)
{
    // At 36 points the head is wider than the empty rows' 16-unit boxes: the arrow takes 32 units.
    for (float size : {12.0f, 36.0f})
        for (bool wide : {false, true}) {
            SCOPED_TRACE(testing::Message() << size << (wide ? " wide" : " empty"));
            auto c = test::EquationCanvas(size);
            TEquation eq;
            auto* ar = Put(eq, std::make_unique<TEQArrow>());
            if (wide) ar->AddNumerator(test::Text(QStringLiteral("reaction at 100 degrees")));
            test::Layout(eq, *c, QPointF(10, 150), size);
            // The arrow is longer than its rows by three head widths, which k holds. The assertion
            // below makes sure that the head has a width at all, since k would otherwise be 0 and
            // the checks would say little.
            const double k = ar->ArrowHeadWidth() * 3;
            ASSERT_GT(ar->ArrowHeadWidth(), 0);
            const TEquation* up = ar->GetItem(0);
            // The rows above and below the arrow are set at three quarters of the element's size:
            // 9 for 12 points, 27 for 36.
            EXPECT_FLOAT_EQ(up->FontSize(), size * 3 / 4);
            const double g = std::max(up->Width(), ar->GetItem(1)->Width());
            // The assertions in both branches confirm that the test is in the case it means to
            // check. A head wider than the rows makes the arrow count twice the 16-unit box, 32,
            // in place of g; otherwise the widest row g counts.
            if (!wide && size > 20) {
                ASSERT_GT(ar->ArrowHeadWidth(), g);
                EXPECT_NEAR(ar->Width(), 32 + k + 8, 1e-4);
            } else {
                ASSERT_LE(ar->ArrowHeadWidth(), g);
                EXPECT_NEAR(ar->Width(), g + k + 8, 1e-4);
            }
            if (wide) {
                // The lower row is empty, so the text above is the widest row, g. The arrow is g +
                // k long, which leaves k / 2 free at each end of the text.
                EXPECT_NEAR(up->Region().left(), 10 + k / 2, 1e-4); // centred over the arrow
            }
        }
}

// A brace under "a+b+c" with a label, laid out at (10, 80).
TEQHorzBracket* LaidOutBrace(TEquation& eq, TDibCanvas& c, int style, const QString& label)
{
    // Row 0 is the expression and row 1 the label. The style is set before the layout because the
    // rectangles depend on it. The returned pointer belongs to eq and must not be used after eq is
    // gone.
    auto* hb = Put(eq, std::make_unique<TEQHorzBracket>());
    hb->AddNumerator(test::Text(QStringLiteral("a+b+c")));
    hb->AddDenomerator(test::Text(label));
    hb->SetTextStyle(style);
    test::Layout(eq, c, QPointF(10, 80));
    return hb;
}

TEST(EquationFractions, HorizontalBraceByTextStyle)
{
    auto c = test::EquationCanvas();
    for (int style = 0; style < 4; ++style) {
        SCOPED_TRACE(style);
        TEquation eq;
        auto* hb = LaidOutBrace(eq, *c, style, QStringLiteral("n"));
        // The brace is as wide as the wider of the two rows in all four styles, even where the
        // element's rectangle leaves a row out. The label is set at 8 points, two thirds of 12.
        const QRectF br = hb->RectBracket();
        const TEquation* expr = hb->GetItem(0);
        const TEquation* label = hb->GetItem(1);
        EXPECT_GT(hb->BracketHeight(), 0);
        EXPECT_NEAR(br.height(), hb->BracketHeight(), 1e-4);
        EXPECT_NEAR(br.width(), std::max(expr->Width(), label->Width()), 1e-4);
        EXPECT_FLOAT_EQ(label->FontSize(), 8);
        switch (style) {
        case 0:
            EXPECT_NEAR(br.center().y(), 80, 1e-4); // centred on the baseline
            EXPECT_NEAR(hb->Rect().bottom(), br.bottom(), 1e-4);
            break;
        case 1:
            EXPECT_NEAR(br.top(), expr->Region().bottom(), 1e-4);
            EXPECT_NEAR(hb->Rect().bottom(), br.bottom(), 1e-4); // ends at the brace though a label exists
            break;
        default:
            EXPECT_NEAR(hb->Rect().bottom(), label->Region().bottom(), 1e-4);
            break;
        }
        // Which parts bound the right side depends on the style: the brace for 0, the label for 2,
        // and for 1 and 3 whichever row reaches further. The 8 units of spacing follow in each
        // case.
        EXPECT_NEAR(hb->Rect().right(), (style == 0 ? br.right() : style == 2 ? label->Region().right()
                                                                  : std::max(expr->Region().right(), label->Region().right())) + 8,
                    1e-4);
    }
}

TEST(EquationFractions, HorizontalBraceOfAStoredStyleOutsideTheFourIsLaidOutOnce)
{
    // A stored style above 3 draws both rows and the brace, one below 0 the brace alone: the
    // rectangle covers what is drawn, from the base point, the same at every layout.
    auto c = test::EquationCanvas();
    // One step outside the range on both sides, and the two ends of a 32-bit int. The lowest is
    // written as -0x7FFFFFFF - 1 because its positive counterpart does not fit in an int.
    for (int style : {4, 0x7FFFFFFF, -1, -0x7FFFFFFF - 1}) {
        SCOPED_TRACE(style);
        TEquation eq;
        // Ten letters make the label wider than "a+b+c", so the right side is settled by the label
        // when the rows count, and by a brace of the label's width when only the brace does.
        auto* hb = LaidOutBrace(eq, *c, style, QStringLiteral("nnnnnnnnnn"));
        const QRectF first = hb->Rect();
        const TEquation* expr = hb->GetItem(0);
        const TEquation* label = hb->GetItem(1);
        const QRectF br = hb->RectBracket();
        EXPECT_DOUBLE_EQ(first.left(), 10);
        if (style > 0) {
            EXPECT_NEAR(first.top(), expr->Region().top(), 1e-4);
            EXPECT_NEAR(first.bottom(), label->Region().bottom(), 1e-4);
            EXPECT_NEAR(first.right(), label->Region().right() + 8, 1e-4);
        } else {
            EXPECT_NEAR(first.top(), br.top(), 1e-4);
            EXPECT_NEAR(first.bottom(), br.bottom(), 1e-4);
            EXPECT_NEAR(first.right(), br.right() + 8, 1e-4);
        }
        // The same layout again has to give exactly the same rectangle; one that was united with
        // its earlier value, or shifted from it, would differ here. The layout at (40, 100) then
        // moves it by 30 and 20 and must leave its size alone.
        test::Layout(eq, *c, QPointF(10, 80));
        EXPECT_EQ(hb->Rect(), first);
        test::Layout(eq, *c, QPointF(40, 100));
        EXPECT_NEAR(hb->Rect().left(), first.left() + 30, 1e-4);
        EXPECT_NEAR(hb->Rect().top(), first.top() + 20, 1e-4);
        EXPECT_NEAR(hb->Rect().width(), first.width(), 1e-4);
        EXPECT_NEAR(hb->Rect().height(), first.height(), 1e-4);
    }
}

// ---- decorations ----

TEST(EquationDecorations, FrameAroundARowAndSquare)
{
    auto c = test::EquationCanvas();
    c->SetFontSize(12);
    // The frame keeps the width of a space, at 12 points, as its margin on all four sides, so w
    // and h below are the row plus two margins.
    const double s = c->TextWidth(QStringLiteral(" "));
    for (int style : {0, 1}) {
        TEquation eq;
        auto* r = Put(eq, std::make_unique<TEQSimpleRect>());
        r->Add(test::Text(QStringLiteral("wide text")));
        r->SetStyle(style);
        test::Layout(eq, *c, QPointF(10, 80));
        const QRectF row = r->GetItem(0)->Region();
        const double w = row.width() + 2 * s, h = row.height() + 2 * s;
        if (style == 0) {
            // The two sides are rounded one by one, and the width is the difference of the
            // results. Sides at 9.6 and 40.4 become 10 and 40, a width of 30, whereas rounding the
            // width of 30.8 itself would give 31.
            EXPECT_DOUBLE_EQ(r->Rect().width(), std::round(row.right() + s) - std::round(row.left() - s) + 8);
            EXPECT_DOUBLE_EQ(r->Rect().top(), std::round(row.top() - s));
        } else {
            // The square takes the longer of the two sides. Rounding both edges can change a
            // length by up to one unit, hence the tolerance of 1.01.
            const double q = std::max(w, h);
            EXPECT_NEAR(r->Rect().width() - 8, q, 1.01);
            EXPECT_NEAR(r->Rect().height(), q, 1.01);
        }
        EXPECT_DOUBLE_EQ(r->Rect().left(), std::round(r->Rect().left())); // whole units
    }
}

TEST(EquationDecorations, VectorIsAtLeastAsWideAsAnM)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    auto* v = Put(eq, std::make_unique<TEQSimpleVectorEx>());
    v->Add(test::Text(QStringLiteral("i")));
    test::Layout(eq, *c, QPointF(10, 80));
    // TextWidth measures at the canvas's current font size, so the size is set again after the
    // layout before the "m" is measured. An "i" is narrower, which makes the minimum width decide
    // here.
    c->SetFontSize(12);
    EXPECT_NEAR(v->Width(), c->TextWidth(QStringLiteral("m")) + 8, 1e-4);
    EXPECT_LT(v->Rect().top(), v->GetItem(0)->Region().top()); // room for the arrow
}

TEST(EquationDecorations, BarsStyleBelowOneMeasuresAndSavesAsOne)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    auto* v = Put(eq, std::make_unique<TEQSimpleValueEx>());
    v->Add(test::Text(QStringLiteral("x")));
    v->SetStyle(0);
    test::Layout(eq, *c, QPointF(10, 80));
    // The layout itself corrects the stored style: it was set to 0 and reads 1 afterwards, so
    // whatever uses Style() later sees the number of bars that was measured.
    EXPECT_EQ(v->Style(), 1);
    // More bars reach higher.
    TEquation eq2;
    auto* v2 = Put(eq2, std::make_unique<TEQSimpleValueEx>());
    v2->Add(test::Text(QStringLiteral("x")));
    v2->SetStyle(3);
    test::Layout(eq2, *c, QPointF(10, 80));
    // A smaller y is higher up: three bars need more room over the same "x" than the one bar of
    // the first element.
    EXPECT_LT(v2->Rect().top(), v->Rect().top());
}

TEST(EquationDecorations, BarsSuperscriptRisesTwoCharSpacesPerBar)
{
    // A style below 1 is one bar from the first layout on: the superscript is not placed for no
    // bars first and raised at the next layout.
    auto c = test::EquationCanvas();
    // The large counts check that the height is worked out in floating point: twice INT32_MAX does
    // not fit in a 32-bit int and would put the superscript at a wrong height. Both 0 and -5 have
    // to behave as a single bar.
    const struct { int Style, Bars; } cases[] = {{1, 1}, {3, 3}, {1 << 20, 1 << 20}, {INT32_MAX, INT32_MAX},
                                                 {0, 1}, {-5, 1}};
    for (auto [style, bars] : cases) {
        SCOPED_TRACE(style);
        TEquation eq;
        auto* v = Put(eq, std::make_unique<TEQSimpleValueEx>());
        v->Add(test::Text(QStringLiteral("x")));
        v->Add1(test::Text(QStringLiteral("2")));
        v->SetSuperscript(1);
        v->SetStyle(style);
        test::Layout(eq, *c, QPointF(10, 80));
        const double cs = v->DefaultCharSpace();
        const double top = v->GetItem(0)->Region().top();
        // Two char spaces up for each bar and one back down: one bar puts the superscript's base
        // point one char space above the row's top, three bars put it five above. The conversion
        // to double comes before the multiplication so that INT32_MAX does not overflow.
        EXPECT_DOUBLE_EQ(v->GetItem(1)->BasePoint().y(), top - double(bars) * 2 * cs + cs);
        EXPECT_LE(v->Rect().top(), v->GetItem(1)->Region().top());
        // The rectangle is kept from the first layout and compared with the second, which shows
        // that a style below 1 was already taken as 1 the first time.
        const QRectF first = v->Rect();
        test::Layout(eq, *c, QPointF(10, 80));
        EXPECT_EQ(v->Rect(), first);
    }
}

TEST(EquationDecorations, ArcAndAngleRaiseTheTop)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    auto* arc = Put(eq, std::make_unique<TEQSimpleArcEx>());
    arc->Add(test::Text(QStringLiteral("AB")));
    auto* ang = Put(eq, std::make_unique<TEQSimpleAngleEx>());
    ang->Add(test::Text(QStringLiteral("ABC")));
    test::Layout(eq, *c, QPointF(10, 80));
    c->SetFontSize(12);
    // The arc rises a sixth of the baseline height above its row, half the distance AxisAt uses.
    // For the angle only the direction is checked: its top lies above the row.
    EXPECT_NEAR(arc->Rect().top(), arc->GetItem(0)->Region().top() - c->BaselineLocal() / 6, 1e-4);
    EXPECT_LT(ang->Rect().top(), ang->GetItem(0)->Region().top());
}

// ---- square root ----

TEST(EquationRoots, SignCoversTheRadicandOfAnyHeight)
{
    auto c = test::EquationCanvas();
    // Layout rectangles are in logical units, but ShapedSymbol gives a path in device pixels. The
    // edges of the text are multiplied by this factor before they are compared with the sign.
    const float sf = c->ScaleFactor();
    double lastHeight = 0;
    for (int kind = 0; kind < ContentKinds; ++kind) {
        SCOPED_TRACE(kind);
        TEquation eq;
        auto* r = Put(eq, std::make_unique<TEQSquareRoot>());
        Fill(r->GetItem(0), kind);
        test::Layout(eq, *c, QPointF(10, 90));
        const QRectF text = r->RectText();
        EXPECT_EQ(text, r->GetItem(0)->Region());
        // The sign takes its full width at the left of the radicand, and the radicand follows
        // without a gap.
        EXPECT_NEAR(text.left(), 10 + r->SymbolSize().width(), 1e-4);
        EXPECT_NEAR(r->Rect().right(), text.right() + 8, 1e-4);
        const QRectF sign = r->ShapedSymbol(*c).boundingRect();
        ExpectNear(sign.top(), text.top() * sf, "bar on the radicand's top");
        ExpectNear(sign.bottom(), text.bottom() * sf, "stroke down to its bottom");
        ExpectNear(sign.right(), text.right() * sf, "bar over its whole width");
        // Kinds 0 to 2 are at most one line of text and need not differ in height. Growth is
        // demanded from kind 3 on, where the fraction is compared with the letters and then the
        // nested fraction with the fraction.
        if (kind >= 3) {
            EXPECT_GT(sign.height(), lastHeight); // taller content, taller sign
        }
        lastHeight = sign.height();
    }
}

TEST(EquationRoots, IndexSitsAtTheUpperLeft)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    auto* r = Put(eq, std::make_unique<TEQSquareRoot>());
    r->Add(test::Text(QStringLiteral("x")));
    r->AddExponent(test::Text(QStringLiteral("3")));
    test::Layout(eq, *c, QPointF(10, 90));
    // Read before the style changes, because the next layout overwrites the rectangle. The index
    // row is already filled at this point; it is style 1 that gives it its place.
    const double plainLeft = r->RectText().left();
    r->SetStyle(1);
    eq.Invalidate(c.get());
    const TEquation* index = r->GetItem(1);
    EXPECT_FLOAT_EQ(index->FontSize(), 8);
    // The index may overlap the left half of the sign, so only half the symbol's width is added.
    // With an index 6 wide and a sign 10 wide, the radicand starts 11 units from the left, against
    // 10 for the plain root.
    EXPECT_NEAR(r->RectText().left(), 10 + index->Width() + r->SymbolSize().width() / 2, 1e-4);
    EXPECT_NE(r->RectText().left(), plainLeft);
    EXPECT_DOUBLE_EQ(index->Region().left(), 10);
    EXPECT_DOUBLE_EQ(r->Rect().top(), index->Region().top());
}

TEST(EquationRoots, InsertAndDeleteEditTheRadicand)
{
    // A child's edits in a row: insert before, delete the first, delete out of range, and the
    // sign still covers what is left, drawn over it.
    auto c = test::EquationCanvas();
    TEquation eq;
    auto* r = Put(eq, std::make_unique<TEQSquareRoot>());
    r->SetColor(0x00FF00);
    r->Add(test::Text(QStringLiteral("b")));
    TEquationItem* a = r->Insert(0, test::Text(QStringLiteral("a")));
    // The position 5 is past the end of the two items, so the new one is appended and becomes item
    // 2.
    r->Insert(5, test::Text(QStringLiteral("cd")));
    const TEquation* rad = r->GetItem(0);
    ASSERT_EQ(rad->Count(), 3);
    EXPECT_EQ(rad->GetItem(0), a);
    EXPECT_EQ(rad->GetItem(2)->Expression(), QStringLiteral("cd"));
    // This destroys the item that a points to, so a is not used from here on. Two items are left,
    // and the indexes -1 and 2 that follow are outside 0 to 1 and must change nothing.
    r->Delete(0);
    r->Delete(-1);
    r->Delete(2);
    // The root's own Count is still its two rows, radicand and index: Insert and Delete on the
    // root edit the items inside the radicand and not the rows themselves.
    ASSERT_EQ(r->Count(), 2);
    ASSERT_EQ(r->GetItem(0), rad);
    ASSERT_EQ(rad->Count(), 2);
    EXPECT_EQ(rad->GetItem(0)->Expression(), QStringLiteral("b"));
    test::Layout(eq, *c, QPointF(10, 90));
    EXPECT_EQ(r->RectText(), rad->Region());
    EXPECT_NEAR(r->Rect().right(), rad->Region().right() + 8, 1e-4);
    const QImage img = Render(eq, *c);
    const QRectF text = r->RectText();
    EXPECT_GT(InkIn(img, QRectF(text.left(), text.top() - 1, text.width(), 3), c->ScaleFactor(), 0xFF00FF00),
              int(text.width()));
}

TEST(EquationRoots, GlyphIsRebuiltOnlyWhenTheScaleChanges)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    auto* r = Put(eq, std::make_unique<TEQSquareRoot>());
    test::Layout(eq, *c, QPointF(10, 90));
    eq.Invalidate(c.get());
    // The first layout builds the glyph and the repeated one at the same scale uses it again, so
    // the count stays 1. A glyph kept in pixels is of no use at another scale, which is why scale
    // 3 makes it 2.
    EXPECT_EQ(r->SymbolBuilds(), 1);
    c->SetScaleFactor(3);
    eq.Invalidate(c.get());
    EXPECT_EQ(r->SymbolBuilds(), 2);
}

// ---- big operators ----

// The point a painter moved to the row's top or bottom edge (-1: none).
struct TReference {
    uint8_t code;
    int top, bottom;
};

TEST(EquationOperators, SignsSpanTheMainRow)
{
    auto c = test::EquationCanvas();
    const float sf = c->ScaleFactor();
    // The indexes are positions in the glyph's outline as TPathDataEx counts them, and they belong
    // to the glyph of that code in the symbol database. Where one is -1, that edge is left out of
    // the checks.
    const TReference ops[] = {{229, 16, 12}, {213, -1, 11}, {200, 0, -1}, {199, -1, 5}, {242, 3, 16}};
    for (auto op : ops) {
        SCOPED_TRACE(testing::Message() << int(op.code));
        TEquation eq;
        auto* t = Put(eq, std::make_unique<TEQTripleExpression>());
        t->SetCharCode(op.code);
        Fill(t->GetItem(0), 4);
        test::Layout(eq, *c, QPointF(10, 100));
        const QRectF m = t->GetItem(0)->Region();
        // The nested fraction has to be taller than the sign's own glyph, or the sign would not be
        // stretched and the checks below would not test the stretching.
        ASSERT_GT(m.height(), t->SymbolSize().height());
        TPathDataEx pts;
        pts.PathFrom(t->ShapedSymbol(*c));
        // Makes sure the glyph has the points that are read next, so a changed outline ends in a
        // clear failure and not in a read past the end.
        ASSERT_GT(pts.Count(), std::max(op.top, op.bottom));
        if (op.top >= 0) ExpectNear(pts.GetPoints(op.top).Point.Y, m.top() * sf, "top");
        if (op.bottom >= 0) ExpectNear(pts.GetPoints(op.bottom).Point.Y, m.bottom() * sf, "bottom");
        const QRectF sign = t->ShapedSymbol(*c).boundingRect();
        EXPECT_NEAR(sign.left(), (m.left() - t->SymbolSize().width()) * sf, 0.01);
        // At least 10 pixels more than the plain glyph: a sign that was merely moved to the row
        // would keep its height and fail here.
        EXPECT_GT(sign.height(), t->SymbolSize().height() * sf + 10); // stretched beyond its glyph
    }
}

TEST(EquationOperators, TheColumnCentresTheSignOverItsLimits)
{
    auto c = test::EquationCanvas();
    for (bool wideLimits : {false, true}) {
        TEquation eq;
        auto* t = Put(eq, std::make_unique<TEQTripleExpression>());
        t->SetCharCode(229);
        t->SetHasSuper(true);
        t->SetHasSub(true);
        t->AddMainExpr(test::Text(QStringLiteral("k")));
        t->AddSuperExpr(test::Text(wideLimits ? QStringLiteral("n + 1000") : QStringLiteral("n")));
        t->AddSubExpr(test::Text(wideLimits ? QStringLiteral("k=1") : QStringLiteral("k")));
        test::Layout(eq, *c, QPointF(10, 100));
        const double cx = t->SymbolSize().width();
        const double a = t->GetItem(1)->Width(), b = t->GetItem(2)->Width();
        // The column is as wide as its widest part. The sign is centred in it and the main row
        // follows the sign, not the column: with a limit 60 wide and a sign of 20, the sign covers
        // 30 to 50 and the row starts at 10 + 30 + 10 = 50, so the limits reach over the row.
        const double col = std::max({a, b, cx});
        EXPECT_NEAR(t->GetItem(0)->Region().left(), 10 + col / 2 + cx / 2, 1e-4);
        if (!wideLimits) {
            ASSERT_LT(std::max(a, b), cx);
            EXPECT_NEAR(t->GetItem(0)->Region().left(), 10 + cx, 1e-4); // right after the sign
        } else {
            // Confirms that the upper limit really is wider than the sign; the column then pushes
            // the sign and the row to the right.
            ASSERT_GT(a, cx);
            EXPECT_GT(t->GetItem(0)->Region().left(), 10 + cx + 1);
        }
        EXPECT_DOUBLE_EQ(t->Rect().top(), t->GetItem(1)->Region().top());
        EXPECT_DOUBLE_EQ(t->Rect().bottom(), t->GetItem(2)->Region().bottom());
        EXPECT_FLOAT_EQ(t->GetItem(1)->FontSize(), 8);
    }
}

TEST(EquationOperators, MultipleIntegralWidthAndUnknownCodes)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    auto* one = Put(eq, std::make_unique<TEQIntegral>());
    auto* three = Put(eq, std::make_unique<TEQMultiIntegral>());
    three->SetLevelCount(3);
    auto* none = Put(eq, std::make_unique<TEQTripleExpression>());
    // This code has no glyph. The element then makes no room for a sign and is just its main row
    // and the spacing.
    none->SetCharCode(65);
    none->AddMainExpr(test::Text(QStringLiteral("q")));
    test::Layout(eq, *c, QPointF(10, 100));
    const double w = one->SymbolSize().width();
    // Three signs overlap: for a glyph 30 wide the group takes 70, less than the 90 of three side
    // by side.
    EXPECT_NEAR(three->SymbolSize().width(), 7 * w / 3, 1e-4);
    EXPECT_FALSE(none->HasSymbol());
    EXPECT_NEAR(none->Width(), none->GetItem(0)->Width() + 8, 1e-4);
    // An integral over a short row is drawn taller than the row, as tall as its own glyph.
    const QRectF sign = one->ShapedSymbol(*c).boundingRect();
    EXPECT_GT(sign.height(), one->GetItem(0)->Height() * c->ScaleFactor());
    // A count below 1 is corrected as soon as it is set, without waiting for a layout.
    three->SetLevelCount(0);
    EXPECT_EQ(three->LevelCount(), 1);
}

// A multiple integral read with another operator's code keeps that code's glyph but is shaped
// by the integral painter: the row's rectangle grown to the glyph's height, the glyph centred in
// it, point 3 moved to its top and point 16 to its bottom (a glyph of fewer than 26 points stays
// unstretched); the signs drawn are that shape.
TEST(EquationOperators, MultipleIntegralOfAnyStoredCodeIsShapedByTheIntegralPainter)
{
    auto c = test::EquationCanvas();
    const float sf = c->ScaleFactor();
    for (uint8_t code : {242, 229, 213, 200, 199}) {
        SCOPED_TRACE(int(code));
        TEquation made;
        auto* signs = Put(made, std::make_unique<TEQMultiIntegral>());
        signs->AddMainExpr(test::Text(QStringLiteral("x")));
        signs->SetLevelCount(1);
        // The stored form ends with the code, two flags, Style, two flags and LevelCount.
        QByteArray stored = test::StreamForm(made);
        // Counted from the end: the code is 1 byte, two flags 2, Style 4, two more flags 2 and
        // LevelCount 4, which makes 13. The assertion stops the test if the stored form changes,
        // before a wrong byte is overwritten.
        ASSERT_EQ(uint8_t(stored[stored.size() - 13]), 242);
        stored[stored.size() - 13] = char(code);
        TEquation eq;
        ASSERT_TRUE(test::ReadStream(eq, stored));
        // The class of the item is decided while the stream is read, so the cast is checked at run
        // time: a changed code must still give a multiple integral.
        auto* read = dynamic_cast<TEQMultiIntegral*>(eq.GetItem(0));
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->CharID(), TEQTripleElementItem::GlyphOfCharCode(code));
        test::Layout(eq, *c, QPointF(10, 50));
        ASSERT_TRUE(read->HasSymbol());

        const QRectF m = read->GetItem(0)->Region();
        const QSizeF cs = read->SymbolSize();
        // The row together with the room for the sign at its left, in device pixels.
        QRectF r((m.left() - cs.width()) * sf, m.top() * sf, (m.width() + cs.width()) * sf, m.height() * sf);
        // If the glyph is taller than the row, the whole difference is added above and again
        // below. A row of 30 pixels and a glyph of 50 give 20 at each end, a rectangle 70 high; a
        // taller row leaves it as it is.
        const double grow = (cs.height() - m.height()) * sf;
        if (grow > 0) r.adjust(0, -grow, 0, grow);
        const QPainterPath sign = read->ShapedSymbol(*c);
        TPathDataEx pts;
        pts.PathFrom(sign);
        if (pts.Count() >= 26) {
            EXPECT_NEAR(pts.GetPoints(3).Point.Y, r.top(), 0.01);
            EXPECT_NEAR(pts.GetPoints(16).Point.Y, r.bottom(), 0.01);
        } else {
            const double h = cs.height() * sf;
            // An unstretched glyph keeps its height and sits in the middle: in a rectangle 70
            // high, a glyph of 50 begins 10 pixels below the top.
            EXPECT_NEAR(sign.boundingRect().top(), r.top() + (r.height() - h) / 2, 0.01);
            EXPECT_NEAR(sign.boundingRect().height(), h, 0.01);
        }
        EXPECT_NEAR(sign.boundingRect().left(), r.left(), 0.01);

        // The ink left of the main row is the drawn sign: inside that shape, filling its height.
        const QImage img = Render(eq, *c);
        const QRect box = sign.boundingRect().toAlignedRect();
        // The start values lie outside the picture on the wrong sides, so if no ink is found at
        // all, the comparisons of top and bottom fail instead of passing by chance.
        int top = img.height(), bottom = -1, outside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < int(m.left() * sf) - 1; ++x) {
                if (qAlpha(img.pixel(x, y)) == 0) continue;
                // One pixel of tolerance takes in smoothed edges. Ink further out is counted apart
                // and does not change top and bottom, so a stray mark is reported as such.
                if (!box.adjusted(-1, -1, 1, 1).contains(x, y)) {
                    ++outside;
                    continue;
                }
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        EXPECT_EQ(outside, 0);
        EXPECT_LE(std::abs(top - box.top()), 1);
        // The bottom of a QRect is its last pixel row, not the one after it, so it can be compared
        // directly with the last row that holds ink.
        EXPECT_LE(std::abs(bottom - box.bottom()), 1);
    }
}

TEST(EquationOperators, EvaluationBarWithoutLimitsAddsOneLineWidthAndNoSpacing)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    auto* bar = Put(eq, std::make_unique<TEQRightIntegral>());
    bar->Add(test::Text(QStringLiteral("F")));
    bar->SetHasSuper(true);
        bar->SetHasSub(true); // flagged but empty
    test::Layout(eq, *c, QPointF(10, 100));
    // The flags alone reserve nothing: with both limit rows empty, the width is the main row and
    // the bar's line, without the 8 units other elements add.
    EXPECT_NEAR(bar->Width(), bar->GetItem(0)->Width() + bar->DefaultLineWidth(), 1e-4);
    bar->AddSuper(test::Text(QStringLiteral("b")));
    eq.Invalidate(c.get());
    const TEquation* up = bar->GetItem(1);
    // A filled limit starts one char space after the bar, and the element ends where the limit
    // ends, again without spacing after it.
    EXPECT_NEAR(up->Region().left(),
                bar->GetItem(0)->Region().right() + bar->DefaultLineWidth() + bar->DefaultCharSpace(), 1e-4);
    EXPECT_DOUBLE_EQ(bar->Rect().right(), up->Region().right());
}

// ---- fences ----

TEST(EquationFences, DelimitersStretchToTheMainRow)
{
    auto c = test::EquationCanvas();
    const float sf = c->ScaleFactor();
    for (uint8_t style = 1; style <= 6; ++style)
        for (int kind = 1; kind < ContentKinds; ++kind) {
            // The style is converted to int for the message, since a uint8_t would be printed as a
            // character. Kind 0 is left out, so every row here has content.
            SCOPED_TRACE(testing::Message() << "style " << int(style) << ", content " << kind);
            TEquation eq;
            auto* f = Put(eq, std::make_unique<TEQFence>());
            f->SetFenceStyle(style);
            Fill(f->GetItem(0), kind);
            test::Layout(eq, *c, QPointF(10, 100));
            const QRectF m = f->GetItem(0)->Region();
            // The symbol's width is in device pixels and is brought back to logical units here.
            // The right delimiter's width gives the room on both sides, so the element's left edge
            // is checked with it too.
            const double e = f->RightSymbol()->Width() / sf, s = f->DefaultCharSpace();
            EXPECT_NEAR(f->Rect().left(), m.left() - e - s, 1e-4);
            EXPECT_NEAR(f->Rect().right(), m.right() + e + s + 8, 1e-4);
            const QRectF r(m.left() * sf, m.top() * sf, m.width() * sf, m.height() * sf);
            // DelimiterPath fits a delimiter to the rectangle it gets. For the opening one the
            // row's rectangle is extended to the left by the symbol's width; the closing one gets
            // a rectangle of its own that starts at the row's right side.
            QRectF open = r;
            open.setLeft(r.left() - f->LeftSymbol()->Width());
            const QRectF lb = TEQFence::DelimiterPath(open, f->LCharCode(), *f->LeftSymbol()).boundingRect();
            QRectF close(r.right(), r.top(), f->RightSymbol()->Width(), r.height());
            const QRectF rb = TEQFence::DelimiterPath(close, f->RCharCode(), *f->RightSymbol()).boundingRect();
            for (const QRectF& b : {lb, rb}) {
                ExpectNear(b.top(), r.top(), "delimiter top");
                ExpectNear(b.bottom(), r.bottom(), "delimiter bottom");
            }
            EXPECT_LE(lb.right(), r.left() + 0.01); // the opening one ends where the row begins
            EXPECT_GE(rb.left(), r.right() - 0.01);
        }
}

TEST(EquationFences, LimitsAtTheRightOfTheClosingDelimiter)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    auto* f = Put(eq, std::make_unique<TEQFence>());
    f->Add(test::Text(QStringLiteral("x")));
    test::Layout(eq, *c, QPointF(10, 100));
    const double plain = f->Width();
    f->AddSuper(test::Text(QStringLiteral("b")));
    f->AddSub(test::Text(QStringLiteral("a")));
    eq.Invalidate(c.get());
    const TEquation* up = f->GetItem(1);
    const TEquation* down = f->GetItem(2);
    EXPECT_GT(f->Width(), plain);
    // Both limits start at the same x whatever their widths, and they set the element's top and
    // bottom, since they reach beyond the fenced row.
    EXPECT_DOUBLE_EQ(up->Region().left(), down->Region().left());
    EXPECT_DOUBLE_EQ(f->Rect().top(), up->Region().top());
    EXPECT_DOUBLE_EQ(f->Rect().bottom(), down->Region().bottom());
    EXPECT_FLOAT_EQ(up->FontSize(), 8);
}

TEST(EquationFences, AbsoluteBars)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    auto* a = Put(eq, std::make_unique<TEQAbsolute>());
    a->Add(test::Text(QStringLiteral("x")));
    a->SetNumClass(2);
    test::Layout(eq, *c, QPointF(10, 100));
    // Each bar takes its line width and one char space, here twice for class 2. The same width is
    // kept on both sides of the row, and the 8 units of spacing follow the right-hand one.
    const double bw = 2 * (a->DefaultLineWidth() + a->DefaultCharSpace());
    EXPECT_NEAR(a->BarsWidth(), bw, 1e-5);
    EXPECT_NEAR(a->GetItem(0)->Region().left(), 10 + bw, 1e-4);
    EXPECT_NEAR(a->Width(), a->GetItem(0)->Width() + 2 * bw + 8, 1e-4);
    // A class below 1 becomes 1 in the setter, so there is at least one bar at each side.
    a->SetNumClass(0);
    EXPECT_EQ(a->NumClass(), 1);
}

// ---- min/max ----

TEST(EquationMinMax, ThreeArrangements)
{
    auto c = test::EquationCanvas();
    for (uint8_t align : {0, 1, 2, 3}) {
        SCOPED_TRACE(int(align));
        TEquation eq;
        auto* mm = Put(eq, std::make_unique<TEQMinMax>());
        mm->Add(test::Text(QStringLiteral("max")));
        mm->AddSuper(test::Text(QStringLiteral("n")));
        // The lower limit is made much wider than the other two rows, so that centring and right
        // alignment give the upper limit a place visibly different from the left edge.
        mm->AddSub(test::Text(QStringLiteral("x in all of them")));
        mm->SetHasSuper(true);
        mm->SetHasSub(true);
        mm->Alignment = align;
        test::Layout(eq, *c, QPointF(10, 100));
        const TEquation* main = mm->GetItem(0);
        const TEquation* up = mm->GetItem(1);
        const TEquation* down = mm->GetItem(2);
        const double a = up->Width(), b = down->Width();
        switch (align) {
        case 0:
            EXPECT_DOUBLE_EQ(main->Region().left(), 10); // the main row stays at the left edge
            EXPECT_NEAR(mm->Width(), std::max({double(main->Width()), a, b}) + 8, 1e-4);
            // The upper limit's base point, not its lower edge, is put on the main row's top,
            // while the lower limit hangs with its region directly under the main row.
            EXPECT_NEAR(up->BasePoint().y(), main->Region().top(), 1e-9);
            EXPECT_NEAR(down->Region().top(), main->Region().bottom(), 1e-4);
            EXPECT_NEAR(up->Region().left() + a / 2, 10 + b / 2, 1e-4); // centred over the widest
            break;
        case 1:
            EXPECT_NEAR(up->Region().left(), main->Region().right() + mm->DefaultCharSpace(), 1e-4);
            EXPECT_DOUBLE_EQ(mm->Rect().right(), std::max(up->Region().right(), down->Region().right()) + 8);
            break;
        case 2:
            // The wider limit decides how far the main row moves to the right. The narrower one is
            // pushed against it, so both end at 10 + max(a, b).
            EXPECT_NEAR(main->Region().left(), 10 + std::max(a, b) + mm->DefaultCharSpace(), 1e-4);
            EXPECT_NEAR(up->Region().right(), 10 + std::max(a, b), 1e-4); // right-aligned at the left
            EXPECT_DOUBLE_EQ(mm->Rect().right(), main->Region().right() + 8);
            break;
        default:
            // The value 3 matches none of the arrangements: both limits keep their start at the
            // element's left edge, in the place of the main row.
            EXPECT_DOUBLE_EQ(up->Region().left(), 10); // where the first layout put it
            EXPECT_DOUBLE_EQ(down->Region().left(), 10);
            break;
        }
    }
}

TEST(EquationMinMax, LimitsAtTheLeftOfNothingLeaveTheMainRow)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    auto* mm = Put(eq, std::make_unique<TEQMinMax>());
    mm->Add(test::Text(QStringLiteral("lim")));
    // With no limits to place, no char space is added either, and the main row stays at the base
    // point. In the second half the flags are set but the rows are empty, which must not widen the
    // element on the right.
    mm->Alignment = 2;
    test::Layout(eq, *c, QPointF(10, 100));
    EXPECT_DOUBLE_EQ(mm->GetItem(0)->Region().left(), 10);
    mm->Alignment = 1;
    mm->SetHasSuper(true);
        mm->SetHasSub(true);
    eq.Invalidate(c.get());
    EXPECT_NEAR(mm->Width(), mm->GetItem(0)->Width() + 8, 1e-4);
}

// ---- without the symbol database ----

// A symbol database whose every glyph is a triangle of three points, fewer than any painter reads.
class EquationShortGlyphs : public testing::Test {
protected:
    // The file has to be written before the path is set. If writing fails, the assertion ends the
    // set-up and the test body is not run on other glyphs.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        const QString file = FDir.filePath(QStringLiteral("Symbols.oda"));
        std::vector<TSymbolRecordData> records(150);
        for (auto& r : records) r.Data = "M 10,20 L 150,20 L 150,200 Z";
        ASSERT_TRUE(WriteSymbolDatabase(file, records));
        SetSymbolsFilePath(file);
    }
    // Runs before the members are destroyed, so the path no longer points into the temporary
    // directory when that is deleted.
    void TearDown() override { SetSymbolsFilePath(QString()); }
    QTemporaryDir FDir;
};

TEST_F(EquationShortGlyphs, PaintersDrawAGlyphWithTooFewPointsUnstretched)
{
    auto c = test::EquationCanvas();
    const float sf = c->ScaleFactor();
    TEquation eq;
    auto* r = Put(eq, std::make_unique<TEQSquareRoot>());
    // The tall content is what makes the test meaningful: a painter that stretched the triangle
    // anyway would give a height clearly different from the glyph's own.
    r->Add(Content(4));
    std::vector<TEQTripleExpression*> ops;
    for (uint8_t code : {229, 213, 200, 199, 242}) {
        auto* t = Put(eq, std::make_unique<TEQTripleExpression>());
        t->SetCharCode(code);
        t->AddMainExpr(Content(4));
        ops.push_back(t);
    }
    auto* m = Put(eq, std::make_unique<TEQMultiIntegral>());
    m->AddMainExpr(Content(4));
    // The multiple integral is kept with the operators, as it can be checked through their common
    // base class.
    ops.push_back(m);
    std::vector<TEQFence*> fences;
    for (uint8_t style : {2, 3}) {
        auto* f = Put(eq, std::make_unique<TEQFence>());
        f->SetFenceStyle(style);
        f->Add(Content(4));
        fences.push_back(f);
    }
    test::Layout(eq, *c, QPointF(10, 100));
    EXPECT_NEAR(r->ShapedSymbol(*c).boundingRect().height(), r->SymbolSize().height() * sf, 0.01);
    for (auto* t : ops) EXPECT_NEAR(t->ShapedSymbol(*c).boundingRect().height(), t->SymbolSize().height() * sf, 0.01);
    for (TEQFence* f : fences) {
        const QRectF row = f->GetItem(0)->Region();
        const QRectF r0(row.left() * sf, row.top() * sf, row.width() * sf, row.height() * sf);
        // The row is at least 10 pixels taller than the glyph, so a stretched delimiter and an
        // unstretched one cannot be confused.
        ASSERT_GT(r0.height(), f->LeftSymbol()->Path().boundingRect().height() + 10);
        for (auto [code, glyph] : {std::pair{f->LCharCode(), f->LeftSymbol()}, std::pair{f->RCharCode(), f->RightSymbol()}})
            EXPECT_NEAR(TEQFence::DelimiterPath(r0, code, *glyph).boundingRect().height(),
                        glyph->Path().boundingRect().height(), 0.01)
                << int(code);
    }
    // Shaping was checked above; this also takes the same short glyphs through the real drawing
    // calls, which have to finish without reading points that are not there.
    c->BeginScene();
    eq.Draw(c.get());
    c->EndScene();
}

TEST(EquationElementGlyphs, WithoutTheDatabaseEveryElementDrawsTheDotBesideItsRow)
{
    // Every sign and delimiter is the fallback dot: each element still makes room for it beside
    // its main row and inks it, in the element's colour, inside its rectangle and off the row.
    TNoDatabase noDatabase;
    auto c = test::EquationCanvas();
    // Twelve elements stand in one row: a root, five operators and six fences. Ink that falls
    // outside the picture could not be counted.
    c->SetCanvasSize(1600, 200); // the whole row on the device
    TEquation eq;
    Put(eq, std::make_unique<TEQSquareRoot>())->Add(Content(2));
    for (uint8_t code : {229, 213, 200, 199, 242}) {
        auto* t = Put(eq, std::make_unique<TEQTripleExpression>());
        t->SetCharCode(code);
        t->AddMainExpr(Content(2));
    }
    for (uint8_t style = 1; style <= 6; ++style) {
        auto* f = Put(eq, std::make_unique<TEQFence>());
        f->SetFenceStyle(style);
        f->Add(Content(2));
    }
    // The colour goes to the element's own marks, and the text in its rows keeps black, so
    // coloured pixels show where the sign was drawn. SetColor has blue in the high byte: 0xFF0000
    // appears as 0xFF0000FF in the picture.
    for (int i = 0; i < eq.Count(); ++i) eq.GetItem(i)->SetColor(0xFF0000);
    test::Layout(eq, *c, QPointF(10, 100));
    const QImage img = Render(eq, *c);
    const float s = c->ScaleFactor();
    for (int i = 0; i < eq.Count(); ++i) {
        SCOPED_TRACE(i);
        const TEquationItem* e = eq.GetItem(i);
        const QRectF main = e->GetItem(0)->Region();
        EXPECT_GT(e->Width(), main.width() + 8 + 2); // room for a sign beside the row
        EXPECT_GT(InkIn(img, e->Rect(), s, 0xFF0000FF), 20);
        EXPECT_EQ(InkIn(img, main.adjusted(1, 1, -1, -1), s, 0xFF0000FF), 0);
        // The strip runs from 7 to 1 units before the right side. That is inside the 8 units of
        // spacing, with a unit left out at each end for smoothed edges.
        EXPECT_EQ(InkIn(img, QRectF(e->Rect().right() - 7, 0, 6, 200), s, 0xFF0000FF), 0); // not in the spacing
    }
}

// ---- pixels ----

TEST(EquationElementPixels, FractionBarLiesOnTheAxis)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    auto* f = Put(eq, std::make_unique<TEQFraction>(test::Text(QStringLiteral("12")), test::Text(QStringLiteral("345"))));
    f->SetColor(0xFF0000); // blue bar, black text
    test::Layout(eq, *c, QPointF(10, 60));
    const QImage img = Render(eq, *c);
    const float s = c->ScaleFactor();
    const double a = AxisAt(*c, 60);
    const QRectF bar(10, a, f->Width() - 8, 1);
    // At least one full pixel row of the bar must have the exact colour, less two pixels for its
    // ends. Above the axis there must be none, which also shows that the numerator is not drawn in
    // the bar's colour.
    EXPECT_GE(InkIn(img, bar, s, 0xFF0000FF), int((f->Width() - 8) * s) - 2);
    EXPECT_EQ(InkIn(img, QRectF(0, 0, 200, a - 1), s, 0xFF0000FF), 0);
    EXPECT_GT(InkIn(img, f->GetItem(0)->Region(), s, 0xFF000000), 5);
    EXPECT_GT(InkIn(img, f->GetItem(1)->Region(), s, 0xFF000000), 5);
}

TEST(EquationElementPixels, ArcArrowHeadAndSquareSitAtTheArcsEnd)
{
    // The same arc drawn without and with its head: what the head adds lies at the arc's right
    // end, and the 4 x 4 square at the second-to-last point of the arc path is filled whole.
    auto c = test::EquationCanvas();
    const float s = c->ScaleFactor();
    QImage pictures[2];
    TEQSimpleArcEx* arcs[2] = {};
    TEquation eqs[2];
    for (int style = 0; style < 2; ++style) {
        arcs[style] = Put(eqs[style], std::make_unique<TEQSimpleArcEx>());
        arcs[style]->Add(test::Text(QStringLiteral("abcdefgh")));
        arcs[style]->SetStyle(style);
        arcs[style]->SetColor(0x0000FF);
        test::Layout(eqs[style], *c, QPointF(20, 100));
        pictures[style] = Render(eqs[style], *c);
    }
    const QRectF r = arcs[1]->Rect();
    // The head must not change the layout. Only then do the two pictures lie on each other, so
    // that differing pixels are the head and the square alone.
    ASSERT_EQ(r, arcs[0]->Rect());
    int added = 0;
    double sumX = 0;
    for (int y = 0; y < pictures[1].height(); ++y)
        for (int x = 0; x < pictures[1].width(); ++x)
            if (pictures[1].pixel(x, y) != pictures[0].pixel(x, y)) {
                ++added;
                sumX += x;
            }
    ASSERT_GT(added, 20);
    const double left = r.left() * s, width = (r.width() - 8) * s;
    // The average x of the added pixels has to be in the last quarter of the arc. For an arc from
    // 20 to 120 pixels, that means beyond 95.
    EXPECT_GT(sumX / added, left + width * 3 / 4); // near the end, not over the arc's top

    c->SetFontSize(12);
    // Rebuilds, in pixels, the rectangle the arc was drawn in: the element without its spacing,
    // with the bottom raised by a third of the baseline. Baseline depends on the font size, which
    // is therefore set just before.
    QRectF device(r.left() * s, r.top() * s, width, r.height() * s);
    device.setBottom(device.bottom() - c->Baseline() / 3.0);
    const QPainterPath arc = ArcPath(*c, device);
    // Not the arc's end, which is the last element, but the one before it.
    const QPainterPath::Element p = arc.elementAt(arc.elementCount() - 2);
    // Tests the inner 2 x 2 pixels of the square. The point seldom falls on a whole pixel, so the
    // outer ones may be only partly covered and have a mixed colour.
    for (int dy = 1; dy < 3; ++dy)
        for (int dx = 1; dx < 3; ++dx)
            EXPECT_EQ(pictures[1].pixel(int(p.x) + dx, int(p.y) + dy), 0xFFFF0000) << dx << "," << dy;
}

TEST(EquationElementPixels, SignsAndDelimitersInkBesideTheirRows)
{
    auto c = test::EquationCanvas();
    TEquation eq;
    auto* r = Put(eq, std::make_unique<TEQSquareRoot>());
    r->Add(test::Text(QStringLiteral("ab")));
    r->SetColor(0x00FF00);
    auto* f = Put(eq, std::make_unique<TEQFence>());
    f->SetFenceStyle(2);
    f->Add(test::Text(QStringLiteral("c")));
    f->SetColor(0xFF0000);
    auto* a = Put(eq, std::make_unique<TEQAbsolute>());
    a->Add(test::Text(QStringLiteral("d")));
    a->SetColor(0x0000FF);
    test::Layout(eq, *c, QPointF(10, 60));
    const QImage img = Render(eq, *c);
    const float s = c->ScaleFactor();
    // The root's bar over the radicand, its stroke left of it.
    const QRectF text = r->RectText();
    // A strip 3 units high around the radicand's top, since the bar's line lies on that edge.
    // Asking for more pixels than the text has units rules out a bar that is only a short piece.
    EXPECT_GT(InkIn(img, QRectF(text.left(), text.top() - 1, text.width(), 3), s, 0xFF00FF00), int(text.width()));
    EXPECT_GT(InkIn(img, QRectF(r->Rect().left(), text.top(), text.left() - r->Rect().left(), text.height()), s,
                    0xFF00FF00), 10);
    // Brackets at both sides of the fenced row, none over it.
    const QRectF m = f->GetItem(0)->Region();
    EXPECT_GT(InkIn(img, QRectF(f->Rect().left(), m.top(), m.left() - f->Rect().left(), m.height()), s, 0xFF0000FF), 10);
    EXPECT_GT(InkIn(img, QRectF(m.right(), m.top(), f->Rect().right() - 8 - m.right(), m.height()), s, 0xFF0000FF), 10);
    // One unit is left out at each side, where a bracket next to the row may colour the edge
    // pixels.
    EXPECT_EQ(InkIn(img, m.adjusted(1, 0, -1, 0), s, 0xFF0000FF), 0);
    // One bar on each side of the absolute value.
    const QRectF am = a->GetItem(0)->Region();
    EXPECT_GT(InkIn(img, QRectF(a->Rect().left(), am.top(), a->BarsWidth(), am.height()), s, 0xFFFF0000), 5);
    EXPECT_GT(InkIn(img, QRectF(am.right(), am.top(), a->BarsWidth() + a->DefaultCharSpace(), am.height()), s,
                    0xFFFF0000), 5);
}

} // namespace

namespace {

// A leaf that counts its layouts.
class TCountingBox : public TEquationItem {
public:
    // Keeps a reference to the caller's counter, which has to outlive the box. The test declares
    // the counter before the equation for that reason.
    explicit TCountingBox(int& Count) : FCount(Count) { InitItem(); }
    void Measure(TDibCanvas&) override
    {
        ++FCount;
        // A fixed box around the base point, 10 wide, 10 above and 4 below. It depends on nothing
        // else, so its rectangle shows exactly where the last layout or move has put it.
        FRect = QRectF(QPointF(FBasePoint.x(), FBasePoint.y() - 10), QPointF(FBasePoint.x() + 10, FBasePoint.y() + 4));
    }
    void Paint(TDibCanvas&) override {}

private:
    int& FCount;
};

TEST(EquationElementLayout, DeepNestingCostsOneLayoutPerLevel)
{
    // Fractions, roots, fences and operators nested 60 deep around one counting leaf: each level
    // places its rows twice, so without moving laid-out rows the leaf would be laid out 2^60 times.
    int count = 0;
    TEquation eq;
    TEquation* row = &eq;
    const int depth = 60;
    for (int i = 0; i < depth; ++i) {
        switch (i % 4) {
        // Fractions come at every fourth level and go on in the numerator and the denominator by
        // turns: levels 0, 8, 16 use the numerator, levels 4, 12, 20 the denominator.
        case 0: row = Put(*row, std::make_unique<TEQFraction>())->GetItem(i % 8 == 0 ? 0 : 1); break;
        case 1: row = Put(*row, std::make_unique<TEQSquareRoot>())->GetItem(0); break;
        case 2: row = Put(*row, std::make_unique<TEQFence>())->GetItem(0); break;
        default: {
            auto* t = Put(*row, std::make_unique<TEQTripleExpression>());
            t->SetCharCode(229);
            row = t->GetItem(0);
        }
        }
    }
    auto* leaf = Put(*row, std::make_unique<TCountingBox>(count));
    auto c = test::EquationCanvas();
    test::Layout(eq, *c, QPointF(10, 100));
    // For a depth of 60 this allows 240 layouts, a bound that grows with the depth and not with
    // its power of two. The margin leaves each level a few layouts of its own.
    EXPECT_LE(count, 4 * depth);
    // A second layout, after the whole tree moved, puts the leaf where the move takes it.
    const QRectF at = leaf->Rect();
    // From (10, 100) to (30, 110) is a move by 20 and 10. The leaf must follow it exactly, also if
    // its rows are moved and not measured again.
    eq.SetBasePoint(QPointF(30, 110));
    eq.Invalidate(c.get());
    EXPECT_EQ(leaf->Rect(), at.translated(20, 10));
}

} // namespace

namespace {

// ---- a layout does not depend on what was laid out before it ----

// The first rectangle that differs by more than Tolerance, if any.
void ExpectSameGeometry(const std::vector<QRectF>& actual, const std::vector<QRectF>& expected, double Tolerance)
{
    // Both lists come from Geometry, which walks the elements in a fixed order, so equal indexes
    // mean the same part. Different lengths end the comparison here, before an index could pass
    // the end.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        const QRectF &a = actual[i], &e = expected[i];
        const bool same = std::abs(a.left() - e.left()) <= Tolerance && std::abs(a.top() - e.top()) <= Tolerance &&
                          std::abs(a.right() - e.right()) <= Tolerance &&
                          std::abs(a.bottom() - e.bottom()) <= Tolerance;
        if (!same) {
            ADD_FAILURE() << "rectangle " << i << ": " << a.left() << "," << a.top() << " " << a.width() << "x"
                          << a.height() << " where a fresh layout gives " << e.left() << "," << e.top() << " "
                          << e.width() << "x" << e.height();
            // Stops at the first difference: a part that is out of place usually takes the ones
            // after it along, and they would only repeat the message.
            return;
        }
    }
}

// Nested empty rows: a fraction of empty rows and a superscript of an empty row.
void FillNested(TEquation* row)
{
    row->Add(std::make_unique<TEQFraction>());
    row->Add(std::make_unique<TEQSimpleSuperscript>());
}

// The set-up runs on the concrete type, before the element is returned as a TEquationItem and its
// own setters are out of reach. Without an argument, FSetUp is a plain function pointer, to which
// the empty lambda converts.
template <class T, class FSetUp = void (*)(T&)>
std::unique_ptr<TEquationItem> Made(FSetUp SetUp = [](T&) {})
{
    auto e = std::make_unique<T>();
    SetUp(*e);
    return e;
}

// An element of each kind whose rows hold nested empty rows, coloured so its marks show.
std::unique_ptr<TEquationItem> NestedElement(int kind)
{
    std::unique_ptr<TEquationItem> e;
    switch (kind) {
    case 0: e = Made<TEQFraction>(); break;
    case 1: e = Made<TEQFractionEx>(); break;
    case 2: e = Made<TEQArrow>(); break;
    case 3: e = Made<TEQArrowEx>(); break;
    // Several kinds are given a style, a flag or a code here, because their optional marks and
    // rows would otherwise not take part in the layout.
    case 4: e = Made<TEQHorzBracket>([](auto& b) { b.SetTextStyle(3); }); break;
    case 5: e = Made<TEQSimpleRect>(); break;
    case 6: e = Made<TEQSimpleVectorEx>([](auto& v) { v.SetSuper(1); }); break;
    case 7: e = Made<TEQSimpleAngleEx>(); break;
    case 8: e = Made<TEQSimpleArcEx>([](auto& a) { a.SetStyle(1); }); break;
    case 9: e = Made<TEQSimpleValueEx>([](auto& v) { v.SetStyle(2), v.SetSuperscript(1); }); break;
    case 10: e = Made<TEQSquareRoot>([](auto& r) { r.SetStyle(1); }); break;
    case 11:
        e = Made<TEQTripleExpression>([](auto& t) { t.SetCharCode(229), t.SetHasSuper(true), t.SetHasSub(true); });
        break;
    case 12: e = Made<TEQMultiIntegral>(); break;
    case 13: e = Made<TEQRightIntegral>(); break;
    case 14: e = Made<TEQFence>([](auto& f) { f.SetFenceStyle(2); }); break;
    case 15: e = Made<TEQAbsolute>(); break;
    case 16: e = Made<TEQMinMax>(); break;
    case 17: e = Made<TEQSimpleSuperscript>(); break;
    default: return nullptr;
    }
    e->SetColor(0x0000FF);
    // The items go into the element's rows and not into the element, so its Count does not change
    // during the loop.
    for (int k = 0; k < e->Count(); ++k) FillNested(e->GetItem(k));
    return e;
}
// Cases 0 to 17 of NestedElement. A number beyond them gives null, which the tests do not expect,
// so this has to follow when a case is added or removed.
constexpr int NestedKinds = 18;
// The frame rounds its sides to whole units, so its size follows the fraction of the position
// its row held when a fraction first measures it: up to one unit either way.
constexpr int RoundedFrameKind = 5;

// Geometry of an element's rows and everything in them.
std::vector<QRectF> Geometry(const TEquationItem& e)
{
    // The element's own rectangle comes first and its rows follow in order, so index 0 in a
    // failure message means the element itself.
    std::vector<QRectF> out{e.Rect()};
    for (int k = 0; k < e.Count(); ++k) test::CollectGeometry(*e.GetItem(k), out);
    return out;
}

// One element drawn alone on a cleared canvas.
QImage RenderAlone(TEquationItem& e, TDibCanvas& c)
{
    c.Clear();
    c.BeginScene();
    e.Draw(c);
    c.EndScene();
    // The copy has its own pixels. The canvas is cleared and drawn on again later, and that must
    // not change a picture already taken.
    return c.Bitmap()->copy();
}

TEST(EquationElementLayout, ALayoutIsTheSameWhateverWasLaidOutBefore)
{
    // The element of each kind sits in a fraction's numerator, which the fraction lays out twice,
    // directly or inside a superscript. Laid out once, twice, or after a layout at another size,
    // it measures and draws as the same element laid out on its own at the same point and size.
    for (int kind = 0; kind < NestedKinds; ++kind)
        for (bool inScript : {false, true}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << (inScript ? " in a superscript" : ""));
            // A size of 0 stands for no earlier layout. The other three leave the element with
            // rectangles and sizes that the final layout at 12 points has to replace completely.
            struct TBefore { const char* Name; float Size; } befores[] = {
                {"nothing", 0}, {"the same layout", 12}, {"another size", 20}, {"a smaller size", 7}};
            for (const TBefore& b : befores) {
                SCOPED_TRACE(b.Name);
                auto c = test::EquationCanvas();
                TEquation eq;
                auto* f = Put(eq, std::make_unique<TEQFraction>());
                TEquationItem* e = nullptr;
                if (inScript) {
                    auto* s = Put(*f->GetItem(0), std::make_unique<TEQSimpleSuperscript>());
                    e = s->Add(NestedElement(kind));
                } else {
                    e = f->GetItem(0)->Add(NestedElement(kind));
                }
                f->GetItem(1)->Add(test::Text(QStringLiteral("y")));
                // Sizes travel only when they change: a change and back gives every row its size.
                eq.SetFontSize(20);
                // The earlier layout is at another place, with fractions of a unit, so anything
                // kept from it shows up as a shift.
                if (b.Size > 0) test::Layout(eq, *c, QPointF(37.3, 61.7), b.Size);
                test::Layout(eq, *c, QPointF(10, 100));

                auto c1 = test::EquationCanvas();
                TEquation alone;
                TEquationItem* e1 = alone.Add(NestedElement(kind));
                alone.SetFontSize(20);
                // The lone element gets the base point and the size the nested one ended up with;
                // inside a superscript neither is the (10, 100) and 12 of the whole equation. The
                // assertion after it checks that both really start at the same point.
                test::Layout(alone, *c1, e->BasePoint(), e->FontSize());
                ASSERT_EQ(e1->BasePoint(), e->BasePoint());
                if (kind == RoundedFrameKind) {
                    // The framed row gets the wide tolerance described at RoundedFrameKind. Its
                    // pictures are not compared, as a side rounded the other way shifts whole
                    // pixels.
                    ExpectSameGeometry(Geometry(*e), Geometry(*e1), 1);
                    continue;
                }
                ExpectSameGeometry(Geometry(*e), Geometry(*e1), 1e-3);
                // Just the element is drawn and not the fraction around it, each on its own
                // canvas, so the pictures can be compared pixel by pixel.
                EXPECT_TRUE(RenderAlone(*e, *c) == RenderAlone(*e1, *c1));
            }
        }
}

} // namespace
