// Drawing laid-out lines: runs and colours, highlight, marks, tab stops with leaders and bars,
// alignment and justification, objects, shading and borders; probed pixel by pixel.
#include "DrawFixture.h"

#include "document/model/FEText.h"

#include <gtest/gtest.h>

namespace pimoli {
namespace {

using namespace pimoli::test;

// Colour letters of N glyphs 6 wide from X0, sampled in row Y.
QString Letters(const QImage& Img, int Y, int X0, int N)
{
    // Samples two pixels into each 6-wide box, so X0 = 5 reads x 7, 13, 19 and so on. It fits runs
    // of letters without spaces, since a space is 4 wide.
    QString s;
    for (int i = 0; i < N; ++i) s += ColourLetter(Img.pixel(X0 + 6 * i + 2, Y));
    return s;
}

// Glyph boxes of a line whose top is at 0 cover rows 3..9; row 5 runs through all of them.
constexpr int GlyphRow = 5;

TEST(LineDraw, TheFixtureFontIsTheBitmapFont)
{
    TDrawDoc d;
    // The pixel numbers in these tests rest on this font: letters 6 wide, spaces 4 and a baseline
    // of 8. A substitute font would make them all fail, so this test names the cause.
    ASSERT_NE(d.Font(0)->DibFontHandle(), nullptr);
    EXPECT_FLOAT_EQ(d.Font(0)->CharWidth(u'a'), 6);
    EXPECT_FLOAT_EQ(d.Font(0)->CharWidth(u' '), 4);
    EXPECT_FLOAT_EQ(d.Font(0)->Baseline(), 8);
}

TEST(LineDraw, RunsOfEachFormatInTheirOwnColour)
{
    TDrawDoc d;
    const uint8_t red = d.AddFont(clRed);
    d.Add(QStringLiteral("ab "));
    d.Add(QStringLiteral("cd"), red);
    d.Add(QStringLiteral("e"));
    d.Layout();
    ASSERT_EQ(d.LineCount(), 1);
    const QImage img = d.DrawAll();
    // The text starts at 5. "ab " is 6 + 6 + 4 = 16 wide, so "cd" starts at 21, and the three
    // letters up to 38 form one range whatever their colour.
    EXPECT_EQ(InkRanges(img, GlyphRow), QStringLiteral("5-16 21-38"));
    EXPECT_EQ(InkRanges(img, 2), QString()) << "glyph boxes start at row 3";
    EXPECT_EQ(Letters(img, GlyphRow, 21, 3), QStringLiteral("rrk"));
    EXPECT_EQ(d.Doc->eiCurrentLine.tmRight, 39) << "where the text ended";
    // The font item is shared by every run of this format, so a colour left in it would show in
    // the next drawing.
    EXPECT_EQ(d.Font(red)->TextColor(), clRed) << "the run's font is back in its own colour";
}

TEST(LineDraw, HighlightColoursTheRangeBothEndsIncluded)
{
    struct Case {
        const char* What;
        int Start, End;
        TEditorHighlightType Style;
        bool Printing;
        const char* Colours;
    };
    // One letter for each character: 1 .. 3 colours "bcd", both ends included. The range 5 .. 9
    // runs past the text and colours just the "f". When printing, the highlight is left out.
    const Case cases[] = {
        {"text style", 1, 3, TEditorHighlightType::htText, false, "kbbbkk"},
        {"bar style draws white", 1, 3, TEditorHighlightType::htBar, false, "kwwwkk"},
        {"equal ends highlight nothing", 4, 4, TEditorHighlightType::htText, false, "kkkkkk"},
        {"last character", 5, 9, TEditorHighlightType::htText, false, "kkkkkb"},
        {"not when printing", 1, 3, TEditorHighlightType::htText, true, "kkkkkk"},
    };
    for (const Case& c : cases) {
        TDrawDoc d;
        d.Add(QStringLiteral("abcdef"));
        d.Layout();
        // Set after the layout: a highlight changes how the glyphs are painted, not where they
        // stand.
        d.Doc->eiHighStart = c.Start;
        d.Doc->eiHighEnd = c.End;
        d.Doc->eiHighColor = clBlue;
        d.Doc->eiHighlightStyle = uint8_t(c.Style);
        d.Doc->eiPrinting = c.Printing;
        QImage img(200, 40, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        img = d.DrawAll(200, 40, nullptr, img);
        EXPECT_EQ(Letters(img, GlyphRow, 5, 6), QString::fromLatin1(c.Colours)) << c.What;
    }
}

TEST(LineDraw, MarkedRunsTakeTheStateColourOrAZigzagUnderline)
{
    TDrawDoc d;
    d.Add(QStringLiteral("ab"));
    // The mark bit on top of format 0 makes "cd" a run of its own in the same font.
    d.Add(QStringLiteral("cd"), MarkBit);
    d.Add(QStringLiteral("ef"));
    d.Layout();
    d.Doc->eiStateColor = clRed;
    d.Doc->eiHighColor = clBlue;

    d.Doc->eiState = uint8_t(TEditorMarkType::mtColor);
    QImage img = d.DrawAll();
    EXPECT_EQ(Letters(img, GlyphRow, 5, 6), QStringLiteral("kkrrkk"));
    // Inside a highlight a coloured mark keeps the state colour.
    d.Doc->eiHighStart = 0;
    d.Doc->eiHighEnd = 5;
    img = d.DrawAll();
    // The highlight 0 .. 5 covers all six letters, so the two red ones show that the mark's colour
    // goes before the highlight's.
    EXPECT_EQ(Letters(img, GlyphRow, 5, 6), QStringLiteral("bbrrbb"));

    // Equal ends switch the highlight off, so that blue cannot hide a change in the glyphs' own
    // colour below.
    d.Doc->eiHighStart = d.Doc->eiHighEnd = 0;
    d.Doc->eiState = uint8_t(TEditorMarkType::mtZigzag);
    img = d.DrawAll(200, 30);
    EXPECT_EQ(Letters(img, GlyphRow, 5, 6), QStringLiteral("kkkkkk")) << "the glyphs keep their colour";
    // Counts over the whole height, so the test does not depend on the rows the zigzag takes.
    const auto redIn = [&](int X0, int X1) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = X0; x < X1; ++x) n += ColourLetter(img.pixel(x, y)) == u'r';
        return n;
    };
    // The marked run starts at 5 + 12 = 17 and ends at 29. The two pixels on either side of it are
    // left out of both counts.
    EXPECT_GT(redIn(17, 29), 0) << "a zigzag under the marked run";
    // The zigzag's own shape may reach a pixel past the run, never under the neighbours' glyphs.
    EXPECT_EQ(redIn(0, 15) + redIn(31, 60), 0) << "and nowhere else";
    // An underline left in the shared item would also appear under unmarked text of the same
    // format.
    EXPECT_EQ(d.Font(0)->CurrentUnderline, 0) << "the shared font item does not keep the mark's underline";
}

TEST(LineDraw, TabStopsPlaceTheTextAfterThemWithLeaders)
{
    struct Case {
        const char* What;
        uint8_t Align, Leader;
        const char* Ink;
    };
    // "ab" ends at 17; the stop at one inch lies at 96 + 5 = 101; "12" is 12 wide.
    const Case cases[] = {
        {"left", 0, 0, "5-16 101-112"},
        {"left with dots", 0, 1, "5-16 23-94 101-112"},
        {"left with dashes", 0, 2, "5-16 23-94 101-112"},
        {"centre", 1, 0, "5-16 95-106"},
        {"centre with dots from the previous x to the text", 1, 1, "5-16 23-88 95-106"},
        {"right: the number ends at the stop", 2, 0, "5-16 89-100"},
        {"right with dots up to the number", 2, 1, "5-16 23-82 89-100"},
        {"decimal as right", 3, 0, "5-16 89-100"},
    };
    for (const Case& c : cases) {
        TDrawDoc d(300);
        d.Add(QStringLiteral("ab\t12"));
        d.Paras(ParaWithTab(1.0, c.Align, c.Leader));
        d.Layout();
        const QImage img = d.DrawAll(300);
        EXPECT_EQ(InkRanges(img, GlyphRow), QString::fromLatin1(c.Ink)) << c.What;
    }
}

TEST(LineDraw, TextAfterARightTabInSeveralRunsEndsAtTheStop)
{
    for (uint8_t align : {uint8_t(2), uint8_t(1)}) {
        TDrawDoc d(300);
        const uint8_t red = d.AddFont(clRed);
        // The text after the tab is split into three runs by its formats. The whole 18 must be
        // measured before the first is placed; measuring "1" alone would start it at 95 at a right
        // stop.
        d.Add(QStringLiteral("ab\t1"));
        d.Add(QStringLiteral("2"), red);
        d.Add(QStringLiteral("3"));
        d.Paras(ParaWithTab(1.0, align));
        d.Layout();
        const QImage img = d.DrawAll(300);
        const int start = align == 2 ? 83 : 92; // 18 wide: ending at 101, or centred on it
        EXPECT_EQ(InkRanges(img, GlyphRow), QStringLiteral("5-16 %1-%2").arg(start).arg(start + 17)) << int(align);
        EXPECT_EQ(Letters(img, GlyphRow, start, 3), QStringLiteral("krk")) << int(align);
    }
}

TEST(LineDraw, ABarTabDrawsAFullHeightLineAndTheTextStartsAtTheStop)
{
    TDrawDoc d(300);
    d.Add(QStringLiteral("ab\t12"));
    // Alignment 4 is the bar. A leader is asked for as well, to show that a bar tab ignores it.
    d.Paras(ParaWithTab(1.0, 4, 1));
    d.Layout();
    const QImage img = d.DrawAll(300);
    EXPECT_EQ(InkRanges(img, GlyphRow), QStringLiteral("5-16 101-112")) << "no leader at a bar tab";
    for (int y = 0; y < 10; ++y) EXPECT_EQ(ColourLetter(img.pixel(101, y)), u'k') << y;
    // At the glyph row the bar falls together with the first glyph's box. Row 1 lies above the
    // glyphs, so it shows the bar alone, one pixel wide.
    EXPECT_EQ(InkRanges(img, 1), QStringLiteral("101-101"));
    EXPECT_EQ(InkRanges(img, 10), QString()) << "the line is 10 high";
}

TEST(LineDraw, AlignmentMovesTheLine)
{
    struct Case {
        uint8_t Align;
        const char* Ink;
    };
    // Region 5 .. 195, "ab" 12 wide.
    for (Case c : {Case{0, "5-16"}, Case{1, "94-105"}, Case{2, "183-194"}, Case{3, "5-16"}}) {
        // The region is 190 wide and leaves 178 beside the text: half of it puts a centred line at
        // 5 + 89 = 94, all of it a right-aligned one at 183. The justified line is the paragraph's
        // last and so stays at the left.
        TDrawDoc d;
        d.Add(QStringLiteral("ab"));
        d.Paras(TParagraphItem::DefaultFormat(), c.Align);
        d.Layout();
        EXPECT_EQ(InkRanges(d.DrawAll(), GlyphRow), QString::fromLatin1(c.Ink)) << int(c.Align);
    }
}

TEST(LineDraw, JustifiedLinesSpreadExceptTheParagraphsLast)
{
    TDrawDoc d(70); // region 5 .. 65: "aa bb cc " on the first line, 48 of 60 wide
    d.Add(QStringLiteral("aa bb cc dd ee"));
    d.Paras(TParagraphItem::DefaultFormat(), 3);
    d.Layout();
    ASSERT_EQ(d.LineCount(), 2);
    std::vector<int> tops;
    const QImage img = d.DrawAll(70, 40, &tops);
    // The spaces between words grow from 4 to 10, so "bb" starts at 17 + 10 = 27 and "cc" at 49.
    // The space at the line's end counts in the 48 but is not widened; it fills 61 .. 65.
    EXPECT_EQ(InkRanges(img, tops[0] + GlyphRow), QStringLiteral("5-16 27-38 49-60")) << "12 over two spaces";
    EXPECT_EQ(InkRanges(img, tops[1] + GlyphRow), QStringLiteral("5-16 21-32"));
    // This state is shared by all lines. An amount left in it would spread the next line drawn,
    // even one that is not justified.
    EXPECT_EQ(DocumentJustificationInfo().dfJustifyAdd, 0) << "the shared state is left reset";
}

TEST(LineDraw, JustificationAfterALeftAlignedLastTab)
{
    TDrawDoc d(150); // region 5 .. 145
    // The long word is 72 wide and would start at 83, past what the 145 edge allows. It wraps, so
    // the first line is not the paragraph's last and gets justified.
    d.Add(QStringLiteral("ab\tc d e ffffffffffff"));
    d.Paras(ParaWithTab(0.5, 0), 3); // the stop at 53
    d.Layout();
    ASSERT_GE(d.LineCount(), 2);
    const QImage img = d.DrawAll(150);
    // After the stop "c d e " is 30 wide; 145 - 53 - 30 = 62 spread over the two inner spaces,
    // so that "e" and its space end at the right edge.
    EXPECT_EQ(InkRanges(img, GlyphRow), QStringLiteral("5-16 53-58 94-99 135-140"));
}

TEST(LineDraw, ObjectsDrawInlineAndMissingOnesLeaveNoGap)
{
    TDrawDoc d;
    d.Add(QStringLiteral("a"));
    TBoxObject* box = d.AddObject(1, 20, 12, qRgb(0, 255, 0));
    d.Add(QStringLiteral("b"));
    // The text has an object character with ID 9 but no object for it. It takes no width, so "c"
    // follows "b" directly.
    d.AddObject(9, 0, 0, 0, true);
    d.Add(QStringLiteral("c"));
    d.Layout();
    ASSERT_EQ(d.LineCount(), 1);
    // The origin differs from zero in both directions so that the checks on the box can tell
    // whether it was handed on, and in the right order.
    d.Doc->eiViewportOrigin = QPoint(7, 9);
    const QImage img = d.DrawAll();
    // Baseline 12 (the box's height); glyph boxes over rows 7 .. 13.
    EXPECT_EQ(d.Line(0)->Baseline(), 12);
    // One unbroken range: "a" 5 .. 10, the box 11 .. 30, "b" 31 .. 36 and "c" 37 .. 42.
    EXPECT_EQ(InkRanges(img, 10), QStringLiteral("5-42"));
    EXPECT_EQ(Letters(img, 10, 5, 1) + ColourLetter(img.pixel(20, 10)) + Letters(img, 10, 31, 2),
              QStringLiteral("kgkk"));
    EXPECT_EQ(InkRanges(img, 1), QStringLiteral("11-30")) << "the box stands on the baseline";
    EXPECT_EQ(box->Draws, 1);
    EXPECT_EQ(box->TheX, 11);
    // The object is given the baseline as its y, not its top edge, so it has to draw upwards from
    // there.
    EXPECT_EQ(box->TheY, 12);
    EXPECT_EQ(box->OriginX(), 7);
    EXPECT_EQ(box->OriginY(), 9);
}

TEST(LineDraw, ShadingAndBorderCoverTheParagraphRegion)
{
    TDrawDoc d;
    d.Add(QStringLiteral("ab\r\ncd"));
    TParaFormat p = TParagraphItem::DefaultFormat();
    // Red is in the low byte of a colour value, so 0x00FFFF is red and green together.
    p.ptShading = 0x00FFFF; // yellow
    // Given in points: 6 * 96 / 72 = 8.
    p.ptBefore = 6;         // 8 units above the first line
    p.ptBorder.btLeft = TBorderEdge{1, 0, clRed};
    d.Paras(p);
    d.Layout();
    ASSERT_EQ(d.LineCount(), 2);
    std::vector<int> tops;
    const QImage img = d.DrawAll(200, 60, &tops);
    EXPECT_EQ(tops[1], 18) << "8 before and the line's 10";
    EXPECT_EQ(ColourLetter(img.pixel(100, 4)), u'w') << "the space before stays clear";
    EXPECT_EQ(ColourLetter(img.pixel(100, 9)), u'y');
    EXPECT_EQ(ColourLetter(img.pixel(100, 20)), u'y') << "every line of the paragraph";
    // The shading reaches the document's bounds, past the right text edge at 195.
    EXPECT_EQ(ColourLetter(img.pixel(199, 20)), u'y') << "across the bounds";
    EXPECT_EQ(ColourLetter(img.pixel(100, 40)), u'w');
    // The edge has to be drawn after the shading, or the shading would cover it.
    EXPECT_EQ(ColourLetter(img.pixel(0, 20)), u'r') << "the left edge over the shading";
    // The text starts 2 further right beside a left edge; its baseline lies 8 lower.
    EXPECT_EQ(ColourLetter(img.pixel(8, tops[1] + 8 + GlyphRow)), u'k') << "the text over it";
    EXPECT_EQ(ColourLetter(img.pixel(6, tops[1] + 8 + GlyphRow)), u'y');
}

TEST(LineDraw, SpaceAfterIsShadedOnlyBetweenParagraphsOfOneFormat)
{
    TDrawDoc d;
    d.Add(QStringLiteral("ab\r\ncd"));
    TParaFormat p = TParagraphItem::DefaultFormat();
    p.ptShading = 0x00FFFF;
    p.ptAfter = 6; // 8 units below each paragraph
    d.Paras(p);
    d.Layout();
    std::vector<int> tops;
    const QImage img = d.DrawAll(200, 60, &tops);
    // The first line's 10 and the 8 after its paragraph. Rows 10 .. 17 are therefore the gap
    // probed at 14; the second line ends at 28, so row 30 lies in the last paragraph's space.
    ASSERT_EQ(tops[1], 18);
    EXPECT_EQ(ColourLetter(img.pixel(100, 14)), u'y') << "the next paragraph shares the format";
    EXPECT_EQ(ColourLetter(img.pixel(100, 25)), u'y');
    EXPECT_EQ(ColourLetter(img.pixel(100, 30)), u'w') << "the last paragraph's space after stays clear";
}

TEST(LineDraw, AJustifiedLineStaysSpreadPastAnObject)
{
    TDrawDoc d(70); // region 5 .. 65
    d.Add(QStringLiteral("aa "));
    d.AddObject(1, 10, 8, qRgb(0, 255, 0));
    d.Add(QStringLiteral(" bb cc dd"));
    d.Paras(TParagraphItem::DefaultFormat(), 3);
    d.Layout();
    ASSERT_EQ(d.LineCount(), 2);
    const QImage img = d.DrawAll(70, 40);
    // "aa ", the box, " bb " is 46 wide: 14 more over two spaces, 7 each, on both sides of the box.
    EXPECT_EQ(InkRanges(img, GlyphRow), QStringLiteral("5-16 28-37 49-60"));
    const std::vector<float> positions = {5, 11, 17, 28, 38, 49, 55, 61};
    // The positions used for the caret must include the same widening as the drawing, or the caret
    // would stand beside the glyphs. Character 3 is the box and character 4 the widened space
    // after it.
    for (int32_t k = 0; k < int32_t(positions.size()); ++k) EXPECT_FLOAT_EQ(d.PosIn(0, k), positions[size_t(k)]) << k;
}

TEST(LineDraw, ABulletOnlyOnTheParagraphsFirstLine)
{
    TDrawDoc d(70);
    d.Add(QStringLiteral("aa bb cc dd ee"));
    TParaFormat p = TParagraphItem::DefaultFormat();
    p.ptIndent.inLeft = 0.5; // the text at 48 + 5
    p.ptBullet.blPresent = 1;
    p.ptBullet.blColor = clRed;
    p.ptBullet.blIndent = 0.4;
    d.Paras(p);
    d.Layout();
    ASSERT_GE(d.LineCount(), 2);
    std::vector<int> tops;
    const QImage img = d.DrawAll(70, 60, &tops);
    // The text starts at 53 and is black, so red to the left of it can only come from the bullet.
    const auto redLeftOfText = [&](int Y0, int Y1) {
        int n = 0;
        for (int y = Y0; y < Y1; ++y)
            for (int x = 0; x < 53; ++x) n += ColourLetter(img.pixel(x, y)) == u'r';
        return n;
    };
    EXPECT_GT(redLeftOfText(tops[0], tops[1]), 0);
    // Covers all rows from the second line down, so a bullet on any later line would be counted.
    EXPECT_EQ(redLeftOfText(tops[1], img.height()), 0);
    EXPECT_EQ(ColourLetter(img.pixel(55, tops[0] + GlyphRow)), u'k');
}

TEST(LineDraw, ShadingBarsAndTextScaleWithTheEngine)
{
    TDrawDoc d;
    // Set before the text is laid out, since the widths are in units: a glyph of 6 pixels is 3
    // units wide at this scale.
    d.SetScale(2);
    ASSERT_FLOAT_EQ(d.Font(0)->CharWidth(u'a'), 3);
    d.Add(QStringLiteral("ab\tc"));
    TParaFormat p = ParaWithTab(1.0, 4);
    p.ptShading = 0x00FFFF;
    d.Paras(p);
    d.Layout();
    const QImage img = d.DrawAll(420, 30);
    struct Probe {
        int X, Y;
        char Colour;
    };
    // The line is 5 units (10 pixels) high; text from 5 units, the bar at 101.5 units, 2 pixels wide.
    const Probe probes[] = {
        {1, 1, 'y'},   {399, 9, 'y'}, {399, 10, 'w'}, {405, 5, 'w'}, {9, 5, 'y'},   {10, 5, 'k'},
        {21, 5, 'k'},  {22, 5, 'y'},  {201, 1, 'y'},  {202, 1, 'k'}, {203, 1, 'k'}, {204, 1, 'y'},
        {207, 5, 'k'}, {208, 5, 'y'},
    };
    for (const Probe& c : probes) EXPECT_EQ(ColourLetter(img.pixel(c.X, c.Y)), QChar(c.Colour)) << c.X << "," << c.Y;
}

TEST(LineDraw, DrawTextLineHeights)
{
    TDrawDoc d;
    d.Add(QStringLiteral("ab"));
    d.Layout();
    QImage img = WhiteImage(50, 50);
    QPainter p(&img);
    // Without a paragraph nothing is drawn and the height is 0, so a caller adding up heights does
    // not move.
    EXPECT_EQ(DrawTextLine(p, 0, nullptr, *d.Doc), 0);
    TParagraphItem* para = d.Load(0);
    EXPECT_EQ(DrawTextLine(p, 0, para, *d.Doc), 10);
    para = d.Load(0);
    // The line is loaded again before each change, so one step's values do not carry over. The
    // extra height adds to the line's own: 10 + 7.
    d.Doc->eiCurrentLine.tmLineRegion.MoreHeight = 7;
    EXPECT_EQ(DrawTextLine(p, 0, para, *d.Doc), 17);
    para = d.Load(0);
    // A line height of 0 counts as 16, so the result is 16 + 3 = 19 and the next line still moves
    // down.
    d.Doc->eiCurrentLine.tmHeight = 0;
    d.Doc->eiCurrentLine.tmLineRegion.MoreHeight = 3;
    EXPECT_EQ(DrawTextLine(p, 0, para, *d.Doc), 19);
}

TEST(LineDraw, ALineStartingPastTheTextDrawsNothing)
{
    TDrawDoc d;
    d.Add(QStringLiteral("ab"));
    d.Layout();
    QImage img = WhiteImage(50, 20);
    {
        QPainter p(&img);
        TParagraphItem* para = d.Load(0);
        // A start of 2 equals the text length, the first index with no character to draw; 500 lies
        // far past it. The three calls share one image, so stray ink from the first two would
        // widen the range below.
        DrawLineText(p, 8, 2, 40, para, *d.Doc);
        DrawLineText(p, 8, 500, 40, para, *d.Doc);
        DrawLineText(p, 8, 0, 1, para, *d.Doc); // one character only
    }
    EXPECT_EQ(InkRanges(img, GlyphRow), QStringLiteral("5-10"));
}

} // namespace
} // namespace pimoli
