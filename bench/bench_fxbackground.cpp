// The background object's draw against the bare QPainter calls that draw the same transformed
// picture: a rotated, rounded box without a surface, and a drawing surface shown scaled and
// rotated. The goal: each at least 0.8 times as fast as its bare peer.
#include "BenchFigures.h"
#include "canvas/DibCanvas.h"
#include "core/XQContext.h"
#include "objects/effects/Background.h"
#include "scene/SceneKinds.h"
#include "kinds/KindList.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace pimoli;

namespace {

constexpr int CanvasW = 640, CanvasH = 400, BoxW = 300, BoxH = 180;

std::unique_ptr<TXQObjBackground> MakeBox(bool Surface)
{
    RegisterSceneObjectKinds();
    auto bg = std::make_unique<TXQObjBackground>();
    bg->SetSize(BoxW, BoxH);
    bg->SetPosition(150, 100);
    bg->SetColor(0x2E5A3A);
    bg->SetRoundSize(20);
    bg->SetAngle(15);
    if (Surface) {
        bg->SetScaleX(1.2f);
        bg->SetScaleY(1.2f);
        bg->SetUseBitmap(true);
    }
    return bg;
}

void BM_BackgroundDraw(benchmark::State& State)
{
    const bool surface = State.range(0) != 0;
    std::unique_ptr<TXQObjBackground> bg = MakeBox(surface);
    TXQDibContext ctx(CanvasW, CanvasH);
    ctx.BeginScene();
    for (auto _ : State) bg->Draw(&ctx);
    ctx.EndScene();
}
BENCHMARK(BM_BackgroundDraw)->ArgName("surface")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same pictures drawn straight with QPainter: the rounded path filled under the rotation, or
// the surface's image drawn scaled under the rotation.
void BM_BareQPainter(benchmark::State& State)
{
    const bool surface = State.range(0) != 0;
    std::unique_ptr<TXQObjBackground> bg = MakeBox(surface);
    const QImage image = surface ? bg->DibCanvas()->Bitmap()->copy() : QImage();
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, BoxW, BoxH), 20, 20);
    QImage target(CanvasW, CanvasH, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QBrush brush(QColor(0x3A, 0x5A, 0x2E));
    for (auto _ : State) {
        QTransform t = QTransform::fromTranslate(-BoxW / 2.0, -BoxH / 2.0) * QTransform().rotate(15) *
                       QTransform::fromTranslate(150 + BoxW / 2.0, 100 + BoxH / 2.0);
        if (surface) {
            t = QTransform().rotate(15) * QTransform::fromTranslate(150 + BoxW / 2.0, 100 + BoxH / 2.0);
            p.setWorldTransform(t);
            p.drawImage(QRectF(-BoxW * 0.6, -BoxH * 0.6, BoxW * 1.2, BoxH * 1.2), image, QRectF(0, 0, BoxW, BoxH));
        } else {
            p.setWorldTransform(t);
            p.fillPath(path, brush);
        }
        p.resetTransform();
    }
}
BENCHMARK(BM_BareQPainter)->ArgName("surface")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    pimoli::bench::TFigureReporter reporter;
    if (!pimoli::bench::RunQtBenchmarks(argc, argv, reporter)) return 1;
    for (const char* arg : {"/surface:0", "/surface:1"}) {
        const double ours = reporter.Of(std::string("BM_BackgroundDraw") + arg);
        const double bare = reporter.Of(std::string("BM_BareQPainter") + arg);
        if (ours <= 0 || bare <= 0) continue;
        std::printf("%s background draw %.1f us, bare QPainter %.1f us, speed ratio %.2f (goal: at least 0.80)\n",
                    arg + 1, ours, bare, bare / ours);
    }
    benchmark::Shutdown();
    return 0;
}
