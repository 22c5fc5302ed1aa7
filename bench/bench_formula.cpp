// Formula speed: compiling a typical macro parameter, and evaluating compiled formulas as every
// object does each frame.
#include "scripting/FormulaFunctions.h"
#include "scripting/Formulas.h"

#include <benchmark/benchmark.h>

#include <deque>

using namespace pimoli;

namespace {

// Two local variables, looked up by name as a running macro's list is.
class TBenchVariables : public IFormulaVariables {
public:
    struct TItem {
        QString Name;
        uint8_t Type;
        double Value;
        QString St;
        TObject* Obj = nullptr;
    };
    TBenchVariables()
    {
        FItems.push_back({QStringLiteral("$speed"), vkNumber, 4, {}});
        FItems.push_back({QStringLiteral("$x"), vkNumber, 120, {}});
    }
    // Hands out pointers into the item itself, so the formula works on the stored value and not on
    // a copy. Case is ignored, and an unknown name gives an empty result.
    TFormulaVar FindFormulaVar(QStringView Name) override
    {
        for (TItem& i : FItems)
            if (i.Name.compare(Name, Qt::CaseInsensitive) == 0) return {&i.Type, &i.Value, &i.St, &i.Obj};
        return {};
    }

private:
    // A deque, because adding at its end leaves the addresses of existing items valid, and
    // FindFormulaVar gives those addresses away.
    std::deque<TItem> FItems;
};

void Evaluate(benchmark::State& State, const QString& Text, IFormulaVariables* Vars)
{
    // Parsing and preparing stay outside the loop, so only evaluation is timed. Vars may be null
    // for a text that names no variables.
    auto formula = ParseFormula(Text);
    formula->Prepare(nullptr);
    for (auto _ : State) {
        double v = 0;
        QString st;
        TObject* obj = nullptr;
        benchmark::DoNotOptimize(EvaluateFormula(nullptr, nullptr, Vars, formula.get(), v, st, obj));
        benchmark::DoNotOptimize(v);
    }
}

void BM_EvaluateArithmetic(benchmark::State& State)
{
    Evaluate(State, QStringLiteral("(1 + 2) * 3 - 4 / 5 + 6 * 7 % 4 > 10"), nullptr);
}

void BM_EvaluateWithVariables(benchmark::State& State)
{
    TBenchVariables vars;
    // With x = 120 and speed = 4, this compares 128 with 396 by the usual precedence, after two
    // lookups of $speed and one of $x.
    Evaluate(State, QStringLiteral("$x + $speed * 2 > 400 - $speed"), &vars);
}

void BM_EvaluateBuiltins(benchmark::State& State)
{
    Evaluate(State, QStringLiteral("ROUND(SIN(RADIAN(30)) * 100) + ABS(0 - 5)"), nullptr);
}

void BM_Compile(benchmark::State& State)
{
    const QString text = QStringLiteral("IIF($x > 400, $x - $speed * 2, ROUND($x + 10)) + 1");
    for (auto _ : State) {
        // Each pass times parsing, preparing and freeing a new formula. Nothing is evaluated, so
        // $x and $speed need no variable list here.
        auto formula = ParseFormula(text);
        formula->Prepare(nullptr);
        benchmark::DoNotOptimize(formula.get());
    }
}

} // namespace

BENCHMARK(BM_EvaluateArithmetic);
BENCHMARK(BM_EvaluateWithVariables);
BENCHMARK(BM_EvaluateBuiltins);
BENCHMARK(BM_Compile);
BENCHMARK_MAIN();
