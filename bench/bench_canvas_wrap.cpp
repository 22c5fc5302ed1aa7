// Word wrap of a 2,000-character text by the text canvas against QTextLayout at the same width and
// font, measured and drawn; prints each pair's ratio (QTextLayout time / canvas time, at least 1
// is the goal).
#include "canvas/DibCanvas.h"

#include <QGuiApplication>
#include <QTextLayout>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace pimoli;

namespace {

constexpr float WrapWidth = 300; // logical units: 600 device pixels at the default scale
constexpr int SurfaceWidth = 620;
constexpr int SurfaceHeight = 2048;

// About 2,000 characters of lesson-like text: words of varied length, commas and full stops.
const QString& SampleText()
{
    static const QString text = [] {
        const char* words[] = {"con", "mèo", "nhỏ", "chạy", "quanh", "vườn", "hoa", "buổi", "sáng", "the",
                               "little", "cat", "runs", "around", "garden", "every", "morning", "bạn",
                               "hãy", "đếm", "những", "quả", "táo", "trên", "cây", "count", "apples",
                               "tree", "xanh", "đỏ", "vàng", "beautiful", "butterflies", "học", "sinh"};
        const unsigned n = unsigned(std::size(words));
        QString t;
        unsigned seed = 12345;
        int inSentence = 0;
        while (t.size() < 2000) {
            seed = seed * 1103515245u + 12345u;
            if (!t.isEmpty()) t += u' ';
            t += QString::fromUtf8(words[(seed >> 16) % n]);
            if (++inSentence > 6 + int((seed >> 8) % 8)) {
                t += ((seed >> 4) & 1) ? u'.' : u',';
                inSentence = 0;
            }
        }
        return t;
    }();
    return text;
}

// QTextLayout wrapping the text into lines of Width pixels, as a caller of Qt would.
qreal QtWrap(QTextLayout& L, const QFont& Font, int* Lines = nullptr)
{
    L.setText(SampleText());
    L.setFont(Font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    L.setTextOption(opt);
    L.beginLayout();
    qreal height = 0;
    int lines = 0;
    for (QTextLine line = L.createLine(); line.isValid(); line = L.createLine()) {
        line.setLineWidth(WrapWidth * 2);
        line.setPosition(QPointF(0, height));
        height += line.height();
        ++lines;
    }
    L.endLayout();
    if (Lines) *Lines = lines;
    return height;
}

// The four sides of the comparison, each with its own surface so that both drawing sides blend
// over the same picture. "Cold" switches between two fonts every time, so the canvas's caches
// of word widths and shaped lines never help and Qt's font engines are both warm.
class TWrapCase {
public:
    TWrapCase()
    {
        FCanvas.SetCanvasSize(SurfaceWidth, SurfaceHeight);
        FCanvas.BeginScene();
        FContext.BeginScene();
        for (float points : {12.0f, 12.001f}) {
            FCanvas.SetFontSize(points);
            FFonts.push_back(FCanvas.LayoutFont());
        }
        FCanvas.SetFontSize(12);
    }
    ~TWrapCase()
    {
        FCanvas.EndScene();
        FContext.EndScene();
    }

    float CanvasMeasure(bool Cold)
    {
        if (Cold) SwitchFont();
        QRectF r(0, 0, WrapWidth, 1000);
        return FCanvas.DrawFormatText(r, SampleText(), TDibFontDrawTextOptions{dtoWordBreak, dtoCalculate}, nullptr);
    }
    qreal QtMeasure(bool Cold)
    {
        QTextLayout L;
        return QtWrap(L, Font(Cold));
    }
    float CanvasDraw(bool Cold)
    {
        if (Cold) SwitchFont();
        QRectF r(0, 0, WrapWidth, 1000);
        return FCanvas.DrawFormatText(r, SampleText(), TDibFontDrawTextOptions{dtoWordBreak}, nullptr);
    }
    qreal QtDraw(bool Cold)
    {
        QTextLayout L;
        const qreal h = QtWrap(L, Font(Cold));
        QPainter* p = FContext.Canvas();
        p->setPen(Qt::black);
        L.draw(p, QPointF(0, 0));
        return h;
    }

    TDibCanvas& Canvas() { return FCanvas; }

private:
    void SwitchFont()
    {
        FFlip = !FFlip;
        FCanvas.SetFontSize(FFlip ? 12.001f : 12.0f);
    }
    const QFont& Font(bool Cold)
    {
        if (Cold) FQtFlip = !FQtFlip;
        return FFonts[Cold && FQtFlip ? 1 : 0];
    }

    TDibCanvas FCanvas;
    TXQDibContext FContext{SurfaceWidth, SurfaceHeight, TCanvasQuality::HighQuality};
    std::vector<QFont> FFonts;
    bool FFlip = false;
    bool FQtFlip = false;
};

TWrapCase& Case()
{
    static TWrapCase* c = new TWrapCase; // lives until the process ends, like the application
    return *c;
}

struct TSide {
    const char* Name;
    std::function<double()> Run;
};
struct TPair {
    const char* Name;
    TSide Ours;
    TSide Qt;
};

const std::vector<TPair>& Pairs()
{
    static const std::vector<TPair> pairs = {
        {"measure", {"BM_CanvasWrapMeasure", [] { return double(Case().CanvasMeasure(false)); }},
         {"BM_QTextLayoutWrapMeasure", [] { return double(Case().QtMeasure(false)); }}},
        {"measure (cold)", {"BM_CanvasWrapMeasureCold", [] { return double(Case().CanvasMeasure(true)); }},
         {"BM_QTextLayoutWrapMeasureCold", [] { return double(Case().QtMeasure(true)); }}},
        {"draw", {"BM_CanvasWrapDraw", [] { return double(Case().CanvasDraw(false)); }},
         {"BM_QTextLayoutWrapDraw", [] { return double(Case().QtDraw(false)); }}},
        {"draw (cold)", {"BM_CanvasWrapDrawCold", [] { return double(Case().CanvasDraw(true)); }},
         {"BM_QTextLayoutWrapDrawCold", [] { return double(Case().QtDraw(true)); }}},
    };
    return pairs;
}

void RegisterBenchmarks()
{
    for (const TPair& p : Pairs())
        for (const TSide* side : {&p.Ours, &p.Qt})
            benchmark::RegisterBenchmark(side->Name, [run = side->Run](benchmark::State& state) {
                for (auto _ : state) benchmark::DoNotOptimize(run());
            })->Unit(benchmark::kMicrosecond);
}

// Microseconds per call of Run over N calls.
double TimeOf(const std::function<double()>& Run, int N)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < N; ++i) benchmark::DoNotOptimize(Run());
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / N;
}

// The two sides of a pair in alternating rounds of about 30 ms each, so that a busy machine
// slows both alike; the median of the rounds' ratios.
void PairedRatio(const TPair& P)
{
    const double ours0 = TimeOf(P.Ours.Run, 3), qt0 = TimeOf(P.Qt.Run, 3);
    const int nOurs = std::max(3, int(30000 / std::max(ours0, 1.0)));
    const int nQt = std::max(3, int(30000 / std::max(qt0, 1.0)));
    std::vector<double> ratios, ours, qt;
    for (int round = 0; round < 15; ++round) {
        double o, q;
        if (round % 2) {
            q = TimeOf(P.Qt.Run, nQt);
            o = TimeOf(P.Ours.Run, nOurs);
        } else {
            o = TimeOf(P.Ours.Run, nOurs);
            q = TimeOf(P.Qt.Run, nQt);
        }
        ours.push_back(o);
        qt.push_back(q);
        ratios.push_back(q / o);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("%-15s canvas %8.1f us   QTextLayout %8.1f us   ratio %.2fx (rounds %.2f..%.2f; goal >= 1x)\n", P.Name,
                median(ours), median(qt), median(ratios), *lo, *hi);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RegisterBenchmarks();
    TDibCanvas& c = Case().Canvas();
    int lines = 0;
    {
        QTextLayout L;
        QtWrap(L, c.LayoutFont(), &lines);
    }
    QRectF r(0, 0, WrapWidth, 1000);
    const float h = c.DrawFormatText(r, SampleText(), TDibFontDrawTextOptions{dtoWordBreak, dtoCalculate}, nullptr);
    std::printf("text: %lld characters, width %.0f device pixels, font \"%s\" at %d px; lines: canvas %d, "
                "QTextLayout %d\n",
                static_cast<long long>(SampleText().size()), double(WrapWidth * c.ScaleFactor()),
                QFontInfo(c.LayoutFont()).family().toUtf8().constData(), QFontInfo(c.LayoutFont()).pixelSize(),
                RoundInt(h * c.ScaleFactor() / RoundInt(c.LineHeight() * c.ScaleFactor())), lines);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nPaired rounds (canvas and QTextLayout alternating):\n");
    for (const TPair& p : Pairs()) PairedRatio(p);
    benchmark::Shutdown();
    return 0;
}
