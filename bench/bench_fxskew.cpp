// Drawing skew objects: 20 flowers, each a 128 x 128 picture sheared by 12 degrees about its
// bottom row, through the skew object's Draw, against the bare QPainter call that draws the same
// sheared pictures with one shear transform. The goal: the skew object draws at 0.8 times the
// bare speed or better.
#include "BenchFigures.h"
#include "BenchPictures.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/effects/Skew.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "kinds/KindList.h"

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

using namespace pimoli;

namespace {

// Measures one pass over 20 sheared flowers, drawn by skew objects in a scene and by a painter
// with a hand-made shear matrix. Both sides use the same picture, the same places and the same
// angle, and both keep the bottom row fixed, so a change to one side's geometry has to be made on
// the other too. Each pass opens and closes its scene or painter inside the timed loop. main then
// divides the bare time by the object time.
constexpr int PageWidth = 1280, PageHeight = 592;
constexpr int Count = 20, Side = 128;
constexpr float Shear = 12;

QImage* Flower()
{
    return bench::PaintBenchPicture(Side, Side, [](QPainter& p) {
        // The stem, x 60 to 68, reaches down to the bottom edge, which the shear leaves in place;
        // the blossom is painted second and covers the stem's top.
        p.setBrush(QColor(67, 160, 71));
        p.drawRect(QRectF(Side / 2.0 - 4, 40, 8, Side - 40));
        p.setBrush(QColor(255, 202, 40, 230));
        p.drawEllipse(QRectF(24, 4, Side - 48, Side - 56));
    });
}

// x falls in 40 to 1059 and y in 40 to 371; I = 7 gives 1099 % 1020 + 40 = 119 and 623 % 332 + 40
// = 331. The margin of 40 leaves room for the top row's slide to the left.
QPointF Place(int I) { return QPointF(40 + (I * 157) % (PageWidth - 260), 40 + (I * 89) % (PageHeight - 260)); }

void BM_SkewDraw(benchmark::State& State)
{
    RegisterSceneObjectKinds();
    TXQScene scene;
    scene.SetDibAttr(PageWidth, PageHeight);
    const int pic = bench::AddBenchPicture(scene, Flower(), QStringLiteral("flower"));
    const std::vector<TXQObjSkew*> flowers =
        bench::PlaceBenchObjects<TXQObjSkew>(scene, pic, Count, QStringLiteral("Flower"), Place);
    for (TXQObjSkew* s : flowers) {
        s->SetSize(Side, Side);
        s->SetCenterY(1);
        // The maximum, 13, is set first and lies above the 12 degrees that follow, so the angle
        // wanted is within the limit.
        s->SetMaxSkew(Shear + 1);
        s->SetCurrentSkew(Shear);
    }
    TXQDibContext ctx(PageWidth, PageHeight);
    for (auto _ : State) {
        ctx.BeginScene();
        for (TXQObjSkew* s : flowers) s->Draw(&ctx);
        ctx.EndScene();
        benchmark::DoNotOptimize(ctx.Bitmap()->constBits());
    }
}
BENCHMARK(BM_SkewDraw)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BarePainterDraw(benchmark::State& State)
{
    std::unique_ptr<QImage> picture(Flower());
    QImage page(PageWidth, PageHeight, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::transparent);
    // About 0.2126 for 12 degrees: over 128 rows the top edge slides some 27 pixels to the left.
    // Worked out once, outside the timed loop.
    const double tx = std::tan(Shear * std::numbers::pi / 180.0);
    for (auto _ : State) {
        QPainter p(&page);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        for (int i = 0; i < Count; ++i) {
            // Rows slide by tan(angle) per row, the bottom row in place.
            QTransform t(1, 0, tx, 1, Place(i).x() - tx * Side, Place(i).y());
            // Replaces the matrix of the flower before rather than adding to it; the place is
            // already in the matrix, so the picture is drawn at the origin.
            p.setWorldTransform(t);
            p.drawImage(QPointF(0, 0), *picture);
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
    const double skews = reporter.Of("BM_SkewDraw"), bare = reporter.Of("BM_BarePainterDraw");
    // Bare 300 us against 375 us for the skew objects gives 0.80; a figure of zero or less prints
    // nothing.
    if (skews > 0 && bare > 0)
        std::printf("skew draw %.1f us for %d, bare QPainter %.1f us, speed ratio %.2f (goal: at least 0.80)\n", skews,
                    Count, bare, bare / skews);
    benchmark::Shutdown();
    return 0;
}
