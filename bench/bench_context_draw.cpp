// Context picture draws (plain, half opacity) against bare QPainter::drawImage, with the ratios.
#include "core/XQContext.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <set>
#include <memory>
#include <string>

using namespace pimoli;

namespace {

// Draws one soft-edged picture at the same cycling positions through TXQDibContext and through a
// bare QPainter, at full and at half opacity. All four benchmarks share one fixture, which holds
// the picture in both forms and a surface for each side. The reporter collects the times by name
// while the runs go on, and main then prints bare time divided by context time for each opacity.
constexpr int PictureSize = 256;
constexpr int SurfaceWidth = 1024;
constexpr int SurfaceHeight = 768;

// A picture with soft alpha, so every pixel is blended rather than copied.
QImage MakePicture()
{
    QImage Img(PictureSize, PictureSize, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < PictureSize; ++y)
        for (int x = 0; x < PictureSize; ++x) {
            // Alpha stays in 128..255: it climbs to 255 where x + y is 127 and drops back to 128
            // at 128. The colours are premultiplied below because the image format stores them so.
            const int a = 128 + (x + y) % 128;
            Img.setPixel(x, y, qPremultiply(qRgba(x, y, 255 - x, a)));
        }
    return Img;
}

struct TFixture {
    TDibObject Dib{false};
    TXQDibContext Context{SurfaceWidth, SurfaceHeight};
    QImage BareSurface{SurfaceWidth, SurfaceHeight, QImage::Format_ARGB32_Premultiplied};
    QImage Picture;

    TFixture()
    {
        Picture = MakePicture();
        // Both sides start from the same pixels: the heap copy goes to the context's picture, and
        // Picture itself to QPainter.
        Dib.AssignBitmap(new QImage(Picture), true);
        BareSurface.fill(0);
    }
};

TFixture& Fixture()
{
    // Made on first use, which is inside a benchmark and so after main has created the
    // application, and then kept for all later runs.
    static TFixture F;
    return F;
}

// Positions cycle over the surface so that caches see the same work in both forms.
QPoint Place(int64_t i)
{
    // x stays in 0..767 and y in 0..511, so the whole picture lies on the surface and no draw is
    // clipped. For i = 21 the point is (777 % 768, 1113 % 512) = (9, 89).
    return QPoint(int(i * 37 % (SurfaceWidth - PictureSize)), int(i * 53 % (SurfaceHeight - PictureSize)));
}

void ContextDraw(benchmark::State& State, uint16_t Opacity)
{
    TFixture& F = Fixture();
    // The scene is opened and closed outside the loop, as the painter is in BareDraw, so only the
    // draws are timed.
    F.Context.BeginScene();
    int64_t i = 0;
    for (auto _ : State) {
        const QPoint p = Place(i++);
        F.Context.DrawDib(&F.Dib, float(p.x()), float(p.y()), Opacity);
    }
    F.Context.EndScene();
    // An item is a pixel, 65,536 to a draw.
    State.SetItemsProcessed(State.iterations() * PictureSize * PictureSize);
}

void BareDraw(benchmark::State& State, qreal Opacity)
{
    TFixture& F = Fixture();
    QPainter P(&F.BareSurface);
    P.setOpacity(Opacity);
    int64_t i = 0;
    for (auto _ : State) {
        const QPoint p = Place(i++);
        P.drawImage(p, F.Picture);
    }
    P.end();
    State.SetItemsProcessed(State.iterations() * PictureSize * PictureSize);
}

// The context takes opacity as 100 or 50 where QPainter takes 1.0 or 0.5.
void BM_ContextPlain(benchmark::State& S) { ContextDraw(S, 100); }
void BM_BarePlain(benchmark::State& S) { BareDraw(S, 1.0); }
void BM_ContextHalfOpacity(benchmark::State& S) { ContextDraw(S, 50); }
void BM_BareHalfOpacity(benchmark::State& S) { BareDraw(S, 0.5); }

// No unit is set, so the times come in nanoseconds, the unit PrintRatio writes.
BENCHMARK(BM_ContextPlain);
BENCHMARK(BM_BarePlain);
BENCHMARK(BM_ContextHalfOpacity);
BENCHMARK(BM_BareHalfOpacity);

// Keeps each benchmark's time per iteration (the median when repetitions are asked for) so the
// ratios can be printed after the runs.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& R : Runs) {
            if (R.error_occurred)
                continue;
            // This name carries no aggregate suffix, so a median lands under the same key as the
            // single runs.
            const std::string Name = R.run_name.str();
            if (R.run_type == Run::RT_Aggregate && R.aggregate_name == "median") {
                Times[Name] = R.GetAdjustedRealTime();
                // Once a median is known, single runs no longer replace it; before that the latest
                // run counts.
                Medians.insert(Name);
            } else if (R.run_type == Run::RT_Iteration && !Medians.count(Name)) {
                Times[Name] = R.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> Times;
    std::set<std::string> Medians;
};

void PrintRatio(const TRatioReporter& Rep, const char* Label, const std::string& Bare, const std::string& Ctx)
{
    const auto b = Rep.Times.find(Bare), c = Rep.Times.find(Ctx);
    // Prints nothing when either benchmark did not run, and never divides by zero.
    if (b == Rep.Times.end() || c == Rep.Times.end() || c->second <= 0)
        return;
    // Above 1 the context is the faster one; 8,000 ns bare against 10,000 ns in the context gives
    // 0.8, which just meets the goal.
    const double Ratio = b->second / c->second;
    std::printf("%-14s bare %9.0f ns  context %9.0f ns  ratio bare/context %.3f  (goal >= 0.8: %s)\n", Label,
                b->second, c->second, Ratio, Ratio >= 0.8 ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    std::printf("\n256x256 picture drawn onto a %dx%d premultiplied surface:\n", SurfaceWidth, SurfaceHeight);
    PrintRatio(Reporter, "plain", "BM_BarePlain", "BM_ContextPlain");
    PrintRatio(Reporter, "half opacity", "BM_BareHalfOpacity", "BM_ContextHalfOpacity");
    benchmark::Shutdown();
    return 0;
}
