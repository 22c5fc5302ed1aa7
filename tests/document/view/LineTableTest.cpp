// The laid-out line table: look-ups by index and position, heights, lengths, stored records.
#include "LayoutFixture.h"

#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

// Lines starting at the given indexes with the given heights.
void Fill(TEditorLines& Lines, std::initializer_list<std::pair<uint32_t, uint16_t>> Items)
{
    // Clearing first lets a test refill the same table.
    Lines.Clear();
    for (auto [at, h] : Items) Lines.Add(std::make_unique<TLineItem>(at, 0, h));
    // A line's top is the sum of the heights above it, so positions are computed once the last
    // line has been added.
    Lines.UpdateYPosOfLines();
}

TEST(LineTable, HeightsAndPositions)
{
    auto doc = RoomDoc(u"x"_qs, 100);
    TEditorLines& lines = *doc->eiLines;
    TLineItem pushed(0, 0, 0, TLineRegion{0, 0, 5});
    EXPECT_EQ(pushed.Height(), 21); // 0 counts as 16, plus the extra top height
    EXPECT_EQ(pushed.LineHeight(), 16);
    EXPECT_EQ(pushed.TextHeight(), 16);

    // The third line's height of 0 counts as 16, giving 10 + 20 + 16 + 30 = 76.
    Fill(lines, {{0, 10}, {4, 20}, {9, 0}, {12, 30}});
    EXPECT_EQ(lines.DocumentHeight(), 76u);
    const int32_t tops[] = {0, 10, 30, 46};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lines.GetItems(i)->YPosInDoc(), tops[i]) << i;

    const std::pair<int32_t, int32_t> atAbs[] = {{-5, 0}, {0, 0}, {10, 0}, {11, 1}, {30, 1}, {31, 2}, {76, 3}, {500, 3}};
    for (auto [y, line] : atAbs) EXPECT_EQ(lines.GetLineAtAbsPos(y), line) << y;

    // A text index belongs to the last line starting at or before it, so 11 falls in the line that
    // starts at 9, and 99 gives the last line.
    const std::pair<uint32_t, int32_t> linePos[] = {{0, 0}, {3, 0}, {4, 1}, {11, 2}, {12, 3}, {99, 3}};
    for (auto [idx, line] : linePos) EXPECT_EQ(lines.GetLinePos(idx), line) << idx;
    EXPECT_EQ(lines.GetAbsPos(2), 9u);
    EXPECT_EQ(lines.GetAbsPos(40), 12u);
    EXPECT_EQ(lines.GetItems(4), nullptr);
    EXPECT_EQ(lines.GetItems(-1), nullptr);
}

TEST(LineTable, WindowPositionsFromTheTopLine)
{
    auto doc = RoomDoc(u"x"_qs, 100);
    TEditorLines& lines = *doc->eiLines;
    Fill(lines, {{0, 10}, {4, 20}, {9, 0}, {12, 30}});
    lines.SetTopLine(2);
    EXPECT_EQ(lines.AbsTopLinePos(), 30);
    const std::pair<int32_t, int32_t> window[] = {{2, 0}, {1, -20}, {0, -30}, {3, 16}, {9, 16}};
    for (auto [line, y] : window) EXPECT_EQ(lines.GetLineOnWindow(line), y) << line;
    // Unlike GetLineAtAbsPos, this look-up returns -1 beyond the lines instead of the nearest one.
    // Downwards the table ends at 16 + 30 = 46.
    const std::pair<int32_t, int32_t> atPoint[] = {{0, 2}, {1, 2}, {16, 2}, {17, 3}, {46, 3}, {47, -1},
        // upwards the top line's own height is taken first
        {-1, 2}, {-16, 2}, {-17, 1}, {-36, 1}, {-37, 0}, {-46, 0}, {-47, -1}};
    for (auto [y, line] : atPoint) EXPECT_EQ(lines.GetLineAtPoint(y), line) << y;

    // An index past the end selects the last line.
    lines.SetTopLine(99);
    EXPECT_EQ(lines.TopLine(), 3);
    EXPECT_EQ(lines.AbsTopLinePos(), 46);

    doc->eiBoundRect.Bottom = 25;
    lines.SetTopLine(0);
    lines.UpdateBottomLine();
    EXPECT_EQ(lines.BottomLine(), 1); // line 1's top (10) is inside, line 2's (30) is not
    lines.SetBottomLineItem(lines.GetItems(3));
    EXPECT_EQ(lines.BottomLine(), 3);
    TLineItem stranger(0, 0, 0);
    lines.SetBottomLineItem(&stranger);
    EXPECT_EQ(lines.BottomLine(), -1);
}

// Lines one unit high make a window offset equal to the difference in indexes. An index cut to 16
// bits would show at once: 65537 would become 1, and 66000 would become 464.
TEST(LineTable, LineIndexesBeyondSixteenBits)
{
    auto doc = RoomDoc(u"x"_qs, 100);
    TEditorLines& lines = *doc->eiLines;
    for (uint32_t i = 0; i < 70000; ++i) lines.Add(std::make_unique<TLineItem>(i, 0, 1));
    EXPECT_EQ(lines.GetLineOnWindow(65537), 65537);
    lines.SetTopLine(66000);
    EXPECT_EQ(lines.TopLine(), 66000);
    EXPECT_EQ(lines.GetLineOnWindow(65999), -1);
}

TEST(LineTable, ParagraphEndsAndLengths)
{
    // "ab cd" wrapped after the space, then "ef" and an empty last paragraph.
    auto doc = RoomDoc(u"ab cd\r\nef\r\n"_qs, 100);
    TEditorLines& lines = *doc->eiLines;
    Fill(lines, {{0, 20}, {3, 20}, {7, 20}, {11, 20}});
    const std::tuple<int32_t, bool, bool, uint32_t> rows[] = {
        // line, ends its paragraph, first line, length
        {0, false, true, 3}, // the space it wrapped at belongs to it
        {1, true, false, 2}, // stops before the CR
        {2, true, true, 2},
        {3, true, true, 0},
    };
    for (auto [line, ends, first, len] : rows) {
        EXPECT_EQ(lines.IsParaEndLine(line), ends) << line;
        EXPECT_EQ(lines.GetItems(line)->IsFirstLine(doc->TextBuffer()), first) << line;
        EXPECT_EQ(lines.GetLineLength(line), len) << line;
        EXPECT_EQ(lines.GetItems(line)->TextLength(), int32_t(len)) << line;
    }
    const std::pair<int32_t, int32_t> starts[] = {{0, 0}, {1, 0}, {2, 2}, {3, 3}};
    for (auto [line, first] : starts) EXPECT_EQ(lines.StartOfParaFrom(line), first) << line;
    // The result is a text index, not a line number: 7 is where "ef" starts. With no further
    // paragraph end to find, or a line out of range, it is the text length.
    EXPECT_EQ(lines.GetNextPara(0), 7); // the end line of the paragraph after line 0's
    EXPECT_EQ(lines.GetNextPara(2), int32_t(doc->TextLength()));
    EXPECT_EQ(lines.GetNextPara(9), int32_t(doc->TextLength()));
}

TEST(LineTable, StoredRecordsFollowTheAlignment)
{
    struct Case {
        const char* Name;
        uint8_t Align;
        int32_t Left0, Left1;
        uint16_t BreakCount0;
        int32_t Justify0;
    };
    // Room 75 from 5 to 80: "aa bb " is 60 wide before "cc" wraps; "cc" is 20.
    const Case cases[] = {
        {"left", 0, 5, 5, 0, 0},
        {"centre", 1, 12, 32, 0, 0},
        {"right", 2, 20, 60, 0, 0},
        {"justify", 3, 5, 5, 1, 15},
    };
    for (const Case& c : cases) {
        auto doc = RoomDoc(u"aa bb cc"_qs, 75);
        doc->eiParas->SetParaAlign(0, c.Align);
        TFixedLayout layout(doc.get());
        LayoutAll(layout);
        TEditorLines& lines = *doc->eiLines;
        ASSERT_EQ(lines.Count(), 2) << c.Name;
        const TLineInfo& l0 = lines.GetItems(0)->LineInfo;
        const TLineInfo& l1 = lines.GetItems(1)->LineInfo;
        EXPECT_EQ(l0.tmLeft, c.Left0) << c.Name;
        EXPECT_EQ(l1.tmLeft, c.Left1) << c.Name;
        EXPECT_EQ(l0.tmBreakCount, c.BreakCount0) << c.Name;
        EXPECT_EQ(l0.tmJustifyWidth, c.Justify0) << c.Name;
        EXPECT_EQ(l1.tmBreakCount, 0) << c.Name; // the paragraph's last line is not spread
        // The stored length includes the space the line wrapped at.
        EXPECT_EQ(l0.tmLength, 6) << c.Name;
        EXPECT_EQ(l0.tmIndex, 0u) << c.Name;
        EXPECT_EQ(l1.tmIndex, 6u) << c.Name;
        EXPECT_EQ(lines.GetItems(1)->xRight(), c.Left1 + 20) << c.Name;
        // A justified line is stretched to the room's right edge at 80. The others end 60 after
        // their left edge.
        EXPECT_EQ(lines.GetItems(0)->xRight(), c.Align == 3 ? 80 : c.Left0 + 60) << c.Name;
        EXPECT_EQ(lines.GetItems(0)->Paragraph, doc->eiParas->GetFormatItem(0)) << c.Name;
    }
}

TEST(LineTable, LineInfoAtAWindowY)
{
    const TLaidDoc laid = LaidOut(u"aa bb cc"_qs, 35);
    TEditorLines& lines = laid.Lines();
    ASSERT_EQ(lines.Count(), 3);
    // The answer is written to the document's eiCurrentLine instead of being returned, so another
    // call replaces it. The bottom is the given y plus the line height of 20.
    lines.GetLineInfoEx(1, 100);
    const TLineInfo& cur = laid.Doc->eiCurrentLine;
    EXPECT_EQ(cur.tmIndex, 3u);
    EXPECT_EQ(cur.tmBkgndRegion.Top, 100);
    EXPECT_EQ(cur.tmBkgndRegion.Bottom, 120);
    EXPECT_EQ(cur.tmParaRegion.Bottom, 120);
}

TEST(LineTable, UpdateLineLaysOneLineOutAgain)
{
    const TLaidDoc laid = LaidOut(u"aa bb cc"_qs, 35);
    TEditorLines& lines = laid.Lines();
    // Spoils the stored width so that the 30 expected below can only come from laying the line out
    // again.
    lines.GetItems(1)->SetWidth(0);
    laid.Layout->UpdateLine(lines, 1);
    const TLineInfo& cur = laid.Doc->eiCurrentLine;
    EXPECT_EQ(lines.GetItems(1)->Width(), 30);
    // Afterwards the current line record stands at the start of the following line, index 6, ready
    // to go on from there.
    EXPECT_EQ(cur.tmIndex, 6u);
    EXPECT_EQ(cur.tmWindowPosition, 40); // bottom of line 1 below a 20-high top line
    EXPECT_EQ(cur.tmDocPosition, 40);
}

TEST(LineTable, DeleteAndVisibility)
{
    auto doc = RoomDoc(u"x"_qs, 100);
    TEditorLines& lines = *doc->eiLines;
    Fill(lines, {{0, 10}, {4, 20}, {9, 30}});
    lines.SetLinesVisible(true);
    lines.Delete(1);
    lines.Delete(7); // out of range: nothing
    ASSERT_EQ(lines.Count(), 2);
    // The line after the deleted one moves up a place and keeps its own start index and its
    // visibility.
    EXPECT_EQ(lines.GetItems(1)->At, 9u);
    EXPECT_TRUE(lines.GetItems(1)->Visible);
}

} // namespace
} // namespace pimoli::test
