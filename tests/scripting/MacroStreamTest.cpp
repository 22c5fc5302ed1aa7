// Macro records: the stored bytes, round trips, short and hostile records, and the string field.
#include "scripting/Macros.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

// Appends one char at a time, so zero bytes are kept, where building from a C string would stop at
// the first of them. The cast keeps the bit pattern of values above 127, such as 0xAA.
QByteArray Bytes(std::initializer_list<uint8_t> Values)
{
    QByteArray out;
    for (uint8_t v : Values) out.append(char(v));
    return out;
}

// A text field as a scene file holds it: N (16-bit, little-endian), the bytes, the closing 0.
QByteArray Field(const QByteArray& Text)
{
    // N counts the closing 0 as well: "Show Ball" has 9 bytes and gives 10, an empty text gives 1.
    const int n = int(Text.size()) + 1;
    // Low byte first. The casts cut n down to its two bytes, so the helper holds for texts of up
    // to 65,534 bytes.
    return Bytes({uint8_t(n), uint8_t(n >> 8)}) + Text + Bytes({0});
}

// Writes the list twice, to a device and to a memory writer, compares the two results and returns
// the device's bytes. Style becomes the first byte of the record, in front of N, which is why
// callers hand record.mid(1) to ReadBoth. The checks are non-fatal, so the bytes come back even
// after a mismatch.
QByteArray WriteList(TMacroList& List, uint8_t Style)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(List.Write(buffer, Style));
    QByteArray viaWriter;
    TByteWriter writer(viaWriter);
    List.Write(writer, Style);
    EXPECT_EQ(viaWriter, out);
    return out;
}

// Reads a record's text part from a device and from a memory reader; both must agree. Gives the
// list read from the device and where each source stands afterwards.
std::unique_ptr<TMacroList> ReadBoth(const QByteArray& Record, qint64& DevicePos, size_t& ReaderPos,
                                     bool& ReaderOk)
{
    // QBuffer wants a pointer to a non-const array, so it gets a copy and Record can stay const.
    QByteArray copy = Record;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<TMacroList> fromDevice = ReadMacroText(buffer);
    DevicePos = buffer.pos();

    TByteReader reader(Record);
    std::unique_ptr<TMacroList> fromReader = ReadMacroText(reader);
    ReaderPos = reader.Pos();
    ReaderOk = reader.Ok();

    // Null is a regular result here, so the two outcomes are compared as booleans first; the texts
    // can be compared just when both lists exist.
    EXPECT_EQ(bool(fromDevice), bool(fromReader));
    if (fromDevice && fromReader) {
        // Decode also numbers the items, so the list handed back already has its LineIndex values
        // set, counted from 0.
        EXPECT_EQ(fromDevice->Decode(0), fromReader->Decode(0));
    }
    return fromDevice;
}

} // namespace

TEST(MacroStream, RecordBytes)
{
    // The run of blanks shrinks to one and the lone \n is written as \r\n, so the text takes 9 + 2
    // + 9 = 20 bytes and N is 21.
    std::unique_ptr<TMacroList> list = ParseMacroText(QStringLiteral("show   Ball\nHide Ball"), false);
    ASSERT_TRUE(list);
    EXPECT_EQ(WriteList(*list, 7), Bytes({7}) + Field("Show Ball\r\nHide Ball"));

    // No items: N = 1 and a single 0 byte; it reads back as no list, all of it consumed.
    TMacroList empty;
    const QByteArray record = WriteList(empty, 12);
    EXPECT_EQ(record, Bytes({12, 1, 0, 0}));
    qint64 devicePos = 0;
    size_t readerPos = 0;
    bool readerOk = false;
    // Without the style byte the record is 1, 0, 0, so both sources must end at 3. A null list
    // alone does not mean a broken record; the reader's Ok() tells the two cases apart.
    EXPECT_FALSE(ReadBoth(record.mid(1), devicePos, readerPos, readerOk));
    EXPECT_EQ(devicePos, 3);
    EXPECT_EQ(readerPos, 3u);
    EXPECT_TRUE(readerOk);
}

TEST(MacroStream, CharactersAboveByteRangeAsEntities)
{
    // U+0100 is stored as the six characters "&#256#"; é (233) and the C1 control U+0085 stay
    // single bytes and read back unchanged.
    const QString source = QString::fromUtf16(
        u"Ball.Text := \"Ti\u1EBFng Vi\u1EC7t \u0100 \u00E9 \u20AC \u0085\" // \u00FF\u0101");
    std::unique_ptr<TMacroList> list = ParseMacroText(source, false);
    ASSERT_TRUE(list);
    const QByteArray record = WriteList(*list, 1);
    // A hex escape swallows all hex digits that follow it, so the character after each one
    // matters: here a blank, a quote and an ampersand end them.
    const QByteArray text("Ball.Text := \"Ti&#7871#ng Vi&#7879#t &#256# \xE9 &#8364# \x85\" // \xFF&#257#");
    EXPECT_EQ(record, Bytes({1}) + Field(text));

    qint64 devicePos = 0;
    size_t readerPos = 0;
    bool readerOk = false;
    std::unique_ptr<TMacroList> back = ReadBoth(record.mid(1), devicePos, readerPos, readerOk);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Count(), 1);
    // The quotes are part of the parameter, and the blank in front of // is part of the comment.
    // Keeping both lets the line be rebuilt with the same bytes.
    EXPECT_EQ(back->GetItem(0)->Parameter1,
              QString::fromUtf16(u"\"Ti\u1EBFng Vi\u1EC7t \u0100 \u00E9 \u20AC \u0085\""));
    EXPECT_EQ(back->GetItem(0)->Comment, QString::fromUtf16(u" // \u00FF\u0101"));
    EXPECT_EQ(devicePos, record.size() - 1);
    // Written again, the record is the same byte for byte.
    EXPECT_EQ(WriteList(*back, 1), record);
}

TEST(MacroStream, RoundTripOfAWholeMacro)
{
    // Mixes nested blocks, a double blank inside quotes, tight operators, and characters below and
    // above 256 in comments and a string.
    const QString source = QString::fromUtf16(
        u"// tr\u00F2 ch\u01A1i\n"
        u"Var $n Number\n"
        u"If $n>=1\n"
        u"  PlaySound NULL \"\u00E2m  thanh\", 2\n"
        u"Else\n"
        u"  Select $n\n"
        u"  Case 1,2\n"
        u"    $n := $n+1 // c\u1ED9ng\n"
        u"  EndSelect\n"
        u"EndIf\n"
        u"For $i = 1 to 3\n"
        u"  MoveTo Ball $i*10, -5\n"
        u"EndFor");
    std::unique_ptr<TMacroList> list = ParseMacroText(source, false);
    ASSERT_TRUE(list);
    const QByteArray record = WriteList(*list, 101);
    qint64 devicePos = 0;
    size_t readerPos = 0;
    bool readerOk = false;
    std::unique_ptr<TMacroList> back = ReadBoth(record.mid(1), devicePos, readerPos, readerOk);
    ASSERT_TRUE(back);
    // Has to be fatal: the loop uses one index for both lists, and GetItem gives null past the
    // end.
    ASSERT_EQ(back->Count(), list->Count());
    for (int i = 0; i < list->Count(); ++i) {
        const TMacroItem& a = *list->GetItem(i);
        const TMacroItem& b = *back->GetItem(i);
        EXPECT_EQ(a.Command, b.Command) << i;
        EXPECT_EQ(a.Name, b.Name) << i;
        EXPECT_EQ(a.Parameter1, b.Parameter1) << i;
        EXPECT_EQ(a.Parameter2, b.Parameter2) << i;
        EXPECT_EQ(a.Comment, b.Comment) << i;
    }
    EXPECT_EQ(WriteList(*back, 101), record);
}

TEST(MacroStream, ShortAndHostileRecords)
{
    struct Case {
        const char* what;
        QByteArray record;
        bool list;          // a list comes back
        qint64 consumed;    // bytes taken from the device
        bool readerOk;      // the memory reader stays usable
    };
    // A stray byte behind the record. It shows that reading stops after 2 + N bytes and does not
    // run into whatever follows.
    const QByteArray tail = Bytes({0xAA});
    // The consumed count is 2 + N when the bytes are there, whether or not the text is accepted.
    // "Show a\r\nJump b" has 14 bytes, so N is 15 and 17 are taken. With N = 21 but 9 bytes
    // present, the device is read to its end at 11 and the reader is no longer usable.
    const Case cases[] = {
        {"nothing", QByteArray(), false, 0, false},
        {"half a length", Bytes({5}), false, 1, false},
        {"N = 0", Bytes({0, 0}) + tail, false, 2, true},
        {"text shorter than N", Bytes({21, 0}) + QByteArray("Show Ball"), false, 11, false},
        {"line that does not parse", Field("Show a\r\nJump b") + tail, false, 17, true},
        {"blank lines only", Field("  \r\n\t") + tail, false, 8, true},
        {"bytes after the first 0 ignored", Bytes({8, 0}) + QByteArray("Show", 4) + Bytes({0})
             + QByteArray("abc") + tail, true, 10, true},
        {"no closing 0", Bytes({4, 0}) + QByteArray("Show") + tail, true, 6, true},
        {"unbalanced condition passes", Field("If ($a") + tail, true, 9, true},
    };
    for (const Case& c : cases) {
        qint64 devicePos = 0;
        size_t readerPos = 0;
        bool readerOk = false;
        std::unique_ptr<TMacroList> list = ReadBoth(c.record, devicePos, readerPos, readerOk);
        EXPECT_EQ(bool(list), c.list) << c.what;
        EXPECT_EQ(devicePos, c.consumed) << c.what;
        EXPECT_EQ(readerOk, c.readerOk) << c.what;
        // For a failed reader no position is promised, so it is compared just for the rows where
        // the reader stays usable.
        if (c.readerOk) {
            EXPECT_EQ(qint64(readerPos), c.consumed) << c.what;
        }
    }
    // A refused text leaves the failing line for the caller.
    QByteArray record = Field("Show a\r\nJump b");
    TByteReader reader(record);
    EXPECT_FALSE(ReadMacroText(reader));
    EXPECT_EQ(MacroErrorLine(), 2);
}

TEST(MacroStream, RecordsInSequence)
{
    std::unique_ptr<TMacroList> first = ParseMacroText(QStringLiteral("Show a"), false);
    std::unique_ptr<TMacroList> second = ParseMacroText(QString::fromUtf16(u"Hide \u0111\u1ED3"), false);
    ASSERT_TRUE(first && second);
    TMacroList none;
    // Records follow each other without a separator. Each N is what leads to the next style byte,
    // so one wrong length would shift everything behind it.
    QByteArray stream = WriteList(*first, 1) + WriteList(none, 2) + WriteList(*second, 3);

    QBuffer buffer(&stream);
    buffer.open(QIODevice::ReadOnly);
    uint8_t id = 0;
    // The caller takes the style byte itself; ReadMacroText starts at N.
    ASSERT_TRUE(ReadLE(buffer, id));
    EXPECT_EQ(id, 1);
    std::unique_ptr<TMacroList> a = ReadMacroText(buffer);
    ASSERT_TRUE(ReadLE(buffer, id));
    EXPECT_EQ(id, 2);
    // The empty record gives no list but must still use up its three bytes, or the next id would
    // not be 3.
    EXPECT_FALSE(ReadMacroText(buffer));
    ASSERT_TRUE(ReadLE(buffer, id));
    EXPECT_EQ(id, 3);
    std::unique_ptr<TMacroList> c = ReadMacroText(buffer);
    EXPECT_TRUE(buffer.atEnd());
    ASSERT_TRUE(a && c);
    EXPECT_EQ(a->Decode(0), QStringLiteral("Show a"));
    EXPECT_EQ(c->GetItem(0)->Name, QString::fromUtf16(u"\u0111\u1ED3"));
}

TEST(MacroStream, WriteToARefusingDevice)
{
    std::unique_ptr<TMacroList> list = ParseMacroText(QStringLiteral("Show a"), false);
    ASSERT_TRUE(list);
    QByteArray data;
    QBuffer readOnly(&data);
    // A QBuffer opened for reading refuses writes. Both write functions have to pass that on as
    // false, as the caller has no other sign in their results that nothing was stored.
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_FALSE(list->Write(readOnly, 1));
    EXPECT_FALSE(WriteMacroString(readOnly, QStringLiteral("x")));
}

TEST(MacroStream, StringField)
{
    struct Case { const char16_t* text; QByteArray field; };
    // The last text is one character but two UTF-16 units, D83D and DE00, which are 55357 and
    // 56832 in decimal. Reading turns the two entities back into the same pair.
    const Case cases[] = {
        {u"", Bytes({1, 0, 0})},
        {u" ", Bytes({2, 0, ' ', 0})},                      // a procedure without body
        {u"Ti\u1EBFng", Field("Ti&#7871#ng")},
        {u"a\r\nb \u00E9", Field("a\r\nb \xE9")},
        {u"\U0001F600", Field("&#55357#&#56832#")},          // each surrogate unit escaped
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(WriteMacroString(buffer, text));
        EXPECT_EQ(out, c.field) << text.toStdString();
        QByteArray viaWriter;
        TByteWriter writer(viaWriter);
        WriteMacroString(writer, text);
        EXPECT_EQ(viaWriter, c.field);

        QBuffer in(&out);
        in.open(QIODevice::ReadOnly);
        EXPECT_EQ(ReadMacroString(in), text);
        EXPECT_TRUE(in.atEnd());
        TByteReader reader(out);
        EXPECT_EQ(ReadMacroString(reader), text);
        EXPECT_EQ(reader.Pos(), size_t(out.size()));
    }
    // N = 0, a short length and a short text give the empty text.
    for (const QByteArray& bad : {Bytes({0, 0}), Bytes({3}), Bytes({9, 0}) + QByteArray("ab")}) {
        QByteArray copy = bad;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        // An empty and a null QString compare equal, so this asks for no text without fixing which
        // of the two comes back.
        EXPECT_EQ(ReadMacroString(in), QString());
        EXPECT_TRUE(in.atEnd());
        TByteReader reader(bad);
        EXPECT_EQ(ReadMacroString(reader), QString());
    }
}

TEST(MacroStream, TextsBeyondTheLengthField)
{
    // 700 lines of 100 characters: only the whole lines that fit 65,534 bytes are kept.
    QStringList lines;
    // 5 + 95 characters make lines of 100 bytes, or 102 with the line break.
    for (int i = 0; i < 700; ++i) lines << QStringLiteral("Show ") + QString(95, u'a');
    const QString source = lines.join(QStringLiteral("\r\n"));
    const QByteArray cut = EncodeMacroBytes(source);
    // 641 lines with their breaks and a last one without give 65,482 bytes; one more line would
    // need 65,584. No break is left dangling at the end, which the next check confirms.
    EXPECT_EQ(cut.size(), 102 * 641 + 100);
    EXPECT_TRUE(cut.endsWith('a'));

    std::unique_ptr<TMacroList> list = ParseMacroText(source, false);
    ASSERT_TRUE(list);
    // WriteList expects Write to return true, so dropping the last 58 of the 700 lines does not
    // count as an error.
    const QByteArray record = WriteList(*list, 5);
    // The casts to uint8_t keep a char above 127 from being sign-extended before the two bytes are
    // joined.
    EXPECT_EQ(uint8_t(record[1]) | (uint8_t(record[2]) << 8), cut.size() + 1);
    qint64 devicePos = 0;
    size_t readerPos = 0;
    bool readerOk = false;
    std::unique_ptr<TMacroList> back = ReadBoth(record.mid(1), devicePos, readerPos, readerOk);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Count(), 642);

    // One long line: cut at the limit, but never inside an entity.
    const QString split = QString(65530, u'a') + QChar(0x0100) + QChar(u'b');
    // The entity for U+0100 takes 6 bytes and 65,530 + 6 is over the limit, so it is dropped
    // whole. The b behind it goes too, although it would fit: the text is cut, not thinned out.
    EXPECT_EQ(EncodeMacroBytes(split), QByteArray(65530, 'a'));
    const QString whole = QString(65520, u'a') + QChar(0x0100) + QString(20, u'b');
    const QByteArray kept = EncodeMacroBytes(whole);
    // 65,520 + 6 leaves room for 8 of the 20 b characters.
    EXPECT_EQ(kept.size(), 65534);
    EXPECT_EQ(kept.mid(65520, 7), QByteArray("&#256#b"));

    // Exactly at the limit nothing is cut.
    EXPECT_EQ(EncodeMacroBytes(QString(65534, u'x')).size(), 65534);
}
