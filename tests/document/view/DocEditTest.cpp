// Editing, query and format operations of the document view on its engine.
#include "document/PackedValue.h"
#include "LayoutFixture.h"

#include "document/model/FEFonts.h"
#include "document/model/FEObjItem.h"
#include "document/model/FEObjPicture.h"
#include "document/model/FEParas.h"
#include "document/model/FELinks.h"
#include "document/model/FEObjects.h"
#include "document/view/DocView.h"

#include <gtest/gtest.h>
#include <cstring>

namespace pimoli::test {
namespace {

// A view over a text in format 0; Repaints counts its repaint notices (one per refresh).
struct TEditDoc {
    // Must stay declared before Ed, which binds to *View; members are initialised in declaration
    // order.
    std::unique_ptr<TDocumentView> View = std::make_unique<TDocumentView>();
    TDocumentView& Ed = *View;
    int Repaints = 0;
    explicit TEditDoc(const QString& Text = QString())
    {
        View->resize(300, 400);
        // The callback captures this, so a TEditDoc has to stay where it was built: in a moved one
        // the notices would still go to the old object's counter.
        View->OnDocRepaint = [this](TObject*) { ++Repaints; };
        // Append fills the engine's buffers directly and doesn't lay out. Until an edit through Ed
        // does so, the line table still describes the empty document.
        if (!Text.isEmpty()) Append(*E().eiBuffers, Text);
    }
    TEditorProcessor& E() const { return *View->Engine(); }
    TEditorLines& Lines() const { return *E().eiLines; }
    // What the byte means depends on its character: for text a font index, perhaps with MarkBit;
    // for an object character the object's ID; for CR the paragraph format and for LF the
    // alignment.
    uint8_t Fmt(int i) const { return E().FormatBuffer()[i]; } // the whole byte
    QString Text() const { return QString(reinterpret_cast<const QChar*>(E().TextBuffer()), E().TextLength()); }
    // An image object under an ID of the test's choosing, anchored at the end of the text.
    void AddObject(uint8_t ID, const char* Name = "")
    {
        TObjectInfo rec{};
        // The record is zeroed and the copy stops one byte short, so the name stays terminated
        // even when it is cut off.
        std::strncpy(rec.oiIDText, Name, sizeof(rec.oiIDText) - 1);
        QImage img(4, 4, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::red);
        auto obj = TImageObj::CreateFromBitmap(&E(), ID, &rec, img);
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(obj);
        // Set on the finished object, so that its ID equals the byte written with the object
        // character below, whatever ID the creation gave it.
        obj->MutableInfo().oiID = ID;
        // The list takes ownership, so obj is empty from here on. The ID alone ties the list entry
        // to its character in the text.
        E().Objects()->Add(std::move(obj));
        Append(*E().eiBuffers, QString(QChar(chObject)), ID);
    }
};

TEST(DocEdit, TypedTextInheritsTheFontBeforeTheCaret)
{
    struct Case {
        const char* name;
        int32_t caret;
        uint8_t expected;
    };
    // "ab" in font 3, a paragraph break, "cd" in font 5 with the mark bit.
    for (const Case& c : {Case{"after a paragraph break: the font before the break", 4, 3},
                          Case{"inside a run, mark bit dropped", 5, 5}, Case{"at 0: the first character's font", 0, 3}}) {
        TEditDoc d{QString()};
        Append(*d.E().eiBuffers, u"ab"_qs, 3);
        Append(*d.E().eiBuffers, u"\r\n"_qs, 0);
        Append(*d.E().eiBuffers, u"cd"_qs, 5 | MarkBit);
        // The bytes are 3 3 0 0 5 5, the last two with the mark bit. At caret 4 the two break
        // bytes are passed over to reach the font of "b"; at caret 5 the font comes from "c" at
        // index 4, without its mark.
        d.E().eiIndex = uint32_t(c.caret);
        d.Ed.InsertText(u"XY"_qs);
        EXPECT_EQ(d.Fmt(c.caret), c.expected) << c.name;
        EXPECT_EQ(d.Fmt(c.caret + 1), c.expected) << c.name;
        EXPECT_EQ(d.E().eiIndex, uint32_t(c.caret + 2)) << c.name;
        EXPECT_GT(d.Lines().Count(), 0) << c.name; // laid out
        EXPECT_GT(d.Repaints, 0) << c.name;
    }
}

TEST(DocEdit, TypingAtTheStartOfAnObjectUsesTheRememberedFont)
{
    TEditDoc d{QString()};
    d.AddObject(9);
    Append(*d.E().eiBuffers, u"text"_qs, 2);
    Append(*d.E().eiBuffers, u"!"_qs, 7);
    d.E().eiIndex = d.E().TextLength();
    // The "?" takes font 7 from the "!" before it. At caret 0 the first character is the object,
    // whose byte 9 is an ID and no font, so "Z" gets the remembered 7 and not the 2 of the
    // following text.
    d.Ed.InsertText(u"?"_qs); // remembers font 7
    d.E().eiIndex = 0;
    d.Ed.InsertText(u"Z"_qs);
    EXPECT_EQ(d.Text(), QString(u"Z"_qs + QChar(chObject) + u"text!?"_qs));
    EXPECT_EQ(d.Fmt(0), 7);
}

TEST(DocEdit, InsertReplacesTheSelectionAndFormatTextKeepsItsByte)
{
    TEditDoc d(u"one two"_qs);
    // The two arguments are the ends of the selection, with the second one excluded: 0 and 3
    // select "one".
    d.E().SetSelText(0, 3);
    d.Ed.InsertFormatText(u"1"_qs, 4);
    EXPECT_EQ(d.Text(), u"1 two"_qs);
    EXPECT_EQ(d.Fmt(0), 4);
    EXPECT_FALSE(d.E().eiSelecting);
}

TEST(DocEdit, DeleteRemovesAnchoredObjectsAndResetsAnEmptyDocument)
{
    TEditDoc d(u"ab"_qs);
    d.AddObject(200);
    Append(*d.E().eiBuffers, u"cd"_qs);
    d.AddObject(5);
    ASSERT_EQ(d.Ed.ObjectCount(), 2);
    d.E().Fonts()->AddFontFormat(&d.E().DefaultCharFormat());
    TCharFormat other = TAbstractFormatEditor::DefaultFontFormat();
    other.ftHeight = 30;
    d.E().Fonts()->AddFontFormat(&other);
    // Makes sure that the count of 1 expected after the document is emptied is a real change.
    ASSERT_GE(d.Ed.FontCount(), 2);

    // A selection apart from the deleted range shows that Delete goes by its own arguments and
    // still drops the selection.
    d.E().SetSelText(0, 1);
    d.Repaints = 0;
    // The offsets are a 0, b 1, object 2, c 3, d 4, object 5. The ends 4 and 1 are put in order
    // and the upper one is excluded, so 1 to 3 go and the caret lands on the lower end. Object 200
    // leaves the list together with its character.
    d.Ed.Delete(4, 1); // ends given backwards: "b", object 200, "c"
    EXPECT_EQ(d.Text(), QString(u"ad"_qs + QChar(chObject)));
    EXPECT_EQ(d.Ed.GetObjectOfID(200), nullptr);
    EXPECT_NE(d.Ed.GetObjectOfID(5), nullptr);
    EXPECT_EQ(d.E().eiIndex, 1u);
    EXPECT_FALSE(d.E().eiSelecting);
    EXPECT_EQ(d.Repaints, 1);

    // The length is far past the three characters left and is cut to the text. With the text
    // empty, the font and paragraph tables shrink to a single entry.
    d.Ed.Delete(0, 100);
    EXPECT_EQ(d.E().TextLength(), 0u);
    EXPECT_EQ(d.Ed.ObjectCount(), 0);
    EXPECT_EQ(d.Ed.FontCount(), 1);
    EXPECT_EQ(d.Ed.ParagraphCount(), 1);
}

TEST(DocEdit, DeletingEverythingOfATemplateDocumentKeepsItsFormats)
{
    TEditDoc d(u"ab"_qs);
    TCharFormat other = TAbstractFormatEditor::DefaultFontFormat();
    other.ftHeight = 30;
    d.E().Fonts()->AddFontFormat(&other);
    const int fonts = d.Ed.FontCount();
    // With this type, emptying the text leaves the font table alone, so the added font survives.
    d.E().eiEditorType = TEditorDocumentType::dtUseTemplate;
    d.Ed.Delete(0, 2);
    EXPECT_EQ(d.Ed.FontCount(), fonts);
}

TEST(DocEdit, UpdatesOffLeaveLayoutToTheCaller)
{
    TEditDoc d(u"abc"_qs);
    d.Ed.SetEnableUpdate(false);
    d.E().eiIndex = 3;
    ASSERT_EQ(d.Lines().Count(), 1); // laid out when the view was made, before the text came
    d.Ed.InsertText(u"d"_qs);
    EXPECT_EQ(d.Lines().GetItems(0)->TextLength(), 0);
    EXPECT_EQ(d.Text(), u"abcd"_qs);
}

TEST(DocEdit, BuildingAppendsAtTheEnd)
{
    TEditDoc d{QString()};
    d.Ed.AppendText(QString(), 3); // nothing
    EXPECT_EQ(d.E().TextLength(), 0u);
    d.Ed.AppendText(u"Title"_qs, 3);
    // The arguments come in the reverse order of the bytes: the first, 2, goes to the LF as
    // alignment, and the second, 1, goes to the CR as paragraph format.
    d.Ed.AppendParaBreakFormat(2, 1);
    d.E().eiIndex = 0; // appending ignores the caret
    d.Ed.AppendText(u"body"_qs, 4);
    EXPECT_EQ(d.Text(), u"Title\r\nbody"_qs);
    EXPECT_EQ(d.Fmt(4), 3);
    EXPECT_EQ(d.Fmt(5), 1); // CR: the paragraph format
    EXPECT_EQ(d.Fmt(6), 2); // LF: the alignment
    EXPECT_EQ(d.Fmt(7), 4);
    // Appending moves the caret to the new end: 5 + 2 + 4 = 11.
    EXPECT_EQ(d.E().eiIndex, 11u);
    d.E().eiIndex = 5;
    // Unlike InsertText, this goes in at the caret with format byte 0 and doesn't take over font 3
    // from "Title".
    d.Ed.InsertPureText(u"!"_qs);
    EXPECT_EQ(d.Text(), u"Title!\r\nbody"_qs);
    EXPECT_EQ(d.Fmt(5), 0);
    EXPECT_EQ(d.Repaints, 0); // no layout, no refresh
}

TEST(DocEdit, AppendedImagesGetNewIdsUntilTheListIsFull)
{
    TEditDoc d(u"x"_qs);
    d.E().eiIndex = 1;
    QImage img(8, 6, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::blue);
    EXPECT_EQ(d.Ed.AppendImage(img), 1);
    EXPECT_EQ(d.Text(), QString(u"x"_qs + QChar(chObject)));
    // The returned ID is also the format byte of the new object character.
    EXPECT_EQ(d.Fmt(1), 1);
    const TObjectInfo* info = d.Ed.GetObjectInfo(0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->oiWrapText, 1);
    EXPECT_DOUBLE_EQ(info->oiMargins.omLeft, 0.1);
    EXPECT_DOUBLE_EQ(info->oiMargins.omBottom, 0.1);

    TEditDoc full{QString()};
    // IDs have to fit the format byte and 0 reports failure, which leaves 1 to 255. The counter is
    // an int because a uint8_t would wrap at 255 and the loop would not end.
    for (int id = 1; id <= 255; ++id) full.AddObject(uint8_t(id));
    const uint32_t len = full.E().TextLength();
    EXPECT_EQ(full.Ed.AppendImage(img), 0);
    // A refused image must not leave an object character behind in the text.
    EXPECT_EQ(full.E().TextLength(), len);
    EXPECT_EQ(full.Ed.ObjectCount(), 255);
}

TEST(DocEdit, GetTextTable)
{
    TEditDoc d(u"abcdef"_qs);
    struct Case {
        int32_t start, len;
        const char16_t* expected;
    };
    // A length past the end is cut, so 4,5 gives "ef". A negative start, a negative length or a
    // start at the very end gives an empty string.
    for (const Case& c : {Case{0, 6, u"abcdef"}, // the whole text
                          Case{0, 100, u"abcdef"}, Case{2, 3, u"cde"}, Case{4, 5, u"ef"}, Case{0, 0, u""},
                          Case{3, -1, u""}, Case{6, 1, u""}, Case{-1, 2, u""}})
        EXPECT_EQ(d.Ed.GetText(c.start, c.len), QString::fromUtf16(c.expected)) << c.start << "," << c.len;
}

TEST(DocEdit, MarksSkipBreaksAndRefresh)
{
    TEditDoc d{QString()};
    Append(*d.E().eiBuffers, u"ab\r\n"_qs, 1);
    d.AddObject(3);
    Append(*d.E().eiBuffers, u"cd"_qs, 1);
    // The arguments are two ends, in either order and both included: 5 and 2 cover offsets 2 to 5.
    // Of these just the "c" gets the mark. Break bytes hold paragraph data and the object's byte
    // is its ID, so a bit set there would change their meaning.
    d.Ed.MarkRange(5, 2);
    const std::vector<uint8_t> marked{1, 1, 0, 0, 3, 1 | MarkBit, 1};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(d.Fmt(i), marked[size_t(i)]) << i;
    EXPECT_GT(d.Repaints, 0);
    d.Ed.MarkRange(0, 6);
    // Equal ends cover a single character, here the "d". Its mark goes and its font 1 stays.
    d.Ed.UnMarkRange(6, 6);
    EXPECT_EQ(d.Fmt(0), 1 | MarkBit);
    EXPECT_EQ(d.Fmt(6), 1);
    d.Ed.ClearMarks();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(d.Fmt(i) & MarkBit, 0) << i;
}

TEST(DocEdit, SelectionQueries)
{
    TEditDoc d{QString()};
    Append(*d.E().eiBuffers, u"ab"_qs, 2);
    Append(*d.E().eiBuffers, u"cdef"_qs, 6 | MarkBit);
    d.E().eiIndex = 1;
    EXPECT_EQ(d.Ed.SelStart(), 1);
    EXPECT_EQ(d.Ed.SelLength(), 0);
    EXPECT_EQ(d.Ed.SelFormatID(), 2);

    d.Ed.SetSelect(1, 3);
    EXPECT_TRUE(d.E().eiSelecting);
    EXPECT_EQ(d.Ed.SelStart(), 1);
    EXPECT_EQ(d.Ed.SelLength(), 3);
    // SelLength reports the 3 that was set, while SelText returns four characters, offsets 1 to 4.
    EXPECT_EQ(d.Ed.SelText(), u"bcde"_qs); // the engine takes the end character too
    // The byte read is that of "c" at offset 2, which is 6 with the mark bit.
    EXPECT_EQ(d.Ed.SelFormatID(), 6); // of selection start + 1, mark bit dropped

    // A length of 0 ends the selection.
    d.Ed.SetSelect(3, 0);
    EXPECT_FALSE(d.E().eiSelecting);
}

TEST(DocEdit, ReplaceWithTable)
{
    struct Case {
        const char* name;
        const char16_t* text;
        bool withFormat;
        const char16_t* result;
        uint32_t selEnd; // 0: no selection afterwards
    };
    TCharFormat big = TAbstractFormatEditor::DefaultFontFormat();
    big.ftHeight = 40;
    for (const Case& c : {Case{"text", u"XYZ", false, u"a XYZ c", 5}, Case{"text and format", u"Q", true, u"a Q c", 3},
                          Case{"format only", u"", true, u"a bbb c", 0}, Case{"nothing: deleted", u"", false, u"a  c", 0}}) {
        TEditDoc d(u"a bbb c"_qs);
        // The ends are given backwards and cover "bbb", offsets 2 to 4. New text starts at 2 and
        // stays selected, so "XYZ" ends the selection at 5 and "Q" at 3. With an empty text, a
        // format is applied to the old text, and without a format the old text is deleted.
        d.E().SetSelText(5, 2);
        d.Ed.ReplaceWith(QString::fromUtf16(c.text), c.withFormat ? &big : nullptr);
        EXPECT_EQ(d.Text(), QString::fromUtf16(c.result)) << c.name;
        EXPECT_EQ(d.E().eiSelecting, c.selEnd != 0) << c.name;
        if (c.selEnd) {
            EXPECT_EQ(d.E().eiSelEnd, c.selEnd) << c.name;
        }
        // The ID isn't known beforehand, so the font table is asked for it after the replacement.
        const int bigId = d.E().Fonts()->GetFormat(0, big);
        EXPECT_EQ(d.Fmt(2), c.withFormat ? bigId : 0) << c.name;
    }
    // Without a selection ReplaceWith leaves the text as it is.
    TEditDoc none(u"abc"_qs);
    none.Ed.ReplaceWith(u"X"_qs, nullptr);
    EXPECT_EQ(none.Text(), u"abc"_qs);
}

TEST(DocEdit, ReplaceAllCountsEachHitOnce)
{
    TEditDoc d(u"cat dog cat bird cat"_qs);
    // The replacement contains the search text, so the search has to go on behind the inserted
    // "cats". Starting again inside it would find the same "cat" over and over.
    EXPECT_EQ(d.Ed.ReplaceAll(u"cat"_qs, -1, u"cats"_qs, nullptr, {}), 3);
    EXPECT_EQ(d.Text(), u"cats dog cats bird cats"_qs);
    EXPECT_EQ(d.Ed.ReplaceAll(u"fish"_qs, -1, u"x"_qs, nullptr, {}), 0);
    EXPECT_EQ(d.Ed.ReplaceAll(QString(), 0, u"x"_qs, nullptr, {}), 0);
}

TEST(DocEdit, FormatOnlyReplaceAllEndsWhenTheFormatComesBack)
{
    TEditDoc d{QString()};
    Append(*d.E().eiBuffers, u"aa "_qs, 0);
    Append(*d.E().eiBuffers, u"bb"_qs, 1);
    Append(*d.E().eiBuffers, u" cc"_qs, 0);
    // Font 0 must exist in the table before its format can be read back below.
    d.E().Fonts()->AddFontFormat(&d.E().DefaultCharFormat());
    TCharFormat same = d.E().Fonts()->GetFormatItem(0)->Format(); // applied to font 0 it gives font 0
    d.E().eiIndex = 0;
    // An empty search text with format 0 looks for runs in that font, here "aa " and " cc". Since
    // the replacement gives font 0 again, a replaced run still matches, and the search must end by
    // itself after at most these two.
    const int32_t n = d.Ed.ReplaceAll(QString(), 0, QString(), &same, {});
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 2);
    EXPECT_EQ(d.Text(), u"aa bb cc"_qs);
}

TEST(DocEdit, LinksCommentsAndObjects)
{
    TEditDoc d(u"see here"_qs);
    d.AddObject(4, "Picture");
    d.Ed.AddHyperLink(4, 7, u"target"_qs, 12);
    ASSERT_NE(d.E().Links()->HyperLinkAt(5), nullptr);
    EXPECT_FALSE(d.E().Links()->HyperLinkAt(5)->IsComment());
    // Comments sit in the same table as hyperlinks and are told apart by IsComment. RemoveComment
    // takes the same two ends that InsertComment was given.
    d.Ed.InsertComment(0, 2, 3, u"note"_qs);
    ASSERT_NE(d.E().Links()->HyperLinkAt(1), nullptr);
    EXPECT_TRUE(d.E().Links()->HyperLinkAt(1)->IsComment());
    d.Ed.RemoveComment(0, 2);
    EXPECT_EQ(d.E().Links()->HyperLinkAt(1), nullptr);

    // The result is the object's offset in the text, right after the 8 characters of "see here",
    // and neither its list index 0 nor its ID 4.
    EXPECT_EQ(d.Ed.SearchObjectOfText(u"Picture"_qs), 8);
    EXPECT_EQ(d.Ed.SearchObjectOfText(u"Other"_qs), -1);
    EXPECT_EQ(d.Ed.GetObjectHandle(1), nullptr);
    EXPECT_EQ(d.Ed.GetObjectInfo(-1), nullptr);

    TEditDoc other(u"y"_qs);
    // The copy gets a new ID in the receiving document, 1 in place of 4, so callers must go on
    // with the returned one. An ID that the source doesn't have gives 0 and adds nothing.
    EXPECT_EQ(other.Ed.AddObjectFrom(d.Ed, 4), 1);
    EXPECT_EQ(other.Ed.AddObjectFrom(d.Ed, 9), 0);
    EXPECT_EQ(other.Ed.ObjectCount(), 1);
}

TEST(DocEdit, WordsAndSentencesWriteObjectsAsSpaces)
{
    TEditDoc d(u"One tw"_qs);
    d.AddObject(2);
    Append(*d.E().eiBuffers, u"o. Next one."_qs);
    int32_t s = 0, e = 0;
    d.Ed.WordRangeAtPos(1, s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(d.Ed.WordAtIndex(1), u"One"_qs);
    EXPECT_EQ(d.Ed.WordAtIndex(-1), QString());
    int32_t ss = -1, se = -1;
    const QString sentence = d.Ed.SentenceAtIndex(2, &ss, &se);
    EXPECT_EQ(ss, 0);
    // The object stands between "tw" and "o". Written as one space it keeps the sentence's
    // characters in step with the text offsets.
    EXPECT_TRUE(sentence.startsWith(u"One tw o"_qs)) << sentence.toStdString();
}

TEST(DocEdit, FormatTablesOutsideTheirRange)
{
    TEditDoc d(u"ab\r\ncd"_qs);
    EXPECT_EQ(d.Ed.GetFontItem(-1), nullptr);
    EXPECT_EQ(d.Ed.GetFontItem(d.Ed.FontCount()), nullptr);
    EXPECT_EQ(d.Ed.GetFontColor(99), 0u);
    d.Ed.SetFontColor(99, 0x123456); // ignored
    EXPECT_EQ(d.Ed.GetParaFormat(99), nullptr);
    EXPECT_EQ(d.Ed.GetParaColor(99), 0u);
    const TCharFormat def = TAbstractFormatEditor::DefaultFontFormat();
    // An index outside the font table yields the default format, compared here byte for byte.
    const TCharFormat got = d.Ed.GetFontFormat(99);
    EXPECT_EQ(std::memcmp(&def, &got, sizeof def), 0);

    d.Ed.SetFontColor(0, 0x123456);
    EXPECT_EQ(d.Ed.GetFontColor(0), 0x123456u);
    // This is a copy, so the new height takes effect through SetFontFormat and not before.
    TCharFormat f = d.Ed.GetFontFormat(0);
    f.ftHeight = 33;
    d.Ed.SetFontFormat(0, f);
    EXPECT_EQ(Val(d.Ed.GetFontFormat(0).ftHeight), 33);
    // Here the argument is a text offset, and it is clamped where a table index is refused: -5
    // counts as 0, and 1000 as 5, the last character.
    EXPECT_EQ(d.Ed.GetParaFormatID(-5), d.Ed.GetParaFormatID(0));
    EXPECT_EQ(d.Ed.GetParaFormatID(1000), d.Ed.GetParaFormatID(5));
}

} // namespace
} // namespace pimoli::test
