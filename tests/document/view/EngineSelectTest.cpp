// Selection, highlight, marks and search on the engine.
#include "EngineFixture.h"

#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

using Calls = std::vector<std::string>;

TEST(EngineSelect, SetSelTextOrdersCutsAndEnds)
{
    TEngineDoc d(u"0123456789"_qs);
    // The ends come in reverse and are put in order. The caret goes to the higher end, 5.
    d.E().SetSelText(5, 2);
    EXPECT_TRUE(d.E().eiSelecting);
    EXPECT_EQ(d.E().eiSelStart, 2u);
    EXPECT_EQ(d.E().eiSelEnd, 5u);
    EXPECT_EQ(d.E().eiIndex, 5u);
    EXPECT_EQ(d.Editor->Calls, (Calls{"SelectionStarted", "ScrollInView", "SelectionChanged"}));
    // The character at the end index belongs to the text: 2 .. 5 gives four characters.
    EXPECT_EQ(d.E().GetSelText(), u"2345"_qs);

    d.Editor->Calls.clear();
    // Equal ends stop the selecting. That is reported once: the same call again changes nothing
    // and so makes no calls.
    d.E().SetSelText(3, 3);
    EXPECT_FALSE(d.E().eiSelecting);
    EXPECT_EQ(d.E().eiSelStart, 2u); // only the selecting state ends
    EXPECT_EQ(d.Editor->Calls, Calls{"SelectionChanged"});
    d.Editor->Calls.clear();
    d.E().SetSelText(3, 3);
    EXPECT_TRUE(d.Editor->Calls.empty());

    d.E().SetSelText(4, 500);
    // The end is cut to the text length, 10, which is the terminator's place and adds no character
    // to the text.
    EXPECT_EQ(d.E().eiSelEnd, 10u);
    EXPECT_EQ(d.E().GetSelText(), u"456789"_qs);
}

TEST(EngineSelect, SelTextOfObjectsAndParagraphEnds)
{
    // The object stands at index 2 and comes out as a space. An end on the CR at 4 brings its LF
    // along, so the text never stops in the middle of a break.
    TEngineDoc d(u"ab"_qs + QChar(chObject) + u"c\r\nde"_qs);
    d.E().SetSelText(0, 4); // ends on the CR
    EXPECT_EQ(d.E().GetSelText(), u"ab c\r\n"_qs);
    d.E().SetSelText(0, 0);
    EXPECT_EQ(d.E().GetSelText(), QString());
}

TEST(EngineSelect, SelectKeySequence)
{
    TEngineDoc d(u"0123456789"_qs);
    d.E().SelectKey(2, 3, false); // not selecting, no shift: nothing
    EXPECT_TRUE(d.Editor->Calls.empty());
    // With shift and no selection, the old caret position becomes the start and the new one the
    // end.
    d.E().SelectKey(2, 4, true);
    EXPECT_TRUE(d.E().eiSelecting);
    EXPECT_EQ(d.E().eiSelStart, 2u);
    EXPECT_EQ(d.E().eiSelEnd, 4u);
    EXPECT_EQ(d.Editor->Calls, (Calls{"SelectionStarted", "SelectionChanged"}));
    d.Editor->Calls.clear();
    d.E().SelectKey(4, 6, true); // goes on from the same start
    EXPECT_EQ(d.E().eiSelStart, 2u);
    EXPECT_EQ(d.E().eiSelEnd, 6u);
    EXPECT_EQ(d.Editor->Calls, Calls{"SelectionChanged"});
    d.Editor->Calls.clear();
    d.E().SelectKey(6, 2, true); // back to the start: selecting stops
    EXPECT_FALSE(d.E().eiSelecting);
    // Returning to the start reports the end first and then the change. Moving on without shift,
    // below, reports them the other way round.
    EXPECT_EQ(d.Editor->Calls, (Calls{"SelectionEnded", "SelectionChanged"}));
    d.E().SelectKey(1, 5, true);
    d.Editor->Calls.clear();
    d.E().SelectKey(5, 6, false);
    EXPECT_FALSE(d.E().eiSelecting);
    EXPECT_EQ(d.Editor->Calls, (Calls{"SelectionChanged", "SelectionEnded"}));
}

TEST(EngineSelect, HighlightRangesAndText)
{
    TEngineDoc d(u"hello world"_qs);
    d.E().CalculateLines();
    d.Editor->Calls.clear();
    d.E().SetHighlight(8, 2, false);
    EXPECT_EQ(d.E().eiHighStart, 2);
    EXPECT_EQ(d.E().eiHighEnd, 8);
    // Both ends are included, as in a selection: 2 .. 8 is seven characters.
    EXPECT_EQ(d.E().GetHighlightText(), u"llo wor"_qs);
    // Equal ends mean no highlight and are stored as 0, 0, whatever their value was.
    d.E().SetHighlight(7, 7, false);
    EXPECT_EQ(d.E().eiHighStart, 0);
    EXPECT_EQ(d.E().eiHighEnd, 0);
    EXPECT_EQ(d.E().GetHighlightText(), QString());
    EXPECT_EQ(d.Editor->Calls, (Calls{"HighlightChanged", "HighlightChanged"}));
    d.E().SetHighlight(3, 900, false);
    EXPECT_EQ(d.E().eiHighEnd, 11);
}

TEST(EngineSelect, HighlightScrollsIntoView)
{
    // 30 one-word lines of 20 in a 100-high view: five lines show.
    QString text;
    for (int i = 0; i < 30; ++i) text += u"abcd "_qs;
    struct Case {
        const char* Name;
        int32_t Top;
        int32_t StartLine, EndLine;
        std::vector<int32_t> Scrolls;
        int32_t TopAfter;
    };
    const Case cases[] = {
        {"inside the view: no scroll", 0, 1, 2, {}, 0},
        {"above the top: one line above it", 10, 4, 4, {3}, 3},
        {"below the bottom: to its line", 0, 12, 12, {12}, 12},
        {"runs past the bottom: down by the overhang", 0, 3, 6, {2}, 2},
        {"long range: never past its start", 0, 1, 20, {1}, 1},
    };
    for (const Case& c : cases) {
        TEngineDoc d(text, 55, 100);
        d.E().CalculateLines();
        d.Lines().SetTopLine(c.Top);
        // The bottom line is derived from the top one, so it has to be brought up to date before
        // the highlight is compared with the view.
        d.Lines().UpdateBottomLine();
        ASSERT_EQ(d.Lines().BottomLine(), c.Top + 4) << c.Name;
        d.Editor->Calls.clear();
        d.E().SetHighlight(c.StartLine * 5, c.EndLine * 5 + 2, true);
        EXPECT_EQ(d.Editor->Scrolls, c.Scrolls) << c.Name;
        EXPECT_EQ(d.Lines().TopLine(), c.TopAfter) << c.Name;
        const bool moved = c.TopAfter != c.Top;
        EXPECT_EQ(!d.Editor->Calls.empty() && d.Editor->Calls.back() == "CaretMoved", moved) << c.Name;
        if (moved) {
            // The caret goes to the first character of the new top line, for example 12 * 5 = 60.
            EXPECT_EQ(d.E().eiIndex, uint32_t(c.TopAfter * 5)) << c.Name;
        }
    }
}

TEST(EngineSelect, HighlightWordAtStopsAtDelimitersAndDigits)
{
    struct Case {
        QString Text;
        int32_t Idx;
        QString Word;
    };
    // Digits end a word just as spaces and brackets do, so "abc123def" gives "abc" or "def". The
    // dash 0x2014 and the characters 0x07DD and 0x07DE end one too.
    const Case cases[] = {
        {u"one two three"_qs, 5, u"two"_qs},
        {u"one two three"_qs, 0, u"one"_qs},
        {u"one two three"_qs, 12, u"three"_qs},
        {u"abc123def"_qs, 1, u"abc"_qs},
        {u"abc123def"_qs, 7, u"def"_qs},
        {u"(word)"_qs, 3, u"word"_qs},
        {u"x"_qs + QChar(0x2014) + u"yz"_qs, 3, u"yz"_qs},
        {u"ab"_qs + QChar(0x07DD) + u"cd"_qs + QChar(0x07DE) + u"e"_qs, 4, u"cd"_qs},
    };
    for (const Case& c : cases) {
        TEngineDoc d(c.Text);
        d.E().CalculateLines();
        d.E().HighlightWordAt(c.Idx);
        EXPECT_EQ(d.E().GetHighlightText(), c.Word) << c.Text.toStdString() << " at " << c.Idx;
    }
    TEngineDoc d(u"abc"_qs);
    d.E().HighlightWordAt(4); // past the text: nothing
    EXPECT_TRUE(d.Editor->Calls.empty());
}

TEST(EngineSelect, AdjustHighlightAfterEdits)
{
    struct Case {
        const char* Name;
        int32_t Idx, Delta;
        int32_t Start, End; // expected; 0, 0 = removed
    };
    // Highlight 10 .. 20 to begin with.
    const Case cases[] = {
        {"insert well before moves it", 2, 3, 13, 23},
        {"delete before moves it back", 2, -3, 7, 17},
        {"insert after it leaves it", 25, 4, 10, 20},
        {"delete inside shortens it", 15, -2, 10, 18},
        {"delete reaching before its start moves it", 18, -10, 0, 10},
        {"insert inside removes it", 15, 2, 0, 0},
        {"insert at its start removes it", 9, 1, 0, 0},
    };
    // An insert at 2 of 3 ends at 5, before the highlight, and moves it; at 9 of 1 it reaches 10
    // and removes it. A delete at 15 of 2 goes back to 13, so only the end moves, to 18. At 18 of
    // 10 it goes back to 8, before the start, so both ends move by 10.
    for (const Case& c : cases) {
        // The text itself is not edited: the result follows from the index and the length change
        // alone. A new document for each case brings the highlight back to 10 .. 20.
        TEngineDoc d(QString(40, QChar(u'a')));
        d.E().CalculateLines();
        d.E().SetHighlight(10, 20, false);
        d.E().AdjustHighlight(c.Idx, c.Delta);
        EXPECT_EQ(d.E().eiHighStart, c.Start) << c.Name;
        EXPECT_EQ(d.E().eiHighEnd, c.End) << c.Name;
    }
}

TEST(EngineSelect, MarksSkipBreaksAndKeepFormats)
{
    TEngineDoc d(u"ab"_qs + QChar(chObject) + u"c\r\nde"_qs);
    uint8_t* f = d.E().eiBuffers->FormatData();
    // A format other than 0 shows that the mark is added as a bit and does not replace the format.
    f[0] = 3;
    f[2] = 9; // the object's ID
    // The ends are reversed and cover the object at 2 and the break at 4 and 5. The object's byte
    // is its ID, so a mark bit in it would name another object.
    d.E().MarkRange(5, 0);
    EXPECT_EQ(f[0], 3 | MarkBit);
    EXPECT_EQ(f[1], MarkBit);
    EXPECT_EQ(f[2], 9);         // anchor untouched
    EXPECT_EQ(f[3], MarkBit);
    EXPECT_EQ(f[4] & MarkBit, 0); // CR
    EXPECT_EQ(f[5] & MarkBit, 0); // LF
    // FormatAt leaves the mark bit out, so callers see the plain format of a marked character.
    EXPECT_EQ(d.E().FormatAt(0), 3);
    EXPECT_EQ(d.Editor->Calls, Calls{"RefreshContent"});
    // Both ends are included: characters 0 and 1 lose the mark, and the one at 3 keeps it.
    d.E().UnMarkRange(0, 1);
    EXPECT_EQ(f[0], 3);
    EXPECT_EQ(f[3], MarkBit);
    d.E().MarkRange(0, 1000); // cut to the text
    d.E().ClearMarks();
    // Goes up to and including the terminator, which has a format byte of its own.
    for (uint32_t i = 0; i <= d.E().TextLength(); ++i) EXPECT_EQ(f[i] & MarkBit, 0) << i;

    TEngineDoc w(u"one two three"_qs);
    // "two" covers 4 .. 6. Any index inside a word names the whole word, so marking by 5 and
    // unmarking by 4 reach the same characters.
    w.E().MarkWordAt(5);
    const uint8_t* g = w.E().FormatBuffer();
    for (uint32_t i = 0; i < 13; ++i) EXPECT_EQ((g[i] & MarkBit) != 0, i >= 4 && i <= 6) << i;
    w.E().UnMarkWordAt(4);
    for (uint32_t i = 0; i < 13; ++i) EXPECT_EQ(g[i] & MarkBit, 0) << i;
    w.E().SetMarkType(uint8_t(TEditorMarkType::mtColor), 0xFF00);
    EXPECT_EQ(w.E().eiState, 1);
    EXPECT_EQ(w.E().eiStateColor, 0xFF00u);
}

TEST(EngineSelect, FindTable)
{
    const QString text = u"Cat scat cat, CAT category cat"_qs;
    using O = TEditorFindOption;
    struct Case {
        const char* Name;
        int32_t Start;
        QString Pattern;
        TEditorFindOptions Options;
        int32_t Expected;
    };
    // The matches lie at 0, 5 (in "scat"), 9, 14, 18 (in "category") and 27. A whole-word search
    // from 1 passes over 5, since an "s" stands before it. Starting at 5 accepts it, because
    // nothing before the start is looked at. The text is 30 long, so 31 lies past it.
    const Case cases[] = {
        {"case folded", 0, u"cat"_qs, {}, 0},
        {"match case", 0, u"cat"_qs, {O::efoMatchCase}, 5},
        {"from a start", 1, u"cat"_qs, {}, 5},
        {"whole word passes over inner matches", 1, u"cat"_qs, {O::efoWholeWord}, 9},
        {"whole word, match case", 10, u"CAT"_qs, {O::efoWholeWord, O::efoMatchCase}, 14},
        {"whole word: category is not cat", 15, u"cat"_qs, {O::efoWholeWord}, 27},
        {"at the search start counts as after a space", 5, u"cat"_qs, {O::efoWholeWord}, 5},
        {"none", 0, u"dog"_qs, {}, -1},
        {"empty pattern", 0, QString(), {}, -1},
        {"start past the text", 31, u"cat"_qs, {}, -1},
    };
    for (const Case& c : cases) {
        TEngineDoc d(text);
        EXPECT_EQ(d.E().Find(c.Start, c.Pattern, -1, c.Options, false), c.Expected) << c.Name;
    }
}

TEST(EngineSelect, FindWithFormatShowsAndReportsMisses)
{
    TEngineDoc d(u"ab ab ab"_qs);
    // Only the first character of the last "ab" gets the format, and that is enough for a match:
    // the format is compared where the match begins.
    d.E().eiBuffers->FormatData()[6] = 2;
    EXPECT_EQ(d.E().Find(0, u"ab"_qs, 2, {}, true), 6);
    EXPECT_TRUE(d.E().eiSelecting);
    EXPECT_EQ(d.E().eiSelStart, 6u);
    // The end is the index after the match, 6 + 2, so that a search going on from the selection
    // does not find the same place again.
    EXPECT_EQ(d.E().eiSelEnd, 8u);
    EXPECT_EQ(d.Editor->Calls.back(), "ScrollInView");
    // From the selection's end there is no more.
    d.Editor->Calls.clear();
    // A start of -1 means the selection's end, 8. A miss with showing on sends the caret there.
    EXPECT_EQ(d.E().Find(-1, u"ab"_qs, -1, {}, true), -1);
    EXPECT_EQ(d.Editor->CaretMoves, std::vector<int32_t>{8});
    // Without a selection the caret is the start; a caret at the end starts over.
    d.E().eiSelecting = false;
    d.E().eiIndex = 8;
    EXPECT_EQ(d.E().Find(-1, u"ab"_qs, -1, {}, false), 0);
    TEngineDoc empty(u""_qs);
    // An empty text is a miss without any caret move.
    EXPECT_EQ(empty.E().Find(0, u"a"_qs, -1, {}, false), -1);
    EXPECT_TRUE(empty.Editor->CaretMoves.empty());
}

TEST(EngineSelect, FindFormatRuns)
{
    TEngineDoc d(u"aa bb\r\ncc dd"_qs);
    uint8_t* f = d.E().eiBuffers->FormatData();
    for (int i : {3, 4, 7, 8}) f[i] = 4;
    f[5] = 4; // the CR: a break character never belongs to a run
    QString buf;
    // The run starts at 3 and stops before the CR at 5, although the CR has the same format. The
    // characters found come back in buf.
    EXPECT_EQ(d.E().FindFormat(0, 4, true, buf), 3);
    EXPECT_EQ(buf, u"bb"_qs);
    EXPECT_EQ(d.E().eiSelStart, 3u);
    EXPECT_EQ(d.E().eiSelEnd, 5u);
    // From the selection's end, which stops the selection.
    EXPECT_EQ(d.E().FindFormat(-1, 4, false, buf), 7);
    EXPECT_FALSE(d.E().eiSelecting);
    EXPECT_EQ(buf, u"cc"_qs);
    EXPECT_EQ(d.E().FindFormat(9, 4, false, buf), -1);
    // A miss puts the caret at the end of the text, 12.
    EXPECT_EQ(d.Editor->CaretMoves, std::vector<int32_t>{12});
    EXPECT_EQ(d.E().FindFormat(12, 4, false, buf), -1);
}

TEST(EngineSelect, FindParaSelectsTheParagraph)
{
    auto setPara = [](TEngineDoc& d, uint32_t Idx, uint8_t Fmt) { d.E().eiBuffers->FormatData()[Idx] = Fmt; };
    TEngineDoc d(u"one\r\ntwo\r\nthree"_qs);
    setPara(d, 8, 1);  // the CR after "two"
    setPara(d, 15, 2); // the terminator carries the last paragraph's format
    // The format is looked up on the paragraph's CR, at 8. The selection runs from the paragraph's
    // first character, 5, to that CR, which is why its text includes the break.
    EXPECT_TRUE(d.E().FindPara(0, 1));
    EXPECT_EQ(d.E().eiSelStart, 5u);
    EXPECT_EQ(d.E().eiSelEnd, 8u);
    EXPECT_EQ(d.E().GetSelText(), u"two\r\n"_qs);
    EXPECT_TRUE(d.E().FindPara(0, 2));
    EXPECT_EQ(d.E().eiSelStart, 10u);
    EXPECT_EQ(d.E().eiSelEnd, 15u);
    EXPECT_FALSE(d.E().FindPara(0, 7));
    // The terminator at 15 carries format 2, but a search starting at the text length finds
    // nothing.
    EXPECT_FALSE(d.E().FindPara(15, 2)); // at the text length
    // The first paragraph's CR: its selection starts at 0.
    setPara(d, 3, 5);
    EXPECT_TRUE(d.E().FindPara(0, 5));
    EXPECT_EQ(d.E().eiSelStart, 0u);
    EXPECT_EQ(d.E().eiSelEnd, 3u);
}

TEST(EngineSelect, CharAndFormatAt)
{
    TEngineDoc d(u"xy"_qs);
    d.E().eiBuffers->FormatData()[1] = 5 | MarkBit;
    EXPECT_EQ(d.E().CharAt(1), u'y');
    EXPECT_EQ(d.E().FormatAt(1), 5);
    // Index 2 is the terminator. An index below zero gives the same value, so a caller can look at
    // the character before the first one.
    EXPECT_EQ(d.E().CharAt(2), chNull);
    EXPECT_EQ(d.E().CharAt(-1), chNull);
}

} // namespace
} // namespace pimoli::test
