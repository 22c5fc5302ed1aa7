// Character position <-> x inside laid-out lines: caret tables and hit-test tables for every
// line of small documents, checked against where the drawing puts the glyphs.
#include "DrawFixture.h"

#include "document/model/FEText.h"

#include <gtest/gtest.h>
#include <vector>

namespace pimoli {
namespace {

using namespace pimoli::test;

// Region 5 .. 55 (50 wide), one tab stop at a quarter inch (x 29):
//   line 0  "ab cd ef "  wrapped before "gh"
//   line 1  "gh"
//   line 2  TAB "z"
//   line 3  "a" box(10 wide) "b"
//   line 4  empty paragraph
//   line 5  "ab"
class CaretTable : public ::testing::Test {
protected:
    CaretTable()
    {
        // Letters are 6 wide and spaces 4, so "ab cd ef " takes 48 of the 50 and "gh" would need
        // 12 more, which forces the wrap. The text is built by appending, and the box lands
        // between "a" and "b" because it is added between the two pieces, so these calls can't
        // change places.
        d.Add(QStringLiteral("ab cd ef gh\r\n\tz\r\na"));
        d.AddObject(1, 10, 8, qRgb(0, 255, 0));
        d.Add(QStringLiteral("b\r\n\r\nab"));
        // The quarter inch comes to 24, counted from the left edge at 5, hence the stop at 29. It
        // has to be set before Layout, which places the text by it.
        d.Paras(ParaWithTab(0.25, 0));
        d.Layout();
    }
    TDrawDoc d{60};
};

TEST_F(CaretTable, LinesOfTheFixture)
{
    ASSERT_EQ(d.LineCount(), 6);
    const uint32_t starts[] = {0, 9, 13, 17, 22, 24};
    const int32_t lengths[] = {9, 2, 2, 3, 0, 2};
    for (int i = 0; i < 6; ++i) {
        // eiCurrentLine is one record shared by the whole document, so a line must be loaded
        // before its tmLength is read.
        d.Load(i);
        EXPECT_EQ(d.Line(i)->At, starts[i]) << i;
        EXPECT_EQ(d.Doc->eiCurrentLine.tmLength, lengths[i]) << i;
    }
}

TEST_F(CaretTable, CharacterPositionsOfEveryLine)
{
    const std::vector<std::vector<float>> expected = {
        {5, 11, 17, 21, 27, 33, 37, 43, 49, 53},
        {5, 11, 17},
        {5, 29, 35}, // the TAB jumps to the stop
        {5, 11, 21, 27}, // the box is 10 wide
        {5},
        {5, 11, 17},
    };
    for (int line = 0; line < d.LineCount(); ++line)
        for (int32_t k = 0; k < int32_t(expected[size_t(line)].size()); ++k)
            EXPECT_FLOAT_EQ(d.PosIn(line, k), expected[size_t(line)][size_t(k)]) << "line " << line << " k " << k;
    EXPECT_FLOAT_EQ(d.PosIn(0, -3), 5) << "before the start";
    EXPECT_FLOAT_EQ(d.PosIn(1, 40), 17) << "past the end: the line's end";
}

TEST_F(CaretTable, HitTestsOfEveryLine)
{
    struct Case {
        int Line;
        float X;
        int32_t Index;
    };
    // The first character whose right edge reaches X.
    const Case cases[] = {
        {0, -10, 0}, {0, 5, 0},  {0, 6, 0},  {0, 11, 0},  {0, 11.5f, 1}, {0, 17, 1},   {0, 18, 2},
        {0, 21.5f, 3}, {0, 52, 8}, {0, 53, 8}, {0, 54, 9},  {0, 1000, 9},  {1, 16, 1},   {1, 18, 2},
        {2, 4, 0},   {2, 20, 0}, {2, 29, 0}, {2, 30, 1},  {2, 35, 1},    {2, 36, 2},   {3, 12, 1},
        {3, 21, 1},  {3, 22, 2}, {3, 28, 3}, {4, 30, 0},  {5, 0, 0},     {5, 100, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(d.IndexIn(c.Line, c.X), c.Index) << "line " << c.Line << " x " << c.X;
}

TEST_F(CaretTable, PositionsAreWhereTheGlyphsAreDrawn)
{
    std::vector<int> tops;
    const QImage img = d.DrawAll(60, 120, &tops);
    for (int line = 0; line < d.LineCount(); ++line) {
        const int row = tops[size_t(line)] + d.Line(line)->Baseline() - 3; // inside the glyph boxes
        d.Load(line);
        const int32_t len = d.Doc->eiCurrentLine.tmLength;
        const uint32_t at = d.Line(line)->At;
        for (int32_t k = 0; k < len; ++k) {
            const QChar c = d.TextAt(at)[k];
            // Spaces, the TAB and the box have no glyph to probe.
            if (!c.isLetter()) continue;
            const int x = int(d.PosIn(line, k));
            EXPECT_EQ(ColourLetter(img.pixel(x, row)), u'k') << "line " << line << " k " << k;
            // A letter is 6 wide, so x and x + 5 are its first and last pixel columns.
            EXPECT_EQ(ColourLetter(img.pixel(x + 5, row)), u'k') << "line " << line << " k " << k;
            // The pixel to the left can be tested just where no letter comes before, since
            // otherwise it is the last column of the preceding glyph. For the "b" after the box it
            // falls on the box's green.
            if (k == 0 || !d.TextAt(at)[k - 1].isLetter()) {
                EXPECT_NE(ColourLetter(img.pixel(x - 1, row)), u'k') << "line " << line << " k " << k;
            }
        }
    }
}

TEST(LinePositions, AlignedTabbedAndJustifiedLines)
{
    struct Case {
        const char* What;
        int Bound;
        const char* Text;
        TParaFormat Para;
        uint8_t Align;
        std::vector<float> Positions; // of line 0
    };
    const TParaFormat plain = TParagraphItem::DefaultFormat();
    // With bound 60 the region is 5 .. 55. Centred, "ab" starts at 5 + (50 - 12) / 2 = 24;
    // right-aligned, at 55 - 12 = 43. The half-inch stop is at 5 + 48 = 53: the right tab ends
    // "12" there, the centre tab puts its middle there, and the bar tab starts it there. A
    // justified space is 4 + 6 = 10 wide, as from 17 to 27.
    const Case cases[] = {
        {"centred", 60, "ab", plain, 1, {24, 30, 36}},
        {"right", 60, "ab", plain, 2, {43, 49, 55}},
        {"right tab", 100, "ab\t12", ParaWithTab(0.5, 2), 0, {5, 11, 17, 41, 47, 53}},
        {"centre tab", 100, "ab\t12", ParaWithTab(0.5, 1), 0, {5, 11, 17, 47, 53, 59}},
        {"bar tab", 100, "ab\t12", ParaWithTab(0.5, 4), 0, {5, 11, 17, 53, 59, 65}},
        {"justified, spread 6 per space", 70, "aa bb cc dd ee", plain, 3, {5, 11, 17, 27, 33, 39, 49, 55, 61, 71}},
    };
    for (const Case& c : cases) {
        TDrawDoc d(c.Bound);
        d.Add(QString::fromLatin1(c.Text));
        d.Paras(c.Para, c.Align);
        d.Layout();
        for (int32_t k = 0; k < int32_t(c.Positions.size()); ++k)
            EXPECT_FLOAT_EQ(d.PosIn(0, k), c.Positions[size_t(k)]) << c.What << " k " << k;
        // Hit tests agree with the positions: just right of a character's left edge is that
        // character.
        for (int32_t k = 0; k + 1 < int32_t(c.Positions.size()); ++k)
            EXPECT_EQ(d.IndexIn(0, c.Positions[size_t(k)] + 0.5f), k) << c.What << " k " << k;
        // This record is reached without the document, so a spread left in it would outlive the
        // justified case. It has to be 0 again after the queries.
        EXPECT_EQ(DocumentJustificationInfo().dfJustifyAdd, 0) << c.What;
    }
}

TEST(LinePositions, AnEmptyLineStartsWhereItsAlignmentSays)
{
    TDrawDoc d(60);
    d.Add(QStringLiteral("\r\nab"));
    d.Paras(TParagraphItem::DefaultFormat(), 1);
    d.Layout();
    // The middle of 5 .. 55 is 30. With no characters to pass, a larger index stays there too, and
    // a hit far to the right gives index 0.
    EXPECT_FLOAT_EQ(d.PosIn(0, 0), 30);
    EXPECT_FLOAT_EQ(d.PosIn(0, 5), 30);
    EXPECT_EQ(d.IndexIn(0, 100), 0);
}

TEST(LinePositions, ALineLongerThanTheTextStopsAtItsEnd)
{
    TDrawDoc d;
    d.Add(QStringLiteral("ab"));
    d.Layout();
    TParagraphItem* para = d.Load(0);
    d.Doc->eiCurrentLine.tmLength = 50; // a stale record after the text shrank
    EXPECT_FLOAT_EQ(CharPosInLine(d.TextAt(0), d.FormatAt(0), 50, para, *d.Doc), 17);
    EXPECT_EQ(CharIndexInLine(d.TextAt(0), d.FormatAt(0), 16, para, *d.Doc), 1);
    // The position stops at the real text's end, 5 + 12 = 17, but a hit past the last glyph
    // answers the record's length, 50, and not the text's 2.
    EXPECT_EQ(CharIndexInLine(d.TextAt(0), d.FormatAt(0), 500, para, *d.Doc), 50);
    EXPECT_EQ(RangeWidth(d.TextAt(0), d.FormatAt(0), 50, *d.Doc), 12);
}

TEST(LinePositions, RangeAndTabTextWidths)
{
    TDrawDoc d;
    // Offsets used below: TABs at 0, 6 and 10, "x" at 7, "abcdef" at 11 to 16, and the last line
    // from 19, with the two objects at 20 and 21 and "b" at 22.
    d.Add(QStringLiteral("\tab cd\tx\r\n\tabcdef\r\na"));
    d.AddObject(1, 10, 8, 0);
    d.AddObject(7, 0, 0, 0, true);
    d.Add(QStringLiteral("b"));
    const auto range = [&](uint32_t At, int32_t Count) {
        return RangeWidth(d.TextAt(At), d.FormatAt(At), Count, *d.Doc);
    };
    const auto tabText = [&](uint32_t At, int32_t Count) {
        return TabTextWidth(d.TextAt(At), d.FormatAt(At), *d.Doc, Count);
    };
    // The skipped TAB doesn't use up Count: the five characters after it, "ab cd", give 4 * 6 + 4
    // = 28, the same as starting at offset 1.
    EXPECT_EQ(range(0, 5), 28) << "a leading TAB is skipped";
    EXPECT_EQ(range(1, 5), 28);
    EXPECT_EQ(range(1, 0), 0);
    EXPECT_EQ(range(19, 4), 22) << "the box adds its width, the missing object nothing";
    EXPECT_EQ(tabText(0, 20), 28) << "up to the next TAB";
    EXPECT_EQ(tabText(6, 20), 6) << "up to the line end";
    // After the TAB at 10, Count 2 measures three letters, 3 * 6 = 18. Count 20 ends at the line
    // break after six letters, 36.
    EXPECT_EQ(tabText(10, 2), 18) << "at most Count + 1 characters";
    EXPECT_EQ(tabText(10, 20), 36);
}

} // namespace
} // namespace pimoli
