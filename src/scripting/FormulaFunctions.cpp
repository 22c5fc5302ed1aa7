// Built-in formula functions: the dispatch table with every function's default result, argument
// access, and the functions on numbers, texts, dates and colours.
#include "scripting/FormulaFunctions.h"

#include "core/GeneralTypes.h"
#include "core/VietCodes.h"
#include "scene/Types.h"
#include "scripting/FormulaRandom.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <cmath>
#include <limits>
#include <mutex>

namespace pimoli {

using namespace builtin;

// ---------------------------------------------------------------------------------------------
// The table

namespace {

// Kind of each function's default result (index = number - 1), with the number 0 or, for the few
// listed in DefaultMinusOne, -1.
constexpr std::array<uint8_t, FormulaBuiltinCount> DefaultKinds = {
    // 1 INT .. 15 RADIAN
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    // 16 LEFT .. 30 STR
    3, 3, 0, 2, 3, 3, 3, 3, 3, 3, 2, 2, 3, 3, 3,
    // 31 VAL .. 45 HLS
    2, 3, 3, 3, 3, 3, 4, 3, 4, 2, 2, 2, 2, 2, 2,
    // 46 NOT .. 60 ITEMS
    0, 2, 2, 2, 3, 2, 2, 3, 6, 6, 2, 2, 6, 6, 3,
    // 61 ITEMDATA .. 75 NEWINTARRAY
    2, 2, 3, 2, 3, 3, 6, 6, 2, 2, 2, 2, 2, 2, 2,
    // 76 ARRAY .. 90 FILECLOSE
    2, 2, 2, 2, 2, 2, 5, 6, 2, 3, 2, 2, 2, 2, 2,
    // 91 FILEPOSITION .. 105 FILEFINDINFO
    2, 2, 3, 3, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 3,
    // 106 GETTABLEDATA .. 120 TABLEDATANEWROW
    2, 2, 2, 6, 3, 2, 2, 3, 2, 6, 2, 2, 6, 2, 2,
    // 121 TABLEDATAINSERTROW .. 135 STRDELETE
    2, 2, 2, 3, 2, 2, 3, 2, 2, 2, 3, 2, 2, 2, 3,
    // 136 ALPHAAT .. 150 CREATENEWODFFROM
    2, 2, 2, 2, 2, 4, 2, 3, 2, 2, 2, 2, 3, 2, 2,
    // 151 SCENEEXISTS .. 158 FUNC2
    2, 2, 2, 2, 2, 2, 0, 0,
};

// These functions report -1 when they have no result, where the others report 0.
// FormulaDefaultResult uses the list to set the number, while the kind still comes from
// DefaultKinds.
bool DefaultMinusOne(int Number)
{
    switch (Number) {
    case 71:  // ADDCURSOR with too few arguments
    case 72:  // REPLACECURSOR
    case 98:  // FILEEXISTS
    case 103: // FILEFINDNEXT
    case 152: // SETANIMATEVALUE
    case 153: // GETANIMATEVALUE
        return true;
    default:
        return false;
    }
}

// Slot 0 unused. Filled once, on first use; later modules add theirs at program start.
std::array<TFormulaFunction, FormulaBuiltinCount + 1> GFunctions{};
// Guards the first fill of GFunctions, so that threads asking for a function at the same moment
// wait until the table is complete.
std::once_flag GInstalled;

// Writes one slot without any installation check. A number outside 1..FormulaBuiltinCount is
// ignored, which keeps slot 0 empty and the array index in range.
void StoreFunction(int Number, TFormulaFunction Function)
{
    if (Number >= 1 && Number <= FormulaBuiltinCount) GFunctions[size_t(Number)] = Function;
}

void EnsureInstalled()
{
    std::call_once(GInstalled, [] {
        // The installers get StoreFunction and not RegisterFormulaFunction: that one calls
        // EnsureInstalled, which would enter call_once again on the same flag while it is still
        // running.
        InstallBasicFormulaFunctions(&StoreFunction);
        InstallOtherFormulaFunctions(&StoreFunction);
    });
}

} // namespace

// Puts a function into the table, replacing whatever holds that number. The store itself takes no
// lock, so registration has to be over before another thread looks functions up.
void RegisterFormulaFunction(int Number, TFormulaFunction Function)
{
    // The built-in set goes in first. If it were filled later, it would overwrite a function
    // registered here under the same number.
    EnsureInstalled();
    StoreFunction(Number, Function);
}

// Gives null both for a number outside the table and for an empty slot. RunFormulaFunction takes
// null as the sign to fall back on the default result.
TFormulaFunction FormulaFunction(int Number)
{
    EnsureInstalled();
    return Number >= 1 && Number <= FormulaBuiltinCount ? GFunctions[size_t(Number)] : nullptr;
}

// Sets Value in every case and returns the kind. Number 98 gives -1, number 99 gives 0, and a
// number outside the table gives 0 with vkNone.
uint8_t FormulaDefaultResult(int Number, double& Value)
{
    Value = 0;
    if (Number < 1 || Number > FormulaBuiltinCount) return vkNone;
    if (DefaultMinusOne(Number)) Value = -1;
    return DefaultKinds[size_t(Number - 1)];
}

// Runs the installed function or hands out the default. Many functions leave early with just their
// kind and do not write Value, St or Obj, so in those cases the caller gets back what it passed
// in.
uint8_t RunFormulaFunction(const TFormulaCall& Call, double& Value, QString& St, TObject*& Obj)
{
    // A function nobody has installed yet gives its default without evaluating its arguments.
    if (TFormulaFunction f = FormulaFunction(Call.Function())) return f(Call, Value, St, Obj);
    return FormulaDefaultResult(Call.Function(), Value);
}

// ---------------------------------------------------------------------------------------------
// Arguments

int TFormulaCall::Count() const { return FToken.ttkChildExpr ? FToken.ttkChildExpr->Count() : 0; }

// Evaluates one argument, counted from 0. Each call runs the expression again, with any effects it
// has, so functions fetch an argument once and keep the value. Without an argument list or item,
// the result is a default TFormulaValue.
TFormulaValue TFormulaCall::Arg(int Index) const
{
    TFormulaValue v;
    if (const TToken* t = FToken.ttkChildExpr ? FToken.ttkChildExpr->GetItems(Index) : nullptr)
        v.Kind = t->GetValue(FInfo, v.Number, v.Text, v.Object);
    return v;
}

// Evaluates the argument list as one expression, which is how the functions of a single argument
// read it. With no list at all the kind is vkNumber, so numeric functions go on instead of
// failing.
TFormulaValue TFormulaCall::Fold() const
{
    TFormulaValue v;
    if (FToken.ttkChildExpr) v.Kind = FToken.ttkChildExpr->GetValue(FInfo, v.Number, v.Text, v.Object);
    else v.Kind = vkNumber;
    return v;
}

// ---------------------------------------------------------------------------------------------
// Conversions

int64_t FormulaRoundInt64(double Value)
{
    // Not-a-number has to be caught here: it fails both range tests below, and converting it to an
    // integer is undefined.
    if (std::isnan(Value)) return 0;
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(Value);
    // As a double this constant is 2^63, one above the largest int64_t. Testing with >= therefore
    // keeps 2^63 itself away from the cast, which could not represent it.
    if (r >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return int64_t(r);
}

// Rounds in 64 bits first and then clamps, so 3000000000 gives 2147483647 instead of wrapping to a
// negative number.
int FormulaRoundInt(double Value)
{
    return int(std::clamp<int64_t>(FormulaRoundInt64(Value), std::numeric_limits<int>::min(),
                                   std::numeric_limits<int>::max()));
}

namespace {

// Day 0 of the date numbers. 31 December 1899 is day 1, 1 January 1900 is day 2, and earlier dates
// are negative.
const QDate DayZero(1899, 12, 30);
constexpr double FirstDay = -693593;   // 1 January 1
constexpr double LastDay = 2958465;    // 31 December 9999

} // namespace

double DateToDays(const QDate& Date) { return double(DayZero.daysTo(Date)); }

// Turns a day count into a date and drops the time of day. On false, Date is left untouched, so
// callers must test the result before using it.
bool DaysToDate(double Days, QDate& Date)
{
    if (std::isnan(Days)) return false;
    // Cuts toward zero, so 2.75 is day 2 and -1.25 is day -1. Doing this before the range test
    // lets any time on 31 December 9999 through. Infinities fail the range test.
    const double whole = std::trunc(Days);
    if (whole < FirstDay || whole > LastDay) return false;
    Date = DayZero.addDays(qint64(whole));
    return true;
}

double CurrentDateTimeDays()
{
    // The clock is read once for both parts. Two readings around midnight could pair the old date
    // with the new time.
    const QDateTime now = QDateTime::currentDateTime();
    // The time is the fraction of a day in milliseconds: noon is 43200000 / 86400000 = 0.5.
    return DateToDays(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

double CurrentDateDays() { return DateToDays(QDate::currentDate()); }

// ---------------------------------------------------------------------------------------------
// Numbers, texts, dates and colours

namespace {

constexpr double Pi = 3.141592653589793;


// A result outside the function's domain (a negative root, the logarithm of 0) reads 0, so that a
// script goes on with a plain number.
double Finite(double V) { return std::isfinite(V) ? V : 0.0; }

// Covers the space and the control characters below it, such as tab and line breaks. Other blanks,
// such as the no-break space U+00A0, are kept by trimming.
bool IsBlankOrControl(QChar C) { return C.unicode() <= 32; }

// Moves two bounds inward and copies what lies between them. On a text of blanks alone the left
// scan reaches the end, the right scan has nothing to do, and the result is empty.
QString TrimText(const QString& S, bool Left, bool Right)
{
    qsizetype b = 0, e = S.size();
    if (Left)
        while (b < e && IsBlankOrControl(S[b])) ++b;
    if (Right)
        while (e > b && IsBlankOrControl(S[e - 1])) --e;
    return S.mid(b, e - b);
}

// Count characters, held to the longest text a function builds.
qsizetype TextCount(int64_t Count) { return qsizetype(std::clamp<int64_t>(Count, 0, MaxFormulaTextLength)); }

// Digits is a minimum width: 7 with 3 digits gives "007", while 1234 with 2 digits stays "1234".
// TextCount limits the width, so a huge request cannot build a huge text.
QString ZeroPadded(int64_t Value, int64_t Digits)
{
    QString t = QString::number(Value);
    const qsizetype want = TextCount(Digits);
    if (t.size() < want) t.prepend(QString(want - t.size(), u'0'));
    return t;
}

// ---- numbers ----

uint8_t FnInt(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    // Cuts toward zero: -2.7 gives -2. Adding 0.0 turns the negative zero that trunc gives for
    // -0.5 into a plain 0.
    return Number(V, std::trunc(C.Fold().NumberOf()) + 0.0);
}

uint8_t FnRound(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    // Halves go to the even neighbour, so 2.5 gives 2. Adding 0.0 clears the sign of a negative
    // zero, as for -0.4.
    return Number(V, std::nearbyint(C.Fold().NumberOf()) + 0.0);
}

uint8_t FnSin(const TFormulaCall& C, double& V, QString&, TObject*&) { return Number(V, std::sin(C.Fold().NumberOf())); }
uint8_t FnCos(const TFormulaCall& C, double& V, QString&, TObject*&) { return Number(V, std::cos(C.Fold().NumberOf())); }

uint8_t FnTan(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const double x = C.Fold().NumberOf();
    const double c = std::cos(x);
    // The guard catches an exact zero and nothing near it. At the double closest to pi/2 the
    // cosine is about 6e-17, so the result is a very large number.
    return Number(V, c == 0 ? 0 : std::sin(x) / c);
}

uint8_t FnCotan(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const double x = C.Fold().NumberOf();
    const double s = std::sin(x);
    // At x = 0 the sine is exactly 0, and the result is 0 instead of an infinity.
    return Number(V, s == 0 ? 0 : std::cos(x) / s);
}

uint8_t FnAbs(const TFormulaCall& C, double& V, QString&, TObject*&) { return Number(V, std::fabs(C.Fold().NumberOf())); }
uint8_t FnPi(const TFormulaCall&, double& V, QString&, TObject*&) { return Number(V, Pi); }
uint8_t FnArcTan(const TFormulaCall& C, double& V, QString&, TObject*&) { return Number(V, std::atan(C.Fold().NumberOf())); }

uint8_t FnArcSin(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const double x = C.Fold().NumberOf();
    // Arc sine through the arc tangent. At x = 1 the quotient is infinite and atan gives pi/2.
    // Beyond 1 or below -1 the root is not-a-number, which Finite turns into 0.
    return Number(V, Finite(std::atan(x / std::sqrt(1 - x * x))));
}

uint8_t FnArcCos(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    // The quotient form: a negative x gives an angle between -pi/2 and 0.
    const double x = C.Fold().NumberOf();
    // For x = 0.5 the quotient is about 1.732 and the angle about 1.047. Beyond 1 or below -1 the
    // root is not-a-number and the result is 0.
    return Number(V, Finite(std::atan(std::sqrt(1 - x * x) / x)));
}

uint8_t FnSqr(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const double x = C.Fold().NumberOf();
    return Number(V, x * x);
}

uint8_t FnSqrt(const TFormulaCall& C, double& V, QString&, TObject*&) { return Number(V, Finite(std::sqrt(C.Fold().NumberOf()))); }
uint8_t FnLn(const TFormulaCall& C, double& V, QString&, TObject*&) { return Number(V, Finite(std::log(C.Fold().NumberOf()))); }
uint8_t FnRadian(const TFormulaCall& C, double& V, QString&, TObject*&) { return Number(V, C.Fold().NumberOf() * Pi / 180); }

// The condition holds when its number is not 0; not-a-number counts as not 0.
bool Holds(const TFormulaValue& X)
{
    // An object is judged by its pointer, not by a number: null is false, anything else true.
    if (X.Kind == vkObject) return X.Object != nullptr;
    return X.NumberOf() != 0;
}

uint8_t FnIif(const TFormulaCall& C, double& V, QString& St, TObject*& Obj)
{
    if (C.Count() != 3) return vkNone;
    // Condition and branches are evaluated from left to right, so effects of the condition are in
    // place before either branch runs.
    const TFormulaValue cond = C.Arg(0);
    TFormulaValue a = C.Arg(1);
    TFormulaValue b = C.Arg(2);   // both branches run, every time
    TFormulaValue& r = Holds(cond) ? a : b;
    // The whole chosen value is passed on, number, text and object, because its kind is known only
    // at run time.
    V = r.Number;
    St = std::move(r.Text);
    Obj = r.Object;
    return r.Kind;
}

uint8_t FnNot(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const TFormulaValue x = C.Fold();
    // Other kinds, texts and objects among them, are refused with vkNone and not converted.
    if (x.Kind != vkNumber && x.Kind != vkBoolean) return vkNone;
    V = x.Number == 0 ? 1 : 0;
    return vkBoolean;
}

// Draws a whole number between two bounds. A missing or non-numeric bound returns vkNumber without
// setting V, and a bad first bound means the second is not evaluated.
uint8_t FnRnd(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    if (C.Count() != 2) return vkNumber;
    const TFormulaValue a = C.Arg(0);
    if (!a.IsNumber()) return vkNumber;
    const TFormulaValue b = C.Arg(1);
    if (!b.IsNumber()) return vkNumber;
    const double lo = std::nearbyint(a.Number), hi = std::nearbyint(b.Number);
    // With bounds 1 and 6 and a draw of 0.5, 5 * 0.5 = 2.5 rounds to 2 and the result is 3.
    // Because the distance is rounded, each end covers half as wide a range of draws as an inner
    // number. Infinite bounds end as 0 through Finite.
    return Number(V, Finite(lo + std::nearbyint((hi - lo) * Random())) + 0.0);
}

// ---- texts ----

uint8_t FnLeft(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    if (C.Count() != 2) return vkString;
    const QString s = C.Arg(0).TextOf();
    const TFormulaValue n = C.Arg(1);
    // A count that is no number leaves the text whole; it does not empty it.
    if (!n.IsNumber()) return Text(St, s);
    const int64_t k = FormulaRoundInt64(n.Number);
    // The count is held to the text's length while still 64 bits wide, before the conversion to
    // qsizetype. LEFT of "abcd" with 2 gives "ab".
    return Text(St, k <= 0 ? QString() : s.left(qsizetype(std::min<int64_t>(k, s.size()))));
}

uint8_t FnRight(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    if (C.Count() != 2) return vkString;
    const QString s = C.Arg(0).TextOf();
    const TFormulaValue n = C.Arg(1);
    if (!n.IsNumber()) return Text(St, s);
    const int64_t k = FormulaRoundInt64(n.Number);
    return Text(St, k <= 0 ? s : s.right(qsizetype(std::min<int64_t>(k, s.size()))));
}

uint8_t FnLen(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const TFormulaValue s = C.Fold();
    // Counts UTF-16 units, so a character beyond U+FFFF counts as 2. A number is not turned into
    // text first and gives 0.
    return Number(V, s.IsText() ? double(s.Text.size()) : 0);
}

uint8_t FnSpace(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    const TFormulaValue n = C.Fold();
    if (!n.IsNumber()) return vkString;
    const qsizetype k = TextCount(FormulaRoundInt64(n.Number));
    return Text(St, QString(k, u' '));
}

uint8_t FnReplicate(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    if (C.Count() != 2) return vkNone;
    const QString s = C.Arg(0).TextOf();
    const TFormulaValue n = C.Arg(1);
    if (!n.IsNumber()) return vkNone;
    const int64_t times = FormulaRoundInt64(n.Number);
    // This exit also protects the division by s.size() below.
    if (times <= 0 || s.isEmpty()) return vkString;
    // The repeat count is limited to what fits whole into the longest text, so the last copy is
    // never cut. A text longer than half the limit comes back at most once.
    return Text(St, s.repeated(qsizetype(std::min<int64_t>(times, MaxFormulaTextLength / s.size()))));
}

uint8_t FnUpper(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    const TFormulaValue s = C.Fold();
    // Uses the case rules of the program's default locale, so the result for some letters depends
    // on that locale. The result can also be longer than the argument.
    return Text(St, s.IsText() ? QLocale().toUpper(s.Text) : QString());
}

uint8_t FnLower(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    const TFormulaValue s = C.Fold();
    return Text(St, s.IsText() ? QLocale().toLower(s.Text) : QString());
}

uint8_t FnHex(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    const TFormulaValue n = C.Fold();
    if (!n.IsNumber()) return vkString;
    // Keeps the low 32 bits: 4294967297 (2^32 + 1) is shown as 1, and -1 has all 32 bits set.
    return Text(St, IntToHexText(int(uint32_t(uint64_t(FormulaRoundInt64(n.Number))))));
}

uint8_t FnBin(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    const TFormulaValue n = C.Fold();
    if (!n.IsNumber()) return vkString;
    // Keeps the low 8 bits, so 257 is shown as 1 and -1 as 255.
    return Text(St, ByteToBinText(int(FormulaRoundInt64(n.Number) & 0xFF)));
}

uint8_t FnAt(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    if (C.Count() != 2) return vkNone;
    const QString s = C.Arg(0).TextOf();
    const QString part = C.Arg(1).TextOf();
    // An empty search text would be found at the start and give 1; this makes it count as not
    // found.
    if (s.isEmpty() || part.isEmpty()) return Number(V, 0);
    // Positions count from 1, and the -1 for not found becomes 0. Looking for "an" in "banana"
    // gives 2. Upper and lower case are told apart.
    return Number(V, double(s.indexOf(part) + 1));
}

uint8_t FnRat(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    if (C.Count() != 2) return vkNone;
    const QString s = C.Arg(0).TextOf();
    const QString part = C.Arg(1).TextOf();
    if (s.isEmpty() || part.isEmpty()) return Number(V, 0);
    // Searches from the end but still counts from the start: the last "an" in "banana" gives 4.
    return Number(V, double(s.lastIndexOf(part) + 1));
}

uint8_t FnSubstr(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    if (C.Count() != 3) return vkNone;
    const QString s = C.Arg(0).TextOf();
    double startNumber = C.Arg(1).NumberOf();
    if (!(startNumber >= 1)) startNumber = 1;   // not-a-number too
    const int64_t start = FormulaRoundInt64(startNumber);
    const int64_t count = FormulaRoundInt64(C.Arg(2).NumberOf());
    // A start past the end or a count of 0 or less gives an empty text. All three arguments have
    // been evaluated by then.
    if (count <= 0 || start > s.size()) return vkString;
    // The start counts from 1: "hello" from 2 for 3 characters is mid(1, 3), "ell". If fewer
    // characters remain, those are returned.
    return Text(St, s.mid(qsizetype(start - 1), qsizetype(std::min<int64_t>(count, s.size()))));
}

uint8_t FnReplace(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    if (C.Count() < 3) return vkNone;
    QString s = C.Arg(0).TextOf();
    const QString before = C.Arg(1).TextOf();
    const QString after = C.Arg(2).TextOf();
    // The fourth argument is optional; any number other than 0 makes the search ignore case.
    const bool ignoreCase = C.Count() >= 4 && C.Arg(3).NumberOf() != 0;
    // Nothing to look for leaves the text as it is (rather than an insertion between characters).
    if (before.isEmpty()) return Text(St, std::move(s));
    // Built piece by piece, so that a result past the text limit is cut, never made whole.
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString out;
    qsizetype from = 0;
    for (qsizetype at = s.indexOf(before, 0, cs); at >= 0 && out.size() < MaxFormulaTextLength;
         at = s.indexOf(before, from, cs)) {
        AppendFormulaText(out, QStringView(s).mid(from, at - from));
        AppendFormulaText(out, after);
        // The search goes on behind the match in the source, so inserted text is never searched
        // and matches do not overlap: "aaa" with "aa" replaced by "b" gives "ba".
        from = at + before.size();
    }
    AppendFormulaText(out, QStringView(s).mid(from));
    return Text(St, std::move(out));
}

// Fixed notation with Decimals decimals and Decimals + 7 significant digits; a number with more
// integer digits than that comes out in exponent form ("1.5E20").
QString FixedNumberText(double X, int Decimals)
{
    if (std::isnan(X)) return QStringLiteral("NAN");
    if (std::isinf(X)) return X < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Two decimals give 9 significant digits; from 11 decimals on, the total stays at 18.
    const int precision = std::min(Decimals + 7, 18);
    QString t;
    if (X != 0) {
        // The exponent is read from the rounded text, not from a logarithm, so a value that rounds
        // up to the next power of ten is already counted with its extra digit.
        const QString e = QString::number(X, 'e', precision - 1);   // d.ddde+XX, already rounded
        const qsizetype ePos = e.indexOf(u'e');
        const int exponent = e.mid(ePos + 1).toInt();
        // exponent + 1 is the number of integer digits. With 2 decimals, 1234567890 has 10 digits
        // against a precision of 9 and comes out as "1.23456789E9".
        if (exponent + 1 > precision) {
            QString mantissa = e.left(ePos);
            if (mantissa.contains(u'.')) {
                while (mantissa.endsWith(u'0')) mantissa.chop(1);
                if (mantissa.endsWith(u'.')) mantissa.chop(1);
            }
            return mantissa + u'E' + QString::number(exponent);
        }
        const int room = precision - (exponent + 1);   // decimals the significant digits allow
        if (room >= Decimals) {
            t = QString::number(X, 'f', Decimals);
        } else {
            // Decimals beyond the significant digits are filled with zeros. With 2 decimals,
            // 12345678.91 has room for 1 and gives "12345678.90"; 123456789 has room for 0, gets
            // its point here and gives "123456789.00".
            t = QString::number(X, 'f', room);
            if (Decimals > 0) {
                if (room == 0) t += u'.';
                t += QString(Decimals - room, u'0');
            }
        }
    } else {
        t = QString::number(0.0, 'f', Decimals);
    }
    // A value that rounds to zero shows no sign.
    bool zero = true;
    // Looks for a digit other than 0 in the finished text. -0.004 with 2 decimals is "-0.00" at
    // this point and loses its sign below.
    for (QChar c : t)
        if (c >= u'1' && c <= u'9') zero = false;
    if (zero && t.startsWith(u'-')) t.remove(0, 1);
    return t;
}

uint8_t FnStr(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    const int count = C.Count();
    const double x = count >= 1 ? C.Arg(0).NumberOf() : 0;
    if (count < 3) {
        if (count == 2) C.Arg(1);   // evaluated, not used
        if (!std::isfinite(x)) return Text(St, QStringLiteral("0"));
        // Without a third argument the fraction is cut, not rounded: 12.7 gives "12". Adding 0.0
        // keeps -0.5 from showing as "-0".
        return Text(St, QString::number(std::trunc(x) + 0.0, 'f', 0));
    }
    // Evaluated for its effects; the value is not used, as in the two-argument form.
    C.Arg(1);
    const int d = int(std::clamp<int64_t>(FormulaRoundInt64(C.Arg(2).NumberOf()), 0, 18));
    const QString t = FixedNumberText(x, d);
    // The decimals are cut or padded in the mantissa only: an exponent is kept.
    const qsizetype e = t.indexOf(u'E');
    if (e > 0) return Text(St, NumberTextToDot(t.left(e), d) + t.mid(e));
    return Text(St, NumberTextToDot(t, d));
}

uint8_t FnVal(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const TFormulaValue s = C.Fold();
    // Reads texts only. An argument that is already a number gives 0, not its own value.
    return Number(V, s.IsText() ? PropTextToFloat(s.Text, 0) : 0);
}

uint8_t FnLTrim(const TFormulaCall& C, double&, QString& St, TObject*&) { return Text(St, TrimText(C.Fold().TextOf(), true, false)); }
uint8_t FnRTrim(const TFormulaCall& C, double&, QString& St, TObject*&) { return Text(St, TrimText(C.Fold().TextOf(), false, true)); }
uint8_t FnTrim(const TFormulaCall& C, double&, QString& St, TObject*&) { return Text(St, TrimText(C.Fold().TextOf(), true, true)); }

uint8_t FnVUpper(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    QString s = C.Fold().TextOf();   // a copy: the variable that supplied it keeps its text
    VietUpperCaseBuffer(s);
    return Text(St, std::move(s));
}

uint8_t FnVLower(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    QString s = C.Fold().TextOf();
    VietLowerCaseBuffer(s);
    return Text(St, std::move(s));
}

uint8_t FnLeadStr(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    if (C.Count() < 2) return vkString;
    const TFormulaValue n = C.Arg(0);
    if (!n.IsNumber()) return vkString;
    const TFormulaValue width = C.Arg(1);
    if (!width.IsNumber()) return vkString;
    // Both numbers are rounded first: 7.6 with width 3 gives "008".
    return Text(St, ZeroPadded(FormulaRoundInt64(n.Number), FormulaRoundInt64(width.Number)));
}

uint8_t FnChr(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    const TFormulaValue n = C.Fold();
    if (!n.IsNumber()) return vkString;
    const int64_t code = FormulaRoundInt64(n.Number);
    if (code == 0) return vkString;
    // Keeps the low 16 bits as one UTF-16 unit, so 65 and 65601 (65536 + 65) both give "A".
    return Text(St, QString(QChar(char16_t(uint64_t(code) & 0xFFFF))));
}

uint8_t FnOrd(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const QString s = C.Fold().TextOf();
    // Gives the first UTF-16 unit; for a character beyond U+FFFF that is the first half of its
    // pair. An empty text gives 0.
    return Number(V, s.isEmpty() ? 0 : s[0].unicode());
}

uint8_t FnStrings(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    if (C.Count() != 2) return vkString;
    const TFormulaValue s = C.Arg(0);
    if (!s.IsText()) return vkString;   // the position is then never evaluated
    const TFormulaValue pos = C.Arg(1);
    if (!pos.IsNumber()) return vkString;
    const int64_t i = FormulaRoundInt64(pos.Number);
    // Positions count from 1, so position 2 of "abc" is "b". The test is made in 64 bits, before
    // the position is narrowed to an index.
    if (i < 1 || i > s.Text.size()) return vkString;
    return Text(St, QString(s.Text[qsizetype(i - 1)]));
}

// The text has an arrangement other than its own: two different characters.
bool CanShuffle(const QString& S)
{
    for (QChar c : S)
        if (c != S[0]) return true;
    return false;
}

uint8_t FnShuffleStr(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    const QString s = C.Fold().TextOf();
    // The empty text, texts past 255 characters and texts with no other arrangement (one
    // character, or all characters equal) come back as they are; drawing could never end on them.
    if (s.size() > 255 || !CanShuffle(s)) return Text(St, s);
    // CanShuffle has passed, so n is at least 2. The draw for j below depends on that: with n = 1
    // there would be no index other than 0 to draw.
    const int n = int(s.size());
    QString r = s;
    // Each round differs from the text with a good chance; the cap only guards the impossible.
    for (int round = 0; round < 1000; ++round) {
        // Redrawn until it is not 0, so the first swap always involves two different places. The
        // indices rely on Random(n) staying within 0..n - 1.
        int j = 0;
        while (j == 0) j = Random(n);
        std::swap(r[0], r[j]);
        // Up to n / 2 further swaps, drawn freely. They can undo the first one, and equal
        // characters can hide it, which is why the result is compared with the text before it is
        // returned.
        for (int k = 0; k < n / 2; ++k) {
            const int a = Random(n), b = Random(n);
            if (a != b) std::swap(r[a], r[b]);
        }
        if (r != s) return Text(St, std::move(r));
    }
    // The last resort needs no luck: it swaps the first character with the next one that differs,
    // so "aab" becomes "baa". CanShuffle guarantees that there is one.
    r = s;
    for (int j = 1; j < n; ++j)
        if (r[j] != r[0]) {
            std::swap(r[0], r[j]);
            break;
        }
    return Text(St, std::move(r));
}

// ---- dates and colours ----

uint8_t FnToday(const TFormulaCall&, double& V, QString&, TObject*&)
{
    V = CurrentDateDays();
    return vkDate;
}

// The date of a number or date argument; false for other kinds and days outside the calendar.
bool ArgDate(const TFormulaValue& D, QDate& Date)
{
    // A text that looks like a date is refused too; FnStrDate is the function that reads those.
    if (D.Kind != vkNumber && D.Kind != vkDate) return false;
    return DaysToDate(D.Number, Date);
}

uint8_t FnDateStr(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    QDate d;
    if (!ArgDate(C.Fold(), d)) return vkString;
    // Writes day-month-year with leading zeros: day 1 gives "31-12-1899". FnStrDate splits at
    // slashes, so it does not read this form back.
    return Text(St, ZeroPadded(d.day(), 2) + u'-' + ZeroPadded(d.month(), 2) + u'-' + ZeroPadded(d.year(), 4));
}

uint8_t FnStrDate(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const TFormulaValue s = C.Fold();
    if (!s.IsText()) return vkDate;
    const QStringList parts = s.Text.split(u'/');
    // Expects day/month/year, as in "05/03/2024" for 5 March 2024. Parts after the third are
    // ignored. Every failure returns vkDate without setting V.
    if (parts.size() < 3) return vkDate;
    const int day = PropTextToInt(parts[0], 0);
    const int month = PropTextToInt(parts[1], 0);
    const int year = PropTextToInt(parts[2], 0);
    // Years as written (26 is the year 26), within the calendar of day counts.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day)) return vkDate;
    V = DateToDays(QDate(year, month, day));
    return vkDate;
}

uint8_t FnDay(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    QDate d;
    // 0 stands for an argument that is no date; real days start at 1.
    return Number(V, ArgDate(C.Fold(), d) ? d.day() : 0);
}

uint8_t FnMonth(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    QDate d;
    return Number(V, ArgDate(C.Fold(), d) ? d.month() : 0);
}

uint8_t FnYear(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    QDate d;
    // 0 cannot be mistaken for a year, as the calendar accepted by DaysToDate begins with the year
    // 1.
    return Number(V, ArgDate(C.Fold(), d) ? d.year() : 0);
}

uint8_t FnDow(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    // Sunday gives 7 % 7 + 1 = 1 and Saturday 6 % 7 + 1 = 7. Day 0, a Saturday, gives 7; 0 itself
    // means no date.
    QDate d;
    // Qt counts Monday 1 .. Sunday 7; scripts count Sunday 1 .. Saturday 7.
    return Number(V, ArgDate(C.Fold(), d) ? d.dayOfWeek() % 7 + 1 : 0);
}

uint8_t FnRgb(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    if (C.Count() != 3) return vkNumber;
    // Masking wraps instead of clamping: 256 becomes 0 and -1 becomes 255.
    const int64_t r = FormulaRoundInt64(C.Arg(0).NumberOf()) & 255;
    const int64_t g = FormulaRoundInt64(C.Arg(1).NumberOf()) & 255;
    const int64_t b = FormulaRoundInt64(C.Arg(2).NumberOf()) & 255;
    // Red takes the lowest byte: 255, 128, 0 gives 255 + 128 * 256 = 33023.
    return Number(V, double(r + g * 256 + b * 65536));
}

uint8_t FnHls(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    if (C.Count() != 3) return vkNumber;
    // Held well inside int so that the colour arithmetic cannot overflow.
    auto part = [&](int I) { return int(std::clamp<int64_t>(FormulaRoundInt64(C.Arg(I).NumberOf()), -65535, 65535)); };
    // Separate initialisers fix the order of evaluation. Calls placed directly in the argument
    // list of HLSToColor could run in any order.
    const int h = part(0), l = part(1), s = part(2);
    return Number(V, double(HLSToColor(h, l, s)));
}

} // namespace

// Hands each function to Store under its number, which must match the position of its default in
// DefaultKinds. Numbers not listed here, such as 47, are left alone and give their default until
// something else installs them.
void InstallBasicFormulaFunctions(TFormulaFunctionStore Store)
{
    const std::pair<int, TFormulaFunction> functions[] = {
        {1, FnInt}, {2, FnRound}, {3, FnSin}, {4, FnCos}, {5, FnTan}, {6, FnCotan}, {7, FnAbs},
        {8, FnPi}, {9, FnArcTan}, {10, FnArcSin}, {11, FnArcCos}, {12, FnSqr}, {13, FnSqrt},
        {14, FnLn}, {15, FnRadian}, {16, FnLeft}, {17, FnRight}, {18, FnIif}, {19, FnLen},
        {20, FnSpace}, {21, FnReplicate}, {22, FnUpper}, {23, FnLower}, {24, FnHex}, {25, FnBin},
        {26, FnAt}, {27, FnRat}, {28, FnSubstr}, {29, FnReplace}, {30, FnStr}, {31, FnVal},
        {32, FnLTrim}, {33, FnRTrim}, {34, FnTrim}, {35, FnVUpper}, {36, FnVLower}, {37, FnToday},
        {38, FnDateStr}, {39, FnStrDate}, {40, FnDay}, {41, FnMonth}, {42, FnYear}, {43, FnDow},
        {44, FnRgb}, {45, FnHls}, {46, FnNot}, {53, FnLeadStr}, {63, FnChr}, {64, FnOrd},
        {65, FnStrings}, {66, FnShuffleStr}, {77, FnRnd},
    };
    for (const auto& [number, function] : functions) Store(number, function);
}

} // namespace pimoli
