// Property-text value codecs.
#include "scene/Types.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace pimoli {

namespace {

// Turns property values into text and back: flags, numbers, rectangles, colours and string lists.
// Rectangles are built on the number codecs, one per side, and colours on the hex helpers. The
// readers do not report errors: an unreadable number yields the caller's default, and a bad or
// absent rectangle side becomes 0. The stored forms do not depend on the locale; the locale's
// decimal separator matters just to the two helpers that convert number text.
constexpr int FloatPrecision = 9; // significant digits of the float form
// Digits written after the point in the plain form; also the limit for rounding small values.
constexpr int FloatDecimals = 2;

// Cut or pad the characters after the first Mark to Decimals (Decimals > 0 only); a mark at the
// first character, or none, leaves the text as it is.
QString CutOrPadDecimals(QString Text, QChar Mark, int Decimals)
{
    // The decimals are cut, not rounded: with two decimals "12.349" becomes "12.34", and "1.5"
    // becomes "1.50".
    if (Decimals <= 0) return Text;
    const qsizetype at = Text.indexOf(Mark);
    if (at <= 0) return Text;
    const qsizetype fraction = Text.size() - at - 1;
    if (fraction > Decimals)
        Text.chop(fraction - Decimals);
    else if (fraction < Decimals)
        Text.append(QString(Decimals - fraction, QLatin1Char('0')));
    return Text;
}

// Splits at "," and at CR, LF or CR LF, the way a list's text of one item per line reads: a break
// at the very end opens no further item.
QStringList SplitRectParts(const QString& Text)
{
    QStringList parts;
    QString part;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // Steps over the LF of a CR LF pair, which would otherwise add an empty item and shift
            // the following sides by one.
            if (c == QLatin1Char('\r') && i + 1 < Text.size() && Text[i + 1] == QLatin1Char('\n')) ++i;
            parts.append(part);
            part.clear();
        } else {
            part.append(c);
        }
    }
    // An empty item between two separators is kept, so "1,,3" still puts 3 in third place; just an
    // empty rest at the end is dropped.
    if (!part.isEmpty()) parts.append(part);
    return parts;
}

bool IsBlank(QChar c) { return c.unicode() <= 32; }

} // namespace

QString PropBoolToText(bool Value)
{
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

// Looks at the first character alone: "0" and "007" are false, while any other text, even an empty
// one, is true.
bool PropTextToBool(const QString& Text)
{
    return !Text.startsWith(QLatin1Char('0'));
}

QString PropFloatToText(double Value)
{
    if (std::isnan(Value)) return QStringLiteral("NAN");
    if (std::isinf(Value)) return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");

    // Shortest round-trip digits of the value: d.ddd e X.
    char buf[64];
    // The sign is left out here and put back at the end, so the rounding works on the magnitude.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const size_t ePos = sci.find('e');
    std::string digits;
    for (size_t i = 0; i < ePos; ++i)
        if (sci[i] != '.') digits += sci[i];
    // For 1234.5 the digits are "12345" and point is 4; for 0.005 they are "5" and -2. A point of
    // 0 or less means zeros follow the decimal mark.
    int point = std::stoi(sci.substr(ePos + 1)) + 1; // digits before the decimal point

    // One rounding, halves away from zero, at nine significant digits or two decimals.
    const int keep = std::min(FloatPrecision, point + FloatDecimals);
    // The value is below 0.001, too small to round up to 0.01. When keep is exactly 0, the first
    // digit still decides: 0.005 gives "0.01" and 0.004 gives "0.00".
    if (keep < 0) {
        digits.clear();
    } else if (size_t(keep) < digits.size()) {
        // Rounds the shortest decimal digits and not the binary value, so 1.005 becomes "1.01"
        // although its double lies slightly below that.
        const bool up = digits[size_t(keep)] >= '5';
        digits.resize(size_t(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[size_t(i)] == '9') digits[size_t(i--)] = '0';
            if (i >= 0) {
                ++digits[size_t(i)];
            } else {
                // The carry ran past the first digit: 9.996 keeps "999", turns to "000" and
                // becomes "1000" with point 2, which prints as "10.00".
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    // Returning before the sign is added means that a tiny negative value or a negative zero has
    // no minus.
    if (digits.empty()) return QStringLiteral("0.00");

    std::string out = Value < 0 ? "-" : "";
    // More than nine digits before the point switch to exponent form: 1234567890 gives
    // "1.23456789E9". The test follows the rounding, so 999999999.9 is written as "1E9".
    if (point > FloatPrecision) {
        out += digits[0];
        if (digits.size() > 1) out += '.' + digits.substr(1);
        out += 'E' + std::to_string(point - 1);
        return QString::fromLatin1(out);
    }
    // Gives '0' for positions outside the stored digits, which fills leading zeros, stripped
    // trailing zeros and the second decimal alike.
    auto digitAt = [&](int i) { return i >= 0 && size_t(i) < digits.size() ? digits[size_t(i)] : '0'; };
    if (point <= 0) out += '0';
    for (int i = 0; i < point; ++i) out += digitAt(i);
    out += '.';
    for (int i = point; i < point + FloatDecimals; ++i) out += digitAt(i);
    return QString::fromLatin1(out);
}

// Rewrites the text into the plain form std::from_chars reads, checking the grammar on the way.
// Point and comma are both taken as the decimal mark, whatever the locale. The words written for
// infinities and NaN have no digits and give Default.
double PropTextToFloat(const QString& Text, double Default)
{
    qsizetype b = 0, e = Text.size();
    while (b < e && IsBlank(Text[b])) ++b;
    while (e > b && IsBlank(Text[e - 1])) --e;

    // [sign] digits [mark digits] [E [sign] digits], at least one mantissa digit.
    std::string ascii;
    qsizetype i = b;
    // Returns 0 past the end, so the scans below stop without their own bounds checks.
    auto at = [&](qsizetype k) { return k < e ? Text[k].unicode() : char16_t(0); };
    if (at(i) == u'+' || at(i) == u'-') {
        // A leading plus is dropped because std::from_chars does not accept one.
        if (at(i) == u'-') ascii += '-';
        ++i;
    }
    int mantissaDigits = 0;
    while (at(i) >= u'0' && at(i) <= u'9') { ascii += char(at(i++)); ++mantissaDigits; }
    if (at(i) == u'.' || at(i) == u',') {
        ascii += '.';
        ++i;
        while (at(i) >= u'0' && at(i) <= u'9') { ascii += char(at(i++)); ++mantissaDigits; }
    }
    if (mantissaDigits == 0) return Default;
    if (at(i) == u'e' || at(i) == u'E') {
        ascii += 'e';
        ++i;
        if (at(i) == u'+' || at(i) == u'-') ascii += char(at(i++));
        int expDigits = 0;
        while (at(i) >= u'0' && at(i) <= u'9') { ascii += char(at(i++)); ++expDigits; }
        if (expDigits == 0) return Default;
    }
    // Leftover characters, such as a unit or a second mark, reject the whole text.
    if (i != e) return Default;

    double value = 0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // Catches values outside the double range, such as 1E999.
    if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size() || !std::isfinite(value))
        return Default;
    return value;
}

int PropTextToInt(const QString& Text, int Default)
{
    qsizetype i = 0, e = Text.size();
    while (i < e && IsBlank(Text[i])) ++i;
    while (e > i && IsBlank(Text[e - 1])) --e;
    bool negative = false;
    if (i < e && (Text[i] == QLatin1Char('-') || Text[i] == QLatin1Char('+')))
        negative = Text[i++] == QLatin1Char('-');
    if (i >= e) return Default;
    int64_t value = 0;
    for (; i < e; ++i) {
        const char16_t c = Text[i].unicode();
        if (c < u'0' || c > u'9') return Default;
        value = value * 10 + (c - u'0');
        // Allows one more than the largest int, so that "-2147483648" passes before its sign is
        // applied. Stopping here also keeps long digit runs from overflowing the 64-bit value.
        if (value > int64_t(std::numeric_limits<int>::max()) + 1) return Default;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return Default;
    return int(value);
}

QChar LocaleDecimalSeparator()
{
    const QString sep = QLocale().decimalPoint();
    return sep.isEmpty() ? QLatin1Char('.') : sep[0];
}

// Treats point and comma alike: where the separator is a comma, "3.14159" with two decimals
// becomes "3,14".
QString NormalizeNumberText(const QString& Text, int Decimals)
{
    const QChar sep = LocaleDecimalSeparator();
    QString s = Text;
    for (QChar& c : s)
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) c = sep;
    return CutOrPadDecimals(s, sep, Decimals);
}

QString NumberTextToDot(const QString& Text, int Decimals)
{
    const QChar sep = LocaleDecimalSeparator();
    QString s = Text;
    for (QChar& c : s)
        if (c == sep) c = QLatin1Char('.');
    return CutOrPadDecimals(s, QLatin1Char('.'), Decimals);
}

// QRect(10, 20, 30, 40) gives "10,20,40,60". The sum is done in 64 bits because adding 1 to the
// largest int would overflow.
QString RectToPropText(const QRect& R)
{
    // QRect's right() and bottom() are inclusive; the stored form's are one further.
    return QStringLiteral("%1,%2,%3,%4")
        .arg(R.left())
        .arg(R.top())
        .arg(qint64(R.right()) + 1)
        .arg(qint64(R.bottom()) + 1);
}

QRect PropTextToRect(const QString& Text)
{
    const QStringList parts = SplitRectParts(Text);
    int v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < parts.size(); ++i) v[i] = PropTextToInt(parts[i], 0);
    // The counterpart of the + 1 in RectToPropText; the smallest int is left alone because
    // subtracting from it would overflow. Empty text gives a rectangle of zero width and height.
    auto inclusive = [](int x) { return x == std::numeric_limits<int>::min() ? x : x - 1; };
    return QRect(QPoint(v[0], v[1]), QPoint(inclusive(v[2]), inclusive(v[3])));
}

QString RectFToPropText(const QRectF& R) { return RectFToPropText(TRectSides(R)); }

TRectSides PropTextToRectSides(const QString& Text)
{
    const QStringList parts = SplitRectParts(Text);
    double v[4] = {0, 0, 0, 0};
    // Parts beyond the fourth are ignored.
    for (int i = 0; i < 4 && i < parts.size(); ++i) v[i] = PropTextToFloat(parts[i], 0.0);
    return TRectSides(v[0], v[1], v[2], v[3]);
}

QRectF PropTextToRectF(const QString& Text) { return PropTextToRectSides(Text).toRectF(); }

QString RectFToPropText(const TRectSides& R)
{
    return PropFloatToText(R.left()) + QLatin1Char(',') + PropFloatToText(R.top()) + QLatin1Char(',')
        + PropFloatToText(R.right()) + QLatin1Char(',') + PropFloatToText(R.bottom());
}

// Sides 0 and 2 lie on the x axis, 1 and 3 on the y axis; moving both of a pair keeps the size.
void TRectSides::translate(const QPointF& P)
{
    FSides[0] += P.x();
    FSides[1] += P.y();
    FSides[2] += P.x();
    FSides[3] += P.y();
}

bool TRectSides::SetSide(int Side, double Value)
{
    // On refusal the sides stay unchanged. The finite check keeps infinities and NaN out of a
    // single side.
    if (Side < 0 || Side > 3 || !std::isfinite(Value)) return false;
    FSides[Side] = Value;
    return true;
}

// Uses the low eight bits alone: 300 gives "2C".
QString ByteToHex(int Value)
{
    static const char digits[] = "0123456789ABCDEF";
    const char pair[2] = {digits[(Value >> 4) & 0xF], digits[Value & 0xF]};
    return QString::fromLatin1(pair, 2);
}

// One bad character makes the whole result 0, the same as empty text. Beyond eight digits just the
// low 32 bits remain.
int HexToInt(const QString& Text)
{
    uint32_t value = 0;
    for (QChar ch : Text) {
        const char16_t c = ch.unicode();
        uint32_t d;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else return 0;
        value = value * 16 + d;
    }
    return int(value);
}

// The order is blue, green, red: red 255, green 128 and blue 0 give "$000080FF".
QString ColorToPropText(TColor Color)
{
    return QStringLiteral("$00") + ByteToHex(int(GetBValue(Color))) + ByteToHex(int(GetGValue(Color)))
        + ByteToHex(int(GetRValue(Color)));
}

TColor PropTextToColor(const QString& Text)
{
    // The first three characters are skipped unchecked, and text after the ninth is ignored. A
    // pair that is not hex leaves its channel at 0.
    if (Text.size() < 9) return 0;
    const int blue = HexToInt(Text.mid(3, 2));
    const int green = HexToInt(Text.mid(5, 2));
    const int red = HexToInt(Text.mid(7, 2));
    return TColor(red) + TColor(green) * 256 + TColor(blue) * 65536;
}

// The separator follows each item, the last one included, and items are written unchanged.
QString StringsToEscText(const QStringList& List)
{
    QString s;
    for (const QString& item : List) {
        s += item;
        s += PropEscChar;
    }
    return s;
}

// Appends to List without clearing it. Line breaks separate items just as PropEscChar does.
void EscTextToStrings(const QString& Text, QStringList& List)
{
    qsizetype start = 0;
    // Runs one step past the last character so that a final item without a separator is stored
    // too.
    for (qsizetype i = 0; i <= Text.size(); ++i) {
        const bool end = i == Text.size();
        const QChar c = end ? QChar() : Text[i];
        if (end || c == PropEscChar || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // Empty pieces are skipped, so neither the closing separator nor a CR LF pair adds an
            // item, and empty strings do not come back.
            if (i > start) List.append(Text.mid(start, i - start));
            start = i + 1;
        }
    }
}

} // namespace pimoli
