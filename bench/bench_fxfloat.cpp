// Drawing float objects: 20 balloons, each a 128 x 128 picture scaled by 1.5 and turned by 30
// degrees about its centre, through the float's Draw, against the bare QPainter calls that draw
// the same transformed pictures. The goal: the float draws at 0.8 times the bare speed or better.
#include "BenchFigures.h"
#include "BenchPictures.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/effects/Float.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "kinds/KindList.h"

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace pimoli;

namespace {

constexpr int PageWidth = 1280, PageHeight = 592;
constexpr int Count = 20, Side = 128;
constexpr float Scale = 1.5f, Angle = 30;

QImage* Balloon()
{
    return bench::PaintBenchPicture(Side, Side, [](QPainter& p) {
        p.setBrush(QColor(229, 57, 53, 230));
        p.drawEllipse(QRectF(8, 4, Side - 16, Side - 24));
    });
}

QPointF Place(int I) { return QPointF(40 + (I * 157) % (PageWidth - 260), 40 + (I * 89) % (PageHeight - 260)); }

void BM_FloatDraw(benchmark::State& State)
{
    RegisterSceneObjectKinds();
    TXQScene scene;
    scene.SetDibAttr(PageWidth, PageHeight);
    const int pic = bench::AddBenchPicture(scene, Balloon(), QStringLiteral("balloon"));
    const std::vector<TXQObjFloat*> floats =
        bench::PlaceBenchObjects<TXQObjFloat>(scene, pic, Count, QStringLiteral("Balloon"), Place);
    for (TXQObjFloat* f : floats) {
        f->SetScaleX(Scale);
        f->SetScaleY(Scale);
        f->SetAngle(Angle);
    }
    TXQDibContext ctx(PageWidth, PageHeight);
    // One pass over the page, as the scene's draw step opens it.
    for (auto _ : State) {
        ctx.BeginScene();
        for (TXQObjFloat* f : floats) f->Draw(&ctx);
        ctx.EndScene();
        benchmark::DoNotOptimize(ctx.Bitmap()->constBits());
    }
}
BENCHMARK(BM_FloatDraw)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BarePainterDraw(benchmark::State& State)
{
    std::unique_ptr<QImage> picture(Balloon());
    QImage page(PageWidth, PageHeight, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::transparent);
    // The same pixels: filtered and with antialiased edges, as the scene's canvas draws.
    for (auto _ : State) {
        QPainter p(&page);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        for (int i = 0; i < Count; ++i) {
            QTransform t;
            t.translate(Place(i).x() + Side / 2.0, Place(i).y() + Side / 2.0);
            t.rotate(Angle);
            p.setWorldTransform(t);
            const double w = Side * Scale;
            p.drawImage(QRectF(-w / 2, -w / 2, w, w), *picture, QRectF(0, 0, Side, Side));
        }
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(BM_BarePainterDraw)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    pimoli::bench::TFigureReporter reporter;
    if (!pimoli::bench::RunQtBenchmarks(argc, argv, reporter)) return 1;
    const double floats = reporter.Of("BM_FloatDraw"), bare = reporter.Of("BM_BarePainterDraw");
    if (floats > 0 && bare > 0)
        std::printf("float draw %.1f us for %d, bare QPainter %.1f us, speed ratio %.2f (goal: at least 0.80)\n", floats,
                    Count, bare, bare / floats);
    benchmark::Shutdown();
    return 0;
}
