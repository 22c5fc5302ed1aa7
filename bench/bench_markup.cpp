// A formatted text of 2,000 characters with "~" codes and five inline equations, laid out
// word-wrapped and drawn through the canvas, against the same words without markup through the
// same routine; prints both and the ratio (goal at most 1.5).
#include "BenchFigures.h"

#include "canvas/DibCanvas.h"
#include "canvas/EQFence.h"
#include "canvas/EQFraction.h"
#include "canvas/EQRoot.h"
#include "canvas/EQText.h"
#include "canvas/Equation.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace pimoli;

namespace {

QString TextForm(TEquation& Eq)
{
    QString st;
    int index = 0;
    Eq.ExportTo(st, index);
    return st;
}

std::unique_ptr<TEQSimpleExpression> Run(const QString& S) { return std::make_unique<TEQSimpleExpression>(S); }

QString InlineEquation(int i)
{
    TEquation eq;
    if (i % 3 == 0) eq.Add(std::make_unique<TEQFraction>(Run(QString::number(i + 1)), Run(QStringLiteral("2"))));
    else if (i % 3 == 1) eq.Add(std::make_unique<TEQSquareRoot>());
    else eq.Add(std::make_unique<TEQFence>());
    eq.Add(Run(QStringLiteral("+x")));
    return QStringLiteral("~E") + TextForm(eq) + QStringLiteral("~e");
}

struct TTexts {
    QString Marked;
    QString Plain;
};

// The same words in both; the marked one wraps some of them in codes and holds five equations.
TTexts MakeTexts()
{
    TTexts t;
    const char* codes[] = {"~B", "~I", "~U", "~CFF8800", "~M", "~-", "~_", "~0", "~PCF", "~N"};
    int eqs = 0, k = 0;
    while (t.Marked.size() < 2000) {
        const QString word = QStringLiteral("chu%1").arg(k);
        t.Plain += word + u' ';
        if (k % 3 == 0) t.Marked += QString::fromLatin1(codes[(k / 3) % 10]);
        t.Marked += word + u' ';
        if (k % 40 == 20 && eqs < 5) t.Marked += InlineEquation(eqs++) + u' ';
        ++k;
    }
    while (eqs < 5) t.Marked += InlineEquation(eqs++);
    return t;
}

struct TBench {
    TBench()
    {
        Canvas.SetCanvasSize(1600, 1600);
        Canvas.SetFontSize(12);
        Canvas.SetTextColor(0x202020);
    }
    TDibCanvas Canvas;
    TTexts Texts = MakeTexts();
};

TBench& Bench()
{
    static TBench* b = new TBench; // lives until the process ends, like the application
    return *b;
}

void LayOutAndDraw(const QString& Text)
{
    TBench& b = Bench();
    b.Canvas.SetTextColor(0x202020);
    QRectF r(0, 0, 760, 760);
    b.Canvas.DrawFormatText(r, Text, TDibFontDrawTextOptions{dtoWordBreak, dtoCalculate}, nullptr);
    r = QRectF(0, 0, 760, 760);
    benchmark::DoNotOptimize(b.Canvas.DrawFormatText(r, Text, TDibFontDrawTextOptions{dtoWordBreak}, nullptr));
}

void BM_MarkupText(benchmark::State& state)
{
    Bench().Canvas.BeginScene();
    for (auto _ : state) LayOutAndDraw(Bench().Texts.Marked);
    Bench().Canvas.EndScene();
}
BENCHMARK(BM_MarkupText)->Unit(benchmark::kMillisecond);

void BM_PlainText(benchmark::State& state)
{
    Bench().Canvas.BeginScene();
    for (auto _ : state) LayOutAndDraw(Bench().Texts.Plain);
    Bench().Canvas.EndScene();
}
BENCHMARK(BM_PlainText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::TFigureReporter figures;
    if (!bench::RunQtBenchmarks(argc, argv, figures)) return 1;
    const double marked = figures.Of("BM_MarkupText");
    const double plain = figures.Of("BM_PlainText");
    if (marked > 0 && plain > 0)
        std::printf("2,000 characters with codes and five equations %.3f ms, without markup %.3f ms, "
                    "ratio %.2f (goal at most 1.5)\n",
                    marked, plain, marked / plain);
    benchmark::Shutdown();
    return 0;
}
