// Drawing a turning picture: the rotation object's and the scale-rotate object's Draw against the
// bare QPainter call that draws the same picture turned (and scaled) about its centre on the same
// bitmap with the same hints. The goal: each kind at least 0.8 times as fast as its bare call.
#include "BenchFigures.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/effects/Rotate.h"
#include "objects/effects/ScaleRotate.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "kinds/KindList.h"

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <type_traits>

using namespace pimoli;

namespace {

constexpr int PageW = 640, PageH = 400, Pic = 128;
constexpr float X = 250, Y = 130;

// A round, half-transparent picture with a stripe, so that the turn shows.
std::unique_ptr<TDibObject> Picture()
{
    auto* image = new QImage(Pic, Pic, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    QPainter p(image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 152, 0, 220));
    p.drawEllipse(QRectF(4, 4, Pic - 8, Pic - 8));
    p.setBrush(QColor(33, 150, 243));
    p.drawRect(QRectF(Pic / 2.0 - 8, 4, 16, Pic - 8));
    p.end();
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(image, true);
    return dib;
}

// The angle of iteration i: a new one each time, as a spinning object has.
double AngleOf(int64_t I) { return double(I % 360) * 7.0; }

template <class T> void KindDraw(benchmark::State& State, float Scale)
{
    RegisterSceneObjectKinds();
    TXQScene scene;
    scene.SetDibAttr(PageW, PageH);
    const int pic = scene.AddDib(Picture(), QStringLiteral("pic"));
    T obj;
    obj.SetParent(&scene);
    obj.SetID(int16_t(pic));
    scene.AssignDibToObject(&obj, pic);
    obj.SetPosition(X, Y);
    if constexpr (std::is_same_v<T, TXQObjScaleRotate>) obj.SetScale(Scale);
    TXQDibContext ctx(PageW, PageH);
    ctx.BeginScene();
    int64_t i = 0;
    for (auto _ : State) {
        obj.SetAngle(float(AngleOf(i++)));
        obj.Draw(&ctx);
    }
    ctx.EndScene();
}

// Source: the part of the picture sampled, as the kind's draw samples it.
void BareDraw(benchmark::State& State, double Scale, const QRectF& Source)
{
    std::unique_ptr<TDibObject> dib = Picture();
    const QImage& img = *dib->Image();
    QImage page(PageW, PageH, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::transparent);
    QPainter p(&page);
    // The hints the scene's context draws with at its default quality: antialiased edges,
    // filtered sampling.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double c = Pic / 2.0;
    int64_t i = 0;
    for (auto _ : State) {
        // About the centre: scale, turn, then place.
        QTransform r;
        r.rotate(AngleOf(i++));
        const QTransform t = QTransform::fromTranslate(-c, -c) * QTransform::fromScale(Scale, Scale) * r
            * QTransform::fromTranslate(X + c, Y + c);
        p.setWorldTransform(t);
        p.drawImage(QRectF(0, 0, Pic, Pic), img, Source);
    }
    p.end();
}

// The rotation draw samples the picture less its last column and row, the scaled one whole.
void BM_BareRotate(benchmark::State& State) { BareDraw(State, 1, QRectF(0, 0, Pic - 1, Pic - 1)); }
void BM_RotateObject(benchmark::State& State) { KindDraw<TXQObjRotate>(State, 1); }
void BM_BareScaleRotate(benchmark::State& State) { BareDraw(State, 1.5, QRectF(0, 0, Pic, Pic)); }
void BM_ScaleRotateObject(benchmark::State& State) { KindDraw<TXQObjScaleRotate>(State, 1.5f); }

// The machine is shared with builds: the median of several runs is what the ratio compares.
BENCHMARK(BM_BareRotate)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RotateObject)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareScaleRotate)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScaleRotateObject)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    pimoli::bench::TFigureReporter reporter;
    if (!pimoli::bench::RunQtBenchmarks(argc, argv, reporter)) return 1;
    const struct {
        const char* Name;
        const char* Kind;
        const char* Bare;
    } pairs[] = {{"rotation object", "BM_RotateObject", "BM_BareRotate"},
                 {"scale-rotate object", "BM_ScaleRotateObject", "BM_BareScaleRotate"}};
    for (const auto& pair : pairs) {
        const double kind = reporter.Of(pair.Kind), bare = reporter.Of(pair.Bare);
        if (kind <= 0 || bare <= 0) continue;
        std::printf("%s %.2f us a draw, bare QPainter %.2f us, speed ratio %.2f (goal: at least 0.80)\n", pair.Name,
                    kind, bare, bare / kind);
    }
    benchmark::Shutdown();
    return 0;
}
