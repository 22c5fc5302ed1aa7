// Tests of the equation serial forms: field codecs, byte-exact forms of every element kind,
// version-1 buffers, typographic text, and hostile or truncated input in all three readers.
#include "CanvasTestUtil.h"
#include "EquationTestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

using namespace pimoli;
using test::TFormBytes;

namespace {

// ---- field codecs ----

TEST(EquationFields, IntFieldsAreWrittenBehindTheirLength)
{
    // Each field is a three-digit count followed by that many characters of decimal text, and a
    // minus sign counts as a character: -5 becomes "002" and "-5". The last case is spelled
    // -2147483647 - 1 because the literal 2147483648 does not fit an int. Its text is 11
    // characters long, the longest an int can need.
    const struct { int value; const char* text; } cases[] = {
        {0, "0010"}, {-5, "002-5"}, {2021, "0042021"}, {7, "0017"}, {-2147483647 - 1, "011-2147483648"},
    };
    for (auto& c : cases) {
        QString st;
        int index = 0;
        WriteIntField(st, index, c.value);
        EXPECT_EQ(st, QString::fromLatin1(c.text)) << c.value;
        EXPECT_EQ(index, st.size());
        // Reading starts from its own index and must stop where writing stopped, because
        // consecutive fields have no separator between them.
        int at = 0;
        EXPECT_EQ(ReadIntField(st, at), c.value);
        EXPECT_EQ(at, st.size());
    }
}

TEST(EquationFields, IntFieldsAreInsertedAtTheIndex)
{
    QString st = QStringLiteral("ab");
    int index = 1;
    // The field is inserted, not written over what follows: "002" and "42" go between a and b, and
    // the index moves from 1 to 6, which is now the position of b.
    WriteIntField(st, index, 42);
    EXPECT_EQ(st, QStringLiteral("a00242b"));
    EXPECT_EQ(index, 6);
}

TEST(EquationFields, BadIntFieldsReadAsZero)
{
    // The next column shows that the index moves on even when the field is bad: by 3 for the
    // count, plus the announced length if the count was a number. For "0" it ends at 3, beyond the
    // one-character text, so callers must expect an index past the end.
    const struct { const char* text; int value; int next; } cases[] = {
        {"x0142", 0, 3},   // length digits that are no number: length 0
        {"002x5", 0, 5},   // number text that is no number
        {"00299", 99, 5},
        {"-0112", 0, 3},   // a negative length counts as 0
        {"0", 0, 3},       // cut short
    };
    for (auto& c : cases) {
        int index = 0;
        EXPECT_EQ(ReadIntField(QString::fromLatin1(c.text), index), c.value) << c.text;
        EXPECT_EQ(index, c.next) << c.text;
    }
}

TEST(EquationFields, StringFields)
{
    QString st;
    int index = 0;
    WriteStrField(st, index, QStringLiteral("xyz"));
    WriteStrField(st, index, QString());
    EXPECT_EQ(st, QStringLiteral("003xyz000"));
    int at = 0;
    bool ok = false;
    EXPECT_EQ(ReadStrField(st, at, &ok), QStringLiteral("xyz"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadStrField(st, at, &ok), QString());
    EXPECT_EQ(at, 9);

    at = 0; // fewer characters when the text ends early
    EXPECT_EQ(ReadStrField(QStringLiteral("005ab"), at, &ok), QStringLiteral("ab"));
    // The index moves by the announced length, 3 + 5 = 8, although the text has only 5 characters,
    // and ok is not tested here.
    EXPECT_EQ(at, 8);

    // A bad count is handled differently from ReadIntField: the string reader reports it through
    // ok and leaves the index at 0 instead of stepping over three characters. The last two cases
    // are too short to hold a count at all.
    for (const char* bad : {"0x3abc", "-01a", "", "12"}) {
        at = 0;
        // Set to true beforehand, so that the false expected below must have been written by the
        // call.
        ok = true;
        EXPECT_EQ(ReadStrField(QString::fromLatin1(bad), at, &ok), QString()) << bad;
        EXPECT_FALSE(ok) << bad;
        EXPECT_EQ(at, 0) << bad;
    }
}

TEST(EquationFields, LongStringsAreCutToWhatThreeDigitsCount)
{
    QString st;
    int index = 0;
    // Three digits count to 999 at most, so 1200 characters are cut to 999 and the count is
    // written for the cut text. Writing the true length would take a fourth digit and shift every
    // field behind it.
    WriteStrField(st, index, QString(1200, QLatin1Char('q')));
    EXPECT_EQ(st.size(), 3 + MaxTextFieldLength);
    EXPECT_TRUE(st.startsWith(QStringLiteral("999q")));
}

TEST(EquationFields, TypographicText)
{
    // The apostrophe becomes U+2019 and the hyphen U+2013. The second case holds neither and comes
    // back unchanged, so plus and equals signs are left alone.
    EXPECT_EQ(TypographicText(QStringLiteral("it's a-b")), QStringLiteral("it\u2019s a\u2013b"));
    EXPECT_EQ(TypographicText(QStringLiteral("x+y=z")), QStringLiteral("x+y=z"));
}

// ---- byte-exact forms of every element kind ----

enum class Form { Stream, Buffer };

// The element frame of a form, without child rows.
TFormBytes& Frame(TFormBytes& b, Form f, TColor color, TColor textColor)
{
    // Both forms start with the two colours and differ in the third value: the stream has the
    // element's version, 0 for a newly made element, while the buffer has the fixed marker. Child
    // counts and the element's own fields are appended by the caller.
    b.I32(int32_t(color)).I32(int32_t(textColor));
    return f == Form::Stream ? b.I32(0) : b.I32(EquationVersionMarker);
}

TFormBytes& Str(TFormBytes& b, Form f, const QString& s)
{
    // The string encoding differs between the two binary forms, so a case that holds text must
    // pick it by form. Numeric fields are the same in both.
    return f == Form::Stream ? b.StreamStr(s) : b.BufferStr(s);
}

// One element kind with its expected result in all three forms. The element comes from a factory
// because a row takes ownership of what is added, which a constant table could not give away.
struct TFormCase {
    const char* name;
    std::function<std::unique_ptr<TEquationItem>()> make;
    std::function<QByteArray(Form)> bytes; // the whole one-element row
    const char* text;
    int spare; // bytes GetObjectSize counts beyond the buffer form (two per string)
};

// The text literals are split at field borders. In the first case "0011" is the element count 1,
// the next "0011" the element code, "003255" the colour 0xFF, "00565280" the text colour 0xFF00
// and "002ab" the string. The text form has no version or marker. The first entry must stay the
// coloured text, since a later test uses it by its index.
const TFormCase FormCases[] = {
    {"text",
     [] { return test::Text(QStringLiteral("ab"), 0xFF, 0xFF00); },
     [](Form f) {
         TFormBytes b;
         b.I32(1).I32(eqSimpleExpression);
         Frame(b, f, 0xFF, 0xFF00);
         return Str(b, f, QStringLiteral("ab")).Bytes();
     },
     "0011" "0011" "003255" "00565280" "002ab", 2},
    {"empty text",
     [] { return std::make_unique<TEQSimpleExpression>(); },
     [](Form f) {
         TFormBytes b;
         b.I32(1).I32(eqSimpleExpression);
         Frame(b, f, 0, 0);
         // An empty string is just a zero length in both binary forms, so no choice by form is
         // needed. The size count still adds its two spare bytes.
         return b.I32(0).Bytes();
     },
     "0011" "0011" "0010" "0010" "000", 2},
    {"value",
     [] {
         auto e = std::make_unique<TEQSimpleValue>();
         e->SetExpression(QStringLiteral("v"));
         e->SetStyle(3);
         return e;
     },
     [](Form f) {
         TFormBytes b;
         b.I32(1).I32(eqSimpleValue);
         Frame(b, f, 0, 0);
         // The style follows the string and takes four bytes here, whereas the arrow and the sign
         // below store theirs in one.
         return Str(b, f, QStringLiteral("v")).I32(3).Bytes();
     },
     "0011" "00221" "0010" "0010" "001v" "0013", 2},
    {"angle",
     [] {
         auto e = std::make_unique<TEQSimpleAngle>();
         e->SetExpression(QStringLiteral("A"));
         return e;
     },
     [](Form f) {
         TFormBytes b;
         b.I32(1).I32(eqSimpleAngle);
         Frame(b, f, 0, 0);
         return Str(b, f, QStringLiteral("A")).Bytes();
     },
     "0011" "00219" "0010" "0010" "001A", 2},
    {"superscript",
     [] { return test::Script<TEQSimpleSuperscript>(QStringLiteral("2")); },
     [](Form f) {
         TFormBytes b;
         b.I32(1).I32(eqSimpleSuperscript);
         // After the frame come the number of child rows and then each row in the same layout as
         // the outermost one: one row, one element, its code and its own frame. The two spare
         // bytes of this case belong to the string in the inner element.
         Frame(b, f, 0, 0).I32(1).I32(1).I32(eqSimpleExpression);
         Frame(b, f, 0, 0);
         return Str(b, f, QStringLiteral("2")).Bytes();
     },
     "0011" "0018" "0010" "0010" "0011" "0011" "0011" "0010" "0010" "0012", 2},
    {"subscript, empty",
     [] { return std::make_unique<TEQSimpleSubscript>(); },
     [](Form f) {
         TFormBytes b;
         b.I32(1).I32(eqSimpleSubscript);
         // A new subscript already owns one row, so the form announces one child row and then that
         // row's element count, 0.
         return Frame(b, f, 0, 0).I32(1).I32(0).Bytes();
     },
     "0011" "0019" "0010" "0010" "0011" "0010", 0},
    {"symbol",
     [] {
         auto e = test::Symbol(97);
         e->SetColor(0x123456);
         e->SetFontHeight(-3);
         e->SetLockFontSize(false);
         return e;
     },
     [](Form f) {
         TFormBytes b;
         b.I32(1).I32(eqSymbolChar);
         // The character number and the lock flag take one byte each, the font height four with
         // its sign. The text form writes all three as ordinary integer fields, so -3 becomes
         // "002-3", and the colour 0x123456 becomes the seven digits 1193046.
         return Frame(b, f, 0x123456, 0).U8(97).I32(-3).U8(0).Bytes();
     },
     "0011" "00210" "0071193046" "0010" "00297" "002-3" "0010", 0},
    {"special arrow",
     [] {
         auto e = std::make_unique<TEQSpecialArrow>();
         e->SetStyle(2);
         return e;
     },
     [](Form f) {
         TFormBytes b;
         b.I32(1).I32(eqSpecialArrow);
         return Frame(b, f, 0, 0).U8(2).Bytes();
     },
     "0011" "00225" "0010" "0010" "0012", 0},
    {"sign",
     [] {
         auto e = std::make_unique<TEQSign>();
         e->SetStyle(7);
         return e;
     },
     [](Form f) {
         TFormBytes b;
         b.I32(1).I32(eqSign);
         return Frame(b, f, 0, 0).U8(7).Bytes();
     },
     "0011" "00237" "0010" "0010" "0017", 0},
};

TEST(EquationForms, EveryElementKindIsWrittenByteForByte)
{
    for (const TFormCase& c : FormCases) {
        SCOPED_TRACE(c.name);
        TEquation eq;
        eq.Add(c.make());
        // The stream form must be taken before the buffer form: saving a buffer sets the element's
        // version to 2.0, and the stream would then carry that instead of the 0 that Frame writes.
        EXPECT_EQ(test::StreamForm(eq).toHex(), c.bytes(Form::Stream).toHex());
        const QByteArray buffer = test::RowBufferForm(eq);
        EXPECT_EQ(buffer.toHex(), c.bytes(Form::Buffer).toHex());
        EXPECT_EQ(test::TextForm(eq), QString::fromLatin1(c.text));
        // The size count includes two bytes per string that the buffer form does not use, so it is
        // an upper bound for the row and not its exact length.
        EXPECT_EQ(eq.GetObjectSize(), uint32_t(buffer.size() + c.spare));
        // The 136 bytes are the font record that stands before the row in a whole buffer.
        EXPECT_EQ(eq.GetSize(), eq.GetObjectSize() + 136);
    }
}

TEST(EquationForms, EveryElementKindReadsBackToTheSameForm)
{
    for (const TFormCase& c : FormCases) {
        SCOPED_TRACE(c.name);
        const QByteArray stream = c.bytes(Form::Stream);
        const QByteArray buffer = c.bytes(Form::Buffer);
        const QString text = QString::fromLatin1(c.text);

        // The expected bytes serve as input here, so the readers are checked against the table
        // itself and not just against what the writers produce.
        test::ExpectFormsReadBack(stream, buffer, text, [](const TEquation& read) {
            EXPECT_EQ(read.GetItem(0)->Version(), EquationVersion2);
        });
    }
}

TEST(EquationForms, ReadElementsStartWithoutSizeAndSpacing)
{
    TEquation eq;
    // Uses the table's first entry because its colours are not zero, which separates values read
    // from the input from defaults.
    ASSERT_TRUE(test::ReadStream(eq, FormCases[0].bytes(Form::Stream)));
    const TEquationItem* e = eq.GetItem(0);
    EXPECT_EQ(e->FontSize(), 0);
    EXPECT_EQ(e->Spacing(), 0);
    EXPECT_EQ(e->Color(), 0xFFu);
    EXPECT_EQ(e->ParentObj(), nullptr); // the readers leave the links unset
    // Parent links have to be set by this call after reading, before any code follows ParentObj.
    eq.UpdateParents();
    EXPECT_EQ(e->ParentObj(), &eq);
}

TEST(EquationForms, EmptyRow)
{
    TEquation eq;
    EXPECT_EQ(test::StreamForm(eq), TFormBytes().I32(0).Bytes());
    EXPECT_EQ(test::RowBufferForm(eq), TFormBytes().I32(0).Bytes());
    EXPECT_EQ(test::TextForm(eq), QStringLiteral("0010"));
    // The 136 bytes of the font record plus the 4 bytes of the element count.
    EXPECT_EQ(eq.GetSize(), 140u);
}

TEST(EquationForms, TheStreamCarriesTheVersionAsHeld)
{
    TEquation eq;
    eq.Add(test::Text(QStringLiteral("a")));
    // The returned bytes are dropped; the call is made for its effect on the element's version.
    eq.SaveToBuffer(QFont()); // saving the buffer form makes the element version 2.0
    EXPECT_EQ(eq.GetItem(0)->Version(), EquationVersion2);
    TFormBytes expected;
    // The version stands between the text colour and the string, where a new element would have 0.
    expected.I32(1).I32(eqSimpleExpression).I32(0).I32(0).I32(int32_t(EquationVersion2)).StreamStr(QStringLiteral("a"));
    EXPECT_EQ(test::StreamForm(eq).toHex(), expected.Bytes().toHex());
}

TEST(EquationForms, OlderCodesAreReadAndWrittenUnderTheNewOne)
{
    TFormBytes b;
    b.I32(1).I32(eqSymbolCharAlt).I32(0).I32(0).I32(0).U8(61).I32(16).U8(1);
    TEquation eq;
    ASSERT_TRUE(test::ReadStream(eq, b));
    ASSERT_EQ(eq.Count(), 1);
    EXPECT_EQ(eq.GetItem(0)->ItemStyle(), eqSymbolChar);
    // The character number is converted along with the element code: 61 under the older code is
    // 125 under the new one. Keeping the number while changing the code would give another
    // character.
    EXPECT_EQ(static_cast<TEQSymbolChar*>(eq.GetItem(0))->CharID(), 125);
    // Bytes 0 to 3 hold the element count, so the code of the first element starts at byte 4.
    EXPECT_EQ(test::StreamForm(eq).mid(4, 4), TFormBytes().I32(eqSymbolChar).Bytes());
}

TEST(EquationForms, ValuesThatAreNoElementCodeAreSkippedFourBytesAtATime)
{
    // Two announced elements: the code 5 adds nothing and the next four bytes are the next code.
    TFormBytes b;
    // The skipped code uses up one of the two announced elements. The read therefore succeeds with
    // a single element, and a row's count may be lower than the count stored for it.
    b.I32(2).I32(5).I32(eqSimpleExpression).I32(0).I32(0).I32(0).StreamStr(QStringLiteral("k"));
    TEquation eq;
    EXPECT_TRUE(test::ReadStream(eq, b));
    ASSERT_EQ(eq.Count(), 1);
    EXPECT_EQ(eq.GetItem(0)->Expression(), QStringLiteral("k"));

    // A skipped code as the only entry is no error: the read succeeds and leaves an empty row.
    // Negative and large values are treated like the gaps between known codes.
    for (int32_t code : {0, 5, 7, 14, 22, 33, 40, 46, 48, -1, 1000}) {
        TEquation one;
        EXPECT_TRUE(test::ReadStream(one, TFormBytes().I32(1).I32(code))) << code;
        EXPECT_EQ(one.Count(), 0) << code;
    }
}

TEST(EquationForms, ChildCountsBelowTheRowsAnElementHasKeepTheOthers)
{
    // A superscript whose stored child count is 0 keeps the one row its InitItem made.
    TFormBytes b;
    b.I32(1).I32(eqSimpleSuperscript).I32(0).I32(0).I32(0).I32(0);
    TEquation eq;
    ASSERT_TRUE(test::ReadStream(eq, b));
    EXPECT_EQ(eq.GetItem(0)->Count(), 1);
    // Two stored rows: one more is made for the second.
    TFormBytes two;
    two.I32(1).I32(eqSimpleSuperscript).I32(0).I32(0).I32(0).I32(2).I32(0).I32(0);
    // Reading into the same equation replaces its row. If it were appended, item 0 would still be
    // the first superscript with its single row.
    ASSERT_TRUE(test::ReadStream(eq, two));
    EXPECT_EQ(eq.GetItem(0)->Count(), 2);
}

// ---- buffer versions and the whole buffer ----

TEST(EquationBuffer, VersionOneBuffersLoadAndSaveWithMarkers)
{
    // Version 1.0: no marker after the colours.
    TFormBytes v1;
    // The value after the colours is the string length 1, which differs from the marker, so the
    // element is taken as version 1.0 and that value is read again as part of its fields.
    v1.I32(2).I32(eqSimpleExpression).I32(1).I32(2).BufferStr(QStringLiteral("x"));
    // The arrow comes last on purpose: only its one style byte follows the colours, less than a
    // four-byte marker, and the reader must still accept the element.
    v1.I32(eqSpecialArrow).I32(3).I32(4).U8(5);
    TEquation eq;
    ASSERT_TRUE(test::LoadRowBuffer(eq, v1));
    ASSERT_EQ(eq.Count(), 2);
    EXPECT_EQ(eq.GetItem(0)->Version(), EquationVersion1);
    EXPECT_EQ(eq.GetItem(0)->TextColor(), 2u);
    EXPECT_EQ(static_cast<TEQSpecialArrow*>(eq.GetItem(1))->Style(), 5);
    EXPECT_EQ(test::RowBufferForm(eq).size(), v1.Bytes().size() + 8); // four bytes per element
}

TEST(EquationBuffer, TheMarkerValueRightAfterTheColoursIsTakenAsMarker)
{
    // In a version-1 buffer a text whose length field happens to be 141072 is read as the marker.
    TFormBytes b;
    b.I32(1).I32(eqSimpleExpression).I32(0).I32(0).I32(EquationVersionMarker).BufferStr(QStringLiteral("ok"));
    TEquation eq;
    ASSERT_TRUE(test::LoadRowBuffer(eq, b));
    EXPECT_EQ(eq.GetItem(0)->Version(), EquationVersion2);
    EXPECT_EQ(eq.GetItem(0)->Expression(), QStringLiteral("ok"));
}

TEST(EquationBuffer, WholeBufferCarriesTheFontRecord)
{
    TEquation eq;
    eq.Add(test::Text(QStringLiteral("a-b")));
    eq.Add(test::Script<TEQSimpleSubscript>(QStringLiteral("i")));
    QFont font(QStringLiteral("Serif Family"));
    font.setPointSizeF(14);
    font.setBold(true);
    const QByteArray buf = eq.SaveToBuffer(font);
    // The buffer is the 136-byte font record, then the row, then the unused spare bytes. With the
    // two strings here, four zero bytes remain at the end.
    ASSERT_EQ(buf.size(), qsizetype(eq.GetSize()));
    EXPECT_EQ(buf.left(12), QByteArray("Serif Family"));
    EXPECT_EQ(uint8_t(buf[129]), 1); // bold
    EXPECT_EQ(buf.mid(132, 4), TFormBytes().I32(14).Bytes());
    EXPECT_EQ(buf.right(4), QByteArray(4, '\0')); // two spare bytes per string

    std::vector<uint8_t> caller(eq.GetSize() - 1);
    EXPECT_FALSE(eq.SaveToBuffer(caller.data(), caller.size(), font)); // too small: nothing written

    TEquation back;
    QFont got;
    ASSERT_TRUE(back.LoadFromBuffer(buf, &got));
    EXPECT_EQ(got.family(), QStringLiteral("Serif Family"));
    EXPECT_EQ(got.pointSizeF(), 14);
    EXPECT_TRUE(got.bold());
    ASSERT_EQ(back.Count(), 2);
    // Item 1 is the subscript, its item 0 the child row, and that row's item 0 the text inside.
    EXPECT_EQ(back.GetItem(1)->GetItem(0)->GetItem(0)->Expression(), QStringLiteral("i"));
}

TEST(EquationBuffer, TooSmallForTheFontRecordLeavesTheRow)
{
    TEquation eq;
    eq.Add(test::Text(QStringLiteral("keep")));
    QFont font;
    // One byte less than the font record. The size is checked before the present row is given up,
    // so a refused buffer does not cost the caller the equation.
    const QByteArray bytes(135, '\0');
    EXPECT_FALSE(eq.LoadFromBuffer(bytes, &font));
    EXPECT_FALSE(eq.LoadFromBuffer(nullptr, 500, &font));
    EXPECT_EQ(eq.Count(), 1);
}

// ---- typographic text and entities ----

TEST(EquationText, TypographicSubstitutionHappensOnlyOutsideTheTextForm)
{
    TEquation eq;
    auto t = std::make_unique<TEQSimpleExpression>();
    // The setter substitutes at once, so the element already holds U+2019 before any form is
    // written.
    t->SetExpression(QStringLiteral("it's"));
    EXPECT_EQ(t->Expression(), QStringLiteral("it\u2019s"));
    eq.Add(std::move(t));
    // A hyphen and an apostrophe stored raw, as the text form keeps them.
    const QString raw = QStringLiteral("0011" "0011" "0010" "0010" "004a-'b");
    int index = 0;
    ASSERT_TRUE(eq.ImportFrom(raw, index));
    EXPECT_EQ(eq.GetItem(0)->Expression(), QStringLiteral("a-'b"));
    EXPECT_EQ(test::TextForm(eq), raw);

    // Passing through either binary form substitutes, so the raw hyphen and apostrophe come back
    // as U+2013 and U+2019. Only the text form round-trips them unchanged.
    TEquation viaBuffer;
    ASSERT_TRUE(test::LoadRowBuffer(viaBuffer, test::RowBufferForm(eq)));
    EXPECT_EQ(viaBuffer.GetItem(0)->Expression(), QStringLiteral("a\u2013\u2019b"));
    TEquation viaStream;
    ASSERT_TRUE(test::ReadStream(viaStream, test::StreamForm(eq)));
    EXPECT_EQ(viaStream.GetItem(0)->Expression(), QStringLiteral("a\u2013\u2019b"));
}

TEST(EquationText, CharactersAbove255TravelAsEntities)
{
    TEquation eq;
    eq.Add(test::Text(QStringLiteral("\u2211")));
    const QString text = test::TextForm(eq);
    // U+2211 is 8721 in decimal. The length field counts the 7 characters of the entity, not the
    // one character it stands for, and the entity is closed by a number sign.
    EXPECT_TRUE(text.endsWith(QStringLiteral("007&#8721#"))) << text.toStdString();
    TEquation back;
    int index = 0;
    ASSERT_TRUE(back.ImportFrom(text, index));
    EXPECT_EQ(back.GetItem(0)->Expression(), QStringLiteral("\u2211"));
}

TEST(EquationText, ExportInsertsAtTheRunningIndex)
{
    TEquation eq;
    eq.Add(test::Text(QStringLiteral("q")));
    QString st = QStringLiteral("<>");
    int index = 1;
    eq.ExportTo(st, index);
    EXPECT_EQ(st, QStringLiteral("<" "0011" "0011" "0010" "0010" "001q" ">"));
    // The index ends on the closing bracket, just behind the last field, so a caller can go on
    // inserting there.
    EXPECT_EQ(index, st.size() - 1);
    TEquation back;
    int at = 1;
    ASSERT_TRUE(back.ImportFrom(st, at));
    // Import stops exactly where export did and leaves the bracket unread, which lets an equation
    // be embedded in a longer text.
    EXPECT_EQ(at, index);
    EXPECT_EQ(back.GetItem(0)->Expression(), QStringLiteral("q"));
}

// ---- font record ----

TEST(EquationFontID, FontToFontIDAndBack)
{
    // Ten characters longer than the record keeps of a face name, so that the cut to 50 is
    // visible.
    QFont font(QString(60, QLatin1Char('F')));
    font.setPointSizeF(11.5); // halves go to the even neighbour
    font.setItalic(true);
    font.setUnderline(true);
    TFontID id;
    TEquation::FontToFontID(font, id);
    EXPECT_EQ(QByteArray(id.ftFaceName), QByteArray(50, 'F'));
    EXPECT_EQ(id.ftSize, 12);
    EXPECT_EQ(id.ftBold, 0);
    EXPECT_EQ(id.ftItalic, 1);
    // Underline is not stored: the flag is 0 although the font has it set.
    EXPECT_EQ(id.ftUnderline, 0);

    id.ftUnderline = 1; // ignored on reading
    QFont back;
    // Given a stretch beforehand to show that loading a record resets it to unstretched instead of
    // leaving the old value.
    back.setStretch(QFont::Condensed);
    TEquation::SetFontIDToFont(id, back);
    EXPECT_EQ(back.family(), QString(50, QLatin1Char('F')));
    EXPECT_EQ(back.pointSizeF(), 12);
    // The italic flag comes back as the oblique style, so a font does not compare equal to the
    // original after a round trip.
    EXPECT_EQ(back.style(), QFont::StyleOblique);
    EXPECT_FALSE(back.bold());
    EXPECT_FALSE(back.underline());
    EXPECT_EQ(back.stretch(), int(QFont::Unstretched));

    // The second half value tells rounding to even from rounding up: 11.5 and 12.5 both give 12.
    font.setPointSizeF(12.5);
    TEquation::FontToFontID(font, id);
    EXPECT_EQ(id.ftSize, 12);
}

// ---- equation files ----

class EquationFile : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Writes a good file and returns its bytes for the tests to alter. The symbol must stay the
    // last element, because the truncation test cuts into its fields. The checks are EXPECT ones
    // since ASSERT needs a function that returns void.
    QByteArray Saved()
    {
        TEquation eq;
        eq.Add(test::Text(QStringLiteral("f")));
        eq.Add(test::Symbol(97));
        QFont font(QStringLiteral("Face"));
        font.setPointSizeF(10);
        EXPECT_TRUE(eq.SaveToFile(Path("ok.eq"), font));
        QFile f(Path("ok.eq"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    void Write(const char* name, const QByteArray& bytes) const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file object closes on leaving the function, so the bytes are on disk before a test
        // loads them.
        f.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(EquationFile, HeaderAndRoundTrip)
{
    const QByteArray bytes = Saved();
    // Eleven letters and a terminating zero make up the 12-byte signature. Version, a two-byte
    // value, the total file size and four zero bytes follow, so the header is 26 bytes and the
    // font record starts at 26 with the face name.
    EXPECT_EQ(bytes.left(12), QByteArray("WBQEquation", 12));
    EXPECT_EQ(bytes.mid(12, 4), TFormBytes().I32(int32_t(EquationVersion2)).Bytes());
    EXPECT_EQ(bytes.mid(16, 2), QByteArray("\x02\x00", 2));
    EXPECT_EQ(bytes.mid(18, 4), TFormBytes().I32(int32_t(bytes.size())).Bytes());
    EXPECT_EQ(bytes.mid(22, 4), QByteArray(4, '\0'));
    EXPECT_EQ(bytes.mid(26, 4), QByteArray("Face"));

    TEquation eq;
    QFont font;
    ASSERT_TRUE(eq.LoadFromFile(Path("ok.eq"), &font));
    EXPECT_EQ(font.family(), QStringLiteral("Face"));
    EXPECT_EQ(font.pointSizeF(), 10);
    ASSERT_EQ(eq.Count(), 2);
    EXPECT_EQ(eq.GetItem(1)->ItemStyle(), eqSymbolChar);
}

TEST_F(EquationFile, RefusedFilesLeaveTheEquation)
{
    // Each case breaks one condition for loading: nothing after the header, a signature in the
    // wrong letter case, a stored size that differs from the real one, and no bytes at all. Both
    // the row and the caller's font must stay as they were.
    const QByteArray good = Saved();
    QByteArray lower = good;
    lower[0] = 'w';
    QByteArray offByOne = good;
    offByOne[18] = char(offByOne[18] + 1);
    const struct { const char* name; QByteArray bytes; } cases[] = {
        {"header.eq", good.left(26)}, {"lower.eq", lower}, {"size.eq", offByOne}, {"empty.eq", {}},
    };
    for (auto& c : cases) {
        Write(c.name, c.bytes);
        TEquation eq;
        eq.Add(test::Text(QStringLiteral("keep")));
        QFont font(QStringLiteral("Untouched"));
        EXPECT_FALSE(eq.LoadFromFile(Path(c.name), &font)) << c.name;
        EXPECT_EQ(eq.Count(), 1) << c.name;
        EXPECT_EQ(font.family(), QStringLiteral("Untouched")) << c.name;
    }
    TEquation eq;
    EXPECT_FALSE(eq.LoadFromFile(Path("missing.eq"), nullptr));
    // Saving does not create missing directories; it reports failure.
    EXPECT_FALSE(eq.SaveToFile(dir.filePath(QStringLiteral("no/such/dir/x.eq")), QFont()));
}

TEST_F(EquationFile, TruncatedRowIsReportedAndKeepsWhatWasRead)
{
    QByteArray cut = Saved();
    cut.chop(3); // into the symbol's fields
    // The stored size is adjusted to the shortened file. Otherwise the size check would refuse it
    // before any element was read, and the test would not reach the truncated row.
    cut.replace(18, 4, TFormBytes().I32(int32_t(cut.size())).Bytes());
    Write("cut.eq", cut);
    TEquation eq;
    EXPECT_FALSE(eq.LoadFromFile(Path("cut.eq"), nullptr));
    // The complete text stays and the half-read symbol is dropped, so unlike a refused header, a
    // truncated row does replace the equation's content.
    ASSERT_EQ(eq.Count(), 1);
    EXPECT_EQ(eq.GetItem(0)->Expression(), QStringLiteral("f"));
    // The stored font is applied only when the whole file was read.
    QFont font(QStringLiteral("Untouched"));
    font.setPointSizeF(17);
    EXPECT_FALSE(eq.LoadFromFile(Path("cut.eq"), &font));
    EXPECT_EQ(font.family(), QStringLiteral("Untouched"));
    EXPECT_EQ(font.pointSizeF(), 17);
}

// ---- hostile and truncated input ----

// A row of every kind, nested two deep, as the three forms.
std::unique_ptr<TEquation> MixedRow()
{
    auto eq = std::make_unique<TEquation>();
    eq->Add(test::Text(QStringLiteral("x")));
    auto sup = test::Script<TEQSimpleSuperscript>(QStringLiteral("2"));
    sup->Add(test::Script<TEQSimpleSubscript>(QStringLiteral("n")));
    eq->Add(std::move(sup));
    auto value = std::make_unique<TEQSimpleValue>();
    value->SetExpression(QStringLiteral("ab"));
    eq->Add(std::move(value));
    eq->Add(test::Symbol(97));
    eq->Add(std::make_unique<TEQSign>());
    // The last element ends with a string field, so cutting even the final byte or digit leaves
    // the row incomplete. The tests that expect every shorter input to fail depend on this.
    eq->Add(std::make_unique<TEQSimpleAngle>());
    return eq;
}

TEST(EquationHostile, EveryTruncatedStreamStopsWithoutFailingTheProgram)
{
    const QByteArray full = test::StreamForm(*MixedRow());
    for (qsizetype n = 0; n < full.size(); ++n) {
        TEquation eq;
        EXPECT_FALSE(test::ReadStream(eq, full.left(n))) << n;
        EXPECT_LE(eq.Count(), 6);
    }
    TEquation eq;
    EXPECT_TRUE(test::ReadStream(eq, full));
    EXPECT_EQ(eq.Count(), 6);
}

TEST(EquationHostile, EveryTruncatedBufferStopsAtItsEnd)
{
    auto row = MixedRow();
    const QByteArray full = row->SaveToBuffer(QFont());
    // The whole buffer also has the spare bytes behind the row. They are left out here because
    // losing them is no error, as the successful load of exactly formSize bytes shows.
    const qsizetype formSize = 136 + test::RowBufferForm(*row).size();
    for (qsizetype n = 0; n < formSize; ++n) {
        TEquation eq;
        EXPECT_FALSE(eq.LoadFromBuffer(full.left(n), nullptr)) << n;
    }
    TEquation eq;
    EXPECT_TRUE(eq.LoadFromBuffer(full.left(formSize), nullptr));
    EXPECT_EQ(eq.Count(), 6);
}

TEST(EquationHostile, EveryTruncatedTextKeepsTheCompletedElements)
{
    const QString full = test::TextForm(*MixedRow());
    int lastCount = 0;
    for (qsizetype n = 0; n < full.size(); ++n) {
        TEquation eq;
        int index = 0;
        // A cut integer field reads as 0 in ReadIntField while the index moves past the end, so a
        // truncated text can look like valid zeros. The import must report failure all the same.
        EXPECT_FALSE(eq.ImportFrom(full.left(n), index)) << n;
        EXPECT_GE(eq.Count(), lastCount) << n; // more text never completes fewer elements
        lastCount = eq.Count();
    }
    // The loop stops one character short of the full text, so at its last step five of the six
    // elements are complete.
    EXPECT_EQ(lastCount, 5); // all but the last element
}

TEST(EquationHostile, ANonNumericStringLengthEndsTheImport)
{
    // The second element's text length is "0x2": the first element stays, nothing is thrown.
    const QString st = QStringLiteral("0012" "0011" "0010" "0010" "001a" "0011" "0010" "0010" "0x2zz");
    TEquation eq;
    int index = 0;
    EXPECT_FALSE(eq.ImportFrom(st, index));
    ASSERT_EQ(eq.Count(), 1);
    EXPECT_EQ(eq.GetItem(0)->Expression(), QStringLiteral("a"));
}

TEST(EquationHostile, CountsBeyondTheDataFailAtOnce)
{
    // A superscript announcing two billion child rows, and a row announcing two billion elements.
    TFormBytes rows;
    rows.I32(1).I32(eqSimpleSuperscript).I32(0).I32(0).I32(0).I32(0x7FFFFFFF).I32(0);
    TEquation eq;
    EXPECT_FALSE(test::ReadStream(eq, rows));
    // A superscript whose rows cannot all be read is not added, not even with the one row that was
    // present.
    EXPECT_EQ(eq.Count(), 0);
    TFormBytes bufRows;
    // There is no marker here, so the element is read as version 1.0 and the huge child count
    // directly follows the colours.
    bufRows.I32(1).I32(eqSimpleSuperscript).I32(0).I32(0).I32(0x7FFFFFFF).I32(0);
    EXPECT_FALSE(test::LoadRowBuffer(eq, bufRows));
    int index = 0;
    EXPECT_FALSE(eq.ImportFrom(QStringLiteral("0011" "0018" "0010" "0010" "0102147483647" "0010"), index));

    // Code 5 alone would be skipped without error, so the failure comes from the announced count,
    // which the few remaining bytes cannot satisfy.
    EXPECT_FALSE(test::ReadStream(eq, TFormBytes().I32(0x7FFFFFFF).I32(5)));
    EXPECT_FALSE(test::LoadRowBuffer(eq, TFormBytes().I32(0x7FFFFFFF).I32(5)));
    index = 0;
    EXPECT_FALSE(eq.ImportFrom(QStringLiteral("0102147483647" "0015"), index));

    // A string announcing more bytes than follow.
    TFormBytes str;
    str.I32(1).I32(eqSimpleExpression).I32(0).I32(0).I32(0).I32(0x7FFFFFF0).Units(QStringLiteral("ab"));
    EXPECT_FALSE(test::ReadStream(eq, str));
    TFormBytes bstr;
    // Without a marker, the third value after the code is the string length. Twice 0x40000000 no
    // longer fits a signed 32-bit integer, so a size computed from it must not wrap around and
    // pass the check.
    bstr.I32(1).I32(eqSimpleExpression).I32(0).I32(0).I32(0x40000000).Units(QStringLiteral("ab"));
    EXPECT_FALSE(test::LoadRowBuffer(eq, bstr));
    EXPECT_EQ(eq.Count(), 0);
}

TEST(EquationHostile, DeepNestingIsRefusedInEveryForm)
{
    // Superscripts nested far deeper than any equation, each holding the next.
    auto nested = [](int depth) {
        auto eq = std::make_unique<TEquation>();
        TEquation* row = eq.get();
        for (int i = 0; i < depth; ++i) {
            // Add returns the element it has taken over, and a new superscript already has its
            // row, so the loop can step into item 0 at once. The outermost row keeps the whole
            // chain alive.
            auto* sup = static_cast<TEQSimpleSuperscript*>(row->Add(std::make_unique<TEQSimpleSuperscript>()));
            row = sup->GetItem(0);
        }
        return eq;
    };
    // The depths lie one below and one above the limit, so the test does not settle what happens
    // at exactly MaxEquationDepth.
    auto shallow = nested(MaxEquationDepth - 1);
    auto deep = nested(MaxEquationDepth + 1);

    TEquation eq;
    EXPECT_TRUE(test::ReadStream(eq, test::StreamForm(*shallow)));
    EXPECT_FALSE(test::ReadStream(eq, test::StreamForm(*deep)));
    EXPECT_TRUE(test::LoadRowBuffer(eq, test::RowBufferForm(*shallow)));
    EXPECT_FALSE(test::LoadRowBuffer(eq, test::RowBufferForm(*deep)));
    int index = 0;
    EXPECT_TRUE(eq.ImportFrom(test::TextForm(*shallow), index));
    // The import has moved the index to the end of the first text, so it must be set back before
    // the next one is read.
    index = 0;
    EXPECT_FALSE(eq.ImportFrom(test::TextForm(*deep), index));
}

} // namespace
