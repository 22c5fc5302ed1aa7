// Markup text: the tags written for every kind of unit, reading (tags, escapes, bad numbers,
// bounds), round trips of whole documents and the whole-document form with its link tags.
#include "PackedValue.h"
#include "DocFileFixture.h"
#include "DocFixture.h"

#include "document/model/FELinks.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pimoli {
namespace {

using test::DocOf;
using test::StateOf;

// A document of Text whose format bytes are set at the given indexes (others 0).
std::unique_ptr<TEditorInfo> DocWith(const QString& Text, std::vector<std::pair<uint32_t, uint8_t>> Bytes)
{
    auto info = test::NewDoc();
    test::Append(*info->eiBuffers, Text);
    // Indexes count text units, so a break takes two of them, and the two indexes after the last
    // unit hold the end pair. For ab, a break and cd, six units in all, indexes 6 and 7 set the
    // bytes of the end tag.
    for (auto [i, b] : Bytes) info->eiBuffers->FormatData()[i] = b;
    return info;
}

// The documents are built from raw bytes and not from markup, so a failing row points at the
// writer, whatever the reader does.
TEST(MarkupWrite, TagsForEveryKindOfUnit)
{
    struct Case {
        const char* name;
        QString text;
        std::vector<std::pair<uint32_t, uint8_t>> bytes;
        // After the opening font tag, another is written only where the byte changes, and the end
        // pair's first byte counts as a change too. With bytes 0, 133, 0, 0 the text ab gets f133
        // before the b, its high bit kept, and a closing f0 because the end pair starts with 0. An
        // empty document gives an empty string, with no opening or end tag.
        QString markup;
    } cases[] = {
        {"empty", {}, {}, {}},
        {"one letter", u"x"_s, {}, u"<f0>x<e0:0>"_s},
        {"angle brackets", u"a<b>c"_s, {}, u"<f0>a</>b<\\>c<e0:0>"_s},
        {"font change and back", u"abc"_s, {{1, 4}}, u"<f0>a<f4>b<f0>c<e0:0>"_s},
        {"first unit's font opens", u"ab"_s, {{0, 2}, {1, 2}, {2, 2}}, u"<f2>ab<e2:0>"_s},
        {"mark bit kept", u"ab"_s, {{1, 133}}, u"<f0>a<f133>b<f0><e0:0>"_s},
        // The second paragraph is centred in format 1: the end pair's first byte also differs
        // from the current font byte, so a font tag comes before the end tag.
        {"two paragraphs", u"ab\r\ncd"_s, {{2, 0}, {3, 0}, {6, 1}, {7, 1}}, u"<f0>ab<p0:0>cd<f1><e1:1>"_s},
        {"break bytes do not change the font", u"a\r\nb"_s, {{1, 9}, {2, 3}}, u"<f0>a<p9:3>b<e0:0>"_s},
        {"object anchor", u"a\x01" "b"_s, {{1, 7}}, u"<f0>a<j7>b<e0:0>"_s},
        {"lone LF is text", u"a\nb"_s, {}, u"<f0>a\nb<e0:0>"_s},
        {"CR without LF stays text", u"a\rb"_s, {}, u"<f0>a\rb<e0:0>"_s},
        {"Vietnamese", u"Tiếng Việt"_s, {}, u"<f0>Tiếng Việt<e0:0>"_s},
    };
    for (const Case& c : cases) {
        auto info = DocWith(c.text, c.bytes);
        EXPECT_EQ(GetMarkupText(*info->eiBuffers), c.markup) << c.name;
    }
}

// Bad markup has a defined reading and is not refused: an unknown tag loses only its opening
// bracket, an unclosed tag drops the rest of the input, and a missing number counts as 0.
TEST(MarkupRead, TextAndBytes)
{
    struct Case {
        const char* name;
        QString markup;
        QString text;
        // Two bytes more than the text has units. Numbers are cut to their low eight bits, so 300
        // gives 300 - 256 = 44 and -1 gives 255. Without an end tag the end pair is 0:0, even when
        // the last font was 3.
        std::vector<uint8_t> bytes; // through the end pair
    } cases[] = {
        {"one letter", u"<f0>x<e0:0>"_s, u"x"_s, {0, 0, 0}},
        {"unknown tag letter is text", u"<f3>ab<q>"_s, u"abq>"_s, {3, 3, 3, 3, 0, 0}},
        {"break with one number", u"<p2>"_s, u"\r\n"_s, {2, 0, 0, 0}},
        {"escapes", u"</>x<\\>"_s, u"<x>"_s, {0, 0, 0, 0, 0}},
        {"escape skips its third unit", u"</q>"_s, u"<>"_s, {0, 0, 0, 0}},
        {"number keeps low eight bits", u"<f300>a<f-1>b"_s, u"ab"_s, {44, 255, 0, 0}},
        {"no number reads 0", u"<f7>a<fzz>b"_s, u"ab"_s, {7, 0, 0, 0}},
        {"end bytes", u"<f1>a<e4:2>"_s, u"a"_s, {1, 4, 2}},
        {"text after the end is ignored", u"<f0>a<e0:1>bc<p1:1>"_s, u"a"_s, {0, 0, 1}},
        {"tag without its > ends the markup", u"ab<f5"_s, u"ab"_s, {0, 0, 0, 0}},
        {"lone < at the end", u"ab<"_s, u"ab"_s, {0, 0, 0, 0}},
        {"NUL carries nothing", u"a"_s + QChar(0) + u"b"_s, u"ab"_s, {0, 0, 0, 0}},
        {"anchor", u"<j9>"_s, u"\x01"_s, {9, 0, 0}},
    };
    for (const Case& c : cases) {
        auto info = DocOf(c.markup);
        const test::TTextState s = StateOf(*info->eiBuffers);
        EXPECT_EQ(test::TextOf(*info->eiBuffers), c.text) << c.name;
        EXPECT_EQ(s.Format, c.bytes) << c.name;
    }
}

// The count may run higher than the text that is later read, but it must not run lower, because
// the reader stops at the capacity it is given.
TEST(MarkupRead, UnitCountSizesTheBuffer)
{
    struct Case {
        QString markup;
        // Text units without the end pair: a font tag counts 0, a break 2 and an escape 1, and
        // counting stops at the end tag. So ab, a break and c give 2 + 2 + 1 = 5, and xyz adds
        // nothing.
        uint32_t units;
    } cases[] = {
        {{}, 0},
        {u"<f0><e0:0>"_s, 0},
        {u"<f0>ab<p0:0>c<e0:0>xyz"_s, 5},
        {u"</><\\>"_s, 2},
        {u"<j5>"_s, 3},           // the anchor tag is counted as its letter and the rest
        {u"<f1>abc"_s, 3},        // no end tag: everything counts
        {u"<q>"_s, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(MarkupUnitCount(c.markup), c.units) << c.markup.toStdString();
}

TEST(MarkupRead, NeverPastTheCapacity)
{
    TEditorInfo info(nullptr, QRectF(0, 0, 100, 100));
    TEditorBuffer& b = *info.eiBuffers;
    ASSERT_TRUE(b.PrepareLoad(2));
    // The real size is read back instead of assuming the 2 asked for, so the test holds however
    // much PrepareLoad reserves.
    const uint32_t cap = b.CurrentSize();
    QString markup = u"<f1>"_s;
    // Each round adds three units, an a and a two-unit break, so the markup asks for three times
    // the capacity.
    for (uint32_t i = 0; i < cap; ++i) markup += u"a<p0:0>"_s;
    ParseMarkupText(b, markup);
    EXPECT_EQ(b.CurrentSize(), cap); // the reader never grows the buffers
    // Two places must stay free behind the text for the closing nulls checked next.
    EXPECT_LE(b.TextLength() + 2, cap);
    EXPECT_EQ(b.TextBuffer()[b.TextLength()], chNull);
    EXPECT_EQ(b.TextBuffer()[b.TextLength() + 1], chNull);
    // Breaks are never cut in half.
    for (uint32_t i = 0; i < b.TextLength(); ++i) {
        if (b.TextBuffer()[i] == chCR) {
            // Looking one unit ahead stays inside the buffer even for the last text unit, since
            // the two nulls follow it.
            ASSERT_EQ(b.TextBuffer()[i + 1], chLF) << i;
        }
    }
}

TEST(MarkupRoundTrip, EveryFormatKind)
{
    // Format bytes of every meaning: fonts with and without marks, anchors, breaks with
    // paragraph indexes and high paragraph bits, an end pair of a paragraph of its own format.
    struct Case {
        const char* name;
        QString text;
        // Indexes past the text set the end pair again. The breaks row has six units, so 6 and 7
        // make the end tag e7:3, while its first break, at 1 and 2, becomes p2:253.
        std::vector<std::pair<uint32_t, uint8_t>> bytes;
    } cases[] = {
        {"plain", u"hello"_s, {}},
        {"fonts and marks", u"abcdef"_s, {{0, 3}, {1, 3}, {2, 131}, {3, 0}, {4, 127}, {5, 255}}},
        {"breaks", u"a\r\n\r\nb"_s, {{1, 2}, {2, 0xFD}, {3, 5}, {4, 1}, {6, 7}, {7, 3}}},
        {"anchors", u"\x01x\x01"_s, {{0, 1}, {1, 4}, {2, 255}}},
        {"brackets and tags in text", u"<f1><e0:0>>"_s, {{3, 2}}},
        {"Vietnamese and tab", u"Bé\tđi học"_s, {{2, 6}}},
        {"lone LF", u"\na"_s, {{0, 9}}},
    };
    for (const Case& c : cases) {
        auto info = DocWith(c.text, c.bytes);
        const QString markup = GetMarkupText(*info->eiBuffers);
        auto back = DocOf(markup);
        // Equal text alone would not do: the state also holds the format bytes, so a lost mark or
        // paragraph bit fails here.
        EXPECT_EQ(StateOf(*back->eiBuffers), StateOf(*info->eiBuffers)) << c.name << ": " << markup.toStdString();
        EXPECT_EQ(GetMarkupText(*back->eiBuffers), markup) << c.name;
    }
}

TEST(FormatText, LinksWithAngleBracketsRoundTrip)
{
    auto info = DocOf(u"<f0>some linked words<e0:0>"_s);
    // Unit 5 is the l of linked and unit 10 its d. The target holds both brackets and a piece that
    // looks like an escape, so an unescaped target would close the link tag early.
    info->eiLinks->SetHyperLinkAt(5, 10, u"a>b<c<\\>"_s, 3, {});
    info->eiLinks->SetHyperLinkAt(12, 16, u"plain"_s, 4, {});
    const QString whole = GetFormatText(*info->eiBuffers);
    // The link tags come after the markup and so behind its end tag, where a plain markup read
    // ignores them.
    ASSERT_TRUE(whole.startsWith(GetMarkupText(*info->eiBuffers)));

    auto back = test::NewDoc();
    SetFormatText(*back->eiBuffers, whole);
    EXPECT_EQ(StateOf(*back->eiBuffers), StateOf(*info->eiBuffers));
    ASSERT_EQ(back->eiLinks->Count(), 2);
    EXPECT_EQ(back->eiLinks->GetItems(0)->Target(), u"a>b<c<\\>"_s);
    EXPECT_EQ(test::Val(back->eiLinks->GetItems(0)->Info.ikStart), 5);
    EXPECT_EQ(test::Val(back->eiLinks->GetItems(0)->Info.ikEnd), 10);
    EXPECT_EQ(back->eiLinks->GetItems(1)->Target(), u"plain"_s);
    EXPECT_EQ(GetFormatText(*back->eiBuffers), whole);
}

TEST(FormatText, CommentsAndEmptyTargetsKeepTheirRanges)
{
    // The comment's own text stays behind: it comes back as a link with an empty target.
    struct Case { int32_t start, end; int16_t data; QString target, comment; };
    // Ranges need not be tidy: the last row covers the others and ends at 19, past the 17 units of
    // text. The percent signs must come back as plain characters; %4 is also a QString::arg
    // placeholder.
    const Case cases[] = {
        {2, 6, 7, {}, u"note"_s},
        {8, 12, -1, {}, {}},
        {13, 16, 0, u"%4"_s, {}},
        {0, 19, 2, u"100%"_s, {}},
    };
    auto info = DocOf(u"<f0>some linked words<e0:0>"_s);
    // Items go straight into List and not through SetHyperLinkAt, so overlapping ranges stand just
    // as listed. Mind the argument order: the constructor takes the target before the data,
    // CreateAsComment the data before the comment.
    for (const Case& c : cases) info->eiLinks->List.push_back(
        c.comment.isEmpty() ? std::make_unique<TLinkItem>(c.start, c.end, c.target, c.data)
                            : TLinkItem::CreateAsComment(c.start, c.end, c.data, c.comment));
    auto back = test::NewDoc();
    SetFormatText(*back->eiBuffers, GetFormatText(*info->eiBuffers));
    EXPECT_EQ(StateOf(*back->eiBuffers), StateOf(*info->eiBuffers));
    ASSERT_EQ(back->eiLinks->Count(), int(std::size(cases)));
    for (int i = 0; i < back->eiLinks->Count(); ++i) {
        const Case& c = cases[i];
        const TLinkItem* item = back->eiLinks->GetItems(i);
        EXPECT_EQ(test::Val(item->Info.ikStart), c.start) << i;
        EXPECT_EQ(test::Val(item->Info.ikEnd), c.end) << i;
        EXPECT_EQ(test::Val(item->Info.ikData), c.data) << i;
        EXPECT_EQ(item->Target(), c.target) << i;
        EXPECT_FALSE(item->IsComment()) << i;
    }
}

TEST(FormatText, UnescapedLinkTextReadsAsBefore)
{
    // A text form written without escapes, a lone "<" in its target.
    auto info = DocOf(u"<f0>abc<e0:0><h1\r\n2\r\n0\r\nx<y>"_s);
    // The target is the tag's fourth line and runs to the closing bracket, so the inner bracket
    // stays part of it.
    ASSERT_EQ(info->eiLinks->Count(), 1);
    EXPECT_EQ(info->eiLinks->GetItems(0)->Target(), u"x<y"_s);
}

TEST(FormatText, EmptyTextReadsNoTags)
{
    // The same link tag that gives an item over abc gives none here, where the text has no units
    // to link.
    auto info = DocOf(u"<f0><e0:0><h1\r\n2\r\n0\r\nx>"_s);
    EXPECT_EQ(info->eiBuffers->TextLength(), 0u);
    EXPECT_EQ(info->eiLinks->Count(), 0);
}

TEST(FormatText, SetterDoesNotEmptyTheTables)
{
    auto info = DocOf(u"<f0>abc<e0:0>"_s);
    info->eiLinks->SetHyperLinkAt(0, 1, u"keep"_s, 0, {});
    SetFormatText(*info->eiBuffers, u"<f0>xyz<e0:0><h1\r\n2\r\n0\r\nnew>"_s);
    EXPECT_EQ(test::TextOf(*info->eiBuffers), u"xyz"_s);
    // The text is replaced but the links add up: the one set before plus the one read make 2. A
    // caller that wants only the new links has to empty the table first.
    EXPECT_EQ(info->eiLinks->Count(), 2);
}

} // namespace
} // namespace pimoli
