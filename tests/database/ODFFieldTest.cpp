// Typed fields: every type through its accessor and display text, descriptors, dates, Real48.
#include "DatabaseFixtures.h"
#include "database/ODFProcs.h"
#include <cmath>
#include <limits>

namespace pimoli::test {
namespace {

// Checks typed fields, dates, 48-bit reals and the text and stream helpers. One test sends every
// field type through a file and reads it back with a second handle. The other field tests need no
// file: they add items to a TODFStructure, call UpdatePosition to fix the offsets and record size,
// and then hand it a buffer of that size with SetBuffer, after which the accessors work on those
// bytes. The date, real and helper tests call their functions directly.
class ODFFieldTest : public DatabaseTest {};

TEST_F(ODFFieldTest, EveryTypeWritesReadsAndDisplaysThroughItsAccessor)
{
    // Each entry is type, name, length and decimals. Types of fixed size pass length 0.
    auto f = TODFFile::CreateNew(Path("types.odf"),
                                 MakeStructure({{ftString, "S", 8, 0}, {ftChar, "C", 0, 0}, {ftByte, "B", 0, 0},
                                                {ftWord, "W", 0, 0}, {ftSmallint, "I", 0, 0}, {ftLongint, "L", 0, 0},
                                                {ftReal, "R", 0, 3}, {ftLogical, "G", 0, 0}, {ftDate, "D", 0, 0},
                                                {ftMemo, "M", 0, 0}, {ftExtended, "E", 0, 1}, {ftUnicode, "U", 6, 0}}));
    ASSERT_EQ(f->State(), 0);
    ASSERT_TRUE(f->AppendBlank());
    f->SetFs("S", "word");
    f->SetFc("C", 'x');
    f->SetFb("B", 200);
    f->SetFw("W", 65535);
    f->SetFi("I", -32768);
    f->SetFl("L", -2000000000);
    f->SetFr("R", -12.3456);
    f->SetFlog("G", true);
    f->SetFd("D", TODFDate{2024, 1, 5});
    // The descriptor is written directly and no memo is saved behind it; the display text (JPEG)
    // comes from style 5 alone.
    f->SetFm("M", TMemoField{5, 0, 58, 112});
    f->SetFe("E", 1.26);
    f->SetFu("U", QString::fromUtf8("Việt"));
    // Flushing and closing first makes the second handle read what reached the disk, not a record
    // buffer still in memory.
    f->Flush();
    f.reset();

    TODFFile r(Path("types.odf"), 0);
    ASSERT_EQ(r.State(), 0);
    // An invalid QVariant marks a row whose value is not compared: R is checked below with a
    // tolerance and M by its members. D expects 0, although its display text shows the date.
    struct Row { const char* Field; QVariant Value; const char* Display; };
    const Row rows[] = {
        {"S", QByteArray("word"), "word"},   {"C", int('x'), "x"},
        {"B", 200, "200"},                    {"W", 65535, "65535"},
        {"I", -32768, "-32768"},              {"L", -2000000000, "-2000000000"},
        {"R", QVariant(), "-12.346"},         {"G", true, "True"},
        {"D", 0, "01-05-2024"},               {"M", QVariant(), "(JPEG)"},
        {"E", 1.26, "1.3"},                   {"U", QString::fromUtf8("Việt"), "Việt"},
    };
    for (const Row& row : rows) {
        const TStructItem* item = r.GetStructOfName(row.Field);
        ASSERT_NE(item, nullptr) << row.Field;
        EXPECT_EQ(item->GetDataStr(), QString::fromUtf8(row.Display)) << row.Field;
        if (row.Value.isValid()) {
            EXPECT_EQ(r.GetValue(row.Field), row.Value) << row.Field;
        }
    }
    EXPECT_NEAR(r.GetFr("R"), -12.3456, 1e-9);
    // The number is year * 65536 + month * 256 + day: 132644864 + 256 + 5.
    EXPECT_EQ(r.GetFd("D").ToInt(), 132645125);
    const TMemoField m = r.GetFm("M");
    // The unary plus passes a plain value to the macro instead of a reference to the member.
    EXPECT_EQ(+(m.mfStyle), 5);
    EXPECT_EQ(+(m.mfPosition), 58u);
    EXPECT_EQ(r.GetStructOfName("M")->GetDataValue(), 0);
    EXPECT_EQ(r.GetStructOfName("G")->GetDataValue(), 1);
    EXPECT_EQ(r.GetStringValue("G"), "True");
    EXPECT_EQ(r.GetStringValue("L"), "-2000000000");
}

TEST_F(ODFFieldTest, FieldBoundsHoldForTextsAndNarrowFields)
{
    TODFStructure s;
    TStructItem* str = s.Add(ftString, "S", 10, 0);
    TStructItem* uni = s.Add(ftUnicode, "U", 5, 0);
    TStructItem* word = s.Add(ftWord, "W", 50, 7);
    TStructItem* real = s.Add(ftReal, "R", 0, 2);
    s.UpdatePosition();
    // Four bytes beyond the record, and all others, start as 0xEE, so a write past a field or past
    // the record shows.
    std::vector<uint8_t> buf(size_t(s.RecordSize()) + 4, 0xEE);
    s.SetBuffer(buf.data());
    // The requested length 50 and 7 decimals are ignored for a word, which keeps its 2 bytes,
    // while the real keeps its decimals.
    EXPECT_EQ(word->FieldLength(), 2);
    EXPECT_EQ(+(word->FieldInfo().fiField.ofDecimal), 0);
    EXPECT_EQ(+(real->FieldInfo().fiField.ofDecimal), 2);
    // A Unicode length counts characters, two bytes each.
    EXPECT_EQ(uni->FieldLength(), 10);

    // The string starts at offset 1 and fills bytes 1 to 10 with no terminator; the two surplus
    // letters are cut.
    str->SetFs("ABCDEFGHIJKL");
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buf.data() + 1), 10), QByteArray("ABCDEFGHIJ"));
    EXPECT_EQ(buf[11], 0xEE); // the next field's bytes are untouched
    EXPECT_EQ(str->GetDataStr(), "ABCDEFGHIJ");
    // Unlike the string, a Unicode field keeps its last unit for a zero: of 5 characters 4 hold
    // text, and bytes 8 and 9 of the field are 0.
    uni->SetFu("123456789");
    EXPECT_EQ(uni->fu(), "1234");
    EXPECT_EQ(buf[11 + 8], 0);
    EXPECT_EQ(buf[11 + 9], 0);
    real->SetFr(2.5);
    EXPECT_EQ(real->GetDataStr(), "2.50");
    EXPECT_EQ(buf.back(), 0xEE);
    // A wide read from a narrow field stays inside the field.
    word->SetFw(0x1234);
    // fl reads a long, but W has two bytes and is followed by the real set above, whose bytes must
    // not leak into the result.
    EXPECT_EQ(word->fl(), 0x1234);
    str->SetDataString(QString::fromUtf8("€uro"));
    EXPECT_EQ(uint8_t(str->fs()[0]), 0x80); // written through the ANSI code page...
    EXPECT_EQ(str->GetDataStr()[0], QChar(0x80)); // ...and read back byte for byte
}

TEST_F(ODFFieldTest, RealAndExtendedShowTheNearestDecimalHalvesToEven)
{
    struct Case { uint8_t Type; double Value; uint8_t Decimals; const char* Display; };
    // The halves are exact in binary: 0.125 is 12.5 hundredths and goes to 12, 0.375 is 37.5 and
    // goes to 38. The literal 2.5000000000000004 is the next double above 2.5, so it is no half
    // and rounds up to 3.
    const Case cases[] = {
        // Exact halves go to the even digit.
        {ftExtended, 2.5, 0, "2"},       {ftExtended, 3.5, 0, "4"},     {ftExtended, 0.5, 0, "0"},
        {ftExtended, -2.5, 0, "-2"},     {ftExtended, -3.5, 0, "-4"},   {ftExtended, 0.125, 2, "0.12"},
        {ftExtended, 0.375, 2, "0.38"},  {ftExtended, -0.625, 2, "-0.62"},
        {ftReal, 2.5, 0, "2"},           {ftReal, 3.5, 0, "4"},         {ftReal, 0.125, 2, "0.12"},
        {ftReal, 2.5, 2, "2.50"},
        // Values that are no exact half go to the nearer one, decided by the value stored:
        // 2.675 and 1.005 are held a little below their literal, 8.345 a little above.
        {ftExtended, 2.675, 2, "2.67"},  {ftExtended, 1.005, 2, "1.00"}, {ftExtended, 8.345, 2, "8.35"},
        {ftExtended, 2.5000000000000004, 0, "3"},                       {ftExtended, 0.0005, 3, "0.001"},
        {ftExtended, 12.3456, 3, "12.346"}, {ftReal, -12.3456, 3, "-12.346"},
        {ftExtended, 1e20, 0, "100000000000000000000"},                {ftExtended, 7, 4, "7.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Type) << " " << c.Value << " " << int(c.Decimals));
        TODFStructure s;
        TStructItem* f = s.Add(c.Type, "F", 0, c.Decimals);
        s.UpdatePosition();
        std::vector<uint8_t> buf(size_t(s.RecordSize()), 0);
        s.SetBuffer(buf.data());
        // The value goes in through the setter of the field's own type, so the ftReal rows are
        // displayed from what that type can hold.
        if (c.Type == ftReal) f->SetFr(c.Value); else f->SetFe(c.Value);
        EXPECT_EQ(f->GetDataStr().toStdString(), c.Display);
    }

    // The widest text a field can ask for: the largest double with 255 decimals.
    TODFStructure s;
    TStructItem* e = s.Add(ftExtended, "E", 0, 255);
    s.UpdatePosition();
    std::vector<uint8_t> buf(size_t(s.RecordSize()), 0);
    s.SetBuffer(buf.data());
    e->SetFe(-std::numeric_limits<double>::max());
    const QString wide = e->GetDataStr();
    // Sign, 309 integer digits, point and 255 decimals make 566 characters. A fixed buffer sized
    // for ordinary numbers would not hold them.
    EXPECT_EQ(wide.size(), 1 + 309 + 1 + 255);
    EXPECT_TRUE(wide.startsWith("-17976931348623157")) << wide.left(20).toStdString();
    EXPECT_TRUE(wide.endsWith("." + QString(255, '0')));
}

TEST_F(ODFFieldTest, StructureOrderSizesAndNameLookup)
{
    TODFStructure s;
    s.Add(ftString, "NAME", 10, 0);
    s.Add(ftWord, "Ärger", 0, 0);
    s.Add(ftLongint, "longname_cut_here", 0, 0);
    s.UpdatePosition();
    // Positions count from 1 because byte 0 of the record comes before the first field. From there
    // 1 + 10 = 11, 11 + 2 = 13, and 13 + 4 gives the record size 17.
    EXPECT_EQ(s.GetItem(0)->FieldPosition(), 1u);
    EXPECT_EQ(s.GetItem(1)->FieldPosition(), 11u);
    EXPECT_EQ(s.GetItem(2)->FieldPosition(), 13u);
    EXPECT_EQ(s.RecordSize(), 17);
    EXPECT_EQ(s.Size(), 54);
    EXPECT_FALSE(s.HasMemo());
    EXPECT_EQ(s.GetStructOfName("name"), s.GetItem(0));
    EXPECT_EQ(s.GetStructOfName("ärger"), nullptr); // only A..Z fold
    EXPECT_EQ(s.GetStructOfName("Ärger"), s.GetItem(1));
    // Names are cut to ten characters, so two long names that differ only later would end up
    // equal.
    EXPECT_EQ(s.GetItem(2)->Fieldname(), "longname_c");
    EXPECT_EQ(s.IndexOf(s.GetItem(2)), 2);
    // An index one past the last item gives null.
    EXPECT_EQ(s.GetItem(3), nullptr);
}

TEST_F(ODFFieldTest, DateFieldValueIsZeroAndIsNotWritten)
{
    TODFStructure s;
    TStructItem* d = s.Add(ftDate, "D", 0, 0);
    s.UpdatePosition();
    std::vector<uint8_t> buf(size_t(s.RecordSize()), 0);
    s.SetBuffer(buf.data());
    EXPECT_EQ(d->GetDataStr(), "00-00-0000"); // the empty date as the packed date's text
    d->SetFd(TODFDate{2024, 3, 7});
    // Must leave the date as it is: the generic value path neither writes nor reads a date field,
    // so callers need SetFd and fd.
    d->SetValue(12345);
    EXPECT_EQ(d->Value(), QVariant(0));
    EXPECT_EQ(d->fd().Packed(), TODFDate({2024, 3, 7}).Packed());
}

TEST(ODFDateTest, CalendarChecksTextsAndNumbers)
{
    struct Case { TODFDate D; bool Valid; const char* Text; const char* Packed; };
    // ToString checks the calendar and gives an empty text for an impossible date. The packed form
    // does not check: it keeps the parts as given, so February 30 and even the five-digit year
    // 10000 come back out.
    const Case cases[] = {
        {{2024, 1, 5}, true, "05 Jan 2024", "01-05-2024"},
        {{2024, 2, 30}, false, "", "02-30-2024"},
        {{2023, 2, 29}, false, "", "02-29-2023"},
        {{2024, 12, 31}, true, "31 Dec 2024", "12-31-2024"},
        {{0, 0, 0}, false, "", "00-00-0000"},
        {{10000, 1, 1}, false, "", "01-01-10000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.D.IsValidDate(), c.Valid) << c.Text;
        EXPECT_EQ(c.D.ToString(), c.Text);
        EXPECT_EQ(PackedDateToText(c.D.Packed()), c.Packed);
    }
    EXPECT_EQ(TODFDate({2024, 1, 5}).ToInt(), 132645125);
    EXPECT_EQ(TODFDate::FromInt(132645125), TODFDate({2024, 1, 5}).ToDate());
    // Day 0 is 30 December 1899, so 31 December is 1 and 1 January 1900 is 2.
    EXPECT_EQ(TODFDate({1899, 12, 30}).ToDate(), 0.0);
    EXPECT_EQ(TODFDate({1900, 1, 1}).ToDate(), 2.0);
    TODFDate back{};
    // FromDate must undo ToDate; 7 March 2024 is day 45358.
    back.FromDate(TODFDate({2024, 3, 7}).ToDate());
    EXPECT_EQ(back.Packed(), TODFDate({2024, 3, 7}).Packed());
    EXPECT_EQ(PackedDateToText(DateTimeToPackedDate(TODFDate({2024, 3, 7}).ToDate())), "03-07-2024");
}

TEST(ODFDateTest, EmptyAndImpossibleDatesConvertWithoutFailing)
{
    // An empty and an impossible date both convert to 0.0, which is also the number of 30 December
    // 1899, so the result alone does not tell them apart.
    EXPECT_EQ(PackedDateToDateTime(0), 0.0);
    EXPECT_EQ(PackedDateToDateTime(TODFDate({2024, 13, 1}).Packed()), 0.0);
    EXPECT_EQ(TODFDate({0, 0, 0}).ToString(), "");
    // An empty date sorts before every real date, the earliest included.
    const uint32_t empty = 0, bad = TODFDate({2024, 13, 1}).Packed();
    // The year 1 lies long before day 0. Comparing converted day numbers would therefore put an
    // empty date after it; the order expected here is empty, impossible, then real dates.
    const uint32_t early = TODFDate({1, 1, 1}).Packed(), late = TODFDate({2024, 3, 7}).Packed();
    EXPECT_LT(ComparePackedDates(empty, early), 0);
    EXPECT_LT(ComparePackedDates(bad, early), 0);
    EXPECT_LT(ComparePackedDates(empty, bad), 0);
    EXPECT_LT(ComparePackedDates(early, late), 0);
    // The day is larger in the second date, but the month must weigh more.
    EXPECT_GT(ComparePackedDates(TODFDate({2024, 3, 8}).Packed(), TODFDate({2024, 2, 9}).Packed()), 0);
    EXPECT_EQ(ComparePackedDates(late, late), 0);
}

TEST(ODFDateTest, TextToDateTimeReadsMonthDayYear)
{
    // A two-digit year belongs to the current century, so the expectation is computed from today:
    // 2024 / 100 * 100 is 2000, and 24 becomes 2024.
    const int century = QDate::currentDate().year() / 100 * 100;
    struct Case { const char* Text; TDateTime Expected; };
    // The remaining texts all give 0: another separator, a missing year, month 13, February 30,
    // letters and the empty text.
    const Case cases[] = {
        {"3/7/24", TODFDate{uint16_t(century + 24), 3, 7}.ToDate()},
        {"3/7/1999", TODFDate{1999, 3, 7}.ToDate()},
        {"3-7-24", 0}, {"3/7", 0}, {"13/1/2000", 0}, {"2/30/2024", 0}, {"a/b/c", 0}, {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TextToDateTime(QString::fromLatin1(c.Text)), c.Expected) << c.Text;
}

TEST(ODFReal48Test, RoundTripsAndEdges)
{
    for (double v : {0.0, 1.0, -1.0, 2.5, 0.1, -12.3456, 1e30, 123456789.0, 1e-30}) {
        // The tolerance is relative, since 39 fraction bits leave an error near 1e-12 of the
        // value. For 0.0 it is zero, so that one must come back exactly.
        uint8_t r[6];
        DoubleToReal48(v, r);
        EXPECT_NEAR(Real48ToDouble(r), v, std::fabs(v) * 1e-11) << v;
    }
    uint8_t one[6];
    DoubleToReal48(1.0, one);
    const uint8_t expected[6] = {129, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(one, expected, 6));
    uint8_t big[6];
    DoubleToReal48(1e300, big); // beyond the range: the largest value, not a wrap
    EXPECT_GT(Real48ToDouble(big), 1e38);
    // Not a number has no form in six bytes and is stored as zero.
    DoubleToReal48(std::nan(""), big);
    EXPECT_EQ(Real48ToDouble(big), 0.0);

    // The bytes: the exponent with bias 129, then the 39 bits after the leading 1, least
    // significant byte first, and the sign in the top bit of the last byte.
    struct Case { double Value; uint8_t Bytes[6]; bool Exact; };
    // All 39 fraction bits set give 2 - 2^-39, and the top exponent byte 0xFF gives 255 - 129 =
    // 126.
    const double largest = std::ldexp(2 - std::ldexp(1.0, -39), 126);
    const Case cases[] = {
        {0.0, {0x00, 0, 0, 0, 0, 0x00}, true},
        {1.0, {0x81, 0, 0, 0, 0, 0x00}, true},
        {-1.0, {0x81, 0, 0, 0, 0, 0x80}, true},
        {2.5, {0x82, 0, 0, 0, 0, 0x20}, true},             // 1.01 binary, times 2
        {-0.75, {0x80, 0, 0, 0, 0, 0xC0}, true},           // 1.1 binary, halved; the sign
        {100.0, {0x87, 0, 0, 0, 0, 0x48}, true},           // 1.1001 binary, times 64
        {1 + std::ldexp(1.0, -39), {0x81, 0x01, 0, 0, 0, 0}, true},   // the lowest bit in byte 1
        {1 + std::ldexp(1.0, -31), {0x81, 0, 0x01, 0, 0, 0}, true},
        {std::ldexp(1.0, -128), {0x01, 0, 0, 0, 0, 0}, true},         // the smallest
        {-largest, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true},
        {1e300, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, false},         // held to the largest
        {0.1, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}, false},           // 1.6 times 2^-4, rounded up
        {std::ldexp(1.0, -129), {0, 0, 0, 0, 0, 0}, false},           // below the range: zero
    };
    for (const Case& c : cases) {
        uint8_t r[6];
        DoubleToReal48(c.Value, r);
        EXPECT_EQ(std::vector<uint8_t>(r, r + 6), std::vector<uint8_t>(c.Bytes, c.Bytes + 6)) << c.Value;
        // The decoder is fed the table's bytes, not the encoder's output, so an error made alike
        // in both directions cannot cancel out. Rows that were rounded or clamped are left out
        // because their bytes stand for another value.
        if (c.Exact) {
            EXPECT_EQ(Real48ToDouble(c.Bytes), c.Value) << c.Value;
        }
    }
    // 0.1 as held: the 40 bits 1100 1100 ... 1100 1101 (the leading 1 shown), times 2^-43.
    EXPECT_EQ(Real48ToDouble(cases[11].Bytes), std::ldexp(double(0xCCCCCCCCCDull), -43));
}

TEST(ODFProcsTest, NumberAndTextHelpers)
{
    EXPECT_EQ(IntToHexText(255), "000000FF");
    // Negative numbers show as their 32-bit two's complement.
    EXPECT_EQ(IntToHexText(-1), "FFFFFFFF");
    EXPECT_EQ(ByteToBinText(5), "00000101");
    // Just the low eight bits are shown; the ninth is dropped.
    EXPECT_EQ(ByteToBinText(0x1FF), "11111111");
    EXPECT_EQ(RepeatText("ab", 3), "ababab");
    EXPECT_EQ(RepeatText("ab", 0), "");
    EXPECT_EQ(SpaceText(3), "   ");
    // Negative counts act like zero, and counts past the end take what is there.
    EXPECT_EQ(SpaceText(-1), "");
    EXPECT_EQ(LeftText("abcd", 2), "ab");
    EXPECT_EQ(LeftText("abcd", 9), "abcd");
    EXPECT_EQ(RightText("abcd", 2), "cd");
    EXPECT_EQ(RightText("abcd", -2), "");
    // Positions start at 1. One below that is moved up to 1 without shortening the count, so -5
    // with count 2 still gives two letters.
    EXPECT_EQ(MidText("abcdef", 2, 3), "bcd");
    EXPECT_EQ(MidText("abcdef", -5, 2), "ab");
    EXPECT_EQ(MidText("abcdef", 5, 9), "ef");
    // The result keeps the length of the second text: XYZ at position 3 of abcd loses its Z. A
    // position outside 1 to 4 leaves the text unchanged.
    EXPECT_EQ(OverwriteText("XY", "abcd", 3), "abXY");
    EXPECT_EQ(OverwriteText("XYZ", "abcd", 3), "abXY");
    EXPECT_EQ(OverwriteText("", "abcd", 1), "abcd");
    EXPECT_EQ(OverwriteText("XY", "abcd", 5), "abcd");
    EXPECT_EQ(OverwriteText("XY", "abcd", 0), "abcd");
}

TEST(ODFProcsTest, StreamGapsKeepEveryByte)
{
    QByteArray data;
    // The pattern repeats only after 256 bytes, so a block moved to a wrong place shows unless it
    // is off by a multiple of 256.
    for (int i = 0; i < 3100; ++i) data.append(char(i * 7));
    struct Case { qint64 Pos, Count; };
    // The cases cover a small gap inside the data, a gap almost as large as the data, one exactly
    // at the end, and one before the last byte.
    for (const Case c : {Case{100, 5}, Case{0, 3000}, Case{3100, 4}, Case{3099, 1}}) {
        QByteArray bytes = data;
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadWrite);
        ASSERT_TRUE(StreamInsertGap(buf, c.Pos, c.Count));
        QByteArray expected = data;
        // The gap is expected to hold zeros, with the bytes after it moved up intact.
        expected.insert(c.Pos, QByteArray(c.Count, 0));
        EXPECT_EQ(bytes, expected) << c.Pos;
        // Deleting the same range must restore both the content and the length.
        ASSERT_TRUE(StreamDeleteGap(buf, c.Pos, c.Count));
        EXPECT_EQ(bytes, data) << c.Pos;
    }
    QByteArray bytes = data;
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadWrite);
    // Position 3100, the end, is allowed above, but 3101 is past it. Deleting 101 bytes from 3000
    // would also reach 3101, and a refused call must change nothing.
    EXPECT_FALSE(StreamInsertGap(buf, 3101, 1));
    EXPECT_FALSE(StreamDeleteGap(buf, 3000, 101));
    EXPECT_EQ(bytes, data);
}

} // namespace
} // namespace pimoli::test
