// The running objects' draws against the bare QPainter calls that put the same pixels on the page:
// a page-wide strip running sideways and a column running vertically, each caught mid-wrap (two
// parts), and the running-scale object drawn at 70 percent. The goal for each: at least 0.8 times
// the bare call's speed.
#include "BenchFigures.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/effects/RunObjects.h"
#include "objects/effects/RunScale.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

using namespace pimoli;

namespace {

constexpr int PageWidth = 1300, PageHeight = 600;
constexpr int StripW = 1300, StripH = 60;   // the sideways picture and frame
constexpr int ColumnW = 60, ColumnH = 400;  // the vertical one
constexpr int BirdSize = 200;
constexpr int Frames = 500;                 // steps before the draws: well into the run

std::unique_ptr<TDibObject> Painted(int W, int H)
{
    auto* image = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    QPainter p(image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromHsv((i * 37) % 360, 120, 250, 200));
        p.drawEllipse(QRectF((i * 131) % W, (i * 53) % H, W / 8.0 + 4, H / 6.0 + 4));
    }
    p.end();
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(image, true);
    return dib;
}

// The page context at the player's quality, drawn on inside one open pass, as the scene's draw
// step does.
struct TPage {
    TXQDibContext Context{PageWidth, PageHeight, TCanvasQuality::HighQuality};
    TPage() { Context.BeginScene(); }
    ~TPage() { Context.EndScene(); }
};

// A bare target for the same pixels: a page-sized image with its painter open.
struct TBarePage {
    QImage Target{PageWidth, PageHeight, QImage::Format_ARGB32_Premultiplied};
    QPainter Painter;
    TBarePage()
    {
        Target.fill(Qt::transparent);
        Painter.begin(&Target);
    }
};

// The two pages hold the same pixels, give or take one step of rounding per channel (the context's
// own blending).
bool SamePixels(const QImage& A, const QImage& B)
{
    if (A.size() != B.size()) return false;
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x) {
            const QRgb a = A.pixel(x, y), b = B.pixel(x, y);
            if (std::abs(qAlpha(a) - qAlpha(b)) > 1 || std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1
                || std::abs(qBlue(a) - qBlue(b)) > 1)
                return false;
        }
    return true;
}

// Per kind, the mean time of one draw of the kind and of its bare counterpart, in microseconds.
struct TPair {
    double Kind = 0, Bare = 0;
};
std::map<std::string, TPair>& Pairs()
{
    static std::map<std::string, TPair> pairs;
    return pairs;
}

// The machine is shared with builds: each iteration times the kind's draw and the bare draw one
// right after the other, so that both meet the same load, and the ratio compares their sums.
template <class KindDraw, class BareDraw, class SameCheck>
void Interleaved(benchmark::State& State, const char* Name, KindDraw Kind, BareDraw Bare, SameCheck Same)
{
    using Clock = std::chrono::steady_clock;
    // One draw each first, onto empty pages: the pair must put the same pixels down.
    Kind();
    Bare();
    if (!Same()) std::fprintf(stderr, "%s: the bare draw does not give the kind's pixels\n", Name);
    Clock::duration kind{}, bare{};
    int64_t n = 0;
    for (auto _ : State) {
        const auto t0 = Clock::now();
        Kind();
        const auto t1 = Clock::now();
        Bare();
        const auto t2 = Clock::now();
        kind += t1 - t0;
        bare += t2 - t1;
        ++n;
    }
    const auto us = [n](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count() / double(n); };
    State.counters["kind_us"] = us(kind);
    State.counters["bare_us"] = us(bare);
    Pairs()[Name] = {us(kind), us(bare)};
}

// A running object over a painted W x H picture, Frames steps into its run.
template <class T> struct TRunning {
    std::unique_ptr<TDibObject> Dib;
    T Obj;
    TRunning(int W, int H, float Delta) : Dib(Painted(W, H))
    {
        Obj.SetExternalDib(Dib.get());
        Obj.SetPosition(0, 100);
        Obj.SetDelta(Delta);
        for (int i = 0; i < Frames; ++i) Obj.Action(nullptr);
    }
};

// The object's draw against the same two parts straight through QPainter, nearest-pixel, where the
// object has them.
template <class T> void RunningPair(benchmark::State& State, const char* Name, int W, int H)
{
    TRunning<T> run(W, H, 2);
    const QImage& img = *run.Dib->Image();
    TPage page;
    TBarePage bare;
    QPainter& p = bare.Painter;
    const double org = run.Obj.Origin();
    Interleaved(
        State, Name, [&] { run.Obj.Draw(&page.Context); },
        [&] {
            if constexpr (std::is_same_v<T, TXQObjRunHorz>) {
                p.drawImage(QRectF(0, 100, W - org, H), img, QRectF(org, 0, W - org, H));
                p.drawImage(QRectF(W - org - 1, 100, org, H), img, QRectF(0, 0, org, H));
            } else {
                p.drawImage(QRectF(0, 100, W, H - org), img, QRectF(0, org, W, H - org));
                p.drawImage(QRectF(0, 100 + H - org, W, org), img, QRectF(0, 0, W, org));
            }
        },
        [&] { return SamePixels(*page.Context.Bitmap(), bare.Target); });
}

void BM_RunHorz(benchmark::State& State) { RunningPair<TXQObjRunHorz>(State, "RunHorz", StripW, StripH); }
void BM_RunVert(benchmark::State& State) { RunningPair<TXQObjRunVert>(State, "RunVert", ColumnW, ColumnH); }

// The running-scale object at 70 percent against the same smooth, antialiased scaled draw about the
// centre.
void BM_RunScale(benchmark::State& State)
{
    std::unique_ptr<TDibObject> dib = Painted(BirdSize, BirdSize);
    TXQObjRunScale obj;
    obj.SetExternalDib(dib.get());
    obj.SetFromY(0);
    obj.SetToY(PageHeight);
    obj.SetMinScale(70);
    obj.SetMaxScale(70);
    obj.SetPosition(500, 200);
    const QImage& img = *dib->Image();
    TPage page;
    TBarePage bare;
    QPainter& p = bare.Painter;
    p.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    // The object scales by a single-precision factor, so its 140 pixels are a hair short of 140:
    // the bare call gets the same rectangle (an exactly whole one takes a faster path in Qt).
    const double s = double(float(BirdSize) * 0.7f), at = (BirdSize - s) / 2;
    Interleaved(
        State, "RunScale", [&] { obj.Draw(&page.Context); },
        [&] { p.drawImage(QRectF(500 + at, 200 + at, s, s), img, QRectF(0, 0, BirdSize - 1, BirdSize - 1)); },
        [&] { return SamePixels(*page.Context.Bitmap(), bare.Target); });
}

BENCHMARK(BM_RunHorz)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_RunVert)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_RunScale)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    pimoli::bench::TFigureReporter reporter;
    if (!pimoli::bench::RunQtBenchmarks(argc, argv, reporter)) return 1;
    for (const auto& [kind, pair] : Pairs()) {
        if (pair.Kind <= 0 || pair.Bare <= 0) continue;
        std::printf("%s draw %.2f us, bare QPainter %.2f us, speed ratio %.2f (goal: at least 0.80)\n", kind.c_str(),
                    pair.Kind, pair.Bare, pair.Bare / pair.Kind);
    }
    benchmark::Shutdown();
    return 0;
}
