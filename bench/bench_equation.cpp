// A row of 50 mixed equation elements (text runs, values, scripts, symbols) laid out and drawn on
// the text canvas, against QPainter drawing the same characters as one plain text; prints the row's
// time (goal at most 1 ms) and the ratio of the two.
#include "BenchFigures.h"

#include "canvas/DibCanvas.h"
#include "canvas/EQScript.h"
#include "canvas/EQSymbol.h"
#include "canvas/EQText.h"
#include "canvas/Equation.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace pimoli;

namespace {

constexpr int SurfaceWidth = 2400;
constexpr int SurfaceHeight = 120;

// Ten groups of five: x, ^2, +, y_i and a Greek letter; Plain collects the characters they show.
std::unique_ptr<TEquation> MixedRow(QString& Plain)
{
    auto eq = std::make_unique<TEquation>();
    for (int i = 0; i < 10; ++i) {
        eq->Add(std::make_unique<TEQSimpleExpression>(QStringLiteral("x")));
        eq->Add(std::make_unique<TEQSimpleSuperscript>(std::make_unique<TEQSimpleExpression>(QString::number(i))));
        auto value = std::make_unique<TEQSimpleValue>();
        value->SetExpression(QStringLiteral("+y"));
        eq->Add(std::move(value));
        eq->Add(std::make_unique<TEQSimpleSubscript>(std::make_unique<TEQSimpleExpression>(QStringLiteral("i"))));
        auto alpha = std::make_unique<TEQSymbolChar>();
        alpha->SetCharCode(uint8_t(97 + i));
        eq->Add(std::move(alpha));
        Plain += QStringLiteral("x%1+yi").arg(i) + QChar(0x03B1 + i);
    }
    return eq;
}

struct TBenchRow {
    TBenchRow()
    {
        Canvas.SetCanvasSize(SurfaceWidth, SurfaceHeight);
        Canvas.SetFontSize(12);
        Row = MixedRow(Plain);
        Surface.fill(Qt::transparent);
    }
    TDibCanvas Canvas;
    std::unique_ptr<TEquation> Row;
    QString Plain;
    QImage Surface{SurfaceWidth, SurfaceHeight, QImage::Format_ARGB32_Premultiplied};
};

TBenchRow& Bench()
{
    static TBenchRow* b = new TBenchRow; // lives until the process ends, like the application
    return *b;
}

void BM_EquationRowLayoutDraw(benchmark::State& state)
{
    TBenchRow& b = Bench();
    b.Canvas.BeginScene();
    for (auto _ : state) {
        b.Row->SetFontSize(12);
        b.Row->UpdateSpacing(b.Canvas.SpaceWidth());
        b.Row->SetBasePoint(QPointF(4, 40));
        b.Row->Invalidate(&b.Canvas);
        b.Row->Draw(&b.Canvas);
        benchmark::DoNotOptimize(b.Row->Width());
    }
    b.Canvas.EndScene();
}
BENCHMARK(BM_EquationRowLayoutDraw)->Unit(benchmark::kMillisecond);

void BM_QPainterPlainText(benchmark::State& state)
{
    TBenchRow& b = Bench();
    QPainter p(&b.Surface);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(b.Canvas.LayoutFont());
    p.setPen(Qt::black);
    for (auto _ : state) p.drawText(QPointF(8, 80), b.Plain);
}
BENCHMARK(BM_QPainterPlainText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::TFigureReporter figures;
    if (!bench::RunQtBenchmarks(argc, argv, figures)) return 1;
    const double row = figures.Of("BM_EquationRowLayoutDraw");
    const double plain = figures.Of("BM_QPainterPlainText");
    if (row > 0 && plain > 0)
        std::printf("50 mixed elements: layout and draw %.3f ms (goal at most 1), QPainter plain text %.3f ms, "
                    "ratio row / plain %.1f\n",
                    row, plain, row / plain);
    benchmark::Shutdown();
    return 0;
}
