// The formula language of scene scripts: compiler, name binding and the left-to-right evaluator.
//
// A formula is compiled once into a tree of tokens, bound once to its scene and then folded left to
// right each time its macro line runs. The operators fall into two levels: the splitting characters
// (# & + - < = > | ~ and the end of the text) end an operand wherever they stand, while a run of
// simple operands joined by * / : % ^ is one operand that becomes a group of its own. Parenthesised
// groups, calls and string literals take no part in that grouping, so 1+F(x)*2 is (1 + F(x)) * 2,
// and the text just before "(" is a function name, so 2*(3) calls a user function named "2*".
// Scene scripts rely on these readings; they are kept as they are.
#include "scripting/Formulas.h"

#include "scene/Types.h"
#include "scripting/FormulaFunctions.h"
#include "scripting/PropNames.h"

#include <QTime>
#include <charconv>
#include <cmath>
#include <limits>

namespace pimoli {

// A name's place in this table is its identity, so entries must not be reordered or removed.
// FindFormulaFunction returns the zero-based place plus 6 as the token type, while handlers
// register under the one-based place: TEXTOUT stands at index 78, is registered as 79 and compiles
// to type 84. Names must be upper case, because the lookup folds only the script's spelling.
const std::array<std::string_view, FormulaFunctionCount> FormulaFunctionNames = {
    "INT", "ROUND", "SIN", "COS", "TAN", "COTAN", "ABS", "PI", "ARCTAN", "ARCSIN", "ARCCOS", "SQR",
    "SQRT", "LN", "RADIAN", "LEFT", "RIGHT", "IIF", "LEN", "SPACE", "REPLICATE", "UPPER", "LOWER",
    "HEX", "BIN", "AT", "RAT", "SUBSTR", "REPLACE", "STR", "VAL", "LTRIM", "RTRIM", "TRIM", "VUPPER",
    "VLOWER", "TODAY", "DATESTR", "STRDATE", "DAY", "MONTH", "YEAR", "DOW", "RGB", "HLS", "NOT",
    "SEEK", "FIND", "GETMEMODIB", "GETMEMOTEXT", "GETMEMODATA", "COLLIDED", "LEADSTR", "GETOBJECT",
    "SCALEDIB", "GETDIBWIDTH", "GETDIBHEIGHT", "DIBFROMLIB", "DIBFROMJPGLIB", "ITEMS", "ITEMDATA",
    "DIBTEXTWIDTH", "CHR", "ORD", "STRINGS", "SHUFFLESTR", "GETCONTAINER", "GETFOCUS",
    "CURSORVISIBLE", "CURSORCOUNT", "ADDCURSOR", "REPLACECURSOR", "APPVAREXISTS", "NEWBYTEARRAY",
    "NEWINTARRAY", "ARRAY", "RND", "INTERSECT", "TEXTOUT", "TEXTWIDTH", "TEXTHEIGHT", "PTINRECT",
    "SCALEDIBID", "GETAPPVARINT", "GETAPPVARSTR", "ARRAYLEN", "SETAPPVAR", "FILECREATE", "FILEOPEN",
    "FILECLOSE", "FILEPOSITION", "FILEREAD", "FILEREADTEXT", "FILEREADUTEXT", "FILEWRITE",
    "FILEWRITETEXT", "FILESIZE", "FILEEXISTS", "FILEREADLN", "FILEWRITELN", "FILEEOF",
    "FILEFINDFIRST", "FILEFINDNEXT", "FILEFINDCLOSE", "FILEFINDINFO", "GETTABLEDATA", "CHARDRAW",
    "GETOBJCOUNT", "GETOBJECTOF", "PLATFORMNAME", "GLOBALVAREXISTS", "GETGLOBALVARINT",
    "GETGLOBALVARSTR", "SETGLOBALVAR", "CREATEDIBFROMTEXT", "GETDIBALPHA", "MOVEONLINE",
    "NEWOBJECTFROM", "SETTABLEDATA", "TABLEDATANEWROW", "TABLEDATAINSERTROW", "TABLEDATADELETEROW",
    "TABLEDATACLEAR", "SETCHARINSTRING", "INDEXOF", "VALUEOF", "ENDLINEPOINTOFANGLE", "ANGLEOFLINE",
    "LINELENGTH", "MOVEBYPATH", "WORDINTEXTATPOS", "MEDIALOADFROMFILE", "MEDIALOADFROMODF",
    "ADDEXERCISE", "STRDELETE", "ALPHAAT", "REQUIREBUFFER", "ITEMICON", "ITEMTRAILICON", "ISINVIEW",
    "NOW", "QUERYVALUE", "QUERYSTRING", "FILEDELETE", "GETMEMOSIZE", "LOADMEMODIBTOENTRY",
    "HEXTODEC", "RNDNUMBERS", "LOADMEMODIBTOTRACKER", "CREATENEWODFFROM", "SCENEEXISTS",
    "SETANIMATEVALUE", "GETANIMATEVALUE", "ISSAMEEXPRESS", "CANADDTEXT", "PROC", "FUNC1", "FUNC2",
};

namespace {

// Folds only a to z, independent of locale, so letters outside that range must match exactly.
constexpr char16_t FoldAZ(char16_t C) { return C >= u'a' && C <= u'z' ? char16_t(C - 32) : C; }

// B is compared as it stands and must already be upper case; only A is folded.
bool SameFunctionName(QStringView A, std::string_view B)
{
    if (A.size() != qsizetype(B.size())) return false;
    for (qsizetype i = 0; i < A.size(); ++i)
        if (FoldAZ(A[i].unicode()) != char16_t(B[size_t(i)])) return false;
    return true;
}

bool SameName(QStringView A, QStringView B)
{
    if (A.size() != B.size()) return false;
    for (qsizetype i = 0; i < A.size(); ++i)
        if (FoldAZ(A[i].unicode()) != FoldAZ(B[i].unicode())) return false;
    return true;
}

// Code 0 is in the set because At gives 0 past the end, so the last operand is flushed by the same
// path as any other.
bool IsSplitting(char16_t C)
{
    switch (C) {
    case 0: case u'#': case u'&': case u'+': case u'-': case u'<': case u'=': case u'>': case u'|':
    case u'~':
        return true;
    default:
        return false;
    }
}

// These characters do not end an operand while it is being collected. They stay in the buffer, and
// Flush later cuts the run at them.
bool IsMultiplicative(char16_t C)
{
    return C == u'*' || C == u'/' || C == u':' || C == u'%' || C == u'^';
}

// The decimal reading of a number operand (digits, '-' and '.'): its longest well-formed prefix,
// so "1.2.3" reads 1.2 and a lone "-" or "." reads 0.
double NumberLiteralValue(QStringView Text)
{
    // The narrowing to char loses nothing for callers that have passed the text through
    // IsNumberText, since digits, '-' and '.' are all ASCII.
    char buffer[MaxFormulaOperand + 1];
    const qsizetype n = std::min<qsizetype>(Text.size(), MaxFormulaOperand);
    for (qsizetype i = 0; i < n; ++i) buffer[i] = char(Text[i].unicode());
    double value = 0;
    // from_chars ignores the locale, so the point is the decimal mark on every system, and it
    // stops at the first character that does not fit.
    const auto [end, ec] = std::from_chars(buffer, buffer + n, value);
    // from_chars leaves value untouched here and uses one code for both too large and too small,
    // so the digits have to tell which it was. A long run of zeros after "0." gives 0, a huge
    // whole part gives an infinity with the sign of the text.
    if (ec == std::errc::result_out_of_range) {
        // Too many digits for a double: an overflow when a digit other than 0 precedes the point.
        bool big = false;
        for (const char* p = buffer; p < end && *p != '.'; ++p)
            if (*p >= '1' && *p <= '9') big = true;
        const bool negative = n > 0 && buffer[0] == '-';
        if (!big) return 0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    return ec == std::errc() ? value : 0.0;
}

std::unique_ptr<TToken> NewToken(double Value, uint8_t Type, const QString& Text, uint8_t Operator,
                                 std::unique_ptr<TFormula> Child = nullptr)
{
    return std::make_unique<TToken>(Value, Type, Text, nullptr, Operator, std::move(Child));
}

// A name keeps its text and the value 0 here; it means nothing until Prepare binds it to an
// object, variable or property.
std::unique_ptr<TToken> SimpleOperand(QStringView Text, uint8_t Operator)
{
    if (IsNumberText(Text)) return NewToken(NumberLiteralValue(Text), ttNumber, Text.toString(), Operator);
    return NewToken(0, ttName, Text.toString(), Operator);
}

// The compiler's state for one text.
class TFormulaCompiler {
public:
    // Blanks are removed before scanning, so FP and the lookahead index the stripped copy, not the
    // caller's text.
    explicit TFormulaCompiler(QStringView Text) : FText(StripFormulaBlanks(Text)) {}

    // Gives a formula in every case. After a refusal the half-built tree is emptied, so it
    // evaluates to the number 0 instead of to part of the text. FStack holds plain pointers into
    // the tree that root owns, so one compiler object serves one run.
    std::unique_ptr<TFormula> Run(bool& Refused)
    {
        auto root = std::make_unique<TFormula>();
        FStack.push_back(root.get());
        Refused = !Compile();
        if (Refused) root->Clear();
        return root;
    }

private:
    qsizetype Length() const { return FText.size(); }
    char16_t At(qsizetype I) const { return I >= 0 && I < FText.size() ? FText[I].unicode() : u'\0'; }
    TFormula* Current() const { return FStack.back(); }

    // Walks the text once, collecting characters in FBuffer until a splitter, quote, parenthesis
    // or comma turns them into tokens. False means that a limit on operand length, nesting or open
    // calls was passed.
    bool Compile()
    {
        const qsizetype len = Length();
        // The loop includes position len, where At gives 0; without that step the final operand
        // would never be flushed.
        for (FP = 0; FP <= len; ++FP) {
            const char16_t c = At(FP);
            if (FInString && c != u'"') {
                if (FP == len) break;        // no closing quote: the literal is dropped
                if (!Append(c)) return false;
                continue;
            }
            if (IsSplitting(c)) {
                // With nothing collected yet, '-' is a sign, not an operator. In 3--2 the first
                // '-' ends the operand 3 and the second begins "-2", which gives 5.
                if (c == u'-' && FBuffer.isEmpty()) {
                    if (!Append(c)) return false;
                } else {
                    // An empty buffer makes this do nothing, so a repeated operator such as the
                    // second '+' in 1++2 is skipped.
                    Flush();
                }
                continue;
            }
            switch (c) {
            case u'"':
                if (!FInString) {
                    FInString = true;       // the buffer is kept: text before a quote joins the literal
                } else {
                    // The literal is added directly because Flush would drop an empty one and
                    // would split its text at characters such as '*'. The operator is only looked
                    // at here: in "ab"+"cd" the loop still visits the '+', finds the buffer empty
                    // and adds nothing.
                    const uint8_t op = ReadOperator(FP + 1);
                    Current()->Add(NewToken(0, ttString, FBuffer, op));
                    FBuffer.clear();
                    FInString = false;
                }
                break;
            case u'(':
                if (!Open()) return false;
                break;
            case u')':
                Close();
                break;
            case u',':
                Comma();
                break;
            default:
                if (!Append(c)) return false;
                break;
            }
        }
        return true;
    }

    // The limit holds for string literals as well as operands, and passing it refuses the whole
    // formula instead of cutting the text.
    bool Append(char16_t C)
    {
        if (FBuffer.size() >= MaxFormulaOperand) return false;
        FBuffer.append(QChar(C));
        return true;
    }

    // The operator at position I; "<=" and ">=" consume their second character.
    uint8_t ReadOperator(qsizetype I)
    {
        const char16_t c = At(I);
        if ((c == u'<' || c == u'>') && At(I + 1) == u'=') {
            ++FP;
            return c == u'<' ? foLessEqual : foGreaterEqual;
        }
        return FormulaOperatorCode(QChar(c));
    }

    // The buffer becomes a token of the current formula, with the operator at the position.
    void Flush()
    {
        // Nothing is waiting after a closed parenthesis, a finished literal or a repeated
        // operator.
        if (FBuffer.isEmpty()) return;
        const uint8_t op = ReadOperator(FP);
        bool grouped = false;
        for (QChar ch : FBuffer)
            if (IsMultiplicative(ch.unicode())) grouped = true;
        std::unique_ptr<TToken> token;
        // The run becomes a child formula, itself folded left to right with no ranking inside:
        // 1+2*3 is 1 + (2*3) = 7, but 2*3^2 is (2*3)^2 = 36. The operator after the run goes on
        // the group token, not on its last operand.
        if (grouped) {
            auto child = std::make_unique<TFormula>();
            qsizetype start = 0;
            // Running to i equal to the size adds the operand after the last operator, which
            // carries foNone.
            for (qsizetype i = 0; i <= FBuffer.size(); ++i) {
                const char16_t ch = i < FBuffer.size() ? FBuffer[i].unicode() : u'\0';
                if (i < FBuffer.size() && !IsMultiplicative(ch)) continue;
                child->Add(SimpleOperand(QStringView(FBuffer).mid(start, i - start),
                                         i < FBuffer.size() ? FormulaOperatorCode(QChar(ch)) : uint8_t(foNone)));
                start = i + 1;
            }
            token = NewToken(0, ttNumber, QString(), op, std::move(child));
        } else {
            token = SimpleOperand(FBuffer, op);
        }
        Current()->Add(std::move(token));
        FBuffer.clear();
    }

    // The root counts as one entry, so MaxFormulaLevels formulas can be open above it. A call with
    // arguments takes two of them, its list and the current argument. The limit also keeps the
    // recursion of Prepare, evaluation and destruction bounded.
    bool Push(TFormula* F)
    {
        if (int(FStack.size()) > MaxFormulaLevels) return false;
        FStack.push_back(F);
        return true;
    }

    // Characters at depth 1 after the parenthesis at P, up to its partner: any above a blank?
    bool CallHasArguments(qsizetype P) const
    {
        int depth = 1;
        for (qsizetype i = P + 1; i < Length(); ++i) {
            const char16_t c = At(i);
            if (c == u'(') ++depth;
            else if (c == u')') --depth;
            if (depth == 0) break;
            if (depth == 1 && c != u')' && c > 32) return true;
        }
        return false;
    }

    // Starts a group or a call. A plain group and a call without arguments put one formula on the
    // stack; a call with arguments puts its list there and then the first argument's own formula,
    // so that Comma and Close can step from argument to argument.
    bool Open()
    {
        auto call = NewToken(0, ttNumber, QString(), foNone);
        bool hasArgs = false;
        if (!FBuffer.isEmpty()) {
            // The whole buffer is taken as the name, and a name missing from the table is a user
            // function. Its text is kept so that Prepare can look it up in the scene.
            uint8_t type = FindFormulaFunction(FBuffer);
            hasArgs = CallHasArguments(FP);
            if (type == ttUserFunction) {
                if (hasArgs) type = ttUserFunctionArgs;
                call->ttkFieldname = FBuffer;
            }
            call->ttkType = type;
            FBuffer.clear();
        }
        // Even F() gets an empty child, because TToken::GetValue tells a call from a plain value
        // by the child being there.
        call->ttkChildExpr = std::make_unique<TFormula>();
        TFormula* list = call->ttkChildExpr.get();
        // The token joins the tree before the limits are tested, so the root already owns it if
        // Push refuses. The list pointer stays good while the parent's vector grows, since only
        // the owning pointers move.
        Current()->Add(std::move(call));
        if (!Push(list)) return false;
        if (hasArgs) {
            // Entries leave FArgs when their call closes, so this limits calls with arguments that
            // are open at the same time, not the number of calls in a formula.
            if (int(FArgs.size()) >= MaxFormulaCalls) return false;
            FArgs.push_back(list);
            return AddArgument(list);
        }
        return true;
    }

    // Each argument is a group token with its own formula, which becomes the current one. F(1,,2)
    // therefore has three arguments, the middle one an empty formula that holds its place.
    bool AddArgument(TFormula* List)
    {
        auto arg = NewToken(0, ttNumber, QString(), foNone, std::make_unique<TFormula>());
        TFormula* expr = arg->ttkChildExpr.get();
        List->Add(std::move(arg));
        return Push(expr);
    }

    // Ends the innermost formula and puts the operator after ')' on the group or call token, which
    // is then the last token of the enclosing formula.
    void Close()
    {
        Flush();
        if (FStack.size() <= 1) return;   // no open parenthesis: dropped
        FStack.pop_back();
        // For a call with arguments the first pop removed only the last argument, leaving the list
        // on top. F(1) goes from root, list, argument to root, list and then to root. A plain
        // group is back at its parent after the first pop.
        if (!FArgs.empty() && FArgs.back() == Current()) {
            if (FStack.size() > 1) FStack.pop_back();
            FArgs.pop_back();
        }
        TToken* last = Current()->GetItems(Current()->Count() - 1);
        // Setting FP to the length makes the loop's own step end the scan, with the buffer already
        // flushed above.
        if (FP == Length() - 1) {
            if (last) last->ttkOperator = foNone;
            FP = Length();
            return;
        }
        const char16_t next = At(FP + 1);
        // These two belong to the enclosing call or group, so the loop must see them; the token
        // keeps foNone as the last operand there.
        if (next == u')' || next == u',') return;
        // Leaving the operator for the loop would read it twice: in (5)-3 the '-' would meet an
        // empty buffer, count as a sign and give 5 - (-3) = 8. In (2)*3 the '*' would start the
        // next operand's text.
        ++FP;   // the character after ')' is consumed whatever it is
        const uint8_t op = ReadOperator(FP);
        if (last) last->ttkOperator = op;
    }

    // Within a call's arguments this closes the current argument and opens the next in the same
    // list. At the top level the operand before the comma gets no operator.
    void Comma()
    {
        Flush();
        if (FStack.size() <= 1) return;   // outside any parenthesis: dropped
        FStack.pop_back();
        AddArgument(Current());          // same depth as before: cannot pass the limit
    }

    QString FText;
    qsizetype FP = 0;
    // Text of the operand or literal being read; outside a literal it may hold several operands
    // joined by * / : % ^.
    QString FBuffer;
    bool FInString = false;
    std::vector<TFormula*> FStack;   // open formulas; entry 0 the root
    std::vector<TFormula*> FArgs;    // open argument lists
};

// Halves to even, held inside int64 (the bit operators and integer division work on 64 bits).
int64_t Round64(double V) { return FormulaRoundInt64(V); }

// number ^ exponent by repeated multiplication; a negative exponent leaves the number.
double Power(double Base, double Exponent)
{
    // The exponent is rounded first, so 2^2.5 is 2^2 = 4. Clamping before the cast keeps a huge
    // exponent from wrapping to another sign.
    const int64_t e64 = Round64(Exponent);
    const int32_t e = int32_t(std::clamp<int64_t>(e64, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
    if (e < 0) return Base;
    if (e == 0) return 1;
    // Up to a few thousand factors the product is formed factor by factor. A longer product has
    // by then settled at 0, an infinity or +-1, or it is formed by pow: a 32-bit exponent would
    // otherwise mean up to two billion multiplications in one frame.
    constexpr int32_t MaxFactors = 4096;
    // The excluded bases settle in the loop's first round or so, which makes pow unnecessary for
    // them.
    if (e > MaxFactors && !(std::fabs(Base) == 1 || Base == 0 || std::isnan(Base) || std::isinf(Base)))
        return std::pow(Base, double(e));
    double r = Base;
    for (int32_t i = 1; i < e; ++i) {
        r *= Base;
        // From here further factors cannot change the size. For (-1)^5 the first round gives 1
        // with three factors left, an odd number, so the result is -1.
        if (r == 0 || std::isinf(r) || std::isnan(r) || std::fabs(r) == 1) {
            // Settled: only the sign can still change, by the parity of the remaining factors.
            const bool flip = Base < 0 && ((e - 1 - i) & 1);
            return flip ? -r : r;
        }
    }
    return r;
}

// Numbers at most this far apart count as equal for '=', '<=' and '>=', and neither counts as
// greater for '<' and '>'. This absorbs rounding, so 0.1+0.2=0.3 is true.
constexpr double Tolerance = 0.001;

// Combines the running result with the next operand R (kind K, number V, text S, object O) by
// the operator that stands between them.
void Combine(uint8_t Op, uint8_t& Kind, double& Num, QString& Text, TObject*& Obj, uint8_t K, double V,
             const QString& S, TObject* O)
{
    // The right operand's kind decides what an operator does, while the result mostly keeps the
    // kind of the first operand. The number and the text are carried side by side.
    switch (Op) {
    // The operand has already been evaluated, so its side effects stand, but its value is ignored:
    // 1,2 at the top level gives 1.
    case foNone:
        return;
    case foAdd:
        // Only the part that matches the right side's kind changes. 5+"a" appends to the text yet
        // remains the number 5, and adding an object adds its reference number and makes the
        // result a number.
        if (K == vkNumber || K == vkDate) Num += V;
        else if (K == vkString) AppendFormulaText(Text, S);
        else if (K == vkObject) {
            Num += V;
            Kind = vkNumber;
        }
        return;
    case foSub: Num -= V; return;
    case foMul: Num *= V; return;
    case foDiv:
        // Division by zero leaves the left number, so 6/0 is 6 and no infinity reaches the script.
        if (V != 0) Num /= V;
        return;
    case foMod: {
        // A right side that rounds to 0 leaves the left number, as '/' does.
        const int64_t a = Round64(Num), b = Round64(V);
        // The remainder by -1 is 0 for every number, but computing it for the lowest int64
        // overflows, so it is answered without dividing.
        if (b == -1) Num = 0;
        else if (b != 0) Num = double(a % b);
        return;
    }
    case foIntDiv: {
        // Both sides are rounded before dividing and the quotient is cut toward zero: 7.5:2 is 8:2
        // = 4, and -7:2 is -3. Division by -1 is done as a double because the lowest int64 has no
        // positive counterpart.
        const int64_t a = Round64(Num), b = Round64(V);
        if (b == -1) Num = -double(a);
        else if (b != 0) Num = double(a / b);
        return;
    }
    case foPower: Num = Power(Num, V); return;
    case foAnd: Num = double(Round64(Num) & Round64(V)); return;
    case foOr: Num = double(Round64(Num) | Round64(V)); return;
    case foXor: Num = double(Round64(Num) ^ Round64(V)); return;
    case foNot: Num = double(~Round64(V)); return;
    default:
        break;
    }
    // Comparisons give a boolean.
    const uint8_t kind = Kind;
    // The kind is changed up front, and the default cases below put it back for an operator code
    // that is no comparison.
    Kind = vkBoolean;
    if (K == vkBoolean || K == vkNone) return;
    if (K == vkString) {
        // Compares code units, so case matters. The left side is its text even when it is a
        // number, whose text is normally empty: 5="5" is false.
        bool r = false;
        switch (Op) {
        case foGreater: r = Text > S; break;
        case foLess: r = Text < S; break;
        case foEqual: r = Text == S; break;
        case foNotEqual: r = Text != S; break;
        case foGreaterEqual: r = Text >= S; break;
        case foLessEqual: r = Text <= S; break;
        default: Kind = kind; return;
        }
        Num = r ? 1 : 0;
        return;
    }
    bool r = false;
    switch (Op) {
    case foGreater: r = Num - V > Tolerance; break;
    case foLess: r = V - Num > Tolerance; break;
    // Objects are equal only when they are the same object; the ordering operators compare their
    // reference numbers.
    case foEqual: r = K == vkObject ? Obj == O : std::fabs(Num - V) <= Tolerance; break;
    case foNotEqual: r = K == vkObject ? Obj != O : Num != V; break;
    case foGreaterEqual: r = !(V - Num > Tolerance); break;
    case foLessEqual: r = !(Num - V > Tolerance); break;
    default: Kind = kind; return;
    }
    Num = r ? 1 : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Lexical helpers

uint8_t FindFormulaFunction(QStringView Name)
{
    // A linear search is enough because the compiler looks a name up once and keeps the code in
    // the token.
    for (size_t i = 0; i < FormulaFunctionNames.size(); ++i)
        if (SameFunctionName(Name, FormulaFunctionNames[i])) return uint8_t(i + 6);
    return ttUserFunction;
}

// Removes only the ordinary space, and only outside quotes; tabs stay. The quotes are kept because
// the compiler needs them to find the literals.
QString StripFormulaBlanks(QStringView Text)
{
    QString r;
    r.reserve(Text.size());
    bool inside = false;
    for (QChar c : Text) {
        if (c == u'"') inside = !inside;
        else if (c == u' ' && !inside) continue;
        r.append(c);
    }
    return r;
}

// Checks the characters, not the form, and leaves the rest to NumberLiteralValue. An empty text
// passes and reads as 0.
bool IsNumberText(QStringView Text)
{
    for (QChar c : Text)
        if (!((c >= u'0' && c <= u'9') || c == u'-' || c == u'.')) return false;
    return true;
}

// Knows single characters only; "<=" and ">=" are put together in ReadOperator. '!' neither splits
// nor groups, so it acts as an operator only right after ')' or a closing quote, and is otherwise
// part of the operand's text.
uint8_t FormulaOperatorCode(QChar Ch)
{
    switch (Ch.unicode()) {
    case u'+': return foAdd;
    case u'-': return foSub;
    case u'*': return foMul;
    case u'/': return foDiv;
    case u'%': return foMod;
    case u':': return foIntDiv;
    case u'^': return foPower;
    case u'&': return foAnd;
    case u'|': return foOr;
    case u'!': return foNot;
    case u'~': return foXor;
    case u'>': return foGreater;
    case u'<': return foLess;
    case u'=': return foEqual;
    case u'#': return foNotEqual;
    default: return foNone;
    }
}

// Each of these reads the local clock afresh, so an hour and a minute taken one after the other
// can fall on different sides of a change.
int CurrentHour() { return QTime::currentTime().hour(); }
int CurrentMinute() { return QTime::currentTime().minute(); }
int CurrentSecond() { return QTime::currentTime().second(); }
int CurrentMillisecond() { return QTime::currentTime().msec(); }

// ---------------------------------------------------------------------------------------------
// Compiling

std::unique_ptr<TFormula> ParseFormula(QStringView Text, bool* Refused)
{
    // The local flag lets callers pass null when they do not care. A refused text still gives a
    // formula, an empty one, never null.
    bool refused = false;
    auto formula = TFormulaCompiler(Text).Run(refused);
    if (Refused) *Refused = refused;
    return formula;
}

void FreeFormula(TFormula* Formula) { delete Formula; }

// Ownership passes to the slot, which carries FreeFormula as its deleter.
TFormulaSlot MakeFormulaSlot(std::unique_ptr<TFormula> Formula)
{
    return TFormulaSlot(Formula.release(), &FreeFormula);
}

// ---------------------------------------------------------------------------------------------
// TToken

TToken::TToken(double Value, uint8_t AType, const QString& st, TObject* obj, uint8_t AOperator,
               std::unique_ptr<TFormula> ANext)
    : ttkValue(Value), ttkString(st), ttkObject(obj), ttkType(AType), ttkOperator(AOperator),
      ttkChildExpr(std::move(ANext))
{
}

// Defined here because formulas and tokens own each other, and destroying the child needs the
// complete type of TFormula.
TToken::~TToken() = default;

// Gives the object found by Prepare, or null once it has been freed. Liveness is checked only when
// the scene's generation has changed, which keeps the usual read cheap. A forgotten object stays
// forgotten until Prepare runs again, even if another one takes its name.
TObject* TToken::BoundObject() const
{
    TObject* o = ttkObj.load(std::memory_order_acquire);
    if (!o || !FBoundScene) return o;
    const uint32_t generation = FBoundScene->ObjectGeneration();
    if (generation != FBoundGeneration.load(std::memory_order_acquire)) {
        // The scene has freed objects since the last look: forget this one if it was among them.
        if (!FBoundScene->ObjectAlive(o)) o = nullptr;
        ttkObj.store(o, std::memory_order_release);
        FBoundGeneration.store(generation, std::memory_order_release);
    }
    return o;
}

uint8_t TToken::GetValue(const TProccessInfo& Info, double& Value, QString& st, TObject*& obj) const
{
    Value = 0;
    st.clear();
    obj = nullptr;
    // The child is tested first because parenthesised groups, runs joined by '*' and call
    // arguments all carry the type ttNumber; without this they would read as their stored value 0.
    // For a call, the child is the argument list, which the function reaches through this token.
    if (ttkChildExpr) {
        if (ttkType == ttName || ttkType == ttNumber) return ttkChildExpr->GetValue(Info, Value, st, obj);
        // Every entry of the function table, PROC and the user-function calls included.
        if (ttkType >= ttFirstFunction && ttkType < ttFirstFunction + FormulaBuiltinCount)
            return RunFormulaFunction(TFormulaCall(Info, *this), Value, st, obj);
        Value = ttkValue;
        return vkNumber;
    }
    if (ttkType == ttName) return OperandValue(Info, Value, st, obj);
    if (ttkType == ttString) {
        st = ttkString;
        return vkString;
    }
    Value = ttkValue;
    return vkNumber;
}

// Works in stages: look up a '$' variable, find the target object, answer values that need no
// object, and last ask the scene for the target's property. Later stages overwrite what the
// variable lookup left in the outputs.
uint8_t TToken::OperandValue(const TProccessInfo& Info, double& Value, QString& st, TObject*& obj) const
{
    IFormulaScene* scene = Info.Animator;
    uint8_t kind = vkNumber;
    TObject* target = nullptr;

    // The caller's list comes first, then the global variables, then the application's, so a local
    // variable hides others with its name.
    if (ttkString.startsWith(u'$') && Info.VarList) {
        TFormulaVar var = Info.VarList->FindFormulaVar(ttkString);
        if (!var && scene)
            if (IFormulaVariables* list = scene->GlobalVarList()) var = list->FindFormulaVar(ttkString);
        if (!var && scene)
            if (IFormulaVariables* list = scene->AppVarList()) var = list->FindFormulaVar(ttkString);
        if (var) {
            kind = *var.VarType;
            switch (kind) {
            case vkNumber: Value = *var.Value; break;
            case vkString: st = *var.StValue; break;
            case vkObject:
                obj = *var.ObjValue;
                Value = ObjectReference(obj);
                break;
            default: break;
            }
        } else if (scene) {
            scene->LogMacroLine(QStringLiteral("Variable not found: ") + ttkString);
        }
        // A plain name is the variable's value; with a property after it (even one that names
        // no property) the value comes from the variable's object below.
        if (FVariablePath.isEmpty()) return kind;
        // A variable can outlive the object it refers to, so the scene must still know the object
        // before it becomes the target.
        if (var && ttkObjStyle == osVariable && *var.ObjValue && scene && scene->IsSceneObject(*var.ObjValue))
            target = *var.ObjValue;
    }

    // THIS and CURRENT are looked up at each evaluation, so one prepared tree can serve different
    // objects and follow a change of the current one.
    switch (ttkObjStyle) {
    case osBound: target = BoundObject(); break;
    case osThis: target = Info.AniObj; break;
    case osCurrent: target = scene ? scene->CurrentObj() : nullptr; break;
    default: break;   // osVariable: found above; osScene: none
    }

    // Scene-wide values, whatever the object.
    auto number = [&](double V) {
        // The variable stage may already have filled these outputs, so all three are set, not just
        // the number.
        Value = V;
        st.clear();
        obj = nullptr;
        return vkNumber;
    };
    auto text = [&](const QString& S) {
        Value = 0;
        st = S;
        obj = nullptr;
        return vkString;
    };
    // Answered before the target is tested, so these work for '@' names, which have no object, and
    // when the object named is missing. The cases are property numbers from FindPropertyIndex; 78
    // to 80 become global values 1 to 3.
    switch (ttkFunction) {
    case 78: case 79: case 80: return number(scene ? scene->GlobalValue(ttkFunction - 77) : 0);
    case 81: return number(scene ? scene->EventValue1() : 0);
    case 89: return number(scene ? scene->EventValue2() : 0);
    case 126: return number(CurrentHour());
    case 127: return number(CurrentMinute());
    case 128: return number(CurrentSecond());
    case 129: return number(CurrentMillisecond());
    case 148: return text(scene ? scene->EventString() : QString());
    case FormulaFieldId:
        Value = 0;
        st.clear();
        obj = nullptr;
        return scene ? scene->GetODFFieldInfo(target, ttkFieldname, Value, st) : vkNone;
    case 156: return text(scene ? scene->DataPath() : QString());
    case 159: return number(scene ? std::fabs(scene->PositionX()) : 0);
    case 160: return number(scene ? std::fabs(scene->PositionY()) : 0);
    case 162: return text(scene ? scene->CharacterPath() : QString());
    case 163: return text(scene ? scene->ScenePath() : QString());
    case 166: return number(scene ? scene->GraphX() : 0);
    case 167: return number(scene ? scene->GraphY() : 0);
    case 182: return number(scene && scene->ThisIsSubScene() ? 1 : 0);
    case 186: return number(scene ? scene->ViewWidth() : 0);
    case 187: return number(scene ? scene->ViewHeight() : 0);
    case 188: return number(scene && scene->EnableSizeX() ? 1 : 0);
    case 189: return number(scene && scene->EnableSizeY() ? 1 : 0);
    case 222: return text(QString(LocaleDecimalSeparator()));
    case 386: return number(scene ? scene->VisibleBounds().x() : 0);
    case 387: return number(scene ? scene->VisibleBounds().y() : 0);
    case 388: {
        // The right edge is x plus width, since QRect::right() gives one less: x 10 and width 100
        // give 110, not 109. Going to double first keeps the sum from overflowing an int.
        const QRect r = scene ? scene->VisibleBounds() : QRect();
        return number(double(r.x()) + r.width());
    }
    case 389: {
        const QRect r = scene ? scene->VisibleBounds() : QRect();
        return number(double(r.y()) + r.height());
    }
    case 392: return number(scene && scene->IsPhone() ? 1 : 0);
    case 399: case 440: return number(0);   // testing and designing: never in this program
    case 412: return number(scene ? scene->Width() : 0);
    case 413: return number(scene ? scene->Height() : 0);
    default: break;
    }

    // A name with no object behind it reads as the number 0, so one missing object does not stop
    // the rest of the formula.
    if (!target) {
        Value = 0;
        obj = nullptr;
        return kind;
    }
    st.clear();
    // No property was named, so the value is the object itself. Its reference number goes along
    // for operators that work on numbers.
    if (ttkFunction == 0) {
        obj = target;
        Value = ObjectReference(target);
        return vkObject;
    }
    Value = 0;
    obj = nullptr;
    return scene ? scene->GetObjectValue(target, ttkFunction, Value, st, obj) : vkNone;
}

// ttkProc comes from Prepare. Without it, or without a scene, the result is vkNone and the outputs
// stay as the caller set them; the message is logged only while the scene's diagnostics are on.
uint8_t TToken::UserFunctionValue(const TProccessInfo& Info, double& Value, QString& st, TObject*& obj) const
{
    IFormulaScene* scene = Info.Animator;
    if (!ttkProc || !scene) {
        if (scene && scene->MacroDiagnostics())
            scene->LogMacroLine(QStringLiteral("There is no function with name \"") + ttkFieldname);
        return vkNone;
    }
    return scene->CallUserFunction(ttkProc, Info, *this, Value, st, obj);
}

// ---------------------------------------------------------------------------------------------
// TFormula

TFormula::TFormula() = default;
TFormula::~TFormula() = default;

void TFormula::Clear() { FList.clear(); }

void TFormula::Add(std::unique_ptr<TToken> Token)
{
    if (Token) FList.push_back(std::move(Token));
}

// An index out of range gives null, which lets the compiler ask for item Count() - 1 of an empty
// formula.
TToken* TFormula::GetItems(int Index) const
{
    return Index >= 0 && Index < Count() ? FList[size_t(Index)].get() : nullptr;
}

// Must run before names and user functions can give their values. It may run again on the same
// tree, which binds everything anew to the given scene.
void TFormula::Prepare(IFormulaScene* Ani) { PrepareTokens(Ani, this); }

namespace {

// How a name finds its object; Obj is set for a name bound now.
uint8_t ResolveName(IFormulaScene* Ani, const QString& Name, TObject*& Obj)
{
    // The reserved words are tested first, so a scene object called THIS or CURRENT cannot be
    // reached by that name. A name not found stays osBound with no object and later reads as 0.
    Obj = nullptr;
    if (SameName(Name, u"THIS")) return osThis;
    if (SameName(Name, u"CURRENT")) return osCurrent;
    if (!Ani || Name.isEmpty()) return osBound;
    if (Name.startsWith(u'$')) return osVariable;
    Obj = Ani->GetObjectName(Name);
    if (!Obj && Ani->MacroDiagnostics()) Ani->LogMacroLine(QStringLiteral("Object not found: ") + Name);
    return osBound;
}

} // namespace

// Binds this list and everything below it. It writes plain fields such as ttkString, so no other
// thread may be evaluating the tree meanwhile.
void TFormula::PrepareTokens(IFormulaScene* Ani, TFormula* List)
{
    if (!List) return;
    for (const auto& token : List->FList) {
        TToken& t = *token;
        t.FBoundScene = Ani;
        // The generation is noted before the names are looked up, so an object freed afterwards
        // makes BoundObject check again.
        t.FBoundGeneration.store(Ani ? Ani->ObjectGeneration() : 0, std::memory_order_relaxed);
        t.ttkObj.store(nullptr, std::memory_order_relaxed);
        if (t.ttkType == ttUserFunction || t.ttkType == ttUserFunctionArgs) {
            // An unknown function leaves null here and is reported when it is called, not when it
            // is bound.
            t.ttkProc = Ani && !t.ttkFieldname.isEmpty() ? Ani->GetFunc(t.ttkFieldname) : nullptr;
        } else if (t.ttkType == ttName && !t.ttkChildExpr && !t.ttkString.isEmpty()) {
            // A variable path keeps only the variable's name in ttkString; the rest is kept aside
            // so that a second Prepare of the same tree sees the whole operand again.
            const QString name =
                t.FVariablePath.isEmpty() ? t.ttkString : t.ttkString + u'.' + t.FVariablePath;
            t.FVariablePath.clear();
            TObject* obj = nullptr;
            t.ttkFieldname.clear();
            // The name is looked up with its '@', and osScene leaves it without a target object.
            if (name.startsWith(u'@')) {
                t.ttkFunction = int16_t(FindPropertyIndex(name));
                t.ttkObjStyle = osScene;
            } else {
                // Only the first dot separates, so "$v.a.b" is the variable "$v" with the path
                // "a.b".
                const qsizetype dot = name.indexOf(u'.');
                if (dot < 0) {
                    t.ttkObjStyle = ResolveName(Ani, name, obj);
                    t.ttkFunction = 0;
                } else {
                    const QString left = name.left(dot);
                    const QString right = name.mid(dot + 1);
                    t.ttkObjStyle = ResolveName(Ani, left, obj);
                    // A '$' after the dot names a data field, not a property: "obj.$Name" keeps
                    // "Name" and takes the field number in place of a property index.
                    if (right.startsWith(u'$')) {
                        t.ttkFieldname = right.mid(1);
                        t.ttkFunction = FormulaFieldId;
                    } else {
                        t.ttkFunction = int16_t(FindPropertyIndex(right));
                    }
                    if (t.ttkObjStyle == osVariable) {
                        // Evaluation looks the variable up by ttkString, so the path must not stay
                        // in it. "$v.Left" is kept as "$v" and "Left", which the next Prepare
                        // joins again.
                        t.ttkString = left;
                        t.FVariablePath = right;
                    }
                }
            }
            t.ttkObj.store(obj, std::memory_order_release);
        }
        if (t.ttkChildExpr) PrepareTokens(Ani, t.ttkChildExpr.get());
    }
}

// Folds the tokens from left to right with no ranking: 1-2-3 is (1-2)-3 = -4. An empty formula
// gives the number 0. Every operand is evaluated, even when the result is already settled, so
// calls in it always run.
uint8_t TFormula::GetValue(const TProccessInfo& Info, double& Value, QString& st, TObject*& obj) const
{
    Value = 0;
    st.clear();
    obj = nullptr;
    uint8_t kind = vkNumber;
    uint8_t op = foNone;
    bool first = true;
    for (const auto& token : FList) {
        double v = 0;
        QString s;
        TObject* o = nullptr;
        const uint8_t k = token->GetValue(Info, v, s, o);
        // The first operand sets the kind and the starting value; it does not go through Combine,
        // as no operator stands before it.
        if (first) {
            switch (k) {
            case vkNumber: case vkDate: case vkBoolean: Value = v; break;
            case vkString: st = s; break;
            case vkObject:
                obj = o;
                Value = v;
                break;
            default: break;
            }
            kind = k;
            first = false;
        } else {
            Combine(op, kind, Value, st, obj, k, v, s, o);
        }
        // A token stores the operator that follows it, so it is held back for the next operand;
        // the last token's operator is never used.
        op = token->ttkOperator;
    }
    return kind;
}

// A null formula gives vkNone and leaves the outputs untouched, unlike an empty formula, which
// clears them and gives the number 0.
uint8_t EvaluateFormula(IFormulaScene* Animator, TObject* AniObj, IFormulaVariables* VarList,
                        const TFormula* Formula, double& Value, QString& st, TObject*& obj)
{
    if (!Formula) return vkNone;
    const TProccessInfo info{Animator, AniObj, VarList};
    return Formula->GetValue(info, Value, st, obj);
}

} // namespace pimoli
