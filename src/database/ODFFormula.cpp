// Database expressions: the parser, the evaluator and the function table.
#include "database/ODFFormula.h"

#include "database/ODFFile.h"
#include "database/ODFProcs.h"
#include <QDate>
#include <QLocale>
#include <cmath>
#include <cstring>
#include <limits>

namespace pimoli {

namespace {

constexpr int MaxLevels = 50;      // nested expressions below the root
constexpr int MaxArgLists = 50;
// Characters past the twentieth are dropped without notice, so a longer field name is looked up by
// its first 20. Operands joined by "^" share this room, as "^" does not end an operand.
constexpr int MaxBuffer = 20;      // characters of one name, number or quoted text
constexpr double Pi = 3.141592653589793;
// Bounds on what one evaluation may cost: SUM inside SUM multiplies the records visited, and
// texts built by SPACE and REPLICATE grow without end when nested.
constexpr int MaxSumNesting = 3;
constexpr qsizetype MaxTextLength = qsizetype(1) << 20;
// SUMs under way on this thread, one inside another. It goes up before the record loop and down
// after it, so a return added in between would leave it too high for good.
thread_local int SumNesting = 0;

// The place of a name here gives its code, counted from ttFirstFunction, so the order must be that
// of the fn constants below. The assertions notice a changed number of names but not two names
// swapped.
const char* const FunctionNames[] = {
    "INT", "ROUND", "SUM", "RECCOUNT", "SIN", "COS", "TAN", "COTAN", "ABS", "PI", "ARCTAN", "ARCSIN",
    "ARCCOS", "SQR", "SQRT", "LN", "RADIAN", "LEFT", "RIGHT", "IIF", "LEN", "SPACE", "REPLICATE", "UPPER",
    "LOWER", "HEX", "BIN", "AT", "RAT", "SUBSTR", "REPLACE", "STR", "VAL", "LTRIM", "RTRIM", "TRIM", "RECNO",
    "STRVCHANGE", "STRACHANGE", "VUPPER", "VLOWER", "TODAY", "DATESTR", "STRDATE", "DAY", "MONTH", "YEAR",
    "DOW", "DOWNAME", "DOWVNAME", "MONTHNAME", "VMONTHNAME"};
static_assert(std::size(FunctionNames) == 52);

enum : uint8_t {
    fnINT = 6, fnROUND, fnSUM, fnRECCOUNT, fnSIN, fnCOS, fnTAN, fnCOTAN, fnABS, fnPI, fnARCTAN, fnARCSIN,
    fnARCCOS, fnSQR, fnSQRT, fnLN, fnRADIAN, fnLEFT, fnRIGHT, fnIIF, fnLEN, fnSPACE, fnREPLICATE, fnUPPER,
    fnLOWER, fnHEX, fnBIN, fnAT, fnRAT, fnSUBSTR, fnREPLACE, fnSTR, fnVAL, fnLTRIM, fnRTRIM, fnTRIM, fnRECNO,
    fnSTRVCHANGE, fnSTRACHANGE, fnVUPPER, fnVLOWER, fnTODAY, fnDATESTR, fnSTRDATE, fnDAY, fnMONTH, fnYEAR,
    fnDOW, fnDOWNAME, fnDOWVNAME, fnMONTHNAME, fnVMONTHNAME
};
static_assert(int(fnVMONTHNAME) == int(ttLastFunction));

// These functions get a child expression with one token per argument, each token holding a group
// of its own. For the others the child holds the operands of the single argument directly. The
// parser builds and FunctionValue reads by this same answer, so a function with several arguments
// must be listed here.
bool HasArgumentList(uint8_t Code)
{
    switch (Code) {
    case fnLEFT: case fnRIGHT: case fnIIF: case fnREPLICATE: case fnAT: case fnRAT: case fnSUBSTR:
    case fnREPLACE: case fnSTR: return true;
    default: return false;
    }
}

// Gives 0 when no name matches, whatever the case of the letters a..z.
uint8_t FunctionCode(const QString& Name)
{
    const QString upper = Name.toLatin1().toUpper(); // a..z folded only
    for (size_t i = 0; i < std::size(FunctionNames); ++i)
        if (upper == QLatin1String(FunctionNames[i])) return uint8_t(ttFirstFunction + i);
    return 0;
}

// Nearest integer, halves to even; values beyond 64 bits (and NaN) saturate instead of overflowing.
int64_t RoundI64(double X)
{
    // With the usual rounding mode 2.5 gives 2 and 3.5 gives 4. The limits are tested before the
    // cast because converting a double outside the range of int64_t is undefined. The upper bound
    // is 2^63, itself one too large, hence ">=".
    if (std::isnan(X)) return 0;
    const double r = std::nearbyint(X);
    if (r >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (r <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return int64_t(r);
}

// RoundI64(X) == 0 without the rounding call: halves go to even, NaN counts as 0.
bool RoundsToZero(double X)
{
    // Written as a negation because a comparison with NaN is false, which then gives true here, as
    // RoundI64(NaN) is 0.
    return !(std::fabs(X) > 0.5);
}

// For counts and places in texts: 1e12 becomes the largest int instead of wrapping to some other
// number.
int RoundArg(double X)
{
    const int64_t v = RoundI64(X);
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The codes GetValue, CombineNumbers and Compare choose by. 16 and 17 are missing here because
// ">=" and "<=" take two characters and are recognised in OperatorAt; 0 means no operator.
uint8_t OperatorCode(QChar C)
{
    switch (C.unicode()) {
    case '+': return 1; case '-': return 2; case '*': return 3; case '/': return 4; case '%': return 5;
    case ':': return 6; case '^': return 7; case '&': return 8; case '|': return 9; case '!': return 10;
    case '@': return 11; case '>': return 12; case '<': return 13; case '=': return 14; case '#': return 15;
    default: return 0;
    }
}

bool EndsOperand(QChar C)
{
    switch (C.unicode()) {
    // 0 is what At gives past the end, so the last operand of a text is closed like the others.
    // "^" is left out on purpose: EndOperand splits at it later.
    case 0: case '!': case '#': case '%': case '&': case '+': case '-': case ':': case '<': case '=': case '>':
    case '@': case '|': case '*': case '/': return true;
    default: return false;
    }
}

bool IsNumberText(const QString& B)
{
    // An empty text passes, so an empty part beside a "^" becomes the number 0 and not a field
    // without a name.
    for (QChar c : B)
        if (!(c.isDigit() && c.unicode() < 128) && c != QChar('-') && c != QChar('.')) return false;
    return true;
}

// Date values: days since 30 December 1899; a value no calendar holds gives an invalid date.
QDate DateOf(double V)
{
    // The negated test also turns NaN away before the conversion to qint64. A part of a day is
    // dropped: 45292.75 gives 1 January 2024.
    if (!(std::fabs(V) < 3.0e6)) return {};
    return QDate(1899, 12, 30).addDays(qint64(std::floor(V)));
}

// Reads the text once from left to right and builds a tree of expressions. An operator is kept in
// the token on its left and says how the next token is joined to the result so far. The raw
// pointers in FStack and FArgs stay good while lists grow, because the expressions are owned
// through unique_ptr and do not move themselves.
class TParser {
public:
    TParser(TODFFile* ODF, const QString& Text) : FODF(ODF), FText(Text) {}
    std::unique_ptr<TODFFormula> Run();

private:
    QChar At(qsizetype I) const { return I >= 0 && I < FText.size() ? FText[I] : QChar(0); }
    uint8_t OperatorAt(qsizetype& I) const;
    TODFFormula* Current() const { return FStack.back(); }
    TODFToken* Append(TODFFormula* E, uint8_t Type, std::unique_ptr<TODFFormula> Child = nullptr);
    bool Push(TODFToken* Owner);
    // The root stays on the stack, so a surplus ")" does no harm and Current() has an expression
    // to give.
    void Pop() { if (FStack.size() > 1) FStack.pop_back(); }
    void EndOperand(qsizetype& I);
    std::unique_ptr<TODFToken> Operand(const QString& Text, uint8_t Operator) const;

    TODFFile* FODF;
    QString FText;
    std::unique_ptr<TODFFormula> FRoot;
    // The expressions open at the moment, the root first; new tokens go to the last.
    std::vector<TODFFormula*> FStack;
    // The argument lists still open, innermost last. A ")" that comes back to one of them closes
    // the function too.
    std::vector<TODFFormula*> FArgs;
    // Characters of the operand, function name or quoted text being read; emptied when its token
    // is made.
    QString FB;
    bool FQuoted = false;
};

uint8_t TParser::OperatorAt(qsizetype& I) const
{
    const QChar c = At(I);
    if ((c == QChar('<') || c == QChar('>')) && I + 1 < FText.size() && At(I + 1) == QChar('=')) {
        ++I;
        return c == QChar('<') ? 17 : 16;
    }
    return OperatorCode(c);
}

TODFToken* TParser::Append(TODFFormula* E, uint8_t Type, std::unique_ptr<TODFFormula> Child)
{
    return E->Add(std::make_unique<TODFToken>(FODF, 0.0, Type, QString(), 0, std::move(Child)));
}

// The new expression belongs to Owner and becomes the current one. The root counts in the stack's
// size, so with 50 levels below it the next Push is refused.
bool TParser::Push(TODFToken* Owner)
{
    if (int(FStack.size()) > MaxLevels) return false;
    Owner->ttkChildExpr = std::make_unique<TODFFormula>();
    FStack.push_back(Owner->ttkChildExpr.get());
    return true;
}

std::unique_ptr<TODFToken> TParser::Operand(const QString& Text, uint8_t Operator) const
{
    // Numbers are tried first, so "1.5" is not taken for field 5 of slot 1.
    if (IsNumberText(Text))
        return std::make_unique<TODFToken>(FODF, ODFValText(Text), ttNumber, QString(), Operator, nullptr);
    // A field of the file parsed for, or "prefix.field" of the file in a slot (by number or name).
    TODFFile* file = FODF;
    QString name = Text;
    const qsizetype dot = Text.indexOf(QChar('.'));
    if (dot >= 0) {
        const QString prefix = Text.left(dot);
        name = Text.mid(dot + 1);
        int64_t number = 0;
        for (QChar c : prefix) {
            const int d = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0' : 0;
            // Characters other than digits count as 0, so a leading letter changes nothing: "A2"
            // gives 0, then 2, and means slot 2. The limit keeps a long prefix from overflowing.
            number = std::min<int64_t>(number * 10 + d, 1000000);
        }
        TODFFile* chosen = nullptr;
        // A number in the slot range decides alone, and the names of the open files are not
        // searched then. When the slot is empty, or no name matches, the field is looked up in the
        // file parsed for.
        if (number >= 1 && number <= ODFSlotCount) {
            chosen = ODFInSlot(int(number));
        } else if (!prefix.isEmpty()) {
            const QString upper = prefix.toLatin1().toUpper();
            for (int s = 1; s <= ODFSlotCount && !chosen; ++s) {
                TODFFile* f = ODFInSlot(s);
                if (f && f->ODFName().toLatin1().toUpper() == upper) chosen = f;
            }
        }
        if (chosen) file = chosen;
    }
    const TStructItem* field = file ? file->GetStructOfName(name) : nullptr;
    // The token keeps the field's place, not a pointer, so it is found anew at each evaluation. An
    // unknown field gets -1, for which Field() gives null and the value is 0.
    const int index = field ? file->Structure()->IndexOf(field) : -1;
    return std::make_unique<TODFToken>(file, double(index), ttField, QString(), Operator, nullptr);
}

void TParser::EndOperand(qsizetype& I)
{
    // Nothing is pending at an operator after a quoted text: its token has looked ahead and taken
    // that operator, and the main loop then passes over the same characters here.
    if (FB.isEmpty()) return;
    const uint8_t op = OperatorAt(I);
    if (!FB.contains(QChar('^'))) {
        Current()->Add(Operand(FB, op));
    } else {
        // The parts go into a group of their own, and the operator that follows belongs to the
        // whole group. "A^B+C" gives a group of A and B with "+" on the group.
        auto group = std::make_unique<TODFFormula>();
        const QStringList parts = FB.split(QChar('^'));
        for (int k = 0; k < parts.size(); ++k) group->Add(Operand(parts[k], k + 1 < parts.size() ? 7 : 0));
        Current()->Add(std::make_unique<TODFToken>(FODF, 0.0, ttNumber, QString(), op, std::move(group)));
    }
    FB.clear();
}

std::unique_ptr<TODFFormula> TParser::Run()
{
    // Blanks outside double quotes go; apostrophes do not protect them.
    QString prepared;
    bool inDouble = false;
    for (QChar c : FText) {
        if (c == QChar('"')) inDouble = !inDouble;
        if (c != QChar(' ') || inDouble) prepared.append(c);
    }
    FText = prepared;
    FRoot = std::make_unique<TODFFormula>();
    FStack = {FRoot.get()};
    const qsizetype len = FText.size();
    // Runs one step past the end, where At gives 0 and EndsOperand closes an operand still
    // pending.
    for (qsizetype i = 0; i <= len; ++i) {
        const QChar c = At(i);
        const bool quote = c == QChar('"') || c == QChar('\'');
        // Inside quotes all but a quote is text, operators and brackets included. Either kind of
        // quote ends it, whichever began it.
        if (FQuoted && !quote) {
            if (i < len && FB.size() < MaxBuffer) FB.append(c);
            continue;
        }
        if (EndsOperand(c)) {
            EndOperand(i);
        } else if (quote) {
            if (FQuoted) {
                // Looks ahead with a copy of the index: the loop itself still has to pass the
                // operator.
                qsizetype next = i + 1;
                const uint8_t op = OperatorAt(next);
                Current()->Add(std::make_unique<TODFToken>(FODF, 0.0, ttText, FB, op, nullptr));
                FB.clear();
            }
            FQuoted = !FQuoted;
        } else if (c == QChar('(')) {
            // The token starts as a plain group; a name waiting in FB makes it a function call.
            // Its operator is known only after the matching ")".
            TODFToken* n = Append(Current(), ttNumber);
            if (!FB.isEmpty()) {
                n->ttkType = FunctionCode(FB);
                FB.clear();
            }
            if (!Push(n)) break; // deeper than the parser keeps: the rest is not read
            // A list opens two levels, the list and its first argument. For "LEFT(A,2)" the stack
            // becomes root, list, argument; the "," exchanges the argument for a new one, and the
            // ")" closes the argument and then the list, leaving the root current with the LEFT
            // token last in it.
            if (HasArgumentList(n->ttkType)) {
                if (int(FArgs.size()) >= MaxArgLists) break;
                TODFToken* arg = Append(Current(), ttNumber);
                FArgs.push_back(Current());
                if (!Push(arg)) break;
            }
        } else if (c == QChar(')')) {
            EndOperand(i);
            Pop();
            // The argument was closed just above; now the list around it is closed, so that Last()
            // below is the function's token and not its last argument.
            if (!FArgs.empty() && FArgs.back() == Current()) {
                Pop();
                FArgs.pop_back();
            }
            TODFToken* t = Current()->Last();
            if (i == len - 1) {
                if (t) t->ttkOperator = 0;
                break;
            }
            const QChar next = At(i + 1);
            // The operator after ")" is consumed here and put on the token just closed. A ")" or
            // "," must stay for the next round, as it closes a level itself.
            if (next != QChar(')') && next != QChar(',')) {
                ++i;
                const uint8_t op = OperatorAt(i);
                if (t) t->ttkOperator = op;
            }
        } else if (c == QChar(',')) {
            EndOperand(i);
            // At the root a comma only ends the operand, as there is no level to close.
            if (FStack.size() > 1) {
                Pop();
                TODFToken* arg = Append(Current(), ttNumber);
                if (!Push(arg)) break;
            }
        } else if (FB.size() < MaxBuffer) {
            FB.append(c);
        }
    }
    return std::move(FRoot);
}

// Op is the operator left of X. "%", ":", "&", "|", "!" and "@" work on both sides rounded to
// 64-bit integers, so 7:2 gives 3. Division by zero leaves Acc as it was.
int CombineNumbers(uint8_t Op, double& Acc, double X)
{
    switch (Op) {
    case 2: Acc -= X; break;
    case 3: Acc *= X; break;
    case 4: if (X != 0) Acc /= X; break;
    // -1 is handled apart because the smallest int64_t % -1 overflows; the remainder is 0 anyway.
    case 5: { const int64_t d = RoundI64(X); if (d != 0 && d != -1) Acc = double(RoundI64(Acc) % d); else if (d == -1) Acc = 0; break; }
    case 6: { const int64_t d = RoundI64(X); if (d != 0 && !(d == -1 && RoundI64(Acc) == std::numeric_limits<int64_t>::min())) Acc = double(RoundI64(Acc) / d); break; }
    case 8: Acc = double(RoundI64(X) & RoundI64(Acc)); break;
    case 9: Acc = double(RoundI64(X) | RoundI64(Acc)); break;
    // Uses the right side alone: 0 becomes -1, and -1, the value of a true logical field, becomes
    // 0.
    case 10: Acc = double(~RoundI64(X)); break;
    case 11: Acc = double(RoundI64(X) ^ RoundI64(Acc)); break;
    default: break;
    }
    return 0;
}

// C is the sign of left compared with right. Only codes 12 to 17 may come here, since 17 is left
// to the default.
bool Compare(uint8_t Op, int C)
{
    switch (Op) {
    case 12: return C > 0;
    case 13: return C < 0;
    case 14: return C == 0;
    case 15: return C != 0;
    case 16: return C >= 0;
    default: return C <= 0;
    }
}

// Cuts blanks, tabs and other control characters, NUL included. A text of nothing else gives an
// empty one.
QString TrimBelow33(const QString& S, bool Left, bool Right)
{
    qsizetype b = 0, e = S.size();
    if (Left) while (b < e && S[b].unicode() < 33) ++b;
    if (Right) while (e > b && S[e - 1].unicode() < 33) --e;
    return S.mid(b, e - b);
}

} // namespace

// Takes the longest number at the start and ignores the rest: "12abc" gives 12, and a text that
// starts with no number gives 0. Cutting the number out first keeps strtod from accepting other
// forms it knows, such as hexadecimal, "inf" or "nan".
double ODFValText(QStringView T)
{
    qsizetype i = 0;
    while (i < T.size() && T[i] == QChar(' ')) ++i;
    const qsizetype start = i;
    if (i < T.size() && (T[i] == QChar('+') || T[i] == QChar('-'))) ++i;
    auto digit = [&](qsizetype k) { return k < T.size() && T[k] >= QChar('0') && T[k] <= QChar('9'); };
    bool any = false;
    while (digit(i)) { ++i; any = true; }
    if (i < T.size() && T[i] == QChar('.')) {
        ++i;
        while (digit(i)) { ++i; any = true; }
    }
    if (!any) return 0;
    qsizetype end = i;
    // The exponent counts only when a digit follows: "1.5e" ends before the "e" and gives 1.5.
    if (i < T.size() && (T[i] == QChar('E') || T[i] == QChar('e'))) {
        qsizetype k = i + 1;
        if (k < T.size() && (T[k] == QChar('+') || T[k] == QChar('-'))) ++k;
        if (digit(k)) {
            while (digit(k)) ++k;
            end = k;
        }
    }
    const QByteArray text = T.mid(start, end - start).toLatin1();
    return std::strtod(text.constData(), nullptr);
}

TODFToken::TODFToken(TODFFile* aodf, double Value, uint8_t AType, const QString& st, uint8_t AOperator,
                     std::unique_ptr<TODFFormula> ANext)
    : ODF(aodf), ttkValue(Value), ttkString(st), ttkType(AType), ttkOperator(AOperator),
      ttkChildExpr(std::move(ANext))
{}

TODFToken::~TODFToken() = default;

// The pointer given stays good when more tokens are added, as only the owning pointers move in the
// vector. The parser relies on this.
TODFToken* TODFFormula::Add(std::unique_ptr<TODFToken> Token)
{
    FList.push_back(std::move(Token));
    return FList.back().get();
}

TODFToken* TODFFormula::GetItems(int Index) const
{
    return Index >= 0 && Index < Count() ? FList[size_t(Index)].get() : nullptr;
}

namespace {
int FieldValue(const TStructItem& Field, double& Value, QString& st);
int OperandValue(const TODFToken& Token, double& Value, QString& st);
} // namespace

// Works strictly from left to right, with no precedence: 2+3*4 goes 2, 5, 20, and conditions need
// brackets, as in (A=1)&(B=2). Numbers gather in Value and texts in st. The kind is that of the
// first operand until a comparison makes it logical, so a date plus a number stays a date. An
// empty expression leaves Value untouched, so callers set it beforehand.
int TODFFormula::GetValue(double& Value, QString& st) const
{
    if (FList.empty()) return fkNumber;
    int kind = fkNothing;
    uint8_t op = 0;
    for (size_t i = 0; i < FList.size(); ++i) {
        // "&" with a left side that rounds to 0 gives 0 whatever the operand: skip it when
        // evaluating it has no effect.
        if (op == 8 && FList[i]->ttkPure && RoundsToZero(Value)) {
            Value = 0;
            // The skipped token's operator still joins the next one; without this line the "&"
            // would be applied again to whatever follows.
            op = FList[i]->ttkOperator;
            continue;
        }
        double x = 0;
        QString xs;
        const int xk = OperandValue(*FList[i], x, xs);
        if (i == 0) {
            if (xk == fkText) st = std::move(xs);
            else if (xk != fkNothing) Value = x;
            kind = xk;
        } else if (op == 1) {
            // A text that would pass the limit is left out whole, not cut.
            if (xk == fkNumber || xk == fkDate) Value += x;
            else if (xk == fkText && st.size() + xs.size() <= MaxTextLength) st += xs;
        } else if (op >= 2 && op <= 11) {
            CombineNumbers(op, Value, x);
        } else if (op >= 12 && op <= 17) {
            // The kind of the right operand decides whether Value or st is compared. A true
            // comparison gives 1, while a true logical field gives -1; "&" of the two is 1, still
            // true.
            if (xk == fkNumber || xk == fkDate)
                Value = Compare(op, Value < x ? -1 : Value > x ? 1 : 0) ? 1 : 0;
            else if (xk == fkText)
                Value = Compare(op, CompareStr(st, xs)) ? 1 : 0;
            kind = fkLogical;
        }
        op = FList[i]->ttkOperator;
    }
    return kind;
}

// A child means a bracketed group or a function call; under a type that is neither, the token's
// own value is given and the child is not evaluated. OperandValue repeats some of these cases for
// speed, so a change here must be made there too.
int TODFToken::GetValue(double& Value, QString& st) const
{
    if (ttkChildExpr) {
        if (ttkType == ttField || ttkType == ttNumber) return ttkChildExpr->GetValue(Value, st);
        if (ttkType >= ttFirstFunction && ttkType <= ttLastFunction) return FunctionValue(Value, st);
        Value = ttkValue;
        return fkNumber;
    }
    if (ttkType == ttText) {
        st = ttkString;
        return fkText;
    }
    if (ttkType != ttField) {
        Value = ttkValue;
        return fkNumber;
    }
    const TStructItem* f = Field();
    // The file has ended or is not usable, or the field was not found: the expression goes on with
    // 0.
    if (!f) {
        Value = 0;
        return fkNumber;
    }
    return FieldValue(*f, Value, st);
}

namespace {

// The value of a field of the current record.
inline int FieldValue(const TStructItem& Field, double& Value, QString& st)
{
    const TStructItem* f = &Field;
    switch (f->FieldType()) {
    case ftString: {
        // Each byte is the character of the same code, up to the NUL or the field's end.
        const std::span<const uint8_t> b = f->Bytes();
        const auto* p = reinterpret_cast<const char*>(b.data());
        // The length is bounded by the field, since a text that fills it has no NUL.
        st = QString::fromLatin1(p, qsizetype(strnlen(p, b.size())));
        return fkText;
    }
    case ftChar: case ftUnicode: st = f->GetDataStr(); return fkText;
    case ftDate: Value = PackedDateToDateTime(f->fd().Packed()); return fkDate;
    // -1 has all bits set, so "&" keeps the other side as it is and "!" turns true into 0.
    case ftLogical: Value = f->flog() ? -1 : 0; return fkNumber;
    case ftMemo: Value = 0; return fkNumber;
    default: Value = f->GetDataValue(); return fkNumber;
    }
}

// One operand's value. The common operands of a search (numbers, fields, groups) are taken
// here rather than through the token, as this runs for every record.
inline int OperandValue(const TODFToken& Token, double& Value, QString& st)
{
    if (Token.ttkChildExpr) {
        if (Token.ttkType == ttField || Token.ttkType == ttNumber) return Token.ttkChildExpr->GetValue(Value, st);
    } else if (Token.ttkType != ttText && Token.ttkType != ttField) {
        Value = Token.ttkValue;
        return fkNumber;
    } else if (Token.ttkType == ttField) {
        if (const TStructItem* f = Token.Field()) return FieldValue(*f, Value, st);
    }
    return Token.GetValue(Value, st);
}

} // namespace

// The file may have been destroyed since the parse, so the reference is checked against the living
// file objects at each use.
TODFFile* TODFToken::File() const
{
    return ODF.Peek(TODFFile::Holds);
}

const TStructItem* TODFToken::Field() const
{
    const TODFFile* file = File();
    // The range test is made on the double before the cast and is written so that NaN fails it, as
    // the -1 of an unknown field does.
    if (!file || file->State() != 0 || !(ttkValue >= 0 && ttkValue < file->FieldCount())) return nullptr;
    return file->GetField(int(ttkValue));
}

// Gives the kind of the result and sets Value or st to match; fkNothing, for unsuitable arguments,
// leaves both as they were. The arguments of a list are all worked out before the function is
// chosen, so both branches of IIF are evaluated whichever is taken.
int TODFToken::FunctionValue(double& Value, QString& st) const
{
    const TODFFormula& child = *ttkChildExpr;
    // The single argument, or argument K of a list.
    double v = 0;
    QString s;
    int k = fkNothing;
    const bool list = HasArgumentList(ttkType);
    const int argc = list ? child.Count() : 1;
    std::vector<double> av(size_t(std::max(argc, 0)));
    std::vector<QString> as(av.size());
    std::vector<int> ak(av.size(), fkNothing);
    if (list) {
        for (int a = 0; a < argc; ++a) ak[size_t(a)] = child.GetItems(a)->GetValue(av[size_t(a)], as[size_t(a)]);
    } else if (ttkType != fnSUM && ttkType != fnRECCOUNT && ttkType != fnPI && ttkType != fnRECNO && ttkType != fnTODAY) {
        k = child.GetValue(v, s);
    }
    auto number = [&](double r) { Value = r; return fkNumber; };
    auto text = [&](const QString& r) { st = r; return fkText; };
    auto date = [&](double r) { Value = r; return fkDate; };
    const bool isNum = k == fkNumber, isText = k == fkText, isDate = k == fkDate;
    const QLocale locale;
    static const char* const DayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const VDayNames[] = {"Chủ nhật", "Thứ Hai", "Thứ Ba", "Thứ Tư", "Thứ Năm", "Thứ Sáu", "Thứ Bảy"};
    static const char* const MonthNames[] = {"January", "February", "March", "April", "May", "June", "July",
                                             "August", "September", "October", "November", "December"};
    static const char* const VMonthNames[] = {"Tháng Giêng", "Tháng Hai", "Tháng Ba", "Tháng Tư", "Tháng Năm",
                                              "Tháng Sáu", "Tháng Bảy", "Tháng Tám", "Tháng Chín", "Tháng Mười",
                                              "Tháng Mười Một", "Tháng Mười Hai"};
    switch (ttkType) {
    case fnINT: return number(std::trunc(v));
    case fnROUND: return number(double(RoundI64(v)));
    // Walks the file the formula was parsed for through its filter and index, then returns to the
    // record it was on. Each Go is a real move, so pending changes of the current record may be
    // written. A fourth SUM inside three others gives 0.
    case fnSUM: {
        TODFFile* odf = File();
        if (!odf || odf->State() != 0 || SumNesting >= MaxSumNesting) return number(0);
        ++SumNesting;
        const uint32_t back = odf->RecNo();
        double sum = 0;
        for (uint32_t p = 1; p <= odf->Reccount(); ++p) {
            odf->Go(p);
            double x = 0;
            QString xs;
            child.GetValue(x, xs);
            sum += x;
        }
        odf->Go(back);
        --SumNesting;
        return number(sum);
    }
    case fnRECCOUNT: {
        const TODFFile* odf = File();
        return number(odf ? odf->Reccount() : 0);
    }
    case fnSIN: return number(std::sin(v));
    case fnCOS: return number(std::cos(v));
    case fnTAN: return number(std::cos(v) == 0 ? 0 : std::sin(v) / std::cos(v));
    case fnCOTAN: return number(std::sin(v) == 0 ? 0 : std::cos(v) / std::sin(v));
    case fnABS: return number(std::fabs(v));
    case fnPI: return number(Pi);
    case fnARCTAN: return number(std::atan(v));
    // At 1 and -1 the division gives an infinity, whose arctangent is the right quarter turn.
    case fnARCSIN: return number(std::atan(v / std::sqrt(1 - v * v)));
    case fnARCCOS: return number(std::atan(std::sqrt(1 - v * v) / v));
    case fnSQR: return number(v * v);
    case fnSQRT: return number(std::sqrt(v));
    case fnLN: return number(std::log(v));
    case fnRADIAN: return number(v * Pi / 180);
    case fnLEFT: case fnRIGHT: case fnREPLICATE:
        if (argc != 2 || ak[1] != fkNumber) return fkNothing;
        if (ttkType == fnLEFT) return text(LeftText(as[0], RoundArg(av[1])));
        if (ttkType == fnRIGHT) return text(RightText(as[0], RoundArg(av[1])));
        // The count is limited so that count times length stays within MaxTextLength: a text of 4
        // characters is repeated at most 262144 times. An empty text counts as length 1 to avoid
        // dividing by zero.
        return text(RepeatText(as[0], int(std::min<qsizetype>(RoundArg(av[1]), MaxTextLength / std::max<qsizetype>(as[0].size(), 1)))));
    case fnIIF: {
        if (argc != 3) return fkNothing;
        // Any value but 0 is true, so the -1 of a logical field and the 1 of a comparison both
        // pass.
        const bool first = av[0] != 0 && (ak[1] == fkNumber || ak[1] == fkText || ak[1] == fkDate);
        const size_t pick = first ? 1 : 2;
        if (ak[pick] == fkText) st = as[pick];
        else Value = av[pick];
        return ak[pick];
    }
    case fnLEN: return number(isText ? s.size() : 0);
    case fnSPACE: return text(isNum ? SpaceText(int(std::min<qsizetype>(RoundArg(v), MaxTextLength))) : QString());
    case fnUPPER: case fnVUPPER: return isText ? text(locale.toUpper(s)) : fkNothing;
    case fnLOWER: case fnVLOWER: return isText ? text(locale.toLower(s)) : fkNothing;
    // Only the low 32 bits of the rounded value are kept.
    case fnHEX: return isNum ? text(IntToHexText(int32_t(uint32_t(RoundI64(v))))) : fkNothing;
    case fnBIN: return isNum ? text(ByteToBinText(uint32_t(RoundI64(v)))) : fkNothing;
    case fnAT: case fnRAT: {
        if (argc != 2) return fkNothing;
        // Without this an empty text would be found at once and give a place. Places count from 1:
        // B in "ABCB" is at 2 for AT and at 4 for RAT.
        if (as[1].isEmpty()) return number(0);
        const qsizetype at = ttkType == fnAT ? as[0].indexOf(as[1]) : as[0].lastIndexOf(as[1]);
        return number(double(at + 1));
    }
    case fnSUBSTR: return argc == 3 ? text(MidText(as[0], RoundArg(av[1]), RoundArg(av[2]))) : fkNothing;
    case fnREPLACE: return argc == 3 ? text(OverwriteText(as[0], as[1], RoundArg(av[2]))) : fkNothing;
    case fnSTR: {
        if (argc < 1) return fkNothing;
        // The number of arguments chooses the form: STR(3.7) gives "3", while with three arguments
        // up to 15 significant digits are kept, with the system's decimal separator.
        if (argc < 3) return text(QString::number(std::isfinite(av[0]) ? std::trunc(av[0]) : 0, 'f', 0));
        QString r = QString::number(av[0], 'g', 15);
        const QString sep = QLocale::system().decimalPoint();
        r.replace(QChar('.'), sep).replace(QChar(','), sep);
        return text(r);
    }
    case fnVAL: return isText ? number(ODFValText(s)) : fkNothing;
    case fnLTRIM: return text(isText ? TrimBelow33(s, true, false) : QString());
    case fnRTRIM: return text(isText ? TrimBelow33(s, false, true) : QString());
    case fnTRIM: return text(isText ? TrimBelow33(s, true, true) : QString());
    case fnRECNO: {
        const TODFFile* odf = File();
        return number(odf ? odf->RecNo() : 0);
    }
    case fnSTRVCHANGE: case fnSTRACHANGE: return text(isText ? s : QString());
    case fnTODAY: return date(double(QDate(1899, 12, 30).daysTo(QDate::currentDate())));
    case fnDATESTR: return text(isDate ? PackedDateToText(DateTimeToPackedDate(v)) : QString());
    case fnSTRDATE: return date(isText ? TextToDateTime(s) : 0);
    case fnDAY: case fnMONTH: case fnYEAR: case fnDOW: {
        // Only values of the date kind count; a plain number gives 0, even one that would be a
        // day.
        const QDate d = isDate ? DateOf(v) : QDate();
        if (!d.isValid()) return number(0);
        if (ttkType == fnDAY) return number(d.day());
        if (ttkType == fnMONTH) return number(d.month());
        if (ttkType == fnYEAR) return number(d.year());
        // Qt counts Monday as 1 and Sunday as 7; this makes Sunday 1 and Saturday 7, the order of
        // the day name tables. Monday gives 1 % 7 + 1 = 2.
        return number(d.dayOfWeek() % 7 + 1);
    }
    case fnDOWNAME: case fnDOWVNAME: {
        // Takes the day's number as DOW gives it, not a date; outside 1 to 7 the text is empty.
        const int n = isNum ? RoundArg(v) : 0;
        if (n < 1 || n > 7) return text(QString());
        return text(QString::fromUtf8(ttkType == fnDOWNAME ? DayNames[n - 1] : VDayNames[n - 1]));
    }
    case fnMONTHNAME: case fnVMONTHNAME: {
        const int n = isNum ? RoundArg(v) : 0;
        if (n < 1 || n > 12) return text(QString());
        return text(QString::fromUtf8(ttkType == fnMONTHNAME ? MonthNames[n - 1] : VMonthNames[n - 1]));
    }
    default: return number(ttkValue);
    }
}

namespace {

// SUM moves through the records, so an operand with a SUM anywhere inside must not be skipped by
// GetValue. The recursive call stands before "&& pure" so that every child is marked even when one
// before it was not pure.
bool MarkPure(TODFToken& Token)
{
    bool pure = Token.ttkType != fnSUM;
    if (Token.ttkChildExpr)
        for (int i = 0; i < Token.ttkChildExpr->Count(); ++i) pure = MarkPure(*Token.ttkChildExpr->GetItems(i)) && pure;
    Token.ttkPure = pure;
    return pure;
}

} // namespace

// Gives no sign of a text it could not read to the end: the formula then holds what was read so
// far. Marking comes last, as it needs the finished tree.
std::unique_ptr<TODFFormula> ParseODFFormula(TODFFile* ODF, const QString& Text)
{
    std::unique_ptr<TODFFormula> root = TParser(ODF, Text).Run();
    for (int i = 0; i < root->Count(); ++i) MarkPure(*root->GetItems(i));
    return root;
}

} // namespace pimoli
