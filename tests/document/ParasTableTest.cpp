// Paragraph formats: equality, interning, the paragraph bytes of the text, compaction, storage.
#include "PackedValue.h"
#include "FormatFixture.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace pimoli {
namespace {

using namespace pimoli::test;

// "A", CR LF, "B", CR LF, "C": breaks at 1 and 4, the end pair at 7.
constexpr uint32_t Break1 = 1, Break2 = 4, EndPair = 7;

// Checks the paragraph format table and the bytes in the text's format data that refer to it. A
// paragraph is described by the two bytes at its closing CR LF: the first is an index into the
// table and the second holds the alignment. Any operation that removes, merges or moves formats
// must therefore rewrite those bytes, and most tests check the table and the bytes together. Tests
// set the bytes first and then add formats, so an index may briefly point past the end of the
// table.
TEditorParagraphs& Table(TEditorInfo& D) { return *D.eiParas; }

// The records are written to storage as they lie in memory, so a moved field would make stored
// tables unreadable. The fields are packed without padding: the bullet's indent, a double, falls
// at 81 + 60 = 141, which is why such fields are read through Val.
TEST(ParaFormat, RecordLayoutIsTheStoredOne)
{
    EXPECT_EQ(offsetof(TParaFormat, ptAlign), 24u);
    EXPECT_EQ(offsetof(TParaFormat, ptBorder), 25u);
    EXPECT_EQ(offsetof(TParaFormat, ptShading), 77u);
    EXPECT_EQ(offsetof(TParaFormat, ptBullet), 81u);
    EXPECT_EQ(offsetof(TParaFormat, ptTabs), 149u);
    EXPECT_EQ(offsetof(TParaFormat, ptBefore), 710u);
    EXPECT_EQ(offsetof(TParaFormat, ptLineSpacing), 714u);
    EXPECT_EQ(offsetof(TBullet, blChar), 52u);
    EXPECT_EQ(offsetof(TBullet, blIndent), 60u);
}

// A new document starts with one justified format, whereas DefaultFormat itself gives alignment 0.
// Default tab stops lie half an inch apart, so entry 50 is at 25 inches.
TEST(ParaFormat, DefaultsOfANewDocument)
{
    auto doc = MakeDoc({});
    ASSERT_EQ(Table(*doc).Count(), 1);
    EXPECT_EQ(Table(*doc).Size(), 722u);
    const TParaFormat& p = Table(*doc).GetFormatItem(0)->Format();
    EXPECT_EQ(test::Val(p.ptAlign), 3); // the document's first format is justified
    EXPECT_EQ(test::Val(p.ptShading), 0xFFFFFFu);
    EXPECT_EQ(test::Val(p.ptBullet.blChar), 183);
    EXPECT_EQ(AnsiBufferToString(p.ptBullet.blFaceName), "Symbol");
    EXPECT_DOUBLE_EQ(test::Val(p.ptTabs[50].tbPosition), 25.0);
    EXPECT_TRUE(p.ptTabs[3].tbDefault);
    EXPECT_DOUBLE_EQ(test::Val(p.ptBorder.btBottom.beSpace), 2.0);
    EXPECT_EQ(test::Val(doc->LastBullet->blChar), 183);
    EXPECT_EQ(test::Val(TParagraphItem::DefaultFormat().ptAlign), 0);
}

// SameAs ignores details that cannot be seen, such as the colour of an edge without a style or the
// glyph of a bullet that is off. CompareWith is stricter and counts them. Both allow small
// differences in lengths, and both ignore alignment, which each paragraph keeps in its own byte.
TEST(ParaFormat, EqualityRules)
{
    const TParaFormat base = TParagraphItem::DefaultFormat();
    struct Case {
        const char* What;
        void (*Change)(TParaFormat&);
        bool SameAs;
        bool CompareWith;
    };
    const Case cases[] = {
        {"colour of an absent edge", [](TParaFormat& p) { p.ptBorder.btTop.beColor = 0xFF; }, true, false},
        {"colour of a present edge",
         [](TParaFormat& p) {
             p.ptBorder.btTop.beStyle = 1;
             p.ptBorder.btTop.beColor = 0xFF;
         },
         false, false},
        {"glyph of an absent bullet", [](TParaFormat& p) { p.ptBullet.blChar = 7; }, true, false},
        {"indent within 0.009 inch", [](TParaFormat& p) { p.ptIndent.inLeft = 0.008; }, true, true},
        {"indent past 0.009 inch", [](TParaFormat& p) { p.ptIndent.inLeft = 0.011; }, false, false},
        {"tab 0.5 against 0.5004", [](TParaFormat& p) { p.ptTabs[1].tbPosition = 0.5004; }, true, true},
        {"tab 0.5 against 0.502", [](TParaFormat& p) { p.ptTabs[1].tbPosition = 0.502; }, false, false},
        {"alignment kept with the format", [](TParaFormat& p) { p.ptAlign = 2; }, true, true},
        {"space after", [](TParaFormat& p) { p.ptAfter = 6; }, false, false},
    };
    const auto item = TParagraphItem::InitFrom(base);
    for (const Case& c : cases) {
        // Each case starts again from the base, so one change never carries over into the next.
        TParaFormat other = base;
        c.Change(other);
        EXPECT_EQ(item->SameAs(other), c.SameAs) << c.What;
        EXPECT_EQ(item->CompareWith(*TParagraphItem::InitFrom(other)), c.CompareWith) << c.What;
    }
}

TEST(ParaTable, AddingFindsAnEqualFormatOrAppends)
{
    // The paragraphs already refer to formats 1 and 2 before these exist. Format 1 thus counts as
    // used, and adding the second format has to append instead of overwriting it.
    auto doc = ThreeParas(0, 1, 2);
    TEditorParagraphs& t = Table(*doc);
    const TParaFormat one = ParaWithLeft(1), two = ParaWithLeft(2);
    EXPECT_EQ(t.AddParaFormat(&one), 1);
    EXPECT_EQ(t.AddParaFormat(&two), 2);
    TParaFormat twoOtherColour = two;
    twoOtherColour.ptBorder.btLeft.beColor = 0x00FF00; // the edge has no style
    EXPECT_EQ(t.AddParaFormat(&twoOtherColour), 2);
    EXPECT_EQ(t.Count(), 3);
}

// In a normal document the new format takes over the unused slot and the table does not grow. A
// template keeps its unused formats, so there the new one is appended.
TEST(ParaTable, AUnusedFormatIsReusedInOwnDocumentsOnly)
{
    for (auto type : {TEditorDocumentType::dtNormal, TEditorDocumentType::dtTemplate}) {
        auto doc = ThreeParas(0, 0, 0);
        doc->eiEditorType = type;
        TEditorParagraphs& t = Table(*doc);
        const TParaFormat one = ParaWithLeft(1), two = ParaWithLeft(2);
        t.Add(TParagraphItem::InitFrom(one)); // 1, used by no paragraph
        const int at = t.AddParaFormat(&two);
        if (type == TEditorDocumentType::dtNormal) {
            EXPECT_EQ(at, 1);
            EXPECT_EQ(t.Count(), 2);
            EXPECT_TRUE(t.GetFormatItem(1)->SameAs(two));
        } else {
            EXPECT_EQ(at, 2);
            EXPECT_EQ(t.Count(), 3);
        }
    }
}

// The new format is not stored at all. The caller gets the index of the last entry, 1, although
// that entry has a different indent, so the answer cannot be taken as proof of a match.
TEST(ParaTable, ATemplateBoundDocumentGetsTheLastFormat)
{
    auto doc = ThreeParas(0, 1, 0);
    doc->eiEditorType = TEditorDocumentType::dtUseTemplate;
    TEditorParagraphs& t = Table(*doc);
    t.Add(TParagraphItem::InitFrom(ParaWithLeft(1)));
    const TParaFormat fresh = ParaWithLeft(3);
    EXPECT_EQ(t.AddParaFormat(&fresh), 1);
    EXPECT_EQ(t.Count(), 2);
}

TEST(ParaTable, AFullTableAnswersWithAnIndexInside)
{
    auto doc = ThreeParas(0, 0, 0);
    // A template does not reuse unused formats, so each addition really makes the table longer.
    doc->eiEditorType = TEditorDocumentType::dtTemplate;
    TEditorParagraphs& t = Table(*doc);
    // Indents step by 0.1 inch, well beyond the tolerance of 0.009, so no format is taken for an
    // earlier one. With the default at index 0, the 127 additions fill the table to its 128
    // entries.
    for (int i = 1; i < 128; ++i) {
        const TParaFormat p = ParaWithLeft(i * 0.1);
        ASSERT_EQ(t.AddParaFormat(&p), i);
    }
    const TParaFormat extra = ParaWithLeft(99);
    EXPECT_EQ(t.AddParaFormat(&extra), 127);
    EXPECT_EQ(t.Count(), 128);
    // Format 0 is shared by three paragraphs and cannot be changed in place. As there is no room
    // for a new one either, the last index is the answer here too.
    EXPECT_EQ(t.GetFormat(0, extra), 127);
    EXPECT_EQ(t.Count(), 128);
}

// Changing a format in place alters every paragraph that refers to it. It is allowed only if those
// paragraphs all lie within the caret's paragraph or the selection; otherwise the wanted format
// gets an entry of its own.
TEST(ParaTable, GetFormatChangesInPlaceOnlyWhenNoOtherParagraphUsesIt)
{
    auto doc = ThreeParas(1, 1, 0);
    TEditorParagraphs& t = Table(*doc);
    t.Add(TParagraphItem::InitFrom(ParaWithLeft(1)));
    const TParaFormat wanted = ParaWithLeft(2);
    doc->eiIndex = 0; // caret in the first paragraph; the second uses format 1 too
    EXPECT_EQ(t.GetFormat(1, wanted), 2);
    EXPECT_EQ(t.Count(), 3);

    auto doc2 = ThreeParas(1, 1, 0);
    TEditorParagraphs& t2 = Table(*doc2);
    t2.Add(TParagraphItem::InitFrom(ParaWithLeft(1)));
    doc2->eiSelecting = true;
    // Position 5 is still inside the second break, so the selection reaches both users of format
    // 1. The third paragraph uses format 0 and does not matter.
    doc2->eiSelStart = 5; // selection over both paragraphs that use format 1, given backwards
    doc2->eiSelEnd = 0;
    EXPECT_EQ(t2.GetFormat(1, wanted), 1);
    EXPECT_EQ(t2.Count(), 2);
    EXPECT_TRUE(t2.GetFormatItem(1)->SameAs(wanted));
}

// Paragraphs that used the deleted format fall back to 0, and higher numbers drop by one to follow
// their formats: the bytes 1, 2, 2 become 0, 1, 1.
TEST(ParaTable, DeleteFormatRenumbersEveryParagraphByte)
{
    auto doc = ThreeParas(1, 2, 2);
    TEditorParagraphs& t = Table(*doc);
    t.Add(TParagraphItem::InitFrom(ParaWithLeft(1)));
    t.Add(TParagraphItem::InitFrom(ParaWithLeft(2)));
    t.DeleteFormat(1);
    EXPECT_EQ(t.Count(), 2);
    EXPECT_EQ(Bytes(*doc)[Break1], 0);
    EXPECT_EQ(Bytes(*doc)[Break2], 1);
    EXPECT_EQ(Bytes(*doc)[EndPair], 1);
    EXPECT_DOUBLE_EQ(test::Val(t.GetFormatItem(1)->Format().ptIndent.inLeft), 2.0);
    t.DeleteFormat(5); // outside: ignored
    EXPECT_EQ(t.Count(), 2);
}

// Paragraph bytes need at least one entry to refer to, so a table of one format stays as it is.
TEST(ParaTable, TheLastFormatIsNeverDeleted)
{
    auto doc = ThreeParas(0, 0, 0);
    Table(*doc).DeleteFormat(0);
    EXPECT_EQ(Table(*doc).Count(), 1);
}

// Merging uses the strict comparison, so formats that differ only in an invisible detail stay
// apart. Removing entry 2 moves entry 3 down, and the bytes 2, 1, 3 become 0, 1, 2.
TEST(ParaTable, RemoveSamesMergesEqualFormatsAndDropsUnusedOnes)
{
    auto doc = ThreeParas(2, 1, 3);
    TEditorParagraphs& t = Table(*doc);
    t.Add(TParagraphItem::InitFrom(ParaWithLeft(1)));             // 1
    t.Add(TParagraphItem::InitFrom(t.GetFormatItem(0)->Format())); // 2, equal to 0
    TParaFormat nearlyOne = ParaWithLeft(1);
    nearlyOne.ptBorder.btRight.beColor = 5; // SameAs-equal to 1, not CompareWith-equal
    t.Add(TParagraphItem::InitFrom(nearlyOne)); // 3
    t.RemoveSames();
    // 2 merged into 0; 3 kept (differs under the strict rule); nothing unused remains.
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(Bytes(*doc)[Break1], 0);
    EXPECT_EQ(Bytes(*doc)[Break2], 1);
    EXPECT_EQ(Bytes(*doc)[EndPair], 2);

    auto doc2 = ThreeParas(1, 1, 1);
    Table(*doc2).Add(TParagraphItem::InitFrom(ParaWithLeft(1)));
    // The default format has no special standing: entry 0 goes when unused, and the remaining
    // format takes its number.
    Table(*doc2).RemoveSames(); // format 0 is used by no paragraph
    ASSERT_EQ(Table(*doc2).Count(), 1);
    EXPECT_DOUBLE_EQ(test::Val(Table(*doc2).GetFormatItem(0)->Format().ptIndent.inLeft), 1.0);
    EXPECT_EQ(Bytes(*doc2)[Break1], 0);
}

// The table holds formats 0 to 3, so the byte 9 is read as the last index, 3. The read also writes
// that value back into the text, so even a getter can change the format data.
TEST(ParaBytes, AByteOutsideTheTableIsRepairedOnRead)
{
    auto doc = ThreeParas(0, 9, 0);
    TEditorParagraphs& t = Table(*doc);
    for (int i = 1; i < 4; ++i) t.Add(TParagraphItem::InitFrom(ParaWithLeft(i)));
    EXPECT_EQ(t.GetParaAttr(3), 3);
    EXPECT_EQ(Bytes(*doc)[Break2], 3);
    EXPECT_EQ(t.GetNextParaIndex(0), 3);
}

TEST(ParaBytes, AnEmptyLastParagraphFollowsThePreviousOne)
{
    // "A", CR LF, "B", CR LF and nothing after: the end pair is at 6.
    auto doc = MakeDoc(QStringLiteral("A\r\nB\r\n"));
    TEditorParagraphs& t = Table(*doc);
    Bytes(*doc)[5] = 0xFC; // bits the alignment leaves alone
    // Only the two low bits hold the alignment, so 0xFC becomes 0xFE. As the paragraph after this
    // one is empty and last, its end pair at 6 and 7 receives the same setting.
    t.SetParaAlign(3, 2);
    EXPECT_EQ(Bytes(*doc)[5], 0xFE);
    EXPECT_EQ(Bytes(*doc)[7], 2);
    t.SetParaAttr(3, 1);
    EXPECT_EQ(Bytes(*doc)[4], 1);
    EXPECT_EQ(Bytes(*doc)[6], 1);
    t.SetParaAlign(0, 1); // not before the last: the end pair keeps its bits
    EXPECT_EQ(Bytes(*doc)[2], 1);
    EXPECT_EQ(Bytes(*doc)[7], 2);
    // The word joins both bytes, with the alignment byte high and the format index low: 0xFE and 1
    // give 0xFE01. Writing 0x0302 likewise sets alignment 3 and format 2.
    EXPECT_EQ(t.GetParaWord(3), 0xFE01);
    t.SetParaWord(0, 0x0302);
    EXPECT_EQ(t.GetParaAlign(0), 3);
    EXPECT_EQ(Bytes(*doc)[1], 2);
}

// Start is the first character of the paragraph, and the end is one past its CR, so the break at 2
// gives 3. The neighbours are answered as format numbers, not positions, with -1 where there is
// none.
TEST(ParaBytes, ParagraphBoundsAndNeighbours)
{
    // "AB", CR LF, CR LF, "CD": paragraphs at 0, 4 (empty) and 6; the end pair at 8.
    auto doc = MakeDoc(QStringLiteral("AB\r\n\r\nCD"));
    SetBytes(*doc, {{2, 1}, {4, 2}, {8, 0}});
    TEditorParagraphs& t = Table(*doc);
    t.Add(TParagraphItem::InitFrom(ParaWithLeft(1)));
    t.Add(TParagraphItem::InitFrom(ParaWithLeft(2)));
    struct Case {
        uint32_t Idx;
        uint32_t Start, EndPlus1;
        int Prev, Next;
    };
    const Case cases[] = {
        {0, 0, 3, -1, 2}, {2, 0, 3, -1, 2},  // on the break: the paragraph it ends
        {4, 0, 5, -1, 0},                   // the empty paragraph counts with the one before
        {6, 6, 9, 2, -1}, {8, 6, 9, 2, -1}, // the end pair belongs to the last paragraph
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.StartParaIndex(c.Idx), c.Start) << c.Idx;
        EXPECT_EQ(t.EndOfParaIndex(c.Idx), c.EndPlus1) << c.Idx;
        EXPECT_EQ(t.GetPrevParaIndex(c.Idx), c.Prev) << c.Idx;
        EXPECT_EQ(t.GetNextParaIndex(c.Idx), c.Next) << c.Idx;
    }
    EXPECT_EQ(t.GetParaOfIndex(4), t.GetFormatItem(2));
    EXPECT_EQ(t.GetParaOfIndex(5), t.GetFormatItem(0)); // a break's LF looks ahead to the next end
}

TEST(ParaTable, OperationsOnEveryFormat)
{
    auto doc = ThreeParas(0, 0, 0);
    TEditorParagraphs& t = Table(*doc);
    TParaFormat p = ParaWithLeft(1);
    p.ptIndent.inFirst = 0.5;
    p.ptIndent.inRight = 0.25;
    p.ptTabs[0].tbDefault = 0;
    p.ptTabs[0].tbPosition = 1.0;
    p.ptBullet.blSize = 10;
    p.ptShading = MakeRGB(200, 200, 200);
    p.ptBorder.btLeft.beColor = MakeRGB(10, 20, 30);
    t.Add(TParagraphItem::InitFrom(p));
    // Scaling doubles the left and first-line indents and the tab stops set by hand, but not the
    // right indent or the default stops.
    t.Scale(2);
    // The step is added to the bullet size, 10 + 3 = 13. A size of 0 is left alone, since adding
    // to it would turn the default size into a real one.
    t.EnlargeReduceSize(3);
    // The reference stays bound to the record inside the table, so the checks after Monochrome see
    // the values changed in place.
    const TParaFormat& s = t.GetFormatItem(1)->Format();
    EXPECT_DOUBLE_EQ(test::Val(s.ptIndent.inLeft), 2.0);
    EXPECT_DOUBLE_EQ(test::Val(s.ptIndent.inFirst), 1.0);
    EXPECT_DOUBLE_EQ(test::Val(s.ptIndent.inRight), 0.25);
    EXPECT_DOUBLE_EQ(test::Val(s.ptTabs[0].tbPosition), 2.0);
    EXPECT_DOUBLE_EQ(test::Val(s.ptTabs[1].tbPosition), 0.5); // a default stop stays
    EXPECT_EQ(test::Val(s.ptBullet.blSize), 13);
    EXPECT_EQ(test::Val(t.GetFormatItem(0)->Format().ptBullet.blSize), 0); // 0 means the default size
    // Shading becomes white and the edge colour black, even though the shading was a light grey.
    // The earlier shading can still be read through EmShading.
    t.Monochrome();
    EXPECT_EQ(test::Val(s.ptShading), 0xFFFFFFu);
    EXPECT_EQ(test::Val(s.ptBorder.btLeft.beColor), 0u);
    EXPECT_EQ(t.GetFormatItem(1)->EmShading(), MakeRGB(200, 200, 200));
    t.SetParaColor(1, MakeRGB(40, 100, 200));
    t.GrayScale();
    const int l = ColorLightness(MakeRGB(40, 100, 200));
    EXPECT_EQ(t.GetParaColor(1), MakeRGB(l, l, l));
    // Indices outside the table are harmless here: a colour reads as white, setting one does
    // nothing, and asking for an item gives item 0.
    EXPECT_EQ(t.GetParaColor(7), 0xFFFFFFu);
    t.SetParaColor(7, 0); // ignored
    EXPECT_EQ(t.GetFormatItem(-1), t.GetFormatItem(0));
    EXPECT_EQ(t.GetFormatItem(9), t.GetFormatItem(0));
}

TEST(ParaTable, StoredTableRoundTripsAndShortDataIsBounded)
{
    auto doc = ThreeParas(0, 0, 0);
    TEditorParagraphs& t = Table(*doc);
    t.Add(TParagraphItem::InitFrom(ParaWithLeft(1)));
    t.Add(TParagraphItem::InitFrom(ParaWithLeft(2)));
    // Ten bytes in front check that writing starts at the given offset. SaveTo returns the offset
    // after its last byte, 10 + 3 * 722 = 2176, which is the size of the block.
    QByteArray block(int(t.Size()) + 10, '\x5A');
    EXPECT_EQ(t.SaveTo(reinterpret_cast<uint8_t*>(block.data()), 10), 10 + 3 * 722);
    QByteArray streamed;
    QBuffer out(&streamed);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(t.SaveToStream(out));
    EXPECT_EQ(streamed, block.mid(10));

    auto other = MakeDoc({});
    TEditorParagraphs& u = Table(*other);
    const auto* data = reinterpret_cast<const uint8_t*>(block.constData());
    // Loading replaces the old table, so the counts below are those of the latest load alone. The
    // original format is filled along with the current one.
    EXPECT_EQ(u.LoadFrom(data, 10, 3, block.size()), 10 + 3 * 722);
    ASSERT_EQ(u.Count(), 3);
    EXPECT_DOUBLE_EQ(test::Val(u.GetFormatItem(2)->Format().ptIndent.inLeft), 2.0);
    EXPECT_DOUBLE_EQ(test::Val(u.GetFormatItem(2)->OriginFormat().ptIndent.inLeft), 2.0);

    // A count larger than the data: only the whole records are read.
    EXPECT_EQ(u.LoadFrom(data, 10, 50, block.size() - 1), 10 + 2 * 722);
    EXPECT_EQ(u.Count(), 2);
    // No whole record: the table keeps a default format.
    EXPECT_EQ(u.LoadFrom(data, 10, 1, 700), 10);
    ASSERT_EQ(u.Count(), 1);

    QBuffer in(&streamed);
    in.open(QIODevice::ReadOnly);
    u.Read(in, 5, 0); // the stream ends after three: the rest read as zero
    ASSERT_EQ(u.Count(), 5);
    EXPECT_DOUBLE_EQ(test::Val(u.GetFormatItem(1)->Format().ptIndent.inLeft), 1.0);
    // A record read past the end is zero throughout, so its shading is 0 and not the white of a
    // default format.
    EXPECT_EQ(test::Val(u.GetFormatItem(4)->Format().ptShading), 0u);
}

} // namespace
} // namespace pimoli
