// The document view: bounds of each mode, scrolling, pages, fixed columns, the caches and what
// painting draws from them, loading and saving.
#include "DocViewFixture.h"

#include "core/PictureLimit.h"
#include "document/model/FEDocFile.h"
#include "document/model/FEFonts.h"
#include "document/model/FEObjDrawing.h"
#include "document/model/FEObjects.h"
#include "document/view/SelControl.h"
#include "exercises/models/DEXCtrls.h"

#include <QBuffer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

// Builds hidden document views on a fixed layout, drives them through their public calls, and
// compares the resulting geometry, painted pixels and counters with sums worked out by hand. A
// typical case appends "ab" paragraphs of 20 units each, sets an origin, page or column mode,
// paints into an image and then looks at what the view holds. Layout has to come before scrolling,
// and painting before hit tests or looks at held bitmaps, because strips and painted marks come
// into being only then. The colours hold red in the low byte and blue in the high one, the reverse
// of qRgb.
constexpr TColor clRed = 0x0000FF, clBlue = 0xFF0000;

// Columns are separated by a gap of 10, and the reported pitch is one column plus that gap. A
// requested count is lowered until each column is at least 60 wide: for 150 and 3 columns, (150 -
// 20) / 3 = 43 fails and (150 - 10) / 2 = 70 passes, which gives a pitch of 80.
TEST(DocViewBounds, ColumnsShrinkToSixtyUnitsEach)
{
    struct Case {
        int Width, Columns, WantColumns, WantPitch;
    } cases[] = {
        {150, 3, 2, 80},  // 3 columns would be 43 wide; 2 are 70
        {120, 3, 1, 130}, // 2 would be 55: one column takes the whole width
        {400, 3, 3, 136}, // (400 - 20) div 3 = 126
        {300, 1, 1, 310},
    };
    for (const Case& c : cases) {
        TViewDoc d(c.Width, 300);
        d.V().SetColumns(c.Columns);
        EXPECT_EQ(d.V().Columns(), c.WantColumns) << c.Width;
        EXPECT_EQ(d.V().ColumnWidth(), c.WantPitch) << c.Width;
        // The engine lays out to the column alone, without the gap, so its bound is 10 less than
        // the pitch.
        EXPECT_EQ(d.V().Engine()->eiBoundRect.Width(), c.WantPitch - 10) << c.Width;
    }
}

TEST(DocViewScroll, RangeAndClampedOrigin)
{
    TViewDoc d(300, 400);
    d.SetLines(50); // 1000 units
    ASSERT_EQ(d.V().DocumentHeight(), 1000);
    // The range lets the view run 16 units past the text: 1000 - 400 + 16 = 616.
    EXPECT_EQ(d.V().MaxVScroll(), 616);
    EXPECT_EQ(d.V().Scrollbar()->maximum(), 616);
    d.V().SetOriginY(700);
    EXPECT_EQ(d.V().Viewport().y(), 616);
    EXPECT_EQ(d.V().TopIndex(), 30); // the line whose bottom (620) first reaches 616
    d.V().SetOriginY(-5);
    EXPECT_EQ(d.V().Viewport().y(), 0);
    EXPECT_EQ(d.V().TopIndex(), 0);
    d.V().ScrollToLine(10);
    EXPECT_EQ(d.V().Viewport().y(), 200);
    EXPECT_EQ(d.V().TopLineOffset(), 0);
}

TEST(DocViewScroll, ShortDocumentNeverScrolls)
{
    TViewDoc d(300, 400);
    d.SetLines(5);
    EXPECT_EQ(d.V().GetMaxScroll(), 0);
    // Taken after SetLines, whose layout asks for repaints of its own.
    const int before = d.Repaints;
    int hides = 0;
    d.V().OnHideComment = [&](TObject*) { ++hides; };
    // Five lines are 100 units in a view of 400, so 50 is clamped to 0. That is the origin the
    // view already has, and an unchanged origin must neither repaint nor hide a comment.
    d.V().SetOriginY(50);
    EXPECT_EQ(d.V().Viewport().y(), 0);
    EXPECT_EQ(d.Repaints, before);
    EXPECT_EQ(hides, 0);
}

TEST(DocViewScroll, ScrollbarMovesTheOriginAndReportsItsRange)
{
    TViewDoc d(300, 400);
    std::vector<std::tuple<int, int, bool>> updates;
    // Attached before the text is set, so that the range reported by the layout is caught as well
    // as the later move.
    d.V().OnUpdateScrollbar = [&](TObject*, int m, int p, bool v) { updates.emplace_back(m, p, v); };
    d.SetLines(50);
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(std::get<0>(updates.back()), 616);
    // Moves the bar itself, as a user does: the bar drives the origin, and the new position comes
    // back through the handler.
    d.V().Scrollbar()->setValue(300);
    EXPECT_EQ(d.V().Viewport().y(), 300);
    EXPECT_EQ(std::get<1>(updates.back()), 300);
}

TEST(DocViewScroll, ScrollbarSizeClamped)
{
    TViewDoc d(300, 400);
    // Sizes are held between 6 and 25, and the bar widget has to take the clamped size, not the
    // requested one.
    for (auto [in, want] : {std::pair{3, 6}, {40, 25}, {12, 12}}) {
        d.V().SetScrollbarSize(in);
        EXPECT_EQ(d.V().ScrollbarSize(), want) << in;
        EXPECT_EQ(d.V().Scrollbar()->width(), want) << in;
    }
}

TEST(DocViewScroll, TallLinesOfALongDocumentStayInOrderAndReachable)
{
    // 40,000 paragraphs at the tallest exact spacing: 65535 units a line would sum past the
    // integer range.
    TViewDoc d(300, 400);
    TEditorInfo& info = *d.V().Engine();
    TParaFormat f = TParagraphItem::DefaultFormat();
    // The spacing value goes in the high half of the word and the rule in the low half. 40,000
    // lines of 65535 would make 2,621,400,000 units, above the 2,147,483,647 a 32-bit position can
    // hold.
    f.ptLineSpacing = (uint32_t(65535) << 16) | 4;
    auto item = TParagraphItem::InitFrom(f);
    item->EditorInfo = &info;
    info.eiParas->List.push_back(std::move(item));
    // Format data holds one byte per character, so the paragraph format's index has to fit in a
    // byte.
    const uint8_t id = uint8_t(info.eiParas->Count() - 1);
    QString text;
    // The break goes before each paragraph but the first, so that no empty paragraph follows the
    // last and the line count is exactly 40,000.
    for (int i = 0; i < 40000; ++i) text += (i ? QStringLiteral("\r\nab") : QStringLiteral("ab"));
    Append(*info.eiBuffers, text);
    TEditorBuffer& b = *info.eiBuffers;
    // A paragraph takes its format from the character that ends it. The loop runs to TextLength
    // inclusive because the last paragraph has no CR and ends at the terminating null.
    for (uint32_t i = 0; i <= b.TextLength(); ++i)
        if (b.TextBuffer()[i] == chCR || b.TextBuffer()[i] == chNull) b.FormatData()[i] = id;
    d.V().Refresh();

    const TEditorLines& lines = d.Lines();
    ASSERT_EQ(lines.Count(), 40000);
    // Summed in 64 bits so that the test's own total cannot wrap and agree with a wrapped position
    // by chance.
    int64_t sum = 0;
    for (int32_t i = 0; i < lines.Count(); ++i) {
        // Each line must start exactly where the one before it ends; a wrapped or separately
        // capped position would break the order that searches by y depend on.
        ASSERT_EQ(lines.GetItems(i)->YPosInDoc(), sum) << i;
        ASSERT_GT(lines.GetItems(i)->Height(), 100) << i;
        sum += lines.GetItems(i)->Height();
    }
    EXPECT_EQ(d.V().DocumentHeight(), sum);
    EXPECT_EQ(d.V().MaxVScroll(), sum - d.V().Engine()->eiBoundRect.Height() + 16);
    // One line in the middle, one past the signed 16-bit range and the very last, to catch line
    // numbers or positions that are narrowed on the way.
    for (int32_t line : {20000, 32769, 39999}) {
        d.V().ScrollToLine(line);
        EXPECT_EQ(d.V().TopIndex(), line);
        EXPECT_EQ(d.V().Viewport().y(), lines.GetItems(line)->YPosInDoc());
    }
    // The largest possible origin must be clamped without overflowing in the sum of origin and
    // view height.
    d.V().SetOriginY(INT32_MAX);
    EXPECT_EQ(d.V().TopIndex(), 39999);
}

TEST(DocViewMapping, LinesAndPointsInScrollMode)
{
    TViewDoc d(300, 400);
    d.SetLines(50);
    d.Paint(); // marks the shown lines painted
    d.V().SetOriginY(110); // top line 5 (100..120), 10 above the view's top
    d.Paint();
    EXPECT_EQ(d.V().TopIndex(), 5);
    EXPECT_EQ(d.V().TopLineOffset(), -10);
    struct Case {
        int Y, Line;
    } cases[] = {{0, 5}, {5, 5}, {10, 5}, {11, 6}, {35, 7}, {-5, 5}, {-11, 4}};
    for (const Case& c : cases) EXPECT_EQ(d.V().LineAtColumnY(1, c.Y), c.Line) << c.Y;
    EXPECT_EQ(d.V().LineOrigin(7), QPoint(0, 40));
    EXPECT_EQ(d.V().LineOrigin(5), QPoint(0, 0));
}

TEST(DocViewMapping, UnpaintedLinesAreNotHit)
{
    TViewDoc d(300, 400);
    d.SetLines(50);
    d.Paint();
    // Strip 0 covers lines 0 .. 20; nothing below it has been painted.
    EXPECT_EQ(d.V().LineAtColumnY(1, 390), 19);
    // Document y 900 is still inside the 1000 units of text, but hit tests answer only for lines
    // that have been painted. The result is -1, not the nearest painted line.
    EXPECT_EQ(d.V().LineAtColumnY(1, 900), -1);
    EXPECT_EQ(d.V().CharIndexAtPoint(5, 900), -1);
}

TEST(DocViewMapping, SpaceBeforeLowersTheFirstLine)
{
    TViewDoc d(300, 400);
    d.SetLines(3);
    TParaFormat p = TParagraphItem::DefaultFormat();
    p.ptBefore = 12;
    SetAllParas(*d.V().Engine(), p);
    d.V().Refresh();
    EXPECT_EQ(d.V().CharPointInLine(1, int32_t(d.Lines().GetItems(1)->At)).y(), 16);
}

TEST(DocViewMapping, PointsBackToCharacters)
{
    // With the fonts measuring, no counting layout is installed and d.Layout stays null, so this
    // test must not read Measures.
    TViewDoc d(300, 400, 1, true); // characters where the fonts put them
    QString text;
    for (int i = 0; i < 60; ++i) text += (i ? QStringLiteral("\r\nabcd") : QStringLiteral("abcd"));
    Append(*d.V().Engine()->eiBuffers, text);
    d.V().Refresh();
    // Line heights come from the fonts here and are not known in advance; this makes sure that
    // there is something to scroll before the origin is moved.
    ASSERT_GT(d.V().MaxVScroll(), 0);
    const TLineItem* third = d.Lines().GetItems(3);
    d.V().SetOriginY(d.Lines().GetItems(2)->YPosInDoc()); // line 2 on top
    d.Paint();
    const int y = third->YPosInDoc() - d.V().Viewport().y() + third->Height() / 2;
    const int32_t start = int32_t(third->At);
    for (int32_t i = 0; i < 4; ++i) {
        // One unit right of the character's left edge, so that the point falls inside this
        // character and not on the border with the one before.
        const int x = int(d.V().CharPointInLine(3, start + i).x()) + 1;
        EXPECT_EQ(d.V().CharIndexAtPoint(x, y), start + i) << i;
        EXPECT_EQ(d.V().NearestCharIndexAt(x, y), start + i) << i;
        int32_t line = -1;
        EXPECT_EQ(d.V().CharIndexAndLineAt(x, y, line), start + i) << i;
        EXPECT_EQ(line, 3);
    }
    // Beside the text the strict lookup gives -1 on both sides, even though the line itself is
    // hit.
    EXPECT_EQ(d.V().CharIndexAtPoint(third->xRight() + 5, y), -1);
    EXPECT_EQ(d.V().CharIndexAtPoint(third->xLeft() - 2, y), -1);
    d.V().MoveCaretTo(7);
    EXPECT_EQ(d.V().NearestCharIndexAt(10, 3000), 7) << "no line: the caret";
}

TEST(DocViewScroll, RangesScrollIntoView)
{
    TViewDoc d(300, 400);
    d.SetLines(50); // line k starts at 4k
    d.V().ScrollInView(120, 122); // line 30, below the view
    EXPECT_EQ(d.V().TopIndex(), 30);
    d.V().ScrollInView(130, 131); // line 32, shown
    EXPECT_EQ(d.V().TopIndex(), 30);
    d.V().ScrollInView(40, 41); // line 10, above
    EXPECT_EQ(d.V().TopIndex(), 10);
    // SetTopIndex takes a character index while TopIndex returns a line number; 100 / 4 = 25.
    // TopPosIndex is the getter that speaks in characters.
    d.V().SetTopIndex(100); // the line holding index 100
    EXPECT_EQ(d.V().TopIndex(), 25);
    EXPECT_EQ(d.V().TopPosIndex(), 100);
}

// ---- painting --------------------------------------------------------------------------------

TEST(DocViewPaint, StripsCoverTheDocument)
{
    struct Case {
        int Height, Lines;
        std::vector<int32_t> Ys;
    } cases[] = {
        {400, 50, {0, 400, 800}},
        {400, 1, {0}},
        {10, 50, {}},   // too low for strips
        {3001, 50, {}}, // too high
    };
    for (const Case& c : cases) {
        TViewDoc d(300, c.Height);
        d.SetLines(c.Lines);
        std::vector<int32_t> ys;
        // The positions are worked out from the index because no strip object exists yet; strip k
        // starts at k times the view height.
        for (int32_t k = 0; k < d.V().StripCount(); ++k) ys.push_back(k * c.Height);
        EXPECT_EQ(ys, c.Ys) << c.Height;
        EXPECT_TRUE(d.V().Strips().empty()) << "no strip is made before it is painted";
    }
}

TEST(DocViewPaint, LowViewPaintsNothing)
{
    TViewDoc d(300, 10);
    d.SetLines(10);
    d.ShadeParagraphs({clRed});
    const QImage img = d.Paint();
    EXPECT_EQ(d.V().LinesRendered(), 0);
    // White is what the fixture fills the image with, so a red pixel here would mean that
    // something was painted.
    EXPECT_EQ(img.pixel(50, 5), qRgb(255, 255, 255));
}

TEST(DocViewPaint, ShownStripsAndWhereTheyGo)
{
    TViewDoc d(300, 400);
    d.SetLines(50);
    d.V().SetOriginY(500);
    d.Paint();
    ASSERT_EQ(d.V().StripCount(), 3);
    // The view shows 500 .. 900, which touches strip 1 (400 .. 800) and strip 2 (800 .. 1200).
    // Strip 0 was never on show and so was never made.
    EXPECT_EQ(d.V().HeldStrip(0), nullptr);
    const TDocContentCachedItem* s1 = d.V().HeldStrip(1);
    const TDocContentCachedItem* s2 = d.V().HeldStrip(2);
    ASSERT_TRUE(s1 && s2);
    ASSERT_NE(s1->Bitmap(), nullptr);
    ASSERT_NE(s2->Bitmap(), nullptr);
    EXPECT_EQ(s1->Y(), 400);
    // Regions are in view coordinates, strip y minus origin: 400 - 500 = -100 and 800 - 500 = 300.
    // Y() stays in document coordinates.
    EXPECT_EQ(s1->Region(), QRectF(0, -100, 300, 400));
    EXPECT_EQ(s2->Region(), QRectF(0, 300, 300, 400));
}

TEST(DocViewPaint, PaintedLinesLandAtTheirViewY)
{
    TViewDoc d(300, 400);
    d.SetLines(50);
    d.ShadeParagraphs({clRed, clBlue}); // even lines red, odd blue, 20 units each
    // The start, an origin that shows parts of two strips, and the very end of the range.
    for (int origin : {0, 500, 616}) {
        d.V().SetOriginY(origin);
        const QImage img = d.Paint();
        for (int y : {2, 18, 150, 380}) {
            const int line = (y + origin) / 20;
            const QRgb want = line % 2 ? qRgb(0, 0, 255) : qRgb(255, 0, 0);
            EXPECT_EQ(img.pixel(100, y), want) << "origin " << origin << " y " << y;
        }
    }
}

TEST(DocViewPaint, PaintingCopiesCachesAndLaysOutNothing)
{
    TViewDoc d(300, 400);
    d.SetLines(50);
    // Cleared after the layout of SetLines, so that only measuring done by the paints is counted.
    d.Layout->Measures = 0;
    d.Paint(); // strips 0 and 1 (the second starts at the view's bottom edge)
    const int64_t first = d.V().LinesRendered();
    EXPECT_GT(first, 0);
    d.Paint();
    // These origins show at most 150 .. 550, which strips 0 and 1 already cover, so the paints
    // have only to copy.
    for (int origin : {100, 150, 0}) {
        d.V().SetOriginY(origin);
        d.Paint();
    }
    EXPECT_EQ(d.V().LinesRendered(), first) << "scroll steps over built strips render nothing";
    d.V().SetOriginY(500); // strip 2 shows for the first time
    d.Paint();
    const int64_t second = d.V().LinesRendered();
    EXPECT_GT(second, first);
    // 450 .. 850 needs strips 1 and 2, both still held from before.
    d.V().SetOriginY(450);
    d.Paint();
    EXPECT_EQ(d.V().LinesRendered(), second);
    EXPECT_EQ(d.Layout->Measures, 0) << "a paint never lays out text";
    // Dropping the caches forces the strips to be rendered again but leaves the line layout as it
    // is.
    d.V().ClearContentCaches();
    d.Paint();
    EXPECT_GT(d.V().LinesRendered(), second);
}

TEST(DocViewPaint, BitmapSizesAtScaleTwo)
{
    TViewDoc d(300, 400, 2);
    d.SetLines(50);
    d.Paint();
    ASSERT_TRUE(d.V().HeldStrip(0) && d.V().HeldStrip(0)->Bitmap());
    // A strip bitmap has 2 units to spare in each direction before scaling: (300 + 2) * 2 = 604
    // and (400 + 2) * 2 = 804.
    EXPECT_EQ(d.V().HeldStrip(0)->Bitmap()->size(), QSize(604, 804));
    d.V().SetViewByPage(true);
    d.Paint();
    ASSERT_NE(d.V().PageImage(), nullptr);
    // The page bitmap is 8 units wider than the view and exactly as high: (300 + 8) * 2 = 616 and
    // 400 * 2 = 800.
    EXPECT_EQ(d.V().PageImage()->size(), QSize(616, 800));
}

// A view placed far wider than a picture may be, or scaled past it: its strip and page bitmaps
// are made within the picture limit, and the text at their left still shows.
TEST(DocViewPaint, BitmapsOfAHugeViewStayWithinThePictureLimit)
{
    struct Case {
        int W, H;
        float Scale;
    };
    for (const Case c : {Case{20000, 600, 1}, Case{3000, 400, 2}}) {
        TViewDoc d(c.W, c.H, c.Scale);
        d.SetLines(50);
        const QImage shown = d.Paint();
        // A strip that was never made and one that has no bitmap both end up as null, so the
        // assertion below covers the two cases.
        const QImage* strip = d.V().HeldStrip(0) ? d.V().HeldStrip(0)->Bitmap() : nullptr;
        ASSERT_NE(strip, nullptr) << c.W;
        EXPECT_LE(strip->width(), MaxPictureSide) << c.W;
        EXPECT_LE(strip->height(), MaxPictureSide) << c.W;
        int inked = 0;
        // Looks only at the top left, where the first two lines have their text. Their paragraphs
        // are unshaded, so what is not white there is glyph ink.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                if (shown.pixel(x, y) != QColor(Qt::white).rgba()) ++inked;
        EXPECT_GT(inked, 10) << "the first lines show at " << c.W;
        d.V().SetViewByPage(true);
        d.Paint();
        ASSERT_NE(d.V().PageImage(), nullptr) << c.W;
        EXPECT_LE(d.V().PageImage()->width(), MaxPictureSide) << c.W;
    }
}

TEST(DocViewPaint, AFloatedObjectStoredFarDownKeepsTheStripsBounded)
{
    // A short document whose floated object, anchored past the text (so never laid out), stores a
    // position near 2^31 or a bottom margin of 10^184 points: loaded, painted and scrolled through
    // in a 16 px high view, the view holds a bounded number of strips.
    struct Case {
        int32_t Position;
        double BottomMargin;
    } cases[] = {{2'000'000'000, 2}, {2'147'483'640, 2}, {1'111'372'134, 3e184}};
    for (const Case& c : cases) {
        TViewDoc a(300, 400);
        a.SetLines(3);
        auto obj = std::make_unique<TDrawingObj>(a.V().Engine(), 1, TRect{0, 0, 30, 20}, nullptr, nullptr);
        obj->MutableInfo().oiPosition = c.Position;
        obj->MutableInfo().oiAnchorAt = 0xFFFFFFF0;
        obj->MutableInfo().oiMargins.omBottom = c.BottomMargin;
        a.V().Engine()->eiObjects->Add(std::move(obj));
        // The first view serves only to produce the stored bytes; the checks run on a second view
        // that gets the object by loading it.
        const QByteArray block = GetData(*a.V().Engine());

        TViewDoc d(300, 16);
        ASSERT_TRUE(d.V().SetData(reinterpret_cast<const uint8_t*>(block.constData()), size_t(block.size())));
        const int32_t doc = d.V().DocumentHeight();
        // The position is cut down to a limit, not thrown away: the document still reaches far
        // past its three lines, so at 16 units each there are more than 62,500 possible strips.
        EXPECT_GT(doc, 1'000'000) << c.Position;
        EXPECT_LE(doc, TEditorObjects::MaxPosition) << c.Position;
        // Adding 15 before dividing rounds up, so a last strip that is only partly filled still
        // counts.
        EXPECT_EQ(d.V().StripCount(), (doc + 15) / 16) << c.Position;
        // The bytes of one full strip at scale 1: 300 + 2 wide, 16 + 2 high, 4 bytes per pixel.
        const size_t stripBytes = size_t(302) * 18 * 4;
        auto held = [&] {
            size_t bytes = 0;
            // A held strip may have no bitmap, in which case it adds nothing to the total.
            for (const auto& s : d.V().Strips()) bytes += s->Bitmap() ? size_t(s->Bitmap()->sizeInBytes()) : 0;
            EXPECT_LE(d.V().Strips().size(), TDocumentView::MaxHeldStrips) << c.Position;
            EXPECT_LE(bytes, TDocumentView::MaxHeldStrips * stripBytes) << c.Position;
        };
        d.Paint();
        held();
        // To the end, where the object is, then through the document and back up.
        d.V().KeyDown(Qt::Key_End, false);
        d.Paint();
        held();
        // Strips are 16 high here, so this is the strip at the view's top edge after the jump to
        // the end.
        const int32_t last = d.V().Viewport().y() / 16;
        ASSERT_NE(d.V().HeldStrip(last), nullptr) << c.Position;
        EXPECT_NE(d.V().HeldStrip(last)->Bitmap(), nullptr) << c.Position;
        for (int i = 40; i >= 0; --i) {
            // Forty even steps from the end to the top. The product is formed in 64 bits because
            // the range times 40 can exceed 32 bits.
            d.V().SetOriginY(int32_t(int64_t(d.V().MaxVScroll()) * i / 40));
            d.Paint();
            held();
        }
        EXPECT_NE(d.V().HeldStrip(0), nullptr) << c.Position;
        // Which strips are dropped depends on distance from the view: back at the top, strip 0
        // must be present and the one from the end gone.
        EXPECT_EQ(d.V().HeldStrip(last), nullptr) << c.Position << ": the farthest strips are let go";
    }
}

TEST(DocViewPaint, RenderToBitmapCapsHeightAndRestoresTheView)
{
    TViewDoc d(300, 400);
    d.SetLines(150); // 3000 units
    d.V().SetOriginY(700);
    const int top = d.V().TopIndex();
    auto bm = d.V().RenderToBitmap();
    ASSERT_NE(bm, nullptr);
    // The document is 3000 units high and the picture is cut at 2048.
    EXPECT_EQ(bm->height(), 2048);
    EXPECT_EQ(bm->width(), 300);
    EXPECT_EQ(d.V().TopIndex(), top);
    // Rendering must leave the scroll position, top line and layout bound as they were, or the
    // next paint would start somewhere else.
    EXPECT_EQ(d.V().Viewport().y(), 700);
    EXPECT_EQ(d.V().Engine()->eiBoundRect.Height(), 400);
}

TEST(DocViewPaint, RenderToBitmapDrawsFromTheTop)
{
    TViewDoc d(300, 400);
    d.SetLines(30);
    d.ShadeParagraphs({clRed, clBlue});
    d.V().SetOriginY(100);
    d.Layout->Measures = 0;
    auto bm = d.V().RenderToBitmap();
    EXPECT_EQ(d.Layout->Measures, 0);
    ASSERT_EQ(bm->height(), 600);
    EXPECT_EQ(bm->pixel(100, 10), qRgb(255, 0, 0));
    EXPECT_EQ(bm->pixel(100, 30), qRgb(0, 0, 255));
    EXPECT_EQ(bm->pixel(100, 590), qRgb(0, 0, 255));
}

TEST(DocViewOverlays, MarksSelectionAndHighlightRectangles)
{
    TViewDoc d(300, 400);
    d.SetLines(10); // line k starts at 4k: "ab" CR LF
    d.V().Marks()->SetMarkAt(0, 2);
    d.V().Marks()->SetMarkAt(8, 10);
    ASSERT_EQ(d.V().MarkLayer().Count(), 2);
    EXPECT_EQ(d.V().MarkLayer().List[0].top(), 0);
    EXPECT_EQ(d.V().MarkLayer().List[1].top(), 40);

    TEditorProcessor& e = *d.V().Engine();
    e.SelectKey(5, 5, true);
    e.SelectKey(5, 14, true); // lines 1 .. 3
    ASSERT_EQ(d.V().SelectionLayer().Count(), 3);
    EXPECT_EQ(d.V().SelectionLayer().List[0].top(), 20);
    EXPECT_EQ(d.V().SelectionLayer().List[2].top(), 60);

    d.V().SetHighlight(20, 21, false);
    ASSERT_EQ(d.V().HighlightLayer().Count(), 1);
    EXPECT_EQ(d.V().HighlightLayer().List[0].top(), 100);
    // An empty range takes the highlight away and leaves no rectangle of zero width behind.
    d.V().SetHighlight(3, 3, false);
    EXPECT_EQ(d.V().HighlightLayer().Count(), 0);
}

// Each layer over "ab" of line 20 (document y 400 .. 420) paints at the rows where that line is
// shown: the same rows moved by the change of origin, none while the line lies below the view.
TEST(DocViewOverlays, LayersMoveWithTheOrigin)
{
    const std::pair<const char*, std::function<void(TDocumentView&)>> layers[] = {
        {"mark", [](TDocumentView& V) { V.Marks()->SetMarkAt(80, 82); }},
        {"selection", [](TDocumentView& V) {
             V.Engine()->SelectKey(80, 80, true);
             V.Engine()->SelectKey(80, 82, true);
         }},
        {"highlight", [](TDocumentView& V) { V.SetHighlight(80, 82, false); }},
    };
    // The rows where the layer changes the painted view at an origin; (-1, -1) for none.
    auto rowsAt = [](const std::function<void(TDocumentView&)>& Set, int Origin) {
        // Two views that differ only in the layer: comparing their images isolates the layer's
        // pixels from the text, which is the same in both.
        TViewDoc plain(300, 400), layered(300, 400);
        for (TViewDoc* d : {&plain, &layered}) {
            d->SetLines(50);
            d->V().SetColumns(1);
        }
        // Set while the origin is still 0 and scrolled afterwards, so the layer has to follow the
        // move and not merely be built at the right place.
        Set(layered.V());
        plain.V().SetOriginY(Origin);
        layered.V().SetOriginY(Origin);
        const QImage a = plain.Paint(), b = layered.Paint();
        std::pair<int, int> rows{-1, -1};
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    // Rows are walked from top to bottom, so the first difference fixes the upper
                    // row and the last one seen is left as the lower.
                    if (rows.first < 0) rows.first = y;
                    rows.second = y;
                }
        return rows;
    };
    for (const auto& [name, set] : layers) {
        const std::pair<int, int> at300 = rowsAt(set, 300), at350 = rowsAt(set, 350);
        // At origin 300 the line is shown at 100 .. 120. The bounds are loose because a layer may
        // reach slightly above the line or below it.
        EXPECT_GE(at300.first, 100 - 2) << name;
        EXPECT_LT(at300.first, 120) << name;
        EXPECT_GT(at300.second, at300.first) << name;
        EXPECT_LT(at300.second, 140) << name;
        EXPECT_EQ(at350, std::make_pair(at300.first - 50, at300.second - 50)) << name;
        // At origin 0 the line starts at 400, just under the last visible row.
        EXPECT_EQ(rowsAt(set, 0), std::make_pair(-1, -1)) << name;
    }
}

TEST(DocViewOverlays, SelectionPaintsOverItsText)
{
    TViewDoc d(300, 400);
    d.SetLines(50); // line k starts at 4k
    d.V().SetOriginY(300);
    TEditorProcessor& e = *d.V().Engine();
    e.SelectKey(80, 80, true);
    e.SelectKey(80, 82, true); // "ab" of line 20, document y 400 .. 420
    ASSERT_EQ(d.V().SelectionLayer().Count(), 1);
    // Layer rectangles are kept in document coordinates, so the origin has to be taken off before
    // they are compared with pixels.
    const QRectF r = d.V().SelectionLayer().List[0].translated(0, -300);
    ASSERT_GT(r.width(), 2);
    const QImage img = d.Paint();
    const QPoint inside = r.center().toPoint();
    EXPECT_NE(img.pixel(inside.x(), inside.y()), qRgb(255, 255, 255));
    // Three pixels beyond the top and right edges the view must still be white, which shows that
    // the fill keeps to its rectangle.
    EXPECT_EQ(img.pixel(inside.x(), int(r.top()) - 3), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(int(r.right()) + 3, inside.y()), qRgb(255, 255, 255));
}

TEST(DocViewPaint, ObjectAreaRefreshRendersOneStrip)
{
    TViewDoc d(300, 400);
    d.SetLines(50);
    d.V().SetOriginY(500);
    d.Paint(); // strips 1 and 2
    const int64_t before = d.V().LinesRendered();
    // The y is a document position: 850 lies in strip 2 (800 .. 1200). The strip is rendered at
    // once, before any paint.
    d.V().RefreshObjectArea(10, 850);
    const int64_t one = d.V().LinesRendered() - before;
    EXPECT_GE(one, 7); // strip 2 holds lines 40 .. 49
    // Rendering strip 1 as well would add some twenty lines and pass this bound.
    EXPECT_LE(one, 11);
    d.Paint();
    // The following paint finds both strips up to date and copies them.
    EXPECT_EQ(d.V().LinesRendered() - before, one);
}

TEST(DocViewPaint, HostPaintHandlerReplacesThePainting)
{
    TViewDoc d(300, 400);
    d.SetLines(10);
    d.ShadeParagraphs({clRed});
    QRectF given;
    d.V().OnPaint = [&](TObject*, QPainter&, const QRectF& r) { given = r; };
    const QImage img = d.Paint();
    // The handler is given the whole view area, and the view then draws nothing itself, not even
    // the strips.
    EXPECT_EQ(given, QRectF(0, 0, 300, 400));
    EXPECT_EQ(img.pixel(100, 10), qRgb(255, 255, 255));
    EXPECT_EQ(d.V().LinesRendered(), 0);
}

TEST(DocViewPaint, ShownViewPaintsItselfAndHidingFreesThePictures)
{
    TViewDoc d(300, 400);
    d.SetLines(50);
    d.ShadeParagraphs({clRed});
    d.V().show();
    // Grabbing goes through the widget's own paint event, whereas the fixture calls Paint
    // directly.
    const QImage shot = d.V().grab().toImage();
    EXPECT_EQ(shot.pixel(100, 10), qRgb(255, 0, 0));
    ASSERT_TRUE(d.V().HeldStrip(0) && d.V().HeldStrip(0)->Bitmap());
    d.V().hide();
    // Hiding gives up the bitmaps only. The strip count and the strip objects stay, so the view
    // can be painted again without a new layout.
    EXPECT_EQ(d.V().StripCount(), 3);
    ASSERT_NE(d.V().HeldStrip(0), nullptr);
    EXPECT_EQ(d.V().HeldStrip(0)->Bitmap(), nullptr);
}

// ---- pages -----------------------------------------------------------------------------------

TEST(DocViewPages, QueryNextPageOutsideThePages)
{
    TViewDoc d(300, 200);
    d.SetLines(20); // 400 units: two pages of 10 lines
    d.V().SetViewByPage(true);
    ASSERT_EQ(d.V().PageCount(), 2);
    EXPECT_EQ(d.V().PageIndex(), 1);
    std::vector<int> asked;
    d.V().OnQueryNextPage = [&](TObject*, int delta) { asked.push_back(delta); };
    int changed = 0;
    d.V().OnPageChanged = [&](TObject*) { ++changed; };
    // Pages count from 1. One step past either end asks the host for a neighbour, 3 giving +1 and
    // 0 giving -1; 5 is further out and is ignored. None of the three changes the page.
    d.V().SetPageIndex(3);
    d.V().SetPageIndex(0);
    d.V().SetPageIndex(5);
    EXPECT_EQ(asked, (std::vector<int>{1, -1}));
    EXPECT_EQ(changed, 0);
    d.V().SetPageIndex(2);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(d.V().TopIndex(), 10);
    for (auto [idx, page] : {std::pair{0, 1}, {39, 1}, {40, 2}, {78, 2}, {79, 0}}) // 78: the text length
        EXPECT_EQ(d.V().PageOfIndex(idx), page) << idx;
}

TEST(DocViewPages, HighlightTurnsToThePageHoldingMostOfIt)
{
    // Lines of "ab" CR LF: page 2 starts at line 10, index 40.
    struct Case {
        uint32_t A, B;
        int Page;
    } cases[] = {{35, 75, 2}, {10, 50, 1}, {42, 48, 2}, {5, 15, 1}, {20, 60, 2}};
    for (const Case& c : cases) {
        TViewDoc d(300, 200);
        d.SetLines(20);
        d.V().SetViewByPage(true);
        d.V().SetHighlight(c.A, c.B, true);
        EXPECT_EQ(d.V().PageIndex(), c.Page) << c.A << ".." << c.B;
        EXPECT_EQ(d.V().Engine()->eiHighStart, int32_t(c.A));
    }
}

TEST(DocViewPages, PageBitmapShowsTheCurrentPage)
{
    TViewDoc d(300, 200);
    d.SetLines(20);
    d.ShadeParagraphs({clRed, clRed, clRed, clRed, clRed, clRed, clRed, clRed, clRed, clRed, clBlue});
    d.V().SetViewByPage(true);
    EXPECT_EQ(d.Paint().pixel(100, 10), qRgb(255, 0, 0));
    d.V().SetPageIndex(2);
    // Turning the page drops the old picture at once; the new one is made by the next paint.
    EXPECT_EQ(d.V().PageImage(), nullptr);
    EXPECT_EQ(d.Paint().pixel(100, 10), qRgb(0, 0, 255)); // line 10 on top
}

TEST(DocViewPages, ColumnsOfAPageSideBySide)
{
    TViewDoc d(420, 200);
    d.SetLines(40);
    d.V().SetColumns(2); // 2 columns of 205: pitch 215
    d.ShadeParagraphs({clRed, clRed, clRed, clRed, clRed, clRed, clRed, clRed, clRed, clRed, clBlue, clBlue,
                       clBlue, clBlue, clBlue, clBlue, clBlue, clBlue, clBlue, clBlue});
    d.V().SetViewByPage(true);
    // Each column holds 200 / 20 = 10 lines, so a page of two columns takes 20 of the 40 lines.
    ASSERT_EQ(d.V().PageCount(), 2);
    const QImage img = d.Paint();
    EXPECT_EQ(img.pixel(100, 10), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(300, 10), qRgb(0, 0, 255)); // lines 10.. in the second column
    EXPECT_EQ(d.V().LineOrigin(12), QPoint(215, 40));
}

// ---- fixed-width columns ---------------------------------------------------------------------

TEST(DocViewFixed, ModeSwitchesAndScrollbar)
{
    TViewDoc d(600, 200);
    d.SetLines(30); // 600 units: three columns of 10 lines
    d.V().SetFixColumnWidth(250);
    EXPECT_TRUE(d.V().UsingFixColumnWidth());
    EXPECT_EQ(d.V().Scrollbar()->orientation(), Qt::Horizontal);
    ASSERT_NE(d.V().ColumnList(), nullptr);
    EXPECT_EQ(d.V().ColumnList()->Count(), 3);
    EXPECT_EQ(d.V().Columns(), 3);
    // Three columns of 250 make 750, and 750 - 600 = 150. The 16 spare units of vertical scrolling
    // are not added here.
    EXPECT_EQ(d.V().GetMaxColumnScroll(), 150);
    const int repaints = d.Repaints;
    d.V().SetFixColumnWidth(250);
    EXPECT_EQ(d.Repaints, repaints) << "the same width builds nothing again";
    d.V().FixColumnWidthScrollTo(400);
    // In this mode the viewport's x is the negated scroll position, unlike the positive y of
    // vertical scrolling. A request for 400 is clamped to 150 first.
    EXPECT_EQ(d.V().Viewport().x(), -150);
    d.V().FixColumnWidthScrollTo(-20);
    EXPECT_EQ(d.V().Viewport().x(), 0);
    // A width of 150 is too small for this mode, so the view goes back to vertical scrolling and a
    // single column.
    d.V().SetFixColumnWidth(150);
    EXPECT_FALSE(d.V().UsingFixColumnWidth());
    EXPECT_EQ(d.V().Scrollbar()->orientation(), Qt::Vertical);
    EXPECT_EQ(d.V().Columns(), 1);
}

TEST(DocViewFixed, ColumnBitmapWidths)
{
    struct Case {
        float Scale;
        // The width is 250 times the scale with a floor of 100: at 0.25 the product would be 62.5.
        int Width;
    } cases[] = {{1, 250}, {0.25f, 100}, {2, 500}};
    for (const Case& c : cases) {
        TViewDoc d(600, 200, c.Scale);
        d.SetLines(30);
        d.V().SetFixColumnWidth(250);
        d.V().BuildFixedColumnBitmap(0);
        ASSERT_NE(d.V().ColumnList()->GetItems(0)->Bitmap(), nullptr);
        EXPECT_EQ(d.V().ColumnList()->GetItems(0)->Bitmap()->width(), c.Width) << c.Scale;
    }
}

TEST(DocViewFixed, PaintedColumnsFollowTheScroll)
{
    TViewDoc d(600, 200);
    d.SetLines(30);
    // Ten red lines and then ten blue, repeated: column 0 is red, column 1 blue and column 2 red
    // again.
    d.ShadeParagraphs({clRed, clRed, clRed, clRed, clRed, clRed, clRed, clRed, clRed, clRed, clBlue, clBlue,
                       clBlue, clBlue, clBlue, clBlue, clBlue, clBlue, clBlue, clBlue});
    d.V().SetFixColumnWidth(250);
    QImage img = d.Paint();
    EXPECT_EQ(img.pixel(100, 10), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(300, 10), qRgb(0, 0, 255));
    d.V().FixColumnWidthScrollTo(150);
    img = d.Paint();
    EXPECT_EQ(img.pixel(120, 10), qRgb(0, 0, 255)); // column 1 now starts at x 100
    // Column 0 is still partly visible at scroll 150 of 250, so the top position remains its first
    // character.
    EXPECT_EQ(d.V().TopPosIndex(), 0);
    d.V().FixColumnWidthScrollTo(0);
    d.V().SetTopPosIndex(10);
    EXPECT_EQ(d.V().Viewport().x(), -150);
}

TEST(DocViewFixed, AHugeColumnWidthKeepsEveryColumnReachable)
{
    TViewDoc d(600, 200);
    d.SetLines(300); // 30 columns of 10 lines; 30 columns of 1e8 units pass the integer range
    d.V().SetFixColumnWidth(100000000);
    ASSERT_TRUE(d.V().UsingFixColumnWidth());
    const int32_t w = d.V().ColumnWidth();
    // The requested width is cut to the mode's maximum, which keeps the product of columns and
    // width within range; 30 * 100,000,000 would be 3,000,000,000.
    EXPECT_EQ(w, TDocumentView::MaxFixColumnWidth);
    const int32_t n = d.V().ColumnList()->Count();
    ASSERT_EQ(n, 30);
    // Widened before multiplying, so that the expected value is correct whatever the product comes
    // to.
    EXPECT_EQ(d.V().GetMaxColumnScroll(), int64_t(n) * w - 600);
    for (int32_t k : {1, 15, 29}) {
        d.V().FixColumnWidthScrollTo(int64_t(k) * w);
        EXPECT_EQ(d.V().Viewport().x(), -k * w) << k;
        // Scrolling by a whole number of widths puts column k at the left edge, and the top
        // position is that column's first character.
        EXPECT_EQ(d.V().TopPosIndex(), d.V().ColumnList()->GetItems(k)->startIndex) << k;
    }
    d.V().FixColumnWidthScrollTo(0);
    d.V().KeyDown(Qt::Key_End, false);
    EXPECT_EQ(d.V().Viewport().x(), -(int64_t(n) * w - 600));
    d.V().KeyDown(Qt::Key_PageDown, false); // past the end stays at the end
    EXPECT_EQ(d.V().Viewport().x(), -(int64_t(n) * w - 600));
}

// ---- loading, templates and properties -------------------------------------------------------

TEST(DocViewLoad, RefusesShortForeignAndBrokenFiles)
{
    QTemporaryDir dir;
    TViewDoc other(300, 400);
    other.SetLines(5);
    const QByteArray good = GetData(*other.V().Engine());
    QByteArray header(23, '\0');
    header[0] = 0x01, header[1] = 0x07;
    QByteArray old = header + QByteArray(40, '\0');
    old[1] = 0x05; // an old identifier
    QByteArray bigText = good;
    bigText[2] = char(0xFF), bigText[3] = char(0xFF), bigText[4] = char(0xFF); // text size beyond the markup
    struct Case { const char* name; QByteArray bytes; };
    const Case cases[] = {
        {"short", header},
        {"old", old},
        {"tables cut off", good.left(23 + 40)},
        {"text cut off", good.left(good.size() - 3)},
        {"text size beyond the markup", bigText},
    };
    TViewDoc d(300, 400);
    d.SetLines(3);
    // The stored form of the whole document, so a refused load that altered any saved part would
    // show up in the comparison below.
    const QByteArray before = GetData(*d.V().Engine());
    int recolors = 0;
    d.V().OnRecolor = [&](TObject*) { ++recolors; };
    for (const Case& c : cases) {
        QFile f(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        // Closed before loading, so that the bytes are on disk when the view opens the file by
        // name.
        f.close();
        EXPECT_FALSE(d.V().LoadDocument(f.fileName())) << c.name;
        EXPECT_EQ(GetData(*d.V().Engine()), before) << c.name;
    }
    EXPECT_FALSE(d.V().LoadDocument(dir.filePath("missing")));
    // A refused load must not run the recolour handler either, for there is no new content to
    // recolour.
    EXPECT_EQ(recolors, 0);
}

TEST(DocViewLoad, SavedDocumentLoadsBack)
{
    QTemporaryDir dir;
    TViewDoc a(300, 400);
    a.SetLines(50);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    const uint32_t n = a.V().SaveDataToStream(&buf);
    EXPECT_EQ(n, uint32_t(buf.data().size()));
    QFile f(dir.filePath("doc"));
    f.open(QIODevice::WriteOnly);
    f.write(buf.data());
    f.close();

    TViewDoc b(300, 400);
    int recolors = 0;
    b.V().OnRecolor = [&](TObject*) { ++recolors; };
    b.V().SetOriginY(100);
    ASSERT_TRUE(b.V().LoadDocument(f.fileName()));
    // A successful load calls the handler exactly once.
    EXPECT_EQ(recolors, 1);
    EXPECT_EQ(b.V().TextLength(), a.V().TextLength());
    EXPECT_EQ(b.Lines().Count(), 50);
    EXPECT_EQ(b.V().MaxVScroll(), 616);
    EXPECT_EQ(b.V().Viewport(), QPoint(0, 0));
    // Follows from the layout after loading: 50 lines make 1000 units, which need three strips of
    // 400.
    EXPECT_EQ(b.V().StripCount(), 3);
}

TEST(DocViewLoad, UnsizedBlockIsRefused)
{
    TViewDoc a(300, 400);
    a.SetLines(5);
    const QByteArray block = GetData(*a.V().Engine());
    TViewDoc b(300, 400);
    // The cast reaches the base class's SetData, which takes a pointer and no size. Without a
    // length nothing can be checked against the block's end, so the document stays empty.
    static_cast<TAbstractFormatEditor&>(b.V()).SetData(reinterpret_cast<const uint8_t*>(block.constData()));
    EXPECT_EQ(b.V().TextLength(), 0u);
    EXPECT_TRUE(b.V().SetData(reinterpret_cast<const uint8_t*>(block.constData()), size_t(block.size())));
    EXPECT_EQ(b.V().TextLength(), a.V().TextLength());
    b.V().Marks()->SetMarkAt(0, 2);
    // The size passed is 30 although the block is longer. The refusal has to come before anything
    // is cleared, so the text and the mark set just above both survive.
    EXPECT_FALSE(b.V().SetData(reinterpret_cast<const uint8_t*>(block.constData()), 30));
    EXPECT_EQ(b.V().TextLength(), a.V().TextLength());
    EXPECT_EQ(b.V().Marks()->Count(), 1);
}

TEST(DocViewLoad, TemplateFromBufferLaysOutOnlyWhenTaken)
{
    TViewDoc src(300, 400);
    src.SetLines(2);
    src.V().SetDocumentType(TEditorDocumentType::dtTemplate);
    const QByteArray tpl = GetData(*src.V().Engine());

    TViewDoc d(300, 400);
    d.SetLines(3);
    d.Layout->Measures = 0;
    // With a size of 10 the template is refused: the result is 0 and no layout is run for a
    // document that has not changed.
    EXPECT_EQ(d.V().LoadTemplateFromBuffer(reinterpret_cast<const uint8_t*>(tpl.constData()), 10), 0);
    EXPECT_EQ(d.Layout->Measures, 0);
    EXPECT_EQ(d.V().LoadTemplateFromBuffer(reinterpret_cast<const uint8_t*>(tpl.constData()), size_t(tpl.size())), 1);
    EXPECT_GT(d.Layout->Measures, 0);
}

TEST(DocViewLoad, ClearKeepsTemplateFormats)
{
    for (auto type : {TEditorDocumentType::dtNormal, TEditorDocumentType::dtUseTemplate}) {
        TViewDoc d(300, 400);
        TCharFormat f = TAbstractFormatEditor::DefaultFontFormat();
        f.ftHeight = 30;
        // Gives the document a second font format, so that keeping the formats (2) can be told
        // from resetting them (1) after Clear.
        d.V().Engine()->eiFonts->AddFontFormat(&f);
        d.SetLines(3);
        d.V().SetDocumentType(type);
        d.V().Clear();
        EXPECT_EQ(d.V().TextLength(), 0u);
        EXPECT_EQ(d.V().Engine()->eiFonts->Count(), type == TEditorDocumentType::dtUseTemplate ? 2 : 1);
    }
}

TEST(DocViewProps, RecolorsRefreshesOnlyWithAHandler)
{
    TViewDoc d(300, 400);
    d.SetLines(3);
    const int before = d.Repaints;
    // Without a handler no colour can have changed, so no repaint is asked for. With one, a single
    // call gives one handler run and one repaint.
    d.V().Recolors();
    EXPECT_EQ(d.Repaints, before);
    int recolors = 0;
    d.V().OnRecolor = [&](TObject*) { ++recolors; };
    d.V().Recolors();
    EXPECT_EQ(recolors, 1);
    EXPECT_EQ(d.Repaints, before + 1);
}

TEST(DocViewProps, DefaultsAndEngineCopies)
{
    // Made without the fixture, so that nothing has altered the size, scale or layout before the
    // defaults are read.
    TDocumentView v;
    EXPECT_EQ(v.size(), QSize(300, 450));
    EXPECT_EQ(v.Options(), TEditorOptions{TEditorOption::eoObjectClick});
    EXPECT_EQ(v.Engine()->Options(), TEditorOptions{TEditorOption::eoObjectClick});
    EXPECT_EQ(v.LineBetweenColor(), 0x50000000u);
    EXPECT_EQ(v.SelectionLayer().Color(), ColorToAlphaColor(0xA05000));
    EXPECT_FLOAT_EQ(v.MarkLayer().Opacity(), 0.3f);
    EXPECT_EQ(v.PageIndex(), 1);
    ASSERT_NE(v.StartSelector(), nullptr);
    EXPECT_TRUE(v.StartSelector()->isHidden());
    EXPECT_EQ(v.EndSelector()->FrameIndex(), 1);
    EXPECT_EQ(v.Engine()->eiLines->Count(), 1); // the empty document laid out once
    v.SetHighlightStyle(TEditorHighlightType::htBar);
    v.SetMarkType(TEditorMarkType::mtColor);
    v.SetHighlightColor(0x00FF00);
    EXPECT_EQ(v.Engine()->eiHighlightStyle, 1);
    EXPECT_EQ(v.Engine()->eiState, 1);
    EXPECT_EQ(v.Engine()->eiHighColor, 0x00FF00u);
    // The colour is kept twice, plain in the engine and with alpha in the layer that paints it;
    // the setter has to update both.
    EXPECT_EQ(v.HighlightLayer().Color(), ColorToAlphaColor(0x00FF00));
}

TEST(DocViewProps, EnableUpdateHoldsLayoutBack)
{
    TViewDoc d(300, 400);
    d.SetLines(3);
    d.V().SetEnableUpdate(false);
    d.Layout->Measures = 0;
    // Both settings change the layout. While updates are off they are only stored, and turning
    // updates on again does the layout that was held back.
    d.V().SetSpacing(20);
    d.V().SetColumns(2);
    EXPECT_EQ(d.Layout->Measures, 0);
    d.V().SetEnableUpdate(true);
    EXPECT_GT(d.Layout->Measures, 0);
}

TEST(DocViewResize, RelayoutKeepsTheTopText)
{
    TViewDoc d(300, 400);
    d.SetLines(50);
    d.V().ScrollToLine(20);
    d.Resize(250, 300);
    EXPECT_EQ(d.V().TopIndex(), 20);
    EXPECT_EQ(d.V().Viewport().y(), 400);
    EXPECT_EQ(d.V().MaxVScroll(), 716);
    // With nothing left to scroll, keeping the top text gives way to the range, and the origin
    // falls back to 0.
    d.Resize(250, 2000); // the whole document fits
    EXPECT_EQ(d.V().Viewport().y(), 0);
    EXPECT_EQ(d.V().TopIndex(), 0);
}

} // namespace
} // namespace pimoli::test
