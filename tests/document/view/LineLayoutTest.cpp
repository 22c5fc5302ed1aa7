// Line breaking with a fixed-width font: spaces, long words, CJK, tabs, objects, spacing.
#include "LayoutFixture.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace pimoli::test {
namespace {

using Lines = std::vector<TLaidLine>;

// Expected holds one entry per laid line. The numbers assume characters, spaces included, that
// advance 10 each. Each next start equals the start of the following entry, otherwise text would
// be skipped or laid twice.
struct BreakCase {
    const char* Name;
    QString Text;
    int Room;
    Lines Expected; // start, length, width, next start
};

// A line's length leaves out the space it wrapped at, but its width counts it: "ab cd" in 35 gives
// length 2, width 30, next start 3. CR LF adds to neither and only moves the next start on by two.
TEST(LineLayout, BreakTable)
{
    const QString cjk = QString(4, QChar(0x4E00));
    // A word too wide for its line is split between letters. In 35, three letters measure 30, yet
    // the line keeps two and still records 30, so "abcdefg" splits at 2 and 4, and the last three
    // letters fit whole. Room 5 raised to 24 measures two letters and keeps one in the same way.
    const BreakCase cases[] = {
        {"space fits, next word moves", u"ab cd"_qs, 35, {{0, 2, 30, 3}, {3, 2, 20, 5}}},
        {"paragraph fits exactly", u"abc"_qs, 30, {{0, 3, 30, 3}}},
        {"one unit past the segment suffices", u"ab cd"_qs, 31, {{0, 2, 30, 3}, {3, 2, 20, 5}}},
        {"empty paragraph", u"\r\nx"_qs, 100, {{0, 0, 0, 2}, {2, 1, 10, 3}}},
        {"two paragraphs", u"ab\r\ncd"_qs, 100, {{0, 2, 20, 4}, {4, 2, 20, 6}}},
        {"word wider than the line", u"abcdefg"_qs, 35, {{0, 2, 30, 2}, {2, 2, 30, 4}, {4, 3, 30, 7}}},
        {"CJK breaks without spaces", cjk, 25, {{0, 2, 20, 2}, {2, 2, 20, 4}}},
        {"room below 24 counts as 24", u"abc"_qs, 5, {{0, 1, 20, 1}, {1, 2, 20, 3}}},
    };
    for (const BreakCase& c : cases) {
        auto doc = RoomDoc(c.Text, c.Room);
        // The layout works on the document through a raw pointer, so the document is declared
        // first and destroyed last.
        TFixedLayout layout(doc.get());
        EXPECT_EQ(LayoutAll(layout), c.Expected) << c.Name;
    }
}

TEST(LineLayout, LineEndFlagsAndHeights)
{
    const TLaidDoc laid = LaidOut(u"ab\r\n\r\ncd ef"_qs, 35);
    TEditorLines& lines = laid.Lines();
    ASSERT_EQ(lines.Count(), 4);
    const TLineInfo& empty = lines.GetItems(1)->LineInfo;
    EXPECT_EQ(lines.GetItems(0)->LineHeight(), 20);
    EXPECT_EQ(lines.GetItems(0)->Baseline(), 15);
    EXPECT_EQ(lines.GetItems(1)->LineHeight(), 13); // an empty line takes 10 points
    EXPECT_TRUE(empty.tmBreakPara);
    EXPECT_FALSE(lines.GetItems(2)->LineInfo.tmBreakPara); // wrapped, paragraph goes on
    EXPECT_TRUE(lines.GetItems(3)->LineInfo.tmBreakPara);
    EXPECT_TRUE(lines.GetItems(2)->LineInfo.tmFirstLine);
    EXPECT_FALSE(lines.GetItems(3)->LineInfo.tmFirstLine);
}

// Stop positions are in inches of 96 units, measured from the line's left edge at 5, and recorded
// widths leave that 5 out. In "a\tb" the tab reaches 48 and the b ends at 58.
TEST(LineLayout, Tabs)
{
    TParaFormat p = TParagraphItem::DefaultFormat();
    // Clears whatever stops the default format carries, so that only the three set below can catch
    // a tab.
    for (TTab& t : p.ptTabs) t = {0, 0, 0, 0};
    p.ptTabs[0] = {0.5, 0, 0, 0}; // left stop at 48 + 5
    // Text after a right stop ends at the stop. Twenty letters are 200 wide in a room of 100, yet
    // they stay on the line, whose width is the stop's 96.
    p.ptTabs[1] = {1.0, 2, 0, 0}; // right stop at 96 + 5
    // 3 inches is 288, past the room of 200. The line closes right after that tab with width 288,
    // and "bc" starts the next line at 4.
    p.ptTabs[2] = {3.0, 0, 0, 0}; // left stop past the room
    const BreakCase cases[] = {
        {"left stop", u"a\tb"_qs, 200, {{0, 3, 58, 3}}},
        {"right stop keeps the text", u"a\t\tbbbbbbbbbbbbbbbbbbbb"_qs, 100, {{0, 23, 96, 23}}},
        {"stop past the right edge", u"a\t\t\tbc"_qs, 200, {{0, 4, 288, 4}, {4, 2, 20, 6}}},
    };
    for (const BreakCase& c : cases) {
        auto doc = RoomDoc(c.Text, c.Room);
        SetAllParas(*doc, p);
        TFixedLayout layout(doc.get());
        EXPECT_EQ(LayoutAll(layout), c.Expected) << c.Name;
    }
    // Stored stops no line reaches: the line ends at the tab, as wide as its 16 bits hold. A stop
    // far left of the margin leaves no width; a NaN stop stands at the margin.
    struct HostileStop {
        double Position;
        Lines Expected;
    };
    const HostileStop hostile[] = {
        {1e30, {{0, 2, 65535, 2}, {2, 1, 10, 3}}},
        {std::numeric_limits<double>::infinity(), {{0, 2, 65535, 2}, {2, 1, 10, 3}}},
        {-1e30, {{0, 3, 0, 3}}},
        {std::nan(""), {{0, 3, 10, 3}}},
    };
    for (const HostileStop& h : hostile) {
        TParaFormat q = p;
        // With the same position in every slot, the result does not depend on which stop the
        // search picks.
        for (TTab& t : q.ptTabs) t = {h.Position, 0, 0, 0};
        auto doc = RoomDoc(u"a\tb"_qs, 200);
        SetAllParas(*doc, q);
        TFixedLayout layout(doc.get());
        EXPECT_EQ(LayoutAll(layout), h.Expected) << h.Position;
    }
    TTab tabs[MaxTabs] = {};
    tabs[0] = {0.5, 0, 0, 0};
    tabs[1] = {1.0, 0, 0, 0};
    EXPECT_EQ(FindTabStop(0, tabs), 0);
    EXPECT_EQ(FindTabStop(47.6f, tabs), 1); // nearest(47.6) is 48: not right of 48
    // No stop lies right of 100, so the last slot is returned instead of -1 and the result still
    // indexes the array.
    EXPECT_EQ(FindTabStop(100, tabs), MaxTabs - 1);
}

// The second argument of LastTabIndex is how many characters to search, not an index: 3 covers a,
// tab and b, so the tab at 1 is found. The CJK probes sit on both sides of each end of the range,
// 0x3000 to 0xFA2D.
TEST(LineLayout, HelperTable)
{
    const QString s = u"a\tb\tc"_qs;
    EXPECT_EQ(LastTabIndex(s.constData(), 5), 3);
    EXPECT_EQ(LastTabIndex(s.constData(), 3), 1);
    EXPECT_EQ(LastTabIndex(s.constData(), 1), -1);
    EXPECT_FALSE(IsCJKChar(0x2FFF));
    EXPECT_TRUE(IsCJKChar(0x3000));
    EXPECT_TRUE(IsCJKChar(0xFA2D));
    EXPECT_FALSE(IsCJKChar(0xFA2E));
    EXPECT_FALSE(IsCJKChar(u'ư')); // Vietnamese letters are ordinary word characters
}

// Each accented letter is one character here, 10 wide. The first two words with both spaces take
// 70 of 75, and "chữ" moves down whole instead of being split like CJK text.
TEST(LineLayout, VietnameseWordsBreakAtSpaces)
{
    auto doc = RoomDoc(u"Bé học chữ"_qs, 75);
    TFixedLayout layout(doc.get());
    EXPECT_EQ(LayoutAll(layout), (Lines{{0, 6, 70, 7}, {7, 3, 30, 10}}));
}

TEST(LineLayout, InlineObjectsStandOnTheBaseline)
{
    // The literal is cut in two because a hex escape takes in every hex digit that follows:
    // "\x01b" would be the single character 0x1b.
    auto doc = RoomDoc(QStringLiteral("a\x01" "b\x01"), 100);
    // An object's ID is stored in the format data at the index of its 0x01 character, so the slots
    // here are 1 and 3.
    doc->eiBuffers->FormatData()[1] = 7;
    doc->eiBuffers->FormatData()[3] = 9; // no object has ID 9: measures 0
    TFakeObject pic;
    pic.W = 30, pic.H = 40, pic.Below = 5;
    TFakeObjects objs;
    objs.Items = {{7, &pic}};
    TFixedLayout layout(doc.get(), &objs);
    // Width 50 is 10 for a, 30 for the picture, 10 for b and 0 for the object that is not found,
    // which still takes up one character of the length.
    EXPECT_EQ(LayoutAll(layout), (Lines{{0, 4, 50, 4}}));
    const TLineItem* line = doc->eiLines->GetItems(0);
    EXPECT_EQ(line->Baseline(), 40);
    EXPECT_EQ(line->LineHeight(), 45); // object height plus the deeper descent
    EXPECT_EQ(pic.FitCalls, 1);
    EXPECT_EQ(pic.FitX, 10); // the segment's width before the object
    EXPECT_EQ(pic.FitW, 100);
    EXPECT_EQ(pic.FitH, 110 - 16);

    // With fitting off, a second layout must not ask the object to fit again, so the count stays
    // at 1.
    doc->eiFitting = false;
    LayoutAll(layout);
    EXPECT_EQ(pic.FitCalls, 1);
}

TEST(LineLayout, ObjectWiderThanTheLineGetsItsOwnLine)
{
    auto doc = RoomDoc(QStringLiteral("\x01" "ab"), 100);
    doc->eiBuffers->FormatData()[0] = 3;
    TFakeObject pic;
    pic.W = 500, pic.H = 30;
    TFakeObjects objs;
    objs.Items = {{3, &pic}};
    TFixedLayout layout(doc.get(), &objs);
    // Fitting is off, so the object meets the room of 100 at its full width of 500.
    doc->eiFitting = false;
    // The object is placed alone even though it does not fit, so the layout still advances. Its
    // line records width 0, and "ab" follows from index 1.
    EXPECT_EQ(LayoutAll(layout), (Lines{{0, 1, 0, 1}, {1, 2, 20, 3}}));
}

// The text holds no object character, so a float is found through the object list alone. A region
// is left edge, right edge and the extra height put above the text.
TEST(LineLayout, FloatedObjects)
{
    struct Case {
        const char* Name;
        float W;
        bool Right;
        int Room;
        TLineRegion FirstRegion;
    };
    // Without a float, room 390 runs from 5 to 395. A left float of 100 moves the left edge to
    // 100, and a right one moves the right edge to 300. In room 210 a float of 200 leaves only 200
    // to 215, so the line keeps its full width and goes below the float, 50 further down.
    const Case cases[] = {
        {"left float narrows", 100, false, 390, {100, 395, 0}},
        {"right float narrows", 100, true, 390, {5, 300, 0}},
        {"too narrow: pushed below", 200, false, 210, {5, 215, 50}},
        {"left float wider than any line", 1e30f, false, 390, {5, 395, 50}},
        {"right float wider than any line", 1e30f, true, 390, {5, 395, 50}},
    };
    for (const Case& c : cases) {
        auto doc = RoomDoc(u"aa bb"_qs, c.Room);
        TFakeObject box;
        box.W = c.W, box.H = 50, box.Right = c.Right, box.Floated = true;
        TFakeObjects objs;
        objs.Items = {{1, &box}};
        TFixedLayout layout(doc.get(), &objs);
        LayoutAll(layout);
        EXPECT_EQ(doc->eiLines->GetItems(0)->Region(), c.FirstRegion) << c.Name;
        EXPECT_EQ(doc->eiLines->GetItems(0)->Height(), 20 + c.FirstRegion.MoreHeight) << c.Name;
    }
}

TEST(LineLayout, FloatBandEndsAndTheLineWidensAgain)
{
    // Lines of 20 beside a 30-high float: the first two overlap it, the third is clear.
    auto doc = RoomDoc(u"aaaa bbbb cccc dddd"_qs, 90);
    TFakeObject box;
    box.W = 40, box.H = 30, box.Floated = true;
    TFakeObjects objs;
    objs.Items = {{1, &box}};
    TFixedLayout layout(doc.get(), &objs);
    const Lines laid = LayoutAll(layout);
    // Stops the test before laid[2] is read past the end of a shorter vector.
    ASSERT_GE(laid.size(), 3u);
    EXPECT_EQ(doc->eiLines->GetItems(0)->Region(), (TLineRegion{40, 95, 0}));
    // This line starts at 20, above the float's end at 30, so it is narrowed although its lower
    // half is clear. The next one starts at 40.
    EXPECT_EQ(doc->eiLines->GetItems(1)->Region(), (TLineRegion{40, 95, 0}));
    EXPECT_EQ(doc->eiLines->GetItems(2)->Region(), (TLineRegion{5, 95, 0}));
    EXPECT_EQ(laid[0], (TLaidLine{0, 4, 50, 5}));   // 55 wide beside the float
    EXPECT_EQ(laid[2], (TLaidLine{10, 9, 90, 19})); // full room again
}

TEST(LineLayout, LineAndParagraphSpacing)
{
    struct Case {
        const char* Name;
        uint32_t Spacing;
        uint16_t Before, After;
        uint16_t Height, Baseline, TextHeight;
    };
    // The low 16 bits of the spacing choose the rule and the high 16 bits carry its amount. Points
    // become units at 96 to 72, so 30 points are 40. The multiplying rules and "exactly" scale the
    // baseline too: 15 * 1.5 is stored as 22, and 15 * 16 / 20 is 12. "At least" leaves it at 15.
    // Space before lowers the baseline, and neither before nor after changes the text height.
    const Case cases[] = {
        {"single", 0, 0, 0, 20, 15, 20},
        {"one and a half", 1, 0, 0, 30, 22, 30},
        {"double", 2, 0, 0, 40, 30, 40},
        {"at least 30 points", 3 | (30u << 16), 0, 0, 40, 15, 40},
        {"at least, smaller", 3 | (6u << 16), 0, 0, 20, 15, 20},
        {"exactly 12 points", 4 | (12u << 16), 0, 0, 16, 12, 16},
        {"multiple 20 tenths", 5 | (20u << 16), 0, 0, 40, 30, 40},
        {"before and after", 0, 12, 6, 20 + 16 + 8, 15 + 16, 20},
    };
    for (const Case& c : cases) {
        auto doc = RoomDoc(u"ab"_qs, 100);
        TParaFormat p = TParagraphItem::DefaultFormat();
        p.ptLineSpacing = c.Spacing;
        p.ptBefore = c.Before;
        p.ptAfter = c.After;
        SetAllParas(*doc, p);
        TFixedLayout layout(doc.get());
        LayoutAll(layout);
        const TLineItem* line = doc->eiLines->GetItems(0);
        EXPECT_EQ(line->LineHeight(), c.Height) << c.Name;
        EXPECT_EQ(line->Baseline(), c.Baseline) << c.Name;
        EXPECT_EQ(line->TextHeight(), c.TextHeight) << c.Name;
    }
}

TEST(LineLayout, BorderSpacingOfAnyStoredValueLaysOut)
{
    // Plain edges do not join: each one-line paragraph takes the top and the bottom spacing.
    // Spacing no 16-bit line height holds is held to it (a line left no height is stored 16
    // high); NaN adds none.
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double Space;
        uint16_t Height, Baseline;
    };
    // 6 points are 8 units, added above and below: 20 + 16 is 36, and the baseline moves from 15
    // to 23.
    const Case cases[] = {
        {0, 20, 15},
        {6, 36, 23},
        {1e30, 65535, 65535},
        {inf, 65535, 65535},
        {-1e30, 16, 0},
        {-inf, 16, 0},
        {std::nan(""), 20, 15},
    };
    for (const Case& c : cases) {
        auto doc = RoomDoc(u"ab\r\ncd"_qs, 100);
        TParaFormat p = TParagraphItem::DefaultFormat();
        p.ptBorder.btTop = {1, c.Space, 0};
        p.ptBorder.btBottom = {1, c.Space, 0};
        SetAllParas(*doc, p);
        TFixedLayout layout(doc.get());
        ASSERT_EQ(LayoutAll(layout).size(), 2u) << c.Space;
        for (int32_t i = 0; i < 2; ++i) {
            const TLineItem* line = doc->eiLines->GetItems(i);
            EXPECT_EQ(line->LineHeight(), c.Height) << c.Space;
            EXPECT_EQ(line->Baseline(), c.Baseline) << c.Space;
            EXPECT_EQ(line->TextHeight(), 20) << c.Space;
            // The second line starts exactly one stored height down, so the limited heights also
            // drive the document positions.
            EXPECT_EQ(line->YPosInDoc(), i * c.Height) << c.Space;
        }
    }
}

// Three lines of one paragraph: the first gains 16 for its 12 points, the last 8 for its 6 points,
// and the middle one stays at 20.
TEST(LineLayout, ParagraphSpacingOnlyOnFirstAndLastLines)
{
    auto doc = RoomDoc(u"aa bb cc"_qs, 35);
    TParaFormat p = TParagraphItem::DefaultFormat();
    p.ptBefore = 12;
    p.ptAfter = 6;
    SetAllParas(*doc, p);
    TFixedLayout layout(doc.get());
    LayoutAll(layout);
    ASSERT_EQ(doc->eiLines->Count(), 3);
    EXPECT_EQ(doc->eiLines->GetItems(0)->LineHeight(), 36);
    EXPECT_EQ(doc->eiLines->GetItems(1)->LineHeight(), 20);
    EXPECT_EQ(doc->eiLines->GetItems(2)->LineHeight(), 28);
}

} // namespace
} // namespace pimoli::test
