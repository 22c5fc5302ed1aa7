// Drawing a full star field (200 stars, level or slanted) and a full set of squares (100 outlines) against bare
// QPainter calls that paint the same pictures and outlines. The goal: each kind at least 0.8 times
// the speed of its bare peer.
#include "BenchFigures.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/effects/Squares.h"
#include "objects/effects/Stars.h"
#include "scripting/FormulaRandom.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace pimoli;

namespace {

constexpr int PageWidth = 1280, PageHeight = 600;

// Argument: the slant of the field's path and pictures, in degrees.
std::unique_ptr<TXQObjStars> MakeField(float Angle)
{
    RandSeed(5);
    auto stars = std::make_unique<TXQObjStars>();
    stars->SetPosition(0, 120);
    stars->SetColor(0x30C8FF);
    stars->SetMinScale(0.3f);
    stars->SetAngle(Angle);
    stars->SetNumStar(200);
    stars->SetSize(PageWidth, 300);
    return stars;
}

std::unique_ptr<TXQObjSquares> MakeSquares()
{
    RandSeed(5);
    auto squares = std::make_unique<TXQObjSquares>();
    squares->SetPosition(0, 0);
    squares->SetSize(PageWidth, PageHeight);
    squares->SetNumSquare(100);
    squares->SetThickness(2);
    squares->Changed();
    return squares;
}

void BM_StarsDraw(benchmark::State& State)
{
    auto stars = MakeField(float(State.range(0)));
    TXQDibContext ctx(PageWidth, PageHeight);
    for (auto _ : State) {
        ctx.Bitmap()->fill(Qt::transparent); // as the bare peers clear
        stars->Draw(&ctx);
    }
}
BENCHMARK(BM_StarsDraw)->ArgName("angle")->Arg(0)->Arg(15)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same stars: each picture scaled and turned about its middle at its opacity, clipped to the
// field, the way a painter draws one transformed picture.
void BM_BareStars(benchmark::State& State)
{
    auto stars = MakeField(float(State.range(0)));
    const QImage& pic = *stars->StarDib()->Image();
    QImage target(PageWidth, PageHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : State) {
        target.fill(Qt::transparent);
        QPainter p(&target);
        // The scene's default canvas quality: smooth pictures with antialiased edges.
        p.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
        p.setClipRect(stars->ObjRect());
        for (int i = 0; i < stars->StarCount(); ++i) {
            const TStar& s = *stars->Stars(i);
            const QPointF at = s.DrawPosition();
            const qreal w = pic.width() * s.FScale, h = pic.height() * s.FScale;
            QTransform t;
            t.translate(at.x() + pic.width() / 2.0, at.y() + pic.height() / 2.0);
            t.rotate(stars->Angle());
            p.setWorldTransform(t);
            p.setOpacity(std::min(1.0f, s.FScale));
            p.drawImage(QRectF(-w / 2, -h / 2, w, h), pic);
        }
    }
}
BENCHMARK(BM_BareStars)->ArgName("angle")->Arg(0)->Arg(15)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SquaresDraw(benchmark::State& State)
{
    auto squares = MakeSquares();
    TXQDibContext ctx(PageWidth, PageHeight);
    for (auto _ : State) {
        ctx.Bitmap()->fill(Qt::transparent); // as the bare peers clear
        squares->Draw(&ctx);
    }
}
BENCHMARK(BM_SquaresDraw)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same outlines: two one-pixel rings each, filled at the square's opacity.
void BM_BareSquares(benchmark::State& State)
{
    auto squares = MakeSquares();
    QImage target(PageWidth, PageHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : State) {
        target.fill(Qt::transparent);
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < squares->SquareCount(); ++i) {
            const TXQObjSquareItem& q = *squares->Squares(i);
            const TColor c = q.FColor;
            const QColor colour(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
            p.setOpacity(q.FOpacity / 100.0);
            for (int k = 0; k < squares->Thickness(); ++k) {
                const QRectF outer(q.Fx - q.FSize + k, q.Fy - q.FSize + k, q.FSize - 2 * k, q.FSize - 2 * k);
                QPainterPath ring;
                ring.addRect(outer);
                ring.addRect(outer.adjusted(1, 1, -1, -1));
                p.fillPath(ring, colour);
            }
        }
    }
}
BENCHMARK(BM_BareSquares)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    pimoli::bench::TFigureReporter reporter;
    if (!pimoli::bench::RunQtBenchmarks(argc, argv, reporter)) return 1;
    const std::pair<const char*, const char*> pairs[] = {{"BM_StarsDraw/angle:0", "BM_BareStars/angle:0"},
                                                         {"BM_StarsDraw/angle:15", "BM_BareStars/angle:15"},
                                                         {"BM_SquaresDraw", "BM_BareSquares"}};
    for (const auto& [ours, bare] : pairs) {
        const double a = reporter.Of(ours), b = reporter.Of(bare);
        if (a <= 0 || b <= 0) continue;
        std::printf("%s %.1f us, bare QPainter %.1f us, speed ratio %.2f (goal: at least 0.80)\n", ours, a, b, b / a);
    }
    benchmark::Shutdown();
    return 0;
}
