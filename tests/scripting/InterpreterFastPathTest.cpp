// The numeric forms of lines and For bodies against the general path: random formulas and random
// loop bodies run both ways must leave the same values, kinds and log lines.
#include "scene/Scene.h"
#include "scripting/Macros.h"
#include "scripting/Variables.h"

#include <QStringList>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

using namespace pimoli;

namespace {

// The outcome of one run: the application variables and the log.
struct TOutcome {
    std::vector<std::pair<QString, double>> Values;
    std::vector<uint8_t> Kinds;
    QStringList Log;
};

bool SameNumber(double A, double B)
{
    if (std::isnan(A) || std::isnan(B)) return std::isnan(A) && std::isnan(B);
    return std::memcmp(&A, &B, sizeof A) == 0 || A == B;
}

class TTwoWays {
public:
    // Runs Text once with the numeric forms and once without; the application variables start
    // from Start each time.
    static std::pair<TOutcome, TOutcome> Run(const QString& Text, const std::vector<std::pair<QString, double>>& Start,
                                             const QString& StringVar = {})
    {
        TOutcome fast = RunOnce(Text, Start, StringVar, true);
        TOutcome general = RunOnce(Text, Start, StringVar, false);
        return {fast, general};
    }

private:
    static TOutcome RunOnce(const QString& Text, const std::vector<std::pair<QString, double>>& Start,
                            const QString& StringVar, bool Fast)
    {
        TOutcome out;
        TXQScene scene;
        TVariableList app;
        for (const auto& [name, value] : Start) app.AddVar(name, vkNumber, value, QString(), nullptr);
        if (!StringVar.isEmpty()) app.AddVar(StringVar, vkString, 0, QStringLiteral("t"), nullptr);
        scene.AppVarList = &app;
        scene.OnLog = [&out](TObject*, const QString& Msg) { out.Log << Msg; };
        scene.SetPlaying(true);
        SetMacroFastPaths(Fast);
        std::unique_ptr<TMacroList> list = ParseMacroText(Text);
        if (list) {
            AnalyzeMacroList(&scene, nullptr, list.get());
            list->Decode(0);
            list->Execute(nullptr, 0);
            for (int i = 0; i < list->Count(); ++i) out.Kinds.push_back(list->GetItem(i)->LastReturnType());
        }
        SetMacroFastPaths(true);
        for (int i = 0; i < app.Count(); ++i) out.Values.emplace_back(app.GetItem(i)->Name, app.GetItem(i)->Value);
        return out;
    }
};

void ExpectSame(const TOutcome& Fast, const TOutcome& General, const QString& Text)
{
    const std::string text = Text.toStdString();
    ASSERT_EQ(Fast.Values.size(), General.Values.size()) << text;
    for (size_t i = 0; i < Fast.Values.size(); ++i)
        EXPECT_TRUE(SameNumber(Fast.Values[i].second, General.Values[i].second))
            << text << "\n" << Fast.Values[i].first.toStdString() << ": fast " << Fast.Values[i].second << ", general "
            << General.Values[i].second;
    EXPECT_EQ(Fast.Kinds, General.Kinds) << text;
    EXPECT_EQ(Fast.Log, General.Log) << text;
}

class TGenerator {
public:
    explicit TGenerator(uint32_t Seed) : FRandom(Seed) {}

    int Pick(int N) { return int(FRandom() % uint32_t(N)); }

    QString Atom()
    {
        static const char* const atoms[] = {"$a", "$b", "$c", "$a", "$b", "0", "1", "2", "3", "7", "2.5", "0.25",
                                            "-3", "-1", "1000", "$nope", "$s"};
        return QString::fromLatin1(atoms[Pick(int(std::size(atoms)))]);
    }

    QString Operator()
    {
        static const char* const ops[] = {"+", "-", "*", "/", "%", ":", "&", "|", "~", ">", "<", "=", "#", ">=", "<=",
                                          "+", "-", "*", "^"};
        return QString::fromLatin1(ops[Pick(int(std::size(ops)))]);
    }

    QString Formula(int Depth = 0)
    {
        const int n = 1 + Pick(4);
        QString f;
        for (int i = 0; i < n; ++i) {
            if (i > 0) f += Operator();
            if (Depth < 3 && Pick(4) == 0) f += u'(' + Formula(Depth + 1) + u')';
            else f += Atom();
        }
        return f;
    }

    // Well-formed numeric lines (a few ill-formed ones now and then), with loops that end.
    QStringList Body(int Depth)
    {
        QStringList lines;
        const int n = 1 + Pick(4);
        for (int i = 0; i < n; ++i) {
            static const char* const targets[] = {"$a", "$b", "$c"};
            const QString target = QString::fromLatin1(targets[Pick(3)]);
            switch (Depth < 2 ? Pick(9) : Pick(3)) {
            case 0:
            case 1:
            case 2:
                lines << target + QStringLiteral(" := ") + Formula();
                break;
            case 3:
                lines << QStringLiteral("If ") + Formula() << Body(Depth + 1);
                if (Pick(2)) lines << QStringLiteral("Else") << Body(Depth + 1);
                if (Pick(12) == 0) lines << QStringLiteral("Else");   // a second Else
                lines << QStringLiteral("EndIf");
                break;
            case 4: {
                const QString w = QStringLiteral("$w%1").arg(Depth);
                lines << w + QStringLiteral(" := 0") << QStringLiteral("While ") + w + QStringLiteral(" < 3")
                      << Body(Depth + 1) << w + QStringLiteral(" := ") + w + QStringLiteral(" + 1")
                      << QStringLiteral("EndWhile");
                break;
            }
            case 5: {
                const QString r = QStringLiteral("$r%1").arg(Depth);
                lines << r + QStringLiteral(" := 0") << QStringLiteral("Repeat") << Body(Depth + 1)
                      << r + QStringLiteral(" := ") + r + QStringLiteral(" + 1")
                      << QStringLiteral("Until ") + r + QStringLiteral(" >= 2");
                break;
            }
            case 6:
                lines << QStringLiteral("For $k%1 = %2 to %3").arg(Depth).arg(Pick(3)).arg(Pick(3)) << Body(Depth + 1)
                      << QStringLiteral("EndFor");
                break;
            case 7:
                lines << QStringLiteral("If ") + Formula() << QStringLiteral("Break") << QStringLiteral("EndIf");
                break;
            default:
                lines << QStringLiteral("// note");
                break;
            }
        }
        return lines;
    }

    std::vector<std::pair<QString, double>> Start()
    {
        static const double values[] = {0, 1, 2, -4, 0.5, 1000, 3};
        std::vector<std::pair<QString, double>> start;
        for (const char* name : {"$a", "$b", "$c", "$w0", "$w1", "$w2", "$r0", "$r1", "$r2"})
            start.emplace_back(QString::fromLatin1(name), values[Pick(int(std::size(values)))]);
        return start;
    }

private:
    std::mt19937 FRandom;
};

} // namespace

TEST(InterpreterFastPath, RandomFormulasGiveTheGeneralValues)
{
    TGenerator gen(20241226);
    for (int i = 0; i < 3000; ++i) {
        const QString f = gen.Formula();
        const QString text = QStringLiteral("$a := ") + f + QStringLiteral("\nIf ") + f + QStringLiteral("\n$b := 1\nEndIf");
        const auto [fast, general] = TTwoWays::Run(text, gen.Start(), gen.Pick(8) == 0 ? QStringLiteral("$s") : QString());
        ExpectSame(fast, general, text);
        if (HasFailure()) break;
    }
}

TEST(InterpreterFastPath, RandomLoopBodiesLeaveTheGeneralState)
{
    TGenerator gen(7);
    for (int i = 0; i < 600; ++i) {
        QStringList lines{QStringLiteral("Var $k0 Number"), QStringLiteral("Var $k1 Number"), QStringLiteral("Var $k2 Number")};
        if (gen.Pick(10) == 0) lines << QStringLiteral("Var $i String");   // a loop variable that is a text
        lines << QStringLiteral("For $i = 1 to %1").arg(1 + gen.Pick(4)) << gen.Body(0) << QStringLiteral("EndFor")
              << QStringLiteral("$c := $c + 0.5");
        const QString text = lines.join(u'\n');
        const auto [fast, general] = TTwoWays::Run(text, gen.Start(), gen.Pick(6) == 0 ? QStringLiteral("$s") : QString());
        ExpectSame(fast, general, text);
        if (HasFailure()) break;
    }
}

TEST(InterpreterFastPath, EdgesOfTheNumericForm)
{
    // Each row runs both ways; both must agree with each other and, where the row names them, with
    // the values of $a, $b and $c after the run (all start at 0) and the number of log lines that
    // report the missing variable.
    struct Case {
        const char* Text;
        bool Named;        // false: a misnested body, only the two paths are compared
        double A, B, C;
        int Missing;       // "Variable not found: $nope" lines
    };
    const Case cases[] = {
        {"$a := 3+(2>1)", true, 3, 0, 0, 0},                              // a boolean after '+' adds nothing
        {"$a := 5>3+1", true, 2, 0, 0, 0},                                // (5 > 3) + 1, boolean kind
        {"$a := (1>0)>(2>1)", true, 1, 0, 0, 0},                          // a boolean compared keeps the number
        {"$a := 7/0", true, 7, 0, 0, 0},                                  // division by zero leaves the number
        {"$a := 7%0|$b := 7:0|$c := -7%3", true, 7, 7, -1, 0},            // modulo and integer division
        {"$a := 0/0|If $a|$b := 1|EndIf", true, 0, 0, 0, 0},              // 0/0 leaves 0: the If does not hold
        {"$a := $nope + 1", true, 1, 0, 0, 1},                            // a missing variable is reported once
        {"$a := 1+($nope>1)", true, 1, 0, 0, 1},                          // also where the fold ignores the operand
        {"$a := $s + 1", true, 0, 0, 0, 0},                               // a text variable: the sum stays a text
        {"$a := 2^3", true, 8, 0, 0, 0},                                  // power takes the general path
        {"Var $k0 Number|For $i = 1 to 3|$a := $a + $nope|EndFor", true, 0, 0, 0, 3},   // once per evaluation
        {"Var $k0 Number|For $i = 1 to 3|$a := $a + $i|Var $x Number|EndFor", true, 6, 0, 0, 0},
        {"Var $k0 Number|For $i = 3 to 1|For $k0 = 1 to $i|$a := $a*10 + $k0|EndFor|EndFor", true, 123121, 0, 0, 0},
        // Break ends the whole run, not only the loop: $b is never set.
        {"Var $k0 Number|For $i = 1 to 5|If $i = 3|Break|EndIf|$a := $a + $i|EndFor|$b := 9", true, 3, 0, 0, 0},
        {"Var $k0 Number|For $i = 1 to 2|If $i = 1|$a := 1|Else|$a := 2|Else|$a := 3|EndIf|EndFor", false, 0, 0, 0, 0},
        {"Var $k0 Number|For $i = 1 to 2|EndIf|$a := $a + 1|EndFor", false, 0, 0, 0, 0},
        {"Var $k0 Number|For $i = 1 to 2|While $a < 5|$a := $a + 1|EndFor|EndWhile", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.Text).replace(u'|', u'\n');
        SCOPED_TRACE(c.Text);
        const auto [fast, general] = TTwoWays::Run(text, {{QStringLiteral("$a"), 0}, {QStringLiteral("$b"), 0},
                                                          {QStringLiteral("$c"), 0}},
                                                   QStringLiteral("$s"));
        ExpectSame(fast, general, text);
        if (!c.Named) continue;
        ASSERT_GE(fast.Values.size(), 3u);
        const double expected[] = {c.A, c.B, c.C};
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(SameNumber(fast.Values[i].second, expected[i]))
                << fast.Values[i].first.toStdString() << " = " << fast.Values[i].second << ", expected " << expected[i];
        EXPECT_EQ(fast.Log.filter(QStringLiteral("Variable not found: $nope")).size(), c.Missing);
    }
}
