// Macro parser: source text into statements, statements into macro items.
#include "scripting/Macros.h"

namespace pimoli {
namespace {

// Turns source text into a list that can run, in stages: the text is cut into lines, lines ending
// in ";" are joined into statements, ParseMacroLine makes one item of a statement, and
// MacroBlockOverflowLine checks the nesting of the finished list. RunMacroText adds analysis and
// execution. A null result covers both text without statements and refused text, and this number
// tells them apart: 0 for the first, a 1-based source line for the second. It is kept per thread
// and reset by the next parse there, so it must be read before that.
thread_local int GMacroErrorLine = 0;

// Folds ASCII letters only, so 'a' (97) becomes 'A' (65) and accented letters compare by exact
// value, whatever the locale.
char16_t FoldAZ(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// Compares without ASCII case. A shorter A fails inside the loop, as "EndI" does against "EndIf";
// a longer one passes the loop and fails the final length test.
bool SameTextLatin1(QStringView A, const char* B)
{
    qsizetype i = 0;
    for (; B[i]; ++i)
        if (i >= A.size() || FoldAZ(A[i].unicode()) != FoldAZ(char16_t(uint8_t(B[i])))) return false;
    return i == A.size();
}

// Every blank outside double quotes removed, as the formula compiler sees its text.
QString StripBlanksOutsideQuotes(QStringView Text)
{
    // A quote character toggles the state and is itself kept, so "a + "b c"" comes out as "a+"b
    // c"". After an unclosed quote the remaining blanks stay.
    QString out;
    out.reserve(Text.size());
    bool quoted = false;
    for (QChar c : Text) {
        if (c == u'"') quoted = !quoted;
        else if (c == u' ' && !quoted) continue;
        out += c;
    }
    return out;
}

// Unlike StripBlanksOutsideQuotes this ignores quotes, so blanks inside a quoted value go as well.
// ParseMacroLine uses it for Case values.
QString RemoveAllBlanks(QStringView Text)
{
    QString out;
    out.reserve(Text.size());
    for (QChar c : Text)
        if (c != u' ') out += c;
    return out;
}

} // namespace

// For a statement joined from several lines this is the last line joined, not the one it began on.
int MacroErrorLine() { return GMacroErrorLine; }

// The code is the table index plus one, which leaves 0 free to mean an unknown word: "show" gives
// 1 and "Hide" gives 2. MacroCommandName is the reverse.
uint16_t FindMacroCommand(QStringView Word)
{
    const std::span<const char* const> names = MacroCommandNames();
    for (int i = 0; i < MacroCommandCount; ++i)
        if (SameTextLatin1(Word, names[size_t(i)])) return uint16_t(i + 1);
    return 0;
}

// Leaves single blanks between words, so ParseMacroLine can split at the first blank and find the
// operand right behind it. Quoted text keeps its blanks: "Log   "a  b"" becomes "Log "a  b"". Tabs
// within the line are not blanks here and stay.
QString NormalizeBlanks(QStringView Line)
{
    const QString trimmed = MacroTrim(Line);
    QString out;
    out.reserve(trimmed.size());
    bool quoted = false;
    bool blank = false;
    for (QChar c : trimmed) {
        if (c == u'"') quoted = !quoted;
        if (!quoted && c == u' ') {
            if (blank) continue;
            blank = true;
        } else {
            blank = false;
        }
        out += c;
    }
    return out;
}

// Counts outside double quotes, so "f("(")" is balanced although it holds two opening signs. Empty
// text is balanced.
bool ParenthesesBalanced(QStringView Text)
{
    int depth = 0;
    bool quoted = false;
    for (QChar c : Text) {
        if (c == u'"') quoted = !quoted;
        else if (!quoted && c == u'(') ++depth;
        else if (!quoted && c == u')') --depth;
    }
    return depth == 0;
}

// Finds the comma that parts two parameters, passing over those in quotes or in a call's argument
// list. In "f(1,2),3" the comma at 3 lies at depth 1, so the result is 6. Returns -1 when there is
// none.
int FindTopLevelComma(QStringView Text)
{
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == u'"') quoted = !quoted;
        else if (quoted) continue;
        else if (c == u'(') ++depth;
        else if (c == u')') --depth;
        else if (c == u',' && depth == 0) return int(i);
    }
    return -1;
}

// Makes one item from one joined statement, or returns null when the command is unknown or its
// operands do not fit. The order of the tests matters: whole-line comment, trailing comment,
// assignment, then command word. The caller strips the blanks from the parameters afterwards.
std::unique_ptr<TMacroItem> ParseMacroLine(const QString& Line, bool CheckParentheses)
{
    const QString L = NormalizeBlanks(Line);
    auto item = std::make_unique<TMacroItem>();
    // Both names must be set together, because ToText rebuilds an assignment from the origin name
    // and the other commands from Name.
    auto setTarget = [&item](const QString& Target) {
        item->Name = Target;
        item->SetOriginName(Target);
    };

    // Handled before the parentheses are counted, so a comment line may hold unmatched ones. The
    // whole line goes into the target and Command stays as constructed.
    if (L.size() > 1 && L.startsWith(QStringLiteral("//"))) {
        setTarget(L);
        return item;
    }
    if (CheckParentheses && !ParenthesesBalanced(L)) return nullptr;

    // The comment begins at the first "//" (quotes do not protect it), with the blanks before it.
    QString S = L;
    const qsizetype slash = L.indexOf(QStringLiteral("//"));
    if (slash >= 0) {
        qsizetype start = slash;
        while (start > 0 && L[start - 1] == u' ') --start;
        // The blank before "//" is kept with the comment, since ToText appends Comment directly to
        // the trimmed statement.
        item->Comment = L.mid(start);
        S = L.left(start);
    }

    // Tested before the command word because an assignment has none: "$x := 5" gives target "$x"
    // and Parameter1 "5".
    const qsizetype assign = S.indexOf(QStringLiteral(":="));
    if (assign >= 0) {
        item->Command = mcSet;
        setTarget(MacroTrim(QStringView(S).left(assign)));
        item->Parameter1 = MacroTrim(QStringView(S).mid(assign + 2));
        return item;
    }

    const qsizetype blank = S.indexOf(u' ');
    const QStringView word = blank < 0 ? QStringView(S) : QStringView(S).left(blank);
    // Without a blank there are no operands and R is empty; the branches below decide whether
    // their command accepts that.
    const QString R = blank < 0 ? QString() : S.mid(blank + 1);
    const uint16_t command = FindMacroCommand(word);
    if (command == 0) return nullptr;
    item->Command = command;

    switch (command) {
    case mcIf: case mcWhile: case mcLoadScene: case mcLoadSubScene: case mcUntil: case mcLog:
        item->Parameter1 = R;
        break;
    case mcEndIf: case mcEndFor: case mcEndWhile: case mcBreak: case mcElse: case mcEndSelect:
    case mcCaseElse: case mcShowCursor: case mcHideCursor: case mcClearSubScene: case mcRepeat:
    case mcScenePause: case mcSceneResume: case mcInvalidate: case mcProcessLoop:
        break;
    // "For $i = 1 to 10" gives target "$i" and the bounds "1" and "10". The "=", the "$" and both
    // bounds' separator are required, and " to " needs its blanks so that letters inside a name do
    // not split the bounds.
    case mcFor: {
        const qsizetype eq = R.indexOf(u'=');
        if (eq < 0) return nullptr;
        const QString var = MacroTrim(QStringView(R).left(eq));
        if (!var.startsWith(u'$')) return nullptr;
        const QString bounds = MacroTrim(QStringView(R).mid(eq + 1));
        const qsizetype to = bounds.indexOf(QStringLiteral(" to "));
        if (to < 0) return nullptr;
        setTarget(var);
        item->Parameter1 = MacroTrim(QStringView(bounds).left(to));
        item->Parameter2 = MacroTrim(QStringView(bounds).mid(to + 4));
        break;
    }
    case mcSelect: case mcFreeData: case mcFreeArray:
        setTarget(MacroTrim(R));
        break;
    case mcCase:
        item->Parameter1 = RemoveAllBlanks(R);
        break;
    // Needs both a name and a type. The "$" is added when absent, so "Var n string" declares "$n",
    // and the type is stored in the table's spelling, "String", however it was typed.
    case mcVar: case mcGlobal: case mcAppVar: {
        const qsizetype b = R.indexOf(u' ');
        if (b < 0) return nullptr;
        QString var = MacroTrim(QStringView(R).left(b));
        if (var.isEmpty()) return nullptr;
        if (!var.startsWith(u'$')) var.prepend(u'$');
        const QString type = MacroTrim(QStringView(R).mid(b + 1));
        static const char* const Types[] = {"Number", "String", "Object"};
        const char* spelled = nullptr;
        for (const char* t : Types)
            if (SameTextLatin1(type, t)) spelled = t;
        if (!spelled) return nullptr;
        setTarget(var);
        item->Parameter1 = QString::fromLatin1(spelled);
        break;
    }
    // The first blank ends the name; what follows is kept whole as one parameter, commas included,
    // and may be absent.
    case mcDo: case mcDoThread: {
        const qsizetype b = R.indexOf(u' ');
        const QString name = MacroTrim(b < 0 ? QStringView(R) : QStringView(R).left(b));
        if (name.isEmpty()) return nullptr;
        setTarget(name);
        if (b >= 0) item->Parameter1 = MacroTrim(QStringView(R).mid(b + 1));
        break;
    }
    // The common form is a target, then one or two parameters parted by a top-level comma: "MoveTo
    // X 10,20" gives target "X", "10" and "20". The word form of Set also arrives here, since it
    // has no ":=".
    default: {
        const qsizetype b = R.indexOf(u' ');
        if (b < 0) {
            setTarget(MacroTrim(R));
            break;
        }
        QString target = R.left(b);
        // NULL before a parameter stands for no target and is stored as an empty name, which
        // ToText writes out as NULL again.
        if (MacroSameText(target, u"NULL")) target.clear();
        setTarget(target);
        const QString P = MacroTrim(QStringView(R).mid(b + 1));
        // Tested even when CheckParentheses is false, because the comma search depends on the
        // depth returning to zero.
        if (!ParenthesesBalanced(P)) return nullptr;
        const int comma = FindTopLevelComma(P);
        if (comma < 0) {
            item->Parameter1 = P;
            break;
        }
        item->Parameter1 = MacroTrim(QStringView(P).left(comma));
        // The comma is still at the front here, so a length under 2 means that nothing follows it,
        // and "10," is refused.
        const QString rest = MacroTrim(QStringView(P).mid(comma));
        if (rest.size() < 2) return nullptr;
        item->Parameter2 = MacroTrim(QStringView(rest).mid(1));
        break;
    }
    }
    return item;
}

// The run state of a macro holds MaxMacroBlockDepth levels each of If, While and Repeat; a For
// body and each Case of a Select run with levels of their own. Returns the 1-based line of the
// first block opened past that depth, 0 when the text fits.
int MacroBlockOverflowLine(const TMacroList& List)
{
    // One set of open-block counts. Case marks a set begun by a Case rather than a For, so that
    // each closing command drops only its own kind.
    struct TLevels { int If = 0, While = 0, Repeat = 0; bool Case = false; };
    // The first set belongs to the macro's outer level and stays at the bottom, so runs.back() is
    // valid throughout.
    std::vector<TLevels> runs(1);
    for (int i = 0; i < List.Count(); ++i) {
        // This reference points into the vector, so it must not be used after a set has been added
        // or removed; the branches that do so read run.Case first.
        TLevels& run = runs.back();
        // Counts the block before comparing, so exactly MaxMacroBlockDepth open levels fit and the
        // next one overflows.
        const auto open = [&](int& depth) { return ++depth > MaxMacroBlockDepth; };
        bool overflow = false;
        switch (List.GetItem(i)->Command) {
        case mcIf: overflow = open(run.If); break;
        case mcEndIf: --run.If; break;
        case mcWhile: overflow = open(run.While); break;
        case mcEndWhile: --run.While; break;
        case mcRepeat: overflow = open(run.Repeat); break;
        case mcUntil: --run.Repeat; break;
        case mcFor: runs.emplace_back(); break;
        case mcEndFor:
            if (runs.size() > 1 && !run.Case) runs.pop_back();
            break;
        case mcCase:
        case mcCaseElse:
            // A following Case ends the previous one's set, so sibling cases do not add up. The
            // first Case finds no Case set on top unless its Select stands inside another Case.
            if (run.Case) runs.pop_back();
            runs.emplace_back().Case = true;
            break;
        case mcEndSelect:
            if (run.Case) runs.pop_back();
            break;
        default: break;
        }
        if (overflow) return i + 1;
    }
    return 0;
}

std::unique_ptr<TMacroList> ParseMacroText(const QString& Text, bool CheckParentheses)
{
    GMacroErrorLine = 0;
    if (Text.isEmpty()) return nullptr;

    // Source lines at CR LF, CR or LF; a break at the very end opens no empty line.
    std::vector<QStringView> lines;
    const QStringView text(Text);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.push_back(text.mid(start, i - start));
            // CR LF is taken as one break; counting it as two would insert an empty line and shift
            // the later error lines.
            i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.push_back(text.mid(start));

    std::unique_ptr<TMacroList> list;
    std::vector<int> itemLines; // the source line each item ends on, for the error line
    size_t next = 0;
    while (next < lines.size()) {
        // After the increment, next is the 1-based number of the line just taken, which is why it
        // serves directly as the error line.
        QString statement = MacroTrim(lines[next++]);
        // A ";" at the end joins the next line; on the last line it is dropped.
        while (statement.endsWith(u';')) {
            // The parts are joined without adding a blank, so one that is needed must stand before
            // the ";": "Show ;" followed by "X" gives "Show X".
            statement.chop(1);
            if (next >= lines.size()) break;
            statement += MacroTrim(lines[next++]);
        }
        if (statement.isEmpty()) continue;

        std::unique_ptr<TMacroItem> item = ParseMacroLine(statement, CheckParentheses);
        if (!item) {
            GMacroErrorLine = int(next);
            return nullptr;
        }
        // A Case has already lost its blanks in ParseMacroLine, including those in quotes.
        if (item->Command != mcCase) item->Parameter1 = StripBlanksOutsideQuotes(item->Parameter1);
        item->Parameter2 = StripBlanksOutsideQuotes(item->Parameter2);
        if (!list) list = std::make_unique<TMacroList>();
        list->Add(std::move(item));
        itemLines.push_back(int(next));
    }
    // Blocks nested deeper than the run state holds are refused here rather than at run time.
    if (const int overflow = list ? MacroBlockOverflowLine(*list) : 0; overflow > 0) {
        // The overflow result counts items, while blank and joined lines make source lines differ
        // from them, so itemLines translates it.
        GMacroErrorLine = itemLines[size_t(overflow - 1)];
        return nullptr;
    }
    GMacroErrorLine = 0;
    return list;
}

// Parses, binds and runs text once; the list lives until Execute returns. Blank text or text that
// does not parse runs nothing, without a report to the caller. Analysis comes first, so that the
// items are prepared for Obj before they run.
void RunMacroText(TXQScene* Scene, TXQObjBase* Obj, const QString& Text)
{
    if (MacroTrim(Text).isEmpty()) return;
    std::unique_ptr<TMacroList> list = ParseMacroText(Text, true);
    if (!list) return;
    AnalyzeMacroList(Scene, Obj, list.get());
    list->Execute(Obj, 0);
}

} // namespace pimoli
