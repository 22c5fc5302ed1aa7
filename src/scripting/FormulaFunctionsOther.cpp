// Built-in formula functions of the later groups that need nothing beyond the language: texts,
// application and scene variables, geometry, object lookup by name, the host's fixed answers and
// the call forms of procedures and user functions.
#include "scripting/FormulaFunctions.h"

#include "canvas/KQZGraphs.h"
#include "scene/Types.h"
#include "scripting/FormulaRandom.h"
#include "scripting/Macros.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace pimoli {

using namespace builtin;

namespace {


// ---- objects and rectangles ----

uint8_t FnGetObject(const TFormulaCall& C, double& V, QString&, TObject*& Obj)
{
    const TFormulaValue name = C.Fold();
    if (name.IsText() && C.Scene()) Obj = C.Scene()->GetObjectName(name.Text);
    V = ObjectReference(Obj);
    return vkObject;
}

uint8_t FnPtInRect(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    V = 0;
    if (C.Count() < 6) return vkBoolean;
    int64_t n[6];
    for (int i = 0; i < 6; ++i) {
        const TFormulaValue a = C.Arg(i);
        if (!a.IsNumber()) return vkBoolean;
        n[i] = FormulaRoundInt64(a.Number);
    }
    const bool inside = n[2] <= n[0] && n[0] < n[4] && n[3] <= n[1] && n[1] < n[5];
    V = inside ? 1 : 0;
    return vkBoolean;
}

uint8_t FnNoPicture(const TFormulaCall&, double&, QString&, TObject*&) { return vkObject; }
uint8_t FnZero(const TFormulaCall&, double&, QString&, TObject*&) { return vkNumber; }

// ---- variables ----

TFormulaVar FindVar(IFormulaVariables* List, const TFormulaValue& Name)
{
    if (!List || !Name.IsText()) return {};
    return List->FindFormulaVar(Name.Text);
}

IFormulaVariables* AppVars(const TFormulaCall& C) { return C.Scene() ? C.Scene()->AppVarList() : nullptr; }
IFormulaVariables* GlobalVars(const TFormulaCall& C) { return C.Scene() ? C.Scene()->GlobalVarList() : nullptr; }

// SETAPPVAR and SETGLOBALVAR: 1 whenever the variable exists; the value is stored only where its
// kind fits the variable, and an object turns a Number variable into an Object variable.
uint8_t SetVariable(const TFormulaCall& C, IFormulaVariables* List, double& V)
{
    V = 0;
    if (C.Count() < 2) return vkNumber;
    const TFormulaVar var = FindVar(List, C.Arg(0));
    if (!var) return vkNumber;
    const TFormulaValue value = C.Arg(1);
    switch (value.Kind) {
    case vkNumber:
        if (*var.VarType == vkNumber) *var.Value = value.Number;
        break;
    case vkString:
        if (*var.VarType == vkString) *var.StValue = value.Text;
        break;
    case vkObject:
        if (*var.VarType == vkObject || *var.VarType == vkNumber) {
            *var.VarType = vkObject;
            *var.ObjValue = value.Object;
            *var.Value = ObjectReference(value.Object);
        }
        break;
    default:
        break;
    }
    V = 1;
    return vkNumber;
}

uint8_t FnAppVarExists(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    return Number(V, FindVar(AppVars(C), C.Fold()) ? 1 : 0);
}

uint8_t FnGetAppVarInt(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const TFormulaVar var = FindVar(AppVars(C), C.Fold());
    return Number(V, var && *var.VarType == vkNumber ? *var.Value : 0);
}

uint8_t FnGetAppVarStr(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    const TFormulaValue name = C.Fold();
    const TFormulaVar var = FindVar(AppVars(C), name);
    return Text(St, var && *var.VarType == vkString ? *var.StValue : name.TextOf());
}

uint8_t FnSetAppVar(const TFormulaCall& C, double& V, QString&, TObject*&) { return SetVariable(C, AppVars(C), V); }

uint8_t FnGlobalVarExists(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    return Number(V, FindVar(GlobalVars(C), C.Fold()) ? 1 : 0);
}

uint8_t FnGetGlobalVarInt(const TFormulaCall& C, double& V, QString&, TObject*& Obj)
{
    const TFormulaVar var = FindVar(GlobalVars(C), C.Fold());
    if (var && *var.VarType == vkNumber) return Number(V, *var.Value);
    if (var && *var.VarType == vkObject) {
        Obj = *var.ObjValue;
        V = ObjectReference(Obj);
        return vkObject;
    }
    return Number(V, 0);
}

uint8_t FnGetGlobalVarStr(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    const TFormulaValue name = C.Fold();
    const TFormulaVar var = FindVar(GlobalVars(C), name);
    return Text(St, var && *var.VarType == vkString ? *var.StValue : name.TextOf());
}

uint8_t FnSetGlobalVar(const TFormulaCall& C, double& V, QString&, TObject*&) { return SetVariable(C, GlobalVars(C), V); }

// ---- texts ----

uint8_t FnStrDelete(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    if (C.Count() != 3) return vkNone;
    const TFormulaValue s = C.Arg(0);
    if (!s.IsText()) return vkString;
    const TFormulaValue index = C.Arg(1);
    if (!index.IsNumber()) return vkString;
    const TFormulaValue count = C.Arg(2);
    if (!count.IsNumber()) return vkString;
    const int64_t i = std::max<int64_t>(FormulaRoundInt64(index.Number), 1);
    const int64_t n = FormulaRoundInt64(count.Number);
    QString r = s.Text;
    if (i <= r.size() && n >= 1) r.remove(qsizetype(i - 1), qsizetype(std::min<int64_t>(n, r.size())));
    return Text(St, std::move(r));
}

uint8_t FnSetCharInString(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    if (C.Count() != 3) return vkString;
    const TFormulaValue s = C.Arg(0);
    if (!s.IsText() || s.Text.isEmpty()) return vkString;
    const TFormulaValue pos = C.Arg(1);
    if (!pos.IsNumber()) return Text(St, s.Text);   // a position that is no number changes nothing
    const int64_t n = FormulaRoundInt64(pos.Number);
    if (n < 1 || n > s.Text.size()) return Text(St, s.Text);
    const TFormulaValue ch = C.Arg(2);
    QChar c;
    if (ch.IsNumber()) {
        // A number above 0 is a code, even one that rounds to 0; 0 and below give a blank.
        c = ch.Number > 0 ? QChar(char16_t(uint64_t(FormulaRoundInt64(ch.Number)) & 0xFFFF)) : QChar(u' ');
    } else if (ch.IsText()) {
        c = ch.Text.isEmpty() ? QChar(u' ') : ch.Text[0];
    } else {
        return Text(St, s.Text);
    }
    QString r = s.Text;
    r[qsizetype(n - 1)] = c;
    return Text(St, std::move(r));
}

uint8_t FnHexToDec(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const TFormulaValue s = C.Fold();
    return Number(V, s.IsText() ? double(HexToInt(s.Text)) : 0);
}

// Distinct random integers between Low and High (both ends drawn half as often as the others),
// each padded with "0" to the width of High's text and followed by ",".
QString RandomNumbers(int64_t Low, int64_t High, int64_t Count, int64_t Exclude)
{
    const int64_t width = QString::number(High).size();
    const int64_t lo = std::min(Low, High), hi = std::max(Low, High);
    const double span = double(High) - double(Low);
    // Count is held to the values there are (less Exclude when it lies among them) and to the
    // longest text: drawing more distinct values than exist would never end.
    double available = double(hi) - double(lo) + 1;
    if (Exclude >= lo && Exclude <= hi) available -= 1;
    int64_t take = std::min<int64_t>(Count, int64_t(std::min(available, 9.0e18)));
    take = std::min<int64_t>(take, MaxFormulaTextLength / (width + 1));
    QString r;
    if (take <= 0) return r;
    r.reserve(qsizetype(take * (width + 1)));
    std::unordered_set<int64_t> drawn;
    auto usable = [&](int64_t v) { return v != Exclude && !drawn.contains(v); };
    for (int64_t k = 0; k < take; ++k) {
        int64_t v = 0;
        bool found = false;
        for (int attempt = 0; attempt < 1000 && !found; ++attempt) {
            v = FormulaRoundInt64(double(Low) + std::nearbyint(span * Random()));
            found = usable(v);
        }
        if (!found && hi - lo < (int64_t(1) << 25)) {
            // Almost every value is taken: draw among the rest with the same weights directly.
            std::vector<int64_t> rest;
            double total = 0;
            for (int64_t x = lo; x <= hi; ++x)
                if (usable(x)) {
                    rest.push_back(x);
                    total += (lo != hi && (x == lo || x == hi)) ? 0.5 : 1.0;
                }
            double pick = Random() * total;
            for (int64_t x : rest) {
                v = x;
                pick -= (lo != hi && (x == lo || x == hi)) ? 0.5 : 1.0;
                if (pick < 0) break;
            }
            found = !rest.empty();
        }
        while (!found) {
            v = FormulaRoundInt64(double(Low) + std::nearbyint(span * Random()));
            found = usable(v);
        }
        drawn.insert(v);
        QString t = QString::number(v);
        if (t.size() < width) t.prepend(QString(qsizetype(width) - t.size(), u'0'));
        r += t;
        r += u',';
    }
    return r;
}

uint8_t FnRndNumbers(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    if (C.Count() < 3) return vkString;
    int64_t n[3];
    for (int i = 0; i < 3; ++i) {
        const TFormulaValue a = C.Arg(i);
        if (!a.IsNumber()) return vkString;
        n[i] = FormulaRoundInt64(a.Number);
    }
    int64_t exclude = -1;
    if (C.Count() >= 4) {
        const TFormulaValue e = C.Arg(3);
        if (e.IsNumber()) exclude = FormulaRoundInt64(e.Number);
    }
    // Held where the span of the two bounds stays exact in a double.
    constexpr int64_t Limit = int64_t(1) << 52;
    const int64_t lo = std::clamp(n[0], -Limit, Limit), hi = std::clamp(n[1], -Limit, Limit);
    return Text(St, RandomNumbers(lo, hi, n[2], exclude));
}

QStringList TextLines(const QString& Text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return Text.split(lineEnd);
}

uint8_t FnValueOf(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    V = 0;
    if (C.Count() < 2) return vkNumber;
    const TFormulaValue list = C.Arg(0);
    if (!list.IsText()) return vkNumber;
    const TFormulaValue key = C.Arg(1);
    if (!key.IsText()) return vkNumber;
    for (const QString& line : TextLines(list.Text)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        if (MacroSameText(MacroTrim(QStringView(line).left(eq)), key.Text))
            return Number(V, PropTextToFloat(MacroTrim(QStringView(line).mid(eq + 1)), 0));
    }
    return vkNumber;
}

// The single operator of an answer's left side: '+' or '*' when every operator character in it
// is that one; 0 otherwise.
char16_t SingleOperator(const QString& Left)
{
    char16_t found = 0;
    for (QChar c : Left) {
        const char16_t u = c.unicode();
        if (u != u'+' && u != u'-' && u != u'*' && u != u':') continue;
        if (found && found != u) return 0;
        found = u;
    }
    return found == u'+' || found == u'*' ? found : 0;
}

void SplitAtEquals(const QString& S, QString& Left, QString& Right)
{
    const qsizetype eq = S.indexOf(u'=');
    if (eq <= 0) {
        Left = S;
        Right.clear();
    } else {
        Left = S.left(eq);
        Right = S.mid(eq);
    }
}

QStringList SortedOperands(QString Left, char16_t Op)
{
    Left.remove(u'(');
    Left.remove(u')');
    QStringList operands = Left.split(QChar(Op));
    std::sort(operands.begin(), operands.end());
    return operands;
}

bool SameExpression(QString Answer, QString Accepted)
{
    for (char16_t c : {u' ', u'^', u'~', u'[', u']'}) {
        Answer.remove(QChar(c));
        Accepted.remove(QChar(c));
    }
    if (Answer.isEmpty() || Accepted.isEmpty()) return false;
    const QStringList items = Accepted.split(u';');
    QString aLeft, aRight, bLeft, bRight;
    SplitAtEquals(Answer, aLeft, aRight);
    SplitAtEquals(items[0], bLeft, bRight);
    const char16_t op = SingleOperator(aLeft);
    // A sum or a product matches the first accepted form with its operands in any order.
    if (op && op == SingleOperator(bLeft) && aRight == bRight
        && SortedOperands(aLeft, op) == SortedOperands(bLeft, op))
        return true;
    return items.contains(Answer);
}

uint8_t FnIsSameExpress(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    V = 0;
    if (C.Count() < 2) return vkNumber;
    const TFormulaValue answer = C.Arg(0);
    if (!answer.IsText()) return vkNumber;
    const TFormulaValue accepted = C.Arg(1);
    if (!accepted.IsText()) return vkNumber;
    return Number(V, SameExpression(answer.Text, accepted.Text) ? 1 : 0);
}

// ---- geometry ----

// The first N arguments as numbers; false at the first missing or other argument.
bool NumberArgs(const TFormulaCall& C, int N, double* Out)
{
    if (C.Count() < N) return false;
    for (int i = 0; i < N; ++i) {
        const TFormulaValue a = C.Arg(i);
        if (!a.IsNumber()) return false;
        Out[i] = a.Number;
    }
    return true;
}

uint8_t FnAngleOfLine(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    double n[4];
    if (!NumberArgs(C, 4, n)) return vkNumber;
    return Number(V, PointAngle(float(n[0]), float(n[1]), float(n[2]), float(n[3])));
}

uint8_t FnLineLength(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    double n[4];
    if (!NumberArgs(C, 4, n)) return vkNumber;
    return Number(V, PointDistance(float(n[0]), float(n[1]), float(n[2]), float(n[3])));
}

uint8_t FnEndLinePointOfAngle(const TFormulaCall& C, double&, QString& St, TObject*&)
{
    // Each argument is evaluated once: seven when a rectangle is given, else the first three.
    double n[7];
    if (!NumberArgs(C, C.Count() >= 7 ? 7 : 3, n)) return vkString;
    QRect bounds;
    if (C.Count() >= 7) {
        const int64_t l = FormulaRoundInt(n[3]), t = FormulaRoundInt(n[4]);
        const int64_t r = FormulaRoundInt(n[5]), b = FormulaRoundInt(n[6]);
        const int64_t maxInt = std::numeric_limits<int>::max();
        bounds = QRect(int(l), int(t), int(std::clamp<int64_t>(r - l, 0, maxInt)),
                       int(std::clamp<int64_t>(b - t, 0, maxInt)));
    } else if (IFormulaScene* scene = C.Scene()) {
        bounds = QRect(0, 0, scene->ViewWidth(), scene->ViewHeight());
    }
    const QPoint p = AngleExitPoint(n[0], FormulaRoundInt(n[1]), FormulaRoundInt(n[2]), bounds);
    return Text(St, QStringLiteral("X=") + QString::number(p.x()) + QStringLiteral("\r\nY=") + QString::number(p.y()));
}

// ---- host ----

uint8_t FnPlatformName(const TFormulaCall&, double&, QString& St, TObject*&)
{
    return Text(St, QStringLiteral("WINDOWS"));
}

uint8_t FnNow(const TFormulaCall&, double& V, QString&, TObject*&)
{
    V = CurrentDateTimeDays();
    return vkDate;
}

// ---- procedure and user-function calls ----

// PROC only carries a procedure's arguments to the commands that call it; as a value it is 0.
uint8_t FnProc(const TFormulaCall&, double& V, QString&, TObject*&) { return Number(V, 0); }

// FUNC1 and FUNC2 are the call forms of user functions: the function bound when the formula was
// prepared runs; FUNC2 written literally binds none and gives no value.
uint8_t FnUserFunction(const TFormulaCall& C, double& V, QString& St, TObject*& Obj)
{
    return C.Token().UserFunctionValue(C.Info(), V, St, Obj);
}

} // namespace

void InstallOtherFormulaFunctions(TFormulaFunctionStore Store)
{
    const std::pair<int, TFormulaFunction> functions[] = {
        {54, FnGetObject}, {59, FnNoPicture}, {62, FnZero}, {73, FnAppVarExists},
        {82, FnPtInRect}, {84, FnGetAppVarInt}, {85, FnGetAppVarStr}, {87, FnSetAppVar},
        {110, FnPlatformName}, {111, FnGlobalVarExists}, {112, FnGetGlobalVarInt},
        {113, FnGetGlobalVarStr}, {114, FnSetGlobalVar}, {124, FnSetCharInString}, {126, FnValueOf},
        {127, FnEndLinePointOfAngle}, {128, FnAngleOfLine}, {129, FnLineLength}, {135, FnStrDelete},
        {141, FnNow}, {147, FnHexToDec}, {148, FnRndNumbers}, {154, FnIsSameExpress},
        {156, FnProc}, {157, FnUserFunction}, {158, FnUserFunction},
    };
    for (const auto& [number, function] : functions) Store(number, function);
}

} // namespace pimoli
