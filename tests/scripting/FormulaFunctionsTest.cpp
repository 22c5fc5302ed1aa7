// Built-in formula functions: each function's results, wrong and missing arguments, the default
// results of the groups other modules fill in, and the bounded random functions.
#include "FormulaTestScene.h"

#include "core/GeneralTypes.h"
#include "scripting/FormulaRandom.h"

#include <gtest/gtest.h>

#include <QDate>
#include <algorithm>
#include <set>

using namespace pimoli;
using namespace pimoli::formula_test;
using namespace Qt::StringLiterals;

namespace {

constexpr double Pi = 3.141592653589793;

// Each test starts with a fresh scene holding two objects and one function, plus three separate
// variable lists: Locals, the application's and the scene's. Formulas change these lists directly,
// so within one test the order of the calls matters.
class FormulaFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        Ball = Scene.AddObject(u"Ball"_s);
        Ball->Props[idXPos] = {vkNumber, 10, {}, nullptr};
        Scene.AddObject(u"My Ball"_s);
        // The letter outside ASCII lets the VUPPER test see both the change of case and that the
        // variable itself stays as it was.
        Locals.Add(u"$s"_s, vkString, 0, u"đa"_s);
        Scene.Apps.Add(u"$n"_s, vkNumber, 5);
        Scene.Apps.Add(u"$t"_s, vkString, 0, u"app text"_s);
        // A number variable that the SETAPPVAR test turns into an object variable; $obj beside it
        // is one from the start.
        Scene.Apps.Add(u"$num"_s, vkNumber, 1);
        Scene.Apps.Add(u"$obj"_s, vkObject);
        Scene.Globals.Add(u"$g"_s, vkNumber, 3);
        // An object variable carries both the reference as a number and the pointer.
        Scene.Globals.Add(u"$go"_s, vkObject, ObjectReference(Ball), {}, Ball);
        Scene.Globals.Add(u"$gs"_s, vkString, 0, u"global"_s);
        // F gives ten times its argument, and its Calls counter shows whether a built-in function
        // evaluated the argument it was given: F(1) adds 10 to the sum and 1 to the count.
        F = &Scene.AddProc(u"F"_s, vkNumber, [](const TProccessInfo& Info, const TToken& Call, TFormulaValue& R) {
            R.Number = CallArgument(Info, Call, 0).NumberOf() * 10;
        });
    }

    TResult Run(const QString& Text) { return Evaluate(Text, &Scene, Ball, &Locals); }
    // RunText and RunNumber drop the kind. An empty text or a 0 from them can also come from a
    // result of another kind, so tests that care about the kind use Run.
    QString RunText(const QString& Text) { return Run(Text).Text; }
    double RunNumber(const QString& Text) { return Run(Text).Number; }

    TFakeScene Scene;
    TFakeVariables Locals;
    TFakeObject* Ball = nullptr;
    TFakeProc* F = nullptr;
};

// The formulas are UTF-16 literals, so Vietnamese letters can stand in them directly. Number and
// Text are both compared in every case; a text result therefore lists 0 and a number result leaves
// Text empty.
struct TCase {
    const char16_t* Formula;
    uint8_t Kind;
    double Number;
    const char16_t* Text = u"";
};

// Day 0 is 30 December 1899. Two days lead to 1 January 1900, and the hundred years after it have
// 36500 days and 24 leap days, which makes 36526.
const double Day2000 = 36526;   // 1 January 2000, a Saturday

// Each function with a few cases, wrong and missing arguments included.
const TCase Cases[] = {
    // numbers
    {u"INT(-2.7)", vkNumber, -2}, {u"INT(2.7)", vkNumber, 2}, {u"INT(\"x\")", vkNumber, 0}, {u"INT()", vkNumber, 0},
    {u"ROUND(2.5)", vkNumber, 2}, {u"ROUND(3.5)", vkNumber, 4}, {u"ROUND(-2.5)", vkNumber, -2},
    {u"ROUND(2.6, 9)", vkNumber, 3},   // further arguments are ignored
    {u"SIN(0)", vkNumber, 0}, {u"COS(0)", vkNumber, 1}, {u"TAN(0)", vkNumber, 0},
    {u"COTAN(0)", vkNumber, 0},       // guarded: sin 0 is exactly 0
    {u"ABS(-3)", vkNumber, 3}, {u"ABS(3)", vkNumber, 3},
    {u"PI()", vkNumber, Pi}, {u"PI(1, 2)", vkNumber, Pi},
    {u"ARCTAN(0)", vkNumber, 0},
    {u"ARCSIN(0.5)", vkNumber, 0.5235987755982989}, {u"ARCSIN(1)", vkNumber, Pi / 2},
    {u"ARCSIN(2)", vkNumber, 0},      // outside the domain
    {u"ARCCOS(0.5)", vkNumber, 1.0471975511965979}, {u"ARCCOS(0)", vkNumber, Pi / 2},
    {u"ARCCOS(0-0.5)", vkNumber, -1.0471975511965979},   // the quotient form: negative
    {u"ARCCOS(2)", vkNumber, 0},
    {u"SQR(3)", vkNumber, 9}, {u"SQRT(16)", vkNumber, 4}, {u"SQRT(0-1)", vkNumber, 0},
    {u"LN(1)", vkNumber, 0}, {u"LN(0)", vkNumber, 0}, {u"LN(0-1)", vkNumber, 0},
    {u"RADIAN(180)", vkNumber, Pi},
    {u"NOT(0)", vkBoolean, 1}, {u"NOT(5)", vkBoolean, 0}, {u"NOT(2>1)", vkBoolean, 0},
    {u"NOT(\"\")", vkNone, 0}, {u"NOT()", vkBoolean, 1},
    {u"IIF(1, 2>1, 7)", vkBoolean, 1}, {u"IIF(0, 1, \"no\")", vkString, 0, u"no"},
    {u"IIF(\"yes\", 1, 2)", vkNumber, 2}, {u"IIF(GETOBJECT(\"Ball\"), 1, 2)", vkNumber, 1},
    {u"IIF(GETOBJECT(\"none\"), 1, 2)", vkNumber, 2}, {u"IIF(1, 2)", vkNone, 0},
    {u"IIF(1, 2, 3, 4)", vkNone, 0},
    {u"RND(1, 1)", vkNumber, 1}, {u"RND(1)", vkNumber, 0}, {u"RND(\"a\", 1)", vkNumber, 0},
    {u"RND(0.6, 1.4)", vkNumber, 1},
    // texts
    {u"LEFT(\"abc\", 0)", vkString, 0, u""}, {u"LEFT(\"abc\", 2)", vkString, 0, u"ab"},
    {u"LEFT(\"abc\", 5)", vkString, 0, u"abc"}, {u"LEFT(\"abc\", \"x\")", vkString, 0, u"abc"},
    {u"LEFT(\"abc\")", vkString, 0, u""}, {u"LEFT(5, 1)", vkString, 0, u""},
    {u"RIGHT(\"abc\", 0)", vkString, 0, u"abc"}, {u"RIGHT(\"abc\", 5)", vkString, 0, u"abc"},
    {u"RIGHT(\"abc\", 2)", vkString, 0, u"bc"}, {u"RIGHT(\"abc\", 0-1)", vkString, 0, u"abc"},
    {u"RIGHT(\"abc\")", vkString, 0, u""},
    {u"LEN(\"abc\")", vkNumber, 3}, {u"LEN(5)", vkNumber, 0}, {u"LEN(\"\")", vkNumber, 0},
    {u"SPACE(3)", vkString, 0, u"   "}, {u"SPACE(0-1)", vkString, 0, u""}, {u"SPACE(\"x\")", vkString, 0, u""},
    {u"REPLICATE(\"ab\", 3)", vkString, 0, u"ababab"}, {u"REPLICATE(\"ab\", 0)", vkString, 0, u""},
    {u"REPLICATE(\"ab\", \"x\")", vkNone, 0}, {u"REPLICATE(\"ab\")", vkNone, 0},
    {u"UPPER(\"abc\")", vkString, 0, u"ABC"}, {u"UPPER(5)", vkString, 0, u""},
    {u"LOWER(\"ÀBC\")", vkString, 0, u"àbc"},
    {u"HEX(255)", vkString, 0, u"000000FF"}, {u"HEX(0-1)", vkString, 0, u"FFFFFFFF"},
    {u"HEX(4294967296)", vkString, 0, u"00000000"}, {u"HEX(\"x\")", vkString, 0, u""},
    {u"BIN(5)", vkString, 0, u"00000101"}, {u"BIN(256)", vkString, 0, u"00000000"},
    {u"BIN(0-1)", vkString, 0, u"11111111"}, {u"BIN(\"x\")", vkString, 0, u""},
    {u"AT(\"banana\", \"an\")", vkNumber, 2}, {u"RAT(\"banana\", \"an\")", vkNumber, 4},
    {u"AT(\"banana\", \"AN\")", vkNumber, 0}, {u"AT(\"\", \"a\")", vkNumber, 0},
    {u"AT(\"abc\", \"\")", vkNumber, 0}, {u"RAT(\"abc\", \"\")", vkNumber, 0},
    {u"RAT(\"abc\", \"x\")", vkNumber, 0}, {u"AT(\"abc\")", vkNone, 0}, {u"RAT(\"a\", \"a\", \"a\")", vkNone, 0},
    {u"SUBSTR(\"abcdef\", 0, 2)", vkString, 0, u"ab"}, {u"SUBSTR(\"abcdef\", 5, 10)", vkString, 0, u"ef"},
    {u"SUBSTR(\"abcdef\", 2, 3)", vkString, 0, u"bcd"}, {u"SUBSTR(\"abcdef\", 7, 1)", vkString, 0, u""},
    {u"SUBSTR(\"abcdef\", 2, 0)", vkString, 0, u""}, {u"SUBSTR(\"abcdef\", 2)", vkNone, 0},
    {u"REPLACE(\"aAa\", \"a\", \"x\")", vkString, 0, u"xAx"},
    {u"REPLACE(\"aAa\", \"a\", \"x\", 1)", vkString, 0, u"xxx"},
    {u"REPLACE(\"aAa\", \"a\", \"x\", 0)", vkString, 0, u"xAx"},
    {u"REPLACE(\"abc\", \"\", \"x\")", vkString, 0, u"abc"},
    {u"REPLACE(\"abc\", \"b\")", vkNone, 0},
    {u"STR(3.14159, 0, 2)", vkString, 0, u"3.14"}, {u"STR(0-2.7)", vkString, 0, u"-2"},
    {u"STR(\"x\", 0, 1)", vkString, 0, u"0.0"}, {u"STR(2.7, 5)", vkString, 0, u"2"},
    {u"STR(0.5, 0, 3)", vkString, 0, u"0.500"}, {u"STR(7, 0, 0)", vkString, 0, u"7"},
    {u"STR(12345678.125, 0, 2)", vkString, 0, u"12345678.10"},   // 9 significant digits
    {u"STR(0-0.001, 0, 2)", vkString, 0, u"0.00"}, {u"STR()", vkString, 0, u"0"},
    {u"STR(0.125, 0, 2)", vkString, 0, u"0.13"}, {u"STR(2.5, 0, 0)", vkString, 0, u"3"},   // halves away from 0
    {u"STR(123456789012, 0, 0)", vkString, 0, u"1.234568E11"},   // past the significant digits
    {u"STR(1234567890123, 0, 2)", vkString, 0, u"1.23E12"},       // decimals cut, exponent kept
    {u"VAL(\"3.5\")", vkNumber, 3.5}, {u"VAL(\"3,5\")", vkNumber, 3.5}, {u"VAL(\"x\")", vkNumber, 0},
    {u"VAL(5)", vkNumber, 0},
    {u"LTRIM(\"  a \")", vkString, 0, u"a "}, {u"RTRIM(\"  a \")", vkString, 0, u"  a"},
    {u"TRIM(\"  a \")", vkString, 0, u"a"}, {u"TRIM(CHR(9)+\"a\"+CHR(10))", vkString, 0, u"a"},
    {u"TRIM(5)", vkString, 0, u""},
    {u"VUPPER(\"đỵ\")", vkString, 0, u"ĐỴ"}, {u"VLOWER(\"ĐỴ\")", vkString, 0, u"đỵ"},
    {u"VUPPER(5)", vkString, 0, u""},
    {u"LEADSTR(7, 3)", vkString, 0, u"007"}, {u"LEADSTR(1234, 2)", vkString, 0, u"1234"},
    {u"LEADSTR(0-5, 4)", vkString, 0, u"00-5"}, {u"LEADSTR(7)", vkString, 0, u""},
    {u"LEADSTR(\"7\", 3)", vkString, 0, u""}, {u"LEADSTR(7, \"3\")", vkString, 0, u""},
    {u"CHR(65)", vkString, 0, u"A"}, {u"CHR(0)", vkString, 0, u""}, {u"CHR(65601)", vkString, 0, u"A"},
    {u"CHR(\"x\")", vkString, 0, u""},
    {u"ORD(\"A\")", vkNumber, 65}, {u"ORD(\"\")", vkNumber, 0}, {u"ORD(5)", vkNumber, 0},
    {u"STRINGS(\"abc\", 3)", vkString, 0, u"c"}, {u"STRINGS(\"abc\", 0.4)", vkString, 0, u""},
    {u"STRINGS(\"abc\", 4)", vkString, 0, u""}, {u"STRINGS(5, 1)", vkString, 0, u""},
    {u"STRINGS(\"abc\")", vkString, 0, u""},
    // dates and colours
    {u"DATESTR(STRDATE(\"5/9/2024\"))", vkString, 0, u"05-09-2024"},
    {u"STRDATE(\"1/1/2000\")", vkDate, Day2000}, {u"STRDATE(\"1/1/2000/7\")", vkDate, Day2000},
    {u"STRDATE(\"31/2/2024\")", vkDate, 0}, {u"STRDATE(\"1/13/2024\")", vkDate, 0},
    {u"STRDATE(\"0/1/2024\")", vkDate, 0}, {u"STRDATE(\"1/2\")", vkDate, 0},
    {u"STRDATE(\"a/1/2024\")", vkDate, 0}, {u"STRDATE(5)", vkDate, 0},
    {u"DATESTR(36526)", vkString, 0, u"01-01-2000"}, {u"DATESTR(36526.75)", vkString, 0, u"01-01-2000"},
    {u"DATESTR(0)", vkString, 0, u"30-12-1899"}, {u"DATESTR(0-1)", vkString, 0, u"29-12-1899"},
    {u"DATESTR(\"x\")", vkString, 0, u""}, {u"DATESTR(1000000000)", vkString, 0, u""},
    {u"DAY(36526)", vkNumber, 1}, {u"MONTH(36526+40)", vkNumber, 2}, {u"YEAR(36526)", vkNumber, 2000},
    {u"DAY(\"x\")", vkNumber, 0}, {u"YEAR(1000000000)", vkNumber, 0},
    {u"DOW(36526)", vkNumber, 7}, {u"DOW(36527)", vkNumber, 1},   // Saturday, Sunday
    {u"DOW(STRDATE(\"1/9/2024\"))", vkNumber, 1}, {u"DOW(2>1)", vkNumber, 0},
    {u"RGB(255, 0, 0)", vkNumber, 255}, {u"RGB(0, 0, 255)", vkNumber, 16711680},
    {u"RGB(256, 0, 0)", vkNumber, 0}, {u"RGB(1, 2, 3)", vkNumber, 1 + 2 * 256 + 3 * 65536},
    {u"RGB(1, 2)", vkNumber, 0},
    {u"HLS(170, 128, 0)", vkNumber, 128 + 128 * 256 + 128 * 65536}, {u"HLS(1, 2)", vkNumber, 0},
    // the later groups' functions that need only the language
    {u"GETOBJECT(5)", vkObject, 0},
    {u"GETOBJECT(\"nosuch\")=GETOBJECT(\"other\")", vkBoolean, 1},
    {u"PTINRECT(10, 10, 0, 0, 10, 20)", vkBoolean, 0}, {u"PTINRECT(0, 0, 0, 0, 10, 20)", vkBoolean, 1},
    {u"PTINRECT(9.6, 0, 0, 0, 10, 20)", vkBoolean, 0}, {u"PTINRECT(0, 0, 0, 0, 10)", vkBoolean, 0},
    {u"PTINRECT(0, 0, 0, \"x\", 10, 20)", vkBoolean, 0},
    {u"PLATFORMNAME()", vkString, 0, u"WINDOWS"},
    {u"STRDELETE(\"Hello\", 0, 2)", vkString, 0, u"llo"}, {u"STRDELETE(\"Hello\", 2, 2)", vkString, 0, u"Hlo"},
    {u"STRDELETE(\"Hello\", 9, 2)", vkString, 0, u"Hello"}, {u"STRDELETE(\"Hello\", 2, 0)", vkString, 0, u"Hello"},
    {u"STRDELETE(\"Hello\", 4, 9)", vkString, 0, u"Hel"}, {u"STRDELETE(\"Hello\", 2)", vkNone, 0},
    {u"STRDELETE(5, 1, 1)", vkString, 0, u""},
    {u"SETCHARINSTRING(\"cat\", 1, \"b\")", vkString, 0, u"bat"},
    {u"SETCHARINSTRING(\"cat\", 4, \"b\")", vkString, 0, u"cat"},
    {u"SETCHARINSTRING(\"cat\", 2, 0)", vkString, 0, u"c t"},
    {u"SETCHARINSTRING(\"cat\", 2, 66)", vkString, 0, u"cBt"},
    {u"SETCHARINSTRING(\"cat\", 2, \"\")", vkString, 0, u"c t"},
    {u"SETCHARINSTRING(\"cat\", 2, 2>1)", vkString, 0, u"cat"},
    {u"SETCHARINSTRING(\"cat\", \"x\", \"b\")", vkString, 0, u"cat"},
    {u"SETCHARINSTRING(\"\", 1, \"b\")", vkString, 0, u""}, {u"SETCHARINSTRING(\"cat\", 1)", vkString, 0, u""},
    {u"HEXTODEC(\"FF\")", vkNumber, 255}, {u"HEXTODEC(\"\")", vkNumber, 0}, {u"HEXTODEC(255)", vkNumber, 0},
    {u"VALUEOF(\"Score = 7,5\"+CHR(13)+CHR(10)+\"Name=An\", \"score\")", vkNumber, 7.5},
    {u"VALUEOF(\"a=1\"+CHR(10)+\"b = 2\", \"B\")", vkNumber, 2},
    {u"VALUEOF(\"a=x\", \"a\")", vkNumber, 0}, {u"VALUEOF(\"a=1\", \" a\")", vkNumber, 0},
    {u"VALUEOF(\"a=1\", \"c\")", vkNumber, 0}, {u"VALUEOF(\"a=1\")", vkNumber, 0},
    {u"ISSAMEEXPRESS(\"3+2=5\", \"2+3=5\")", vkNumber, 1},
    {u"ISSAMEEXPRESS(\"2*3*4=24\", \"4*2*3=24\")", vkNumber, 1},
    {u"ISSAMEEXPRESS(\"(3)+2=5\", \"2+3=5\")", vkNumber, 1},
    {u"ISSAMEEXPRESS(\"3 + 2 = 5\", \"2+3=5\")", vkNumber, 1},
    {u"ISSAMEEXPRESS(\"3+2=6\", \"2+3=5\")", vkNumber, 0},
    {u"ISSAMEEXPRESS(\"5-2=3\", \"2-5=3\")", vkNumber, 0},
    {u"ISSAMEEXPRESS(\"5-2=3\", \"x;5-2=3\")", vkNumber, 1},
    {u"ISSAMEEXPRESS(\"3+2=5\", \"x;2+3=5\")", vkNumber, 0},   // only the first item is reordered
    {u"ISSAMEEXPRESS(\"3+2-1=4\", \"2+3-1=4\")", vkNumber, 0},
    {u"ISSAMEEXPRESS(\"\", \"\")", vkNumber, 0}, {u"ISSAMEEXPRESS(\"1\")", vkNumber, 0},
    {u"ANGLEOFLINE(0, 0, 10, 0)", vkNumber, 90}, {u"ANGLEOFLINE(0, 0, 0, 10)", vkNumber, 180},
    {u"ANGLEOFLINE(0, 0, 10)", vkNumber, 0},
    {u"LINELENGTH(0, 0, 3, 4)", vkNumber, 5}, {u"LINELENGTH(0, 0, \"x\", 4)", vkNumber, 0},
    {u"ENDLINEPOINTOFANGLE(90, 10, 10, 0, 0, 100, 100)", vkString, 0, u"X=100\r\nY=10"},
    {u"ENDLINEPOINTOFANGLE(180, 10, 10, 1, 1)", vkString, 0, u"X=10\r\nY=400"},   // the view
    {u"ENDLINEPOINTOFANGLE(180, 10)", vkString, 0, u""},
    {u"DIBTEXTWIDTH(\"a\")", vkNumber, 0}, {u"DIBFROMJPGLIB(\"a\")", vkObject, 0},
};

// Some results that are easy to misread: ROUND takes halves to the even neighbour (2.5 gives 2,
// 3.5 gives 4), while STR takes them away from 0. HEX keeps the low 32 bits, BIN the low 8 and CHR
// the low 16, so CHR(65601), which is 65536 + 65, is "A". RGB puts red in the lowest byte, so
// RGB(0, 0, 255) is 255 * 65536 = 16711680. Places in texts count from 1. ANGLEOFLINE gives 90 for
// a line to the right and 180 for one towards larger y.
TEST_F(FormulaFunctions, CaseTable)
{
    // The whole table runs on one fixture. That works because no case changes a variable or an
    // object; a case that did would make the results depend on the order of the rows.
    for (const TCase& c : Cases) {
        const QString text = QString::fromUtf16(c.Formula);
        // Adds the formula to the message of a failure in this round of the loop; without it a
        // failure would show only the differing values.
        SCOPED_TRACE(text.toStdString());
        const TResult r = Run(text);
        // The kind is checked apart from the value because it can be the only difference:
        // AT("abc") and AT("abc", "") both give 0 with no text, but the first is vkNone and the
        // second a number.
        EXPECT_EQ(r.Kind, c.Kind);
        // Allows the last few bits to differ, as results such as ARCCOS(0) need not be rounded
        // exactly like Pi / 2.
        EXPECT_DOUBLE_EQ(r.Number, c.Number);
        EXPECT_EQ(r.Text, QString::fromUtf16(c.Text));
    }
}

TEST_F(FormulaFunctions, Dates)
{
    EXPECT_EQ(DateToDays(QDate(2000, 1, 1)), Day2000);
    // A year of two digits is not moved into a century: 26 is the year 26, not 2026.
    EXPECT_EQ(RunNumber(u"STRDATE(\"1/1/26\")"_s), DateToDays(QDate(26, 1, 1)));   // as written
    QDate d;
    // The lowest day accepted. 1 January of year 1 lies 730119 days before 1 January 2000, and
    // 36526 - 730119 = -693593. One day less is refused below.
    EXPECT_TRUE(DaysToDate(-693593, d));
    EXPECT_EQ(d, QDate(1, 1, 1));
    EXPECT_FALSE(DaysToDate(-693594, d));
    // The part after the point is the time of day and must be dropped before the upper limit is
    // tested, or the last day would be accepted only at midnight.
    EXPECT_TRUE(DaysToDate(2958465.9, d));
    EXPECT_EQ(d, QDate(9999, 12, 31));
    // NaN compares false with everything, so a check that only asks "too low or too high" would
    // let it pass.
    EXPECT_FALSE(DaysToDate(std::nan(""), d));

    // The clock functions: only within the moments around the call.
    const double before = CurrentDateTimeDays();
    // The clock is read before and after both calls, so the limits hold however slowly the test
    // runs.
    const TResult now = Run(u"NOW()"_s);
    const TResult today = Run(u"TODAY()"_s);
    const double after = CurrentDateTimeDays();
    EXPECT_EQ(now.Kind, vkDate);
    EXPECT_GE(now.Number, before);
    EXPECT_LE(now.Number, after);
    EXPECT_EQ(today.Kind, vkDate);
    EXPECT_EQ(today.Number, std::trunc(today.Number));
    // TODAY has no time of day and can lie below the earlier reading, so that reading is cut to
    // its day. The upper limit needs no cut and holds even if midnight passes between the calls.
    EXPECT_GE(today.Number, std::trunc(before));
    EXPECT_LE(today.Number, after);
}

TEST_F(FormulaFunctions, Colours)
{
    // The expected value comes from HLSToColor itself, so this checks how the arguments are handed
    // over, not the colour arithmetic.
    EXPECT_EQ(RunNumber(u"HLS(0, 128, 255)"_s), double(HLSToColor(0, 128, 255)));
    // The fraction is gone before the arithmetic: 85.4 counts as 85.
    EXPECT_EQ(RunNumber(u"HLS(85.4, 100, 200)"_s), double(HLSToColor(85, 100, 200)));
    // Absurd inputs are held at +-65535 before the colour arithmetic, so nothing overflows.
    const double held = double(HLSToColor(65535, -65535, 65535));
    // 100000 is held at 65535 and -100000 at -65535, which are the arguments used for the expected
    // value.
    EXPECT_EQ(RunNumber(u"HLS(100000, 0-100000, 99999999999999999999)"_s), held);
    EXPECT_EQ(RunNumber(u"HLS(65535.4, 0-65535, 65535)"_s), held);
    EXPECT_LE(held, double(0xFFFFFF));
    // With saturation 0 the hue does not matter and only the light counts. Held at its upper limit
    // it gives white, and at its lower limit, in the next check, black.
    EXPECT_EQ(RunNumber(u"HLS(170, 99999999999999999999, 0)"_s), double(0xFFFFFF));   // grey at full light
    EXPECT_EQ(RunNumber(u"HLS(170, 0-99999999999999999999, 0)"_s), 0);
    EXPECT_EQ(ByteToBinText(5), u"00000101"_s);
    // 0x1FF has nine bits set; only the low eight are written.
    EXPECT_EQ(ByteToBinText(0x1FF), u"11111111"_s);
    // Negative numbers are written in two's complement, with eight digits at all times.
    EXPECT_EQ(IntToHexText(-1), u"FFFFFFFF"_s);
    EXPECT_EQ(IntToHexText(0xAB), u"000000AB"_s);
}

// F->Calls is never set back, so each expected count is a running total: 2 after IIF, still 2
// after the functions that evaluate nothing, 3 after ABS and 4 at the end. A new call to F in the
// middle shifts the counts after it.
TEST_F(FormulaFunctions, ArgumentsEvaluatedAsStated)
{
    // IIF runs both branches; the functions that take no arguments run none.
    EXPECT_EQ(RunNumber(u"IIF(1, F(1), F(2))"_s), 10);
    // The result 10 comes from F(1) alone, yet F(2) ran too. A formula cannot use IIF to keep a
    // branch with side effects from running.
    EXPECT_EQ(F->Calls, 2);
    // The last two have too few arguments, which is found before any of them is evaluated.
    for (const char16_t* text : {u"PI(F(1))", u"DIBTEXTWIDTH(F(1))", u"DIBFROMJPGLIB(F(1))", u"TODAY(F(1))",
                                 u"IIF(F(1), F(1))", u"LEFT(F(1))"})
        Run(QString::fromUtf16(text));
    EXPECT_EQ(F->Calls, 2);
    // A fold evaluates every argument, though only the first counts.
    EXPECT_EQ(RunNumber(u"ABS(0-3, F(1))"_s), 3);
    EXPECT_EQ(F->Calls, 3);
    // Functions that need a kind stop at the first argument of another kind.
    EXPECT_EQ(RunText(u"STRDELETE(5, F(1), F(2))"_s), QString());
    // STRDELETE needs a text first; the 5 ends the call, so neither F(1) nor F(2) runs.
    EXPECT_EQ(F->Calls, 3);
    EXPECT_EQ(RunText(u"STRINGS(5, F(1))"_s), QString());
    EXPECT_EQ(F->Calls, 3);
    // F(1) - 8 is 10 - 8 = 2, and the second character of "abc" is b.
    EXPECT_EQ(RunText(u"STRINGS(\"abc\", F(1) - 8)"_s), u"b"_s);
    EXPECT_EQ(F->Calls, 4);
    // VUPPER works on a copy.
    EXPECT_EQ(RunText(u"VUPPER($s)"_s), u"ĐA"_s);
    EXPECT_EQ(Locals.Get(u"$s")->StValue, u"đa"_s);
}

// The tests follow one list of variables at a time and build on each other: $n is 5 until
// SETAPPVAR makes it 7, and the later check that a boolean changes nothing expects that 7.
TEST_F(FormulaFunctions, ObjectsAndVariables)
{
    // The object is called "Ball"; its name is found in either case, as are variable names further
    // down.
    TResult r = Run(u"GETOBJECT(\"ball\")"_s);
    EXPECT_EQ(r.Kind, vkObject);
    EXPECT_EQ(r.Object, Ball);
    EXPECT_EQ(r.Number, ObjectReference(Ball));
    EXPECT_NE(Run(u"GETOBJECT(\"My Ball\")"_s).Object, nullptr);

    // Application variables.
    EXPECT_EQ(RunNumber(u"APPVAREXISTS(\"n\")"_s), 1);   // "$" put in front
    EXPECT_EQ(RunNumber(u"APPVAREXISTS(\"$N\")"_s), 1);
    EXPECT_EQ(RunNumber(u"APPVAREXISTS(\"$nope\")"_s), 0);
    EXPECT_EQ(RunNumber(u"APPVAREXISTS(5)"_s), 0);
    EXPECT_EQ(RunNumber(u"GETAPPVARINT(\"$n\")"_s), 5);
    // A variable of the wrong kind counts as 0 rather than being read as a number.
    EXPECT_EQ(RunNumber(u"GETAPPVARINT(\"$t\")"_s), 0);
    EXPECT_EQ(RunText(u"GETAPPVARSTR(\"$t\")"_s), u"app text"_s);
    EXPECT_EQ(RunText(u"GETAPPVARSTR(\"$x\")"_s), u"$x"_s);   // the name back
    // $n exists but holds a number, and the answer is the same as for a missing variable. Getting
    // the name back therefore does not prove that the variable is absent.
    EXPECT_EQ(RunText(u"GETAPPVARSTR(\"$n\")"_s), u"$n"_s);
    EXPECT_EQ(RunText(u"GETAPPVARSTR(5)"_s), QString());

    // Setting never creates a variable: the result is 0 and the list stays as it was.
    EXPECT_EQ(RunNumber(u"SETAPPVAR(\"$missing\", 5)"_s), 0);
    EXPECT_EQ(Scene.Apps.Get(u"$missing"), nullptr);
    // The result 1 says only that the variable was found, not that the value was stored.
    EXPECT_EQ(RunNumber(u"SETAPPVAR(\"$t\", 5)"_s), 1);            // kind does not fit: unchanged
    EXPECT_EQ(Scene.Apps.Get(u"$t")->StValue, u"app text"_s);
    EXPECT_EQ(RunNumber(u"SETAPPVAR(\"$t\", \"new\")"_s), 1);
    EXPECT_EQ(Scene.Apps.Get(u"$t")->StValue, u"new"_s);
    // The left side of "+" runs first, so the right side already reads the new value: 1 + 7 = 8.
    EXPECT_EQ(RunNumber(u"SETAPPVAR(\"$n\", 7)+GETAPPVARINT(\"$n\")"_s), 8);
    EXPECT_EQ(RunNumber(u"SETAPPVAR(\"$n\", 2>1)"_s), 1);            // a boolean is stored nowhere
    EXPECT_EQ(Scene.Apps.Get(u"$n")->Value, 7);
    // An object is the exception to the rule that the kind must fit: it turns a number variable
    // into an object variable.
    EXPECT_EQ(RunNumber(u"SETAPPVAR(\"$num\", GETOBJECT(\"Ball\"))"_s), 1);
    EXPECT_EQ(Scene.Apps.Get(u"$num")->VarType, vkObject);          // became an Object variable
    EXPECT_EQ(Scene.Apps.Get(u"$num")->ObjValue, Ball);
    EXPECT_EQ(RunNumber(u"SETAPPVAR(\"$obj\", GETOBJECT(\"Ball\"))"_s), 1);
    EXPECT_EQ(Scene.Apps.Get(u"$obj")->ObjValue, Ball);
    EXPECT_EQ(RunNumber(u"SETAPPVAR(\"$n\")"_s), 0);

    // Scene variables.
    EXPECT_EQ(RunNumber(u"GLOBALVAREXISTS(\"g\")"_s), 1);
    // $n is an application variable, and the scene's list does not see it.
    EXPECT_EQ(RunNumber(u"GLOBALVAREXISTS(\"$n\")"_s), 0);
    EXPECT_EQ(RunNumber(u"GETGLOBALVARINT(\"$g\")"_s), 3);
    // Despite the INT in its name the function hands back an object when the variable holds one,
    // with its kind; a text variable gives the number 0 instead.
    r = Run(u"GETGLOBALVARINT(\"$go\")"_s);
    EXPECT_EQ(r.Kind, vkObject);
    EXPECT_EQ(r.Object, Ball);
    r = Run(u"GETGLOBALVARINT(\"$gs\")"_s);
    EXPECT_EQ(r.Kind, vkNumber);
    EXPECT_EQ(r.Number, 0);
    EXPECT_EQ(RunText(u"GETGLOBALVARSTR(\"$gs\")"_s), u"global"_s);
    EXPECT_EQ(RunText(u"GETGLOBALVARSTR(\"nosuch\")"_s), u"nosuch"_s);
    EXPECT_EQ(RunNumber(u"SETGLOBALVAR(\"$nosuch\", 1)"_s), 0);
    EXPECT_EQ(Scene.Globals.Get(u"$nosuch"), nullptr);
    EXPECT_EQ(RunNumber(u"SETGLOBALVAR(\"$g\", 9)"_s), 1);
    EXPECT_EQ(Scene.Globals.Get(u"$g")->Value, 9);
    EXPECT_EQ(RunNumber(u"SETGLOBALVAR(\"$gs\", \"x\")"_s), 1);
    EXPECT_EQ(Scene.Globals.Get(u"$gs")->StValue, u"x"_s);

    // Without a scene there are no such lists and no objects.
    EXPECT_EQ(Evaluate(u"GLOBALVAREXISTS(\"g\")+APPVAREXISTS(\"n\")"_s).Number, 0);
    EXPECT_EQ(Evaluate(u"GETOBJECT(\"Ball\")"_s).Object, nullptr);
}

// The draws cannot be predicted, so the checks ask only for what must hold for every draw: limits,
// distinct values, width and length. Exact results are expected only where the arguments leave a
// single possible set.
TEST_F(FormulaFunctions, RandomNumbers)
{
    for (int i = 0; i < 200; ++i) {
        const TResult r = Run(u"RND(1, 3)"_s);
        ASSERT_EQ(r.Kind, vkNumber);
        ASSERT_GE(r.Number, 1);
        ASSERT_LE(r.Number, 3);
        // The bounds may come in either order.
        const double back = RunNumber(u"RND(3, 1)"_s);
        ASSERT_GE(back, 1);
        ASSERT_LE(back, 3);
    }
    std::set<double> seen;
    // With even draws the chance that one of the three values is missing after 400 of them is far
    // below one in a billion, so the test does not fail by bad luck.
    for (int i = 0; i < 400; ++i) seen.insert(RunNumber(u"RND(1, 3)"_s));
    EXPECT_EQ(seen, (std::set<double>{1, 2, 3}));

    // RNDNUMBERS: distinct values, padded to the width of the high bound, each followed by ",".
    auto values = [&](const QString& Formula, qsizetype Width) {
        const QString text = RunText(Formula);
        EXPECT_TRUE(text.isEmpty() || text.endsWith(u','));
        QStringList parts = text.split(u',');
        // The text ends with ",", so the split leaves an empty part at the end. An empty text
        // splits into one empty part as well, and removing it gives an empty list.
        parts.removeLast();
        std::vector<int> numbers;
        for (const QString& p : parts) {
            // Padding follows the high bound: up to 12 each value has two characters, such as
            // "03".
            EXPECT_EQ(p.size(), Width) << p.toStdString();
            numbers.push_back(p.toInt());
        }
        // Sorting takes the random order out of the comparison and puts equal values side by side,
        // which the search for duplicates below relies on.
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    };
    EXPECT_EQ(values(u"RNDNUMBERS(1, 5, 5)"_s, 1), (std::vector<int>{1, 2, 3, 4, 5}));
    const std::vector<int> three = values(u"RNDNUMBERS(1, 12, 3)"_s, 2);
    ASSERT_EQ(three.size(), 3u);
    // Finds only neighbours that are equal; that is enough because the list is sorted.
    EXPECT_TRUE(std::adjacent_find(three.begin(), three.end()) == three.end());
    EXPECT_GE(three.front(), 1);
    EXPECT_LE(three.back(), 12);
    // More values than the range holds: the range is used up, then the list ends.
    EXPECT_EQ(values(u"RNDNUMBERS(1, 3, 10)"_s, 1), (std::vector<int>{1, 2, 3}));
    // The fourth argument is a value to leave out. Three values are asked for, but without 2 only
    // 1 and 3 remain.
    EXPECT_EQ(values(u"RNDNUMBERS(1, 3, 3, 2)"_s, 1), (std::vector<int>{1, 3}));
    EXPECT_EQ(RunText(u"RNDNUMBERS(5, 5, 2)"_s), u"5,"_s);
    // The only value in the range is the one left out, so nothing remains and the text is empty.
    EXPECT_EQ(RunText(u"RNDNUMBERS(5, 5, 2, 5)"_s), QString());
    const std::vector<int> all = values(u"RNDNUMBERS(1, 1000, 1000)"_s, 4);
    // Must stop the test on failure, as the loop below reads 1000 entries by index.
    ASSERT_EQ(all.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(all[size_t(i)], i + 1);
    EXPECT_EQ(RunText(u"RNDNUMBERS(1, 5, 0)"_s), QString());
    EXPECT_EQ(RunText(u"RNDNUMBERS(1, 5)"_s), QString());
    EXPECT_EQ(RunText(u"RNDNUMBERS(1, \"x\", 2)"_s), QString());
    // A wrong number of arguments still gives a text, not vkNone.
    EXPECT_EQ(Run(u"RNDNUMBERS(1, 2)"_s).Kind, vkString);
    // A huge request stops at the longest text instead of running for ever.
    EXPECT_LE(RunText(u"RNDNUMBERS(1, 1000000000000, 1000000000000)"_s).size(), MaxFormulaTextLength);
}

TEST_F(FormulaFunctions, ShuffleStr)
{
    // Five different letters have 120 arrangements. A plain shuffle would return the input about
    // once in 120 draws, so 200 rounds have a good chance of exposing one.
    for (int i = 0; i < 200; ++i) {
        const QString r = RunText(u"SHUFFLESTR(\"abcde\")"_s);
        ASSERT_NE(r, u"abcde"_s);
        // A sorted copy shows that no letter was lost, added or doubled.
        QString sorted = r;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, u"abcde"_s);
    }
    // Two letters have only one other arrangement, so the result is certain.
    EXPECT_EQ(RunText(u"SHUFFLESTR(\"ab\")"_s), u"ba"_s);
    EXPECT_EQ(RunText(u"SHUFFLESTR(\"aab\")"_s).count(u'a'), 2);
    // No other arrangement, or too long: the text itself, at once.
    EXPECT_EQ(RunText(u"SHUFFLESTR(\"aaaa\")"_s), u"aaaa"_s);
    EXPECT_EQ(RunText(u"SHUFFLESTR(\"a\")"_s), u"a"_s);
    EXPECT_EQ(RunText(u"SHUFFLESTR(\"\")"_s), QString());
    EXPECT_EQ(RunText(u"SHUFFLESTR(5)"_s), QString());
    // 300 characters are too many and come back unchanged; the 255 in the last check are still
    // shuffled.
    const QString longText = u"ab"_s.repeated(150);
    EXPECT_EQ(RunText(u"SHUFFLESTR(REPLICATE(\"ab\", 150))"_s), longText);
    EXPECT_NE(RunText(u"SHUFFLESTR(LEFT(REPLICATE(\"ab\", 150), 255))"_s), longText.left(255));
}

// The requests are far beyond what memory could hold, so these calls can finish only if the length
// is limited before or while the text is built.
TEST_F(FormulaFunctions, BigTextsAreHeld)
{
    EXPECT_EQ(RunText(u"SPACE(1000000000000000)"_s).size(), MaxFormulaTextLength);
    // Only an upper limit is asked for, as whole copies of three letters need not add up to the
    // limit exactly.
    EXPECT_LE(RunText(u"REPLICATE(\"abc\", 1000000000000000)"_s).size(), MaxFormulaTextLength);
    EXPECT_EQ(RunText(u"LEADSTR(1, 1000000000000000)"_s).size(), MaxFormulaTextLength);
    // REPLACE and "+" build texts of their own: cut at the limit, never made whole first.
    const QString replaced = RunText(u"REPLACE(SPACE(999999), \" \", SPACE(99999))"_s);
    // Made whole, the text would have 999999 * 99999 characters, about a hundred thousand million.
    EXPECT_EQ(replaced.size(), MaxFormulaTextLength);
    EXPECT_EQ(replaced.count(u' '), MaxFormulaTextLength);
    const QString joined = RunText(u"SPACE(1000000) + \"ab\" + SPACE(1000000) + \"cd\""_s);
    // The four parts together have 2000004 characters. The cut takes the end, so the "ab" after
    // the first million spaces is still in its place.
    EXPECT_EQ(joined.size(), MaxFormulaTextLength);
    EXPECT_EQ(joined.mid(1000000, 2), u"ab"_s);
    // Below the limit both are as before.
    EXPECT_EQ(RunText(u"REPLACE(\"a-b-c\", \"-\", \"+=\")"_s), u"a+=b+=c"_s);
    // The last argument 1 makes the search ignore case, so both X and x go, and an empty
    // replacement simply removes them.
    EXPECT_EQ(RunText(u"REPLACE(\"aXbxc\", \"x\", \"\", 1)"_s), u"abc"_s);
    EXPECT_EQ(RunText(u"REPLACE(\"abc\", \"\", \"z\")"_s), u"abc"_s);
    EXPECT_EQ(RunText(u"\"ab\" + \"cd\""_s), u"abcd"_s);
}

// ---- the function table ----

struct TDefaultCase {
    // The part before "(" also serves as the function's name when the test looks up its number, so
    // each formula must begin with the function under test.
    const char16_t* Formula;
    uint8_t Kind;
    double Number;
};

// A function whose module has not installed it gives its default without evaluating its
// arguments (each case takes its function out of the table for the call).
const TDefaultCase Defaults[] = {
    {u"SEEK(F(1), \"k\")", vkNumber, 0},
    {u"GETMEMOTEXT(F(1), \"Notes\")", vkString, 0},
    {u"COLLIDED(F(1), F(2))", vkNumber, 0},
    {u"GETFOCUS()", vkObject, 0},
    {u"SCALEDIB(F(1), 1, 1)", vkObject, 0},
    {u"ITEMS(F(1), 0)", vkString, 0},
    {u"ADDCURSOR(F(1), 2, 3, 4, 5)", vkNumber, -1},
    {u"ARRAY(F(1), 0)", vkNumber, 0},
    {u"FILEEXISTS(F(1))", vkNumber, -1},
    {u"FILEFINDNEXT(F(1))", vkNumber, -1},
    {u"FILEREADLN(F(1))", vkString, 0},
    {u"GETTABLEDATA(F(1), 1, 1)", vkNumber, 0},
    {u"GETOBJECTOF(F(1), 1)", vkObject, 0},
    {u"SETANIMATEVALUE(F(1), \"a\", \"Loop\", 1)", vkNumber, -1},
    {u"GETANIMATEVALUE(F(1), \"a\", \"Loop\")", vkNumber, -1},
    {u"QUERYSTRING(F(1))", vkString, 0},
    {u"CANADDTEXT(F(1), \"x\")", vkNumber, 0},
};

// For each case the function is taken out of the table, called and put back. The arguments call F,
// so a count of 0 at the end proves that none of them was evaluated in any case.
TEST_F(FormulaFunctions, LaterGroupsGiveTheirDefaults)
{
    for (const TDefaultCase& c : Defaults) {
        const QString formula = QString::fromUtf16(c.Formula);
        SCOPED_TRACE(formula.toStdString());
        const QString name = formula.left(formula.indexOf(u'('));
        // Function numbers start at 1, one above the index in the list of names, which leaves 0
        // free to mean "not found".
        int number = 0;
        for (size_t i = 0; i < FormulaFunctionNames.size(); ++i)
            if (name == QLatin1String(FormulaFunctionNames[i].data(), qsizetype(FormulaFunctionNames[i].size())))
                number = int(i) + 1;
        // Without a number the function could not be taken out, and the case would test whatever
        // is installed.
        ASSERT_GT(number, 0);
        const TFormulaFunction installed = FormulaFunction(number);
        RegisterFormulaFunction(number, nullptr);
        const TResult r = Run(formula);
        // Put back before the results are checked: the table belongs to the whole program, and a
        // function left out would change the tests that run later.
        RegisterFormulaFunction(number, installed);
        EXPECT_EQ(r.Kind, c.Kind);
        EXPECT_EQ(r.Number, c.Number);
        EXPECT_EQ(r.Object, nullptr);
    }
    EXPECT_EQ(F->Calls, 0);
}

TEST_F(FormulaFunctions, EveryNameDispatches)
{
    // Every built-in name, with no arguments and with many, gives a value of a known kind and
    // no uninstalled function evaluates anything.
    for (size_t i = 0; i < FormulaFunctionNames.size(); ++i) {
        const QString name = QString::fromLatin1(FormulaFunctionNames[i].data(), qsizetype(FormulaFunctionNames[i].size()));
        SCOPED_TRACE(name.toStdString());
        // The long list mixes numbers and a text and has more arguments than many functions take,
        // so wrong counts and wrong kinds are both met.
        for (const QString& args : {u"()"_s, u"(1, \"a\", 2, 3, 4, 5, 6, 7, 8, 9)"_s}) {
            const TResult r = Run(name + args);
            // vkObject is the highest kind, so anything above it is no kind at all.
            EXPECT_LE(r.Kind, vkObject);
            const int number = int(i) + 1;
            // Which functions are installed depends on the modules in the test program. Those that
            // are get only the check of the kind; the others must give exactly their default.
            if (number <= FormulaBuiltinCount && !FormulaFunction(number)) {
                double v = 0;
                EXPECT_EQ(r.Kind, FormulaDefaultResult(number, v));
                EXPECT_EQ(r.Number, v);
            }
        }
    }
}

TEST_F(FormulaFunctions, LaterModulesInstallTheirs)
{
    // 52 is the number of COLLIDED, as the calls below show. What was installed is kept so that it
    // can be put back.
    const TFormulaFunction before = FormulaFunction(52);
    RegisterFormulaFunction(52, [](const TFormulaCall& Call, double& Value, QString&, TObject*&) -> uint8_t {
        // A module's function reaches the concrete scene through the context.
        const bool scene = Call.Scene() && dynamic_cast<TFakeScene*>(Call.Scene()->SceneObject());
        // Three facts go into one number: the count of arguments, the second argument (Arg counts
        // from 0) and whether the scene was reached. For COLLIDED(Ball, 5) that is 2 + 5 + 100 =
        // 107.
        Value = Call.Count() + Call.Arg(1).Number + (scene ? 100 : 0);
        return vkNumber;
    });
    EXPECT_EQ(RunNumber(u"COLLIDED(Ball, 5)"_s), 107);
    RegisterFormulaFunction(52, before);
    // With the earlier entry back the answer is no longer 107, which shows that the replacement is
    // gone.
    EXPECT_EQ(RunNumber(u"COLLIDED(Ball, 5)"_s), 0);
    RegisterFormulaFunction(0, before);       // outside the table: ignored
    RegisterFormulaFunction(159, before);
    EXPECT_EQ(FormulaFunction(159), nullptr);
    double v = 0;
    // A number outside the table has no default of its own and gives vkNone.
    EXPECT_EQ(FormulaDefaultResult(159, v), vkNone);
}

} // namespace
