// Property-text value codecs and collision edge sets.
#include "scene/Types.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace pimoli;

// GoogleTest finds this overload through argument-dependent lookup in QString's own namespace. It
// must therefore stay outside the unnamed namespace below, where that lookup would miss it and
// failures would not print as quoted text.
static void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }

namespace {

// Runs the body under a locale whose decimal separator is ",", then restores the default.
class CommaLocale {
public:
    // The member is initialised before the body runs, so it holds the old default and not the
    // German one just set.
    CommaLocale() : FSaved(QLocale()) { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    // A destructor also runs when a failed ASSERT leaves the test early, so later tests do not
    // inherit the comma.
    ~CommaLocale() { QLocale::setDefault(FSaved); }
private:
    QLocale FSaved;
};

// Decoding as UTF-8 keeps the accented list items further down intact.
QString S(const char* Text) { return QString::fromUtf8(Text); }

// The stored form's four numbers of an integer rectangle.
struct RectParts { int l, t, r, b; };
// QRect::right() is left + width - 1, so it cannot be used here: for QRect(0, 0, 640, 400) it
// returns 639 where the stored form has 640.
RectParts Parts(const QRect& R) { return {R.left(), R.top(), R.left() + R.width(), R.top() + R.height()}; }

} // namespace

TEST(PropTextCodecs, Booleans)
{
    EXPECT_EQ(PropBoolToText(true), "1");
    EXPECT_EQ(PropBoolToText(false), "0");
    struct Case { const char* text; bool value; };
    // In these cases only the first character decides: a leading 0 means false and anything else
    // true. That makes "0.5" false, while "false", the empty text and " 0" with its leading space
    // are true.
    for (const Case& c : {Case{"", true}, Case{"1", true}, Case{"true", true}, Case{"yes", true},
                          Case{"false", true}, Case{" 0", true}, Case{"0", false}, Case{"0.5", false},
                          Case{"00", false}})
        EXPECT_EQ(PropTextToBool(S(c.text)), c.value) << c.text;
}

TEST(PropTextCodecs, FloatTextHasTwoDecimalsAndADot)
{
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {3, "3.00"},
        {120.5, "120.50"},
        {-12, "-12.00"},
        {2.345, "2.35"},            // halves go away from zero, on the value's shortest digits
        {-2.345, "-2.35"},
        {0.125, "0.13"},
        {0.005, "0.01"},
        {0.004, "0.00"},
        {-0.004, "0.00"},           // nothing left to show: no sign either
        {0, "0.00"},
        {-0.0, "0.00"},
        {0.1, "0.10"},
        {9.995, "10.00"},           // the carry runs into a new integer digit
        {1234567.891, "1234567.89"},
        {12345678.9, "12345678.90"},   // nine significant digits
        {123456789.126, "123456789.00"},
        {999999999.4, "999999999.00"},
        {999999999.5, "1E9"},       // rounding made ten integer digits: scientific form
        {1e10, "1E10"},
        {-1.5e12, "-1.5E12"},
        {12345678901.0, "1.23456789E10"},
    };
    for (const Case& c : cases) EXPECT_EQ(PropFloatToText(c.value), c.text) << c.value;
    // Widened to double, 1.1f carries extra digits from about the eighth decimal on, and these
    // must not reach the text.
    EXPECT_EQ(PropFloatToText(double(1.1f)), "1.10");
    // These texts are for display only: PropTextToFloat refuses NAN and INF and returns its
    // default.
    EXPECT_EQ(PropFloatToText(std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(PropFloatToText(-std::numeric_limits<double>::infinity()), "-INF");
}

TEST(PropTextCodecs, FloatTextIgnoresTheLocale)
{
    // The guard needs a name. An unnamed temporary would restore the old locale at the end of this
    // line, before any check ran.
    CommaLocale comma;
    // If the locale did not take effect, the checks below would prove nothing, so the test stops
    // here.
    ASSERT_EQ(LocaleDecimalSeparator(), QLatin1Char(','));
    EXPECT_EQ(PropFloatToText(1234567.891), "1234567.89");
    EXPECT_EQ(PropFloatToText(-0.5), "-0.50");
    EXPECT_EQ(PropTextToFloat(S("12,75")), 12.75);
    EXPECT_EQ(PropTextToFloat(S("12.75")), 12.75);
    // With both marks present neither is treated as a thousands separator; the text is no number
    // and the default 7 comes back.
    EXPECT_EQ(PropTextToFloat(S("1,234.5"), 7), 7);
    // The comma separates the four numbers, so the decimals need a dot under any locale:
    // "1,50,2,00" would read as four values on its own.
    EXPECT_EQ(RectFToPropText(QRectF(QPointF(1.5, 2), QPointF(3, 4.25))), "1.50,2.00,3.00,4.25");
    EXPECT_EQ(PropTextToRectF(S("1.5,2.25,3,4")), QRectF(QPointF(1.5, 2.25), QPointF(3, 4)));
    // The third number is the right edge, -1000 + 12345 = 11345, written without digit grouping.
    EXPECT_EQ(RectToPropText(QRect(-1000, 0, 12345, 1)), "-1000,0,11345,1");
}

TEST(PropTextCodecs, FloatReading)
{
    struct Case { const char* text; double value; };
    // Either mark is accepted, and spaces, tabs and returns around the number are dropped but not
    // those inside it. A value too large for a double, such as 1e999, counts as no number.
    const Case cases[] = {
        {"12,75", 12.75}, {"12.75", 12.75}, {"-2", -2}, {"+2", 2}, {".5", 0.5}, {"5.", 5},
        {" 3.5 ", 3.5}, {"\t-0,25\r", -0.25}, {"1e3", 1000}, {"1.5E-2", 0.015},
        {"1.23456789E10", 12345678900.0}, {"0.00", 0},
        // no number: the default (7) comes back
        {"", 7}, {"abc", 7}, {"1,234.5", 7}, {"1.2.3", 7}, {".", 7}, {"-", 7}, {"1e", 7},
        {"1e+", 7}, {"3.00x", 7}, {"3 4", 7}, {"1e999", 7}, {"NAN", 7}, {"INF", 7}, {"$10", 7},
        {"0x10", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(PropTextToFloat(S(c.text), 7), c.value) << c.text;
    EXPECT_EQ(PropTextToFloat(S("abc")), 0);
}

TEST(PropTextCodecs, FloatRoundTrip)
{
    // No value here has more than two decimals, so writing loses nothing there. The last two take
    // the scientific form.
    for (double v : {0.0, 1.0, -1.0, 0.01, -0.99, 12.34, 640.5, -12345.67, 999999999.0, 1e15, -3.25e20}) {
        const QString text = PropFloatToText(v);
        // Nine significant digits allow a relative error below 1e-8, and the added 1e-9 keeps the
        // tolerance above zero for 0.0. The default of -1 lets an unreadable text for 0.0 show up,
        // which a default of 0 would hide.
        EXPECT_NEAR(PropTextToFloat(text, -1), v, std::fabs(v) * 1e-8 + 1e-9) << text.toStdString();
    }
}

TEST(PropTextCodecs, IntegerReading)
{
    struct Case { const char* text; int value; };
    // Both ends of the int range are read, and one step beyond either returns the default instead
    // of wrapping.
    const Case cases[] = {
        {"-12", -12}, {"+5", 5}, {" 7 ", 7}, {"0", 0}, {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"2147483648", 99}, {"-2147483649", 99}, {"99999999999999999999", 99},
        {"", 99}, {"-", 99}, {"12a", 99}, {"1.5", 99}, {"$1F", 99}, {"1 2", 99},
    };
    for (const Case& c : cases) EXPECT_EQ(PropTextToInt(S(c.text), 99), c.value) << c.text;
}

TEST(PropTextCodecs, DecimalsCutOrPadded)
{
    struct Case { const char* text; int decimals; const char* dot; };
    // A count of 0 means that the decimals are left as they are, not that they are removed:
    // "3.14159" stays whole.
    const Case cases[] = {
        {"3.14159", 2, "3.14"}, {"3.1", 3, "3.100"}, {"3.14159", 0, "3.14159"},
        {"3", 2, "3"},          // no mark: unchanged
        {".5", 2, ".5"},        // a mark at the first character: unchanged
        {"-.5", 2, "-.50"},
        {"2.999", 1, "2.9"},    // cut, not rounded
        {"1.2.3", 3, "1.2.3"},  // only the first mark counts; "2.3" has three characters
        {"1.2.345", 3, "1.2.3"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberTextToDot(S(c.text), c.decimals), c.dot) << c.text;
    // Under "." the comma is not the locale's separator and stays.
    EXPECT_EQ(NumberTextToDot(S("3,5"), 0), "3,5");
    // Either mark is accepted on input, the locale's mark is written, and the missing decimal is
    // filled up with a zero.
    EXPECT_EQ(NormalizeNumberText(S("1,5"), 2), "1.50");

    CommaLocale comma;
    EXPECT_EQ(NumberTextToDot(S("3,14159"), 2), "3.14");
    // The same call returned "3,5" above; now the comma is the locale's separator and becomes a
    // dot.
    EXPECT_EQ(NumberTextToDot(S("3,5"), 0), "3.5");
    EXPECT_EQ(NormalizeNumberText(S("1.5"), 0), "1,5");
    // Digits are cut here, giving 2,34, while PropFloatToText rounds 2.345 to 2.35.
    EXPECT_EQ(NormalizeNumberText(S("2.345"), 2), "2,34");
    // Each dot is replaced, so a text with two marks ends up with two commas.
    EXPECT_EQ(NormalizeNumberText(S("1.2,3"), 0), "1,2,3");
    EXPECT_EQ(NormalizeNumberText(S("7"), 2), "7");
}

TEST(PropTextCodecs, IntegerRectangles)
{
    EXPECT_EQ(RectToPropText(QRect(0, 0, 640, 400)), "0,0,640,400");
    EXPECT_EQ(RectToPropText(QRect(-5, 10, 20, 30)), "-5,10,15,40");
    // An empty QRect has right() = -1, but its width is 0, so the stored edge is 0.
    EXPECT_EQ(RectToPropText(QRect()), "0,0,0,0");

    struct Case { const char* text; RectParts r; };
    // Missing, empty and unreadable parts read as 0 without shifting the parts after them. Line
    // breaks separate like commas, with "\\r\\n" counted as one, and anything after the fourth
    // number is ignored.
    const Case cases[] = {
        {"0,0,640,400", {0, 0, 640, 400}},
        {"-5,10,15,40", {-5, 10, 15, 40}},
        {"10,20", {10, 20, 0, 0}},
        {"a,5,6,7", {0, 5, 6, 7}},
        {"1,,3,4", {1, 0, 3, 4}},
        {"1\r\n2\n3\r4", {1, 2, 3, 4}},
        {"1,2,3,4,5,6", {1, 2, 3, 4}},
        {"1,2,3,4\r\n", {1, 2, 3, 4}},
        {"", {0, 0, 0, 0}},
        {"9,9,3", {9, 9, 3, 0}},   // right before left stays as written
    };
    for (const Case& c : cases) {
        const QRect r = PropTextToRect(S(c.text));
        const RectParts p = Parts(r);
        EXPECT_EQ(p.l, c.r.l) << c.text;
        EXPECT_EQ(p.t, c.r.t) << c.text;
        EXPECT_EQ(p.r, c.r.r) << c.text;
        EXPECT_EQ(p.b, c.r.b) << c.text;
        // Writing the rectangle again gives all four numbers, so "10,20" becomes "10,20,0,0". For
        // "9,9,3" the width is 3 - 9 = -6, and it must survive for the 3 to come back.
        EXPECT_EQ(RectToPropText(r), QStringLiteral("%1,%2,%3,%4").arg(c.r.l).arg(c.r.t).arg(c.r.r).arg(c.r.b));
    }
}

TEST(PropTextCodecs, FloatRectangles)
{
    EXPECT_EQ(RectFToPropText(QRectF(QPointF(10, 20), QPointF(300, 200))), "10.00,20.00,300.00,200.00");
    EXPECT_EQ(PropTextToRectF(S("10.00,20.00,300.00,200.00")), QRectF(QPointF(10, 20), QPointF(300, 200)));
    // The unreadable and the empty part become 0, and the right edge at 0 left of 10.5 is kept as
    // a negative width.
    EXPECT_EQ(PropTextToRectF(S("10.5,x,,7")), QRectF(QPointF(10.5, 0), QPointF(0, 7)));
    EXPECT_EQ(PropTextToRectF(S("1.25\n2.5")), QRectF(QPointF(1.25, 2.5), QPointF(0, 0)));
    // Quarters and halves are exact in binary and fit two decimals, so the round trip can be
    // compared without a tolerance.
    const QRectF r(QPointF(-1.25, 3.5), QPointF(640, 400.75));
    EXPECT_EQ(PropTextToRectF(RectFToPropText(r)), r);
}

TEST(PropTextCodecs, Colours)
{
    struct Case { TColor color; const char* text; };
    // Each pair is checked in both directions. The text is "$" and eight hex digits, the first two
    // of them 00.
    for (const Case& c : {Case{0x00123456u, "$00123456"}, Case{0x000000FFu, "$000000FF"},
                          Case{0x00FF0000u, "$00FF0000"}, Case{0x00000000u, "$00000000"},
                          Case{0x00ABCDEFu, "$00ABCDEF"}}) {
        EXPECT_EQ(ColorToPropText(c.color), c.text);
        EXPECT_EQ(PropTextToColor(S(c.text)), c.color) << c.text;
    }
    EXPECT_EQ(ColorToPropText(0xFF010203u), "$00010203"); // the high byte is never written
    EXPECT_EQ(PropTextToColor(S("$0012345")), 0u);        // eight characters: black
    EXPECT_EQ(PropTextToColor(S("")), 0u);
    // The prefix is not checked and the tail is skipped, so only the length and the six digits
    // matter.
    EXPECT_EQ(PropTextToColor(S("XYZ123456tail")), 0x00123456u); // only characters 4 to 9 count
    EXPECT_EQ(PropTextToColor(S("$00ff8001")), 0x00FF8001u);
    // Each pair is read by itself: GG becomes 0 while 80 and 01 keep their values.
    EXPECT_EQ(PropTextToColor(S("$00GG8001")), 0x00008001u);     // a bad pair reads as 0
}

TEST(PropTextCodecs, Hexadecimal)
{
    struct Case { const char* text; int value; };
    // One bad character makes the whole text 0, including a "$" or a minus sign. Eight digits fill
    // all 32 bits, so FFFFFFFF comes out as -1.
    for (const Case& c : {Case{"", 0}, Case{"0", 0}, Case{"FF", 255}, Case{"ff", 255}, Case{"1A", 26},
                          Case{"7FFFFFFF", 0x7FFFFFFF}, Case{"FFFFFFFF", -1}, Case{"1G", 0},
                          Case{"$FF", 0}, Case{"-1", 0}})
        EXPECT_EQ(HexToInt(S(c.text)), c.value) << c.text;
    EXPECT_EQ(ByteToHex(5), "05");
    // Only the low byte is written: 0x1AB leaves AB, and -1 leaves FF.
    EXPECT_EQ(ByteToHex(0x1AB), "AB");
    EXPECT_EQ(ByteToHex(-1), "FF");
    for (int b = 0; b < 256; ++b) EXPECT_EQ(HexToInt(ByteToHex(b)), b);
}

TEST(PropTextCodecs, EscapedStringLists)
{
    const QString esc(PropEscChar);
    EXPECT_EQ(StringsToEscText({}), "");
    // Each item is followed by the separator, so the empty second item shows as two separators in
    // a row.
    EXPECT_EQ(StringsToEscText({S("x"), S("")}), S("x") + esc + esc);
    EXPECT_EQ(StringsToEscText({S("a"), S("b")}), S("a") + esc + S("b") + esc);

    // Reading appends to the list, which is why the existing entry must survive and the later
    // steps clear the list first.
    QStringList list{S("kept")};
    EscTextToStrings(S("x") + esc + esc, list);
    // The empty item written above is lost on reading, so a list with empty items does not come
    // back unchanged.
    EXPECT_EQ(list, QStringList({S("kept"), S("x")}));

    list.clear();
    // Line breaks end an item just like the separator, so an item that contains one would come
    // back as several.
    EscTextToStrings(S("a\r\nb\rc\nd") + esc + S("e"), list);
    EXPECT_EQ(list, QStringList({S("a"), S("b"), S("c"), S("d"), S("e")}));

    list.clear();
    EscTextToStrings(esc + S("\r\n\r\n") + esc, list);
    EXPECT_TRUE(list.isEmpty());

    // Spaces at the ends of an item are kept, unlike those around numbers.
    const QStringList items{S("first line"), S("Tiếng Việt"), S(" spaced ")};
    list.clear();
    EscTextToStrings(StringsToEscText(items), list);
    EXPECT_EQ(list, items);
}

TEST(CollideEdges, BitsAndScriptMask)
{
    using E = TCollideEdge;
    EXPECT_TRUE(TCollideEdges().Empty());
    struct Case { TCollideEdges edges; uint8_t bits; int script; };
    // The script mask uses another order: top is 2 in the set but 4 for scripts, and right is 4
    // but 2. Left and top therefore give 1 + 2 = 3 against 1 + 4 = 5. The object edge has no
    // script bit and adds 0.
    const Case cases[] = {
        {{E::ceLeft}, 1, 1},
        {{E::ceTop}, 2, 4},
        {{E::ceRight}, 4, 2},
        {{E::ceBottom}, 8, 8},
        {{E::ceObject}, 16, 0},
        {{E::ceLeft, E::ceTop}, 3, 5},
        {{E::ceRight, E::ceBottom, E::ceObject}, 28, 10},
        {{E::ceLeft, E::ceTop, E::ceRight, E::ceBottom}, 15, 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.edges.Bits(), c.bits);
        EXPECT_EQ(c.edges.ScriptMask(), c.script) << int(c.bits);
        EXPECT_EQ(TCollideEdges::FromBits(c.bits), c.edges);
    }
    TCollideEdges s;
    s.Include(E::ceBottom);
    s |= TCollideEdges{E::ceLeft};
    EXPECT_TRUE(s.Contains(E::ceBottom) && s.Contains(E::ceLeft) && !s.Contains(E::ceTop));
    s.Exclude(E::ceBottom);
    // Removing one edge must leave the other, so only left with bit 1 remains.
    EXPECT_EQ(s.Bits(), 1);
    // Bits above the five known edges are dropped, leaving 1 + 2 + 4 + 8 + 16 = 0x1F.
    EXPECT_EQ(TCollideEdges::FromBits(0xFF).Bits(), 0x1F);
}
