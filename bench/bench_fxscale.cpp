// The scale and brightness objects' draws against the bare QPainter calls that draw the same
// pictures (scaled about the centre, or plain), with the ratio bare / object from one run.
#include "BenchFigures.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/effects/Bright.h"
#include "objects/effects/Scale.h"

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace pimoli;

namespace {

// Draws one half-transparent picture over and over at cycling places, once through the scale and
// brightness objects and once through a plain painter. All four benchmarks share one fixture,
// which holds the picture, both target surfaces and the two objects. Scene and painter are opened
// before the timed loops, so the figures cover the draws and the small cost of working out each
// place. The printed ratios pair the benchmarks by name, argument included.
constexpr int PictureSize = 160;
constexpr int SurfaceWidth = 1280;
constexpr int SurfaceHeight = 600;

// Soft alpha, so every pixel is blended.
QImage MakePicture()
{
    QImage img(PictureSize, PictureSize, QImage::Format_ARGB32_Premultiplied);
    // Alpha runs from 128 to 255 along the diagonals: x + y = 127 gives 255, x + y = 128 starts
    // again at 128. setPixel stores the value as given, so it has to be premultiplied here to suit
    // the format.
    for (int y = 0; y < PictureSize; ++y)
        for (int x = 0; x < PictureSize; ++x) img.setPixel(x, y, qPremultiply(qRgba(x, y, 255 - x, 128 + (x + y) % 128)));
    return img;
}

// Dib is declared before the two objects that point to it, so it is destroyed after them.
struct TFixture {
    QImage Picture = MakePicture();
    TDibObject Dib{false};
    TXQDibContext Context{SurfaceWidth, SurfaceHeight};
    QImage Bare{SurfaceWidth, SurfaceHeight, QImage::Format_ARGB32_Premultiplied};
    TXQObjScale Scale;
    TXQObjBright Bright;

    TFixture()
    {
        // Dib gets a QImage of its own on the heap; Picture stays with the fixture for the bare
        // draws.
        Dib.AssignBitmap(new QImage(Picture), true);
        Bare.fill(0);
        // The casts give both list entries one pointer type, without which the loop's list would
        // not compile.
        for (TXQObjBase* obj : {static_cast<TXQObjBase*>(&Scale), static_cast<TXQObjBase*>(&Bright)}) {
            obj->SetID(0);
            obj->SetExternalDib(&Dib);
        }
        Scale.SetIncreasement(0);
    }
};

// Built on the first call, which comes ahead of a benchmark's timed loop, and then kept until the
// program ends.
TFixture& Fixture()
{
    static TFixture f;
    return f;
}

// Places cycle over the surface so both forms see the same work.
QPointF Place(int64_t i)
{
    // x stays in 80 to 1039 and y in 80 to 359; i = 26 gives 962 % 960 + 80 = 82 and 1378 % 280 +
    // 80 = 338. Even at 1.5, which adds 40 pixels on each side, the picture ends at 1239 by 559,
    // inside the surface.
    return QPointF(double(i * 37 % (SurfaceWidth - 2 * PictureSize) + PictureSize / 2),
                   double(i * 53 % (SurfaceHeight - 2 * PictureSize) + PictureSize / 2));
}

// Obj drawn through the context at the cycling places.
void ObjectDraw(benchmark::State& State, TXQObjBase& Obj)
{
    TFixture& f = Fixture();
    f.Context.BeginScene();
    int64_t i = 0;
    for (auto _ : State) {
        const QPointF p = Place(i++);
        Obj.Fx = float(p.x());
        Obj.Fy = float(p.y());
        Obj.Draw(&f.Context);
    }
    f.Context.EndScene();
    State.SetItemsProcessed(State.iterations());
}

void BM_ScaleObjectDraw(benchmark::State& State)
{
    TFixture& f = Fixture();
    f.Scale.SetScale(float(State.range(0)) / 100);
    ObjectDraw(State, f.Scale);
}

void BM_BareScaledDraw(benchmark::State& State)
{
    TFixture& f = Fixture();
    const double s = double(State.range(0)) / 100, half = PictureSize / 2.0;
    QPainter p(&f.Bare);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    int64_t i = 0;
    for (auto _ : State) {
        const QPointF at = Place(i++);
        // The origin moves to the picture's centre, so the rectangle below grows evenly around it:
        // at 1.5 it runs from -120 to 120, at 0.5 from -40 to 40.
        p.setWorldTransform(QTransform::fromTranslate(at.x() + half, at.y() + half));
        p.drawImage(QRectF(-half * s, -half * s, PictureSize * s, PictureSize * s), f.Picture);
    }
    p.end();
    State.SetItemsProcessed(State.iterations());
}

void BM_BrightObjectDraw(benchmark::State& State) { ObjectDraw(State, Fixture().Bright); }

void BM_BarePlainDraw(benchmark::State& State)
{
    TFixture& f = Fixture();
    QPainter p(&f.Bare);
    int64_t i = 0;
    for (auto _ : State) p.drawImage(Place(i++), f.Picture);
    p.end();
    State.SetItemsProcessed(State.iterations());
}

// Each argument is a scale in percent and becomes part of the name, as in BM_ScaleObjectDraw/50,
// which main looks up.
BENCHMARK(BM_ScaleObjectDraw)->Arg(50)->Arg(150);
BENCHMARK(BM_BareScaledDraw)->Arg(50)->Arg(150);
BENCHMARK(BM_BrightObjectDraw);
BENCHMARK(BM_BarePlainDraw);

void PrintRatio(const pimoli::bench::TFigureReporter& R, const char* Label, const std::string& Bare, const std::string& Obj)
{
    const double b = R.Of(Bare), o = R.Of(Obj);
    // Without both figures there is nothing to compare, and a zero would spoil the division.
    if (b <= 0 || o <= 0) return;
    const double ratio = b / o;
    std::printf("%-22s bare %9.0f ns  object %9.0f ns  ratio bare/object %.3f  (goal >= 0.8: %s)\n", Label, b, o, ratio,
                ratio >= 0.8 ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    pimoli::bench::TFigureReporter reporter;
    if (!pimoli::bench::RunQtBenchmarks(argc, argv, reporter)) return 1;
    std::printf("\n%dx%d picture onto a %dx%d premultiplied surface:\n", PictureSize, PictureSize, SurfaceWidth,
                SurfaceHeight);
    PrintRatio(reporter, "scale object at 0.5", "BM_BareScaledDraw/50", "BM_ScaleObjectDraw/50");
    PrintRatio(reporter, "scale object at 1.5", "BM_BareScaledDraw/150", "BM_ScaleObjectDraw/150");
    PrintRatio(reporter, "brightness object", "BM_BarePlainDraw", "BM_BrightObjectDraw");
    return 0;
}
