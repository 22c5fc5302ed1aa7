// A distortion object's draw of a 512 x 512 picture, as columns and as rows on a sine wave,
// against the bare QPainter call that draws the same picture plain. The goal: at most 3 times the
// plain draw. The sheared form is shown beside them.
#include "BenchFigures.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/effects/Distortion.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "kinds/KindList.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>

using namespace pimoli;

namespace {

// The picture drawn at (300, 100) ends at x 812 and y 612, inside the page, so clipping takes none
// of it away from the plain draw.
constexpr int Side = 512, PageW = 1280, PageH = 720;

// Sixteen circles in a 4 x 4 grid of 128-pixel cells, each 120 wide with a 4-pixel margin. Circle
// 5, for example, starts at (132, 132). Their smooth edges, alpha of 230 and transparent
// surroundings give a draw real blending work. The largest hue is 15 * 23 = 345, so no hue
// repeats.
std::unique_ptr<TDibObject> Picture()
{
    auto* image = new QImage(Side, Side, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    QPainter p(image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 16; ++i) {
        p.setBrush(QColor::fromHsv((i * 23) % 360, 200, 230, 230));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF((i % 4) * 128 + 4, (i / 4) * 128 + 4, 120, 120));
    }
    // The painter must let go of the image before the image is handed on.
    p.end();
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(image, true);
    return dib;
}

void BM_PlainDraw(benchmark::State& State)
{
    const std::unique_ptr<TDibObject> dib = Picture();
    QImage page(PageW, PageH, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    // The painter is made once, outside the loop, so its setup does not count as part of a draw.
    QPainter p(&page);
    for (auto _ : State) {
        p.drawImage(QPointF(300, 100), *dib->Image());
        // Makes the compiler treat the written pixels as used, so it cannot drop the draw.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainDraw)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same plain picture through the scene's drawing context, with its render settings.
void BM_ContextDraw(benchmark::State& State)
{
    const std::unique_ptr<TDibObject> dib = Picture();
    TXQDibContext ctx(PageW, PageH);
    // Beginning and ending the scene stay outside the timed loop, leaving DrawDib as the measured
    // work.
    ctx.BeginScene();
    for (auto _ : State) {
        ctx.DrawDib(dib.get(), 300, 100, 100);
        benchmark::ClobberMemory();
    }
    ctx.EndScene();
}
BENCHMARK(BM_ContextDraw)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// T is the column or the row form of the object. Both get the same picture, position and wave, so
// their figures differ by the drawing direction alone.
template <class T> void DistortDraw(benchmark::State& State, bool Sheared)
{
    RegisterSceneObjectKinds();
    TXQScene scene;
    scene.SetDibAttr(PageW, PageH);
    const int pic = scene.AddDib(Picture(), QString());
    auto* obj = new T;
    obj->SetParent(&scene);
    scene.AddObject(obj);
    obj->SetID(int16_t(pic));
    scene.AssignDibToObject(obj, pic);
    obj->SetPosition(300, 100);
    TLinePoint wave{};
    // One sine period covers 64 entries with a height of 10: entry 8 holds 7, entry 16 holds 10,
    // entry 48 holds -10, and entry 64 is back at 0. The maximum line set below equals this
    // period, so keep the two numbers the same.
    for (int i = 0; i < LinePointCount; ++i) wave[size_t(i)] = int16_t(std::lround(10 * std::sin(2 * std::numbers::pi * i / 64)));
    obj->SetTheLine(wave);
    obj->SetMaxLine(64);
    obj->SetLineIncreament(2);
    if (Sheared) {
        obj->SetSkew(true);
        obj->SetSkewDistance(10);
    }
    scene.SetSceneReady(true);
    scene.BeforePlay();
    scene.SetPlaying(true);
    TXQDibContext ctx(PageW, PageH);
    ctx.BeginScene();
    for (auto _ : State) {
        // The step is timed together with the draw, so the figure covers a whole frame of the
        // moving wave, while the plain draw has no such step.
        obj->Action(&ctx);
        obj->Draw(&ctx);
        benchmark::ClobberMemory();
    }
    ctx.EndScene();
}

void BM_DistortColumns(benchmark::State& State) { DistortDraw<TXQObjDistortX>(State, false); }
void BM_DistortRows(benchmark::State& State) { DistortDraw<TXQObjDistortY>(State, false); }
void BM_DistortColumnsSheared(benchmark::State& State) { DistortDraw<TXQObjDistortX>(State, true); }
BENCHMARK(BM_DistortColumns)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DistortRows)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DistortColumnsSheared)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    pimoli::bench::TFigureReporter reporter;
    if (!pimoli::bench::RunQtBenchmarks(argc, argv, reporter)) return 1;
    const double plain = reporter.Of("BM_PlainDraw");
    for (const char* name : {"BM_ContextDraw", "BM_DistortColumns", "BM_DistortRows", "BM_DistortColumnsSheared"}) {
        const double t = reporter.Of(name);
        // A figure that is not positive gives no line, which also keeps the division below from
        // dividing by zero.
        if (plain <= 0 || t <= 0) continue;
        // Skipping three characters drops the "BM_" prefix. With a plain draw of 100 us and a
        // distorted one of 250 us the ratio is 2.50, within the goal.
        std::printf("%s %.1f us a draw, plain draw %.1f us, ratio %.2f (goal: at most 3.00 unsheared)\n", name + 3, t,
                    plain, t / plain);
    }
    benchmark::Shutdown();
    return 0;
}
