// Text buffer: capacity blocks, gaps and deletions with links following, words, sentences and
// paragraph removal.
#include "PackedValue.h"
#include "DocFixture.h"

#include "document/model/FEBuffer.h"
#include "document/model/FELinks.h"
#include "document/model/FEParas.h"

#include <gtest/gtest.h>

namespace pimoli {
namespace {

using test::Append;
using test::Document;
using test::TextOf;

// Pins down the text buffer's contract: how capacity grows and shrinks, what inserts and deletions
// do to text, format bytes and links, and where words, sentences and paragraphs begin and end.
// Text, format bytes and links share one index, so an edit has to move all of them together. The
// text is closed by a pair of zero units, whose two format bytes belong to the last paragraph.
// Ranges for links, words and sentences include their end index. The table tests build a new
// document for each row, so no row inherits state from another.
class BufferTest : public ::testing::Test {
protected:
    TEditorInfo Info{nullptr, QRectF(0, 0, 400, 300)};
    // Refers to the buffer held by Info, so Info must be declared first: members are initialised
    // in the order of declaration.
    TEditorBuffer& Buf = *Info.eiBuffers;
    void Put(const QString& Text) { ASSERT_TRUE(Append(Buf, Text)); }
};

// Capacity is counted in units and steps up in blocks. The small rows fit (units / 512 + 2) * 512,
// so 511 gives 1024 and 512 gives 1536. The rows from 261632 on fit (units / 1024 + 1) * 1024, so
// 262143 gives 262144 and 262144 gives 263168.
TEST_F(BufferTest, CapacityFollowsTheBlockRule)
{
    EXPECT_EQ(Buf.CurrentSize(), 256u);
    Buf.Clear();
    EXPECT_EQ(Buf.CurrentSize(), 1024u);
    struct Case { uint32_t units; uint32_t capacity; };
    const Case cases[] = {{0, 1024}, {256, 1024}, {511, 1024}, {512, 1536}, {1000, 1536}, {1023, 1536},
                          {1024, 2048}, {261631, 262144}, {261632, 262144}, {262143, 262144}, {262144, 263168}};
    for (Case c : cases) {
        EXPECT_TRUE(Buf.SetBufferSize(c.units));
        EXPECT_EQ(Buf.CurrentSize(), c.capacity) << c.units;
    }
}

TEST_F(BufferTest, ResizeKeepsTextAndClearsGainedUnits)
{
    Put(QStringLiteral("abc"));
    Buf.SetBufferSize(4000);
    Buf.TextData()[2000] = u'x'; // beyond the text, dropped by the shrink below
    // Shrinking to 1024 units cuts off index 2000. When the buffer grows again, that place must
    // read as zero and not bring the old letter back.
    Buf.SetBufferSize(10);
    EXPECT_EQ(Buf.CurrentSize(), 1024u);
    Buf.SetBufferSize(4000);
    EXPECT_EQ(TextOf(Buf), QStringLiteral("abc"));
    EXPECT_EQ(Buf.CharAt(2000), chNull);
}

TEST_F(BufferTest, MaximumSizeRefusesGrowthBeyondIt)
{
    // The maximum is in bytes, as BufferSize reports them, while SetBufferSize and CurrentSize
    // count units of two bytes.
    Buf.SetMaximumSize(100);
    EXPECT_TRUE(Append(Buf, QString(49, u'a')));   // 49 units and the end mark: 100 bytes
    EXPECT_FALSE(Append(Buf, QStringLiteral("b"))); // 51 units would be 102 bytes
    EXPECT_EQ(Buf.TextLength(), 49u);
    EXPECT_EQ(Buf.BufferSize(), 100u);
    const uint32_t before = Buf.CurrentSize();
    EXPECT_FALSE(Buf.SetBufferSize(2000));
    EXPECT_EQ(Buf.CurrentSize(), before);
}

TEST_F(BufferTest, InsertAtTheCapacityEdgeGrowsForTheWholeEndPair)
{
    // A new buffer has only 256 units; clearing it first gives the known capacity that the next
    // insert fills to the brim.
    Buf.Clear(); // 1024 units
    Put(QString(1022, u'a'));
    EXPECT_EQ(Buf.CurrentSize(), 1024u); // 1022 units and the end pair fill it exactly
    Put(QStringLiteral("b"));            // 1023 units and the pair need 1025
    EXPECT_GT(Buf.CurrentSize(), 1024u);
    EXPECT_EQ(Buf.TextLength(), 1023u);
    EXPECT_EQ(Buf.CharAt(1023), chNull);
    EXPECT_EQ(Buf.CharAt(1024), chNull);
}

TEST_F(BufferTest, LoadIsRefusedCleanlyWhenTheCapacityMayNotGrow)
{
    Put(QStringLiteral("keep"));
    // 600 bytes are 300 units, so 5000 is refused, and the refusal must come before the old text
    // is dropped. A successful call empties the text, and a maximum of 0 sets no limit.
    Buf.SetMaximumSize(600);
    EXPECT_FALSE(Buf.PrepareLoad(5000));
    EXPECT_EQ(TextOf(Buf), QStringLiteral("keep"));
    EXPECT_EQ(Buf.CurrentSize(), 256u);
    EXPECT_TRUE(Buf.PrepareLoad(200)); // within the capacity it has
    EXPECT_EQ(Buf.TextLength(), 0u);
    EXPECT_EQ(Buf.CharAt(3), chNull);
    Buf.SetMaximumSize(0);
    EXPECT_TRUE(Buf.PrepareLoad(5000));
    EXPECT_GE(Buf.CurrentSize(), 5000u);
}

TEST_F(BufferTest, InsertedBreaksGetZeroBytes)
{
    const char16_t units[] = {u'a', chCR, chLF};
    // The arguments are the units, their format byte, the count and the index. The byte 5 goes to
    // the letter only; the two break units get 0, since their bytes hold paragraph data.
    ASSERT_TRUE(Buf.InsertChar(units, 5, 3, 0));
    EXPECT_EQ(Buf.FormatBuffer()[0], 5);
    EXPECT_EQ(Buf.FormatBuffer()[1], 0);
    EXPECT_EQ(Buf.FormatBuffer()[2], 0);
    EXPECT_EQ(Buf.TextLength(), 3u);
}

TEST_F(BufferTest, InsertAndDeleteTable)
{
    struct Case { const char16_t* start; uint32_t index; const char16_t* insert; uint32_t delIndex, delCount; const char16_t* after; };
    // The insert comes first and the deletion works on its result. In the third row "hello"
    // becomes "heXYllo", and taking 3 units from index 1 leaves "hllo". A deletion index of 99
    // lies beyond the text and removes nothing.
    const Case cases[] = {
        {u"hello", 0, u">", 99, 0, u">hello"},
        {u"hello", 5, u"!", 99, 0, u"hello!"},
        {u"hello", 2, u"XY", 1, 3, u"hllo"},
        {u"hello", 2, u"", 3, 10, u"hel"},  // a count beyond the text stops at its end
        {u"hello", 2, u"", 5, 1, u"hello"}, // at the end nothing goes
    };
    for (const Case& c : cases) {
        TEditorInfo info(nullptr, QRectF());
        TEditorBuffer& b = *info.eiBuffers;
        Append(b, QString::fromUtf16(c.start));
        const QString ins = QString::fromUtf16(c.insert);
        ASSERT_TRUE(b.InsertChar(reinterpret_cast<const char16_t*>(ins.utf16()), 1, uint32_t(ins.size()), c.index));
        b.DeleteChar(c.delIndex, c.delCount);
        EXPECT_EQ(TextOf(b), QString::fromUtf16(c.after)) << QString::fromUtf16(c.start).toStdString();
        EXPECT_EQ(b.CharAt(b.TextLength() + 1), chNull);
    }
}

TEST_F(BufferTest, InsertBeyondTheTextIsRefused)
{
    Put(QStringLiteral("ab"));
    const char16_t c = u'x';
    // Index 2, the end of the text, would still be accepted; 3 is the first index past it.
    EXPECT_FALSE(Buf.InsertChar(&c, 0, 1, 3));
    EXPECT_EQ(TextOf(Buf), QStringLiteral("ab"));
}

TEST_F(BufferTest, DeleteShrinksTheCapacity)
{
    Put(QString(5000, u'a'));
    EXPECT_GE(Buf.CurrentSize(), 5002u);
    Buf.DeleteBuffer(10, 4980);
    EXPECT_EQ(Buf.TextLength(), 20u);
    EXPECT_EQ(Buf.CurrentSize(), 1024u);
    EXPECT_EQ(TextOf(Buf), QString(20, u'a'));
}

TEST_F(BufferTest, LinksFollowInsertsAndDeletes)
{
    Put(QString(40, u'a'));
    THyperLinks& links = *Info.eiLinks;
    // The links are added out of text order on purpose: GetItems goes by the order of adding, so
    // item 2 is the one at 4.
    links.SetHyperLinkAt(10, 15, QStringLiteral("x"), 0, {});
    links.SetHyperLinkAt(16, 20, QStringLiteral("y"), 0, {});
    links.SetHyperLinkAt(4, 9, QStringLiteral("z"), 0, {});
    const char16_t three[] = u"bbb";
    // An insert at a link's first unit joins the link: 10..15 becomes 10..18, the link behind it
    // moves by 3, and the one ending at 9 stays.
    ASSERT_TRUE(Buf.InsertChar(three, 0, 3, 10));
    EXPECT_EQ(test::Val(links.GetItems(0)->Info.ikStart), 10);
    EXPECT_EQ(test::Val(links.GetItems(0)->Info.ikEnd), 18);
    EXPECT_EQ(test::Val(links.GetItems(1)->Info.ikStart), 19);
    EXPECT_EQ(test::Val(links.GetItems(1)->Info.ikEnd), 23);
    EXPECT_EQ(test::Val(links.GetItems(2)->Info.ikStart), 4);
    EXPECT_EQ(test::Val(links.GetItems(2)->Info.ikEnd), 9);
    Buf.DeleteChar(8, 5); // 8..12 go: the first link starts inside them
    EXPECT_EQ(test::Val(links.GetItems(0)->Info.ikStart), 8);
    EXPECT_EQ(test::Val(links.GetItems(0)->Info.ikEnd), 13);
    EXPECT_EQ(test::Val(links.GetItems(2)->Info.ikStart), 4);
    // This link ended at 9, inside the cut, so it now ends at 7, the last unit before it. The
    // first link's end at 18 simply moves back by 5 to 13.
    EXPECT_EQ(test::Val(links.GetItems(2)->Info.ikEnd), 7);
}

TEST_F(BufferTest, FormatAtReportsTheTextBeforeABreak)
{
    Put(QStringLiteral("ab\r\nc"));
    uint8_t* f = Buf.FormatData();
    f[1] = 0x85; // marked, format 5
    f[2] = 9;    // paragraph format of the break
    f[4] = 0x83;
    f[5] = 7;
    struct Case { uint32_t idx; uint8_t byte; };
    // The top bit is a mark and is masked off, so 0x85 reads as 5. On a break or the end the byte
    // before the index counts: index 2 gives the 5 of "b", index 3 the 9 stored at 2, and index 5
    // the 3 of "c", not the 7 stored there.
    for (Case c : {Case{1, 5}, {2, 5}, {3, 9}, {4, 3}, {5, 3}, {5000, 0}})
        EXPECT_EQ(Buf.FormatAt(c.idx), c.byte) << c.idx;
    TEditorInfo empty(nullptr, QRectF());
    empty.eiBuffers->FormatData()[0] = 0x84;
    EXPECT_EQ(empty.eiBuffers->FormatAt(0), 4); // the end at index 0 reports its own byte
}

TEST_F(BufferTest, WordRanges)
{
    struct Case { const char16_t* text; uint32_t idx; bool ok; int32_t start, end; const char16_t* word; };
    // An empty word is a range whose end is one below its start, such as 3 and 2, and still counts
    // as success. Failure is kept for an index past the end and for an empty text. Digits are not
    // part of words, so "ab12cd" holds two.
    const Case cases[] = {
        {u"say (hello) now", 7, true, 5, 9, u"hello"},
        {u"ab12cd", 1, true, 0, 1, u"ab"},
        {u"ab12cd", 5, true, 4, 5, u"cd"},
        {u"ab12cd", 2, true, 3, 2, u""},     // a digit followed by a digit: empty
        {u"a  b", 1, true, 2, 1, u""},
        {u"one two", 3, true, 4, 6, u"two"}, // on the space: the next word
        {u"one two", 7, true, 8, 7, u""},    // on the end
        {u"one two", 8, false, 0, 0, u""},
        {u"", 0, false, 0, 0, u""},
    };
    for (const Case& c : cases) {
        TEditorInfo info(nullptr, QRectF());
        TEditorBuffer& b = *info.eiBuffers;
        Append(b, QString::fromUtf16(c.text));
        // No row expects -7, so a successful call that leaves a value unset is noticed.
        int32_t s = -7, e = -7;
        const std::string name = QString::fromUtf16(c.text).toStdString() + " @" + std::to_string(c.idx);
        EXPECT_EQ(b.GetWordRangeAt(c.idx, s, e), c.ok) << name;
        if (c.ok) {
            EXPECT_EQ(s, c.start) << name;
            EXPECT_EQ(e, c.end) << name;
        }
        EXPECT_EQ(b.GetWordAtString(c.idx), QString::fromUtf16(c.word)) << name;
    }
}

TEST_F(BufferTest, WordSteps)
{
    struct Case { const char16_t* text; int32_t idx; int32_t right, left; };
    // A step right passes the spaces and stops at the next word, but after "ab," it stops on the
    // space at 3. A step left from inside a word goes to its start, and from a start to the word
    // before. Both stay within the text, and a negative index counts as 0.
    const Case cases[] = {
        {u"ab   cd", 0, 5, 0},
        {u"ab cd", 0, 3, 0},
        {u"ab cd", 3, 5, 0},
        {u"ab cd", 5, 5, 3},
        {u"ab cd", 4, 5, 3},
        {u"ab, cd", 0, 3, 0},
        {u"ab", -3, 2, 0},
    };
    for (const Case& c : cases) {
        TEditorInfo info(nullptr, QRectF());
        Append(*info.eiBuffers, QString::fromUtf16(c.text));
        const std::string name = QString::fromUtf16(c.text).toStdString() + " @" + std::to_string(c.idx);
        EXPECT_EQ(info.eiBuffers->RightWord(c.idx), c.right) << name;
        EXPECT_EQ(info.eiBuffers->LeftWord(c.idx), c.left) << name;
    }
}

TEST_F(BufferTest, SentenceRanges)
{
    //                 0         1         2
    //                 012345678901234567890123
    const QString t = QStringLiteral("Mr. Smith came. He left; Dr. Who. a. b");
    Put(t);
    struct Case { uint32_t idx; int32_t start, end; };
    // A sentence starts right after the mark that closed the one before and includes its own mark.
    // The semicolon at 23 closes one just as a full stop does.
    const Case cases[] = {
        {5, 0, 14},   // the full stop after "Mr" ends nothing
        {0, 0, 14},
        {17, 15, 23}, // the leading space belongs to the sentence
        {26, 24, 32}, // "Dr." neither
        {34, 33, 35},
        {35, 36, 38}, // on a sentence end: the sentence after it, closed by the end #0
        {38, 39, 39}, // on the end: past it, for callers to clamp
    };
    for (Case c : cases) {
        int32_t s = 0, e = 0;
        ASSERT_TRUE(Buf.GetSentenceRangeAt(c.idx, s, e)) << c.idx;
        EXPECT_EQ(s, c.start) << c.idx;
        EXPECT_EQ(e, c.end) << c.idx;
    }
    int32_t s = 0, e = 0;
    EXPECT_FALSE(Buf.GetSentenceRangeAt(uint32_t(t.size()) + 1, s, e));
    TEditorInfo other(nullptr, QRectF());
    // The abbreviation is recognised in small letters too: the full stop at 6 is passed over, and
    // the sentence runs to the end at 9.
    Append(*other.eiBuffers, QStringLiteral("a. mrs. B"));
    ASSERT_TRUE(other.eiBuffers->GetSentenceRangeAt(0, s, e));
    EXPECT_EQ(e, 1); // a full stop at index 1 always ends
    ASSERT_TRUE(other.eiBuffers->GetSentenceRangeAt(4, s, e));
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 9); // "mrs." does not end; the text's end does
}

TEST(BufferParas, DeleteParasTable)
{
    struct Case { std::vector<QString> paras; std::vector<uint8_t> bytes; uint8_t id; const char16_t* after; };
    // The paragraphs' format bytes stand beside their texts, and every paragraph with the given
    // byte goes, adjoining ones included. Removing the last one leaves the break before it, so the
    // text then ends in an empty paragraph; an ID that no paragraph has changes nothing.
    const Case cases[] = {
        {{"A", "B", "C"}, {1, 2, 3}, 2, u"A\r\nC"},
        {{"A", "B", "C"}, {2, 2, 3}, 2, u"C"},
        {{"A", "B", "CD"}, {1, 2, 3}, 3, u"A\r\nB\r\n"},
        {{"AB"}, {4}, 4, u""},
        {{"A", "B"}, {1, 2}, 9, u"A\r\nB"},
    };
    for (const Case& c : cases) {
        auto info = Document(c.paras, c.bytes);
        TEditorBuffer& b = *info->eiBuffers;
        b.DeleteParas(c.id);
        EXPECT_EQ(TextOf(b), QString::fromUtf16(c.after));
        // The text ends with a whole end pair.
        EXPECT_EQ(b.CharAt(b.TextLength()), chNull);
        EXPECT_EQ(b.CharAt(b.TextLength() + 1), chNull);
    }
}

TEST(BufferParas, DeletingTheLastParagraphKeepsItsBytesOnTheEndPair)
{
    auto info = Document({"A", "BCD"}, {1, 6});
    TEditorBuffer& b = *info->eiBuffers;
    // The text has 6 units, so its end pair sits at 6 and 7: the first byte holds the paragraph
    // format 6, the second the alignment. After the removal the pair sits at 3 and 4 and must
    // carry both bytes along.
    b.FormatData()[b.TextLength() + 1] = 2; // alignment bits of the last paragraph
    info->eiLinks->SetHyperLinkAt(4, 5, QStringLiteral("t"), 0, {});
    b.DeleteParas(6);
    ASSERT_EQ(b.TextLength(), 3u);
    EXPECT_EQ(b.CharAt(4), chNull);
    EXPECT_EQ(b.FormatBuffer()[3], 6);
    EXPECT_EQ(b.FormatBuffer()[4], 2);
    EXPECT_EQ(info->eiLinks->Count(), 0); // its range went with the paragraph
}

TEST(BufferParas, DeleteParasOfAFormatOfTheParagraphTable)
{
    auto info = Document({"one", "two", "three"});
    TEditorParagraphs& paras = *info->eiParas;
    TParaFormat indented = TParagraphItem::DefaultFormat();
    indented.ptIndent.inLeft = 1.5;
    const int id = paras.AddParaFormat(&indented);
    ASSERT_EQ(id, 1);
    // An index anywhere inside a paragraph selects the whole of it: 6 is the "w" of "two", and 12
    // lies within "three".
    paras.SetParaAttr(6, uint8_t(id));  // "two"
    paras.SetParaAttr(12, uint8_t(id)); // "three", the last paragraph
    paras.SetParaAlign(12, 2);
    info->eiBuffers->DeleteParas(uint8_t(id));
    EXPECT_EQ(TextOf(*info->eiBuffers), QStringLiteral("one\r\n"));
    const uint32_t end = info->eiBuffers->TextLength();
    EXPECT_EQ(paras.GetParaAttr(end), id); // the end pair keeps the removed paragraph's bytes
    EXPECT_EQ(paras.GetParaAlign(end), 2);
    EXPECT_EQ(paras.GetParaAttr(0), 0);
}

TEST(BufferParas, DeleteDoubleSpaceParas)
{
    struct Case { std::vector<QString> paras; const char16_t* after; };
    // A run of empty paragraphs shrinks to one inside the text and vanishes at its start. In the
    // third row only one of the three empty paragraphs goes.
    const Case cases[] = {
        {{"", "", "a", "", "", "b"}, u"a\r\n\r\nb"},
        {{"", "a"}, u"a"},
        {{"a", "", "", ""}, u"a\r\n\r\n"},     // an empty last paragraph after an empty one stays
        {{" ", "", "", "\x01"}, u" \r\n\r\n\x01"}, // spaces and anchors are not empty
        {{"a", "b"}, u"a\r\nb"},
    };
    for (const Case& c : cases) {
        auto info = Document(c.paras);
        info->eiBuffers->DeleteDoubleSpaceParas();
        EXPECT_EQ(TextOf(*info->eiBuffers), QString::fromUtf16(c.after));
    }
}

} // namespace
} // namespace pimoli
