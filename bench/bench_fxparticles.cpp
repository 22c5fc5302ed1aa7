// A particle emitter at 500 live particles: one whole scene frame (the logic step that ages and
// fades every clone, then the draw of them all), against the bare QPainter calls that draw the
// same 500 pictures. The goal: at most 2 ms a frame, and the draw at 0.8 times the bare speed or
// better.
#include "BenchFigures.h"
#include "BenchPictures.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/effects/Particle.h"
#include "objects/widgets/DrawObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/FormulaRandom.h"
#include "kinds/KindList.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace pimoli;

namespace {

// Fills an emitter page up to 500 live clones, then times it in two ways, whole frames and draws
// alone, beside a painter loop over 500 pictures. Each emitter benchmark builds and fills its own
// page before its timed loop, so the filling is not in the figures. The painter loop takes its
// places from the same seeded generator and range. After the run, main looks the figures up by
// benchmark function name, so the two must stay in step.
constexpr int PageWidth = 1280, PageHeight = 592;
constexpr int Live = 500, Side = 16;

// The caller owns the returned image: the bare draw keeps it in a unique_ptr, the fixture hands it
// on to AddBenchPicture.
QImage* Sparkle()
{
    return bench::PaintBenchPicture(Side, Side, [](QPainter& p) {
        p.setBrush(QColor(255, 213, 79, 230));
        p.drawEllipse(QRectF(1, 1, Side - 2, Side - 2));
    });
}

// A playing page whose emitter keeps 500 clones alive: one birth a frame, each living long
// enough that the emitter stays full while they age and the oldest fade.
struct TFullEmitter {
    TXQScene Scene;
    TXQDibContext Ctx{PageWidth, PageHeight};
    TXQObjParticle* Emitter = nullptr;

    TFullEmitter()
    {
        RegisterSceneObjectKinds();
        // A fixed seed before any object is made, so that what is drawn from this generator
        // repeats from run to run.
        RandSeed(1);
        Scene.SetDibAttr(PageWidth, PageHeight);
        Scene.SetViewTo(PageWidth, PageHeight);
        const int pic = bench::AddBenchPicture(Scene, Sparkle(), QStringLiteral("sparkle"));
        auto* model = new TXQObjDraw;
        model->SetObjName(QStringLiteral("Sparkle"));
        model->SetParent(&Scene);
        Scene.AddObject(model);
        model->SetID(int16_t(pic));
        Scene.AssignDibToObject(model, pic);
        model->SetVisible(false);
        Emitter = new TXQObjParticle;
        Emitter->SetParent(&Scene);
        Scene.AddObject(Emitter);
        // Must be the name given to the model above; the model itself is hidden and serves only as
        // the pattern.
        Emitter->SetObjNames({QStringLiteral("Sparkle")});
        Emitter->SetInterval(1);
        // The fill loop below ends only when the live count reaches Live, so a lower maximum would
        // keep it from ending.
        Emitter->SetMaximum(Live);
        Emitter->SetLifeTime(30000);
        // A picture whose corner lies in this region stays whole on the page: 1264 + 16 = 1280 and
        // 576 + 16 = 592.
        Emitter->SetRegion(QRectF(0, 0, PageWidth - Side, PageHeight - Side));
        Scene.SetSceneReady(true);
        Scene.BeforePlay();
        Scene.SetPlaying(true);
        while (Emitter->LiveClones().Count() < Live) Scene.DoAction(&Ctx);
    }
};

void BM_ParticleFrame(benchmark::State& State)
{
    TFullEmitter page;
    for (auto _ : State) {
        page.Scene.DoAction(&page.Ctx);
        // Wiped between the step and the draw, so each frame starts on an empty page; the wipe
        // counts in the frame's time.
        page.Ctx.Clear();
        page.Scene.DoDraw(&page.Ctx);
        benchmark::DoNotOptimize(page.Ctx.Bitmap()->constBits());
    }
    State.counters["live"] = page.Emitter->LiveClones().Count();
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ParticleDraw(benchmark::State& State)
{
    TFullEmitter page;
    // Pointers are copied once; no DoAction runs in this benchmark, so the set of clones stays as
    // it was filled.
    std::vector<TXQObjBase*> clones(page.Emitter->LiveClones().begin(), page.Emitter->LiveClones().end());
    for (auto _ : State) {
        page.Ctx.BeginScene();
        for (TXQObjBase* c : clones) c->Draw(&page.Ctx);
        page.Ctx.EndScene();
        benchmark::DoNotOptimize(page.Ctx.Bitmap()->constBits());
    }
}
BENCHMARK(BM_ParticleDraw)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BarePainterDraw(benchmark::State& State)
{
    std::unique_ptr<QImage> picture(Sparkle());
    QImage page(PageWidth, PageHeight, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::transparent);
    RandSeed(1);
    std::vector<QPointF> at;
    // Places are picked before the timed loop, which keeps the cost of Random out of the bare
    // figure.
    for (int i = 0; i < Live; ++i) at.emplace_back(Random() * (PageWidth - Side), Random() * (PageHeight - Side));
    for (auto _ : State) {
        // Opened anew each pass, as the object draw opens and ends its scene each pass; the hints
        // belong to the painter and must be set again.
        QPainter p(&page);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        for (const QPointF& pt : at) p.drawImage(pt, *picture);
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(BM_BarePainterDraw)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    pimoli::bench::TFigureReporter reporter;
    if (!pimoli::bench::RunQtBenchmarks(argc, argv, reporter)) return 1;
    const double frame = reporter.Of("BM_ParticleFrame"), draw = reporter.Of("BM_ParticleDraw"),
                 bare = reporter.Of("BM_BarePainterDraw");
    if (frame > 0) std::printf("scene frame with %d live particles %.1f us (goal: at most 2000 us)\n", Live, frame);
    // Both figures must be above zero before the division. Bare 400 us against 500 us for the
    // clones gives 0.80, just at the goal.
    if (draw > 0 && bare > 0)
        std::printf("particle draw %.1f us, bare QPainter %.1f us, speed ratio %.2f (goal: at least 0.80)\n", draw, bare,
                    bare / draw);
    benchmark::Shutdown();
    return 0;
}
